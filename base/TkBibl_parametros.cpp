/*
 * Reads the program's parameters, the database server's clock and the next key values. Each
 * function that needs the database opens a fresh query from NovaQuery and picks its statement by
 * TipoBanco where the dialects differ. The e-mail globals are plain storage, except that the
 * authentication type falls back to a system parameter kept after its first reading.
 */
#include "base/TkBibl_parametros.h"

#include "base/ConnLibrary.h"
#include "runtime/db/error.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

int VersaoBanco = 0;
std::string EmailRemetente;
std::string EmailHostSMTP;
std::string EmailPortaSMTP;
std::string EmailUsuario;
std::string EmailSenha;
std::string TipoAutenticacaoEmail;

namespace {

constexpr int Firebird = 1, PostgreSQL = 2, Oracle = 3;

// The first row's field, or nullptr when the statement found no row.
runtime::db::field* primeira_linha(TFDQuery& q, const char* campo)
{
    // The returned pointer belongs to the query, so callers must read it before closing or
    // releasing q.
    q.Open();
    return q.IsEmpty() ? nullptr : &q.FieldByName(campo);
}

// The caller supplies one statement per dialect, Firebird's in two lines, and all of them must
// name their column as campo says.
TDateTime data_do_servidor(const char* linha1, const char* linha2, const char* linha_pg,
                           const char* linha_oracle, const char* campo)
{
    auto q = NovaQuery();
    switch (TipoBanco) {
    case Firebird: q->SQL.Add(linha1); q->SQL.Add(linha2); break;
    case PostgreSQL: q->SQL.Add(linha_pg); break;
    case Oracle: q->SQL.Add(linha_oracle); break;
    default: break;  // no statement: the query refuses to open
    }
    q->Open();
    return q->FieldByName(campo).AsDateTime();
}

// A generator's name goes into the text unquoted, so it must be a plain identifier.
void confere_nome_gerador(const std::string& nome)
{
    // The first character must be a letter; the rest may also be digits, "_" or "$". "GEN_NF$1"
    // passes, while "1GEN", "A B" and an empty name raise.
    bool ok = !nome.empty() && ((nome[0] >= 'A' && nome[0] <= 'Z') || (nome[0] >= 'a' && nome[0] <= 'z'));
    for (char c : nome)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            ok = false;
    if (!ok) throw runtime::db::error("Nome de gerador inválido: " + nome);
}

}  // namespace

std::string ObtemParametroEmpresa(int cod_parametro, int cod_empresa, const std::string& padrao)
{
    auto q = NovaQuery();
    q->SQL.Add(" SELECT *  FROM\ttab_parametro_empresa  WHERE\tcod_parametro = " + std::to_string(cod_parametro) +
               " and   cod_empresa   = " + std::to_string(cod_empresa));
    std::string resultado;
    if (auto* f = primeira_linha(*q, "val_parametro")) resultado = f->AsString();
    q->Close();
    // A row with an empty value counts like a missing row: both give the default.
    return resultado.empty() ? padrao : resultado;
}

std::string ObtemParametroEmpresaAtual(int cod_parametro, const std::string& padrao, int cod_empresa)
{
    std::string resultado = padrao;
    // Zero or a negative company means the one currently logged in.
    if (cod_empresa <= 0) cod_empresa = DadosEmpresa.CodEmpresa;
    auto q = NovaQuery();
    q->SQL.Add("SELECT val_parametro FROM tab_parametro_empresa WHERE cod_parametro = " +
               std::to_string(cod_parametro) + " AND cod_empresa = " + std::to_string(cod_empresa));
    if (auto* f = primeira_linha(*q, "val_parametro"); f && !f->AsString().empty()) resultado = f->AsString();
    return resultado;
}

// Takes no default: a missing row and an empty value both come back as an empty text.
std::string ObtemParametroSistema(int cod_parametro)
{
    auto q = NovaQuery();
    q->SQL.Add(" SELECT\t*  FROM\ttab_parametro_sistema  WHERE\tcod_parametro = " + std::to_string(cod_parametro));
    auto* f = primeira_linha(*q, "val_parametro");
    return f ? f->AsString() : std::string();
}

