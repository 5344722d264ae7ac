/*
 * Exercises the SQL console, from the classifier that names the commands in a script up to a real
 * console page working on a test database. Each run follows one path: permissions and text go in,
 * DoSelect classifies and executes, and the outcome shows in the result memo, the dialogs
 * requested, the rows of tab_log_admin and the data left in tab_item. Dialog answers are scripted,
 * so they must be queued before the run that asks for them. The console works through biblioteca
 * while the checks read through db, which still answers after biblioteca is closed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableWidget>
#include <QTextCursor>

#include <memory>
#include <string>
#include <vector>

#include "base/uFrmSQLExecute.h"
#include "runtime/dialogs.h"
#include "tests/support/erp_base_fixture.h"

using runtime::dialog_kind;
using runtime::dialog_result;

// Words inside comments, quoted names, string literals and dollar-quoted text must not count as
// commands, nor may a semicolon there split a statement. The body of a DO block or of a function
// is the exception for the log table: it is searched even though it is a literal, because it will
// run.
TEST(ClassificaSQL, JudgesEachStatementByItsOwnCommandWord)
{
    // The near-identical pairs mark the limits. A WHERE inside a subquery does not count as the
    // update's own, FOR UPDATE leaves a SELECT a read, and EXPLAIN ANALYZE DELETE is a change
    // because ANALYZE executes the statement. DROP SCHEMA reaches the log table without naming it,
    // while 'tab_log_admin' as a plain value in an UPDATE does not.
    const struct {
        const char* sql;
        // One inner list per statement, in script order. A statement can carry several commands:
        // SELECT INTO yields SELECT and CREATE, and a WITH query lists SELECT before the DELETE or
        // UPDATE combined with it, whichever of the two is the outer command.
        std::vector<std::vector<std::string>> comandos;
        bool altera, update_sem_where, log_admin;  // of any statement
    } casos[] = {
        {"select flg_delete, 'update' from tab_item -- delete\n/* drop */", {{"SELECT"}}, false, false, false},
        {"  /* a */ -- b\n DELETE from t", {{"DELETE"}}, true, false, false},
        {"select 'a;b', $$x;y$$, $t$;$t$, \"c;d\" from t; update t set a = 1", {{"SELECT"}, {"UPDATE"}}, true, true,
         false},
        {"update t set a = (select b from u where u.c = t.c)", {{"UPDATE"}}, true, true, false},
        {"update t set a = 1 where b = 2", {{"UPDATE"}}, true, false, false},
        {"select * from t for update", {{"SELECT"}}, false, false, false},
        {"with x as (delete from t returning *) select * from x", {{"SELECT", "DELETE"}}, true, false, false},
        {"with x as (select 1) update t set a = 1", {{"SELECT", "UPDATE"}}, true, true, false},
        {"select * into copia from t", {{"SELECT", "CREATE"}}, true, false, false},
        {"explain analyze delete from t", {{"DELETE"}}, true, false, false},
        {"explain (costs off) select 1", {{"SELECT"}}, false, false, false},
        {"truncate tab_log_admin", {{"TRUNCATE"}}, true, false, true},
        {"drop schema public cascade", {{"DROP"}}, true, false, true},
        {"insert into t select * from \"TAB_LOG_ADMIN\"", {{"INSERT"}}, true, false, true},
        {"update t set obs = 'tab_log_admin' where a = 1", {{"UPDATE"}}, true, false, false},
        {"select e'it\\'s; delete' from t", {{"SELECT"}}, false, false, false},
        {"commit", {{"COMMIT"}}, true, false, false},
        {"do $$ begin delete from Tab_Log_Admin; end $$", {{"DO"}}, true, false, true},
        {"create function f() returns void as 'truncate tab_log_admin' language sql", {{"CREATE"}}, true, false,
         true},
        {" ; -- nothing\n ;", {}, false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        const auto r = ClassificaSQL(c.sql);
        std::vector<std::vector<std::string>> comandos;
        bool altera = false, sem_where = false, log_admin = false;
        // The expected flags describe the whole script, so the flags of its statements are ORed.
        // For "select ...; update t set a = 1" the first gives false and the second true, hence
        // true.
        for (const auto& s : r) {
            comandos.push_back(s.Comandos);
            altera |= s.Altera;
            sem_where |= s.UpdateSemWhere;
            log_admin |= s.AlcancaLogAdmin;
        }
        EXPECT_EQ(comandos, c.comandos);
        EXPECT_EQ(altera, c.altera);
        EXPECT_EQ(sem_where, c.update_sem_where);
        EXPECT_EQ(log_admin, c.log_admin);
    }
    // Texto comes without the separating semicolon and the surrounding blanks. Using at() makes a
    // split into fewer than two statements throw instead of reading past the end.
    EXPECT_EQ(ClassificaSQL("select 1 ;\n delete from t ").at(1).Texto, "delete from t");
}

