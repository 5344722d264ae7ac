/*
 * Writes bank 748's CNAB 400 remittance and reads its CNAB 400 return, both described by tables of
 * position, width and content. GerarRemessa goes by the layout asked for and hands the three
 * remittance tables to cob7::gerar_400. LerRetorno goes by the length of the first line instead;
 * LerRetornoCNAB400 then takes the beneficiary code from the header and copies it to each title,
 * while detalhe_retorno supplies the fields of the detail. The occurrence and rejection codes met
 * on the way are turned into types and Portuguese texts by the lookups. A CNAB 240 file is refused
 * in both directions.
 */
#include "collection/banks/gbCob748.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/text_format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

// ---- remittance ----

namespace {

// Whole days from the due date to a later protest date; 0 without one. Never negative or a
// fraction: the bank reads the field as a count of days.
std::int64_t dias_protesto(const TgbTitulo& t)
{
    // Either test gives 0: no protest date, or one on or before the due date. The second keeps the
    // subtraction below positive, so the detail can choose its protest instruction by asking
    // whether the count is above 0.
    if (t.DataProtesto <= 0 || t.DataProtesto <= t.DataVencimento) return 0;
    // Dates count in days, so the difference is the term: due on 10 May with protest on 15 May
    // gives 5. Trunc drops a time of day, so a protest less than a whole day after the due date
    // gives 0, and the detail then writes "00" as its instruction.
    return Trunc(t.DataProtesto - t.DataVencimento);
}

// Gives the letter for position 149 of the detail. A kind without a case of its own gets "A", the
// same as edDuplicataMercantil, so a kind added to TEspecieDocumento goes out as that one until it
// has a case here.
std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "A";
    case edDuplicataRural: return "B";
    case edNotaPromissoria: return "C";
    case edNotaPromissoriaRural: return "D";
    case edNotaSeguro: return "E";
    case edRecibo: return "G";
    case edLetraCambio: return "H";
    case edNotaDebito: return "I";
    case edDuplicataServico: return "J";
    case edOutros: return "K";
    default: return "A";
    }
}

// Each row starts where the one before it ends, and the last, 6 wide from 395, closes the 400
// positions; a changed width has to be made up in a neighbour. The sequence is a fixed 000001
// because the header is the first record, while detail and trailer take theirs from
// cob7::sequencial().
const record_layout<P> header_748{"748 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,   5, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  32,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  46,  31, blanks },
    {  77,   3, fixed("748") },
    {  80,  15, alfa,  [](const P&) { return TgbBanco748::banco.nome; } },
    {  95,   8, date("yyyymmdd"), [](const P& p) { return p.item.DataProcessamento; } },
    { 103,   8, blanks },
    { 111,   7, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 118, 273, blanks },
    { 391,   4, fixed("2.00") },
    { 395,   6, fixed("000001") },
}};

