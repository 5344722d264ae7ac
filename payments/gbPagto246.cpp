// Bank 246, ABC Brasil: bank 033's payment file with its own fields. Bills of either kind make
// the bar-code run, written as segment J alone; credits are segment A alone.
#include <string>
#include <vector>

#include "collection/host/gbCnab.h"
#include "payments/gbPagto033.h"
#include "payments/gbPagtoRet240.h"
#include "runtime/format.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto246 {

namespace {

using gbPagto033::conta_ou_tributo;

// A forma without a row here, such as a PIX payment, has no code and is refused when the batch
// header is written. The two bill formas are named again in the variant's codigo_barras test, so
// both places must agree.
const pagto::tabela<TFormaLancamento>& formas_246()
{
    static const pagto::tabela<TFormaLancamento> t{
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
        {fltedoutratitularidade, "41"},
        {fltedmesmatitularidade, "43"},
        {flPagTribCodBarra, "19"},
        {flPagConcessionarias, "13"},
    };
    return t;
}

// Positions 71-72 of both headers: a blank, then the account's check digit.
campos digito_conta_72()
{
    return {
    {  71,   1, blanks },
    {  72,   1, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    };
}

// Starts from 033's fields and lays this bank's over them. The rows at 33 and 34 fill positions 33
// to 52 together (1 + 19 characters), so neither width can change alone.
const record_layout<R> header_arquivo{"246 pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(gbPagto033::campos_header_arquivo(), juntar<R>({digito_conta_72(), {
    {   9,   6, blanks },
    {  15,   3, fixed("080") },
    {  33,   1, fixed("2") },
    {  34,  19, blanks },
    { 103,  30, alfa, [](const R&) { return "BANCO ABC BRASIL"; } },
    { 158,   9, zeros },
}}))};

// The forma and the payment date come from the one title the header is written with, so they speak
// for the whole batch. Positions 33 to 52 hold that date in 8 characters and then 12 blanks.
const record_layout<R> header_lote{"246 pagamento CNAB 240 header de lote", 240,
    com_diferencas(gbPagto033::campos_header_lote(), juntar<R>({digito_conta_72(), {
    {  12,   2, raw,  [](const R& r) {
          return pagto::codigo_ou_recusa(formas_246(), r.titulo.FormaLancamento, r.titulo);
      } },
    {  14,   3, fixed("030") },
    {  33,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    {  41,  12, blanks },
}}))};

// The payee's agency, account and digit take positions 24 to 43: 5 + 1 + 12 + 1 + 1 = 20
// characters, blanks included. The payee's number is written at 204 of this same record, as the
// variant turns segment B off.
const record_layout<R> segmento_a{"246 pagamento CNAB 240 segmento A", 240,
    com_diferencas(gbPagto033::campos_segmento_a(), {
    {  18,   3, fixed("000") },
    {  24,   5, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, blanks },
    {  30,  12, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   1, blanks },
    {  43,   1, num_blanks, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    { 102,   3, fixed("REA") },
    { 135,  15, alfa_zeros, [](const R& r) { return r.titulo.NossoNumero; } },
    { 150,   5, blanks },
    { 155,   8, blanks },
    { 178,  20, blanks },
    { 198,   6, fixed("000000") },
    { 204,  14, num,        [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    { 218,   1, raw,        [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    { 219,   1, fixed("0") },
    { 220,   5, fixed("00008") },
    { 225,   5, blanks },
    { 230,   1, blanks },
})};

// One character at 203 and 37 blanks close the record at 240. The character is read from the
// state, so escritor_j pairs this layout with empresa_do_detalhe.
const record_layout<R> segmento_j{"246 pagamento CNAB 240 segmento J", 240,
    com_diferencas(gbPagto033::campos_segmento_j(), {
    { 203,   1, raw,    [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    { 204,  37, blanks },
})};

// Takes only the opening of the record from 033; the rows here run without a gap from 15 to 240.
// Valorpagamento is written twice, at 122 and at 145.
const record_layout<R> segmento_o{"246 pagamento CNAB 240 segmento O", 240, juntar<R>({
    gbPagto033::inicio_segmento("O"), {
    {  15,   3, fixed("000") },
    {  18,  48, alfa,  [](const R& r) { return pagto::ConverterLinhaDigitavel(r.titulo.CodBarraPgto); } },
    {  66,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  96,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 104,   3, fixed("REA") },
    { 107,  15, zeros },
    { 122,  15, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 137,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 145,  15, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 160,  15, blanks },
    { 175,  20, alfa,  [](const R& r) { return r.titulo.SeuNumero; } },
    { 195,  46, blanks },
}})};

const record_layout<R> trailer_lote{"246 pagamento CNAB 240 trailer de lote", 240,
    com_diferencas(gbPagto033::campos_trailer_lote(), {
    {  60,   6, blanks },
})};

const record_layout<R> trailer_arquivo{"246 pagamento CNAB 240 trailer de arquivo", 240,
                                       gbPagto033::campos_trailer_arquivo()};

// Named objects at namespace scope because the variant keeps their addresses: they must live as
// long as the static variant does.
const pagto::escritor escritor_j{segmento_j, pagto::empresa_do_detalhe};
const pagto::escritor escritor_o{segmento_o, gbPagto033::codigo_preenchido};

}  // namespace

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Segment B and J-52 are both switched off, so a credit gives a single segment A and a bill a
    // single segment J.
    static const gbPagto033::variante v{
        .proprio = "246",
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .segmento_a = {segmento_a, pagto::empresa_do_detalhe},
        .segmento_b = false,
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
        .segmento_j = &escritor_j,
        .segmento_j52 = false,
        .segmento_o = &escritor_o,
        .codigo_barras = [](TFormaLancamento f) {
            return f == flliquidacaotitulosdobanco || f == flpagtotitulosoutrosbancos;
        },
    };
    return gbPagto033::GerarPagtoCNAB240(v, ACobranca, Remessa);
}

}  // namespace gbPagto246
