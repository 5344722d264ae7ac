// The transport start-up: schema tables and installers, the CT-e and MDF-e library objects with
// their issuer, certificates and service status (real PostgreSQL, the tax-authority stand-in,
// the dialog service answering), the unit-code list and the SOAP registrations.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTableWidget>

#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unistd.h>

#include "base/TkBibl.h"
#include "base/uCriptografia.h"
#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/resources.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_database.h"
#include "tests/transport/fiscal_stand_ins.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/cte/uCTe.h"
#include "transport/cte/uListaUnidades.h"
#include "transport/fiscal/certificate.h"
#include "transport/mdfe/uMDFe.h"
#include "transport/reinf/uReinf.h"
#include "transport/uInstalaSchemas.h"

namespace {

namespace fs = std::filesystem;
using runtime::scripted_dialogs;

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string and no
// error, so it is the comparison with the expected content that reports it.
std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The parent folder must exist, because a failed open raises nothing
// here. The temporary stream closes at the end of the statement, so the next line already sees the
// bytes on file.
void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Resources registered at test time live as long as the process.
void embed(const std::string& name, const std::string& type, std::string bytes)
{
    // Deques, because adding at the end leaves the earlier elements where they are, while a vector
    // would move them as it grew. The strings are declared first and so are destroyed after the
    // registrations made from them.
    static std::deque<std::string> kept;
    static std::deque<runtime::resource_registration> registrations;
    kept.push_back(std::move(bytes));
    registrations.emplace_back(name, type, kept.back());
}

// The content is derived from the file name, so a schema written under another one's name is
// noticed: x.xsd holds "<!-- x.xsd -->" and nothing else does.
std::string fake_schema(const std::string& file)
{
    return "<!-- " + file + " -->";
}

// The library's archive format: a zlib stream of a count and, per file, name and bytes.
std::string archive(const std::vector<std::string>& names)
{
    std::string raw;
    // Appends a 32-bit number with its lowest byte first, whatever the machine's own byte order. A
    // count of 89 becomes the bytes 59 00 00 00 in hexadecimal.
    const auto put = [&](std::uint32_t n) {
        for (int i = 0; i < 4; ++i)
            raw.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    };
    // The count comes first, then for every file the length of its name, the name, the length of
    // its content and the content. The lengths are in bytes and must match what follows, since
    // nothing else separates the entries.
    put(static_cast<std::uint32_t>(names.size()));
    for (const auto& n : names) {
        const std::string content = fake_schema(n);
        put(static_cast<std::uint32_t>(n.size()));
        raw += n;
        put(static_cast<std::uint32_t>(content.size()));
        raw += content;
    }
    // One zero byte closes the list after the last content. No length covers it, and it has to be
    // added before the compression.
    raw.push_back('\0');
    return runtime::zlib_compress(raw);
}

// Runs the command through the shell and returns what it prints. Standard error is joined in
// because CMake's plain message() writes there. Lines longer than the buffer arrive in pieces and
// are put together again. If the pipe cannot be opened the result is empty, and the exit status is
// not reported.
std::string command_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe))
        out += buffer.data();
    if (pipe)
        pclose(pipe);
    return out;
}

// The official packages' lists as the build reads them (transport/fiscal/schemas.cmake),
// whether or not this build embeds those packages.
struct package_lists {
    std::vector<std::pair<std::string, std::string>> cte, reinf;
    std::vector<std::string> mdfe;

    std::vector<fiscal::schemas::schema_resource> table(
        const std::vector<std::pair<std::string, std::string>>& pairs) const
    {
        // The entries are made from the c_str() of the pairs, so keep the pairs alive and
        // unchanged while the table is in use. The pairs held by lists() meet this, as they last
        // for the whole process.
        std::vector<fiscal::schemas::schema_resource> t;
        for (const auto& [r, f] : pairs)
            t.push_back({r.c_str(), f.c_str()});
        return t;
    }
};

const package_lists& lists()
{
    // Filled on first use and kept, so CMake runs once per test process and the references handed
    // out stay valid.
    static const package_lists l = [] {
        // The process number in the name keeps test programs that run at the same time from
        // overwriting or removing one another's script.
        const auto script = fs::temp_directory_path() / ("tstart_lists_" + std::to_string(getpid()) + ".cmake");
        // Writes a small CMake script that includes the real list file and prints one line per
        // entry, with its kind and fields parted by bars. ZIP_LISTS walks the resource and file
        // lists in step, so a pair is formed by position and the order of the lists is preserved.
        write(script, "include(" + fiscal_test::schemas_cmake() + ")\n"
                      "foreach(r f IN ZIP_LISTS FISCAL_CTE_RESOURCES FISCAL_CTE_FILES)\n"
                      "  message(\"CTE|${r}|${f}\")\nendforeach()\n"
                      "foreach(r f IN ZIP_LISTS FISCAL_REINF_RESOURCES FISCAL_REINF_FILES)\n"
                      "  message(\"REINF|${r}|${f}\")\nendforeach()\n"
                      "foreach(f IN LISTS FISCAL_MDFE_FILES)\n  message(\"MDFE|${f}\")\nendforeach()\n");
        std::istringstream out(command_output(std::string(CMAKE_COMMAND) + " -P " + script.string()));
        fs::remove(script);
        package_lists p;
        for (std::string line; std::getline(out, line);) {
            // For "CTE|evCancPrestDesacordo|evCancPrestDesacordo.xsd" a is 3 and b is 24, which
            // gives the 20 characters from position 4 as the resource and the rest from 25 as the
            // file. An MDFE line has a single bar, so b is not used there. Other output, such as a
            // CMake warning, matches no kind and is dropped.
            const auto a = line.find('|'), b = line.find('|', a + 1);
            const std::string kind = line.substr(0, a);
            if (kind == "CTE")
                p.cte.emplace_back(line.substr(a + 1, b - a - 1), line.substr(b + 1));
            else if (kind == "REINF")
                p.reinf.emplace_back(line.substr(a + 1, b - a - 1), line.substr(b + 1));
            else if (kind == "MDFE")
                p.mdfe.push_back(line.substr(a + 1));
        }
        return p;
    }();
    return l;
}

