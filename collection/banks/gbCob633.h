#pragma once
// Bank 633, Rendimento: the family's slip rules, remittance and return as they stand (gbFamilia633.h).
#include <string>
#include <string_view>

#include "collection/banks/gbFamilia633.h"

class TgbBanco633 : public gb_banco_237<TgbBanco633> {
public:
    static constexpr const char* codigo = "633";
    static constexpr const char* nome = "RENDIMENTO S.A";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco633();
