/*
 * Builds the slip fields of bank 033, writes its CNAB 240, 400 and 444 remittances and reads its
 * CNAB 240 and 400 returns. The records are constant column tables, and pieces that several
 * records share come from functions that return rows, joined by juntar. GerarRemessa chooses by
 * the run's layout, while LerRetorno leaves the choice of reader to ler_pelo_tamanho. Small
 * functions turn title values into bank codes and back, and the same tests decide whether an
 * optional record is written and which codes stand in it. In a CNAB 400 return the header's values
 * are held in local variables and copied into each title.
 */
#include "collection/banks/gbCob033.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;

namespace {

const char* const codigo_033 = "033";
const char* const nome_033 = "Banco Santander";

using P = position<TgbTitulo>;

// ---- code tables of the remittances ----

std::string falha_do_titulo(const char* texto, const TgbTitulo& t)
{
    // The text must have two %s: the our-number fills the first and SeuNumero the second.
    return Format(texto, {t.NossoNumero, t.SeuNumero});
}

// Positions 16-17 of every CNAB 240 segment.
std::string movimento_240(const TgbTitulo& t)
{
    // An unsupported command raises an exception that names the title, instead of sending a
    // neutral code. As the segments all take their code from here through inicio_segmento, those
    // of one title cannot disagree.
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaAlterarNumeroControle: return "07";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "18";
    default:
        throw std::runtime_error(
            falha_do_titulo("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s", t));
    }
}

// Column 58 of segment P. As with the movement, a kind of collection without a code stops the file
// with the title's numbers in the message.
std::string tipo_cobranca_240(const TgbTitulo& t)
{
    switch (t.TipoCobrancaRemessa) {
    case tcrCobrancaSimples: return "1";
    case tcrCobrancaCaucionada: return "3";
    case tcrCobrancaDescontada: return "4";
    case tcrCobrancaSimplesRapida: return "5";
    case tcrCobrancaCaucionadaRapida: return "6";
    default:
        throw std::runtime_error(
            falha_do_titulo("Tipo de Remessa inválido - Nosso número: %s / Seu número: %s", t));
    }
}

// The kinds as CNAB 240 numbers them; one without a case becomes "99". The numbers differ from
// those of especie_400, where edDuplicataMercantil is "01" and not "02", so the two functions
// cannot stand in for each other.
std::string especie_240(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "02";
    case edDuplicataServico: return "04";
    case edLetraCambio: return "07";
    case edNotaPromissoria: return "12";
    case edNotaPromissoriaRural: return "13";
    case edRecibo: return "17";
    case edApoliceSeguro: return "20";
    case edCheque: return "97";
    default: return "99";
    }
}

// The kinds for the CNAB 400 detail, with "00" for one without a case. The CNAB 444 detail does
// not call it and writes a fixed "01".
std::string especie_400(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "01";
    case edNotaPromissoria: return "02";
    case edApoliceSeguro: return "03";
    case edRecibo: return "05";
    case edDuplicataServico: return "06";
    default: return "00";
    }
}

// Tests the interest after rounding to cents, as the file holds no smaller amounts: 0.004 rounds
// to 0.00 and counts as none, 0.005 rounds to 0.01 and counts. The code, date and amount of
// interest in segment P all ask this function, which keeps them in agreement.
bool com_juros_240(const TgbTitulo& t)
{
    return TgbBanco033::ArredondaValor(t.ValorMoraJuros.to_double()) > 0;
}

// A protest needs a date that is set and later than the due date. The protest code and the number
// of days in segment P both depend on this test.
bool com_protesto_240(const TgbTitulo& t)
{
    return t.DataProtesto > 0 && t.DataVencimento < t.DataProtesto;
}

// The presence of a key on the remitter's account decides on two records: segment Y in CNAB 240
// and the PIX record in CNAB 400.
bool com_pix(const TgbTitulo& t)
{
    return !t.Cedente.ContaBancaria.NumChavePIX.empty();
}

// The PIX transaction identifier of segment Y and of the type "8" record.
std::string identificador_pix(const P& p)
{
    // Code "1234", our-number "567" and a file date of 5 March 2024 give
    // "YKP00000123456705032024". The fixed parts take 3 + 9 + 8 = 20 characters, so the 35 columns
    // leave 15 for the our-number, which is not padded here.
    return "YKP" + PreencherCampo(p.item.Cedente.CodigoCedente, 9, false, '0') + p.item.NossoNumero +
           FormatDateTime("ddmmyyyy", p.run.DataArquivo);
}

// The first title of the run, whatever title is being written. It needs a list that is not empty,
// which holds while a detail is written.
const TgbTitulo& primeiro(const P& p)
{
    return list_of<TgbTitulo>(p.run)[0];
}

// ---- CNAB 240 remittance ----

const record_layout<P> header_arquivo_240{"033 CNAB 240 header de arquivo", 240, {
    //  from width  format         value
    {   1,   3, fixed("033") },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   8, blanks },
    {  17,   1, raw,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao, "1", "2", "3"); } },
    {  18,  15, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  33,  15, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  48,  25, blanks },
    {  73,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    { 103,  30, alfa,  [](const P&) { return "BANCO SANTANDER"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 152,   6, blanks },
    { 158,   6, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 164,   3, fixed("040") },
    { 167,  74, blanks },
}};

