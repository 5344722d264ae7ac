#pragma once
// Bank 074, Banco J. Safra: the 237 slip rules and the 237 family's CNAB 400 files with its own
// rows.
#include <string>
#include <string_view>

#include "collection/banks/gbCob237.h"

class TgbBanco074 : public gb_banco_237<TgbBanco074> {
public:
    static constexpr const char* codigo = "074";
    static constexpr const char* nome = "BANCO JSAFRA SA";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco074();