// The run's TipoCobranca decides positions 2 and 3: tcComRegistro writes "AA", any other kind "C"
// and a blank. A raw row takes the text as its lambda returns it, so the lambda must give exactly
// the width of the row. Positions 157 and 159 both come from dias_protesto, which keeps the
// instruction and the number of days in step.
const record_layout<P> detalhe_748{"748 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   1, raw,   [](const P& p) { return p.run.TipoCobranca == tcComRegistro ? "A" : "C"; } },
    {   3,   1, raw,   [](const P& p) { return p.run.TipoCobranca == tcComRegistro ? "A" : " "; } },
    {   4,   1, fixed("A") },
    {   5,  12, blanks },
    {  17,   3, fixed("AAA") },
    {  20,  28, blanks },
    {  48,   9, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  57,   6, blanks },
    {  63,   8, date("yyyymmdd"), [](const P& p) { return p.item.DataProcessamento; } },
    {  71,   3, fixed(" N ") },
    {  74,   1, raw,   [](const P& p) { return p.item.EmissaoBoleto == ebBancoEmite ? "A" : "B"; } },
    {  75,   8, blanks },
    {  83,  10, zeros },
    {  93,   4, cents, [](const P& p) { return p.item.ValMulta; } },
    {  97,  12, blanks },
    // Written as it stands: another length than two stops at the record-length check.
    { 109,   2, raw,   [](const P& p) { return p.item.TipoOcorrenciaInt; } },
    { 111,  10, alfa,  [](const P& p) { return p.item.SeuNumero; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   9, blanks },
    { 149,   1, raw,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
    { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "S" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return dias_protesto(p.item) > 0 ? "06" : "00"; } },
    { 159,   2, raw,   [](const P& p) { return dias_de_protesto(dias_protesto(p.item)); } },
    { 161,  13, cents, [](const P& p) { return p.item.ValorMoraJuros; } },
    { 174,   6, raw,   [](const P& p) {
          // The row is raw and needs six characters in both cases, so the zeros for a missing
          // discount date are written out here. A discount date of 5 March 2024 gives "050324".
          return p.item.DataDesconto != 0 ? FormatDateTime("ddmmyy", p.item.DataDesconto) : "000000";
      } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,  13, zeros },
    { 206,  13, cents, [](const P& p) {
          return p.item.TipoOcorrenciaInt == "04" ? p.item.ValorDocumento : Currency{};
      } },
    { 219,   1, raw,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao, "1", "2", "0"); } },
    { 220,   1, fixed("0") },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  40, alfa,  [](const P& p) {
          // Street, number and complement share one field: "Rua A", "10" and "Sala 2" become "Rua
          // A,10 Sala 2". Each part is trimmed first, so that its own padding does not use up the
          // 40 positions. The comma and the space are written even when the number or the
          // complement is empty.
          const auto& e = p.item.Sacado.Endereco;
          return Trim(e.Rua) + "," + Trim(e.Numero) + " " + Trim(e.Complemento);
      } },
    { 315,  11, zeros },
    { 326,   1, blanks },
    { 327,   8, alfa_zeros, [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,   5, zeros },
    { 340,  55, blanks },
    cob7::sequencial(),
}};

// The constant is five characters wide and the beneficiary code follows it directly at position 6,
// so neither can change width alone. The code is the same field of the title that the header
// writes at position 27.
const record_layout<P> trailer_748{"748 CNAB 400 trailer", 400, {
    {   1,   5, fixed("91748") },
    {   6,   5, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  11, 384, blanks },
    cob7::sequencial(),
}};

}  // namespace

// Chooses the writer by the run's LayoutArquivo. CNAB 240 stops with an exception that names the
// bank, and both 400 variants share one writer. Any other layout returns false with Remessa left
// as it was, so a caller has to look at the result as well as catch exceptions.
bool TgbBanco748::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240:
        throw std::runtime_error(Format(
            "A geração de arquivo de remessa para o %s não está está disponível para o layout CNAB240",
            {banco.nome}));
    case laCNAB400:
    case laCNAB400Esp: return GerarRemessaCNAB400(ACobranca, Remessa);
    default: return false;
    }
}

// The work is done by gerar_400, which gets the header, a list of detail tables with a single
// entry, and the trailer. True means no more than that it came back without an exception; a
// failure cannot show in the result.
bool TgbBanco748::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_748, {{detalhe_748}}, trailer_748);
    return true;
}

// ---- return ----