// The file number and date stand in columns 184 and 192, the same places from which
// header_lote_240_retorno reads them. The number has eight columns here and six in the file
// header, though both come from the run's NumeroArquivo.
const record_layout<P> header_lote_240{"033 CNAB 240 header de lote", 240, {
    {   1,   3, fixed("033") },
    {   4,   4, counter, [](const P& p) { return IntToStr(p.batch); } },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   2, fixed("01") },
    {  12,   2, blanks },
    {  14,   3, fixed("030") },
    {  17,   1, blanks },
    {  18,   1, raw,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao, "1", "2", "3"); } },
    {  19,  15, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  34,  20, blanks },
    {  54,  15, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  69,   5, blanks },
    {  74,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    { 104,  40, blanks },
    { 144,  40, blanks },
    { 184,   8, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 192,   8, date("ddmmyyyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 200,  41, blanks },
}};

// Every segment opens alike but for its letter, the movement code included.
std::vector<field<P>> inicio_segmento(const char* letra)
{
    // Fills columns 1 to 17, so the rows a segment adds must begin at 18. The record number uses
    // the counter format in five columns, which refuses a number that is too long instead of
    // cutting it: 99999 is the highest it can hold.
    return {
    {   1,   3, fixed("033") },
    {   4,   4, counter, [](const P& p) { return IntToStr(p.batch); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, [](const P& p) { return IntToStr(p.sequence); } },
    {  14,   1, fixed(letra) },
    {  15,   1, blanks },
    {  16,   2, raw,   [](const P& p) { return movimento_240(p.item); } },
    };
}

// Carries the title's terms: account, amounts, dates and protest. The account with its digit
// appears twice, in columns 23 to 32 and 33 to 42, and SeuNumero also twice, at 63 and 196, so a
// change to one copy usually belongs in the other too.
const record_layout<P> segmento_p{"033 CNAB 240 segmento P", 240, juntar<P>({
    inicio_segmento("P"),
    {
    {  18,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  22,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  23,   9, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  32,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  33,   9, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  42,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  43,   2, blanks },
    {  45,  13, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  58,   1, raw,   [](const P& p) { return tipo_cobranca_240(p.item); } },
    {  59,   1, fixed("1") },
    {  60,   1, fixed("1") },
    {  61,   1, blanks },
    {  62,   1, blanks },
    {  63,  15, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  78,   8, date("ddmmyyyy"), [](const P& p) { return p.item.DataVencimento; } },
    {  86,  15, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 101,   5, zeros },
    { 106,   1, blanks },
    { 107,   2, raw,   [](const P& p) { return especie_240(p.item.EspecieDocumento); } },
    { 109,   1, fixed("N") },
    { 110,   8, date("ddmmyyyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 118,   1, raw,   [](const P& p) { return com_juros_240(p.item) ? "1" : "3"; } },
    { 119,   8, date("ddmmyyyy"), [](const P& p) -> value {
           // A date is sent only along with interest, and only if one was set; otherwise the value
           // is empty. Code "1" in column 118 can therefore stand beside an empty date.
           if (com_juros_240(p.item) && p.item.DataMoraJuros > 0) return p.item.DataMoraJuros;
           return {};
       } },
    { 127,  15, cents, [](const P& p) -> value {
           // Uses the same test as the code in column 118, so an amount that rounds to nothing is
           // not sent beside code "3".
           if (com_juros_240(p.item)) return p.item.ValorMoraJuros;
           return {};
       } },
    { 142,   1, raw,   [](const P& p) { return p.item.ValorDesconto > Currency() ? "1" : "0"; } },
    { 143,   8, date("ddmmyyyy"), [](const P& p) -> value {
           // Currency() is zero. The date needs both a positive discount and a date that was set,
           // so a date left on a title without a discount is not sent.
           if (p.item.ValorDesconto > Currency() && p.item.DataDesconto > 0) return p.item.DataDesconto;
           return {};
       } },
    { 151,  15, cents, [](const P& p) -> value {
           // A discount of zero or less yields the empty value, in step with code "0" in column
           // 142.
           if (p.item.ValorDesconto > Currency()) return p.item.ValorDesconto;
           return {};
       } },
    { 166,  15, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 181,  15, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 196,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    { 221,   1, raw,   [](const P& p) { return com_protesto_240(p.item) ? "1" : "3"; } },
    { 222,   2, num,   [](const P& p) -> value {
           // The test comes first because there is a day count only for a protest after the due
           // date. Due on 10 May with protest on 15 May gives 5 days.
           if (!com_protesto_240(p.item)) return {};
           return dias_de_protesto(DaysBetween(p.item.DataProtesto, p.item.DataVencimento));
       } },
    { 224,   1, fixed("3") },
    { 225,   1, fixed("0") },
    { 226,   2, fixed("00") },
    { 228,   2, fixed("00") },
    { 230,  11, blanks },
    },
})};

// Carries the payer, directly after segment P of the same title. A registration type that is
// neither of the first two gets "9" here, whereas the remitter's gets "3" in the headers.
const record_layout<P> segmento_q{"033 CNAB 240 segmento Q", 240, juntar<P>({
    inicio_segmento("Q"),
    {
    {  18,   1, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao, "1", "2", "9"); } },
    {  19,  15, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    {  34,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    {  74,  40, alfa,  [](const P& p) {
           // Trimming keeps stored blanks from using up the 40 columns. The two joining blanks are
           // written even if the number or the complement is empty.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return Trim(e.Rua) + " " + Trim(e.Numero) + " " + Trim(e.Complemento);
       } },
    { 114,  15, alfa,  [](const P& p) { return Trim(p.item.Sacado.Endereco.Bairro); } },
    // The bank takes the CEP with the zeros on the right.
    { 129,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 137,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 152,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 154,   1, fixed("0") },
    { 155,  15, zeros },
    { 170,  40, blanks },
    { 210,  12, fixed("000000000000") },
    { 222,  19, blanks },
    },
})};

// Carries the fine and is written only for a title with a positive ValMulta. DataMulta is a number
// of days and not a date: with the due date on the 10th and DataMulta 1, column 67 holds the 11th,
// and with 0 it holds the due date itself.
const record_layout<P> segmento_r{"033 CNAB 240 segmento R", 240, juntar<P>({
    inicio_segmento("R"),
    {
    {  18,   1, fixed("0") },
    {  19,   8, zeros },
    {  27,  15, zeros },
    {  42,  24, blanks },
    {  66,   1, raw,   [](const P& p) { return IntToStr(p.item.TipoMulta); } },
    {  67,   8, date("ddmmyyyy"), [](const P& p) { return IncDay(p.item.DataVencimento, p.item.DataMulta); } },
    {  75,  15, cents, [](const P& p) { return p.item.ValMulta; } },
    {  90,  10, blanks },
    { 100,  40, blanks },
    { 140,  40, blanks },
    { 180,  61, blanks },
    },
})};

// Carries the PIX key, its type and the transaction identifier. Titles without a key get no such
// segment, so the rows need no test for an empty key.
const record_layout<P> segmento_y{"033 CNAB 240 segmento Y", 240, juntar<P>({
    inicio_segmento("Y"),
    {
    {  18,   2, fixed("03") },
    {  20,  61, blanks },
    {  81,   1, raw,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodTipoChavePIX; } },
    {  82,  77, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.NumChavePIX; } },
    { 159,  35, alfa,  identificador_pix },
    { 194,  47, blanks },
    },
})};

// The record count comes from the writer's position and not from the number of titles, since a
// title takes two to four segments.
const record_layout<P> trailer_lote_240{"033 CNAB 240 trailer de lote", 240, {
    {   1,   3, fixed("033") },
    {   4,   4, counter, [](const P& p) { return IntToStr(p.batch); } },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const P& p) { return IntToStr(p.batch_records); } },
    {  24, 217, blanks },
}};

// Closes the file with the number of batches and of records. Both are counted by the writer, so an
// added or omitted optional segment needs no change here.
const record_layout<P> trailer_arquivo_240{"033 CNAB 240 trailer de arquivo", 240, {
    {   1,   3, fixed("033") },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const P& p) { return IntToStr(p.batches); } },
    {  24,   6, counter, [](const P& p) { return IntToStr(p.file_records); } },
    {  30, 211, blanks },
}};

