/*
 * Writes collection remittances for bank 001 in CNAB 240 and CNAB 400, reads the bank's returns
 * and forms the parts of its slip. The records are tables of rows, each with a start, a width and
 * either a format or a setter; small functions turn the title's enums into the bank's codes for
 * them. GerarRemessa picks the writer by LayoutArquivo, LerRetorno offers both readers, and the
 * tables do the column work. Row order counts in the CNAB 400 return, where later rows test the
 * occurrence set by an earlier one. The cob001 functions hand the CNAB 240 tables and codes to
 * other units.
 */
#include "collection/banks/gbCob001.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;

namespace {

// Compared with the std::string that banco_do_titulo returns, hence by content. Comparing it with
// another const char* would compare addresses instead.
const char* const codigo_001 = "001";
const char* const nome_001 = "BANCO DO BRASIL";

// ---- code tables of the remittances ----

std::string aceite(TAceiteDocumento a)
{
    // Any value other than adSim counts as not accepted, an unset one included.
    return a == adSim ? "A" : "N";
}

std::string banco_do_titulo(const TgbTitulo& t)
{
    // Filled with zeros to three characters because the result is compared with codigo_001, which
    // has its leading zeros.
    return PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

std::string dois_digitos(std::int64_t n)
{
    // Called from protesto alone, with a count from 1 to 5, so two positions are enough.
    return PreencherCampo(IntToStr(n), 2, false, '0');
}

// Segment P, position 58.
std::string carteira_240(const TgbTitulo& t)
{
    const int carteira = StrToInt(t.Carteira);  // read for every title, whatever its kind
    // The kind of collection wins over the portfolio number. With portfolio 17, a discounted title
    // still gives 4; a kind not listed here gives 7 for portfolio 17 and 1 for another number.
    switch (t.TipoCobrancaRemessa) {
    case tcrCobrancaSimples: return "1";
    case tcrCobrancaVinculada: return "2";
    case tcrCobrancaCaucionada: return "3";
    case tcrCobrancaDescontada: return "4";
    case tcrCobrancaVendor: return "5";
    default: return carteira == 17 ? "7" : "1";
    }
}

// Segment P, positions 61 and 62: who prints the slip and who delivers it.
std::string emissao_240(const TgbTitulo& t, bool distribuicao)
{
    // One function serves both columns so that the pair stays consistent. Printing and delivery
    // give 1 and 1 for ebBancoEmite, 2 and 2 for ebClienteEmite, 4 and 1 for ebBancoReemite, 5 and
    // 2 for ebBancoNaoReemite.
    switch (t.EmissaoBoleto) {
    case ebBancoEmite: return "1";
    case ebClienteEmite: return "2";
    case ebBancoReemite: return distribuicao ? "1" : "4";
    case ebBancoNaoReemite: return distribuicao ? "2" : "5";
    }
    // Reached when EmissaoBoleto holds none of the four values. There is no neutral code to send,
    // so the remittance stops, and the message carries both numbers of the title so that the user
    // can find it.
    throw std::runtime_error(Format(
        "Identificação inválida de emissão de boleto em remessa - Nosso número: %s / Seu número: %s",
        {t.NossoNumero, t.SeuNumero}));
}

std::string especie_240(TEspecieDocumento e)
{
    // These codes are not those of especie_400: a cheque is 01 here and 10 there, a trade bill 02
    // here and 01 there. A kind without a case goes out as 99, and no kind yields 20.
    switch (e) {
    case edCheque: return "01";
    case edDuplicataMercantil: return "02";
    case edDuplicataMercantialIndicacao: return "03";
    case edDuplicataServico: return "04";
    case edDuplicataServicoIndicacao: return "05";
    case edDuplicataRural: return "06";
    case edLetraCambio: return "07";
    case edNotaCreditoComercial: return "08";
    case edNotaCreditoExportacao: return "09";
    case edNotaCreditoIndustrial: return "10";
    case edNotaCreditoRural: return "11";
    case edNotaPromissoria: return "12";
    case edNotaPromissoriaRural: return "13";
    case edTriplicataMercantil: return "14";
    case edTriplicataServico: return "15";
    case edNotaSeguro: return "16";
    case edRecibo: return "17";
    case edFatura: return "18";
    case edNotaDebito: return "19";
    case edMensalidadeEscolar: return "21";
    case edParcelaConsorcio: return "22";
    default: return "99";
    }
}

bool com_protesto_240(const TgbTitulo& t)
{
    // Gate for positions 221 and 222-223 of segment P, so that the protest code and its days
    // cannot disagree. A protest on the due date itself, or one left at zero, counts as no
    // protest.
    return t.DataProtesto > t.DataVencimento;
}

// Segment R, positions 16-17.
std::string movimento_240(const TgbTitulo& t)
{
    // Used for segment R and handed out through movimento_remessa_240; segments P and Q take the
    // same positions from TipoOcorrenciaInt. Waiving interest and changing the payer's name or
    // address share code 31.
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaConcederDesconto: return "07";
    case toRemessaCancelarDesconto: return "08";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    case toRemessaDispensarJuros:
    case toRemessaAlterarNomeEnderecoSacado: return "31";
    default:
        // An occurrence without a code here stops the remittance, unlike comando_400, which falls
        // back to 00. Within this unit's own writer that can happen only for a title with a fine,
        // as segment R is written for no other.
        throw std::runtime_error(
            Format("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                   {t.NossoNumero, t.SeuNumero}));
    }
}

// Positions 109-110 of a CNAB 400 detail.
std::string comando_400(TTipoOcorrencia o)
{
    // The numbering departs from movimento_240 in places: waiving interest is 11 here and 31
    // there, a changed name or address 12 here and 31 there. Do not merge the two lists. An
    // occurrence not listed gives 00 and does not stop the run.
    switch (o) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaDebitarEmConta: return "03";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaAlterarNumeroControle: return "07";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    case toRemessaDispensarJuros: return "11";
    case toRemessaAlterarNomeEnderecoSacado: return "12";
    default: return "00";
    }
}

// Positions 148-149 of the type "7" detail.
std::string especie_400(TEspecieDocumento e)
{
    // An unlisted kind gives 00, while 99 is kept for edOutros. The type 1 detail does not call
    // this function: it writes a fixed 01 in the same two positions.
    switch (e) {
    case edDuplicataMercantil: return "01";
    case edNotaPromissoria: return "02";
    case edNotaSeguro: return "03";
    case edRecibo: return "05";
    case edLetraCambio: return "08";
    case edWarrant: return "09";
    case edCheque: return "10";
    case edDuplicataServico: return "12";
    case edNotaDebito: return "13";
    case edApoliceSeguro: return "15";
    case edDividaAtivaUniao: return "25";
    case edDividaAtivaEstado: return "26";
    case edDividaAtivaMunicipio: return "27";
    case edOutros: return "99";
    default: return "00";
    }
}

std::string tipo_cobranca_400(TTipoCobrancaRemessa t)
{
    // The texts are five characters long, the width of positions 102-106. Any other kind, simple
    // collection included, gives an empty text and leaves the column to its filling.
    switch (t) {
    case tcrCobrancaVinculada: return "02VIN";
    case tcrCobrancaDescontada: return "04DSC";
    case tcrCobrancaVendor: return "08VDR";
    default: return "";
    }
}

// Positions 83-85 of the type "1" detail.
std::string prefixo_400(const TgbTitulo& t)
{
    // The blank test has to come before StrToInt, which needs a number to read. A title without a
    // portfolio thus takes the same AI as an ordinary one; 31 and 51 give SD, and 12 gives AIU.
    if (Trim(t.Carteira).empty()) return "AI";
    const int carteira = StrToInt(t.Carteira);
    if (carteira == 31 || carteira == 51) return "SD";
    if (carteira == 12) return "AIU";
    return "AI";
}

std::string variacao_400(const TgbTitulo& t)
{
    // A blank variation is replaced by 019, so the three positions are not filled from an empty
    // text. Both detail records use this rule, at 86 in type 1 and at 92 in type 7.
    return Trim(t.VariacaoCarteira).empty() ? std::string("019") : t.VariacaoCarteira;
}

// The two columns lie far apart in the record but come from one decision. Keeping them together
// prevents an instruction that asks for a number of days from going out with the days blank.
struct protesto_400 {
    std::string instrucao;  // positions 157-158
    std::string dias;       // positions 392-393
};

// Splits on the whole days d between due date and protest: none, 1 to 5, and 6 or more. With a due
// date on the 10th, a protest on the 13th gives 03 and blank days, while one on the 20th gives 06
// and the ten days at 392.
protesto_400 protesto(const TgbCobranca& run, const TgbTitulo& t)
{
    // Whole calendar days: a due or protest date with a time of day must not put a decimal
    // comma into the two positions.
    const std::int64_t d = Trunc(t.DataProtesto) - Trunc(t.DataVencimento);
    // No protest is wanted: the protest date is missing, equal to the due date or before it. The
    // code then depends on the run, 00 for an unregistered collection and 07 otherwise. The two
    // blanks fill the raw two-position column at 392 exactly.
    if (d <= 0) return {run.TipoCobranca == tcSemRegistro ? "00" : "07", "  "};
    // From six days on, the instruction is the fixed 06 and the count travels separately at
    // 392-393. The threshold of six is the same one that separates 2 from 1 in segment P.
    if (d >= 6) return {"06", dias_de_protesto(d)};
    // From one to five days, the count is itself the instruction at 157-158, so the second column
    // has to stay blank.
    return {dois_digitos(d), "  "};
}

// ---- CNAB 240 remittance ----

using R240 = position<TgbTitulo>;

std::vector<field<R240>> campos_header_arquivo_240()
{
    // Starts count from 1, and a row must begin where the one before ends: 33 + 20 = 53, and the
    // last one closes the record at 231 + 10 - 1 = 240. The beneficiary is taken from a title,
    // r.item, whereas the file date and number come from the run.
    return {
    //  from width  format         value
    {   1,   3, fixed("001") },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    {  18,   1, raw,   [](const R240& r) { return inscricao(r.item.Cedente.TipoInscricao, "1", "2", "3"); } },
    {  19,  14, num,   [](const R240& r) { return r.item.Cedente.NumeroCPFCGC; } },
    {  33,  20, alfa,  [](const R240& r) { return r.item.Cedente.CodigoCedente; } },
    {  53,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, blanks },
    {  73,  30, alfa,  [](const R240& r) { return r.item.Cedente.Nome; } },
    { 103,  30, alfa,  [](const R240&) { return "BANCO DO BRASIL S.A."; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R240& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R240& r) { return r.run.DataArquivo; } },
    { 158,   6, num,   [](const R240& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 164,   3, fixed("030") },
    { 167,   5, zeros },
    { 172,  20, blanks },
    { 192,  20, blanks },
    { 212,  11, blanks },
    { 223,   3, fixed("CSP") },
    { 226,   3, fixed("000") },
    { 229,   2, blanks },
    { 231,  10, blanks },
    };
}

// Built at start-up from the same function that remessa_240 calls, so a change to the rows reaches
// this unit's writer and the outside callers alike.
const record_layout<R240> header_arquivo_240{"001 CNAB 240 header de arquivo", 240, campos_header_arquivo_240()};

std::vector<field<R240>> campos_header_lote_240()
{
    // Not a copy of the file header shifted by a constant. The registration number takes 15
    // positions here against 14 there, so the agreement starts at 19 + 15 = 34 instead of 33, and
    // the file number has eight positions instead of six.
    return {
    {   1,   3, fixed("001") },
    {   4,   4, fixed("0001") },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   2, fixed("01") },
    {  12,   2, blanks },
    {  14,   3, fixed("020") },
    {  17,   1, blanks },
    {  18,   1, raw,   [](const R240& r) { return inscricao(r.item.Cedente.TipoInscricao, "1", "2", "3"); } },
    {  19,  15, num,   [](const R240& r) { return r.item.Cedente.NumeroCPFCGC; } },
    {  34,  20, alfa,  [](const R240& r) { return r.item.Cedente.CodigoCedente; } },
    {  54,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  59,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  60,  12, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  72,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  73,   1, blanks },
    {  74,  30, alfa,  [](const R240& r) { return r.item.Cedente.Nome; } },
    { 104,  40, blanks },
    { 144,  40, blanks },
    { 184,   8, num,   [](const R240& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 192,   8, date("ddmmyyyy"), [](const R240& r) { return r.run.DataArquivo; } },
    { 200,   8, zeros },
    { 208,  18, blanks },
    { 226,   3, blanks },
    { 229,  12, blanks },
    };
}

const record_layout<R240> header_lote_240{"001 CNAB 240 header de lote", 240, campos_header_lote_240()};

// Every segment of a batch opens alike but for its letter.
std::vector<field<R240>> inicio_segmento_240(const char* letra)
{
    // Covers positions 1-15, so the rows a segment adds must start at 16. The sequence at 9 comes
    // from the writer's position, not from the title, because one title yields two or three
    // segments.
    return {
    {   1,   3, fixed("001") },
    {   4,   4, fixed("0001") },
    {   8,   1, fixed("3") },
    {   9,   5, counter, [](const R240& r) { return IntToStr(r.sequence); } },
    {  14,   1, fixed(letra) },
    {  15,   1, blanks },
    };
}

std::vector<field<R240>> campos_segmento_p_240()
{
    // The money columns come in groups of code, date and amount: interest at 118-141 and discount
    // at 142-165. The rows of a group repeat the same test on the amount, and changing one without
    // the others would send a code that contradicts its values.
    return juntar<R240>({
    inicio_segmento_240("P"),
    {
    {  16,   2, raw,   [](const R240& r) { return r.item.TipoOcorrenciaInt; } },
    {  18,   5, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  23,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  24,  12, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  36,   1, num,   [](const R240& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    {  37,   1, blanks },
    {  38,  20, alfa,  [](const R240& r) {
           // Twenty zeros, the full width of the column, stand for a title that has no number yet.
           // Without this, a blank number would be filled as ordinary text.
           return Trim(r.item.NossoNumero).empty() ? std::string(20, '0') : r.item.NossoNumero;
       } },
    {  58,   1, raw,   [](const R240& r) { return carteira_240(r.item); } },
    {  59,   1, fixed("1") },
    {  60,   1, raw,   [](const R240& r) {
           // Only a discounted title gives 2 here; every other kind of collection gives 1.
           return r.item.TipoCobrancaRemessa == tcrCobrancaDescontada ? "2" : "1";
       } },
    {  61,   1, raw,   [](const R240& r) { return emissao_240(r.item, false); } },
    {  62,   1, raw,   [](const R240& r) { return emissao_240(r.item, true); } },
    {  63,  15, alfa,  [](const R240& r) { return r.item.SeuNumero; } },
    {  78,   8, date("ddmmyyyy"), [](const R240& r) { return r.item.DataVencimento; } },
    {  86,  15, cents, [](const R240& r) { return r.item.ValorDocumento; } },
    { 101,   5, zeros },
    { 106,   1, blanks },
    { 107,   2, raw,   [](const R240& r) { return especie_240(r.item.EspecieDocumento); } },
    { 109,   1, raw,   [](const R240& r) { return aceite(r.item.AceiteDocumento); } },
    { 110,   8, date("ddmmyyyy"), [](const R240& r) { return r.item.DataDocumento; } },
    { 118,   1, raw,   [](const R240& r) { return r.item.ValorMoraJuros > Currency() ? "1" : "3"; } },
    { 119,   8, date("ddmmyyyy"), [](const R240& r) -> value {
           // The return type is spelled out because the branches give different types, a date and
           // an empty value, which a lambda could not deduce.
           const TgbTitulo& t = r.item;
           // Interest without a date still has code 1 at 118 and its amount at 127; only the date
           // goes out empty. With no interest the code is 3, and both the date and the amount are
           // empty.
           if (t.ValorMoraJuros > Currency() && t.DataMoraJuros > 0) return t.DataMoraJuros;
           return {};
       } },
    { 127,  15, cents, [](const R240& r) -> value {
           // Same test as the code at 118, so a zero or negative amount is sent as no interest at
           // all rather than as a number.
           if (r.item.ValorMoraJuros > Currency()) return r.item.ValorMoraJuros;
           return {};
       } },
    { 142,   1, raw,   [](const R240& r) { return r.item.ValorDesconto > Currency() ? "1" : "0"; } },
    { 143,   8, date("ddmmyyyy"), [](const R240& r) -> value {
           const TgbTitulo& t = r.item;
           // The discount follows the pattern of the interest, but its code for none is 0, not 3.
           // A discount without a date keeps code 1 and its amount and leaves the date empty.
           if (t.ValorDesconto > Currency() && t.DataDesconto > 0) return t.DataDesconto;
           return {};
       } },
    { 151,  15, cents, [](const R240& r) -> value {
           // An empty value, not a zero Currency, stands for no discount; what then fills the 15
           // positions is up to the cents format.
           if (r.item.ValorDesconto > Currency()) return r.item.ValorDesconto;
           return {};
       } },
    { 166,  15, cents, [](const R240& r) { return r.item.ValorIOF; } },
    { 181,  15, cents, [](const R240& r) { return r.item.ValorAbatimento; } },
    { 196,  25, alfa,  [](const R240& r) { return r.item.SeuNumero; } },
    { 221,   1, raw,   [](const R240& r) -> value {
           // Code 3 says that there is no protest, and position 222 then gets an empty value
           // through the same gate.
           if (!com_protesto_240(r.item)) return "3";
           // Fewer than six days gives 2, six or more gives 1. A title due on the 10th and
           // protested on the 15th is five days apart and gives 2; on the 16th it is six days and
           // gives 1.
           return DaysBetween(r.item.DataProtesto, r.item.DataVencimento) < 6 ? "2" : "1";
       } },
    { 222,   2, num,   [](const R240& r) -> value {
           // Must stay tied to com_protesto_240: a number of days beside code 3 at 221 would
           // contradict it.
           if (!com_protesto_240(r.item)) return {};
           // Counts with DaysBetween on the same two dates as position 221, so the code and the
           // number rest on one figure. dias_de_protesto also prepares the days of the CNAB 400
           // detail.
           return dias_de_protesto(DaysBetween(r.item.DataProtesto, r.item.DataVencimento));
       } },
    { 224,   1, fixed("0") },
    { 225,   3, zeros },
    { 228,   2, fixed("09") },
    { 230,  10, zeros },
    { 240,   1, blanks },
    },
    });
}

const record_layout<R240> segmento_p_240{"001 CNAB 240 segmento P", 240, campos_segmento_p_240()};

std::string endereco_240(const TgbEndereco& e)
{
    // The street is cut to 40 characters, the width of the whole column at 74, before the number
    // and complement are added. The two separating blanks stay even when those parts are empty: a
    // street alone comes out followed by two blanks.
    return Copy(Trim(e.Rua), 1, 40) + " " + Trim(e.Numero) + " " + Trim(e.Complemento);
}

std::vector<field<R240>> campos_segmento_q_240()
{
    // Describes the payer, where segment P describes the beneficiary's account and the title. The
    // third registration code is 9 here, while the beneficiary's rows in both headers use 3 for
    // the same case.
    return juntar<R240>({
    inicio_segmento_240("Q"),
    {
    {  16,   2, raw,   [](const R240& r) { return r.item.TipoOcorrenciaInt; } },
    {  18,   1, num,   [](const R240& r) { return inscricao(r.item.Sacado.TipoInscricao, "1", "2", "9"); } },
    {  19,  15, num,   [](const R240& r) { return r.item.Sacado.NumeroCPFCGC; } },
    {  34,  40, alfa,  [](const R240& r) { return r.item.Sacado.Nome; } },
    {  74,  40, alfa,  [](const R240& r) { return endereco_240(r.item.Sacado.Endereco); } },
    { 114,  15, alfa,  [](const R240& r) { return Trim(r.item.Sacado.Endereco.Bairro); } },
    // The bank takes the CEP with the zeros on the right.
    { 129,   8, alfa_zeros, [](const R240& r) { return r.item.Sacado.Endereco.CEP(); } },
    { 137,  15, alfa,  [](const R240& r) { return r.item.Sacado.Endereco.Cidade; } },
    { 152,   2, num_blanks, [](const R240& r) { return r.item.Sacado.Endereco.Estado(); } },
    { 154,   1, fixed("0") },
    { 155,  15, zeros },
    { 170,  40, blanks },
    { 210,   3, fixed("000") },
    { 213,  20, blanks },
    { 233,   8, blanks },
    },
    });
}

const record_layout<R240> segmento_q_240{"001 CNAB 240 segmento Q", 240, campos_segmento_q_240()};

std::vector<field<R240>> campos_segmento_r_240()
{
    // Exists to carry the fine at 66-89; the second and third discount groups and the rest are
    // fixed filling. The writer adds this segment only to titles whose ValMulta is above zero, so
    // its rows need no test of their own.
    return juntar<R240>({
    inicio_segmento_240("R"),
    {
    {  16,   2, raw,   [](const R240& r) { return movimento_240(r.item); } },
    {  18,   1, fixed("0") },
    {  19,   8, zeros },
    {  27,  15, zeros },
    {  42,   1, fixed("0") },
    {  43,   8, zeros },
    {  51,  15, zeros },
    {  66,   1, raw,   [](const R240& r) { return IntToStr(r.item.TipoMulta); } },
    {  67,   8, date("ddmmyyyy"), [](const R240& r) {
           // DataMulta serves here as a number of days and not as a date: it is added to the due
           // date. A title due on 10 March with DataMulta 5 sends 15 March.
           return IncDay(r.item.DataVencimento, r.item.DataMulta);
       } },
    {  75,  15, cents, [](const R240& r) { return r.item.ValMulta; } },
    {  90,  10, blanks },
    { 100,  40, blanks },
    { 140,  40, blanks },
    { 180,  20, blanks },
    { 200,   8, zeros },
    { 208,   3, zeros },
    { 211,   5, zeros },
    { 216,   1, blanks },
    { 217,  12, zeros },
    { 229,   1, blanks },
    { 230,   1, blanks },
    { 231,   1, fixed("0") },
    { 232,   9, blanks },
    },
    });
}

const record_layout<R240> segmento_r_240{"001 CNAB 240 segmento R", 240, campos_segmento_r_240()};

std::vector<field<R240>> campos_trailer_lote_240()
{
    // The counter at 18 is the batch's own record count and is the one figure that varies; the
    // quantity and amount columns go out as zeros. The last row closes the record: 124 + 117 - 1 =
    // 240.
    return {
    {   1,   3, fixed("001") },
    {   4,   4, fixed("0001") },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R240& r) { return IntToStr(r.batch_records); } },
    {  24,   6, zeros },
    {  30,  17, zeros },
    {  47,   6, zeros },
    {  53,  17, zeros },
    {  70,   6, zeros },
    {  76,  17, zeros },
    {  93,   6, zeros },
    {  99,  17, zeros },
    { 116,   8, blanks },
    { 124, 117, blanks },
    };
}

const record_layout<R240> trailer_lote_240{"001 CNAB 240 trailer de lote", 240, campos_trailer_lote_240()};

std::vector<field<R240>> campos_trailer_arquivo_240()
{
    // The number of batches is fixed at one, which agrees with the fixed batch number 0001 in the
    // batch header, the segments and the batch trailer. Writing a second batch would mean changing
    // all of these together. Position 24 counts the records of the whole file.
    return {
    {   1,   3, fixed("001") },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, fixed("000001") },
    {  24,   6, counter, [](const R240& r) { return IntToStr(r.file_records); } },
    {  30,   6, zeros },
    {  36, 205, blanks },
    };
}

const record_layout<R240> trailer_arquivo_240{"001 CNAB 240 trailer de arquivo", 240, campos_trailer_arquivo_240()};

// ---- CNAB 400 remittance ----

using R400 = position<TgbTitulo>;

// The fields both headers share, the bank's name aside.
std::vector<field<R400>> inicio_header_400()
{
    // Fills positions 1-40. Each header must supply 41-46 itself before meio_header_400 takes over
    // at 47, since that is where the two treat the agreement differently.
    return {
    {   1,  11, fixed("01REMESSA01") },
    {  12,   8, alfa,  [](const R400&) { return "COBRANCA"; } },
    {  20,   7, blanks },
    {  27,   4, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  31,   1, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  32,   8, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  40,   1, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    };
}

std::vector<field<R400>> meio_header_400(const char* nome_banco)
{
    // Fills positions 47-107. The lambda keeps the pointer nome_banco and not a copy of the text,
    // so the argument must outlive the layout; the string literals passed below do. The date is
    // the title's DataProcessamento, whereas the CNAB 240 headers use the run's DataArquivo.
    return {
    {  47,  30, alfa,  [](const R400& r) { return r.item.Cedente.Nome; } },
    {  77,   3, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [nome_banco](const R400&) { return nome_banco; } },
    {  95,   6, date("ddmmyy"), [](const R400& r) { return r.item.DataProcessamento; } },
    { 101,   7, num,   [](const R400& r) { return IntToStr(r.run.NumeroArquivo); } },
    };
}

// Header for the six-position agreement, which sits at 41-46. The sequence is fixed at 000001
// because the header is the first record; the details and the trailer take theirs from the
// counter.
const record_layout<R400> header_400{"001 CNAB 400 header", 400, juntar<R400>({
    inicio_header_400(),
    {
    {  41,   6, num,   [](const R400& r) { return r.item.Cedente.CodigoCedente; } },
    },
    meio_header_400("BANCO DO BRASIL"),
    {
    { 108, 276, blanks },
    { 384,   2, blanks },
    { 386,   3, blanks },
    { 389,   6, blanks },
    { 395,   6, fixed("000001") },
    },
})};

// The seven-digit agreement goes without its leading zeros and with zeros on the right: the
// bank reads it so.
std::string convenio_7(const TgbTitulo& t)
{
    // Serves the header at 130 and the type 7 detail at 32, so both show the same form of the
    // agreement. With seven columns, 0123456 goes out as 1234560.
    return SuprimirZerosEsquerda(t.Cedente.CodigoCedente);
}

// Header for the seven-position agreement: 41-46 become zeros and the agreement moves to 130-136,
// inside what header_400 leaves blank. The bank's name is written here without blanks. The rows
// meet at 130 + 7 = 137 and 137 + 258 = 395.
const record_layout<R400> header_400_esp{"001 CNAB 400 header convênio de 7 posições", 400, juntar<R400>({
    inicio_header_400(),
    {
    {  41,   6, zeros },
    },
    meio_header_400("BANCODOBRASIL"),
    {
    { 108,  22, blanks },
    { 130,   7, alfa_zeros, [](const R400& r) { return convenio_7(r.item); } },
    { 137, 258, blanks },
    { 395,   6, fixed("000001") },
    },
})};

std::string endereco_400(const TgbEndereco& e, const char* apos_rua, const char* apos_numero)
{
    // The separators are fixed text and stay even when a part is empty. For Rua A, 10 and Casa 2,
    // type 1 passes a comma and a blank and gives "Rua A,10 Casa 2"; type 7 passes them the other
    // way round and gives "Rua A 10,Casa 2".
    return Trim(e.Rua) + apos_rua + Trim(e.Numero) + apos_numero + Trim(e.Complemento);
}

// The fields both detail records share; they differ only in the agreement, the kind of the
// document, the address separators and the field at 352.
std::vector<field<R400>> inicio_detalhe_400()
{
    // Starts at 2 because position 1 holds the record type, which each detail sets itself. It ends
    // at 31; the agreement follows at 32 with six or seven positions, and that moves the next
    // columns of the two details apart by one.
    return {
    {   2,   2, num,   [](const R400& r) { return inscricao(r.item.Cedente.TipoInscricao, "01", "02", "03"); } },
    {   4,  14, num,   [](const R400& r) { return r.item.Cedente.NumeroCPFCGC; } },
    {  18,   4, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  22,   1, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  23,   8, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.NumeroConta; } },
    {  31,   1, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.DigitoConta; } },
    };
}

std::vector<field<R400>> meio_detalhe_400()
{
    // Fills positions 95-147. The two details line up again at 95, since type 1 ends its own part
    // with 90 + 5 and type 7 with 92 + 3. Positions 148-149 are left out and must come from the
    // caller.
    return {
    {  95,   1, fixed("0") },
    {  96,   6, zeros },
    { 102,   5, alfa,  [](const R400& r) { return tipo_cobranca_400(r.item.TipoCobrancaRemessa); } },
    { 107,   2, num,   [](const R400& r) { return r.item.Carteira; } },
    { 109,   2, num,   [](const R400& r) { return comando_400(r.item.TipoOcorrencia); } },
    { 111,  10, alfa,  [](const R400& r) { return r.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const R400& r) { return r.item.DataVencimento; } },
    { 127,  13, cents, [](const R400& r) { return r.item.ValorDocumento; } },
    { 140,   3, num,   [](const R400& r) { return r.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   4, fixed("0000") },
    { 147,   1, blanks },
    };
}

std::vector<field<R400>> fim_detalhe_400(const char* apos_rua, const char* apos_numero,
                                         field<R400> campo_352)
{
    // Fills positions 150-400, with the row for 352-391 handed in by the caller. The protest
    // columns at 157 and 392 call protesto separately; they agree because it depends on nothing
    // but the run and the title.
    return {
    { 150,   1, alfa,  [](const R400& r) { return aceite(r.item.AceiteDocumento); } },
    { 151,   6, date("ddmmyy"), [](const R400& r) { return r.item.DataDocumento; } },
    { 157,   2, num,   [](const R400& r) { return protesto(r.run, r.item).instrucao; } },
    { 159,   2, fixed("00") },
    { 161,  13, cents, [](const R400& r) { return r.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const R400& r) -> value {
           // Without this test, a title that has no discount date would hand the zero date to the
           // date format. The discount amount at 180 is written in either case.
           if (r.item.DataDesconto > 0) return r.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const R400& r) { return r.item.ValorDesconto; } },
    { 193,  13, cents, [](const R400& r) { return r.item.ValorIOF; } },
    { 206,  13, cents, [](const R400& r) { return r.item.ValorAbatimento; } },
    { 219,   2, num,   [](const R400& r) { return inscricao(r.item.Sacado.TipoInscricao, "01", "02", "03"); } },
    { 221,  14, num,   [](const R400& r) { return r.item.Sacado.NumeroCPFCGC; } },
    { 235,  37, alfa,  [](const R400& r) { return r.item.Sacado.Nome; } },
    { 272,   3, blanks },
    { 275,  37, alfa,  [apos_rua, apos_numero](const R400& r) {
           // Both separators were captured as pointers, so callers must pass text that lives as
           // long as the layout, such as the literals used below.
           return endereco_400(r.item.Sacado.Endereco, apos_rua, apos_numero);
       } },
    { 312,  15, blanks },
    { 327,   8, alfa_zeros, [](const R400& r) { return r.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const R400& r) { return r.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const R400& r) { return r.item.Sacado.Endereco.Estado(); } },
    std::move(campo_352),
    { 392,   2, raw,   [](const R400& r) { return protesto(r.run, r.item).dias; } },
    { 394,   1, blanks },
    { 395,   6, counter, [](const R400& r) { return IntToStr(r.sequence); } },
    };
}

// Detail for the six-position agreement, paired with header_400. The title's number has 12
// positions from 63 and is filled with zeros on the right, so a shorter number keeps its digits at
// the left of the column. Position 352 carries the text of OcorrenciaPgto1.
const record_layout<R400> detalhe_400{"001 CNAB 400 detalhe tipo 1", 400, juntar<R400>({
    {
    {   1,   1, fixed("1") },
    },
    inicio_detalhe_400(),
    {
    {  32,   6, num,   [](const R400& r) { return r.item.Cedente.CodigoCedente; } },
    {  38,  25, alfa,  [](const R400& r) { return r.item.SeuNumero; } },
    {  63,  12, alfa_zeros, [](const R400& r) { return r.item.NossoNumero; } },
    {  75,   2, fixed("00") },
    {  77,   2, fixed("00") },
    {  79,   3, blanks },
    {  82,   1, blanks },
    {  83,   3, alfa,  [](const R400& r) { return prefixo_400(r.item); } },
    {  86,   3, num,   [](const R400& r) { return variacao_400(r.item); } },
    {  89,   1, fixed("0") },
    {  90,   5, zeros },
    },
    meio_detalhe_400(),
    {
    { 148,   2, fixed("01") },
    },
    fim_detalhe_400(",", " ",
                    { 352,  40, alfa,  [](const R400& r) { return r.item.OcorrenciaPgto1; } }),
})};

// Detail for the seven-position agreement, paired with header_400_esp. The wider agreement moves
// the user's number from 38 to 39, and the title's number grows to 17 positions from 64. Unlike
// type 1, it sends the real kind of document at 148 and leaves 352-391 blank.
const record_layout<R400> detalhe_400_esp{"001 CNAB 400 detalhe tipo 7", 400, juntar<R400>({
    {
    {   1,   1, fixed("7") },
    },
    inicio_detalhe_400(),
    {
    {  32,   7, alfa_zeros, [](const R400& r) { return convenio_7(r.item); } },
    {  39,  25, alfa,  [](const R400& r) { return r.item.SeuNumero; } },
    {  64,  17, alfa_zeros, [](const R400& r) { return r.item.NossoNumero; } },
    {  81,   2, fixed("00") },
    {  83,   2, fixed("00") },
    {  85,   3, blanks },
    {  88,   1, blanks },
    {  89,   3, blanks },
    {  92,   3, num,   [](const R400& r) { return variacao_400(r.item); } },
    },
    meio_detalhe_400(),
    {
    { 148,   2, num,   [](const R400& r) { return especie_400(r.item.EspecieDocumento); } },
    },
    fim_detalhe_400(" ", ",", { 352,  40, blanks }),
})};

// Shared by both CNAB 400 remittances, since nothing in it depends on the agreement. Its one
// variable column is the sequence, which carries on the count of the details; 2 + 393 = 395 places
// it.
const record_layout<R400> trailer_400{"001 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 393, blanks },
    { 395,   6, counter, [](const R400& r) { return IntToStr(r.sequence); } },
}};

// ---- texts of the return codes ----

const auto ocorrencias = std::to_array<const char*>({
    "02-Confirmação de Entrada de Título", "03-Comando recusado", "05-Liquidado sem registro",
    "06-Liquidação Normal", "07-Liquidação por Conta", "08-Liquidação por Saldo",
    "09-Baixa de Título", "10-Baixa Solicitada", "11-Titulos em Ser", "12-Abatimento Concedido",
    "13-Abatimento Cancelado", "14-Alteração de Vencimento do Titulo",
    "15-Liquidação em Cartório",
    "19-Confirmação de recebimento de instruções para protesto", "20-Débito em Conta",
    "21-Alteração do Nome do Sacado", "22-Alteração do Endereço do Sacado",
    "23-Indicação de encaminhamento a cartório", "24-Sustar Protesto", "25-Dispensar Juros",
    "28-Manutenção de titulo vencido", "72-Alteração de tipo de cobrança",
    "96-Despesas de Protesto", "97-Despesas de Sustação de Protesto",
    "98-Débito de Custas Antecipadas",
});

// The two digits that open a text are its code, and lookups go by them. The position in the array
// is not the code: 80 follows 66, and 99 follows 84. A new text therefore needs its code in front,
// while the size is deduced.
const auto motivos_400 = std::to_array<const char*>({
    "01-Identificação inválida", "02-Variação da carteira inválida",
    "03-Valor dos juros por um dia inválido", "04-Valor do desconto inválido",
    "05-Espécie de título inválida para carteira", "06-Espécie de valor variável inválido",
    "07-Prefixo da agência usuária inválido", "08-Valor do título/apólice inválido",
    "09-Data de vencimento inválida", "10-Fora do prazo",
    "11-Inexistência de margem para desconto", "12-O Banco não tem agência na praça do sacado",
    "13-Razões cadastrais", "14-Sacado interligado com o sacador",
    "15-Título sacado contra orgão do Poder Público", "16-Título preenchido de forma irregular",
    "17-Título rasurado", "18-Endereço do sacado não localizado ou incompleto",
    "19-Código do cedente inválido", "20-Nome/endereco do cliente não informado /ECT/",
    "21-Carteira inválida", "22Quantidade de valor variável inválida",
    "23-Faixa nosso número excedida", "24-Valor do abatimento inválido",
    "25-Novo número do título dado pelo cedente inválido", "26-Valor do IOF de seguro inválido",
    "27-Nome do sacado/cedente inválido ou não informado", "28-Data do novo vencimento inválida",
    "29-Endereco não informado", "30-Registro de título já liquidado",
    "31-Numero do bordero inválido", "32-Nome da pessoa autorizada inválido",
    "33-Nosso número já existente", "34-Numero da prestação do contrato inválido",
    "35-Percentual de desconto inválido", "36-Dias para fichamento de protesto inválido",
    "37-Data de emissão do título inválida",
    "38-Data do vencimento anterior a data da emissão do título",
    "39-Comando de alteração indevido para a carteira", "40-Tipo de moeda inválido",
    "41-Abatimento não permitido", "42-CEP do sacado inválido /ECT/",
    "43-Codigo de unidade variavel incompativel com a data emissão do título",
    "44-Dados para debito ao sacado inválidos", "45-Carteira", "46-Convenio encerrado",
    "47-Título tem valor diverso do informado", "48-Motivo de baixa inválido para a carteira",
    "49-Abatimento a cancelar não consta do título", "50-Comando incompativel com a carteira",
    "51-Codigo do convenente inválido", "52-Abatimento igual ou maior que o valor do título",
    "53-Título já se encontra situação pretendida",
    "54-Título fora do prazo admitido para a conta 1",
    "55-Novo vencimento fora dos limites da carteira", "56-Título não pertence ao convenente",
    "57-Variação incompativel com a carteira",
    "58-Impossivel a transferencia para a carteira indicada",
    "59-Título vencido em transferencia para a carteira 51",
    "60-Título com prazo superior a 179 dias em transferencia para carteira 51",
    "61-Título já foi fichado para protesto",
    "62-Alteração da situação de debito inválida para o codigo de responsabilidade",
    "63-DV do nosso número inválido",
    "64-Título não passivel de debito/baixa - situação anormal",
    "65-Título com ordem de não protestar-não pode ser encaminhado a cartorio",
    "66-Título/carne rejeitado", "80-Nosso número inválido",
    "81-Data para concessão do desconto inválida", "82-CEP do sacado inválido",
    "83-Carteira/variação não localizada no cedente", "84-Título não localizado na existencia",
    "99-Outros motivos",
});

// CNAB 240: forms of liquidation or write-off (movements 06, 09 and 17).
const auto motivos_240_liquidacao = std::to_array<const char*>({
    "01 = Por Saldo", "02 = Por Conta", "03 = Liquidação no Guichê de Caixa em Dinheiro",
    "04 = Compensação Eletrônica", "05 = Compensação Convencional", "06 = Por Meio Eletrônico",
    "07 = Após Feriado Local", "08 = Em Cartório", "09 = Comandada Banco",
    "10 = Comandada Cliente Arquivo", "11 = Comandada Cliente On-line",
    "12 = Decurso Prazo - Cliente", "13 = Decurso Prazo - Banco", "14 = Protestado",
    "15 = Título Excluído", "30 = Liquidação no Guichê de Caixa em Cheque",
    "31 = Liquidação em banco correspondente", "32 = Liquidação Terminal de Auto-Atendimento",
    "33 = Liquidação na Internet (Home banking)", "34 = Liquidado Office Banking",
    "35 = Liquidado Correspondente em Dinheiro", "36 = Liquidado Correspondente em Cheque",
    "37 = Liquidado por meio de Central de Atendimento (Telefone)",
});

// CNAB 240: fees (movement 28).
const auto motivos_240_tarifa = std::to_array<const char*>({
    "01 = Tarifa de Extrato de Posição", "02 = Tarifa de Manutenção de Título Vencido",
    "03 = Tarifa de Sustação", "04 = Tarifa de Protesto", "05 = Tarifa de Outras Instruções",
    "06 = Tarifa de Outras Ocorrências", "07 = Tarifa de Envio de Duplicata ao Sacado",
    "08 = Custas de Protesto", "09 = Custas de Sustação de Protesto",
    "10 = Custas de Cartório Distribuidor", "11 = Custas de Edital",
    "12 = Tarifa Sobre Devolução de Título Vencido",
    "13 = Tarifa Sobre Registro Cobrada na Baixa/Liquidação",
    "14 = Tarifa Sobre Reapresentação Automática", "15 = Tarifa Sobre Rateio de Crédito",
    "16 = Tarifa Sobre Informações Via Fax", "17 = Tarifa Sobre Prorrogação de Vencimento",
    "18 = Tarifa Sobre Alteração de Abatimento/Desconto",
    "19 = Tarifa Sobre Arquivo mensal (Em Ser)",
    "20 = Tarifa Sobre Emissão de Bloqueto Pré-Emitido pelo Banco",
});

// CNAB 240: the letter codes of any other movement.
const auto motivos_240_letras = std::to_array<const char*>({
    "A1-Rejeição da Alteração do Número Controle do Participante",
    "A2-Rejeição da Alteração dos dados do sacado",
    "A3-Rejeição da Alteração dos dados do sacado/avalista", "A4-Sacado DDA",
    "A5-Registro Rejeitado - Titulo já Liquidado", "A6-Código do Convenente Inválido ou Encerrado",
    "A7-Titulo já se encontra em situação Pretendida",
    "A8-Valor do Abatimento inválido para cancelamento", "A9-Não autorizado pagamento parcial",
    "B1-Autorizado recebimento parcial",
});

// CNAB 240: the numbered codes of any other movement.
const auto motivos_240_rejeicao = std::to_array<const char*>({
    "01-Código do Banco Inválido", "02-Código do Registro Detalhe Inválido",
    "03-Código do Segmento Inválido", "04-Código de Movimento Não Permitido para Carteira",
    "05-Código de Movimento Inválido", "06-Tipo/Número de Inscrição do Cedente Inválidos",
    "07-Agência/Conta/DV Inválido", "08-Nosso Numero Inválido", "09-Nosso Numero Duplicado",
    "10-Carteira Inválida", "11-Forma de Cadastramento do Titulo Invalido",
    "12-Tipo de Documento Inválido", "13-Identificação da Emissão do Bloqueto Inválida",
    "14-Identificação da Distribuição do Bloqueto Inválida",
    "15-Características da Cobrança Incompatíveis", "16-Data de Vencimento Inválida",
    "17-Data de Vencimento Anterior a Data de Emissão", "18-Vencimento Fora do Prazo de Operação",
    "19-Título a Cargo de Bancos Correspondentes com Vencimento Infêrior a XX Dias",
    "20-Valor do Título Inválido", "21-Esécie do Titulo Inválida",
    "22-Espécie do Titulo Não Permitida para a Carteira", "23-Aceite Inválido",
    "24-Data da Emissão Inválida", "25-Data da Emissão Posterior a Data de Entrada",
    "26-Código de Juros de Mora Inválido", "27-Valor/Taxa de Juros de Mora Inválido",
    "28-Código do Desconto Inválido", "29-Valor do Desconto Maior ou Igual ao Valor do Título",
    "30-Desconto a Conceder Não Confere",
    "31-Concessão de Desconto - Já Existe Desconto Anterior", "32-Valor do IOF Inválido",
    "33-Valor do Abatimento Inválido", "34-Valor do Abatimento Maior ou Igual ao Valor do Título",
    "35-Valor a Conceder Não Confere",
    "36-Concessão de Abatimento - Já Existe Abatimento Anterior",
    "37-Código para Protesto Inválido", "38-Prazo para Protesto Inválido",
    "39-Pedido de Protesto Não Permitido para o Título",
    "40-Título com Ordem de Protesto Emitida",
    "41-Pedido de Cancelamento/Sustação para Titulos sem Instrução de Protesto",
    "42-Código para Baixa/Devolução Inválido", "43-Prazo para Baixa/Devolução Inválido",
    "44-Código da Moeda Inválido", "45-Nome do Sacado Não Informado",
    "46-Tipo/Número de Inscrição do Sacado Inválidos", "47-Endereço do Sacado Não Informado",
    "48-CEP Inválido", "49-CEP Sem Praça de Cobrança(Não Localizado)",
    "50-CEP Referente a um Banco Correspondente",
    "51-CEP Incompatível com a Unidade da Federação", "52-Unidade da Federação Inválida",
    "53-Tipo/Número de Inscrição do Sacador/Avalista Inválidos",
    "54-Sacador/Avaliesta Não Informado",
    "55-Nosso Número no Banco Correspondente Não Informado",
    "56-Código do Banco Correspondente Não Informado", "57-Código da Multa Inválido",
    "58-Data da Multa Inválida", "59-Valor/Percentual da Multa Inválido",
    "60-Movimento para Título Não Cadastrado", "61-Alteração da Agência Cobradora/DV Inválida",
    "62-Tipo de Impressão Inválido", "63-Entrada para Título já Cadastrado",
    "64-Número da Linha Inválido", "65-Código do Banco para Débito Inválido",
    "66-Agência/Conta/DV para Débito Inválido",
    "67-Dados para Débito incompatível com a Identificação da Emissão do Bloqueto",
    "68-Débito Automático Agendado", "69-Débito Não Agendado - Erro nos Dados da Remessa",
    "70-Débito Não Agendado - Sacado Não Consta do Cadastro de Autorizante",
    "71-Débito Não Agendado - Cedente Não Autorizado pelo Sacado",
    "72-Débito Não Agendado - Cedente Não Participa da Modalidade Débito Automático",
    "73-Débito Não Agendado - Código de Moeda Diferente de Real(R$)",
    "74-Débito Não Agendado - Data Vencimento Inválida",
    "75-Débito Não Agendado, Conforme seu Pedido, Título Não Registrado",
    "76-Débito Não Agendado, Tipo/Num. Inscrição do Debitado, Inválido",
    "77-Transferência para Desconto Não Permitida para a Carteira do Título",
    "78-Data Inferior ou Igual ao Vencimento para Débito Automático",
    "79-Data Juros de Mora Inválido", "80-Data do Desconto Inválida",
    "81-Tentativas de Débito Esgotadas - Baixado", "82-Tentativas de Débito Esgotadas - Pendente",
    "83-Limite Excedido", "84-Número Autorização Inexistente",
    "85-Título com Pagamento Vinculado", "86-Seu Número Inválido", "87-e-mail/SMS enviado",
    "88-e-mail Lido",
    "89-e-mail/SMS devolvido - endereço de e-mail ou número do celular incorreto",
    "90-e-mail devolvido - caixa postal cheia",
    "91-e-mail/número do celular do sacado não informado",
    "92-Sacado optante por Bloqueto Eletônico - e-mail não enviado",
    "93-Código para emissao de bloqueto não permite envio de e-mail",
    "94-Código da Carteira inválido para envio e-mail",
    "95-Contrato não permite o envio de e-mail", "96-Número de Contrato inválido",
    "97-Rejeição da alteração do prazo limite de recebimento",
    "98-Rejeição de dispensa de prazo limite de recebimento",
    "99-Rejeição da alteração do número do título dado pelo cadente",
});

// ---- return readers ----

TTipoOcorrencia ocorrencia_240(int codigo)
{
    // Several codes meet in one occurrence: 6 and 17 are both a settlement, 3 and 30 both a
    // refusal. The numbers do not carry over to CNAB 400: 25 means protested here and interest
    // waived there, and 20 a stopped protest here and a debit to the account there. An unlisted
    // code becomes toRetornoOutrasOcorrencias and raises no error.
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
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
    case 30: return toRetornoRegistroRecusado;
    case 36: return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37: return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43: return toRetornoProtestoOuSustacaoEstornado;
    case 44: return toRetornoBaixaOuLiquidacaoEstornada;
    case 45: return toRetornoDadosAlterados;
    default: return toRetornoOutrasOcorrencias;
    }
}

