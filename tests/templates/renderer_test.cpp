/*
 * Lays out report templates over in-memory tables and compares the items on the pages with
 * positions and texts worked out by hand. Two full templates come from the provider, and data_set
 * walks such a template to build a table for each pipeline it binds; smaller templates are written
 * as text inside the case. find and find_all then pick items from a page by component name. Later
 * cases hand the finished pages to the PDF writer, a printer, an image and the preview window.
 * Templates measure in thousandths of a millimetre, pages in millimetres from the corner of the
 * paper.
 */
#include "templates/renderer.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "runtime/db/dataset.h"
#include "templates/default_templates.h"
#include "templates/renderer_preview.h"
#include "templates/uScriptTemplatePadrao.h"
#include "tests/support/child_run.h"

using namespace templates;
namespace db = runtime::db;

namespace {

// The templates as their users store them: the provider's text, read back.
component damdfe()
{
    return read_report_text(TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDamdfe()->Text());
}

component dacte()
{
    return read_report_text(TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDacte()->Text());
}

// Fields each pipeline of a template binds.
void bound_fields(const component& c, std::map<std::string, std::set<std::string>>& out)
{
    // A component with a pipeline but no field still gives the pipeline an entry, so that data_set
    // makes a table for it. A field that names no pipeline of its own is left out.
    const value* pipe = c.find("DataPipelineName");
    const value* field = c.find("DataField");
    if (pipe && field)
        out[std::get<std::string>(*pipe)].insert(std::get<std::string>(*field));
    else if (pipe)
        out[std::get<std::string>(*pipe)];
    for (const auto& ch : c.children) bound_fields(ch, out);
}

// The type a field is created with and the text stored in it, in every record alike.
struct typed {
    db::TFieldType type;
    std::string text;
};

// One in-memory table per pipeline the template names, every field it binds filled with its own
// name unless a value is given; the main pipeline gets `records` records.
class data_set {
public:
    // The tables live as long as this object, so it must outlast each layout made from its pipes.
    // Values for fields the template does not bind are ignored, which lets one set of values serve
    // both templates.
    data_set(const component& report, const std::map<std::string, typed>& values,
             const std::string& main, int records, std::map<std::string, int> counts = {})
    {
        std::map<std::string, std::set<std::string>> fields;
        bound_fields(report, fields);
        for (const auto& [pipe, names] : fields) {
            auto t = std::make_unique<db::mem_table>();
            for (const auto& n : names) {
                const auto v = values.find(n);
                // Fields without a given value are strings. The size of 200 also holds the longest
                // given value, the QR text of 105 characters.
                t->FieldDefs().Add(n, v == values.end() ? db::ftString : v->second.type, 200);
            }
            t->CreateDataSet();
            // The main pipeline takes records even if counts names it too; a pipeline named in
            // neither gets one record.
            const int n = pipe == main ? records : counts.count(pipe) ? counts[pipe] : 1;
            for (int r = 1; r <= n; ++r) {
                t->Append();
                for (const auto& f : names) {
                    const auto v = values.find(f);
                    // The made-up text carries the record number, such as num_mdfe#2 in the second
                    // record, so a test can tell which record was printed.
                    t->FieldByName(f).AsString(v == values.end() ? f + "#" + std::to_string(r)
                                                                 : v->second.text);
                }
                t->Post();
            }
            pipes.add(pipe, *t);
            // Moving the pointer does not move the table, so the object just given to pipes stays
            // where it is.
            tables[pipe] = std::move(t);
        }
    }
    pipeline_set pipes;
    std::map<std::string, std::unique_ptr<db::mem_table>> tables;
};

const std::string chave = "35261012345678000195580010000001231000001234";
const std::string qr = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + chave + "&tpAmb=2";

// Keyed by field name alone, so a value reaches every pipeline that binds the field. These are the
// fields whose printed form or symbol needs realistic content; the rest get made-up text.
const std::map<std::string, typed> valores = {
    {"num_cnpj_emi", {db::ftString, "12345678000195"}},
    {"num_placa_veic", {db::ftString, "ABC1234"}},
    {"qtd_peso_bruto", {db::ftFloat, "1234.5"}},
    {"num_chave_mdfe", {db::ftString, chave}},
    {"qr_cod_mdfe", {db::ftString, qr}},
    {"num_chave_cte", {db::ftString, chave}},
    {"qr_cod_cte", {db::ftString, qr}},
    {"qtd_item", {db::ftFloat, "1500.256"}},
};

// The pointers lead into p.items, so the page must outlive them and stay unchanged. They keep the
// order of the items on the page.
std::vector<const page_item*> find_all(const page& p, const std::string& user_name)
{
    std::vector<const page_item*> out;
    for (const auto& it : p.items)
        if (it.component == user_name) out.push_back(&it);
    return out;
}

// One component can give items of several kinds, hence the kind. A missing item throws, which
// fails the test with the name instead of reading through a null pointer.
const page_item& find(const page& p, const std::string& user_name, item_kind k)
{
    for (const auto* it : find_all(p, user_name))
        if (it->kind == k) return *it;
    throw std::runtime_error("no item of " + user_name);
}

// Gives -1 for a file that cannot be opened or is no PDF, which no expected page count equals.
int pdf_pages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("%PDF-")) return -1;
    // Matches the type entry of a page object; the lookahead leaves out /Pages, the node of the
    // page tree. It counts in the raw bytes, so the page objects must not be compressed.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(bytes).count(page));
}

