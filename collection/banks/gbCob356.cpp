/*
 * Calculates the slip data of bank 356 and writes and reads its files of 400-character lines. The
 * namespace cob356 holds the parts that don't depend on one bank: field tables for both
 * directions, the trailer, and the functions gerar and ler, which take the bank and its layouts as
 * arguments. The class supplies its own layouts and passes them to these functions. On reading,
 * the field table fills a title first, and a callback then sets the members whose positions depend
 * on other fields. Two numbered tables turn occurrence and rejection codes into texts.
 */
#include "collection/banks/gbCob356.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/text_format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

// ---- slip ----

std::string TgbBanco356::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    const auto& conta = ATitulo.Cedente.ContaBancaria;
    // The digit covers 15 + 4 + 7 = 26 digits: number, agency and account, in that order. A change
    // of agency or account therefore changes the digit of the same number.
    return CalcularModulo10(PreencherCampo(ATitulo.NossoNumero, 15, false, '0') +
                            PreencherCampo(conta.CodigoAgencia, 4, false, '0') +
                            PreencherCampo(conta.NumeroConta, 7, false, '0'));
}

std::string TgbBanco356::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    const auto& conta = ATitulo.Cedente.ContaBancaria;
    // Widths 4 + 7 + 1 + 13 fill the 25 positions of the free field. That leaves the number 13
    // digits here, against 15 in the check digit and on the slip.
    return PreencherCampo(conta.CodigoAgencia, 4, false, '0') + PreencherCampo(conta.NumeroConta, 7, false, '0') +
           PreencherCampo(conta.DigitoConta, 1, false, '0') + PreencherCampo(ATitulo.NossoNumero, 13, false, '0');
}

void TgbBanco356::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    const auto& conta = ATitulo.Cedente.ContaBancaria;
    // Agency 123, account 4567 and digit 8 print as 0123/0004567-8.
    AAgenciaCodigoCedente = PreencherCampo(conta.CodigoAgencia, 4, false, '0') + "/" +
                            PreencherCampo(conta.NumeroConta, 7, false, '0') + "-" + conta.DigitoConta;
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 15, false, '0') + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 1, false, '0');
    // No species text is printed for this bank, so a value already in the caller's string is
    // removed.
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace cob356 {

// Counts whole days: a due date of 100.0 and a protest date of 105.75 give 5. The absolute value
// makes a protest date 5 days before the due date count as 5 too. Unset dates are not looked at
// here, so dias_protesto tests the protest date before it calls.
std::int64_t dias_ate_protesto(const TgbTitulo& t)
{
    return std::llabs(Trunc(t.DataProtesto - t.DataVencimento));
}

namespace {

// Takes the bank as an argument only for the message, so that a detail table built for another
// bank names that bank.
std::string ocorrencia(const TgbTitulo& t, const cob7::banco& b)
{
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaConcederDesconto: return "17";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    case toRemessaAlterarNumeroControle: return "07";
    default:
        // An instruction the bank has no code for stops the remittance. No line with a blank or
        // made-up code is written for it.
        throw std::runtime_error(
            Format("Ocorrência de remessa inválida ou não disponível para o banco %s - %s", {b.codigo, b.nome}));
    }
}

std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: case edDuplicataMercantialIndicacao: case edDuplicataRural: return "01";
    case edDuplicataServico: case edDuplicataServicoIndicacao: return "08";
    case edNotaPromissoria: case edNotaPromissoriaRural: return "02";
    case edNotaSeguro: return "03";
    case edRecibo: return "05";
    // Unlike an unknown occurrence, an unlisted species is no error and goes out under the general
    // code 99.
    default: return "99";
    }
}

// "99" without a protest date or for fewer than 4 days.
std::string dias_protesto(const TgbTitulo& t)
{
    // A date of zero or less counts as not set. The test must come first, since the distance from
    // the due date to zero would be a huge number of days.
    if (t.DataProtesto <= 0) return "99";
    const std::int64_t dias = dias_ate_protesto(t);
    return dias < 4 ? "99" : dias_de_protesto(dias);
}

// A person's CPF of 11 digits is written as nine digits, "000" and its two check digits, as
// they stand; anyone else's number right-aligned with zeros.
value inscricao_numero(const TgbPessoa& p)
{
    // The parts of 9, 3 and 2 characters fill the 14 of the field: 11122233344 becomes
    // 11122233300044. Copy counts characters from 1, so dots or a dash in the stored number would
    // shift the parts.
    if (cob7::inscricao(p.TipoInscricao) == "01")
        return Copy(p.NumeroCPFCGC, 1, 9) + "000" + Copy(p.NumeroCPFCGC, 10, 2);
    return PreencherCampo(p.NumeroCPFCGC, 14, false, '0');
}

}  // namespace

