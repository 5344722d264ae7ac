/*
 * Drives a maintenance form through its operator: a click on a button runs a command, which runs
 * one of four queries on a scratch database, updates the in-memory result set and then the edits
 * and buttons. Every event of the operator is appended to one list, so the tests can check the
 * order of events as well as the outcome, and dialogs supplies the answers and keeps what was
 * shown. The second fixture covers the log button of a master operator, which opens a viewer on
 * the keys of the record shown.
 */
#include "controls/DbiOperator.h"

#include <map>
#include <set>

#include "controls/Dbi.h"
#include "controls/DbiParametros.h"
#include "controls/uFrmInterfaceLog.h"
#include "runtime/db/query.h"
#include "tests/controls/dbi_database.h"
#include "tests/controls/widget_fixture.h"
#include "tests/support/scratch_database.h"

using namespace runtime::db;
using runtime::dialog_result;

namespace {

// A maintenance form of tab_empresa_item: its four queries, a result set, an edit per field and
// a button per command, with every event of the operator written down in order.
class DbiOperatorForm : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        window->setObjectName("frmCadItem");
        erp.Open();
        // Only the structure is defined. The set stays closed until a search fills it, and closed
        // is what the form takes as showing no record.
        result.FieldDefs().Add("cod_item", ftInteger);
        result.FieldDefs().Add("cod_empresa", ftInteger);
        result.FieldDefs().Add("des_item", ftString, 40);

        select.SQL.Add("select cod_item, cod_empresa, des_item from tab_empresa_item");
        select.SQL.Add("order by cod_item");
        insert.SQL.Add("insert into tab_empresa_item (cod_item, cod_empresa, des_item)");
        // The parameter names equal the DBIDatabaseField of the edits, which lets
        // CarregaParametros fill them from the window.
        insert.SQL.Add("values (:cod_item, :cod_empresa, :des_item)");
        update.SQL.Add("update tab_empresa_item set cod_empresa = :cod_empresa, des_item = :des_item");
        update.SQL.Add("where cod_item = :cod_item");
        remove.SQL.Add("delete from tab_empresa_item where cod_item = :cod_item");

        op = new TDBIOperator(window.get());
        op->TableResult = &result;
        op->QuerySelect = &select;
        op->QueryInsert = &insert;
        op->QueryUpdate = &update;
        op->QueryDelete = &remove;
        // A text alone shows nothing. The matching flag in OptionMsgs switches the message on, and
        // the tests set just the one they look for.
        op->MsgSelectionNone = "Nenhum registro selecionado.";
        op->MsgInsertOk = "Registro incluído com sucesso.";
        op->MsgUpdateOk = "Registro alterado com sucesso.";
        op->MsgDeleteOk = "Registro excluído com sucesso.";
        op->MsgUpdateConfirmation = "Houve alterações nos registros apresentados, deseja gravá-las?";
        op->OnNewRecord = note("NewRecord");
        op->OnNavigate = note("Navigate");
        op->OnAfterSelect = note("AfterSelect");
        op->OnAfterClear = note("AfterClear");
        op->OnBeforeInsert = question("BeforeInsert");
        op->OnBeforeUpdate = question("BeforeUpdate");
        op->OnBeforeDelete = question("BeforeDelete");
        // The parameters are filled only when the operator asks for them, which is after its
        // question and the start of the transaction. Without these handlers the statements would
        // run without the values of the edits.
        op->OnPrepareInsert = [this] { events.push_back("PrepareInsert"); CarregaParametros(*window, insert, false); };
        op->OnPrepareUpdate = [this] { events.push_back("PrepareUpdate"); CarregaParametros(*window, update, false); };
        op->OnPrepareDelete = [this] { events.push_back("PrepareDelete"); CarregaParametros(*window, remove, false); };
        // These three events carry the number of the command: 0 for an insert, 1 for a delete and
        // 2 for an update.
        op->OnStartTransaction = kind("Start");
        op->OnTransactionSucessfull = kind("Sucessfull");
        op->OnTransactionError = kind("Error");
        op->OnAfterAnyCmd = note("AfterAnyCmd");