// The message of the render error f throws; empty, and a failure, when it throws none.
template <class F>
std::string error_of(F f)
{
    // Another exception type is not caught here and fails the test by itself.
    try {
        f();
    } catch (const render_error& e) {
        return e.what();
    }
    // ADD_FAILURE records the failure and goes on; FAIL would return without a value, which does
    // not compile in a function that returns a string.
    ADD_FAILURE() << "no render error";
    return {};
}

// A report over the pipeline "Itens", A4 with margins of 10 mm; its bands follow.
const char* const small_report =
    "object Report: TppReport\r\n"
    "  DataPipelineName = 'Itens'\r\n"
    "  PrinterSetup.mmMarginBottom = 10000\r\n"
    "  PrinterSetup.mmMarginLeft = 10000\r\n"
    "  PrinterSetup.mmMarginRight = 10000\r\n"
    "  PrinterSetup.mmMarginTop = 10000\r\n";

// zint's own symbol for the data, row by row.
std::vector<std::string> zint_rows(int symbology, const std::string& data)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    s->symbology = symbology;
    // zint's warnings are numbered below ZINT_ERROR and still give a symbol, so they pass.
    EXPECT_LT(ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<int>(data.size())),
              ZINT_ERROR);
    std::vector<std::string> rows;
    for (int r = 0; r < s->rows; ++r) {
        std::string row;
        // zint packs eight modules into a byte, lowest bit first: column 10 is bit 2 of byte 1.
        for (int c = 0; c < s->width; ++c) row += ((s->encoded_data[r][c / 8] >> (c % 8)) & 1) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(Renderer, DamdfeComponentsStandWhereTheTemplatePutsThem)
{
    const component report = damdfe();
    data_set d(report, valores, "PipeMDFe", 1);
    const page_list pages = lay_out_report(report, d.pipes);
    ASSERT_EQ(pages.page_count(), 1);
    EXPECT_DOUBLE_EQ(pages.paper_width, 210);
    EXPECT_DOUBLE_EQ(pages.paper_height, 297);
    const page& p = pages.pages[0];

    struct esperado {
        const char* nome;
        double left, top;  // on the paper: margin, band and component offsets
        const char* texto;
    };
    // The header starts at the top margin and is 71.173 mm high, so the detail starts at 77.523.
    // The footer is measured from the bottom edge: 297 - 6.35 - 10.054 = 280.596.
    const double header = 6.35, detail = 6.35 + 71.173, footer = 297 - 6.35 - 10.054;
    // Given values appear in the template's display format, so 1234.5 prints as 1.234,5000 and
    // ABC1234 as ABC-1234. The others show the made-up text of record 1.
    const esperado casos[] = {
        {"Label8", 6.35 + 13.494, header + 52.917, "SÉRIE"},
        {"Label3", 6.35 + 18.521, header + 45.244,
         "Documento Auxiliar do Manifesto Eletrônico de Documentos Fiscais"},
        {"DBText14", 6.35 + 13.494, header + 55.563, "num_serie#1"},
        {"DBText10", 6.35 + 49.476, header + 16.407, "12.345.678/0001-95"},
        {"DBText17", 6.35 + 116.681, header + 66.411,
         "3526 1012 3456 7800 0195 5800 1000 0001 2310 0000 1234"},
        {"SystemVariable1", 6.35 + 41.275, header + 55.563, "1"},
        {"Label98", 6.35 + 1.588, detail + 114.906, "OBSERVACÕES"},
        {"DBText162", 6.35 + 1.588, detail + 29.103, "ABC-1234"},
        {"DBText25", 6.35 + 137.424, detail + 9.260, "1.234,5000"},
        {"DBText6", 6.35 + 72.971, detail + 29.103, "num_cpf_1#1"},
        {"DBText30", 6.35 + 1.588, detail + 9.260, "num_ciot#1"},
        {"DBMemo1", 6.35 + 1.588, detail + 120.197, "des_obs_compl#1"},
        {"Label152", 6.35 + 1.852, footer, "\nDocumento emitido por Velmora Torvik|www.velmoratorvik.com.br"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const page_item& it = find(p, c.nome, item_kind::text);
        // Positions are sums of decimals that binary numbers cannot hold exactly, hence a
        // tolerance instead of equality.
        EXPECT_NEAR(it.left, c.left, 1e-9);
        EXPECT_NEAR(it.top, c.top, 1e-9);
        EXPECT_EQ(it.text, c.texto);
    }
    const page_item& label2 = find(p, "Label2", item_kind::text);
    EXPECT_TRUE(label2.font.bold);
    EXPECT_DOUBLE_EQ(label2.font.size, 10);
    EXPECT_TRUE(label2.word_wrap);
    EXPECT_EQ(find(p, "Label15", item_kind::text).align, text_align::center);
    EXPECT_EQ(find(p, "DBText162", item_kind::text).font.face, "Tahoma");

    const page_item& line2 = find(p, "Line2", item_kind::line);  // band height
    EXPECT_EQ(line2.edge, line_edge::left);
    EXPECT_NEAR(line2.height, 147.109, 1e-9);
    // The paper less both side margins: 210 - 12.7 = 197.3 mm.
    EXPECT_NEAR(find(p, "Line13", item_kind::line).width, 210 - 2 * 6.35, 1e-9);  // band width
    const page_item& shape = find(p, "Shape1", item_kind::rectangle);
    EXPECT_TRUE(shape.filled);
    EXPECT_NEAR(shape.width, 115.808, 1e-9);

    const page_item& logo = find(p, "ImgLogo", item_kind::picture);
    // Stops the test before the first two bytes are compared on a picture that is missing.
    ASSERT_GE(logo.picture.size(), 2u);
    EXPECT_EQ(logo.picture.substr(0, 2), "\xFF\xD8");  // the JPEG file, without its class name
    EXPECT_NEAR(logo.width, 26.988, 1e-9);  // stretched over its frame
    // The first bytes alone would not show that the picture data is usable, so Qt has to decode it
    // as well.
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(logo.picture)).isNull());
}

