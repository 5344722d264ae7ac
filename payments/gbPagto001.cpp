/*
 * Writes payment remittances and reads the bank's returns, in records of 240 and of 400
 * characters. Each record is a table of fields, given as first position, width, kind and the
 * source of the value; the writers take their values from the title, the run and a state that
 * functions paired with some records set up. GerarPagto goes through a table of layouts to one of
 * two generators, which hand those record tables to the shared remittance engine. LerRetpagto goes
 * the other way: a header check empties the title list and fixes the layout, the structure of the
 * file is checked, and each payment found becomes a new title appended to the list. Bad input
 * surfaces as an exception, so the readers themselves return nothing but true.
 */
#include "payments/gbPagto001.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagto.h"
#include "runtime/format.h"
#include "runtime/text_format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;

// The records, checks and readers banks 479 and 356 take with their own rows (gbPagto001.h).
namespace pagto001 {

// ---- CNAB 240 remittance ----

// A detail record's number follows its title's place in the list, across batches: 2P+1 for the
// title's first record, 2P+2 for its second.
std::string numero_do_registro(const R& r)
{
    // For the third title of the list (index 2) this gives 5 for its first record and 6 for its
    // second. A title written as a single record leaves its even number unused, so the numbers
    // rise but may have gaps, which is why the return reader asks for rising numbers and not for
    // consecutive ones.
    return IntToStr(2 * r.e.IndiceTitulo + r.e.RegistroDoTitulo);
}

// Positions 1-17 of every segment: bank, batch, "3", the record's number, its letter and the
// movement ("0" or blank) with the instruction "00".
pagto::campos inicio_segmento(const char* letra, const char* movimento = "0")
{
    // A segment built on this must start its own fields at position 18. The movement is a
    // parameter because J-52 has a blank at position 15 where the other users of this block have
    // "0".
    return {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, numero_do_registro },
    {  14,   1, fixed(letra) },
    {  15,   1, fixed(movimento) },
    {  16,   2, fixed("00") },
    };
}

