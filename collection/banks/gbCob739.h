#pragma once
// Bank 739, BGN: the family's slip rules, occurrences and reasons; its own remittance and return positions
// and the clock's century for two-digit years.
#include <string>
#include <string_view>

#include "collection/banks/gbFamilia633.h"

class TgbBanco739 : public gb_banco_237<TgbBanco739> {
public:
    static constexpr const char* codigo = "739";
    static constexpr const char* nome = "BANCO BGN SA";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco739();
