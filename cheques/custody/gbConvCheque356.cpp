/*
 * Serves banks 356 and 399 with one set of CNAB 240 cheque-custody code. For the remittance, the
 * flag e399 chooses the fields while the layouts are built, and gerar passes the finished layouts
 * of one bank to the common writer. For the return, ler checks the header, gathers the company
 * from the file and batch headers and gives it to each detail, which ler_detalhe reads with a
 * detalhe_retorno stating where the two banks differ. Occurrence codes 01 to 07 change meaning
 * with the movement, so the movement has to be read before them.
 */
#include "cheques/custody/gbConvCheque356.h"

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
using custodia::recusar;

namespace {

// ---- code tables of the remittance ----

std::string forma_lancamento(const TgbCheque& c)
{
    // Used by the details of both banks. A form without a code ends the run here, and servico_399
    // counts on that for the forms it leaves blank.
    switch (c.FormaLancamento) {
    case flChequeAVista: return "00";
    case flCustodiaSimples: return "01";
    case flCarteiraVinculada: return "04";
    default: recusar("Forma de Lançamento inválida em remessa - CHEQUE: %s ", c);
    }
}

// Bank 399's account in the headers: its agency and account packed into one field, each cut.
std::string conta_399(const TgbContaBancaria& c)
{
    // The parts add up to 3 + 4 + 5 = 12 characters, the full width of the field at 59-70. Agency
    // 1234 and account 56789 give 000123456789; characters of the account after the fifth are left
    // out.
    return "000" + Copy(c.CodigoAgencia, 1, 4) + Copy(c.NumeroConta, 1, 5);
}

// Bank 399's file header, 172-191, by the first cheque's form; any form the detail refuses leaves
// blanks here and stops the run at that detail.
std::string servico_399(const TgbCheque& c)
{
    // The result goes into a raw field, so each branch has to give exactly 20 characters: 6 + 10 +
    // 4 at sight, 3 + 17 for the two custody forms, and 20 blanks otherwise.
    switch (c.FormaLancamento) {
    case flChequeAVista: return "      " + PreencherCampo("CCPFEB01", 10, true, ' ') + "    ";
    case flCustodiaSimples:
    case flCarteiraVinculada: return "CCQ" + std::string(17, ' ');
    default: return std::string(20, ' ');
    }
}

// ---- remittance records ----

// Positions 53-72 of both headers: agency and account with their digits; bank 399 packs its
// agency and account into one field and takes a two-character account digit.
std::vector<field<R>> conta_empresa(bool e399)
{
    // For bank 399 the account digit is spread over two fields. With the digit "12", position 71
    // keeps the first character and 72 takes the second through Copy from 2. Both variants cover
    // 53-72, so the group after them starts at 73 either way.
    if (!e399) return custodia::agencia_conta_53();
    return {
    {  53,   5, num,   [](const R& r) { return r.cheque.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,  12, num,   [](const R& r) { return conta_399(r.cheque.Cedente.ContaBancaria); } },
    {  71,   1, alfa,  [](const R& r) { return r.cheque.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, alfa,  [](const R& r) { return Copy(r.cheque.Cedente.ContaBancaria.DigitoConta, 2, 1); } },
    };
}

std::vector<field<R>> codigo_cedente_399()
{
    // 15 + 5 = 20 positions, the same 33-52 that bank 356 fills with a single field. The reader
    // takes 15 characters for bank 399 to match.
    return {
    {  33,  15, alfa,  [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    {  48,   5, blanks },
    };
}

std::vector<field<R>> campos_header_arquivo(bool e399)
{
    // The record is put together once for each value of e399. Both sides of a ?: need a type,
    // which a bare braced list does not have, so std::vector<field<R>> is written out where fields
    // are chosen. Each pair of alternatives has to cover the same positions, here 33-52, 53-72 and
    // 172-240.
    return cnab::juntar<R>({
    custodia::inicio_header_arquivo(),
    e399 ? codigo_cedente_399() : std::vector<field<R>>{{  33,  20, blanks }},
    conta_empresa(e399),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103,  30, alfa,  [e399](const R& r) {
           // e399 is captured by value because this lambda runs when a line is written, long after
           // the function that built the layout has returned.
           const std::string& codigo = r.cheque.Cedente.ContaBancaria.Banco.Codigo();
           return e399 ? TgbConvCheque399::NomeBanco(codigo) : TgbConvCheque356::NomeBanco(codigo);
       } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   6, raw,   [](const R& r) { return contador(r.run.NumeroArquivo, 6); } },
    { 164,   3, fixed(e399 ? "080" : "990") },
    { 167,   5, num,   [](const R&) { return "1600"; } },
    },
    e399 ? std::vector<field<R>>{
    { 172,  20, raw,   [](const R& r) { return servico_399(r.cheque); } },
    { 192,  49, blanks },
    } : std::vector<field<R>>{
    { 172,  10, zeros },
    { 182,  59, blanks },
    },
    });
}

std::vector<field<R>> campos_header_lote(bool e399)
{
    // The banks differ here at 14-16, 33-52, 53-72 and 231-240. Bank 356 writes CodigoCedente in
    // this record and leaves 33-52 of its file header blank, which is why the return reader takes
    // the code from the batch header.
    return cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   2, fixed("06") },
    {  12,   2, fixed("  ") },
    {  14,   3, fixed(e399 ? "010" : "990") },
    {  17,   1, fixed(" ") },
    {  18,   1, raw,   [](const R& r) { return custodia::inscricao_empresa(r.cheque.Cedente.TipoInscricao); } },
    {  19,  14, num,   [](const R& r) { return r.cheque.Cedente.NumeroCPFCGC; } },
    },
    e399 ? codigo_cedente_399() : std::vector<field<R>>{
    {  33,  20, alfa,  [](const R& r) { return r.cheque.Cedente.CodigoCedente; } },
    },
    conta_empresa(e399),
    {
    {  73,  30, alfa,  [](const R& r) { return r.cheque.Cedente.Nome; } },
    { 103, 128, blanks },
    { 231,  10, e399 ? blanks : zeros },
    },
    });
}

