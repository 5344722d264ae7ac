// The CT-e query set and loading on a real ERP database (LATIN1): the queries' contract,
// numbering, identification, complement and parties, and the loaded documents of both models
// signed and checked against the embedded schemas.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>

#include "base/TkBibl.h"
#include "runtime/base64.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/scratch_database.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/schema.h"
#include "transport/fiscal/signature.h"
#include "tests/support/source_path.h"

namespace {

namespace fs = std::filesystem;
using fiscal::xml::group;


// Fixture that gives each test its own LATIN1 scratch database, a program folder and a TCTeLib
// working on the process-wide globals of the application. A test changes rows through db, runs
// Pesquisa or Carrega, then reads the built document tree through doc() or the error text through
// carga_falha(). db and conexao point at the same database, so what a test writes with SQL is what
// the library reads, and q() shows what the library wrote back.
class CTeLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder takes the name of the running test, which keeps the files of different tests
        // apart.
        folder = fiscal_test::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime::set_program_folder(folder);
        // Both values come back in the documents: the CNPJ as the autXML entry and the address as
        // the beginning of qrCodCTe. The stream is a temporary, so the file is closed and complete
        // at the end of this statement, before Configure runs.
        std::ofstream(folder / "ServicosFiscais.ini", std::ios::binary)
            << "[Geral]\r\nCNPJAutorizadoXML=10999888000177\r\n"
            << "[CTe_SP_1]\r\nQRCode=https://dfe-portal.example/CTe/qrCode\r\n";
        db = std::make_unique<test_support::scratch_database>("transport/erp_transport.sql", "LATIN1");
        db->exec(runtime::read_file_bytes(fs::path(TEST_FIXTURE_DIR) / "transport/erp_cte_bills.sql"));
        auto s = db->settings();
        // The connection is built from the scratch database's own settings. LATIN1 has to match
        // the database's encoding, because many tests compare accented text such as "Rodoviário"
        // and "Frágil".
        conexao = std::make_unique<TFDConnection>(
            runtime::db::connection_settings{s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"});
        conexao->Open();
        // SetDefault and modulo.Conexao receive plain pointers while conexao stays the owner. Both
        // the default connection and DMBiblioteca must therefore be cleared before these objects
        // go away.
        TConnectionManager::SetDefault(conexao.get());
        modulo.Conexao = conexao.get();
        DMBiblioteca = &modulo;
        TipoBanco = 2;
        // Any version from 18 up would do for the share columns: with 17 the queries deliver zeros
        // in their place, as OlderDatabasesGiveZeroSharesAndNoAuthorisedList checks.
        VersaoBanco = 20;
        // Company 1 is the logged one. Tests move bills to company 2, or log company 2, to show
        // that issuer and numbering follow the bill and not this value.
        DadosEmpresa.CodEmpresa = 1;
        DadosUsuario.NomUsuario = "operador";
        lib = TCTeLib::Configure();
        lib->SoftVersion = "Varnel 1.0";
    }
    // Undoes SetUp from the user to the used: the library goes first, then the global pointers,
    // then the connection, then the database it is connected to. The globals outlive the fixture,
    // and tests share one process, so a value left here would reach the next test.
    void TearDown() override
    {
        lib.reset();
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        VersaoBanco = 0;
        DadosEmpresa = {};
        DadosUsuario = {};
        conexao.reset();
        db.reset();
        runtime::set_program_folder({});
        fs::remove_all(folder);
    }

    // Runs a load and turns its outcome into text: the exception's message, or an empty string
    // when it succeeded. Whatever the load had put in Conhecimentos before throwing stays there,
    // and several tests go on to read doc(0) after an expected failure.
    std::string carga_falha(const std::string& sequencias)
    {
        try {
            lib->Carrega(sequencias);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // Gives a reference into the loaded list. A new Carrega starts that list afresh, so fetch the
    // group again after each load instead of keeping the old reference.
    group& doc(int i) { return lib->Conhecimentos.Items(i).infCte(); }
    std::string q(const std::string& sql) { return db->scalar(sql); }

    fs::path folder;
    std::unique_ptr<test_support::scratch_database> db;
    std::unique_ptr<TFDConnection> conexao;
    TDMBiblioteca modulo;
    // Members are destroyed in reverse order of declaration, so lib goes before conexao and
    // conexao before db, the same order that TearDown follows.
    std::unique_ptr<TCTeLib> lib;
};

TEST_F(CTeLoad, PesquisaJoinsInvoiceNumbersAndFindsTheBill)
{
    // The bill already has NF-e 123. The expected list "123, 124, 77" puts the rows of the NF-e
    // table before those of the paper invoices, so 77 comes last although it is the smallest
    // number.
    db->exec("insert into tab_tr_nfe_conhecimento (seq_conhecimento, seq_nota, cod_emitente, num_nota) values "
             "(12, 2, 20, 124);"
             "insert into tab_tr_nota_conhecimento (seq_conhecimento, seq_nota, cod_emitente, num_nota) values "
             "(12, 1, 20, 77)");
    lib->Pesquisa(12);
    EXPECT_EQ(lib->NumNotas, "123, 124, 77");
    EXPECT_EQ(lib->QryNFe->FieldByName("num_nota").AsInteger(), 123);  // left on the first row
    EXPECT_EQ(lib->QryCTe->FieldByName("des_modal").AsString(), "Rodoviário");
    EXPECT_EQ(lib->QryCTe->FieldByName("cod_cidade_ini").AsString(), "3550308");
    EXPECT_EQ(lib->QryCTe->FieldByName("num_campo_serie").AsInteger(), 1);
    // With its NF-e rows gone, bill 15 must give an empty list, which shows that NumNotas is
    // rebuilt by each search and keeps nothing of bill 12.
    db->exec("delete from tab_tr_nfe_conhecimento where seq_conhecimento = 15");
    lib->Pesquisa(15);
    EXPECT_EQ(lib->NumNotas, "");

    // A modal without a description leaves des_modal null and does not make the bill disappear, in
    // contrast to the broken joins below.
    db->exec("update tab_tr_conhecimento_frete set ind_modal = '02' where seq_conhecimento = 15");
    lib->Pesquisa(15);
    EXPECT_TRUE(lib->QryCTe->FieldByName("des_modal").IsNull());

    // Taker, product, origin and destination are inner joins.
    for (const char* falta : {"cod_tomador = 999", "cod_item = 999", "cod_cidade_origem = 999",
                              "cod_cidade_destino = 999"}) {
        // Each round points one column at code 999, which has no row, and so breaks one join. The
        // update at the end of the round restores all four columns; without it later rounds would
        // fail because of an earlier column and prove nothing about their own.
        db->exec(std::string("update tab_tr_conhecimento_frete set ") + falta + " where seq_conhecimento = 16");
        try {
            lib->Pesquisa(16);
            // A non-fatal failure lets the loop go on, so one run reports each join that let the
            // bill through.
            ADD_FAILURE() << falta;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Conhecimento de Sequência 16 não encontrado") << falta;
        }
        // The missing bill is noticed before the second query is opened again, so QryCTe2 still
        // has the row of bill 15. A caller that catches the error must not take the contents of
        // the queries as belonging to the bill it asked for.
        EXPECT_EQ(lib->QryCTe2->FieldByName("ind_global").AsString(), "S") << "the others keep bill 15";
        db->exec("update tab_tr_conhecimento_frete set cod_tomador = 10, cod_item = 1, cod_cidade_origem = 3550308, "
                 "cod_cidade_destino = 3550308 where seq_conhecimento = 16");
    }
}

TEST_F(CTeLoad, OlderDatabasesGiveZeroSharesAndNoAuthorisedList)
{
    // Dropping per_icms_partilha makes a query that names it fail outright. per_icms_uf_fim stays
    // and is set to 12, so the zero expected below can only come from the query's replacement
    // value and not from the row.
    db->exec("alter table tab_tr_conhecimento_frete drop column per_icms_partilha;"
             "update tab_tr_conhecimento_frete set per_icms_uf_fim = 12, des_cnpj_cpf_aut_xml = '1;2'");
    VersaoBanco = 17;
    lib->Pesquisa(12);
    EXPECT_FALSE(lib->CamposPartilha);
    for (const char* c : {"per_icms_partilha", "per_icms_uf_fim", "val_dif_aliquota_icms", "val_icms_uf_ini",
                          "val_icms_uf_fim", "per_icms_fcp", "val_icms_fcp"}) {
        // Null and zero are different answers here: the share fields must exist with the value 0,
        // while the authorised list must be null even though the row holds '1;2'.
        EXPECT_FALSE(lib->QryCTe->FieldByName(c).IsNull()) << c;
        EXPECT_EQ(lib->QryCTe->FieldByName(c).AsFloat(), 0.0) << c;
    }
    EXPECT_TRUE(lib->QryCTe->FieldByName("des_cnpj_cpf_aut_xml").IsNull());

    // A separate library object takes the second half, so nothing that lib settled on under
    // version 17 can take part in the result for 18.
    auto novo = TCTeLib::Configure();
    db->exec("alter table tab_tr_conhecimento_frete add column per_icms_partilha numeric(15,4)");
    VersaoBanco = 18;
    novo->Pesquisa(12);
    EXPECT_TRUE(novo->CamposPartilha);
    // The same 12 that was hidden under version 17 is now read from the column.
    EXPECT_EQ(novo->QryCTe->FieldByName("per_icms_uf_fim").AsFloat(), 12.0);
    EXPECT_EQ(novo->QryCTe->FieldByName("des_cnpj_cpf_aut_xml").AsString(), "1;2");
}

TEST_F(CTeLoad, GetInfoCTeReadsTheStoredStatus)
{
    // Bill 12 exists but has not been sent, so its status code is 0. Bill 99 does not exist and is
    // recognised by Sequencia being 0, which is why a caller has to test Sequencia to tell the two
    // apart.
    EXPECT_EQ(lib->GetInfoCTe(12).CodSituacao, 0);
    const TInfoCTe i = lib->GetInfoCTe(15);
    EXPECT_EQ(i.Sequencia, 15);
    EXPECT_EQ(i.CodSituacao, 100);
    EXPECT_EQ(i.Status, "A");
    EXPECT_EQ(i.FormaEmissao, "1");
    EXPECT_EQ(lib->GetInfoCTe(99).Sequencia, 0);
}

TEST_F(CTeLoad, CarregaLoadsInOrderAndKeepsWhatWasLoadedBeforeAFailure)
{
    // The comma at the end adds no third entry; the documents stand in the order of the list.
    lib->Carrega("12,15,");
    ASSERT_EQ(lib->Conhecimentos.Count(), 2);
    EXPECT_EQ(doc(0).child("ide").text("cCT"), "00000012");
    EXPECT_EQ(doc(1).child("ide").text("cCT"), "00000015");

    // An empty entry between two commas counts as sequence 0 and stops the load there. Bill 15 is
    // already in the list and 12 is not reached, so the count is 1; the two documents of the
    // previous load are gone as well, since a load starts with an empty list.
    EXPECT_EQ(carga_falha("15,,12"), "Conhecimento de Sequência 0 não encontrado");
    ASSERT_EQ(lib->Conhecimentos.Count(), 1);
    EXPECT_EQ(doc(0).child("ide").text("nCT"), "77");
}

TEST_F(CTeLoad, NumberingTakesTheModelsNextNumberOnce)
{
    lib->Carrega("12");
    // The model's counter holds the last number used. It stands at 41, so the bill gets 41 + 1 =
    // 42 and the counter is moved to 42, while the second counter keeps its 7.
    EXPECT_EQ(doc(0).child("ide").text("nCT"), "42");
    EXPECT_EQ(q("select num_inicial_doc_fiscal || '/' || num_inicial_doc_fiscal_2 from tab_modelo_documento_fiscal "
                "where cod_modelo_documento = 1"),
              "42/7");
    EXPECT_EQ(q("select num_conhecimento from tab_tr_conhecimento_frete where seq_conhecimento = 12"), "42");
    EXPECT_EQ(q("select num_conhecimento from tab_conhecimento_proprio where seq_conhecimento_tr = 12"), "42");
    // The number also goes to the bill's receivable titles: the one with status A receives 42 and
    // the one with status B keeps 0.
    EXPECT_EQ(q("select string_agg(num_titulo || ind_status, ',' order by seq_titulo) from tab_titulo_receber"),
              "42A,0B");
    // A second load takes the stored number.
    lib->Carrega("12");
    EXPECT_EQ(doc(0).child("ide").text("nCT"), "42");
    // The counter has not moved, so loading a numbered bill again uses up no number.
    EXPECT_EQ(q("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal where cod_modelo_documento = 1"), "42");
}

TEST_F(CTeLoad, NumberingOnTheSecondCounterAndItsFailures)
{
    // The issuer's state differs from the origin's and the model has a second series.
    db->exec("update tab_modelo_documento_fiscal set num_serie_2 = '2' where cod_modelo_documento = 1;"
             "update tab_tr_conhecimento_frete set cod_cidade_origem = 4106902 where seq_conhecimento = 12");
    lib->Carrega("12");
    EXPECT_EQ(doc(0).child("ide").text("nCT"), "8");
    EXPECT_EQ(q("select num_inicial_doc_fiscal || '/' || num_inicial_doc_fiscal_2 from tab_modelo_documento_fiscal "
                "where cod_modelo_documento = 1"),
              "41/8");

    // Another bill of the same company and series holds the candidate: nothing is written.
    db->exec("update tab_tr_conhecimento_frete set num_conhecimento = 0, cod_cidade_origem = 3550308 "
             "where seq_conhecimento = 12;"
             "update tab_tr_conhecimento_frete set num_conhecimento = 42 where seq_conhecimento = 15");
    EXPECT_EQ(carga_falha("12"),
              "ATENÇÃO: A numeração [ 42 ] gerada pelo modelo de documento já foi utilizada no conhecimento de "
              "sequência [ 15 ] com a série [ 1 ].\r\r\nVerifique a última numeração gerada pelo sistema nos "
              "conhecimentos de frete e ajuste o modelo de documento.");
    // The collision is found before any write. Bill and counter are unchanged, so the same load
    // can be repeated once the cause is removed.
    EXPECT_EQ(q("select num_conhecimento from tab_tr_conhecimento_frete where seq_conhecimento = 12"), "0");
    EXPECT_EQ(q("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal where cod_modelo_documento = 1"), "41");

    // A bill of another company does not block it, whatever company is logged.
    db->exec("update tab_tr_conhecimento_frete set cod_empresa = 2 where seq_conhecimento = 15");
    DadosEmpresa.CodEmpresa = 2;
    lib->Carrega("12");
    EXPECT_EQ(doc(0).child("ide").text("nCT"), "42");

    // A model without a row fails before anything is written.
    db->exec("update tab_tr_conhecimento_frete set num_conhecimento = 0, cod_modelo_documento = 9 "
             "where seq_conhecimento = 12");
    EXPECT_NE(carga_falha("12"), "");
    EXPECT_EQ(q("select num_conhecimento from tab_tr_conhecimento_frete where seq_conhecimento = 12"), "0");
    EXPECT_EQ(q("select num_conhecimento from tab_conhecimento_proprio"), "42");
}

TEST_F(CTeLoad, TheNumberIsTakenInsideTheCallersTransaction)
{
    // Loading must join a transaction the caller has open and must not commit by itself. Were the
    // number committed inside Carrega, the cancel below would leave 42 in the counter and in the
    // bill instead of 41 and 0.
    IniciaTransacao();
    lib->Carrega("12");
    CancelaTransacao();
    EXPECT_EQ(q("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal where cod_modelo_documento = 1"), "41");
    EXPECT_EQ(q("select num_conhecimento from tab_tr_conhecimento_frete where seq_conhecimento = 12"), "0");
}

TEST_F(CTeLoad, IdentificationAndComplement)
{
    // DifHorario has to be set before the load because it enters dhEmi while the document is
    // built. With -1, bill 15 comes out at 23:00 of 4 March, so the shift must be able to move the
    // date and not just the hour.
    lib->Emitente.DifHorario = -1;
    lib->Carrega("12,15");
    group& ide = doc(0).child("ide");
    EXPECT_EQ(ide.text("cUF"), "35");
    EXPECT_EQ(ide.text("CFOP"), "5353");
    EXPECT_EQ(ide.text("mod"), "57");
    EXPECT_EQ(ide.text("modal"), "01");
    EXPECT_EQ(ide.text("indGlobalizado"), "0");
    EXPECT_EQ(ide.text("indIEToma"), "1");
    EXPECT_EQ(ide.text("cMunEnv"), "3550308");
    EXPECT_EQ(ide.text("cMunFim"), "4106902");
    EXPECT_EQ(ide.child("toma3").text("toma"), "0");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", ide.date("dhEmi")), "2024-03-05 13:30:00");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", doc(1).child("ide").date("dhEmi")), "2024-03-04 23:00:00");

    // The trailing underscore is required: compl is an alternative spelling of the ~ operator in
    // C++ and cannot be used as a name.
    group& compl_ = doc(0).child("compl");
    EXPECT_EQ(compl_.text("xEmi"), "operador");
    EXPECT_EQ(compl_.text("xObs"), "Frágil");
    EXPECT_EQ(compl_.child("Entrega").child("comData").text("dProg"), "2024-03-08");
    EXPECT_EQ(compl_.child("Entrega").child("semHora").text("tpHor"), "0");  // blanks and a colon
    EXPECT_EQ(compl_.find("ObsCont")->attribute("xCampo"), "Pedido");
    EXPECT_EQ(compl_.find("ObsFisco")->text("xTexto"), "Art. 3");
    // Delivery date and hour are chosen independently of each other. Bill 12 has a date and no
    // usable hour, giving comData with semHora; bill 15 is the opposite, giving semData with
    // comHora, and its hour is completed with seconds.
    group& e2 = doc(1).child("compl").child("Entrega");
    EXPECT_EQ(e2.child("semData").text("tpPer"), "0");
    EXPECT_EQ(e2.child("comHora").text("hProg"), "10:15:00");
    EXPECT_EQ(doc(1).child("ide").text("indGlobalizado"), "1");
    ASSERT_EQ(doc(0).count("autXML"), 1);
    EXPECT_EQ(doc(0).find("autXML")->text("CNPJ"), "10999888000177");
}

TEST_F(CTeLoad, ContributorFlagAndServiceTypes)
{
    struct caso {
        const char* sql;
        const char* seq;
        const char* esperado;
    };
    // The changes add up, since all cases share one database. An empty expected message means that
    // the load must succeed and mark the taker with 9: a client flagged 'N' and a person without a
    // client row are treated alike. The last two cases show that the service types belong to the
    // model, with '6' refused for 57 and '1' refused for 67.
    for (const caso& c : {
             caso{"update tab_pessoa_cliente set ind_contribuinte_icms = 'N' where cod_pessoa = 10", "15", ""},
             caso{"delete from tab_pessoa_cliente where cod_pessoa = 10", "15", ""},
             caso{"update tab_tr_conhecimento_frete set ind_servico = '6' where seq_conhecimento = 15", "15",
                  "Tipo de servico invalido para o modelo 57"},
             caso{"update tab_tr_conhecimento_frete set ind_servico = '1' where seq_conhecimento = 16", "16",
                  "Tipo de servico invalido para o modelo 67"},
         }) {
        db->exec(c.sql);
        EXPECT_EQ(carga_falha(c.seq), c.esperado) << c.sql;
        if (!*c.esperado) {
            EXPECT_EQ(doc(0).child("ide").text("indIEToma"), "9") << c.sql;
        }
    }
}

TEST_F(CTeLoad, IssuerAndParties)
{
    // The two registrations are for the same state and differ in company and number, so 8080 in
    // IEST shows that the row was chosen by the bill's company. An expeditor code of 0 stands for
    // none and must produce no exped group.
    db->exec("insert into tab_inscricao_st_empresa values (1, 41, '9090'), (2, 41, '8080');"
             "update tab_tr_conhecimento_frete set cod_empresa = 2, cod_expeditor = 0 where seq_conhecimento = 15");
    lib->Carrega("15");  // the issuer is company 2 while company 1 is logged
    group& inf = doc(0);
    group& emit = inf.child("emit");
    EXPECT_EQ(emit.text("CNPJ"), "44555666000172");
    EXPECT_EQ(emit.text("IEST"), "8080");
    EXPECT_EQ(emit.text("CRT"), "3");
    // Compared as text so that the leading zero counts; as a number it would be 1001000.
    EXPECT_EQ(emit.child("enderEmit").text("CEP"), "01001000");
    EXPECT_EQ(emit.child("enderEmit").text("xLgr"), "Rua das Flores");

    group& toma4 = inf.child("ide").child("toma4");
    EXPECT_EQ(toma4.text("toma"), "4");
    // An address is stored as one text and divided at the comma: the street goes to xLgr and the
    // rest, including "- fundos", goes to nro. A text without a comma cannot be divided, which is
    // what the failures at the end of this test are about.
    EXPECT_EQ(toma4.child("enderToma").text("xLgr"), "Avenida Brasil");
    EXPECT_EQ(toma4.child("enderToma").text("nro"), "980 - fundos");
    EXPECT_EQ(toma4.child("enderToma").number("CEP"), 0);
    EXPECT_EQ(inf.child("toma").text("xNome"), "Cliente Tomador Ltda");
    EXPECT_EQ(inf.child("rem").child("enderReme").number("CEP"), 89010100);
    EXPECT_EQ(inf.child("rem").text("xFant"), "Remetente");
    EXPECT_EQ(inf.child("dest").text("CPF"), "11144477735");
    EXPECT_EQ(inf.count("exped"), 0);

    db->exec("update tab_tr_conhecimento_frete set cod_expeditor = 13 where seq_conhecimento = 15");
    EXPECT_EQ(carga_falha("15"), "Seq. 15: O endereço do expedidor [13 - Expedidor sem vírgula] não está no "
                                 "formato correto (Logradouro, N°)");
    // The expeditor still has the bad address from the step before, yet the message now names the
    // taker. This fixes the order of the checks as well as the text.
    db->exec("update tab_pessoa set des_logradouro = 'Rua Sete 10' where cod_pessoa = 10");
    EXPECT_EQ(carga_falha("15"), "Seq. 15: O endereço do tomador [10 - Cliente Tomador Ltda] não está no formato "
                                 "correto (Logradouro, N°)");
}

TEST_F(CTeLoad, MunicipalitiesNeedTheirIbgeCodes)
{
    db->exec("update tab_cidade set seq_municipio_ibge = null where cod_cidade = 4106902");
    EXPECT_EQ(carga_falha("12"), "Seq. 12: Município destino sem código IBGE informado");
    // This check comes before the document enters the list, so nothing remains after the failure.
    // Later checks behave differently and leave the partly filled document in place.
    EXPECT_EQ(lib->Conhecimentos.Count(), 0);
    // With all codes missing, the issuer's municipality is the one reported, so it is checked
    // before the destination.
    db->exec("update tab_cidade set seq_municipio_ibge = null");
    EXPECT_EQ(carga_falha("12"), "Seq. 12: Município do emitente sem código IBGE informado");
}

TEST_F(CTeLoad, LoadedDocumentsOfBothModelsValidateOnceSigned)
{
    // The test puts no schemas here itself; validation relies on the library having placed them
    // under the program folder by then.
    const fs::path schemas = folder / "CTe" / "Schemas";
    fiscal_test::pfx_options o;
    // make_pfx and from_pfx must use the same options object, since it carries the password that
    // opens the generated certificate.
    const fiscal::certificate signer =
        fiscal::certificate::from_pfx(fiscal_test::make_pfx(folder, o).bytes, o.password);
    lib->Carrega("12,16");
    for (int i = 0; i < 2; ++i) {
        const TConhecimento& cte = lib->Conhecimentos.Items(i);
        const std::string chave = cte.Chave();
        EXPECT_TRUE(ValidaChaveAcesso(chave)) << chave;
        EXPECT_EQ(cte.infCte().attribute("Id"), "CTe" + chave);
        // Counting from 0, position 34 of the 44-character key is the emission type and the next
        // eight are the document code: "1" followed by "00000012" for bill 12. The character left
        // after them is the check digit.
        EXPECT_EQ(chave.substr(34, 9), i == 0 ? "100000012" : "100000016");  // tpEmis and cCT
        const std::string xml = cte.XML();
        const std::string raiz = i == 0 ? "CTe" : "CTeOS";
        // The search from position 1 skips the '<' of the XML declaration, so the root with its
        // namespace must be the first element after it and infCte must follow at once.
        EXPECT_EQ(xml.find("<" + raiz + " xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"4.00\""),
                  xml.find('<', 1))
            << xml;
        // In the written XML the ampersand of the address has to be escaped. The contingency test
        // reads the same field from the document tree, where it is a plain '&'.
        EXPECT_NE(xml.find("<qrCodCTe>https://dfe-portal.example/CTe/qrCode?chCTe=" + chave + "&amp;tpAmb=1</qrCodCTe>"),
                  std::string::npos);
        const auto schema = schemas / fiscal::schemas::document_schema(raiz, fiscal::ve400);
        // An empty result means valid. Signing comes first because the schema requires the
        // signature element in the document.
        EXPECT_EQ(fiscal::validate_xml(fiscal::sign_xml(xml, "infCte", signer), schema), "") << xml;
    }
    // What each layout leaves out of the model.
    const std::string x57 = lib->Conhecimentos.Items(0).XML(), x67 = lib->Conhecimentos.Items(1).XML();
    EXPECT_EQ(x57.find("<forPag>"), std::string::npos);
    EXPECT_EQ(x57.find("<indGlobalizado>"), std::string::npos) << "\"0\" is not written";
    EXPECT_EQ(x57.find("<infGlobalizado>"), std::string::npos) << "nor an empty global text";
    // In model 57 toma holds a digit, so a tag directly after it would mean that the taker's group
    // of model 67 had been written.
    EXPECT_EQ(x57.find("<toma><"), std::string::npos);
    EXPECT_EQ(x57.find("<infTribFed>"), std::string::npos);
    EXPECT_NE(x67.find("<toma><CNPJ>12345678000195</CNPJ>"), std::string::npos);
    EXPECT_NE(x67.find("<infTribFed>"), std::string::npos);
    EXPECT_EQ(x67.find("<rem>"), std::string::npos);
    EXPECT_EQ(x67.find("<Entrega>"), std::string::npos);
    // The two layouts put the same field in different places: before cMunIni in model 67 and after
    // UFFim in model 57. The schemas demand a fixed sequence, so one common order would make one
    // of the models invalid.
    EXPECT_LT(x67.find("<indIEToma>"), x67.find("<cMunIni>"));
    EXPECT_GT(x57.find("<indIEToma>"), x57.find("<UFFim>"));
    EXPECT_NE(x57.find("<vTPrest>1500.00</vTPrest>"), std::string::npos);
}


// ---- values and taxes, cargo and documents, modal, types and the older variant ----

TEST_F(CTeLoad, TaxSituationChoosesTheIcmsGroup)
{
    struct caso {
        const char* cst;
        int origem;
        double reducao;
        const char* grupo;  // the only group filled, or the message
    };
    // The first character of a three-character code is dropped and the rest picks the group: "020"
    // gives 20 and "041" falls under ICMS45. The two-character "10" and "45" therefore match no
    // group and leave ICMS empty without an error. Code 90 also depends on the origin, with
    // another state than the issuer's giving ICMSOutraUF, and "SN" is written with CST 90.
    for (const caso& c : {caso{"090", 4106902, 0, "ICMSOutraUF"}, caso{"090", 3550308, 0, "ICMS90"},
                          caso{"SN", 3550308, 0, "ICMSSN"}, caso{"10", 3550308, 0, ""},
                          caso{"020", 3550308, 33.33, "ICMS20"}, caso{"45", 3550308, 0, ""},
                          caso{"041", 3550308, 0, "ICMS45"},
                          caso{"020", 3550308, 0, "% Reducao BC ICMS nao informado"}}) {
        // The bill gets number 3 in advance so that the eight loads take nothing from the model's
        // counter.
        db->exec(std::string("update tab_cst set cod_cst = '") + c.cst + "';" +
                 "update tab_tr_conhecimento_frete set val_incentivo = 5, num_conhecimento = 3, cod_cidade_origem = " +
                 std::to_string(c.origem) + ", per_reducao_bc = " + std::to_string(c.reducao) +
                 " where seq_conhecimento = 12");
        const std::string erro = carga_falha("12");
        const std::string rotulo = std::string(c.cst) + "/" + std::to_string(c.origem);
        // Group names contain no blank, so a text with one is an expected message.
        if (std::string(c.grupo).find(' ') != std::string::npos) {
            EXPECT_EQ(erro, c.grupo) << rotulo;
            continue;
        }
        ASSERT_EQ(erro, "") << rotulo;
        group& icms = doc(0).child("imp").child("ICMS");
        int cheios = 0;
        // Counts across all the groups the layout knows, so a second group filled by mistake next
        // to the right one is noticed too.
        for (const auto& r : icms.table().tags)
            cheios += icms.count(r.tag);
        EXPECT_EQ(cheios, *c.grupo ? 1 : 0) << rotulo;
        if (!*c.grupo)
            continue;
        group& g = icms.child(c.grupo);
        const std::string grupo = c.grupo;
        EXPECT_EQ(g.text("CST"), grupo == "ICMSSN" ? "90" : std::string(c.cst).substr(1)) << rotulo;
        // Picks one telling value per group, for example vCred, which must be the incentive of 5
        // set above. ICMS45 has none to compare, so both sides are empty for it.
        const std::string esperado = grupo == "ICMS90"        ? g.text("vCred")
                                     : grupo == "ICMSOutraUF" ? g.text("vICMSOutraUF")
                                     : grupo == "ICMSSN"      ? g.text("indSN")
                                     : grupo == "ICMS20"      ? g.text("pRedBC")
                                                              : "";
        EXPECT_EQ(esperado, grupo == "ICMS90"        ? "5.0000"
                            : grupo == "ICMSOutraUF" ? "180.0000"
                            : grupo == "ICMSSN"      ? "1"
                            : grupo == "ICMS20"      ? "33.3300"
                                                     : "")
            << rotulo;
    }
}

TEST_F(CTeLoad, DestinationShareAndComponents)
{
    db->exec("update tab_cst set cod_cst = '060';"
             "update tab_tr_conhecimento_frete set per_icms_uf_fim = 12, val_base_icms_st = 900, per_icms_st = 7.125, "
             "per_icms_partilha = 100, val_icms_uf_fim = 30, num_conhecimento = 3 where seq_conhecimento = 12;"
             "insert into tab_tr_componente values (1, 'FRETE PESO'), (2, 'PEDAGIO'), (3, 'SEGURO');"
             "insert into tab_tr_comp_conhecimento values (12, 1, 3, 10), (12, 2, 1, 20), (12, 3, 2, 30)");
    // The destination share is written just for a taker flagged 'N'; an empty flag counts like 'S'
    // and leaves it out.
    for (const auto& [flag, grupo] : {std::pair{"S", false}, {"", false}, {"N", true}}) {
        db->exec(std::string("update tab_pessoa_cliente set ind_contribuinte_icms = '") + flag + "' where cod_pessoa = 10");
        lib->Carrega("12");
        group& imp = doc(0).child("imp");
        EXPECT_EQ(imp.count("ICMSUFFim"), grupo ? 1 : 0) << flag;
        if (grupo) {
            // The base and rate of this group come from the ST columns of the bill: 900 from
            // val_base_icms_st and 7.125 from per_icms_st.
            EXPECT_EQ(imp.child("ICMSUFFim").text("vBCUFFim"), "900.0000");
            EXPECT_EQ(imp.child("ICMSUFFim").text("pICMSInter"), "7.1250");
            EXPECT_EQ(imp.child("ICMSUFFim").text("pICMSInterPart"), "100.0000");
        }
    }
    group& vPrest = doc(0).child("vPrest");
    ASSERT_EQ(vPrest.count("Comp"), 3);
    // The components follow their sequence in the bill and not their code: the rows name
    // components 3, 1 and 2, so SEGURO comes first and PEDAGIO last with its 30.
    EXPECT_EQ(vPrest.find("Comp", 0)->text("xNome"), "SEGURO");
    EXPECT_EQ(vPrest.find("Comp", 1)->text("xNome"), "FRETE PESO");
    EXPECT_EQ(vPrest.find("Comp", 2)->text("vComp"), "30.0000");
    // The layout writes two places, the half to the even digit.
    EXPECT_NE(lib->Conhecimentos.Items(0).XML().find("<pICMSSTRet>7.12</pICMSSTRet>"), std::string::npos);
}

TEST_F(CTeLoad, UnitCodesAndCargoQuantities)
{
    // Upper and lower case are equal, and a unit that is not recognised, such as "CX" or an empty
    // one, falls back to "01".
    for (const auto& [sigla, codigo] : {std::pair{"M3", "00"}, {"mt", "00"}, {"kg", "01"}, {"TON", "02"},
                                        {"to", "02"}, {"Vol", "03"}, {"un", "03"}, {"li", "04"}, {"LT", "04"},
                                        {"CX", "01"}, {" KG", "01"}, {"", "01"}})
        EXPECT_EQ(UnidadeMedidaCTe(sigla), codigo) << sigla;

    db->exec("update tab_tr_conhecimento_frete set num_conhecimento = 3 where seq_conhecimento = 12;"
             "insert into tab_unidade values (2, 'Unidade', 'un'), (3, 'Tonelada', 'TON');"
             "insert into tab_tr_item_conhecimento (seq_conhecimento, seq_item, cod_item, cod_unidade, qtd_item, "
             "qtd_peso_bruto, qtd_peso_liquido, ind_predominante) values (12, 2, 1, 2, 7, 1, 1, 'N'), "
             "(12, 3, 1, 3, 1, 2.125, 2.125, 'N')");
    // The bill's price unit decides which of the item's two weights is declared for the item in
    // kilos, and it is accepted in lower case too. The other two rows must not change with it.
    for (const auto& [preco, kg] : {std::pair{"pboc", "1250.5600"}, {"PLNF", "1200.0000"}}) {
        db->exec(std::string("update tab_tr_conhecimento_frete set ind_unidade_preco = '") + preco + "'");
        lib->Carrega("12");
        group& carga = doc(0).child("infCTeNorm").child("infCarga");
        ASSERT_EQ(carga.count("infQ"), 3);
        EXPECT_EQ(carga.find("infQ", 0)->text("qCarga"), kg) << preco;
        EXPECT_EQ(carga.find("infQ", 1)->text("cUnid"), "03");
        // An item counted in units declares its quantity, 7, although its weights are 1.
        EXPECT_EQ(carga.find("infQ", 1)->text("qCarga"), "7.0000");
        // The item in tonnes is the other way round: its quantity is 1 and the weight of 2.125 is
        // declared, rounded to 2.12 with the half going to the even digit.
        EXPECT_EQ(carga.find("infQ", 2)->text("qCarga"), "2.1200");
        EXPECT_EQ(carga.text("proPred"), "Soja em grãos");
    }
    db->exec("delete from tab_tr_item_conhecimento");
    EXPECT_EQ(carga_falha("12"), "Nenhum volume informado");
    EXPECT_EQ(carga_falha("16"), "");  // model 67 carries no quantities
}

TEST_F(CTeLoad, DocumentRulesAgainstTheServiceType)
{
    // The bill already has an NF-e, so a paper invoice makes two kinds of document and the load is
    // refused. The refusal comes after the groups are filled, which is why the next check can
    // still read the paper invoice, with its model '1' written as "01".
    db->exec("update tab_tr_conhecimento_frete set num_conhecimento = 3 where seq_conhecimento = 12;"
             "insert into tab_tr_nota_conhecimento (seq_conhecimento, seq_nota, cod_emitente, num_nota, num_serie, "
             "cod_modelo_convenio) values (12, 1, 20, 77, '1', '1')");
    EXPECT_EQ(carga_falha("12"), "Somente um grupo de documentos fiscais pode ser informado");
    EXPECT_EQ(doc(0).child("infCTeNorm").child("infDoc").find("infNF")->text("mod"), "01");
    db->exec("delete from tab_tr_nota_conhecimento");

    // The PIN is optional, so an empty one passes. The other cases stand on both sides of the
    // limits: 1 and 10 characters are refused, 2 and 9 are accepted.
    for (const auto& [pin, erro] : {std::pair{"ab", ""}, {"123456789", ""}, {"", ""},
                                    {"a", "O PIN da NF-e deve possuir entre 2 e 9 caracteres"},
                                    {"0123456789", "O PIN da NF-e deve possuir entre 2 e 9 caracteres"}}) {
        db->exec(std::string("update tab_tr_nfe_conhecimento set num_pin = '") + pin + "'");
        EXPECT_EQ(carga_falha("12"), erro) << pin;
    }
    db->exec("update tab_tr_nfe_conhecimento set num_pin = null, num_chave = '35240355666777000188550010000001231000000125'");
    EXPECT_EQ(carga_falha("12"), "Chave da NF-e referenciada invalida");

    // Service type '3' has several conditions, checked one after another: expeditor, recipient, no
    // invoices, previous documents. Each step below satisfies one of them and expects the message
    // of the next, so a change in the order of the checks breaks this test.
    db->exec("update tab_tr_conhecimento_frete set ind_servico = '3' where seq_conhecimento = 12");
    EXPECT_EQ(carga_falha("12"), "Seq. 12: É necessário informar o expedidor neste tipo de serviço");
    db->exec("update tab_tr_conhecimento_frete set cod_expeditor = 11 where seq_conhecimento = 12");
    EXPECT_EQ(carga_falha("12"), "Seq. 12: É necessário informar o recebedor neste tipo de serviço");
    db->exec("update tab_tr_conhecimento_frete set cod_recebedor = 12 where seq_conhecimento = 12");
    EXPECT_EQ(carga_falha("12"),
              "Seq. 12: Os documentos de transporte (NF ou NF-e) não devem ser informados neste tipo de serviço");
    db->exec("delete from tab_tr_nfe_conhecimento where seq_conhecimento = 12");
    EXPECT_EQ(carga_falha("12"), "Seq. 12: Documentos anteriores não informados");

    db->exec("insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, num_ie_rg, cod_cidade) values "
             "(40, 'Primeiro emitente', '10000000000100', '1', 3550308), (41, 'Segundo', '20000000000100', '2', 4106902);"
             "insert into tab_tr_doc_ant_conhecimento values "
             "(12, 1, 40, '07', null, '1', '', '10', '2024-01-02'),"
             "(12, 2, 40, 'DE', '35240311222333000181570010000009001000000901', null, null, '20', null),"
             "(12, 3, 40, '07', null, '1', '', '30', '2024-01-03'),"
             "(12, 4, 41, '07', null, '2', '', '5', '2024-01-04');"
             "insert into tab_pessoa (cod_pessoa, nom_pessoa) values (50, 'Seguradora de Cargas e Transportes do Brasil SA');"
             "insert into tab_tr_seguro_conhecimento values (12, 1, 50, '4', 'AP-1', 'AV-1', 1000)");
    ASSERT_EQ(carga_falha("12"), "");
    group& docAnt = doc(0).child("infCTeNorm").child("docAnt");
    // Four rows become two issuers, 40 and 41. Within issuer 40 the documents are divided into
    // paper and electronic, so rows 1 and 3 share one idDocAnt although the electronic row 2
    // stands between them, and row 2 gets its own.
    ASSERT_EQ(docAnt.count("emiDocAnt"), 2);
    group& primeiro = *docAnt.find("emiDocAnt", 0);
    EXPECT_EQ(primeiro.text("UF"), "SP");
    ASSERT_EQ(primeiro.count("idDocAnt"), 2);
    EXPECT_EQ(primeiro.find("idDocAnt", 0)->count("idDocAntPap"), 2);
    EXPECT_EQ(primeiro.find("idDocAnt", 1)->find("idDocAntEle")->text("chCTe"),
              "35240311222333000181570010000009001000000901");
    EXPECT_EQ(docAnt.find("emiDocAnt", 1)->text("xNome"), "Segundo");
    group& seg = *doc(0).child("infCTeNorm").find("seg");
    // The insurer's name is cut to 30 characters, which falls in the middle of "Transportes".
    EXPECT_EQ(seg.text("xSeg"), "Seguradora de Cargas e Transpo");
    EXPECT_EQ(seg.text("respSeg"), "4");

    db->exec("update tab_tr_seguro_conhecimento set num_apolice = repeat('1', 21)");
    EXPECT_EQ(carga_falha("12"), "O numero da apolice deve possuir entre 1 e 20 digitos");
    // The policy number is made acceptable again so that the 41 characters of the other field, one
    // above its limit, are what fails.
    db->exec("update tab_tr_seguro_conhecimento set num_apolice = '1', num_averbacao = repeat('1', 41)");
    EXPECT_EQ(carga_falha("12"), "O numero da averbacao deve possuir entre 1 40 caracteres");
}

// Vehicles 7 (plate ABC-1D23) and 9 (a barge without name) with their fleets and owner.
const char* const veiculos = R"SQL(
insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, num_ie_rg, cod_cidade, num_taf, num_nre) values
  (30, 'Dono do caminhão', '12345678909', 'ISENTO', 4106902, '999988887777', '9999999999999999999999999');