namespace {

// Several codes share one type, for instance 6 and 17 or 9 and 10. What told them apart is not
// lost, as the title also keeps the code itself and its text. A code without a case is not an
// error: 35 has a text in the table below but becomes toRetornoOutrasOcorrencias here.
TTipoOcorrencia tipo_ocorrencia(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: case 24: case 27: case 28: case 29: case 30: case 32: return toRetornoRegistroRecusado;
    case 6: case 17: return toRetornoLiquidado;
    case 9: case 10: return toRetornoBaixado;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: return toRetornoLiquidadoEmCartorio;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoProtestoSustado;
    case 23: return toRetornoEncaminhadoACartorio;
    case 33: return toRetornoDadosAlterados;
    case 34: return toRetornoRetiradoDeCartorio;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Code 17 has the text that begins "16-", as the bank's table has it.
const std::pair<const char*, const char*> ocorrencias[] = {
    {"02", "02-Entrada Confirmada"},
    {"03", "03-Entrada Rejeitada"},
    {"06", "06-Liquidação Normal"},
    {"09", "09-Baixado Automaticamente Via Arquivo"},
    {"10", "10-Baixado Conforme instrução"},
    {"12", "12-Abatimento Concedido"},
    {"13", "13-Abatimento Cancelado"},
    {"14", "14-Vencimento alterado"},
    {"15", "15-Liquidação em Cartório"},
    {"17", "16-Liquidação após baixa"},
    {"19", "19-Confirmação de Instrução Protesto"},
    {"20", "20-Confirmação de Instruções para sustar protesto"},
    {"23", "23-Confirmação de Entrada em Cartório"},
    {"24", "24-Entrada Rejeitada por CEP irregular"},
    {"27", "27-Baixa Rejeitada"},
    {"28", "28-Tarifa"},
    {"29", "29-Rejeição do Pagador"},
    {"30", "30-Alteração Rejeitada"},
    {"32", "32-Instrução Rejeitada"},
    {"33", "33-Confirmação de Pedido de alteração de outros dados"},
    {"34", "34-Retirada de Cartório e Manutenção em Carteira"},
    {"35", "35-Aceite do Pagador"},
};

// Each text begins with its code, up to the first "-".
const std::array<const char*, 150> rejeicoes{
    "01-Código do banco inválido",
    "02-Código do registro detalhe inválido",
    "03-Código da ocorrência inválido",
    "04-Código de ocorrência não permitida para a carteira",
    "05-Código de ocorrência não numérico",
    "07-Cooperativa/agência/conta/dígito inválidos",
    "08-Nosso número inválido",
    "09-Nosso número duplicado",
    "10-Carteira inválida",
    "14-Título protestado",
    "15-Cooperativa/carteira/agência/conta/nosso número inválidos",
    "16-Data de vencimento inválida",
    "17-Data de vencimento anterior à data de emissão",
    "18-Vencimento fora do prazo de operação",
    "20-Valor do título inválido",
    "21-Espécie do título inválida",
    "22-Espécie não permitida para a carteira",
    "24-Data de emissão inválida",
    "29-Valor do desconto maior/igual ao valor do título",
    "31-Concessão de desconto - existe desconto anterior",
    "33-Valor do abatimento inválido",
    "34-Valor do abatimento maior/igual ao valor do título",
    "36-Concessão de abatimento - existe abatimento anterior",
    "38-Prazo para protesto inválido",
    "39-Pedido para protesto não permitido para o título",
    "40-Título com ordem de protesto emitida",
    "41-Pedido cancelamento/sustação sem instrução de protesto",
    "44-Cooperativa de crédito/agência beneficiária não prevista",
    "45-Nome do pagador inválido",
    "46-Tipo/número de inscrição do pagador inválidos",
    "47-Endereço do pagador não informado",
    "48-CEP irregular ",
    "49-Número de Inscrição do pagador/avalista inválido",
    "50-Pagador/avalista não informado",
    "60-Movimento para título não cadastrado",
    "63-Entrada para título já cadastrado",
    "A-Aceito",
    "D-Desprezado",
    "A1-Praça do pagador não cadastrada.",
    "A2-Tipo de cobrança do título divergente com a praça do pagador.",
    "A3-Cooperativa/agência depositária divergente: atualiza o cadastro de praças da Coop./agência beneficiária",
    "A4-Beneficiário não cadastrado ou possui CGC/CIC inválido",
    "A5-Pagador não cadastrado",
    "A6-Data da instrução/ocorrência inválida",
    "A7-Ocorrência não pode ser comandada",
    "A8-Recebimento da liquidação fora da rede Sicredi - via compensação eletrônica",
    "B4-Tipo de moeda inválido",
    "B5-Tipo de desconto/juros inválido",
    "B6-Mensagem padrão não cadastrada",
    "B7-Seu número inválido",
    "B8-Percentual de multa inválido",
    "B9-Valor ou percentual de juros inválido",
    "C1-Data limite para concessão de desconto inválida",
    "C2-Aceite do título inválido",
    "C3-Campo alterado na instrução “31 – alteração de outros dados” inválido",
    "C4-Título ainda não foi confirmado pela centralizadora",
    "C5-Título rejeitado pela centralizadora",
    "C6-Título já liquidado",
    "C7-Título já baixado",
    "C8-Existe mesma instrução pendente de confirmação para este título",
    "C9-Instrução prévia de concessão de abatimento não existe ou não confirmada",
    "D1-Título dentro do prazo de vencimento (em dia)",
    "D2-Espécie de documento não permite protesto de título",
    "D3-Título possui instrução de baixa pendente de confirmação",
    "D4-Quantidade de mensagens padrão excede o limite permitido",
    "D5-Quantidade inválida no pedido de bloquetos pré-impressos da cobrança sem registro",
    "D6-Tipo de impressão inválida para cobrança sem registro",
    "D7-Cidade ou Estado do pagador não informado",
    "D8-Seqüência para composição do nosso número do ano atual esgotada",
    "D9-Registro mensagem para título não cadastrado",
    "E2-Registro complementar ao cadastro do título da cobrança com e sem registro não cadastrado",
    "E3-Tipo de postagem inválido, diferente de S, N e branco",
    "E4-Pedido de bloquetos pré-impressos",
    "E5-Confirmação/rejeição para pedidos de bloquetos não cadastrado",
    "E6-Pagador/avalista não cadastrado",
    "E7-Informação para atualização do valor do título para protesto inválido",
    "E8-Tipo de impressão inválido, diferente de A, B e branco",
    "E9-Código do pagador do título divergente com o código da cooperativa de crédito",
    "F1-Liquidado no sistema do cliente",
    "F2-Baixado no sistema do cliente",
    "F3-Instrução inválida, este título está caucionado/descontado",
    "F4-Instrução fixa com caracteres inválidos ",
    "F6-Nosso número / número da parcela fora de seqüência – total de parcelas inválido",
    "F7-Falta de comprovante de prestação de serviço",
    "F8-Nome do beneficiário incompleto / incorreto.",
    "F9-CNPJ / CPF incompatível com o nome do pagador / Sacador Avalista",
    "G1-CNPJ / CPF do pagador Incompatível com a espécie",
    "G2-Título aceito: sem a assinatura do pagador",
    "G3-Título aceito: rasurado ou rasgado",
    "G4-Título aceito: falta título (cooperativa/ag. beneficiária deverá enviá-lo)",
    "G5-Praça de pagamento incompatível com o endereço",
    "G6-Título aceito: sem endosso ou beneficiário irregular",
    "G7-Título aceito: valor por extenso diferente do valor numérico",
    "G8-Saldo maior que o valor do título",
    "G9-Tipo de endosso inválido",
    "H1-Nome do pagador incompleto / Incorreto",
    "H2-Sustação judicial",
    "H3-Pagador não encontrado",
    "H4-Alteração de carteira",
    "H5-Recebimento de liquidação fora da rede Sicredi – VLB Inferior – Via Compensação",
    "H6-Recebimento de liquidação fora da rede Sicredi – VLB Superior – Via Compensação",
    "H7-Espécie de documento necessita beneficiário ou avalista PJ",
    "H8-Recebimento de liquidação fora da rede Sicredi – Contingência Via Compe",
    "H9-Dados do título não conferem com disquete",
    "I1-Pagador e Sacador Avalista são a mesma pessoa",
    "I2-Aguardar um dia útil após o vencimento para protestar",
    "I3-Data do vencimento rasurada",
    "I4-Vencimento – extenso não confere com número",
    "I5-Falta data de vencimento no título",
    "I6-DM/DMI sem comprovante autenticado ou declaração",
    "I7-Comprovante ilegível para conferência e microfilmagem",
    "I8-Nome solicitado não confere com emitente ou pagador",
    "I9-Confirmar se são 2 emitentes. Se sim, indicar os dados dos 2",
    "J1-Endereço do pagador igual ao do pagador ou do portador",
    "J2-Endereço do apresentante incompleto ou não informado",
    "J3-Rua/número inexistente no endereço",
    "J4-Falta endosso do favorecido para o apresentante",
    "J5-Data da emissão rasurada",
    "J6-Falta assinatura do pagador no título",
    "J7-Nome do apresentante não informado/incompleto/incorreto",
    "J8-Erro de preenchimento do titulo",
    "J9-Titulo com direito de regresso vencido",
    "K1-Titulo apresentado em duplicidade",
    "K2-Titulo já protestado",
    "K3-Letra de cambio vencida – falta aceite do pagador",
    "K4-Falta declaração de saldo assinada no título",
    "K5-Contrato de cambio – Falta conta gráfica",
    "K6-Ausência do documento físico",
    "K7-Pagador falecido",
    "K8-Pagador apresentou quitação do título",
    "K9-Título de outra jurisdição territorial",
    "L1-Título com emissão anterior a concordata do pagador",
    "L2-Pagador consta na lista de falência",
    "L3-Apresentante não aceita publicação de edital",
    "L4-Dados do Pagador em Branco ou inválido",
    "L5-Código do Pagador na agência beneficiária está duplicado",
    "M1-Reconhecimento da dívida pelo pagador",
    "M2-Não reconhecimento da dívida pelo pagador",
    "X1-Regularização centralizadora – Rede Sicredi",
    "X2-Regularização centralizadora – Compensação",
    "X3-Regularização centralizadora – Banco correspondente",
    "X4-Regularização centralizadora - VLB Inferior - via compensação",
    "X5-Regularização centralizadora - VLB Superior - via compensação",
    "X0-Pago com cheque",
    "X6-Pago com cheque – bloqueado 24 horas",
    "X7-Pago com cheque – bloqueado 48 horas",
    "X8-Pago com cheque – bloqueado 72 horas",
    "X9-Pago com cheque – bloqueado 96 horas",
    "XA-Pago com cheque – bloqueado 120 horas",
    "XB-Pago com cheque – bloqueado 144 horas",
};

// An amount the bank may leave blank: 0 then.
Currency valor(const cut& v)
{
    // The blank test comes first so that cents() is called just for a field with something in it.
    // The document amount in detalhe_retorno does not pass through here: it calls cents()
    // directly, so this allowance for blanks does not cover it.
    return v.trimmed().empty() ? Currency{} : v.cents();
}

// yyyymmdd; blanks, zeros or digits that make no date give 0, any other byte is damage.
TDateTime data_credito(const cut& v)
{
    const std::string t = v.text();
    // Has to come before the digit test, which would refuse a field of eight blanks.
    if (zeros_ou_brancos(v)) return 0;
    // Guards the three substr and StrToInt calls below, which count on eight digits: "2024031A" is
    // refused here, with an error that shows the field's text.
    if (t.size() != 8 || t.find_first_not_of("0123456789") != std::string::npos)
        v.refuse("'" + t + "' is not a valid date");
    // "20240315" is split into 2024, 03 and 15. "20240230" passes the digit test but is no day of
    // the calendar, so TryEncodeDate returns false and the title simply gets no credit date.
    TDateTime d = 0;
    return TryEncodeDate(StrToInt(t.substr(0, 4)), StrToInt(t.substr(4, 2)), StrToInt(t.substr(6, 2)), d)
               ? d
               : 0;
}

// The positions are the return's own and differ from the remittance's: SeuNumero is written at 111
// but read at 117, and NossoNumero starts at 48 in both but is 9 wide there and 15 here. Dates
// differ among themselves too: ddmmyy for the occurrence, where pivo_69 settles the century, and
// yyyymmdd for the credit.
const return_layout<TgbTitulo> detalhe_retorno{"748 CNAB 400 retorno detalhe", 400, {
    {  48,  15, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The code is stored first because the text lookup below reads it from the title. The
          // type goes by the number and the text by the characters: "06" gives toRetornoLiquidado
          // and "06-Liquidação Normal".
          t.OcorrenciaOriginal = v.text();
          t.TipoOcorrencia = tipo_ocorrencia(cnab::numero_do_codigo(v));
          t.DescricaoOcorrenciaOriginal = TgbBanco748::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
      } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = v.date_ddmmyy(pivo_69); } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.trimmed(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 176,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = valor(v); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = valor(v); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = valor(v); } },
    { 254,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = valor(v); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = valor(v); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = valor(v); } },
    { 319,  10, [](TgbTitulo& t, const cut& v) {
          // The field is stored as one text and then described with Um false, so that the lookup
          // itself cuts it into codes of two characters.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco748::VerificaMotivoRejeicaoComando(t.MotivoRejeicaoComando, false);
      } },
    { 329,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_credito(v); } },
}};

}  // namespace

