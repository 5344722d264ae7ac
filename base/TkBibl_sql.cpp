/*
 * Turns SQL fragments and whole statements into single values, first rows, lists and yes-or-no
 * answers, and runs writes with optional bound parameters. The lookups open their text through
 * abre or consulta_tabela, and primeiro_valor or primeira_linha reads the result before the query
 * is freed; the typed versions then swap a null for the caller's default. ExecutaSQL takes another
 * path, over the connection held by DMBiblioteca, which must exist by then. TipoBanco picks the
 * dialect for number literals, catalogue lookups and backslash handling. GravaLogAdmin uses both
 * paths: it looks for its table, takes a key and inserts the row.
 */
#include "base/TkBibl_sql.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/db/error.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using runtime::db::ftCurrency;
using runtime::db::ftDate;
using runtime::db::ftDateTime;
using runtime::db::ftFloat;
using runtime::db::ftInteger;
using runtime::db::ftString;

namespace {

constexpr int PostgreSQL = 2;

// The caller owns the returned query. Used as *abre(sql), the temporary lives to the end of the
// full expression, so the value is read while the query is still open.
std::unique_ptr<TFDQuery> abre(const std::string& sql, const ParametrosSQL& parametros = {})
{
    auto q = NovaQuery();
    q->SQL.Text(sql);
    // Binding comes after the text is set, since the names are looked up among the text's own
    // ":nome" markers, and before Open, which needs the values.
    for (const auto& [nome, valor] : parametros) DefineParametroQuery(*q, nome, valor);
    q->Open();
    return q;
}

// The first column of the first row, null when there is none. A statement without columns
// raises here, row or no row.
Variant primeiro_valor(TFDQuery& q)
{
    auto& f = q.Fields(0);
    return q.IsEmpty() ? Variant() : f.Value();
}

// The result has one entry per column even without a row, so a caller may index it by column
// position: three columns and no row give three nulls.
VariantArray primeira_linha(TFDQuery& q)
{
    VariantArray linha;
    for (int i = 0; i < q.FieldCount(); ++i)
        linha.push_back(q.IsEmpty() ? Variant() : q.Fields(i).Value());
    return linha;
}

std::unique_ptr<TFDQuery> consulta_tabela(const std::string& tabela, const std::string& colunas,
                                          const std::string& condicao, const std::string& ordem)
{
    auto q = NovaQuery();
    q->SQL.Add("SELECT " + colunas + " FROM " + tabela);
    // A condition or ordering made only of blanks drops its clause, as a bare WHERE or ORDER BY
    // would be a syntax error.
    if (!Trim(condicao).empty()) q->SQL.Add("WHERE " + condicao);
    if (!Trim(ordem).empty()) q->SQL.Add("ORDER BY " + ordem);
    q->Open();
    return q;
}

std::string sql_tabela(const std::string& tabela, const std::string& coluna, const std::string& condicao)
{
    std::string sql = "SELECT " + coluna + " FROM " + tabela;
    if (!condicao.empty()) sql += " WHERE " + condicao;
    return sql;
}

// ("cod", "7") gives "cod = 7". An empty column gives an empty condition, and sql_tabela then
// leaves out WHERE, so the lookup reads the first row of the whole table.
std::string condicao_chave(const std::string& coluna_chave, const std::string& valor_chave)
{
    return coluna_chave.empty() ? std::string() : coluna_chave + " = " + valor_chave;
}

TFDConnection& conexao_biblioteca()
{
    if (!DMBiblioteca || !DMBiblioteca->Conexao)
        throw runtime::db::error("The library's database module has no connection (DMBiblioteca)");
    return *DMBiblioteca->Conexao;
}

// With standard_conforming_strings on (the server's default) a backslash in '...' is an ordinary
// character; doubling it then would store it twice.
bool barra_e_escape(TFDConnection& c)
{
    // The setting belongs to the session, so it is asked on the very connection that will run the
    // text.
    TFDQuery q{c};
    q.SQL.Add("SELECT current_setting('standard_conforming_strings') AS scs");
    q.Open();
    return q.FieldByName("scs").AsString() != "on";
}

// The first IPv4 address of an interface that is up and not the loopback.
std::string endereco_ip_local()
{
    // Also the answer when the interface list can't be read or holds no suitable address.
    std::string ip = "127.0.0.1";
    ifaddrs* lista = nullptr;
    if (getifaddrs(&lista) != 0) return ip;
    for (ifaddrs* i = lista; i; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char texto[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, texto, sizeof texto)) {
            ip = texto;
            break;
        }
    }
    freeifaddrs(lista);
    return ip;
}

}  // namespace

std::string FormataDataSQL(TDateTime data)
{
    // The result brings its own quotes, or none for NULL, so it goes into a statement without
    // further quoting.
    return data <= 0 ? "NULL" : QuotedStr(FormatDateTime("yyyy-mm-dd", data));
}

std::string FormataDataHoraSQL(TDateTime data_hora)
{
    return data_hora <= 0 ? "NULL" : QuotedStr(FormatDateTime("mm/dd/yyyy hh:mm:ss", data_hora));
}