insert into tab_tr_frota values (1, 'P', 30, '111'), (2, 'A', 30, '222');
insert into tab_tr_veiculo (cod_veiculo, num_placa, nom_veiculo, num_renavam, qtd_tara, qtd_capacidade_peso,
  qtd_capacidade_volume, ind_tipo_rodado, ind_tipo_carroceria, ind_tipo_veiculo, cod_frota,
  cod_cidade_licenciamento) values
  (7, 'ABC-1D23', 'Navio Estrela', '12345678901', 8000.6, 30000, 90, '03', '02', '0', 1, 4106902),
  (9, 'BAL-0009', '', '98765432109', 5000, 20000, 60, '00', '00', '1', 2, 3550308);
)SQL";

TEST_F(CTeLoad, RoadModal)
{
    db->exec(veiculos);
    db->exec("update tab_tr_conhecimento_frete set num_conhecimento = 3, dta_entrega_prev = null where seq_conhecimento = 12");
    // The road modal needs the planned delivery date. The check comes after RNTRC is set, so the
    // next line can read it from the refused document.
    EXPECT_EQ(carga_falha("12"), "Data de entrega prevista nao informada");
    EXPECT_EQ(doc(0).child("infCTeNorm").child("infModal").child("rodo").text("RNTRC"), "12345678");

    db->exec("update tab_tr_conhecimento_frete set dta_entrega_prev = '2024-03-08', ind_lotacao = 'S' "
             "where seq_conhecimento = 12;"
             "insert into tab_tr_vp_conhecimento values (12, 1, 20, 12, 10, 'C1')");
    EXPECT_EQ(carga_falha("12"), "O CNPJ do pagador do vale pedagio deve possuir 14 digitos");
    // Person 40 has an empty document, and the voucher is accepted: the 14 digits are demanded of
    // a number that is given, not of a missing one. A CPF, with its 11 digits, is refused for
    // payer and supplier alike.
    db->exec("update tab_tr_vp_conhecimento set cod_sacado = 40;"
             "insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf) values (40, 'Sem documento', '')");
    EXPECT_EQ(carga_falha("12"), "");
    EXPECT_EQ(doc(0).child("infCTeNorm").child("infModal").child("rodo").text("lota"), "1");
    db->exec("update tab_tr_vp_conhecimento set cod_fornecedor = 12");  // a CPF of 11 digits
    EXPECT_EQ(carga_falha("12"), "O CNPJ do fornecedor do vale pedagio deve possuir 14 digitos");

    // Model 67: the issuer's registrations, then the vehicle.
    const std::string taf = "O TAF ( Termo de Autorizacao de Fretamento ) do ";
    const std::string nre = "O NRE ( Numero do Registro Estadual ) do ";
    // The issuer's registrations are corrected one at a time, TAF first and NRE second. They are
    // demanded even though bill 16 has no vehicle yet, as the absent veic group shows afterwards.
    db->exec("update tab_empresa set num_taf = '1234'");
    EXPECT_EQ(carga_falha("16"), taf + "emitente deve possuir 12 digitos");
    db->exec("update tab_empresa set num_taf = '123456789012', num_nre = '12'");
    EXPECT_EQ(carga_falha("16"), nre + "emitente deve possuir 25 digitos");
    db->exec("update tab_empresa set num_nre = '1234567890123456789012345'");
    ASSERT_EQ(carga_falha("16"), "");
    EXPECT_EQ(doc(0).child("infCTeNorm").child("infModal").child("rodoOS").count("veic"), 0);

    db->exec("update tab_tr_conhecimento_frete set cod_veiculo = 7 where seq_conhecimento = 16");
    ASSERT_EQ(carga_falha("16"), "");
    group& veic = doc(0).child("infCTeNorm").child("infModal").child("rodoOS").child("veic");
    // In model 67 the plate is written without its hyphen; the older variant and the water modal
    // keep it as stored.
    EXPECT_EQ(veic.text("placa"), "ABC1D23");
    EXPECT_EQ(veic.text("UF"), "PR");
    // Fleet 1 is marked 'P' at this point, and such a vehicle carries no owner group. The codes
    // 'A' and 'T' below create it with types 0 and 1.
    EXPECT_EQ(veic.count("prop"), 0);
    for (const auto& [ind, tp] : {std::pair{"A", "0"}, {"T", "1"}}) {
        db->exec(std::string("update tab_tr_frota set ind_propriedade = '") + ind + "' where cod_frota = 1");
        ASSERT_EQ(carga_falha("16"), "");
        group& p = doc(0).child("infCTeNorm").child("infModal").child("rodoOS").child("veic").child("prop");
        EXPECT_EQ(p.text("tpProp"), tp);
        EXPECT_EQ(p.text("CPF"), "12345678909");
    }
    db->exec("update tab_pessoa set num_nre = '1' where cod_pessoa = 30");
    EXPECT_EQ(carga_falha("16"), nre + "proprietario do veiculo deve possuir 25 digitos");
    // The owner's NRE is still wrong from the previous step, so getting the TAF message shows that
    // TAF is checked first here too.
    db->exec("update tab_pessoa set num_taf = '1' where cod_pessoa = 30");
    EXPECT_EQ(carga_falha("16"), taf + "proprietario do veiculo deve possuir 12 digitos");
}