// Gives a test its own program folder, named after the test, and makes it the one the program's
// code sees. The installers and the fiscal settings find their paths through it, so tests derived
// from this fixture do not write beside the real program.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fiscal_test::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime::set_program_folder(folder);
    }
    void TearDown() override
    {
        // The program folder is reset before the directory is removed, so the runtime is not left
        // pointing at a path that no longer exists.
        runtime::set_program_folder({});
        fs::remove_all(folder);
    }
    // Counts the direct entries, a subfolder being one of them, without going deeper. A folder
    // that does not exist makes the iterator throw, which fails the test.
    static std::size_t files_in(const fs::path& f)
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(f), fs::directory_iterator()));
    }
    fs::path folder;
};

TEST(SchemaLists, CTeHas124PairsInWriteOrder)
{
    const auto& t = lists().cte;
    ASSERT_EQ(t.size(), 124u);
    // The sampled positions sit where the layouts meet: 34 closes 2.00, 35 opens 3.00, 80 closes
    // it and 81 opens 4.00. A pair added or lost earlier in the list shifts them and is noticed
    // even if the total is corrected.
    const std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> cases = {
        {0, {"CTe_xmldsig", "xmldsig-core-schema_v1.01.xsd"}},
        {1, {"CTe_tiposGeralCTe_v2", "tiposGeralCTe_v2.00.xsd"}},
        {24, {"CTe_cteModalDutoviario_v2", "cteModalDutoviario_v2.00.xsd"}},
        {34, {"CTe_cancCTeTiposBasico_v2", "cancCTeTiposBasico_v2.00.xsd"}},
        {35, {"CTe_tiposGeralCTe_v3", "tiposGeralCTe_v3.00.xsd"}},
        {58, {"CTe_cteModalDutoviario_v3", "cteModalDutoviario_v3.00.xsd"}},
        {69, {"CTe_cteModalRodoviarioOS_v3", "cteModalRodoviarioOS_v3.00.xsd"}},
        {80, {"CTe_retGTVe_v3", "retGTVe_v3.00.xsd"}},
        {81, {"CTe_tiposGeralCTe_v4", "tiposGeralCTe_v4.00.xsd"}},
        // The three exceptions: the pipeline modal of 4.00 and the unversioned event.
        {101, {"Te_cteModalDutoviario_v4", "cteModalDutoviario_v4.00.xsd"}},
        {121, {"CTe_evIECTe_v4", "evIECTe_v4.00.xsd"}},
        {122, {"evCancPrestDesacordo", "evCancPrestDesacordo.xsd"}},
        {123, {"CTe_evCancIECTe_v4", "evCancIECTe_v4.00.xsd"}},
    };
    for (const auto& [i, expected] : cases)
        EXPECT_EQ(t[i], expected) << i;
    // Layout 4.00 has no asynchronous reception and no old cancellation.
    for (std::size_t i = 81; i < t.size(); ++i)
        for (const char* gone : {"retEnviCTe", "retConsReciCTe", "enviCTe", "consReciCTe", "cancCTeTiposBasico"})
            EXPECT_NE(t[i].second, std::string(gone) + "_v4.00.xsd");
}

TEST(SchemaLists, ReinfHas84PairsWithTwoOldResourceNames)
{
    const auto& t = lists().reinf;
    ASSERT_EQ(t.size(), 84u);
    // In these samples the resource is "reinf_" plus the file name without its extension, with
    // hyphens turned into underscores. Entries 0 and 19 break the pattern: the first is shortened
    // to reinf_xmldsig, and the other lacks the underscore after R_1000 that entry 38 has. Both
    // must stay as they are to be found.
    const std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> cases = {
        {0, {"reinf_xmldsig", "xmldsig-core-schema.xsd"}},
        {1, {"reinf_envioLoteEventos_v1_05_01", "envioLoteEventos-v1_05_01.xsd"}},
        {19, {"reinf_R_1000evtInfoContribuinte_v2_01_01", "R-1000-evtInfoContribuinte-v2_01_01.xsd"}},
        {20, {"reinf_R_1050_evt1050TabLig_v2_01_01", "R-1050-evt1050TabLig-v2_01_01.xsd"}},
        {38, {"reinf_R_1000_evtInfoContribuinte_v2_01_02_B", "R-1000-evtInfoContribuinte-v2_01_02_B.xsd"}},
        {61, {"reinf_R_4010_evt4010PagtoBeneficiarioPF_v2_01_02_C",
              "R-4010-evt4010PagtoBeneficiarioPF-v2_01_02_C.xsd"}},
        {83, {"reinf_retornoTotalizadorEvento_v2_01_02", "retornoTotalizadorEvento-v2_01_02.xsd"}},
    };
    for (const auto& [i, expected] : cases)
        EXPECT_EQ(t[i], expected) << i;
}

TEST(SchemaLists, MdfeArchiveHolds89Files)
{
    const auto& m = lists().mdfe;
    // The size is asserted first because the lines below index up to 88, the last position.
    ASSERT_EQ(m.size(), 89u);
    EXPECT_EQ(m[0], "consMDFeNaoEnc_v1.00.xsd");
    EXPECT_EQ(m[83], "SchemasMDFe.RES");
    EXPECT_EQ(m[86], "tiposGeralMDFe_v1.00-OPENSSL.xsd");
    EXPECT_EQ(m[88], "xmldsig-core-schema_v1.01.xsd");
    // A build with the official packages installs exactly these lists.
    if (fiscal::schemas::official()) {
        EXPECT_EQ(fiscal::schemas::cte().size(), 124u);
        EXPECT_EQ(fiscal::schemas::reinf().size(), 84u);
        EXPECT_EQ(fiscal::schemas::mdfe_archive_files().size(), 89u);
    }
}

