/*
 * Bank 633 adds no rule of its own to the CNAB 400 flow: it hands its code, name and two constant
 * layouts to the shared family writer, and the family's return layout to the shared reader.
 */
#include "collection/banks/gbCob633.h"

using namespace cnab;
using familia_633::P;

namespace {

const record_layout<P> header_633{"633 CNAB 400 header", 400, familia_633::header("633", TgbBanco633::nome)};
const record_layout<P> detalhe_633{"633 CNAB 400 detalhe", 400, familia_633::detalhe("633")};

}  // namespace

bool TgbBanco633::GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa)
{
    familia_633::gerar(ACobranca, Remessa, header_633, detalhe_633, codigo, nome);
    return true;
}

bool TgbBanco633::LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno)
{
    // Unlike the remittance, which ends in a plain true, this result is the shared reader's own.
    return cnab400_224::ler(ACobranca, Retorno,
                            {.codigo = codigo, .nome = nome, .credito = 296, .pagamento = true,
                             .detalhe = &familia_633::retorno()});
}

std::string TgbBanco633::VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal)
{
    return cnab400_224::ocorrencia(sOcorrenciaOriginal);
}

void register_TgbBanco633()
{
    TgbBanco633::registrar("TgbBanco633");
}
