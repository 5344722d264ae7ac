#include "transport/fiscal/soap.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <strings.h>

#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/xml.h"
#include "transport/fiscal/soap_frame.h"

namespace fiscal {

namespace {

constexpr const char* cte_wsdl_status = "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4";
constexpr const char* cte_wsdl_send = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4";
constexpr const char* cte_wsdl_query = "http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4";
constexpr const char* cte_wsdl_event = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4";
constexpr const char* cte_wsdl_void = "http://www.portalfiscal.inf.br/cte/wsdl/CTeInutilizacaoV4";
constexpr const char* mdfe_wsdl_status = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico";
constexpr const char* mdfe_wsdl_send = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc";
constexpr const char* mdfe_wsdl_query = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsulta";
constexpr const char* mdfe_wsdl_event = "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento";
constexpr const char* cte_ns = "http://www.portalfiscal.inf.br/cte";
constexpr const char* mdfe_ns = "http://www.portalfiscal.inf.br/mdfe";

using D = document_kind;
using S = service_kind;

// CT-e layout 4.00 and MDF-e layout 3.00, synchronous reception of one document, as the
// authorities' manuals of those layouts describe their services.
const envelope_row envelopes[] = {
    // document, service, settings key, wsdl, operation, message element, header element,
    // result element, request root, answer root, version, compressed, layout namespace, key tag,
    // nSeqEvento width
    {D::CTe, S::status, "StatusServico", cte_wsdl_status, "cteStatusServicoCT", "cteDadosMsg", "",
     "cteStatusServicoCTResult", "consStatServCTe", "retConsStatServCTe", "4.00", false, cte_ns,
     "chCTe", 3},
    {D::CTe, S::authorisation, "Autorizacao", cte_wsdl_send, "cteRecepcao", "cteDadosMsg", "",
     "cteRecepcaoResult", "", "retCTe", "4.00", true, cte_ns, "chCTe", 3},
    {D::CTe, S::situation, "Consulta", cte_wsdl_query, "cteConsultaCT", "cteDadosMsg", "",
     "cteConsultaCTResult", "consSitCTe", "retConsSitCTe", "4.00", false, cte_ns, "chCTe", 3},
    {D::CTe, S::event, "Evento", cte_wsdl_event, "cteRecepcaoEvento", "cteDadosMsg", "",
     "cteRecepcaoEventoResult", "eventoCTe", "retEventoCTe", "4.00", false, cte_ns, "chCTe", 3},
    {D::CTe, S::voiding, "Inutilizacao", cte_wsdl_void, "cteInutilizacaoCT", "cteDadosMsg", "",
     "cteInutilizacaoCTResult", "inutCTe", "retInutCTe", "4.00", false, cte_ns, "chCTe", 3},
    {D::MDFe, S::status, "StatusServico", mdfe_wsdl_status, "mdfeStatusServicoMDF",
     "mdfeDadosMsg", "mdfeCabecMsg", "mdfeStatusServicoMDFResult", "consStatServMDFe",
     "retConsStatServMDFe", "3.00", false, mdfe_ns, "chMDFe", 3},
    {D::MDFe, S::authorisation, "Autorizacao", mdfe_wsdl_send, "mdfeRecepcao", "mdfeDadosMsg",
     "mdfeCabecMsg", "mdfeRecepcaoResult", "", "retMDFe", "3.00", true, mdfe_ns, "chMDFe", 3},
    {D::MDFe, S::situation, "Consulta", mdfe_wsdl_query, "mdfeConsultaMDF", "mdfeDadosMsg",
     "mdfeCabecMsg", "mdfeConsultaMDFResult", "consSitMDFe", "retConsSitMDFe", "3.00", false,
     mdfe_ns, "chMDFe", 3},
    {D::MDFe, S::event, "Evento", mdfe_wsdl_event, "mdfeRecepcaoEvento", "mdfeDadosMsg",
     "mdfeCabecMsg", "mdfeRecepcaoEventoResult", "eventoMDFe", "retEventoMDFe", "3.00", false,
     mdfe_ns, "chMDFe", 3},
};

std::string_view without_declaration(std::string_view xml)
{
    if (xml.substr(0, 3) == "\xEF\xBB\xBF")
        xml.remove_prefix(3);
    while (!xml.empty() && (xml.front() == ' ' || xml.front() == '\r' || xml.front() == '\n'
                            || xml.front() == '\t'))
        xml.remove_prefix(1);
    if (xml.substr(0, 5) == "<?xml") {
        const auto end = xml.find("?>");
        xml.remove_prefix(end == std::string_view::npos ? xml.size() : end + 2);
    }
    while (!xml.empty() && (xml.front() == '\r' || xml.front() == '\n'))
        xml.remove_prefix(1);
    while (!xml.empty() && (xml.back() == '\r' || xml.back() == '\n'))
        xml.remove_suffix(1);
    return xml;
}

std::string local_name(const xmlNode* n)
{
    return n && n->name ? reinterpret_cast<const char*>(n->name) : "";
}

bool named(const xmlNode* n, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && strcasecmp(local_name(n).c_str(), name) == 0;
}

// Every element with the name under n, in document order, not looking inside a hit.
void find_all(const xmlNode* n, const char* name, std::vector<const xmlNode*>& out)
{
    for (; n; n = n->next) {
        if (named(n, name))
            out.push_back(n);
        else if (n->type == XML_ELEMENT_NODE)
            find_all(n->children, name, out);
    }
}

const xmlNode* child(const xmlNode* n, const char* name)
{
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

std::string text_of(const xmlNode* n)
{
    if (!n)
        return {};
    std::unique_ptr<xmlChar, decltype(xmlFree)> t{xmlNodeGetContent(n), xmlFree};
    return t ? reinterpret_cast<const char*>(t.get()) : "";
}

// The group as the messages name it: its name, and the document whose it is when known.
std::string group_name(const xmlNode* group, const std::string& chave = "")
{
    return local_name(group) + (chave.empty() ? "" : " do documento " + chave.substr(0, 60));
}

[[noreturn]] void malformed(const answer_error& e)
{
    throw std::runtime_error(std::string("Resposta do serviço malformada: ") + e.what());
}

// The one field of the name in the group, as the layouts name it, letter case ignored; null when
// missing. Every field of an answer is read through here (fiscal::answer_field): a field the
// group gives twice, an element inside one, or text beside the group's elements refuses the
// answer before any of it is taken.
const xmlNode* field(const xmlNode* group, const char* name, const std::string& where)
{
    try {
        return answer_field(group, name, field_lookup::child_any_case, where);
    } catch (const answer_error& e) {
        malformed(e);
    }
}

// The one group of the name inside the group (infEvento, infInut), likewise.
const xmlNode* group_in(const xmlNode* group, const char* name)
{
    try {
        return answer_group(group, name, field_lookup::child_any_case, group_name(group));
    } catch (const answer_error& e) {
        malformed(e);
    }
}

std::string field_text(const xmlNode* group, const char* name, const std::string& where)
{
    return text_of(field(group, name, where));
}

// The fields of the groups the readers take (the roots of the answers, infProt, infEvento,
// infInut), as the layouts give them, whether a reader takes them or not; anything else in such
// a group holding elements is a group (protCTe, procEventoCTe, a Signature).
const std::vector<std::string_view> answer_fields = {
    "tpAmb", "verAplic", "cUF", "cStat", "xMotivo", "dhRecbto", "tMed", "dhRetorno", "xObs",
    "chCTe", "chMDFe", "nProt", "digVal", "cOrgao", "tpEvento", "xEvento", "nSeqEvento",
    "dhRegEvento", "ano", "CNPJ", "mod", "serie", "nCTIni", "nCTFin"};
// An answer's root may carry the protocols of a batch and the events of a situation; the info
// groups give everything once.
const record_shape root_shape{answer_fields, {"protCTe", "protMDFe", "procEventoCTe", "procEventoMDFe"}};
const record_shape info_shape{answer_fields, {}};

// Every child of a group read, as its fields are read: what no reader takes must say one thing
// too, for the answer is saved whole.
void check_fields(const xmlNode* group, const record_shape& shape, const std::string& where)
{
    try {
        check_record(group, shape, field_lookup::child_any_case, where);
    } catch (const answer_error& e) {
        malformed(e);
    }
}

// The way down from the answer's root to a group read below it (protCTe to its infProt,
// procEventoCTe to its retEventoCTe): the group once in the group that holds it, and no text
// beside the elements of any group on the way, which would be read as absent.
void check_way_down(const xmlNode* root, const xmlNode* group)
{
    if (group == root || !group->parent || group->parent == root)
        return;
    group_in(group->parent, local_name(group).c_str());
    for (const xmlNode* n = group->parent->parent; n && n != root && n->type == XML_ELEMENT_NODE; n = n->parent)
        try {
            check_group_text(n, local_name(n));
        } catch (const answer_error& e) {
            malformed(e);
        }
}

// The characters of a text a message quotes, its line breaks and other controls made visible.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text.substr(0, 40)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += "?";
        else
            out += c;
    }
    return out + "\"";
}

// A status code: 0 when the element is missing; otherwise its text must be digits only (no
// sign, blank or fraction), or the answer is refused: "102abc" is no 102.
int code_of(const xmlNode* parent, const char* name, const std::string& where)
{
    const xmlNode* n = field(parent, name, where);
    if (!n)
        return 0;
    const std::string text = text_of(n);
    const bool digits = !text.empty() && text.size() <= 9
                        && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw std::runtime_error("Resposta do serviço malformada: " + std::string(name) + " " + fiscal::quoted(text)
                                 + " não é um código numérico");
    return std::stoi(text);
}

// The element as text of its own, with the namespaces it inherits declared on it.
std::string xml_of(const xmlNode* n)
{
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc{xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc};
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(n), doc.get(), 1);
    if (!copy)
        return {};
    xmlDocSetRootElement(doc.get(), copy);
    xmlReconciliateNs(doc.get(), copy);
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf{xmlBufferCreate(), xmlBufferFree};
    xmlNodeDump(buf.get(), doc.get(), copy, 0, 0);
    return reinterpret_cast<const char*>(xmlBufferContent(buf.get()));
}

