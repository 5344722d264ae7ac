/*
 * Turns bank 409's slips into slip texts and remittance lines, and reads CNAB 400 return lines
 * back into slips. Each record is a table of start position, width, format and value. On the way
 * out, small functions take the values from the current slip (p.item), the run (p.run) or the
 * writer's counters; on the way back, each cut of a line is stored in a slip. The remittance entry
 * point chooses CNAB 240 or 400 by the run's layout and passes the tables to the shared writers.
 * The cob409 builders take the bank code as a parameter, so a change in one reaches every bank
 * built from it.
 */
#include "collection/banks/gbCob409.h"

#include <array>
#include <stdexcept>

#include "collection/banks/gbCob001.h"
#include "collection/banks/gbCob643.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cob7::P;

// The digit is taken over the number filled to 14 places, whereas the barcode and the printed slip
// fill the same number to 15. The widths are set separately, so changing one leaves the others as
// they are.
std::string TgbBanco409::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 14, false, '0'), 9, false);
}

// Builds the barcode's free field from the cedent code and the slip number alone; agency, account
// and carteira do not enter it.
std::string TgbBanco409::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // The parts add up to 1 + 7 + 2 + 15 = 25 places, the fixed length of the free field in a
    // Brazilian bank slip barcode. The cedent code and its digit are joined before filling, so
    // together they share the 7 places.
    return std::string("5") +
           PreencherCampo(ATitulo.Cedente.CodigoCedente + ATitulo.Cedente.DigitoCodigoCedente, 7, false, '0') +
           "00" + PreencherCampo(ATitulo.NossoNumero, 15, false, '0');
}

// Fills four strings owned by the caller, and each is overwritten whatever it held before.
void TgbBanco409::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    AAgenciaCodigoCedente = ATitulo.Cedente.ContaBancaria.CodigoAgencia + "/" + ATitulo.Cedente.CodigoCedente;
    // The digit is asked of the slip, not computed here, and is set after a hyphen. The number has
    // the same 15 places as in the free field, so the printed number and the barcode can be
    // compared.
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 15, false, '0') + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, true, ' ');
    // Left blank on purpose of the interface: without the clear, the caller's earlier text would
    // stay in its string.
    AEspecieDocumento.clear();
}

// Chooses the writer by the run's layout and passes its result on.
bool TgbBanco409::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(ACobranca, Remessa);
    // Any other layout gives false and leaves Remessa as it came, so lines from an earlier run may
    // still be in it; the caller has to look at the result.
    default: return false;
    }
}

// ---- CNAB 240 remittance ----

namespace {

// CNAB 240 has its own species codes, not those of especie_400: a receipt is "17" here and "05"
// there. Species without a case, edOutros among them, become "99".
std::string especie_240(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "02";
    case edDuplicataServico: return "04";
    case edLetraCambio: return "07";
    case edNotaPromissoria: return "12";
    case edNotaSeguro: return "16";
    case edRecibo: return "17";
    default: return "99";
    }
}

// Decides the interest flag, date and amount of segment P together, so the three cannot disagree.
// Zero and negative amounts count as no interest.
bool com_juros(const TgbTitulo& t)
{
    return t.ValorMoraJuros > Currency();
}

// The same gate for the discount flag, date and amount of segment P. The CNAB 400 detail does not
// use it and writes its discount fields straight from the slip.
bool com_desconto(const TgbTitulo& t)
{
    return t.ValorDesconto > Currency();
}

// A protest date of 0 means none. The date must also be later than the due date: one equal to it
// gives no protest, so the day count that follows is never negative.
bool com_protesto(const TgbTitulo& t)
{
    return t.DataProtesto != 0 && t.DataProtesto > t.DataVencimento;
}

// No separate test for 0 is needed with an ordinary due date, since 0 is not later than it. A
// write-off on the due date itself does not count.
bool com_baixa(const TgbTitulo& t)
{
    return t.DataBaixa > t.DataVencimento;
}

