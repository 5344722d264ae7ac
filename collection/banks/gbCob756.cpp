/*
 * Computes the check digit of bank 756's title number, and writes and reads its CNAB 400 and CNAB
 * 240 files. The 240 format has two forms in each direction, the bank's own and one through Banco
 * do Brasil, chosen by CobrancaBancoVinculado. The formats are tables built at start-up, several
 * of the 240 ones from bank 001's with this bank's fields laid over them, so a table must stand
 * below those it is built from. Shared writers and readers run most of the formats; the Banco do
 * Brasil pair is put together step by step here.
 */
#include "collection/banks/gbCob756.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collection/banks/gbCob001.h"
#include "collection/banks/gbCob033.h"
#include "collection/banks/gbCob041.h"
#include "runtime/class_registry.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using cob7::P;

namespace {

// Defined ahead of the tables, which take codigo_756 while they are being built; do_banco_240 also
// compares a title's bank with it.
const char* const codigo_756 = TgbBanco756::banco.codigo;
const char* const nome_756 = TgbBanco756::banco.nome;

// Names the title by both of its numbers, so that it can be found among many. Used for a movement
// that has no code through Banco do Brasil.
std::string ocorrencia_invalida(const TgbTitulo& t)
{
    return Format("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                  {t.NossoNumero, t.SeuNumero});
}

// A zero or negative amount counts as no discount. The CNAB 400 detail uses this to decide whether
// it gives a discount date.
bool com_desconto(const TgbTitulo& t)
{
    return t.ValorDesconto > Currency();
}

// Decides, in both forms of segment P, the interest code at 118 and what follows it at 119, so
// that the two agree.
bool com_juros(const TgbTitulo& t)
{
    return t.ValorMoraJuros > Currency();
}

}  // namespace

// ---- the slip ----

std::string TgbBanco756::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    // Over the number as stored, from its last digit: weights 3, 7, 9, 1 and again.
    static constexpr int pesos[] = {3, 7, 9, 1};
    // Each character goes through StrToInt by itself, so the number has to consist of digits. For
    // "12345" the sum is 5*3 + 4*7 + 3*9 + 2*1 + 1*3 = 75; the fifth digit from the end starts
    // again with weight 3. An empty number sums to 0 and gives "0".
    const std::string& numero = ATitulo.NossoNumero;
    std::int64_t soma = 0;
    for (std::size_t i = 0; i < numero.size(); ++i)
        soma += StrToInt(std::string(1, numero[numero.size() - 1 - i])) * pesos[i % 4];
    const std::int64_t resto = soma % 11;
    // With the sum 75 the remainder is 9 and the digit 11 - 9 = 2. Remainders 0 and 1 would give
    // 11 and 10, which do not fit in one digit, so both become "0".
    return resto <= 1 ? std::string("0") : IntToStr(11 - resto);
}

// ---- choice of layout ----

namespace {

// Only the exact text: the host lets "bb" through as well, and the bank's own files take it.
bool pelo_banco_do_brasil(const TgbCobranca& run)
{
    return run.CobrancaBancoVinculado == "BB";
}

}  // namespace

// Goes by the layout first, and by the linked bank just for CNAB 240: a 400 file is written the
// same way with or without Banco do Brasil. Any other layout gives false and leaves Remessa alone.
bool TgbBanco756::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240:
        return pelo_banco_do_brasil(ACobranca) ? GerarRemessaCNAB240_BB(ACobranca, Remessa)
                                               : GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(ACobranca, Remessa);
    default: return false;
    }
}

// The record length of the file picks the reader. It cannot tell the two 240 forms apart, so
// CobrancaBancoVinculado has to be set before the call. The result is true whenever no exception
// is thrown.
bool TgbBanco756::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    ler_pelo_tamanho(
        ACobranca, Retorno,
        [&] {
            return pelo_banco_do_brasil(ACobranca) ? LerRetornoCNAB240_BB(ACobranca, Retorno)
                                                   : LerRetornoCNAB240(ACobranca, Retorno);
        },
        [&] { return LerRetornoCNAB400(ACobranca, Retorno); });
    return true;
}

// ---- CNAB 400 remittance ----

