// The DACTE and DAMDFE template forms on a real ERP database (LATIN1): templates of a company
// and the default, the designer, template files, the print queue on the devices, the PDF of one
// freight bill and the flattened invoices.
#include <gtest/gtest.h>

#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QPrinter>

#include <chrono>
#include <filesystem>
#include <thread>

#include <QCoreApplication>
#include <fstream>

#include "base/TkBibl.h"
#include "controls/Dbi.h"
#include "runtime/dialogs.h"
#include "runtime/program.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "templates/uScriptTemplatePadrao.h"
#include "base/uEnviaEmailThread.h"
#include "base/uFrmFilaEmail.h"
#include "tests/support/free_ids.h"
#include "tests/support/scratch_database.h"
#include "tests/support/other_process.h"
#include "tests/support/smtp_server.h"
#include "transport/cte/uCTe.h"
#include "transport/fiscal/files.h"
#include "transport/forms/uFrmConfiguraTemplateDACTE.h"
#include "transport/forms/uFrmConfiguraTemplateDAMDFE.h"
#include "tests/support/source_path.h"

namespace {

namespace fs = std::filesystem;
using runtime::dialog_kind;
using runtime::dialog_result;
using runtime::scripted_dialogs;

// Bills 12 (road, number 123, two NF-e and one NF) and 13 (waterway, number 124) of company 1.
const char* const dados = R"SQL(
insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, cod_cidade) values
  (10, 'Cliente Tomador Ltda', '12345678000195', 4106902), (20, 'Emitente das notas', '55666777000188', 3550308);
insert into tab_item (cod_item, des_item) values (1, 'Soja');
insert into tab_tr_conhecimento_frete (seq_conhecimento, cod_empresa, num_conhecimento, ind_modal, cod_tomador,
  cod_cidade_origem, cod_cidade_destino, cod_item) values
  (12, 1, 123, '01', 10, 3550308, 4106902, 1), (13, 1, 124, '03', 10, 3550308, 4106902, 1);
insert into tab_tr_nfe_conhecimento (seq_conhecimento, seq_nota, cod_emitente, num_chave, num_nota) values
  (12, 1, 20, '35240355666777000188550010000001231000000126', 123),
  (12, 2, 20, '35240355666777000188550010000001241000000121', 124);
insert into tab_tr_nota_conhecimento (seq_conhecimento, seq_nota, cod_emitente, num_nota) values (12, 1, 20, 77);
insert into tab_mdfe values (5, 1, 42, '01');
)SQL";

// A template printing the bill's number, its first carried invoice and the renamed pipelines.
std::string modelo(const std::string& titulo)
{
    // Line ends are CRLF on purpose: the designer and import tests compare stored text with this
    // one character by character. titulo goes into a quoted string as it is, so it must hold no
    // single quote. The three DBText objects each read another pipeline, so a renamed pipeline
    // that does not resolve shows up when the report is loaded.
    return "object Report: TppReport\r\n"
           "  DataPipelineName = 'PipeCTe'\r\n"
           "  object ppDetailBand1: TppDetailBand\r\n"
           "    mmHeight = 20000\r\n"
           "    object ppLabel1: TppLabel\r\n"
           "      UserName = 'Titulo'\r\n"
           "      Caption = '" + titulo + "'\r\n"
           "      mmHeight = 5000\r\n"
           "      mmWidth = 50000\r\n"
           "    end\r\n"
           "    object ppDBText1: TppDBText\r\n"
           "      UserName = 'Numero'\r\n"
           "      DataField = 'num_conhecimento'\r\n"
           "      DataPipelineName = 'PipeCTe'\r\n"
           "      mmHeight = 5000\r\n"
           "      mmTop = 5000\r\n"
           "      mmWidth = 50000\r\n"
           "    end\r\n"
           "    object ppDBText2: TppDBText\r\n"
           "      UserName = 'Chave'\r\n"
           "      DataField = 'num_chave_1'\r\n"
           "      DataPipelineName = 'PipeDocUni'\r\n"
           "      mmHeight = 5000\r\n"
           "      mmTop = 10000\r\n"
           "      mmWidth = 100000\r\n"
           "    end\r\n"
           "    object ppDBText3: TppDBText\r\n"
           "      UserName = 'Vale1'\r\n"
           "      DataField = 'num_conhecimento'\r\n"
           "      DataPipelineName = 'PipeValePed1'\r\n"
           "      mmHeight = 5000\r\n"
           "      mmTop = 15000\r\n"
           "      mmWidth = 50000\r\n"
           "    end\r\n"
           "  end\r\n"
           "end\r\n";
}

// Reaches the loading the library calls through the print.
struct Dacte : TFrmConfiguraTemplateDACTE {
    using TFrmConfiguraTemplateDACTE::CarregaDados;
};

