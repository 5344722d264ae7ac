#include "transport/fiscal/soap_frame.h"

#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <strings.h>
#include <vector>

namespace fiscal {

namespace {

std::string_view namespace_of(const xmlNode* n)
{
    return n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
}

bool is_soap_namespace(std::string_view ns) { return ns == soap11_namespace || ns == soap12_namespace; }

// An element of a SOAP namespace with the name, letter case counting.
bool soap_element(const xmlNode* n, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && n->name
           && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0
           && is_soap_namespace(namespace_of(n));
}

std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) + 1 - first);
}

std::string trimmed_text(const xmlNode* n)
{
    if (!n)
        return {};
    std::unique_ptr<xmlChar, decltype(xmlFree)> t{xmlNodeGetContent(n), xmlFree};
    return trimmed(t ? reinterpret_cast<const char*>(t.get()) : "");
}

// The child element with the local name, whatever its namespace: the parts of a fault are
// unqualified in SOAP 1.1 and qualified in 1.2.
const xmlNode* part(const xmlNode* n, const char* name)
{
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c->name && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
            return c;
    return nullptr;
}

soap_fault fault_of(const xmlNode* fault)
{
    soap_fault f;
    if (const xmlNode* code = part(fault, "faultcode")) {
        f.code = trimmed_text(code);
    } else {
        // Code/Value, then each Subcode/Value under it.
        for (const xmlNode* c = part(fault, "Code"); c; c = part(c, "Subcode")) {
            const std::string value = trimmed_text(part(c, "Value"));
            if (!value.empty())
                f.code += (f.code.empty() ? "" : "/") + value;
        }
    }
    const xmlNode* reason = part(fault, "faultstring");
    if (!reason)
        reason = part(part(fault, "Reason"), "Text");
    f.reason = trimmed_text(reason ? reason : fault);
    return f;
}

// Character data standing in the frame that is more than the blanks between its elements,
// trimmed and cut short for a message; empty when there is none.
std::string loose_text(const xmlNode* n)
{
    if ((n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE) || !n->content)
        return {};
    return trimmed(reinterpret_cast<const char*>(n->content)).substr(0, 60);
}

// Whether loose_text would give any: asked of every child, it copies nothing.
bool has_loose_text(const xmlNode* n)
{
    if ((n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE) || !n->content)
        return false;
    const char* content = reinterpret_cast<const char*>(n->content);
    return content[std::strspn(content, " \t\r\n")] != '\0';
}

// Inside the body: the first Fault in document order, and no frame element of a SOAP
// namespace, which would stand for a second envelope, header or body.
void walk_body(const xmlNode* n, std::optional<soap_fault>& fault)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (const char* frame : {"Envelope", "Header", "Body"})
            if (soap_element(n, frame))
                throw soap_frame_error(std::string("com um elemento SOAP ") + frame + " dentro do corpo", false);
        if (soap_element(n, "Fault") && !fault)
            fault = fault_of(n);
        walk_body(n->children, fault);
    }
}

// The elements of the group that a reader of the name would take, in document order.
void matches(const xmlNode* group, std::string_view name, field_lookup lookup, std::vector<const xmlNode*>& out)
{
    for (const xmlNode* c = group ? group->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !c->name)
            continue;
        const std::string_view local = reinterpret_cast<const char*>(c->name);
        const bool same = lookup == field_lookup::child_any_case
                              ? local.size() == name.size()
                                    && strncasecmp(local.data(), name.data(), name.size()) == 0
                              : local == name;
        if (same)
            out.push_back(c);
        if (lookup == field_lookup::descendant)
            matches(c, name, lookup, out);
    }
}

const xmlNode* one_of(const xmlNode* group, std::string_view name, field_lookup lookup, const std::string& where)
{
    check_group_text(group, where);
    std::vector<const xmlNode*> found;
    matches(group, name, lookup, found);
    if (found.size() > 1)
        throw answer_error(std::string(name) + " informado " + std::to_string(found.size()) + " vezes em " + where);
    return found.empty() ? nullptr : found.front();
}

}  // namespace