TTipoOcorrencia ocorrencia_400(int codigo)
{
    // Code 2 matters beyond its name: toRetornoEntradaTitulo is the value that entrada tests, and
    // it decides how the fee columns of the same record are read. The CNAB 240 list gives code 2 a
    // different value, toRetornoRegistroConfirmado.
    switch (codigo) {
    case 2: return toRetornoEntradaTitulo;
    case 3: return toRetornoRegistroRecusado;
    case 5: return toRetornoLiquidadoSemRegistro;
    case 6: return toRetornoLiquidado;
    case 7: return toRetornoLiquidadoPorConta;
    case 8: return toRetornoLiquidadoSaldoRestante;
    // Write-offs 9 and 10 are told apart only by the original code and its text, which the reader
    // keeps in OcorrenciaOriginal and DescricaoOcorrenciaOriginal.
    case 9:
    case 10: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: return toRetornoLiquidadoEmCartorio;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoDebitoEmConta;
    case 21: return toRetornoNomeSacadoAlterado;
    case 22: return toRetornoEnderecoSacadoAlterado;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoProtestoSustado;
    case 25: return toRetornoJurosDispensados;
    case 28: return toRetornoManutencaoTituloVencido;
    case 31: return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 32: return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 33:
    case 34:
    case 72: return toRetornoDadosAlterados;
    case 96: return toRetornoDespesasProtesto;
    case 97: return toRetornoDespesasSustacaoProtesto;
    case 98: return toRetornoDebitoCustasAntecipadas;
    default: return toRetornoOutrasOcorrencias;
    }
}

