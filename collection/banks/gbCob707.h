#pragma once
// Bank 707, Banco Daycoval: the family's slip rules and occurrence texts, its own CNAB 400
// remittance (with an NF-e record after a title that names its invoice) and return.
#include <string>
#include <string_view>

#include "collection/banks/gbFamilia633.h"

class TgbBanco707 : public gb_banco_237<TgbBanco707> {
public:
    static constexpr const char* codigo = "707";
    static constexpr const char* nome = "BANCO DAYCOVAL SA";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco707();
