/*
 * Examines the controls of a Qt form and returns one line of text for each finding; an empty
 * vector means nothing was found. One walk over the shown controls works out how much space each
 * caption needs and passes that measure to a callback. One check compares the need with the space
 * left in sight, the other uses the measure for its caption and tests the control's position
 * against its parent and neighbours. Sizes are computed from fonts and style metrics, without
 * rendering the form.
 */
#include "tests/app/captions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QToolButton>

namespace test_support {

namespace {

// The part of a control its parents leave in sight, the form itself aside: the calculator keeps
// groups below its folded height on purpose.
QSize room_in_sight(const QWidget& w, const QWidget& form)
{
    // All rectangles are mapped to the form's coordinates so that they can be intersected. A
    // control 100 px wide at x 50 in a parent 120 px wide keeps 70 px. An empty intersection is
    // not valid and becomes 0 x 0.
    QRect seen(w.mapTo(&form, QPoint(0, 0)), w.size());
    for (const QWidget* p = w.parentWidget(); p && p != &form; p = p->parentWidget())
        seen &= QRect(p->mapTo(&form, QPoint(0, 0)), p->size());
    return seen.isValid() ? seen.size() : QSize(0, 0);
}

QString one_line(QString text)
{
    text.replace('\r', ' ').replace('\n', ' ');
    return text;
}

// The room is the control's full outer size, so the needed size must include frames, margins and
// indents. Leaving them out would let cut captions pass.
struct measure {
    QString text;
    QSize needed;  // for the text with the control's margins
    QSize room;    // what the control has for them
};

// Builds the need from style metrics. With a frame of 2, a margin of 6 and no default indicator, a
// text of 50 x 13 needs 50 + 6 + 4 = 60 px across and 13 + 4 = 17 px upright.
std::optional<measure> push_button(const QPushButton& b)
{
    if (b.text().isEmpty())
        return std::nullopt;
    QStyleOptionButton opt;
    opt.initFrom(&b);
    const QStyle& s = *b.style();
    const int frame = s.pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &b);
    const int margin = s.pixelMetric(QStyle::PM_ButtonMargin, &opt, &b);
    const int indicator = b.autoDefault() || b.isDefault()
                              ? s.pixelMetric(QStyle::PM_ButtonDefaultIndicator, &opt, &b)
                              : 0;
    QSize text = b.fontMetrics().size(Qt::TextShowMnemonic, b.text());
    // An icon adds its width plus a gap of 4 px; its height is not counted.
    if (!b.icon().isNull())
        text.rwidth() += b.iconSize().width() + 4;
    if (b.menu())
        text.rwidth() += s.pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, &b);
    const int around = 2 * (frame + indicator);
    // The button's margin is room on either side of the text; upright the text may fill it.
    return measure{b.text(), QSize(text.width() + margin + around, text.height() + around), b.size()};
}

