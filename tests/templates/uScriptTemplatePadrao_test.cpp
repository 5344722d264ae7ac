#include "templates/uScriptTemplatePadrao.h"

#include <gtest/gtest.h>

#include "templates/report_text.h"

namespace {

using getter = std::unique_ptr<TStringList> (IScriptTemplatePadrao::*)();

const std::string marca = "\u00A7";

const struct caso {
    const char* nome;
    getter obter;
    const char* primeira;
    bool marcada;  // every line closed by a section sign
} casos[] = {
    {"DANFE", &IScriptTemplatePadrao::GetScriptTemplatePadraoDanfe, "object ppReport: TppReport", true},
    {"DAMDFE", &IScriptTemplatePadrao::GetScriptTemplatePadraoDamdfe, "object Report: TppReport", false},
    {"DACTE", &IScriptTemplatePadrao::GetScriptTemplatePadraoDacte, "object Report: TppReport", false},
};

// The report text of a list: its lines without the marks, each followed by CR LF.
std::string texto(const TStringList& lista, bool marcada)
{
    std::string out;
    for (const auto& item : lista)
        out += (marcada ? item.substr(0, item.size() - marca.size()) : item) + "\r\n";
    return out;
}

}  // namespace

TEST(ScriptTemplatePadrao, ListsAreOneAsciiLinePerItemFromReportToEnd)
{
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto lista = (TScriptTemplatePadrao::New().get()->*c.obter)();
        ASSERT_GT(lista->Count(), 2);
        const std::string fim = c.marcada ? marca : "";
        EXPECT_EQ((*lista)[0], c.primeira + fim);
        EXPECT_EQ((*lista)[lista->Count() - 1], "end" + fim);
        bool continua = false;
        for (const auto& item : *lista) {
            std::string linha = item;
            if (c.marcada) {
                ASSERT_TRUE(linha.ends_with(marca)) << item;
                linha.resize(linha.size() - marca.size());
                continua = continua || linha.ends_with(" = ");
            }
            for (const char ch : linha) {
                const auto b = static_cast<unsigned char>(ch);
                ASSERT_TRUE(b >= 32 && b < 127) << "in: " << item;
            }
        }
        // A value going on over the next lines leaves "= " before the mark.
        EXPECT_EQ(continua, c.marcada);
    }
}

TEST(ScriptTemplatePadrao, TextsReadBackAndWriteTheSameBytes)
{
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto lista = (TScriptTemplatePadrao::New().get()->*c.obter)();
        const std::string t = texto(*lista, c.marcada);
        templates::component report;
        ASSERT_NO_THROW(report = templates::read_report_text(t));
        EXPECT_EQ(templates::write_report_text(report), t);
    }
}

TEST(ScriptTemplatePadrao, EveryCallHandsOutANewListThatOutlivesTheProvider)
{
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<TStringList> primeira, segunda;
        {
            auto provedor = TScriptTemplatePadrao::New();
            primeira = (provedor.get()->*c.obter)();
            segunda = (provedor.get()->*c.obter)();
        }
        ASSERT_NE(primeira.get(), segunda.get());
        EXPECT_EQ(*primeira, *segunda);
        primeira->Add("x");
        EXPECT_NE(*primeira, *segunda);
        primeira.reset();
        EXPECT_TRUE((*segunda)[0].starts_with(c.primeira));
        EXPECT_EQ((*segunda)[segunda->Count() - 1], "end" + (c.marcada ? marca : std::string()));
    }
}
