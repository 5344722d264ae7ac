#pragma once
// The fiscal documents' XML. A document is a tree of groups named by the layout's tags; each
// group has a table of its tags (in the layout's order, with occurrence and format) and the
// writer walks the tables, so the layout's order holds whatever order the values were set in.
// The reader fills the tree back from a text. Texts from outside are parsed with network access,
// DTDs and entities off, and a document that declares a DOCTYPE is refused.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/datetime.h"

struct _xmlDoc;

namespace fiscal::xml {

// A text that is no acceptable XML, or a document that does not fit its table.
class xml_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class kind {
    text,       // trimmed text
    number,     // whole number, left-padded with zeros to `width` when given
    decimal,    // "." and exactly `places` decimals
    date,       // AAAA-MM-DD
    date_time,  // AAAA-MM-DDThh:mm:ss and the local UTC offset (-03:00)
    time,       // hh:mm:ss
    group,      // a child group with its own table
};

struct group_table;

struct tag_rule {
    std::string tag{};
    kind type = kind::text;
    int min = 0;  // 0 optional, 1 required
    int max = 1;  // 0: no limit
    int width = 0;
    int places = 0;
    const group_table* group = nullptr;
};

struct group_table {
    std::string tag{};
    std::string ns{};  // written as xmlns on the element; empty: the parent's
    std::vector<std::string> attributes{};
    std::vector<tag_rule> tags{};
};

// One group of a document and everything under it.
class group {
public:
    explicit group(const group_table& table);
    ~group();
    group(group&&) noexcept;
    group& operator=(group&&) noexcept;
    group(const group& other);
    group& operator=(const group& other);

    const group_table& table() const { return *m_table; }
    const std::string& tag() const { return m_table->tag; }

    void set_attribute(std::string_view name, std::string_view value);
    std::string attribute(std::string_view name) const;

    // Values. index is the occurrence; index == count() appends one.
    void set_text(std::string_view tag, std::string_view value, int index = 0);
    void set_number(std::string_view tag, long long value, int index = 0);
    void set_decimal(std::string_view tag, double value, int index = 0);
    void set_date(std::string_view tag, TDateTime value, int index = 0);
    void set_date_time(std::string_view tag, TDateTime value, int index = 0);
    void set_time(std::string_view tag, TDateTime value, int index = 0);

    // The text as it will be written; empty when the occurrence is missing.
    std::string text(std::string_view tag, int index = 0) const;
    // Typed readings of a value; a missing value is 0, a text that is no such value raises.
    long long number(std::string_view tag, int index = 0) const;
    double decimal(std::string_view tag, int index = 0) const;
    TDateTime date(std::string_view tag, int index = 0) const;  // also date_time and time

    // Occurrences of a value or a group.
    int count(std::string_view tag) const;
    void remove(std::string_view tag);

    // Groups: the first occurrence, made when missing; a new occurrence at the end; an existing
    // occurrence or null.
    group& child(std::string_view tag);
    group& add(std::string_view tag);
    const group* find(std::string_view tag, int index = 0) const;
    group* find(std::string_view tag, int index = 0);

    // No attribute and no value anywhere below.
    bool empty() const;
    bool operator==(const group& other) const;

private:
    struct slot;
    int position(std::string_view tag, bool want_group) const;
    void put(std::string_view tag, std::string value, int index);
    friend struct engine;

    const group_table* m_table;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<slot> m_slots;
};

// The document as UTF-8 text with the XML declaration and no added blanks. Optional values
// that are empty and optional groups with nothing in them are left out.
std::string write(const group& root);
// The document read back into a tree of the table; elements the tables do not name are
// skipped. Raises xml_error when the text is not XML, declares a DOCTYPE, or its root is not
// the table's tag.
group read(const group_table& root, std::string_view xml);
// The same with the table that pick gives for the root's name, from one parse; pick may raise.
group read(std::string_view xml, const std::function<const group_table&(const std::string& root)>& pick);

// Formatting of one value as the writer does it (also for callers that build XML by hand).
std::string format_decimal(double value, int places);
std::string format_date(TDateTime value);
std::string format_date_time(TDateTime value);  // with the local UTC offset at that instant
std::string format_time(TDateTime value);

// Parsing and serialising shared by the signer and the validator.
struct doc_free {
    void operator()(_xmlDoc* doc) const;
};
using doc_ptr = std::unique_ptr<_xmlDoc, doc_free>;
doc_ptr parse_untrusted(std::string_view xml);
std::string serialize(_xmlDoc* doc);

}  // namespace fiscal::xml
