/*
 * Writes the CNAB 400 remittance and reads the CNAB 400 return of bank 422. GerarRemessaCNAB400
 * checks a title's bank, protest days and instruction texts, then writes it with one of two
 * details that differ at 206-218: with a fine, tem_multa puts the fine there, otherwise the rebate
 * goes out. On the way back LerRetornoCNAB400 takes the account from the file header and hands it
 * to the titles, whose details are read with bank 643's fields and this bank's differences. The
 * header therefore has to be read before the details.
 */
#include "collection/banks/gbCob422.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

// ---- remittance ----

namespace {

// Whole days from the due date to a later protest; 0 without one.
std::int64_t dias_protesto(const TgbTitulo& t)
{
    // Trunc drops the part of a day: a protest 5.9 days after the due date counts as 5, and one a
    // few hours after it as 0, which is also the answer for no protest.
    return t.DataProtesto > t.DataVencimento ? Trunc(t.DataProtesto - t.DataVencimento) : 0;
}

// Raises for a protest outside 5 to 99 days and lets a title without one pass.
void checar_protesto(const TgbTitulo& t)
{
    const std::int64_t dias = dias_protesto(t);
    // The detail has two digits for the days, at 106-107, so 99 is the largest count that fits.
    if (dias >= 100) throw std::runtime_error("Quantidade de dias para protesto maior que 99");
    // The dates are compared again because dias is 0 both without a protest and for one within the
    // first day; testing dias alone would refuse titles that ask for no protest.
    if (t.DataProtesto > t.DataVencimento && dias < 5)
        throw std::runtime_error("Quantidade de dias para protesto menor que 5");
}

// The instruction lines, each trimmed, one blank between them; the bank takes 28 characters,
// and the text is not written in the file.
void checar_instrucoes(const TgbTitulo& t)
{
    std::string texto;
    for (int i = 0; i < t.Instrucoes.Count(); ++i) {
        const std::string linha = Trim(t.Instrucoes[i]);
        // Leading empty lines add no blank, but one further down still adds its separator, which
        // counts towards the 28: the lines A, empty and B give A, two blanks and B, 4 characters.
        texto = texto.empty() ? linha : texto + " " + linha;
    }
    if (Length(texto) > 28) throw std::runtime_error("Total de caracteres das mensagens superior a 28");
}

// The code for 109-110 of the detail. An occurrence type without a case of its own goes out as 00;
// nothing is raised.
std::string movimento(TTipoOcorrencia o)
{
    switch (o) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    default: return "00";
    }
}

// The company code, or the agency and the account when the title gives none.
std::string codigo_empresa(const TgbTitulo& t)
{
    // The trimmed copy serves the test alone; the title's own text is returned, with any blanks
    // around it.
    const std::string codigo = Trim(t.Cedente.CodigoCedente);
    // A single 0 counts as no code, but 00 does not: the comparison is on the text, not on the
    // number.
    if (!codigo.empty() && codigo != "0") return t.Cedente.CodigoCedente;
    // 5 characters of agency and 9 of account make up the 14 of the header field at 27.
    return PreencherCampo(t.Cedente.ContaBancaria.CodigoAgencia, 5, false, '0') +
           PreencherCampo(t.Cedente.ContaBancaria.NumeroConta, 9, false, '0');
}

// Used both to choose the detail layout and to write 16 or 01 at 157, so the code and the contents
// of 206-218 agree. A fine of zero or less counts as none.
bool tem_multa(const TgbTitulo& t)
{
    return t.ValMulta > Currency();
}

// Gives the layouts a short name for the shared conversion, whose result fills the two-digit
// fields at 2 and 219 of the detail.
std::string inscricao(TTipoInscricao t)
{
    return cob7::inscricao(t);
}

// The remitter's data are kept in the titles, so the header reads them from p.item too; the file
// number comes from the run. The fields must join without a gap: the number at 392 takes 3
// positions, which leaves 395 to 400 for the sequential number.
const record_layout<P> header_422{"422 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  19, fixed("01REMESSA01COBRANCA") },
    {  20,   7, blanks },
    {  27,  14, num,   [](const P& p) { return codigo_empresa(p.item); } },
    {  41,   6, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  11, alfa,  [](const P&) { return "BANCO SAFRA"; } },
    {  91,   4, blanks },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101, 291, blanks },
    { 392,   3, counter, [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    cob7::sequencial(),
}};

