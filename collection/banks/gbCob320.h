#pragma once
// Bank 320, BICBANCO: the slip rules, the CNAB 400 remittance and the CNAB 400 return, with the
// bank's occurrence and rejection texts.
#include <string>
#include <string_view>
#include <vector>

#include "collection/host/gbCob7.h"

class TgbBanco320 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"320", "BICBANCO"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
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
    static std::string VeriOcorrencia(std::string_view sOcorrencia);
    static std::string VeriRejeicao(std::string_view sRejeicao);
};

// The detail record's fields, which banks 745, 394 and 353 take with their own rows, and the
// return detail's fields that the four banks read alike.
namespace cob320 {
std::vector<cnab::field<cob7::P>> detalhe();
std::vector<cnab::return_field<TgbTitulo>> retorno();
}

void register_TgbBanco320();
