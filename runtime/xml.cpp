/*
 * Wraps libxml2's tree: a document owns the nodes, and elements are plain pointers into it that
 * keep nothing alive. Each edit made through an element first raises a counter stored in the
 * document. A collection compares that counter with the one it saw last and lists its children
 * again when they differ. Its wrapper objects are keyed by node address, so a wrapper has to be
 * dropped before its node is freed.
 */
#include "runtime/xml.h"

#include <cstdint>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "runtime/format.h"

namespace runtime::xml {

namespace {

// The pointer is good only while the string lives. Callers pass a temporary copy of the tag, which
// lasts until the libxml2 call has returned and also supplies the terminating zero a string_view
// may lack.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// For an element with a declared prefix libxml2 keeps the local part in name, so <p:a> matches the
// tag "a" whatever its namespace.
bool has_tag(const xmlNode* n, std::string_view tag)
{
    return n->type == XML_ELEMENT_NODE && n->name != nullptr &&
           std::string_view(reinterpret_cast<const char*>(n->name)) == tag;
}

// Goes down into child elements but skips comments and processing instructions:
// <a>x<b>y</b><!--c-->z</a> gives "xyz".
void append_text(const xmlNode* n, std::string& out)
{
    for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
        switch (c->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (c->content != nullptr) out += reinterpret_cast<const char*>(c->content);
            break;
        case XML_ELEMENT_NODE:
            append_text(c, out);
            break;
        default:
            break;
        }
    }
}

// A count of the changes made to a document through this file, kept in the document's own
// slot for its user: the lists know from it when the children they remember are stale.
std::uintptr_t generation(const xmlNode* n)
{
    // The slot holds a plain number in pointer form and is never dereferenced. It is null in a new
    // document, so counting starts at 0.
    return n && n->doc ? reinterpret_cast<std::uintptr_t>(n->doc->_private) : 0;
}

// Editing methods call this before they touch the tree, so lists refresh even when the edit fails
// halfway with an exception.
void changed(xmlNode* n)
{
    if (n && n->doc) n->doc->_private = reinterpret_cast<void*>(generation(n) + 1);
}

// Set by the parser's handler when the document declares an entity; the parse stops there.
thread_local bool declares_entity = false;

void refuse_entity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    // The flag tells parse why the parser stopped. It is kept per thread, so parses running on
    // different threads do not disturb each other.
    declares_entity = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void refuse_unparsed_entity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    refuse_entity(ctx, nullptr, 0, nullptr, nullptr, nullptr);
}

}  // namespace

// --- element ---

std::string element::tag() const
{
    return m_node && m_node->name ? reinterpret_cast<const char*>(m_node->name) : "";
}

std::string element::text() const
{
    std::string out;
    if (m_node) append_text(m_node, out);
    return out;
}

void element::set_text(std::string_view text)
{
    if (!m_node) return;
    changed(m_node);
    // Frees all present children, so handles to anything below this element are dead afterwards.
    // Attributes stay.
    xmlNodeSetContent(m_node, nullptr);
    // A text node takes the characters literally: "&" and "<" are escaped when written.
    xmlNode* t = xmlNewDocTextLen(m_node->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                  static_cast<int>(text.size()));
    if (t == nullptr || xmlAddChild(m_node, t) == nullptr) {
        // Reached with a null t when the allocation failed, which xmlFreeNode accepts, or with a
        // node the tree did not take and that still belongs to this method.
        xmlFreeNode(t);
        throw std::bad_alloc();
    }
}

element element::child(std::string_view tag) const
{
    if (!m_node) return {};
    for (xmlNode* c = m_node->children; c != nullptr; c = c->next)
        if (has_tag(c, tag)) return element(c);
    return {};
}

element element::ensure_child(std::string_view tag)
{
    // On a null handle the search finds nothing and append raises the logic_error, whereas
    // set_text on a null handle does nothing.
    element e = child(tag);
    return e ? e : append(tag);
}

std::vector<element> element::children(std::string_view tag) const
{
    std::vector<element> out;
    if (!m_node) return out;
    for (xmlNode* c = m_node->children; c != nullptr; c = c->next)
        if (has_tag(c, tag)) out.emplace_back(c);
    return out;
}

