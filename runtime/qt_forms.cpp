#include "runtime/qt_forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>
#include <QTranslator>

#include "runtime/program.h"

#include <algorithm>
#include <vector>

namespace runtime {

namespace {

// Both touched on the GUI thread only.
QPointer<QCoreApplication> g_set_up_for;
QString g_translations_folder;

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
// its centre; a hand-placed container grows the same way inside its own parent. False, with
// nothing changed, where there is no room so.
bool make_room(QWidget& w, const QRect& r)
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
        parent->move(parent->x() - (width - parent->width()) / 2, parent->y());
        if (fixed)
            parent->setFixedWidth(width);
        else
            parent->resize(width, parent->height());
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

// A label that cannot widen breaks its text into lines at its width, where the lines it takes
// below cover nothing and stay inside its parent; otherwise it is left as it is.
void wrap(QLabel& l)
{
    l.setWordWrap(true);
    QRect r = l.geometry();
    r.setHeight(std::max(r.height(), l.heightForWidth(r.width())));
    if (clear_of_neighbours(l, r) && l.parentWidget()->rect().contains(r))
        l.setGeometry(r);
    else
        l.setWordWrap(false);
}

}  // namespace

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

    for (const char* windows_face : {"Tahoma", "MS Sans Serif"})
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
        if (clear_of_neighbours(*w, r) && make_room(*w, r))
            w->setGeometry(r);
        else if (l)
            wrap(*l);
    }
}

}  // namespace runtime
