/*
 * Builds CTe and MDFe documents as strings, signs them and checks the verdicts of validate_xml,
 * where an empty string means accepted and other text names what is wrong. The suite makes one
 * scratch folder, one certificate and the CTe schema files once; the tests share them, and the
 * later ones add subfolders of their own. Two tests look at how the schema sets are delivered: the
 * MDFe archive unpacked, and the cmake script that checks a package folder. The last test swaps
 * installed schema files as another user, which needs root.
 */
#include "transport/fiscal/schema.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/TkBibl_arquivos.h"
#include "pfx_fixture.h"
#include "runtime/resources.h"
#include "runtime/text.h"
#include "tests/support/other_process.h"
#include "transport/fiscal/signature.h"
#include "transport/uInstalaSchemas.h"

namespace {

// Several values appear again in the Id that cte() writes: cUF 35, mod 57, serie 001, nCT
// 000000001, tpEmis 1, cCT 00000001 and cDV 5 are its parts. Tests cut the cCT element out by its
// exact text, so a change here has to be made there too.
const char* const cte_ide =
    "<ide><cUF>35</cUF><cCT>00000001</cCT><CFOP>5353</CFOP><natOp>PRESTACAO DE SERVICO</natOp>"
    "<mod>57</mod><serie>1</serie><nCT>1</nCT><dhEmi>2024-01-31T10:20:30-03:00</dhEmi>"
    "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>5</cDV><tpAmb>2</tpAmb><tpCTe>0</tpCTe>"
    "<procEmi>0</procEmi><verProc>3.0.0.21</verProc><cMunEnv>3550308</cMunEnv></ide>";

// Empty groups are enough for the 3.00 document schema: once signed, this text is expected to
// validate. One test erases "<emit/>" by its length of 7, so its spelling matters.
const char* const mdfe_v3 =
    "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
    "<infMDFe versao=\"3.00\" Id=\"MDFe35240111222333000181580010000000011000000015\">"
    "<ide><cUF>35</cUF><tpAmb>2</tpAmb><tpEmit>2</tpEmit><mod>58</mod></ide><emit/>"
    "<infModal/><infDoc/><tot/></infMDFe></MDFe>";

// The result is unsigned; sign_xml adds the Signature the schema demands. With with_emit false the
// emit group is the one thing missing, so the error can only be about it.
std::string cte(const std::string& ide, bool with_emit = true)
{
    return std::string("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                       "<infCte versao=\"4.00\" Id=\"CTe35240111222333000181570010000000011000000015\">") +
           ide + (with_emit ? "<emit><CNPJ>11222333000181</CNPJ></emit>" : "") +
           "<vPrest><vTPrest>150.00</vTPrest></vPrest><imp><ICMS/></imp></infCte></CTe>";
}

class SchemaTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The folder comes first because the PFX and
    // the schema files are written into it.
    static void SetUpTestSuite()
    {
        folder = new std::filesystem::path(fiscal_test::scratch_folder("schema"));
        fiscal_test::pfx_options o;
        signer = new fiscal::certificate(
            fiscal::certificate::from_pfx(fiscal_test::make_pfx(*folder, o).bytes, o.password));
        for (const auto& s : fiscal::schemas::cte())
            runtime::save_resource_to_file(s.resource, "XSD", *folder / "CTe" / s.file);
    }
    // The folder is removed from disk before the path that names it is deleted.
    static void TearDownTestSuite()
    {
        delete signer;
        std::filesystem::remove_all(*folder);
        delete folder;
    }
    static std::filesystem::path* folder;
    static fiscal::certificate* signer;
};
std::filesystem::path* SchemaTest::folder = nullptr;
fiscal::certificate* SchemaTest::signer = nullptr;

// Standard error is merged into the returned text, since cmake writes its errors there. status
// gets what pclose returns, a wait status and not an exit code (exit 1 reads as 256), so callers
// compare it with 0 only; -1 means the command could not be started.
std::string command_output(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe))
        out += buffer.data();
    status = pipe ? pclose(pipe) : -1;
    return out;
}

}  // namespace