TEST(Renderer, SymbolsAreZintsOwn)
{
    const component report = damdfe();
    data_set d(report, valores, "PipeMDFe", 1);
    const page_list pages = lay_out_report(report, d.pipes);
    const page& p = pages.pages.at(0);

    const page_item& bar = find(p, "DBBarCode1", item_kind::symbol);
    EXPECT_EQ(bar.symbology, BARCODE_CODE128);
    EXPECT_EQ(bar.symbol_data, chave);
    // Compared with what the linked zint makes of the same data, so no module pattern is written
    // down here.
    EXPECT_EQ(bar.modules, zint_rows(BARCODE_CODE128, chave));
    // A Code 128 symbol is one row of modules. The check also guards the use of modules[0] below.
    ASSERT_EQ(bar.modules.size(), 1u);
    // The width follows from the module count at 0.254 mm each: 100 modules would be 25.4 mm wide.
    EXPECT_NEAR(bar.width, 0.254 * static_cast<double>(bar.modules[0].size()), 1e-9);
    EXPECT_NEAR(bar.height, 5.088, 1e-9);

    const page_item& code = find(p, "DB2DBarCode1", item_kind::symbol);
    EXPECT_EQ(code.symbology, BARCODE_QRCODE);
    EXPECT_EQ(code.modules, zint_rows(BARCODE_QRCODE, qr));
    // A QR code is square: as many rows as modules in a row.
    EXPECT_EQ(code.modules.size(), code.modules[0].size());
    EXPECT_NEAR(code.width, 1.059 * static_cast<double>(code.modules.size()), 1e-9);
    // The symbol starts one module of 1.059 mm inside the component's left edge: 6.35 + 134.144 +
    // 1.059 = 141.553.
    EXPECT_NEAR(code.left, 6.35 + 134.144 + 1.059, 1e-9);  // inside its quiet zone
}

TEST(Renderer, DetailBandRepeatsPerRecordAndBreaksPages)
{
    const component report = damdfe();
    // Header, detail and footer fill most of a page: one manifest per page.
    data_set d(report, valores, "PipeMDFe", 3);
    // The bands take 71.173 + 147.109 + 10.054 = 228.336 mm of the 284.3 mm between the margins.
    // The 55.964 mm left cannot hold a second detail.
    const page_list pages = lay_out_report(report, d.pipes);
    ASSERT_EQ(pages.page_count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const page& p = pages.pages[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i + 1);
        // The header must read the record its own page is about to print; one filled just once
        // would show num_mdfe#1 on each page.
        EXPECT_EQ(find(p, "DBText15", item_kind::text).text, "num_mdfe#" + n);  // header
        EXPECT_EQ(find(p, "DBMemo1", item_kind::text).text, "des_obs_compl#" + n);
        EXPECT_EQ(find(p, "SystemVariable1", item_kind::text).text, n);
        EXPECT_EQ(find_all(p, "Label152").size(), 1u);  // the footer on every page
    }

    // A small report: 20 mm details between 10 mm header and footer on 257 mm of body.
    const std::string text = std::string(small_report) +
        "  object ppHeaderBand1: TppHeaderBand\r\n"
        "    mmHeight = 10000\r\n"
        "    object ppSystemVariable1: TppSystemVariable\r\n"
        "      UserName = 'Pagina'\r\n"
        "      VarType = vtPageSetDesc\r\n"
        "      mmHeight = 5000\r\n"
        "      mmWidth = 50000\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object ppDetailBand1: TppDetailBand\r\n"
        "    mmHeight = 20000\r\n"
        "    object ppDBText1: TppDBText\r\n"
        "      UserName = 'Item'\r\n"
        "      DataField = 'des_item'\r\n"
        "      DataPipelineName = 'Itens'\r\n"
        "      mmHeight = 5000\r\n"
        "      mmTop = 1000\r\n"
        "      mmWidth = 50000\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object ppFooterBand1: TppFooterBand\r\n"
        "    mmHeight = 10000\r\n"
        "  end\r\n"
        "end\r\n";
    db::mem_table itens;
    itens.FieldDefs().Add("des_item", db::ftString, 20);
    itens.CreateDataSet();
    for (int i = 1; i <= 30; ++i) {
        itens.Append();
        itens.FieldByName("des_item").AsString("item " + std::to_string(i));
        itens.Post();
    }
    pipeline_set pipes;
    pipes.add("itens", itens);  // user names ignore case
    const page_list small = lay_out_report_text(text, pipes);
    ASSERT_EQ(small.page_count(), 3);
    // 257 mm hold twelve whole details of 20 mm with 17 mm to spare, and a detail is not split to
    // fill the rest. So 30 records give 12, 12 and 6.
    const std::size_t per_page[] = {12, 12, 6};
    // Runs on across the pages, so a record lost or printed twice at a page break shifts every
    // later comparison.
    int next = 1;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto items = find_all(small.pages[i], "Item");
        ASSERT_EQ(items.size(), per_page[i]);
        for (std::size_t k = 0; k < items.size(); ++k, ++next) {
            EXPECT_EQ(items[k]->text, "item " + std::to_string(next));
            // Margin, header, the details above and the component's own offset: the twelfth item
            // stands at 10 + 10 + 220 + 1 = 241 mm.
            EXPECT_NEAR(items[k]->top, 10 + 10 + 20.0 * static_cast<double>(k) + 1, 1e-9);
        }
        // The total is known only when the last page is laid out, yet the first page must show it
        // too.
        EXPECT_EQ(find(small.pages[i], "Pagina", item_kind::text).text,
                  "Página " + std::to_string(i + 1) + " de 3");
    }
}