std::string ObtemTipoAutenticacaoEmail()
{
    // Kept for the life of the process once it isn't blank, so a later change in the table goes
    // unnoticed. While it is blank, each call asks the database again. TipoAutenticacaoEmail wins
    // when set, but the parameter is read first all the same.
    static std::string parametro74;
    if (Trim(parametro74).empty()) parametro74 = ObtemParametroSistema(74);
    std::string proprio = Trim(TipoAutenticacaoEmail);
    return proprio.empty() ? parametro74 : proprio;
}

TDateTime ObtemDataServidor(bool com_hora)
{
    int ano, mes, dia, hora, minuto, segundo, milissegundo;
    if (com_hora) {
        TDateTime agora = data_do_servidor("SELECT CAST('now' AS DATE) AS data", "FROM RDB$DATABASE",
                                           "SELECT TIMESTAMP 'now' AS data", "SELECT DATE AS data FROM dual", "data");
        DecodeDateTime(agora, ano, mes, dia, hora, minuto, segundo, milissegundo);
        // The time is rebuilt with zero milliseconds, so results compare by whole seconds.
        return EncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0);
    }
    TDateTime hoje = data_do_servidor("SELECT CAST('today' AS DATE) AS data", "FROM RDB$DATABASE",
                                      "SELECT DATE 'now' AS data", "SELECT DATE AS data FROM dual", "data");
    DecodeDate(hoje, ano, mes, dia);
    return EncodeDate(ano, mes, dia);
}

TDateTime ObtemDataHoraServidor()
{
    auto q = NovaQuery();
    switch (TipoBanco) {
    case Firebird: q->SQL.Add("SELECT CURRENT_TIMESTAMP AS data FROM RDB$DATABASE"); break;
    case PostgreSQL: q->SQL.Add("SELECT now() AS data"); break;
    case Oracle: q->SQL.Add("SELECT DATE AS data FROM dual"); break;
    default: break;
    }
    // Unlike ObtemDataServidor, this returns the server's value as it came, without clearing the
    // milliseconds.
    q->Open();
    return q->FieldByName("data").AsDateTime();
}

std::string ObtemHoraServidor(bool com_segundos)
{
    TDateTime agora = data_do_servidor("SELECT CAST('NOW' AS DATE) AS hora", "FROM RDB$DATABASE",
                                       "SELECT TIMESTAMP 'NOW' AS hora", "SELECT TIME AS hora FROM dual", "hora");
    // Cuts the time text by position: "14:30:05" stays whole with 8 characters and becomes "14:30"
    // with 5.
    return Copy(TimeToStr(agora), 1, com_segundos ? 8 : 5);
}

int ProximoValorCampo(const std::string& campo, const std::string& tabela, const std::string& linha_extra)
{
    auto q = NovaQuery();
    // The three texts enter the statement as written, so linha_extra must bring its own WHERE, and
    // none of them may come from user input.
    q->SQL.Add("SELECT MAX(" + campo + ") AS seq");
    q->SQL.Add("FROM   " + tabela);
    q->SQL.Add(linha_extra);
    q->Open();
    const auto& seq = q->FieldByName("seq");
    // A maximum of 41 gives 42; zero or a negative maximum gives 1.
    return seq.AsFloat() <= 0 ? 1 : seq.AsInteger() + 1;
}

// Each call advances the sequence in the database, so a number is used up even if the caller never
// stores it.
std::int64_t ProximoValorSequencia(const std::string& nome)
{
    auto q = NovaQuery();
    switch (TipoBanco) {
    case Firebird:
        // Must come before the line that joins the name into the statement.
        confere_nome_gerador(nome);
        q->SQL.Add("SELECT GEN_ID(" + nome + ", 1) AS seq");
        q->SQL.Add("FROM   RDB$DATABASE");
        break;
    case PostgreSQL:
        // The name travels as a bound value: nextval reads it as the sequence's name.
        q->SQL.Add("SELECT NEXTVAL(:nom_sequencia) AS seq");
        q->ParamByName("nom_sequencia").AsString(nome);
        break;
    default: break;  // Oracle: no statement
    }
    q->Open();
    return q->FieldByName("seq").AsLargeInt();
}

int ObtemVersaoBanco() { return VersaoBanco; }
