/*
 * Writes bank 422's CNAB 400 payment file and reads its return. One base list of fields describes
 * the detail of a bill; the credit and cheque details are that list with some ranges replaced, and
 * a title's forma picks the one to write. The shared pagto writer drives header, details and
 * trailer, and keeps the line count and file total that the records print. Reading goes line by
 * line: the common fields first, then the operation letter decides what else is filled and whether
 * the title is kept.
 */
#include "payments/gbPagto422.h"

#include <stdexcept>
#include <string>

#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto422 {

namespace {

// ---- remittance ----

// The company's code of every detail. A cedente of any other kind writes "03" (as bank 001's
// file does), never a code that an earlier title left.
void empresa(pagto::estado& e, const R& r)
{
    // Has to run before the fields of each detail are filled, as positions 2-3 print the value it
    // leaves in the shared state. The same kind is coded the other way round at 107 of the credit
    // record: 02 here is 1 there.
    e.TipoInscricaoEmpresa = inscricao(r.titulo.Cedente.TipoInscricao, "02", "01", "03");
}

std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edCobranca: return "COB";
    case edDuplicata: return "DUP";
    case edNotaFiscal: return "NF";
    case edNotaFiscalFatura: return "NFF";
    default: return "OUT";
    }
}

// The header is fixed as 000001, so with one line written the first detail is 2. Details and the
// trailer share this count.
std::string numero(const R& r) { return IntToStr(r.linhas + 1); }

