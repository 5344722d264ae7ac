#pragma once
// Banks 356, ABN AMRO Real, and 399, HSBC: one record family for their CNAB 240 cheque-custody
// remittances and returns; bank 399's records are bank 356's with a few rows of its own.
#include <string>
#include <string_view>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

class TgbConvCheque356 : public custodia::membro_240<TgbConvCheque356> {
public:
    static constexpr const char* Banco = "356";

    static bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string NomeBanco(std::string_view Codigo);
    // The texts of both banks: the first codes read by the cheque's movement.
    static std::string DescricaoOcorrenciaCheque(std::string_view Codigo,
                                                 TTipoMovRetornoCheque Movimento);
};

class TgbConvCheque399 : public custodia::membro_240<TgbConvCheque399> {
public:
    static constexpr const char* Banco = "399";

    static bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string NomeBanco(std::string_view Codigo);
};

// Register TgbConvCheque356 and TgbConvCheque399 (cheques/custody/gbRegistroCheque.cpp).
void register_TgbConvCheque356();
void register_TgbConvCheque399();
