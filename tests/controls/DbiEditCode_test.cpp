// The code and description edits against the server: the statements their look-ups send and
// what they show of the record found.
#include "controls/DbiEditCode.h"

#include <regex>
#include <sstream>

#include <QTest>
#include <QToolButton>

#include "base/ConnLibrary.h"
#include "controls/DbiOperator.h"
#include "controls/DbiParametros.h"
#include "controls/DbiRecord.h"
#include "runtime/strutils.h"
#include "tests/controls/widget_fixture.h"
#include "tests/support/scratch_database.h"

using namespace runtime::db;

namespace {

// A user look-up: code, name, and the login and profile filled from the same record.
class DbiEditCode : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Every statement goes to the server's log, where the test reads what was sent.
        db.exec("alter database " + db.name() + " set log_statement = 'all'");
        // The tests depend on the server writing its log to server.log, one folder above its data
        // directory.
        log_file = db.scalar("select current_setting('data_directory') || '/../server.log'");
        // Kept as text because sent() puts it straight into its next statement. Whatever was
        // logged before this offset is never read.
        log_start = db.scalar("select (pg_stat_file('" + log_file + "')).size");
        // Opened after the alter database, because PostgreSQL applies such a setting only to
        // sessions that start later. Opened earlier, erp would leave no statements in the log.
        erp.Open();
        previous = TConnectionManager::GetDefault();
        // busca is given no connection of its own, so the default one has to be erp. The earlier
        // default is kept for TearDown.
        TConnectionManager::SetDefault(&erp);

        busca = new TBuscaGeralSQL(window.get());
        busca->setObjectName("BGUsuario");
        busca->FieldNameCode = "cod_usuario,Código";
        busca->FieldNameDescription = "nom_usuario";
        busca->TableName = "tab_usuario";
        busca->SQL.Add("select cod_usuario, nom_usuario, des_login, cod_perfil from tab_usuario");
        busca->SQL.Add("order by nom_usuario");
        // Its own fields, as the form defines them: the further controls read them too.
        busca->FieldDefs().Add("cod_usuario", ftInteger);
        busca->FieldDefs().Add("nom_usuario", ftString, 40);
        busca->FieldDefs().Add("des_login", ftString, 20);
        busca->FieldDefs().Add("cod_perfil", ftInteger);
        busca->CreateDataSet();
        busca->Close();

        code = add<TDBIEditCode>();
        code->setObjectName("ednCodUsuario");
        code->DBIDatabaseField = "cod_usuario";
        code->SetBuscaGeral(busca);
        // Counts the look-ups that end without a record, including those that never reach the
        // server.
        code->OnNotFound = [this] { ++not_found; };
        name = add<TDBIEditDescription>();
        name->setObjectName("edsNomUsuario");
        name->DBIDatabaseField = "nom_usuario";
        code->SetEditDescription(name);
        login = add<TDBIEditString>();
        login->DBIDatabaseField = "des_login";
        perfil = add<TDBIEditNumber>();
        perfil->DBIDatabaseField = "cod_perfil";
        EXPECT_TRUE(code->DBIControls().Add().SetControl(login));
        EXPECT_TRUE(code->DBIControls().Add().SetControl(perfil));
    }
    void TearDown() override
    {
        // Put back before the fixture's members are destroyed, or the manager would go on pointing
        // at a connection that no longer exists.
        TConnectionManager::SetDefault(previous);
        WidgetTest::TearDown();
    }

    // The statements on tab_usuario sent since the last call, blanks collapsed, one a line.
    std::string sent()
    {
        // The size is taken once and serves both as the end of this read and as the start of the
        // next, so lines written in between are neither lost nor read twice.
        const std::string size = db.scalar("select (pg_stat_file('" + log_file + "')).size");
        const std::string text = db.scalar("select pg_read_file('" + log_file + "', " + log_start +
                                           ", " + size + " - " + log_start + ")");
        log_start = size;
        std::string all, current;
        // Ends the entry gathered so far. The table name is matched in any case because the
        // look-up sends some statements in upper case, and runs of blanks shrink to one so that
        // line breaks do not matter to the comparisons.
        auto close = [&] {
            if (std::regex_search(current, std::regex("tab_usuario", std::regex::icase)))
                all += Trim(std::regex_replace(current, std::regex("\\s+"), " ")) + "\n";
            current.clear();
        };
        // A line that begins with a date and a process number in brackets, such as "2024-01-05
        // 10:00:00 UTC [123] ", starts a new entry. A line without them continues the one before.
        const std::regex entry(R"(^\d{4}-\d\d-\d\d [^\[]*\[\d+\] )");
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (std::regex_search(line, entry)) {
                close();
                // Simple statements are logged as "statement: ..." and prepared ones as "execute
                // name: ...". An entry without LOG, such as the DETAIL line with the bound values,
                // leaves current empty and so never shows up in the result.
                const auto log = line.find("LOG:  ");
                if (log != std::string::npos && (line.find("statement: ", log) != std::string::npos ||
                                                 line.find("execute ", log) != std::string::npos))
                    current = line.substr(line.find(": ", log + 6) + 2);
            } else if (!current.empty()) {
                // A statement of several lines goes on without a prefix. Its lines are joined only
                // when the entry was one to keep.
                current += " " + line;
            }
        }
        // No further entry follows the last one to end it, so it is closed by hand.
        close();
        return all;
    }
    // The keys are added to the text already there, so a caller that wants to replace it selects
    // it first.
    void type_into(QWidget* w, const char* keys)
    {
        focus(w);
        QTest::keyClicks(w, keys);
    }

    test_support::scratch_database db{"controls/usuario.sql", "LATIN1"};
    connection erp{settings_of(db)};
    TFDConnection* previous = nullptr;
    std::string log_file, log_start;
    TBuscaGeralSQL* busca = nullptr;
    TDBIEditCode* code = nullptr;
    TDBIEditDescription* name = nullptr;
    TDBIEditString* login = nullptr;
    TDBIEditNumber* perfil = nullptr;
    int not_found = 0;
};

