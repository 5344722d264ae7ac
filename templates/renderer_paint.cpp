/*
 * Draws report pages laid out in millimetres onto whatever device a QPainter is open on, and sends
 * them to a PDF, a printer or an image. Each of these ends in paint_page, which takes its scale
 * from the device's resolution, so the device has to be set up before painting begins. The PDF and
 * the printer get the whole list through paint_all, while an image holds one page. Failures that
 * are detected are thrown as render_error.
 */
#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

#include "runtime/files.h"
#include "runtime/qt_forms.h"
#include "templates/renderer.h"
#include "templates/renderer_qt.h"

namespace templates {

QFont qt_font(const text_font& f)
{
    // The face the forms stand in for Tahoma, also in a host that never set Qt up.
    QFont q(runtime::stand_in_face(qs(f.face)));
    // A size of zero or less falls back to 10 points. Sizes stay in points, so Qt scales the text
    // by the device's resolution as paint_page scales the frames.
    q.setPointSizeF(f.size > 0 ? f.size : 10);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strike_out);
    return q;
}

int qt_text_flags(const page_item& item)
{
    int flags = item.align == text_align::center  ? Qt::AlignHCenter
                : item.align == text_align::right ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    flags |= item.vertical_center ? Qt::AlignVCenter : Qt::AlignTop;
    // Character wrapping wins when both are set. With neither, lines break only where the text
    // itself has a line break.
    if (item.char_wrap) flags |= Qt::TextWrapAnywhere;
    else if (item.word_wrap) flags |= Qt::TextWordWrap;
    // Qt cuts text off at the rectangle unless told otherwise, so the flag is set for items that
    // may run over their frame.
    if (!item.clip) flags |= Qt::TextDontClip;
    return flags;
}

