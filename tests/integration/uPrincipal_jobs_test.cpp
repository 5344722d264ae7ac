// What the jobs share: error texts, copy by name, key lists, look-ups on rows already read and
// the transactions of a run, on the ERP and WMS test databases.
#include <string>

#include <gtest/gtest.h>

#include "integration/uPrincipal_jobs.h"
#include "runtime/db/error.h"
#include "tests/integration/jobs_fixture.h"

namespace {

using integration::job_tarefa;
using runtime::db::query;
using runtime::db::value;

// Checks the parts that the jobs are built from: job_tarefa, which ties a task number from 1 to 4
// to its error text, process name and pair of connections, and the helpers that copy fields by
// name, join keys, search rows already read and format the cut-off. Tests on this fixture build a
// job_tarefa on w and call verifica_conexoes() before they open queries or start transactions.
// abre() then reads through the task's own connections, while erp() and wms() act as other
// sessions, which the transaction tests depend on. The JobFrame tests need no database.
class Frame : public JobsTest {
protected:
    // The query comes back open on its first row and belongs to the caller, so Fields(0) can be
    // read at once.
    std::unique_ptr<query> abre(job_tarefa& t, const std::string& sql, bool wms_lado = false)
    {
        auto q = wms_lado ? t.nova_query_wms() : t.nova_query_torvik();
        q->SQL.Add(sql);
        q->Open();
        return q;
    }
};

}  // namespace

TEST(JobFrame, ErrorTextShapes)
{
    // The first form writes the heading only into an empty text and later adds just the message,
    // the second drops what was there, and the third repeats heading and message each time. Only
    // the first takes an extra line, which goes between the two.
    enum forma { acrescenta, substitui, repete };
    const struct {
        forma f;
        const char* antes;
        const char* linha;
        const char* esperado;
    } casos[] = {
        {acrescenta, "", "", "Falha X.\r\nMensagem de erro: boom"},
        {acrescenta, "Falha X.\r\nMensagem de erro: um", "",
         "Falha X.\r\nMensagem de erro: um\r\nMensagem de erro: boom"},
        {acrescenta, "", "Nota: 12", "Falha X.\r\nNota: 12\r\nMensagem de erro: boom"},
        {substitui, "velho", "", "Falha X.\r\nMensagem de erro: boom"},
        {repete, "", "", "Falha X.\r\nMensagem de erro: boom"},
        // no line break between two entries
        {repete, "Falha X.\r\nMensagem de erro: um", "",
         "Falha X.\r\nMensagem de erro: umFalha X.\r\nMensagem de erro: boom"},
    };
    TfrmPrincipal w;
    // The same cases run for all four tasks, each against its own text.
    for (int tarefa = 1; tarefa <= 4; ++tarefa) {
        job_tarefa t{w, tarefa};
        for (const auto& c : casos) {
            SCOPED_TRACE(testing::Message() << tarefa << ' ' << c.f << ' ' << c.antes);
            w.MensagemErro(tarefa) = c.antes;
            switch (c.f) {
            case acrescenta: t.falha_acrescenta("Falha X.", "boom", c.linha); break;
            case substitui: t.falha_substitui("Falha X.", "boom"); break;
            case repete: t.falha_repete("Falha X.", "boom"); break;
            }
            EXPECT_EQ(w.MensagemErro(tarefa), c.esperado);
            // erro() has to be the form's own string and not a copy, so that what a job writes
            // there is seen by whoever reads the form.
            EXPECT_EQ(&t.erro(), &w.MensagemErro(tarefa));
        }
    }
    // each task names its own job
    job_tarefa{w, 3}.define_processo("MOV_SAIDA");
    // _sProcesso counts from 0, so task 3 writes slot 2, whereas MensagemErro takes the task
    // number itself.
    EXPECT_EQ(w._sProcesso[2], "MOV_SAIDA");
    EXPECT_EQ(w._sProcesso[0], "");
}

