// The transport start-up: schema tables and installers, the CT-e and MDF-e library objects with
// their issuer, certificates and service status (real PostgreSQL, the tax-authority stand-in,
// the dialog service answering), the unit-code list and the SOAP registrations.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTableWidget>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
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
#include "tests/support/scratch_database.h"
#include "tests/transport/fiscal_stand_ins.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/cte/uCTe.h"
#include "transport/cte/uListaUnidades.h"
#include "transport/fiscal/certificate.h"
#include "transport/mdfe/uMDFe.h"
#include "transport/reinf/uReinf.h"

namespace {

namespace fs = std::filesystem;
using runtime::scripted_dialogs;

std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Resources registered at test time live as long as the process.
void embed(const std::string& name, const std::string& type, std::string bytes)
{
    static std::deque<std::string> kept;
    static std::deque<runtime::resource_registration> registrations;
    kept.push_back(std::move(bytes));
    registrations.emplace_back(name, type, kept.back());
}

void embed_schemas(const std::vector<TSchemaRecurso>& tabela)
{
    for (const auto& s : tabela)
        embed(s.Recurso, "XSD", "<!-- " + s.Arquivo + " -->");
}

// The library's archive format: a zlib stream of a count and, per file, name and bytes.
std::string archive(const std::vector<std::string>& names)
{
    std::string raw;
    const auto put = [&](std::uint32_t n) {
        for (int i = 0; i < 4; ++i)
            raw.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    };
    put(static_cast<std::uint32_t>(names.size()));
    for (const auto& n : names) {
        const std::string content = "<!-- " + n + " -->";
        put(static_cast<std::uint32_t>(n.size()));
        raw += n;
        put(static_cast<std::uint32_t>(content.size()));
        raw += content;
    }
    raw.push_back('\0');
    return runtime::zlib_compress(raw);
}

const std::vector<std::string> mdfe_files = {
    "consMDFeNaoEnc_v1.00.xsd", "consMDFeNaoEnc_v3.00.xsd", "consMDFeNaoEncTiposBasico_v1.00.xsd",
    "consMDFeNaoEncTiposBasico_v3.00.xsd", "consReciMDFe_v1.00.xsd", "consReciMDFe_v3.00.xsd",
    "consReciMDFeTiposBasico_v1.00.xsd", "consReciMDFeTiposBasico_v3.00.xsd", "consSitMDFe_v1.00.xsd",
    "consSitMDFe_v3.00.xsd", "consSitMDFeTiposBasico_v1.00.xsd", "consSitMDFeTiposBasico_v3.00.xsd",
    "consStatServMDFe_v1.00.xsd", "consStatServMDFe_v3.00.xsd", "consStatServTiposBasico_v1.00.xsd",
    "consStatServTiposBasico_v3.00.xsd", "distDFeInt_v1.00.xsd", "distMDFe_v1.00.xsd",
    "distMDFe_v3.00.xsd", "enviMDFe_v1.00.xsd", "enviMDFe_v3.00.xsd",
    "evAlteracaoPagtoServMDFe_v3.00.xsd", "evCancMDFe_v1.00.xsd", "evCancMDFe_v3.00.xsd",
    "evConfirmaServMDFe_v3.00.xsd", "evEncMDFe_v1.00.xsd", "evEncMDFe_v3.00.xsd",
    "eventoMDFe_v1.00.xsd", "eventoMDFe_v3.00.xsd", "eventoMDFeTiposBasico_v1.00.xsd",
    "eventoMDFeTiposBasico_v3.00.xsd", "evIncCondutorMDFe_v1.00.xsd", "evIncCondutorMDFe_v3.00.xsd",
    "evInclusaoDFeMDFe_v3.00.xsd", "evPagtoOperMDFe_v3.00.xsd", "leiauteDistMDFe_v1.00.xsd",
    "leiauteDistMDFe_v3.00.xsd", "leiauteManCadTranspMDFe_v1.00.xsd", "mdfe_v1.00.xsd",
    "mdfe_v3.00.xsd", "mdfeConsultaDFe_v1.00.xsd", "mdfeConsultaDFe_v3.00.xsd",
    "mdfeConsultaDFeTiposBasico_v1.00.xsd", "mdfeConsultaDFeTiposBasico_v3.00.xsd",
    "mdfeConsultaPorPlaca_v3.00.xsd", "mdfeConsultaPorPlacaTiposBasico_v3.00.xsd",
    "mdfeManCadFrota_v1.00.xsd", "mdfeManCadTransp_v1.00.xsd", "mdfeModalAereo_v1.00.xsd",
    "mdfeModalAereo_v3.00.xsd", "mdfeModalAquaviario_v1.00.xsd", "mdfeModalAquaviario_v3.00.xsd",
    "mdfeModalFerroviario_v1.00.xsd", "mdfeModalFerroviario_v3.00.xsd",
    "mdfeModalRodoviario_v1.00.xsd", "mdfeModalRodoviario_v3.00.xsd", "mdfeTiposBasico_v1.00.xsd",
    "mdfeTiposBasico_v3.00.xsd", "procEventoMDFe_v1.00.xsd", "procEventoMDFe_v3.00.xsd",
    "procMDFe_v1.00.xsd", "procMDFe_v3.00.xsd", "retConsMDFeNaoEnc_v1.00.xsd",
    "retConsMDFeNaoEnc_v3.00.xsd", "retConsReciMDFe_v1.00.xsd", "retConsReciMDFe_v3.00.xsd",
    "retConsSitMDFe_v1.00.xsd", "retConsSitMDFe_v3.00.xsd", "retConsStatServMDFe_v1.00.xsd",
    "retConsStatServMDFe_v3.00.xsd", "retDistDFeInt_v1.00.xsd", "retDistMDFe_v1.00.xsd",
    "retDistMDFe_v3.00.xsd", "retEnviMDFe_v1.00.xsd", "retEnviMDFe_v3.00.xsd",
    "retEventoMDFe_v1.00.xsd", "retEventoMDFe_v3.00.xsd", "retMDFe_v3.00.xsd",
    "retMDFeConsultaDFe_v1.00.xsd", "retMDFeConsultaDFe_v3.00.xsd",
    "retMDFeConsultaPorPlaca_v3.00.xsd", "retMdfeManCadFrota_v1.00.xsd",
    "retMdfeManCadTransp_v1.00.xsd", "SchemasMDFe.RES", "tiposDistDFe_v1.00.xsd",
    "tiposGeralMDFe_v1.00.xsd", "tiposGeralMDFe_v1.00-OPENSSL.xsd", "tiposGeralMDFe_v3.00.xsd",
    "xmldsig-core-schema_v1.01.xsd"};

// Every schema resource of the tables and the MDF-e archive, embedded once.
void embed_everything()
{
    static const bool done = [] {
        embed_schemas(TabelaSchemasCTe());
        embed_schemas(TabelaSchemasReinf());
        embed(RecursoSchemasMDFe, "RCDATA", archive(mdfe_files));
        return true;
    }();
    (void)done;
}

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fiscal_test::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime::set_program_folder(folder);
        embed_everything();
    }
    void TearDown() override
    {
        runtime::set_program_folder({});
        fs::remove_all(folder);
    }
    std::size_t files_in(const fs::path& f) const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(f), fs::directory_iterator()));
    }
    fs::path folder;
};

