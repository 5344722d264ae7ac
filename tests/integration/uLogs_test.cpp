/*
 * Checks the text log writers and the text built for the database log. Each TextLogs test fixes
 * the program clock, writes a line or a list into a temporary folder and reads the file back,
 * since both its name and its time stamps come from that clock. Files are stored in cp1252 with CR
 * LF line ends, so contents are compared either as raw bytes or after conversion to UTF-8. The
 * last test needs no folder and works on string lists alone.
 */
#include "integration/uLogs.h"

#include <string>

#include <gtest/gtest.h>

#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/integration/program_folder_fixture.h"

namespace {

namespace logs = integration::logs;

const std::string estrelas(64, '*');
const std::string tracos(64, '-');
const std::string versao = "Versão: 3.0.0.21";

// Lines are added one at a time, so a semicolon inside a text does not split it.
TStringList lista(std::initializer_list<const char*> linhas)
{
    TStringList l;
    l.Delimiter = ';';
    for (const char* s : linhas)
        l.Add(s);
    return l;
}

class TextLogs : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        pasta = folder / "Log";
        std::filesystem::create_directories(pasta);
        agora(EncodeDateTime(2024, 3, 7, 9, 5, 4, 0));
    }
    void TearDown() override
    {
        // The clock is shared by the whole process; left set, it would give later tests a fixed
        // time.
        runtime::reset_clock();
        ProgramFolderTest::TearDown();
    }
    void agora(TDateTime t)
    {
        // t is captured by value because the clock calls this function after agora() has returned.
        runtime::set_clock([t] { return t; });
    }
    // The file's text in UTF-8, line ends as stored.
    std::string conteudo(const char* nome) const
    {
        return runtime::cp1252_to_utf8(runtime::read_file_bytes(pasta / nome));
    }
    static std::string linhas(std::initializer_list<std::string> l)
    {
        std::string r;
        for (const auto& s : l)
            r += s + "\r\n";
        return r;
    }

    std::filesystem::path pasta;
};

}  // namespace

TEST_F(TextLogs, EachTaskWritesItsOwnDailyFile)
{
    const struct { int tarefa; const char* arquivo; } casos[] = {
        {1, "Integracao_Cad_Torvik_WMS_07_03_2024.log"},
        {2, "Integracao_Mov_Torvik_WMS_07_03_2024.log"},
        {3, "Integracao_Mov_Saida_Torvik_WMS_07_03_2024.log"},
        {4, "Integracao_Mov_Entrada_Torvik_WMS_07_03_2024.log"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tarefa);
        logs::grava_linha(pasta, "Inserindo item: 12", false, c.tarefa);
        EXPECT_EQ(conteudo(c.arquivo), "Inserindo item: 12 07/03/2024 09:05:04\r\n");
    }
    // The valid tasks are 1 to 4, and the numbers on both sides of that range raise.
    EXPECT_THROW(logs::grava_linha(pasta, "x", false, 5), std::invalid_argument);
    EXPECT_THROW(logs::grava_linha(pasta, "x", false, 0), std::invalid_argument);
}

// The file name is worked out again at each write: 23:59:59 still goes to the file of the 7th, and
// two seconds later a new one begins.
TEST_F(TextLogs, LaterWritesAppendAndANewDayStartsANewFile)
{
    logs::grava_linha(pasta, "Transportadora 7", false, 1);
    agora(EncodeDateTime(2024, 3, 7, 23, 59, 59, 0));
    logs::grava_linha(pasta, "Transportadora ação", false, 1);
    agora(EncodeDateTime(2024, 3, 8, 0, 0, 1, 0));
    logs::grava_linha(pasta, "Transportadora 9", false, 1);

    // Raw bytes are compared here to show that ç and ã are stored as the single cp1252 bytes E7
    // and E3.
    const std::string ontem = runtime::read_file_bytes(pasta / "Integracao_Cad_Torvik_WMS_07_03_2024.log");
    EXPECT_EQ(ontem, "Transportadora 7 07/03/2024 09:05:04\r\n"
                     "Transportadora a\xE7\xE3o 07/03/2024 23:59:59\r\n");
    EXPECT_EQ(conteudo("Integracao_Cad_Torvik_WMS_08_03_2024.log"),
              "Transportadora 9 08/03/2024 00:00:01\r\n");
}

TEST_F(TextLogs, FramedLineCarriesItsTimeStampTwice)
{
    logs::grava_linha(pasta, "Falha", true, 2);
    EXPECT_EQ(conteudo("Integracao_Mov_Torvik_WMS_07_03_2024.log"),
              linhas({estrelas, "Falha 07/03/2024 09:05:04", "07/03/2024 09:05:04", estrelas}));
}