// The detail up to 205 and from 219; 206-218 hold the fine or the rebate.
const std::vector<field<P>> detalhe_422{
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,  14, alfa_zeros, [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  32,   6, blanks },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,   9, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  72,  30, blanks },
    { 102,   3, fixed("000") },
    { 105,   1, raw,   [](const P& p) { return p.item.Carteira == "6" ? "0" : " "; } },
    { 106,   2, num,   [](const P& p) { return IntToStr(dias_protesto(p.item)); } },
    { 108,   1, alfa,  [](const P& p) { return p.item.Carteira; } },
    { 109,   2, raw,   [](const P& p) { return movimento(p.item.TipoOcorrencia); } },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   5, alfa_zeros, [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    { 148,   2, fixed("01") },  // whatever the kind
    { 150,   1, fixed("N") },   // whatever the acceptance
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return tem_multa(p.item) ? "16" : "01"; } },
    { 159,   2, raw,   [](const P& p) { return dias_protesto(p.item) > 0 ? "10" : "00"; } },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // An unset discount date is 0, which as a date is still a real day; the empty value
           // keeps that day out of the field.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  40, alfa,  [](const P& p) {
           // The blanks are put in even around empty parts: street "Rua A", no number and
           // complement "Sala 2" give two blanks between "Rua A" and "Sala 2".
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 315,  10, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 325,   2, blanks },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  37, blanks },  // the instructions are checked, never written
    { 389,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 392,   3, counter, [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    cob7::sequencial(),
};

// A fine takes the rebate's place: the rebate is then not sent.
const record_layout<P> detalhe_multa_422{"422 CNAB 400 detalhe com multa", 400, com_diferencas<P>(detalhe_422, {
    { 206,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento + p.item.DataMulta; } },
    { 212,   4, cents, [](const P& p) { return p.item.ValMulta; } },
    { 216,   3, fixed("000") },
})};

// One field over the 13 positions that the fine splits into 6 + 4 + 3. The common detail leaves
// 206-218 open, so both variants have to fill all of it.
const record_layout<P> detalhe_abatimento_422{"422 CNAB 400 detalhe", 400, com_diferencas<P>(detalhe_422, {
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
})};

// The total at 377 is built from the amount function given in GerarRemessaCNAB400, that is from
// ValorDocumento; fines, rebates and discounts do not enter it.
const record_layout<P> trailer_422{"422 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 367, blanks },
    { 369,   8, counter, [](const P& p) { return IntToStr(p.file_items); } },
    { 377,  15, cents, [](const P& p) { return p.file_total; } },
    { 392,   3, counter, [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    cob7::sequencial(),
}};

}  // namespace

// Returns true or raises: a title that fails a check ends the writing with an exception, so
// callers never get false from here.
bool TgbBanco422::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Lines left in the list by an earlier remittance must not stand before the new header.
    Remessa.Clear();
    // The two conditions are opposites, so a title meets exactly one of them; if one is changed,
    // the other has to follow.
    remittance_400<TgbTitulo>{
        .header = header_422,
        .details = {{detalhe_multa_422, tem_multa},
                    {detalhe_abatimento_422, [](const TgbTitulo& t) { return !tem_multa(t); }}},
        .trailer = trailer_422,
        .check = [](const TgbTitulo& t) {
            // The bank is checked first, so a title of another bank is reported as such and not
            // for breaking a protest or instruction limit of this one.
            cob7::do_banco(t, banco);
            checar_protesto(t);
            checar_instrucoes(t);
        },
        .amount = [](const TgbTitulo& t) { return t.ValorDocumento; },
    }.write(ACobranca, Remessa);
    return true;
}

// ---- return ----

namespace {

// Several codes share one type: 9 and 40 both become toRetornoBaixado, and the code kept in
// OcorrenciaOriginal still tells them apart. A code without a case becomes
// toRetornoOutrasOcorrencias.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: case 4: case 11: case 20: case 21: case 42: case 43: case 51: return toRetornoRegistroConfirmado;
    case 3: case 99: return toRetornoRegistroRecusado;
    case 5: case 9: case 10: case 16: case 40: return toRetornoBaixado;
    case 6: case 7: case 15: case 41: return toRetornoLiquidado;
    case 23: return toRetornoEncaminhadoACartorio;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Bank 643's detail with the agency and account digit at 18-22 and this bank's occurrence map.
const return_layout<TgbTitulo> detalhe_retorno{"422 CNAB 400 retorno detalhe", 400,
                                              com_diferencas(cob643::campos_retorno(), {
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  22,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The description is looked up with the code stored here, so this assignment has to stay
          // first. The text is bank 643's, while the type comes from the map above.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco643::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    { 169,   5, {} },  // 643's agency and digit: not read here
})};

}  // namespace

bool TgbBanco422::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The header lambda writes the account and the detail lambda reads it later. Each captures by
    // value, so a plain string would give them separate copies and the titles would get an empty
    // account; the shared pointer gives both the same string.
    auto conta = std::make_shared<std::string>();
    return cob7::leitor_400{
        .banco = banco,
        .header = [conta](TgbCobranca& run, const record& h) {
            *conta = h.text(32, 8);
            // The same three positions in which the remittance writes its file number.
            run.NumeroArquivo = cnab::inteiro_aparado(h.field(392, 3));
        },
        .detalhe = [conta](const record& r, TgbTitulo& t, const cob7::cabecalho&) {
            // The detail fields give the agency and the account's digit, at 18-22; the account
            // number itself comes from the header.
            t.Cedente.ContaBancaria.NumeroConta = *conta;
            detalhe_retorno.read(r, t);
        },
    }.read(ACobranca, Retorno);
}

// The class becomes known to cob7 under this name when the function is called; nothing in these
// sources registers it at start-up.
void register_TgbBanco422()
{
    cob7::registrar<TgbBanco422>("TgbBanco422");
}
