/*
 * Lets a date edit work as a bound field: its text is turned into a date for comparison and for
 * query parameters, and typing the last digit of a date moves the focus on. GetValue parses the
 * text anew on each call, and 0 stands for no date.
 */
#include "controls/DbiEditDate.h"

#include <QKeyEvent>

#include "controls/DbiParametros.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

TDBIEditDate::TDBIEditDate(QWidget* parent) : TEditDate(parent) {}

TDateTime TDBIEditDate::GetValue() const
{
    // A month and year text has no day, so "03/2024" is parsed as "01/03/2024".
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
    // The text does not hold the pressed digit yet, so "03/202" counts 6 and "10/12/202" counts 9.
    // At 7, "10/12/0" lacks only the last digit of a two-digit year such as 05.
    const auto length = text().size();
    const bool full = DateType() == MonthYear ? length == 6
                                              : length == 9 || (length == 7 && text().endsWith(u'0'));
    if (!full)
        return;
    setText(text() + QChar(key));
    // The digit was appended above; a key left in place would enter it a second time.
    key = 0;
    controls::focus_next_control(*this);
}

void TDBIEditDate::SetMode(TDBIFieldMode mode)
{
    const bool editable = !DBIReadOnly && (mode == ModeInsert || DBICanChange);
    ShowEditable(*this, editable);
    setReadOnly(!editable);
}

TDateTime TDBIEditDate::GetDataValue() const { return DataField().AsDateTime(); }

void TDBIEditDate::SetDataValue(TDateTime value) const
{
    WriteDataField([&](runtime::db::field& f) { f.AsDateTime(value); });
}

std::string TDBIEditDate::FormatDB() const
{
    const TDateTime value = GetValue();
    if (value <= 0)
        return "NULL";
    return QuotedStr(FormatDateTime("yyyy.mm.dd", value, FormatSettings));
}

void TDBIEditDate::LoadParameter(runtime::db::query& q) const
{
    const TDateTime value = GetValue();
    if (value != 0)
        AtribuiParametroData(q, DBIDatabaseField, value);
    else
        DefineTipoParametro(this, q, DBIDatabaseField);
}

void TDBIEditDate::keyPressEvent(QKeyEvent* event)
{
    // A shown record whose date may not change takes no key at all.
    if (KeysBlocked(DBICanChange)) {
        event->accept();
        return;
    }
    TEditDate::keyPressEvent(event);
}