// Gives each test its own folder, its own database and a form bound to company 1. The code under
// test reads globals (connection, module, bank type, company, library), so SetUp points them at
// this object's members and TearDown clears them again before the members go.
class TemplateForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named after the running test, so two tests do not share files. Removing the folder first
        // clears what an aborted run left behind.
        folder = fs::temp_directory_path() /
                 ("template_forms_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        runtime::set_program_folder(folder);
        // The order matters: the schema, then the tables of the forms, then the rows, which insert
        // into tables of both kinds. LATIN1 makes every accented text pass through an encoding
        // conversion on its way in and out.
        db = std::make_unique<test_support::scratch_database>("transport/erp_transport.sql", "LATIN1");
        db->exec(runtime::read_file_bytes(fs::path(TEST_FIXTURE_DIR) / "transport/erp_forms.sql"));
        db->exec(dados);
        conexao = std::make_unique<TFDConnection>(test_support::settings_of(*db));
        conexao->Open();
        // Set before the library and the form are created, so both find an open connection and a
        // filled module when they are built.
        TConnectionManager::SetDefault(conexao.get());
        modulo.Conexao = conexao.get();
        DMBiblioteca = &modulo;
        TipoBanco = 2;
        VersaoBanco = 20;
        DadosEmpresa.CodEmpresa = 1;
        lib = TCTeLib::Configure();
        CTeLib = lib.get();
        // Create returns a bare pointer and the unique_ptr takes ownership. The type is Dacte
        // rather than its base so that CarregaDados can be called from a test.
        form.reset(TFrmPattern::Create<Dacte>());
        form->CodEmpresa = 1;
    }
    void TearDown() override
    {
        // Undone from the top down: the form first, then the library, while the connection they
        // use is still open. The connection closes before the scratch database is released, and
        // each global pointer is cleared before its object is destroyed.
        form.reset();
        CTeLib = nullptr;
        lib.reset();
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        VersaoBanco = 0;
        DadosEmpresa = {};
        conexao.reset();
        db.reset();
        runtime::set_program_folder({});
        fs::remove_all(folder);
    }

    void padrao_do_provedor()
    {
        // The values go by column position: sequence 1, modal 01, name, text. Only the road modal
        // gets a default, and tests rely on 03 having none.
        db->exec("insert into tab_template_dacte_padrao values (1, '01', 'Rodoviário', " + literal(modelo("Padrao")) + ")");
    }
    void proprio(int seq, int empresa, const std::string& modal, const std::string& nome)
    {
        // Only the template text passes through literal; modal and nome are pasted as they are and
        // must hold no quote. The title is made from the sequence, so row 7 carries the caption
        // 'T7'.
        db->exec("insert into tab_template_dacte values (" + std::to_string(seq) + ", " + std::to_string(empresa) +
                 ", '" + modal + "', '" + nome + "', " + literal(modelo("T" + std::to_string(seq))) + ")");
    }
    std::vector<scripted_dialogs::request> de(const scripted_dialogs& d, dialog_kind kind)
    {
        // Copies the requests of one kind in the order they came. An index into the result
        // therefore counts within that kind, not within d.requests().
        std::vector<scripted_dialogs::request> r;
        for (const auto& x : d.requests())
            if (x.kind == kind)
                r.push_back(x);
        return r;
    }
    std::string q(const std::string& sql) { return db->scalar(sql); }
    static std::string literal(std::string texto)
    {
        // Doubles each quote for SQL. The search goes on at i + 2, behind the pair just made; from
        // i + 1 it would find the moved quote again and never end. Example: a'b has its quote at
        // 1, becomes a''b, and the search resumes at 3.
        for (std::size_t i = texto.find('\''); i != std::string::npos; i = texto.find('\'', i + 2))
            texto.insert(i, 1, '\'');
        return "'" + texto + "'";
    }
    std::string falha(const std::function<void()>& f)
    {
        // Turns a throw into its message so that it can be compared in one line; an empty result
        // stands for no exception. Anything not derived from std::exception passes through and
        // fails the test.
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // Members are destroyed in reverse order, so form, lib, modulo, conexao and db go in that
    // sequence, the same one TearDown follows. Keep a new member below whatever it depends on.
    fs::path folder;
    std::unique_ptr<test_support::scratch_database> db;
    std::unique_ptr<TFDConnection> conexao;
    TDMBiblioteca modulo;
    std::unique_ptr<TCTeLib> lib;
    std::unique_ptr<Dacte> form;
};