TEST_F(SchemaTest, OwnSetAcceptsAValidDocumentAndNamesAMissingElement)
{
    const auto schema = *folder / "CTe" / fiscal::schemas::document_schema("CTe", fiscal::ve400);
    EXPECT_EQ(fiscal::validate_xml(fiscal::sign_xml(cte(cte_ide), "infCte", *signer), schema), "");

    // Erasing the whole element leaves well-formed XML, so the schema and not the parser has to
    // object. If the text were not found, erase would throw std::out_of_range and fail the test.
    std::string no_cct = cte_ide;
    no_cct.erase(no_cct.find("<cCT>"), std::string("<cCT>00000001</cCT>").size());
    const std::string error =
        fiscal::validate_xml(fiscal::sign_xml(cte(no_cct), "infCte", *signer), schema);
    EXPECT_NE(error.find("cCT"), std::string::npos) << error;
    // libxml2 writes element names as {namespace}name; the message is expected without that
    // prefix.
    EXPECT_EQ(error.find('{'), std::string::npos) << error;

    const std::string no_emit =
        fiscal::validate_xml(fiscal::sign_xml(cte(cte_ide, false), "infCte", *signer), schema);
    EXPECT_NE(no_emit.find("emit"), std::string::npos) << no_emit;

    const std::string unsigned_error = fiscal::validate_xml(cte(cte_ide), schema);
    EXPECT_NE(unsigned_error.find("Signature"), std::string::npos) << unsigned_error;

    // A schema that cannot be loaded is an exception, while a document that breaks its schema is a
    // returned text: callers can tell the two apart.
    EXPECT_THROW(fiscal::validate_xml(cte(cte_ide), *folder / "none.xsd"), fiscal::xml::xml_error);
    EXPECT_THROW(fiscal::schemas::document_schema("NFe", fiscal::ve400), std::invalid_argument);
}

TEST_F(SchemaTest, PackedMdfeArchiveUnpacksWithTheLibraryReader)
{
    // The archive is saved beside the target folder, not in it, so that it is not counted among
    // the unpacked files below.
    const auto archive = *folder / "SchemasMDFe.zip";
    runtime::save_resource_to_file(fiscal::schemas::mdfe_archive_resource, "RCDATA", archive);
    const auto target = *folder / "MDFe";
    std::filesystem::create_directories(target);
    DescompactaArquivo(archive.string(), target.string());
    std::size_t count = 0;
    for (const char* name : fiscal::schemas::mdfe_archive_files()) {
        EXPECT_TRUE(std::filesystem::exists(target / name)) << name;
        ++count;
    }
    // Each listed name was found above; an equal number of entries means the archive holds nothing
    // beyond the list.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(target),
                                                     std::filesystem::directory_iterator())),
              count);

    const auto schema = target / fiscal::schemas::document_schema("MDFe", fiscal::ve300);
    EXPECT_EQ(fiscal::validate_xml(fiscal::sign_xml(mdfe_v3, "infMDFe", *signer), schema), "");
}

