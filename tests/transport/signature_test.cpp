/*
 * Signs a small CTe and checks what verify_xml accepts, refuses and reports about the signer. Bad
 * documents come about in two ways: by changing the text of a good one after signing, or, for
 * transforms that sign_xml does not write, by signing directly with xmlsec in signed_with. Cases
 * that could block run in a child process with a time limit. The certificate and scratch folder
 * are made once for the suite; the chain test adds its own CAs. The xmlsec helper relies on a call
 * of sign_xml beforehand to start the library.
 */
#include "transport/fiscal/signature.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#include "pfx_fixture.h"
#include "tests/support/http_server.h"
#include "transport/fiscal/xml_engine.h"

using fiscal::certificate;

namespace {

// Not complete enough for a schema; only the signature matters here. infCTeSupl stands after the
// signed group to show that the Signature goes behind it, as the root's last child. The text has
// no line breaks, and tests look for pieces of it literally.
const char* const unsigned_xml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
    "<infCte versao=\"4.00\" Id=\"CTe35240111222333000181570010000000011000000010\">"
    "<ide><cUF>35</cUF><vPrest>150.00</vPrest></ide></infCte>"
    "<infCTeSupl><qrCodCTe>x</qrCodCTe></infCTeSupl></CTe>";

class SignatureTest : public ::testing::Test {
protected:
    // The PFX uses the older encryption on purpose: all tests of the suite then depend on from_pfx
    // being able to read such a file.
    static void SetUpTestSuite()
    {
        folder = new std::filesystem::path(fiscal_test::scratch_folder("signature"));
        fiscal_test::pfx_options o;
        o.legacy = true;
        signer = new certificate(
            certificate::from_pfx(fiscal_test::make_pfx(*folder, o).bytes, o.password));
    }
    static void TearDownTestSuite()
    {
        delete signer;
        std::filesystem::remove_all(*folder);
        delete folder;
    }
    static std::filesystem::path* folder;
    static certificate* signer;
};
std::filesystem::path* SignatureTest::folder = nullptr;
certificate* SignatureTest::signer = nullptr;

// Changes the first occurrence only, on a copy. A missing text is recorded as a failure but does
// not stop the test, as gtest's fatal assertions cannot be used in a function that returns a
// value; the text then comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST_F(SignatureTest, SignedDocumentVerifiesAndCarriesTheStandardsChoices)
{
    const std::string signed_xml = fiscal::sign_xml(unsigned_xml, "infCte", *signer);
    // The parts are compared literally, attribute order and lack of white space included. The two
    // Transform elements form one string, so they must be adjacent and in this order.
    for (const char* part : {
             "</infCTeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">",
             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>",
             "<Reference URI=\"#CTe35240111222333000181570010000000011000000010\">",
             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
             "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>",
             "<KeyInfo><X509Data><X509Certificate>",
         })
        EXPECT_NE(signed_xml.find(part), std::string::npos) << part << "\n" << signed_xml;
    EXPECT_NE(signed_xml.find(signer->certificate_base64()), std::string::npos);

    const fiscal::verification v = fiscal::verify_xml(signed_xml, "infCte");
    EXPECT_TRUE(v.valid) << v.message;
    // The serial given in pfx_options, as upper-case hex without a prefix.
    EXPECT_EQ(v.serial, "1A2B3C4D5E6F");

    // Signing again replaces the signature instead of adding one.
    const std::string twice = fiscal::sign_xml(signed_xml, "infCte", *signer);
    // The second search starts one past the first hit, so npos means there is no second signature.
    // With none at all, npos + 1 wraps to 0 and the result is npos as well; the verification that
    // follows rules that case out.
    EXPECT_EQ(twice.find("<Signature ", twice.find("<Signature ") + 1), std::string::npos);
    EXPECT_TRUE(fiscal::verify_xml(twice, "infCte").valid);
}

TEST_F(SignatureTest, ChangedValueSignatureOrReferenceFails)
{
    const std::string good = fiscal::sign_xml(unsigned_xml, "infCte", *signer);
    // 16 is the length of "<SignatureValue>", so this is the first base64 character.
    const auto value_at = good.find("<SignatureValue>") + 16;
    std::string bad_signature = good;
    // Another base64 letter keeps the length and the encoding valid: the signature is still
    // readable but has a wrong value.
    bad_signature[value_at] = bad_signature[value_at] == 'A' ? 'B' : 'A';
    // The last case renames only the opening tag, so "</Signature>" no longer matches and the text
    // is not well-formed. That too is expected as an invalid result with a message, not as an
    // exception.
    const std::string cases[] = {
        replaced(good, "<vPrest>150.00</vPrest>", "<vPrest>150.01</vPrest>"),
        bad_signature,
        // The signed group moved under another Id: the reference no longer names it.
        replaced(good, "Id=\"CTe35240111222333000181570010000000011000000010\"",
                 "Id=\"CTe35240111222333000181570010000000021000000010\""),
        replaced(good, "<Signature", "<Outro/><Assinatura"),
    };
    for (const std::string& c : cases) {
        const fiscal::verification v = fiscal::verify_xml(c, "infCte");
        EXPECT_FALSE(v.valid) << c;
        EXPECT_FALSE(v.message.empty());
    }
    EXPECT_FALSE(fiscal::verify_xml(unsigned_xml, "infCte").valid);
}

TEST_F(SignatureTest, GroupWithoutIdOrMissingIsAnError)
{
    // First a group without an Id, then an Id on a group of another name: a reference needs both.
    // Text that does not parse may throw another type, so there only std::exception is asked for.
    EXPECT_THROW(fiscal::sign_xml("<CTe><infCte/></CTe>", "infCte", *signer), fiscal::signature_error);
    EXPECT_THROW(fiscal::sign_xml("<CTe><outro Id=\"a\"/></CTe>", "infCte", *signer),
                 fiscal::signature_error);
    EXPECT_THROW(fiscal::sign_xml("<CTe>", "infCte", *signer), std::exception);
}

namespace {

// verify_xml in a child process that may take at most the limit: 1 valid, 0 refused, -1 it did
// not return in time (the child is killed).
int verified_within(const std::string& xml, std::chrono::seconds limit)
{
    // The child leaves by _exit, without running the exit handlers or buffered output it inherited
    // from the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(fiscal::verify_xml(xml, "infCte").valid ? 1 : 0);
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, waitpid gives 0 as long as the child runs, so the limit is looked at about
    // every 20 ms. The steady clock keeps a change of the system time from stretching or cutting
    // it.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // The waitpid after the kill collects the child, so that no zombie stays behind.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal gives -1 as well, so a crash is not taken for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct key_free {
    void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); }
};
struct dsig_free {
    void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

// The document signed as sign_xml signs it, but with the reference transforms that add puts
// on the reference (before the inclusive C14N).
std::string signed_with(const std::string& xml, const certificate& signer, void (*add)(xmlNode* reference))
{
    // The text must have an infCte with an Id directly under the root; this is not checked, and
    // the lines below use both.
    fiscal::xml::doc_ptr doc = fiscal::xml::parse_untrusted(xml);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlNode* group = root->children;
    while (group && (group->type != XML_ELEMENT_NODE || std::string("infCte") != reinterpret_cast<const char*>(group->name)))
        group = group->next;
    xmlAttr* id = xmlHasProp(group, reinterpret_cast<const xmlChar*>("Id"));
    // Without a DTD, libxml2 does not know that "Id" is an identifier. Registering it is what lets
    // the "#..." reference find the group.
    xmlAddID(nullptr, doc.get(), id->children->content, id);
    const std::string uri = "#" + std::string(reinterpret_cast<const char*>(id->children->content));
    xmlNode* sig = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    xmlAddChild(root, sig);
    xmlNode* ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                   reinterpret_cast<const xmlChar*>(uri.c_str()), nullptr);
    add(ref);
    xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
    // Only an empty place for the certificate; signing fills it from the certificate attached to
    // the key below.
    xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr)));

    const std::string pem = signer.private_key_pem();
    std::unique_ptr<xmlSecKey, key_free> key(xmlSecOpenSSLAppKeyLoadMemory(
        reinterpret_cast<const xmlSecByte*>(pem.data()), static_cast<xmlSecSize>(pem.size()), xmlSecKeyDataFormatPem,
        nullptr, nullptr, nullptr));
    const std::string cert = signer.certificate_pem();
    EXPECT_GE(xmlSecOpenSSLAppKeyCertLoadMemory(key.get(), reinterpret_cast<const xmlSecByte*>(cert.data()),
                                                static_cast<xmlSecSize>(cert.size()), xmlSecKeyDataFormatPem),
              0);
    std::unique_ptr<xmlSecDSigCtx, dsig_free> ctx(xmlSecDSigCtxCreate(nullptr));
    // The context destroys its signKey along with itself, so the unique_ptr has to give the key
    // up, or it would be freed twice.
    ctx->signKey = key.release();
    // Fills the digest, the signature value and the certificate into the template nodes, inside
    // the document that is then serialized.
    EXPECT_GE(xmlSecDSigCtxSign(ctx.get(), sig), 0);
    return fiscal::xml::serialize(doc.get());
}

}  // namespace

