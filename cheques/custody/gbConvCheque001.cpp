/*
 * Writes cheque-custody remittances for banks 001 and 033 as CNAB 240 records and turns the banks'
 * returns back into cheques. Each outgoing record is a table of positions, widths, formats and
 * small functions that fetch the value from the current R; the tables are built once and handed as
 * writers, in file order, to custodia::GerarDepositoCNAB240. Returns of both banks pass through
 * ler, which checks the file header, keeps its cedente and then applies a bank-specific reader to
 * each detail. Positions written and positions read back are tied together, so a change to a
 * detail's line fields must be made on both sides.
 */
#include "cheques/custody/gbConvCheque001.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbLayout.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using custodia::R;
using custodia::banco_e_lote;
using custodia::contador;

namespace {

// ---- code tables of the remittance ----

std::string movimento_001(const TgbCheque& c)
{
    // The three characters fill positions 15 to 17 of segments N and O unformatted, so each code
    // must keep exactly that width. A movement outside these four ends in recusar, with no value
    // returned after it.
    switch (c.TipoMovimentoRemessa) {
    case tmRemInclusao: return "002";
    case tmRemAlteracao: return "102";
    case tmRemExclusao: return "202";
    case tmRemSinistro: return "302";
    }
    custodia::recusar("Tipo de Movimento inválido em remessa - CHEQUE: %s ", c);
}

// ---- remittance records ----

std::vector<field<R>> campos_header_arquivo(bool e033)
{
    // Builds the file header for either bank. The flag picks the bank name, the constant at 164
    // and the tail; both tails must end at 240: 167 + 74 - 1 for bank 033, and 172 + 69 - 1 after
    // five zeros for bank 001.
    return cnab::juntar<R>({
    custodia::inicio_header_arquivo(),
    {
    //  from width  format         value
    {  33,   9, num,   [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    {  42,  11, blanks },
    },
    custodia::agencia_conta_53(),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103,  30, alfa,  [e033](const R& r) {
           // The flag is captured by value because this function runs later, when a record is
           // written, long after campos_header_arquivo has returned.
           const std::string& codigo = r.cheque.Cedente.ContaBancaria.Banco.Codigo();
           return e033 ? TgbConvCheque033::NomeBanco(codigo) : TgbConvCheque001::NomeBanco(codigo);
       } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   6, raw,   [](const R& r) { return contador(r.run.NumeroArquivo, 6); } },
    { 164,   3, fixed(e033 ? "082" : "030") },
    },
    e033 ? std::vector<field<R>>{
    { 167,  74, blanks },
    } : std::vector<field<R>>{
    { 167,   5, zeros },
    { 172,  69, blanks },
    },
    });
}

// Positions 1-58 of both batch headers.
std::vector<field<R>> inicio_lote(const char* servico, const char* meio, const char* versao)
{
    // The arguments fill positions 10-11, 12-13 and 14-16, so they must be two, two and three
    // characters long. Bank 033 passes two spaces for the second one to keep the width. The
    // callers' own fields have to go on at 59.
    return cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   2, fixed(servico) },
    {  12,   2, fixed(meio) },
    {  14,   3, fixed(versao) },
    {  17,   1, fixed(" ") },
    {  18,   1, raw,   [](const R& r) { return custodia::inscricao_empresa(r.cheque.Cedente.TipoInscricao); } },
    {  19,  14, alfa,  [](const R& r) { return r.cheque.Cedente.NumeroCPFCGC; } },
    {  33,   9, num,   [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    {  42,  11, blanks },
    {  53,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgenciaReceptora; } },
    {  58,   1, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoAgenciaReceptora; } },
    },
    });
}

