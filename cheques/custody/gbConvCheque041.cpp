/*
 * Writes the custody remittance of bank 041 as 160-position records: a header, details taken from
 * the cheques and a trailer, handed in that order to custodia::gerar_arquivo. Header and trailer
 * share the block built by conta_e_data, and the number in the last ten positions ties the records
 * into one sequence. Reading a return goes through the shared 240 reader with a callback that
 * throws, so no cheque is read by the code here.
 */
#include "cheques/custody/gbConvCheque041.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbLayout.h"
#include "runtime/strutils.h"

using namespace cnab;
using custodia::R;
using custodia::contador;

namespace {

// Positions 2-69 of the header, from the first cheque, and of the trailer, from the last.
std::vector<field<R>> conta_e_data()
{
    // The fields reach position 76, so a caller adds position 1 and goes on at 77. The cedente
    // code is split: its first four characters go here at 73, the next four come from cedente_5_8.
    return {
    //  from width  format         value
    {   2,   4, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {   6,   9, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  15,   1, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  16,  25, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    {  41,   3, fixed("041") },
    {  44,   1, fixed("8") },
    {  45,   1, fixed("9") },
    {  46,   8, date("yyyymmdd"), [](const R& r) { return r.run.DataArquivo; } },
    {  54,   8, date("yyyymmdd"), [](const R& r) { return r.run.DataArquivo; } },
    {  62,   4, date("hhmm"),     [](const R& r) { return r.run.DataArquivo; } },
    {  66,   4, raw,   [](const R& r) { return contador(r.run.NumeroArquivo, 4); } },
    {  70,   3, blanks },
    {  73,   4, alfa,  [](const R& r) { return Copy(r.cheque.Cedente.CodigoCedente, 1, 4); } },
    };
}

// For code 12345678 this gives 5678, which goes to 81 in the header and to 57 in each detail,
// while 1234 goes to 73.
std::string cedente_5_8(const R& r)
{
    return Copy(r.cheque.Cedente.CodigoCedente, 5, 4);
}

// The sequence at 151 is a constant because the header is the first line; the other records work
// theirs out from the lines so far.
const record_layout<R> header{"041 custódia CNAB 160 header", 160, cnab::juntar<R>({
    {
    {   1,   1, fixed("H") },
    },
    conta_e_data(),
    {
    {  77,   2, fixed("01") },
    {  79,   2, fixed("00") },
    {  81,   4, num,   cedente_5_8 },
    {  85,   4, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgenciaReceptora; } },
    {  89,  62, blanks },
    { 151,  10, fixed("0000000001") },
    },
})};

// d: the digits of the cheque's line, which nothing here counts.
std::string d(const R& r, int de, int quantos)
{
    // The start counts from 1, and separators are dropped before counting.
    return Copy(ExtrairDigitos(r.cheque.CMC7Cheque()), de, quantos);
}

// Starts with cheque digits, with no letter for the record type. The pieces take digits 1 to 30
// once each, but out of order: 9-11 come first, 18 is at 53 and 30 at 31. Two counters run side by
// side: the cheque's own at 64 and the line's at 151, so the first cheque has 000001 and
// 0000000002.
const record_layout<R> detalhe{"041 custódia CNAB 160 detalhe", 160, {
    {   1,   3, num,   [](const R& r) { return d(r, 9, 3); } },
    {   4,   3, num,   [](const R& r) { return d(r, 1, 3); } },
    {   7,   4, num,   [](const R& r) { return d(r, 4, 4); } },
    {  11,   1, num,   [](const R& r) { return d(r, 8, 1); } },
    {  12,   2, fixed("00") },
    {  14,  10, num,   [](const R& r) { return d(r, 20, 10); } },
    {  24,   1, num,   [](const R& r) { return d(r, 19, 1); } },
    {  25,   6, num,   [](const R& r) { return d(r, 12, 6); } },
    {  31,   1, num,   [](const R& r) { return d(r, 30, 1); } },
    {  32,   2, fixed("00") },
    {  34,  17, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  51,   2, fixed("  ") },
    {  53,   1, num,   [](const R& r) { return d(r, 18, 1); } },
    {  54,   3, fixed("041") },
    {  57,   4, num,   cedente_5_8 },
    {  61,   3, fixed("000") },
    {  64,   6, raw,   [](const R& r) { return contador(r.estado.IndiceCheque + 1, 6); } },
    {  70,   1, fixed(" ") },
    {  71,   8, date("yyyymmdd"), [](const R& r) {
           // A cheque without a deposit date gets the file's date, so this field is not left to an
           // unset date.
           return r.cheque.DtaDepositoCheque != 0 ? r.cheque.DtaDepositoCheque : r.run.DataArquivo;
       } },
    {  79,  14, blanks },
    {  93,   8, alfa,  [](const R& r) { return r.cheque.SeuNumero; } },
    { 101,   6, fixed("000000") },
    { 107,  20, blanks },
    { 127,  14, num,   [](const R& r) { return r.cheque.Cedente.NumeroCPFCGC; } },
    { 141,  10, blanks },
    { 151,  10, raw,   [](const R& r) { return contador(r.linhas + 1, 10); } },
}};

// Carries the accumulated value, so it must follow the last detail. Its sequence number counts the
// header and itself: with three cheques it is 0000000005.
const record_layout<R> trailer{"041 custódia CNAB 160 trailer", 160, cnab::juntar<R>({
    {
    {   1,   1, fixed("T") },
    },
    conta_e_data(),
    {
    {  77,   3, blanks },
    {  80,  15, cents, [](const R& r) { return r.estado.ValorTotalAcumulado; } },
    {  95,  56, zeros },
    { 151,  10, raw,   [](const R& r) { return contador(r.linhas + 1, 10); } },
    },
})};

}  // namespace

bool TgbConvCheque041::GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return GerarDepositoCNAB160(ACobranca, Remessa);
}

bool TgbConvCheque041::GerarDepositoCNAB160(TgbCobranca& ACobranca, TStringList& Remessa)
{
    using custodia::escrever;
    return custodia::gerar_arquivo(ACobranca, Remessa,
                                   {escrever(header), escrever(detalhe), escrever(trailer)});
}

bool TgbConvCheque041::LerRetDeposito(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void, not the bool the callback declares.
    return custodia::ler_retorno_240(ACobranca, Retorno, [](TgbCobranca&, const TStringList&) -> bool {
        throw std::runtime_error("BANCO NAO POSSUI INFORMAÇÕES NECESSÁRIA NO RETORNO PARA "
                                 "PROCESSAMENTO NO SISTEMA");
    });
}

void register_TgbConvCheque041()
{
    custodia::registrar<TgbConvCheque041>("TgbConvCheque041");
}
