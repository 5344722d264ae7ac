/*
 * Drives payment remittances from record tables and reads payment returns back into titles. For a
 * remittance, gerar_por_layout picks the writer; the two gerar drivers then walk the titles in
 * list order and pass one fresh estado through escrever, where each record reads the counters and
 * totals as they stand at that moment. The order of the updates around each escrever call
 * therefore decides what the file says. For a return, ler_por_tamanho empties the titles and picks
 * the reader by line length, and ler_pagamentos_240 adds one title per payment. Code tables and
 * checks shared by the members stand between the two.
 */
#include "payments/gbPagto.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "collection/banks/gbCob001.h"
#include "collection/host/gbCnab.h"
#include "runtime/text_format.h"

namespace pagto {

// The registro refers to the run's state rather than copying it, so what antes sets is already
// visible when the line is built. The line count is taken before the line is added: the first
// record sees 0 and its own number is linhas + 1.
void escrever(const escritor& w, estado& e, const TgbCobranca& run, const TgbTitulo& t,
              TStringList& Remessa)
{
    const registro r{run, t, e, Remessa.Count()};
    if (w.antes) w.antes(e, r);
    Remessa.Add(w.layout.write(r));
}

void exigir_titulos(const TgbCobranca& ACobranca)
{
    // The drivers take titulos[0] and titulos[n - 1] without a further check, so this must come
    // before either.
    if (ACobranca.Titulos.Count() == 0)
        throw std::runtime_error("Não há títulos para gerar pagamento");
}

namespace {

// The first match wins, so a kind without a rule belongs last: it accepts any title and hides the
// kinds after it.
const detalhe* detalhe_do_titulo(const std::vector<detalhe>& detalhes, const TgbTitulo& t)
{
    for (const auto& d : detalhes)
        if (!d.quando || d.quando(t)) return &d;
    return nullptr;
}

// A title's detail records, counted in the open batch.
void escrever_detalhes(const std::vector<detalhe>& detalhes, estado& e, const TgbCobranca& run,
                       const TgbTitulo& t, TStringList& Remessa)
{
    const detalhe* d = detalhe_do_titulo(detalhes, t);
    if (!d) return;
    e.RegistroDoTitulo = 0;
    for (const auto& w : d->registros) {
        // Both counters move before the record is written, so that it finds itself included: a
        // title's first record sees RegistroDoTitulo 1.
        ++e.RegistroDoTitulo;
        ++e.QtdRegistrosLote;
        escrever(w, e, run, t, Remessa);
    }
    // Replaces the number counted for this title once its records are out. With two records and
    // contados 1, the loop added 2 and this adds 1 - 2 = -1, leaving 1. The cast keeps the
    // subtraction signed; 0 leaves the count as written.
    if (d->contados) e.QtdRegistrosLote += d->contados - static_cast<int>(d->registros.size());
}

}  // namespace

// Narrower than com_codigo_barras, which also holds for these titles, so its kind must be listed
// first.
bool tributo_com_codigo_barras(const TgbTitulo& t)
{
    return !t.CodBarraPgto.empty() && t.FormaLancamento == flPagTribCodBarra;
}

bool com_codigo_barras(const TgbTitulo& t)
{
    return !t.CodBarraPgto.empty();
}

// The outer loop opens and closes batches and the inner one consumes titles. Only the inner loop
// advances IndiceTitulo, so mesmo_lote must hold for a title compared with itself; otherwise the
// outer loop would never end.
bool remessa_240::gerar(const TgbCobranca& ACobranca, TStringList& Remessa) const
{
    estado e;
    Remessa.Clear();
    exigir_titulos(ACobranca);
    const TgbTituloList& titulos = ACobranca.Titulos;
    const int n = titulos.Count();
    e.CodigoBancoRemessa = banco_do_titulo(titulos[0]);
    escrever(header_arquivo, e, ACobranca, titulos[0], Remessa);
    while (e.IndiceTitulo < n) {
        const TgbTitulo& primeiro = titulos[e.IndiceTitulo];
        // While the batch header is written, QtdRegistrosLote and FormaLote still hold their
        // earlier values, so a header that needs the forma takes it from its title.
        escrever(header_lote, e, ACobranca, primeiro, Remessa);
        e.QtdRegistrosLote = 0;
        e.FormaLote = primeiro.FormaLancamento;
        while (e.IndiceTitulo < n && mesmo_lote(primeiro, titulos[e.IndiceTitulo])) {
            // The reference is to the run's own title although the run is const, so what preparar
            // stores stays in ACobranca afterwards.
            TgbTitulo& t = titulos[e.IndiceTitulo];
            if (verificar) verificar({ACobranca, t, e, Remessa.Count()});
            if (preparar) preparar(t, e);
            // Added after preparar, so a value it derives is the one summed, and before the
            // records, so they see a total that includes their title.
            if (valor) e.ValorTotalLote += valor(t);
            escrever_detalhes(detalhes, e, ACobranca, t, Remessa);
            ++e.IndiceTitulo;
        }
        // The index already points past the batch, so its last title is one back.
        escrever(trailer_lote, e, ACobranca, titulos[e.IndiceTitulo - 1], Remessa);
        // Moved on only after the trailer, which must carry its own batch's number. Formas DOC,
        // DOC, TED give batches 1 and 2, and the file trailer finds NumeroLote at 3, that is, two
        // batches written.
        ++e.NumeroLote;
        e.ValorTotalArquivo += e.ValorTotalLote;
        e.ValorTotalLote = Currency();
    }
    escrever(trailer_arquivo, e, ACobranca, titulos[n - 1], Remessa);
    return true;
}

// No batch is opened here: NumeroLote stays 1, ValorTotalLote stays zero and QtdRegistrosLote runs
// on through the whole file. At the trailer IndiceTitulo equals the number of titles.
bool remessa_arquivo::gerar(const TgbCobranca& ACobranca, TStringList& Remessa) const
{
    estado e;
    Remessa.Clear();
    exigir_titulos(ACobranca);
    const TgbTituloList& titulos = ACobranca.Titulos;
    const int n = titulos.Count();
    e.CodigoBancoRemessa = banco_do_titulo(titulos[0]);
    escrever(header, e, ACobranca, titulos[0], Remessa);
    for (; e.IndiceTitulo < n; ++e.IndiceTitulo) {
        TgbTitulo& t = titulos[e.IndiceTitulo];
        if (verificar) verificar({ACobranca, t, e, Remessa.Count()});
        if (preparar) preparar(t, e);
        if (valor) e.ValorTotalArquivo += valor(t);
        escrever_detalhes(detalhes, e, ACobranca, t, Remessa);
    }
    escrever(trailer, e, ACobranca, titulos[n - 1], Remessa);
    return true;
}

std::string banco_do_titulo(const TgbTitulo& t)
{
    return PreencherCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

// Both sides have gone through banco_do_titulo, so they compare in the same three-place form. The
// drivers set CodigoBancoRemessa before the first title is checked.
void verificar_banco(const registro& r)
{
    if (banco_do_titulo(r.titulo) != r.e.CodigoBancoRemessa)
        throw std::runtime_error(Format("O título (Nosso Número: %s) não pertence ao banco %s ",
                                        {r.titulo.NossoNumero, r.e.CodigoBancoRemessa}));
}

// Must throw on every path: codigo_ou_recusa would otherwise build a string from a null pointer.
void ocorrencia_invalida(const TgbTitulo& t)
{
    throw std::runtime_error(Format("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                                    {t.NossoNumero, t.SeuNumero}));
}

// Shares its field with empresa_do_detalhe. The value stays until another antes sets it, so a
// record without one writes what an earlier record left.
void empresa_do_header(estado& e, const registro& r)
{
    e.TipoInscricaoEmpresa = cnab::inscricao(r.titulo.Cedente.TipoInscricao, "1", "2", "3");
}

void empresa_do_detalhe(estado& e, const registro& r)
{
    e.TipoInscricaoEmpresa = cnab::inscricao(r.titulo.Cedente.TipoInscricao, "1", "2", "9");
}

void favorecido(estado& e, const registro& r)
{
    e.TipoInscricaoFavorecido = cnab::inscricao(r.titulo.Sacado.TipoInscricao, "1", "2", "9");
}

// codigo_de searches from the front, so a second row for the same type would never be reached. The
// caller decides what a type without a row raises.
const tabela<TTipoServico>& servicos_240()
{
    static const tabela<TTipoServico> t{
        {tscobranca, "01"},
        {tsbloquetoeletronico, "03"},
        {tsconciliacaobancaria, "04"},
        {tsdebitos, "05"},
        {tscustodiacheques, "06"},
        {tsgestaocaixa, "07"},
        {tspagamentodividendos, "10"},
        {tspagamentofornecedor, "20"},
        {tsalegacaosacado, "29"},
        {tspagamentosalarios, "30"},
        {tsvendor, "40"},
        {tsvendoratermo, "41"},
        {tspagtosinistrossegurados, "50"},
        {tspagtodespesasviajantesemtransito, "60"},
        {tspagtoautorizado, "70"},
        {tspagtocredenciado, "75"},
        {tspagtorep_vendedorautorizado, "80"},
        {tspagtobeneficios, "90"},
        {tspagtodiversos, "98"},
    };
    return t;
}

const tabela<TFormaLancamento>& formas_001()
{
    static const tabela<TFormaLancamento> t{
        {flcreditocontacorrente, "01"},
        {flPagamentoContraORecibo, "02"},
        {flDOC, "03"},
        {flcartaosalario, "04"},
        {flcreditocontapoupanca, "05"},
        {flOrdemdePagamento, "10"},
        {flPagTribCodBarra, "11"},
        {flliquidacaotitulosdobanco, "30"},
        {flpagtotitulosoutrosbancos, "31"},
        {fltedoutratitularidade, "41"},
        {fltedmesmatitularidade, "43"},
    };
    return t;
}

const tabela<TComplTipoServico>& complementos_001()
{
    static const tabela<TComplTipoServico> t{
        {cscreditoconta, "01"},
        {cspagtoaluguel, "02"},
        {cspagtotitulos, "03"},
        {csapgtodividendos, "04"},
        {cspagtomensalidadeescolar, "05"},
        {cspagtosalarios, "06"},
        {cspagtofornecedores, "07"},
        {cspagtooperacoescambio, "08"},
        {cspagtorepassearrecadacao, "09"},
        {cstransferenciainternacional, "10"},
        {csdocpoupanca, "11"},
        {csdocdepositojudicial, "12"},
        {cspensaoalimenticia, "13"},
        {csrestituicaoIRPF, "14"},
        {csdiferencaFGTSlcto110_01, "15"},
        {csBolsaAuxilio, "16"},
        {csremuneracaocooperado, "17"},
        {cshonorarios, "18"},
        {cspgtoprebenda, "19"},
        {csoutros, "99"},
    };
    return t;
}

std::string camara_compensacao(TFormaLancamento f)
{
    switch (f) {
    case flDOC: return "700";
    case fltedoutratitularidade:
    case fltedmesmatitularidade: return "018";
    default: return "000";
    }
}

std::string camara_centralizadora(TCamaracentralizadora c)
{
    switch (c) {
    case ccted: return "018";
    case ccdoc: return "700";
    default: return "000";
    }
}

std::string ConverterLinhaDigitavel(std::string_view codigo)
{
    if (codigo.size() == 48) {
        std::string barras;
        // Each block gives 11 of its 12 characters, starting at 0, 12, 24 and 36, which makes 4 x
        // 11 = 44.
        for (std::size_t bloco = 0; bloco < 4; ++bloco) barras += codigo.substr(bloco * 12, 11);
        return barras;
    }
    if (codigo.size() == 44) return std::string(codigo);
    throw std::runtime_error("Código de Barras inválido." + std::string(codigo));
}

std::string digito_nosso_numero(const TgbTitulo& ATitulo)
{
    const std::string resto =
        CalcularModulo11(PreencherCampo(ATitulo.NossoNumero, 11, false, '0'), 9, true);
    // The result is text, and "10" would take two characters where the digit has one.
    return resto == "10" ? "X" : resto;
}

std::string campo_livre_codigo_barra(const TgbTitulo& ATitulo)
{
    return TgbBanco001::GetCampoLivreCodigoBarra(ATitulo);
}

cnab::record linha_retorno(const TStringList& Retorno, int i)
{
    // The index counts from 0, the record's line number from 1. Only the upper end is checked, so
    // i must not be negative.
    return cnab::record(i < Retorno.Count() ? std::string_view(Retorno[i]) : std::string_view(), i + 1);
}

bool e_j52(const cnab::record& r)
{
    if (r.at(14) != 'J') return false;
    // Checked only once the segment is known to be J, since other segments hold other data here.
    // "52" gives true, two blanks pass the check and give false, and "5" beside a blank is
    // refused.
    const cnab::cut v = r.field(18, 2);
    cnab::codigos_conferidos(v, 2, false);
    return v.bytes() == "52";
}

void ler_pagamentos_240(TgbCobranca& ACobranca, const TStringList& Retorno, const leitor& a,
                        const leitor& b, const leitor& j,
                        const std::function<bool(const cnab::record&)>& detalhe,
                        const cnab::layout_240& estrutura)
{
    const cnab::file_lines f(Retorno, 240);
    // Comes before the loop, so a file with a bad structure adds no titles.
    cnab::check_structure_240(f, estrutura);
    for (int i = 2; i < f.count() - 2; ++i) {
        const cnab::record r = f.line(i);
        const char segmento = r.at(14);
        // A J-52 also has "J" at 14, so a caller whose returns contain them must have detalhe
        // refuse them, or each would become a title of its own.
        if ((segmento != 'A' && segmento != 'J') || (detalhe && !detalhe(r))) continue;
        auto titulo = std::make_unique<TgbTitulo>();
        if (segmento == 'A') {
            a(r, *titulo);
            // i is at most count - 3, so the next line exists; the bound in the test below keeps
            // the closing lines from being taken for a B. A B that is used is skipped by the extra
            // step.
            const cnab::record seguinte = f.line(i + 1);
            if (i + 1 < f.count() - 2 && seguinte.at(14) == 'B' && (!detalhe || detalhe(seguinte))) {
                b(seguinte, *titulo);
                ++i;
            }
        } else {
            j(r, *titulo);
        }
        // Added only once filled: if a reader throws, this title is dropped and those already
        // added remain.
        ACobranca.Titulos.Append(std::move(titulo));
    }
}

bool gerar_por_layout(const despacho_remessa& d, TgbCobranca& ACobranca, TStringList& Remessa)
{
    for (const auto& o : d.opcoes) {
        // The first row for the layout settles the matter: one with neither writer nor text
        // returns false and does not fall through to gerar_outro.
        if (o.layout != ACobranca.LayoutArquivo) continue;
        if (o.gerar) return o.gerar(ACobranca, Remessa);
        if (o.recusa) throw std::runtime_error(o.recusa);
        return false;
    }
    if (d.gerar_outro) return d.gerar_outro(ACobranca, Remessa);
    if (d.outro) throw std::runtime_error(d.outro);
    return false;
}

bool ler_por_tamanho(const std::vector<opcao_retorno>& opcoes, TgbCobranca& ACobranca,
                     const TStringList& Retorno)
{
    // Emptied before the checks, so a failed read leaves no titles from an earlier one.
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0)
        throw std::runtime_error("O retorno está vazio. Não há dados para processar");
    const int tamanho = cnab::record(Retorno[0]).length();
    for (const auto& o : opcoes) {
        if (o.tamanho != 0 && o.tamanho != tamanho) continue;
        if (!o.ler) throw std::runtime_error(o.recusa ? o.recusa : "");
        // Set before the reader runs, so it already finds the layout of the return, not the one
        // the run had before.
        ACobranca.LayoutArquivo = o.layout;
        return o.ler(ACobranca, Retorno);
    }
    ACobranca.LayoutArquivo = laOutro;
    throw std::runtime_error(Format("Tamanho de registro inválido: %d", {tamanho}));
}

}  // namespace pagto
