// The MDF-e query set, the loading of the documents and their XML, on a real ERP database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/TkBibl.h"
#include "runtime/program.h"
#include "tests/support/scratch_database.h"
#include "tests/transport/pfx_fixture.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/certificate.h"
#include "transport/fiscal/schema.h"
#include "transport/fiscal/signature.h"
#include "transport/mdfe/uMDFe.h"

namespace fs = std::filesystem;
using fiscal::xml::group;

namespace {

// Reads in binary mode so the bytes reach the caller unaltered, accents included. Neither stream's
// state is checked, so a path that cannot be opened gives an empty string, just as an empty file
// does.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives a test its own folder and its own database, then publishes the connection through the
// process-wide variables that the library code reads. Those variables outlive a test, which is why
// TearDown puts them back. A test calls library() to get a TMDFeLib for a chosen database level,
// changes rows through db and looks at the result through the library's queries, its documents or
// stored().
class MDFeDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder carries the test's name, so two tests of one run do not share files.
        folder = fiscal_test::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime::set_program_folder(folder);
        db = std::make_unique<test_support::scratch_database>("transport/erp_transport.sql", "LATIN1");
        // The manifest script goes on top of the transport one, so the order of the two matters.
        // The tests rely on what they leave behind: manifest 12 without a number, and a document
        // counter at 41.
        db->exec(read_file(std::string(TEST_FIXTURE_DIR) + "/transport/erp_mdfe.sql"));
        auto s = db->settings();
        conexao = std::make_unique<TFDConnection>(
            runtime::db::connection_settings{s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"});
        conexao->Open();
        TConnectionManager::SetDefault(conexao.get());
        modulo.Conexao = conexao.get();
        // DMBiblioteca gets the address of a member of the fixture, so it is valid only until
        // TearDown clears it.
        DMBiblioteca = &modulo;
        TipoBanco = 2;
        VersaoBanco = 20;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test body runs. Its CNPJ is the one that the document tests expect to find
        // again under autXML.
        std::ofstream(folder / "ServicosFiscais.ini", std::ios::binary)
            << "[Geral]\r\nCNPJAutorizadoXML=13937073000156\r\n";
    }
    void TearDown() override
    {
        // The order runs from user to used: the library goes before the connection it works on,
        // the globals are cleared while their targets still exist, and the connection closes
        // before its database is dropped. The folder goes last, once it is no longer the program
        // folder.
        lib.reset();
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        VersaoBanco = 0;
        conexao.reset();
        db.reset();
        runtime::set_program_folder({});
        fs::remove_all(folder);
    }

    // Sets the level before Configure runs, so the new object is made under it. The assignment
    // destroys the previous object, so a reference from an earlier call must not be used after
    // this one.
    TMDFeLib& library(int versao_banco)
    {
        VersaoBanco = versao_banco;
        lib = TMDFeLib::Configure();
        return *lib;
    }
    // A freight bill on manifest 12, unloaded in Curitiba.
    void add_freight_bill(int seq, const std::string& status = "A")
    {
        // The access key is put together from fixed parts with 100 + seq in the middle: seq 1
        // gives 101. Values from 0 to 899 keep that part at three digits and the key at its 44
        // characters. The amount is 100 for each bill, which the payment totals in
        // RoadDetailsOfLayout300 build on.
        db->exec("insert into tab_tr_conhecimento_frete (seq_conhecimento, ind_status, cod_modelo_documento,"
                 " num_chave_cte, num_conhecimento, num_serie, val_receber) values (" + std::to_string(seq) +
                 ", '" + status + "', 58, '3524031122233300018157001000000" + std::to_string(100 + seq) +
                 "1000000010', " + std::to_string(seq) + ", '1', 100)");
        // The unloading city is the same for each bill, so several bills on manifest 12 end up
        // under one infMunDescarga.
        db->exec("insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento, cod_cidade_desc) values (12, " +
                 std::to_string(seq) + ", 4106902)");
    }
    // Asks the database through db and not through conexao, the connection handed to the library.
    std::string stored(const std::string& sql) const { return db->scalar(sql); }

    fs::path folder;
    std::unique_ptr<test_support::scratch_database> db;
    std::unique_ptr<TFDConnection> conexao;
    TDMBiblioteca modulo;
    std::unique_ptr<TMDFeLib> lib;
};

TEST_F(MDFeDatabase, PesquisaReadsTheIssuerKindAndTheLayoutQueries)
{
    TMDFeLib& mdfe = library(20);
    mdfe.Pesquisa(12);
    EXPECT_EQ(mdfe.QryMDFe->FieldByName("ind_emitente").AsString(), "2");
    EXPECT_EQ(mdfe.QryMDFe->FieldByName("des_modal").AsString(), "Rodoviário");
    EXPECT_EQ(mdfe.QryMDFe->FieldByName("cod_cidade_emi").AsString(), "3550308");
    EXPECT_TRUE(mdfe.QryPagamento->Active());
    // The first search found no bill and gave issuer kind 2. The same manifest with a bill must
    // give 1, so the kind follows from the linked documents and has to be read again by a new
    // Pesquisa.
    add_freight_bill(1);
    mdfe.Pesquisa(12);
    EXPECT_EQ(mdfe.QryMDFe->FieldByName("ind_emitente").AsString(), "1");
    EXPECT_EQ(mdfe.QryCT->RecordCount(), 1);
    // The inner catch compares the message and throws again, because EXPECT_THROW still has to see
    // the exception to check its type.
    EXPECT_THROW(
        try { mdfe.Pesquisa(99); } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Manifesto de Sequência 99 não encontrado");
            throw;
        },
        std::runtime_error);

