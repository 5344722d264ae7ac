/*
 * Writes and reads bank 479's payment files as a set of changes to bank 001's. Each record layout
 * starts from a pagto001 field list, and com_diferencas puts this bank's fields at the positions
 * that differ. GerarPagto picks the 240- or 400-position writer by layout, and each writer is a
 * constant description of header, details and trailer that gerar runs over the titles. LerRetpagto
 * picks the reader by size: the 240 reader is built here from its own segment layouts, while the
 * 400 reader is bank 001's own.
 */
#include "payments/gbPagto479.h"

#include <stdexcept>

#include "collection/host/gbCnab.h"
#include "payments/gbPagto001.h"
#include "runtime/text_format.h"

using namespace cnab;
using pagto::R;

namespace {

// Codes for positions 12-13 of the batch header. Bank 634 gives "02" and "10" to other
// TFormaLancamento values, so the two tables cannot be swapped: flopadisposicao is "10" here and
// has no row there.
const pagto::tabela<TFormaLancamento>& formas_479()
{
    static const pagto::tabela<TFormaLancamento> t{
        {flcreditocontacorrente, "01"},
        {flchequepagtoadministrativo, "02"},
        {fldocted, "03"},
        {flcartaosalario, "04"},
        {flcreditocontapoupanca, "05"},
        {flopadisposicao, "10"},
        {flpagtocomautenticacao, "20"},
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
        {flextratocontacorrente, "40"},
        {fltedoutratitularidade, "41"},
        {fltedmesmatitularidade, "43"},
        {fldebitoemcontacorrente, "50"},
        {flextratogestaocaixa, "70"},
    };
    return t;
}

// The agreement code takes the place of bank 001's code, "0126" and blanks.
pagto::campos codigo_cedente_33_52()
{
    return {{33, 20, alfa, [](const R& r) { return r.titulo.Cedente.CodigoCedente; }}};
}

// com_diferencas takes one list of changes, so juntar first makes one of the agreement code and
// the blanks. The blanks run to the end of the record: 212 + 29 - 1 = 240.
const record_layout<R> header_arquivo{"479 pagamento CNAB 240 header de arquivo", 240,
    com_diferencas(pagto001::campos_header_arquivo(), juntar<R>({codigo_cedente_33_52(), {
    { 212,  29, blanks },
    }}))};

// The forma code depends on the title, so a lambda looks it up as the record is written; the "020"
// at 14-16 is the same for every batch.
const record_layout<R> header_lote{"479 pagamento CNAB 240 header de lote", 240,
    com_diferencas(pagto001::campos_header_lote(), juntar<R>({{
    {  12,   2, raw,    [](const R& r) {
           return pagto::codigo_ou_recusa(formas_479(), r.titulo.FormaLancamento, r.titulo);
       } },
    {  14,   3, fixed("020") },
    }, codigo_cedente_33_52()}))};

const record_layout<R> segmento_a{"479 pagamento CNAB 240 segmento A", 240,
    com_diferencas(pagto001::campos_segmento_a(), {
    {  18,   3, raw,    [](const R& r) { return pagto::camara_centralizadora(r.titulo.CamaraCentralizadora); } },
    { 218,  12, blanks },
    })};

// The pagto479 functions called here are defined further down, which works because their
// declarations are enough. A constant defined further down would not do: constants of one source
// file are built in order.
const record_layout<R> segmento_b{"479 pagamento CNAB 240 segmento B", 240, pagto479::campos_segmento_b()};
const record_layout<R> segmento_j{"479 pagamento CNAB 240 segmento J", 240, pagto479::campos_segmento_j()};
const record_layout<R> trailer_lote{"479 pagamento CNAB 240 trailer de lote", 240, pagto479::campos_trailer_lote()};
const record_layout<R> trailer_arquivo{"479 pagamento CNAB 240 trailer de arquivo", 240,
                                       pagto001::campos_trailer_arquivo()};

const record_layout<R> detalhe_400{"479 pagamento CNAB 400 detalhe", 400,
    com_diferencas(pagto001::campos_detalhe_400(), {
    { 140,   3, raw,    [](const R& r) { return pagto001::tipo_pagamento_docted_400(r.titulo.FormaLancamento); } },
    })};

// The return's segments: no kind of occurrence, and segment A without the amount paid.
std::vector<return_field<TgbTitulo>> sem_tipo_de_ocorrencia(std::vector<return_field<TgbTitulo>> campos)
{
    // Puts ocorrencias_pgto at 231-240. Segments A and J both pass through here, so they treat
    // their occurrences alike.
    return com_diferencas(std::move(campos), {{231, 10, pagto001::ocorrencias_pgto}});
}

// A null reader drops a field from bank 001's list: nothing is stored from positions 120-134.
const return_layout<TgbTitulo> segmento_a_retorno{"479 pagamento CNAB 240 retorno segmento A", 240,
    com_diferencas(sem_tipo_de_ocorrencia(pagto001::campos_segmento_a_retorno()), {{120, 15, nullptr}})};
// The bank's segment B may give no payee's kind: a blank there is none, any other byte that is no
// digit refuses the file.
const return_layout<TgbTitulo> segmento_b_retorno{"479 pagamento CNAB 240 retorno segmento B", 240,
    com_diferencas(pagto001::campos_segmento_b_retorno(), {
    {  18,   1, [](TgbTitulo& t, const cut& v) {
          // The blank has to be tested first, since inscricao_lida is given only "1" and "2" as
          // the kinds to accept.
          t.Sacado.TipoInscricao = v.bytes() == " " ? tiOutro : inscricao_lida(v, "1", "2");
      } },
})};
const return_layout<TgbTitulo> segmento_j_retorno{"479 pagamento CNAB 240 retorno segmento J", 240,
    sem_tipo_de_ocorrencia(pagto001::campos_segmento_j_retorno())};

}  // namespace

