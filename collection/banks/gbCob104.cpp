/*
 * Writes and reads the collection files of bank 104, in CNAB 240 (standard and SIGCB) and CNAB
 * 400, and supplies the slip's free field, check digit and printed texts. Records are tables whose
 * rows give a column, a width and a function: remittance rows take text from a title or the run,
 * return rows store a cut of the line into one. GerarRemessa chooses a writer by layout,
 * LerRetorno a reader by the file. Both CNAB 240 variants share gerar_240 and ler_240, and a sigcb
 * flag swaps the tables. The tables are constants; titles, file number and dates live in the
 * caller's TgbCobranca. Failures travel as exceptions.
 */
#include "collection/banks/gbCob104.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;

namespace {

// Kept as three characters of text, because it is compared with the zero-filled code of a title
// and with three columns cut from a return header.
const char* const codigo_104 = "104";
// Serves the slip and the error messages. The file headers carry spellings of their own, so a
// change here does not alter a remittance.
const char* const nome_104 = "Caixa Econ. Federal";

// Also raised for a file that is merely too short: under four lines for CNAB 240, under three for
// CNAB 400.
const char* const retorno_vazio = "O retorno está vazio. Não há dados para processar";

// Thrown by linhas_mensagem when text is still left after the fourth line has been cut.
const char* const limite_mensagem =
    "A quantidade de caractares da mensagem para o boleto ultrapassou o limite de 160 caracteres."
    "\r\n"
    "Observação: São 4 campos de 40 posições para mensagem, caso alguma mensagem ultrapasse o "
    "limite de cada campo, a mensagem é cortada até último espaço e passado o restante para o "
    "próximo campo.";

// The bank code of a title in the form codigo_104 has. Both remittance checks use it to refuse a
// title of another bank.
std::string banco_do_titulo(const TgbTitulo& t)
{
    // Zeros are put in front up to three characters, so a code kept as "1" becomes "001" and is
    // compared as text of equal width.
    return PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

// ---- code tables of the remittances ----

std::string aceite(TAceiteDocumento a)
{
    // Whatever is not adSim, an unset value included, is written as "N".
    return a == adSim ? "A" : "N";
}

// Bank 001's species codes and the insurance policy.
std::string especie_240(TEspecieDocumento e)
{
    // The insurance policy is settled first, and every other species follows bank 001's table. A
    // change to that table therefore changes column 107 of this bank's segment P as well.
    return e == edApoliceSeguro ? std::string("20") : cob001::especie_remessa_240(e);
}

// Segment P, positions 61-62: who prints the slip and who delivers it.
std::string emissao_240(TEmissaoBoleto e, bool sigcb)
{
    // The two digits fill columns 61 and 62 as one raw field. Only ebClienteEmite depends on the
    // variant: "22" in the standard file, "20" in SIGCB.
    switch (e) {
    case ebBancoEmite: return "11";
    case ebClienteEmite: return sigcb ? "20" : "22";
    case ebBancoReemite: return "41";
    case ebBancoNaoReemite: return "52";
    }
    return {};  // no such kind: refused with the record-length error
}

// Used by the standard segment P only; the SIGCB one writes t.Carteira as it stands.
std::string carteira_240(const TgbTitulo& t)
{
    // The upper-case copy serves the comparison alone: "cs" gives "1", while a wallet such as "2"
    // is returned exactly as the title holds it.
    const std::string c = UpperCase(t.Carteira);
    return c == "CS" || c == "CR" ? std::string("1") : t.Carteira;
}

// Decides the protest and write-off codes of segment P together with their day counts. Each code
// and its count must ask this same question, or the record would announce a term without days.
bool depois_do_vencimento(const TgbTitulo& t, TDateTime data)
{
    // Strictly later: a date equal to the due date does not count, and neither does an unset date
    // of 0 when the due date is set.
    return data > t.DataVencimento;
}

// ---- CNAB 240 remittance ----

using R240 = position<TgbTitulo>;

// Written raw into one column by both headers, so each of the three codes must stay one character
// wide. The payer in segment Q has "9" as its third code, and CNAB 400 uses codes of two digits.
value tipo_inscricao_cedente(const R240& r)
{
    return inscricao(r.item.Cedente.TipoInscricao, "1", "2", "3");
}

// Shared by the file and batch headers of the standard variant; SIGCB replaces these columns with
// the code alone.
value codigo_cedente_com_digito(const R240& r)
{
    // Code and digit are joined before the field is filled, so the digit directly follows the
    // code: "1234" and "5" become "12345". An empty digit adds nothing.
    return r.item.Cedente.CodigoCedente + r.item.Cedente.DigitoCodigoCedente;
}

// The caller passes the production text because the variants spell it differently, with and
// without the cedilla and tilde. The test text is common to both.
value literal_remessa(const R240& r, const char* producao)
{
    // Only tmRemessaTeste marks a test file; every other movement type goes out as production.
    return std::string(r.run.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : producao);
}

// Header, segments and trailer of a batch all take columns 4-7 from here, so they carry the same
// number.
value numero_do_lote(const R240& r)
{
    return IntToStr(r.batch);
}

// The lines written before the batch trailer: the count of both trailers.
value linhas_antes_do_trailer(const R240& r)
{
    // The writer's count includes the record being written, and the subtraction takes that one off
    // again. It is a count over the file and not over the batch, so the file header is part of it.
    return IntToStr(r.file_records - 1);
}

// A function and not a constant because two layouts start from it: the standard header and,
// through com_diferencas, the SIGCB one. A row changed here reaches both unless SIGCB replaces it.
// Rows must join without gap or overlap: each starts where the one before ends, and the last, 212
// plus 29, closes at column 240.
std::vector<field<R240>> campos_header_arquivo()
{
    // The account digit is written twice, in columns 71 and 72, and DataArquivo is split into a
    // date at 144 and a time at 152.
    return {
    //  from width  format         value
    {   1,   3, fixed("104") },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    {  18,   1, raw,   tipo_inscricao_cedente },
    {  19,  14, num,   [](const R240& r) { return r.item.Cedente.NumeroCPFCGC; } },
    {  33,  16, num,   codigo_cedente_com_digito },
    {  49,   4, blanks },
    {  53,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, alfa,  [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, alfa,  [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  73,  30, alfa,  [](const R240& r) { return r.item.Cedente.Nome; } },
    { 103,  30, alfa,  [](const R240&) { return "CAIXA ECONOMICA FEDERAL"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R240& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R240& r) { return r.run.DataArquivo; } },
    { 158,   6, num,   [](const R240& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 164,   3, fixed("030") },
    { 167,   5, zeros },
    { 172,  20, blanks },
    { 192,  20, alfa,  [](const R240& r) { return literal_remessa(r, "REMESSA-PRODUCAO"); } },
    { 212,  29, blanks },
    };
}

// Base of both batch headers. The issuer's number takes 15 columns here against 14 in the file
// header, so the fields after it sit one column further right: the agency is at 54 instead of 53,
// the account at 60 instead of 59.
std::vector<field<R240>> campos_header_lote()
{
    // The run's file number appears again here with eight digits, after six in the file header,
    // and DataArquivo fills both date fields, 192 and 200.
    return {
    {   1,   3, fixed("104") },
    {   4,   4, counter, numero_do_lote },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   2, fixed("01") },
    {  12,   2, fixed("00") },
    {  14,   3, fixed("020") },
    {  17,   1, blanks },
    {  18,   1, raw,   tipo_inscricao_cedente },
    {  19,  15, num,   [](const R240& r) { return r.item.Cedente.NumeroCPFCGC; } },
    {  34,  16, num,   codigo_cedente_com_digito },
    {  50,   4, blanks },
    {  54,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  59,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  60,  12, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  72,   1, alfa,  [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  73,   1, alfa,  [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  74,  30, alfa,  [](const R240& r) { return r.item.Cedente.Nome; } },
    { 104,  40, blanks },
    { 144,  40, blanks },
    { 184,   8, num,   [](const R240& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 192,   8, date("ddmmyyyy"), [](const R240& r) { return r.run.DataArquivo; } },
    { 200,   8, date("ddmmyyyy"), [](const R240& r) { return r.run.DataArquivo; } },
    { 208,  33, blanks },
    };
}

// Every segment of the batch opens alike but for its letter.
std::vector<field<R240>> inicio_segmento(const char* letra)
{
    // These rows take columns 1-15, so the rows a segment adds must begin at column 16. The
    // sequence number comes from the writer's position and is not counted here.
    return {
    {   1,   3, fixed("104") },
    {   4,   4, counter, numero_do_lote },
    {   8,   1, fixed("3") },
    {   9,   5, counter, [](const R240& r) { return IntToStr(r.sequence); } },
    {  14,   1, fixed(letra) },
    {  15,   1, blanks },
    };
}

// The main record of a title: account, number, amounts and terms. It is a function because the
// SIGCB segment P starts from the same rows. Interest, discount, protest and write-off are groups
// of a code followed by a date, amount or day count. The rows of a group repeat one condition, so
// it must be changed in all of them together.
std::vector<field<R240>> campos_segmento_p()
{
    // The common opening has to come first, since the second list continues from column 16.
    return juntar<R240>({
    inicio_segmento("P"),
    {
    {  16,   2, num,   [](const R240& r) { return r.item.TipoOcorrenciaInt; } },
    {  18,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  23,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  24,  12, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  36,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  37,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  38,   9, blanks },
    {  47,  11, num,   [](const R240& r) { return r.item.NossoNumero; } },
    {  58,   1, num,   [](const R240& r) { return carteira_240(r.item); } },
    {  59,   1, raw,   [](const R240& r) { return r.run.TipoCobranca == tcSemRegistro ? "2" : "1"; } },
    {  60,   1, fixed("2") },
    {  61,   2, raw,   [](const R240& r) { return emissao_240(r.item.EmissaoBoleto, false); } },
    {  63,  11, num,   [](const R240& r) { return r.item.SeuNumero; } },
    {  74,   4, blanks },
    {  78,   8, date("ddmmyyyy"), [](const R240& r) { return r.item.DataVencimento; } },
    {  86,  15, cents, [](const R240& r) { return r.item.ValorDocumento; } },
    { 101,   5, fixed("00000") },
    { 106,   1, fixed("0") },
    { 107,   2, raw,   [](const R240& r) { return especie_240(r.item.EspecieDocumento); } },
    { 109,   1, raw,   [](const R240& r) { return aceite(r.item.AceiteDocumento); } },
    { 110,   8, date("ddmmyyyy"), [](const R240& r) { return r.item.DataDocumento; } },
    // Interest: a value with its date, or none.
    { 118,   1, raw,   [](const R240& r) { return r.item.ValorMoraJuros > Currency() ? "1" : "4"; } },
    { 119,   8, date("ddmmyyyy"), [](const R240& r) -> value {
           // The date needs both an amount above zero and a date of its own. Interest without a
           // date still gets code "1" and its amount, and only these eight columns go without a
           // value.
           const TgbTitulo& t = r.item;
           if (t.ValorMoraJuros > Currency() && t.DataMoraJuros > 0) return t.DataMoraJuros;
           return {};
       } },
    { 127,  15, cents, [](const R240& r) -> value {
           // The same test as in column 118, so code and amount agree: 1.50 gives "1" with the
           // amount, 0 gives "4" with none.
           if (r.item.ValorMoraJuros > Currency()) return r.item.ValorMoraJuros;
           return {};
       } },
    // Discount: without a date of its own it runs to the due date.
    { 142,   1, raw,   [](const R240& r) { return r.item.ValorDesconto > Currency() ? "1" : "0"; } },
    { 143,   8, date("ddmmyyyy"), [](const R240& r) -> value {
           const TgbTitulo& t = r.item;
           // Without an amount the date is left out even when the title has a DataDesconto, to
           // match the code "0" in column 142.
           if (!(t.ValorDesconto > Currency())) return {};
           // With a discount of 10.00, a due date of 20 May and no discount date, the record gets
           // code "1", 20 May and 10.00.
           return t.DataDesconto > 0 ? t.DataDesconto : t.DataVencimento;
       } },
    { 151,  15, cents, [](const R240& r) -> value {
           // An amount of zero or below counts as no discount, as it does for the code and the
           // date.
           if (r.item.ValorDesconto > Currency()) return r.item.ValorDesconto;
           return {};
       } },
    { 166,  15, cents, [](const R240& r) { return r.item.ValorIOF; } },
    { 181,  15, cents, [](const R240& r) { return r.item.ValorAbatimento; } },
    { 196,   7, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    { 203,  18, alfa,  [](const R240& r) { return r.item.SeuNumero; } },
    { 221,   1, raw,   [](const R240& r) {
           // "1" asks for protest and needs a date after the due date; otherwise "3" is written
           // and the next field has no days.
           return depois_do_vencimento(r.item, r.item.DataProtesto) ? "1" : "3";
       } },
    { 222,   2, num,   [](const R240& r) -> value {
           const TgbTitulo& t = r.item;
           // Without this test a protest date on or before the due date would still be turned into
           // a number of days, beside a code that says there is none.
           if (!depois_do_vencimento(t, t.DataProtesto)) return {};
           // Due on 10 March with protest on 15 March, 5 days go to dias_de_protesto, which
           // prepares them for the two columns.
           return dias_de_protesto(DaysBetween(t.DataProtesto, t.DataVencimento));
       } },
    // Write-off days are a count: one that outgrows the field is refused, never cut.
    { 224,   1, raw,   [](const R240& r) {
           // The same pattern as the protest, with codes of its own: "1" with days, "2" without.
           return depois_do_vencimento(r.item, r.item.DataBaixa) ? "1" : "2";
       } },
    { 225,   3, counter, [](const R240& r) -> value {
           const TgbTitulo& t = r.item;
           if (!depois_do_vencimento(t, t.DataBaixa)) return {};
           // Due on 10 March with write-off on 9 April, the count is 30. Three columns hold up to
           // 999 days.
           return IntToStr(DaysBetween(t.DataBaixa, t.DataVencimento));
       } },
    { 228,   2, fixed("09") },
    { 230,  10, blanks },
    { 240,   1, blanks },
    },
    });
}

// The payer's record, common to both variants and written for every title. It repeats the movement
// code of segment P, so the segments of one title name the same movement.
const record_layout<R240> segmento_q{"104 CNAB 240 segmento Q", 240, juntar<R240>({
    inicio_segmento("Q"),
    {
    {  16,   2, num,   [](const R240& r) { return r.item.TipoOcorrenciaInt; } },
    {  18,   1, num,   [](const R240& r) { return inscricao(r.item.Sacado.TipoInscricao, "1", "2", "9"); } },
    {  19,  15, num,   [](const R240& r) { return r.item.Sacado.NumeroCPFCGC; } },
    {  34,  40, alfa,  [](const R240& r) { return r.item.Sacado.Nome; } },
    {  74,  40, alfa,  [](const R240& r) {
           // Street, number and complement share one field of 40 columns, parted by single blanks.
           // An empty complement leaves just a blank at the end.
           const TgbEndereco& e = r.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 114,  15, alfa,  [](const R240& r) { return r.item.Sacado.Endereco.Bairro; } },
    { 129,   8, alfa_zeros, [](const R240& r) { return r.item.Sacado.Endereco.CEP(); } },
    { 137,  15, alfa,  [](const R240& r) { return r.item.Sacado.Endereco.Cidade; } },
    { 152,   2, num_blanks, [](const R240& r) { return r.item.Sacado.Endereco.Estado(); } },
    { 154,   1, fixed("0") },
    { 155,  15, zeros },
    { 170,  40, blanks },
    { 210,   3, blanks },
    { 213,  20, blanks },
    { 233,   8, blanks },
    },
})};

// Carries the fine and nothing else of the title: the date and amount fields before column 66 are
// zeros. gerar_240 writes it only for a title whose ValMulta is above zero.
const record_layout<R240> segmento_r{"104 CNAB 240 segmento R", 240, juntar<R240>({
    inicio_segmento("R"),
    {
    {  16,   2, num,   [](const R240& r) { return r.item.TipoOcorrenciaInt; } },
    {  18,   1, fixed("0") },
    {  19,   8, zeros },
    {  27,  15, zeros },
    {  42,   1, fixed("0") },
    {  43,   8, zeros },
    {  51,  15, zeros },
    // One digit; any other value fails the record rather than shift it.
    {  66,   1, raw,   [](const R240& r) { return IntToStr(r.item.TipoMulta); } },
    {  67,   8, date("ddmmyyyy"), [](const R240& r) {
           // DataMulta is used as a number of days and not as a date: due on 10 March with
           // DataMulta 1, the fine starts on 11 March.
           return IncDay(r.item.DataVencimento, r.item.DataMulta);
       } },
    {  75,  15, cents, [](const R240& r) { return r.item.ValMulta; } },
    {  90,  10, blanks },
    { 100,  40, blanks },
    { 140,  40, blanks },
    { 180,  50, blanks },
    { 230,  11, blanks },
    },
})};

// The message of segment S: the run's three messages joined with nothing between them, the
// third left out in the SIGCB variant when it only names the variant.
std::string texto_mensagem(const TgbCobranca& run, bool sigcb)
{
    // The outer blanks of each message go before the join, so "A " and " B" give "AB".
    std::string texto = Trim(run.Mensagem1) + Trim(run.Mensagem2);
    // The comparison is exact and made before trimming: only "SIGCB" in capitals and without
    // blanks is taken for the name of the variant, anything else is printed as a message.
    if (!(sigcb && run.Mensagem3 == "SIGCB")) texto += Trim(run.Mensagem3);
    return texto;
}

// Splits the whole message into the four fields of segment S. It depends on the run alone, so each
// call for the same run gives the same four lines.
std::array<std::string, 4> linhas_mensagem(const TgbCobranca& run, bool sigcb)
{
    // A copy to be used up: ExtrairLinhaMensagem removes from it what it has placed, and the
    // messages of the run stay whole.
    std::string texto = texto_mensagem(run, sigcb);
    std::array<std::string, 4> linhas;
    // The order of the calls is the order of the lines, since each one goes on where the one
    // before stopped. Once the text is used up, the remaining lines come out blank.
    for (auto& l : linhas) l = TgbBanco104::ExtrairLinhaMensagem(texto, 40, false);
    // A message that does not fit stops the remittance instead of losing its end.
    if (!texto.empty()) throw std::runtime_error(limite_mensagem);
    return linhas;
}

// Builds segment S for either variant. The flag only decides whether a third message that names
// the variant is left out; the columns are the same.
std::vector<field<R240>> campos_segmento_s(bool sigcb)
{
    // Makes the function for one of the four message fields. Each field splits the message afresh
    // and takes its own line, so the four need not share anything.
    auto linha = [sigcb](int n) {
        // Both values are captured by copy because the function lives on inside the layout after
        // this one has returned; references would dangle.
        return [sigcb, n](const R240& r) -> value { return linhas_mensagem(r.run, sigcb)[n]; };
    };
    // Four fields of 40 columns run from 19 to 178, which is why linhas_mensagem cuts lines of 40.
    // A change of width belongs in both places.
    return juntar<R240>({
    inicio_segmento("S"),
    {
    {  16,   2, fixed("01") },
    {  18,   1, fixed("3") },
    {  19,  40, alfa,  linha(0) },
    {  59,  40, alfa,  linha(1) },
    {  99,  40, alfa,  linha(2) },
    { 139,  40, alfa,  linha(3) },
    { 179,  40, blanks },
    { 219,  22, blanks },
    },
    });
}

// Base of both batch trailers. The record count is the one figure computed here: columns 24-115
// are zeros, so the batch states no totals of titles or amounts.
std::vector<field<R240>> campos_trailer_lote()
{
    return {
    {   1,   3, fixed("104") },
    {   4,   4, counter, numero_do_lote },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, linhas_antes_do_trailer },
    {  24,   6, zeros },
    {  30,  17, zeros },
    {  47,  23, zeros },
    {  70,   6, zeros },
    {  76,  40, zeros },
    { 116, 125, blanks },
    };
}

// The file's records as the bank counts them: the count of the batch trailer again, which
// leaves this trailer itself out.
const record_layout<R240> trailer_arquivo{"104 CNAB 240 trailer de arquivo", 240, {
    {   1,   3, fixed("104") },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R240& r) { return IntToStr(r.batches); } },
    {  24,   6, counter, linhas_antes_do_trailer },
    {  30,   6, blanks },
    {  36, 205, blanks },
}};

// The standard layouts are built once at program start from the functions above and only read
// afterwards. The 240 is the length each record must come to.
const record_layout<R240> header_arquivo{"104 CNAB 240 header de arquivo", 240, campos_header_arquivo()};
const record_layout<R240> header_lote{"104 CNAB 240 header de lote", 240, campos_header_lote()};
const record_layout<R240> segmento_p{"104 CNAB 240 segmento P", 240, campos_segmento_p()};
// With false, a third message reading "SIGCB" is printed like any other text.
const record_layout<R240> segmento_s{"104 CNAB 240 segmento S", 240, campos_segmento_s(false)};
const record_layout<R240> trailer_lote{"104 CNAB 240 trailer de lote", 240, campos_trailer_lote()};

// ---- the SIGCB variant: the standard records with the fields in which it differs ----

const record_layout<R240> header_arquivo_sigcb{"104 CNAB 240 SIGCB header de arquivo", 240,
    com_diferencas(campos_header_arquivo(), {
    {  33,  20, zeros },
    {  53,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,   7, num,   [](const R240& r) { return r.item.Cedente.CodigoCedente; } },
    {  66,   7, zeros },
    { 164,   3, fixed("107") },
    { 192,  20, alfa,  [](const R240& r) { return literal_remessa(r, "REMESSA-PRODUÇÃO"); } },
    })};

// Replaces the issuer and account block. The new rows at 34 and 41 cover columns 34-53, which the
// standard header divides at 50, and those at 60, 66 and 73 cover its account and digits.
// Replacements must cover the old columns exactly, or the record no longer comes to 240.
const record_layout<R240> header_lote_sigcb{"104 CNAB 240 SIGCB header de lote", 240,
    com_diferencas(campos_header_lote(), {
    {  14,   3, fixed("067") },
    {  34,   7, num,   [](const R240& r) { return r.item.Cedente.CodigoCedente; } },
    {  41,  13, zeros },
    {  54,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  59,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  60,   6, zeros },
    {  66,   7, zeros },
    {  73,   1, fixed("0") },
    })};

// The account gives way to the issuer's code in columns 24-30, and the title number grows from 11
// to 17 digits. It now starts at 41 instead of 47 but still ends at 57, so the wallet stays in
// column 58. The slip codes come from the SIGCB side of emissao_240.
const record_layout<R240> segmento_p_sigcb{"104 CNAB 240 SIGCB segmento P", 240,
    com_diferencas(campos_segmento_p(), {
    {  18,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  23,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  24,   7, num,   [](const R240& r) { return r.item.Cedente.CodigoCedente; } },
    {  31,  10, zeros },
    {  41,  17, num,   [](const R240& r) { return r.item.NossoNumero; } },
    {  58,   1, num,   [](const R240& r) { return r.item.Carteira; } },
    {  61,   2, raw,   [](const R240& r) { return emissao_240(r.item.EmissaoBoleto, true); } },
    { 230,  10, zeros },
    })};

// With true, a third message that only names the variant stays off the slip.
const record_layout<R240> segmento_s_sigcb{"104 CNAB 240 SIGCB segmento S", 240, campos_segmento_s(true)};

// What differs from the standard trailer is where the zeros stop: at column 92 instead of 115,
// with blanks from 93 on. The remaining rows only divide the zeros in another way.
const record_layout<R240> trailer_lote_sigcb{"104 CNAB 240 SIGCB trailer de lote", 240,
    com_diferencas(campos_trailer_lote(), {
    {  18,   6, counter, linhas_antes_do_trailer },
    {  24,   6, zeros },
    {  30,  17, zeros },
    {  47,   6, zeros },
    {  53,  17, zeros },
    {  70,   6, zeros },
    {  76,  17, zeros },
    {  93,  31, blanks },
    { 124, 117, blanks },
    })};

// The writer of both variants: it picks the layouts, sets the conditions for the optional segments
// R and S, and leaves numbering and order to remittance_240. It returns true or throws, never
// false.
bool gerar_240(TgbCobranca& run, TStringList& remessa, bool sigcb)
{
    // Cleared before the first check, so a refused run does not leave the lines of an earlier file
    // in the list.
    remessa.Clear();
    // The headers take the issuer from a title, so without titles there is nothing to build them
    // from.
    if (run.Titulos.Count() == 0) throw std::runtime_error("Não há títulos para gerar remessa");
    // Settled once for the file, since the message belongs to the run and not to a title. Three
    // blank messages, or in SIGCB only the name of the variant, mean no segment S at all.
    const bool com_mensagem = !Trim(texto_mensagem(run, sigcb)).empty();
    // Built anew on each call because its layouts and the condition for segment S depend on the
    // arguments. Segments stand in the order P, Q, R, S; P and Q have no condition.
    const remittance_240<TgbTitulo> arquivo{
        .file_header = sigcb ? header_arquivo_sigcb : header_arquivo,
        .batch_header = sigcb ? header_lote_sigcb : header_lote,
        .segments = {{sigcb ? segmento_p_sigcb : segmento_p},
                     {segmento_q},
                     {segmento_r, [](const TgbTitulo& t) { return t.ValMulta > Currency(); }},
                     {sigcb ? segmento_s_sigcb : segmento_s,
                      [com_mensagem](const TgbTitulo& t) {
                          // Only slips that ebBancoEmite has the bank print carry the message; a
                          // reissue by the bank does not. The lines are split by the fields of
                          // segment S, so the length limit matters only when one is written.
                          return com_mensagem && t.EmissaoBoleto == ebBancoEmite;
                      }}},
        .batch_trailer = sigcb ? trailer_lote_sigcb : trailer_lote,
        .file_trailer = trailer_arquivo,
        .check = [](const TgbTitulo& t) {
            // One title of another bank stops the whole remittance, and the error gives its number
            // so that it can be found.
            if (banco_do_titulo(t) != codigo_104)
                throw std::runtime_error(Format("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                                {t.NossoNumero, codigo_104, nome_104}));
        },
    };
    arquivo.write(run, remessa);
    return true;
}

// ---- CNAB 400 remittance ----

using R400 = position<TgbTitulo>;

// One line for the file, with issuer and bank taken from a title. Its own number is fixed at
// 000001 because it is the first record. The date has a year of two digits here, against four in
// CNAB 240.
const record_layout<R400> header_400{"104 CNAB 400 header", 400, {
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const R400&) { return "COBRANCA"; } },
    {  27,  15, num,   [](const R400& r) { return r.item.Cedente.CodigoCedente; } },
    {  42,   1, num,   [](const R400& r) { return r.item.Cedente.DigitoCodigoCedente; } },
    {  43,   4, blanks },
    {  47,  30, alfa,  [](const R400& r) { return r.item.Cedente.Nome; } },
    {  77,   3, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const R400&) { return "C ECON FEDERAL"; } },
    {  95,   6, date("ddmmyy"), [](const R400& r) { return r.run.DataArquivo; } },
    { 101, 289, blanks },
    { 390,   5, num,   [](const R400& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 395,   6, fixed("000001") },
}};

// The instruction lines as one text, two blanks where each line ended.
std::string instrucoes_400(const TgbTitulo& t)
{
    // Each line is followed by two blanks, the last one too: "A" and "B" give "A  B  ". The result
    // goes into a field of 30 columns.
    std::string texto;
    for (const std::string& l : t.Instrucoes) texto += l + "  ";
    return texto;
}

// The one record per title of CNAB 400. Columns 161-218 are zeros, so interest, discount, IOF and
// rebate amounts held by the title do not go into this layout. The check digit in column 73 is
// computed from the title's number while the record is written and is not read from a stored
// field.
const record_layout<R400> detalhe_400{"104 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const R400& r) { return inscricao(r.item.Cedente.TipoInscricao, "01", "02", "03"); } },
    {   4,  14, num,   [](const R400& r) { return r.item.Cedente.NumeroCPFCGC; } },
    {  18,  15, num,   [](const R400& r) { return r.item.Cedente.CodigoCedente; } },
    {  33,   1, num,   [](const R400& r) { return r.item.Cedente.DigitoCodigoCedente; } },
    {  34,   2, blanks },
    {  36,   2, fixed("00") },
    {  38,  25, alfa,  [](const R400& r) { return r.item.SeuNumero; } },
    {  63,  10, num,   [](const R400& r) { return r.item.NossoNumero; } },
    {  73,   1, num,   [](const R400& r) { return TgbBanco104::CalcularDigitoNossoNumero(r.item); } },
    {  74,   3, blanks },
    {  77,  30, alfa,  [](const R400& r) { return instrucoes_400(r.item); } },
    { 107,   2, num,   [](const R400& r) { return r.item.Carteira; } },
    { 109,   2, num,   [](const R400& r) { return r.item.TipoOcorrenciaInt; } },
    { 111,  10, alfa,  [](const R400& r) { return r.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const R400& r) { return r.item.DataVencimento; } },
    { 127,  13, cents, [](const R400& r) { return r.item.ValorDocumento; } },
    { 140,   3, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   5, zeros },
    { 148,   2, fixed("09") },
    { 150,   1, fixed("N") },
    { 151,   6, date("ddmmyy"), [](const R400& r) { return r.item.DataDocumento; } },
    { 157,   4, blanks },
    { 161,  13, zeros },
    { 174,   6, zeros },
    { 180,  13, zeros },
    { 193,  13, zeros },
    { 206,  13, zeros },
    { 219,   2, num,   [](const R400& r) { return inscricao(r.item.Sacado.TipoInscricao, "01", "02", "03"); } },
    { 221,  14, num,   [](const R400& r) { return r.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const R400& r) { return r.item.Sacado.Nome; } },
    { 275,  40, alfa,  [](const R400& r) {
           // Joined as in segment Q, and again limited to 40 columns.
           const TgbEndereco& e = r.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 315,  12, alfa,  [](const R400& r) { return r.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const R400& r) { return r.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const R400& r) { return r.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const R400& r) { return r.item.Sacado.Endereco.Estado(); } },
    { 352,   6, zeros },
    { 358,  10, zeros },
    { 368,  22, blanks },
    { 390,   2, fixed("00") },
    { 392,   2, fixed("00") },
    { 394,   1, fixed("1") },
    { 395,   6, counter, [](const R400& r) { return IntToStr(r.sequence); } },
}};

// Takes its number from the same sequence as the details, so it must be written after them.
const record_layout<R400> trailer_400{"104 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 393, blanks },
    { 395,   6, counter, [](const R400& r) { return IntToStr(r.sequence); } },
}};

// ---- texts of the return codes ----

struct ocorrencia {
    // Held as a number because the file's two characters are converted before the search: "02" is
    // found as 2.
    int codigo;
    const char* texto;
    // Later steps go by this type and not by the code. It decides whether a reason for refusal is
    // looked up for the title.
    TTipoOcorrencia tipo;
};

// CNAB 240, segment T of the standard variant.
const ocorrencia ocorrencias_240[] = {
    {2, "02-Entrada Confirmada", toRetornoRegistroConfirmado},
    {3, "03-Entrada Regeitada", toRetornoRegistroRecusado},
    {6, "06-Liquidação", toRetornoLiquidado},
    {9, "09-Baixa", toRetornoBaixado},
    {12, "12-Conf. Receb. Instr. de Abtimento", toRetornoRecebimentoInstrucaoConcederAbatimento},
    {13, "13-Conf. Receb. Instr. de Canc. de Abtimento", toRetornoRecebimentoInstrucaoCancelarAbatimento},
    {14, "14-Conf. Receb. Instrução de Vencimento", toRetornoRecebimentoInstrucaoAlterarVencimento},
    {17, "17-Liquidação Após Baixa ou Liquidação Título Não Registrado", toRetornoLiquidado},
    {19, "19-Confirmação Recebimento Instrução de Protesto", toRetornoRecebimentoInstrucaoProtestar},
    {20, "20-Confirmação Recebimento Instrução de Sustação/Cancelamento de Protesto",
     toRetornoRecebimentoInstrucaoSustarProtesto},
    {23, "23-Remessa a Cartório (Aponte em Cartório)", toRetornoEncaminhadoACartorio},
    {24, "24- Retirada de Cartório e Manutenção em Carteira", toRetornoRetiradoDeCartorio},
    {25, "25-Protestado e Baixado (Baixa por Ter Sido Protestado)", toRetornoProtestado},
    {26, "26-Instrução Rejeitada", toRetornoComandoRecusado},
    {27, "27-Confirmação do Pedido de Alteração de Outros Dados", toRetornoRecebimentoInstrucaoAlterarDados},
    {28, "28-Débito de Tarifas/Custas", toRetornoDebitoTarifas},
    {30, "30-Alteração de Dados Rejeitada", toRetornoRegistroRecusado},
    {43, "43-Estorno de Protesto/Sustação", toRetornoProtestoOuSustacaoEstornado},
    {44, "44-Estorno de Protesto/Sustação", toRetornoBaixaOuLiquidacaoEstornada},
    {45, "45-Alteração de dados", toRetornoDadosAlterados},
};

// The SIGCB variant (segments T and W): the standard table without these codes ...
const int sem_ocorrencia_sigcb[] = {17, 23, 24, 43};
// ... and with these texts.
const ocorrencia ocorrencias_sigcb[] = {
    {3, "03-Entrada Rejeitada", toRetornoRegistroRecusado},
    {14, "14-Conf. Receb. Instrução de Alteração Vencimento", toRetornoRecebimentoInstrucaoAlterarVencimento},
};

// Both variants; each text begins with its code.
const auto motivos_240 = std::to_array<const char*>({
    "01 - Codigo do banco invalido", "02 - Código do registro invalido",
    "03 - Código do segmento invalido", "04 - Código do movimento invalido nao permitido a carteira",
    "05 - Código de movimento invalido", "06 - Tipo/numero de inscricao do cedente invalidos",
    "07 - Agência/Conta/DV invalido", "08 - Nosso numero invalido", "09 - Nosso numero duplicado",
    "10 - Carteira invalida", "11 - Data de Geracao Invalida", "12 - Tipo de documento invalido",
    "13 - Identificacao da emissao do bloqueto invalida",
    "14 - Identificacao da distribuicao do bloqueto invalida",
    "15 - Caracteristicas da cobrança incompativeis", "16 - Data de vencimento invalida",
    "17 - Dt. Vencto anterior a Dt. Emissao", "18 - Vencto fora do prazo de operacao",
    "19 - Tit. a cargo de bco corr, vencto inf. a xx", "20 - Valor do titulo invalido",
    "21 - Especie do titulo invalida", "22 - Especie nao permitida para a carteira",
    "23 - Aceite invalido", "24 - Data da emissao invalida",
    "25 - Data da emissao posterior a data de entrada", "26 - Codigo de juros de mora invalido",
    "27 - Valor/Taxa de juros de mora invalido", "28 - Codigo do desconto invalido",
    "29 - Valor do desconto maior ou igual ao valor do titulo",
    "30 - Desconto a conceder nao confere", "31 - Ja existe desconto anterior",
    "32 - Valor do IOF invalido", "33 - Valor do abatimento invalido",
    "34 - Valor do abatimento maior ou igual ao valor do titulo",
    "35 - Abatimento a conceder nao confere", "36 - Ja existe desconto anterior",
    "37 - Codigo para protesto invalido", "38 - Prazo para protesto invalido",
    "39 - Ped. protesto nao permitido para titulo", "40 - Titulo com ordem de protesto emitida",
    "41 - Ped Cancel/Sust p/tit s/instr prot", "42 - Codigo para baixa/devolucao invalido",
    "43 - Prazo para baixa/devolucao invalido", "44 - Codigo da moeda invalido",
    "45 - Nome do sacado nao informado", "46 - Tipo/numero de inscricao do sacado invalidos",
    "47 - Endereco do sacado não informado", "48 - CEP invalido",
    "49 - CEP sem praca de cobranca (nao localizado)", "50 - CEP referente a banco correspondente",
    "51 - CEP incompativel com UF", "52 - Unidade da federacao invalida",
    "53 - Tipo/numero de inscricao do sacador/avalista invalidos",
    "54 - Sacador Avalista nao informado", "55 - N.Num. no banco corresp. nao informado",
    "56 - Codigo do BCO corresp. nao informado", "57 - Codigo da multa invalido",
    "58 - Data da multa invalida", "59 - Valor/Percentual da multa invalido",
    "60 - Movimento para titulo nao cadastrado", "61 - Agencia cobradora invalida",
    "62 - Tipo de impressao invalido", "63 - Entrada para titulo ja cadastrado",
    "64 - Entrada invalida para cobranca caucionda", "65 - CEP do sacado nao encontrado",
    "66 - Agencia cobradora nao encontrada", "67 - Agencia cedente nao encontrada",
    "68 - Movimentacao invalida para o titulo", "69 - Alteracao de dados invalida",
    "70 - Apelido do cliente nao cadastrado", "71 - Erro na composição do arquivo",
    "72 - Lote de servico invalido", "73 - Codigo do cedente invalido",
    "74 - Cedente nao pertence a cobranca eletronica/apelido nao confere com cedente",
    "75 - Nome da empresa invalido", "76 - Nome do banco invalido",
    "77 - Codigo da remessa invalido", "78 - Data/Hora de geracao do arquivo invalida",
    "79 - Numero sequencial do arquivo invalido",
    "80 - Numero da versao do Layout do arquivo/lote invalido",
    "81 - Literal 'REMESSA-TESTE' valida somente para fase de testes",
    "82 - Literal 'REMESSA-TESTE' obrigatorio para fase de testes",
    "83 - Tipo/numero de inscricao da empresa invalidos", "84 - Tipo de operacao invalido",
    "85 - Tipo de servico invalido", "86 - Forma de lancamento invalido",
    "87 - Numero da remessa invalido", "88 - Numero da remessa menor/igual que da remessa anterior",
    "89 - Lote de servico divergente", "90 - Numero sequencial do registro invalido",
    "91 - Erro na sequência de segmento do registro detalhe",
    "92 - Código de movimento divergente entre grupo de segmentos",
    "93 - Quantidade de registros no lote invalido",
    "94 - Quantidade de registros no lote divergente",
    "95 - Quantidade de lotes do arquivo invalido", "96 - Quantidade de lotes no arquivo divergente",
    "97 - Quantidade de registros no arquivo invalido",
    "98 - Quantidade de registros no arquivo divergente", "99 - Codigo de DDD Inválido",
});

// SIGCB: the codes of two letters, looked up before the numbers. Blanks as the bank writes them.
const auto motivos_sigcb = std::to_array<const char*>({
    "AA - Cód Desconto Preenchido, Obrig Data e Valor/Perc ",
    "AB - Cod Desconto Obrigatório p/ Cód Mov = 7 ", "AC - Forma de Cadastramento Inválida ",
    "AD - Data de Desconto deve estar em Ordem Crescente ",
    "AE - Data de Desconto é Posterior a Data de Vencimento ",
    "AF - Título não está com situação “Em Aberto” ", "AG  Título já está Vencido / Vencendo ",
    "AH - Não existe desconto a ser cancelado ",
    "AI - Data solicitada p/ Prot/Dev é anterior a data atual ", "AJ - Código do Sacado Inválido ",
    "AK - Número da Parcela Invalida ou Fora de Sequencia ", "AL - Estorno de Envio Não Permitido ",
    "AM - Nosso Numero Fora de Sequencia ", "VA - Arq.Ret.Inexis. P/ Redisp. Nesta Dt/Nro ",
    "VB - Registro Duplicado ", "VC  Cedente deve ser padrão CNAB240 ",
    "VD - Ident. Banco Sacado Inválida ", "VE  Num Docto Cobr Inválido ",
    "VF - Vlr/Perc a ser concedido inválido ", "VG - Data de Inscrição Inválida ",
    "VH - Data Movto Inválida ", "VI - Data Inicial Inválida  ", "VJ - Data Final Inválida ",
    "VK - Banco de Sacado já cadastrado ", "VL - Cedente não cadastrado ",
    "VM - Número de Lote Duplicado ", "VN - Forma de Emissão de Bloqueto Inválida ",
    "VO - Forma Entrega Bloqueto Inválida p/ Emissão via Banco ",
    "VP - Forma Entrega Bloqueto Invalida p/ Emissão via Cedente ",
    "VQ - Opção para Endosso Inválida ", "VR - Tipo de Juros ao Mês Inválido ",
    "VS - Percentual de Juros ao Mês Inválido ", "VT - Percentual / Valor de Desconto Inválido ",
    "VU - Prazo de Desconto Inválido ", "VV - Preencher Somente Percentual ou Valor ",
    "VW - Prazo de Multa Invalido ", "VX - Perc. Desconto tem que estar em ordem decrescente ",
    "VY - Valor Desconto tem que estar em ordem descrescente  ",
    "VZ - Valor Desconto tem que estar em ordem descrescente ",
    "WA - Vlr Contr p/ aquisição de Bens Inválid ", "WB - Vlr Contr p/ Fundo de Reserva Inválid ",
    "WC - Vlr Rend. Aplicações Financ Inválido ", "WD - Valor Multa/Juros Monetarios Inválido ",
    "WE - Valor Premios de Seguro Inválido", "WF  Valor Custas Judiciais Inválido ",
    "WG - Valor Reembolso de Despesas Inválido ", "WH - Valor Outros Inválido ",
    "WI  Valor de Aquisição de Bens Inválido ", "WJ - Valor Devolvido ao Consorciado Inválido ",
    "WK - Vlr Desp. Registro de Contrato Inválido ", "WL - Valor de Rendimentos Pagos Inválido ",
    "WM - Data de Descrição Inválida ", "WN - Valor do Seguro Inválido ",
    "WO - Data de Vencimento Inválida ", "WP - Data de Nascimento Inválida ",
    "WQ - CPF/CNPJ do Aluno Inválido ", "WR - Data de Avaliação Inválida ",
    "WS - CPF/CNPJ do Locatario Inválido ", "WT - Literal da Remessa Inválida ",
    "WU - Tipo de Registro Inválido ", "WV - Modelo Inválido ",
    "WW - Código do Banco de Sacados Inválido ", "WX - Banco de Sacados não Cadastrado ",
    "WY - Qtde dias para Protesto tem que estar entre 2 e 90 ",
    "WZ - Não existem Sacados para este Banco ", "XA - Preço Unitario do Produto Inválido ",
    "XB - Preço Total do Produto Inválido ", "XC - Valor Atual do Bem Inválido ",
    "XD - Quantidade de Bens Entregues Inválido ", "XE - Quantidade de Bens Distribuidos Inválido ",
    "XF - Quantidade de Bens não Distribuidos Inválido ",
    "XG - Número da Próxima Assembléia Inválido ", "XH - Horario da Próxima Assembléia Inválido ",
    "XI - Data da Próxima Assembléia Inválida ", "XK - Número de Desistentes Excluidos Inválido ",
    "XL - Número de Quitados Inválido ", "XM - Número de Contemplados Inválido ",
    "XN - Número de não Contemplados Inválido ", "XO - Data da Última Assembléia Inválida ",
    "XP  Quantidade de Prestações Inválida ", "XQ - Data de Vencimento da Parcela Inválida ",
    "XR - Valor da Amortização Inválida ", "XS - Código do Personalizado Inválido ",
    "XT - Valor da Contribuição Inválida ", "XU - Percentual da Contribuição Inválido ",
    "XV - Valor do Fundo de Reserva Inválido ",
    "XW - Número Parcela Inválido ou Fora de Sequência ",
    "XX - Percentual Fundo de Reserva Inválido ",
    "XY - Prz Desc/Multa Preenchido, Obrigat.Perc. ou Valor ",
    "XZ - Valor Taxa de Administração Inválida ", "YA  Data de Juros Inválida ou Não Informada ",
    "YB - Data Desconto Inválida ou Não Informada ", "YC - E-mail Inválido ",
    "YD - Código de Ocorrência Inválido ", "YE - Sacado já Cadastrado (Banco de Sacados) ",
    "YF - Sacado não Cadastrado (Banco de Sacados) ", "YG - Remessa Sem Registro Tipo 9 ",
    "YH - Identificação da Solicitação Inválida ", "YI - Quantidade Bloquetos Solicitada Inválida ",
    "YJ - Trailler do Arquivo não Encontrado ", "YK - Tipo Inscrição do Responsable Inválido ",
    "YL - Número Inscrição do Responsable Inválido ", "YM - Ajuste de Vencimento Inválido ",
    "YN - Ajuste de Emissão Inválido ", "YO - Código de Modelo Inválido ",
    "YP - Vía de Entrega Inválido ", "YQ - Espécie Banco de Sacado Inválido ",
    "YR - Aceite Banco de Sacado Inválido ", "YS - Sacado já Cadastrado ",
    "YT - Sacado não Cadastrado ", "YU - Número do Telefone Inválido ",
    "YV - CNPJ do Condomínio Inválido", "YW - Indicador de Registro de Título Inválido ",
    "YX - Valor da Nota Inválido ", "YY - Qtde de dias para Devolução tem que estar entre 5 e 120 ",
    "YZ - Quantidade de Produtos Inválida ", "ZA - Perc. Taxa de Administração Inválido ",
    "ZB - Valor do Seguro Inválido ", "ZC - Percentual do Seguro Inválido ",
    "ZD - Valor da Diferença da Parcela Inválido ", "ZE - Perc. Da Diferença da Parcela Inválido ",
    "ZF - Valor Reajuste do Saldo de Caixa Inválido ",
    "ZG - Perc. Reajuste do Saldo de Caixa Inválido  ", "ZH - Valor Total a Pagar Inválido ",
    "ZI - Percentual ao Total a Pagar Inválido ", "ZJ  Valor de Outros Acréscimos Inválido ",
    "ZK - Perc. De Outros Acréscimos Inválido ", "ZL - Valor de Outras Deduções Inválido ",
    "ZM - Perc. De Outras Deduções Inválido ", "ZN - Valor da Contribuição Inválida ",
    "ZO - Percentual da Contribuição Inválida ", "ZP - Valor de Juros/Multa Inválido ",
    "ZQ - Percentual de Juros/Multa Inválido ", "ZR - Valor Cobrado Inválido ",
    "ZS - Percentual Cobrado Inválido ", "ZT - Valor Disponibilizado em Caixa Inválido ",
    "ZU - Valor Depósito Bancario Inválido ", "ZV - Valor Aplicações Financieras Inválido ",
    "ZW - Data/Valor Preenchidos, Obrigatório Dódigo Desconto ",
    "ZX - Valor Cheques em Cobrança Inválido ",
    "ZY - Desconto c/ valor Fixo, Obrigatório Valor do Título ",
    "ZZ - Código Movimento Inválido p/ Segmento Y8 ",
});

// CNAB 400, rejected titles; each text begins with its code.
const auto motivos_400 = std::to_array<const char*>({
    "01 - Movimento sem Cedente Correspondente", "02 - Movimento sem Titulo Correspondente",
    "08 - Movimento para Titulo já com Movimentacao no dia",
    "09 - Nosso Numero nao Pertence ao Cedente", "10 - Inclusao de Titulo ja Existente",
    "12 - Movimento  Duplicado",
    "13 - Entrada Invalida para Cobranca Caucionada (Cedente nao possui conta Caucao)",
    "20 - CEP do Sacado nao Encontrado (Nao foi possivel a Determinacao da Agencia Cobradora para o Titulo)",
    "21 - Agencia Cobradora nao Encontrada (Agencia Designada para Cobradora nao Cadastrada no Sistema)",
    "45 - Data de Vencimento com prazo mais de 1 ano",
    "49 - Movimento Invalido para Titulo Baixado/Liquidado",
    "50 - Movimento Invalido para Titulo Protestado",
    "54 - Faixa de CEP da Agencia Cobradora nao Abrange CEP do Sacado",
    "55 - Titulo ja com Opcao de Devolucao", "56 - Processo de Protesto em Andamento",
    "57 - Titulo ja com Opcao de Protesto", "58 - Processo de Devolucao em Andamento",
    "59 - Novo Prazo p/ Protesto/ Devolucao Invalido",
    "76 - Alteracao de Prazo de Protesto Invalida",
    "77 - Alteracao de  Prazo  de  Devolução  Inválida", "81 - CEP  do  Sacado  Inválido",
    "82 - CGC/CPF  do  Sacado  Inválido  (Dígito  não  Confere)",
});

// Guards the tables against a lost comma: two neighbouring strings would silently become one
// entry, and two codes would then share one text. An entry added on purpose needs its number
// changed here.
static_assert(motivos_240.size() == 99 && motivos_sigcb.size() == 142 && motivos_400.size() == 22);

// Finds text and type of an occurrence, or nullptr for a code the variant does not know. The
// pointer leads into a constant table, so callers may keep it and must not free it.
const ocorrencia* ocorrencia_240(int codigo, bool sigcb)
{
    if (sigcb) {
        // The excluded codes come first, because the common table does hold them: 17 is a
        // liquidation in the standard variant and unknown in SIGCB.
        for (int c : sem_ocorrencia_sigcb)
            if (c == codigo) return nullptr;
        // Searched before the common table, since 3 and 14 stand in both and the first match wins.
        for (const auto& o : ocorrencias_sigcb)
            if (o.codigo == codigo) return &o;
    }
    for (const auto& o : ocorrencias_240)
        if (o.codigo == codigo) return &o;
    return nullptr;
}

// The occurrence of columns 16-17 of a T record (or a W record of the SIGCB variant).
void ler_ocorrencia_240(TgbTitulo& t, const cut& v, bool sigcb)
{
    // The code is kept as it came, so the caller can still see it when no table knows it.
    t.OcorrenciaOriginal = v.text();
    if (const ocorrencia* o = ocorrencia_240(cnab::numero_do_codigo(t.OcorrenciaOriginal), sigcb)) {
        t.DescricaoOcorrenciaOriginal = o->texto;
        t.TipoOcorrencia = o->tipo;
    } else {
        // An unknown code stays readable: a SIGCB record with 17 gets "17- Ocorrencia não
        // tratada". The type is set as well, so the reason fields read later find a definite
        // value.
        t.DescricaoOcorrenciaOriginal = t.OcorrenciaOriginal + "- Ocorrencia não tratada";
        t.TipoOcorrencia = toRetornoOutrasOcorrencias;
    }
}

// The text for a reason that no table holds; it keeps the code, as in "00 - Outros motivos".
std::string outros_motivos(std::string_view codigo)
{
    return std::string(codigo) + " - Outros motivos";
}

// Text for a numeric reason: "08" is looked up as 8 and gives "08 - Nosso numero invalido". The
// result is never empty, because an unknown code falls back to outros_motivos.
std::string motivo_240(std::string_view codigo)
{
    int numero = 0;  // letters count as 0; a blank before a digit is a digit lost
    // The number counts only if the conversion succeeded. Otherwise 0 is looked up, which no entry
    // has, so "ZZ" ends as "ZZ - Outros motivos".
    const std::string texto = texto_do_numero(motivos_240, cnab::codigo_numerico(codigo, numero) ? numero : 0);
    return texto.empty() ? outros_motivos(codigo) : texto;
}

// "VB" is found among the letters. "08" is not, so it goes on to the numeric table and from there,
// if need be, to the general text.
std::string motivo_sigcb(std::string_view codigo)
{
    const std::string letras = texto_do_codigo(motivos_sigcb, codigo);
    return letras.empty() ? motivo_240(codigo) : letras;
}

// Asks for the type, so it holds for several codes: 03, 26 and 30 in the standard CNAB 240 table,
// 99 in CNAB 400. ler_ocorrencia_240 or ocorrencia_400 must have set the type before.
bool recusado(const TgbTitulo& t)
{
    return t.TipoOcorrencia == toRetornoRegistroRecusado || t.TipoOcorrencia == toRetornoComandoRecusado;
}

// The SIGCB rule for looking up a reason. Confirmed entries are included, while a refused
// instruction (26) is not, unlike in recusado.
bool confirmado_ou_recusado(const TgbTitulo& t)
{
    return t.TipoOcorrencia == toRetornoRegistroConfirmado || t.TipoOcorrencia == toRetornoRegistroRecusado;
}

// ---- return readers ----

// A field of zeros or blanks is no date, as in the CNAB 240 return.
TDateTime data_400(const cut& v)
{
    return zeros_ou_brancos(v) ? 0 : v.date_ddmmyy();
}

// The remitting company of the file header, as every title gets it. The standard variant also
// sets the account, which the header does not hold.
const return_layout<TgbCedente> header_arquivo_retorno{"104 CNAB 240 retorno header de arquivo", 240, {
    {   1,   3, [](TgbCedente& c, const cut& v) { c.ContaBancaria.Banco.SetCodigo(v.text()); } },
    {  18,   1, [](TgbCedente& c, const cut& v) { c.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    {  19,  14, [](TgbCedente& c, const cut& v) { c.NumeroCPFCGC = v.text(); } },
    {  53,   5, [](TgbCedente& c, const cut& v) { c.ContaBancaria.CodigoAgencia = v.text(); } },
    {  58,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoAgencia = v.text(); } },
    {  73,  30, [](TgbCedente& c, const cut& v) { c.Nome = v.trimmed(); } },
}};

// The order of the rows matters: the second one tests what the first has just stored. Both read
// the file header line, after header_arquivo_retorno has taken the common fields.
const return_layout<TgbCedente> codigo_cedente_padrao{"104 CNAB 240 retorno código do cedente", 240, {
    {  33,  20, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
    // A code of zeros only: the bank put it beside the agency.
    {  59,   6, [](TgbCedente& c, const cut& v) {
          // The search is for any digit from 1 to 9, so a field of blanks counts as empty just
          // like one of zeros, and columns 59-64 are used instead.
          if (c.CodigoCedente.find_first_of("123456789") == std::string::npos)
              c.CodigoCedente = v.text();
      } },
}};

// Goes straight to columns 59-64. Columns 33-52 are not consulted, and the SIGCB remittance header
// fills them with zeros.
const return_layout<TgbCedente> codigo_cedente_sigcb{"104 CNAB 240 SIGCB retorno código do cedente", 240, {
    {  59,   6, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
}};

// Stores into the run and not into a title: the file number and date the caller had set are
// replaced by those of the return.
const return_layout<TgbCobranca> header_lote_retorno{"104 CNAB 240 retorno header de lote", 240, {
    { 184,   8, [](TgbCobranca& c, const cut& v) { c.NumeroArquivo = inteiro_ou_zero(v); } },
    { 192,   8, [](TgbCobranca& c, const cut& v) { c.DataArquivo = data_ddmmyyyy_ou_zero(v); } },
}};

// Segment T: what both variants read alike ...
const return_layout<TgbTitulo> segmento_t_retorno{"104 CNAB 240 retorno segmento T", 240, {
    {  74,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = data_ddmmyyyy_ou_zero(v); } },
    {  82,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = valor_ou_zero(v); } },
    { 133,   1, [](TgbTitulo& t, const cut& v) { t.Sacado.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    { 134,  15, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    { 149,  40, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    { 199,  15, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = valor_ou_zero(v); } },
}};

// ... and what each reads its own way. The occurrence comes before the reason that depends on it.
const return_layout<TgbTitulo> segmento_t_padrao{"104 CNAB 240 retorno segmento T padrão", 240, {
    {  16,   2, [](TgbTitulo& t, const cut& v) { ler_ocorrencia_240(t, v, false); } },
    // Only a refusal brings a reason.
    { 214,   2, [](TgbTitulo& t, const cut& v) {
          // An occurrence "03" with reason "08" gets the text of 08. An occurrence "06" leaves
          // MotivoRejeicaoComando untouched, whatever stands in these columns.
          if (recusado(t)) t.MotivoRejeicaoComando = motivo_240(v.text());
      } },
    {  47,  11, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 113,  18, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
}};

// Differs from the standard table in where the numbers stand, 17 columns from 40 and 11 from 59,
// and in how the reason is treated. The occurrence must stay the first row, because the reason row
// asks for the type it sets.
const return_layout<TgbTitulo> segmento_t_sigcb{"104 CNAB 240 SIGCB retorno segmento T", 240, {
    {  16,   2, [](TgbTitulo& t, const cut& v) { ler_ocorrencia_240(t, v, true); } },
    { 214,   2, [](TgbTitulo& t, const cut& v) {
          // The raw code is stored first and replaced by a text only for confirmed or refused
          // entries: "03" with "VB" gives the text of VB, while "06" with "04" leaves just "04".
          t.MotivoRejeicaoComando = v.text();
          if (confirmado_ou_recusado(t)) t.MotivoRejeicaoComando = motivo_sigcb(v.text());
      } },
    {  40,  17, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  59,  11, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
}};

// Adds amounts and payment dates to the title its T has opened. It reads no occurrence, so the one
// from segment T stands. Both variants use it, and cob104::segmento_u hands it to other code.
const return_layout<TgbTitulo> segmento_u_retorno{"104 CNAB 240 retorno segmento U", 240, {
    {  18,  15, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = valor_ou_zero(v); } },
    {  33,  15, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = valor_ou_zero(v); } },
    {  48,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = valor_ou_zero(v); } },
    {  63,  15, [](TgbTitulo& t, const cut& v) { t.ValorIOF = valor_ou_zero(v); } },
    { 108,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = valor_aparado_ou_zero(v); } },
    { 123,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = valor_aparado_ou_zero(v); } },
    { 138,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ddmmyyyy_ou_zero(v); } },
    { 146,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ddmmyyyy_ou_zero(v); } },
}};

// Segment W: how the bank took the remittance.
const return_layout<TgbTitulo> segmento_w_padrao{"104 CNAB 240 retorno segmento W", 240, {
    {  16,   2, [](TgbTitulo& t, const cut& v) {
          // The raw code is the sole trace of an occurrence other than 1 or 2, for which only the
          // type is set below.
          t.OcorrenciaOriginal = v.text();
          // The codes mean something else here than in segment T: 2 is a refused remittance, in a
          // T record a confirmed entry. That is why ocorrencias_240 is not used.
          switch (cnab::numero_do_codigo(t.OcorrenciaOriginal)) {
          case 1:
              t.DescricaoOcorrenciaOriginal = "01-Remessa Processada";
              t.TipoOcorrencia = toRemessaProcessada;
              break;
          case 2:
              t.DescricaoOcorrenciaOriginal = "02-Remessa Recusada";
              t.TipoOcorrencia = toRemessaRejeitada;
              break;
          default: t.TipoOcorrencia = toRetornoOutrasOcorrencias;
          }
      } },
}};

// Unlike the standard W record, this one shares the occurrence table of segment T and has a reason
// in columns 29-30. The reason is stored only for confirmed or refused entries; the raw code is
// not kept otherwise.
const return_layout<TgbTitulo> segmento_w_sigcb{"104 CNAB 240 SIGCB retorno segmento W", 240, {
    {  16,   2, [](TgbTitulo& t, const cut& v) { ler_ocorrencia_240(t, v, true); } },
    {  29,   2, [](TgbTitulo& t, const cut& v) {
          if (confirmado_ou_recusado(t)) t.MotivoRejeicaoComando = motivo_sigcb(v.text());
      } },
}};

// Handed to the header checks of both readers as a function that makes the message, so its
// signature must fit theirs.
std::string nao_e_do_banco()
{
    return Format("Este não é um retorno de cobrança do banco %s - %s", {codigo_104, nome_104});
}

// Both CNAB 240 readers: a title added after every U (with its T) and every W (alone); a T
// that no U follows is a title of its own, without payment, as in every CNAB 240 reader. Each T
// and W starts a fresh title, so none carries another's values, and a W between a T and its U
// leaves that T open for its U.
bool ler_240(TgbCobranca& run, const TStringList& retorno, bool sigcb)
{
    // Emptied before anything can fail. This also drops titles that a broken SIGCB attempt had
    // already added before LerRetorno reads the file again.
    run.Titulos.Clear();
    // Four lines are the two headers and the two trailers. A file of just these passes and gives
    // no titles, as the loop below then has nothing to do.
    if (retorno.Count() < 4) throw std::runtime_error(retorno_vazio);
    primeiro_registro<TgbTitulo>(run, retorno, 240);
    run.LayoutArquivo = laCNAB240;
    const file_lines f(retorno, 240);
    // Each row gives line, column, width, expected text and the message on a mismatch. Lines count
    // from 1 here but from 0 in f.line. Column 143 tells a return ("2") from a remittance, where
    // this program writes "1". Likewise "T" in column 9 of the batch header stands against the "R"
    // of a remittance.
    f.check_headers({{1, 143, 1, "2", [&] {
                          return run.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240";
                      }},
                     {1, 1, 3, codigo_104, nao_e_do_banco},
                     {1, 8, 1, "0", [] {
                          return std::string("Este não é um registro HEADER válido para arquivo de "
                                             "retorno de cobrança com layout CNAB240");
                      }},
                     {2, 9, 3, "T01", [] { return std::string("Este não é um lote de retorno de cobrança"); }}});
    // The issuer stands once, in the file header. It is read into this object and then assigned to
    // every title, so it must be complete before the loop starts.
    TgbCedente cedente;
    header_arquivo_retorno.read(f.line(0), cedente);
    (sigcb ? codigo_cedente_sigcb : codigo_cedente_padrao).read(f.line(0), cedente);
    // The header tables do not read this digit, so every title of the file gets "0".
    cedente.DigitoCodigoCedente = "0";
    if (!sigcb) cedente.ContaBancaria.DigitoConta = "0";
    header_lote_retorno.read(f.line(1), run);
    // A U without its T is a damaged file; W records stand alone.
    check_structure_240(f, "TU", 14);

    const auto& segmento_t = sigcb ? segmento_t_sigcb : segmento_t_padrao;
    const auto& segmento_w = sigcb ? segmento_w_sigcb : segmento_w_padrao;
    // Each title is made for the list and handed over, never copied.
    std::unique_ptr<TgbTitulo> titulo;
    // Closes an open T that had no U. Handing the title over leaves the pointer empty, so a call
    // with nothing open does nothing and no title is added twice.
    auto sem_u = [&] {
        if (titulo) run.Titulos.Append(std::move(titulo));
    };
    // Leaves out the first two and the last two lines: with 10 lines, i runs from 2 to 7. Headers
    // and trailers of further batches in between are met by the next test.
    for (int i = 2; i < f.count() - 2; ++i) {
        const record r = f.line(i);
        // A batch header or trailer ends whatever is open, so a T at the end of one batch is not
        // completed by a U of the next.
        if (r.at(8) == '1' || r.at(8) == '5') {
            sem_u();
            continue;
        }
        // Column 14 holds the segment letter. Other letters are passed over and leave an open T
        // waiting for its U.
        switch (r.at(14)) {
        case 'T':
            // The earlier T is added before the new title takes its place; otherwise it would be
            // lost.
            sem_u();
            titulo = std::make_unique<TgbTitulo>();
            titulo->Cedente.Assign(cedente);
            segmento_t_retorno.read(r, *titulo);
            // The common and the variant table store different fields, so these two calls do not
            // depend on each other. Only the rows inside the variant table do.
            segmento_t.read(r, *titulo);
            break;
        case 'U':
            // The structure check refuses a U without its T: never onto a title of the list.
            if (!titulo) throw std::logic_error("segmento U sem o seu T");
            // Completes the title opened by the T, and the next line closes it. A second U
            // therefore finds no open title.
            segmento_u_retorno.read(r, *titulo);
            run.Titulos.Append(std::move(titulo));
            break;
        case 'W': {
            // A title of its own, so an open one is left alone. In the order T, W, U the title of
            // the W comes before that of the T in the list.
            auto sozinho = std::make_unique<TgbTitulo>();
            segmento_w.read(r, *sozinho);
            sozinho->Cedente.Assign(cedente);
            run.Titulos.Append(std::move(sozinho));
            break;
        }
        default: break;
        }
    }
    // A T on the last line before the trailers is still open here, and without this call it would
    // be missing from the list.
    sem_u();
    return true;
}

// ---- CNAB 400 return ----

TTipoOcorrencia ocorrencia_400(int codigo)
{
    // These codes are numbered apart from those of CNAB 240: 3 is a granted rebate here and a
    // refused entry there. Only 99 yields a refusal, so only with 99 is the reason in columns
    // 80-82 looked up. Codes 6 to 12 and 30 all count as changed data.
    switch (codigo) {
    case 1: return toRetornoRegistroConfirmado;
    case 2: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 30: return toRetornoDadosAlterados;
    case 20: return toRetornoTituloEmSer;
    case 21: return toRetornoLiquidado;
    case 22: return toRetornoLiquidadoEmCartorio;
    case 23: return toRetornoBaixadoPorDevolucao;
    case 24: return toRetornoBaixadoFrancoPagamento;
    case 25: return toRetornoBaixaPorProtesto;
    case 26: return toRetornoEncaminhadoACartorio;
    case 27: return toRetornoProtestoSustado;
    case 28:
    case 29: return toRetornoProtestoOuSustacaoEstornado;
    case 31: return toRetornoManutencaoTituloVencido;
    case 32: return toRetornoDebitoTarifas;
    case 33: return toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return toRetornoRegistroRecusado;
    default: return toRetornoOutrasOcorrencias;
    }
}

// The rows are not in column order on purpose: the reason at column 80 follows the occurrence at
// 109 because it needs the type set there. Sorting them by column would leave the reasons unread.
const return_layout<TgbTitulo> detalhe_400_retorno{"104 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  25,   8, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  33,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
    {  63,  10, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 107,   2, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          t.OcorrenciaOriginal = v.text();
          t.TipoOcorrencia = ocorrencia_400(cnab::numero_do_codigo(v));
      } },
    // Only a refusal brings a reason.
    {  80,   3, [](TgbTitulo& t, const cut& v) {
          if (!recusado(t)) return;
          // The three columns are looked up as a number: "008" finds the entry beginning with 08.
          // The table has gaps, so "003" finds nothing and becomes "003 - Outros motivos".
          const std::string texto = texto_do_numero(motivos_400, cnab::numero_do_codigo(v));
          t.MotivoRejeicaoComando = texto.empty() ? outros_motivos(v.text()) : texto;
      } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_400(v); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = valor_ou_zero(v); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = valor_ou_zero(v); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = valor_ou_zero(v); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = valor_ou_zero(v); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = valor_ou_zero(v); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = valor_ou_zero(v); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = valor_aparado_ou_zero(v); } },
    { 294,   6, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_400(v); } },
}};

}  // namespace

