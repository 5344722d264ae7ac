/*
 * Writes and reads the collection files of bank 041, with its record layouts held as tables of
 * position, width, format and value. GerarRemessa chooses the writer by LayoutArquivo: the CNAB
 * 240 one takes bank 001's records and replaces the fields that differ, the CNAB 400 one has its
 * own tables. LerRetorno hands two readers to ler_pelo_tamanho; the CNAB 240 reader is bank 001's,
 * while the CNAB 400 one checks header and structure first and then turns each detail line into a
 * title. The tables are constants shared by all calls, so what varies reaches them through the
 * record's item, run, sequence and total.
 */
#include "collection/banks/gbCob041.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "collection/host/gbLayout.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cob041::P;

namespace {

const char* const codigo_041 = "041";
const char* const nome_041 = "BANRISUL";

// Padded to three digits, so a title whose bank code is given as "41" still equals "041" in the
// checks of both remittances.
std::string banco_do_titulo(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

// ---- CNAB 240 remittance: bank 001's records with the fields of this bank ----

value movimento(const P& r)
{
    // Segments P and Q both take positions 16-17 from here, so the two records of one title carry
    // the same movement code.
    return cob001::movimento_remessa_240(r.item);
}

// Segment P, position 58.
std::string cobranca(const TgbTitulo& t)
{
    // The wallet counts only when the charge type has no case of its own: a simple charge in
    // wallet 17 gives "1", not "7". A wallet that is not a number reads as 0 and also ends as "1".
    switch (t.TipoCobrancaRemessa) {
    case tcrCobrancaSimples: return "1";
    case tcrCobrancaVinculada: return "2";
    case tcrCobrancaCaucionada: return "3";
    case tcrCobrancaDescontada: return "4";
    case tcrCobrancaVendor: return "5";
    default: return StrToIntDef(t.Carteira, 0) == 17 ? "7" : "1";
    }
}

bool com_baixa(const TgbTitulo& t)
{
    // A write-off date left at zero is not later than any real due date, so such a title counts as
    // having none; a write-off equal to the due date does not count either.
    return t.DataVencimento < t.DataBaixa;
}

}  // namespace

namespace cob041 {

// Lists only the fields in which this bank departs from bank 001; a change to bank 001's remaining
// fields therefore reaches this bank's file too. The seven results are matched to the members of
// campos_remessa_240 by position, so their order must follow that struct, and each record is moved
// out of b just once.
cob001::campos_remessa_240 remessa_240()
{
    auto b = cob001::remessa_240();
    // The bank code opens every one of the seven records, so this one field is put into each list;
    // a record left without it would keep bank 001's field there.
    const field<P> banco{1, 3, fixed(codigo_041)};
    return {
        com_diferencas(std::move(b.header_arquivo), {
            banco,
            { 103,  30, alfa,  [](const P&) { return nome_041; } },
            { 164,   3, fixed("103") },
            { 212,  29, blanks },
        }),
        com_diferencas(std::move(b.header_lote), {
            banco,
            { 200,   8, blanks },
        }),
        com_diferencas(std::move(b.segmento_p), {
            banco,
            {  16,   2, raw,   movimento },
            {  38,  10, num,   [](const P& r) { return r.item.NossoNumero; } },
            {  48,  10, blanks },
            {  58,   1, raw,   [](const P& r) { return cobranca(r.item); } },
            { 107,   2, raw,   [](const P& r) {
                  // Only the insurance policy has a code of its own here; the other kinds keep
                  // bank 001's.
                  return r.item.EspecieDocumento == edApoliceSeguro
                             ? std::string("20")
                             : cob001::especie_remessa_240(r.item.EspecieDocumento);
              } },
            // Interest without a date of its own runs from the due date.
            { 119,   8, date("ddmmyyyy"), [](const P& r) -> value {
                  // The amount is tested before the date, so a title with an interest date but no
                  // interest gives no date at all.
                  const TgbTitulo& t = r.item;
                  if (!(t.ValorMoraJuros > Currency())) return {};
                  return t.DataMoraJuros != 0 ? t.DataMoraJuros : t.DataVencimento;
              } },
            { 224,   1, raw,   [](const P& r) { return com_baixa(r.item) ? "1" : "0"; } },
            // Write-off days are a count: one that outgrows the field is refused, never cut.
            { 225,   3, counter, [](const P& r) -> value {
                  // Uses the same test as position 224, so a "1" there comes with a day count and
                  // a "0" with an empty one. Due on 10 March and written off on 25 March gives 15.
                  const TgbTitulo& t = r.item;
                  if (!com_baixa(t)) return {};
                  return IntToStr(DaysBetween(t.DataBaixa, t.DataVencimento));
              } },
            { 230,  10, num,   [](const P&) { return "805076"; } },
            { 240,   1, alfa,  [](const P&) { return "1"; } },
        }),
        com_diferencas(std::move(b.segmento_q), {
            banco,
            {  16,   2, raw,   movimento },
        }),
        com_diferencas(std::move(b.segmento_r), {banco}),
        com_diferencas(std::move(b.trailer_lote), {banco}),
        com_diferencas(std::move(b.trailer_arquivo), {banco}),
    };
}

// The bank's code only goes into the layout names, as in "041 CNAB 240 segmento P". The field
// lists arrive by value and each is moved into its own layout, so the argument is used up here.
layouts_remessa_240::layouts_remessa_240(const std::string& banco, cob001::campos_remessa_240 c)
    : header_arquivo(banco + " CNAB 240 header de arquivo", 240, std::move(c.header_arquivo)),
      header_lote(banco + " CNAB 240 header de lote", 240, std::move(c.header_lote)),
      segmento_p(banco + " CNAB 240 segmento P", 240, std::move(c.segmento_p)),
      segmento_q(banco + " CNAB 240 segmento Q", 240, std::move(c.segmento_q)),
      segmento_r(banco + " CNAB 240 segmento R", 240, std::move(c.segmento_r)),
      trailer_lote(banco + " CNAB 240 trailer de lote", 240, std::move(c.trailer_lote)),
      trailer_arquivo(banco + " CNAB 240 trailer de arquivo", 240, std::move(c.trailer_arquivo))
{
}

// Works for any bank that brings its own layouts, code and name. The code must have its three
// digits, because it is compared with a padded one. Either the file is written and the result is
// true, or an exception leaves; false is never returned. Remessa is cleared first, so a refusal
// for lack of titles also drops the lines it held before.
bool gerar_remessa_240(TgbCobranca& ACobranca, TStringList& Remessa, const layouts_remessa_240& l,
                       const char* codigo, const char* nome)
{
    Remessa.Clear();
    if (ACobranca.Titulos.Count() == 0) throw std::runtime_error("Não há títulos para gerar remessa");
    const remittance_240<TgbTitulo> arquivo{
        .file_header = l.header_arquivo,
        .batch_header = l.header_lote,
        .segments = {{l.segmento_p}, {l.segmento_q},
                     {l.segmento_r, [](const TgbTitulo& t) { return t.ValMulta > Currency(); }}},
        .batch_trailer = l.trailer_lote,
        .file_trailer = l.trailer_arquivo,
        .check = [&](const TgbTitulo& t) {
            // This lambda holds codigo and nome by reference, so arquivo has to stay a local of
            // this call and cannot be made static as in the CNAB 400 writer.
            if (banco_do_titulo(t) != codigo)
                throw std::runtime_error(Format("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                                {t.NossoNumero, codigo, nome}));
        },
    };
    arquivo.write(ACobranca, Remessa);
    return true;
}

}  // namespace cob041

namespace {

// Built once and then only read, so the merge with bank 001's fields is not repeated for each
// file.
const cob041::layouts_remessa_240 remessa_240_041{codigo_041, cob041::remessa_240()};

// ---- CNAB 400 remittance ----

// The wallets whose details carry no document type, interest flag or fine in tenths.
bool especial(const TgbTitulo& t)
{
    // Exact one-letter, upper-case matches. Wallet "N" is in this group but not in com_bloco, so
    // its details follow the special rules while its header keeps the wallet block blank.
    return t.Carteira == "N" || t.Carteira == "R" || t.Carteira == "S" || t.Carteira == "X";
}

// The header's wallet block, from the first title: "8808" and "X" outside production.
bool com_bloco(const P& r)
{
    const std::string& c = r.item.Carteira;
    return c == "R" || c == "S" || c == "X";
}

bool producao(const P& r)
{
    // Decided by the run and not by the title, so every movement type other than tmRemessa counts
    // as outside production.
    return r.run.TipoMovimento == tmRemessa;
}

// A whole number of the value times Fator (10 or 1000), half to the even one.
std::int64_t vezes(Currency v, std::int64_t fator)
{
    // Currency holds ten-thousandths, so the divisor is what remains after the factor: 1000 for
    // tenths, 10 for thousandths. 2.25 times 10 is raw 22500, quotient 22 and remainder 500, an
    // exact half on an even number, which stays 22; 2.35 gives 23 and the same half, and goes up
    // to 24. The factor must divide 10000, and the value must not be negative, since the rounding
    // only ever adds one; multa_400 calls it only for values above zero.
    const std::int64_t divisor = 10000 / fator;
    const std::int64_t raw = v.raw();
    std::int64_t q = raw / divisor;
    const std::int64_t resto = raw % divisor;
    if (2 * resto > divisor || (2 * resto == divisor && q % 2 != 0)) ++q;
    return q;
}

// Positions 322-326: a percentage with three decimals on the special wallets, otherwise tenths
// and the day count; a value that outgrows its digits fails the record rather than shift it.
std::string multa_400(const TgbTitulo& t)
{
    // A number with too many digits is returned whole. The raw field at 322 then gets more than
    // its five characters, which is what makes the record fail instead of losing leading digits.
    auto digitos = [](std::int64_t n, int w) {
        const std::string s = IntToStr(n);
        return static_cast<int>(s.size()) > w ? s : PreencherCampo(s, w, false, '0');
    };
    // The field is raw and gets no padding, so the absence of a fine must itself be five
    // characters long.
    if (!(t.ValMulta > Currency())) return std::string(5, ' ');
    // A fine of 2% in wallet "X" is 2000 thousandths and prints "02000".
    if (especial(t)) return digitos(vezes(t.ValMulta, 1000), 5);
    // The same 2% with 5 days in another wallet is 20 tenths and prints "020" + "05" = "02005". A
    // fine of 100% is 1000 tenths, four digits for three places, so the text has six characters
    // and the record is refused.
    return digitos(vezes(t.ValMulta, 10), 3) + digitos(t.DataMulta, 2);
}

// Zero stands for no protest, and the result is negative when the protest date lies before the due
// date; both callers therefore test for more than zero.
std::int64_t dias_protesto_400(const TgbTitulo& t)
{
    if (!(t.DataProtesto > 0)) return 0;
    // Each date loses its time of day before the subtraction, so whole calendar days are counted:
    // due on the 10th at 18:00 and protest on the 15th at 09:00 gives 5, while cutting the
    // difference of 4.6 would give 4.
    return Trunc(t.DataProtesto) - Trunc(t.DataVencimento);
}

// Rows join without gaps: each starts where the one before ends, and the last closes at 400. A
// changed width moves every later start. The item is the first title, so beneficiary, date and
// wallet block come from it and speak for the whole file.
const record_layout<P> header_400{"041 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,   9, fixed("01REMESSA") },
    {  10,  17, blanks },
    {  27,   4, num,   [](const P& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  31,   9, num,   [](const P& r) { return r.item.Cedente.CodigoCedente; } },
    {  40,   7, blanks },
    {  47,  30, alfa,  [](const P& r) { return r.item.Cedente.Nome; } },
    {  77,  11, alfa,  [](const P&) { return "041BANRISUL"; } },
    {  88,   7, blanks },
    {  95,   6, date("ddmmyy"), [](const P& r) { return r.item.DataProcessamento; } },
    { 101,   9, blanks },
    { 110,   4, alfa,  [](const P& r) -> value {
          if (!com_bloco(r)) return {};
          return std::string(producao(r) ? "0808" : "8808");
      } },
    { 114,   1, blanks },
    { 115,   1, alfa,  [](const P& r) -> value {
          if (!com_bloco(r)) return {};
          return std::string(producao(r) ? "P" : "X");
      } },
    { 116,   1, blanks },
    { 117,  10, raw,   [](const P& r) {
          // A raw field takes its text as it stands, so both branches supply the ten characters
          // themselves.
          return com_bloco(r) ? PreencherCampo(r.item.VariacaoCarteira, 10, false, '0') : std::string(10, ' ');
      } },
    { 127, 268, blanks },
    { 395,   6, fixed("000001") },
}};

// Some fields only make sense in pairs and share one condition: 157 and 370 the protest days, 159
// and 322 the fine, 161 and 162 the interest. Change both sides of a pair together, or the
// instruction code and its value will contradict each other.
const record_layout<P> detalhe_400{"041 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,  16, blanks },
    {  18,   4, num,   [](const P& r) { return r.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  22,   9, num,   [](const P& r) { return r.item.Cedente.CodigoCedente; } },
    {  31,   7, blanks },
    {  38,  25, alfa,  [](const P& r) { return r.item.NumeroDocumento; } },
    {  63,  10, num,   [](const P& r) { return r.item.NossoNumero; } },
    {  73,  32, alfa,  [](const P& r) { return r.run.Mensagem1; } },
    { 105,   3, blanks },
    { 108,   1, fixed("1") },
    // Two characters, as the title gives them: any other length fails the record.
    { 109,   2, raw,   [](const P& r) { return r.item.TipoOcorrenciaInt; } },
    { 111,  10, alfa,  [](const P& r) { return r.item.SeuNumero; } },
    { 121,   6, date("ddmmyy"), [](const P& r) { return r.item.DataVencimento; } },
    { 127,  13, cents, [](const P& r) { return r.item.ValorDocumento; } },
    { 140,   3, fixed("041") },
    { 143,   5, blanks },
    { 148,   2, alfa,  [](const P& r) -> value {
          // Special wallets leave the type blank; elsewhere "04" goes with a slip issued by the
          // bank and "08" with any other way of issuing it.
          if (especial(r.item)) return {};
          return std::string(r.item.EmissaoBoleto == ebBancoEmite ? "04" : "08");
      } },
    { 150,   1, alfa,  [](const P& r) { return r.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 151,   6, date("ddmmyy"), [](const P& r) { return r.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& r) { return dias_protesto_400(r.item) > 0 ? "09" : "23"; } },
    { 159,   2, alfa,  [](const P& r) { return r.item.ValMulta > Currency() ? "18" : ""; } },
    { 161,   1, alfa,  [](const P& r) {
          return r.item.ValorMoraJuros > Currency() && !especial(r.item) ? "0" : "";
      } },
    { 162,  12, cents, [](const P& r) -> value {
          // The same condition as the flag at 161, so the "0" there and the amount here are
          // present or absent together.
          if (r.item.ValorMoraJuros > Currency() && !especial(r.item)) return r.item.ValorMoraJuros;
          return {};
      } },
    { 174,   6, date("ddmmyy"), [](const P& r) -> value {
          // A zero date means none was set and gives an empty value, so that day zero is not
          // written as if it were a real date. The discount amount at 180 does not depend on it.
          if (r.item.DataDesconto != 0) return r.item.DataDesconto;
          return {};
      } },
    { 180,  13, cents, [](const P& r) { return r.item.ValorDesconto; } },
    { 193,  13, cents, [](const P& r) { return r.item.ValorIOF; } },
    { 206,  13, cents, [](const P& r) { return r.item.ValorAbatimento; } },
    { 219,   2, num,   [](const P& r) { return inscricao(r.item.Sacado.TipoInscricao, "01", "02", "03"); } },
    { 221,  14, num,   [](const P& r) { return r.item.Sacado.NumeroCPFCGC; } },
    { 235,  35, alfa,  [](const P& r) { return r.item.Sacado.Nome; } },
    { 270,   5, blanks },
    { 275,  40, alfa,  [](const P& r) {
          // The comma and the blank are written even when the parts around them are empty: "Rua
          // A", number "10" and no complement give "Rua A,10 ".
          const TgbEndereco& e = r.item.Sacado.Endereco;
          return Trim(e.Rua) + "," + Trim(e.Numero) + " " + Trim(e.Complemento);
      } },
    { 315,   7, blanks },
    { 322,   5, raw,   [](const P& r) { return multa_400(r.item); } },
    { 327,   8, alfa_zeros, [](const P& r) { return r.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& r) { return r.item.Sacado.Endereco.Cidade; } },
    { 350,   2, num_blanks, [](const P& r) { return r.item.Sacado.Endereco.Estado(); } },
    { 352,   4, fixed("0000") },
    { 356,   1, blanks },
    { 357,  13, fixed("0000000000000") },
    // Days that do not fit are refused, never cut to their last digits.
    { 370,   2, num,   [](const P& r) -> value {
          // Five days give "09" at 157 and 5 here; with no days, or a protest date before the due
          // date, 157 has "23" and this value stays empty.
          const std::int64_t d = dias_protesto_400(r.item);
          if (d <= 0) return {};
          return dias_de_protesto(d);
      } },
    { 372,  23, blanks },
    { 395,   6, counter, [](const P& r) { return IntToStr(r.sequence); } },
}};

// The total in ten-thousandths when the first title is of wallet "A".
const record_layout<P> trailer_400{"041 CNAB 400 trailer", 400, {
    {   1,   1, fixed("9") },
    {   2,  26, blanks },
    {  28,  13, cents, [](const P& r) { return r.item.Carteira == "A" ? r.file_total * 100 : r.file_total; } },
    {  41, 354, blanks },
    { 395,   6, counter, [](const P& r) { return IntToStr(r.sequence); } },
}};

// ---- texts of the return codes ----

const auto ocorrencias = std::to_array<const char*>({
    "02 – Confirmação de entrada", "03 – Entrada rejeitada",
    "04 – Baixa de título liquidado por edital", "06 – Liquidação normal",
    "07 – Liquidação parcial", "08 – Baixa por pagamento, liquidação pelo saldo",
    "09 – Devolução automática", "10 – Baixado conforme instruções", "11 – Arquivo levantamento",
    "12 – Concessão de abatimento", "13 – Cancelamento de abatimento", "14 – Vencimento alterado",
    "15 – Pagamento em cartório", "16 – Alteração de dados (*)", "18 – Alteração de instruções (*)",
    "19 – Confirmação de instrução protesto", "20 – Confirmação de instrução para sustar protesto",
    "21 – Aguardando autorização para protesto por edital",
    "22 – Protesto sustado por alteração de vencimento e prazo de cartório",
    "23 – Confirmação da entrada em cartório", "24 – Alterações de dados do sacador",
    "25 – Devolução, liquidado anteriormente", "26 – Devolvido pelo cartório – erro de informação.",
    "30 – cobrança a creditar (liquidação em trânsito) (**)",
    "31 – Título em trânsito pago em cartório (**)",
    "32 – Reembolso e transferência Desconto e Vendor ou carteira em garantia",
    "33 – Reembolso e devolução Desconto e Vendor", "34 – Reembolso não efetuado por falta de saldo",
    "40 – Baixa de títulos protestados (**)", "41 – Despesa de aponte. (**)",
    "42 – Alteração de título", "43 – Relação de títulos", "44 – Manutenção mensal",
    "45 – Sustação de cartório e envio de título a cartório",
    "46 – Fornecimento de formulário pré-impresso", "47 – Confirmação de entrada – Pagador DDA (**)",
    "68 – Acerto dos dados do rateio de crédito", "69 – Cancelamento dos dados do rateio",
});

// An entry has no key besides the number at the start of its text, and the list has gaps (02 is
// followed by 04), so a new text must begin with its own two digits. The array takes its size from
// the list.
const auto motivos_400 = std::to_array<const char*>({
    "01-Código do Banco inválido", "02-Agência/Conta/Número de Controle - Inválido Cobrança Pertilhada",
    "04-Código do movimento não permitido para a carteira", "05-Código do movimento inválido",
    "08-Nosso Número inválido", "09-Nosso Número duplicado", "10-Carteira Inválida",
    "15-Caracteristicas da cobrança incompatíveis", "16-Data de vencimento inválida",
    "17-Data de vencimento anterior a data de emissão", "18-Vencimento fora do prazo de operação",
    "20-Valor do Título inválido", "21-Espécie do título inválida", "23-Aceite Inválido",
    "24-Data de Emissão Inválida", "25-Data de emissão posterior a data de processamento",
    "26-Código de juros de mora inválido", "27-Valor/taxa de juros de mora inválido",
    "28-Código do desconto inválido", "29-Valor do desconto maior ou igual ao valor do titulo",
    "30-Desconto a conceder não confere", "32-Valor do IOF inválido",
    "33-Valor do abatimento inválido", "34-Valor do abatimento maior ou igual ao valor do título",
    "37-Código para protesto inválido", "38-Prazo para protesto inválido",
    "39-Pedido de protesto não permitido para o título", "40-Título com ordem de protesto emitida",
    "41-Pedido de cancelamento/sustação de protesto inválido",
    "42-Código para baixa/devoluçao ou instrução inválido", "43-Prazo para baixa/devolução inválido",
    "44-Código da moeda inválido", "45-Nome do sacado inválido ou alteração do sacado não permitida",
    "46-Tipo/número de incrição do sacado inválido",
    "47-Endereço não informado ou alteração de endereço não permitida",
    "48-CEP inválido ou alteração de CEP não permitida",
    "49-CEP sem praça de cobrança ou alteração de cidade não permitida",
    "50-CEP referente a um Banco Correspondente",
    "52-Unidade de Federação inválida ou alteração de UF não permitida",
    "53-Tipo/Número de inscrição do Sacador/Avalista inválida", "54-Sacador/Avalista não informado",
    "57-Código da multa inválido", "58-Data da multa inválida", "59-Valor/percentual da multa inválido",
    "60-Movimento para titulo não cadastrado", "62-Tipo de impressao inválido",
    "63-Entrada para título já cadastrado", "79-Data de juros de mora inválido",
    "80-Data do desconto inválida", "86-Seu número inválido",
});

// Covers fewer codes than the texts do: 04 and 16, for example, have a description but fall under
// other occurrences here. Such a title still carries its original code and text, so nothing is
// lost to the caller.
TTipoOcorrencia ocorrencia_400(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 6: return toRetornoLiquidado;
    case 7: return toRetornoLiquidadoParcialmente;
    case 8: return toRetornoLiquidadoPorConta;
    case 9:
    case 10: return toRetornoBaixado;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 15: return toRetornoLiquidadoEmCartorio;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoProtestoSustado;
    case 23: return toRetornoEncaminhadoACartorio;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Every line between the header and the trailer is a detail, whatever its first character.
const return_layout<TgbTitulo> detalhe_400_retorno{"041 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.trimmed(); } },
    {  63,  10, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The original code is stored first because the description is looked up from the stored
          // field; the kind is worked out from the number in the same two characters.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco041::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = ocorrencia_400(cnab::numero_do_codigo(v));
      } },
    // No separate credit date in this layout: the credit is the occurrence's day.
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // The credit date is copied from the title, so it must come after the occurrence date is
          // set; the other way round it would get the previous value of the field.
          t.DataOcorrencia = v.date_ddmmyy();
          t.DataCredito = t.DataOcorrencia;
      } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 189,  13, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 202,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    { 383,   2, [](TgbTitulo& t, const cut& v) {
          // As with the occurrence, the stored code feeds the lookup, so this assignment has to
          // stay ahead of the next one.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco041::VerificaMotivoRejeicaoComando(t.MotivoRejeicaoComando);
      } },
}};

// Handed to the header check as a function, so the message is only put together when the check
// asks for it.
std::string nao_e_do_banco()
{
    return Format("Este não é um retorno de cobrança do banco %s - %s", {codigo_041, nome_041});
}

}  // namespace

// ---- entry points ----

bool TgbBanco041::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // A layout other than these two gives false and leaves Remessa untouched, whereas a missing
    // title or one of another bank raises an exception; callers have to deal with both.
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(ACobranca, Remessa);
    default: return false;
    }
}