TEST_F(TemplateForms, FormHasItsControlsAndModes)
{
    EXPECT_EQ(form->windowTitle().toStdString(), "Template DACTE");
    EXPECT_EQ(form->size(), QSize(382, 143));
    EXPECT_EQ(form->gbTipoRelatorio->title().toStdString(), "Gerar DACTE em");
    EXPECT_EQ(form->lblSeq->text().toStdString(), "Seq. Conhecimento:");
    EXPECT_EQ(form->ednSeqConhecimento->objectName().toStdString(), "ednSeqConhecimento");
    // Two modals are offered but none is chosen at first, so the tests that need a template set
    // the modal themselves.
    EXPECT_EQ(form->cbModalidade->currentIndex(), -1);
    EXPECT_EQ(form->cbModalidade->count(), 2);
    EXPECT_TRUE(form->rbTela->isChecked());
    scripted_dialogs d;
    form->EditarDACTE();
    EXPECT_EQ(form->windowTitle().toStdString(), "Edição DACTe");
    form->ImprimirDACTE();
    EXPECT_EQ(form->windowTitle().toStdString(), "Impressão DACTE 1.00");
    EXPECT_TRUE(form->pnlEditarRelatorio->isHidden());
    // Each of the two calls opens the form modally. Nothing was pushed for them, yet both are
    // recorded, which is how the count comes to 2.
    ASSERT_EQ(de(d, dialog_kind::modal_form).size(), 2u);

    std::unique_ptr<TFrmConfiguraTemplateDAMDFE> damdfe(TFrmPattern::Create<TFrmConfiguraTemplateDAMDFE>());
    EXPECT_EQ(damdfe->windowTitle().toStdString(), "Template DAMDFE");
    EXPECT_EQ(damdfe->gbTipoRelatorio->title().toStdString(), "Gerar DAMDFE em");
    EXPECT_EQ(damdfe->lblSeq->text().toStdString(), "Seq. Manifesto:");
    damdfe->EditarDAMDFE();
    EXPECT_EQ(damdfe->windowTitle().toStdString(), "Edição DAMDFE 1.00");
    // No template: a warning and no file.
    damdfe->CodEmpresa = 1;
    // No DAMDFE template was inserted by this test, so the save reports by dialog and an empty
    // path instead of throwing.
    EXPECT_EQ(damdfe->SalvaDAMDFE(5, folder.string()), "");
    EXPECT_EQ(d.requests().back().text, "Template não existe");
    // Cleared so that the last request can only come from the button below. With no number typed
    // and nothing queued there is nothing to print.
    d.clear();
    damdfe->btnGerarClick();
    EXPECT_EQ(d.requests().back().text, "Nenhum manifesto informado.");
}

TEST_F(TemplateForms, DefaultTemplatePrintsRoadOnly)
{
    padrao_do_provedor();
    scripted_dialogs d;
    // The file is named after the bill's number, not its sequence, padded to ten digits: bill 12
    // has number 123, hence 0000000123.pdf.
    EXPECT_EQ(form->SalvaDACTE(12, folder.string()), folder.string() + "/0000000123.pdf");
    EXPECT_EQ(runtime::read_file_bytes(folder / "0000000123.pdf").substr(0, 5), "%PDF-");
    // A template was found, but in the default table; company 1 has no row of its own.
    EXPECT_FALSE(form->TemplateProprio());

    // The waterway bill: no template, from Gerar an exception, from SalvaDACTE a warning.
    form->Add(13, "03");
    // Calling the slot directly lets the exception reach the caller. The real click further down
    // takes the path through Qt's signal, where the same failure has to end as an error dialog.
    EXPECT_EQ(falha([&] { form->btnGerarClick(); }), "Template não existe");
    EXPECT_EQ(form->SalvaDACTE(13, folder.string()), "");
    EXPECT_EQ(d.requests().back().text, "Template não existe");

    // The button shows the failure and the form goes on.
    d.clear();
    form->btnGerar->click();
    ASSERT_FALSE(d.requests().empty());
    EXPECT_EQ(d.requests().back().text, "Template não existe");
    EXPECT_EQ(d.requests().back().icon, runtime::dialog_icon::error);
}

TEST_F(TemplateForms, ChoosingTheDefaultRewritesItAndStoresNoChanges)
{
    // The text the program itself carries for the DACTE. The stored default must equal it after
    // each pass.
    const std::string provedor = TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDacte()->Text();
    scripted_dialogs d;
    form->cbModalidade->SetValue("01");
    for (int vez = 0; vez < 2; ++vez) {
        // In the second pass this spoils the row the first pass left. That the count stays 1 and
        // the text is the provider's again shows that the row is rewritten, neither kept nor added
        // a second time.
        db->exec("update tab_template_dacte_padrao set def_template = 'mudado'");
        // Answers are queued in the order the dialogs appear. The one for the designer's closing
        // question comes after push_form, because that question is asked while the designer is
        // already open.
        d.push(dialog_result::yes);  // the default
        d.push(dialog_result::ok);   // cannot be changed
        d.push_form([](QDialog& f) {
            auto& designer = dynamic_cast<TFrmDesignerTemplate&>(f);
            designer.Editor->setPlainText("object Report: TppReport\nend\n");
            // Closing with changed text raises the question about keeping it. The scripted answer
            // is yes, and still neither the default row nor the company table may take the edited
            // text.
            designer.Fechar();
        });
        d.push(dialog_result::yes);  // keep the changes
        form->btnEditarClick();
        EXPECT_EQ(q("select count(*) from tab_template_dacte_padrao"), "1");
        // The three columns run together: sequence 1, modal 01 and the name give 101Rodoviário.
        EXPECT_EQ(q("select seq_template || ind_modal || nom_template from tab_template_dacte_padrao"), "101Rodoviário");
        EXPECT_EQ(q("select def_template from tab_template_dacte_padrao"), provedor);
        EXPECT_EQ(q("select count(*) from tab_template_dacte"), "0");
        // Zero answers left proves that each scripted dialog was really shown; a skipped question
        // would leave its answer in the queue.
        EXPECT_EQ(d.pending_answers(), 0u);
    }
    const auto formas = de(d, dialog_kind::modal_form);
    ASSERT_FALSE(formas.empty());
    EXPECT_EQ(formas[0].caption, "Torvik TR 3.05.021 - DACTE");
}

