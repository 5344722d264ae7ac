#pragma once
// Bank 001, Banco do Brasil: the bank slip (our-number digit, free field, printed fields) and its
// CNAB 240 and CNAB 400 remittance and return files.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco001 : public gb_plugin {
public:
    // Published by name.
    static std::string GetNomeBanco();
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo);
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento);
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);

    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

    // The readable texts of the return codes. Bank 041 writes the same CNAB 240 reasons, word
    // for word: it uses VerificaMotivoRejeicaoComando240 from here.
    static std::string VerificaOcorrenciaOriginal(std::string_view codigo);
    static std::string VerificaMotivoRejeicaoComando(std::string_view codigo);
    static std::string VerificaMotivoRejeicaoComando240(std::string_view motivo,
                                                        std::string_view movimento);
};

// Registers TgbBanco001 (collection/banks/gbRegistro.cpp).
void register_TgbBanco001();
