/*
 * Runs the record commands of a form: a search copies rows into a local result table, navigation
 * moves through it, and insert, update and delete go through their queries and events.
 * OperatorButtonClick is the way in from a button: it finds the operator, dispatches the command
 * and shows what the command throws. ShowsRecord splits the form into two states, a record on
 * display or blank controls for a new one, and SynchronizeButtons enables the buttons to match.
 * RecordChange compares a saved bookmark with the current one, so the controls are reloaded only
 * when the record differs.
 */
#include "controls/DbiOperator.h"

#include <algorithm>

#include <QCoreApplication>

#include "controls/Dbi.h"
#include "controls/DbiCsv.h"
#include "controls/DbiParametros.h"
#include "controls/DbiRecord.h"
#include "runtime/db/error.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

TDBICustomOperator::TDBICustomOperator(QObject* owner) : QObject(owner) {}

TDBICustomOperator::~TDBICustomOperator()
{
    // The list does not own the controls, and they may outlive the operator, so their pointers
    // back to it are cleared.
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

// --- TDBIOperator's commands ----------------------------------------------------------------

namespace {

using runtime::db::dataset;
using runtime::db::field;

// Set for the whole of a command, cleared at its end whichever way it ends.
class busy_scope {
public:
    explicit busy_scope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~busy_scope() { m_flag = false; }
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;

private:
    bool& m_flag;
};

// The handler vetoes a command by setting its argument to false; with no handler the command goes
// on.
bool ask(const std::function<void(bool&)>& event)
{
    bool go_on = true;
    if (event)
        event(go_on);
    return go_on;
}

void raise(const std::function<void()>& event)
{
    if (event)
        event();
}

// The transaction events get the kind of command: 0 for insert, 1 for delete, 2 for update.
void raise(const std::function<void(int)>& event, int kind)
{
    if (event)
        event(kind);
}

bool text_as_boolean(const std::string& text)
{
    if (SameText(text, "True"))
        return true;
    if (SameText(text, "False"))
        return false;
    // Any other text is read as a number, so "1" is true and "0" is false.
    return StrToFloat(text) != 0;
}

// The variant comparison of a field with the text of a filter: the text takes the field's kind;
// a null field is less than anything and equal to nothing.
int compare_with_text(const field& f, const std::string& text)
{
    using runtime::db::value_kind;
    // As a result a null field passes "<" and "<>" whatever the text is, and fails "=" and ">".
    if (f.IsNull())
        return -1;
    auto order = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (runtime::db::kind_of(f.DataType())) {
    case value_kind::integer:
    case value_kind::floating:
    case value_kind::decimal:
        // Numbers are compared as numbers: 10 is greater than "9" here, though as text it would
        // sort before it.
        return order(f.AsFloat(), StrToFloat(text));
    case value_kind::date:
    case value_kind::time:
    case value_kind::date_time:
        return order(f.AsDateTime(), StrToDateTime(text));
    case value_kind::boolean:
        return order(f.AsBoolean() ? 1 : 0, text_as_boolean(text) ? 1 : 0);
    default:
        return order(f.AsString(), text);
    }
}

// "field operator value": the value is the rest of the text, blanks included.
bool passes_filter(dataset& source, const std::string& filter)
{
    // Only the first two blanks separate: "CITY = New York" gives the name CITY, the operator "="
    // and the text "New York". A filter with fewer than two blanks, or with an operator not listed
    // below, lets every record through.
    const std::size_t first = filter.find(' ');
    if (first == std::string::npos)
        return true;
    const std::size_t second = filter.find(' ', first + 1);
    if (second == std::string::npos)
        return true;
    const std::string name = filter.substr(0, first);
    const std::string op = filter.substr(first + 1, second - first - 1);
    const std::string text = filter.substr(second + 1);
    if (op != "=" && op != ">" && op != "<" && op != "<>")
        return true;
    const int c = compare_with_text(source.FieldByName(name), text);
    if (op == "=")
        return c == 0;
    if (op == ">")
        return c > 0;
    if (op == "<")
        return c < 0;
    return c != 0;
}

}  // namespace

void ShowException(const std::exception& e)
{
    runtime::dialogs().error(QCoreApplication::applicationName().toStdString(), e.what());
}

void TDBIOperator::Inform(const std::string& text) const
{
    runtime::dialogs().information("Informação", text);
}

void TDBIOperator::RecordChange()
{
    if (!ShowsRecord())
        return;
    // Moving can end on the same record, such as Next on the last one. Reloading then would
    // overwrite what the controls hold for no reason.
    const runtime::db::TBookmark current = TableResult->GetBookmark();
    if (TableResult->CompareBookmarks(current, m_bookmark) == 0)
        return;
    m_bookmark = current;
    SynchronizeButtons();
    LoadRecordIntoControls(*this);
    raise(OnNavigate);
}

void TDBIOperator::Navigate(TDBIButtonType direction)
{
    busy_scope busy(m_busy);
    // Update is passed rather than UpdateCommand because it shows a failure and returns false
    // instead of throwing. The question comes before the cursor moves, while the edits still
    // belong to the current record.
    if (!ConfirmUnsavedChanges(*this, [this] { return Update(); }))
        return;
    if (TableResult) {
        switch (direction) {
        case btFirst: TableResult->First(); break;
        case btPrior: TableResult->Prior(); break;
        case btNext: TableResult->Next(); break;
        case btLast: TableResult->Last(); break;
        default: break;
        }
    }
    RecordChange();
}

void TDBIOperator::CopySelectedRows()
{
    if (!QuerySelect || !TableResult)
        throw runtime::db::error("The operator has no select query or no result set");
    dataset& source = *QuerySelect;
    dataset& dest = *TableResult;
    // A select query that is already active is read as it stands, from its first record; it is not
    // run again.
    if (!source.Active())
        source.Open();
    if (!dest.Active())
        dest.Open();
    // Old results go first, so each search replaces the rows of the one before.
    while (!dest.IsEmpty()) {
        dest.First();
        dest.Delete();
    }
    // The result table's filter text is tested here against the source's fields, so rows that fail
    // it are never copied.
    const std::string filter = dest.Filter();
    for (source.First(); !source.Eof(); source.Next()) {
        if (!passes_filter(source, filter))
            continue;
        dest.Append();
        // The result table's fields lead: a source column it lacks is ignored, and a field of its
        // own with no match in the source is not assigned.
        for (int i = 0; i < dest.FieldCount(); ++i) {
            field& f = dest.Fields(i);
            if (field* from = source.FindField(f.FieldName()))
                f.Assign(*from);
        }
        dest.Post();
    }
    dest.First();
}

void TDBIOperator::Search()
{
    busy_scope busy(m_busy);
    if (!ask(OnBeforeSelect))
        return;
    if (QuerySelect) {
        QuerySelect->UpdateOptions.CheckReadOnly = false;
        QuerySelect->UpdateOptions.UpdateChangedFields = false;
    }
    // This throws when the select query or the result table is not set, so TableResult can be used
    // without a test below.
    CopySelectedRows();
    if (TableResult->IsEmpty()) {
        if (OptionMsgs & opMsgSelectionNone)
            Inform(MsgSelectionNone);
        // With the table closed ShowsRecord turns false. The controls keep the criteria typed in
        // them, and neither OnNavigate nor OnAfterSelect is raised.
        TableResult->Close();
        return;
    }
    TableResult->First();
    LoadRecordIntoControls(*this);
    SetModeControls(ModeUpdate);
    SynchronizeButtons();
    // Marks the record as already loaded, so a RecordChange on the same record does nothing.
    m_bookmark = TableResult->GetBookmark();
    raise(OnNavigate);
    raise(OnAfterSelect);
}

void TDBIOperator::Clear()
{
    busy_scope busy(m_busy);
    if (!ask(OnBeforeClear))
        return;
    if (!ConfirmUnsavedChanges(*this, [this] { return Update(); }))
        return;
    // Closing comes before SynchronizeButtons, which would otherwise still find a record and leave
    // Insert and Search disabled.
    if (ShowsRecord())
        TableResult->Close();
    ResetControls();
    SynchronizeButtons();
    raise(OnAfterClear);
}

void TDBIOperator::Insert()
{
    busy_scope busy(m_busy);
    if (!CheckRequiredFields(*this)) {
        Inform(MsgFieldsBlanks);
        return;
    }
    try {
        if (!ask(OnBeforeInsert))
            return;
        // The query is closed before OnPrepareInsert, where a handler can set it up, and run right
        // after. Without a query, the handler of OnInsert can do the storing.
        if (QueryInsert)
            QueryInsert->Close();
        raise(OnStartTransaction, 0);
        raise(OnPrepareInsert);
        if (QueryInsert)
            QueryInsert->ExecSQL();
        raise(OnInsert);
        raise(OnAfterInsert);
        raise(OnTransactionSucessfull, 0);
        if (OptionMsgs & opMsgInsertOk)
            Inform(MsgInsertOk);
        // Reached only when everything above succeeded; after a failure the controls keep what the
        // user typed.
        ResetControls();
    } catch (...) {
        raise(OnTransactionError, 0);
        throw;
    }
}

// Returns true only when the update went through; a veto or a blank required field gives false,
// and a failure is thrown after OnTransactionError.
bool TDBIOperator::UpdateCommand()
{
    busy_scope busy(m_busy);
    // Declared after busy, so it is destroyed first: m_busy is already false when the handlers of
    // OnSynchronizeButtons run. It swallows exceptions because one leaving a destructor would end
    // the program.
    struct at_end {
        TDBIOperator& op;
        ~at_end()
        {
            op.m_busy = false;
            try {
                op.SynchronizeButtons();
            } catch (...) {
                // The command's own failure, if any, is the one to tell.
            }
        }
    } end{*this};
    SetButtonEnabled(btUpdate, false);
    if (!ask(OnBeforeUpdate))
        return false;
    try {
        if (!CheckRequiredFields(*this)) {
            Inform(MsgFieldsBlanks);
            // Nothing was stored: a caller about to move on must not drop the edits.
            return false;
        }
        if (QueryUpdate)
            QueryUpdate->Close();
        raise(OnStartTransaction, 2);
        raise(OnPrepareUpdate);
        if (QueryUpdate)
            QueryUpdate->ExecSQL();
        raise(OnUpdate);
        raise(OnAfterUpdate);
        raise(OnTransactionSucessfull, 2);
        if (OptionMsgs & opMsgUpdateOk)
            Inform(MsgUpdateOk);
        // The shown record takes the new values only after the queries and events have succeeded,
        // so a failure up to then leaves the old ones to compare the controls with.
        StoreControlsIntoRecord(*this);
        return true;
    } catch (...) {
        raise(OnTransactionError, 2);
        throw;
    }
}

// Turns a failure into a message and false, for callers that only need to know whether they may
// move on.
bool TDBIOperator::Update()
{
    try {
        return UpdateCommand();
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

void TDBIOperator::Delete()
{
    busy_scope busy(m_busy);
    if (!ask(OnBeforeDelete))
        return;
    // An empty confirmation text means that the user is not asked; with one, any answer but yes
    // ends the command.
    if (!MsgDeleteConfirmation.empty() &&
        runtime::dialogs().message({"Pergunta", MsgDeleteConfirmation, runtime::dialog_icon::question,
                                    runtime::dialog_buttons::yes_no}) != runtime::dialog_result::yes)
        return;
    try {
        if (QueryDelete)
            QueryDelete->Close();
        raise(OnStartTransaction, 1);
        raise(OnPrepareDelete);
        if (QueryDelete)
            QueryDelete->ExecSQL();
        raise(OnDelete);
        raise(OnAfterDelete);
        raise(OnTransactionSucessfull, 1);
        if (!TableResult)
            throw runtime::db::error("The operator has no result set");
        // The row leaves the local table only after the delete query and its events have run, so
        // if one of them throws, the record stays on display.
        TableResult->Delete();
        if (OptionMsgs & opMsgDeleteOk)
            Inform(MsgDeleteOk);
        if (!TableResult->IsEmpty()) {
            // The table now stands on another record, which takes the place of the deleted one in
            // the controls.
            LoadRecordIntoControls(*this);
            SynchronizeButtons();
            raise(OnNavigate);
        } else {
            TableResult->Close();
            ResetControls();
            SetModeControls(ModeInsert);
            SynchronizeButtons();
        }
    } catch (...) {
        raise(OnTransactionError, 1);
        throw;
    }
}

void TDBIOperator::Close()
{
    busy_scope busy(m_busy);
    // Unsaved edits are settled while the result table is still open, since Update writes the
    // controls back into its record.
    if (!ConfirmUnsavedChanges(*this, [this] { return Update(); }))
        return;
    if (TableResult && TableResult->Active()) {
        TableResult->Close();
        ResetControls();
    }
    MessageBeep(5);
}

void TDBIOperator::ResetControls()
{
    for (TDBIBinding* control : Controls())
        control->Initialize();
    SetModeControls(ModeInsert);
    // With the bookmark emptied, it no longer stands for the record shown before.
    m_bookmark = {};
    raise(OnNewRecord);
}

void TDBIOperator::SetModeControls(TDBIFieldMode mode)
{
    for (TDBIBinding* control : Controls())
        if (control->HasMode())
            control->SetMode(mode);
}

void TDBIOperator::SetButtonEnabled(TDBIButtonType type, bool enabled)
{
    // Buttons are registered among the controls, so they are picked out by type. Only the first
    // button of the given type is changed; a second one keeps its state.
    for (TDBIBinding* control : Controls()) {
        auto* button = dynamic_cast<TDBISpeedButton*>(control);
        if (button && button->DBIButtonType == type) {
            button->setEnabled(enabled);
            return;
        }
    }
}

void TDBIOperator::SynchronizeButtons()
{
    const bool shows = ShowsRecord();
    // Testing shows first keeps TableResult from being touched when there is no record. On the
    // first of several records, bof disables First and Prior while Next and Last stay enabled.
    const bool bof = shows && TableResult->Bof();
    const bool eof = shows && TableResult->Eof();
    SetButtonEnabled(btFirst, shows && !bof);
    SetButtonEnabled(btPrior, shows && !bof);
    SetButtonEnabled(btNext, shows && !eof);
    SetButtonEnabled(btLast, shows && !eof);
    SetButtonEnabled(btInsert, !shows);
    SetButtonEnabled(btUpdate, shows);
    SetButtonEnabled(btDelete, shows);
    SetButtonEnabled(btTxt, shows);
    SetButtonEnabled(btSearch, !shows);
    raise(OnSynchronizeButtons);
}

// --- the operator buttons -------------------------------------------------------------------

namespace {

void run_command(TDBIOperator& op, TDBIButtonType type)
{
    switch (type) {
    case btFirst: case btPrior: case btNext: case btLast: op.Navigate(type); break;
    case btSearch: op.Search(); break;
    case btClear: op.Clear(); break;
    case btInsert: op.Insert(); break;
    // UpdateCommand is used rather than Update so that a failure reaches OperatorButtonClick,
    // which then skips on_click and OnAfterAnyCmd.
    case btUpdate: op.UpdateCommand(); break;
    case btDelete: op.Delete(); break;
    case btClose: op.Close(); break;
    case btTxt: ExportCsv(op); break;
    default: break;
    }
}

void run_command(TDBIOperatorMaster& op, TDBIButtonType type)
{
    if (type == btTxt)
        ExportCsv(op);
    else if (type == btLog)
        ShowAuditLog(op);
}

}  // namespace

// Runs the command first, then on_click, then OnAfterAnyCmd; an exception in one of them skips the
// rest and is shown in a box. A button whose operator is neither of the two kinds only runs
// on_click.
void OperatorButtonClick(TDBISpeedButton& button, const std::function<void()>& on_click)
{
    const TDBIButtonType type = button.DBIButtonType;
    auto* op = dynamic_cast<TDBIOperator*>(button.DBIOperator());
    auto* master = dynamic_cast<TDBIOperatorMaster*>(button.DBIOperator());
    const bool changes = type == btInsert || type == btUpdate || type == btDelete;
    try {
        // Lives inside the try block, so on a failure the buttons are set right before the error
        // box opens. It is also declared ahead of the disabling below, so the button does not stay
        // disabled whichever way the command ends.
        struct at_end {
            TDBIOperator* op;
            bool changes;
            ~at_end()
            {
                try {
                    if (op && changes)
                        op->SynchronizeButtons();
                } catch (...) {
                    // The command's own failure, if any, is the one to tell.
                }
            }
        } end{op, changes};
        // Only this operator enables the button again afterwards.
        if (changes && op)
            button.setEnabled(false);
        if (op)
            run_command(*op, type);
        else if (master)
            run_command(*master, type);
        if (on_click)
            on_click();
        if (type != btClose && op && op->OnAfterAnyCmd)
            op->OnAfterAnyCmd();
        // The range test depends on the order of TDBIButtonType: it takes in btFirst, btDelete and
        // whatever is declared between them.
        if (type >= btFirst && type <= btDelete && master && master->FirstControl)
            AtivaPaginaControle(*master->FirstControl);
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