TEST_F(ProgramFolder, StartWritesWhatTheBuildEmbedsAndRewritesIt)
{
    // The installers take no path. They derive their destination from the program folder set by
    // the fixture and create the subfolders themselves, as nothing here does it for them.
    ExtraiSchemasCTe();
    ExtraiSchemasReinf();
    ExtraiSchemasMDFe();
    const fs::path cte = folder / "CTe" / "Schemas", reinf = folder / "Reinf" / "Schemas",
                   mdfe = folder / "MDFe" / "Schemas";
    // Comparing the number of files with the size of the table also shows that no two entries
    // share a file name, since the later would overwrite the earlier and leave one file fewer.
    EXPECT_EQ(files_in(cte), fiscal::schemas::cte().size());
    EXPECT_EQ(files_in(reinf), fiscal::schemas::reinf().size());
    EXPECT_EQ(files_in(mdfe), fiscal::schemas::mdfe_archive_files().size() + 1);  // and the archive
    for (const auto& s : fiscal::schemas::cte())
        EXPECT_EQ(read(cte / s.file), runtime::find_resource(s.resource, "XSD")) << s.file;
    for (const char* f : fiscal::schemas::mdfe_archive_files())
        EXPECT_TRUE(fs::exists(mdfe / f)) << f;
    EXPECT_EQ(read(mdfe / "SchemasMDFe.zip"),
              runtime::find_resource(fiscal::schemas::mdfe_archive_resource, "RCDATA"));

    // A second start puts back what the user changed.
    const fs::path changed = cte / fiscal::schemas::cte()[0].file;
    // One schema written on its own and the MDF-e archive are both spoiled, so the second start
    // has to restore files from either kind of installer.
    write(changed, "changed");
    write(mdfe / "SchemasMDFe.zip", "changed");
    ExtraiSchemasCTe();
    ExtraiSchemasReinf();
    ExtraiSchemasMDFe();
    EXPECT_EQ(read(changed), runtime::find_resource(fiscal::schemas::cte()[0].resource, "XSD"));
    EXPECT_EQ(read(mdfe / "SchemasMDFe.zip"),
              runtime::find_resource(fiscal::schemas::mdfe_archive_resource, "RCDATA"));
}

TEST_F(ProgramFolder, TheFullPackagesAreWrittenUnderTheirNames)
{
    // Stand-ins for the official packages, under the lists' names.
    static const bool embedded = [] {
        for (const auto* pairs : {&lists().cte, &lists().reinf})
            for (const auto& [r, f] : *pairs)
                embed(r, "XSD", fake_schema(f));
        return true;
    }();
    (void)embedded;
    const fs::path cte = folder / "CTe" / "Schemas", reinf = folder / "Reinf" / "Schemas",
                   mdfe = folder / "MDFe" / "Schemas";
    // The first round writes into missing folders. The second meets a full set with one file
    // changed, so it has to restore that file and still end with 124 and 84 files, with nothing
    // extra left beside them.
    for (int start = 0; start < 2; ++start) {
        GravaSchemas(cte, lists().table(lists().cte));
        GravaSchemas(reinf, lists().table(lists().reinf));
        EXPECT_EQ(files_in(cte), 124u);
        EXPECT_EQ(files_in(reinf), 84u);
        EXPECT_EQ(read(cte / "evCancPrestDesacordo.xsd"), fake_schema("evCancPrestDesacordo.xsd"));
        EXPECT_EQ(read(reinf / "xmldsig-core-schema.xsd"), fake_schema("xmldsig-core-schema.xsd"));
        write(cte / "evCancPrestDesacordo.xsd", "changed");
    }

    // The MDF-e archive of the official package, put back afterwards.
    const std::string_view built = runtime::find_resource(fiscal::schemas::mdfe_archive_resource, "RCDATA");
    embed(fiscal::schemas::mdfe_archive_resource, "RCDATA", archive(lists().mdfe));
    ExtraiSchemasMDFe();
    runtime::resource_registration restore(fiscal::schemas::mdfe_archive_resource, "RCDATA", built);
    // These are the 89 files unpacked from the archive plus the archive itself.
    EXPECT_EQ(files_in(mdfe), 90u);
    EXPECT_EQ(read(mdfe / "tiposGeralMDFe_v1.00-OPENSSL.xsd"), fake_schema("tiposGeralMDFe_v1.00-OPENSSL.xsd"));
}

TEST_F(ProgramFolder, AFileWhereAFolderMustGoStopsTheStart)
{
    // A plain file takes the place of the parent folder, so Schemas cannot be created beneath it.
    // This holds for root too, whom a folder without write permission would not stop.
    write(folder / "CTe", "");
    write(folder / "Reinf", "");
    write(folder / "MDFe", "");
    EXPECT_THROW(ExtraiSchemasCTe(), std::exception);
    EXPECT_THROW(ExtraiSchemasReinf(), std::exception);
    // A try block is used here because the text of the error matters as well as its being thrown.
    // Without an exception the next statement records the failure.
    try {
        ExtraiSchemasMDFe();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        const std::string outer = "Erro ao extrair arquivo schema xml para validação da MDF-e. Erro: ";
        const std::string inner = "Erro ao extrair resource[SCHEMAMDFE_Schemas]. Destino: "
                                  + (folder / "MDFe" / "Schemas" / "SchemasMDFe.zip").string() + "\r\n";
        // Searching backwards from position 0 can match only at the start, so this checks a
        // prefix. The underlying cause that follows the line break is left open, and the whole
        // text is printed if the prefix differs.
        EXPECT_EQ(text.rfind(outer + inner, 0), 0u) << text;
    }
    // A resource the build lacks stops the installer too.
    const fiscal::schemas::schema_resource missing[] = {{"CTe_nao_existe", "x.xsd"}};
    // The blocking file goes first, so that the error can come from the missing resource and not
    // again from the folder.
    fs::remove(folder / "CTe");
    EXPECT_THROW(GravaSchemas(folder / "CTe" / "Schemas", missing), std::exception);
}

