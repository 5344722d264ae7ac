#pragma once
// Bank 479, BankBoston: the slip rules, the CNAB 400 remittance (its only layout) and the CNAB
// 400 return with the bank's occurrence texts and rejection motives.
#include <string>
#include <string_view>

#include "collection/host/gbCob7.h"

class TgbBanco479 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"479", "Bank Boston"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa)
    {
        return cob7::remessa_w3(ACobranca, Remessa,
                                "CNAB400 é o único layout de cobrança disponível para o banco 479 - Bank Boston",
                                &GerarRemessaCNAB400);
    }
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    // Blanks give "", a code outside the table the code and "-Ocorrência não Prevista".
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
};

void register_TgbBanco479();