// Whole days from the due date, the fraction dropped; the field keeps the last digits, as the
// bank has always read them.
std::string dias_apos_vencimento(const TgbTitulo& t, TDateTime data)
{
    // With a due date of 45000 and a date of 45005.75 the difference is 5.75 and the text is "5".
    // The protest field has two places and the write-off field three, so 105 days go out as "05"
    // in the first and "105" in the second.
    return IntToStr(Trunc(data - t.DataVencimento));
}

// Shared by the file header and the batch header, which both write it raw into one place, so each
// code passed here has to stay one character long.
std::string inscricao_cedente(const P& p)
{
    return inscricao(p.item.Cedente.TipoInscricao, "1", "2", "3");
}

// The opening common to segments P and Q, covering places 1 to 17; the segments' own fields
// therefore start at 18. A change of width here would shift both. The movement code comes from
// bank 001's mapping, so editing that mapping changes this bank's CNAB 240 files too.
std::vector<field<P>> inicio_segmento(const char* codigo, const char* letra)
{
    return {
    {   1,   3, fixed(codigo) },
    {   4,   4, counter, [](const P& p) { return IntToStr(p.batch); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, [](const P& p) { return IntToStr(p.sequence); } },
    {  14,   1, fixed(letra) },
    {  15,   1, blanks },
    {  16,   2, raw,   [](const P& p) { return cob001::movimento_remessa_240(p.item); } },
    };
}

// Positions count from 1, and each row starts where the one before ends: the last starts at 212
// and is 29 wide, ending at 240. Changing a width means moving every later row. The cedent's data
// are read from a slip, not from the run. The date and the time are two formats of the same
// DataArquivo, and the test mark is empty for any movement type but tmRemessaTeste.
const record_layout<P> header_arquivo_240{"409 CNAB 240 header de arquivo", 240, {
    //  from width  format         value
    {   1,   3, fixed("409") },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    {  18,   1, raw,   inscricao_cedente },
    {  19,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  33,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  53,   5, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  73,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    { 103,  30, alfa,  [](const P&) { return TgbBanco409::banco.nome; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const P& p) { return p.run.DataArquivo; } },
    { 158,   6, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 164,   3, fixed("080") },
    { 167,   5, zeros },
    { 172,  20, blanks },
    { 192,  20, alfa,  [](const P& p) { return p.run.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : ""; } },
    { 212,  29, blanks },
}};

// These three tables only bind the cob409 field lists to code "409"; positions and values are
// changed in the builders below, not here.
const record_layout<P> header_lote_240{"409 CNAB 240 header de lote", 240, cob409::header_lote("409")};
const record_layout<P> segmento_p_409{"409 CNAB 240 segmento P", 240, cob409::segmento_p("409")};
const record_layout<P> segmento_q_409{"409 CNAB 240 segmento Q", 240, cob409::segmento_q("409")};

// Repeats the batch number of the batch header and segments, since all of them read p.batch. The
// record total comes from the writer's counter, so adding a segment needs no change here.
const record_layout<P> trailer_lote_240{"409 CNAB 240 trailer de lote", 240, {
    {   1,   3, fixed("409") },
    {   4,   4, counter, [](const P& p) { return IntToStr(p.batch); } },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const P& p) { return IntToStr(p.batch_records); } },
    {  24,  23, zeros },
    {  47, 194, blanks },
}};

// Batch "9999" and record type "9" close the file, as "0000" and "0" open it in the file header.
// Both totals are counters kept by the writer, not computed from the slips.
const record_layout<P> trailer_arquivo_240{"409 CNAB 240 trailer de arquivo", 240, {
    {   1,   3, fixed("409") },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const P& p) { return IntToStr(p.batches); } },
    {  24,   6, counter, [](const P& p) { return IntToStr(p.file_records); } },
    {  30, 211, blanks },
}};

}  // namespace

