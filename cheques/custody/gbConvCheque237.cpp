/*
 * Writes cheque-custody files for two banks and reads one kind of return. The fixed-width records
 * are constant tables of position, width, format and value; the GerarDeposito methods choose a set
 * of them and hand it to custodia::gerar_arquivo as header, detail and trailer writers. The
 * 250-position detail and the bank 756 detail go through com_banda, which cuts the magnetic band
 * with LerBandaMagnetica before the line is built. On the way back, LerRetDepositoCNAB160 checks
 * the file first and then lays each detail over a cheque prefilled with the values common to the
 * whole file.
 */
#include "cheques/custody/gbConvCheque237.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbLayout.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using custodia::R;
using custodia::contador;

namespace {

// A detail record with the band its writer cut from the cheque.
struct B {
    // Both members are references, so a B is valid only while the record and the band it was made
    // from are alive; com_banda builds one for a single write call.
    const R& r;
    const TBandaCheque& b;
};

std::string digito(char c)
{
    // Check digits and the type come as a char, while a raw field takes text.
    return std::string(1, c);
}

// ---- 250 positions ----

const record_layout<R> header_250{"237 custódia CNAB 250 header", 250, {
    //  from width  format         value
    {   1,   1, fixed("0") },
    {   2,   8, date("yyyymmdd"), [](const R& r) { return r.run.DataArquivo; } },
    {  10,   8, fixed("CUSTODIA") },
    {  18,   5, fixed("00000") },
    {  23,   6, num,   [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    {  29,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    {  35,   3, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  38,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {  43,  13, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  56,   1, alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  57,   1, fixed(" ") },
    {  58,   5, fixed("00001") },
    {  63, 118, blanks },
    { 181,  10, fixed("0000000001") },
    { 191,  60, blanks },
}};

// The drawer's number goes into three fields of 8 + 4 + 2 = 14 characters, cut by position, so it
// has to arrive without punctuation. Positions 181-190 carry linhas + 1, in the place where the
// header has a fixed 0000000001.
const record_layout<B> detalhe_250{"237 custódia CNAB 250 detalhe", 250, {
    {   1,   1, fixed("1") },
    {   2,   3, num,   [](const B& d) { return d.b.cmc7.Compe(); } },
    {   5,   3, num,   [](const B& d) { return d.b.cmc7.Banco(); } },
    {   8,   4, num,   [](const B& d) { return d.b.cmc7.Agencia(); } },
    {  12,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Dv1()); } },
    {  13,  12, num,   [](const B& d) { return d.b.conta; } },
    {  25,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Dv2()); } },
    {  26,   6, num,   [](const B& d) { return d.b.cmc7.Numero(); } },
    {  32,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Dv3()); } },
    {  33,  17, cents, [](const B& d) { return d.r.cheque.ValorCheque; } },
    {  50,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Tipo()); } },
    {  51,   8, date("yyyymmdd"), [](const B&) { return Date(); } },
    {  59,   8, date("yyyymmdd"), [](const B& d) {
           // The deposit date is used when it is set and the cheque is not at sight; otherwise the
           // field gets the current day. A cheque at sight that does have a deposit date is
           // therefore still written with the current day.
           const TgbCheque& c = d.r.cheque;
           return c.DtaDepositoCheque != 0 && c.FormaLancamento != flChequeAVista
                      ? c.DtaDepositoCheque : Date();
       } },
    {  67,   9, num,   [](const B& d) { return Copy(d.r.cheque.Emitente.NumeroCPFCGC, 1, 8); } },
    {  76,   5, num,   [](const B& d) { return Copy(d.r.cheque.Emitente.NumeroCPFCGC, 9, 4); } },
    {  81,   2, num,   [](const B& d) { return Copy(d.r.cheque.Emitente.NumeroCPFCGC, 13, 2); } },
    {  83,   3, fixed("000") },
    {  86,  20, zeros },
    { 106,   7, raw,   [](const B& d) { return contador(d.r.cheque.Bordero, 7); } },
    { 113,   3, fixed("000") },
    { 116,   4, fixed("0004") },
    { 120,  61, blanks },
    { 181,  10, raw,   [](const B& d) { return contador(d.r.linhas + 1, 10); } },
    { 191,  60, blanks },
}};