// CNAB 240 return: the beneficiary of every title, from the file header.
const cob001::campos_retorno_240 tabelas_retorno_240 = cob001::retorno_240();
// This layout and the next three copy from tabelas_retorno_240 at start-up. Objects in one unit
// are initialised in the order they are written, so that table has to stay above them.
const return_layout<TgbCedente> header_arquivo_240_retorno{"001 CNAB 240 retorno header de arquivo", 240,
                                                           tabelas_retorno_240.header_arquivo};
// Reads into the run itself, not into a title: the file number and date belong to the whole
// return.
const return_layout<TgbCobranca> header_lote_240_retorno{"001 CNAB 240 retorno header de lote", 240,
                                                         tabelas_retorno_240.header_lote};
const return_layout<TgbTitulo> segmento_t_240_retorno{"001 CNAB 240 retorno segmento T", 240,
                                                      tabelas_retorno_240.segmento_t};
// Segments T and U fill the same title. T brings the number, the face value and the payer, and U
// the amounts paid and the dates; their rows set no member in common.
const return_layout<TgbTitulo> segmento_u_240_retorno{"001 CNAB 240 retorno segmento U", 240,
                                                      tabelas_retorno_240.segmento_u};

bool entrada(const TgbTitulo& t)
{
    // Meaningful only after the row at 109 has set TipoOcorrencia for the current record. Before
    // that it would test whatever the title held already.
    return t.TipoOcorrencia == toRetornoEntradaTitulo;
}