// A program folder that a service account and its operators all start the program from: the
// next user's start finds what the first one wrote and goes on, and puts back a schema that
// differs from the program's.
TEST_F(ProgramFolder, AnotherUsersStartFromTheSameFolderGoesOn)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start the program as other users";
    const gid_t team = 6000;
    // Two different users with the same group. In the first case the folder belongs to group 0 and
    // is open to everybody, so the team plays no part. In the second, access comes through the
    // group.
    const uid_t first = 5101, next = 5102;
    struct shared_folder {
        const char* name;
        gid_t group;
        mode_t mode;
    };
    // The scratch folder above must let other users pass through, or neither of them could reach
    // the shared folder inside it.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    for (const shared_folder& f : {shared_folder{"everyone's", 0, 0777}, shared_folder{"the team's", team, 02775}}) {
        SCOPED_TRACE(f.name);
        const fs::path program = folder / "compartilhada";
        fs::create_directory(program);
        ASSERT_EQ(::chown(program.c_str(), 0, f.group), 0);
        // The mode is set explicitly because the umask reduces what create_directory grants. The
        // leading 2 in 02775 is the set-group-ID bit, which makes new entries take the folder's
        // group.
        ASSERT_EQ(::chmod(program.c_str(), f.mode), 0);
        runtime::set_program_folder(program);
        const auto start = [](uid_t user) {
            // The installers run in another process under the given user and answer through its
            // exit status. The umask of 022 takes write permission from group and others, so a
            // file created as 0666 ends as 0644 and the next user cannot simply open the first
            // one's files for writing.
            return test_support::as_user(user, team, team, [] {
                ::umask(022);
                try {
                    ExtraiSchemasCTe();
                    ExtraiSchemasReinf();
                    ExtraiSchemasMDFe();
                    return 0;
                } catch (const std::exception& e) {
                    std::cerr << e.what() << '\n';
                    return 1;
                }
            });
        };
        EXPECT_EQ(start(first), 0);
        EXPECT_EQ(start(next), 0);
        // A newer program's schema, where the first user's start wrote the older one.
        const fs::path changed = program / "CTe" / "Schemas" / fiscal::schemas::cte()[0].file;
        // Written by the test process itself, as root. Opening an existing file for output keeps
        // its owner and mode, so the next user meets a differing schema that still belongs to the
        // first.
        write(changed, "older");
        EXPECT_EQ(start(next), 0);
        EXPECT_EQ(read(changed), runtime::find_resource(fiscal::schemas::cte()[0].resource, "XSD"));
        // The second case uses the same path and must begin with an empty folder that has its own
        // group and mode.
        fs::remove_all(program);
    }
}

TEST(ListaUnidades, HoldsThe35CodesInOrder)
{
    CriaListaUnidades();
    ASSERT_TRUE(ListaUnidades);
    // The size is asserted first because the entries are then read by index, up to 34. The three
    // neighbours in the middle would show a code inserted or dropped in the first half of the
    // list.
    ASSERT_EQ(ListaUnidades->Count(), 35);
    EXPECT_EQ((*ListaUnidades)[0], "AM");
    EXPECT_EQ((*ListaUnidades)[16], "FD");
    EXPECT_EQ((*ListaUnidades)[17], "UN");
    EXPECT_EQ((*ListaUnidades)[18], "GF");
    EXPECT_EQ((*ListaUnidades)[34], "VD");
    // Releasing must also clear the global, so that later code can test it and does not find a
    // pointer to a list that is gone.
    LiberaListaUnidades();
    EXPECT_FALSE(ListaUnidades);
}