// The count and the total come from r.estado, so this record has to be written after the details
// have been added up.
const record_layout<R> trailer_250{"237 custódia CNAB 250 trailer", 250, {
    {   1,   1, fixed("9") },
    {   2,   8, date("yyyymmdd"), [](const R& r) { return r.run.DataArquivo; } },
    {  10,   8, fixed("CUSTODIA") },
    {  18,   9, raw,   [](const R& r) { return contador(r.estado.QtdeDetalhesLote, 9); } },
    {  27,  17, cents, [](const R& r) { return r.estado.ValorTotalAcumulado; } },
    {  44, 137, blanks },
    { 181,  10, raw,   [](const R& r) { return contador(r.linhas + 1, 10); } },
    { 191,  60, blanks },
}};

// ---- 120 positions ----

const record_layout<R> header_120{"237 custódia CNAB 120 header", 120, {
    {   1,   4, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {   5,   6, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  11,   1, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  12,   5, num,   [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    {  17,   1, fixed("0") },
    {  18,  17, cents, [](const R& r) { return r.estado.ValorTotalAcumulado; } },
    {  35,   3, raw,   [](const R& r) { return r.estado.BancoArquivo; } },
    {  38,   7, fixed("0000001") },
    {  45,   6, zeros },
    {  51,   6, date("ddmmyy"), [](const R& r) { return r.run.DataArquivo; } },
    {  57,  64, blanks },
}};

// The cheque's line right-aligned in 34 positions with zeros: the band of a CMC7 cheque, five
// zeros and the 29 digits of a line 1.
std::string c34(const R& r)
{
    return PreencherCampo(r.cheque.CMC7Cheque(), 34, false, '0');
}

// A part of positions 18-61: from the band of a CMC7 cheque, from the line 1 of the others.
field<R> parte(int from, int width, int na_banda, int na_linha1)
{
    return {from, width, raw, [=](const R& r) {
                const bool linha1 = r.cheque.FormaEntradaCheque == feLinha1;
                return Copy(c34(r), linha1 ? na_linha1 + 5 : na_banda, width);
            }};
}

// The 34-character band has marks at 1, 10, 21 and 34, so no part starts there. The parts take the
// bank from 2-4, the agency from 5-8, the compe from 11-13 and the cheque number from 14-19. The
// ten account digits at 23-32 are split: three go to positions 37-39 and seven to 40-46.
const record_layout<R> detalhe_120{"237 custódia CNAB 120 detalhe", 120, {
    {   1,  11, num,   [](const R& r) { return r.cheque.Emitente.NumeroCPFCGC; } },
    {  12,   6, date("ddmmyy"), [](const R& r) -> value {
           // The zero date is turned into text here because the date format would print it as the
           // platform's day zero. The return type is spelled out as value since one branch gives a
           // string and the other a date.
           if (r.cheque.DtaDepositoCheque == 0) return std::string("000000");
           return r.cheque.DtaDepositoCheque;
       } },
    parte( 18,   3, 11,  1),
    parte( 21,   6, 14, 23),
    {  27,   1, fixed("5") },
    parte( 28,   1, 22, 11),
    parte( 29,   3,  2,  4),
    parte( 32,   4,  5,  7),
    parte( 36,   1,  9, 22),
    {  37,   3, raw,   [](const R& r) {
           return r.cheque.FormaEntradaCheque == feLinha1 ? std::string("000") : Copy(c34(r), 23, 3);
       } },
    parte( 40,   7, 26, 15),
    parte( 47,   1, 33, 29),
    {  48,  13, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  61,   1, raw,   [](const R& r) { return r.cheque.FormaEntradaCheque == feLinha1 ? "?" : "D"; } },
    {  62,  59, blanks },
}};

// ---- 46 positions ----

const record_layout<R> header_046{"237 custódia CNAB 046 header", 46, {
    {   1,   4, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {   5,  18, cents, [](const R& r) { return r.estado.ValorTotalAcumulado; } },
    {  23,  24, blanks },
}};

// There is no room for the marks: ExtrairDigitos brings the 34-character band down to its 30
// digits, which fill positions 1-30. With the value in 31-46 the line comes to 30 + 16 = 46.
const record_layout<R> detalhe_046{"237 custódia CNAB 046 detalhe", 46, {
    {   1,  30, num,   [](const R& r) { return ExtrairDigitos(r.cheque.CMC7Cheque()); } },
    {  31,  16, cents, [](const R& r) { return r.cheque.ValorCheque; } },
}};

// ---- 160-position return ----

const return_layout<TgbCheque> detalhe_160{"237 custódia CNAB 160 retorno detalhe", 160, {
    {   1,   3, [](TgbCheque& c, const cut& v) { c.CamaraCompensacao = v.text(); } },
    {   4,   3, [](TgbCheque& c, const cut& v) { c.CodigoBanco = v.text(); } },
    {   7,   4, [](TgbCheque& c, const cut& v) { c.CodigoAgencia = v.text(); } },
    {  16,   8, [](TgbCheque& c, const cut& v) { c.NumeroConta = v.text(); } },
    {  25,   6, [](TgbCheque& c, const cut& v) { c.NumeroCheque = v.text(); } },
    {  34,  17, [](TgbCheque& c, const cut& v) { c.ValorCheque = cnab::valor_ou_zero(v); } },
    { 100,  11, [](TgbCheque& c, const cut& v) { c.Emitente.NumeroCPFCGC = v.text(); } },
    { 116,   4, [](TgbCheque& c, const cut& v) { c.Emitente.NumeroCPFCGC += v.text(); } },
    { 120,  25, [](TgbCheque& c, const cut& v) { c.SeuNumero = v.trimmed(); } },
}};

// ---- bank 756 ----

std::string forma_756(const TgbCheque& c)
{
    // Two forms have a code. The default has to leave by an exception, since no return follows it,
    // and com_banda relies on that to test the form before anything else.
    switch (c.FormaLancamento) {
    case flCustodiaSimples: return "2";
    case flDepChequeAutomatizado: return "1";
    default: custodia::recusar("Forma de Lançamento inválida em remessa - CHEQUE: %s ", c);
    }
}

// Positions 2-31 are the band's 30 digits in their order, the account with all ten.
const record_layout<B> detalhe_756{"756 custódia 100 posições", 100, {
    {   1,   1, raw,   [](const B& d) { return forma_756(d.r.cheque); } },
    {   2,   3, num,   [](const B& d) { return d.b.cmc7.Banco(); } },
    {   5,   4, num,   [](const B& d) { return d.b.cmc7.Agencia(); } },
    {   9,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Dv2()); } },
    {  10,   3, num,   [](const B& d) { return d.b.cmc7.Compe(); } },
    {  13,   6, num,   [](const B& d) { return d.b.cmc7.Numero(); } },
    {  19,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Tipo()); } },
    {  20,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Dv1()); } },
    {  21,  10, num,   [](const B& d) { return d.b.conta; } },
    {  31,   1, raw,   [](const B& d) { return digito(d.b.cmc7.Dv3()); } },
    {  32,  17, cents, [](const B& d) { return d.r.cheque.ValorCheque; } },
    // A cheque without a deposit date is written with the platform's day zero, 30/12/1899.
    {  49,   8, date("yyyymmdd"), [](const B& d) { return d.r.cheque.DtaDepositoCheque; } },
    {  57,  10, num,   [](const B& d) { return d.r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  67,  34, blanks },
}};

