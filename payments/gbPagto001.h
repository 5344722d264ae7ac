#pragma once
// Bank 001, Banco do Brasil: the payment remittance (CNAB 240 and the 400-character file) and
// the payment return.
#include <string>
#include <string_view>
#include <vector>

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

// What banks 479 and 356 take of bank 001 with their own rows: the fields of its records, the
// inscription codes its writers set, its reader's file checks and its return segments.
namespace pagto001 {
pagto::campos campos_header_arquivo();
pagto::campos campos_header_lote();
pagto::campos campos_segmento_a();
pagto::campos campos_segmento_b();
pagto::campos campos_segmento_j();
pagto::campos campos_trailer_lote();
pagto::campos campos_trailer_arquivo();
pagto::campos campos_header_400();
pagto::campos campos_detalhe_400();
pagto::campos campos_trailer_400();
// Positions 140-142 of the 400-character detail as banks 341 and 479 write them: "DOC" for
// fldocted, where bank 001 has flDOC.
std::string tipo_pagamento_docted_400(TFormaLancamento f);
extern const cnab::record_layout<pagto::R> header_400;
extern const cnab::record_layout<pagto::R> trailer_400;

void empresa_400(pagto::estado& e, const pagto::R& r);         // "01", "02", "03"
// A bill needs our number ("Nosso numero nao preenchido"); then empresa_do_detalhe.
void antes_do_j(pagto::estado& e, const pagto::R& r);

std::vector<cnab::return_field<TgbTitulo>> campos_segmento_a_retorno();
std::vector<cnab::return_field<TgbTitulo>> campos_segmento_b_retorno();
std::vector<cnab::return_field<TgbTitulo>> campos_segmento_j_retorno();
std::vector<cnab::return_field<TgbTitulo>> campos_detalhe_400_retorno();
// Positions 231-240: the five codes and their texts, without the kind of occurrence.
void ocorrencias_pgto(TgbTitulo& t, const cnab::cut& v);
// The occurrence code at 108-110 of a 400-character return, as read: capital letters and digits
// from its first position (at least two, blanks after a shorter one), or blanks alone; anything
// else refuses the file naming the line and positions.
std::string codigo_ocorrencia_400(const cnab::cut& v);
// Amounts the bank may leave blank (segment B, the tax guides' returns): 0.
Currency centavos_ou_branco(const cnab::cut& v);
// The CNAB 240 return's checks of its two first lines, DataArquivo and NumeroArquivo set, and
// the company of the file header in Cedente; Titulos emptied first. A second line that is no
// credit batch fails with Lote_invalido.
void cabecalho_240(TgbCobranca& ACobranca, const TStringList& Retorno, TgbCedente& cedente,
                   const char* lote_invalido = "Este não é um lote de retorno de cobrança");
// The 400-character return with this detail table and this rule for the header's date.
bool ler_retorno_400(TgbCobranca& ACobranca, const TStringList& Retorno,
                     const cnab::return_layout<TgbTitulo>& detalhe, TDateTime (*data)(const cnab::cut&));
TDateTime data_ddmmyy(const cnab::cut& v);
TDateTime data_ddmmyyyy(const cnab::cut& v);
}  // namespace pagto001

// Registers Tgbpagto001 (payments/gbRegistroPagto.cpp).
void register_Tgbpagto001();

// The 400-character file's records, which bank 341 writes and reads with a few rows of its own.