// CNAB 400 return: the columns both detail variants share. The occurrence comes before the fee
// columns, which depend on it.
const return_layout<TgbTitulo> detalhe_400_retorno{"001 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // No separate credit date in this layout: the credit is the occurrence's day.
          t.DataOcorrencia = v.date_ddmmyy();
          t.DataCredito = t.DataOcorrencia;
      } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  22,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoAgencia = v.text(); } },
    {  23,   8, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  31,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The code is kept as it was read, then described, then turned into the enum. The first
          // two let a user see the bank's own code even where the enum falls back to
          // toRetornoOutrasOcorrencias.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco001::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          // The rows for 182, 306, 319 and 189 below test this value through entrada. Sorting the
          // table by position would put 189 and 182 after it still, but moving any of them above
          // this row would make them judge an occurrence not yet read.
          t.TipoOcorrencia = ocorrencia_400(cnab::numero_do_codigo(v));
      } },
    {  81,   2, [](TgbTitulo& t, const cut& v) {
          // Stored before it is described, since the next line looks up the text from the stored
          // member and not from the column.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco001::VerificaMotivoRejeicaoComando(t.MotivoRejeicaoComando);
      } },
    // Registration fee and, for an entry, the collection expense.
    { 182,   7, [](TgbTitulo& t, const cut& v) {
          // The fee at 182-188 counts only for an entry. For occurrence 02, a column of 0000350
          // gives 3.50 as registration fee; for 06 the fee is set to zero, whatever the column
          // holds.
          t.ValorTaxaRegistro = entrada(t) ? v.cents() : Currency();
          // For an entry, the collection expense is this same fee. For other occurrences it comes
          // from 189-201, whose row skips entries so that it does not overwrite the value set
          // here.
          if (entrada(t)) t.ValorDespesaCobranca = t.ValorTaxaRegistro;
      } },
    { 306,  13, [](TgbTitulo& t, const cut& v) { t.ValorLancamento = entrada(t) ? v.cents() : Currency(); } },
    { 319,   1, [](TgbTitulo& t, const cut& v) {
          // A code, or a blank where the bank gives no kind.
          const int tipo = entrada(t) ? cnab::numero_do_codigo_ou_brancos(v, 0) : 0;
          // Kind 1 becomes D and 2 becomes C. Other numbers, a blank, and a record that is not an
          // entry all give an empty text, so the member does not keep an earlier value.
          t.TipoLancamentoCobranca = tipo == 1 ? "D" : tipo == 2 ? "C" : std::string();
      } },
    { 107,   2, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 189,  13, [](TgbTitulo& t, const cut& v) { if (!entrada(t)) t.ValorDespesaCobranca = v.cents(); } },
    { 347,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
}};

