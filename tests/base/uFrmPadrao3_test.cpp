// The form bases: the connection check with its questions, the access log, the process end,
// the recorded size with maximise and restore, and the handlers on close.
#include "base/uFrmPadrao3.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include <QAction>
#include <QDesktopServices>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "runtime/dialogs.h"
#include "runtime/text.h"
#include "tests/support/erp_base_fixture.h"

namespace fs = std::filesystem;

// The tests create forms, mostly through TFrmPattern::Create, and watch what creation, key
// presses, size commands and closing leave behind. FormBase gives them a live database, a
// temporary working folder and dialogs answered by the test, so the connection check, its
// questions and the access log can be followed. FormBaseSemBanco sets the library module to null,
// which skips that check and leaves only the window's behaviour. The small form classes here
// matter by their class, since creation treats some of them differently.
class TFrmCadastroTeste : public TFrmPadrao3 {
public:
    TFrmCadastroTeste()
    {
        setObjectName("FrmCadastroTeste");
        paginas = new QTabWidget(this);
        paginas->addTab(new QWidget, "um");
        paginas->addTab(new QWidget, "dois");
        // Starts on the second page, so that a current index of 0 after creation proves that
        // creation went back to the first.
        paginas->setCurrentIndex(1);
    }
    QTabWidget* paginas;
};
// These two add nothing to the base: only their class sets them apart, and that alone must exempt
// them from the connection check.
class TFrmPrincipalWMS : public TFrmPadrao3 {};
class TFrmErroSistema : public TFrmPadrao3 {};

namespace {

// Answers every message through a function of the test and writes what was asked to stderr,
// where a death test can read it.
class answering_dialogs final : public runtime::dialog_service {
public:
    std::function<runtime::dialog_result(const runtime::message_request&)> answer;
    std::vector<runtime::message_request> asked;

    // Installs itself for its lifetime and hands back the previous service at the end, so nested
    // services must be destroyed in reverse order of their making.
    answering_dialogs() : m_previous(runtime::set_dialogs(this)) {}
    ~answering_dialogs() override { runtime::set_dialogs(m_previous); }

    runtime::dialog_result message(const runtime::message_request& r) override
    {
        asked.push_back(r);
        std::cerr << "[" << r.caption << "] " << r.text << std::endl;
        return answer ? answer(r) : runtime::dialog_result::ok;
    }
    std::optional<std::string> input(const runtime::input_request&) override { return {}; }
    std::optional<std::string> open_file(const runtime::file_request&) override { return {}; }
    std::optional<std::string> save_file(const runtime::file_request&) override { return {}; }
    int modal(QDialog&) override { return 0; }

private:
    runtime::dialog_service* m_previous;
};

// The error's own text stands between this beginning and the ending below, so the tests compare
// the two ends and leave the middle free.
const std::string pergunta_inicio =
    "Houve uma perda de conexão com o servidor da base de dados.\r\n"
    "Verifique se a internet ou a rede está funcionando normalmente.\r\n"
    "Erro gerado: ";
// Compared byte for byte, so the unusual run of line-end characters is part of what is expected.
const std::string pergunta_fim = "\n\r\r\nDeseja tentar reconectar agora?";

class FormBase : public ErpBase {
protected:
    void SetUp() override
    {
        ErpBase::SetUp();
        // In the ERP the library's queries and its module share one connection.
        TConnectionManager::SetDefault(&biblioteca);
        anterior = fs::current_path();
        // The forms run with "bin" as the current folder, while the access log is looked for one
        // level up, in the temporary folder itself.
        fs::create_directories(atual);
        fs::current_path(atual);
        DadosUsuario.SalvaFormulario = true;
        DadosEmpresa.CNPJ = "12345678000199";
    }
    void TearDown() override
    {
        // Leaves the temporary folder before the fixture's members are destroyed, since tmp
        // removes it then and the process must not stay inside.
        fs::current_path(anterior);
        ErpBase::TearDown();
    }
    std::string acessos() const
    {
        const fs::path f = fs::path(tmp.path().toStdString()) / "AcessosFormulario.txt";
        // No file and an empty file both give "", which the tests read as nothing logged.
        return fs::exists(f) ? runtime::read_file_bytes(f) : std::string();
    }
    void derruba_conexao()
    {
        // The library's connection is asked for its own server process, which db, a separate
        // connection, then terminates. The library learns of the loss only when it next uses the
        // connection.
        TFDQuery q(biblioteca);
        q.SQL.Add("select pg_backend_pid() as pid");
        q.Open();
        db.exec("select pg_terminate_backend(" + std::to_string(q.FieldByName("pid").AsInteger()) + ")");
    }
    template <class F>
    std::unique_ptr<F> cria()
    {
        // The caller owns the form. Where a test drops the result, the form is destroyed at the
        // end of that statement.
        return std::unique_ptr<F>(TFrmPattern::Create<F>());
    }

