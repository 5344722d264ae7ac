/*
 * Builds the CNAB 240 custody remittance of one bank and reads its return back into cheques. On
 * the way out, five record layouts are wrapped by escrever and handed to the shared generator, and
 * their lambdas draw on the current cheque, the run and the running totals. On the way in, the
 * header is tested first, then its cedente is read, and each type 3 record is cut by
 * segmento_d_retorno into a cheque added through ACobranca.Cheques. Column groups common to
 * several banks come from custodia and are joined with the bank's own rows by cnab::juntar.
 */
#include "cheques/custody/gbConvCheque634.h"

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

std::string forma_lancamento(const TgbCheque& c)
{
    // Only the upper bound is tested, so flCarteiraVinculada has to stay the last form this bank
    // accepts in the enumeration's order.
    if (c.FormaLancamento > flCarteiraVinculada)
        custodia::recusar("Forma de Lançamento inválida em remessa - CHEQUE: %s ", c);
    // The zero is a fixed prefix, not padding: ordinal 1 gives "01", but an ordinal of 10 would
    // give three characters for a field of two.
    return std::string("0").append(IntToStr(c.FormaLancamento));
}

// ---- remittance records ----

const record_layout<R> header_arquivo{"634 custódia CNAB 240 header de arquivo", 240, cnab::juntar<R>({
    custodia::inicio_header_arquivo(),
    {
    //  from width  format         value
    {  33,  20, num_blanks, [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    },
    custodia::agencia_conta_53(),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103,  30, alfa,  [](const R& r) {
           return TgbConvCheque634::NomeBanco(r.cheque.Cedente.ContaBancaria.Banco.Codigo());
       } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   6, raw,   [](const R& r) { return contador(r.run.NumeroArquivo, 6); } },
    { 164,   3, fixed("085") },
    { 167,   5, zeros },
    { 172,  69, blanks },
    },
})};

// The rows listed here leave columns 1-7 to banco_e_lote and 53-72 to agencia_conta_53. The last
// row closes the record, 103 + 138 - 1 = 240, so a changed width has to be made up elsewhere in
// the table.
const record_layout<R> header_lote{"634 custódia CNAB 240 header de lote", 240, cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   2, fixed("06") },
    {  12,   2, fixed("  ") },
    {  14,   3, fixed("010") },
    {  17,   1, fixed(" ") },
    {  18,   1, raw,   [](const R& r) { return custodia::inscricao_empresa(r.cheque.Cedente.TipoInscricao); } },
    {  19,  14, alfa,  [](const R& r) { return r.cheque.Cedente.NumeroCPFCGC; } },
    {  33,  20, num_blanks, [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    },
    custodia::agencia_conta_53(),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103, 138, blanks },
    },
})};

// The movement is tested before the form; the entry form and the emitente are not tested.
const record_layout<R> segmento_d{"634 custódia CNAB 240 segmento D", 240, cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("3") },
    {   9,   5, raw,   [](const R& r) { return contador(r.estado.IndiceCheque + 1, 5); } },
    {  14,   1, fixed("D") },
    {  15,   1, fixed(" ") },
    {  16,   2, raw,   [](const R& r) { return custodia::movimento_01(r.cheque); } },
    {  18,   2, raw,   [](const R& r) { return forma_lancamento(r.cheque); } },
    },
    custodia::segmento_d_20_160(),
    {
    { 161,  33, zeros },
    { 194,  17, num,   [](const R& r) { return r.cheque.NumContratoOpEmprestimo; } },
    { 211,   7, raw,   [](const R& r) { return contador(r.cheque.ValTxJuros.raw(), 7); } },
    { 218,  23, blanks },
    },
})};

// Two different sums stand side by side: columns 24-41 hold the batch total in cents, columns
// 42-47 the file total in whole units, which therefore ends at 999999.
const record_layout<R> trailer_lote{"634 custódia CNAB 240 trailer de lote", 240, cnab::juntar<R>({
    custodia::inicio_trailer_lote(),
    {
    {  24,  18, cents, [](const R& r) { return r.estado.ValorTotalLote; } },
    // The running sum of the file in whole units; a sum that outgrows the field is refused, never
    // cut to its last digits (the bank would read a smaller total).
    {  42,   6, raw,   [](const R& r) { return contador(custodia::unidades(r.estado.ValorTotalAcumulado), 6); } },
    {  48,  48, zeros },
    {  96, 145, blanks },
    },
})};

// ---- return ----