        codigo = bound<TDBIEditNumber>("cod_item", "ednCodigo");
        // A key that may not be changed: open while a new record is typed in and locked once a
        // record is shown.
        codigo->DBIIsKey = true;
        empresa = bound<TDBIEditNumber>("cod_empresa", "ednEmpresa");
        empresa->DBICanChange = true;
        nome = bound<TDBIEditString>("des_item", "edsNome");
        nome->DBIRequest = true;
        nome->DBICanChange = true;
        for (TDBIButtonType t : {btFirst, btPrior, btNext, btLast, btSearch, btClear, btInsert,
                                 btUpdate, btDelete, btClose})
            buttons[t] = button(t);
    }

    template <class W>
    W* bound(const char* field, const char* name)
    {
        W* w = add<W>();
        w->setObjectName(name);
        w->DBIDatabaseField = field;
        EXPECT_TRUE(w->SetDBIOperator(op));
        return w;
    }
    TDBISpeedButton* button(TDBIButtonType type)
    {
        auto* b = add<TDBISpeedButton>();
        b->DBIButtonType = type;
        b->SetDBIOperator(op);
        return b;
    }
    std::function<void()> note(std::string name)
    {
        return [this, name] { events.push_back(name); };
    }
    // Notes that the question was asked and then answers it. The answer is yes unless a test has
    // put the event's name into cancel.
    std::function<void(bool&)> question(std::string name)
    {
        return [this, name](bool& go_on) {
            events.push_back(name);
            go_on = !cancel.contains(name);
        };
    }
    std::function<void(int)> kind(std::string name)
    {
        return [this, name](int k) { events.push_back(name + " " + std::to_string(k)); };
    }
    // Calls Click directly, which runs the command even when the button is disabled. The
    // navigation steps rely on that to press next on the last record.
    void click(TDBIButtonType type) { buttons.at(type)->Click(); }
    // Brings the form to its first record and then forgets the events and dialogs of doing so,
    // leaving each test with only its own.
    void search()
    {
        click(btSearch);
        events.clear();
        dialogs.clear();
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& r : dialogs.requests()) out.push_back(r.caption + ": " + r.text);
        return out;
    }
    std::map<TDBIButtonType, bool> enabled() const
    {
        std::map<TDBIButtonType, bool> out;
        for (const auto& [t, b] : buttons) out[t] = b->isEnabled();
        return out;
    }
    std::string server(const std::string& sql) const { return db.scalar(sql); }

    // The database comes first and the queries after their connection, so that destruction runs
    // the other way round.
    test_support::scratch_database db{"controls/operador.sql", "LATIN1"};
    connection erp{settings_of(db)};
    query select{erp}, insert{erp}, update{erp}, remove{erp};
    mem_table result;
    TDBIOperator* op = nullptr;
    TDBIEditNumber* codigo = nullptr;
    TDBIEditNumber* empresa = nullptr;
    TDBIEditString* nome = nullptr;
    std::map<TDBIButtonType, TDBISpeedButton*> buttons;
    std::vector<std::string> events;
    std::set<std::string> cancel;
};

// What the buttons should be with the operator showing a record and the cursor's ends.
std::map<TDBIButtonType, bool> expected(bool shows, bool bof, bool eof)
{
    // Search and insert are offered only while no record is shown, update and delete only while
    // one is. On the first of three records, expected(true, true, false) leaves next and last
    // enabled and first and prior disabled.
    return {{btFirst, shows && !bof}, {btPrior, shows && !bof}, {btNext, shows && !eof},
            {btLast, shows && !eof},  {btSearch, !shows},       {btClear, true},
            {btInsert, !shows},       {btUpdate, shows},        {btDelete, shows},
            {btClose, true}};
}

