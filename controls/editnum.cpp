#include "controls/editnum.h"

#include <cmath>

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPixmap>

#include "runtime/datetime.h"
#include "runtime/format.h"
#include "runtime/resources.h"

namespace {

// Beyond this x·10^d has no 64-bit integer; such a number has no decimals left to cut anyway.
constexpr double int64_limit = 9223372036854775807.0;

TEditNumber::calculator_function& calculator()
{
    static TEditNumber::calculator_function function;
    return function;
}

bool read_number(const std::string& text, double& value)
{
    return TryStrToFloat(text, value, FormatSettings) && std::isfinite(value);
}

}  // namespace

double RoundDecimals(int d, double x)
{
    static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double m = powers[d < 0 ? 0 : d > 15 ? 15 : d];
    const double p = x * m;
    if (!std::isfinite(p) || std::fabs(p) >= int64_limit)
        return x;
    return static_cast<double>(Round(p)) / m;
}

double TruncDecimals(int d, double x)
{
    const double m = std::pow(10.0, d);
    if (m == 0)
        return 0;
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
    const Qt::Alignment h = alignment == taRightJustify ? Qt::AlignRight
                            : alignment == taCenter     ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
    setAlignment(h | Qt::AlignVCenter);
}

void TEditNumber::SetMaxLength(int length)
{
    m_maxLength = length > 0 ? length : 0;
    setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TEditNumber::SetEditButton(QAbstractButton* button)
{
    if (button == m_editButton)
        return;
    disconnect(m_buttonClick);
    m_editButton = button;
    if (!button)
        return;
    m_buttonClick = connect(button, &QAbstractButton::clicked, this, &TEditNumber::CalcClick);
    if (runtime::has_resource("IMG_CALCULADORA", "BITMAP")) {
        const auto bytes = runtime::find_resource("IMG_CALCULADORA", "BITMAP");
        QPixmap glyph;
        if (glyph.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                               static_cast<uint>(bytes.size())))
            button->setIcon(glyph);
    }
    SetPositions();
}

void TEditNumber::SetPositions()
{
    if (!m_editButton)
        return;
    QPoint place(x() + width() + 3, y());
    QWidget* mine = parentWidget();
    QWidget* its = m_editButton->parentWidget();
    if (mine && its && mine != its)
        place = its->mapFromGlobal(mine->mapToGlobal(place));
    m_editButton->move(place);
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
        if (c == '-' || c == '(')
            negative = true;
        if ((c >= '0' && c <= '9') || c == separator)
            digits += c;
    }
    if (negative)
        digits.insert(digits.begin(), '-');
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
    // Back from a context menu or another window: the edit was never left.
    if (m_entered)
        return;
    m_entered = true;
    if (m_refocusing) {
        // Back after a text that is no number: it stays as typed until corrected.
        selectAll();
        return;
    }
    setText(QString::fromStdString(CleanText()));
    selectAll();
    if (OnEnter)
        OnEnter();
}

void TEditNumber::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    m_entered = false;
    m_value = 0;
    if (!text().isEmpty()) {
        double value = 0;
        if (!read_number(CleanText(), value)) {
            MessageBeep(MB_ICONASTERISK);
            m_refocusing = true;
            setFocus(Qt::OtherFocusReason);
            m_refocusing = false;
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
    if (m_editButton && !m_calcKey.isEmpty() &&
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())) ==
            m_calcKey[0]) {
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
    if (!m_editButton)
        return;
    if (event->type() == QEvent::EnabledChange)
        m_editButton->setEnabled(isEnabled());
    else if (event->type() == QEvent::LayoutDirectionChange)
        m_editButton->setLayoutDirection(layoutDirection());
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
