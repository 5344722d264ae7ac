/*
 * Supplies the slip fields and the CNAB 400 files of bank 237, in pieces that other banks reuse.
 * The slip rules turn a title into its check digit, free field and printed texts. The remittance
 * is driven by column tables: gerar clears the output and passes header, detail layouts and
 * trailer to a common writer. On return, ler checks the header, remembers its name and bank code,
 * and for each type 1 record applies the shared columns, then the bank's reason callback, then the
 * credit date. That order matters, because bank 237's callback extends the occurrence text that
 * the shared columns have just set.
 */
#include "collection/banks/gbCob237.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/host/gbCob7.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cnab400_237::P;

// ---- the slip rules ----

namespace slip_237 {

std::string digito(const TgbTitulo& ATitulo)
{
    // The digit covers 2 characters of wallet and 11 of our number, 13 in all. These widths belong
    // to the calculation and differ from the printed ones in formatar, so a change there must not
    // be carried over here.
    const std::string base = PreencherCampo(ATitulo.Carteira, 2, false, '0') +
                             PreencherCampo(ATitulo.NossoNumero, 11, false, '0');
    // The calculation hands back the remainder as text, with weights limited to 7.
    const int resto = StrToInt(CalcularModulo11(base, 7, true));
    if (resto == 0) return "0";
    // For remainder 1 the subtraction would give 10, which does not fit one character, so the
    // letter P takes its place. Remainders 2 to 10 give 9 down to 1; a remainder of 4, for
    // instance, gives "7".
    if (resto == 1) return "P";
    return IntToStr(11 - resto);
}

std::string campo_livre(const TgbTitulo& ATitulo)
{
    int ano = 0, mes = 0, dia = 0;
    // The year is read from the clock at the time of the call and not from a date of the title, so
    // the free field of one title depends on when it is built.
    DecodeDate(Now(), ano, mes, dia);
    // The parts add up to the 25 positions of the free field: 4 agency, 2 wallet, 2 year, 9 our
    // number, 7 account and a closing zero. The barcode depends on that total, so no part may be
    // longer than its width.
    return PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0') +
           PreencherCampo(ATitulo.Carteira, 2, false, '0') +
           PreencherCampo(IntToStr(ano % 100), 2, false, '0') +
           PreencherCampo(ATitulo.NossoNumero, 9, false, '0') +
           PreencherCampo(ATitulo.Cedente.ContaBancaria.NumeroConta, 7, false, '0') + "0";
}

void formatar(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
              std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento)
{
    const std::string agencia = PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0');
    // Agency "1234", code "0000567" and digit "8" print as "1234/0000567-8".
    AAgenciaCodigoCedente = agencia + "/" + PreencherCampo(ATitulo.Cedente.CodigoCedente, 7, false, '0') +
                            "-" + ATitulo.Cedente.DigitoCodigoCedente;
    // Printed with three characters, while the check digit and the free field use two. It has to
    // be set before the next statement, which uses it as the start of the our-number text.
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, false, '0');
    // Wallet "009", agency "1234" and number "0012345" give "009/1234/0012345-" followed by the
    // digit.
    ANossoNumero = ACarteira + "/" + agencia + "/" + PreencherCampo(ATitulo.NossoNumero, 7, false, '0') +
                   "-" + ATitulo.DigitoNossoNumero();
    // Cleared so that no text from an earlier title stays in the caller's variable.
    AEspecieDocumento.clear();
}

bool gerar_remessa(TgbCobranca& ACobranca, TStringList& Remessa, const std::string& nome,
                   gb_op_gerar* cnab400)
{
    // The bank's own CNAB 400 writer travels along as a function pointer, which lets banks share
    // this entry and differ in the file. The name is passed as a pointer into the caller's string
    // and is valid only during the call.
    return cob7::remessa_w2(ACobranca, Remessa, {"", nome.c_str()}, cnab400);
}

bool ler_retorno(TgbCobranca& ACobranca, const TStringList& Retorno, const std::string& nome,
                 gb_op_ler* cnab400)
{
    return cob7::retorno_r1(ACobranca, Retorno, {"", nome.c_str()}, cnab400);
}

}  // namespace slip_237

// ---- the CNAB 400 files of the family ----