// ---- CNAB 400 and 444 remittances ----

// The opening and the bank's part of both headers.
std::vector<field<P>> inicio_header()
{
    // Columns 1 to 26. The next piece must begin at 27, where the CNAB 400 and 444 headers part
    // ways.
    return {
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    };
}

// Columns 47 to 100. It leaves 27 to 46 to the caller: the CNAB 400 header puts the transmission
// code there and the CNAB 444 header the remitter's code alone.
std::vector<field<P>> meio_header()
{
    return {
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, fixed("033") },
    {  80,  15, alfa,  [](const P&) { return "SANTANDER"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    };
}

// The transmission code, from the header's title (the file's first).
std::vector<field<P>> codigo_transmissao(int de, const TgbTitulo& (*titulo)(const P&))
{
    // Twenty columns, 4 + 8 + 8, counted from de: 27 to 46 in the header and 18 to 37 in the
    // detail. The account is filled with zeros on the right, so "1234567" becomes "12345670". As
    // titulo is a plain function pointer, a lambda passed for it may not capture anything.
    return {
    { de,      4, num,        [titulo](const P& p) { return titulo(p).Cedente.ContaBancaria.CodigoAgencia; } },
    { de + 4,  8, num,        [titulo](const P& p) { return titulo(p).Cedente.CodigoCedente; } },
    { de + 12, 8, alfa_zeros, [titulo](const P& p) { return titulo(p).Cedente.ContaBancaria.NumeroConta; } },
    };
}

// The file number has three columns, 392 to 394, and LerRetornoCNAB400 looks for the return's
// number in the same place.
const record_layout<P> header_400{"033 CNAB 400 header", 400, juntar<P>({
    inicio_header(),
    codigo_transmissao(27, [](const P& p) -> const TgbTitulo& { return p.item; }),
    meio_header(),
    {
    { 101,  16, zeros },
    { 117, 275, blanks },
    { 392,   3, num,     [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
    },
})};

// This header keeps the record length of 400, while the detail of the same file has 444. The
// remitter's code takes all twenty columns that hold three separate values in header_400.
const record_layout<P> header_444{"033 CNAB 444 header", 400, juntar<P>({
    inicio_header(),
    {
    {  27,  20, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    },
    meio_header(),
    {
    { 101,   8, blanks },
    { 109,   2, alfa,  [](const P&) { return "MX"; } },
    { 111,   7, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 118, 277, blanks },
    { 395,   6, fixed("000001") },
    },
})};

// A date of 0 means none was set and becomes the empty value, so the date format is not given 0 as
// a day.
value data_ou_zeros(TDateTime d)
{
    if (d != 0) return d;
    return {};
}

// Used by both details. The number of days is a separate field that only the CNAB 400 detail has,
// in columns 392 and 393; in CNAB 444 those columns belong to the remitter's name.
std::string instrucao_protesto(const TgbTitulo& t)
{
    return t.DataProtesto <= 0 ? "00" : "06";
}

// Both details from the due date to the amount.
std::vector<field<P>> vencimento_e_valor()
{
    // Columns 121 to 139. The rows before must end at 120 and those after must start at 140 in
    // both details.
    return {
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    };
}

// Both details from the interest to the payer's name.
std::vector<field<P>> juros_ao_sacado()
{
    // Columns 161 to 274, up to the payer's name. The address that follows differs between the two
    // details and is therefore left to them.
    return {
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) { return data_ou_zeros(p.item.DataDesconto); } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao, "01", "02", "03"); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    };
}

// Joins the parts as they are stored, without the trimming that segment Q does, so blanks kept in
// the street count towards the 40 columns.
std::string endereco(const TgbEndereco& e)
{
    return e.Rua + " " + e.Numero + " " + e.Complemento;
}

// Positions 383-385: the complement of an account of ten characters with its digit.
std::string conta_com_digito(const TgbTitulo& t)
{
    // The length of this text decides whether the complement is sent: a nine-character account
    // with a one-character digit makes ten.
    return t.Cedente.ContaBancaria.NumeroConta + t.Cedente.ContaBancaria.DigitoConta;
}

// The transmission code comes from the first title of the file, through primeiro, so each detail
// repeats what the header says even if titles differ in their account. The command in column 109
// is the title's TipoOcorrenciaInt as it stands; movimento_240 and its refusal of unknown commands
// are not involved.
const record_layout<P> detalhe_400{"033 CNAB 400 detalhe", 400, juntar<P>({
    {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao, "01", "02", "03"); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    },
    codigo_transmissao(18, primeiro),
    {
    {  38,  25, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    {  63,   8, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  71,   6, zeros },
    {  77,   1, blanks },
    {  78,   1, raw,   [](const P& p) { return p.item.ValMulta > Currency() ? "4" : "0"; } },
    {  79,   4, cents, [](const P& p) -> value {
           // Four columns with two decimals: a fine of 2 is written as 0200. The test is the one
           // that chooses "4" or "0" in column 78, so code and value go together.
           if (p.item.ValMulta > Currency()) return p.item.ValMulta;
           return {};
       } },
    {  83,   2, fixed("00") },
    {  85,  13, zeros },
    {  98,   4, blanks },
    { 102,   6, date("ddmmyy"), [](const P& p) -> value {
           // DataMulta counts days after the due date. Below 1 there is no date to send and the
           // value is empty.
           if (p.item.DataMulta >= 1) return IncDay(p.item.DataVencimento, p.item.DataMulta);
           return {};
       } },
    { 108,   1, num,   [](const P& p) { return p.item.Carteira; } },
    { 109,   2, num,   [](const P& p) { return p.item.TipoOcorrenciaInt; } },
    { 111,  10, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    },
    vencimento_e_valor(),
    {
    { 140,   3, fixed("033") },
    { 143,   5, fixed("00000") },
    { 148,   2, num,   [](const P& p) { return especie_400(p.item.EspecieDocumento); } },
    { 150,   1, alfa,  [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return instrucao_protesto(p.item); } },
    { 159,   2, raw,   [](const P& p) {
           const TgbTitulo& t = p.item;
           if (t.DataBaixa <= 0) return "00";
           return t.DataVencimento - t.DataBaixa > 15 ? "03" : "02";
       } },
    },
    juros_ao_sacado(),
    {
    { 275,  40, alfa,  [](const P& p) { return endereco(p.item.Sacado.Endereco); } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  30, blanks },
    { 382,   1, blanks },
    { 383,   1, alfa,  [](const P& p) { return Length(conta_com_digito(p.item)) == 10 ? "I" : ""; } },
    { 384,   2, alfa_zeros, [](const P& p) {
           // For account "123456789" with digit "0" the text is "1234567890" and characters 9 and
           // 10, "90", are sent, with "I" in the column before. With any other length both fields
           // get an empty text. Copy counts from 1, as in Pascal.
           const std::string conta = conta_com_digito(p.item);
           return Length(conta) == 10 ? Copy(conta, 9, 2) : std::string();
       } },
    { 386,   6, blanks },
    { 392,   2, num,   [](const P& p) -> value {
           // The same condition as in instrucao_protesto, so the days are sent exactly when the
           // instruction is "06".
           if (p.item.DataProtesto <= 0) return {};
           return dias_de_protesto(DaysBetween(p.item.DataProtesto, p.item.DataVencimento));
       } },
    { 394,   1, blanks },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
    },
})};

// Follows the detail of a title that has a key and takes a record number of its own in column 395.
// The title's amount is written twice, in columns 7 and 25, so both rows must change together.
const record_layout<P> pix_400{"033 CNAB 400 registro PIX", 400, {
    {   1,   6, fixed("803012") },
    {   7,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    {  20,   5, fixed("10000") },
    {  25,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    {  38,   5, fixed("10000") },
    {  43,   1, raw,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodTipoChavePIX; } },
    {  44,  77, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.NumChavePIX; } },
    { 121,  35, alfa,  identificador_pix },
    { 156, 239, blanks },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
}};

// The count is of the titles with the header and the trailer; the PIX records are not in it.
const record_layout<P> trailer_400{"033 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2,   6, counter, [](const P& p) { return IntToStr(p.file_items + 2); } },
    {   8,  13, cents, [](const P& p) { return p.file_total; } },
    {  21, 374, zeros },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
}};

// The fine as a whole number, a half to the even one.
std::string multa_inteira(Currency v)
{
    // raw counts ten-thousandths. A fine of 2.5 is 25000: the whole part 2 is even and stays 2. A
    // fine of 3.5 is 35000: 3 is odd and goes up to 4. At 2.5001 the rest is above 5000 and the
    // result is 3. The caller asks only for positive fines, so the sign of the rest is no concern.
    const std::int64_t raw = v.raw();
    std::int64_t inteiro = raw / 10000;
    const std::int64_t resto = raw % 10000;
    if (resto > 5000 || (resto == 5000 && inteiro % 2 != 0)) ++inteiro;
    return IntToStr(inteiro);
}

// Runs to column 444, the last 44 holding NumChaveNfe. Columns 335 to 394 carry the remitter's
// number and name, where detalhe_400 has the payer's city and state. Command and document kind are
// fixed at "01", so the title's own values do not reach the record.
const record_layout<P> detalhe_444{"033 CNAB 444 detalhe", 444, juntar<P>({
    {
    {   1,   1, fixed("1") },
    {   2,  19, zeros },
    {  21,   1, fixed("0") },
    {  22,   3, num,   [](const P& p) { return p.item.Carteira; } },
    {  25,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  29,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  30,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  37,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  38,  25, zeros },
    {  63,   3, fixed("033") },
    {  66,   1, raw,   [](const P& p) {
           // A fine type left on a title without a fine is not sent: the code is then "0",
           // matching the empty value in the next field.
           return p.item.ValMulta > Currency() ? IntToStr(p.item.TipoMulta) : std::string("0");
       } },
    // Never cut: a fine of more than four digits is refused.
    {  67,   4, counter, [](const P& p) -> value {
           if (p.item.ValMulta > Currency()) return multa_inteira(p.item.ValMulta);
           return {};
       } },
    {  71,  12, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  83,  10, cents, [](const P& p) -> value {
           // The discount is sent a second time by juros_ao_sacado, in columns 180 to 192; here it
           // has ten columns and an empty value when there is none.
           if (p.item.ValorDesconto > Currency()) return p.item.ValorDesconto;
           return {};
       } },
    {  93,   1, fixed("2") },
    {  94,   1, fixed("N") },
    {  95,  12, blanks },
    { 107,   2, fixed("01") },
    { 109,   2, fixed("01") },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    },
    vencimento_e_valor(),
    {
    { 140,   8, zeros },
    { 148,   2, fixed("01") },
    { 150,   1, fixed("N") },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return instrucao_protesto(p.item); } },
    { 159,   2, fixed("00") },
    },
    juros_ao_sacado(),
    {
    { 275,  40, alfa,  [](const P& p) {
           // City and state join the address because their usual columns are taken by the remitter
           // in this record. They come last in a text meant for 40 columns, so a long street
           // leaves less room for them.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return endereco(e) + " " + e.Cidade + " " + e.Estado();
       } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    { 350,   2, blanks },
    { 352,  43, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
    { 401,  44, num,   [](const P& p) { return p.item.NumChaveNfe; } },
    },
})};

// Holds no count and no total, which is why GerarRemessaCNAB444 gives the writer no amount
// function.
const record_layout<P> trailer_444{"033 CNAB 444 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 393, blanks },
    { 395,   6, counter, [](const P& p) { return IntToStr(p.sequence); } },
}};

void pertence_ao_banco(const TgbTitulo& t)
{
    // The code is padded before it is compared, so a title with bank "33" passes as "033". The
    // CNAB 400 and 444 writers receive this as their check; the CNAB 240 writer is set up without
    // it.
    if (PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0') != codigo_033)
        throw std::runtime_error(Format("Titulo não pertence ao banco %s - %s", {codigo_033, nome_033}));
}

// ---- returns ----

TTipoOcorrencia ocorrencia_240(int codigo)
{
    // Several bank codes may lead to one type, as 6 and 17 do with toRetornoLiquidado. A code
    // without a case is no error and becomes toRetornoOutrasOcorrencias, so a new code does not
    // stop the reading.
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3:
    case 30: return toRetornoRegistroRecusado;
    case 6:
    case 17: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 12: return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13: return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoRetiradoDeCartorio;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoComandoRecusado;
    case 27: return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28: return toRetornoDebitoTarifas;
    default: return toRetornoOutrasOcorrencias;
    }
}

TTipoOcorrencia ocorrencia_400(int codigo)
{
    // The numbers of CNAB 400 are not those of CNAB 240: a protested title is 15 here and 25
    // there. A reader must use the function of its own layout. An unknown code again gives
    // toRetornoOutrasOcorrencias.
    switch (codigo) {
    case 1:
    case 3: return toRetornoRegistroRecusado;
    case 2: return toRetornoRegistroConfirmado;
    case 6:
    case 7:
    case 8:
    case 17: return toRetornoLiquidado;
    case 9: return toRetornoDadosAlterados;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: return toRetornoProtestado;
    case 16: return toRetornoBaixado;
    case 21: return toRetornoEncaminhadoACartorio;
    case 22: return toRetornoProtestoSustado;
    case 24: return toRetornoDebitoTarifas;
    case 26: return toRetornoBaixaOuLiquidacaoEstornada;
    default: return toRetornoOutrasOcorrencias;
    }
}

// The codes have gaps, so the place in the list is not the code: "06" is the fourth entry. The
// texts must keep their leading number, and the lookup is left to texto_do_codigo_lido.
const std::array<const char*, 15> ocorrencias_400{
    "01-TÍTULO NÃO EXISTE",
    "02-ENTRADA TÍT. CONFIRMADA",
    "03-ENTRADA TÍT. REJEITADA",
    "06-LIQUIDAÇÃO",
    "07-LIQUIDAÇÃO POR CONTA",
    "08-LIQUIDAÇÃO POR SALDO",
    "09-BAIXA AUTOMÁTICA",
    "10-TÍT. BAIX. CONF. INSTRUÇÃO",
    "11-EM SER",
    "12-ABATIMENTO CONCEDIDO",
    "13-ABATIMENTO CANCELADO",
    "14-PRORROGAÇÃO DE VENCIMENTO",
    "15-CONFIRMAÇÃO DE PROTESTO",
    "16-TÍT. JÁ BAIXADO/LIQUIDADO",
    "17-LIQUIDADO EM CARTÓRIO",
};

// Here the place does follow the code: the text of code n is entry n - 1, so the list must stay
// complete and in order. The texts end in a blank.
const std::array<const char*, 64> motivos_240{
    "01 - código do banco invalido ",
    "02 - código do registro detalhe inválido ",
    "03 - código do segmento invalido ",
    "04 - código do movimento não permitido para carteira ",
    "05 - código de movimento invalido ",
    "06 - tipo/numero de inscrição do cedente inválidos ",
    "07 - agencia/conta/DV invalido ",
    "08 - nosso numero invalido ",
    "09 - nosso numero duplicado ",
    "10 - carteira invalida ",
    "11 - forma de cadastramento do titulo invalida; Se desconto, titulo rejeitado - operação de desconto / horário limite. ",
    "12 - tipo de documento invalido ",
    "13 - identificação da emissão do bloqueto invalida ",
    "14 - identificação da distribuição do bloqueto invalida ",
    "15 - características da cobrança incompatíveis ",
    "16 - data de vencimento invalida ",
    "17 - data de vencimento anterior a data de emissão ",
    "18 - vencimento fora do prazo de operação ",
    "19 - titulo a cargo de bancos correspondentes com vencimento inferior a xx dias ",
    "20 - valor do título invalido ",
    "21 - espécie do titulo invalida ",
    "22 - espécie não permitida para a carteira ",
    "23 - aceite invalido ",
    "24 - Data de emissão inválida ",
    "25 - Data de emissão posterior a data de entrada ",
    "26 - Código de juros de mora inválido ",
    "27 - Valor/Taxa de juros de mora inválido ",
    "28 - Código de desconto inválido ",
    "29 - Valor do desconto maior ou igual ao valor do título ",
    "30 - Desconto a conceder não confere ",
    "31 - Concessão de desconto - já existe desconto anterior ",
    "32 - Valor do IOF ",
    "33 - Valor do abatimento inválido ",
    "34 - Valor do abatimento maior ou igual ao valor do título ",
    "35 - Abatimento a conceder não confere ",
    "36 - Concessão de abatimento - já existe abatimento anterior ",
    "37 - Código para protesto inválido ",
    "38 - Prazo para protesto inválido ",
    "39 - Pedido de protesto não permitido para o título ",
    "40 - Título com ordem de protesto emitida ",
    "41 - Pedido de cancelamento/sustação para títulos sem instrução de protesto ",
    "42 - Código para baixa/devolução inválido ",
    "43 - Prazo para baixa/devolução inválido ",
    "44 - Código de moeda inválido ",
    "45 - Nome do sacados não informado ",
    "46 - Tipo /Número de inscrição do sacado inválidos ",
    "47 - Endereço do sacado não informado ",
    "48 - CEP inválido ",
    "49 - CEP sem praça de cobrança (não localizado) ",
    "50 - CEP referente a um Banco Correspondente ",
    "51 - CEP incompatível com a unidade de federação ",
    "52 - Unidade de federação inválida ",
    "53 - Tipo/Número de inscrição do sacador/avalista inválidos ",
    "54 - Sacador/Avalista não informado ",
    "55 - Nosso número no Banco Correspondente não informado ",
    "56 - Código do Banco Correspondente não informado ",
    "57 - Código da multa inválido ",
    "58 - Data da multa inválida ",
    "59 - Valor/Percentual da multa inválido ",
    "60 - Movimento para título não cadastrado ",
    "61 - Alteração de agência cobradora/dv inválida ",
    "62 - Tipo de impressão inválido ",
    "63 - Entrada para título já cadastrado ",
    "64 - Número da linha inválido ",
};

// The remitter of every title of a CNAB 240 return, from the file header.
const return_layout<TgbCedente> header_arquivo_240_retorno{"033 CNAB 240 retorno header de arquivo", 240, {
    {  17,   1, [](TgbCedente& c, const cut& v) { c.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    {  18,  15, [](TgbCedente& c, const cut& v) { c.NumeroCPFCGC = v.text(); } },
    {  33,   4, [](TgbCedente& c, const cut& v) { c.ContaBancaria.CodigoAgencia = v.trimmed(); } },
    {  37,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoAgencia = v.trimmed(); } },
    {  38,   9, [](TgbCedente& c, const cut& v) { c.ContaBancaria.NumeroConta = v.trimmed(); } },
    {  47,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoConta = v.trimmed(); } },
    {  53,   9, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.trimmed(); } },
    {  73,  30, [](TgbCedente& c, const cut& v) { c.Nome = v.trimmed(); } },
    {   1,   3, [](TgbCedente& c, const cut& v) { c.ContaBancaria.Banco.SetCodigo(v.text()); } },
}};

