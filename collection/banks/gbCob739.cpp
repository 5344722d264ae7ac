#include "collection/banks/gbCob739.h"

#include "runtime/strutils.h"

using namespace cnab;
using familia_633::P;

namespace {

// Agency, account and digit of the first title, for every detail.
value bloco_da_conta(const P& p)
{
    const TgbContaBancaria& c = familia_633::cedente_do_primeiro(p).ContaBancaria;
    return PreencherCampo(c.CodigoAgencia, 5, false, '0') + PreencherCampo(c.NumeroConta, 7, false, '0') +
           PreencherCampo(c.DigitoConta, 1, true, ' ');
}

const record_layout<P> header_739{"739 CNAB 400 header", 400, com_diferencas(
    familia_633::header("739", TgbBanco739::nome), {
    //  from width  format         value
    {  27,   9, zeros },
    {  36,  11, alfa,  [](const P& p) { return p.item.Cedente.CodigoCedente; } },
    { 101, 289, blanks },
    { 390,   5, fixed("00001") },
})};

// Bank 633's detail without inscriptions, our-number or amounts besides the title's value; the
// protest days are checked but never sent.
const record_layout<P> detalhe_739{"739 CNAB 400 detalhe", 400, com_diferencas(familia_633::detalhe("739"), {
    {   2,  16, blanks },
    {  18,   4, blanks },
    {  22,   3, fixed("000") },
    {  25,  13, alfa,  bloco_da_conta },
    {  63,  20, zeros },
    {  83,  25, blanks },
    { 108,   1, fixed("3") },
    { 140,   8, fixed("73900000") },
    { 150,   1, fixed("A") },
    { 157,   4, fixed("0000") },
    { 161,   1, fixed("1") },
    { 162,  57, zeros },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 352,  40, alfa,  [](const P& p) { return cnab400_237::instrucoes(p.item, 40); } },
    { 392,   2, fixed("00") },
})};

// Bank 633's return with the account block at 25-37, a nine-character our-number and no other
// credits.
const return_layout<TgbTitulo> retorno_739{"739 CNAB 400 retorno detalhe", 400, com_diferencas(
    familia_633::detalhe_retorno(), {
    {  25,  13, [](TgbTitulo& t, const cut& v) {
          cnab400_224::dividir_conta(t.Cedente.ContaBancaria, TrimRight(v.text()), 5);
      } },
    {  63,   9, [](TgbTitulo& t, const cut& v) { t.NossoNumero = v.text(); } },
    { 280,  13, {} },
})};

}  // namespace

bool TgbBanco739::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    familia_633::gerar(ACobranca, Remessa, header_739, detalhe_739, codigo, nome);
    return true;
}

bool TgbBanco739::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cnab400_224::ler(ACobranca, Retorno,
                            {.codigo = codigo, .nome = nome, .credito = 296, .pagamento = false,
                             .detalhe = &retorno_739, .numero_arquivo = 0, .seculo_corrente = true});
}

std::string TgbBanco739::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_224::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco739()
{
    TgbBanco739::registrar("TgbBanco739");
}
