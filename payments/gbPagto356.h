#pragma once
// Bank 356, Banco ABN AMRO Real: bank 001's payment plug-in with records of its own, segments
// chosen by forma, and its own CNAB 240 return reader; CNAB 240 only.
#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbPagto356 : public gb_plugin {
public:
    // Published by name.
    static bool GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);

    static bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
};

// Registers TgbPagto356 (payments/gbRegistroPagto.cpp).
void register_TgbPagto356();
