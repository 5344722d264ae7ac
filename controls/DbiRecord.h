#pragma once
// The operator's record transfer: the current record of its result set into its controls and
// back, the question before unsaved edits are lost, and the check that no required control is
// empty. All of them walk the operator's controls in the order they joined it.
#include <functional>
#include <string>

class TDBIBinding;
class TDBICustomOperator;
class TDBIOperator;

// The text by which messages name a control: a check box's own text; otherwise the caption of
// the first label of the control's window whose buddy it is (without a closing ":"); else
// "object." and the control's name.
std::string GetControlCaption(const TDBIBinding& control);

// Every control with a field name takes that field of the current record. Controls without one
// are named together in one error box afterwards; a field the result set lacks raises.
void LoadRecordIntoControls(const TDBICustomOperator& op);

// The controls' values into the current record, which is edited and posted. A control without a
// field name, or with one the result set lacks, raises and leaves the record as it was.
void StoreControlsIntoRecord(const TDBICustomOperator& op);

// True when the calling command may go on. With a changed control it asks
// MsgUpdateConfirmation: Yes gives update's result, No loads the record again (the edits go),
// Cancel gives false.
bool ConfirmUnsavedChanges(TDBIOperator& op, const std::function<bool()>& update);

// False for the first required control that is empty, whose caption MsgFieldsBlanks then names.
bool CheckRequiredFields(TDBIOperator& op);
