#pragma once
// Bank 453, Rural: the slip rules (the bar code and printed texts of bank 104), and CNAB 240 only:
// a remittance of segments P and Q written as bank 409's with this bank's differences, and a
// return of segments T, U and W.
#include <string>
#include <string_view>

#include "collection/host/gbCob7.h"

class TgbBanco453 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"453", "Rural"};

    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    // laCNAB240 writes the file; any other layout writes nothing: False.
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    // A first line of another length than 240 is refused (laOutro).
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
};

void register_TgbBanco453();