TEST(Renderer, GroupsRegionsAndStretchingMemos)
{
    // The group's texts name no pipeline and must fall back to the one of the report. The label in
    // the first region gives its position relative to the band, not to the region, and the label
    // in the hidden region is not hidden itself.
    const std::string text = std::string(small_report) +
        "  object ppDetailBand1: TppDetailBand\r\n"
        "    PrintHeight = phDynamic\r\n"
        "    mmHeight = 10000\r\n"
        "    object ppDBMemo1: TppDBMemo\r\n"
        "      UserName = 'Obs'\r\n"
        "      DataField = 'des_obs'\r\n"
        "      DataPipelineName = 'Itens'\r\n"
        "      Stretch = True\r\n"
        "      mmHeight = 5000\r\n"
        "      mmWidth = 30000\r\n"
        "    end\r\n"
        "    object ppRegion1: TppRegion\r\n"
        "      UserName = 'Quadro'\r\n"
        "      Pen.Style = psClear\r\n"
        "      Transparent = True\r\n"
        "      mmHeight = 5000\r\n"
        "      mmLeft = 100000\r\n"
        "      mmTop = 2000\r\n"
        "      mmWidth = 50000\r\n"
        "      object ppLabel1: TppLabel\r\n"
        "        UserName = 'Dentro'\r\n"
        "        Caption = 'x'\r\n"
        "        mmHeight = 3000\r\n"
        "        mmLeft = 101000\r\n"
        "        mmTop = 3000\r\n"
        "        mmWidth = 5000\r\n"
        "      end\r\n"
        "    end\r\n"
        "    object ppRegion2: TppRegion\r\n"
        "      UserName = 'Oculto'\r\n"
        "      Visible = False\r\n"
        "      object ppLabel2: TppLabel\r\n"
        "        UserName = 'Escondido'\r\n"
        "        Caption = 'y'\r\n"
        "      end\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object ppGroup1: TppGroup\r\n"
        "    BreakName = 'cod_grupo'\r\n"
        "    BreakType = btDataField\r\n"
        "    object ppGroupHeaderBand1: TppGroupHeaderBand\r\n"
        "      mmHeight = 6000\r\n"
        "      object ppDBText1: TppDBText\r\n"
        "        UserName = 'Grupo'\r\n"
        "        DataField = 'cod_grupo'\r\n"
        "        mmHeight = 4000\r\n"
        "        mmWidth = 20000\r\n"
        "      end\r\n"
        "    end\r\n"
        "    object ppGroupFooterBand1: TppGroupFooterBand\r\n"
        "      mmHeight = 4000\r\n"
        "      object ppDBText2: TppDBText\r\n"
        "        UserName = 'FimGrupo'\r\n"
        "        DataField = 'cod_grupo'\r\n"
        "        mmHeight = 4000\r\n"
        "        mmWidth = 20000\r\n"
        "      end\r\n"
        "    end\r\n"
        "  end\r\n"
        "end\r\n";
    db::mem_table itens;
    itens.FieldDefs().Add("cod_grupo", db::ftString, 5);
    itens.FieldDefs().Add("des_obs", db::ftMemo);
    itens.CreateDataSet();
    std::string longa;
    // Each line ends with CR and LF; the check on the memo's text below expects the CR to be gone.
    for (int i = 1; i <= 10; ++i) longa += "linha " + std::to_string(i) + "\r\n";
    // The two records of group A are adjacent, so the group breaks once, before B. The long text
    // comes second, so that the first detail shows a band that does not need to grow.
    for (const auto& [g, obs] : {std::pair<std::string, std::string>{"A", "um"}, {"A", longa}, {"B", "três"}}) {
        itens.Append();
        itens.FieldByName("cod_grupo").AsString(g);
        itens.FieldByName("des_obs").AsString(obs);
        itens.Post();
    }
    pipeline_set pipes;
    pipes.add("Itens", itens);
    const page_list pages = lay_out_report_text(text, pipes);
    ASSERT_EQ(pages.page_count(), 1);
    // The two lists run in step: flow[k] is the item described by order[k]. Texts are cut to seven
    // bytes, which leaves linha 1 of the long memo and the whole of the short ones.
    std::vector<std::string> order;
    std::vector<const page_item*> flow;
    for (const auto& it : pages.pages[0].items) {
        if (it.component == "Grupo" || it.component == "FimGrupo" || it.component == "Obs") {
            order.push_back(it.component + " " + it.text.substr(0, 7));
            flow.push_back(&it);
        }
    }
    const std::vector<std::string> expected = {"Grupo A", "Obs um", "Obs linha 1", "FimGrupo A",
                                               "Grupo B", "Obs três", "FimGrupo B"};
    EXPECT_EQ(order, expected);
    // The checks below index flow up to 4, so a shorter list must stop the test here.
    ASSERT_EQ(flow.size(), expected.size());
    const page_item& longo = *flow[2];
    // The exact height depends on the font, so there is just a lower bound, far above the 5 mm the
    // template gives the memo.
    EXPECT_GT(longo.height, 30);  // ten lines
    EXPECT_EQ(longo.text.find('\r'), std::string::npos);
    // The dynamic band ends where the stretched memo ends; the static bands keep their height.
    EXPECT_NEAR(flow[1]->top, 10 + 6, 1e-9);
    // The region ends at 2 + 5 = 7 mm, below the short memo's 5 mm. The next detail starts after 7
    // mm and not after the band's 10 mm, so a dynamic band also shrinks.
    EXPECT_NEAR(flow[2]->top, 10 + 6 + 7, 1e-9);  // the first detail ends with the region
    EXPECT_NEAR(flow[3]->top, longo.top + longo.height, 1e-9);
    // The group footer is a static band of 4 mm, and the header of group B follows it directly.
    EXPECT_NEAR(flow[4]->top, flow[3]->top + 4, 1e-9);

    const auto dentro = find_all(pages.pages[0], "Dentro");
    // The region is printed once for each of the three details.
    ASSERT_EQ(dentro.size(), 3u);
    EXPECT_NEAR(dentro[0]->left, 10 + 101, 1e-9);  // placed on the band, inside its region
    EXPECT_NEAR(dentro[0]->top, 10 + 6 + 3, 1e-9);
    // A region with a clear pen still leaves a rectangle on the page, marked so that nothing of it
    // need be drawn.
    const page_item& quadro = find(pages.pages[0], "Quadro", item_kind::rectangle);
    EXPECT_EQ(quadro.pen, pen_style::clear);
    EXPECT_FALSE(quadro.filled);
    // Hiding the region hides what it holds, although the label itself is not marked invisible.
    EXPECT_TRUE(find_all(pages.pages[0], "Escondido").empty());
}