// The protocol number: empty when the element is missing (a refusal has none). One written is
// the authorities' 15 digits exactly, nothing around them, or the answer is refused before any
// of it is taken: a blank is no number, and "13524" or " 135240000000051 " is none either.
std::string protocol_number(const xmlNode* info, const std::string& chave)
{
    const xmlNode* n = field(info, "nProt", group_name(info, chave));
    if (!n)
        return {};
    std::string text = text_of(n);
    const std::string where = " em " + group_name(info, chave);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw std::runtime_error("Resposta do serviço malformada: nProt em branco" + where);
    if (text.size() != 15 || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error("Resposta do serviço malformada: nProt " + fiscal::quoted(text) + where
                                 + " não é um protocolo de 15 dígitos");
    return text;
}

protocol_record protocol_of(const xmlNode* info, const envelope_row& row)
{
    protocol_record p;
    p.chave = field_text(info, row.key_tag, group_name(info));
    const std::string where = group_name(info, p.chave);
    p.cStat = code_of(info, "cStat", where);
    p.xMotivo = field_text(info, "xMotivo", where);
    p.nProt = protocol_number(info, p.chave);
    p.dhRecbto = field_text(info, "dhRecbto", where);
    p.DataRecbto = layout_date_time(p.dhRecbto);
    check_fields(info, info_shape, where);
    p.xml = xml_of(info->parent && info->parent->type == XML_ELEMENT_NODE ? info->parent : info);
    return p;
}

event_record event_of(const xmlNode* answer, const envelope_row& row)
{
    const xmlNode* info = group_in(answer, "infEvento");
    event_record e;
    e.chave = field_text(info, row.key_tag, group_name(info));
    const std::string where = group_name(info, e.chave);
    e.tpEvento = field_text(info, "tpEvento", where);
    e.cStat = code_of(info, "cStat", where);
    e.xMotivo = field_text(info, "xMotivo", where);
    e.nProt = protocol_number(info, e.chave);
    e.dhRegEvento = field_text(info, "dhRegEvento", where);
    e.DataRegEvento = layout_date_time(e.dhRegEvento);
    check_fields(info, info_shape, where);
    check_fields(answer, info_shape, group_name(answer));
    e.xml = xml_of(answer);
    return e;
}

// Every element with the name under n, in document order, looking inside hits as well.
std::size_t count_all(const xmlNode* n, const char* name)
{
    std::size_t count = 0;
    for (; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            count += (named(n, name) ? 1 : 0) + count_all(n->children, name);
    return count;
}

std::vector<const xmlNode*> children(const xmlNode* n, const char* name)
{
    std::vector<const xmlNode*> out;
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (named(c, name))
            out.push_back(c);
    return out;
}

// The answer root of the operation's result, Envelope/Body/result/answer root. The header is
// never read, whatever it holds; a body with a second result or a second answer root anywhere
// in it answers the request twice and is refused, never read at its first. A body holding a
// SOAP fault is a failure, whatever else it holds.
const xmlNode* answer_of(const runtime::xml::document& doc, const envelope_row& row)
{
    const std::string where = std::string(" (em Body/") + row.result_element + ")";
    soap_frame frame;
    try {
        frame = read_soap_frame(doc);
    } catch (const soap_frame_error& e) {
        throw std::runtime_error(std::string("Resposta do serviço ") + e.what());
    }
    if (frame.fault)
        throw std::runtime_error("O serviço respondeu com uma falha SOAP: " + frame.fault->description());
    const xmlNode* body = frame.body.raw();
    const std::vector<const xmlNode*> results = children(body, row.result_element);
    if (results.size() > 1)
        throw std::runtime_error("Resposta do serviço com " + std::to_string(results.size())
                                 + " elementos " + row.result_element);
    const std::size_t answers = count_all(body->children, row.answer_root);
    if (answers > 1)
        throw std::runtime_error("Resposta do serviço com " + std::to_string(answers)
                                 + " respostas " + row.answer_root + " a um só pedido");
    const xmlNode* root = results.empty() ? nullptr : child(results.front(), row.answer_root);
    if (!root)
        throw std::runtime_error(std::string("Resposta do serviço sem o elemento ") + row.answer_root
                                 + where);
    // The result holds its answer as the body holds the result, and the answer its groups and
    // fields: text beside them is out of place.
    try {
        check_group_text(results.front(), row.result_element);
        check_group_text(root, local_name(root));
    } catch (const answer_error& e) {
        malformed(e);
    }
    return root;
}

}  // namespace

const envelope_row& envelope_for(document_kind document, service_kind service)
{
    for (const auto& row : envelopes)
        if (row.document == document && row.service == service)
            return row;
    throw std::invalid_argument("Serviço não disponível para " + document_name(document));
}

std::string document_name(document_kind document)
{
    return document == document_kind::CTe ? "CTe" : "MDFe";
}

std::string soap_envelope(const envelope_row& row, std::string_view message_xml, int cUF)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    out += "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"";
    out += soap12_namespace;
    out += "\">";
    if (*row.header_element) {
        out += std::string("<soap12:Header><") + row.header_element + " xmlns=\"" + row.wsdl
               + "\"><cUF>" + std::to_string(cUF) + "</cUF><versaoDados>" + row.version
               + "</versaoDados></" + row.header_element + "></soap12:Header>";
    }
    out += std::string("<soap12:Body><") + row.message_element + " xmlns=\"" + row.wsdl + "\">";
    const std::string_view message = without_declaration(message_xml);
    // Inserted as written: the message is signed, and the signature covers its bytes.
    if (row.compressed)
        out += runtime::base64_encode(runtime::gzip_compress(message));
    else
        out += message;
    out += std::string("</") + row.message_element + "></soap12:Body></soap12:Envelope>";
    return out;
}

