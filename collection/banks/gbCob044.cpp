/*
 * Writes bank 044's CNAB 400 remittance and reads its return by laying a few rows over bank 237's
 * record tables and handing the result to the cnab400_237 driver. The layouts are built once at
 * start-up and shared by each run. On a return, the driver receives motivo as a callback, which
 * sets a title's reason code and text.
 */
#include "collection/banks/gbCob044.h"

#include <array>

#include "runtime/strutils.h"

using namespace cnab;
using cnab400_237::P;

namespace {

// Bank 237's records with bank 044's rows: no account code, no debit, no fine, always "01".
const record_layout<P> header_044{"044 CNAB 400 header", 400, com_diferencas(cnab400_237::header(), {
    {  27,  20, zeros },
})};

// Each row gives a first column and a width, so the first five cover columns 2 to 20 without a
// gap: 2-6, 7, 8-12, 13-19 and 20. Keep them adjoining when changing one.
const record_layout<P> detalhe_044{"044 CNAB 400 detalhe", 400, com_diferencas(cnab400_237::detalhe(), {
    {   2,   5, zeros },
    {   7,   1, blanks },
    {   8,   5, fixed("00000") },
    {  13,   7, zeros },
    {  20,   1, blanks },
    {  63,   3, fixed("000") },
    {  66,   5, fixed("00000") },
    { 109,   2, fixed("01") },
})};

// The codes have gaps (01 is followed by 17), so an entry's index is not its code.
const std::array<const char*, 24> motivos{
    "00 - Ocorrencia aceita",
    "01 - Código do banco inválido",
    "17 - Data de vencimento anterior a data de emissão",
    "21 - Espécie do Título inválido",
    "24 - Data da emissão inválida",
    "38 - Prazo para protesto inválido",
    "39 - Pedido para protesto não permitido para título",
    "43 - Prazo para baixa e devolução inválido",
    "45 - Nome do Sacado inválido",
    "46 - Tipo/num. de inscrição do Sacado inválidos",
    "47 - Endereço do Sacado não informado",
    "48 - CEP irregular",
    "50 - CEP referente a Banco correspondente",
    "53 - Nº de inscrição do Sacador/avalista inválidos  (CPF/CGC)",
    "54 - Sacador/avalista não informado",
    "67 - Débito automático agendado",
    "68 - Débito não agendado - erro nos dados de remessa",
    "69 - Débito não agendado - Sacado não consta no cadastro de autorizante",
    "70 - Débito não agendado - Cedente não autorizado pelo Sacado",
    "71 - Débito não agendado - Cedente não participa da modalidade de débito automático",
    "72 - Débito não agendado - Código de moeda diferente de R$",
    "73 - Débito não agendado -  Data de vencimento inválida",
    "75 - Débito não agendado - Tipo do número de inscrição do sacado debitado inválido",
    "86 - Seu número do documento inválido",
};

void motivo(const record& r, TgbTitulo& t)
{
    // Columns 319-320. The code is stored first because the text is looked up from it.
    t.MotivoRejeicaoComando = cnab::codigo_aparado(r.field(319, 2));
    t.DescricaoMotivoRejeicaoComando = motivo_044(t.MotivoRejeicaoComando);
}

}  // namespace

std::string motivo_044(const std::string& codigo)
{
    return cnab400_237::motivo(motivos, codigo);
}

bool TgbBanco044::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    // The result is true whenever the driver comes back; a failure can reach the caller only as an
    // exception.
    cnab400_237::gerar(ACobranca, Remessa, header_044, {{detalhe_044}}, codigo, nome);
    return true;
}

bool TgbBanco044::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    return cnab400_237::ler(ACobranca, Retorno, {codigo, nome, true, false, motivo});
}

std::string TgbBanco044::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_237::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco044()
{
    TgbBanco044::registrar("TgbBanco044");
}
