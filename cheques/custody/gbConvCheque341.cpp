/*
 * Writes and reads the CNAB 240 cheque-custody files of bank 341. The remittance is described by
 * five record tables, joined from shared field groups and local ones, which GerarDepositoCNAB240
 * passes to the common writer in file order: file header, batch header, detail, batch trailer,
 * file trailer. The reader checks the header, takes the company from it, and then gives each
 * segment D line a cheque that first receives the company and then its own fields. In the return
 * table the order of the entries matters, since later entries use what earlier ones have stored in
 * the cheque.
 */
#include "cheques/custody/gbConvCheque341.h"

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

using custodia::forma_entrada;
using custodia::inscricao_emitente;
using custodia::inscricao_empresa;
using custodia::recusar;

// ---- code tables of the remittance ----

std::string movimento(const TgbCheque& c)
{
    // There is no default, so a value outside the four cases leaves the switch and reaches recusar
    // below. That call has to throw, because no return follows it.
    switch (c.TipoMovimentoRemessa) {
    case tmRemInclusao: return "000";
    case tmRemAlteracao: return "001";
    case tmRemExclusao: return "002";
    case tmRemSinistro: return "003";
    }
    recusar("Tipo de Movimento inválido em remessa - CHEQUE: %s ", c);
}

bool a_vista(const TgbCheque& c)
{
    // Shared by the batch header, which marks the kind of batch, and segment D, which leaves the
    // deposit date empty; both have to agree on what counts as at sight.
    return c.FormaLancamento == flChequeAVista;
}

// ---- remittance records ----

// Positions 18-72, the company, alike in every record but for the code of its kind.
std::vector<field<R>> empresa(std::string (*inscricao)(TTipoInscricao))
{
    // The inscription code is passed in as a function because segment D uses another table than
    // the headers and the batch trailer. The group covers 72 - 18 + 1 = 55 positions without a
    // gap, so a change of width here moves the same fields in four records.
    return {
    {  18,   1, raw,   [inscricao](const R& r) { return inscricao(r.cheque.Cedente.TipoInscricao); } },
    {  19,  14, num,   [](const R& r) { return r.cheque.Cedente.NumeroCPFCGC; } },
    {  33,  20, alfa,  [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    {  53,   1, fixed("0") },
    {  54,   4, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, fixed(" ") },
    {  59,   7, fixed("0000000") },
    {  66,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, fixed(" ") },
    {  72,   1, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    };
}

// juntar joins the groups in the order given, and their positions have to follow on: 1-17 here,
// 18-72 from empresa, 73-240 in the last group.
const record_layout<R> header_arquivo{"341 custódia CNAB 240 header de arquivo", 240, cnab::juntar<R>({
    {
    //  from width  format         value
    {   1,   3, num,   [](const R& r) { return r.estado.BancoArquivo; } },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    },
    empresa(inscricao_empresa),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103,  30, alfa,  [](const R& r) {
           return TgbConvCheque341::NomeBanco(r.cheque.Cedente.ContaBancaria.Banco.Codigo());
       } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   6, raw,   [](const R& r) {
           // Itau30Horas set to "S" replaces the file number with zeros; otherwise file number 42
           // is written as 000042.
           return r.run.Itau30Horas == "S" ? std::string("000000") : contador(r.run.NumeroArquivo, 6);
       } },
    { 164,   3, fixed("040") },
    { 167,   5, zeros },
    { 172,  69, blanks },
    },
})};

// Position 240 marks the batch as at sight ("1") or not ("2") from the single cheque held in r
// when the header is written.
const record_layout<R> header_lote{"341 custódia CNAB 240 header de lote", 240, cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("1") },
    {   9,   1, fixed("C") },
    {  10,   2, fixed("06") },
    {  12,   2, fixed("01") },
    {  14,   3, fixed("030") },
    {  17,   1, fixed(" ") },
    },
    empresa(inscricao_empresa),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103, 137, blanks },
    { 240,   1, raw,   [](const R& r) { return a_vista(r.cheque) ? "1" : "2"; } },
    },
})};

