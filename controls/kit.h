#pragma once
// What every edit of the control kit shares: alignment, the refused-key sound, the character a
// key press types, and the move to the next control in tab order.
#include <functional>

class QKeyEvent;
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

}  // namespace controls
