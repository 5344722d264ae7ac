// The host operations: plug-in look-up, messages, saving and loading files, return detection.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/dialogs.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/collection/test_plugins.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/mensagem.h"

namespace fs = std::filesystem;

namespace {

// Writes the bytes as they are given, so each test decides the line breaks and the encoding.
void grava(const std::string& nome, const std::string& bytes)
{
    runtime::write_file_bytes(nome, bytes);
}

// A line of that many characters with the given texts at their positions.
std::string linha(int tamanho, std::initializer_list<std::pair<int, std::string>> partes = {})
{
    // The line is built in code points, so positions count characters: with UTF-8 bytes, the
    // two-byte Ç would shift the fields after it.
    std::u32string l(tamanho, U' ');
    for (const auto& [pos, texto] : partes) {
        const std::u32string t = runtime::utf8_decode(texto);
        // Positions count from 1. The text replaces as many blanks as it has characters, which
        // keeps the length as long as it ends within the line.
        l.replace(pos - 1, t.size(), t);
    }
    return runtime::utf8_encode(l);
}

using test_support::mensagem;

// Runs the host against test plug-ins. Bank 902 follows the script in roteiro(), which says what
// it returns, writes or raises and records what it was asked to do; 903 has a class without the
// operations, and 899 has no class.
class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_test_plugins();
        // The script is shared by all tests, so it's put back to its defaults here; otherwise a
        // failure or a result set by one test would carry into the next.
        roteiro() = roteiro_902();
    }
    void com_titulo(TgbCobranca& run, const std::string& banco)
    {
        TgbTitulo t;
        t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
        run.Titulos.Add(t);
    }
    void com_cheque(TgbCobranca& run, const std::string& banco)
    {
        TgbCheque c;
        c.Cedente.ContaBancaria.Banco.SetCodigo(banco);
        run.Cheques.Add(c);
    }

    // A member, so each test works in a folder of its own.
    pasta_temporaria pasta{"gbhost"};
};

}  // namespace

TEST(ClassRegistry, ClassesIgnoreCaseOperationsDoNot)
{
    register_test_plugins();
    const auto* c = runtime::FindClass("tgbbanco901");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, runtime::FindClass("TGBBANCO901"));
    EXPECT_EQ(c->name(), "TgbBanco901");
    EXPECT_NE(c->method<gb_op_nome>("GetNomeBanco"), nullptr);
    // An operation that isn't found gives null, which the host can turn into a message.
    EXPECT_EQ(c->method<gb_op_nome>("getnomebanco"), nullptr);
    // The name exists but was registered with another signature. That raises instead of giving
    // null, since calling through the wrong pointer type would be undefined.
    EXPECT_THROW(c->method<gb_op_gerar>("GetNomeBanco"), std::logic_error);
    EXPECT_EQ(runtime::FindClass("TgbBanco899"), nullptr);
    // Registered once: a second registration keeps the first.
    EXPECT_FALSE(runtime::RegisterClass<gb_plugin>("TGBBANCO901", {}));
    EXPECT_NE(runtime::FindClass("TgbBanco901")->method<gb_op_nome>("GetNomeBanco"), nullptr);
}

// Nothing is set in the run, not even a bank or a file name, so the messages must come from the
// check for an empty list.
TEST_F(Host, EmptyRunsFailBeforeAnyLookUp)
{
    TgbCobranca run;
    EXPECT_EQ(mensagem([&] { run.GerarRemessa(); }),
              "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    EXPECT_EQ(mensagem([&] { run.GerarPagamento(); }),
              "Não há títulos para gerar arquivo pagamento. A coleção de títulos está vazia");
    EXPECT_EQ(mensagem([&] { run.GerarPagtoDarf(); }),
              "Não há títulos para gerar arquivo Darf. A coleção de títulos está vazia");
    EXPECT_EQ(mensagem([&] { run.GerarDepCheque(); }),
              "Não há cheques para gerar arquivo de depósito. A coleção de cheques está vazia.");
    // The movement is still the initial one: a run that fails here hasn't been turned into a
    // remittance.
    EXPECT_EQ(run.TipoMovimento, tmRetorno);
    EXPECT_EQ(roteiro().operacao, "");
}

