#pragma once
// The loopback stand-ins of the tax-authority and e-Frete services, as scripts/test starts them
// (tests/support/fiscal_stand_ins, whose comment lists the environment variables). They show
// only that our client and the stand-in agree, not conformance with the real services.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "transport/fiscal/https_client.h"

namespace test_support {

struct recorded_request {
    std::string method, path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // raw bytes
    std::string client_subject;  // empty when no client certificate was presented
    std::string tls_version;     // "TLSv1.2", "TLSv1.3"
    std::string header(const std::string& name) const;  // case ignored; empty when missing
};

struct stand_in_answer {
    int status = 200;
    std::string body;
    std::string content_type = "application/soap+xml; charset=utf-8";
    bool hang = false;  // accept the request and never answer
};

class fiscal_stand_ins {
public:
    // False when the environment does not name the stand-ins.
    static bool available();
    // Forgets the answers and requests of earlier tests. Without the stand-ins it throws
    // "fiscal stand-ins not available: run scripts/test", failing the test.
    fiscal_stand_ins();

    std::string authority_url() const;  // "https://127.0.0.1:PORT"
    std::string efrete_url() const;     // "https://127.0.0.1:PORT"
    std::string efrete_host() const;    // "127.0.0.1:PORT", as the e-Frete host setting
    std::string ca_file() const;        // the CA that signed the servers' certificates
    std::string other_ca_file() const;  // a CA that signed nothing of theirs
    std::string client_pfx() const;     // the client certificate as PKCS#12 bytes
    std::string client_pfx_password() const;
    fiscal::client_certificate client_certificate() const;  // the same, opened
    // A loopback address where nothing listens.
    static std::string closed_url();

    // server: "authority" or "efrete"; requests to path get the answers in order, the last
    // one again and again.
    void answer(const std::string& server, const std::string& path,
                const std::vector<stand_in_answer>& answers) const;
    std::vector<recorded_request> requests(const std::string& server) const;
    void efrete_requires_certificate(bool required) const;

private:
    std::string control(const std::string& target, const std::string& body) const;
    std::string m_folder, m_authority, m_efrete, m_control;
};

// What a lying server makes of a valid answer, written with the "soap" prefix as the tests write
// theirs: for the stand-ins to send in its place.
namespace lying {
// A SOAP fault with the reason in the body, first or after what it holds; a SOAP 1.2 fault
// (code soap:Receiver) in a 1.2 envelope, else a 1.1 one (faultcode soap:Server).
std::string with_fault(std::string answer, const std::string& reason, bool first = true);
// The envelope, header and body in a namespace that is no SOAP namespace.
std::string in_another_namespace(std::string answer);
// A second body after the first, holding the text.
std::string with_second_body(std::string answer, const std::string& inside);
// Every nProt written with the text.
std::string with_protocol(const std::string& answer, const std::string& nProt);
// Protocol numbers that are none, for with_protocol: blanks or line breaks around the 15 digits
// (a pretty-printed nProt), a blank inside, a letter, 16 and 5 digits.
std::vector<std::string> false_protocols();
// A document type declaration before the envelope, with the internal subset given.
std::string with_doctype(std::string answer, const std::string& internal_subset = "");
// with_fault, first in the body, under a document type declaration that gives the Fault a
// namespace of its own by a defaulted attribute: read past the DTD, the body holds no SOAP fault.
std::string with_hidden_fault(const std::string& answer, const std::string& reason);
// The text beside the result in the body, before it; or in the envelope, before the body.
std::string with_text(std::string answer, const std::string& text, bool in_body = true);

// The field written once more with the value right after its occurrence-th appearance in the
// answer (0 the first, -1 the last, counting its end tags), in the same group:
// "<cStat>100</cStat><cStat>539</cStat>".
std::string with_field_twice(std::string answer, const std::string& field, const std::string& value,
                             int occurrence = -1);
// An empty element <b/> in the middle of the text of the field's occurrence-th appearance (its
// start tag written with no attributes): "<nProt>1352400<b/>00000051</nProt>".
std::string with_element_in(std::string answer, const std::string& field, int occurrence = -1);
// The text right after the occurrence-th element of the name (a field or a group), beside the
// elements of the group that holds it.
std::string with_text_beside(std::string answer, const std::string& name, const std::string& text,
                             int occurrence = -1);

// The three lies above told of one field of one group, each with the words its refusal carries
// after "malformada: ". second is the value given the second time and the text set beside the
// field; group is the group's name as a refusal of text beside its fields names it ("infProt"),
// where the group as a refusal of the field names it ("infProt do documento …").
struct field_lie {
    std::string name;  // what the lie is, for a test's trace
    std::string answer;
    std::string refusal;
};
std::vector<field_lie> field_lies(const std::string& answer, const std::string& field, int occurrence,
                                  const std::string& second, const std::string& group, const std::string& where);
// A field of an answer that lies are told of: its name, which of its elements of that name (-1
// the last), its group, and the document the group names, where it names one and the field is
// not its key.
struct answer_field_at {
    std::string name;
    int occurrence;
    std::string group, document;
};
// The lies of field_lies told of each of Fields, the second value given by Second; then text
// beside the answer Root in its result element Result.
std::vector<field_lie> answer_lies(const std::string& answer, const std::vector<answer_field_at>& fields,
                                   const std::function<std::string(const std::string&)>& second,
                                   const std::string& root, const std::string& result);
}  // namespace lying

// The answer with the text of every field (an element with no attributes holding text alone)
// written another way that gives the same text, one way to an answer, named: a comment inside
// each field, a comment beside each that holds the field with another value, each text a CDATA
// section, each ASCII character a character reference, line breaks and blanks around each field.
std::vector<std::pair<std::string, std::string>> written_otherwise(const std::string& answer);

}  // namespace test_support
