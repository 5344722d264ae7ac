/*
 * Opens the audit log window for a master operator. ShowAuditLog lets the operator's event cancel
 * first, then names the module after the operator's owner. If a record is shown, it fills an
 * integer key and a text key from the controls flagged as keys, and then runs the form modally.
 */
#include "controls/DbiOperator.h"

#include "controls/DbiEditCode.h"
#include "controls/uFrmInterfaceLog.h"
#include "runtime/dialogs.h"

namespace {

// The first key of each kind among the controls, for the audit log of the record shown.
int integer_key(const TDBICustomOperator& op)
{
    for (const TDBIBinding* control : op.Controls()) {
        if (auto* number = dynamic_cast<const TDBIEditNumber*>(control); number && number->DBIIsKey)
            return number->AsInteger();
        // A code edit flagged as key is read as an integer here whatever its DataType; text_key
        // does not look at code edits.
        if (auto* code = dynamic_cast<const TDBIEditCode*>(control); code && code->DBIIsKey)
            return code->GetValue().AsInteger();
    }
    return 0;
}

std::string text_key(const TDBICustomOperator& op)
{
    for (const TDBIBinding* control : op.Controls()) {
        if (auto* edit = dynamic_cast<const TDBIEditString*>(control); edit && edit->DBIIsKey)
            return edit->GetValue();
        if (auto* mask = dynamic_cast<const TDBIMaskEdit*>(control); mask && mask->DBIIsKey)
            return mask->GetValue();
        if (auto* desc = dynamic_cast<const TDBIEditDescription*>(control); desc && desc->DBIIsKey)
            return desc->GetValue();
    }
    return {};
}

}  // namespace

void ShowAuditLog(TDBIOperatorMaster& op)
{
    bool go_on = true;
    if (op.OnBeforeShowLog)
        op.OnBeforeShowLog(go_on);
    if (!go_on)
        return;
    TFrmInterfaceLog form;
    form.sNomModulo = op.parent() ? op.parent()->objectName().toStdString() : op.objectName().toStdString();
    // Without a record the form keeps its own initial keys.
    if (op.ShowsRecord()) {
        form.nChave = integer_key(op);
        form.sChave = text_key(op);
    }
    runtime::dialogs().modal(form);
}

