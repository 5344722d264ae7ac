/*
 * Turns a report component tree and its open data sets into pages of positioned items, in three
 * layers. band_layout turns one band into items measured from the band's own corner; layout runs a
 * report over its records and hands each finished band to a sink; page_builder is that sink for
 * the main report, and flow stacks the bands of a child report inside a sub-report. The layers
 * share the data sets' cursors, so a band shows whatever record is current when it is laid out,
 * and the order of cursor moves and band calls matters. Page numbers are filled in last, once the
 * page count is known.
 */
#include <zint.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/db/dataset.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "templates/renderer.h"
#include "templates/renderer_qt.h"

namespace templates {

namespace db = runtime::db;

namespace {

// Tolerance in millimetres for comparing heights and positions. Sums of doubles drift, so a band
// that exactly fills the page could otherwise seem too tall by a rounding error and be pushed to
// the next page.
constexpr double eps = 1e-6;

// ---------------------------------------------------------------- reading properties

const value* prop(const component& c, std::string_view name) { return c.find(name); }

// Accepts a value stored as an integer or as a floating number, since the definition text may hold
// either. A missing property or one of another kind gives the default instead of an error.
double number(const component& c, std::string_view name, double def)
{
    const value* v = prop(c, name);
    if (!v) return def;
    if (const auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(v)) return *d;
    return def;
}

// Lengths are stored in thousandths of a millimetre.
double mm(const component& c, std::string_view name, double def_mm = 0)
{
    // The default is scaled up first so that one division serves both cases: a stored 5000 gives 5
    // mm, and a default of 6.35 becomes 6350 and then 6.35 again.
    return number(c, name, def_mm * 1000) / 1000;
}

// A property that is absent or not a boolean gives the default, so each caller has to pass the
// value the component has when the property is not written.
bool flag(const component& c, std::string_view name, bool def)
{
    const value* v = prop(c, name);
    const auto* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? *b : def;
}

std::string text(const component& c, std::string_view name, std::string def = {})
{
    const value* v = prop(c, name);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : def;
}

// Reads bare names such as taCentered, which the parsed tree keeps as a different type from quoted
// strings. text() does not see them, nor does this see strings.
std::string ident(const component& c, std::string_view name, std::string def = {})
{
    const value* v = prop(c, name);
    const auto* s = v ? std::get_if<identifier>(v) : nullptr;
    return s ? s->name : def;
}

// Tests a set property such as Font.Style. The member must match exactly, case included; an absent
// set has no members.
bool has_member(const component& c, std::string_view name, std::string_view member)
{
    const value* v = prop(c, name);
    const auto* s = v ? std::get_if<set_value>(v) : nullptr;
    return s && std::find(s->members.begin(), s->members.end(), member) != s->members.end();
}

bool same_name(std::string_view a, std::string_view b) { return SameText(a, b); }

// The engine's colours: a name, or a number holding blue, green and red from the high byte down.
std::uint32_t color(const component& c, std::string_view name, std::uint32_t def)
{
    const value* v = prop(c, name);
    if (!v) return def;
    if (const auto* i = std::get_if<std::int64_t>(v)) {
        if (*i < 0) return def;  // a system colour
        const auto n = static_cast<std::uint32_t>(*i);
        // Swaps the outer bytes to get RGB: 0x00C08040 has red 0x40 in the low byte and blue 0xC0
        // in the third, and becomes 0x4080C0.
        return ((n & 0xFF) << 16) | (n & 0xFF00) | ((n >> 16) & 0xFF);
    }
    const auto* id = std::get_if<identifier>(v);
    if (!id) return def;
    static const struct {
        const char* name;
        std::uint32_t rgb;
    } names[] = {
        {"clBlack", 0x000000},  {"clMaroon", 0x800000}, {"clGreen", 0x008000},
        {"clOlive", 0x808000},  {"clNavy", 0x000080},   {"clPurple", 0x800080},
        {"clTeal", 0x008080},   {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
        {"clRed", 0xFF0000},    {"clLime", 0x00FF00},   {"clYellow", 0xFFFF00},
        {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},
        {"clWhite", 0xFFFFFF},  {"clWindowText", 0x000000}, {"clWindow", 0xFFFFFF},
        {"clBtnFace", 0xF0F0F0},
    };
    for (const auto& n : names)
        if (same_name(id->name, n.name)) return n.rgb;
    // A name outside the table is not an error; the item takes the colour its caller chose as
    // default.
    return def;
}

// The page list knows a single broken style besides dots, so the dash-dot variants become plain
// dashes. A style not listed here draws solid.
pen_style pen_of(const component& c)
{
    const std::string s = ident(c, "Pen.Style", "psSolid");
    if (s == "psClear") return pen_style::clear;
    if (s == "psDot") return pen_style::dot;
    if (s == "psDash" || s == "psDashDot" || s == "psDashDotDot") return pen_style::dash;
    return pen_style::solid;
}

// ---------------------------------------------------------------- component classes

// Report-level objects that print nothing. Code modules are never run.
bool is_silent_class(std::string_view c)
{
    // These are skipped only as direct children of a report. Other classes that read_report does
    // not know stop the layout.
    return c == "TraCodeModule" || c == "TppDesignLayers" || c == "TppParameterList";
}

// Stops the whole layout, because a document printed with a component silently left out could pass
// for complete.
[[noreturn]] void unsupported(const component& c)
{
    throw render_error("report component " + c.name + ": class " + c.class_name +
                       " is not supported by the renderer");
}

// ---------------------------------------------------------------- a report and its bands

struct group_def {
    // The pointers lead into the component tree. A header or footer that stays null is laid out as
    // an empty band, so callers need no check.
    const component* group = nullptr;
    const component* header = nullptr;
    const component* footer = nullptr;
};

// A flat view of a report's children that owns nothing: the component tree and the data sets must
// outlive it. Bands the report does not have stay null, which lay_out accepts.
struct report_def {
    const component* report = nullptr;
    db::dataset* data = nullptr;  // null: no pipeline, the detail prints once
    std::string pipeline;
    const component* title = nullptr;
    const component* header = nullptr;
    const component* column_header = nullptr;
    const component* detail = nullptr;
    const component* column_footer = nullptr;
    const component* summary = nullptr;
    const component* footer = nullptr;
    std::vector<group_def> groups;  // outermost first
};

// The name may be stored as a string or as a bare identifier; the string wins when both are there.
// An empty result means that the component names no pipeline.
std::string pipeline_name(const component& c)
{
    std::string name = text(c, "DataPipelineName");
    if (name.empty()) name = ident(c, "DataPipeline");
    return name;
}

// Throws for a pipeline that is missing or closed, so the code that receives the pointer can use
// it without testing for null again.
db::dataset* pipeline_data(const pipeline_set& data, const std::string& name, const component& who)
{
    db::dataset* d = data.find(name);
    if (!d)
        throw render_error("report component " + who.name + ": pipeline " + name +
                           " is not supplied");
    if (!d->Active())
        throw render_error("report component " + who.name + ": pipeline " + name +
                           " is not open");
    return d;
}

// Sorts the children of a report into their roles by class, without laying anything out. If a band
// class occurs twice, the later one replaces the earlier. It serves both the main report and child
// reports.
report_def read_report(const component& report, const pipeline_set& data)
{
    report_def r;
    r.report = &report;
    r.pipeline = pipeline_name(report);
    if (!r.pipeline.empty()) r.data = pipeline_data(data, r.pipeline, report);
    for (const auto& child : report.children) {
        const std::string& cls = child.class_name;
        if (cls == "TppTitleBand") r.title = &child;
        else if (cls == "TppHeaderBand") r.header = &child;
        else if (cls == "TppColumnHeaderBand") r.column_header = &child;
        else if (cls == "TppDetailBand") r.detail = &child;
        else if (cls == "TppColumnFooterBand") r.column_footer = &child;
        else if (cls == "TppSummaryBand") r.summary = &child;
        else if (cls == "TppFooterBand") r.footer = &child;
        else if (cls == "TppGroup") {
            // Sets only the group; header and footer start as null and are filled by the loop
            // below.
            group_def g{&child};
            for (const auto& b : child.children) {
                if (b.class_name == "TppGroupHeaderBand") g.header = &b;
                else if (b.class_name == "TppGroupFooterBand") g.footer = &b;
                else unsupported(b);
            }
            // Groups keep the order of the definition, and traverse relies on it: index 0 is the
            // outermost group.
            r.groups.push_back(g);
        } else if (!is_silent_class(cls)) {
            unsupported(child);
        }
    }
    return r;
}

// ---------------------------------------------------------------- field values

// The platform's FormatMaskText for masks stored without their literals: "mask;0;blank".
std::string format_mask_text(std::string_view edit_mask, std::string_view value)
{
    const QString whole = qs(std::string(edit_mask));
    QStringList fields;
    QString current;
    // Splits the mask at semicolons that are not escaped. An escaped character is copied together
    // with its backslash, so that the second pass over the pattern still sees it as a literal.
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (whole[i] == u'\\' && i + 1 < whole.size()) {
            current += whole[i];
            current += whole[++i];
        } else if (whole[i] == u';') {
            fields << current;
            current.clear();
        } else {
            current += whole[i];
        }
    }
    fields << current;
    const QString pattern = fields.value(0);
    // Only a second field of exactly "0" means that the value comes without its literals. A mask
    // with no second field counts as one whose value already holds them.
    const bool literals_saved = fields.size() < 2 || fields[1] != u"0";
    QString blank = QStringLiteral("_");
    // The first character of the third field fills empty slots. When that field is present but
    // empty, blank becomes an empty string and an unfilled slot prints nothing.
    if (fields.size() > 2) blank = fields[2].left(1);

    struct position {
        bool literal;
        QChar c;
        int case_mode;  // 1 upper, -1 lower
    };
    // The pattern broken down to one entry per printed character: either a literal or a slot for a
    // character of the value. Case marks and the exclamation mark leave no entry; they only change
    // how the slots are filled.
    std::vector<position> positions;
    bool blanks_first = false;
    int case_mode = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        switch (c.unicode()) {
        case u'!': blanks_first = true; break;
        case u'>': case_mode = 1; break;
        // "<" alone starts lower case, while the pair "<>" ends case conversion. The second
        // character must be consumed here, or the next turn would read it as the start of upper
        // case.
        case u'<':
            if (i + 1 < pattern.size() && pattern[i + 1] == u'>') {
                case_mode = 0;
                ++i;
            } else {
                case_mode = -1;
            }
            break;
        case u'\\':
            if (i + 1 < pattern.size()) positions.push_back({true, pattern[++i], 0});
            break;
        // Slots with different letters are treated alike below: each takes the next character of
        // the value without testing whether it is a digit or a letter.
        case u'0': case u'9': case u'#': case u'L': case u'l': case u'A': case u'a':
        case u'C': case u'c':
            positions.push_back({false, c, case_mode});
            break;
        case u'_': positions.push_back({true, u' ', 0}); break;
        case u':': positions.push_back({true, QChar(FormatSettings.TimeSeparator), 0}); break;
        case u'/': positions.push_back({true, QChar(FormatSettings.DateSeparator), 0}); break;
        default: positions.push_back({true, c, 0}); break;
        }
    }