namespace cnab400_237 {

namespace {

bool debito(const TgbTitulo& t)
{
    return t.Sacado.ContaBancaria.PermiteDebitoConta;
}

value se_debito(const TgbTitulo& t, const std::string& v)
{
    // The payer's agency, account, digits and bank code all pass through this test, and column 8
    // uses the same flag, so a record carries either the whole debit account or none of it.
    if (debito(t)) return v;
    return {};
}

std::string endereco(const TgbEndereco& e)
{
    // Single blanks join the parts even when one is empty, so a missing complement leaves two
    // blanks in a row. The detail gives the joined text 40 columns.
    return e.Rua + " " + e.Numero + " " + e.Complemento + " " + e.Bairro + " " + e.Cidade + " " + e.Estado();
}

}  // namespace

std::string protesto(const TgbTitulo& t)
{
    // No protest when its date is not after the due date. The four zeros fill both the code and
    // the days at column 157.
    if (!(t.DataVencimento < t.DataProtesto)) return "0000";
    const double d = t.DataProtesto - t.DataVencimento;
    // The limits are tested before truncating: 99.5 days pass and are written as 99, while 100 and
    // 4.5 are refused. More than 99 would not fit the two positions left after "06".
    if (d >= 100) throw std::runtime_error("Quantidade de dias para protesto maior que 99");
    if (d < 5) throw std::runtime_error("Quantidade de dias para protesto menor que 5");
    // Ten and a quarter days are written as "0610".
    return "06" + dias_de_protesto(Trunc(d));
}

std::vector<field<P>> header()
{
    // The rows follow one another without a gap from column 1 to 400. The file number takes seven
    // positions at 111 here, whereas ler_cabecalho reads five positions at 109 from the return, so
    // the two layouts must be changed separately.
    return {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,  20, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Nome(); } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101,   8, blanks },
    { 109,   2, fixed("MX") },
    { 111,   7, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 118, 277, blanks },
    { 395,   6, fixed("000001") },
    };
}

std::vector<field<P>> detalhe()
{
    // The rows cover columns 1 to 400 without a gap, and the 444-character layout relies on this
    // when it adds its field at 401. Fields that belong together repeat the same condition: fine
    // flag and amount at 66 and 67, discount date and value at 174 and 180.
    return {
    {   1,   1, fixed("1") },
    // The payer's account, when the payer allows the debit.
    {   2,   5, num,   [](const P& p) { return se_debito(p.item, p.item.Sacado.ContaBancaria.CodigoAgencia); } },
    {   7,   1, alfa,  [](const P& p) { return se_debito(p.item, p.item.Sacado.ContaBancaria.DigitoAgencia); } },
    {   8,   5, raw,   [](const P& p) { return debito(p.item) ? "07050" : "00000"; } },
    {  13,   7, num,   [](const P& p) { return se_debito(p.item, p.item.Sacado.ContaBancaria.NumeroConta); } },
    {  20,   1, alfa,  [](const P& p) { return se_debito(p.item, p.item.Sacado.ContaBancaria.DigitoConta); } },
    {  21,   1, fixed("0") },
    {  22,   3, num,   [](const P& p) { return p.item.Carteira; } },
    {  25,   5, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  30,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  37,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,   3, num,   [](const P& p) { return se_debito(p.item, p.item.Sacado.ContaBancaria.Banco.Codigo()); } },
    {  66,   1, raw,   [](const P& p) { return p.item.ValMulta > Currency() ? "2" : "0"; } },
    {  67,   4, cents, [](const P& p) -> value {
           // The amount goes out in hundredths, so 2.50 is written as 0250 and four columns hold
           // at most 99.99. The flag at 66 uses the same test and is "2" exactly when an amount
           // follows.
           if (p.item.ValMulta > Currency()) return p.item.ValMulta;
           return {};
       } },
    {  71,  11, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  82,   1, num,   [](const P& p) -> value {
           // A blank number or a plain "0" means that the title has no number yet, so no digit is
           // asked for and the column gets the empty value.
           const std::string n = Trim(p.item.NossoNumero);
           if (n.empty() || n == "0") return {};
           return p.item.DigitoNossoNumero();
       } },
    {  83,  10, zeros },
    {  93,   1, raw,   [](const P& p) { return p.item.EmissaoBoleto == ebClienteEmite ? "2" : "1"; } },
    {  94,   1, fixed("N") },
    {  95,  11, blanks },
    { 106,   1, fixed("2") },
    { 107,   2, blanks },
    { 109,   2, num,   [](const P& p) { return p.item.TipoOcorrenciaInt; } },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   8, zeros },
    { 148,   2, fixed("01") },
    { 150,   1, fixed("N") },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   4, raw,   [](const P& p) { return protesto(p.item); } },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // A discount date is sent only together with a discount. If the title has a discount
           // but no date for it, the discount runs until the due date.
           const TgbTitulo& t = p.item;
           if (!(t.ValorDesconto > Currency())) return {};
           return t.DataDesconto > 0 ? t.DataDesconto : t.DataVencimento;
       } },
    { 180,  13, cents, [](const P& p) -> value {
           // The same test as for the date, so that value and date are either both present or both
           // empty.
           if (p.item.ValorDesconto > Currency()) return p.item.ValorDesconto;
           return {};
       } },
    { 193,  13, zeros },
    { 206,  13, zeros },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao, "01", "02", "03"); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  40, alfa,  [](const P& p) { return endereco(p.item.Sacado.Endereco); } },
    { 315,  12, blanks },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  60, alfa,  [](const P& p) { return instrucoes(p.item, 60); } },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
    };
}