namespace {

// An amount with its four decimals as digits, at least six of them: one that needs more (from
// 100.00 on) or a sign fails the record instead of shifting it.
std::string quatro_decimais(Currency v)
{
    constexpr std::size_t largura = 6;
    // raw() counts in ten-thousandths, so its digits are the amount with four decimals: 1.50 is
    // 15000, padded to "015000", while 100.00 is 1000000 and already seven long.
    const std::int64_t r = v.raw();
    std::string digitos = std::to_string(r);
    // The sign is cut from the text and not removed by negating r, which would overflow for the
    // lowest 64-bit value. It goes back in front after the padding, so -1.50 gives "-015000", one
    // character too many for its row.
    if (r < 0) digitos.erase(0, 1);
    if (digitos.size() < largura) digitos.insert(0, largura - digitos.size(), '0');
    return r < 0 ? "-" + digitos : digitos;
}

// Asked both for the instruction at 157 and for the amount at 167, so "01" goes with a fine and
// "00" with zeros.
bool com_multa(const TgbTitulo& t)
{
    return t.ValMulta > Currency();
}

// Fills position 392. The term is worked out from two dates: due on 10 May with protest on 15 May
// gives 5 days, which dias_de_protesto turns into text. A title without a protest date gives "00"
// before the due date is looked at.
std::string dias_protesto_400(const TgbTitulo& t)
{
    if (t.DataProtesto <= 0) return "00";
    return dias_de_protesto(DaysBetween(t.DataProtesto, t.DataVencimento));
}

// The rows follow on without a gap up to 394, and cob7::sequencial() closes the record from 395.
// The beneficiary comes from the title passed as the item, the file's date and number from the
// run.
const record_layout<P> header_400{"756 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    // One byte in the bank's code page: the record keeps its 400 positions.
    {  12,   8, fixed("COBRANÇA") },
    {  20,   7, blanks },
    {  27,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  31,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  32,   8, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  40,   1, num,   [](const P& p) { return p.item.Cedente.DigitoCodigoCedente; } },
    {  41,   6, blanks },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,  18, fixed("756BANCOOBCED     ") },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 101,   7, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 108, 287, blanks },
    cob7::sequencial(),
}};

// The rows follow on without a gap, so no width can change alone. Amounts take two forms: cents
// rows of 13 for document and discount, and the six-digit texts of quatro_decimais for interest
// and fine. The beneficiary's CPF/CNPJ at 4, NossoNumero at 63 and Carteira at 107 stand where
// detalhe_400_retorno reads them back.
const record_layout<P> detalhe_400{"756 CNAB 400 detalhe", 400, {
    {   1,   1, fixed("1") },
    {   2,   2, num,   [](const P& p) { return cob7::inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  22,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    {  23,   9, num,   [](const P& p) {
           // Joined as text, not added: account "12345" and digit "6" give "123456", one number
           // for the nine positions. The return table reads the same nine as eight for the account
           // and one for the digit.
           return p.item.Cedente.ContaBancaria.NumeroConta + p.item.Cedente.ContaBancaria.DigitoConta;
       } },
    {  32,   6, zeros },
    {  38,  25, blanks },
    {  63,  12, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  75,   2, fixed("01") },
    {  77,   2, fixed("00") },
    {  79,   7, blanks },
    {  86,   3, fixed("000") },
    {  89,   1, fixed("0") },
    {  90,   5, fixed("00000") },
    {  95,   1, fixed("0") },
    {  96,   6, zeros },
    { 102,   4, blanks },
    { 106,   1, raw,   [](const P& p) { return p.item.EmissaoBoleto == ebClienteEmite ? "2" : "1"; } },
    { 107,   2, num,   [](const P& p) { return p.item.Carteira; } },
    { 109,   2, fixed("01") },
    { 111,  10, num_blanks, [](const P& p) { return p.item.SeuNumero; } },
    { 121,   6, date("ddmmyy"), [](const P& p) { return p.item.DataVencimento; } },
    { 127,  13, cents, [](const P& p) { return p.item.ValorDocumento; } },
    { 140,   3, fixed("756") },
    { 143,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    { 147,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoAgencia; } },
    { 148,   2, fixed("01") },
    { 150,   1, fixed("0") },
    { 151,   6, date("ddmmyy"), [](const P& p) { return p.item.DataDocumento; } },
    { 157,   2, raw,   [](const P& p) { return com_multa(p.item) ? "01" : "00"; } },
    { 159,   2, fixed("00") },
    { 161,   6, raw,   [](const P& p) { return quatro_decimais(p.item.ValorMoraJuros); } },
    { 167,   6, raw,   [](const P& p) {
           // Without a fine the amount is not formatted at all, so a negative ValMulta gives zeros
           // here, while a negative interest at 161 comes out too long and fails the record.
           return com_multa(p.item) ? quatro_decimais(p.item.ValMulta) : std::string("000000");
       } },
    { 173,   1, fixed("2") },
    { 174,   6, date("ddmmyy"), [](const P& p) -> value {
           // The due date serves as the discount date; the title's own DataDesconto is not looked
           // at. Without a discount, an empty value goes to the date format in place of a date.
           if (com_desconto(p.item)) return p.item.DataVencimento;
           return {};
       } },
    { 180,  13, cents, [](const P& p) { return p.item.ValorDesconto; } },
    { 193,   1, fixed("9") },
    { 194,  12, zeros },
    { 206,  13, zeros },
    { 219,   2, raw,   [](const P& p) { return cob7::inscricao(p.item.Sacado.TipoInscricao); } },
    { 221,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 275,  37, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Rua; } },
    { 312,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Bairro; } },
    { 327,   8, num,   [](const P& p) { return p.item.Sacado.Endereco.CEP(); } },
    { 335,  15, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Cidade; } },
    { 350,   2, alfa,  [](const P& p) { return p.item.Sacado.Endereco.Estado(); } },
    { 352,  40, blanks },
    { 392,   2, raw,   [](const P& p) { return dias_protesto_400(p.item); } },
    { 394,   1, blanks },
    cob7::sequencial(),
}};

