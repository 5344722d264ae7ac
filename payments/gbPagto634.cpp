/*
 * Writes bank 634's 240-position payment file and reads its return, mostly as changes to bank
 * 033's field lists. The campos functions merge those lists with this bank's fields, and the
 * layouts built from them are the records that GerarPagtoCNAB240 writes: segment J for a title
 * with a bar code, segments A and B for another. The return goes through one general reader, which
 * takes its header, segment A and occurrence table from a leitura; the shorter overload supplies
 * this bank's. Field lists returned by reference are function-local statics, so they are ready
 * whenever a layout constant asks for them.
 */
#include "payments/gbPagto634.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto033.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto634 {

namespace {

// The details are numbered through the whole file as they are written: every line before this
// one but the file header, the batch headers and the closed batches' trailers.
std::string sequencia(const R& r)
{
    // In batch N the lines left out are 1 file header, N batch headers and N - 1 trailers, 2N in
    // all. The first detail of batch 1 has 2 lines before it: 2 - 2 + 1 = 1. If that batch holds 3
    // details, the first detail of batch 2 has 7 lines before it: 7 - 4 + 1 = 4.
    return IntToStr(r.linhas - 2 * r.e.NumeroLote + 1);
}

// Positions 9-13 of segments A, B and J. Each segment is a line of its own, so a payment made of A
// and B takes two numbers.
const campos& numero_do_detalhe()
{
    static const campos c{{9, 5, counter, sequencia}};
    return c;
}

// Positions 33-71 of both headers where they differ from 033's: the agreement in 20 positions,
// the check digits as numbers.
campos empresa_634()
{
    return {
    {  33,  20, alfa, [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  58,   1, num,  [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoAgencia; } },
    {  71,   1, num,  [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    };
}

// Codes for positions 12-13 of the batch header. A new TFormaLancamento needs a row here before a
// batch can be written with it.
const pagto::tabela<TFormaLancamento>& formas_634()
{
    static const pagto::tabela<TFormaLancamento> t{
        {flcreditocontacorrente, "01"},
        {flPagamentoContraORecibo, "02"},
        {fldocted, "03"},
        {flcartaosalario, "04"},
        {flcreditocontapoupanca, "05"},
        {flOrdemdePagamento, "10"},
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

}  // namespace

const campos& campos_header_arquivo()
{
    static const campos c = com_diferencas(gbPagto033::campos_header_arquivo(), juntar<R>({empresa_634(), {
    { 103,  30, alfa, [](const R&) { return "BANCO TRIANGULO S.A."; } },
    }}));
    return c;
}

const campos& campos_header_lote()
{
    // Positions 14-16 are "030" for a title with a bar code and "031" for one without. The header
    // is filled from a single title, so the value fits the batch only when its titles agree on
    // this.
    static const campos c = com_diferencas(gbPagto033::campos_header_lote(), juntar<R>({empresa_634(), {
    {  10,   2, raw,  [](const R& r) { return pagto::codigo_servico(pagto::servicos_634(), r.titulo); } },
    {  12,   2, raw,  [](const R& r) {
          return pagto::codigo_ou_recusa(formas_634(), r.titulo.FormaLancamento, r.titulo);
      } },
    {  14,   3, raw,  [](const R& r) { return r.titulo.CodBarraPgto.empty() ? "031" : "030"; } },
    { 173,   5, alfa, [](const R& r) { return r.titulo.Cedente.Endereco.Numero; } },
    { 213,   8, alfa, [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    }}));
    return c;
}

const pagto::tabela<TComplTipoServico>& finalidades_634()
{
    // csoutros is taken out with the seven others and then put back with "13", so that no earlier
    // code for it stays in the table beside the new one. The lambda lets the list be edited before
    // it becomes constant.
    static const auto t = [] {
        auto f = gbPagto033::sem(pagto::complementos_001(),
            {cspensaoalimenticia, csrestituicaoIRPF, csdiferencaFGTSlcto110_01, csBolsaAuxilio,
             csremuneracaocooperado, cshonorarios, cspgtoprebenda, csoutros});
        f.push_back({csoutros, "13"});
        return f;
    }();
    return t;
}

// A payee at bank 001 gets no purpose.
const campos& campos_segmento_a()
{
    // The payee's account is written as numbers in adjoining fields: agency 24-28, its digit 29,
    // account 30-41, its digit 42. Changing one width means moving the next field.
    static const campos c = com_diferencas(gbPagto033::campos_segmento_a(), juntar<R>({numero_do_detalhe(), {
    {  18,   3, fixed("000") },
    {  24,   5, num, [](const R& r) { return r.titulo.Sacado.ContaBancaria.CodigoAgencia; } },
    {  29,   1, num, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoAgencia; } },
    {  30,  12, num, [](const R& r) { return r.titulo.Sacado.ContaBancaria.NumeroConta; } },
    {  42,   1, num, [](const R& r) { return r.titulo.Sacado.ContaBancaria.DigitoConta; } },
    { 218,   2, raw, [](const R& r) -> std::string {
          const TgbTitulo& t = r.titulo;
          // Tested before the lookup, so a payee at bank 001 needs no row in finalidades_634. The
          // two blanks fill 218-219 exactly.
          if (t.Sacado.ContaBancaria.Banco.Codigo() == "001") return "  ";
          return pagto::codigo_ou_recusa(finalidades_634(), t.ComplTipoServico, t);
      } },
    }}));
    return c;
}

const campos& campos_segmento_j()
{
    // The payee's kind at 168 comes from the state e and not from the title, so the step paired
    // with this layout must have prepared it; here that is antes_do_j.
    static const campos c = com_diferencas(gbPagto033::campos_segmento_j(), juntar<R>({numero_do_detalhe(), {
    { 168,   1, num, [](const R& r) { return r.e.TipoInscricaoFavorecido; } },
    { 169,  14, num, [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    }}));
    return c;
}

void exigir_codigo_e_nosso_numero(const TgbTitulo& t)
{
    // The bar code is checked first, so a title that lacks both is reported for the bar code.
    if (t.CodBarraPgto.empty()) throw std::runtime_error("Codigo de barras nao preenchido");
    if (t.NossoNumero.empty()) throw std::runtime_error("Nosso numero nao preenchido");
}

// The checks come before empresa_do_detalhe, so a refused title leaves the state as it was.
void bloqueto_preenchido(pagto::estado& e, const R& r)
{
    exigir_codigo_e_nosso_numero(r.titulo);
    pagto::empresa_do_detalhe(e, r);
}

namespace {

const record_layout<R> header_arquivo{"634 pagamento CNAB 240 header de arquivo", 240,
                                      campos_header_arquivo()};
const record_layout<R> header_lote{"634 pagamento CNAB 240 header de lote", 240, campos_header_lote()};
const record_layout<R> segmento_a{"634 pagamento CNAB 240 segmento A", 240, campos_segmento_a()};
const record_layout<R> segmento_b_634{"634 pagamento CNAB 240 segmento B", 240,
    com_diferencas(gbPagto033::campos_segmento_b(), juntar<R>({numero_do_detalhe(), {
    {  63,   5, alfa, [](const R& r) { return r.titulo.Sacado.Endereco.Numero; } },
    { 211,  30, blanks },
}}))};
const record_layout<R> segmento_j{"634 pagamento CNAB 240 segmento J", 240, campos_segmento_j()};
const record_layout<R> trailer_lote_634{"634 pagamento CNAB 240 trailer de lote", 240,
    com_diferencas(gbPagto033::campos_trailer_lote(), {
    {  60,   6, blanks },
})};
// The zeros and the blanks meet without a gap and end the record: 30 + 6 = 36, and 36 + 205 - 1 =
// 240.
const record_layout<R> trailer_arquivo_634{"634 pagamento CNAB 240 trailer de arquivo", 240,
    com_diferencas(gbPagto033::campos_trailer_arquivo(), {
    {  30,   6, fixed("000000") },
    {  36, 205, blanks },
})};

// Segment J gives the cedente's other kind a "0".
void antes_do_j(pagto::estado& e, const R& r)
{
    // Throws before the state is touched. The company's kind is then set here directly, with "0"
    // as the third value, instead of through empresa_do_detalhe as for segment A.
    exigir_codigo_e_nosso_numero(r.titulo);
    e.TipoInscricaoEmpresa = inscricao(r.titulo.Cedente.TipoInscricao, "1", "2", "0");
    pagto::favorecido(e, r);
}

}  // namespace

// Keeps the layout together with the step it needs, so whoever reuses segment B gets
// pagto::favorecido with it. The layout is a constant of this source file, so the first call must
// come after it is built, not from another file's static initialiser.
const pagto::escritor& segmento_b()
{
    static const pagto::escritor w{segmento_b_634, pagto::favorecido};
    return w;
}

const pagto::escritor& trailer_lote()
{
    static const pagto::escritor w{trailer_lote_634};
    return w;
}

const pagto::escritor& trailer_arquivo()
{
    static const pagto::escritor w{trailer_arquivo_634};
    return w;
}

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Comes first, so a request for another layout is turned away before Remessa is used.
    pagto::exigir_layout(ACobranca, laCNAB240);
    // Built on the first call and shared by later ones, so it must hold nothing that belongs to
    // one run; the titles and the output come in through gerar.
    static const pagto::remessa_240 remessa{
        .header_arquivo = {header_arquivo, pagto::empresa_do_detalhe},
        .header_lote = {header_lote},
        .detalhes = {{{{segmento_j, antes_do_j}}, pagto::com_codigo_barras},
                     {{{segmento_a, pagto::empresa_do_detalhe}, segmento_b()}}},
        .trailer_lote = trailer_lote(),
        .trailer_arquivo = trailer_arquivo(),
        .verificar = pagto::verificar_banco,
    };
    return remessa.gerar(ACobranca, Remessa);
}

// ---- the return ----

const std::vector<return_field<TgbCedente>>& campos_retorno_header()
{
    // Starts from the header of bank 001's collection return, not from bank 033's payment lists.
    // The agreement is read from 33-52, the same 20 positions that empresa_634 writes.
    static const auto c = com_diferencas(cob001::retorno_240().header_arquivo, {
    {  33,  20, [](TgbCedente& c, const cut& v) { c.CodigoCedente = v.text(); } },
    });
    return c;
}

const std::vector<return_field<TgbTitulo>>& campos_retorno_a()
{
    // Segment A's amount at 163-177 goes to ValorDocumento; segment J has separate fields for the
    // document's amount and the payment's.
    static const auto c = com_diferencas(gbPagto033::campos_retorno_a(), {
    { 163,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    });
    return c;
}

namespace {

const return_layout<TgbCedente> retorno_header{"634 retorno de pagamento CNAB 240 header de arquivo", 240,
                                               campos_retorno_header()};
const return_layout<TgbTitulo> retorno_a{"634 retorno de pagamento CNAB 240 segmento A", 240,
                                         campos_retorno_a()};

}  // namespace

const return_layout<TgbTitulo> retorno_j{"634 retorno de pagamento CNAB 240 segmento J", 240, {
    {  92,   8, [](TgbTitulo& t, const cut& v) { t.DataVencimento = v.date_ddmmyyyy(); } },
    { 100,  15, [](TgbTitulo& t, const cut& v) { t.ValorDocumento = v.cents(); } },
    { 145,   8, [](TgbTitulo& t, const cut& v) { t.DataCredito = v.date_ddmmyyyy(); } },
    { 153,  15, [](TgbTitulo& t, const cut& v) { t.Valorpagamento = v.cents(); } },
    { 183,  20, [](TgbTitulo& t, const cut& v) { t.SeuNumero = v.text(); } },
    { 203,  20, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
}};

bool LerRetPagtoCNAB240(const leitura& v, TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Cleared before any check, so a refused file leaves no titles from an earlier one in
    // ACobranca.
    ACobranca.Titulos.Clear();
    const file_lines f(Retorno, 240);
    const record header = f.line(0);
    // This test and the next come before any header field is stored, so a file that fails either
    // leaves DataArquivo and NumeroArquivo alone.
    if (header.at(143) != '2')
        throw std::runtime_error(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (header.at(8) != '0')
        throw std::runtime_error("Este não é um registro HEADER válido para arquivo de retorno de "
                                 "cobrança com layout CNAB240");
    TgbCedente cedente;
    v.header_arquivo.read(header, cedente);
    ACobranca.DataArquivo = header.field(144, 8).date_ddmmyyyy();
    ACobranca.NumeroArquivo = cnab::inteiro_aparado(header.field(158, 6));
    // By now the date and number of the file are already stored, and they stay if this check or
    // the structure check throws.
    if (f.line(1).at(9) != 'C') throw std::runtime_error("Este não é um lote de retorno de cobrança");
    check_structure_240(f, {});

    const auto descricao = [&](std::string_view codigo) {
        return pagto::descricao_ocorrencia(v.ocorrencias, codigo);
    };
    // The last two lines are the last batch's trailer and the file's.
    const int fim = f.count() - 2;
    const auto segmento = [&](int i) { return i < fim && f.line(i).at(8) == '3' ? f.line(i).at(14) : ' '; };
    for (int i = 2; i < fim; ++i) {
        const char letra = segmento(i);
        // Headers and trailers of further batches come back as blanks and are passed over here, as
        // are segments with other letters.
        if (letra != 'A' && letra != 'B' && letra != 'J') continue;
        const record r = f.line(i);
        auto titulo = std::make_unique<TgbTitulo>();
        TgbTitulo& t = *titulo;
        t.Cedente.Assign(cedente);
        if (letra == 'A') {
            v.segmento_a.read(r, t);
            pagto::ler_ocorrencias(r, t, descricao);
            // Advancing i uses up the B, so the loop does not read it again as a title of its own.
            // The lines A, B, B give two titles: one from the A and the first B, one from the
            // second B alone.
            if (segmento(i + 1) == 'B') gbPagto033::ler_segmento_b(f.line(++i), t);
        } else if (letra == 'B') {
            gbPagto033::ler_segmento_b(r, t);
        } else {
            // Segments J and B are read the same way whatever v holds; a caller with its own
            // leitura changes only the header, segment A and the occurrence texts.
            retorno_j.read(r, t);
            pagto::ler_ocorrencias(r, t, descricao);
        }
        // Ownership passes to the list only once the title is fully read. If a read throws, that
        // title is freed, while those already appended stay.
        ACobranca.Titulos.Append(std::move(titulo));
    }
    return true;
}

bool LerRetPagtoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    static const leitura v{retorno_header, retorno_a, ocorrencias_634()};
    return LerRetPagtoCNAB240(v, ACobranca, Retorno);
}

const pagto::tabela_ocorrencias& ocorrencias_634()
{
    // The inner call narrows the common table to the listed codes, then the outer one gives four
    // of them this bank's wording. "BD" is in both lists, so it is kept and then gets the text
    // about a scheduled payment.
    static const auto t = pagto::ocorrencias_com(
        pagto::ocorrencias_so(pagto::ocorrencias_240(),
            {"00", "01", "02", "03", "HA", "HB", "HC", "HD", "HE", "HF", "HG", "HH", "AA", "AB",
             "AC", "AD", "AE", "AF", "AG", "AH", "AI", "AJ", "AK", "AL", "AM", "AN", "AO", "AP",
             "AQ", "AR", "AS", "AT", "AU", "AV", "AW", "AX", "AY", "AZ", "BA", "BB", "BC", "BD",
             "BE", "CA", "CB", "CC", "CD", "CE", "CF", "CG", "CH", "CI", "CJ", "CK", "CL", "CM",
             "CN", "CO", "TA"}),
        {{"BD", "BD - Confirmação de Pagamento Agendado"},
         {"BE", "BE - CPF/CGC do creditado não correponde a agencia/conta informada"},
         {"CF", "CF - Valor do documento inválido"},
         {"CG", "CG - Valor do abatimento inválido"}});
    return t;
}

std::string DescricaoOcorrenciaPgto(std::string_view codigo)
{
    return pagto::descricao_ocorrencia(ocorrencias_634(), codigo);
}

}  // namespace gbPagto634