// ---- the slip ----

std::string TgbBanco104::GetNomeBanco()
{
    return nome_104;
}

// Returns the 25 digits this bank defines within the barcode: 10 of the title number, 4 of the
// agency, 11 of the issuer's code.
std::string TgbBanco104::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // For the title 123, agency 45 and code 678 the parts are "0000000123", "0045" and
    // "00000000678".
    return PreencherCampo(ATitulo.NossoNumero, 10, false, '0') +
           PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0') +
           PreencherCampo(ATitulo.Cedente.CodigoCedente, 11, false, '0');
}

std::string TgbBanco104::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // Computed over the number filled to ten digits, the same form that the slip and the free
    // field use. The CNAB 400 detail calls this for column 73.
    return CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 10, false, '0'), 9, false);
}

// Fills the four texts printed on the slip through its reference parameters. Each one is set on
// every call, so the caller need not clear them.
void TgbBanco104::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // Agency "123", code "4567" and digit "8" give "0123.00000004567.8".
    AAgenciaCodigoCedente = PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0') +
                            "." + PreencherCampo(ATitulo.Cedente.CodigoCedente, 11, false, '0') +
                            "." + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 10, false, '0') + "." + ATitulo.DigitoNossoNumero();
    // Filled with blanks behind, unlike the numbers above, so "1" stays at the left.
    ACarteira = PreencherCampo(ATitulo.Carteira, 2, true, ' ');
    // These letters are for the printed slip only. Files take their codes from especie_240 or a
    // fixed value, so a new species has to be added there separately.
    switch (ATitulo.EspecieDocumento) {
    case edApoliceSeguro: AEspecieDocumento = "AP"; break;
    case edCheque: AEspecieDocumento = "CH"; break;
    case edDuplicataMercantil: AEspecieDocumento = "DM"; break;
    case edDuplicataMercantialIndicacao: AEspecieDocumento = "DMI"; break;
    case edDuplicataRural: AEspecieDocumento = "DR"; break;
    case edDuplicataServico: AEspecieDocumento = "DS"; break;
    case edDuplicataServicoIndicacao: AEspecieDocumento = "DSI"; break;
    case edFatura: AEspecieDocumento = "FAT"; break;
    case edLetraCambio: AEspecieDocumento = "LC"; break;
    case edMensalidadeEscolar: AEspecieDocumento = "ME"; break;
    case edNotaCreditoComercial: AEspecieDocumento = "NCC"; break;
    case edNotaCreditoExportacao: AEspecieDocumento = "NCE"; break;
    case edNotaCreditoIndustrial: AEspecieDocumento = "NCI"; break;
    case edNotaCreditoRural: AEspecieDocumento = "NCR"; break;
    case edNotaDebito: AEspecieDocumento = "ND"; break;
    case edNotaPromissoria: AEspecieDocumento = "NP"; break;
    case edNotaPromissoriaRural: AEspecieDocumento = "NPR"; break;
    case edNotaSeguro: AEspecieDocumento = "NS"; break;
    case edParcelaConsorcio: AEspecieDocumento = "PC"; break;
    case edRecibo: AEspecieDocumento = "RC"; break;
    case edTriplicataMercantil: AEspecieDocumento = "TM"; break;
    case edTriplicataServico: AEspecieDocumento = "TS"; break;
    // Cleared explicitly, so a species without letters prints nothing instead of what the caller's
    // string held before.
    default: AEspecieDocumento.clear();
    }
}

