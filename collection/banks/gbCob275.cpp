/*
 * Lays bank 275's few differing rows over bank 356's CNAB 400 layouts and leaves the file handling
 * to the cob356 functions. GerarRemessa goes through cob7::remessa_w3, handing it the refusal text
 * and remessa_cnab400 as the writer, while LerRetorno passes the extended detail layout straight
 * to cob356::ler. The layouts are constants, so no state passes from one call to the next.
 */
#include "collection/banks/gbCob275.h"

#include <cstdint>

#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cob7::P;

namespace {

// "00" without a protest date or for fewer than 4 days, else the days left-aligned.
std::string dias_protesto(const TgbTitulo& t)
{
    if (t.DataProtesto == 0) return "00";
    const std::int64_t dias = cob356::dias_ate_protesto(t);
    if (dias < 4) return "00";
    dias_de_protesto(dias);  // more than 99 days are refused
    // The blank fills the second column: 4 days give "4" and a blank, 15 days give "15".
    return PreencherCampo(IntToStr(dias), 2, true, ' ');
}

const record_layout<P> header_275{"275 CNAB 400 header", 400, cob356::header()};
// The first three rows adjoin, 96-104, 105-107 and 108, so widening one means moving the next.
const record_layout<P> detalhe_275{"275 CNAB 400 detalhe", 400, com_diferencas(cob356::detalhe(TgbBanco275::banco), {
    {  96,   9, zeros },
    { 105,   3, blanks },
    { 108,   1, num,   [](const P& p) { return p.item.Carteira; } },
    { 157,   2, raw,   [](const P& p) { return dias_protesto(p.item); } },
})};

bool remessa_cnab400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cob356::gerar(ACobranca, Remessa, TgbBanco275::banco, header_275, detalhe_275);
    return true;
}

const return_layout<TgbTitulo> detalhe_retorno{"275 CNAB 400 retorno detalhe", 400, juntar<TgbTitulo>({cob356::retorno(), {
    {  45,  15, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 111,   6, [](TgbTitulo& t, const cut& v) { t.DataOcorrencia = v.date_ddmmyy(); } },
    { 296,   6, [](TgbTitulo& t, const cut& v) { t.DataCredito = v.date_ddmmyy(); } },
}})};

}  // namespace

bool TgbBanco275::GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
{
    return cob7::remessa_w3(ACobranca, Remessa,
                            "CNAB400 é o único layout de cobrança disponível para o banco 275 - Banco Real S.A.",
                            &remessa_cnab400);
}

bool TgbBanco275::LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cob356::ler(ACobranca, Retorno, banco, detalhe_retorno);
}

void register_TgbBanco275()
{
    cob7::registrar<TgbBanco275>("TgbBanco275");
}
