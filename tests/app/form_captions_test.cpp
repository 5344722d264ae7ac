// Every form the program and its library open, built offscreen at its start size (and in the
// other states it opens in), shows each caption whole with the fonts this machine has.
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include "base/TkBibl.h"
#include "base/uFrmAguarde3.h"
#include "base/uFrmFilaEmail.h"
#include "base/uFrmSQLExecute.h"
#include "controls/BuscaGeralSQL.h"
#include "controls/uFrmBuscaGeralDialog.h"
#include "controls/uFrmCalc.h"
#include "controls/uFrmCalend.h"
#include "controls/uFrmFiltroLog.h"
#include "controls/uFrmInterfaceLog.h"
#include "integration/uFrmConfiguracoes.h"
#include "integration/uPrincipal.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/app/captions.h"
#include "tests/support/scratch_database.h"
#include "tests/support/source_path.h"
#include "transport/cte/uCTe.h"
#include "transport/cte/uFrmExclusaoMDFe.h"
#include "transport/forms/uFrmConfiguraTemplateDACTE.h"
#include "transport/forms/uFrmConfiguraTemplateDAMDFE.h"
#include "transport/forms/uRelatorioTemplate.h"
#include "templates/renderer_preview.h"
#include "transport/fiscal/store.h"

namespace {

namespace fs = std::filesystem;

// Shows the form as its user first sees it, and each page of its page controls, and fails with
// every caption it cuts and every captioned control out of its place.
void expect_whole(QWidget& form, const std::string& state)
{
    // A form opened modally arrives here already visible and must stay so; one the test built
    // itself is shown for the look and hidden again at the end.
    const bool shown = form.isVisible();
    if (!shown)
        form.show();
    // Qt leaves part of the layout work to posted events; they are run first so that the controls
    // are measured at their final size.
    QCoreApplication::processEvents();
    // A set, since a caption outside the page controls is found again in each look and should be
    // reported once.
    std::set<std::string> cut;
    const auto look = [&] {
        for (const std::string& line : test_support::cut_captions(form))
            cut.insert(line);
        for (const std::string& line : test_support::misplaced_controls(form))
            cut.insert(line);
    };
    look();
    // Controls on a page that is not current are hidden and so skipped by the measure; each page
    // is therefore made current in turn. findChildren searches all levels, so page controls within
    // others are visited too.
    for (QTabWidget* pages : form.findChildren<QTabWidget*>()) {
        const int first = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            look();
        }
        // The page first found is put back, because a test may look at the same form again in its
        // next state.
        pages->setCurrentIndex(first);
    }
    std::string lines;
    for (const std::string& line : cut)
        lines += "\n  " + line;
    // Every line found goes into a single failure, and EXPECT rather than ASSERT lets the test go
    // on to its next form.
    EXPECT_TRUE(cut.empty()) << state << " (" << form.width() << " x " << form.height()
                             << " px) cuts:" << lines;
    if (!shown)
        form.hide();
}

// A form the library shows modally: looked at where the user would see it.
void expect_whole_when_shown(runtime::scripted_dialogs& dialogs, const std::string& state,
                             const std::function<void()>& open)
{
    // The handler runs inside open(), so it has to be queued before that call. It sets seen; if no
    // form opens, it is not called and the last line fails, instead of the case passing with
    // nothing looked at.
    bool seen = false;
    dialogs.push_form([&](QDialog& form) {
        seen = true;
        expect_whole(form, state);
    }, runtime::dialog_result::cancel);
    open();
    EXPECT_TRUE(seen) << state << " did not open";
}

