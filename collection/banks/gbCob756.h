#pragma once
// Bank 756, Bancoob (Sicoob): the slip rules and three pairs of files, chosen by the plug-in
// itself: the bank's CNAB 400, its own CNAB 240 and the CNAB 240 of a collection held through
// Banco do Brasil (CobrancaBancoVinculado "BB").
#include <string>
#include <string_view>

#include "collection/banks/gbCob320.h"
#include "collection/host/gbCob7.h"

class TgbBanco756 : public gb_plugin {
public:
    static constexpr cob7::banco banco{"756", "BANCOOB"};

    // Published by name, all fifteen.
    static std::string GetNomeBanco() { return banco.nome; }
    static std::string CalcularDigitoNossoNumero(const TgbTitulo& ATitulo);
    // The free field and the printed boxes are bank 320's, to the character.
    static std::string GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo)
    {
        return TgbBanco320::GetCampoLivreCodigoBarra(ATitulo);
    }
    static void FormatarBoleto(const TgbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                               std::string& ANossoNumero, std::string& ACarteira,
                               std::string& AEspecieDocumento)
    {
        TgbBanco320::FormatarBoleto(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento);
    }
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessaCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static bool GerarRemessaCNAB240_BB(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240_BB(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaOcorrenciaOriginal(std::string_view sOcorrenciaOriginal);
    // The CNAB 400 rejection reasons, up to ten codes side by side; no reader of ours calls it.
    static std::string VerificaMotivoRejeicaoComando(std::string_view sMotivoRejeicaoComando);
    // One CNAB 240 rejection code.
    static std::string VerificaMotivoRejeicaoComando240(std::string_view sMotivoRejeicaoComando);
};

// Registers TgbBanco756 (collection/banks/gbRegistro.cpp).
void register_TgbBanco756();
