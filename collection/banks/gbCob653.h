#pragma once
// Bank 653, Indusval: the family's slip rules and return, with its company code in the remittance.
#include <string>
#include <string_view>

#include "collection/banks/gbFamilia633.h"

class TgbBanco653 : public gb_banco_237<TgbBanco653> {
public:
    static constexpr const char* codigo = "653";
    static constexpr const char* nome = "BANCO INDUSVAL";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco653();