// Carries no totals, just the record type and the line's place in the file. The header has 000001
// as fixed text, so the running number of details and trailer has to continue from there. Bank
// 224's remittance ends with this record as well.
const record_layout<P> trailer{"237 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 393, blanks },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
}};

std::string instrucoes(const TgbTitulo& t, int limite)
{
    std::string texto;
    for (const std::string& l : t.Instrucoes) {
        // Each line is trimmed before joining, so the blanks at its ends do not count towards the
        // limit.
        const std::string linha = Trim(l);
        // The test keeps a separating blank from opening the text. A blank line between two others
        // still adds its separator, so "A", "" and "B" become "A", two blanks and "B".
        texto = texto.empty() ? linha : texto + " " + linha;
    }
    // Text that is too long is refused rather than cut, and the separators count: two lines of 30
    // characters make 61 and fail against a limit of 60, though either one alone would pass. Bank
    // 224 calls this with a limit of 30.
    if (Length(texto) > limite)
        throw std::runtime_error(Format("Total de caracteres das mensagens superior a %d", {limite}));
    return texto;
}

void do_banco(const TgbTitulo& t, const char* codigo, const char* nome)
{
    cob7::do_banco(t, {codigo, nome});
}

void gerar(TgbCobranca& run, TStringList& lines, const record_layout<P>& header,
           std::vector<segment_writer<TgbTitulo>> detalhes, const char* codigo, const char* nome)
{
    // Whatever the caller had in the list is dropped before the first title is looked at, so an
    // exception further on does not bring the old lines back.
    lines.Clear();
    // The bank check is handed over as a function of the title. The detail layouts may carry
    // conditions, which is how bank 237 chooses between its two record lengths.
    remittance_400<TgbTitulo>{
        .header = header,
        .details = std::move(detalhes),
        .trailer = trailer,
        .check = [codigo, nome](const TgbTitulo& t) { do_banco(t, codigo, nome); },
    }.write(run, lines);
}

std::vector<header_check> checks(const TgbCobranca& run, const char* codigo, const char* nome)
{
    // Both tests look at the first line: the 19 characters from column 1 identify a collection
    // return, the 3 from column 77 the bank. The messages are functions, so they are built only
    // when called. The first holds a reference to the run, which therefore has to outlive the
    // returned checks.
    return {{1, 1, 19, "02RETORNO01COBRANCA",
             [&run] { return run.NomeArquivo + " não é um arquivo de retorno de cobrança"; }},
            {1, 77, 3, codigo, [codigo, nome] { return nao_e_retorno_do_banco(codigo, nome); }}};
}

cabecalho ler_cabecalho(TgbCobranca& run, const record& header)
{
    // File date and number belong to the run and are stored at once. The name and bank code belong
    // to the titles, so they are returned for ler to copy into each of them.
    run.DataArquivo = header.field(95, 6).date_ddmmyy();
    run.NumeroArquivo = cnab::inteiro_aparado(header.field(109, 5));
    return {header.field(47, 30).trimmed(), header.text(77, 3)};
}