TEST(JobFrame, KeyListIsDecimalTextJoinedByCommas)
{
    integration::lista_chaves k;
    EXPECT_EQ(k.DelimitedText(), "");
    k.Add(12);
    k.Add(-3);
    // Beyond the signed 32-bit limit of 2147483647, so the list must keep its keys in 64 bits.
    k.Add(4000000000LL);
    EXPECT_EQ(k.Count(), 3);
    EXPECT_EQ(k.DelimitedText(), "12,-3,4000000000");
}

TEST_F(Frame, PairsAreTheTasksOwn)
{
    // Pointers to members let the table name the connections without an instance; each round
    // applies them to w.
    const struct {
        int tarefa;
        runtime::db::connection TfrmPrincipal::*erp;
        runtime::db::connection TfrmPrincipal::*wms;
    } pares[] = {
        {1, &TfrmPrincipal::conTorvik, &TfrmPrincipal::conWMS},
        {2, &TfrmPrincipal::conTorvikMov, &TfrmPrincipal::conWMSMov},
        {3, &TfrmPrincipal::conTorvikMovSaida, &TfrmPrincipal::conWMSMovSaida},
        {4, &TfrmPrincipal::conTorvikMovEntrada, &TfrmPrincipal::conWMSMovEntrada},
    };
    for (const auto& p : pares) {
        SCOPED_TRACE(p.tarefa);
        job_tarefa t{w, p.tarefa};
        ASSERT_TRUE(t.verifica_conexoes()) << t.erro();
        // Addresses are compared because another connection with equal settings would not do: each
        // task must use its own pair.
        EXPECT_EQ(&t.torvik(), &(w.*p.erp));
        EXPECT_EQ(&t.wms(), &(w.*p.wms));
        EXPECT_EQ(t.nova_query_torvik()->Connection(), &(w.*p.erp));
        EXPECT_EQ(t.nova_query_wms()->Connection(), &(w.*p.wms));
    }
}

TEST_F(Frame, ConnectionFailureLeavesOnlyTheCheckMessage)
{
    // Only the WMS password is wrong, so one failing side is enough to fail the check.
    w.senhaWMS = "errada";
    // Set beforehand to show that a failed check leaves the name of the previous process alone.
    w._sProcesso[0] = "CAD_ANTERIOR";
    job_tarefa t{w, 1};
    EXPECT_FALSE(t.verifica_conexoes());
    EXPECT_EQ(t.erro().rfind("Falha ao conectar ao banco de dados.\r\nMensagem de erro: ", 0), 0u)
        << t.erro();
    EXPECT_EQ(w._sProcesso[0], "CAD_ANTERIOR");
}

TEST_F(Frame, SnapshotTransactionKeepsWhatTheFirstReadSaw)
{
    erp("insert into tab_empresa values (1)");
    for (bool instantaneo : {false, true}) {
        SCOPED_TRACE(instantaneo);
        job_tarefa t{w, 1};
        ASSERT_TRUE(t.verifica_conexoes()) << t.erro();
        t.inicia_transacoes(instantaneo);
        EXPECT_TRUE(t.torvik().InTransaction());
        EXPECT_TRUE(t.wms().InTransaction());
        // This first read fixes what a snapshot transaction sees, so it must come before the
        // insert. The plain round goes from 1 to 2; the snapshot round reads 2 both times,
        // although a third row has been committed.
        const std::string antes = abre(t, "select count(*) from tab_empresa")->Fields(0).AsString();
        erp("insert into tab_empresa select max(cod_empresa) + 1 from tab_empresa");  // another session
        const std::string depois = abre(t, "select count(*) from tab_empresa")->Fields(0).AsString();
        EXPECT_EQ(std::stoi(depois), std::stoi(antes) + (instantaneo ? 0 : 1));
        // where one is active, none is started: no savepoint
        t.inicia_transacoes(instantaneo);
        EXPECT_EQ(t.torvik().transaction_depth(), 1);
        EXPECT_EQ(t.wms().transaction_depth(), 1);
        // The connections belong to w and outlive t. Left open, this transaction would make the
        // next round's inicia_transacoes do nothing, and the snapshot would never be tried.
        t.torvik().Commit();
        t.wms().Commit();
    }
}