// Pairs a bank without a class with one that has a class but lacks the operation, for each way
// into the host. An empty code is reported as 000.
TEST_F(Host, MissingClassesAndOperationsNameTheBank)
{
    const struct {
        const char* banco;
        int operacao;  // 0 remessa, 1 pagamento, 2 depósito, 3 nome, 4 dígito, 5 código de barras
        const char* esperado;
    } casos[] = {
        {"899", 0, "Processamento de arquivos remessa / retorno para o banco 899 não está disponível"},
        {"903", 0, "A geração de arquivo remessa para o banco 903 não está disponível"},
        {"899", 1, "Processamento de arquivos remessa pagamentos / retorno para o banco 899 não está disponível"},
        {"903", 1, "A geração de arquivo de pagamentos não está disponível"},
        {"899", 2, "Processamento de arquivos remessa depósito / retorno para o banco 899 não está disponível"},
        {"903", 2, "A geração de arquivo de depósitos não está disponível"},
        {"899", 3, "O banco 899 não está disponível"},
        {"", 3, "O banco 000 não está disponível"},
        {"903", 3, "O nome do banco 903 não está disponível"},
        {"899", 4, "Os boletos para o banco 899 não estão disponíveis"},
        {"903", 4, "O cálculo do dígito do nosso número para o banco 903 não está disponível"},
        {"899", 5, "Os boletos para o banco 899 não estão disponíveis"},
        {"903", 5, "A geração de código de barras para títulos do banco 903 não está disponível"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.banco << " " << c.operacao);
        TgbCobranca run;
        // Set for each case so that the last check has a name to look for: a failed look-up must
        // not leave a file.
        run.NomeArquivo = pasta / "saida.txt";
        com_titulo(run, c.banco);
        com_cheque(run, c.banco);
        // The title stays in the run's list, and cases 3 to 5 start from it instead of from the
        // run.
        const TgbTitulo& t = run.Titulos[0];
        std::string m;
        switch (c.operacao) {
        case 0: m = mensagem([&] { run.GerarRemessa(); }); break;
        case 1: m = mensagem([&] { run.GerarPagamento(); }); break;
        case 2: m = mensagem([&] { run.GerarDepCheque(); }); break;
        case 3: m = mensagem([&] { t.Cedente.ContaBancaria.Banco.Nome(); }); break;
        case 4: m = mensagem([&] { t.DigitoNossoNumero(); }); break;
        case 5: m = mensagem([&] { t.CodigoBarra(); }); break;
        }
        EXPECT_EQ(m, c.esperado);
        EXPECT_FALSE(fs::exists(run.NomeArquivo));
    }
}

TEST_F(Host, GerarRemessaRunsThePluginAndSavesOnlyOnTrue)
{
    TgbCobranca run;
    run.NomeArquivo = pasta / "remessa.txt";
    // Starts from a return movement, even a test one, to show that it becomes tmRemessa; only
    // tmRemessaTeste is kept.
    run.TipoMovimento = tmRetornoTeste;
    com_titulo(run, "902");
    roteiro().linhas = {"A", "", "ação"};
    EXPECT_TRUE(run.GerarRemessa());
    EXPECT_EQ(run.TipoMovimento, tmRemessa);
    // The file is in Windows-1252, with ç as E7 and ã as E3, and the empty line is kept with its
    // break.
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), "A\r\n\r\na\xE7\xE3o\r\n");
    // The host creates a plug-in object for the operation and has to release it; the counter would
    // show one left over.
    EXPECT_EQ(roteiro().instancias_vivas, 0);

    // A test run stays a test run; false saves nothing.
    fs::remove(run.NomeArquivo);
    run.TipoMovimento = tmRemessaTeste;
    roteiro().resultado = false;
    EXPECT_FALSE(run.GerarRemessa());
    EXPECT_EQ(run.TipoMovimento, tmRemessaTeste);
    EXPECT_FALSE(fs::exists(run.NomeArquivo));
}

