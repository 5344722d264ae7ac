/*
 * Writes bank 745's CNAB 400 remittance and reads its return, building on the cob7 framework and
 * on bank 320's detail and return fields. The remittance is a header, details and a trailer, with
 * the protest days and the message checked while a detail is being built. On the way back, the
 * return table fills each title and calls the class's own two text functions, so stored
 * descriptions match what those functions answer to other callers. The tables are constant and no
 * state is kept between calls.
 */
#include "collection/banks/gbCob745.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

// ---- remittance ----

namespace {

// Whole days from the due date to a later protest, 5 to 99; 0 without a later protest date.
std::int64_t dias_protesto(const TgbTitulo& t)
{
    // An unset protest date, being zero, is not later than a real due date and so ends here with 0
    // and no error.
    if (t.DataVencimento >= t.DataProtesto) return 0;
    // Trunc drops part of a day, so 5.9 days count as 5. A protest date only hours after the due
    // date gives 0 here and fails the lower limit below, instead of counting as no protest.
    const std::int64_t dias = Trunc(t.DataProtesto - t.DataVencimento);
    // The count goes into two columns at 159, which cannot hold 100.
    if (dias >= 100) throw std::runtime_error("Quantidade de dias para protesto maior que 99");
    if (dias < 5) throw std::runtime_error("Quantidade de dias para protesto menor que 5");
    return dias;
}

// Joins the instructions into one line for the 40 columns at 352, or gives an empty text when
// there are none. Text that is too long raises an error and is not cut, so a message never goes
// out incomplete.
std::string mensagem(const TgbTitulo& t)
{
    std::string texto;
    // The star marks the start and counts towards the limit, which leaves 39 characters for the
    // words: "A" and "B" give "*A B". A blank instruction still adds its star or space.
    for (int i = 0; i < t.Instrucoes.Count(); ++i) texto.append(i == 0 ? "*" : " ").append(Trim(t.Instrucoes[i]));
    // The limit is 40 characters, whatever the message says.
    if (Length(texto) > 40) throw std::runtime_error("Total de caracteres das mensagens superior a 39");
    return texto;
}

// The record number is the constant 000001, so this must be the first line of the file. The bank's
// code at 77 comes from the cedente's account, while the name at 80 is this class's own constant.
const record_layout<P> header_745{"745 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return TgbBanco745::banco.nome; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,   5, fixed("01600") },
    { 106,   3, fixed("BPI") },
    { 109, 286, blanks },
    { 395,   6, fixed("000001") },
}};

// Columns 157 and 159 each call dias_protesto and must go on using the same rule: a protest 10
// days after the due date gives "06" and 10, none gives "00" and 0. Either call raises the error
// for 1 to 4 days or for 100 and more.
const record_layout<P> detalhe_745{"745 CNAB 400 detalhe", 400, com_diferencas(cob320::detalhe(), {
    {  18,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  63,   2, fixed("00") },
    {  65,  12, alfa_zeros, [](const P& p) { return p.item.NossoNumero; } },
    {  77,   6, blanks },
    {  83,  25, zeros },
    { 109,   2, fixed("01") },
    { 148,   2, fixed("01") },
    { 150,   1, fixed("N") },
    { 157,   2, raw,   [](const P& p) { return dias_protesto(p.item) > 0 ? "06" : "00"; } },
    { 159,   2, num,   [](const P& p) { return IntToStr(dias_protesto(p.item)); } },
    { 352,  40, alfa,  [](const P& p) { return mensagem(p.item); } },
    { 392,   2, blanks },
})};

const record_layout<P> trailer_745{"745 CNAB 400 trailer", 400, cob7::trailer()};

}  // namespace

bool TgbBanco745::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The errors of dias_protesto and mensagem arise inside this call, while the details are
    // built, and nothing here catches them.
    cob7::gerar_400(ACobranca, Remessa, banco, header_745, {{detalhe_745}}, trailer_745);
    return true;
}

// ---- return ----

TTipoOcorrencia tipo_ocorrencia_745(int codigo)
{
    // Several codes can share one kind, so the kind alone does not lead back to the code;
    // OcorrenciaOriginal keeps that.
    switch (codigo) {
    case 1: return toRetornoRegistroConfirmado;
    case 2: case 23: case 24: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 30: return toRetornoDadosAlterados;
    case 20: return toRetornoTituloEmSer;
    case 21: case 22: return toRetornoLiquidado;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoEncaminhadoACartorio;
    case 27: return toRetornoProtestoSustado;
    case 28: case 29: return toRetornoProtestoOuSustacaoEstornado;
    case 31: case 32: return toRetornoDebitoTarifas;
    case 33: return toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return toRetornoRegistroRecusado;
    // A code without a case is still given a kind, so an unknown occurrence does not stop the
    // reading.
    default: return toRetornoOutrasOcorrencias;
    }
}

