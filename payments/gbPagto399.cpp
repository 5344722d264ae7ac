/*
 * Writes the CNAB 240 payment file of bank 399 and reads the return that answers it. Each record
 * is a table of positions whose values come from the current title, the run or counters that the
 * shared pagto writer advances. A title with a bar code becomes one J record, another title an A
 * and B pair. When the run starts with a bill, the list is regrouped and given new formas before
 * writing, as the batch header takes its codes from them. Reading fills titles from A and J
 * records and copies the file header's company into each.
 */
#include "payments/gbPagto399.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "collection/host/gbCnab.h"
#include "collection/host/gbLayout.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "runtime/datetime.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;

namespace {

// The codes of positions 12-13 of the batch header. A forma added here also needs a look at
// titulos(), which sets the service code at 10-11 of the same record on its own.
const pagto::tabela<TFormaLancamento>& formas_399()
{
    static const pagto::tabela<TFormaLancamento> t{
        {flcreditocontacorrente, "01"},
        {flchequepagtoadministrativo, "02"},
        {fldocted, "03"},
        {flcreditocontapoupanca, "05"},
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
    };
    return t;
}

// Tells the two bill formas from the credits. With the table above, flliquidacaotitulosdobanco
// gives 01 and 30 at positions 10-13, while flcreditocontacorrente gives 20 and 01.
bool titulos(TFormaLancamento f)
{
    return f == flliquidacaotitulosdobanco || f == flpagtotitulosoutrosbancos;
}

// Positions 18-102 of both headers: the company, its agreement and account, right-aligned.
pagto::campos empresa_18_102()
{
    // Both headers splice this block between a part that ends at 17 and one that starts at 103, so
    // a change of width must be balanced inside it.
    return {
    {  18,   1, fixed("2") },
    {  19,  14, num_blanks, [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  33,   6, num_blanks, [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  39,  14, blanks },
    {  53,   5, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, blanks },
    {  59,  12, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, blanks },
    {  73,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Nome; } },
    };
}

// The date at 144 and the time at 152 come from one stored moment, not from two looks at the
// clock, so they agree even around midnight.
const record_layout<R> header_arquivo{"399 pagamento CNAB 240 header de arquivo", 240, juntar<R>({
    {
    {   1,   3, fixed("399") },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    },
    empresa_18_102(),
    {
    { 103,  30, alfa,   [](const R&) { return "BANCO HSBC"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.e.momento; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.e.momento; } },
    { 158,   6, num,    [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 164,   3, fixed("020") },
    { 167,   5, fixed("01600") },
    { 172,   3, fixed("CPG") },
    { 175,   3, fixed("Y2K") },
    { 178,  14, blanks },
    { 192,  49, blanks },
    },
})};

const record_layout<R> header_lote{"399 pagamento CNAB 240 header de lote", 240, juntar<R>({
    {
    {   1,   3, fixed("399") },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("C") },
    {  10,   2, raw,    [](const R& r) { return titulos(r.titulo.FormaLancamento) ? "01" : "20"; } },
    {  12,   2, raw,    [](const R& r) {
           // flBloqueto has no row in formas_399(). A bill gets its code because
           // bancos_proprios_primeiro() has already turned flBloqueto into one of the two bill
           // formas, so that step has to come before the headers are written.
           return pagto::codigo_ou_recusa(formas_399(), r.titulo.FormaLancamento, r.titulo);
       } },
    {  14,   3, fixed("020") },
    {  17,   1, blanks },
    },
    empresa_18_102(),
    {
    { 103,  40, blanks },
    { 143,  30, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Rua; } },
    { 173,   5, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Numero; } },
    { 178,  15, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Complemento; } },
    { 193,  20, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Cidade; } },
    { 213,   8, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    { 221,   2, alfa,   [](const R& r) { return r.titulo.Cedente.Endereco.Estado(); } },
    { 223,   1, fixed("N") },
    { 224,  17, blanks },
    },
})};

