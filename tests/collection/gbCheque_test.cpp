// The cheque's CMC7 line and first line: building, checking and reading them back.
#include <gtest/gtest.h>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"

namespace {

// Builds the two printed lines of a cheque, CMC7 and first line, and checks that validation
// accepts them, that reading returns the zero-filled parts and that a changed digit is refused.
// One sample cheque feeds several cases: exemplo fills its fields, linha_exemplo turns them into a
// CMC7 line, and the tests slice that line by position or damage a copy of it. Plugins are
// registered before each fixture test; the CMC7 cases call the digit functions without the
// fixture.
class Cheques : public ::testing::Test {
protected:
    void SetUp() override { register_collection_plugins(); }
};

// The values are shorter than their columns, so building has to fill them with zeros: bank 1
// becomes 001 and cheque 12 becomes 000012.
void exemplo(TgbCheque& c)
{
    c.CodigoBanco = "1";
    c.CodigoAgencia = "123";
    c.NumeroConta = "4567";
    c.CamaraCompensacao = "18";
    c.NumeroCheque = "12";
}

std::string linha_exemplo()
{
    TgbCheque c;
    exemplo(c);
    return c.CMC7Cheque();
}

}  // namespace

TEST_F(Cheques, BuiltCMC7LineHasItsPartsSeparatorsAndDigits)
{
    const std::string l = linha_exemplo();
    ASSERT_EQ(l.size(), 34u);
    EXPECT_EQ(l.substr(0, 8), "X0010123");
    EXPECT_EQ(l[9], 'X');
    EXPECT_EQ(l.substr(10, 9), "018000012");
    EXPECT_EQ(l[19], '5');
    EXPECT_EQ(l[20], 'X');
    EXPECT_EQ(l.substr(22, 10), "0000004567");
    EXPECT_EQ(l[33], 'X');
    // 2, 1, 2 ... from the rightmost digit of each group.
    EXPECT_EQ(l.substr(8, 1), CalcularDigitoCMC7("0180000125"));
    // The digits cross over: the one closing the first group covers the second, and this one,
    // opening the third, covers bank and branch. Changing either group therefore breaks a digit
    // outside it.
    EXPECT_EQ(l.substr(21, 1), CalcularDigitoCMC7("0010123", true));
    EXPECT_EQ(l.substr(32, 1), CalcularDigitoCMC7("0000004567"));
    EXPECT_TRUE(ValidarCMC7Cheque(l));
}

TEST(CMC7, CheckDigitsOfKnownFields)
{
    const struct {
        const char* campo;
        // Positions count from the left: true gives weight 2 to the odd ones, false to the even
        // ones. Seven digits need true and ten need false for the rightmost to weigh 2.
        bool dois_no_impar;
        const char* digito;
    } casos[] = {
        // 0*1 1*2 8*1 0*2 0 0 0 1*2 2*1 5*2=10→1: 2+8+2+2+1 = 15 → 5
        {"0180000125", false, "5"},
        // 0*2 0*1 1*2 0*1 1*2 2*1 3*2: 2+2+2+6 = 12 → 8
        {"0010123", true, "8"},
        {"0000004567", false, "4"},  // 4*1 5*2=10→1 6*1 7*2=14→5: 16 → 4
        {"", false, "0"},
        {"1x", false, "9"},  // the x keeps its place and adds nothing
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(CalcularDigitoCMC7(c.campo, c.dois_no_impar), c.digito);
    }
}

TEST_F(Cheques, CMC7PartsAreNormalisedToTheirWidths)
{
    // The bank is cut from the right to 123; the branch loses its dash and is filled on the left
    // to 0012.
    EXPECT_EQ(MontarCMC7Cheque("12345", "1-2", "", "5", "7", "abc").substr(1, 7), "1230012");
    EXPECT_EQ(MontarCMC7Cheque("1", "1", "1", "5", "1", "1").size(), 34u);
}

TEST_F(Cheques, ACMC7LineIsReadBackIntoTheCheque)
{
    const std::string l = linha_exemplo();
    TgbCheque lido;
    ASSERT_TRUE(lido.LerCMC7Cheque(l, "1"));
    EXPECT_EQ(lido.CodigoBanco, "001");
    EXPECT_EQ(lido.CodigoAgencia, "0123");
    EXPECT_EQ(lido.CamaraCompensacao, "018");
    EXPECT_EQ(lido.NumeroCheque, "000012");
    EXPECT_EQ(lido.NumeroConta, "0000004567");
    EXPECT_EQ(lido.FormaEntradaCheque, feCMC7);

    // Any separator is accepted on reading.
    std::string outros = l;
    outros[0] = outros[9] = outros[20] = outros[33] = '<';
    EXPECT_TRUE(ValidarCMC7Cheque(outros));
}

