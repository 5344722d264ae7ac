/*
 * Writes and reads bank 237's payment files in a 240-position and a 500-position form. For the
 * first, only differing fields, codes and callbacks are defined here, and bank 033's batch run and
 * return reader are driven with them. For the second, each title becomes one detail record, whose
 * bill fields are cut from a 47-character typed line or a 44-character bar code. preparar_detalhe
 * first drops codes that don't belong and fills in the payee's account. The 500-position return
 * yields one title for each detail, its status coming from the header's processing type, the
 * situation and the class of the first occurrence.
 */
#include "payments/gbPagto237.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto033.h"
#include "payments/gbPagto634.h"
#include "payments/gbPagtoRet240.h"
#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto237 {

namespace {

// A typed line and a bar code both begin with the bank, so one test serves both. An empty code
// gives false.
bool do_237(std::string_view codigo_barras) { return codigo_barras.starts_with("237"); }

std::string banco_favorecido(const TgbTitulo& t)
{
    // Zeros fill the code to three characters, so a bank held as "1" still equals the "001" that
    // complemento compares with.
    return PreencherCampo(t.Sacado.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

std::string movimento(const TgbTitulo& t)
{
    // Only a released title gives "00", and whatever other instruction it has gives "09". Segments
    // A, J and O share this at positions 16-17.
    return t.InstrucaoMovimento == insMovLiberado ? "00" : "09";
}

// ---- CNAB 240 ----

struct forma_do_lote {
    // Both members point at string literals, so the struct can be returned and copied freely.
    const char* codigo;
    const char* versao;
};

// One switch gives the forma code and its layout version, so positions 12-13 and 14-16 of the
// batch header can't drift apart. A DOC and a TED to another bank share "03", and segment A tells
// them apart by camara. A bill whose code begins with 237 gives "30" and "040", another bank's
// gives "31" and "040". A forma without a case stops the run when the batch header is written.
forma_do_lote forma(const TgbTitulo& t)
{
    switch (t.FormaLancamento) {
    case flDOCD:
    case fltedoutratitularidade: return {banco_favorecido(t) == "237" ? "01" : "03", "045"};
    case flBloqueto: return {do_237(t.CodBarraPgto) ? "30" : "31", "040"};
    case flPagTribCodBarra: return {"11", "012"};
    default: throw std::runtime_error("Forma de Pagamento inválida");
    }
}

// A title left with the default service pays a supplier, or taxes when it pays them.
void servico_do_lote(TgbTitulo& t)
{
    // A service the caller chose is kept. The variant calls this as antes_do_lote, before the
    // header's positions 10-11 are computed, so the code written there is that of the service set
    // here.
    if (t.TipoServico != tspagtodiversos) return;
    switch (t.FormaLancamento) {
    case flBloqueto:
    case fltedoutratitularidade:
    case flDOCD: t.TipoServico = tspagamentofornecedor; break;
    case flPagTribCodBarra: t.TipoServico = tsPagtoCt_Trib_Impostos; break;
    default: break;
    }
}

// The agency's digit goes through num here but through alfa in the batch header, so the two rows
// aren't interchangeable. The account's digit takes positions 71 and 72 in both.
const record_layout<R> header_arquivo{"237 pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(gbPagto033::campos_header_arquivo(), {
    {  33,  20, alfa,  [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  58,   1, num,   [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  71,   2, alfa,  [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    { 103,  30, alfa,  [](const R& r) { return r.titulo.Cedente.ContaBancaria.Banco.Nome(); } },
    { 164,   3, fixed("089") },
    { 167,   5, fixed("01600") },
})};

// The service comes from the bank's own table, the forma and version from forma(). The two texts
// for 223-230 are spelled out to eight characters because raw takes them as they stand, and the
// blanks after them complete the 240.
const record_layout<R> header_lote{"237 pagamento CNAB 240 header de lote", 240,
    com_diferencas(gbPagto033::campos_header_lote(), {
    {  10,   2, raw,  [](const R& r) { return pagto::codigo_servico(pagto::servicos_237(), r.titulo); } },
    {  12,   2, raw,  [](const R& r) { return forma(r.titulo).codigo; } },
    {  14,   3, raw,  [](const R& r) { return forma(r.titulo).versao; } },
    {  33,  20, alfa, [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  58,   1, alfa, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  71,   2, alfa, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    { 173,   5, num,  [](const R& r) { return r.titulo.Cedente.Endereco.Numero; } },
    { 213,   8, num,  [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    { 223,   8, raw,  [](const R& r) { return r.titulo.FormaLancamento == flBloqueto ? "        " : "01      "; } },
    { 231,  10, blanks },
})};

// The DOC is the one case that looks at the payee's bank: "000" inside 237 and "700" outside it. A
// TED gives "018" whatever the bank.
std::string camara(const TgbTitulo& t)
{
    switch (t.FormaLancamento) {
    case flDOCD: return banco_favorecido(t) == "237" ? "000" : "700";
    case fltedoutratitularidade: return "018";
    default: return "000";
    }
}

// No complement for a payee of bank 001.
std::string complemento(const TgbTitulo& t)
{
    // The bank is tested first, so a title for bank 001 isn't refused for a purpose missing from
    // the table. The two blanks keep the field's width.
    if (banco_favorecido(t) == "001") return "  ";
    return pagto::codigo_ou_recusa(pagto::complementos_001(), t.ComplTipoServico, t);
}

// Positions 220-224 and 225-226 both ask this, so the "00005" and the account type appear together
// or not at all.
bool ted_outra_titularidade(const R& r) { return r.titulo.FormaLancamento == fltedoutratitularidade; }

// Digits are two positions wide for the account and one for the agency. The title's purpose can
// stop the run from here, through complemento at 218.
const record_layout<R> segmento_a{"237 pagamento CNAB 240 segmento A", 240,
    com_diferencas(gbPagto033::campos_segmento_a(), {
    {  16,   2, raw,  [](const R& r) { return movimento(r.titulo); } },
    {  18,   3, raw,  [](const R& r) { return camara(r.titulo); } },
    {  24,   5, num,  [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, alfa, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  30,  12, num,  [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   2, alfa, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    { 135,  20, alfa, [](const R& r) { return r.titulo.NossoNumero; } },
    { 218,   2, raw,  [](const R& r) { return complemento(r.titulo); } },
    { 220,   5, raw,  [](const R& r) { return ted_outra_titularidade(r) ? "00005" : "     "; } },
    { 225,   2, raw,  [](const R& r) {
          // The negated test comes first: other formas get blanks, then a TED gets "PP" for a
          // savings account and "CC" for the rest.
          return !ted_outra_titularidade(r) ? "  " : r.titulo.Sacado.ContaBancaria.ContaPoupanca ? "PP" : "CC";
      } },
    { 227,   3, blanks },
})};

// The rows from 211 on cover 15, 1, 6 and 8 positions, the whole tail up to 240, so nothing of
// 033's remains there.
const record_layout<R> segmento_b{"237 pagamento CNAB 240 segmento B", 240,
    com_diferencas(gbPagto033::campos_segmento_b(), {
    {  63,   5, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Numero; } },
    { 126,   2, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Estado(); } },
    { 211,  15, blanks },
    { 226,   1, fixed("0") },
    { 227,   6, fixed("000000") },
    { 233,   8, fixed("00000000") },
})};

// The bar code keeps its last 44 characters; the interest is written both with the amount due
// and with the fine, as the bank has always received it.
const record_layout<R> segmento_j{"237 pagamento CNAB 240 segmento J", 240,
    com_diferencas(gbPagto033::campos_segmento_j(), {
    {  16,   2, raw,    [](const R& r) { return movimento(r.titulo); } },
    {  18,  44, num,    [](const R& r) { return r.titulo.CodBarraPgto; } },
    { 100,  15, cents,  [](const R& r) {
          // With a document of 100.00, expenses of 2.00, interest of 3.00 and a fine of 5.00, this
          // field carries 105.00 and the one at 130 carries 8.00. The fine is left out here.
          return r.titulo.ValorOutrasDespesas + r.titulo.ValorDocumento + r.titulo.ValorMoraJuros;
      } },
    { 130,  15, cents,  [](const R& r) { return r.titulo.ValorMulta + r.titulo.ValorMoraJuros; } },
    { 203,  20, blanks },
})};

// The other positions stay as 033 writes them, the bill's code among them. The refusal of an empty
// code is attached in escritor_o, not here.
const record_layout<R> segmento_o{"237 pagamento CNAB 240 segmento O", 240,
    com_diferencas(gbPagto033::campos_segmento_o(), {
    {  15,   1, fixed("0") },
    {  16,   2, raw,   [](const R& r) { return movimento(r.titulo); } },
})};

// The rows are 033's unchanged, and only the layout's name is this bank's.
const record_layout<R> trailer_lote{"237 pagamento CNAB 240 trailer de lote", 240,
                                    gbPagto033::campos_trailer_lote()};

// The blanks run from 36 to the end, 205 positions, and cover whatever 033 writes there.
const record_layout<R> trailer_arquivo{"237 pagamento CNAB 240 trailer de arquivo", 240,
    com_diferencas(gbPagto033::campos_trailer_arquivo(), {
    {  30,   6, fixed("000000") },
    {  36, 205, blanks },
})};

// The variant keeps the addresses of these writers, so they have to live as long as the program.
// They also have to stay below their layouts, because objects of one file are initialised in the
// order they are defined.
const pagto::escritor escritor_b{segmento_b, pagto::favorecido};
// The check on the bill is 634's, the same one bank 104 attaches to its segment J.
const pagto::escritor escritor_j{segmento_j, gbPagto634::bloqueto_preenchido};
const pagto::escritor escritor_o{segmento_o, gbPagto033::codigo_preenchido};

// ---- CNAB 240 return ----

TTipoOcorrencia status_237(std::string_view codigo)
{
    // "00" and "03" settle the title and "BD" confirms it. An unknown or empty code ends in the
    // refusal below, so a further code that means success needs a line here.
    if (codigo == "00" || codigo == "03") return toRetornoLiquidado;
    if (codigo == "BD") return toRetornoRegistroConfirmado;
    return toRetornoRegistroRecusado;
}

// The company's fields are those of bank 001's collection return, so a change made there also
// changes what is read here.
const return_layout<TgbCedente> cedente_240{"237 retorno de pagamento CNAB 240 header de arquivo", 240,
                                            cob001::retorno_240().header_arquivo};

// Both amounts are 15-digit cents: positions 120-134 become the amount paid and 163-177 the
// document's amount.
const return_layout<TgbTitulo> retorno_a{"237 retorno de pagamento CNAB 240 segmento A", 240,
    com_diferencas(gbPagto033::campos_retorno_a(), {
    { 120,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 163,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
})};

}  // namespace

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // forma() and servico_do_lote test the forma the caller gave the title, which is why
    // troca_forma is false: a forma changed by the run could miss their cases. The three pointers
    // refer to the writers above and must not be given temporaries.
    static const gbPagto033::variante v{
        .proprio = "237",
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .segmento_a = {segmento_a, pagto::empresa_do_detalhe},
        .segmento_b = true,
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
        .segmento_j = &escritor_j,
        .segmento_o = &escritor_o,
        .troca_forma = false,
        .segmento_b_pix = false,
        .segmento_b_proprio = &escritor_b,
        .antes_do_lote = servico_do_lote,
    };
    // The lines are emptied before the checks, so a refused run doesn't leave an earlier file in
    // them.
    Remessa.Clear();
    // 033's run looks at the first title to choose its batches, so there must be one before
    // control goes there.
    pagto::exigir_titulos(ACobranca);
    pagto::exigir_layout(ACobranca, laCNAB240);
    return gbPagto033::GerarPagtoCNAB240(v, ACobranca, Remessa);
}

// The texts are 634's. They serve only the 240-position return, since the 500-position file has a
// table of its own.
std::string DescricaoOcorrenciaPgto(std::string_view codigo)
{
    return pagto::descricao_ocorrencia(gbPagto634::ocorrencias_634(), codigo);
}

bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Text and status come from different places, 634's table and status_237. A code can therefore
    // have a text there and still count as refused, as long as status_237 doesn't name it.
    static const gbPagto033::leitura v{
        .segmento_a = retorno_a,
        .status_no_a = true,
        .b_apos_a = true,
        .valores_b_so_sem_pix = false,
        .cedente_do_arquivo = &cedente_240,
        .segmento_j = &gbPagto634::retorno_j,
        .outras_despesas_aparadas = true,
        .descricao = DescricaoOcorrenciaPgto,
        .status = status_237,
    };
    return gbPagto033::LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

// ---- the 500-position file ----

namespace {

// A bill's code: a typed line has 47 characters, a bar code proper 44.
bool linha_digitada(const std::string& c) { return c.size() == 47; }
bool barras(const std::string& c) { return c.size() == 44; }
// Only the length is tested. A code with dots or blanks typed into it has another length, and the
// helpers that ask this treat it as no code at all.
bool decodificavel(const std::string& c) { return linha_digitada(c) || barras(c); }

// Characters From to To of the code (1-based); what lies past its end is left out.
std::string trecho(const std::string& c, int de, int ate) { return Copy(c, de, ate - de + 1); }
// One character, or a blank when the code is too short for it: the record keeps 500 positions.
std::string caractere(const std::string& c, int i)
{
    // The index counts from 1 and must not be 0. It is compared with the length first because
    // substr would otherwise throw, or give an empty text at the very end.
    return i <= static_cast<int>(c.size()) ? c.substr(static_cast<std::size_t>(i - 1), 1) : " ";
}

// Whole cents with the fraction dropped; the one rounded field goes through Currency::cents.
std::string truncado(Currency v) { return IntToStr(v.raw() / 100); }

Currency valor_pagamento(const TgbTitulo& t)
{
    // The sum is rounded to whole cents and turned back into Currency, and this one result serves
    // both the detail field at 205 and the file's total. 100.00 with a fine of 2.00, expenses of
    // 1.00, interest of 3.00 and a discount of 5.00 gives 101.00. A sum of 10.006 becomes 10.01
    // here, where truncado would give 1000 cents.
    return Currency::from_cents(
        (t.ValorDocumento + t.ValorMulta + t.ValorOutrasDespesas + t.ValorMoraJuros - t.ValorDesconto).cents());
}

std::string banco_do_favorecido(const TgbTitulo& t)
{
    // A readable code outranks the bank registered for the payee. This looks at the code whatever
    // the forma, so it relies on preparar_detalhe having cleared the codes of titles that aren't
    // bills.
    return decodificavel(t.CodBarraPgto) ? trecho(t.CodBarraPgto, 1, 3) : t.Sacado.ContaBancaria.Banco.Codigo();
}

// A bill of another bank carries no account of the payee.
bool sem_conta(const TgbTitulo& t)
{
    // When true, the four account fields at 99-119 are written as empty or "0". A bill with an
    // unreadable code is judged by the payee's registered bank.
    return t.FormaLancamento == flBloqueto && banco_do_favorecido(t) != "237";
}

// The prefix alone isn't enough, because the positions cut afterwards are right only for a code of
// 44 or 47 characters. carteira, nosso_numero and preparar_detalhe depend on this test.
bool bloqueto_237(const TgbTitulo& t) { return do_237(t.CodBarraPgto) && decodificavel(t.CodBarraPgto); }

std::string carteira(const TgbTitulo& t)
{
    const std::string& c = t.CodBarraPgto;
    if (!bloqueto_237(t)) return "000";
    // The free field is positions 20-44 of a bar code, which the typed line spreads over 5-9,
    // 11-20 and 22-31 with a check digit after each block. Characters 24 and 25 of the bar code
    // are therefore 9 and 11 of the typed line, and 10 is skipped.
    return linha_digitada(c) ? caractere(c, 9) + caractere(c, 11) : trecho(c, 24, 25);
}

std::string nosso_numero(const TgbTitulo& t)
{
    const std::string& c = t.CodBarraPgto;
    if (!bloqueto_237(t)) return "";
    // Both branches give 11 characters. The typed line is cut in two, 9 and 2, to leave out the
    // check digit at 21.
    return linha_digitada(c) ? trecho(c, 12, 20) + trecho(c, 22, 23) : trecho(c, 26, 36);
}

std::string fator_vencimento(const TgbTitulo& t)
{
    const std::string& c = t.CodBarraPgto;
    // Unlike carteira, this serves a bill of whichever bank, since the factor has the same place
    // in all of them. Without a readable code the field is four zeros.
    return linha_digitada(c) ? trecho(c, 34, 37) : barras(c) ? trecho(c, 6, 9) : "0000";
}

// Every bill is "31", including bank 237's own. A forma that isn't listed, such as
// flPagTribCodBarra, stops the file at that title's detail.
std::string modalidade(const TgbTitulo& t)
{
    switch (t.FormaLancamento) {
    case flcreditocontacorrente:
    case flcreditocontapoupanca: return "01";
    case flDOC:
    case flDOCD:
    case flDOCC: return "03";
    case flTED:
    case fltedoutratitularidade:
    case fltedmesmatitularidade: return "08";
    case flBloqueto: return "31";
    default: throw std::runtime_error("Modalidade de pagamento não definida ou não selecionada.");
    }
}

std::string tipo_documento(TEspecieDocumento e)
{
    // Whatever isn't a duplicata, an invoice or an invoice with bill falls to "05".
    return e == edDuplicata ? "04" : e == edNotaFiscal ? "03" : e == edNotaFiscalFatura ? "01" : "05";
}

// Every branch has to give exactly 40 characters, because the field is written raw. A transfer is
// 11 characters and 29 blanks, a bill is 25, 1, 1 and 13. A plain flTED has no case of its own and
// gets blanks.
std::string informacao_complementar(const TgbTitulo& t)
{
    const std::string& c = t.CodBarraPgto;
    switch (t.FormaLancamento) {
    case flDOC:
    case flDOCC:
    // Adjacent literals are joined before the addition, so this is one 11-character text plus the
    // blanks.
    case fltedoutratitularidade: return "C" "000000" "03" "01" + std::string(29, ' ');
    case flDOCD:
    case fltedmesmatitularidade: return "D" "000000" "01" "01" + std::string(29, ' ');
    case flBloqueto: {
        // This isn't guarded by decodificavel: a code of another length goes down the bar-code
        // branch and gives whatever it has from position 20 on.
        std::string livre = linha_digitada(c) ? trecho(c, 5, 9) + trecho(c, 11, 20) + trecho(c, 22, 31)
                                              : trecho(c, 20, 44);
        // A short code would otherwise pull everything after it to the left.
        livre.resize(25, ' ');
        // After the free field come the bill's general check digit, at 33 in the typed line and 5
        // in the bar code, and the currency digit, at 4 in both.
        return livre + caractere(c, linha_digitada(c) ? 33 : 5) + caractere(c, 4) + std::string(13, ' ');
    }
    default: return std::string(40, ' ');
    }
}

// The length decides, so the number must be stored as digits only: a CPF with its dots and dash
// has 14 characters and would count as "2". An empty number gives "1".
std::string inscricao_favorecido(const TgbTitulo& t) { return t.Sacado.NumeroCPFCGC.size() <= 11 ? "1" : "2"; }

// A CPF as the bank lays it out: its base, "0000", its two check digits.
std::string cpf_cgc_favorecido(const TgbTitulo& t)
{
    const std::string& n = t.Sacado.NumeroCPFCGC;
    if (inscricao_favorecido(t) == "2") return PreencherCampo(n, 15, false, '0');
    // "12345678909" becomes "123456789", "0000" and "09", 15 characters in all. With two
    // characters or fewer the base is empty and they all go to the check digits.
    const std::size_t base = n.size() > 2 ? n.size() - 2 : 0;
    return PreencherCampo(n.substr(0, base), 9, false, '0') + "0000" +
           PreencherCampo(n.substr(base), 2, false, '0');
}

// A bill of bank 237 carries the payee's agency and account in its code; the check digits are
// the bank's module 11 of base 7.
void preparar_detalhe(TgbTitulo& t, const pagto::estado&)
{
    // The helpers look at the code without asking for the forma, so one left on a transfer would
    // replace the payee's bank and fill bill fields.
    if (t.FormaLancamento != flBloqueto) t.CodBarraPgto.clear();
    // Bills of other banks leave here with the payee's account as it was, and sem_conta keeps it
    // out of the record.
    if (!bloqueto_237(t)) return;
    const std::string& c = t.CodBarraPgto;
    auto& conta = t.Sacado.ContaBancaria;
    // In the bar code the account is 37-43, which the typed line holds at 24-30. The agency opens
    // the free field, so it is 20-23 or 5-8.
    conta.NumeroConta = linha_digitada(c) ? trecho(c, 24, 30) : trecho(c, 37, 43);
    conta.CodigoAgencia = linha_digitada(c) ? trecho(c, 5, 8) : trecho(c, 20, 23);
    // The digits are computed from the account and agency just stored, so these lines have to
    // follow those assignments.
    conta.DigitoConta = CalcularModulo11(conta.NumeroConta, 7, false);
    conta.DigitoAgencia = CalcularModulo11(conta.CodigoAgencia, 7, false);
}

// The record being written is one more than the lines already there. The header holds its number 1
// as a constant, so the first detail gets 2.
std::string registro_500(const R& r) { return IntToStr(r.linhas + 1); }

// Date and time both come from e.momento, so they belong to the same instant. Position 68 carries
// "1", one of the two values the return reader accepts there.
const record_layout<R> header_500{"237 pagamento 500 header", 500, {
    {   1,   1, fixed("0") },
    {   2,   8, num,     [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  10,   1, fixed("2") },
    {  11,  15, num,     [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  26,  40, alfa,    [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  66,   2, fixed("20") },
    {  68,   1, fixed("1") },
    {  69,   5, num,     [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    {  74,   5, fixed("00000") },
    {  79,   8, date("yyyymmdd"), [](const R& r) { return r.e.momento; } },
    {  87,   6, date("hhmmss"),   [](const R& r) { return r.e.momento; } },
    {  93, 402, blanks },
    { 495,   6, fixed("000001") },
}};

// SeuNumero is written three times, at 120, 151 and 416, and the return takes it from 151, where
// it has 15 positions. The number at 139 is cut from the bill's code and not taken from the
// title's NossoNumero.
const record_layout<R> detalhe_500{"237 pagamento 500 detalhe", 500, {
    {   1,   1, fixed("1") },
    {   2,   1, raw,     [](const R& r) { return inscricao_favorecido(r.titulo); } },
    {   3,  15, raw,     [](const R& r) { return cpf_cgc_favorecido(r.titulo); } },
    {  18,  30, alfa,    [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  48,  40, alfa,    [](const R& r) {
          return r.titulo.Sacado.Endereco.Rua + " " + r.titulo.Sacado.Endereco.Numero;
      } },
    {  88,   8, num,     [](const R& r) { return ManterDigitos(r.titulo.Sacado.Endereco.CEP()); } },
    {  96,   3, num,     [](const R& r) { return banco_do_favorecido(r.titulo); } },
    {  99,   5, num,     [](const R& r) { return sem_conta(r.titulo) ? "" : r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    { 104,   1, num,     [](const R& r) { return sem_conta(r.titulo) ? "" : r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    { 105,  13, num,     [](const R& r) { return sem_conta(r.titulo) ? "" : r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    { 118,   2, alfa,    [](const R& r) { return sem_conta(r.titulo) ? "0" : r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    { 120,  16, alfa,    [](const R& r) { return r.titulo.SeuNumero; } },
    { 136,   3, num,     [](const R& r) { return carteira(r.titulo); } },
    { 139,  12, num,     [](const R& r) { return nosso_numero(r.titulo); } },
    { 151,  15, alfa,    [](const R& r) { return r.titulo.SeuNumero; } },
    { 166,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 174,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataDocumento; } },
    { 182,   8, raw,     [](const R& r) {
          // The discount is valid until the due date. Without a discount the field is blanks, not
          // zeros.
          return r.titulo.ValorDesconto > Currency() ? FormatDateTime("yyyymmdd", r.titulo.DataVencimento)
                                                     : std::string(8, ' ');
      } },
    { 190,   1, fixed("0") },
    { 191,   4, num,     [](const R& r) { return fator_vencimento(r.titulo); } },
    { 195,  10, counter, [](const R& r) { return truncado(r.titulo.ValorDocumento); } },
    { 205,  15, counter, [](const R& r) { return IntToStr(valor_pagamento(r.titulo).cents()); } },
    { 220,  15, counter, [](const R& r) { return truncado(r.titulo.ValorDesconto); } },
    { 235,  15, counter, [](const R& r) {
          // The amounts are added before the fraction is dropped: 1.006 and 1.006 give 201 cents,
          // where cutting each one first would give 200.
          return truncado(r.titulo.ValorMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas);
      } },
    { 250,   2, raw,     [](const R& r) { return tipo_documento(r.titulo.EspecieDocumento); } },
    { 252,  10, alfa,    [](const R& r) { return r.titulo.NumeroDocumento; } },
    { 262,   2, blanks },
    { 264,   2, raw,     [](const R& r) { return modalidade(r.titulo); } },
    { 266,   8, date("yyyymmdd"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 274,   3, blanks },
    { 277,   2, fixed("01") },
    { 279,  10, blanks },
    { 289,   1, fixed("0") },
    { 290,   2, raw,     [](const R& r) { return r.run.TipoMovimento == tmRemessaTeste ? "25" : "00"; } },
    { 292,  82, blanks },
    { 374,  40, raw,     [](const R& r) { return informacao_complementar(r.titulo); } },
    { 414,   2, blanks },
    { 416,  35, alfa,    [](const R& r) { return r.titulo.SeuNumero; } },
    { 451,  28, blanks },
    { 479,   1, raw,     [](const R& r) {
          // Only direct credits say which kind of account they go to. A DOC or TED gives "0" even
          // for a savings account.
          return r.titulo.FormaLancamento == flcreditocontacorrente ? "1"
               : r.titulo.FormaLancamento == flcreditocontapoupanca ? "2" : "0";
      } },
    { 480,   7, num,     [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    { 487,   8, blanks },
    { 495,   6, counter, registro_500 },
}};

// Both counters give the trailer's own number, so the count at 2-7 includes the header and the
// trailer. The total is made of amounts valor_pagamento has already rounded to cents, so truncado
// has no fraction to drop from it.
const record_layout<R> trailer_500{"237 pagamento 500 trailer", 500, {
    {   1,   1, fixed("9") },
    {   2,   6, counter, registro_500 },
    {   8,  17, counter, [](const R& r) { return truncado(r.e.ValorTotalArquivo); } },
    {  25, 470, blanks },
    { 495,   6, counter, registro_500 },
}};

}  // namespace

bool GerarPagtoCNAB500(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Every title is written as the same single detail record. valor_pagamento supplies the amount
    // for the total and preparar_detalhe may alter the title itself.
    static const pagto::remessa_arquivo remessa{
        .header = {header_500},
        .detalhes = {{{{detalhe_500}}}},
        .trailer = {trailer_500},
        .valor = valor_pagamento,
        .preparar = preparar_detalhe,
    };
    // This stands outside the try, so the complaint about missing titles reaches the caller
    // without the prefix added below.
    pagto::exigir_titulos(ACobranca);
    try {
        return remessa.gerar(ACobranca, Remessa);
    } catch (const std::exception& e) {
        // Whatever the failure was, the caller sees a runtime_error and can tell causes apart only
        // by the text after the first line.
        throw std::runtime_error(std::string("Erro ao gerar o arquivo de remessa.\r\n") + e.what());
    }
}

namespace {

struct linha_ocorrencia_500 {
    const char* codigo;
    // Classes 1 and 2 are rejections and 3 is not. The class counts even where the text is empty.
    int classe;
    // Texts go to the title exactly as they stand here, trailing and double blanks included.
    const char* texto;
};

// The bank's codes in the order they are compared, texts as the bank's users know them.
const std::vector<linha_ocorrencia_500>& ocorrencias_500()
{
    static const std::vector<linha_ocorrencia_500> t{
        {"AA", 1, "Arquivo duplicado "},
        {"AB", 2, "Data limite para desconto, sem valor correspondente "},
        {"AC", 1, ""},
        {"AD", 2, ""},
        {"AE", 1, ""},
        {"AF", 2, "Valores não numéricos ou zerados"},
        {"AG", 2, ""},
        {"AJ", 2, ""},
        {"AL", 2, ""},
        {"AM", 2, ""},
        {"AN", 2, ""},
        {"AO", 2, ""},
        {"AQ", 2, ""},
        {"AT", 2, ""},
        {"AU", 2, ""},
        {"AX", 2, ""},
        {"AY", 2, "Alteração inválida; Banco anterior Bradesco "},
        {"AZ", 2, ""},
        {"BD", 3, "Pagamento agendado "},
        {"BE", 1, ""},
        {"BF", 1, ""},
        {"BG", 1, ""},
        {"BH", 2, ""},
        {"BI", 2, ""},
        {"BJ", 2, ""},
        {"BK", 2, ""},
        {"BL", 2, ""},
        {"BM", 2, ""},
        {"BN", 2, ""},
        {"BO", 1, ""},
        {"BP", 2, ""},
        {"BQ", 2, ""},
        {"BT", 3, ""},
        {"BU", 3, ""},
        {"BV", 3, ""},
        {"BW", 3, "Pagamento efetuado "},
        {"FA", 1, ""},
        {"FB", 1, ""},
        {"FC", 2, ""},
        {"FE", 2, ""},
        {"FF", 2, ""},
        {"FG", 2, ""},
        {"FH", 2, ""},
        {"FI", 2, ""},
        {"FJ", 2, ""},
        {"FK", 2, ""},
        {"FL", 2, ""},
        {"FM", 2, ""},
        {"FN", 2, ""},
        {"FO", 2, "Tentativa de alteração para registro inexistente "},
        {"FP", 2, ""},
        {"FQ", 2, ""},
        {"FR", 2, ""},
        {"FS", 3, ""},
        {"FT", 1, ""},
        {"FU", 1, ""},
        {"FV", 1, ""},
        {"FW", 2, ""},
        {"FX", 1, ""},
        {"FZ", 2, ""},
        {"F0", 2, "Agendamento em atraso; não permitido pelo convênio "},
        {"F1", 2, ""},
        {"F3", 2, ""},
        {"F4", 1, "Falta registro trailler "},
        {"F5", 1, "Valor do trailler não confere"},
        {"F6", 1, ""},
        {"F7", 2, "Tentativa de alteração inválida; pagamento já enviado ao Bradesco Instantâneo "},
        {"F8", 2, ""},
        {"F9", 2, ""},
        {"GA", 2, ""},
        {"GB", 2, ""},
        {"GC", 2, ""},
        {"GD", 2, ""},
        {"GE", 2, ""},
        {"GF", 2, ""},
        {"GG", 2, ""},
        {"GH", 2, ""},
        {"GI", 2, ""},
        {"GJ", 2, ""},
        {"GK", 2, ""},
        {"GL", 2, ""},
        {"GM", 2, ""},
        {"GN", 2, ""},
        {"GO", 2, ""},
        {"GP", 2, ""},
        {"GQ", 2, ""},
        {"GR", 2, ""},
        {"GS", 2, ""},
        {"GT", 2, ""},
        {"GU", 2, ""},
        {"GV", 2, ""},
        {"GW", 2, ""},
        {"GX", 3, ""},
        {"GY", 2, ""},
        {"GZ", 2, ""},
        {"HA", 3, ""},
        {"HB", 2, ""},
        {"HC", 2, ""},
        {"HD", 2, ""},
        {"HE", 2, ""},
        {"HF", 3, "Processado e debitado"},
        {"HG", 2, ""},
        {"HI", 3, ""},
        {"JA", 2, ""},
        {"JB", 2, ""},
        {"JC", 3, ""},
        {"JD", 3, ""},
        {"JE", 3, ""},
        {"JF", 3, ""},
        {"JG", 2, ""},
        {"JH", 2, ""},
        {"JI", 3, ""},
        {"JJ", 2, ""},
        {"JK", 2, "Tipo de conta – modalidade DOC/TED - inválido"},
        {"JL", 3, ""},
        {"JM", 2, ""},
        {"JN", 3, ""},
        {"JO", 2, ""},
        {"JP", 3, "Pagamento  com  Limite  TED  Excedido.  Fale  com  o  Gerente  da  sua agência para Autorização. "},
        {"KO", 3, ""},
        {"KP", 2, ""},
        {"KQ", 2, ""},
        {"KR", 2, ""},
        {"KS", 3, ""},
        {"KT", 3, "Dt. Efetivação  alterada p/ próximo MOVTO.  ** TRAG "},
        {"KV", 2, ""},
        {"KW", 2, ""},
        {"KX", 2, ""},
        {"KZ", 2, ""},
        {"LA", 3, ""},
        {"LB", 2, ""},
        {"LC", 2, ""},
        {"LD", 2, ""},
        {"LE", 2, ""},
        {"LF", 2, ""},
        {"LG", 2, ""},
        {"LH", 2, ""},
        {"LI", 2, ""},
        {"LJ", 2, ""},
        {"LK", 2, ""},
        {"LL", 2, ""},
        {"LM", 1, "Número  de Lista de Débito Inválido "},
        {"MA", 2, ""},
        {"MB", 2, ""},
        {"MC", 2, ""},
        {"MD", 2, ""},
        {"ME", 3, ""},
        {"MF", 3, ""},
        {"MG", 2, ""},
        {"MH", 2, "Autorização Não  Efetuada.  Código  de  Reconhecimento da  divida  não permitido. "},
        {"NC", 2, ""},
        {"TR", 3, "Ag/ Conta do favorecido  alterado por  Transferência  de agencia. "},
    };
    return t;
}

// A date of a return as the bank's own programs have read it: through its two-digit year, in
// the window of the clock's year; no date when it is blanks or zeros, or digits that make none.
// Any other byte is damage.
TDateTime data_protegida(const record& r, int de)
{
    // Blanks and zeros are tested first, since the digit test would refuse the blanks. "20250230"
    // is all digits but no date, so it gives an empty date, while "2025013A" is refused. The
    // refusal stands before the try, so the catch can't swallow it.
    const cnab::cut v = r.field(de, 8);
    const std::string_view b = v.bytes();
    if (cnab::zeros_ou_brancos(v)) return TDateTime();
    if (b.size() != 8 || b.find_first_not_of("0123456789") != std::string_view::npos)
        v.refuse("'" + v.text() + "' is not a valid date");
    try {
        const int ano = StrToInt(r.text(de, 4)), mes = StrToInt(r.text(de + 4, 2)), dia = StrToInt(r.text(de + 6, 2));
        // The result is dropped because the call only tests the date with the year as written.
        // "19000229" fails here, though year 00 could fall on 2000, where 29 February exists.
        EncodeDate(ano, mes, dia);
        return EncodeDate(ano_na_janela(ano % 100), mes, dia);
    } catch (const std::exception&) {
        return TDateTime();
    }
}

// Class 0, the answer for an unknown or blank code, is not a rejection.
bool rejeicao(int classe) { return classe == 1 || classe == 2; }

TTipoOcorrencia status_500(int processamento, const std::string& situacao, int classe)
{
    const bool recusa = rejeicao(classe);
    switch (processamento) {
    case 1:
        // For processing type 1 the situation decides first, and the class can only turn a
        // confirmation or a write-off into a refusal.
        if (situacao == "01") return recusa ? toRetornoRegistroRecusado : toRetornoRegistroConfirmado;
        if (situacao == "05" || situacao == "06" || situacao == "09")
            return recusa ? toRetornoRegistroRecusado : toRetornoBaixado;
        // Other situations are confirmed without a look at the class.
        return toRetornoRegistroConfirmado;
    case 2: return recusa ? toRetornoRegistroRecusado : toRetornoRegistroConfirmado;
    case 3:
        // Here situation "01" refuses whatever the class is. Situation "02" with class 3, for
        // example, goes on to settled.
        if (situacao == "01" || recusa) return toRetornoRegistroRecusado;
        return toRetornoLiquidado;
    default:
        // The status is computed for each detail, so this appears at the first one, and a file
        // without details doesn't reach it.
        throw std::runtime_error(
            "Tipo de Processamento informado no registro Header na posição 106 a 106 inválido.");
    }
}

// The dates at 174 and 266 are missing on purpose of order: the reader fills them through
// data_protegida after these fields. NossoNumero and SeuNumero come from the positions the
// remittance writes them at.
const return_layout<TgbTitulo> detalhe_retorno_500{"237 retorno de pagamento 500 detalhe", 500, {
    {   3,  15, [](TgbTitulo& t, const cut& v) { t.Sacado.NumeroCPFCGC = v.text(); } },
    {  18,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    { 139,  12, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 151,  15, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.trimmed(); } },
    { 166,   8, [](TgbTitulo& t, const cut& v) {
          t.DataVencimento = v.date_yyyymmdd();
      } },
    { 195,  10, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 205,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
}};

}  // namespace

ocorrencia_500 DescricaoOcorrenciaPgto500(std::string_view codigo)
{
    // The comparison is exact and case-sensitive, and the first match answers.
    for (const auto& o : ocorrencias_500())
        if (codigo == o.codigo) return {o.texto, o.classe};
    // An unknown code isn't an error. It adds no text and doesn't refuse the title.
    return {"", 0};
}

bool LerRetPagtoCNAB500(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    const record header = primeiro_registro<TgbTitulo>(ACobranca, Retorno, 500);
    ACobranca.LayoutArquivo = laCNAB500;
    // The layout is recognised here before the record type is looked at, so a file of another kind
    // fails with its name in the message.
    if (header.at(68) != '1' && header.at(68) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB500");
    if (header.at(1) != '0')
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB500");
    const std::string convenio = header.text(2, 8);
    // The result is dropped. The call is there so that a damaged character is refused and doesn't
    // pass below as tiOutro.
    cnab::numero_do_codigo(header.field(10, 1));
    const std::string tipo_inscricao = header.text(10, 1);
    const std::string inscricao = header.text(11, 15);
    const std::string empresa = header.field(26, 40).trimmed();
    // Kept as a cut of the header and converted at each detail, where status_500 needs it.
    const cnab::cut processamento = header.field(106, 1);
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(74, 5));
    ACobranca.DataArquivo = data_protegida(header, 79);

    TgbCedente c;
    if (tipo_inscricao == "1") {
        // The CPF's base and check digits, around the "0000" the bank puts between them.
        c.TipoInscricao = tiPessoaFisica;
        c.NumeroCPFCGC = Copy(inscricao, 2, 8) + Copy(inscricao, 14, 2);
    } else if (tipo_inscricao == "2") {
        c.TipoInscricao = tiPessoaJuridica;
        // The 15 positions hold a 14-digit number behind a zero: "012345678000195" gives
        // "12345678000195".
        c.NumeroCPFCGC = inscricao.size() < 15 ? inscricao : Copy(inscricao, 2, 14);
    } else {
        c.TipoInscricao = tiOutro;
        c.NumeroCPFCGC = inscricao;
    }
    // This one company record serves the whole file, and in the loop only its account number
    // changes.
    c.CodigoCedente = convenio;
    c.ContaBancaria.Banco.SetCodigo("237");
    c.ContaBancaria.CodigoAgencia.clear();
    c.Nome = empresa;

    const file_lines f(Retorno, 500);
    // The structure is checked before the loop, so a file refused for it has added no titles.
    check_structure(f, {.passed_over = other_digits_400, .number_from = 495});
    std::string conta_de_referencia;
    // A flag and not a test for an empty text, because the first detail's account may itself be
    // blank.
    bool com_referencia = false;
    for (int i = 1; i < f.count(); ++i) {
        const record r = f.line(i);
        if (r.at(1) != '1') continue;
        // Each payment a title of its own, with the file's company.
        TgbTitulo titulo;
        // The account has to be set before the Assign below, or the title would carry that of the
        // previous detail. These are the positions the remittance writes it at.
        c.ContaBancaria.NumeroConta = r.text(480, 7);
        titulo.Cedente.Assign(c);
        // Once two accounts differ the property stays true and comparing stops.
        if (!ACobranca.PossuiVariasContas) {
            if (!com_referencia)
                conta_de_referencia = c.ContaBancaria.NumeroConta, com_referencia = true;
            else if (c.ContaBancaria.NumeroConta != conta_de_referencia)
                ACobranca.PossuiVariasContas = true;
        }
        detalhe_retorno_500.read(r, titulo);
        titulo.DataOcorrencia = data_protegida(r, 174);
        titulo.DataCredito = data_protegida(r, 266);

        // The situation is digits, the occurrences letters and digits or blanks: a code that lost a
        // character never reads another status.
        cnab::numero_do_codigo(r.field(277, 2));
        cnab::codigos_conferidos(r.field(279, 10), 2, true);
        const std::string situacao = r.text(277, 2);
        ocorrencia_500 o[5];
        // The five codes fill 279-288 in pairs, starting at 279, 281, 283, 285 and 287.
        for (int k = 0; k < 5; ++k) o[k] = DescricaoOcorrenciaPgto500(r.text(279 + 2 * k, 2));
        // The first code's class chooses where the texts go; the other property stays empty.
        std::string& textos = rejeicao(o[0].classe) ? titulo.MotivoRejeicaoComando : titulo.OcorrenciaPgto1;
        // An assignment, so the list starts afresh. "BW" followed by "AA" gives "Pagamento
        // efetuado ", a carriage return and "Arquivo duplicado ", all in OcorrenciaPgto1.
        textos = o[0].texto;
        for (int k = 1; k < 5; ++k)
            if (!o[k].texto.empty()) textos += "\r" + o[k].texto;
        // Only the first code's class counts, so a rejection in a later code adds its text but
        // doesn't change the status. Type 3, situation "02" and "BW" give toRetornoLiquidado.
        titulo.TipoOcorrencia = status_500(cnab::numero_do_codigo(processamento), situacao, o[0].classe);
        // The title is added once all of it has been read. If a later record is refused, the
        // titles before it are already in the list.
        ACobranca.Titulos.Add(titulo);
    }
    return true;
}

}  // namespace gbPagto237
