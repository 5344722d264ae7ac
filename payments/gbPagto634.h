#pragma once
// Bank 634, Triângulo: the CNAB 240 payment file and its return; and bank 104, Caixa, which
// writes and reads 634's file with records of its own. Batches are runs of one forma; a title
// with a bar code is a segment J alone, any other a segment A and its B.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagto.h"
#include "payments/gbPagtoRet240.h"
#include "runtime/stringlist.h"

namespace gbPagto634 {

// 634's record fields, which bank 104 changes by rows (cnab::com_diferencas).
const pagto::campos& campos_header_arquivo();
const pagto::campos& campos_header_lote();
const pagto::campos& campos_segmento_a();
const pagto::campos& campos_segmento_j();
// The purpose codes of segment A 218-219.
const pagto::tabela<TComplTipoServico>& finalidades_634();
// The records of a run that are the same for both banks.
const pagto::escritor& segmento_b();
const pagto::escritor& trailer_lote();
const pagto::escritor& trailer_arquivo();
// A bill without its bar code or its our-number stops the run before its segment J.
void exigir_codigo_e_nosso_numero(const TgbTitulo& t);
// That check before a segment J, then the cedente's detail code.
void bloqueto_preenchido(pagto::estado& e, const pagto::registro& r);

// What a bank reads otherwise than 634 in its return.
struct leitura {
    const cnab::return_layout<TgbCedente>& header_arquivo;
    const cnab::return_layout<TgbTitulo>& segmento_a;
    const pagto::tabela_ocorrencias& ocorrencias;
};
const std::vector<cnab::return_field<TgbCedente>>& campos_retorno_header();
const std::vector<cnab::return_field<TgbTitulo>>& campos_retorno_a();
// Checks the headers, then reads every segment A (with the B after it), lone B and J into a
// title of its own with the file's company; anything else is passed over. True once read.
bool LerRetPagtoCNAB240(const leitura& v, TgbCobranca& ACobranca, const TStringList& Retorno);
// 634's segment J of the return, which bank 237 reads as it is.
extern const cnab::return_layout<TgbTitulo> retorno_j;

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
const pagto::tabela_ocorrencias& ocorrencias_634();
std::string DescricaoOcorrenciaPgto(std::string_view codigo);

}  // namespace gbPagto634

namespace gbPagto104 {
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
const pagto::tabela_ocorrencias& ocorrencias_104();
std::string DescricaoOcorrenciaPgto(std::string_view codigo);
}  // namespace gbPagto104
