/*
 * Checks the date edit, its calendar form and the data-bound date edit built on it. Typed digits
 * are given separators at once, but Date changes only when the focus leaves, when the text is
 * read, checked and shown again in full. The calendar is the other way in and sets the date
 * directly when it is confirmed. Dialogs are answered from a queue that must be filled before the
 * key or click that opens them, and the clock is fixed so that today and two-digit years are the
 * same on every run.
 */
#include "controls/editdate.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QToolButton>

#include "controls/DbiEditDate.h"
#include "controls/uFrmCalend.h"
#include "tests/controls/widget_fixture.h"

namespace {

std::string text_of(const QLineEdit& e) { return e.text().toStdString(); }

class EditDate : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Now gives 10/12/2024 15:30 in every test. The time of day is deliberately not midnight,
        // so that keeping or losing it can be seen.
        runtime::set_clock([] { return EncodeDateTime(2024, 12, 10, 15, 30, 0, 0); });
    }
    void TearDown() override
    {
        // The clock is shared by the program, so it goes back to normal before other tests run.
        runtime::reset_clock();
        WidgetTest::TearDown();
    }
    // The message boxes shown so far, each as "caption: text", so one comparison covers both.
    // Calendar requests are left out.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            if (r.kind == runtime::dialog_kind::message)
                texts.push_back(r.caption + ": " + r.text);
        return texts;
    }
    // Counts by form kind and caption, so message boxes do not disturb the number; each matching
    // request adds 1.
    std::size_t calendars_opened() const
    {
        std::size_t n = 0;
        for (const auto& r : dialogs.requests())
            n += r.kind == runtime::dialog_kind::modal_form && r.caption == "Calendário";
        return n;
    }
};