namespace {

// Each text begins with its code.
const std::array<const char*, 13> ocorrencias{
    "02-ENTRADA CONFIRMADA",
    "03-TRANSAÇÃO REJEITADA",
    "06-LIQUIDAÇÃO/PAGAMENTO",
    "10-BAIXA",
    "11-Em Ser (a vencer)",
    "12-ABATIMENTO CONCEDIDO",
    "14-VENCIMENTO ALTERADO",
    "15-PAGO EM CARTÓRIO",
    "23-TÍTULO ENVIADO A CARTÓRIO",
    "34-TÍTULO RETIRADO DE CARTÓRIO",
    "51-CUSTO DE DISTRIBUIÇÃO",
    "52-CUSTO DE PROTESTO",
    "53-CUSTO DE SUSTAÇÃO",
};

// Entries are found by the number at their start and not by their place, so gaps such as 17 to 21
// simply have no text. The size is part of the type: an entry too many does not compile, while one
// too few leaves a null pointer at the end. The "pos" notes are remittance columns; 150, 157 and
// 159 are fields that detalhe_745 fills.
const std::array<const char*, 45> rejeicoes{
    "16-Id.registro de dados diferente de 1 (pos 1)",
    "22-Número bancário inválido (pos 63)",
    "24-Código de carteira inválido (pos 108)",
    "25-Id.ocorrência inválido (pos.109)",
    "26-Seu número inválido (pos 111)",
    "27-Data de vencimento inválida (pos 121)",
    "28-Valor do título inválido (pos 127)",
    "29-Banco cobrador inválido (pos 140)",
    "31-Espécie de título inválida (pos 148)",
    "32-Código de aceite diferente de N (pos 150)",
    "33-Data de emissão inválida (pos 151)",
    "34-Código de instrução inválido (pos 157)",
    "41-Id.inscrição sacado inválida (pos 219)",
    "43-Falta nome do sacado (pos 235)",
    "44-Falta endereço do sacado (pos 275)",
    "46-Cep inválido (pos 330)",
    "47-Falta Cidade do sacado (pos 335)",
    "48-Falta sigla da UF do sacado (pos 350)",
    "49-Sigla UF incompatível com o CEP",
    "50-Número de seq. de dados inválida (pos 395)",
    "52-Id.de trailler diferente de 9",
    "53-Erro de sequência do trailler (pos 395)",
    "57-Carteira incompatível (pos 108)",
    "58-Dias de instrução inválidos (pos 159)",
    "62-Valor do desconto maior que o valor do título",
    "63-Data do desconto inválida na inclusão",
    "68-Alteração inválida (título caucionado)",
    "69-Data desconto inválida na alteração",
    "71-Alteração para título não cadastrado",
    "74-Alteração para título já baixado",
    "75-Alteração para título já pago",
    "76-Instrução para protesto de título já em cartório",
    "78-Alteração de vencimento inválida",
    "79-Alteração para desc.por antecipação inválida",
    "80-Data de instrução de desconto inválida",
    "81-Inclusão de título já cadastrado",
    "84-Conta informada inválida",
    "89-Tipo de moeda inválida (pos 394)",
    "90-Prorrogação não permitida",
    "91-Data para pagto. sem juros inválida (pos 386)",
    "93-Alteração para título já protestado",
    "94-Abatimento maior que o valor líquido (pos 206)",
    "95-Vencimento não informado na alteração",
    "96-Alteração com vencimento menor que o atual",
    "97-Falta data de desconto em alteração desta data. Mantendo o vencimento original",
};

const return_layout<TgbTitulo> detalhe_retorno{"745 CNAB 400 retorno detalhe", 400, juntar<TgbTitulo>({cob320::retorno(), {
    { 169,   5, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    {  65,  12, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // The code is stored first because the next line reads it back from the title. The kind
          // is worked out from the number in the same two columns, independently of the text.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco745::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia_745(cnab::numero_do_codigo(v));
      } },
    { 302,  20, [](TgbTitulo& t, const cut& v) {
          // The 20 columns hold up to ten two-digit codes; they are stored together and translated
          // into one description.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = TgbBanco745::VerificaMotivoRejeicaoComando(t.MotivoRejeicaoComando);
      } },
}})};

}  // namespace

bool TgbBanco745::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The reader object lives only for this call. Its detail function ignores the header argument
    // and needs no capture, because detalhe_retorno is a constant at namespace scope.
    return cob7::leitor_400{
        .banco = banco,
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) { detalhe_retorno.read(r, t); },
    }.read(ACobranca, Retorno);
}

std::string TgbBanco745::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    // Only the 13 texts of ocorrencias are searched here; the kind of occurrence is decided apart
    // from them, in tipo_ocorrencia_745.
    return texto_do_codigo_lido(ocorrencias, sOcorrenciaOriginal);
}

std::string TgbBanco745::VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando)
{
    std::string texto;
    // The start runs 1, 3, 5 up to 19, which gives ten pairs and covers the 20 columns read at
    // 302; anything after character 20 is ignored.
    for (int i = 1; i <= 19; i += 2) {
        const std::string par = Copy(sMotivoRejeicaoComando, i, 2);
        // A blank pair is skipped without ending the loop, so a code after a gap is still read.
        if (par == "  ") continue;
        const std::string motivo = texto_do_numero(rejeicoes, cnab::numero_do_codigo(par));
        // A code without a text adds nothing. Each text found is followed by a space, the last one
        // included, so "1622" gives the texts of 16 and 22 in that order with a blank at the end.
        if (!motivo.empty()) texto += motivo + " ";
    }
    return texto;
}

// Each published name is a string paired by hand with its function, so renaming a function does
// not rename the operation and the compiler will not notice a difference.
void register_TgbBanco745()
{
    using B = TgbBanco745;
    // The operations the bank publishes besides those every bank has.
    cob7::registrar<B>("TgbBanco745", {{"GerarRemessaCNAB400", &B::GerarRemessaCNAB400},
                                       {"LerRetornoCNAB400", &B::LerRetornoCNAB400},
                                       {"VerificaOcorrenciaOriginal", &B::VerificaOcorrenciaOriginal},
                                       {"VerificaMotivoRejeicaoComando", &B::VerificaMotivoRejeicaoComando}});
}