// Writes to the run itself and not to a title: the return's number and date are taken from the
// batch header. If a file has more than one, a later batch replaces the values of an earlier one.
const return_layout<TgbCobranca> header_lote_240_retorno{"033 CNAB 240 retorno header de lote", 240, {
    { 184,   8, [](TgbCobranca& r, const cut& v) { r.NumeroArquivo = cnab::inteiro_aparado(v); } },
    { 192,   8, [](TgbCobranca& r, const cut& v) { r.DataArquivo = v.date_ddmmyyyy(); } },
}};

// The first half of a title: its identity, the payer, the fee and the rejection reasons. The
// amount paid and the dates come from segment U. Amounts are read with cents here, whereas U uses
// cents_trimmed because its amounts may stand among blanks.
const return_layout<TgbTitulo> segmento_t_retorno{"033 CNAB 240 retorno segmento T", 240, {
    {  16,   2, [](TgbTitulo& t, const cut& v) { t.TipoOcorrencia = ocorrencia_240(cnab::numero_do_codigo(v)); } },
    {  41,  13, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  55,  15, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  78,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 128,   1, [](TgbTitulo& t, const cut& v) { t.Sacado.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    { 129,  15, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    { 144,  40, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    { 194,  15, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 209,  10, [](TgbTitulo& t, const cut& v) {
          // The raw ten characters are kept on the title and the description is built from that
          // stored copy, so this assignment must come first. The lambda supplies the text for one
          // code at a time.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = describe_reasons(
              t.MotivoRejeicaoComando, [](std::string_view codigo) {
                  return TgbBanco033::VerificaMotivoRejeicaoComando240(codigo);
              });
      } },
}};

// The bank may write the amounts of U among blanks.
const return_layout<TgbTitulo> segmento_u_retorno{"033 CNAB 240 retorno segmento U", 240, {
    {  18,  15, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents_trimmed(); } },
    {  33,  15, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents_trimmed(); } },
    {  48,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents_trimmed(); } },
    {  63,  15, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents_trimmed(); } },
    {  93,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents_trimmed(); } },
    { 108,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = v.cents_trimmed(); } },
    { 123,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 138,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ou_zero(v); } },
    { 146,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ou_zero(v); } },
}};

