// The general search against the server: the statement it sends, the row it takes, and what
// it shows when it finds none or several.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "base/ConnLibrary.h"
#include "controls/BuscaGeralSQL.h"
#include "controls/uFrmBuscaGeralDialog.h"
#include "runtime/db/error.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "tests/support/scratch_database.h"

using runtime::dialog_kind;
using runtime::dialog_result;
using runtime::scripted_dialogs;

namespace {

// Every run of white space becomes one space and trailing spaces go, so a statement logged over
// several lines compares with a one-line expectation: "SELECT A\n  WHERE B \n" gives "SELECT A
// WHERE B". A leading run stays as one space.
std::string junta_brancos(const std::string& s)
{
    std::string r = std::regex_replace(s, std::regex("\\s+"), " ");
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

// A cast to a reference throws std::bad_cast when another kind of dialog opens, so a test stops
// there instead of reading the wrong class.
TFrmBuscaGeralDialog& como_busca(QDialog& d) { return dynamic_cast<TFrmBuscaGeralDialog&>(d); }

}  // namespace

// Runs the search over a connection of its own and sees what was sent by reading the server's log
// through db. Members are destroyed in reverse order: the search first, then the connection, and
// the scratch database last. A new member that uses erp or db has to be declared below them.
class BuscaGeral : public ::testing::Test {
protected:
    // The order matters. The logging switch applies only to sessions opened after it, so erp opens
    // last, and the log's size is noted before that so that older entries stay out.
    void SetUp() override
    {
        runtime::force_brazilian_formats();
        // Every statement of this database goes to the server's log, where the test reads it.
        db.exec("alter database " + db.name() + " set log_statement = 'all'");
        // The log is expected one level above the data directory. Reading that setting and the
        // file through SQL needs a database role with the rights for it.
        log_file = db.scalar("select current_setting('data_directory') || '/../server.log'");
        log_start = db.scalar("select (pg_stat_file('" + log_file + "')).size");
        erp.Open();
        // The search is handed no connection in these tests, so the default has to be in place
        // before the first Executa.
        TConnectionManager::SetDefault(&erp);
        busca.setObjectName("BGItem");
        // The part after the comma is the label of the column. The description has none here and
        // gets "Descrição", as the first test checks.
        busca.FieldNameCode = "COD_ITEM,Item";
        busca.FieldNameDescription = "DES_ITEM";
        busca.TableName = "TAB_ITEM";
    }
    // Runs before the fixture's members are destroyed, so the default is cleared while erp still
    // exists and never points to a dead connection.
    void TearDown() override { TConnectionManager::SetDefault(nullptr); }

    // The statements on tab_item that reached the server since the test began, blanks collapsed.
    std::string enviados() const
    {
        // Reads from the noted offset to the present end of the file. The result therefore grows
        // from call to call, and a test that wants only its latest statements cuts off what it had
        // read before.
        const std::string texto = db.scalar("select pg_read_file('" + log_file + "', " + log_start +
                                            ", (pg_stat_file('" + log_file + "')).size - " + log_start + ")");
        std::string tudo;
        std::istringstream linhas(texto);
        std::string linha, atual;
        auto fecha = [&] {
            // The comparison minds case: the search sends its text in capitals, while the tests'
            // own helper statements write tab_item in small letters and are left out.
            if (atual.find("TAB_ITEM") != std::string::npos) tudo += junta_brancos(atual) + "\n";
            atual.clear();
        };
        // An entry begins with the time stamp and the process id; its statement may go on below.
        const std::regex entrada(R"(^\d{4}-\d\d-\d\d [^\[]*\[\d+\] )");
        while (std::getline(linhas, linha)) {
            // A line with a time stamp ends the entry before it, whatever kind the new one is. An
            // entry without a LOG part, such as the DETAIL line listing bound values, leaves atual
            // empty, and the lines that follow it are skipped too.
            if (std::regex_search(linha, entrada)) {
                fecha();
                // Simple statements are logged as "statement: ..." and those with bound values as
                // "execute <name>: ...". Looking for ": " from six characters on passes the colon
                // of "LOG:  " itself, so "LOG:  execute <unnamed>: SELECT 1" yields "SELECT 1".
                const auto log = linha.find("LOG:  ");
                if (log != std::string::npos && (linha.find("statement: ", log) != std::string::npos ||
                                                 linha.find("execute ", log) != std::string::npos))
                    atual = linha.substr(linha.find(": ", log + 6) + 2);
            } else if (!atual.empty()) {
                atual += " " + linha;
            }
        }
        // No further time stamp closes the last entry, so it is closed here; otherwise the newest
        // statement would be missing.
        fecha();
        return tudo;
    }

