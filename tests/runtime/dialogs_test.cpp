/*
 * Checks the dialog service with scripted answers and with real Qt windows. The ScriptedDialogs
 * tests construct a scripted_dialogs, which becomes what runtime::dialogs() returns, queue
 * answers, make the calls and compare the requests it recorded. The QtDialogs tests that answer a
 * window create a when_shown before the blocking call, because its timer has to fire while that
 * call waits. The worker tests check that work reaches the GUI thread, that exceptions come back,
 * and that requests which cannot be served are refused. Tests that expect the Qt service depend on
 * every scripted_dialogs being destroyed first.
 */
#include "runtime/dialogs.h"
#include "runtime/qt_forms.h"
#include "tests/support/child_run.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

using runtime::dialog_buttons;
using runtime::dialog_icon;
using runtime::dialog_kind;
using runtime::dialog_result;

namespace {

// Acts on the first modal window of type W that opens while the code under test waits in it.
template <class W>
class when_shown {
public:
    // Polls from a timer, because the code under test blocks its thread in a modal event loop and
    // only events handled by that loop can reach the window. The handler captures this, so the
    // object has to outlive the wait; destroying it destroys the timer and ends the polling.
    explicit when_shown(std::function<void(W*)> act)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            // The cast gives null both when no modal window is open and when the active one is not
            // a W, so the timer just tries again 5 ms later. Subclasses match too: with W as
            // QDialog, any dialog is taken.
            if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
                // Stopped before act runs, so that events handled while act works on the window
                // cannot call it a second time. One object therefore answers one window.
                m_timer.stop();
                m_seen = true;
                act(w);
            }
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    QTimer m_timer;
    bool m_seen = false;
};

}  // namespace

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEachRequest)
{
    runtime::scripted_dialogs d;
    // Answers are taken first in, first out, whatever the kind of call: the two messages use up no
    // and cancel, and the input gets the text.
    d.push(dialog_result::no);
    d.push(dialog_result::cancel);
    d.push_text("Abc");

    auto& s = runtime::dialogs();
    EXPECT_EQ(s.message({"Pergunta", "Gravar?", dialog_icon::question, dialog_buttons::yes_no_cancel,
                         dialog_result::no}),
              dialog_result::no);
    EXPECT_EQ(s.message({"Aviso", "Cuidado", dialog_icon::warning, dialog_buttons::ok_cancel,
                         dialog_result::none}),
              dialog_result::cancel);
    EXPECT_EQ(s.input({"Prompt", "Descrição", "padrão"}), "Abc");
    EXPECT_EQ(d.pending_answers(), 0u);

    const auto r = d.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, dialog_kind::message);
    EXPECT_EQ(r[0].caption, "Pergunta");
    EXPECT_EQ(r[0].text, "Gravar?");
    EXPECT_EQ(r[0].icon, dialog_icon::question);
    EXPECT_EQ(r[0].buttons, dialog_buttons::yes_no_cancel);
    EXPECT_EQ(r[0].default_button, dialog_result::no);
    EXPECT_EQ(r[1].icon, dialog_icon::warning);
    EXPECT_EQ(r[2].kind, dialog_kind::input);
    EXPECT_EQ(r[2].caption, "Prompt");
    EXPECT_EQ(r[2].text, "Descrição");
    EXPECT_EQ(r[2].value, "padrão");
}