TEST(SchemaTables, CTeHas124PairsInWriteOrder)
{
    const auto& t = TabelaSchemasCTe();
    ASSERT_EQ(t.size(), 124u);
    EXPECT_EQ(t[0].Recurso, "CTe_xmldsig");
    EXPECT_EQ(t[0].Arquivo, "xmldsig-core-schema_v1.01.xsd");
    EXPECT_EQ(t[1].Recurso, "CTe_tiposGeralCTe_v2");
    EXPECT_EQ(t[1].Arquivo, "tiposGeralCTe_v2.00.xsd");
    EXPECT_EQ(t[34].Arquivo, "cancCTeTiposBasico_v2.00.xsd");
    EXPECT_EQ(t[35].Arquivo, "tiposGeralCTe_v3.00.xsd");
    EXPECT_EQ(t[69].Recurso, "CTe_cteModalRodoviarioOS_v3");
    EXPECT_EQ(t[80].Arquivo, "retGTVe_v3.00.xsd");
    EXPECT_EQ(t[81].Arquivo, "tiposGeralCTe_v4.00.xsd");
    // The three exceptions: no prefix for the pipeline modal and the unversioned event.
    EXPECT_EQ(t[24].Recurso, "CTe_cteModalDutoviario_v2");
    int pipeline = 0, unversioned = 0;
    for (std::size_t i = 81; i < t.size(); ++i) {
        if (t[i].Arquivo == "cteModalDutoviario_v4.00.xsd") {
            EXPECT_EQ(t[i].Recurso, "Te_cteModalDutoviario_v4");
            ++pipeline;
        }
        if (t[i].Arquivo == "evCancPrestDesacordo.xsd") {
            EXPECT_EQ(t[i].Recurso, "evCancPrestDesacordo");
            EXPECT_EQ(i, 122u);
            ++unversioned;
        }
        EXPECT_NE(t[i].Arquivo, "enviCTe_v4.00.xsd");
        EXPECT_NE(t[i].Arquivo, "cancCTeTiposBasico_v4.00.xsd");
    }
    EXPECT_EQ(pipeline, 1);
    EXPECT_EQ(unversioned, 1);
    EXPECT_EQ(t[121].Arquivo, "evIECTe_v4.00.xsd");
    EXPECT_EQ(t[123].Recurso, "CTe_evCancIECTe_v4");
}

