/*
 * Builds and reads the payment files of bank 341, Itaú, in 240 and in 400 positions. Records are
 * tables of position, width, kind and source, filled from the title being paid and from a running
 * state. GerarPagtoCNAB240 moves that state on before and between records, so the counters are
 * right only in the order it keeps, and the first title decides between bills, taxes and credits.
 * Both readers clear the titles, check the header and then make one title of each payment record;
 * the 240 reader takes its layouts, texts and status rule from the leitura it is given.
 */
#include "payments/gbPagto341.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "payments/gbPagto033.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto341 {

namespace {

// ---- the CNAB 240 remittance ----

bool e_boleto_ou_pix(TFormaLancamento f)
{
    // PIX stands with the bills because this bank's PIX payments are written as segment J with a
    // J-52 of their own, not as segments A and B.
    return f == flBloqueto || f == flliquidacaotitulosdobanco || f == flpagtotitulosoutrosbancos ||
           f == flPIX;
}

bool e_tributo(TFormaLancamento f)
{
    // Decides two things that must stay in step: the 030 in the batch header and the choice of
    // segment O for the titles. A tax forma left out of this list would go out as a credit, in
    // segments A and B.
    switch (f) {
    case flPagTribCodBarra:
    case flPagTribCodBarraMunic:
    case flPagConcessionarias:
    case flPagTributoFederalDarfNormal:
    case flPagTributoFederalDarfSimples:
    case flPagTributoFederalDarfGPS:
    case flPagTributoFederalDarfFGTS:
    case flPagTributoFederalGNRE: return true;
    default: return false;
    }
}

bool proprio(const TgbTitulo& t)
{
    // True when the bar code opens with this bank's number. An empty or shorter code gives false,
    // so a PIX payment without a bar code counts among the other banks' titles and falls in the
    // second batch when the bills are split.
    return std::string_view(t.CodBarraPgto).starts_with("341");
}

std::string servico(const TgbTitulo& t)
{
    // The formas named here fix the service code whatever service the title asks for: 22 for the
    // taxes, 20 for utility bills and PIX. The rest take the code of their service from the bank's
    // table.
    switch (t.FormaLancamento) {
    case flPagTribCodBarra:
    case flPagTribCodBarraMunic:
    case flPagTributoFederalDarfNormal:
    case flPagTributoFederalDarfSimples:
    case flPagTributoFederalDarfGPS:
    case flPagTributoFederalDarfFGTS:
    case flPagTributoFederalGNRE: return "22";
    case flPagConcessionarias:
    case flPIX: return "20";
    default: return pagto::codigo_servico(pagto::servicos_341(), t);
    }
}

std::string forma(const TgbTitulo& t)
{
    // Two formas share the code 91, so a code cannot be turned back into its forma. flBloqueto has
    // no row because its code depends on the bar code.
    static const pagto::tabela<TFormaLancamento> formas{
        {flcreditocontacorrente, "01"},
        {flDOCC, "03"},
        {flDOCD, "07"},
        {flPIX, "47"},
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
        {fltedoutratitularidade, "41"},
        {fltedmesmatitularidade, "43"},
        {flPagTribCodBarra, "91"},
        {flPagTributoFederalGNRE, "91"},
        {flPagTribCodBarraMunic, "19"},
        {flPagTributoFederalDarfNormal, "16"},
        {flPagTributoFederalDarfGPS, "17"},
        {flPagTributoFederalDarfSimples, "18"},
        {flPagTributoFederalDarfFGTS, "35"},
        {flPagConcessionarias, "13"},
    };
    // A bill whose bar code starts with 341 gives 30 and one that starts with 001 gives 31. The
    // header is written with the batch's first title, so in a split file the first batch gets 30
    // and the second 31 from this same forma.
    if (t.FormaLancamento == flBloqueto) return proprio(t) ? "30" : "31";
    // The lookup gives null for a forma without a row, flTED or fldocted for example, and the
    // generation then stops at the batch header with the error below.
    if (const char* c = pagto::codigo_de(formas, t.FormaLancamento)) return c;
    throw std::runtime_error("Forma de pagamento inválida para este banco.");
}

// Two sources for positions 1 to 3. Segments J, J-52 and O and the file header carry the bank
// taken from the first title; segments A and B carry 341 as a constant, like the batch header and
// the trailers.
std::string banco_remessa(const R& r) { return r.e.CodigoBancoRemessa; }
std::string banco_341(const R&) { return "341"; }

// Positions 1 to 14, common to all the segments. The number at 9 is the title's place in the batch
// and not the record's, so a J and its J-52 show the same one; it is raised once per title, before
// the first of them is written.
campos inicio(std::string (*banco)(const R&), const char* letra)
{
    return {
    {   1,   3, num,     banco },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, [](const R& r) { return IntToStr(r.e.SequencialTituloLote); } },
    {  14,   1, fixed(letra) },
    };
}

