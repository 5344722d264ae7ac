/*
 * Checks the data-entry controls by driving them as a user and as a program would, through
 * simulated keys and clicks and through their setters. Stand-alone controls cover value
 * conversion, while those added to the fixture's window and shown also cover focus. There the
 * order of calls matters: limits and masks are set first, then the window is shown, then one
 * control gets the focus before keys are sent. The fixture supplies the next widget that the focus
 * should reach and the count of beeps.
 */
#include "controls/Dbi.h"

#include <stdexcept>

#include "tests/controls/widget_fixture.h"

namespace {

class DbiControls : public WidgetTest {};

TEST_F(DbiControls, NumericEditStartsAtZeroAndTruncatesToIntegers)
{
    TDBIEditNumber edit;
    EXPECT_EQ(edit.text().toStdString(), "0");
    EXPECT_TRUE(edit.DBICheckChanges);
    EXPECT_EQ(edit.AsInteger(), 0);

    // The comma is the decimal separator and the fraction is cut toward zero, so "-2,9" gives -2
    // and not -3. The last row is below the lowest 32-bit integer only by its fraction, which is
    // cut before the range matters. That integer is written as -2147483647 - 1 because 2147483648
    // does not fit an int.
    const struct {
        const char* typed;
        int integer;
    } cases[] = {{"7,9", 7}, {"-2,9", -2}, {"2147483647", 2147483647}, {"-2147483648,7", -2147483647 - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        edit.setText(c.typed);  // not left: the value as last updated counts
        EXPECT_EQ(edit.AsInteger(), c.integer);
        EXPECT_EQ(edit.AsInt64(), c.integer);
    }

    // Rounding belongs to SetValue and truncation to AsInteger. With no decimals -3.7 is stored as
    // -4, so AsInteger has no fraction left to cut; truncating the original number would have
    // given -3.
    edit.SetDecimals(0);
    edit.SetValue(-3.7);
    EXPECT_DOUBLE_EQ(edit.GetValue(), -4);
    EXPECT_EQ(edit.AsInteger(), -4);
}

TEST_F(DbiControls, NumberBeyondTheIntegerRangeRaisesInsteadOfWrapping)
{
    TDBIEditNumber edit;
    // Above the 32-bit maximum of 2147483647 but well inside 64 bits, so only AsInteger may refuse
    // it.
    edit.SetValue(3000000000.0);
    EXPECT_THROW(edit.AsInteger(), std::out_of_range);
    EXPECT_EQ(edit.AsInt64(), 3000000000LL);
    edit.SetValue(-2147483649.0);
    EXPECT_THROW(edit.AsInteger(), std::out_of_range);
    // The 64-bit maximum is about 9.22e18, so 1e19 is too large for AsInt64 as well.
    edit.SetValue(1e19);
    EXPECT_THROW(edit.AsInt64(), std::out_of_range);
    // EXPECT_THROW does not show the message, so the exception is caught by hand. FAIL is reached
    // only if nothing was thrown. The message must hold the number in plain digits, not as 5e+09.
    try {
        edit.SetValue(5e9);
        edit.AsInteger();
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("5000000000"), std::string::npos) << e.what();
    }
}

TEST_F(DbiControls, FullEditsMoveTheFocusOn)
{
    // The edits are added in the order in which the focus must travel: text, number, plain, and
    // then the fixture's next widget.
    auto* text = add<TDBIEditString>();
    auto* number = add<TDBIEditNumber>();
    auto* plain = add<TDBIMaskEdit>();
    text->SetMaxLength(4);
    number->SetMaxLength(4);
    plain->SetMaxLength(4);
    show();

    // Text edit: the key that finds the text already full moves on, and types nothing.
    focus(text);
    QTest::keyClicks(text, "abcd");
    EXPECT_TRUE(text->hasFocus());
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_TRUE(text->hasFocus());
    // After the Backspace the text is "abc". The "d" fills it again and the focus stays; the "e"
    // finds it full, moves the focus and is dropped, which leaves "abcd".
    QTest::keyClicks(text, "de");
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(text->GetValue(), "abcd");

    // With FocusAutomatic off, a key in a full edit is still refused but the focus stays.
    text->FocusAutomatic = false;
    focus(text);
    QTest::keyClicks(text, "x");
    EXPECT_TRUE(text->hasFocus());

    // Numeric edit: the key that brings the text to the maximum length moves on.
    focus(number);
    // A new numeric edit shows "0", which would count as one of the four characters, so it is
    // emptied first.
    number->clear();
    QTest::keyClicks(number, "123");
    EXPECT_TRUE(number->hasFocus());
    QTest::keyClicks(number, "4");
    EXPECT_TRUE(plain->hasFocus());
    EXPECT_DOUBLE_EQ(number->GetValue(), 1234);

    // Masked edit without a mask: likewise, but taking a character out never moves on.
    QTest::keyClicks(plain, "xyz");
    QTest::keyClick(plain, Qt::Key_Backspace);
    QTest::keyClick(plain, Qt::Key_Backspace);
    EXPECT_TRUE(plain->hasFocus());
    // The two Backspaces left "x". Adding "yzw" makes four characters, and only the last of them
    // moves the focus.
    QTest::keyClicks(plain, "yzw");
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(plain->GetValue(), "xyzw");
}

TEST_F(DbiControls, EnterNeverReachesTheTextEdits)
{
    auto* text = add<TDBIEditString>();
    auto* masked = add<TDBIMaskEdit>();
    // Two characters fill this edit, so Enter arrives when any typed character would move the
    // focus on. Enter must not count as such a key.
    text->SetMaxLength(2);
    int returns = 0;
    QObject::connect(text, &QLineEdit::returnPressed, [&] { ++returns; });
    QObject::connect(masked, &QLineEdit::returnPressed, [&] { ++returns; });
    show();
    focus(text);
    QTest::keyClicks(text, "ab");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(text->hasFocus());
    focus(masked);
    QTest::keyClick(masked, Qt::Key_Enter);
    // Zero signals show that Enter is stopped before QLineEdit handles it, and zero beeps that
    // this happens silently.
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(beeps, 0);
}

TEST_F(DbiControls, TextEditValueAlignmentAndPassword)
{
    TDBIEditString edit;
    EXPECT_TRUE(edit.FocusAutomatic);
    EXPECT_TRUE(edit.DBICheckChanges);
    EXPECT_EQ(edit.Alignment(), taLeftJustify);
    edit.SetValue("Servidor ação");
    EXPECT_EQ(edit.GetValue(), "Servidor ação");
    edit.SetAlignment(taRightJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    // Setting a password character puts the alignment back to the left, undoing the right
    // alignment set just before.
    edit.SetPasswordChar(u'*');
    EXPECT_TRUE(edit.alignment() & Qt::AlignLeft);
    EXPECT_NE(edit.displayText(), edit.text());
}

TEST_F(DbiControls, MaskedEditPasswordAndMasks)
{
    auto* password = add<TDBIMaskEdit>();
    auto* time = add<TDBIMaskEdit>();
    auto* cep = add<TDBIMaskEdit>();
    password->SetPasswordChar(u'*');
    // The field after the first semicolon decides whether literals are part of the value: with 1
    // the colon is kept, with 0 in the next mask the hyphen is left out.
    time->SetEditMask("!90:00;1;_");
    cep->SetEditMask("00000-000;0;_");
    show();

    focus(password);
    QTest::keyClicks(password, "s3nh@");
    EXPECT_EQ(password->GetValue(), "s3nh@");
    EXPECT_EQ(password->displayText().size(), 5);
    EXPECT_FALSE(password->displayText().contains(u's'));

    EXPECT_EQ(time->GetValue(), "  :  ");  // blanks as blanks, the literal kept
    // The value may come without its literal; the mask puts the digits around the colon.
    time->SetValue("0930");
    EXPECT_EQ(time->GetValue(), "09:30");

    focus(cep);
    // Seven digits leave one of the eight places open, so the focus stays. The eighth fills the
    // mask and moves on, and the hyphen is never typed.
    QTest::keyClicks(cep, "1234567");
    EXPECT_TRUE(cep->hasFocus());
    QTest::keyClicks(cep, "8");
    EXPECT_EQ(cep->GetValue(), "12345678");  // the literal is not kept
    EXPECT_EQ(cep->EditText(), "12345-678");
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(DbiControls, CheckBoxChecksOnlyOnTheExactCheckedText)
{
    TDBICheckBox box;
    box.DBIValueWhenChecked = "S";
    box.DBIValueWhenUnChecked = "N";
    // Case and trailing blanks count, so "s" and "S " both uncheck the box. The text given is not
    // remembered: whatever fails to match reads back as "N".
    const struct {
        const char* value;
        bool checked;
        const char* read;
    } cases[] = {{"S", true, "S"}, {"s", false, "N"}, {"N", false, "N"}, {"", false, "N"},
                 {"S ", false, "N"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Starting from the opposite state makes SetValue do the work in each row, even where the
        // result is unchecked.
        box.setChecked(!c.checked);
        box.SetValue(c.value);
        EXPECT_EQ(box.isChecked(), c.checked);
        EXPECT_EQ(box.GetValue(), c.read);
    }
    box.setChecked(true);
    box.DBIDefaultValue = "N";
    box.Initialize();
    EXPECT_FALSE(box.isChecked());
    box.DBIDefaultValue = "S";
    box.Initialize();
    EXPECT_TRUE(box.isChecked());
}

TEST_F(DbiControls, ComboSelectsByValueIgnoringCase)
{
    TDBIComboBoxValues combo;
    EXPECT_EQ(combo.ItemIndexDefault, -1);
    EXPECT_EQ(combo.DataType, cmbString);
    EXPECT_TRUE(combo.DBIForceLog);
    combo.SetStyle(csDropDownList);
    combo.Add("0", "Sem Autenticação");
    combo.Add("1", "Autenticação SSL");
    combo.Add("tls", "TLS");
    EXPECT_EQ(combo.GetValue(), "");  // nothing selected at first

    // "TLS" finds the item stored as "tls" and reads back in the stored spelling. The unknown "2"
    // comes after a row that selected something, so it must clear that selection and not merely
    // leave it.
    const struct {
        const char* value;
        int index;
        const char* read;
    } cases[] = {{"1", 1, "1"}, {"0", 0, "0"}, {"TLS", 2, "tls"}, {"2", -1, ""}, {"", -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        combo.SetValue(c.value);
        EXPECT_EQ(combo.currentIndex(), c.index);
        EXPECT_EQ(combo.GetValue(), c.read);
    }

    // Index 5 is past the three items. Initialize then selects nothing and does not keep the
    // current item 1.
    combo.ItemIndexDefault = 5;
    combo.setCurrentIndex(1);
    combo.Initialize();
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.ItemIndexDefault = 2;
    combo.Initialize();
    EXPECT_EQ(combo.GetValue(), "tls");

    // A fourth item without a value of its own.
    combo.addItem("Outro");
    combo.setCurrentIndex(3);
    EXPECT_THROW(combo.GetValue(), std::out_of_range);

    combo.Clear();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.ItemsValues().empty());
}

TEST_F(DbiControls, ComboWithoutValues)
{
    TDBIComboBoxValues editable;  // the platform's combo starts editable
    editable.addItem("Um");
    editable.SetValue("qualquer texto");
    EXPECT_EQ(editable.GetValue(), "qualquer texto");
    editable.setCurrentIndex(0);
    EXPECT_EQ(editable.GetValue(), "Um");

    TDBIComboBoxValues list;
    list.SetStyle(csDropDownList);
    list.addItem("Um");
    list.setCurrentIndex(0);
    list.SetValue("Um");  // no values to find it among
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.GetValue(), "");

    // This combo is editable too, but once it has values a text that matches none of them reads as
    // empty and is not handed back as typed.
    TDBIComboBoxValues withValues;
    withValues.Add("A", "Alfa");
    withValues.SetValue("x");
    EXPECT_EQ(withValues.GetValue(), "");
}

TEST_F(DbiControls, LabelAndSpeedButton)
{
    TDBILabel label;
    label.SetValue("<b>Total</b>");
    EXPECT_EQ(label.GetValue(), "<b>Total</b>");
    label.Initialize();
    EXPECT_EQ(label.GetValue(), "");

    TDBISpeedButton button;
    EXPECT_EQ(button.DBIButtonType, btNone);
    button.DBIButtonType = btInsert;
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    // The platform's click and the control's own Click must each run OnClick exactly once, hence
    // two in all.
    button.click();
    button.Click();
    EXPECT_EQ(clicks, 2);
}

// As a person presses it: one mouse click, one OnClick; a disabled button runs nothing, and the
// edit being typed in keeps the focus.
TEST_F(DbiControls, OneMouseClickOnASpeedButtonRunsOnClickOnce)
{
    auto* edit = add<TDBIEditString>();
    auto* button = add<TDBISpeedButton>();
    button->setText("Gravar");
    button->DBIButtonType = btUpdate;
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    show();
    focus(edit);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edit->hasFocus());
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace

namespace {

// The limit holds for typing only: a stored port of five digits in a four-digit edit comes back
// whole, or saving the settings would write a different port.
TEST_F(DbiControls, MaximumLengthNeverCutsAValueSetByTheProgram)
{
    auto* text = add<TDBIEditString>();
    auto* number = add<TDBIEditNumber>();
    text->SetMaxLength(4);
    number->SetMaxLength(4);
    number->SetDecimals(0);
    show();

    // Five characters against a limit of four, set through both kinds of edit.
    text->SetValue("15432");
    number->SetValue(15432);
    EXPECT_EQ(text->GetValue(), "15432");
    EXPECT_DOUBLE_EQ(number->GetValue(), 15432);

    // A refused key would otherwise move the focus on, and this part is about the text alone.
    text->FocusAutomatic = false;
    focus(text);
    // With the cursor at the end, the 7 would be appended and Backspace takes the last digit.
    text->setCursorPosition(5);
    QTest::keyClick(text, Qt::Key_7);
    EXPECT_EQ(text->GetValue(), "15432");  // cannot grow past the limit
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->GetValue(), "1543");   // but may shrink
    // From "1543" to "154", then "1549": once the text is below the limit, typing works again up
    // to four characters.
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_9);
    EXPECT_EQ(text->GetValue(), "1549");
}

}  // namespace
