#pragma once
// Bank 637, Banco Sofisa: the family's check digit, its own CNAB 400 remittance (fine group,
// correspondent bank "033") and return (account split, motives by table order). No free field
// or slip texts: the host's lookups of those fail with the host's messages.
#include <string>
#include <string_view>

#include "collection/banks/gbFamilia633.h"

class TgbBanco637 : public gb_banco_237<TgbBanco637> {
public:
    static constexpr const char* codigo = "637";
    static constexpr const char* nome = "Banco Sofisa";
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco637();