TEST(SchemaTables, ReinfHas84PairsWithTwoOldResourceNames)
{
    const auto& t = TabelaSchemasReinf();
    ASSERT_EQ(t.size(), 84u);
    const std::vector<std::pair<std::size_t, TSchemaRecurso>> cases = {
        {0, {"reinf_xmldsig", "xmldsig-core-schema.xsd"}},
        {1, {"reinf_envioLoteEventos_v1_05_01", "envioLoteEventos-v1_05_01.xsd"}},
        {19, {"reinf_R_1000evtInfoContribuinte_v2_01_01", "R-1000-evtInfoContribuinte-v2_01_01.xsd"}},
        {20, {"reinf_R_1050_evt1050TabLig_v2_01_01", "R-1050-evt1050TabLig-v2_01_01.xsd"}},
        {38, {"reinf_R_1000_evtInfoContribuinte_v2_01_02_B", "R-1000-evtInfoContribuinte-v2_01_02_B.xsd"}},
        {61, {"reinf_R_4010_evt4010PagtoBeneficiarioPF_v2_01_02_C",
              "R-4010-evt4010PagtoBeneficiarioPF-v2_01_02_C.xsd"}},
        {83, {"reinf_retornoTotalizadorEvento_v2_01_02", "retornoTotalizadorEvento-v2_01_02.xsd"}},
    };
    for (const auto& [i, expected] : cases) {
        EXPECT_EQ(t[i].Recurso, expected.Recurso) << i;
        EXPECT_EQ(t[i].Arquivo, expected.Arquivo) << i;
    }
}

