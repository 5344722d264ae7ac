/*
 * Gives typed access to a changes document through interfaces, with implementing classes that look
 * child elements up by tag name. A reader starts at the root object from GetModulo, takes the main
 * record's fields from it, or goes through a Client to its Old and New rows and on to their
 * fields. The classes hold no copies of the values: getters and setters go to the node each time
 * they are called. Lists gather the elements of one tag below a parent, while a collection is a
 * node that also serves as the list of its own children.
 */
#pragma once
// Binding of the changes document of the audit log: the old and the new value of each field,
// written on an update. Root Modulo; Field children for the main record, Client children for the
// detail tables, each with its Old and New rows of Field (the n-th Old and the n-th New are the
// same detail row).
#include <memory>
#include <string>

#include "runtime/xml.h"

namespace uXMLChanges {

// Covers two shapes of element: a FieldName with its old and new value side by side, and a Name
// with a single Value. Nothing here records which shape an element has, so the caller has to know
// it from where the field was found.
class IXMLFieldType {
public:
    virtual ~IXMLFieldType() = default;
    virtual std::string FieldName() const = 0;
    virtual std::string OldValue() const = 0;
    virtual std::string NewValue() const = 0;
    virtual int OldValueCode() const = 0;
    virtual int NewValueCode() const = 0;
    virtual std::string OldValueDescription() const = 0;
    virtual std::string NewValueDescription() const = 0;
    virtual std::string Name() const = 0;
    virtual std::string Value() const = 0;
    virtual void SetFieldName(const std::string& value) = 0;
    virtual void SetOldValue(const std::string& value) = 0;
    virtual void SetNewValue(const std::string& value) = 0;
    virtual void SetOldValueCode(int value) = 0;
    virtual void SetNewValueCode(int value) = 0;
    virtual void SetOldValueDescription(const std::string& value) = 0;
    virtual void SetNewValueDescription(const std::string& value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetValue(const std::string& value) = 0;
};

// Adds no members; it gives the list a name of its own, which IXMLModuloType returns and the
// implementing list passes to its template.
class IXMLFieldTypeList : public runtime::xml::IXMLNodeList<IXMLFieldType> {};

// Old and New are each the list of their Field children.
class IXMLOldType : public runtime::xml::IXMLNodeCollection<IXMLFieldType> {
public:
    virtual IXMLFieldType& Field(int index) = 0;
    virtual IXMLFieldType& Add() = 0;
    virtual IXMLFieldType& Insert(int index) = 0;
    // Forwards to the virtual Field, so indexing through the interface reaches the implementing
    // class.
    IXMLFieldType& operator[](int index) { return Field(index); }
};

// Same members as IXMLOldType but an unrelated type, so an old row cannot be passed by mistake
// where a new one is expected.
class IXMLNewType : public runtime::xml::IXMLNodeCollection<IXMLFieldType> {
public:
    virtual IXMLFieldType& Field(int index) = 0;
    virtual IXMLFieldType& Add() = 0;
    virtual IXMLFieldType& Insert(int index) = 0;
    IXMLFieldType& operator[](int index) { return Field(index); }
};

class IXMLOldTypeList : public runtime::xml::IXMLNodeList<IXMLOldType> {};
class IXMLNewTypeList : public runtime::xml::IXMLNodeList<IXMLNewType> {};

class IXMLClientType {
public:
    virtual ~IXMLClientType() = default;
    virtual std::string Name() const = 0;
    // Old and New are separate lists and nothing here compares their lengths. Code that walks them
    // in pairs has to keep its index within both.
    virtual IXMLOldTypeList& Old() = 0;
    virtual IXMLNewTypeList& New() = 0;
    virtual void SetName(const std::string& value) = 0;
};

class IXMLClientTypeList : public runtime::xml::IXMLNodeList<IXMLClientType> {};

class IXMLModuloType {
public:
    // Must be virtual: GetModulo hands the object out as a unique_ptr to this interface, which
    // deletes it through the base.
    virtual ~IXMLModuloType() = default;
    virtual std::string Name() const = 0;
    virtual IXMLFieldTypeList& Field() = 0;
    virtual IXMLClientTypeList& Client() = 0;
    virtual void SetName(const std::string& value) = 0;
};

// TXMLNode supplies the access to the element and IXMLFieldType the public face. The tag names
// below are the document's format, so renaming one stops it from matching documents already
// written.
class TXMLFieldType final : public runtime::xml::TXMLNode, public IXMLFieldType {
public:
    using TXMLNode::TXMLNode;
    std::string FieldName() const override { return ChildText("FieldName"); }
    std::string OldValue() const override { return ChildText("OldValue"); }
    std::string NewValue() const override { return ChildText("NewValue"); }
    int OldValueCode() const override { return ChildInteger("OldValueCode"); }
    int NewValueCode() const override { return ChildInteger("NewValueCode"); }
    std::string OldValueDescription() const override { return ChildText("OldValueDescription"); }
    std::string NewValueDescription() const override { return ChildText("NewValueDescription"); }
    std::string Name() const override { return ChildText("Name"); }
    std::string Value() const override { return ChildText("Value"); }
    // Each setter writes the same tag that its getter reads. The names are plain string literals,
    // so the compiler does not notice when only one of the two is changed.
    void SetFieldName(const std::string& value) override { SetChildText("FieldName", value); }
    void SetOldValue(const std::string& value) override { SetChildText("OldValue", value); }
    void SetNewValue(const std::string& value) override { SetChildText("NewValue", value); }
    void SetOldValueCode(int value) override { SetChildInteger("OldValueCode", value); }
    void SetNewValueCode(int value) override { SetChildInteger("NewValueCode", value); }
    void SetOldValueDescription(const std::string& value) override
    {
        SetChildText("OldValueDescription", value);
    }
    void SetNewValueDescription(const std::string& value) override
    {
        SetChildText("NewValueDescription", value);
    }
    void SetName(const std::string& value) override { SetChildText("Name", value); }
    void SetValue(const std::string& value) override { SetChildText("Value", value); }
};

// The inherited constructor takes the parent element and the tag to gather, as the member
// initialisers of TXMLClientType and TXMLModuloType show.
class TXMLFieldTypeList final
    : public runtime::xml::TXMLNodeList<TXMLFieldType, IXMLFieldType, IXMLFieldTypeList> {
public:
    using TXMLNodeList::TXMLNodeList;
};

class TXMLOldType final
    : public runtime::xml::TXMLNodeCollection<TXMLFieldType, IXMLFieldType, IXMLOldType> {
public:
    // The child tag is fixed here, so whoever builds an Old row passes only its element.
    explicit TXMLOldType(runtime::xml::element node) : TXMLNodeCollection(node, "Field") {}
    IXMLFieldType& Field(int index) override { return ItemAt(index); }
    IXMLFieldType& Add() override { return AddItem(); }
    IXMLFieldType& Insert(int index) override { return InsertItem(index); }
};

class TXMLNewType final
    : public runtime::xml::TXMLNodeCollection<TXMLFieldType, IXMLFieldType, IXMLNewType> {
public:
    explicit TXMLNewType(runtime::xml::element node) : TXMLNodeCollection(node, "Field") {}
    IXMLFieldType& Field(int index) override { return ItemAt(index); }
    IXMLFieldType& Add() override { return AddItem(); }
    IXMLFieldType& Insert(int index) override { return InsertItem(index); }
};

class TXMLOldTypeList final
    : public runtime::xml::TXMLNodeList<TXMLOldType, IXMLOldType, IXMLOldTypeList> {
public:
    using TXMLNodeList::TXMLNodeList;
};

class TXMLNewTypeList final
    : public runtime::xml::TXMLNodeList<TXMLNewType, IXMLNewType, IXMLNewTypeList> {
public:
    using TXMLNodeList::TXMLNodeList;
};

class TXMLClientType final : public runtime::xml::TXMLNode, public IXMLClientType {
public:
    // The base and both lists receive the same element; the lists differ only in the tag they look
    // for.
    explicit TXMLClientType(runtime::xml::element node)
        : TXMLNode(node), m_old(node, "Old"), m_new(node, "New") {}
    std::string Name() const override { return ChildText("Name"); }
    IXMLOldTypeList& Old() override { return m_old; }
    IXMLNewTypeList& New() override { return m_new; }
    void SetName(const std::string& value) override { SetChildText("Name", value); }

private:
    // Held by value, so the references from Old() and New() are valid only while this Client
    // object exists.
    TXMLOldTypeList m_old;
    TXMLNewTypeList m_new;
};

class TXMLClientTypeList final
    : public runtime::xml::TXMLNodeList<TXMLClientType, IXMLClientType, IXMLClientTypeList> {
public:
    using TXMLNodeList::TXMLNodeList;
};

class TXMLModuloType final : public runtime::xml::TXMLNode, public IXMLModuloType {
public:
    // Binds the main record's fields and the detail tables to the same root element, each list by
    // its own tag.
    explicit TXMLModuloType(runtime::xml::element node)
        : TXMLNode(node), m_field(node, "Field"), m_client(node, "Client") {}
    std::string Name() const override { return ChildText("Name"); }
    IXMLFieldTypeList& Field() override { return m_field; }
    IXMLClientTypeList& Client() override { return m_client; }
    void SetName(const std::string& value) override { SetChildText("Name", value); }

private:
    // Both lists belong to the root object, so a caller must keep the pointer from GetModulo while
    // it uses a reference taken from them.
    TXMLFieldTypeList m_field;
    TXMLClientTypeList m_client;
};

// Binds the root element of a loaded document. The nodes live as long as the returned object,
// which must not outlive the document.
std::unique_ptr<IXMLModuloType> GetModulo(const runtime::xml::document& doc);

}  // namespace uXMLChanges