TEST_F(TemplateForms, DesignerFromScratchNamesAndStoresANewRow)
{
    // A row of another company. It must not be taken for company 1, and it sets the highest
    // sequence to 7, so the new row is expected to get 8.
    proprio(7, 2, "01", "Outra");
    scripted_dialogs d;
    form->cbModalidade->SetValue("01");
    const std::string texto = modelo("Novo");
    d.push(dialog_result::no);  // not the default
    d.push_form([&](QDialog& f) {
        auto& designer = dynamic_cast<TFrmDesignerTemplate&>(f);
        // The editor holds plain \n line ends while the stored text has CRLF. The comparison with
        // texto further down checks that storing restores them.
        designer.Editor->setPlainText(QString::fromStdString(texto).replace("\r\n", "\n"));
        // The first close consumes yes and then ok for the warning, the second consumes cancel.
        // Both return false, so the designer remains open and Salvar can still take the name 'Meu
        // template'.
        EXPECT_FALSE(designer.Fechar());  // Yes without a name: warned, stays open
        EXPECT_FALSE(designer.Fechar());  // Cancel: stays open
        designer.Salvar();                // asks the name
        EXPECT_TRUE(designer.Fechar());
    });
    d.push(dialog_result::yes);
    d.push(dialog_result::ok);  // the warning
    d.push(dialog_result::cancel);
    d.push_text("Meu template");
    d.push(dialog_result::yes);
    form->btnEditarClick();
    EXPECT_EQ(d.pending_answers(), 0u);
    const auto msgs = de(d, dialog_kind::message);
    ASSERT_GE(msgs.size(), 3u);
    // Index 0 is the question about starting from the default, answered no. The closing question
    // and the warning follow it at 1 and 2.
    EXPECT_EQ(msgs[1].text, "Deseja gravar as alterações ?");
    EXPECT_EQ(msgs[1].buttons, runtime::dialog_buttons::yes_no_cancel);
    EXPECT_EQ(msgs[2].text, "Utilize o menu Arquivo/Salvar para dar um nome ao template.");
    EXPECT_EQ(q("select seq_template || '/' || cod_empresa || '/' || ind_modal || '/' || nom_template from "
                "tab_template_dacte where cod_empresa = 1"),
              "8/1/01/Meu template");
    EXPECT_EQ(q("select def_template from tab_template_dacte where seq_template = 8"), texto);

    // Changing it again updates the same row.
    d.clear();
    d.push(dialog_result::no);
    d.push_form([](QDialog& f) {
        auto& designer = dynamic_cast<TFrmDesignerTemplate&>(f);
        // One \n added in the editor must arrive as one more \r\n in the database. The row already
        // has a name by now, so a plain yes is enough to store it.
        designer.Editor->setPlainText(designer.Editor->toPlainText() + "\n");
        designer.Fechar();
    });
    d.push(dialog_result::yes);
    form->btnEditarClick();
    // Row 7 of company 2 and row 8 of company 1: the second edit added none.
    EXPECT_EQ(q("select count(*) from tab_template_dacte"), "2");
    EXPECT_EQ(q("select def_template from tab_template_dacte where seq_template = 8"), texto + "\r\n");
}