TEST_F(EditDate, TypedDigitsGetTheSeparatorsAndGiveTheDateOnLeaving)
{
    const struct {
        TDateType type;
        const char* typed;
        const char* shown;
        TDateTime date;
    } cases[] = {
        {DayMonthYear, "10122024", "10/12/2024", EncodeDate(2024, 12, 10)},
        {DayMonthYear, "010199", "01/01/1999", EncodeDate(1999, 1, 1)},  // two-digit year window
        {DayMonthYear, "050624", "05/06/2024", EncodeDate(2024, 6, 5)},
        {MonthYear, "122024", "12/2024", EncodeDate(2024, 12, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each row starts with the fixture set up afresh, because beeps, dialogs and the focus are
        // checked per row. The matching TearDown ends the row.
        SetUp();
        auto* edit = add<TEditDate>();
        edit->SetDateType(c.type);
        int exits = 0;
        edit->OnExit = [&] { ++exits; };
        show();
        focus(edit);
        QTest::keyClicks(edit, c.typed);
        const std::string typed = text_of(*edit);
        // The separators must already be there before leaving: two for a full date, so "010199"
        // grows from 6 to 8 characters, and one for month and year, from 6 to 7.
        EXPECT_EQ(typed.size(), std::string(c.typed).size() + (c.type == DayMonthYear ? 2 : 1));
        EXPECT_DOUBLE_EQ(edit->Date(), 0);  // only leaving reads the text
        leave();
        EXPECT_EQ(text_of(*edit), c.shown);
        // A month and year stands for the first day of that month, so 12/2024 gives 01/12/2024.
        EXPECT_DOUBLE_EQ(edit->Date(), c.date);
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(beeps, 0);
        TearDown();
    }
}

TEST_F(EditDate, KeyFilterRefusesSeparatorsAndEverythingButDigits)
{
    auto* edit = add<TEditDate>();
    show();
    focus(edit);
    // The slash, the hyphen, the letter and the blank are refused with a beep each, which makes 4.
    // The digits 1, 0, 1, 2 give "10/12": the edit puts in the first separator itself and does not
    // yet add the second.
    QTest::keyClicks(edit, "1/0-1a2 ");
    EXPECT_EQ(text_of(*edit), "10/12");
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(last_sound, MB_ICONASTERISK);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);  // no paste from the keyboard
    // Unlike paste in many edits, even copying is refused here, so the two shortcuts bring the
    // beeps from 4 to 6.
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(beeps, 6);
    QTest::keyClick(edit, Qt::Key_Backspace);  // backspace neither beeps nor adds a separator
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(text_of(*edit), "10/");
    EXPECT_EQ(beeps, 6);

    // A month-and-year edit gets one separator only.
    edit->SetDateType(MonthYear);
    edit->clear();
    QTest::keyClicks(edit, "12202");
    QTest::keyClick(edit, Qt::Key_4);
    EXPECT_EQ(text_of(*edit), "12/2024");
    EXPECT_TRUE(messages().empty());
}

TEST_F(EditDate, LeavingWithTextThatIsNoDateKeepsTheFocus)
{
    // Two kinds of refusal. The first three rows are not dates at all. The last two are real days
    // but lie before 30/12/1899, day 0 of TDateTime, and get the message about limits.
    const struct {
        const char* pasted;
        const char* message;
    } cases[] = {
        {"31/02/2024", "Aviso: Data inválida."},
        {"5", "Aviso: Data inválida."},
        {"99999999", "Aviso: Data inválida."},
        {"01/01/1800", "Aviso: Data fora dos limites."},
        {"29121899", "Aviso: Data fora dos limites."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        SetUp();
        auto* edit = add<TEditDate>();
        int exits = 0;
        edit->OnExit = [&] { ++exits; };
        show();
        focus(edit);
        edit->setText(c.pasted);
        leave();
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(text_of(*edit), c.pasted);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(dialogs.requests().at(0).icon, runtime::dialog_icon::warning);
        EXPECT_EQ(beeps, 1);
        // The exit event belongs to a successful leave only; a refused one must not run it.
        EXPECT_EQ(exits, 0);
        // Not compared with exactly 0, because a day before 30/12/1899 has a negative number.
        EXPECT_LE(edit->Date(), 0);

        // Day 0 itself is within the limits, so leaving succeeds, yet the edit shows it as empty.
        edit->setText("30121899");  // corrected: the first day there is
        leave();
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(exits, 1);
        EXPECT_DOUBLE_EQ(edit->Date(), 0);
        EXPECT_EQ(text_of(*edit), "");  // day 0 is no date
        TearDown();
    }
}

TEST_F(EditDate, PastedTextsAreReadAsTheyAre)
{
    const struct {
        TDateType type;
        const char* pasted;
        const char* shown;
    } cases[] = {
        {DayMonthYear, "10122024", "10/12/2024"},
        {DayMonthYear, "1/2/2024", "01/02/2024"},
        {DayMonthYear, "", ""},
        {MonthYear, "022023", "02/2023"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        SetUp();
        auto* edit = add<TEditDate>();
        edit->SetDateType(c.type);
        // An earlier date is in place so that each row, above all the empty one, must really
        // replace it. An empty text is accepted without a message.
        edit->SetDate(EncodeDate(2000, 1, 1));
        show();
        focus(edit);
        edit->setText(c.pasted);
        leave();
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(text_of(*edit), c.shown);
        EXPECT_TRUE(messages().empty());
        TearDown();
    }
}

TEST_F(EditDate, DateAndDateTypeRedisplay)
{
    TEditDate edit;
    EXPECT_EQ(edit.MaxLength(), 0);  // no limit until a date is shown
    edit.SetDateType(DayMonthYear);  // the type it has: nothing changes
    EXPECT_EQ(edit.MaxLength(), 0);

    // The fraction 0.75 is 18:00, which must not appear in the text.
    edit.SetDate(EncodeDate(2024, 12, 10) + 0.75);
    EXPECT_EQ(text_of(edit), "10/12/2024");  // the time is not shown
    // The limit follows the format shown: 10 characters for dd/mm/yyyy, and 7 once the type is
    // month and year.
    EXPECT_EQ(edit.MaxLength(), 10);
    edit.SetDateType(MonthYear);
    EXPECT_EQ(text_of(edit), "12/2024");
    EXPECT_EQ(edit.MaxLength(), 7);
    // Zero and any negative number mean no date, with or without a fraction.
    for (TDateTime none : {0.0, -1.0, -700.5}) {
        edit.SetDate(none);
        EXPECT_EQ(text_of(edit), "");
    }
    EXPECT_EQ(CountOccurrences("/", "10/12/2024"), 2);
    // Matches do not overlap: "aa" could start at three places in "aaaa", but only two are
    // counted. An empty search text counts as 0.
    EXPECT_EQ(CountOccurrences("aa", "aaaa"), 2);
    EXPECT_EQ(CountOccurrences("", "abc"), 0);
}

TEST_F(EditDate, CalendarKeyOpensTheCalendarEvenWithoutAButton)
{
    auto* edit = add<TEditDate>();
    show();
    focus(edit);
    edit->setText("01/02");

    // The answer is queued first, because the calendar opens and closes while the key is being
    // handled.
    dialogs.push(runtime::dialog_result::cancel);
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(calendars_opened(), 1u);
    EXPECT_EQ(text_of(*edit), "01/02");  // Cancel leaves the edit as it was
    EXPECT_DOUBLE_EQ(edit->Date(), 0);

    // OK on the untouched calendar: now, time of day included.
    dialogs.push(runtime::dialog_result::ok);
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_DOUBLE_EQ(edit->Date(), Now());
    EXPECT_EQ(text_of(*edit), "10/12/2024");
    // Leaving reads the text again, and "10/12/2024" holds no time, so 15:30 is lost.
    leave();
    EXPECT_DOUBLE_EQ(edit->Date(), EncodeDate(2024, 12, 10));  // leaving keeps the date only

    // One lock at a time: the first pass is read-only but enabled, the second disabled but not
    // read-only. Each must be enough to keep the calendar closed, so no answer is queued.
    for (int locked = 0; locked < 2; ++locked) {
        SCOPED_TRACE(locked ? "disabled" : "read-only");
        edit->setReadOnly(!locked);
        edit->setEnabled(locked == 0);
        edit->CalendClick();
        EXPECT_EQ(calendars_opened(), 2u);
    }
    edit->setReadOnly(false);
    edit->setEnabled(true);

    // The key can be another, or none at all.
    edit->SetCalendarKey(QKeySequence(Qt::Key_F4));
    // Disabling the edit took its focus away, so it is given back before keys are sent.
    focus(edit);
    // One answer for two keys: F2 must open nothing now and leave it for F4.
    dialogs.push(runtime::dialog_result::cancel);
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(calendars_opened(), 2u);
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(calendars_opened(), 3u);
    EXPECT_EQ(beeps, 0);
}

TEST_F(EditDate, LinkedButtonSitsBesideTheEditAndOpensTheCalendar)
{
    auto* edit = add<TEditDate>();
    auto* button = new QToolButton(window.get());
    button->resize(21, 21);
    show();
    edit->SetEditButton(button);
    EXPECT_FALSE(button->icon().isNull());
    // The button stands 3 pixels right of the edit with the same top. Unlike the edit's position,
    // its size is not imposed on the button, which stays 21 by 21.
    EXPECT_EQ(button->pos(), QPoint(edit->x() + edit->width() + 3, edit->y()));
    edit->move(10, 40);
    EXPECT_EQ(button->pos(), QPoint(10 + edit->width() + 3, 40));
    EXPECT_EQ(button->size(), QSize(21, 21));

    // The callback acts as the user inside the open form. Choosing a day and running the click
    // handler is enough for the edit to receive the date.
    dialogs.push_form([](QDialog& form) {
        auto& calendar = dynamic_cast<TFrmCalend&>(form);
        EXPECT_TRUE(calendar.btOk->isVisibleTo(&calendar));
        EXPECT_TRUE(calendar.btCancelar->isVisibleTo(&calendar));
        calendar.Calendario->setSelectedDate(QDate(2023, 3, 5));
        calendar.CalendarioClick();
    });
    button->click();
    EXPECT_DOUBLE_EQ(edit->Date(), EncodeDate(2023, 3, 5));
    EXPECT_EQ(text_of(*edit), "05/03/2023");

    // Enabled state and visibility pass from the edit to its button, in both directions.
    edit->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    edit->setEnabled(true);
    edit->hide();
    EXPECT_FALSE(button->isVisible());
    edit->show();
    EXPECT_TRUE(button->isVisible());

    // The edit must drop its link when the button is deleted from outside.
    delete button;
    EXPECT_EQ(edit->EditButton(), nullptr);
}

TEST_F(EditDate, CalendarFormFollowsItsCalendar)
{
    TFrmCalend form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Calendário");
    EXPECT_EQ(form.size(), QSize(271, 334));
    EXPECT_FALSE(form.btOk->isVisibleTo(&form));  // hidden until Execute shows them
    EXPECT_EQ(form.btOk->text().toStdString(), "&OK");
    EXPECT_EQ(form.btCancelar->text().toStdString(), "&Cancelar");

    // Data and the calendar are given different days on purpose, so the next key shows which of
    // them wins.
    form.Data = EncodeDate(2024, 1, 15);
    form.Calendario->setSelectedDate(QDate(2024, 2, 29));
    form.FormKeyPress('x');  // any key brings the calendar's date in first
    EXPECT_DOUBLE_EQ(form.Data, EncodeDate(2024, 2, 29));
    EXPECT_EQ(form.result(), 0);
    // Character 13 is Enter, the key that also accepts the form; the 'x' before it left the result
    // at 0.
    form.FormKeyPress(13);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Enter on the calendar itself goes through the form first.
    TDateTime chosen = 0;
    dialogs.push_form([](QDialog& f) {
        auto& calendar = dynamic_cast<TFrmCalend&>(f);
        calendar.Calendario->setSelectedDate(QDate(2022, 7, 1));
        // The days are drawn by an item view inside QCalendarWidget that has no public accessor,
        // so it is looked up by class among the children. The key goes there because that view,
        // not the form, holds the focus in use.
        for (QWidget* w : calendar.Calendario->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(&calendar) &&
                w->inherits("QAbstractItemView"))
                QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(calendar.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(TFrmCalend::Execute(chosen));
    EXPECT_DOUBLE_EQ(chosen, EncodeDate(2022, 7, 1));

    // Cancel does not preserve the variable passed in: the 5 becomes 0. A caller must look at the
    // return value before using the date.
    chosen = 5;
    dialogs.push(runtime::dialog_result::cancel);
    EXPECT_FALSE(TFrmCalend::Execute(chosen));
    EXPECT_DOUBLE_EQ(chosen, 0);
}

class DbiEditDate : public EditDate {};

TEST_F(DbiEditDate, GetValueReadsTheText)
{
    // A text that is no complete date reads as 0 and does not raise. Digits without separators
    // also give 0, although leaving the edit would accept them.
    const struct {
        TDateType type;
        const char* text;
        TDateTime value;
    } cases[] = {
        {DayMonthYear, "10/12/2024", EncodeDate(2024, 12, 10)},
        {MonthYear, "12/2024", EncodeDate(2024, 12, 1)},
        {DayMonthYear, "", 0},
        {MonthYear, "", 0},
        {DayMonthYear, "31/02/2024", 0},
        {DayMonthYear, "10122024", 0},  // only leaving puts the separators in
        {DayMonthYear, "abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TDBIEditDate edit;
        EXPECT_TRUE(edit.DBICheckChanges);
        edit.SetDateType(c.type);
        // Date holds a valid day here, so a GetValue that returned Date would fail in every row.
        edit.SetValue(EncodeDate(1990, 5, 5));  // the text counts, not Date
        edit.setText(c.text);
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value);
    }
    TDBIEditDate edit;
    edit.SetValue(EncodeDate(2024, 3, 1));
    EXPECT_EQ(text_of(edit), "01/03/2024");
    edit.SetValue(0);
    EXPECT_EQ(text_of(edit), "");
}

TEST_F(DbiEditDate, LastDigitIsEnteredOnceAndMovesTheFocusOn)
{
    // In the last row the year begins with 0, so it can only have two digits and "05" completes
    // the date. A year beginning with 2 has to wait for all four.
    const struct {
        TDateType type;
        const char* typed;
        const char* shown;
    } cases[] = {
        {DayMonthYear, "10122024", "10/12/2024"},
        {MonthYear, "122024", "12/2024"},
        {DayMonthYear, "101205", "10/12/2005"},  // a two-digit year beginning with 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        auto* edit = add<TDBIEditDate>();
        edit->SetDateType(c.type);
        show();
        focus(edit);
        const std::string typed = c.typed;
        // Everything but the last digit is typed first, to show that the focus does not leave
        // early.
        QTest::keyClicks(edit, QString::fromStdString(typed.substr(0, typed.size() - 1)));
        EXPECT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, typed.back());
        // The completing digit must appear exactly once, although the focus moves while its key is
        // being handled.
        EXPECT_EQ(text_of(*edit), c.shown);
        EXPECT_TRUE(next->hasFocus());
        EXPECT_EQ(beeps, 0);
        TearDown();
    }
}

TEST_F(DbiEditDate, RefusedKeysAndEnterNeverCompleteADate)
{
    auto* edit = add<TDBIEditDate>();
    show();
    focus(edit);
    // One digit short of a full date, so a key wrongly counted as a digit would move the focus.
    QTest::keyClicks(edit, "1012202");
    ASSERT_EQ(text_of(*edit), "10/12/202");
    for (auto key : {Qt::Key_Slash, Qt::Key_A, Qt::Key_Return, Qt::Key_Backspace}) {
        QTest::keyClick(edit, key);
        EXPECT_TRUE(edit->hasFocus());
    }
    // Only Backspace changed the text, taking the last 2. The slash and the letter account for the
    // two beeps; Enter and Backspace are silent.
    EXPECT_EQ(text_of(*edit), "10/12/20");
    EXPECT_EQ(beeps, 2);
}

}  // namespace