// The codes are tested in the order of their fields: movement, form, entry form, emitente.
std::vector<field<R>> campos_detalhe(bool e399)
{
    // Positions 1-108 are laid out alike for both banks, apart from the segment letter and the
    // rule for the deposit date. From 109 on the two tails differ, but each has to fill 240 - 108
    // = 132 positions. The number at 9-13 is IndiceCheque + 1, so the index 0 is written as 00001.
    return cnab::juntar<R>({
    banco_e_lote(),
    {
    {   8,   1, fixed("3") },
    {   9,   5, raw,   [](const R& r) { return contador(r.estado.IndiceCheque + 1, 5); } },
    {  14,   1, fixed(e399 ? "D" : "K") },
    {  15,   1, fixed(" ") },
    {  16,   2, raw,   [](const R& r) { return custodia::movimento_01(r.cheque); } },
    {  18,   2, raw,   [](const R& r) { return forma_lancamento(r.cheque); } },
    {  20,   1, raw,   [](const R& r) { return custodia::forma_entrada(r.cheque); } },
    {  21,  34, num,   [](const R& r) { return r.cheque.CMC7Cheque(); } },
    {  55,   1, raw,   [](const R& r) { return custodia::inscricao_emitente(r.cheque); } },
    {  56,  14, num,   [](const R& r) { return r.cheque.Emitente.NumeroCPFCGC; } },
    {  70,  15, cents, [](const R& r) { return r.cheque.ValorCheque; } },
    {  85,   8, date("ddmmyyyy"), [](const R& r) { return r.cheque.DtaCapturaCheque; } },
    {  93,   8, date("ddmmyyyy"), [e399](const R& r) -> value {
           // The banks treat a cheque at sight differently. Bank 399 ignores its deposit date and
           // writes the current day from Date(), while bank 356 writes the date whatever the form.
           const TgbCheque& c = r.cheque;
           // Bank 399 takes the day of the file for a cheque at sight or without a date.
           if (e399) return c.DtaDepositoCheque != 0 && c.FormaLancamento != flChequeAVista
                                ? c.DtaDepositoCheque
                                : Date();
           // Without this test a missing date would go through the date format as the platform's
           // day zero instead of eight zeros.
           if (c.DtaDepositoCheque == 0) return std::string("00000000");
           return c.DtaDepositoCheque;
       } },
    { 101,   8, fixed("00000000") },
    },
    e399 ? std::vector<field<R>>{
    { 109,  13, alfa,  [](const R& r) { return r.cheque.SeuNumero; } },
    { 122,  22, blanks },
    { 144,   5, raw,   [](const R& r) { return contador(r.cheque.AgDevolucao, 5); } },
    { 149,  12, raw,   [](const R& r) { return contador(r.cheque.CtDevolucao, 12); } },
    { 161,  80, blanks },
    } : std::vector<field<R>>{
    { 109,  15, alfa,  [](const R& r) { return r.cheque.SeuNumero; } },
    { 124,  15, blanks },
    { 139,   5, raw,   [](const R& r) { return contador(r.cheque.AgDevolucao, 5); } },
    { 144,  12, raw,   [](const R& r) { return contador(r.cheque.CtDevolucao, 12); } },
    { 156,  15, cents, [](const R& r) { return r.cheque.ValJuros; } },
    { 171,  15, cents, [](const R& r) { return r.cheque.ValIOF; } },
    { 186,  15, cents, [](const R& r) { return r.cheque.ValOutrosEncargos; } },
    { 201,  30, blanks },
    { 231,  10, zeros },
    },
    });
}