TEST_F(CTeLoad, WaterAirAndRefusedModals)
{
    db->exec(veiculos);
    db->exec("insert into tab_tr_porto values (1, 'Santos'), (2, 'Paranaguá');"
             "update tab_tr_conhecimento_frete set num_conhecimento = 3, ind_modal = '03', cod_veiculo = 7, "
             "cod_reboque_1 = 9, cod_reboque_3 = 7, cod_porto_embarque = 1, cod_porto_destino = 2, "
             "ind_navegacao = '1' where seq_conhecimento = 12");
    EXPECT_EQ(carga_falha("12"), "Direcao da navegacao nao informada");
    db->exec("update tab_tr_conhecimento_frete set ind_direcao = 'S' where seq_conhecimento = 12");
    ASSERT_EQ(carga_falha("12"), "");
    group& aquav = doc(0).child("infCTeNorm").child("infModal").child("aquav");
    EXPECT_EQ(aquav.text("xNavio"), "Navio Estrela");
    // Trailers 1 and 3 are set and 2 is not: the gap is skipped and two barges remain, in the
    // order of the trailer columns. Vehicle 9 has no name, so its plate takes the name's place.
    ASSERT_EQ(aquav.count("balsa"), 2);
    EXPECT_EQ(aquav.find("balsa", 0)->text("xBalsa"), "BAL-0009");
    EXPECT_EQ(aquav.find("balsa", 1)->text("xBalsa"), "Navio Estrela");
    EXPECT_EQ(aquav.text("irin"), "ABC-1D23");
    EXPECT_EQ(aquav.text("prtDest"), "Paranaguá");
    // The ship's plate is what fills irin, so an empty plate is reported as a missing IRIN. When
    // the name is emptied as well, the ship is reported instead, because it is checked first.
    db->exec("update tab_tr_veiculo set num_placa = '' where cod_veiculo = 7");
    EXPECT_EQ(carga_falha("12"), "IRIN nao Informado");
    db->exec("update tab_tr_veiculo set nom_veiculo = '' where cod_veiculo = 7");
    EXPECT_EQ(carga_falha("12"), "Navio nao Informado");

    for (const auto& [modal, erro] : {std::pair{"02", ""}, {"04", "Modal Ferroviario nao Implementado"},
                                      {"05", "Modal Dutoviario nao Implementado"}, {"06", "Multimodal nao Implementado"}}) {
        db->exec(std::string("update tab_tr_conhecimento_frete set ind_modal = '") + modal + "' where seq_conhecimento = 12");
        EXPECT_EQ(carga_falha("12"), erro) << modal;
    }
    // The loop ended with modal '06', which refuses to load. Modal '02' is accepted and leaves
    // infModal out, so the dangerous goods below can be tested without a modal's own checks
    // getting in the way.
    db->exec("update tab_tr_conhecimento_frete set ind_modal = '02' where seq_conhecimento = 12");
    lib->Carrega("12");
    EXPECT_EQ(doc(0).child("infCTeNorm").count("infModal"), 0);

    db->exec("update tab_item set ind_perigoso = 'S', num_onu = '1203', nom_embarque = 'GASOLINA'");
    EXPECT_EQ(carga_falha("12"), "");
    EXPECT_EQ(doc(0).child("infCTeNorm").find("peri")->text("qTotProd"), "3");
    // The total is kept as text without padding, and a fraction has a decimal comma: 3 is "3" and
    // 2.5 is "2,5". It is filled before the length of the ONU number is checked, so it can be read
    // after the refusal.
    db->exec("update tab_tr_item_conhecimento set qtd_item = 2.5; update tab_item set num_onu = '120'");
    EXPECT_EQ(carga_falha("12"), "O numero ONU deve possuir 4 digitos");
    EXPECT_EQ(doc(0).child("infCTeNorm").find("peri")->text("qTotProd"), "2,5");
}