TEST(ScriptedDialogs, WithoutScriptedAnswerMessagesTakeTheDefaultButtonAndTheRestIsCancelled)
{
    runtime::scripted_dialogs d;
    auto& s = runtime::dialogs();
    // With default_button none the first button of the set stands in: yes here, and ok for the
    // single-button box below. A named default wins over that, as the yes_no call shows with no.
    EXPECT_EQ(s.message({"c", "t", dialog_icon::question, dialog_buttons::yes_no_cancel, dialog_result::none}),
              dialog_result::yes);
    EXPECT_EQ(s.message({"c", "t", dialog_icon::question, dialog_buttons::yes_no, dialog_result::no}),
              dialog_result::no);
    EXPECT_EQ(s.message({"c", "t", dialog_icon::error, dialog_buttons::ok, dialog_result::none}),
              dialog_result::ok);
    // Input, file and form calls have no default button to fall back on, so an empty queue counts
    // as a cancel: nullopt for the first two, Rejected for the form.
    EXPECT_EQ(s.input({"c", "p", "v"}), std::nullopt);
    EXPECT_EQ(s.save_file({"Gera Arquivo CSV (Excel)", "Arquivos csv|*.csv", "csv", "C:\\", "", true}),
              std::nullopt);
    QDialog form;
    EXPECT_EQ(s.modal(form), QDialog::Rejected);

    // Replaces the fallback for an empty queue. The same yes_no_cancel request that gave yes above
    // now gives cancel, and confirm turns that cancel into false.
    d.set_default_answer(runtime::scripted_dialogs::answer{dialog_result::cancel, {}, {}});
    EXPECT_EQ(s.message({"c", "t", dialog_icon::question, dialog_buttons::yes_no_cancel, dialog_result::none}),
              dialog_result::cancel);
    EXPECT_FALSE(s.confirm("c", "t"));
    // Unscripted calls are recorded as well: six before set_default_answer and two after it make
    // 8.
    EXPECT_EQ(d.requests().size(), 8u);
}

TEST(ScriptedDialogs, ConfirmIsTrueOnlyForYes)
{
    const struct { dialog_result answer; bool expected; } cases[] = {
        {dialog_result::yes, true},
        {dialog_result::no, false},
        {dialog_result::cancel, false},
        {dialog_result::none, false},  // closed without choosing
    };
    for (const auto& c : cases) {
        runtime::scripted_dialogs d;
        d.push(c.answer);
        EXPECT_EQ(runtime::dialogs().confirm("Confirmação", "Excluir?"), c.expected);
        const auto r = d.requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].buttons, dialog_buttons::yes_no);
        EXPECT_EQ(r[0].icon, dialog_icon::question);
    }
}

TEST(ScriptedDialogs, BoxHelpersAskWithTheirIconAndOkAlone)
{
    runtime::scripted_dialogs d;
    auto& s = runtime::dialogs();
    s.information("Informação", "i");
    s.warning("Aviso", "w");
    s.error("Erro", "e");
    const auto r = d.requests();
    ASSERT_EQ(r.size(), 3u);
    const dialog_icon icons[] = {dialog_icon::information, dialog_icon::warning, dialog_icon::error};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].icon, icons[i]);
        EXPECT_EQ(r[i].buttons, dialog_buttons::ok);
    }
    EXPECT_EQ(r[1].caption, "Aviso");
}

TEST(ScriptedDialogs, FilesAndFormsAreAnsweredAndRecorded)
{
    runtime::scripted_dialogs d;
    d.push_text("/tmp/x.csv");
    // The callback gets the form itself before modal() returns and finds its field by object name,
    // so the field must be a child of the form and named edtNome. With no result given, the form
    // counts as accepted.
    d.push_form([](QDialog& f) { f.findChild<QLineEdit*>("edtNome")->setText("Fulano"); });
    d.push_form({}, dialog_result::cancel);

    EXPECT_EQ(runtime::dialogs().save_file({"Salvar", "Arquivos csv|*.csv", "csv", "C:\\", "", true}),
              "/tmp/x.csv");
    QDialog form;
    form.setObjectName("FrmFiltro");
    form.setWindowTitle("Filtro");
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("edtNome");
    EXPECT_EQ(runtime::dialogs().modal(form), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "Fulano");
    EXPECT_EQ(runtime::dialogs().modal(form), QDialog::Rejected);

    const auto r = d.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, dialog_kind::save_file);
    EXPECT_EQ(r[0].file.filter, "Arquivos csv|*.csv");
    EXPECT_TRUE(r[0].file.overwrite_prompt);
    EXPECT_EQ(r[1].kind, dialog_kind::modal_form);
    EXPECT_EQ(r[1].caption, "Filtro");
    EXPECT_EQ(r[1].text, "FrmFiltro");
}