// Positions 19-102 of both headers: the company's number, agency, account and name.
campos empresa_19_102()
{
    // The widths run on without a gap from 19 to 102, and both headers resume at 103. A width
    // changed here has to be made up inside this block, or the rows after it no longer meet it.
    return {
    {  19,  14, num,    [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  33,  20, blanks },
    {  53,   5, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, blanks },
    {  59,  12, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, blanks },
    {  72,   1, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  73,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    };
}

// Written once, with the first title. The date at 144 and the time at 152 are both taken from the
// run's DataArquivo, so they belong to the same moment.
const record_layout<R> header_arquivo{"341 pagamento CNAB 240 header de arquivo", 240, juntar<R>({{
    {   1,   3, num,   banco_remessa },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   6, blanks },
    {  15,   3, raw,   [](const R& r) {
          // Only the first title's forma counts. The three formas paid by bar code give 081; the
          // other tax formas, the DARF ones among them, give 080 like bills and credits.
          const TFormaLancamento f = r.titulo.FormaLancamento;
          return f == flPagTribCodBarra || f == flPagTribCodBarraMunic || f == flPagConcessionarias
                     ? "081" : "080";
      } },
    {  18,   1, raw,   [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    }, empresa_19_102(), {
    { 103,  30, alfa,  [](const R&) { return "BANCO ITAU"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   9, zeros },
    { 167,   5, zeros },
    { 172,  69, blanks },
}})};

// The service code is decided before the forma's, so a bad service is the failure reported.
const record_layout<R> header_lote{"341 pagamento CNAB 240 header de lote", 240, juntar<R>({{
    {   1,   3, fixed("341") },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("C") },
    {  10,   2, raw,     [](const R& r) { return servico(r.titulo); } },
    {  12,   2, raw,     [](const R& r) { return forma(r.titulo); } },
    {  14,   3, raw,     [](const R& r) {
          // Follows the segments the batch will hold: 030 where J or O is written, 040 where A and
          // B are. A TED, for example, is neither a bill nor a tax and gets 040.
          const TFormaLancamento f = r.titulo.FormaLancamento;
          return e_boleto_ou_pix(f) || e_tributo(f) ? "030" : "040";
      } },
    {  17,   1, blanks },
    {  18,   1, raw,     [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    }, empresa_19_102(), {
    { 103,  40, blanks },
    { 143,  30, alfa,    [](const R& r) { return r.titulo.Cedente.Endereco.Rua; } },
    { 173,   5, num,     [](const R& r) { return ExtrairDigitos(r.titulo.Cedente.Endereco.Numero); } },
    { 178,  15, alfa,    [](const R& r) { return r.titulo.Cedente.Endereco.Complemento; } },
    { 193,  20, alfa,    [](const R& r) { return r.titulo.Cedente.Endereco.Cidade; } },
    { 213,   8, alfa,    [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    { 221,   2, alfa,    [](const R& r) { return r.titulo.Cedente.Endereco.Estado(); } },
    { 223,  18, blanks },
}})};

// The payee's agency and account: the bank's own accounts in its short form.
std::string conta_favorecido(const R& r)
{
    // Both forms must come to exactly 20 characters, the width of the field at 24 in segment A,
    // because the text is placed there as one piece with its blanks inside.
    const TgbContaBancaria& c = r.titulo.Sacado.ContaBancaria;
    // The bank's own form keeps 4 digits of agency and 5 of account: 1 + 4 + 8 + 5 + 1 + 1 = 20.
    // Agency 1234, account 56789 and digit 0 give "01234 000000056789 0".
    if (c.Banco.Codigo() == "341")
        return std::string("0") + PreencherCampo(c.CodigoAgencia, 4, false, '0') + " 0000000" +
               PreencherCampo(c.NumeroConta, 5, false, '0') + " " + PreencherCampo(c.DigitoConta, 1, false, '0');
    // Other banks get 5 digits of agency and 12 of account: 5 + 1 + 12 + 1 + 1 = 20. Agency 12345,
    // account 123456789012 and digit 3 give "12345 123456789012 3".
    return PreencherCampo(c.CodigoAgencia, 5, false, '0') + " " + PreencherCampo(c.NumeroConta, 12, false, '0') +
           " " + PreencherCampo(c.DigitoConta, 1, false, '0');
}

// Positions 155 to 177 leave here as zeros, a date of 8 and an amount of 15. In the return,
// campos_retorno_a reads the credit date and the paid amount from those same positions.
const record_layout<R> segmento_a{"341 pagamento CNAB 240 segmento A", 240, juntar<R>({
    inicio(banco_341, "A"), {
    {  15,   3, fixed("000") },
    {  18,   3, fixed("000") },
    {  21,   3, num,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    {  24,  20, raw,   conta_favorecido },
    {  44,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  74,  16, alfa,  [](const R& r) { return r.titulo.SeuNumero; } },
    {  90,   2, num,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  92,   2, num,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    {  94,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 102,   3, fixed("REA") },
    { 105,  15, zeros },
    { 120,  15, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 135,  15, alfa,  [](const R& r) { return r.titulo.NossoNumero; } },
    { 150,   5, blanks },
    { 155,   8, zeros },
    { 163,  15, zeros },
    { 178,  18, blanks },
    { 196,   2, blanks },
    { 198,   6, zeros },
    { 204,  14, alfa,  [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    { 218,   2, fixed("01") },
    { 220,  10, blanks },
    { 230,   1, fixed("0") },
    { 231,  10, blanks },
}})};

// 033's segment B with the house number reduced to its digits and no amounts.
const record_layout<R> segmento_b{"341 pagamento CNAB 240 segmento B", 240,
    com_diferencas(gbPagto033::campos_segmento_b(), juntar<R>({inicio(banco_341, "B"), {
    {  63,   5, num,    [](const R& r) { return ExtrairDigitos(r.titulo.Sacado.Endereco.Numero); } },
    { 128, 113, blanks },
}}))};

// A slice of the bar code; a PIX payment has none.
std::function<value(const R&)> barras(int de, int largura)
{
    // The slices used in segment J are 3 + 1 + 1 + 4 + 10 + 25 = 44 characters, so they expect the
    // 44-digit bar code and fill positions 18 to 61. Start and width are captured by value because
    // the layout calls the function long after barras has returned.
    return [de, largura](const R& r) -> value {
        if (r.titulo.FormaLancamento == flPIX) return std::string();
        // Copy counts from 1: barras(6, 4) takes characters 6 to 9 of the bar code.
        return Copy(r.titulo.CodBarraPgto, de, largura);
    };
}

// 033's segment J with the bank's own opening, the bar code in slices and no our-number.
const record_layout<R> segmento_j{"341 pagamento CNAB 240 segmento J", 240,
    com_diferencas(gbPagto033::campos_segmento_j(), juntar<R>({inicio(banco_remessa, "J"), {
    {  15,   3, fixed("000") },
    {  18,   3, num,   barras(1, 3) },
    {  21,   1, num,   barras(4, 1) },
    {  22,   1, num,   barras(5, 1) },
    {  23,   4, num,   barras(6, 4) },
    {  27,  10, num,   barras(10, 10) },
    {  37,  25, num,   barras(20, 25) },
    { 203,  38, blanks },
}}))};

// Anything but tiPessoaJuridica is written as 1. The type is read from the title itself, so the
// J-52 records do not depend on the payee's code in the state, which only the segment B step sets.
std::string sacado_pj(const R& r)
{
    return r.titulo.Sacado.TipoInscricao == tiPessoaJuridica ? "2" : "1";
}

// The two J-52 records are alike up to position 131 (92 + 40 - 1) and part at 132, so what both
// need belongs here. The 52 at 18 is what tells them from a plain segment J, whose letter at 14 is
// the same.
campos inicio_j52()
{
    return juntar<R>({inicio(banco_remessa, "J"), {
    {  15,   3, fixed("000") },
    {  18,   2, fixed("52") },
    {  20,   1, raw,  [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    {  21,  15, num,  [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  36,  40, alfa, [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  76,   1, raw,  sacado_pj },
    {  77,  15, num,  [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  92,  40, alfa, [](const R& r) { return r.titulo.Sacado.Nome; } },
    }});
}

// The payee is written twice, at 76 by the common opening and again from 132. The final 53 blanks
// close the record: 188 + 53 - 1 = 240.
const record_layout<R> segmento_j52{"341 pagamento CNAB 240 segmento J-52", 240, juntar<R>({
    inicio_j52(), {
    { 132,   1, raw,  sacado_pj },
    { 133,  15, num,  [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    { 148,  40, alfa, [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 188,  53, blanks },
}})};

// A PIX payment's J-52 carries the key alone, without its type.
const record_layout<R> segmento_j52_pix{"341 pagamento CNAB 240 segmento J-52 PIX", 240, juntar<R>({
    inicio_j52(), {
    { 132,  77, alfa, [](const R& r) { return r.titulo.Sacado.ChavePix; } },
    { 209,  32, blanks },
}})};

// GerarLinhaDigitavel either gives the 48 characters that positions 18 to 65 need or raises an
// error. The zeros at 145 are where the return brings the paid amount, read by campos_retorno_o.
const record_layout<R> segmento_o{"341 pagamento CNAB 240 segmento O", 240, juntar<R>({
    inicio(banco_remessa, "O"), {
    {  15,   3, fixed("000") },
    {  18,  48, raw,   [](const R& r) { return GerarLinhaDigitavel(r.titulo.CodBarraPgto); } },
    {  66,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  96,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 104,   3, fixed("REA") },
    { 107,  15, zeros },
    { 122,  15, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 137,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 145,  15, zeros },
    { 160,   3, blanks },
    { 163,   9, zeros },
    { 172,   3, blanks },
    { 175,  20, alfa,  [](const R& r) { return r.titulo.SeuNumero; } },
    { 195,  46, blanks },
}})};

// QtdRegistrosLote holds only the titles' records, so 2 is added for the batch header and this
// trailer. Three bills make 3 J and 3 J-52 records, and the count written is 6 + 2 = 8.
const record_layout<R> trailer_lote{"341 pagamento CNAB 240 trailer de lote", 240, {
    {   1,   3, fixed("341") },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.QtdRegistrosLote + 2); } },
    {  24,  18, cents,   [](const R& r) { return r.e.ValorTotalLote; } },
    {  42,  18, zeros },
    {  60, 181, blanks },
}};

// By now the closing of the last batch has moved NumeroLote on to a batch that will not exist, so
// 1 is taken off. The line count adds 1 for this trailer itself: three bills in one batch give 1 +
// 8 + 1 = 10.
const record_layout<R> trailer_arquivo{"341 pagamento CNAB 240 trailer de arquivo", 240, {
    {   1,   3, fixed("341") },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.NumeroLote - 1); } },
    {  24,   6, counter, [](const R& r) { return IntToStr(r.linhas + 1); } },
    {  30, 211, blanks },
}};

void antes_do_j(pagto::estado& e, const R& r)
{
    const TgbTitulo& t = r.titulo;
    // Each kind of payment must bring what identifies it: a bill its bar code, a PIX payment its
    // key. The checks sit on segment J because it is the first record of the title, so nothing of
    // a refused title is written.
    if (t.FormaLancamento != flPIX && t.CodBarraPgto.empty())
        throw std::runtime_error("Codigo de barras nao preenchido");
    if (t.FormaLancamento == flPIX && t.Sacado.ChavePix.empty())
        throw std::runtime_error("Chave PIX não preenchida");
    pagto::empresa_do_detalhe(e, r);
}

void antes_do_o(pagto::estado& e, const R& r)
{
    // The code is checked before the state is touched. GerarLinhaDigitavel takes only 44 or 48
    // characters, so an empty code could not get through the segment either.
    gbPagto033::codigo_preenchido(e, r);
    pagto::empresa_do_detalhe(e, r);
}

// ---- the 400-character remittance ----

const record_layout<R> header_400{"341 pagamento CNAB 400 header", 400, pagto001::campos_header_400()};
// The detail's number stands at 376-381 and the record is blanks on to 400.
const record_layout<R> detalhe_400{"341 pagamento CNAB 400 detalhe", 400,
    com_diferencas(pagto001::campos_detalhe_400(), {
    { 140,   3, raw,     [](const R& r) { return pagto001::tipo_pagamento_docted_400(r.titulo.FormaLancamento); } },
    { 376,   6, counter, [](const R& r) { return IntToStr(r.e.IndiceTitulo + 2); } },
    { 382,  19, blanks },
})};
const record_layout<R> trailer_400{"341 pagamento CNAB 400 trailer", 400, pagto001::campos_trailer_400()};

// ---- returns ----

Currency centavos(const cut& v) { return v.cents(); }

// These constants are initialised from functions defined further down. That works because each of
// those functions keeps its table as a local static, built on its first call; as plain namespace
// variables below this point, the tables would still be unbuilt.
const return_layout<TgbCedente> header_retorno{"341 retorno de pagamento CNAB 240 header de arquivo", 240,
                                               campos_retorno_header()};
const return_layout<TgbTitulo> segmento_a_retorno{"341 retorno de pagamento CNAB 240 segmento A", 240,
                                                  campos_retorno_a()};
const return_layout<TgbTitulo> segmento_j_retorno{"341 retorno de pagamento CNAB 240 segmento J", 240,
                                                  campos_retorno_j()};
const return_layout<TgbTitulo> segmento_o_retorno{"341 retorno de pagamento CNAB 240 segmento O", 240,
                                                  campos_retorno_o()};

// The occurrence is looked up in the CNAB 240 table, whose two-character codes a three-character
// one never matches: the text says so, and the title is neither paid nor refused (a payment the
// bank made must not read as refused, to be paid again).
const return_layout<TgbTitulo> detalhe_400_retorno{"341 retorno de pagamento CNAB 400 detalhe", 400,
    com_diferencas(pagto001::campos_detalhe_400_retorno(), {
    { 108,   3, [](TgbTitulo& t, const cut& v) {
          t.CodOcorrenciaPgto1 = pagto001::codigo_ocorrencia_400(v);
          t.OcorrenciaPgto1 = DescricaoOcorrenciaPgto(t.CodOcorrenciaPgto1);
          t.TipoOcorrencia = toRetornoOutrasOcorrencias;
      } },
})};

void exigir_linhas(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Cleared before the check, so a return that is refused does not leave the titles of an
    // earlier one to be taken for its own.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0)
        throw std::runtime_error("O retorno está vazio. Não há dados para processar");
}

}  // namespace

// ---- generation ----

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Counters and totals live for one file only; nothing carries over from one generation to the
    // next.
    pagto::estado e;
    // Cleared before the checks, so a refused generation leaves no lines of an older file in the
    // list.
    Remessa.Clear();
    // Has to come before titulos[0] and titulos[n - 1] are used below, as both need at least one
    // title.
    pagto::exigir_titulos(ACobranca);
    pagto::exigir_layout(ACobranca, laCNAB240);
    TgbTituloList& titulos = ACobranca.Titulos;
    const int n = titulos.Count();
    const TgbTitulo& primeiro = titulos[0];
    // Set before the first record, since the file header and segments J and O read the bank from
    // the state.
    e.CodigoBancoRemessa = pagto::banco_do_titulo(primeiro);
    pagto::escrever({header_arquivo, pagto::empresa_do_header}, e, ACobranca, primeiro, Remessa);

    // Each list gives a title's records in writing order, each layout paired with the step that
    // prepares the state for it. The bill and PIX lists differ only in the second record.
    const std::vector<pagto::escritor> jj{{segmento_j, antes_do_j}, {segmento_j52, pagto::empresa_do_detalhe}};
    const std::vector<pagto::escritor> jj_pix{{segmento_j, antes_do_j},
                                              {segmento_j52_pix, pagto::empresa_do_detalhe}};
    const std::vector<pagto::escritor> o{{segmento_o, antes_do_o}};
    const std::vector<pagto::escritor> ab{{segmento_a, pagto::empresa_do_detalhe},
                                          {segmento_b, pagto::favorecido}};
    // Every record of a title carries its number; the batch counts records.
    auto titulo = [&](const TgbTitulo& t, bool contas_j) {
        // In a bill batch each title's own forma picks between the plain and the PIX J-52, so the
        // two may stand side by side. Between taxes and credits the first title picks for all.
        const auto& registros = contas_j ? (t.FormaLancamento == flPIX ? jj_pix : jj)
                                : e_tributo(primeiro.FormaLancamento) ? o
                                                                      : ab;
        ++e.SequencialTituloLote;
        e.ValorTotalLote += t.Valorpagamento;
        for (const auto& w : registros) {
            // Raised for each record and not for each title: a bill or a credit adds 2, a tax 1.
            ++e.QtdRegistrosLote;
            pagto::escrever(w, e, ACobranca, t, Remessa);
        }
    };
    auto fechar = [&](const TgbTitulo& t) {
        // The trailer reads the number, count and total of the batch being closed, so it is
        // written before they are changed. The other way round it would show zeros and the next
        // batch's number.
        pagto::escrever({trailer_lote}, e, ACobranca, t, Remessa);
        ++e.NumeroLote;
        e.ValorTotalLote = Currency();
        e.SequencialTituloLote = e.QtdRegistrosLote = 0;
    };

    bool proprios = false, outros = false;
    // Marks whether the file has titles with this bank's bar code, others, or both, and stops as
    // soon as both are seen: codes starting 341 and then 001 end the loop after two titles.
    for (int i = 0; i < n && !(proprios && outros); ++i) (proprio(titulos[i]) ? proprios : outros) = true;
    const bool boletos = e_boleto_ou_pix(primeiro.FormaLancamento);
    // Two batches are made only when the first title is a bill or PIX and both kinds are present.
    // Otherwise everything goes in one batch, in the order of the list.
    if (boletos && proprios && outros) {
        // The bank's own bills in a first batch, every other title in a second.
        for (const bool do_banco : {true, false}) {
            // Null until the batch has its first title, then the last title written, which the
            // trailer needs. It is set by the time fechar reads it, because this branch is entered
            // only with at least one title of each kind.
            const TgbTitulo* aberto = nullptr;
            // The state's own index is the loop variable, so the records can see which title is
            // being written. It starts again at 0 for the second batch, as the whole list is gone
            // through twice.
            for (e.IndiceTitulo = 0; e.IndiceTitulo < n; ++e.IndiceTitulo) {
                const TgbTitulo& t = titulos[e.IndiceTitulo];
                if (proprio(t) != do_banco) continue;
                // Opened with the first title of this batch rather than of the file, so service
                // and forma are decided again for each batch.
                if (!aberto) pagto::escrever({header_lote}, e, ACobranca, t, Remessa);
                aberto = &t;
                titulo(t, true);
            }
            fechar(*aberto);
        }
    } else {
        pagto::escrever({header_lote}, e, ACobranca, primeiro, Remessa);
        for (e.IndiceTitulo = 0; e.IndiceTitulo < n; ++e.IndiceTitulo) titulo(titulos[e.IndiceTitulo], boletos);
        fechar(titulos[n - 1]);
    }
    // Must follow the closing of the last batch, whose step on NumeroLote the file trailer's batch
    // count relies on.
    pagto::escrever({trailer_arquivo}, e, ACobranca, titulos[n - 1], Remessa);
    return true;
}

std::string GerarLinhaDigitavel(std::string_view codigo)
{
    // A text of 48 characters is taken as the typed line, check digits included, and returned
    // unchanged. Of the other lengths only 44 is converted; an empty code is refused with them.
    if (codigo.size() == 48) return std::string(codigo);
    if (codigo.size() != 44) throw std::runtime_error("Código de Barras inválido." + std::string(codigo));
    std::string linha;
    // Cuts the 44 digits at offsets 0, 11, 22 and 33 and puts a check digit after each block: 4 x
    // (11 + 1) = 48.
    for (std::size_t bloco = 0; bloco < 4; ++bloco) {
        const std::string_view b = codigo.substr(bloco * 11, 11);
        linha += b;
        // Calculated on the block alone, not on the line so far, so the digits already added do
        // not enter the next sum.
        linha += CalcularModulo10(b);
    }
    return linha;
}

bool GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // A title gives one detail record. Its number at 376 is the index plus 2, since the header is
    // record 1 and the first title has index 0.
    static const pagto::remessa_arquivo remessa{
        .header = {header_400},
        .detalhes = {{{{detalhe_400, pagto001::empresa_400}}}},
        .trailer = {trailer_400},
        .verificar = pagto::verificar_banco,
    };
    Remessa.Clear();
    pagto::exigir_titulos(ACobranca);
    pagto::exigir_layout(ACobranca, laCNAB400);
    return remessa.gerar(ACobranca, Remessa);
}

// ---- occurrences ----

const pagto::tabela_ocorrencias& ocorrencias_341()
{
    // The bank's texts as its users know them, double blanks included.
    static const pagto::tabela_ocorrencias t{
        {"00", "00 - Pagamento Efetuado"},
        {"AE", "AE - DATA DE PAGAMENTO ALTERADA"},
        {"AG", "AG - NÚMERO DO LOTE INVÁLIDO"},
        {"AH", "AH - NÚMERO SEQUENCIAL DO REGISTRO NO LOTE INVÁLIDO"},
        {"AI", "AI - PRODUTO DEMONSTRATIVO DE PAGAMENTO NÃO CONTRATADO"},
        {"AJ", "AJ - TIPO DE MOVIMENTO INVÁLIDO"},
        {"AL", "AL - CÓDIGO DO BANCO FAVORECIDO INVÁLIDO"},
        {"AM", "AM - AGÊNCIA DO FAVORECIDO INVÁLIDA"},
        {"AN", "AN - CONTA CORRENTE DO FAVORECIDO INVÁLIDA"},
        {"AO", "AO - NOME DO FAVORECIDO INVÁLIDO"},
        {"AP", "AP - DATA  DE PAGAMENTO / DATA DE VALIDADE / HORA DE LANÇAMENTO / ARRECADAÇÃO / AP APURAÇÃO INVÁLIDA"},
        {"AQ", "AQ - QUANTIDADE DE REGISTROS MAIOR QUE 999999"},
        {"AR", "AR - VALOR ARRECADADO / LANÇAMENTO INVÁLIDO"},
        {"BC", "BC - NOSSO NÚMERO INVÁLIDO"},
        {"BD", "BD - PAGAMENTO AGENDADO"},
        {"BE", "BE - PAGAMENTO AGENDADO COM FORMA ALTERADA PARA OP"},
        {"BI", "BI - CNPJ / CPF DO FAVORECIDO NO SEGMENTO J-52 OU B INVÁLIDO"},
        {"BL", "BL - VALOR DA PARCELA INVÁLIDO"},
        {"CD", "CD - CNPJ / CPF INFORMADO DIVERGENTE DO CADASTRADO"},
        {"CE", "CE - PAGAMENTO CANCELADO"},
        {"CF", "CF - VALOR DO DOCUMENTO INVÁLIDO"},
        {"CG", "CG - VALOR DO ABATIMENTO INVÁLIDO"},
        {"CH", "CH - VALOR DO DESCONTO INVÁLIDO"},
        {"CI", "CI - CNPJ / CPF / IDENTIFICADOR / INSCRIÇÃO ESTADUAL / INSCRIÇÃO NO CAD / ICMS INVÁLIDO"},
        {"CJ", "CJ - VALOR DA MULTA INVÁLIDO"},
        {"CK", "CK - TIPO DE INSCRIÇÃO INVÁLIDA"},
        {"CL", "CL - VALOR DO INSS INVÁLIDO"},
        {"CM", "CM - VALOR DO COFINS INVÁLIDO"},
        {"CN", "CN - CONTA NÃO CADASTRADA"},
        {"CO", "CO - VALOR DE OUTRAS ENTIDADES INVÁLIDO"},
        {"CP", "CP - CONFIRMAÇÃO DE OP CUMPRIDA"},
        {"CQ", "CQ - SOMA DAS FATURAS DIFERE DO PAGAMENTO"},
        {"CR", "CR - VALOR DO CSLL INVÁLIDO"},
        {"CS", "CS - DATA DE VENCIMENTO DA FATURA INVÁLIDA"},
        {"DA", "DA - NÚMERO DE DEPENDENTES DO SALÁRIO FAMÍLIA INVÁLIDO"},
        {"DB", "DB - NÚMERO DE HORAS SEMANAIS INVÁLIDO"},
        {"DC", "DC - SALÁRIO DE CONTRIBUIÇÃO INSS INVÁLIDO"},
        {"DD", "DD - SALÁRIO DE CONTRIBUIÇÃO FGTS INVÁLIDO"},
        {"DE", "DE - VALOR TOTAL DOS PROVENTOS INVÁLIDO"},
        {"DF", "DF - VALOR TOTAL DOS DESCONTOS INVÁLIDO"},
        {"DG", "DG - VALOR LÍQUIDO NÃO NUMÉRICO"},
        {"DH", "DH - VALOR LÍQUIDO INFORMADO DIFERE DO CALCULADO"},
        {"DI", "DI - VALOR DO SALÁRIO BASE INVÁLIDO"},
        {"DJ", "DJ - BASE DE CÁLCULO IRRF INVÁLIDA"},
        {"DK", "DK - BASE DE CÁLCULO FGTS INVÁLIDA"},
        {"DL", "DL - FORMA DE PAGAMENTO INCOMPATÍVEL COM HOLERITE"},
        {"DM", "DM - E-MAIL DO FAVORECIDO INVÁLIDO"},
        {"DV", "DV - DOC / TED DEVOLVIDO PELO BANCO FAVORECIDO"},
        {"D0", "D0 - FINALIDADE DO HOLERITE INVÁLIDA"},
        {"D1", "D1 - MÊS DE COMPETÊNCIA DO HOLERITE INVÁLIDO"},
        {"D2", "D2 - DIA DA COMPETÊNCIA DO HOLERITE INVÁLIDO"},
        {"D3", "D3 - CENTRO DE CUSTO INVÁLIDO"},
        {"D4", "D4 - CAMPO NUMÉRICO DA FUNCIONAL INVÁLIDO"},
        {"D5", "D5 - DATA INÍCIO DE FÉRIAS NÃO NUMÉRICA"},
        {"D6", "D6 - DATA INÍCIO DE FÉRIAS INCONSISTENTE"},
        {"D7", "D7 - DATA FIM DE FÉRIAS NÃO NUMÉRICA"},
        {"D8", "D8 - DATA FIM DE FÉRIAS INCONSISTENTE"},
        {"D9", "D9 - NÚMERO DE DEPENDENTES IR INVÁLIDO"},
        {"EM", "EM - CONFIRMAÇÃO DE OP EMITIDA"},
        {"EX", "EX - DEVOLUÇÃO DE OP NÃO SACADA PELO FAVORECIDO"},
        {"E0", "E0 - TIPO DE MOVIMENTO HOLERITE INVÁLIDO"},
        {"E1", "E1 - VALOR 01 DO HOLERITE / INFORME INVÁLIDO"},
        {"E2", "E2 - VALOR 02 DO HOLERITE / INFORME INVÁLIDO"},
        {"E3", "E3 - VALOR 03 DO HOLERITE / INFORME INVÁLIDO"},
        {"E4", "E4 - VALOR 04 DO HOLERITE / INFORME INVÁLIDO"},
        {"FC", "FC - PAGAMENTO EFETUADO ATRAVÉS DE FINANCIAMENTO COMPROR"},
        {"FD", "FD - PAGAMENTO EFETUADO ATRAVÉS DE FINANCIAMENTO DESCOMPROR"},
        {"IB", "IB - VALOR DO DOCUMENTO INVÁLIDO"},
        {"IC", "IC - VALOR DO ABATIMENTO INVÁLIDO"},
        {"ID", "ID - VALOR DO DESCONTO INVÁLIDO"},
        {"IE", "IE - VALOR DA MORA INVÁLIDO"},
        {"IF", "IF - VALOR DA MULTA INVÁLIDO"},
        {"IG", "IG - VALOR DA DEDUÇÃO INVÁLIDO"},
        {"IH", "IH - VALOR DO ACRÉSCIMO INVÁLIDO"},
        {"II", "II - DATA DE VENCIMENTO INVÁLIDA"},
        {"IJ", "IJ - COMPETÊNCIA / PERÍODO REFERÊNCIA / PARCELA INVÁLIDA"},
        {"IK", "IK - TRIBUTO NÃO LIQUIDÁVEL VIA SISPAG OU NÃO CONVENIADO COM ITAÚ"},
        {"IL", "IL - CÓDIGO DE PAGAMENTO / EMPRESA / RECEITA INVÁLIDO"},
        {"IM", "IM - TIPO X FORMA NÃO COMPATÍVEL"},
        {"IN", "IN - BANCO / AGÊNCIA NÃO CADASTRADOS"},
        {"IO", "IO - DAC / VALOR / COMPETÊNCIA / IDENTIFICADOR DO LACRE INVÁLIDO"},
        {"IP", "IP - DAC DO CÓDIGO DE BARRAS INVÁLIDO"},
        {"IQ", "IQ - DÍVIDA ATIVA OU NÚMERO DE ETIQUETA INVÁLIDO"},
        {"IR", "IR - PAGAMENTO ALTERADO"},
        {"IS", "IS - CONCESSIONÁRIA NÃO CONVENIADA COM ITAÚ"},
        {"IT", "IT - VALOR DO TRIBUTO INVÁLIDO"},
        {"IU", "IU - VALOR DA RECEITA BRUTA ACUMULADA INVÁLIDO"},
        {"IV", "IV - NÚMERO DO DOCUMENTO ORIGEM / REFERÊNCIA INVÁLIDO"},
        {"IX", "IX - CÓDIGO DO PRODUTO INVÁLIDO"},
        {"LA", "LA - DATA DE PAGAMENTO DE TRIBUTO ALTERADA"},
        {"LC", "LC - LOTE DE PAGAMENTOS COM CÓDIGO DE LANÇAMENTO INVÁLIDO"},
        {"NA", "NA - PAGAMENTO CANCELADO POR FALTA DE AUTORIZAÇÃO"},
        {"NB", "NB - IDENTIFICAÇÃO DO TRIBUTO INVÁLIDA"},
        {"NC", "NC - EXERCÍCIO (ANO BASE) INVÁLIDO"},
        {"ND", "ND - CÓDIGO RENAVAM NÃO ENCONTRADO / INVÁLIDO"},
        {"NE", "NE - UF INVÁLIDA"},
        {"NF", "NF - CÓDIGO DO MUNICÍPIO INVÁLIDO"},
        {"NG", "NG - PLACA INVÁLIDA"},
        {"NH", "NH - OPÇÃO / PARCELA DE PAGAMENTO INVÁLIDA"},
        {"NI", "NI - TRIBUTO JÁ FOI PAGO OU ESTÁ VENCIDO"},
        {"NR", "NR - OPERAÇÃO NÃO REALIZADA"},
        {"RJ", "RJ - REGISTRO REJEITADO"},
        {"SS", "SS - PAGAMENTO CANCELADO POR INSUFICIÊNCIA DE SALDO / LIMITE DIÁRIO DE PAGTO"},
        {"TA", "TA - LOTE NÃO ACEITO - TOTAIS DO LOTE COM DIFERENÇA"},
        {"TI", "TI - TITULARIDADE INVÁLIDA"},
        {"X1", "X1 - FORMA INCOMPATÍVEL COM LAYOUT 010"},
        {"X2", "X2 - NÚMERO DA NOTA FISCAL INVÁLIDO"},
        {"X3", "X3 - IDENTIFICADOR DE NF / CNPJ INVÁLIDO"},
        {"X4", "X4 - FORMA 32 INVÁLIDA"},
    };
    return t;
}

std::string DescricaoOcorrenciaPgto(std::string_view codigo)
{
    // Return records leave unused occurrence positions blank. An empty text lets ler_ocorrencias
    // pass over them instead of listing them as reasons.
    if (Trim(codigo).empty()) return {};
    return pagto::descricao_ocorrencia(ocorrencias_341(), codigo);
}

TTipoOcorrencia ObterTipoOcorrenciaPgto(std::string_view codigo)
{
    // Only the codes named here escape the last line, which takes every other one, a blank
    // included, as a refusal. A new code for a payment made or scheduled therefore needs its own
    // test here, besides its text in the table.
    if (codigo == "00") return toRetornoLiquidado;
    if (codigo == "AE") return toRetornoDadosAlterados;
    if (codigo == "BD" || codigo == "BE") return toRetornoRegistroConfirmado;
    return toRetornoRegistroRecusado;
}

std::string DescricaoRejeicaoCNAB400(std::string_view codigo)
{
    // Rejections of the 400-position file are looked up in bank 001's texts, not in
    // ocorrencias_341.
    return Tgbpagto001::DescricaoOcorrenciaPgto400(codigo);
}

// ---- the CNAB 240 return ----

void ler_ocorrencias(const record& r, TgbTitulo& t, const pagto::descricao_de& descricao,
                     const std::function<TTipoOcorrencia(std::string_view)>& status)
{
    // The title has five separate fields for codes and five for texts; the pointers let one loop
    // fill them in pairs, so both lists must keep the same order.
    std::string* codigos[] = {&t.CodOcorrenciaPgto1, &t.CodOcorrenciaPgto2, &t.CodOcorrenciaPgto3,
                              &t.CodOcorrenciaPgto4, &t.CodOcorrenciaPgto5};
    std::string* textos[] = {&t.OcorrenciaPgto1, &t.OcorrenciaPgto2, &t.OcorrenciaPgto3,
                             &t.OcorrenciaPgto4, &t.OcorrenciaPgto5};
    // Runs before any field of the title is changed.
    pagto::conferir_ocorrencias(r);
    t.MotivoRejeicaoComando.clear();
    // Reads two characters at 231, 233, 235, 237 and 239, which ends exactly at position 240.
    for (int i = 0; i < 5; ++i) {
        *codigos[i] = r.text(231 + 2 * i, 2);
        *textos[i] = descricao(*codigos[i]);
        // A code without a text keeps its field but adds nothing to the reason. AL, AM and three
        // blanks give the two texts with one " | " between them and none at the end.
        if (textos[i]->empty()) continue;
        if (!t.MotivoRejeicaoComando.empty()) t.MotivoRejeicaoComando += " | ";
        t.MotivoRejeicaoComando += *textos[i];
    }
    // The first code alone decides the status; the other four only add to the reason.
    t.TipoOcorrencia = status(t.CodOcorrenciaPgto1);
}

// Position 71 is given no reader and the digit is taken from 72, the place where empresa_19_102
// writes it in the remittance.
const std::vector<return_field<TgbCedente>>& campos_retorno_header()
{
    // The collection return's company, its account digit one place on.
    static const std::vector<return_field<TgbCedente>> c = com_diferencas(cob001::retorno_240().header_arquivo, {
    {  71,   1, nullptr },
    {  72,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoConta = v.text(); } },
    });
    return c;
}

const std::vector<return_field<TgbTitulo>>& campos_retorno_a()
{
    // Name, own number, amount and bank number stand where segmento_a writes them. The date asked
    // for, at 94, becomes DataOcorrencia, while the credit date and the paid amount come from 155
    // and 163.
    static const std::vector<return_field<TgbTitulo>> c{
    {  44,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
    {  74,  16, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  94,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = pagto001::data_ddmmyyyy(v); } },
    { 120,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = centavos(v); } },
    { 135,  15, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 155,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = pagto001::data_ddmmyyyy(v); } },
    { 163,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = centavos(v); } },
    };
    return c;
}

const std::vector<return_field<TgbTitulo>>& campos_retorno_j()
{
    // Here only DataCredito is filled from the payment date at 145; DataOcorrencia is not set by
    // this segment, unlike in segments A and O.
    static const std::vector<return_field<TgbTitulo>> c{
    {  62,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = pagto001::data_ddmmyyyy(v); } },
    { 100,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = centavos(v); } },
    { 115,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = centavos(v); } },
    { 145,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = pagto001::data_ddmmyyyy(v); } },
    { 153,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = centavos(v); } },
    { 183,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 216,  15, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    };
    return c;
}

const std::vector<return_field<TgbTitulo>>& campos_retorno_o()
{
    // The one payment date at 137 fills both DataCredito and DataOcorrencia, which segment A takes
    // from two different positions.
    static const std::vector<return_field<TgbTitulo>> c{
    {  66,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
    {  96,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = pagto001::data_ddmmyyyy(v); } },
    { 122,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = centavos(v); } },
    { 137,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = t.DataOcorrencia = pagto001::data_ddmmyyyy(v); } },
    { 145,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = centavos(v); } },
    { 175,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 216,  15, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    };
    return c;
}