void check_group_text(const xmlNode* group, const std::string& where)
{
    for (const xmlNode* c = group ? group->children : nullptr; c; c = c->next)
        if (has_loose_text(c))
            throw answer_error("texto \"" + loose_text(c) + "\" fora do lugar em " + where);
}

void check_record(const xmlNode* group, const record_shape& shape, field_lookup lookup, const std::string& where)
{
    check_group_text(group, where);
    const bool any_case = lookup == field_lookup::child_any_case;
    // Names compared where they stand, letter case folded as answer_field folds it: a group of
    // thousands of children copies none of their names.
    // A first letter that differs however it is cased tells most names apart without a call.
    const auto same = [any_case](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        if (!any_case)
            return a == b;
        return a.empty() || ((a[0] | 0x20) == (b[0] | 0x20) && strncasecmp(a.data(), b.data(), a.size()) == 0);
    };
    // By length first: most names differ in it, and are then told apart without comparing them.
    const auto before = [any_case](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return any_case ? strncasecmp(a.data(), b.data(), a.size()) < 0 : a < b;
    };
    const auto among = [&](std::string_view name, const std::vector<std::string_view>& names) {
        for (const std::string_view n : names)
            if (same(n, name))
                return true;
        return false;
    };
    const auto name_of = [](const xmlNode* c) { return std::string_view(reinterpret_cast<const char*>(c->name)); };
    const auto elements = [](const xmlNode* c) { return c->type == XML_ELEMENT_NODE && c->name; };
    // A record's few fields are kept on the stack and told apart by a one-byte key of their
    // length and end letters, compared in full only where two keys meet; a group of thousands of
    // children (a list of events) is sorted once. Either way a group that repeats no name is seen
    // to at once, and the counts are only taken where one does.
    constexpr std::size_t few = 24;
    const auto key_of = [](std::string_view n) {
        return n.empty() ? 0u : static_cast<unsigned>(n.size() * 37 + (n.front() | 0x20) * 7 + (n.back() | 0x20)) & 255u;
    };
    std::array<std::string_view, few> some;
    std::array<unsigned char, few> keys;
    std::uint64_t seen[4] = {};
    std::vector<std::string_view> many;
    std::size_t children = 0;
    bool repeats = false;
    for (const xmlNode* c = group ? group->children : nullptr; c; c = c->next) {
        if (!elements(c))
            continue;
        const std::string_view name = name_of(c);
        if (children < few) {
            const unsigned k = key_of(name);
            if ((seen[k >> 6] >> (k & 63)) & 1)
                for (std::size_t j = 0; j < children && !repeats; ++j)
                    repeats = keys[j] == k && same(some[j], name);
            seen[k >> 6] |= std::uint64_t{1} << (k & 63);
            some[children] = name;
            keys[children] = static_cast<unsigned char>(k);
        } else {
            if (many.empty())
                many.assign(some.begin(), some.end());
            many.push_back(name);
        }
        ++children;
    }
    const bool sorted = children > few;
    const std::string_view* const names = sorted ? many.data() : some.data();
    if (sorted) {
        std::sort(many.begin(), many.end(), before);
        for (std::size_t i = 1; i < children && !repeats; ++i)
            repeats = same(names[i - 1], names[i]);
    }
    const auto count = [&](std::string_view name) -> std::size_t {
        if (sorted) {
            const auto [first, last] = std::equal_range(many.begin(), many.end(), name, before);
            return static_cast<std::size_t>(last - first);
        }
        return static_cast<std::size_t>(
            std::count_if(names, names + children, [&](std::string_view n) { return same(n, name); }));
    };
    std::size_t at = 0;
    for (const xmlNode* c = group ? group->children : nullptr; c; c = c->next) {
        if (!elements(c))
            continue;
        const std::string_view name = sorted ? name_of(c) : names[at++];
        if (repeats && !among(name, shape.lists)) {
            if (const std::size_t n = count(name); n > 1)
                throw answer_error(std::string(name.substr(0, 60)) + " informado " + std::to_string(n) + " vezes em "
                                   + where);
        }
        const xmlNode* inside = c->children;
        while (inside && inside->type != XML_ELEMENT_NODE)
            inside = inside->next;
        if (!inside)
            continue;
        bool text = false;
        for (const xmlNode* t = c->children; t && !text; t = t->next)
            text = has_loose_text(t);
        if (text || among(name, shape.fields)) {
            const std::string in = inside->name ? reinterpret_cast<const char*>(inside->name) : "";
            throw answer_error("elemento " + in.substr(0, 60) + " dentro de " + std::string(name.substr(0, 60)) + " em "
                               + where);
        }
    }
}