// The trailer has nothing of this bank's own, so cob7's rows are used as they are.
const record_layout<P> trailer_400{"756 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

// The result says just that no exception came: a record that fails its checks is not reported
// through the bool.
bool TgbBanco756::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_400, {{detalhe_400}}, trailer_400);
    return true;
}

// ---- CNAB 400 return ----

namespace {

// Codes 9 and 10 become the same type, and their texts in ocorrencias_400 still tell them apart. A
// code with no case, such as 4, is taken as toRetornoOutrasOcorrencias rather than refused.
TTipoOcorrencia ocorrencia_400(int codigo)
{
    switch (codigo) {
    case 2: return toRetornoEntradaTitulo;
    case 3: return toRetornoRegistroRecusado;
    case 5: return toRetornoLiquidadoSemRegistro;
    case 6: return toRetornoLiquidado;
    case 7: return toRetornoLiquidadoPorConta;
    case 8: return toRetornoLiquidadoSaldoRestante;
    case 9:
    case 10: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    default: return toRetornoOutrasOcorrencias;
    }
}

// Each text begins with its code; 07 and 08 have none.
const auto ocorrencias_400 = std::to_array<const char*>({
    "02-ENTRADA CONFIRMADA", "03-TRANSAÇÃO REJEITADA", "05-LIQUIDACAO SEM REGISTRO",
    "06-LIQUIDAÇÃO NORMAL", "09-BAIXA DE TITULO", "10-BAIXA SOLICITADA", "11-Em Ser (a vencer)",
});

// The number in front of each text is the key by which texto_do_numero finds it, so it must stay
// there. The positions in brackets refer to the remittance: the 121 given with code 27, for
// example, is where detalhe_400 writes the due date.
const auto motivos_400 = std::to_array<const char*>({
    "16-Id.registro de dados diferente de 1 (pos 1)", "22-Número bancário inválido (pos 63)",
    "24-Código de carteira inválido (pos 108)", "25-Id.ocorrência inválido (pos.109)",
    "26-Seu número inválido (pos 111)", "27-Data de vencimento inválida (pos 121)",
    "28-Valor do título inválido (pos 127)", "29-Banco cobrador inválido (pos 140)",
    "31-Espécie de título inválida (pos 148)", "32-Código de aceite diferente de N (pos 150)",
    "33-Data de emissão inválida (pos 151)", "34-Código de instrução inválido (pos 157)",
    "41-Id.inscrição sacado inválida (pos 219)", "43-Falta nome do sacado (pos 235)",
    "44-Falta endereço do sacado (pos 275)", "46-Cep inválido (pos 330)",
    "47-Falta Cidade do sacado (pos 335)", "48-Falta sigla da UF do sacado (pos 350)",
    "49-Sigla UF incompatível com o CEP", "50-Número de seq. de dados inválida (pos 395)",
    "52-Id.de trailler diferente de 9", "53-Erro de sequência do trailler (pos 395)",
    "57-Carteira incompatível (pos 108)", "58-Dias de instrução inválidos (pos 159)",
    "62-Valor do desconto maior que o valor do título", "63-Data do desconto inválida na inclusão",
    "68-Alteração inválida (título caucionado)", "69-Data desconto inválida na alteração",
    "71-Alteração para título não cadastrado", "74-Alteração para título já baixado",
    "75-Alteração para título já pago", "76-Instrução para protesto de título já em cartório",
    "78-Alteração de vencimento inválida", "79-Alteração para desc.por antecipação inválida",
    "80-Data de instrução de desconto inválida", "81-Inclusão de título já cadastrado",
    "84-Conta informada inválida", "89-Tipo de moeda inválida (pos 394)",
    "90-Prorrogação não permitida", "91-Data para pagto. sem juros inválida (pos 386)",
    "93-Alteração para título já protestado", "94-Abatimento maior que o valor líquido (pos 206)",
    "95-Vencimento não informado na alteração", "96-Alteração com vencimento menor que o atual",
    "97-Falta data de desconto em alteração desta data. Mantendo o vencimento original",
});

// Here the beneficiary's registration number, agency and account are read from each detail, so
// nothing has to be carried over from the header as bank 748's reader does.
const return_layout<TgbTitulo> detalhe_400_retorno{"756 CNAB 400 retorno detalhe", 400, {
    {   2,   2, [](TgbTitulo& t, const cut& v) { t.Cedente.TipoInscricao = inscricao_lida(v, "01", "02"); } },
    {   4,  14, [](TgbTitulo& t, const cut& v) { t.Cedente.NumeroCPFCGC = v.text(); } },
    {  18,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.trimmed(); } },
    {  23,   8, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.NumeroConta = v.trimmed(); } },
    {  31,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    {  38,  25, [](TgbTitulo& t, const cut& v) { t.NumeroDocumento = v.text(); } },
    {  63,  12, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 107,   2, [](TgbTitulo& t, const cut& v) { t.Carteira = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // Stored before the lookup below reads it back from the title. The type does not depend
          // on the text: 07 and 08 get a type although ocorrencias_400 has no entry for them.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco756::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = ocorrencia_400(cnab::numero_do_codigo(v));
      } },
    { 111,   6, [](TgbTitulo& t, const cut& v) {
          // One date serves for both fields, as the table has no separate row for the credit.
          // DataCredito copies what was just read, so the order of the two lines matters.
          t.DataOcorrencia = v.date_ddmmyy();
          t.DataCredito = t.DataOcorrencia;
      } },
    { 117,  10, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 153,  13, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 182,   7, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    { 215,  13, [](TgbTitulo& t, const cut& v) { t.ValorIOF = v.cents(); } },
    { 228,  13, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = v.cents(); } },
    { 241,  13, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = v.cents(); } },
    { 254,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 267,  13, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = v.cents(); } },
}};

}  // namespace