bool TgbBanco041::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The readers are wrapped in lambdas, so neither starts until ler_pelo_tamanho calls it. The
    // LayoutArquivo that steers GerarRemessa is not looked at here.
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetornoCNAB240(ACobranca, Retorno); },
                            [&] { return LerRetornoCNAB400(ACobranca, Retorno); });
}

// ---- remittances ----

bool TgbBanco041::GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return cob041::gerar_remessa_240(ACobranca, Remessa, remessa_240_041, codigo_041, nome_041);
}

bool TgbBanco041::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Cleared before the test for titles, so after a refusal the caller does not find the lines of
    // an earlier file.
    Remessa.Clear();
    // The header is the first title's: without one there is no file.
    if (ACobranca.Titulos.Count() == 0) throw std::runtime_error("Não há títulos para gerar remessa");
    // Built on the first call and reused by later ones. That works because the lambdas capture
    // nothing and the three layouts live as long as the program; a lambda that captured ACobranca
    // would go on pointing to the first call's object.
    static const remittance_400<TgbTitulo> arquivo{
        .header = header_400,
        .details = {{detalhe_400}},
        .trailer = trailer_400,
        .check = [](const TgbTitulo& t) {
            if (banco_do_titulo(t) != codigo_041)
                throw std::runtime_error(
                    Format("Titulo não pertence ao banco %s - %s", {codigo_041, nome_041}));
        },
        .amount = [](const TgbTitulo& t) { return t.ValorDocumento; },
    };
    arquivo.write(ACobranca, Remessa);
    return true;
}