namespace {

// The codes do not mean the same as in the table of bank 224: 15 is a settlement at the notary's
// office here and a rejected write-off there. The tables therefore cannot be merged. Several codes
// share a type, such as 27, 30 and 32.
const std::array<texto_ocorrencia, 28> ocorrencias{{
    {2, "02-Entrada Confirmada", toRetornoEntradaTitulo},
    {3, "03-Entrada Rejeitada", toRetornoRegistroRecusado},
    {6, "06-Liquidação Normal", toRetornoLiquidado},
    {9, "09-Baixado Automaticamente via Arquivo", toRetornoBaixado},
    {10, "10-Baixado conforme instruções da Agência", toRetornoBaixado},
    {11, "11-Em Ser - Arquivo de Títulos pendentes", toRetornoTituloEmSer},
    {12, "12-Abatimento Concedido", toRetornoAbatimentoConcedido},
    {13, "13-Abatimento Cancelado", toRetornoAbatimentoCancelado},
    {14, "14-Vencimento Alterado", toRetornoVencimentoAlterado},
    {15, "15-Liquidação em Cartório", toRetornoLiquidadoEmCartorio},
    {16, "16-Título Pago em Cheque - Vinculado", toRetornoLiquidado},
    {17, "17-Liquidação após baixa ou Título não registrado", toRetornoLiquidadoSemRegistro},
    {18, "18-Acerto de Depositária", toRetornoAcertoDepositaria},
    {19, "19-Confirmação Recebimento Instrução de Protesto", toRetornoRecebimentoInstrucaoProtestar},
    {20, "20-Confirmação Recebimento Instrução Sustação de Protesto", toRetornoRecebimentoInstrucaoSustarProtesto},
    {21, "21-Acerto do Controle do Participante", toRetornoDadosAlterados},
    {22, "22-Título com Pagamento Cancelado", toRetornoBaixaOuLiquidacaoEstornada},
    {23, "23-Entrada do Título em Cartório", toRetornoEncaminhadoACartorio},
    {24, "24-Entrada rejeitada por CEP Irregular", toRetornoRegistroRecusado},
    {27, "27-Baixa Rejeitada", toRetornoComandoRecusado},
    {28, "28-Débito de tarifas/custas", toRetornoDebitoTarifas},
    {30, "30-Alteração de Outros Dados Rejeitados", toRetornoComandoRecusado},
    {32, "32-Instrução Rejeitada", toRetornoComandoRecusado},
    {33, "33-Confirmação Pedido Alteração Outros Dados", toRetornoRecebimentoInstrucaoAlterarDados},
    {34, "34-Retirado de Cartório e Manutenção Carteira", toRetornoRetiradoDeCartorio},
    {35, "35-Desagendamento do débito automático", toRetornoOutrasOcorrencias},
    {68, "68-Acerto dos dados do rateio de Crédito", toRetornoDadosAlterados},
    {69, "69-Cancelamento dos dados do rateio", toRetornoDadosAlterados},
}};

// The columns the three readers share; the reasons and the credit date follow.
const return_layout<TgbTitulo> detalhe_retorno{"237 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  22,   3, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    {  25,   5, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  30,   7, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  37,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  71,  12, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) { ler_ocorrencia(ocorrencias, t, v); } },
    // A zero field is no date; bank 237's credit date then looks elsewhere.
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = zeros_ou_brancos(v) ? 0 : v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 166,   3, [](TgbTitulo& t, const cut& v) { t.LocalPagamento = v.text(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 189,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
}};

}  // namespace

// Our number is read as 12 columns, the number with its digit. With carteira_6 set and wallet 6 in
// the record, the number without its last character replaces SeuNumero: "123456789012" gives
// "12345678901". This overrides what column 38 supplied, so it has to follow the shared columns.
bool ler(TgbCobranca& run, const TStringList& lines, const leitor& l)
{
    // Set by the header handler and used by all details after it; the capture by reference is what
    // connects the two.
    cabecalho c;
    return return_400<TgbTitulo>{
        .checks = checks(run, l.codigo, l.nome),
        .header = [&](const record& header) { c = ler_cabecalho(run, header); },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& t) {
                          t.Cedente.Nome = c.nome;
                          t.Cedente.ContaBancaria.Banco.SetCodigo(c.banco);
                          detalhe_retorno.read(r, t);
                          // Called after the shared columns because the reasons depend on the
                          // occurrence code at 109, which is in the title by now.
                          l.motivos(r, t);
                          // The wallet is a code: a damaged 6 refuses the file.
                          if (l.carteira_6 && cnab::numero_do_codigo_ou_brancos(r.field(22, 3), 0) == 6)
                              t.SeuNumero = Copy(t.NossoNumero, 1, Length(t.NossoNumero) - 1);
                          // The credit date has three sources, tried in order: its own column,
                          // then the occurrence date if the bank allows it, then 0 for none. With
                          // "000000" at 296 and a date at 111, bank 237 takes the one at 111.
                          const cut credito = r.field(296, 6);
                          // Cut from the record again instead of reusing DataOcorrencia, because
                          // this use parses the two-digit year with an argument of its own.
                          const cut ocorrida = r.field(111, 6);
                          if (!zeros_ou_brancos(credito))
                              t.DataCredito = credito.date_ddmmyy();
                          else if (l.credito_da_ocorrencia && !zeros_ou_brancos(ocorrida))
                              t.DataCredito = ocorrida.date_ddmmyy(99);
                          else
                              t.DataCredito = 0;
                      }}},
        .passed_over = "02345678",
    }.read(run, lines);
}