// ---- entry points ----

bool TgbBanco104::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // A layout other than these two returns false and leaves Remessa as it was, whereas a file
    // that cannot be built is reported by an exception.
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240:
        // The first title decides for the whole file, in upper or lower case. The count is tested
        // first so that Titulos[0] exists; an empty list goes to the standard writer, which throws
        // for it.
        if (ACobranca.Titulos.Count() > 0 && UpperCase(ACobranca.Titulos[0].VariacaoCarteira) == "SIGCB")
            return GerarRemessaCNAB240SIGCB(ACobranca, Remessa);
        return GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(ACobranca, Remessa);
    default: return false;
    }
}

// Hands ler_pelo_tamanho one reader for each record length and returns the result of the one it
// runs.
bool TgbBanco104::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    auto cnab240 = [&] {
        // A file the chosen reader cannot take is read once more as a standard one.
        try {
            // The variant comes from the run here and not from a title, since no titles have been
            // read yet, and the comparison is exact: "sigcb" selects the standard reader.
            return ACobranca.CobrancaCaixa == "SIGCB" ? LerRetornoCNAB240SIGCB(ACobranca, Retorno)
                                                      : LerRetornoCNAB240(ACobranca, Retorno);
        } catch (const std::exception&) {
        }
        // Outside the try, so an error of this second reading reaches the caller. If the standard
        // reader was the one that failed, it fails here again with its own message. The error of a
        // SIGCB attempt is dropped.
        return LerRetornoCNAB240(ACobranca, Retorno);
    };
    return ler_pelo_tamanho(ACobranca, Retorno, cnab240, [&] { return LerRetornoCNAB400(ACobranca, Retorno); });
}