// ---- returns ----

bool TgbBanco041::LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The reading is bank 001's; this bank supplies its code, its name and the function that turns
    // an occurrence code into text.
    return ler_retorno_240_001(ACobranca, Retorno, codigo_041, nome_041, &VerificaOcorrenciaOriginal);
}

bool TgbBanco041::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    primeiro_registro<TgbTitulo>(ACobranca, Retorno, 400);
    const file_lines f(Retorno, 400);
    // The file type and the bank code are checked before any header field goes into ACobranca.
    f.check_headers({{1, 1, 19, "02RETORNO01COBRANCA", [&] {
                          return ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB400";
                      }},
                     {1, 77, 3, codigo_041, nao_e_do_banco}});
    const record header = f.line(0);
    const std::string empresa = header.field(47, 30).trimmed();
    const std::string banco = header.text(77, 3);
    ACobranca.DataArquivo = header.field(95, 6).date_ddmmyy();
    ACobranca.NumeroArquivo = cnab::inteiro_ou_zero(header.field(386, 9));
    ACobranca.LayoutArquivo = laCNAB400;
    // A detail may begin with any character; the trailer and the line numbers still show a file
    // that lost or repeated lines.
    static const std::string qualquer_tipo = [] {
        // Holds the 255 byte values from 1 to 255, which is how any first character but the zero
        // byte is allowed. The counter is an int because an unsigned char could never reach 256
        // and the loop would not end.
        std::string tipos;
        for (int c = 1; c < 256; ++c) tipos += static_cast<char>(c);
        return tipos;
    }();
    // Runs after the file's date, number and layout are set but before the first title is added,
    // so a file refused here adds no title in the loop below.
    check_structure_400(f, '1', qualquer_tipo);

    // One title is filled again for every line. The setters of detalhe_400_retorno assign without
    // a condition, blanks and zeros included, which keeps values of one line from showing up in
    // the next; a new setter has to do the same.
    TgbTitulo titulo;
    for (int i = 1; i < f.count() - 1; ++i) {
        titulo.Cedente.Nome = empresa;
        titulo.Cedente.ContaBancaria.Banco.SetCodigo(banco);
        titulo.LocalPagamento = Trim(banco);
        detalhe_400_retorno.read(f.line(i), titulo);
        ACobranca.Titulos.Add(titulo);
    }
    return true;
}

// ---- texts ----

std::string TgbBanco041::VerificaOcorrenciaOriginal(std::string_view sOcorrencia)
{
    // Two blanks are the field's full width with nothing in it, and give an empty text without a
    // lookup.
    if (sOcorrencia == "  ") return {};
    return texto_do_codigo(ocorrencias, sOcorrencia);
}

std::string TgbBanco041::VerificaMotivoRejeicaoComando(std::string_view sMotivo)
{
    // Tested before the lookup, because a blank reason would otherwise come out as "99-Outros
    // motivos" on titles that were not rejected.
    if (sMotivo == "  ") return {};
    // The lookup goes by number: "20" finds "20-Valor do Título inválido", while "03", which has
    // no entry, finds nothing and gets the general text.
    const std::string texto = texto_do_numero(motivos_400, cnab::numero_do_codigo(sMotivo));
    return texto.empty() ? std::string("99-Outros motivos") : texto;
}

void register_TgbBanco041()
{
    // Only the two entry points are registered by name; the readers and writers for each layout
    // are reached through them.
    runtime::RegisterClass<TgbBanco041>("TgbBanco041", {{"GerarRemessa", &TgbBanco041::GerarRemessa},
                                                        {"LerRetorno", &TgbBanco041::LerRetorno}});
}
