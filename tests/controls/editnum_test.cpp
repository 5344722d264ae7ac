/*
 * Drives the numeric edit in two ways: bare objects get their pattern, decimals and text directly,
 * while edits placed in a window receive keys and focus changes. A text change updates the value
 * at once and unrounded. SetValue and leaving the field round, format with the pattern and read
 * the shown text back, so the pattern can narrow the value further. Window tests add their
 * widgets, show the window and then move the focus. Expected texts use a decimal comma and a
 * thousands dot.
 */
#include "controls/editnum.h"

#include <QToolButton>

#include "tests/controls/widget_fixture.h"

namespace {

std::string text_of(const QLineEdit& e) { return e.text().toStdString(); }

class EditNumber : public WidgetTest {};

// The 3 comes from the pattern, which takes the half away from zero. Rounding to 0 decimals would
// have given the even neighbour 2, as RoundDecimals(0, 2.5) does.
TEST_F(EditNumber, DefaultEditRoundsToItsWholeNumberPatternOnLeaving)
{
    auto* edit = add<TEditNumber>();
    show();
    focus(edit);
    QTest::keyClicks(edit, "2,5");
    EXPECT_DOUBLE_EQ(edit->Value(), 2.5);  // follows the text while typing
    leave();
    EXPECT_EQ(text_of(*edit), "3");
    EXPECT_DOUBLE_EQ(edit->Value(), 3.0);  // the display is read back
    EXPECT_EQ(beeps, 0);
}

TEST_F(EditNumber, ConversionToDecimalsAndPattern)
{
    // Each row is one SetValue call: stored is the value after the shown text has been read back,
    // and a null shown skips the text check. Truncating -1.239 to 2 decimals goes -123.9, -123,
    // -1.23; truncating 127 to -1 decimals goes 12.7, 12, 120.
    const struct {
        int decimals;
        const char* format;
        TEditNumberTypeConversion conversion;
        double value;
        double stored;
        const char* shown;
    } cases[] = {
        {2, "0.00", tcRound, 0.125, 0.12, "0,12"},      // exact half to the even neighbour
        {2, "0.00", tcRound, 0.135, 0.14, "0,14"},
        {2, "0.00", tcTrunc, -1.239, -1.23, "-1,23"},
        {4, "0.00", tcRound, 3.14159, 3.14, "3,14"},    // the shown text is read back
        {0, "0", tcRound, -3.7, -4, "-4"},
        {2, "#,##0.00", tcRound, 1234.5, 1234.5, "1.234,50"},
        {20, "0.################", tcRound, 0.1234567890123456, 0.123456789012346,
         "0,123456789012346"},                          // more than 15 decimals counts as 15
        {-1, "0.00", tcRound, 2.5, 2, "2,00"},          // fewer than 0 counts as 0
        {-1, "0", tcTrunc, 127, 120, "120"},            // truncation takes the decimals as given
        {4, "0", tcRound, 1e300, 1e300, nullptr},       // no 64-bit room: left as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimals << ' ' << c.format << ' ' << c.value);
        TEditNumber edit;
        edit.SetFormat(c.format);
        edit.SetTypeConversion(c.conversion);
        edit.SetDecimals(c.decimals);
        // The value goes in last, so that pattern, conversion and decimals are in force when it is
        // rounded and shown.
        edit.SetValue(c.value);
        EXPECT_DOUBLE_EQ(edit.Value(), c.stored);
        if (c.shown) {
            EXPECT_EQ(text_of(edit), c.shown);
        }
    }
}

TEST_F(EditNumber, RoundingRoutinesAtTheirLimits)
{
    EXPECT_DOUBLE_EQ(RoundDecimals(0, 2.5), 2);
    EXPECT_DOUBLE_EQ(RoundDecimals(0, 3.5), 4);
    // Truncation goes towards zero: -99.9 becomes -99, where rounding down would give -1.
    EXPECT_DOUBLE_EQ(TruncDecimals(2, -0.999), -0.99);
    // Ten to the power of -400 is zero as a double and ten to the power of 400 is infinite, so
    // neither can be used as a plain scale factor. The first call must give 0 and the next must
    // return its argument unchanged.
    EXPECT_DOUBLE_EQ(TruncDecimals(-400, 5), 0);
    EXPECT_DOUBLE_EQ(TruncDecimals(400, 5.5), 5.5);
}

TEST_F(EditNumber, TextChangeReadsTheNumberWithoutRounding)
{
    // Parentheses or a minus at any place make the number negative, and the digits around the
    // minus join up, so "12-3" is -123. Dots and foreign characters are skipped, but a text with
    // no digits or with two commas counts as 0. Where negatives are refused, "-5" gives 0 and not
    // 5.
    const struct {
        const char* text;
        bool allowNegative;
        double value;
    } cases[] = {
        {"(12,50)", true, -12.5},   {"12-3", true, -123},     {"1.250,500", true, 1250.5},
        {"R$ 7,000", true, 7},      {"1,23456789", true, 1.23456789},
        {"-", true, 0},             {"1,2,3", true, 0},       {"abc", true, 0},
        {"", true, 0},              {"-5", false, 0},         {"5", false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TEditNumber edit;
        edit.SetAllowNegative(c.allowNegative);
        // Starting from 9 makes sure that an expected 0 was read from the new text, and that the
        // empty row really changes the text.
        edit.setText("9");
        edit.setText(c.text);
        EXPECT_DOUBLE_EQ(edit.Value(), c.value);
    }
}

TEST_F(EditNumber, EnteringShowsTheBareNumberAllSelected)
{
    add<QLineEdit>();  // takes the focus when the window opens
    auto* edit = add<TEditNumber>();
    int entered = 0;
    edit->OnEnter = [&] { ++entered; };
    edit->SetDecimals(2);
    edit->SetFormat("#,##0.00");
    edit->SetValue(1234.5);
    show();
    ASSERT_EQ(text_of(*edit), "1.234,50");
    focus(edit);
    EXPECT_EQ(text_of(*edit), "1234,5");
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(entered, 1);

    // Writing the same value while focused still selects everything.
    edit->setCursorPosition(0);
    // Moving the cursor dropped the selection, so the full selection found next comes from
    // SetValue, even though the value did not change.
    edit->SetValue(1234.5);
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_F(EditNumber, KeyFilterDropsRefusedKeysWithTheAsteriskAndNoMessage)
{
    auto* edit = add<TEditNumber>();
    edit->SetFormat("0.00");
    show();
    focus(edit);
    edit->clear();
    QTest::keyClicks(edit, "1.5");
    EXPECT_EQ(text_of(*edit), "1,5");  // "." types the decimal comma
    EXPECT_EQ(beeps, 0);

    // Four of the five keys are refused: the comma, the dot that would type a second comma, the
    // letter and the space. The 2 is still added.
    QTest::keyClicks(edit, ",.x 2");
    EXPECT_EQ(text_of(*edit), "1,52");
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(last_sound, MB_ICONASTERISK);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);  // Ctrl+A is a character it refuses
    EXPECT_EQ(beeps, 5);

    edit->clear();
    QTest::keyClicks(edit, "-3-");  // "-" anywhere, any number of times
    EXPECT_EQ(text_of(*edit), "-3-");
    EXPECT_DOUBLE_EQ(edit->Value(), -3);
    EXPECT_EQ(beeps, 5);

    edit->SetAllowNegative(false);
    edit->SetDecimals(0);
    edit->clear();
    // The minus and the comma are refused, one beep each, which takes the count from 5 to 7.
    QTest::keyClicks(edit, "-4,5");
    EXPECT_EQ(text_of(*edit), "45");
    EXPECT_EQ(beeps, 7);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(EditNumber, TextThatIsNoNumberKeepsTheFocusOnLeaving)
{
    for (const char* typed : {"-", "1,2,3", "abc"}) {
        SCOPED_TRACE(typed);
        // Every pass expects exactly one beep and a focus it has not yet lost, so each text starts
        // with a fresh window and count.
        SetUp();
        auto* edit = add<TEditNumber>();
        int exits = 0;
        edit->OnExit = [&] { ++exits; };
        show();
        focus(edit);
        edit->setText(typed);  // pasted
        leave();
        // The exit is undone: the focus and the text stay and OnExit does not run, with a single
        // beep as the notice.
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(text_of(*edit), typed);
        EXPECT_DOUBLE_EQ(edit->Value(), 0);
        EXPECT_EQ(exits, 0);
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(dialogs.requests().empty());

        edit->setText("8");  // corrected: now it leaves
        leave();
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(exits, 1);
        EXPECT_DOUBLE_EQ(edit->Value(), 8);
        TearDown();
    }
}

TEST_F(EditNumber, LeavingEmptyOrNegativeWhereRefusedGivesZero)
{
    auto* edit = add<TEditNumber>();
    edit->SetFormat("0.00");
    show();
    focus(edit);
    edit->clear();
    leave();
    EXPECT_EQ(text_of(*edit), "0,00");
    EXPECT_DOUBLE_EQ(edit->Value(), 0);

    edit->SetAllowNegative(false);
    focus(edit);
    // Setting the text goes round the key filter, which would have dropped the minus and left
    // 12,5.
    edit->setText("-12,5");  // pasted
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
    leave();
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
    EXPECT_EQ(text_of(*edit), "0,00");
}

TEST_F(EditNumber, CalculatorKeyNeedsALinkedButton)
{
    auto* edit = add<TEditNumber>();
    edit->SetFormat("0.0");
    int opened = 0;
    TEditNumber::SetCalculator([&](double& total) {
        ++opened;
        total = 42.5;
        return true;
    });
    show();
    focus(edit);
    edit->setText("7");
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(text_of(*edit), "7");
    EXPECT_EQ(beeps, 0);

    auto* button = new QToolButton(window.get());
    button->resize(21, 21);
    edit->SetEditButton(button);
    // The linked button sits 3 pixels to the right of the edit, level with its top, and follows it
    // when it moves or is disabled.
    EXPECT_EQ(button->pos(), QPoint(edit->x() + edit->width() + 3, edit->y()));
    edit->move(10, 40);
    EXPECT_EQ(button->pos(), QPoint(10 + edit->width() + 3, 40));
    edit->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    edit->setEnabled(true);

    // Disabling the edit took its focus away, so F2 would not reach it without this.
    focus(edit);
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(opened, 1);
    EXPECT_DOUBLE_EQ(edit->Value(), 42.5);
    button->click();
    EXPECT_EQ(opened, 2);

    delete button;  // the link is forgotten with the button
    EXPECT_EQ(edit->EditButton(), nullptr);
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(opened, 2);
    // The calculator is shared by all edits and the lambda refers to the local counter, so it must
    // be taken out before the test returns.
    TEditNumber::SetCalculator(nullptr);
}

}  // namespace
