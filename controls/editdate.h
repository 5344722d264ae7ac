#pragma once
// TEditDate: the kit's one-line edit for a date, typed as digits with the separators put in as
// the user types; it shows day, month and year or month and year. A linked button or the
// calendar key opens the calendar, whose chosen date becomes the edit's.
#include <functional>
#include <string>
#include <string_view>

#include <QKeySequence>
#include <QLineEdit>

#include "controls/kit.h"
#include "runtime/datetime.h"

class QAbstractButton;

enum TDateType { DayMonthYear, MonthYear };

// How many times part occurs in text.
int CountOccurrences(std::string_view part, std::string_view text);

class TEditDate : public QLineEdit {
public:
    explicit TEditDate(QWidget* parent = nullptr);
    ~TEditDate() override;

    // 0 or less: no date, shown as an empty text.
    TDateTime Date() const { return m_date; }
    void SetDate(TDateTime date);
    TDateType DateType() const { return m_dateType; }
    void SetDateType(TDateType type);
    QKeySequence CalendarKey() const { return m_calendKey; }
    void SetCalendarKey(const QKeySequence& key) { m_calendKey = key; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    // 0: no limit, as in a new edit until a date is shown or DateType is changed.
    int MaxLength() const { return m_maxLength; }

    // The linked button sits 3 pixels right of the edit; the form owns it.
    QAbstractButton* EditButton() const { return m_editButton.get(); }
    void SetEditButton(QAbstractButton* button);
    void SetPositions();
    // Opens the calendar, unless the edit is disabled or read-only.
    void CalendClick();

    // The edit's events.
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    void setVisible(bool visible) override;

protected:
    // The key filter on the character a key types (8 backspace, 13 Enter); 0 drops the key.
    virtual void KeyPress(int& key);

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string DateFormatText();
    void ShowDateText();
    void ReadDateText();
    void SetMaxLength(int length);

    TDateType m_dateType = DayMonthYear;
    TDateTime m_date = 0;
    controls::edit_button m_editButton;
    QKeySequence m_calendKey{Qt::Key_F2};
    TAlignment m_alignment = taRightJustify;
    int m_maxLength = 0;
    controls::focus_tracker m_focus;
};
