// The master-data jobs CAD_ITEM and CAD_TRANSPORTE on the ERP and WMS test databases.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/db/connection.h"
#include "runtime/db/query.h"
#include "runtime/text.h"
#include "tests/integration/jobs_fixture.h"

namespace {

// Runs the item and carrier jobs on seeded ERP and WMS databases and compares the rows that reach
// the WMS, what stays in the ERP queue, the log and the error text. The item job works through a
// queue up to a cut-off taken from the fixed clock and then deletes the rows it covered; the
// carrier job has no queue and sends every carrier with a city and state to each served company on
// every run. The fixtures seed in SetUp, so a test adds only its queue rows, triggers or deletions
// before it starts the job. The counter here resumes after each match, so trecho must not be
// empty.
int conta(const std::string& texto, const std::string& trecho)
{
    int n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size())) ++n;
    return n;
}

// Each job puts its own heading before the database's message, and the failure tests compare the
// two joined.
const std::string falha_itens = "Falha ao atualizar os dados dos itens na integração.\r\nMensagem de erro: ";
const std::string falha_transportadoras =
    "Falha ao atualizar os dados das transportadoras na integração.\r\nMensagem de erro: ";

// Companies 1 and 2 are served; 3 (null parameter), 4 ("N") and 5 (no parameter) are not.
const char* const empresas = R"(
    insert into tab_empresa values (1), (2), (3), (4), (5);
    insert into tab_parametro_empresa values (291, 1, 'S'), (291, 2, 'S'), (291, 3, null),
      (291, 4, 'N'), (290, 5, 'S');
)";

// Each item stands for one reason to be sent or passed over: 40 is inactive, 45 has a unit that
// does not exist, 50 has a null WMS flag and 80 belongs to a company that is not served. The WMS
// starts with item 20 for company 1, which must be updated, and item 30 for company 2, which must
// not be mistaken for company 1's.
class CadItem : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        relogio(2024, 5, 10, 12, 0, 0);  // cut-off "2024/05/10 12:00:00"
        erp(empresas);
        // Some values are too long on purpose: the name of item 10 has 7 x 19 = 133 characters,
        // its subgroup 27, and the unit CAIXA12 must arrive as CAIXA.
        erp(R"(
            insert into tab_unidade values (1, 'UN', 1), (2, 'CAIXA12', 12.5);
            insert into tab_subgrupo_item values (1, 'PARAFUSOS SEXTAVADOS LONGOS'), (2, 'PORCAS');
            insert into tab_item (cod_item, des_item, cod_unidade, cod_subgrupo_item, qtd_peso_bruto)
            values (10, repeat('Parafuso sextavado ', 7), 1, 1, null),
                   (20, 'Porca M8', 2, 2, 0.12345),
                   (30, 'Arruela', 1, 2, 1),
                   (40, 'Inativo', 1, 2, 1),
                   (45, 'Sem unidade', 99, 2, 1),
                   (50, 'Fora do WMS', 1, 2, 1),
                   (60, 'No mesmo segundo', 1, 2, 1),
                   (70, 'Depois do corte', 1, 2, 1),
                   (80, 'Empresa sem WMS', 1, 2, 1),
                   (90, 'Da empresa 2', 1, 2, 2),
                   (91, 'Outro da empresa 2', 1, 2, 2);
            insert into tab_item_empresa (cod_item, cod_empresa, ind_item_ativo, ind_controlado_wms)
            values (10, 1, 'S', 'S'), (20, 1, 'S', 'S'), (30, 1, 'S', 'S'), (40, 1, 'N', 'S'),
                   (45, 1, 'S', 'S'), (50, 1, 'S', null), (60, 1, 'S', 'S'), (70, 1, 'S', 'S'),
                   (80, 3, 'S', 'S'), (90, 2, 'S', 'S'), (91, 2, 'S', 'S');
        )");
        // Every column of item 20 apart from the key differs from what the job should write, so a
        // column left out of the update shows up in the comparison.
        wms(R"(
            insert into tb_wms_item values
              ('20', 'velho', 'velho', 'X', 9, 9, 'S', 'S', 'S', 'I', 9, 9, 9, 9, 'S', 9, 9, 'S', 9, '1'),
              ('30', 'Arruela da 2', null, 'UN', 1, 1, 'N', 'N', 'N', 'A', 0, 0, 0, 0, 'N', 0, 0, 'N', 0, '2');
        )");
    }

    // Inserts a plain row each time, so the same item can be queued twice; quando is parsed by the
    // database and may carry fractions of a second.
    void fila(int item, int empresa, const std::string& quando)
    {
        erp("insert into tab_wms_item (cod_item, cod_empresa, dta_registro) values (" +
            std::to_string(item) + ", " + std::to_string(empresa) + ", '" + quando + "')");
    }
    // The codes are text in the WMS; the cast sorts them as numbers. No rows give an empty string,
    // not a null.
    std::string wms_itens(const std::string& empresa)
    {
        return wms_valor("select coalesce(string_agg(cod_item, ',' order by cod_item::int), '') "
                         "from v_wms_item where empresa = '" + empresa + "'");
    }
    // One item/company pair for each queue row, so a duplicate left behind would appear twice.
    std::string fila_restante()
    {
        return erp_valor("select coalesce(string_agg(cod_item || '/' || cod_empresa, ',' "
                         "order by cod_item, cod_empresa), '') from tab_wms_item");
    }
    // concat_ws skips nulls together with their separator, so a null column makes the line one
    // field shorter: item 30 of company 2 has no referencia and reads "30|Arruela da 2|UN|...".
    std::string linha_wms(const std::string& item, const std::string& empresa)
    {
        return wms_valor("select concat_ws('|', cod_item, desc_tecnica, referencia, um, peso, qtde_emb,"
                         " contr_validade, contr_serie, contr_lote, situacao, cubagem, qtde_lastro, lastro,"
                         " qtde_palete, inspecao, perc_tol_mais, perc_tol_menos, sep_qtde_variavel,"
                         " dias_validade, empresa) from v_wms_item where cod_item = '" + item +
                         "' and empresa = '" + empresa + "'");
    }
};

}  // namespace