// Bank 001 skips blank lines and puts no break after the last one: A, an empty line and B give A,
// CR LF, B. When the skipped line is itself the last, the break after B has already been written.
// Bank 341 keeps blank lines and ends each line with a break. Bank 748 gets é as a question mark.
TEST_F(Host, SavingFollowsTheBanksRule)
{
    const struct {
        const char* banco;
        std::vector<std::string> linhas;
        std::string bytes;
    } casos[] = {
        {"001", {"A", "", "B"}, "A\r\nB"},
        {"001", {"A", "B", " \t"}, "A\r\nB\r\n"},  // the skipped last line leaves the break
        {"001", {"é"}, "\xE9"},
        {"341", {"A", "", "B"}, "A\r\n\r\nB\r\n"},
        {"341", {"é"}, "\xE9\r\n"},
        {"748", {"é", "B"}, "?\r\nB\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.banco);
        TStringList linhas;
        for (const auto& l : c.linhas) linhas.Add(l);
        const std::string nome = pasta / "arquivo.rem";
        SalvarArquivoRemessa(linhas, nome, c.banco);
        EXPECT_EQ(runtime::read_file_bytes(nome), c.bytes);
    }
}

// A file that cannot be saved whole leaves what was there: the earlier file of the name, or no
// file and no new one beside it; the error names the file.
TEST_F(Host, ARemittanceThatCannotBeSavedWholeLeavesTheEarlierFile)
{
    TgbCobranca run;
    com_titulo(run, "902");
    // 8000 characters exceed the limit of 4096 bytes set below, so the write breaks off inside the
    // first line.
    roteiro().linhas = {std::string(8000, 'A'), "B"};
    for (const bool pasta_no_nome : {false, true}) {
        SCOPED_TRACE(pasta_no_nome);
        pasta_temporaria dir("gbhost_save");
        run.NomeArquivo = dir / "remessa.rem";
        if (pasta_no_nome)
            fs::create_directories(dir / "remessa.rem/dentro");
        else
            grava(run.NomeArquivo, "anterior\r\n");
        std::string erro;
        {
            // The disk fills up part-way, or the name cannot be renamed over.
            std::unique_ptr<test_support::file_size_limit> limite;
            // Held by pointer because only one case needs it. The limit ends with this block,
            // before the checks below read the files.
            if (!pasta_no_nome) limite = std::make_unique<test_support::file_size_limit>(4096);
            erro = mensagem([&] { run.GerarRemessa(); });
        }
        EXPECT_NE(erro.find("\"" + run.NomeArquivo + "\""), std::string::npos) << erro;
        if (pasta_no_nome)
            EXPECT_TRUE(fs::is_directory(dir / "remessa.rem/dentro"));
        else
            EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), "anterior\r\n");
        // One entry means only what was there before, without a temporary file left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / ""), fs::directory_iterator()), 1);
    }
}

// Six versions of the same three lines have to reach the plug-in as the same UTF-8 text.
TEST_F(Host, ReturnFilesLoadTheSameLinesWhateverTheirEncodingAndEnds)
{
    // 902 at position 1 names the bank and 2 at position 143 marks a return; both are needed for
    // the host to accept the 240 characters.
    const std::string l1 = linha(240, {{1, "902"}, {143, "2"}, {20, "JOSE"}});
    const std::string l2 = "segunda";
    const std::string l3 = "última";
    const std::string ansi1 = runtime::utf8_to_cp1252(l1), ansi3 = runtime::utf8_to_cp1252(l3);
    auto utf16 = [](const std::string& utf8) {
        // FF FE is the byte order mark of little-endian UTF-16, so the low byte goes first. One
        // unit per character is enough for the letters used here.
        std::string b = "\xFF\xFE";
        for (char32_t c : runtime::utf8_decode(utf8)) {
            b += static_cast<char>(c & 0xFF);
            b += static_cast<char>(c >> 8);
        }
        return b;
    };
    // In order: CR LF without a final break, LF, CR, CR CR LF, then UTF-8 and UTF-16 with their
    // marks. The first four are in Windows-1252, where the accent of the third line is a single
    // byte.
    const std::string arquivos[] = {
        ansi1 + "\r\n" + l2 + "\r\n" + ansi3,
        ansi1 + "\n" + l2 + "\n" + ansi3 + "\n",
        ansi1 + "\r" + l2 + "\r" + ansi3 + "\r\n",
        ansi1 + "\r\r\n" + l2 + "\r\r\n" + ansi3 + "\r\r\n",
        "\xEF\xBB\xBF" + l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n",
        utf16(l1 + "\r\n" + l2 + "\r\n" + l3 + "\r\n"),
    };
    for (const auto& bytes : arquivos) {
        TgbCobranca run;
        run.NomeArquivo = pasta / "retorno.ret";
        grava(run.NomeArquivo, bytes);
        // Emptied so that lines recorded in the round before can't satisfy the checks.
        roteiro().lidas.Clear();
        EXPECT_TRUE(run.LerRetorno());
        ASSERT_EQ(roteiro().lidas.Count(), 3);
        EXPECT_EQ(roteiro().lidas[0], l1);
        EXPECT_EQ(roteiro().lidas[1], l2);
        EXPECT_EQ(roteiro().lidas[2], l3);
        EXPECT_EQ(run.LayoutArquivo, laCNAB240);
        EXPECT_EQ(run.TipoMovimento, tmRetorno);
    }
}