// The key comes from the certificate in the document and nowhere else: a RetrievalMethod (outside
// what the signature covers) is refused before anything is read, whatever it names.
TEST_F(SignatureTest, RetrievalMethodIsRefusedAndNothingIsRead)
{
    const std::string good = fiscal::sign_xml(unsigned_xml, "infCte", *signer);
    ASSERT_TRUE(fiscal::verify_xml(good, "infCte").valid);
    test_support::http_server server;
    // The reply is a plausible one, and the server records the request: an attempt to fetch the
    // key would show in targets().
    server.reply(200, "<X509Data/>", "text/xml");
    const std::string loopback = server.base_url() + "chave";
    // Reading /dev/zero never ends, so following that URI would run into the time limit and give
    // -1 instead of 0.
    for (const std::string& uri : {loopback, std::string("file:///etc/hostname"), std::string("file:///dev/zero")}) {
        SCOPED_TRACE(uri);
        // KeyInfo lies outside both SignedInfo and the signed group, so the signature and digest
        // stay right after the insertion. A refusal can only be due to the RetrievalMethod.
        const std::string xml = replaced(good, "<KeyInfo>",
                                         "<KeyInfo><RetrievalMethod URI=\"" + uri +
                                             "\" Type=\"http://www.w3.org/2000/09/xmldsig#X509Data\"/>");
        EXPECT_EQ(verified_within(xml, std::chrono::seconds(10)), 0);
    }
    EXPECT_TRUE(server.targets().empty());
    // A bare key value in place of the certificate names no signer.
    const auto from = good.find("<X509Data>");
    // 11 is the length of "</X509Data>", so the range takes in the closing tag.
    const auto to = good.find("</X509Data>") + 11;
    std::string bare = good;
    bare.replace(from, to - from, "<KeyValue><RSAKeyValue><Modulus>AQAB</Modulus><Exponent>AQAB</Exponent>"
                                  "</RSAKeyValue></KeyValue>");
    EXPECT_FALSE(fiscal::verify_xml(bare, "infCte").valid);
}