// Tells the format by the length of the first record, whatever layout the caller had set, and
// notes it in LayoutArquivo before the reading starts. Each problem found here ends in an
// exception, so a value that is returned is true.
bool TgbBanco748::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Cleared before any check, so a return that is then refused leaves the run without titles
    // rather than with those of an earlier file.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    const int tamanho = record(Retorno[0]).length();
    if (tamanho == 240)
        throw std::runtime_error(Format(
            "O retorno do arquivo de cobrança para o %s não está está disponível para o layout CNAB240",
            {banco.nome}));
    if (tamanho != 400) {
        // Set before the throw, so that a caller who catches the exception finds the layout marked
        // as laOutro. The 240 case above throws with LayoutArquivo unchanged.
        ACobranca.LayoutArquivo = laOutro;
        throw std::runtime_error(Format("Tamanho de registro inválido: %d", {tamanho}));
    }
    ACobranca.LayoutArquivo = laCNAB400;
    LerRetornoCNAB400(ACobranca, Retorno);
    return true;
}

// Gives cob7's shared 400 reader the bank's part: where the file date stands, what to keep from
// the header and how to fill a title. The header step has to run before the first detail step, as
// the second uses what the first has stored.
bool TgbBanco748::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Filled by the header step and read by the detail step. Both lambdas hold it by reference,
    // which works because read() is called on the reader in this same statement, while the
    // variable is still alive.
    std::string cedente;
    return cob7::leitor_400{
        .banco = banco,
        .data_arquivo = [](const record& h) { return h.field(95, 8).date_yyyymmdd(); },
        .header = [&](TgbCobranca& run, const record& h) {
            // Positions 27 and 111 are also where header_748 writes the beneficiary code and the
            // file number.
            cedente = h.text(27, 5);
            run.NumeroArquivo = h.field(111, 7).integer();
        },
        .detalhe = [&cedente](const record& r, TgbTitulo& t, const cob7::cabecalho& c) {
            // The detail table has no row for the beneficiary, so each title gets the code from
            // the header. Neither this field nor LocalPagamento is touched by the rows read
            // afterwards.
            t.Cedente.CodigoCedente = cedente;
            t.LocalPagamento = Trim(c.banco);
            detalhe_retorno.read(r, t);
        },
    }.read(ACobranca, Retorno);
}

