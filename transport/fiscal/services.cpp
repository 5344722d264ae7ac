#include "transport/fiscal/services.h"


#include "runtime/inifile.h"
#include "transport/fiscal/signature.h"
#include "transport/fiscal/xml_engine.h"

namespace fiscal {

namespace {

// A field a refusal may leave out: missing, or blanks alone.
bool blank(const std::string& t)
{
    return t.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string digits(long value, int width)
{
    std::string t = std::to_string(value);
    return t.size() < static_cast<std::size_t>(width) ? std::string(width - t.size(), '0') + t : t;
}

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

using xml::group_table;
using xml::kind;

// The messages' tables: the roots and namespaces come from the envelope table.
group_table root_of(document_kind document, service_kind service, std::vector<xml::tag_rule> tags)
{
    const envelope_row& row = envelope_for(document, service);
    return {.tag = row.request_root, .ns = row.layout_namespace, .attributes = {"versao"},
            .tags = std::move(tags)};
}

const group_table& status_table(document_kind document)
{
    // CT-e 4.00 carries the state in the message, MDF-e in the SOAP header.
    static const group_table cte = root_of(document_kind::CTe, service_kind::status,
        {{.tag = "tpAmb", .type = kind::number, .min = 1},
         {.tag = "cUF", .type = kind::number, .min = 1, .width = 2},
         {.tag = "xServ", .min = 1}});
    static const group_table mdfe = root_of(document_kind::MDFe, service_kind::status,
        {{.tag = "tpAmb", .type = kind::number, .min = 1}, {.tag = "xServ", .min = 1}});
    return document == document_kind::CTe ? cte : mdfe;
}

const group_table& situation_table(document_kind document)
{
    static const group_table cte = root_of(document_kind::CTe, service_kind::situation,
        {{.tag = "tpAmb", .type = kind::number, .min = 1}, {.tag = "xServ", .min = 1},
         {.tag = "chCTe", .min = 1}});
    static const group_table mdfe = root_of(document_kind::MDFe, service_kind::situation,
        {{.tag = "tpAmb", .type = kind::number, .min = 1}, {.tag = "xServ", .min = 1},
         {.tag = "chMDFe", .min = 1}});
    return document == document_kind::CTe ? cte : mdfe;
}

const group_table cancellation_detail{
    .tag = "evCancCTe",
    .tags = {{.tag = "descEvento", .min = 1}, {.tag = "nProt", .min = 1}, {.tag = "xJust", .min = 1}}};
const group_table mdfe_cancellation_detail{
    .tag = "evCancMDFe",
    .tags = {{.tag = "descEvento", .min = 1}, {.tag = "nProt", .min = 1}, {.tag = "xJust", .min = 1}}};
const group_table mdfe_closing_detail{
    .tag = "evEncMDFe",
    .tags = {{.tag = "descEvento", .min = 1}, {.tag = "nProt", .min = 1},
             {.tag = "dtEnc", .min = 1}, {.tag = "cUF", .type = kind::number, .min = 1, .width = 2},
             {.tag = "cMun", .type = kind::number, .min = 1}}};
const group_table cte_event_detail{
    .tag = "detEvento",
    .attributes = {"versaoEvento"},
    .tags = {{.tag = "evCancCTe", .type = kind::group, .group = &cancellation_detail}}};
const group_table mdfe_event_detail{
    .tag = "detEvento",
    .attributes = {"versaoEvento"},
    .tags = {{.tag = "evCancMDFe", .type = kind::group, .group = &mdfe_cancellation_detail},
             {.tag = "evEncMDFe", .type = kind::group, .group = &mdfe_closing_detail}}};

group_table event_info(const char* key_tag, const group_table& detail)
{
    return {.tag = "infEvento",
            .attributes = {"Id"},
            .tags = {{.tag = "cOrgao", .type = kind::number, .min = 1, .width = 2},
                     {.tag = "tpAmb", .type = kind::number, .min = 1},
                     {.tag = "CNPJ", .min = 1},
                     {.tag = key_tag, .min = 1},
                     {.tag = "dhEvento", .type = kind::date_time, .min = 1},
                     {.tag = "tpEvento", .min = 1},
                     {.tag = "nSeqEvento", .type = kind::number, .min = 1},
                     {.tag = "detEvento", .type = kind::group, .min = 1, .group = &detail}}};
}

const group_table& event_table(document_kind document)
{
    static const group_table cte_info = event_info("chCTe", cte_event_detail);
    static const group_table mdfe_info = event_info("chMDFe", mdfe_event_detail);
    static const group_table cte = root_of(document_kind::CTe, service_kind::event,
        {{.tag = "infEvento", .type = kind::group, .min = 1, .group = &cte_info}});
    static const group_table mdfe = root_of(document_kind::MDFe, service_kind::event,
        {{.tag = "infEvento", .type = kind::group, .min = 1, .group = &mdfe_info}});
    return document == document_kind::CTe ? cte : mdfe;
}

const group_table voiding_info{
    .tag = "infInut",
    .attributes = {"Id"},
    .tags = {{.tag = "tpAmb", .type = kind::number, .min = 1},
             {.tag = "xServ", .min = 1},
             {.tag = "cUF", .type = kind::number, .min = 1, .width = 2},
             {.tag = "ano", .type = kind::number, .min = 1, .width = 2},
             {.tag = "CNPJ", .min = 1},
             {.tag = "mod", .type = kind::number, .min = 1},
             {.tag = "serie", .type = kind::number, .min = 1},
             {.tag = "nCTIni", .type = kind::number, .min = 1},
             {.tag = "nCTFin", .type = kind::number, .min = 1},
             {.tag = "xJust", .min = 1}}};

const group_table& voiding_table()
{
    static const group_table t = root_of(document_kind::CTe, service_kind::voiding,
        {{.tag = "infInut", .type = kind::group, .min = 1, .group = &voiding_info}});
    return t;
}

}  // namespace

service_addresses::service_addresses(std::filesystem::path file) : m_file(std::move(file)) {}

std::string service_addresses::read(document_kind document, std::string_view uf, int environment,
                                    const char* key) const
{
    const TIniFile ini(m_file);
    const std::string suffix = std::string("_").append(std::to_string(environment));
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

authority_settings authority_settings_of(const settings& s, document_kind document)
{
    authority_settings a;
    a.document = document;
    a.uf = s.UF;
    a.environment = std::stoi(codigo_ambiente(s.Ambiente));
    a.https.ssl_type = s.SSLType;
    a.https.certificate = client_certificate_of(certificate_of(s));
    return a;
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

protocol_record authority_client::authorise(std::string_view signed_document, std::string_view key)
{
    const service_answer a = call(service_kind::authorisation, signed_document);
    if (a.protocols.empty()) {
        protocol_record own;
        own.cStat = a.cStat;
        own.xMotivo = a.xMotivo;
        own.dhRecbto = a.dhRecbto;
        own.DataRecbto = a.DataRecbto;
        return own;
    }
    const std::string to = "O serviço " + a.url + " respondeu ao documento " + std::string(key);
    if (a.protocols.size() > 1)
        throw service_error(to + " com " + std::to_string(a.protocols.size()) + " protocolos", a.url);
    if (a.protocols.front().chave != key)
        throw service_error(to + " com o protocolo de outro documento ("
                                + a.protocols.front().chave.substr(0, 60) + ")",
                            a.url);
    return a.protocols.front();
}

service_answer authority_client::situation(std::string_view key)
{
    service_answer a = call(service_kind::situation,
                            situation_message(m_settings.document, m_settings.environment, key));
    const std::string to = "O serviço " + a.url + " respondeu à consulta do documento " + std::string(key);
    if (a.protocols.size() > 1)
        throw service_error(to + " com " + std::to_string(a.protocols.size()) + " protocolos", a.url);
    const auto foreign = [&](const std::string& chave) {
        return chave.find_first_not_of(" \t\r\n") != std::string::npos && chave != key;
    };
    for (const protocol_record& p : a.protocols)
        if (foreign(p.chave))
            throw service_error(to + " com o protocolo de outro documento (" + p.chave.substr(0, 60) + ")",
                                a.url);
    for (const event_record& e : a.events)
        if (foreign(e.chave))
            throw service_error(to + " com o evento de outro documento (" + e.chave.substr(0, 60) + ")",
                                a.url);
    return a;
}

service_answer authority_client::event(std::string_view signed_event)
{
    return call(service_kind::event, signed_event);
}

event_record authority_client::register_event(const event_request& sent, std::string_view signed_event)
{
    const service_answer a = call(service_kind::event, signed_event);
    const std::string to = "O serviço " + a.url + " respondeu ao evento " + sent.tpEvento
                           + " do documento " + sent.chave;
    if (a.events.size() != 1)
        throw service_error(to + " com " + std::to_string(a.events.size()) + " respostas de evento",
                            a.url);
    const event_record& e = a.events.front();
    if (!blank(e.chave) && e.chave != sent.chave)
        throw service_error(to + " com a resposta de outro documento (" + e.chave.substr(0, 60) + ")",
                            a.url);
    if (!blank(e.tpEvento) && e.tpEvento != sent.tpEvento)
        throw service_error(to + " com a resposta de outro evento (" + e.tpEvento.substr(0, 20) + ")",
                            a.url);
    // A refusal may leave out key and type; a registration names both.
    if (!blank(e.nProt) && (blank(e.chave) || blank(e.tpEvento)))
        throw service_error(to + " com um protocolo que não nomeia o documento e o evento", a.url);
    return e;
}

service_answer authority_client::voiding(std::string_view signed_request)
{
    return call(service_kind::voiding, signed_request);
}

protocol_record authority_client::register_voiding(const voiding_request& sent, std::string_view signed_request)
{
    const service_answer a = voiding(signed_request);
    const std::string to = "O serviço " + a.url + " respondeu à inutilização dos números " +
                           std::to_string(sent.numero_inicial) + " a " + std::to_string(sent.numero_final) +
                           " da série " + std::to_string(sent.serie);
    const voided_numbers& v = a.voided;
    // As the layout writes them.
    const std::pair<const std::string&, std::string> named[] = {
        {v.ano, digits(sent.ano % 100, 2)},        {v.CNPJ, sent.CNPJ},
        {v.mod, std::to_string(sent.modelo)},      {v.serie, std::to_string(sent.serie)},
        {v.nCTIni, std::to_string(sent.numero_inicial)}, {v.nCTFin, std::to_string(sent.numero_final)}};
    bool all_named = true;
    for (const auto& [answered, asked] : named) {
        if (blank(answered)) {
            all_named = false;
        } else if (answered != asked) {
            throw service_error(to + " com a resposta de outra numeração (ano " + v.ano.substr(0, 10) + ", CNPJ " +
                                    v.CNPJ.substr(0, 20) + ", modelo " + v.mod.substr(0, 10) + ", série " +
                                    v.serie.substr(0, 10) + ", " + v.nCTIni.substr(0, 20) + " a " +
                                    v.nCTFin.substr(0, 20) + ")",
                                a.url);
        }
    }
    // A refusal may leave them out; a voiding names them all.
    if (!blank(a.voiding.nProt) && !all_named)
        throw service_error(to + " com um protocolo que não nomeia a numeração", a.url);
    return a.voiding;
}

std::string status_message(document_kind document, int environment, int cUF)
{
    xml::group m(status_table(document));
    m.set_attribute("versao", envelope_for(document, service_kind::status).version);
    m.set_number("tpAmb", environment);
    if (document == document_kind::CTe)
        m.set_number("cUF", cUF);
    m.set_text("xServ", "STATUS");
    return xml::write(m);
}

std::string situation_message(document_kind document, int environment, std::string_view key)
{
    const envelope_row& row = envelope_for(document, service_kind::situation);
    xml::group m(situation_table(document));
    m.set_attribute("versao", row.version);
    m.set_number("tpAmb", environment);
    m.set_text("xServ", "CONSULTAR");
    m.set_text(row.key_tag, key);
    return xml::write(m);
}

std::string event_id(const event_request& r)
{
    const envelope_row& row = envelope_for(r.document, service_kind::event);
    return "ID" + r.tpEvento + r.chave + digits(r.nSeqEvento, row.event_sequence_digits);
}

std::string event_message(const event_request& r)
{
    const envelope_row& row = envelope_for(r.document, service_kind::event);
    xml::group m(event_table(r.document));
    m.set_attribute("versao", row.version);
    xml::group& info = m.child("infEvento");
    info.set_attribute("Id", event_id(r));
    info.set_number("cOrgao", r.cOrgao);
    info.set_number("tpAmb", r.environment);
    info.set_text("CNPJ", r.CNPJ);
    info.set_text(row.key_tag, r.chave);
    info.set_date_time("dhEvento", r.dhEvento);
    info.set_text("tpEvento", r.tpEvento);
    info.set_number("nSeqEvento", r.nSeqEvento);
    xml::group& det = info.child("detEvento");
    det.set_attribute("versaoEvento", row.version);
    xml::group& detail = det.child(r.detail_group);
    for (const auto& [tag, value] : r.detail)
        detail.set_text(tag, value);
    return xml::write(m);
}

std::string signed_event(const event_request& request, const certificate& signer)
{
    return sign_xml(event_message(request), "infEvento", signer);
}

namespace {

event_request event_of(document_kind document, int environment, std::string_view uf,
                       std::string CNPJ, std::string chave, TDateTime dhEvento, const char* type)
{
    event_request r;
    r.document = document;
    r.environment = environment;
    r.cOrgao = uf_code(uf);
    r.CNPJ = std::move(CNPJ);
    r.chave = std::move(chave);
    r.dhEvento = dhEvento;
    r.tpEvento = type;
    return r;
}

}  // namespace

event_request cancellation_event(document_kind document, int environment, std::string_view uf,
                                 std::string CNPJ, std::string chave, TDateTime dhEvento,
                                 std::string nProt, std::string xJust)
{
    event_request r = event_of(document, environment, uf, std::move(CNPJ), std::move(chave),
                               dhEvento, "110111");
    r.detail_group = document == document_kind::CTe ? "evCancCTe" : "evCancMDFe";
    r.detail = {{"descEvento", "Cancelamento"}, {"nProt", std::move(nProt)},
                {"xJust", std::move(xJust)}};
    return r;
}

event_request closing_event(int environment, std::string_view uf, std::string CNPJ,
                            std::string chave, TDateTime dhEvento, std::string nProt,
                            TDateTime dtEnc, int cUF, int cMun)
{
    event_request r = event_of(document_kind::MDFe, environment, uf, std::move(CNPJ),
                               std::move(chave), dhEvento, "110112");
    r.detail_group = "evEncMDFe";
    r.detail = {{"descEvento", "Encerramento"}, {"nProt", std::move(nProt)},
                {"dtEnc", xml::format_date(dtEnc)}, {"cUF", digits(cUF, 2)},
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
    xml::group m(voiding_table());
    m.set_attribute("versao", envelope_for(document_kind::CTe, service_kind::voiding).version);
    xml::group& info = m.child("infInut");
    info.set_attribute("Id", voiding_id(r));
    info.set_number("tpAmb", r.environment);
    info.set_text("xServ", "INUTILIZAR");
    info.set_number("cUF", uf_code(r.uf));
    info.set_number("ano", r.ano % 100);
    info.set_text("CNPJ", r.CNPJ);
    info.set_number("mod", r.modelo);
    info.set_number("serie", r.serie);
    info.set_number("nCTIni", r.numero_inicial);
    info.set_number("nCTFin", r.numero_final);
    info.set_text("xJust", r.xJust);
    return xml::write(m);
}

std::string signed_voiding(const voiding_request& request, const certificate& signer)
{
    return sign_xml(voiding_message(request), "infInut", signer);
}

}  // namespace fiscal