// Bank 356 has a batch trailer of its own, with the value before the count; bank 399 uses the
// common one. The count at 42-47 is of the details alone, without header and trailer.
const record_layout<R> trailer_lote_356{"356 custódia CNAB 240 trailer de lote", 240, cnab::juntar<R>({
    custodia::inicio_trailer_lote(),
    {
    {  24,   3, fixed("000") },
    {  27,  15, cents, [](const R& r) { return r.estado.ValorTotalLote; } },
    {  42,   6, raw,   [](const R& r) { return contador(r.estado.QtdeDetalhesLote, 6); } },
    {  48,  54, zeros },
    { 102, 139, blanks },
    },
})};

// The builders run as these constants are initialised, so the choice of bank is fixed in each
// layout before any cheque is seen. A new difference between the banks belongs in the builders,
// which keeps the two sets in step.
const record_layout<R> header_arquivo_356{"356 custódia CNAB 240 header de arquivo", 240, campos_header_arquivo(false)};
const record_layout<R> header_lote_356{"356 custódia CNAB 240 header de lote", 240, campos_header_lote(false)};
const record_layout<R> segmento_k_356{"356 custódia CNAB 240 segmento K", 240, campos_detalhe(false)};
const record_layout<R> header_arquivo_399{"399 custódia CNAB 240 header de arquivo", 240, campos_header_arquivo(true)};
const record_layout<R> header_lote_399{"399 custódia CNAB 240 header de lote", 240, campos_header_lote(true)};
const record_layout<R> segmento_d_399{"399 custódia CNAB 240 segmento D", 240, campos_detalhe(true)};

// The flag has to choose the same bank in each of the first four writers, since a mixture would
// put one bank's segment under the other's headers. The file trailer is common to both.
bool gerar(TgbCobranca& ACobranca, TStringList& Remessa, bool e399)
{
    using custodia::escrever;
    return custodia::GerarDepositoCNAB240(
        ACobranca, Remessa,
        {escrever(e399 ? header_arquivo_399 : header_arquivo_356),
         escrever(e399 ? header_lote_399 : header_lote_356),
         escrever(e399 ? segmento_d_399 : segmento_k_356),
         e399 ? escrever(custodia::trailer_lote_240) : escrever(trailer_lote_356),
         escrever(custodia::trailer_arquivo_240)});
}

// ---- return ----

