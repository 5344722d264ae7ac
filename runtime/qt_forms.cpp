#include "runtime/qt_forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include "runtime/program.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace runtime {

namespace {

// The faces the forms and templates were drawn in that a free face stands in for.
constexpr const char* windows_faces[] = {"Tahoma", "MS Sans Serif"};

// Both touched on the GUI thread only.
QPointer<QCoreApplication> g_set_up_for;
QString g_translations_folder;

// Whether the application's event loop has left (or the application went): nothing on the GUI
// thread answers a worker any more. Set from the application's own signals, guarded by
// g_loop_mutex; g_loop_changed wakes the workers waiting there.
std::mutex g_loop_mutex;
std::condition_variable g_loop_changed;
bool g_loop_left = false;

// One piece of work handed to the GUI thread, guarded by g_loop_mutex.
struct gui_call {
    enum class state { waiting, running, done, dropped };
    state now = state::waiting;
    std::exception_ptr failed;
};

void loop_left()
{
    {
        const std::lock_guard lock(g_loop_mutex);
        g_loop_left = true;
    }
    g_loop_changed.notify_all();
}

// Every application object, as it is built on the GUI thread, before any loop of its own.
void watch_the_loop()
{
    QCoreApplication* app = QCoreApplication::instance();
    {
        const std::lock_guard lock(g_loop_mutex);
        g_loop_left = false;
    }
    // Direct: at once, as the loop leaves, whatever else waits for the GUI thread then.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &loop_left, Qt::DirectConnection);
    QObject::connect(app, &QObject::destroyed, &loop_left);
}

bool placed_by_hand(const QWidget& w)
{
    const QWidget* parent = w.parentWidget();
    return !parent || !parent->layout() || parent->layout()->indexOf(&w) < 0;
}

// The width the control needs, or 0 where it takes no widening.
int needed_width(const QWidget& w)
{
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w))
        return static_cast<const QAbstractButton&>(w).sizeHint().width();
    if (const auto* b = qobject_cast<const QPushButton*>(&w))
        return b->text().isEmpty() ? 0 : caption_width(*b);
    if (const auto* l = qobject_cast<const QLabel*>(&w)) {
        if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull())
            return 0;
        return l->sizeHint().width();
    }
    return 0;
}

// The shown, hand-placed controls beside w on its parent.
std::vector<QWidget*> neighbours(const QWidget& w)
{
    std::vector<QWidget*> found;
    const QWidget* parent = w.parentWidget();
    if (!parent)
        return found;
    for (QObject* o : parent->children()) {
        auto* n = qobject_cast<QWidget*>(o);
        if (n && n != &w && !n->isWindow() && n->isVisibleTo(parent) && placed_by_hand(*n))
            found.push_back(n);
    }
    return found;
}

// Whether w at r covers no neighbour but those it covers where it stands (a panel it was put on).
bool clear_of_neighbours(const QWidget& w, const QRect& r)
{
    for (const QWidget* n : neighbours(w))
        if (n->geometry().intersects(r) && !n->geometry().intersects(w.geometry()))
            return false;
    return true;
}

// Makes room for w at r in its parent: a window grows to its right, keeping its margin there and
// its centre, within the available area of its screen; a hand-placed container grows the same
// way inside its own parent. False, with nothing changed, where there is no room so; when only
// the screen stood in the way of a window, widest then gets the right edge w may reach there.
bool make_room(QWidget& w, const QRect& r, int* widest = nullptr)
{
    QWidget* parent = w.parentWidget();
    if (!parent)
        return false;
    const QRect inside = parent->rect();
    if (inside.contains(r))
        return true;
    if (r.left() < inside.left() || r.top() < inside.top() || r.bottom() > inside.bottom())
        return false;
    const int margin = std::max(0, inside.right() - w.geometry().right());
    const int width = r.right() + 1 + margin;
    if (parent->isWindow()) {
        const bool fixed = parent->minimumWidth() == parent->maximumWidth();
        if (!fixed && width > parent->maximumWidth())
            return false;
        const QRect area = available_area(*parent);
        const QMargins frame = frame_margins(*parent);
        const int room = area.isEmpty() ? width : area.width() - frame.left() - frame.right();
        if (width > room) {
            if (widest && room > parent->width())
                *widest = room - 1 - margin;
            return false;
        }
        parent->move(parent->x() - (width - parent->width()) / 2, parent->y());
        if (fixed)
            parent->setFixedWidth(width);
        else
            parent->resize(width, parent->height());
        keep_on_screen(*parent);
        return true;
    }
    if (!placed_by_hand(*parent))
        return false;
    QRect outer = parent->geometry();
    outer.setWidth(width);
    if (!clear_of_neighbours(*parent, outer) || !make_room(*parent, outer))
        return false;
    parent->setGeometry(outer);
    return true;
}

