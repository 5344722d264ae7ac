#include "templates/uScriptTemplatePadrao.h"

#include <gtest/gtest.h>

#include "templates/report_text.h"

TEST(ScriptTemplatePadrao, DamdfeListIsOneAsciiLinePerItemFromReportToEnd)
{
    const auto lista = TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDamdfe();
    ASSERT_GT(lista->Count(), 2);
    EXPECT_EQ((*lista)[0], "object Report: TppReport");
    EXPECT_EQ((*lista)[lista->Count() - 1], "end");
    for (const auto& item : *lista) {
        for (const char ch : item) {
            const auto c = static_cast<unsigned char>(ch);
            ASSERT_TRUE(c >= 32 && c < 127) << "in: " << item;
        }
    }
}

TEST(ScriptTemplatePadrao, EveryCallHandsOutANewListThatOutlivesTheProvider)
{
    std::unique_ptr<TStringList> primeira, segunda;
    {
        auto provedor = TScriptTemplatePadrao::New();
        primeira = provedor->GetScriptTemplatePadraoDamdfe();
        segunda = provedor->GetScriptTemplatePadraoDamdfe();
    }
    ASSERT_NE(primeira.get(), segunda.get());
    EXPECT_EQ(*primeira, *segunda);
    primeira->Add("x");
    EXPECT_NE(*primeira, *segunda);
    primeira.reset();
    EXPECT_EQ((*segunda)[0], "object Report: TppReport");
}

TEST(ScriptTemplatePadrao, DamdfeTextReadsBackAndWritesTheSameBytes)
{
    const auto lista = TScriptTemplatePadrao::New()->GetScriptTemplatePadraoDamdfe();
    const std::string texto = lista->Text();
    EXPECT_EQ(templates::write_report_text(templates::read_report_text(texto)), texto);
}
