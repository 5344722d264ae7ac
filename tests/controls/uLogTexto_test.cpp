// Cleaning of the audit text, the month title-casing and the empty-value display.
#include <string>

#include <gtest/gtest.h>

#include "controls/uLogTexto.h"
#include "controls/uXMLValues.h"
#include "runtime/xml.h"

namespace {

std::string Limpa(const std::string& s) { return TrocaCaracteresEspeciais(LimpaTextoLog(s)); }

// 37 characters that stay as they are in the third step.
const std::string k37 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?";

TEST(LimpaTextoLog, FirstStepReplacesEverywhereThenTrims)
{
    EXPECT_EQ(LimpaTextoLog("  \t\r\n&a\xE2\x80\x9C" "b\xE2\x80\x9D" "\n  "), "ea\"b\"");
    const struct { const char* entrada; const char* saida; } casos[] = {
        {"\u00A2\u00A4\u00A5\u00A7\u00AA\u00AB\u00B1\u00B5\u00B6", "?????????"},
        {"\u00B7\u00BA\u00BB\u00BF\u00C6\u00DE\u00E6\u00FE\u0192", "?????????"},
        {"ação é ü ß", "ação é ü ß"},
    };
    for (const auto& c : casos) EXPECT_EQ(LimpaTextoLog(c.entrada), c.saida) << c.entrada;
    // A sign that becomes "?" is no blank: it stays at the ends.
    EXPECT_EQ(LimpaTextoLog("\u00A2 x \u00A2"), "? x ?");
}

TEST(TrocaCaracteresEspeciais, KeepsTheFirst37CharactersAndReplacesFromThe38th)
{
    EXPECT_EQ(k37.size(), 37u);
    // The same character on either side of the boundary.
    for (const char* c : {"?", "!", "\"", "`", "é", "Ç", "µ", "€", "‰", "©", "®", "º", "°"}) {
        SCOPED_TRACE(c);
        const std::string antes = std::string(36, 'x') + c;
        EXPECT_EQ(TrocaCaracteresEspeciais(antes), antes);
        EXPECT_EQ(TrocaCaracteresEspeciais(antes + c).substr(0, antes.size()), antes);
        EXPECT_NE(TrocaCaracteresEspeciais(antes + c), antes + c);
    }
    const std::string de = "àâãáêé&ôõóûúùµíçñÀÂÃÁÊÉÔÕÓÛÚÙÍÇÑº°¨²?!€´ª`\"‰©®";
    const std::string para = "aaaaeeeooouuuuicnAAAAEEOOOUUUICN**************";
    EXPECT_EQ(TrocaCaracteresEspeciais(k37 + de), k37 + para);
    // Everything else stays, accented or not.
    const std::string outros = "èëïü ßÈ'<>/=;:{}[]áx";
    EXPECT_EQ(TrocaCaracteresEspeciais(k37 + outros), k37 + "èëïü ßÈ'<>/=;:{}[]ax");
}

TEST(LimpaTextoLog, StepsRunInOrder)
{
    // The trim comes before the position count: leading blanks do not shift the boundary.
    EXPECT_EQ(Limpa("   " + std::string(36, 'x') + "??"), std::string(36, 'x') + "?*");
    // A sign turned into "?" by the first step becomes "*" past the boundary.
    EXPECT_EQ(Limpa(std::string(36, 'x') + "\u00BF\u00BF"), std::string(36, 'x') + "?*");
    // "&" becomes "e" on both sides of the boundary.
    EXPECT_EQ(Limpa("&" + std::string(36, 'x') + "&"), "e" + std::string(36, 'x') + "e");
    // A curved quote becomes straight, then "*" past the boundary.
    EXPECT_EQ(Limpa(std::string(37, 'x') + "\u201C"), std::string(37, 'x') + "*");
}

TEST(LimpaTextoLog, CleanedDocumentParsesWithItsDeclaration)
{
    const std::string gravado =
        "  " + k37 + "><Modulo><Field><FieldName>Observação</FieldName>"
        "<Value>Tom & Jerry? \u201CSim!\u201D</Value></Field></Modulo>\r\n";
    const auto doc = runtime::xml::document::parse(Limpa(gravado));
    auto modulo = uXMLValues::GetModulo(doc);
    auto& campo = modulo->Field()[0];
    EXPECT_EQ(campo.FieldName(), "Observacao");
    EXPECT_EQ(campo.Value(), "Tom e Jerry* *Sim**");
}

TEST(FormataTitulo, TitleCasesWordsAndKeepsTheSmallOnes)
{
    const struct { const char* entrada; const char* saida; } casos[] = {
        {"jan", "Jan"},
        {"  mar  ", "Mar"},
        {"março", "Março"},
        {"ótimo", "Ótimo"},
        {"janeiro de 2024", "Janeiro de 2024"},
        {"rua das flores e p/ casa", "Rua das Flores e p/ Casa"},
        {"de", "de"},
        {"De", "De"},
        {"DE da", "DE da"},
        {"entre com para sn/ s/ c/ a as o os em do dos", "entre com para sn/ s/ c/ a as o os em do dos"},
        {"dez  anos", "Dez  Anos"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(FormataTitulo(c.entrada), c.saida) << c.entrada;
}

TEST(ValorExibido, EmptyOrBlankShowsVazio)
{
    EXPECT_EQ(ValorExibido(""), "<Vazio>");
    EXPECT_EQ(ValorExibido("   "), "<Vazio>");
    EXPECT_EQ(ValorExibido(" a "), " a ");
    EXPECT_EQ(ValorExibido("0"), "0");
}

}  // namespace