TEST_F(DbiOperatorForm, SearchLoadsTheFirstRowAndNavigationReachesEveryRecord)
{
    click(btSearch);
    // Navigate comes before AfterSelect, since showing the first row counts as a move.
    EXPECT_EQ(events, (std::vector<std::string>{"Navigate", "AfterSelect", "AfterAnyCmd"}));
    EXPECT_EQ(result.RecordCount(), 3);
    EXPECT_EQ(codigo->AsInteger(), 1);
    EXPECT_EQ(nome->GetValue(), "Parafuso");
    EXPECT_TRUE(codigo->isReadOnly());  // ModeUpdate: a key may not change
    EXPECT_FALSE(nome->isReadOnly());
    EXPECT_EQ(enabled(), expected(true, true, false));

    // Pressing next on the last record or prior on the first stays where it is and raises no
    // Navigate, but AfterAnyCmd still closes the command.
    const struct { TDBIButtonType button; int codigo; bool navigates; } steps[] = {
        {btNext, 2, true}, {btLast, 3, true}, {btNext, 3, false}, {btPrior, 2, true},
        {btFirst, 1, true}, {btPrior, 1, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "button " << s.button);
        events.clear();
        click(s.button);
        EXPECT_EQ(codigo->AsInteger(), s.codigo);
        EXPECT_EQ(result.FieldByName("cod_item").AsInteger(), s.codigo);
        const std::vector<std::string> navigated{"Navigate", "AfterAnyCmd"};
        const std::vector<std::string> stayed{"AfterAnyCmd"};
        EXPECT_EQ(events, s.navigates ? navigated : stayed);
        if (s.navigates) {
            EXPECT_EQ(enabled(), expected(true, result.Bof(), result.Eof()));
        }
    }
    EXPECT_TRUE(dialogs.requests().empty());
}

// The buttons as a person presses them: one mouse click runs its command once, then OnClick once.
TEST_F(DbiOperatorForm, OneMouseClickRunsTheCommandOnce)
{
    int clicks = 0;
    buttons.at(btNext)->OnClick = [&] { ++clicks; };
    show();
    // A real press and release, which needs the shown window. If the click reached the command by
    // two ways, next would go on to record 3 instead of 2.
    QTest::mouseClick(buttons.at(btSearch), Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::string>{"Navigate", "AfterSelect", "AfterAnyCmd"}));
    events.clear();
    QTest::mouseClick(buttons.at(btNext), Qt::LeftButton);
    EXPECT_EQ(codigo->AsInteger(), 2) << "moved on more than one record";
    EXPECT_EQ(events, (std::vector<std::string>{"Navigate", "AfterAnyCmd"}));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(DbiOperatorForm, ButtonsFollowTheResultSetEnds)
{
    // Nothing has been searched yet, so the values for the two ends make no difference to what is
    // expected.
    op->SynchronizeButtons();
    EXPECT_EQ(enabled(), expected(false, true, true));
    search();
    click(btLast);
    // The set reports its end while the last record is still shown, and this is what disables next
    // and last.
    EXPECT_TRUE(result.Eof());
    EXPECT_EQ(enabled(), expected(true, false, true));
    click(btPrior);
    // Of three records the second is neither first nor last, so all four navigation buttons are
    // enabled.
    EXPECT_EQ(enabled(), expected(true, false, false));
    // Clearing closes the result set and takes the form back to inserting, which unlocks the key.
    click(btClear);
    EXPECT_FALSE(result.Active());
    EXPECT_EQ(enabled(), expected(false, true, true));
    EXPECT_EQ(codigo->AsInteger(), 0);
    EXPECT_EQ(nome->GetValue(), "");
    EXPECT_FALSE(codigo->isReadOnly());  // ModeInsert again
}

