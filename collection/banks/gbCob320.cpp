/*
 * Builds bank 320's slip texts, writes its CNAB 400 remittance and reads its CNAB 400 return. Both
 * directions run on tables: a row gives a column, a width and a small function that takes a value
 * from the title or stores one in it, and the host's gerar_400 and leitor_400 work through the
 * lines. The rows of detalhe() and retorno() are shared with other banks, so a change there
 * reaches them too, while the rows for this bank alone sit in the unnamed namespaces. In a return
 * the header must be read before the details, because its account is copied to each title.
 */
#include "collection/banks/gbCob320.h"

#include <array>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

// The digit is taken over the number filled with zeros to 14 places, while the barcode and the
// slip carry it in 15. The widths are set separately, so changing one leaves the others as they
// are.
std::string TgbBanco320::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 14, false, '0'), 9, false);
}

// The parts add up to the 25 places of a barcode's free field: 1 + 7 + 2 + 15. Code and digit are
// joined before the filling, so code "12345" with digit "6" becomes "0123456".
std::string TgbBanco320::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    const auto& c = ATitulo.Cedente;
    return std::string("5") + PreencherCampo(c.CodigoCedente + c.DigitoCodigoCedente, 7, false, '0') + "00" +
           PreencherCampo(ATitulo.NossoNumero, 15, false, '0');
}

// The check digit is asked of the title instead of being worked out here. The document kind is
// cleared, so a text the caller left in that argument does not survive.
void TgbBanco320::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    AAgenciaCodigoCedente = ATitulo.Cedente.ContaBancaria.CodigoAgencia + "/" + ATitulo.Cedente.CodigoCedente;
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 15, false, '0') + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, true, ' ');
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

// An occurrence without a case gives an empty text, which leaves columns 109-110 to the num
// format. A new instruction therefore needs its case here before it can be sent with a code.
std::string ocorrencia(TTipoOcorrencia t)
{
    switch (t) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaProtestar: return "09";
    case toRemessaDispensarJuros: return "11";
    default: return {};
    }
}

// Unlike an explicit edOutros, which is sent as "99", a kind without a case gives an empty text.
std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "01";
    case edNotaPromissoria: return "02";
    case edRecibo: return "05";
    case edLetraCambio: return "10";
    case edDuplicataServico: return "11";
    case edOutros: return "99";
    default: return {};
    }
}

// Both the instruction in columns 157-158 and the days in 392-393 hang on this one test, so they
// cannot disagree about whether there is a protest. A protest on the due date itself does not
// count, nor does an unset date of 0, which lies before any present-day due date.
bool protesta(const TgbTitulo& t)
{
    return t.DataProtesto > t.DataVencimento;
}

// Whole days from the due date to the protest; more than the field holds are refused.
std::string dias_protesto(const TgbTitulo& t)
{
    if (!protesta(t)) return "00";
    // Due on 10 March with protest on 15 March passes 5 days on to be formatted.
    return cnab::dias_de_protesto(DaysBetween(t.DataProtesto, t.DataVencimento));
}

}  // namespace