std::string FormataDataMesDiaAno(TDateTime data) { return QuotedStr(FormatDateTime("mm/dd/yyyy", data)); }

std::string FormataValorSQL(Currency valor)
{
    // A decimal comma would split the number into two items in a VALUES list: 1234,5 becomes
    // 1234.5, and '1234.5' on PostgreSQL.
    std::string texto = StringReplace(CurrToStr(valor), ",", ".", rfReplaceAll);
    return TipoBanco == PostgreSQL ? "'" + texto + "'" : texto;
}

Variant ObtemValorCampo(const std::string& tabela, const std::string& colunas, const std::string& condicao,
                        const std::string& ordem)
{
    return primeiro_valor(*consulta_tabela(tabela, colunas, condicao, ordem));
}

Variant ObtemValorCampoPadrao(const std::string& tabela, const std::string& colunas, const std::string& condicao,
                              const std::string& ordem, const Variant& padrao)
{
    Variant v = ObtemValorCampo(tabela, colunas, condicao, ordem);
    // A missing row and a stored null both end here and can't be told apart; a stored 0 is not
    // null and is returned as it is.
    return v.IsNull() ? padrao : v;
}

VariantArray ObtemValoresCampos(const std::string& tabela, const std::string& colunas, const std::string& condicao)
{
    return primeira_linha(*consulta_tabela(tabela, colunas, condicao, ""));
}

VariantArray ObtemRegistroSQL(const std::string& sql) { return primeira_linha(*abre(sql)); }

int ObtemInteiroSQL(const std::string& sql, int padrao)
{
    Variant v = primeiro_valor(*abre(sql));
    return v.IsNull() ? padrao : v.AsInteger();
}

int ObtemInteiroSQL(const std::string& sql, const ParametrosSQL& parametros, int padrao)
{
    Variant v = primeiro_valor(*abre(sql, parametros));
    return v.IsNull() ? padrao : v.AsInteger();
}

std::string ObtemTextoSQL(const std::string& sql, const std::string& padrao)
{
    Variant v = primeiro_valor(*abre(sql));
    return v.IsNull() ? padrao : v.AsString();
}

double ObtemNumeroSQL(const std::string& sql, double padrao)
{
    Variant v = primeiro_valor(*abre(sql));
    return v.IsNull() ? padrao : v.AsFloat();
}

int ObtemInteiroTabela(const std::string& tabela, const std::string& coluna, const std::string& condicao, int padrao)
{
    return ObtemInteiroSQL(sql_tabela(tabela, coluna, condicao), padrao);
}

std::string ObtemTextoTabela(const std::string& tabela, const std::string& coluna, const std::string& condicao,
                             const std::string& padrao)
{
    return ObtemTextoSQL(sql_tabela(tabela, coluna, condicao), padrao);
}

int ObtemInteiroChave(const std::string& tabela, const std::string& coluna, const std::string& coluna_chave,
                      const std::string& valor_chave, int padrao)
{
    return ObtemInteiroTabela(tabela, coluna, condicao_chave(coluna_chave, valor_chave), padrao);
}

std::string ObtemTextoChave(const std::string& tabela, const std::string& coluna, const std::string& coluna_chave,
                            const std::string& valor_chave, const std::string& padrao)
{
    return ObtemTextoTabela(tabela, coluna, condicao_chave(coluna_chave, valor_chave), padrao);
}

// Values run row by row, and by column within a row: the rows (1, 2) and (3, null) give "1,2,3,0".
std::string ObtemListaInteirosSQL(const std::string& sql)
{
    auto q = abre(sql);
    std::string lista;
    for (q->First(); !q->Eof(); q->Next())
        for (int i = 0; i < q->FieldCount(); ++i) {
            if (!lista.empty()) lista += ",";
            lista += std::to_string(q->Fields(i).AsInteger());
        }
    return lista;
}

// Outside PostgreSQL the schema is ignored and the name is looked up in RDB$RELATIONS. On
// PostgreSQL an empty schema matches a table of that name in any schema. A count returns a row
// even when nothing matches, so no default is needed.
bool ExisteTabela(const std::string& tabela, const std::string& esquema)
{
    if (TipoBanco != PostgreSQL)
        return ObtemValorCampo("RDB$RELATIONS", "count(*)", "RDB$RELATION_NAME = " + QuotedStr(UpperCase(tabela)))
                   .AsInteger() > 0;
    // The names go to the catalogue as bound values, never into the text.
    auto q = NovaQuery();
    q->SQL.Add("SELECT count(*) FROM pg_tables");
    if (!esquema.empty()) {
        q->SQL.Add("WHERE  schemaname = :esquema and tablename = :tabela");
        // Set only in this branch, because the other text has no :esquema marker to bind.
        q->ParamByName("esquema").AsString(esquema);
    } else {
        q->SQL.Add("WHERE tablename = :tabela");
    }
    q->ParamByName("tabela").AsString(LowerCase(tabela));
    q->Open();
    return primeiro_valor(*q).AsInteger() > 0;
}