// Finds the area left for the text, measures the text in it, then adds back what the margins and
// indent took. A label showing a pixmap has no caption to measure.
std::optional<measure> label(const QLabel& l)
{
    if (l.text().isEmpty() || !l.pixmap().isNull())
        return std::nullopt;
    QRect area = l.contentsRect();
    const int m = l.margin();
    area.adjust(m, m, -m, -m);
    int indent = l.indent();
    // A negative indent means none was set, and QLabel then indents framed labels by half an "x".
    // With an "x" of 8 px and a margin of 1 the indent is 3; a result of zero or less is dropped
    // by the next test.
    if (indent < 0 && l.frameWidth() > 0)
        indent = l.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - m;
    if (indent > 0) {
        const Qt::Alignment a = l.alignment();
        // The indent takes room only on the sides the text is aligned to, so centred text loses
        // none.
        if (a & Qt::AlignLeft) area.setLeft(area.left() + indent);
        if (a & Qt::AlignRight) area.setRight(area.right() - indent);
        if (a & Qt::AlignTop) area.setTop(area.top() + indent);
        if (a & Qt::AlignBottom) area.setBottom(area.bottom() - indent);
    }
    const bool rich = l.textFormat() == Qt::RichText ||
                      (l.textFormat() == Qt::AutoText && Qt::mightBeRichText(l.text()));
    QSize text;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l.font());
        doc.setDocumentMargin(0);
        doc.setHtml(l.text());
        // The width must be set before the sizes are read, because the document's height depends
        // on where its lines break. A word too long to break still makes the ideal width exceed
        // the area.
        if (l.wordWrap())
            doc.setTextWidth(area.width());
        text = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
    } else {
        // With a buddy the "&" marks the mnemonic and is not drawn; without one it is text.
        const int mnemonic = l.buddy() ? Qt::TextShowMnemonic : 0;
        // Wrapped text is fixed to the area's width and given practically unlimited height, so
        // text with too many lines shows up as missing height.
        if (l.wordWrap())
            text = l.fontMetrics()
                       .boundingRect(QRect(0, 0, area.width(), INT_MAX / 2),
                                     Qt::TextWordWrap | mnemonic, l.text())
                       .size();
        else
            text = l.fontMetrics().size(mnemonic, l.text());
    }
    // If a label of 100 x 20 leaves an area of 94 x 18, the difference of 6 x 2 is added to the
    // text's size.
    return measure{l.text(), text + (l.size() - area.size()), l.size()};
}

std::optional<measure> group_title(const QGroupBox& g)
{
    if (g.title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox opt;
    opt.initFrom(&g);
    opt.text = g.title();
    opt.lineWidth = 1;
    opt.textAlignment = g.alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g.isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g.isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    // The style positions the title from the options, so alignment, check box and flatness have to
    // be filled in first.
    const QRect title = g.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &g);
    // A title starting at 9 px with 60 px of text needs 2 * 9 + 60 = 78 px. The needed height is
    // the box's own, so it falls short only where a parent clips the box.
    const int text = g.fontMetrics().size(Qt::TextShowMnemonic, g.title()).width();
    // As much room after the title as the style leaves before it.
    return measure{g.title(), QSize(2 * title.left() + text, g.height()), g.size()};
}

// Gives nothing for control types not handled here and for empty captions, which keeps them out of
// both checks as subjects.
std::optional<measure> measure_of(const QWidget& w)
{
    if (const auto* b = qobject_cast<const QPushButton*>(&w))
        return push_button(*b);
    // Across, the style's size for the text; upright, the text (or icon, or indicator) alone.
    if (const auto* t = qobject_cast<const QToolButton*>(&w)) {
        // Icon only shows the text where there is no icon.
        if (t->text().isEmpty() || (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull()))
            return std::nullopt;
        const int frame = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
        const int icon = t->icon().isNull() ? 0 : t->iconSize().height();
        // The taller of text and icon decides: a text of 16, an icon of 20 and a frame of 1 need
        // 22 px.
        const int high = std::max(t->fontMetrics().height(), icon) + 2 * frame;
        return measure{t->text(), QSize(t->sizeHint().width(), high), t->size()};
    }
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w)) {
        const auto& b = static_cast<const QAbstractButton&>(w);
        if (b.text().isEmpty())
            return std::nullopt;
        // Check boxes and radio buttons have separate indicator metrics in the style.
        const QStyle::PixelMetric indicator = qobject_cast<const QCheckBox*>(&w)
                                                  ? QStyle::PM_IndicatorHeight
                                                  : QStyle::PM_ExclusiveIndicatorHeight;
        const int high = std::max(b.fontMetrics().height(), b.style()->pixelMetric(indicator, nullptr, &b));
        return measure{b.text(), QSize(b.sizeHint().width(), high), b.size()};
    }
    if (const auto* l = qobject_cast<const QLabel*>(&w))
        return label(*l);
    if (const auto* g = qobject_cast<const QGroupBox*>(&w))
        return group_title(*g);
    return std::nullopt;
}

