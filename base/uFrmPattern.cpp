#include "base/uFrmPattern.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

#include "runtime/dialogs.h"
#include "runtime/qt_forms.h"

int VirtualKey(const QKeyEvent& event)
{
    const int key = event.key();
    if (event.modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Enter: return VK_RETURN;
        default: break;
        }
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;  // Qt and Windows share the codes of these
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 32;
    default: return 0;
    }
}

TFrmPattern::TFrmPattern(QWidget* parent) : QDialog(parent)
{
    // The library's forms are Portuguese and in their face in a host that did not ask for it.
    runtime::set_up_qt();
    setObjectName("FrmPattern");
    setWindowTitle("FrmPattern");
    // Single border: a title bar with the system menu, no sizing grip.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    resize(329, 206);
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setPalette(QApplication::palette());  // button face
    // Screen centre; again at its own size when it shows, unless it was placed meanwhile.
    runtime::centre_on_screen(*this);
    m_centred_at = pos();
}

TFrmPattern::~TFrmPattern() = default;

std::string TFrmPattern::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    // The platform knows classes by their own name, without the namespace.
    if (const auto colon = name.rfind("::"); colon != std::string::npos)
        name.erase(0, colon + 2);
    return name;
}

void TFrmPattern::FormCreate() {}

void TFrmPattern::FormDestroy() {}

void TFrmPattern::FormKeyDown(int& Key, Qt::KeyboardModifiers)
{
    if (Key == VK_F1 && !HelpFile.empty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(HelpFile)));
}

void TFrmPattern::FormClose(TCloseAction&) {}

void TFrmPattern::FormCloseQuery(bool&) {}

void TFrmPattern::FormShow() {}

void TFrmPattern::FormActivate() {}

void TFrmPattern::DoCreate()
{
    if (m_created)
        return;
    m_created = true;
    // Key preview: the form sees each key before the control that has the focus.
    preview_keys_of(*this);
    try {
        FormCreate();
    } catch (const std::exception& e) {
        const QString title = QApplication::applicationDisplayName();
        runtime::dialogs().error(title.toStdString(), e.what());
    }
}

void TFrmPattern::preview_keys_of(QObject& o)
{
    o.installEventFilter(this);
    for (QObject* child : o.children())
        if (child->isWidgetType())
            preview_keys_of(*child);
}

bool TFrmPattern::preview(QKeyEvent& event)
{
    int key = VirtualKey(event);
    if (key == 0)
        return false;
    FormKeyDown(key, event.modifiers() & ~Qt::KeypadModifier);
    return key == 0;
}

bool TFrmPattern::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_created)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::ChildAdded) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            preview_keys_of(*child);
    } else if (event->type() == QEvent::KeyPress) {
        // A key a control leaves passes on to its parents and on to the form: preview it once.
        if (watched == this && event == m_previewed) {
            m_previewed = nullptr;
            return QDialog::eventFilter(watched, event);
        }
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (watched == this || w == QApplication::focusWidget())) {
            m_previewed = watched == this ? nullptr : event;
            if (preview(*static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPattern::closeEvent(QCloseEvent* event)
{
    bool can_close = true;
    FormCloseQuery(can_close);
    if (!can_close) {
        event->ignore();
        return;
    }
    TCloseAction action = caHide;
    FormClose(action);
    switch (action) {
    case caNone: event->ignore(); return;
    case caMinimize:
        event->ignore();
        showMinimized();
        return;
    case caFree:
    case caHide:
        event->accept();
        if (isModal())
            setResult(QDialog::Rejected);  // a modal form is freed by whoever showed it
        else if (action == caFree)
            deleteLater();
        return;
    }
}

void TFrmPattern::keyPressEvent(QKeyEvent* event)
{
    // Escape closes a form only through a Cancel button of its own.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmPattern::showEvent(QShowEvent* event)
{
    const bool placed_elsewhere =
        pos() != m_centred_at || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    QDialog::showEvent(event);
    FormShow();
    runtime::grow_to_captions(*this);
    if (!placed_elsewhere) {
        runtime::centre_on_screen(*this);
        m_centred_at = pos();
    }
}

bool TFrmPattern::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}
