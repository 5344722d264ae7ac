#pragma once
// Bank 237, Bradesco: the custody remittances of 250, 120 and 46 positions and the return of 160;
// and bank 756, Sicoob, whose 100-position remittance reads the band as bank 237 does.
#include <string>
#include <string_view>

#include "cheques/custody/gbConvCheque.h"
#include "cheques/custody/uCMC7.h"
#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

// The band as these writers cut it: the parts of TCMC7, with the account's ten digits (20-29).
struct TBandaCheque {
    TCMC7 cmc7;
    std::string conta;
};

class TgbConvCheque237 : public gb_plugin {
public:
    static bool GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDeposito(TgbCobranca& ACobranca, const TStringList& Retorno);

    static bool GerarDepositoCNAB250(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarDepositoCNAB120(TgbCobranca& ACobranca, TStringList& Remessa);
    // Renames NomeArquivo to its folder, the account's digits (7, zeros), "." and the file
    // number (3, zeros).
    static bool GerarDepositoCNAB046(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDepositoCNAB160(TgbCobranca& ACobranca, const TStringList& Retorno);

    // Fewer than 30 digits raise "Erro na leitura."; no check digit is verified.
    static TBandaCheque LerBandaMagnetica(std::string_view CMC7);
};

class TgbConvCheque756 : public gb_plugin {
public:
    static bool GerarDeposito(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool GerarDeposito756(TgbCobranca& ACobranca, TStringList& Remessa);
};

// Register TgbConvCheque237 and TgbConvCheque756 (cheques/custody/gbRegistroCheque.cpp).
void register_TgbConvCheque237();
void register_TgbConvCheque756();
