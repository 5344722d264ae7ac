// Bank 273, Sulcredi: bank 033's payment file with its own fields, and segment A alone.
#include <string>
#include <vector>

#include "collection/host/gbCnab.h"
#include "payments/gbPagto033.h"
#include "runtime/format.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto273 {

namespace {

using gbPagto033::conta_ou_tributo;

// Positions 33-52, 58 and 71 of both headers.
campos empresa_273()
{
    // Laid over 033's fields in both headers, so a change here moves the file header and the batch
    // header together.
    return {
    {  33,  20, alfa, [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  58,   1, num,  [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  71,   1, num,  [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    };
}

// 033's formas but PIX, which is refused like any forma without a code.
const pagto::tabela<TFormaLancamento>& formas_273()
{
    // Derived from 033's table rather than written out again, so a code changed there changes here
    // too. The static keeps the table alive, since the function returns a reference to it.
    static const auto t = gbPagto033::sem(gbPagto033::formas_033(), {flPIX});
    return t;
}

// Only fldocted and flTED have a code of their own; every other forma goes out as 000. The title's
// own forma is looked at, so the code may differ between titles of one batch.
std::string camara(const TgbTitulo& t)
{
    return t.FormaLancamento == fldocted ? "700" : t.FormaLancamento == flTED ? "018" : "000";
}

// Positions 164 to 171 hold a constant of 3 characters and 5 blanks in place of whatever 033's
// header has there.
const record_layout<R> header_arquivo{"273 pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(gbPagto033::campos_header_arquivo(), juntar<R>({empresa_273(), {
    { 103,  30, alfa, [](const R&) { return "SULCREDI"; } },
    { 164,   3, fixed("020") },
    { 167,   5, blanks },
}}))};

// The codes at 10 and 14 both hang on conta_ou_tributo of the run: 22 goes with 010, and 30 with
// 020. Asking the run and not the title keeps the pair from disagreeing.
const record_layout<R> header_lote{"273 pagamento CNAB 240 header de lote", 240,
    com_diferencas(gbPagto033::campos_header_lote(), juntar<R>({empresa_273(), {
    {  10,   2, raw, [](const R& r) { return conta_ou_tributo(r.run) ? "22" : "30"; } },
    {  12,   2, raw, [](const R& r) {
          return pagto::codigo_ou_recusa(formas_273(), r.titulo.FormaLancamento, r.titulo);
      } },
    {  14,   3, raw, [](const R& r) { return conta_ou_tributo(r.run) ? "010" : "020"; } },
    { 173,   5, num, [](const R& r) { return r.titulo.Cedente.Endereco.Numero; } },
}}))};

// The account is always written, even for a PIX payment; no purpose is written.
const record_layout<R> segmento_a{"273 pagamento CNAB 240 segmento A", 240,
    com_diferencas(gbPagto033::campos_segmento_a(), {
    {  18,   3, raw,    [](const R& r) { return camara(r.titulo); } },
    {  24,   5, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  30,  12, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   1, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    { 135,  20, blanks },
    { 155,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 163,  15, blanks },
    { 178,  25, blanks },
    { 203,   1, raw,    [](const R& r) { return r.e.TipoInscricaoFavorecido; } },
    { 204,  14, num,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    { 218,   2, blanks },
})};

const record_layout<R> trailer_lote{"273 pagamento CNAB 240 trailer de lote", 240,
    com_diferencas(gbPagto033::campos_trailer_lote(), {
    {  60,   6, blanks },
})};

// The row at 36 blanks the rest of the record: 36 + 205 - 1 = 240, so nothing that 033 puts after
// position 35 stays.
const record_layout<R> trailer_arquivo{"273 pagamento CNAB 240 trailer de arquivo", 240,
    com_diferencas(gbPagto033::campos_trailer_arquivo(), {
    {  30,   6, fixed("000000") },
    {  36, 205, blanks },
})};

// Segment A sets both codes: there is no segment B to set the payee's.
void antes_do_a(pagto::estado& e, const R& r)
{
    pagto::empresa_do_detalhe(e, r);
    pagto::favorecido(e, r);
}

}  // namespace

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // With segment B off, antes_do_a has to prepare everything segment A reads from the state, the
    // payee's code at 203 included.
    static const gbPagto033::variante v{
        .proprio = "273",
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .segmento_a = {segmento_a, antes_do_a},
        .segmento_b = false,
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
    };
    return gbPagto033::GerarPagtoCNAB240(v, ACobranca, Remessa);
}

}  // namespace gbPagto273