// Takes over at 59 from inicio_lote. Two agencies appear in the record: the receiving one at 53,
// from the shared part, and the account's own at 65. The address fills 143 to 222, and the last
// blanks end at 223 + 18 - 1 = 240.
const record_layout<R> header_lote_001{"001 custódia CNAB 240 header de lote", 240, cnab::juntar<R>({
    inicio_lote("07", "01", "020"),
    {
    {  59,   6, raw,   [](const R& r) { return contador(r.run.NumeroArquivo, 6); } },
    {  65,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {  70,   1, alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoAgencia; } },
    {  71,  12, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  83,   1, alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  84,   1, fixed(" ") },
    {  85,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 115,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 123,   6, zeros },
    { 129,  14, blanks },
    { 143,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Endereco.Rua; } },
    { 173,   5, alfa_zeros, [](const R& r) { return r.cheque.Cedente.Endereco.Numero; } },
    { 178,  15, alfa,  [](const R& r) { return r.cheque.Cedente.Endereco.Complemento; } },
    { 193,  20, alfa,  [](const R& r) { return r.cheque.Cedente.Endereco.Cidade; } },
    { 213,   8, alfa,  [](const R& r) { return r.cheque.Cedente.Endereco.CEP(); } },
    { 221,   2, alfa,  [](const R& r) { return r.cheque.Cedente.Endereco.Estado(); } },
    { 223,  18, blanks },
    },
})};

// After the shared start this header holds just the account, its digit and the name; the blanks
// from 103 run for 138 positions, to 240.
const record_layout<R> header_lote_033{"033 custódia CNAB 240 header de lote", 240, cnab::juntar<R>({
    inicio_lote("06", "  ", "010"),
    {
    {  59,  12, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, fixed(" ") },
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103, 138, blanks },
    },
})};

// Segment N carries the CMC7 line as the host gives it, segment O the first line's digits
// spread over its parts.
std::vector<field<R>> detalhe_001(const char* segmento, std::vector<field<R>> linha)
{
    // Wraps the cheque line of either segment in the fields both have in common. The linha passed
    // in must cover exactly positions 18 to 51, 34 in all, because the fields after it start at
    // 52. The sequence at 9 is the zero-based cheque index plus one, so the first cheque gets
    // 00001. The 45 zeros from 137 lie where the return carries three amounts of 15 positions.
    return cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("3") },
    {   9,   5, raw,   [](const R& r) { return contador(r.estado.IndiceCheque + 1, 5); } },
    {  14,   1, fixed(segmento) },
    {  15,   3, raw,   [](const R& r) { return movimento_001(r.cheque); } },
    },
    std::move(linha),
    {
    {  52,  14, num,   [](const R& r) { return r.cheque.Emitente.NumeroCPFCGC; } },
    {  66,  15, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  81,   8, date("ddmmyyyy"), [](const R& r) -> value {
           // A cheque without a deposit date goes out as eight zeros rather than as a formatted
           // date. The lambda names value as its return type because its two branches yield
           // different types, a string and a date.
           if (r.cheque.DtaDepositoCheque == 0) return std::string("00000000");
           return r.cheque.DtaDepositoCheque;
       } },
    {  89,  10, alfa,  [](const R& r) { return r.cheque.SeuNumero; } },
    {  99,  10, blanks },
    { 109,   3, fixed("000") },
    { 112,   3, fixed("001") },
    { 115,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    { 120,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    { 125,  12, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    { 137,  45, zeros },
    { 182,  59, blanks },
    },
    });
}

// Cuts a piece out of the cheque line once its separators are gone. The start counts from 1, so
// digitos(r, 4, 3) takes the fourth to sixth digits.
std::string digitos(const R& r, int de, int quantos)
{
    return Copy(ExtrairDigitos(r.cheque.CMC7Cheque()), de, quantos);
}

// One field covers the whole range 18 to 51; on return, ler_detalhe_001 hands the same 34
// positions to partes_do_cmc7.
const record_layout<R> segmento_n{"001 custódia CNAB 240 segmento N", 240, detalhe_001("N", {
    {  18,  34, num,   [](const R& r) { return r.cheque.CMC7Cheque(); } },
})};

