#pragma once
// Bank 001, Banco do Brasil: the payment remittance (CNAB 240 and the 400-character file) and
// the payment return.
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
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

// The 400-character file's records, which bank 341 writes and reads with a few rows of its own.
namespace pagto001 {
const pagto::campos& campos_header_400();
const pagto::campos& campos_detalhe_400();
const pagto::campos& campos_trailer_400();
const std::vector<cnab::return_field<TgbTitulo>>& campos_retorno_400();
// The detail's company code: "01", "02", and "03" for any other kind.
void empresa_400(pagto::estado& e, const pagto::registro& r);
// A ddmmyy date of a return, its year in the window around the clock's; zeros are no date.
TDateTime data_ddmmyy(const cnab::cut& v);
// A ddmmyyyy date of a return; zeros (a payment not yet made) are no date.
TDateTime data_ddmmyyyy(const cnab::cut& v);
}  // namespace pagto001
