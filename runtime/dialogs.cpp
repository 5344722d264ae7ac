/*
 * Asks the user things through one replaceable service: messages, text prompts, file choices and
 * modal forms. Callers reach it through dialogs(), which gives the installed service or, with none
 * installed, the Qt one. The Qt service builds its boxes on the GUI thread and hands the answer
 * back to the calling thread. The scripted service shows nothing: it installs itself for its
 * lifetime, records each request and answers from a queue guarded by a mutex.
 */
#include "runtime/dialogs.h"

#include "runtime/qt_forms.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace runtime {

namespace {

// Null stands for the Qt service. The pointer is not owned here, so an installed service must stay
// alive until it is replaced.
std::atomic<dialog_service*> g_installed{nullptr};

dialog_service& product_dialogs()
{
    // Built on first use; the language makes that initialisation happen once even when several
    // threads arrive together.
    static qt_dialogs instance;
    return instance;
}

// Widgets live on the GUI thread only; a worker that asks something waits for the answer there.
// A host program that did not set Qt up still gets its boxes in Portuguese. What names the box
// where it cannot be shown.
template <class F>
auto on_gui_thread(const std::string& what, F f) -> decltype(f())
{
    // The result is built before the hop and filled in by reference, so f must return a type that
    // has a default value and can be assigned.
    decltype(f()) result{};
    run_on_gui_thread([&] {
        set_up_qt();
        result = f();
    }, what);
    return result;
}

bool have_gui()
{
    // A plain QCoreApplication, as in a console program, counts as no GUI, because widgets need a
    // QApplication. The cast also gives null when no application object exists.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::StandardButton to_qt(dialog_result r)
{
    switch (r) {
    case dialog_result::ok: return QMessageBox::Ok;
    case dialog_result::cancel: return QMessageBox::Cancel;
    case dialog_result::yes: return QMessageBox::Yes;
    case dialog_result::no: return QMessageBox::No;
    case dialog_result::none: break;
    }
    // Reached for none: no button is named.
    return QMessageBox::NoButton;
}

dialog_result from_qt(int b)
{
    switch (b) {
    case QMessageBox::Ok: return dialog_result::ok;
    case QMessageBox::Cancel: return dialog_result::cancel;
    case QMessageBox::Yes: return dialog_result::yes;
    case QMessageBox::No: return dialog_result::no;
    // Any other code Qt reports becomes none, which callers must not take for consent.
    default: return dialog_result::none;
    }
}

QMessageBox::StandardButtons to_qt(dialog_buttons b)
{
    switch (b) {
    case dialog_buttons::ok: return QMessageBox::Ok;
    case dialog_buttons::ok_cancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case dialog_buttons::yes_no: return QMessageBox::Yes | QMessageBox::No;
    case dialog_buttons::yes_no_cancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon to_qt(dialog_icon i)
{
    switch (i) {
    case dialog_icon::information: return QMessageBox::Information;
    case dialog_icon::warning: return QMessageBox::Warning;
    case dialog_icon::error: return QMessageBox::Critical;
    case dialog_icon::question: return QMessageBox::Question;
    case dialog_icon::none: break;
    }
    return QMessageBox::NoIcon;
}

// "Arquivos csv|*.csv|Todos|*.*" -> "Arquivos csv (*.csv);;Todos (*.*)"
QString qt_filter(const std::string& filter)
{
    const QStringList parts = q(filter).split('|');
    QStringList out;
    // Parts are taken in pairs of label and patterns; a last label without patterns is dropped,
    // and an empty filter gives an empty text. Several patterns are split by ";" on input and by
    // blanks for Qt: "Imagens|*.png;*.jpg" becomes "Imagens (*.png *.jpg)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out.join(";;");
}

std::optional<std::string> run_file_dialog(const file_request& r, bool save)
{
    // Must run on the GUI thread, which is why open_file and save_file call it inside
    // on_gui_thread.
    QFileDialog d(QApplication::activeWindow(), q(r.caption), q(r.initial_folder), qt_filter(r.filter));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet; opening accepts only one that does.
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt adds this suffix when the chosen name has none.
    d.setDefaultSuffix(q(r.default_extension));
    if (!r.file_name.empty())
        d.selectFile(q(r.file_name));
    // Qt asks before overwriting unless told otherwise, so only the refusal needs setting.
    if (!r.overwrite_prompt)
        d.setOption(QFileDialog::DontConfirmOverwrite);
    d.setWindowModality(Qt::ApplicationModal);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return d.selectedFiles().first().toStdString();
}

}  // namespace

// Both services use this when a request names no default button, so an unscripted message gets the
// answer the real box would preselect.
dialog_result first_button(dialog_buttons buttons)
{
    switch (buttons) {
    case dialog_buttons::ok:
    case dialog_buttons::ok_cancel: return dialog_result::ok;
    case dialog_buttons::yes_no:
    case dialog_buttons::yes_no_cancel: return dialog_result::yes;
    }
    return dialog_result::ok;
}

// Like the three helpers below, this goes through message(), so a scripted service records it as
// well.
void dialog_service::information(const std::string& caption, const std::string& text)
{
    message({caption, text, dialog_icon::information, dialog_buttons::ok, dialog_result::none});
}

void dialog_service::warning(const std::string& caption, const std::string& text)
{
    message({caption, text, dialog_icon::warning, dialog_buttons::ok, dialog_result::none});
}

void dialog_service::error(const std::string& caption, const std::string& text)
{
    message({caption, text, dialog_icon::error, dialog_buttons::ok, dialog_result::none});
}

bool dialog_service::confirm(const std::string& caption, const std::string& text)
{
    // Only an explicit yes counts: a box closed without an answer, or no GUI to show it, gives
    // false. As no default button is named, yes is the preselected one.
    return message({caption, text, dialog_icon::question, dialog_buttons::yes_no, dialog_result::none})
           == dialog_result::yes;
}

dialog_result qt_dialogs::message(const message_request& r)
{
    if (!have_gui()) {
        // No window system: the text must still reach someone.
        std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
        return dialog_result::none;
    }
    return on_gui_thread("a mensagem \"" + r.caption + "\" (" + r.text + ")", [&] {
        QMessageBox box(to_qt(r.icon), q(r.caption), q(r.text), to_qt(r.buttons),
                        QApplication::activeWindow());
        // Server and exception texts may hold "<"; never read them as markup.
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        // The default is settled here because none would otherwise map to NoButton and leave the
        // choice to Qt.
        const dialog_result def =
            r.default_button == dialog_result::none ? first_button(r.buttons) : r.default_button;
        box.setDefaultButton(to_qt(def));
        return from_qt(box.exec());
    });
}

std::optional<std::string> qt_dialogs::input(const input_request& r)
{
    if (!have_gui())
        return std::nullopt;
    return on_gui_thread("a pergunta \"" + r.caption + "\"", [&]() -> std::optional<std::string> {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), q(r.caption),
                                                   q(r.prompt), QLineEdit::Normal, q(r.value), &ok);
        // A cancelled prompt gives nullopt, while an empty text that was confirmed comes back as
        // an empty string.
        if (!ok)
            return std::nullopt;
        return text.toStdString();
    });
}

std::optional<std::string> qt_dialogs::open_file(const file_request& r)
{
    // Without a GUI the answer is nullopt, the same as when the user cancels.
    if (!have_gui())
        return std::nullopt;
    return on_gui_thread("a escolha de arquivo \"" + r.caption + "\"",
                         [&] { return run_file_dialog(r, false); });
}

std::optional<std::string> qt_dialogs::save_file(const file_request& r)
{
    if (!have_gui())
        return std::nullopt;
    return on_gui_thread("a escolha de arquivo \"" + r.caption + "\"",
                         [&] { return run_file_dialog(r, true); });
}

// Returns the form's own exec() result. The form stays the caller's, who can read its fields
// afterwards.
int qt_dialogs::modal(QDialog& form)
{
    // A form built on another thread lives there: Qt would refuse its timers and its filters
    // on the GUI thread, and it would show in no language nor face of ours.
    if (const QCoreApplication* app = QCoreApplication::instance(); app && form.thread() != app->thread())
        throw std::logic_error("O formulário " + form.objectName().toStdString() +
                               " foi criado fora da thread da interface: os formulários são "
                               "criados, mostrados e lidos na thread da interface.");
    return on_gui_thread("o formulário " + form.objectName().toStdString(),
                         [&] { return form.exec(); });
}

dialog_service& dialogs()
{
    // Loaded once into a local, so the test and the use see the same pointer even if another
    // thread installs a service in between.
    dialog_service* s = g_installed.load();
    return s ? *s : product_dialogs();
}

dialog_service* set_dialogs(dialog_service* service)
{
    // Returns the service that was installed, or null if the Qt one was in use; passing that value
    // back restores the earlier state.
    return g_installed.exchange(service);
}

scripted_dialogs::scripted_dialogs() : m_previous(set_dialogs(this)) {}

scripted_dialogs::~scripted_dialogs()
{
    // Restores the previous service only if this one is still installed, so a service set later is
    // not thrown out. The local is needed because a failed exchange writes the current pointer
    // into it.
    dialog_service* expected = this;
    g_installed.compare_exchange_strong(expected, m_previous);
}

void scripted_dialogs::push(answer a)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(a));
}