    const QString v = qs(std::string(value));
    if (literals_saved) {
        // The value holds the literals too: it is shown as it is, cased by the mask.
        QString out;
        for (qsizetype i = 0; i < v.size(); ++i) {
            // Value and pattern run side by side here, one character to one position. Characters
            // past the end of the pattern are kept as they are.
            const int mode = i < static_cast<qsizetype>(positions.size()) ? positions[i].case_mode : 0;
            out += mode > 0 ? v[i].toUpper() : mode < 0 ? v[i].toLower() : v[i];
        }
        return out.toStdString();
    }
    const auto slot_count = static_cast<qsizetype>(
        std::count_if(positions.begin(), positions.end(), [](const position& p) { return !p.literal; }));
    // With "!" a short value is moved to the right end of the slots. For "!99999-999;0;_" and the
    // value "1234" there are 8 slots, so 4 are skipped and the result is "____1-234"; without "!"
    // it would be "1234_-___".
    qsizetype skip = blanks_first ? std::max<qsizetype>(0, slot_count - v.size()) : 0;
    qsizetype next = 0;
    QString out;
    // Walks the pattern, not the value, so the literals come out even when the value is short, and
    // characters beyond the last slot are dropped. "99.999;0;_" with "12345" gives "12.345".
    for (const auto& p : positions) {
        if (p.literal) {
            out += p.c;
        } else if (skip > 0) {
            --skip;
            out += blank;
        } else if (next < v.size()) {
            const QChar ch = v[next++];
            out += p.case_mode > 0 ? ch.toUpper() : p.case_mode < 0 ? ch.toLower() : ch;
        } else {
            out += blank;
        }
    }
    return out.toStdString();
}

// Chooses the formatter by the kind of the field, since one format property serves number formats,
// date formats and edit masks. A null field returns early and prints nothing, not even the
// literals of its mask.
std::string field_text(const db::field& f, const std::string& format)
{
    if (f.IsNull()) return {};
    const db::value_kind k = db::kind_of(f.DataType());
    // Without a format the field's own text is used, except for binary fields, whose bytes are not
    // printable.
    if (format.empty()) return k == db::value_kind::binary ? std::string() : f.AsString();
    switch (k) {
    case db::value_kind::integer:
    case db::value_kind::floating:
    case db::value_kind::decimal:
        return FormatFloat(format, f.AsFloat());
    case db::value_kind::date:
    case db::value_kind::time:
    case db::value_kind::date_time:
        return FormatDateTime(format, f.AsDateTime());
    case db::value_kind::text:
        return format_mask_text(format, f.AsString());
    default:
        return f.AsString();
    }
}

// Reduces line ends to the "\n" that page_item::text promises: "a\r\nb\rc" becomes "a\nb\nc". The
// "\n" after a "\r" has to be skipped, or one line end would count as two and a stretched memo
// would grow too tall.
std::string plain_lines(std::string s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------- measuring

// Text is measured at a fixed fine resolution, so that the page list does not depend on the
// device it is later drawn on.
constexpr double measure_dpi = 600;
// 600 / 25.4 is about 23.62 pixels per millimetre, so a frame 100 mm wide is measured as about
// 2362 pixels.
constexpr double measure_px_per_mm = measure_dpi / 25.4;

// Returns the height in millimetres that the text needs at the item's width and font. Font, width,
// text and wrapping must therefore be set on the item before the call.
double text_height(const page_item& it)
{
    // The image is never drawn on. It only carries the resolution that the font metrics use to
    // turn point sizes into pixels, and it is built once and kept.
    static const QImage reference = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(static_cast<int>(std::lround(measure_dpi / 0.0254)));
        img.setDotsPerMeterY(static_cast<int>(std::lround(measure_dpi / 0.0254)));
        return img;
    }();
    // The frame given to Qt is practically endless downwards, so the text is not limited by the
    // item's present height. Vertical alignment is masked out because it would place the text far
    // down in that frame.
    const QFontMetricsF fm(qt_font(it.font), &reference);
    const QRectF r = fm.boundingRect(QRectF(0, 0, it.width * measure_px_per_mm, 1e7),
                                     qt_text_flags(it) & ~(Qt::AlignVCenter | Qt::AlignBottom),
                                     qs(it.text));
    return r.height() / measure_px_per_mm;
}

// ---------------------------------------------------------------- laying out components

enum class page_var { none, page_no, page_count, page_set_desc };

// A page item with the facts that are needed only until it is on a page. put() moves the item
// alone into the page list, so the flags must have been used by then.
struct placed {
    page_item item;
    bool spans_band = false;       // ParentHeight: takes the band's final height
    bool grows_with_band = false;  // StretchWithParent
    bool splittable = false;       // a line or shape may be cut at a page break
    page_var var = page_var::none;
};

// A static band keeps its design height, so items may reach below this height. The next band
// starts at the height, not at the lowest item.
struct laid_band {
    double height = 0;
    std::vector<placed> items;  // relative to the band's top-left corner
};

// Frame and clip box have to move together; otherwise a picture would be cut against the place
// where it stood before.
void translate(page_item& it, double dx, double dy)
{
    it.left += dx;
    it.top += dy;
    it.clip_left += dx;
    it.clip_top += dy;
}

// Lowest edge of the items, or 0 when there are none. With all set to false, items that follow the
// band's height are left out, because their height is itself derived from the result.
double bottom_of(const std::vector<placed>& items, bool all)
{
    double b = 0;
    for (const auto& p : items)
        if (all || (!p.spans_band && !p.grows_with_band))
            b = std::max(b, p.item.top + p.item.height);
    return b;
}

class layout;

// Made for a single band and then dropped. It holds references to the layout and the report
// definition, so both must live longer; the report supplies the data set for fields that name no
// pipeline of their own.
class band_layout {
public:
    band_layout(layout& owner, const report_def& report, double width)
        : m_owner(owner), m_report(report), m_width(width)
    {
    }
    laid_band lay_out(const component* band);
    void components(const component& parent, double width, std::vector<placed>& out,
                    bool in_band);

private:
    void frame(const component& c, page_item& it, double parent_width, placed& p, bool in_band);
    void text_component(const component& c, double parent_width, std::vector<placed>& out,
                        bool in_band);
    void shape(const component& c, double parent_width, std::vector<placed>& out, bool in_band);
    void line(const component& c, double parent_width, std::vector<placed>& out, bool in_band);
    void picture(const component& c, double parent_width, std::vector<placed>& out);
    void symbol(const component& c, double parent_width, std::vector<placed>& out, bool two_d);
    void region(const component& c, double parent_width, std::vector<placed>& out);
    void sub_report(const component& c, double parent_width, std::vector<placed>& out);
    const db::field* bound_field(const component& c);