TEST(Renderer, SubReportFollowsItsOwnPipelineAndCodeNeverRuns)
{
    const component report = dacte();
    // The main pipeline has one record and PipeCarga three, so three rows can come only from the
    // sub-report walking its own pipeline.
    data_set d(report, valores, "PipeCTe", 1, {{"PipeCarga", 3}});
    const page_list pages = lay_out_report(report, d.pipes);
    ASSERT_EQ(pages.page_count(), 1);
    const page& p = pages.pages[0];
    const auto onu = find_all(p, "DBText43");
    ASSERT_EQ(onu.size(), 3u);
    // Header band (dynamic) ends at its lowest component; the sub-report stands in the detail.
    const double detail = 6.35 + 74.645;
    // The rows follow each other at 2.910 mm. The third stands at 80.995 + 185.735 + 5.820 =
    // 272.550 mm.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(onu[i]->text, "num_onu#" + std::to_string(i + 1));
        EXPECT_NEAR(onu[i]->top, detail + 185.735 + 2.910 * static_cast<double>(i), 1e-9);
        EXPECT_NEAR(onu[i]->left, 6.35 + 2.117, 1e-9);
    }
    // The stored 1500.256 is rounded to two decimals and printed with a point for thousands and a
    // comma for decimals.
    EXPECT_EQ(find_all(p, "DBText37")[1]->text, "1.500,26");
    // The event handlers would have replaced these captions; they print as stored.
    EXPECT_EQ(find(p, "lblLotacao", item_kind::text).text, "NÃO");
    EXPECT_EQ(find(p, "DBText1", item_kind::text).text, "des_modalidade#1");

    // Many records make the detail band taller than a page: it goes on, nothing is lost.
    data_set many(report, valores, "PipeCTe", 1, {{"PipeCarga", 60}});
    const page_list long_list = lay_out_report(report, many.pipes);
    // The 60 rows need 60 * 2.910 = 174.6 mm, while 23.92 mm remain between the first row and the
    // bottom margin. They have to run on to a second page.
    ASSERT_EQ(long_list.page_count(), 2);
    std::vector<std::string> seen;
    for (const auto& pg : long_list.pages) {
        EXPECT_EQ(find_all(pg, "Label2").size(), 1u);  // the header on both pages
        for (const auto* it : find_all(pg, "DBText43")) {
            // No row may reach into the bottom margin, which begins at 290.65 mm.
            EXPECT_LE(it->top + it->height, 297 - 6.35 + 1e-9);
            seen.push_back(it->text);
        }
    }
    // The count together with the numbering in order shows that the page break neither drops nor
    // repeats a row.
    ASSERT_EQ(seen.size(), 60u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], "num_onu#" + std::to_string(i + 1));
}

