/*
 * Writes bank 394's CNAB 400 remittance and reads its CNAB 400 return, building both on bank 320's
 * records. The remittance detail is bank 320's with some columns changed, and the return detail is
 * bank 320's fields joined with a few more; header and trailer are defined here. cob7::gerar_400
 * and cob7::leitor_400 drive the tables, one from titles to lines, the other from lines to titles.
 * In the return the occurrence text comes from this file's table, but the occurrence type from
 * bank 745's mapping.
 */
#include "collection/banks/gbCob394.h"

#include <array>
#include <utility>

#include "collection/banks/gbCob745.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

// ---- remittance ----

namespace {

// The operation asked for each title, written to detail columns 109 and 110. The column is raw, so
// each result has to be exactly two characters; a type without a case goes out as "00".
std::string movimento(TTipoOcorrencia t)
{
    switch (t) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    case toRemessaConcederDesconto: return "18";
    case toRemessaCancelarDesconto: return "19";
    default: return "00";
    }
}

// Only two document kinds have a code of their own here; the others are sent as "00", in columns
// 148 and 149.
std::string especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: return "01";
    case edOutros: return "07";
    default: return "00";
    }
}

// The sequence number is the fixed "000001", as the header is the first record. The file number
// stands in columns 109 to 114, where LerRetornoCNAB400 looks for it in a return. The date is the
// title's DataProcessamento, not the run's file date.
const record_layout<P> header_394{"394 CNAB 400 header", 400, {
    //  from width  format         value
    {   1,  11, fixed("01REMESSA01") },
    {  12,  15, alfa,  [](const P&) { return "COBRANCA"; } },
    {  27,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  47,  30, alfa,  [](const P& p) { return p.item.Cedente.Nome; } },
    {  77,   3, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  80,  15, alfa,  [](const P&) { return TgbBanco394::banco.nome; } },
    {  95,   6, date("ddmmyy"), [](const P& p) { return p.item.DataProcessamento; } },
    { 101,   5, fixed("01600") },
    { 106,   3, fixed("BPI") },
    { 109,   6, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    { 115, 280, blanks },
    { 395,   6, fixed("000001") },
}};

// Lists only the columns that differ, so a change to cob320::detalhe() reaches this record too.
// That function is called while globals are being initialised, so it must not rely on a global of
// another source file that may not be built yet.
const record_layout<P> detalhe_394{"394 CNAB 400 detalhe", 400, com_diferencas(cob320::detalhe(), {
    {  18,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    {  63,  14, alfa_zeros, [](const P& p) { return p.item.NossoNumero; } },
    {  77,  31, blanks },
    { 109,   2, raw,   [](const P& p) { return movimento(p.item.TipoOcorrencia); } },
    { 148,   2, raw,   [](const P& p) { return especie(p.item.EspecieDocumento); } },
    { 157,   4, zeros },
    { 352,  42, blanks },
})};

// Closes the file with the item count, the total value and the file number already given in the
// header.
const record_layout<P> trailer_394{"394 CNAB 400 trailer", 400, {
    {   1,   2, fixed("91") },
    {   3,   8, counter, [](const P& p) { return IntToStr(p.file_items); } },
    {  11,  13, cents, [](const P& p) {
           // The total runs over all titles of the run, not just p.item: titles of 100.00 and
           // 50.50 give 150.50, which the cents format writes into thirteen columns.
           Currency total;
           for (int i = 0; i < p.run.Titulos.Count(); ++i) total += p.run.Titulos[i].ValorDocumento;
           return total;
       } },
    {  24, 368, blanks },
    { 392,   3, num,   [](const P& p) { return IntToStr(p.run.NumeroArquivo); } },
    cob7::sequencial(),
}};

}  // namespace

// Handed to cob7::remessa_w1 as a callback by GerarRemessa. Inside this class banco means bank
// 394's own constant, which hides one of the same name in the base class.
bool TgbBanco394::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob7::gerar_400(ACobranca, Remessa, banco, header_394, {{detalhe_394}}, trailer_394);
    return true;
}

// ---- return ----

