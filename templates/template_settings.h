#pragma once
// What the default templates share: report settings, bands, layers, the component kinds of
// the template tables with their common styling, the logos and the issued-by line.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "templates/report_text.h"

namespace templates {

enum class documento { DACTE, DAMDFE, DANFE };

// ---------------------------------------------------------------- report level

// The root TppReport with every report property, without children.
component report_object(documento doc);

// A TppChildReport over its pipeline with the parent's paper and margins, without children.
component child_report(documento doc, const std::string& object_name,
                       const std::string& pipeline);

struct band_spec {
    std::string object_name;  // ppHeaderBand1
    std::string class_name;   // TppHeaderBand, TppTitleBand, TppDetailBand, TppFooterBand, ...
    std::int64_t height = 0;
    bool dynamic = false;     // grows with stretching content
    bool hidden = false;
};
// extra: settings of the band's own class (AlignToBottom, HideWhenOneDetail).
component band(const band_spec& spec, const std::vector<property>& extra = {});
// The band-kind code the components of a band of that class write.
int band_type(const std::string& band_class);

// A TppDesignLayers list holding one banded layer.
component design_layers(const std::string& list_name, const std::string& layer_name,
                        const std::string& layer_user_name);
component parameter_list();

struct program_info {
    std::string object_name;     // raProgramInfo2
    std::string class_name;      // TraEventHandler, TraProgram or TraVarProgram
    std::string program_name;    // DetailAfterGenerate
    std::string program_type;    // ttProcedure or ttFunction
    std::string source;          // lines joined by CR LF
    std::string component_name;  // event handlers only
    std::string event_name;
    std::int64_t event_id = 0;
};
component code_module(const std::string& object_name, const std::vector<program_info>& programs);
// A program's source: its lines separated by CR LF.
std::string program_source(std::initializer_list<std::string_view> lines);

// ---------------------------------------------------------------- pictures and captions

enum class logo { maior, menor };  // 102 by 60 and 41 by 24 pixels
// Picture.Data: the graphic class as a length-prefixed string, then the JPEG file.
std::string picture_data(logo which);
std::string issued_by_caption(documento doc);

// ---------------------------------------------------------------- component tables

enum class kind {
    Label, DBText, DBMemo, Shape, Line, Image, DBBarCode, DB2DBarCode, SystemVariable,
    SubReport, Region
};
std::string engine_class(kind k);

enum class align { left, center, right };
enum class edge { top, left, right, bottom };

// Settings of the Other column.
enum option : unsigned {
    none = 0,
    fixed_size = 1u << 0,
    auto_size = 1u << 1,
    word_wrap = 1u << 2,
    hidden = 1u << 3,
    stretches = 1u << 4,
    band_width = 1u << 5,
    band_height = 1u << 6,
    stretches_with_band = 1u << 7,
    reprinted_on_overflow = 1u << 8,
    char_wrap = 1u << 9,
    vertically_centred = 1u << 10,
    no_aspect_ratio = 1u << 11,
};
constexpr option operator|(option a, option b)
{
    return static_cast<option>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct font {
    int size = 0;
    bool is_bold = false;
    std::string face = "Arial";
    std::string color = "clBlack";
    std::string charset = "DEFAULT_CHARSET";

    font bold() const { font f = *this; f.is_bold = true; return f; }
    font in(std::string name) const { font f = *this; f.face = std::move(name); return f; }
    font colored(std::string c) const { font f = *this; f.color = std::move(c); return f; }
    font with_charset(std::string c) const { font f = *this; f.charset = std::move(c); return f; }
};
inline font pt(int size) { return font{size}; }

// One row of a component table, in drawing order.
struct row {
    kind k = kind::Label;
    std::string name;      // user name
    std::string shows;     // caption, bound field, or system-variable kind
    std::string pipeline;  // empty: the pipeline of the report holding it
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    font f;
    align a = align::left;
    option options = none;
    std::string format;    // display format
    bool rounded = false;  // shapes
    bool no_fill = false;
    edge line_edge = edge::top;  // lines
    bool dotted = false;
    logo picture = logo::maior;  // images
    std::string object_name;     // empty: numbered by kind
    std::vector<property> extra;  // further settings of the kind, written after the others
    std::vector<property> lengths;  // further lengths, written last

    row from(std::string p) const { row r = *this; r.pipeline = std::move(p); return r; }
    row formatted(std::string f) const { row r = *this; r.format = std::move(f); return r; }
    row with(property p) const { row r = *this; r.extra.push_back(std::move(p)); return r; }
    row with_length(std::string n, std::int64_t v) const
    {
        row r = *this;
        r.lengths.push_back({std::move(n), v});
        return r;
    }
    row as(std::string object) const { row r = *this; r.object_name = std::move(object); return r; }
    row unfilled() const { row r = *this; r.no_fill = true; return r; }
};

row shape(std::string name, std::int64_t left, std::int64_t top, std::int64_t width,
          std::int64_t height, option o = none);
row rounded_shape(std::string name, std::int64_t left, std::int64_t top, std::int64_t width,
                  std::int64_t height, option o = none);
row label(std::string name, std::string caption, std::int64_t left, std::int64_t top,
          std::int64_t width, std::int64_t height, font f, align a = align::left,
          option o = none);
row db_text(std::string name, std::string field, std::int64_t left, std::int64_t top,
            std::int64_t width, std::int64_t height, font f, align a = align::left,
            option o = none);
row db_memo(std::string name, std::string field, std::int64_t left, std::int64_t top,
            std::int64_t width, std::int64_t height, font f, align a = align::left,
            option o = none);
row line(std::string name, edge e, std::int64_t left, std::int64_t top, std::int64_t width,
         std::int64_t height, option o = none);
row dotted_line(std::string name, edge e, std::int64_t left, std::int64_t top,
                std::int64_t width, std::int64_t height, option o = none);
row image(std::string name, logo picture, std::int64_t left, std::int64_t top,
          std::int64_t width, std::int64_t height, option o = none);
row db_bar_code(std::string name, std::string field, std::int64_t left, std::int64_t top,
                std::int64_t width, std::int64_t height, font f, align a = align::left,
                option o = none);
row db_2d_bar_code(std::string name, std::string field, std::int64_t left, std::int64_t top,
                   std::int64_t width, std::int64_t height, font f);
// var_type: vtPageNo or vtPageSetDesc
row system_variable(std::string name, std::string var_type, std::int64_t left,
                    std::int64_t top, std::int64_t width, std::int64_t height, font f,
                    align a = align::left, option o = none);
row sub_report(std::string name, std::string pipeline, std::int64_t left, std::int64_t top,
               std::int64_t width, std::int64_t height, option o = none);
row region(std::string name, std::string caption, std::int64_t left, std::int64_t top,
           std::int64_t width, std::int64_t height, option o = none);

// Hands out object names "pp" + kind + number, unique in one template.
class object_names {
public:
    std::string next(kind k);
    // Takes a given name; throws when it is taken already.
    void claim(const std::string& name);

private:
    std::map<kind, int> m_counters;
    std::set<std::string> m_used;
};

// Where the components of a table stand.
struct placement {
    documento doc;
    std::string band_class;    // gives the band-kind code
    std::string layer_object;  // ppDesignLayer1
    std::string layer_name;    // Foreground
    std::string pipeline;      // of the report or child report holding the band
    int group_no = -1;         // group bands: the group's number
};

// The component of a built list with that user name; throws when there is none.
component& by_user_name(std::vector<component>& components, const std::string& user_name);
// Replaces the value of a written property, or adds it at the end.
void set_property(component& c, const std::string& name, value v);

component build_component(const row& r, const placement& where, object_names& names);
std::vector<component> build_components(const std::vector<row>& rows, const placement& where,
                                        object_names& names);

}  // namespace templates