TEST(Renderer, SameTemplateAndDataGiveTheSamePages)
{
    const component report = dacte();
    data_set d(report, valores, "PipeCTe", 2, {{"PipeCarga", 2}});
    // Both layouts read the same tables, so they agree only if the second starts again at the
    // first record and carries nothing over from the first.
    EXPECT_EQ(lay_out_report(report, d.pipes), lay_out_report(report, d.pipes));

    // A property the renderer does not know changes nothing.
    component odd = report;
    // The property goes to the first component of the first band, which is laid out, so the
    // renderer does meet it.
    odd.children[0].children[0].properties.push_back({"FutureSetting", std::int64_t{7}});
    EXPECT_EQ(lay_out_report(odd, d.pipes), lay_out_report(report, d.pipes));
}

TEST(Renderer, UnknownClassesAndMissingPipelinesFailClearly)
{
    const component base = damdfe();
    // The message must name both the component and its class, so that a user can find the
    // offending part of the template.
    const struct {
        const char* where;
        component c;
        const char* expected;
    } casos[] = {
        {"band", {"ppCrossTab1", "TppCrossTab", {}, {}}, "ppCrossTab1: class TppCrossTab"},
        {"report", {"ppColumnBand1", "TppPageStyle", {}, {}}, "ppColumnBand1: class TppPageStyle"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.where);
        component report = base;
        // An unknown class is tried at two levels: as a component inside the first band, and among
        // the bands themselves, in front of them all.
        if (std::string(c.where) == "band") report.children[0].children.push_back(c.c);
        else report.children.insert(report.children.begin(), c.c);
        data_set d(report, valores, "PipeMDFe", 1);
        EXPECT_NE(error_of([&] { lay_out_report(report, d.pipes); }).find(c.expected),
                  std::string::npos);
    }
    // Regions inside regions, deeper than any template goes.
    component deep = base;
    component* at = &deep.children[0];
    for (int i = 0; i < 40; ++i) {
        at->children.push_back({"ppRegion" + std::to_string(100 + i), "TppRegion", {}, {}});
        // The pointer stays valid: after it moves down, nothing more is added to the list that
        // holds its target. Forty levels are well past the limit of 32.
        at = &at->children.back();
    }
    data_set dd(deep, valores, "PipeMDFe", 1);
    EXPECT_NE(error_of([&] { lay_out_report(deep, dd.pipes); }).find("nested more than 32"),
              std::string::npos);
    // A band longer than any printout.
    db::mem_table itens;
    itens.FieldDefs().Add("des_item", db::ftString, 20);
    itens.CreateDataSet();
    itens.Append();
    // One record, though empty, so that the detail band is printed at all.
    itens.Post();
    pipeline_set uma;
    uma.add("Itens", itens);
    // The height is 4,000,000,000 mm, more than 14 million pages of 277 mm, and the number does
    // not fit in 32 bits. The limit has to stop the layout while it runs.
    const std::string endless = std::string(small_report) +
                                "  object ppDetailBand1: TppDetailBand\r\n"
                                "    mmHeight = 4000000000000\r\n"
                                "  end\r\n"
                                "end\r\n";
    EXPECT_NE(error_of([&] { lay_out_report_text(endless, uma); }).find("more than 2000 pages"),
              std::string::npos);

    data_set d(base, valores, "PipeMDFe", 1);
    pipeline_set partial;
    // Gives the main pipeline alone, so the others the template binds are missing. The expected
    // message stops at the common start of their names, so it does not matter which one is met
    // first.
    partial.add("PipeMDFe", *d.tables["PipeMDFe"]);
    EXPECT_NE(error_of([&] { lay_out_report(base, partial); }).find("pipeline Pipe"),
              std::string::npos);
}

TEST(Renderer, PdfPrinterAndImageHoldEveryPage)
{
    const component report = damdfe();
    data_set d(report, valores, "PipeMDFe", 2);
    const page_list pages = lay_out_report(report, d.pipes);
    ASSERT_EQ(pages.page_count(), 2);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const QString pdf = dir.filePath(QStringLiteral("damdfe.pdf"));
    write_pdf(pages, pdf);
    EXPECT_EQ(pdf_pages(pdf), 2);
    // The folder does not exist: a file that cannot be written must raise an error and not pass
    // unnoticed.
    EXPECT_THROW(write_pdf(pages, dir.filePath(QStringLiteral("no/such/folder.pdf"))), render_error);

    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file needs no real printer and lets pdf_pages count the result as before.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    print_pages(pages, printer);
    EXPECT_EQ(pdf_pages(printed), 2);

    // Pages are counted from 0, so 1 is the second and last one, and 2 below is out of range.
    const QImage img = page_image(pages, 1, 96);
    EXPECT_EQ(img.width(), 794);  // 210 mm at 96 dpi
    EXPECT_EQ(img.height(), 1123);
    // Shape1 is outlined in black at its top-left corner.
    const QRgb corner = img.pixel(static_cast<int>(6.35 * 96 / 25.4) + 1, static_cast<int>(6.35 * 96 / 25.4) + 1);
    // 6.35 mm is 24 pixels at 96 dpi, so the pixel read is (25, 25), just inside the margin.
    // Anything darker than mid-grey passes, which leaves room for smoothed edges.
    EXPECT_LT(qGray(corner), 128);
    EXPECT_THROW(page_image(pages, 2, 96), render_error);
}