// The abatement comes before the discount, which adds it.
const return_layout<TgbTitulo> detalhe_400_retorno{"033 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
    {  63,   8, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 108,   1, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // Three fields come from the same two columns: the raw code, its text and the title's
          // type. The text is looked up from the field set here, so the order of the first two
          // lines matters.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco033::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = ocorrencia_400(cnab::numero_do_codigo(v));
      } },
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // No separate credit date in this layout: the credit is the occurrence's day.
          t.DataOcorrencia = v.date_ddmmyy();
          t.DataCredito = t.DataOcorrencia;
      } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 147,   6, [](TgbTitulo& t, const cut& v) { t.DataVencimento = v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents() + t.ValorAbatimento; } },
    { 254,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents_trimmed(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
}};

}  // namespace

// Gives code outside this file the CNAB 240 mapping, whose function is local to it.
TTipoOcorrencia cob033::ocorrencia_retorno_240(int codigo)
{
    return ocorrencia_240(codigo);
}

// ---- the slip ----

std::string TgbBanco033::GetNomeBanco()
{
    return nome_033;
}

// Rounds to two decimals, a half away from zero, by working on the decimal digits. 2.675 gives
// 2.68, although the nearest double lies slightly below 2.675 and rounding its binary value would
// give 2.67. com_juros_240 depends on it.
double TgbBanco033::ArredondaValor(double Valor)
{
    // The shortest decimal text that reads back as the same double: 0.005 is rounded as the
    // 0.005 that was meant, not as its binary neighbour.
    char texto[400];
    // In fixed form the longest shortest text of a double stays below 330 characters, so 400 are
    // enough and the error code of to_chars need not be read.
    const auto fim = std::to_chars(texto, texto + sizeof texto, Valor, std::chars_format::fixed).ptr;
    std::string s(texto, fim);
    // The sign is put aside so that the digits can be carried as for a positive number; it returns
    // in the last line. -2.675 thus becomes -2.68.
    const bool negativo = !s.empty() && s[0] == '-';
    if (negativo) s.erase(0, 1);
    const auto ponto = s.find('.');
    // With two decimals or fewer there is nothing to round and the value goes back unchanged.
    // Infinity and NaN leave here too, as their texts have no point.
    if (ponto == std::string::npos || s.size() - ponto <= 3) return Valor;
    // The third decimal alone decides; later ones cannot change the result, since a half already
    // goes up. It must be read before the resize cuts it off.
    const bool sobe = s[ponto + 3] >= '5';
    s.resize(ponto + 3);
    // Taking the point out lets a carry run from the cents into the whole part without a special
    // case.
    std::string digitos = s.substr(0, ponto) + s.substr(ponto + 1);
    if (sobe) {
        int i = static_cast<int>(digitos.size()) - 1;
        // Each 9 from the right turns to 0 until a digit can take the one. For 9.996 the digits
        // 999 become 000, i drops below 0 and a 1 is put in front, giving 1000 and so 10.00.
        for (; i >= 0 && digitos[static_cast<std::size_t>(i)] == '9'; --i) digitos[static_cast<std::size_t>(i)] = '0';
        if (i < 0)
            digitos.insert(digitos.begin(), '1');
        else
            ++digitos[static_cast<std::size_t>(i)];
    }
    // There are at least three digits at this point, one before the point and two after it, so
    // stepping back two places stays inside the text.
    digitos.insert(digitos.end() - 2, '.');
    const double r = std::strtod(digitos.c_str(), nullptr);
    return negativo ? -r : r;
}