// Only the enveloped-signature transform and the C14N forms: an XPath or XSLT transform that
// would give the same bytes is refused, signature and digest right as they are.
TEST_F(SignatureTest, TransformsOtherThanEnvelopedAndC14NAreRefused)
{
    // The reference covers infCte, and the Signature is its sibling, not its child. The enveloped
    // transform, the XPath filter and the identity stylesheet therefore all leave the group's
    // content as it is.
    const struct {
        const char* name;
        void (*add)(xmlNode*);
    } cases[] = {
        {"enveloped", [](xmlNode* ref) { xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId); }},
        {"XPath",
         [](xmlNode* ref) {
             xmlNode* t = xmlSecTmplReferenceAddTransform(ref, xmlSecTransformXPathId);
             // Pairs of prefix and namespace, ended by a null; the expression needs the dsig
             // prefix bound.
             const xmlChar* ns[] = {reinterpret_cast<const xmlChar*>("dsig"), xmlSecDSigNs, nullptr};
             xmlSecTmplTransformAddXPath(t, reinterpret_cast<const xmlChar*>("not(ancestor-or-self::dsig:Signature)"),
                                         ns);
         }},
        {"XSLT",
         [](xmlNode* ref) {
             xmlNode* t = xmlSecTmplReferenceAddTransform(ref, xmlSecTransformXsltId);
             xmlSecTmplTransformAddXsltStylesheet(
                 t, reinterpret_cast<const xmlChar*>(
                        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                        "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/>"
                        "</xsl:copy></xsl:template></xsl:stylesheet>"));
         }},
    };
    // Needed even when this test runs alone; the signed text itself is not used.
    fiscal::sign_xml(unsigned_xml, "infCte", *signer);  // the library started
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = signed_with(unsigned_xml, *signer, c.add);
        const fiscal::verification v = fiscal::verify_xml(xml, "infCte");
        // The enveloped case is the control: it shows that signed_with makes signatures verify_xml
        // accepts, so the other two are refused for their transform.
        EXPECT_EQ(v.valid, std::string(c.name) == "enveloped") << v.message << "\n" << xml;
    }
}

