/*
 * Holds a number whose text is both its display and its source. Each change of the text, typed or
 * written by the class itself, reaches Change, which reads m_value back from it. The setters store
 * or keep a number, cut it to the decimals and write the formatted text; entering the edit strips
 * that text to the bare number. Leaving reads it once more, refuses what is no number, and formats
 * again before OnExit.
 */
#include "controls/editnum.h"
#include "controls/maxlength.h"

#include <cmath>

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>

#include "runtime/datetime.h"
#include "runtime/format.h"

namespace {

// Beyond this x·10^d has no 64-bit integer; such a number has no decimals left to cut anyway.
constexpr double int64_limit = 9223372036854775807.0;

// One calculator serves the edits of the whole process. Being a local static, it is ready even
// when set during the start-up of another source file.
TEditNumber::calculator_function& calculator()
{
    static TEditNumber::calculator_function function;
    return function;
}

bool read_number(const std::string& text, double& value)
{
    // On false, value may still hold an infinity, so callers must not use it.
    return TryStrToFloat(text, value, FormatSettings) && std::isfinite(value);
}

}  // namespace

double RoundDecimals(int d, double x)
{
    static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // d is clamped to the table, so -1 acts as 0 and 20 as 15. With d = 2, 0.125 gives 12.5, which
    // rounds to 12 and returns 0.12.
    const double m = powers[d < 0 ? 0 : d > 15 ? 15 : d];
    const double p = x * m;
    if (!std::isfinite(p) || std::fabs(p) >= int64_limit)
        return x;
    return static_cast<double>(Round(p)) / m;
}

double TruncDecimals(int d, double x)
{
    const double m = std::pow(10.0, d);
    // A strongly negative d underflows to 0; every digit is cut then, and the division below would
    // have no meaning.
    if (m == 0)
        return 0;
    // With d = 1, -1.29 gives -12.9, cut to -12 and returned as -1.2. A huge d makes p infinite or
    // NaN, and x comes back unchanged.
    const double p = x * m;
    if (!std::isfinite(p) || std::fabs(p) >= int64_limit)
        return x;
    return static_cast<double>(Trunc(p)) / m;
}

TEditNumber::TEditNumber(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(121, 21);
    connect(this, &QLineEdit::textChanged, this, &TEditNumber::Change);
}

TEditNumber::~TEditNumber() = default;

void TEditNumber::SetValue(double value)
{
    if (!std::isfinite(value))
        throw runtime::EInvalidOp();
    // An equal value leaves the text alone, so setting 0 on a new edit keeps it empty.
    if (value != m_value) {
        m_value = value;
        ApplyConversion();
    }
    if (hasFocus())
        selectAll();
}

void TEditNumber::SetDecimals(int decimals)
{
    m_decimals = decimals;
    ApplyConversion();
}

void TEditNumber::SetFormat(const std::string& format)
{
    if (format == m_format)
        return;
    m_format = format;
    ApplyConversion();
}

void TEditNumber::SetTypeConversion(TEditNumberTypeConversion conversion)
{
    m_typeConversion = conversion;
    ApplyConversion();
}

void TEditNumber::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    setAlignment(controls::horizontal_alignment(alignment) | Qt::AlignVCenter);
}

void TEditNumber::SetMaxLength(int length)
{
    m_maxLength = length > 0 ? length : 0;
    controls::limit_typed_length(*this, m_maxLength);
}

void TEditNumber::SetEditButton(QAbstractButton* button)
{
    if (m_editButton.link(button, this, [this] { CalcClick(); }, "IMG_CALCULADORA") && button)
        SetPositions();
}

void TEditNumber::SetPositions()
{
    if (m_editButton)
        controls::move_beside(*this, *m_editButton.get(), QPoint(x() + width() + 3, y()));
}

void TEditNumber::CalcClick()
{
    if (!isEnabled() || !calculator())
        return;
    double total = 0;
    if (calculator()(total))
        SetValue(total);
}

void TEditNumber::SetCalculator(calculator_function function)
{
    calculator() = std::move(function);
}

