#pragma once
// Bank 237, Bradesco: the CNAB 240 payment file (bank 033's run with the bank's own records:
// the first title chooses bills, taxes or credits, and bills go in a batch of the bank's own and
// one of the others) and the bank's 500-position payment file, with the returns of both.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

namespace gbPagto237 {

// CNAB 240: refuses an empty Titulos and a layout other than laCNAB240; the batch header's
// title has a tspagtodiversos replaced by the service of its forma.
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
// The bank's 59 codes of the CNAB 240 occurrences.
std::string DescricaoOcorrenciaPgto(std::string_view codigo);

// The 500-position file: header, one detail per title, trailer. Every failure after the titles
// are checked is raised as "Erro ao gerar o arquivo de remessa." CR LF and its own text.
bool GerarPagtoCNAB500(TgbCobranca& ACobranca, TStringList& Remessa);
bool LerRetPagtoCNAB500(TgbCobranca& ACobranca, const TStringList& Retorno);

struct ocorrencia_500 {
    std::string texto;  // "" for a code without a row
    int classe;         // 1 file or company refused, 2 payment refused, 3 information, 0 no row
};
ocorrencia_500 DescricaoOcorrenciaPgto500(std::string_view codigo);

// The digits of a text, in their order.
inline std::string ManterDigitos(std::string_view texto) { return ExtrairDigitos(texto); }

}  // namespace gbPagto237
