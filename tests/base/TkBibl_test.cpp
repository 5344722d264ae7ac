/*
 * Checks the message boxes and the text, date, rounding, check-digit and fixed-width helpers, none
 * of which needs a database here. For the dialogs, a scripted object takes the user's place: it
 * hands out queued answers and records each request for later comparison. The other tests mostly
 * run tables of input and expected output. FormatSettings is shared by the whole process, so the
 * test that changes the month names sets the formats again afterwards.
 */
#include "base/TkBibl.h"
#include "base/uCriptografia.h"

#include "runtime/datetime.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"

#include <gtest/gtest.h>

using runtime::dialog_buttons;
using runtime::dialog_icon;
using runtime::dialog_result;

TEST(MostraMensagem, ShowsCaptionIconAndOkButton)
{
    // Has to exist before the first message, as it is what answers and records the requests.
    runtime::scripted_dialogs dialogos;
    MostraInformacao("Feito.");
    MostraAviso("Cuidado.");
    MostraErro("Falhou.");
    const auto pedidos = dialogos.requests();
    ASSERT_EQ(pedidos.size(), 3u);
    const struct { const char* titulo; const char* texto; dialog_icon icone; } esperado[] = {
        {"Informação", "Feito.", dialog_icon::information},
        {"Aviso", "Cuidado.", dialog_icon::warning},
        {"Erro", "Falhou.", dialog_icon::error},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(esperado[i].titulo);
        EXPECT_EQ(pedidos[i].caption, esperado[i].titulo);
        EXPECT_EQ(pedidos[i].text, esperado[i].texto);
        EXPECT_EQ(pedidos[i].icon, esperado[i].icone);
        EXPECT_EQ(pedidos[i].buttons, dialog_buttons::ok);
    }
}

TEST(MostraConfirmacao, TrueOnlyForYes)
{
    runtime::scripted_dialogs dialogos;
    // Answers are used up in the order pushed, one for each confirmation below.
    dialogos.push(dialog_result::yes);
    dialogos.push(dialog_result::no);
    dialogos.push(dialog_result::none);  // closed without choosing
    EXPECT_TRUE(MostraConfirmacao("Excluir?"));
    EXPECT_FALSE(MostraConfirmacao("Excluir?"));
    EXPECT_FALSE(MostraConfirmacao("Excluir?"));
    const auto pedidos = dialogos.requests();
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(pedidos[0].text, "Excluir?");
    EXPECT_EQ(pedidos[0].icon, dialog_icon::question);
    EXPECT_EQ(pedidos[0].buttons, dialog_buttons::yes_no);
}

TEST(TextoUtil, DigitsAndPhones)
{
    // Text made only of zeros ends up empty; no last 0 is kept.
    EXPECT_EQ(RemoveZerosEsquerda("000"), "");
    EXPECT_EQ(RemoveZerosEsquerda("0012"), "12");
    EXPECT_EQ(RemoveZerosEsquerda("1002"), "1002");
    EXPECT_EQ(RemoveZerosEsquerda(""), "");
    EXPECT_EQ(ExtraiNumeros("a1-b2 ç3"), "123");
    // Punctuation is dropped first; the first two digits are the area code and the number starts
    // at the third. With +55 in front, 55 is therefore taken as the area code and 11 opens the
    // number.
    EXPECT_EQ(ObtemDDD("(11) 98765-4321"), "11");
    EXPECT_EQ(ObtemNumeroTelefone("(11) 98765-4321"), "987654321");
    EXPECT_EQ(ObtemNumeroTelefone("+55 (11) 98765-4321"), "119876543");  // at most 9 digits
    EXPECT_EQ(ObtemDDD("9"), "9");
    EXPECT_EQ(ObtemNumeroTelefone("11"), "");
}

TEST(TextoUtil, CompletaEsquerdaAddsWholeCopiesCountingCharacters)
{
    // The filler is added until the length is reached: 1 becomes ab1, still under 4, then abab1.
    // Longer text is not cut, and an empty filler returns the text as it is, since adding it would
    // never reach the length.
    const struct { const char* texto; const char* enche; int tamanho; const char* esperado; } casos[] = {
        {"1", "0", 2, "01"},
        {"123", "0", 2, "123"},
        {"1", "ab", 4, "abab1"},  // whole copies may overshoot
        {"1", "", 4, "1"},
        {"ç", "0", 2, "0ç"},      // one character, two bytes
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CompletaEsquerda(c.texto, c.enche, c.tamanho), c.esperado);
    }
}

TEST(TextoUtil, DefaultsAndLookups)
{
    EXPECT_EQ(TextoOuPadrao("  ", "x"), "x");
    // Blanks matter only for deciding whether the text is empty; the text itself comes back
    // untrimmed.
    EXPECT_EQ(TextoOuPadrao(" a ", "x"), " a ");
    EXPECT_EQ(ValorOuPadrao(std::optional<int>{}, 7), 7);
    // An optional that holds 0 has a value, so the default is not used.
    EXPECT_EQ(ValorOuPadrao(std::optional<int>{0}, 7), 0);
    EXPECT_EQ(EscolheValor<std::string>(false, "S", "N"), "N");
    const std::vector<std::string> chaves{"S", "N"}, valores{"1", "0"};
    // The two lists are matched by position: N is the second key, so the second value, 0, is
    // returned.
    EXPECT_EQ(ObtemValorCorrespondente("N", chaves, valores), "0");
    EXPECT_EQ(ObtemValorCorrespondente("s", chaves, valores), "");  // case counts
    EXPECT_EQ(ObtemValorCorrespondente("X", chaves, valores), "");
}

