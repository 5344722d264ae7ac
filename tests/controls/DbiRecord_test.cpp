/*
 * Checks the traffic between one record of a result set and the controls bound to an operator:
 * loading, storing, the check for required fields and the question about unsaved changes. The
 * fixture keeps an in-memory table with two items and binds its controls in a fixed order, which
 * decides the control a message names first. Messages go to a scripted dialog double: a test
 * queues an answer before the call and afterwards reads the recorded requests. Captions in those
 * messages come from a buddy label, a check box's own text or, failing both, the object name.
 */
#include "controls/DbiRecord.h"

#include <QLabel>

#include "controls/Dbi.h"
#include "controls/DbiEditDate.h"
#include "controls/DbiOperator.h"
#include "runtime/db/error.h"
#include "tests/controls/widget_fixture.h"

using namespace runtime::db;
using runtime::dialog_result;

namespace {

// A form of an operator whose result set holds two items, with a control for each field.
class DbiRecord : public WidgetTest {
protected:
    // The table is filled and moved to its first record before the operator gets it, so tests
    // start on "Parafuso" unless they move on. The binding order, name, price, date, check box and
    // button, is the order in which the operator's controls are examined.
    void SetUp() override
    {
        WidgetTest::SetUp();
        items.FieldDefs().Add("des_item", ftString, 20);
        items.FieldDefs().Add("val_preco", ftFloat);
        items.FieldDefs().Add("dat_cadastro", ftDate);
        items.FieldDefs().Add("cod_item", ftInteger);
        items.FieldDefs().Add("ind_ativo", ftString, 1);
        items.CreateDataSet();
        add_item("Parafuso", 2.4, EncodeDate(2024, 12, 10), 1, "S");
        add_item("Porca", -1234.5, 0, 2, "N");
        items.First();
        op = new TDBIOperator(window.get());
        op->TableResult = &items;
        op->DBICheckChange = true;
        op->MsgUpdateConfirmation = "Houve alterações nos registros apresentados, deseja gravá-las?";

        nome = bound<TDBIEditString>("des_item", "edsNome");
        preco = bound<TDBIEditNumber>("val_preco", "ednPreco");
        preco->SetFormat("0.00");
        preco->SetDecimals(2);
        data = bound<TDBIEditDate>("dat_cadastro", "eddCadastro");
        ativo = bound<TDBICheckBox>("ind_ativo", "chkAtivo");
        ativo->setText("Ativo");
        ativo->DBIValueWhenChecked = "S";
        ativo->DBIValueWhenUnChecked = "N";
        // The button has no field on purpose: the load test proves that it is not reported among
        // the controls that lack one.
        bound<TDBISpeedButton>("", "btGravar");
    }
    // A date of 0 leaves the field unassigned, so the record keeps a NULL date there. "Porca" is
    // stored that way.
    void add_item(const char* des, double preco, TDateTime data, int cod, const char* ativo)
    {
        items.Append();
        items.FieldByName("des_item").AsString(des);
        items.FieldByName("val_preco").AsFloat(preco);
        if (data != 0) items.FieldByName("dat_cadastro").AsDateTime(data);
        items.FieldByName("cod_item").AsInteger(cod);
        items.FieldByName("ind_ativo").AsString(ativo);
        items.Post();
    }
    // The object name matters because it is the fallback caption in messages. A refused binding is
    // recorded as a failure, but the test goes on.
    template <class W>
    W* bound(const char* field, const char* name)
    {
        W* w = add<W>();
        w->setObjectName(name);
        w->DBIDatabaseField = field;
        EXPECT_TRUE(w->SetDBIOperator(op));
        return w;
    }
    // The buddy link, not the position on the form, ties a label to its control. Several labels
    // may point at the same one.
    QLabel* label_for(QWidget* w, const char* caption)
    {
        auto* l = add<QLabel>();
        l->setText(caption);
        l->setBuddy(w);
        return l;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& r : dialogs.requests()) out.push_back(r.text);
        return out;
    }

    mem_table items;
    TDBIOperator* op = nullptr;
    TDBIEditString* nome = nullptr;
    TDBIEditNumber* preco = nullptr;
    TDBIEditDate* data = nullptr;
    TDBICheckBox* ativo = nullptr;
};