// What the signature shows of the signer: the signed group, its digest, the CNPJ of the
// certificate; and, against a CA list, whether the certificate chains to it at the instant.
TEST_F(SignatureTest, SignedGroupSignerAndChain)
{
    const std::string good = fiscal::sign_xml(unsigned_xml, "infCte", *signer);
    const fiscal::verification v = fiscal::verify_xml(good, "infCte");
    ASSERT_TRUE(v.valid) << v.message;
    ASSERT_EQ(v.groups.size(), 1u);
    EXPECT_EQ(v.groups[0].id, "CTe35240111222333000181570010000000011000000010");
    const auto at = good.find("<DigestValue>") + 13;
    // The text between the tags; 13 is the length of "<DigestValue>". The reported digest is thus
    // the base64 form found in the document.
    EXPECT_EQ(v.groups[0].digest, good.substr(at, good.find("</DigestValue>") - at));
    // This certificate has its number only after the colon in the common name.
    EXPECT_EQ(v.groups[0].tax_numbers, std::vector<std::string>{"11222333000181"});
    EXPECT_EQ(v.groups[0].serial, "1A2B3C4D5E6F");

    const fiscal_test::test_ca ca = fiscal_test::make_ca(*folder, "AC-TESTE");
    const fiscal_test::test_ca other = fiscal_test::make_ca(*folder, "AC-OUTRA");
    fiscal_test::pfx_options o;
    o.serial_hex = "0C0FFEE0";
    // No number in the name this time: the CNPJ is only in the alternative name, so the check of
    // 33444555000166 further down shows that it is read from there.
    o.common_name = "TRANSPORTES TESTE LTDA";
    o.subject_alt_name = "otherName:2.16.76.1.3.3;OCTETSTRING:33444555000166";
    o.issuer = &ca;
    const certificate issued = certificate::from_pfx(fiscal_test::make_pfx(*folder, o).bytes, o.password);
    const std::string by_ca = fiscal::sign_xml(unsigned_xml, "infCte", issued);
    const std::time_t now = std::time(nullptr);
    // An instant of 0 stands for none given: taken as 1970 it would lie before the validity, and
    // the first case would fail. The certificates last 365 days from now, so one day ahead is
    // inside and 30 days back is before their start. untrusted marks a signer that does not chain
    // to the list; a list that cannot be read gives an invalid result without it, since nothing
    // was decided about the signer.
    const struct {
        const char* name;
        std::string xml;
        std::string ca_file;
        std::time_t at;
        bool valid, untrusted;
    } cases[] = {
        {"issued by the CA", by_ca, ca.certificate.string(), 0, true, false},
        {"at an instant of its validity", by_ca, ca.certificate.string(), now + 86400, true, false},
        {"before its validity", by_ca, ca.certificate.string(), now - 30 * 86400, false, true},
        {"another CA", by_ca, other.certificate.string(), 0, false, true},
        {"self-signed", good, ca.certificate.string(), 0, false, true},
        {"no CA list: not checked", good, "", 0, true, false},
        {"a CA list that is not there", by_ca, (*folder / "nada.pem").string(), 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fiscal::verification r = fiscal::verify_xml(c.xml, "infCte", {c.ca_file, c.at});
        EXPECT_EQ(r.valid, c.valid) << r.message;
        EXPECT_EQ(r.untrusted, c.untrusted) << r.message;
        // The message is empty exactly when the result is valid.
        EXPECT_EQ(r.message.empty(), c.valid) << r.message;
    }
    const fiscal::verification r = fiscal::verify_xml(by_ca, "infCte", {ca.certificate.string(), 0});
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].tax_numbers, std::vector<std::string>{"33444555000166"});

    // Any CA of the list is an anchor: an intermediate alone is enough, its root alone is not
    // (KeyInfo carries only the signer's certificate).
    const fiscal_test::test_ca intermediate = fiscal_test::make_ca(*folder, "AC-INTERMEDIARIA", &ca);
    // The other options stay, so this signer differs from the one before only in serial and
    // issuer.
    o.serial_hex = "0C0FFEE1";
    o.issuer = &intermediate;
    const std::string by_intermediate = fiscal::sign_xml(
        unsigned_xml, "infCte", certificate::from_pfx(fiscal_test::make_pfx(*folder, o).bytes, o.password));
    EXPECT_TRUE(fiscal::verify_xml(by_intermediate, "infCte", {intermediate.certificate.string(), 0}).valid);
    // With only the root listed, the intermediate that would link the signer to it is nowhere to
    // be found, so the chain cannot be completed.
    EXPECT_TRUE(fiscal::verify_xml(by_intermediate, "infCte", {ca.certificate.string(), 0}).untrusted);
}
