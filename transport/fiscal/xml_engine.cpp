/*
 * Builds, reads back and compares XML documents held as trees of groups whose shape comes from
 * tables. A setter turns its value into the final text and stores it in the slot with the same
 * index as the tag's rule, so m_slots runs parallel to the table's tags. Writing walks the table
 * and the slots together, builds a libxml2 tree and ends in serialize. Reading goes through
 * parse_untrusted, checks the root against the table and then fills the slots recursively. A group
 * keeps only a pointer to its table, so the table must outlive each tree made from it.
 */
#include "transport/fiscal/xml_engine.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>

#include "runtime/format.h"
#include "runtime/strutils.h"
#include "runtime/xml.h"

namespace fiscal::xml {

// The occurrences of one tag. A slot uses groups when the tag's rule is of the group kind and
// texts otherwise. Child groups are held by pointer, so a reference returned by add stays good
// while more siblings are appended.
struct group::slot {
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<group>> groups;
};

namespace {


// Characters XML 1.0 cannot carry are dropped; the layout wants no blanks at either end.
std::string clean_text(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // Without the cast, the bytes of UTF-8 letters would be negative where char is signed,
        // fall below 0x20 and be dropped.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        out += c;
    }
    return Trim(out);
}

std::string two(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// The whole view has to be consumed: "05" gives 5, while "5x" and an empty view fail.
bool parse_int(std::string_view s, int& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// ---- group ----

group::group(const group_table& table) : m_table(&table), m_slots(table.tags.size()) {}
// The destructor and the moves are defaulted here, not in the header, because slot is complete
// only in this file and the vector of slots needs the full type.
group::~group() = default;
group::group(group&&) noexcept = default;
group& group::operator=(group&&) noexcept = default;

// A deep copy: each child group is cloned recursively, so the two trees share nothing but the
// tables they point to.
group::group(const group& other)
    : m_table(other.m_table), m_attributes(other.m_attributes), m_slots(other.m_slots.size())
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].texts = other.m_slots[i].texts;
        for (const auto& g : other.m_slots[i].groups)
            m_slots[i].groups.push_back(std::make_unique<group>(*g));
    }
}

// The copy is made in full before it is moved in, so an exception while copying leaves this group
// as it was.
group& group::operator=(const group& other)
{
    if (this != &other)
        *this = group(other);
    return *this;
}

// Gives the index shared by the table's tags and m_slots. An unknown tag, or one used as the wrong
// sort (a value asked of a group or the reverse), is a programming error and raises logic_error,
// not xml_error. Callers can therefore index m_slots with the result unchecked.
int group::position(std::string_view tag, bool want_group) const
{
    for (std::size_t i = 0; i < m_table->tags.size(); ++i) {
        const tag_rule& r = m_table->tags[i];
        if (r.tag != tag)
            continue;
        if ((r.type == kind::group) != want_group)
            throw std::logic_error("A tag " + r.tag + " do grupo " + m_table->tag + " não é " +
                                   (want_group ? "um grupo" : "um valor"));
        return static_cast<int>(i);
    }
    throw std::logic_error("A tag " + std::string(tag) + " não pertence ao grupo " + m_table->tag);
}

// Only names listed in the table are accepted. Setting the same name again replaces the value, so
// this method does not create duplicates.
void group::set_attribute(std::string_view name, std::string_view value)
{
    bool known = false;
    for (const auto& a : m_table->attributes)
        known = known || a == name;
    if (!known)
        throw std::logic_error("O atributo " + std::string(name) + " não pertence ao grupo " +
                               m_table->tag);
    for (auto& [n, v] : m_attributes)
        if (n == name) {
            v = clean_text(value);
            return;
        }
    m_attributes.emplace_back(std::string(name), clean_text(value));
}

std::string group::attribute(std::string_view name) const
{
    for (const auto& [n, v] : m_attributes)
        if (n == name)
            return v;
    return {};
}

// The last step of the value setters. The index may replace an existing occurrence or append
// directly after the last one; with two occurrences, 0 and 1 replace, 2 appends and 3 raises.
// Occurrences thus have no gaps.
void group::put(std::string_view tag, std::string value, int index)
{
    slot& s = m_slots[static_cast<std::size_t>(position(tag, false))];
    if (index < 0 || index > static_cast<int>(s.texts.size()))
        throw std::out_of_range("Ocorrência " + std::to_string(index) + " da tag " +
                                std::string(tag) + " fora da lista");
    if (index == static_cast<int>(s.texts.size()))
        s.texts.push_back(std::move(value));
    else
        s.texts[static_cast<std::size_t>(index)] = std::move(value);
}