    // Gives access to the pipelines and the nesting count, and lays out the child reports of
    // sub-reports. The calls run both ways: layout creates a band_layout, which calls back into
    // layout.
    layout& m_owner;
    const report_def& m_report;
    double m_width;
};

// Lays out one report or child report: its bands in print order, each handed to the sink.
class layout {
public:
    explicit layout(const pipeline_set& data) : m_data(data) {}
    const pipeline_set& data() const { return m_data; }

    laid_band band(const report_def& r, const component* b, double width)
    {
        return band_layout(*this, r, width).lay_out(b);
    }

    // Title, groups and details over the records, summary; the sink places each band.
    void traverse(const report_def& r, double width, const std::function<void(laid_band)>& sink);

    // A child report printed in place: every band below the one before.
    laid_band flow(const report_def& r, double width);

    std::string break_value(const report_def& r, const group_def& g);

    // Regions and sub-reports inside each other, counted so that a hostile template cannot
    // exhaust the stack.
    class nesting {
    public:
        // Counts one level for as long as the guard lives. Regions and sub-reports share the
        // count, because both lead back into components(): a region in a sub-report in a region
        // makes three levels.
        nesting(layout& l, const component& c) : m_layout(l)
        {
            if (++m_layout.m_depth > max_depth)
                throw render_error("report component " + c.name + ": nested more than " +
                                   std::to_string(max_depth) + " levels deep");
        }
        // Gives the level back when the component is done, so components side by side do not add
        // up; only real nesting does.
        ~nesting() { --m_layout.m_depth; }
        // A copy would lower the count a second time when it is destroyed.
        nesting(const nesting&) = delete;
        nesting& operator=(const nesting&) = delete;