// The codes are tested in the order of their fields: movement, emitente, entry form.
const record_layout<R> segmento_d{"341 custódia CNAB 240 segmento D", 240, cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("3") },
    {   9,   5, raw,   [](const R& r) { return contador(r.estado.IndiceCheque + 1, 5); } },
    {  14,   1, fixed("D") },
    {  15,   3, raw,   [](const R& r) { return movimento(r.cheque); } },
    },
    empresa(custodia::inscricao_outro_9),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Emitente.Nome; } },
    { 103,   1, raw,   [](const R& r) { return inscricao_emitente(r.cheque); } },
    { 104,  14, num,   [](const R& r) { return r.cheque.Emitente.NumeroCPFCGC; } },
    { 118,   8, date("ddmmyyyy"), [](const R& r) { return r.cheque.DtaCapturaCheque; } },
    { 126,   8, date("ddmmyyyy"), [](const R& r) -> value {
           // The zeros are given as text because a cheque at sight may still hold a deposit date,
           // which must not show here. The two branches differ in type, hence the explicit return
           // type value.
           if (a_vista(r.cheque)) return std::string("00000000");
           return r.cheque.DtaDepositoCheque;
       } },
    { 134,  30, num,   [](const R& r) { return ExtrairDigitos(r.cheque.CMC7Cheque()); } },
    { 164,  18, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    { 182,   7, fixed("0000000") },
    { 189,  16, blanks },
    { 205,  24, alfa,  [](const R& r) { return r.cheque.SeuNumero; } },
    { 229,   6, fixed("000040") },
    { 235,   5, blanks },
    { 240,   1, raw,   [](const R& r) { return forma_entrada(r.cheque); } },
    },
})};

// The + 2 adds the batch header and this trailer to the details: a batch of 3 cheques is written
// as 000005.
const record_layout<R> trailer_lote{"341 custódia CNAB 240 trailer de lote", 240, cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    },
    empresa(inscricao_empresa),
    {
    {  73,  98, blanks },
    { 171,   6, raw,   [](const R& r) { return contador(r.estado.QtdeDetalhesLote + 2, 6); } },
    { 177,  18, cents, [](const R& r) { return r.estado.ValorTotalLote; } },
    { 195,  46, blanks },
    },
})};

// Carries the total of the whole file, ValorTotalArquivo, where the batch trailer carries
// ValorTotalLote.
const record_layout<R> trailer_arquivo{"341 custódia CNAB 240 trailer de arquivo", 240, cnab::juntar<R>({
    custodia::inicio_trailer_arquivo(),
    {
    {  30,  18, cents, [](const R& r) { return r.estado.ValorTotalArquivo; } },
    {  48, 193, blanks },
    },
})};

// ---- return ----

const std::vector<custodia::ocorrencia> ocorrencias = {
    {"01", "01 - Banco do controle inválido"},
    {"02", "02 - Lote Inválido"},
    {"03", "03 - Registro Inválido"},
    {"04", "04 - Segmento Inválido"},
    {"05", "05 - Tipo de Movimento Inválido"},
    {"06", "06 - Código da Finalidade Inválida"},
    {"07", "07 - Forma de Entrada Inválida"},
    {"08", "08 - CMC7/Linha1 Inválido"},
    {"09", "09 - Cheque em duplicidade no Arquivo"},
    {"10", "10 - Tipo/Numero de Inscrição de Emitente Inválido"},
    {"11", "11 - Valor do Cheque Inválido"},
    {"12", "12 - Data para depósito inválida"},
    {"13", "13 - Data da Captura no cliente inválida"},
    {"14", "14 - Agencia/Conta para devolução inválida"},
    {"15", "15 - Banco nao cadastrado no COMPE"},
    {"16", "16 - Agencia nao cadastrada no COMPE"},
    {"17", "17 - Conta do Cheque (no mesmo banco) inválido"},
    {"18", "18 - Cheque não aceito para desconto"},
    {"19", "19 - Cheque não aceito para caução"},
    {"20", "20 - Cheque acatado com divergencia de valor"},
    {"21", "21 - Cheque acatado com divergencia de Data para Deposito"},
    {"22", "22 - Cheque acatado com divergencia de CNPJ/CPF do emitente"},
};