// Holds one console page inside a tab widget, together with the parameter form and the dialog
// script it uses.
class Console : public ErpBase {
protected:
    // Answers are pushed here before a run, and the dialogs that were requested are read back from
    // requests() afterwards. Tests that run several scripts clear it so that earlier questions are
    // not counted again.
    runtime::scripted_dialogs dialogos;
    std::unique_ptr<QTabWidget> host = std::make_unique<QTabWidget>();
    // Outlives each run, so parameters entered in one run are still listed in the next; the
    // parameter test relies on this.
    TFrmParametrosSQL parametros;
    std::unique_ptr<TSQLControl> console;

    void SetUp() override
    {
        ErpBase::SetUp();
        // The ids 1, 2 and 3 are the untouched state that itens() reports as "1,2,3". The primary
        // key is what later makes a second row with id 1 fail.
        db.exec("create table tab_item (cod_item integer primary key, des_item varchar(40), flg_delete char(1));"
                "insert into tab_item values (1, 'Parafuso', 'N'), (2, 'Porca', 'N'), (3, 'Arruela', 'S');");
        // Stored with each log entry as nom_usuario.
        DadosUsuario.NomUsuario = "joao";
        // The console runs on the library's own connection, as the ERP host does.
        console = std::make_unique<TSQLControl>(host.get(), biblioteca, parametros);
        runtime::set_pause_scale(0.01);
    }
    void TearDown() override
    {
        // The console was built on the raw host pointer and on biblioteca, so it goes first, then
        // the host, and the base fixture last. The pause scale is set through a free function and
        // would carry over into later tests if it were not put back to 1.
        console.reset();
        host.reset();
        runtime::set_pause_scale(1);
        ErpBase::TearDown();
    }

    // Runs one script as the user would and returns the text of the result memo. The permission
    // list is replaced, not extended, so nothing granted in an earlier case leaks into this one.
    std::string executa(const std::string& sql, const std::vector<std::string>& permissoes)
    {
        console->Permissao().Clear();
        for (const auto& p : permissoes) console->Permissao().Add(p);
        console->MemoSQL()->setPlainText(QString::fromStdString(sql));
        console->DoSelect();
        // Holds for every outcome: commit, discard, refusal, cancel or error must all leave the
        // connection without an open transaction.
        EXPECT_FALSE(biblioteca.InTransaction()) << sql;
        return console->MemoSQLRes()->toPlainText().toStdString();
    }
    // Line breaks compared without their CR, which the statement's line split leaves out.
    std::string log() const
    {
        // Entries appear in the order of seq_log as "action => result", joined by " | ". With no
        // rows string_agg yields NULL, which the tests expect to read as an empty string.
        return db.scalar("select string_agg(des_acao || ' => ' || replace(des_resultado, E'\\r', ''), ' | ' order by seq_log) "
                         "from tab_log_admin");
    }
    std::string itens() const { return db.scalar("select string_agg(cod_item::text, ',' order by cod_item) from tab_item"); }
    // Caption and text are joined so that one comparison checks the number, order and wording of
    // the questions, as in "Confirmação: Salvar as alterações?".
    std::vector<std::string> perguntas() const
    {
        std::vector<std::string> r;
        for (const auto& q : dialogos.requests()) r.push_back(q.caption + ": " + q.text);
        return r;
    }
};

// DROP, ALTER, CREATE and COMMIT are not in this list, so a user holding all of it is still
// refused those commands.
const std::vector<std::string> todas = {"SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE"};