    private:
        layout& m_layout;
    };

private:
    static constexpr int max_depth = 32;
    const pipeline_set& m_data;
    int m_depth = 0;
    // Acts as a stack, outermost first. Entries are compared by data set address, so two pipeline
    // names for the same data set count as one traversal.
    std::vector<db::dataset*> m_traversing;  // pipelines of the enclosing reports
};

// Fills in the position that all components share. The flags it leaves in p are resolved later by
// lay_out, when the height of the band is known.
void band_layout::frame(const component& c, page_item& it, double parent_width, placed& p,
                        bool in_band)
{
    it.component = text(c, "UserName", c.name);
    it.left = mm(c, "mmLeft");
    it.top = mm(c, "mmTop");
    it.width = mm(c, "mmWidth");
    it.height = mm(c, "mmHeight");
    // Overrides the stored left edge as well as the width; keeping the old left would push the
    // item past the right side of its parent.
    if (flag(c, "ParentWidth", false)) {
        it.left = 0;
        it.width = parent_width;
    }
    // Both height rules apply only directly in a band. Inside a region in_band is false, and the
    // component keeps its own top and height.
    if (in_band && flag(c, "ParentHeight", false)) {
        it.top = 0;
        p.spans_band = true;
    }
    if (in_band && flag(c, "StretchWithParent", false)) p.grows_with_band = true;
    // The clip box starts out equal to the frame. Pictures later change the frame to the size of
    // the drawn image and rely on the clip box still being the component's area.
    it.clip_left = it.left;
    it.clip_top = it.top;
    it.clip_width = it.width;
    it.clip_height = it.height;
}

// Finds the field a component shows. The report's data set is used when ParentDataPipeline is set,
// even if the component names a pipeline, and also when it names none. The result is null without
// data or on an empty set, and callers then print no value.
const db::field* band_layout::bound_field(const component& c)
{
    db::dataset* d = m_report.data;
    if (!flag(c, "ParentDataPipeline", false)) {
        const std::string name = pipeline_name(c);
        if (!name.empty()) d = pipeline_data(m_owner.data(), name, c);
    }
    if (!d || d->IsEmpty()) return nullptr;
    // A field the data set lacks prints nothing, as in the engine the templates come from.
    return d->FindField(text(c, "DataField"));
}

void band_layout::text_component(const component& c, double parent_width,
                                 std::vector<placed>& out, bool in_band)
{
    placed p;
    page_item& it = p.item;
    it.kind = item_kind::text;
    frame(c, it, parent_width, p, in_band);
    it.font.face = text(c, "Font.Name", "Arial");
    it.font.size = number(c, "Font.Size", 10);
    it.font.bold = has_member(c, "Font.Style", "fsBold");
    it.font.italic = has_member(c, "Font.Style", "fsItalic");
    it.font.underline = has_member(c, "Font.Style", "fsUnderline");
    it.font.strike_out = has_member(c, "Font.Style", "fsStrikeOut");
    it.font.color = color(c, "Font.Color", 0x000000);
    const std::string a = ident(c, "TextAlignment", "taLeftJustified");
    it.align = a == "taCentered" ? text_align::center
               : a == "taRightJustified" ? text_align::right : text_align::left;
    it.vertical_center = ident(c, "VerticalAlignment") == "avCenter";
    it.filled = !flag(c, "Transparent", false);
    it.fill_color = color(c, "Color", 0xFFFFFF);

    const std::string& cls = c.class_name;
    const bool memo = cls == "TppDBMemo";
    // Memos wrap whatever their WordWrap property says; character wrapping exists for memos only.
    it.word_wrap = memo || flag(c, "WordWrap", false);
    it.char_wrap = memo && flag(c, "CharWrap", false);
    // Labels size themselves to their text unless told otherwise, so by default they may run
    // beyond the frame. The other text classes are clipped by default.
    it.clip = !flag(c, "AutoSize", cls == "TppLabel");
    if (cls == "TppLabel") {
        it.text = text(c, "Caption");
    } else if (cls == "TppSystemVariable") {
        const std::string v = ident(c, "VarType", "vtDate");
        // Page numbers are not known yet, so the item goes out with empty text and a mark that
        // resolve_page_variables uses later. Other variable types leave both mark and text empty.
        p.var = v == "vtPageNo" ? page_var::page_no
                : v == "vtPageCount" ? page_var::page_count
                : v == "vtPageSetDesc" ? page_var::page_set_desc : page_var::none;
    } else if (const db::field* f = bound_field(c)) {
        // A display format on a memo is ignored; memos show the plain text of the field.
        it.text = field_text(*f, memo ? std::string() : text(c, "DisplayFormat"));
    }
    it.text = plain_lines(std::move(it.text));
    // The memo only grows: with a design height of 4 mm, a minimum of 5 and text that needs 9.2 it
    // becomes 9.2 mm high. Line ends must already be normalised, since the height is measured from
    // the final text.
    if (memo && flag(c, "Stretch", false))
        it.height = std::max({it.height, text_height(it), mm(c, "mmMinHeight")});
    // The clip box has to follow the new height, or the added lines would be cut off.
    it.clip_height = it.height;
    out.push_back(std::move(p));
}

void band_layout::shape(const component& c, double parent_width, std::vector<placed>& out,
                        bool in_band)
{
    placed p;
    page_item& it = p.item;
    frame(c, it, parent_width, p, in_band);
    const std::string s = ident(c, "Shape", "stRectangle");
    it.kind = s == "stEllipse" || s == "stCircle" ? item_kind::ellipse : item_kind::rectangle;
    // Equal-sided shapes use the shorter side and are centred in the frame: 30 by 20 mm gives a
    // side of 20, moved 5 mm to the right.
    if (s == "stSquare" || s == "stCircle" || s == "stRoundSquare") {
        const double side = std::min(it.width, it.height);
        it.left += (it.width - side) / 2;
        it.top += (it.height - side) / 2;
        it.width = it.height = side;
    }
    if (s == "stRoundRect" || s == "stRoundSquare")
        it.corner_radius = std::min(it.width, it.height) / 8;
    it.filled = ident(c, "Brush.Style", "bsSolid") != "bsClear";
    it.fill_color = color(c, "Brush.Color", 0xFFFFFF);
    it.pen = pen_of(c);
    it.pen_color = color(c, "Pen.Color", 0x000000);
    // A screen pixel at 96 dots per inch is 0.75 points, so a pen of 2 pixels becomes 1.5 points.
    it.pen_width = number(c, "Pen.Width", 1) * 0.75;  // pixels of the screen the engine drew on
    p.splittable = true;
    out.push_back(std::move(p));
}

void band_layout::line(const component& c, double parent_width, std::vector<placed>& out,
                       bool in_band)
{
    placed p;
    page_item& it = p.item;
    it.kind = item_kind::line;
    frame(c, it, parent_width, p, in_band);
    const std::string pos = ident(c, "Position", "lpTop");
    it.edge = pos == "lpLeft" ? line_edge::left
              : pos == "lpRight" ? line_edge::right
              : pos == "lpBottom" ? line_edge::bottom : line_edge::top;
    it.pen = pen_of(c);
    it.pen_color = color(c, "Pen.Color", 0x000000);
    // Weight is already in points and is not scaled, unlike the pen width of a shape.
    it.pen_width = number(c, "Weight", 0.75);
    p.splittable = true;
    out.push_back(std::move(p));
}

// Picture.Data: the graphic's class as a length-prefixed string, then the image file (a
// bitmap's file may follow a four-byte length).
std::pair<std::string, QImage> picture_file(const std::string& data)
{
    if (data.empty()) return {};
    // The first byte is the length of the class name: with 7 there, the file starts at offset 8.
    // It is read as unsigned so that a length above 127 does not turn negative.
    const auto n = static_cast<unsigned char>(data[0]);
    if (data.size() < 1u + n) return {};
    std::string file = data.substr(1u + n);
    QImage img = QImage::fromData(reinterpret_cast<const uchar*>(file.data()),
                                  static_cast<int>(file.size()));
    // Tries the bytes as they are first and drops four of them only if that fails, so formats
    // without the length field are not damaged. The returned bytes are the ones that were decoded.
    if (img.isNull() && file.size() > 4) {
        file = file.substr(4);
        img = QImage::fromData(reinterpret_cast<const uchar*>(file.data()),
                               static_cast<int>(file.size()));
    }
    return {std::move(file), std::move(img)};
}

void band_layout::picture(const component& c, double parent_width, std::vector<placed>& out)
{
    const value* v = prop(c, "Picture.Data");
    const auto* data = v ? std::get_if<binary_value>(v) : nullptr;
    if (!data || data->bytes.empty()) return;  // an empty picture prints nothing
    auto [file, img] = picture_file(data->bytes);
    if (img.isNull())
        throw render_error("report component " + c.name + ": the picture cannot be read");

    placed p;
    page_item& it = p.item;
    it.kind = item_kind::picture;
    frame(c, it, parent_width, p, false);
    it.picture = std::move(file);
    // Remembers the component's frame, because the item's width and height are replaced below by
    // those of the drawn image.
    const double fw = it.width, fh = it.height;
    // The engine drew pictures at screen resolution.
    double w = img.width() * 25.4 / 96, h = img.height() * 25.4 / 96;
    if (flag(c, "Stretch", false)) {
        if (flag(c, "MaintainAspectRatio", true) && w > 0 && h > 0) {
            // The smaller ratio makes the whole image fit. An image of 50.8 by 25.4 mm in a frame
            // of 20 by 20 has ratios of about 0.394 and 0.787, and is drawn 20 by 10 mm.
            const double k = std::min(fw / w, fh / h);
            w *= k;
            h *= k;
        } else {
            w = fw;
            h = fh;
        }
    }
    const std::string ah = ident(c, "AlignHorizontal", "ahLeft");
    const std::string av = ident(c, "AlignVertical", "avTop");
    // An image larger than its frame gives a negative offset here. It then sticks out on the sides
    // the alignment leaves, and the unchanged clip box cuts it to the frame.
    it.left += ah == "ahCenter" ? (fw - w) / 2 : ah == "ahRight" ? fw - w : 0;
    it.top += av == "avCenter" ? (fh - h) / 2 : av == "avBottom" ? fh - h : 0;
    it.width = w;
    it.height = h;
    out.push_back(std::move(p));
}

// Encodes the bound field and fits the modules into the frame. The work has two branches:
// two-dimensional symbols shrink in both directions and keep a quiet zone, linear ones shrink in
// width only and may carry a text line.
void band_layout::symbol(const component& c, double parent_width, std::vector<placed>& out,
                         bool two_d)
{
    const std::string type = ident(c, "BarCodeType", two_d ? "bcQRCode" : "bcCode128");
    int symbology = 0;
    if (!two_d && type == "bcCode128") symbology = BARCODE_CODE128;
    else if (two_d && type == "bcQRCode") symbology = BARCODE_QRCODE;
    else
        throw render_error("report component " + c.name + ": bar code type " + type +
                           " is not supported by the renderer");
    const db::field* f = bound_field(c);
    const std::string data = f ? f->AsString() : std::string();
    if (data.empty()) return;  // nothing to encode, nothing printed

    placed p;
    page_item& it = p.item;
    it.kind = item_kind::symbol;
    frame(c, it, parent_width, p, false);
    it.symbology = symbology;
    it.symbol_data = data;
    it.pen_color = color(c, two_d ? "Color" : "BarColor", 0x000000);
    // encode_symbol does not know the component, so its error is thrown again with the name in
    // front.
    try {
        it.modules = encode_symbol(symbology, data);
    } catch (const render_error& e) {
        throw render_error("report component " + c.name + ": " + e.what());
    }
    const double cols = static_cast<double>(it.modules.empty() ? 0 : it.modules[0].size());
    const double rows = static_cast<double>(it.modules.size());
    // Both branches below divide by the number of columns.
    if (cols <= 0) return;
    const double fw = it.width, fh = it.height;
    double w = 0, h = 0, dx = 0, dy = 0;
    if (two_d) {
        const double quiet = mm(c, "QRCodeSettings.mmQuietZone", 1.059);
        double module = mm(c, "QRCodeSettings.mmModuleSize", 1.059);
        const double room = std::max(0.0, std::min(fw, fh) - 2 * quiet);
        // AutoScale fits the symbol to the room, larger or smaller; without it the symbol only
        // shrinks. In a 25 mm frame with quiet zones of 1.059 mm the room is 22.882 mm; 29 modules
        // of 1.059 mm need 30.711, so the module becomes about 0.789 mm.
        if (flag(c, "AutoScale", false) || std::max(cols, rows) * module > room)
            module = room / std::max(cols, rows);
        w = cols * module;
        h = rows * module;
        dx = dy = quiet;
    } else {
        double module = mm(c, "mmBarWidth", 0.254);
        // Bars are narrowed only when they would not fit: 123 modules of 0.254 mm take 31.24 mm,
        // so in a 30 mm frame each becomes about 0.244 mm wide.
        if (cols * module > fw) module = fw / cols;
        w = cols * module;
        h = fh;
        if (flag(c, "PrintHumanReadable", true)) {
            placed t;
            t.item.kind = item_kind::text;
            t.item.component = it.component;
            t.item.text = data;
            t.item.font.face = text(c, "Font.Name", "Courier New");
            t.item.font.size = number(c, "Font.Size", 8);
            t.item.width = fw;
            // The readable line takes the height it needs at the bottom of the frame, never more
            // than the whole frame, and the bars get the rest. The width is set just before,
            // because text_height depends on it.
            const double th = std::min(fh, text_height(t.item));
            t.item.left = t.item.clip_left = it.left;
            t.item.top = t.item.clip_top = it.top + fh - th;
            t.item.height = t.item.clip_height = th;
            t.item.clip_width = fw;
            t.item.align = text_align::center;
            h = fh - th;
            out.push_back(std::move(t));
        }
        const std::string a = ident(c, "AlignBarCode", "ahLeft");
        // Only the bars are aligned this way. The readable line spans the whole frame and stays
        // centred in it.
        dx = a == "ahCenter" ? (fw - w) / 2 : a == "ahRight" ? fw - w : 0;
    }
    it.left += dx;
    it.top += dy;
    it.width = w;
    it.height = h;
    out.push_back(std::move(p));
}

// A region adds its own rectangle and then what it holds. The children are laid out first, because
// their extent can decide the height of the region.
void band_layout::region(const component& c, double parent_width, std::vector<placed>& out)
{
    const layout::nesting guard(m_owner, c);
    placed p;
    page_item& it = p.item;
    it.kind = item_kind::rectangle;
    frame(c, it, parent_width, p, false);
    // What a region holds stands where the band puts it, as in the engine's own templates.
    std::vector<placed> inner;
    components(c, it.width, inner, false);
    // The children are measured from the band's top, so the region's own top is taken off: with
    // the region at 10 mm and its lowest child ending at 45, the height becomes at least 35.
    if (flag(c, "Stretch", false))
        it.height = std::max(it.height, bottom_of(inner, true) - it.top);
    it.filled = !flag(c, "Transparent", false) && ident(c, "Brush.Style", "bsSolid") != "bsClear";
    it.fill_color = color(c, "Brush.Color", 0xFFFFFF);
    it.pen = pen_of(c);
    it.pen_color = color(c, "Pen.Color", 0x000000);
    it.pen_width = number(c, "Pen.Width", 1) * 0.75;
    out.push_back(std::move(p));  // also when it draws nothing: its frame holds band space
    // Added after the region's rectangle, since the list is in drawing order and a filled region
    // would otherwise cover its contents.
    for (auto& i : inner) out.push_back(std::move(i));
}

// Prints child reports in place and adds only their items. The component's own frame gives
// position and width; its stored height is not used, so a dynamic band around it follows the real
// length of the content.
void band_layout::sub_report(const component& c, double parent_width, std::vector<placed>& out)
{
    const layout::nesting guard(m_owner, c);
    placed p;
    frame(c, p.item, parent_width, p, false);
    for (const auto& child : c.children) {
        if (child.class_name != "TppChildReport") unsupported(child);
        const report_def r = read_report(child, m_owner.data());
        laid_band b = m_owner.flow(r, p.item.width);
        for (auto& i : b.items) {
            // flow returns positions measured from the top of the child report; this moves them
            // into the coordinates of the enclosing band.
            translate(i.item, p.item.left, p.item.top);
            out.push_back(std::move(i));
        }
    }
}

void band_layout::components(const component& parent, double width, std::vector<placed>& out,
                             bool in_band)
{
    for (const auto& c : parent.children) {
        const std::string& cls = c.class_name;
        const bool known = cls == "TppLabel" || cls == "TppDBText" || cls == "TppDBMemo" ||
                           cls == "TppSystemVariable" || cls == "TppShape" || cls == "TppLine" ||
                           cls == "TppImage" || cls == "TppDBBarCode" || cls == "TppDB2DBarCode" ||
                           cls == "TppRegion" || cls == "TppSubReport";
        // Comes before the visibility test, so an unsupported component is reported even when it
        // is hidden.
        if (!known) unsupported(c);
        if (!flag(c, "Visible", true)) continue;
        if (cls == "TppShape") shape(c, width, out, in_band);
        else if (cls == "TppLine") line(c, width, out, in_band);
        else if (cls == "TppImage") picture(c, width, out);
        else if (cls == "TppDBBarCode") symbol(c, width, out, false);
        else if (cls == "TppDB2DBarCode") symbol(c, width, out, true);
        else if (cls == "TppRegion") region(c, width, out);
        else if (cls == "TppSubReport") sub_report(c, width, out);
        else text_component(c, width, out, in_band);
    }
}

// Works in two passes: the components are laid out first, then the band's height is settled, and
// only then can items that follow this height get theirs.
laid_band band_layout::lay_out(const component* band)
{
    laid_band b;
    if (!band || !flag(*band, "Visible", true)) return b;
    const double design = mm(*band, "mmHeight");
    components(*band, m_width, b.items, true);
    const bool dynamic = ident(*band, "PrintHeight", "phStatic") == "phDynamic";
    // When every item takes its height from the band, nothing is left to measure, and the design
    // height is used even for a dynamic band.
    const bool any = std::any_of(b.items.begin(), b.items.end(),
                                 [](const placed& p) { return !p.spans_band && !p.grows_with_band; });
    // A dynamic band takes the height of what it holds, shrinking or growing.
    b.height = std::max(0.0, dynamic && any ? bottom_of(b.items, false) + mm(*band, "mmBottomOffset")
                                            : design);
    // With a design height of 10 mm and a final height of 16, a stretching item gains 6 mm. If the
    // band shrinks, such an item keeps its height, while one that spans the band takes the new
    // height exactly.
    for (auto& p : b.items) {
        if (p.spans_band) p.item.height = b.height;
        else if (p.grows_with_band) p.item.height += std::max(0.0, b.height - design);
        // Grown items need a larger clip box. The maximum keeps the box of a picture that is
        // smaller than its frame.
        p.item.clip_height = std::max(p.item.clip_height, p.item.height);
    }
    return b;
}

// ---------------------------------------------------------------- traversal

std::string layout::break_value(const report_def& r, const group_def& g)
{
    // Depending on BreakType this is the name of a field or of a component in the report.
    const std::string name = text(*g.group, "BreakName");
    if (ident(*g.group, "BreakType", "btDataField") == "btCustomField") {
        // The text the named component shows for the current record.
        std::function<const component*(const component&)> find = [&](const component& c) -> const component* {
            if (c.name == name) return &c;
            for (const auto& ch : c.children)
                if (const component* f = find(ch)) return f;
            return nullptr;
        };
        const component* c = find(*r.report);
        // A constant value never changes, so such a group opens at the first record and closes at
        // the end.
        if (!c) return {};
        if (c->class_name == "TppLabel") return text(*c, "Caption");
        // Lays the component out alone and takes its text, so the group breaks on what is shown: a
        // date displayed as month and year breaks once a month. The width of 0 does no harm, since
        // only the text is read.
        band_layout bl(*this, r, 0);
        std::vector<placed> out;
        component holder;
        holder.children.push_back(*c);
        bl.components(holder, 0, out, false);
        return out.empty() ? std::string() : out.front().item.text;
    }
    if (!r.data || r.data->IsEmpty()) return {};
    const db::field* f = r.data->FindField(name);
    return f ? f->AsString() : std::string();
}

// Sends the bands to the sink in print order and knows nothing about pages. It moves the report's
// cursor, and each band is laid out just before it is handed over, while the cursor is on the
// record it shows.
void layout::traverse(const report_def& r, double width, const std::function<void(laid_band)>& sink)
{
    sink(band(r, r.title, width));
    // The break values of the previous record, one for each group.
    std::vector<std::string> keys(r.groups.size());
    bool first = true;
    const auto group_footers = [&](std::size_t from) {
        // Closes groups from the innermost outwards: with 3 groups and from at 1, it prints footer
        // 2 and then footer 1.
        for (std::size_t g = r.groups.size(); g-- > from;) sink(band(r, r.groups[g].footer, width));
    };
    const auto record = [&] {
        std::size_t from = r.groups.size();
        std::vector<std::string> now(r.groups.size());
        // All values are read before the cursor can move back for the footers.
        for (std::size_t g = 0; g < r.groups.size(); ++g) now[g] = break_value(r, r.groups[g]);
        // Finds the outermost group that changed. Groups inside it restart too, even with equal
        // values: going from (A, 1) to (B, 1) closes and opens both.
        for (std::size_t g = 0; g < r.groups.size(); ++g)
            if (first || now[g] != keys[g]) {
                from = g;
                break;
            }
        // Only a second record can get here, and only a report going through its own data set has
        // one, so r.data is not null. Next must undo Prior before the headers and the detail are
        // laid out.
        if (!first && from < r.groups.size()) {
            // Footers show the record that closes their group.
            r.data->Prior();
            group_footers(from);
            r.data->Next();
        }
        for (std::size_t g = from; g < r.groups.size(); ++g) sink(band(r, r.groups[g].header, width));
        keys = std::move(now);
        first = false;
        sink(band(r, r.detail, width));
    };
    // A child report over a pipeline its parent is going through prints the current record
    // only: going through it again would move the parent's cursor.
    if (!r.data ||
        std::find(m_traversing.begin(), m_traversing.end(), r.data) != m_traversing.end()) {
        record();
    } else {
        // Marked as being traversed for the whole loop, so that child reports inside its bands can
        // recognise the data set.
        m_traversing.push_back(r.data);
        // An empty data set prints no groups and no detail, only title and summary. A child report
        // over another data set starts again at its first record each time its parent prints it.
        for (r.data->First(); !r.data->Eof(); r.data->Next()) record();
        m_traversing.pop_back();
    }
    // Closes the groups still open after the last record. If no record was printed, none was
    // opened.
    if (!first) group_footers(0);
    sink(band(r, r.summary, width));
}

// Lays a child report out as one tall band without pages, so its header and footer print once,
// around the records. The page breaks come later, when the enclosing band is placed.
laid_band layout::flow(const report_def& r, double width)
{
    laid_band out;
    const auto append = [&](laid_band b) {
        for (auto& p : b.items) {
            // Moves the band below those already collected: after bands of 10 and 5 mm, the items
            // of the third move down by 15.
            translate(p.item, 0, out.height);
            // These heights are settled by the child's own band. Left set, the flags would make
            // the enclosing band resize the items again to its own height.
            p.spans_band = p.grows_with_band = false;
            out.items.push_back(std::move(p));
        }
        out.height += b.height;
    };
    append(band(r, r.header, width));
    traverse(r, width, append);
    append(band(r, r.footer, width));
    return out;
}

// ---------------------------------------------------------------- pages

class page_builder {
public:
    page_builder(layout& l, const report_def& r) : m_layout(l), m_report(r)
    {
        const component& c = *r.report;
        m_list.paper_width = mm(c, "PrinterSetup.mmPaperWidth", 210);
        m_list.paper_height = mm(c, "PrinterSetup.mmPaperHeight", 297);
        // Swaps only when the stored size is upright: 210 by 297 becomes 297 by 210, and paper
        // stored as wide already stays so.
        if (ident(c, "PrinterSetup.Orientation") == "poLandscape" &&
            m_list.paper_width < m_list.paper_height)
            std::swap(m_list.paper_width, m_list.paper_height);
        m_list.document_name = text(c, "PrinterSetup.DocumentName", "Report");
        m_left = mm(c, "PrinterSetup.mmMarginLeft", 6.35);
        m_top = mm(c, "PrinterSetup.mmMarginTop", 6.35);
        // A position measured from the top of the paper, not a margin: 297 mm with a margin of
        // 6.35 gives 290.65.
        m_bottom = m_list.paper_height - mm(c, "PrinterSetup.mmMarginBottom", 6.35);
        m_width = m_list.paper_width - m_left - mm(c, "PrinterSetup.mmMarginRight", 6.35);
        if (m_width <= 0 || m_bottom <= m_top)
            throw render_error("report " + c.name + ": the margins leave no room on the paper");
    }

