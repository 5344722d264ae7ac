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
        const auto* l = qobject_cast<const QLabel*>(w);
        const Qt::Alignment anchor = l ? l->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
        if (anchor & Qt::AlignRight)
            r.setLeft(r.left() - more);
        else if (anchor & Qt::AlignHCenter)
            r.adjust(-more / 2, 0, more - more / 2, 0);
        else
            r.setWidth(needed);
        w->setGeometry(r);
    }
}

}  // namespace runtime
