#pragma once
// The one way to the user: every message box, question, input box, file dialog and modal form
// goes through the installed dialog_service, so that a test can answer it and see what was asked.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QDialog;

namespace runtime {

enum class dialog_kind { message, input, open_file, save_file, modal_form };
enum class dialog_icon { none, information, warning, error, question };
enum class dialog_buttons { ok, ok_cancel, yes_no, yes_no_cancel };
// none: the box was closed without choosing a button.
enum class dialog_result { none, ok, cancel, yes, no };

struct message_request {
    std::string caption;
    std::string text;
    dialog_icon icon = dialog_icon::information;
    dialog_buttons buttons = dialog_buttons::ok;
    // none: the first button of the set.
    dialog_result default_button = dialog_result::none;
};

struct file_request {
    std::string caption;
    // Platform form: "Arquivos csv|*.csv|Todos|*.*" (description and pattern pairs).
    std::string filter;
    std::string default_extension;  // without the dot; added when the name typed has none
    std::string initial_folder;
    std::string file_name;
    bool overwrite_prompt = false;  // save only
};

struct input_request {
    std::string caption;
    std::string prompt;
    std::string value;  // shown at first
};

// The first button of a set, which answers Enter when no default is named.
dialog_result first_button(dialog_buttons buttons);

class dialog_service {
public:
    virtual ~dialog_service() = default;

    virtual dialog_result message(const message_request& request) = 0;
    // The text typed, or nothing when cancelled.
    virtual std::optional<std::string> input(const input_request& request) = 0;
    // The chosen file's path, or nothing when cancelled.
    virtual std::optional<std::string> open_file(const file_request& request) = 0;
    virtual std::optional<std::string> save_file(const file_request& request) = 0;
    // Shows the form modally and gives its result (QDialog::Accepted, Rejected or a done() code).
    virtual int modal(QDialog& form) = 0;

    void information(const std::string& caption, const std::string& text);
    void warning(const std::string& caption, const std::string& text);
    void error(const std::string& caption, const std::string& text);
    // A Yes/No question; true only for Yes.
    bool confirm(const std::string& caption, const std::string& text);
};

// The product's: Qt message boxes, input and file dialogs over the application's active window.
// Safe to call from any thread: the dialog is shown on the GUI thread while the caller waits.
class qt_dialogs final : public dialog_service {
public:
    dialog_result message(const message_request& request) override;
    std::optional<std::string> input(const input_request& request) override;
    std::optional<std::string> open_file(const file_request& request) override;
    std::optional<std::string> save_file(const file_request& request) override;
    int modal(QDialog& form) override;
};

// The installed service (the Qt one unless another was installed).
dialog_service& dialogs();
// Installs a service (nullptr: the Qt one again) and gives the one installed before.
dialog_service* set_dialogs(dialog_service* service);

// For tests: answers from a queue and records every request.
class scripted_dialogs final : public dialog_service {
public:
    struct request {
        dialog_kind kind = dialog_kind::message;
        std::string caption;
        std::string text;  // message text, input prompt, file name, or the form's object name
        dialog_icon icon = dialog_icon::none;
        dialog_buttons buttons = dialog_buttons::ok;
        dialog_result default_button = dialog_result::none;
        std::string value;  // input's first value
        file_request file;  // file dialogs
    };
    struct answer {
        // Messages: the button. Input, file and form: ok or yes accepts, anything else cancels.
        dialog_result result = dialog_result::ok;
        std::string text;                     // input text or file path
        std::function<void(QDialog&)> fill;   // modal forms: run on the form before it "closes"
    };

    // Installs itself for its lifetime and puts back the previous service afterwards.
    scripted_dialogs();
    ~scripted_dialogs() override;
    scripted_dialogs(const scripted_dialogs&) = delete;
    scripted_dialogs& operator=(const scripted_dialogs&) = delete;

    void push(answer a);
    void push(dialog_result result) { push(answer{result, {}, {}}); }
    void push_text(std::string text) { push(answer{dialog_result::ok, std::move(text), {}}); }
    void push_form(std::function<void(QDialog&)> fill, dialog_result result = dialog_result::ok)
    {
        push(answer{result, {}, std::move(fill)});
    }
    // With the queue empty: this answer. Unset, a message gets its default button and every
    // other request is cancelled.
    void set_default_answer(std::optional<answer> a);

    std::vector<request> requests() const;
    std::size_t pending_answers() const;
    void clear();

    dialog_result message(const message_request& request) override;
    std::optional<std::string> input(const input_request& request) override;
    std::optional<std::string> open_file(const file_request& request) override;
    std::optional<std::string> save_file(const file_request& request) override;
    int modal(QDialog& form) override;

private:
    std::optional<answer> next(request r);
    std::optional<std::string> file(dialog_kind kind, const file_request& f);

    mutable std::mutex m_mutex;
    std::vector<request> m_requests;
    std::vector<answer> m_answers;
    std::size_t m_next = 0;
    std::optional<answer> m_default;
    dialog_service* m_previous = nullptr;
};

}  // namespace runtime
