/*
 * Shared helpers for the edits: they turn key events into character codes, match shortcuts, place
 * linked controls and wire up buttons. The focus tracker tells a real entry or exit from a passing
 * one; an edit calls enter() on focus in, leave() on focus out, and refuse_exit() only after
 * leave() has returned true.
 */
#include "controls/kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>

#include "runtime/resources.h"

namespace {
std::function<void(unsigned)>& beep_observer()
{
    static std::function<void(unsigned)> observer;
    return observer;
}
}  // namespace

void MessageBeep(unsigned sound)
{
    // An observer replaces the beep and receives the sound code; the plain application beep
    // ignores that code.
    if (auto& observer = beep_observer())
        observer(sound);
    else
        QApplication::beep();
}

namespace controls {

std::function<void(unsigned)> set_beep_observer(std::function<void(unsigned)> observer)
{
    // The old observer is handed back so that the caller can restore it; an empty function brings
    // the real beep back.
    auto previous = std::move(beep_observer());
    beep_observer() = std::move(observer);
    return previous;
}

int typed_char(const QKeyEvent& event)
{
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return -1;
    const int key = event.key();
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    // Delete gives -1 and not 127, so the edits' character filters let it through to QLineEdit.
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape: return -1;
    default: break;
    }
    // Ctrl+C gives 3 and Ctrl+V gives 22, whatever text the platform puts in the event.
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = event.text();
    if (text.isEmpty())
        return -1;
    const char16_t c = text.at(0).unicode();
    // Keys that only move or edit (they carry a control character on some platforms) type nothing.
    if (c < 0x20 || c == 0x7f)
        return -1;
    return c;
}

void focus_next_control(QWidget& w)
{
    // The next focusable control of the same window after w, wrapping round.
    QWidget* next = w.nextInFocusChain();
    while (next && next != &w) {
        // isVisibleTo asks whether the control would show along with its window, so this also
        // works before the window is shown.
        if (next->window() == w.window() && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(w.window()) && next->isEnabled() && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
        next = next->nextInFocusChain();
    }
}

Qt::Alignment horizontal_alignment(TAlignment alignment)
{
    return alignment == taRightJustify ? Qt::AlignRight
           : alignment == taCenter     ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
}

bool is_shortcut(const QKeyEvent& event, const QKeySequence& shortcut)
{
    // Indexing an empty sequence below is not allowed.
    if (shortcut.isEmpty())
        return false;
    // The keypad's Enter is the same key as Return.
    const int key = event.key() == Qt::Key_Enter ? Qt::Key_Return : event.key();
    // Modifiers must match exactly, so Shift+F2 is not F2, and only the first combination of a
    // sequence is compared.
    return QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(key)) == shortcut[0];
}

int Tag(const QObject& o) { return o.property("Tag").toInt(); }

void SetTag(QObject& o, int tag) { o.setProperty("Tag", tag); }

void move_beside(const QWidget& anchor, QWidget& w, QPoint place)
{
    const QWidget* mine = anchor.parentWidget();
    const QWidget* its = w.parentWidget();
    // place is given in the coordinates of the anchor's parent, while move expects those of w's
    // parent.
    if (mine && its && mine != its)
        place = its->mapFromGlobal(mine->mapToGlobal(place));
    w.move(place);
}

void follow_change(const QWidget& edit, const QEvent& event, QWidget& other)
{
    if (event.type() == QEvent::EnabledChange)
        other.setEnabled(edit.isEnabled());
    else if (event.type() == QEvent::LayoutDirectionChange)
        other.setLayoutDirection(edit.layoutDirection());
}

bool edit_button::link(QAbstractButton* button, const QObject* context,
                       std::function<void()> click, std::string_view glyph)
{
    // False means nothing changed. Unlinking with null returns true, so callers also test the
    // button before placing it.
    if (button == m_button)
        return false;
    QObject::disconnect(m_click);
    m_button = button;
    if (!button)
        return true;
    // The context ends the connection when it is destroyed, so click cannot run on an edit that is
    // gone.
    m_click = QObject::connect(button, &QAbstractButton::clicked, context,
                               [click = std::move(click)] { click(); });
    if (runtime::has_resource(glyph, "BITMAP")) {
        const auto bytes = runtime::find_resource(glyph, "BITMAP");
        QPixmap picture;
        if (picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                 static_cast<uint>(bytes.size())))
            button->setIcon(picture);
    }
    return true;
}

focus_tracker::entry focus_tracker::enter()
{
    // Still inside because leave() did not count the last focus loss, so the edits skip their
    // entry work.
    if (m_inside)
        return stayed;
    m_inside = true;
    return m_refusing ? returned : entered;
}

bool focus_tracker::leave(const QFocusEvent& event)
{
    // A popup menu or another window takes the focus only for a while, so the exit checks must not
    // run yet.
    if (event.reason() == Qt::PopupFocusReason || event.reason() == Qt::ActiveWindowFocusReason)
        return false;
    m_inside = false;
    return true;
}

void focus_tracker::refuse_exit(QWidget& edit)
{
    // Set just for the setFocus call, whose focus-in event asks enter(). If it stayed set, the
    // next real entry would pass for a return and OnEnter would not be raised.
    m_refusing = true;
    edit.setFocus(Qt::OtherFocusReason);
    m_refusing = false;
}

}  // namespace controls
