#pragma once
// What every program of ours asks of Qt once its QApplication exists, and how the forms keep
// their captions whole: Brazilian Portuguese for Qt's own texts (standard buttons, calendar
// names) whatever the machine's locale, and the face the forms were laid out for. Our own
// number and date formats never go through Qt's locale (see runtime/format.h).
#include <filesystem>

class QAbstractButton;
class QWidget;

namespace runtime {

// The forms were drawn in Tahoma, 11 pixels high. Tahoma is not free; Liberation Sans (Debian's
// fonts-liberation2) has Arial's metrics, within a few per cent of Tahoma's at this size, and
// every letter Portuguese needs. Forms that name Tahoma get it too.
inline constexpr const char* form_font_family = "Liberation Sans";
inline constexpr int form_font_pixels = 11;

// Sets the default locale to pt-BR, loads Qt's Portuguese translation and sets the application
// font. Does its work once per application object; without a QApplication it does nothing.
// Called off the GUI thread it leaves the work to the GUI thread's next turn of its event loop.
// A missing translation or face goes to the program's start-up warnings (runtime/program.h).
// Widgets built before it keep the locale they were built with: call it before building them.
void set_up_qt();
// For tests: the folder Qt's translation is read from (Qt's own when empty). GUI thread only.
void set_qt_translations_folder(const std::filesystem::path& folder);

// The width a button needs to show its caption (and icon) whole inside the style's margins.
int caption_width(const QAbstractButton& button);

// Widens each shown button, check box, radio button and one-line label of the form that is
// placed by hand (not by a layout) and narrower than its caption, from the side its text is
// anchored to. A form laid out for another face still shows its captions whole. A control
// never grows over a hand-placed neighbour nor out of its window: the window (or a hand-placed
// panel) grows with it to the right, and a label that cannot widen wraps its text instead.
void grow_to_captions(QWidget& form);

}  // namespace runtime
