// The field formatter and the check digits every bank file is built from.
#include <gtest/gtest.h>

#include "collection/host/gbCobranca.h"
#include "runtime/datetime.h"

TEST(PreencherCampo, FormatsEveryFieldToItsWidth)
{
    const struct {
        const char* texto; int tamanho; bool esquerda; char fill; const char* esperado;
    } casos[] = {
        // alignment, fill and the end that is cut
        {"José da Silva", 10, true, ' ', "JOSE DA SI"},
        {"12345", 3, false, '0', "345"},
        {"12345", 3, true, '0', "123"},
        {"12", 5, false, '0', "00012"},
        {"12", 5, true, '0', "12000"},
        {"abc", 3, false, '0', "ABC"},
        {"", 4, false, '0', "0000"},
        {"", 3, true, ' ', "   "},
        // trimmed before filling, control characters included
        {"  abc  ", 5, false, '0', "00ABC"},
        {"\t\r\nabc\x01", 4, false, '0', "0ABC"},
        {"   ", 2, false, '0', "00"},
        // a replaced character stays where it was: no second trim
        {"ação?", 6, true, ' ', "ACAO  "},
        {"abc?", 5, false, '0', "0ABC "},
        {"?abc", 4, false, '0', " ABC"},
        {"Münster nº 5", 12, true, ' ', "MUNSTER N  5"},
        {"a\tb", 3, true, ' ', "A B"},
        {"ÅßØ", 3, true, ' ', "   "},
        {"ÿµ°ªº×", 6, true, ' ', "      "},
        // accented letters, lower or upper, become plain capitals
        {"àáâãäçèéêëìíîïñòóôõöùúûü", 24, true, ' ', "AAAAACEEEEIIIINOOOOOUUUU"},
        {"ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜ", 24, true, ' ', "AAAAACEEEEIIIINOOOOOUUUU"},
        // one character for one: the width holds whatever the case mapping
        {"straße", 6, true, ' ', "STRA E"},
        {"ıſ", 2, true, ' ', "IS"},
        {"a\xF0\x9F\x98\x80" "b", 3, true, ' ', "A B"},
        {"a\xFF" "b", 3, true, ' ', "A B"},
        // every allowed symbol passes
        {"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>", 31, true, ' ', "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"},
        // fill characters outside [0-9A-Za-z] are blanks; a lower-case letter pads in capitals
        {"ab", 4, true, '-', "AB  "},
        {"ab", 4, false, '?', "  AB"},
        {"1", 3, false, '\0', "  1"},
        {"1", 3, false, static_cast<char>(0xE9), "  1"},
        {"1", 3, false, 'x', "XX1"},
        {"1", 3, true, 'Z', "1ZZ"},
        // no width, no field
        {"abc", 0, true, ' ', ""},
        {"abc", -2, false, '0', ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << '"' << c.texto << "\" " << c.tamanho << ' '
                                        << c.esquerda << " '" << c.fill << '\'');
        const std::string r = PreencherCampo(c.texto, c.tamanho, c.esquerda, c.fill);
        EXPECT_EQ(r, c.esperado);
        EXPECT_EQ(r.size(), static_cast<std::size_t>(c.tamanho < 0 ? 0 : c.tamanho));
    }
}