// ---- remittances ----

bool TgbBanco104::GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return gerar_240(ACobranca, Remessa, false);
}

bool TgbBanco104::GerarRemessaCNAB240SIGCB(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return gerar_240(ACobranca, Remessa, true);
}

bool TgbBanco104::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // As in CNAB 240, the list is emptied before the checks, so an error does not leave an old
    // file behind.
    Remessa.Clear();
    // The header is the first title's: without one there is no file.
    if (ACobranca.Titulos.Count() == 0) throw std::runtime_error("Não há títulos para gerar remessa");
    // Static because nothing in it depends on the call: the check captures nothing, and run and
    // output are passed to write. A capture of an argument here would keep the one from the first
    // call.
    static const remittance_400<TgbTitulo> arquivo{
        .header = header_400,
        .details = {{detalhe_400}},
        .trailer = trailer_400,
        .check = [](const TgbTitulo& t) {
            // The same test as in the CNAB 240 writer, though the message names only the bank and
            // not the title.
            if (banco_do_titulo(t) != codigo_104)
                throw std::runtime_error(
                    Format("Titulo não pertence ao banco %s - %s", {codigo_104, nome_104}));
        },
    };
    arquivo.write(ACobranca, Remessa);
    return true;
}

// ---- returns ----

bool TgbBanco104::LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler_240(ACobranca, Retorno, false);
}