// The ERP database on one connection (the library's and the default one), the program folder
// with the operator's fiscal settings, the stand-in's client certificate in the store.
class TransportDatabase : public ProgramFolder {
protected:
    // The fields are filled by position, so their order must follow the declaration of
    // connection_settings. The encoding at the end is the one the scratch database is created with
    // in SetUp.
    static runtime::db::connection_settings settings_of(const test_support::scratch_database& d)
    {
        auto s = d.settings();
        return {s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"};
    }

    void SetUp() override
    {
        ProgramFolder::SetUp();
        // The database has to exist before the connection is opened, and the connection must be
        // open before it becomes the default one and the library module's. Both hold a plain
        // pointer to it, while this fixture remains the owner.
        db = std::make_unique<test_support::scratch_database>("transport/erp_transport.sql", "LATIN1");
        conexao = std::make_unique<TFDConnection>(settings_of(*db));
        conexao->Open();
        TConnectionManager::SetDefault(conexao.get());
        modulo.Conexao = conexao.get();
        DMBiblioteca = &modulo;
        TipoBanco = 2;
    }
    void TearDown() override
    {
        // The library objects and the pointers to the connection are cleared before the connection
        // itself goes. The connection then closes before the scratch database is released, because
        // PostgreSQL refuses to drop a database that still has sessions. The globals in between
        // are reset so that one test's company, test list or database version does not reach the
        // next.
        CTeLib = nullptr;
        MDFeLib = nullptr;
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        DadosEmpresa = {};
        EmpresasHomologacao.clear();
        VersaoBanco = 0;
        conexao.reset();
        db.reset();
        ProgramFolder::TearDown();
    }

    // ServicosFiscais.ini: the status services of SP homologation and production, the CA, the store.
    void write_fiscal_settings(const std::string& status_url, const std::string& ca_file,
                               const std::string& store_password)
    {
        // The same address serves the CT-e sections and the MDF-e one, whose name has an asterisk
        // where the others have the state. The store's password is written enciphered, as the
        // program expects it. The folder loja is only named here, so a test that needs
        // certificates in it must create it.
        write(folder / "ServicosFiscais.ini",
              "[Geral]\r\nArquivoCA=" + ca_file + "\r\nPastaCertificados=" + (folder / "loja").string()
                  + "\r\nSenhaCertificados=" + CriptografaSenha(store_password) + "\r\n"
                  + "[CTe_SP_1]\r\nStatusServico=" + status_url + "\r\n"
                  + "[CTe_SP_2]\r\nStatusServico=" + status_url + "\r\n"
                  + "[MDFe_*_1]\r\nStatusServico=" + status_url + "\r\n");
    }
    // The PFX as the user's import keeps it: gzip, Base64 and the password cipher.
    void import_certificate(int empresa, const std::string& pfx, const std::string& senha)
    {
        // The PFX is compressed, then turned into text, and the cipher goes on last. A reader has
        // to undo the steps in reverse: decipher, decode Base64, decompress.
        const std::string guardado =
            CriptografaSenha(runtime::base64_encode(runtime::gzip_compress(pfx)));
        ExecutaSQL("INSERT INTO tab_certificado VALUES (1, :empresa, :senha, :certificado)",
                   {{"empresa", Variant(empresa)}, {"senha", Variant(CriptografaSenha(senha))},
                    {"certificado", Variant(guardado)}});
    }
    std::string stored_serial(int empresa) const
    {
        // A null is turned into a visible word, so a test can tell a company that had no serial
        // kept from one whose empty choice was stored as an empty string.
        return db->scalar("select coalesce(num_certificado, '<null>') from tab_empresa where cod_empresa = "
                          + std::to_string(empresa));
    }

    // The connection is declared after the database and so is destroyed before it, even when a
    // failed SetUp leaves members for the destructor.
    std::unique_ptr<test_support::scratch_database> db;
    std::unique_ptr<TFDConnection> conexao;
    TDMBiblioteca modulo;
};

TEST_F(TransportDatabase, SetEmitenteReadsTheCompany)
{
    write_fiscal_settings("https://127.0.0.1:1/status", "", "x");
    // Without the table of imported certificates the issuer's certificate has to come from the
    // serial kept with the company, which the next statement fills in for both companies.
    db->exec("drop table tab_certificado");
    db->exec("update tab_empresa set num_certificado = 'ABC', dta_certificado = now() + interval '1 year'");
    // Parameter 76 ends up in DifHorario and 271 in SSLType. Company 1 has good values, giving -3
    // and TLS 1.2. Company 2 has text that is not a number, giving 0, and a name in the wrong
    // case, giving LT_all.
    db->exec("insert into tab_parametro_empresa values (76, 1, '-3'), (271, 1, 'TLSv1_2'), "
             "(76, 2, 'abc'), (271, 2, 'tlsv1_2')");
    auto cte = TCTeLib::Configure();
    auto mdfe = TMDFeLib::Configure();
    scripted_dialogs dialogs;

    cte->SetEmitente(1);
    EXPECT_EQ(cte->Emitente.Codigo, 1);
    EXPECT_EQ(cte->Emitente.CNPJ, "11222333000181");
    EXPECT_EQ(cte->Emitente.UF, "SP");
    EXPECT_EQ(cte->Emitente.DifHorario, -3);
    const fiscal::settings& c = cte->ACBrCTe.Configuracoes;
    EXPECT_TRUE(c.Salvar);
    EXPECT_EQ(c.UF, "SP");
    EXPECT_EQ(c.SSLType, fiscal::LT_TLSv1_2);
    EXPECT_EQ(c.NumeroSerie, "ABC");  // kept and valid: no dialog
    EXPECT_EQ(c.SSLLib, fiscal::libWinCrypt);

    mdfe->SetEmitente(2);
    EXPECT_EQ(mdfe->Emitente.CNPJ, "44555666000172");
    EXPECT_EQ(mdfe->Emitente.UF, "");  // the manifest's issuer carries no state
    EXPECT_EQ(mdfe->Emitente.DifHorario, 0);
    EXPECT_FALSE(mdfe->ACBrMDFe.Configuracoes.Salvar);
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.UF, "PR");
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.SSLType, fiscal::LT_all);
    EXPECT_TRUE(dialogs.requests().empty());

    // An unknown company: the search for its certificate asks, nothing chosen.
    cte->SetEmitente(99);
    // The same object served company 1 just before, so these checks also show that nothing of it
    // stays behind: Salvar goes back to false, and the state SP and the serial ABC become empty.
    EXPECT_EQ(cte->Emitente.Codigo, 99);
    EXPECT_EQ(cte->Emitente.CNPJ, "");
    EXPECT_EQ(cte->Emitente.UF, "");
    EXPECT_FALSE(cte->ACBrCTe.Configuracoes.Salvar);
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.UF, "");
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.NumeroSerie, "");
}

TEST_F(TransportDatabase, SetEmitenteShowsAStoreThatFailsAndGoesOn)
{
    // A store password that the cipher cannot read.
    write(folder / "ServicosFiscais.ini", "[Geral]\r\nSenhaCertificados=not hex\r\n");
    db->exec("drop table tab_certificado");
    auto mdfe = TMDFeLib::Configure();
    // A leftover serial is planted so that the empty one expected below proves it was cleared, and
    // not merely that it had been empty from the beginning.
    mdfe->ACBrMDFe.Configuracoes.NumeroSerie = "ANTERIOR";
    scripted_dialogs dialogs;
    EXPECT_NO_THROW(mdfe->SetEmitente(1));
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.NumeroSerie, "");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].caption, "Informação");
    // The company's data is read although its certificate could not be, so the failure costs a
    // message and the serial but not the rest of the issuer.
    EXPECT_EQ(mdfe->Emitente.CNPJ, "11222333000181");
}