// The length of the first line selects the layout, and the header then has to prove that the file
// is a return. Only after that is the bank looked up, so a message about a missing bank also shows
// that the header was accepted.
TEST_F(Host, LerRetornoDecidesLayoutAndBankFromTheFirstLine)
{
    const std::string cnab240 = " não é um arquivo de retorno de cobrança com layout CNAB240";
    const std::string cnab400 = " não é um arquivo de retorno de cobrança com layout CNAB400";
    const struct {
        std::string primeira;
        std::string vinculado;
        TLayoutArquivo layout;
        std::string erro;  // after the file name when it begins with a blank; "" accepted
    } casos[] = {
        {linha(240, {{1, "902"}, {143, "2"}}), "", laCNAB240, ""},
        {linha(240, {{1, "902"}, {143, "1"}}), "", laCNAB240, cnab240},
        {linha(240, {{1, "756"}, {143, "1"}}), "", laCNAB240, cnab240},
        {linha(240, {{1, "756"}, {143, "1"}}), "bb",  laCNAB240,
         "Processamento de arquivos remessa / retorno para o banco 756 não está disponível"},
        {linha(240, {{1, "903"}, {143, "2"}}), "", laCNAB240,
         "O processamento de arquivo retorno do banco 903 não está disponível"},
        {linha(400, {{1, "02RETORNO01COBRANÇA"}, {77, "902"}}), "", laCNAB400, ""},
        {linha(400, {{1, "02RETORNO04EMPRESTIMO"}, {77, "902"}}), "", laCNAB400, ""},
        {linha(400, {{1, "02RETORNO01FATURIZACAO"}, {77, "902"}}), "", laCNAB400, ""},
        {linha(400, {{1, "02retorno01cobranca"}, {77, "902"}}), "", laCNAB400, cnab400},
        {linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "899"}}), "", laCNAB400,
         "Processamento de arquivos remessa / retorno para o banco 899 não está disponível"},
        {linha(239, {{1, "902"}, {143, "2"}}), "", laOutro,
         " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.primeira.substr(0, 22));
        // The expected text says the class is missing, so the case only makes sense when bank 756
        // isn't linked into the test program.
        if (!c.vinculado.empty() && runtime::FindClass("TgbBanco756")) continue;
        TgbCobranca run;
        // A layout none of the cases expects, so the value checked at the end must have been
        // written by the reader.
        run.LayoutArquivo = laCNAB444;
        run.CobrancaBancoVinculado = c.vinculado;
        run.NomeArquivo = pasta / "retorno.ret";
        // Ç becomes one byte here, which keeps a line of 400 characters at 400 bytes in the file.
        grava(run.NomeArquivo, runtime::utf8_to_cp1252(c.primeira) + "\r\nx\r\ny\r\n");
        // The inner check is reached only when LerRetorno comes back; after an exception the
        // message alone is compared.
        const std::string m = mensagem([&] { EXPECT_TRUE(run.LerRetorno()); });
        const std::string esperado =
            c.erro.empty() || c.erro[0] != ' ' ? c.erro : run.NomeArquivo + c.erro;
        EXPECT_EQ(m, esperado);
        EXPECT_EQ(run.LayoutArquivo, c.layout);
    }

    // The factoring layout, "000", is bank 999's.
    if (!runtime::FindClass("TgbBanco999")) {
        TgbCobranca run;
        run.NomeArquivo = pasta / "retorno.ret";
        grava(run.NomeArquivo, linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "000"}}) + "\nx\ny");
        EXPECT_EQ(mensagem([&] { run.LerRetorno(); }),
                  "Processamento de arquivos remessa / retorno para o banco 999 não está disponível");
    }
}