bool TgbBanco104::LerRetornoCNAB240SIGCB(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler_240(ACobranca, Retorno, true);
}

bool TgbBanco104::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    ACobranca.Titulos.Clear();
    // A header and a trailer alone are refused here, unlike in CNAB 240, because at least one line
    // between them is required.
    if (Retorno.Count() < 3) throw std::runtime_error(retorno_vazio);
    check_first_record(ACobranca, Retorno, 400);
    ACobranca.LayoutArquivo = laCNAB400;
    // Carry the header's bank and company over to the details. The functions below hold them by
    // reference, which is sound because read runs within this same statement.
    std::string banco, empresa;
    return return_400<TgbTitulo>{
        .checks = {{1, 1, 19, "02RETORNO01COBRANCA", [&] {
                        return ACobranca.NomeArquivo +
                               " não é um arquivo de retorno de cobrança com layout CNAB400";
                    }},
                   {1, 77, 3, codigo_104, nao_e_do_banco}},
        .header = [&](const record& header) {
            // Must be read before the first detail, whose title is given this bank and name.
            banco = header.text(77, 3);
            empresa = header.field(47, 30).trimmed();
            ACobranca.DataArquivo = data_400(header.field(95, 6));
            ACobranca.NumeroArquivo = inteiro_ou_zero(header.field(390, 5));
        },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& titulo) {
                          // The detail record holds the issuer's registration, agency and account
                          // but neither bank nor name, so these two come from the header.
                          titulo.Cedente.ContaBancaria.Banco.SetCodigo(banco);
                          titulo.Cedente.Nome = empresa;
                          detalhe_400_retorno.read(r, titulo);
                      }}},
        // A record "7" between the details is passed over.
        .passed_over = "7",
    }.read(ACobranca, Retorno);
}

