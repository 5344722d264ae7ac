#pragma once
// Bank 001, Banco do Brasil: the payment remittance (CNAB 240 and the 400-character file) and
// the payment return.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class Tgbpagto001 : public gb_plugin {
public:
    // Published by name.
    static bool GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);

    static bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

    // The texts of the return's occurrence codes: two characters in CNAB 240, three digits in
    // the 400-character file.
    static std::string DescricaoOcorrenciaPgto(std::string_view codigo);
    static std::string DescricaoOcorrenciaPgto400(std::string_view codigo);
};

// Registers Tgbpagto001 (payments/gbRegistroPagto.cpp).
void register_Tgbpagto001();
