#pragma once
// Bank 389, Mercantil do Brasil: the slip rules, the CNAB 400 remittance (the only layout the
// bank takes, whatever the run's) and the CNAB 400 return with the bank's occurrence texts.
#include <string>
#include <string_view>

#include "collection/host/gbCob7.h"

class TgbBanco389 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"389", "Banco Mercantil Brasil"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    // Blanks give "", a code outside the table the code and "-Ocorrência não Prevista".
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco389();
