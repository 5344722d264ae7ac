#include "templates/template_settings.h"

#include <gtest/gtest.h>

using namespace templates;

namespace {

value get(const component& c, const std::string& name)
{
    const value* v = c.find(name);
    if (!v)
        throw std::runtime_error(c.name + " has no " + name);
    return *v;
}

}  // namespace

TEST(TemplateSettings, ChildReportRepeatsItsParentsPaperWithoutATemplateName)
{
    const component c = child_report(documento::DANFE, "ppChildReport7", "ppBDEPipelineDadosItem");
    EXPECT_EQ(c.class_name, "TppChildReport");
    const std::pair<const char*, value> casos[] = {
        {"AutoStop", false},
        {"DataPipeline", identifier{"ppBDEPipelineDadosItem"}},
        {"DataPipelineName", std::string("ppBDEPipelineDadosItem")},
        {"PrinterSetup.mmMarginTop", std::int64_t{10000}},
        {"PrinterSetup.mmMarginBottom", std::int64_t{15000}},
        {"PrinterSetup.PaperName", std::string("A4")},
        {"Template.DatabaseSettings.DataPipeline", identifier{"ppBDEPipeline"}},
        {"Template.DatabaseSettings.NameField", std::string("NOM_TEMPLATE")},
        {"Template.DatabaseSettings.TemplateField", std::string("DEF_TEMPLATE")},
        {"Units", identifier{"utMillimeters"}},
        {"Version", std::string("18.03")},
        {"mmColumnWidth", std::int64_t{0}},
    };
    for (const auto& [nome, valor] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(get(c, nome), valor);
    }
    EXPECT_EQ(c.find("Template.DatabaseSettings.Name"), nullptr);
}

TEST(TemplateSettings, CodeModuleKeepsSourcesAndNamesOnlyHandlersComponents)
{
    const component m = code_module(
        "raCodeModule1",
        {{"raProgramInfo2", "TraEventHandler", "DetailAfterGenerate", "ttProcedure",
          "procedure DetailAfterGenerate;\r\nbegin\r\n  lblLotacao.Caption := 'NÃO';\r\nend;\r\n",
          "Detail", "AfterGenerate", 25},
         {"raProgramInfo3", "TraProgram", "Texto", "ttFunction", "function Texto: String;", "",
          "", 0}});
    const component back = read_report_text(write_report_text(m));
    EXPECT_EQ(back, m);
    ASSERT_EQ(back.children.size(), 2u);
    const component& handler = back.children[0];
    EXPECT_EQ(handler.class_name, "TraProgramInfo");
    EXPECT_EQ(get(handler, "raProgram.ComponentName"), value(std::string("Detail")));
    EXPECT_EQ(get(handler, "raProgram.EventID"), value(std::int64_t{25}));
    EXPECT_EQ(get(handler, "raProgram.ProgramType"), value(identifier{"ttProcedure"}));
    EXPECT_EQ(back.children[1].find("raProgram.ComponentName"), nullptr);
    EXPECT_EQ(back.children[1].find("raProgram.EventID"), nullptr);
}

TEST(TemplateSettings, CodesFollowTheirTemplatesFlavour)
{
    object_names names;
    const placement danfe{documento::DANFE, "TppHeaderBand", "ppDesignLayer8", "BandLayer8",
                          "ppBDEPipelineDadosNota"};
    const placement dacte{documento::DACTE, "TppHeaderBand", "ppDesignLayer2", "Foreground1",
                          "PipeCTe"};
    const component barra = build_component(
        db_bar_code("DBBarCode1", "num_chave", 1, 2, 3, 4, pt(8).in("Courier New")), danfe, names);
    EXPECT_EQ(get(barra, "CalcCheckDigit"), value(false));
    EXPECT_EQ(barra.find("Alignment"), nullptr);
    EXPECT_EQ(get(barra, "LayerName"), value(identifier{"BandLayer8"}));

    const component qr =
        build_component(db_2d_bar_code("DB2DBarCode1", "qr_cod_cte", 1, 2, 3, 3, pt(8)), dacte,
                        names);
    EXPECT_EQ(get(qr, "AutoScale"), value(true));
    EXPECT_EQ(get(qr, "AutoSize"), value(false));
    EXPECT_EQ(get(qr, "PDF417Settings.RelativeBarHeight"), value(true));
}

TEST(TemplateSettings, ObjectNamesNeverRepeat)
{
    object_names names;
    names.claim("ppLabel2");
    EXPECT_EQ(names.next(kind::Label), "ppLabel1");
    EXPECT_EQ(names.next(kind::Label), "ppLabel3");
    EXPECT_EQ(names.next(kind::DBText), "ppDBText1");
    EXPECT_THROW(names.claim("ppLabel3"), std::invalid_argument);
}