    // This call destroys the object behind mdfe, so from here on only antigo may be used.
    TMDFeLib& antigo = library(19);
    antigo.Pesquisa(12);
    // Below level 20 these six queries must stay closed. Code that reads them has to check the
    // level or Active() first.
    for (auto* q : {&antigo.QryCIOT, &antigo.QryContratante, &antigo.QryPeri, &antigo.QrySeguro,
                    &antigo.QryCarga, &antigo.QryPagamento})
        EXPECT_FALSE((*q)->Active());
    // FindField answers nullptr for a column that the query does not select, so this shows that
    // the level 19 query leaves the column out.
    EXPECT_EQ(antigo.QryMDFe->FindField("ind_tipo_transportador"), nullptr);
}

TEST_F(MDFeDatabase, LooseInvoicesComeFromLevel19On)
{
    db->exec("insert into tab_mdfe_nfe_avulsa values (12, 777, 1, '41240399888777000166550010000007771000007770',"
             " '99888777000166', 4106902, null, 'S')");
    // The same stored row is searched at three levels: 18 must ignore it, 19 and 20 must return
    // it. The level is streamed into the checks so that a failure tells which pass it came from.
    for (const auto& [nivel, linhas] : {std::pair{18, 0}, std::pair{19, 1}, std::pair{20, 1}}) {
        TMDFeLib& mdfe = library(nivel);
        mdfe.Pesquisa(12);
        EXPECT_EQ(mdfe.QryNF->RecordCount(), linhas) << nivel;
        // The unloading city is found even at level 18, where the invoice itself is not read.
        EXPECT_EQ(mdfe.QryMunD->RecordCount(), 1) << nivel;
        if (linhas) {
            EXPECT_EQ(mdfe.QryNF->FieldByName("num_nota").AsString(), "777");
        }
    }
}