TEST_F(CadItem, WithoutAServedCompanyOnlyTheCompaniesAreRead)
{
    // What remains is a null for company 3, an "N" for company 4 and another parameter for company
    // 5, none of which counts as served.
    erp("delete from tab_parametro_empresa where val_parametro = 'S' and cod_parametro = 291");
    // any statement besides the companies query would fail on these
    erp("drop table tab_wms_item");
    wms("drop view v_wms_item");
    EXPECT_TRUE(w.IntegraCadItem()) << w.MensagemErroCad;
    EXPECT_EQ(w.MensagemErroCad, "");
    // The process name is set even when there is no company to work for.
    EXPECT_EQ(w._sProcesso[0], "CAD_ITEM");
}

TEST_F(CadItem, SendsTheQueueUpToTheCutOffAndDeletesIt)
{
    fila(10, 1, "2024-05-10 11:00:00");
    fila(10, 1, "2024-05-10 11:30:00");  // queued twice, sent once
    fila(20, 1, "2024-05-01 08:00:00");
    fila(30, 1, "2024-05-10 11:00:00");
    fila(40, 1, "2024-05-10 11:00:00");
    fila(45, 1, "2024-05-10 11:00:00");
    fila(50, 1, "2024-05-10 11:00:00");
    fila(60, 1, "2024-05-10 12:00:00.700");  // the cut-off's own second
    fila(70, 1, "2024-05-10 12:00:01");      // later: the next run's
    fila(80, 3, "2024-05-10 11:00:00");      // company not served
    fila(90, 2, "2024-05-10 11:00:00");

    ASSERT_TRUE(w.IntegraCadItem()) << w.MensagemErroCad;
    EXPECT_EQ(w.MensagemErroCad, "");
    EXPECT_EQ(wms_itens("1"), "10,20,30,60");
    EXPECT_EQ(wms_itens("2"), "30,90");
    // The rows of 40, 45 and 50 are gone although nothing was sent for them: deletion goes by
    // company and cut-off, not by whether the item qualified. Otherwise they would be read again
    // on every run.
    EXPECT_EQ(fila_restante(), "70/1,80/3");

    // Item 10 keeps five whole repeats and "Paraf", 5 x 19 + 5 = 100 characters. The packing
    // quantity comes from the unit, 12.5 for item 20, and the columns the ERP seed has no value
    // for get fixed defaults.
    const struct { const char* item; const char* empresa; std::string linha; } linhas[] = {
        // description cut to 100, subgroup to 20, no weight as 0
        {"10", "1",
         "10|" + std::string("Parafuso sextavado Parafuso sextavado Parafuso sextavado Parafuso sextavado "
                             "Parafuso sextavado Paraf") +
             "|PARAFUSOS SEXTAVADOS|UN|0.00000|1.0000|N|N|N|A|0.000000|0|0|0|N|0|0|N|0|1"},
        // updated in every column but the key
        {"20", "1", "20|Porca M8|PORCAS|CAIXA|0.12345|12.5000|N|N|N|A|0.000000|0|0|0|N|0|0|N|0|1"},
        // held for company 2 only: inserted for 1, the other left alone
        {"30", "1", "30|Arruela|PORCAS|UN|1.00000|1.0000|N|N|N|A|0.000000|0|0|0|N|0|0|N|0|1"},
        {"30", "2", "30|Arruela da 2|UN|1.00000|1.0000|N|N|N|A|0.000000|0|0|0|N|0|0|N|0|2"},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(std::string(l.item) + "/" + l.empresa);
        EXPECT_EQ(linha_wms(l.item, l.empresa), l.linha);
    }

    // the next run takes the later row
    relogio(2024, 5, 10, 12, 5, 0);
    ASSERT_TRUE(w.IntegraCadItem()) << w.MensagemErroCad;
    EXPECT_EQ(wms_itens("1"), "10,20,30,60,70");
    // Item 80 stays however far the clock moves, because its company is not served.
    EXPECT_EQ(fila_restante(), "80/3");
}

