/*
 * Builds the CNAB 400 remittance and return tables the family shares by laying difference rows
 * over bank 224's tables. Codigo and nome come in as parameters, so one set of rows serves several
 * banks. Writing is handed to bank 237's generator, while the return table sends each reason code
 * through ler_motivo.
 */
#include "collection/banks/gbFamilia633.h"

#include <utility>

#include "runtime/strutils.h"

using namespace cnab;

namespace familia_633 {

const TgbCedente& cedente_do_primeiro(const P& p)
{
    // Reads the run's list, not p.item, so every detail carries the same cedente; the list must
    // hold at least one title.
    return list_of<TgbTitulo>(p.run)[0].Cedente;
}

std::vector<field<P>> header(const char* codigo, const char* nome)
{
    // The lambda keeps only the pointer nome, so its text must outlive the returned fields.
    return com_diferencas(cnab400_224::header(), {
        //  from width  format         value
        {  27,  20, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
        {  77,   3, fixed(codigo) },
        {  80,  15, alfa,  [nome](const P&) { return nome; } },
    });
}

// Bank 224's detail with bank 633's rows: the payer's inscription at 2-17, the first title's
// cedente code, the wallet variation, the protest instruction at 159-160.
std::vector<field<P>> detalhe(const char* codigo)
{
    // Positions 159-160 carry a code, not the day count: 10 days gives "09", 0 gives "00".
    return com_diferencas(cnab400_224::detalhe(), {
        {   2,   2, num,   [](const P& p) { return cnab400_224::inscricao(p.item.Sacado.TipoInscricao); } },
        {   4,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
        {  18,  20, alfa,  [](const P& p) { return cedente_do_primeiro(p).CodigoCedente; } },
        {  71,  13, blanks },
        { 108,   1, alfa,  [](const P& p) { return p.item.VariacaoCarteira; } },
        { 140,   3, fixed(codigo) },
        { 157,   2, fixed("00") },
        { 159,   2, raw,   [](const P& p) { return cnab400_224::dias_de_protesto(p.item) > 0 ? "09" : "00"; } },
        { 386,   6, blanks },
        { 394,   1, fixed("0") },
    });
}

void gerar(TgbCobranca& run, TStringList& lines, const record_layout<P>& header,
           const record_layout<P>& detalhe, const char* codigo, const char* nome)
{
    // A protest out of its range is refused before anything of the detail is built.
    const auto protesto_valido = [](const TgbTitulo& t) {
        // Called only for its refusal; the day count is dropped.
        cnab400_224::dias_de_protesto(t);
        return true;
    };
    cnab400_237::gerar(run, lines, header, {{detalhe, protesto_valido}}, codigo, nome);
}

void outros_motivos(TgbTitulo& t, const std::string& codigo)
{
    // A code "98" without a text becomes "98 - Outros motivos"; an empty code stays empty.
    t.MotivoRejeicaoComando = codigo.empty() ? codigo : codigo + " - Outros motivos";
    t.DescricaoMotivoRejeicaoComando.clear();
}

std::vector<return_field<TgbTitulo>> detalhe_retorno()
{
    return com_diferencas(cnab400_224::detalhe_retorno(), {
        { 378,   2, [](TgbTitulo& t, const cut& v) { ler_motivo(cnab400_224::motivos, t, cnab::codigo_aparado(v)); } },
    });
}

const return_layout<TgbTitulo>& retorno()
{
    // Built once, on the first call, so callers may keep its address.
    static const return_layout<TgbTitulo> r{"633 CNAB 400 retorno detalhe", 400, detalhe_retorno()};
    return r;
}

}  // namespace familia_633