    // The steps depend on their order: the first page must exist before traverse sends bands, and
    // page counts are final only after the last page is finished. It moves the list out, so a
    // builder can run only once.
    page_list run()
    {
        // The first page's header shows the first record.
        if (m_report.data) m_report.data->First();
        start_page();
        m_layout.traverse(m_report, m_width, [this](laid_band b) { add(std::move(b)); });
        finish_page();
        resolve_page_variables();
        return std::move(m_list);
    }

private:
    // The design height of a band, 0 if it is absent or hidden. The space for footers has to be
    // reserved at the start of a page, before they are laid out.
    double band_height(const component* b) const
    {
        return b && flag(*b, "Visible", true) ? mm(*b, "mmHeight") : 0;
    }

    void put(std::vector<placed>& items, double y)
    {
        auto& pg = m_list.pages.back();
        for (auto& p : items) {
            translate(p.item, m_left, y);
            // Notes the index the item is about to get, so this must come before the push. Indexes
            // are kept instead of pointers because the vectors move their items as they grow.
            if (p.var != page_var::none)
                m_vars.push_back({m_list.pages.size() - 1, pg.items.size(), p.var});
            pg.items.push_back(std::move(p.item));
        }
    }

    void start_page()
    {
        // Far beyond any fiscal document: a template whose lengths run away stops here.
        if (m_list.page_count() >= max_pages)
            throw render_error("report " + m_report.report->name + ": more than " +
                               std::to_string(max_pages) + " pages");
        m_list.pages.emplace_back();
        laid_band h = m_layout.band(m_report, m_report.header, m_width);
        put(h.items, m_top);
        m_y = m_top + h.height;
        // Bands from traverse must end above this line. With the bottom at 290.65 mm, a footer of
        // 20 and a column footer of 5, it lies at 265.65.
        m_body_bottom = m_bottom - band_height(m_report.footer) - band_height(m_report.column_footer);
        // Page and column headers do not count as body. If they did, a band too tall for any page
        // would ask for a new page again and again instead of being split.
        m_has_body = false;
        laid_band ch = m_layout.band(m_report, m_report.column_header, m_width);
        put(ch.items, m_y);
        m_y += ch.height;
    }

