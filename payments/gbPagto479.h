#pragma once
// Bank 479: bank 001's payment plug-in with its own agreement code, formas, clearing codes and
// bills, and its own CNAB 240 return reader.
#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "runtime/stringlist.h"

class TgbPagto479 : public gb_plugin {
public:
    // Published by name.
    static bool GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);

    static bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
};

// Segments B and J and the batch trailer of bank 479, which bank 356 writes with its own rows.
namespace pagto479 {
pagto::campos campos_segmento_b();
pagto::campos campos_segmento_j();
pagto::campos campos_trailer_lote();
}  // namespace pagto479

// Registers TgbPagto479 (payments/gbRegistroPagto.cpp).
void register_TgbPagto479();
