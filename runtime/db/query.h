#pragma once
// A query bound to one connection: SQL added line by line, ":name" parameters sent as bound
// values (never written into the text), Open for a result read into memory, ExecSQL for a
// statement. The SQL goes to the server as written, with each ":name" replaced by "$n".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/connection.h"
#include "runtime/db/dataset.h"

namespace runtime::db {

// The lines of a statement.
class sql_lines {
public:
    void Add(std::string_view line);
    void Clear();
    int Count() const { return static_cast<int>(m_lines.size()); }
    const std::string& operator[](int i) const { return m_lines.at(static_cast<std::size_t>(i)); }
    std::string Text() const;          // lines joined by line feeds
    void Text(std::string_view text);  // split at line breaks
    std::uint64_t version() const { return m_version; }

private:
    std::vector<std::string> m_lines;
    std::uint64_t m_version = 0;
};

// One named parameter. Every setter gives the value in text; the server infers its type.
class param {
public:
    explicit param(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    TFieldType DataType() const { return m_value.type; }
    bool IsNull() const { return m_value.IsNull(); }

    void AsString(std::string_view v) { m_value = value(v); }
    void AsInteger(int v) { m_value = value(v); }
    void AsLargeInt(std::int64_t v) { m_value = value(v); }
    void AsFloat(double v) { m_value = value(v); }
    void AsCurrency(Currency v) { m_value = value(v); }
    void AsDateTime(TDateTime v) { m_value = value::date_time(v, ftDateTime); }
    void AsDate(TDateTime v) { m_value = value::date_time(v, ftDate); }
    void AsTime(TDateTime v) { m_value = value::date_time(v, ftTime); }
    void AsBoolean(bool v) { m_value = value::boolean(v); }
    void Clear() { m_value = value(m_value.type, std::nullopt); }
    void Value(const value& v) { m_value = v; }
    // The field's value with the field's type, a null staying null.
    void AssignField(const field& f) { m_value = f.Value(); }

    std::string AsString() const { return m_value.AsString(); }
    int AsInteger() const { return m_value.AsInteger(); }
    std::int64_t AsLargeInt() const { return m_value.AsLargeInt(); }
    double AsFloat() const { return m_value.AsFloat(); }
    Currency AsCurrency() const { return m_value.AsCurrency(); }
    TDateTime AsDateTime() const { return m_value.AsDateTime(); }
    bool AsBoolean() const { return m_value.AsBoolean(); }
    const value& Value() const { return m_value; }

private:
    std::string m_name;
    value m_value;
};

// A statement's text with its ":name" parameters replaced by "$1", "$2"... in order of first
// appearance; a name used again (case ignored) takes the same number. Quoted texts ('...',
// E'...', $tag$...$tag$), quoted identifiers, comments and "::" casts are left alone.
struct parsed_sql {
    std::string text;
    std::vector<std::string> names;
};
parsed_sql parse_parameters(std::string_view sql);

// Options the library sets on its queries; results are read-only whatever they say.
struct update_options {
    bool CheckReadOnly = true;
    bool UpdateChangedFields = true;
};

class query : public dataset {
public:
    query();
    explicit query(connection& c);
    explicit query(connection* c);
    ~query() override;

    sql_lines SQL;
    update_options UpdateOptions;

    connection* Connection() const { return m_connection; }
    void Connection(connection* c) { m_connection = c; }

    // Parameters of the current SQL text; values of names kept across a change of the text.
    int ParamCount();
    param& Params(int i);
    param& ParamByName(std::string_view name);  // throws when the text has no such parameter
    param* FindParam(std::string_view name);

    void Open() override;   // a statement that returns no rows fails
    void ExecSQL();         // runs a statement; a result set is discarded
    std::int64_t RowsAffected() const { return m_rows_affected; }

private:
    void sync_params();
    connection& ready_connection();
    connection::result_ptr run();

    connection* m_connection = nullptr;
    std::uint64_t m_parsed_version = ~std::uint64_t{0};
    parsed_sql m_parsed;
    std::vector<param> m_params;
    std::int64_t m_rows_affected = 0;
};

}  // namespace runtime::db