    void finish_page()
    {
        laid_band cf = m_layout.band(m_report, m_report.column_footer, m_width);
        // The column footer follows directly after the last body band, while the page footer below
        // stands at a fixed place at the bottom.
        put(cf.items, m_y);
        laid_band f = m_layout.band(m_report, m_report.footer, m_width);
        put(f.items, m_bottom - band_height(m_report.footer));
    }

    void new_page()
    {
        finish_page();
        start_page();
    }

    // Places one band, on this page if it fits, else on a fresh one, and in pieces if even a page
    // without body is too short.
    void add(laid_band b)
    {
        // Absent and hidden bands arrive as empty ones. They must not mark the page as having a
        // body.
        if (b.items.empty() && b.height <= eps) return;
        for (;;) {
            const double room = m_body_bottom - m_y;
            if (b.height <= room + eps) {
                put(b.items, m_y);
                m_y += b.height;
                m_has_body = true;
                return;
            }
            // A band of 60 mm with 40 left goes whole to the next page. It is split only if it
            // also fails to fit there, where no other body band takes up room.
            if (m_has_body) {
                new_page();
                continue;
            }
            split(b, std::max(room, 0.0));
        }
    }

    // A band taller than an empty page: what ends above the cut stays, the rest goes on the
    // next page, starting with the highest item that did not fit.
    void split(laid_band& b, double cut)
    {
        // With no room at all every new page would be the same, and the band would never get
        // shorter.
        if (cut <= eps)
            throw render_error("report " + m_report.report->name +
                               ": header and footer leave no room on the page");
        std::vector<placed> stay, rest, spans;
        for (auto& p : b.items) {
            // Lines and shapes that follow the band's height are set aside, because they are cut
            // at the break and must not decide where it falls.
            if (p.splittable && (p.spans_band || p.grows_with_band)) spans.push_back(std::move(p));
            else if (p.item.top + p.item.height <= cut + eps) stay.push_back(std::move(p));
            else rest.push_back(std::move(p));
        }
        // The break moves up to the highest item that does not fit, so that it is carried over
        // whole. With a cut at 100 mm and an item from 80 to 120, the rest of the band starts at
        // 80.
        double shift = cut;
        for (const auto& p : rest) shift = std::min(shift, p.item.top);
        if (shift <= eps) {
            // Something starting at the top is taller than a page: it is cut off here.
            for (auto it = rest.begin(); it != rest.end();) {
                if (it->item.top <= eps) {
                    it->item.height = std::min(it->item.height, cut);
                    it->item.clip_height = std::min(it->item.clip_height, cut);
                    stay.push_back(std::move(*it));
                    it = rest.erase(it);
                } else {
                    ++it;
                }
            }
            shift = cut;
            for (const auto& p : rest) shift = std::min(shift, p.item.top);
            if (shift <= eps) shift = cut;
        }
        // The break is settled now, so each spanning item is kept, carried over or cut in two.
        // With the break at 80, a line from 0 to 180 gives an upper piece of 80 mm and a lower one
        // of 100.
        for (auto& p : spans) {
            const double top = p.item.top, bottom = top + p.item.height;
            if (bottom <= shift + eps) {
                stay.push_back(std::move(p));
            } else if (top >= shift) {
                rest.push_back(std::move(p));
            } else {
                // Copied before p is changed, since p itself becomes the lower piece.
                placed upper = p;
                upper.item.height = upper.item.clip_height = shift - top;
                stay.push_back(std::move(upper));
                p.item.top = p.item.clip_top = shift;
                p.item.height = p.item.clip_height = bottom - shift;
                rest.push_back(std::move(p));
            }
        }
        // Must come before new_page, after which put would write to the following page.
        put(stay, m_y);
        m_has_body = true;
        new_page();
        // The rest becomes a band of its own that starts at 0. A band of 180 mm broken at 80 goes
        // back to the loop in add as one of 100 mm, and may be split again.
        for (auto& p : rest) translate(p.item, 0, -shift);
        b.items = std::move(rest);
        b.height = std::max(0.0, b.height - shift);
    }

