#pragma once
// Bank 085, Cecred: the CNAB 240 remittance (bank 041's file with fields of its own) and return.
// The bank publishes only the two file operations.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/stringlist.h"

class TgbBanco085 : public gb_plugin {
public:
    // Published by name.
    static bool GerarRemessa(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetorno(TgbCobranca& ACobranca, const TStringList& Retorno);

    static bool GerarRemessaCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetornoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string VerificaMotivoRejeicaoComando240(std::string_view sMotivo);
};

// Registers TgbBanco085 (collection/banks/gbRegistro.cpp).
void register_TgbBanco085();