TEST_F(DbiOperatorForm, SearchWithoutRowsTellsAndLeavesTheControls)
{
    select.SQL.Clear();
    select.SQL.Add("select cod_item, cod_empresa, des_item from tab_empresa_item where cod_item < 0");
    op->OptionMsgs = opMsgSelectionNone;
    // Typed before the search, to show that a search without rows leaves the edits alone.
    nome->SetValue("digitado");
    click(btSearch);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Informação: Nenhum registro selecionado."}));
    EXPECT_EQ(dialogs.requests()[0].icon, runtime::dialog_icon::information);
    EXPECT_FALSE(result.Active());
    EXPECT_EQ(nome->GetValue(), "digitado");
    // With no row to show there is neither a move nor a selection, only the end of the command.
    EXPECT_EQ(events, (std::vector<std::string>{"AfterAnyCmd"}));

    // The same search without the flag is silent.
    op->OptionMsgs = 0;
    dialogs.clear();
    click(btSearch);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(DbiOperatorForm, TheResultSetFilterKeepsTheRowsItNames)
{
    // A filter is a field, an operator and a value written without quotes, even for text. An
    // operator it does not know, such as "~", and an empty filter both keep every row.
    const struct { const char* filter; std::vector<int> codigos; } casos[] = {
        {"cod_empresa = 1", {1, 3}},
        {"cod_empresa <> 1", {2}},
        {"cod_empresa > 1", {2}},
        {"cod_item < 3", {1, 2}},
        {"des_item = Porca", {2}},
        {"cod_empresa ~ 1", {1, 2, 3}},
        {"", {1, 2, 3}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.filter);
        result.Filter(c.filter);
        // The set is filled again for each filter, so no row starts from what the one before left.
        op->Search();
        std::vector<int> got;
        for (result.First(); !result.Eof(); result.Next()) got.push_back(result.FieldByName("cod_item").AsInteger());
        EXPECT_EQ(got, c.codigos);
    }
}

TEST_F(DbiOperatorForm, InsertChecksRequiredFieldsFirstAndStoresTheRow)
{
    op->OptionMsgs = opMsgInsertOk;
    // des_item is required and left empty. An insert checks this before it asks its question, so
    // the event list holds only AfterAnyCmd and the server still has three rows.
    codigo->SetValue(4);
    empresa->SetValue(2);
    click(btInsert);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Informação: É necessário preencher o campo [ object.edsNome ] corretamente."}));
    EXPECT_EQ(events, (std::vector<std::string>{"AfterAnyCmd"}));  // before OnBeforeInsert
    EXPECT_EQ(server("select count(*) from tab_empresa_item"), "3");

    dialogs.clear();
    events.clear();
    nome->SetValue("Prego");
    click(btInsert);
    // The parameters are prepared inside the transaction. NewRecord follows the success, when the
    // form is emptied for the next entry.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeInsert", "Start 0", "PrepareInsert",
                                                "Sucessfull 0", "NewRecord", "AfterAnyCmd"}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Informação: Registro incluído com sucesso."}));
    // Joining the two columns checks both with one query: "Prego" and 2 give "Prego2".
    EXPECT_EQ(server("select des_item || cod_empresa from tab_empresa_item where cod_item = 4"), "Prego2");
    EXPECT_EQ(nome->GetValue(), "");
    EXPECT_EQ(codigo->AsInteger(), 0);
    EXPECT_TRUE(buttons[btInsert]->isEnabled());
}

TEST_F(DbiOperatorForm, AFailingInsertRaisesItsKindAndKeepsWhatWasTyped)
{
    codigo->SetValue(1);  // taken
    empresa->SetValue(2);
    nome->SetValue("Prego");
    click(btInsert);
    // The error takes the place of the success, and neither NewRecord nor AfterAnyCmd follows. The
    // edits therefore keep their text and the user can correct the code and try again.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeInsert", "Start 0", "PrepareInsert", "Error 0"}));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].icon, runtime::dialog_icon::error);
    EXPECT_NE(dialogs.requests()[0].text.find("duplicate key"), std::string::npos);
    EXPECT_EQ(nome->GetValue(), "Prego");
    EXPECT_EQ(codigo->AsInteger(), 1);
    EXPECT_TRUE(buttons[btInsert]->isEnabled());
    EXPECT_EQ(server("select des_item from tab_empresa_item where cod_item = 1"), "Parafuso");
}

TEST_F(DbiOperatorForm, UpdateRunsItsQueryAndStoresTheRecord)
{
    op->OptionMsgs = opMsgUpdateOk;
    search();
    click(btNext);
    events.clear();
    // Starts as true so that only the handler can make it false. It shows that the button is
    // disabled while its own update runs, and the next check that it is enabled again afterwards.
    bool enabled_during = true;
    op->OnUpdate = [&] { enabled_during = buttons[btUpdate]->isEnabled(); };
    nome->SetValue("Porca sextavada");
    click(btUpdate);
    EXPECT_FALSE(enabled_during);
    EXPECT_TRUE(buttons[btUpdate]->isEnabled());
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeUpdate", "Start 2", "PrepareUpdate",
                                                "Sucessfull 2", "AfterAnyCmd"}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Informação: Registro alterado com sucesso."}));
    EXPECT_EQ(server("select des_item from tab_empresa_item where cod_item = 2"), "Porca sextavada");
    // The row in the result set takes the new text from the edits without another search.
    EXPECT_EQ(result.FieldByName("des_item").AsString(), "Porca sextavada");
    EXPECT_FALSE(op->Busy());
}

