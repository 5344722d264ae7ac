#pragma once
// What every edit of the control kit shares: alignment, the refused-key sound, the character a
// key press types, and the move to the next control in tab order.
#include <functional>
#include <string_view>

#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <Qt>

class QAbstractButton;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QObject;
class QWidget;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The sounds the kit plays, as the system's message beep knows them.
enum : unsigned { MB_OK = 0x0, MB_ICONASTERISK = 0x40, MB_SIMPLEBEEP = 0xFFFFFFFFu };

// Every sound of the kit goes through here.
void MessageBeep(unsigned sound);

namespace controls {

// Tests watch the sounds instead of hearing them; nullptr gives the real beep back.
// Returns the observer installed before.
std::function<void(unsigned)> set_beep_observer(std::function<void(unsigned)> observer);

// The character a key press types, as the edits' key filters see it: backspace 8, Enter 13,
// Ctrl with a letter its control character (Ctrl+C 3, Ctrl+V 22), otherwise the typed character.
// -1 for a key that types nothing (arrows, Delete, function keys, Tab, Escape, Alt chords).
int typed_char(const QKeyEvent& event);

// Moves the focus on from w to the next control in tab order of its window.
void focus_next_control(QWidget& w);

// The horizontal Qt alignment of the platform's.
Qt::Alignment horizontal_alignment(TAlignment alignment);

// Whether the key with its modifiers is the short-cut; an empty short-cut matches nothing.
bool is_shortcut(const QKeyEvent& event, const QKeySequence& shortcut);

// The Tag every component of the platform carries; Qt's objects keep it as a property.
int Tag(const QObject& o);
void SetTag(QObject& o, int tag);

// Moves w to a point given in the coordinates of anchor's parent, whatever parent w has.
void move_beside(const QWidget& anchor, QWidget& w, QPoint place);

// Copies the edit's enabled state or layout direction, whichever the event reports changed, to a
// control that goes with it.
void follow_change(const QWidget& edit, const QEvent& event, QWidget& other);

// An edit's link to the speed button that opens its pop-up. The form owns the button; when it
// goes, the link goes with it.
class edit_button {
public:
    QAbstractButton* get() const { return m_button; }
    explicit operator bool() const { return !m_button.isNull(); }
    QAbstractButton* operator->() const { return m_button; }
    // Links button (nullptr: none): its click runs click and its glyph becomes the bitmap
    // resource named glyph. False when that button was linked already.
    bool link(QAbstractButton* button, const QObject* context, std::function<void()> click,
              std::string_view glyph);

private:
    QPointer<QAbstractButton> m_button;
    QMetaObject::Connection m_click;
};

// Tells an edit's real entry and exit from a trip to a context menu or another window (a message
// box included), and the return after an exit it refused from a new entry.
class focus_tracker {
public:
    enum entry { stayed, returned, entered };
    entry enter();
    // True when the focus really leaves the edit.
    bool leave(const QFocusEvent& event);
    // Puts the focus back on the edit it is leaving, which stays as it is.
    void refuse_exit(QWidget& edit);

private:
    bool m_inside = false;
    bool m_refusing = false;
};

}  // namespace controls
