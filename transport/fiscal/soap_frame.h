#pragma once
// The frame of a SOAP answer, 1.1 or 1.2, as the authority and e-Frete readers both take it:
// the one Body of the Envelope, and the Fault the body may hold. Only elements named exactly
// "Envelope", "Header", "Body" and "Fault" in the SOAP 1.1 or 1.2 namespace are the frame's.
#include <optional>
#include <stdexcept>
#include <string>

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

}  // namespace fiscal