// Positions 1-17 of a segment; Numero gives its number in the batch.
pagto::campos inicio_segmento(const char* letra, std::string (*numero)(const R&))
{
    return {
    {   1,   3, fixed("399") },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("3") },
    {   9,   5, counter, numero },
    {  14,   1, fixed(letra) },
    };
}

// A and B: 2P+1 and 2P+2 of the title's place P in the list; a J is numbered P itself.
std::string numero_credito(const R& r)
{
    // With IndiceTitulo 3, segment A is 2*3+1 = 7 and segment B is 2*3+2 = 8; the next title
    // starts at 9. A third segment per title would need another factor.
    return IntToStr(2 * r.e.IndiceTitulo + r.e.RegistroDoTitulo);
}

std::string numero_boleto(const R& r)
{
    return IntToStr(r.e.IndiceTitulo);
}

// The amount at 122 is Valorpagamento as the title holds it; discounts and surcharges have no
// field here, unlike in segment J.
const record_layout<R> segmento_a{"399 pagamento CNAB 240 segmento A", 240, juntar<R>({
    inicio_segmento("A", numero_credito),
    {
    {  15,   1, fixed("0") },
    {  16,   2, fixed("00") },
    {  18,   3, raw,    [](const R& r) { return r.titulo.FormaLancamento == flTED ? "700" : "018"; } },
    {  21,   3, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    {  24,   5, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, blanks },
    {  30,  12, num,    [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   1, alfa,   [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    {  43,   1, blanks },
    {  44,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  74,  16, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    {  90,   4, blanks },
    {  94,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 102,   3, fixed("R$ ") },
    { 105,  17, blanks },
    { 122,  13, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 135,   1, fixed("S") },
    { 136,  30, blanks },
    { 166,  12, blanks },
    { 178,  40, blanks },
    { 218,  12, blanks },
    { 230,   1, fixed("0") },
    { 231,  10, blanks },
    },
})};

// Bank 001's segment B with the bank's code, its payee inscription and its blank-filled fields.
const record_layout<R> segmento_b{"399 pagamento CNAB 240 segmento B", 240,
    com_diferencas(pagto001::campos_segmento_b(), {
    {   1,   3, fixed("399") },
    // A person's CPF has 11 digits, a company's CNPJ 14.
    {  18,   1, raw,    [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC.size() < 12 ? "1" : "2"; } },
    {  19,  14, alfa,   [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    { 118,   8, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.CEP(); } },
    { 126,   2, alfa,   [](const R& r) { return r.titulo.Sacado.Endereco.Estado(); } },
    { 128, 113, blanks },
    })};

// Valorpagamento is not derived from the other amounts: for a document of 100.00 with 5.00 off and
// 2.00 added, the title must already hold 97.00. CodBarraPgto goes out as it stands, in 44
// positions.
const record_layout<R> segmento_j{"399 pagamento CNAB 240 segmento J", 240, juntar<R>({
    inicio_segmento("J", numero_boleto),
    {
    {  15,   1, fixed("0") },
    {  16,   2, fixed("00") },
    {  18,  44, alfa,   [](const R& r) { return r.titulo.CodBarraPgto; } },
    {  62,  30, alfa,   [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  92,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 100,   2, blanks },
    { 102,  13, cents,  [](const R& r) { return r.titulo.ValorDocumento; } },
    { 115,   2, blanks },
    { 117,  13, cents,  [](const R& r) { return r.titulo.ValorAbatimento + r.titulo.ValorDesconto; } },
    { 130,   2, blanks },
    { 132,  13, cents,  [](const R& r) {
           return r.titulo.ValorMoraJuros + r.titulo.ValorMulta + r.titulo.ValorOutrasDespesas;
       } },
    { 145,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 153,   2, blanks },
    { 155,  13, cents,  [](const R& r) { return r.titulo.Valorpagamento; } },
    { 168,   2, blanks },
    { 170,  13, fixed("0000000000000") },
    { 183,  20, alfa,   [](const R& r) { return r.titulo.SeuNumero; } },
    { 203,  20, alfa,   [](const R& r) { return r.titulo.NossoNumero; } },
    { 223,   2, blanks },
    { 225,   1, fixed("S") },
    { 226,  15, blanks },
    },
})};

// QtdRegistrosLote counts the details, and the 2 adds the batch header and this trailer. Three
// credits write 6 details, so the field holds 8.
const record_layout<R> trailer_lote{"399 pagamento CNAB 240 trailer de lote", 240, {
    {   1,   3, fixed("399") },
    {   4,   4, counter, [](const R& r) { return IntToStr(r.e.NumeroLote); } },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.QtdRegistrosLote + 2); } },
    {  24,   3, blanks },
    {  27,  15, cents,   [](const R& r) { return r.e.ValorTotalLote; } },
    {  42, 199, blanks },
}};

// By now NumeroLote has moved on to the next batch: after two batches it is 3 and the field holds
// 2. linhas counts the lines already written, and the one added is this trailer.
const record_layout<R> trailer_arquivo{"399 pagamento CNAB 240 trailer de arquivo", 240, {
    {   1,   3, fixed("399") },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.NumeroLote - 1); } },
    {  24,   6, counter, [](const R& r) { return IntToStr(r.linhas + 1); } },
    {  30, 211, blanks },
}};

// A run of bills pays the bank's own first: the 399 bills, then the others, each group in its
// order, every title's forma set by its bar code's bank.
void bancos_proprios_primeiro(TgbTituloList& titulos)
{
    // Two lists keep the order within each group: bills of banks 237, 399, 341 and 399 come out as
    // 399, 399, 237, 341. Ungrouped, formas 30 and 31 would alternate, while a batch header can
    // state only one.
    std::vector<std::unique_ptr<TgbTitulo>> proprios, outros;
    for (int i = 0; i < titulos.Count(); ++i) {
        auto copia = std::make_unique<TgbTitulo>();
        copia->Assign(titulos[i]);
        // compare() takes at most the characters present, so an empty or shorter bar code is
        // unequal and the title joins the other banks' bills without an exception.
        const bool proprio = copia->CodBarraPgto.compare(0, 3, "399") == 0;
        copia->FormaLancamento = proprio ? flliquidacaotitulosdobanco : flpagtotitulosoutrosbancos;
        (proprio ? proprios : outros).push_back(std::move(copia));
    }
    // Emptied only after the loop has read the last title from it. The copies then move into the
    // list, which owns them from here on.
    titulos.Clear();
    for (auto& t : proprios) titulos.Append(std::move(t));
    for (auto& t : outros) titulos.Append(std::move(t));
}

// ---- the return ----

struct codigo_numerico {
    int codigo;
    const char* texto;
};

const codigo_numerico ocorrencias_numericas[] = {
    {0, "Crédito efetuado."},
    {1, "Insuficiência de fundos. Débito não efetuado."},
    {2, "Cancelamento aceito."},
    {34, "Conta corrente de débito bloqueada."},
    {40, "Conta crédito bloqueada."},
    {42, "Código de barras inválido."},
    {51, "Data de desconto inválida."},
    {52, "Data de desconto maior que data vencimento."},
    {54, "Valor de desconto inválido."},
    {56, "Compromisso de agendamento inválido."},
    {57, "Compromisso de agendamento automático já processado."},
    {58, "Compromisso de agendamento automático não encontrado."},
    {59, "Compromisso de agendamento automático com valor inválido."},
    {60, "Compromisso de agendamento automático Data vencimento inválida."},
    {61, "Número do documento da parcela cobrança não registrada HSBC inválido."},
    {62, "Valor do lancamento da parcela cobrança não registrada HSBC inválido."},
    {63, "Código do documento da parcela cobrança não registrada HSBC inválido."},
    {64, "Data do vencimento da parcela cobrança não registrada HSBC inválida."},
    {65, "Parcela \"Cobrança não Registrada HSBC\" já cadastrada."},
    {66, "Valor acima de R$999.999.999,99"},
    {72, "Título inativo."},
    {73, "Título bloqueado pelo cedente."},
    {74, "Título inexistente."},
    {75, "Cedente informado inexistente."},
    {76, "CPF/CNPJ do credor divergente/inválido."},
    {77, "Agência e/ou conta corrente encerrada."},
    {78, "Agência e/ou conta corrente inválida/inexistente."},
    {79, "Dados do credor inválido."},
    {80, "Motivo não esclarecido."},
    {81, "Processo não disponível no momento."},
    {82, "Tipo de conta diferenciada."},
    {90, "Título pago em duplicidade."},
    {92, "Valor a pagar igual a zeros."},
    {93, "Valor desconto maior que título."},
    {94, "Valor do título não confere."},
    {95, "Título já baixado."},
};

struct codigo_texto {
    const char* codigo;
    const char* texto;
};

// Codes are compared as exact text, upper case included. O1, O2 and O3 begin with the letter O;
// the digits 01 and 02 belong to the numeric table and mean something else.
const codigo_texto ocorrencias_texto[] = {
    {"AA", "Controle inválido."},
    {"AC", "Tipo de serviço inválido."},
    {"AG", "Agência/Conta corrente/DV inválido."},
    {"AJ", "Tipo de movimento inválido."},
    {"AM", "Banco, Agência do favorecido inválida."},
    {"AN", "Conta corrente do favorecido inválida."},
    {"AO", "Nome do favorecido não informado."},
    {"AP", "Data lançamento inválida."},
    {"AQ", "Tipo ou quantidade da moeda inválida."},
    {"AR", "Valor do lançamento inválido."},
    {"AZ", "Código banco depositário inválido."},
    {"BB", "Seu número inválido."},
    {"BC", "Nosso número inválido."},
    {"BD", "Confirmação pagamento agendado."},
    {"BO", "Banco não está operando C/TED."},
    {"CP", "Valor do INSS inválido."},
    {"CQ", "Código de guia de pagamento de guia previdência social inválido."},
    {"CR", "Competência inválida."},
    {"CS", "Identificação do contribuinte inválida."},
    {"CT", "Outros erros"},
    {"DA", "Código da receita inválido/incorreto."},
    {"DC", "Número referência inválido/incorreto."},
    {"DE", "Valor receita bruta inválido/incorreto."},
    {"DG", "Percentual informado inválido/incorreto."},
    {"HA", "Lote não aceito."},
    {"HB", "CPF/CNPJ do originador diverge do cadastro."},
    {"HC", "Convênio da empresa inexistente."},
    {"HE", "Tipo de pagamento não permitido para o contrato."},
    {"HF", "Valor do compromisso excede valor limite diário."},
    {"OH", "Contrato cancelado."},
    {"O1", "OP´s pedentes."},
    {"O2", "OP´s resgatas."},
    {"O3", "OP´s estornadas."},
    {"YW", "Problemas operacionais."},
};

// Two letters or digits, or two blanks: "0 " is no code 0, which would read a refused payment as
// paid.
void ocorrencia(TgbTitulo& t, const cut& v)
{
    // Has to look at the two raw positions before the trim: afterwards a 0 with a blank and a lone
    // 0 can't be told apart.
    cnab::codigos_conferidos(v, 2, true);
    const std::string codigo = v.trimmed();
    int numero = 0;
    const bool numerico = cnab::numero_do_codigo(codigo, numero);
    t.MotivoRejeicaoComando = TgbPagto399::DescricaoOcorrencia(codigo);
    // numerico is tested as well as the value because numero starts at 0, and a text code such as
    // AG would otherwise count as paid. So 00 gives toRetornoLiquidado, while 34 and AG give
    // toRetornoRegistroRecusado.
    t.TipoOcorrencia = numerico && numero == 0 ? toRetornoLiquidado : toRetornoRegistroRecusado;
}

// SeuNumero is cut 20 wide, over the 16 positions the remittance writes and the four blanks after
// them. NossoNumero has no field in this segment.
const return_layout<TgbTitulo> segmento_a_retorno{"399 pagamento CNAB 240 retorno segmento A", 240, {
    {  74,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  94,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = v.date_ddmmyyyy(); } },
    { 122,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 231,   2, ocorrencia },
}};

