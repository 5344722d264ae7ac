#pragma once
// Bank 394, BMC: bank 320's slip rules, its own CNAB 400 remittance (the file number in header and
// trailer) and CNAB 400 return, whose rejection field is kept as text.
#include <string>
#include <string_view>

#include "collection/banks/gbCob320.h"

// The check digit, the free field and the slip's boxes are bank 320's.
class TgbBanco394 : public TgbBanco320 {
public:
    static constexpr cob7::banco banco{"394", "BMC"};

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
};

void register_TgbBanco394();