TEST_F(MDFeDatabase, InsuranceAndPaymentRows)
{
    // Three rows make two policies: AP-1 has sequences 7 and 5, AP-2 has 9. The higher sequence of
    // AP-1 is inserted first, so the expected 5 and "AV-1;AV-2" cannot come from insertion order.
    db->exec("insert into tab_mdfe_seg values (7, 12, '1', 503, 502, 'AP-1', 'AV-2'),"
             " (5, 12, '1', 503, 502, 'AP-1', 'AV-1'), (9, 12, '1', 503, 502, 'AP-2', 'AV-3')");
    db->exec("insert into tab_tr_contrato_frete values (1, 'C-9'), (2, null)");
    // Both items belong to contract 1, whose freight is therefore 100 + 50 = 150. Contract 2 has
    // neither items nor a number, which sets up the second half of the test.
    db->exec("insert into tab_tr_item_contrato values (1, 1, 100), (1, 2, 50)");
    db->exec("insert into tab_tr_carregamento_cota (seq_carregamento, seq_contrato) values (1, 1), (2, 2)");
    add_freight_bill(1);
    db->exec("update tab_tr_conhecimento_frete set seq_carregamento = 1");
    // The payment has a contract number and a value of its own, 7 and 900. They must give way
    // while the bill leads to a freight contract.
    db->exec("insert into tab_mdfe_pagamento (seq_mdfe, cod_tomador, ind_tipo_pagamento, num_contrato_mdfe,"
             " val_contrato_global_mdfe) values (12, 503, 'P', '7', 900)");
    TMDFeLib& mdfe = library(20);
    mdfe.Pesquisa(12);
    TFDQuery& s = *mdfe.QrySeguro;
    ASSERT_EQ(s.RecordCount(), 2);
    EXPECT_EQ(s.FieldByName("seq_seg").AsInteger(), 5);
    EXPECT_EQ(s.FieldByName("num_averbacao").AsString(), "AV-1;AV-2");
    EXPECT_EQ(mdfe.QryPagamento->FieldByName("val_frete").AsFloat(), 150.0);
    EXPECT_EQ(mdfe.QryPagamento->FieldByName("num_contrato").AsString(), "C-9");
    EXPECT_EQ(mdfe.QryPagamento->FieldByName("num_parcela").AsInteger(), 1);

    // Load 2 leads to contract 2, which has no number and no items, so the payment's own 7 and 900
    // come through instead.
    db->exec("update tab_tr_conhecimento_frete set seq_carregamento = 2");
    mdfe.Pesquisa(12);
    EXPECT_EQ(mdfe.QryPagamento->FieldByName("val_frete").AsFloat(), 900.0);
    EXPECT_EQ(mdfe.QryPagamento->FieldByName("num_contrato").AsString(), "7");
    // With any kind other than the instalment one tried here, 'V', neither source is used: the
    // value is 0 and the number empty, though the row still holds 900 and 7.
    db->exec("update tab_mdfe_pagamento set ind_tipo_pagamento = 'V'");
    mdfe.Pesquisa(12);
    EXPECT_EQ(mdfe.QryPagamento->FieldByName("val_frete").AsFloat(), 0.0);
    EXPECT_EQ(mdfe.QryPagamento->FieldByName("num_contrato").AsString(), "");
}