TEST_F(CadItem, FailureAtTheSecondCompanyKeepsTheFirstOnesWork)
{
    fila(10, 1, "2024-05-10 11:00:00");
    fila(90, 2, "2024-05-10 11:00:00");
    fila(91, 2, "2024-05-10 11:00:00");
    // Refuses only item 91. Since 90 comes before it, the run fails with one item of company 2
    // already written and one not.
    wms(R"(
        create function recusa() returns trigger language plpgsql as $$
        begin
          if new.cod_item = '91' then raise exception 'item % recusado', new.cod_item; end if;
          return new;
        end $$;
        create trigger recusa before insert on tb_wms_item for each row execute function recusa();
    )");

    EXPECT_FALSE(w.IntegraCadItem());
    EXPECT_EQ(w.MensagemErroCad, falha_itens + "ERROR:  item 91 recusado");
    EXPECT_EQ(wms_itens("1"), "10,20");
    EXPECT_EQ(wms_itens("2"), "30,90");  // committed item by item
    // Company 1 was finished, so its queue row is gone. Both rows of company 2 stay, even that of
    // 90, which is already in the WMS: the queue is cleared for a company only once all its items
    // are through.
    EXPECT_EQ(fila_restante(), "90/2,91/2");
    // A failed run must not leave a transaction open on either side.
    EXPECT_FALSE(w.conTorvik.InTransaction());
    EXPECT_FALSE(w.conWMS.InTransaction());
}

