#pragma once
// What every program of ours asks of Qt once its QApplication exists, and how the forms keep
// their captions whole: Brazilian Portuguese for Qt's own texts (standard buttons, calendar
// names) whatever the machine's locale, and the face the forms were laid out for. Our own
// number and date formats never go through Qt's locale (see runtime/format.h).
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <QMargins>
#include <QRect>
#include <QString>

class QAbstractButton;
class QWidget;

namespace runtime {

// The forms were drawn in Tahoma, 11 pixels high. Tahoma is not free; Liberation Sans (Debian's
// fonts-liberation2) has Arial's metrics, within a few per cent of Tahoma's at this size, and
// every letter Portuguese needs. Forms that name Tahoma get it too.
inline constexpr const char* form_font_family = "Liberation Sans";
inline constexpr int form_font_pixels = 11;

// The face drawn for one a form or a template names: form_font_family for the Windows faces
// they were drawn in ("Tahoma", "MS Sans Serif"), the face itself otherwise. The printouts ask
// for it themselves, so they do not depend on set_up_qt having run.
QString stand_in_face(const QString& face);

// Sets the default locale to pt-BR, loads Qt's Portuguese translation and sets the application
// font. Does its work once per application object; without a QApplication it does nothing.
// Called off the GUI thread it leaves the work to the GUI thread's next turn of its event loop.
// A missing translation or face goes to the program's start-up warnings (runtime/program.h).
// Widgets built before it keep the locale they were built with: call it before building them.
void set_up_qt();
// For tests: the folder Qt's translation is read from (Qt's own when empty). GUI thread only.
void set_qt_translations_folder(const std::filesystem::path& folder);

// Whether the caller runs on the GUI thread (also true where there is no application object).
bool on_gui_thread();
// A window asked for where none can show: what names the window. loop_left: the application's
// event loop had left (or the application object went); no_gui: there is no QApplication (none
// was built yet, or the program has only a QCoreApplication).
class gui_gone : public std::runtime_error {
public:
    enum class cause { loop_left, no_gui };
    explicit gui_gone(const std::string& what, cause why = cause::loop_left);
};
// Runs work on the GUI thread and waits for it there: widgets are built, shown and read on the
// GUI thread only, which must be turning its event loop meanwhile. What work throws is thrown
// again to the caller. On the GUI thread it runs at once. Asked from a worker once the
// application's loop has left (for the rest of that application object's life), or while it
// leaves before taking the work up, or asked from any thread where there is no QApplication
// (none yet, only a QCoreApplication, or it is gone), it throws gui_gone naming what
// ("o formulário FrmCalend") instead of waiting for good or aborting; work the GUI thread has
// begun is waited for. A slot on the GUI thread that joins a worker asking for a window waits
// for good: the work waits for the loop that slot holds.
void run_on_gui_thread(const std::function<void()>& work,
                       const std::string& what = "o formulário pedido");

// The available area (without panels and docks) of the window's screen, or of the primary
// screen; empty without a screen.
QRect available_area(const QWidget& window);
// The window system's frame around a window: none until it is known (a window manager adds it
// only after the window is mapped).
QMargins frame_margins(const QWidget& window);
// Centres a window, frame included, on the available area of its screen, at its present size.
void centre_on_screen(QWidget& window);
// Moves a window whose frame leaves the available area of its screen back inside, as far as
// its size allows (where it is taller or wider, its top and left edges stay inside).
void keep_on_screen(QWidget& window);
// Calls fit whenever the window system's frame around the shown window changes, once the
// window system is done with it: a window manager frames a window only after it is mapped, so a
// window sized and placed to fit the frame it had as it showed is fitted again once the frame
// is known.
void on_frame_change(QWidget& window, std::function<void()> fit);

// The width a button needs to show its caption (and icon) whole inside the style's margins.
int caption_width(const QAbstractButton& button);

// Widens each shown button, check box, radio button and one-line label of the form that is
// placed by hand (not by a layout) and narrower than its caption, from the side its text is
// anchored to. A form laid out for another face still shows its captions whole. A control
// never grows over a hand-placed neighbour nor out of its window: the window (or a hand-placed
// panel) grows with it to the right, never beyond the available area of its screen, and a
// label that cannot widen wraps its text instead. A label held back by the screen alone widens
// as far as the screen allows and wraps there; where the lines it takes would cover what lies
// below it, that moves down and the window grows as much, within the screen.
void grow_to_captions(QWidget& form);

}  // namespace runtime