const std::vector<custodia::ocorrencia> ocorrencias = {
    {"00", "00 - Remessa Aceita"},
    {"01", "01 - Banco Inválido"},
    {"02", "02 - Lote Inválido"},
    {"03", "03 - Lote Sequência Errada"},
    {"04", "04 - Registro Inválido"},
    {"05", "05 - Tipo de Operação Inválido"},
    {"06", "06 - Tipo de Serviço Inválido"},
    {"07", "07 - Versão do layput no arquivo inválida"},
    {"08", "08 - Convênio de registros no lote inválido"},
    {"09", "09 - Quantidade de registros no lote inválido"},
    {"10", "10 - Somatório do valor dos cheques inválido"},
    {"11", "11 - Quantidade de cheques inválida"},
    {"12", "12 - Agência/conta corrente com a Empresa inexistente/inválido"},
    {"13", "13 - Agência/conta/DV inválido"},
    {"14", "14 - Nome da empresa não informado"},
};

// Each row hands its cut to a function that stores it in the cheque, so a new field needs only a
// new row. The 34 columns from 21 hold the CMC7 band, which partes_do_cmc7 takes as a whole.
const return_layout<TgbCheque> segmento_d_retorno{"634 custódia CNAB 240 retorno detalhe", 240,
                                                  cnab::juntar<TgbCheque>({
    custodia::campos_movimento_retorno(),
    {
    {  21,  34, custodia::partes_do_cmc7 },
    {  55,   1, [](TgbCheque& c, const cut& v) { c.Emitente.TipoInscricao = custodia::emitente_1_fisica(v); } },
    {  85,   8, [](TgbCheque& c, const cut& v) { c.DtaCapturaCheque = cnab::data_ou_zero(v); } },
    { 109,  20, [](TgbCheque& c, const cut& v) { c.SeuNumero = v.trimmed(); } },
    { 144,   5, [](TgbCheque& c, const cut& v) { c.AgDevolucao = v.integer(); } },
    { 149,  12, [](TgbCheque& c, const cut& v) { c.CtDevolucao = v.integer(); } },
    },
    custodia::campos_detalhe_retorno(),
    {
    { 231,  10, [](TgbCheque& c, const cut& v) {
           // The ten columns have room for five of the two-character codes in ocorrencias; the
           // class's own description function is passed along to supply their texts.
           custodia::ler_ocorrencias(c, v.text(), TgbConvCheque634::DescricaoOcorrenciaCheque);
       } },
    },
})};

}  // namespace

bool TgbConvCheque634::GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    using custodia::escrever;
    // The slots go by position: file header, batch header, detail, batch trailer, file trailer.
    // The batch trailer reads totals from the run's state, so it has to come after the details.
    return custodia::GerarDepositoCNAB240(
        ACobranca, Remessa,
        {escrever(header_arquivo), escrever(header_lote), escrever(segmento_d),
         escrever(trailer_lote), escrever(custodia::trailer_arquivo_240)});
}

bool TgbConvCheque634::LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The three tests that follow run before ler_header_240, so a file of another bank or kind
    // raises an exception before its cedente is read.
    const record header = custodia::header_retorno_240(ACobranca, Retorno);
    if (cnab::numero_do_codigo(header.field(1, 3)) != 634)
        throw std::runtime_error("Este não é um retorno do banco 634 ");
    if (header.text(8, 1) != "0")
        throw std::runtime_error(
            "Este não é um registro HEADER válido para arquivo de retorno com layout CNAB240");
    // The remittance header above writes "1" in this same column, so a remittance loaded by
    // mistake is refused here.
    if (header.text(143, 1) != "2")
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de conv. cheques com layout CNAB240");
    TgbCedente cedente;
    // Must come before ler_detalhes, whose lambda captures cedente by reference and assigns it to
    // every cheque; without it the cheques would get an empty cedente.
    custodia::ler_header_240(header, ACobranca, cedente);

    custodia::lote_retorno_240(Retorno);

    // Details are the records of type 3, whatever their segment: the headers and trailers of
    // other batches give no cheque.
    custodia::ler_detalhes(
        Retorno, '3', 8,
        [&](const record& r, TgbCheque& c) {
            c.Cedente.Assign(cedente);
            // Set before the record is read, so a layout row that writes the same field has the
            // last word.
            c.FormaEntradaCheque = feLinha1;
            segmento_d_retorno.read(r, c);
        },
        ACobranca.Cheques);
    // The function never returns false itself; a rejected file is reported by an exception.
    return true;
}

std::string TgbConvCheque634::NomeBanco(std::string_view Codigo)
{
    return custodia::nome_banco(Codigo, 634, "BANCO TRIANGULO S.A.");
}

// The text depends on the code alone, unlike bank 356, which also needs the movement: "05" gives
// "05 - Tipo de Operação Inválido".
std::string TgbConvCheque634::DescricaoOcorrenciaCheque(std::string_view Codigo)
{
    return custodia::texto_da_ocorrencia(ocorrencias, Codigo);
}

void register_TgbConvCheque634()
{
    // Registered with registrar, not registrar_remessa, as the class both writes remittances and
    // reads returns.
    custodia::registrar<TgbConvCheque634>("TgbConvCheque634");
}
