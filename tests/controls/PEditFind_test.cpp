/*
 * Checks a code edit together with its two optional partners, a description edit and a button.
 * Enter and the dialog key in either edit, and a click on the button, all end in the code edit's
 * FindClick or FindDialogClick, which run OnFind or OnFindDialog. The code edit also passes its
 * position, enabled state and visibility on to its partners. Links are made with
 * SetEditDescription and SetEditButton, and must disappear when either side is deleted.
 */
#include "controls/PEditFind.h"

#include <vector>

#include <QToolButton>

#include "tests/controls/widget_fixture.h"

namespace {

using runtime::db::value;

std::string text_of(const QLineEdit& e) { return e.text().toStdString(); }

// Records who asked, as a data-aware descendant would see it.
class RecordingCode : public TEditCode {
public:
    using TEditCode::TEditCode;
    void FindClick(QObject* Sender) override
    {
        // The sender is stored before the base class decides anything, so a request is recorded
        // even when the edit is disabled and no event runs. Tests on effects therefore count found
        // and dialogsAsked instead.
        finds.push_back(Sender);
        TEditCode::FindClick(Sender);
    }
    void FindDialogClick(QObject* Sender) override
    {
        dialogs.push_back(Sender);
        TEditCode::FindDialogClick(Sender);
    }
    std::vector<QObject*> finds, dialogs;
};

class FindEdits : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the add calls below build on it.
        WidgetTest::SetUp();
        code = add<RecordingCode>();
        description = add<TEditDescription>();
        code->OnFind = [this] { ++found; };
        code->OnFindDialog = [this] { ++dialogsAsked; };
    }
    // Plain pointers that a test may outlive: LinksGoWithTheControls deletes the code edit and
    // sets this to null itself.
    RecordingCode* code = nullptr;
    TEditDescription* description = nullptr;
    int found = 0;
    int dialogsAsked = 0;
};