TEST_F(ProgramFolder, SchemasAreWrittenAtEveryStart)
{
    ExtraiSchemasCTe();
    ExtraiSchemasReinf();
    ExtraiSchemasMDFe();
    const fs::path cte = folder / "CTe" / "Schemas", reinf = folder / "Reinf" / "Schemas",
                   mdfe = folder / "MDFe" / "Schemas";
    EXPECT_EQ(files_in(cte), 124u);
    EXPECT_EQ(files_in(reinf), 84u);
    EXPECT_EQ(files_in(mdfe), 90u);  // the archive and its 89 files
    EXPECT_EQ(read(cte / "evCancPrestDesacordo.xsd"), "<!-- evCancPrestDesacordo.xsd -->");
    EXPECT_EQ(read(mdfe / "tiposGeralMDFe_v1.00-OPENSSL.xsd"), "<!-- tiposGeralMDFe_v1.00-OPENSSL.xsd -->");
    EXPECT_EQ(read(mdfe / "SchemasMDFe.zip"), runtime::find_resource(RecursoSchemasMDFe, "RCDATA"));

    // A second start puts back what the user changed.
    write(cte / "cte_v4.00.xsd", "changed");
    write(reinf / "xmldsig-core-schema.xsd", "changed");
    write(mdfe / "mdfe_v3.00.xsd", "changed");
    ExtraiSchemasCTe();
    ExtraiSchemasReinf();
    ExtraiSchemasMDFe();
    EXPECT_EQ(read(cte / "cte_v4.00.xsd"), "<!-- cte_v4.00.xsd -->");
    EXPECT_EQ(read(reinf / "xmldsig-core-schema.xsd"), "<!-- xmldsig-core-schema.xsd -->");
    EXPECT_EQ(read(mdfe / "mdfe_v3.00.xsd"), "<!-- mdfe_v3.00.xsd -->");
    EXPECT_EQ(files_in(cte), 124u);
}

TEST_F(ProgramFolder, AFileWhereAFolderMustGoStopsTheStart)
{
    write(folder / "CTe", "");
    write(folder / "Reinf", "");
    write(folder / "MDFe", "");
    EXPECT_THROW(ExtraiSchemasCTe(), std::exception);
    EXPECT_THROW(ExtraiSchemasReinf(), std::exception);
    try {
        ExtraiSchemasMDFe();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        const std::string outer = "Erro ao extrair arquivo schema xml para validação da MDF-e. Erro: ";
        const std::string inner = "Erro ao extrair resource[SCHEMAMDFE_Schemas]. Destino: "
                                  + (folder / "MDFe" / "Schemas" / "SchemasMDFe.zip").string() + "\r\n";
        EXPECT_EQ(text.rfind(outer + inner, 0), 0u) << text;
    }
    // A resource the build lacks stops the installer too.
    const std::vector<TSchemaRecurso> missing = {{"CTe_nao_existe", "x.xsd"}};
    fs::remove(folder / "CTe");
    EXPECT_THROW(GravaSchemas(folder / "CTe" / "Schemas", missing), std::exception);
}

TEST(ListaUnidades, HoldsThe35CodesInOrder)
{
    CriaListaUnidades();
    ASSERT_TRUE(ListaUnidades);
    ASSERT_EQ(ListaUnidades->Count(), 35);
    EXPECT_EQ((*ListaUnidades)[0], "AM");
    EXPECT_EQ((*ListaUnidades)[16], "FD");
    EXPECT_EQ((*ListaUnidades)[17], "UN");
    EXPECT_EQ((*ListaUnidades)[18], "GF");
    EXPECT_EQ((*ListaUnidades)[34], "VD");
    LiberaListaUnidades();
    EXPECT_FALSE(ListaUnidades);
}

