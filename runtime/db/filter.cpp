/*
 * Turns the text of a filter into a tree of conditions and tests rows against it. The parser reads
 * one token ahead and descends from OR through AND and NOT to single comparisons, looking up each
 * field name in the data set as it goes. The finished tree holds field indexes and literal values,
 * so matching a row needs neither the text nor the parser, but the row must have its cells in the
 * field order seen at parsing. Evaluation walks the tree for each row, and comparisons go through
 * compare_values, which picks the way to compare from the types of both values.
 */
#include "runtime/db/filter.h"

#include <cctype>

#include "runtime/db/error.h"
#include "runtime/db/values.h"

namespace runtime::db {

using namespace detail;

namespace {

bool numeric(value_kind k)
{
    return k == value_kind::integer || k == value_kind::floating || k == value_kind::decimal;
}

bool temporal(value_kind k)
{
    return k == value_kind::date || k == value_kind::time || k == value_kind::date_time;
}

// Gives -1, 0 or 1 using only "<", so it serves numbers, strings, dates and booleans alike.
template <class T> int order(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

// The tests run from the most specific pair of kinds to the most general, and the first that fits
// decides. Only two texts, or kinds without a rule of their own, reach the byte comparison at the
// end.
int compare_values(const value& a, const value& b, bool case_insensitive)
{
    // False sorts before true, so a null comes before a value, and two nulls count as equal.
    if (a.IsNull() || b.IsNull()) return order(!a.IsNull(), !b.IsNull());
    value_kind ka = kind_of(a.type), kb = kind_of(b.type);
    // Two integers are compared as 64-bit numbers, because a double cannot tell neighbouring
    // values apart above 2^53.
    if (ka == value_kind::integer && kb == value_kind::integer)
        return order(a.AsLargeInt(), b.AsLargeInt());
    // One numeric side is enough: the text '12' against an integer field is read as the number 12.
    // Decimals are also compared as doubles here.
    if (numeric(ka) || numeric(kb)) {
        if (temporal(ka) || temporal(kb)) return order(a.AsDateTime(), b.AsDateTime());
        return order(a.AsFloat(), b.AsFloat());
    }
    if (temporal(ka) || temporal(kb)) return order(a.AsDateTime(), b.AsDateTime());
    if (ka == value_kind::boolean || kb == value_kind::boolean)
        return order(a.AsBoolean(), b.AsBoolean());
    // The flag matters only for this last kind of comparison; numbers, dates and booleans are
    // decided above.
    if (case_insensitive) return order(lower_ascii(*a.text), lower_ascii(*b.text));
    return order(*a.text, *b.text);
}

// One condition of the tree. AND and OR use both children, NOT only the left one, and the
// comparing kinds use the operands a and b instead; the two null tests read only a.
struct filter_expression::node {
    enum kind_t { op_and, op_or, op_not, op_compare, op_like, op_is_null, op_is_not_null } kind;
    std::string op;  // for op_compare
    std::unique_ptr<node> left, right;
    // operands of a comparison: a field (index >= 0) or a literal
    struct operand {
        // An index of 0 or more means the value comes from the row and the literal is ignored; -1
        // means the literal counts.
        int field = -1;
        TFieldType type = ftUnknown;
        value literal;
    } a, b;
};

namespace {

using node = filter_expression::node;

struct token {
    enum kind_t { end, ident, number, text, symbol } kind = end;
    std::string s;
};

// Recursive descent with a single token of lookahead in m_tok. Each parse method starts with its
// first token already in m_tok and leaves the first token it did not use there. The parser keeps
// references to the text and the data set, so it must not outlive them.
class parser {
public:
    parser(const std::string& text, dataset& ds) : m_text(text), m_ds(ds) { advance(); }

    std::unique_ptr<node> parse()
    {
        auto n = parse_or();
        // Anything left after a complete condition is an error, as the "5" in "a = 1 5".
        if (m_tok.kind != token::end) fail("unexpected '" + m_tok.s + "'");
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& why)
    {
        throw error("Invalid filter expression \"" + m_text + "\": " + why);
    }

    bool keyword(const char* k) const { return m_tok.kind == token::ident && iequals(m_tok.s, k); }

    // Reads the next token into m_tok and moves m_p past it. At the end of the text the token
    // keeps its default kind, end.
    void advance()
    {
        const std::string& t = m_text;
        while (m_p < t.size() && std::isspace(static_cast<unsigned char>(t[m_p]))) ++m_p;
        m_tok = token{};
        if (m_p >= t.size()) return;
        char c = t[m_p];
        auto digit = [&](std::size_t i) { return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); };
        if (c == '\'') {
            std::string s;
            ++m_p;
            while (true) {
                if (m_p >= t.size()) fail("unterminated text");
                if (t[m_p] == '\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    if (m_p + 1 < t.size() && t[m_p + 1] == '\'') {
                        s += '\'';
                        m_p += 2;
                        continue;
                    }
                    ++m_p;
                    break;
                }
                s += t[m_p++];
            }
            m_tok = {token::text, s};
        } else if (digit(m_p) || ((c == '-' || c == '+') && digit(m_p + 1) && m_expect_operand)) {
            std::size_t start = m_p++;
            bool sep = false;
            // Accepts one decimal separator, point or comma, and only with a digit after it. "1,5"
            // becomes 1.5, while in "1.5.2" the second point ends the number.
            while (digit(m_p) || (!sep && (t[m_p] == '.' || t[m_p] == ',') && digit(m_p + 1))) {
                if (t[m_p] == '.' || t[m_p] == ',') sep = true;
                ++m_p;
            }
            // Stops "12abc" from being read as the number 12 followed by a name; the message
            // quotes "12a".
            if (m_p < t.size() && (std::isalpha(static_cast<unsigned char>(t[m_p])) || t[m_p] == '_'))
                fail("'" + t.substr(start, m_p + 1 - start) + "' is not a number");
            std::string s = t.substr(start, m_p - start);
            for (char& ch : s)
                if (ch == ',') ch = '.';
            if (s.front() == '+') s.erase(0, 1);
            m_tok = {token::number, s};
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            std::size_t start = m_p;
            // Points are part of a name, and bytes from 0x80 up let UTF-8 letters through.
            while (m_p < t.size() && (std::isalnum(static_cast<unsigned char>(t[m_p])) || t[m_p] == '_' ||
                                      t[m_p] == '.' || static_cast<unsigned char>(t[m_p]) >= 0x80))
                ++m_p;
            m_tok = {token::ident, t.substr(start, m_p - start)};
        } else if (c == '[' || c == '"') {
            char close = c == '[' ? ']' : '"';
            auto end = t.find(close, m_p + 1);
            if (end == std::string::npos) fail("unterminated field name");
            m_tok = {token::ident, t.substr(m_p + 1, end - m_p - 1)};
            m_p = end + 1;
            m_quoted_ident = true;
            return;
        } else {
            // The pairs are tried before the single signs, otherwise "<=" would be read as "<" and
            // then "=".
            static const char* two[] = {"<>", "<=", ">=", "!="};
            for (const char* s : two)
                if (t.compare(m_p, 2, s) == 0) {
                    m_tok = {token::symbol, s};
                    m_p += 2;
                    return;
                }
            if (std::string("=<>()").find(c) == std::string::npos) fail(std::string("unexpected '") + c + "'");
            m_tok = {token::symbol, std::string(1, c)};
            ++m_p;
        }
        m_quoted_ident = false;
    }

    // OR binds loosest. The loop makes the tree lean left: "a OR b OR c" becomes (a OR b) OR c.
    std::unique_ptr<node> parse_or()
    {
        auto left = parse_and();
        while (keyword("or")) {
            m_expect_operand = true;
            advance();
            auto n = std::make_unique<node>();
            n->kind = node::op_or;
            n->left = std::move(left);
            n->right = parse_and();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<node> parse_and()
    {
        auto left = parse_not();
        while (keyword("and")) {
            m_expect_operand = true;
            advance();
            auto n = std::make_unique<node>();
            n->kind = node::op_and;
            n->left = std::move(left);
            n->right = parse_not();
            left = std::move(n);
        }
        return left;
    }

    // NOT covers the whole comparison after it but binds tighter than AND: "NOT a = 1 AND b = 2"
    // means (NOT a = 1) AND b = 2.
    std::unique_ptr<node> parse_not()
    {
        if (keyword("not")) {
            m_expect_operand = true;
            advance();
            auto n = std::make_unique<node>();
            n->kind = node::op_not;
            n->left = parse_not();
            return n;
        }
        // A parenthesis opens a whole condition, not an operand, so "(a) = 1" is rejected.
        if (m_tok.kind == token::symbol && m_tok.s == "(") {
            m_expect_operand = true;
            advance();
            auto n = parse_or();
            if (!(m_tok.kind == token::symbol && m_tok.s == ")")) fail("')' expected");
            m_expect_operand = false;
            advance();
            return n;
        }
        return parse_comparison();
    }

    node::operand parse_operand()
    {
        node::operand o;
        switch (m_tok.kind) {
        case token::number:
            // A number without a point becomes a 64-bit integer, so that comparing it with an
            // integer field stays exact; "2.0" becomes a float.
            o.literal = value(m_tok.s.find('.') == std::string::npos ? ftLargeint : ftFloat, m_tok.s);
            break;
        case token::text:
            o.literal = value(m_tok.s);
            break;
        case token::ident:
            // The bare word null is the null literal, while [null] is looked up as a field.
            if (!m_quoted_ident && iequals(m_tok.s, "null")) {
                o.literal = value();
                break;
            }
            if (field* f = m_ds.FindField(m_tok.s)) {
                o.field = f->Index();
                o.type = f->DataType();
                break;
            }
            // fail throws, so control does not run on into the default case.
            fail("field '" + m_tok.s + "' not found");
        default:
            fail("a field or a value expected");
        }
        m_expect_operand = false;
        advance();
        return o;
    }

    std::unique_ptr<node> parse_comparison()
    {
        auto n = std::make_unique<node>();
        n->a = parse_operand();
        if (keyword("is")) {
            advance();
            bool negate = false;
            if (keyword("not")) {
                negate = true;
                advance();
            }
            if (!keyword("null")) fail("NULL expected after IS");
            advance();
            n->kind = negate ? node::op_is_not_null : node::op_is_null;
            return n;
        }
        // NOT after an operand is accepted only as part of NOT LIKE, which becomes a NOT node
        // around a LIKE node.
        bool negate_like = false;
        if (keyword("not")) {
            negate_like = true;
            advance();
            if (!keyword("like")) fail("LIKE expected after NOT");
        }
        if (keyword("like")) {
            m_expect_operand = true;
            advance();
            n->kind = node::op_like;
            n->b = parse_operand();
            if (!negate_like) return n;
            auto neg = std::make_unique<node>();
            neg->kind = node::op_not;
            neg->left = std::move(n);
            return neg;
        }
        if (m_tok.kind != token::symbol || m_tok.s == "(" || m_tok.s == ")")
            fail("a comparison expected");
        n->kind = node::op_compare;
        // "!=" is stored as "<>", so evaluation knows just one spelling.
        n->op = m_tok.s == "!=" ? "<>" : m_tok.s;
        m_expect_operand = true;
        advance();
        n->b = parse_operand();
        return n;
    }

    const std::string& m_text;
    dataset& m_ds;
    std::size_t m_p = 0;
    token m_tok;
    bool m_expect_operand = true;
    bool m_quoted_ident = false;
};

value operand_value(const node::operand& o, const std::vector<std::optional<std::string>>& row)
{
    if (o.field >= 0) return value(o.type, row[static_cast<std::size_t>(o.field)]);
    return o.literal;
}

// Matches without recursion by remembering the last "%" and where its run ends. With "abcbd" and
// "a%bd", the first "b" fits but "c" is not "d", so the run grows to "bc" and the rest then fits.
// The comparison is by bytes and case counts.
bool like(std::string_view s, std::string_view p)
{
    // % any run, _ one character (one UTF-8 sequence)
    std::size_t si = 0, pi = 0, star_p = std::string_view::npos, star_s = 0;
    auto step = [&](std::size_t i) {
        std::size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        return n;
    };
    while (si < s.size()) {
        // Tested before the literal match, so a "%" in the pattern is a wildcard even when the
        // text has a "%" at that place.
        if (pi < p.size() && p[pi] == '%') {
            star_p = pi++;
            star_s = si;
        } else if (pi < p.size() && p[pi] == '_') {
            si += step(si);
            ++pi;
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++si;
            ++pi;
        } else if (star_p != std::string_view::npos) {
            // Mismatch after a "%": let its run take one more character and try the rest of the
            // pattern again. Going back to the latest "%" is enough, as an earlier one could gain
            // nothing more.
            pi = star_p + 1;
            star_s += step(star_s);
            si = star_s;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    // The text is used up, so what is left of the pattern may consist only of "%".
    return pi == p.size();
}

// AND and OR stop as soon as the left side decides, so a right side that would throw on unlike
// values is then not evaluated.
bool eval(const node& n, const std::vector<std::optional<std::string>>& row)
{
    switch (n.kind) {
    case node::op_and: return eval(*n.left, row) && eval(*n.right, row);
    case node::op_or: return eval(*n.left, row) || eval(*n.right, row);
    case node::op_not: return !eval(*n.left, row);
    case node::op_is_null: return operand_value(n.a, row).IsNull();
    case node::op_is_not_null: return !operand_value(n.a, row).IsNull();
    case node::op_like: {
        value a = operand_value(n.a, row), b = operand_value(n.b, row);
        if (a.IsNull() || b.IsNull()) return false;
        return like(kind_of(a.type) == value_kind::text ? *a.text : a.AsString(), b.AsString());
    }
    case node::op_compare: {
        value a = operand_value(n.a, row), b = operand_value(n.b, row);
        // A null on either side makes the comparison false, so "a = NULL" matches no row and IS
        // NULL is needed. Logic has two values here: NOT (a = 1) is true for a row whose a is
        // null.
        if (a.IsNull() || b.IsNull()) return false;
        int c = compare_values(a, b, false);
        if (n.op == "=") return c == 0;
        if (n.op == "<>") return c != 0;
        if (n.op == "<") return c < 0;
        if (n.op == "<=") return c <= 0;
        if (n.op == ">") return c > 0;
        // Only ">=" is left, since the parser lets no other sign through.
        return c >= 0;
    }
    }
    return false;
}

}  // namespace

filter_expression::filter_expression(const std::string& text, dataset& ds) : m_root(parser(text, ds).parse()) {}
// Defined here because unique_ptr needs the complete node type to delete the tree, and the header
// only declares it.
filter_expression::~filter_expression() = default;

bool filter_expression::matches(const std::vector<std::optional<std::string>>& row) const
{
    return eval(*m_root, row);
}

}  // namespace runtime::db