// The return reader takes name, bank, date and file number from these same positions, 47, 77, 95
// and 389, and tells the two kinds of file apart by position 2: 1 here, 2 in a return.
const record_layout<R> header{"422 pagamento CNAB 400 header", 400, {
    {   1,   1, fixed("0") },
    {   2,   1, fixed("1") },
    {   3,   7, fixed("REMESSA") },
    {  10,   2, fixed("11") },
    {  12,  15, alfa,  [](const R&) { return "PAGTOS FORNECED"; } },
    {  27,   7, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  34,   1, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  35,   1, alfa,  [](const R&) { return "N"; } },
    {  36,   2, blanks },
    {  38,   6, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  44,   1, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  45,   2, blanks },
    {  47,  30, alfa,  [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  77,   3, raw,   [](const R& r) { return r.e.CodigoBancoRemessa; } },
    {  80,  15, fixed("BANCO SAFRA S/A") },
    {  95,   6, date("ddmmyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 101, 287, blanks },
    { 388,   1, alfa,  [](const R&) { return "S"; } },
    { 389,   6, num,   [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 395,   6, fixed("000001") },
}};

// The bar code of a bill, from the digits of CodBarraPgto; a failure names the title.
std::string codigo_de_barras(const TgbTitulo& t)
{
    // Either step may throw. The message is put behind the title's SeuNumero so that one bad bill
    // can be found among many; the type of the first exception is lost.
    try {
        return ConverterLinhaDigitavelBoleto(ExtrairDigitos(t.CodBarraPgto));
    } catch (const std::exception& erro) {
        throw std::runtime_error("Erro ao processar título. Sequência: " + t.SeuNumero + "\r\n" +
                                 erro.what());
    }
}

// The bill uses this list whole; a change here also reaches the credit and cheque records wherever
// they have no range of their own. Being built at first use, it is ready when the layouts below
// are set up.
const campos& campos_titulo()
{
    static const campos c{
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    {   4,  14, num,   [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  18,   7, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  25,   1, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  26,   3, blanks },
    {  29,   6, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  35,   1, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  36,   2, blanks },
    {  38,  25, alfa,  [](const R& r) { return r.titulo.SeuNumero; } },
    {  63,  14, num,   [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  77,   3, alfa,  [](const R& r) { return especie(r.titulo.EspecieDocumento); } },
    {  80,  10, alfa,  [](const R& r) { return r.titulo.NumeroDocumento; } },
    {  90,   1, blanks },
    {  91,  17, blanks },
    { 108,   1, fixed("C") },
    { 109,   2, fixed("01") },
    { 111,  10, num,   [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 121,   6, date("ddmmyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 127,  13, cents, [](const R& r) { return r.titulo.ValorDocumento; } },
    { 140,   3, alfa,  [](const R&) { return "COB"; } },
    { 143,   3, fixed("422") },
    { 146,   7, num,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    { 153,   3, fixed("000") },
    { 156,  10, num,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    { 166,  20, blanks },
    { 186,   6, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    { 192,   1, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    { 193,  16, alfa,  [](const R& r) { return Trim(r.titulo.NossoNumero) == "0" ? "" : r.titulo.NossoNumero; } },
    { 209,  39, blanks },
    // The bank of the bill, before any conversion; fewer digits are filled like any number.
    { 248,   3, num,   [](const R& r) { return Copy(ExtrairDigitos(r.titulo.CodBarraPgto), 1, 3); } },
    { 251,  13, cents, [](const R& r) { return r.titulo.ValorAbatimento + r.titulo.ValorDesconto; } },
    { 264,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 294,  10, blanks },
    { 304,  44, num,   [](const R& r) { return codigo_de_barras(r.titulo); } },
    { 348,  13, cents, [](const R& r) {
          return r.titulo.ValorMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas;
      } },
    { 361,   6, date("ddmmyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 367,  13, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 380,   4, alfa,  [](const R&) { return "R$"; } },
    { 384,  11, blanks },
    { 395,   6, counter, numero },
    };
    return c;
}

const record_layout<R> detalhe_titulo{"422 pagamento CNAB 400 detalhe titulo", 400, campos_titulo()};

std::string tipo_credito(TFormaLancamento f)
{
    switch (f) {
    case flDOC: return "DOC";
    case flTED: return "TED";
    default: return "CC";
    }
}

// The cedente's kind at 107: a cedente of any other kind writes "3", so that the record keeps
// its 400 positions.
const record_layout<R> detalhe_credito{"422 pagamento CNAB 400 detalhe credito", 400,
                                       com_diferencas<R>(campos_titulo(), {
    {  91,  16, blanks },
    { 107,   1, raw,   [](const R& r) { return inscricao(r.titulo.Cedente.TipoInscricao, "1", "2", "3"); } },
    { 108,   1, fixed("C") },
    { 127,  13, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 140,   3, alfa,  [](const R& r) { return tipo_credito(r.titulo.FormaLancamento); } },
    { 193,  16, blanks },
    { 209,   8, fixed("58160789") },
    { 217,  31, blanks },
    { 248,  16, zeros },
    { 264,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 294,  54, blanks },
    { 348,  13, zeros },
})};

// The ranges cover whole fields of the base, which keeps the record at 400: account and digit,
// 18-24 and 25, become one number at 18-25. Blanks from 294 to 347 take the place of the bar code,
// so a cheque needs none in CodBarraPgto.
const record_layout<R> detalhe_cheque{"422 pagamento CNAB 400 detalhe cheque", 400,
                                      com_diferencas<R>(campos_titulo(), {
    {  18,   8, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  26,   3, blanks },
    {  29,   7, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  36,   2, blanks },
    { 111,  10, blanks },
    { 127,  13, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 140,   3, alfa,  [](const R&) { return "CHQ"; } },
    { 143,  23, zeros },
    { 166,  20, blanks },
    { 186,   7, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    { 193,  55, blanks },
    { 248,  16, zeros },
    { 264,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 294,  54, blanks },
    { 348,  13, zeros },
})};

// Used for the check and for the choice of record, so a forma added here is at once accepted and
// written as a credit.
bool e_credito(TFormaLancamento f)
{
    return f == flcreditocontacorrente || f == fldocted || f == flDOC || f == flTED;
}

// The cheque entry in GerarPagtoCNAB400() has no condition. Without this check a title of an
// unlisted forma would fall through to it and go out as a cheque.
void forma_definida(const pagto::registro& r)
{
    const TFormaLancamento f = r.titulo.FormaLancamento;
    if (f != flBloqueto && f != flchequepagtoadministrativo && !e_credito(f))
        throw std::runtime_error("Forma de pagamento não definida.");
}

// The bills' totals of the trailer, summed in currency over the titles written as bills.
Currency soma_dos_titulos(const TgbCobranca& run, Currency (*valor)(const TgbTitulo&))
{
    // Credits and cheques write zeros at 251-263 and 348-360, so counting their abatements or
    // fines would make the trailer disagree with the details. A bill with 3.00 and a credit with
    // 2.00 total 3.00.
    Currency total;
    for (int i = 0; i < run.Titulos.Count(); ++i)
        if (run.Titulos[i].FormaLancamento == flBloqueto) total += valor(run.Titulos[i]);
    return total;
}

const record_layout<R> trailer{"422 pagamento CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 123, blanks },
    { 125,  15, cents, [](const R& r) { return r.e.ValorTotalArquivo; } },
    { 140, 109, blanks },
    { 249,  15, cents, [](const R& r) {
          return soma_dos_titulos(r.run, [](const TgbTitulo& t) { return t.ValorAbatimento; });
      } },
    { 264,  82, blanks },
    { 346,  15, cents, [](const R& r) {
          return soma_dos_titulos(r.run, [](const TgbTitulo& t) { return t.ValorMulta + t.ValorMoraJuros; });
      } },
    { 361,   4, blanks },
    { 365,  15, cents, [](const R& r) { return r.e.ValorTotalArquivo; } },
    { 380,  15, blanks },
    { 395,   6, counter, numero },
}};

// ---- return ----

// Two-digit years in the window around the clock's year.
TDateTime data_ddmmyy(const cut& v)
{
    return v.date_ddmmyy_in_window();
}

// Zero works as "no such code": neither comandos nor the cases of DescricaoOcorrenciaPgto() use
// it.
int numero_ou_zero(std::string_view codigo)
{
    int n = 0;
    return cnab::codigo_numerico(codigo, n) ? n : 0;
}

// Fills what a detail has whatever its operation; ler_operacao() adds the rest. Account with digit
// (18-25) and agency with digit (29-35) are each read as one value, and the account goes to
// CodigoCedente, not to ContaBancaria.
const return_layout<TgbTitulo> detalhe_retorno{"422 pagamento CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "02", "01"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,   8, [](TgbTitulo& t, const cut& v) { t.Cedente.CodigoCedente = v.text(); } },
    {  29,   7, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  63,  14, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ddmmyy(v); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 296,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
}};

// Liquidated: the amount paid (which the bank gives for the abatement too) and its date.
const return_layout<TgbTitulo> liquidado{"422 pagamento CNAB 400 retorno liquidado", 400, {
    { 218,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = t.ValorAbatimento = v.cents(); } },
    { 385,   6, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ddmmyy(v); } },
}};

struct comando {
    int codigo;
    TTipoOcorrencia tipo;
    const char* texto;
    const char* cod;
};

// Used for letter C alone. A refusal has the number of its acceptance plus 10, as in 1 and 11.
// Codes 12 and 14 share type and text, so only cod keeps them apart on the title.
const comando comandos[] = {
    {1, toRetornoEntradaTitulo, "INCLUSAO ACEITA", "01"},
    {2, toRetornoAlteracaoDadosNovaEntrada, "ALTERACAO ACEITA", "02"},
    {3, toRetornoRegistroConfirmado, "EXCLUSACAO ACEITA", "03"},
    {4, toRetornoRegistroConfirmado, "ALTERACAO ACEITA", "04"},
    {5, toRetornoRegistroConfirmado, "BLOQUEIO ACEITO", "05"},
    {6, toRetornoRegistroConfirmado, "DESBLOQUEIO ACEITO", "06"},
    {11, toRetornoRegistroRecusado, "INCLUSAO REJEITADA", "11"},
    {12, toRetornoRegistroRecusado, "ALTERACAO REJEITADA", "12"},
    {13, toRetornoRegistroRecusado, "EXCLUSACAO REJEITADA", "13"},
    {14, toRetornoRegistroRecusado, "ALTERACAO REJEITADA", "14"},
    {15, toRetornoRegistroRecusado, "BLOQUEIO REJEITADO", "15"},
    {16, toRetornoRegistroRecusado, "DESBLOQUEIO REJEITADO", "16"},
};

// Serves letters I, k and K. C bypasses it since the same numbers mean other things there: 11 is
// INCLUSAO (CAPTURA DO TITULO) here but INCLUSAO REJEITADA in comandos.
void operacao(TgbTitulo& t, TTipoOcorrencia tipo, const std::string& codigo)
{
    t.TipoOcorrencia = tipo;
    t.OcorrenciaPgto1 = DescricaoOcorrenciaPgto(codigo);
    t.CodOcorrenciaPgto1 = codigo;
}

// The operation of a detail by its letter at 108; false for a command outside the table, whose
// line adds no title.
bool ler_operacao(const record& r, TgbTitulo& t)
{
    // A capital letter or the table's "k": a blank, another lower-case letter, a digit or any
    // other byte is a letter damaged, never "any other letter".
    const cut campo_letra = r.field(108, 1);
    // Case matters: k and K are different operations, so the letter must not be folded. The check
    // has to come before the switch, whose default accepts a letter it doesn't know.
    const char letra = marca_conferida(campo_letra, "k", false).front();
    const std::string codigo = r.text(109, 2);
    // The operations that take the code take it as digits: " 1" is no code 01.
    if (std::string_view("IkKC").find(letra) != std::string_view::npos) numero_do_codigo(r.field(109, 2));
    switch (letra) {
    case 'I':
        liquidado.read(r, t);
        operacao(t, toRetornoLiquidado, codigo);
        return true;
    case 'k':
        // No other operation, nor detalhe_retorno, sets NossoNumero.
        t.NossoNumero = r.text(80, 10);
        operacao(t, toRetornoEntradaTitulo, codigo);
        return true;
    case 'K':
        t.Valorpagamento = r.field(358, 13).cents();
        operacao(t, toRetornoBaixado, codigo);
        return true;
    case 'C':
        for (const auto& c : comandos)
            if (c.codigo == numero_ou_zero(codigo)) {
                t.TipoOcorrencia = c.tipo;
                t.OcorrenciaPgto1 = c.texto;
                t.CodOcorrenciaPgto1 = c.cod;
                return true;
            }
        return false;
    default:
        // Other capital letters keep the title with its common fields; its occurrence fields stay
        // as they were when the title was created.
        return true;
    }
}

}  // namespace

bool GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Emptied before either check, so a refused run leaves no lines of an earlier file. Failures
    // here are raised to the caller.
    Remessa.Clear();
    pagto::exigir_titulos(ACobranca);
    pagto::exigir_layout(ACobranca, laCNAB400);
    // Bills and credits are picked by condition and the cheque entry takes what is left, so a new
    // kind goes ahead of it and has to pass forma_definida().
    static const pagto::remessa_arquivo remessa{
        .header = {header},
        .detalhes = {{{{detalhe_titulo, empresa}},
                      [](const TgbTitulo& t) { return t.FormaLancamento == flBloqueto; }},
                     {{{detalhe_credito, empresa}},
                      [](const TgbTitulo& t) { return e_credito(t.FormaLancamento); }},
                     {{{detalhe_cheque, empresa}}}},
        .trailer = {trailer},
        .verificar = forma_definida,
    };
    return remessa.gerar(ACobranca, Remessa);
}

// Rebuilds the 44 digits of a bar code from the 47 of the typed line. Counting from 0, it takes
// bank 0-2, currency 3, general check digit 32, due factor 33-36 and amount 37-46, then the free
// field from 4-8, 10-19 and 21-30: 3+1+1+4+10+5+10+10 = 44. Digits 9, 20 and 31 check the typed
// line's three parts and are left out.
std::string ConverterLinhaDigitavelBoleto(std::string_view linha)
{
    std::string s;
    for (const char c : linha)
        if (c != '.' && c != ' ') s += c;
    // Too short for a typed line, for example a 44-digit bar code: it goes back just as it came,
    // dots and blanks included, and no error is raised.
    if (s.size() < 47) return std::string(linha);
    return s.substr(0, 3) + s.substr(3, 1) + s.substr(32, 1) + s.substr(33, 4) + s.substr(37, 10) +
           s.substr(4, 5) + s.substr(10, 10) + s.substr(21, 10);
}

// An unlisted or unreadable code ends in default, which repeats it as received: 99 gives INSTRUCAO
// NAO IDENTIFICADA 99.
std::string DescricaoOcorrenciaPgto(std::string_view codigo)
{
    switch (numero_ou_zero(codigo)) {
    case 1: return "LIQUIDACAO";
    case 11: return "INCLUSAO (CAPTURA DO TITULO)";
    case 13: return "BAIXA (POR COBRANCA)";
    case 14: return "INSTRUCOES (POR COBRANCA)";
    case 15: return "LIQUIDACAO (POR COBRANCA)";
    default: return "INSTRUCAO NAO IDENTIFICADA " + std::string(codigo);
    }
}

bool LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Cleared first, so a refused file leaves no titles from an earlier reading.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0)
        throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    const record header(Retorno[0], 1);
    // A remittance written by GerarPagtoCNAB400() has 1 here and is turned away.
    if (header.at(2) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (header.at(1) != '0')
        throw std::runtime_error(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB400");
    const std::string nome = header.field(47, 30).trimmed();
    const std::string banco = header.text(77, 3);
    // Date and number are set before the body is checked, so they stay changed if
    // check_structure() then throws.
    ACobranca.DataArquivo = data_ddmmyy(header.field(95, 6));
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(389, 6));

    // Each line a title of its own: none carries a value of the line before.
    const file_lines f(Retorno, 400);
    check_structure(f, {});
    // Skips the header and the last line, the trailer: of 5 lines, indices 1 to 3 are read, and a
    // file of two lines gives no titles.
    for (int i = 1; i < f.count() - 1; ++i) {
        const record r = f.line(i);
        TgbTitulo titulo;
        titulo.Cedente.ContaBancaria.Banco.SetCodigo(banco);
        titulo.Cedente.Nome = nome;
        detalhe_retorno.read(r, titulo);
        if (ler_operacao(r, titulo)) ACobranca.Titulos.Add(titulo);
    }
    return true;
}

}  // namespace gbPagto422