// Only a number rule with a width pads, and only text made wholly of digits: with width 8, "123"
// becomes "00000123". Longer text is kept whole, and empty text stays empty, so an optional tag
// can still be left out by the writer.
void group::set_text(std::string_view tag, std::string_view value, int index)
{
    const tag_rule& r = m_table->tags[static_cast<std::size_t>(position(tag, false))];
    std::string text = clean_text(value);
    // A code of fixed width ("cCT", "serie") keeps its leading zeros whatever the caller held.
    if (r.type == kind::number && r.width > 0 && !text.empty() &&
        static_cast<int>(text.size()) < r.width &&
        text.find_first_not_of("0123456789") == std::string::npos)
        text.insert(0, static_cast<std::size_t>(r.width) - text.size(), '0');
    put(tag, std::move(text), index);
}

// Passing through set_text gives numbers the same zero padding. A negative one is not padded,
// because its sign is not a digit.
void group::set_number(std::string_view tag, long long value, int index)
{
    set_text(tag, std::to_string(value), index);
}

// The number of decimals comes from the tag's rule, so with places 2 a value of 12.5 is stored as
// "12.50". Reading it back gives the rounded value, not the original double.
void group::set_decimal(std::string_view tag, double value, int index)
{
    const tag_rule& r = m_table->tags[static_cast<std::size_t>(position(tag, false))];
    put(tag, format_decimal(value, r.places), index);
}

void group::set_date(std::string_view tag, TDateTime value, int index)
{
    put(tag, format_date(value), index);
}

void group::set_date_time(std::string_view tag, TDateTime value, int index)
{
    put(tag, format_date_time(value), index);
}

void group::set_time(std::string_view tag, TDateTime value, int index)
{
    put(tag, format_time(value), index);
}

std::string group::text(std::string_view tag, int index) const
{
    const slot& s = m_slots[static_cast<std::size_t>(position(tag, false))];
    if (index < 0 || index >= static_cast<int>(s.texts.size()))
        return {};
    return s.texts[static_cast<std::size_t>(index)];
}

// A missing or empty value reads as 0, but text left over after the digits raises: "12.0" is not
// accepted here. A number too large for long long raises as well.
long long group::number(std::string_view tag, int index) const
{
    const std::string t = text(tag, index);
    if (t.empty())
        return 0;
    long long v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw xml_error("Valor inválido na tag " + std::string(tag) + ": " + t);
    return v;
}

// from_chars ignores the locale, so the point is the decimal separator whatever the program's
// settings; "12,5" stops at the comma and raises.
double group::decimal(std::string_view tag, int index) const
{
    const std::string t = text(tag, index);
    if (t.empty())
        return 0;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw xml_error("Valor inválido na tag " + std::string(tag) + ": " + t);
    return v;
}

// Reads the three forms the date setters write. "2024-03-05" returns at the end of the date part;
// "2024-03-05T14:30:00-03:00" goes on to the clock and disregards the offset; "14:30:00" does not
// have dashes at positions 4 and 7, so it skips the date part and leaves the day at 0.
TDateTime group::date(std::string_view tag, int index) const
{
    const std::string t = text(tag, index);
    if (t.empty())
        return 0;
    const auto bad = [&] { return xml_error("Data inválida na tag " + std::string(tag) + ": " + t); };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::string_view rest = t;
    TDateTime result = 0;
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
        if (!parse_int(rest.substr(0, 4), y) || !parse_int(rest.substr(5, 2), mo) ||
            !parse_int(rest.substr(8, 2), d) || !TryEncodeDate(y, mo, d, result))
            throw bad();
        rest.remove_prefix(10);
        if (rest.empty())
            return result;
        if (rest[0] != 'T')
            throw bad();
        rest.remove_prefix(1);
    }
    // hh:mm:ss; the UTC offset or fraction after it is not part of the clock time.
    TDateTime clock = 0;
    if (rest.size() < 8 || rest[2] != ':' || rest[5] != ':' || !parse_int(rest.substr(0, 2), h) ||
        !parse_int(rest.substr(3, 2), mi) || !parse_int(rest.substr(6, 2), s) ||
        !TryEncodeTime(h, mi, s, 0, clock))
        throw bad();
    // TDateTime counts days, with the time as a fraction: 12:00:00 adds 0.5. For a time alone the
    // result is just that fraction.
    return result + clock;
}