// Holds the columns that depend on the agreement. The title's number is read as 11 characters from
// 63, the same length that the slip uses for its check digit, while the remittance writes 12
// there.
const return_layout<TgbTitulo> detalhe_400_retorno_tipo_1{"001 CNAB 400 retorno detalhe tipo 1", 400, {
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.trimmed(); } },
    {  63,  11, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
}};

// The counterpart of detalhe_400_esp: same starts and widths as the remittance, 25 from 39 and 17
// from 64, so both numbers come back from the columns they were sent in.
const return_layout<TgbTitulo> detalhe_400_retorno_tipo_7{"001 CNAB 400 retorno detalhe tipo 7", 400, {
    {  39,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.trimmed(); } },
    {  64,  17, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
}};

std::string nao_e_do_banco(const char* codigo = codigo_001, const char* nome = nome_001)
{
    return nao_e_retorno_do_banco(codigo, nome);
}

}  // namespace

namespace cob001 {

campos_retorno_240 retorno_240()
{
    // Runs during start-up, when tabelas_retorno_240 is built, so it must not depend on objects of
    // other units or on ones defined further down. The setters capture nothing and act only on the
    // object and column they are given. Segment T keeps the title's numbers as they read, blanks
    // included, and trims the payer's name.
    return {
    .header_arquivo = {
    {   1,   3, [](TgbCedente& c, const cut& v) { c.ContaBancaria.Banco.SetCodigo(v.text()); } },
    {  18,   1, [](TgbCedente& c, const cut& v) { c.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    {  19,  14, [](TgbCedente& c, const cut& v) { c.NumeroCPFCGC = v.text(); } },
    {  33,  16, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
    {  53,   5, [](TgbCedente& c, const cut& v) { c.ContaBancaria.CodigoAgencia = v.text(); } },
    {  58,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoAgencia = v.text(); } },
    {  59,  12, [](TgbCedente& c, const cut& v) { c.ContaBancaria.NumeroConta = v.text(); } },
    {  71,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoConta = v.text(); } },
    {  73,  30, [](TgbCedente& c, const cut& v) { c.Nome = v.trimmed(); } },
    },
    .header_lote = {
    { 184,   8, [](TgbCobranca& c, const cut& v) { c.NumeroArquivo = cnab::inteiro_aparado(v); } },
    { 192,   8, [](TgbCobranca& c, const cut& v) { c.DataArquivo = v.date_ddmmyyyy(); } },
    },
    .segmento_t = {
    {  16,   2, [](TgbTitulo& t, const cut& v) { t.TipoOcorrencia = ocorrencia_240(cnab::numero_do_codigo(v)); } },
    {  38,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  82,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 106,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 133,   1, [](TgbTitulo& t, const cut& v) { t.Sacado.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    { 134,  15, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    { 149,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    { 199,  15, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 214,  10, [](TgbTitulo& t, const cut& v) { t.MotivoRejeicaoComando = v.text(); } },
    },
    .segmento_u = {
    {  18,  15, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    {  33,  15, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    {  48,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    {  63,  15, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    {  78,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents_trimmed(); } },
    { 108,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = v.cents_trimmed(); } },
    { 123,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 138,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ou_zero(v); } },
    { 146,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ou_zero(v); } },
    },
    };
}

campos_remessa_240 remessa_240()
{
    // The seven lists are built anew at each call, so a caller may alter its rows without touching
    // this bank's layouts. They are placed by order, not by name, and share one type: swapping two
    // would still compile and would send the wrong record.
    return {campos_header_arquivo_240(), campos_header_lote_240(), campos_segmento_p_240(),
            campos_segmento_q_240(), campos_segmento_r_240(), campos_trailer_lote_240(),
            campos_trailer_arquivo_240()};
}

std::string movimento_remessa_240(const TgbTitulo& t)
{
    // movimento_240 has no name outside this unit, so this opens it to others. It throws for an
    // occurrence without a code, and callers have to expect that.
    return movimento_240(t);
}

std::string especie_remessa_240(TEspecieDocumento e)
{
    // Opens especie_240 in the same way, but this one does not throw: an unlisted kind comes back
    // as 99.
    return especie_240(e);
}

std::string motivo_240_letras(std::string_view codigo)
{
    // Codes A1 to B1 alone. VerificaMotivoRejeicaoComando240 relies on an empty result for a code
    // that has no letters entry.
    return texto_do_codigo(motivos_240_letras, codigo);
}

std::string motivo_240_numero(int codigo)
{
    // Takes the code as a number, so the caller must have converted it; the letter codes cannot
    // come this way.
    return texto_do_numero(motivos_240_rejeicao, codigo);
}

}  // namespace cob001

// ---- the slip ----

std::string TgbBanco001::GetNomeBanco()
{
    return nome_001;
}

std::string TgbBanco001::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // Only the first 11 characters count: a 17-position number is cut before the digit is worked
    // out. A shorter one is filled with zeros to 11, so the modulus runs over a fixed length.
    const std::string n = PreencherCampo(Copy(ATitulo.NossoNumero, 1, 11), 11, false, '0');
    const std::string resto = CalcularModulo11(n, 9, true);
    // The digit has a single position on the slip, so a result of 10 is printed as X. Any other
    // result is used as it is.
    return resto == "10" ? "X" : resto;
}

std::string TgbBanco001::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // The widths add up to the bar code's free field: 11 + 4 + 8 + 2 = 25. Changing one width
    // would shift the parts after it and alter the total. The portfolio is the one part filled
    // with blanks instead of zeros.
    return PreencherCampo(ATitulo.NossoNumero, 11, false, '0') +
           PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0') +
           PreencherCampo(ATitulo.Cedente.CodigoCedente, 8, false, '0') +
           PreencherCampo(ATitulo.Carteira, 2, true, ' ');
}

void TgbBanco001::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // The agreement has 11 positions here against 8 in the bar code. Agency 1234, code 00012345678
    // and digit 9 give 1234.00012345678.9.
    AAgenciaCodigoCedente = PreencherCampo(ATitulo.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0') +
                            "." + PreencherCampo(ATitulo.Cedente.CodigoCedente, 11, false, '0') +
                            "." + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero =
        PreencherCampo(ATitulo.NossoNumero, 11, false, '0') + "." + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 2, true, ' ');
    // The caller's text is emptied, so a document kind left there from an earlier slip does not
    // get printed.
    AEspecieDocumento.clear();
}

bool TgbBanco001::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Both CNAB 400 layouts go to one method, which tells them apart again by LayoutArquivo. Any
    // other layout returns false and leaves the list as it was, because the clearing happens
    // inside the two writers.
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400:
    case laCNAB400Esp: return GerarRemessaCNAB400(ACobranca, Remessa);
    default: return false;
    }
}