TEST_F(CTeLoad, SubstitutionServiceAndOtherTypes)
{
    // A document of type 3 replaces another one. The taker is made a non-contributor first, which
    // leads to the tomaNaoICMS branch with the annulment key; the second load, with a contributor,
    // must take tomaICMS and its invoice references instead.
    db->exec("update tab_tr_conhecimento_frete set num_conhecimento = 3, ind_tipo = '3', "
             "num_chave_cte_sub = '35240311222333000181570010000009001000000901', num_chave_cte_sub_anul = 'ANUL', "
             "num_chave_tom_nfe_sub = 'NFE', num_doc_sub = '12' where seq_conhecimento = 12;"
             "update tab_pessoa_cliente set ind_contribuinte_icms = 'N' where cod_pessoa = 10");
    lib->Carrega("12");
    group sub = *doc(0).child("infCTeNorm").find("infCteSub");
    EXPECT_EQ(sub.text("chCte"), "35240311222333000181570010000009001000000901");
    EXPECT_EQ(sub.child("tomaNaoICMS").text("refCteAnu"), "ANUL");
    EXPECT_EQ(sub.text("indAlteraToma"), "0");
    EXPECT_EQ(sub.count("tomaICMS") + sub.count("refCteAnu"), 0);

    db->exec("update tab_pessoa_cliente set ind_contribuinte_icms = 'S' where cod_pessoa = 10");
    lib->Carrega("12");
    group& toma = doc(0).child("infCTeNorm").child("infCteSub").child("tomaICMS");
    EXPECT_EQ(toma.text("refNFe"), "NFE");
    EXPECT_EQ(toma.child("refNF").text("serie"), "0");
    EXPECT_EQ(toma.child("refNF").count("subserie"), 0);

    db->exec("update tab_tr_conhecimento_frete set ind_tipo = '1' where seq_conhecimento = 12");
    EXPECT_EQ(carga_falha("12"), "Seq. 12: Chave do CT-e complementado não informada");
    // The infCteComp group is created before its key is checked, so it is present in the refused
    // document.
    EXPECT_EQ(doc(0).count("infCteComp"), 1);
    db->exec("update tab_tr_conhecimento_frete set ind_tipo = '2', num_chave_cte_anu = 'K' where seq_conhecimento = 12");
    lib->Carrega("12");
    EXPECT_EQ(doc(0).child("infCteAnu").text("chCte"), "K");
    // Type 2 writes the annulment group in place of the normal one; the two do not appear
    // together.
    EXPECT_EQ(doc(0).count("infCTeNorm"), 0);

    // Other documents are also the referenced documents of model 67, and invoices exclude them.
    db->exec("insert into tab_tr_doc_conhecimento (seq_conhecimento, seq_doc, num_documento, val_documento) "
             "values (16, 1, 'D1', 5)");
    EXPECT_EQ(carga_falha("16"), "Somente um grupo de documentos fiscais pode ser informado");
    // A description of blanks counts as missing and is replaced by a standard text. The quantity
    // has no such substitute: 0 is refused by the last check of this test.
    db->exec("delete from tab_tr_doc_conhecimento;"
             "update tab_tr_conhecimento_frete set des_servico_os = ' ' where seq_conhecimento = 16");
    lib->Carrega("16");
    group& norm = doc(0).child("infCTeNorm");
    EXPECT_EQ(norm.child("infServico").text("xDescServ"), "Prestação de serviço de transporte");
    EXPECT_EQ(norm.child("infServico").child("infQ").text("qCarga"), "1.0000");
    db->exec("update tab_tr_conhecimento_frete set qtd_carga_os = 0 where seq_conhecimento = 16");
    EXPECT_EQ(carga_falha("16"), "Quantidade nao informada");
}

