/*
 * Turns titles into the CNAB 400 lines of bank 479, reads the bank's return lines back into
 * titles, and gives the slip its number, digit and bar code field. The layouts are tables of
 * column, width and value that the cob7 helpers work through: gerar_400() takes a header, a detail
 * and a trailer, while leitor_400 calls back for the header and for the details. The cedente's
 * code and name are read from the return's header and copied into the titles that follow, so the
 * header must come first. Occurrence and reason numbers become texts and types through constant
 * tables, and nothing is kept between calls.
 */
#include "collection/banks/gbCob479.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cob7::P;

// The digit is worked out on the number at eight digits, so 1234 enters as 00001234. Other places
// use other widths for the same number: 14 on the slip, 15 in the bar code, 9 in the remittance.
// Changing one of those must not change this one, or the printed digit no longer fits.
std::string TgbBanco479::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 8, false, '0'), 9, false);
}

// The parts must add up to the 25 digits a bar code's free field has: 9 of cedente code, 15 of
// number and the closing 9. Code 123456789 with number 12345678 gives 123456789, then
// 000000012345678, then 9.
std::string TgbBanco479::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return PreencherCampo(ATitulo.Cedente.CodigoCedente, 9, false, '0') +
           PreencherCampo(ATitulo.NossoNumero, 15, false, '0') + "9";
}

void TgbBanco479::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    // The account number is not printed: after the slash comes the cedente code with its own
    // digit, as in 0123/456789-0.
    AAgenciaCodigoCedente = ATitulo.Cedente.ContaBancaria.CodigoAgencia + "/" + ATitulo.Cedente.CodigoCedente + "-" +
                            ATitulo.Cedente.DigitoCodigoCedente;
    // Fourteen digits are for print only. Number 1234 shows as 00000000001234, a dash and the
    // title's digit, though that digit is calculated on eight.
    ANossoNumero = PreencherCampo(ATitulo.NossoNumero, 14, false, '0') + "-" + ATitulo.DigitoNossoNumero();
    ACarteira = PreencherCampo(ATitulo.Carteira, 3, true, ' ');
    // The species is an output too, so it is emptied here; otherwise the caller's earlier text
    // would stay in it.
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

// Gives the two digits for column 109 of the detail. An occurrence without a case throws while the
// line is being built, so an order the bank has no code for is not sent as another one. A new
// order needs its case here before titles can carry it.
std::string movimento(TTipoOcorrencia o)
{
    switch (o) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaConcederDesconto: return "71";
    case toRemessaCancelarDesconto: return "72";
    case toRemessaAlterarVencimento: return "74";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "18";
    case toRemessaDispensarJuros: return "14";
    case toRemessaAlterarNumeroControle: return "08";
    default:
        throw std::runtime_error(Format("Ocorrência não disponível para %s", {TgbBanco479::banco.nome}));
    }
}

// Gives the two letters for column 148. Unlike movimento() it does not throw: a species without a
// case is sent as OT. School fees and receipts share RE, so the two cannot be told apart in the
// file.
std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "DM";
    case edDuplicataServico: return "DS";
    case edMensalidadeEscolar:
    case edRecibo: return "RE";
    case edNotaDebito: return "ND";
    case edNotaSeguro: return "NS";
    default: return "OT";
    }
}

// Columns count from 1 and the entries join without a gap: each starts where the one before ends,
// up to 394, and sequencial() fills the rest of the 400. Widening an entry means moving those
// after it. The cedente code at 30 is in the same place where LerRetorno() looks for it in the
// return's header.
const record_layout<P> header_479{"479 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,   3, fixed("001") },
    {  30,   8, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  38,   9, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, fixed("479") },
    {  80,  15, alfa,  [](const P&) { return "BANKBOSTON"; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101,   8, fixed("01600BPI") },
    { 109,  91, blanks },
    { 200,   8, zeros },
    { 208, 187, blanks },
    cob7::sequencial(),
}};