bool TgbBanco001::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The two readers are passed as callables and ler_pelo_tamanho settles which to run. The
    // lambdas refer to the arguments of this call, so they must not be kept after it returns.
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetornoCNAB240(ACobranca, Retorno); },
                            [&] { return LerRetornoCNAB400(ACobranca, Retorno); });
}

// ---- remittances ----

bool TgbBanco001::GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Cleared before the checks, so a run that then fails leaves an empty list and not the lines
    // of an earlier remittance.
    Remessa.Clear();
    // The header rows take the beneficiary from a title, so a run without titles could not even
    // write its first record.
    if (ACobranca.Titulos.Count() == 0)
        throw std::runtime_error("Não há títulos para gerar remessa");
    // GerarRemessa comes here for laCNAB240 alone; this guards direct calls with another layout.
    if (ACobranca.LayoutArquivo != laCNAB240)
        throw std::runtime_error(
            "CNAB240 é o único layout disponível para o banco 001 - BANCO DO BRASIL");
    // Built at the first call and shared by the later ones, which is why its functions capture
    // nothing from the call. Segments go out in the order listed: a title without a fine gives P
    // and Q, one with a fine gives P, Q and R.
    static const remittance_240<TgbTitulo> remessa{
        .file_header = header_arquivo_240,
        .batch_header = header_lote_240,
        .segments = {{segmento_p_240}, {segmento_q_240},
                     {segmento_r_240, [](const TgbTitulo& t) { return t.ValMulta > Currency(); }}},
        .batch_trailer = trailer_lote_240,
        .file_trailer = trailer_arquivo_240,
        .check = [](const TgbTitulo& t) {
            // The bank code is compared after filling to three characters. The message names the
            // title, since one title of another bank is enough to stop the run.
            if (banco_do_titulo(t) != codigo_001)
                throw std::runtime_error(Format("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                                {t.NossoNumero, codigo_001, nome_001}));
        },
    };
    // Problems with titles leave as exceptions, so the true returned below says no more than that
    // writing reached its end.
    remessa.write(ACobranca, Remessa);
    return true;
}

bool TgbBanco001::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    Remessa.Clear();
    // Has no captures on purpose: the static objects below keep it beyond the first call, and a
    // captured reference to an argument would then point to nothing.
    auto pertence = [](const TgbTitulo& t) {
        if (banco_do_titulo(t) != codigo_001)
            throw std::runtime_error(
                Format("Titulo não pertence ao banco %s - %s", {codigo_001, nome_001}));
    };
    // Header, detail and agreement form belong together: type 1 details follow the header with the
    // agreement at 41. Mixing the parts of the two remittances would send a header that announces
    // the other form.
    static const remittance_400<TgbTitulo> convenio_6{
        .header = header_400, .details = {{detalhe_400}}, .trailer = trailer_400, .check = pertence};
    // Chosen for whatever is not laCNAB400. GerarRemessa lets through only the two CNAB 400
    // layouts, so that means laCNAB400Esp; a direct call with a third layout would also end up
    // here.
    static const remittance_400<TgbTitulo> convenio_7{
        .header = header_400_esp, .details = {{detalhe_400_esp}}, .trailer = trailer_400, .check = pertence};
    (ACobranca.LayoutArquivo == laCNAB400 ? convenio_6 : convenio_7).write(ACobranca, Remessa);
    Remessa.Add("");  // saved as the line break after the trailer
    return true;
}