const std::vector<custodia::ocorrencia> ocorrencias = {
    {"08", "Numero sequencial do arquivo inválido"},
    {"09", "Lay-out do arquivo inválido"},
    {"10", "Quantidade de lotes do arquivo invalido/errado"},
    {"11", "Quantidade de registro do arquivo invalido/errado"},
    {"12", "Quantidade de contas para conc.(lotes) invalido/errado"},
    {"13", "Tipo de serviço inválido"},
    {"14", "Protocolo inválido"},
    {"15", "Quantidade de registro no lote inválido"},
    {"16", "Quantidade de cheques simples"},
    {"17", "Quantidade total de cheques vinculados"},
    {"18", "Cod de segmento do registro invalido"},
    {"19", "Tipo de movimento remessa invalido"},
    {"20", "Tipo de movimento remessa nao permitido para codigo de movimento"},
    {"21", "Codigo de movimento remessa invalido"},
    {"22", "Tipo de captura invalida"},
    {"23", "CMC7 Inválido"},
    {"24", "CMC7 já existente em custódia"},
    {"25", "CMC7 duplicado"},
    {"26", "Tipo/Numero de Inscricao do Emitente Inválidos"},
    {"27", "Valor do cheque inválido"},
    {"28", "Data Boa Inválida"},
    {"29", "Uso do Banco Inválido"},
    {"30", "Agencia do Verso do Cheque Inválida (não será utilizado)"},
    {"31", "Conta do Verso do Cheque Inválida (não será utilizado)"},
    {"32", "Data da captura inválida"},
    {"33", "Ausencia de Fisico"},
    {"35", "Hora de geracao inválida"},
    {"36", "Nao e possivel apurar a quantidade de lotes existentes no arquivo"},
    {"37", "Nao e possivel apurar a quantidade de registros existentes no arquivo"},
    {"39", "Cliente nao cadastrado como troca de arquivos"},
    {"40", "Registro fora de sequencia header de lote"},
    {"41", "Registro fora de sequencia detalhe"},
    {"42", "Registro fora de sequencia trailer de lote"},
    {"43", "Registro fora de sequencia trailer de arquivo"},
    {"46", "Numero de geração do arquivo do cliente duplicada"},
    {"48", "CPF da empresa inválido"},
    {"49", "CNPJ da empresa inválido"},
    {"51", "Agencia/conta do header do lote nao pertence ao mesmo mnemonico"},
    {"52", "Numero do protocolo já existente"},
    {"53", "Lote de servico do trailer de lote difere do header de lote"},
    {"55", "Codigo a instrucao/carteira inválido"},
    {"56", "Codigo da instrução informado não permitido"},
    {"65", "Data boa nao informada"},
    {"66", "Data boa informada menor que data do processamento para ch. pré"},
    {"67", "Data boa informada maior que data do processamento para ch. a vista"},
    {"68", "Valor do cheque a vista fora dos limites permitidos"},
    {"70", "Valor do cheque pre-datado fora dos limites permitidos"},
    {"72", "Data de captura maior que data do processamento do sistema"},
    {"73", "Codigo retorno restrição não informado/invalido"},
    {"74", "Duplicidade de cmc7 dentro do arquivo remessa"},
    {"76", "Numero protocolo inválido"},
    {"82", "Numero da versão do layout inválido"},
    {"83", "Data de captura maior que data do processamento o sistema"},
    {"84", "Local da restrição não informado/inválido"},
    {"85", "Local da restrição diferente de (n)"},
    {"86", "Retorno restrição inválido"},
    {"87", "Retorno restrição inválido"},
    {"88", "Retorno restrição inválido"},
    {"89", "Usuário que fez a consulta restrição não informado"},
};

// Codes 01-07, by the movement they come with.
const std::vector<custodia::ocorrencia> entrada_confirmada = {
    {"01", "Entrada Confirmada (Sem Lógico)"},
    {"02", "Entrada Confirmada (Sem Divergência)"},
    {"03", "Entrada Confirmada (Com Divergência de Data Boa)"},
    {"04", "Entrada Confirmada (Com Divergência de Valor)"},
    {"05", "Entrada Confirmada (Com Divergência de CNPJ/CPF)"},
    {"06", "Entrada Confirmada (Com Divergência de Cod.Movimento/Modalidade)"},
    {"07", "Entrada Confirmada (Cheque sinistrado)"},
};
// Used for confirmed changes and confirmed exclusions alike.
const std::vector<custodia::ocorrencia> comando_confirmado = {
    {"01", "Comandada Banco"},
};
// The same numbers 01 to 07 as in entrada_confirmada, here with the reasons for a rejected entry;
// a code is therefore meaningless without its movement.
const std::vector<custodia::ocorrencia> entrada_rejeitada = {
    {"01", "Codigo do Banco Invalido"},
    {"02", "Lote de Serviço Inválido"},
    {"03", "Tipo de Registro Inválido"},
    {"04", "Tipo/Numero de Inscricao do Cedente Inválidos"},
    {"05", "Agencia/Conta Inválida"},
    {"06", "Codigo de Remessa/Retorno Invalido"},
    {"07", "Data da Geração do Arquivo inválido"},
};

