#pragma once
// Bank 399, HSBC: the CNAB 240 payment remittance, with the bank's own bills first in a run of
// bills, and the CNAB 240 payment return. A failure while writing is shown to the user, not
// raised.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbPagto399 : public gb_plugin {
public:
    // Published by name.
    static bool GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno);

    // The text of a return's occurrence code, looked up by its number or as text.
    static std::string DescricaoOcorrencia(std::string_view codigo);
};

// Registers TgbPagto399 (payments/gbRegistroPagto.cpp).
void register_TgbPagto399();
