#pragma once
// The kit's data-aware controls. Here they are value holders: a form writes and reads the one
// value of each through SetValue and GetValue. The DBI properties are only kept; binding to an
// operator builds on them.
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

enum TDataTypeComboBoxValues { cmbInteger, cmbString };
enum TDBIButtonType {
    btNone, btFirst, btPrior, btNext, btLast, btSearch, btClear,
    btInsert, btUpdate, btDelete, btClose, btTxt, btLog
};
enum TDBIFieldMode { ModeInsert, ModeUpdate };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// What every bound control keeps: the operator it belongs to (none in value-holder use) and the
// field it shows.
struct TDBIBinding {
    QObject* DBIOperator = nullptr;
    std::string DBIDatabaseField;
};

class TDBIEditString : public QLineEdit, public TDBIBinding {
public:
    explicit TDBIEditString(QWidget* parent = nullptr);

    std::string GetValue() const;
    void SetValue(const std::string& value);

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
    void Initialize();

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
    void Initialize();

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
    void Initialize();
};

class TDBIRadioButton : public QRadioButton {
public:
    explicit TDBIRadioButton(QWidget* parent = nullptr);

    std::string DBIValue;
};

class TDBISpeedButton : public QToolButton {
public:
    explicit TDBISpeedButton(QWidget* parent = nullptr);

    // A click: without an operator (and always for btNone) it runs OnClick.
    void Click();

    std::function<void()> OnClick;
    TDBIButtonType DBIButtonType = btNone;
    QObject* DBIOperator = nullptr;
};

// The unit's start-up and shutdown work; the COM apartment they stand for has no counterpart
// here, so both have nothing to do.
void DbiInitialization();
void DbiFinalization();