TEST_F(DbiEditCode, SetCodePutsTheConditionIntoTheUpperCaseStatement)
{
    // The rows cross a statement with and without "where" and with and without "order by". The
    // condition opens a WHERE or joins the existing one with AND, and it goes in front of ORDER
    // BY. The form's own words are sent in upper case while the added condition keeps the case of
    // the field name, which is how the two can be told apart in the log.
    const struct {
        const char* sql;  // lines separated by "|"
        int code;
        const char* statement;
        const char* name;
    } cases[] = {
        {"select cod_usuario, nom_usuario, des_login, cod_perfil from tab_usuario|order by nom_usuario", 15,
         "SELECT COD_USUARIO, NOM_USUARIO, DES_LOGIN, COD_PERFIL FROM TAB_USUARIO WHERE cod_usuario = 15 "
         "ORDER BY NOM_USUARIO",
         "João \"Jota\" d'Ávila"},
        {"select cod_usuario, nom_usuario, des_login, cod_perfil from tab_usuario|where cod_perfil = 2|"
         "order by nom_usuario", 7,
         "SELECT COD_USUARIO, NOM_USUARIO, DES_LOGIN, COD_PERFIL FROM TAB_USUARIO WHERE COD_PERFIL = 2 AND "
         "cod_usuario = 7 ORDER BY NOM_USUARIO",
         "Maria;Silva"},
        {"select cod_usuario, nom_usuario, des_login, cod_perfil from tab_usuario", 1,
         "SELECT COD_USUARIO, NOM_USUARIO, DES_LOGIN, COD_PERFIL FROM TAB_USUARIO WHERE cod_usuario = 1",
         "Administrador"},
        {"select cod_usuario, nom_usuario, des_login, cod_perfil from tab_usuario where cod_perfil = 1", 1,
         "SELECT COD_USUARIO, NOM_USUARIO, DES_LOGIN, COD_PERFIL FROM TAB_USUARIO WHERE COD_PERFIL = 1 AND "
         "cod_usuario = 1",
         "Administrador"},
    };
    sent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        busca->SQL.Text(std::regex_replace(std::string(c.sql), std::regex("\\|"), "\n"));
        code->SetCode(c.code);
        // Equality also proves that one look-up sends one statement, with no second trip for the
        // name or the further controls.
        EXPECT_EQ(sent(), std::string(c.statement) + "\n");
        EXPECT_EQ(code->ValueInt(), c.code);
        EXPECT_EQ(name->GetValue(), c.name);
        // The search's own statement stays as the form wrote it.
        EXPECT_EQ(busca->SQL.Text(), std::regex_replace(std::string(c.sql), std::regex("\\|"), "\n") + "\n");
    }
    // The last row looked up code 1, so login and profile must come from that same record.
    EXPECT_EQ(login->GetValue(), "admin");
    EXPECT_EQ(perfil->GetValue(), 1);
    EXPECT_TRUE(dialogs.requests().empty());

    // Without a statement of its own: the code and description columns of the table.
    busca->SQL.Clear();
    // The statement built from the table fetches the code and the description alone, so login and
    // perfil would find no column of theirs in it.
    code->DBIControls().Clear();
    code->SetCode(20);
    EXPECT_EQ(sent(), "SELECT cod_usuario,nom_usuario FROM tab_usuario WHERE cod_usuario = 20\n");
    EXPECT_EQ(name->GetValue(), "Zeca");
}