std::vector<std::string> soap_headers(const envelope_row& row)
{
    return {std::string("Content-Type: application/soap+xml; charset=utf-8; action=\"") + row.wsdl
            + "/" + row.operation + "\""};
}

service_answer parse_answer(const envelope_row& row, std::string_view soap_text)
{
    runtime::xml::document doc = [&] {
        try {
            return runtime::xml::document::parse(soap_text);
        } catch (const runtime::xml::parse_error& e) {
            throw std::runtime_error(std::string("Resposta do serviço não é um XML válido: ")
                                     + e.what());
        }
    }();
    const xmlNode* root = answer_of(doc, row);

    service_answer a;
    a.xml = xml_of(root);
    // Event and voiding answers keep their status inside their info group.
    const xmlNode* status = root;
    std::string where = group_name(root);
    if (!field(root, "cStat", where)) {
        const xmlNode* info = group_in(root, "infEvento");
        if (!info)
            info = group_in(root, "infInut");
        if (info) {
            status = info;
            where = group_name(info, field_text(info, row.key_tag, group_name(info)));
        }
    }
    a.cStat = code_of(status, "cStat", where);
    a.xMotivo = field_text(status, "xMotivo", where);
    a.dhRecbto = field_text(status, "dhRecbto", where);
    a.DataRecbto = layout_date_time(a.dhRecbto);

    std::vector<const xmlNode*> found;
    find_all(root->children, "infProt", found);
    for (const xmlNode* info : found) {
        check_way_down(root, info);
        a.protocols.push_back(protocol_of(info, row));
    }

    // The event answers: the root itself for the event service, and those inside the processed
    // events that a situation answer carries.
    const std::string event_answer = std::string("retEvento") + document_name(row.document);
    if (named(root, event_answer.c_str())) {
        a.events.push_back(event_of(root, row));
    } else {
        found.clear();
        find_all(root->children, event_answer.c_str(), found);
        for (const xmlNode* answer : found) {
            check_way_down(root, answer);
            a.events.push_back(event_of(answer, row));
        }
    }

    if (const xmlNode* info = row.service == service_kind::voiding ? group_in(root, "infInut")
                                                                   : nullptr) {
        a.voiding = protocol_of(info, row);
        a.voiding.xml = a.xml;
        const std::string in = group_name(info);
        a.voided = {field_text(info, "ano", in),   field_text(info, "CNPJ", in),   field_text(info, "mod", in),
                    field_text(info, "serie", in), field_text(info, "nCTIni", in), field_text(info, "nCTFin", in)};
    }
    check_fields(root, root_shape, group_name(root));
    return a;
}

std::string soap_fault_text(std::string_view soap_text)
{
    try {
        const runtime::xml::document doc = runtime::xml::document::parse(soap_text);
        const soap_frame frame = read_soap_frame(doc);
        return frame.fault ? frame.fault->description() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

TDateTime layout_date_time(std::string_view text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const std::string t(text.substr(0, 19));
    char sep = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &s) < 3)
        return 0;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(y, mo, d, date))
        return 0;
    if (sep == 'T' && !TryEncodeTime(h, mi, s, 0, time))
        return 0;
    return date + time;
}

}  // namespace fiscal