namespace cob409 {

// Throws when a slip belongs to another bank, naming the slip by its NossoNumero. Both codes are
// filled to three places before the comparison, so a code stored without its filling zeros still
// matches.
void do_banco_240(const TgbTitulo& t, const cob7::banco& b)
{
    if (PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0') !=
        PreencherCampo(b.codigo, 3, false, '0'))
        throw std::runtime_error(Format("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                        {t.NossoNumero, b.codigo, b.nome}));
}

// Not a copy of the file header's positions: the registration number is 15 wide here and 14 there,
// so the fields after it sit one place further on. The agency digit is also numeric here but
// alphanumeric there. DataArquivo fills two date fields.
std::vector<field<P>> header_lote(const char* codigo)
{
    return {
    {   1,   3, fixed(codigo) },
    {   4,   4, counter, [](const P& p) { return IntToStr(p.batch); } },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   2, fixed("01") },
    {  12,   2, blanks },
    {  14,   3, fixed("040") },
    {  17,   1, blanks },
    {  18,   1, raw,   inscricao_cedente },
    {  19,  15, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  34,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  54,   5, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  59,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  60,  12, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  72,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  73,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  74,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    { 104,  80, blanks },
    { 184,   8, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 192,   8, date("ddmmyyyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 200,   8, date("ddmmyyyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 208,  33, blanks },
    };
}

// Adds places 18 to 240 to the common opening. Interest, discount, protest and write-off each have
// a flag followed by their details, and flag and details ask the same com_ function; a new
// condition belongs in that function, or a flag could announce a value that is not written.
std::vector<field<P>> segmento_p(const char* codigo)
{
    return juntar<P>({
    inicio_segmento(codigo, "P"),
    {
    {  18,   5, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  23,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  24,  12, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  36,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  37,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  38,  20, alfa,  [](const P& p) { return p.item.NossoNumero; } },
    {  58,   1, num,   [](const P& p) { return p.item.Carteira; } },
    {  59,   1, raw,   [](const P& p) { return p.run.TipoCobranca == tcComRegistro ? "1" : "2"; } },
    {  60,   1, fixed("2") },
    {  61,   2, raw,   [](const P& p) { return emissao_boleto(p.item, "11", "22"); } },
    {  63,  15, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  78,   8, date("ddmmyyyy"), [](const P& p) { return p.item.DataVencimento; } },
    {  86,  15, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 101,   5, fixed("00000") },
    { 106,   1, fixed("0") },
    { 107,   2, raw,   [](const P& p) { return especie_240(p.item.EspecieDocumento); } },
    { 109,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 110,   8, date("ddmmyyyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 118,   1, raw,   [](const P& p) { return com_juros(p.item) ? "1" : "4"; } },
    { 119,   8, date("ddmmyyyy"), [](const P& p) -> value {
           // Interest without a date of its own still goes out with flag "1" and its amount; only
           // the date is left empty.
           if (com_juros(p.item) && p.item.DataMoraJuros != 0) return p.item.DataMoraJuros;
           return {};
       } },
    { 127,  15, cents, [](const P& p) -> value {
           // Under flag "4" the amount is left empty, so a negative ValorMoraJuros never reaches
           // the file.
           if (com_juros(p.item)) return p.item.ValorMoraJuros;
           return {};
       } },
    { 142,   1, raw,   [](const P& p) { return com_desconto(p.item) ? "1" : "0"; } },
    { 143,   8, date("ddmmyyyy"), [](const P& p) -> value {
           // Tested first, so a discount date left on a slip without a discount amount is not
           // sent.
           if (!com_desconto(p.item)) return {};
           // A discount without a date runs to the due date: DataDesconto 0 with a due date of
           // 45000 writes the date of 45000.
           return p.item.DataDesconto > 0 ? p.item.DataDesconto : p.item.DataVencimento;
       } },
    { 151,  15, cents, [](const P& p) -> value {
           if (com_desconto(p.item)) return p.item.ValorDesconto;
           return {};
       } },
    { 166,  15, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 181,  15, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 196,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    { 221,   1, raw,   [](const P& p) { return com_protesto(p.item) ? "1" : "3"; } },
    { 222,   2, num,   [](const P& p) -> value {
           // Goes with flag "3": the day count is taken only once the protest date is known to be
           // later than the due date.
           if (!com_protesto(p.item)) return {};
           return dias_apos_vencimento(p.item, p.item.DataProtesto);
       } },
    { 224,   1, raw,   [](const P& p) { return com_baixa(p.item) ? "1" : "2"; } },
    { 225,   3, num,   [](const P& p) -> value {
           // Goes with flag "2", and for the same reason comes before the count: a date of 0 less
           // the due date would give a large negative number of days.
           if (!com_baixa(p.item)) return {};
           return dias_apos_vencimento(p.item, p.item.DataBaixa);
       } },
    { 228,   2, fixed("09") },
    { 230,  11, blanks },
    },
    });
}

// The payer's half of each slip, again from place 18. The registration type passes "9" as its last
// code, where the cedent's passes "3", so inscricao_cedente cannot be reused here.
std::vector<field<P>> segmento_q(const char* codigo)
{
    return juntar<P>({
    inicio_segmento(codigo, "Q"),
    {
    {  18,   1, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao, "1", "2", "9"); } },
    {  19,  15, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    {  34,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    {  74,  40, alfa,  [](const P& p) {
           // The blanks are added even when a part is empty: "Rua A", "10" and no complement give
           // "Rua A 10 " with a blank at the end.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 114,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 129,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 137,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 152,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 154,   1, fixed("0") },
    { 155,  15, zeros },
    { 170,  71, blanks },
    },
    });
}

}  // namespace cob409

// Clears the list before anything can fail, so an empty run or a first slip of another bank leaves
// Remessa empty, not holding an older file. Failures come out as exceptions; the result is true
// whenever the function returns.
bool TgbBanco409::GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    Remessa.Clear();
    // Must come before the next line, which reads the first slip.
    if (ACobranca.Titulos.Count() == 0) throw std::runtime_error("Não há títulos para gerar remessa");
    cob409::do_banco_240(ACobranca.Titulos[0], banco);
    // Built once, on the first call, and kept for later ones. It holds only layouts and a check
    // without captures; the run and the output list go in through write, so nothing of one run
    // stays for the next. Segment P is listed before Q.
    static const remittance_240<TgbTitulo> remessa{
        .file_header = header_arquivo_240,
        .batch_header = header_lote_240,
        .segments = {{segmento_p_409}, {segmento_q_409}},
        .batch_trailer = trailer_lote_240,
        .file_trailer = trailer_arquivo_240,
        .check = [](const TgbTitulo& t) { cob409::do_banco_240(t, banco); },
    };
    remessa.write(ACobranca, Remessa);
    return true;
}

// ---- CNAB 400 remittance ----

namespace {

// Only these five commands have a code; any other occurrence is written as "00". CNAB 240 goes
// through bank 001's mapping instead, so a new command has to be considered in both places.
std::string movimento_400(TTipoOcorrencia o)
{
    switch (o) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaProtestar: return "09";
    default: return "00";
    }
}

// Here edOutros has its own "99" and a species without a case gives "00", while especie_240 gives
// "99" for both.
std::string especie_400(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "01";
    case edNotaPromissoria: return "02";
    case edRecibo: return "05";
    case edLetraCambio: return "10";
    case edDuplicataServico: return "11";
    case edOutros: return "99";
    default: return "00";
    }
}

// The rows reach place 394, which leaves 395 to 400 for the sequence number. The agency has 3
// places and the account 6, against 5 and 12 in CNAB 240. The date is the slip's
// DataProcessamento, not the run's DataArquivo.
const record_layout<P> header_400{"409 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,   8, alfa,  [](const P&) { return "COBRANCA"; } },
    {  20,   7, blanks },
    {  27,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  30,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  31,   6, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  37,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  38,   9, zeros },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,   8, alfa,  [](const P&) { return TgbBanco409::banco.nome; } },
    {  88,   7, blanks },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,   5, fixed("01600") },
    { 106,   3, fixed("BPI") },
    { 109, 286, zeros },
    cob7::sequencial(),
}};

// One record carries both the charge and the payer, where CNAB 240 needs two segments. There are
// no flags: interest, discount, IOF and abatement are written as the slip holds them. ProtestDate
// and write-off date have no field, so those dates do not reach a CNAB 400 file.
const record_layout<P> detalhe_400{"409 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  21,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    // The account and the number with their zeros on the right, as the bank reads them.
    {  22,   6, alfa_zeros, [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  28,   1, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  29,   9, zeros },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,  11, alfa_zeros, [](const P& p) { return p.item.NossoNumero; } },
    // Each line break of the text is two blanks; a long text keeps its end.
    {  74,  30, num_blanks, [](const P& p) { return p.item.Instrucoes.Text(); } },
    { 104,   4, fixed("R$14") },
    { 108,   1, alfa,  [](const P& p) { return p.item.Carteira; } },
    { 109,   2, num,   [](const P& p) { return movimento_400(p.item.TipoOcorrencia); } },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   1, fixed("0") },
    { 144,   4, fixed("0000") },
    { 148,   2, num,   [](const P& p) { return especie_400(p.item.EspecieDocumento); } },
    { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, fixed("01") },
    { 159,   2, fixed("00") },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // Unlike segment P, this looks at the date alone: a discount without a date gets no due
           // date in its place, and a date without an amount is still written.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  30, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 265,  10, zeros },
    { 275,  40, alfa,  [](const P& p) {
           // Joined as in segment Q and with the same 40 places; a change to the address form has
           // to be made in both.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento;
       } },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  30, blanks },
    { 382,  10, zeros },
    { 392,   2, fixed("00") },
    { 394,   1, fixed("0") },
    cob7::sequencial(),
}};

