#pragma once
// SOAP 1.2 envelopes of the CT-e and MDF-e authority services and the reading of their answers.
// Every detail of an envelope (WSDL namespace, operation, message and header elements, message
// roots and layout versions, compression) sits in one table in soap.cpp, so that it can be set
// right from the authorities' manuals in one place.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/datetime.h"

namespace fiscal {

enum class document_kind { CTe, MDFe };
enum class service_kind { status, authorisation, situation, event, voiding };

// One row of the table: one service of one document.
struct envelope_row {
    document_kind document;
    service_kind service;
    const char* settings_key;     // the key of the service address in the settings
    const char* wsdl;             // namespace of the message element; the SOAP action is
                                  // wsdl + "/" + operation
    const char* operation;
    const char* message_element;  // the body's child carrying the message
    const char* header_element;   // the header's child with cUF and versaoDados; "" none
    const char* result_element;   // the answer's body child, the operation's result
    const char* request_root;     // root of the message; "" for the document itself
    const char* answer_root;      // root of the answer inside the result
    const char* version;          // versao of the message
    bool compressed;              // the message travels gzip-compressed as Base64 text
    const char* layout_namespace; // namespace of the documents, messages and answers
    const char* key_tag;          // the access key's tag
    int event_sequence_digits;    // width of nSeqEvento in an event's Id
};

// The row of a service; throws std::invalid_argument for a service the document lacks
// (MDF-e has no number voiding).
const envelope_row& envelope_for(document_kind document, service_kind service);
std::string document_name(document_kind document);  // "CTe", "MDFe"

// The envelope text (UTF-8 with an XML declaration) around a message: the message's own XML
// declaration is dropped; compressed messages go as Base64 of its gzip form. cUF is the
// state's IBGE code, written into the header where the row has one.
std::string soap_envelope(const envelope_row& row, std::string_view message_xml, int cUF);
// The HTTP headers of a POST of the envelope (SOAP 1.2: the action in the content type).
std::vector<std::string> soap_headers(const envelope_row& row);

// The protocol of one document (protCTe / protMDFe) or of a number voiding (infInut).
struct protocol_record {
    std::string chave;  // the access key; empty for a voiding
    int cStat = 0;
    std::string xMotivo;
    std::string nProt;
    std::string dhRecbto;  // as written in the answer
    TDateTime DataRecbto = 0;
    std::string xml;  // the protocol element as answered
    std::string digVal;  // the digest of the signed document it authorises, Base64
};

// The answer to an event (retEventoCTe / retEventoMDFe).
struct event_record {
    std::string tpEvento;
    std::string chave;
    int cStat = 0;
    std::string xMotivo;
    std::string nProt;
    std::string dhRegEvento;
    TDateTime DataRegEvento = 0;
    std::string xml;  // the event answer as answered
};

// The issuer and numbers a voiding answer (infInut) names, as written; empty where not given.
struct voided_numbers {
    std::string ano, CNPJ, mod, serie, nCTIni, nCTFin;
};

struct service_answer {
    std::string url;  // the service address used
    int cStat = 0;
    std::string xMotivo;
    std::string dhRecbto;
    TDateTime DataRecbto = 0;
    std::vector<protocol_record> protocols;  // in the answer's order
    std::vector<event_record> events;        // event answers, in the answer's order
    protocol_record voiding;                 // the voiding's protocol (nProt empty when none)
    voided_numbers voided;                   // what the voiding names
    std::string xml;                         // the answer's root element as answered
};

// Reads the answer of the row out of a SOAP answer, at Envelope/Body/result/answer root only:
// nothing outside the body (the header above all) is read. Throws std::runtime_error with a
// text naming what is missing when the answer is no XML, is no SOAP envelope as
// read_soap_frame takes it, or holds no such answer there; when the body holds a SOAP fault
// (the text then carries the fault's reason and code), more than one result or more than one
// answer root (one request has one answer); when a cStat is anything but digits, and when an
// nProt is written but is not exactly 15 digits (blank, blanks or line breaks around the digits,
// a letter, more or fewer digits), naming the field and the document of the protocol. Every
// field is read through answer_field (soap_frame.h): a group of the answer (its root, an infProt,
// infEvento or infInut) that gives a field it is read from twice ("Resposta do serviço
// malformada: cStat informado 2 vezes em infProt do documento …"), a field holding an element,
// and text other than blanks beside the elements of the result, the root or such a group refuse
// the answer likewise; so do two infEvento or infInut in one answer. The fields no reader takes
// are held to the same (fiscal::check_record): such a group gives none twice ("tpAmb informado
// 2 vezes em infEvento do documento …") and no element inside one, since the answer is saved
// whole; only a root's protocols and processed events may repeat. On the way down from the root
// to a group read (protCTe, procEventoCTe, retEventoCTe) no text stands beside the elements
// ("texto "x" fora do lugar em protCTe"), and the group read stands once in the group above.
service_answer parse_answer(const envelope_row& row, std::string_view soap_text);

// The SOAP fault of an answer as the errors name it, "reason (código code)"; empty when the
// answer is no SOAP envelope or its body holds no fault.
std::string soap_fault_text(std::string_view soap_text);

// A date-time of the layouts ("2024-01-31T10:20:30-03:00") as the wall-clock time written,
// the offset dropped; 0 for an empty or unreadable text.
TDateTime layout_date_time(std::string_view text);

}  // namespace fiscal