TEST_F(MDFeDatabase, CarregaLoadsInOrderAndNumbersOnce)
{
    // Manifest 15 differs from 12 in two ways that matter: it already has number 7, and its hour
    // is not a valid time. The load must keep the number and fall back to midnight.
    db->exec("insert into tab_mdfe select 15, cod_empresa, ind_status, ind_modal, 7, num_serie, dta_emissao, '25:99',"
             " cod_modelo_documento, cod_estado_ini, cod_estado_fim from tab_mdfe where seq_mdfe = 12");
    db->exec("update tab_mdfe set qtd_peso_bruto = 10, cod_veiculo = 10, ind_peso = '01', val_carga = 1"
             " where seq_mdfe = 15");
    // A city of loading and a driver are required by Carrega, so the copy needs its own rows.
    db->exec("insert into tab_mdfe_mun_car values (15, 3550308, 1)");
    db->exec("insert into tab_mdfe_condutor values (15, 500, 1)");
    TMDFeLib& mdfe = library(20);
    mdfe.Carrega("12,15");
    ASSERT_EQ(mdfe.ACBrMDFe.Manifestos.Count(), 2);
    group& a = mdfe.ACBrMDFe.Manifestos.Items(0).ide();
    group& b = mdfe.ACBrMDFe.Manifestos.Items(1).ide();
    // cMDF is the manifest's sequence padded to eight digits, while nMDF is the fiscal number.
    // Manifest 12 had none and takes the counter's next one, 41 + 1 = 42; manifest 15 keeps 7 and
    // leaves the counter alone.
    EXPECT_EQ(a.text("cMDF"), "00000012");
    EXPECT_EQ(a.text("nMDF"), "42");
    EXPECT_EQ(b.text("cMDF"), "00000015");
    EXPECT_EQ(b.text("nMDF"), "7");
    // Nineteen characters cover the date and time and leave out the zone offset that follows.
    EXPECT_EQ(a.text("dhEmi").substr(0, 19), "2024-03-10T14:30:00");
    EXPECT_EQ(b.text("dhEmi").substr(0, 19), "2024-03-10T00:00:00");
    EXPECT_EQ(stored("select num_mdfe from tab_mdfe where seq_mdfe = 12"), "42");
    EXPECT_EQ(stored("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal"), "42");
    const std::string chave = mdfe.ACBrMDFe.Manifestos.Items(0).Chave();
    // The 34 characters are state 35, year and month 2403, the issuer's CNPJ, model 58, series 001
    // and number 000000042. Position 34 holds the emission type and is skipped, so the eight
    // digits of cMDF start at 35.
    EXPECT_EQ(chave.substr(0, 34), "3524031122233300018158001000000042");
    EXPECT_EQ(chave.substr(35, 8), "00000012");

    // The difference counts in hours and is added to the stored time: 14:30 becomes 13:30.
    mdfe.Emitente.DifHorario = -1;
    // The trailing comma must not produce a second, empty entry. The count of 1 also shows that a
    // load replaces the documents of the one before. Since 42 was stored the first time, no new
    // number is drawn.
    mdfe.Carrega("12,");
    ASSERT_EQ(mdfe.ACBrMDFe.Manifestos.Count(), 1);
    EXPECT_EQ(mdfe.ACBrMDFe.Manifestos.Items(0).ide().text("nMDF"), "42");
    EXPECT_EQ(mdfe.ACBrMDFe.Manifestos.Items(0).ide().text("dhEmi").substr(0, 19), "2024-03-10T13:30:00");
    EXPECT_EQ(stored("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal"), "42");
}