// ---- returns ----

bool TgbBanco001::LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Passes its own code, name and occurrence texts. The reader below takes them as arguments, so
    // a bank with the same layout can reuse it with its own.
    return ler_retorno_240_001(ACobranca, Retorno, codigo_001, nome_001, &VerificaOcorrenciaOriginal);
}

bool ler_retorno_240_001(TgbCobranca& ACobranca, const TStringList& Retorno, const char* codigo,
                         const char* nome, std::string (*ocorrencia)(std::string_view))
{
    // Starts as an empty record and is replaced by the headers function below. The T reader uses
    // it for each title, so the headers must have been read first.
    record arquivo = record::view({});
    return return_240<TgbTitulo>{
        .checks = checks_240(ACobranca, codigo, nome),
        .headers = [&](const record& header, const record& lote) {
            // Kept rather than read at once: the beneficiary it describes belongs in every title,
            // and no title exists yet at this point.
            arquivo = header;
            header_lote_240_retorno.read(lote, ACobranca);
        },
        .group = {{'T', [&](const record& r, TgbTitulo& titulo) {
                       // Gives each title its own beneficiary from the file header before the
                       // segment's columns are read.
                       header_arquivo_240_retorno.read(arquivo, titulo.Cedente);
                       // Has to come before the descriptions below, which start from the
                       // MotivoRejeicaoComando that this call reads at 214-223.
                       segmento_t_240_retorno.read(r, titulo);
                       // The same two positions that segment T turned into TipoOcorrencia, kept
                       // here as text because the meaning of a reason depends on the movement.
                       // Reason 01 is a settlement by balance under movement 06 and a statement
                       // fee under movement 28.
                       const std::string movimento = r.text(16, 2);
                       titulo.DescricaoMotivoRejeicaoComando =
                           describe_reasons(titulo.MotivoRejeicaoComando, [&](std::string_view motivo) {
                               return TgbBanco001::VerificaMotivoRejeicaoComando240(motivo, movimento);
                           });
                       // Joins the occurrence's text and the reasons. The separator is added even
                       // when one side is empty, so code that reads this text must not expect both
                       // halves.
                       titulo.DescricaoOcorrenciaOriginal =
                           ocorrencia(movimento) + " - " + titulo.DescricaoMotivoRejeicaoComando;
                   }},
                  {'U', [](const record& r, TgbTitulo& titulo) { segmento_u_240_retorno.read(r, titulo); }}},
    }.read(ACobranca, Retorno);
}