// A detail writer that cuts the cheque's band first: a band that cannot be read stops the run
// before its line. The form of a 756 line is tested before the band, as the bank's order asks.
custodia::escritor com_banda(const record_layout<B>& layout, bool forma_antes = false)
{
    // The layout is captured by reference and has to outlive the writer, so pass a constant of
    // this namespace and not a layout built on the spot.
    return [&layout, forma_antes](const R& r) {
        // Called for its refusal alone; the code is dropped and asked for again by the field at
        // position 1. Thanks to this line a cheque with both a wrong form and an unreadable band
        // is reported for its form.
        if (forma_antes) forma_756(r.cheque);
        const TBandaCheque banda = TgbConvCheque237::LerBandaMagnetica(r.cheque.CMC7Cheque());
        return layout.write({r, banda});
    };
}

}  // namespace

// ---- bank 237 ----

bool TgbConvCheque237::GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Has to run before the switch, which refuses nothing by itself: a layout other than 250 or
    // 120 falls to the 46-position writer.
    custodia::exigir_layout(ACobranca, "237");
    switch (ACobranca.LayoutArquivo) {
    case laCNAB250: return GerarDepositoCNAB250(ACobranca, Remessa);
    case laCNAB120: return GerarDepositoCNAB120(ACobranca, Remessa);
    default: return GerarDepositoCNAB046(ACobranca, Remessa);
    }
}