namespace {

// Takes red from bits 16 to 23, green from 8 to 15 and blue from the lowest eight; the top byte is
// ignored. 0xFF8000 gives 255, 128, 0.
QColor rgb(std::uint32_t c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Millimetres to the device's pixels.
struct scale {
    // Pixels per millimetre: at 600 dots per inch 600 / 25.4, about 23.62, so a 10 mm frame is
    // about 236 pixels wide.
    double k;
    QRectF rect(double l, double t, double w, double h) const { return {l * k, t * k, w * k, h * k}; }
    QRectF frame(const page_item& it) const { return rect(it.left, it.top, it.width, it.height); }
};

QPen pen_of(const page_item& it, const scale& s)
{
    // Callers test the style for Qt::NoPen, to skip a line or to leave out the inset of a shape.
    if (it.pen == pen_style::clear) return Qt::NoPen;
    QPen p(rgb(it.pen_color));
    // The width is in points: 1 point is 25.4 / 72 mm, about 8.33 pixels at 600 dots per inch. On
    // a coarse device a thin pen is raised to one pixel; 0.25 point at 96 dots per inch would be
    // only a third of one.
    p.setWidthF(std::max(it.pen_width * 25.4 / 72 * s.k, 1.0));
    p.setStyle(it.pen == pen_style::dot ? Qt::DotLine : it.pen == pen_style::dash ? Qt::DashLine : Qt::SolidLine);
    // Qt's default square cap would lengthen a line by half its width at both ends, past the
    // item's frame.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void draw_text(QPainter& p, const page_item& it, const scale& s)
{
    const QRectF r = s.frame(it);
    // Filled before the test for empty text, so an item without text still shows its coloured box.
    if (it.filled) p.fillRect(r, rgb(it.fill_color));
    if (it.text.empty()) return;
    p.setFont(qt_font(it.font));
    p.setPen(rgb(it.font.color));
    p.drawText(r, qt_text_flags(it), qs(it.text));
}

void draw_line(QPainter& p, const page_item& it, const scale& s)
{
    QPen pen = pen_of(it, s);
    if (pen.style() == Qt::NoPen) return;
    p.setPen(pen);
    // The stroke lies inside the frame, against its edge.
    const double half = pen.widthF() / 2;
    const QRectF r = s.frame(it);
    // The painter centres a stroke on its line, hence the shift by half the width. With a top edge
    // at 100 and a pen of 8 pixels the line runs at 104 and covers 100 to 108.
    switch (it.edge) {
    case line_edge::top: p.drawLine(QPointF(r.left(), r.top() + half), QPointF(r.right(), r.top() + half)); break;
    case line_edge::bottom: p.drawLine(QPointF(r.left(), r.bottom() - half), QPointF(r.right(), r.bottom() - half)); break;
    case line_edge::left: p.drawLine(QPointF(r.left() + half, r.top()), QPointF(r.left() + half, r.bottom())); break;
    case line_edge::right: p.drawLine(QPointF(r.right() - half, r.top()), QPointF(r.right() - half, r.bottom())); break;
    }
}

void draw_shape(QPainter& p, const page_item& it, const scale& s)
{
    QPen pen = pen_of(it, s);
    // The outline is inset by half its width to keep it within the frame. Without a pen there is
    // no inset and the fill reaches the frame's edges.
    const double half = pen.style() == Qt::NoPen ? 0 : pen.widthF() / 2;
    const QRectF r = s.frame(it).adjusted(half, half, -half, -half);
    p.setPen(pen);
    p.setBrush(it.filled ? QBrush(rgb(it.fill_color)) : QBrush(Qt::NoBrush));
    // The kind is tested first, so a corner radius has no effect on an ellipse.
    if (it.kind == item_kind::ellipse) p.drawEllipse(r);
    else if (it.corner_radius > 0) p.drawRoundedRect(r, it.corner_radius * s.k, it.corner_radius * s.k);
    else p.drawRect(r);
}

void draw_picture(QPainter& p, const page_item& it, const scale& s)
{
    const QImage img = QImage::fromData(reinterpret_cast<const uchar*>(it.picture.data()),
                                        static_cast<int>(it.picture.size()));
    // Data that Qt cannot decode gives a null image; the item is then left out and the rest of the
    // page still drawn.
    if (img.isNull()) return;
    // Saved and restored around the clip, which would otherwise cut off the items drawn after this
    // one.
    p.save();
    p.setClipRect(s.rect(it.clip_left, it.clip_top, it.clip_width, it.clip_height), Qt::IntersectClip);
    // The image is stretched to the frame whatever its proportions; the clip rectangle decides how
    // much of it shows.
    p.drawImage(s.frame(it), img);
    p.restore();
}

void draw_symbol(QPainter& p, const page_item& it, const scale& s)
{
    if (it.modules.empty() || it.modules[0].empty()) return;
    // The first row sets the number of columns, and so the module width, for all rows.
    const double cols = static_cast<double>(it.modules[0].size());
    const double rows = static_cast<double>(it.modules.size());
    const double mw = it.width / cols, mh = it.height / rows;
    QPainterPath path;
    for (std::size_t r = 0; r < it.modules.size(); ++r) {
        const std::string& row = it.modules[r];
        for (std::size_t c = 0; c < row.size();) {
            if (row[c] != '1') {
                ++c;
                continue;
            }
            // A run of set modules becomes one rectangle, which avoids faint seams between
            // neighbours when antialiasing. In a symbol 8 mm wide the row "1101" has modules of 2
            // mm and gives rectangles from 0 to 4 mm and from 6 to 8 mm.
            std::size_t e = c;
            while (e < row.size() && row[e] == '1') ++e;
            path.addRect(s.rect(it.left + static_cast<double>(c) * mw, it.top + static_cast<double>(r) * mh,
                                static_cast<double>(e - c) * mw, mh));
            c = e;
        }
    }
    // Under the path's default odd-even rule, places where two rectangles overlap would stay
    // empty.
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path, rgb(it.pen_color));
}

// Draws every page, each on a fresh page of the device; next_page starts the following one.
template <class NextPage>
void paint_all(QPainter& painter, const page_list& pages, NextPage next_page)
{
    for (int i = 0; i < pages.page_count(); ++i) {
        // The device has its first page once the painter has begun, so a new one is asked for only
        // between pages and no blank page follows the last.
        if (i > 0) next_page();
        paint_page(painter, pages.pages[static_cast<std::size_t>(i)]);
    }
}

QPageLayout paper_layout(const page_list& pages)
{
    // Without margins the painter's origin is the corner of the paper, from which the items are
    // measured.
    return QPageLayout(QPageSize(QSizeF(pages.paper_width, pages.paper_height), QPageSize::Millimeter),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void paint_page(QPainter& painter, const page& p)
{
    // One factor serves both axes, taken from the horizontal resolution.
    const scale s{painter.device()->logicalDpiX() / 25.4};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // List order is painting order: a later item covers an earlier one where they overlap.
    for (const auto& it : p.items) {
        switch (it.kind) {
        case item_kind::text: draw_text(painter, it, s); break;
        case item_kind::line: draw_line(painter, it, s); break;
        case item_kind::rectangle:
        case item_kind::ellipse: draw_shape(painter, it, s); break;
        case item_kind::picture: draw_picture(painter, it, s); break;
        case item_kind::symbol: draw_symbol(painter, it, s); break;
        }
    }
    painter.restore();
}

void write_pdf(const page_list& pages, const QString& file, const std::filesystem::path& base)
{
    // Made in memory and written as the program's own files are: no link at the name followed.
    QByteArray bytes;
    {
        // The block ends the painter, the writer and the buffer, in that order, before the bytes
        // are read below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(qs(pages.document_name));
        writer.setCreator(QStringLiteral("Varnel"));
        writer.setPageLayout(paper_layout(pages));
        QPainter painter;
        if (!painter.begin(&writer))
            throw render_error("the PDF file cannot be written: " + file.toStdString());
        paint_all(painter, pages, [&] { writer.newPage(); });
        // Ending the painter completes the document. A failure here throws before the file is
        // touched.
        if (!painter.end())
            throw render_error("the PDF file cannot be written: " + file.toStdString());
    }
    try {
        runtime::write_program_file(file.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), false, base);
    } catch (const std::exception& e) {
        throw render_error("the PDF file cannot be written: " + file.toStdString() + ": " + e.what());
    }
}

void print_pages(const page_list& pages, QPrinter& printer)
{
    // Puts the origin at the paper's corner instead of that of the printable area, to match the
    // item positions.
    printer.setFullPage(true);
    printer.setPageLayout(paper_layout(pages));
    // A name the caller has already given the print job is kept.
    if (printer.docName().isEmpty()) printer.setDocName(qs(pages.document_name));
    QPainter painter;
    if (!painter.begin(&printer)) throw render_error("the printer cannot be started");
    paint_all(painter, pages, [&] { printer.newPage(); });
    painter.end();
}

QImage page_image(const page_list& pages, int page_index, double dots_per_inch)
{
    if (page_index < 0 || page_index >= pages.page_count())
        throw render_error("the report has no page " + std::to_string(page_index + 1));
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(dots_per_inch > 0 && dots_per_inch <= 1200))
        throw render_error("a page image takes 1 to 1200 dots per inch");
    const double px_per_mm = dots_per_inch / 25.4;
    // A paper of 210 x 297 mm at 96 dots per inch gives 794 x 1123 pixels.
    QImage img(static_cast<int>(std::lround(pages.paper_width * px_per_mm)),
               static_cast<int>(std::lround(pages.paper_height * px_per_mm)), QImage::Format_RGB32);
    // paint_page reads its scale from these values, so they must be set before it runs; otherwise
    // the drawing would not match the pixel size.
    img.setDotsPerMeterX(static_cast<int>(std::lround(dots_per_inch / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dots_per_inch / 0.0254)));
    // A new QImage has undefined contents, and the items need not cover the whole page.
    img.fill(Qt::white);
    QPainter painter(&img);
    paint_page(painter, pages.pages[static_cast<std::size_t>(page_index)]);
    return img;
}

}  // namespace templates