TEST_F(DbiOperatorForm, UpdateChecksRequiredFieldsAfterItsQuestionAndThenStoresNothing)
{
    search();
    nome->SetValue("");
    // Called on the operator and not through a button, so no AfterAnyCmd follows. Unlike an
    // insert, an update asks its question first and checks the required fields afterwards.
    EXPECT_FALSE(op->Update());
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeUpdate"}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Informação: É necessário preencher o campo [ object.edsNome ] corretamente."}));
    EXPECT_EQ(result.FieldByName("des_item").AsString(), "Parafuso");

    // des_item is still empty, but a refused question ends the update before that check, so no
    // message appears.
    cancel.insert("BeforeUpdate");
    events.clear();
    dialogs.clear();
    EXPECT_FALSE(op->Update());
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeUpdate"}));
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_TRUE(buttons[btUpdate]->isEnabled());
}

TEST_F(DbiOperatorForm, AFailingUpdateRaisesItsKindAndReportsFalse)
{
    search();
    // The statement is well formed and fails only on the server, so the transaction has started
    // and the parameters are set before the error comes.
    update.SQL.Add("and cod_item = 1 / 0");
    nome->SetValue("Parafuso longo");
    EXPECT_FALSE(op->Update());
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeUpdate", "Start 2", "PrepareUpdate", "Error 2"}));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.requests()[0].text.find("division by zero"), std::string::npos);
    EXPECT_EQ(nome->GetValue(), "Parafuso longo");
    // The record in the result set is written only after the server has accepted the update, so it
    // still holds the old text.
    EXPECT_EQ(result.FieldByName("des_item").AsString(), "Parafuso");
    EXPECT_EQ(server("select des_item from tab_empresa_item where cod_item = 1"), "Parafuso");
}

TEST_F(DbiOperatorForm, NavigationAfterYesStopsWhenTheRecordCannotBeStored)
{
    // With this on, leaving a changed record first asks whether to store it.
    op->DBICheckChange = true;
    search();
    nome->SetValue("");
    dialogs.push(dialog_result::yes);
    // Yes starts an update, which stops at the empty required field. The move must then be given
    // up, or the change would be lost. That makes two dialogs, the question and the message, and
    // the form still shows record 1.
    click(btNext);
    const auto asked = dialogs.requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, "Pergunta");
    EXPECT_EQ(asked[0].buttons, runtime::dialog_buttons::yes_no_cancel);
    EXPECT_EQ(asked[1].text, "É necessário preencher o campo [ object.edsNome ] corretamente.");
    EXPECT_EQ(result.FieldByName("cod_item").AsInteger(), 1);
    EXPECT_EQ(codigo->AsInteger(), 1);
    EXPECT_EQ(nome->GetValue(), "");
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeUpdate", "AfterAnyCmd"}));

    // Stored, the navigation goes on.
    nome->SetValue("Parafuso longo");
    events.clear();
    dialogs.clear();
    dialogs.push(dialog_result::yes);
    // With a name filled in the update succeeds, and the same click goes on to record 2.
    click(btNext);
    EXPECT_EQ(codigo->AsInteger(), 2);
    EXPECT_EQ(server("select des_item from tab_empresa_item where cod_item = 1"), "Parafuso longo");
}

TEST_F(DbiOperatorForm, CloseAfterYesKeepsTheRecordWhenTheUpdateFails)
{
    op->DBICheckChange = true;
    search();
    update.SQL.Add("and cod_item = 1 / 0");
    nome->SetValue("Parafuso longo");
    dialogs.push(dialog_result::yes);
    // A form that really closes sounds once, so an unchanged count shows that this close was
    // stopped.
    int beeps_before = beeps;
    click(btClose);
    EXPECT_TRUE(result.Active());
    EXPECT_EQ(nome->GetValue(), "Parafuso longo");
    EXPECT_EQ(beeps, beeps_before);
    // The failed update ends the close as well, with no NewRecord and the result set still open.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeUpdate", "Start 2", "PrepareUpdate", "Error 2"}));

    dialogs.clear();
    // No throws the change away, so the close goes through without a statement.
    dialogs.push(dialog_result::no);
    click(btClose);
    EXPECT_FALSE(result.Active());
    EXPECT_EQ(nome->GetValue(), "");
    EXPECT_EQ(beeps, beeps_before + 1);
    EXPECT_EQ(last_sound, 5u);
}

