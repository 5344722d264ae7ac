#pragma once
// Bank 044, Banco BVA: the 237 slip rules and the 237 family's CNAB 400 files with its own rows.
#include <string>
#include <string_view>

#include "collection/banks/gbCob237.h"

class TgbBanco044 : public gb_banco_237<TgbBanco044> {
public:
    static constexpr const char* codigo = "044";
    static constexpr const char* nome = "BANCO BVA SA";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

// The reason text of a return of bank 044 (bank 074 writes two of them otherwise).
std::string motivo_044(const std::string& codigo);

void register_TgbBanco044();
