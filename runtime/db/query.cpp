/*
 * Runs SQL with named parameters through libpq and loads a result into the in-memory data set. The
 * statement is kept as lines with a version number; whenever parameters are asked for or the
 * statement runs, a changed version leads to a new parse that turns ":name" into "$1", "$2" and so
 * on, keeping values already given. Both Open and ExecSQL go through run(), which checks the
 * connection, binds the values and notes the affected rows. Open then maps the column types,
 * converts each cell and hands structure and rows to the data set before activating it.
 */
#include "runtime/db/query.h"

#include <libpq-fe.h>

#include "runtime/db/error.h"
#include "runtime/db/values.h"

namespace runtime::db {

using namespace detail;

// ---- sql_lines -----------------------------------------------------------------------------

void sql_lines::Add(std::string_view line)
{
    m_lines.emplace_back(line);
    // Every change raises the version; without it the query would go on using the parameters of
    // the old text.
    ++m_version;
}

void sql_lines::Clear()
{
    m_lines.clear();
    ++m_version;
}

// Ends each line with a line feed, the last one too, so a "--" comment cannot swallow the line
// after it.
std::string sql_lines::Text() const
{
    std::string s;
    for (const auto& l : m_lines) {
        s += l;
        s += '\n';
    }
    return s;
}

// Splits at CR LF, a lone CR or a lone LF. A break at the very end adds no empty line: "a\n" gives
// one line, "a\n\n" gives "a" and an empty one.
void sql_lines::Text(std::string_view text)
{
    m_lines.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            m_lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) m_lines.emplace_back(text.substr(start));
    ++m_version;
}

// ---- parameters in the text ----------------------------------------------------------------

namespace {

bool ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9'); }
bool word_char(char c) { return ident_char(c) || c == '$' || static_cast<unsigned char>(c) >= 0x80; }

}  // namespace