// The code is compared exactly as read: "06" is found, "6" is not. A code missing from the table
// gives an empty text, not an error.
std::string TgbBanco748::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    for (const auto& [codigo, texto] : ocorrencias)
        if (sOcorrenciaOriginal == codigo) return texto;
    return {};
}

// Two lookups in one. With Um true, sMotivo is a single code and the answer is its text; with Um
// false it is the whole field, which is cut into pairs that are sent back through this same method
// with Um true.
std::string TgbBanco748::VerificaMotivoRejeicaoComando(std::string_view sMotivo, bool Um)
{
    if (Um) {
        // The code is everything before the first "-" and is compared whole, so "A" finds
        // "A-Aceito" and not the texts of A1 to A8. rejeicoes has exactly as many texts as its
        // declared size; if one is taken out, the size must go down with it, since a leftover
        // entry would be null and no string_view can be made from that.
        for (const std::string_view t : rejeicoes)
            if (t.substr(0, t.find('-')) == sMotivo) return std::string(t);
        // An unknown reason is answered with a general text, whereas an unknown occurrence code
        // gives an empty one.
        return "99-Outros motivos";
    }
    const std::string campo = Trim(sMotivo);
    // A blank field means that no reason was given, so it must end here, before the loop looks up
    // pairs in it.
    if (campo.empty()) return {};
    std::string texto;
    // i is the start of each pair, counted from 1: 1, 3, 5, 7 and 9. "A1B7C6D1H3" gives the texts
    // of A1, B7, C6, D1 and H3 in that order, each with a space before it, so the result begins
    // with a space.
    for (int i = 1; i <= 9; i += 2) {
        const std::string motivo = VerificaMotivoRejeicaoComando(Copy(campo, i, 2), true);
        if (!motivo.empty()) texto += " " + motivo;
    }
    return texto;
}

// Registers just the two entry points by name. The CNAB 400 methods are reached through them, and
// the text lookups through the return table.
void register_TgbBanco748()
{
    runtime::RegisterClass<TgbBanco748>("TgbBanco748", {{"GerarRemessa", &TgbBanco748::GerarRemessa},
                                                        {"LerRetorno", &TgbBanco748::LerRetorno}});
}