TEST_F(CTeLoad, OlderVariantFillsTheOlderGroups)
{
    db->exec(veiculos);
    db->exec("update tab_tr_conhecimento_frete set cod_veiculo = 7, cod_reboque_2 = 9, des_lacres = 'L1;L2;' "
             "where seq_conhecimento = 16;"
             "insert into tab_tr_equipe_conhecimento values (16, 30, 'MO'), (16, 11, 'AJ');"
             "insert into tab_pessoa (cod_pessoa, nom_pessoa) values (50, 'Seguradora');"
             "insert into tab_tr_seguro_conhecimento values (16, 1, 50, '4', 'AP', repeat('1', 19), 10)");
    // The ordinary load accepts an endorsement number of 19 characters, while the older variant
    // insists on 20. An empty number passes there, which is how the test goes on.
    EXPECT_EQ(carga_falha("16"), "");
    try {
        // Called directly with its own try block because carga_falha() runs Carrega, not this
        // variant.
        lib->CarregaOld("16");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Seq. 16: O número da averbação deve possuir 20 dígitos");
    }
    db->exec("update tab_tr_seguro_conhecimento set num_averbacao = ''");
    lib->CarregaOld("16");
    group& inf = doc(0);
    // Bill 16 is of model 67, but the older variant writes it as 57 and leaves the separate taker
    // group out. It does not change the configured model, as the last check of this test shows.
    EXPECT_EQ(inf.child("ide").text("mod"), "57");
    EXPECT_EQ(inf.child("ide").count("indIEToma"), 0);
    EXPECT_EQ(inf.count("toma"), 0);
    group& rodo = inf.child("infCTeNorm").child("infModal").child("rodo");
    ASSERT_EQ(rodo.count("veic"), 2);
    EXPECT_EQ(rodo.find("veic", 0)->text("cInt"), "7");
    EXPECT_EQ(rodo.find("veic", 0)->text("placa"), "ABC-1D23");
    // The tare of 8000.6 is cut to its whole part; rounding would give 8001.
    EXPECT_EQ(rodo.find("veic", 0)->text("tara"), "8000");
    EXPECT_EQ(rodo.find("veic", 1)->text("cInt"), "9");
    EXPECT_EQ(rodo.find("veic", 1)->child("prop").text("tpProp"), "0");
    // 'L1;L2;' yields two seals, so the separator at the end does not create an empty third.
    EXPECT_EQ(rodo.count("lacRodo"), 2);
    // The crew has two members and just the one with role 'MO' becomes a driver.
    ASSERT_EQ(rodo.count("moto"), 1);
    EXPECT_EQ(rodo.find("moto")->text("xNome"), "Dono do caminhão");
    EXPECT_EQ(inf.child("vPrest").find("Comp")->text("xNome"), "FRETE VALOR");
    EXPECT_EQ(lib->ACBrCTe.Configuracoes.Modelo, 67) << "left as the ordinary load set it";
}