TEST_F(DbiEditCode, SetCodeNotFoundClearsAndAFailureIsShown)
{
    // A user that exists comes first, so that there is something for the unknown code 99 to clear.
    code->SetCode(15);
    code->SetCode(99);
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(login->text().isEmpty());
    EXPECT_EQ(not_found, 1);

    // Kept as asked when the search does not clear, with nothing to describe it.
    busca->IfNotFoundClear = false;
    code->SetCode(98);
    EXPECT_EQ(code->ValueInt(), 98);
    EXPECT_TRUE(name->text().isEmpty());

    code->SetCode(15);
    dialogs.clear();
    // An error of the server is not the same as no record: it is shown in a dialog, and the
    // controls keep user 15 instead of being cleared.
    busca->SQL.Text("select cod_usuario, nom_usuario from tab_nada");
    code->SetCode(1);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto r = dialogs.requests()[0];
    EXPECT_EQ(r.caption, "Erro");
    EXPECT_EQ(r.icon, runtime::dialog_icon::error);
    // rfind from position 0 that returns 0 tests for a prefix. The server's own words follow it
    // and are checked only for the table name.
    EXPECT_EQ(r.text.rfind("Não foi possível obter o valor dos campos agregados.\rDescrição do Erro:\r", 0), 0u)
        << r.text;
    EXPECT_NE(r.text.find("tab_nada"), std::string::npos) << r.text;
    EXPECT_EQ(code->ValueInt(), 15);
    EXPECT_EQ(name->GetValue(), "João \"Jota\" d'Ávila");
}