// Gives each test an empty program folder and clean library globals. The members are destroyed
// from the last up: library, then the connection, then the database it is open to.
class FormCaptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime::force_brazilian_formats();
        folder = fs::temp_directory_path() /
                 ("form_captions_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that broke off may have left files here, and the certificate list counts on an
        // empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        runtime::set_program_folder(folder);
        DMBiblioteca = nullptr;
    }
    void TearDown() override
    {
        // The default and DMBiblioteca point at members of this fixture, so they are cleared
        // before those members go.
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        VersaoBanco = 0;
        DadosEmpresa = {};
        runtime::set_program_folder({});
        fs::remove_all(folder);
    }

    // A connection to a fresh database, the default one and the library's.
    void connect_to(const std::string& fixture, const std::string& more = {})
    {
        db = std::make_unique<test_support::scratch_database>(fixture, "LATIN1");
        if (!more.empty())
            db->exec(runtime::read_file_bytes(fs::path(TEST_FIXTURE_DIR) / more));
        connection = std::make_unique<TFDConnection>(test_support::settings_of(*db));
        connection->Open();
        // Set on each call: a second connect_to destroys the connection that the default and
        // library.Conexao pointed at.
        TConnectionManager::SetDefault(connection.get());
        library.Conexao = connection.get();
        DMBiblioteca = &library;
        TipoBanco = 2;
    }

    runtime::scripted_dialogs dialogs;
    fs::path folder;
    std::unique_ptr<test_support::scratch_database> db;
    std::unique_ptr<TFDConnection> connection;
    TDMBiblioteca library;
};

}  // namespace

TEST_F(FormCaptions, FormsOpenedWithoutADatabase)
{
    // Brackets every use of the calculator here, both the one built by hand and the one Execute
    // opens; CalcFinalization comes after the last.
    CalcInitialization();
    {
        std::unique_ptr<TFrmCalc> calc(TFrmPattern::Create<TFrmCalc>());
        calc->FormShow();
        calc->FormActivate();
        expect_whole(*calc, "the calculator");
        calc->btnExpandirClick();
        expect_whole(*calc, "the calculator with its functions expanded");
        // The same calculator goes through all three states, so the radians look is taken with the
        // functions still expanded.
        calc->btnRadgrauClick();
        expect_whole(*calc, "the calculator in radians");
    }
    expect_whole_when_shown(dialogs, "the calculator opened by a numeric edit", [] {
        double total = 0;
        TFrmCalc::Execute(total, false, fsNormal);
    });
    CalcFinalization();

    {
        TFrmCalend calendar;
        expect_whole(calendar, "the calendar");
    }
    expect_whole_when_shown(dialogs, "the calendar opened by a date edit", [] {
        TDateTime date = 0;
        TFrmCalend::Execute(date);
    });
    {
        TFrmBuscaGeralDialog search;
        expect_whole(search, "the search dialog");
        // As the general search opens it.
        search.btnExportarSQL->show();
        // Hidden controls are not measured, so a button the general search adds has to be shown by
        // hand before the second look.
        for (QToolButton* b : {search.btnIncluir, search.btnEditar, search.btnExcluir})
            b->show();
        expect_whole(search, "the general search");
    }
    {
        TFrmFiltroLog filter;
        expect_whole(filter, "the audit-log filter");
    }
    {
        std::unique_ptr<TFrmAguarde> wait(TFrmPattern::Create<TFrmAguarde>());
        expect_whole(*wait, "the wait window");
    }
    {
        std::unique_ptr<TFrmFilaEmail> queue(TFrmPattern::Create<TFrmFilaEmail>());
        expect_whole(*queue, "the e-mail queue");
    }
    {
        TFrmParametrosSQL parameters;
        // Two names of unlike length, 6 and 15 characters, so that the window is measured with
        // parameters in it.
        parameters.Adicionar("codigo");
        parameters.Adicionar("nome_do_cliente");
        expect_whole(parameters, "the SQL parameters");
    }
    {
        std::unique_ptr<TFrmExclusaoMDFe> mdfe(TFrmPattern::Create<TFrmExclusaoMDFe>());
        expect_whole(*mdfe, "the MDF-e deletion question");
    }
    {
        // The longest question it asks: both sequences at their widest.
        std::unique_ptr<TFrmExclusaoMDFe> mdfe(TFrmPattern::Create<TFrmExclusaoMDFe>());
        // With a 32-bit int this is 2147483647, ten digits in each of the two sequences.
        const std::string widest = std::to_string(std::numeric_limits<int>::max());
        mdfe->SetMsg("CT-e de Seq. " + widest + " vinculado ao MDF-e de Seq. " + widest);
        expect_whole(*mdfe, "the MDF-e deletion question with its longest message");
    }
    {
        TFrmConfiguracoes settings;
        expect_whole(settings, "the integrator's settings");
    }
    {
        TfrmPrincipal principal;
        expect_whole(principal, "the integrator's window");
    }
    {
        templates::page_list pages;
        pages.document_name = "DACTE";
        pages.pages.resize(2);
        templates::report_preview preview(pages);
        expect_whole(preview, "the print preview");
    }
    // An empty folder: the list is empty, the form the same.
    expect_whole_when_shown(dialogs, "the certificate selection", [this] {
        fiscal::certificate_store(folder, "senha").select();
    });
    {
        TRelatorioTemplate report;
        TFrmDesignerTemplate designer(report);
        expect_whole(designer, "the template designer");
    }
}

