#pragma once
// TDBIEditDate: the data-aware date edit. Here a value holder; its DBI properties are only kept.
#include "controls/Dbi.h"
#include "controls/editdate.h"

class TDBIEditDate : public TEditDate, public TDBIBinding {
public:
    explicit TDBIEditDate(QWidget* parent = nullptr);

    // The date the text shows (month and year: its first day); 0 when the text is no date.
    TDateTime GetValue() const;
    void SetValue(TDateTime value) { SetDate(value); }

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBIReadOnly = false;
    bool DBICheckChanges = true;
    bool DBIIsKey = false;
    bool DBIForceLog = false;

protected:
    void KeyPress(int& key) override;
};
