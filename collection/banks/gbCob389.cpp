/*
 * Builds bank 389's slip fields, writes its CNAB 400 remittance and reads its CNAB 400 return.
 * Both files are described by column tables: the record layouts go to cob7::gerar_400, which fills
 * them from the run and its titles, while cob7::leitor_400 walks the return and hands its details
 * to the return table, which fills a title. The slip methods share three padding helpers, so
 * agency and number have the same width in the check digit, the free field and the printed boxes.
 * In the return an occurrence code gets its text and its type from two separate lists.
 */
#include "collection/banks/gbCob389.h"

#include <array>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

namespace {

// The agency opens both the check-digit base and the free field, so its four places fix where
// everything after it stands.
std::string agencia(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0');
}

// Ten digits on the slip, while the remittance and the return keep NossoNumero in eleven columns.
std::string numero(const TgbTitulo& t)
{
    return PreencherCampo(t.NossoNumero, 10, false, '0');
}

// The slip uses the code alone in nine digits; the remittance puts code and check digit together
// into its nine columns from 29 on.
std::string codigo_cedente(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.CodigoCedente, 9, false, '0');
}

}  // namespace

// The digit covers the agency as well as the number: agency 1 and number 123 go in as
// "00010000000123". Without the padding the agency's digits would move to other places and modulus
// 11 would weigh them differently.
std::string TgbBanco389::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo11(agencia(ATitulo) + numero(ATitulo), 9, false);
}

// The parts add up to the 25 digits that a bar code's free field must have: 4 + 10 + 1 + 9 + 1.
// Agency 1, number 123, digit 5 and code 77 give "0001", "0000000123", "5", "000000077" and the
// closing "2".
std::string TgbBanco389::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    // The digit is padded to one place so that an empty one cannot pull the code and the closing
    // "2" a position to the left.
    return agencia(ATitulo) + numero(ATitulo) + PreencherCampo(ATitulo.DigitoNossoNumero(), 1, true, ' ') +
           codigo_cedente(ATitulo) + "2";
}

// Overwrites all four output strings, whatever they held. The number is followed by its digit
// without a separator, and the document-kind box is left empty.
void TgbBanco389::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    AAgenciaCodigoCedente = agencia(ATitulo) + " / " + codigo_cedente(ATitulo);
    ANossoNumero = numero(ATitulo) + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, true, ' ');
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

// This test decides two columns that have to agree: with a variation and wallet "06" the header
// carries "06" and the detail its second character, "6"; without one they carry "03" and "3".
bool com_variacao(const TgbTitulo& t)
{
    return !t.VariacaoCarteira.empty();
}

// The rows cover columns 1 to 394 without a gap before the sequence number, so widening one means
// narrowing a neighbour. Cedente's data comes from a title, p.item; the run gives only the file's
// date and number.
const record_layout<P> header_389{"389 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,   9, fixed("01REMESSA") },
    // The wallet as it stands: one of another width stops at the record-length check.
    {  10,   2, raw,   [](const P& p) { return com_variacao(p.item) ? p.item.Carteira : "03"; } },
    {  12,   8, alfa,  [](const P&) { return "COBRANCA"; } },
    {  20,   7, blanks },
    {  27,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  31,  15, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  46,   1, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return "BANCANTIL"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101, 281, blanks },
    { 382,   5, fixed("01600") },
    { 387,   3, blanks },
    // Left-aligned, and never cut: a sixth digit stops at the record-length check.
    { 390,   5, raw,   [](const P& p) {
           // File number 12 becomes "12" and three blanks.
           const std::string n = IntToStr(p.run.NumeroArquivo);
           return n.size() < 5 ? n + std::string(5 - n.size(), ' ') : n;
       } },
    cob7::sequencial(),
}};

// Three lists joined into one record: the columns up to 234, the payer block from cob7, which has
// to fill 235 to 351, and the end from 352 on. SeuNumero goes out twice, in 25 columns at 38 and
// in 10 at 111; the return reads it back from 38.
const record_layout<P> detalhe_389{"389 CNAB 400 detalhe", 400, juntar<P>({{
    {   1,   4, fixed("1000") },
    {   5,  13, zeros },
    {  18,   6, date("ddmmyy"), [](const P& p) -> value {
           // Day 0 means that the title has no such date; without the test it would reach the date
           // format as if it were a real day.
           if (p.item.DataMoraJuros != 0) return p.item.DataMoraJuros;
           return {};
       } },
    {  24,   5, blanks },
    {  29,   9, num,   [](const P& p) { return p.item.Cedente.CodigoCedente + p.item.Cedente.DigitoCodigoCedente; } },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  67,  11, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  78,   5, blanks },
    {  83,  15, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  98,  10, zeros },
    { 108,   1, raw,   [](const P& p) { return com_variacao(p.item) ? Copy(p.item.Carteira, 2, 1) : "3"; } },
    { 109,   2, fixed("01") },
    { 111,  10, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   5, zeros },
    { 148,   2, fixed("01") },
    { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "S" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   4, fixed("0000") },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // Same rule as for DataMoraJuros: 0 gives an empty value.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
}, cob7::endereco_sacado(), {
    { 352,  42, blanks },
    { 394,   1, fixed("1") },
    cob7::sequencial(),
}})};

