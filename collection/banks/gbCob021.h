#pragma once
// Bank 021, Banestes: its double check digits, free field and CNAB 400 files (no CNAB 240).
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco021 : public gb_plugin {
public:
    static constexpr const char* codigo = "021";
    static constexpr const char* nome = "BANESTES";

    static std::string GetNomeBanco() { return nome; }
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    // Both digits of the our-number, the first followed by the second.
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
};

// The double check digit of the free field.
namespace cob021 {
int CalcularPrimeiroDigito(std::string_view Texto);
int CalcularSegundoDigito(std::string_view Texto, int& Digito1);
std::string CalcularDuploDigito(std::string_view Texto);
}  // namespace cob021

void register_TgbBanco021();
