/*
 * Moves data between an operator's controls and the current record of its result set, and compares
 * the two. Loading and storing choose the access by the control's class in load_control and
 * store_control, while differs does the same for the comparison. ConfirmUnsavedChanges looks for
 * the first changed control and, when the user answers No, loads the record again. That question
 * and CheckRequiredFields both name a control through GetControlCaption. Access to the record goes
 * through result_of, which throws when the operator has no result set.
 */
#include "controls/DbiRecord.h"

#include <optional>

#include <QLabel>

#include "controls/Dbi.h"
#include "controls/DbiEditCode.h"
#include "controls/DbiEditDate.h"
#include "controls/DbiOperator.h"
#include "runtime/db/error.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using runtime::db::dataset;
using runtime::db::field;
using runtime::db::TFieldType;

namespace {

// The reference cast throws std::bad_cast for a binding that is not also a widget.
const QWidget& widget_of(const TDBIBinding& control) { return dynamic_cast<const QWidget&>(control); }

std::string name_of(const TDBIBinding& control) { return widget_of(control).objectName().toStdString(); }

// The control's own Visible: it would show whenever its parent shows.
bool declared_visible(const QWidget& w)
{
    // isVisible() would be false for a control on a tab page that is not in front. Asking relative
    // to the parent ignores hidden ancestors, so edits on such a page still count in differs.
    return w.parentWidget() ? w.isVisibleTo(w.parentWidget()) : w.isVisible();
}

dataset& result_of(const TDBICustomOperator& op)
{
    dataset* ds = op.ResultDataSet();
    if (!ds)
        throw runtime::db::error("The operator has no result set");
    return *ds;
}

bool is_text_type(TFieldType t)
{
    using namespace runtime::db;
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar;
}

// What a label shows of a field; nothing for the types it does not show.
std::optional<std::string> label_text(const field& f)
{
    using namespace runtime::db;
    const TFieldType t = f.DataType();
    if (is_text_type(t))
        return f.AsString();
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord:
        return IntToStr(f.AsInteger());
    case ftFloat: case ftCurrency: case ftBCD:
        // The part after the semicolon formats negatives, so -5 appears in parentheses instead of
        // with a minus sign.
        return FormatFloat("###,###,###,###,##0.00;(###,###,###,###,##0.00)", f.AsFloat());
    case ftDate: case ftDateTime: {
        const TDateTime d = f.AsDateTime();
        // A date of zero or below counts as no date and shows as blank; the time branch below
        // makes no such exception, since zero is midnight.
        return d <= 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d);
    }
    case ftTime:
        return FormatDateTime("HH:MM", f.AsDateTime());
    default:
        // No text is different from empty text: load_control then leaves the label showing what it
        // showed before.
        return std::nullopt;
    }
}

bool is_button(const TDBIBinding& c) { return dynamic_cast<const TDBISpeedButton*>(&c) != nullptr; }

void load_control(TDBIBinding& c, const field& f)
{
    // The first cast that fits wins, so a class derived from another one in this chain must be
    // tested before its base.
    if (auto* label = dynamic_cast<TDBILabel*>(&c)) {
        if (auto text = label_text(f))
            label->SetValue(*text);
    } else if (auto* edit = dynamic_cast<TDBIEditString*>(&c)) {
        edit->SetValue(f.AsString());
    } else if (auto* mask = dynamic_cast<TDBIMaskEdit*>(&c)) {
        mask->SetValue(f.AsString());
    } else if (auto* check = dynamic_cast<TDBICheckBox*>(&c)) {
        check->SetValue(f.AsString());
    } else if (auto* combo = dynamic_cast<TDBIComboBoxValues*>(&c)) {
        combo->SetValue(f.AsString());
    } else if (auto* date = dynamic_cast<TDBIEditDate*>(&c)) {
        date->SetValue(f.AsDateTime());
    } else if (auto* number = dynamic_cast<TDBIEditNumber*>(&c)) {
        number->SetValue(f.AsFloat());
    } else if (auto* description = dynamic_cast<TDBIEditDescription*>(&c)) {
        description->SetValue(f.AsString());
    } else if (auto* code = dynamic_cast<TDBIEditCode*>(&c)) {
        // store_control and differs split on DataType in the same way. Keep the three in step, or
        // an untouched code could be compared or stored as the wrong type.
        if (code->DataType == detInteger)
            code->SetValue(runtime::db::value(f.AsInteger()));
        else
            code->setText(QString::fromStdString(f.AsString()));
    }
}