const record_layout<P> trailer_389{"389 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

// The bank takes this layout only: the run's layout is not looked at.
bool TgbBanco389::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // One detail layout is passed, so there is a single kind of detail record. The result is true
    // whenever this call returns; it reports no check of its own.
    cob7::gerar_400(ACobranca, Remessa, banco, header_389, {{detalhe_389}}, trailer_389);
    return true;
}

// ---- return ----

namespace {

// No code is stored beside the texts, so the lookup has only the digits that open each one: code 6
// finds "06-Liquidação Normal", though it is the fourth entry. Keep those digits, and change the
// array size along with the rows: a size too large leaves null pointers at the end.
const std::array<const char*, 23> ocorrencias{
    "02-Entrada Confirmada",
    "03-Entrada Rejeitada",
    "04-TRANSFERÊNCIA DE CONTRATO",
    "06-Liquidação Normal",
    "09-BAIXA AUTOMÁTICA",
    "10-BAIXA PEDIDO DO CEDENTE",
    "12-ABATIMENTO/DESCONTO CONCEDIDO",
    "13-ABATIMENTO/DESCONTO CANCELADO",
    "14-ALTERAÇÃO DE VENCIMENTO",
    "15-LIQUIDADO EM CARTÓRIO",
    "16-LIQUIDADO COM CHEQUE A COMPENSAR",
    "19-ALTERAÇÃO DE INSTRUÇÃO PROTESTO",
    "22-ALTERAÇÃO DE SEU NÚMERO",
    "23-LIQUIDADO POR DÉBITO EM CONTA",
    "24-LIQUIDADO PELO BANCO CORRESPONDENTE",
    "31-BAIXA FRANCO DE PAGAMENTO",
    "55-INSTRUÇÃO CODIFICADA",
    "56-SUSTAR PROTESTO E MANTER EM CARTEIRA",
    "65-EMISSÃO DE SEGUNDA VIA DE AVISO",
    "67-NÃO CONCEDER JUROS FORA DO PRAZO",
    "83-COBRANÇA AUTOMÁTICA DE TARIFAS",
    "84-PROTESTAR SEM MAIS CONSULTAS",
    "85-BAIXA DE TÍTULO PROTESTADO",
};

// Kept apart from the texts, so a new code may need an entry in both. The lists differ already: 32
// has a type but no text, and 55 has a text but takes the default type.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoEntradaTitulo;
    case 3: case 4: return toRetornoRegistroRecusado;
    case 6: case 16: case 23: case 24: return toRetornoLiquidado;
    case 9: case 10: case 85: return toRetornoBaixado;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: return toRetornoLiquidadoEmCartorio;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 22: return toRetornoDadosAlterados;
    case 31: return toRetornoBaixadoFrancoPagamento;
    case 32: return toRetornoComandoRecusado;
    default: return toRetornoOutrasOcorrencias;
    }
}

const return_layout<TgbTitulo> detalhe_retorno{"389 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The description is looked up from the field just set, so this assignment has to come
          // first. The type is worked out from the raw columns.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco389::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 202,  13, [](TgbTitulo& t, const cut& v) { t.ValorMulta = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    {  67,  11, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  22,   7, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  29,   9, [](TgbTitulo& t, const cut& v) { t.Cedente.CodigoCedente = v.text(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 296,   6, [](TgbTitulo& t, const cut& v) {
          // Six zeros are no credit yet; any other text is a date.
          t.DataCredito = v.bytes() == "000000" ? 0 : v.date_ddmmyy();
      } },
}};

}  // namespace

// The titles are cleared before anything is checked, so a refused file leaves the run with none
// from an earlier read.
bool TgbBanco389::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // What a file is, whatever its line length, before the shared walk looks at its shape.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    // Columns 1 to 19 tell a return from any other file; the bank is compared only after that, so
    // a wrong kind of file is reported as such and not as another bank's.
    if (Copy(Retorno[0], 1, 19) != "02RETORNO01COBRANCA")
        throw std::runtime_error(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança");
    if (Copy(Retorno[0], 77, 3) != banco.codigo)
        throw std::runtime_error(nao_e_retorno_do_banco(banco.codigo, banco.nome));
    // The file number is read from columns 390 to 394, where the remittance header writes it
    // left-aligned with trailing blanks.
    return cob7::leitor_400{
        .banco = banco,
        .nao_e_retorno = " não é um arquivo de retorno de cobrança",
        .header = [](TgbCobranca& run, const record& h) { run.NumeroArquivo = cnab::inteiro_aparado(h.field(390, 5)); },
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) { detalhe_retorno.read(r, t); },
    }.read(ACobranca, Retorno);
}

// Also used by the return's detail table, so what it gives for an unknown code ends up in the
// title's description.
std::string TgbBanco389::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    if (Trim(std::string(sOcorrenciaOriginal)).empty()) return {};
    // The lookup goes by number, and an empty result means that no text has it. The code is then
    // kept as it was received: "07" gives "07-Ocorrência não Prevista".
    const std::string texto = texto_do_numero(ocorrencias, cnab::numero_do_codigo(sOcorrenciaOriginal));
    return texto.empty() ? std::string(sOcorrenciaOriginal) + "-Ocorrência não Prevista" : texto;
}

void register_TgbBanco389()
{
    using B = TgbBanco389;
    // The operations the bank publishes besides those every bank has.
    cob7::registrar<B>("TgbBanco389", {{"VerificaOcorrenciaOriginal", &B::VerificaOcorrenciaOriginal}});
}
