/*
 * Keeps one libpq connection and runs SQL on it, converting text between UTF-8 and the client
 * character set on the way out and back. Open must come first; the statements then go through
 * execute, which turns a server error into sql_error. m_depth counts nested transactions: the
 * first level is a real BEGIN and the deeper ones are savepoints. The transaction class ties one
 * level to a scope and rolls it back unless commit was reached.
 */
#include "runtime/db/connection.h"

#include <libpq-fe.h>

#include "runtime/db/error.h"
#include "runtime/db/values.h"

namespace runtime::db {

namespace {

// libpq ends its messages with a line break, which would otherwise land in the exception text.
std::string trim_message(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

std::optional<code_page> code_page_of(const std::string& charset)
{
    std::string c = detail::lower_ascii(charset);
    if (c == "utf8" || c == "utf-8" || c == "unicode") return code_page::utf8;
    if (c == "latin1" || c == "iso88591" || c == "iso-8859-1") return code_page::latin1;
    if (c == "win1252" || c == "windows1252" || c == "windows-1252") return code_page::windows1252;
    return std::nullopt;
}

// Replaces libpq's default, which prints notices to stderr.
void ignore_notice(void*, const char*) {}

}  // namespace

void connection::result_deleter::operator()(pg_result* r) const { PQclear(r); }

connection::connection() = default;
connection::connection(connection_settings settings) : m_settings(std::move(settings)) {}

connection::~connection() { Close(); }

std::string connection::to_client(std::string_view utf8) const
{
    if (m_code_page == code_page::utf8) return std::string(utf8);
    return from_utf8(utf8, m_code_page);
}

std::string connection::from_client(std::string_view bytes) const
{
    if (m_code_page == code_page::utf8) return std::string(bytes);
    return to_utf8(bytes, m_code_page);
}

void connection::Open()
{
    if (m_conn) return;
    auto cp = code_page_of(m_settings.client_charset);
    if (!cp) throw error("Unsupported client character set \"" + m_settings.client_charset + "\"");
    // Set before the settings are converted, since to_client reads it.
    m_code_page = *cp;

    // Every keyword is given, so nothing comes from the environment; the database name is never
    // read as a connection string.
    const std::string host = m_settings.server, port = m_settings.port;
    const std::string dbname = to_client(m_settings.database), user = to_client(m_settings.user);
    const std::string password = to_client(m_settings.password);
    const std::string appname = to_client(m_settings.application_name);
    // Paired by position with values below, both closed by nullptr; a keyword added here needs its
    // value at the same place.
    const char* keywords[] = {"host", "port", "dbname", "user", "password", "application_name",
                              "client_encoding", "options", "fallback_application_name", nullptr};
    // ISO dates and exact floats whatever the server's defaults are. Input stays month first,
    // the server's own default: the library writes date-time literals as 'mm/dd/yyyy hh:mm:ss'.
    // Backslashes are plain characters inside quotes, as the library's quoting assumes, even
    // where the server was set to read them as escapes.
    const char* values[] = {host.c_str(), port.c_str(), dbname.c_str(), user.c_str(),
                            password.c_str(), appname.c_str(), m_settings.client_charset.c_str(),
                            "-c DateStyle=ISO,MDY -c extra_float_digits=3 -c standard_conforming_strings=on", "", nullptr};
    PGconn* c = PQconnectdbParams(keywords, values, 0);
    if (!c) throw sql_error("Out of memory while connecting to the database server", "08001");
    // A failed attempt still returns an object that must be freed, and its message has to be
    // copied before PQfinish. m_conn stays null, so Open can be tried again.
    if (PQstatus(c) != CONNECTION_OK) {
        std::string message = trim_message(PQerrorMessage(c));
        PQfinish(c);
        throw sql_error(from_client(message), "08001");
    }
    PQsetNoticeProcessor(c, ignore_notice, nullptr);
    m_conn = c;
    m_depth = 0;
}

void connection::Close()
{
    if (!m_conn) return;
    PQfinish(m_conn);
    m_conn = nullptr;
    m_depth = 0;
}

void connection::check_open() const
{
    if (!m_conn) throw error("The connection to the database is not open");
}

// Sends one statement and hands back its result, or raises. binary is read at the same index as
// params, so it must be as long. original_sql serves only the error report and may differ from the
// text sent.
connection::result_ptr connection::execute(const std::string& sql,
                                           const std::vector<std::optional<std::string>>& params,
                                           const std::vector<bool>& binary,
                                           const std::string& original_sql)
{
    check_open();
    std::string text = to_client(sql);
    // Sized once and kept until the call returns, because values points into these strings. A
    // parameter without a value keeps its nullptr, which libpq sends as SQL NULL.
    std::vector<std::string> converted(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (!params[i]) continue;
        // Content marked binary skips the character conversion, which could change its bytes.
        converted[i] = binary[i] ? *params[i] : to_client(*params[i]);
        values[i] = converted[i].c_str();
    }
    // Types left to the server (0): it infers each parameter from the statement.
    result_ptr r(PQexecParams(m_conn, text.c_str(), static_cast<int>(params.size()), nullptr,
                              values.data(), nullptr, nullptr, 0));
    if (!r) throw sql_error(from_client(trim_message(PQerrorMessage(m_conn))), "08006", original_sql);
    ExecStatusType st = PQresultStatus(r.get());
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
    if (st == PGRES_EMPTY_QUERY) throw error("The statement is empty");
    if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH)
        throw error("COPY is not supported on this connection");

