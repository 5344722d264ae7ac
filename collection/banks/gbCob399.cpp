/*
 * Builds bank 399's slip fields, writes its CNAB 400 remittance in a normal and a special variant,
 * and reads both variants of its return. On the way out the two variants share detail and trailer
 * and differ only in the header, while small helpers turn protest and fine terms into instruction
 * codes. On the way in, the second line's kind selects the variant, and each detail is read by a
 * common table and then by the variant's own. Layouts and code tables are constants; the run's
 * LayoutArquivo carries the variant, being read when writing and set when reading.
 */
#include "collection/banks/gbCob399.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

namespace {

// Four places, shared by the free field and the slip's agency box; the remittance pads its own
// columns.
std::string agencia(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.CodigoAgencia, 4, false, '0');
}

// The same eleven digits feed the check digit, the free field and the printed number, so the three
// cannot disagree over leading zeros.
std::string nosso_numero(const TgbTitulo& t)
{
    return PreencherCampo(t.NossoNumero, 11, false, '0');
}

// Filled with blanks instead of zeros. The free field ends with this value, so a wallet shorter
// than two characters leaves a blank in the bar code's digits.
std::string carteira(const TgbTitulo& t)
{
    return PreencherCampo(t.Carteira, 2, true, ' ');
}

}  // namespace

// The helper's result can have two characters, but the digit has a single place, so "10" is
// written as "X". Other results pass unchanged.
std::string TgbBanco399::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    const std::string resto = CalcularModulo11(nosso_numero(ATitulo), 9, true);
    return resto == "10" ? "X" : resto;
}

// The 25 positions of a bar code's free field, made of 11 + 4 + 8 + 2. Number 123, agency 12, code
// 4567 and wallet "00" give "00000000123", "0012", "00004567" and "00".
std::string TgbBanco399::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return nosso_numero(ATitulo) + agencia(ATitulo) +
           PreencherCampo(ATitulo.Cedente.CodigoCedente, 8, false, '0') + carteira(ATitulo);
}

// The code is shown in eleven digits here, against eight in the free field. Agency 12, code 1234
// and digit 5 give "0012.00000001234.5"; the document-kind box is emptied.
void TgbBanco399::FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento)
{
    AAgenciaCodigoCedente = agencia(ATitulo) + "." + PreencherCampo(ATitulo.Cedente.CodigoCedente, 11, false, '0') +
                            "." + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = nosso_numero(ATitulo) + "." + ATitulo.DigitoNossoNumero();
    ACarteira = carteira(ATitulo);
    AEspecieDocumento.clear();
}

// ---- remittance ----

