#include "collection/banks/gbCob653.h"

#include "runtime/strutils.h"

using namespace cnab;
using familia_633::P;

namespace {

// "01", the first title's account in ten digits and the wallet "000019": the company code of the
// header and of every detail.
value codigo_empresa(const P& p)
{
    return "01" + PreencherCampo(familia_633::cedente_do_primeiro(p).ContaBancaria.NumeroConta, 10, false, '0') +
           PreencherCampo("000019", 8, true, ' ');
}

const record_layout<P> header_653{"653 CNAB 400 header", 400, com_diferencas(
    familia_633::header("653", TgbBanco653::nome), {
    //  from width  format         value
    {  27,  20, alfa,  codigo_empresa },
})};

// Bank 633's detail with the cedente's inscription, the company code, a longer our-number, the
// acceptance, a longer payer's name and a 40-position message field.
const record_layout<P> detalhe_653{"653 CNAB 400 detalhe", 400, com_diferencas(familia_633::detalhe("653"), {
    {   2,   2, num,   [](const P& p) { return cnab400_224::inscricao(p.item.Cedente.TipoInscricao); } },
    {   4,  14, num,   [](const P& p) { return p.item.Cedente.NumeroCPFCGC; } },
    {  18,  20, alfa,  codigo_empresa },
    {  63,  20, num,   [](const P& p) { return p.item.NossoNumero; } },
    {  83,  25, blanks },
    { 108,   1, fixed("2") },
    { 150,   1, raw,   [](const P& p) { return p.item.AceiteDocumento == adSim ? "A" : "N"; } },
    { 157,   4, blanks },
    { 161,   1, fixed("0") },
    { 162,  12, zeros },
    { 235,  40, alfa,  [](const P& p) { return p.item.Sacado.Nome; } },
    { 352,  40, alfa,  [](const P& p) { return cnab400_237::instrucoes(p.item, 30); } },
    { 394,   1, fixed("1") },
})};

// Bank 633's return; an account text of any length but 13 is the account from its 3rd character.
const return_layout<TgbTitulo> retorno_653{"653 CNAB 400 retorno detalhe", 400, com_diferencas(
    familia_633::detalhe_retorno(), {
    {  18,  20, [](TgbTitulo& t, const cut& v) {
          const std::string texto = TrimRight(v.text());
          auto& conta = t.Cedente.ContaBancaria;
          if (Length(texto) == 13) {
              cnab400_224::dividir_conta(conta, texto, 4);
              return;
          }
          conta.NumeroConta = Copy(texto, 3, 10);
          conta.DigitoConta = " ";
      } },
})};

}  // namespace

bool TgbBanco653::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    familia_633::gerar(ACobranca, Remessa, header_653, detalhe_653, codigo, nome);
    return true;
}

bool TgbBanco653::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cnab400_224::ler(ACobranca, Retorno,
                            {.codigo = codigo, .nome = nome, .credito = 296, .pagamento = false,
                             .detalhe = &retorno_653, .numero_arquivo = 390});
}

std::string TgbBanco653::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_224::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco653()
{
    TgbBanco653::registrar("TgbBanco653");
}