std::string TEditNumber::CleanText() const
{
    const std::string text = this->text().toStdString();
    const char separator = FormatSettings.DecimalSeparator;
    bool negative = false;
    std::string digits;
    for (char c : text) {
        // A minus sign counts wherever it stands, and so does the opening bracket of a negative
        // format: with a decimal comma, (1.234,50) ends as -1234,5.
        if (c == '-' || c == '(')
            negative = true;
        if ((c >= '0' && c <= '9') || c == separator)
            digits += c;
    }
    if (negative)
        digits.insert(digits.begin(), '-');
    // Zeros are cut only after a separator: 2,00 becomes 2 while 100 stays 100.
    if (digits.find(separator) != std::string::npos) {
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        if (!digits.empty() && digits.back() == separator)
            digits.pop_back();
    }
    return digits;
}

void TEditNumber::ShowFormatted()
{
    // When the text differs, setText raises Change, which sets m_value from what is shown: under
    // the format 0.00, 1.2345 ends as 1.23.
    setText(QString::fromStdString(FormatFloat(m_format, m_value, FormatSettings)));
}

void TEditNumber::ApplyConversion()
{
    m_value = m_typeConversion == tcTrunc ? TruncDecimals(m_decimals, m_value)
                                          : RoundDecimals(m_decimals, m_value);
    ShowFormatted();
}

void TEditNumber::Change()
{
    update();
    double value = 0;
    // Half-typed texts such as a lone minus count as 0 here without complaint; refusing them is
    // left to focusOutEvent.
    if (!text().isEmpty() && !read_number(CleanText(), value))
        value = 0;
    if (value < 0 && !m_allowNegative)
        value = 0;
    m_value = value;
    if (OnChange)
        OnChange();
}

void TEditNumber::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (m_focus.enter()) {
    case controls::focus_tracker::stayed:
        return;
    case controls::focus_tracker::returned:
        // Back after a text that is no number: it stays as typed until corrected.
        selectAll();
        return;
    case controls::focus_tracker::entered:
        break;
    }
    // Taken from the text, not from m_value. If stripping alters it, OnChange is raised before
    // OnEnter.
    setText(QString::fromStdString(CleanText()));
    selectAll();
    if (OnEnter)
        OnEnter();
}

void TEditNumber::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_focus.leave(*event))
        return;
    m_value = 0;
    // An empty text is accepted as 0 and so gets formatted like any number.
    if (!text().isEmpty()) {
        double value = 0;
        // CleanText has dropped letters already, so 12abc passes as 12; what fails is a text like
        // a lone minus or one with two decimal separators.
        if (!read_number(CleanText(), value)) {
            MessageBeep(MB_ICONASTERISK);
            m_focus.refuse_exit(*this);
            return;
        }
        m_value = value;
    }
    if (m_value < 0 && !m_allowNegative)
        m_value = 0;
    ApplyConversion();
    if (OnExit)
        OnExit();
}

void TEditNumber::keyPressEvent(QKeyEvent* event)
{
    // Without a linked button the calculator key has no special meaning and goes on to the filter.
    if (m_editButton && controls::is_shortcut(*event, m_calcKey)) {
        CalcClick();
        event->accept();
        return;
    }
    const int c = controls::typed_char(*event);
    if (c < 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar separator(FormatSettings.DecimalSeparator);
    bool refused;
    // Point and comma both enter the regional separator, so the keypad's key works under either
    // setting. A second one is refused, as is the first when no decimals are kept.
    if (c == '.' || c == ',') {
        refused = m_decimals <= 0 || text().contains(separator);
        if (!refused) {
            insert(QString(separator));
            event->accept();
            return;
        }
    } else if (c == '-' && !m_allowNegative) {
        refused = true;
    } else {
        // 3 and 22 are Ctrl+C and Ctrl+V; Ctrl+X arrives as 24 and is refused.
        refused = !(c == 8 || c == 13 || c == '-' || (c >= '0' && c <= '9') || c == 127 ||
                    c == separator.unicode() || c == 3 || c == 22);
    }
    if (refused) {
        MessageBeep(MB_ICONASTERISK);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEditNumber::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (m_editButton)
        controls::follow_change(*this, *event, *m_editButton.get());
}

void TEditNumber::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    if (m_editButton)
        m_editButton->setVisible(visible);
}

void TEditNumber::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    SetPositions();
}

void TEditNumber::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    SetPositions();
}