// Each case breaks manifest 12 one way and expects the load to stop with its message.
TEST_F(MDFeDatabase, CarregaRefusesIncompleteManifests)
{
    const struct {
        const char* sql;
        const char* undo;
        const char* message;
    } cases[] = {
        {"delete from tab_mdfe_mun_car", "insert into tab_mdfe_mun_car values (12, 3550308, 1)",
         "Seq. 12: Nenhum município de carregamento informado"},
        {"delete from tab_mdfe_condutor", "insert into tab_mdfe_condutor values (12, 500, 1)",
         "Seq. 12: Nenhum condutor informado"},
        {"update tab_tr_conhecimento_frete set ind_status = 'C'",
         "update tab_tr_conhecimento_frete set ind_status = 'A'",
         "Conhecimento de sequência 1 com status inválido no manifesto"},
        {"update tab_mdfe set qtd_peso_bruto = 0", "update tab_mdfe set qtd_peso_bruto = 1",
         "Peso não informado no manifesto"},
        {"update tab_empresa set des_logradouro = 'Avenida Paulista'",
         "update tab_empresa set des_logradouro = 'Avenida Paulista, 1000'",
         "Seq. 12: O endereço do emitente [1 - Transportes Paulista Ltda] não está no formato correto (Logradouro, N°)"},
    };
    // The status case needs a bill on the manifest; its message names sequence 1.
    add_freight_bill(1);
    for (const auto& c : cases) {
        db->exec(c.sql);
        TMDFeLib& mdfe = library(20);
        try {
            mdfe.Carrega("12");
            // ADD_FAILURE records the failure without leaving the loop, so the undo below still
            // runs and the next case starts from a complete manifest.
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        db->exec(c.undo);
    }
}

TEST_F(MDFeDatabase, RoadDetailsOfLayout300)
{
    add_freight_bill(1);
    add_freight_bill(2);
    // The two postal codes are stored as numbers; the first has lost its leading zero and must
    // come back as 01310100 at the end of the test.
    db->exec("insert into tab_mdfe_carga values (12, 1, 'Soja', null, '12019000', 1, 'S', 1310100, 80010000)");
    db->exec("insert into tab_mdfe_seg values (1, 12, '1', 503, 502, 'AP-1', 'AV-1')");
    db->exec("insert into tab_mdfe_contratante values (12, 503)");
    TMDFeLib& mdfe = library(20);
    mdfe.Carrega("12");
    TManifesto& doc = mdfe.ACBrMDFe.Manifestos.Items(0);
    // Own cargo (no freight bill) would be "2"; with bills the issuer serves transport.
    EXPECT_EQ(doc.ide().text("tpEmit"), "1");
    EXPECT_EQ(doc.ide().text("tpTransp"), "");  // TAC with its own tractor
    group& inf = doc.infMDFe();
    ASSERT_NE(inf.find("prodPred"), nullptr);
    EXPECT_EQ(inf.find("prodPred")->find("infLotacao"), nullptr);  // two documents
    // The insurer's name is cut to 30 characters, which ends it in the middle of a word.
    EXPECT_EQ(inf.find("seg")->find("infSeg")->text("xSeg"), "Seguradora Nacional de Transpo");
    EXPECT_EQ(inf.find("autXML")->text("CNPJ"), "13937073000156");
    EXPECT_EQ(inf.find("infDoc")->find("infMunDescarga")->count("infCTe"), 2);
    const group* antt = inf.find("infModal")->find("rodo")->find("infANTT");
    // Without a payment row the contract still appears, with its number padded to two digits and a
    // value of zero.
    EXPECT_EQ(antt->find("infContratante")->find("infContrato")->text("NroContrato"), "00");
    EXPECT_EQ(antt->find("infContratante")->find("infContrato")->text("vContratoGlobal"), "0.00");

    // A payment in instalments: the contract number padded, the bills' total in the instalment.
    db->exec("insert into tab_mdfe_pagamento (seq_mdfe, cod_tomador, ind_tipo_pagamento, cod_tipo_componente,"
             " val_componente, num_contrato_mdfe, val_contrato_global_mdfe) values (12, 503, 'P', 5, 30, '7', 900)");
    // The load rebuilds the documents, so the groups are fetched again through pago instead of
    // reusing antt.
    mdfe.Carrega("12");
    const group* pago = mdfe.ACBrMDFe.Manifestos.Items(0).infMDFe().find("infModal")->find("rodo")->find("infANTT");
    EXPECT_EQ(pago->find("infContratante")->find("infContrato")->text("NroContrato"), "07");
    EXPECT_EQ(pago->find("infContratante")->find("infContrato")->text("vContratoGlobal"), "900.00");
    const group* pag = pago->find("infPag");
    ASSERT_NE(pag, nullptr);
    EXPECT_EQ(pag->text("CNPJ"), "22333444000155");
    EXPECT_EQ(pag->find("Comp")->text("tpComp"), "99");
    // Two bills of 100 each make 200.00. The global value of 900 shows up only in infContrato.
    EXPECT_EQ(pag->text("vContrato"), "200.00");
    EXPECT_EQ(pag->text("indPag"), "1");
    EXPECT_EQ(pag->find("infPrazo")->text("nParcela"), "001");
    // The single instalment falls due on the manifest's own date of issue.
    EXPECT_EQ(pag->find("infPrazo")->text("dVenc"), "2024-03-10");
    EXPECT_EQ(pag->find("infPrazo")->text("vParcela"), "200.00");

    // Own cargo on its own tractor: no kind of carrier; on a third party's tractor, its kind.
    db->exec("delete from tab_mdfe_ct");
    db->exec("insert into tab_mdfe_nfe_avulsa values (12, 777, 1, '41240399888777000166550010000007771000007770',"
             " '99888777000166', 4106902, null, 'S')");
    mdfe.Carrega("12");
    EXPECT_EQ(mdfe.ACBrMDFe.Manifestos.Items(0).ide().text("tpEmit"), "2");
    EXPECT_EQ(mdfe.ACBrMDFe.Manifestos.Items(0).ide().text("tpTransp"), "");
    // The cargo row is still stored, so its presence alone does not bring prodPred into the
    // document. Once the tractor belongs to another fleet, the group is back.
    EXPECT_EQ(mdfe.ACBrMDFe.Manifestos.Items(0).infMDFe().find("prodPred"), nullptr);
    db->exec("update tab_tr_veiculo set cod_frota = 2 where cod_veiculo = 10");
    mdfe.Carrega("12");
    TManifesto& proprio = mdfe.ACBrMDFe.Manifestos.Items(0);
    EXPECT_EQ(proprio.ide().text("tpEmit"), "2");
    EXPECT_EQ(proprio.ide().text("tpTransp"), "2");
    // The manifest now carries a single document, the loose invoice, so the full-load group
    // appears, unlike with the two bills above.
    const group* lot = proprio.infMDFe().find("prodPred")->find("infLotacao");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->find("infLocalCarrega")->text("CEP"), "01310100");
}

