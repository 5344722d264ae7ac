// The main window's connection pairs, query factories, sequences and ERP log table, on the
// ERP and WMS test databases.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "integration/uPrincipal.h"
#include "runtime/db/error.h"
#include "runtime/resources.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/integration/jobs_fixture.h"
#include "tests/support/scratch_database.h"

namespace {

using runtime::db::connection;

// The tests look at the data from two sides. texto() runs on the window's own connection and sees
// its uncommitted rows; erp_db and wms_db use other sessions and see only what has been committed.
class Conexoes : public JobsTest {
protected:
    static std::string texto(connection& c, const std::string& sql)
    {
        runtime::db::query q{c};
        q.SQL.Add(sql);
        q.Open();
        return q.Fields(0).AsString();
    }
    static std::string pid(connection& c) { return texto(c, "select pg_backend_pid()"); }
    // Ends the connection's session from the server's side.
    void derruba(const test_support::scratch_database& db, connection& c)
    {
        // The process id has to be asked on the connection itself, while it still works; the other
        // session then ends it.
        db.scalar("select pg_terminate_backend(" + pid(c) + ")");
    }
};

// One row per task. Member pointers are used because the window is a new object in each test,
// while this table is built once.
struct par {
    int tarefa;
    bool (TfrmPrincipal::*verifica)();  // none: VerificaConexoes with the pair flag
    connection TfrmPrincipal::*erp;
    connection TfrmPrincipal::*wms;
    const char* aplicacao_erp;
    const char* aplicacao_wms;
    // The expected state of type_mapping() on both connections; it is on for tasks 1 and 2 only.
    bool regras;
};

// The session names are compared exactly, including the differences in upper and lower case
// between the two sides of task 3.
const par pares[] = {
    {1, nullptr, &TfrmPrincipal::conTorvik, &TfrmPrincipal::conWMS, "Integrador Torvik com WMS",
     "Integrador Torvik com WMS", true},
    {2, nullptr, &TfrmPrincipal::conTorvikMov, &TfrmPrincipal::conWMSMov,
     "Integrador Torvik com WMS", "Integrador Torvik com WMS", true},
    {3, &TfrmPrincipal::VerificaConexoesSaida, &TfrmPrincipal::conTorvikMovSaida,
     &TfrmPrincipal::conWMSMovSaida, "Integrador Torvik com WMS mov saida",
     "Integrador Torvik com WMS mov Saida", false},
    {4, &TfrmPrincipal::VerificaConexoesEntrada, &TfrmPrincipal::conTorvikMovEntrada,
     &TfrmPrincipal::conWMSMovEntrada, "Integrador Torvik com WMS Mov Entrada",
     "Integrador Torvik com WMS Mov Entrada", false},
};

// Tasks 1 and 2 share one method, whose flag picks the movement pair when true and the master-data
// pair when false.
bool verifica(TfrmPrincipal& w, const par& p)
{
    if (p.verifica)
        return (w.*p.verifica)();
    return w.VerificaConexoes(p.tarefa == 2);
}

TStringList lista_erro(std::initializer_list<const char*> linhas)
{
    TStringList l;
    l.Delimiter = ';';
    for (const char* s : linhas)
        l.Add(s);
    return l;
}

}  // namespace

TEST_F(Conexoes, PairCheckOpensBothSidesWithTheirNamesAndCharacterSets)
{
    for (const auto& p : pares) {
        SCOPED_TRACE(p.tarefa);
        connection& erp = w.*p.erp;
        connection& wms = w.*p.wms;
        ASSERT_TRUE(verifica(w, p)) << w.MensagemErro(p.tarefa);
        ASSERT_TRUE(erp.Connected());
        ASSERT_TRUE(wms.Connected());
        // The two sides use different character sets, so text is converted on its way from one
        // database to the other.
        EXPECT_EQ(texto(erp, "show client_encoding"), "LATIN1");
        EXPECT_EQ(texto(wms, "show client_encoding"), "UTF8");
        // The server lists each session under its own name.
        EXPECT_EQ(erp_db.scalar("select application_name from pg_stat_activity where pid = " +
                                pid(erp)),
                  p.aplicacao_erp);
        EXPECT_EQ(wms_db.scalar("select application_name from pg_stat_activity where pid = " +
                                pid(wms)),
                  p.aplicacao_wms);
        EXPECT_EQ(erp.type_mapping(), p.regras);
        EXPECT_EQ(wms.type_mapping(), p.regras);
        EXPECT_EQ(w.MensagemErro(p.tarefa), "");
    }
}