// Gives a label of a window the lines r takes below it: what lies below the label moves down as
// much and the window grows taller, within the available area of its screen. False, with
// nothing changed, where that would still cover a neighbour or the screen has no room.
bool push_down_below(QLabel& l, const QRect& r)
{
    QWidget* window = l.parentWidget();
    if (!window || !window->isWindow())
        return false;
    const int more = r.height() - l.height();
    std::vector<QWidget*> below;
    for (QWidget* n : neighbours(l)) {
        if (n->geometry().top() > l.geometry().bottom())
            below.push_back(n);
        else if (n->geometry().intersects(r) && !n->geometry().intersects(l.geometry()))
            return false;
    }
    const int height = window->height() + more;
    const bool fixed = window->minimumHeight() == window->maximumHeight();
    if (!fixed && height > window->maximumHeight())
        return false;
    const QRect area = available_area(*window);
    const QMargins frame = frame_margins(*window);
    if (!area.isEmpty() && height > area.height() - frame.top() - frame.bottom())
        return false;
    for (QWidget* n : below)
        n->move(n->x(), n->y() + more);
    if (fixed)
        window->setFixedHeight(height);
    else
        window->resize(window->width(), height);
    keep_on_screen(*window);
    return true;
}

// A label that cannot widen breaks its text into lines at its width, where the lines it takes
// below cover nothing and stay inside its parent, or, held back by the screen, where what lies
// below can move down; otherwise it is left as it is.
void wrap(QLabel& l, bool held_back_by_the_screen)
{
    l.setWordWrap(true);
    QRect r = l.geometry();
    r.setHeight(std::max(r.height(), l.heightForWidth(r.width())));
    if ((clear_of_neighbours(l, r) && l.parentWidget()->rect().contains(r)) ||
        (held_back_by_the_screen && push_down_below(l, r)))
        l.setGeometry(r);
    else
        l.setWordWrap(false);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_the_loop)

void set_up_qt()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        // Locale, translators and fonts belong to the GUI thread: the work is left to it, without
        // waiting (the GUI thread may itself be waiting for this one).
        QMetaObject::invokeMethod(app, [] { set_up_qt(); }, Qt::QueuedConnection);
        return;
    }
    if (g_set_up_for == app)
        return;
    g_set_up_for = app;

    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);

    auto* translator = new QTranslator(app);
    const QString folder = g_translations_folder.isEmpty()
                               ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                               : g_translations_folder;
    if (!translator->load(brasil, "qtbase", "_", folder) || !app->installTranslator(translator)) {
        delete translator;
        start_up_warning("A tradução do Qt para o português (qtbase_pt_BR.qm) não está em " +
                         folder.toStdString() + ": os botões e o calendário do Qt ficam em inglês.");
    }

    for (const char* windows_face : windows_faces)
        QFont::insertSubstitution(windows_face, form_font_family);
    QFont font(form_font_family);
    font.setPixelSize(form_font_pixels);
    QApplication::setFont(font);
    const QString face = QFontInfo(font).family();
    if (face != form_font_family)
        start_up_warning(std::string("A fonte ") + form_font_family +
                         " não está instalada: os formulários usam " + face.toStdString() +
                         " e podem cortar legendas.");
}