namespace {

// The cnab:: is needed: a plain call would find this one-argument function first and not compile.
std::string inscricao(TTipoInscricao t)
{
    return cnab::inscricao(t, "01", "02", "99");
}

// By how much the protest date follows the due date, as the bank's instructions compare it.
double dias_ate_protesto(const TgbTitulo& t)
{
    // Dates are day counts, so the difference is in days and may have a fraction. A protest date
    // of 0 gives a large negative number, which the functions below take as no protest.
    return t.DataProtesto - t.DataVencimento;
}

// Whole days; a title without a protest date, or one protested before it is due, asks for none.
std::string dias_de_protesto(const TgbTitulo& t)
{
    // The fraction is dropped before the test: a difference of 3.5 counts as 3, and 0.9 becomes 0
    // and gives "00".
    const std::int64_t dias = Trunc(dias_ate_protesto(t));
    return dias < 1 ? "00" : cnab::dias_de_protesto(dias);
}

// Works on the unrounded difference: exactly 1 gives "67", 2 or 1.5 gives "75", and anything else,
// 0.5 included, an empty string. Empty means no instruction, which lets the two slot functions
// below decide what to write.
std::string instrucao_protesto(const TgbTitulo& t)
{
    const double d = dias_ate_protesto(t);
    return d == 1 ? "67" : d > 1 ? "75" : "";
}

// Empty when there is no fine. DataMulta is used as a plain number and not as a date: the detail
// writes it with IntToStr into three columns. Above 0 it selects "19", otherwise "24".
std::string instrucao_multa(const TgbTitulo& t)
{
    if (!(t.ValMulta > Currency())) return {};
    return t.DataMulta > 0 ? "19" : "24";
}

// Protest takes the first slot and the fine moves up only when there is no protest. Protest after
// 5 days with a fine at DataMulta 0 gives "75" here and "24" in the second slot; the fine alone
// gives "24" and "00".
std::string primeira_instrucao(const TgbTitulo& t)
{
    const std::string protesto = instrucao_protesto(t), multa = instrucao_multa(t);
    return !protesto.empty() ? protesto : !multa.empty() ? multa : "00";
}

// Filled only when both instructions exist. A fine without protest is already in the first slot
// and would otherwise be sent twice.
std::string segunda_instrucao(const TgbTitulo& t)
{
    const std::string multa = instrucao_multa(t);
    return !instrucao_protesto(t).empty() && !multa.empty() ? multa : "00";
}

// TipoMulta 2: ValMulta percent of the document (its product in cents); else the amount itself.
Currency valor_multa(const TgbTitulo& t)
{
    // Dividing by 100 for the percentage and multiplying by 100 for cents cancel out, so the plain
    // product is already in cents: 200.00 at 2 percent gives 400, that is 4.00.
    if (t.TipoMulta == 2) return Currency::from_cents(Round((t.ValorDocumento * t.ValMulta).to_double()));
    return t.ValMulta;
}

// Serves the two discount dates at columns 74 and 91; a value of 0 or below counts as no date.
value data_desconto(const TgbTitulo& t)
{
    if (t.DataDesconto > 0) return t.DataDesconto;
    return {};
}

// The comma and the space are added even when a part is empty: "Rua A", "10" and no complement
// give "Rua A,10 " with a trailing space. The detail has 38 columns for the result.
std::string endereco(const TgbTitulo& t)
{
    const TgbEndereco& e = t.Sacado.Endereco;
    return Trim(e.Rua) + "," + Trim(e.Numero) + " " + Trim(e.Complemento);
}

// The account of the header and the detail: agency, "55", agency again, account, its digit.
std::vector<field<P>> conta(int from)
{
    // Seventeen columns in all, counted from the start given. The header passes 28 and goes on at
    // 45, the detail passes 19 and goes on at 36; a change of width here has to be matched in both
    // records.
    return {{from, 4, num, [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; }},
            {from + 4, 2, fixed("55")},
            {from + 6, 4, num, [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; }},
            {from + 10, 5, num, [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; }},
            {from + 15, 2, num, [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; }}};
}

// The normal header. It carries no file number, unlike the special one, and takes its date from
// the run.
const record_layout<P> header_399{"399 CNAB 400 header", 400, juntar<P>({{
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,   1, fixed("0") }},
    conta(28), {
    {  45,   2, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return TgbBanco399::banco.nome; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101,   5, fixed("01600") },
    { 106,   3, fixed("BPI") },
    { 109,   2, blanks },
    { 111,   7, fixed("LANCV08") },
    { 118, 277, blanks },
    cob7::sequencial(),
}})};

