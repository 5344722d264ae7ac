#pragma once
// Bank 399, HSBC: the slip rules, the CNAB 400 remittance (with the header of its special
// layout) and the CNAB 400 return in its two detail variants, with the bank's texts.
#include <string>
#include <string_view>

#include "collection/host/gbCob7.h"

class TgbBanco399 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"399", "HSBC"};

    static std::string GetNomeBanco() { return banco.nome; }
    // The remainder itself, 10 giving "X".
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    // laCNAB400Esp is written too, with its own header.
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno)
    {
        return cob7::retorno_r1(ACobranca, Retorno, banco, &LerRetornoCNAB400);
    }
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    // Two blanks or a code without a text give "".
    static std::string VerificaOcorrencia(std::string_view sOcorrencia);
    static std::string VerificaRejeicao(std::string_view sRejeicao);
};

void register_TgbBanco399();
