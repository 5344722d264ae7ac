/*
 * Writes tax payment files of 300-position records, either of one kind (DARF or GPS) or mixed, and
 * reads the 350-position returns ART301, ART390 and ART391. Each record is a table of position,
 * width, format and value; the mixed file's header and DARF detail are the single-kind tables with
 * some rows changed, so an edit to the shared rows reaches both files. Reading goes from the
 * header, which names the return's kind, to a check of the file's structure, and then makes one
 * title per detail. The kind then selects the layouts and the table of texts for the result codes.
 */
#include "payments/gbPagtoDarf.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagtoDarf {

namespace {

// ---- remittance ----

bool gps(const R& r) { return r.run.LayoutArquivo == laART300GPS; }
// The mixed file takes its kind from a title, while the single-kind file takes it from the run's
// layout; the two headers differ in this, so one test cannot replace the other.
bool primeiro_gps(const R& r) { return r.titulo.IdentificadorDocumento == idGps; }
// A record's number is its place in the file, the header being 1.
std::string sequencia(const R& r) { return IntToStr(r.linhas + 1); }

// Used unchanged by the single-kind header, while header_misto replaces seven of its rows. The
// positions run without a gap to 300, so a change of width here has to be balanced and then
// checked against both headers.
const campos& campos_header()
{
    static const campos c{
    {   1,   1, fixed("A") },
    {   2,   6, fixed("ART300") },
    {   8,  14, num,        [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  22,   8, date("yyyymmdd"), [](const R& r) { return r.run.DataArquivo; } },
    {  30,   2, fixed("PR") },
    {  32,   2, num,        [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    {  34,   4, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  38,   1, alfa,       [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  39,   9, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  48,   1, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  49,   2, raw,        [](const R& r) { return gps(r) ? "09" : "01"; } },
    {  51,  40, alfa,       [](const R& r) {
          return gps(r) ? "ART300/GPS - Arrecadação de Tributos" : "ART300/DARF - Arrecadação de Tributos";
      } },
    {  91,   8, blanks },
    {  99,   6, alfa,       [](const R& r) { return gps(r) ? "032546" : r.titulo.Cedente.CodigoCedente; } },
    { 105,   9, zeros },
    { 114, 169, blanks },
    { 283,   5, alfa,       [](const R& r) { return r.run.TipoMovimento == tmRemessaTeste ? "TESTE" : ""; } },
    { 288,   8, blanks },
    { 296,   5, counter,    sequencia },
    };
    return c;
}

// One header serves both kinds of single-kind file; the rows that call gps(r) give it the code,
// title and agreement of the kind.
const record_layout<R> header{"DARF/GPS ART300 header", 300, campos_header()};

// Also the base of detalhe_darf_misto, which overrides the rows where the mixed file differs. A
// row changed here and not overridden there changes both files.
const campos& campos_detalhe_darf()
{
    static const campos c{
    {   1,   1, fixed("D") },
    {   2,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataDocumento; } },
    {  10,   1, raw,   [](const R& r) { return r.titulo.Cedente.TipoInscricao == tiPessoaFisica ? "1" : "2"; } },
    {  11,  14, num,   [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  25,   4, num,   [](const R& r) { return r.titulo.codigoReceita; } },
    {  29,  17, zeros },
    // Revenue 6106 has no due date.
    {  46,   8, date("yyyymmdd"), [](const R& r) -> value {
          // The return type is spelled out because the two returns differ, a text and a date; a
          // lambda cannot deduce one type from both. The empty text stands for no date.
          if (r.titulo.codigoReceita == "6106") return std::string();
          return r.titulo.DataVencimento;
      } },
    {  54,  17, cents, [](const R& r) { return r.titulo.ValorDocumento; } },
    {  71,  17, cents, [](const R& r) { return r.titulo.ValorMulta; } },
    {  88,  17, cents, [](const R& r) { return r.titulo.ValorMoraJuros; } },
    { 105,  17, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 122,   1, blanks },
    { 123,   9, num,   [](const R& r) { return r.titulo.SeuNumero; } },
    { 132,  21, alfa,  [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 153,   1, fixed("1") },
    { 154,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 162, 134, blanks },
    { 296,   5, counter, sequencia },
    };
    return c;
}

const record_layout<R> detalhe_darf{"DARF/GPS ART300 detalhe D", 300, campos_detalhe_darf()};

// A title without instructions has none to write.
std::string primeira_instrucao(const TgbTitulo& t)
{
    // Item 0 is read only when the list has one, so an empty list gives an empty text and the 40
    // positions of the GPS detail are still written.
    return t.Instrucoes.Count() > 0 ? t.Instrucoes[0] : std::string();
}

// Valorpagamento goes in twice, at 34-50 and again at 85-101, with zeros in the two amounts
// between them, so the first three amounts add up to the last: 150,00 + 0 + 0 = 150,00. The
// Cedente's number is likewise written at both 20 and 159.
const record_layout<R> detalhe_gps{"DARF/GPS ART300 detalhe S", 300, {
    {   1,   1, fixed("S") },
    {   2,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataVencimento; } },
    {  10,   4, num,   [](const R& r) { return r.titulo.codigoReceita; } },
    {  14,   6, num,   [](const R& r) { return r.titulo.Competencia; } },
    {  20,  14, num,   [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  34,  17, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    {  51,  17, zeros },
    {  68,  17, zeros },
    {  85,  17, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 102,   9, num,   [](const R& r) { return r.titulo.SeuNumero; } },
    { 111,  21, alfa,  [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 132,   1, fixed("1") },
    { 133,  21, blanks },
    { 154,   4, alfa,  [](const R&) { return "0"; } },
    { 158,   1, fixed("J") },
    { 159,  14, num,   [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    { 173,  10, blanks },
    { 183,  25, blanks },
    { 208,  40, alfa,  [](const R& r) { return primeira_instrucao(r.titulo); } },
    { 248,  48, blanks },
    { 296,   5, counter, sequencia },
}};

// The trailer counts the records of the file, itself included.
const record_layout<R> trailer{"DARF/GPS ART300 trailer", 300, {
    {   1,   1, fixed("Z") },
    {   2,   6, counter, sequencia },
    {   8, 288, blanks },
    { 296,   5, counter, sequencia },
}};

// The mixed file's header: the single-kind header with the first title's kind.
const record_layout<R> header_misto{"DARF/GPS misto header", 300, com_diferencas<R>(campos_header(), {
    {   8,  14, num_blanks, [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  38,   1, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  48,   1, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  49,   2, raw,        [](const R& r) { return primeiro_gps(r) ? "09" : "01"; } },
    {  51,  40, alfa,       [](const R& r) { return primeiro_gps(r) ? "GPS " : "DARF"; } },
    {  99,   6, num,        [](const R& r) { return primeiro_gps(r) ? "032546" : "048106"; } },
    { 105,   9, blanks },
})};

// The name at 123 is 30 wide and covers what the single-kind record splits into SeuNumero (9) and
// name (21); SeuNumero moves to 29-45, where that record has zeros. Dates are day first at 2 and
// 154 but year first at 46. Position 10 comes from the state and not from the title, so the step
// that sets it has to run before this record.
const record_layout<R> detalhe_darf_misto{"DARF/GPS misto detalhe D", 300,
                                          com_diferencas<R>(campos_detalhe_darf(), {
    {   2,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataDocumento; } },
    {  10,   1, num,   [](const R& r) { return r.e.TipoInscricaoFavorecido; } },
    {  29,  17, num,   [](const R& r) { return r.titulo.SeuNumero; } },
    {  46,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 123,  30, alfa,  [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 154,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
})};

// Its fields end at 287; the record is brought to the 300 positions of every other with blanks.
const record_layout<R> detalhe_gps_misto{"DARF/GPS misto detalhe S", 300, {
    {   1,   1, fixed("S") },
    {   2,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataVencimento; } },
    {  10,   3, num,   [](const R& r) { return r.titulo.codigoReceita; } },
    {  13,   6, date("yyyymm"), [](const R& r) { return r.titulo.DataDocumento; } },
    {  19,  14, alfa,  [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  33,  15, cents, [](const R& r) { return r.titulo.ValorBruto; } },
    {  48,  15, zeros },
    {  63,  15, cents, [](const R& r) { return r.titulo.ValorMoraJuros; } },
    {  78,  15, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    {  93,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 123,   1, fixed("1") },
    { 124,  20, blanks },
    { 144,   1, fixed("0") },
    { 145,   1, fixed("J") },
    { 146,  14, num,   [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    { 160,  10, alfa,  [](const R&) { return "0"; } },
    { 170,  25, num,   [](const R& r) { return r.titulo.NumeroDocumento; } },
    { 195,  40, blanks },
    { 235,  48, blanks },
    { 283,   5, counter, sequencia },
    { 288,  13, blanks },
}};

// ---- return ----

const std::array textos_darf{
    "01 - Periodo de Apuração invalido",
    "02 - Numero do CNPJ/CPF invalido",
    "03 - Código da receita invalido",
    "04 - Numero de referência invalido",
    "05 - Data de vencimento inválida",
    "06 - Valor principal igual a zeros ou invalido",
    "07 - Valod da multa invalido",
    "08 - Valor do juros inválido",
    "09 - Valor total da soma das parcelas invalido",
    "10 - Contribuinte nao identificado",
    "11 - Indicador da conta p/ debito inválido",
    "12 - data de debito inválida",
    "13 - Valor da receita bruta maior que limite",
    "14 - receita/identificador incompatível",
    "15 - Valor menor que o permitido",
    "16 - Periodo de arrecadação nao numerico",
    "17 - Periodo de arrecadação inválido",
    "18 - Ano de arrecadação < 1980 ou < 2010",
    "19 - Indicativo de tipo de documento nao numerico",
    "20 - Ano de vencimento < 1980 ou < 2010",
    "21 - CNPJ/CPJ nao numerico",
    "22 - Código da receita não numerico",
    "23 - Codigo da receita não informado",
    "24 - DV da receita inválido",
    "25 - data de debito não numerica",
    "26 - data de debito < data geração arquivo",
    "27 - Data de debito (final de ano) inválida",
    "28 - Numero de referencia não numerico",
    "29 - Receita exige numero de referencia",
    "30 - Percentual não numerico",
    "31 - Percentual < 300 ou > 1512",
    "32 - Data de vencimento não numerica",
    "33 - Valor da receita não numerico",
    "34 - Valor da receita não preenchido",
    "35 - valor total não numerico",
    "36 - Indicativo de numero de documento inválido",
    "99 - Debito não autorizado",
};

// The GPS's own texts of the first fifteen codes; the others are the DARF's.
const std::array textos_gps{
    "01 - Identificação não informada",
    "02 - Identificação invalida",
    "03 - Identificação não permitida",
    "04 - valor INSS não permitido",
    "05 - valor INSS nao informado",
    "06 - valor entidades não permitido",
    "07 - Valor entidades nao informado",
    "08 - Competência - mês válido 1 - 13",
    "09 - Competência ano/mes invalido",
    "10 - valor ATM/Multa nao informado",
    "11 - Valor total diferente de soma",
    "12 - campos 1-2 e 12 a 18 inválidos",
    "13 - Código de pagamento não permitido",
    "14 - Competência trimestral invalida",
    "15 - Ano competência inválido",
};

// The entries have no separate key, so the two digits that open each text are its code and must
// stay there. The codes have gaps (04 is followed by 10), so the place in the list says nothing
// about the code.
const std::array textos_debito{
    "01 - Insuficiência de fundos",
    "02 - Conta corrente não autorizada",
    "03 - Brancos",
    "04 - Outras restrições",
    "10 - Agência em encerramento",
    "12 - Valor inválido",
    "14 - Agência inválida",
    "15 - DAC da conta corrente inválida",
    "18 - Data do débito anterior à data processamento",
    "30 - Sem contrato de débito em conta",
};

TDateTime data_yyyymmdd(const cut& v)
{
    return v.date_yyyymmdd();
}

// A reference number as the integer it holds, without its leading zeros: right-aligned, blanks
// may stand before its digits. Seventeen digits: a 64-bit number.
std::string inteiro(const cut& v)
{
    // Seventeen positions holding 00000000000012345 give "12345".
    return IntToStr(v.number(v.digits(), std::numeric_limits<std::int64_t>::max(), "is not a valid integer value"));
}

// The same, "0" when it holds no integer.
std::string inteiro_lido_ou_zero(const cut& v)
{
    const std::string_view b = v.bytes();
    // Eighteen digits is the greatest length at which no value can overflow 64 bits: eighteen
    // nines are below 9223372036854775807, while nineteen are above it. A blank counts as a
    // non-digit, so 000001234 gives "1234" but 1234 with blanks before it gives "0".
    if (b.empty() || b.size() > 18 || b.find_first_not_of("0123456789") != std::string_view::npos) return "0";
    return IntToStr(StrToInt64(b));
}

// The date at 154 is day first, unlike the GPS record's, and fills both DataOcorrencia and
// DataCredito. The two numbers are treated differently: the reference at 29 goes through inteiro,
// while SeuNumero falls back to "0" when its field holds something else than digits.
const return_layout<TgbTitulo> art301_darf{"DARF/GPS ART301 retorno D", 350, {
    {  29,  17, [](TgbTitulo& t, const cut& v) { t.NossoNumero = inteiro(v); } },
    { 105,  17, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 123,   9, [](TgbTitulo& t, const cut& v) { t.SeuNumero = inteiro_lido_ou_zero(v); } },
    { 154,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = t.DataCredito = v.date_ddmmyyyy(); } },
}};

// The first amount fills both ValorDocumento and Valorpagamento. The amounts are read by a
// function that allows for a blank field, where the DARF layout reads its own with cents(). The
// reader sets NossoNumero itself, since no row here fills it.
const return_layout<TgbTitulo> art301_gps{"DARF/GPS ART301 retorno S", 350, {
    {   2,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_yyyymmdd(v); } },
    {  35,  17, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = t.Valorpagamento = pagto001::centavos_ou_branco(v); } },
    {  52,  17, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = pagto001::centavos_ou_branco(v); } },
    {  69,  17, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = pagto001::centavos_ou_branco(v); } },
    { 102,   9, [](TgbTitulo& t, const cut& v) { t.SeuNumero = inteiro_lido_ou_zero(v); } },
}};

// Covers only what is particular to a DARF; the result, the reference and the account come from
// art390_debito, read into the same title afterwards.
const return_layout<TgbTitulo> art390_darf{"DARF/GPS ART390 retorno D", 350, {
    { 105,  17, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 122,   9, [](TgbTitulo& t, const cut& v) { t.SeuNumero = inteiro_lido_ou_zero(v); } },
}};

// Takes the total and SeuNumero from the places where detalhe_gps writes them, 85 and 102.
const return_layout<TgbTitulo> art390_gps{"DARF/GPS ART390 retorno S", 350, {
    {  85,  17, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 102,   9, [](TgbTitulo& t, const cut& v) { t.SeuNumero = inteiro_lido_ou_zero(v); } },
}};

// The debit's result, the bank's reference and the account debited, in every detail.
const return_layout<TgbTitulo> art390_debito{"DARF/GPS ART390 retorno debito", 350, {
    { 301,  17, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 318,   2, [](TgbTitulo& t, const cut& v) {
          // The two positions are checked before they are kept as the code whose text the reader
          // looks up later.
          codigos_conferidos(v, 2, false);
          t.CodOcorrenciaPgto1 = v.text();
      } },
    { 321,   4, [](TgbTitulo& t, const cut& v) { t.Sacado.ContaBancaria.CodigoAgencia = v.text(); } },
    { 325,  11, [](TgbTitulo& t, const cut& v) { t.Sacado.ContaBancaria.NumeroConta = v.text(); } },
    { 336,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_yyyymmdd(v); } },
}};

// Sets the five codes and the five texts, so nothing is left half filled: the first pair says
// accepted, the other codes are two blanks and their texts empty. The first text is the one
// DescricaoOcorrenciaDarf gives for "00", and the two must be kept alike.
void aceito(TgbTitulo& t)
{
    t.CodOcorrenciaPgto1 = "00";
    t.CodOcorrenciaPgto2 = t.CodOcorrenciaPgto3 = t.CodOcorrenciaPgto4 = t.CodOcorrenciaPgto5 = "  ";
    t.OcorrenciaPgto1 = "00 - Registro Aceito";
    t.OcorrenciaPgto2.clear();
    t.OcorrenciaPgto3.clear();
    t.OcorrenciaPgto4.clear();
    t.OcorrenciaPgto5.clear();
}

// Positions 301-325 of an ART301 detail: the acceptance, or five codes with their texts.
void resultado_art301(const record& r, TgbTitulo& t)
{
    // "REGISTRO ACEITO" is exactly the 15 characters of the field. Trimming and upper-casing let
    // the short form match as well, with blanks around it or in small letters.
    const std::string aceite = AnsiUpperCase(r.field(301, 15).trimmed());
    if (aceite == "REGISTRO ACEITO" || aceite == "ACEITO") return aceito(t);
    // Reached only when the record is not accepted, since an accepted one has returned above. The
    // ten positions 316-325 are checked as pairs before being cut.
    codigos_conferidos(r.field(316, 10), 2, false);
    // The two arrays point at the title's own fields and run in parallel, so index i joins a code
    // to its text. Their order has to stay the same in both.
    std::string* codigos[] = {&t.CodOcorrenciaPgto1, &t.CodOcorrenciaPgto2, &t.CodOcorrenciaPgto3,
                              &t.CodOcorrenciaPgto4, &t.CodOcorrenciaPgto5};
    std::string* textos[] = {&t.OcorrenciaPgto1, &t.OcorrenciaPgto2, &t.OcorrenciaPgto3,
                             &t.OcorrenciaPgto4, &t.OcorrenciaPgto5};
    // Two positions a step: i = 0 reads 316-317 and i = 4 reads 324-325, the last pair. The text
    // depends on TipoRegistro, which the caller must have set by now.
    for (int i = 0; i < 5; ++i) {
        *codigos[i] = r.text(316 + 2 * i, 2);
        *textos[i] = DescricaoOcorrenciaDarf(*codigos[i], t.TipoRegistro, "ART301");
    }
}

}  // namespace

// Writes a file of one kind. The header is number 1 and each record adds one, so three titles take
// 2, 3 and 4 and the trailer writes 5, both as its count at 2 and as its own number at 296.
bool GerarPagtoART300(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The file's kind decides every record, whatever each title says.
    static const pagto::remessa_arquivo darf{.header = {header}, .detalhes = {{{{detalhe_darf}}}},
                                             .trailer = {trailer}};
    static const pagto::remessa_arquivo gps{.header = {header}, .detalhes = {{{{detalhe_gps}}}},
                                            .trailer = {trailer}};
    // The same test as gps(r) in the header, so header and details agree. A layout other than
    // laART300GPS is written as DARF.
    return (ACobranca.LayoutArquivo == laART300GPS ? gps : darf).gerar(ACobranca, Remessa);
}

bool GerarPagtoDarfGps(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The entry with a test takes the DARF titles and the last one the titles left over, as GPS.
    // pagto::favorecido goes with both details because the DARF record reads
    // TipoInscricaoFavorecido from the state; without it the field could show an earlier title's
    // code.
    static const pagto::remessa_arquivo remessa{
        .header = {header_misto},
        .detalhes = {{{{detalhe_darf_misto, pagto::favorecido}},
                      [](const TgbTitulo& t) { return t.IdentificadorDocumento == idDarf; }},
                     {{{detalhe_gps_misto, pagto::favorecido}}}},
        .trailer = {trailer},
    };
    return remessa.gerar(ACobranca, Remessa);
}

bool LerRetPagtoDarf(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Cleared before anything is checked, so a return that is refused leaves no titles of an
    // earlier reading.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0)
        throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    const record header(Retorno[0], 1);
    // Positions 2-7 name the return and decide the rest of the reading. Another name throws before
    // LayoutArquivo is touched.
    const std::string tipo = header.text(2, 6);
    if (tipo == "ART301") ACobranca.LayoutArquivo = laART301;
    else if (tipo == "ART390") ACobranca.LayoutArquivo = laART390;
    else if (tipo == "ART391") ACobranca.LayoutArquivo = laART391;
    else
        throw std::runtime_error(
            "Este não é um registro HEADER válido para arquivo de retorno de pagto darf/gps");

    // Settled once, because the header's fields, the numbering check and the details all depend on
    // it.
    const bool art301 = tipo == "ART301";
    if (art301) {
        // ART301 has its own header, with the date at 8 and the file number at 87. The other two
        // kinds have them at 22 and 32, where the remittance header writes them.
        ACobranca.TipoMovimento = tmRetorno;
        ACobranca.DataArquivo = data_yyyymmdd(header.field(8, 8));
        ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(87, 2));
    } else {
        ACobranca.TipoMovimento = TmRetDarf;
        ACobranca.DataArquivo = data_yyyymmdd(header.field(22, 8));
        ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(32, 2));
    }

    // An ART301 return keeps the records of the remittance, numbered at 296-300; a record of
    // another letter is passed over.
    const file_lines f(Retorno, 350);
    // Checked before a detail is read, since the loop below counts on a first record that is the
    // header and a last one that is the trailer. The letters passed over are the whole alphabet
    // but A, D, S and Z. Numbers are checked only in ART301; the other kinds give 0 as the
    // position.
    check_structure(f, {.details = "DS",
                        .passed_over = "BCEFGHIJKLMNOPQRTUVWXY",
                        .trailer = 'Z',
                        .number_from = art301 ? 296 : 0,
                        .number_width = 5});
    // Each record a title of its own: none carries a value of the record before.
    for (int i = 1; i < f.count() - 1; ++i) {
        const record r = f.line(i);
        const char letra = r.at(1);
        if (letra != 'D' && letra != 'S') continue;
        TgbTitulo titulo;
        // Has to come before resultado_art301, which hands it to DescricaoOcorrenciaDarf: "D"
        // gives the DARF texts, and "S" tries the GPS texts first.
        titulo.TipoRegistro = std::string(1, letra);
        if (art301) {
            if (letra == 'D') {
                art301_darf.read(r, titulo);
            } else {
                art301_gps.read(r, titulo);
                // A GPS detail has no reference field in this return, so the title gets "0", the
                // same text a DARF reference of zeros gives.
                titulo.NossoNumero.assign(1, '0');
                titulo.ValorDesconto = titulo.ValorAbatimento = Currency();
            }
            // Comes after the D or S layout because the result sits at 301-325 for both letters,
            // beyond the fields those layouts read.
            resultado_art301(r, titulo);
        } else {
            (letra == 'D' ? art390_darf : art390_gps).read(r, titulo);
            // A second pass over the same record: the kind's layout stays within the first 300
            // positions, and this one reads from 301 on.
            art390_debito.read(r, titulo);
            // The record is read for agency and account number only, so the bank and the two check
            // digits get fixed values. These go to the Sacado's account, the one art390_debito has
            // just filled.
            titulo.Sacado.ContaBancaria.Banco.SetCodigo("001");
            titulo.Sacado.ContaBancaria.DigitoAgencia.assign(1, '0');
            titulo.Sacado.ContaBancaria.DigitoConta.assign(1, '0');
            // The record type is passed empty because it matters only for ART301; here the text
            // depends on the code and on the return's kind.
            titulo.OcorrenciaPgto1 = DescricaoOcorrenciaDarf(titulo.CodOcorrenciaPgto1, "", tipo);
        }
        // Added once the fields, the result and its text are in place, so a record that throws on
        // the way does not enter the list.
        ACobranca.Titulos.Add(titulo);
    }
    return true;
}

std::string DescricaoOcorrenciaDarf(std::string_view codigo, std::string_view tipo_registro,
                                    std::string_view tipo_retorno)
{
    // Answered before the return's kind is looked at, so a blank code and "00" read as accepted
    // whatever the kind.
    if (Trim(codigo).empty() || codigo == "00") return "00 - Registro Aceito";
    std::string texto;
    if (tipo_retorno == "ART301") {
        // For a record that is not "D" the GPS texts are tried first and the DARF's fill in the
        // rest. Code 05 gives "05 - valor INSS nao informado" for an S and "05 - Data de
        // vencimento inválida" for a D; code 20, which the GPS table lacks, gives the DARF text
        // for both.
        if (tipo_registro != "D") texto = texto_do_codigo(textos_gps, codigo);
        if (texto.empty()) texto = texto_do_codigo(textos_darf, codigo);
    } else if (tipo_retorno == "ART390") {
        // The same digits mean something else in this kind: 14 is an invalid agency here and an
        // incompatible revenue code in an ART301 DARF. The tables must therefore not be merged.
        texto = texto_do_codigo(textos_debito, codigo);
    } else {
        return {};
    }
    if (!texto.empty()) return texto;
    // A code that its tables lack still shows its number: 77 gives "77 - Outras Ocorrencias nao
    // especificadas". Cutting to two characters is valid for shorter codes too, as substr stops at
    // the end of the text.
    return std::string(codigo.substr(0, 2)) + " - Outras Ocorrencias nao especificadas";
}

}  // namespace gbPagtoDarf