// The entries have to stay in this order. The movement comes first because the last entry tests
// TipoMovRetorno. The entry form at 20 comes before 21-54 because ler_banda_ou_linha1 receives
// just the cheque and the cut, and so can learn from the cheque alone which of the two lines it
// has.
const return_layout<TgbCheque> segmento_d_retorno{"341 custódia CNAB 240 retorno segmento D", 240,
                                                  cnab::juntar<TgbCheque>({
    custodia::campos_movimento_retorno(),
    {
    // The entry form and, after it, the CMC7 line or the first line.
    {  20,   1, [](TgbCheque& c, const cut& v) { c.FormaEntradaCheque = custodia::forma_entrada_lida(v); } },
    {  21,  34, custodia::ler_banda_ou_linha1 },
    {  55,   1, custodia::ler_emitente },
    {  85,   8, [](TgbCheque& c, const cut& v) { c.DtaCapturaCheque = v.date_ddmmyyyy(); } },
    { 109,  20, [](TgbCheque& c, const cut& v) { c.SeuNumero = v.text(); } },
    { 144,   5, [](TgbCheque& c, const cut& v) { c.AgDevolucao = custodia::devolucao(v); } },
    { 149,  12, [](TgbCheque& c, const cut& v) { c.CtDevolucao = custodia::devolucao(v); } },
    },
    custodia::campos_detalhe_retorno(),
    {
    // After the movement: a returned cheque carries the bank's return reason as it came.
    { 231,  10, [](TgbCheque& c, const cut& v) {
           // Runs before the test below, so that for a returned cheque the text with the return
           // reason is what remains in DesOcorrencia1.
           custodia::ler_ocorrencias(c, v.text(), TgbConvCheque341::DescricaoOcorrenciaCheque);
           if (c.TipoMovRetorno == tmRetChequeDevolvido)
               c.DesOcorrencia1 = "Cheque devolvido com alínea " + v.text();
       } },
    },
})};

}  // namespace

bool TgbConvCheque341::GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    using custodia::escrever;
    // The custodia:: qualification is needed: without it the name would find this member function
    // itself, which takes two arguments.
    return custodia::GerarDepositoCNAB240(
        ACobranca, Remessa,
        {escrever(header_arquivo), escrever(header_lote), escrever(segmento_d),
         escrever(trailer_lote), escrever(trailer_arquivo)});
}

bool TgbConvCheque341::LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    const record header = custodia::header_retorno_240(ACobranca, Retorno);
    // Position 8 holds the record type, and "0" is the file header, as header_arquivo writes it.
    if (header.text(8, 1) != "0")
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    // Position 143 tells the direction. The remittance writes "1" there, so a remittance given to
    // the reader by mistake is refused here.
    if (header.text(143, 1) != "2")
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    // The bank is not compared: another bank's custody return is read at the same positions.
    TgbCedente cedente;
    // Has to come before the details are read, because each cheque receives a copy of this
    // cedente.
    custodia::ler_header_240(header, ACobranca, cedente);

    // The batch header's record is not kept: the company data used here come from the file header
    // alone.
    custodia::lote_retorno_240(Retorno);

    // The two trailers at the end are not read.
    custodia::ler_detalhes(
        Retorno, 'D', 14,
        [&](const record& r, TgbCheque& c) {
            // The company goes in first and the line's own fields are laid over it; in the other
            // order Assign could overwrite what was just read.
            c.Cedente.Assign(cedente);
            segmento_d_retorno.read(r, c);
        },
        ACobranca.Cheques);
    // Failure is reported by exceptions, so the value returned is always true.
    return true;
}

std::string TgbConvCheque341::NomeBanco(std::string_view Codigo)
{
    // The code comes from the cheque's own bank account, not from a constant, so it is passed on
    // together with the number and name of this bank.
    return custodia::nome_banco(Codigo, 341, "BANCO ITAÚ S.A.");
}

std::string TgbConvCheque341::DescricaoOcorrenciaCheque(std::string_view Codigo)
{
    return custodia::texto_da_ocorrencia(ocorrencias, Codigo);
}

void register_TgbConvCheque341()
{
    custodia::registrar<TgbConvCheque341>("TgbConvCheque341");
}
