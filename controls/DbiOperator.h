#pragma once
// The operator kinds a data-aware control can belong to. Each keeps the ordered list of its
// controls and the result set whose current record they show; the commands that move values
// and run queries build on these.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointer>

#include "controls/Dbi.h"
#include "runtime/db/dataset.h"
#include "runtime/db/query.h"

class QWidget;
class TDBIBinding;

class TDBICustomOperator : public QObject {
public:
    explicit TDBICustomOperator(QObject* owner = nullptr);
    // Its controls are left without an operator.
    ~TDBICustomOperator() override;

    // In the order the controls joined.
    const std::vector<TDBIBinding*>& Controls() const { return m_controls; }

    // The result set the controls show: TableResult or ResultSet after the kind.
    virtual runtime::db::dataset* ResultDataSet() const = 0;
    // The result set is assigned, open and holds a record.
    bool ShowsRecord() const;
    // Whether Initialize limits text controls to their field's size.
    virtual bool SizesControlsFromFields() const { return false; }
    // Whether the date and code edits drop keys while a record they may not change is shown.
    virtual bool BlocksKeys() const { return true; }

    // The colour of a control that may not be edited in the current mode (the platform's
    // button face unless set).
    QColor ColorOnDisabled{0xF0, 0xF0, 0xF0};

private:
    friend class TDBIBinding;
    void Add(TDBIBinding* control);
    void Remove(TDBIBinding* control);

    std::vector<TDBIBinding*> m_controls;
};

// The information messages an operator shows, as bits of OptionMsgs.
enum TDBIOptionMsg : unsigned {
    opMsgDeleteOk = 1u << 0, opMsgInsertOk = 1u << 1, opMsgUpdateOk = 1u << 2,
    opMsgSelectionNone = 1u << 3
};

// The operator of a maintenance form: it runs the form's four queries from its buttons and
// keeps the controls on the current record of TableResult.
class TDBIOperator : public TDBICustomOperator {
public:
    explicit TDBIOperator(QObject* owner = nullptr) : TDBICustomOperator(owner) {}

    runtime::db::dataset* ResultDataSet() const override { return TableResult; }

    // The button commands. A failure of a query passes out of them once OnTransactionError
    // has been raised; the button shows it.
    void Navigate(TDBIButtonType direction);  // btFirst, btPrior, btNext or btLast
    void Search();
    void Clear();
    void Insert();
    // True when the record was stored or OnBeforeUpdate let it proceed; false when cancelled,
    // a required field is empty or the query failed (whose message has then been shown), so
    // that a command asking about unsaved changes does not go on and lose them.
    bool Update();
    void Delete();
    void Close();
    // Update with its failure passed out, as the button runs it.
    bool UpdateCommand();

    // The controls show an empty new record in ModeInsert.
    void ResetControls();
    void SetModeControls(TDBIFieldMode mode);
    void SynchronizeButtons();
    // The rows of QuerySelect that pass the filter text of TableResult become its records.
    void CopySelectedRows();
    bool Busy() const { return m_busy; }

    runtime::db::query* QueryInsert = nullptr;
    runtime::db::query* QueryUpdate = nullptr;
    runtime::db::query* QueryDelete = nullptr;
    runtime::db::query* QuerySelect = nullptr;
    std::string MsgDeleteOk;
    std::string MsgDeleteConfirmation;
    std::string MsgInsertOk;
    std::string MsgUpdateOk;
    std::string MsgSelectionNone;
    unsigned OptionMsgs = 0;
    bool Dual = false;

    // Question events start true; setting false cancels. Kind: 0 insert, 1 delete, 2 update.
    std::function<void()> OnNewRecord;
    std::function<void()> OnNavigate;
    std::function<void(bool&)> OnBeforeUpdate;
    std::function<void()> OnPrepareUpdate, OnUpdate, OnAfterUpdate;
    std::function<void(bool&)> OnBeforeInsert;
    std::function<void()> OnPrepareInsert, OnInsert, OnAfterInsert;
    std::function<void(bool&)> OnBeforeDelete;
    std::function<void()> OnPrepareDelete, OnDelete, OnAfterDelete;
    std::function<void(bool&)> OnBeforeSelect;
    std::function<void()> OnAfterSelect;
    std::function<void(bool&)> OnBeforeClear;
    std::function<void()> OnAfterClear;
    std::function<void()> OnSynchronizeButtons;
    std::function<void()> OnAfterAnyCmd;
    std::function<void(int)> OnStartTransaction, OnTransactionError, OnTransactionSucessfull;

    runtime::db::dataset* TableResult = nullptr;
    // Ask before a command discards what the user changed in the controls.
    bool DBICheckChange = false;
    std::string MsgUpdateConfirmation;
    // The required-field check leaves here the message naming the empty field.
    std::string MsgFieldsBlanks;

private:
    // Another record became current: it is remembered and shown.
    void RecordChange();
    void SetButtonEnabled(TDBIButtonType type, bool enabled);
    void Inform(const std::string& text) const;

    runtime::db::TBookmark m_bookmark;
    bool m_busy = false;
};

// The ERP's master operator, as far as the controls and the commands here use it.
class TDBIOperatorMaster : public TDBICustomOperator {
public:
    explicit TDBIOperatorMaster(QObject* owner = nullptr) : TDBICustomOperator(owner) {}

    runtime::db::dataset* ResultDataSet() const override { return ResultSet; }
    bool SizesControlsFromFields() const override { return ControlsSizeFields && ResultSet; }
    bool BlocksKeys() const override { return BlockKeys; }

    runtime::db::dataset* ResultSet = nullptr;
    bool ControlsSizeFields = false;
    // Only while on do the date and code edits drop keys on a record they may not change.
    bool BlockKeys = false;
    // Brought into view and focused after a navigation or change command.
    QPointer<QWidget> FirstControl;
    // Asked before the audit log opens; setting false keeps it closed.
    std::function<void(bool&)> OnBeforeShowLog;
    // Raised around the CSV export: before it, for every record written, after it.
    std::function<void()> OnBeforeTXT;
    std::function<void()> OnPrepareTXT;
    std::function<void()> OnAfterTXT;
};

// The ERP's detail operator, bound to its master.
class TDBIOperatorClient : public TDBIOperatorMaster {
public:
    explicit TDBIOperatorClient(QObject* owner = nullptr) : TDBIOperatorMaster(owner) {}

    QPointer<TDBIOperatorMaster> DBIOperatorMaster;
};

// A click of an operator button: its command, then on_click (the button's OnClick), then the
// operator's OnAfterAnyCmd; a failure is shown as the application shows one.
void OperatorButtonClick(TDBISpeedButton& button, const std::function<void()>& on_click);
// The audit log of the operator's owner, on the record it shows.
void ShowAuditLog(TDBIOperatorMaster& op);
// The application's way to show a failure nobody caught: its message in an error box.
void ShowException(const std::exception& e);