// Road and waterway manifests of both layouts, signed, against the schemas the build embeds.
TEST_F(MDFeDatabase, SignedDocumentsValidate)
{
    const auto pfx = fiscal_test::make_pfx(folder, fiscal_test::pfx_options{});
    // The password has to match the one that a default pfx_options sets, because make_pfx locks
    // the file with it.
    const auto signer = fiscal::certificate::from_pfx(pfx.bytes, "senha-teste");
    add_freight_bill(1);
    db->exec("insert into tab_tr_porto (cod_porto, cod_mt) values (1, 'BRSSZ'), (2, 'BRPNG')");
    // Manifest 20 is a waterway copy of 12. The columns that only some manifests need are filled
    // by the update after it, and the same freight bill is linked to both.
    db->exec("insert into tab_mdfe select 20, cod_empresa, ind_status, '03', 5, num_serie, dta_emissao, hra_emissao,"
             " cod_modelo_documento, cod_estado_ini, cod_estado_fim from tab_mdfe where seq_mdfe = 12");
    db->exec("update tab_mdfe set qtd_peso_bruto = 10, cod_veiculo = 10, ind_peso = '01', val_carga = 1,"
             " cod_porto_embarque = 1, cod_porto_destino = 2, ind_tipo_navegacao = '1' where seq_mdfe = 20");
    db->exec("update tab_tr_veiculo set ind_tipo_embarcacao = '01'");
    db->exec("insert into tab_mdfe_mun_car values (20, 3550308, 1)");
    db->exec("insert into tab_mdfe_ct values (20, 1, 4106902, null)");
    for (int nivel : {19, 20}) {
        TMDFeLib& mdfe = library(nivel);
        // The order of the list fixes the order of the documents: index 0 is the road manifest,
        // index 1 the waterway one.
        mdfe.Carrega("12,20");
        const fiscal::TVersaoDF versao = nivel >= 20 ? fiscal::ve300 : fiscal::ve100;
        const fs::path schema = folder / "MDFe" / "Schemas" / fiscal::schemas::document_schema("MDFe", versao);
        for (int i = 0; i < 2; ++i) {
            const std::string xml = mdfe.ACBrMDFe.Manifestos.Items(i).XML();
            // The tag is left open in the search so that it matches with or without attributes.
            EXPECT_NE(xml.find(i == 0 ? "<rodo" : "<aquav"), std::string::npos) << xml;
            EXPECT_NE(xml.find("<autXML><CNPJ>13937073000156</CNPJ></autXML>"), std::string::npos);
            // The schema requires a signature element, so the document is signed before it is
            // validated.
            const std::string assinado = fiscal::sign_xml(xml, "infMDFe", signer);
            EXPECT_EQ(fiscal::validate_xml(assinado, schema), "") << nivel << " " << assinado;
            EXPECT_TRUE(fiscal::verify_xml(assinado, "infMDFe").valid);
            std::string errado = xml;
            // The search text and its replacement are both nine characters long. If the tag were
            // absent, find would return npos and replace would throw, so the test cannot pass
            // without the change.
            errado.replace(errado.find("<cUnid>01"), 9, "<cUnid>03");
            // The altered text is signed again, which leaves the unit code as the only thing for
            // the schema to refuse. This proves that the empty result above comes from a real
            // validation.
            EXPECT_NE(fiscal::validate_xml(fiscal::sign_xml(errado, "infMDFe", signer), schema), "");
        }
    }
}

