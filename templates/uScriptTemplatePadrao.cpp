/*
 * Turns a component tree into report-definition text and hands it to the caller as a string list.
 * The getters differ only in the tree they start from and in the mark they append. No state is
 * kept between calls, so their order is free.
 */
#include "templates/uScriptTemplatePadrao.h"

#include "templates/default_templates.h"

namespace {

std::unique_ptr<TStringList> as_list(const templates::component& report,
                                     const std::string& line_mark = {})
{
    auto list = std::make_unique<TStringList>();
    // The mark follows the line's text inside the same item, so the item count equals the line
    // count.
    for (const auto& line : templates::write_report_lines(report))
        list->Add(line + line_mark);
    return list;
}

}  // namespace

std::shared_ptr<IScriptTemplatePadrao> TScriptTemplatePadrao::New()
{
    return std::make_shared<TScriptTemplatePadrao>();
}

std::unique_ptr<TStringList> TScriptTemplatePadrao::GetScriptTemplatePadraoDanfe()
{
    // The DANFE text has always been handed out with a section sign closing each line.
    return as_list(templates::danfe_template(), "\u00A7");
}

std::unique_ptr<TStringList> TScriptTemplatePadrao::GetScriptTemplatePadraoDamdfe()
{
    return as_list(templates::damdfe_template());
}

std::unique_ptr<TStringList> TScriptTemplatePadrao::GetScriptTemplatePadraoDacte()
{
    return as_list(templates::dacte_template());
}