bool ExisteCampo(const std::string& tabela, const std::string& coluna)
{
    if (TipoBanco != PostgreSQL)
        return ObtemInteiroSQL("SELECT COUNT(*) FROM rdb$relation_fields WHERE UPPER(rdb$field_name) = " +
                                   QuotedStr(UpperCase(coluna)) +
                                   " AND UPPER(rdb$relation_name) = " + QuotedStr(UpperCase(tabela)),
                               0) > 0;
    auto q = NovaQuery();
    q->SQL.Add("SELECT count(*) FROM pg_attribute INNER JOIN pg_class b ON(b.oid = attrelid AND b.relname <> '^pg_') ");
    // Both sides are put in upper case, so the stored case of the names doesn't matter. System
    // columns have attnum below 1 and are left out. No schema is compared, so a relation of that
    // name in any schema counts.
    q->SQL.Add("WHERE  attnum > 0 and UPPER(attname) = :coluna AND UPPER(b.relname) = :tabela");
    q->ParamByName("coluna").AsString(UpperCase(coluna));
    q->ParamByName("tabela").AsString(UpperCase(tabela));
    q->Open();
    return primeiro_valor(*q).AsInteger() > 0;
}

bool ExecutaSQL(const std::string& sql)
{
    return ExecutaSQL(sql, {});
}

bool ExecutaSQL(const std::string& sql, const ParametrosSQL& parametros)
{
    // Trimming also serves the SELECT test below, which looks only at the start of the text.
    std::string texto = Trim(sql);
    if (texto.empty()) return true;
    TFDConnection& c = conexao_biblioteca();
    // Where the server treats a backslash as an escape, 'C:\tmp' is sent as 'C:\\tmp' and stored
    // with one backslash again. This is done before binding, so parameter values are not changed.
    if (TipoBanco == PostgreSQL && barra_e_escape(c)) texto = StringReplace(texto, "\\", "\\\\", rfReplaceAll);
    // Our queries always go straight to the server, with no prepare step.
    auto q = TConnectionManager::CreateQuery(&c);
    q->SQL.Text(texto);
    for (const auto& [nome, valor] : parametros)
        DefineParametroQuery(*q, nome, valor);
    if (UpperCase(q->SQL.Text()).rfind("SELECT", 0) == 0)
        q->Open();
    else
        q->ExecSQL();
    return true;
}

void DefineParametroQuery(TFDQuery& query, const std::string& parametro, const Variant& valor)
{
    auto& p = query.ParamByName(parametro);
    // Nulls leave before the switch, because the ftString case dereferences the text pointer.
    if (valor.IsNull()) {
        p.Value(valor);
        return;
    }
    switch (valor.type) {
    case ftString: p.AsString(*valor.text); break;
    case ftInteger: p.AsInteger(valor.AsInteger()); break;
    case ftFloat:
    case ftCurrency: p.AsFloat(valor.AsFloat()); break;
    case ftDate:
    case ftDateTime: p.AsDateTime(valor.AsDateTime()); break;
    default: p.Value(valor); break;
    }
}

// The key is taken before the insert, and it is returned only if the insert succeeds; a database
// error raises instead.
int GravaLogAdmin(const std::string& acao, const std::string& resultado)
{
    if (!ExisteTabela("tab_log_admin")) return 0;
    const int seq_log = ProximoValorCampo("seq_log", "tab_log_admin", "");
    // One clock reading serves both the date and the time column, so the pair can't straddle
    // midnight.
    const TDateTime agora = Now();
    // The result text is cut to 255 before it is quoted, so the cut can't remove the closing
    // quote.
    ExecutaSQL("INSERT INTO tab_log_admin(seq_log, nom_usuario, dta_log, hra_log, num_ip, nom_host, "
               "nom_usuario_windows, des_acao, des_resultado) VALUES (" +
               std::to_string(seq_log) + ", " + QuotedStr(DadosUsuario.NomUsuario) + ", " +
               QuotedStr(FormatDateTime("yyyy-mm-dd", agora)) + ", " + QuotedStr(FormatDateTime("hh:nn", agora)) +
               ", " + QuotedStr(endereco_ip_local()) + ", " + QuotedStr(ObtemNomeComputador()) + ", " +
               QuotedStr(ObtemUsuarioWindows()) + ", " + QuotedStr(acao) + ", " + QuotedStr(Copy(resultado, 1, 255)) +
               ");");
    return seq_log;
}

std::string ObtemNomeComputador()
{
    // gethostname need not end a truncated name with a zero. The buffer starts zeroed and its last
    // byte is kept out of the call, so the name always ends.
    char nome[256] = {};
    if (gethostname(nome, sizeof nome - 1) != 0) return {};
    return Copy(nome, 1, 15);
}

std::string ObtemUsuarioWindows()
{
    std::string nome;
    // The account of the effective user id comes first; USER is read only when that gives no name,
    // and without either the result is empty.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) nome = pw->pw_name;
    else if (const char* env = std::getenv("USER")) nome = env;
    return Copy(nome, 1, 255);
}