void scripted_dialogs::set_default_answer(std::optional<answer> a)
{
    std::lock_guard lock(m_mutex);
    // This answer serves each request that comes after the queue runs out and is not used up.
    // Passing nullopt brings back the fallback of each kind of dialog.
    m_default = std::move(a);
}

std::vector<scripted_dialogs::request> scripted_dialogs::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can go through it while other threads keep
    // asking.
    return m_requests;
}

std::size_t scripted_dialogs::pending_answers() const
{
    std::lock_guard lock(m_mutex);
    // The subtraction cannot wrap, since m_next moves only while it is below the size and returns
    // to 0 when the queue is emptied.
    return m_answers.size() - m_next;
}

void scripted_dialogs::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_answers.clear();
    // Must be reset together with the answers, or the next pushed ones would be skipped. The
    // default answer is kept.
    m_next = 0;
}

std::optional<scripted_dialogs::answer> scripted_dialogs::next(request r)
{
    std::lock_guard lock(m_mutex);
    // Recorded before an answer is sought, so requests that find none are listed too. Used answers
    // stay in the vector and only m_next moves: after two pushes and one request it is 1, with one
    // answer pending.
    m_requests.push_back(std::move(r));
    if (m_next < m_answers.size())
        return m_answers[m_next++];
    return m_default;
}