TEST_F(TemplateForms, ExportAndImportTemplateFiles)
{
    padrao_do_provedor();
    proprio(7, 2, "01", "Outra");
    scripted_dialogs d;
    // Nothing loaded: a message and no file dialog.
    form->cbModalidade->SetValue("03");
    // Choosing a modal loads its template at once, which is why the flag can be read right after
    // SetValue.
    EXPECT_FALSE(form->ExisteTemplate);
    form->btnExportarClick();
    ASSERT_EQ(d.requests().size(), 1u);
    EXPECT_EQ(d.requests()[0].text, "Não há um template configurado.");

    // Import for a company that has only the default: its own row, the default untouched.
    const std::string cp1252 = "object Report: TppReport\r\n  UserName = 'Rel\xE9'\r\nend\r\n";
    // Written as raw bytes: E9 is é in CP1252 and, followed by a quote, is not valid UTF-8. The
    // import has to convert it rather than take it as it stands.
    runtime::write_file_bytes(folder / "t.dacte", cp1252);
    form->cbModalidade->SetValue("01");
    ASSERT_TRUE(form->ExisteTemplate);
    EXPECT_FALSE(form->TemplateProprio());
    d.clear();
    d.push(dialog_result::yes);
    d.push_text((folder / "t.dacte").string());
    form->btnImportarClick();
    const auto reqs = d.requests();
    // Exactly two: the confirmation comes before the file dialog, so refusing it would spare the
    // user choosing a file.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].text, "Esta importação irá substituir o template atual. Deseja continuar?");
    EXPECT_EQ(reqs[1].file.filter, "Template DACTE (*.dacte)|*.dacte");
    EXPECT_EQ(reqs[1].file.default_extension, "dacte");
    EXPECT_EQ(reqs[1].file.caption, "Template DACTE");
    // The new row takes the name of the default it replaces and the sequence after 7, the highest
    // in the table whatever the company.
    EXPECT_EQ(q("select seq_template || '/' || cod_empresa || '/' || nom_template from tab_template_dacte "
                "where cod_empresa = 1"),
              "8/1/Rodoviário");
    // The query returns UTF-8, so the expected text is the file converted from CP1252, with its
    // CRLF line ends kept.
    EXPECT_EQ(q("select def_template from tab_template_dacte where seq_template = 8"), runtime::cp1252_to_utf8(cp1252));
    EXPECT_EQ(q("select def_template from tab_template_dacte_padrao"), modelo("Padrao"));

    // The exported file is the imported one, byte for byte.
    d.clear();
    d.push_text((folder / "saida.dacte").string());
    form->btnExportarClick();
    EXPECT_EQ(d.requests()[0].file.caption, "Salvar par arquivo");
    EXPECT_EQ(d.requests()[0].file.filter, "Template DACTE dacte|*.dacte");
    // The stored text went file, UTF-8, LATIN1 database and back. Equal bytes show that the export
    // writes CP1252 again and adds neither a signature nor a line end.
    EXPECT_EQ(runtime::read_file_bytes(folder / "saida.dacte"), cp1252);

    // A UTF-8 signature decides the encoding; importing again replaces the company's row.
    runtime::write_file_bytes(folder / "u.dacte", "\xEF\xBB\xBFobject Report: TppReport\r\n  UserName = 'Relé'\r\nend\r\n");
    d.clear();
    d.push(dialog_result::yes);
    d.push_text((folder / "u.dacte").string());
    form->btnImportarClick();
    EXPECT_EQ(q("select count(*) from tab_template_dacte where cod_empresa = 1"), "1");
    // The second file holds the same words in UTF-8 behind the bytes EF BB BF. The stored text
    // equals that of the first import, so the signature was used to choose the encoding and then
    // dropped.
    EXPECT_EQ(q("select def_template from tab_template_dacte where seq_template = 8"), runtime::cp1252_to_utf8(cp1252));
}

TEST_F(TemplateForms, QueueReloadsPerModalAndAsksThePrinterOnce)
{
    // Each modal gets its own template name, and the name becomes the preview's caption. That
    // makes the template used for each bill visible.
    proprio(1, 1, "01", "Rodoviário");
    proprio(2, 1, "03", "Aquaviário");
    scripted_dialogs d;
    // Screen: one preview per bill, each with its modal's template.
    for (auto [seq, modal] : {std::pair{12, "01"}, {13, "03"}, {12, "01"}})
        form->Add(seq, modal);
    // Bill 12 was added twice and counts twice; the queue does not merge duplicates.
    ASSERT_EQ(form->DACTEs().size(), 3u);
    form->btnGerarClick();
    auto previews = de(d, dialog_kind::modal_form);
    // The order road, waterway, road matters: a template loaded once, or changed only once, would
    // give a wrong caption at the second or third preview.
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_EQ(previews[0].caption, "Rodoviário");
    EXPECT_EQ(previews[1].caption, "Aquaviário");
    EXPECT_EQ(previews[2].caption, "Rodoviário");
    EXPECT_EQ(previews[0].text, "ReportPreview");

    // Printer: the print dialog for the first bill only, its setup kept for the others.
    const fs::path saida = folder / "impressora.pdf";
    d.clear();
    // Sends the output to a PDF file, so no printer is needed. Only one handler is pushed, and the
    // count of one modal form below shows that the later bills did not ask again.
    d.push_form([&](QDialog& f) {
        auto& dialogo = dynamic_cast<QPrintDialog&>(f);
        dialogo.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialogo.printer()->setOutputFileName(QString::fromStdString(saida.string()));
    });
    form->rbImpressora->setChecked(true);
    form->btnGerarClick();
    const auto formas = de(d, dialog_kind::modal_form);
    ASSERT_EQ(formas.size(), 1u);
    EXPECT_EQ(formas[0].text, "PrintDialog");
    EXPECT_EQ(runtime::read_file_bytes(saida).substr(0, 5), "%PDF-");

    // The number field replaces the queue; with no modal it asks for one.
    d.clear();
    // A typed number takes the place of the bills still queued. The run then stops for want of a
    // modal, and the queue ends up empty rather than falling back to the earlier bills.
    form->ednSeqConhecimento->SetValue(12);
    form->cbModalidade->setCurrentIndex(-1);
    form->btnGerarClick();
    EXPECT_EQ(d.requests().back().text, "Informe a modalidade.");
    EXPECT_TRUE(form->DACTEs().empty());

    // PDF without a path asks for the file; cancelling prints nothing.
    d.clear();
    form->rbPDF->setChecked(true);
    form->cbModalidade->SetValue("01");
    form->btnGerarClick();
    // No answer was pushed, so the save dialog counts as cancelled. It is asked once and no path
    // is made up in its place.
    ASSERT_EQ(de(d, dialog_kind::save_file).size(), 1u);
    EXPECT_EQ(de(d, dialog_kind::save_file)[0].file.filter, "Arquivo em pdf|*.pdf");
}