// Copies the statement and replaces only names outside comments, strings, quoted identifiers and
// dollar quotes. A name used again, in whatever case, keeps its number: "a = :x OR b = :X" becomes
// "a = $1 OR b = $1" with one entry in names.
parsed_sql parse_parameters(std::string_view sql)
{
    parsed_sql out;
    std::string& t = out.text;
    t.reserve(sql.size());
    const std::size_t n = sql.size();
    std::size_t i = 0;
    // Copies from i up to end and moves i there, so each branch need only find where its stretch
    // ends.
    auto copy_until = [&](std::size_t end) {
        t.append(sql.substr(i, end - i));
        i = end;
    };
    while (i < n) {
        char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            std::size_t end = sql.find('\n', i);
            copy_until(end == std::string_view::npos ? n : end);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            std::size_t j = i + 2;
            int depth = 1;
            while (j < n && depth > 0) {
                if (sql[j] == '/' && j + 1 < n && sql[j + 1] == '*') {
                    ++depth;
                    j += 2;
                } else if (sql[j] == '*' && j + 1 < n && sql[j + 1] == '/') {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            copy_until(j);
        } else if (c == '\'') {
            // In E'...' a backslash escapes the next character, so \' does not end the string. The
            // E must stand alone: in nameE'...' it is the tail of a word.
            bool escapes = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                           (i < 2 || !word_char(sql[i - 2]));
            std::size_t j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == '\\') {
                    j += 2;
                } else if (sql[j] == '\'') {
                    if (j + 1 < n && sql[j + 1] == '\'') {
                        j += 2;
                    } else {
                        ++j;
                        break;
                    }
                } else {
                    ++j;
                }
            }
            // Skipping an escaped character can carry j one past the end when the text stops after
            // a backslash.
            copy_until(std::min(j, n));
        } else if (c == '"') {
            std::size_t j = i + 1;
            while (j < n) {
                if (sql[j] == '"') {
                    if (j + 1 < n && sql[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            copy_until(j);
        } else if (c == '$' && (i == 0 || !word_char(sql[i - 1]))) {
            // $tag$ ... $tag$ (a digit after "$" is a positional parameter, not a tag)
            std::size_t j = i + 1;
            while (j < n && ident_char(sql[j]) && !(j == i + 1 && sql[j] >= '0' && sql[j] <= '9')) ++j;
            if (j < n && sql[j] == '$' && (j == i + 1 || !(sql[i + 1] >= '0' && sql[i + 1] <= '9'))) {
                // The tag includes both dollar signs, so text opened with $a$ is closed by $a$ and
                // not by $$. If it is not closed, the rest of the statement is copied as it is.
                std::string_view tag = sql.substr(i, j - i + 1);
                std::size_t close = sql.find(tag, j + 1);
                copy_until(close == std::string_view::npos ? n : close + tag.size());
            } else {
                t += c;
                ++i;
            }
        } else if (c == ':') {
            // "::" is a type cast and is taken as a pair, otherwise the second colon in "x::int"
            // would start a parameter named int.
            if (i + 1 < n && sql[i + 1] == ':') {
                t += "::";
                i += 2;
            } else if (i + 1 < n && ident_start(sql[i + 1])) {
                std::size_t j = i + 1;
                while (j < n && ident_char(sql[j])) ++j;
                std::string name(sql.substr(i + 1, j - i - 1));
                // Numbers count from 1 as the server expects, which leaves 0 to mean that the name
                // is new.
                std::size_t number = 0;
                for (std::size_t k = 0; k < out.names.size(); ++k)
                    if (iequals(out.names[k], name)) number = k + 1;
                if (number == 0) {
                    out.names.push_back(name);
                    number = out.names.size();
                }
                t += '$';
                t += std::to_string(number);
                i = j;
            } else {
                t += c;
                ++i;
            }
        } else {
            t += c;
            ++i;
        }
    }
    return out;
}

// ---- query ---------------------------------------------------------------------------------

query::query() = default;
// Only the address is kept, so the connection must live as long as the query uses it.
query::query(connection& c) : m_connection(&c) {}
query::query(connection* c) : m_connection(c) {}
query::~query() = default;

// Brings the parameters in line with the current text. Values carry over by name, so changing the
// statement keeps those whose names remain. The list is replaced as a whole, so references and
// pointers to parameters taken before a change of the text must not be used after it.
void query::sync_params()
{
    if (m_parsed_version == SQL.version()) return;
    m_parsed = parse_parameters(SQL.Text());
    std::vector<param> fresh;
    fresh.reserve(m_parsed.names.size());
    for (const auto& name : m_parsed.names) {
        fresh.emplace_back(name);
        for (const auto& old : m_params)
            if (iequals(old.Name(), name)) fresh.back().Value(old.Value());
    }
    m_params = std::move(fresh);
    m_parsed_version = SQL.version();
}

int query::ParamCount()
{
    sync_params();
    return static_cast<int>(m_params.size());
}

param& query::Params(int i)
{
    sync_params();
    if (i < 0 || i >= static_cast<int>(m_params.size()))
        throw error("List index out of bounds (" + std::to_string(i) + ")");
    return m_params[static_cast<std::size_t>(i)];
}

param* query::FindParam(std::string_view name)
{
    sync_params();
    for (auto& p : m_params)
        if (iequals(p.Name(), name)) return &p;
    return nullptr;
}

param& query::ParamByName(std::string_view name)
{
    if (param* p = FindParam(name)) return *p;
    throw error("Parameter '" + std::string(name) + "' not found");
}

// Each run checks again, since the connection may have been closed since the last one.
connection& query::ready_connection()
{
    if (!m_connection) throw error("The query has no database connection (no default connection was set)");
    if (!m_connection->Connected()) throw error("The connection to the database is not open");
    return *m_connection;
}

connection::result_ptr query::run()
{
    connection& c = ready_connection();
    sync_params();
    // The text with its ":name" parameters goes to execute beside the rewritten one.
    std::string original = SQL.Text();
    // Only blanks and line breaks count as empty; a statement consisting of a comment passes this
    // test.
    bool blank = true;
    for (char ch : original)
        if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') blank = false;
    if (blank) throw error("The statement is empty");
    std::vector<std::optional<std::string>> values;
    values.reserve(m_params.size());
    for (const auto& p : m_params) {
        const value& v = p.Value();
        // Binary values are sent in the server's hex form: the bytes 0x41 0xFF become \x41ff.
        // Other values already have their canonical text, and null stays an empty optional.
        if (v.text && kind_of(v.type) == value_kind::binary) {
            static const char hex[] = "0123456789abcdef";
            std::string h = "\\x";
            for (unsigned char b : *v.text) {
                h += hex[b >> 4];
                h += hex[b & 15];
            }
            values.emplace_back(std::move(h));
        } else {
            values.push_back(v.text);
        }
    }
    auto r = c.execute(m_parsed.text, values, std::vector<bool>(values.size(), false), original);
    const char* tuples = PQcmdTuples(r.get());
    // libpq gives an empty string for commands that have no row count, and stoll would throw on
    // it.
    m_rows_affected = (tuples && *tuples) ? std::stoll(tuples) : 0;
    return r;
}

namespace {

struct column_type {
    TFieldType type;
    int size = 0;
    int precision = 0;
};

// Maps a server type and its modifier to a field type. With mapping on, decimals become floats and
// timestamps become plain date-times; wide selects the wide text types. Types not listed are shown
// as text.
column_type column_type_of(unsigned oid, int typmod, bool wide, bool mapping)
{
    // The modifier is 4 more than the declared length, so 24 means 20 characters. Below 4 no
    // length was declared and the size is 0.
    const int len = typmod >= 4 ? typmod - 4 : 0;
    switch (oid) {
    case 16: return {ftBoolean};
    case 17: return {ftBlob};
    case 18: return {wide ? ftFixedWideChar : ftFixedChar, 1};
    case 19: return {wide ? ftWideString : ftString, 63};
    case 20: return {ftLargeint};
    case 21: return {ftSmallint};
    case 23: return {ftInteger};
    case 26: return {ftLargeint};
    case 700: return {ftSingle};
    case 701: return {ftFloat};
    case 1042: return {wide ? ftFixedWideChar : ftFixedChar, len};
    case 1043: return {wide ? ftWideString : ftString, len};
    case 1082: return {ftDate};
    case 1083: case 1266: return {ftTime};
    case 1114: case 1184: return {mapping ? ftDateTime : ftTimeStamp};
    case 1700: {
        if (mapping) return {ftFloat};
        if (typmod < 4) return {ftFMTBcd, 0, 0};
        // The upper half holds the digits and the lower half the decimals: a modifier of 655366
        // less 4 is 10 * 65536 + 2, so precision 10 and scale 2, which fits ftBCD. More than 18
        // digits or 4 decimals needs ftFMTBcd.
        int precision = (len >> 16) & 0xffff, scale = len & 0xffff;
        return {precision <= 18 && scale <= 4 ? ftBCD : ftFMTBcd, scale, precision};
    }
    case 2950: return {ftGuid, 38};
    case 25: case 114: case 142: case 3802: return {wide ? ftWideMemo : ftMemo};
    default: return {wide ? ftWideString : ftString};
    }
}

std::string decode_bytea(std::string_view s)
{
    // Without the hex prefix the value is returned unchanged.
    if (s.size() < 2 || s[0] != '\\' || s[1] != 'x') return std::string(s);
    // Setting bit 0x20 turns "A" to "F" into lower case, so both cases give 10 to 15.
    auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    out.reserve((s.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < s.size(); i += 2)
        out += static_cast<char>(nib(s[i]) * 16 + nib(s[i + 1]));
    return out;
}

}  // namespace

void query::Open()
{
    // An open query keeps its rows; to see a changed statement or parameter it must be closed
    // first.
    if (Active()) return;
    auto r = run();
    // The statement has already run by now, so one without a result set has taken effect and set
    // the row count before this throws.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw error("The statement returns no result set");
    connection& c = *m_connection;
    // A borrowed pointer: r owns the result and must stay alive until all cells are copied.
    pg_result* res = r.get();
    const int ncols = PQnfields(res), nrows = PQntuples(res);
    const bool wide = c.client_code_page() == code_page::utf8;

    field_defs defs;
    std::vector<value_kind> kinds;
    std::vector<bool> trim;
    for (int col = 0; col < ncols; ++col) {
        std::string name = c.from_client(PQfname(res, col));
        // Field names must differ for lookup by name, so repeats are numbered: three columns named
        // id become id, id_1 and id_2.
        if (defs.IndexOf(name) >= 0) {
            int k = 1;
            while (defs.IndexOf(name + "_" + std::to_string(k)) >= 0) ++k;
            name.append("_").append(std::to_string(k));
        }
        column_type ct = column_type_of(PQftype(res, col), PQfmod(res, col), wide, c.type_mapping());
        field_def& d = defs.Add(name, ct.type, ct.size);
        d.Precision = ct.precision;
        // Kind and trimming are settled once per column, not again for each cell.
        kinds.push_back(kind_of(ct.type));
        trim.push_back(ct.type == ftString || ct.type == ftFixedChar || ct.type == ftWideString ||
                       ct.type == ftFixedWideChar);
    }

    std::vector<row> data(static_cast<std::size_t>(nrows));
    for (int i = 0; i < nrows; ++i) {
        row& rw = data[static_cast<std::size_t>(i)];
        rw.resize(static_cast<std::size_t>(ncols));
        for (int col = 0; col < ncols; ++col) {
            // The cell stays an empty optional, which keeps null distinct from an empty text.
            if (PQgetisnull(res, i, col)) continue;
            // Only a view into the result's memory; the conversion below makes the copy that is
            // kept.
            std::string_view raw(PQgetvalue(res, i, col), static_cast<std::size_t>(PQgetlength(res, i, col)));
            auto k = kinds[static_cast<std::size_t>(col)];
            std::string v = k == value_kind::text     ? c.from_client(raw)
                            : k == value_kind::binary ? decode_bytea(raw)
                                                      : std::string(raw);
            // Text values come back without trailing blanks (char(n) padding and all).
            if (trim[static_cast<std::size_t>(col)]) v = trim_right_blanks(std::move(v));
            rw[static_cast<std::size_t>(col)] = std::move(v);
        }
    }
    // Rows need the structure first, and activating comes last. All conversion is done by now, so
    // an exception in the loops leaves the data set closed with its old structure.
    set_structure(defs);
    set_rows(std::move(data));
    activate();
}

// Discards any result rows; the count of affected rows stays from run().
void query::ExecSQL() { run(); }

}  // namespace runtime::db
