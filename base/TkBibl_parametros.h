#pragma once
// Company and system parameters, the database server's clock and new key values. Every routine
// runs one statement on a query of its own on the default connection, in the dialect of
// TipoBanco, and lets database errors pass after freeing the query.
#include <cstdint>
#include <string>

#include "base/TkBibl_login.h"
#include "runtime/datetime.h"

// Login globals the host fills; the library takes them as they are.
extern int VersaoBanco;
extern std::string EmailRemetente;
extern std::string EmailHostSMTP;
extern std::string EmailPortaSMTP;
extern std::string EmailUsuario;
extern std::string EmailSenha;
// Overrides system parameter 74 when not blank.
extern std::string TipoAutenticacaoEmail;

// The parameter's text for the company; the default for a missing row, a null or an empty value.
std::string ObtemParametroEmpresa(int cod_parametro, int cod_empresa, const std::string& padrao);
// A company code of 0 or less means DadosEmpresa.CodEmpresa.
std::string ObtemParametroEmpresaAtual(int cod_parametro, const std::string& padrao, int cod_empresa = 0);
// Empty when there is no row.
std::string ObtemParametroSistema(int cod_parametro);
// "1": the library's e-mail authenticates and uses SSL. Parameter 74 is read once per process.
std::string ObtemTipoAutenticacaoEmail();

// Without milliseconds; date only, at 00:00:00.
TDateTime ObtemDataServidor(bool com_hora);
TDateTime ObtemDataHoraServidor();
// "hh:mm:ss", or "hh:mm" without seconds.
std::string ObtemHoraServidor(bool com_segundos);

// MAX(campo) + 1 over the table and the extra line (a WHERE condition, or empty); 1 when the
// maximum is null, 0 or negative. No lock: two callers at once can get the same value.
int ProximoValorCampo(const std::string& campo, const std::string& tabela, const std::string& linha_extra);
// The next value of a Firebird generator or a PostgreSQL sequence; Oracle has none.
std::int64_t ProximoValorSequencia(const std::string& nome);
int ObtemVersaoBanco();