// Searches the table itself instead of calling position, because both values and groups may be
// counted and position insists on one of the two.
int group::count(std::string_view tag) const
{
    for (std::size_t i = 0; i < m_table->tags.size(); ++i)
        if (m_table->tags[i].tag == tag)
            return static_cast<int>(m_table->tags[i].type == kind::group ? m_slots[i].groups.size()
                                                                         : m_slots[i].texts.size());
    throw std::logic_error("A tag " + std::string(tag) + " não pertence ao grupo " + m_table->tag);
}

// Drops all occurrences of the tag, values or groups alike. References and pointers obtained
// earlier from child, add or find for this tag are no longer valid afterwards.
void group::remove(std::string_view tag)
{
    for (std::size_t i = 0; i < m_table->tags.size(); ++i)
        if (m_table->tags[i].tag == tag) {
            m_slots[i] = slot{};
            return;
        }
    throw std::logic_error("A tag " + std::string(tag) + " não pertence ao grupo " + m_table->tag);
}

// Repeated calls return the same first occurrence, so code filling a single group can call this
// for each field. Use add where a new occurrence is wanted each time.
group& group::child(std::string_view tag)
{
    if (group* g = find(tag))
        return *g;
    return add(tag);
}

// The new group takes its table from the tag's rule, which is what ties the nested tables
// together. The rule's max is not checked here.
group& group::add(std::string_view tag)
{
    const auto i = static_cast<std::size_t>(position(tag, true));
    const tag_rule& r = m_table->tags[i];
    if (!r.group)
        throw std::logic_error("A tag " + r.tag + " não tem tabela de grupo");
    m_slots[i].groups.push_back(std::make_unique<group>(*r.group));
    return *m_slots[i].groups.back();
}

const group* group::find(std::string_view tag, int index) const
{
    const slot& s = m_slots[static_cast<std::size_t>(position(tag, true))];
    if (index < 0 || index >= static_cast<int>(s.groups.size()))
        return nullptr;
    return s.groups[static_cast<std::size_t>(index)].get();
}

// Shares the const search. Casting const away is valid because this overload runs only on a group
// that is not const.
group* group::find(std::string_view tag, int index)
{
    return const_cast<group*>(static_cast<const group*>(this)->find(tag, index));
}

// Children are examined recursively, so a group that child or add created and nobody filled still
// counts as empty.
bool group::empty() const
{
    if (!m_attributes.empty())
        return false;
    for (const slot& s : m_slots) {
        if (!s.texts.empty())
            return false;
        for (const auto& g : s.groups)
            if (!g->empty())
                return false;
    }
    return true;
}

// Both sides must point to the same table object; two tables with equal contents do not match. The
// order of repeated values and groups matters, unlike that of the attributes.
bool group::operator==(const group& other) const
{
    if (m_table != other.m_table || m_slots.size() != other.m_slots.size())
        return false;
    // Attribute order carries nothing.
    if (m_attributes.size() != other.m_attributes.size())
        return false;
    for (const auto& [n, v] : m_attributes)
        if (other.attribute(n) != v)
            return false;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const slot& a = m_slots[i];
        const slot& b = other.m_slots[i];
        if (a.texts != b.texts || a.groups.size() != b.groups.size())
            return false;
        for (std::size_t j = 0; j < a.groups.size(); ++j)
            if (!(*a.groups[j] == *b.groups[j]))
                return false;
    }
    return true;
}

// ---- writer and reader ----

struct engine {
    // Appends the group's contents to an element the caller has already created, going through
    // tags in table order whatever order they were set in. The recursion is what writes nested
    // groups.
    static void write_group(const group& g, xmlNode* element)
    {
        const group_table& t = *g.m_table;
        // The namespace is set before any child is created, since xmlNewChild without a namespace
        // gives the child its parent's. A table with an empty ns therefore inherits, and nothing
        // is redeclared on its element.
        if (!t.ns.empty())
            xmlSetNs(element, xmlNewNs(element, reinterpret_cast<const xmlChar*>(t.ns.c_str()), nullptr));
        // Attributes in the table's order.
        for (const std::string& name : t.attributes) {
            const std::string value = g.attribute(name);
            if (!value.empty())
                xmlNewProp(element, reinterpret_cast<const xmlChar*>(name.c_str()),
                           reinterpret_cast<const xmlChar*>(value.c_str()));
        }
        for (std::size_t i = 0; i < t.tags.size(); ++i) {
            const tag_rule& r = t.tags[i];
            const auto& s = g.m_slots[i];
            const auto* tag = reinterpret_cast<const xmlChar*>(r.tag.c_str());
            if (r.type == kind::group) {
                for (const auto& child : s.groups) {
                    // Only optional groups are left out when empty. A required one that was added
                    // is written even with nothing in it; one never added is not written at all.
                    if (r.min == 0 && child->empty())
                        continue;
                    write_group(*child, xmlNewChild(element, nullptr, tag, nullptr));
                }
                continue;
            }
            for (const std::string& text : s.texts) {
                if (r.min == 0 && text.empty())
                    continue;
                xmlNode* e = xmlNewChild(element, nullptr, tag, nullptr);
                // xmlNodeAddContent takes raw text, so "&" and "<" are stored as they are and
                // escaped on saving. The content argument of xmlNewChild would instead treat "&"
                // as the start of an entity reference.
                xmlNodeAddContent(e, reinterpret_cast<const xmlChar*>(text.c_str()));
            }
        }
    }