// Uses 29 digits of the line, in order: 3 + 3 + 4 + 1 + 10 + 1 + 6 + 1. The 4-digit agency sits in
// 5 positions and the 10-digit account in 12, so agency 1234 becomes 01234. That fill at 24 and at
// 30-31 is what conferir_linha1_o expects to find on return. Two spaces bring the part up to 51.
const record_layout<R> segmento_o{"001 custódia CNAB 240 segmento O", 240, detalhe_001("O", {
    {  18,   3, num,   [](const R& r) { return digitos(r, 1, 3); } },
    {  21,   3, num,   [](const R& r) { return digitos(r, 4, 3); } },
    {  24,   5, num,   [](const R& r) { return digitos(r, 7, 4); } },
    {  29,   1, alfa,  [](const R& r) { return digitos(r, 11, 1); } },
    {  30,  12, num,   [](const R& r) { return digitos(r, 12, 10); } },
    {  42,   1, alfa,  [](const R& r) { return digitos(r, 22, 1); } },
    {  43,   6, num,   [](const R& r) { return digitos(r, 23, 6); } },
    {  49,   1, alfa,  [](const R& r) { return digitos(r, 29, 1); } },
    {  50,   2, fixed("  ") },
})};

// The shared block supplies positions 20 to 160, so the fields before it must end at 19 and the
// tail must start at 161. Unlike bank 001, one segment serves both ways of entering a cheque.
const record_layout<R> segmento_d_033{"033 custódia CNAB 240 segmento D", 240, cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("3") },
    {   9,   5, raw,   [](const R& r) { return contador(r.estado.IndiceCheque + 1, 5); } },
    {  14,   1, fixed("D") },
    {  15,   1, fixed(" ") },
    {  16,   2, raw,   [](const R& r) { return custodia::movimento_01(r.cheque, false); } },
    {  18,   2, fixed("01") },
    },
    custodia::segmento_d_20_160(),
    {
    { 161,  57, zeros },
    { 218,  23, blanks },
    },
})};

// The amount and the detail count come from the running state of the batch, so this record gives
// right totals only when written after the batch's last detail.
const record_layout<R> trailer_lote_001{"001 custódia CNAB 240 trailer de lote", 240, cnab::juntar<R>({
    custodia::inicio_trailer_lote(),
    {
    {  24,  18, cents, [](const R& r) { return r.estado.ValorTotalLote; } },
    {  42,   6, raw,   [](const R& r) { return contador(r.estado.QtdeDetalhesLote, 6); } },
    {  48,  52, blanks },
    { 100,  78, zeros },
    { 178,  63, blanks },
    },
})};

// The flag is settled here, while the table is being built; the cheque and run data are fetched at
// each write.
const record_layout<R> header_arquivo_001{"001 custódia CNAB 240 header de arquivo", 240, campos_header_arquivo(false)};
const record_layout<R> header_arquivo_033{"033 custódia CNAB 240 header de arquivo", 240, campos_header_arquivo(true)};

// The shared start covers positions 1 to 29 and blanks fill the rest, 30 + 211 - 1 = 240. Bank 001
// uses custodia::trailer_arquivo_240 instead.
const record_layout<R> trailer_arquivo_033{"033 custódia CNAB 240 trailer de arquivo", 240, cnab::juntar<R>({
    custodia::inicio_trailer_arquivo(),
    {
    {  30, 211, blanks },
    },
})};

// ---- return ----

const std::vector<custodia::ocorrencia> ocorrencias = {
    {"07", "07 - Banco nao cadastrado na COMPE"},
    {"08", "08 - Agencia nao cadastrada na COMPE"},
    {"09", "09 - Conta BB Inválida"},
    {"10", "10 - Data <bom para> invalida"},
    {"11", "11 - Valor do cheque invalido"},
    {"12", "12 - Dados da linha 1 inválidos"},
    {"13", "13 - Dados da Banda Magnetica Invalidos"},
    {"14", "14 - Cheque em duplicidade no arquivo"},
    {"15", "15 - Cheque ja custodiado"},
    {"16", "16 - Agencia acolhedora nao cadastrada"},
    {"17", "17 - Registro detalhe invalido"},
    {"19", "19 - Dados do VERSO do Cheque Inválidos"},
    {"20", "20 - Remessa Recusada"},
    {"21", "21 - Cheque excluido conforme solicitação"},
    {"51", "51 - Emitente Sem Verificação no CCF"},
    {"52", "52 - Emitente Sem Ocorrência no CCF"},
    {"53", "53 - Emitente Com Ocorrência no CCF"},
    {"54", "54 - Cheque Custodiado em Garantia"},
    {"55", "55 - Cheques Substituido da Garantia"},
    {"56", "56 - Cheque Excedente da Garamtia"},
    {"57", "57 - CGC/CPF do Cheque Inválido"},
    {"58", "58 - Data <Bom para> alterada pelo sistema"},
    {"59", "59 - Excluido por falta de confirmação"},
    {"60", "60 - Excluido pela agência"},
};

