#include "controls/DbiEditDate.h"

#include "runtime/format.h"

TDBIEditDate::TDBIEditDate(QWidget* parent) : TEditDate(parent) {}

TDateTime TDBIEditDate::GetValue() const
{
    std::string t = text().toStdString();
    if (DateType() == MonthYear)
        t = "01/" + t;
    TDateTime value = 0;
    if (t.empty() || !TryStrToDateTime(t, value, FormatSettings))
        return 0;
    return value;
}

void TDBIEditDate::KeyPress(int& key)
{
    TEditDate::KeyPress(key);
    // Only a digit completes a date: a refused key is gone, and Enter is no part of one.
    if (!hasFocus() || key < '0' || key > '9')
        return;
    const auto length = text().size();
    const bool full = DateType() == MonthYear ? length == 6
                                              : length == 9 || (length == 7 && text().endsWith(u'0'));
    if (!full)
        return;
    setText(text() + QChar(key));
    key = 0;
    controls::focus_next_control(*this);
}