// Each entry gets the version behind it, so an empty one becomes a blank and the version. Three
// entries are the only count with a dash line on top; two or four have just the closing one. With
// the error flag, stars and a time stamp replace the dashes whatever the count.
TEST_F(TextLogs, OnlyAPlainListOfThreeLinesGetsALeadingDashLine)
{
    const struct { TStringList l; bool erro; std::string esperado; } casos[] = {
        {lista({"a"}), false, linhas({"a " + versao, tracos})},
        {lista({"a", ""}), false, linhas({"a " + versao, " " + versao, tracos})},
        {lista({"a", "", "b"}), false,
         linhas({tracos, "a " + versao, " " + versao, "b " + versao, tracos})},
        {lista({"a", "b", "c", "d"}), false,
         linhas({"a " + versao, "b " + versao, "c " + versao, "d " + versao, tracos})},
        {lista({"a", "", "b"}), true,
         linhas({estrelas, "a " + versao, " " + versao, "b " + versao, "07/03/2024 09:05:04",
                 estrelas})},
        {lista({}), false, linhas({tracos})},
    };
    int tarefa = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        // Writes append and all cases share one file name, so each case needs its own folder.
        const std::filesystem::path p = folder / ("caso" + std::to_string(tarefa++));
        std::filesystem::create_directories(p);
        logs::grava_lista(p, versao, c.l, c.erro, 3);
        EXPECT_EQ(runtime::cp1252_to_utf8(runtime::read_file_bytes(
                      p / "Integracao_Mov_Saida_Torvik_WMS_07_03_2024.log")),
                  c.esperado);
    }
}

TEST_F(TextLogs, EveryLineBreakInATextBecomesCrLf)
{
    logs::grava_linha(pasta, "ERROR:  falhou\nDETAIL:  chave\rHINT:  x", false, 1);
    EXPECT_EQ(conteudo("Integracao_Cad_Torvik_WMS_07_03_2024.log"),
              "ERROR:  falhou\r\nDETAIL:  chave\r\nHINT:  x 07/03/2024 09:05:04\r\n");
    // A break inside an entry does not make two entries: the version follows only the last part,
    // b.
    logs::grava_lista(pasta, versao, lista({"Erro: a\nb"}), true, 2);
    EXPECT_EQ(conteudo("Integracao_Mov_Torvik_WMS_07_03_2024.log"),
              linhas({estrelas, "Erro: a", "b " + versao, "07/03/2024 09:05:04", estrelas}));
}

// The writers do not create the folder; the failure is left for the caller to handle.
TEST_F(TextLogs, MissingFolderRaisesToTheCaller)
{
    std::filesystem::remove_all(pasta);
    EXPECT_ANY_THROW(logs::grava_linha(pasta, "x", false, 1));
    EXPECT_ANY_THROW(logs::grava_lista(pasta, versao, lista({"x"}), true, 4));
    EXPECT_FALSE(std::filesystem::exists(pasta));
}

// The result reads like the entries joined with semicolons, after which each semicolon becomes CR
// LF. One inside a text therefore breaks the line too, within its quotes: a;b gives "a, a line
// break and b". Blanks cause quoting, and inner quotes are doubled.
TEST(TextoLogBanco, QuotesLinesWithBlanksAndBreaksAtSemicolons)
{
    const struct { TStringList l; const char* esperado; } casos[] = {
        {lista({"Não foi possível enviar o e-mail: ", "Mensagem de erro: falhou"}),
         "\"Não foi possível enviar o e-mail: \"\r\n\"Mensagem de erro: falhou\""},
        {lista({"Mensagem de erro: a; b"}), "\"Mensagem de erro: a\r\n b\""},
        {lista({"CAD_ITEM", "", "diz \"oi\""}), "CAD_ITEM\r\n\r\n\"diz \"\"oi\"\"\""},
        {lista({"a;b"}), "\"a\r\nb\""},
    };
    // Taken by copy because the call changes the list's Delimiter and the table is const.
    for (auto c : casos) {
        SCOPED_TRACE(c.esperado);
        // Starting from a comma shows that the function itself sets the semicolon checked below.
        c.l.Delimiter = ',';
        EXPECT_EQ(logs::texto_log_banco(c.l), c.esperado);
        EXPECT_EQ(c.l.Delimiter, ';');
    }
}
