#include "transport/fiscal/access_key.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/TkBibl.h"
#include "base/uCriptografia.h"
#include "pfx_fixture.h"
#include "transport/fiscal/settings.h"

using fiscal::access_key_fields;

TEST(AccessKey, BuildsThePublishedLayoutAndItsCheckDigit)
{
    struct {
        access_key_fields fields;
        const char* key;
    } const cases[] = {
        // Remainder 6: digit 11 - 6 = 5.
        {{35, EncodeDate(2024, 1, 15), "11.222.333/0001-81", 57, 1, 1, 1, 1},
         "35240111222333000181570010000000011000000015"},
        // Every field padded: state, year, a short CNPJ, series 0, numeric code 0.
        {{5, EncodeDate(2009, 12, 31), "1234", 58, 0, 999999999, 9, 0},
         "05091200000000001234580009999999999000000008"},
        // Remainders 0 and 1 both give digit 0.
        {{41, EncodeDate(2023, 6, 1), "99888777000100", 67, 12, 345, 1, 1},
         "41230699888777000100670120000003451000000010"},
        {{41, EncodeDate(2023, 6, 1), "99888777000100", 67, 12, 345, 1, 7},
         "41230699888777000100670120000003451000000070"},
    };
    for (const auto& c : cases) {
        const std::string key = fiscal::build_access_key(c.fields);
        EXPECT_EQ(key, c.key);
        EXPECT_TRUE(ValidaChaveAcesso(key)) << key;
        // A changed digit of the CNPJ, of the number, or the check digit itself.
        for (const std::size_t i : {10u, 30u, 43u}) {
            std::string changed = key;
            changed[i] = changed[i] == '9' ? '0' : static_cast<char>(changed[i] + 1);
            EXPECT_FALSE(ValidaChaveAcesso(changed)) << changed;
        }
    }
    EXPECT_EQ(fiscal::document_id("CTe", cases[0].key), std::string("CTe") + cases[0].key);
}

TEST(AccessKey, FieldsThatDoNotFitTheirWidthAreRefused)
{
    const access_key_fields good{35, EncodeDate(2024, 1, 15), "11222333000181", 57, 1, 1, 1, 1};
    auto with = [&](auto change) {
        access_key_fields f = good;
        change(f);
        return f;
    };
    const access_key_fields bad[] = {
        with([](auto& f) { f.cUF = 100; }),       with([](auto& f) { f.serie = 1000; }),
        with([](auto& f) { f.numero = 0; }),      with([](auto& f) { f.numero = 1000000000; }),
        with([](auto& f) { f.tpEmis = 0; }),      with([](auto& f) { f.tpEmis = 10; }),
        with([](auto& f) { f.codigo = -1; }),     with([](auto& f) { f.codigo = 100000000; }),
        with([](auto& f) { f.CNPJ = ""; }),       with([](auto& f) { f.CNPJ = "112223330001811"; }),
        with([](auto& f) { f.CNPJ = "11A22"; }),  with([](auto& f) { f.mod = 100; }),
    };
    for (const auto& f : bad)
        EXPECT_THROW(fiscal::build_access_key(f), std::invalid_argument);
}

TEST(Settings, LayoutCodes)
{
    EXPECT_EQ(fiscal::codigo_ambiente(fiscal::taProducao), "1");
    EXPECT_EQ(fiscal::codigo_ambiente(fiscal::taHomologacao), "2");
    EXPECT_EQ(fiscal::codigo_forma_emissao(fiscal::teNormal), "1");
    EXPECT_EQ(fiscal::codigo_forma_emissao(fiscal::teFSDA), "5");
    EXPECT_EQ(fiscal::codigo_forma_emissao(fiscal::teOffLine), "9");
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(fiscal::codigo_forma_emissao(fiscal::forma_emissao_do_codigo(std::to_string(i))),
                  std::to_string(i));
    EXPECT_THROW(fiscal::forma_emissao_do_codigo("0"), std::invalid_argument);
    EXPECT_THROW(fiscal::forma_emissao_do_codigo("10"), std::invalid_argument);
    EXPECT_EQ(fiscal::texto_versao(fiscal::ve100), "1.00");
    EXPECT_EQ(fiscal::texto_versao(fiscal::ve400), "4.00");
}

TEST(Settings, CertificateFromPfxOrFromTheStoreBySerial)
{
    const auto folder = fiscal_test::scratch_folder("settings");
    const auto pfx = fiscal_test::make_pfx(folder, {});
    std::filesystem::copy_file(pfx.path, folder / "1A2B3C4D5E6F.pfx");

    fiscal::settings s;
    s.DadosPFX = pfx.bytes;
    s.Senha = "senha-teste";
    EXPECT_EQ(fiscal::certificate_of(s).serial(), "1A2B3C4D5E6F");

    s.DadosPFX.clear();
    s.Senha.clear();
    s.PastaCertificados = folder;
    s.SenhaCertificados = CriptografaSenha("senha-teste");
    s.NumeroSerie = "1A2B3C4D5E6F";
    EXPECT_EQ(fiscal::certificate_of(s).serial(), "1A2B3C4D5E6F");
    s.NumeroSerie = "1a2b3c4d5e6f";
    EXPECT_THROW(fiscal::certificate_of(s), fiscal::certificate_error);
    s.NumeroSerie = "";
    EXPECT_THROW(fiscal::certificate_of(s), fiscal::certificate_error);
    std::filesystem::remove_all(folder);
}