    void resolve_page_variables()
    {
        const int count = m_list.page_count();
        for (const auto& v : m_vars) {
            page_item& it = m_list.pages[v.page].items[v.item];
            // Page indexes start at 0 and printed numbers at 1: index 1 of 5 pages gives "Página 2
            // de 5".
            const int no = static_cast<int>(v.page) + 1;
            switch (v.var) {
            case page_var::page_no: it.text = std::to_string(no); break;
            case page_var::page_count: it.text = std::to_string(count); break;
            case page_var::page_set_desc:
                it.text = "Página " + std::to_string(no) + " de " + std::to_string(count);
                break;
            case page_var::none: break;
            }
        }
    }

    struct var_ref {
        std::size_t page, item;
        page_var var;
    };

    static constexpr int max_pages = 2000;
    layout& m_layout;
    const report_def& m_report;
    page_list m_list;
    std::vector<var_ref> m_vars;
    // All in millimetres. Apart from m_width these are positions on the paper, with the margins
    // already included.
    double m_left = 0, m_top = 0, m_bottom = 0, m_width = 0;
    // m_y is where the next band starts; m_body_bottom is the limit it must not pass.
    double m_y = 0, m_body_bottom = 0;
    // True once a body band has been placed on the current page; it decides whether add opens a
    // new page or splits.
    bool m_has_body = false;
};

}  // namespace