TEST_F(SchemaTest, PackageFolderLackingAListedFileFailsNamingIt)
{
    // The script includes the same lists the build uses, so a file added to them is covered here
    // without a change. Its raw string begins with the parenthesis that closes include(.
    const auto package = *folder / "package";
    // Every listed file but one, as empty files.
    const std::string lister = "include(" + fiscal_test::schemas_cmake() + R"()
foreach(f IN LISTS FISCAL_CTE_FILES)
  file(WRITE "${OUT}/CTe/${f}" "")
endforeach()
foreach(f IN LISTS FISCAL_MDFE_FILES)
  file(WRITE "${OUT}/MDFe/${f}" "")
endforeach()
foreach(f IN LISTS FISCAL_REINF_FILES)
  file(WRITE "${OUT}/Reinf/${f}" "")
endforeach()
)";
    const auto script = *folder / "make_package.cmake";
    runtime::write_file_bytes(script, lister);
    int status = 0;
    // cmake reads -D definitions only when they stand before -P.
    command_output(std::string(CMAKE_COMMAND) + " -DOUT=" + package.string() + " -P " + script.string(),
                   status);
    ASSERT_EQ(status, 0);
    // The same script, given FISCAL_SCHEMAS_DIR, checks that folder. It passes with empty files,
    // so it is the presence of the files that counts, not their content.
    const std::string check = std::string(CMAKE_COMMAND) + " -DFISCAL_SCHEMAS_DIR=" +
                              package.string() + " -P " + fiscal_test::schemas_cmake();
    command_output(check, status);
    EXPECT_EQ(status, 0);

    // One file goes from each of two sets, and both must be named in a single run: the check may
    // not stop at the first gap.
    std::filesystem::remove(package / "CTe" / "cteModalDutoviario_v4.00.xsd");
    std::filesystem::remove(package / "Reinf" / "R-1000-evtInfoContribuinte-v2_01_01.xsd");
    // The Windows resource file is not needed: its content is free and nothing reads it.
    std::filesystem::remove(package / "MDFe" / "SchemasMDFe.RES");
    const std::string out = command_output(check, status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("CTe/cteModalDutoviario_v4.00.xsd"), std::string::npos) << out;
    EXPECT_NE(out.find("Reinf/R-1000-evtInfoContribuinte-v2_01_01.xsd"), std::string::npos) << out;
    EXPECT_EQ(out.find("SchemasMDFe.RES"), std::string::npos) << out;
}

namespace {

// Opens of a file, as inotify sees them from every process.
class open_watch {
public:
    // The watch is tied to the file the path names at this moment, not to the path: after a rename
    // over it, a new watch is needed. Non-blocking, so that opened() can ask without waiting.
    explicit open_watch(const std::filesystem::path& file)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0) m_ok = ::inotify_add_watch(m_fd, file.c_str(), IN_OPEN) >= 0;
    }
    ~open_watch() { if (m_fd >= 0) ::close(m_fd); }
    // A copy would close the same descriptor twice.
    open_watch(const open_watch&) = delete;
    open_watch& operator=(const open_watch&) = delete;
    bool ok() const { return m_ok; }
    // True when an open is queued; with none, read fails at once with EAGAIN. Reading takes the
    // events out of the queue, so a second call reports only later opens.
    bool opened() const
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
    bool m_ok = false;
};

}  // namespace