// Freight bills of companies 1 and 2 from São Paulo: 31, 32 (fractional, to Curitiba, vehicle
// 10), 33 (full load, in tonnes), 34 (within São Paulo), 35 (company 2, like 31).
class GeraMDFeTest : public MDFeDatabase {
protected:
    void SetUp() override
    {
        // The base comes first because it creates the database that the script below fills.
        MDFeDatabase::SetUp();
        // Manifest 12 leaves the pending status, so new bills cannot join it. The state flags
        // allow a manifest for interstate trips and none within a city. Parameter 107 names the
        // model for both companies, while 109 exists for company 1 alone; that decides who gets a
        // number at once.
        db->exec(R"SQL(
update tab_mdfe set ind_status = 'A';
update tab_estado set ind_mdfe_lot_interes = 'S', ind_mdfe_fra_interes = 'S', ind_mdfe_lot_intermu = 'N',
  ind_mdfe_fra_intermu = 'N';
insert into tab_item (cod_item, des_item) values (1, 'Soja');
insert into tab_unidade (cod_unidade, des_unidade, sgl_unidade) values (1, 'Quilograma', 'KG'), (2, 'Tonelada', 'TON');
insert into tab_parametro_empresa values (107, 1, '58'), (109, 1, 'I'), (107, 2, '58');
insert into tab_tr_conhecimento_frete (seq_conhecimento, cod_empresa, ind_status, ind_modal, dta_emissao,
  hra_emissao, cod_tomador, cod_cidade_origem, cod_cidade_destino, cod_item, cod_unidade, ind_lotacao,
  cod_veiculo, val_total_carga, qtd_peso_bruto, qtd_peso_bruto_nf, des_lacres) values
  (31, 1, 'A', '01', '2024-03-10', '10:00:00', 503, 3550308, 4106902, 1, 1, 'N', 10, 100, 50, 0, 'L9'),
  (32, 1, 'A', '01', '2024-03-10', '11:00:00', 503, 3550308, 4106902, 1, 1, 'N', 10, 200, 60, 70, null),
  (33, 1, 'A', '01', '2024-03-10', '12:00:00', 503, 3550308, 4106902, 1, 2, 'S', 10, 300, 80, 0, null),
  (34, 1, 'A', '01', '2024-03-10', '13:00:00', 503, 3550308, 3550308, 1, 1, 'N', 10, 400, 90, 0, null),
  (35, 2, 'A', '01', '2024-03-10', '14:00:00', 503, 3550308, 4106902, 1, 1, 'N', 10, 500, 10, 0, null);
insert into tab_tr_equipe_conhecimento (seq_conhecimento, cod_pessoa, ind_tipo) values (31, 500, 'M'), (32, 500, 'M');
insert into tab_tr_vp_conhecimento (seq_conhecimento, seq_vale, cod_fornecedor, cod_sacado, num_comprovante)
  values (31, 1, 504, 503, 'VP-1'), (32, 1, 504, 503, 'VP-1'), (32, 2, 504, 503, 'VP-2');
)SQL");
        cte = TCTeLib::Configure();
    }
    void TearDown() override
    {
        // The freight library must be gone before the base closes the connection.
        cte.reset();
        MDFeDatabase::TearDown();
    }
    // The argument is pasted after "from", so it may carry a where clause as well as a table name.
    std::string count(const std::string& table) const { return stored("select count(*) from " + table); }

