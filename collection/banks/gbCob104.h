#pragma once
// Bank 104, Caixa Econômica Federal: the bank slip (our-number digit, free field, printed fields)
// and its remittance and return files: CNAB 240 in the standard and the SIGCB variant, CNAB 400.
#include <string>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco104 : public gb_plugin {
public:
    // Published by name.
    static std::string GetNomeBanco();
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);

    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB240SIGCB(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetornoCNAB240SIGCB(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

    // One message line of Tamanho characters taken from the front of Texto by whole words (with
    // Cortar, by the first Tamanho characters); what was taken leaves Texto.
    static std::string ExtrairLinhaMensagem(std::string& Texto, int Tamanho, bool Cortar);
};

// Registers TgbBanco104 (collection/banks/gbRegistro.cpp).
void register_TgbBanco104();

// Of the CNAB 240 return, the remitter of the file header (without its codes and account) and the
// standard segments U and W, which bank 453 reads alike.
namespace cob104 {
const cnab::return_layout<TgbCedente>& header_arquivo();
const cnab::return_layout<TgbTitulo>& segmento_u();
const cnab::return_layout<TgbTitulo>& segmento_w();
}  // namespace cob104
