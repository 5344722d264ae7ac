#pragma once
// What the two halves of the CIOT library share: the SQL of the origin readers' queries and
// the small conversions of their columns.
#include <string>

#include "transport/ciot/eFreteModel.h"

class TCIOTLib;

// Gives the eleven queries of the origin readers their SQL.
void ConsultasOrigemCIOT(TCIOTLib& Lib);
// The IBGE code of a tab_municipio_ibge row as text: state code followed by municipality code.
std::string CodigoIbgeSQL(const std::string& alias);
// Raises the message when the address text does not split into street kind, street and number.
void ExigeEnderecoCIOT(const std::string& logradouro, const char* mensagem);
// Street and number of the address text, its first word (the street kind) dropped.
void RuaNumeroCIOT(const std::string& logradouro, std::string& rua, std::string& numero);
// Area code and number of a telephone column.
eTelefone TelefoneCIOT(const std::string& telefone);