// A record of another kind among the details is refused, not passed over: it would drop a title.
bool TgbBanco756::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The detail step takes no notice of the header, since each detail carries its own
    // beneficiary. Kind "5" is the exception to the refusal of other records: it is passed over
    // without giving a title.
    return cob7::leitor_400{
        .banco = banco,
        .sem_acentos = true,
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) { detalhe_400_retorno.read(r, t); },
        .passados = "5",
    }.read(ACobranca, Retorno);
}

// Looks in the texts of the 400 format, whose codes are not those of the 240 returns; those set
// the type from the code and look up no text here.
std::string TgbBanco756::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return texto_do_codigo_lido(ocorrencias_400, sOcorrenciaOriginal);
}

// Takes up to ten codes of two characters and joins their texts, each followed by a space, so a
// result that is not empty ends with one. For "27  41" the pairs are 27, a blank one and 41, and
// the texts of 27 and 41 come out. The 400 return table has no row that calls this; it is for a
// caller that holds the field.
std::string TgbBanco756::VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando)
{
    std::string texto;
    if (sMotivoRejeicaoComando == std::string(20, ' ')) return texto;
    for (int i = 1; i <= 19; i += 2) {
        const std::string par = Copy(sMotivoRejeicaoComando, i, 2);
        if (par.empty()) break;  // a shorter text holds fewer codes
        // A blank pair is no code and must not reach numero_do_codigo. The loop goes on, because a
        // later pair may still hold one.
        if (par == "  ") continue;
        const std::string motivo = texto_do_numero(motivos_400, cnab::numero_do_codigo(par));
        // A number without a text is left out together with its space, so it shows nowhere in the
        // result.
        if (!motivo.empty()) texto += motivo + " ";
    }
    return texto;
}

// ---- the bank's own CNAB 240 remittance: bank 001's records with this bank's fields ----

namespace {

// Movement code of segments P, Q and R.
std::string movimento_240(const TgbTitulo& t)
{
    // Waiving interest is the one movement answered here, ahead of bank 001's mapping; the others
    // use that mapping unchanged.
    return t.TipoOcorrencia == toRemessaDispensarJuros ? "13" : cob001::movimento_remessa_240(t);
}

// The same through Banco do Brasil, which has no code for waiving interest.
std::string movimento_240_bb(const TgbTitulo& t)
{
    // Thrown while a segment is being written, so one such title stops the whole file.
    // GerarRemessaCNAB240_BB hands over its records at the very end, so no partial file is left
    // behind.
    if (t.TipoOcorrencia == toRemessaDispensarJuros) throw std::runtime_error(ocorrencia_invalida(t));
    return cob001::movimento_remessa_240(t);
}

// Two kinds have codes of this bank's own; for the others bank 001's mapping answers, including
// what it does with an unknown kind.
std::string especie_240(TEspecieDocumento e)
{
    switch (e) {
    case edApoliceSeguro: return "20";
    case edNotaFiscal: return "23";
    default: return cob001::especie_remessa_240(e);
    }
}

// Complete in itself, with no recourse to bank 001's mapping: a kind that is not listed is "99".
// An edNotaFiscal is thus "23" in the bank's own file and "99" through Banco do Brasil.
std::string especie_240_bb(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "02";
    case edDuplicataServico: return "04";
    case edLetraCambio: return "07";
    case edNotaPromissoria: return "12";
    case edRecibo: return "17";
    case edNotaDebito: return "19";
    case edApoliceSeguro: return "20";
    default: return "99";
    }
}

// Positions 38-57 of segment P.
std::string bloco_nosso_numero(const TgbTitulo& t)
{
    // A title that has no number yet still needs the full width of the raw row, hence twenty
    // zeros.
    if (Trim(t.NossoNumero).empty()) return std::string(20, '0');
    // The parts add up to 10 + 2 + 2 + 6 = 20. Number "0001234567" with variation "02" gives
    // "0001234567", "01", "02" and "4" with five blanks.
    return PreencherCampo(t.NossoNumero, 10, false, '0') + "01" +
           PreencherCampo(t.VariacaoCarteira, 2, false, '0') + "4     ";
}

// A missing protest date is 0 and so not later than a real due date. Both forms of segment P write
// "1" for yes, but no is "3" in the bank's own and "0" through Banco do Brasil.
bool com_protesto(const TgbTitulo& t)
{
    return t.DataProtesto > t.DataVencimento;
}

