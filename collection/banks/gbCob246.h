#pragma once
// Bank 246, Banco ABC Brasil: the 237 slip rules and bank 224's CNAB 400 files with its own rows.
#include <string>
#include <string_view>

#include "collection/banks/gbCob224.h"

class TgbBanco246 : public gb_banco_237<TgbBanco246> {
public:
    static constexpr const char* codigo = "246";
    static constexpr const char* nome = "BCO ABC BRASIL";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco246();