TEST(TextoUtil, DatesInWordsAndFirstOfMonth)
{
    EXPECT_EQ(FormataDataExtenso(EncodeDate(2019, 3, 5)), "05 de Março de 2019");
    EXPECT_EQ(FormataDataExtenso(EncodeDate(2024, 12, 31)), "31 de Dezembro de 2024");
    EXPECT_EQ(FormatSettings.LongMonthNames[0], "Janeiro");  // the names stay for later use
    runtime::force_brazilian_formats();

    const TDateTime d = EncodeDate(2019, 3, 15) + EncodeTime(13, 30, 0, 0);
    // Only the day changes; the time of day, 13:30, is carried over to the first of the month.
    EXPECT_DOUBLE_EQ(PrimeiroDiaMes(d), EncodeDate(2019, 3, 1) + EncodeTime(13, 30, 0, 0));
    EXPECT_DOUBLE_EQ(PrimeiroDiaMes(EncodeDate(2020, 2, 29)), EncodeDate(2020, 2, 1));
}

TEST(TruncaCasasDecimais, CutsInsteadOfRounding)
{
    // Cutting goes towards zero, so -2.999 gives -2.99. The number of places is held between 0 and
    // 10. With 0 places, 2.94 first becomes 2.9 and then 2, while 2.96 becomes 3.0 and stays 3.
    const struct { int casas; double valor; double esperado; } casos[] = {
        {2, 3.14159, 3.14},
        {2, 2.999, 2.99},
        {2, -2.999, -2.99},
        {0, 2.94, 2},             // rounded to one decimal first, then cut
        {0, 2.96, 3},
        {-1, 2.96, 3},            // as 0
        {3, 1.5, 1.5},
        {10, 1.23456789012345, 1.2345678901},
        {12, 1.23456789012345, 1.2345678901},  // as 10
        {2, 1234567.899, 1234567.89},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.casas << ' ' << c.valor);
        EXPECT_DOUBLE_EQ(TruncaCasasDecimais(c.casas, c.valor), c.esperado);
    }
}

TEST(CalculaDigitoModulo11, WeightsCycleFromTheRight)
{
    // Weights run from 2 to 9 from the right and then start again at 2. The digit is 11 minus the
    // remainder of the sum, with 0 for remainders 0 and 1. For the single digit 1 the sum is 2,
    // giving 9; for 6 it is 12, remainder 1, giving 0.
    const struct { const char* digitos; const char* esperado; } casos[] = {
        {"1", "9"},
        {"1234567890", "0"},  // sum 231, a multiple of 11
        {"6", "0"},           // remainder 1
        {"2000000000", "5"},  // tenth digit from the right weighs 3 again
        {"3519031234567800019055001000000123100000123", "8"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        EXPECT_EQ(CalculaDigitoModulo11(c.digitos), c.esperado);
    }
    EXPECT_THROW(CalculaDigitoModulo11("12a4"), runtime::EConvertError);
}

TEST(ValidaChaveAcesso, ChecksCharacter44)
{
    // The first 43 digits are the long case of the modulo 11 test, whose result, 8, is the last
    // character here.
    const std::string chave = "35190312345678000190550010000001231000001238";
    EXPECT_TRUE(ValidaChaveAcesso(chave));
    EXPECT_FALSE(ValidaChaveAcesso(chave.substr(0, 43) + "7"));
    // A key of the wrong length is simply not valid; it does not raise.
    EXPECT_FALSE(ValidaChaveAcesso(chave.substr(0, 43)));
    EXPECT_FALSE(ValidaChaveAcesso(""));
}

TEST(Formatar, CleansAndFitsTheField)
{
    // With direita true the fill goes on the right and long text keeps its start; with false both
    // are reversed. Trimming comes before signs are replaced, so the blank left by the final
    // ordinal sign in the fifth row survives and is followed by one fill character.
    const struct { const char* texto; int largura; bool direita; char32_t enche; const char* esperado; } casos[] = {
        {"ação", 6, true, U'0', "ACAO00"},
        {"ação", 6, false, U'0', "00ACAO"},
        {"abcdefghij", 4, false, U' ', "GHIJ"},   // left side keeps the last characters
        {"abcdefghij", 4, true, U' ', "ABCD"},
        {"  Nº 1ª  ", 6, true, U'*', "N  1 *"},   // ordinal signs become blanks; trimmed first
        {"Ñandú é?", 8, true, U'x', "NANDU E "},  // "?" is not allowed; fill comes out upper case
        {"Åß×Ø", 4, true, U'-', "    "},
        {"a", 3, true, U'x', "AXX"},
        {"a", 3, false, U'\0', "  A"},            // null fill is a blank
        {"R$ 1.234,56 (x)", 15, true, U' ', "R$ 1.234,56 (X)"},
        {"abc", 0, true, U' ', ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Formatar(c.texto, c.largura, c.direita, c.enche), c.esperado);
    }
}
