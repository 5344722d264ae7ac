#include "transport/fiscal/services.h"

#include <libxml/tree.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "runtime/inifile.h"

namespace fiscal {

namespace {

std::string digits(long value, int width)
{
    std::string t = std::to_string(value);
    return t.size() < static_cast<std::size_t>(width) ? std::string(width - t.size(), '0') + t : t;
}

// A message under construction: libxml2 escapes the values it is given.
class message {
public:
    message(const char* root, const envelope_row& row)
        : m_doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc)
    {
        m_root = xmlNewDocNode(m_doc.get(), nullptr, BAD_CAST root, nullptr);
        xmlDocSetRootElement(m_doc.get(), m_root);
        xmlSetNs(m_root, xmlNewNs(m_root, BAD_CAST row.layout_namespace, nullptr));
        xmlNewProp(m_root, BAD_CAST "versao", BAD_CAST row.version);
    }
    xmlNode* root() const { return m_root; }
    static xmlNode* add(xmlNode* parent, const std::string& tag, const std::string& value)
    {
        return xmlNewTextChild(parent, parent->ns, BAD_CAST tag.c_str(), BAD_CAST value.c_str());
    }
    static xmlNode* group(xmlNode* parent, const std::string& tag)
    {
        return xmlNewChild(parent, parent->ns, BAD_CAST tag.c_str(), nullptr);
    }
    std::string text() const
    {
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(m_doc.get(), &out, &size, "UTF-8");
        std::string t(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
        xmlFree(out);
        return t;
    }

private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> m_doc;
    xmlNode* m_root = nullptr;
};

struct uf_entry {
    const char* uf;
    int code;
};
const uf_entry uf_codes[] = {
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
    {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
    {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
    {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53},
};

}  // namespace

service_addresses::service_addresses(std::filesystem::path file) : m_file(std::move(file)) {}

std::string service_addresses::read(document_kind document, std::string_view uf, int environment,
                                    const char* key) const
{
    const TIniFile ini(m_file);
    const std::string suffix = "_" + std::to_string(environment);
    const std::string own = document_name(document) + "_" + std::string(uf) + suffix;
    std::string value = ini.ReadString(own, key, "");
    if (value.empty())
        value = ini.ReadString(document_name(document) + "_*" + suffix, key, "");
    return value;
}

std::string service_addresses::address(document_kind document, std::string_view uf,
                                       int environment, service_kind service) const
{
    const char* key = envelope_for(document, service).settings_key;
    std::string url = read(document, uf, environment, key);
    if (url.empty())
        throw service_error("Endereço do serviço " + std::string(key) + " do "
                                + document_name(document) + " não configurado para a UF "
                                + std::string(uf) + ", ambiente " + std::to_string(environment)
                                + " (" + m_file.filename().string() + ")",
                            "");
    return url;
}

std::string service_addresses::qr_code_base(document_kind document, std::string_view uf,
                                            int environment) const
{
    return read(document, uf, environment, "QRCode");
}

int uf_code(std::string_view uf)
{
    for (const auto& e : uf_codes)
        if (uf == e.uf)
            return e.code;
    throw std::invalid_argument("UF desconhecida: " + std::string(uf));
}

authority_client::authority_client(authority_settings settings, service_addresses addresses)
    : m_settings(std::move(settings)), m_addresses(std::move(addresses))
{
}

service_answer authority_client::call(service_kind service, std::string_view text)
{
    const document_kind document = m_settings.document;
    const envelope_row& row = envelope_for(document, service);
    const std::string url =
        m_addresses.address(document, m_settings.uf, m_settings.environment, service);
    const std::string envelope = soap_envelope(row, text, uf_code(m_settings.uf));
    https_response r;
    try {
        r = https_post(url, envelope, soap_headers(row), m_settings.https);
    } catch (const https_error& e) {
        throw service_error(e.what(), url);
    }
    if (r.status < 200 || r.status > 299) {
        const std::string fault = soap_fault_text(r.body);
        throw service_error("O serviço " + url + " respondeu com o erro HTTP "
                                + std::to_string(r.status) + (fault.empty() ? "" : ": " + fault),
                            url);
    }
    try {
        service_answer a = parse_answer(row, r.body);
        a.url = url;
        return a;
    } catch (const std::runtime_error& e) {
        throw service_error(std::string(e.what()) + " (" + url + ")", url);
    }
}

service_answer authority_client::status()
{
    return call(service_kind::status,
                status_message(m_settings.document, m_settings.environment,
                               uf_code(m_settings.uf)));
}

service_answer authority_client::authorise(const std::vector<std::string>& signed_documents)
{
    if (signed_documents.empty())
        throw std::invalid_argument("Nenhum documento para transmitir");
    service_answer all;
    std::vector<protocol_record> protocols;
    for (const auto& document : signed_documents) {
        service_answer one = call(service_kind::authorisation, document);
        for (auto& p : one.protocols)
            protocols.push_back(std::move(p));
        all = std::move(one);
    }
    all.protocols = std::move(protocols);
    return all;
}

service_answer authority_client::situation(std::string_view key)
{
    return call(service_kind::situation,
                situation_message(m_settings.document, m_settings.environment, key));
}

service_answer authority_client::event(std::string_view signed_event)
{
    return call(service_kind::event, signed_event);
}

service_answer authority_client::voiding(std::string_view signed_request)
{
    return call(service_kind::voiding, signed_request);
}

std::string status_message(document_kind document, int environment, int cUF)
{
    const envelope_row& row = envelope_for(document, service_kind::status);
    message m(row.request_root, row);
    message::add(m.root(), "tpAmb", std::to_string(environment));
    // CT-e 4.00 carries the state in the message, MDF-e in the SOAP header.
    if (!*row.header_element)
        message::add(m.root(), "cUF", std::to_string(cUF));
    message::add(m.root(), "xServ", "STATUS");
    return m.text();
}

std::string situation_message(document_kind document, int environment, std::string_view key)
{
    const envelope_row& row = envelope_for(document, service_kind::situation);
    message m(row.request_root, row);
    message::add(m.root(), "tpAmb", std::to_string(environment));
    message::add(m.root(), "xServ", "CONSULTAR");
    message::add(m.root(), row.key_tag, std::string(key));
    return m.text();
}

std::string event_id(const event_request& r)
{
    const envelope_row& row = envelope_for(r.document, service_kind::event);
    return "ID" + r.tpEvento + r.chave + digits(r.nSeqEvento, row.event_sequence_digits);
}

std::string event_message(const event_request& r)
{
    const envelope_row& row = envelope_for(r.document, service_kind::event);
    message m(row.request_root, row);
    xmlNode* info = message::group(m.root(), "infEvento");
    xmlNewProp(info, BAD_CAST "Id", BAD_CAST event_id(r).c_str());
    message::add(info, "cOrgao", std::to_string(r.cOrgao));
    message::add(info, "tpAmb", std::to_string(r.environment));
    message::add(info, "CNPJ", r.CNPJ);
    message::add(info, row.key_tag, r.chave);
    message::add(info, "dhEvento", r.dhEvento);
    message::add(info, "tpEvento", r.tpEvento);
    message::add(info, "nSeqEvento", std::to_string(r.nSeqEvento));
    xmlNode* det = message::group(info, "detEvento");
    xmlNewProp(det, BAD_CAST "versaoEvento", BAD_CAST row.version);
    xmlNode* group = message::group(det, r.detail_group);
    for (const auto& [tag, value] : r.detail)
        message::add(group, tag, value);
    return m.text();
}

event_request cancellation_event(document_kind document, int environment, std::string_view uf,
                                 std::string CNPJ, std::string chave, std::string dhEvento,
                                 std::string nProt, std::string xJust)
{
    event_request r;
    r.document = document;
    r.environment = environment;
    r.cOrgao = uf_code(uf);
    r.CNPJ = std::move(CNPJ);
    r.chave = std::move(chave);
    r.dhEvento = std::move(dhEvento);
    r.tpEvento = "110111";
    r.detail_group = document == document_kind::CTe ? "evCancCTe" : "evCancMDFe";
    r.detail = {{"descEvento", "Cancelamento"}, {"nProt", std::move(nProt)},
                {"xJust", std::move(xJust)}};
    return r;
}

event_request closing_event(int environment, std::string_view uf, std::string CNPJ,
                            std::string chave, std::string dhEvento, std::string nProt,
                            std::string dtEnc, int cUF, int cMun)
{
    event_request r;
    r.document = document_kind::MDFe;
    r.environment = environment;
    r.cOrgao = uf_code(uf);
    r.CNPJ = std::move(CNPJ);
    r.chave = std::move(chave);
    r.dhEvento = std::move(dhEvento);
    r.tpEvento = "110112";
    r.detail_group = "evEncMDFe";
    r.detail = {{"descEvento", "Encerramento"}, {"nProt", std::move(nProt)},
                {"dtEnc", std::move(dtEnc)}, {"cUF", std::to_string(cUF)},
                {"cMun", std::to_string(cMun)}};
    return r;
}

std::string voiding_id(const voiding_request& r)
{
    return "ID" + digits(uf_code(r.uf), 2) + r.CNPJ + digits(r.modelo, 2) + digits(r.serie, 3)
           + digits(r.numero_inicial, 9) + digits(r.numero_final, 9);
}

std::string voiding_message(const voiding_request& r)
{
    const envelope_row& row = envelope_for(document_kind::CTe, service_kind::voiding);
    message m(row.request_root, row);
    xmlNode* info = message::group(m.root(), "infInut");
    xmlNewProp(info, BAD_CAST "Id", BAD_CAST voiding_id(r).c_str());
    message::add(info, "tpAmb", std::to_string(r.environment));
    message::add(info, "xServ", "INUTILIZAR");
    message::add(info, "cUF", std::to_string(uf_code(r.uf)));
    message::add(info, "ano", digits(r.ano % 100, 2));
    message::add(info, "CNPJ", r.CNPJ);
    message::add(info, "mod", std::to_string(r.modelo));
    message::add(info, "serie", std::to_string(r.serie));
    message::add(info, "nCTIni", std::to_string(r.numero_inicial));
    message::add(info, "nCTFin", std::to_string(r.numero_final));
    message::add(info, "xJust", r.xJust);
    return m.text();
}

std::string layout_date_time_text(TDateTime value, int utc_offset_minutes)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    const int off = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", y, mo, d, h, mi, s,
                  utc_offset_minutes < 0 ? '-' : '+', off / 60, off % 60);
    return out;
}

int local_utc_offset_minutes(TDateTime local)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(local, y, mo, d, h, mi, s, ms);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm back{};
    localtime_r(&t, &back);
    return static_cast<int>(back.tm_gmtoff / 60);
}

}  // namespace fiscal