// The file number keeps its last three digits, as the bank has always read it.
const record_layout<P> trailer_400{"409 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2, 390, zeros },
    { 392,   3, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    cob7::sequencial(),
}};

}  // namespace

// Bank and tables are all this bank adds; the shared writer does the rest. The result is true
// whenever that call returns, so a failure can reach the caller only as an exception.
bool TgbBanco409::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_400, {{detalhe_400}}, trailer_400);
    return true;
}

// ---- CNAB 400 return ----

namespace {

// Each text begins with its code.
const std::array<const char*, 34> ocorrencias{
    "02-ENTRADA CONFIRMADA",
    "03-ENTRADA REJEITADA",
    "06-LIQUIDAÇÃO NORMAL",
    "07-LIQUIDAÇÃO POR CONTA",
    "08-LIQUIDAÇÃO POR SALDO",
    "09-BAIXADO AUTOMATICAMENTE",
    "10-BAIXADO CONFORME INSTRUÇÃO",
    "12-ABATIMENTO CONCEDIDO",
    "14-VENCIMENTO ALTERADO",
    "16-SEU NUMERO ALTERADO",
    "18-DESPESA DE PROTESTO EFETIVADO",
    "19-DESPESA DE SUSTAÇÃO DE TÍTULO",
    "20-DESPESA COM ENTRADA EM CARTÓRIO",
    "21-SOLICITAÇÃO DE SUSTAÇÃO CONFIRMADA",
    "22-ENTRADA POR TRANSFERÊNCIA",
    "23-EMISSÇO DE CARTA DE PROTESTO",
    "30-BAIXA POR TRANSFERÉNCIA",
    "31-SUSTAÇÃO EFETIVADA",
    "33-PEDIDO DE PROTESTO CONFIRMADO",
    "34-INÍCIO DO PROCESSO DE PROTESTO",
    "35-TARIFA DE SUSTAÇÃO DE PROTESTO",
    "36-TARIFA DE PROTESTO",
    "37-TARIFA DE PERMANÊNCIA EM CARTEIRA",
    "38-TARIFA DE REAPRESENTAÇÃO",
    "39-TARIFA DE GARANTIA DE CRÉDITO",
    "41-ENTRADA EM CARTÓRIO CONFIRMADA",
    "45-DÉBITO DE TARIFA ACUMULADA",
    "77-INSTRUÇÃO REJEITADA",
    "86-PAGAMENTO INFORMATIVO",
    "87-PAGAMENTO PARCIAL INFORMATIVO",
    "88-PAGAMENTO APÓS BAIXA INFORMATIVO",
    "89-TÍTULO PAGO EM CARTÓRIO INFORMATIVO",
    "98-PAGAMENTO APÓS BAIXA",
    "99-PAGAMENTO EM CARTÓRIO",
};

// The size has to be raised with each added text: too many texts do not compile, but too large a
// size leaves null pointers at the end of the table. Each text starts with its two-digit code, as
// in the occurrence table.
const std::array<const char*, 11> motivos{
    "05-Tipo de transação / código do movimento inválido",
    "07-Agência / conta e dígito inválido",
    "08-Nosso número inválido",
    "09-Nosso número duplicado",
    "10-Carteira inválida",
    "11-Forma de cadastramento do título inválida (Cliente não é troca de fitas)",
    "12-Tipo de documento inválido",
    "13-Identificação de emissão de bloqueto inválido",
    "15-Características cobrança incompatível",
    "16-Data de vencimento inválida",
    "18-Vencimento fora do prazo de operação",
};

// The rows are not in order of position, and none uses what another has stored. Positions and
// widths are those of the return and are not shared with detalhe_400: the slip number, for one, is
// 10 wide here and 11 there.
const return_layout<TgbTitulo> detalhe_retorno{"409 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // No credit date of its own: the occurrence's.
          t.DataOcorrencia = v.date_ddmmyy();
          // Copies the field set just above, so the two lines cannot change places.
          t.DataCredito = t.DataOcorrencia;
      } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    {  63,  10, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  22,   6, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  28,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // Stored before the next line, which looks its text up from the slip's field. The type
          // below is worked out from the cut itself, so text and type come from separate tables
          // and a new code may need an entry in each.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco409::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          // Bank 643's mapping, which does not follow the texts (06 is "LIQUIDAÇÃO NORMAL").
          t.TipoOcorrencia = cob643::tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    { 380,   2, [](TgbTitulo& t, const cut& v) {
          // The same order as for the occurrence: the code is stored, then its text is found from
          // the stored value.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco409::VerificaMotivoRejeicaoComando(t.MotivoRejeicaoComando);
      } },
    { 108,   1, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 347,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
}};

}  // namespace

