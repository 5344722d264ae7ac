#pragma once
// Failures of the database layer. The text of every exception is what the user is to read: the
// server's or libpq's own message for server errors, a plain description for misuse.
#include <stdexcept>
#include <string>

namespace runtime::db {

// Misuse of a connection, query or data set (no connection, unknown field or parameter, a data
// set in the wrong state, a value that does not convert).
class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refused by the server or lost on the way: what() is the server's (or libpq's) message.
class sql_error : public error {
public:
    sql_error(const std::string& message, std::string sqlstate = {}, std::string query = {})
        : error(message), m_sqlstate(std::move(sqlstate)), m_query(std::move(query)) {}
    const std::string& sqlstate() const noexcept { return m_sqlstate; }
    const std::string& query() const noexcept { return m_query; }

private:
    std::string m_sqlstate;
    std::string m_query;
};

}  // namespace runtime::db