std::string ocorrencia(std::string_view codigo)
{
    return texto_da_ocorrencia(ocorrencias, codigo);
}

}  // namespace cnab400_237

// ---- bank 237 ----

namespace {

using cnab400_237::P;

// The 444-character detail is for the agency that takes the invoice key behind column 400.
bool gravelin(const TgbTitulo& t)
{
    // Upper and lower case are treated alike, but the rest has to match exactly: a blank before or
    // after the name selects the ordinary detail.
    return UpperCase(t.Cedente.ContaBancaria.NomeAgencia) == "GRAVELIN";
}

const record_layout<P> header_237{"237 CNAB 400 header", 400, cnab400_237::header()};
const record_layout<P> detalhe_237{"237 CNAB 400 detalhe", 400, cnab400_237::detalhe()};
// The ordinary 400 columns stay as they are, with the sequence number still at 395, and the
// 44-digit key follows. The line length grows to 400 + 44 = 444.
const record_layout<P> detalhe_237_nfe{"237 CNAB 400 detalhe com chave da NF-e", 444, juntar<P>({
    cnab400_237::detalhe(),
    {{ 401,  44, alfa,  [](const P& p) { return p.item.NumChaveNfe; } }},
})};

// Ties a group of occurrences to the reasons that can come with them. Reason texts are looked up
// by number, so the first two characters have to be digits; they are cut off before the text is
// returned.
struct lista_de_motivos {
    std::vector<int> ocorrencias;
    std::vector<const char*> textos;  // each begins with its two-digit code
};

// The same reason number changes its meaning with the occurrence: 15 is payment by cheque under 6,
// 15 and 17, but an invalid wallet, agency or account under 27. No occurrence stands in more than
// one list, so the order of the lists does not affect the result.
const std::vector<lista_de_motivos> motivos_237{
    {{2}, {
        "00Ocorrência aceita ",
        "01Código do Banco inválido ",
        "17Data de vencimento anterior a data de emissão ",
        "21Espécie do Título inválido ",
        "24Data da emissão inválida ",
        "38Prazo para protesto inválido ",
        "39Pedido para protesto não permitido para título ",
        "43Prazo para baixa e devolução inválido ",
        "45Nome do Sacado inválido ",
        "46Tipo/num. de inscrição do Sacado inválidos ",
        "47Endereço do Sacado não informado ",
        "48CEP irregular ",
        "50CEP referente a Banco correspondente ",
        "53Nº de inscrição do Sacador/avalista inválidos (CPF/CNPJ) ",
        "54Sacador/avalista não informado ",
        "67Débito automático agendado ",
        "68Débito não agendado - erro nos dados de remessa ",
        "69Débito não agendado - Sacado não consta no cadastro de autorizante ",
        "70Débito não agendado - Cedente não autorizado pelo Sacado ",
        "71Débito não agendado - Cedente não participa da modalidade de déb.automático ",
        "72Débito não agendado - Código de moeda diferente de R$ ",
        "73Débito não agendado - Data de vencimento inválida ",
        "75Débito não agendado - Tipo do número de inscrição do sacado debitado inválido ",
        "86Seu número do documento inválido ",
    }},
    {{3}, {
        "02Código do registro detalhe inválido ",
        "03Código da ocorrência inválida ",
        "04Código de ocorrência não permitida para a carteira ",
        "05Código de ocorrência não numérico ",
        "07Agência/conta/Digito - |Inválido ",
        "08Nosso número inválido ",
        "09Nosso número duplicado ",
        "10Carteira inválida ",
        "16Data de vencimento inválida ",
        "18Vencimento fora do prazo de operação ",
        "20Valor do Título inválido ",
        "21Espécie do Título inválida ",
        "22Espécie não permitida para a carteira ",
        "24Data de emissão inválida ",
        "38Prazo para protesto inválido ",
        "44Agência Cedente não prevista ",
        "50CEP irregular - Banco Correspondente ",
        "63Entrada para Título já cadastrado ",
        "68Débito não agendado - erro nos dados de remessa ",
        "69Débito não agendado - Sacado não consta no cadastro de autorizante ",
        "70Débito não agendado - Cedente não autorizado pelo Sacado ",
        "71Débito não agendado - Cedente não participa do débito Automático ",
        "72Débito não agendado - Código de moeda diferente de R$ ",
        "73Débito não agendado - Data de vencimento inválida ",
        "74Débito não agendado - Conforme seu pedido, Título não registrado ",
        "75Débito não agendado – Tipo de número de inscrição do debitado inválido ",
    }},
    {{6, 15, 17}, {
        "00Título pago com dinheiro ",
        "15Título pago com Cheque ",
    }},
    {{9}, {
        "10Baixa Comandada pelo Cliente ",
    }},
    {{10}, {
        "00Baixado Conforme Instruções da Agência ",
        "14Título Protesto",
        "15Título Excluído",
        "16Título Baixado pelo Banco por decurso Prazo",
        "20Título Baixado e transferido para desconto",
    }},
    {{24}, {
        "48CEP Inválido",
    }},
    {{27}, {
        "04Código de ocorrência não permitido para a carteira ",
        "07Agência/Conta/dígito inválidos ",
        "08Nosso número inválido ",
        "10Carteira inválida ",
        "15Carteira/Agência/Conta/nosso número inválidos ",
        "40Título com ordem de protesto emitido ",
        "42Código para baixa/devolução via Telebradesco inválido ",
        "60Movimento para Título não cadastrado ",
        "77Transferência para desconto não permitido para a carteira ",
        "85Título com pagamento vinculado ",
    }},
    {{28}, {
        "03Tarifa de sustação ",
        "04Tarifa de protesto ",
        "08Custas de protesto ",
    }},
    {{30}, {
        "01Código do Banco inválido ",
        "04Código de ocorrência não permitido para a carteira ",
        "05Código da ocorrência não numérico ",
        "08Nosso número inválido ",
        "15Característica da cobrança imcopátivel ",
        "16Data de vencimento inválido ",
        "17Data de vencimento anterior a data de emissão ",
        "18Vencimento fora do prazo de operação ",
        "24Data de emissão Inválida ",
        "29Valor do desconto maior/igual ao valor do Título ",
        "30Desconto a conceder não confere ",
        "31Concessão de desconto já existente ( Desconto anterior ) ",
        "33Valor do abatimento inválido ",
        "34Valor do abatimento maior/igual ao valor do Título ",
        "38Prazo para protesto inválido ",
        "39Pedido de protesto não permitido para o Título ",
        "40Título com ordem de protesto emitido ",
        "42Código para baixa/devolução inválido ",
        "60Movimento para Título não cadastrado ",
        "85Título com Pagamento Vinculado. ",
    }},
    {{32}, {
        "01Código do Banco inválido ",
        "02Código do registro detalhe inválido ",
        "04Código de ocorrência não permitido para a carteira ",
        "05Código de ocorrência não numérico ",
        "07Agência/Conta/dígito inválidos ",
        "08Nosso número inválido ",
        "10Carteira inválida ",
        "15Características da cobrança incompatíveis ",
        "16Data de vencimento inválida ",
        "17Data de vencimento anterior a data de emissão ",
        "18Vencimento fora do prazo de operação ",
        "20Valor do título inválido ",
        "21Espécie do Título inválida ",
        "22Espécie não permitida para a carteira ",
        "24Data de emissão inválida ",
        "28Código de desconto via Telebradesco inválido ",
        "29Valor do desconto maior/igual ao valor do Título ",
        "30Desconto a conceder não confere ",
        "31Concessão de desconto - Já existe desconto anterior ",
        "33Valor do abatimento inválido ",
        "34Valor do abatimento maior/igual ao valor do Título ",
        "36Concessão abatimento - Já existe abatimento anterior ",
        "38Prazo para protesto inválido ",
        "39Pedido de protesto não permitido para o Título ",
        "40Título com ordem de protesto emitido ",
        "41Pedido cancelamento/sustação para Título sem instrução de protesto ",
        "42Código para baixa/devolução inválido ",
        "45Nome do Sacado não informado ",
        "46Tipo/número de inscrição do Sacado inválidos ",
        "47Endereço do Sacado não informado ",
        "48CEP Inválido ",
        "50CEP referente a um Banco correspondente ",
        "53Tipo de inscrição do sacador avalista inválidos ",
        "60Movimento para Título não cadastrado ",
        "85Título com pagamento vinculado ",
        "86Seu número inválido ",
    }},
    {{35}, {
        "81Tentativas esgotadas, baixado ",
        "82Tentativas esgotadas, pendente ",
    }},
};

// Up to five reasons, each new one extending the occurrence's text; the last one read stays.
void motivos(const record& r, TgbTitulo& t)
{
    // Holds the last reason that was added, not the last pair read, so a blank pair between two
    // equal codes does not make the second one count as new.
    std::string ultimo;
    // The five pairs stand at columns 319, 321, 323, 325 and 327.
    for (int de = 319; de <= 327; de += 2) {
        t.MotivoRejeicaoComando = cnab::codigo_aparado(r.field(de, 2));
        // Only a repeat of the latest reason is skipped: "08", "08", "10" adds two texts, while
        // "08", "10", "08" adds three.
        if (t.MotivoRejeicaoComando.empty() || t.MotivoRejeicaoComando == ultimo) continue;
        ultimo = t.MotivoRejeicaoComando;
        // For occurrence 3 and reason 08 this appends " / Nosso número inválido " to the
        // description. Text is added and never replaced, so the description has to be set anew for
        // each title beforehand.
        t.DescricaoOcorrenciaOriginal +=
            " / " + TgbBanco237::VerificaMotivoRejeicaoComando(t.OcorrenciaOriginal, ultimo);
    }
}

}  // namespace