// Positions 19-72 of the headers: the company's number, agreement, agency and account.
pagto::campos empresa_19_72()
{
    // Shared by the file header and the batch header, so a change of column here moves both
    // records. The block ends at 72, and both callers go on at position 73.
    return {
    {  19,  14, num,    [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  33,   9, num,    [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  42,   4, fixed("0126") },
    {  46,   5, blanks },
    {  51,   2, blanks },
    {  53,   5, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, blanks },
    };
}

pagto::campos campos_header_arquivo()
{
    // The three groups are joined in order of position: 1-18, the shared company block, then
    // 73-240. Position 18 reads the inscription code from the state, so the function paired with
    // this layout in GerarPagtoCNAB240 has to set it first. The "1" at position 143 marks a
    // remittance; header_retorno asks for "2" at the same position, so a remittance given to the
    // reader by mistake is turned away.
    return juntar<R>({
    {
    {   1,   3, num,    [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    {  18,   1, raw,    [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    },
    empresa_19_72(),
    {
    {  73,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 103,  30, alfa,   [](const R&) { return "BANCO DO BRASIL"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   6, num,    [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 164,   3, fixed("030") },
    { 167,   5, zeros },
    { 172,  20, blanks },
    { 192,  20, blanks },
    { 212,  11, blanks },
    { 223,   3, blanks },
    { 226,   3, zeros },
    { 229,   2, zeros },
    { 231,  10, zeros },
    },
    });
}

const record_layout<R> header_arquivo{"001 pagamento CNAB 240 header de arquivo", 240, campos_header_arquivo()};

pagto::campos campos_header_lote()
{
    // The codes of service and launch form belong to the whole batch but are taken from the title
    // the record is given, so titles that share a batch have to agree on them.
    return juntar<R>({
    {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("C") },
    {  10,   2, raw,     [](const R& r) {
           // The title goes along as the last argument so that a refusal can be tied to the
           // payment whose service has no code in the table.
           return pagto::codigo_ou_recusa(pagto::servicos_240(), r.titulo.TipoServico, r.titulo);
       } },
    {  12,   2, raw,     [](const R& r) {
           return pagto::codigo_ou_recusa(pagto::formas_001(), r.titulo.FormaLancamento, r.titulo);
       } },
    {  14,   3, raw,     [](const R& r) {
           // A tax paid by bar code is the one launch form with layout version "010". Whatever
           // other form the table above accepts gets "020", so a new form added to that table
           // falls under "020" unless this test is widened too.
           return r.titulo.FormaLancamento == flPagTribCodBarra ? "010" : "020";
       } },
    {  17,   1, blanks },
    // As the last writer left it: the file header's code for the first batch, then the last
    // segment A, J or J-52's.
    {  18,   1, raw,     [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    },
    empresa_19_72(),
    {
    {  73,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 103,  40, blanks },
    { 143,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Rua; } },
    { 173,   5, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Numero; } },
    { 178,  15, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Complemento; } },
    { 193,  20, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Cidade; } },
    { 213,   8, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    { 221,   2, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Estado(); } },
    { 223,   8, blanks },
    { 231,  10, blanks },
    },
    });
}

const record_layout<R> header_lote{"001 pagamento CNAB 240 header de lote", 240, campos_header_lote()};

// Positions 218-219: none for a payee of bank 001.
std::string complemento_servico(const TgbTitulo& t)
{
    // The comparison is made on the code filled to three characters with zeros, not on the string
    // as stored. The two blanks returned are the full width of the field, which is written raw.
    // For a payee of another bank the title's complement goes through the table of codes instead,
    // where it can be refused.
    if (PreencherCampo(t.Sacado.ContaBancaria.Banco.Codigo(), 3, false, '0') == "001") return "  ";
    return pagto::codigo_ou_recusa(pagto::complementos_001(), t.ComplTipoServico, t);
}

pagto::campos campos_segmento_a()
{
    // Several columns written here come back in segmento_a_retorno with another meaning: the due
    // date at 94 is read as the date of the occurrence, and the zeros at 155 and 163 are the
    // places where the bank reports the credit date and the value of the document. The payment's
    // own value stays at 120 in both directions.
    return juntar<R>({
    inicio_segmento("A"),
    {
    {  18,   3, raw,    [](const R& r) { return pagto::camara_compensacao(r.titulo.FormaLancamento); } },
    {  21,   3, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    {  24,   5, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  30,  12, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   1, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    {  43,   1, blanks },
    {  44,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  74,  20, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    {  94,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 102,   3, fixed("BRL") },
    { 105,  15, zeros },
    { 120,  15, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 135,  20, alfa_zeros, [](const R& r) { return r.titulo.NossoNumero; } },
    { 155,   8, fixed("00000000") },
    { 163,  15, fixed("000000000000000") },
    { 178,  40, blanks },
    { 218,   2, raw,    [](const R& r) { return complemento_servico(r.titulo); } },
    { 220,  10, blanks },
    { 230,   1, fixed("0") },
    { 231,  10, blanks },
    },
    });
}

const record_layout<R> segmento_a{"001 pagamento CNAB 240 segmento A", 240, campos_segmento_a()};

pagto::campos campos_segmento_b()
{
    // Positions 1-17 are spelled out here because inicio_segmento would put a movement and an
    // instruction at 15-17, which this segment leaves blank. The payee's inscription code at 18
    // comes from the state and is prepared by pagto::favorecido, paired with this layout in
    // GerarPagtoCNAB240. Position 196 carries other expenses and fine as one sum: 2.00 and 3.00 go
    // out as 5.00, and segmento_b_retorno reads that column back whole into ValorOutrasDespesas.
    return juntar<R>({
    {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, numero_do_registro },
    {  14,   1, fixed("B") },
    {  15,   3, blanks },
    {  18,   1, num,    [](const R& r) { return r.e.TipoInscricaoFavorecido; } },
    {  19,  14, num,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  33,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Rua; } },
    {  63,   5, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Numero; } },
    {  68,  15, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Complemento; } },
    {  83,  15, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Bairro; } },
    {  98,  20, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Cidade; } },
    { 118,   8, alfa_zeros, [](const R& r) { return r.titulo.Sacado.Endereco.CEP(); } },
    { 126,   2, num_blanks, [](const R& r) { return r.titulo.Sacado.Endereco.Estado(); } },
    { 128,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 136,  15, cents,  [](const R& r) { return r.titulo.ValorDocumento; } },
    { 151,  15, cents,  [](const R& r) { return r.titulo.ValorAbatimento; } },
    { 166,  15, cents,  [](const R& r) { return r.titulo.ValorDesconto; } },
    { 181,  15, cents,  [](const R& r) { return r.titulo.ValorMoraJuros; } },
    { 196,  15, cents,  [](const R& r) { return r.titulo.ValorOutrasDespesas + r.titulo.ValorMulta; } },
    { 211,  15, blanks },
    { 226,  15, blanks },
    },
    });
}

const record_layout<R> segmento_b{"001 pagamento CNAB 240 segmento B", 240, campos_segmento_b()};

pagto::campos campos_segmento_j()
{
    // The bar code goes out at 18 as the title holds it, unlike segment O, which passes it through
    // a conversion first. Reductions and additions are each merged into one column: an abatement
    // of 1.00 with a discount of 2.50 gives 3.50 at position 115. The columns at 203-222 are blank
    // here, and the return reader takes NossoNumero from them.
    return juntar<R>({
    inicio_segmento("J"),
    {
    {  18,  44, alfa,   [](const R& r) { return r.titulo.CodBarraPgto; } },
    {  62,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  92,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 100,  15, cents,  [](const R& r) { return r.titulo.ValorDocumento; } },
    { 115,  15, cents,  [](const R& r) { return r.titulo.ValorAbatimento + r.titulo.ValorDesconto; } },
    { 130,  15, cents,  [](const R& r) {
           // Fine, interest and other expenses share this one column, so the separate amounts
           // can't be recovered from the record. The 400-character detail adds the same three
           // members at position 348.
           return r.titulo.ValorMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas;
       } },
    { 145,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 153,  15, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 168,  15, zeros },
    { 183,  20, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    { 203,  20, blanks },
    { 223,   2, fixed("09") },
    { 225,   6, blanks },
    { 231,  10, blanks },
    },
    });
}

const record_layout<R> segmento_j{"001 pagamento CNAB 240 segmento J", 240, campos_segmento_j()};

// Runs ahead of segment J as the function paired with it in GerarPagtoCNAB240. An empty
// NossoNumero raises an error before the company's code is put in the state; otherwise the state
// is set just as for the J-52 that follows.
void antes_do_j(pagto::estado& e, const R& r)
{
    if (r.titulo.NossoNumero.empty()) throw std::runtime_error("Nosso numero nao preenchido");
    pagto::empresa_do_detalhe(e, r);
}

// Has the same letter J at position 14 as the segment it follows, so the blank at 15 and the "52"
// at 18-19 are what set it apart, and the return reader needs a test of its own for it. The
// inscription numbers are 15 wide here, against 14 in the headers and in segment B. The company's
// type comes from the state, but the payee's is worked out on the spot: "2" for a legal entity,
// "1" for whatever else the title holds.
const record_layout<R> segmento_j52{"001 pagamento CNAB 240 segmento J-52", 240, juntar<R>({
    inicio_segmento("J", " "),
    {
    {  18,   2, fixed("52") },
    {  20,   1, raw,    [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    {  21,  15, num,    [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  36,  40, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  76,   1, raw,    [](const R& r) { return r.titulo.Sacado.TipoInscricao == tiPessoaJuridica ? "2" : "1"; } },
    {  77,  15, num,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  92,  40, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 132,   1, fixed("0") },
    { 133,  15, fixed("000000000000000") },
    { 148,  40, blanks },
    { 188,  53, blanks },
    },
})};

// The one segment a tax payment needs, so such a title uses one record number of its two. Its bar
// code is passed through ConverterLinhaDigitavel and then written raw, 44 characters wide. There
// is a single amount column, at 108, which the return reader copies into both the paid value and
// the document value.
const record_layout<R> segmento_o{"001 pagamento CNAB 240 segmento O", 240, juntar<R>({
    inicio_segmento("O"),
    {
    {  18,  44, raw,    [](const R& r) { return pagto::ConverterLinhaDigitavel(r.titulo.CodBarraPgto); } },
    {  62,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  92,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 100,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 108,  15, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 123,  20, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    { 143,  20, alfa,   [](const R& r) { return r.titulo.NossoNumero; } },
    { 163,  68, blanks },
    { 231,  10, blanks },
    },
})};

pagto::campos campos_trailer_lote()
{
    // The record count adds two for the batch's own header and trailer: three details give 5. The
    // currency quantity is multiplied by 100000 to carry five implied decimals, so 3 is written as
    // 300000. The cast to 64 bits comes before the multiplication, because in 32 bits a quantity
    // of 21475 would already pass the limit of 2147483647.
    return {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.QtdRegistrosLote + 2); } },
    {  24,  18, cents,   [](const R& r) { return r.e.ValorTotalLote; } },
    {  42,  18, counter, [](const R& r) { return IntToStr(std::int64_t(r.e.QtdMoeda) * 100000); } },
    {  60,   6, zeros },
    {  66, 165, blanks },
    { 231,  10, blanks },
    };
}

const record_layout<R> trailer_lote{"001 pagamento CNAB 240 trailer de lote", 240, campos_trailer_lote()};

pagto::campos campos_trailer_arquivo()
{
    // NumeroLote is expected to stand one past the last batch when this record is written, hence
    // the subtraction: a counter at 3 reports two batches. The line count works the other way
    // round, since this record is not yet among the lines: ten lines already written give 11.
    return {
    {   1,   3, num,     [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.NumeroLote - 1); } },
    // Every record of the file, this one included.
    {  24,   6, counter, [](const R& r) { return IntToStr(r.linhas + 1); } },
    {  30,   6, fixed("000000") },
    {  36, 205, blanks },
    };
}

const record_layout<R> trailer_arquivo{"001 pagamento CNAB 240 trailer de arquivo", 240, campos_trailer_arquivo()};

// ---- the 400-character remittance ----

std::string especie_400(TEspecieDocumento e)
{
    // Each result has exactly three characters, the blank in "NF " included, because the field is
    // written raw. Kinds without a case of their own go out as "OUT", so a new kind needs a line
    // here only if it has its own code.
    switch (e) {
    case edCobranca: return "COB";
    case edDuplicata: return "DUP";
    case edNotaFiscal: return "NF ";
    case edNotaFiscalFatura: return "NFF";
    default: return "OUT";
    }
}

std::string tipo_pagamento_400(TFormaLancamento f)
{
    // A launch form without a case gives three blanks and no error, so the detail is still
    // written, with its payment type empty. The blank that ends "CC " keeps the result at the
    // width of the raw field.
    switch (f) {
    case flcreditocontacorrente: return "CC ";
    case flDOC: return "DOC";
    case flcobranca: return "COB";
    default: return "   ";
    }
}

std::string tipo_pagamento_docted_400(TFormaLancamento f)
{
    // Differs from tipo_pagamento_400 in one case: "DOC" is given for fldocted here and for flDOC
    // there. A title with flDOC therefore gets blanks from this version. The detail of this bank
    // uses the other one.
    switch (f) {
    case flcreditocontacorrente: return "CC ";
    case fldocted: return "DOC";
    case flcobranca: return "COB";
    default: return "   ";
    }
}

// A cedente of any other kind writes "03", as the CNAB 240 file header writes "3", never a code
// that an earlier writer left.
void empresa_400(pagto::estado& e, const R& r)
{
    // Has to run before detalhe_400 is written, since positions 2-3 of that record are read from
    // this member and not from the cedente. GerarPagtoCNAB400 pairs the two for that reason. The
    // codes have two digits here because the field is two wide, against one in the 240 layout.
    e.TipoInscricaoEmpresa = inscricao(r.titulo.Cedente.TipoInscricao, "01", "02", "03");
}

pagto::campos campos_header_400()
{
    // The "0" and "1" at the start are the pair that header_retorno tests in a return, where the
    // second must be "2". The return reader also takes the company's name from 47, the bank from
    // 77, the date from 95 and the file number from 389, the same columns as here. The record
    // number is fixed at 1 because the header is the first line.
    return {
    {   1,   1, fixed("0") },
    {   2,   1, fixed("1") },
    {   3,   7, fixed("REMESSA") },
    {  10,   2, fixed("11") },
    {  12,  15, alfa,   [](const R&) { return "PAGAMENTOS"; } },
    {  27,   8, num,    [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  35,   3, blanks },
    {  38,   7, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  45,   2, blanks },
    {  47,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  77,   3, raw,    [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {  80,  15, alfa,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.Banco.Nome(); } },
    {  95,   6, date("ddmmyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 101, 288, blanks },
    { 389,   6, num,    [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 395,   6, fixed("000001") },
    };
}

const record_layout<R> header_400{"001 pagamento CNAB 400 header", 400, campos_header_400()};

pagto::campos campos_detalhe_400()
{
    return {
    {   1,   1, fixed("1") },
    {   2,   2, num,    [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    {   4,  14, num,    [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  18,   8, num,    [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  26,   3, blanks },
    {  29,   7, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  36,   2, blanks },
    {  38,  25, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    {  63,  14, num,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  77,   3, raw,    [](const R& r) { return especie_400(r.titulo.EspecieDocumento); } },
    {  80,  10, alfa,   [](const R& r) { return r.titulo.NumeroDocumento; } },
    {  90,   1, blanks },
    {  91,   2, fixed("TA") },
    {  93,  15, blanks },
    { 108,   1, fixed("C") },
    { 109,   2, fixed("01") },
    { 111,  10, blanks },
    { 121,   6, date("ddmmyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 127,  13, cents,  [](const R& r) { return r.titulo.ValorDocumento; } },
    { 140,   3, raw,    [](const R& r) { return tipo_pagamento_400(r.titulo.FormaLancamento); } },
    { 143,   3, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    { 146,   7, alfa,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    { 153,   3, fixed("000") },
    { 156,  10, alfa,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    { 166,  20, blanks },
    { 186,   7, num,    [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    { 193,  53, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 246,   5, blanks },
    { 251,  13, cents,  [](const R& r) { return r.titulo.ValorAbatimento + r.titulo.ValorDesconto; } },
    { 264,  44, num,    [](const R& r) { return r.titulo.CodBarraPgto; } },
    { 308,  40, blanks },
    { 348,  13, cents,  [](const R& r) {
           return r.titulo.ValorMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas;
       } },
    { 361,   4, alfa,   [](const R&) { return "R$"; } },
    { 365,   1, fixed("N") },
    { 366,   8, blanks },
    { 374,   2, fixed("00") },
    // The record's number where the header and the trailer have theirs.
    { 376,  19, blanks },
    { 395,   6, counter, [](const R& r) { return IntToStr(r.e.IndiceTitulo + 2); } },
    };
}

const record_layout<R> detalhe_400{"001 pagamento CNAB 400 detalhe", 400, campos_detalhe_400()};

pagto::campos campos_trailer_400()
{
    // The total columns are filled with zeros. The number at the end counts the lines written so
    // far plus this one: a header and three details make the trailer number 5.
    return {
    {   1,   1, fixed("9") },
    {   2,  18, zeros },
    {  20,  18, zeros },
    {  38,  18, zeros },
    {  56, 339, blanks },
    { 395,   6, counter, [](const R& r) { return IntToStr(r.linhas + 1); } },
    };
}

const record_layout<R> trailer_400{"001 pagamento CNAB 400 trailer", 400, campos_trailer_400()};


// ---- returns ----

const std::array ocorrencias_240{
    "00 - Crédito ou Débito Efetuado",
    "01 - Insuficiência de Fundos - Débito Não Efetuado",
    "02 - Crédito ou Débito Cancelado pelo Pagador/Credor",
    "03 - Débito Autorizado pela Agência - Efetuado",
    "HA - Lote Não Aceito",
    "HB - Inscrição da Empresa Inválida para o Contrato",
    "HC - Convênio com a Empresa Inexistente/Inválido para o Contrato",
    "HD - Agência/conta corrente da empresa Inexistente p/ o contrato",
    "HE - Tipo de Serviço Inválido para o Contrato",
    "HF - Conta Corrente da Empresa com Saldo Insuficiente",
    "HG - Lote de serviço fora de sequência",
    "HH - Lote de serviço inválido",
    "AA - Controle Inválido",
    "AB - Tipo de Operação Inválido",
    "AC - Tipo de Serviço Inválido",
    "AD - Forma de Lançamento Inválida",
    "AE - Tipo/Número de Inscrição Inválido",
    "AF - Código de Convênio Inválido",
    "AG - Agência/Conta Corrente/DV Inválido",
    "AH - Nº Sequencial do Registro no Lote Inválido",
    "AI - Código de Segmento de Detalhe Inválido",
    "AJ - Tipo de Movimento Inválido",
    "AK - Código da Câmara de Compensação do Banco do Favorecido/Depositário Inválido",
    "AL - Código do Banco do Favorecido ou Depositário Inválido",
    "AM - Agência Mantenedora da Conta Conta Corrente do Favorecido Inválida",
    "AN - Conta Corrente/DV do Favorecido Inválido",
    "AO - Nome do Favorecido não Informado",
    "AP - Data Lançamento Inválida",
    "AQ - Tipo/Quantidade da Moeda Inválido",
    "AR - Valor do Lançamento Inválido",
    "AS - Aviso ao Favorecido - Identificação Inválida",
    "AT - Tipo/Número de Inscrição do Favorecido Inválido",
    "AU - Logradouro do Favorecido não Informado",
    "AV - Nº do Local do Favorecido não Informado",
    "AW - Cidade do Favorecido não Informada",
    "AX - CEP/Complemento do Favorecido Inválido",
    "AY - Sigla do Estado do Favorecido Inválida",
    "AZ - Código/Nome do Banco Depositário Inválido",
    "BA - Código/Nome da Agencia Depositária não Informado",
    "BB - Seu Número Inválido",
    "BC - Nosso Número Inválido",
    "BD - Confirmação de Pagamento Agendado",
    "BE - CPF/CGC do creditado não correponde a agencia/conta informada",
    "CA - Código de barras - código do banco inválido",
    "CB - Código de barras - código da moeda inválido",
    "CC - Código de barras - dígito verificador geral inválido",
    "CD - Código de barras - valor do título inválido",
    "CE - Código de barras - campo livre inválido",
    "CF - Valor do documento inválido",
    "CG - Valor do abatimento inválido",
    "CH - Valor do desconto inválido",
    "CI - Valor de mora inválido",
    "CJ - Valor da multa inválido",
    "CK - Valor do IR inválido",
    "CL - Valor do ISS inválido",
    "CM - Valor do IOF inválido",
    "CN - Valor de outras deduções inválido",
    "CO - Valor de outros acréscimos inválido",
    "TA - Lote não Aceito - Totais do Lote com Diferença.",
};

// The code is kept as a number, so the comparison in DescricaoOcorrenciaPgto400 is made between
// integers and not between strings.
struct texto_400 {
    int codigo;
    const char* texto;
};

// The size must equal the number of rows. A row too many doesn't compile, but a row too few does:
// the array is then completed with an entry of code 0 and a null text, and a returned code "000"
// would match it and build a string from a null pointer. The order of the rows doesn't matter to
// the search, which goes through them one by one.
const std::array<texto_400, 50> ocorrencias_400{{
    {100, "Conta-Corrente não Cadastrada."},
    {104, "Código Banco não Cadastrado."},
    {105, "Código Agência não Cadastrado."},
    {106, "Código do Cliente não Cadastrado."},
    {112, "Transação Inválida - Já Cadastrado."},
    {130, "Compromisso com Pagamento já Efetuado."},
    {132, "Código Fornecedor não cadastrado."},
    {133, "Dados incompletos ou inválidos."},
    {134, "Dados incompletos referente ao tipo de pagamento."},
    {137, "Número do documento está diferente."},
    {139, "Compromisso não cadatrado."},
    {142, "Data de baixa incompatível com a data de pagemento."},
    {150, "Cliente não cadastrado em bases gerais."},
    {151, "Cliente não cadastrado para payments em bases gerais."},
    {152, "Cliente não cadastrado  no RB-PES/RB-CLI: Contatar Sistemas."},
    {156, "Ponto de venda não cadastrado."},
    {157, "Agencia C/C inválida."},
    {158, "Número C/C invalido."},
    {159, "Cod Endereço para  correpondencia inválido."},
    {161, "Caixa postal não informada."},
    {162, "Caixa postal interna não informada."},
    {166, "Opção de CGC inválida."},
    {181, "Tipo de documento inválido."},
    {182, "Fornecedor não possui convêncio para cobrança."},
    {193, "BCO p/ pagamento não é banco conveniado."},
    {197, "Data pagamento é feriado na SUC pagamento ou SUC de débito."},
    {198, "Compromisso já foi debitado do cliente."},
    {200, "Nome e endereço de fornecedor obrigatórios."},
    {201, "Cod Fornecedor não numérico."},
    {202, "Cod Fornecedor c/dígito inválido."},
    {203, "CGC/CPF não numérico."},
    {204, "CGC/CPF c/dígito inválido."},
    {206, "Banco p/crédito não numérico."},
    {207, "Agencia p/crédito não numérica."},
    {208, "Agência do Boston não está cadastrada."},
    {210, "Banco p/crédito não está cadastrado."},
    {211, "Agência/Conta do Boston não está cadastrada."},
    {212, "Cliente não troca fita de payments."},
    {213, "Arquivo já processado."},
    {214, "Convênio não cadastrado para agência."},
    {216, "Data vencimento inválida para pagemento em COB."},
    {221, "Registro de redigitação não cadastrado."},
    {223, "Agência de pagemento com conteúdo não numérico."},
    {233, "Agâencia inválida - Não implementada payments."},
    {235, "Cliente não autorizado cadastrar pagamento hoje."},
    {236, "Horario limite para cadastrar hoje, encerrada."},
    {240, "Convênio não aceita compr. c/data pagto > vencto."},
    {241, "Data para débito foi alterada para próximo dia últil."},
    {242, "DT.DEB.ALTERADA. FLOAT não pode ser > que convêncio ou > 3."},
    {247, "Opção não permitida, convêncio Modal.Varejo."},
}};

// A date the bank leaves as zeros (a payment not yet made) is no date; anything else that is no
// date raises the conversion error.
bool zeros(const cut& v)
{
    // The test for an empty field is needed because find_first_not_of returns npos on an empty
    // view too, which would make a missing field look like zeros. "00000000" gives true, while
    // "00001200" and a field of blanks give false and go on to the conversion.
    return !v.bytes().empty() && v.bytes().find_first_not_of('0') == std::string_view::npos;
}

TDateTime data_ddmmyyyy(const cut& v)
{
    // "00000000" becomes the zero date, so callers can tell a payment without a date from a wrong
    // one, which raises an error in the conversion.
    return zeros(v) ? TDateTime(0) : v.date_ddmmyyyy();
}

// Two-digit years in the window around the clock's year.
TDateTime data_ddmmyy(const cut& v)
{
    // The test for zeros must come before the conversion, as "000000" has neither a day nor a
    // month that could be converted.
    if (zeros(v)) return 0;
    return v.date_ddmmyy_in_window();
}

// Amounts of segment B that the bank may leave blank.
Currency centavos_ou_branco(const cut& v)
{
    // Used for the four amounts of segment B. The amounts of segments A, J and O call cents()
    // directly, so this tolerance for blanks doesn't extend to them.
    return v.trimmed().empty() ? Currency() : v.cents();
}

// Positions 231-240 of a CNAB 240 detail: five codes with their texts; the first decides.
void ocorrencias_pgto(TgbTitulo& t, const cut& v)
{
    // The field is checked as codes of two characters before any member of the title is touched,
    // so a malformed field doesn't leave half of the codes assigned.
    codigos_conferidos(v, 2, true);
    const std::string campo = v.text();
    t.MotivoRejeicaoComando = campo;
    // This array and the one of texts run in parallel: the same index has to name the code and the
    // text of one occurrence, because the loop fills both with it.
    std::string* codigos[] = {&t.CodOcorrenciaPgto1, &t.CodOcorrenciaPgto2, &t.CodOcorrenciaPgto3,
                              &t.CodOcorrenciaPgto4, &t.CodOcorrenciaPgto5};
    std::string* textos[] = {&t.OcorrenciaPgto1, &t.OcorrenciaPgto2, &t.OcorrenciaPgto3,
                             &t.OcorrenciaPgto4, &t.OcorrenciaPgto5};
    // Copy counts from 1, so the rounds take positions 1-2, 3-4, 5-6, 7-8 and 9-10 of the field.
    // With "00BD" followed by six blanks, the first two codes get their texts and the other three
    // hold two blanks with an empty text.
    for (int i = 0; i < 5; ++i) {
        *codigos[i] = Copy(campo, 2 * i + 1, 2);
        *textos[i] = Tgbpagto001::DescricaoOcorrenciaPgto(*codigos[i]);
    }
}

std::string codigo_ocorrencia_400(const cut& v)
{
    const std::string_view b = v.bytes();
    // Drops the blanks at the end. When the field is blank throughout, find_last_not_of returns
    // npos, and adding 1 wraps it round to 0, so the view is empty and not out of range.
    const std::string_view codigo = b.substr(0, b.find_last_not_of(' ') + 1);
    // A blank field is accepted. Otherwise two or three alphanumeric characters are required: "BD
    // " passes as "BD", while "B  " is refused for its length.
    if (!codigo.empty() && (codigo.size() < 2 || !codigo_alfanumerico(codigo)))
        v.refuse("'" + v.text() + "' is not a valid code");
    // Returns the field as it came and not the shortened view, so the blank at the end of a
    // two-character code stays part of the stored code.
    return v.text();
}

void ocorrencias(TgbTitulo& t, const cut& v)
{
    // Has to come first, since the decision below reads the code that this call stores in the
    // title.
    ocorrencias_pgto(t, v);
    const std::string& primeiro = t.CodOcorrenciaPgto1;
    // "00" and "03" are the codes of a payment made and "BD" that of a scheduled one. Whatever
    // else passes the check counts as refused, including "02" and a first code left blank, so a
    // new code for a good outcome has to be added here as well as to the table of texts.
    t.TipoOcorrencia = primeiro == "00" || primeiro == "03" ? toRetornoLiquidado
                       : primeiro == "BD"                   ? toRetornoRegistroConfirmado
                                                            : toRetornoRegistroRecusado;
}

std::vector<return_field<TgbTitulo>> campos_segmento_a_retorno()
{
    // The name is trimmed, whereas SeuNumero and NossoNumero are taken with text(). Code that
    // compares them with the values sent should allow for the blanks that fill the column.
    return {
    {  44,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    {  74,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  94,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ddmmyyyy(v); } },
    { 120,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 135,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 155,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ddmmyyyy(v); } },
    { 163,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 231,  10, ocorrencias },
    };
}

const return_layout<TgbTitulo> segmento_a_retorno{"001 pagamento CNAB 240 retorno segmento A", 240, campos_segmento_a_retorno()};

// The payee's inscription where the remittance writes it.
std::vector<return_field<TgbTitulo>> campos_segmento_b_retorno()
{
    // Read into the title that segment A has already filled, and it assigns none of the members A
    // sets, so the second read can't undo the first. The four amounts use the same columns as the
    // remittance and become zero when blank.
    return {
    {  18,   1, [](TgbTitulo& t, const cut& v) { t.Sacado.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    {  19,  14, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    { 151,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = centavos_ou_branco(v); } },
    { 166,  15, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = centavos_ou_branco(v); } },
    { 181,  15, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = centavos_ou_branco(v); } },
    { 196,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = centavos_ou_branco(v); } },
    };
}

const return_layout<TgbTitulo> segmento_b_retorno{"001 pagamento CNAB 240 retorno segmento B", 240, campos_segmento_b_retorno()};

std::vector<return_field<TgbTitulo>> campos_segmento_j_retorno()
{
    // The column at 145, which the remittance fills with DataBaixa, is read as the credit date.
    // The abatement, discount and additions at 115-144 are not read back, so the title keeps its
    // initial values for them.
    return {
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = data_ddmmyyyy(v); } },
    { 100,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 145,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ddmmyyyy(v); } },
    { 153,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 183,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 203,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 231,  10, ocorrencias },
    };
}

const return_layout<TgbTitulo> segmento_j_retorno{"001 pagamento CNAB 240 retorno segmento J", 240, campos_segmento_j_retorno()};

// With one amount in the record, the paid value and the document value are set together from it,
// so they can't differ for a title read from this segment.
const return_layout<TgbTitulo> segmento_o_retorno{"001 pagamento CNAB 240 retorno segmento O", 240, {
    {  62,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = data_ddmmyyyy(v); } },
    { 100,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ddmmyyyy(v); } },
    { 108,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = t.Valorpagamento = v.cents(); } },
    { 123,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 143,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 231,  10, ocorrencias },
}};

// Its fields begin right after the segment letter, without the movement and instruction that
// inicio_segmento puts at 15-17. It completes a title already read from the segments before it and
// changes neither its amounts nor its occurrence.
const return_layout<TgbTitulo> segmento_z_retorno{"001 pagamento CNAB 240 retorno segmento Z", 240, {
    {  15,  64, [](TgbTitulo& t, const cut& v) { t.AutenticacaoPagamento = v.text(); } },
    {  79,  25, [](TgbTitulo& t, const cut& v) { t.ProtocoloPagamento = v.text(); } },
}};

std::vector<return_field<TgbTitulo>> campos_detalhe_400_retorno()
{
    // Fills the company's inscription, code and agency from the detail itself; the company's name
    // and bank come from the file header, through ler_retorno_400. The amounts at 153 and 372 are
    // required, as cents() is called on them directly, while dates of zeros are accepted.
    return {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,   8, [](TgbTitulo& t, const cut& v) { t.Cedente.CodigoCedente = v.text(); } },
    {  29,   7, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  63,  14, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    // A three-character code never matches the two-character table: the text says so, and the
    // title is neither paid nor refused.
    { 108,   3, [](TgbTitulo& t, const cut& v) {
          // The code is stored first because the next line looks up its text from the stored
          // member.
          t.CodOcorrenciaPgto1 = codigo_ocorrencia_400(v);
          t.OcorrenciaPgto1 = Tgbpagto001::DescricaoOcorrenciaPgto(t.CodOcorrenciaPgto1);
          t.TipoOcorrencia = toRetornoOutrasOcorrencias;
      } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ddmmyy(v); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 199,  53, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    // Fourteen reason codes of three characters, each text ended by a carriage return.
    { 313,  42, [](TgbTitulo& t, const cut& v) {
          // The check covers the whole field before the old text is cleared, so a field with a
          // malformed code is reported before anything in the title is changed by it.
          codigos_conferidos(v, 3, true);
          t.MotivoRejeicaoComando.clear();
          // A field of 42 characters gives 14 rounds, the last one at offset 39. The bound is
          // tested on i + 3, so a rest shorter than three characters would be left out and not cut
          // as a partial code.
          for (std::size_t i = 0; i + 3 <= v.bytes().size(); i += 3) {
              const std::string codigo = cut(v.bytes().substr(i, 3)).text();
              // Goes on to the next group and doesn't stop, so a code that stands after a blank
              // group is still reported.
              if (Trim(codigo).empty()) continue;
              // With "104", a blank group and "213", the member ends up with two texts, each
              // followed by its carriage return. A numeric code absent from the table has an empty
              // text and so adds a carriage return alone; a code that isn't numeric is added as it
              // stands.
              t.MotivoRejeicaoComando += Tgbpagto001::DescricaoOcorrenciaPgto400(codigo) + '\r';
          }
      } },
    { 372,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 385,   6, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ddmmyy(v); } },
    };
}

const return_layout<TgbTitulo> detalhe_400_retorno{"001 pagamento CNAB 400 retorno detalhe", 400, campos_detalhe_400_retorno()};

// The file header of a return, after the titles are emptied and the layout set: a return ("2"
// at Retorno_em) and a header ("0" at Header_em).
cnab::record header_retorno(TgbCobranca& ACobranca, const TStringList& Retorno, TLayoutArquivo layout,
                            int retorno_em, int header_em)
{
    // The list is emptied before anything is checked, so a call that fails on the header leaves no
    // titles of an earlier file behind.
    ACobranca.Titulos.Clear();
    // Must precede the access to the first line below, which an empty return doesn't have.
    if (Retorno.Count() == 0)
        throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    ACobranca.LayoutArquivo = layout;
    const std::string nome = layout == laCNAB240 ? "CNAB240" : "CNAB400";
    cnab::record header(Retorno[0], 1);
    // The position differs by layout: 143 in the 240-character header, 2 in the 400-character one.
    // A remittance has "1" there and stops here. The name of the file is put in the message so
    // that the user can tell which one was refused.
    if (header.at(retorno_em) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout " + nome);
    // Tested after the mark of a return, so a file that fails on both counts is reported as not
    // being a return.
    if (header.at(header_em) != '0')
        throw std::runtime_error(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout " + nome);
    return header;
}

}  // namespace pagto001

using namespace pagto001;

// ---- published operations ----

bool Tgbpagto001::GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Pairs each layout with its generator, so supporting another layout starts with an entry
    // here. What happens to a layout without an entry is decided in gerar_por_layout.
    static const pagto::despacho_remessa despacho{
        .opcoes = {{laCNAB240, &GerarPagtoCNAB240}, {laCNAB400, &GerarPagtoCNAB400}}};
    return pagto::gerar_por_layout(despacho, ACobranca, Remessa);
}

bool Tgbpagto001::GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Built once, on the first call. A function named beside a layout prepares the state that the
    // layout reads, such as the payee's code for segment B, and dropping one would leave an
    // earlier value in the record. The conditions go from the narrow to the general: tax with bar
    // code, then bar code, and last segments A and B without a condition, as the entry for the
    // remaining titles. The order of layouts within an entry is the order of a title's records.
    static const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_o}}, pagto::tributo_com_codigo_barras},
                     {{{segmento_j, antes_do_j}, {segmento_j52, pagto::empresa_do_detalhe}},
                      pagto::com_codigo_barras},
                     {{{segmento_a, pagto::empresa_do_detalhe}, {segmento_b, pagto::favorecido}}}},
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

bool Tgbpagto001::GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The single detail per title is what lets detalhe_400 derive its line number from the title's
    // index. empresa_400 stands beside the detail because its company code is read from the state.
    static const pagto::remessa_arquivo remessa{
        .header = {header_400},
        .detalhes = {{{{detalhe_400, empresa_400}}}},
        .trailer = {trailer_400},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

std::string Tgbpagto001::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return pagto::digito_nosso_numero(ATitulo);
}

std::string Tgbpagto001::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return pagto::campo_livre_codigo_barra(ATitulo);
}

bool Tgbpagto001::LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The reader for 240 characters is given first and the one for 400 second; exchanging them
    // would send lines to the wrong layout. The lambdas capture by reference, so the reader that
    // runs works on the caller's own objects.
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetPagtoCNAB240(ACobranca, Retorno); },
                            [&] { return LerRetPagtoCNAB400(ACobranca, Retorno); });
}

void pagto001::cabecalho_240(TgbCobranca& ACobranca, const TStringList& Retorno, TgbCedente& cedente,
                             const char* lote_invalido)
{
    // Comes first because it empties the list, sets the layout and proves that the line is a
    // return header before any field of it is trusted to hold company data.
    const cnab::record header = header_retorno(ACobranca, Retorno, laCNAB240, 143, 8);
    // The company's columns are borrowed from the collection return of the same bank, so a change
    // to them there also changes what is read here. As a local static, the layout is built on the
    // first call and not during the program's start-up.
    static const return_layout<TgbCedente> header_arquivo_retorno{
        "001 pagamento CNAB 240 retorno header de arquivo", 240, cob001::retorno_240().header_arquivo};
    header_arquivo_retorno.read(header, cedente);
    ACobranca.DataArquivo = header.field(144, 8).date_ddmmyyyy();
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(158, 6));
    // The second line has to be the header of a credit batch, with the "C" that the remittance
    // also writes at position 9. The message is a parameter so that another caller can word this
    // refusal in its own way. By this point the date and number of the file are already stored.
    if (pagto::linha_retorno(Retorno, 1).at(9) != 'C') throw std::runtime_error(lote_invalido);
}

// One title per payment: segments A and B, J and J-52, or O, each with a segment Z that follows.
// Every title starts as a new one, with the company from the file header; a segment met on its
// own (B, J-52, Z) and the records of further batches add nothing.
bool Tgbpagto001::LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    TgbCedente cedente;
    // Fills cedente, which the loop below copies into each title, so it has to run before the
    // first title is made.
    cabecalho_240(ACobranca, Retorno, cedente);
    // Two numbers per title, through the file (a title of one record leaves one out).
    const cnab::file_lines f(Retorno, 240);
    cnab::check_structure_240(f, {.numbers = cnab::numbering::rising});
    // Starts after the file header and batch header and stops before the two trailers: in a file
    // of eight lines i runs from 2 to 5. These bounds also keep the look-ahead inside the file,
    // since i + 2 is then at most 7, the last line.
    for (int i = 2; i < f.count() - 2; ++i) {
        const cnab::record r = f.line(i);
        // A null pointer means that the line opens no title. It is set in the switch below for the
        // letters that do.
        const return_layout<TgbTitulo>* segmento = nullptr;
        switch (r.at(14)) {
        case 'A': segmento = &segmento_a_retorno; break;
        // J-52 has the letter J as well, so the letter alone would turn the second record of a
        // payment into a title of its own.
        case 'J': segmento = pagto::e_j52(r) ? nullptr : &segmento_j_retorno; break;
        case 'O': segmento = &segmento_o_retorno; break;
        default: break;
        }
        // Lines already used by a title are skipped by moving i; this takes care of the rest, such
        // as a J-52 that no segment Z follows, which the loop reaches on its own.
        if (!segmento) continue;
        auto titulo = std::make_unique<TgbTitulo>();
        // The title gets its own copy of the company's data before the segment is read, so
        // whatever the segment assigns is laid over it.
        titulo->Cedente.Assign(cedente);
        segmento->read(r, *titulo);
        // The pointer tells which segment opened the title, so a B is joined to an A and to
        // nothing else. The increment consumes the line, and the search for a segment Z below then
        // starts from the B.
        if (segmento == &segmento_a_retorno && f.line(i + 1).at(14) == 'B')
            segmento_b_retorno.read(f.line(++i), *titulo);
        if (f.line(i + 1).at(14) == 'Z')
            i += 1;
        else if (pagto::e_j52(f.line(i + 1)) &&
                 f.line(i + 2).at(14) == 'Z')
            i += 2;
        const cnab::record z = f.line(i);
        // The letter is tested again because i hasn't moved when no Z was found; the line is then
        // the title's own A, B, J or O, which must not be read with the layout of Z.
        if (z.at(14) == 'Z') segmento_z_retorno.read(z, *titulo);
        // The title joins the list only after its segments have been read. If a read throws, the
        // unique_ptr frees the unfinished title and those appended before it stay in the list.
        ACobranca.Titulos.Append(std::move(titulo));
    }
    return true;
}

// One title per detail: the lines between the header and the trailer that begin with "1".
bool pagto001::ler_retorno_400(TgbCobranca& ACobranca, const TStringList& Retorno,
                               const return_layout<TgbTitulo>& detalhe, TDateTime (*data)(const cut&))
{
    const cnab::record header = header_retorno(ACobranca, Retorno, laCNAB400, 2, 1);
    const std::string banco = header.text(77, 3);
    const std::string nome = header.field(47, 30).trimmed();
    // The way to read the date is a parameter, so a caller with another rule for dates can use
    // this reader. It applies to the header alone; the dates of the details follow the functions
    // named in the layout passed as detalhe.
    ACobranca.DataArquivo = data(header.field(95, 6));
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(389, 6));

    const cnab::file_lines f(Retorno, 400);
    // Lines that begin with other digits are let through by the structure check and then skipped
    // in the loop, so both places have to agree on which lines are no details.
    cnab::check_structure(f, {.passed_over = cnab::other_digits_400});
    // Leaves out the first and last lines: with five lines, i takes the values 1, 2 and 3.
    for (int i = 1; i < f.count() - 1; ++i) {
        const cnab::record r = f.line(i);
        if (r.at(1) != '1') continue;
        auto titulo = std::make_unique<TgbTitulo>();
        // Bank and company name come from the header and are set before the detail is read, so a
        // layout that has these columns in its detail can replace them.
        titulo->Cedente.ContaBancaria.Banco.SetCodigo(banco);
        titulo->Cedente.Nome = nome;
        detalhe.read(r, *titulo);
        ACobranca.Titulos.Append(std::move(titulo));
    }
    return true;
}

bool Tgbpagto001::LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Supplies this bank's own detail layout and its date rule; the loop and the header checks are
    // shared.
    return ler_retorno_400(ACobranca, Retorno, detalhe_400_retorno, data_ddmmyy);
}