// Anything but tiPessoaFisica is written as "02", a kind that was not set included. Used in
// segment Q through Banco do Brasil, at 18 and again at 154.
std::string fisica_ou_juridica(const TgbTitulo& t)
{
    return t.Sacado.TipoInscricao == tiPessoaFisica ? "01" : "02";
}

// Lays this bank's fields over bank 001's tables, record by record. It is called three times: for
// the bank's own file and as the base of segments P and Q through Banco do Brasil. A change to
// either segment here therefore reaches both files, unless the other form sets that position
// itself.
cob001::campos_remessa_240 campos_remessa_240()
{
    // A copy for this call alone: its tables are moved out one by one below, each once, so none of
    // them can be used again afterwards.
    auto b = cob001::remessa_240();
    const field<P> banco{1, 3, fixed(codigo_756)};
    // Shared by segments P, Q and R, so that the records of one title carry the same movement.
    const field<P> movimento{16, 2, raw, [](const P& p) { return movimento_240(p.item); }};
    return {
        com_diferencas(std::move(b.header_arquivo), {
            banco,
            {  33,  20, blanks },
            {  72,   1, fixed("0") },
            { 103,  30, alfa,  [](const P&) { return "SICOOB"; } },
            { 164,   3, fixed("081") },
            { 212,  29, blanks },
        }),
        com_diferencas(std::move(b.header_lote), {
            banco,
            {  14,   3, fixed("040") },
            {  34,  20, blanks },
        }),
        com_diferencas(std::move(b.segmento_p), {
            banco,
            movimento,
            {  38,  20, raw,   [](const P& p) { return bloco_nosso_numero(p.item); } },
            {  58,   1, num,   [](const P& p) { return p.item.Carteira; } },
            {  59,   1, fixed("0") },
            {  60,   1, blanks },
            {  61,   2, raw,   [](const P& p) { return emissao_boleto(p.item, "11", "22"); } },
            { 107,   2, raw,   [](const P& p) { return especie_240(p.item.EspecieDocumento); } },
            { 118,   1, raw,   [](const P& p) {
                  // The amount decides first: without interest the code is "3", whatever TipoJuros
                  // says. With interest it is "1" for TipoJuros 1 and "2" for any other value.
                  if (!com_juros(p.item)) return "3";
                  return p.item.TipoJuros == 1 ? "1" : "2";
              } },
            { 119,   8, date("ddmmyyyy"), [](const P& p) -> value {
                  // Needs both an interest amount and a date. A date left on a title without
                  // interest is not written, in keeping with the code "3" in the row before.
                  if (com_juros(p.item) && p.item.DataMoraJuros != 0) return p.item.DataMoraJuros;
                  return {};
              } },
            { 221,   1, raw,   [](const P& p) { return com_protesto(p.item) ? "1" : "3"; } },
            { 225,   3, blanks },
        }),
        com_diferencas(std::move(b.segmento_q), {
            banco,
            movimento,
            {  18,   1, num,   [](const P& p) { return inscricao(p.item.Sacado.TipoInscricao, "1", "2", "3"); } },
        }),
        com_diferencas(std::move(b.segmento_r), {
            banco,
            movimento,
            {  67,   8, date("ddmmyyyy"), [](const P& p) {
                  // DataMulta is used as a number of days after the due date: due on 10 May with 3
                  // gives 13 May. Zero or less counts as 1, which gives 11 May.
                  const TgbTitulo& t = p.item;
                  return IncDay(t.DataVencimento, t.DataMulta > 0 ? t.DataMulta : 1);
              } },
            { 200,   8, date("ddmmyyyy"), [](const P& p) -> value {
                  // An unset DataBaixa is 0; it goes on as an empty value and not as a date.
                  if (p.item.DataBaixa > 0) return p.item.DataBaixa;
                  return {};
              } },
        }),
        com_diferencas(std::move(b.trailer_lote), {banco}),
        com_diferencas(std::move(b.trailer_arquivo), {banco}),
    };
}

// Built once from the function above and then only read. The type is bank 041's because that
// bank's writer runs the bank's own 240 remittance.
const cob041::layouts_remessa_240 remessa_240{codigo_756, campos_remessa_240()};

// ---- CNAB 240 through Banco do Brasil: one batch, the bank's segments with that bank's fields ----

