/*
 * Defines the login globals, starting with zeros and empty texts.
 */
#include "base/TkBibl_login.h"

TDadosEmpresa DadosEmpresa;
TDadosUsuario DadosUsuario;