// Works the opposite way from the overload taking a cheque: it maps the return's number to a
// movement. An unlisted number becomes tmRetOutros and does not stop the reading, whereas the
// outgoing overload refuses what it does not know.
TTipoMovRetornoCheque movimento_001(int codigo)
{
    switch (codigo) {
    case 0: return tmRetInclusaoConfirmada;
    case 1: return tmRetChequeEmCarteira;
    case 2: return tmRetInclusaoRejeitada;
    case 3: return tmRetChequeLiquidado;
    case 4: return tmRetChequeDepositado;
    case 5: return tmRetChequeDevolvido;
    case 6: return tmRetExclusaoConfirmada;
    default: return tmRetOutros;
    }
}

// What the batch header of a bank 001 return says of every detail.
struct lote_001 {
    // Date of the batch header, which serves as the deposit date of each detail when the flag
    // below is false.
    TDateTime data;
    bool deposito_na_data;  // mode "RR": the detail's date is the deposit date
};

// Segment O spreads the first line over parts wider than the line's: the agency's first
// position and the account's first two are zero fill, and the line is what remains.
void conferir_linha1_o(const record& r)
{
    // Undoes the widening made by segmento_o and checks the result. The range 18 to 49 leaves out
    // the two spaces at 50. An absent line is accepted without further checks.
    const cut v = r.field(18, 32);
    if (custodia::sem_linha(v)) return;
    // Skips 24 and 30-31, so 6 + 5 + 18 = 29 digits remain, the same ones segmento_o took from the
    // cheque. Agency 01234 gives back 1234.
    const std::string linha = r.text(18, 6) + r.text(25, 5) + r.text(32, 18);
    const bool preenchimento = r.text(24, 1) == "0" && r.text(30, 2) == "00";
    // Nonzero fill refuses the line even if the remaining digits check out, since it means the
    // parts are not where the layout puts them.
    if (!preenchimento || !custodia::linha1_confere(linha)) custodia::recusar_linha1(v);
}

// Fills one cheque from a detail of segment N or O. The cheque parts depend on the segment; the
// fields from 52 on have the same positions in both.
void ler_detalhe_001(const record& r, TgbCheque& c, const lote_001& lote)
{
    c.TipoMovRetorno = movimento_001(cnab::numero_do_codigo(r.field(231, 2)));
    c.FormaLancamento = custodia::forma_retorno(cnab::numero_do_codigo(r.field(16, 2)));
    // Any letter other than N is read with the layout of segment O.
    if (r.text(14, 1) == "N") {
        custodia::partes_do_cmc7(c, r.field(18, 34));
    } else {
        // The check comes before the parts are copied. They are stored as they stand in the
        // record, so the agency keeps its five positions and the account its twelve, fill
        // included.
        conferir_linha1_o(r);
        c.CodigoBanco = r.text(21, 3);
        c.CodigoAgencia = r.text(24, 5);
        c.CamaraCompensacao = r.text(18, 3);
        c.NumeroCheque = r.text(43, 6);
        c.NumeroConta = r.text(30, 12);
    }
    c.Emitente.NumeroCPFCGC = r.text(52, 14);
    c.Emitente.TipoInscricao =
        Length(Trim(c.Emitente.NumeroCPFCGC)) > 11 ? tiPessoaJuridica : tiPessoaFisica;
    c.ValorCheque = r.field(66, 15).cents();
    const TDateTime data = r.field(81, 8).date_ddmmyyyy();
    // The detail has a single date, which is the credit date in either mode. With a detail of
    // 10032024 and a batch of 05032024, the deposit date is 10032024 when the flag is set and
    // 05032024 when it is not.
    c.DtaDepositoCheque = lote.deposito_na_data ? data : lote.data;
    c.DtaCreditoCheque = data;
    c.SeuNumero = r.field(89, 10).trimmed();
    c.ValJuros = r.field(137, 15).cents();
    c.ValIOF = r.field(152, 15).cents();
    c.ValOutrosEncargos = r.field(167, 15).cents();
    // Four codes only.
    custodia::ler_ocorrencias(c, r.text(233, 8), TgbConvCheque001::DescricaoOcorrenciaCheque);
    // Positions 233 to 240 have room for four two-character codes, because 231-232 hold the
    // movement here. The fifth text is emptied so that nothing is left in it.
    c.DesOcorrencia5.clear();
}