TEST_F(DbiEditCode, SetCodeOfTextCodesQuotesAndTakesTheSearchParameters)
{
    code->DataType = detString;
    code->DBIDatabaseField = "des_login";
    busca->SQL.Text("select des_login, nom_usuario, cod_perfil from tab_usuario where cod_perfil = :cod_perfil");
    // The value belongs to the search, and the look-up has to carry it over to the statement it
    // sends. It becomes $1 and the code becomes $2.
    busca->Params().CreateParam("cod_perfil").AsInteger(2);
    code->DBIControls().Clear();
    EXPECT_TRUE(code->DBIControls().Add().SetControl(perfil));
    sent();

    code->SetCode(std::string("jota"));
    EXPECT_EQ(sent(), "SELECT DES_LOGIN, NOM_USUARIO, COD_PERFIL FROM TAB_USUARIO WHERE COD_PERFIL = $1 AND "
                      "des_login = $2\n");
    EXPECT_EQ(name->GetValue(), "João \"Jota\" d'Ávila");
    EXPECT_EQ(perfil->GetValue(), 2);

    // admin has profile 1; a quote stays inside the bound value.
    code->SetCode(std::string("admin"));
    EXPECT_TRUE(code->text().isEmpty());
    // Both texts are looked up as logins that nobody has: the field is cleared and no error is
    // shown. Had either become part of the statement, its quotes would appear in the log.
    code->SetCode(std::string("x' or '1'='1"));
    code->SetCode(std::string("x\\' or 1=1 --"));
    EXPECT_EQ(sent().find("'1'='1"), std::string::npos);
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(DbiEditCode, LeavingLooksUpOnlyAChangedCode)
{
    // Leaving an edit is a focus change, and focus moves only between widgets of a visible window.
    show();
    sent();
    type_into(code, "7");
    leave();
    EXPECT_EQ(name->GetValue(), "Maria;Silva");
    EXPECT_EQ(login->GetValue(), "MARIA");
    EXPECT_EQ(perfil->GetValue(), 2);
    EXPECT_TRUE(next->hasFocus());  // the user's own move stands
    // Taken into a variable because sent() would return nothing the second time, when the failure
    // message needs it.
    const std::string s7 = sent();
    EXPECT_NE(s7.find("WHERE cod_usuario = 7"), std::string::npos) << s7;

    // Unchanged since the look-up: no statement.
    focus(code);
    // The code still equals the one last looked up, so going in and out must stay silent on the
    // server.
    leave();
    EXPECT_EQ(sent(), "");

    // A lone zero empties everything without asking the server.
    code->selectAll();
    type_into(code, "0");
    leave();
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(login->text().isEmpty());
    EXPECT_EQ(perfil->GetValue(), 0);
    // Zero is treated as a code not found, so the event comes even though no statement was sent.
    EXPECT_EQ(not_found, 1);
    EXPECT_EQ(sent(), "");

    code->SearchOnExit = false;
    type_into(code, "20");
    leave();
    EXPECT_EQ(sent(), "");
    // Still empty from the zero before, as the 20 typed was not looked up.
    EXPECT_TRUE(name->text().isEmpty());
}

TEST_F(DbiEditCode, APastedTextNeverReachesTheStatement)
{
    sent();
    // setText puts the text in without key presses, so no check of the keys typed can hold the
    // letters back. FindClick then has to refuse it: a text that is no number ends like an unknown
    // code, cleared and counted, with nothing sent.
    code->setText("1 OR 1=1");
    code->FindClick(code);
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_EQ(not_found, 1);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(DbiEditCode, FindsByTextExactlyOrAsAPrefix)
{
    auto* button = add<QToolButton>();
    code->SetEditButton(button);
    std::vector<std::string> events;
    // The direct search and the search through the dialog each have their own pair of events, so
    // the list shows which of the two ways was taken.
    code->OnBeforeFind = [&](bool&) { events.push_back("before"); };
    code->OnAfterFind = [&] { events.push_back("after"); };
    code->OnBeforeFindDialog = [&](bool&) { events.push_back("before dialog"); };
    code->OnAfterFindDialog = [&] { events.push_back("after dialog"); };
    code->OnFinding = [&](QObject* s) { events.push_back(s == code ? "finding" : "?"); };
    sent();

    // The magnifier searches by the description typed, as a prefix.
    name->setText("mar");
    button->click();
    EXPECT_EQ(code->ValueInt(), 7);
    EXPECT_EQ(name->GetValue(), "Maria;Silva");
    const std::string sm = sent();
    // The pattern is bound as $1 and so does not appear in the statement itself.
    EXPECT_NE(sm.find("UPPER(CAST(nom_usuario as varchar(10000))) LIKE $1"), std::string::npos) << sm;
    EXPECT_EQ(events, (std::vector<std::string>{"before dialog", "finding", "after dialog"}));

    // A text code: exact unless asked otherwise; through the dialog always a prefix.
    auto* logins = new TBuscaGeralSQL(window.get());
    logins->FieldNameCode = "des_login,Login,@S";
    logins->FieldNameDescription = "nom_usuario";
    logins->SQL.Text("select des_login, nom_usuario from tab_usuario");
    code->SetBuscaGeral(logins);
    code->DataType = detString;
    code->DBIDatabaseField = "des_login";
    code->DBIControls().Clear();
    events.clear();
    // No login is exactly "jo", so this search finds nothing, opens the dialog, and clears the
    // field once that is cancelled. The after event comes all the same.
    code->setText("jo");
    code->FindClick(code);
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    code->setText("jo");
    // The same text through the dialog is a prefix, and jota is the one login it fits.
    code->FindDialogClick(code);
    EXPECT_EQ(code->text().toStdString(), "jota");
    EXPECT_EQ(name->GetValue(), "João \"Jota\" d'Ávila");
    code->setText("jo");
    code->UseLikeOperator = true;
    code->FindClick(code);
    EXPECT_EQ(code->text().toStdString(), "jota");
    EXPECT_TRUE(logins->IfNotFoundShowMsg);  // given back after each search
    // Only the exact search that found nothing showed the search dialog, empty and cancelled.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].kind, runtime::dialog_kind::modal_form);
    EXPECT_EQ(dialogs.requests()[0].text, "FrmBuscaGeralDialog");

    // Stopped by its question event: no search, no after event.
    events.clear();
    // A refused search leaves "zeca" in the field, whereas one that found nothing would have
    // cleared it.
    code->OnBeforeFind = [&](bool& go) { go = false; events.push_back("refused"); };
    code->setText("zeca");
    code->FindClick(code);
    EXPECT_EQ(code->text().toStdString(), "zeca");
    EXPECT_EQ(events, (std::vector<std::string>{"refused"}));
}

TEST_F(DbiEditCode, TakesOnlyTheKitsControlsAndFollowsItsModes)
{
    QLineEdit plain;
    auto& item = code->DBIControls().Add();
    // A refusal has three signs: false is returned, the item stays without a control and the user
    // gets a warning.
    EXPECT_FALSE(item.SetControl(&plain));
    EXPECT_EQ(item.Control(), nullptr);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].caption, "Aviso");
    EXPECT_EQ(dialogs.requests()[0].text, "Este Componente não é um Controle válido.");
    auto* other = add<TDBIEditString>();
    other->setObjectName("edsOutro");
    other->setText("some");
    EXPECT_TRUE(item.SetControl(other));
    EXPECT_TRUE(other->text().isEmpty());  // initialized as it is taken
    EXPECT_EQ(item.DisplayName(), "edsOutro");

    auto* button = add<QToolButton>();
    code->SetEditButton(button);
    TDBIOperator op;
    code->SetDBIOperator(&op);
    name->SetDBIOperator(&op);
    // While inserting, only the read-only flag locks the edit. While updating, a missing
    // permission to change locks it too, so the pair false, false is open in ModeInsert and locked
    // in ModeUpdate.
    const struct { bool readOnly, canChange; TDBIFieldMode mode; bool locked; } cases[] = {
        {false, false, ModeInsert, false}, {true, true, ModeInsert, true},
        {false, true, ModeUpdate, false}, {false, false, ModeUpdate, true}, {true, true, ModeUpdate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readOnly << c.canChange << c.mode);
        code->SetDBIReadOnly(c.readOnly);
        code->DBICanChange = c.canChange;
        code->SetMode(c.mode);
        EXPECT_EQ(code->isReadOnly(), c.locked);
        EXPECT_EQ(button->isEnabled(), !c.locked);
        // Only code was changed above. The description must take over both the flag and the
        // resulting lock from it.
        EXPECT_EQ(name->DBIReadOnly, c.readOnly);
        EXPECT_EQ(name->isReadOnly(), c.locked);
    }
}