const record_layout<P> header_lote_bb{"756 BB CNAB 240 header de lote", 240, {
    {   1,   3, fixed("756") },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("R") },
    {  10,   7, fixed("0000000") },
    {  17,   2, blanks },
    {  19,   4, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  23,   7, num,   [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  30,  10, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
    {  40,   1, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.DigitoConta; } },
    {  41,  30, blanks },
    {  71,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    { 101,  80, blanks },
    { 181,   8, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 189,   8, date("ddmmyyyy"), [](const P& p) { return p.run.DataArquivo; } },
    { 197,  11, zeros },
    { 208,  33, blanks },
}};

// This field and the next must stay above the segment and trailer tables that copy them: objects
// of one source file are initialised from top to bottom, and a table placed higher would copy a
// field not yet built.
const field<P> inicio_bb{1, 7, fixed("0000000")};
const field<P> movimento_bb{16, 2, raw, [](const P& p) { return movimento_240_bb(p.item); }};

// The base is the bank's own segment P, not bank 001's, so a position not listed here is as
// campos_remessa_240 leaves it. The own form's number block from 38 to 57 is replaced by two rows:
// blanks from 18 to 40 and the number from 41 to 57.
const record_layout<P> segmento_p_bb{"756 BB CNAB 240 segmento P", 240,
                                     com_diferencas(campos_remessa_240().segmento_p, {
    inicio_bb,
    movimento_bb,
    {  18,  23, blanks },
    {  41,  17, alfa,  [](const P& p) { return p.item.NossoNumero; } },
    {  59,   2, raw,   [](const P& p) { return especie_240_bb(p.item.EspecieDocumento); } },
    {  61,   1, raw,   [](const P& p) { return emissao_boleto(p.item, "1", "2"); } },
    {  62,   1, blanks },
    { 101,   6, zeros },
    { 107,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 108,   2, blanks },
    // The interest codes the other way round from the bank's own file.
    { 118,   1, raw,   [](const P& p) { return com_juros(p.item) ? "3" : "1"; } },
    { 119,  15, cents, [](const P& p) -> value {
          // The amount fills 119 to 133, where the bank's own form begins with the interest date.
          // It is given just when com_juros holds, to match the code in the row before.
          if (com_juros(p.item)) return p.item.ValorMoraJuros;
          return {};
      } },
    { 134,   9, zeros },
    { 166,  15, blanks },
    { 221,   1, raw,   [](const P& p) { return com_protesto(p.item) ? "1" : "0"; } },
    { 224,   4, fixed("0000") },
    { 240,   1, fixed("0") },
})};

// Built on the bank's own segment Q in the same way. The payer's kind takes two characters here,
// 18 and 19, where the own form writes one, and the payer's number follows from 20.
const record_layout<P> segmento_q_bb{"756 BB CNAB 240 segmento Q", 240,
                                     com_diferencas(campos_remessa_240().segmento_q, {
    inicio_bb,
    movimento_bb,
    {  18,   2, raw,   [](const P& p) { return fisica_ou_juridica(p.item); } },
    {  20,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    { 154,   2, raw,   [](const P& p) { return fisica_ou_juridica(p.item); } },
    { 156,  14, zeros },
    { 210,  31, blanks },
})};

// The record count and the total are not worked out by the table: GerarRemessaCNAB240_BB has to
// set batch_records and batch_total on the P it passes.
const record_layout<P> trailer_lote_bb{"756 BB CNAB 240 trailer de lote", 240, {
    inicio_bb,
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const P& p) { return IntToStr(p.batch_records); } },
    {  24,  17, cents, [](const P& p) { return p.batch_total; } },
    {  41,   6, zeros },
    {  47, 194, blanks },
}};

