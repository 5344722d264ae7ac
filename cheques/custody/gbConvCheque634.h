/*
 * Declares a plug-in made of static functions only. The class passes itself as the template
 * argument of custodia::membro_240, which lets the shared base reach Banco and these functions at
 * compile time, so their names and signatures must stay as they are.
 */
#pragma once
// Bank 634, Triângulo: the CNAB 240 cheque-custody remittance and return.
#include <string>
#include <string_view>

#include "cheques/custody/gbConvCheque.h"
#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

class TgbConvCheque634 : public custodia::membro_240<TgbConvCheque634> {
public:
    static constexpr const char* Banco = "634";

    static bool GerarDepositoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
    static bool LerRetDepositoCNAB240(TgbCobranca& ACobranca, const TStringList& Retorno);
    static std::string NomeBanco(std::string_view Codigo);
    static std::string DescricaoOcorrenciaCheque(std::string_view Codigo);
};

// Registers TgbConvCheque634 (cheques/custody/gbRegistroCheque.cpp).
void register_TgbConvCheque634();