// The special header lays the account out differently: the agency with its own digit, an
// eight-digit account and a one-digit check, instead of the columns from conta(). It also carries
// the file number and the Cedente code, and its date is the title's DataProcessamento.
const record_layout<P> header_399_esp{"399 CNAB 400 especial header", 400, {
    {   1,  11, fixed("01REMESSA01") },
    {  12,   8, alfa,  [](const P&) { return "COBRANCA"; } },
    {  20,   7, blanks },
    {  27,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  31,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  32,   8, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  40,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  41,   6, fixed("000000") },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return TgbBanco399::banco.nome; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,   7, counter, [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 108,  22, blanks },
    { 130,   7, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    { 137, 258, blanks },
    cob7::sequencial(),
}};

// The special layout's titles go in this same record.
const record_layout<P> detalhe_399{"399 CNAB 400 detalhe", 400, juntar<P>({{
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,   1, fixed("0") }},
    conta(19), {
    {  36,   2, blanks },
    {  38,  25, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    {  63,  11, alfa_zeros, [](const P& p) { return p.item.NossoNumero; } },
    {  74,   6, date("ddmmyy"), [](const P& p) { return data_desconto(p.item); } },
    {  80,  11, cents, [](const P& p) { return p.item.ValorDesconto; } },
    {  91,   6, date("ddmmyy"), [](const P& p) { return data_desconto(p.item); } },
    {  97,  11, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 108,   1, raw,   [](const P& p) { return p.item.EmissaoBoleto == ebClienteEmite ? "3" : "1"; } },
    { 109,   2, fixed("01") },
    { 111,  10, alfa,  [](const P& p) { return p.item.NumeroDocumento; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    { 143,   5, zeros },
    { 148,   2, raw,   [](const P& p) { return p.item.EmissaoBoleto == ebClienteEmite ? "98" : "09"; } },
    { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return primeira_instrucao(p.item); } },
    { 159,   2, raw,   [](const P& p) { return segunda_instrucao(p.item); } },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    // Here only a date of exactly 0 is none.
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // The discount goes out three times: date and value at columns 74 to 90, again at 91 to
           // 107, and here at 174 to 192.
           if (p.item.DataDesconto != 0) return p.item.DataDesconto;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& p) { return p.item.ValorIOF; } },
    { 206,  10, cents, [](const P& p) { return valor_multa(p.item); } },
    { 216,   3, counter, [](const P& p) { return IntToStr(p.item.DataMulta); } },
    { 219,   2, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  38, alfa,  [](const P& p) { return endereco(p.item); } },
    { 313,   2, blanks },
    { 315,  12, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  39, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 391,   1, fixed("S") },
    { 392,   2, raw,   [](const P& p) { return dias_de_protesto(p.item); } },
    { 394,   1, fixed("9") },
    cob7::sequencial(),
}})};

// Closes the file in both variants.
const record_layout<P> trailer_399{"399 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

// The special layout goes straight to the writer; other layouts pass through cob7::remessa_w1,
// which is given the same writer as its callback.
bool TgbBanco399::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    if (ACobranca.LayoutArquivo == laCNAB400Esp) return GerarRemessaCNAB400(ACobranca, Remessa);
    return cob7::remessa_w1(ACobranca, Remessa, banco, &GerarRemessaCNAB400);
}

// Looks at the run's layout again, because it is reached both directly and through the callback
// and gets no variant as an argument.
bool TgbBanco399::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    const bool especial = ACobranca.LayoutArquivo == laCNAB400Esp;
    // The variant changes the header only; detail and trailer stay the same.
    cob7::gerar_400(ACobranca, Remessa, banco, especial ? header_399_esp : header_399, {{detalhe_399}},
                    trailer_399);
    return true;
}

// ---- return ----