    // Declared before erp, which takes its settings from it and must be gone before the database
    // is.
    test_support::scratch_database db{"controls/busca.sql", "LATIN1"};
    // The offset stays text because it only goes back into another SQL call.
    std::string log_file, log_start;
    runtime::db::connection erp{settings_of(db)};
    // Answers are queued before the call that opens the dialogs and are used in that order;
    // requests() tells afterwards what was asked.
    scripted_dialogs dialogs;
    TBuscaGeralSQL busca;
};

// With SQL left empty, the statement is put together from the table and the two field names. One
// matching row is taken at once, without a dialog.
TEST_F(BuscaGeral, DefaultStatementTakesTheOnlyRowAndComesBackWithoutCondition)
{
    ASSERT_TRUE(busca.Executa("COD_ITEM", "15"));
    EXPECT_EQ(enviados(), "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE COD_ITEM = 15 ORDER BY DES_ITEM\n");
    EXPECT_TRUE(dialogs.requests().empty());
    // The search has split the label off, so the property now holds the bare column name.
    EXPECT_EQ(busca.FieldNameCode, "COD_ITEM");
    EXPECT_EQ(busca.FieldByName("COD_ITEM").DisplayLabel(), "Item");
    EXPECT_EQ(busca.FieldByName("DES_ITEM").DisplayLabel(), "Descrição");
    EXPECT_EQ(busca.FieldByName("COD_ITEM").DisplayWidth(), 90);
    EXPECT_EQ(busca.FieldByName("DES_ITEM").DisplayWidth(), 328);
    EXPECT_EQ(busca.RecordCount(), 1);
    EXPECT_EQ(busca.FieldByName("DES_ITEM").AsString(), "Parafuso sextavado");
    // Neither the condition nor the added ORDER BY stays in the text. If they did, the next search
    // would be narrowed by the one before.
    EXPECT_EQ(busca.SQL.Text(), "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM\n");

    // The next call builds its own condition on the same fields.
    ASSERT_TRUE(busca.Executa("cod_item", "20"));
    EXPECT_EQ(busca.RecordCount(), 1);
    EXPECT_EQ(busca.FieldByName("DES_ITEM").AsString(), "Porca");
    // A second run must not add the two fields again.
    EXPECT_EQ(busca.FieldCount(), 2);
    EXPECT_EQ(busca.SQL.Text(), "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM\n");
}

TEST_F(BuscaGeral, ConditionGoesIntoTheStatement)
{
    // An empty sql stands for the default statement. In enviado, $1 marks a bound text, while
    // numbers appear in the statement itself. achou is what Executa returns: true for the one row
    // taken, false for none or for a cancelled dialog.
    const struct {
        const char* sql;
        const char* campo;
        const char* valor;
        const char* enviado;
        bool achou;
    } casos[] = {
        // a pattern on a string field
        {"", "DES_ITEM", "parafuso*",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE UPPER(CAST(DES_ITEM as varchar(10000))) LIKE "
         "$1 ORDER BY DES_ITEM", false},
        // WHERE and ORDER BY already there: AND before the last ORDER BY
        {"select cod_item, des_item from tab_item where cod_item > 10 order by cod_item;", "COD_ITEM", "20",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE COD_ITEM > 10 AND COD_ITEM = 20 ORDER BY COD_ITEM", true},
        {"select cod_item, des_item from tab_item order by cod_item", "COD_ITEM", "30",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE COD_ITEM = 30 ORDER BY COD_ITEM", true},
        {"select cod_item, des_item from tab_item where cod_item < 18", "DES_ITEM", "Parafuso fenda",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE COD_ITEM < 18 AND DES_ITEM = $1 "
         "ORDER BY DES_ITEM", true},
        // a text goes as a bound value, quotes and all
        {"", "DES_ITEM", "Arruela d'água",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE DES_ITEM = $1 ORDER BY DES_ITEM", true},
        // numbers: a pattern mark dropped, the regional comma read, a column the search does not know
        {"", "COD_ITEM", "16*", "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE COD_ITEM = 16 ORDER BY DES_ITEM", true},
        {"", "VAL_PRECO", "0,25",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE VAL_PRECO = 0.25 ORDER BY DES_ITEM", true},
        // what is no number finds nothing and never enters the text
        {"", "COD_ITEM", "1 OR 1=1", "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE 1 = 0 ORDER BY DES_ITEM", false},
        {"", "COD_ITEM", "0) or (1=1*", "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE 1 = 0 ORDER BY DES_ITEM", false},
        {"", "VAL_PRECO", "1; drop table tab_item",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE 1 = 0 ORDER BY DES_ITEM", false},
        // no value: no condition
        {"select cod_item, des_item from tab_item where cod_item = 21", "COD_ITEM", "",
         "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM WHERE COD_ITEM = 21 ORDER BY DES_ITEM", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        // A new search for each case, so no statement, field or label is carried over from the
        // case before.
        TBuscaGeralSQL b;
        b.FieldNameCode = "COD_ITEM,Item";
        b.FieldNameDescription = "DES_ITEM";
        b.TableName = "TAB_ITEM";
        // With these two switches a search without rows returns false with neither message nor
        // dialog. The cancel queued below is for the pattern case, whose two rows open the dialog.
        b.IfNotFoundExit = true;
        b.IfNotFoundShowMsg = false;
        b.SQL.Text(c.sql);
        const std::string antes = enviados();
        dialogs.clear();
        dialogs.push(dialog_result::cancel);
        EXPECT_EQ(b.Executa(c.campo, c.valor), c.achou);
        const std::string depois = enviados();
        // The log only grows, so what lies beyond the earlier length is what this case sent:
        // exactly one statement, or the comparison fails.
        EXPECT_EQ(depois.substr(antes.size()), std::string(c.enviado) + "\n");
        EXPECT_EQ(depois.find("1=1"), std::string::npos);
        EXPECT_EQ(depois.find(" OR "), std::string::npos);
        EXPECT_EQ(depois.find("DROP"), std::string::npos);
        if (c.achou) {
            EXPECT_EQ(b.RecordCount(), 1);
        }
    }
    // All five rows are still there after the case whose value holds "drop table": it was only
    // compared as a value that is no number.
    EXPECT_EQ(db.scalar("select count(*) from tab_item"), "5");
}

TEST_F(BuscaGeral, NothingFound)
{
    // Counts over the first two searches: the handler runs whether or not the empty dialog
    // follows.
    int naoAchou = 0;
    busca.OnNotFound = [&] { ++naoAchou; };
    busca.IfNotFoundExit = true;
    EXPECT_FALSE(busca.Executa("COD_ITEM", "99"));
    EXPECT_EQ(naoAchou, 1);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].text, "Nenhum registro encontrado.");

    // Without the exit the empty dialog follows the message; it cannot be confirmed.
    dialogs.clear();
    busca.IfNotFoundExit = false;
    // Starts at -1 so that a dialog that never opened is not mistaken for one that showed zero
    // rows.
    int linhas = -1;
    // Queued in the order the search asks: first the message, then the form.
    dialogs.push(dialog_result::ok);
    dialogs.push_form([&](QDialog& d) {
        auto& f = como_busca(d);
        linhas = f.DataSet()->RecordCount();
        // Confirming without a row must not accept the dialog, or Executa would report a row that
        // does not exist.
        f.btOkClick();
        EXPECT_NE(f.result(), QDialog::Accepted);
    }, dialog_result::cancel);
    EXPECT_FALSE(busca.Executa("COD_ITEM", "98"));
    EXPECT_EQ(naoAchou, 2);
    EXPECT_EQ(linhas, 0);
    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, dialog_kind::message);
    EXPECT_EQ(r[0].caption, "Aviso");
    EXPECT_EQ(r[0].icon, runtime::dialog_icon::warning);
    EXPECT_EQ(r[0].text, "Nenhum registro encontrado.");
    EXPECT_EQ(r[1].kind, dialog_kind::modal_form);
    EXPECT_EQ(r[1].text, "FrmBuscaGeralDialog");

    // Switched off, the message is not shown.
    dialogs.clear();
    busca.IfNotFoundShowMsg = false;
    busca.IfNotFoundExit = true;
    EXPECT_FALSE(busca.Executa("COD_ITEM", "97"));
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(BuscaGeral, DialogShowsTheRowsAndTakesTheChosenOne)
{
    busca.TitleDialog = "Itens";
    busca.ForceDialog = true;
    std::vector<std::string> legendas, letras;
    // Qt gives -1 for a combo box without a selection, so -2 can only mean that the handler did
    // not run.
    int selecionada = -2;
    dialogs.push_form([&](QDialog& d) {
        auto& f = como_busca(d);
        EXPECT_EQ(f.windowTitle().toStdString(), "Itens");
        // The global points to the dialog while it is open and is null again after Executa, as
        // checked below.
        EXPECT_EQ(FrmBuscaGeralDialog, &f);
        for (int i = 0; i < f.cboCampo->count(); ++i) legendas.push_back(f.cboCampo->itemText(i).toStdString());
        for (int i = 0; i < f.lstCampos->count(); ++i) letras.push_back(f.lstCampos->item(i)->text().toStdString());
        selecionada = f.cboCampo->currentIndex();
        EXPECT_FALSE(f.btnExportarSQL->isHidden());
        EXPECT_TRUE(f.btnIncluir->isHidden());
        EXPECT_EQ(f.DataSet()->RecordCount(), 2);
        // The text is matched against the beginning of the description without regard to case. Of
        // items 15 and 16 only "Parafuso fenda" fits, so the search ends up holding item 16 alone.
        f.edsCorrespondencia->setText("parafuso f");
        f.btLocalizarClick();
    });
    ASSERT_TRUE(busca.Executa("DES_ITEM", "paraf*"));
    EXPECT_EQ(legendas, (std::vector<std::string>{"Item", "Descrição"}));
    EXPECT_EQ(letras, (std::vector<std::string>{"I", "S"}));
    EXPECT_EQ(selecionada, 1);  // the order column, the description
    EXPECT_EQ(busca.RecordCount(), 1);
    EXPECT_EQ(busca.FieldByName("COD_ITEM").AsInteger(), 16);
    EXPECT_EQ(FrmBuscaGeralDialog, nullptr);

    // Cancel takes nothing and keeps the row taken before.
    dialogs.push(dialog_result::cancel);
    EXPECT_FALSE(busca.Executa("DES_ITEM", "p*"));
    EXPECT_EQ(busca.FieldByName("COD_ITEM").AsInteger(), 16);
}

TEST_F(BuscaGeral, ExportWritesTheFinalStatement)
{
    busca.TitleDialog = "Itens";
    // The database name in the file name keeps runs with different scratch databases from writing
    // to the same file.
    const std::string arquivo = (std::filesystem::temp_directory_path() / ("busca_" + db.name() + ".sql")).string();
    dialogs.push_form([&](QDialog& d) {
        // The click opens the save dialog before it returns, so the file name has to be queued
        // first.
        dialogs.push_text(arquivo);
        como_busca(d).btnExportarSQLClick();
    }, dialog_result::cancel);
    busca.Executa("DES_ITEM", "p*");
    // Binary mode keeps the line ends as written, since the file is expected to have \r\n.
    std::ifstream in(arquivo, std::ios::binary);
    const std::string conteudo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(arquivo);
    // Unlike the statement sent, the file has no $1: the value stands in it as a literal, so it
    // can run by itself. The typed p* has become 'P%', in capitals to fit the UPPER around the
    // column.
    EXPECT_EQ(conteudo,
              "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM\r\n WHERE UPPER(CAST(DES_ITEM as varchar(10000))) LIKE 'P%'"
              "\r\nORDER BY DES_ITEM\r\n");
    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].kind, dialog_kind::save_file);
    EXPECT_EQ(r[1].file.caption, "Itens");
    EXPECT_EQ(r[1].file.filter, "Arquivos SQL|*.sql");
    EXPECT_EQ(r[1].file.default_extension, "sql");
    EXPECT_EQ(r[1].file.initial_folder, QDir::homePath().toStdString());
    EXPECT_TRUE(r[1].file.overwrite_prompt);
}

// The condition is in the statement while it runs. When the server refuses the statement, the text
// must come back without it, so that the same object can search again.
TEST_F(BuscaGeral, DatabaseErrorLeavesTheCallersStatement)
{
    busca.SQL.Text("select cod_item, des_item from tab_nada");
    EXPECT_THROW(busca.Executa("COD_ITEM", "15"), runtime::db::sql_error);
    EXPECT_EQ(busca.SQL.Text(), "SELECT COD_ITEM, DES_ITEM FROM TAB_NADA\n");
    busca.SQL.Text("select cod_item, des_item from tab_item");
    ASSERT_TRUE(busca.Executa("COD_ITEM", "30"));
    EXPECT_EQ(busca.FieldByName("DES_ITEM").AsString(), "Pino");
    EXPECT_EQ(busca.SQL.Text(), "SELECT COD_ITEM, DES_ITEM FROM TAB_ITEM\n");
}

TEST_F(BuscaGeral, QuoteBreakingTextFindsNothingWhereBackslashesEscape)
{
    // An installation may have the server read backslashes inside quotes as escapes.
    erp.Close();
    // A database setting reaches only sessions opened later, which is why erp is closed before and
    // opened again after.
    db.exec("alter database " + db.name() + " set standard_conforming_strings = off");
    erp.Open();
    TFDQuery ajuste(&erp);
    ajuste.SQL.Text("select current_setting('standard_conforming_strings') as valor");
    ajuste.Open();
    // The database now says off and the session still reports on, so the connection sets it for
    // itself when it opens.
    EXPECT_EQ(ajuste.FieldByName("valor").AsString(), "on");

    busca.IfNotFoundExit = true;
    busca.IfNotFoundShowMsg = false;
    // The first value is compared for equality; the second ends in * and takes the path of the
    // patterns.
    for (const char* valor : {"nada\\' OR 1=1 --", "nada\\' OR 1=1 --*"}) {
        SCOPED_TRACE(valor);
        EXPECT_FALSE(busca.Executa("DES_ITEM", valor));
        EXPECT_EQ(busca.RecordCount(), 0);
    }
    // The exported statement keeps the value as a literal that still runs as one.
    busca.IfNotFoundExit = false;
    std::string exportado;
    dialogs.push_form([&](QDialog& d) { exportado = como_busca(d).sSql; }, dialog_result::cancel);
    EXPECT_FALSE(busca.Executa("DES_ITEM", "nada\\' OR 1=1 --"));
    // The quote is doubled and the backslash left alone. With the setting on, the whole is one
    // text. With it off, \' would be a quote inside the text, the next quote would end it, and OR
    // 1=1 would be read as part of the condition.
    EXPECT_NE(exportado.find("DES_ITEM = 'nada\\'' OR 1=1 --'"), std::string::npos) << exportado;
    TFDQuery exportada(&erp);
    // Run over erp, whose session has the setting the literal was written for.
    exportada.SQL.Text(exportado);
    exportada.Open();
    EXPECT_TRUE(exportada.IsEmpty());
}

TEST_F(BuscaGeral, ParametersFollowTheStatement)
{
    busca.ParamCheck = true;
    busca.SQL.Text("select cod_item, des_item from tab_item where cod_item > :minimo and des_item like :inicio");
    ASSERT_EQ(busca.Params().Count(), 2);
    // Parameter names are found without regard to case; an unknown name throws instead of adding a
    // parameter.
    busca.ParamByName("MINIMO").AsInteger(15);
    busca.ParamByName("inicio").AsString("P%");
    EXPECT_THROW(busca.ParamByName("outro"), runtime::db::error);
    dialogs.push_form([&](QDialog& d) {
        // Item 21 is above 15 too, but it is the Arruela and does not begin with P.
        EXPECT_EQ(como_busca(d).DataSet()->RecordCount(), 3);  // 16, 20, 30
    }, dialog_result::cancel);
    // An empty field and value add no condition, so the statement runs as written. The result is
    // false only because the dialog is cancelled.
    EXPECT_FALSE(busca.Executa("", ""));
    // The value stays across a change of the text that keeps the name.
    busca.SQL.Text("select cod_item, des_item from tab_item where cod_item > :minimo");
    ASSERT_EQ(busca.Params().Count(), 1);
    // inicio went away with the new text, while minimo kept its 15 without being set again.
    EXPECT_EQ(busca.ParamByName("minimo").AsInteger(), 15);
    busca.ParamByName("minimo").AsInteger(25);
    ASSERT_TRUE(busca.Executa("", ""));
    // Above 25 only item 30 is left, so it is taken without a dialog.
    EXPECT_EQ(busca.FieldByName("COD_ITEM").AsInteger(), 30);
    // The typed text goes beside the statement's own parameters, which keep their values.
    busca.ParamByName("minimo").AsInteger(16);
    ASSERT_TRUE(busca.Executa("DES_ITEM", "Porca"));
    EXPECT_EQ(busca.FieldByName("COD_ITEM").AsInteger(), 20);
    // The bound text "Porca" does not show up among the caller's parameters, so a later search
    // finds only minimo there.
    EXPECT_EQ(busca.Params().Count(), 1);
    EXPECT_EQ(busca.ParamByName("minimo").AsInteger(), 16);
}

TEST_F(BuscaGeral, InsertReloadsAndDeleteDropsTheShownRow)
{
    busca.CanInsert = true;
    busca.CanDelete = true;
    std::vector<TBuscaOperation> feitas;
    // The row is written through another connection, so the search can see it only by running its
    // statement again.
    busca.OnInsert = [&] { db.exec("insert into tab_item values (17, 'Parafuso novo', 1, null)"); };
    busca.OnDelete = [] {};
    busca.OnAfterOperation = [&](TBuscaOperation o) { feitas.push_back(o); };
    // Both start at -1, a count no data set gives, so a handler that stopped early shows up in the
    // checks below.
    int depoisExcluir = -1, depoisIncluir = -1;
    dialogs.push_form([&](QDialog& d) {
        auto& f = como_busca(d);
        f.btnExcluir->click();
        depoisExcluir = f.DataSet()->RecordCount();
        f.btnIncluir->click();
        // Inserting closes the data set. It stays closed until the next locate, so rows must not
        // be read in between.
        EXPECT_FALSE(f.DataSet()->Active());
        f.cboCampo->setCurrentIndex(1);
        f.edsCorrespondencia->setText("parafuso n");
        f.btLocalizarClick();  // opens again: the statement runs again
        // The three rows are 15, 16 and the new 17. The row dropped from the grid is back, because
        // OnDelete does nothing in the database.
        depoisIncluir = f.DataSet()->RecordCount();
        f.btOkClick();
    });
    ASSERT_TRUE(busca.Executa("DES_ITEM", "paraf*"));
    EXPECT_EQ(depoisExcluir, 1);
    EXPECT_EQ(depoisIncluir, 3);
    EXPECT_EQ(busca.FieldByName("COD_ITEM").AsInteger(), 17);
    EXPECT_EQ(feitas, (std::vector<TBuscaOperation>{boDelete, boInsert}));
    EXPECT_EQ(db.scalar("select count(*) from tab_item"), "6");  // the delete was only on the grid
}

TEST(NumeroSQL, OnlyNumbersPass)
{
    // This test has no fixture to set the formats, and without them the decimal comma would depend
    // on the machine.
    runtime::force_brazilian_formats();
    // A null sql marks a text that must be refused. The comma is the decimal mark and comes out as
    // a point, so "1,5" gives "1.5" while "1.5" itself is refused. "1e999" is beyond what a double
    // can hold.
    const struct { const char* texto; const char* sql; } casos[] = {
        {"15", "15"}, {" 15 ", "15"}, {"-3", "-3"}, {"1,5", "1.5"}, {"0,25", "0.25"},
        {"1 OR 1=1", nullptr}, {"15)", nullptr}, {"1.5", nullptr}, {"abc", nullptr}, {"", nullptr},
        {"1e999", nullptr}, {"2;", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto n = NumeroSQL(c.texto);
        if (c.sql) {
            ASSERT_TRUE(n.has_value());
            EXPECT_EQ(*n, c.sql);
        } else {
            // The value is streamed only when the check fails, that is, when there is one to show.
            EXPECT_FALSE(n.has_value()) << *n;
        }
    }
}