// Table for reading a bank 033 detail: each entry passes its cut of the record to a function that
// sets the cheque. The fields not listed here come from custodia::campos_detalhe_retorno.
const return_layout<TgbCheque> segmento_d_033_retorno{"033 custódia CNAB 240 retorno detalhe", 240,
                                                      cnab::juntar<TgbCheque>({
    {
    {  16,   2, [](TgbCheque& c, const cut& v) {
           // Codes 9 and 24 are set apart before the shared mapping is asked, so they end as
           // tmRetOutros whatever that mapping says of them.
           const int codigo = cnab::numero_do_codigo(v);
           c.TipoMovRetorno = codigo == 9 || codigo == 24 ? tmRetOutros
                                                          : custodia::movimento_retorno(codigo);
       } },
    {  18,   2, [](TgbCheque& c, const cut& v) {
           // Code 4 is handled in the same way, ahead of the shared mapping.
           const int codigo = cnab::numero_do_codigo(v);
           c.FormaLancamento = codigo == 4 ? flOutros : custodia::forma_retorno(codigo);
       } },
    {  21,  34, custodia::partes_do_cmc7 },
    {  55,   1, [](TgbCheque& c, const cut& v) { c.Emitente.TipoInscricao = custodia::emitente_1_fisica(v); } },
    { 109,  20, [](TgbCheque& c, const cut& v) { c.SeuNumero = v.trimmed(); } },
    { 144,   5, [](TgbCheque& c, const cut& v) { c.AgDevolucao = v.integer(); } },
    { 149,  12, [](TgbCheque& c, const cut& v) { c.CtDevolucao = v.integer(); } },
    { 231,  10, [](TgbCheque& c, const cut& v) {
           // Ten positions, two more than in bank 001, and the texts are those of bank 001's
           // table.
           custodia::ler_ocorrencias(c, v.text(), TgbConvCheque001::DescricaoOcorrenciaCheque);
       } },
    },
    custodia::campos_detalhe_retorno(),
})};

// Both readers: the file's checks, the cedente of its header, and every detail (record type 3)
// read into a fresh cheque.
bool ler(TgbCobranca& ACobranca, const TStringList& Retorno, int banco,
         const std::function<std::function<void(const record&, TgbCheque&)>(const record& header,
                                                                           const record& lote)>&
             detalhe)
{
    const record header = custodia::header_retorno_240(ACobranca, Retorno);
    // The bank is compared as a number, so 001 in the file matches 1; the message pads it back to
    // three digits.
    if (cnab::numero_do_codigo(header.field(1, 3)) != banco)
        throw std::runtime_error(Format("Este não é um retorno de cobrança do banco %s ",
                                        {PreencherCampo(IntToStr(banco), 3, false, '0')}));
    if (header.text(8, 1) != "0")
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    // The remittance header writes 1 at this position, so a remittance opened by mistake as a
    // return stops here.
    if (header.text(143, 1) != "2")
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de conv. cheques com layout CNAB240");
    TgbCedente cedente;
    custodia::ler_header_240(header, ACobranca, cedente);
    // Set after ler_header_240 so that the nine positions from 33, where the remittance puts the
    // code, decide the cedente's code.
    cedente.CodigoCedente = header.text(33, 9);

    const record lote = custodia::lote_retorno_240(Retorno);
    // Called once per file, before the details, so the bank can take what it needs from both
    // headers; the function it returns then runs for each detail.
    const auto ler_detalhe = detalhe(header, lote);

    custodia::ler_detalhes(
        Retorno, '3', 8,
        [&](const record& r, TgbCheque& c) {
            // The cedente and the entry form are set before the bank's reader runs, which can
            // therefore still overwrite them.
            c.Cedente.Assign(cedente);
            c.FormaEntradaCheque = feLinha1;
            ler_detalhe(r, c);
        },
        ACobranca.Cheques);
    // Failed checks above leave by exception, so false is not returned from here.
    return true;
}

}  // namespace

