#pragma once
// The operator kinds a data-aware control can belong to. Each keeps the ordered list of its
// controls and the result set whose current record they show; the commands that move values
// and run queries build on these.
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointer>

#include "runtime/db/dataset.h"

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

// The operator of a maintenance form; its commands are added on top of this.
class TDBIOperator : public TDBICustomOperator {
public:
    explicit TDBIOperator(QObject* owner = nullptr) : TDBICustomOperator(owner) {}

    runtime::db::dataset* ResultDataSet() const override { return TableResult; }

    runtime::db::dataset* TableResult = nullptr;
    // Ask before a command discards what the user changed in the controls.
    bool DBICheckChange = false;
    std::string MsgUpdateConfirmation;
    // The required-field check leaves here the message naming the empty field.
    std::string MsgFieldsBlanks;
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
