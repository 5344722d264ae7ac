#pragma once
// Bank 033, Banco Santander: the bank slip (our-number digit, free field, printed fields), its
// CNAB 240, CNAB 400 and 444-column remittances and its CNAB 240 and CNAB 400 returns.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco033 : public gb_plugin {
public:
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB444(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaMotivoRejeicaoComando240(std::string_view sMotivoRejeicaoComando);
    // Two decimals, a half away from zero, on the value's shortest decimal form.
    static double ArredondaValor(double Valor);
    static std::string GetNomeBanco();
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
};

namespace cob033 {
// The kind of a CNAB 240 return movement code, as bank 756 reads its own returns too.
TTipoOcorrencia ocorrencia_retorno_240(int codigo);
}  // namespace cob033

// Registers TgbBanco033 (collection/banks/gbRegistro.cpp).
void register_TgbBanco033();
