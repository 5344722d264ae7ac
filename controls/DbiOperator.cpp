#include "controls/DbiOperator.h"

#include <algorithm>

#include "controls/Dbi.h"

TDBICustomOperator::TDBICustomOperator(QObject* owner) : QObject(owner) {}

TDBICustomOperator::~TDBICustomOperator()
{
    for (TDBIBinding* control : m_controls)
        control->m_operator = nullptr;
}

bool TDBICustomOperator::ShowsRecord() const
{
    const runtime::db::dataset* ds = ResultDataSet();
    return ds && ds->Active() && !ds->IsEmpty();
}

void TDBICustomOperator::Add(TDBIBinding* control)
{
    m_controls.push_back(control);
    control->m_operator = this;
}

void TDBICustomOperator::Remove(TDBIBinding* control)
{
    std::erase(m_controls, control);
    control->m_operator = nullptr;
}
