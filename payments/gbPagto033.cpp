/*
 * Writes the CNAB 240 payment remittance of bank 033 as tables of fixed-width fields (position,
 * length, format, source) and one routine that puts the records in order. The tables become record
 * layouts, and a variante pairs them with their checks and may swap segments or switch steps on.
 * The first title decides the course of the run: bar-code bills go out in up to two batches of
 * segment J, anything else in a single batch of segment O or of A and B. A pagto::estado carries
 * the batch number, record count and running total from one record to the next, so records must be
 * written in file order.
 */
#include "payments/gbPagto033.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCnab.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto001.h"
#include "runtime/format.h"

using namespace cnab;
using pagto::R;
using pagto::campos;

namespace gbPagto033 {

namespace {

std::string banco(const R& r) { return r.e.CodigoBancoRemessa; }
// The number of the batch being written; fechar_lote moves it on only after the batch trailer is
// out, so header, details and trailer of one batch agree.
std::string lote(const R& r) { return IntToStr(r.e.NumeroLote); }
// Read while the record is formatted, so detalhe has to raise the counter before it writes.
std::string sequencia(const R& r) { return IntToStr(r.e.QtdRegistrosLote); }

// These two formas are written as segment O, and they also change the service codes of the batch
// header through conta_ou_tributo.
bool e_conta(TFormaLancamento f)
{
    return f == flPagTribCodBarra || f == flPagConcessionarias;
}

// A PIX payment to a key; key type "5" pays to the bank details, written as for any credit.
bool pix_por_chave(const TgbTitulo& t)
{
    // Any type other than "5", an empty one included, counts as a key, and segment A then sends
    // agency, account and their digits empty.
    return t.FormaLancamento == flPIX && t.Sacado.TipoChavePix != "5";
}

}  // namespace

// The first 14 positions shared by the detail segments. A table that splices this in starts its
// own rows at 15; J-52 passes "J" as well and is told apart only further on.
campos inicio_segmento(const char* letra)
{
    return {
    {   1,   3, num,     banco },
    {   4,   4, counter, lote },
    {   8,   1, fixed("3") },
    {   9,   5, counter, sequencia },
    {  14,   1, fixed(letra) },
    };
}

// Bank 001's segment B with 033's numbering, the address number zero-filled on the right and the
// tail of zeros and blanks.
const campos& campos_segmento_b()
{
    // The new tail leaves no gap from 211 to 240: 4 + 11 + 4 + 1 + 10 = 30 positions. A change to
    // one length has to be made good in its neighbours.
    static const campos c = com_diferencas(pagto001::campos_segmento_b(), juntar<R>({
    inicio_segmento("B"), {
    {  63,   5, alfa_zeros, [](const R& r) { return r.titulo.Sacado.Endereco.Numero; } },
    { 211,   4, fixed("0000") },
    { 215,  11, blanks },
    { 226,   4, fixed("0000") },
    { 230,   1, fixed("0") },
    { 231,  10, blanks },
    }}));
    return c;
}

const campos& campos_segmento_o()
{
    // Unlike segment J, the code passes through ConverterLinhaDigitavel before it fills positions
    // 18-61, so a typed line is accepted here.
    static const campos c = juntar<R>({
    inicio_segmento("O"), {
    {  15,   3, fixed("000") },
    {  18,  44, raw,   [](const R& r) { return pagto::ConverterLinhaDigitavel(r.titulo.CodBarraPgto); } },
    {  62,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  92,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 100,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 108,  15, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 123,  20, alfa,  [](const R& r) { return r.titulo.SeuNumero; } },
    { 143,  20, alfa,  [](const R& r) { return r.titulo.NossoNumero; } },
    { 163,  78, blanks },
    }});
    return c;
}

namespace {

// Positions 19-72 of both headers: the cedente's number, agreement, agency and account.
campos empresa_19_72()
{
    // Both headers splice in these rows, so a change here alters the file header and the batch
    // header together. The agency goes out twice, four positions wide at 37 and five at 53.
    return {
    {  19,  14, num,        [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  33,   4, num,        banco },
    {  37,   4, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  41,  12, alfa,       [](const R& r) { return r.titulo.Cedente.CodigoCedente; } },
    {  53,   5, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.CodigoAgencia; } },
    {  58,   1, blanks },
    {  59,  12, num,        [](const R& r) { return r.titulo.Cedente.ContaBancaria.NumeroConta; } },
    {  71,   1, num_blanks, [](const R& r) { return r.titulo.Cedente.ContaBancaria.DigitoConta; } },
    {  72,   1, blanks },
    };
}

// The purpose of a credit at segment A 218-219: bank 001's codes but six; a TED to an account
// carries none.
std::string finalidade(const TgbTitulo& t)
{
    // A title with one of the six removed complements finds no row here and is refused, although
    // bank 001 has a code for it.
    static const auto finalidades = sem(pagto::complementos_001(),
        {cstransferenciainternacional, csdiferencaFGTSlcto110_01, csBolsaAuxilio,
         csremuneracaocooperado, cshonorarios, cspgtoprebenda});
    const std::string codigo = pagto::codigo_ou_recusa(finalidades, t.ComplTipoServico, t);
    // Only the pair of cscreditoconta and flTED gives two blanks; cscreditoconta with another
    // forma keeps its code from the table.
    return t.ComplTipoServico == cscreditoconta && t.FormaLancamento == flTED ? "  " : codigo;
}

// The batch header writes "03" for both fldocted and flTED, so this code at segment A 18-20 is
// what tells them apart. Formas without a case of their own, such as a credit to an account, give
// "000".
std::string camara(const TgbTitulo& t)
{
    switch (t.FormaLancamento) {
    case fldocted: return "700";
    case flTED: return "018";
    case flPIX: return "009";
    default: return "000";
    }
}

// These layouts are built at program start from tables defined further down. That works because
// each table is a static inside a function, created on its first call; as plain globals the tables
// could still be empty at this point.
const record_layout<R> header_arquivo{"033 pagamento CNAB 240 header de arquivo", 240,
                                      campos_header_arquivo()};
const record_layout<R> header_lote{"033 pagamento CNAB 240 header de lote", 240,
                                   campos_header_lote()};
const record_layout<R> segmento_a{"033 pagamento CNAB 240 segmento A", 240, campos_segmento_a()};

const record_layout<R> segmento_b{"033 pagamento CNAB 240 segmento B", 240, campos_segmento_b()};

// A PIX payment's segment B: the key's type and the key, upper-cased like every field.
const record_layout<R> segmento_b_pix{"033 pagamento CNAB 240 segmento B PIX", 240, juntar<R>({
    inicio_segmento("B"), {
    {  15,   2, num,  [](const R& r) { return r.titulo.Sacado.TipoChavePix; } },
    {  17,   1, blanks },
    {  18,   1, num,  [](const R& r) { return r.e.TipoInscricaoFavorecido; } },
    {  19,  14, num,  [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  33,  95, blanks },
    { 128,  99, alfa, [](const R& r) { return r.titulo.Sacado.ChavePix; } },
    { 227,  14, blanks },
}})};

}  // namespace

// The bar code goes through the field formatter: a longer value keeps its first 44 characters,
// and a typed line is not converted.
const campos& campos_segmento_j()
{
    // The amounts at 115 and 130 are sums: an abatement of 10.00 and a discount of 5.00 give 15.00
    // at 115. The amount paid at 153 is Valorpagamento as the title holds it, not worked out from
    // the other fields, and it is also what the batch total adds up.
    static const campos c = juntar<R>({
    inicio_segmento("J"), {
    {  15,   1, fixed("0") },
    {  16,   2, fixed("00") },
    {  18,  44, alfa,  [](const R& r) { return r.titulo.CodBarraPgto; } },
    {  62,  30, alfa,  [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  92,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 100,  15, cents, [](const R& r) { return r.titulo.ValorDocumento; } },
    { 115,  15, cents, [](const R& r) { return r.titulo.ValorAbatimento + r.titulo.ValorDesconto; } },
    { 130,  15, cents, [](const R& r) {
          return r.titulo.ValorMulta + r.titulo.ValorMoraJuros + r.titulo.ValorOutrasDespesas;
      } },
    { 145,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataBaixa; } },
    { 153,  15, cents, [](const R& r) { return r.titulo.Valorpagamento; } },
    { 168,  15, zeros },
    { 183,  20, alfa,  [](const R& r) { return r.titulo.SeuNumero; } },
    { 203,  20, alfa,  [](const R& r) { return r.titulo.NossoNumero; } },
    { 223,   2, fixed("09") },
    { 225,  16, blanks },
    }});
    return c;
}

namespace {

const record_layout<R> segmento_j{"033 pagamento CNAB 240 segmento J", 240, campos_segmento_j()};

std::string sacado_pj(const R& r)
{
    // Any inscription type other than tiPessoaJuridica gives "1", so an unset or unusual type is
    // written as a person's.
    return r.titulo.Sacado.TipoInscricao == tiPessoaJuridica ? "2" : "1";
}

}  // namespace

const campos& campos_segmento_j52()
{
    // The "52" at 18-19 marks this record, where a plain segment J has the start of its bar code.
    // The Sacado is written twice, at 76-131 and again at 132-187, with the same type, number and
    // name.
    static const campos c = juntar<R>({
    inicio_segmento("J"), {
    {  15,   1, blanks },
    {  16,   2, fixed("00") },
    {  18,   2, fixed("52") },
    {  20,   1, raw,  [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    {  21,  15, num,  [](const R& r) { return r.titulo.Cedente.NumeroCPFCGC; } },
    {  36,  40, alfa, [](const R& r) { return r.titulo.Cedente.Nome; } },
    {  76,   1, raw,  sacado_pj },
    {  77,  15, num,  [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    {  92,  40, alfa, [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 132,   1, raw,  sacado_pj },
    { 133,  15, num,  [](const R& r) { return r.titulo.Sacado.NumeroCPFCGC; } },
    { 148,  40, alfa, [](const R& r) { return r.titulo.Sacado.Nome; } },
    { 188,  53, blanks },
    }});
    return c;
}

namespace {

const record_layout<R> segmento_j52{"033 pagamento CNAB 240 segmento J-52", 240, campos_segmento_j52()};
const record_layout<R> segmento_o{"033 pagamento CNAB 240 segmento O", 240, campos_segmento_o()};

}  // namespace

// Has the signature of a writer's check, so that a pagto::escritor can hold it for segment O. The
// exception is not caught in GerarPagtoCNAB240: one title without a code ends the whole run, with
// the earlier lines still in Remessa.
void codigo_preenchido(pagto::estado&, const R& r)
{
    if (r.titulo.CodBarraPgto.empty()) throw std::runtime_error("Codigo de barras nao preenchido");
}

namespace {

const record_layout<R> trailer_lote{"033 pagamento CNAB 240 trailer de lote", 240,
                                    campos_trailer_lote()};
const record_layout<R> trailer_arquivo{"033 pagamento CNAB 240 trailer de arquivo", 240,
                                       campos_trailer_arquivo()};

void detalhe(const pagto::escritor& w, pagto::estado& e, const TgbCobranca& run,
             const TgbTitulo& t, TStringList& Remessa)
{
    // Counts the record first, since the layout reads the counter as the record's number. A title
    // with segments A and B takes two numbers: 1 and 2 for the first title, 3 and 4 for the next.
    ++e.QtdRegistrosLote;
    pagto::escrever(w, e, run, t, Remessa);
}

// The trailer must be written first, because it still needs this batch's number and total. The
// record count is left as it is; the bar-code passes reset it themselves.
void fechar_lote(const variante& v, pagto::estado& e, const TgbCobranca& run, const TgbTitulo& t,
                 TStringList& Remessa)
{
    pagto::escrever(v.trailer_lote, e, run, t, Remessa);
    ++e.NumeroLote;
    e.ValorTotalLote = Currency();
}

}  // namespace

const campos& campos_header_arquivo()
{
    // DataArquivo supplies both the date at 144 and the time at 152, so the time written is the
    // one stored in the run, not the clock's at the moment of writing.
    static const campos c = juntar<R>({{
    {   1,   3, num,   banco },
    {   4,   4, fixed("0000") },
    {   8,   1, fixed("0") },
    {   9,   9, blanks },
    {  18,   1, raw,   [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    }, empresa_19_72(), {
    {  73,  30, alfa,  [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 103,  30, alfa,  [](const R&) { return "BANCO SANTANDER"; } },
    { 133,  10, blanks },
    { 143,   1, fixed("1") },
    { 144,   8, date("ddmmyyyy"), [](const R& r) { return r.run.DataArquivo; } },
    { 152,   6, date("hhmmss"),   [](const R& r) { return r.run.DataArquivo; } },
    { 158,   6, num,   [](const R& r) { return IntToStr(r.run.NumeroArquivo); } },
    { 164,   3, fixed("060") },
    { 167,   5, fixed("00000") },
    { 172,  69, blanks },
    }});
    return c;
}

const campos& campos_header_lote()
{
    // The codes at 10 and 14 follow the first title of the run, while the forma at 12 and the
    // company's data come from the title handed to the writer, the one that opens the batch.
    static const campos c = juntar<R>({{
    {   1,   3, num,     banco },
    {   4,   4, counter, lote },
    {   8,   1, fixed("1") },
    {   9,   1, fixed("C") },
    {  10,   2, raw,     [](const R& r) { return conta_ou_tributo(r.run) ? "22" : "20"; } },
    {  12,   2, raw,     [](const R& r) {
          // Read after any troca_forma rewrite, so with that switch the batch of the bank's own
          // bills carries "30" and the batch of the others "31".
          return pagto::codigo_ou_recusa(formas_033(), r.titulo.FormaLancamento, r.titulo);
      } },
    {  14,   3, raw,     [](const R& r) { return conta_ou_tributo(r.run) ? "010" : "030"; } },
    {  17,   1, blanks },
    {  18,   1, raw,     [](const R& r) { return r.e.TipoInscricaoEmpresa; } },
    }, empresa_19_72(), {
    {  73,  30, alfa,       [](const R& r) { return r.titulo.Cedente.Nome; } },
    { 103,  40, blanks },
    { 143,  30, alfa,       [](const R& r) { return r.titulo.Cedente.Endereco.Rua; } },
    { 173,   5, alfa_zeros, [](const R& r) { return r.titulo.Cedente.Endereco.Numero; } },
    { 178,  15, alfa,       [](const R& r) { return r.titulo.Cedente.Endereco.Complemento; } },
    { 193,  20, alfa,       [](const R& r) { return r.titulo.Cedente.Endereco.Cidade; } },
    { 213,   8, alfa_zeros, [](const R& r) { return r.titulo.Cedente.Endereco.CEP(); } },
    { 221,   2, alfa,       [](const R& r) { return r.titulo.Cedente.Endereco.Estado(); } },
    { 223,  18, blanks },
    }});
    return c;
}

const campos& campos_segmento_a()
{
    // For a PIX key only positions 24-42 are emptied; the payee's bank code at 21-23 is written
    // all the same.
    static const campos c = juntar<R>({inicio_segmento("A"), {
    {  15,   1, fixed("0") },
    {  16,   2, fixed("00") },
    {  18,   3, raw,        [](const R& r) { return camara(r.titulo); } },
    {  21,   3, num,        [](const R& r) { return r.titulo.Sacado.ContaBancaria.Banco.Codigo(); } },
    // A payment to a PIX key leaves the account empty: zeros and blanks.
    {  24,   5, num,        [](const R& r) {
          return pix_por_chave(r.titulo) ? "" : r.titulo.Sacado.ContaBancaria.CodigoAgencia;
      } },
    {  29,   1, num_blanks, [](const R& r) {
          return pix_por_chave(r.titulo) ? "" : r.titulo.Sacado.ContaBancaria.DigitoAgencia;
      } },
    {  30,  12, num,        [](const R& r) {
          return pix_por_chave(r.titulo) ? "" : r.titulo.Sacado.ContaBancaria.NumeroConta;
      } },
    {  42,   1, num_blanks, [](const R& r) {
          return pix_por_chave(r.titulo) ? "" : r.titulo.Sacado.ContaBancaria.DigitoConta;
      } },
    {  43,   1, blanks },
    {  44,  30, alfa,       [](const R& r) { return r.titulo.Sacado.Nome; } },
    {  74,  20, alfa,       [](const R& r) { return r.titulo.SeuNumero; } },
    {  94,   8, date("ddmmyyyy"), [](const R& r) { return r.titulo.DataVencimento; } },
    { 102,   3, fixed("BRL") },
    { 105,  15, zeros },
    { 120,  15, cents,      [](const R& r) { return r.titulo.Valorpagamento; } },
    { 135,  20, alfa_zeros, [](const R& r) { return r.titulo.NossoNumero; } },
    { 155,   8, zeros },
    { 163,  15, zeros },
    { 178,  40, blanks },
    { 218,   2, raw,        [](const R& r) { return finalidade(r.titulo); } },
    { 220,  10, blanks },
    { 230,   1, fixed("0") },
    { 231,  10, blanks },
    }});
    return c;
}

const campos& campos_trailer_lote()
{
    // The count adds 2 for the batch's own header and trailer: two titles with segments A and B
    // make 4 details, and 6 is written.
    static const campos c{
    {   1,   3, num,     banco },
    {   4,   4, counter, lote },
    {   8,   1, fixed("5") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.QtdRegistrosLote + 2); } },
    {  24,  18, cents,   [](const R& r) { return r.e.ValorTotalLote; } },
    {  42,  18, zeros },
    {  60,   6, fixed("000000") },
    {  66, 175, blanks },
    };
    return c;
}

const campos& campos_trailer_arquivo()
{
    // NumeroLote already stands at the next batch here: after batches 1 and 2 it is 3, and 2 is
    // written. The line count adds 1 for this trailer itself.
    static const campos c{
    {   1,   3, num,     banco },
    {   4,   4, fixed("9999") },
    {   8,   1, fixed("9") },
    {   9,   9, blanks },
    {  18,   6, counter, [](const R& r) { return IntToStr(r.e.NumeroLote - 1); } },
    {  24,   6, counter, [](const R& r) { return IntToStr(r.linhas + 1); } },
    {  30, 211, blanks },
    };
    return c;
}

bool conta_ou_tributo(const TgbCobranca& ACobranca)
{
    // The count is tested first, so an empty run answers false instead of reading a title that is
    // not there.
    return ACobranca.Titulos.Count() > 0 && e_conta(ACobranca.Titulos[0].FormaLancamento);
}

const pagto::tabela<TFormaLancamento>& formas_033()
{
    // Several formas share a code, so the code cannot be turned back into a forma. flBloqueto has
    // no row: bills need one of the two liquidation formas before their batch header is written.
    static const pagto::tabela<TFormaLancamento> t{
        {flcreditocontacorrente, "01"},
        {fldocted, "03"},
        {flTED, "03"},
        {flPIX, "45"},
        {flcreditocontapoupanca, "05"},
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
        {flOrdemdePagamento, "10"},
        {flPagTribCodBarra, "11"},
        {flPagConcessionarias, "11"},
    };
    return t;
}

// The common run behind the 033 file, steered by the variante: a pointer or function left null
// falls back to the behaviour of 033. It may change the titles in ACobranca when troca_forma is
// set.
bool GerarPagtoCNAB240(const variante& v, TgbCobranca& ACobranca, TStringList& Remessa)
{
    pagto::estado e;
    Remessa.Clear();
    // Has to come before the first and last titles are taken below, which need a list with at
    // least one title. Remessa has been emptied by then, so a refusal also loses its former lines.
    pagto::exigir_titulos(ACobranca);
    TgbTituloList& titulos = ACobranca.Titulos;
    const int n = titulos.Count();
    const TgbTitulo& primeiro = titulos[0];
    e.CodigoBancoRemessa = pagto::banco_do_titulo(primeiro);
    pagto::escrever(v.header_arquivo, e, ACobranca, primeiro, Remessa);

    const pagto::escritor j_033{segmento_j, pagto::empresa_do_detalhe};
    const pagto::escritor j52{segmento_j52, pagto::empresa_do_detalhe};
    const pagto::escritor& j = v.segmento_j ? *v.segmento_j : j_033;
    // Decided once, from the first title alone, and before the loops, which may rewrite that same
    // title's forma.
    const bool codigo_barras = v.codigo_barras ? v.codigo_barras(primeiro.FormaLancamento)
                                               : primeiro.FormaLancamento == flBloqueto;
    if (codigo_barras) {
        // The bank's own bills first, then every other title, whatever its forma.
        for (const bool proprios : {true, false}) {
            // Each pass is a batch of its own, so its details are numbered from 1 again.
            e.QtdRegistrosLote = 0;
            // Stays null until a title fits the pass. A pass without titles therefore writes no
            // header or trailer and uses up no batch number; otherwise it ends on the last title
            // written, which the trailer is given.
            const TgbTitulo* aberto = nullptr;
            for (e.IndiceTitulo = 0; e.IndiceTitulo < n; ++e.IndiceTitulo) {
                TgbTitulo& t = titulos[e.IndiceTitulo];
                // With "033" as the prefix, a code starting 0339 goes out in the first pass and
                // one starting 3419 in the second. Each title fits exactly one pass, so none is
                // dropped or paid twice, but the file order can differ from the list order.
                if (std::string_view(t.CodBarraPgto).starts_with(v.proprio) != proprios) continue;
                // Changes the caller's title, not a copy, and the new forma remains after the run.
                // It must come before the header, which looks up the forma's code.
                if (v.troca_forma)
                    t.FormaLancamento = proprios ? flliquidacaotitulosdobanco : flpagtotitulosoutrosbancos;
                if (!aberto) {
                    if (v.antes_do_lote) v.antes_do_lote(t);
                    pagto::escrever(v.header_lote, e, ACobranca, t, Remessa);
                }
                aberto = &t;
                e.ValorTotalLote += t.Valorpagamento;
                detalhe(j, e, ACobranca, t, Remessa);
                // J-52 follows its own J directly and counts as a record, so each title then takes
                // two sequence numbers.
                if (v.segmento_j52) detalhe(j52, e, ACobranca, t, Remessa);
            }
            if (aberto) fechar_lote(v, e, ACobranca, *aberto, Remessa);
            e.ValorTotalLote = Currency();
        }
    } else {
        // The first title settles segment O or A for the whole batch; a later title of the other
        // kind is still written in the same segment as the rest.
        const bool contas = e_conta(primeiro.FormaLancamento);
        const pagto::escritor o_033{segmento_o, codigo_preenchido};
        const pagto::escritor& o = v.segmento_o ? *v.segmento_o : o_033;
        const pagto::escritor b_033{segmento_b, pagto::favorecido};
        const pagto::escritor& b = v.segmento_b_proprio ? *v.segmento_b_proprio : b_033;
        const pagto::escritor b_pix{segmento_b_pix, pagto::favorecido};
        if (v.antes_do_lote) v.antes_do_lote(titulos[0]);
        pagto::escrever(v.header_lote, e, ACobranca, primeiro, Remessa);
        for (e.IndiceTitulo = 0; e.IndiceTitulo < n; ++e.IndiceTitulo) {
            const TgbTitulo& t = titulos[e.IndiceTitulo];
            e.ValorTotalLote += t.Valorpagamento;
            if (contas) {
                detalhe(o, e, ACobranca, t, Remessa);
                continue;
            }
            detalhe(v.segmento_a, e, ACobranca, t, Remessa);
            // The choice of segment B is made title by title. It looks at the forma alone, so a
            // PIX payment to bank details also gets the PIX form when the variante asks for it.
            if (v.segmento_b)
                detalhe(v.segmento_b_pix && t.FormaLancamento == flPIX ? b_pix : b, e, ACobranca, t, Remessa);
        }
        fechar_lote(v, e, ACobranca, titulos[n - 1], Remessa);
    }
    pagto::escrever(v.trailer_arquivo, e, ACobranca, titulos[n - 1], Remessa);
    return true;
}

bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // Built on the first call and kept. Members not named here keep the defaults of variante.
    static const variante v{
        .proprio = "033",
        .header_arquivo = {header_arquivo, pagto::empresa_do_header},
        .header_lote = {header_lote},
        .segmento_a = {segmento_a, pagto::empresa_do_detalhe},
        .segmento_b = true,
        .trailer_lote = {trailer_lote},
        .trailer_arquivo = {trailer_arquivo},
    };
    return GerarPagtoCNAB240(v, ACobranca, Remessa);
}

}  // namespace gbPagto033