std::string TgbBanco033::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // The number is padded to seven digits first, the same width that the free field and the
    // printed our-number use, so all three are based on the same text.
    return CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 7, false, '0'), 9, false);
}

std::string TgbBanco033::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // The widths are 4 + 8 + 7 + 1 + 5 = 25. The digit comes from the title and is padded with a
    // blank, so an empty one still holds its place and the closing zeros do not move.
    return PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0') +
           PreencherCampo(ATitulo.Cedente.ContaBancaria.NumeroConta, 8, false, '0') +
           PreencherCampo(ATitulo.NossoNumero, 7, false, '0') +
           PreencherCampo(ATitulo.DigitoNossoNumero(), 1, true, ' ') + "00000";
}

void TgbBanco033::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // The printed account and our-number have the widths of the free field, 8 and 7, so slip and
    // bar code show the same numbers. The wallet is filled up to three places with blanks on the
    // right.
    const TgbContaBancaria& conta = ATitulo.Cedente.ContaBancaria;
    AAgenciaCodigoCedente = PreencherCampo(conta.CodigoAgencia, 4, false, '0') + "/" +
                            PreencherCampo(conta.NumeroConta, 8, false, '0') + "-" + conta.DigitoConta;
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 7, false, '0') + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, true, ' ');
    // Emptied so that the caller's variable does not carry an earlier slip's text.
    AEspecieDocumento.clear();
}

