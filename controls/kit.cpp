#include "controls/kit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
std::function<void(unsigned)>& beep_observer()
{
    static std::function<void(unsigned)> observer;
    return observer;
}
}  // namespace

void MessageBeep(unsigned sound)
{
    if (auto& observer = beep_observer())
        observer(sound);
    else
        QApplication::beep();
}

namespace controls {

std::function<void(unsigned)> set_beep_observer(std::function<void(unsigned)> observer)
{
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
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape: return -1;
    default: break;
    }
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
        if (next->window() == w.window() && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(w.window()) && next->isEnabled() && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
        next = next->nextInFocusChain();
    }
}

}  // namespace controls
