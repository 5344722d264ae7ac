/*
 * Checks the library's command line, XML tag, Base64, archive and form-access functions by feeding
 * them small literal inputs and comparing what they return or leave on disk. The archive tests
 * build the packed bytes in memory, write them to a temporary folder, unpack them into a sibling
 * folder and then look at that folder. The form-access tests move the process into a temporary
 * folder and read the log that appears one level above. Much of the input travels through
 * process-wide state, such as the argument list, library globals and the current folder, so tests
 * depend on the values set just before each call.
 */
#include "base/TkBibl.h"
#include "base/TkBibl_arquivos.h"
#include "base/TkBibl_login.h"
#include "tests/support/erp_base_fixture.h"
#include "tests/support/other_process.h"

#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/datetime.h"
#include "runtime/process.h"
#include "runtime/program.h"
#include "runtime/text.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Scope guard that replaces the process arguments while it lives. The destructor passes nullopt
// instead of an earlier list, so a nested guard would also end the outer one's arguments; use one
// per block.
struct argumentos {
    explicit argumentos(std::vector<std::string> a) { runtime::set_process_arguments(std::move(a)); }
    ~argumentos() { runtime::set_process_arguments(std::nullopt); }
};

fs::path pasta_de(const QTemporaryDir& d)
{
    return fs::path(d.path().toStdString());
}

}  // namespace