TEST_F(CadItem, QueueRowCommittedWhileTheRunWritesWaitsForTheNextRun)
{
    fila(10, 1, "2024-05-10 11:00:00");
    // The WMS write of item 10 waits on a lock the test holds; meanwhile the ERP queues item 20
    // with a time before the cut-off.
    wms(R"(
        create function espera() returns trigger language plpgsql as $$
        begin
          perform pg_advisory_lock(4242);
          perform pg_advisory_unlock(4242);
          return new;
        end $$;
        create trigger espera before insert on tb_wms_item for each row execute function espera();
    )");
    // Advisory locks belong to a session, and a session never waits for its own. The test
    // therefore needs a second connection to the same WMS database to hold the job back.
    const auto s = wms_db.settings();
    runtime::db::connection trava{{s.host, s.port, s.database, s.user, s.password, "trava", "UTF8"}};
    trava.Open();
    // Every statement goes through trava, because only the session that took the lock can release
    // it.
    auto sql = [&](const std::string& texto) {
        runtime::db::query q{trava};
        q.SQL.Add(texto);
        q.Open();
        return q.Fields(0).AsString();
    };
    sql("select pg_advisory_lock(4242)::text");

    bool resultado = false;
    // The job gets its own thread because it blocks in the WMS write until the test lets go;
    // resultado is read only after the join.
    std::thread job([&] { resultado = w.IntegraCadItem(); });
    bool esperando = false;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // A lock request not yet granted shows that the job has read its queue and is stopped at item
    // 10. The filter on the database ignores locks of other databases on the same server, and the
    // deadline keeps a job that never gets there from hanging the test.
    while (!esperando && std::chrono::steady_clock::now() < limite) {
        esperando = sql("select count(*) from pg_locks where locktype = 'advisory' and not granted"
                       " and database = (select oid from pg_database where datname = current_database())") == "1";
        if (!esperando) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // 11:59:59 lies before the cut-off, so the time alone would let the row in; only the moment of
    // its commit keeps it out.
    if (esperando) fila(20, 1, "2024-05-10 11:59:59");
    // Unlock and join come before any ASSERT. A failed ASSERT leaves the function, and destroying
    // a thread that is still joinable ends the whole program; joining without the unlock would
    // wait forever.
    sql("select pg_advisory_unlock(4242)::text");
    job.join();
    ASSERT_TRUE(esperando) << "the job never reached the WMS write";

    ASSERT_TRUE(resultado) << w.MensagemErroCad;
    EXPECT_EQ(wms_itens("1"), "10,20");  // 20 was in the WMS already
    EXPECT_EQ(linha_wms("20", "1").substr(0, 8), "20|velho");  // not sent in this run
    // A delete by cut-off alone would match this row as well and lose the change, since item 20
    // was never sent. The run may delete only what it has read.
    EXPECT_EQ(fila_restante(), "20/1");

    w.FechaConexoes(1);
    ASSERT_TRUE(w.IntegraCadItem()) << w.MensagemErroCad;
    EXPECT_EQ(linha_wms("20", "1").substr(0, 11), "20|Porca M8");
    EXPECT_EQ(fila_restante(), "");
}

namespace {

// T'01 carries an apostrophe in code and name, so unescaped text would break the SQL, and T02 is
// mostly null. P03 is no carrier, T04 has no city and the city of T05 points to a state that does
// not exist, so these three must not arrive.
class CadTransporte : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        relogio(2024, 5, 10, 12, 0, 0);
        erp(empresas);
        erp(R"(
            insert into tab_estado values (1, 'SC'), (2, 'PR');
            insert into tab_cidade values (1, 'Joinville', 1), (2, 'Curitiba', 2), (3, 'Sem estado', 9);
            insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, num_ie_rg, des_logradouro,
                                    nom_bairro, num_cep, cod_cidade, ind_transportadora)
            values ('T''01', 'Transportes D''Ávila', '12345678000199', '123', 'Rua A, 1',
                    repeat('Bairro ', 8), '89200-000', 1, 'S'),
                   ('T02', 'Rápido Sul', null, null, null, null, null, 2, 'S'),
                   ('P03', 'Cliente', null, null, null, null, null, 1, 'N'),
                   ('T04', 'Sem cidade', null, null, null, null, null, null, 'S'),
                   ('T05', 'Cidade sem estado', null, null, null, null, null, 3, 'S');
        )");
        // The trigger counts updated rows, which tells an update from an insert and shows updates
        // that change nothing. Company 2 starts with t'01, which differs from T'01 only in letter
        // case.
        wms(R"(
            insert into tb_wms_transportadora values
              ('T''01', 'velho', 'velho', 'velho', 'velho', 'velho', 'velho', 'XX', 'velho', '1'),
              ('t''01', 'outro código', null, null, null, null, null, null, null, '2');
            create table atualizacoes (n integer);
            insert into atualizacoes values (0);
            create function conta() returns trigger language plpgsql as $$
            begin update atualizacoes set n = n + 1; return new; end $$;
            create trigger conta before update on tb_wms_transportadora
              for each row execute function conta();
        )");
    }

    // Nulls drop out with their separators, so T02 reads "T02|Rápido Sul|Curitiba|PR|1", without
    // the four empty columns.
    std::string wms_linhas()
    {
        return wms_valor("select string_agg(concat_ws('|', cod_transp, descricao, cnpj, inscr_est, endereco,"
                         " bairro, cidade, uf, cep, empresa), ';' order by cod_transp, empresa)"
                         " from v_wms_transportadoras");
    }
    // The file name carries the day of the fixed clock, so this finds the log only while relogio
    // stays on 10 May 2024. It is read as bytes to keep the line ends as written.
    std::string log()
    {
        return runtime::read_file_bytes(folder / "Log" / "Integracao_Cad_Torvik_WMS_10_05_2024.log");
    }
};

}  // namespace