// Each scripted_dialogs restores the service it replaced when it is destroyed, so nested ones have
// to end in reverse order, which the block scopes ensure. Once both are gone the Qt service must
// be back.
TEST(ScriptedDialogs, InstallsItselfAndPutsBackThePreviousService)
{
    {
        runtime::scripted_dialogs outer;
        {
            runtime::scripted_dialogs inner;
            EXPECT_EQ(&runtime::dialogs(), &inner);
        }
        EXPECT_EQ(&runtime::dialogs(), &outer);
    }
    EXPECT_NE(dynamic_cast<runtime::qt_dialogs*>(&runtime::dialogs()), nullptr);
}

TEST(QtDialogs, MessageBoxShowsCaptionTextIconAndButtons)
{
    // Each row pairs a request with what Qt must show and which button is pressed. Rows with
    // default_button none expect the set's first button as Qt's default, such as Yes for yes_no.
    // The NoButton row closes the window and expects no, although Yes is the default there.
    const struct {
        dialog_icon icon;
        QMessageBox::Icon qt_icon;
        dialog_buttons buttons;
        QMessageBox::StandardButtons qt_buttons;
        dialog_result default_button;
        QMessageBox::StandardButton qt_default;
        QMessageBox::StandardButton click;  // NoButton: close the window instead
        dialog_result expected;
    } cases[] = {
        {dialog_icon::information, QMessageBox::Information, dialog_buttons::ok, QMessageBox::Ok,
         dialog_result::none, QMessageBox::Ok, QMessageBox::Ok, dialog_result::ok},
        {dialog_icon::error, QMessageBox::Critical, dialog_buttons::ok_cancel,
         QMessageBox::Ok | QMessageBox::Cancel, dialog_result::cancel, QMessageBox::Cancel,
         QMessageBox::Ok, dialog_result::ok},
        {dialog_icon::question, QMessageBox::Question, dialog_buttons::yes_no,
         QMessageBox::Yes | QMessageBox::No, dialog_result::none, QMessageBox::Yes, QMessageBox::No,
         dialog_result::no},
        {dialog_icon::question, QMessageBox::Question, dialog_buttons::yes_no, QMessageBox::Yes | QMessageBox::No,
         dialog_result::none, QMessageBox::Yes, QMessageBox::NoButton, dialog_result::no},
        {dialog_icon::warning, QMessageBox::Warning, dialog_buttons::yes_no_cancel,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialog_result::no, QMessageBox::No,
         QMessageBox::Cancel, dialog_result::cancel},
    };
    runtime::qt_dialogs qt;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        when_shown<QMessageBox> act([&](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), "Informação");
            EXPECT_EQ(box->text(), "Linha 1\r\n<b>não</b> é markup");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.qt_icon);
            EXPECT_EQ(box->standardButtons(), c.qt_buttons);
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.qt_default));
            if (c.click == QMessageBox::NoButton)
                box->close();
            else
                box->button(c.click)->click();
        });
        EXPECT_EQ(qt.message({"Informação", "Linha 1\r\n<b>não</b> é markup", c.icon, c.buttons,
                              c.default_button}),
                  c.expected);
        EXPECT_TRUE(act.seen());
    }
}

TEST(QtDialogs, AWorkerThreadGetsItsBoxOnTheGuiThread)
{
    runtime::qt_dialogs qt;
    dialog_result result = dialog_result::none;
    bool shown_on_gui_thread = false;
    when_shown<QMessageBox> act([&](QMessageBox* box) {
        shown_on_gui_thread = box->thread() == QApplication::instance()->thread();
        box->button(QMessageBox::Yes)->click();
    });
    test_support::on_a_worker([&] {
        result = qt.message({"Pergunta", "Continuar?", dialog_icon::question, dialog_buttons::yes_no,
                             dialog_result::none});
    });
    EXPECT_TRUE(shown_on_gui_thread);
    EXPECT_EQ(result, dialog_result::yes);
}

// A form built on a worker lives there: it is refused, saying why, and never shown.
TEST(QtDialogs, AFormBuiltOnAWorkerThreadIsRefused)
{
    runtime::qt_dialogs qt;
    std::string refused;
    bool shown = false;
    std::thread worker([&] {
        QDialog form;
        form.setObjectName("FrmDoTrabalhador");
        try {
            qt.modal(form);
            shown = true;
        } catch (const std::logic_error& e) {
            refused = e.what();
        }
    });
    // join() blocks the GUI thread without handling events, so the refusal has to be decided on
    // the worker itself; a modal() that waited for the GUI thread would find nobody serving it.
    worker.join();
    EXPECT_FALSE(shown);
    EXPECT_EQ(refused, "O formulário FrmDoTrabalhador foi criado fora da thread da interface: os "
                       "formulários são criados, mostrados e lidos na thread da interface.");
}

