#pragma once
// Bank 422, Safra: the 400-position supplier-payment remittance (bills by bar code, credits to
// an account, administrative cheques; one header, the details, a trailer with totals) and its
// return.
#include <string>
#include <string_view>

#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

namespace gbPagto422 {

bool GerarPagtoCNAB400(TgbCobranca& ACobranca, TStringList& Remessa);
bool LerRetPagtoCNAB400(TgbCobranca& ACobranca, const TStringList& Retorno);

// The 44-digit bar code of a bill from its typed line: a text of 47 characters or more, without
// its dots and blanks, loses the three check digits of the free field; a shorter one stays as
// it is.
std::string ConverterLinhaDigitavelBoleto(std::string_view linha);
// The text of a return's operation code.
std::string DescricaoOcorrenciaPgto(std::string_view codigo);

}  // namespace gbPagto422