const return_layout<TgbTitulo> segmento_j_retorno{"399 pagamento CNAB 240 retorno segmento J", 240, {
    { 145,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = v.date_ddmmyyyy(); } },
    { 155,  13, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 183,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 203,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 231,   2, ocorrencia },
}};

// Reads the header once, then lets the shared walker pass records to the readers. The one between
// those of A and J does nothing, so its record adds no data.
bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The readers made below hold this by reference, so it must stay alive for the whole walk
    // through the lines.
    TgbCedente cedente;
    pagto001::cabecalho_240(ACobranca, Retorno, cedente, "Este não é um lote de retorno de pagamento");
    // The file header's company and account go to every title, for the payee as well.
    const auto ler = [&](const return_layout<TgbTitulo>& segmento) {
        return [&](const cnab::record& r, TgbTitulo& t) {
            segmento.read(r, t);
            t.Cedente.Assign(cedente);
            t.Sacado.ContaBancaria.Assign(cedente.ContaBancaria);
            t.Sacado.Nome = cedente.Nome;
        };
    };
    pagto::ler_pagamentos_240(ACobranca, Retorno, ler(segmento_a_retorno), [](const cnab::record&, TgbTitulo&) {},
                              ler(segmento_j_retorno));
    return true;
}

}  // namespace