TEST_F(DbiRecord, CaptionComesFromTheBuddyLabelOfTheControlsOwnWindow)
{
    // The window is never shown, let alone active.
    EXPECT_EQ(GetControlCaption(*nome), "object.edsNome");
    label_for(preco, "Preço:");
    label_for(nome, "Nome:");
    label_for(nome, "Outro");  // only the first label counts
    EXPECT_EQ(GetControlCaption(*nome), "Nome");
    EXPECT_EQ(GetControlCaption(*preco), "Preço");
    // A label of blanks counts as no caption, and the object name is used again.
    label_for(data, "  ");
    EXPECT_EQ(GetControlCaption(*data), "object.eddCadastro");
    // A check box is named by its own text, a label pointing at it notwithstanding.
    label_for(ativo, "Situação:");
    EXPECT_EQ(GetControlCaption(*ativo), "Ativo");
    ativo->setText("");
    EXPECT_EQ(GetControlCaption(*ativo), "object.chkAtivo");
}

TEST_F(DbiRecord, RequiredFieldMessageNamesTheFirstEmptyRequiredControl)
{
    EXPECT_TRUE(CheckRequiredFields(*op));
    EXPECT_TRUE(op->MsgFieldsBlanks.empty());

    nome->DBIRequest = true;
    data->DBIRequest = true;  // empty too, but comes later
    // An empty unchecked value makes the check box empty as well, but it is not marked as
    // required. It therefore never shows up in the messages, and the check further down passes in
    // spite of it.
    ativo->DBIValueWhenUnChecked = "";
    EXPECT_FALSE(CheckRequiredFields(*op));
    EXPECT_EQ(op->MsgFieldsBlanks, "É necessário preencher o campo [ object.edsNome ] corretamente.");
    label_for(nome, "Nome:");
    EXPECT_FALSE(CheckRequiredFields(*op));
    EXPECT_EQ(op->MsgFieldsBlanks, "É necessário preencher o campo [ Nome ] corretamente.");

    // Filling the name moves the report on to the next empty required control, the date.
    nome->SetValue("Parafuso");
    label_for(data, "Cadastro");
    EXPECT_FALSE(CheckRequiredFields(*op));
    EXPECT_EQ(op->MsgFieldsBlanks, "É necessário preencher o campo [ Cadastro ] corretamente.");

    // A zero counts only where it means NULL.
    data->SetValue(EncodeDate(2024, 1, 1));
    // No value was ever set in the price, so it reads as zero. It passes as filled until
    // DBIZeroAsNull is switched on, and then the same zero fails the check.
    preco->DBIRequest = true;
    EXPECT_TRUE(CheckRequiredFields(*op));
    preco->DBIZeroAsNull = true;
    EXPECT_FALSE(CheckRequiredFields(*op));
    EXPECT_EQ(op->MsgFieldsBlanks, "É necessário preencher o campo [ object.ednPreco ] corretamente.");
}

TEST_F(DbiRecord, LoadsEveryKindAndNamesTheControlsWithoutAField)
{
    items.Next();  // Porca: a negative price, no date
    auto* rotulo = bound<TDBILabel>("val_preco", "lblPreco");
    auto* sem = bound<TDBILabel>("", "lblSem");
    sem->setText("fica");
    auto* combo = bound<TDBIComboBoxValues>("ind_ativo", "cboAtivo");
    combo->SetStyle(csDropDownList);
    combo->Add("S", "Sim");
    combo->Add("N", "Não");
    auto* mask = bound<TDBIMaskEdit>("", "edmHora");
    // A date is put in beforehand so that the later check for 0 proves that loading a NULL field
    // clears the control, rather than finding it empty from the start.
    data->SetValue(EncodeDate(2000, 1, 1));

    LoadRecordIntoControls(*op);
    EXPECT_EQ(nome->GetValue(), "Porca");
    EXPECT_EQ(preco->GetValue(), -1234.5);
    EXPECT_EQ(data->Date(), 0);
    EXPECT_EQ(ativo->GetValue(), "N");
    EXPECT_FALSE(ativo->isChecked());
    EXPECT_EQ(combo->currentText().toStdString(), "Não");
    // The label applies its own pattern and not that of the price edit: a negative amount appears
    // in parentheses, with a point for thousands and a comma for decimals, so -1234.5 becomes
    // "(1.234,50)".
    EXPECT_EQ(rotulo->GetValue(), "(1.234,50)");
    EXPECT_EQ(sem->GetValue(), "fica");
    (void)mask;
    // Both controls without a field, in list order; the button is no field at all.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto r = dialogs.requests()[0];
    EXPECT_EQ(r.caption, "Erro");
    EXPECT_EQ(r.icon, runtime::dialog_icon::error);
    EXPECT_EQ(r.text, "Ocorreram problemas ao atualizar \r\no conteúdo do(s) campo(s):\r\nlblSem,edmHora");

    // A field the result set lacks stops the load.
    sem->DBIDatabaseField = "des_nada";
    // A missing field name is merely reported in a dialog, but a name the table does not know
    // throws.
    EXPECT_THROW(LoadRecordIntoControls(*op), runtime::db::error);
}