TBandaCheque TgbConvCheque237::LerBandaMagnetica(std::string_view CMC7)
{
    TBandaCheque banda;
    banda.cmc7.SetBandaMagnetica(CMC7);
    // Cut from the band as cmc7 holds it, so SetBandaMagnetica has to come first. Position 20
    // counts digits without marks: bank 3, agency 4, check digit 1, compe 3, number 6, type 1 and
    // check digit 1 make 19 before the account. In the 34-character line the same ten digits stand
    // at 23-32.
    banda.conta = Copy(banda.cmc7.BandaMagnetica(), 20, 10);
    return banda;
}

bool TgbConvCheque237::GerarDepositoCNAB250(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The detail alone passes through com_banda, since header and trailer hold nothing of the
    // band.
    return custodia::gerar_arquivo(ACobranca, Remessa,
                                   {custodia::escrever(header_250), com_banda(detalhe_250),
                                    custodia::escrever(trailer_250)});
}

bool TgbConvCheque237::GerarDepositoCNAB120(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The header already shows ValorTotalAcumulado, so the total must be known before the first
    // line is written. This set and the 46-position one end in true, while the 250 set, which has
    // its total in the trailer, leaves that member out. Null stands in the trailer's place.
    return custodia::gerar_arquivo(
        ACobranca, Remessa,
        {custodia::escrever(header_120), custodia::escrever(detalhe_120), nullptr, true});
}

bool TgbConvCheque237::GerarDepositoCNAB046(TgbCobranca& ACobranca, TStringList& Remessa)
{
    Remessa.Clear();
    // Has to stand before Cheques[0] below, which needs a first cheque to take the account from.
    custodia::exigir_cheques(ACobranca);
    // Only the account's digits go into the name, so that the file stays in the folder chosen.
    const std::string& nome = ACobranca.NomeArquivo;
    const auto barra = nome.find_last_of("/\\");
    // barra + 1 keeps the separator with the folder. A name without a separator gives an empty
    // folder, and the new name then has none either.
    const std::string pasta = barra == std::string::npos ? std::string() : nome.substr(0, barra + 1);
    const std::string conta = ExtrairDigitos(ACobranca.Cheques[0].Cedente.ContaBancaria.NumeroConta);
    // nome refers to the very field assigned here, so the folder is copied out first. With
    // /rem/x.txt, account 1234-5 and file number 7 the result is /rem/0012345.007. The name
    // changes before the lines are written, so it stays changed if a cheque is then refused.
    ACobranca.NomeArquivo =
        pasta + PreencherCampo(conta, 7, false, '0') + "." + contador(ACobranca.NumeroArquivo, 3);
    return custodia::gerar_arquivo(
        ACobranca, Remessa,
        {custodia::escrever(header_046), custodia::escrever(detalhe_046), nullptr, true});
}

