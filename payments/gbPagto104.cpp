// Bank 104, Caixa: bank 634's payment file and return with its own headers, segment A and J
// fields, service and forma codes and occurrence texts.
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/host/gbCnab.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto033.h"
#include "payments/gbPagto634.h"
#include "runtime/format.h"
#include "runtime/text_format.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto104 {

namespace {

// Part of a text by position before it is formatted: nothing beyond its end.
std::string parte(const std::string& s, std::size_t de, std::size_t n)
{
    // The start is tested first because substr throws when it lies beyond the end. A text that
    // ends inside the part gives what it has: "12345" from 4 for 8 gives "5".
    return de < s.size() ? s.substr(de, n) : std::string();
}

// Positions 58-71 of both headers: the check digits blank-filled and the account split in two.
campos conta_104()
{
    // The account is cut from its left before either half is formatted, so it has to arrive with
    // its leading zeros: "001300012345" gives "0013" at 59 and "00012345" at 63. Both headers join
    // these rows with their own, so a change here moves both.
    return {
    {  58,   1, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  59,   4, num,        [](const R& r) { return parte(r.titulo.Cedente.ContaBancaria.NumeroConta, 0, 4); } },
    {  63,   8, num,        [](const R& r) { return parte(r.titulo.Cedente.ContaBancaria.NumeroConta, 4, 8); } },
    {  71,   1, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    };
}

// The services come from the common 240 table less eight members, so a title with one of those has
// no code in this bank's batch header.
const pagto::mapa_servicos& servicos_104()
{
    // sem takes its table by value, so the common table keeps its members for the other banks.
    static const pagto::mapa_servicos m{gbPagto033::sem(pagto::servicos_240(),
        {tscobranca, tsbloquetoeletronico, tsconciliacaobancaria, tscustodiacheques, tsgestaocaixa,
         tsalegacaosacado, tsvendor, tsvendoratermo})};
    return m;
}

// A closed list of its own, called while positions 12-13 of the batch header are being written. A
// forma outside it therefore stops the run at that header.
std::string forma_104(const TgbTitulo& t)
{
    static const pagto::tabela<TFormaLancamento> formas{
        {flcreditocontacorrente, "01"},
        {flchequepagtoadministrativo, "02"},
        {flDOC, "03"},
        {flcreditocontapoupanca, "05"},
        {flopadisposicao, "10"},
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
        {flTED, "41"},
        {fldebitoemcontacorrente, "50"},
    };
    // codigo_de gives null for a forma that is not in the table, and only then is the refusal
    // below reached.
    if (const char* c = pagto::codigo_de(formas, t.FormaLancamento)) return c;
    // The message carries both numbers of the title, so the user can find it among the others in
    // the run.
    throw std::runtime_error(
        "Forma de pagamento inválida para este banco.\r\n" +
        Format("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s", {t.NossoNumero, t.SeuNumero}));
}

// 634's purposes but the last two; only a DOC carries one.
std::string finalidade(const TgbTitulo& t)
{
    static const auto finalidades =
        gbPagto033::sem(gbPagto634::finalidades_634(), {csdocdepositojudicial, csoutros});
    // The forma is tested before the table is searched, so a TED or a credit whose purpose is not
    // listed passes as "00" and is not refused.
    if (t.FormaLancamento != flDOC) return "00";
    return pagto::codigo_ou_recusa(finalidades, t.ComplTipoServico, t);
}

// These rows are laid over 634's, and positions they don't name stay as 634 writes them. The
// company's code is cut in two: "12345601" puts "123456" at 33 and "01" at 39, and a six-character
// code leaves 39-40 to the filler. The layouts of this namespace are built at program start
// through calls into 634's code, so those functions must not rely on namespace-scope objects of
// their own file being ready.
const record_layout<R> header_arquivo{"104 pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(gbPagto634::campos_header_arquivo(), juntar<R>({conta_104(), {
    {  33,   6, alfa_zeros, [](const R& r) { return parte(r.titulo.Cedente.CodigoCedente, 0, 6); } },
    {  39,   2, alfa_zeros, [](const R& r) { return parte(r.titulo.Cedente.CodigoCedente, 6, 2); } },
    {  41,   1, raw,        [](const R& r) { return r.run.TipoMovimento == tmRemessaTeste ? "T" : "P"; } },
    {  42,   4, blanks },
    {  46,   4, fixed("0000") },
    {  50,   3, blanks },
    { 103,  30, alfa,       [](const R&) { return "CAIXA"; } },
    { 164,   3, fixed("080") },
    { 167,   5, fixed("01600") },
    { 172,  54, blanks },
    { 226,   3, fixed("000") },
    { 229,  12, blanks },
}}))};