TEST_F(TransportDatabase, TipoSSLTakesTheExactNamesOnly)
{
    const std::vector<std::pair<std::string, fiscal::TSSLType>> cases = {
        {"SSLv2", fiscal::LT_SSLv2}, {"SSLv3", fiscal::LT_SSLv3},     {"TLSv1", fiscal::LT_TLSv1},
        {"TLSv1_1", fiscal::LT_TLSv1_1}, {"TLSv1_2", fiscal::LT_TLSv1_2}, {"SSHv2", fiscal::LT_SSHv2},
        {"tlsv1_2", fiscal::LT_all}, {"TLSv1_3", fiscal::LT_all}, {"", fiscal::LT_all}};
    for (const auto& [valor, tipo] : cases) {
        // The rows of the round before are removed so that an old value cannot answer. For the
        // empty case no row is inserted, which makes it the test of a missing parameter.
        db->exec("delete from tab_parametro_empresa");
        if (!valor.empty())
            ExecutaSQL("insert into tab_parametro_empresa values (271, 1, :v)", {{"v", Variant(valor)}});
        EXPECT_EQ(TipoSSL(1), tipo) << valor;
    }
}

TEST_F(TransportDatabase, GetCertificadoAsksAndKeepsTheChoice)
{
    fs::create_directories(folder / "loja");
    const auto a = fiscal_test::make_pfx(folder, {.serial_hex = "0A0B0C", .password = "loja"});
    const auto b = fiscal_test::make_pfx(folder, {.serial_hex = "0D0E0F", .password = "loja"});
    // A certificate is stored under its serial as the file name, and both open with the password
    // given as the store's in the settings.
    fs::copy_file(a.path, folder / "loja" / "0A0B0C.pfx");
    fs::copy_file(b.path, folder / "loja" / "0D0E0F.pfx");
    write_fiscal_settings("https://127.0.0.1:1/status", "", "loja");
    auto cte = TCTeLib::Configure();
    scripted_dialogs dialogs;
    // Queues the answer to the next selection form, so it must be called before the method that
    // opens it. The row is captured by value because the handler runs after this lambda has
    // returned. Row 0 is 0A0B0C and row 1 is 0D0E0F.
    const auto choose = [&](int row) {
        dialogs.push_form([row](QDialog& form) {
            form.findChild<QTableWidget*>("grdCertificados")->selectRow(row);
        });
    };

    // Nothing kept: the chosen serial and its expiry are kept.
    choose(1);
    EXPECT_EQ(cte->GetCertificado(1, false), "0D0E0F");
    EXPECT_EQ(stored_serial(1), "0D0E0F");
    // The expected expiry is read from the certificate itself. The column is compared down to the
    // minute, and 00:00 shows that just the date is kept on this path.
    const TDateTime expiry = fiscal::certificate::from_pfx(b.bytes, "loja").expiry();
    EXPECT_EQ(db->scalar("select to_char(dta_certificado, 'DD/MM/YYYY HH24:MI') from tab_empresa where cod_empresa = 1"),
              DateToStr(expiry) + " 00:00");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].text, fiscal::certificate_selection_form);

    // Kept and valid: no question.
    EXPECT_EQ(cte->GetCertificado(1, false), "0D0E0F");
    // The list of requests grows over the test, so an unchanged count of 1 is what proves that no
    // new form was opened.
    EXPECT_EQ(dialogs.requests().size(), 1u);

    // Force asks whatever is kept.
    choose(0);
    EXPECT_EQ(cte->GetCertificado(1, true), "0A0B0C");
    EXPECT_EQ(dialogs.requests().size(), 2u);

    // The user choosing nothing: the empty serial is kept.
    dialogs.push(runtime::dialog_result::cancel);
    // Nothing was kept for this company, so cancelling stores an empty serial and leaves the date
    // null. An expired certificate is treated differently at the end of this test.
    EXPECT_EQ(cte->GetCertificado(2, false), "");
    EXPECT_EQ(stored_serial(2), "");
    EXPECT_EQ(db->scalar("select coalesce(to_char(dta_certificado, 'YYYY'), '<null>') from tab_empresa where cod_empresa = 2"),
              "<null>");

    // Expired: one warning, then the new choice is kept with its time.
    db->exec("update tab_empresa set num_certificado = 'VELHO', dta_certificado = '2000-01-31' where cod_empresa = 1");
    // Earlier requests are dropped so that the indexes below start at 0. The two answers are
    // queued in the order in which they are used, first for the warning and then for the form.
    dialogs.clear();
    dialogs.push(runtime::dialog_result::ok);
    choose(0);
    EXPECT_EQ(cte->GetCertificado(1, false), "0A0B0C");
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[0].caption, "Aviso");
    EXPECT_EQ(dialogs.requests()[0].text,
              "ATENÇÃO\r\nCertificado Vencido em 31/01/2000\r\nSelecione um Certificado Válido");
    EXPECT_EQ(stored_serial(1), "0A0B0C");

    // Expired and nothing chosen: the row stays.
    db->exec("update tab_empresa set num_certificado = 'VELHO', dta_certificado = '2000-01-31' where cod_empresa = 1");
    dialogs.push(runtime::dialog_result::ok);
    dialogs.push(runtime::dialog_result::cancel);
    EXPECT_EQ(cte->GetCertificado(1, false), "");
    // Cancelling after the warning returns an empty serial but leaves the expired one in the row,
    // unlike the company that had nothing kept. The next call would therefore find it expired
    // again.
    EXPECT_EQ(stored_serial(1), "VELHO");
}