// Work handed to the GUI thread runs there; what it throws reaches the worker that asked.
TEST(QtDialogs, WorkRunOnTheGuiThreadThrowsBackToItsCaller)
{
    bool ran_on_gui_thread = false;
    std::string thrown;
    test_support::on_a_worker([&] {
        try {
            runtime::run_on_gui_thread([&] {
                ran_on_gui_thread = QThread::currentThread() == QApplication::instance()->thread();
                throw std::runtime_error("falhou na interface");
            });
        } catch (const std::runtime_error& e) {
            thrown = e.what();
        }
    });
    EXPECT_TRUE(ran_on_gui_thread);
    EXPECT_EQ(thrown, "falhou na interface");
}

// A worker that asks for a window once the application's loop has left, or while it leaves, is
// refused with the window named, within a bound, instead of waiting for good; the work refused
// never runs later. A new run of the tests: this one's loop must go on serving the others.
TEST(QtDialogs, AWorkerAskingOnceTheLoopHasLeftIsRefused)
{
    using namespace std::chrono_literals;
    // The style is a process-wide flag, so it is saved here and put back at the end for the other
    // tests. With threadsafe, the child starts the test binary again and runs this test from its
    // beginning, instead of going on from a fork that copies a process with threads in it.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::in_a_child([] {
        // Waits for the worker without handling events, as a GUI thread past its loop does.
        const auto ends_in_time = [](std::thread& worker, const std::atomic<bool>& done) {
            QElapsedTimer clock;
            clock.start();
            // Waiting ends after 10 seconds, checked every 5 ms, so a worker that is never refused
            // makes the test fail instead of hang.
            while (!done && clock.elapsed() < 10000)
                std::this_thread::sleep_for(5ms);
            if (!done) {
                // A std::thread destroyed while still joinable terminates the process, and joining
                // would wait for good, so a stuck worker is detached and reported as false.
                worker.detach();
                return false;
            }
            worker.join();
            return true;
        };
        const std::string cause = ": a interface do programa já saiu do seu laço de mensagens "
                                  "(o programa está se encerrando).";

        // Before the loop runs, a worker is served as ever.
        bool served = false;
        // Shows that refusal depends on the loop having left, not on it not running yet: exec()
        // has not been called at this point.
        test_support::on_a_worker([&] { runtime::run_on_gui_thread([&] { served = true; }); });
        EXPECT_TRUE(served);

        // Posted while the loop runs; the loop leaves before it takes the work up.
        std::atomic<bool> ran{false};
        std::atomic<bool> done{false};
        std::string refused;
        std::thread worker;
        QTimer::singleShot(0, [&] {
            worker = std::thread([&] {
                try {
                    runtime::run_on_gui_thread([&] { ran = true; }, "o formulário FrmTeste");
                } catch (const runtime::gui_gone& e) {
                    refused = e.what();
                }
                done = true;
            });
            // Sleeping holds the GUI thread inside this callback, so the loop cannot take up the
            // work that the worker posts meanwhile. The 300 ms give the worker time to post it
            // before quit() is asked for.
            std::this_thread::sleep_for(300ms);
            QCoreApplication::quit();
        });
        QApplication::exec();
        ASSERT_TRUE(ends_in_time(worker, done)) << "the worker still waits";
        // Handles whatever is still queued, so that refused work left in the event queue would run
        // now and set ran.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ran) << "refused work ran after all";
        EXPECT_EQ(refused, "Não é possível mostrar o formulário FrmTeste" + cause);

        // Asked afterwards: a message box through the dialog service.
        done = false;
        refused.clear();
        worker = std::thread([&] {
            try {
                runtime::qt_dialogs().message({"Erro", "Sem conexão", dialog_icon::error,
                                               dialog_buttons::ok, dialog_result::none});
            } catch (const runtime::gui_gone& e) {
                refused = e.what();
            }
            done = true;
        });
        ASSERT_TRUE(ends_in_time(worker, done)) << "the worker still waits";
        EXPECT_EQ(refused, "Não é possível mostrar a mensagem \"Erro\" (Sem conexão)" + cause);
        // The GUI thread itself still shows what it asks for.
        bool on_the_gui_thread = false;
        // The flag is checked right after the call with no events handled in between, so on the
        // GUI thread the work has to run before run_on_gui_thread returns, loop or no loop.
        runtime::run_on_gui_thread([&] { on_the_gui_thread = true; });
        EXPECT_TRUE(on_the_gui_thread);
    });
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(QtDialogs, InputGivesTheTypedTextOrNothingWhenCancelled)
{
    runtime::qt_dialogs qt;
    {
        when_shown<QInputDialog> act([](QInputDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Título");
            EXPECT_EQ(d->labelText(), "Descrição");
            EXPECT_EQ(d->textValue(), "padrão");
            d->setTextValue("digitado");
            d->accept();
        });
        EXPECT_EQ(qt.input({"Título", "Descrição", "padrão"}), "digitado");
    }
    {
        when_shown<QInputDialog> act([](QInputDialog* d) { d->reject(); });
        EXPECT_EQ(qt.input({"Título", "Descrição", "padrão"}), std::nullopt);
    }
}

