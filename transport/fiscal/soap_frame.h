#pragma once
// The frame of a SOAP answer, 1.1 or 1.2, as the authority and e-Frete readers both take it:
// the one Body of the Envelope, and the Fault the body may hold. Only elements named exactly
// "Envelope", "Header", "Body" and "Fault" in the SOAP 1.1 or 1.2 namespace are the frame's.
// Inside the body, the fields of the answer's groups, as both read them (answer_field).
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/xml.h"

namespace fiscal {

inline constexpr const char* soap11_namespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* soap12_namespace = "http://www.w3.org/2003/05/soap-envelope";

// An answer whose frame is not a SOAP envelope's. what() completes "Resposta do serviço ...":
// "sem o envelope SOAP", "com mais de um corpo SOAP", "com o texto "x" fora do lugar no corpo
// SOAP".
class soap_frame_error : public std::runtime_error {
public:
    soap_frame_error(const std::string& what, bool no_body)
        : std::runtime_error(what), m_noBody(no_body) {}
    // No envelope, or an envelope without a body: nothing that reads as an answer at all.
    bool no_body() const { return m_noBody; }

private:
    bool m_noBody;
};

struct soap_fault {
    std::string code;    // faultcode (1.1), Code/Value (1.2); empty when missing
    std::string reason;  // faultstring (1.1), the first Reason/Text (1.2); the fault's text
                         // when neither is there
    // "reason (código code)", as the errors name the fault.
    std::string description() const;
};

struct soap_frame {
    runtime::xml::element body;
    std::optional<soap_fault> fault;  // the first Fault anywhere in the body
};

// The document must declare no document type (SOAP forbids a DTD in a message), and its root
// must be an Envelope of one of the SOAP namespaces whose element children are an optional
// Header and then one Body, both of the envelope's namespace, and nothing else; no text but
// blanks may stand beside them in the envelope, nor beside the result in the body, and no
// Envelope, Header or Body of a SOAP namespace may stand inside the body. Throws
// soap_frame_error naming what is out of place otherwise.
soap_frame read_soap_frame(const runtime::xml::document& answer);

// A group of an answer that does not give one value for a field a reader takes from it. what()
// completes "Resposta do serviço malformada: ...": "nProt informado 2 vezes em infProt do
// documento …", "elemento b dentro de nProt em infProt do documento …", "texto "x" fora do lugar
// em retCTe".
class answer_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a reader finds what it takes from a group of an answer, by local name, whatever the
// prefix or namespace.
enum class field_lookup {
    child,           // an element child of that name, letter case counting (e-Frete)
    child_any_case,  // an element child of that name, letter case ignored (the authorities)
    descendant,      // any element of that name inside the group, however deep (e-Frete records)
};

// The one field of that name in a group of an answer (the answer's root, a protocol's infProt,
// an event's infEvento, an e-Frete result or a record in it), as every reader of the authorities'
// and e-Frete's answers takes it; null when the group is null or gives no such field. Throws
// answer_error naming the field and `where` (the group as the message names it: "infProt do
// documento …") when the group holds text beside its elements (check_group_text), when it gives
// the field more than once, or when the field holds an element: a field is text, which would be
// read across the element. Comments, CDATA sections and character references in a field are
// read as the text they give.
const _xmlNode* answer_field(const _xmlNode* group, std::string_view name, field_lookup lookup,
                             const std::string& where);
// The same for a group inside the group (an infEvento, an e-Frete record): one, and the group
// around it with no text beside its elements; its own elements are its fields.
const _xmlNode* answer_group(const _xmlNode* group, std::string_view name, field_lookup lookup,
                             const std::string& where);
// Throws answer_error naming the text and `where` when the group holds character data other
// than blanks (text or CDATA) beside its elements, as the body may not beside its result;
// comments are no text. A null group holds none.
void check_group_text(const _xmlNode* group, const std::string& where);

// What a reader knows of a record of fields (an answer's root, an infProt, an infEvento): the
// names of its fields, and of the groups it may give more than once (the protocols of a batch,
// the events of a situation). A child that is no field and holds elements alone is a group.
struct record_shape {
    std::vector<std::string_view> fields;
    std::vector<std::string_view> lists;
};

// Every element child of a record of fields, read by a reader or not, as answer_field takes
// those it reads: no text beside them (check_group_text); each name once, letter case counting
// as Lookup says, but those of the lists; no element inside a field, nor inside a child that
// holds text, which is then neither field nor group. A name given twice or an element inside
// would make an answer that is saved say two things. Throws answer_error naming the child and
// `where` in the words of answer_field. A null group holds none.
void check_record(const _xmlNode* group, const record_shape& shape, field_lookup lookup, const std::string& where);

}  // namespace fiscal