TEST_F(TemplateForms, InvoicesLieSideBySide)
{
    // Calls the loading directly, without printing. The result is one record whose numbered fields
    // hold the documents: the two NF-e at 1 and 2, then the NF at 3.
    form->CarregaDados(12);
    auto& uni = form->CDSDocUni;
    EXPECT_EQ(uni.RecordCount(), 1);
    EXPECT_EQ(uni.FieldByName("des_tipo_1").AsString(), "NF-e");
    EXPECT_EQ(uni.FieldByName("num_documento_1").AsString(), "123");
    EXPECT_EQ(uni.FieldByName("num_cnpj_cpf_1").AsString(), "55666777000188");
    EXPECT_EQ(uni.FieldByName("num_chave_2").AsString(), "35240355666777000188550010000001241000000121");
    EXPECT_EQ(uni.FieldByName("des_tipo_3").AsString(), "NF");
    EXPECT_EQ(uni.FieldByName("num_documento_3").AsString(), "77");
    // A paper NF has no access key, so its key field stays empty while type and number are filled.
    // Fields behind the last document, such as des_tipo_4, read as empty too.
    EXPECT_EQ(uni.FieldByName("num_chave_3").AsString(), "");
    EXPECT_EQ(uni.FieldByName("des_tipo_4").AsString(), "");

    // A 26th invoice has no field: the data set's error stops the print.
    std::string notas;
    // Sequences 2 to 24 add 23 NF, numbered 102 to 124. With the NF already there and the two NF-e
    // that makes 26, one more than the record has fields for.
    for (int i = 2; i <= 24; ++i)
        notas += (notas.empty() ? "" : ", ") + ("(12, " + std::to_string(i) + ", 20, " + std::to_string(100 + i) + ")");
    db->exec("insert into tab_tr_nota_conhecimento (seq_conhecimento, seq_nota, cod_emitente, num_nota) values " +
             notas);
    EXPECT_NE(falha([&] { form->CarregaDados(12); }), "");
}

// The CT-e outputs: bill 12 authorised with its XML stored.
class CTeOutputs : public TemplateForms {
protected:
    void SetUp() override
    {
        // The base must run first: the rows below need its database and the issuer needs its lib.
        TemplateForms::SetUp();
        proprio(1, 1, "01", "Rodoviário");
        // Stores key and XML on bill 12 only. Bill 13 stays without both, and its modal 03 has no
        // template here either.
        db->exec("update tab_tr_conhecimento_frete set num_chave_cte = '" + chave + "', xml_cte = " + literal(xml) +
                 " where seq_conhecimento = 12");
        lib->Emitente.Codigo = 1;
    }
    void TearDown() override
    {
        // Mails go out on threads of their own, which must end before the settings, the database
        // and the folder are taken away. The base TearDown therefore comes last.
        aguarda_envios();
        delete TFrmFilaEmail::FrmFilaEmail();
        EmailHostSMTP.clear();
        EmailPortaSMTP.clear();
        EmailRemetente.clear();
        TemplateForms::TearDown();
    }
    // Waits for the mail threads while handling this thread's Qt events, since events queued for
    // it are delivered only while it processes them. It gives up after 60 seconds without failing
    // the test by itself.
    static void aguarda_envios()
    {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (TEnviaEmailThread::EmAndamento() > 0 && std::chrono::steady_clock::now() < limite) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void com_destinatario()
    {
        // Parameters 99 and 100 switch the mailing on: a test below deletes them and then nobody
        // is mailed. The text of 97 reaches the mail with its placeholder filled, as CT-e 123.
        db->exec("update tab_pessoa set des_email_1 = 'toma@example.com' where cod_pessoa = 10;"
                 "insert into tab_parametro_empresa values (99, 1, 'S'), (100, 1, 'S'),"
                 " (97, 1, 'CT-e [numero_conhecimento]'), (98, 1, 'Segue o CT-e')");
    }
    // A member rather than a local, so dialogs raised during any test of this class, or its
    // TearDown, meet the script instead of waiting for a user.
    scripted_dialogs dialogos;
    const std::string chave = "35240311222333000181570010000001231000000120";
    // C3 A9 is é in UTF-8, the encoding the declaration names. The file written must have these
    // same bytes although the database stores LATIN1.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc>Autorizado \xC3\xA9</cteProc>";
};

TEST_F(CTeOutputs, GeraXMLWritesTheStoredBytesAndRefusesBadLists)
{
    const auto r = lib->GeraXML("12", folder.string());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (folder / ("CTe" + chave + ".xml")).string());
    EXPECT_EQ(runtime::read_file_bytes(r[0]), xml);
    // Each list has one element that is not a plain number. rfind with position 0 tests that the
    // message starts with the given text.
    for (const char* lista : {"12,x", "12, 1 or 1=1", "1;2"})
        EXPECT_EQ(falha([&] { lib->GeraXML(lista, folder.string()); }).rfind("Sequência inválida: ", 0), 0u) << lista;
    // The message names just the element refused, abc, and not the whole list.
    EXPECT_EQ(falha([&] { lib->Imprime("12,abc"); }), "Sequência inválida: abc");