TEST(QtDialogs, SaveFileDialogTakesFilterExtensionAndOverwriteOption)
{
    QTemporaryDir dir;
    runtime::qt_dialogs qt;
    for (bool overwrite_prompt : {true, false}) {
        when_shown<QFileDialog> act([&](QFileDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Gera Arquivo CSV (Excel)");
            EXPECT_EQ(d->nameFilters(), QStringList({"Arquivos csv (*.csv)", "Todos (*.txt *.*)"}));
            EXPECT_EQ(d->defaultSuffix(), "csv");
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
            // Qt's option is the negative of the request: overwrite_prompt true must leave
            // DontConfirmOverwrite unset.
            EXPECT_EQ(d->testOption(QFileDialog::DontConfirmOverwrite), !overwrite_prompt);
            // Chosen without an extension, so the .csv in the expected path can come only from the
            // default suffix.
            d->selectFile(dir.filePath("relatorio"));
            // QFileDialog declares accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(d, "accept");
        });
        const auto file = qt.save_file({"Gera Arquivo CSV (Excel)", "Arquivos csv|*.csv|Todos|*.txt;*.*",
                                        "csv", dir.path().toStdString(), "", overwrite_prompt});
        EXPECT_EQ(file, dir.filePath("relatorio.csv").toStdString());
    }
    when_shown<QFileDialog> cancel([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(qt.open_file({"Abrir", "Arquivos SQL|*.sql", "sql", dir.path().toStdString(), "", false}),
              std::nullopt);
}

TEST(QtDialogs, ModalFormGivesItsResult)
{
    runtime::qt_dialogs qt;
    QDialog form;
    // The code 7 is neither Accepted nor Rejected, which shows that modal() passes the form's own
    // result through unchanged.
    when_shown<QDialog> act([](QDialog* d) { d->done(7); });
    EXPECT_EQ(qt.modal(form), 7);
}

TEST(QtDialogs, AConfirmationAsksSimOrNaoWhateverTheMachinesLocale)
{
    // The product's service, as the program shows it.
    ASSERT_NE(dynamic_cast<runtime::qt_dialogs*>(&runtime::dialogs()), nullptr);
    for (const QMessageBox::StandardButton click : {QMessageBox::Yes, QMessageBox::No}) {
        QStringList captions;
        when_shown<QMessageBox> act([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                captions << b->text().remove('&');
            box->button(click)->click();
        });
        const bool yes = runtime::dialogs().confirm("Confirmação", "Excluir o registro?");
        EXPECT_TRUE(act.seen());
        // Button order differs between platforms, so the captions are sorted before comparing; the
        // ampersands that mark keyboard shortcuts were already removed.
        captions.sort();
        EXPECT_EQ(captions.join('|').toStdString(), "Não|Sim");
        EXPECT_EQ(yes, click == QMessageBox::Yes);
    }
}