    // libxml2 returns an allocated copy, which has to be freed with xmlFree once it is in the
    // string.
    static std::string content(xmlNode* n)
    {
        xmlChar* c = xmlNodeGetContent(n);
        std::string s = c ? reinterpret_cast<const char*>(c) : "";
        xmlFree(c);
        return s;
    }

    // Matches attributes and elements by local name and appends in document order, so repeated
    // tags become successive occurrences. Values are stored as found, without the trimming and
    // padding that set_text does.
    static void read_group(group& g, xmlNode* element)
    {
        const group_table& t = *g.m_table;
        for (xmlAttr* a = element->properties; a; a = a->next) {
            const std::string name = reinterpret_cast<const char*>(a->name);
            for (const std::string& known : t.attributes)
                if (known == name) {
                    xmlChar* v = xmlNodeListGetString(element->doc, a->children, 1);
                    g.m_attributes.emplace_back(name, v ? reinterpret_cast<const char*>(v) : "");
                    xmlFree(v);
                }
        }
        for (xmlNode* n = element->children; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            const std::string tag = reinterpret_cast<const char*>(n->name);
            for (std::size_t i = 0; i < t.tags.size(); ++i) {
                const tag_rule& r = t.tags[i];
                if (r.tag != tag)
                    continue;
                if (r.type == kind::group) {
                    // A group rule without a table gives nothing to read the element with, so the
                    // element is skipped like an unknown one.
                    if (!r.group)
                        break;
                    auto child = std::make_unique<group>(*r.group);
                    read_group(*child, n);
                    g.m_slots[i].groups.push_back(std::move(child));
                } else {
                    g.m_slots[i].texts.push_back(content(n));
                }
                break;
            }
        }
    }
};

// Once the element is set as root, the document owns it and all that write_group hangs under it,
// so doc_ptr frees the whole tree.
std::string write(const group& root)
{
    doc_ptr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* element = xmlNewDocNode(doc.get(), nullptr,
                                     reinterpret_cast<const xmlChar*>(root.tag().c_str()), nullptr);
    xmlDocSetRootElement(doc.get(), element);
    engine::write_group(root, element);
    return serialize(doc.get());
}

// The local name must match the table's tag. The namespace is compared only when the table names
// one, so a table with an empty ns accepts a root in any namespace.
static group read_root(const group_table& table, xmlNode* root)
{
    const std::string ns = root->ns && root->ns->href ? reinterpret_cast<const char*>(root->ns->href) : "";
    if (table.tag != reinterpret_cast<const char*>(root->name) || (!table.ns.empty() && ns != table.ns))
        throw xml_error("O XML não é um documento " + table.tag + ": a raiz é " +
                        reinterpret_cast<const char*>(root->name) + (ns.empty() ? "" : " de " + ns));
    group g(table);
    engine::read_group(g, root);
    return g;
}

group read(const group_table& table, std::string_view xml)
{
    doc_ptr doc = parse_untrusted(xml);
    return read_root(table, xmlDocGetRootElement(doc.get()));
}

// The table is chosen from the root's name before the root is checked, so pick sees names that no
// table may cover. If it raises, doc_ptr still frees the document.
group read(std::string_view xml, const std::function<const group_table&(const std::string& root)>& pick)
{
    doc_ptr doc = parse_untrusted(xml);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    return read_root(pick(reinterpret_cast<const char*>(root->name)), root);
}

// ---- values ----