TEST_F(DbiEditCode, TakesPartInTheOperatorsRecordTransfer)
{
    mem_table users;
    users.FieldDefs().Add("cod_usuario", ftInteger);
    users.FieldDefs().Add("nom_usuario", ftString, 40);
    users.CreateDataSet();
    users.Append();
    users.FieldByName("cod_usuario").AsInteger(15);
    users.FieldByName("nom_usuario").AsString("Jota");
    users.Post();
    TDBIOperator op;
    op.TableResult = &users;
    op.DBICheckChange = true;
    op.MsgUpdateConfirmation = "Gravar?";
    code->SetDBIOperator(&op);
    name->SetDBIOperator(&op);

    LoadRecordIntoControls(op);
    EXPECT_EQ(code->ValueInt(), 15);
    EXPECT_EQ(name->GetValue(), "Jota");
    // Loading a record also resets the value that later changes are measured against, so nothing
    // counts as changed and the next line asks no question.
    EXPECT_FALSE(code->ChangedValue());
    EXPECT_TRUE(ConfirmUnsavedChanges(op, {}));

    // The description is never compared; the code is.
    name->SetValue("Outro");
    EXPECT_TRUE(ConfirmUnsavedChanges(op, {}));
    code->SetValue(value(20));
    EXPECT_TRUE(code->ChangedValue());
    // Cancel is the answer that makes ConfirmUnsavedChanges return false. The question names the
    // changed field after the configured text.
    dialogs.push(runtime::dialog_result::cancel);
    EXPECT_FALSE(ConfirmUnsavedChanges(op, {}));
    EXPECT_EQ(dialogs.requests().back().text, "Gravar?\n\rCampo: object.ednCodUsuario");
    // Storing writes both controls, so the description reaches the record although it is left out
    // of the comparison.
    StoreControlsIntoRecord(op);
    EXPECT_EQ(users.FieldByName("cod_usuario").AsInteger(), 20);
    EXPECT_EQ(users.FieldByName("nom_usuario").AsString(), "Outro");

    code->DBIRequest = true;
    // For a required numeric code, zero counts as not filled in.
    code->SetValue(value(0));
    EXPECT_FALSE(CheckRequiredFields(op));
    EXPECT_EQ(op.MsgFieldsBlanks, "É necessário preencher o campo [ object.ednCodUsuario ] corretamente.");

    // Feeding a parameter: an empty code is 0 unless it means NULL.
    query q{erp};
    q.SQL.Add("select :cod_usuario");
    // The parameter is filled from the edit in the window bound to cod_usuario, which still holds
    // the zero set above.
    CarregaParametros(*window, q, true);
    EXPECT_EQ(q.ParamByName("cod_usuario").AsInteger(), 0);
    EXPECT_FALSE(q.ParamByName("cod_usuario").IsNull());
    code->EmptyAsNull = true;
    CarregaParametros(*window, q, true);
    EXPECT_TRUE(q.ParamByName("cod_usuario").IsNull());
    // The NULL must still be typed as an integer.
    EXPECT_EQ(q.ParamByName("cod_usuario").DataType(), ftInteger);
    // The operator is a local that ends with this test, while the edits live as long as the
    // window. Detached, they keep no pointer to it.
    code->SetDBIOperator(nullptr);
    name->SetDBIOperator(nullptr);
}

}  // namespace
