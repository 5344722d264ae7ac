// How long the verification of one signed CT-e takes: fiscal::verify_xml against a bare
// libxmlsec1 loop doing the same work (parse, register the Id, verify with the certificate in
// KeyInfo, one keys manager for the whole loop), and the same loop with a keys manager made per
// document, which is what each verification once cost. Milliseconds per document, the best of
// three runs (the machine is shared: the best run is the one least disturbed).
//   signature_bench [N]      (default: 200 documents a run)
//
// And the reading of a CT-e situation answer carrying 2,000 processed events (fiscal::
// parse_answer), in milliseconds per answer; its instructions, which repeat from run to run,
// counted over the reading alone:
//   signature_bench answer [N]    (default: 20 answers a run)
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='fiscal::parse_answer*' signature_bench answer 1
// ("Collected" is the reading's instructions, over the three runs of one answer).
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/text.h"
#include "tests/support/source_path.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/signature.h"
#include "transport/fiscal/soap.h"

namespace {

using relogio = std::chrono::steady_clock;

// One verification the way libxmlsec1's own examples do it; false when it does not hold.
bool bare_verify(const std::string& xml, xmlSecKeysMngr* mngr)
{
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!doc)
        return false;
    const xmlChar* ids[] = {reinterpret_cast<const xmlChar*>("Id"), nullptr};
    xmlNode* root = xmlDocGetRootElement(doc);
    xmlNode* cte = xmlSecFindNode(root, reinterpret_cast<const xmlChar*>("CTe"),
                                  reinterpret_cast<const xmlChar*>("http://www.portalfiscal.inf.br/cte"));
    xmlSecAddIDs(doc, cte, ids);
    xmlNode* sig = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
    xmlSecDSigCtx* ctx = sig ? xmlSecDSigCtxCreate(mngr) : nullptr;
    bool ok = false;
    if (ctx) {
        ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
        ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
        ok = xmlSecDSigCtxVerify(ctx, sig) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(ctx);
    }
    xmlFreeDoc(doc);
    return ok;
}

xmlSecKeysMngr* new_manager()
{
    xmlSecKeysMngr* m = xmlSecKeysMngrCreate();
    if (!m || xmlSecOpenSSLAppDefaultKeysMngrInit(m) < 0) {
        std::fprintf(stderr, "keys manager\n");
        std::exit(1);
    }
    return m;
}

// Milliseconds per document, the best of three runs of n.
double per_document(int n, const std::function<bool()>& verify)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = relogio::now();
        for (int i = 0; i < n; ++i)
            if (!verify()) {
                std::fprintf(stderr, "the document did not verify\n");
                std::exit(1);
            }
        best = std::min(best, std::chrono::duration<double, std::milli>(relogio::now() - start).count() / n);
    }
    return best;
}

// A situation answer as the authority gives it for a document with many events: the protocol,
// then each event's request answer in its processed event.
std::string situation_answer(const fiscal::envelope_row& row, int events)
{
    const std::string key = "35240111222333000181570010000001231000001233";
    std::string out = std::string("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><")
                      + row.result_element + " xmlns=\"" + row.wsdl + "\"><retConsSitCTe versao=\"4.00\" xmlns=\""
                      + row.layout_namespace + "\"><tpAmb>2</tpAmb><cStat>101</cStat><xMotivo>Cancelamento de CT-e "
                      "homologado</xMotivo><cUF>35</cUF><protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>"
                      "SP-CTe</verAplic><chCTe>" + key + "</chCTe><dhRecbto>2024-01-31T10:20:30-03:00</dhRecbto><nProt>"
                      "135240000000001</nProt><digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e"
                      "</xMotivo></infProt></protCTe>";
    for (int i = 0; i < events; ++i) {
        const std::string nprot = std::to_string(135240000000000LL + i);
        out += "<procEventoCTe versao=\"4.00\"><retEventoCTe versao=\"4.00\"><infEvento><tpAmb>2</tpAmb><verAplic>"
               "SP-CTe</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chCTe>" + key
               + "</chCTe><tpEvento>110180</tpEvento><xEvento>Comprovante de Entrega</xEvento><nSeqEvento>"
               + std::to_string(i + 1) + "</nSeqEvento><dhRegEvento>2024-02-01T09:00:05-03:00</dhRegEvento><nProt>"
               + nprot + "</nProt></infEvento></retEventoCTe></procEventoCTe>";
    }
    return out + "</retConsSitCTe></" + row.result_element + "></soap:Body></soap:Envelope>";
}

int answer_bench(int n)
{
    const fiscal::envelope_row& row = fiscal::envelope_for(fiscal::document_kind::CTe, fiscal::service_kind::situation);
    const std::string answer = situation_answer(row, 2000);
    std::size_t events = 0;
    const double ms = per_document(n, [&] {
        events = fiscal::parse_answer(row, answer).events.size();
        return events == 2000;
    });
    std::printf("situation answer of %zu bytes, %zu events, %d a run, best of 3\n", answer.size(), events, n);
    std::printf("fiscal::parse_answer                       %8.3f ms per answer\n", ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "answer")
        return answer_bench(argc > 2 ? std::atoi(argv[2]) : 20);
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::filesystem::path folder = fiscal_test::scratch_folder("signature_bench");
    const fiscal_test::pfx_file pfx = fiscal_test::make_pfx(folder, {});
    const fiscal::certificate signer = fiscal::certificate::from_pfx(pfx.bytes, "senha-teste");
    std::filesystem::remove_all(folder);
    const std::string xml = fiscal::sign_xml(
        runtime::read_file_bytes(test_support::source_path("tests/transport/data/cte_importado.xml")), "infCte",
        signer);

    const double ours = per_document(n, [&] { return fiscal::verify_xml(xml, "infCte").valid; });
    xmlSecKeysMngr* once = new_manager();
    const double bare = per_document(n, [&] { return bare_verify(xml, once); });
    xmlSecKeysMngrDestroy(once);
    const double per_call = per_document(std::max(1, n / 10), [&] {
        xmlSecKeysMngr* m = new_manager();
        const bool ok = bare_verify(xml, m);
        xmlSecKeysMngrDestroy(m);
        return ok;
    });
    std::printf("document of %zu bytes, %d a run, best of 3\n", xml.size(), n);
    std::printf("fiscal::verify_xml                         %8.3f ms per document\n", ours);
    std::printf("libxmlsec1, one keys manager               %8.3f ms per document\n", bare);
    std::printf("libxmlsec1, a keys manager per document    %8.3f ms per document\n", per_call);
    std::printf("verify_xml / bare loop                     %8.2f\n", ours / bare);
    return 0;
}
