#pragma once
// SQL text and value lookups on the ERP database. Tables, column lists, conditions and orderings
// are the caller's SQL fragments and go in as they are; values are written into SQL only by the
// literal formatters below. The reading routines run on a query of their own on the default
// connection; a missing row gives the default, a database error passes after the query is freed.
#include <string>
#include <utility>
#include <vector>

#include "base/ConnLibrary.h"
#include "base/TkBibl_parametros.h"
#include "runtime/currency.h"
#include "runtime/datetime.h"
#include "runtime/db/dataset.h"

// A value read from or handed to the database; no text is null.
using Variant = runtime::db::value;
using VariantArray = std::vector<Variant>;

// Literals. The date ones give the bare word NULL for a date of 0 or less.
std::string FormataDataSQL(TDateTime data);          // 'yyyy-mm-dd'
std::string FormataDataHoraSQL(TDateTime data_hora);  // 'mm/dd/yyyy hh:mm:ss'
std::string FormataDataMesDiaAno(TDateTime data);     // 'mm/dd/yyyy', also for 0
// Shortest decimal form with "." (1234.5); quoted for PostgreSQL.
std::string FormataValorSQL(Currency valor);

// SELECT colunas FROM tabela [WHERE condicao] [ORDER BY ordem]: the first column of the first row.
Variant ObtemValorCampo(const std::string& tabela, const std::string& colunas, const std::string& condicao,
                        const std::string& ordem = "");
Variant ObtemValorCampoPadrao(const std::string& tabela, const std::string& colunas, const std::string& condicao,
                              const std::string& ordem, const Variant& padrao);
// Every column of the first row; all null when there is no row.
VariantArray ObtemValoresCampos(const std::string& tabela, const std::string& colunas, const std::string& condicao);
VariantArray ObtemRegistroSQL(const std::string& sql);
int ObtemInteiroSQL(const std::string& sql, int padrao);
std::string ObtemTextoSQL(const std::string& sql, const std::string& padrao);
double ObtemNumeroSQL(const std::string& sql, double padrao);
int ObtemInteiroTabela(const std::string& tabela, const std::string& coluna, const std::string& condicao, int padrao);
std::string ObtemTextoTabela(const std::string& tabela, const std::string& coluna, const std::string& condicao,
                             const std::string& padrao);
// valor_chave is SQL text: the caller quotes a text key. No key column, no condition.
int ObtemInteiroChave(const std::string& tabela, const std::string& coluna, const std::string& coluna_chave,
                      const std::string& valor_chave, int padrao);
std::string ObtemTextoChave(const std::string& tabela, const std::string& coluna, const std::string& coluna_chave,
                            const std::string& valor_chave, const std::string& padrao);
// Every column of every row as an integer (null as 0), joined with ","; empty for no rows.
std::string ObtemListaInteirosSQL(const std::string& sql);

// Catalogue lookups; names compared in lower case on PostgreSQL and upper case elsewhere.
bool ExisteTabela(const std::string& tabela, const std::string& esquema = "");
bool ExisteCampo(const std::string& tabela, const std::string& coluna);

// Runs the text on the library connection (DMBiblioteca->Conexao): a SELECT is opened and its
// rows dropped, anything else executed. A blank text does nothing. Always true; errors raise.
bool ExecutaSQL(const std::string& sql);
// The same with named parameters: each ":nome" of the text gets its value as a bound parameter
// (DefineParametroQuery), so no value ever enters the text.
using ParametrosSQL = std::vector<std::pair<std::string, Variant>>;
bool ExecutaSQL(const std::string& sql, const ParametrosSQL& parametros);
// ObtemInteiroSQL with the parameters bound as above.
int ObtemInteiroSQL(const std::string& sql, const ParametrosSQL& parametros, int padrao = 0);

// Texts as text, 32-bit integers as integers, doubles and currency as floats, dates as
// date-times; anything else (nulls too) as it is.
void DefineParametroQuery(TFDQuery& query, const std::string& parametro, const Variant& valor);

// Writes a row of tab_log_admin through ExecutaSQL and returns its seq_log; 0 without the table.
int GravaLogAdmin(const std::string& acao, const std::string& resultado);
std::string ObtemNomeComputador();  // at most 15 characters
std::string ObtemUsuarioWindows();  // the operating-system user, at most 255 characters