namespace {

// Each text begins with its code.
const std::array<const char*, 25> ocorrencias{
    "02-Confirmação de Entrada de Título",
    "03-Comando recusado",
    "05-Liquidado sem registro",
    "06-Liquidação Normal",
    "07-Liquidação por Conta",
    "08-Liquidação por Saldo",
    "09-Baixa de Título",
    "10-Baixa Solicitada",
    "11-Titulos em Ser",
    "12-Abatimento Concedido",
    "13-Abatimento Cancelado",
    "14-Alteração de Vencimento do Titulo",
    "15-Liquidação em Cartório",
    "19-Confirmação de recebimento de instruções para protesto",
    "20-Débito em Conta",
    "21-Alteração do Nome do Sacado",
    "22-Alteração do Endereço do Sacado",
    "23-Indicação de encaminhamento a cartório",
    "24-Sustar Protesto",
    "25-Dispensar Juros",
    "28-Manutenção de titulo vencido",
    "72-Alteração de tipo de cobrança",
    "96-Despesas de Protesto",
    "97-Despesas de Sustação de Protesto",
    "98-Débito de Custas Antecipadas",
};

// The codes jump from 45 to 50, so position and code drift apart: "50" is entry 45 counting from
// 0. Look texts up by the code that opens them and never by index, and keep the array size equal
// to the number of rows.
const std::array<const char*, 85> rejeicoes{
    "01-Valor do desconto não informado/inválido.",
    "02-Inexistência de agência do HSBC na praça do sacado.",
    "03-CEP do sacado incorreto ou inválido.",
    "04-Cadastro do cedente não aceita banco correspondente.",
    "05-Tipo de moeda inválido.",
    "06-Prazo de protesto indefinido (não informado)/inválido ou prazo de protesto inferior ao tempo decorrido da data de vencimento em relação ao envio da instrução de alteração de prazo.",
    "07-Data do vencimento inválida.",
    "08-Nosso número(número bancário) utilizado não possui vinculação com a conta cobrança.",
    "09-Taxa mensal de mora acima do permitido (170%).",
    "10-Taxa de multa acima do permitido (10% ao mês).",
    "11-Data limite de desconto inválida.",
    "12-CEP Inválido/Inexistência de Ag HSBC.",
    "13-Taxa de multa inválida.",
    "14-Valor diário da multa não informado.",
    "15-Quantidade de dias após vencimento para incidência da multa não informada.",
    "16-Outras irregularidades.",
    "17-Data de início da multa inválida.",
    "18-Nosso número (número bancário) já existente para outro título.",
    "19-Valor do título inválido.",
    "20-Ausência CEP/Endereço/CNPJ ou Sacador Avalista.",
    "21-Título sem borderô.",
    "22-Número da conta do cedente não cadastrado.",
    "23-Instrução não permitida para título em garantia de operação.",
    "24-Condição de desconto não permitida para titulo em garantia de Operação.",
    "25-Utilizada mais de uma instrução de multa.",
    "26-Ausência do endereço do sacado.",
    "27-CEP inválido.do sacado.",
    "28-Ausência do CPF/CNPJ do sacado em título com instrução de protesto.",
    "29-Agência cedente informada inválida.",
    "30-Número da conta do cedente inválido.",
    "31-Contrato garantia não cadastrado/inválido.",
    "32-Tipo de carteira inválido.",
    "33-Conta corrente do cedente não compatível com o órgão do contratante.",
    "34-Faixa de aplicação não cadastrada/inválida.",
    "35-Nosso número (número bancário) inválido.",
    "36-Data de emissão do título inválida.",
    "37-Valor do título acima de R$ 5.000.000,00 (Cinco milhões de reais).",
    "38-Data de desconto menor que data da emissão.",
    "39-Espécie inválida.",
    "40-Ausência no nome do sacador avalista.",
    "41-Data de início de multa menor que data de emissão.",
    "42-Quantidade de moeda variável inválida.",
    "43-Controle do participante inválido.",
    "44-Nosso número (número bancário) duplicado no mesmo movimento.",
    "45- Título não aceito para compor a carteira de garantias.",
    "50-Título liquidado em..../..../... .(Vide data nas posições 111 a 116).",
    "51-Data de emissão da ocorrência inválida.",
    "52-Nosso número (número bancário) duplicado.",
    "53-Código de ocorrência comandada inválido.",
    "54-Valor do desconto concedido inválido. (Vide valor nas posições 228 a 240).",
    "55-Data de prorrogação de vencimento não informada.",
    "56-Outras irregularidades.",
    "57-Ocorrência não permitida para título em garantia de operações.",
    "58-Nosso número (número bancário) comandado na instrução/ocorrência não possui vinculação com a conta cobrança.",
    "59-Nosso número (número bancário) comandado na baixa não possui vinculação com a conta cobrança.",
    "60-Valor do desconto igual ou maior que o valor do título.",
    "61-Titulo com valor em moeda variável não permite condição de desconto.",
    "62-Data do desconto informada não coincide com o registro do título.",
    "63-Titulo não possui condição de desconto diário.",
    "64-Título baixado em...../...../.....(Vide data nas posições 111 a 116).",
    "65-Título devolvido em...../...../.....(Vide data nas posições 111 a 116).",
    "66-Valor do título não confere com o registrado.",
    "67-Nosso número (número bancário) não informado.",
    "68-Nosso número (número bancário) inválido.",
    "69-Concessão de abatimento não é permitida para moeda diferente de Real.",
    "70-Valor do abatimento concedido inválido. (Vide valor na posições 111 a 116).",
    "71-Cancelamento comandado sobre título sem abatimento.",
    "72-Concessão de desconto não é permitida para moeda diferente de real.",
    "73-Valor do desconto não informado.",
    "74-Cancelamento comandado sobre título sem desconto.",
    "75-Data de vencimento alterado inválida. (Vide data nas posições 111 a 116).",
    "76-Data de prorrogação de vencimento inválida.",
    "77-Data da instrução inválida.",
    "78-Protesto comandado em duplicidade no mesmo dia.",
    "79-Título não possui instrução de protesto ou está com entrada já confirmada em cartório.",
    "80-Título não possui condição de desconto.",
    "81-Título não possui instrução de abatimento.",
    "82-Valor de juros inválido.",
    "83-Nosso número (número bancário) inexistente.",
    "84-Baixa/liquidação por órgão não autorizado.",
    "85-Instrução de protesto recusada/inválida.",
    "86-Instrução não permitida para banco correspondente.",
    "87-Valor da instrução inválido.",
    "88-Instrução inválida para tipo de carteira.",
    "89-Valor do desconto informado não coincide com o registro do título.",
};

// Classifies by number, independently of the texts. Codes 31, 32, 33, 36, 38 and 39 count as
// settled although the text table has no entry for them, while 72 and 96 have a text but take the
// default type.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoEntradaTitulo;
    case 3: return toRetornoRegistroRecusado;
    case 5: return toRetornoLiquidadoSemRegistro;
    case 6: case 31: case 32: case 33: case 36: case 38: case 39: return toRetornoLiquidado;
    case 7: return toRetornoLiquidadoPorConta;
    case 9: case 10: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: return toRetornoLiquidadoEmCartorio;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoDebitoEmConta;
    case 21: return toRetornoNomeSacadoAlterado;
    case 22: return toRetornoEnderecoSacadoAlterado;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoProtestoSustado;
    case 25: return toRetornoJurosDispensados;
    case 28: return toRetornoManutencaoTituloVencido;
    case 97: return toRetornoDespesasSustacaoProtesto;
    case 98: return toRetornoDebitoCustasAntecipadas;
    default: return toRetornoOutrasOcorrencias;
    }
}

