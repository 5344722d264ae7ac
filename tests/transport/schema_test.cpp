#include "transport/fiscal/schema.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "base/TkBibl_arquivos.h"
#include "pfx_fixture.h"
#include "runtime/resources.h"
#include "runtime/text.h"
#include "transport/fiscal/signature.h"

namespace {

const char* const cte_ide =
    "<ide><cUF>35</cUF><cCT>00000001</cCT><CFOP>5353</CFOP><natOp>PRESTACAO DE SERVICO</natOp>"
    "<mod>57</mod><serie>1</serie><nCT>1</nCT><dhEmi>2024-01-31T10:20:30-03:00</dhEmi>"
    "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>5</cDV><tpAmb>2</tpAmb><tpCTe>0</tpCTe>"
    "<procEmi>0</procEmi><verProc>3.0.0.21</verProc><cMunEnv>3550308</cMunEnv></ide>";

std::string cte(const std::string& ide, bool with_emit = true)
{
    return std::string("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"
                       "<infCte versao=\"4.00\" Id=\"CTe35240111222333000181570010000000011000000015\">") +
           ide + (with_emit ? "<emit><CNPJ>11222333000181</CNPJ></emit>" : "") +
           "<vPrest><vTPrest>150.00</vTPrest></vPrest><imp><ICMS/></imp></infCte></CTe>";
}

class SchemaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new std::filesystem::path(fiscal_test::scratch_folder("schema"));
        fiscal_test::pfx_options o;
        signer = new fiscal::certificate(
            fiscal::certificate::from_pfx(fiscal_test::make_pfx(*folder, o).bytes, o.password));
        for (const auto& s : fiscal::schemas::cte())
            runtime::save_resource_to_file(s.resource, "XSD", *folder / "CTe" / s.file);
    }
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

    std::string no_cct = cte_ide;
    no_cct.erase(no_cct.find("<cCT>"), std::string("<cCT>00000001</cCT>").size());
    const std::string error =
        fiscal::validate_xml(fiscal::sign_xml(cte(no_cct), "infCte", *signer), schema);
    EXPECT_NE(error.find("cCT"), std::string::npos) << error;
    EXPECT_EQ(error.find('{'), std::string::npos) << error;

    const std::string no_emit =
        fiscal::validate_xml(fiscal::sign_xml(cte(cte_ide, false), "infCte", *signer), schema);
    EXPECT_NE(no_emit.find("emit"), std::string::npos) << no_emit;

    const std::string unsigned_error = fiscal::validate_xml(cte(cte_ide), schema);
    EXPECT_NE(unsigned_error.find("Signature"), std::string::npos) << unsigned_error;

    EXPECT_THROW(fiscal::validate_xml(cte(cte_ide), *folder / "none.xsd"), fiscal::xml::xml_error);
    EXPECT_THROW(fiscal::schemas::document_schema("NFe", fiscal::ve400), std::invalid_argument);
}

TEST_F(SchemaTest, PackedMdfeArchiveUnpacksWithTheLibraryReader)
{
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
    EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(target),
                                                     std::filesystem::directory_iterator())),
              count);

    const std::string mdfe =
        "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
        "<infMDFe versao=\"3.00\" Id=\"MDFe35240111222333000181580010000000011000000015\">"
        "<ide><cUF>35</cUF><tpAmb>2</tpAmb><tpEmit>2</tpEmit><mod>58</mod></ide><emit/>"
        "<infModal/><infDoc/><tot/></infMDFe></MDFe>";
    const auto schema = target / fiscal::schemas::document_schema("MDFe", fiscal::ve300);
    EXPECT_EQ(fiscal::validate_xml(fiscal::sign_xml(mdfe, "infMDFe", *signer), schema), "");
}

TEST_F(SchemaTest, PackageFolderLackingAListedFileFailsNamingIt)
{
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
    command_output(std::string(CMAKE_COMMAND) + " -DOUT=" + package.string() + " -P " + script.string(),
                   status);
    ASSERT_EQ(status, 0);
    const std::string check = std::string(CMAKE_COMMAND) + " -DFISCAL_SCHEMAS_DIR=" +
                              package.string() + " -P " + fiscal_test::schemas_cmake();
    command_output(check, status);
    EXPECT_EQ(status, 0);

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