// ---- bank 001 ----

bool TgbConvCheque001::GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    using custodia::escrever;
    // The five writers are taken by position: file header, batch header, detail, batch trailer,
    // file trailer.
    return custodia::GerarDepositoCNAB240(
        ACobranca, Remessa,
        {escrever(header_arquivo_001), escrever(header_lote_001),
         [](const R& r) {
             // The segment is chosen cheque by cheque, so one remittance can mix N and O. Another
             // entry form is refused, with no record returned for it.
             switch (r.cheque.FormaEntradaCheque) {
             case feCMC7: return segmento_n.write(r);
             case feLinha1: return segmento_o.write(r);
             }
             custodia::recusar("Forma de entrada de cheque inválido em remessa - CHEQUE: %s ",
                               r.cheque);
         },
         escrever(trailer_lote_001), escrever(custodia::trailer_arquivo_240)});
}

bool TgbConvCheque001::LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler(ACobranca, Retorno, 1, [](const record& header, const record& lote) {
        const std::string tipo = header.field(181, 10).trimmed();
        // The date is read from 115, where the remittance's batch header puts the file date. The
        // flag is set when the code at 231-232 equals 1.
        const lote_001 l{cnab::data_ou_zero(lote.field(115, 8)),
                         cnab::numero_do_codigo(lote.field(231, 2)) == 1};
        // Captured by value, because these locals are gone by the time the details are read.
        return [tipo, l](const record& r, TgbCheque& c) {
            c.TipoRetornoArquivo = tipo;
            ler_detalhe_001(r, c, l);
        };
    });
}

std::string TgbConvCheque001::NomeBanco(std::string_view Codigo)
{
    return custodia::nome_banco(Codigo, 1, "BANCO DO BRASIL S.A.");
}

std::string TgbConvCheque001::DescricaoOcorrenciaCheque(std::string_view Codigo)
{
    // The reader of bank 033 passes this same function, so a text changed in the table changes for
    // both banks.
    return custodia::texto_da_ocorrencia(ocorrencias, Codigo);
}

// ---- bank 033 ----

bool TgbConvCheque033::GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    using custodia::escrever;
    // The batch trailer is the shared one, not trailer_lote_001, and the detail needs no choice of
    // segment.
    return custodia::GerarDepositoCNAB240(
        ACobranca, Remessa,
        {escrever(header_arquivo_033), escrever(header_lote_033), escrever(segmento_d_033),
         escrever(custodia::trailer_lote_240), escrever(trailer_arquivo_033)});
}

bool TgbConvCheque033::LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Neither header matters to this bank's details, so the reader keeps no state and just applies
    // the table.
    return ler(ACobranca, Retorno, 33, [](const record&, const record&) {
        return [](const record& r, TgbCheque& c) { segmento_d_033_retorno.read(r, c); };
    });
}

std::string TgbConvCheque033::NomeBanco(std::string_view Codigo)
{
    return custodia::nome_banco(Codigo, 33, "BANCO SANTANDER");
}

void register_TgbConvCheque001()
{
    custodia::registrar<TgbConvCheque001>("TgbConvCheque001");
}

void register_TgbConvCheque033()
{
    custodia::registrar<TgbConvCheque033>("TgbConvCheque033");
}
