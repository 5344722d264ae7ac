#pragma once
// The CT-e and MDF-e authority services: service status, synchronous authorisation, situation
// query, events and (CT-e) number voiding, posted as SOAP 1.2 through the fiscal HTTPS client.
//
// The addresses are the operator's: the settings file "ServicosFiscais.ini" in the program's
// folder holds one section per document, state and environment, "[CTe_SP_1]" (environment 1
// production, 2 homologation; "*" in place of the state serves every state without a section of
// its own), with one key per service (StatusServico, Autorizacao, Consulta, Evento,
// Inutilizacao) and QRCode, the base address of the QR-code service.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/datetime.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/https_client.h"
#include "transport/fiscal/soap.h"

namespace fiscal {

// A service that could not be reached or did not answer as a service does; the text says why
// and names the address.
class service_error : public std::runtime_error {
public:
    service_error(const std::string& message, std::string url)
        : std::runtime_error(message), m_url(std::move(url)) {}
    const std::string& url() const { return m_url; }

private:
    std::string m_url;
};

class service_addresses {
public:
    // A bare file name is looked for in the program's folder.
    explicit service_addresses(std::filesystem::path file = "ServicosFiscais.ini");

    // Throws service_error when the operator has not filled it in.
    std::string address(document_kind document, std::string_view uf, int environment,
                        service_kind service) const;
    // Empty when not filled in.
    std::string qr_code_base(document_kind document, std::string_view uf, int environment) const;

private:
    std::string read(document_kind document, std::string_view uf, int environment,
                     const char* key) const;
    std::filesystem::path m_file;
};

// The IBGE code of a state ("SP" gives 35); throws std::invalid_argument for an unknown one.
int uf_code(std::string_view uf);

struct authority_settings {
    document_kind document = document_kind::CTe;
    std::string uf;        // the issuer's state
    int environment = 2;   // tpAmb: 1 production, 2 homologation
    https_options https;   // certificate, CA bundle, SSL type, time limits
};

// The settings of the library objects' component: state, environment, SSL type and
// certificate; the CA bundle and time limits keep their defaults.
authority_settings authority_settings_of(const settings& s, document_kind document);

struct event_request;
struct voiding_request;

class authority_client {
public:
    authority_client(authority_settings settings, service_addresses addresses);

    service_answer status();
    // One signed document in its own synchronous request, and what that request answered for
    // it: the protocol of the document whose key is given, or, for a message refused as a
    // whole, the answer's own cStat, xMotivo and dhRecbto (no key, no number). Throws
    // service_error as call() does, and when the answer carries a protocol of another key or
    // more than one: an answer is never matched to a document by anything but its own request.
    protocol_record authorise(std::string_view signed_document, std::string_view key);
    // The document's situation. Throws service_error as call() does, and when the answer
    // carries more than one protocol, or a protocol or an event of another document.
    service_answer situation(std::string_view key);
    service_answer event(std::string_view signed_event);
    // One signed event in its own request, and the authority's answer to it. Throws
    // service_error as call() does, and when the answer names another document or another
    // event than the one sent, registers it (a protocol) without naming both, or holds other
    // than one event answer: an answer is never taken for anything but its own request's event.
    // A refusal (no protocol) comes back as answered.
    event_record register_event(const event_request& sent, std::string_view signed_event);
    service_answer voiding(std::string_view signed_request);
    // One signed voiding in its own request, and the authority's protocol of it. Throws
    // service_error as call() does, and when the answer names another issuer, model, series,
    // year or numbers than the request, or gives a protocol without naming all of them: an
    // answer is never taken for anything but its own request's range. A refusal (no protocol)
    // comes back as answered.
    protocol_record register_voiding(const voiding_request& sent, std::string_view signed_request);

    // Posts a message to a service and reads its answer. Throws service_error when nothing
    // answered, the status was not 2xx (the text then carries the status and the fault's
    // reason), the body holds a SOAP fault whatever the status (the text carries the fault's
    // reason and code), or the answer holds no answer of that service as parse_answer reads it.
    service_answer call(service_kind service, std::string_view message);

    const authority_settings& configuration() const { return m_settings; }

private:
    authority_settings m_settings;
    service_addresses m_addresses;
};

// The messages. Event and voiding come out unsigned, their info group carrying the Id the
// signature refers to.
std::string status_message(document_kind document, int environment, int cUF);
std::string situation_message(document_kind document, int environment, std::string_view key);

struct event_request {
    document_kind document = document_kind::CTe;
    int environment = 2;
    int cOrgao = 0;           // IBGE code of the authority's state
    std::string CNPJ;
    std::string chave;
    TDateTime dhEvento = 0;   // local time; written with the machine's offset from UTC
    std::string tpEvento;     // "110111" cancellation, "110112" closing (MDF-e)
    int nSeqEvento = 1;
    // The detail group (evCancCTe, evCancMDFe, evEncMDFe ...) and its elements in order.
    std::string detail_group;
    std::vector<std::pair<std::string, std::string>> detail;
};
std::string event_message(const event_request& request);
// The message signed with the certificate, ready for authority_client::event.
std::string signed_event(const event_request& request, const certificate& signer);
// The cancellation of an authorised document.
event_request cancellation_event(document_kind document, int environment, std::string_view uf,
                                 std::string CNPJ, std::string chave, TDateTime dhEvento,
                                 std::string nProt, std::string xJust);
// The closing of an MDF-e where the trip ended.
event_request closing_event(int environment, std::string_view uf, std::string CNPJ,
                            std::string chave, TDateTime dhEvento, std::string nProt,
                            TDateTime dtEnc, int cUF, int cMun);

struct voiding_request {
    int environment = 2;
    std::string uf;
    int ano = 0;  // the year; its last two digits are sent
    std::string CNPJ;
    int modelo = 57;
    int serie = 0;
    int numero_inicial = 0, numero_final = 0;
    std::string xJust;
};
std::string voiding_message(const voiding_request& request);
std::string signed_voiding(const voiding_request& request, const certificate& signer);

// The Id the info group of a message carries (the signature's reference).
std::string event_id(const event_request& request);
std::string voiding_id(const voiding_request& request);

}  // namespace fiscal