int element::count(std::string_view tag) const
{
    int n = 0;
    if (!m_node) return 0;
    for (xmlNode* c = m_node->children; c != nullptr; c = c->next)
        if (has_tag(c, tag)) ++n;
    return n;
}

element element::append(std::string_view tag)
{
    if (!m_node) throw std::logic_error("XML: no element to add \"" + std::string(tag) + "\" to");
    changed(m_node);
    xmlNode* n = xmlNewDocNode(m_node->doc, nullptr, X(std::string(tag)), nullptr);
    if (n == nullptr || xmlAddChild(m_node, n) == nullptr) {
        xmlFreeNode(n);
        throw std::bad_alloc();
    }
    return element(n);
}

element element::insert(std::string_view tag, int index)
{
    // The index counts only children with this tag: with children a, b, a, inserting "a" at 1
    // gives a, b, new, a. A negative index appends, and so does a null handle's empty list, where
    // append then throws.
    const std::vector<element> items = children(tag);
    if (index < 0 || index >= static_cast<int>(items.size())) return append(tag);
    changed(m_node);
    xmlNode* n = xmlNewDocNode(m_node->doc, nullptr, X(std::string(tag)), nullptr);
    if (n == nullptr || xmlAddPrevSibling(items[static_cast<std::size_t>(index)].raw(), n) == nullptr) {
        xmlFreeNode(n);
        throw std::bad_alloc();
    }
    return element(n);
}

void element::remove(element child)
{
    // A child of another parent is left alone. The check reads the node, so the handle must still
    // be live.
    if (!m_node || !child || child.raw()->parent != m_node) return;
    changed(m_node);
    // xmlFreeNode does not detach a node from its parent and siblings, so the unlinking has to
    // come first.
    xmlUnlinkNode(child.raw());
    xmlFreeNode(child.raw());
}

// --- document ---

document::document(std::string_view root_tag) : m_doc(xmlNewDoc(BAD_CAST "1.0"))
{
    if (m_doc == nullptr) throw std::bad_alloc();
    xmlNode* root = xmlNewDocNode(m_doc, nullptr, X(std::string(root_tag)), nullptr);
    if (root == nullptr) {
        // The destructor does not run when a constructor throws, so the document is freed by hand.
        xmlFreeDoc(m_doc);
        throw std::bad_alloc();
    }
    xmlDocSetRootElement(m_doc, root);
}

document::~document()
{
    if (m_doc) xmlFreeDoc(m_doc);
}

// The nodes stay at their addresses, so elements taken from the source remain usable through the
// new owner.
document::document(document&& other) noexcept : m_doc(other.m_doc) { other.m_doc = nullptr; }

document& document::operator=(document&& other) noexcept
{
    if (this != &other) {
        // The document held until now is freed with all its nodes, which ends every element and
        // collection that points into it.
        if (m_doc) xmlFreeDoc(m_doc);
        m_doc = other.m_doc;
        other.m_doc = nullptr;
    }
    return *this;
}

document document::parse(std::string_view utf8_text)
{
    // Checked before the size is cast to int for libxml2: the limit of 67108864 bytes fits. A text
    // of exactly that size is accepted.
    if (utf8_text.size() > max_document_size)
        throw parse_error("XML: the document has " + std::to_string(utf8_text.size())
                          + " bytes, more than the " + std::to_string(max_document_size) + " accepted");
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) throw std::bad_alloc();
    // No XML this system reads declares entities, and a declared one can grow a short text
    // without bound: the parse stops at the first declaration.
    ctxt->sax->entityDecl = refuse_entity;
    ctxt->sax->unparsedEntityDecl = refuse_unparsed_entity;
    // An earlier refused parse on this thread leaves the flag set.
    declares_entity = false;
    // No network, no external DTD, no entity substitution, no default attributes from a DTD
    // (but libxml2 applies the namespace declarations an internal subset defaults, whatever the
    // options: a reader that goes by namespaces refuses a DOCTYPE itself); errors come back to
    // the caller instead of the standard error output.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, utf8_text.data(), static_cast<int>(utf8_text.size()),
                                    nullptr, "UTF-8", options);
    // Tested ahead of the general failure, so a stopped parse is reported as an entity declaration
    // and not with the parser's own message.
    if (declares_entity) {
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        throw parse_error("XML: documents that declare entities are not accepted");
    }
    if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr) {
        // Used when the parser recorded no error of its own.
        std::string message = "XML: the document is empty";
        const xmlError* err = xmlCtxtGetLastError(ctxt);
        if (err != nullptr && err->message != nullptr) {
            // The message belongs to the context, so it is copied before the context is freed.
            message = err->message;
            while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
                message.pop_back();
            message += " (line " + std::to_string(err->line) + ")";
        }
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        throw parse_error(message);
    }
    // The tree does not depend on the parser context; the document returned next takes ownership
    // of it.
    xmlFreeParserCtxt(ctxt);
    return document(doc);
}