TEST(Renderer, PreviewShowsOnePageAtATime)
{
    const component report = damdfe();
    data_set d(report, valores, "PipeMDFe", 3);
    report_preview preview(lay_out_report(report, d.pipes));
    EXPECT_EQ(preview.CurrentPage(), 0);
    EXPECT_EQ(preview.PageImage().width(), 794);  // 100 %: 210 mm at 96 dpi
    preview.LastPage();
    EXPECT_EQ(preview.CurrentPage(), 2);
    preview.NextPage();  // stays on the last page
    EXPECT_EQ(preview.CurrentPage(), 2);
    preview.PriorPage();
    EXPECT_EQ(preview.CurrentPage(), 1);
    preview.SetZoom(2);
    // 210 mm at 192 dpi is 1587.4 pixels. Doubling the rounded 794 would give 1588, so the page is
    // drawn anew from its size in millimetres.
    EXPECT_EQ(preview.PageImage().width(), 1587);
    preview.resize(500, 600);
    preview.ZoomPageWidth();
    // Frame and scroll bar widths depend on the style, so the page's width is checked against a
    // range.
    EXPECT_LT(preview.PageImage().width(), 500);
    EXPECT_GT(preview.PageImage().width(), 300);
}

TEST(Renderer, PreviewOpensWithinTheScreensAvailableArea)
{
    const component report = damdfe();
    data_set d(report, valores, "PipeMDFe", 1);
    report_preview preview(lay_out_report(report, d.pipes));
    preview.show();
    // Lets the show event and any resizing it causes take effect before the geometry is read.
    QCoreApplication::processEvents();
    const QRect area = preview.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(preview.frameGeometry()))
        << preview.frameGeometry().width() << " x " << preview.frameGeometry().height() << " on "
        << area.width() << " x " << area.height();
    // As large as it was drawn where the screen has the room.
    const QRect inner = preview.geometry();
    const QRect outer = preview.frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // Width and height are limited separately: with no frame, an area of 1280 x 800 would give a
    // window of 900 x 800.
    EXPECT_EQ(preview.size(), QSize(900, 1000).boundedTo(area.size().shrunkBy(frame)));
}

// On the screens it was seen leaving: its frame, scroll bar and the page's foot within reach.
TEST(Renderer, PreviewFrameFitsSmallScreens)
{
    for (const QSize screen : {QSize(800, 600), QSize(1280, 800)}) {
        SCOPED_TRACE(screen.width());
        test_support::on_a_screen(screen.width(), screen.height(), [screen] {
            const component report = damdfe();
            data_set d(report, valores, "PipeMDFe", 1);
            report_preview preview(lay_out_report(report, d.pipes));
            preview.show();
            QCoreApplication::processEvents();
            const QRect area = preview.screen()->availableGeometry();
            EXPECT_EQ(area.size(), screen);
            EXPECT_TRUE(area.contains(preview.frameGeometry()))
                << preview.frameGeometry().width() << " x " << preview.frameGeometry().height();
            // The wanted height of 1000 exceeds both screens, so the framed window must fill the
            // height exactly.
            EXPECT_EQ(preview.frameGeometry().height(), screen.height());
            // Four pixels of the width go to the sides of the frame: 796 on the small screen,
            // while the wider one has room for the full 900.
            EXPECT_EQ(preview.width(), std::min(900, screen.width() - 4));
        });
    }
}

// Under a real window manager, which frames the window only after it shows.
TEST(Renderer, PreviewFrameFitsTheScreenUnderAWindowManager)
{
    test_support::under_a_window_manager(800, 600, [] {
        const component report = damdfe();
        data_set d(report, valores, "PipeMDFe", 1);
        report_preview preview(lay_out_report(report, d.pipes));
        preview.show();
        // The two rectangles are equal until the window manager has put its frame around the
        // window, so the checks must wait for them to differ.
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview.frameGeometry() != preview.geometry(); }, 5000))
            << "never framed";
        // Leaves the window time to adjust to the frame it has just received before its position
        // is read.
        QTest::qWait(300);
        const QRect area = preview.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(preview.frameGeometry()))
            << preview.frameGeometry().x() << "," << preview.frameGeometry().y() << " "
            << preview.frameGeometry().width() << " x " << preview.frameGeometry().height();
        EXPECT_EQ(preview.frameGeometry().height(), area.height());
    });
}