namespace {

// From code 49 on the text's own number is not the code: kept as the bank lists them.
const std::array<std::pair<int, const char*>, 58> ocorrencias{{
    {2, "02-Entrada confirmada"},
    {3, "03-Transação rejeitada"},
    {4, "04-Transf. de carteira (entrada)"},
    {5, "05-Transf. de carteira (Baixa)"},
    {6, "06-Liquidação normal"},
    {7, "07-Liquidação por conta"},
    {8, "08-Liquidação por saldo"},
    {9, "09-Baixa automática"},
    {10, "10-Baixa por instrução"},
    {11, "11-Em ser"},
    {12, "12-Abatimento concedido"},
    {13, "13-Abatimento cancelado"},
    {14, "14-Vencimento alterado"},
    {15, "15-Liquidação em cartório"},
    {16, "16-Liquidação por compensação"},
    {17, "17-Outras liquidações"},
    {18, "18-Juros dispensados"},
    {19, "19-Tarifas bancárias"},
    {20, "20-Outras baixas"},
    {21, "21-Liquidação - baixado / devolvido"},
    {22, "22-Entrada por transferência"},
    {23, "23-Campo especial alterado"},
    {24, "24-Confirmação recebimento instrução não protestar"},
    {25, "25-Enviado para cartório"},
    {26, "26-Protesto sustado"},
    {27, "27-Protesto não sustado"},
    {28, "28-Protesto devolvido para cartório"},
    {29, "29-Débito custas cartoriais"},
    {30, "30-Baixa por transferência"},
    {31, "31-Entrada de sustação de protesto"},
    {32, "32-Instrução de protesto acatada"},
    {33, "33-Entrada de pedido de protesto"},
    {34, "34-Emissão de carta de protesto"},
    {35, "35-Cancelamento de protesto"},
    {36, "36-Confirmação de recebimento de instrução protestar"},
    {37, "37-Confirmação de recebimento de instrução sustar protesto e baixar o título"},
    {38, "38-Confirmação de recebimento de instrução sustar protesto"},
    {39, "39-Desconto concedido"},
    {40, "40-Desconto cancelado"},
    {41, "41-Protesto efetivado"},
    {42, "42-Liquidação parcial"},
    {43, "43-Outras tarifas"},
    {44, "44-Pagamento de título protestado"},
    {45, "45-Baixa por liquidação"},
    {46, "46-Baixa por ter sido protestado"},
    {49, "47-Pedido de baixa acatado"},
    {50, "48-Pedido de baixa rejeitado"},
    {51, "49-Pedido de alteração rejeitado"},
    {52, "50-Pedido de alteração acatada"},
    {53, "51-Prazo de devolução alterado"},
    {54, "52-Alteração com reemissão de bloquete confirmada"},
    {55, "53-Alteração da opção de protesto para devolução confirmada"},
    {56, "54-Alteração da opção de devolução para protesto confirmada"},
    {86, "55-Pagamento"},
    {87, "56-Cobrança parcial"},
    {88, "57-Pagamento após a baixa"},
    {98, "58-Amortizações"},
    {99, "59-Outros"},
}};

// Joins bank 320's return fields with the rows below, so a title is filled from both lists in one
// read.
const return_layout<TgbTitulo> detalhe_retorno{"394 CNAB 400 retorno detalhe", 400, juntar<TgbTitulo>({cob320::retorno(), {
    { 280,  13, [](TgbTitulo& t, const cut& v) { t.ValorOutrosCreditos = v.cents_trimmed(); } },
    {  63,  14, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 169,   4, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.CodigoAgencia = v.text(); } },
    { 173,   1, [](TgbTitulo& t, const cut& v) { t.Cedente.ContaBancaria.DigitoConta = v.text(); } },
    { 109,   2, [](TgbTitulo& t, const cut& v) {
          // Text and type are found independently: code 49 is described as "47-Pedido de baixa
          // acatado", while its type is whatever bank 745's mapping gives for 49.
          t.OcorrenciaOriginal = v.text();
          t.DescricaoOcorrenciaOriginal = TgbBanco394::VerificaOcorrenciaOriginal(t.OcorrenciaOriginal);
          t.TipoOcorrencia = tipo_ocorrencia_745(cnab::numero_do_codigo(v));
      } },
    { 302,  50, [](TgbTitulo& t, const cut& v) {
          // There is no rejection table for this bank: code and description both receive the same
          // fifty columns.
          t.MotivoRejeicaoComando = v.text();
          t.DescricaoMotivoRejeicaoComando = v.text();
      } },
}})};

}  // namespace

// Makes no header check of its own and names no message for a wrong file, so leitor_400 works with
// its default there.
bool TgbBanco394::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cob7::leitor_400{
        .banco = banco,
        .header = [](TgbCobranca& run, const record& h) { run.NumeroArquivo = cnab::inteiro_aparado(h.field(109, 6)); },
        .detalhe = [](const record& r, TgbTitulo& t, const cob7::cabecalho&) { detalhe_retorno.read(r, t); },
    }.read(ACobranca, Retorno);
}

// An unknown code gives an empty string, just like two blanks, so a caller cannot tell the two
// apart from the result alone.
std::string TgbBanco394::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    if (sOcorrenciaOriginal == "  ") return {};
    const int codigo = cnab::numero_do_codigo(sOcorrenciaOriginal);
    // Compares the number stored beside the text, never the one inside it: 86 gives
    // "55-Pagamento", while 55 gives the text that begins with "53". Codes 47 and 48 have no row
    // and give nothing.
    for (const auto& [c, texto] : ocorrencias)
        if (c == codigo) return texto;
    return {};
}

// Registers the class under its name with no extra operations listed, so
// VerificaOcorrenciaOriginal is not named here as bank 389 names its own.
void register_TgbBanco394()
{
    cob7::registrar<TgbBanco394>("TgbBanco394");
}