const xmlNode* answer_field(const xmlNode* group, std::string_view name, field_lookup lookup, const std::string& where)
{
    const xmlNode* field = one_of(group, name, lookup, where);
    for (const xmlNode* c = field ? field->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) {
            const std::string inside = c->name ? reinterpret_cast<const char*>(c->name) : "";
            throw answer_error("elemento " + inside.substr(0, 60) + " dentro de " + std::string(name) + " em " + where);
        }
    return field;
}

const xmlNode* answer_group(const xmlNode* group, std::string_view name, field_lookup lookup, const std::string& where)
{
    return one_of(group, name, lookup, where);
}

std::string soap_fault::description() const
{
    return (reason.empty() ? std::string("(sem texto)") : reason) + (code.empty() ? "" : " (código " + code + ")");
}

soap_frame read_soap_frame(const runtime::xml::document& answer)
{
    const xmlNode* envelope = answer.root().raw();
    // A SOAP message carries no document type declaration: one could default attributes, a
    // namespace declaration among them, and so move a Fault out of the SOAP namespace.
    if (const xmlDtd* dtd = envelope ? xmlGetIntSubset(envelope->doc) : nullptr) {
        const std::string name = dtd->name ? reinterpret_cast<const char*>(dtd->name) : "";
        throw soap_frame_error("com a declaração de tipo de documento <!DOCTYPE " + name.substr(0, 60)
                                   + ">, que uma mensagem SOAP não admite",
                               false);
    }
    if (!soap_element(envelope, "Envelope"))
        throw soap_frame_error("sem o envelope SOAP", true);
    const std::string_view ns = namespace_of(envelope);
    const xmlNode* header = nullptr;
    const xmlNode* body = nullptr;
    for (const xmlNode* c = envelope->children; c; c = c->next) {
        if (const std::string text = loose_text(c); !text.empty())
            throw soap_frame_error("com o texto \"" + text + "\" fora do lugar no envelope SOAP", false);
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const bool own = namespace_of(c) == ns;
        if (own && soap_element(c, "Body")) {
            if (body)
                throw soap_frame_error("com mais de um corpo SOAP", false);
            body = c;
        } else if (own && soap_element(c, "Header")) {
            if (header)
                throw soap_frame_error("com mais de um cabeçalho SOAP", false);
            if (body)
                throw soap_frame_error("com o cabeçalho SOAP depois do corpo", false);
            header = c;
        } else {
            const std::string name = c->name ? reinterpret_cast<const char*>(c->name) : "";
            throw soap_frame_error("com o elemento " + name.substr(0, 60) + " fora do lugar no envelope SOAP", false);
        }
    }
    if (!body)
        throw soap_frame_error("sem o corpo SOAP", true);
    for (const xmlNode* c = body->children; c; c = c->next)
        if (const std::string text = loose_text(c); !text.empty())
            throw soap_frame_error("com o texto \"" + text + "\" fora do lugar no corpo SOAP", false);
    soap_frame frame;
    frame.body = runtime::xml::element(const_cast<xmlNode*>(body));
    walk_body(body->children, frame.fault);
    return frame;
}

}  // namespace fiscal
