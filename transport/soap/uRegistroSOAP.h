#pragma once
// The client-side declarations of the maker's and partners' web services, registered at
// start-up as the SOAP runtime kept them: invokable interfaces (GUID, namespace, WSDL encoding,
// default SOAP action, invoke options, operations with their return elements) and remotable
// types (XML name and namespace, serialisation options, properties with their flags and
// external names). No proxy is made and no operation is called.
#include <string>
#include <string_view>
#include <vector>

namespace soap {

enum invoke_options { ioDefault = 0, ioDocument = 1, ioLiteral = 2 };
enum serialization_options { xoNone = 0, xoInlineArrays = 1, xoLiteralParam = 2 };
enum property_flags { pfPlain = 0, pfOptional = 1, pfNillable = 2, pfUnqualified = 4 };

struct parameter {
    std::string name;
    std::string type;
    bool in_out = false;
};

struct operation {
    std::string name;
    std::vector<parameter> parameters;
    std::string result;          // the result type
    std::string return_element;  // empty: the runtime's default
    bool return_optional = false;
};

struct invokable_interface {
    std::string unit;
    std::string name;
    std::string guid;
    std::string namespace_uri;
    std::string encoding;     // WSDL encoding; empty: none
    std::string soap_action;  // "%operationName%" is the runtime's placeholder
    int options = ioDefault;
    std::vector<operation> operations;
};

struct remotable_property {
    std::string name;
    std::string type;
    int flags = pfPlain;
    std::string external_name;  // the XML name when it differs from the property's
};

struct remotable_type {
    std::string unit;
    std::string name;
    std::string parent;        // empty: the runtime's remotable base
    std::string namespace_uri;
    std::string xml_name;      // the XML type name
    std::string array_of;      // the element type of an array type
    int options = xoNone;
    std::vector<remotable_property> properties;
};

class registry {
public:
    static registry& instance();

    void register_interface(invokable_interface i);
    void register_type(remotable_type t);

    const std::vector<invokable_interface>& interfaces() const { return m_interfaces; }
    const std::vector<remotable_type>& types() const { return m_types; }
    // Null when none; a unit is needed where two units declare the same name ("nfse").
    const invokable_interface* find_interface(std::string_view name, std::string_view unit = {}) const;
    const remotable_type* find_type(std::string_view name, std::string_view unit = {}) const;

private:
    std::vector<invokable_interface> m_interfaces;
    std::vector<remotable_type> m_types;
};

}  // namespace soap

// The start-up of the fifteen units, once per process. The namespaces the services are not
// given a fixed value for are read from "ServicosSOAP.ini" beside the program, section
// [Namespaces], one key per interface; the defaults are placeholders.
void RegistraInterfacesSOAP();