TEST_F(DbiRecord, LabelsShowEachFieldTypeThroughItsPattern)
{
    // A separate table and operator keep the fixture's controls out of these loads.
    mem_table t;
    t.FieldDefs().Add("s", ftString, 10);
    t.FieldDefs().Add("i", ftInteger);
    t.FieldDefs().Add("f", ftFloat);
    t.FieldDefs().Add("c", ftCurrency);
    t.FieldDefs().Add("d", ftDate);
    t.FieldDefs().Add("dt", ftDateTime);
    t.FieldDefs().Add("h", ftTime);
    t.FieldDefs().Add("l", ftLargeint);
    t.FieldDefs().Add("b", ftBoolean);
    t.CreateDataSet();
    t.Append();
    t.FieldByName("s").AsString("texto");
    t.FieldByName("i").AsInteger(-42);
    t.FieldByName("f").AsFloat(1234567.891);
    t.FieldByName("c").AsFloat(0.5);
    t.FieldByName("d").AsDateTime(EncodeDate(2024, 12, 10));
    // The time is one minute before midnight, yet the label must show 05/03/2024: the time is left
    // out and the day is not rounded up. In the same way 08:05:30 is shown as 08:05.
    t.FieldByName("dt").AsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(23, 59, 0, 0));
    t.FieldByName("h").AsDateTime(EncodeTime(8, 5, 30, 0));
    t.FieldByName("l").AsLargeInt(7);
    t.FieldByName("b").AsBoolean(true);
    t.Post();
    TDBIOperator other;
    other.TableResult = &t;
    const struct { const char* field; const char* shown; } cases[] = {
        {"s", "texto"}, {"i", "-42"}, {"f", "1.234.567,89"}, {"c", "0,50"}, {"d", "10/12/2024"},
        {"dt", "05/03/2024"}, {"h", "08:05"},
        // Types a label does not show leave its caption alone.
        {"l", "antes"}, {"b", "antes"},
    };
    // Every pass binds a new label and releases it at the end, so each load has a single control
    // to fill. The preset "antes" reveals whether the label was written to at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto* l = add<TDBILabel>();
        l->DBIDatabaseField = c.field;
        l->setText("antes");
        l->SetDBIOperator(&other);
        LoadRecordIntoControls(other);
        EXPECT_EQ(l->GetValue(), c.shown);
        l->SetDBIOperator(nullptr);
    }
}

TEST_F(DbiRecord, StoresTheControlsIntoTheRecordOrNothingAtAll)
{
    nome->SetValue("Prego");
    preco->SetValue(3.25);
    data->SetValue(EncodeDate(2025, 2, 1));
    ativo->SetValue("N");
    // This label shares its field with the name edit and is bound after it. If labels were stored,
    // its text would replace "Prego" in the record.
    auto* rotulo = bound<TDBILabel>("des_item", "lblNome");
    rotulo->SetValue("rótulo não grava");
    StoreControlsIntoRecord(*op);
    // The store has to finish its own edit, leaving the table in browse state on the same record,
    // so the caller need not post anything.
    EXPECT_EQ(items.State(), dsBrowse);
    EXPECT_EQ(items.RecNo(), 1);
    EXPECT_EQ(items.FieldByName("des_item").AsString(), "Prego");
    EXPECT_EQ(items.FieldByName("val_preco").AsFloat(), 3.25);
    EXPECT_EQ(items.FieldByName("dat_cadastro").AsDateTime(), EncodeDate(2025, 2, 1));
    EXPECT_EQ(items.FieldByName("ind_ativo").AsString(), "N");

    // A check box without a field stops the store; nothing of it reaches the record.
    nome->SetValue("Rebite");
    auto* sem = bound<TDBICheckBox>("", "chkSem");
    // The name edit comes before the faulty check box in the list, so "Rebite" would be the first
    // value written. The record must still hold "Prego" and no edit may stay open.
    EXPECT_THROW(StoreControlsIntoRecord(*op), runtime::db::error);
    EXPECT_EQ(items.State(), dsBrowse);
    EXPECT_EQ(items.FieldByName("des_item").AsString(), "Prego");
    // ... and is reported after a load, which loads the others all the same.
    dialogs.clear();
    LoadRecordIntoControls(*op);
    EXPECT_EQ(nome->GetValue(), "Prego");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].text,
              "Ocorreram problemas ao atualizar \r\no conteúdo do(s) campo(s):\r\nchkSem");
    (void)sem;
}