TEST_F(Host, ReturnReadersGiveThePluginsResultAndNeverAHalfReadRun)
{
    TgbCobranca run;
    run.NomeArquivo = pasta / "nao_existe.ret";
    // Put in before the call, so an empty list afterwards shows that the reader cleared it even
    // though the file doesn't exist.
    com_titulo(run, "902");
    EXPECT_EQ(mensagem([&] { run.LerRetorno(); }),
              "O arquivo " + run.NomeArquivo + " não foi localizado");
    EXPECT_EQ(run.Titulos.Count(), 0);

    // Two lines: false, nothing else.
    com_titulo(run, "902");
    run.NomeArquivo = pasta / "curto.ret";
    // A header and a trailer have no detail between them. The host needs three lines and answers
    // false without calling the plug-in, though the old titles are still dropped.
    grava(run.NomeArquivo, linha(240, {{1, "902"}, {143, "2"}}) + "\r\ntrailer\r\n");
    EXPECT_FALSE(run.LerRetorno());
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(roteiro().operacao, "");

    run.NomeArquivo = pasta / "retorno.ret";
    grava(run.NomeArquivo, linha(240, {{1, "902"}, {143, "2"}}) + "\nx\ny");
    roteiro().resultado = false;
    EXPECT_FALSE(run.LerRetorno());

    // The plug-in now adds two titles and then raises. The host has to empty the list again, so
    // the caller never sees half a file, and still release the plug-in.
    roteiro().titulos_antes_de_falhar = 2;
    EXPECT_EQ(mensagem([&] { run.LerRetorno(); }), "falha do leitor 902");
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(roteiro().instancias_vivas, 0);

    // The same for payments and cheques.
    grava(run.NomeArquivo, linha(240, {{1, "902"}, {143, "2"}}) + "\nx\ny");
    EXPECT_EQ(mensagem([&] { run.LerRetPgto(); }), "falha do leitor 902");
    EXPECT_EQ(run.Titulos.Count(), 0);
    EXPECT_EQ(mensagem([&] { run.LerRetCheques(); }), "falha do leitor 902");
    EXPECT_EQ(run.Cheques.Count(), 0);
    // -1 turns the failure off. The result is still false from above, so the payment and cheque
    // readers pass that on first, and true after the next change.
    roteiro().titulos_antes_de_falhar = -1;
    EXPECT_FALSE(run.LerRetPgto());
    EXPECT_FALSE(run.LerRetCheques());
    roteiro().resultado = true;
    EXPECT_TRUE(run.LerRetPgto());
    EXPECT_TRUE(run.LerRetCheques());
}

// Each length has its own mark: 2 at position 143 for 240, A at position 1 for 350, 2 at position
// 2 for 400 and 2 at position 68 for 500. The movement changes only once that mark is found, so a
// refused header leaves tmRetorno, while a missing bank already shows tmRetPagto.
TEST_F(Host, LerRetPgtoDecidesByLength)
{
    const struct {
        std::string primeira;
        TLayoutArquivo layout;
        TTipoMovimento movimento;
        std::string erro;  // "false": returns false without a message
    } casos[] = {
        {linha(240, {{1, "902"}, {143, "2"}}), laCNAB240, tmRetPagto, ""},
        {linha(240, {{1, "902"}, {143, "1"}}), laCNAB240, tmRetorno,
         " não é um arquivo de retorno de pagamento com layout CNAB240"},
        {linha(240, {{1, "899"}, {143, "2"}}), laCNAB240, tmRetPagto,
         "Processamento de arquivos remessa / retorno para o banco 899 não está disponível"},
        {linha(350, {{1, "A"}}), laDARF350, TmRetDarf, ""},
        {linha(350, {{1, "B"}}), laDARF350, tmRetorno,
         " não é um arquivo de retorno de pagamento darf "},
        {linha(400, {{2, "2"}, {77, "902"}}), laCNAB400, tmRetPagto, ""},
        {linha(400, {{2, "2"}, {77, "899"}}), laCNAB400, tmRetPagto, "false"},
        {linha(400, {{2, "2"}, {77, "903"}}), laCNAB400, tmRetPagto,
         "O processamento de arquivo retorno do banco 903 não está disponível"},
        {linha(400, {{2, "1"}, {77, "902"}}), laCNAB400, tmRetorno,
         " não é um arquivo de retorno de pagamento com layout CNAB400"},
        {linha(500, {{68, "2"}}), laCNAB500, tmRetPagto, ""},
        {linha(500, {{68, "3"}}), laCNAB500, tmRetorno,
         " não é um arquivo de retorno de pagamento com layout CNAB500"},
        {linha(444), laOutro, tmRetorno,
         " não é um arquivo de retorno de pagamento com layout CNAB240 ou CNAB400"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.primeira.size() << " " << c.erro);
        // A new run for each case, so the movement starts at tmRetorno and a refused file can be
        // seen to leave it there.
        TgbCobranca run;
        run.NomeArquivo = pasta / "pagto.ret";
        grava(run.NomeArquivo, c.primeira + "\r\nx\r\ny\r\n");
        bool resultado = false;
        const std::string m = mensagem([&] { resultado = run.LerRetPgto(); });
        // The word false is a marker in the table, not a message: the call must return false and
        // raise nothing.
        if (c.erro == "false") {
            EXPECT_EQ(m, "");
            EXPECT_FALSE(resultado);
        } else {
            EXPECT_EQ(m, c.erro.empty() || c.erro[0] != ' ' ? c.erro : run.NomeArquivo + c.erro);
            if (c.erro.empty()) {
                EXPECT_EQ(roteiro().operacao, "LerRetpagto");
            }
        }
        EXPECT_EQ(run.LayoutArquivo, c.layout);
        EXPECT_EQ(run.TipoMovimento, c.movimento);
    }
}

