/*
 * Writes bank 756's CNAB 240 payment file and reads its return, mostly by taking other banks'
 * record rows and changing some of them. The small functions at the top turn a title's forma into
 * the codes of the batch header, the choice of segments and the fill of the batch trailer, so a
 * forma has to be known to them and to forma() alike. While writing, small steps tied to certain
 * records put inscription codes in a shared state, which makes the order of records matter. For
 * reading, 341's reader is handed this bank's layouts and its two occurrence functions.
 */
#include "payments/gbPagto756.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto001.h"
#include "payments/gbPagto033.h"
#include "payments/gbPagto341.h"
#include "payments/gbPagtoRet240.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto756 {

namespace {

// Utility and tax bills. This one test gives them service 22, version 012, a segment O alone and a
// batch trailer with blanks at 42-65, so a forma added here changes them together. Their code 11
// comes from forma(), which has cases of its own.
bool e_conta(TFormaLancamento f)
{
    return f == flPagTribCodBarra || f == flPagConcessionarias;
}

// Bills, paid through segments J and J-52 under version 040. No forma is in both this list and
// e_conta's, so the order in which the two are asked does not change a result.
bool e_boleto(TFormaLancamento f)
{
    return f == flBloqueto || f == flliquidacaotitulosdobanco || f == flpagtotitulosoutrosbancos;
}

// Both TED formas share clearing code 018 and the 10 at 220-224 of segment A; only forma() tells
// them apart, as 41 and 43.
bool e_ted(TFormaLancamento f)
{
    return f == fltedoutratitularidade || f == fltedmesmatitularidade;
}

// "1", "2" and "9" in every record of the file.
std::string codigo_inscricao(TTipoInscricao t)
{
    return inscricao(t, "1", "2", "9");
}

// Runs again with each J, J-52 and O, because the Cedente belongs to the title and not to the run.
void empresa(pagto::estado& e, const R& r)
{
    e.TipoInscricaoEmpresa = codigo_inscricao(r.titulo.Cedente.TipoInscricao);
}

// Tied to segment B, so that the state holds the code of this title's Sacado and not one left by
// the title before.
void favorecido(pagto::estado& e, const R& r)
{
    e.TipoInscricaoFavorecido = codigo_inscricao(r.titulo.Sacado.TipoInscricao);
}

// Bills and utility bills need their bar code; the company's code is the title's.
void empresa_com_codigo(pagto::estado& e, const R& r)
{
    gbPagto033::codigo_preenchido(e, r);
    empresa(e, r);
}

// The batch header compares this result with 040 to fill 223-224, so a change to that text must be
// made in both places.
std::string versao(TFormaLancamento f)
{
    return e_conta(f) ? "012" : e_boleto(f) ? "040" : "045";
}

// The fixed 22 is returned before the table is consulted, so the table has no say for utility and
// tax bills.
std::string servico(const TgbTitulo& t)
{
    if (e_conta(t.FormaLancamento)) return "22";
    return pagto::codigo_servico(pagto::servicos_748_756(), t);
}

std::string forma(const R& r)
{
    const TgbTitulo& t = r.titulo;
    switch (t.FormaLancamento) {
    case flcreditocontacorrente: return "01";
    case fldocted: return "03";
    // A bill of the bank itself, or of another.
    case flBloqueto:
        // The first three characters of the bar code decide. With CodigoBancoRemessa 756, a code
        // starting 756 gives 30 and one starting 001 gives 31. An empty bar code does not throw
        // here, since substr(0, 3) is valid on empty text.
        return std::string_view(t.CodBarraPgto).substr(0, 3) == r.e.CodigoBancoRemessa ? "30" : "31";
    case flliquidacaotitulosdobanco: return "30";
    case flpagtotitulosoutrosbancos: return "31";
    case fltedoutratitularidade: return "41";
    case fltedmesmatitularidade: return "43";
    case flPagTribCodBarra:
    case flPagConcessionarias: return "11";
    // A forma without a code of its own ends the run while the batch header is being made. Of the
    // titles that are neither bills nor utility or tax bills, this leaves account credits, DOC and
    // TED to reach segments A and B.
    default: throw std::runtime_error("Forma de pagamento inválida para este banco.");
    }
}

// Positions 19-72 of both headers: the company's number, agreement, agency and account.
campos empresa_19_72()
{
    // The rows leave no gap: 14 + 20 + 5 + 1 + 12 + 1 + 1 = 54 positions, 19 to 72. A width
    // changed here must be made up in a neighbour, in both headers at once.
    return {
    {  19,  14, num,        [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  33,  20, alfa,       [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  53,   5, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, blanks },
    };
}

}  // namespace

// Both headers are 033's with the company written otherwise and the bank's own codes. The batch
// header's company code is as the last writer left it: the file header, or the last J, J-52 or O.
const campos& campos_header_arquivo()
{
    // Built on the first call and not as a plain global: bank 748's headers are globals of another
    // source file made from these rows, and C++ does not fix which file's globals are initialised
    // first.
    static const campos c = com_diferencas(gbPagto033::campos_header_arquivo(), juntar<R>({
    empresa_19_72(), {
    { 103,  30, alfa,  [](const R&) { return "SICOOB"; } },
    { 158,   6, fixed("000000") },
    { 164,   3, fixed("087") },
    }}));
    return c;
}

const campos& campos_header_lote()
{
    // The three lists are joined in order of position: the batch codes at 10-16, the company at
    // 19-72, then the rows from 173 on. It is a function static for the same reason as the file
    // header's rows.
    static const campos c = com_diferencas(gbPagto033::campos_header_lote(), juntar<R>({{
    {  10,   2, raw,     [](const R& r) { return servico(r.titulo); } },
    {  12,   2, raw,     forma },
    {  14,   3, raw,     [](const R& r) { return versao(r.titulo.FormaLancamento); } },
    }, empresa_19_72(), {
    { 173,   5, num,     [](const R& r) { return ExtrairDigitos(r.titulo.Cedente.Endereco.Numero); } },
    { 213,   8, alfa,    [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    { 223,   2, raw,     [](const R& r) {
          // Follows the version: two blanks for bills (040), 01 for 012 and 045. Both answers are
          // two characters, the width of the field.
          return versao(r.titulo.FormaLancamento) == "040" ? "  " : "01";
      } },
    { 225,  16, blanks },
    }}));
    return c;
}

namespace {

const record_layout<R> header_arquivo{"756 pagamento CNAB 240 header de arquivo", 240,
                                      campos_header_arquivo()};
const record_layout<R> header_lote{"756 pagamento CNAB 240 header de lote", 240, campos_header_lote()};

// DOC goes by 700 and either TED by 018. The 000 is left for account credits, the one other forma
// that gets a segment A.
std::string camara(TFormaLancamento f)
{
    return f == fldocted ? "700" : e_ted(f) ? "018" : "000";
}

// The Sacado's two check digits go in twice: at 29 and 42, and again as two-position numbers at 90
// and 92. Positions 218-219 are filled for DOC alone and 220-224 for TED alone; in the other cases
// the lambdas return blanks of the same width, so the positions after them do not move.
const record_layout<R> segmento_a{"756 pagamento CNAB 240 segmento A", 240, juntar<R>({
    gbPagto033::inicio_segmento("A"), {
    {  15,   1, fixed("0") },
    {  16,   2, fixed("00") },
    {  18,   3, raw,        [](const R& r) { return camara(r.titulo.FormaLancamento); } },
    {  21,   3, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    {  24,   5, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, num_blanks, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  30,  12, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   2, alfa,       [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    {  44,  30, alfa,       [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  74,  16, alfa,       [](const R& r) { return r.titulo.SeuNumero; } },
    {  90,   2, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  92,   2, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    {  94,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 102,   3, fixed("BRL") },
    { 105,  15, zeros },
    { 120,  15, cents,      [](const R& r) { return r.titulo.Valorpagamento; } },
    { 135,  20, alfa,       [](const R& r) { return r.titulo.NossoNumero; } },
    { 155,   8, zeros },
    { 163,  15, zeros },
    { 178,  40, blanks },
    { 218,   2, raw,        [](const R& r) { return r.titulo.FormaLancamento == fldocted ? "01" : "  "; } },
    { 220,   5, raw,        [](const R& r) { return e_ted(r.titulo.FormaLancamento) ? "   10" : "     "; } },
    { 225,   2, blanks },
    { 227,   3, blanks },
    { 230,   1, fixed("0") },
    { 231,  10, blanks },
}})};

// 033's segment B with the number of the address reduced to its digits and another tail.
const record_layout<R> segmento_b{"756 pagamento CNAB 240 segmento B", 240,
    com_diferencas(gbPagto033::campos_segmento_b(), {
    {  63,   5, num,        [](const R& r) { return ExtrairDigitos(r.titulo.Sacado.Endereco.Numero); } },
    { 211,  15, blanks },
    { 226,   1, fixed("0") },
    { 227,   6, fixed("000000") },
    { 233,   8, blanks },
})};

// Characters From to From + Width - 1 of the bar code, fewer (or none) past its end.
std::string fatia(const std::string& codigo, std::size_t from, std::size_t width)
{
    // The test keeps substr from throwing when the slice starts beyond the text. From counts from
    // 1: in a code of 30 characters, the slice from 20 of width 25 gives the 11 characters 20 to
    // 30, and the slice from 31 gives none.
    return from - 1 < codigo.size() ? codigo.substr(from - 1, width) : std::string();
}

// 033's segment J with the bar code in its six slices, each zero-filled on the left.
const record_layout<R> segmento_j{"756 pagamento CNAB 240 segmento J", 240,
    com_diferencas(gbPagto033::campos_segmento_j(), {
    {  18,   3, num, [](const R& r) { return fatia(r.titulo.CodBarraPgto, 1, 3); } },
    {  21,   1, num, [](const R& r) { return fatia(r.titulo.CodBarraPgto, 4, 1); } },
    {  22,   1, num, [](const R& r) { return fatia(r.titulo.CodBarraPgto, 5, 1); } },
    {  23,   4, num, [](const R& r) { return fatia(r.titulo.CodBarraPgto, 6, 4); } },
    {  27,  10, num, [](const R& r) { return fatia(r.titulo.CodBarraPgto, 10, 10); } },
    {  37,  25, num, [](const R& r) { return fatia(r.titulo.CodBarraPgto, 20, 25); } },
})};

// Written right after the J of the same title, with 16-17 fixed at 01 whatever the title holds.
const record_layout<R> segmento_j52{"756 pagamento CNAB 240 segmento J-52", 240,
    com_diferencas(gbPagto033::campos_segmento_j52(), {
    {  16,   2, fixed("01") },
})};

const record_layout<R> segmento_o{"756 pagamento CNAB 240 segmento O", 240,
                                  gbPagto033::campos_segmento_o()};

// A batch of utility or tax bills leaves blank what the others fill with zeros.
const record_layout<R> trailer_lote{"756 pagamento CNAB 240 trailer de lote", 240,
    com_diferencas(gbPagto033::campos_trailer_lote(), {
    {  42,  24, raw, [](const R& r) {
          // Asks the forma that the state keeps for the batch, since the trailer speaks for the
          // whole batch and not for one title. Either way the text is 24 characters, positions 42
          // to 65.
          return std::string(24, e_conta(r.e.FormaLote) ? ' ' : '0');
      } },
})};

// The blanks run to the end of the record: 36 + 205 - 1 = 240.
const record_layout<R> trailer_arquivo{"756 pagamento CNAB 240 trailer de arquivo", 240,
    com_diferencas(gbPagto033::campos_trailer_arquivo(), {
    {  30,   6, fixed("000000") },
    {  36, 205, blanks },
})};

}  // namespace

// Shared by both banks. Only the two headers vary; the segments and trailers are the ones defined
// above.
bool GerarPagtoCNAB240(const record_layout<R>& header_arquivo, const record_layout<R>& header_lote,
                       TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Emptied before the checks, so a run that they stop does not leave the lines of an earlier
    // file behind.
    Remessa.Clear();
    pagto::exigir_titulos(ACobranca);
    pagto::exigir_layout(ACobranca, laCNAB240);
    // Must not become static: the headers are parameters, and a static would keep those of the
    // first bank called. The tests pick a title's segments: O for utility and tax bills, J with
    // J-52 for bills, and the entry without a test, A with B, for the titles left over.
    const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo, empresa},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_o, empresa_com_codigo}},
                      [](const TgbTitulo& t) { return e_conta(t.FormaLancamento); }},
                     {{{segmento_j, empresa_com_codigo}, {segmento_j52, empresa}},
                      [](const TgbTitulo& t) { return e_boleto(t.FormaLancamento); }},
                     {{{segmento_a}, {segmento_b, favorecido}}}},
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // These names are the two layouts of this source file. Inside the overload above, parameters
    // of the same names hide them, which is how 748's headers take effect there.
    return GerarPagtoCNAB240(header_arquivo, header_lote, ACobranca, Remessa);
}

// ---- the return ----

namespace {

const pagto::tabela_ocorrencias& ocorrencias()
{
    static const pagto::tabela_ocorrencias t{
        {"00", "00 - Pagamento Efetuado"},
        {"AJ", "AJ - TIPO DE MOVIMENTO INVÁLIDO"},
        {"BD", "BD - PAGAMENTO AGENDADO"},
        {"PD", "PD - TRANSAÇÃO PENDENTE DE ASSINATURA"},
        {"BF", "BF - TRANSAÇÃO REJEITADA"},
    };
    return t;
}

// The company as bank 001's collection returns carry it in their file header, its inscription
// kind a code.
const return_layout<TgbCedente> header_retorno{"756 retorno de pagamento CNAB 240 header de arquivo", 240,
                                               cob001::retorno_240().header_arquivo};

// 341's segments A and J with 20 positions for the numbers and the bill's payment date also as
// its occurrence date; segment O is the bank's own.
const return_layout<TgbTitulo> retorno_a{"756 retorno de pagamento CNAB 240 segmento A", 240,
    com_diferencas(gbPagto341::campos_retorno_a(), {
    {  74,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 135,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
})};

// The chained assignment gives DataCredito and DataOcorrencia the same day from one field.
const return_layout<TgbTitulo> retorno_j{"756 retorno de pagamento CNAB 240 segmento J", 240,
    com_diferencas(gbPagto341::campos_retorno_j(), {
    { 145,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = t.DataOcorrencia = pagto001::data_ddmmyyyy(v); } },
    { 203,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
})};

// The fields follow one another from 62 to 162. The record is read for one amount and one payment
// date, so the amount fills both ValorDocumento and Valorpagamento, and the date both DataCredito
// and DataOcorrencia.
const return_layout<TgbTitulo> retorno_o{"756 retorno de pagamento CNAB 240 segmento O", 240, {
    {  62,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = pagto001::data_ddmmyyyy(v); } },
    { 100,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = t.DataOcorrencia = pagto001::data_ddmmyyyy(v); } },
    { 108,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = t.Valorpagamento = v.cents(); } },
    { 123,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 143,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
}};

}  // namespace

// A code of blanks gives an empty text without a search of the table.
std::string DescricaoOcorrenciaPgto(std::string_view codigo)
{
    if (Trim(codigo).empty()) return {};
    return pagto::descricao_ocorrencia(ocorrencias(), codigo);
}

// The comparison is exact, with no trimming: "00" matches, but "00" followed by a blank falls
// through to the last line, as does an empty code.
TTipoOcorrencia ObterTipoOcorrenciaPgto(std::string_view codigo)
{
    if (codigo == "00") return toRetornoLiquidado;
    if (codigo == "BD") return toRetornoRegistroConfirmado;
    return toRetornoRegistroRecusado;
}

// 341's reader with the bank's segments and occurrences.
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The values go in by position. The layouts of A, J and O have one type, so two of them
    // swapped would still compile and read the wrong fields.
    static const gbPagto341::leitura v{header_retorno, retorno_a, retorno_j, retorno_o,
                                       DescricaoOcorrenciaPgto, ObterTipoOcorrenciaPgto};
    return gbPagto341::LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

}  // namespace gbPagto756
