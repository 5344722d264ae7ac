#pragma once
// Banks 409, Unibanco, and 104, Caixa: one free-form line per cheque, the band cut by the bank's
// own widths; bank 104 also writes a 150-position file.
#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

class TgbConvCheque409 : public gb_plugin {
public:
    static bool GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarDepositoOutro(TgbCobranca& ACobranca, TStringList& Remessa);
};

class TgbConvCheque104 : public gb_plugin {
public:
    static bool GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarDepositoOutro(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarDepositoCNAB150(TgbCobranca& ACobranca, TStringList& Remessa);
};

// Register TgbConvCheque409 and TgbConvCheque104 (cheques/custody/gbRegistroCheque.cpp).
void register_TgbConvCheque409();
void register_TgbConvCheque104();