// A date the bank left blank or wrote wrong is no date.
TDateTime data_do_detalhe(const cut& v)
{
    // Stands outside the try block, so an exception from this call reaches the caller instead of
    // turning into a missing date.
    data_so_digitos(v);
    try {
        // The file gives the year in two digits; the century comes from the clock.
        return v.date_ddmmyy(seculo_do_relogio());
    } catch (const runtime::EConvertError&) {
        // Only a conversion error ends here. The title's occurrence and credit dates are both set
        // from this one result, so both become 0.
        return 0;
    }
}

// What both detail variants read in the same places.
const return_layout<TgbTitulo> detalhe_retorno{"399 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = t.DataCredito = data_do_detalhe(v); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    {  63,  11, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  19,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // Set first, because the description is looked up from it. The type is taken from the
          // raw columns and does not depend on a text being found.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco399::VerificaOcorrencia(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
      } },
    { 302,   2, [](TgbTitulo& t, const cut& v) {
          // The reason code has a table of its own: "03" is a refused command as an occurrence,
          // but a wrong postal code as a rejection.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco399::VerificaRejeicao(t.MotivoRejeicaoComando);
      } },
    { 108,   1, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 347,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.text(); } },
}};

// Account and digit stand where the remittance's detail puts them, at columns 29 to 33 and 34 to
// 35. The special variant has a seven-digit account at 29 and SeuNumero one column further on.
const return_layout<TgbTitulo> detalhe_retorno_400{"399 CNAB 400 retorno detalhe tipo 1", 400, {
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.trimmed(); } },
    {  29,   5, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
    {  34,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
}};

// No account digit here.
const return_layout<TgbTitulo> detalhe_retorno_esp{"399 CNAB 400 retorno detalhe tipo 7", 400, {
    {  39,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.trimmed(); } },
    {  29,   7, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.text(); } },
}};

