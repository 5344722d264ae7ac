#pragma once
// The kit's data-aware controls. A form writes and reads the one value of each through SetValue
// and GetValue; a control that belongs to an operator also shows a field of the operator's
// current record and feeds the query parameter of the same name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "controls/editnum.h"
#include "controls/kit.h"
#include "runtime/datetime.h"
#include "runtime/db/dataset.h"

namespace runtime::db { class query; }
class TDBICustomOperator;

enum TDataTypeComboBoxValues { cmbInteger, cmbString };
enum TDBIButtonType {
    btNone, btFirst, btPrior, btNext, btLast, btSearch, btClear,
    btInsert, btUpdate, btDelete, btClose, btTxt, btLog
};
enum TDBIFieldMode { ModeInsert, ModeUpdate };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// What every bound control has: the operator it belongs to (none in value-holder use), the field
// it shows, and the operations the operator and the parameter binding call on it.
class TDBIBinding {
public:
    TDBIBinding() = default;
    // A control that goes leaves its operator's list first.
    virtual ~TDBIBinding();
    TDBIBinding(const TDBIBinding&) = delete;
    TDBIBinding& operator=(const TDBIBinding&) = delete;

    QObject* DBIOperator() const;
    // Joins value's list, leaving the operator it belonged to. A component of no operator kind
    // gets the warning box and changes nothing: the result is then false.
    bool SetDBIOperator(QObject* value);
    std::string DBIDatabaseField;

    // The control shows an empty new record.
    virtual void Initialize() {}
    // Labels and buttons have no mode.
    virtual bool HasMode() const { return false; }
    virtual void SetMode(TDBIFieldMode) {}
    // False when the field must be filled and the control is empty.
    virtual bool CheckFill() const { return true; }
    // Whether the control's value differs from its field in the current record.
    virtual bool ChangedValue() const { return false; }
    // The display label of the field shown.
    std::string GetCaption() const;

    // The parameter binding: the type the control gives its parameter, whether its parameter
    // is typed with the others, whether it feeds its parameter without an operator, and how.
    virtual runtime::db::TFieldType ParameterType() const { return runtime::db::ftString; }
    virtual bool TypesParameter() const { return false; }
    virtual bool LoadsWithoutOperator() const { return false; }
    virtual void LoadParameter(runtime::db::query&) const {}

protected:
    TDBICustomOperator* Operator() const { return m_operator; }
    // The field of the operator's result set named DBIDatabaseField; raises when there is none.
    runtime::db::field& DataField() const;
    // Writes into that field with the result set's controls disabled, editing and posting the
    // record unless it is being edited already.
    void WriteDataField(const std::function<void(runtime::db::field&)>& write) const;
    // The field's size when the operator sizes its controls from their fields and this control
    // has not taken it yet; it is taken once per control.
    int SizeFromField();
    // Editable with the window colour, or locked with the operator's disabled colour.
    void ShowEditable(QWidget& w, bool editable) const;
    // Keys are dropped while the operator shows a record the control may not change.
    bool KeysBlocked(bool canChange) const;

private:
    friend class TDBICustomOperator;
    TDBICustomOperator* m_operator = nullptr;
    bool m_sizeTaken = false;
};

// The field's value as an SQL literal: the number with "." for its decimals, quoted.
std::string FormatDBNumber(double value);

class TDBIEditString : public QLineEdit, public TDBIBinding {
public:
    explicit TDBIEditString(QWidget* parent = nullptr);

    std::string GetValue() const;
    void SetValue(const std::string& value);

    void Initialize() override;
    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    bool CheckFill() const override;
    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    std::string GetDataValue() const;
    void SetDataValue(const std::string& value) const;
    bool TypesParameter() const override { return true; }
    void LoadParameter(runtime::db::query& q) const override;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    // 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    // 0: the text is shown; otherwise every character is masked.
    char16_t PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char16_t c);

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBIReadOnly = false;
    bool DBICheckChanges = true;
    bool FocusAutomatic = true;
    bool DBIIsKey = false;
    bool DBIForceLog = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyAlignment();

    TAlignment m_alignment = taLeftJustify;
    int m_maxLength = 0;
    char16_t m_passwordChar = 0;
};

// EditMask takes the platform's masks: "mask;save literals;blank", with 0 a required digit,
// 9 an optional digit, # a digit or sign, L/l a letter, A/a a letter or digit, C/c any character,
// > < <> for case, \ for a literal; ":" and "/" are the separators.
class TDBIMaskEdit : public QLineEdit, public TDBIBinding {
public:
    explicit TDBIMaskEdit(QWidget* parent = nullptr);

    // The masked text: without a mask the text; with one, blank positions as blanks and the
    // literals only when the mask keeps them.
    std::string GetValue() const;
    void SetValue(const std::string& value);

    void Initialize() override;
    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    // Also empty: the time mask showing nothing but its ":".
    bool CheckFill() const override;
    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    std::string GetDataValue() const;
    void SetDataValue(const std::string& value) const;
    bool TypesParameter() const override { return true; }
    // A masked edit feeds its parameter whether or not it belongs to an operator.
    bool LoadsWithoutOperator() const override { return true; }
    void LoadParameter(runtime::db::query& q) const override;