TEST_F(Frame, RollbackOnALostConnectionIsNotReported)
{
    job_tarefa t{w, 1};
    ASSERT_TRUE(t.verifica_conexoes()) << t.erro();
    t.inicia_transacoes();
    // The server process of the task's own ERP session, so that another session can end exactly
    // that one.
    const std::string pid = abre(t, "select pg_backend_pid()")->Fields(0).AsString();
    erp("select pg_terminate_backend(" + pid + ")");
    EXPECT_NO_THROW(t.desfaz_transacoes());
    // The failed rollback on the ERP side must not keep the WMS side from being rolled back.
    EXPECT_FALSE(t.wms().InTransaction());
}

TEST_F(Frame, CopyByNameFillsParametersOfTheSameNames)
{
    wms("create table copia (cod_item varchar(20), peso numeric(10,5), empresa varchar(5), "
        "quando timestamp)");
    job_tarefa t{w, 1};
    ASSERT_TRUE(t.verifica_conexoes()) << t.erro();
    // Field and parameter names differ in letter case, which the match between them must ignore.
    // cod_empresa has no parameter in the insert and has to be left out by name.
    auto origem = abre(t,
                       "select * from (values ('7', 1.5, '1', 9, timestamp '2024-02-29 10:11:12'),"
                       " ('8', null, '2', 9, null)) v(COD_ITEM, Peso, empresa, cod_empresa, quando)"
                       " order by 1");
    auto ins = t.nova_query_wms();
    ins->SQL.Add("insert into copia values (:Cod_Item, :PESO, :empresa, :quando)");
    integration::copia_por_nome copia{*origem, *ins, {"cod_empresa"}};
    // One copy object serves all rows, and a null in the source must arrive as a null, not as the
    // value of the row before.
    for (origem->First(); !origem->Eof(); origem->Next()) copia.executa();
    EXPECT_EQ(wms_valor("select string_agg(concat_ws('|', cod_item, coalesce(peso::text, 'null'),"
                        " empresa, coalesce(quando::text, 'null')), ';' order by cod_item) from copia"),
              "7|1.50000|1|2024-02-29 10:11:12;8|null|2|null");

    // a field that the statement has no parameter for fails the copy; the leaving-out is exact
    integration::copia_por_nome sem{*origem, *ins, {"COD_EMPRESA"}};
    // The loop above ended past the last row, so the cursor has to go back before another copy.
    origem->First();
    try {
        sem.executa();
        FAIL() << "copied a field without a parameter";
    } catch (const runtime::db::error& e) {
        EXPECT_STREQ(e.what(), "Parameter 'cod_empresa' not found");
    }
    // Still the two rows from before: the missing parameter stops the copy before anything is
    // inserted.
    EXPECT_EQ(wms_conta("select count(*) from copia"), 2);
}

