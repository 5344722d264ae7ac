#pragma once
// Bank 275, Banco Real under its other code: bank 356's slip rules and files with a few rows of
// its own; its return reports no occurrences.
#include <string>

#include "collection/banks/gbCob356.h"

class TgbBanco275 : public TgbBanco356 {
public:
    static constexpr cob7::banco banco{"275", "Banco Real S.A."};

    static std::string GetNomeBanco() { return banco.nome; }
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
};

void register_TgbBanco275();
