/*
 * Gives typed access to the values document through abstract IXML interfaces, with final TXML
 * classes that implement them over elements. The path down is Modulo to Field, or Modulo to Client
 * to Row to Field, and TXMLFieldType serves both ends. Getters and setters work on named child
 * entries of the element, and these classes keep no copy of a value. Lists are bound to a tag name
 * when their owner is constructed, so the tag literals are part of the file format.
 */
#pragma once
// Binding of the values document of the audit log: one value per field, written on an
// insertion or a deletion. Root Modulo; Field children for the main record, Client children for
// the detail tables, each with its Row children of Field.
#include <memory>
#include <string>

#include "runtime/xml.h"

namespace uXMLValues {

// Value, ValueCode and ValueDescription are separate entries, as are FieldName and Name. Setting
// one leaves the others as they are, so the caller has to keep a value, its code and its
// description in step.
class IXMLFieldType {
public:
    virtual ~IXMLFieldType() = default;
    virtual std::string FieldName() const = 0;
    virtual std::string Value() const = 0;
    virtual int ValueCode() const = 0;
    virtual std::string ValueDescription() const = 0;
    virtual std::string Name() const = 0;
    virtual void SetFieldName(const std::string& value) = 0;
    virtual void SetValue(const std::string& value) = 0;
    virtual void SetValueCode(int value) = 0;
    virtual void SetValueDescription(const std::string& value) = 0;
    virtual void SetName(const std::string& value) = 0;
};

class IXMLFieldTypeList : public runtime::xml::IXMLNodeList<IXMLFieldType> {};

// A Row is itself the list of its Field children.
class IXMLRowType : public runtime::xml::IXMLNodeCollection<IXMLFieldType> {
public:
    virtual IXMLFieldType& Field(int index) = 0;
    // Add and Insert return the new Field by reference, so the caller fills it in place with the
    // setters.
    virtual IXMLFieldType& Add() = 0;
    virtual IXMLFieldType& Insert(int index) = 0;
    // Goes through the virtual Field, so an implementation overrides Field alone.
    IXMLFieldType& operator[](int index) { return Field(index); }
};

class IXMLRowTypeList : public runtime::xml::IXMLNodeList<IXMLRowType> {};

class IXMLClientType {
public:
    virtual ~IXMLClientType() = default;
    virtual std::string Name() const = 0;
    // The list belongs to the Client object, so the reference must not be used after that object
    // is gone.
    virtual IXMLRowTypeList& Row() = 0;
    virtual void SetName(const std::string& value) = 0;
};

class IXMLClientTypeList : public runtime::xml::IXMLNodeList<IXMLClientType> {};

class IXMLModuloType {
public:
    virtual ~IXMLModuloType() = default;
    virtual std::string Name() const = 0;
    virtual IXMLFieldTypeList& Field() = 0;
    virtual IXMLClientTypeList& Client() = 0;
    virtual void SetName(const std::string& value) = 0;
};

// The tag is spelt out in both the getter and the setter of a pair; if only one is changed, a
// value written is no longer read back.
class TXMLFieldType final : public runtime::xml::TXMLNode, public IXMLFieldType {
public:
    using TXMLNode::TXMLNode;
    std::string FieldName() const override { return ChildText("FieldName"); }
    std::string Value() const override { return ChildText("Value"); }
    int ValueCode() const override { return ChildInteger("ValueCode"); }
    std::string ValueDescription() const override { return ChildText("ValueDescription"); }
    std::string Name() const override { return ChildText("Name"); }
    void SetFieldName(const std::string& value) override { SetChildText("FieldName", value); }
    void SetValue(const std::string& value) override { SetChildText("Value", value); }
    void SetValueCode(int value) override { SetChildInteger("ValueCode", value); }
    void SetValueDescription(const std::string& value) override
    {
        SetChildText("ValueDescription", value);
    }
    void SetName(const std::string& value) override { SetChildText("Name", value); }
};

class TXMLFieldTypeList final
    : public runtime::xml::TXMLNodeList<TXMLFieldType, IXMLFieldType, IXMLFieldTypeList> {
public:
    using TXMLNodeList::TXMLNodeList;
};

class TXMLRowType final
    : public runtime::xml::TXMLNodeCollection<TXMLFieldType, IXMLFieldType, IXMLRowType> {
public:
    // The tag passed here is what makes the row's items its Field children.
    explicit TXMLRowType(runtime::xml::element node) : TXMLNodeCollection(node, "Field") {}
    IXMLFieldType& Field(int index) override { return ItemAt(index); }
    IXMLFieldType& Add() override { return AddItem(); }
    IXMLFieldType& Insert(int index) override { return InsertItem(index); }
};

class TXMLRowTypeList final
    : public runtime::xml::TXMLNodeList<TXMLRowType, IXMLRowType, IXMLRowTypeList> {
public:
    using TXMLNodeList::TXMLNodeList;
};

class TXMLClientType final : public runtime::xml::TXMLNode, public IXMLClientType {
public:
    // m_row is bound to the same element as the Client itself, so Row lists the children of this
    // Client and not those of a sibling.
    explicit TXMLClientType(runtime::xml::element node) : TXMLNode(node), m_row(node, "Row") {}
    std::string Name() const override { return ChildText("Name"); }
    IXMLRowTypeList& Row() override { return m_row; }
    void SetName(const std::string& value) override { SetChildText("Name", value); }

private:
    TXMLRowTypeList m_row;
};

class TXMLClientTypeList final
    : public runtime::xml::TXMLNodeList<TXMLClientType, IXMLClientType, IXMLClientTypeList> {
public:
    using TXMLNodeList::TXMLNodeList;
};

class TXMLModuloType final : public runtime::xml::TXMLNode, public IXMLModuloType {
public:
    // Both lists share the root element and are told apart by tag alone: Field children belong to
    // m_field, Client children to m_client.
    explicit TXMLModuloType(runtime::xml::element node)
        : TXMLNode(node), m_field(node, "Field"), m_client(node, "Client") {}
    std::string Name() const override { return ChildText("Name"); }
    IXMLFieldTypeList& Field() override { return m_field; }
    IXMLClientTypeList& Client() override { return m_client; }
    void SetName(const std::string& value) override { SetChildText("Name", value); }

private:
    TXMLFieldTypeList m_field;
    TXMLClientTypeList m_client;
};

// Binds the root element of a loaded document. The nodes live as long as the returned object,
// which must not outlive the document.
std::unique_ptr<IXMLModuloType> GetModulo(const runtime::xml::document& doc);

}  // namespace uXMLValues
