/*
 * Checks how form controls bound to database fields behave through the operator they join. A
 * control has a field name and an operator, and the operator leads it to a data set: caption,
 * value, size and the right to change all come that way. The fixture supplies an in-memory table
 * with two items and an operator on it, and reads and writes go to whichever record is current.
 * Controls without an operator are used where a rule depends on the control alone, such as whether
 * it counts as filled or how its value is written as an SQL literal.
 */
#include "controls/Dbi.h"

#include <memory>

#include <QTimer>

#include "controls/DbiEditDate.h"
#include "controls/DbiOperator.h"
#include "runtime/db/error.h"
#include "runtime/strutils.h"
#include "tests/controls/widget_fixture.h"

using namespace runtime::db;

namespace {

// A form with an operator whose result set holds two items.
class DbiBinding : public WidgetTest {
protected:
    // The base class goes first because the operator needs the window as its parent. The fields
    // are defined before CreateDataSet, and rows can be added only after it.
    void SetUp() override
    {
        WidgetTest::SetUp();
        items.FieldDefs().Add("des_item", ftString, 20);
        items.FieldDefs().Add("val_preco", ftFloat);
        items.FieldDefs().Add("dat_cadastro", ftDate);
        items.FieldDefs().Add("cod_item", ftInteger);
        items.CreateDataSet();
        // Only this field gets a label, so the captions can be checked both with one and without.
        items.FieldByName("des_item").DisplayLabel("Descrição");
        add_item("Parafuso", 12.5, EncodeDate(2024, 12, 10), 1);
        add_item("Porca", 0, 0, 2);
        // Appending leaves the last row current. The tests expect "Parafuso", the first.
        items.First();
        op = new TDBIOperator(window.get());
        op->TableResult = &items;
        // Yellow is the mark of a locked control in the tests below.
        op->ColorOnDisabled = QColor(Qt::yellow);
    }
    // A date of 0 means no date and leaves the field null, as for "Porca".
    void add_item(const char* des, double preco, TDateTime data, int cod)
    {
        items.Append();
        items.FieldByName("des_item").AsString(des);
        items.FieldByName("val_preco").AsFloat(preco);
        if (data != 0) items.FieldByName("dat_cadastro").AsDateTime(data);
        items.FieldByName("cod_item").AsInteger(cod);
        items.Post();
    }
    // The field name is set before the control joins the operator. A refused operator is reported
    // but does not stop the test, since the function has to return the control.
    template <class W>
    W* bound(const char* field)
    {
        W* w = add<W>();
        w->DBIDatabaseField = field;
        EXPECT_TRUE(w->SetDBIOperator(op));
        return w;
    }
    static QColor base(const QWidget& w) { return w.palette().color(QPalette::Base); }