bool LerRetPagtoCNAB240(const leitura& v, TgbCobranca& ACobranca, const TStringList& Retorno)
{
    exigir_linhas(ACobranca, Retorno);
    const file_lines f(Retorno, 240);
    const record header = f.line(0);
    // The remittance header writes 1 at this position and a return has 2, so a file of ours loaded
    // by mistake is refused here.
    if (header.at(143) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (header.at(8) != '0')
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    // The company stands only in the file header, so it is read once and assigned to every title
    // below.
    TgbCedente cedente;
    v.header_arquivo.read(header, cedente);
    ACobranca.DataArquivo = header.field(144, 8).date_ddmmyyyy();
    if (f.line(1).at(9) != 'C') throw std::runtime_error("Este não é um lote de retorno de cobrança");
    // The records of one payment share its number; a record that opens a payment takes a new one.
    check_structure_240(f, {.numbers = numbering::per_item, .opens_item = [](const record& r) {
                                // The letters that open a payment must be the same ones the loop
                                // below turns into titles. A J-52 has the letter J too, so e_j52
                                // keeps it as part of the payment before it.
                                const char letra = r.at(14);
                                return letra == 'A' || letra == 'O' || (letra == 'J' && !pagto::e_j52(r));
                            }});

    // The last two lines are the last batch's trailer and the file's.
    const int ultima = f.count() - 3;
    for (int i = 2; i <= ultima; ++i) {
        const record r = f.line(i);
        const return_layout<TgbTitulo>* segmento = nullptr;
        switch (r.at(14)) {
        case 'A': segmento = &v.segmento_a; break;
        case 'J': segmento = pagto::e_j52(r) ? nullptr : &v.segmento_j; break;
        case 'O': segmento = &v.segmento_o; break;
        default: break;  // a batch header or trailer, a segment B or J-52 on its own
        }
        // Headers and trailers of inner batches pass here without a title, which is how a return
        // with several batches is read in one loop.
        if (!segmento) continue;
        // Each payment starts from the company alone: nothing of the one before carries over.
        auto titulo = std::make_unique<TgbTitulo>();
        titulo->Cedente.Assign(cedente);
        segmento->read(r, *titulo);
        ler_ocorrencias(r, *titulo, v.descricao, v.status);
        // Steps over the segment B that belongs to the A just read. A B met on its own gives no
        // title either, so this changes only the number of passes.
        if (segmento == &v.segmento_a && i + 1 <= ultima && f.line(i + 1).at(14) == 'B') ++i;
        // The list takes ownership, and titulo is empty afterwards, so everything must be set on
        // the title before this line.
        ACobranca.Titulos.Append(std::move(titulo));
    }
    return true;
}

bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Joins the bank's four layouts to its texts and status rule; the reading itself is in the
    // overload above.
    static const leitura v{header_retorno, segmento_a_retorno, segmento_j_retorno, segmento_o_retorno,
                           DescricaoOcorrenciaPgto, ObterTipoOcorrenciaPgto};
    return LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

// ---- the 400-character return ----

bool LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    exigir_linhas(ACobranca, Retorno);
    // Set once the return is known not to be empty, before the records are looked at.
    ACobranca.LayoutArquivo = laCNAB400;
    const file_lines f(Retorno, 400);
    const record header = f.line(0);
    // The two marks of a return header: 0 at position 1 for the record type and 2 at position 2
    // for a return.
    if (header.at(2) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (header.at(1) != '0')
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB400");
    // Bank and company name are taken from the header once and put on each title below, since
    // every title holds a company of its own.
    const std::string nome = header.field(47, 30).trimmed();
    const std::string banco = header.text(77, 3);
    ACobranca.DataArquivo = pagto001::data_ddmmyy(header.field(95, 6));
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(389, 6));
    // Comes before the loop, so no title is added from a file whose structure is refused.
    check_structure(f, {});

    // A detail has "A" at 14 and the line after it is passed over. The bank's other lines are
    // passed over too, but a position 14 that can only be a damaged "A" (a lower-case letter, a
    // sign, a stray byte) refuses the file.
    for (int i = 2; i <= f.count() - 3; ++i) {
        const record r = f.line(i);
        if (marca_conferida(r.field(14, 1), " ") != "A") continue;
        auto titulo = std::make_unique<TgbTitulo>();
        titulo->Cedente.ContaBancaria.Banco.SetCodigo(banco);
        titulo->Cedente.Nome = nome;
        // Reads the bank's own row for position 108, which sets code, text and status together, so
        // no later step sets the status here as ler_ocorrencias does for the 240 return.
        detalhe_400_retorno.read(r, *titulo);
        ACobranca.Titulos.Append(std::move(titulo));
        ++i;
    }
    return true;
}

}  // namespace gbPagto341