// The ERP database on one connection (the library's and the default one), the program folder
// with the operator's fiscal settings, the stand-in's client certificate in the store.
class TransportDatabase : public ProgramFolder {
protected:
    static runtime::db::connection_settings settings_of(const test_support::scratch_database& d)
    {
        auto s = d.settings();
        return {s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"};
    }

    void SetUp() override
    {
        ProgramFolder::SetUp();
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
        const std::string guardado =
            CriptografaSenha(runtime::base64_encode(runtime::gzip_compress(pfx)));
        ExecutaSQL("INSERT INTO tab_certificado VALUES (1, :empresa, :senha, :certificado)",
                   {{"empresa", Variant(empresa)}, {"senha", Variant(CriptografaSenha(senha))},
                    {"certificado", Variant(guardado)}});
    }
    std::string stored_serial(int empresa) const
    {
        return db->scalar("select coalesce(num_certificado, '<null>') from tab_empresa where cod_empresa = "
                          + std::to_string(empresa));
    }

    std::unique_ptr<test_support::scratch_database> db;
    std::unique_ptr<TFDConnection> conexao;
    TDMBiblioteca modulo;
};

TEST_F(TransportDatabase, SetEmitenteReadsTheCompany)
{
    write_fiscal_settings("https://127.0.0.1:1/status", "", "x");
    db->exec("drop table tab_certificado");
    db->exec("update tab_empresa set num_certificado = 'ABC', dta_certificado = now() + interval '1 year'");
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
    EXPECT_EQ(cte->Emitente.Codigo, 99);
    EXPECT_EQ(cte->Emitente.CNPJ, "");
    EXPECT_EQ(cte->Emitente.UF, "");
    EXPECT_FALSE(cte->ACBrCTe.Configuracoes.Salvar);
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.UF, "");
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.NumeroSerie, "");
}

TEST_F(TransportDatabase, TipoSSLTakesTheExactNamesOnly)
{
    const std::vector<std::pair<std::string, fiscal::TSSLType>> cases = {
        {"SSLv2", fiscal::LT_SSLv2}, {"SSLv3", fiscal::LT_SSLv3},     {"TLSv1", fiscal::LT_TLSv1},
        {"TLSv1_1", fiscal::LT_TLSv1_1}, {"TLSv1_2", fiscal::LT_TLSv1_2}, {"SSHv2", fiscal::LT_SSHv2},
        {"tlsv1_2", fiscal::LT_all}, {"TLSv1_3", fiscal::LT_all}, {"", fiscal::LT_all}};
    for (const auto& [valor, tipo] : cases) {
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
    fs::copy_file(a.path, folder / "loja" / "0A0B0C.pfx");
    fs::copy_file(b.path, folder / "loja" / "0D0E0F.pfx");
    write_fiscal_settings("https://127.0.0.1:1/status", "", "loja");
    auto cte = TCTeLib::Configure();
    scripted_dialogs dialogs;
    const auto choose = [&](int row) {
        dialogs.push_form([row](QDialog& form) {
            form.findChild<QTableWidget*>("grdCertificados")->selectRow(row);
        });
    };

    // Nothing kept: the chosen serial and its expiry are kept.
    choose(1);
    EXPECT_EQ(cte->GetCertificado(1, false), "0D0E0F");
    EXPECT_EQ(stored_serial(1), "0D0E0F");
    const TDateTime expiry = fiscal::certificate::from_pfx(b.bytes, "loja").expiry();
    EXPECT_EQ(db->scalar("select to_char(dta_certificado, 'DD/MM/YYYY HH24:MI') from tab_empresa where cod_empresa = 1"),
              DateToStr(expiry) + " 00:00");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].text, fiscal::certificate_selection_form);

    // Kept and valid: no question.
    EXPECT_EQ(cte->GetCertificado(1, false), "0D0E0F");
    EXPECT_EQ(dialogs.requests().size(), 1u);

    // Force asks whatever is kept.
    choose(0);
    EXPECT_EQ(cte->GetCertificado(1, true), "0A0B0C");
    EXPECT_EQ(dialogs.requests().size(), 2u);

    // The user choosing nothing: the empty serial is kept.
    dialogs.push(runtime::dialog_result::cancel);
    EXPECT_EQ(cte->GetCertificado(2, false), "");
    EXPECT_EQ(stored_serial(2), "");
    EXPECT_EQ(db->scalar("select coalesce(to_char(dta_certificado, 'YYYY'), '<null>') from tab_empresa where cod_empresa = 2"),
              "<null>");

    // Expired: one warning, then the new choice is kept with its time.
    db->exec("update tab_empresa set num_certificado = 'VELHO', dta_certificado = '2000-01-31' where cod_empresa = 1");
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
    EXPECT_EQ(stored_serial(1), "VELHO");
}

