/*
 * Writes the CNAB 240 payment file of bank 356 and reads back its 240 and 400-character returns.
 * The record layouts are the tables of banks 001 and 479 with the rows that differ here replaced
 * by position, so a change in those tables reaches this bank too. On the way out, GerarPagto picks
 * the layout and the remessa_240 description pairs each record with the step that prepares it,
 * credito deciding between segments A and B and segment J. On the way back, LerRetpagto is given
 * both readers, and each detail line fills a title through a return table. Errors are thrown as
 * std::runtime_error with a message for the user.
 */
#include "payments/gbPagto356.h"

#include <stdexcept>
#include <string>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "payments/gbPagto479.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/text_format.h"

using namespace cnab;
using pagto::R;

namespace {

// Codes for positions 10-11 of the batch header. The lookup goes through codigo_ou_recusa, which
// also receives the title, so a service type missing from this table is dealt with there.
const pagto::tabela<TTipoServico>& servicos_356()
{
    static const pagto::tabela<TTipoServico> t{
        {tsbloquetoeletronico, "03"},
        {tspagamentodividendos, "10"},
        {tspagamentofornecedor, "20"},
        {tsalegacaosacado, "29"},
        {tspagamentosalarios, "30"},
        {tspagtodespesasviajantesemtransito, "60"},
        {tspagtoautorizado, "70"},
        {tspagtocredenciado, "75"},
        {tspagtorep_vendedorautorizado, "80"},
        {tspagtobeneficios, "90"},
        {tspagtodiversos, "98"},
        {tsConsultaTributosAPagar, "14"},
        {tsPagtoCt_Trib_Impostos, "22"},
    };
    return t;
}

// Codes for positions 12-13 of the batch header. A row added here also needs a decision in
// credito: a form not listed there goes out as segment J.
const pagto::tabela<TFormaLancamento>& formas_356()
{
    static const pagto::tabela<TFormaLancamento> t{
        {flcreditocontacorrente, "01"},
        {flchequepagtoadministrativo, "02"},
        {fldocted, "03"},
        {flpagtocomautenticacao, "20"},
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
        {fltedoutratitularidade, "41"},
        {fltedmesmatitularidade, "43"},
        {flguiadarfart300, "16"},
        {flOutrosPg, "11"},
        {flRecibo_OPaDisposicao, "10"},
    };
    return t;
}

std::string forma(const TgbTitulo& t)
{
    // codigo_de gives a null pointer for a form that is not in the table. The exception names the
    // title by both its numbers, so that the user can find it among the others.
    if (const char* c = pagto::codigo_de(formas_356(), t.FormaLancamento)) return c;
    throw std::runtime_error(Format("Forma de pagamento inválida para este banco.\r\nOcorrência inválida "
                                    "em remessa - Nosso número: %s / Seu número: %s",
                                    {t.NossoNumero, t.SeuNumero}));
}

// The formas paid by credit, segments A and B; every other one is a bill, segment J.
bool credito(const TgbTitulo& t)
{
    // For example, flRecibo_OPaDisposicao (code 10) goes out as segments A and B, while
    // flliquidacaotitulosdobanco (code 30) falls to the default and goes out as segment J.
    switch (t.FormaLancamento) {
    case flcreditocontacorrente:
    case flchequepagtoadministrativo:
    case fldocted:
    case flpagtocomautenticacao:
    case flRecibo_OPaDisposicao: return true;
    default: return false;
    }
}

// The agreement: agency in 4 digits, account in 7 and "PG".
pagto::campos convenio_33_52()
{
    // The text takes 4 + 7 + 2 = 13 of the 20 positions: agency 123 and account 45678 give
    // "01230045678PG", and the alfa field fills the remaining seven. The file header and the batch
    // header share this row, so the agreement cannot differ between them.
    return {{33, 20, alfa, [](const R& r) {
        const auto& c = r.titulo.Cedente.ContaBancaria;
        return PreencherCampo(c.CodigoAgencia, 4, false, '0') + PreencherCampo(c.NumeroConta, 7, false, '0') + "PG";
    }}};
}

pagto::campos banco_356()
{
    // The segments and the file trailer start from tables of other banks, so this row puts 356 in
    // their first three positions.
    return {{1, 3, fixed("356")}};
}

// Each row is a 1-based start, a length and a content. A replaced row has to cover the same
// positions as the one it stands for: 212 with length 29 ends exactly at 240.
const record_layout<R> header_arquivo{"356 pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(pagto001::campos_header_arquivo(), juntar<R>({convenio_33_52(), {
    { 103,  30, alfa,   [](const R&) { return "BANCO ABN AMRO REAL S.A."; } },
    { 164,   3, fixed("040") },
    { 212,  29, blanks },
    }}))};