std::string Tgbpagto001::DescricaoOcorrenciaPgto(std::string_view codigo)
{
    // Unused codes in the field of five are two blanks and must give an empty text, or they would
    // end up in the fallback at the end.
    if (codigo == "  ") return {};
    std::string texto = texto_do_codigo(ocorrencias_240, codigo);
    if (!texto.empty()) return texto;
    // An unknown code keeps its characters in the message: "ZZ" gives "ZZ - Outras Ocorrencias nao
    // especificadas". The code is trimmed first, which matters for the three-character codes of
    // the 400 layout, whose last character may be blank.
    return Trim(codigo) + " - Outras Ocorrencias nao especificadas";
}

std::string Tgbpagto001::DescricaoOcorrenciaPgto400(std::string_view codigo)
{
    if (Trim(codigo).empty()) return {};
    int numero = 0;
    // A code that isn't a number is handed back unchanged, so that it still shows up in the
    // title's text. The converted value is left in numero for the search below.
    if (!cnab::codigo_numerico(codigo, numero)) return std::string(codigo);
    for (const auto& o : ocorrencias_400)
        if (o.codigo == numero) return o.texto;
    // A numeric code that the table doesn't have gives an empty text, unlike the two-character
    // version, which names the unknown code. The code itself is then missing from the reasons
    // collected by the detail reader.
    return {};
}

void register_Tgbpagto001()
{
    // The class is made known under this text name when the function is called; nothing here calls
    // it at start-up, so the program has to do so before it looks the class up by name.
    pagto::registrar<Tgbpagto001>("Tgbpagto001");
}
