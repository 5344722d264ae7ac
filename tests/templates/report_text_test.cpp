/*
 * Checks the text form of a component tree in both directions: what the writer emits, what the
 * reader accepts, and that a tree survives the trip through both. Trees are built by hand from
 * nested initialisers, then compared as lines, as joined text or as component values. The two
 * helpers serve the table of single values, where the text around the property would be noise.
 * Writer failures are expected as std::invalid_argument and reader failures as std::runtime_error.
 */
#include "templates/report_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace templates;

namespace {

// Takes n by value and counts it down, so zero or a negative n gives an empty string.
std::string repeat(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// Wraps the property in a childless component and strips the object header and the closing end.
// The two-blank indentation stays, so expected lines must include it.
std::vector<std::string> lines_of(const property& p)
{
    auto lines = write_report_lines(component{"ppLabel1", "TppLabel", {p}, {}});
    return {lines.begin() + 1, lines.end() - 1};
}

}  // namespace

TEST(ReportText, WritesEachKindOfValueAsTheEngineDoes)
{
    // Exactly the longest string that stays beside the property name; one more character moves the
    // whole value to the following lines.
    const std::string sixty_four(64, 'a');
    // Accented letters are expected as decimal code points outside the quotes: É is U+00C9, hence
    // #201. The stored 0.1 is about 0.1000000000000000055, which printed directly with 18 decimals
    // would end in 6, so the expected zeros need rounding to fewer significant digits first. In
    // the raw data row, 33 bytes make 66 digits: 32 bytes fill a line and the last goes on the
    // next, with the brace attached.
    const struct {
        const char* caso;
        property p;
        std::vector<std::string> esperado;
    } casos[] = {
        {"integer", {"mmHeight", std::int64_t{71173}}, {"  mmHeight = 71173"}},
        {"negative", {"Height", std::int64_t{-13}}, {"  Height = -13"}},
        {"float", {"Weight", 0.75}, {"  Weight = 0.750000000000000000"}},
        {"float rounded", {"Weight", 0.1}, {"  Weight = 0.100000000000000000"}},
        {"boolean", {"AutoStop", false}, {"  AutoStop = False"}},
        {"identifier", {"DataPipeline", identifier{"PipeMDFe"}}, {"  DataPipeline = PipeMDFe"}},
        {"empty set", {"Font.Style", set_value{}}, {"  Font.Style = []"}},
        {"set", {"Font.Style", set_value{{"fsBold", "fsItalic"}}},
         {"  Font.Style = [fsBold, fsItalic]"}},
        {"empty string", {"Caption", std::string()}, {"  Caption = ''"}},
        {"accent", {"Caption", std::string("SÉRIE")}, {"  Caption = 'S'#201'RIE'"}},
        {"accent at the ends", {"Caption", std::string("ÉÉ")}, {"  Caption = #201#201"}},
        {"line break", {"Caption", std::string("\r\nDocumento")},
         {"  Caption = #13#10'Documento'"}},
        {"quote", {"Caption", std::string("d'agua")}, {"  Caption = 'd'#39'agua'"}},
        {"64 characters stay on the line", {"Caption", sixty_four},
         {"  Caption = '" + sixty_four + "'"}},
        {"longer strings go on the next lines, cut every 64 characters",
         {"Caption", sixty_four + sixty_four + "b"},
         {"  Caption = ", "    '" + sixty_four + "' +", "    '" + sixty_four + "' +", "    'b'"}},
        {"the cut counts characters, not bytes", {"Caption", std::string(65, 'x') + "ção"},
         {"  Caption = ", "    '" + std::string(64, 'x') + "' +", "    'x'#231#227'o'"}},
        {"empty raw data", {"Picture.Data", binary_value{}}, {"  Picture.Data = {}"}},
        {"raw data, 64 digits a line", {"Picture.Data", binary_value{std::string(33, '\xAB')}},
         {"  Picture.Data = {", "    " + repeat("AB", 32), "    AB}"}},
        {"empty list", {"Lines", list_value{}}, {"  Lines = ()"}},
        {"list, one item a line",
         {"Lines", list_value{{std::string("um"), std::string("dois é"), std::int64_t{3}}}},
         {"  Lines = (", "    'um'", "    'dois '#233", "    3)"}},
    };
    for (const auto& c : casos) {
        // Names the row in a failure message, since the rows share one assertion.
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(lines_of(c.p), c.esperado);
    }
}

TEST(ReportText, NestsObjectsByTwoBlanksAndClosesEachWithEnd)
{
    // Covers properties coming before children, two levels of nesting, and a component with
    // neither, which still gets its header and end.
    const component root{"Report", "TppReport", {{"AutoStop", false}},
                         {{"ppHeaderBand1", "TppHeaderBand", {{"mmHeight", std::int64_t{10}}},
                           {{"ppLabel1", "TppLabel", {{"Caption", std::string("A")}}, {}}}},
                          {"ppParameterList1", "TppParameterList", {}, {}}}};
    const std::vector<std::string> esperado = {
        "object Report: TppReport",
        "  AutoStop = False",
        "  object ppHeaderBand1: TppHeaderBand",
        "    mmHeight = 10",
        "    object ppLabel1: TppLabel",
        "      Caption = 'A'",
        "    end",
        "  end",
        "  object ppParameterList1: TppParameterList",
        "  end",
        "end",
    };
    EXPECT_EQ(write_report_lines(root), esperado);
    std::string text;
    // The joined form ends every line with CR LF, the last one included.
    for (const auto& l : esperado)
        text += l + "\r\n";
    EXPECT_EQ(write_report_text(root), text);
}

TEST(ReportText, ReadsBackWhatItWrote)
{
    std::string picture;
    // Multiplying by 7, which is odd, reaches all 256 byte values in the first 256 steps. The 300
    // bytes also spread over ten lines of digits, the last one partly filled.
    for (int i = 0; i < 300; ++i)
        picture.push_back(static_cast<char>(i * 7));
    // The long caption passes 64 characters, with the first cut right after "Fiscais" because ô
    // counts once, and combines quotes, a line break and a character beyond 16 bits.
    const component root{
        "Report", "TppReport",
        {{"AutoStop", false},
         {"PrinterSetup.mmMarginTop", std::int64_t{6350}},
         {"RTFSettings.DefaultFont.Height", std::int64_t{-13}},
         {"Weight", 0.75},
         {"DataPipeline", identifier{"PipeMDFe"}},
         {"Font.Style", set_value{{"fsBold"}}},
         {"Empty", set_value{}},
         {"Caption", std::string("Documento Auxiliar do Manifesto Eletrônico de Documentos "
                                 "Fiscais, com 'aspas' e\r\nquebra; e ainda mais texto 😀")},
         {"Short", std::string("'")},
         {"Picture.Data", binary_value{picture}},
         {"Lines", list_value{{std::string("a"), std::string(""), std::int64_t{-1}}}},
         {"NoLines", list_value{}}},
        {{"ppDetailBand1", "TppDetailBand", {},
          {{"ppLine1", "TppLine", {{"Weight", 0.75}}, {}}, {"ppShape1", "TppShape", {}, {}}}},
         {"ppParameterList1", "TppParameterList", {}, {}}}};
    const std::string text = write_report_text(root);
    const component back = read_report_text(text);
    EXPECT_EQ(back, root);
    // Writing the tree again must give identical text, which also catches differences in form that
    // component equality would not show.
    EXPECT_EQ(write_report_text(back), text);
}

TEST(ReportText, EveryFiniteNumberAndTheDelCharacterRoundTrip)
{
    // 1.7976931348623157e308 is the largest finite double. Rounding it to 15 significant digits
    // would give 1.79769313486232e308, which overflows when read back, so shortening digits has to
    // depend on the value.
    for (double v : {1e63, -1e63, 1e100, 1.7976931348623157e308, 123456789012345678.0, 0.75, 1e-5}) {
        SCOPED_TRACE(v);
        const component c{"ppLine1", "TppLine", {{"Weight", v}}, {}};
        const component back = read_report_text(write_report_text(c));
        // Stops the test before the next line dereferences a null result.
        ASSERT_NE(back.find("Weight"), nullptr);
        EXPECT_EQ(std::get<double>(*back.find("Weight")), v);
    }
    // The DEL character is joined separately because b is a hexadecimal digit and would be
    // absorbed into the escape.
    const std::string del = std::string("a") + '\x7F' + "b";
    const component c{"ppLabel1", "TppLabel", {{"Caption", del}}, {}};
    const std::string text = write_report_text(c);
    EXPECT_NE(text.find("'a'#127'b'"), std::string::npos) << text;
    EXPECT_EQ(std::get<std::string>(*read_report_text(text).find("Caption")), del);
}

TEST(ReportText, ReaderIgnoresTrailingBlanksAndAcceptsDoubledQuotes)
{
    // The writer puts a quote out as #39, so the doubled form is accepted on input without ever
    // being produced in the cases above.
    const component c = read_report_lines({"object Report: TppReport\t\t  ",
                                            "  Caption = 'd''agua'  ", "end "});
    ASSERT_NE(c.find("Caption"), nullptr);
    EXPECT_EQ(std::get<std::string>(*c.find("Caption")), "d'agua");
}

TEST(ReportText, ReaderRejectsMalformedText)
{
    // Each row breaks one rule of the format. For example, ABC is one byte and a half, [a,b] lacks
    // the blank the writer puts after a comma, and 1.0e999 exceeds the range of a double. An input
    // without lines must throw too, not yield an empty component.
    const struct {
        const char* caso;
        std::vector<std::string> lines;
    } casos[] = {
        {"no end", {"object Report: TppReport", "  AutoStop = False"}},
        {"child not closed", {"object Report: TppReport", "  object ppA: TppA", "end"}},
        {"odd indentation", {"object Report: TppReport", "   AutoStop = False", "end"}},
        {"end too deep", {"object Report: TppReport", "  end"}},
        {"property after a child",
         {"object Report: TppReport", "  object ppA: TppA", "  end", "  X = 1", "end"}},
        {"text after the end", {"object Report: TppReport", "end", "end"}},
        {"not an object", {"Report: TppReport", "end"}},
        {"character outside ASCII", {"object Report: TppReport", "  Caption = 'é'", "end"}},
        {"unterminated string", {"object Report: TppReport", "  Caption = 'abc", "end"}},
        {"continuation missing", {"object Report: TppReport", "  Caption = 'abc' +", "end"}},
        {"odd hexadecimal", {"object Report: TppReport", "  Picture.Data = {", "    ABC}", "end"}},
        {"not hexadecimal", {"object Report: TppReport", "  Picture.Data = {", "    ZZ}", "end"}},
        {"list not closed", {"object Report: TppReport", "  Lines = (", "    'a'", "end"}},
        {"malformed number", {"object Report: TppReport", "  X = 12a", "end"}},
        {"not a number", {"object Report: TppReport", "  X = -nan(e)", "end"}},
        {"too large", {"object Report: TppReport", "  X = 1.0e999", "end"}},
        {"DEL inside quotes", {"object Report: TppReport", "  Caption = 'a\x7F'", "end"}},
        {"malformed set", {"object Report: TppReport", "  X = [a,b]", "end"}},
        {"no value", {"object Report: TppReport", "  X =", "end"}},
        {"empty", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_THROW(read_report_lines(c.lines), std::runtime_error);
    }
}

TEST(ReportText, WriterRefusesInvalidUtf8)
{
    // 0xC3 opens a two-byte UTF-8 sequence, and here the string ends before the second byte.
    // std::invalid_argument does not derive from std::runtime_error, so a handler for reader
    // errors will not catch it.
    EXPECT_THROW(write_report_lines(component{"a", "TppLabel", {{"Caption", std::string("\xC3")}}, {}}),
                 std::invalid_argument);
}