// Service and form are taken from the title the header is written for, so a title with a form this
// bank does not have stops the generation here, in forma.
const record_layout<R> header_lote{"356 pagamento CNAB 240 header de lote", 240,
    com_diferencas(pagto001::campos_header_lote(), juntar<R>({{
    {  10,   2, raw,    [](const R& r) {
           return pagto::codigo_ou_recusa(servicos_356(), r.titulo.TipoServico, r.titulo);
       } },
    {  12,   2, raw,    [](const R& r) { return forma(r.titulo); } },
    {  14,   3, fixed("030") },
    }, convenio_33_52()}))};

const record_layout<R> segmento_a{"356 pagamento CNAB 240 segmento A", 240,
    com_diferencas(pagto001::campos_segmento_a(), juntar<R>({banco_356(), {
    {  16,   2, fixed("09") },
    {  18,   3, raw,    [](const R& r) { return pagto::camara_centralizadora(r.titulo.CamaraCentralizadora); } },
    { 218,   2, blanks },
    }}))};

// The last two rows close the record: one position at 226, then 14 blanks from 227 to 240.
const record_layout<R> segmento_b{"356 pagamento CNAB 240 segmento B", 240,
    com_diferencas(pagto479::campos_segmento_b(), juntar<R>({banco_356(), {
    { 226,   1, fixed("0") },
    { 227,  14, blanks },
    }}))};

const record_layout<R> segmento_j{"356 pagamento CNAB 240 segmento J", 240,
    com_diferencas(pagto479::campos_segmento_j(), juntar<R>({banco_356(), {
    {  16,   2, fixed("09") },
    { 130,  15, cents,  [](const R& r) {
           // Fine, interest and other expenses go out as one sum: 2.00 + 1.50 + 0.50 is written as
           // 400 cents. The return table of segment J does not read these positions, so the three
           // parts are not recovered from it.
           return r.titulo.ValMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas;
       } },
    }}))};

const record_layout<R> trailer_lote{"356 pagamento CNAB 240 trailer de lote", 240, pagto479::campos_trailer_lote()};

const record_layout<R> trailer_arquivo{"356 pagamento CNAB 240 trailer de arquivo", 240,
    com_diferencas(pagto001::campos_trailer_arquivo(), banco_356())};

// A bill needs its bar code and our number, both named by the title's own number.
void antes_do_j(pagto::estado& e, const R& r)
{
    // Trim makes a field holding just spaces count as empty. Both checks come before the company
    // is filled in, so a bill lacking either number stops the generation with its own message.
    if (Trim(r.titulo.CodBarraPgto).empty())
        throw std::runtime_error(Format("Codigo de barras nao preenchido, Titulo %s", {r.titulo.SeuNumero}));
    if (Trim(r.titulo.NossoNumero).empty())
        throw std::runtime_error(Format("Nosso numero nao preenchido, Titulo %s", {r.titulo.SeuNumero}));
    pagto::empresa_do_detalhe(e, r);
}

// Dates of the return that do not convert are no date.
TDateTime data_ddmmyy(const cut& v)
{
    // This check stands outside the try, so an exception it throws reaches the caller; a failure
    // of the conversion below gives 0 instead.
    data_so_digitos(v);
    try {
        return pagto001::data_ddmmyy(v);
    } catch (const std::exception&) {
        return 0;
    }
}

// The amount of a credit goes to ValorDocumento; unlike segment J, no row here fills
// Valorpagamento. SeuNumero and NossoNumero are stored as cut, without the trimming the name gets.
const return_layout<TgbTitulo> segmento_a_retorno{"356 pagamento CNAB 240 retorno segmento A", 240, {
    {  44,  30, [](TgbTitulo& t, const cut& v) { t.Sacado.Nome = v.trimmed(); } },
    {  74,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    {  94,   8, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ou_zero(v); } },
    { 135,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 155,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ou_zero(v); } },
    { 163,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 231,  10, pagto001::ocorrencias_pgto },
}};

// Completes the title already begun by segment A. The four amounts lie side by side, 15 positions
// each, from 151 to 210.
const return_layout<TgbTitulo> segmento_b_retorno{"356 pagamento CNAB 240 retorno segmento B", 240, {
    { 151,  15, [](TgbTitulo& t, const cut& v) { t.ValorAbatimento = pagto001::centavos_ou_branco(v); } },
    { 166,  15, [](TgbTitulo& t, const cut& v) { t.ValorDesconto = pagto001::centavos_ou_branco(v); } },
    { 181,  15, [](TgbTitulo& t, const cut& v) { t.ValorMoraJuros = pagto001::centavos_ou_branco(v); } },
    { 196,  15, [](TgbTitulo& t, const cut& v) { t.ValorOutrasDespesas = pagto001::centavos_ou_branco(v); } },
}};

