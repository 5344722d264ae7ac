#pragma once
// Bank 041, Banrisul: the 160-position custody remittance; its returns are refused.
#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

class TgbConvCheque041 : public gb_plugin {
public:
    // Whatever the layout.
    static bool GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarDepositoCNAB160(TgbCobranca& ACobranca, TStringList& Remessa);
    // Always fails: the bank's return lacks what the system needs.
    static bool LerRetDeposito(TgbCobranca& ACobranca, const TStringList& Retorno);
};

// Registers TgbConvCheque041 (cheques/custody/gbRegistroCheque.cpp).
void register_TgbConvCheque041();