// The backend process id stands for the session. An unchanged id proves that the open side was
// left alone and not closed and opened again.
TEST_F(Conexoes, PairCheckOpensOnlyTheClosedSide)
{
    for (const auto& p : pares) {
        SCOPED_TRACE(p.tarefa);
        connection& erp = w.*p.erp;
        connection& wms = w.*p.wms;
        ASSERT_TRUE(verifica(w, p));
        const std::string sessao_wms = pid(wms);
        erp.Close();
        ASSERT_TRUE(verifica(w, p));
        EXPECT_TRUE(erp.Connected());
        EXPECT_EQ(pid(wms), sessao_wms);

        const std::string sessao_erp = pid(erp);
        wms.Close();
        ASSERT_TRUE(verifica(w, p));
        EXPECT_TRUE(wms.Connected());
        EXPECT_EQ(pid(erp), sessao_erp);
    }
}

TEST_F(Conexoes, WrongWmsPasswordFailsOnlyThatTasksCheck)
{
    w.senhaWMS = "errada";
    for (const auto& p : pares) {
        SCOPED_TRACE(p.tarefa);
        // All four messages are set again in each round, since the previous round replaced one of
        // them. Afterwards the failing task must hold the new text from its first character and
        // the others still "antes".
        for (int t = 1; t <= 4; ++t)
            w.MensagemErro(t) = "antes";
        EXPECT_FALSE(verifica(w, p));
        const std::string& m = w.MensagemErro(p.tarefa);
        const std::string inicio = "Falha ao conectar ao banco de dados.\r\nMensagem de erro: ";
        EXPECT_EQ(m.substr(0, inicio.size()), inicio);
        EXPECT_NE(m.find("password authentication failed"), std::string::npos) << m;
        for (int t = 1; t <= 4; ++t) {
            if (t != p.tarefa) {
                EXPECT_EQ(w.MensagemErro(t), "antes");
            }
        }
        // The ERP side is opened first and stays open when the WMS side then fails.
        EXPECT_TRUE((w.*p.erp).Connected());
        EXPECT_FALSE((w.*p.wms).Connected());
    }
}

TEST_F(Conexoes, SettingsAreReadAgainAtEveryOpening)
{
    ASSERT_TRUE(w.VerificaConexoes(false));
    w.AliasTorvik = "nao_existe";
    // A wrong database name goes unnoticed while the pair is open. It takes effect at the next
    // opening, after FechaConexoes(1), and the error lands in the message of task 1.
    EXPECT_TRUE(w.VerificaConexoes(false));  // still open: nothing is read
    w.FechaConexoes(1);
    EXPECT_FALSE(w.VerificaConexoes(false));
    EXPECT_NE(w.MensagemErroCad.find("nao_existe"), std::string::npos) << w.MensagemErroCad;
}

// The close must end both the savepoint and the transaction around it, on both connections, with a
// commit. A rollback would lose the rows that the job had written.
TEST_F(Conexoes, ClosingATaskCommitsWhatItsJobLeftOpen)
{
    ASSERT_TRUE(w.VerificaConexoes(true));
    for (connection* c : {&w.conTorvikMov, &w.conWMSMov}) {
        c->StartTransaction();
        c->StartTransaction();  // a savepoint left open inside the job's transaction
    }
    erp_db.exec("insert into tab_empresa values (1)");  // committed outside, for the row below
    {
        auto q = w.NovaQueryTorvik(true);
        q->SQL.Add("insert into tab_wms_log (des_log) values (:t)");
        q->ParamByName("t").AsString("ação");
        q->ExecSQL();
        auto r = w.NovaQueryWMS(true);
        r->SQL.Add("insert into v_wms_item (cod_item, empresa) values ('1', '1')");
        r->ExecSQL();
    }
    // Read from another session, so the insert is not visible before the commit.
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "0");

    const auto inicio = std::chrono::steady_clock::now();
    w.FechaConexoes(2);
    // The close includes a pause of at least ten milliseconds.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(10));

    EXPECT_EQ(erp_db.scalar("select des_log from tab_wms_log"), "ação");
    // The row was inserted through the view v_wms_item and arrives in the table behind it.
    EXPECT_EQ(wms_db.scalar("select count(*) from tb_wms_item"), "1");
    EXPECT_FALSE(w.conTorvikMov.Connected());
    EXPECT_FALSE(w.conWMSMov.Connected());
}

