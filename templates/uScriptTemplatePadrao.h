#pragma once
// The default report templates of the fiscal-document printouts, as report-definition text.
#include <memory>

#include "runtime/stringlist.h"

class IScriptTemplatePadrao {
public:
    static constexpr const char* IID = "{28D33274-AB24-4860-8B14-05363F943B03}";
    virtual ~IScriptTemplatePadrao() = default;

    // Each returns a new list, one template line per item; the caller owns it, and it outlives
    // the provider.
    // Every DANFE line ends with a section sign; without it the lines are the report text.
    virtual std::unique_ptr<TStringList> GetScriptTemplatePadraoDanfe() = 0;
    virtual std::unique_ptr<TStringList> GetScriptTemplatePadraoDamdfe() = 0;
    virtual std::unique_ptr<TStringList> GetScriptTemplatePadraoDacte() = 0;
};

class TScriptTemplatePadrao : public IScriptTemplatePadrao {
public:
    // The provider lives as long as references to its interface remain.
    static std::shared_ptr<IScriptTemplatePadrao> New();

    std::unique_ptr<TStringList> GetScriptTemplatePadraoDanfe() override;
    std::unique_ptr<TStringList> GetScriptTemplatePadraoDamdfe() override;
    std::unique_ptr<TStringList> GetScriptTemplatePadraoDacte() override;
};