TEST_F(FindEdits, IntegerCodeTakesDigitsOnlyAndNoLoneZero)
{
    TEditCode fresh;
    EXPECT_EQ(fresh.size(), QSize(50, 21));
    EXPECT_EQ(text_of(fresh), "");
    EXPECT_EQ(fresh.Alignment(), taRightJustify);
    show();
    focus(code);
    QTest::keyClick(code, Qt::Key_0);
    EXPECT_EQ(text_of(*code), "");
    // The hyphen, the letter and the blank are refused with one beep each. The zero is accepted
    // because a 1 stands before it. The lone zero typed earlier was removed without a beep, so the
    // count is 3.
    QTest::keyClicks(code, "1-a0 ");
    EXPECT_EQ(text_of(*code), "10");
    EXPECT_EQ(beeps, 3);
    QTest::keyClick(code, Qt::Key_V, Qt::ControlModifier);  // no paste from the keyboard
    EXPECT_EQ(beeps, 4);
    QTest::keyClick(code, Qt::Key_C, Qt::ControlModifier);  // copying is fine
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(last_sound, MB_ICONASTERISK);

    code->setText(" 0 ");  // set by the program: emptied too
    EXPECT_EQ(text_of(*code), "");
    // QLineEdit's setText clears the modified flag, so finding it set shows that emptying the zero
    // counts as an edit.
    EXPECT_TRUE(code->isModified());

    // A text code has no key filter: a leading zero, a hyphen and a letter all stay, and the beep
    // count does not rise.
    code->DataType = detString;
    code->clear();
    QTest::keyClicks(code, "0-a");
    EXPECT_EQ(text_of(*code), "0-a");
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(FindEdits, ValueReadsAndWritesTheText)
{
    // An integer code that cannot be read, is empty or has too many digits gives 0 and does not
    // raise. Where negatives are not allowed the sign is dropped, so "-5" reads as 5. Text codes
    // keep their blanks.
    const struct {
        TDataTypeEdit type;
        bool allowNegative;
        const char* text;
        value read;
    } reads[] = {
        {detInteger, true, "15", value(15)},      {detInteger, true, " 12 ", value(12)},
        {detInteger, true, "-5", value(-5)},      {detInteger, false, "-5", value(5)},
        {detInteger, true, "abc", value(0)},      {detInteger, true, "", value(0)},
        {detInteger, true, "99999999999", value(0)},
        {detString, true, " A1", value(" A1")},   {detString, true, "", value("")},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        code->DataType = r.type;
        code->AllowNegative = r.allowNegative;
        code->setText(r.text);
        EXPECT_EQ(code->Value().type, r.read.type);
        EXPECT_EQ(code->Value().text, r.read.text);
    }
    code->DataType = detInteger;
    code->AllowNegative = true;
    code->setText("-2147483648");
    EXPECT_EQ(code->ValueInt(), -2147483647 - 1);
    // Dropping the sign of -2147483648 gives 2147483648, one more than a 32-bit integer can hold,
    // so the value has to widen to 64 bits.
    code->AllowNegative = false;
    EXPECT_EQ(code->Value().AsLargeInt(), 2147483648LL);

    // For an integer code both 0 and null show as empty, but for a text code 0 is an ordinary "0".
    // A text of blanks only is emptied, while the leading blank of " A1" is kept.
    const struct {
        TDataTypeEdit type;
        value written;
        const char* text;
    } writes[] = {
        {detInteger, value(15), "15"},
        {detInteger, value(0), ""},
        {detInteger, value(), ""},
        {detInteger, value(std::int64_t{5000000000}), "5000000000"},
        {detInteger, value("42"), "42"},
        {detString, value("  "), ""},
        {detString, value(), ""},
        {detString, value(" A1"), " A1"},
        {detString, value(0), "0"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.text);
        code->DataType = w.type;
        // Something must be in the edit beforehand, or rows that expect an empty text would pass
        // even if SetValue did nothing.
        code->setText("7");
        code->SetValue(w.written);
        EXPECT_EQ(text_of(*code), w.text);
    }
    code->DataType = detInteger;
    code->setText("7");
    EXPECT_ANY_THROW(code->SetValue(value("abc")));
    EXPECT_EQ(text_of(*code), "7");  // a value that is no code leaves the edit as it was
}

TEST_F(FindEdits, EnterFindsByCodeOrMovesToTheDescription)
{
    code->SetEditDescription(description);
    show();
    // "-3" appears twice because the setting decides: where negatives are allowed it is a negative
    // code and nothing is searched, and where they are not it reads as 3 and is found.
    const struct {
        const char* text;
        bool allowNegative;
        int finds;
    } cases[] = {
        {"15", true, 1}, {"", true, 0}, {"-3", true, 0}, {"-3", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        found = 0;
        code->AllowNegative = c.allowNegative;
        focus(code);
        code->setText(c.text);
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_EQ(found, c.finds);
        // A find leaves the focus in the code edit. Without one the focus goes to the description,
        // and the code is emptied.
        EXPECT_EQ(code->hasFocus(), c.finds == 1);
        EXPECT_EQ(description->hasFocus(), c.finds == 0);
        if (c.finds == 0) {
            EXPECT_EQ(text_of(*code), "");
        }
    }
    // In the description Enter asks the code edit for a find by description.
    found = 0;
    // The key is sent straight to the description, although the last row left the focus in the
    // code edit.
    QTest::keyClick(description, Qt::Key_Enter);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(code->finds.back(), description);

    // A disabled description is not entered; the code is still emptied.
    description->setEnabled(false);
    focus(code);
    code->setText("-1");
    // The last row left negatives disallowed, and "-1" would then count as code 1 and start a
    // find.
    code->AllowNegative = true;
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(text_of(*code), "");
    EXPECT_EQ(beeps, 0);
}

TEST_F(FindEdits, EnterWithoutDescriptionAndTextCodes)
{
    show();
    focus(code);
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(code->hasFocus());

    code->DataType = detString;
    // A lone zero means no code only for integers; as text it is searched for.
    code->setText("0");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(text_of(*code), "0");  // Enter is never typed

    code->setReadOnly(true);  // a read-only edit asks for nothing
    QTest::keyClick(code, Qt::Key_Return);
    QTest::keyClick(code, Qt::Key_F2);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(dialogsAsked, 0);
}

TEST_F(FindEdits, DialogKeyAndButtonAskForTheSearchDialog)
{
    auto* button = new QToolButton(window.get());
    code->SetEditDescription(description);
    code->SetEditButton(button);
    EXPECT_FALSE(button->icon().isNull());
    show();

    focus(code);
    QTest::keyClick(code, Qt::Key_F2);
    focus(description);
    QTest::keyClick(description, Qt::Key_F2);
    button->click();
    EXPECT_EQ(dialogsAsked, 3);
    // Each request names the control it started from, in the order used: the code edit's own key,
    // the description's key, the button.
    EXPECT_EQ(code->dialogs, (std::vector<QObject*>{code, description, button}));
    EXPECT_EQ(found, 0);

    // Other keys can be chosen.
    code->FindDialogKey = QKeySequence(Qt::Key_F3);
    focus(code);
    // F2 no longer does anything once F3 replaces it, so the two keys add one request to the three
    // before.
    QTest::keyClick(code, Qt::Key_F2);
    QTest::keyClick(code, Qt::Key_F3);
    EXPECT_EQ(dialogsAsked, 4);

    // A disabled code edit raises nothing, whoever asks; its partners follow its state.
    code->setEnabled(false);
    EXPECT_FALSE(description->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    // The handlers are called directly, since a disabled widget would not receive the key or
    // click. The refusal has to come from the methods themselves.
    code->FindClick(description);
    code->FindDialogClick(button);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(dialogsAsked, 4);
    code->setEnabled(true);
    code->hide();
    EXPECT_FALSE(description->isVisible());
    EXPECT_FALSE(button->isVisible());
}

TEST_F(FindEdits, DescriptionAndButtonFollowTheCodeEdit)
{
    // Both edits leave the layout, which would otherwise set their geometry again and spoil the
    // exact positions below.
    layout->removeWidget(code);
    layout->removeWidget(description);
    auto* button = new QToolButton(window.get());
    button->resize(23, 23);
    show();
    code->setGeometry(10, 10, 50, 21);
    description->setGeometry(0, 100, 120, 30);

    code->SetEditButton(button);
    // 10 + 50 + 2 = 62. With no description linked, the button follows the code edit directly.
    EXPECT_EQ(button->geometry(), QRect(62, 10, 23, 23));  // 2 pixels right of the code edit

    code->SetEditDescription(description);
    EXPECT_EQ(description->focusPolicy(), Qt::ClickFocus);  // no tab stop
    EXPECT_EQ(description->EditCode(), code);
    // The description takes over the code edit's top and height and keeps its own width of 120.
    // The button moves behind it, to 62 + 120 + 2 = 184, and its height becomes 21.
    EXPECT_EQ(description->geometry(), QRect(62, 10, 120, 21));
    EXPECT_EQ(button->geometry(), QRect(184, 10, 23, 21));  // 2 pixels right of the description

    code->move(20, 40);
    EXPECT_EQ(description->geometry(), QRect(72, 40, 120, 21));
    EXPECT_EQ(button->geometry(), QRect(194, 40, 23, 21));
    code->resize(60, 25);
    // 20 + 60 + 2 = 82 for the description and 82 + 120 + 2 = 204 for the button; both take the
    // new height of 25.
    EXPECT_EQ(description->geometry(), QRect(82, 40, 120, 25));
    EXPECT_EQ(button->geometry(), QRect(204, 40, 23, 25));

    // The description keeps only its width of what it is given.
    description->setGeometry(0, 0, 80, 50);
    EXPECT_EQ(description->geometry(), QRect(82, 40, 80, 25));
    EXPECT_EQ(button->geometry(), QRect(164, 40, 23, 25));

    // A button tagged -1 stays where it is put.
    controls::SetTag(*button, -1);
    button->move(300, 300);
    code->move(0, 0);
    description->resize(90, 25);
    EXPECT_EQ(button->pos(), QPoint(300, 300));
    // The tag is taken off again so that only the switches below can be what holds the button in
    // place.
    controls::SetTag(*button, 0);

    // Without automatic placement nothing moves.
    code->AutoAling = false;
    description->AutoAling = false;
    description->move(5, 200);
    code->move(5, 5);
    EXPECT_EQ(description->pos(), QPoint(5, 200));
    EXPECT_EQ(button->pos(), QPoint(300, 300));
}

TEST_F(FindEdits, LinksGoWithTheControls)
{
    auto* button = new QToolButton(window.get());
    code->SetEditDescription(description);
    code->SetEditButton(button);
    show();
    delete button;
    EXPECT_EQ(code->EditButton(), nullptr);
    // Moving places the partners, so a link still pointing at the deleted button would be used
    // here.
    code->move(3, 3);  // nothing left to place

    delete code;
    code = nullptr;
    EXPECT_EQ(description->EditCode(), nullptr);
    focus(description);
    QTest::keyClick(description, Qt::Key_F2);  // asks nobody
    QTest::keyClicks(description, "abc");
    EXPECT_EQ(text_of(*description), "abc");
    EXPECT_EQ(dialogsAsked, 0);

    // The opposite order: here the description goes first and the code edit must forget it.
    auto* other = add<TEditCode>();
    auto* second = add<TEditDescription>();
    other->SetEditDescription(second);
    delete second;
    EXPECT_EQ(other->EditDescription(), nullptr);
    other->move(1, 1);
}

}  // namespace