TEST_F(Conexoes, ARefusedCommitRaisesAndLeavesThatConnectionToBeOpenedAfresh)
{
    ASSERT_TRUE(w.VerificaConexoes(false));
    w.conTorvik.StartTransaction();
    w.conWMS.StartTransaction();
    // With its session ended, the open ERP transaction can no longer be committed, so the close
    // fails at its first step.
    derruba(erp_db, w.conTorvik);
    EXPECT_THROW(w.FechaConexoes(1), runtime::db::sql_error);
    EXPECT_FALSE(w.conTorvik.Connected());
    EXPECT_TRUE(w.conWMS.Connected());  // the routine stopped at the failure
    // Opens the ERP side again; its Connected() was already false after the failed commit, which
    // is what lets the check see that it needs opening.
    ASSERT_TRUE(w.VerificaConexoes(false));
    EXPECT_EQ(texto(w.conTorvik, "select 1"), "1");
}

// Number 5 is the stop: unlike 1 to 4 it covers all pairs, rolls back instead of committing and
// does not raise for a dead session.
TEST_F(Conexoes, StoppingRollsBackAllEightAndSkipsALostOne)
{
    for (const auto& p : pares)
        ASSERT_TRUE(verifica(w, p));
    int n = 0;
    for (const auto& p : pares) {
        for (connection TfrmPrincipal::*m : {p.erp, p.wms}) {
            connection& c = w.*m;
            c.StartTransaction();
            runtime::db::query q{c};
            // Both members have the same type, so comparing with p.erp tells which side this is. n
            // runs from 1 to 8 over the pairs: the ERP gets 1, 3, 5, 7 and the WMS 2, 4, 6, 8,
            // with no value used twice.
            q.SQL.Add(m == p.erp ? "insert into tab_empresa values (:n)"
                                 : "insert into tb_wms_item (cod_item, empresa) values (:n, '1')");
            q.ParamByName("n").AsInteger(++n);
            q.ExecSQL();
        }
    }
    derruba(wms_db, w.conWMSMovSaida);
    EXPECT_NO_THROW(w.FechaConexoes(5));
    for (const auto& p : pares) {
        EXPECT_FALSE((w.*p.erp).Connected());
        EXPECT_FALSE((w.*p.wms).Connected());
    }
    // A commit would have left four rows here, one from each pair.
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_empresa"), "0");
    EXPECT_EQ(wms_db.scalar("select count(*) from tb_wms_item"), "0");
    // Every pair can be opened again after the stop, the one with the lost session included.
    for (const auto& p : pares)
        EXPECT_TRUE(verifica(w, p));
}

// Only 1 to 5 mean something to FechaConexoes. Other numbers are ignored without an error and
// leave the open transaction as it was.
TEST_F(Conexoes, OtherTaskNumbersTouchNoConnection)
{
    ASSERT_TRUE(w.VerificaConexoes(false));
    w.conTorvik.StartTransaction();
    for (int n : {0, 6, -1})
        w.FechaConexoes(n);
    EXPECT_TRUE(w.conTorvik.Connected());
    EXPECT_TRUE(w.conTorvik.InTransaction());
}

TEST_F(Conexoes, FactoriesBindTheirConnectionAndOpenNothing)
{
    const struct { std::unique_ptr<runtime::db::query> q; connection* c; } casos[] = {
        {w.NovaQueryTorvik(false), &w.conTorvik},
        {w.NovaQueryWMS(false), &w.conWMS},
        {w.NovaQueryTorvik(true), &w.conTorvikMov},
        {w.NovaQueryWMS(true), &w.conWMSMov},
        {w.NovaQueryTorvikSaida(), &w.conTorvikMovSaida},
        {w.NovaQueryWMSSaida(), &w.conWMSMovSaida},
        {w.NovaQueryTorvikEntrada(), &w.conTorvikMovEntrada},
        {w.NovaQueryWMSEntrada(), &w.conWMSMovEntrada},
    };
    for (const auto& c : casos) {
        // Compares addresses: the query must use the window's own connection object, not merely an
        // equal one.
        EXPECT_EQ(c.q->Connection(), c.c);
        EXPECT_FALSE(c.q->UpdateOptions.CheckReadOnly);
        EXPECT_FALSE(c.q->UpdateOptions.UpdateChangedFields);
        // A factory can be called before the pair check; connecting is left to that check.
        EXPECT_FALSE(c.c->Connected());
    }
}

