#pragma once
// Bank 745, Citibank: bank 320's slip rules, its own CNAB 400 remittance (protest days and message
// limits) and CNAB 400 return, with the bank's occurrence and rejection texts.
#include <string>
#include <string_view>

#include "collection/banks/gbCob320.h"

// The check digit, the free field and the slip's boxes are bank 320's.
class TgbBanco745 : public TgbBanco320 {
public:
    static constexpr cob7::banco banco{"745", "CITIBANK"};

    static std::string GetNomeBanco() { return banco.nome; }
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
    {
        return cob7::remessa_w1(ACobranca, Remessa, banco, &GerarRemessaCNAB400);
    }
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
    {
        return cob7::retorno_r1(ACobranca, Retorno, banco, &LerRetornoCNAB400);
    }
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    static std::string VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando);
};

// The return occurrence codes as types; bank 394 reads them the same way.
TTipoOcorrencia tipo_ocorrencia_745(int codigo);

void register_TgbBanco745();