// Where the two banks' details differ.
struct detalhe_retorno {
    // The letter at position 14 of the detail: 'K' or 'D', the same one campos_detalhe writes for
    // that bank.
    char segmento;
    int seu_numero;  // width at 109
    // First position of the agency, which takes 5; the account follows at agencia + 5 and takes
    // 12. So 139 puts the account at 144-155, and 144 puts it at 149-160.
    int agencia;     // devolution agency and account, one after the other
    bool encargos;   // interest, IOF and other charges at 156-200
};

// The order is not free: the movement is stored first because the occurrence codes at the end are
// read by it.
void ler_detalhe(const record& r, TgbCheque& c, const detalhe_retorno& d)
{
    custodia::movimento_lido(c, r.field(16, 2));
    custodia::forma_lida(c, r.field(18, 2));
    c.FormaEntradaCheque = custodia::forma_entrada_lida(r.field(20, 1));
    custodia::ler_banda_ou_linha1(c, r.field(21, 34));
    custodia::ler_emitente(c, r.field(55, 1));
    c.Emitente.NumeroCPFCGC = r.text(56, 14);
    c.ValorCheque = cnab::valor_ou_zero(r.field(70, 15));
    c.DtaCapturaCheque = cnab::data_ou_zero(r.field(85, 8));
    c.DtaDepositoCheque = cnab::data_ou_zero(r.field(93, 8));
    c.DtaCreditoCheque = cnab::data_ou_zero(r.field(101, 8));
    // The width differs because bank 356 keeps 109-123 for this field and bank 399 keeps 109-121,
    // as in their remittances.
    c.SeuNumero = r.text(109, d.seu_numero);
    c.AgDevolucao = custodia::devolucao(r.field(d.agencia, 5));
    c.CtDevolucao = custodia::devolucao(r.field(d.agencia + 5, 12));
    // Three amounts of 15 positions follow one another, 156-170, 171-185 and 186-200. For bank 399
    // this area overlaps the end of its devolution account at 149-160, so reading it there would
    // give false amounts.
    if (d.encargos) {
        c.ValJuros = cnab::valor_ou_zero(r.field(156, 15));
        c.ValIOF = cnab::valor_ou_zero(r.field(171, 15));
        c.ValOutrosEncargos = cnab::valor_ou_zero(r.field(186, 15));
    }
    const std::string codigos = r.text(231, 10);
    // Both banks use the table of bank 356. The lambda adds the movement to the code because
    // ler_ocorrencias passes on the code alone.
    custodia::ler_ocorrencias(c, codigos, [&c](std::string_view codigo) {
        return TgbConvCheque356::DescricaoOcorrenciaCheque(codigo, c.TipoMovRetorno);
    });
    // Comes after ler_ocorrencias so that this text is the one that remains. For a returned cheque
    // the ten characters are quoted as the return reason.
    if (c.TipoMovRetorno == tmRetChequeDevolvido)
        c.DesOcorrencia1 = "Cheque devolvido com alínea " + codigos;
}