TEST(Renderer, DisplayFormatsFollowTheFieldType)
{
    // The leading ! fills a mask from the right: nine digits in a mask for eleven leave two blanks
    // in front. Without it, the thirteen digits in the mask for fourteen leave the gap at the end.
    // Number formats are written with a comma for thousands and a point for decimals, but print
    // the other way round. A null field shows nothing, not even the mask's dash.
    const struct {
        db::TFieldType type;
        const char* value;  // null: the field is null
        const char* format;
        const char* shown;
    } casos[] = {
        {db::ftString, "12345678901", "!999\\.999\\.999\\-99;0; ", "123.456.789-01"},
        {db::ftString, "123456789", "!999\\.999\\.999\\-99;0; ", "  1.234.567-89"},
        {db::ftString, "01310100", "00000-000;0; ", "01310-100"},
        {db::ftString, "1133334444", "(00) 0000-0000;0; ", "(11) 3333-4444"},
        {db::ftString, "1234567800019", "00.000.000/0000-00;0;", "12.345.678/0001-9"},
        {db::ftString, "abc", "", "abc"},
        {db::ftString, nullptr, "00000-000;0; ", ""},
        {db::ftFloat, "-1234.5", "#,0.00;-#,0.00", "-1.234,50"},
        {db::ftBCD, "12.5", "#0.00;-#0.00", "12,50"},
        {db::ftInteger, "7", "#,0.000;-#,0.000", "7,000"},
        {db::ftDate, "2026-12-16", "dd/mm/yyyy", "16/12/2026"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.format);
        SCOPED_TRACE(c.value ? c.value : "null");
        db::mem_table itens;
        itens.FieldDefs().Add("valor", c.type, 30);
        itens.CreateDataSet();
        itens.Append();
        // Without a value the field is left untouched and so stays null, which differs from an
        // empty string.
        if (c.value) itens.FieldByName("valor").Value(db::value(c.type, std::string(c.value)));
        itens.Post();
        pipeline_set pipes;
        pipes.add("Itens", itens);
        // The format is placed between single quotes as it stands, so a format in the table must
        // not contain one.
        const std::string text = std::string(small_report) +
                                 "  object ppDetailBand1: TppDetailBand\r\n"
                                 "    mmHeight = 10000\r\n"
                                 "    object ppDBText1: TppDBText\r\n"
                                 "      UserName = 'Valor'\r\n"
                                 "      DataField = 'valor'\r\n"
                                 "      DisplayFormat = '" + c.format + "'\r\n"
                                 "      mmHeight = 5000\r\n"
                                 "      mmWidth = 50000\r\n"
                                 "    end\r\n"
                                 "  end\r\n"
                                 "end\r\n";
        const page_list pages = lay_out_report_text(text, pipes);
        EXPECT_EQ(find(pages.pages.at(0), "Valor", item_kind::text).text, c.shown);
    }
}

// Parent and child name the same pipeline. The child must print just the record its parent is on
// and leave the position alone; walking the table itself would repeat records or end the parent's
// loop early.
TEST(Renderer, ChildReportOverItsParentsPipelinePrintsTheCurrentRecord)
{
    db::mem_table itens;
    itens.FieldDefs().Add("des_item", db::ftString, 20);
    itens.CreateDataSet();
    for (const char* d : {"a", "b", "c"}) {
        itens.Append();
        itens.FieldByName("des_item").AsString(d);
        itens.Post();
    }
    pipeline_set pipes;
    pipes.add("Itens", itens);
    // The child also holds a code module, which must be accepted without printing anything. The
    // outer band is dynamic, so its height comes from the child's content.
    const std::string text = std::string(small_report) +
                             "  object ppDetailBand1: TppDetailBand\r\n"
                             "    PrintHeight = phDynamic\r\n"
                             "    mmHeight = 10000\r\n"
                             "    object ppSubReport1: TppSubReport\r\n"
                             "      UserName = 'Sub'\r\n"
                             "      DataPipelineName = 'Itens'\r\n"
                             "      mmHeight = 5000\r\n"
                             "      mmWidth = 50000\r\n"
                             "      object ppChildReport1: TppChildReport\r\n"
                             "        DataPipelineName = 'Itens'\r\n"
                             "        object ppDetailBand2: TppDetailBand\r\n"
                             "          mmHeight = 4000\r\n"
                             "          object ppDBText1: TppDBText\r\n"
                             "            UserName = 'Item'\r\n"
                             "            DataField = 'des_item'\r\n"
                             "            mmHeight = 4000\r\n"
                             "            mmWidth = 20000\r\n"
                             "          end\r\n"
                             "        end\r\n"
                             "        object raCodeModule1: TraCodeModule\r\n"
                             "        end\r\n"
                             "      end\r\n"
                             "    end\r\n"
                             "  end\r\n"
                             "end\r\n";
    const page_list pages = lay_out_report_text(text, pipes);
    ASSERT_EQ(pages.page_count(), 1);
    const auto items = find_all(pages.pages[0], "Item");
    // One item per record: a child that ran through the whole table for each parent record would
    // give nine.
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->text, std::string(1, static_cast<char>('a' + i)));
        // The details follow at 4 mm, the height of the child's band, giving 10, 14 and 18 mm;
        // neither the 10 mm of the outer band nor the 5 mm of the sub-report is kept.
        EXPECT_NEAR(items[i]->top, 10 + 4.0 * static_cast<double>(i), 1e-9);
    }
}