// In the 160 layout a header with bank 000 says nothing, and the code is then taken from position
// 56 of the second line: 237 is found, 341 is not. A line of 400 characters gets the CNAB 240
// message but leaves laOutro.
TEST_F(Host, LerRetChequesDecidesByLength)
{
    const std::string cheque240 =
        " não é um arquivo de retorno de custodia de cheques com layout CNAB240";
    const struct {
        std::string primeira;
        std::string segunda;
        TLayoutArquivo layout;
        std::string erro;
    } casos[] = {
        {linha(160, {{1, "902"}}), "x", laCNAB160, ""},
        {linha(160, {{1, "000"}}), linha(160, {{56, "237"}}), laCNAB160, ""},
        {linha(160, {{1, "000"}}), linha(160, {{56, "341"}}), laCNAB160,
         "Processamento de arquivos remessa / retorno para o banco 341 não está disponível"},
        {linha(160, {{1, "903"}}), "x", laCNAB160,
         "O processamento de arquivo retorno do banco 903 não está disponível"},
        {linha(240, {{1, "902"}, {143, "2"}}), "x", laCNAB240, ""},
        {linha(240, {{1, "902"}, {143, "1"}}), "x", laCNAB240, cheque240},
        {linha(400), "x", laOutro, cheque240},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.primeira.substr(0, 3) + " " + std::to_string(c.primeira.size()));
        TgbCobranca run;
        run.NomeArquivo = pasta / "cheques.ret";
        // The second line is part of the case, because the 160 layout may need it to find the
        // bank.
        grava(run.NomeArquivo, c.primeira + "\r\n" + c.segunda + "\r\ny\r\n");
        const std::string m = mensagem([&] { EXPECT_TRUE(run.LerRetCheques()); });
        EXPECT_EQ(m, c.erro.empty() || c.erro[0] != ' ' ? c.erro : run.NomeArquivo + c.erro);
        EXPECT_EQ(run.LayoutArquivo, c.layout);
        // The movement is checked only for accepted files; the table says nothing about it for the
        // others.
        if (c.erro.empty()) {
            EXPECT_EQ(run.TipoMovimento, tmRetCheque);
        }
    }
}

// Unlike a collection file for bank 001, a payment file keeps its empty lines and ends each one
// with a break.
TEST_F(Host, PaymentWritersSaveEveryLineWithItsBreak)
{
    TgbCobranca run;
    run.NomeArquivo = pasta / "pagto.rem";
    com_titulo(run, "902");
    roteiro().linhas = {"A", "", "B"};
    run.TipoMovimento = tmRemessaTeste;
    EXPECT_TRUE(run.GerarPagamento());
    EXPECT_EQ(run.TipoMovimento, tmRemessaTeste);
    EXPECT_EQ(roteiro().operacao, "GerarPagto");
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), "A\r\n\r\nB\r\n");

    // A tax-guide run is never a test run.
    fs::remove(run.NomeArquivo);
    EXPECT_TRUE(run.GerarPagtoDarf());
    // The run came in as tmRemessaTeste, which GerarPagamento kept; the tax guide replaces it.
    EXPECT_EQ(run.TipoMovimento, tmremPagto);
    EXPECT_EQ(roteiro().operacao, "GerarDarf");
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), "A\r\n\r\nB\r\n");
}

