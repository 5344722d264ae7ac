#include "transport/fiscal/signature.h"

#include <gtest/gtest.h>

#include "pfx_fixture.h"

using fiscal::certificate;

namespace {

const char* const unsigned_xml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
    "<infCte versao=\"4.00\" Id=\"CTe35240111222333000181570010000000011000000010\">"
    "<ide><cUF>35</cUF><vPrest>150.00</vPrest></ide></infCte>"
    "<infCTeSupl><qrCodCTe>x</qrCodCTe></infCTeSupl></CTe>";

class SignatureTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(v.serial, "1A2B3C4D5E6F");

    // Signing again replaces the signature instead of adding one.
    const std::string twice = fiscal::sign_xml(signed_xml, "infCte", *signer);
    EXPECT_EQ(twice.find("<Signature ", twice.find("<Signature ") + 1), std::string::npos);
    EXPECT_TRUE(fiscal::verify_xml(twice, "infCte").valid);
}

TEST_F(SignatureTest, ChangedValueSignatureOrReferenceFails)
{
    const std::string good = fiscal::sign_xml(unsigned_xml, "infCte", *signer);
    const auto value_at = good.find("<SignatureValue>") + 16;
    std::string bad_signature = good;
    bad_signature[value_at] = bad_signature[value_at] == 'A' ? 'B' : 'A';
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
    EXPECT_THROW(fiscal::sign_xml("<CTe><infCte/></CTe>", "infCte", *signer), fiscal::signature_error);
    EXPECT_THROW(fiscal::sign_xml("<CTe><outro Id=\"a\"/></CTe>", "infCte", *signer),
                 fiscal::signature_error);
    EXPECT_THROW(fiscal::sign_xml("<CTe>", "infCte", *signer), std::exception);
}