TEST_F(TransportDatabase, ImportedCertificateComesBackDeciphered)
{
    auto mdfe = TMDFeLib::Configure();
    std::string pfx, senha;
    EXPECT_FALSE(mdfe->GetCertificadoImportado(1, pfx, senha));  // no row
    const auto made = fiscal_test::make_pfx(folder, {.password = "segredo"});
    import_certificate(1, made.bytes, "segredo");
    ASSERT_TRUE(mdfe->GetCertificadoImportado(1, pfx, senha));
    EXPECT_EQ(senha, "segredo");
    EXPECT_EQ(runtime::utf8_to_cp1252(pfx), made.bytes);
    EXPECT_FALSE(mdfe->GetCertificadoImportado(2, pfx, senha));
    EXPECT_EQ(pfx, "");
    db->exec("update tab_certificado set seq_certificado = 0");
    EXPECT_FALSE(mdfe->GetCertificadoImportado(1, pfx, senha));
    db->exec("drop table tab_certificado");
    EXPECT_FALSE(mdfe->GetCertificadoImportado(1, pfx, senha));
}

TEST_F(TransportDatabase, TestCompaniesWorkInHomologation)
{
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
    EXPECT_EQ(cte->ACBrCTe.Configuracoes.PathSchemas, folder / "CTe" / "Schemas");
    EXPECT_EQ(mdfe->ACBrMDFe.Configuracoes.PathSalvar, folder / "MDFe" / "XML");
    EXPECT_EQ(cte->SoftVersion, ObtemVersaoSistema());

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
        if (!test_support::fiscal_stand_ins::available())
            GTEST_SKIP() << "fiscal stand-ins not running (see tests/support/fiscal_stand_ins)";
        TransportDatabase::SetUp();
        stand_ins = std::make_unique<test_support::fiscal_stand_ins>();
    }
    std::string status_answer() const
    {
        return read(fs::path(TEST_DATA_DIR) / "cte_status_answer.xml");
    }
    std::unique_ptr<test_support::fiscal_stand_ins> stand_ins;
};

TEST_F(TransportStandIn, StatusServicoPresentsTheIssuersCertificate)
{
    const std::string url = stand_ins->authority_url() + "/cte/status";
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
    EXPECT_EQ(s.Detalhes, "Serviço em Operação\r\n" + url);
    auto r = stand_ins->requests("authority");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].client_subject, subject);

    // Without the table: the kept serial in the store, no dialog.
    const std::string serial =
        fiscal::certificate::from_pfx(stand_ins->client_pfx(), stand_ins->client_pfx_password()).serial();
    fs::create_directories(folder / "loja");
    write(folder / "loja" / (serial + ".pfx"), stand_ins->client_pfx());
    db->exec("drop table tab_certificado");
    ExecutaSQL("update tab_empresa set num_certificado = :s, dta_certificado = now() + interval '1 day'",
               {{"s", Variant(serial)}});
    cte->SetEmitente(1);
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
    stand_ins->answer("authority", "/cte/status", {{200, outra}});
    s = cte->StatusServico();
    EXPECT_EQ(s.Codigo, 999);
    EXPECT_EQ(s.Descricao, "Rejeição: teste");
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
    for (const TStatusServico& s : {cte->StatusServico(), mdfe->StatusServico()}) {
        EXPECT_EQ(s.Codigo, -1);
        EXPECT_EQ(s.Descricao, "Indisponível");
        ASSERT_GT(s.Detalhes.size(), url.size() + 2) << s.Detalhes;
        EXPECT_EQ(s.Detalhes.substr(s.Detalhes.size() - url.size() - 2), "\r\n" + url) << s.Detalhes;
    }
}

}  // namespace
