// Bank 748, Sicredi: bank 756's payment file with its own constants in the two headers.
#include "collection/host/gbCnab.h"
#include "payments/gbPagto756.h"
#include "runtime/format.h"

using namespace cnab;
using pagto::R;

namespace gbPagto748 {

namespace {

const record_layout<R> header_arquivo{"748 pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(gbPagto756::campos_header_arquivo(), {
    { 103,  30, alfa, [](const R&) { return "SICREDI"; } },
    { 158,   6, num,  [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 164,   3, fixed("082") },
})};

// One version for every forma, and nothing after the state.
const record_layout<R> header_lote{"748 pagamento CNAB 240 header de lote", 240,
    com_diferencas(gbPagto756::campos_header_lote(), {
    {  14,   3, fixed("042") },
    { 223,  18, blanks },
})};

}  // namespace

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return gbPagto756::GerarPagtoCNAB240(header_arquivo, header_lote, ACobranca, Remessa);
}

}  // namespace gbPagto748
