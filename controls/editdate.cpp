/*
 * Keeps a date number and its text in step, with the number as the master except while the user
 * types. SetDate and SetDateType rewrite the text from the number; typed text is read back only
 * when the focus really leaves, so Date() returns the earlier date until then. A text that cannot
 * be read, or a date below 0, brings the focus back and holds off OnExit. The calendar goes
 * through SetDate like other callers.
 */
#include "controls/editdate.h"

#include <cmath>

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/uFrmCalend.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"

int CountOccurrences(std::string_view part, std::string_view text)
{
    // An empty part would be found at 0 again and again, and the loop would not end.
    if (part.empty())
        return 0;
    std::string rest(text);
    int count = 0;
    for (auto at = rest.find(part); at != std::string::npos; at = rest.find(part)) {
        // The search restarts on the shortened text, so joined pieces count as well: "ab" in
        // "aabb" gives 2. For a single character this makes no difference.
        rest.erase(at, part.size());
        ++count;
    }
    return count;
}

TEditDate::TEditDate(QWidget* parent) : QLineEdit(parent)
{
    SetAlignment(taRightJustify);
    resize(121, 21);
}

TEditDate::~TEditDate() = default;

void TEditDate::SetDate(TDateTime date)
{
    // Tested before the comparison, since NaN differs from everything and would be stored.
    if (!std::isfinite(date))
        throw runtime::EInvalidOp();
    if (date == m_date)
        return;
    m_date = date;
    ShowDateText();
}

void TEditDate::SetDateType(TDateType type)
{
    if (type == m_dateType)
        return;
    m_dateType = type;
    // Needed here for an edit without a date, where ShowDateText returns before it sets the limit.
    // Shortening may cut the old text, which is then rewritten or cleared.
    SetMaxLength(type == DayMonthYear ? 10 : 7);
    ShowDateText();
}

void TEditDate::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    setAlignment(controls::horizontal_alignment(alignment) | Qt::AlignVCenter);
}

void TEditDate::SetMaxLength(int length)
{
    m_maxLength = length > 0 ? length : 0;
    setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TEditDate::SetEditButton(QAbstractButton* button)
{
    if (m_editButton.link(button, this, [this] { CalendClick(); }, "IMG_CALENDARIO") && button)
        SetPositions();
}

void TEditDate::SetPositions()
{
    if (m_editButton)
        controls::move_beside(*this, *m_editButton.get(), QPoint(x() + width() + 3, y()));
}

void TEditDate::CalendClick()
{
    if (!isEnabled() || isReadOnly())
        return;
    TDateTime chosen = 0;
    if (TFrmCalend::Execute(chosen))
        SetDate(chosen);
}

std::string TEditDate::DateFormatText()
{
    if (m_dateType == MonthYear) {
        SetMaxLength(7);
        return "mm/yyyy";
    }
    SetMaxLength(10);
    return "dd/mm/yyyy";
}

void TEditDate::ShowDateText()
{
    if (m_date <= 0) {
        clear();
        return;
    }
    // Also sets the length limit, so it must run before setText, which would cut a longer text to
    // the old limit.
    const std::string pattern = DateFormatText();
    setText(QString::fromStdString(FormatDateTime(pattern, m_date, FormatSettings)));
}

void TEditDate::ReadDateText()
{
    // Cleared first, so that an empty text or a failed conversion leaves no date behind.
    m_date = 0;
    QString t = text();
    if (t.isEmpty())
        return;
    // Digits typed or pasted without separators get them where a full date has them.
    if (!t.contains(u'/') && !t.contains(u'-')) {
        // 05032024 becomes 05/032024 and then 05/03/2024; for month and year, 032024 becomes
        // 03/2024 and is read as 01/03/2024. The min keeps the position inside short texts, where
        // insert would pad with spaces.
        t.insert(std::min<qsizetype>(2, t.size()), u'/');
        if (m_dateType == DayMonthYear)
            t.insert(std::min<qsizetype>(5, t.size()), u'/');
    }
    if (m_dateType == MonthYear)
        t.prepend(QStringLiteral("01/"));
    m_date = StrToDate(t.toStdString(), FormatSettings);
}

void TEditDate::KeyPress(int& key)
{
    if (!(key == 8 || key == 13 || (key >= '0' && key <= '9'))) {
        key = 0;
        MessageBeep(MB_ICONASTERISK);
        return;
    }
    if (key == 8)
        return;
    const QString t = text();
    // The separator goes in just before the third or sixth character: with 05 in the edit, typing
    // 0 first makes 05/ and QLineEdit then adds the 0.
    if (t.size() != 2 && t.size() != 5)
        return;
    const std::string separator(1, FormatSettings.DateSeparator);
    const int separators = CountOccurrences(separator, t.toStdString());
    if (separators >= 2)
        return;
    if (separators == 0 || m_dateType == DayMonthYear)
        setText(t + QString::fromStdString(separator));
    setCursorPosition(static_cast<int>(text().size()));
}

void TEditDate::keyPressEvent(QKeyEvent* event)
{
    if (controls::is_shortcut(*event, m_calendKey)) {
        CalendClick();
        event->accept();
        return;
    }
    int c = controls::typed_char(*event);
    if (c < 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // An override can drop the key by setting 0, but another character put in c is not typed, as
    // QLineEdit reads the event itself.
    KeyPress(c);
    if (c == 0) {
        event->accept();
        return;
    }
    if (c == 13) {
        // Never a line break; the form may use Enter.
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEditDate::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const auto entry = m_focus.enter();
    if (entry == controls::focus_tracker::stayed)
        return;
    selectAll();
    if (entry == controls::focus_tracker::entered && OnEnter)
        OnEnter();
}

void TEditDate::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_focus.leave(*event))
        return;
    const char* refused = nullptr;
    try {
        ReadDateText();
        if (m_date < 0)
            refused = "Data fora dos limites.";
    } catch (const runtime::EConvertError&) {
        refused = "Data inválida.";
    }
    if (refused) {
        // The focus returns before the message opens, so a message window then takes it as a
        // change of active window, which leave() does not count as an exit.
        m_focus.refuse_exit(*this);
        MessageBeep(MB_ICONASTERISK);
        runtime::dialogs().warning("Aviso", refused);
        return;
    }
    ShowDateText();
    if (OnExit)
        OnExit();
}

void TEditDate::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (m_editButton)
        controls::follow_change(*this, *event, *m_editButton.get());
}

void TEditDate::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    if (m_editButton)
        m_editButton->setVisible(visible);
}

void TEditDate::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    SetPositions();
}

void TEditDate::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    SetPositions();
}
