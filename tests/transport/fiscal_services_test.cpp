// The fiscal web-service transport. The stand-in tests show only that our client and our
// stand-in agree, not conformance with the real services.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/strutils.h"
#include "runtime/xml.h"
#include "tests/support/test_environment.h"
#include "tests/transport/fiscal_stand_ins.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/fiscal/https_client.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/services.h"
#include "transport/fiscal/signature.h"
#include "transport/fiscal/xml_engine.h"
#include "transport/fiscal/store.h"
#include "transport/fiscal/soap.h"
#include "tests/support/source_path.h"

using namespace fiscal;
using test_support::fiscal_stand_ins;
using test_support::stand_in_answer;

namespace {

namespace fs = std::filesystem;

// Reads the file in binary, so its line breaks and UTF-8 bytes reach the parser as stored. A file
// that can't be opened gives an empty string rather than an error here, so a wrong name first
// shows in the test that uses the text.
std::string fixture(const std::string& name)
{
    std::ifstream in(fs::path(TEST_DATA_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text between <tag> and </tag>, as a quick look into an envelope.
std::string between(const std::string& text, const std::string& open, const std::string& close)
{
    // Finds the first opening text and then the first closing text after it. For "<a>x</a>" with
    // "<a>" and "</a>", a is 0 and b is 4, so the piece starts at 3 and is 4 - 0 - 3 = 1 character
    // long: "x".
    const auto a = text.find(open);
    if (a == std::string::npos)
        return {};
    // The search starts past the opening text, so a closing text standing earlier in the envelope
    // can't pair with it. A missing end gives the same empty string as a missing start or an empty
    // content, so a caller that must tell them apart checks for emptiness itself.
    const auto b = text.find(close, a + open.size());
    return b == std::string::npos ? std::string() : text.substr(a + open.size(), b - a - open.size());
}

// A SOAP 1.2 answer of the row's operation: the inner text in its result, in the body.
std::string in_body(const envelope_row& row, const std::string& inner, const std::string& header = "")
{
    // The result element declares the row's wsdl as default namespace, and inner text inherits it
    // unless it declares its own. That is why the answers passed in mostly carry their own xmlns.
    // The header element is written only when there is header text, so by default the envelope
    // holds nothing but a body.
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">" +
           (header.empty() ? "" : "<soap:Header>" + header + "</soap:Header>") + "<soap:Body><" +
           row.result_element + " xmlns=\"" + row.wsdl + "\">" + inner + "</" + row.result_element +
           "></soap:Body></soap:Envelope>";
}

// An answer parse_answer refuses, with an error holding the part expected.
struct refusal {
    const char* name;
    // Held by reference, so the row must outlive the table of cases. The tests bind it to a local
    // reference or directly to what envelope_for gives.
    const envelope_row& row;
    std::string text;
    // Compared as a substring, not as the whole message. A case that must pin the start of the
    // message spells out its opening words; the others give just the part that tells one refusal
    // from another.
    std::string expected;
};

// parse_answer refuses the text, with an error holding the part expected.
void expect_refused(const envelope_row& row, const std::string& text, const std::string& expected)
{
    // A returned answer is reported as a failure with its cStat, to show what was wrongly read.
    // The failures here are non-fatal, so a loop over cases goes on to the next one. An exception
    // not derived from std::runtime_error isn't caught and fails the whole test, so the error's
    // type is checked along with its text.
    try {
        const auto a = parse_answer(row, text);
        ADD_FAILURE() << "read as " << a.cStat;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
}

}  // namespace

// Builds the envelope of a service whose row has no SOAP header and of one that has it, and
// compares the text itself, since element order, namespaces and the action parameter are all part
// of what is sent.
TEST(FiscalSoap, EnvelopeCarriesTheMessageOfTheService)
{
    const auto& status = envelope_for(document_kind::CTe, service_kind::status);
    // The 2 comes out as tpAmb and the 35 as cUF, as the check on the inner text below shows. The
    // state code is given again to soap_envelope, which needs it for the documents that repeat it
    // in a header.
    const std::string message = status_message(document_kind::CTe, 2, 35);
    const std::string envelope = soap_envelope(status, message, 35);
    // The message goes as written, without its own declaration, inside the message element.
    const std::string inner = between(envelope, "<cteDadosMsg xmlns=\"" + std::string(status.wsdl) + "\">",
                                      "</cteDadosMsg>");
    // Cuts the expected text from the message's root element up to its last '>' (the + 1 keeps
    // that character). This drops the XML declaration in front and whatever might follow the root,
    // because a declaration is not allowed in the middle of another XML document.
    const auto from = message.find("<consStatServCTe");
    EXPECT_EQ(inner, message.substr(from, message.rfind('>') + 1 - from));
    EXPECT_NE(inner.find("<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"), std::string::npos);
    EXPECT_EQ(envelope.find("<soap12:Header>"), std::string::npos);
    // Fatal on purpose: the next check indexes the first header, which would be undefined
    // behaviour on an empty list. SOAP 1.2 carries the action as a parameter of Content-Type, so
    // one header is enough and no SOAPAction stands beside it.
    ASSERT_EQ(soap_headers(status).size(), 1u);
    EXPECT_EQ(soap_headers(status)[0],
              "Content-Type: application/soap+xml; charset=utf-8; action=\""
              "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4/cteStatusServicoCT\"");

    // MDF-e names the state and the version in a header of its own.
    const auto& mdfe = envelope_for(document_kind::MDFe, service_kind::situation);
    // The 43 given to soap_envelope must come out in the header's cUF, while the environment 1 and
    // the key come out in the body's message. The key is written as given: "KEY" has no valid form
    // and still passes, so the form of a key isn't checked at this stage.
    const std::string m = soap_envelope(mdfe, situation_message(document_kind::MDFe, 1, "KEY"), 43);
    EXPECT_NE(m.find("<soap12:Header><mdfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/"
                     "wsdl/MDFeConsulta\"><cUF>43</cUF><versaoDados>3.00</versaoDados>"
                     "</mdfeCabecMsg></soap12:Header>"),
              std::string::npos);
    EXPECT_NE(m.find("<tpAmb>1</tpAmb><xServ>CONSULTAR</xServ><chMDFe>KEY</chMDFe>"),
              std::string::npos);
    // There is no row for voiding an MDF-e. Asking for one is a programming error and throws
    // std::invalid_argument, not the std::runtime_error that a bad answer gives.
    EXPECT_THROW(envelope_for(document_kind::MDFe, service_kind::voiding), std::invalid_argument);
}

// Undoes the two encodings in reverse order, base64 first and gzip second, and expects the
// document byte for byte. Comparing the decoded text rather than the base64 leaves the compressor
// free to choose its output.
TEST(FiscalSoap, AuthorisationSendsTheDocumentCompressed)
{
    const auto& row = envelope_for(document_kind::CTe, service_kind::authorisation);
    // Holds an escaped ampersand and a non-ASCII letter, the two things a parse and rewrite on the
    // way could change. The document must travel as the same bytes, since a signature in it would
    // cover them.
    const std::string document = "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte "
                                 "Id=\"CTe1\">&amp;é</infCte></CTe>";
    // The declaration and the line break after it are put in front here and must be gone after
    // decompression, since the expected text is the document alone.
    const std::string envelope = soap_envelope(row, "<?xml version=\"1.0\"?>\n" + document, 35);
    // The opening text is the tail of the namespace attribute plus the '>' that ends the tag.
    // Base64 has no '<' in its alphabet, so the first closing tag found is the end of the data.
    const std::string base64 = between(envelope, "CTeRecepcaoSincV4\">", "</cteDadosMsg>");
    EXPECT_EQ(runtime::gzip_decompress(runtime::base64_decode(base64)), document);
}

// Reads one recorded answer per kind of operation and checks where each value lands: the answer's
// own status at the top, and the protocols, events or voiding record below it. The records are
// independent of each other, so a status at the top says nothing about the status of a document
// inside.
TEST(FiscalSoap, AnswersAreReadIntoRecords)
{
    const auto status = parse_answer(envelope_for(document_kind::CTe, service_kind::status),
                                     fixture("cte_status_answer.xml"));
    EXPECT_EQ(status.cStat, 107);
    EXPECT_EQ(status.xMotivo, "Serviço em Operação");
    EXPECT_EQ(status.dhRecbto, "2024-01-31T10:20:30-03:00");
    // The date value holds the clock time written in the text, 10:20:30. The offset isn't lost,
    // because dhRecbto keeps the text as received beside it.
    EXPECT_DOUBLE_EQ(status.DataRecbto, EncodeDateTime(2024, 1, 31, 10, 20, 30, 0));

    const auto sent = parse_answer(envelope_for(document_kind::CTe, service_kind::authorisation),
                                   fixture("cte_authorisation_two_protocols.xml"));
    // The batch says 104 while its two protocols say 100 and 204. A caller that took the top
    // status for the fate of a document would miss that the second one was rejected.
    EXPECT_EQ(sent.cStat, 104);
    ASSERT_EQ(sent.protocols.size(), 2u);
    EXPECT_EQ(sent.protocols[0].chave, "35240111222333000181570010000001231000001233");
    EXPECT_EQ(sent.protocols[0].cStat, 100);
    EXPECT_EQ(sent.protocols[0].nProt, "135240000000001");
    EXPECT_EQ(sent.protocols[0].xMotivo, "Autorizado o uso do CT-e");
    EXPECT_DOUBLE_EQ(sent.protocols[0].DataRecbto, EncodeDateTime(2024, 1, 31, 10, 20, 30, 0));
    EXPECT_EQ(sent.protocols[1].chave, "35240111222333000181570010000001241000001249");
    EXPECT_EQ(sent.protocols[1].cStat, 204);
    // A rejected document gets no number, and the record shows this as an empty string. An nProt
    // element that is present but blank is another matter and refuses the answer.
    EXPECT_EQ(sent.protocols[1].nProt, "");
    // The protocol stands alone, with its namespace.
    const auto prot = runtime::xml::document::parse(sent.protocols[0].xml);
    EXPECT_EQ(prot.root().tag(), "protCTe");
    EXPECT_NE(sent.protocols[0].xml.find("xmlns=\"http://www.portalfiscal.inf.br/cte\""),
              std::string::npos);

    const auto sit = parse_answer(envelope_for(document_kind::MDFe, service_kind::situation),
                                  fixture("mdfe_situation_with_events.xml"));
    EXPECT_EQ(sit.cStat, 101);
    ASSERT_EQ(sit.protocols.size(), 1u);
    EXPECT_EQ(sit.protocols[0].nProt, "935240000000010");
    // Events keep the order of the answer, and the checks below rely on it. Each record's chave,
    // number and status come from the event's answer, while the 101 at the top is the status of
    // the document as a whole.
    ASSERT_EQ(sit.events.size(), 2u);
    EXPECT_EQ(sit.events[0].tpEvento, "110112");
    EXPECT_EQ(sit.events[0].nProt, "935240000000020");
    EXPECT_EQ(sit.events[0].dhRegEvento, "2024-01-30T18:00:05-03:00");
    EXPECT_EQ(sit.events[1].tpEvento, "110111");
    EXPECT_EQ(sit.events[1].chave, "35240111222333000181580010000000451000000458");
    EXPECT_EQ(sit.events[1].nProt, "935240000000030");
    EXPECT_EQ(sit.events[1].cStat, 135);
    EXPECT_EQ(sit.events[1].xMotivo, "Evento registrado e vinculado a MDF-e");
    EXPECT_DOUBLE_EQ(sit.events[1].DataRegEvento, EncodeDateTime(2024, 1, 31, 9, 0, 7, 0));

    const auto inut = parse_answer(envelope_for(document_kind::CTe, service_kind::voiding),
                                   fixture("cte_voiding_answer.xml"));
    // A voiding answer has its status within infInut, and the top cStat repeats it, so a caller
    // can test the same field as for the other operations. The number and the time are in the
    // voiding record.
    EXPECT_EQ(inut.cStat, 102);
    EXPECT_EQ(inut.voiding.nProt, "135240000000099");
    EXPECT_EQ(inut.voiding.dhRecbto, "2024-02-01T11:00:00-03:00");

    // The fault's text joins the reason and, in brackets, the code. The same text appears later
    // inside the errors of parse_answer and of the client.
    EXPECT_EQ(soap_fault_text(fixture("soap_fault.xml")), "Erro interno do servidor (código soap:Receiver)");
}

// Separates three situations: text that isn't an answer at all, an answer whose code isn't a plain
// number, and an answer with no code. The first two throw, and the last reads as cStat 0.
TEST(FiscalSoap, AnswersThatAreNoAnswerFailWithAText)
{
    const auto& row = envelope_for(document_kind::CTe, service_kind::status);
    const auto& sent = envelope_for(document_kind::CTe, service_kind::authorisation);
    const auto& event = envelope_for(document_kind::CTe, service_kind::event);
    // Each of the three lambdas wraps a code in a complete, otherwise acceptable answer of its
    // operation. The code is therefore the one thing that can cause the refusal, at the answer's
    // root, in a protocol and in an event.
    const auto status = [&](const std::string& cStat) {
        return in_body(row, "<retConsStatServCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>" + cStat +
                                "</cStat><xMotivo>x</xMotivo></retConsStatServCTe>");
    };
    const auto protocol = [&](const std::string& cStat) {
        return in_body(sent, "<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>104</cStat><protCTe>"
                             "<infProt><chCTe>35240111222333000181570010000001231000001233</chCTe><cStat>" +
                                 cStat + "</cStat></infProt></protCTe></retCTe>");
    };
    const auto answer = [&](const std::string& cStat) {
        return in_body(event, "<retEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><cStat>" +
                                  cStat + "</cStat></infEvento></retEventoCTe>");
    };
    // An empty expected text matches any message, so the case with an external entity asks only
    // that a std::runtime_error comes. A lenient number conversion would read "102abc" as 102 and
    // "1e2" as 1 or 100. The ten digits of 1020304050 would still fit a 32-bit int, so that
    // refusal concerns the form of a code and not overflow. In the last case the text on both
    // sides of a comment is joined to "135x" before it is judged.
    const struct {
        const envelope_row& row;
        std::string text;
        const char* expected;
    } cases[] = {
        {row, "not xml at all", "não é um XML válido"},
        {row, "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body/></soap:Envelope>",
         "retConsStatServCTe"},
        {row, "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", ""},
        // A code is digits only: nothing read as 102 from these.
        {row, status("102abc"), "cStat \"102abc\" não é um código numérico"},
        {row, status(" 102"), "cStat \" 102\" não é um código numérico"},
        {row, status("+102.9"), "cStat \"+102.9\""},
        {row, status("-1"), "cStat \"-1\""},
        {row, status(""), "cStat \"\""},
        {row, status("1020304050"), "cStat \"1020304050\""},
        {sent, protocol("100 "), "cStat \"100 \""},
        {sent, protocol("1e2"), "cStat \"1e2\""},
        {event, answer("135<!-- -->x"), "cStat \"135x\""},
    };
    // The loop has its own try block instead of expect_refused so that a failure prints the whole
    // text that was read.
    for (const auto& c : cases) {
        try {
            const auto a = parse_answer(c.row, c.text);
            ADD_FAILURE() << c.text << " read as " << a.cStat;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // Digits alone still read, leading zeros included; a missing code is none.
    EXPECT_EQ(parse_answer(row, status("0107")).cStat, 107);
    EXPECT_EQ(parse_answer(sent, protocol("100")).protocols.at(0).cStat, 100);
    // A cStat element that is missing reads as 0, whereas one that is present and empty was
    // refused above. The answer also omits the fiscal namespace and inherits the one of the result
    // element, and it reads all the same.
    EXPECT_EQ(parse_answer(row, in_body(row, "<retConsStatServCTe/>")).cStat, 0);
}

// The answer is read at the operation's result in the body and nowhere else; a body answering
// the one request twice is refused, never read at its first answer.
TEST(FiscalSoap, AnswersAreReadOnlyAtTheOperationsResult)
{
    const auto& event = envelope_for(document_kind::CTe, service_kind::event);
    const auto& sent = envelope_for(document_kind::CTe, service_kind::authorisation);
    const auto& closing = envelope_for(document_kind::MDFe, service_kind::event);
    // An empty number leaves the nProt element out instead of writing it empty, because a blank
    // nProt is itself a reason for refusal and would hide what the cases here are about.
    const auto answer = [](int cStat, const std::string& nProt) {
        return "<retEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><cStat>" +
               std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) +
               "</xMotivo><chCTe>35240111222333000181570010000001231000001233</chCTe><tpEvento>110111</tpEvento>" +
               (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEventoCTe>";
    };
    // The pair is chosen so that a mix-up shows: one event was registered and has a number, the
    // other was rejected and has none. Reading the wrong one would tell the caller that an event
    // exists which the authority refused.
    const std::string registered = answer(135, "135240000000050"), refused = answer(573, "");
    const std::string authorised =
        "<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>104</cStat><protCTe><infProt><chCTe>"
        "35240111222333000181570010000001231000001233</chCTe><nProt>135240000000001</nProt><cStat>100</cStat>"
        "</infProt></protCTe></retCTe>";
    const std::string rejected = "<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>225</cStat>"
                                 "<xMotivo>Rejeição</xMotivo></retCTe>";

    // A header saying anything is not read: the body's answer is the answer.
    const auto a = parse_answer(event, in_body(event, refused, registered));
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].cStat, 573);
    EXPECT_EQ(a.events[0].nProt, "");
    // The header even wraps its answer in an element with the name of an operation's result. The
    // name alone must therefore not be enough, and its place in the body counts too. No protocol
    // may leak from it into the records.
    const auto b = parse_answer(sent, in_body(sent, rejected, "<cteRecepcaoResult>" + authorised + "</cteRecepcaoResult>"));
    EXPECT_EQ(b.cStat, 225);
    EXPECT_TRUE(b.protocols.empty());

    // Left open on purpose: each case that uses it adds its own header, bodies and closing tag,
    // which in_body can't do because it writes one body with one result.
    const std::string envelope = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">";
    // Answers are counted across the body, not just within the result: one inside <x> and one
    // inside the result make 2 and are refused. A second result or body counts even when it is
    // empty. Where there is one answer in the wrong place, or wrapped one level deeper, the error
    // says that the expected element is missing. That includes the CT-e event answer given to the
    // MDF-e row.
    const refusal cases[] = {
        {"own registration then own rejection", event, in_body(event, registered + refused),
         "com 2 respostas retEventoCTe a um só pedido"},
        {"a second answer beside the result", event,
         envelope + "<soap:Body><x>" + registered + "</x><cteRecepcaoEventoResult>" + refused +
             "</cteRecepcaoEventoResult></soap:Body></soap:Envelope>",
         "com 2 respostas retEventoCTe"},
        {"two results", event,
         envelope + "<soap:Body><cteRecepcaoEventoResult>" + registered + "</cteRecepcaoEventoResult>"
             "<cteRecepcaoEventoResult/></soap:Body></soap:Envelope>",
         "com 2 elementos cteRecepcaoEventoResult"},
        {"two bodies", event,
         envelope + "<soap:Body/><soap:Body><cteRecepcaoEventoResult>" + registered +
             "</cteRecepcaoEventoResult></soap:Body></soap:Envelope>",
         "com mais de um corpo SOAP"},
        {"the answer only in the header", event,
         envelope + "<soap:Header>" + registered + "</soap:Header><soap:Body/></soap:Envelope>",
         "sem o elemento retEventoCTe (em Body/cteRecepcaoEventoResult)"},
        {"the answer loose in the body", event, envelope + "<soap:Body>" + registered + "</soap:Body></soap:Envelope>",
         "sem o elemento retEventoCTe"},
        {"another operation's result", event,
         envelope + "<soap:Body><cteRecepcaoResult>" + registered + "</cteRecepcaoResult></soap:Body></soap:Envelope>",
         "sem o elemento retEventoCTe"},
        {"the answer deeper in the result", event, in_body(event, "<x>" + registered + "</x>"),
         "sem o elemento retEventoCTe"},
        {"no envelope", event, registered, "sem o envelope SOAP"},
        {"another document's answer", closing, in_body(closing, registered), "sem o elemento retEventoMDFe"},
        {"authorised, then rejected", sent, in_body(sent, authorised + rejected), "com 2 respostas retCTe"},
    };
    for (const auto& c : cases) {
        // Names the case in the output of a failure, since the checks themselves run inside
        // expect_refused and would otherwise point at the same lines for each case.
        SCOPED_TRACE(c.name);
        expect_refused(c.row, c.text, c.expected);
    }
}

// Only an Envelope and its Body of a SOAP namespace, named exactly, frame an answer; anything
// else in the frame's places is refused, never read past.
TEST(FiscalSoap, OnlyTheSoapFrameIsRead)
{
    const auto& row = envelope_for(document_kind::CTe, service_kind::status);
    // A complete result with status 107 that is reused unchanged in the frames below. The
    // acceptance loop first shows that it reads, so a refusal in the table comes from what
    // surrounds it.
    const std::string result = std::string("<") + row.result_element + " xmlns=\"" + row.wsdl +
                               "\"><retConsStatServCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>107</cStat>"
                               "<xMotivo>Serviço em Operação</xMotivo></retConsStatServCTe></" + row.result_element + ">";
    const std::string soap12 = "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"";
    // The ns argument replaces the whole declaration that binds the prefix soap, so the same tags
    // can be put in the SOAP 1.1 namespace, in the 1.2 one or in a foreign one. Left empty, it
    // means 1.2.
    const auto frame = [&](const std::string& inside, const std::string& ns = "") {
        return "<soap:Envelope " + (ns.empty() ? soap12 : ns) + ">" + inside + "</soap:Envelope>";
    };
    // The frames of both SOAP versions read, with a header, blanks and comments between.
    for (const std::string& text :
         {frame("<soap:Body>" + result + "</soap:Body>"),
          frame("<soap:Body>" + result + "</soap:Body>", "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""),
          "<?xml version=\"1.0\"?>\n<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\">\n <Header/>\n"
          " <!-- x -->\n <Body>" + result + "</Body>\n</Envelope>\n",
          frame("\r\n  <soap:Header/>\r\n  <soap:Body>\r\n    <!-- x -->\r\n    " + result + "\r\n\t</soap:Body>\r\n")}) {
        SCOPED_TRACE(text);
        // Neither the prefix nor the layout matters: the third text uses a default namespace and
        // no prefix, and the fourth has CRLF line breaks, a tab and a comment inside the body. All
        // of them must give the 107 of the same result.
        EXPECT_EQ(parse_answer(row, text).cStat, 107);
    }

    // Names are matched with their namespace and letter case, so BODY or a Body of the other SOAP
    // version is an element out of place and not a missing body. Stray text is quoted without the
    // blanks around it: "\n x \n" is reported as "x" and a CDATA section of " 107 " as "107". For
    // a DTD the error names the declaration by its root name alone, leaving out the internal
    // subset or the external address. The external one is thus refused for being there, not for a
    // download that failed.
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"an envelope of another namespace", frame("<soap:Body>" + result + "</soap:Body>", "xmlns:soap=\"urn:soap\""),
         "Resposta do serviço sem o envelope SOAP"},
        {"an envelope of no namespace", "<Envelope><Body>" + result + "</Body></Envelope>",
         "Resposta do serviço sem o envelope SOAP"},
        {"an envelope of another letter case",
         "<soap:envelope " + soap12 + "><soap:Body>" + result + "</soap:Body></soap:envelope>",
         "Resposta do serviço sem o envelope SOAP"},
        {"a body of another namespace", frame("<b:Body xmlns:b=\"urn:soap\">" + result + "</b:Body>"),
         "Resposta do serviço com o elemento Body fora do lugar no envelope SOAP"},
        {"a body of the other SOAP version",
         frame("<b:Body xmlns:b=\"http://schemas.xmlsoap.org/soap/envelope/\">" + result + "</b:Body>"),
         "com o elemento Body fora do lugar no envelope SOAP"},
        {"a body of another letter case", frame("<soap:BODY>" + result + "</soap:BODY>"),
         "com o elemento BODY fora do lugar no envelope SOAP"},
        {"another element beside the body", frame("<soap:Body>" + result + "</soap:Body><x/>"),
         "com o elemento x fora do lugar no envelope SOAP"},
        {"no body", frame("<soap:Header/>"), "Resposta do serviço sem o corpo SOAP"},
        {"two headers", frame("<soap:Header/><soap:Header/><soap:Body>" + result + "</soap:Body>"),
         "Resposta do serviço com mais de um cabeçalho SOAP"},
        {"the header after the body", frame("<soap:Body>" + result + "</soap:Body><soap:Header/>"),
         "Resposta do serviço com o cabeçalho SOAP depois do corpo"},
        {"an envelope inside the body", frame("<soap:Body>" + frame("<soap:Body>" + result + "</soap:Body>") + "</soap:Body>"),
         "Resposta do serviço com um elemento SOAP Envelope dentro do corpo"},
        {"a body inside the result",
         frame("<soap:Body>" + StringReplace(result, "<retConsStatServCTe", "<soap:Body/><retConsStatServCTe", rfNone) +
               "</soap:Body>"),
         "Resposta do serviço com um elemento SOAP Body dentro do corpo"},
        // Text beside the result is out of place as an element is.
        {"text before the result", frame("<soap:Body>Serviço em Operação" + result + "</soap:Body>"),
         "Resposta do serviço com o texto \"Serviço em Operação\" fora do lugar no corpo SOAP"},
        {"text after the result", frame("<soap:Body>" + result + "\n  107\n</soap:Body>"),
         "com o texto \"107\" fora do lugar no corpo SOAP"},
        {"a CDATA section beside the result", frame("<soap:Body>" + result + "<![CDATA[ 107 ]]></soap:Body>"),
         "com o texto \"107\" fora do lugar no corpo SOAP"},
        {"text before the body", frame("107<soap:Body>" + result + "</soap:Body>"),
         "Resposta do serviço com o texto \"107\" fora do lugar no envelope SOAP"},
        {"text after the body", frame("<soap:Body>" + result + "</soap:Body>\n x \n"),
         "com o texto \"x\" fora do lugar no envelope SOAP"},
        // SOAP admits no DTD, with an internal subset or naming one outside.
        {"a document type declaration", "<!DOCTYPE soap:Envelope>" + frame("<soap:Body>" + result + "</soap:Body>"),
         "Resposta do serviço com a declaração de tipo de documento <!DOCTYPE soap:Envelope>, que uma mensagem "
         "SOAP não admite"},
        {"an internal subset",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE Envelope [<!ATTLIST x y CDATA \"z\">]>" +
             frame("<soap:Body>" + result + "</soap:Body>"),
         "com a declaração de tipo de documento <!DOCTYPE Envelope>"},
        {"an external DTD", "<!DOCTYPE soap:Envelope SYSTEM \"http://127.0.0.1:1/soap.dtd\">" +
                                frame("<soap:Body>" + result + "</soap:Body>"),
         "com a declaração de tipo de documento <!DOCTYPE soap:Envelope>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is the same status row throughout, so a difference between two cases can come
        // only from the frame.
        expect_refused(row, c.text, c.expected);
    }
}

// A SOAP fault anywhere in the body is a failure naming the fault, whatever the body holds
// beside it: never an answer read past the fault.
TEST(FiscalSoap, AFaultInTheBodyIsAFailureWhateverItHoldsBeside)
{
    const auto& event = envelope_for(document_kind::CTe, service_kind::event);
    const std::string registered =
        "<retEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><cStat>135</cStat>"
        "<xMotivo>Evento registrado</xMotivo><chCTe>35240111222333000181570010000001231000001233</chCTe>"
        "<tpEvento>110111</tpEvento><nProt>135240000000050</nProt></infEvento></retEventoCTe>";
    // A good answer with status 135 and a number, into which the faults are inserted. If a fault
    // were overlooked, the caller would take the event for registered.
    const std::string answer = in_body(event, registered);
    // Carries a subcode and the reason in two languages. The expected message joins code and
    // subcode with a slash, soap:Receiver/a:Lote, and takes the text in Portuguese, which stands
    // first.
    const std::string fault12 =
        "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value><soap:Subcode><soap:Value>a:Lote</soap:Value>"
        "</soap:Subcode></soap:Code><soap:Reason><soap:Text xml:lang=\"pt\">Lote em processamento</soap:Text>"
        "<soap:Text xml:lang=\"en\">Batch</soap:Text></soap:Reason></soap:Fault>";
    // SOAP 1.1 names its fault's parts faultcode and faultstring, with no namespace. The blanks
    // around the text are there to show that the error trims them.
    const std::string fault11 = "<soap:Fault><faultcode>soap:Server</faultcode><faultstring> Integrador inválido "
                                "</faultstring></soap:Fault>";
    const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
    // Works on its own copy of the text and puts the new piece in front of the first match. The
    // marker must occur: find would otherwise give npos and insert would throw std::out_of_range,
    // which stops the test instead of letting a case run on an unchanged answer.
    const auto insert = [](std::string text, const std::string& before, const std::string& what) {
        return text.insert(text.find(before), what);
    };
    // The place of the fault varies (before, after and inside the result), and then its version.
    // One case turns the whole envelope into SOAP 1.1 by replacing the namespace once. Another
    // keeps the 1.2 envelope and rebinds the prefix on the Fault alone, so a fault of either
    // version counts in either envelope. An empty Fault still refuses, with a placeholder for its
    // missing text.
    const refusal cases[] = {
        {"a fault before the result", event, insert(answer, "<cteRecepcaoEventoResult", fault12),
         "O serviço respondeu com uma falha SOAP: Lote em processamento (código soap:Receiver/a:Lote)"},
        {"a fault after the result", event, insert(answer, "</soap:Body>", fault12),
         "falha SOAP: Lote em processamento (código soap:Receiver/a:Lote)"},
        {"a fault inside the result", event, insert(answer, "<retEventoCTe", fault12), "falha SOAP: Lote em processamento"},
        {"a SOAP 1.1 fault", event,
         StringReplace(insert(answer, "</soap:Body>", fault11), "http://www.w3.org/2003/05/soap-envelope", soap11, rfNone),
         "O serviço respondeu com uma falha SOAP: Integrador inválido (código soap:Server)"},
        {"a fault of the other SOAP version", event,
         insert(answer, "</soap:Body>", StringReplace(fault11, "<soap:Fault>", "<soap:Fault xmlns:soap=\"" + soap11 + "\">", rfNone)),
         "falha SOAP: Integrador inválido (código soap:Server)"},
        {"a fault with no text", event, insert(answer, "</soap:Body>", "<soap:Fault/>"), "falha SOAP: (sem texto)"},
        // A fault alone names itself, not the answer it lacks.
        {"a fault alone", envelope_for(document_kind::CTe, service_kind::status), fixture("soap_fault.xml"),
         "O serviço respondeu com uma falha SOAP: Erro interno do servidor (código soap:Receiver)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.row, c.text, c.expected);
    }
    // An element merely named Fault, outside the SOAP namespaces, is no fault.
    EXPECT_EQ(parse_answer(event, insert(answer, "</soap:Body>", "<Fault>x</Fault>")).events.at(0).cStat, 135);

    // A DTD that would move the Fault out of the SOAP namespace refuses the answer; the same
    // bytes without it are the fault's.
    const std::string hidden = test_support::lying::with_hidden_fault(answer, "Lote em processamento");
    expect_refused(event, hidden, "Resposta do serviço com a declaração de tipo de documento <!DOCTYPE soap:Envelope>");
    // Cutting the text at the envelope's start tag removes the DTD and nothing after it. The
    // search can't stop inside the declaration's own start, since that reads "<!DOCTYPE
    // soap:Envelope" with no '<' before the prefix.
    expect_refused(event, hidden.substr(hidden.find("<soap:Envelope")), "falha SOAP: Lote em processamento");
    // soap_fault_text doesn't throw on such a text: it gives an empty string, the value for no
    // fault found.
    EXPECT_EQ(soap_fault_text(hidden), "");
}

// A protocol number is the authorities' 15 digits, nothing around them. One written blank is no
// protocol: the answer is refused, never read as holding the number " "; any other form refuses
// it too, naming the field and the document. A missing one is a refusal's, read as none.
TEST(FiscalSoap, AProtocolNumberIsFifteenDigits)
{
    const std::string key = "35240111222333000181570010000001231000001233";
    const std::string manifest = "35240111222333000181580010000000451000000458";
    const auto& sent = envelope_for(document_kind::CTe, service_kind::authorisation);
    const auto& event = envelope_for(document_kind::CTe, service_kind::event);
    const auto& situation = envelope_for(document_kind::MDFe, service_kind::situation);
    const auto& voiding = envelope_for(document_kind::CTe, service_kind::voiding);
    const std::string authorised = in_body(
        sent, "<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>104</cStat><protCTe><infProt><chCTe>" + key +
                  "</chCTe><nProt>135240000000001</nProt><cStat>100</cStat></infProt></protCTe></retCTe>");
    const std::string registered =
        in_body(event, "<retEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><cStat>135</cStat><chCTe>" +
                           key + "</chCTe><tpEvento>110111</tpEvento><nProt>135240000000050</nProt></infEvento>"
                                 "</retEventoCTe>");
    const std::string with_events = fixture("mdfe_situation_with_events.xml");
    const std::string voided = fixture("cte_voiding_answer.xml");
    // These four checks come first and are fatal. They prove that the unchanged answers read and
    // hold the numbers that are replaced below, so each later refusal is due to the new nProt and
    // not to some other flaw in the text.
    ASSERT_EQ(parse_answer(sent, authorised).protocols.at(0).nProt, "135240000000001");
    ASSERT_EQ(parse_answer(event, registered).events.at(0).nProt, "135240000000050");
    ASSERT_EQ(parse_answer(situation, with_events).events.at(1).nProt, "935240000000030");
    ASSERT_EQ(parse_answer(voiding, voided).voiding.nProt, "135240000000099");
    // Changes the number of the second event and leaves the first event and the document's
    // protocol as they were. A check that looked at the first record alone would let this through.
    const auto one_event = [&](const std::string& nProt) {
        return StringReplace(with_events, "<nProt>935240000000030</nProt>", "<nProt>" + nProt + "</nProt>", rfNone);
    };
    // Nothing at all, one blank, and line breaks with a tab all count as blank and give the same
    // wording. The error names the group and, where the group holds a key, the document. A voiding
    // concerns a range of numbers, not one document, so its message ends at infInut.
    const refusal cases[] = {
        {"an authorisation's blank", sent, test_support::lying::with_protocol(authorised, " "),
         "Resposta do serviço malformada: nProt em branco em infProt do documento " + key},
        {"an authorisation's empty", sent, test_support::lying::with_protocol(authorised, ""), "nProt em branco em infProt"},
        {"an authorisation's line breaks", sent, test_support::lying::with_protocol(authorised, "\r\n\t"),
         "nProt em branco em infProt"},
        {"an event's blank", event, test_support::lying::with_protocol(registered, " "),
         "nProt em branco em infEvento do documento " + key},
        {"a situation's event's blank", situation, one_event(" "),
         "nProt em branco em infEvento do documento 35240111222333000181580010000000451000000458"},
        {"a voiding's blank", voiding, test_support::lying::with_protocol(voided, "  "), "nProt em branco em infInut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.row, c.text, c.expected);
    }
    const std::string not_one = " não é um protocolo de 15 dígitos";
    // Tries each malformed number in the four places where an answer can hold one: a protocol, an
    // event's answer, an event within a situation and a voiding.
    for (const std::string& nProt : test_support::lying::false_protocols()) {
        SCOPED_TRACE("nProt \"" + nProt + "\"");
        const refusal forms[] = {
            {"an authorisation's", sent, test_support::lying::with_protocol(authorised, nProt),
             " em infProt do documento " + key + not_one},
            {"an event's", event, test_support::lying::with_protocol(registered, nProt),
             " em infEvento do documento " + key + not_one},
            {"a situation's event's", situation, one_event(nProt), " em infEvento do documento " + manifest + not_one},
            {"a voiding's", voiding, test_support::lying::with_protocol(voided, nProt), " em infInut" + not_one},
        };
        for (const auto& c : forms) {
            SCOPED_TRACE(c.name);
            // Two checks on one message: this one pins its end (the group, the document and the
            // reason) and the next one its beginning. The number quoted between them is left out,
            // because it may be shown escaped and not as it was written.
            expect_refused(c.row, c.text, c.expected);
            expect_refused(c.row, c.text, "Resposta do serviço malformada: nProt \"");
        }
    }
    // The message shows what was written, line breaks and all.
    expect_refused(sent, test_support::lying::with_protocol(authorised, "\n  135240000000001\n"),
                   "Resposta do serviço malformada: nProt \"\\n  135240000000001\\n\" em infProt do documento " + key +
                       not_one);
}

// What parse_answer read of an answer, every value but the elements' own text.
std::string values_of(const service_answer& a)
{
    // Flattens the answer into one string so that two answers can be compared with a single check,
    // and a failure shows both in full. The XML of the records is left out because the rewritten
    // answers differ in exactly that text while their values must stay the same.
    std::string out = std::to_string(a.cStat) + "|" + a.xMotivo + "|" + a.dhRecbto + "|" + std::to_string(a.DataRecbto);
    for (const protocol_record& p : a.protocols)
        out += " prot:" + p.chave + "|" + std::to_string(p.cStat) + "|" + p.xMotivo + "|" + p.nProt + "|" + p.dhRecbto;
    for (const event_record& e : a.events)
        out += " ev:" + e.tpEvento + "|" + e.chave + "|" + std::to_string(e.cStat) + "|" + e.xMotivo + "|" + e.nProt +
               "|" + e.dhRegEvento;
    // Appended for all operations, not just for a voiding. If another operation filled this record
    // by mistake, the strings of the two readings could reveal it.
    const protocol_record& v = a.voiding;
    return out + " inut:" + std::to_string(v.cStat) + "|" + v.xMotivo + "|" + v.nProt + "|" + v.dhRecbto;
}

// A group of an answer gives each field a reader takes from it once, as text, with nothing but
// blanks beside its elements. A second cStat or nProt in one group (whose first would be read),
// an element inside a field (whose text would be read across it), or text beside the fields or
// beside the answer in its result refuses the answer, naming the field and the group, in every
// operation of both documents. A cStat of the batch and another of the document, each in its
// own group, read as ever, and so do fields whose text comes with comments, CDATA sections,
// character references or blanks around them.
TEST(FiscalSoap, EachGroupGivesEachFieldOnceAndAsText)
{
    const std::string cte = "35240111222333000181570010000001231000001233";
    const std::string cte2 = "35240111222333000181570010000001241000001249";
    const std::string mdfe = "35240111222333000181580010000000451000000458";
    const auto& cte_event = envelope_for(document_kind::CTe, service_kind::event);
    const auto& cte_situation = envelope_for(document_kind::CTe, service_kind::situation);
    const auto& mdfe_status = envelope_for(document_kind::MDFe, service_kind::status);
    const auto& mdfe_sent = envelope_for(document_kind::MDFe, service_kind::authorisation);
    const auto& mdfe_event = envelope_for(document_kind::MDFe, service_kind::event);
    // Builds an event's answer for either document: root, namespace and key tag are what differ
    // between CT-e and MDF-e. The result is used alone in an event answer and also nested inside a
    // procEventoCTe of a situation.
    const auto event_answer = [](const char* root, const char* ns, const char* key_tag, const std::string& key,
                                 const char* type, const std::string& nProt) {
        return std::string("<") + root + " versao=\"4.00\" xmlns=\"" + ns + "\"><infEvento><tpAmb>2</tpAmb><cStat>135"
               "</cStat><xMotivo>Evento registrado</xMotivo><" + key_tag + ">" + key + "</" + key_tag + "><tpEvento>" +
               type + "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-02-01T09:00:05-03:00</dhRegEvento><nProt>" +
               nProt + "</nProt></infEvento></" + root + ">";
    };
    const char* cte_ns = "http://www.portalfiscal.inf.br/cte";
    const char* mdfe_ns = "http://www.portalfiscal.inf.br/mdfe";
    // A second value of the field's own form, so that only its being given twice refuses it.
    const auto other = [&](const std::string& field) -> std::string {
        // The values are well formed for their fields, such as 15 digits for nProt. A malformed
        // second value could be refused for its form, and the test would then pass without the
        // repetition being noticed. Fields not listed are the date fields, which get the last
        // value.
        if (field == "cStat") return "539";
        if (field == "nProt") return "999999999999999";
        if (field == "chCTe") return cte2;
        if (field == "chMDFe") return "35240111222333000181580010000000461000000463";
        if (field == "tpEvento") return "110112";
        if (field == "xMotivo") return "Rejeição";
        return "2024-02-02T00:00:00-03:00";
    };
    struct field {
        std::string name;
        int occurrence;     // which of the answer's elements of that name (-1 the last)
        std::string group;  // the group that holds it
        // Empty when the altered field is the key itself: a group whose key is in doubt can't be
        // named by it, so the error then ends at the group.
        std::string key;    // the document the group names, when it names one and the field is not its key
    };
    struct operation {
        std::string name;
        const envelope_row& row;
        std::string answer;
        std::vector<field> fields;
    };
    // The occurrence counts elements of that name through the whole answer. In the CT-e
    // authorisation, cStat 0 is the batch's 104, cStat 1 the first protocol's 100 and cStat -1 the
    // second one's 204, which is why the same name appears with different groups and keys. A
    // fixture that gains or loses an element of a listed name shifts these positions, and the
    // expected group must then be corrected with it.
    const std::vector<operation> operations = {
        {"CT-e status", envelope_for(document_kind::CTe, service_kind::status), fixture("cte_status_answer.xml"),
         {{"cStat", 0, "retConsStatServCTe", ""}, {"xMotivo", 0, "retConsStatServCTe", ""},
          {"dhRecbto", 0, "retConsStatServCTe", ""}}},
        {"CT-e authorisation", envelope_for(document_kind::CTe, service_kind::authorisation),
         fixture("cte_authorisation_two_protocols.xml"),
         {{"cStat", 0, "retCTe", ""}, {"xMotivo", 0, "retCTe", ""}, {"chCTe", 0, "infProt", ""},
          {"nProt", 0, "infProt", cte}, {"cStat", 1, "infProt", cte}, {"xMotivo", 1, "infProt", cte},
          {"dhRecbto", 0, "infProt", cte}, {"cStat", -1, "infProt", cte2}}},
        {"CT-e situation", cte_situation,
         in_body(cte_situation, std::string("<retConsSitCTe versao=\"4.00\" xmlns=\"") + cte_ns + "\"><tpAmb>2</tpAmb>"
                 "<cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo><protCTe versao=\"4.00\"><infProt>"
                 "<chCTe>" + cte + "</chCTe><dhRecbto>2024-01-31T10:20:30-03:00</dhRecbto><nProt>135240000000001</nProt>"
                 "<cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe><procEventoCTe "
                 "versao=\"4.00\">" + event_answer("retEventoCTe", cte_ns, "chCTe", cte, "110111", "135240000000050") +
                 "</procEventoCTe></retConsSitCTe>"),
         {{"cStat", 0, "retConsSitCTe", ""}, {"chCTe", 0, "infProt", ""}, {"nProt", 0, "infProt", cte},
          {"cStat", 1, "infProt", cte}, {"cStat", -1, "infEvento", cte}, {"nProt", -1, "infEvento", cte},
          {"chCTe", -1, "infEvento", ""}, {"tpEvento", 0, "infEvento", cte}, {"dhRegEvento", 0, "infEvento", cte}}},
        {"CT-e event", cte_event,
         in_body(cte_event, event_answer("retEventoCTe", cte_ns, "chCTe", cte, "110111", "135240000000050")),
         {{"cStat", 0, "infEvento", cte}, {"xMotivo", 0, "infEvento", cte}, {"chCTe", 0, "infEvento", ""},
          {"tpEvento", 0, "infEvento", cte}, {"nProt", 0, "infEvento", cte}, {"dhRegEvento", 0, "infEvento", cte}}},
        {"CT-e voiding", envelope_for(document_kind::CTe, service_kind::voiding), fixture("cte_voiding_answer.xml"),
         {{"cStat", 0, "infInut", ""}, {"xMotivo", 0, "infInut", ""}, {"nProt", 0, "infInut", ""},
          {"dhRecbto", 0, "infInut", ""}}},
        {"MDF-e status", mdfe_status,
         in_body(mdfe_status, std::string("<retConsStatServMDFe versao=\"3.00\" xmlns=\"") + mdfe_ns + "\"><tpAmb>2"
                 "</tpAmb><cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF><dhRecbto>"
                 "2024-01-31T10:20:30-03:00</dhRecbto></retConsStatServMDFe>"),
         {{"cStat", 0, "retConsStatServMDFe", ""}, {"xMotivo", 0, "retConsStatServMDFe", ""},
          {"dhRecbto", 0, "retConsStatServMDFe", ""}}},
        {"MDF-e authorisation", mdfe_sent,
         in_body(mdfe_sent, std::string("<retMDFe versao=\"3.00\" xmlns=\"") + mdfe_ns + "\"><tpAmb>2</tpAmb><cStat>104"
                 "</cStat><xMotivo>Lote processado</xMotivo><protMDFe versao=\"3.00\"><infProt><chMDFe>" + mdfe +
                 "</chMDFe><dhRecbto>2024-03-10T15:00:00-03:00</dhRecbto><nProt>935000000000012</nProt><cStat>100"
                 "</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe></retMDFe>"),
         {{"cStat", 0, "retMDFe", ""}, {"cStat", -1, "infProt", mdfe}, {"chMDFe", 0, "infProt", ""},
          {"nProt", 0, "infProt", mdfe}, {"xMotivo", -1, "infProt", mdfe}, {"dhRecbto", 0, "infProt", mdfe}}},
        // The event in the situation answer carries its signed request too: only the answer's
        // groups are read.
        {"MDF-e situation", envelope_for(document_kind::MDFe, service_kind::situation),
         fixture("mdfe_situation_with_events.xml"),
         {{"cStat", 0, "retConsSitMDFe", ""}, {"xMotivo", 0, "retConsSitMDFe", ""}, {"chMDFe", 0, "infProt", ""},
          {"nProt", 0, "infProt", mdfe}, {"cStat", 1, "infProt", mdfe}, {"nProt", 1, "infEvento", mdfe},
          {"cStat", -1, "infEvento", mdfe}, {"nProt", -1, "infEvento", mdfe}, {"chMDFe", -1, "infEvento", ""},
          {"tpEvento", -1, "infEvento", mdfe}, {"dhRegEvento", -1, "infEvento", mdfe}}},
        {"MDF-e event", mdfe_event,
         in_body(mdfe_event, event_answer("retEventoMDFe", mdfe_ns, "chMDFe", mdfe, "110112", "935000000000200")),
         {{"cStat", 0, "infEvento", mdfe}, {"chMDFe", 0, "infEvento", ""}, {"tpEvento", 0, "infEvento", mdfe},
          {"nProt", 0, "infEvento", mdfe}, {"dhRegEvento", 0, "infEvento", mdfe}}},
    };
    const std::string malformed = "Resposta do serviço malformada: ";
    for (const auto& op : operations) {
        SCOPED_TRACE(op.name);
        // The reading of the untouched answer is the reference for the rewritten forms below. It
        // also stops the test at once if an answer in the table doesn't read at all.
        const std::string plain = values_of(parse_answer(op.row, op.answer));
        for (const field& f : op.fields) {
            // The end of the expected message: the group, and the document if the group names one.
            // With the group infProt it gives "infProt do documento" and the key, and without a
            // key just the group's name.
            const std::string where = f.group + (f.key.empty() ? "" : " do documento " + f.key);
            // field_lies gives altered copies of the answer, each with the refusal it must cause.
            // The answer itself stays unchanged, so each copy differs from a readable answer by
            // one alteration.
            for (const auto& lie : test_support::lying::field_lies(op.answer, f.name, f.occurrence, other(f.name), f.group,
                                                                   where)) {
                SCOPED_TRACE(lie.name + " (" + std::to_string(f.occurrence) + ")");
                expect_refused(op.row, lie.answer, malformed + lie.refusal);
            }
        }
        // Text beside the answer in its result, as beside the result in the body.
        expect_refused(op.row, test_support::lying::with_text_beside(op.answer, op.row.answer_root, "100"),
                       malformed + "texto \"100\" fora do lugar em " + op.row.result_element);
        // The opposite check: the same values written in another way must give the same reading.
        // Without it, a reader that refused too much would still pass the loop above.
        for (const auto& [how, text] : test_support::written_otherwise(op.answer)) {
            SCOPED_TRACE(how);
            // Makes sure that the rewriting changed something. A form that left the answer as it
            // was would compare the plain answer with itself and prove nothing.
            ASSERT_NE(text, op.answer);
            EXPECT_EQ(values_of(parse_answer(op.row, text)), plain);
        }
    }
    // The batch's cStat and the document's, each in its own group, are each their group's.
    const auto two = parse_answer(envelope_for(document_kind::CTe, service_kind::authorisation),
                                  fixture("cte_authorisation_two_protocols.xml"));
    EXPECT_EQ(two.cStat, 104);
    EXPECT_EQ(two.protocols.at(0).cStat, 100);
    EXPECT_EQ(two.protocols.at(1).cStat, 204);

    // The example of the manuals' lie: two protocol numbers in one infProt, the first the
    // document's own; an element cutting a protocol number in two.
    const auto& sent = envelope_for(document_kind::CTe, service_kind::authorisation);
    const std::string authorised = fixture("cte_authorisation_two_protocols.xml");
    // The first number is the document's own, so a reader that stops at the first nProt would
    // accept the answer without noticing the second.
    expect_refused(sent,
                   StringReplace(authorised, "<nProt>135240000000001</nProt>",
                                 "<nProt>135240000000001</nProt><nProt>999999999999999</nProt>", rfNone),
                   "Resposta do serviço malformada: nProt informado 2 vezes em infProt do documento " + cte);
    // Joined across the empty element, the two halves make the 15 digits 135240000000001 again. A
    // check of the joined text alone would pass, so the element inside the field has to be noticed
    // for itself.
    expect_refused(sent, StringReplace(authorised, "<nProt>135240000000001</nProt>", "<nProt>1352400<b/>00000001</nProt>", rfNone),
                   "Resposta do serviço malformada: elemento b dentro de nProt em infProt do documento " + cte);
    // A field named in another letter case is the same field to the reader.
    expect_refused(sent, StringReplace(authorised, "<cStat>100</cStat>", "<cStat>100</cStat><CSTAT>539</CSTAT>", rfNone),
                   "Resposta do serviço malformada: cStat informado 2 vezes em infProt do documento " + cte);
    // Two info groups in one event or voiding answer are two answers in one.
    const std::string registered = in_body(cte_event, event_answer("retEventoCTe", cte_ns, "chCTe", cte, "110111", "135240000000050"));
    expect_refused(cte_event, StringReplace(registered, "</infEvento>", "</infEvento><infEvento><cStat>573</cStat></infEvento>", rfNone),
                   "Resposta do serviço malformada: infEvento informado 2 vezes em retEventoCTe");
    // The second infInut is empty and carries no conflicting value. Its presence alone makes the
    // answer ambiguous.
    expect_refused(envelope_for(document_kind::CTe, service_kind::voiding),
                   StringReplace(fixture("cte_voiding_answer.xml"), "</infInut>", "</infInut><infInut/>", rfNone),
                   "Resposta do serviço malformada: infInut informado 2 vezes em retInutCTe");
}

// The fields no reader takes are held to what those read are, in every group read of both
// documents' answers: given twice (letter case ignored) or with an element inside, they refuse
// the answer naming the field and the group; so does text beside the elements of a group on the
// way down from the root to a group read, and a group read given twice in the group above it.
// What legitimately stands there still reads: the protocols of a batch, the processed events of
// a situation, a signature beside the info group, a group of the authority's own (infFisco), and
// the signed request an event in a situation carries, which is not read.
TEST(FiscalSoap, FieldsNoReaderTakesAndTheWayDownSayOneThing)
{
    const std::string cte = "35240111222333000181570010000001231000001233";
    const std::string cte2 = "35240111222333000181570010000001241000001249";
    const std::string mdfe = "35240111222333000181580010000000451000000458";
    const auto& status = envelope_for(document_kind::CTe, service_kind::status);
    const auto& sent = envelope_for(document_kind::CTe, service_kind::authorisation);
    const auto& event = envelope_for(document_kind::CTe, service_kind::event);
    const auto& voiding = envelope_for(document_kind::CTe, service_kind::voiding);
    const auto& mdfe_sent = envelope_for(document_kind::MDFe, service_kind::authorisation);
    const auto& mdfe_situation = envelope_for(document_kind::MDFe, service_kind::situation);
    const std::string status_answer = fixture("cte_status_answer.xml");
    const std::string two = fixture("cte_authorisation_two_protocols.xml");
    const std::string voided = fixture("cte_voiding_answer.xml");
    const std::string events = fixture("mdfe_situation_with_events.xml");
    // Written with the fields that no record keeps, such as verAplic, cOrgao, xEvento and
    // nSeqEvento, because those are the ones altered below.
    const std::string registered =
        in_body(event, "<retEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><tpAmb>2"
                       "</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado"
                       "</xMotivo><chCTe>" + cte + "</chCTe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento>"
                       "<nSeqEvento>1</nSeqEvento><dhRegEvento>2024-02-01T09:00:05-03:00</dhRegEvento><nProt>"
                       "135240000000050</nProt></infEvento></retEventoCTe>");
    const std::string mdfe_authorised =
        in_body(mdfe_sent, "<retMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb>"
                           "<cUF>35</cUF><verAplic>T</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
                           "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chMDFe>" + mdfe +
                           "</chMDFe><dhRecbto>2024-03-10T15:00:00-03:00</dhRecbto><nProt>935000000000012</nProt>"
                           "<digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protMDFe>"
                           "</retMDFe>");
    namespace lying = test_support::lying;
    // With rfNone just the first match is replaced, so the position of a marker decides which
    // group is changed. In the batch the first "<cUF>" belongs to retCTe, which puts the extra
    // TPAMB in the answer's root and not in a protocol.
    const auto replaced = [](const std::string& text, const std::string& from, const std::string& to) {
        return StringReplace(text, from, to, rfNone);
    };
    const std::string malformed = "Resposta do serviço malformada: ";
    const std::string of_cte = " do documento " + cte, of_mdfe = " do documento " + mdfe;
    // The expected texts leave out the common beginning, which is added in the loop. Positions
    // matter where a name occurs more than once: in the situation, cOrgao number 0 is in the
    // signed request that the event carries and number 1 is in its answer, and only the latter may
    // refuse. For groups the error names the parent, as in "infProt informado 2 vezes em protCTe",
    // since the group itself is what was repeated.
    const refusal refused[] = {
        // In an answer's root.
        {"tMed twice in a status", status, lying::with_field_twice(status_answer, "tMed", "2"),
         "tMed informado 2 vezes em retConsStatServCTe"},
        {"an element inside verAplic of a status", status, lying::with_element_in(status_answer, "verAplic"),
         "elemento b dentro de verAplic em retConsStatServCTe"},
        {"tpAmb twice in a batch", sent, lying::with_field_twice(two, "tpAmb", "1", 0), "tpAmb informado 2 vezes em retCTe"},
        {"TPAMB beside tpAmb in a batch", sent, replaced(two, "<cUF>", "<TPAMB>1</TPAMB><cUF>"),
         "tpAmb informado 2 vezes em retCTe"},
        {"an element inside cUF of a batch", sent, lying::with_element_in(two, "cUF"), "elemento b dentro de cUF em retCTe"},
        {"cUF twice in a situation", mdfe_situation, lying::with_field_twice(events, "cUF", "41"),
         "cUF informado 2 vezes em retConsSitMDFe"},
        // In an infProt, the first or the second of a batch.
        {"digVal twice", sent, lying::with_field_twice(two, "digVal", "BBBB"), "digVal informado 2 vezes em infProt" + of_cte},
        {"an element inside the second protocol's verAplic", sent, lying::with_element_in(two, "verAplic", -1),
         "elemento b dentro de verAplic em infProt do documento " + cte2},
        {"an element with text inside tpAmb", mdfe_sent, replaced(mdfe_authorised, "<infProt><tpAmb>2</tpAmb>",
                                                                  "<infProt><tpAmb><b>2</b></tpAmb>"),
         "elemento b dentro de tpAmb em infProt" + of_mdfe},
        // In an infEvento, of an event answer or of a situation's.
        {"tpAmb twice in an event", event, replaced(registered, "<tpAmb>2</tpAmb>", "<tpAmb>2</tpAmb><tpAmb>3</tpAmb>"),
         "tpAmb informado 2 vezes em infEvento" + of_cte},
        {"an element inside nSeqEvento", event, replaced(registered, "<nSeqEvento>1", "<nSeqEvento>1<b/>"),
         "elemento b dentro de nSeqEvento em infEvento" + of_cte},
        {"xEvento twice", event, lying::with_field_twice(registered, "xEvento", "Encerramento"),
         "xEvento informado 2 vezes em infEvento" + of_cte},
        {"an element inside the answer's cOrgao, not the request's", mdfe_situation, lying::with_element_in(events, "cOrgao", 1),
         "elemento b dentro de cOrgao em infEvento" + of_mdfe},
        {"xEvento twice in the second event", mdfe_situation, lying::with_field_twice(events, "xEvento", "Encerramento"),
         "xEvento informado 2 vezes em infEvento" + of_mdfe},
        // In an infInut.
        {"ano twice", voiding, lying::with_field_twice(voided, "ano", "25"), "ano informado 2 vezes em infInut"},
        {"an element inside nCTFin", voiding, lying::with_element_in(voided, "nCTFin"), "elemento b dentro de nCTFin em infInut"},
        // On the way down to a group read.
        {"text before an infProt", sent, replaced(two, "<protCTe versao=\"4.00\"><infProt Id",
                                                  "<protCTe versao=\"4.00\">texto solto<infProt Id"),
         "texto \"texto solto\" fora do lugar em protCTe"},
        {"text after the second infProt", sent, lying::with_text_beside(two, "infProt", "100"),
         "texto \"100\" fora do lugar em protCTe"},
        {"a CDATA section beside an infProt", mdfe_sent, replaced(mdfe_authorised, "</infProt>", "</infProt><![CDATA[100]]>"),
         "texto \"100\" fora do lugar em protMDFe"},
        {"two infProt in one protCTe", sent, replaced(two, "</infProt></protCTe>", "</infProt><infProt/></protCTe>"),
         "infProt informado 2 vezes em protCTe"},
        {"text beside an event answer", mdfe_situation, lying::with_text_beside(events, "retEventoMDFe", "135", 0),
         "texto \"135\" fora do lugar em procEventoMDFe"},
        {"text beside a request echoed", mdfe_situation, lying::with_text_beside(events, "eventoMDFe", "135", -1),
         "texto \"135\" fora do lugar em procEventoMDFe"},
        {"two event answers in one processed event", mdfe_situation,
         replaced(events, "</retEventoMDFe></procEventoMDFe>", "</retEventoMDFe><retEventoMDFe/></procEventoMDFe>"),
         "retEventoMDFe informado 2 vezes em procEventoMDFe"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expect_refused(c.row, c.text, malformed + c.expected);
    }

    // What legitimately stands beside the fields reads as the plain answer does.
    const std::string signature =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#x\"><Transforms>"
        "<Transform Algorithm=\"a\"/><Transform Algorithm=\"b\"/></Transforms><DigestValue>AA==</DigestValue>"
        "</Reference></SignedInfo><SignatureValue>\nAA==\n</SignatureValue></Signature>";
    // Pairs each answer with the same answer plus something that may stand there. The last case
    // repeats nSeqEvento and a list entry inside the request that was echoed; in the event's
    // answer the same repetition would be refused.
    const struct {
        const char* name;
        const envelope_row& row;
        std::string plain, text;
    } read[] = {
        {"a signature beside an event's infEvento", event, registered, replaced(registered, "</infEvento>", "</infEvento>" + signature)},
        {"a signature and the authority's note beside an infProt", mdfe_sent, mdfe_authorised,
         replaced(mdfe_authorised, "</infProt>", "</infProt><infFisco><cMsg>1</cMsg><xMsg>Nota</xMsg></infFisco>" + signature)},
        {"a signature beside a voiding's infInut", voiding, voided, replaced(voided, "</infInut>", "</infInut>" + signature)},
        {"the request a situation's event carries, with a list of its own", mdfe_situation, events,
         replaced(events, "<nSeqEvento>1</nSeqEvento></infEvento></eventoMDFe>",
                  "<nSeqEvento>1</nSeqEvento><detEvento><infCorrecao><n>1</n></infCorrecao><infCorrecao><n>2</n>"
                  "</infCorrecao></detEvento><nSeqEvento>2</nSeqEvento></infEvento>" + signature + "</eventoMDFe>")},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.name);
        // A marker that no longer occurs in the fixture would leave the text unchanged, and the
        // comparison below would then hold without testing anything.
        ASSERT_NE(c.text, c.plain);
        EXPECT_EQ(values_of(parse_answer(c.row, c.text)), values_of(parse_answer(c.row, c.plain)));
    }
    // The batch's two protocols and the situation's two events are lists, not a field twice.
    EXPECT_EQ(parse_answer(sent, two).protocols.size(), 2u);
    EXPECT_EQ(parse_answer(mdfe_situation, events).events.size(), 2u);
}

// Checks the written form of the requests: identifiers, element order, escaping and the signature
// of a voiding. The order is compared as one run of text, because the schemas of these messages
// prescribe a sequence.
TEST(FiscalMessages, EventAndVoiding)
{
    // The justification contains '<', '>' and '&', which must come out as entities in xJust. Left
    // as they are, they would break the message or turn part of the reason into markup.
    const auto ev = cancellation_event(document_kind::CTe, 2, "SP", "11222333000181",
                                       "35240111222333000181570010000001231000001233",
                                       EncodeDateTime(2024, 1, 31, 10, 20, 30, 0), "135240000000001",
                                       "Erro na digitação <do> valor & peso");
    // The identifier is "ID", the event type 110111, the 44-digit key and the sequence number
    // filled to three digits, 001. It is written as the Id attribute of infEvento in the message
    // below.
    EXPECT_EQ(event_id(ev), "ID11011135240111222333000181570010000001231000001233001");
    const std::string text = event_message(ev);
    EXPECT_NE(text.find("<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"
                        "<infEvento Id=\"ID11011135240111222333000181570010000001231000001233001\">"
                        "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
                        "<chCTe>35240111222333000181570010000001231000001233</chCTe>"
                        "<dhEvento>" + xml::format_date_time(EncodeDateTime(2024, 1, 31, 10, 20, 30, 0))
                        + "</dhEvento><tpEvento>110111</tpEvento>"
                        "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"4.00\"><evCancCTe>"
                        "<descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt>"
                        "<xJust>Erro na digitação &lt;do&gt; valor &amp; peso</xJust></evCancCTe>"
                        "</detEvento></infEvento></eventoCTe>"),
              std::string::npos)
        << text;

    // The key "K" and the protocol "P" are far from their real forms and still pass, so the
    // builder doesn't check them. What is tested is the closing event's own detail: the date
    // without a time, then the state and the city.
    const auto enc = closing_event(2, "SP", "11222333000181", "K", 45000, "P",
                                   EncodeDate(2024, 1, 31), 35, 3550308);
    EXPECT_NE(event_message(enc).find("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>P"
                                      "</nProt><dtEnc>2024-01-31</dtEnc><cUF>35</cUF>"
                                      "<cMun>3550308</cMun></evEncMDFe>"),
              std::string::npos);

    voiding_request v;
    v.uf = "SP";
    v.ano = 2024;
    v.CNPJ = "11222333000181";
    v.serie = 1;
    v.numero_inicial = 100;
    v.numero_final = 200;
    v.xJust = "Numeração pulada por falha do sistema";
    // The parts are "ID", state 35, the 14-digit CNPJ, model 57, series 001 and the two numbers
    // filled to nine digits, 000000100 and 000000200. The year isn't part of it, although it is
    // part of the message.
    EXPECT_EQ(voiding_id(v), "ID351122233300018157001000000100000000200");
    // Signed on its info group, as the event is.
    const auto folder = fiscal_test::scratch_folder("fiscal2_voiding");
    const auto pfx = fiscal_test::make_pfx(folder, {});
    const auto signer = certificate::from_pfx(pfx.bytes, "senha-teste");
    const auto signed_text = signed_voiding(v, signer);
    // verify_xml is told which element the signature has to cover. The check after it confirms
    // that this signed element carries the same identifier as voiding_id gave.
    EXPECT_TRUE(verify_xml(signed_text, "infInut").valid);
    EXPECT_NE(signed_text.find("<infInut Id=\"ID351122233300018157001000000100000000200\">"),
              std::string::npos);
    fs::remove_all(folder);
    // The year 2024 is shortened to 24, and the numbers stand here without the zeros that the
    // identifier has. The environment 2 and the model 57 aren't set on the request above, so they
    // are defaults.
    EXPECT_NE(voiding_message(v).find("<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF>"
                                      "<ano>24</ano><CNPJ>11222333000181</CNPJ><mod>57</mod>"
                                      "<serie>1</serie><nCTIni>100</nCTIni><nCTFin>200</nCTFin>"),
              std::string::npos);
}

// Looks up addresses by document, state and environment in an ini file, and shows the two outcomes
// for a missing entry: an error for a service and an empty string for the QR code.
TEST(FiscalServiceAddresses, ComeFromTheOperatorsSettings)
{
    const fs::path file = fs::temp_directory_path() / "fiscal2_addresses.ini";
    {
        // The inner block closes the stream, and so writes the file out, before service_addresses
        // reads it.
        std::ofstream out(file, std::ios::binary);
        // A section's name is made of the document, the state and the environment. The '*' stands
        // for any state: PR and RS have no section of their own and are still found under it.
        out << "[CTe_SP_2]\r\nStatusServico=https://sp.example/status\r\n"
               "[MDFe_*_2]\r\nEvento=https://svrs.example/evento\r\nQRCode=https://qr.example\r\n";
    }
    const service_addresses a(file);
    EXPECT_EQ(a.address(document_kind::CTe, "SP", 2, service_kind::status),
              "https://sp.example/status");
    EXPECT_EQ(a.address(document_kind::MDFe, "PR", 2, service_kind::event),
              "https://svrs.example/evento");
    EXPECT_EQ(a.qr_code_base(document_kind::MDFe, "RS", 2), "https://qr.example");
    // The CT-e section exists but has no QRCode entry, which gives an empty string and no
    // exception.
    EXPECT_EQ(a.qr_code_base(document_kind::CTe, "SP", 2), "");
    try {
        // There is no section for environment 1, and the address of environment 2 must not be used
        // in its place: a test request and a real one go to different services. The error names
        // the missing entry so that the operator can see what to fill in.
        a.address(document_kind::CTe, "SP", 1, service_kind::status);
        ADD_FAILURE();
    } catch (const service_error& e) {
        EXPECT_NE(std::string(e.what()).find("StatusServico"), std::string::npos) << e.what();
    }
    fs::remove(file);
}

// A bare ctest, without the stand-ins, fails the tests that need them instead of passing them.
TEST(FiscalStandInsMissing, FailSayingHowToGetThem)
{
    // Creating the object is enough to raise the error, so a test that uses the fixture below
    // already fails in SetUp, with this text saying what to run.
    EXPECT_EQ(test_support::error_without("VARNEL_FISCAL_CONTROL_URL", [] { fiscal_stand_ins s; }),
              "fiscal stand-ins not available: run scripts/test");
}

// Against the stand-ins of scripts/test.
class FiscalStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        stand_ins = std::make_unique<fiscal_stand_ins>();
        // The process id in the name keeps test processes that run at the same time from
        // overwriting or deleting each other's file.
        addresses = fs::temp_directory_path() / ("fiscal2_services_" + std::to_string(::getpid()) + ".ini");
        const std::string base = stand_ins->authority_url();
        std::ofstream out(addresses, std::ios::binary);
        // The sections fit the values set in settings: CTe, SP and environment 2. An MDF-e is
        // found through the '*' section, which has just the one service. RJ leads to an address
        // where nothing listens, and is there for the failure test.
        out << "[CTe_SP_2]\r\n"
            << "StatusServico=" << base << "/cte/status\r\n"
            << "Autorizacao=" << base << "/cte/autorizacao\r\n"
            << "Consulta=" << base << "/cte/consulta\r\n"
            << "Evento=" << base << "/cte/evento\r\n"
            << "Inutilizacao=" << base << "/cte/inutilizacao\r\n"
            << "[MDFe_*_2]\r\n"
            << "Consulta=" << base << "/mdfe/consulta\r\n"
            << "[CTe_RJ_2]\r\nStatusServico=" << fiscal_stand_ins::closed_url() << "/status\r\n";
    }
    void TearDown() override
    {
        if (!addresses.empty())
            fs::remove(addresses);
    }

    authority_settings settings(document_kind document = document_kind::CTe) const
    {
        authority_settings s;
        s.document = document;
        s.uf = "SP";
        s.environment = 2;
        s.https.ca_file = stand_ins->ca_file();
        s.https.certificate =
            client_certificate_of(stand_ins->client_pfx(), stand_ins->client_pfx_password());
        s.https.connect_timeout = std::chrono::milliseconds(2000);
        // Kept short because one test waits for a server that doesn't answer. That test allows 6
        // seconds for the whole call, so a longer limit here has to be matched there.
        s.https.total_timeout = std::chrono::milliseconds(3000);
        return s;
    }
    authority_client client(const authority_settings& s) const
    {
        // Reads the address file anew for each client, so the settings' state and document decide
        // which section is used.
        return authority_client(s, service_addresses(addresses));
    }

    std::unique_ptr<fiscal_stand_ins> stand_ins;
    fs::path addresses;
};

// Sends the same status request with the certificate from three sources (a PFX in memory, the
// store and the component's settings) and compares what the server saw, not what the client
// believes it sent.
TEST_F(FiscalStandIn, StatusPresentsTheClientCertificate)
{
    // One answer is queued and serves the three status calls of this test.
    stand_ins->answer("authority", "/cte/status", {{200, fixture("cte_status_answer.xml")}});
    const auto a = client(settings()).status();
    EXPECT_EQ(a.cStat, 107);
    EXPECT_EQ(a.xMotivo, "Serviço em Operação");
    EXPECT_EQ(a.url, stand_ins->authority_url() + "/cte/status");

    // The recorded requests add up over the test: later calls are read from the same list at
    // positions 1 and 2. The size is checked fatally before the first is indexed.
    const auto r = stand_ins->requests("authority");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].method, "POST");
    EXPECT_EQ(r[0].path, "/cte/status");
    EXPECT_EQ(r[0].client_subject,
              "CN=EMPRESA TESTE LTDA:11222333000181,OU=Varnel testes,O=ICP-Brasil,C=BR");
    EXPECT_EQ(r[0].header("Content-Type"),
              soap_headers(envelope_for(document_kind::CTe, service_kind::status))[0].substr(14));
    EXPECT_EQ(r[0].body, soap_envelope(envelope_for(document_kind::CTe, service_kind::status),
                                       status_message(document_kind::CTe, 2, 35), 35));

    // The same certificate found in the store by its serial.
    const std::string pfx = stand_ins->client_pfx();
    // The store finds a certificate by the name of its file, the serial plus ".pfx". The serial is
    // therefore read from the certificate first and used to name the copy.
    const std::string serial = certificate::from_pfx(pfx, stand_ins->client_pfx_password()).serial();
    const fs::path folder = fs::temp_directory_path() / ("fiscal2_store_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before the store looks at the folder.
    std::ofstream(folder / (serial + ".pfx"), std::ios::binary) << pfx;
    const certificate_store store(folder, stand_ins->client_pfx_password());
    auto s = settings();
    s.https.certificate = client_certificate_of(store, serial);
    client(s).status();
    EXPECT_EQ(stand_ins->requests("authority").at(1).client_subject, r[0].client_subject);

    // And as the library objects configure their component: a PFX with its password.
    fiscal::settings component;
    component.Ambiente = taHomologacao;
    component.UF = "SP";
    // Asking for TLS 1.2 here has a visible effect: the server must report TLSv1.2 for this
    // request, which shows that the component's choice reaches the connection.
    component.SSLType = LT_TLSv1_2;
    component.DadosPFX = pfx;
    component.Senha = stand_ins->client_pfx_password();
    auto from_component = authority_settings_of(component, document_kind::CTe);
    EXPECT_EQ(from_component.environment, 2);
    from_component.https.ca_file = stand_ins->ca_file();
    EXPECT_EQ(client(from_component).status().cStat, 107);
    EXPECT_EQ(stand_ins->requests("authority").at(2).client_subject, r[0].client_subject);
    EXPECT_EQ(stand_ins->requests("authority").at(2).tls_version, "TLSv1.2");
    std::string other = serial;
    // Changes the last character to another one, '0' to '1' and anything else to '0'. This gives a
    // serial of the same length that differs from the one file in the folder.
    other.back() = other.back() == '0' ? '1' : '0';
    try {
        client_certificate_of(store, other);
        ADD_FAILURE();
    } catch (const certificate_error& e) {
        EXPECT_STREQ(e.what(), "Certificado inválido");
    }
    fs::remove_all(folder);
}

// Makes one request for each of four settings and reads the version the server negotiated. The
// order of the loop is the order of the records, so r[1] belongs to LT_TLSv1_2.
TEST_F(FiscalStandIn, TlsVersionFollowsTheSslType)
{
    stand_ins->answer("authority", "/cte/status", {{200, fixture("cte_status_answer.xml")}});
    for (TSSLType type : {LT_all, LT_TLSv1_2, LT_TLSv1, LT_SSLv3}) {
        auto s = settings();
        s.https.ssl_type = type;
        client(s).status();
    }
    const auto r = stand_ins->requests("authority");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].tls_version, "TLSv1.3");
    EXPECT_EQ(r[1].tls_version, "TLSv1.2");
    EXPECT_EQ(r[2].tls_version, "TLSv1.3");  // older types never weaken the connection
    EXPECT_EQ(r[3].tls_version, "TLSv1.3");
}

// Goes through failures at different stages (the handshake, the connection, the wait for an answer
// and the HTTP status) and asks the same of each: a service_error with a text, the address and a
// bounded time.
TEST_F(FiscalStandIn, FailuresGiveAnErrorTextWithinTheTimeLimit)
{
    stand_ins->answer("authority", "/cte/status", {{200, fixture("cte_status_answer.xml")}});
    stand_ins->answer("authority", "/cte/consulta", {{200, "", "", true}});
    // A fault sent with status 500. The expected error holds both the HTTP status and the fault's
    // own reason, which tells the operator more than the number would.
    stand_ins->answer("authority", "/cte/evento", {{500, fixture("soap_fault.xml")}});
    struct {
        const char* name;
        void (*change)(authority_settings&, const fiscal_stand_ins&);
        service_kind service;
        const char* expected;
    } cases[] = {
        {"unknown CA", [](authority_settings& s, const fiscal_stand_ins& f) { s.https.ca_file = f.other_ca_file(); },
         service_kind::status, "Falha na comunicação"},
        {"no client certificate", [](authority_settings& s, const fiscal_stand_ins&) { s.https.certificate = {}; },
         service_kind::status, "Falha na comunicação"},
        {"nothing listening", [](authority_settings& s, const fiscal_stand_ins&) { s.uf = "RJ"; },
         service_kind::status, "Falha na comunicação"},
        {"never answers", [](authority_settings&, const fiscal_stand_ins&) {}, service_kind::situation,
         "Falha na comunicação"},
        {"HTTP 500", [](authority_settings&, const fiscal_stand_ins&) {}, service_kind::event,
         "erro HTTP 500: Erro interno do servidor"},
    };
    for (const auto& c : cases) {
        // Starts again from good settings in each round, so that each case has just the one fault
        // its function puts in.
        auto s = settings();
        c.change(s, *stand_ins);
        const auto start = std::chrono::steady_clock::now();
        try {
            auto cl = client(s);
            // The service selects the path and with it the prepared behaviour: status gets a good
            // answer, so those cases must fail for their settings, while situation meets the
            // silent path and event the HTTP 500.
            if (c.service == service_kind::status)
                cl.status();
            else if (c.service == service_kind::situation)
                cl.situation("35240111222333000181570010000001231000001233");
            else
                cl.event("<eventoCTe/>");
            ADD_FAILURE() << c.name;
        } catch (const service_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
            // The address has to be there even when no connection was made, since it is what tells
            // a wrong setting from a service that is down.
            EXPECT_FALSE(e.url().empty()) << c.name;
        }
        // Twice the total limit of 3 seconds, which leaves room for a slow machine. A client that
        // ignored its limit would hang on the silent path and go past it. The steady clock isn't
        // moved by changes to the system time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << c.name;
    }
}

// Sends three documents one after another and gets a different kind of answer for each:
// authorised, rejected with a protocol of its own, and refused as a whole with none.
TEST_F(FiscalStandIn, AuthorisationGivesEachDocumentItsOwnAnswer)
{
    const std::string two = fixture("cte_authorisation_two_protocols.xml");
    const std::string k1 = "35240111222333000181570010000001231000001233";
    const std::string k2 = "35240111222333000181570010000001241000001249";
    // The fixture's answer with only the first or only the second protocol.
    const auto cut = [&](int keep) {
        // Works on a copy and removes one of the two protocols. Keeping the first erases from the
        // second's start to "</retCTe>"; keeping the second erases from the first's start up to
        // the second's.
        std::string t = two;
        const auto first = t.find("<protCTe");
        const auto second = t.find("<protCTe", first + 1);
        const auto end = t.find("</retCTe>");
        return keep == 0 ? t.erase(second, end - second) : t.erase(first, second - first);
    };
    const std::string refused =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><cteRecepcaoResult>"
        "<retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb><cStat>225</cStat>"
        "<xMotivo>Rejeição: Falha no Schema XML do CT-e</xMotivo><dhRecbto>2024-01-31T10:20:32-03:00</dhRecbto>"
        "</retCTe></cteRecepcaoResult></soap:Body></soap:Envelope>";
    // The three answers are given out in the order of the requests. The documents below must
    // therefore be sent in the same order.
    stand_ins->answer("authority", "/cte/autorizacao", {{200, cut(0)}, {200, cut(1)}, {200, refused}});
    const std::vector<std::string> docs = {"<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">1</CTe>",
                                           "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">2</CTe>",
                                           "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">3</CTe>"};
    auto c = client(settings());
    const protocol_record p1 = c.authorise(docs[0], k1);
    EXPECT_EQ(p1.chave, k1);
    EXPECT_EQ(p1.cStat, 100);
    EXPECT_EQ(p1.nProt, "135240000000001");
    // A rejection is a result and not an exception: the authority answered, and its protocol names
    // the document that was sent. The caller has to look at cStat.
    const protocol_record p2 = c.authorise(docs[1], k2);
    EXPECT_EQ(p2.chave, k2);
    EXPECT_EQ(p2.cStat, 204);
    EXPECT_EQ(p2.xMotivo, "Rejeição: Duplicidade de CT-e");
    // Refused as a whole: the answer's own status, no key, no number.
    const protocol_record p3 = c.authorise(docs[2], k1);
    // Although k1 was given with the document, the record's key stays empty. It is filled from the
    // authority's protocol and not from the request, so it can't suggest a protocol that doesn't
    // exist.
    EXPECT_EQ(p3.chave, "");
    EXPECT_EQ(p3.nProt, "");
    EXPECT_EQ(p3.cStat, 225);
    EXPECT_EQ(p3.xMotivo, "Rejeição: Falha no Schema XML do CT-e");
    EXPECT_EQ(p3.dhRecbto, "2024-01-31T10:20:32-03:00");

    const auto r = stand_ins->requests("authority");
    ASSERT_EQ(r.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Decodes what each request carried and compares it with the document of the same
        // position, which proves that the answers above belong to the documents they were matched
        // with.
        const std::string base64 = between(r[i].body, "CTeRecepcaoSincV4\">", "</cteDadosMsg>");
        EXPECT_EQ(runtime::gzip_decompress(runtime::base64_decode(base64)), docs[i]);
    }

    // A protocol of another document, or more than one, is never taken for the one sent.
    const struct {
        std::string answer;
        const char* expected;
    } foreign[] = {{cut(1), "com o protocolo de outro documento (" }, {two, "com 2 protocolos"}};
    for (const auto& f : foreign) {
        // The answer is set anew for each round. First comes the second document's protocol alone,
        // then both protocols together, although the document sent is k1 in both rounds.
        stand_ins->answer("authority", "/cte/autorizacao", {{200, f.answer}});
        try {
            c.authorise(docs[0], k1);
            ADD_FAILURE() << f.expected;
        } catch (const service_error& e) {
            EXPECT_NE(std::string(e.what()).find(f.expected), std::string::npos) << e.what();
            // The key of the document sent must be in the error too, since the caller has to find
            // out by other means what became of that document.
            EXPECT_NE(std::string(e.what()).find(k1), std::string::npos) << e.what();
        }
    }
}

// Sends a situation request for an MDF-e and a voiding for a CT-e, and then checks that a
// situation answer is held against the key that was asked about.
TEST_F(FiscalStandIn, SituationAndVoidingAnswers)
{
    stand_ins->answer("authority", "/mdfe/consulta", {{200, fixture("mdfe_situation_with_events.xml")}});
    stand_ins->answer("authority", "/cte/inutilizacao", {{200, fixture("cte_voiding_answer.xml")}});
    const auto sit = client(settings(document_kind::MDFe))
                         .situation("35240111222333000181580010000000451000000458");
    ASSERT_EQ(sit.events.size(), 2u);
    EXPECT_EQ(sit.events[0].tpEvento, "110112");
    EXPECT_EQ(sit.events[1].tpEvento, "110111");
    const auto inut = client(settings()).voiding("<inutCTe/>");
    EXPECT_EQ(inut.voiding.nProt, "135240000000099");
    // Asked about another document, the same answer is refused: it names a document not asked for.
    try {
        // The key asked about has the number 46 and the answer's document the number 45. The
        // expected text quotes the beginning of the foreign key up to that 45, enough to tell the
        // two apart.
        client(settings(document_kind::MDFe)).situation("35240111222333000181580010000000461000000463");
        ADD_FAILURE() << "no error";
    } catch (const service_error& e) {
        EXPECT_NE(std::string(e.what()).find("respondeu à consulta do documento 35240111222333000181580010000000461000000463"
                                             " com o protocolo de outro documento (3524011122233300018158001000000045"),
                  std::string::npos)
            << e.what();
    }

    const auto r = stand_ins->requests("authority");
    // Three, because the refused answer was also fetched: the comparison of the keys happens after
    // the exchange, so the request did reach the server.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NE(r[0].body.find("<chMDFe>35240111222333000181580010000000451000000458</chMDFe>"),
              std::string::npos);
    // The settings name the state as SP, and the client turns that into the code 35 in the header.
    // The voiding text below goes out just as it was handed over.
    EXPECT_NE(r[0].body.find("<cUF>35</cUF><versaoDados>3.00</versaoDados>"), std::string::npos);
    EXPECT_NE(r[1].body.find("<inutCTe/>"), std::string::npos);
}

// Signs a cancellation, sends it, and verifies the signature on the text the server recorded. A
// signature that is good before sending could still be spoilt by the envelope, for example through
// changed blanks or namespaces.
TEST_F(FiscalStandIn, SignedCancellationVerifiesAsRecorded)
{
    const std::string answer =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<cteRecepcaoEventoResult><retEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\">"
        "<infEvento><tpAmb>2</tpAmb><cStat>135</cStat><xMotivo>Evento registrado e vinculado a CT-e"
        "</xMotivo><chCTe>35240111222333000181570010000001231000001233</chCTe><tpEvento>110111"
        "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-01-31T10:20:35-03:00</dhRegEvento>"
        "<nProt>135240000000050</nProt></infEvento></retEventoCTe></cteRecepcaoEventoResult>"
        "</soap:Body></soap:Envelope>";
    stand_ins->answer("authority", "/cte/evento", {{200, answer}});
    const auto signer = certificate::from_pfx(stand_ins->client_pfx(), stand_ins->client_pfx_password());
    const auto request = cancellation_event(document_kind::CTe, 2, "SP", "11222333000181",
                                            "35240111222333000181570010000001231000001233",
                                            EncodeDateTime(2024, 1, 31, 10, 20, 30, 0),
                                            "135240000000001", "Valor do frete digitado errado");
    const auto a = client(settings()).event(signed_event(request, signer));
    ASSERT_EQ(a.events.size(), 1u);
    // For an event the top status is that of its one event record, so either can be tested.
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.events[0].tpEvento, "110111");
    EXPECT_EQ(a.events[0].nProt, "135240000000050");
    EXPECT_DOUBLE_EQ(a.events[0].DataRegEvento, EncodeDateTime(2024, 1, 31, 10, 20, 35, 0));

    const auto r = stand_ins->requests("authority");
    ASSERT_EQ(r.size(), 1u);
    // Takes the signed event out of the envelope as the server got it. The next check is fatal
    // because an empty piece would mean that the element wasn't found, and the verification would
    // then fail for a misleading reason.
    const std::string recorded = between(r[0].body, "CTeRecepcaoEventoV4\">", "</cteDadosMsg>");
    ASSERT_FALSE(recorded.empty());
    const auto checked = verify_xml(recorded, "infEvento");
    EXPECT_TRUE(checked.valid) << checked.message;
    // The signature must also name its signer. Comparing the serial ties it to the certificate
    // used here.
    EXPECT_EQ(checked.serial, signer.serial());

    // One changed value in the recorded event no longer verifies.
    std::string changed = recorded;
    // Replaces the 5 letters of "Valor" with the 5 of "Pesos". The XML stays well formed and keeps
    // its length, so the one thing that can make the verification fail is the changed content.
    changed.replace(changed.find("Valor do frete"), 5, "Pesos");
    EXPECT_FALSE(verify_xml(changed, "infEvento").valid);
}

// Uses https_post directly, without the client and its envelopes, and checks that body and headers
// arrive unchanged. It then repeats the call with and without a certificate.
TEST_F(FiscalStandIn, EFreteRecordsTheRawRequest)
{
    stand_ins->answer("efrete", "/Services/PefService.asmx",
                      {{200, "<Sucesso>true</Sucesso>", "text/xml; charset=utf-8"}});
    https_options o;
    o.ca_file = stand_ins->ca_file();
    o.certificate = stand_ins->client_certificate();
    // Has CRLF line breaks, leading blanks, a two-byte UTF-8 letter and an entity. The recorded
    // body is compared with it byte for byte, so any conversion on the way would show.
    const std::string body = "<soapenv:Envelope>\r\n   caf\xC3\xA9 &amp;\r\n</soapenv:Envelope>\r\n";
    const std::vector<std::string> headers = {"Content-Type: text/xml; charset=utf-8",
                                              "SOAPAction: \"http://schemas.example/efrete/pef/X\""};
    const auto r = https_post(stand_ins->efrete_url() + "/Services/PefService.asmx", body, headers, o);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<Sucesso>true</Sucesso>");
    EXPECT_EQ(r.content_type, "text/xml; charset=utf-8");

    // Without a client certificate: refused, unless the stand-in is told to accept it.
    o.certificate = {};
    // The certificate is the only thing taken away, and the call ends in an https_error. It leaves
    // no entry among the requests either: of the three calls in this test, two are recorded.
    EXPECT_THROW(https_post(stand_ins->efrete_url() + "/Services/PefService.asmx", body, headers, o),
                 https_error);
    stand_ins->efrete_requires_certificate(false);
    EXPECT_EQ(https_post(stand_ins->efrete_url() + "/Services/PefService.asmx", body, headers, o).status,
              200);

    const auto rec = stand_ins->requests("efrete");
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].method, "POST");
    EXPECT_EQ(rec[0].path, "/Services/PefService.asmx");
    EXPECT_EQ(rec[0].body, body);
    EXPECT_EQ(rec[0].header("SOAPAction"), "\"http://schemas.example/efrete/pef/X\"");
    EXPECT_EQ(rec[0].header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_FALSE(rec[0].client_subject.empty());
    // The second record is the call made without a certificate. Its empty subject shows that the
    // client presented none, and not that it kept using the earlier one.
    EXPECT_EQ(rec[1].client_subject, "");
}