bool TgbBanco033::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // A layout without a case, laCNAB400Esp among them, returns false and leaves Remessa
    // untouched. The writers themselves clear it and report trouble by exception, so false means
    // that nothing was attempted.
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(ACobranca, Remessa);
    case laCNAB444: return GerarRemessaCNAB444(ACobranca, Remessa);
    default: return false;
    }
}

bool TgbBanco033::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The run's LayoutArquivo is not consulted in this method. Both readers are handed over as
    // functions, so neither runs before ler_pelo_tamanho has chosen.
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetornoCNAB240(ACobranca, Retorno); },
                            [&] { return LerRetornoCNAB400(ACobranca, Retorno); });
}

// ---- remittances ----

bool TgbBanco033::GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Cleared before the test below, so after a refusal the list is empty and cannot be taken for
    // a new file.
    Remessa.Clear();
    // The headers take the remitter from a title, so a run without titles has nothing to fill them
    // with.
    if (ACobranca.Titulos.Count() == 0) throw std::runtime_error("Não há títulos para gerar remessa");
    // Built on the first call and reused by later ones, so it may hold only layouts and
    // conditions; what belongs to a run goes through write. Segments P and Q have no condition, R
    // needs a fine and Y a PIX key, which makes two to four records per title.
    static const remittance_240<TgbTitulo> remessa{
        .file_header = header_arquivo_240,
        .batch_header = header_lote_240,
        .segments = {{segmento_p}, {segmento_q},
                     {segmento_r, [](const TgbTitulo& t) { return t.ValMulta > Currency(); }},
                     {segmento_y, com_pix}},
        .batch_trailer = trailer_lote_240,
        .file_trailer = trailer_arquivo_240,
    };
    remessa.write(ACobranca, Remessa);
    return true;
}

