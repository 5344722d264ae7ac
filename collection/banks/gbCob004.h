#pragma once
// Bank 004, Banco do Nordeste: its CNAB 400 remittance and return. The bank publishes only the two
// file operations.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco004 : public gb_plugin {
public:
    static constexpr const char* codigo = "004";
    static constexpr const char* nome = "B.DO NORDESTE";

    // Published by name.
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);

    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

    // "02-Entrada Confirmada"; a number the table lacks gives the code and "-Ocorrência não Prevista".
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrencia);
    // The texts of the error flags ("1") among the first 77 characters, each ending in "; ".
    static std::string VerificaMotivoRejeicaoComando(std::string_view sFlags);
};

void register_TgbBanco004();