TEST_F(TransportDatabase, ImportedCertificateComesBackDeciphered)
{
    auto mdfe = TMDFeLib::Configure();
    std::string pfx;
    runtime::secret senha;
    EXPECT_FALSE(mdfe->GetCertificadoImportado(1, pfx, senha));  // no row
    const auto made = fiscal_test::make_pfx(folder, {.password = "segredo"});
    import_certificate(1, made.bytes, "segredo");
    ASSERT_TRUE(mdfe->GetCertificadoImportado(1, pfx, senha));
    EXPECT_EQ(senha.view(), "segredo");
    // The certificate comes back as UTF-8 text although it is binary, with its bytes read as
    // characters of code page 1252. A byte E9 arrives as C3 A9 and has to be converted back before
    // the PFX can be compared or opened.
    EXPECT_EQ(runtime::utf8_to_cp1252(pfx), made.bytes);
    EXPECT_FALSE(mdfe->GetCertificadoImportado(2, pfx, senha));
    // The string still held company 1's certificate from the call above. A failed call has to
    // empty it, so that a caller cannot go on with another company's.
    EXPECT_EQ(pfx, "");
    // A row with sequence 0 counts as no imported certificate, just as a missing row does. The
    // missing table further down also gives false and raises no error.
    db->exec("update tab_certificado set seq_certificado = 0");
    EXPECT_FALSE(mdfe->GetCertificadoImportado(1, pfx, senha));
    db->exec("drop table tab_certificado");
    EXPECT_FALSE(mdfe->GetCertificadoImportado(1, pfx, senha));
}

TEST_F(TransportDatabase, TestCompaniesWorkInHomologation)
{
    // The environment depends on whether the current company's CNPJ is in this list. It is read
    // while an object is being configured, which is why new objects are taken after the CNPJ
    // changes.
    EmpresasHomologacao = {"11222333000181"};
    DadosEmpresa.CNPJ = "44555666000172";
    EXPECT_EQ(TCTeLib::Configure()->ACBrCTe.Configuracoes.Ambiente, fiscal::taProducao);
    EXPECT_EQ(TMDFeLib::Configure()->ACBrMDFe.Configuracoes.Ambiente, fiscal::taProducao);
    DadosEmpresa.CNPJ = "11222333000181";
    auto cte = TCTeLib::Configure();
    auto mdfe = TMDFeLib::Configure();
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.Ambiente, fiscal::taHomologacao);
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.Ambiente, fiscal::taHomologacao);
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.VersaoDF, fiscal::ve400);
    // This must be the folder that ExtraiSchemasCTe fills at start-up, or validation would look
    // for the schemas in the wrong place.
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.PathSchemas, folder / "CTe" / "Schemas");
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.PathSalvar, folder / "MDFe" / "XML");
    EXPECT_EQ(cte->SoftVersion, ObtemVersaoSistema());

    // The two values sit on either side of the switch: database version 19 still gives layout
    // 1.00, and 20 gives 3.00. The same object is configured again each time, so the layout has to
    // follow the global and not stay as first set.
    VersaoBanco = 19;
    mdfe->ConfiguraACBrMDFe();
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.VersaoDF, fiscal::ve100);
    VersaoBanco = 20;
    mdfe->ConfiguraACBrMDFe();
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.VersaoDF, fiscal::ve300);
    EXPECT_FALSE(mdfe->ACBrMDFe.Configuracoes.ValidarDigest);
}

class TransportStandIn : public TransportDatabase {
protected:
    void SetUp() override
    {
        TransportDatabase::SetUp();
        stand_ins = std::make_unique<test_support::fiscal_stand_ins>();
    }
    std::string status_answer() const
    {
        return read(fs::path(TEST_DATA_DIR) / "cte_status_answer.xml");
    }
    // There is no TearDown for these, so they last until the fixture object is destroyed, after
    // the database and the program folder have been cleared away.
    std::unique_ptr<test_support::fiscal_stand_ins> stand_ins;
};

TEST_F(TransportStandIn, StatusServicoPresentsTheIssuersCertificate)
{
    const std::string url = stand_ins->authority_url() + "/cte/status";
    // The answer has to be in place before the call. The status method takes its address from the
    // settings written below, so both must name the same path.
    stand_ins->answer("authority", "/cte/status", {{200, status_answer()}});
    const std::string subject = "CN=EMPRESA TESTE LTDA:11222333000181,OU=Varnel testes,O=ICP-Brasil,C=BR";
    write_fiscal_settings(url, stand_ins->ca_file(), stand_ins->client_pfx_password());
    auto cte = TCTeLib::Configure();
    scripted_dialogs dialogs;

    // Imported into the database.
    import_certificate(1, stand_ins->client_pfx(), stand_ins->client_pfx_password());
    cte->SetEmitente(1);
    TStatusServico s = cte->StatusServico();
    EXPECT_EQ(s.Codigo, 107);
    EXPECT_EQ(s.Descricao, "Serviço em Operação");
    // The details hold the authority's reason, a line break and the address that was called, so a
    // user can see which service gave the answer.
    EXPECT_EQ(s.Detalhes, "Serviço em Operação\r\n" + url);
    auto r = stand_ins->requests("authority");
    ASSERT_EQ(r.size(), 1u);
    // The subject is recorded on the server's side of the connection, so it shows that the client
    // certificate was really presented and not just loaded.
    EXPECT_EQ(r[0].client_subject, subject);

    // Without the table: the kept serial in the store, no dialog.
    const std::string serial =
        fiscal::certificate::from_pfx(stand_ins->client_pfx(), stand_ins->client_pfx_password()).serial();
    fs::create_directories(folder / "loja");
    write(folder / "loja" / (serial + ".pfx"), stand_ins->client_pfx());
    // With the table gone the import can no longer supply the certificate, and the kept serial
    // must lead to the file written above. The date one day ahead keeps the expiry warning away.
    db->exec("drop table tab_certificado");
    ExecutaSQL("update tab_empresa set num_certificado = :s, dta_certificado = now() + interval '1 day'",
               {{"s", Variant(serial)}});
    cte->SetEmitente(1);
    // Both ways use the same certificate, so the subject seen by the authority cannot tell them
    // apart. The cleared PFX data is what shows that the second call went through the store.
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.DadosPFX, "");
    s = cte->StatusServico();
    EXPECT_EQ(s.Codigo, 107);
    r = stand_ins->requests("authority");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].client_subject, subject);
    EXPECT_TRUE(dialogs.requests().empty());

    // Another code: the answer's own reason.
    const std::string outra = StringReplace(
        StringReplace(status_answer(), "<cStat>107", "<cStat>999", rfReplaceAll),
        "Serviço em Operação", "Rejeição: teste", rfReplaceAll);
    // The issuer is not chosen again, as the object keeps its certificate and address between
    // calls. What changes is the answer, in which both the code and the reason were replaced.
    stand_ins->answer("authority", "/cte/status", {{200, outra}});
    s = cte->StatusServico();
    EXPECT_EQ(s.Codigo, 999);
    EXPECT_EQ(s.Descricao, "Rejeição: teste");
}

