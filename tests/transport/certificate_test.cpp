#include "transport/fiscal/certificate.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QDialog>
#include <QTableWidget>

#include <memory>

#include "pfx_fixture.h"
#include "runtime/dialogs.h"
#include "runtime/secret.h"
#include "transport/fiscal/store.h"

using fiscal::certificate;
using fiscal::certificate_error;

namespace {

class CertificateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new std::filesystem::path(fiscal_test::scratch_folder("certificate"));
        modern = new fiscal_test::pfx_file(fiscal_test::make_pfx(*folder, {}));
        fiscal_test::pfx_options old;
        old.serial_hex = "00C0FFEE01";
        old.legacy = true;
        old.days = 30;
        legacy = new fiscal_test::pfx_file(fiscal_test::make_pfx(*folder, old));
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*folder);
        delete legacy;
        delete modern;
        delete folder;
    }
    static std::filesystem::path* folder;
    static fiscal_test::pfx_file* modern;
    static fiscal_test::pfx_file* legacy;
};
std::filesystem::path* CertificateTest::folder = nullptr;
fiscal_test::pfx_file* CertificateTest::modern = nullptr;
fiscal_test::pfx_file* CertificateTest::legacy = nullptr;

}  // namespace

TEST_F(CertificateTest, ReadsSubjectSerialAndExpiryFromMemory)
{
    const certificate c = certificate::from_pfx(modern->bytes, "senha-teste");
    EXPECT_EQ(c.serial(), "1A2B3C4D5E6F");
    EXPECT_EQ(c.common_name(), "EMPRESA TESTE LTDA:11222333000181");
    EXPECT_EQ(c.subject(), "CN=EMPRESA TESTE LTDA:11222333000181,O=Teste,C=BR");
    EXPECT_NEAR(c.expiry(), Now() + 365, 1.0 / 24);
    EXPECT_NEAR(c.valid_from(), Now(), 1.0 / 24);
}

TEST_F(CertificateTest, LegacyEncryptedExportLoadsAndLeadingZeroBytesAreDropped)
{
    const certificate c = certificate::from_pfx(legacy->bytes, "senha-teste");
    EXPECT_EQ(c.serial(), "C0FFEE01");
    EXPECT_NEAR(c.expiry(), Now() + 30, 1.0 / 24);
}

TEST_F(CertificateTest, WrongPasswordOrDamagedBytesRaiseWithoutThePassword)
{
    try {
        certificate::from_pfx(modern->bytes, "outra-senha");
        FAIL() << "no error";
    } catch (const certificate_error& e) {
        EXPECT_STREQ(e.what(), "Senha do certificado inválida");
    }
    EXPECT_THROW(certificate::from_pfx(modern->bytes.substr(0, 100), "senha-teste"), certificate_error);
    EXPECT_THROW(certificate::from_pfx("", "senha-teste"), certificate_error);
}

TEST_F(CertificateTest, PemExportsMatchTheFileAndEachOther)
{
    const certificate c = certificate::from_pfx(modern->bytes, "senha-teste");
    EXPECT_EQ(c.certificate_pem(), modern->certificate_pem);
    const std::string key_pem = c.private_key_pem();
    EXPECT_EQ(key_pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    BIO* bio = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(X509_check_private_key(c.x509(), key), 1);
    EVP_PKEY_free(key);
    EXPECT_EQ(c.certificate_base64().find('\n'), std::string::npos);

    const certificate copy = c;  // shares the OpenSSL objects
    EXPECT_EQ(copy.x509(), c.x509());
    EXPECT_EQ(copy.serial(), c.serial());
}

TEST_F(CertificateTest, StoreFindsByExactSerialOnly)
{
    const auto store_folder = *folder / "store";
    std::filesystem::create_directories(store_folder);
    std::filesystem::copy_file(modern->path, store_folder / "1A2B3C4D5E6F.pfx");
    // A file whose name is not its certificate's serial is no entry.
    std::filesystem::copy_file(legacy->path, store_folder / "ABCDEF.pfx");
    const fiscal::certificate_store store(store_folder, "senha-teste");

    const auto found = store.find("1A2B3C4D5E6F");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->serial(), "1A2B3C4D5E6F");
    EXPECT_FALSE(store.find("1a2b3c4d5e6f"));
    EXPECT_FALSE(store.find("ABCDEF"));
    EXPECT_FALSE(store.find(""));
    EXPECT_FALSE(store.find("../store/1A2B3C4D5E6F"));
    EXPECT_FALSE(fiscal::certificate_store(store_folder, "errada").find("1A2B3C4D5E6F"));
    EXPECT_FALSE(fiscal::certificate_store(*folder / "none", "senha-teste").find("1A2B3C4D5E6F"));

    const auto entries = store.list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].common_name, "EMPRESA TESTE LTDA:11222333000181");
}