    std::unique_ptr<TCTeLib> cte;
};

TEST_F(GeraMDFeTest, BillsShareTheirCompanysPendingManifest)
{
    // Bill 34 starts and ends in the same city, so the answer is 0 and manifest 12 remains the
    // only row.
    EXPECT_EQ(cte->GeraMDFe(34), 0);
    EXPECT_EQ(count("tab_mdfe"), "1");

    // Bill 31 opens manifest 13, the sequence after 12, and bill 32 joins it. Calling again for 32
    // must return the same manifest without counting the bill twice, hence 2 below and not 3.
    EXPECT_EQ(cte->GeraMDFe(31), 13);
    EXPECT_EQ(cte->GeraMDFe(32), 13);
    EXPECT_EQ(cte->GeraMDFe(32), 13);
    // In the expected text 42 is the counter's 41 plus one, 01 is the code for kilograms, 35 and
    // 41 are the states of the two cities, and P is the pending status. The weight is the 50 of
    // bill 31, which opened the manifest.
    EXPECT_EQ(stored("select qtd_cte || '/' || num_mdfe || '/' || ind_peso || '/' || qtd_peso_bruto || '/' ||"
                     " cod_estado_ini || '/' || cod_estado_fim || '/' || num_serie || '/' || ind_status"
                     " from tab_mdfe where seq_mdfe = 13"),
              "2/42/01/50.0000/35/41/1/P");
    EXPECT_EQ(count("tab_mdfe_ct where seq_mdfe = 13"), "2");
    // Both bills name driver 500 and start in the same city, so each of these tables gets one row.
    // Voucher VP-1 is on both bills and counts once; with VP-2 that makes two.
    EXPECT_EQ(count("tab_mdfe_condutor where seq_mdfe = 13"), "1");
    EXPECT_EQ(count("tab_mdfe_mun_car where seq_mdfe = 13"), "1");
    EXPECT_EQ(count("tab_mdfe_vp where seq_mdfe = 13"), "2");

    EXPECT_EQ(cte->GeraMDFe(33), 14);  // a full load gets its own
    EXPECT_EQ(stored("select num_mdfe || '/' || ind_peso from tab_mdfe where seq_mdfe = 14"), "43/02");
    EXPECT_EQ(stored("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal"), "43");

    // The same route and vehicle for another company; its parameter 109 is empty.
    EXPECT_EQ(cte->GeraMDFe(35), 15);
    // In SQL, joining text with a null gives null, so COALESCE is needed to see the missing number
    // at all.
    EXPECT_EQ(stored("select cod_empresa || '/' || COALESCE(num_mdfe::text, 'null') from tab_mdfe"
                     " where seq_mdfe = 15"),
              "2/null");
    EXPECT_EQ(stored("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal"), "43");

    // The manifest made here loads as a document.
    TMDFeLib& mdfe = library(20);
    // The load checks city, driver and weight, so this shows that GeraMDFe fills in enough for
    // Carrega, which then keeps the number 42.
    mdfe.Carrega("13");
    EXPECT_EQ(mdfe.ACBrMDFe.Manifestos.Items(0).ide().text("nMDF"), "42");
}

TEST_F(GeraMDFeTest, MissingModelParameterWritesNothing)
{
    // Company 2 keeps its parameter, so the refusal also shows that the lookup goes by the bill's
    // own company.
    db->exec("delete from tab_parametro_empresa where cod_parametro = 107 and cod_empresa = 1");
    try {
        cte->GeraMDFe(31);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Modelo de documento do MDF-e não informado nos parâmetros da empresa");
    }
    // The counter matters as much as the rows: had it moved to 42 before the refusal, a number
    // would be lost from the sequence.
    EXPECT_EQ(count("tab_mdfe"), "1");
    EXPECT_EQ(count("tab_mdfe_ct"), "0");
    EXPECT_EQ(stored("select num_inicial_doc_fiscal from tab_modelo_documento_fiscal"), "41");
}

}  // namespace