// A bill brings two amounts: the document's at 100-114 and the one paid at 153-167.
const return_layout<TgbTitulo> segmento_j_retorno{"356 pagamento CNAB 240 retorno segmento J", 240, {
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = data_ou_zero(v); } },
    { 100,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 145,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ou_zero(v); } },
    { 153,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 183,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 203,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 231,  10, pagto001::ocorrencias_pgto },
}};

// Replaces the two date rows of bank 001's table, so that a date that does not convert becomes 0
// instead of ending the reading.
const return_layout<TgbTitulo> detalhe_400_retorno{"356 pagamento CNAB 400 retorno detalhe", 400,
    com_diferencas(pagto001::campos_detalhe_400_retorno(), {
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = data_ddmmyy(v); } },
    { 385,   6, [](TgbTitulo& t, const cut& v) { t.DataCredito = data_ddmmyy(v); } },
    })};

}  // namespace

bool TgbPagto356::GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // CNAB 240 is the one layout offered for writing; any other ends in the message given in
    // outro. The 400-character layout is supported for returns alone.
    static const pagto::despacho_remessa despacho{.opcoes = {{laCNAB240, &GerarPagtoCNAB240}},
                                                  .outro = "Layout indisponivel para o banco 356"};
    return pagto::gerar_por_layout(despacho, ACobranca, Remessa);
}

bool TgbPagto356::GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The A and B pair applies to titles that credito accepts. The J group has no condition and
    // takes the rest, with antes_do_j checking each bill.
    static const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_a, pagto::empresa_do_detalhe}, {segmento_b, pagto::favorecido}}, credito},
                     {{{segmento_j, antes_do_j}}}},
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

std::string TgbPagto356::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return pagto::digito_nosso_numero(ATitulo);
}

std::string TgbPagto356::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return pagto::campo_livre_codigo_barra(ATitulo);
}

bool TgbPagto356::LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetPagtoCNAB240(ACobranca, Retorno); },
                            [&] { return LerRetPagtoCNAB400(ACobranca, Retorno); });
}

// A title for each segment A, with its segment B, and for each segment J, the company from the
// file header given to the credits only; lines that are no detail ("3" at 8) add nothing. No
// date stops the reading: one that does not convert is no date.
bool TgbPagto356::LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Cleared before any check, so a return that is refused leaves an empty list and not the
    // titles of an earlier reading.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    ACobranca.LayoutArquivo = laCNAB240;
    const cnab::record header(Retorno[0], 1);
    if (header.at(143) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (header.text(1, 3) != "356")
        throw std::runtime_error(Format("Este não é um retorno de cobrança do banco %s ", {std::string("356")}));
    if (header.at(8) != '0')
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    // The file header is read with the rows of bank 001's collection return. They fill a local
    // company, which is later handed to the credits.
    static const return_layout<TgbCedente> header_arquivo_retorno{
        "356 pagamento CNAB 240 retorno header de arquivo", 240, cob001::retorno_240().header_arquivo};
    TgbCedente cedente;
    header_arquivo_retorno.read(header, cedente);
    ACobranca.DataArquivo = data_ou_zero(header.field(144, 8));
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(158, 6));
    // The count is tested first, so a file of one line fails with this message and Retorno[1] is
    // not touched. By now the file's date and number are already stored in ACobranca.
    if (Retorno.Count() < 2 || cnab::record(Retorno[1]).at(9) != 'C')
        throw std::runtime_error("Este não é um lote de retorno de pagamento");
    pagto::ler_pagamentos_240(
        ACobranca, Retorno,
        [&](const cnab::record& r, TgbTitulo& t) {
            segmento_a_retorno.read(r, t);
            t.Cedente.Assign(cedente);
        },
        [](const cnab::record& r, TgbTitulo& t) { segmento_b_retorno.read(r, t); },
        [](const cnab::record& r, TgbTitulo& t) { segmento_j_retorno.read(r, t); },
        [](const cnab::record& r) { return r.at(8) == '3'; }, {.numbers = cnab::numbering::rising});
    return true;
}

bool TgbPagto356::LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // The converter is passed along with a table that already uses it, so dates the shared reader
    // converts itself can follow the same rule.
    return pagto001::ler_retorno_400(ACobranca, Retorno, detalhe_400_retorno, data_ddmmyy);
}

// Makes the class available under its name as text; the string has to match what callers ask for.
void register_TgbPagto356()
{
    pagto::registrar<TgbPagto356>("TgbPagto356");
}
