/*
 * Gathers one bank's slip functions as static members, which need no object and share only the
 * constant banco.
 */
#pragma once
// Bank 347, Sudameris: the slip's check digit, free field and texts; no remittance or return.
#include <string>

#include "collection/host/gbCob7.h"

class TgbBanco347 : public gb_plugin {
public:
    // Code and name also fill the messages of the two file operations, which end in an exception
    // instead of returning their bool.
    static constexpr cob7::banco banco{"347", "SUDAMERIS"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
};

void register_TgbBanco347();