TEST_F(Host, GerarDepChequeWarnsWhenThePluginRenamedTheFile)
{
    // Takes the place of the real message boxes while it lives and records each request, so the
    // test needs nobody to press a button.
    runtime::scripted_dialogs dialogos;
    TgbCobranca run;
    run.NomeArquivo = pasta / "deposito.rem";
    com_cheque(run, "902");
    roteiro().linhas = {"L1"};
    EXPECT_TRUE(run.GerarDepCheque());
    EXPECT_EQ(run.TipoMovimento, tmRemCheque);
    EXPECT_EQ(runtime::read_file_bytes(run.NomeArquivo), "L1\r\n");
    // The plug-in kept the name, so there is nothing to warn about.
    EXPECT_TRUE(dialogos.requests().empty());

    // Renamed, even with nothing to save.
    roteiro().resultado = false;
    roteiro().novo_nome = pasta / "CB0101A1.REM";
    run.NomeArquivo = pasta / "deposito2.rem";
    EXPECT_FALSE(run.GerarDepCheque());
    EXPECT_FALSE(fs::exists(roteiro().novo_nome));
    // Only the second call should have asked for a dialog, hence exactly one request.
    const auto pedidos = dialogos.requests();
    ASSERT_EQ(pedidos.size(), 1u);
    const auto& aviso = pedidos[0];
    EXPECT_EQ(aviso.icon, runtime::dialog_icon::warning);
    EXPECT_EQ(aviso.buttons, runtime::dialog_buttons::ok);
    // Both names are shown without their folder.
    EXPECT_EQ(aviso.text,
              "Houve alteração no nome do arquivo para atender ao Layout especificado.\r\n"
              "Nome Escolhido : deposito2.rem\r\nNome Alterado : CB0101A1.REM");
}

TEST_F(Host, BankNameAndOurNumberDigitComeFromThePlugin)
{
    TgbBanco b;
    b.SetCodigo("901");
    EXPECT_EQ(b.Nome(), "BANCO DE TESTE");
    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("901");
    t.NossoNumero = "237";
    // The plug-in pads the number to 11 digits before the modulo 11 sum, so the expected value is
    // computed on 00000000237.
    EXPECT_EQ(t.DigitoNossoNumero(), CalcularModulo11("00000000237", 9, false));
}

TEST_F(Host, BarCodeIsBankCurrencyDigitFactorValueAndFreeField)
{
    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("901");
    // The due date factor counts the days from 7 October 1997, and this date is day 1000, the
    // first factor with four digits.
    t.DataVencimento = EncodeDate(2000, 7, 3);
    t.ValorDocumento = Currency::from_cents(12345);
    t.Cedente.CodigoCedente = "7654321";
    // A check digit of 0 becomes 1: look for a title whose code has it.
    bool viu_zero = false;
    // Forty numbers change only the free field, and with it the check digit, so that a digit of 0
    // is likely to turn up.
    for (int n = 1; n <= 40; ++n) {
        t.NossoNumero = std::to_string(n);
        const auto codbar = t.CodigoBarra();
        // The free field: 15 zeros, the number in two digits and the beneficiary's code in eight
        // make 25.
        const std::string livre = "000000000000000" + PreencherCampo(t.NossoNumero, 2, false, '0') +
                                  "07654321";
        ASSERT_EQ(codbar->Codigo.size(), 44u);
        EXPECT_EQ(codbar->Codigo.substr(0, 4), "9019");
        // Factor 1000 followed by 123.45 in cents over ten digits.
        EXPECT_EQ(codbar->Codigo.substr(5, 14), "10000000012345");
        EXPECT_EQ(codbar->Codigo.substr(19), livre);
        // The digit at position 5 covers the other 43, so it's taken out before the sum is
        // repeated.
        const std::string sem_digito = codbar->Codigo.substr(0, 4) + codbar->Codigo.substr(5);
        const std::string dv = CalcularModulo11(sem_digito, 9, false);
        EXPECT_EQ(codbar->Codigo.substr(4, 1), dv == "0" ? "1" : dv);
        viu_zero = viu_zero || dv == "0";
    }
    // Without this the test could pass without meeting the one case where the digit is changed.
    EXPECT_TRUE(viu_zero);
}

TEST(TgbCobCodBar, TypedLineOfTheExampleCode)
{
    TgbCobCodBar c;
    c.Codigo = "00191100000000123451234567890112341234567818";
    // The free field is split 5, 10 and 10. The first group is 0019 and 12345; doubling every
    // second digit from the right and adding the digits gives 26, so 4 completes it to 30. The
    // other two groups both add up to 46 and also get 4. The code's own digit 1 follows, then
    // factor and value.
    EXPECT_EQ(c.LinhaDigitavel(), "00191.23454 67890.112344 12345.678184 1 10000000012345");
}