    auto field = [&](int code) {
        const char* f = PQresultErrorField(r.get(), code);
        return f ? from_client(f) : std::string();
    };
    std::string primary = field(PG_DIAG_MESSAGE_PRIMARY);
    std::string message;
    // Errors raised by libpq itself carry no separate fields, so the whole message is taken, first
    // from the result and then from the connection.
    if (primary.empty()) {
        message = from_client(trim_message(PQresultErrorMessage(r.get())));
        if (message.empty()) message = from_client(trim_message(PQerrorMessage(m_conn)));
    } else {
        std::string severity = field(PG_DIAG_SEVERITY);
        message = (severity.empty() ? "ERROR" : severity) + ":  " + primary;
        if (std::string d = field(PG_DIAG_MESSAGE_DETAIL); !d.empty()) message += "\nDETAIL:  " + d;
        if (std::string h = field(PG_DIAG_MESSAGE_HINT); !h.empty()) message += "\nHINT:  " + h;
    }
    std::string state = field(PG_DIAG_SQLSTATE);
    // An error from a lost connection may come without an SQLSTATE; 08006 marks it as a connection
    // failure.
    if (state.empty() && PQstatus(m_conn) == CONNECTION_BAD) state = "08006";
    throw sql_error(message, state, original_sql);
}

void connection::run(const std::string& sql) { execute(sql, {}, {}, sql); }

// At depth 0 this opens the real transaction; at depth 1 it sets varnel_sp_1 and the depth becomes
// 2. The count rises only after the statement succeeded, so a failure leaves it unchanged.
void connection::StartTransaction()
{
    check_open();
    if (m_depth == 0)
        run("BEGIN");
    else
        run("SAVEPOINT varnel_sp_" + std::to_string(m_depth));
    ++m_depth;
}

// Does nothing without an open transaction. An inner level only releases its savepoint,
// varnel_sp_1 at depth 2, and its work still depends on the outer COMMIT. If the release fails the
// depth is unchanged, so Rollback can still undo that level.
void connection::Commit()
{
    if (m_depth == 0 || !m_conn) return;
    if (m_depth > 1) {
        run("RELEASE SAVEPOINT varnel_sp_" + std::to_string(m_depth - 1));
        --m_depth;
        return;
    }
    bool failed = PQtransactionStatus(m_conn) == PQTRANS_INERROR;
    // Cleared before the final statement, so the count is 0 even if that statement raises an
    // error.
    m_depth = 0;
    if (failed) {
        // The server would answer COMMIT with a silent rollback; say so instead.
        try {
            run("ROLLBACK");
        } catch (const sql_error&) {
        }
        throw sql_error("ERROR:  the transaction was rolled back because a statement in it failed",
                        "25P02", "COMMIT");
    }
    run("COMMIT");
}

void connection::Rollback()
{
    if (m_depth == 0 || !m_conn) return;
    // The lowered depth is also the savepoint's number: from 2 to 1, hence varnel_sp_1. ROLLBACK
    // TO keeps the savepoint itself, so it is released as well.
    --m_depth;
    if (m_depth > 0) {
        std::string name = "varnel_sp_" + std::to_string(m_depth);
        run("ROLLBACK TO SAVEPOINT " + name);
        run("RELEASE SAVEPOINT " + name);
        return;
    }
    run("ROLLBACK");
}

transaction::transaction(connection& c) : m_connection(c)
{
    m_connection.StartTransaction();
    // The depth after the start is this object's own level, by which commit and rollback recognise
    // it.
    m_depth = m_connection.transaction_depth();
}

transaction::~transaction()
{
    if (m_done) return;
    try {
        rollback();
    } catch (...) {
        // the server ends what a lost connection left open
    }
}

void transaction::commit()
{
    if (m_done) return;
    // Commit works on the deepest level, so going on here would end the inner one instead. A depth
    // already below m_depth means this level was ended elsewhere, and nothing is sent.
    if (m_connection.transaction_depth() > m_depth)
        throw error("A transaction started inside this one is still open");
    if (m_connection.transaction_depth() == m_depth) m_connection.Commit();
    m_done = true;
}

void transaction::rollback()
{
    if (m_done) return;
    // Marked first, so that the destructor does not try again after a rollback that raised an
    // error.
    m_done = true;
    // whatever was started inside this one goes with it
    while (m_connection.Connected() && m_connection.transaction_depth() >= m_depth)
        m_connection.Rollback();
}

}  // namespace runtime::db