std::string format_decimal(double value, int places)
{
    // Built once and reused. The point is fixed here because the program's own settings may use a
    // comma.
    static const TFormatSettings point = [] {
        TFormatSettings fs;
        fs.DecimalSeparator = '.';
        fs.ThousandSeparator = ',';
        return fs;
    }();
    std::string pattern = "0";
    if (places > 0)
        pattern.append(".").append(static_cast<std::size_t>(places), '0');
    // With places 2 the pattern is "0.00", so 1234.5 becomes "1234.50", with no thousands
    // separator because the pattern asks for none. A result of "-0.00" loses its sign below.
    std::string text = FormatFloat(pattern, value, point);
    // A value that rounds to zero is written without a sign.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

namespace {

// Separators fixed whatever the program's settings hold.
const TFormatSettings& iso_settings()
{
    static const TFormatSettings fs = [] {
        TFormatSettings f;
        f.DateSeparator = '-';
        f.TimeSeparator = ':';
        return f;
    }();
    return fs;
}

}  // namespace

// In a FormatDateTime pattern "/" stands for the date separator, which iso_settings sets to a
// dash: the result reads 2024-03-05. In the time pattern below, "nn" is minutes, as "mm" would
// normally mean months.
std::string format_date(TDateTime value) { return FormatDateTime("yyyy/mm/dd", value, iso_settings()); }

std::string format_time(TDateTime value) { return FormatDateTime("hh:nn:ss", value, iso_settings()); }

// mktime is called only to learn the UTC offset in force at that local time; the date and clock
// are written from value itself. The offset arrives in seconds: -10800 / 60 gives -180 minutes,
// the magnitude 180 splits into 3 and 0, and the text ends in "-03:00".
std::string format_date_time(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    // A negative flag makes mktime work out for itself whether daylight saving applied at that
    // moment, which affects the offset.
    local.tm_isdst = -1;
    std::mktime(&local);
    const long offset = local.tm_gmtoff / 60;
    // The sign is taken off before dividing, because a negative remainder would put a second sign
    // into the minutes.
    const long magnitude = offset < 0 ? -offset : offset;
    return format_date(value) + "T" + format_time(value) + (offset < 0 ? "-" : "+") +
           two(static_cast<int>(magnitude / 60)) + ":" + two(static_cast<int>(magnitude % 60));
}

// ---- parsing and serialising ----

void doc_free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

namespace {

// Fiscal documents have no DTD: one declared is refused the moment the parser meets it, before
// any entity of it is declared or a DTD outside is looked for.
void refuse_doctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    // libxml2 passes the parser context itself as the callback's user data by default.
    // parse_untrusted places the address of its flag in _private, so the two functions must change
    // together.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool*>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

}  // namespace

// The context is a plain pointer, so each xml_error raised after its creation is preceded by a
// call that frees it. The returned document stands apart from the context and belongs to the
// caller through doc_ptr.
doc_ptr parse_untrusted(std::string_view xml)
{
    // The limit of every XML read from outside, so that no file or answer can take the memory.
    if (xml.size() > runtime::xml::max_document_size)
        throw xml_error("XML grande demais: " + std::to_string(xml.size()) + " bytes, o limite é " +
                        std::to_string(runtime::xml::max_document_size));
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw std::bad_alloc();
    bool doctype = false;
    ctxt->_private = &doctype;
    ctxt->sax->internalSubset = refuse_doctype;
    // No network, no DTD loading, no entity substitution; errors stay off the standard error.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    doc_ptr doc(xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), nullptr,
                                  "UTF-8", options));
    // The flag reports a DOCTYPE caught during parsing; the subset test covers a document that
    // came out with one anyway. This comes before the general failure test, so a stopped parse is
    // reported as a DOCTYPE and not as invalid XML.
    if (doctype || (doc && (doc->intSubset || doc->extSubset))) {
        xmlFreeParserCtxt(ctxt);
        throw xml_error("XML com DOCTYPE não é aceito");
    }
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        std::string message = "XML inválido";
        // The error belongs to the context, so its text is copied into message before the context
        // is freed.
        const xmlError* err = xmlCtxtGetLastError(ctxt);
        if (err && err->message)
            message += ": " + TrimRight(err->message) + " (linha " + std::to_string(err->line) + ")";
        xmlFreeParserCtxt(ctxt);
        throw xml_error(message);
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

// Saves only the root element, so comments or instructions outside it are not in the result. The
// declaration is suppressed in libxml2 and put in front by hand, which fixes its exact text with
// no line break after it. The document stays the caller's.
std::string serialize(_xmlDoc* doc)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveTree(save, xmlDocGetRootElement(doc));
    // Closing flushes what is still pending into the buffer, so it must happen before the buffer
    // is read.
    xmlSaveClose(save);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    text.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

}  // namespace fiscal::xml