TEST_F(Frame, IntegerLocateIsExact)
{
    job_tarefa t{w, 3};  // exact decimals here
    ASSERT_TRUE(t.verifica_conexoes()) << t.erro();
    // 5 and 5.000 are equal as numbers, and the first of them wins. 7.5 must not be found as 7 or
    // 8, nor the null as 0, and 2147483648 is one more than a signed 32-bit integer holds.
    auto q = abre(t, "select * from (values (1, 5::numeric), (2, 7.5), (3, 5.000), (4, null),"
                     " (5, 2147483648)) v(n, chave) order by n");
    q->Last();
    integration::localiza_inteiro l{*q, "CHAVE"};
    EXPECT_EQ(q->RecNo(), 5);  // building it leaves the cursor where it was
    const struct { std::int64_t chave; int linha; } casos[] = {
        {5, 1}, {2147483648LL, 5}, {7, 0}, {8, 0}, {0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        // Starting from row 4 makes a miss visible, as the cursor must still be there afterwards.
        q->RecNo(4);
        EXPECT_EQ(l.contem(c.chave), c.linha != 0);
        EXPECT_EQ(l.Locate(c.chave), c.linha != 0);
        EXPECT_EQ(q->RecNo(), c.linha ? c.linha : 4);
    }
}

TEST_F(Frame, EqualityFilterOnRowsAlreadyRead)
{
    job_tarefa t{w, 1};
    ASSERT_TRUE(t.verifica_conexoes()) << t.erro();
    auto q = abre(t,
                  "select n, cod::varchar(10) as cod, emp::varchar(5) as emp, status"
                  " from (values (1, 'A''B', '1', 3), (2, 'a''b', '1', 0), (3, 'A''B', '2', 1),"
                  " (4, 'A''B', '1', 2), (5, null, '1', 1), (6, 'A''B ', '01', 4)) v(n, cod, emp, status)"
                  " order by n",
                  true);
    // The field names come in one text separated by semicolons, blanks around them allowed, and
    // Filtra takes its values in the same order.
    integration::filtro_igualdade f{*q, "cod; emp"};
    const struct {
        value cod, emp;
        std::vector<int> linhas;
    } casos[] = {
        {"A'B", "1", {1, 4}},  // texts compared exactly: letter case counts
        {"a'b", "1", {2}},
        {"A'B", "2", {3}},
        {"A'B", "01", {6}},  // trailing blanks are gone when read
        {"A'B", "3", {}},
        {value(runtime::db::ftString, std::nullopt), "1", {}},  // null equals nothing
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cod.AsString() + "/" + c.emp.AsString());
        EXPECT_EQ(f.Filtra({c.cod, c.emp}), !c.linhas.empty());
        // linhas() gives row numbers counted from 1, as RecNo does, and is empty when nothing
        // matches.
        EXPECT_EQ(f.linhas(), c.linhas);
        if (!c.linhas.empty()) {
            EXPECT_EQ(q->RecNo(), c.linhas.front());
        }
    }
    // numbers by value
    integration::filtro_igualdade porNumero{*q, "status"};
    // The column holds integers and the value is a floating-point 1.0, yet rows 3 and 5 match.
    EXPECT_TRUE(porNumero.Filtra({value(1.0)}));
    EXPECT_EQ(porNumero.linhas(), (std::vector<int>{3, 5}));
    // Filtered again because the last case above matched nothing and left linhas() empty. Rows 1
    // and 4 have status 3 and 2, so the lowest is 2.
    f.Filtra({"A'B", "1"});
    EXPECT_EQ(integration::status_menor(*q, "status", f.linhas()), 2);
    // Without rows the result is 1000, above every status in this data.
    EXPECT_EQ(integration::status_menor(*q, "status", {}), 1000);
}

TEST_F(Frame, ExecutedQuantitiesCountANullAsNothingDone)
{
    job_tarefa t{w, 4};
    ASSERT_TRUE(t.verifica_conexoes()) << t.erro();
    auto q = abre(t, "select * from (values (1, 10.5, null::numeric), (2, 10.5, 4.25), (3, 3, 3))"
                     " v(n, qtde, qtde_exec) order by n");
    // A null executed quantity counts as 0 and leaves the whole 10.5 open; 10.5 - 4.25 gives 6.25,
    // and 3 - 3 gives 0.
    const struct { double wms, diferenca; } esperado[] = {{0, 10.5}, {4.25, 6.25}, {3, 0}};
    for (const auto& e : esperado) {
        auto r = integration::QuantidadesExecutadas(q->FieldByName("qtde"), q->FieldByName("qtde_exec"));
        EXPECT_DOUBLE_EQ(r.qtd_wms, e.wms);
        EXPECT_DOUBLE_EQ(r.qtd_diferenca, e.diferenca);
        q->Next();
    }
}

TEST(JobFrame, CutOffTextIsYearFirstToWholeSeconds)
{
    // The 999 milliseconds are dropped, not rounded up to 07:05:04, and single digits are padded
    // with a zero.
    EXPECT_EQ(integration::texto_corte(EncodeDateTime(2024, 2, 9, 7, 5, 3, 999)), "2024/02/09 07:05:03");
    EXPECT_EQ(integration::texto_corte(EncodeDateTime(1999, 12, 31, 23, 59, 59, 0)), "1999/12/31 23:59:59");
}