// An answer is taken up to 16 MiB; one byte more stops the transfer with an error that says so.
TEST_F(FiscalStandIn, AnswersPast16MiBAreRefused)
{
    https_options o;
    o.ca_file = stand_ins->ca_file();
    o.certificate = stand_ins->client_certificate();
    // Longer than in the other tests, since about 16 MiB have to pass through TLS. The size must
    // be what ends the second transfer and not the clock.
    o.total_timeout = std::chrono::milliseconds(30000);
    stand_ins->answer("authority", "/grande", {{200, std::string(max_answer_size, 'x')}});
    // The answer is made with max_answer_size but compared with 16 << 20, which is 16777216. A
    // change to the constant would therefore fail here and not pass unnoticed.
    EXPECT_EQ(https_post(stand_ins->authority_url() + "/grande", "", {}, o).body.size(), 16u << 20);
    // One byte over the limit, so together with the call above this pins the exact edge: the limit
    // itself is still accepted.
    stand_ins->answer("authority", "/grande", {{200, std::string(max_answer_size + 1, 'x')}});
    try {
        https_post(stand_ins->authority_url() + "/grande", "", {}, o);
        ADD_FAILURE() << "no error";
    } catch (const https_error& e) {
        // The whole message is compared. It names the address and the limit, which is written out
        // as 16 MiB and so has to follow if the limit is changed.
        EXPECT_EQ(std::string(e.what()),
                  "A resposta de " + stand_ins->authority_url() + "/grande passou de 16 MiB e foi recusada");
    }
}