// The bank code is filled up to three characters before the comparison, to the same width as
// codigo_756. Stops at the first title of another bank and names it, so that one file does not mix
// banks.
void do_banco_240(const TgbTitulo& t)
{
    if (PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0') != codigo_756)
        throw std::runtime_error(Format("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                        {t.NossoNumero, codigo_756, nome_756}));
}

}  // namespace

// Bank 041's writer builds the file; the tables, the code and the name are what make it this
// bank's.
bool TgbBanco756::GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return cob041::gerar_remessa_240(ACobranca, Remessa, remessa_240, codigo_756, nome_756);
}

bool TgbBanco756::GerarRemessaCNAB240_BB(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Emptied first, so a failure further down leaves an empty list and not the records of an
    // earlier file.
    Remessa.Clear();
    const TgbTituloList& titulos = ACobranca.Titulos;
    const int n = titulos.Count();
    if (n == 0) throw std::runtime_error("Não há títulos para gerar remessa");
    // Checked ahead of the loop because the header takes the beneficiary from this title. The
    // count test above has made sure that there is one.
    do_banco_240(titulos[0]);
    // Two segments for each title, plus header and trailer: three titles make 8 records of 240.
    file_writer out(static_cast<std::size_t>(n) * 2 + 2, 240);
    out.add(header_lote_bb, P{ACobranca, titulos[0]});
    int sequencia = 0;
    Currency total;
    for (int i = 0; i < n; ++i) {
        const TgbTitulo& t = titulos[i];
        do_banco_240(t);
        // One counter runs through both segments and on from title to title: the first title has 1
        // and 2, the second 3 and 4.
        out.add(segmento_p_bb, P{ACobranca, t, i, ++sequencia});
        out.add(segmento_q_bb, P{ACobranca, t, i, ++sequencia});
        total += t.ValorDocumento;
    }
    // n is at least 1 here, so there is a last title to pass. The trailer table prints nothing of
    // it, just the two batch figures set next.
    P trailer{ACobranca, titulos[n - 1], n - 1, sequencia};
    // Taken before the trailer itself is added, hence the 1: with three titles, the header and six
    // segments make 7, and the figure written is 8.
    trailer.batch_records = out.count() + 1;
    trailer.batch_total = total;
    out.add(trailer_lote_bb, trailer);
    // The records reach Remessa only here, after each title has passed its checks.
    out.move_to(Remessa);
    return true;
}

// ---- CNAB 240 returns ----

namespace {

// Code 11 is the one difference from the bank's own return; the other codes go through bank 033's
// mapping in both.
TTipoOcorrencia ocorrencia_240_bb(int codigo)
{
    return codigo == 11 ? toRetornoTituloEmSer : cob033::ocorrencia_retorno_240(codigo);
}

// Takes the list by value, so the field is erased from a copy and retorno_001 keeps it. The field
// is found by its first position alone; if none starts there, the list comes back as it was.
std::vector<return_field<TgbTitulo>> sem_campo(std::vector<return_field<TgbTitulo>> campos, int de)
{
    std::erase_if(campos, [de](const return_field<TgbTitulo>& f) { return f.from == de; });
    return campos;
}

// Bank 001's return tables with this bank's beneficiary code, movement kinds and reasons, and
// no paid amount in segment U.
const cob001::campos_retorno_240 retorno_001 = cob001::retorno_240();

// Differs from bank 001's table in the beneficiary code, which is taken here as one text of 20
// characters from position 33.
const return_layout<TgbCedente> header_arquivo_retorno{"756 CNAB 240 retorno header de arquivo", 240,
                                                       com_diferencas(retorno_001.header_arquivo, {
    {  33,  20, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
})};

const return_layout<TgbCobranca> header_lote_retorno{"756 CNAB 240 retorno header de lote", 240,
                                                     retorno_001.header_lote};

// The field at 133 is taken out before the differences go in, which leaves the payer's kind to the
// row at 106.
const return_layout<TgbTitulo> segmento_t_retorno{"756 CNAB 240 retorno segmento T", 240,
                                                  com_diferencas(sem_campo(retorno_001.segmento_t, 133), {
    {  16,   2, [](TgbTitulo& t, const cut& v) { t.TipoOcorrencia = cob033::ocorrencia_retorno_240(cnab::numero_do_codigo(v)); } },
    // The payer's kind is read from position 113, inside the bank's own number, as the bank's
    // file has always been read.
    { 106,  25, [](TgbTitulo& t, const cut& v) {
          t.SeuNumero = v.text();
          // Index 7 of a field that starts at 106 is position 113. The length is tested because
          // substr throws when its start lies beyond the text; a field too short for it passes an
          // empty kind instead.
          const std::string_view b = v.bytes();
          t.Sacado.TipoInscricao = inscricao_lida(b.size() > 7 ? b.substr(7, 1) : "", "1", "2");
      } },
    { 214,  10, [](TgbTitulo& t, const cut& v) {
          // The field can hold several codes, so describe_reasons gets it together with the lookup
          // for a single code.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando =
              describe_reasons(t.MotivoRejeicaoComando, &TgbBanco756::VerificaMotivoRejeicaoComando240);
      } },
})};

// Serves both 240 readers; the one for Banco do Brasil pairs it with its own segment T.
const return_layout<TgbTitulo> segmento_u_retorno{"756 CNAB 240 retorno segmento U", 240,
                                                  sem_campo(retorno_001.segmento_u, 78)};

// Through Banco do Brasil: the batch header first, segment T one position further on.
const return_layout<TgbCedente> header_lote_bb_cedente{"756 BB CNAB 240 retorno header de lote", 240, {
    {   1,   3, [](TgbCedente& c, const cut& v) { c.ContaBancaria.Banco.SetCodigo(v.text()); } },
    {  19,   4, [](TgbCedente& c, const cut& v) { c.ContaBancaria.CodigoAgencia = v.text(); } },
    {  23,   7, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
    {  30,  10, [](TgbCedente& c, const cut& v) { c.ContaBancaria.NumeroConta = v.text(); } },
    {  40,   1, [](TgbCedente& c, const cut& v) { c.ContaBancaria.DigitoConta = v.text(); } },
    {  71,  30, [](TgbCedente& c, const cut& v) { c.Nome = v.trimmed(); } },
}};

// Read from the same first line as the table above. A table fills one type of object, so the
// file's date and number, which belong to the run, need a table apart from the beneficiary's.
const return_layout<TgbCobranca> header_lote_bb_arquivo{"756 BB CNAB 240 retorno arquivo", 240, {
    { 189,   8, [](TgbCobranca& c, const cut& v) { c.DataArquivo = v.date_ddmmyyyy(); } },
    { 181,   8, [](TgbCobranca& c, const cut& v) { c.NumeroArquivo = cnab::inteiro_aparado(v); } },
}};

// Written out in full and not derived from bank 001's table, so a change there does not reach it.
// SeuNumero, for instance, starts at 107 here and at 106 in the bank's own form, and the rejection
// field at 215 against 214.
const return_layout<TgbTitulo> segmento_t_bb{"756 BB CNAB 240 retorno segmento T", 240, {
    {  16,   2, [](TgbTitulo& t, const cut& v) { t.TipoOcorrencia = ocorrencia_240_bb(cnab::numero_do_codigo(v)); } },
    {  38,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    {  83,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 107,  25, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 134,   1, [](TgbTitulo& t, const cut& v) { t.Sacado.TipoInscricao = inscricao_lida(v, "1", "2"); } },
    { 136,  14, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    { 150,  40, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    { 200,  15, [](TgbTitulo& t, const cut& v) { t.ValorDespesaCobranca = v.cents(); } },
    // The whole field is one code here.
    { 215,  10, [](TgbTitulo& t, const cut& v) {
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco756::VerificaMotivoRejeicaoComando240(t.MotivoRejeicaoComando);
      } },
}};

}  // namespace

// The shared reader for segments T and U does the reading; the tables, the code and the name
// passed to it are this bank's.
bool TgbBanco756::LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler_retorno_240_t_u(ACobranca, Retorno, codigo_756, nome_756, header_arquivo_retorno,
                               header_lote_retorno, segmento_t_retorno, segmento_u_retorno);
}

bool TgbBanco756::LerRetornoCNAB240_BB(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    primeiro_registro<TgbTitulo>(ACobranca, Retorno, 240);
    ACobranca.LayoutArquivo = laCNAB240;
    // The usual first-line checks on a batch header: a return ("T"), of this bank, a header.
    auto checks = checks_240(ACobranca, codigo_756, nome_756);
    // Keeps the first three of the usual checks and adapts the first and the third; the second
    // stays as checks_240 made it. The indexes rest on the order in which checks_240 lists its
    // checks, so a change of that order has to be followed here.
    checks.resize(3);
    checks[0].from = 9;
    checks[0].expected = "T";
    checks[2].expected = "1";
    const file_lines f(Retorno, 240);
    f.check_headers(checks);

    TgbCedente cedente;
    header_lote_bb_cedente.read(f.line(0), cedente);
    header_lote_bb_arquivo.read(f.line(0), ACobranca);

    // One batch without file header or trailer: numbered, closed by its counted trailer.
    check_structure_240(f, layout_240{.group = "TU", .file_records = false});
    // The title being built: segment T fills it first, U adds to it, and the closing step hands it
    // over.
    auto titulo = std::make_unique<TgbTitulo>();
    read_segment_groups(
        Retorno, 1, f.count() - 2,
        {{'T', [&](const record& r) {
              // Copies the beneficiary from the header into the title; no row of segmento_t_bb
              // touches Cedente.
              titulo->Cedente.Assign(cedente);
              segmento_t_bb.read(r, *titulo);
          }},
         {'U', [&](const record& r) { segmento_u_retorno.read(r, *titulo); }}},
        [&] {
            // The move leaves titulo null, and the next segment T writes through it, so a new
            // title has to be made at once. The one made after the last group is never appended
            // and is freed with the pointer.
            ACobranca.Titulos.Append(std::move(titulo));
            titulo = std::make_unique<TgbTitulo>();
        },
        14, f.count() - 2);
    return true;
}

std::string TgbBanco756::VerificaMotivoRejeicaoComando240(std::string_view sMotivoRejeicaoComando)
{
    // Takes one code, or a wider field that holds one: through Banco do Brasil all ten characters
    // arrive here, so the blanks around the code are cut before its length is tested. A blank
    // field gives an empty text.
    const std::string codigo = Trim(sMotivoRejeicaoComando);
    if (codigo.empty()) return {};
    // Exactly A1 to A4 are looked up as letter codes. Anything else, such as "07", is read as a
    // number and looked up in bank 001's numbered reasons.
    if (codigo.size() == 2 && codigo[0] == 'A' && codigo[1] >= '1' && codigo[1] <= '4')
        return cob001::motivo_240_letras(codigo);
    return cob001::motivo_240_numero(cnab::numero_do_codigo(TrimRight(sMotivoRejeicaoComando)));
}

// Besides the two general entry points, each format's writer and reader and the lookups are
// registered, so they can be called by name without going through the choice of layout. The
// strings are the names under which they are found and do not change when a C++ method is renamed.
void register_TgbBanco756()
{
    using B = TgbBanco756;
    runtime::RegisterClass<B>(
        "TgbBanco756", {{"GetNomeBanco", &B::GetNomeBanco},
                        {"CalcularDigitoNossoNumero", &B::CalcularDigitoNossoNumero},
                        {"GetCampoLivreCodigoBarra", &B::GetCampoLivreCodigoBarra},
                        {"FormatarBoleto", &B::FormatarBoleto},
                        {"GerarRemessa", &B::GerarRemessa},
                        {"LerRetorno", &B::LerRetorno},
                        {"GerarRemessaCNAB400", &B::GerarRemessaCNAB400},
                        {"LerRetornoCNAB400", &B::LerRetornoCNAB400},
                        {"GerarRemessaCNAB240", &B::GerarRemessaCNAB240},
                        {"LerRetornoCNAB240", &B::LerRetornoCNAB240},
                        {"GerarRemessaCNAB240_BB", &B::GerarRemessaCNAB240_BB},
                        {"LerRetornoCNAB240_BB", &B::LerRetornoCNAB240_BB},
                        {"VerificaOcorrenciaOriginal", &B::VerificaOcorrenciaOriginal},
                        {"VerificaMotivoRejeicaoComando", &B::VerificaMotivoRejeicaoComando},
                        {"VerificaMotivoRejeicaoComando240", &B::VerificaMotivoRejeicaoComando240}});
}