TEST_F(DbiOperatorForm, DeleteAsksOnlyWithAConfirmationAndNoChangesNothing)
{
    op->OptionMsgs = opMsgDeleteOk;
    op->MsgDeleteConfirmation = "Confirma a exclusão do registro?";
    search();
    // The question appears only because a confirmation text is set. With the text cleared further
    // down, the delete runs at once.
    dialogs.push(dialog_result::no);
    click(btDelete);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Pergunta: Confirma a exclusão do registro?"}));
    EXPECT_EQ(dialogs.requests()[0].buttons, runtime::dialog_buttons::yes_no);
    EXPECT_EQ(result.RecordCount(), 3);
    EXPECT_EQ(server("select count(*) from tab_empresa_item"), "3");
    EXPECT_TRUE(buttons[btDelete]->isEnabled());

    op->MsgDeleteConfirmation.clear();
    dialogs.clear();
    events.clear();
    click(btDelete);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Informação: Registro excluído com sucesso."}));
    // After the delete the form moves to the record that follows, which is why Navigate comes and
    // item 2 is shown.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeDelete", "Start 1", "PrepareDelete",
                                                "Sucessfull 1", "Navigate", "AfterAnyCmd"}));
    EXPECT_EQ(server("select count(*) from tab_empresa_item where cod_item = 1"), "0");
    EXPECT_EQ(result.RecordCount(), 2);
    EXPECT_EQ(codigo->AsInteger(), 2);
}

TEST_F(DbiOperatorForm, DeletingTheLastRecordResetsTheControls)
{
    select.SQL.Clear();
    // A search for a single row, so that deleting it empties the result set while two rows remain
    // on the server.
    select.SQL.Add("select cod_item, cod_empresa, des_item from tab_empresa_item where cod_item = 3");
    search();
    EXPECT_EQ(nome->GetValue(), "Arruela");
    click(btDelete);
    EXPECT_FALSE(result.Active());
    EXPECT_EQ(nome->GetValue(), "");
    EXPECT_FALSE(codigo->isReadOnly());
    // With nothing left to move to, NewRecord takes the place of Navigate and the form goes back
    // to inserting.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeDelete", "Start 1", "PrepareDelete",
                                                "Sucessfull 1", "NewRecord", "AfterAnyCmd"}));
    EXPECT_EQ(enabled(), expected(false, true, true));
    EXPECT_EQ(server("select count(*) from tab_empresa_item"), "2");
}

TEST_F(DbiOperatorForm, AFailingDeleteRaisesItsKind)
{
    search();
    remove.SQL.Add("and 1 / 0 = 1");
    click(btDelete);
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeDelete", "Start 1", "PrepareDelete", "Error 1"}));
    // The record leaves the result set only once the server has deleted it, so all three are still
    // there.
    EXPECT_EQ(result.RecordCount(), 3);
    EXPECT_TRUE(buttons[btDelete]->isEnabled());
}

TEST_F(DbiOperatorForm, TheFormsClickHandlerRunsAfterTheCommand)
{
    buttons[btSearch]->OnClick = [this] { events.push_back("OnClick"); };
    buttons[btClose]->OnClick = [this] { events.push_back("OnClick"); };
    click(btSearch);
    click(btClose);
    // The form's handler runs between the command's own events and AfterAnyCmd. A close raises
    // NewRecord and no AfterAnyCmd.
    EXPECT_EQ(events, (std::vector<std::string>{"Navigate", "AfterSelect", "OnClick", "AfterAnyCmd",
                                                "NewRecord", "OnClick"}));
}

