/*
 * Builds in-memory component trees for ReportBuilder templates of three documents: DACTE, DAMDFE
 * and DANFE. Small factories such as label, line and db_memo fill plain row values, and
 * build_component turns a row plus its placement into a component with a class, a name and an
 * ordered property list. The report, band, layer and code module functions make the surrounding
 * nodes, which the caller assembles. One object_names instance has to serve a whole template,
 * because it holds the names already taken. Finished components can still be changed by finding
 * them with by_user_name and passing them to set_property.
 */
#include "templates/template_settings.h"

#include <stdexcept>

#include "runtime/resources.h"

namespace templates {

namespace {

using std::int64_t;

// These helpers pick the type of the stored value. id wraps its text in identifier, for constants
// such as dpNone and references to other objects, while str keeps free text as a plain string. The
// two don't mix: by_user_name, for one, looks for a plain string.
property id(std::string name, std::string v) { return {std::move(name), identifier{std::move(v)}}; }
property str(std::string name, std::string v) { return {std::move(name), std::move(v)}; }
property num(std::string name, int64_t v) { return {std::move(name), v}; }
property flag(std::string name, bool v) { return {std::move(name), v}; }

// Lengths are in thousandths of a millimetre, as in the mm properties, where A4 is 210000 by
// 297000. The values in margins_of are positional, so reordering these members would silently swap
// the sides.
struct margins {
    int64_t top, left, right, bottom;
};

margins margins_of(documento doc)
{
    // The last value is the bottom: the DANFE gets 15 mm below and 10 mm on the other sides. The
    // others get 6.35 mm, a quarter of an inch, all round.
    if (doc == documento::DANFE)
        return {10000, 10000, 10000, 15000};
    return {6350, 6350, 6350, 6350};
}

std::string main_pipeline(documento doc)
{
    // There is no default case, so compilers that warn about unhandled enumerators can point at a
    // document added later. A value that matches no case reaches the throw below.
    switch (doc) {
    case documento::DACTE: return "PipeCTe";
    case documento::DAMDFE: return "PipeMDFe";
    case documento::DANFE: return "ppBDEPipelineDadosNota";
    }
    throw std::invalid_argument("unknown template");
}

// Names the pipeline that the template itself is stored through, as opposed to main_pipeline,
// which names the one the report prints from.
std::string template_pipeline(documento doc)
{
    return doc == documento::DANFE ? "ppBDEPipeline" : "PipeTemplate";
}

// Shared by report_object and child_report, so a subreport gets the same paper and margins as the
// report of its document.
void add_printer_setup(std::vector<property>& p, documento doc)
{
    const margins m = margins_of(doc);
    p.push_back(str("PrinterSetup.BinName", "Default"));
    p.push_back(str("PrinterSetup.DocumentName", "Report"));
    p.push_back(id("PrinterSetup.Duplex", "dpNone"));
    p.push_back(str("PrinterSetup.PaperName", "A4"));
    p.push_back(str("PrinterSetup.PrinterName", "Default"));
    p.push_back(flag("PrinterSetup.SaveDeviceSettings", false));
    p.push_back(num("PrinterSetup.mmMarginBottom", m.bottom));
    p.push_back(num("PrinterSetup.mmMarginLeft", m.left));
    p.push_back(num("PrinterSetup.mmMarginRight", m.right));
    p.push_back(num("PrinterSetup.mmMarginTop", m.top));
    p.push_back(num("PrinterSetup.mmPaperHeight", 297000));
    p.push_back(num("PrinterSetup.mmPaperWidth", 210000));
    p.push_back(num("PrinterSetup.PaperSize", 9));
}

// The colour is a separate argument because build_component replaces the row's own colour for
// linear bar codes and passes f.color for the rest.
void add_font(std::vector<property>& p, const font& f, const std::string& color)
{
    p.push_back(id("Font.Charset", f.charset));
    p.push_back(id("Font.Color", color));
    p.push_back(str("Font.Name", f.face));
    p.push_back(num("Font.Size", f.size));
    // The style is written even when it is empty, so a font that is not bold gets an empty set
    // rather than no property.
    p.push_back({"Font.Style", set_value{f.is_bold ? std::vector<std::string>{"fsBold"}
                                                   : std::vector<std::string>{}}});
}

// Left alignment pushes nothing, which leaves the engine's default in force.
void add_text_alignment(std::vector<property>& p, align a)
{
    if (a == align::center)
        p.push_back(id("TextAlignment", "taCentered"));
    else if (a == align::right)
        p.push_back(id("TextAlignment", "taRightJustified"));
}

// A pipeline set on the row wins over the one of the placement. build_component makes the same
// choice again for DataPipelineName, so the two must be changed together.
void add_data(std::vector<property>& p, const row& r, const placement& where)
{
    p.push_back(str("DataField", r.shows));
    p.push_back(id("DataPipeline", r.pipeline.empty() ? where.pipeline : r.pipeline));
}

void add_offsets(std::vector<property>& p)
{
    p.push_back(num("mmBottomOffset", 0));
    p.push_back(num("mmOverFlowOffset", 0));
    p.push_back(num("mmStopPosition", 0));
    p.push_back(num("mmMinHeight", 0));
}

// Options are bits, so a row can carry several at once and each is tested on its own.
bool has(const row& r, option o) { return (r.options & o) != 0; }

}  // namespace

// ---------------------------------------------------------------- report level

component report_object(documento doc)
{
    component c;
    c.name = doc == documento::DANFE ? "ppReport" : "Report";
    c.class_name = "TppReport";
    auto& p = c.properties;
    p.push_back(flag("AutoStop", false));
    p.push_back(id("DataPipeline", main_pipeline(doc)));
    // With two passes the engine has counted the pages before it prints the first one, which a
    // total page count needs.
    p.push_back(id("PassSetting", "psTwoPass"));
    add_printer_setup(p, doc);
    p.push_back(id("Template.DatabaseSettings.DataPipeline", template_pipeline(doc)));
    p.push_back(str("Template.DatabaseSettings.Name",
                    doc == documento::DANFE ? "DANFE" : "Rodoviário"));
    p.push_back(str("Template.DatabaseSettings.NameField", "NOM_TEMPLATE"));
    p.push_back(str("Template.DatabaseSettings.TemplateField",
                    doc == documento::DANFE ? "def_template" : "DEF_TEMPLATE"));
    p.push_back(id("Template.SaveTo", "stDatabase"));
    p.push_back(id("Template.Format", "ftASCII"));
    // Only the DANFE states its units. The mm properties are in thousandths of a millimetre for
    // each document all the same.
    if (doc == documento::DANFE)
        p.push_back(id("Units", "utMillimeters"));
    p.push_back(str("ArchiveFileName", "($MyDocuments)\\ReportArchive.raf"));
    p.push_back(flag("CachePages", true));
    p.push_back(str("DeviceType", "Screen"));
    p.push_back(str("DefaultFileDeviceType", "PDF"));
    p.push_back(str("EmailSettings.ReportFormat", "PDF"));
    p.push_back(str("LanguageID", "Default"));
    p.push_back(flag("OpenFile", false));
    p.push_back(flag("OutlineSettings.CreateNode", true));
    p.push_back(flag("OutlineSettings.CreatePageNodes", true));
    p.push_back(flag("OutlineSettings.Enabled", false));
    p.push_back(flag("OutlineSettings.Visible", false));
    p.push_back(flag("ThumbnailSettings.Enabled", true));
    p.push_back(flag("ThumbnailSettings.Visible", true));
    p.push_back(num("ThumbnailSettings.DeadSpace", 30));
    p.push_back({"PDFSettings.EmbedFontOptions", set_value{{"efUseSubset"}}});
    p.push_back(flag("PDFSettings.EncryptSettings.AllowCopy", true));
    p.push_back(flag("PDFSettings.EncryptSettings.AllowInteract", true));
    p.push_back(flag("PDFSettings.EncryptSettings.AllowModify", true));
    p.push_back(flag("PDFSettings.EncryptSettings.AllowPrint", true));
    p.push_back(flag("PDFSettings.EncryptSettings.AllowExtract", true));
    p.push_back(flag("PDFSettings.EncryptSettings.AllowAssemble", true));
    p.push_back(flag("PDFSettings.EncryptSettings.AllowQualityPrint", true));
    p.push_back(flag("PDFSettings.EncryptSettings.Enabled", false));
    p.push_back(id("PDFSettings.EncryptSettings.KeyLength", "kl40Bit"));
    p.push_back(id("PDFSettings.EncryptSettings.EncryptionType", "etRC4"));
    p.push_back(id("PDFSettings.FontEncoding", "feAnsi"));
    p.push_back(num("PDFSettings.ImageCompressionLevel", 25));
    p.push_back(id("RTFSettings.DefaultFont.Charset", "DEFAULT_CHARSET"));
    p.push_back(id("RTFSettings.DefaultFont.Color", "clWindowText"));
    // A negative font height in the VCL is the character height in pixels without internal
    // leading. At 96 dpi, 13 pixels are 13 * 72 / 96 = 9.75 points, close to a 10 point font.
    p.push_back(num("RTFSettings.DefaultFont.Height", -13));
    p.push_back(str("RTFSettings.DefaultFont.Name", "Arial"));
    p.push_back({"RTFSettings.DefaultFont.Style", set_value{}});
    p.push_back(flag("ShowPrintDialog", false));
    p.push_back(str("TextFileName", "($MyDocuments)\\Report.pdf"));
    p.push_back(str("TextSearchSettings.DefaultString", "<FindText>"));
    p.push_back(flag("TextSearchSettings.Enabled", false));
    p.push_back(str("XLSSettings.AppName", "ReportBuilder"));
    p.push_back(str("XLSSettings.Author", "ReportBuilder"));
    p.push_back(str("XLSSettings.Subject", "Report"));
    p.push_back(str("XLSSettings.Title", "Report"));
    p.push_back(str("XLSSettings.WorksheetName", "Report"));
    // Where the designer last placed the report on its form; it does not print.
    p.push_back(num("Left", doc == documento::DANFE ? 152 : 77));
    p.push_back(num("Top", doc == documento::DANFE ? 313 : 79));
    p.push_back(str("Version", "18.03"));
    p.push_back(num("mmColumnWidth", 0));
    p.push_back(str("DataPipelineName", main_pipeline(doc)));
    return c;
}

// Unlike the main report, a child takes its pipeline from the caller, and the same text goes into
// DataPipeline and DataPipelineName. The object name is used as given, without a check against
// object_names, so keeping it unique is up to the caller.
component child_report(documento doc, const std::string& object_name,
                       const std::string& pipeline)
{
    component c;
    c.name = object_name;
    c.class_name = "TppChildReport";
    auto& p = c.properties;
    p.push_back(flag("AutoStop", false));
    p.push_back(id("DataPipeline", pipeline));
    add_printer_setup(p, doc);
    p.push_back(id("Template.DatabaseSettings.DataPipeline", template_pipeline(doc)));
    p.push_back(str("Template.DatabaseSettings.NameField", "NOM_TEMPLATE"));
    p.push_back(str("Template.DatabaseSettings.TemplateField", "DEF_TEMPLATE"));
    p.push_back(id("Template.SaveTo", "stDatabase"));
    p.push_back(id("Template.Format", "ftASCII"));
    if (doc == documento::DANFE)
        p.push_back(id("Units", "utMillimeters"));
    p.push_back(str("Version", "18.03"));
    p.push_back(num("mmColumnWidth", 0));
    p.push_back(str("DataPipelineName", pipeline));
    return c;
}

// The numbers follow the bands down the page, from 0 for the page header to 8 for the page footer.
// build_component writes them as BandType, and band calls this only to validate a class name. The
// match is exact, including case.
int band_type(const std::string& band_class)
{
    if (band_class == "TppHeaderBand") return 0;
    if (band_class == "TppTitleBand") return 1;
    if (band_class == "TppColumnHeaderBand") return 2;
    if (band_class == "TppGroupHeaderBand") return 3;
    if (band_class == "TppDetailBand") return 4;
    if (band_class == "TppGroupFooterBand") return 5;
    if (band_class == "TppColumnFooterBand") return 6;
    if (band_class == "TppSummaryBand") return 7;
    if (band_class == "TppFooterBand") return 8;
    throw std::invalid_argument("not a band class: " + band_class);
}

// Builds an empty band whose components the caller adds as children. The name is not registered
// with object_names here.
component band(const band_spec& spec, const std::vector<property>& extra)
{
    band_type(spec.class_name);  // rejects what is no band
    component c;
    c.name = spec.object_name;
    c.class_name = spec.class_name;
    auto& p = c.properties;
    // A detail band has two backgrounds, which the engine alternates between rows, so both have to
    // be cleared. Other bands have a single one under a different property name.
    if (spec.class_name == "TppDetailBand") {
        p.push_back(id("Background1.Brush.Style", "bsClear"));
        p.push_back(id("Background2.Brush.Style", "bsClear"));
    } else {
        p.push_back(id("Background.Brush.Style", "bsClear"));
    }
    if (spec.dynamic)
        p.push_back(id("PrintHeight", "phDynamic"));
    if (spec.hidden)
        p.push_back(flag("Visible", false));
    // These are appended as they are, between the flags and the measurements. A name already
    // pushed above would then appear twice, so extra should hold only properties that this
    // function does not write.
    for (const auto& e : extra)
        p.push_back(e);
    p.push_back(num("mmBottomOffset", 0));
    p.push_back(num("mmHeight", spec.height));
    p.push_back(num("mmPrintPosition", 0));
    return c;
}

// Wraps a single banded layer in its list. Components refer to a layer through the layer_object
// and layer_name of their placement, and nothing here checks that those match the names given to
// this function.
component design_layers(const std::string& list_name, const std::string& layer_name,
                        const std::string& layer_user_name)
{
    component layer{layer_name, "TppDesignLayer",
                    {str("UserName", layer_user_name), id("LayerType", "ltBanded"),
                     num("Index", 0)},
                    {}};
    return component{list_name, "TppDesignLayers", {}, {layer}};
}

// The object name is fixed, so a template can hold only one such list without repeating a name.
component parameter_list() { return component{"ppParameterList1", "TppParameterList", {}, {}}; }

// Makes one child for each program, in the order given.
component code_module(const std::string& object_name, const std::vector<program_info>& programs)
{
    component c{object_name, "TraCodeModule", {}, {}};
    for (const auto& pr : programs) {
        component info{pr.object_name, "TraProgramInfo", {}, {}};
        auto& p = info.properties;
        p.push_back(str("raClassName", pr.class_name));
        p.push_back(str("raProgram.ProgramName", pr.program_name));
        p.push_back(id("raProgram.ProgramType", pr.program_type));
        p.push_back(str("raProgram.Source", pr.source));
        // Only event handlers are tied to a component and an event. For other program classes
        // these three fields are ignored, so they can stay unset.
        if (pr.class_name == "TraEventHandler") {
            p.push_back(str("raProgram.ComponentName", pr.component_name));
            p.push_back(str("raProgram.EventName", pr.event_name));
            p.push_back(num("raProgram.EventID", pr.event_id));
        }
        c.children.push_back(std::move(info));
    }
    return c;
}

// Joins the lines with CR LF and puts none after the last: "begin" and "end;" give
// "begin\r\nend;". An empty list gives an empty string.
std::string program_source(std::initializer_list<std::string_view> lines)
{
    std::string out;
    // A flag is used rather than a test for empty output, because the first line may itself be
    // empty. The lines "" and "x" must give "\r\nx", and testing out.empty() would lose that
    // break.
    bool first = true;
    for (const auto l : lines) {
        if (!first)
            out += "\r\n";
        out += l;
        first = false;
    }
    return out;
}

// ---------------------------------------------------------------- pictures and captions

std::string picture_data(logo which)
{
    static const std::string graphic_class = "TdxSmartImage";
    const auto jpeg = runtime::find_resource(which == logo::maior ? "LOGO_MAIOR" : "LOGO_MENOR",
                                             "JPEG");
    std::string data(1, static_cast<char>(graphic_class.size()));
    data += graphic_class;
    data += jpeg;
    return data;
}

std::string issued_by_caption(documento doc)
{
    std::string caption = "Documento emitido por Velmora Torvik|www.velmoratorvik.com.br";
    // The DAMDFE's label is two lines high; its text belongs on the second.
    return doc == documento::DAMDFE ? "\r\n" + caption : caption;
}

// ---------------------------------------------------------------- component tables

std::string engine_class(kind k)
{
    switch (k) {
    case kind::Label: return "TppLabel";
    case kind::DBText: return "TppDBText";
    case kind::DBMemo: return "TppDBMemo";
    case kind::Shape: return "TppShape";
    case kind::Line: return "TppLine";
    case kind::Image: return "TppImage";
    case kind::DBBarCode: return "TppDBBarCode";
    case kind::DB2DBarCode: return "TppDB2DBarCode";
    case kind::SystemVariable: return "TppSystemVariable";
    case kind::SubReport: return "TppSubReport";
    case kind::Region: return "TppRegion";
    }
    throw std::invalid_argument("unknown component kind");
}

namespace {

// The meaning of shows depends on the kind: the caption of a label or region, the field of a data
// component, the VarType of a system variable, and empty for the rest. Members not set here, such
// as pipeline, format and rounded, keep the defaults of row until a factory or the table changes
// them.
row make(kind k, std::string name, std::string shows, int64_t left, int64_t top, int64_t width,
         int64_t height, font f, align a, option o)
{
    row r;
    r.k = k;
    r.name = std::move(name);
    r.shows = std::move(shows);
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    r.f = std::move(f);
    r.a = a;
    r.options = o;
    return r;
}

}  // namespace

// Shapes have no text, so the empty font and the left alignment are placeholders that
// build_component never writes.
row shape(std::string name, int64_t left, int64_t top, int64_t width, int64_t height, option o)
{
    return make(kind::Shape, std::move(name), {}, left, top, width, height, {}, align::left, o);
}

row rounded_shape(std::string name, int64_t left, int64_t top, int64_t width, int64_t height,
                  option o)
{
    row r = shape(std::move(name), left, top, width, height, o);
    r.rounded = true;
    return r;
}

row label(std::string name, std::string caption, int64_t left, int64_t top, int64_t width,
          int64_t height, font f, align a, option o)
{
    return make(kind::Label, std::move(name), std::move(caption), left, top, width, height,
                std::move(f), a, o);
}

row db_text(std::string name, std::string field, int64_t left, int64_t top, int64_t width,
            int64_t height, font f, align a, option o)
{
    return make(kind::DBText, std::move(name), std::move(field), left, top, width, height,
                std::move(f), a, o);
}

row db_memo(std::string name, std::string field, int64_t left, int64_t top, int64_t width,
            int64_t height, font f, align a, option o)
{
    return make(kind::DBMemo, std::move(name), std::move(field), left, top, width, height,
                std::move(f), a, o);
}

// The edge tells on which side of its box the line is drawn. It matters because the box has both a
// width and a height, even for a line that looks flat.
row line(std::string name, edge e, int64_t left, int64_t top, int64_t width, int64_t height,
         option o)
{
    row r = make(kind::Line, std::move(name), {}, left, top, width, height, {}, align::left, o);
    r.line_edge = e;
    return r;
}

row dotted_line(std::string name, edge e, int64_t left, int64_t top, int64_t width,
                int64_t height, option o)
{
    row r = line(std::move(name), e, left, top, width, height, o);
    r.dotted = true;
    return r;
}

// Only the choice of logo is stored here. The image bytes are fetched when build_component runs.
row image(std::string name, logo picture, int64_t left, int64_t top, int64_t width,
          int64_t height, option o)
{
    row r = make(kind::Image, std::move(name), {}, left, top, width, height, {}, align::left, o);
    r.picture = picture;
    return r;
}

row db_bar_code(std::string name, std::string field, int64_t left, int64_t top, int64_t width,
                int64_t height, font f, align a, option o)
{
    return make(kind::DBBarCode, std::move(name), std::move(field), left, top, width, height,
                std::move(f), a, o);
}

// Takes no alignment, since build_component writes a text alignment for text kinds only, and no
// options, so the row starts with none set.
row db_2d_bar_code(std::string name, std::string field, int64_t left, int64_t top,
                   int64_t width, int64_t height, font f)
{
    return make(kind::DB2DBarCode, std::move(name), std::move(field), left, top, width, height,
                std::move(f), align::left, none);
}

row system_variable(std::string name, std::string var_type, int64_t left, int64_t top,
                    int64_t width, int64_t height, font f, align a, option o)
{
    return make(kind::SystemVariable, std::move(name), std::move(var_type), left, top, width,
                height, std::move(f), a, o);
}

// The pipeline may be empty, in which case the one of the placement applies. For a subreport,
// build_component writes it only as DataPipelineName, not as DataPipeline.
row sub_report(std::string name, std::string pipeline, int64_t left, int64_t top,
               int64_t width, int64_t height, option o)
{
    row r = make(kind::SubReport, std::move(name), {}, left, top, width, height, {}, align::left,
                 o);
    r.pipeline = std::move(pipeline);
    return r;
}

row region(std::string name, std::string caption, int64_t left, int64_t top, int64_t width,
           int64_t height, option o)
{
    return make(kind::Region, std::move(name), std::move(caption), left, top, width, height, {},
                align::left, o);
}

// Counts up separately for each kind and skips names already taken. With the label counter at 0
// and ppLabel1 claimed, the first try fails and the result is ppLabel2.
std::string object_names::next(kind k)
{
    const std::string prefix = "pp" + engine_class(k).substr(3);
    for (;;) {
        std::string name = prefix + std::to_string(++m_counters[k]);
        if (m_used.insert(name).second)
            return name;
    }
}

// Fails on a name that next has already handed out as well as on one claimed before. An explicit
// name such as ppLabel1 therefore has to be claimed before unnamed labels are numbered.
void object_names::claim(const std::string& name)
{
    if (!m_used.insert(name).second)
        throw std::invalid_argument("object name used twice in a template: " + name);
}

// Properties come out in the order of the pushes, with shared ones placed between those of a
// single kind. That is why a kind is tested in several places below; gathering its pushes into one
// block would change the order.
component build_component(const row& r, const placement& where, object_names& names)
{
    component c;
    if (r.object_name.empty()) {
        c.name = names.next(r.k);
    } else {
        names.claim(r.object_name);
        c.name = r.object_name;
    }
    c.class_name = engine_class(r.k);
    auto& p = c.properties;
    p.push_back(id("DesignLayer", where.layer_object));
    p.push_back(str("UserName", r.name));

    const bool is_text = r.k == kind::Label || r.k == kind::DBText || r.k == kind::DBMemo ||
                         r.k == kind::SystemVariable;
    const bool is_data = r.k == kind::DBText || r.k == kind::DBMemo ||
                         r.k == kind::DBBarCode || r.k == kind::DB2DBarCode;
    // Same fallback as in add_data, needed again for the DataPipelineName written near the end.
    const std::string pipeline = r.pipeline.empty() ? where.pipeline : r.pipeline;

    if (is_text && r.k != kind::DBMemo)
        p.push_back(flag("HyperlinkEnabled", false));
    // A row should set at most one of these two options, since both together would push AutoSize
    // twice. With neither, the property is left out. Bar codes don't read these options.
    if (is_text || r.k == kind::Image) {
        if (has(r, fixed_size))
            p.push_back(flag("AutoSize", false));
        if (has(r, auto_size))
            p.push_back(flag("AutoSize", true));
    }

    switch (r.k) {
    case kind::Label:
        p.push_back(str("Caption", r.shows));
        break;
    case kind::DBText:
        add_data(p, r, where);
        if (!r.format.empty())
            p.push_back(str("DisplayFormat", r.format));
        break;
    case kind::DBMemo:
        // Written in either state, whereas most options below add a property only when they are
        // set.
        p.push_back(flag("CharWrap", has(r, char_wrap)));
        add_data(p, r, where);
        break;
    case kind::Shape:
        if (r.no_fill)
            p.push_back(id("Brush.Style", "bsClear"));
        if (r.rounded)
            p.push_back(id("Shape", "stRoundRect"));
        break;
    case kind::Line:
        if (r.dotted)
            p.push_back(id("Pen.Style", "psDot"));
        // The top edge is not written, which leaves the engine's default position.
        if (r.line_edge != edge::top) {
            const char* pos = r.line_edge == edge::left    ? "lpLeft"
                              : r.line_edge == edge::right ? "lpRight"
                                                           : "lpBottom";
            p.push_back(id("Position", pos));
        }
        break;
    case kind::Image:
        p.push_back(id("AlignHorizontal", "ahCenter"));
        p.push_back(id("AlignVertical", "avCenter"));
        p.push_back(flag("MaintainAspectRatio", false));
        p.push_back({"Picture.Data", binary_value{picture_data(r.picture)}});
        break;
    case kind::DBBarCode:
        // The linear bar code differs by document: the DANFE omits Alignment and turns
        // CalcCheckDigit off, while the others do the reverse and leave CalcCheckDigit out.
        if (where.doc != documento::DANFE)
            p.push_back(id("Alignment", "taCenter"));
        p.push_back(id("AlignBarCode", "ahLeft"));
        p.push_back(flag("AutoEncode", true));
        p.push_back(flag("AutoSize", false));
        p.push_back(id("BarCodeType", "bcCode128"));
        p.push_back(id("BarColor", "clWindowText"));
        if (where.doc == documento::DANFE)
            p.push_back(flag("CalcCheckDigit", false));
        add_data(p, r, where);
        break;
    case kind::DB2DBarCode:
        p.push_back(id("AlignBarcode", "ahLeft"));
        // Only the DACTE fixes the scaling of its QR code here, and it alone gets
        // RelativeBarHeight further down.
        if (where.doc == documento::DACTE) {
            p.push_back(flag("AutoScale", true));
            p.push_back(flag("AutoSize", false));
        }
        p.push_back(id("BarCodeType", "bcQRCode"));
        p.push_back(id("Color", "clBlack"));
        add_data(p, r, where);
        p.push_back(num("DataMatrixSettings.mmModuleSize", 1059));
        p.push_back(num("DataMatrixSettings.mmQuietZone", 1059));
        break;
    case kind::SystemVariable:
        break;
    case kind::SubReport:
        p.push_back(flag("ExpandAll", false));
        p.push_back(flag("NewPrintJob", false));
        p.push_back(flag("OutlineSettings.CreateNode", true));
        break;
    case kind::Region:
        if (!r.shows.empty())
            p.push_back(str("Caption", r.shows));
        break;
    }

    if (is_text || r.k == kind::DB2DBarCode)
        add_font(p, r.f, r.f.color);
    // The colour is fixed, as it is for BarColor above, so the font colour of a bar code row has
    // no effect.
    if (r.k == kind::DBBarCode)
        add_font(p, r.f, "clWindowText");

    // The component carries settings for several 2D symbologies. The type is set to bcQRCode, so
    // the MaxiCode, PDF417 and DataMatrix values are written beside the QR code ones without
    // shaping the printed code.
    if (r.k == kind::DB2DBarCode) {
        p.push_back(str("MaxiCodeSettings.CarrierPostalCode", "000000000"));
        p.push_back(num("MaxiCodeSettings.HorPixelsPerMM", 4));
        p.push_back(num("MaxiCodeSettings.VerPixelsPerMM", 4));
        p.push_back(num("MaxiCodeSettings.mmBarHeight", 1059));
        p.push_back(num("MaxiCodeSettings.mmBarWidth", 1059));
        p.push_back(num("MaxiCodeSettings.mmQuietZone", 2118));
    }
    if (is_data)
        p.push_back(flag("ParentDataPipeline", false));
    if (has(r, band_height))
        p.push_back(flag("ParentHeight", true));
    if (has(r, band_width))
        p.push_back(flag("ParentWidth", true));
    if (r.k == kind::DB2DBarCode) {
        if (where.doc == documento::DACTE)
            p.push_back(flag("PDF417Settings.RelativeBarHeight", true));
        p.push_back(num("PDF417Settings.mmBarHeight", 2118));
        p.push_back(num("PDF417Settings.mmBarWidth", 530));
        p.push_back(num("PDF417Settings.mmQuietZone", 2118));
    }
    if (r.k == kind::DBBarCode || r.k == kind::DB2DBarCode)
        p.push_back(flag("PrintHumanReadable", false));
    if (r.k == kind::DB2DBarCode) {
        p.push_back(id("QRCodeSettings.CharEncoding", "bceUTF8"));
        p.push_back(num("QRCodeSettings.mmModuleSize", 1059));
        p.push_back(num("QRCodeSettings.mmQuietZone", 1059));
    }
    if (r.k == kind::DBMemo)
        p.push_back(flag("RemoveEmptyLines", false));
    if (has(r, reprinted_on_overflow))
        p.push_back(flag("ReprintOnOverFlow", true));
    if (has(r, stretches))
        p.push_back(flag("Stretch", true));
    if (has(r, stretches_with_band))
        p.push_back(flag("StretchWithParent", true));
    if (is_text)
        add_text_alignment(p, r.a);
    if (r.k == kind::SubReport)
        p.push_back(flag("TraverseAllData", false));
    if (is_text || r.k == kind::DBBarCode || r.k == kind::DB2DBarCode)
        p.push_back(flag("Transparent", true));
    if (r.k == kind::SystemVariable)
        p.push_back(id("VarType", r.shows));
    if (has(r, vertically_centred))
        p.push_back(id("VerticalAlignment", "avCenter"));
    if (has(r, hidden))
        p.push_back(flag("Visible", false));
    if (r.k == kind::Line)
        p.push_back({"Weight", 0.75});
    if (has(r, word_wrap))
        p.push_back(flag("WordWrap", true));
    // A row has two places for properties of its own: extra goes before the measurements and
    // lengths goes at the very end. Neither is checked for names already pushed.
    for (const auto& e : r.extra)
        p.push_back(e);
    if (is_data || r.k == kind::SubReport)
        p.push_back(str("DataPipelineName", pipeline));

    p.push_back(num("mmHeight", r.height));
    p.push_back(num("mmLeft", r.left));
    p.push_back(num("mmTop", r.top));
    p.push_back(num("mmWidth", r.width));
    // Throws if the placement does not name a band class. By then the object name has been taken
    // and stays taken in names.
    p.push_back(num("BandType", band_type(where.band_class)));
    // Zero is a valid group number, so a negative one marks a band that belongs to no group.
    if (where.group_no >= 0)
        p.push_back(num("GroupNo", where.group_no));
    p.push_back(id("LayerName", where.layer_name));

    if (r.k == kind::DBBarCode) {
        // 254 is 0.254 mm, a hundredth of an inch.
        p.push_back(num("mmBarWidth", 254));
        p.push_back(num("mmWideBarRatio", 76200));
    }
    if (r.k == kind::DBMemo || r.k == kind::Region || r.k == kind::SubReport)
        add_offsets(p);
    if (r.k == kind::DBMemo)
        p.push_back(num("mmLeading", 0));
    for (const auto& l : r.lengths)
        p.push_back(l);
    return c;
}

// Searches by the name given in the row, not by the object name, and returns the first match.
// Children are not searched. The reference points into the vector, so it must not be used after
// the vector grows or is destroyed.
component& by_user_name(std::vector<component>& components, const std::string& user_name)
{
    for (auto& c : components) {
        const value* v = c.find("UserName");
        if (v && *v == value(user_name))
            return c;
    }
    throw std::invalid_argument("no component named " + user_name);
}

// Replaces the value in place, so the property keeps its position in the order. A name not found
// is appended at the end, after the measurements. If a name occurs twice, only the first is
// changed.
void set_property(component& c, const std::string& name, value v)
{
    for (auto& p : c.properties) {
        if (p.name == name) {
            p.val = std::move(v);
            return;
        }
    }
    c.properties.push_back({name, std::move(v)});
}

// Keeps the order of the rows, which also decides how unnamed components are numbered. If one row
// throws, no components are returned, but the names used up to then remain taken.
std::vector<component> build_components(const std::vector<row>& rows, const placement& where,
                                         object_names& names)
{
    std::vector<component> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(build_component(r, where, names));
    return out;
}

}  // namespace templates