// ---- the message lines ----

std::string TgbBanco104::ExtrairLinhaMensagem(std::string& Texto, int Tamanho, bool Cortar)
{
    // Takes whole words from the front of Texto for one line and leaves the rest to the next call.
    // With Tamanho 10, "PAGAR ATE O DIA" gives "PAGAR" and then "ATE O DIA", each filled to 10:
    // "PAGAR " takes 6, and "ATE " would reach 10, so it waits.
    std::string linha;
    while (true) {
        std::string pedaco;
        if (Cortar) {
            pedaco = Copy(Texto, 1, Tamanho);
        } else {
            // A word is taken together with the blank behind it, so the words stay parted when
            // they are joined. The last word has no blank and is taken whole.
            const int branco = Pos(" ", Texto);
            pedaco = branco > 0 ? Copy(Texto, 1, branco) : Texto;
        }
        // A word that would fill the line with its blank waits for the next one.
        if (Length(linha) + Length(pedaco) >= Tamanho) break;
        // Reached only if the line stays shorter than Tamanho. A word of Tamanho characters or
        // more never gets here, stays in Texto, and in linhas_mensagem leads to the error about
        // the limit.
        linha += pedaco;
        Texto.erase(0, pedaco.size());
        // Needed to end the loop: an empty text would give empty pieces for ever. An empty Texto
        // on entry leaves here at once and yields a line of blanks.
        if (Texto.empty()) break;
    }
    return PreencherCampo(linha, Tamanho, true, ' ');
}