TEST_F(Console, RefusalsStopBeforeAnythingRunsAndOnlyTheLogTableRefusalIsLogged)
{
    // The log table rows grant the very permission their command needs, which shows that the
    // refusal comes from the table and not from a missing right. In "select 1; delete from
    // tab_item" the second statement alone is enough to refuse the whole script.
    const struct {
        const char* sql;
        std::vector<std::string> permissoes;
        const char* memo;
        bool caixa_de_erro, registrado;
    } casos[] = {
        {"delete from tab_item", {"SELECT"}, "Você não tem permissão para executar o comando: DELETE", true, false},
        {"select 1; delete from tab_item", {"SELECT", "INSERT"}, "Você não tem permissão para executar o comando: DELETE",
         true, false},
        {"with x as (delete from tab_item returning *) select * from x", {"SELECT"},
         "Você não tem permissão para executar o comando: DELETE", true, false},
        {"insert into tab_item select * from tab_item", {"SELECT"},
         "Você não tem permissão para executar o comando: INSERT", true, false},
        {"drop table tab_item", todas, "Você não tem permissão para executar o comando: DROP", true, false},
        {"alter table tab_item add x int", todas, "Você não tem permissão para executar o comando: ALTER", true, false},
        {"select * into tab_copia from tab_item", todas, "Você não tem permissão para executar o comando: CREATE",
         true, false},
        {"commit", todas, "Você não tem permissão para executar o comando: COMMIT", true, false},
        {"delete from tab_log_admin", {"delete"}, "Operação não permitida!", false, true},
        {"Delete From public.TAB_LOG_ADMIN where seq_log > 0", {"DELETE"}, "Operação não permitida!", false, true},
        {"truncate tab_log_admin", {"TRUNCATE"}, "Operação não permitida!", false, true},
        {"update tab_log_admin set des_resultado = 'x' where seq_log = 1", {"UPDATE"}, "Operação não permitida!",
         false, true},
        {"drop table tab_log_admin", {"DROP"}, "Operação não permitida!", false, true},
        {"drop schema public cascade", {"DROP"}, "Operação não permitida!", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        // Done through db, since the console itself refuses this statement. It leaves log() with
        // the entry of the current case alone.
        db.exec("delete from tab_log_admin");
        dialogos.clear();
        EXPECT_EQ(executa(c.sql, c.permissoes), c.memo);
        if (c.caixa_de_erro)
            EXPECT_EQ(perguntas(), std::vector<std::string>{std::string("Erro: ") + c.memo});
        else
            EXPECT_TRUE(perguntas().empty());
        EXPECT_EQ(log(), c.registrado ? std::string(c.sql) + " => Operação não permitida!" : "");
        EXPECT_EQ(itens(), "1,2,3");
        // A count of 1 means that the log table survived and the copy was not created; the log()
        // check just above has already read tab_log_admin, so the one table found cannot be the
        // copy.
        EXPECT_EQ(db.scalar("select count(*) from pg_tables where tablename in ('tab_log_admin', 'tab_copia')"), "1");
    }
}

TEST_F(Console, ReadsRunWithTheSelectPermissionWhateverWordsTheyHold)
{
    // The memo uses the plural from 2 rows up, so 0 and 1 both take "linha". Reading the log table
    // is allowed and finds 0 rows, because the entry for the read itself is written after the
    // query has run.
    const struct {
        const char* sql;
        const char* memo;
    } casos[] = {
        {"select flg_delete from tab_item where des_item <> 'update'", "A consulta retornou 3 linhas."},
        {"-- delete everything\nselect * from tab_item where cod_item = 1 for update", "A consulta retornou 1 linha."},
        {"select * from tab_item where cod_item > 3", "A consulta retornou 0 linha."},
        {"select * from tab_item where cod_item < 3", "A consulta retornou 2 linhas."},
        {"select * from tab_log_admin", "A consulta retornou 0 linha."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        db.exec("delete from tab_log_admin");
        EXPECT_EQ(executa(c.sql, {"select"}), c.memo);
        EXPECT_EQ(log(), std::string(c.sql) + " => " + c.memo);
        // A finished read brings the result tab to the front.
        EXPECT_EQ(console->PageControl()->currentWidget(), console->TabResultado());
    }
    // Checked once after the loop: the requests are not cleared between cases, so a dialog in any
    // of them would show here.
    EXPECT_TRUE(dialogos.requests().empty());
}

TEST_F(Console, AnUpdateWithoutWhereAsksFirstAndNoChangesNothing)
{
    // One answer is enough, because No to the warning ends the run before the question about
    // saving is reached.
    dialogos.push(dialog_result::no);
    EXPECT_EQ(executa("update tab_item set des_item = 'x'", {"UPDATE"}), "Operação cancelada.");
    ASSERT_EQ(dialogos.requests().size(), 1u);
    const auto aviso = dialogos.requests()[0];
    EXPECT_EQ(aviso.caption, "Aviso");
    EXPECT_EQ(aviso.text, "Você está realizando um UPDATE sem a cláusula WHERE.\r\nDeseja continua?");
    EXPECT_EQ(aviso.icon, runtime::dialog_icon::warning);
    EXPECT_EQ(aviso.buttons, runtime::dialog_buttons::yes_no);
    EXPECT_EQ(db.scalar("select count(*) from tab_item where des_item = 'x'"), "0");
    // A cancelled update never ran, so it leaves no log entry.
    EXPECT_EQ(log(), "");

    // A WHERE inside a subquery still leaves every row to the update.
    dialogos.clear();
    // The first Yes accepts the missing WHERE, the second saves the changes.
    dialogos.push(dialog_result::yes);
    dialogos.push(dialog_result::yes);
    EXPECT_EQ(executa("update tab_item set des_item = (select 'x' where 1 = 1)", {"UPDATE"}),
              "3 linhas foram alteradas/salvas na base de dados!");
    EXPECT_EQ(perguntas().size(), 2u);
    EXPECT_EQ(db.scalar("select count(*) from tab_item where des_item = 'x'"), "3");

    dialogos.clear();
    dialogos.push(dialog_result::yes);
    // With a WHERE of its own the update skips the warning, and the only question left is the one
    // about saving.
    executa("update tab_item set des_item = 'y' where cod_item = 1", {"UPDATE"});
    EXPECT_EQ(perguntas(), std::vector<std::string>{"Confirmação: Salvar as alterações?"});
}

TEST_F(Console, AChangeIsCommittedOnlyWhenTheUserSaysSo)
{
    // A second connection sees only committed rows, so counting through it tells a saved change
    // from one still pending in the console's transaction.
    TFDConnection outra{settings_of(db)};
    outra.Open();
    auto contagem = [&] {
        TFDQuery q(&outra);
        q.SQL.Add("select count(*) as n from tab_item");
        q.Open();
        return q.FieldByName("n").AsInteger();
    };

    dialogos.push(dialog_result::no);
    EXPECT_EQ(executa("delete from tab_item where cod_item = 2", {"delete"}), "As alterações foram descartadas!");
    EXPECT_EQ(perguntas(), std::vector<std::string>{"Confirmação: Salvar as alterações?"});
    EXPECT_EQ(contagem(), 3);
    // The log wording closes with a full stop where the memo has an exclamation mark, so the two
    // texts are compared separately.
    EXPECT_EQ(log(), "delete from tab_item where cod_item = 2 => As alterações foram descartadas.");

    db.exec("delete from tab_log_admin");
    dialogos.push(dialog_result::yes);
    EXPECT_EQ(executa("delete from tab_item where cod_item >= 2", {"DELETE"}),
              "2 linhas foram alteradas/salvas na base de dados!");
    EXPECT_EQ(contagem(), 1);
    EXPECT_EQ(log(), "delete from tab_item where cod_item >= 2 => 2 linhas foram alteradas/salvas na base de dados.");
    EXPECT_EQ(db.scalar("select nom_usuario from tab_log_admin"), "joao");

    // Rows returned by a change are shown, and the change still waits for the answer.
    dialogos.push(dialog_result::no);
    EXPECT_EQ(executa("delete from tab_item returning cod_item, des_item", {"DELETE"}),
              "As alterações foram descartadas!");
    // The committed delete left one row, which RETURNING brings back. It stays in the grid after
    // the answer No, and the count of 1 shows that the table still has it.
    EXPECT_EQ(console->Grade()->model()->rowCount(), 1);
    EXPECT_EQ(contagem(), 1);
}

TEST_F(Console, AFailingStatementRollsBackEverythingAndIsLogged)
{
    // The first insert is valid and the second repeats id 1. Row 9 must vanish as well, since the
    // script succeeds or fails as a whole.
    const std::string sql = "insert into tab_item values (9, 'Prego', 'N');\ninsert into tab_item values (1, 'Dup', 'N')";
    const std::string memo = executa(sql, {"INSERT"});
    EXPECT_NE(memo.find("duplicate key value violates unique constraint"), std::string::npos) << memo;
    const std::string fim = "\nNenhuma alteração foi salva na base de dados!";
    // The min keeps the start position from wrapping below zero: a memo shorter than the expected
    // ending is compared whole instead of making substr throw.
    EXPECT_EQ(memo.substr(memo.size() - std::min(memo.size(), fim.size())), fim);
    EXPECT_TRUE(dialogos.requests().empty());
    EXPECT_EQ(itens(), "1,2,3");
    // CRs are dropped and line breaks become "|" so the entry can be compared on one line. The log
    // puts the notice before the server's error, the reverse of the memo.
    const std::string resultado = db.scalar("select replace(replace(des_resultado, E'\\r', ''), E'\\n', '|') from tab_log_admin");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the server message may vary.
    EXPECT_EQ(resultado.rfind("Nenhuma alteração foi salva na base de dados.|ERROR:  duplicate key", 0), 0u)
        << resultado;
    EXPECT_EQ(db.scalar("select des_acao from tab_log_admin"), sql);
}

TEST_F(Console, OnlyTheSelectedTextRuns)
{
    console->MemoSQL()->setPlainText("delete from tab_item;\n  select cod_item, des_item\nfrom tab_item where cod_item = 2  \n");
    QTextCursor cursor(console->MemoSQL()->document());
    // "delete from tab_item;" is 21 characters and the line break is the 22nd, so position 22 is
    // the start of the second line. The selection takes in blanks at both ends, which getSQL must
    // trim, and its line break must come back as a plain newline.
    cursor.setPosition(22);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    console->MemoSQL()->setTextCursor(cursor);
    EXPECT_EQ(console->getSQL(), "select cod_item, des_item\nfrom tab_item where cod_item = 2");

    // Set up by hand because executa would replace the text and lose the selection. DELETE is not
    // granted, so running the whole text would be refused.
    console->Permissao().Add("SELECT");
    console->DoSelect();
    EXPECT_EQ(console->MemoSQLRes()->toPlainText().toStdString(), "A consulta retornou 1 linha.");
    const auto* grade = console->Grade()->model();
    ASSERT_EQ(grade->columnCount(), 2);
    EXPECT_EQ(grade->headerData(1, Qt::Horizontal).toString().toStdString(), "des_item");
    EXPECT_EQ(grade->index(0, 1).data().toString().toStdString(), "Porca");
    EXPECT_EQ(itens(), "1,2,3");

    // The filter row narrows the grid as it is typed, letter case ignored.
    executa("select * from tab_item", {"SELECT"});
    // Of Parafuso, Porca and Arruela only the first contains "par", so one of the three rows stays
    // visible.
    console->FiltroGrade()->setText("PAR");
    EXPECT_EQ(console->Grade()->model()->rowCount(), 1);
}

TEST_F(Console, ParametersAreAskedForAndAMissingNameFails)
{
    const std::string sql = "select des_item from tab_item where cod_item = :codigo or des_item = :Nome";
    // The callback plays the user while the form is open. The cast holds because the parameter
    // form is the first dialog this run requests.
    dialogos.push_form([](QDialog& d) {
        auto& p = static_cast<TFrmParametrosSQL&>(d);
        p.DefinirValor("codigo", "2");
        // The script writes :Nome and the entry is found as "nome", so letter case does not
        // matter. Comparing des_item with NULL matches no row, which leaves only cod_item = 2,
        // Porca.
        p.DefinirNulo("nome", true);
    });
    EXPECT_EQ(executa(sql, {"SELECT"}), "A consulta retornou 1 linha.");
    ASSERT_EQ(dialogos.requests().size(), 1u);
    EXPECT_EQ(dialogos.requests()[0].kind, dialog_kind::modal_form);
    EXPECT_EQ(console->Grade()->model()->index(0, 0).data().toString().toStdString(), "Porca");

    // The same names again select their entries; the user renames one of them.
    db.exec("delete from tab_log_admin");
    dialogos.push_form([](QDialog& d) {
        auto& p = static_cast<TFrmParametrosSQL&>(d);
        // Row 0 is the entry for codigo and column 0 its name. After the renaming the script's
        // :codigo has no entry left.
        p.Entradas()->item(0, 0)->setText("outro");
    });
    EXPECT_EQ(executa(sql, {"SELECT"}),
              "Parametro \"codigo\" não encontrado.\nNenhuma alteração foi salva na base de dados!");
    // Still 2: asking for the same names again reused the entries instead of adding two more.
    EXPECT_EQ(parametros.Entradas()->rowCount(), 2);
    EXPECT_EQ(log(), sql + " => Nenhuma alteração foi salva na base de dados.\nParametro \"codigo\" não encontrado.");

    db.exec("delete from tab_log_admin");
    // Closing the form with cancel stops the run before anything executes, hence the empty memo
    // and log.
    dialogos.push(dialog_result::cancel);
    EXPECT_EQ(executa("delete from tab_item where cod_item = :codigo", {"DELETE"}), "");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(itens(), "1,2,3");
}

TEST_F(Console, NothingToRunOrNoConnectionIsShownAndNotLogged)
{
    EXPECT_EQ(executa("  \n  ", {"SELECT"}), "");
    EXPECT_EQ(executa("-- only a remark", {"SELECT"}), "");
    // Blank text and a script holding just a comment are treated alike, each with its own message.
    EXPECT_EQ(perguntas(), (std::vector<std::string>{"Informação: Não existe script para ser executado.",
                                                       "Informação: Não existe script para ser executado."}));
    biblioteca.Close();
    const std::string memo = executa("select 1", {"SELECT"});
    EXPECT_EQ(memo.rfind("Problemas com a conexão!\n", 0), 0u) << memo;
    // Something must follow the fixed first line, but its wording is left open.
    EXPECT_GT(memo.size(), std::string("Problemas com a conexão!\n").size());
    EXPECT_EQ(log(), "");
}

TEST_F(Console, ThePageSitsOnAClosableTabOfTheHost)
{
    ASSERT_EQ(host->count(), 1);
    EXPECT_TRUE(host->tabsClosable());
    EXPECT_EQ(host->widget(0), console->Tab());
    EXPECT_EQ(console->PageControl()->tabText(0).toStdString(), "SQL");
    EXPECT_EQ(console->PageControl()->tabText(1).toStdString(), "Resultado");
    EXPECT_EQ(console->MemoSQLRes()->height(), 100);
    EXPECT_TRUE(console->MemoSQLRes()->objectName().startsWith("fResult"));

    // Shares the host and the parameter form with the first console and becomes the tab at index
    // 1.
    TSQLControl segundo(host.get(), biblioteca, parametros);
    // "fResult" has 7 characters, so what remains is the counter value that the second console was
    // given.
    const QString n = segundo.MemoSQLRes()->objectName().mid(7);
    segundo.tag(5);
    console->tag(3);  // the caption takes the counter's current value
    EXPECT_EQ(host->tabText(1), "Editor " + n);
    EXPECT_EQ(host->tabText(0), "Editor " + n);
    EXPECT_EQ(console->tag(), 3);

    // Stands in for a click on the close button of the second tab.
    Q_EMIT host->tabCloseRequested(1);
    // Objects released with deleteLater wait for an event loop, and none runs here. Delivering
    // those events now lets the next lines see the page gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host->count(), 1);
    EXPECT_EQ(segundo.Tab(), nullptr);
    // The return value does not matter; the call only has to survive without a page.
    segundo.MemoSQL();
    segundo.DoSelect();  // its page is gone: nothing happens
    EXPECT_TRUE(dialogos.requests().empty());
}
