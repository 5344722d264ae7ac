#pragma once
// Bank 655, Votorantim: the family's slip rules, its own remittance layout and the return's positions.
#include <string>
#include <string_view>

#include "collection/banks/gbFamilia633.h"

class TgbBanco655 : public gb_banco_237<TgbBanco655> {
public:
    static constexpr const char* codigo = "655";
    static constexpr const char* nome = "BANCO VOTORANTIM S/A";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco655();
