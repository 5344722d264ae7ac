#include "collection/banks/gbCob246.h"

#include "runtime/strutils.h"

using namespace cnab;
using cnab400_224::P;

namespace {

// The beneficiary's own code, from the first title: bank 246 has no account code.
value codigo_cedente(const P& p)
{
    return list_of<TgbTitulo>(p.run)[0].Cedente.CodigoCedente;
}

// Bank 224's records with bank 246's rows: the beneficiary's code in place of the account code,
// the payer's inscription, a longer our-number, the wallet variation.
const record_layout<P> header_246{"246 CNAB 400 header", 400, com_diferencas(cnab400_224::header(), {
    {  27,  20, alfa,  codigo_cedente },
    {  77,   3, fixed("246") },
    {  80,  15, alfa,  [](const P&) { return TgbBanco246::nome; } },
})};

const record_layout<P> detalhe_246{"246 CNAB 400 detalhe", 400, com_diferencas(cnab400_224::detalhe(), {
    {   2,   2, num,   [](const P& p) { return cnab400_224::inscricao(p.item.Sacado.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Sacado.NumeroCPFCGC; } },
    {  18,  20, alfa,  codigo_cedente },
    {  63,   8, fixed("00000000") },
    {  71,  13, num,   [](const P& p) { return p.item.NossoNumero; } },
    { 140,   3, num,   [](const P& p) {
           return p.item.VariacaoCarteira.empty() ? std::string("246") : p.item.VariacaoCarteira;
       } },
    { 157,   4, raw,   [](const P& p) {
           return cnab400_224::dias_de_protesto(p.item) > 0 ? "0009" : "0000";
       } },
    { 386,   6, blanks },
    { 394,   1, fixed("0") },
})};

}  // namespace

bool TgbBanco246::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    cnab400_224::gerar(ACobranca, Remessa, header_246, detalhe_246, codigo, nome);
    return true;
}

bool TgbBanco246::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cnab400_224::ler(ACobranca, Retorno, {codigo, nome, 386, true});
}

std::string TgbBanco246::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_224::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco246()
{
    TgbBanco246::registrar("TgbBanco246");
}
