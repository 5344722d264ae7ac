#pragma once
// TDBIEditDate: the data-aware date edit.
#include "controls/Dbi.h"
#include "controls/editdate.h"

class TDBIEditDate : public TEditDate, public TDBIBinding {
public:
    explicit TDBIEditDate(QWidget* parent = nullptr);

    // The date the text shows (month and year: its first day); 0 when the text is no date.
    TDateTime GetValue() const;
    void SetValue(TDateTime value) { SetDate(value); }

    void Initialize() override { SetDate(0); }
    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    // The stored Date counts, not the text.
    bool CheckFill() const override { return !DBIRequest || Date() != 0; }
    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    TDateTime GetDataValue() const;
    void SetDataValue(TDateTime value) const;
    // '2024.12.10', or NULL without a date.
    std::string FormatDB() const;
    runtime::db::TFieldType ParameterType() const override { return runtime::db::ftDate; }
    bool TypesParameter() const override { return true; }
    void LoadParameter(runtime::db::query& q) const override;

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBIReadOnly = false;
    bool DBICheckChanges = true;
    bool DBIIsKey = false;
    bool DBIForceLog = false;

protected:
    void KeyPress(int& key) override;
    void keyPressEvent(QKeyEvent* event) override;
};
