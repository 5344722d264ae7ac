#pragma once
// A small XML DOM on libxml2, with the platform's data-binding bases on top of it.
//
// Documents come from outside (database columns, files, services), so they are parsed with
// network access, DTD loading and entity substitution off: a DOCTYPE that names an external DTD
// is kept as it is and never fetched. A document that declares entities, or one longer than
// max_document_size, is refused. A namespace declaration an internal subset defaults
// (<!ATTLIST a xmlns:p CDATA "urn:x">) is applied all the same: readers that go by namespaces
// refuse a document type declaration themselves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace runtime::xml {

inline constexpr std::size_t max_document_size = 64u << 20;

// A text that is no well-formed XML; what() is the parser's message with its line.
class parse_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A handle on an element of a document; the document owns the node. A null handle stands for a
// missing element: its text is empty and it has no children.
class element {
public:
    element() = default;
    explicit element(_xmlNode* node) : m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const element& other) const { return m_node == other.m_node; }
    _xmlNode* raw() const { return m_node; }

    std::string tag() const;
    // All character data inside the element, in document order.
    std::string text() const;
    // Replaces the element's content with the text.
    void set_text(std::string_view text);

    // The first child element with the tag; null when there is none.
    element child(std::string_view tag) const;
    // The child element with the tag, appended when missing.
    element ensure_child(std::string_view tag);
    // The child elements with the tag, in document order; others are skipped.
    std::vector<element> children(std::string_view tag) const;
    int count(std::string_view tag) const;
    // A new child element with the tag at the end.
    element append(std::string_view tag);
    // A new child element with the tag before the index-th (0-based) child with that tag, or at
    // the end when there are fewer.
    element insert(std::string_view tag, int index);
    // Unlinks and frees the child; the handle and any copy of it are dead afterwards.
    void remove(element child);

private:
    _xmlNode* m_node = nullptr;
};

class document {
public:
    // A new document with an empty root element.
    explicit document(std::string_view root_tag);
    ~document();
    document(document&& other) noexcept;
    document& operator=(document&& other) noexcept;
    document(const document&) = delete;
    document& operator=(const document&) = delete;

    // Parses UTF-8 text. The encoding named in the XML declaration is not consulted: the
    // program's text is UTF-8 whatever the bytes were before they reached it.
    static document parse(std::string_view utf8_text);

    element root() const;
    // The document as UTF-8 text with an XML declaration.
    std::string to_string() const;

private:
    explicit document(_xmlDoc* doc) : m_doc(doc) {}
    _xmlDoc* m_doc = nullptr;
};

// The platform's binding base of one element: typed access to its single-valued children.
class TXMLNode {
public:
    explicit TXMLNode(element node) : m_node(node) {}
    virtual ~TXMLNode() = default;
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    element Node() const { return m_node; }

protected:
    // The text of the first child with the tag; empty when it is missing.
    std::string ChildText(std::string_view tag) const;
    // Sets the text of the first child with the tag, creating it when missing.
    void SetChildText(std::string_view tag, std::string_view value);
    // The child's text as a decimal integer; a missing child or a text that is no integer
    // raises the platform's conversion error.
    int ChildInteger(std::string_view tag) const;
    void SetChildInteger(std::string_view tag, int value);

private:
    element m_node;
};

// What every list of a binding offers: the platform's collection operations.
template <class ItemInterface>
class IXMLNodeCollection {
public:
    virtual ~IXMLNodeCollection() = default;
    virtual int Count() const = 0;
    // Removes every item; children with other tags stay.
    virtual void Clear() = 0;
    // Removes the item at the 0-based position; out of range raises the list-index error.
    virtual void Delete(int index) = 0;
    // Removes the given item and returns its former position, -1 when it is not in the list.
    virtual int Remove(const ItemInterface& item) = 0;
};

// A list of items of one kind: append, insert at a 0-based position, the item at a position.
template <class ItemInterface>
class IXMLNodeList : public IXMLNodeCollection<ItemInterface> {
public:
    virtual ItemInterface& Add() = 0;
    virtual ItemInterface& Insert(int index) = 0;
    virtual ItemInterface& Items(int index) = 0;
    ItemInterface& operator[](int index) { return Items(index); }
};

// The item store of a collection: the children of an element that carry the item tag, each
// wrapped once in its own node object, which lives until the child is removed or the collection
// goes. Positions always follow the element's current children.
class collection_items {
public:
    using factory = std::function<std::unique_ptr<TXMLNode>(element)>;
    collection_items(element parent, std::string item_tag, factory make_item)
        : m_parent(parent), m_itemTag(std::move(item_tag)), m_makeItem(std::move(make_item)) {}

    int count() const;
    TXMLNode& at(int index);
    TXMLNode& append();
    TXMLNode& insert(int index);
    void clear();
    void remove_at(int index);
    int remove(const TXMLNode* item);

private:
    TXMLNode& wrap(element e);
    // The item children, remembered until the document changes: walking a list is linear.
    const std::vector<element>& items() const;
    element item(int index) const;  // raises the list-index error out of range

    element m_parent;
    std::string m_itemTag;
    factory m_makeItem;
    std::map<_xmlNode*, std::unique_ptr<TXMLNode>> m_items;
    mutable std::vector<element> m_cache;
    mutable std::uintptr_t m_cacheGeneration = 0;
    mutable bool m_cached = false;
};

// The platform's collection base: a node whose items are the children with the item tag, all of
// the node class Item, handed out through ItemInterface.
template <class Item, class ItemInterface, class Interface>
class TXMLNodeCollection : public TXMLNode, public Interface {
public:
    TXMLNodeCollection(element node, std::string item_tag)
        : TXMLNode(node),
          m_items(node, std::move(item_tag),
                  [](element e) -> std::unique_ptr<TXMLNode> { return std::make_unique<Item>(e); }) {}

    int Count() const override { return m_items.count(); }
    void Clear() override { m_items.clear(); }
    void Delete(int index) override { m_items.remove_at(index); }
    int Remove(const ItemInterface& item) override
    {
        return m_items.remove(dynamic_cast<const TXMLNode*>(&item));
    }

protected:
    ItemInterface& ItemAt(int index) { return static_cast<Item&>(m_items.at(index)); }
    ItemInterface& AddItem() { return static_cast<Item&>(m_items.append()); }
    ItemInterface& InsertItem(int index) { return static_cast<Item&>(m_items.insert(index)); }

private:
    collection_items m_items;
};

// The usual list: a TXMLNodeCollection that hands its items out through IXMLNodeList.
template <class Item, class ItemInterface, class Interface>
class TXMLNodeList : public TXMLNodeCollection<Item, ItemInterface, Interface> {
public:
    using TXMLNodeCollection<Item, ItemInterface, Interface>::TXMLNodeCollection;
    ItemInterface& Add() override { return this->AddItem(); }
    ItemInterface& Insert(int index) override { return this->InsertItem(index); }
    ItemInterface& Items(int index) override { return this->ItemAt(index); }
};

}  // namespace runtime::xml