bool TgbBanco001::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Shared state of this reader: the header function fills both, and the detail functions copy
    // them into each title. The detail records do not bring these two values themselves.
    std::string banco, empresa;
    // Makes a detail reader for one variant. The inner function refers to the layout it was given
    // instead of copying it, so the argument must outlive the read; the two layouts passed below
    // are constants of this unit.
    auto detalhe = [&](const return_layout<TgbTitulo>& variante) {
        return [&](const record& r, TgbTitulo& titulo) {
            // The place of payment receives the bank code of the header, trimmed, and not a place
            // name.
            titulo.LocalPagamento = Trim(banco);
            titulo.Cedente.ContaBancaria.Banco.SetCodigo(banco);
            titulo.Cedente.Nome = empresa;
            // Shared columns first, then the variant's own. The second read adds the user's and
            // the title's numbers, whose places differ between types 1 and 7, and overwrites
            // nothing from the first.
            detalhe_400_retorno.read(r, titulo);
            variante.read(r, titulo);
        };
    };
    return return_400<TgbTitulo>{
        .checks = {{1, 1, 19, "02RETORNO01COBRANCA", [&] {
                        return ACobranca.NomeArquivo +
                               " não é um arquivo de retorno de cobrança com layout CNAB400";
                    }},
                   {1, 77, 3, codigo_001, [] { return nao_e_do_banco(); }}},
        .header = [&](const record& header) {
            // The columns at 47, 77, 95 and 101 are the ones meio_header_400 writes, so both
            // directions agree on name, bank, date and file number.
            banco = header.text(77, 3);
            empresa = header.field(47, 30).trimmed();
            ACobranca.DataArquivo = header.field(95, 6).date_ddmmyy();
            ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(101, 7));
        },
        .variants = {{'1', laCNAB400, detalhe(detalhe_400_retorno_tipo_1)},
                     {'7', laCNAB400Esp, detalhe(detalhe_400_retorno_tipo_7)}},
        .passed_over = "5",
    }.read(ACobranca, Retorno);
}

// ---- texts ----

std::string TgbBanco001::VerificaOcorrenciaOriginal(std::string_view codigo)
{
    int numero = 0;
    // Blanks are tested apart, before the number. Both a blank code and one that is not numeric
    // give an empty text instead of an error, so an odd code does not stop the reading.
    if (codigo == "  " || !cnab::codigo_numerico(codigo, numero)) return {};
    return texto_do_numero(ocorrencias, numero);
}

std::string TgbBanco001::VerificaMotivoRejeicaoComando(std::string_view codigo)
{
    return texto_do_codigo_lido(motivos_400, codigo);
}

std::string TgbBanco001::VerificaMotivoRejeicaoComando240(std::string_view motivo,
                                                          std::string_view movimento)
{
    // Blanks after a reason are its field's; one before it is a digit lost.
    const std::string codigo = TrimRight(motivo);
    // An empty slot in the reason field is normal and gives no text. Leaving here also keeps the
    // empty code from numero_do_codigo further down.
    if (codigo.empty()) return {};
    int numero = 0;
    // The movement picks the table, since the same number means different things in each. A
    // movement that is not numeric counts as 0 and goes to the general tables. For reason 03,
    // movement 06 gives cash at the counter, 28 a fee for stopping a protest, and 02 an invalid
    // segment code.
    switch (cnab::codigo_numerico(movimento, numero) ? numero : 0) {
    case 6:
    case 9:
    case 17: return texto_do_numero(motivos_240_liquidacao, cnab::numero_do_codigo(codigo));
    case 28: return texto_do_numero(motivos_240_tarifa, cnab::numero_do_codigo(codigo));
    default: {
        // Letters are tried first because A4 and the like cannot be read as a number. A4 ends here
        // with its text; 03 finds nothing, comes back empty and goes on to the numbered list.
        const std::string letras = texto_do_codigo(motivos_240_letras, codigo);
        if (!letras.empty()) return letras;
        return texto_do_numero(motivos_240_rejeicao, cnab::numero_do_codigo(codigo));
    }
    }
}

void register_TgbBanco001()
{
    // Makes the class and these six methods available by name, so a changed string breaks callers
    // that look it up even though the code compiles. The CNAB 240 and CNAB 400 methods are not
    // listed: by name they are reached through GerarRemessa and LerRetorno.
    runtime::RegisterClass<TgbBanco001>(
        "TgbBanco001", {{"GetNomeBanco", &TgbBanco001::GetNomeBanco},
                        {"CalcularDigitoNossoNumero", &TgbBanco001::CalcularDigitoNossoNumero},
                        {"GetCampoLivreCodigoBarra", &TgbBanco001::GetCampoLivreCodigoBarra},
                        {"FormatarBoleto", &TgbBanco001::FormatarBoleto},
                        {"GerarRemessa", &TgbBanco001::GerarRemessa},
                        {"LerRetorno", &TgbBanco001::LerRetorno}});
}
