/*
 * Exercises the invoice start-up against a local HTTP server and a temporary program folder. The
 * fixture points the program folder, clock and command line at test values and writes an old
 * service list, so each test can tell whether the list was replaced or kept. Some tests call
 * AtualizaServicosSefaz alone with a short limit; others run the whole start-up and also look at
 * the folders and settings it leaves. These values are process-wide, so the fixture's destructor
 * puts them back.
 */
#include "base/uConfiguracaoNFe.h"

#include "base/TkBibl_arquivos.h"
#include "base/uCriptografia.h"
#include "runtime/datetime.h"
#include "runtime/process.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/http_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The members are built before the constructor body runs, so the folder and the server already
// exist when the body uses them. pasta must stay below tmp, since it is read from it.
class InicioNFe : public ::testing::Test {
protected:
    InicioNFe()
    {
        runtime::set_program_folder(pasta);
        // A fixed clock makes the date in the request predictable. The 45 milliseconds do not
        // appear in the address.
        runtime::set_clock([] { return EncodeDateTime(2024, 3, 5, 9, 7, 3, 45); });
        usa_api(servidor.base_url());
        runtime::write_file_bytes(servicos(), "[antigo]\r\n");
    }
    ~InicioNFe() override
    {
        runtime::set_process_arguments(std::nullopt);
        runtime::set_program_folder({});
        runtime::reset_clock();
        ConfiguracoesLocaisNFe = {};
        NFeLogWS = false;
    }
    // Replaces the whole command line, so a second call drops the address given by the
    // constructor.
    void usa_api(const std::string& url, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"/opt/varnel/varnel", "-url_api", url};
        args.insert(args.end(), extra.begin(), extra.end());
        runtime::set_process_arguments(args);
    }
    fs::path servicos() const { return pasta / "ACBrNFeServicos.ini"; }
    std::string conteudo() const { return runtime::read_file_bytes(servicos()); }

    QTemporaryDir tmp;
    fs::path pasta = fs::path(tmp.path().toStdString());
    test_support::http_server servidor;
};

}  // namespace