TEST_F(FormCaptions, FormsOpenedOnTheServer)
{
    connect_to("controls/log_sistema.sql");
    {
        TFrmInterfaceLog log;
        expect_whole(log, "the audit-log viewer");
    }
    {
        QTabWidget host;
        TFrmParametrosSQL parameters;
        TSQLControl console(&host, *connection, parameters);
        expect_whole(host, "the SQL console");
    }

    connect_to("transport/erp_transport.sql", "transport/erp_forms.sql");
    VersaoBanco = 20;
    DadosEmpresa.CodEmpresa = 1;
    auto cte = TCTeLib::Configure();
    // CTeLib only borrows the object that cte owns. The inner block destroys both template forms
    // while it is still set, and it is cleared before cte goes.
    CTeLib = cte.get();
    {
        std::unique_ptr<TFrmConfiguraTemplateDACTE> dacte(
            TFrmPattern::Create<TFrmConfiguraTemplateDACTE>());
        expect_whole(*dacte, "the DACTE templates");
        std::unique_ptr<TFrmConfiguraTemplateDAMDFE> damdfe(
            TFrmPattern::Create<TFrmConfiguraTemplateDAMDFE>());
        expect_whole(*damdfe, "the DAMDFE templates");
    }
    CTeLib = nullptr;
}

// The measure itself: a buddy label's "&" marks its mnemonic and takes no room; without a buddy
// it is drawn and does.
TEST(CaptionMeasure, ABuddyLabelsAmpersandIsNoCharacter)
{
    QWidget form;
    form.resize(300, 100);
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(150, 10, 100, 21);
    auto* buddy = new QLabel("&Código do Produto:", &form);
    buddy->setObjectName("lblCodigo");
    // Set before the width is taken, because the size hint leaves the "&" out only once the label
    // has a buddy.
    buddy->setBuddy(edit);
    buddy->setGeometry(10, 10, buddy->sizeHint().width(), 16);
    auto* plain = new QLabel("Custo & Frete:", &form);
    plain->setObjectName("lblCusto");
    plain->setGeometry(10, 40, plain->sizeHint().width(), 16);
    // Qt draws the buddy's caption without its "&".
    EXPECT_LT(buddy->sizeHint().width(), buddy->fontMetrics().horizontalAdvance(buddy->text()));
    // Each label is exactly as wide as its hint. A measure that counted the buddy's "&" would call
    // lblCodigo cut here.
    EXPECT_TRUE(test_support::cut_captions(form).empty());
    // One pixel narrower than drawn, each is cut.
    buddy->resize(buddy->width() - 1, 16);
    plain->resize(plain->width() - 1, 16);
    // A measure that ignored the "&" of the plain label would find lblCusto still wide enough and
    // give 1.
    EXPECT_EQ(test_support::cut_captions(form).size(), 2u);
}