// Positions 33-52 form one block of 6, 2, 4, 2 and 6, so widening a row means narrowing its
// neighbour. Positions 39-40 depend only on whether the title has a bar code, not on its forma.
const record_layout<R> header_lote{"104 pagamento CNAB 240 header de lote", 240,
    com_diferencas(gbPagto634::campos_header_lote(), juntar<R>({conta_104(), {
    {  10,   2, raw,        [](const R& r) { return pagto::codigo_servico(servicos_104(), r.titulo); } },
    {  12,   2, raw,        [](const R& r) { return forma_104(r.titulo); } },
    {  14,   3, fixed("041") },
    {  33,   6, num,        [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  39,   2, raw,        [](const R& r) { return r.titulo.CodBarraPgto.empty() ? "01" : "03"; } },
    {  41,   4, num,        [](const R& r) { return r.titulo.Cedente.CodCompromisso; } },
    {  45,   2, num_blanks, [](const R& r) { return r.titulo.Cedente.ParametroTransmissao; } },
    {  47,   6, blanks },
}}))};

// The short numbers at 74 and 135 are what the return reads back at the same places. A width
// changed here has to change in retorno_a too, or the returned title no longer carries the number
// that was sent.
const record_layout<R> segmento_a{"104 pagamento CNAB 240 segmento A", 240,
    com_diferencas(gbPagto634::campos_segmento_a(), {
    {  18,   3, raw,        [](const R& r) {
          // A TED is marked twice, by "018" here and by "1" at position 93. A DOC gives "700" and
          // "0", and other formas give "000" and "0".
          return r.titulo.FormaLancamento == flDOC ? "700" : r.titulo.FormaLancamento == flTED ? "018" : "000";
      } },
    {  29,   1, num_blanks, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  42,   1, num_blanks, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    {  74,   6, alfa_zeros, [](const R& r) { return r.titulo.SeuNumero; } },
    {  80,  13, blanks },
    {  93,   1, raw,        [](const R& r) { return r.titulo.FormaLancamento == flTED ? "1" : "0"; } },
    { 135,   9, alfa_zeros, [](const R& r) { return r.titulo.NossoNumero; } },
    { 144,   3, fixed("000") },
    { 147,   2, fixed("01") },
    { 149,   1, fixed("N") },
    { 150,   1, fixed("1") },
    { 151,   2, date("dd"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 153,   2, fixed("00") },
    { 218,   2, raw,        [](const R& r) { return finalidade(r.titulo); } },
})};

// Each number takes the width it has in segment A, 6 and 9, and blanks complete its 20 positions:
// 183-202 and 203-222.
const record_layout<R> segmento_j{"104 pagamento CNAB 240 segmento J", 240,
    com_diferencas(gbPagto634::campos_segmento_j(), {
    { 168,  15, zeros },
    { 183,   6, alfa_zeros, [](const R& r) { return r.titulo.SeuNumero; } },
    { 189,  14, blanks },
    { 203,   9, alfa_zeros, [](const R& r) { return r.titulo.NossoNumero; } },
    { 212,  11, blanks },
})};

// Only the first six characters of the company's code are read back. The two that the remittance
// writes at 39-40 stay out of CodigoCedente.
const return_layout<TgbCedente> retorno_header{"104 retorno de pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(gbPagto634::campos_retorno_header(), {
    {  33,   6, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
})};

// SeuNumero and NossoNumero are cut at the widths segment A writes, without the blanks and
// constants that follow them there.
const return_layout<TgbTitulo> retorno_a{"104 retorno de pagamento CNAB 240 segmento A", 240,
    com_diferencas(gbPagto634::campos_retorno_a(), {
    {  74,   6, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 120,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 135,   9, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
})};

}  // namespace

// The layout is checked before the run starts. A title with a bar code goes to segment J, after
// the check that its code is filled in, and the group without a condition writes segment A
// followed by 634's segment B.
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    pagto::exigir_layout(ACobranca, laCNAB240);
    static const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_j, gbPagto634::bloqueto_preenchido}}, pagto::com_codigo_barras},
                     {{{segmento_a, pagto::empresa_do_detalhe}, gbPagto634::segmento_b()}}},
        .trailer_lote = gbPagto634::trailer_lote(),
        .trailer_arquivo = gbPagto634::trailer_arquivo(),
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