// A master operator's log button opens the viewer on the owner and the keys of the record shown.
class DbiOperatorLog : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        window->setObjectName("frmCadItem");
        items.FieldDefs().Add("cod_empresa", ftInteger);
        items.FieldDefs().Add("cod_item", ftInteger);
        items.FieldDefs().Add("des_chave", ftString, 10);
        items.CreateDataSet();
        items.Append();
        items.FieldByName("cod_empresa").AsInteger(1);
        items.FieldByName("cod_item").AsInteger(7);
        items.FieldByName("des_chave").AsString("ABC");
        items.Post();
        op = new TDBIOperatorMaster(window.get());
        op->setObjectName("opItem");
        op->ResultSet = &items;
        // Not a key, although it is the first edit attached. The 7 expected from the viewer shows
        // that it is passed over and that the 1 it holds is not taken.
        empresa = bound<TDBIEditNumber>("cod_empresa");
        codigo = bound<TDBIEditNumber>("cod_item");
        codigo->DBIIsKey = true;
        chave = bound<TDBIEditString>("des_chave");
        chave->DBIIsKey = true;
        empresa->SetValue(1);
        codigo->SetValue(7);
        chave->SetValue("ABC");
        log = add<TDBISpeedButton>();
        log->DBIButtonType = btLog;
        log->SetDBIOperator(op);
    }
    template <class W>
    W* bound(const char* field)
    {
        W* w = add<W>();
        w->DBIDatabaseField = field;
        w->SetDBIOperator(op);
        return w;
    }
    struct shown {
        std::string modulo;
        // Starts at -1, so that a key of 0 set by the viewer can be told from a viewer that was
        // never opened.
        int nChave = -1;
        std::string sChave;
    };
    // Presses the log button and copies the viewer's fields while it is open, since the form need
    // not outlive the call. The cast to a reference throws if another dialog comes up.
    shown click()
    {
        shown s;
        dialogs.push_form([&](QDialog& form) {
            auto& viewer = dynamic_cast<TFrmInterfaceLog&>(form);
            s = {viewer.sNomModulo, viewer.nChave, viewer.sChave};
        });
        log->Click();
        return s;
    }

    mem_table items;
    TDBIOperatorMaster* op = nullptr;
    TDBIEditNumber* empresa = nullptr;
    TDBIEditNumber* codigo = nullptr;
    TDBIEditString* chave = nullptr;
    TDBISpeedButton* log = nullptr;
};

TEST_F(DbiOperatorLog, OpensTheViewerOnTheOwnerAndTheFirstKeys)
{
    const shown s = click();
    // The name is that of the window that owns the operator, not the operator's own opItem.
    EXPECT_EQ(s.modulo, "frmCadItem");
    EXPECT_EQ(s.nChave, 7);
    EXPECT_EQ(s.sChave, "ABC");
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

TEST_F(DbiOperatorLog, WithoutARecordNoKeyIsGivenAndWithoutAnOwnerTheOperatorsName)
{
    // The edits still hold 7 and ABC, but a closed set means no record is shown, so the viewer
    // gets zero and an empty text.
    items.Close();
    op->setParent(nullptr);
    const shown s = click();
    // Given back to the window, which deletes its children. Left without a parent, the operator
    // would have no owner.
    op->setParent(window.get());
    EXPECT_EQ(s.modulo, "opItem");
    EXPECT_EQ(s.nChave, 0);
    EXPECT_EQ(s.sChave, "");
}

TEST_F(DbiOperatorLog, AChangeButtonOfTheMasterStaysEnabled)
{
    auto* insert = add<TDBISpeedButton>();
    insert->DBIButtonType = btInsert;
    insert->SetDBIOperator(op);
    int clicks = 0;
    insert->OnClick = [&] { ++clicks; };
    insert->Click();
    EXPECT_EQ(clicks, 1);
    // Only the form's handler gives this button something to do. It must run once and find the
    // button enabled again afterwards.
    EXPECT_TRUE(insert->isEnabled());
}

TEST_F(DbiOperatorLog, ItsQuestionEventCanKeepTheViewerClosed)
{
    int asked = 0;
    op->OnBeforeShowLog = [&](bool& go_on) {
        ++asked;
        // A refusal must come into effect before the viewer is opened, so no dialog request is
        // recorded.
        go_on = false;
    };
    log->Click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialogs.requests().empty());
}

}  // namespace