// The client certificate's key goes to OpenSSL as an object: no PEM text of it is ever made,
// so none is left in the memory given back.
TEST_F(FiscalStandIn, NoTextOfTheClientKeyIsLeftInFreedMemory)
{
    // The watch depends on a hook that AddressSanitizer calls when memory is freed. In a build
    // without it the test is reported as skipped, which keeps it from counting as a pass.
    if (!fiscal_test::freed_memory_watch::available())
        GTEST_SKIP() << "needs AddressSanitizer's free hook";
    std::string pem = certificate::from_pfx(stand_ins->client_pfx(), stand_ins->client_pfx_password())
                          .private_key_pem();
    // Skips the PEM's first line, which is the same for any key of its type, and takes 48
    // characters from the line after it. That piece is specific enough to recognise the key's text
    // in a block of memory.
    const auto line = pem.find('\n') + 1;
    std::vector<std::string> secrets{pem.substr(line, 48)};
    // The test had to make the PEM text itself in order to know what to look for. It is wiped
    // here, before the watch starts, so that the test's own copy isn't left lying about.
    wipe(pem);
    stand_ins->answer("authority", "/cte/status", {{200, fixture("cte_status_answer.xml")}});
    // Both are fetched before the watch starts, which leaves the certificate's loading and the
    // request as the work being watched.
    const std::string pfx = stand_ins->client_pfx();
    const std::string password = stand_ins->client_pfx_password();
    {
        fiscal_test::freed_memory_watch watch(secrets);
        {
            // The inner block ends before the result is read, so the options, the certificate and
            // the answer have been released by then and their memory has passed through the watch.
            https_options o;
            o.ca_file = stand_ins->ca_file();
            o.certificate = client_certificate_of(pfx, password);
            const auto r = https_post(stand_ins->authority_url() + "/cte/status", "<x/>", {}, o);
            EXPECT_EQ(r.status, 200);
        }
        EXPECT_EQ(watch.found(), 0);
    }
    // Without this the test could pass for the wrong reason: the subject shows that the key was
    // really used in a handshake while the watch was on.
    ASSERT_EQ(stand_ins->requests("authority").size(), 1u);
    EXPECT_FALSE(stand_ins->requests("authority")[0].client_subject.empty());
    wipe(secrets[0]);
}

TEST(FiscalHttps, RefusesPlainHttp)
{
    // The options are left at their defaults, with no CA and no certificate, and the caller gets
    // the same exception type as for any other failed transfer.
    EXPECT_THROW(https_post("http://127.0.0.1:1/x", "", {}, {}), https_error);
}