// 634's reader does the work with three things from here: the header fields, the segment A fields
// and the occurrence texts.
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    static const gbPagto634::leitura v{retorno_header, retorno_a, ocorrencias_104()};
    return gbPagto634::LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

// The inner call decides which codes exist for this bank and the outer one gives texts to some of
// them. Each code in the second list stands in the first as well. The texts begin with their own
// code, as in "HI - ...", and a new text should do the same.
const pagto::tabela_ocorrencias& ocorrencias_104()
{
    static const auto t = pagto::ocorrencias_com(
        pagto::ocorrencias_so(pagto::ocorrencias_240(),
            {"00", "01", "02", "03", "HA", "HB", "HC", "HD", "HE", "HF", "HG", "HH", "HI", "HJ",
             "HM", "AA", "AB", "AC", "AD", "AE", "AF", "AG", "AH", "AI", "AJ", "AK", "AL", "AM",
             "AN", "AO", "AP", "AQ", "AR", "AS", "AT", "AU", "AV", "AW", "AX", "AY", "AZ", "BA",
             "BB", "BC", "BD", "BE", "BF", "BG", "CA", "CB", "CC", "CD", "CE", "CF", "CG", "CH",
             "CI", "CJ", "CK", "CL", "CM", "CN", "CO", "CP", "CQ", "TA", "TB", "TC", "YA", "YB",
             "YC", "YD", "YE", "YF", "ZA"}),
        {{"HI", "HI - Número da remessa inválido"},
         {"HJ", "HJ - Arquivo sem HEADER"},
         {"HM", "HM - Versão do Arquivo inválido"},
         {"BD", "BD - Confirmação de Pagamento Agendado"},
         {"BE", "BE - Alteração efetuada com sucesso"},
         {"BF", "BF - Exclusão efetuada com sucesso"},
         {"BG", "BG - Agência/Conta impedida legalmente"},
         {"CF", "CF - Valor do documento inválido"},
         {"CG", "CG - Valor do abatimento inválido"},
         {"CP", "CP - Valor do INSS Inválido"},
         {"CQ", "CQ - Código de Barras Inválido"},
         {"TB", "TB - Lote sem trailler"},
         {"TC", "TC - Lote de arquivo sem trailler"},
         {"YA", "YA - Titulo não encontrado"},
         {"YB", "YB - Identificador registro opcional inválido"},
         {"YC", "YC - Código padrão inválido"},
         {"YD", "YD - Código de ocorrência inválido"},
         {"YE", "YE - Complemento de ocorrência inválido"},
         {"YF", "YF - Alegação já informada"},
         {"ZA", "ZA - Agência/Conta do favorecido substituida"}});
    return t;
}

// It searches the table that the return reader is given, so a code looked up here and one met in a
// file read the same.
std::string DescricaoOcorrenciaPgto(std::string_view codigo)
{
    return pagto::descricao_ocorrencia(ocorrencias_104(), codigo);
}

}  // namespace gbPagto104