TEST_F(InicioNFe, GoodAnswerReplacesTheServiceListLineByLine)
{
    // In this raw literal the \r and \n are JSON escapes, decoded only by the parser. CRLF, a lone
    // LF and a lone CR each end a line, and the file gets CRLF for all of them, plus one after the
    // last line. The UTF-8 "ã" is stored as the single byte E3.
    servidor.reply(200, R"({"codigo":1,"desEndereco":"[NFe]\r\nSP_Autorizacao=https://nfe.exemplo/aut\n; São Paulo\rfim"})");
    AtualizaServicosSefaz(2s);
    EXPECT_EQ(conteudo(), "[NFe]\r\nSP_Autorizacao=https://nfe.exemplo/aut\r\n; S\xE3o Paulo\r\nfim\r\n");
    EXPECT_FALSE(fs::exists(pasta / "ACBrNFeServicos.ini.novo"));
    ASSERT_EQ(servidor.targets().size(), 1u);
    EXPECT_EQ(servidor.targets()[0], "/api/wssefaz?data=2024-03-05%2009%3A07%3A03&tipo=NFE");
}

TEST_F(InicioNFe, BaseAddressWithoutTrailingSlashGetsOne)
{
    std::string url = servidor.base_url();
    // The server's address ends in a slash; it is removed here, and the spaces added below check
    // that the argument is trimmed too.
    url.pop_back();
    usa_api("  " + url + " ");
    servidor.reply(200, R"({"desEndereco":"[x]"})");
    AtualizaServicosSefaz(2s);
    ASSERT_EQ(servidor.targets().size(), 1u);
    EXPECT_EQ(servidor.targets()[0].rfind("/api/wssefaz?data=", 0), 0u) << servidor.targets()[0];
    EXPECT_EQ(conteudo(), "[x]\r\n");
}

TEST_F(InicioNFe, AnyOtherAnswerLeavesTheOldList)
{
    // Covers error statuses, an empty body, broken JSON, a missing key, an array instead of an
    // object, a number instead of text, and an empty text.
    const struct { int status; const char* corpo; } casos[] = {
        {404, R"({"desEndereco":"[novo]"})"},
        {500, ""},
        {200, ""},
        {200, "{\"desEndereco\":\"[novo]\""},  // cut JSON
        {200, "<html>não é JSON</html>"},
        {200, R"({"outro":"[novo]"})"},
        {200, R"(["desEndereco","[novo]"])"},
        {200, R"({"desEndereco":42})"},
        {200, R"({"desEndereco":""})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.corpo);
        servidor.reply(c.status, c.corpo);
        AtualizaServicosSefaz(2s);
        EXPECT_EQ(conteudo(), "[antigo]\r\n");
    }
    // One request per case shows that the answer was refused, not that the call was skipped.
    EXPECT_EQ(servidor.targets().size(), std::size(casos));
}

TEST_F(InicioNFe, NoServerLeavesTheOldList)
{
    // The inner server ends with the block, leaving an address where nothing listens.
    std::string url;
    {
        test_support::http_server fechado;
        url = fechado.base_url();
    }
    usa_api(url);
    AtualizaServicosSefaz(2s);
    EXPECT_EQ(conteudo(), "[antigo]\r\n");
}

TEST_F(InicioNFe, SilentServerCannotHoldTheStartBeyondTheTimeLimit)
{
    servidor.never_answer();
    const auto inicio = std::chrono::steady_clock::now();
    base::run_nfe_start_up();
    const auto gasto = std::chrono::steady_clock::now() - inicio;
    EXPECT_LT(gasto, TempoLimiteServicosSefaz + 2s);
    // The lower bound shows that the start really waited for the answer instead of failing early;
    // 100 ms allows for timer rounding.
    EXPECT_GE(gasto, TempoLimiteServicosSefaz - 100ms);
    EXPECT_EQ(conteudo(), "[antigo]\r\n");
    EXPECT_TRUE(fs::is_directory(pasta / "NFe"));  // the rest of the start went on
}

TEST_F(InicioNFe, StartUpMakesTheFoldersAndReadsTheLocalSettings)
{
    const fs::path arquivos = pasta / "xml";
    // Must exist before the start, because a configured folder that is missing is replaced by the
    // NFe folder.
    fs::create_directories(arquivos);
    runtime::write_text_file_1252(pasta / "NFeConfig.ini",
                                  "[PROXY]\r\nUtilizaProxy=1\r\nEndereco=proxy.local\r\nPorta=3128\r\n"
                                  "Usuario=joão\r\nSenha=" + CriptografaSenha("s3nh@") + "\r\n"
                                  "[ARQUIVOS]\r\nDiretorio=" + arquivos.string() + "\r\n");
    usa_api(servidor.base_url(), {"-NFELOGWS"});
    servidor.reply(200, R"({"desEndereco":"[novo]"})");
    base::run_nfe_start_up();

    EXPECT_TRUE(fs::is_directory(pasta / "NFe"));
    EXPECT_TRUE(fs::is_directory(pasta / "SchemasNFe"));
    EXPECT_EQ(DiretorioNFe, (pasta / "NFe").string());
    EXPECT_EQ(DiretorioSchemasNFe, (pasta / "SchemasNFe").string());
    EXPECT_TRUE(NFeLogWS);
    const auto& c = ConfiguracoesLocaisNFe;
    EXPECT_TRUE(c.UtilizaProxy);
    EXPECT_EQ(c.EnderecoProxy, "proxy.local");
    EXPECT_EQ(c.PortaProxy, 3128);
    EXPECT_EQ(c.UsuarioProxy, "joão");
    EXPECT_EQ(c.SenhaProxy, "s3nh@");
    EXPECT_EQ(c.DiretorioArquivos, arquivos.string());
    EXPECT_FALSE(c.ValidaSchemaLocal);
    EXPECT_EQ(conteudo(), "[novo]\r\n");
}

TEST_F(InicioNFe, MissingFolderAndBadPasswordFallBackQuietly)
{
    // The password holds characters that are not hexadecimal digits, and the folder is never
    // created. Neither may stop the start: the password becomes empty and the folder falls back to
    // NFe.
    runtime::write_text_file_1252(pasta / "NFeConfig.ini",
                                  "[PROXY]\r\nSenha=nao-e-hex\r\n[ARQUIVOS]\r\nDiretorio="
                                      + (pasta / "nao-existe").string() + "\r\n");
    servidor.reply(404, "");
    base::run_nfe_start_up();
    EXPECT_FALSE(NFeLogWS);
    EXPECT_EQ(ConfiguracoesLocaisNFe.SenhaProxy, "");
    EXPECT_EQ(ConfiguracoesLocaisNFe.DiretorioArquivos, (pasta / "NFe").string());
    EXPECT_FALSE(ConfiguracoesLocaisNFe.UtilizaProxy);
    EXPECT_EQ(ConfiguracoesLocaisNFe.PortaProxy, 0);
}

TEST_F(InicioNFe, WithoutAnyAddressNoRequestIsMade)
{
    runtime::set_process_arguments(std::vector<std::string>{"varnel"});
    const std::string padrao = EnderecoApiPadrao;
    // With no -url_api argument the default address would be used, so it is emptied for this call
    // and restored before the checks.
    EnderecoApiPadrao.clear();
    AtualizaServicosSefaz(1s);
    EnderecoApiPadrao = padrao;
    EXPECT_TRUE(servidor.targets().empty());
    EXPECT_EQ(conteudo(), "[antigo]\r\n");
}