// Supplies the bank, a header reader and a detail reader to the shared CNAB 400 reader. The header
// reader overwrites the run's NumeroArquivo with three places, so it cannot come back above 999.
// The detail reader ignores the header data it is given; a slip is filled from its own line alone.
bool TgbBanco409::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cob7::leitor_400{
        .banco = banco,
        .header = [](TgbCobranca& run, const record& h) { run.NumeroArquivo = cnab::inteiro_aparado(h.field(392, 3)); },
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) { detalhe_retorno.read(r, t); },
    }.read(ACobranca, Retorno);
}

// Called from the detail table, whose functions are not members of the class, so it has to stay
// public and static.
std::string TgbBanco409::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return texto_do_codigo_lido(ocorrencias, sOcorrenciaOriginal);
}

// Kept apart from the occurrence lookup because the codes overlap: "08" is "Nosso número inválido"
// here but "LIQUIDAÇÃO POR SALDO" among the occurrences.
std::string TgbBanco409::VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando)
{
    return texto_do_codigo_lido(motivos, sMotivoRejeicaoComando);
}

// Registration happens when this is called, not by a static object at load time. The name is a
// plain string, so renaming the class does not change the name it is registered under.
void register_TgbBanco409()
{
    cob7::registrar<TgbBanco409>("TgbBanco409");
}
