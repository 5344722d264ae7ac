#pragma once
// Bank 422, Safra: bank 643's slip rules and texts, its own CNAB 400 remittance (protest days,
// the fine in place of the rebate, a check of the instruction texts) and return.
#include <string>

#include "collection/banks/gbCob643.h"

class TgbBanco422 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"422", "Banco Safra"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo)
    {
        return TgbBanco643::CalcularDigitoNossoNumero(ATitulo);
    }
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
    {
        return TgbBanco643::GetCampoLivreCodigoBarra(ATitulo);
    }
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento)
    {
        TgbBanco643::FormatarBoleto(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento);
    }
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
};

void register_TgbBanco422();
