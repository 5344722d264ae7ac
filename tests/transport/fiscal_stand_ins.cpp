#include "tests/transport/fiscal_stand_ins.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <strings.h>

#include "runtime/base64.h"
#include "runtime/http.h"
#include "tests/support/test_environment.h"

namespace test_support {

namespace {

// An unset variable and an empty one look the same to callers, which is what available() relies
// on.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Names compare without regard to case, as HTTP requires. The first match wins when a header is
// repeated, and an absent header gives the same empty string as an empty one.
std::string recorded_request::header(const std::string& name) const
{
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0)
            return v;
    return {};
}

bool fiscal_stand_ins::available()
{
    return !env("VARNEL_FISCAL_CONTROL_URL").empty();
}

fiscal_stand_ins::fiscal_stand_ins()
    : m_folder(env("VARNEL_FISCAL_STANDIN_DIR")),
      m_authority(env("VARNEL_FISCAL_AUTHORITY_URL")),
      m_efrete(env("VARNEL_EFRETE_URL")),
      m_control(env("VARNEL_FISCAL_CONTROL_URL"))
{
    // Must come before the reset, which would otherwise be posted to a bare path with no host.
    if (!available())
        throw not_running("fiscal stand-ins");
    // A reset that isn't answered with 200 throws out of the constructor, so no object exists for
    // a server that failed to reset.
    control("/reset", "");
}

std::string fiscal_stand_ins::authority_url() const { return m_authority; }
std::string fiscal_stand_ins::efrete_url() const { return m_efrete; }
std::string fiscal_stand_ins::efrete_host() const
{
    const std::string scheme = "https://";
    return m_efrete.rfind(scheme, 0) == 0 ? m_efrete.substr(scheme.size()) : m_efrete;
}
std::string fiscal_stand_ins::ca_file() const { return m_folder + "/ca.pem"; }
std::string fiscal_stand_ins::other_ca_file() const { return m_folder + "/other-ca.pem"; }
std::string fiscal_stand_ins::client_pfx() const { return read_file(m_folder + "/client.p12"); }
std::string fiscal_stand_ins::client_pfx_password() const
{
    // The file's full content is the password; a line break at its end would count as part of it.
    return read_file(m_folder + "/client.p12.pass");
}

fiscal::client_certificate fiscal_stand_ins::client_certificate() const
{
    return fiscal::client_certificate_of(client_pfx(), client_pfx_password());
}

std::string fiscal_stand_ins::closed_url()
{
    // A port the kernel just gave out and took back: nothing listens there.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves sin_port at 0, which asks the kernel to pick a free port; getsockname then
    // reads back which one it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// Carries all traffic to the control URL. Any status but 200 becomes an exception, so callers can
// use the returned body without checking.
std::string fiscal_stand_ins::control(const std::string& target, const std::string& body) const
{
    fiscal::https_options o;
    o.ca_file = ca_file();
    o.total_timeout = std::chrono::milliseconds(10000);
    const auto r = fiscal::https_post(m_control + target, body,
                                      {"Content-Type: application/json"}, o);
    if (r.status != 200)
        throw std::runtime_error("stand-in control " + target + " answered "
                                 + std::to_string(r.status));
    return r.body;
}

void fiscal_stand_ins::answer(const std::string& server, const std::string& path,
                              const std::vector<stand_in_answer>& answers) const
{
    // An explicit array makes an empty answers vector go out as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& a : answers)
        list.push_back({{"status", a.status}, {"body", a.body}, {"content_type", a.content_type},
                        {"hang", a.hang}});
    // Both values are encoded because an & or ? in a path would otherwise break up the query
    // string.
    control("/answers?server=" + runtime::url_encode(server) + "&path=" + runtime::url_encode(path),
            list.dump());
}

std::vector<recorded_request> fiscal_stand_ins::requests(const std::string& server) const
{
    std::vector<recorded_request> out;
    for (const auto& j : nlohmann::json::parse(control("/requests?server=" + server, ""))) {
        recorded_request r;
        r.method = j.at("method");
        r.path = j.at("path");
        // Headers arrive as name and value pairs in an array, which keeps their order and any
        // repeats that a JSON object would lose.
        for (const auto& h : j.at("headers"))
            r.headers.emplace_back(h.at(0), h.at(1));
        // The body travels as base64 because JSON strings must be valid Unicode and a request body
        // may be arbitrary bytes.
        r.body = runtime::base64_decode(j.at("body").get<std::string>());
        r.client_subject = j.at("client_subject");
        r.tls_version = j.at("tls_version");
        out.push_back(std::move(r));
    }
    return out;
}

void fiscal_stand_ins::efrete_requires_certificate(bool required) const
{
    control(std::string("/efrete/client-certificate?required=") + (required ? "1" : "0"), "");
}

namespace lying {

namespace {

const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string soap12 = "http://www.w3.org/2003/05/soap-envelope";

// Throws when the tag is missing, so a test can't go on with an answer that was never altered.
std::size_t at(const std::string& answer, const std::string& tag)
{
    const auto p = answer.find(tag);
    if (p == std::string::npos)
        throw std::invalid_argument("no " + tag + " in the answer");
    return p;
}

}  // namespace

std::string with_fault(std::string answer, const std::string& reason, bool first)
{
    const std::string fault =
        answer.find(soap12) != std::string::npos
            ? "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
              "<soap:Text xml:lang=\"pt\">" + reason + "</soap:Text></soap:Reason></soap:Fault>"
            : "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + reason + "</faultstring></soap:Fault>";
    // 11 is the length of <soap:Body>, which puts the fault ahead of the body's content; otherwise
    // it lands just before the end tag.
    return answer.insert(first ? at(answer, "<soap:Body>") + 11 : at(answer, "</soap:Body>"), fault);
}

std::string in_another_namespace(std::string answer)
{
    for (const std::string& ns : {soap11, soap12}) {
        // Searching with the quotes matches a whole attribute value. Replacing from p + 1 leaves
        // both quotes in place, and the soap prefix stays, so the tags look the same but belong to
        // another namespace.
        const auto p = answer.find("\"" + ns + "\"");
        if (p != std::string::npos)
            return answer.replace(p + 1, ns.size(), "http://soap.example/envelope");
    }
    throw std::invalid_argument("no SOAP namespace in the answer");
}

std::string with_second_body(std::string answer, const std::string& inside)
{
    // 12 is the length of </soap:Body>, so the second body directly follows the first.
    return answer.insert(at(answer, "</soap:Body>") + 12, "<soap:Body>" + inside + "</soap:Body>");
}

std::string with_protocol(const std::string& answer, const std::string& nProt)
{
    static const std::regex protocol("<nProt>[^<]*</nProt>");
    // regex_replace returns its input unchanged when nothing matches, hence the check first. It
    // rewrites all nProt elements, and a $ in the new value would be read as a format sequence.
    if (!std::regex_search(answer, protocol))
        throw std::invalid_argument("no nProt in the answer");
    return std::regex_replace(answer, protocol, "<nProt>" + nProt + "</nProt>");
}

std::vector<std::string> false_protocols()
{
    // Variants of the 15-digit 135240000000051: padded with blanks, line breaks or a tab, split by
    // a blank, ending in a letter, one digit too long, and cut to five digits.
    return {" 135240000000051 ", "\n          135240000000051\n        ", "135240000000051\t",
            "135 240000000051", "13524000000005A", "1352400000000510", "13524"};
}

std::string with_doctype(std::string answer, const std::string& internal_subset)
{
    return answer.insert(at(answer, "<soap:Envelope"),
                         "<!DOCTYPE soap:Envelope" + (internal_subset.empty() ? "" : " [" + internal_subset + "]") + ">");
}

std::string with_hidden_fault(const std::string& answer, const std::string& reason)
{
    // The DTD gives soap:Fault a default xmlns:soap of urn:x. A parser that applies attribute
    // defaults then places the fault outside the SOAP namespace, where a namespace-aware search
    // for it finds nothing.
    return with_doctype(with_fault(answer, reason), "<!ATTLIST soap:Fault xmlns:soap CDATA \"urn:x\">");
}

std::string with_text(std::string answer, const std::string& text, bool in_body)
{
    // With an offset of 0 the text goes before the body tag, directly inside the envelope.
    return answer.insert(at(answer, "<soap:Body>") + (in_body ? 11 : 0), text);
}

namespace {

// Where the element's occurrence-th appearance in the answer ends (0 the first, -1 the last): the
// position of its end tag.
std::size_t end_tag_at(const std::string& answer, const std::string& name, int occurrence)
{
    const std::string close = "</" + name + ">";
    std::vector<std::size_t> ends;
    for (auto p = answer.find(close); p != std::string::npos; p = answer.find(close, p + 1))
        ends.push_back(p);
    const int n = static_cast<int>(ends.size());
    // Negative numbers count from the end: with three end tags, -1 gives index 2 and -3 gives 0,
    // while -4 gives -1 and throws below.
    const int i = occurrence < 0 ? n + occurrence : occurrence;
    if (i < 0 || i >= n)
        throw std::invalid_argument("no " + close + " number " + std::to_string(occurrence) + " in the answer");
    return ends[i];
}

}  // namespace

std::string with_field_twice(std::string answer, const std::string& field, const std::string& value, int occurrence)
{
    // The 3 covers the characters </ and > around the name, so the copy starts right after the
    // original's end tag.
    return answer.insert(end_tag_at(answer, field, occurrence) + field.size() + 3,
                         "<" + field + ">" + value + "</" + field + ">");
}

std::string with_element_in(std::string answer, const std::string& field, int occurrence)
{
    const std::size_t end = end_tag_at(answer, field, occurrence);
    // Looks backwards from the end tag for the nearest start tag, which must be written without
    // attributes. The 2 covers < and >.
    const std::size_t begin = answer.rfind("<" + field + ">", end) + field.size() + 2;
    // Splits the text at its middle byte: 13524 becomes 13<b/>524.
    return answer.insert(begin + (end - begin) / 2, "<b/>");
}

std::string with_text_beside(std::string answer, const std::string& name, const std::string& text, int occurrence)
{
    return answer.insert(end_tag_at(answer, name, occurrence) + name.size() + 3, text);
}

// Each lie starts from the unaltered answer and so carries a single defect. The value in second
// serves both as the repeated field's content and as the stray text, and the expected messages
// quote the field, place or text concerned.
std::vector<field_lie> field_lies(const std::string& answer, const std::string& field, int occurrence,
                                  const std::string& second, const std::string& group, const std::string& where)
{
    return {
        {field + " twice in " + group, with_field_twice(answer, field, second, occurrence),
         field + " informado 2 vezes em " + where},
        {"an element inside " + field + " in " + group, with_element_in(answer, field, occurrence),
         "elemento b dentro de " + field + " em " + where},
        {"text beside " + field + " in " + group, with_text_beside(answer, field, second, occurrence),
         "texto \"" + second + "\" fora do lugar em " + group},
    };
}

std::vector<field_lie> answer_lies(const std::string& answer, const std::vector<answer_field_at>& fields,
                                   const std::function<std::string(const std::string&)>& second,
                                   const std::string& root, const std::string& result)
{
    std::vector<field_lie> lies;
    for (const answer_field_at& f : fields) {
        // The document part is added only for fields that name one: group g in document 7 reads "g
        // do documento 7".
        const std::string where = f.group + (f.document.empty() ? "" : " do documento " + f.document);
        for (field_lie& l : field_lies(answer, f.name, f.occurrence, second(f.name), f.group, where))
            lies.push_back(std::move(l));
    }
    lies.push_back({"text beside the answer in its result", with_text_beside(answer, root, "100"),
                    "texto \"100\" fora do lugar em " + result});
    return lies;
}

}  // namespace lying

namespace {

// Where a text may be cut in two: not inside a UTF-8 character or an entity reference.
std::size_t cut_in(const std::string& text, std::size_t at)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; stepping back over them reaches the
    // character's first byte.
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    // Finds the last & before the cut. If its semicolon isn't also before the cut, the cut moves
    // to the &: in a&amp;b, 3 becomes 1.
    const auto amp = text.rfind('&', at == 0 ? 0 : at - 1);
    if (amp != std::string::npos && amp < at && text.find(';', amp) >= at)
        at = amp;
    return at;
}

std::string as_character_references(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '&') {  // an entity reference of the answer stays as it is
            const auto end = text.find(';', i);
            // Copies through the semicolon, and the loop's increment then steps past it. This
            // relies on each & being closed by a semicolon, as in well-formed XML.
            out += text.substr(i, end + 1 - i);
            i = end;
        } else if (c < 0x80) {
            out += "&#" + std::to_string(c) + ";";
        } else {
            // A character reference names a code point, not a byte. Writing the two bytes of é as
            // references would yield two other characters, so non-ASCII bytes are copied.
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> written_otherwise(const std::string& answer)
{
    // Matches leaf elements with non-empty text, no attributes and no prefix; the back-reference
    // makes the end tag carry the same name.
    static const std::regex field("<([A-Za-z][A-Za-z0-9_]*)>([^<]+)</\\1>");
    const auto rewrite = [&](auto form) {
        std::string out;
        std::size_t last = 0;
        for (auto m = std::sregex_iterator(answer.begin(), answer.end(), field); m != std::sregex_iterator(); ++m) {
            // Copies what lies between the previous match and this one, so markup outside the
            // fields survives unchanged.
            out += answer.substr(last, m->position() - last);
            out += form((*m)[1].str(), (*m)[2].str());
            last = m->position() + m->length();
        }
        return out + answer.substr(last);
    };
    const auto element = [](const std::string& name, const std::string& inside) {
        return "<" + name + ">" + inside + "</" + name + ">";
    };
    return {
        {"a comment inside each field", rewrite([&](const std::string& name, const std::string& text) {
             const std::size_t cut = cut_in(text, text.size() / 2);
             return element(name, text.substr(0, cut) + "<!-- " + name + " -->" + text.substr(cut));
         })},
        {"a comment beside each field, another value in it", rewrite([&](const std::string& name, const std::string& text) {
             // The commented copy comes first and holds 0, so a reader that searches the raw text
             // instead of parsing it picks up the wrong value.
             return "<!-- " + element(name, "0") + " -->" + element(name, text);
         })},
        {"each field's text a CDATA section", rewrite([&](const std::string& name, const std::string& text) {
             // References aren't expanded in CDATA, so &lt; would turn into four literal
             // characters; text containing & is therefore left as it is.
             return element(name, text.find('&') == std::string::npos ? "<![CDATA[" + text + "]]>" : text);
         })},
        {"each field's text in character references", rewrite([&](const std::string& name, const std::string& text) {
             return element(name, as_character_references(text));
         })},
        {"line breaks and blanks around each field", rewrite([&](const std::string& name, const std::string& text) {
             // The blanks go outside the tags, so the field's own value doesn't change.
             return "\r\n    " + element(name, text) + "\n\t";
         })},
    };
}

}  // namespace test_support