element document::root() const { return element(m_doc ? xmlDocGetRootElement(m_doc) : nullptr); }

std::string document::to_string() const
{
    if (!m_doc) return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    // The last argument, 0, turns off indenting, so no white space is added that text() would
    // later read as content.
    xmlDocDumpFormatMemoryEnc(m_doc, &buffer, &size, "UTF-8", 0);
    if (buffer == nullptr) throw std::bad_alloc();
    std::string out(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
    xmlFree(buffer);
    return out;
}

// --- binding bases ---

std::string TXMLNode::ChildText(std::string_view tag) const { return m_node.child(tag).text(); }

void TXMLNode::SetChildText(std::string_view tag, std::string_view value)
{
    m_node.ensure_child(tag).set_text(value);
}

int TXMLNode::ChildInteger(std::string_view tag) const { return StrToInt(ChildText(tag)); }

void TXMLNode::SetChildInteger(std::string_view tag, int value)
{
    SetChildText(tag, std::to_string(value));
}

TXMLNode& collection_items::wrap(element e)
{
    // A missing entry is created empty and then filled, so repeated access to a node returns the
    // same object. The map holds pointers, so references handed out stay valid while other items
    // come and go.
    auto& slot = m_items[e.raw()];
    if (!slot) slot = m_makeItem(e);
    return *slot;
}

const std::vector<element>& collection_items::items() const
{
    const std::uintptr_t now = generation(m_parent.raw());
    // The separate flag is needed because a fresh document and a fresh cache both have generation
    // 0. An edit anywhere in the document makes the list stale, even one outside this parent.
    if (!m_cached || now != m_cacheGeneration) {
        m_cache = m_parent.children(m_itemTag);
        m_cacheGeneration = now;
        m_cached = true;
    }
    return m_cache;
}

int collection_items::count() const { return static_cast<int>(items().size()); }

element collection_items::item(int index) const
{
    const std::vector<element>& all = items();
    if (index < 0 || index >= static_cast<int>(all.size()))
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return all[static_cast<std::size_t>(index)];
}

TXMLNode& collection_items::at(int index) { return wrap(item(index)); }

TXMLNode& collection_items::append() { return wrap(m_parent.append(m_itemTag)); }

// An index out of range appends here, while at and remove_at throw.
TXMLNode& collection_items::insert(int index) { return wrap(m_parent.insert(m_itemTag, index)); }

void collection_items::clear()
{
    // children returns its own vector, so removing nodes does not disturb the loop.
    for (element e : m_parent.children(m_itemTag)) {
        // The wrapper goes before the node: a later node could get the freed address and would
        // otherwise be handed the old wrapper.
        m_items.erase(e.raw());
        m_parent.remove(e);
    }
}

void collection_items::remove_at(int index)
{
    // Held by value, since the list it came from is rebuilt after the removal.
    const element e = item(index);
    m_items.erase(e.raw());
    m_parent.remove(e);
}

int collection_items::remove(const TXMLNode* item)
{
    // Null arrives when the caller's item turns out not to be a TXMLNode.
    if (item == nullptr) return -1;
    const std::vector<element> all = items();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Compares nodes, not wrapper objects, so a different wrapper of the same node is found
        // too.
        if (all[i] == item->Node()) {
            // This may destroy the very object item points to, so item is not used after this
            // point and the caller's reference may be dead.
            m_items.erase(all[i].raw());
            m_parent.remove(all[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace runtime::xml