    // One entry per bill, in the order of the list. Bill 13 has no template for its modal, so its
    // place holds an empty string and the positions still match the bills.
    const auto pdfs = lib->GeraDACTE("12,13", folder.string());
    ASSERT_EQ(pdfs.size(), 2u);
    EXPECT_EQ(pdfs[0], folder.string() + "/0000000123.pdf");
    EXPECT_EQ(pdfs[1], "");
}

// An export folder the user chose that is itself a link, beside the program's folder or in it,
// or with folders still to be made below it: the XML and the DACTE go where the link points,
// and the link stays.
TEST_F(CTeOutputs, AFolderTheUserChoseThatIsALinkTakesTheXMLAndTheDACTE)
{
    // Outside the test's own folder, hence the process id to keep parallel runs apart and the
    // removal by hand at the end.
    const fs::path outside = fs::temp_directory_path() / ("cte_exports_" + std::to_string(::getpid()));
    fs::remove_all(outside);
    struct chosen_case {
        const char* name;
        fs::path link;    // the link the user made
        fs::path chosen;  // the folder named: the link, or a folder below it
        fs::path below;   // the chosen folder's part below the link
    };
    const chosen_case cases[] = {
        {"a link beside the program's folder", outside / "link", outside / "link", ""},
        {"a link in the program's folder", folder / "Exportar", folder / "Exportar", ""},
        {"folders to be made below a link", folder / "Exportar2", folder / "Exportar2" / "2026" / "12", "2026/12"},
    };
    for (const chosen_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a target of its own (target_link, target_Exportar, target_Exportar2), so
        // a file from an earlier case cannot satisfy a later one.
        const fs::path target = outside / ("target_" + c.link.filename().string());
        fs::create_directories(target);
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(target, c.link);

        const auto r = lib->GeraXML("12", c.chosen.string());
        ASSERT_EQ(r.size(), 1u);
        // The returned path is the one the user named, with the link unresolved. The next check
        // reads through the target instead, which proves where the bytes really went.
        EXPECT_EQ(r[0], (c.chosen / ("CTe" + chave + ".xml")).string());
        EXPECT_EQ(runtime::read_file_bytes(target / c.below / ("CTe" + chave + ".xml")), xml);
        const auto pdfs = lib->GeraDACTE("12", c.chosen.string());
        ASSERT_EQ(pdfs.size(), 1u);
        EXPECT_EQ(pdfs[0], c.chosen.string() + "/0000000123.pdf");
        EXPECT_EQ(runtime::read_file_bytes(target / c.below / "0000000123.pdf").rfind("%PDF", 0), 0u);
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
    fs::remove_all(outside);
}

// An earlier XML the user made read-only is the user's word: the save is refused naming the
// file, and the file keeps its bytes and bits, whether the new bytes differ or not. So is one
// that the user saving may not write, in a folder that user's group may write.
TEST_F(CTeOutputs, AReadOnlyEarlierXMLIsKeptAndItsSaveRefusedNamingIt)
{
    const fs::path file = folder / ("CTe" + chave + ".xml");
    // The second content equals what would be written. Even then the save must refuse and not
    // report success because nothing would change.
    for (const std::string& earlier : {std::string("<cteProc>anterior</cteProc>"), xml}) {
        SCOPED_TRACE(earlier);
        // The file of the previous pass is read-only and could not be overwritten by an ordinary
        // user; removing it needs only write access to the folder.
        fs::remove(file);
        runtime::write_file_bytes(file, earlier);
        // Root may write a file despite these bits, so when the test runs as root the refusal has
        // to come from looking at the mode, not from a failed write.
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        const std::string e = falha([&] { lib->GeraXML("12", folder.string()); });
        EXPECT_NE(e.find("\"" + file.string() + "\""), std::string::npos) << e;
        EXPECT_NE(e.find("somente leitura"), std::string::npos) << e;
        EXPECT_EQ(runtime::read_file_bytes(file), earlier);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
    }

    // Changing owners and acting as another user needs root. The read-only half above has already
    // been checked when this skips.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the operator as another user";
    const std::vector<uid_t> ids = test_support::free_ids(2);
    ASSERT_EQ(ids.size(), 2u);
    const uid_t operador = ids[0];
    const gid_t team = static_cast<gid_t>(ids[1]);
    const fs::path shared = folder / "compartilhada";
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, team), 0);
    // The group may create and replace entries in the folder, so the folder's rights would let the
    // operator put a new file in place of root's. The refusal must rest on the file itself, which
    // 0644 keeps closed to the group.
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    const fs::path roots = shared / ("CTe" + chave + ".xml");
    runtime::write_file_bytes(roots, "<cteProc>de root</cteProc>");
    ASSERT_EQ(::chmod(roots.c_str(), 0644), 0);
    // The result is a code: 0 for a refusal with the expected words, 1 if the save went through, 2
    // for a refusal with another message.
    const int refused = test_support::as_user(operador, team, team, [&] {
        try {
            fiscal::save_xml_file(roots, xml, true, shared);
            return 1;
        } catch (const std::exception& e) {
            return std::string(e.what()).find("permissão de gravar o arquivo") != std::string::npos ? 0 : 2;
        }
    });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(runtime::read_file_bytes(roots), "<cteProc>de root</cteProc>");
}