TEST(RemoverAcentos, ReplacesOnlyItsOwnLetters)
{
    const struct { const char* texto; const char* esperado; } casos[] = {
        {"CONCEIÇÃO", "CONCEICAO"},
        {"àâêôûãõáéíóúçü", "aaeouaoaeioucu"},
        {"ÀÂÊÔÛÃÕÁÉÍÓÚÇÜ", "AAEOUAOAEIOUCU"},
        {"èìòùäëïöñÑ", "èìòùäëïöñÑ"},
        {"02RETORNO01COBRANÇA", "02RETORNO01COBRANCA"},
        {"a\xFF" "é", "a\xFF" "e"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(RemoverAcentos(c.texto), c.esperado);
    }
}

TEST(ExtrairDigitos, KeepsTheDigitsInOrder)
{
    EXPECT_EQ(ExtrairDigitos("12.345.678/0001-9x"), "123456780001" "9");
    EXPECT_EQ(ExtrairDigitos("Rua ½ nº 12"), "12");
    EXPECT_EQ(ExtrairDigitos("abc"), "");
    EXPECT_EQ(ExtrairDigitos(""), "");
}

TEST(SuprimirZerosEsquerda, StopsAtTheFirstOtherCharacter)
{
    EXPECT_EQ(SuprimirZerosEsquerda("00120"), "120");
    EXPECT_EQ(SuprimirZerosEsquerda("000"), "");
    EXPECT_EQ(SuprimirZerosEsquerda(""), "");
    EXPECT_EQ(SuprimirZerosEsquerda(" 012"), " 012");
    EXPECT_EQ(SuprimirZerosEsquerda("0A0"), "A0");
}

TEST(CalcularModulo10, WeightsTwoOneFromTheRight)
{
    const struct { const char* digitos; const char* esperado; } casos[] = {
        {"79", "4"}, {"5", "9"}, {"", "0"}, {"0", "0"}, {"19", "0"}, {"18", "2"},
        // the three fields of a typed line
        {"001912345", "4"}, {"6789011234", "4"}, {"1234567818", "4"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        EXPECT_EQ(CalcularModulo10(c.digitos), c.esperado);
    }
}

TEST(CalcularModulo11, WeightsUpToTheBaseFromTheRight)
{
    const struct { const char* digitos; int base; bool resto; const char* esperado; } casos[] = {
        // bank codes
        {"001", 9, false, "9"}, {"237", 9, false, "2"}, {"104", 9, false, "0"},
        {"341", 9, false, "7"}, {"033", 9, false, "7"},
        {"", 9, false, "0"}, {"", 9, true, "0"},
        // the bare remainder, two characters for 10
        {"001", 9, true, "2"}, {"5", 9, true, "10"}, {"104", 9, true, "1"},
        // remainders 0 and 1 both give 0
        {"0", 9, false, "0"}, {"6", 9, false, "0"},
        // the weights return to 2 after the base
        {"1234567", 9, false, "9"}, {"1234567", 7, false, "4"}, {"1234567", 7, true, "7"},
        {"111", 2, false, "5"},
        // the bar code of a slip: remainder 1, so 0 (the bar code itself then writes 1)
        {"0019100000000123451234567890112341234567818", 9, false, "0"},
        {"0019100000000123451234567890112341234567818", 9, true, "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.digitos << " base " << c.base << " resto " << c.resto);
        EXPECT_EQ(CalcularModulo11(c.digitos, c.base, c.resto), c.esperado);
    }
}

TEST(CheckDigits, ANonDigitRaisesThePlatformConversionError)
{
    for (const char* texto : {"12a", " 1", "1-2", "1é", "+"}) {
        SCOPED_TRACE(texto);
        EXPECT_THROW(CalcularModulo10(texto), runtime::EConvertError);
        EXPECT_THROW(CalcularModulo11(texto, 9, false), runtime::EConvertError);
        EXPECT_THROW(CalcularModulo11(texto, 9, true), runtime::EConvertError);
    }
    try {
        CalcularModulo11("12é", 9, false);
        FAIL() << "no error";
    } catch (const runtime::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'é' is not a valid integer value");
    }
}

TEST(CalcularFatorVencimento, CountsDaysAndRestartsAfter9999)
{
    const struct { int y, m, d; double hora; const char* esperado; } casos[] = {
        {1997, 10, 7, 0, "0"},
        {1997, 10, 8, 0.99, "1"},
        {2000, 7, 3, 0, "1000"},
        {2000, 7, 3, 0.5, "1000"},
        {2025, 2, 21, 0, "9999"},
        {2025, 2, 21, 0.75, "9999"},
        {2025, 2, 22, 0, "1000"},
        {2025, 2, 23, 0, "1001"},
        {2026, 3, 15, 0, "1386"},
        {2049, 10, 13, 0, "9999"},  // 9000 days after 22/02/2025, less one
        {2049, 10, 14, 0, "1000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.d << '/' << c.m << '/' << c.y);
        EXPECT_EQ(CalcularFatorVencimento(EncodeDate(c.y, c.m, c.d) + c.hora), c.esperado);
    }
    // Callers place it in four positions.
    EXPECT_EQ(PreencherCampo(CalcularFatorVencimento(EncodeDate(1997, 10, 20)), 4, false, '0'),
              "0013");
}