bool TgbConvCheque237::LerRetDeposito(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return custodia::ler_retorno(ACobranca, Retorno, LerRetDepositoCNAB160, 160, laCNAB160);
}

bool TgbConvCheque237::LerRetDepositoCNAB160(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    const record header = custodia::header_retorno(ACobranca, Retorno, 160, laCNAB160);
    // The bank's code is looked for in the second line, not in the header. For a file of one line
    // an empty record takes its place, so that Retorno[1] is not read past the end.
    const record segunda(Retorno.Count() > 1 ? Retorno[1] : std::string(), 2);
    if (segunda.text(56, 3) != "237")
        throw std::runtime_error(Format("Este não é um retorno de cobrança do banco %s ", {"237"}));
    if (header.text(8, 1) != "0")
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    if (header.text(78, 5) != "COMPE")
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB160");

    const std::string agencia = custodia::sem_zeros(header.field(48, 4));
    const std::string conta = custodia::sem_zeros(header.field(56, 10));
    ACobranca.DataArquivo = custodia::data_yyyymmdd(header.field(70, 8));
    ACobranca.NumeroArquivo = 1;
    const std::string codigo_cedente = header.text(83, 8);
    // The bank deposits on the next day, a file of a Friday on the Monday.
    const TDateTime deposito =
        IncDay(ACobranca.DataArquivo, DayOfWeek(ACobranca.DataArquivo) == 6 ? 3 : 1);

    // Template with the values that the detail lines do not supply. detalhe_160 writes none of the
    // members set here, so they reach the finished cheque unchanged.
    TgbCheque cheque;
    cheque.TipoMovRetorno = tmRetChequeDepositado;
    cheque.FormaLancamento = flCustodiaSimples;
    cheque.FormaEntradaCheque = feCMC7;
    cheque.Emitente.TipoInscricao = tiPessoaJuridica;
    cheque.Cedente.CodigoCedente = codigo_cedente;
    cheque.Cedente.ContaBancaria.Banco.SetCodigo("237");
    cheque.Cedente.ContaBancaria.CodigoAgencia = agencia;
    cheque.Cedente.ContaBancaria.NumeroConta = conta;
    // DayOfWeek counts from Sunday as 1, so the 6 tested above is Friday: a file of Friday the 1st
    // gives Monday the 4th, one of Tuesday the 5th gives Wednesday the 6th.
    cheque.DtaDepositoCheque = deposito;
    // The last line is the trailer ("9" at 8); the details carry no kind of their own.
    const cnab::file_lines f(Retorno, 160);
    // Checked before the loop, so that no cheque is added before the structure has been looked at.
    cnab::check_structure(f, {.kind_column = 8, .details = "", .number_from = 0});
    // Each detail starts from what the file gives every cheque, never from the cheque before.
    for (int i = 1; i < f.count() - 1; ++i) {
        TgbCheque lido;
        lido.Assign(cheque);
        // The drawer's number is joined from two cuts, 11 characters at 100 and 4 at 116. The
        // first assigns and the second appends, so their order in the table matters.
        detalhe_160.read(f.line(i), lido);
        ACobranca.Cheques.Add(lido);
    }
    return true;
}

// ---- bank 756 ----

bool TgbConvCheque756::GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa)
{
    custodia::exigir_layout(ACobranca, "756");
    return GerarDeposito756(ACobranca, Remessa);
}

bool TgbConvCheque756::GerarDeposito756(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The file consists of details alone, hence null for header and trailer. The true makes
    // com_banda test the form before it cuts the band.
    return custodia::gerar_arquivo(ACobranca, Remessa,
                                   {nullptr, com_banda(detalhe_756, true), nullptr});
}

void register_TgbConvCheque237()
{
    custodia::registrar<TgbConvCheque237>("TgbConvCheque237");
}

void register_TgbConvCheque756()
{
    // registrar_remessa instead of registrar, because this class writes remittances and has no
    // LerRetDeposito.
    custodia::registrar_remessa<TgbConvCheque756>("TgbConvCheque756");
}