TEST_F(Cheques, AChangedDigitOrAShortLineIsRefused)
{
    const std::string l = linha_exemplo();
    // These positions hold digits, not separators, so each change breaks a group or its check
    // digit; 9 becomes 8 to stay a digit.
    for (int pos : {2, 5, 8, 11, 14, 18, 19, 22, 25, 31, 32}) {
        std::string ruim = l;
        ruim[pos] = ruim[pos] == '9' ? '8' : static_cast<char>(ruim[pos] + 1);
        SCOPED_TRACE(pos);
        EXPECT_FALSE(ValidarCMC7Cheque(ruim));
        TgbCheque c;
        EXPECT_FALSE(c.LerCMC7Cheque(ruim, "1"));
        EXPECT_EQ(c.CodigoBanco, "");
    }
    EXPECT_FALSE(ValidarCMC7Cheque(l.substr(0, 32)));
}

TEST_F(Cheques, FirstLinesBuildValidateAndReadBack)
{
    const struct {
        const char* banco;
        const char* agencia;
        const char* conta;
        const char* numero;
        const char* compe;
    } casos[] = {
        {"1", "123", "4567", "12", "18"},
        {"001", "0123", "0000004567", "000012", "018"},
        {"341", "1", "99999", "7", "0"},
        {"12345", "123456", "123456789012", "12345678", "9999"},  // cut to their widths
        {"237", "", "1", "1", "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.banco << " " << c.agencia);
        const std::string l = MontarLinha1Cheque(c.banco, c.agencia, c.conta, c.numero, c.compe);
        ASSERT_EQ(l.size(), 29u);
        EXPECT_TRUE(ValidarLinha1Cheque(l)) << l;
        TgbCheque lido;
        ASSERT_TRUE(lido.LerCMC7Cheque(l, "2"));
        // Expected values are sliced from the built line, which lets the overlong rows share the
        // loop: offsets 3-5 are the bank, 6-9 the branch, 11-20 the account and 22-27 the number,
        // with check digits at 10, 21 and 28.
        EXPECT_EQ(lido.CamaraCompensacao, l.substr(0, 3));
        EXPECT_EQ(lido.CodigoBanco, l.substr(3, 3));
        EXPECT_EQ(lido.CodigoAgencia, l.substr(6, 4));
        EXPECT_EQ(lido.NumeroConta, l.substr(11, 10));
        EXPECT_EQ(lido.NumeroCheque, l.substr(22, 6));
    }
    const std::string l = MontarLinha1Cheque("1", "123", "4567", "12", "18");
    EXPECT_EQ(l.substr(0, 10), "0180010123");
    EXPECT_EQ(l.substr(10, 1), CalcularDigitoLinha1Cheque("0010123"));
    EXPECT_FALSE(ValidarLinha1Cheque(l.substr(0, 28)));
    EXPECT_FALSE(ValidarLinha1Cheque(l + "0"));
    for (int pos : {4, 10, 15, 21, 25, 28}) {
        std::string ruim = l;
        ruim[pos] = ruim[pos] == '9' ? '8' : static_cast<char>(ruim[pos] + 1);
        EXPECT_FALSE(ValidarLinha1Cheque(ruim)) << pos;
    }
}

TEST(CMC7, FirstLineCheckDigit)
{
    // 3*2 2*3 1*4 0*5 1*6 0*7 0*8 = 22; 220 mod 11 = 0
    EXPECT_EQ(CalcularDigitoLinha1Cheque("0010123"), "0");
    // 7*2 = 14; 140 mod 11 = 8
    EXPECT_EQ(CalcularDigitoLinha1Cheque("7"), "8");
    // Other characters are dropped before weighting: if the dash kept its place, 7 would weigh 3
    // and give 210 mod 11 = 1, not 8.
    EXPECT_EQ(CalcularDigitoLinha1Cheque("a7-"), "8");
    EXPECT_EQ(CalcularDigitoLinha1Cheque(""), "0");
}

TEST_F(Cheques, BadFormsAndBlankLinesChangeNothing)
{
    const std::string l = linha_exemplo();
    TgbCheque c;
    exemplo(c);
    EXPECT_FALSE(c.LerCMC7Cheque(l, "3"));
    EXPECT_FALSE(c.LerCMC7Cheque("   ", "1"));
    EXPECT_FALSE(c.LerCMC7Cheque(l, "2"));  // not a first line
    EXPECT_EQ(c.CodigoBanco, "1");
    EXPECT_EQ(c.NumeroConta, "4567");
}

TEST_F(Cheques, TheLineOfACheque)
{
    TgbCheque c;
    exemplo(c);
    c.FormaEntradaCheque = feLinha1;
    c.UsarCMC7Digitado = true;
    c.SetCMC7Cheque("digitada");
    // The entry form is looked at first: the typed text is ignored for feLinha1 and returned for
    // feCMC7 while UsarCMC7Digitado is set.
    EXPECT_EQ(c.CMC7Cheque(), MontarLinha1Cheque("1", "123", "4567", "12", "18"));
    c.FormaEntradaCheque = feCMC7;
    EXPECT_EQ(c.CMC7Cheque(), "digitada");
    c.UsarCMC7Digitado = false;
    c.NumeroConta = "";
    EXPECT_EQ(c.CMC7Cheque(), "");  // no account, no line
    c.FormaEntradaCheque = feLinha1;
    EXPECT_EQ(c.CMC7Cheque(), "");
}