dialog_result scripted_dialogs::message(const message_request& m)
{
    request r;
    r.kind = dialog_kind::message;
    r.caption = m.caption;
    r.text = m.text;
    r.icon = m.icon;
    r.buttons = m.buttons;
    r.default_button = m.default_button;
    const auto a = next(std::move(r));
    // With no answer at all a message takes its default button, so an unscripted confirm() returns
    // true, whereas prompts, file choices and forms count as cancelled.
    if (!a)
        return m.default_button == dialog_result::none ? first_button(m.buttons) : m.default_button;
    return a->result;
}

namespace {
bool accepts(dialog_result r) { return r == dialog_result::ok || r == dialog_result::yes; }
}  // namespace

std::optional<std::string> scripted_dialogs::input(const input_request& in)
{
    request r;
    r.kind = dialog_kind::input;
    r.caption = in.caption;
    r.text = in.prompt;
    r.value = in.value;
    r.buttons = dialog_buttons::ok_cancel;
    const auto a = next(std::move(r));
    // The scripted text is used only with ok or yes; any other result cancels, whatever text came
    // with it.
    if (!a || !accepts(a->result))
        return std::nullopt;
    return a->text;
}

std::optional<std::string> scripted_dialogs::file(dialog_kind kind, const file_request& f)
{
    request r;
    r.kind = kind;
    r.caption = f.caption;
    // The proposed name is recorded as the text, and the whole request is kept in r.file for
    // closer checks.
    r.text = f.file_name;
    r.buttons = dialog_buttons::ok_cancel;
    r.file = f;
    const auto a = next(std::move(r));
    if (!a || !accepts(a->result))
        return std::nullopt;
    return a->text;
}

std::optional<std::string> scripted_dialogs::open_file(const file_request& f)
{
    return file(dialog_kind::open_file, f);
}

std::optional<std::string> scripted_dialogs::save_file(const file_request& f)
{
    return file(dialog_kind::save_file, f);
}

int scripted_dialogs::modal(QDialog& form)
{
    request r;
    r.kind = dialog_kind::modal_form;
    r.caption = form.windowTitle().toStdString();
    r.text = form.objectName().toStdString();
    r.buttons = dialog_buttons::ok_cancel;
    const auto a = next(std::move(r));
    if (!a)
        return QDialog::Rejected;
    // Stands in for the user's typing: the form is never shown. It runs after next() has released
    // the lock, so it may open further scripted dialogs, and it runs even when the result then
    // rejects the form.
    if (a->fill)
        a->fill(form);
    return accepts(a->result) ? QDialog::Accepted : QDialog::Rejected;
}

}  // namespace runtime