TEST(LinhaDeComando, SwitchesMatchWholeArgumentsIgnoringAsciiCase)
{
    // The repeated switch differs in case, so getting "B" below needs both case folding and the
    // search for the last match.
    argumentos a({"/opt/varnel/varnel", "-url_api", "A", "-URL_API", "B", "-NfeLogWs", "-Ação"});
    const struct { const char* chave; bool existe; } casos[] = {
        {"-nfelogws", true},
        {"-NFELOGWS", true},
        {"/OPT/VARNEL/VARNEL", true},  // the program path is an argument too
        {"-nfelog", false},            // no prefix match
        {"-url_api=", false},
        {"-AÇÃO", false},              // only A to Z fold
        {"-Ação", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        EXPECT_EQ(ExisteParametroLinhaComando(c.chave), c.existe);
    }
    EXPECT_EQ(ValorParametroLinhaComando("-url_api"), "B");  // the last occurrence wins
    EXPECT_EQ(ValorParametroLinhaComando("-ausente"), "");
}

TEST(LinhaDeComando, SwitchAsTheLastArgumentHasNoValue)
{
    // The last match has nothing after it. The result must be empty, without falling back to the
    // "A" of the earlier occurrence.
    argumentos a({"varnel", "-url_api", "A", "-URL_API"});
    EXPECT_EQ(ValorParametroLinhaComando("-url_api"), "");
}

TEST(LinhaDeComando, ApiAddressIsTheTrimmedSwitchOrTheInstallationDefault)
{
    // The default address is a library global, so it is saved here and put back at the end. Each
    // block below ends its argument guard before the next one starts.
    const std::string padrao = EnderecoApiPadrao;
    EnderecoApiPadrao = "https://api.exemplo.invalid/";
    {
        argumentos a({"varnel", "-url_api", "  http://127.0.0.1:9/  "});
        EXPECT_EQ(ObtemEnderecoApi(), "http://127.0.0.1:9/");
    }
    {
        // A value of blanks trims to nothing and counts as no switch at all, so the default comes
        // back.
        argumentos a({"varnel", "-url_api", "   "});
        EXPECT_EQ(ObtemEnderecoApi(), "https://api.exemplo.invalid/");
    }
    EnderecoApiPadrao = padrao;
}

TEST(EmpresaHomologacao, OnlyAnExactTaxNumberOfTheSettingCounts)
{
    const auto antes = EmpresasHomologacao;
    EmpresasHomologacao = {"11222333000181", "99888777000100"};
    EXPECT_TRUE(EmpresaHomologacao("99888777000100"));
    // One digit short of the second entry: a prefix or substring comparison would wrongly accept
    // it. The next check shows that a leading blank is not trimmed either.
    EXPECT_FALSE(EmpresaHomologacao("9988877700010"));
    EXPECT_FALSE(EmpresaHomologacao(" 11222333000181"));
    EmpresasHomologacao = antes;
}

TEST(ObtemValorTag, ReadsTheFirstElementStartingWithTheTag)
{
    // The expected texts fix the reader's rules: blanks around the value go, blanks inside it
    // stay, attributes are skipped up to the closing bracket, and an absent tag gives an empty
    // string.
    const struct { const char* xml; const char* tag; const char* esperado; } casos[] = {
        {"<ide><nNF> 123 </nNF></ide>", "nNF", "123"},
        {"<ide><nNF /><x>1</x></ide>", "nNF", ""},            // empty element, one blank
        {"<ide><nNF/>7</nNF></ide>", "nNF", "7"},             // without the blank: an open element
        {"<nNFe>9</nNFe><nNF>1</nNF>", "nNF", "9"},           // a longer name matches first
        {"<infNFe Id=\"NFe1\" versao=\"4.00\">v</infNFe>", "infNFe", "v"},
        {"<a><xNome>sem fim", "xNome", "sem fim"},           // no closing tag: nothing is cut
        {"<a><b>1</b></a>", "c", ""},
        {"<xMotivo>Autorizado o uso</xMotivo>", "xMotivo", "Autorizado o uso"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(ObtemValorTag(c.xml, c.tag), c.esperado);
    }
}

TEST(ConverteDataTag, ReadsTheXmlDateOrNamesTheTag)
{
    // 2024 is a leap year, so February 29 is valid. The time and the offset after the date must
    // not disturb the conversion.
    EXPECT_EQ(ConverteDataTag("2024-02-29T10:05:00-03:00", "dhEmi"), EncodeDate(2024, 2, 29));
    // The hour is taken as written, without seconds and without applying the offset: a shift to
    // UTC would give 13:05.
    EXPECT_EQ(ObtemHoraTag("2024-02-29T10:05:00-03:00"), "10:05");
    try {
        // 2023 has no February 29, so a well-formed text still fails, and the message must carry
        // the tag name passed in.
        ConverteDataTag("2023-02-29", "dhEmi");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Erro ao converter tag dhEmi");
    }
    EXPECT_THROW(ConverteDataTag("29/02/2023", " "), runtime::EConvertError);
}

TEST(DescompactaBase64, GivesBackTheGzippedText)
{
    const std::string texto = "[NFe]\r\nServiço=Autorização\r\n";
    // Builds the input in the order the function must undo: UTF-8 to Windows-1252, then gzip, then
    // Base64. The accented letters prove the way back, since each is one byte in Windows-1252 and
    // two in UTF-8.
    const std::string b64 = runtime::base64_encode(runtime::gzip_compress(runtime::utf8_to_cp1252(texto)));
    EXPECT_EQ(DescompactaBase64(b64), texto);
    // Line breaks inside the Base64 text are no data.
    EXPECT_EQ(DescompactaBase64(b64.substr(0, 10) + "\r\n" + b64.substr(10)), texto);
}

TEST(DescompactaBase64, RaisesOnDataThatIsNotGzip)
{
    EXPECT_THROW(DescompactaBase64(runtime::base64_encode("texto simples, sem compressão")),
                 runtime::EZDecompressionError);
    // A zlib stream holds the same kind of deflated data as gzip but under a different header, so
    // it must be refused and not silently accepted.
    EXPECT_THROW(DescompactaBase64(runtime::base64_encode(runtime::zlib_compress("zlib, não gzip"))),
                 runtime::EZDecompressionError);
    // The first half keeps a valid gzip header but loses the end of the stream. The call must
    // raise instead of returning the part it could inflate.
    const std::string gz = runtime::gzip_compress(std::string(2000, 'x'));
    EXPECT_THROW(DescompactaBase64(runtime::base64_encode(gz.substr(0, gz.size() / 2))),
                 runtime::EZDecompressionError);
    // A short text that would inflate to a huge one.
    const std::string bomba = runtime::gzip_compress(std::string(runtime::default_inflate_limit + 1, ' '));
    // Confirms the premise: the packed text is small, so the refusal below has to come from the
    // inflated size, which is one byte past the limit.
    EXPECT_LT(bomba.size(), 100000u);
    EXPECT_THROW(DescompactaBase64(runtime::base64_encode(bomba)), runtime::EZDecompressionError);
}

namespace {

// Appends v as four bytes, lowest first: 1000000 is hex F4240 and becomes 40 42 0F 00. Going
// through an unsigned type keeps the shifts free of sign extension.
void inteiro(std::string& s, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(u >> (8 * i) & 0xFF);
}

// The archive's content before compression; names are given in Windows-1252.
std::string conteudo(const std::vector<std::pair<std::string, std::string>>& entradas)
{
    std::string s;
    // The layout is the entry count, then for each entry the name length, the name, the data
    // length and the data. One entry "a.txt" holding "a" takes 4+4+5+4+1 bytes plus the closing
    // zero, 19 in all.
    inteiro(s, static_cast<std::int32_t>(entradas.size()));
    for (const auto& [nome, dados] : entradas) {
        // The length counts bytes as given, so "relatório.dll" in Windows-1252 counts 13, not the
        // 14 it has in UTF-8.
        inteiro(s, static_cast<std::int32_t>(nome.size()));
        s += nome;
        inteiro(s, static_cast<std::int32_t>(dados.size()));
        s += dados;
    }
    s += '\0';
    return s;
}

// Lists files and folders alike, by path relative to pasta. The result is sorted because directory
// iteration has no fixed order. A missing folder makes the iterator throw, so callers unsure of it
// check for existence first.
std::vector<std::string> arquivos_em(const fs::path& pasta)
{
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        r.push_back(fs::relative(e.path(), pasta).string());
    std::sort(r.begin(), r.end());
    return r;
}

// Keeps the archive and the output folder side by side in one temporary folder. The output folder
// is only named here, not created, so tests that don't create it leave that to DescompactaArquivo.
class Pacote : public ::testing::Test {
protected:
    // Uses one fixed name, so a second call in the same test replaces the previous archive.
    fs::path grava(std::string_view bytes)
    {
        const fs::path p = pasta_de(tmp) / "pacote.bin";
        runtime::write_file_bytes(p, bytes);
        return p;
    }
    // Must stay declared before destino, whose initializer reads the path of tmp; members are
    // initialized in declaration order.
    QTemporaryDir tmp;
    fs::path destino = pasta_de(tmp) / "saida";
};

}  // namespace

TEST_F(Pacote, WritesExactlyItsEntries)
{
    // The explicit length is needed because the data starts with a zero byte: without it the
    // string would be empty. The high byte and the line break would reveal any text conversion of
    // the content.
    const std::string binario("\x00\x01\xFF\r\n", 5);
    const auto arquivo = grava(runtime::zlib_compress(
        conteudo({{"leia.txt", "linha 1\r\n"}, {runtime::utf8_to_cp1252("relatório.dll"), binario}})));
    DescompactaArquivo(arquivo.string(), destino.string());
    EXPECT_EQ(arquivos_em(destino), (std::vector<std::string>{"leia.txt", "relatório.dll"}));
    EXPECT_EQ(runtime::read_file_bytes(destino / "leia.txt"), "linha 1\r\n");
    EXPECT_EQ(runtime::read_file_bytes(destino / "relatório.dll"), binario);
}

TEST_F(Pacote, CountOfZeroCreatesTheFolderOnly)
{
    DescompactaArquivo(grava(runtime::zlib_compress(conteudo({}))).string(), destino.string());
    // An assertion, not an expectation, because listing a folder that does not exist would throw
    // on the next line.
    ASSERT_TRUE(fs::is_directory(destino));
    EXPECT_TRUE(arquivos_em(destino).empty());
}

TEST_F(Pacote, ReplacesFilesAndWritesIntoExistingSubfolders)
{
    fs::create_directories(destino / "sub");
    // The old content is longer on purpose. Writing "novo" over it without truncating would leave
    // "novoo e mais comprido".
    runtime::write_file_bytes(destino / "a.txt", "velho e mais comprido");
    // The backslash in the second name is a folder separator, so the entry has to land in the
    // existing sub folder and not in a file with a backslash in its name.
    DescompactaArquivo(grava(runtime::zlib_compress(conteudo({{"a.txt", "novo"}, {"sub\\b.txt", "b"}})))
                           .string(),
                       destino.string());
    EXPECT_EQ(runtime::read_file_bytes(destino / "a.txt"), "novo");
    EXPECT_EQ(runtime::read_file_bytes(destino / "sub" / "b.txt"), "b");
}

TEST_F(Pacote, RaisesOnMissingCorruptOrShortArchives)
{
    EXPECT_THROW(DescompactaArquivo((pasta_de(tmp) / "nao-existe.bin").string(), destino.string()),
                 std::runtime_error);
    // The content is well formed but was never compressed, so the failure belongs to the
    // decompression step.
    EXPECT_THROW(DescompactaArquivo(grava(conteudo({{"a.txt", "a"}})).string(), destino.string()),
                 runtime::EZDecompressionError);

    // Cutting the last 10 bytes removes the end of the stream, including its 4-byte checksum, so
    // the data can't be confirmed as complete.
    const std::string z = runtime::zlib_compress(conteudo({{"a.txt", std::string(5000, 'a')}}));
    EXPECT_THROW(DescompactaArquivo(grava(z.substr(0, z.size() - 10)).string(), destino.string()),
                 runtime::EZDecompressionError);

    // A complete stream whose second entry announces more bytes than it holds.
    std::string curto = conteudo({{"primeiro.txt", "1"}, {"segundo.txt", "2222"}});
    // The content ends with "2222" and the closing zero. Dropping 3 bytes leaves "22" where the
    // length field still says 4.
    curto.resize(curto.size() - 3);
    EXPECT_THROW(DescompactaArquivo(grava(runtime::zlib_compress(curto)).string(), destino.string()),
                 std::runtime_error);
    EXPECT_EQ(runtime::read_file_bytes(destino / "primeiro.txt"), "1");  // what was written stays
    EXPECT_FALSE(fs::exists(destino / "segundo.txt"));
}

TEST_F(Pacote, RefusesNamesOutsideTheFolder)
{
    // With sub really there, "sub/../../fora.txt" climbs through an existing folder, so the
    // refusal can't come merely from a missing one.
    fs::create_directories(destino / "sub");
    const char* nomes[] = {"../fora.txt", "..\\fora.txt", "sub/../../fora.txt", "/tmp/fora.txt",
                           "\\fora.txt", "C:\\fora.txt", ".."};
    for (const char* nome : nomes) {
        SCOPED_TRACE(nome);
        const auto arquivo = grava(runtime::zlib_compress(conteudo({{nome, "x"}})));
        // Catches by hand to check the message too: a failure for another reason, such as a bad
        // archive, must not count as a refusal of the name.
        try {
            DescompactaArquivo(arquivo.string(), destino.string());
            // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("fora da pasta de destino"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(pasta_de(tmp) / "fora.txt"));
    // The folder made at the start is all that remains, so no refused entry left a file or folder
    // behind.
    EXPECT_EQ(arquivos_em(destino), std::vector<std::string>{"sub"});
}

TEST_F(Pacote, RefusesArchivesPastItsLimitsBeforeWriting)
{
    // A million empty entries fit in a few kilobytes.
    std::string muitos;
    // Each entry takes 9 bytes: two lengths of 4 and a one-letter name. The content is therefore
    // 9,000,004 bytes, with no closing zero.
    inteiro(muitos, 1000000);
    for (int i = 0; i < 1000000; ++i) {
        inteiro(muitos, 1);
        muitos += 'a';
        inteiro(muitos, 0);
    }
    const std::string z = runtime::zlib_compress(muitos);
    EXPECT_LT(z.size(), 100000u);
    EXPECT_THROW(DescompactaArquivo(grava(z).string(), destino.string()), std::runtime_error);
    // Whether the output folder gets created before the refusal is left open. The existence check
    // comes first so that the listing does not throw.
    EXPECT_TRUE(!fs::exists(destino) || arquivos_em(destino).empty());
}

TEST_F(Pacote, RefusesEntriesThatLeaveThroughALink)
{
    const fs::path fora = pasta_de(tmp) / "fora";
    fs::create_directories(fora);
    fs::create_directories(destino);
    // One link stands for a folder and the one below for a file, both leading to the sibling
    // folder. The names in the loop cover a new file and an existing one through the folder link,
    // then a name that is itself a link.
    fs::create_directory_symlink(fora, destino / "atalho");
    runtime::write_file_bytes(fora / "alvo.txt", "original");
    fs::create_symlink(fora / "alvo.txt", destino / "ligado.txt");
    for (const char* nome : {"atalho/novo.txt", "atalho\\alvo.txt", "ligado.txt"}) {
        SCOPED_TRACE(nome);
        try {
            DescompactaArquivo(grava(runtime::zlib_compress(conteudo({{nome, "x"}}))).string(), destino.string());
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("fora da pasta de destino"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(fs::exists(fora / "novo.txt"));
    // Following either link to this file would have replaced the text with "x".
    EXPECT_EQ(runtime::read_file_bytes(fora / "alvo.txt"), "original");
}

namespace {

// The access date is the server's: the fixture gives the library a database.
class AcessoFormulario : public ErpBase {
protected:
    // The base set-up comes first because the date query at the end needs its database. The
    // process then moves into bin, so the log one folder up falls inside the temporary folder.
    void SetUp() override
    {
        ErpBase::SetUp();
        fs::create_directories(atual);
        anterior = fs::current_path();
        fs::current_path(atual);
        DadosUsuario.SalvaFormulario = true;
        DadosEmpresa.CNPJ = "12345678000199";
        CodigoSoftware = 7;
        hoje = db.scalar("select to_char(current_date, 'YYYY-MM-DD')");
    }
    void TearDown() override
    {
        // Goes back before tmp is destroyed, so the process is not left standing in a deleted
        // folder.
        fs::current_path(anterior);
        CodigoSoftware = 0;
        ErpBase::TearDown();
    }
    std::string log() const { return runtime::read_file_bytes(pasta_de(tmp) / "AcessosFormulario.txt"); }

    QTemporaryDir tmp;
    fs::path atual = pasta_de(tmp) / "bin";
    fs::path anterior;
    std::string hoje;
};

}  // namespace

TEST_F(AcessoFormulario, AppendsOneJsonObjectPerOpeningOneFolderUp)
{
    GravaAcessoFormulario("TFrmCadastroCliente", "FrmCadastroCliente");
    GravaAcessoFormulario("TFrmPedido", "FrmPedido");
    // Lines end in CRLF, and the comma opens the second line instead of closing the first. A line
    // can thus be appended without touching earlier ones. The time part is a fixed midnight.
    EXPECT_EQ(log(),
              "{\"cnpj\":\"12345678000199\",\"formulario\":\"FrmCadastroCliente\",\"software\":7,"
              "\"data\":\"" + hoje + "T00:00:00.000Z\"}\r\n"
              ",{\"cnpj\":\"12345678000199\",\"formulario\":\"FrmPedido\",\"software\":7,"
              "\"data\":\"" + hoje + "T00:00:00.000Z\"}\r\n");
}

TEST_F(AcessoFormulario, ADatabaseFailureWritesNothingAndNeverStopsTheForm)
{
    // Without a default connection the access date can't be obtained, and the opening must then be
    // dropped rather than logged without a date.
    TConnectionManager::SetDefault(nullptr);
    EXPECT_NO_THROW(GravaAcessoFormulario("TFrmPedido", "FrmPedido"));
    EXPECT_FALSE(fs::exists(pasta_de(tmp) / "AcessosFormulario.txt"));
}

TEST_F(AcessoFormulario, SkipsListedFormsAndUsersWithoutTheFlag)
{
    // The class name comes in capitals here, unlike in the other calls, and must be skipped all
    // the same.
    GravaAcessoFormulario("TFRMSELECAOEMPRESA", "FrmSelecaoEmpresa");
    GravaAcessoFormulario("TFrmPreviewRelatorioNF", "FrmPreviewRelatorioNF");
    EXPECT_FALSE(fs::exists(pasta_de(tmp) / "AcessosFormulario.txt"));
    // The same call writes a line in other tests, so the flag alone makes the difference here.
    DadosUsuario.SalvaFormulario = false;
    GravaAcessoFormulario("TFrmPedido", "FrmPedido");
    EXPECT_FALSE(fs::exists(pasta_de(tmp) / "AcessosFormulario.txt"));
}

TEST_F(AcessoFormulario, AnEmptyFirstLineTakesNoComma)
{
    // The file exists but is empty. The comma has to depend on what the file holds, not on whether
    // it is there.
    runtime::write_file_bytes(pasta_de(tmp) / "AcessosFormulario.txt", "");
    GravaAcessoFormulario("TFrmPedido", "FrmPedido");
    EXPECT_EQ(log().substr(0, 2), "{\"");
}

TEST_F(AcessoFormulario, AFileThatCannotBeWrittenNeverStopsTheForm)
{
    fs::create_directories(pasta_de(tmp) / "AcessosFormulario.txt");  // a folder in its place
    EXPECT_NO_THROW(GravaAcessoFormulario("TFrmPedido", "FrmPedido"));
}

TEST(InicioTkBibl, RemembersTheProgramFolderWithATrailingSeparator)
{
    QTemporaryDir tmp;
    // The folder must be set before the start-up runs, since the start-up fills
    // DiretorioExecutavel from it. The second run below also moves that global off the temporary
    // folder.
    runtime::set_program_folder(pasta_de(tmp));
    base::run_tkbibl_start_up();
    EXPECT_EQ(DiretorioExecutavel, pasta_de(tmp).string() + "/");
    runtime::set_program_folder({});
    base::run_tkbibl_start_up();
    EXPECT_EQ(DiretorioExecutavel, runtime::program_folder().string() + "/");
    EXPECT_EQ(ObtemVersaoSistema(), runtime::file_version_text());
}

TEST_F(AcessoFormulario, AnOutsidersOwnFileAtItsNameIsReplacedNeverReadOrAddedTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant as another user";
    // A sticky folder everyone may write, and an outsider's own file there, for the outsider alone.
    const fs::path pasta = pasta_de(tmp), arquivo = pasta / "AcessosFormulario.txt";
    // QTemporaryDir creates a folder for its owner alone, so it has to be opened before another
    // user can create a file in it.
    ASSERT_EQ(::chmod(pasta.c_str(), 01777), 0);
    ASSERT_EQ(test_support::as_user(5331, 5331, 5331, [&] {
                  ::umask(022);
                  std::ofstream(arquivo) << "segredo do outro\n";
                  return 0;
              }),
              0);
    GravaAcessoFormulario("TFrmPedido", "FrmPedido");
    struct stat st{};
    // lstat looks at the name itself and does not follow a link, so the owner checked next is that
    // of the entry in this folder.
    ASSERT_EQ(::lstat(arquivo.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    // Its first line was not taken for the program's: no comma before the only line.
    EXPECT_EQ(log(), "{\"cnpj\":\"12345678000199\",\"formulario\":\"FrmPedido\",\"software\":7,"
                     "\"data\":\"" + hoje + "T00:00:00.000Z\"}\r\n");
}
