#pragma once
// Bank 748, Sicredi: its CNAB 400 remittance and return only. No name, check digit, free field or
// slip texts of its own: the host's lookups of those fail with the host's messages.
#include <string>
#include <string_view>

#include "collection/host/gbCob7.h"

class TgbBanco748 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"748", "Sicredi"};

    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    // Um false: the ten-character rejection field, up to five codes; true: one code.
    static std::string VerificaMotivoRejeicaoComando(std::string_view sMotivo, bool Um);
};

void register_TgbBanco748();