TEST_F(DbiRecord, UnsavedChangeQuestionAsksOnlyAboutWhatTheUserSees)
{
    // Loading first makes controls and record agree, so any question asked later comes from a
    // change made in the test.
    LoadRecordIntoControls(*op);
    int updates = 0;
    auto update = [&] { ++updates; return true; };
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));

    // Differences below what the numeric edit shows do not count.
    preco->SetFormat("0");
    preco->SetValue(2.3);
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));
    EXPECT_TRUE(dialogs.requests().empty());

    // Hidden, not checking changes, no question text, no record, or no checking at all.
    nome->SetValue("Prego");
    nome->hide();
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));
    nome->show();
    nome->DBICheckChanges = false;
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));
    nome->DBICheckChanges = true;
    op->MsgUpdateConfirmation.clear();
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));
    op->MsgUpdateConfirmation = "Gravar?";
    op->DBICheckChange = false;
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));
    op->DBICheckChange = true;
    items.Close();
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_EQ(updates, 0);
}

TEST_F(DbiRecord, UnsavedChangeAnswersUpdateDiscardOrStop)
{
    label_for(data, "Cadastro:");
    op->MsgUpdateConfirmation = "Gravar?";
    LoadRecordIntoControls(*op);
    int updates = 0;
    bool update_result = true;
    // The result is captured by reference, so the loop at the end can change what the same
    // callback returns.
    auto update = [&] { ++updates; return update_result; };
    auto changed = [&] {
        data->SetValue(EncodeDate(2030, 1, 1));
        ativo->SetValue("N");  // later in the list: the date is the one named
    };

    changed();
    // The answer must be queued before the call that opens the dialog. Cancel returns false, which
    // stops the command, and leaves the user's changes in the controls.
    dialogs.push(dialog_result::cancel);
    EXPECT_FALSE(ConfirmUnsavedChanges(*op, update));
    EXPECT_EQ(ativo->GetValue(), "N");
    EXPECT_EQ(updates, 0);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto r = dialogs.requests()[0];
    EXPECT_EQ(r.caption, "Pergunta");
    // The question text is followed by the caption of the first changed control, again without its
    // colon.
    EXPECT_EQ(r.text, "Gravar?\n\rCampo: Cadastro");
    EXPECT_EQ(r.icon, runtime::dialog_icon::question);
    EXPECT_EQ(r.buttons, runtime::dialog_buttons::yes_no_cancel);

    // No: the record comes back into the controls and the command goes on.
    dialogs.push(dialog_result::no);
    EXPECT_TRUE(ConfirmUnsavedChanges(*op, update));
    EXPECT_EQ(ativo->GetValue(), "S");
    EXPECT_EQ(data->Date(), EncodeDate(2024, 12, 10));
    EXPECT_EQ(updates, 0);

    // Yes: the update decides.
    for (bool result : {true, false}) {
        changed();
        update_result = result;
        dialogs.push(dialog_result::yes);
        EXPECT_EQ(ConfirmUnsavedChanges(*op, update), result);
    }
    EXPECT_EQ(updates, 2);
    // After a yes the controls are not reloaded: the record still holds "S", but the check box
    // keeps the user's "N".
    EXPECT_EQ(ativo->GetValue(), "N");
    // One question for cancel, one for no and two for yes.
    EXPECT_EQ(dialogs.requests().size(), 4u);
}

}  // namespace