TEST_F(CTeLoad, ContingencySignsTheKeyOfTheQrCode)
{
    fiscal_test::pfx_options o;
    const auto pfx = fiscal_test::make_pfx(folder, o);
    fiscal::settings& conf = lib->ACBrCTe.Configuracoes;
    // Emission type, certificate and contingency data must be set before the load, because the key
    // and the signed QR code address are made while the document is built. The type appears as 5
    // in tpEmis and again in the key.
    conf.FormaEmissao = fiscal::teFSDA;
    conf.DadosPFX = pfx.bytes;
    conf.Senha = o.password;
    // Dates count in days, so adding 0.5 means noon, which is the 12:00 expected in dhCont.
    lib->Contingencia = {EncodeDate(2024, 3, 5) + 0.5, "Falha na comunicação"};
    lib->Carrega("12");
    group& ide = doc(0).child("ide");
    EXPECT_EQ(ide.text("tpEmis"), "5");
    EXPECT_EQ(ide.text("xJust"), "Falha na comunicação");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", ide.date("dhCont")), "2024-03-05 12:00");
    const std::string chave = lib->Conhecimentos.Items(0).Chave();
    EXPECT_EQ(chave.substr(34, 1), "5");
    const std::string qr = lib->Conhecimentos.Items(0).CTe.child("infCTeSupl").text("qrCodCTe");
    // The signature is the last parameter, so everything after this prefix is its base64 text.
    const std::string prefixo = "https://dfe-portal.example/CTe/qrCode?chCTe=" + chave + "&tpAmb=1&sign=";
    ASSERT_EQ(qr.substr(0, prefixo.size()), prefixo);
    const std::string assinatura = runtime::base64_decode(qr.substr(prefixo.size()));
    const fiscal::certificate cert = fiscal::certificate::from_pfx(pfx.bytes, o.password);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Verification runs on the public key of the same certificate with SHA-1. X509_get0_pubkey
    // does not hand over ownership, so cert must live until the verification is done. A failed
    // start ends the test here, as the next call would have nothing valid to work with.
    ASSERT_EQ(EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(cert.x509())), 1);
    // The signed content is the access key alone, not the whole address. The call returns 1 for a
    // match and 0 or another value otherwise, so the result is compared with 1 and not merely
    // tested for being non-zero.
    EXPECT_EQ(EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()),
                               assinatura.size(), reinterpret_cast<const unsigned char*>(chave.data()), chave.size()),
              1);

    // Without a certificate the contingency document cannot carry its QR code.
    conf.DadosPFX.clear();
    // Emptied along with the certificate data so that no setting is left that names a certificate.
    conf.NumeroSerie.clear();
    EXPECT_NE(carga_falha("12"), "");
}

}  // namespace