TEST_F(Conexoes, SequencesCountOnTheTasksConnection)
{
    ASSERT_TRUE(w.VerificaConexoesEntrada());
    EXPECT_EQ(w.ProximaSequenciaWMS("gen_wms_entrada", 4), 1);
    EXPECT_EQ(w.ProximaSequenciaWMS("gen_wms_entrada", 4), 2);
    ASSERT_TRUE(w.VerificaConexoes(true));
    EXPECT_EQ(w.ProximaSequenciaTorvik("gen_transf_almoxarifado", 2), 1);
    // Task 2 uses another session than task 4 but goes on with 3, because a sequence belongs to
    // the database and not to the connection.
    EXPECT_EQ(w.ProximaSequenciaWMS("gen_wms_entrada", 2), 3);
    // The master-data pair is closed: the failure reaches the caller.
    EXPECT_ANY_THROW(w.ProximaSequenciaWMS("gen_wms_pedidos", 1));
    EXPECT_THROW(w.ProximaSequenciaWMS("gen_wms_pedidos", 5), std::invalid_argument);
}

TEST_F(Conexoes, ASequenceNameCannotChangeTheStatement)
{
    ASSERT_TRUE(w.VerificaConexoesSaida());
    // If the name were pasted into the statement as it stands, this text would close the literal
    // and call setval with 100. The server must instead see it as one odd name and refuse it.
    EXPECT_THROW(w.ProximaSequenciaWMS("gen_wms_pedidos') , setval('gen_wms_pedidos', 100", 3),
                 runtime::db::sql_error);
    EXPECT_THROW(w.ProximaSequenciaWMS("gen_wms_pedidos'", 3), runtime::db::sql_error);
    // Getting 1 shows that the two refused calls did not move the sequence.
    EXPECT_EQ(w.ProximaSequenciaWMS("gen_wms_pedidos", 3), 1);
    wms_db.exec("create sequence \"seq'aspas\"");
    // An apostrophe is allowed in a quoted identifier, so such a name must work and not be
    // rejected for the character alone.
    EXPECT_EQ(w.ProximaSequenciaWMS("\"seq'aspas\"", 3), 1);
}

TEST_F(Conexoes, ResourceExtractionReportsFailureWithoutRaising)
{
    ASSERT_TRUE(runtime::has_resource("IMG_LUPA", "BITMAP"));
    const auto destino = folder / "lupa.png";
    EXPECT_TRUE(TfrmPrincipal::ExtraiRecurso(destino.string(), "IMG_LUPA", "BITMAP"));
    EXPECT_EQ(runtime::read_file_bytes(destino), runtime::find_resource("IMG_LUPA", "BITMAP"));
    // There is no such resource, so the result is false and no empty file is left behind.
    EXPECT_FALSE(TfrmPrincipal::ExtraiRecurso((folder / "x.dll").string(), "libpq", "DLL"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x.dll"));
    runtime::write_file_bytes(folder / "ocupado", "x");
    // The parent of this path is an ordinary file, so the resource exists but cannot be written.
    EXPECT_FALSE(TfrmPrincipal::ExtraiRecurso((folder / "ocupado" / "lupa.png").string(),
                                              "IMG_LUPA", "BITMAP"));
    EXPECT_NO_THROW(w.VerificaLibpq());
    EXPECT_FALSE(std::filesystem::exists(folder / "libpq.dll"));
}

// Follows one error list into both logs. The text file keeps the semicolon and adds the version,
// whereas the table row breaks the line there and quotes the entries.
TEST_F(Conexoes, ErrorListGoesToTheTextLogAndOneLogRow)
{
    runtime::set_clock([] { return EncodeDateTime(2024, 3, 7, 9, 5, 4, 0); });
    // The process names are indexed from 0, so task 1 uses slot 0.
    w._sProcesso[0] = "CAD_ITEM";
    ASSERT_TRUE(w.VerificaConexoes(false));
    w.conTorvik.StartTransaction();  // left open by the failed job: committed first
    TStringList l = lista_erro({"Não foi possível enviar o e-mail: ",
                                "Mensagem de erro: tabela; coluna"});
    w.GravaLogLista(l, true, 1);

    const std::string log = runtime::cp1252_to_utf8(runtime::read_file_bytes(
        folder / "Log" / "Integracao_Cad_Torvik_WMS_07_03_2024.log"));
    // 64 stars and the two characters of CR LF make 66.
    EXPECT_EQ(log.substr(0, 66), std::string(64, '*') + "\r\n");
    EXPECT_NE(log.find("Mensagem de erro: tabela; coluna " + w.Versao + "\r\n07/03/2024 09:05:04\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "1");
    EXPECT_EQ(erp_db.scalar("select des_log from tab_wms_log"),
              "\"Não foi possível enviar o e-mail: \"\r\n\"Mensagem de erro: tabela\r\n coluna\"");
    // The row carries the time of the program's clock, not that of the server.
    EXPECT_EQ(erp_db.scalar("select dta_log from tab_wms_log"), "2024-03-07 09:05:04");
    EXPECT_EQ(erp_db.scalar("select ind_tipo_log from tab_wms_log"), "E");
    EXPECT_EQ(erp_db.scalar("select des_processo_log from tab_wms_log"), "CAD_ITEM");
}

// No pair is opened beforehand, so GravaLogLista has to open the one for its task by itself.
TEST_F(Conexoes, EachTaskStoresItsRowOnItsOwnPairUnderItsJobName)
{
    const char* nomes[] = {"MOV_ESTOQUE", "MOV_INVENTARIO", "MOV_SAIDA", "MOV_ENTRADA"};
    for (int t = 1; t <= 4; ++t) {
        w._sProcesso[static_cast<std::size_t>(t - 1)] = nomes[t - 1];
        TStringList l = lista_erro({"falha"});
        w.GravaLogLista(l, true, t);
    }
    EXPECT_EQ(erp_db.scalar("select string_agg(des_processo_log || '=' || des_log, ',' "
                            "order by des_processo_log) from tab_wms_log"),
              "MOV_ENTRADA=falha,MOV_ESTOQUE=falha,MOV_INVENTARIO=falha,MOV_SAIDA=falha");
    TStringList simples = lista_erro({"a", "", "b"});
    // Without the error flag the list goes to the text log only, and the count stays at 4.
    w.GravaLogLista(simples, false, 1);
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "4");
}

// For task 3 the open transaction is not committed before the insert, as it is for task 1. The row
// becomes part of the job's work and is kept or lost with it.
TEST_F(Conexoes, ExitOrderRowFollowsTheJobsOpenTransaction)
{
    w._sProcesso[2] = "MOV_SAIDA";
    ASSERT_TRUE(w.VerificaConexoesSaida());
    for (bool confirma : {false, true}) {
        SCOPED_TRACE(confirma);
        w.conTorvikMovSaida.StartTransaction();
        TStringList l = lista_erro({"Erro na integração da saída do pedido."});
        w.GravaLogLista(l, true, 3);
        // The count is 1 in both rounds because the first round's row was rolled back.
        EXPECT_EQ(texto(w.conTorvikMovSaida, "select count(*) from tab_wms_log"), "1");
        EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "0");
        if (confirma)
            w.conTorvikMovSaida.Commit();
        else
            w.conTorvikMovSaida.Rollback();
        EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), confirma ? "1" : "0");
    }
    EXPECT_EQ(erp_db.scalar("select des_log from tab_wms_log"),
              "\"Erro na integração da saída do pedido.\"");
}