TEST(TgbCobCodBar, BarsAreInterleavedTwoOfFive)
{
    TgbCobCodBar c;
    // The first four narrow elements are the start and 100 is the stop. Between them each pair of
    // digits gives ten elements, the first digit in the bars and the second in the spaces.
    c.Codigo = "12";
    // 1 = 10001 (bars), 2 = 01001 (spaces): 1 0, 0 1, 0 0, 0 0, 1 1.
    EXPECT_EQ(c.GerarBarras(), "0000" "1001000011" "100");
    // Pairs need an even count, so 123 is coded as 0123.
    c.Codigo = "123";
    EXPECT_EQ(c.GerarBarras(), "0000" "0100101001" "0111000010" "100");  // 0 1, then 2 3
    // The last text is made of Arabic-Indic digits: digits to Unicode, but without a bar pattern
    // here. One bad character spoils the whole code.
    for (const char* ruim : {"12a4", "1 2", "١٢"}) {
        c.Codigo = ruim;
        EXPECT_EQ(c.GerarBarras(), "Erro");
    }
}

TEST(TgbCobCodBar, PictureFollowsTheBarPattern)
{
    TgbCobCodBar c;
    c.Codigo = "00191100000000123451234567890112341234567818";
    const std::string barras = c.GerarBarras();
    int largura = 0;
    // A narrow element is one pixel and a wide one three. Each of the 22 pairs has four wide and
    // six narrow, 18 pixels; with 4 for the start and 5 for the stop the picture is 405 wide.
    for (char e : barras) largura += e == '0' ? 1 : 3;
    const QImage img = c.Imagem();
    EXPECT_EQ(img.height(), 50);
    EXPECT_EQ(img.width(), largura);
    // Walk the elements: black at odd positions, white at even, each as wide as it says.
    int x = 0;
    for (std::size_t i = 0; i < barras.size(); ++i) {
        const int w = barras[i] == '0' ? 1 : 3;
        // i counts from 0, so even values are the bars. The pattern has 227 elements, an odd
        // count, and so both starts and ends in black.
        const QRgb esperado = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int k = 0; k < w; ++k, ++x) {
            // The mask drops the alpha byte and compares colour only. The top and bottom rows are
            // checked because a bar runs the full height.
            ASSERT_EQ(img.pixel(x, 0) & 0xFFFFFF, esperado & 0xFFFFFF) << x;
            ASSERT_EQ(img.pixel(x, 49) & 0xFFFFFF, esperado & 0xFFFFFF) << x;
        }
    }

    // A code that can't be drawn still gives a picture of the usual height, so a caller always has
    // an image to place.
    c.Codigo = "1x";
    const QImage erro = c.Imagem();
    EXPECT_EQ(erro.height(), 50);
    EXPECT_GT(erro.width(), 0);  // wide enough to show the word
}

// A plain ASCII file is split by the host itself: the same lines as the list's own split.
TEST_F(Host, AsciiReturnFilesSplitLikeTheList)
{
    const std::string l1 = linha(240, {{1, "902"}, {143, "2"}});
    // The last kind, LF CR, is tricky when doubled: LF CR LF CR has a CR LF in its middle. How
    // many lines that makes is left to TStringList; the host only has to agree.
    for (const std::string fim : {"\r\n", "\n", "\r", "\r\r\n", "\n\r"}) {
        for (const bool quebra_final : {true, false}) {
            // The doubled break puts an empty line in the middle, which must reach the plug-in and
            // not be dropped.
            std::string bytes = l1 + fim + "segunda" + fim + fim + "x" + fim + "y";
            if (quebra_final) bytes += fim;
            TgbCobranca run;
            run.NomeArquivo = pasta / "retorno.ret";
            grava(run.NomeArquivo, bytes);
            roteiro().lidas.Clear();
            EXPECT_TRUE(run.LerRetorno());
            // CR CR LF is one line break, as CR LF.
            std::string como_crlf = bytes;
            // Takes one CR out of each CR CR LF until none is left, since the list's own split
            // would see an extra line there. Each pass shortens the text, so the loop ends.
            if (fim == "\r\r\n")
                for (std::size_t p; (p = como_crlf.find("\r\r\n")) != std::string::npos;) como_crlf.erase(p, 1);
            TStringList esperado;
            esperado.Text(como_crlf);
            // Compares the whole lists, so a line too many or too few at the end shows up as well.
            EXPECT_EQ(roteiro().lidas, esperado) << quebra_final;
        }
    }
}
