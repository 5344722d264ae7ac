/*
 * Shows a report in a dialog, one page at a time, as an image drawn at the current zoom. The
 * buttons lead to ShowPage or SetZoom, which clamp the value, store it and call Repaint to draw
 * the page anew. The window is fitted to its screen when built, when shown and when its frame
 * changes.
 */
#include "templates/renderer_preview.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "runtime/qt_forms.h"
#include "templates/renderer_qt.h"

namespace templates {

namespace {

// Shrinks a window whose frame does not fit the available area of its screen and brings the
// frame inside that area.
void fit_to_screen(QWidget& window)
{
    const QRect area = runtime::available_area(window);
    // A maximised window is the window system's to fit.
    if (area.isEmpty() || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // Widget sizes leave out the frame, so its margins come off first. An area of 1366 x 728 with
    // margins of 8 at the sides and bottom and 31 on top leaves 1350 x 689, and a 900 x 1000
    // window becomes 900 x 689.
    const QSize room = area.size().shrunkBy(runtime::frame_margins(window)).expandedTo(QSize(1, 1));
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room));
    runtime::keep_on_screen(window);
}

}  // namespace

report_preview::report_preview(page_list pages, QWidget* parent)
    : QDialog(parent), m_pages(std::move(pages))
{
    setWindowTitle(qs(m_pages.document_name));
    auto* bar = new QHBoxLayout;
    const auto button = [&](const char* text, void (report_preview::*slot)()) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(text));
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
    };
    button("|<", &report_preview::FirstPage);
    button("<", &report_preview::PriorPage);
    button(">", &report_preview::NextPage);
    button(">|", &report_preview::LastPage);
    button("100 %", &report_preview::Zoom100);
    button("Largura da página", &report_preview::ZoomPageWidth);
    m_status = new QLabel(this);
    bar->addWidget(m_status);
    bar->addStretch();

    m_view = new QLabel(this);
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    // The label grows to fill the view, which lets its alignment centre a small page; a larger
    // page scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll);
    resize(900, 1000);
    fit_to_screen(*this);
    runtime::on_frame_change(*this, [this] { fit_to_screen(*this); });
    // Comes last because it writes to both labels.
    Repaint();
}

void report_preview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fit_to_screen(*this);
}

void report_preview::ShowPage(int index)
{
    // With no pages this is 0 rather than -1, since std::clamp needs an upper bound not below the
    // lower.
    const int last = std::max(0, m_pages.page_count() - 1);
    m_page = std::clamp(index, 0, last);
    Repaint();
}

void report_preview::SetZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 4.0);  // 4: a page of some 60 MB
    Repaint();
}

void report_preview::ZoomPageWidth()
{
    // Without this the scroll area may not have its final width yet.
    layout()->activate();  // also before the window is first shown
    // Room for the page beside the vertical scroll bar a page taller than wide brings.
    const double room = std::max(1, m_scroll->width() - 2 * m_scroll->frameWidth() -
                                        m_scroll->verticalScrollBar()->sizeHint().width());
    // Paper 210 mm wide takes about 794 pixels at 100 %, so a room of 873 gives a zoom of about
    // 1.1.
    SetZoom(room / (m_pages.paper_width / 25.4 * 96));
}

void report_preview::Repaint()
{
    // page_image throws for any index into an empty list.
    if (m_pages.page_count() == 0) {
        m_image = QImage();
        m_view->clear();
        m_status->clear();
        return;
    }
    // 100 % is 96 dots per inch; the zoom limits give 9.6 to 384, within what page_image accepts.
    m_image = page_image(m_pages, m_page, 96 * m_zoom);
    m_view->setPixmap(QPixmap::fromImage(m_image));
    m_status->setText(QStringLiteral("%1 / %2").arg(m_page + 1).arg(m_pages.page_count()));
}

}  // namespace templates
