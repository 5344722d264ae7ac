#include "templates/uScriptTemplatePadrao.h"

#include "templates/default_templates.h"

namespace {

std::unique_ptr<TStringList> as_list(const templates::component& report)
{
    auto list = std::make_unique<TStringList>();
    for (const auto& line : templates::write_report_lines(report))
        list->Add(line);
    return list;
}

}  // namespace

std::shared_ptr<IScriptTemplatePadrao> TScriptTemplatePadrao::New()
{
    return std::make_shared<TScriptTemplatePadrao>();
}

std::unique_ptr<TStringList> TScriptTemplatePadrao::GetScriptTemplatePadraoDamdfe()
{
    return as_list(templates::damdfe_template());
}
