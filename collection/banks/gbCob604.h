#pragma once
// Bank 604, Industrial do Brasil: the family's slip rules, bank 633's remittance changed and its own
// occurrence and reason texts.
#include <string>
#include <string_view>

#include "collection/banks/gbFamilia633.h"

class TgbBanco604 : public gb_banco_237<TgbBanco604> {
public:
    static constexpr const char* codigo = "604";
    static constexpr const char* nome = "BANCO INDUSTRIAL DO BRASIL S.A.";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco604();