bool TgbBanco033::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    Remessa.Clear();
    // The PIX record is listed after the detail because it belongs to the title just written. The
    // amount function gives the writer the value of a title for the total in trailer_400. As a
    // static object it must not capture anything of the run.
    static const remittance_400<TgbTitulo> remessa{
        .header = header_400,
        .details = {{detalhe_400}, {pix_400, com_pix}},
        .trailer = trailer_400,
        .check = pertence_ao_banco,
        .amount = [](const TgbTitulo& t) { return t.ValorDocumento; },
    };
    remessa.write(ACobranca, Remessa);
    return true;
}

bool TgbBanco033::GerarRemessaCNAB444(TgbCobranca& ACobranca, TStringList& Remessa)
{
    Remessa.Clear();
    // Like the CNAB 400 writer but with one detail, no PIX record and no amount, since trailer_444
    // writes no total. The bank check is the same for both.
    static const remittance_400<TgbTitulo> remessa{
        .header = header_444,
        .details = {{detalhe_444}},
        .trailer = trailer_444,
        .check = pertence_ao_banco,
    };
    remessa.write(ACobranca, Remessa);
    return true;
}

// ---- returns ----

bool TgbBanco033::LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The shared reader does the work: the file header table describes the remitter, the batch
    // header the run, and segments T and U together fill one title.
    return ler_retorno_240_t_u(ACobranca, Retorno, codigo_033, nome_033, header_arquivo_240_retorno, header_lote_240_retorno,
                               segmento_t_retorno, segmento_u_retorno);
}

bool TgbBanco033::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Set by the header step and copied into each title by the detail step. The steps refer to
    // them, so they must exist until read returns.
    std::string agencia, conta, empresa;
    // Records that begin with "1" become titles, and those that begin with 0 or 2 to 8 are passed
    // over. The opening text is a declared check, while the bank number is tested in the header
    // step because two numbers are accepted.
    return return_400<TgbTitulo>{
        .checks = {{1, 1, 19, "02RETORNO01COBRANCA", [&] {
                        return ACobranca.NomeArquivo +
                               " não é um arquivo de retorno de cobrança com layout CNAB400";
                    }}},
        .header = [&](const record& header) {
            // The bank also writes its other number, 353.
            const std::string banco = header.text(77, 3);
            // Must come before the run is changed: with a foreign bank the exception leaves date
            // and number of the run as they were.
            if (banco != codigo_033 && banco != "353") throw std::runtime_error(nao_e_retorno_do_banco(codigo_033, nome_033));
            agencia = header.field(27, 4).trimmed();
            conta = header.field(31, 8).trimmed();
            empresa = header.field(47, 30).trimmed();
            ACobranca.DataArquivo = header.field(95, 6).date_ddmmyy();
            // Columns 392 to 394, the place where header_400 writes the number of a remittance.
            ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(392, 3));
        },
        .variants = {{'1', laCNAB400, [&](const record& r, TgbTitulo& titulo) {
                          // detalhe_400_retorno does not write agency, account number, name or
                          // bank, so the header's values stay. The bank is set to "033" even when
                          // the header said "353", so titles of both look alike to later code.
                          titulo.Cedente.ContaBancaria.CodigoAgencia = agencia;
                          titulo.Cedente.ContaBancaria.NumeroConta = conta;
                          titulo.Cedente.Nome = empresa;
                          titulo.Cedente.ContaBancaria.Banco.SetCodigo(codigo_033);
                          detalhe_400_retorno.read(r, titulo);
                      }}},
        .passed_over = "02345678",
    }.read(ACobranca, Retorno);
}

// ---- texts ----

std::string TgbBanco033::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    // The detail reader calls this too, so a title's stored description and a later query for the
    // same code give the same text.
    return texto_do_codigo_lido(ocorrencias_400, sOcorrenciaOriginal);
}

// Gives the text for one reason code. Blank input gives an empty text, so unused places in the
// reason field add nothing to a description.
std::string TgbBanco033::VerificaMotivoRejeicaoComando240(std::string_view sMotivoRejeicaoComando)
{
    const std::string codigo = Trim(sMotivoRejeicaoComando);
    if (codigo.empty()) return {};
    // Tested before the number, because a code with a letter would otherwise end as "Retorno não
    // relacionado: A4".
    if (codigo == "A4") return "A4 - Sacado DDA ";
    int numero = 0;
    // A code that is neither "A4" nor a number is shown as it came, so it is not lost: "B2" gives
    // "Retorno não relacionado: B2".
    if (!cnab::codigo_numerico(sMotivoRejeicaoComando, numero)) return "Retorno não relacionado: " + codigo;
    // Keeps the index below inside the 64 texts. "00" and numbers from 65 on give an empty text
    // and not the "não relacionado" message.
    if (numero < 1 || numero > 64) return {};
    return motivos_240[static_cast<std::size_t>(numero - 1)];
}

void register_TgbBanco033()
{
    // The strings are the names by which callers find the methods and must stay as they are. The
    // writers and readers of the single layouts are not published; they are reached through
    // GerarRemessa and LerRetorno.
    runtime::RegisterClass<TgbBanco033>(
        "TgbBanco033", {{"GetNomeBanco", &TgbBanco033::GetNomeBanco},
                        {"CalcularDigitoNossoNumero", &TgbBanco033::CalcularDigitoNossoNumero},
                        {"GetCampoLivreCodigoBarra", &TgbBanco033::GetCampoLivreCodigoBarra},
                        {"FormatarBoleto", &TgbBanco033::FormatarBoleto},
                        {"GerarRemessa", &TgbBanco033::GerarRemessa},
                        {"LerRetorno", &TgbBanco033::LerRetorno}});
}