// The certificate's password leaves no copy in the memory given back along the library's own
// path: the issuer chosen with its imported certificate, a status call, the issuer chosen again
// from the store, another call, the library gone. Accented letters make the conversions grow.
TEST_F(TransportStandIn, NoCopyOfTheCertificatePasswordIsLeftInFreedMemory)
{
    if (!fiscal_test::freed_memory_watch::available())
        GTEST_SKIP() << "needs AddressSanitizer's free hook";
    const std::string senha = "Senha do certificado A1 da Transportação Ltda 049";
    // The two accented letters take two bytes each in UTF-8 and one in the code page, so this form
    // is two bytes shorter and would not be found by searching for the other. Both are watched.
    const std::string senha_1252 = runtime::utf8_to_cp1252(senha);
    const std::string url = stand_ins->authority_url() + "/cte/status";
    stand_ins->answer("authority", "/cte/status", {{200, status_answer()}});
    write_fiscal_settings(url, stand_ins->ca_file(), senha);
    // The imported one opens with the code page's bytes, the store's with the text as kept.
    import_certificate(1, fiscal_test::pfx_with_password(stand_ins->client_pfx(), stand_ins->client_pfx_password(),
                                                         senha_1252),
                       senha);
    const std::string serial =
        fiscal::certificate::from_pfx(stand_ins->client_pfx(), stand_ins->client_pfx_password()).serial();
    fs::create_directories(folder / "loja");
    write(folder / "loja" / (serial + ".pfx"),
          fiscal_test::pfx_with_password(stand_ins->client_pfx(), stand_ins->client_pfx_password(), senha));
    ExecutaSQL("update tab_empresa set num_certificado = :s, dta_certificado = now() + interval '1 day'",
               {{"s", Variant(serial)}});
    scripted_dialogs dialogs;
    const std::vector<std::string> secrets{senha, senha_1252};
    {
        // The watch begins after the preparations, whose own temporary copies of the password are
        // not to be counted. The strings it looks for are declared outside and stay alive until it
        // ends.
        fiscal_test::freed_memory_watch watch(secrets);
        {
            auto cte = TCTeLib::Configure();
            cte->SetEmitente(1);
            cte->SetEmitente(1);  // the password given again over itself
            EXPECT_EQ(cte->StatusServico().Codigo, 107);
            // The sequence 0 hides the imported certificate while its row stays, so the next
            // choice of issuer turns to the store, whose file opens with the password in its UTF-8
            // form.
            ExecutaSQL("update tab_certificado set seq_certificado = 0");
            cte->SetEmitente(1);
            EXPECT_EQ(cte->ACBrCTe.Configuracoes.DadosPFX, "");
            EXPECT_EQ(cte->StatusServico().Codigo, 107);
        }
        // Read after the inner block has closed, so that the memory released with the library
        // object is covered too.
        EXPECT_EQ(watch.found(), 0);
    }
    // Two status calls make two requests, which shows that choosing the issuer, done three times
    // here, does not contact the authority.
    EXPECT_EQ(stand_ins->requests("authority").size(), 2u);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(TransportStandIn, StatusServicoWithoutAServiceIsUnavailable)
{
    const std::string url = test_support::fiscal_stand_ins::closed_url() + "/status";
    write_fiscal_settings(url, stand_ins->ca_file(), stand_ins->client_pfx_password());
    auto cte = TCTeLib::Configure();
    auto mdfe = TMDFeLib::Configure();
    import_certificate(1, stand_ins->client_pfx(), stand_ins->client_pfx_password());
    scripted_dialogs dialogs;
    cte->SetEmitente(1);
    mdfe->SetEmitente(1);
    // Both calls are made while the list is being built, before the first check runs. The CT-e and
    // the MDF-e library must report an unreachable service in the same way, as a result with code
    // -1 and not as an exception.
    for (const TStatusServico& s : {cte->StatusServico(), mdfe->StatusServico()}) {
        EXPECT_EQ(s.Codigo, -1);
        EXPECT_EQ(s.Descricao, "Indisponível");
        // Asserted first because the sizes are unsigned and the subtraction in the next line would
        // wrap round for a shorter text. Being strictly greater also demands at least one
        // character of explanation before the line break and the address.
        ASSERT_GT(s.Detalhes.size(), url.size() + 2) << s.Detalhes;
        EXPECT_EQ(s.Detalhes.substr(s.Detalhes.size() - url.size() - 2), "\r\n" + url) << s.Detalhes;
    }
}

}  // namespace
