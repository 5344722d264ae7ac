#pragma once
// TDBIEditCode and TDBIEditDescription: the data-aware find edits. The code edit looks its code
// up through a general search, by the exact code when the user leaves it or a form sets it, by
// pattern when the user asks, and shows the record's description in its description edit and
// other columns in the controls of DBIControls.
#include <deque>
#include <functional>
#include <string>

#include <QPointer>

#include "controls/BuscaGeralSQL.h"
#include "controls/Dbi.h"
#include "controls/PEditFind.h"

class TDBIEditDescription : public TEditDescription, public TDBIBinding {
public:
    explicit TDBIEditDescription(QWidget* parent = nullptr);

    std::string GetValue() const { return text().toStdString(); }
    void SetValue(const std::string& value);
    // The published Value: the text.
    std::string Value() const { return GetValue(); }

    void Initialize() override;
    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    bool CheckFill() const override { return !DBIRequest || !text().isEmpty(); }
    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    std::string GetDataValue() const;
    void SetDataValue(const std::string& value) const;
    bool TypesParameter() const override { return true; }
    void LoadParameter(runtime::db::query& q) const override;

    // 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBIReadOnly = false;
    bool DBICheckChanges = true;
    bool DBIIsKey = false;
    bool DBIForceLog = false;

private:
    int m_maxLength = 0;
};

// A control that a code edit fills from the record it found.
class TDBIEditCodeControl {
public:
    QWidget* Control() const { return m_control; }
    // Only the kit's value controls are taken; any other gets the warning and changes nothing
    // (the result is then false). A text, date, numeric, check-box or value combo control is
    // initialized as it is taken.
    bool SetControl(QWidget* value);
    // The control's name.
    std::string DisplayName() const;
    void Assign(const TDBIEditCodeControl& source) { m_control = source.m_control; }

private:
    QPointer<QWidget> m_control;
};

// The collection of those controls, which remembers the component that owns it.
class TDBIEditCodeControls {
public:
    explicit TDBIEditCodeControls(QObject* owner = nullptr) : m_owner(owner) {}
    TDBIEditCodeControls(const TDBIEditCodeControls&) = delete;
    TDBIEditCodeControls& operator=(const TDBIEditCodeControls&) = delete;

    QObject* Owner() const { return m_owner; }
    int Count() const { return static_cast<int>(m_items.size()); }
    TDBIEditCodeControl& Items(int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const TDBIEditCodeControl& Items(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    TDBIEditCodeControl& Add() { return m_items.emplace_back(); }
    void Clear() { m_items.clear(); }
    // Becomes a copy of source, item by item.
    void Assign(const TDBIEditCodeControls& source);

private:
    QObject* m_owner;
    std::deque<TDBIEditCodeControl> m_items;
};

class TDBIEditCode : public TEditCode, public TDBIBinding {
public:
    explicit TDBIEditCode(QWidget* parent = nullptr);
    ~TDBIEditCode() override;

    runtime::db::value GetValue() const { return Value(); }
    void SetValue(const runtime::db::value& value) { TEditCode::SetValue(value); }

    // Empties the code, the description and the further controls, then raises OnNotFound.
    void Initialize() override;
    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    bool CheckFill() const override;
    bool ChangedValue() const override;
    // 0 or "" unless the field holds something.
    runtime::db::value GetDataValue() const;
    void SetDataValue(const runtime::db::value& value) const;
    runtime::db::TFieldType ParameterType() const override
    {
        return DataType == detInteger ? runtime::db::ftInteger : runtime::db::ftString;
    }
    bool TypesParameter() const override { return true; }
    // An empty code binds NULL with EmptyAsNull.
    void LoadParameter(runtime::db::query& q) const override;

    bool DBIReadOnly() const { return m_readOnly; }
    // The linked button and the description follow.
    void SetDBIReadOnly(bool value);

    TDBIEditCodeControls& DBIControls() { return m_controls; }
    const TDBIEditCodeControls& DBIControls() const { return m_controls; }
    void SetDBIControls(const TDBIEditCodeControls& value) { m_controls.Assign(value); }

    TBuscaGeralSQL* BuscaGeral() const { return m_busca; }
    void SetBuscaGeral(TBuscaGeralSQL* value);

    // Looks the code up with the search's statement and shows its record; an error is shown in
    // a box and leaves the edit as it was.
    void SetCode(int CodeValue);
    void SetCode(const std::string& CodeValue);

    // By the code (or, from the description, by its text as a prefix).
    void FindClick(QObject* Sender) override;
    // The same through the search dialog: a text is always a prefix.
    void FindDialogClick(QObject* Sender) override;

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBICheckChanges = true;
    bool DBIIsKey = false;
    bool DBIForceLog = false;
    bool EmptyAsNull = false;
    bool SearchOnExit = true;
    bool UseLikeOperator = false;

    std::function<void(QObject* Sender)> OnFinding;
    std::function<void()> OnNotFound;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The controls of DBIControls take the fields of ds that they show.
    void FillControls(runtime::db::dataset& ds);
    void Find(QObject* Sender, bool dialog);
    template <class Code>
    void Lookup(const Code& CodeValue);

    bool m_readOnly = false;
    bool m_exiting = false;
    QPointer<TBuscaGeralSQL> m_busca;
    TDBIEditCodeControls m_controls{this};
};
