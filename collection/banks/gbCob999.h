#pragma once
// Code 999, a factoring company rather than a bank: the factoring CNAB 400 remittance and return,
// and the 326-character layout of the company "NETFACTOR", chosen by the run's NomeFactory. It
// has no name, no check digit and no slip of its own.
#include <string>
#include <string_view>

#include "collection/host/gbCob7.h"

class TgbBanco999 : public gb_plugin {
public:
    // "NAFN" is the name the messages give; the records carry "NAFM".
    static constexpr cob7::banco banco{"999", "NAFN"};

    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessaNetFactor(TgbCobranca& ACobranca, TStringList& Remessa);
    // Lines of any length: a field past the end of a line is read as empty.
    static bool LerRetornoNetFactor(TgbCobranca& ACobranca, const TStringList& Retorno);
    // Blank gives ""; a code without a text "<code>-Ocorrência não Prevista".
    static std::string VerificaOcorrencia(std::string_view sOcorrencia);
    // The text of a motive of occurrences 3 and 39; "" for any other occurrence.
    static std::string VerificaRejeicao(int iOcorrencia, std::string_view sMotivo);
};

void register_TgbBanco999();