bool TgbBanco237::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The two conditions are exact opposites, so each title gets one detail and never both or
    // none. Lines of 400 and 444 characters can therefore stand in the same file, depending on the
    // agency of each title.
    cnab400_237::gerar(ACobranca, Remessa, header_237,
                       {{detalhe_237, [](const TgbTitulo& t) { return !gravelin(t); }},
                        {detalhe_237_nfe, gravelin}},
                       codigo, nome);
    return true;
}

bool TgbBanco237::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Both options are on: the wallet 6 rule for SeuNumero and the occurrence date in place of a
    // missing credit date.
    return cnab400_237::ler(ACobranca, Retorno, {codigo, nome, true, true, motivos});
}

std::string TgbBanco237::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_237::ocorrencia(sOcorrenciaOriginal);
}

std::string TgbBanco237::VerificaMotivoRejeicaoComando(std::string_view sOcorrencia, std::string_view sMotivo)
{
    const std::string codigo = Trim(sMotivo);
    // A blank reason is no reason and gives an empty text, unlike an unknown one, which gets the
    // general answer at the end.
    if (codigo.empty()) return {};
    const int ocorrencia = cnab::numero_do_codigo(sOcorrencia);
    // Occurrence and reason are compared as numbers, so the leading zero in the table's "03" plays
    // no part in the match.
    const int motivo = cnab::numero_do_codigo(TrimRight(sMotivo));
    for (const auto& l : motivos_237) {
        // Occurrence 28 with reason 3 passes over the lists before its own and finds "Tarifa de
        // sustação " there, without the code in front.
        if (std::find(l.ocorrencias.begin(), l.ocorrencias.end(), ocorrencia) == l.ocorrencias.end()) continue;
        for (const char* texto : l.textos)
            if (StrToInt(std::string_view(texto).substr(0, 2)) == motivo) return texto + 2;
    }
    // Reached both when the occurrence has no list and when its list lacks the reason, such as 50
    // under occurrence 24.
    return " - Outros motivos";
}

void register_TgbBanco237()
{
    TgbBanco237::registrar("TgbBanco237");
}