    answering_dialogs dialogos;
    QTemporaryDir tmp;
    // Must stay below tmp: members are initialised in the order they are declared, and this one
    // reads tmp's path.
    fs::path atual = fs::path(tmp.path().toStdString()) / "bin";
    fs::path anterior;
};

}  // namespace

TEST_F(FormBase, AConnectedLibraryIsCheckedAndTheOpeningLogged)
{
    auto form = cria<TFrmCadastroTeste>();
    EXPECT_TRUE(dialogos.asked.empty());
    EXPECT_NE(acessos().find("\"formulario\":\"FrmCadastroTeste\""), std::string::npos) << acessos();
    EXPECT_EQ(form->paginas->currentIndex(), 0);
    EXPECT_FALSE(form->OnErroCreate);
}

TEST_F(FormBase, ExcludedClassesAndAMissingModuleSkipTheCheck)
{
    // A read would fail now, so any check would ask its question.
    db.exec("drop table tab_parametro_sistema");
    cria<TFrmPrincipalWMS>();
    cria<TFrmErroSistema>();
    // The same form class that is checked in the test above now goes unchecked, for want of the
    // module alone.
    DMBiblioteca = nullptr;
    auto form = cria<TFrmCadastroTeste>();
    EXPECT_TRUE(dialogos.asked.empty());
    EXPECT_EQ(acessos(), "");
    // The rest of the creation still runs.
    EXPECT_EQ(form->GetWidthDefault(), 329);
    EXPECT_EQ(form->GetHeightDefault(), 206);
    EXPECT_EQ(form->paginas->currentIndex(), 0);
}

TEST_F(FormBase, AnAbortedTransactionEndsTheCheckSilently)
{
    biblioteca.StartTransaction();
    // In PostgreSQL a failed statement aborts the open transaction, and later ones are refused
    // until a rollback. The check's read therefore fails although the connection is alive, and no
    // question may follow.
    EXPECT_ANY_THROW(ExecutaSQL("select * from no_such_table"));
    cria<TFrmCadastroTeste>();
    EXPECT_TRUE(dialogos.asked.empty());
    EXPECT_EQ(acessos(), "");
    biblioteca.Rollback();
}

TEST_F(FormBase, ALostConnectionAsksToReconnectAndYesReconnects)
{
    derruba_conexao();
    std::vector<std::string> textos;
    dialogos.answer = [&](const runtime::message_request& r) {
        textos.push_back(r.text);
        // The first reconnection fails, and its text is the one the next question shows.
        biblioteca.settings().password = textos.size() == 1 ? "errada" : settings_of(db).password;
        return runtime::dialog_result::yes;
    };
    auto form = cria<TFrmCadastroTeste>();
    ASSERT_EQ(textos.size(), 2u);
    const auto& q = dialogos.asked.front();
    EXPECT_EQ(q.caption, "Erro");
    EXPECT_EQ(q.icon, runtime::dialog_icon::error);
    EXPECT_EQ(q.buttons, runtime::dialog_buttons::yes_no);
    for (const auto& t : textos) {
        EXPECT_EQ(t.substr(0, pergunta_inicio.size()), pergunta_inicio);
        EXPECT_EQ(t.substr(t.size() - pergunta_fim.size()), pergunta_fim);
    }
    EXPECT_NE(textos[1].find("password authentication failed"), std::string::npos) << textos[1];
    EXPECT_TRUE(biblioteca.Connected());
    // A reconnection ends the check: no access line.
    EXPECT_EQ(acessos(), "");
    EXPECT_NE(form, nullptr);
}

TEST_F(FormBase, RefusingToReconnectEndsTheProcess)
{
    derruba_conexao();
    dialogos.answer = [](const runtime::message_request& r) {
        // Only the yes/no question is refused; the closing message that follows has just an ok to
        // give.
        return r.buttons == runtime::dialog_buttons::yes_no ? runtime::dialog_result::no
                                                            : runtime::dialog_result::ok;
    };
    // The statement runs in a child process, so the test itself survives the exit. The pattern
    // requires the question first and then the message that announces the end.
    EXPECT_EXIT(cria<TFrmCadastroTeste>(), testing::ExitedWithCode(1),
                "Deseja tentar reconectar agora\\?.*\\[Erro\\] Falha na conexão com o banco de dados\\."
                ".*A aplicação será encerrada\\.");
}

TEST_F(FormBase, AnEndingProgramEndsAtTheFirstForm)
{
    modulo.Encerrando = true;
    // The empty pattern accepts any output; the exit code is what counts here.
    EXPECT_EXIT(cria<TFrmCadastroTeste>(), testing::ExitedWithCode(1), "");
}

namespace {

class FormBaseSemBanco : public ::testing::Test {
protected:
    void SetUp() override { DMBiblioteca = nullptr; }
    runtime::scripted_dialogs dialogos;
};

// Counts the help files the shell was asked to open.
class ajuda : public QObject {
    Q_OBJECT
public:
    int abertos = 0;
public Q_SLOTS:
    // Called by its name through the URL handler, which is why the class needs Q_OBJECT and the
    // moc file included at the end.
    void abre(const QUrl&) { ++abertos; }
};

}  // namespace