void store_control(const TDBIBinding& c, field& f)
{
    // A kind without a branch here leaves its field unwritten and raises nothing.
    if (auto* edit = dynamic_cast<const TDBIEditString*>(&c)) {
        f.AsString(edit->GetValue());
    } else if (auto* mask = dynamic_cast<const TDBIMaskEdit*>(&c)) {
        f.AsString(mask->GetValue());
    } else if (auto* check = dynamic_cast<const TDBICheckBox*>(&c)) {
        f.AsString(check->GetValue());
    } else if (auto* combo = dynamic_cast<const TDBIComboBoxValues*>(&c)) {
        f.AsString(combo->GetValue());
    } else if (auto* date = dynamic_cast<const TDBIEditDate*>(&c)) {
        f.AsDateTime(date->GetValue());
    } else if (auto* number = dynamic_cast<const TDBIEditNumber*>(&c)) {
        f.AsFloat(number->GetValue());
    } else if (auto* description = dynamic_cast<const TDBIEditDescription*>(&c)) {
        f.AsString(description->GetValue());
    } else if (auto* code = dynamic_cast<const TDBIEditCode*>(&c)) {
        if (code->DataType == detInteger)
            f.AsInteger(code->Value().AsInteger());
        else
            f.AsString(code->text().toStdString());
    }
}

// Whether the control differs from its field in the current record; false for the kinds the
// question ignores. Only a control that is visible and checks changes is compared.
bool differs(const TDBIBinding& c, dataset& ds)
{
    auto compared = [](const auto& w) { return w.DBICheckChanges && declared_visible(w); };
    // The field is looked up when the lambda is called. In the branches that test compared()
    // first, a control ruled out there needs no existing field.
    auto f = [&]() -> field& { return ds.FieldByName(c.DBIDatabaseField); };
    if (auto* edit = dynamic_cast<const TDBIEditString*>(&c))
        return compared(*edit) && f().AsString() != edit->GetValue();
    if (auto* mask = dynamic_cast<const TDBIMaskEdit*>(&c))
        return compared(*mask) && f().AsString() != mask->GetValue();
    if (auto* check = dynamic_cast<const TDBICheckBox*>(&c))
        return compared(*check) && f().AsString() != check->GetValue();
    if (auto* combo = dynamic_cast<const TDBIComboBoxValues*>(&c))
        return compared(*combo) && f().AsString() != combo->GetValue();
    if (auto* date = dynamic_cast<const TDBIEditDate*>(&c))
        return compared(*date) && f().AsDateTime() != date->GetValue();
    if (auto* number = dynamic_cast<const TDBIEditNumber*>(&c)) {
        // Only what the edit shows counts: 2,4 and 2,3 are both 2 under "0".
        return compared(*number) && FormatFloat(number->Format(), f().AsFloat()) !=
                                        FormatFloat(number->Format(), number->GetValue());
    }
    if (auto* code = dynamic_cast<const TDBIEditCode*>(&c)) {
        // Read whether or not it counts, as the field must be there all the same.
        const bool changed = code->DataType == detInteger
                                 ? f().AsInteger() != code->Value().AsInteger()
                                 : f().AsString() != code->text().toStdString();
        return changed && compared(*code);
    }
    // Description edits have no branch in this comparison, although they are loaded and stored.
    return false;
}

// The kinds a required-field check looks at.
bool checked_for_fill(const TDBIBinding& c)
{
    // Check boxes are not in this list, so CheckFill is not asked of them.
    return dynamic_cast<const TDBIEditString*>(&c) || dynamic_cast<const TDBIMaskEdit*>(&c) ||
           dynamic_cast<const TDBIEditDate*>(&c) || dynamic_cast<const TDBIEditNumber*>(&c) ||
           dynamic_cast<const TDBIComboBoxValues*>(&c) || dynamic_cast<const TDBIEditCode*>(&c) ||
           dynamic_cast<const TDBIEditDescription*>(&c);
}

}  // namespace

