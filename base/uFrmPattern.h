#pragma once
// TFrmPattern: the root of the library's dialogs. Fixed look, key preview and the F1 help key.
// A form's handlers are virtual methods with the names its resource binds; a descendant that
// declares one of the same name replaces the base handler unless it calls it. They run after
// the whole form is built, so forms are made through Create.
#include <memory>
#include <string>
#include <utility>

#include <QDialog>

class QKeyEvent;

// The platform's close actions: what closing a form does with it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
// The platform's control alignment; alClient fills the parent's client area.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Windows virtual-key codes of the keys the forms look at.
enum : int {
    VK_BACK = 8, VK_RETURN = 13, VK_ESCAPE = 27, VK_NUMPAD0 = 96, VK_MULTIPLY = 106,
    VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112,
    VK_F2 = 113, VK_F8 = 119
};
// The virtual-key code of a key event ("0".."9" and "A".."Z" as their characters, the keypad's
// digits and signs as VK_NUMPAD0.. and VK_MULTIPLY..); 0 for a key with no code here.
int VirtualKey(const QKeyEvent& event);

class TFrmPattern : public QDialog {
public:
    explicit TFrmPattern(QWidget* parent = nullptr);
    ~TFrmPattern() override;

    // Builds the form, then runs its creation handling. An ordinary exception of FormCreate is
    // reported for the form, as the form library does, and the form is still returned; the
    // caller owns it unless it frees itself on close.
    template <class F, class... A>
    static F* Create(A&&... args)
    {
        auto form = std::make_unique<F>(std::forward<A>(args)...);
        form->DoCreate();
        return form.release();
    }

    // The form's class name, as the platform gives it ("TFrmCalc").
    std::string ClassName() const;

    std::string HelpFile;
    TAlign Align = alNone;

    // Handlers. FormKeyDown sees every key of the form before its controls; setting Key to 0
    // consumes it.
    virtual void FormCreate();
    virtual void FormDestroy();
    virtual void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void FormClose(TCloseAction& Action);
    virtual void FormCloseQuery(bool& CanClose);
    virtual void FormShow();
    virtual void FormActivate();

    // Runs FormCreate once; Create calls it.
    void DoCreate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void preview_keys_of(QObject& o);
    bool preview(QKeyEvent& event);

    bool m_created = false;
    const QEvent* m_previewed = nullptr;
    QPoint m_centred_at;  // where the form last centred itself
};
