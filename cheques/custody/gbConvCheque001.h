#pragma once
// Banks 001, Banco do Brasil, and 033, Santander: their CNAB 240 cheque-custody remittances and
// returns, which share the file header, the trailers, the return checks and the occurrence texts.
#include <string>
#include <string_view>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

class TgbConvCheque001 : public custodia::membro_240<TgbConvCheque001> {
public:
    static constexpr const char* Banco = "001";

    static bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string NomeBanco(std::string_view Codigo);
    // The texts of both banks.
    static std::string DescricaoOcorrenciaCheque(std::string_view Codigo);
};

class TgbConvCheque033 : public custodia::membro_240<TgbConvCheque033> {
public:
    static constexpr const char* Banco = "033";

    static bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string NomeBanco(std::string_view Codigo);
};

// Register TgbConvCheque001 and TgbConvCheque033 (cheques/custody/gbRegistroCheque.cpp).
void register_TgbConvCheque001();
void register_TgbConvCheque033();