bool TgbPagto399::GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Stands outside the try block, so an exception from this check goes to the caller instead of
    // the dialog used for the failures below.
    pagto::exigir_layout(ACobranca, laCNAB240);
    // The bar code entry comes before the A and B entry, which has no condition and takes the
    // titles left over; a new kind of detail needs its place ahead of that one.
    static const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_j}}, pagto::com_codigo_barras}, {{{segmento_a}, {segmento_b}}}},
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
    };
    // The bank's writer tells the user what went wrong and gives false; the lines written so
    // far stay in Remessa, which the host does not save then.
    try {
        // Cleared before the title check, so a run without titles leaves no lines of an earlier
        // file.
        Remessa.Clear();
        pagto::exigir_titulos(ACobranca);
        // Only the first title decides, so a run is expected to be all bills or none. The
        // regrouping changes ACobranca itself: the caller finds the new order and formas
        // afterwards, even if the writing fails.
        if (ACobranca.Titulos[0].FormaLancamento == flBloqueto) bancos_proprios_primeiro(ACobranca.Titulos);
        return remessa.gerar(ACobranca, Remessa);
    } catch (const std::exception& e) {
        runtime::dialogs().error("Erro", e.what());
        return false;
    }
}

bool TgbPagto399::LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The one row accepts 240-position files. No exception is caught here, so a reading failure
    // reaches the caller, unlike a writing failure in GerarPagto().
    return pagto::ler_por_tamanho({{240, laCNAB240, &LerRetPagtoCNAB240}}, ACobranca, Retorno);
}

// Trims the code, tries it as a number and otherwise as text; a numeric code is never searched
// among the text rows. A code in neither table is returned inside the message, so 03 gives
// "Ocorrência não ident. Cód.: 03".
std::string TgbPagto399::DescricaoOcorrencia(std::string_view codigo)
{
    const std::string c = Trim(codigo);
    int numero = 0;
    if (cnab::numero_do_codigo(c, numero)) {
        for (const auto& o : ocorrencias_numericas)
            if (o.codigo == numero) return o.texto;
    } else {
        for (const auto& o : ocorrencias_texto)
            if (c == o.codigo) return o.texto;
    }
    return "Ocorrência não ident. Cód.: " + c;
}

void register_TgbPagto399()
{
    pagto::registrar<TgbPagto399>("TgbPagto399");
}