TEST_F(CadTransporte, SendsEveryCarrierToEveryServedCompany)
{
    ASSERT_TRUE(w.IntegraCadTransportadora()) << w.MensagemErroCad;
    EXPECT_EQ(w._sProcesso[0], "CAD_TRANSPORTE");
    // The district is cut to 40 characters: five times "Bairro " is 35, and "Bairr" makes up the
    // rest.
    const std::string tdavila = "Transportes D'Ávila|12345678000199|123|Rua A, 1|"
                                "Bairro Bairro Bairro Bairro Bairro Bairr|Joinville|SC|89200-000|";
    // T'01 is inserted for company 2 beside t'01, which stays untouched: codes are matched with
    // letter case.
    const std::string esperado = "T'01|" + tdavila + "1;T'01|" + tdavila + "2;T02|Rápido Sul|Curitiba|PR|1;"
                                 "T02|Rápido Sul|Curitiba|PR|2;t'01|outro código|2";
    EXPECT_EQ(wms_linhas(), esperado);
    EXPECT_EQ(wms_valor("select n from atualizacoes"), "1");  // T'01 of company 1

    // one log line per carrier and company, on every run
    const std::string l = log();
    EXPECT_EQ(conta(l, "Transportadora T'01 10/05/2024 12:00:00\r\n"), 2) << l;
    EXPECT_EQ(conta(l, "Transportadora T02 10/05/2024 12:00:00\r\n"), 2) << l;
    // Two carriers times two companies; the three people passed over leave no line.
    EXPECT_EQ(conta(l, "Transportadora "), 4) << l;

    // unchanged carriers are updated all the same; nothing is deleted
    erp("update tab_pessoa set ind_transportadora = 'N' where cod_pessoa = 'T02'");
    ASSERT_TRUE(w.IntegraCadTransportadora()) << w.MensagemErroCad;
    EXPECT_EQ(wms_linhas(), esperado);
    // T'01 now exists for both companies, so the second run adds two updates to the first one's
    // single update. T02 is no longer a carrier and gets none, yet its rows stay.
    EXPECT_EQ(wms_valor("select n from atualizacoes"), "3");
    EXPECT_EQ(conta(log(), "Transportadora "), 6);
}

TEST_F(CadTransporte, WithoutAServedCompanyNothingIsWritten)
{
    erp("delete from tab_parametro_empresa where cod_parametro = 291");
    ASSERT_TRUE(w.IntegraCadTransportadora()) << w.MensagemErroCad;
    // Only the two seeded rows, so no carrier was inserted.
    EXPECT_EQ(wms_conta("select count(*) from v_wms_transportadoras"), 2);
    EXPECT_EQ(wms_valor("select n from atualizacoes"), "0");
}

TEST_F(CadTransporte, FailureEndsTheRunAndKeepsWhatWasCommitted)
{
    wms(R"(
        create function recusa() returns trigger language plpgsql as $$
        begin
          if new.cod_transp = 'T02' then raise exception 'transportadora recusada'; end if;
          return new;
        end $$;
        create trigger recusa before insert on tb_wms_transportadora
          for each row execute function recusa();
    )");
    EXPECT_FALSE(w.IntegraCadTransportadora());
    EXPECT_EQ(w.MensagemErroCad, falha_transportadoras + "ERROR:  transportadora recusada");
    // T'01 reached company 2 before T02 failed for company 1, which shows the order of the run:
    // carrier by carrier, and within each one company by company.
    EXPECT_EQ(wms_valor("select string_agg(cod_transp || '/' || empresa, ',' order by cod_transp, empresa)"
                        " from v_wms_transportadoras"),
              "T'01/1,T'01/2,t'01/2");
    EXPECT_FALSE(w.conTorvik.InTransaction());
    EXPECT_FALSE(w.conWMS.InTransaction());
}
