/*
 * Keeps one table row per payment member and turns each row into a registered class.
 * registrar_ficha publishes two static functions that find their row again by the template index
 * and hand the run to gerar_por_layout or ler_por_tamanho, which pick the bank's routine. The
 * index ties this together, so the rows must stand in the order of indice_ficha. The rest serves
 * the writers: a layout check, and service-type maps made by changing a copy of the shared CNAB
 * 240 table.
 */
#include "payments/gbMembrosPagto.h"

#include <stdexcept>
#include <utility>

#include "collection/host/gbPlugin.h"
#include "payments/gbPagto033.h"
#include "payments/gbPagto422.h"
#include "payments/gbPagtoDarf.h"
#include "payments/gbPagto634.h"
#include "payments/gbPagto237.h"
#include "payments/gbPagto341.h"
#include "payments/gbPagto756.h"
#include "payments/gbPagtoRet240.h"
#include "runtime/class_registry.h"

namespace pagto {

namespace {

// A member's class: its operations are its ficha's dispatch tables.
template <std::size_t I>
class classe_da_ficha : public gb_plugin {
public:
    static bool Gerar(TgbCobranca& ACobranca, TStringList& Remessa)
    {
        return gerar_por_layout(fichas()[I].remessa, ACobranca, Remessa);
    }
    static bool LerRetpagto(TgbCobranca& ACobranca, const TStringList& Retorno)
    {
        return ler_por_tamanho(fichas()[I].retorno, ACobranca, Retorno);
    }
};

const char* const invalido_237 = "Layout inválido para este banco";
const char* const indisponivel_748 = "Layout não disponível para o banco selecionado.";

}  // namespace

const std::vector<ficha>& fichas()
{
    // Built on the first call, so a registration that runs early still finds it filled. A row with
    // a null writer and a text refuses that layout, as 237 does for laCNAB400. A layout with
    // neither a row nor a closing text gives false, as laCNAB500 does for 341. Length 0 in the tax
    // guides' return row matches any first line.
    static const std::vector<ficha> f{
        {"TgbPagto237", "237", false, true,
         {{{laCNAB240, &gbPagto237::GerarPagtoCNAB240},
           {laCNAB400, nullptr, invalido_237},
           {laCNAB500, &gbPagto237::GerarPagtoCNAB500}},
          invalido_237},
         {{240, laCNAB240, &gbPagto237::LerRetPagtoCNAB240},
          {500, laCNAB500, &gbPagto237::LerRetPagtoCNAB500}}},
        {"Tgbpagto033", "033", false, true,
         {{{laCNAB240, &gbPagto033::GerarPagtoCNAB240}}, so_cnab240},
         {{240, laCNAB240, &gbPagto033::LerRetPagtoCNAB240}}},
        {"Tgbpagto341", "341", false, true,
         {{{laCNAB240, &gbPagto341::GerarPagtoCNAB240}, {laCNAB400, &gbPagto341::GerarPagtoCNAB400}}},
         {{240, laCNAB240, &gbPagto341::LerRetPagtoCNAB240}, {400, laCNAB400, &gbPagto341::LerRetPagtoCNAB400}}},
        {"Tgbpagto422", "422", false, true,
         {{{laCNAB400, &gbPagto422::GerarPagtoCNAB400}}},
         {{400, laCNAB400, &gbPagto422::LerRetPagtoCNAB400}}},
        {"Tgbpagto634", "634", false, false,
         {{{laCNAB240, &gbPagto634::GerarPagtoCNAB240}}, "Layout indisponivel para o banco 634"},
         {{240, laCNAB240, &gbPagto634::LerRetPagtoCNAB240}}},
        {"Tgbpagto104", "104", false, false,
         {{{laCNAB240, &gbPagto104::GerarPagtoCNAB240}},
          "Layout não implementado. Favor utilizar layout CNAB240."},
         {{240, laCNAB240, &gbPagto104::LerRetPagtoCNAB240}}},
        {"Tgbpagto748", "748", false, false,
         {{{laCNAB240, &gbPagto748::GerarPagtoCNAB240}, {laCNAB400, nullptr, indisponivel_748}}},
         {{240, laCNAB240, &gbPagto756::LerRetPagtoCNAB240},
          {400, laCNAB400, nullptr, "Layout não definido para o banco selecionado."}}},
        {"Tgbpagto756", "756", false, false,
         {{{laCNAB240, &gbPagto756::GerarPagtoCNAB240}, {laCNAB400, nullptr, indisponivel_748}}},
         {{240, laCNAB240, &gbPagto756::LerRetPagtoCNAB240},
          {400, laCNAB400, nullptr, "Layout não definido para o banco selecionado."}}},
        // Every layout but the two ART300 ones goes to the same writer.
        {"TgbpagtoDarf", "", true, true,
         {{{laART300Darf, &gbPagtoDarf::GerarPagtoART300},
           {laART300GPS, &gbPagtoDarf::GerarPagtoART300}},
          nullptr, &gbPagtoDarf::GerarPagtoDarfGps},
         {{0, laDARF350, &gbPagtoDarf::LerRetPagtoDarf}}},
        {"Tgbpagto273", "273", false, true,
         {{{laCNAB240, &gbPagto273::GerarPagtoCNAB240}}, so_cnab240},
         {{240, laCNAB240, &gbPagto273::LerRetPagtoCNAB240}}},
        {"Tgbpagto246", "246", false, true,
         {{{laCNAB240, &gbPagto246::GerarPagtoCNAB240}}, so_cnab240},
         {{240, laCNAB240, &gbPagto246::LerRetPagtoCNAB240}}},
    };
    return f;
}

template <std::size_t I>
void registrar_ficha()
{
    const ficha& f = fichas()[I];
    // Gerar is the same function under either name; the flag decides only which name is published.
    std::vector<runtime::published_operation> ops{
        {f.darf ? "GerarDarf" : "GerarPagto", &classe_da_ficha<I>::Gerar},
        {"LerRetpagto", &classe_da_ficha<I>::LerRetpagto}};
    // Both routines follow bank 001's rules, whatever bank the row names.
    if (f.boleto) {
        ops.emplace_back("CalcularDigitoNossoNumero", &digito_nosso_numero);
        ops.emplace_back("GetCampoLivreCodigoBarra", &campo_livre_codigo_barra);
    }
    runtime::RegisterClass<classe_da_ficha<I>>(f.classe, std::move(ops));
}

// The template's body is visible only in this unit, so an index without its line here would fail
// to link when used elsewhere. A new member needs a row, an enumerator at the same position and an
// instantiation.
template void registrar_ficha<f237>();
template void registrar_ficha<f033>();
template void registrar_ficha<f341>();
template void registrar_ficha<f422>();
template void registrar_ficha<f634>();
template void registrar_ficha<f104>();
template void registrar_ficha<f748>();
template void registrar_ficha<f756>();
template void registrar_ficha<fDarf>();
template void registrar_ficha<f273>();
template void registrar_ficha<f246>();

void exigir_layout(const TgbCobranca& ACobranca, TLayoutArquivo Layout)
{
    // The text is a two-way choice: anything but laCNAB400 is answered with the CNAB240 text,
    // hence the limit to those two values.
    if (ACobranca.LayoutArquivo != Layout)
        throw std::runtime_error(Layout == laCNAB400 ? so_cnab400 : so_cnab240);
}

namespace {

// A row whose type is already in the table replaces its text, and a new type is appended. For 341,
// tspagtodiversos goes from "98" to "20"; for 237, tsPagtoCt_Trib_Impostos has no shared row and
// is added with "22".
mapa_servicos servicos_com(std::vector<codigo<TTipoServico>> linhas, const char* recusa)
{
    // The map takes its own copy of the table, so a member's changes do not reach the other
    // members.
    mapa_servicos m{servicos_240(), recusa};
    for (const auto& l : linhas) {
        bool trocou = false;
        for (auto& c : m.codigos)
            if (c.valor == l.valor) c.texto = l.texto, trocou = true;
        if (!trocou) m.codigos.push_back(l);
    }
    return m;
}

const char* const servico_invalido = "Tipo de Servico Inválido.";

}  // namespace

// With no refusal text, a type without a code ends in ocorrencia_invalida, which names the title.
const mapa_servicos& servicos_237()
{
    static const mapa_servicos m = servicos_com({{tsPagtoCt_Trib_Impostos, "22"}}, nullptr);
    return m;
}

const mapa_servicos& servicos_634()
{
    static const mapa_servicos m = servicos_com({}, nullptr);
    return m;
}

const mapa_servicos& servicos_748_756()
{
    static const mapa_servicos m = servicos_com({}, servico_invalido);
    return m;
}

const mapa_servicos& servicos_341()
{
    static const mapa_servicos m = servicos_com({{tspagtodiversos, "20"}}, servico_invalido);
    return m;
}

// The code is looked up first, so the refusal text matters only for a type the map lacks.
std::string codigo_servico(const mapa_servicos& m, const TgbTitulo& t)
{
    if (const char* c = codigo_de(m.codigos, t.TipoServico)) return c;
    if (m.recusa) throw std::runtime_error(m.recusa);
    // Declared [[noreturn]], which is why no return value follows.
    ocorrencia_invalida(t);
}

}  // namespace pagto