// As in the header, the entries run without a gap from 1 to 394 before sequencial(). Amounts go as
// whole cents: a discount of 12.34 is 1234 in both of its places, filled to eleven digits at 72
// and to thirteen at 180. The due date is also written twice, at 121 and at 174, so a change to
// either value has to reach both of its columns. The columns at 109 and 148 are raw because their
// functions already return exactly two characters.
const record_layout<P> detalhe_479{"479 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,  20, blanks },
    {  38,  13, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  51,  12, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  63,   9, num,   [](const P& p) { return p.item.NossoNumero; } },
    // The discount twice: here in eleven digits, at 180 in thirteen.
    {  72,  11, cents, [](const P& p) { return p.item.ValorDesconto; } },
    {  83,   1, blanks },
    {  84,   4, fixed("R$  ") },
    {  88,  20, blanks },
    { 108,   1, fixed("3") },
    { 109,   2, raw,   [](const P& p) { return movimento(p.item.TipoOcorrencia); } },
    { 111,  10, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   5, zeros },
    { 148,   2, raw,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
    { 150,   1, fixed("N") },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, fixed("00") },
    { 159,   2, blanks },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  13, cents, [](const P& p) { return p.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  37, alfa,  [](const P& p) {
           // The whole address shares 37 columns, so it is joined here into one text. The
           // separators are written even when a part is empty: Rua A, 10, no complement and Centro
           // give "Rua A 10  - Centro", with two blanks before the dash.
           const TgbEndereco& e = p.item.Sacado.Endereco;
           return e.Rua + " " + e.Numero + " " + e.Complemento + " - " + e.Bairro;
       } },
    { 312,  15, blanks },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  43, blanks },
    cob7::sequencial(),
}};

const record_layout<P> trailer_479{"479 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

// The result is true whenever gerar_400() returns; trouble such as an occurrence that movimento()
// refuses comes out as an exception, not as False. The detail layouts are passed as a list, which
// here holds a single one.
bool TgbBanco479::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_479, {{detalhe_479}}, trailer_479);
    return true;
}

// ---- return ----