TEST_F(FormBaseSemBanco, F1OpensHelpOnlyOnTheRootForm)
{
    ajuda observador;
    // Takes over file URLs, so no real viewer starts and each opening is counted. It is unset at
    // the end, before the observer goes out of scope.
    QDesktopServices::setUrlHandler("file", &observador, "abre");
    std::unique_ptr<TFrmPattern> raiz(TFrmPattern::Create<TFrmPattern>());
    std::unique_ptr<TFrmPadrao3> padrao(TFrmPattern::Create<TFrmPadrao3>());
    raiz->HelpFile = padrao->HelpFile = "/tmp/ajuda.chm";
    QTest::keyClick(raiz.get(), Qt::Key_F1);
    EXPECT_EQ(observador.abertos, 1);
    // The derived form has the same help file, yet F1 on it must leave the count at 1.
    QTest::keyClick(padrao.get(), Qt::Key_F1);
    EXPECT_EQ(observador.abertos, 1);
    raiz->HelpFile.clear();
    QTest::keyClick(raiz.get(), Qt::Key_F1);
    EXPECT_EQ(observador.abertos, 1);
    QDesktopServices::unsetUrlHandler("file");
}

TEST_F(FormBaseSemBanco, RestoreAfterMaximiseBringsBackTheCreatedSizeCentred)
{
    QWidget principal;
    principal.resize(1000, 700);
    set_main_form(&principal);
    std::unique_ptr<TFrmPadrao3> form(new TFrmPadrao3);
    form->Align = alClient;
    form->resize(400, 300);
    // Called by hand, after the alignment and size are set, because creation records the size that
    // a restore brings back: 400 by 300, not the later 900 by 650.
    form->DoCreate();
    form->resize(900, 650);
    form->WMSysCommand(TFrmPadrao3::SC_MAXIMIZE);
    EXPECT_EQ(form->Align, alClient);
    form->WMSysCommand(TFrmPadrao3::SC_RESTORE);
    EXPECT_EQ(form->Align, alNone);  // created filling its parent, it comes back unaligned
    EXPECT_EQ(form->size(), QSize(400, 300));
    // Centred on the main form: (1000 - 400) / 2 = 300 and (700 - 300) / 2 = 200.
    EXPECT_EQ(form->pos(), QPoint(300, 200));
    // A command with extra low bits (a double click on the title) is neither.
    form->resize(500, 500);
    form->WMSysCommand(TFrmPadrao3::SC_RESTORE + 2);
    EXPECT_EQ(form->size(), QSize(500, 500));
    // The main form is a local widget, so the global pointer to it is cleared before it is
    // destroyed.
    set_main_form(nullptr);
}

TEST_F(FormBaseSemBanco, ClosingUnchecksTheHostEntriesAndFreesOnlyWhenAsked)
{
    QWidget barra;
    QAction menu, item;
    for (QAction* a : {&menu, &item}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    // Neither FreeOnClose nor ItemAction: the close action stays as it was.
    QPointer<TFrmPadrao3> simples(TFrmPattern::Create<TFrmPadrao3>());
    simples->ItemBar = &item;
    QPointer<QToolButton> atalho = new QToolButton(&barra);
    simples->SetAtalhoJanela(atalho);
    simples->show();
    simples->close();
    // Runs any deletion the close may have scheduled; without this the form would still exist and
    // the next check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(simples);
    EXPECT_FALSE(simples->isVisible());
    EXPECT_FALSE(item.isChecked());
    // The shortcut button is freed on closing even though the form itself lives on, and the form
    // no longer points to it.
    EXPECT_TRUE(atalho.isNull());
    EXPECT_EQ(simples->AtalhoJanela(), nullptr);
    // Closing did not free this form, so the test has to.
    delete simples;

    QPointer<TFrmPadrao3> com_menu(TFrmPattern::Create<TFrmPadrao3>());
    // A menu entry is enough to make closing free the form: it is unchecked, and the guarded
    // pointer is null once the deferred deletion has run.
    com_menu->ItemAction = &menu;
    com_menu->show();
    com_menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu.isChecked());
    EXPECT_TRUE(com_menu.isNull());
}

TEST_F(FormBaseSemBanco, TheShortcutButtonGoesWithTheForm)
{
    QWidget barra;
    QPointer<QToolButton> atalho = new QToolButton(&barra);
    {
        // This form is destroyed without ever being closed, so its destruction alone has to free
        // the button.
        std::unique_ptr<TFrmPadrao3> form(TFrmPattern::Create<TFrmPadrao3>());
        form->SetAtalhoJanela(atalho);
    }
    EXPECT_TRUE(atalho.isNull());
}

#include "uFrmPadrao3_test.moc"