// Returned by value from a function, so another bank's layout built at start-up does not depend on
// a global of this file being initialised first.
std::vector<field<P>> cob320::detalhe()
{
    // The three groups are joined in column order. The first ends at column 234 and the last
    // begins at 352, which leaves 235 to 351 to endereco_sacado(). Widening a row means moving
    // those after it, since each start column is written out.
    return juntar<P>({{
        //  from width  format         value
        {   1,   1, fixed("1") },
        {   2,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Cedente.TipoInscricao); } },
        {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
        {  18,  10, num_blanks, [](const P& p) { return p.item.Cedente.CodigoCedente; } },
        {  28,  10, blanks },
        {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
        {  63,   8, alfa_zeros, [](const P& p) { return p.item.NossoNumero; } },
        {  71,  37, blanks },
        { 108,   1, alfa,  [](const P& p) { return p.item.Carteira; } },
        { 109,   2, num,   [](const P& p) { return ocorrencia(p.item.TipoOcorrencia); } },
        { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
        { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
        { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
        { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
        { 143,   5, zeros },
        { 148,   2, num,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
        { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
        { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
        { 157,   2, raw,   [](const P& p) { return protesta(p.item) ? "07" : "00"; } },
        { 159,   2, fixed("00") },
        { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
        { 174,   6, date("ddmmyy"), [](const P& p) -> value {
               // An unset discount date is passed on as an empty value; passed as a date, 0 would
               // be a real day in 1899.
               if (p.item.DataDesconto != 0) return p.item.DataDesconto;
               return {};
           } },
        { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
        { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
        { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
        { 219,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
        { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    }, cob7::endereco_sacado(), {
        { 352,  40, blanks },
        { 392,   2, raw,   [](const P& p) { return dias_protesto(p.item); } },
        { 394,   1, fixed("9") },
        cob7::sequencial(),
    }});
}

namespace {

// The rows cover columns 1 to 400 without a gap. Account, name and date come from a title, not
// from the run, and the sequence number can be a constant because the header is the first line.
const record_layout<P> header_320{"320 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,  10, num_blanks, [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  37,   7, blanks },
    {  44,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return TgbBanco320::banco.nome; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,   5, fixed("01600") },
    { 106,   3, fixed("BPI") },
    { 109,   7, zeros },
    { 116, 279, blanks },
    { 395,   6, fixed("000001") },
}};

const record_layout<P> detalhe_320{"320 CNAB 400 detalhe", 400, cob320::detalhe()};

const record_layout<P> trailer_320{"320 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

// The result is true whenever gerar_400 returns, so it tells the caller nothing more than that.
bool TgbBanco320::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_320, {{detalhe_320}}, trailer_320);
    return true;
}

// ---- return ----

std::vector<return_field<TgbTitulo>> cob320::retorno()
{
    // The rows need not follow column order, as 117 before 108 shows, because they fill different
    // properties of the title. The bank's own number, the occurrence and the rejection are not
    // here; each bank adds its own rows for them.
    return {
        {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
        {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
        {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
        { 117,  10, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
        { 108,   1, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
        { 111,   6, [](TgbTitulo& t, const cut& v) {
              // One column feeds both dates, so the credit date is the occurrence date for the
              // banks that use these rows.
              t.DataOcorrencia = v.date_ddmmyy();
              t.DataCredito = t.DataOcorrencia;
          } },
        { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
        { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
        { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
        { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
        { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
        { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    };
}

namespace {

// Each text begins with its code.
const std::array<const char*, 18> ocorrencias{
    "02-ENTRADA CONFIRMADA",
    "03-ENTRADA REJEITADA",
    "04-TRANSFERÊNCIA DE CARTEIRA - ENTRADA",
    "05-TRANSFERÊNCIA DE CARTEIRA - BAIXA",
    "06-LIQUIDAÇÃO NORMAL",
    "07-LIQUIDAÇÃO POR CONTA",
    "08-LIQUIDAÇÃO POR SALDO",
    "09-BAIXADO AUTOMATICAMENTE",
    "10-BAIXADO CONFORME INSTRUÇÕES",
    "11-EM SER (POSIÇÃO EM ABERTO)",
    "12-ABATIMENTO CONCEDIDO",
    "13-ABATIMENTO CANCELADO",
    "14-VENCIMENTO ALTERADO",
    "15-LIQUIDAÇÃO EM CARTÓRIO",
    "16-DEVOLUÇÃO DO CARTÓRIO",
    "17-CONFIRMAÇÃO ENVIO P/ CARTÓRIO",
    "18-TÍTULO NÃO PROCESSADO",
    "19-BAIXA POR CRÉDITO MANUAL",
};

// The codes have gaps, from 08 straight to 12, so a text is found by the code it begins with and
// not by its place in the array.
const std::array<const char*, 6> rejeicoes{
    "08-Vencimento não válido",
    "12-Ocorrência não cadastrada",
    "13-Cep não cadastrado - não atendido",
    "14-Agência cobradora não permitida",
    "15-Erro digito nosso número",
    "16-Título vencido",
};

// Several codes may share one type: 9 and 10 both become toRetornoBaixado. Code 18 has a text
// above but no case, so it ends as toRetornoOutrasOcorrencias, like an unknown code. A new code
// needs an entry in both places.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 4: case 5: return toRetornoDadosAlterados;
    case 6: return toRetornoLiquidado;
    case 7: return toRetornoLiquidadoPorConta;
    case 8: return toRetornoLiquidadoSaldoRestante;
    case 9: case 10: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: return toRetornoLiquidadoEmCartorio;
    case 16: return toRetornoRetiradoDeCartorio;
    case 17: return toRetornoEncaminhadoACartorio;
    case 19: return toRetornoBaixadoFrancoPagamento;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Adds to the shared rows the ones this bank reads in its own way. None of the rows touches the
// bank account, which LerRetornoCNAB400 fills beforehand.
const return_layout<TgbTitulo> detalhe_retorno{"320 CNAB 400 retorno detalhe", 400, juntar<TgbTitulo>({cob320::retorno(), {
    {  63,   8, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The code is stored first because the next line looks its text up from the stored
          // property; in the other order it would use the value from before this line.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco320::VeriOcorrencia(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    { 135,   2, [](TgbTitulo& t, const cut& v) {
          // The same order matters here: store the code, then look up its text.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco320::VeriRejeicao(t.MotivoRejeicaoComando);
      } },
}})};

}  // namespace

bool TgbBanco320::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The header's account is given to every title of the run, whatever account its line names.
    TgbContaBancaria conta;
    // Both lambdas hold a reference to conta, which is sound because read() finishes within this
    // statement, while conta is still alive.
    return cob7::leitor_400{
        .banco = banco,
        .header = [&conta](TgbCobranca& run, const record& h) {
            conta.NumeroConta = h.field(27, 9).text();
            conta.DigitoConta = h.field(36, 1).text();
            conta.CodigoAgencia = h.field(45, 2).text();
            run.NumeroArquivo = cnab::inteiro_aparado(h.field(109, 7));
        },
        .detalhe = [&conta](const record& r, TgbTitulo& t, const cob7::cabecalho&) {
            // The copy lasts because detalhe_retorno has no row that writes these three
            // properties.
            t.Cedente.ContaBancaria.NumeroConta = conta.NumeroConta;
            t.Cedente.ContaBancaria.DigitoConta = conta.DigitoConta;
            t.Cedente.ContaBancaria.CodigoAgencia = conta.CodigoAgencia;
            detalhe_retorno.read(r, t);
        },
    }.read(ACobranca, Retorno);
}

// Called for each detail line as well as through the registered name, so a changed text also shows
// in DescricaoOcorrenciaOriginal.
std::string TgbBanco320::VeriOcorrencia(std::string_view sOcorrencia)
{
    return texto_do_codigo_lido(ocorrencias, sOcorrencia);
}

std::string TgbBanco320::VeriRejeicao(std::string_view sRejeicao)
{
    return texto_do_codigo_lido(rejeicoes, sRejeicao);
}

// The strings are the names under which the operations are registered; renaming a C++ method does
// not change them.
void register_TgbBanco320()
{
    using B = TgbBanco320;
    // The operations the bank publishes besides those every bank has.
    cob7::registrar<B>("TgbBanco320", {{"GerarRemessaCNAB400", &B::GerarRemessaCNAB400},
                                       {"LerRetornoCNAB400", &B::LerRetornoCNAB400},
                                       {"VeriOcorrencia", &B::VeriOcorrencia},
                                       {"VeriRejeicao", &B::VeriRejeicao}});
}