// The start writes the schema files into the program's folder; a member of its group replaces
// one with a schema that accepts anything and names, by entities, a file only root may read and
// a FIFO. Root's validation keeps its verdicts and opens neither, nor the planted file.
TEST_F(SchemaTest, AMembersReplacedSchemaFileChangesNoVerdictAndOpensNothingItNames)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the member as another user";
    const gid_t team = 6000;
    const uid_t member = 5311;
    const auto program = *folder / "prog";
    const auto vault = *folder / "vault";
    std::filesystem::create_directories(vault);
    ASSERT_EQ(::chmod(vault.c_str(), 0700), 0);
    const auto secret = vault / "secret";
    runtime::write_file_bytes(secret, "root only\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const auto fifo = *folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);

    std::string no_cct = cte_ide;
    no_cct.erase(no_cct.find("<cCT>"), std::string("<cCT>00000001</cCT>").size());
    std::string no_emit = mdfe_v3;
    no_emit.erase(no_emit.find("<emit/>"), 7);
    struct planted_case {
        const char* set;
        std::string schema;  // the document's schema, by the name the start wrote it under
        std::string target_namespace;
        std::string valid, invalid;
        const char* invalid_names;  // what the error about the invalid one names
    };
    // Signed here, before anything is replaced, so the same texts are judged before and after.
    const planted_case cases[] = {
        {"CTe", fiscal::schemas::document_schema("CTe", fiscal::ve400), "http://www.portalfiscal.inf.br/cte",
         fiscal::sign_xml(cte(cte_ide), "infCte", *signer), fiscal::sign_xml(cte(no_cct), "infCte", *signer),
         "cCT"},
        {"MDFe", fiscal::schemas::document_schema("MDFe", fiscal::ve300), "http://www.portalfiscal.inf.br/mdfe",
         fiscal::sign_xml(mdfe_v3, "infMDFe", *signer), fiscal::sign_xml(no_emit, "infMDFe", *signer), "emit"},
    };
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.set);
        // A program folder its group may write, as an administrator set it up, and the start's files.
        const auto schemas = program / c.set / "Schemas";
        std::filesystem::create_directories(schemas);
        // Mode 02775 lets the group write, and new files take the folder's group. Replacing a file
        // by rename needs write permission on the folder, not on the file, so the member can do it
        // to files root owns.
        for (const auto& f : {program, program / c.set, schemas}) {
            ASSERT_EQ(::chown(f.c_str(), 0, team), 0);
            ASSERT_EQ(::chmod(f.c_str(), 02775), 0);
        }
        if (std::string(c.set) == "CTe") {
            GravaSchemas(schemas, fiscal::schemas::cte());
        } else {
            const auto archive = schemas / "SchemasMDFe.zip";
            runtime::save_resource_to_file(fiscal::schemas::mdfe_archive_resource, "RCDATA", archive);
            DescompactaArquivo(archive.string(), schemas.string());
        }
        const auto file = schemas / c.schema;
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        // The verdicts with the installed file are settled first; a different one later can then
        // only come from the replacement.
        ASSERT_EQ(fiscal::validate_xml(c.valid, file), "");
        ASSERT_NE(fiscal::validate_xml(c.invalid, file).find(c.invalid_names), std::string::npos);

        // Were this schema used, the invalid document would pass, as xs:any with skip takes any
        // content. Were it parsed with entities expanded, the references in the documentation
        // would open the secret and the FIFO.
        const std::string permissive =
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE xs:schema [<!ENTITY secret SYSTEM \"" + secret.string() + "\">"
            "<!ENTITY fifo SYSTEM \"" + fifo.string() + "\">]>\n"
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" + c.target_namespace +
            "\"><xs:annotation><xs:documentation>&secret;&fifo;</xs:documentation></xs:annotation>"
            "<xs:element name=\"" + c.set + "\"><xs:complexType><xs:sequence>"
            "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
            "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType></xs:element></xs:schema>\n";
        // The temporary stream closes, and so flushes, at the end of its statement, before the
        // rename puts the complete file in place.
        ASSERT_EQ(test_support::as_user(member, team, team, [&] {
                      const auto planted = schemas / "planted.xsd";
                      std::ofstream(planted) << permissive;
                      return std::rename(planted.c_str(), file.c_str()) == 0 ? 0 : 1;
                  }),
                  0);
        ASSERT_EQ(runtime::read_file_bytes(file), permissive);

        // Set up after the rename and after the read above, which itself opens the file and would
        // be counted.
        const open_watch secret_opened(secret), fifo_opened(fifo), file_opened(file);
        ASSERT_TRUE(secret_opened.ok() && fifo_opened.ok() && file_opened.ok());
        // Should the FIFO be opened, it gives an end of file rather than hanging the test.
        std::atomic<bool> done{false};
        // Opening a FIFO for writing blocks until a reader comes. The loop serves more than one
        // reader, as two validations follow.
        std::thread writer([&] {
            while (!done) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
        });
        EXPECT_EQ(fiscal::validate_xml(c.valid, file), "");
        const std::string error = fiscal::validate_xml(c.invalid, file);
        EXPECT_NE(error.find(c.invalid_names), std::string::npos) << error;
        EXPECT_FALSE(secret_opened.opened());
        EXPECT_FALSE(fifo_opened.opened());
        EXPECT_FALSE(file_opened.opened());
        // The writer is let go when nothing opened the FIFO.
        done = true;
        // This open completes the writer's pending one, and would itself count as an opening, so
        // it comes after the checks. It is closed only after the join: a writer that passed its
        // test of done just before still finds a reader.
        const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        if (release >= 0) ::close(release);
    }
    std::filesystem::remove_all(program);
    std::filesystem::remove_all(vault);
    std::filesystem::remove(fifo);
}