TEST_F(Conexoes, FailedRowWritesAreDropped)
{
    // A pair that cannot be opened stores nothing and raises nothing.
    w.senhaTorvik = "errada";
    TStringList l = lista_erro({"falha"});
    EXPECT_NO_THROW(w.GravaLogLista(l, true, 4));
    EXPECT_NE(w.MensagemErroMovEntrada.find("Falha ao conectar"), std::string::npos);

    // A refused insert is undone inside the job's transaction, which goes on.
    w.senhaTorvik = erp_db.settings().password;
    ASSERT_TRUE(w.VerificaConexoesEntrada());
    // The text "falha" has five characters and breaks this rule, so the insert is refused. The
    // table is altered before the job's transaction begins, which keeps that transaction from
    // holding a lock in its way.
    erp_db.exec("alter table tab_wms_log add constraint so_curto check (length(des_log) < 3)");
    w.conTorvikMovEntrada.StartTransaction();
    EXPECT_NO_THROW(w.GravaLogLista(l, true, 4));
    // PostgreSQL rejects further statements in a transaction after an error until it is rolled
    // back, at least to a savepoint. An answer here proves that only the failed insert was undone.
    EXPECT_EQ(texto(w.conTorvikMovEntrada, "select 1"), "1");
    w.conTorvikMovEntrada.Commit();
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "0");
}

TEST_F(Conexoes, TheRowIsStoredWhenTheTextLogCannotBeWritten)
{
    // The error list is not lost with its text log; the cycle says the log's failure once.
    std::filesystem::remove_all(w.DiretorioLog);
    TStringList l = lista_erro({"falha"});
    EXPECT_NO_THROW(w.GravaLogLista(l, true, 2));
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "1");
    // FalhaLogArquivo is indexed by the task number itself, unlike _sProcesso, which starts at 0.
    // Only the entry of task 2 may be filled.
    EXPECT_FALSE(w.FalhaLogArquivo[2].empty());
    EXPECT_TRUE(w.FalhaLogArquivo[1].empty());
}