QString name_of(const QWidget& w)
{
    return w.objectName().isEmpty() ? w.metaObject()->className() : w.objectName();
}

QString place_of(const QRect& r)
{
    return QString("%1,%2 %3 x %4 px").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

bool placed_by_hand(const QWidget& w)
{
    // The index is negative when the parent's own layout has no item for the control.
    const QWidget* parent = w.parentWidget();
    return !parent || !parent->layout() || parent->layout()->indexOf(&w) < 0;
}

// A scroll area's contents may well be larger than the part of them in view.
bool scrolled(const QWidget& parent)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(parent.parentWidget());
    return area && area->viewport() == &parent;
}

// Each shown control of the form with a caption, with its measure.
void for_each_captioned(const QWidget& form, const std::function<void(const QWidget&, const measure&)>& f)
{
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        // Skips controls that belong to another window, such as a child dialog. Visibility is
        // asked relative to the form, so the form itself need not be on screen, while controls on
        // hidden pages are left out.
        if (w->window() != form.window() || !w->isVisibleTo(&form))
            continue;
        if (const auto m = measure_of(*w))
            f(*w, *m);
    }
}

}  // namespace

std::vector<std::string> misplaced_controls(const QWidget& form)
{
    std::vector<std::string> found;
    for_each_captioned(form, [&](const QWidget& control, const measure& m) {
        const QWidget* w = &control;
        // Everything visited is a descendant of the form, so a parent exists. Geometry is relative
        // to that parent, which makes it comparable with the parent's rectangle and with siblings.
        const QWidget& parent = *w->parentWidget();
        const QRect r = w->geometry();
        const QString head = QString("%1 \"%2\": %3").arg(name_of(*w), one_line(m.text), place_of(r));
        // Only a control partly inside its parent is reported. In a parent 100 px wide, one at x
        // 80 with a width of 30 sticks out, while one at x 120 is wholly outside and is passed
        // over.
        if (r.intersects(parent.rect()) && !parent.rect().contains(r) && !scrolled(parent))
            found.push_back(QString("%1 leaves %2's %3 x %4 px")
                                .arg(head, name_of(parent))
                                .arg(parent.width())
                                .arg(parent.height())
                                .toStdString());
        if (!placed_by_hand(*w))
            return;
        // Compares with direct siblings only. A neighbour without a caption is reported from the
        // captioned side; of two captioned ones, the control with the lower address reports the
        // pair, and std::less gives unrelated pointers a defined order.
        for (const QObject* o : parent.children()) {
            const auto* n = qobject_cast<const QWidget*>(o);
            if (!n || n == w || n->isWindow() || !n->isVisibleTo(&parent) || !placed_by_hand(*n) ||
                !n->geometry().intersects(r))
                continue;
            // A pair of captioned controls is told once.
            if (measure_of(*n) && std::less<const QWidget*>()(n, w))
                continue;
            found.push_back(QString("%1 overlaps %2 at %3")
                                .arg(head, name_of(*n), place_of(n->geometry()))
                                .toStdString());
        }
    });
    return found;
}

std::vector<std::string> cut_captions(const QWidget& form)
{
    std::vector<std::string> cut;
    for_each_captioned(form, [&](const QWidget& w, const measure& m) {
        const QSize seen = room_in_sight(w, form);
        // Takes the smaller value in each direction. A button 90 px wide of which a parent shows
        // 70 is cut if it needs 80, though its own size would do; an exact fit passes.
        QSize room = m.room.boundedTo(seen);
        if (m.needed.width() <= room.width() && m.needed.height() <= room.height())
            return;
        const QString line = QString("%1 \"%2\": %3 x %4 px needed, %5 x %6 px shown")
                                 .arg(name_of(w))
                                 .arg(one_line(m.text))
                                 .arg(m.needed.width())
                                 .arg(m.needed.height())
                                 .arg(room.width())
                                 .arg(room.height());
        cut.push_back(line.toStdString());
    });
    return cut;
}

}  // namespace test_support