std::string GetControlCaption(const TDBIBinding& control)
{
    const QWidget& w = widget_of(control);
    std::string caption;
    if (auto* check = qobject_cast<const QCheckBox*>(&w)) {
        caption = check->text().toStdString();
    } else {
        // The control's own window, active or not: a message may name a field of a form that
        // lost the focus to another window meanwhile.
        for (const QLabel* label : w.window()->findChildren<QLabel*>()) {
            if (label->buddy() != &w)
                continue;
            caption = label->text().toStdString();
            // One closing colon is dropped: "Nome:" becomes "Nome".
            if (!caption.empty() && caption.back() == ':')
                caption.pop_back();
            break;
        }
    }
    // This also catches a check box without text and a buddy label that holds just ":", so a
    // message does not end up with a blank name.
    if (Trim(caption).empty())
        caption = "object." + w.objectName().toStdString();
    return caption;
}

void LoadRecordIntoControls(const TDBICustomOperator& op)
{
    std::string missing;
    for (TDBIBinding* c : op.Controls()) {
        if (is_button(*c))
            continue;
        if (Trim(c->DBIDatabaseField).empty()) {
            missing.append(",").append(name_of(*c));
            continue;
        }
        // The result set is fetched inside the loop, so an operator without one raises only when a
        // control with a field name is reached.
        load_control(*c, result_of(op).FieldByName(c->DBIDatabaseField));
    }
    // Each name was added with a comma before it, so ",edA,edB" is shown as "edA,edB" once the
    // first character is cut.
    if (!Trim(missing).empty())
        runtime::dialogs().error("Erro", "Ocorreram problemas ao atualizar \r\no conteúdo do(s) campo(s):\r\n" +
                                             missing.substr(1));
}

void StoreControlsIntoRecord(const TDBICustomOperator& op)
{
    dataset& ds = result_of(op);
    // Edit stands before the try, so the Cancel below runs only after an edit that was begun here.
    ds.Edit();
    try {
        for (const TDBIBinding* c : op.Controls()) {
            // Labels hold formatted display text, such as a number in parentheses, which must not
            // go back into the field.
            if (is_button(*c) || dynamic_cast<const TDBILabel*>(c))
                continue;
            store_control(*c, ds.FieldByName(c->DBIDatabaseField));
        }
    } catch (...) {
        // Half the controls written is no record: leave it as it was.
        ds.Cancel();
        throw;
    }
    // Reached only when the whole loop went through, because the handler above rethrows after
    // cancelling.
    ds.Post();
}

bool ConfirmUnsavedChanges(TDBIOperator& op, const std::function<bool()>& update)
{
    // ShowsRecord is asked before the loop, so an operator with no result set or no record lets
    // the command go on instead of raising in result_of.
    if (!op.DBICheckChange || !op.ShowsRecord())
        return true;
    const TDBIBinding* changed = nullptr;
    for (const TDBIBinding* c : op.Controls()) {
        // The search stops at the first difference in joining order, so the question names one
        // field even when several were changed.
        if (differs(*c, result_of(op))) {
            changed = c;
            break;
        }
    }
    // An empty message turns the question off: the command goes on and the edits stay in the
    // controls.
    if (!changed || op.MsgUpdateConfirmation.empty())
        return true;
    const runtime::dialog_result answer = runtime::dialogs().message(
        {"Pergunta", op.MsgUpdateConfirmation + "\n" + "\r" + "Campo: " + GetControlCaption(*changed),
         runtime::dialog_icon::question, runtime::dialog_buttons::yes_no_cancel});
    switch (answer) {
    case runtime::dialog_result::yes:
        // A failed or cancelled update returns false, which stops the calling command and keeps
        // the edits. An empty function counts as agreement.
        return update ? update() : true;
    case runtime::dialog_result::no:
        // Reloading before returning puts the record's values back, so the command does not go on
        // with the rejected edits.
        LoadRecordIntoControls(op);
        return true;
    // Cancel and any other answer stop the command, with the controls left as the user had them.
    default:
        return false;
    }
}

bool CheckRequiredFields(TDBIOperator& op)
{
    for (const TDBIBinding* c : op.Controls()) {
        if (!checked_for_fill(*c) || c->CheckFill())
            continue;
        // With the caption "Nome" the text reads "[ Nome ]". The message is not cleared when the
        // check passes, so callers must go by the return value and not by whether the message is
        // empty.
        op.MsgFieldsBlanks = "É necessário preencher o campo [ " + GetControlCaption(*c) + " ] corretamente.";
        return false;
    }
    return true;
}