bool ler(TgbCobranca& ACobranca, const TStringList& Retorno, const char* banco,
         int largura_codigo_cedente, const detalhe_retorno& d)
{
    const record header = custodia::header_retorno_240(ACobranca, Retorno);
    // The bank is compared before the record type and direction, so a file of another bank is
    // reported as such whatever else is wrong with it.
    if (header.text(1, 3) != banco)
        throw std::runtime_error(Format("Este não é um retorno de cobrança do banco %s ", {banco}));
    if (header.text(8, 1) != "0")
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    // "2" marks a return; the remittance header above writes "1" at the same position.
    if (header.text(143, 1) != "2")
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    TgbCedente cedente;
    custodia::ler_header_240(header, ACobranca, cedente);
    // Read as numbers, 64-bit so that a 12-digit account or a CNPJ keeps its digits.
    cedente.NumeroCPFCGC = custodia::sem_zeros(header.field(19, 14));
    // A reference into cedente, so the assignments below change the account that is later copied
    // to the cheques.
    auto& conta = cedente.ContaBancaria;
    conta.CodigoAgencia = custodia::sem_zeros(header.field(53, 5));
    // Works on the digit already stored by ler_header_240, so that call has to come first.
    conta.DigitoAgencia = custodia::digito_ou_zero(conta.DigitoAgencia);
    conta.NumeroConta = custodia::sem_zeros(header.field(59, 12));
    conta.DigitoConta = custodia::digito_ou_zero(conta.DigitoConta);

    const record lote = custodia::lote_retorno_240(Retorno);
    // Completes cedente, and so has to stand before ler_detalhes, where it is copied into the
    // cheques. The width is that of the remittance field: 20 for bank 356, 15 for bank 399.
    cedente.CodigoCedente = lote.text(33, largura_codigo_cedente);

    custodia::ler_detalhes(
        Retorno, d.segmento, 14,
        [&](const record& r, TgbCheque& c) {
            // Assigned before the detail is read, so that the fields of the line are laid over the
            // company data and not the reverse.
            c.Cedente.Assign(cedente);
            ler_detalhe(r, c, d);
        },
        ACobranca.Cheques);
    return true;
}

}  // namespace

// ---- bank 356 ----

bool TgbConvCheque356::GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return gerar(ACobranca, Remessa, false);
}

bool TgbConvCheque356::LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Segment K with SeuNumero in 109-123, agency in 139-143, account in 144-155 and the three
    // charges in 156-200.
    return ler(ACobranca, Retorno, "356", 20, {'K', 15, 139, true});
}

std::string TgbConvCheque356::NomeBanco(std::string_view Codigo)
{
    return custodia::nome_banco(Codigo, 356, "BANCO ABN AMRO REAL S.A.");
}

std::string TgbConvCheque356::DescricaoOcorrenciaCheque(std::string_view Codigo,
                                                        TTipoMovRetornoCheque Movimento)
{
    // The codes come in pairs of characters, and a pair of blanks means no occurrence, so it gets
    // an empty text instead of being looked up.
    if (Codigo == "  ") return {};
    int numero = 0;
    // The length is tested first, which also makes Codigo[0] valid. The leading '0' is asked for
    // besides the value, so a one-digit number written in another way does not pass for 01 to 07.
    if (Codigo.size() == 2 && cnab::numero_do_codigo(Codigo, numero) && numero >= 1 && numero <= 7 &&
        Codigo[0] == '0') {
        // Each case returns, so a code from 01 to 07 does not reach the general table below, which
        // starts at 08. A movement without a table of its own goes to outras_ocorrencias.
        switch (Movimento) {
        case tmRetInclusaoConfirmada: return custodia::texto_da_ocorrencia(entrada_confirmada, Codigo);
        case tmRetAlteracaoConfirmada:
        case tmRetExclusaoConfirmada: return custodia::texto_da_ocorrencia(comando_confirmado, Codigo);
        case tmRetInclusaoRejeitada: return custodia::texto_da_ocorrencia(entrada_rejeitada, Codigo);
        default: return custodia::outras_ocorrencias(Codigo);
        }
    }
    return custodia::texto_da_ocorrencia(ocorrencias, Codigo);
}

// ---- bank 399 ----

bool TgbConvCheque399::GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return gerar(ACobranca, Remessa, true);
}

bool TgbConvCheque399::LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Segment D with SeuNumero in 109-121, agency in 144-148 and account in 149-160; false because
    // this bank's detail has no charges.
    return ler(ACobranca, Retorno, "399", 15, {'D', 13, 144, false});
}

std::string TgbConvCheque399::NomeBanco(std::string_view Codigo)
{
    return custodia::nome_banco(Codigo, 399, "BANCO HSBC");
}

void register_TgbConvCheque356()
{
    custodia::registrar<TgbConvCheque356>("TgbConvCheque356");
}

void register_TgbConvCheque399()
{
    // Registered separately from bank 356 although both share their code, so each registration
    // function has to be called for its bank to be available.
    custodia::registrar<TgbConvCheque399>("TgbConvCheque399");
}