    mem_table items;
    // The window is the parent and deletes it; a test that deletes it earlier has to clear this
    // pointer.
    TDBIOperator* op = nullptr;
};

TEST_F(DbiBinding, JoinsOneOperatorAtATimeAndLeavesItWhenDestroyed)
{
    auto* other = new TDBIOperatorMaster(window.get());
    auto* edit = bound<TDBIEditString>("des_item");
    auto* button = bound<TDBISpeedButton>("");
    EXPECT_EQ(op->Controls(), (std::vector<TDBIBinding*>{edit, button}));

    // Not an operator: a plain component, a timer. Warned, and nothing changes.
    QObject module;
    QTimer timer;
    // The list needs a single element type, so the timer's address is cast to QObject*.
    for (QObject* wrong : {&module, static_cast<QObject*>(&timer)}) {
        dialogs.clear();
        EXPECT_FALSE(edit->SetDBIOperator(wrong));
        const auto requests = dialogs.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& r = requests[0];
        EXPECT_EQ(r.caption, "Aviso");
        EXPECT_EQ(r.text, "Este Componente não é um OPERATOR válido.");
        EXPECT_EQ(r.icon, runtime::dialog_icon::warning);
        EXPECT_EQ(r.buttons, runtime::dialog_buttons::ok);
        // A refusal must leave the control with its former operator, not without one.
        EXPECT_EQ(edit->DBIOperator(), op);
        EXPECT_EQ(op->Controls().size(), 2u);
    }

    // Joining the new operator also takes the control off the old one's list, so no control is
    // listed twice.
    EXPECT_TRUE(edit->SetDBIOperator(other));
    EXPECT_EQ(edit->DBIOperator(), other);
    EXPECT_EQ(op->Controls(), (std::vector<TDBIBinding*>{button}));
    EXPECT_EQ(other->Controls(), (std::vector<TDBIBinding*>{edit}));

    delete edit;
    // The control signs itself off when destroyed; otherwise the operator would keep a pointer to
    // freed memory.
    EXPECT_TRUE(other->Controls().empty());

    // An operator that goes first leaves its controls without one.
    delete op;
    // Deleting a child also takes it out of its parent's list, so the window does not delete it
    // again. The pointer is cleared because it no longer leads anywhere.
    op = nullptr;
    EXPECT_EQ(button->DBIOperator(), nullptr);
    // Null is a valid choice, meaning no operator, and gives no warning.
    EXPECT_TRUE(button->SetDBIOperator(nullptr));
}

TEST_F(DbiBinding, SetModeLocksWhatMayNotChange)
{
    auto* text = bound<TDBIEditString>("des_item");
    auto* mask = bound<TDBIMaskEdit>("des_item");
    auto* number = bound<TDBIEditNumber>("val_preco");
    auto* date = bound<TDBIEditDate>("dat_cadastro");
    auto* combo = bound<TDBIComboBoxValues>("des_item");
    auto* check = bound<TDBICheckBox>("des_item");
    const QColor window_colour = QApplication::palette().color(QPalette::Base);

    for (bool readOnly : {false, true})
        for (bool canChange : {false, true})
            for (TDBIFieldMode mode : {ModeInsert, ModeUpdate}) {
                SCOPED_TRACE(testing::Message() << "read-only " << readOnly << " can change "
                                                << canChange << " update " << (mode == ModeUpdate));
                // Read-only locks in both modes, while canChange matters only for a record already
                // stored. With both switches off, an insert is open and an update is locked.
                const bool editable = !readOnly && (mode == ModeInsert || canChange);
                for (QLineEdit* e : std::initializer_list<QLineEdit*>{text, mask, number, date}) {
                    auto* b = dynamic_cast<TDBIBinding*>(e);
                    // The switches are set through the concrete class, while SetMode goes through
                    // the common binding. The comma makes both assignments the body of one if.
                    if (auto* t = dynamic_cast<TDBIEditString*>(e)) t->DBIReadOnly = readOnly, t->DBICanChange = canChange;
                    if (auto* t = dynamic_cast<TDBIMaskEdit*>(e)) t->DBIReadOnly = readOnly, t->DBICanChange = canChange;
                    if (auto* t = dynamic_cast<TDBIEditNumber*>(e)) t->DBIReadOnly = readOnly, t->DBICanChange = canChange;
                    if (auto* t = dynamic_cast<TDBIEditDate*>(e)) t->DBIReadOnly = readOnly, t->DBICanChange = canChange;
                    ASSERT_TRUE(b->HasMode());
                    b->SetMode(mode);
                    EXPECT_EQ(e->isReadOnly(), !editable) << e->metaObject()->className();
                    // The same controls go through all eight combinations, so the normal colour
                    // must also come back after a locked round, not just be there at the start.
                    EXPECT_EQ(base(*e), editable ? window_colour : QColor(Qt::yellow));
                }
                combo->DBIReadOnly = readOnly;
                combo->DBICanChange = canChange;
                combo->SetMode(mode);
                // A combo box is locked by disabling it, where the edits become read-only.
                EXPECT_EQ(combo->isEnabled(), editable);
                EXPECT_EQ(base(*combo), editable ? window_colour : QColor(Qt::yellow));
                // A check box knows no read-only: only a shown record it may not change locks it.
                check->DBICanChange = canChange;
                check->SetMode(mode);
                EXPECT_EQ(check->isEnabled(), mode == ModeInsert || canChange);
            }

    // Without an operator a locked control keeps its colour.
    TDBIEditString loose;
    QPalette p = loose.palette();
    // Cyan is neither the normal colour nor the operator's, so a change to either would be
    // noticed.
    p.setColor(QPalette::Base, Qt::cyan);
    loose.setPalette(p);
    loose.DBIReadOnly = true;
    loose.SetMode(ModeUpdate);
    EXPECT_TRUE(loose.isReadOnly());
    EXPECT_EQ(base(loose), QColor(Qt::cyan));

    // Labels and speed buttons take no part in the modes; HasMode tells a caller so.
    EXPECT_FALSE(bound<TDBILabel>("des_item")->HasMode());
    EXPECT_FALSE(bound<TDBISpeedButton>("")->HasMode());
}

TEST_F(DbiBinding, CheckFillRefusesOnlyWhatCountsAsEmpty)
{
    TDBIEditNumber number;
    // Zero counts as empty only with zeroAsNull on, and an empty value is refused only with
    // request on. So just the second case fails, and 5 passes with both on.
    const struct { double value; bool zeroAsNull, request, filled; } numbers[] = {
        {0, false, true, true}, {0, true, true, false}, {0, true, false, true}, {5, true, true, true},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(testing::Message() << c.value << c.zeroAsNull << c.request);
        number.SetValue(c.value);
        number.DBIZeroAsNull = c.zeroAsNull;
        number.DBIRequest = c.request;
        EXPECT_EQ(number.CheckFill(), c.filled);
    }

    TDBIMaskEdit time;
    time.SetEditMask("!90:00;1;_");
    time.DBIRequest = true;
    // The mask keeps its colon even with nothing typed, so the value is not an empty string.
    // CheckFill must still treat it as unfilled.
    EXPECT_EQ(Trim(time.GetValue()), ":");
    EXPECT_FALSE(time.CheckFill());
    time.SetValue("12:30");
    EXPECT_TRUE(time.CheckFill());
    time.SetValue("");
    time.DBIRequest = false;
    // Empty again, but no longer required, so it passes.
    EXPECT_TRUE(time.CheckFill());

    TDBIMaskEdit plain;
    plain.DBIRequest = true;
    EXPECT_FALSE(plain.CheckFill());
    plain.SetValue("x");
    EXPECT_TRUE(plain.CheckFill());

    TDBIEditString text;
    text.DBIRequest = true;
    EXPECT_FALSE(text.CheckFill());
    text.SetValue("a");
    EXPECT_TRUE(text.CheckFill());

    // The stored date counts, not a text not yet read.
    TDBIEditDate date;
    date.DBIRequest = true;
    date.setText("10/12/2024");
    EXPECT_FALSE(date.CheckFill());
    date.SetValue(EncodeDate(2024, 12, 10));
    EXPECT_TRUE(date.CheckFill());

    TDBIComboBoxValues combo;
    combo.SetStyle(csDropDownList);
    combo.Add("1", "Um");
    combo.DBIRequest = true;
    // Adding an entry does not select it. The choice is made by the value "1", not by the shown
    // text "Um".
    EXPECT_FALSE(combo.CheckFill());
    combo.SetValue("1");
    EXPECT_TRUE(combo.CheckFill());

    TDBICheckBox check;
    // No state of a check box counts as empty, so even an untouched one passes.
    EXPECT_TRUE(check.CheckFill());
}

TEST_F(DbiBinding, FormatDBWritesSqlLiterals)
{
    TDBIEditNumber number;
    // The display format groups thousands, but the literal must not follow it: 1234.5 becomes
    // '1234.5', with a point and no grouping, whatever the screen shows.
    number.SetFormat("#,##0.####");
    const struct { double value; const char* literal; } numbers[] = {
        {1234.5, "'1234.5'"}, {-0.25, "'-0.25'"}, {1000000, "'1000000'"}, {0, "'0'"},
        {0.0001, "'0.0001'"},
    };
    for (const auto& c : numbers) {
        number.SetValue(c.value);
        EXPECT_EQ(number.FormatDB(), c.literal) << c.value;
    }
    TDBIEditDate date;
    // An empty date gives NULL without quotes, since a quoted one would be a text.
    EXPECT_EQ(date.FormatDB(), "NULL");
    date.SetValue(EncodeDate(2024, 12, 10));
    EXPECT_EQ(date.FormatDB(), "'2024.12.10'");
    // Three quarters of a day is 18:00. The literal holds only the date, so the time is dropped.
    date.SetValue(EncodeDate(2024, 1, 5) + 0.75);
    EXPECT_EQ(date.FormatDB(), "'2024.01.05'");
}

TEST_F(DbiBinding, ReadsAndWritesTheCurrentRecord)
{
    auto* text = bound<TDBIEditString>("des_item");
    auto* number = bound<TDBIEditNumber>("val_preco");
    number->SetFormat("0.00");
    auto* date = bound<TDBIEditDate>("dat_cadastro");
    // Written in capitals on purpose: the field is found without regard to case.
    auto* label = bound<TDBILabel>("DES_ITEM");

    EXPECT_EQ(text->GetCaption(), "Descrição");
    // Without a label of its own, the field's name serves as the caption.
    EXPECT_EQ(number->GetCaption(), "val_preco");
    EXPECT_EQ(text->GetDataValue(), "Parafuso");
    EXPECT_EQ(label->GetDataValue(), "Parafuso");
    EXPECT_DOUBLE_EQ(number->GetDataValue(), 12.5);
    EXPECT_DOUBLE_EQ(date->GetDataValue(), EncodeDate(2024, 12, 10));

    // Differences: exact for texts, numeric for numbers and dates.
    text->SetValue("parafuso");
    // A difference in case alone is a change, unlike in the lookup of field names.
    EXPECT_TRUE(text->ChangedValue());
    text->SetValue("Parafuso");
    EXPECT_FALSE(text->ChangedValue());
    number->SetValue(12.5);
    EXPECT_FALSE(number->ChangedValue());
    number->SetValue(12.4);
    EXPECT_TRUE(number->ChangedValue());
    date->SetValue(EncodeDate(2024, 12, 10));
    EXPECT_FALSE(date->ChangedValue());
    date->SetValue(0);
    EXPECT_TRUE(date->ChangedValue());

    // A write edits and posts the record, with the result set's controls disabled meanwhile.
    text->SetDataValue("Parafuso sextavado");
    number->SetDataValue(7.25);
    date->SetDataValue(EncodeDate(2025, 1, 2));
    // Each of the three writes opened and posted its own edit, so nothing is left pending.
    EXPECT_EQ(items.State(), dsBrowse);
    EXPECT_EQ(items.FieldByName("des_item").AsString(), "Parafuso sextavado");
    EXPECT_DOUBLE_EQ(items.FieldByName("val_preco").AsFloat(), 7.25);
    EXPECT_DOUBLE_EQ(items.FieldByName("dat_cadastro").AsDateTime(), EncodeDate(2025, 1, 2));
    // The writes changed the current record and added none.
    EXPECT_EQ(items.RecordCount(), 2);

    // A record being edited stays in edit: the caller posts it.
    items.Edit();
    text->SetDataValue("Parafuso");
    EXPECT_EQ(items.State(), dsEdit);
    items.Post();

    // A failed write still gives the controls back.
    auto* code = bound<TDBIEditString>("cod_item");
    // cod_item is an integer field, so the text cannot be converted and the write stops halfway.
    EXPECT_THROW(code->SetDataValue("abc"), error);
    EXPECT_FALSE(items.ControlsDisabled());
    // Ends an edit the failed write may have left open, so that what follows starts from a settled
    // record.
    items.Cancel();

    auto* missing = bound<TDBIEditString>("nada");
    // Caught by hand because the message is checked too; FAIL is reached only when nothing was
    // thrown.
    try {
        missing->GetDataValue();
        FAIL();
    } catch (const error& e) {
        EXPECT_STREQ(e.what(), "Field 'nada' not found");
    }
    EXPECT_THROW(missing->GetCaption(), error);
    TDBIEditString loose;
    loose.DBIDatabaseField = "des_item";
    // A field name without an operator leads to no data set, and reading throws instead of giving
    // an empty text.
    EXPECT_THROW(loose.GetDataValue(), error);
}

TEST_F(DbiBinding, InitializeEmptiesAndSizesTextFromTheFieldOnce)
{
    auto* master = new TDBIOperatorMaster(window.get());
    // The master operator takes its data set through ResultSet, where the plain one uses
    // TableResult.
    master->ResultSet = &items;
    auto* text = add<TDBIEditString>();
    text->DBIDatabaseField = "des_item";
    text->SetDBIOperator(master);
    auto* mask = add<TDBIMaskEdit>();
    mask->DBIDatabaseField = "des_item";
    mask->SetDBIOperator(master);
    auto* plain = bound<TDBIEditString>("des_item");  // the plain operator never sizes

    text->SetValue("abc");
    text->Initialize();
    mask->Initialize();
    plain->Initialize();
    EXPECT_EQ(text->GetValue(), "");
    EXPECT_EQ(text->MaxLength(), 0);  // ControlsSizeFields off

    master->ControlsSizeFields = true;
    text->Initialize();
    mask->Initialize();
    plain->Initialize();
    // 20 is the size given to des_item in the fixture; the length is taken from the field, not
    // from the stored text.
    EXPECT_EQ(text->MaxLength(), 20);
    EXPECT_EQ(mask->MaxLength(), 20);
    EXPECT_EQ(plain->MaxLength(), 0);
    text->SetMaxLength(5);
    text->Initialize();
    // The edit already has a length, so the 5 set by hand is not replaced by the field's 20.
    EXPECT_EQ(text->MaxLength(), 5);

    auto* number = bound<TDBIEditNumber>("val_preco");
    auto* date = bound<TDBIEditDate>("dat_cadastro");
    auto* check = bound<TDBICheckBox>("des_item");
    auto* label = bound<TDBILabel>("des_item");
    number->SetValue(3);
    date->SetValue(EncodeDate(2024, 12, 10));
    check->DBIValueWhenChecked = "S";
    // The default equals the value that stands for checked, so Initialize ticks the box instead of
    // clearing it.
    check->DBIDefaultValue = "S";
    label->SetValue("x");
    // Goes through the common binding, as a form would to empty all the controls of one operator.
    for (TDBIBinding* b : op->Controls()) b->Initialize();
    EXPECT_EQ(number->GetValue(), 0);
    EXPECT_EQ(date->Date(), 0);
    EXPECT_EQ(date->text(), "");
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(label->GetValue(), "");
}

TEST_F(DbiBinding, DateEditTakesNoKeyOnARecordItMayNotChange)
{
    auto* date = bound<TDBIEditDate>("dat_cadastro");
    // Simulated keys need a visible control that has the focus, so both steps come before the
    // first key.
    show();
    focus(date);
    QTest::keyClicks(date, "1");
    EXPECT_EQ(date->text(), "");  // DBICanChange off and a record shown

    date->DBICanChange = true;
    QTest::keyClicks(date, "1");
    EXPECT_EQ(date->text(), "1");

    // No record shown: keys go in.
    date->DBICanChange = false;
    items.Close();
    QTest::keyClicks(date, "2");
    // The earlier "1" is still there and the new key is added to it. DBICanChange is off again, so
    // it is the closed data set that lets the key in.
    EXPECT_EQ(date->text(), "12");

    // A master operator blocks only while its switch is on.
    items.Open();
    // The new row makes sure that a record is shown again; without one, no key would be blocked
    // and the last check would prove nothing.
    add_item("Arruela", 1, 0, 3);
    auto* master = new TDBIOperatorMaster(window.get());
    master->ResultSet = &items;
    date->SetDBIOperator(master);
    QTest::keyClicks(date, "1");
    // The edit puts the slash after the two digits of the day by itself. The key passes although
    // DBICanChange is off, because BlockKeys has not been switched on yet.
    EXPECT_EQ(date->text(), "12/1");
    master->BlockKeys = true;
    QTest::keyClicks(date, "2");
    // Same control and record as before; only the switch differs, and the key is now dropped.
    EXPECT_EQ(date->text(), "12/1");
}

}  // namespace