TEST_F(CTeOutputs, AjustaMsgReplacesTheTableInOrder)
{
    // The name itself contains a placeholder. It comes out replaced by the key, so chave_cte is
    // applied after nome_tomador and to text already inserted, not in one pass over the original.
    db->exec("update tab_pessoa set nom_pessoa = 'Tomador [chave_cte]' where cod_pessoa = 10");
    lib->Pesquisa(12);
    // Unknown names and other letter case stay as they are, while a known placeholder is replaced
    // at each place it occurs. The list of notes puts the NF-e before the NF: 123, 124, 77.
    EXPECT_EQ(lib->AjustaMsg("CT-e [numero_conhecimento] - [nome_tomador] [outro] [NUMERO_CONHECIMENTO] "
                             "[numero_notas] [numero_conhecimento]"),
              "CT-e 123 - Tomador " + chave + " [outro] [NUMERO_CONHECIMENTO] 123, 124, 77 123");
}

TEST_F(CTeOutputs, EnviaEmailSendsItsOwnCopyToEachRecipientOnce)
{
    test_support::smtp_server servidor;
    EmailHostSMTP = servidor.host();
    EmailPortaSMTP = std::to_string(servidor.port());
    EmailRemetente = "cte@transportes.example";
    TipoAutenticacaoEmail = "0";
    // Makes the payer the sender too, so the same address is reached by two roles. One recipient
    // per mail shows that it is not repeated.
    db->exec("update tab_tr_conhecimento_frete set cod_remetente = 10 where seq_conhecimento = 12");
    com_destinatario();
    // Twice the same bill: each mail keeps its own files.
    lib->EnviaEmail("12,12");
    // Two mails for the list 12,12, one per entry. Each must carry both attachments, so finishing
    // the first must not remove the files of the second.
    const auto mails = servidor.messages(2);
    ASSERT_EQ(mails.size(), 2u);
    for (const auto& m : mails) {
        EXPECT_EQ(m.rcpt_to, std::vector<std::string>{"toma@example.com"});
        EXPECT_NE(m.data.find("CT-e 123"), std::string::npos);
        EXPECT_NE(m.data.find("CTe" + chave + ".xml"), std::string::npos);
        EXPECT_NE(m.data.find("0000000123.pdf"), std::string::npos);
    }
    // The copies are deleted by the sending side, so the count is meaningful only after the
    // threads have ended. Only regular files count; empty folders may remain.
    aguarda_envios();
    int restantes = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder / "CTe" / "XML"))
        restantes += e.is_regular_file();
    EXPECT_EQ(restantes, 0);

    // Nobody to mail: the files stay in the XML folder.
    db->exec("delete from tab_parametro_empresa where cod_parametro in (99, 100)");
    // With the files no longer handed to a mail there is nothing to clean up after, and both stay
    // directly in CTe/XML under the program folder.
    lib->EnviaEmail("12");
    EXPECT_TRUE(fs::exists(folder / "CTe" / "XML" / ("CTe" + chave + ".xml")));
    EXPECT_TRUE(fs::exists(folder / "CTe" / "XML" / "0000000123.pdf"));
}

TEST_F(CTeOutputs, AnEmptyPortGoesAs465)
{
    EmailHostSMTP = "127.0.0.1";
    EmailRemetente = "cte@transportes.example";
    TipoAutenticacaoEmail = "0";
    com_destinatario();
    lib->EnviaEmail("12");
    // The log is read only after the sending has ended, when the attempt and its port have been
    // written.
    aguarda_envios();
    const std::string log = runtime::read_file_bytes(folder / "Email.log");
    EXPECT_NE(log.find("465"), std::string::npos) << log;
}

TEST_F(CTeOutputs, EditarDACTeShowsTheIssuersForm)
{
    int empresa = 0;
    std::string titulo;
    // The values are copied out while the dialog runs. If the form never opened, empresa would
    // stay 0 and the check would fail.
    dialogos.push_form([&](QDialog& f) {
        empresa = dynamic_cast<TFrmConfiguraTemplateDACTE&>(f).CodEmpresa;
        titulo = f.windowTitle().toStdString();
    });
    // Differs from the company 1 held in DadosEmpresa and set by SetUp, so a form opened for the
    // wrong source would report 1.
    lib->Emitente.Codigo = 2;
    lib->EditarDACTe();
    EXPECT_EQ(empresa, 2);
    EXPECT_EQ(titulo, "Edição DACTe");
}

}  // namespace
