// How long the verification of one signed CT-e takes: fiscal::verify_xml against a bare
// libxmlsec1 loop doing the same work (parse, register the Id, verify with the certificate in
// KeyInfo, one keys manager for the whole loop), and the same loop with a keys manager made per
// document, which is what each verification once cost. Milliseconds per document, the best of
// three runs (the machine is shared: the best run is the one least disturbed).
//   signature_bench [N]      (default: 200 documents a run)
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

}  // namespace

int main(int argc, char** argv)
{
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