// Every record kind but one.
std::string tipos_exceto(char tipo)
{
    // Used as a list of permitted kinds, with the excluded one marking a file that mixes the
    // variants.
    std::string tipos;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end. Byte 0 is left out, so the result has 254 characters.
    for (int c = 1; c < 256; ++c)
        if (c != static_cast<unsigned char>(tipo)) tipos += static_cast<char>(c);
    return tipos;
}

}  // namespace

// The second line's kind gives the variant; every line up to the trailer is then a detail of it,
// whatever its kind, but the other variant's kind means a damaged file.
bool TgbBanco399::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Comes ahead of the header checks and receives the run, the lines and the record length of
    // 400.
    primeiro_registro<TgbTitulo>(ACobranca, Retorno, 400);
    const file_lines f(Retorno, 400);
    // Both checks look at the first line: columns 1 to 19 for the kind of file, then 77 to 79 for
    // the bank. The messages are passed as functions, so a text is put together only when one is
    // called.
    f.check_headers({{1, 1, 19, "02RETORNO01COBRANCA", [&] {
                          return ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400";
                      }},
                     {1, 77, 3, banco.codigo, [] { return nao_e_retorno_do_banco(banco.codigo, banco.nome); }}});
    const record header = f.line(0);
    // Company name and bank code are taken from the header, as the detail tables read neither; the
    // loop below copies them into each title.
    const std::string empresa = header.field(47, 30).trimmed();
    const std::string codigo = header.text(77, 3);
    // As in the details, the two-digit year gets its century from the clock. Here no conversion
    // error is caught, so a bad file date stops the read, whereas a bad date in a detail becomes
    // 0.
    ACobranca.DataArquivo = header.field(95, 6).date_ddmmyy(seculo_do_relogio());
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(389, 5));

    const bool especial = f.line(1).at(1) == '7';
    // Tells the caller which variant was read, in the same field that GerarRemessa uses to choose
    // one.
    ACobranca.LayoutArquivo = especial ? laCNAB400Esp : laCNAB400;
    // The names tell which variant a list serves, not what it leaves out: the list for kind 1
    // lacks '7', and the one for kind 7 lacks '1'. Being static, they are built once and reused by
    // later calls.
    static const std::string outros_de_1 = tipos_exceto('7'), outros_de_7 = tipos_exceto('1');
    // Has to run before the loop, which trusts that the first line is the header, the last the
    // trailer and the lines between them details.
    check_structure_400(f, especial ? '7' : '1', especial ? outros_de_7 : outros_de_1);
    // The kind that chose the variant is a mark: one that can only be damage refuses the file.
    marca_conferida(f.line(1).field(1, 1));

    // Chosen once for the whole file, as details of the two variants do not mix.
    const return_layout<TgbTitulo>& variante = especial ? detalhe_retorno_esp : detalhe_retorno_400;
    for (int i = 1; i < f.count() - 1; ++i) {
        const record r = f.line(i);
        auto titulo = std::make_unique<TgbTitulo>();  // handed over, never copied
        titulo->LocalPagamento = Trim(codigo);
        titulo->Cedente.ContaBancaria.Banco.SetCodigo(codigo);
        titulo->Cedente.Nome = empresa;
        // The common table fills the shared columns and the variant's table adds account and
        // SeuNumero; a title needs both reads to be complete.
        detalhe_retorno.read(r, *titulo);
        variante.read(r, *titulo);
        // Ownership passes to the list, so titulo must not be used after this. If a read above
        // throws, the unfinished title is freed and the ones already appended stay in the run.
        ACobranca.Titulos.Append(std::move(titulo));
    }
    return true;
}

// For occurrence codes only. Many of the same numbers exist in the rejection table with another
// meaning, so the two lookups are not interchangeable.
std::string TgbBanco399::VerificaOcorrencia(std::string_view sOcorrencia)
{
    return texto_do_codigo_lido(ocorrencias, sOcorrencia);
}

// For the two-digit reason at column 302; the detail table calls it for each title, whatever the
// occurrence is.
std::string TgbBanco399::VerificaRejeicao(std::string_view sRejeicao)
{
    return texto_do_codigo_lido(rejeicoes, sRejeicao);
}

// Registers the class under its name, with no operations listed besides it.
void register_TgbBanco399()
{
    cob7::registrar<TgbBanco399>("TgbBanco399");
}