// A function rather than a constant, because constants of different source files are built in no
// set order and another bank's layouts may need this list while they are being built. SeuNumero
// fills 211-225.
pagto::campos pagto479::campos_segmento_b()
{
    return com_diferencas(pagto001::campos_segmento_b(), {
    { 211,  15, alfa_zeros, [](const R& r) { return r.titulo.SeuNumero; } },
    });
}

pagto::campos pagto479::campos_segmento_j()
{
    return com_diferencas(pagto001::campos_segmento_j(), {
    { 203,  20, alfa,   [](const R& r) { return r.titulo.NossoNumero; } },
    });
}

pagto::campos pagto479::campos_trailer_lote()
{
    return com_diferencas(pagto001::campos_trailer_lote(), {{60, 6, blanks}});
}

bool TgbPagto479::GerarPagto(TgbCobranca& ACobranca, TStringList& Remessa)
{
    static const pagto::despacho_remessa despacho{
        .opcoes = {{laCNAB240, &GerarPagtoCNAB240}, {laCNAB400, &GerarPagtoCNAB400}}};
    return pagto::gerar_por_layout(despacho, ACobranca, Remessa);
}

// Every bill is one segment J, tax bills too, and counts as two records in its batch, as the
// bank's files always have.
bool TgbPagto479::GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The bar-code entry stands before segments A and B, which have no condition and serve the
    // other titles. Its 2 is what each segment J adds to the batch's record count: three bills are
    // three lines but count as six.
    static const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_j, pagto001::antes_do_j}}, pagto::com_codigo_barras, 2},
                     {{{segmento_a, pagto::empresa_do_detalhe}, {segmento_b, pagto::favorecido}}}},
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

bool TgbPagto479::GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Only the detail layout is this bank's; a change to header_400, trailer_400 or empresa_400 in
    // bank 001's code changes this file too.
    static const pagto::remessa_arquivo remessa{
        .header = {pagto001::header_400},
        .detalhes = {{{{detalhe_400, pagto001::empresa_400}}}},
        .trailer = {pagto001::trailer_400},
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

std::string TgbPagto479::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
{
    return pagto::digito_nosso_numero(ATitulo);
}

std::string TgbPagto479::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
{
    return pagto::campo_livre_codigo_barra(ATitulo);
}

// The readers are passed as lambdas so that only the one picked is run.
bool TgbPagto479::LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return ler_pelo_tamanho(ACobranca, Retorno, [&] { return LerRetPagtoCNAB240(ACobranca, Retorno); },
                            [&] { return Tgbpagto001::LerRetPagtoCNAB400(ACobranca, Retorno); });
}

// A title for each segment A, with the segment B that follows it, and for each segment J (a J-52
// is read as a J); the company only from a segment A. Other lines, the headers and trailers of
// further batches among them, add nothing.
bool TgbPagto479::LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Filled from the file header before the segments are read, then copied into the titles by the
    // segment A lambda. That lambda holds a reference, so cedente must outlive the call to
    // ler_pagamentos_240.
    TgbCedente cedente;
    pagto001::cabecalho_240(ACobranca, Retorno, cedente);
    pagto::ler_pagamentos_240(
        ACobranca, Retorno,
        [&](const cnab::record& r, TgbTitulo& t) {
            segmento_a_retorno.read(r, t);
            t.Cedente.Assign(cedente);
        },
        [](const cnab::record& r, TgbTitulo& t) { segmento_b_retorno.read(r, t); },
        [](const cnab::record& r, TgbTitulo& t) { segmento_j_retorno.read(r, t); }, {},
        {.numbers = cnab::numbering::rising});
    // Any file that gets this far gives true; a refused one can only show as an exception.
    return true;
}

void register_TgbPagto479()
{
    pagto::registrar<TgbPagto479>("TgbPagto479");
}