TEST_F(CertificateTest, SelectionDialogListsTheFolderAndItsAnswerSelects)
{
    const auto store_folder = *folder / "select";
    std::filesystem::create_directories(store_folder);
    std::filesystem::copy_file(modern->path, store_folder / "1A2B3C4D5E6F.pfx");
    std::filesystem::copy_file(legacy->path, store_folder / "C0FFEE01.pfx");
    const fiscal::certificate_store store(store_folder, "senha-teste");

    runtime::scripted_dialogs dialogs;
    int rows = 0;
    dialogs.push_form([&](QDialog& form) {
        auto* grid = form.findChild<QTableWidget*>("grdCertificados");
        ASSERT_NE(grid, nullptr);
        rows = grid->rowCount();
        grid->selectRow(1);
    });
    const auto chosen = store.select();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(chosen->serial, "C0FFEE01");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].text, fiscal::certificate_selection_form);

    dialogs.push(runtime::dialog_result::cancel);
    EXPECT_FALSE(store.select());
}

// A secret leaves nothing of itself in the memory it gives back, whatever it changes from and
// to: a short text kept inside the object, a long one on the heap, copies, moves and clears.
TEST(Secret, LeavesNoCopyInFreedMemory)
{
    if (!fiscal_test::freed_memory_watch::available())
        GTEST_SKIP() << "needs AddressSanitizer's free hook";
    const std::string longa = "um segredo comprido o bastante para morar no heap 9K2W";
    const std::string curta = "curto#7";
    const std::string outra = "outro segredo, este de trinta e tantas letras X4";
    const std::vector<std::string> secrets{longa, curta, outra};
    {
        fiscal_test::freed_memory_watch watch(secrets);
        {
            auto a = std::make_unique<runtime::secret>(curta);
            *a = longa;  // the short text's place inside the object, then a buffer
            auto b = std::make_unique<runtime::secret>(*a);
            *b = outra;  // longer than the copy's buffer
            auto c = std::make_unique<runtime::secret>(std::move(*b));
            *c = *a;
            *a = curta;
            *b = std::move(*a);
            auto d = std::make_unique<runtime::secret>(std::string(outra));
            d->clear();
            EXPECT_EQ(b->view(), curta);
            EXPECT_EQ(c->view(), longa);
            EXPECT_TRUE(a->empty());
        }
        EXPECT_EQ(watch.found(), 0);
    }
}

// The password given to open a PFX leaves no copy in the memory given back, neither when a PFX
// is opened nor when the store that holds it goes.
TEST_F(CertificateTest, NoCopyOfThePasswordIsLeftInFreedMemory)
{
    if (!fiscal_test::freed_memory_watch::available())
        GTEST_SKIP() << "needs AddressSanitizer's free hook";
    const std::string password = "uma senha longa o bastante para morar no heap 7Q3ZK";
    fiscal_test::pfx_options o;
    o.serial_hex = "5EC12E70";
    o.password = password;
    const auto folder = fiscal_test::scratch_folder("wipe");
    const auto pfx = fiscal_test::make_pfx(folder, o);
    std::filesystem::create_directories(folder / "loja");
    std::filesystem::copy_file(pfx.path, folder / "loja" / "5EC12E70.pfx");
    const std::vector<std::string> secrets{password};
    {
        fiscal_test::freed_memory_watch watch(secrets);
        {
            const certificate c = certificate::from_pfx(pfx.bytes, password);
            fiscal::certificate_store store(folder / "loja", password);
            EXPECT_TRUE(store.find("5EC12E70"));
            EXPECT_EQ(store.list().size(), 1u);
            fiscal::certificate_store copy = store;
            copy = store;
        }
        EXPECT_EQ(watch.found(), 0);
    }
    std::filesystem::remove_all(folder);
}