    const std::string& EditMask() const { return m_editMask; }
    void SetEditMask(const std::string& mask);
    // The text as edited: literals and a blank character for every empty position.
    std::string EditText() const;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    char16_t PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char16_t c);

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBIReadOnly = false;
    bool DBICheckChanges = true;
    bool DBIIsKey = false;
    bool DBIForceLog = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct position {
        bool literal;
        QChar c;
    };
    void ApplyAlignment();
    bool MaskFilled() const;

    std::string m_editMask;
    std::vector<position> m_positions;
    bool m_saveLiterals = true;
    QChar m_blank = u'_';
    TAlignment m_alignment = taLeftJustify;
    int m_maxLength = 0;
    char16_t m_passwordChar = 0;
    bool m_entered = false;
};

class TDBIEditNumber : public TEditNumber, public TDBIBinding {
public:
    explicit TDBIEditNumber(QWidget* parent = nullptr);

    double GetValue() const { return Value(); }
    // Value truncated toward zero; a whole part the type cannot hold raises std::out_of_range
    // instead of wrapping.
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;

    void Initialize() override { SetValue(0); }
    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    // A zero is an entry unless zero means NULL.
    bool CheckFill() const override;
    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    double GetDataValue() const;
    void SetDataValue(double value) const;
    // '1234.5': the value as an SQL literal.
    std::string FormatDB() const { return FormatDBNumber(GetValue()); }
    // Float with decimals, integer without.
    runtime::db::TFieldType ParameterType() const override
    {
        return Decimals() != 0 ? runtime::db::ftFloat : runtime::db::ftInteger;
    }
    bool TypesParameter() const override { return true; }
    void LoadParameter(runtime::db::query& q) const override;

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBIZeroAsNull = false;
    bool DBIReadOnly = false;
    bool DBICheckChanges = true;
    bool DBIIsKey = false;
    bool DBIForceLog = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TDBICheckBox : public QCheckBox, public TDBIBinding {
public:
    explicit TDBICheckBox(QWidget* parent = nullptr);

    std::string GetValue() const;
    // Checked exactly when value is DBIValueWhenChecked, letter case counting.
    void SetValue(const std::string& value);
    void Initialize() override;

    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    std::string GetDataValue() const;
    void SetDataValue(const std::string& value) const;
    bool TypesParameter() const override { return true; }
    void LoadParameter(runtime::db::query& q) const override;

    bool DBICanChange = false;
    std::string DBIDefaultValue;
    std::string DBIValueWhenChecked;
    std::string DBIValueWhenUnChecked;
    bool DBICheckChanges = true;
};

class TDBIComboBoxValues : public QComboBox, public TDBIBinding {
public:
    explicit TDBIComboBoxValues(QWidget* parent = nullptr);

    // The value paired with the selected item, else the combo's text.
    std::string GetValue() const;
    // Selects the item whose value is value (letter case ignored); none when it is not there.
    void SetValue(const std::string& value);
    void Add(const std::string& itemValue, const std::string& item);
    void Clear();
    void Initialize() override;

    bool HasMode() const override { return true; }
    void SetMode(TDBIFieldMode mode) override;
    bool CheckFill() const override { return !DBIRequest || !GetValue().empty(); }
    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    std::string GetDataValue() const;
    void SetDataValue(const std::string& value) const;
    bool TypesParameter() const override { return true; }
    // cmbInteger: the value as an integer (a text that is none raises), NULL when empty.
    void LoadParameter(runtime::db::query& q) const override;

    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle style);
    const std::vector<std::string>& ItemsValues() const { return m_itemsValues; }
    void SetItemsValues(const std::vector<std::string>& values) { m_itemsValues = values; }

    bool DBIRequest = false;
    bool DBICanChange = false;
    bool DBIReadOnly = false;
    bool DBICheckChanges = true;
    bool DBIForceLog = true;
    std::int32_t ItemIndexDefault = -1;
    TDataTypeComboBoxValues DataType = cmbString;

private:
    std::vector<std::string> m_itemsValues;
    TComboBoxStyle m_style = csDropDown;
};

class TDBILabel : public QLabel, public TDBIBinding {
public:
    explicit TDBILabel(QWidget* parent = nullptr);

    std::string GetValue() const;
    void SetValue(const std::string& value);
    void Initialize() override;

    bool ChangedValue() const override { return GetValue() != GetDataValue(); }
    std::string GetDataValue() const;
    void SetDataValue(const std::string& value) const;
};

class TDBIRadioButton : public QRadioButton {
public:
    explicit TDBIRadioButton(QWidget* parent = nullptr);

    std::string DBIValue;
};

class TDBISpeedButton : public QToolButton, public TDBIBinding {
public:
    explicit TDBISpeedButton(QWidget* parent = nullptr);

    // A click: with an operator its command runs before OnClick, otherwise only OnClick.
    void Click();

    // Run by the button's own click (mouse or key): an owner sets it and connects nothing more
    // to clicked, or one press would run its command twice.
    std::function<void()> OnClick;
    TDBIButtonType DBIButtonType = btNone;
};

// The unit's start-up and shutdown work; the COM apartment they stand for has no counterpart
// here, so both have nothing to do.
void DbiInitialization();
void DbiFinalization();
