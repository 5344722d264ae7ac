/*
 * Writes and reads bank 074's CNAB 400 files with the cnab400_237 driver, using bank 237's record
 * tables with some rows replaced. The remittance rows take their values from the title and its
 * beneficiary's account. On a return, the motivo callback looks for a reason text of this bank
 * first and falls back on bank 044's list.
 */
#include "collection/banks/gbCob074.h"

#include <array>

#include "collection/banks/gbCob044.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace cnab;
using cnab400_237::P;

namespace {

// Bank 237's records with bank 074's rows: the account code in the header, the wallet from who
// prints the slip, the bank's code in place of debit and fine, no discount.
const record_layout<P> header_074{"074 CNAB 400 header", 400, com_diferencas(cnab400_237::header(), {
    {  27,   8, fixed("00000000") },
    {  35,   5, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.CodigoAgencia; } },
    {  40,   7, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.NumeroConta; } },
})};

const record_layout<P> detalhe_074{"074 CNAB 400 detalhe", 400, com_diferencas(cnab400_237::detalhe(), {
    {   2,  19, zeros },
    {  22,   3, raw,   [](const P& p) { return p.item.EmissaoBoleto == ebBancoEmite ? "002" : "007"; } },
    {  63,   8, num,   [](const P& p) { return p.item.Cedente.ContaBancaria.Banco.Codigo(); } },
    {  93,   1, fixed("1") },
    { 106,   1, fixed("0") },
    { 109,   2, fixed("01") },
    { 157,   4, raw,   [](const P& p) {
           // A result of "0000" is written as four blanks; other values go into columns 157-160 as
           // they are.
           const std::string protesto = cnab400_237::protesto(p.item);
           return protesto == "0000" ? std::string(4, ' ') : protesto;
       } },
    { 174,   6, blanks },
    { 180,  13, zeros },
})};

// Bank 074 writes two of bank 044's reason texts otherwise.
const std::array<const char*, 2> motivos_proprios{
    "00 - Ocorrência aceita",
    "73 - Débito não agendado - Data de vencimento inválida",
};

void motivo(const record& r, TgbTitulo& t)
{
    t.MotivoRejeicaoComando = cnab::codigo_aparado(r.field(319, 2));
    // An empty code is not converted to a number, so a blank field cannot match entry 00 here.
    const std::string proprio = t.MotivoRejeicaoComando.empty()
                                    ? std::string()
                                    : texto_do_numero(motivos_proprios, cnab::numero_do_codigo(t.MotivoRejeicaoComando));
    // Code 73 gets its text from motivos_proprios; code 17 is not there, so proprio stays empty
    // and motivo_044 supplies it. A new text in bank 044's list therefore shows up here too.
    t.DescricaoMotivoRejeicaoComando = proprio.empty() ? motivo_044(t.MotivoRejeicaoComando) : proprio;
}

}  // namespace

bool TgbBanco074::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // As with bank 044, true only means that the driver returned without throwing.
    cnab400_237::gerar(ACobranca, Remessa, header_074, {{detalhe_074}}, codigo, nome);
    return true;
}

bool TgbBanco074::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cnab400_237::ler(ACobranca, Retorno, {codigo, nome, false, false, motivo});
}

std::string TgbBanco074::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_237::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco074()
{
    TgbBanco074::registrar("TgbBanco074");
}