// Lends the table to code outside this file. The reference stays valid while the program runs, but
// the table is built during start-up, so other files must not call this while building constants
// of their own.
const return_layout<TgbCedente>& cob104::header_arquivo()
{
    return header_arquivo_retorno;
}

// A change to the amounts or dates of segment U therefore also reaches whoever reads through this
// reference.
const return_layout<TgbTitulo>& cob104::segmento_u()
{
    return segmento_u_retorno;
}

// This is the standard W table; the SIGCB one, with its other meaning of the codes, stays private
// to this file.
const return_layout<TgbTitulo>& cob104::segmento_w()
{
    return segmento_w_padrao;
}

void register_TgbBanco104()
{
    // The strings are the names by which the host finds the methods, so renaming one breaks calls
    // by name without a compile error. The methods for a single layout are not registered and are
    // reached through GerarRemessa and LerRetorno.
    runtime::RegisterClass<TgbBanco104>(
        "TgbBanco104", {{"GetNomeBanco", &TgbBanco104::GetNomeBanco},
                        {"GetCampoLivreCodigoBarra", &TgbBanco104::GetCampoLivreCodigoBarra},
                        {"CalcularDigitoNossoNumero", &TgbBanco104::CalcularDigitoNossoNumero},
                        {"FormatarBoleto", &TgbBanco104::FormatarBoleto},
                        {"LerRetorno", &TgbBanco104::LerRetorno},
                        {"GerarRemessa", &TgbBanco104::GerarRemessa}});
}
