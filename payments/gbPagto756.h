#pragma once
// Bank 756, Sicoob: the CNAB 240 payment remittance and its return; bank 748, Sicredi, writes the
// same file with its own constants in the two headers and reads its return with 756's reader.
// A batch is a run of consecutive titles of one FormaLancamento.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagto.h"
#include "runtime/stringlist.h"

namespace gbPagto756 {

// 756's header fields, which 748 changes by rows (cnab::com_diferencas).
const pagto::campos& campos_header_arquivo();
const pagto::campos& campos_header_lote();

// The run with the given headers: titles and layout checked, then the file; true once written.
bool GerarPagtoCNAB240(const cnab::record_layout<pagto::R>& header_arquivo,
                       const cnab::record_layout<pagto::R>& header_lote, TgbCobranca& ACobranca,
                       TStringList& Remessa);
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);

// The return of both banks: the file header's company on every title, one title per segment A,
// J (not J-52) or O; segment B and J-52 lines are passed over. True once read.
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);

// The bank's five occurrences: "00", "AJ", "BD", "PD", "BF".
std::string DescricaoOcorrenciaPgto(std::string_view codigo);
// "00" toRetornoLiquidado, "BD" toRetornoRegistroConfirmado, any other toRetornoRegistroRecusado.
TTipoOcorrencia ObterTipoOcorrenciaPgto(std::string_view codigo);

}  // namespace gbPagto756

namespace gbPagto748 {
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
}