namespace {

// The number at the start of each text is its key for texto_do_numero(), so it must stay in front
// and be unique. The array size has to equal the count of texts: a larger one would leave null
// pointers at the end. A code added here gets its type in tipo_ocorrencia(), a separate list.
const std::array<const char*, 38> ocorrencias{
    "02-Entrada Confirmada",
    "03-Entrada Rejeitada",
    "06-Liquidação Normal",
    "09-Baixa Efetuada",
    "10-Baixa Rejeitada",
    "11-Em Ser",
    "13-Prorrogação vencimento acatada",
    "14-Prorrogação vencimento rejeitada",
    "15-Protesto acatado",
    "16-Protesto rejeitado",
    "17-Abatimento efetuado",
    "18-Abatimento rejeitado",
    "19-Cancelar protesto acatado",
    "20-Cancelar protesto rejeitado - Fora de Prazo",
    "21-Código ocorrência inválido",
    "22-Cancelamento abatimento efetuado",
    "23-Cancelamento abatimento rejeitado",
    "24-Liquidação em cartório",
    "25-Alteração de seu número acatada",
    "26-Alteração de seu número rejeitada ",
    "27-Não protestar acatado",
    "28-Não protestar rejeitado ",
    "29-Liquidação parcial efetuada",
    "30-Liquidação parcial rejeitada",
    "31-Dispensar juros de mora efetuado",
    "32-Dispensar juros de mora rejeitado",
    "33-Título enviado a cartório",
    "34-Uso do banco",
    "36-Cobrança de custas cartoriais",
    "51-Título com instrução de protesto",
    "52-Título liquidado no banco correspondente",
    "53-Título liquidado no cartório do banco correspondente",
    "55-Baixado creditado diretamente",
    "61-Título recusado na análise",
    "90-Baixa automática",
    "91-Baixa conforme instruções de V.Sa.",
    "92-Baixa devidamente protestado",
    "97-Baixa por transferência de COBRANÇA  para CESSÃO/VENDOR",
};

// Here the number stands beside the text as well, because motivo() compares integers. The size
// must match the rows, since a spare row would be number 0 with a null text, which motivo() could
// then copy into a string.
const std::array<std::pair<int, const char*>, 43> motivos{{
    {37, "37-INSTRUÇÃO DE SUSTAR PROTESTO REJEITADA"},
    {101, "101-DATA DE EMISSÃO INVÁLIDA"},
    {102, "102-DATA DE EMISSÃO MAIOR QUE DATA DA OPERAÇÃO"},
    {103, "103-DATA DE VENCIMENTO INVÁLIDA"},
    {105, "105-PRÊMIO LÍQUIDO NÃO NUMÉRICO"},
    {106, "106-PRÊMIO LÍQUIDO INCOMPATÍVEL COM ESPÉCIE"},
    {107, "107-PRÊMIO LÍQUIDO NÃO INFORMADO"},
    {108, "108-IOF NÃO NUMÉRICO"},
    {109, "109-IOF INCOMPATÍVEL COM ESPÉCIE"},
    {110, "110-VALOR TÍTULO INVÁLIDO"},
    {111, "111-ACEITE INVÁLIDO"},
    {112, "112-ACEITE NÃO PERMITIDO PARA ESPÉCIE"},
    {113, "113-VALORES DE DESCONTOS NÃO NUMÉRICOS"},
    {114, "114-ORDEM DOS VALORES DESCONTOS INCOMPATÍVEIS"},
    {115, "115-DATA DE VENCIMENTO MAIOR QUE DATA NEGOC. PARA DESCONTO"},
    {116, "116-PERCENTUAL NÃO PERMITE VALOR ABATIMENTO"},
    {117, "117-PERCENTUAL EXIGE DATA LIMITE"},
    {118, "118-DATA DE DESCONTO INVÁLIDA"},
    {119, "119-DATA DE DESCONTO MAIOR QUE DATA DE VENCIMENTO"},
    {120, "120-DATA DE DESCONTO MENOR QUE DATA DE NEGOCIAÇÃO"},
    {122, "122-VALOR BASE NÃO PERMITE VALOR DE ABATIMENTO"},
    {123, "123-VALOR BASE EXIGE VALOR PERCENTUAL"},
    {124, "124-VALOR BASE EXIGE DATA LIMITE"},
    {125, "125-VALOR DO DESCONTO EXIGE DATA LIMITE"},
    {126, "126-VALOR DO ABATIMENTO DEVE SER MENOR QUE O VALOR DO TÍTULO"},
    {127, "127-VALOR DO ABATIMENTO NÃO PERMITE PERCENTUAL E VALOR BASE"},
    {128, "128-NOME DO SACADO OBRIGATÓRIO"},
    {134, "134-ENDEREÇO DO SACADO INVÁLIDO"},
    {137, "137-CEP DO SACADO INVÁLIDO"},
    {138, "138-IDENTIFICADOR DE REGISTRO INVÁLIDO"},
    {140, "140-DIAS JURO/MULTA 2 MAIOR QUE DIAS JURO/MULTA 3"},
    {145, "145-INSTRUÇÃO NA ENTRADA DO TÍTULO INVÁLIDA"},
    {146, "146-NÚMERO DE DIAS NA ENTRADA  INVÁLIDO"},
    {148, "148-VALOR DE ABATIMENTO ENTR.TEM QUE SER MENOR  QUE VALOR TÍTULO"},
    {156, "156-TÍTULO DESCONTO À VISTA OU CONTRA APRESENTAÇÃO"},
    {158, "158-NÃO EXISTE COTAÇÃO PARA MOEDA NA DATA DE EMISSÃO"},
    {160, "160-INSTRUÇÃO INVÁLIDA - TÍTULO COM INSTRUÇÃO PROTESTAR"},
    {166, "166-CEP NÃO PERTENCE AO BOSTON"},
    {181, "181-MOEDA OU FATOR INVÁLIDO"},
    {187, "187-CORR N/ TRAB C/ MOEDA FATOR OU CONTA N/ CAD CORRESPONDENTE"},
    {196, "196-TÍTULO ENVIADO PARA ANÁLISE "},
    {198, "198-TITULO REJEITADO NA ANÁLISE "},
    {200, "200-NOSSO NÚMERO NÃO RESERVADO PARA COBRANÇA RÁPIDA"},
}};

// Reduces the bank's codes to the program's types. The refusals of different orders (14 due date,
// 16 protest, 18 rebate and so on) become one type, so the text is what tells them apart. Codes
// such as 34, 51 or 97 have a text in ocorrencias but no case, and end as
// toRetornoOutrasOcorrencias, as an unknown code does.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 6: return toRetornoLiquidado;
    case 9: case 90: return toRetornoBaixado;
    case 10: case 14: case 16: case 18: case 20: case 21: case 23: case 26: case 28: case 30: case 32:
        return toRetornoComandoRecusado;
    case 11: return toRetornoTituloEmSer;
    case 13: return toRetornoVencimentoAlterado;
    case 15: return toRetornoProtestado;
    case 17: return toRetornoAbatimentoConcedido;
    case 19: return toRetornoProtestoSustado;
    case 22: return toRetornoAbatimentoCancelado;
    case 24: return toRetornoLiquidadoEmCartorio;
    case 25: return toRetornoDadosAlterados;
    case 29: return toRetornoLiquidadoParcialmente;
    case 31: return toRetornoJurosDispensados;
    case 33: return toRetornoEncaminhadoACartorio;
    case 36: return toRetornoDespesasProtesto;
    case 91: return toRetornoBaixaSolicitada;
    case 92: return toRetornoBaixaPorProtesto;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Stores the reason's code and text. Code 101 leaves "101" and its text from motivos; 999, which
// is not in the table, leaves "999 - Outros motivos" as the code and an empty description. The
// description is cleared first so that no earlier text stays beside a new code.
void motivo(TgbTitulo& t, const std::string& codigo)
{
    t.MotivoRejeicaoComando = codigo;
    t.DescricaoMotivoRejeicaoComando.clear();
    // No reason given is not an unknown reason: leaving here keeps both fields empty, without the
    // "Outros motivos" ending.
    if (codigo.empty()) return;
    const int n = cnab::numero_do_codigo(codigo);
    for (const auto& [c, texto] : motivos)
        if (c == n) {
            t.DescricaoMotivoRejeicaoComando = texto;
            // Must leave the function, not just the loop, or the ending for unknown codes would be
            // added to a known one.
            return;
        }
    t.MotivoRejeicaoComando += " - Outros motivos";
}

// The account and agency of the layout with the agency at 332, else of the one with both at 38.
void conta_e_agencia(const record& r, TgbTitulo& t)
{
    auto& c = t.Cedente.ContaBancaria;
    c.NumeroConta = r.field(38, 25).trimmed();
    c.CodigoAgencia = r.field(332, 4).trimmed();
    // Both values are read again even if just one is blank, so they come from the same layout. The
    // 25 columns from 38 run to 62 and so cover the 13 of the account and the 12 of the agency of
    // the other layout; without the second reading the account would hold both run together.
    if (c.NumeroConta.empty() || c.CodigoAgencia.empty()) {
        c.NumeroConta = r.field(38, 13).trimmed();
        c.CodigoAgencia = r.field(51, 12).trimmed();
    }
}

// Names just the columns that are kept, and not in column order; that does no harm, as no entry
// uses what another has stored. The positions are not those of the remittance throughout: the
// title's own number is at 117 here and at 111 there, and the amount at 153 instead of 127.
const return_layout<TgbTitulo> detalhe_retorno{"479 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.trimmed(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // Text and type come from the same two digits but from separate tables. Code 06 gives
          // "06-Liquidação Normal" and toRetornoLiquidado; 99 gives "99-Ocorrência não Prevista"
          // and the type for other occurrences.
          t.DescricaoOcorrenciaOriginal = TgbBanco479::VerificaOcorrenciaOriginal(v.text());
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    { 369,   3, [](TgbTitulo& t, const cut& v) { motivo(t, cnab::codigo_aparado(v)); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = v.date_ddmmyy(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    {  63,   9, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 286,   6, [](TgbTitulo& t, const cut& v) {
          // Six zeros mean there is no credit date, which is stored as 0 and not parsed as a day
          // and month of zero.
          t.DataCredito = v.trimmed() == "000000" ? 0 : v.date_ddmmyy();
      } },
    { 292,  40, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
}};

}  // namespace

// Each detail keeps its own agency and account: a stored title is never changed by a later line.
bool TgbBanco479::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    struct cabecalho {
        std::string codigo, nome;
    };
    // The two callbacks below each hold a copy of this pointer, not of the struct, so what the
    // header callback stores is what the detail callback sees. Capturing the struct by value would
    // leave the details with empty texts.
    auto c = std::make_shared<cabecalho>();
    return cob7::leitor_400{
               .banco = banco,
               .nao_e_retorno = " não é um arquivo de retorno de cobrança",
               .header = [c](TgbCobranca& run, const record& h) {
                   c->codigo = h.text(30, 8);
                   c->nome = h.field(38, 39).trimmed();
                   run.NumeroArquivo = cnab::inteiro_aparado(h.field(391, 4));
               },
               .detalhe = [c](const record& r, TgbTitulo& t, const cob7::cabecalho&) {
                   t.Cedente.Nome = c->nome;
                   // Done outside the layout because the choice needs two fields of the line at
                   // once, while a layout entry is given one cut.
                   conta_e_agencia(r, t);
                   detalhe_retorno.read(r, t);
                   t.Cedente.CodigoCedente = c->codigo;
               },
           }.read(ACobranca, Retorno);
}

std::string TgbBanco479::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    // Blanks are sorted out before the number is parsed, so they do not turn into an occurrence
    // that is not foreseen.
    if (Trim(std::string(sOcorrenciaOriginal)).empty()) return {};
    // The search goes by number, and an empty result means not found; that works because no text
    // in the table is empty.
    const std::string texto = texto_do_numero(ocorrencias, cnab::numero_do_codigo(sOcorrenciaOriginal));
    return texto.empty() ? std::string(sOcorrenciaOriginal) + "-Ocorrência não Prevista" : texto;
}

// The operation is registered under the quoted name, so that string and the method must be kept in
// step by hand.
void register_TgbBanco479()
{
    using B = TgbBanco479;
    // The operations the bank publishes besides those every bank has.
    cob7::registrar<B>("TgbBanco479", {{"VerificaOcorrenciaOriginal", &B::VerificaOcorrenciaOriginal}});
}
