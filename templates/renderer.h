#pragma once
// Prints report-definition text: the layout turns a template and its data pipelines into a
// list of pages holding positioned items in millimetres; one painter draws that list on a PDF
// file, a printer or an image. Only a subset of the report engine renders (see the README);
// code modules never run.
#include <cstdint>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "templates/report_text.h"

class QImage;
class QPainter;
class QPrinter;
class QString;

namespace runtime::db {
class dataset;
}

namespace templates {

// A template the renderer cannot lay out: a component class outside the subset, a pipeline
// not supplied, a picture or symbol that cannot be made.
class render_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data sets a template reads, by the user names of their pipelines (case ignored). A
// pipeline is read at its current record; the reports and sub-reports over it traverse it
// from the first record to the end, except a child report over a pipeline that an enclosing
// report is traversing, which prints that report's current record.
class pipeline_set {
public:
    void add(std::string user_name, runtime::db::dataset& data);
    runtime::db::dataset* find(std::string_view user_name) const;

private:
    struct entry {
        std::string name;
        runtime::db::dataset* data;
    };
    std::vector<entry> m_entries;
};

// ---------------------------------------------------------------- the page list

enum class item_kind { text, line, rectangle, ellipse, picture, symbol };
enum class text_align { left, center, right };
enum class pen_style { solid, dot, dash, clear };
enum class line_edge { top, bottom, left, right };

struct text_font {
    std::string face = "Arial";
    double size = 10;  // points
    bool bold = false, italic = false, underline = false, strike_out = false;
    std::uint32_t color = 0x000000;  // RGB
    bool operator==(const text_font&) const = default;
};

// One thing drawn on a page. Positions are millimetres from the paper's top-left corner.
struct page_item {
    item_kind kind = item_kind::text;
    std::string component;  // user name of the component it comes from
    double left = 0, top = 0, width = 0, height = 0;

    // text: drawn inside the frame, or beyond it when the component sizes itself to its text.
    std::string text;  // UTF-8; lines separated by "\n"
    text_font font;
    text_align align = text_align::left;
    bool vertical_center = false;
    bool word_wrap = false;
    bool char_wrap = false;
    bool clip = true;
    bool filled = false;             // text, rectangle, ellipse: background painted
    std::uint32_t fill_color = 0xFFFFFF;

    // line: along one edge of the frame, inside it; rectangle and ellipse: the outline
    line_edge edge = line_edge::top;
    double pen_width = 0.75;  // points
    pen_style pen = pen_style::solid;
    std::uint32_t pen_color = 0x000000;
    double corner_radius = 0;  // rectangle, millimetres

    // picture: the image file's bytes, drawn into the frame, clipped to the clip box
    std::string picture;
    double clip_left = 0, clip_top = 0, clip_width = 0, clip_height = 0;

    // symbol: zint's symbology and encoded rows, one character per module ('1' dark); a
    // single row is a linear code drawn over the whole frame height
    int symbology = 0;
    std::string symbol_data;
    std::vector<std::string> modules;

    bool operator==(const page_item&) const = default;
};

struct page {
    std::vector<page_item> items;  // in drawing order
    bool operator==(const page&) const = default;
};

struct page_list {
    double paper_width = 210, paper_height = 297;  // millimetres
    std::string document_name;                      // of the print job
    std::vector<page> pages;

    int page_count() const { return static_cast<int>(pages.size()); }
    bool operator==(const page_list&) const = default;
};

// Lays out a report object (class TppReport) over the pipelines. Text is measured with Qt's
// fonts, so a Qt GUI application must be running (the offscreen platform will do). Throws
// render_error.
page_list lay_out_report(const component& report, const pipeline_set& data);
// The same from the definition text (read with read_report_text).
page_list lay_out_report_text(std::string_view text, const pipeline_set& data);

// The rows of the symbol zint makes for the data (rows of '0' and '1'); throws render_error
// when zint refuses the data.
std::vector<std::string> encode_symbol(int symbology, std::string_view data);

// ---------------------------------------------------------------- output

// Draws one page on a painter whose device has the page's paper size at its resolution.
void paint_page(QPainter& painter, const page& p);
// A PDF file with one page per page of the list. Throws render_error when it cannot be written.
void write_pdf(const page_list& pages, const QString& file, const std::filesystem::path& base = {});
// Prints every page on the printer (a real one, or one set to PDF output).
void print_pages(const page_list& pages, QPrinter& printer);
// One page as an image at the resolution given, for the preview window.
QImage page_image(const page_list& pages, int page_index, double dots_per_inch);

}  // namespace templates
