#pragma once
// TEditNumber: the kit's one-line edit for a floating-point number. While focused it shows the
// bare number; on leaving, the number is rounded or truncated to Decimals and shown through
// Format under the process-wide regional settings.
#include <functional>
#include <string>

#include <QKeySequence>
#include <QLineEdit>

#include "controls/kit.h"

class QAbstractButton;

enum TEditNumberTypeConversion { tcRound, tcTrunc };

// x rounded to d decimals (d taken as 0..15), an exact half to the even neighbour.
double RoundDecimals(int d, double x);
// x truncated toward zero to d decimals (d as given: a negative d truncates to tens, hundreds...).
double TruncDecimals(int d, double x);

class TEditNumber : public QLineEdit {
public:
    explicit TEditNumber(QWidget* parent = nullptr);
    ~TEditNumber() override;

    double Value() const { return m_value; }
    void SetValue(double value);
    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals);
    const std::string& Format() const { return m_format; }
    void SetFormat(const std::string& format);
    bool AllowNegative() const { return m_allowNegative; }
    void SetAllowNegative(bool allow) { m_allowNegative = allow; }
    TEditNumberTypeConversion TypeConversion() const { return m_typeConversion; }
    void SetTypeConversion(TEditNumberTypeConversion conversion);
    QKeySequence CalculatorKey() const { return m_calcKey; }
    void SetCalculatorKey(const QKeySequence& key) { m_calcKey = key; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    // 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);

    // The linked button sits 3 pixels right of the edit; the form owns it.
    QAbstractButton* EditButton() const { return m_editButton.get(); }
    void SetEditButton(QAbstractButton* button);
    void SetPositions();
    // Opens the calculator (when one is installed) and takes its result as the new value.
    void CalcClick();

    // The calculator dialog: true with the total when it closed with OK.
    using calculator_function = std::function<bool(double& total)>;
    static void SetCalculator(calculator_function calculator);

    // The edit's events.
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void()> OnChange;

    void setVisible(bool visible) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string CleanText() const;
    void ShowFormatted();
    void ApplyConversion();
    void Change();

    int m_decimals = 4;
    double m_value = 0;
    std::string m_format = "0";
    bool m_allowNegative = true;
    TEditNumberTypeConversion m_typeConversion = tcRound;
    controls::edit_button m_editButton;
    QKeySequence m_calcKey{Qt::Key_F2};
    TAlignment m_alignment = taRightJustify;
    int m_maxLength = 0;
    controls::focus_tracker m_focus;
};
