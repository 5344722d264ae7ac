/*
 * Writes cheque-custody remittances from column tables: a layout row gives a start, a width, a
 * format and, where the value varies, a lambda that reads it from the current R. GerarDeposito
 * checks the layout and then picks a writer. The free-form writers share gerar_livre, which passes
 * a detail record only, while the 150-position writer passes header, detail and trailer. Both
 * routes end in custodia::gerar_arquivo.
 */
#include "cheques/custody/gbConvCheque409.h"

#include <stdexcept>
#include <string>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbLayout.h"
#include "runtime/datetime.h"
#include "runtime/strutils.h"

using namespace cnab;
using custodia::R;
using custodia::contador;

namespace {

// "<", digits 1-8, "<", the next `meio` digits, ">", the rest up to the 30th, ":".
std::string banda(const R& r, int meio)
{
    const std::string d = custodia::digitos_da_banda(r.cheque);
    // The two last cuts add up to 22 digits whatever meio is, so 30 digits and four marks give the
    // 34 columns of the layouts: meio 9 takes digits 9-17 and 18-30, meio 10 takes 9-18 and 19-30.
    return std::string("<") + Copy(d, 1, 8) + "<" + Copy(d, 9, meio) + ">" + Copy(d, 9 + meio, 22 - meio) + ":";
}

const record_layout<R> livre_409{"409 custódia linha livre", 71, {
    //  from width  format         value
    {   1,  34, raw,   [](const R& r) { return banda(r, 9); } },
    {  35,  14, num,   [](const R& r) { return r.cheque.Emitente.NumeroCPFCGC; } },
    {  49,  15, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  64,   8, date("ddmmyyyy"), [](const R&) { return Date(); } },
}};

const record_layout<R> livre_104{"104 custódia linha livre", 73, {
    {   1,  34, raw,   [](const R& r) { return banda(r, 10); } },
    {  35,  17, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  52,  14, num,   [](const R& r) { return r.cheque.Emitente.NumeroCPFCGC; } },
    {  66,   8, date("ddmmyyyy"), [](const R&) { return Date(); } },
}};

bool gerar_livre(TgbCobranca& ACobranca, TStringList& Remessa, const record_layout<R>& linha)
{
    // Cleared before the layout test, so a refused layout still leaves the caller with an empty
    // list.
    Remessa.Clear();
    if (ACobranca.LayoutArquivo != laOutro)
        throw std::runtime_error("CNABOutro é o único layout disponível para este banco.");
    // The null first and last slots are the header and trailer, which this format does not have.
    return custodia::gerar_arquivo(ACobranca, Remessa, {nullptr, custodia::escrever(linha), nullptr});
}

// ---- bank 104, 150 positions ----

const record_layout<R> header_150{"104 custódia CNAB 150 header", 150, {
    {   1,   1, fixed("H") },
    {   2,   8, date("yyyymmdd"), [](const R& r) { return r.run.DataArquivo; } },
    {  10,   5, num,   [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    {  15, 132, zeros },
    { 147,   4, fixed("0001") },
}};

const record_layout<R> detalhe_150{"104 custódia CNAB 150 detalhe", 150, {
    {   1,   1, fixed("D") },
    {   2,  34, raw,   [](const R& r) { return banda(r, 10); } },
    {  36,  11, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  47,   4, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {  51,  11, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  62,   1, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  63,  40, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103,  44, zeros },
    { 147,   4, raw,   [](const R& r) { return contador(r.linhas + 1, 4); } },
}};

// Columns 10-13 and 147-150 take the same linhas + 1, so the record count equals the trailer's own
// sequence number: with linhas at 4 both hold 5.
const record_layout<R> trailer_150{"104 custódia CNAB 150 trailer", 150, {
    {   1,   1, fixed("T") },
    {   2,   8, date("yyyymmdd"), [](const R& r) { return r.run.DataArquivo; } },
    {  10,   4, raw,   [](const R& r) { return contador(r.linhas + 1, 4); } },
    {  14,  12, cents, [](const R& r) { return r.estado.ValorTotalAcumulado; } },
    {  26, 121, zeros },
    { 147,   4, raw,   [](const R& r) { return contador(r.linhas + 1, 4); } },
}};

}  // namespace

bool TgbConvCheque409::GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa)
{
    custodia::exigir_layout(ACobranca, "409");
    return GerarDepositoOutro(ACobranca, Remessa);
}

bool TgbConvCheque409::GerarDepositoOutro(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return gerar_livre(ACobranca, Remessa, livre_409);
}

bool TgbConvCheque104::GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa)
{
    custodia::exigir_layout(ACobranca, "104");
    if (ACobranca.LayoutArquivo == laCNAB150) return GerarDepositoCNAB150(ACobranca, Remessa);
    // Any layout but laCNAB150 comes here, and gerar_livre then refuses it unless it is laOutro.
    return GerarDepositoOutro(ACobranca, Remessa);
}

bool TgbConvCheque104::GerarDepositoOutro(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return gerar_livre(ACobranca, Remessa, livre_104);
}

bool TgbConvCheque104::GerarDepositoCNAB150(TgbCobranca& ACobranca, TStringList& Remessa)
{
    using custodia::escrever;
    return custodia::gerar_arquivo(ACobranca, Remessa,
                                   {escrever(header_150), escrever(detalhe_150), escrever(trailer_150)});
}

void register_TgbConvCheque409()
{
    // Registered through registrar_remessa because the class has no method that reads a return.
    custodia::registrar_remessa<TgbConvCheque409>("TgbConvCheque409");
}

void register_TgbConvCheque104()
{
    custodia::registrar_remessa<TgbConvCheque104>("TgbConvCheque104");
}
