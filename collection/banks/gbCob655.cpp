/*
 * Writes bank 655's CNAB 400 remittance and reads its return by handing constant column tables to
 * shared code. The header and return tables start from bank 633's fields and replace some of them,
 * while the detail table spells out its whole record. Data goes from a title through detalhe_655
 * into text, and from a return line through retorno_655 back into a title. Nothing here keeps
 * state between calls.
 */
#include "collection/banks/gbCob655.h"

#include "runtime/strutils.h"

using namespace cnab;
using familia_633::P;

namespace {

// Bank 633's header without the cedente code, a longer bank name and the date after it.
const record_layout<P> header_655{"655 CNAB 400 header", 400, com_diferencas(
    familia_633::header("655", TgbBanco655::nome), {
    //  from width  format         value
    {  27,  20, blanks },
    {  80,  20, alfa,  [](const P&) { return TgbBanco655::nome; } },
    { 100,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 106, 284, blanks },
    { 390,   5, fixed("CL001") },
})};

// The fields run from column 1 to 394 without gap or overlap and sequencial closes the record, so
// a changed width must be balanced in a neighbour: 17 blanks from 378 end at 394. Columns 126 and
// 375 both ask dias_de_protesto and so agree: a count of 5 gives "09" and 5, a count of 0 gives
// "05" and 0.
const record_layout<P> detalhe_655{"655 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return cnab400_224::inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,   2, zeros },
    {  20,  10, blanks },
    {  30,   8, num_blanks, [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,  10, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  73,   3, fixed("001") },
    {  76,   2, fixed("01") },
    {  78,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    {  88,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    {  94,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 107,   3, fixed("655") },
    { 110,   5, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    { 115,   2, fixed("01") },
    { 117,   1, fixed("N") },
    { 118,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 124,   2, fixed("05") },
    { 126,   2, raw,   [](const P& p) { return cnab400_224::dias_de_protesto(p.item) > 0 ? "09" : "05"; } },
    { 128,  10, blanks },
    { 138,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 151,   6, date("ddmmyy"), [](const P& p) -> value {
           // Zero stands for no discount date; the empty value keeps it from being formatted as a
           // real day.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 157,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 170,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 183,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 196,   2, num,   [](const P& p) { return cnab400_224::inscricao(p.item.Sacado.TipoInscricao); } },
    { 198,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 212,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 252,  40, alfa,  [](const P& p) {
           // The separators are added even beside empty parts: "Rua A", "10" and no complement
           // give "Rua A 10 " with a trailing blank.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 292,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 304,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 312,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 327,   2, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 329,  40, alfa,  [](const P& p) { return cnab400_237::instrucoes(p.item, 40); } },
    // The interest runs from the due date.
    { 369,   6, date("ddmmyy"), [](const P& p) -> value {
           // Interest of zero or less leaves the start date empty, so a date here goes with a
           // positive amount at 138.
           if (p.item.ValorMoraJuros > Currency()) return p.item.DataVencimento;
           return {};
       } },
    { 375,   2, num,   [](const P& p) { return IntToStr(cnab400_224::dias_de_protesto(p.item)); } },
    { 377,   1, fixed("0") },
    { 378,  17, blanks },
    cob7::sequencial(),
}};

// Bank 633's return at this bank's positions: the account text stands where SeuNumero does.
const return_layout<TgbTitulo> retorno_655{"655 CNAB 400 retorno detalhe", 400, com_diferencas(
    familia_633::detalhe_retorno(), {
    {  18,  20, {} },
    {  38,  25, [](TgbTitulo& t, const cut& v) {
          // The same 25 characters serve twice: SeuNumero takes the text as cut, the account split
          // a copy without the trailing padding.
          t.SeuNumero = v.text();
          cnab400_224::dividir_conta(t.Cedente.ContaBancaria, TrimRight(v.text()), 5);
      } },
    {  63,  10, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  98,   3, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 101,   2, [](TgbTitulo& t, const cut& v) { cnab400_237::ler_ocorrencia(cnab400_224::ocorrencias, t, v); } },
    { 108,   1, {} },
    { 109,   2, {} },
    { 367,   2, [](TgbTitulo& t, const cut& v) { familia_633::ler_motivo(cnab400_224::motivos, t, cnab::codigo_aparado(v)); } },
    { 378,   2, {} },
})};

}  // namespace

bool TgbBanco655::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The result of this call is not examined, so true means only that it returned; a failure can
    // reach the caller only as an exception.
    familia_633::gerar(ACobranca, Remessa, header_655, detalhe_655, codigo, nome);
    return true;
}

// The file's number is taken from 395-399, where a header holds the start of its own record number.
bool TgbBanco655::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The file date is read at column 100, where header_655 also writes it. Designated
    // initialisers must stay in the order in which the struct declares its members.
    return cnab400_224::ler(ACobranca, Retorno,
                            {.codigo = codigo, .nome = nome, .credito = 296, .pagamento = false,
                             .detalhe = &retorno_655, .data_arquivo = 100, .numero_arquivo = 395});
}

std::string TgbBanco655::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_224::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco655()
{
    // registrar is inherited from gb_banco_237, which takes this class as its template argument
    // and can so reach the static members declared here.
    TgbBanco655::registrar("TgbBanco655");
}
