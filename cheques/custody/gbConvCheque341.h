/*
 * Declares the bank 341 member of the CNAB 240 custody family.
 */
#pragma once
// Bank 341, Itaú: the CNAB 240 cheque-custody remittance and return.
#include <string>
#include <string_view>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

// The class hands itself to its base as template argument, so the base can reach these static
// members by name; keep names and signatures as they are.
class TgbConvCheque341 : public custodia::membro_240<TgbConvCheque341> {
public:
    static constexpr const char* Banco = "341";

    static bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string NomeBanco(std::string_view Codigo);
    static std::string DescricaoOcorrenciaCheque(std::string_view Codigo);
};

// Registers TgbConvCheque341 (cheques/custody/gbRegistroCheque.cpp).
void register_TgbConvCheque341();
