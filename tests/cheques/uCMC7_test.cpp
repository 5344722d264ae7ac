// The CMC7 band cut into its parts.
#include <gtest/gtest.h>

#include <string>

#include "cheques/custody/uCMC7.h"

namespace {

// The member order matters: every partes here is filled by position, so the four characters come
// last, as tipo, dv1, dv2, dv3, which is not their order in the band.
struct partes {
    std::string banco, agencia, compe, numero, conta;
    char tipo, dv1, dv2, dv3;
};

partes de(const TCMC7& c)
{
    return {c.Banco(), c.Agencia(), c.Compe(), c.Numero(), c.Conta(),
            c.Tipo(),  c.Dv1(),     c.Dv2(),   c.Dv3()};
}

void esperar(const partes& p, const partes& q)
{
    EXPECT_EQ(p.banco, q.banco);
    EXPECT_EQ(p.agencia, q.agencia);
    EXPECT_EQ(p.compe, q.compe);
    EXPECT_EQ(p.numero, q.numero);
    EXPECT_EQ(p.conta, q.conta);
    EXPECT_EQ(p.tipo, q.tipo);
    EXPECT_EQ(p.dv1, q.dv1);
    EXPECT_EQ(p.dv2, q.dv2);
    EXPECT_EQ(p.dv3, q.dv3);
}

// The parts of the band 237 9876 5 001 000456 1 7 1234567890 3. The eighth digit is dv2, the 18th
// and 19th are tipo and dv1, and the last is dv3. Of the ten account digits only the last seven
// are kept: 1234567890 gives 4567890.
const partes exemplo{"237", "9876", "001", "000456", "4567890", '1', '7', '5', '3'};

}  // namespace

TEST(TCMC7, BandsAreCutFromTheirDigits)
{
    const struct {
        const char* linha;
        const char* banda;
    } casos[] = {
        {"<23798765<0010004561>712345678903:", "237987650010004561712345678903"},
        {"237987650010004561712345678903", "237987650010004561712345678903"},
        {" 2379 8765-001 000456 1/7 1234567890 3 ", "237987650010004561712345678903"},
        // Past the 30th digit nothing is cut, but the band keeps every digit.
        {"<23798765<0010004561>7123456789034:", "2379876500100045617123456789034"},
        // The check digits are taken as they stand, never computed.
        {"237987640010004561712345678903", "237987640010004561712345678903"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        TCMC7 cmc7;
        cmc7.SetBandaMagnetica(c.linha);
        EXPECT_EQ(cmc7.BandaMagnetica(), c.banda);
        partes p = exemplo;
        // The last row has 4 as its eighth digit where the others have 5, so the expected dv2 is
        // taken from the band itself.
        p.dv2 = c.banda[7];
        esperar(de(cmc7), p);
    }
}

TEST(TCMC7, ShortBandsFailAndKeepTheParts)
{
    TCMC7 nova;
    EXPECT_EQ(nova.Tipo(), '\0');
    EXPECT_EQ(nova.Conta(), "");

    const struct {
        const char* linha;
        const char* banda;  // the short band is kept
    } casos[] = {
        {"23798765001000456171234567890", "23798765001000456171234567890"},
        {"", ""},
        {"<>: abc", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        TCMC7 cmc7;
        // A good band goes in first, so that the failed one has parts it could spoil. The first
        // row is one digit short, 29 instead of 30.
        cmc7.SetBandaMagnetica("<23798765<0010004561>712345678903:");
        try {
            cmc7.SetBandaMagnetica(c.linha);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Erro na leitura.");
        }
        EXPECT_EQ(cmc7.BandaMagnetica(), c.banda);
        esperar(de(cmc7), exemplo);
    }

    TCMC7 cmc7;
    EXPECT_THROW(cmc7.SetBandaMagnetica("123"), std::runtime_error);
    esperar(de(cmc7), {"", "", "", "", "", '\0', '\0', '\0', '\0'});

    // A second band replaces every part.
    cmc7.SetBandaMagnetica("001123480181234565200001234566");
    // Cut as 001 1234 8 018 123456 5 2 0000123456 6, and the account again loses its first three
    // digits.
    esperar(de(cmc7), {"001", "1234", "018", "123456", "0123456", '5', '2', '8', '6'});
}