QString stand_in_face(const QString& face)
{
    for (const char* windows_face : windows_faces)
        if (face.compare(QLatin1String(windows_face), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(form_font_family);
    return face;
}

gui_gone::gui_gone(const std::string& what, cause why)
    : std::runtime_error("Não é possível mostrar " + what +
                         (why == cause::loop_left
                              ? ": a interface do programa já saiu do seu laço de mensagens "
                                "(o programa está se encerrando)."
                              : ": o programa não tem interface gráfica."))
{
}

bool on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void run_on_gui_thread(const std::function<void()>& work, const std::string& what)
{
    // Without a QApplication nothing can build the window: Qt would abort the process. Where
    // one went, the program is ending; where none was built, it has no windows to show.
    QCoreApplication* const app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) {
        const std::lock_guard lock(g_loop_mutex);
        throw gui_gone(what, g_loop_left ? gui_gone::cause::loop_left : gui_gone::cause::no_gui);
    }
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Waited for here rather than with a blocking connection: once the loop has left, the work
    // posted would never run, and a worker would wait for good.
    const auto call = std::make_shared<gui_call>();
    {
        const std::lock_guard lock(g_loop_mutex);
        if (g_loop_left)
            throw gui_gone(what);
    }
    QMetaObject::invokeMethod(app, [call, &work] {
        {
            const std::lock_guard lock(g_loop_mutex);
            if (call->now == gui_call::state::dropped)
                return;
            call->now = gui_call::state::running;
        }
        std::exception_ptr failed;
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        {
            const std::lock_guard lock(g_loop_mutex);
            call->failed = failed;
            call->now = gui_call::state::done;
        }
        g_loop_changed.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock lock(g_loop_mutex);
    // Work already running is waited for: the GUI thread is in it and will come back.
    g_loop_changed.wait(lock, [&] {
        return call->now == gui_call::state::done || (call->now == gui_call::state::waiting && g_loop_left);
    });
    if (call->now != gui_call::state::done) {
        call->now = gui_call::state::dropped;
        throw gui_gone(what);
    }
    if (call->failed)
        std::rethrow_exception(call->failed);
}

QRect available_area(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frame_margins(const QWidget& window)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void centre_on_screen(QWidget& window)
{
    const QRect area = available_area(window);
    if (area.isEmpty())
        return;
    const QSize whole = window.size().grownBy(frame_margins(window));
    // move() places the frame's corner once the window has a frame, the client area's before.
    const QPoint corner = area.topLeft() + QPoint((area.width() - whole.width()) / 2,
                                                  (area.height() - whole.height()) / 2);
    window.move(corner.x(), corner.y());
    keep_on_screen(window);
}

void keep_on_screen(QWidget& window)
{
    const QRect area = available_area(window);
    if (area.isEmpty())
        return;
    const QRect outer = window.geometry().marginsAdded(frame_margins(window));
    int dx = std::min(0, area.right() - outer.right());
    int dy = std::min(0, area.bottom() - outer.bottom());
    dx = std::max(dx, area.left() - outer.left());
    dy = std::max(dy, area.top() - outer.top());
    if (dx != 0 || dy != 0)
        window.move(window.x() + dx, window.y() + dy);
}

namespace {

// Fits a window again once the window system has framed it. While a window manager adds the
// frame, Qt reports positions and margins that are not yet the frame's; a request made on them
// is answered later, and wrong. So the window is fitted once they have been still a while, and
// looked at again a little later, since the margins may settle without an event to the window
// (a busy machine): a frame still outside the screen's area is fitted again, a few times at most.
class frame_watch : public QObject {
public:
    frame_watch(QWidget& window, std::function<void()> fit)
        : QObject(&window), m_window(window), m_fit(std::move(fit)), m_seen(frame_margins(window))
    {
        m_still.setSingleShot(true);
        m_still.setInterval(100);
        QObject::connect(&m_still, &QTimer::timeout, this, [this] {
            if (!m_window.isVisible())
                return;
            m_fit();
            m_again.start();
        });
        m_again.setSingleShot(true);
        m_again.setInterval(250);
        QObject::connect(&m_again, &QTimer::timeout, this, [this] {
            if (!m_window.isVisible() || fits() || ++m_refits > 10)
                return;
            m_seen = frame_margins(m_window);
            m_fit();
            m_again.start();
        });
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            if (watched == &m_window && m_window.isVisible() &&
                (frame_margins(m_window) != m_seen || m_still.isActive() || event->type() == QEvent::Show)) {
                m_seen = frame_margins(m_window);
                m_still.start();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool fits() const
    {
        const QRect area = available_area(m_window);
        return area.isEmpty() || area.contains(m_window.frameGeometry());
    }
    QWidget& m_window;
    std::function<void()> m_fit;
    QMargins m_seen;
    QTimer m_still, m_again;
    int m_refits = 0;
};

}  // namespace

void on_frame_change(QWidget& window, std::function<void()> fit)
{
    new frame_watch(window, std::move(fit));
}

void set_qt_translations_folder(const std::filesystem::path& folder)
{
    g_translations_folder = QString::fromStdString(folder.string());
}

int caption_width(const QAbstractButton& button)
{
    QStyleOptionButton opt;
    opt.initFrom(&button);
    const QStyle& style = *button.style();
    int width = button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
    if (!button.icon().isNull())
        width += button.iconSize().width() + 4;
    width += style.pixelMetric(QStyle::PM_ButtonMargin, &opt, &button) +
             2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &button);
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->autoDefault() || push->isDefault())
            width += 2 * style.pixelMetric(QStyle::PM_ButtonDefaultIndicator, &opt, &button);
        if (push->menu())
            width += style.pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, &button);
    }
    return width;
}

void grow_to_captions(QWidget& form)
{
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (w->window() != form.window() || !w->isVisibleTo(&form) || !placed_by_hand(*w))
            continue;
        const int needed = needed_width(*w);
        if (needed <= w->width())
            continue;
        QRect r = w->geometry();
        const int more = needed - r.width();
        auto* l = qobject_cast<QLabel*>(w);
        const Qt::Alignment anchor = l ? l->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
        if (anchor & Qt::AlignRight)
            r.setLeft(r.left() - more);
        else if (anchor & Qt::AlignHCenter)
            r.adjust(-more / 2, 0, more - more / 2, 0);
        else
            r.setWidth(needed);
        int widest = -1;
        if (clear_of_neighbours(*w, r) && make_room(*w, r, &widest)) {
            w->setGeometry(r);
            continue;
        }
        if (!l)
            continue;
        // Held back by the screen alone: as wide as the screen lets it be, the rest in lines.
        const bool by_the_screen = widest > w->geometry().right();
        if (by_the_screen) {
            QRect wider = w->geometry();
            wider.setRight(widest);
            if (make_room(*w, wider))
                w->setGeometry(wider);
        }
        wrap(*l, by_the_screen);
    }
}

}  // namespace runtime
