#pragma once
// A PostgreSQL connection over libpq. Text is UTF-8 inside the program and travels in the
// connection's client character set. No login dialog: missing or wrong credentials make Open
// fail with libpq's or the server's message.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/text.h"

struct pg_conn;
struct pg_result;

namespace runtime::db {

struct connection_settings {
    std::string server;
    std::string port;
    std::string database;
    std::string user;
    std::string password;
    std::string application_name;
    std::string client_charset = "UTF8";  // "UTF8", "LATIN1" or "WIN1252"
};

class query;

class connection {
public:
    connection();
    explicit connection(connection_settings settings);
    ~connection();  // closes; an open transaction is rolled back by the server
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Read at every Open: a change takes effect at the next opening.
    connection_settings& settings() { return m_settings; }
    const connection_settings& settings() const { return m_settings; }

    // Exact decimals read as doubles (ftFloat) and timestamps as date-times (ftDateTime) on
    // queries opened from now on; off, decimals stay exact (ftBCD, ftFMTBcd) and timestamps
    // are ftTimeStamp.
    void type_mapping(bool on) { m_type_mapping = on; }
    bool type_mapping() const { return m_type_mapping; }

    void Open();
    void Close();  // nothing happens when closed
    bool Connected() const { return m_conn != nullptr; }

    // A transaction started inside an active one is a savepoint: its Commit releases it and
    // its Rollback undoes only what was done since. Commit and Rollback with none active do
    // nothing.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_depth > 0; }
    int transaction_depth() const { return m_depth; }

    code_page client_code_page() const { return m_code_page; }

private:
    friend class query;
    struct result_deleter { void operator()(pg_result* r) const; };
    using result_ptr = std::unique_ptr<pg_result, result_deleter>;

    // Runs one statement (UTF-8 text with $n parameters); throws sql_error on failure.
    result_ptr execute(const std::string& sql, const std::vector<std::optional<std::string>>& params,
                       const std::vector<bool>& binary, const std::string& original_sql);
    void run(const std::string& sql);
    void check_open() const;
    std::string to_client(std::string_view utf8) const;
    std::string from_client(std::string_view bytes) const;

    connection_settings m_settings;
    bool m_type_mapping = false;
    pg_conn* m_conn = nullptr;
    code_page m_code_page = code_page::utf8;
    int m_depth = 0;
};

// Rolls back in its destructor unless commit() ran. Inside another transaction it is a savepoint.
class transaction {
public:
    explicit transaction(connection& c);
    ~transaction();
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    void commit();
    void rollback();

private:
    connection& m_connection;
    int m_depth;
    bool m_done = false;
};

}  // namespace runtime::db