// Returns the bare fields, not a finished layout, so that a caller can combine them with others or
// give them another title. As a function it can also be called while the constants of another
// source file are being set up, with no dependence on their order.
std::vector<field<P>> header()
{
    // The fields run without a gap: the 286 blanks from 109 end at 394, just before the fixed
    // sequence number 000001 of the first line.
    return {
        //  from width  format         value
        {   1,   1, fixed("0") },
        {   2,  25, alfa,  [](const P&) { return "1REMESSA01COBRANCA"; } },
        {  27,   1, fixed("0") },
        {  28,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
        {  32,   1, fixed("0") },
        {  33,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
        {  40,   7, blanks },
        {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
        {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
        {  80,  15, alfa,  [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Nome(); } },
        {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
        { 101,   8, fixed("01600BPI") },
        { 109, 286, blanks },
        { 395,   6, fixed("000001") },
    };
}

// The occurrence field captures the bank by value, because the returned fields are used long after
// this call has ended and a reference to the argument might no longer be valid.
std::vector<field<P>> detalhe(const cob7::banco& b)
{
    // Three lists are joined in order of position. The first ends at 234 and the last begins at
    // 352, so cob7::endereco_sacado has to fill exactly the 117 positions from 235 to 351. Fields
    // marked raw receive text that already has its full width, such as the 14 characters of
    // inscricao_numero.
    return juntar<P>({{
        {   1,   1, fixed("1") },
        {   2,   2, raw,   [](const P& p) { return cob7::inscricao(p.item.Cedente.TipoInscricao); } },
        {   4,  14, raw,   [](const P& p) { return inscricao_numero(p.item.Cedente); } },
        {  18,   1, fixed("0") },
        {  19,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
        {  23,   1, fixed("0") },
        {  24,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
        {  31,   7, blanks },
        {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
        {  63,   2, fixed("00") },
        {  65,   7, num,   [](const P& p) { return p.item.NossoNumero; } },
        {  72,  17, zeros },
        {  89,   7, blanks },
        {  96,   9, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
        { 105,   1, blanks },
        { 106,   2, num,   [](const P& p) { return p.item.Carteira; } },
        { 108,   1, num,   [](const P& p) { return p.item.VariacaoCarteira; } },
        { 109,   2, raw,   [b](const P& p) { return ocorrencia(p.item, b); } },
        { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
        { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
        { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
        { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
        { 143,   5, zeros },
        { 148,   2, raw,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
        { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
        { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
        { 157,   2, raw,   [](const P& p) { return dias_protesto(p.item); } },
        { 159,   2, blanks },
        { 161,   1, fixed("0") },
        { 162,  12, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
        { 174,   6, raw,   [](const P& p) {
              // Without a discount date the field takes six nines; the field is raw because an
              // ordinary date field has no place for that special value.
              return p.item.DataDesconto == 0 ? "999999" : FormatDateTime("ddmmyy", p.item.DataDesconto);
          } },
        { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
        { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
        { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
        { 219,   2, raw,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
        { 221,  14, raw,   [](const P& p) { return inscricao_numero(p.item.Sacado); } },
    }, cob7::endereco_sacado(), {
        { 352,  40, blanks },
        { 392,   3, fixed("007") },
        cob7::sequencial(),
    }});
}

// Shared by every remittance that goes through gerar.
const record_layout<P>& trailer()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const record_layout<P> t{"356 CNAB 400 trailer", 400, {
        {   1,   1, fixed("9") },
        {   2,   6, counter, [](const P& p) { return IntToStr(p.file_items); } },
        {   8,  13, cents, [](const P& p) { return p.file_total; } },
        {  21, 374, blanks },
        cob7::sequencial(),
    }};
    return t;
}

// Puts together one remittance from the caller's header and detail layouts and the common trailer.
// Each title is checked against the bank through cob7::do_banco, and the document values are
// handed over as the amounts to total. The check holds b by reference, which is enough because
// write finishes before this function returns.
void gerar(TgbCobranca& run, TStringList& Remessa, const cob7::banco& b, const record_layout<P>& header,
           const record_layout<P>& detalhe)
{
    // Lines from an earlier run would otherwise stand before the new header. If a title is refused
    // later, the old contents are already gone.
    Remessa.Clear();
    remittance_400<TgbTitulo>{
        .header = header,
        .details = {{detalhe}},
        .trailer = trailer(),
        .check = [&b](const TgbTitulo& t) { cob7::do_banco(t, b); },
        .amount = [](const TgbTitulo& t) { return t.ValorDocumento; },
    }.write(run, Remessa);
}

}  // namespace cob356

namespace {

// Both layouts are set up once at program start and then shared by all remittances; they hold no
// data of a title.
const record_layout<P> header_356{"356 CNAB 400 header", 400, cob356::header()};
const record_layout<P> detalhe_356{"356 CNAB 400 detalhe", 400, cob356::detalhe(TgbBanco356::banco)};

// Gives gerar the signature that remessa_w3 expects. The result is true whenever it returns at
// all, since errors travel as exceptions.
bool remessa_cnab400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob356::gerar(ACobranca, Remessa, TgbBanco356::banco, header_356, detalhe_356);
    return true;
}

}  // namespace

bool TgbBanco356::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The writer for CNAB 400 is the only one handed over, together with the message saying that
    // no other layout is available.
    return cob7::remessa_w3(ACobranca, Remessa,
                            "CNAB400 é o único layout de cobrança disponível para o banco 356 - BANCO REAL S.A.",
                            &remessa_cnab400);
}

// ---- return ----

namespace {

// Several codes share a type: 15, 16 and 17 are all refused commands, and 26 to 30 and 37 to 39
// are all fees. Codes 18 and 25 have a text in ocorrencias but no case here, so they end as
// toRetornoOutrasOcorrencias, as does an unknown code.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoEntradaTitulo;
    case 3: return toRetornoRegistroRecusado;
    case 4: return toRetornoDadosAlterados;
    case 5: return toRetornoAlteracaoDadosBaixa;
    case 6: return toRetornoLiquidado;
    case 8: return toRetornoLiquidadoEmCartorio;
    case 9: return toRetornoBaixado;
    case 10: return toRetornoBaixadoFrancoPagamento;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: case 16: case 17: return toRetornoComandoRecusado;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: case 21: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoBaixaOuLiquidacaoEstornada;
    case 26: case 27: case 28: case 29: case 30: case 37: case 38: case 39: return toRetornoDebitoTarifas;
    case 32: return toRetornoBaixaPorProtesto;
    case 33: case 34: case 35: return toRetornoCustasCartorioDistribuidor;
    case 36: return toRetornoCustasEdital;
    case 98: return toRetornoAmortizacao;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Keeps the code as a number beside the text, so a lookup never depends on the digits the text
// begins with.
struct texto_numerado {
    int codigo;
    const char* texto;
};

// The codes have gaps, such as 7, 22 and 31, so a position in the table says nothing about the
// code. A code added here usually needs a case in tipo_ocorrencia as well.
const texto_numerado ocorrencias[] = {
    {2, "02-Entrada Confirmada"},
    {3, "03-Entrada Rejeitada"},
    {4, "04-Alteração de Dados - Nova Entrada"},
    {5, "05-Alteração de Dados - Baixa"},
    {6, "06-Liquidação Normal"},
    {8, "08-Liquidação em Cartório"},
    {9, "09-Baixa Simples"},
    {10, "10-Baixa por ter sido Liquidado"},
    {11, "11-Em Ser (só Retorno Mensal)"},
    {12, "12-Abatimento Concedido"},
    {13, "13-Abatimento Cancelado"},
    {14, "14-Vencimento Alterado"},
    {15, "15-Baixas Rejeitadas"},
    {16, "16-Instruções Rejeitadas"},
    {17, "17-Alteração de Dados Rejeitados"},
    {18, "18-Cobrança Contratual"},
    {19, "19-Confirma Recebimento de Instrução de Protesto"},
    {20, "20-Confirma Recebimento de Instrução de Sustação de Protesto/Tarifa"},
    {21, "21-Confirma Recebimento de Instrução de não Protestar"},
    {23, "23-Protesto Enviado a Cartório/Tarifa"},
    {24, "24-Instrução de Protesto Rejeitada/Sustada/Pendente"},
    {25, "25-Alegações do Sacado"},
    {26, "26-Tarifa de Aviso de Cobrança"},
    {27, "27-Tarifa de Extrato Posição"},
    {28, "28-Tarifa de Relação das Liquidações"},
    {29, "29-Tarifa de Manutenção de Títulos Vencidos"},
    {30, "30-Débito Mensal de Tarifas (para Entradas e Baixas)"},
    {32, "32-Baixa por ter sido Protestado"},
    {33, "33-Custas de Protesto"},
    {34, "34-Custas de Sustação"},
    {35, "35-Custas de Cartório Distribuidor"},
    {36, "36-Custas de Edital"},
    {37, "37-Tarifa de Emissão de Bloqueto/Tarifa de Envio de Duplicata"},
    {38, "38-Tarifa de Instrução"},
    {39, "39-Tarifa de Ocorrências"},
    {98, "98-Amortização"},
};

// Code 20 has the text that begins "19-", as the bank's table has it.
const texto_numerado rejeicoes[] = {
    {2, "02-Código do registro detalhe inválido"},
    {3, "03-Código da ocorrência inválida"},
    {4, "04-Código de ocorrência não permitida para a carteira"},
    {5, "05-Código de ocorrência não numérico"},
    {7, "07-Agência/conta/Digito - Inválido"},
    {8, "08-Nosso número inválido"},
    {9, "09-Nosso número duplicado"},
    {10, "10-Carteira inválida"},
    {16, "16-Data de vencimento inválida"},
    {18, "18-Vencimento fora do prazo de operação"},
    {20, "19-Valor do Título inválido"},
    {21, "21-Espécie do Título inválida"},
    {22, "22-Espécie não permitida para a carteira"},
    {24, "24-Data de emissão inválida"},
    {38, "38-Prazo para protesto inválido"},
    {44, "44-Agência Cedente não prevista"},
    {50, "50-CEP irregular - Banco Correspondente"},
    {63, "63-Entrada para Título já cadastrado"},
    {68, "68-Débito não agendado - erro nos dados de remessa"},
    {69, "69-Débito não agendado - Sacado não consta no cadastro de autorizante"},
    {70, "70-Débito não agendado - Cedente não autorizado pelo Sacado"},
    {71, "71-Débito não agendado - Cedente não participa da modalidade de débito automático"},
    {72, "72-ébito não agendado - Código de moeda diferente de R$"},
    {73, "73-Débito não agendado - Data de vencimento inválida"},
    {74, "74-Débito não agendado - Conforme seu pedido, Título não registrado"},
    {75, "75-Débito não agendado - Tipo de número de inscrição do debitado inválido"},
};

// The size N is taken from the array itself, so one function serves both tables and they can grow
// without a count to maintain. The first entry with the code wins.
template <std::size_t N>
std::string texto(const texto_numerado (&tabela)[N], int codigo)
{
    for (const auto& t : tabela)
        if (t.codigo == codigo) return t.texto;
    // An empty text means the code is unknown, which is unambiguous because no entry has an empty
    // text.
    return {};
}

// 0 for an occurrence 3, and for a credit date that is no whole number of at least 1.
TDateTime data_credito(const cut& v, int ocorrencia)
{
    // Comes before any look at the field, so whatever a rejected entry carries there is not
    // examined.
    if (ocorrencia == 3) return 0;
    // Called for its check alone: the result is not used, and the field is converted separately
    // below.
    cnab::data_so_digitos(v);
    int n = 0;
    // A field of six zeros yields 0 and so counts as no credit date, without reaching the date
    // conversion.
    if (!cnab::numero_do_codigo(v.trimmed(), n) || n < 1) return 0;
    return v.date_ddmmyy();
}

// Adds this bank's fields to the common ones of cob356::retorno. The entry for 109 has to stay
// ahead of those for 111 and 296, because both read the OcorrenciaOriginal that it sets.
const return_layout<TgbTitulo> detalhe_retorno{"356 CNAB 400 retorno detalhe", 400, juntar<TgbTitulo>({cob356::retorno(), {
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco356::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // A rejected entry, code 3, gets no occurrence date; its six characters are not
          // converted at all.
          t.DataOcorrencia = cnab::numero_do_codigo(t.OcorrenciaOriginal) == 3 ? 0 : v.date_ddmmyy();
      } },
    { 189,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = v.cents(); } },
    { 296,   6, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_credito(v, cnab::numero_do_codigo(t.OcorrenciaOriginal)); } },
}})};

}  // namespace

namespace cob356 {

// Holds the fields that don't depend on the occurrence or the wallet. A bank joins its own entries
// to them, as detalhe_retorno does. Agency and account are read at 19-22 and 24-30, the positions
// where the remittance's detail line writes them.
std::vector<return_field<TgbTitulo>> retorno()
{
    return {
        {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
        {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
        {  19,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
        {  24,   7, [](TgbTitulo& t, const cut& v) {
              // One field serves two members: the return's account number also becomes the
              // assignor code.
              t.Cedente.ContaBancaria.NumeroConta = v.text();
              t.Cedente.CodigoCedente = v.text();
          } },
        { 108,   1, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
        { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
        { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
        { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
        { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
        { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
        { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    };
}

// Reads a return for the given bank. The optional resto receives the raw line along with the
// title, for members that can't be read from one fixed position.
bool ler(TgbCobranca& run, const TStringList& Retorno, const cob7::banco& b,
         const return_layout<TgbTitulo>& detalhe, const std::function<void(const record&, TgbTitulo&)>& resto)
{
    return cob7::leitor_400{
        .banco = b,
        .nao_e_retorno = " não é um arquivo de retorno de cobrança",
        .header = [](TgbCobranca& r, const record& h) { r.NumeroArquivo = h.field(109, 8).integer(); },
        .detalhe = [&](const record& r, TgbTitulo& t, const cob7::cabecalho&) {
            // The table goes first, so that resto finds the common members filled and its own
            // assignments are the last word.
            detalhe.read(r, t);
            // Calling an empty std::function would throw, so a bank without extra fields can pass
            // none.
            if (resto) resto(r, t);
        },
    }.read(run, Retorno);
}

}  // namespace cob356

bool TgbBanco356::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Fields that share positions with others: the number of wallet 57 is the digits of 47-59,
    // and the rejection text's field begins at the code's second character. The wallet is a
    // code, blank for the others: a damaged 57 refuses the file, never reads another number.
    return cob356::ler(ACobranca, Retorno, banco, detalhe_retorno, [](const record& r, TgbTitulo& t) {
        const bool carteira_57 = cnab::numero_do_codigo_ou_brancos(r.field(174, 2), 0) == 57;
        // Wallet 57 has its number in the 13 positions 47-59, where anything but digits is
        // dropped. The other wallets have it in 65-71, where the remittance wrote it.
        t.NossoNumero = carteira_57 ? ExtrairDigitos(r.text(47, 13)) : r.text(65, 7);
        t.MotivoRejeicaoComando = cnab::codigo_aparado(r.field(341, 2));
        // Without a rejection code positions 342-391 are not taken as a text. With code 03 the
        // text begins with the 3, because position 342 belongs to both fields.
        t.DescricaoMotivoRejeicaoComando = t.MotivoRejeicaoComando.empty() ? std::string{} : r.field(342, 50).trimmed();
    });
}

std::string TgbBanco356::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    // A blank code stays without text; otherwise it would go on to the number conversion and the
    // message for unknown codes.
    if (Trim(sOcorrenciaOriginal).empty()) return {};
    const std::string t = texto(ocorrencias, cnab::numero_do_codigo(sOcorrenciaOriginal));
    // An unknown code keeps its own characters: 22 becomes "22-Ocorrência não Prevista", while 06
    // gives the table's "06-Liquidação Normal".
    return t.empty() ? std::string(sOcorrenciaOriginal) + "-Ocorrência não Prevista" : t;
}

// An unknown code gives an empty text here, without the substitute message used for occurrences.
// LerRetorno doesn't call this function; it takes the description from the file itself.
std::string TgbBanco356::VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando)
{
    // Two blanks are the field as it stands when there is no rejection, and must not reach the
    // number conversion.
    if (sMotivoRejeicaoComando == "  ") return {};
    return texto(rejeicoes, cnab::numero_do_codigo(sMotivoRejeicaoComando));
}

void register_TgbBanco356()
{
    // The operations are listed in full here, the common ones included, so a new one can be found
    // by name only after it is added to this list.
    runtime::RegisterClass<TgbBanco356>(
        "TgbBanco356", {{"GetNomeBanco", &TgbBanco356::GetNomeBanco},
                        {"CalcularDigitoNossoNumero", &TgbBanco356::CalcularDigitoNossoNumero},
                        {"GetCampoLivreCodigoBarra", &TgbBanco356::GetCampoLivreCodigoBarra},
                        {"FormatarBoleto", &TgbBanco356::FormatarBoleto},
                        {"GerarRemessa", &TgbBanco356::GerarRemessa},
                        {"LerRetorno", &TgbBanco356::LerRetorno},
                        {"VerificaOcorrenciaOriginal", &TgbBanco356::VerificaOcorrenciaOriginal},
                        {"VerificaMotivoRejeicaoComando", &TgbBanco356::VerificaMotivoRejeicaoComando}});
}