// ---------------------------------------------------------------- public

void pipeline_set::add(std::string user_name, db::dataset& data)
{
    // A name added again, in whatever case, replaces the data set instead of making a second
    // entry. Only the address is kept, so the data set must outlive the set.
    for (auto& e : m_entries)
        if (same_name(e.name, user_name)) {
            e.data = &data;
            return;
        }
    m_entries.push_back({std::move(user_name), &data});
}

// Returns null for an unknown name; pipeline_data turns that into an error that names the
// component.
db::dataset* pipeline_set::find(std::string_view user_name) const
{
    for (const auto& e : m_entries)
        if (same_name(e.name, user_name)) return e.data;
    return nullptr;
}

std::vector<std::string> encode_symbol(int symbology, std::string_view data)
{
    // The deleter frees the symbol on every way out, including the throws below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s) throw render_error("the bar code library is out of memory");
    s->symbology = symbology;
    s->input_mode = DATA_MODE;
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                   static_cast<int>(data.size()));
    // Lower codes that are not zero are warnings in zint: the symbol has been made and is used.
    if (rc >= ZINT_ERROR)
        throw render_error(std::string("the bar code cannot be made: ") + s->errtxt);
    std::vector<std::string> rows;
    for (int r = 0; r < s->rows; ++r) {
        std::string row(static_cast<std::size_t>(s->width), '0');
        // Each row is packed eight modules to a byte, lowest bit first: column 10 is bit 2 of byte
        // 1.
        for (int col = 0; col < s->width; ++col)
            if ((s->encoded_data[r][col >> 3] >> (col & 7)) & 1) row[static_cast<std::size_t>(col)] = '1';
        rows.push_back(std::move(row));
    }
    return rows;
}

page_list lay_out_report(const component& report, const pipeline_set& data)
{
    // Checked up front because memos and bar code text are measured with Qt fonts, which need the
    // application object.
    if (!QGuiApplication::instance())
        throw render_error("the report renderer needs a running Qt GUI application");
    if (report.class_name != "TppReport") unsupported(report);
    // The builder keeps references to this definition and to the layout, so both are locals that
    // live until run returns.
    const report_def r = read_report(report, data);
    layout l(data);
    return page_builder(l, r).run();
}

page_list lay_out_report_text(std::string_view text, const pipeline_set& data)
{
    // The parsed tree is a temporary that lasts until the call is finished. That is enough,
    // because the page list holds its own strings and no pointers into the tree.
    return lay_out_report(read_report_text(text), data);
}

}  // namespace templates
