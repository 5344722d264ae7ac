// MOV_ESTOQUE on the ERP and WMS test databases.
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/jobs_fixture.h"

namespace {

class MovEstoque : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // Companies 1 and 2 are served by the WMS, 3 is not. Warehouses of company 1: 100
        // (controlled, active), 101 (controlled, deactivated), 104 (controlled, 'N'), 102 (not
        // controlled); 200 of company 2 and 300 of company 3 are controlled.
        erp("insert into tab_empresa values (1), (2), (3);"
            "insert into tab_parametro_empresa values (291, 1, 'S'), (291, 2, 'S'), (291, 3, 'N');"
            "insert into tab_item (cod_item, des_item) values (10, 'Parafuso'), (20, 'Arruela');"
            "insert into tab_item_empresa (cod_item, cod_empresa, ind_controlado_wms, val_custo_unitario)"
            " values (10, 1, 'S', 12.34567), (10, 2, 'S', 5), (10, 3, 'S', 1), (20, 1, 'N', 2);"
            "insert into tab_almoxarifado values (100, 1, 'S', null), (101, 1, 'S', 'S'),"
            " (104, 1, 'S', 'N'), (102, 1, null, null), (200, 2, 'S', null), (300, 3, 'S', null);"
            "insert into tab_tipo_movimento_estoque values (1, 'E'), (2, 'S');"
            "insert into tab_movimento_estoque (cod_item, cod_empresa, cod_almoxarifado,"
            " dta_movimento, qtd_movimento_estoque, cod_tipo_movimento) values"
            " (10, 1, 100, current_date - 3, 50, 1),"
            " (10, 1, 100, current_date, 7.25, 2),"
            " (10, 1, 100, current_date + 1, 1000, 1),"  // not yet on the server's date
            " (10, 1, 101, current_date, 3, 1),"
            " (10, 1, 104, current_date, 1.23456, 1),"
            " (10, 2, 200, current_date - 1, 8, 1);");
    }

    void enfileira(int item, int almox)
    {
        erp("insert into tmp_wms_mov_estoque (cod_item, cod_almoxarifado) values (" +
            std::to_string(item) + ", " + std::to_string(almox) + ")");
    }
    std::string fila() const
    {
        return erp_valor("select coalesce(string_agg(cod_item || '/' || cod_almoxarifado, ' '"
                         " order by seq_wms_mov_estoque), '') from tmp_wms_mov_estoque");
    }
    std::string seqs_fila() const
    {
        return erp_valor("select coalesce(string_agg(seq_wms_mov_estoque::text, ','"
                         " order by seq_wms_mov_estoque), '') from tmp_wms_mov_estoque");
    }
    std::string qtde_wms(int empresa, int almox) const
    {
        return wms_valor("select qtde from v_wms_estoque where cod_item = '10' and empresa = '" +
                         std::to_string(empresa) + "' and cod_almox = '" + std::to_string(almox) + "'");
    }
    std::string saldo_erp(int empresa, int almox) const
    {
        return erp_valor("select cast(sp_obtem_saldo_item_qtde(" + std::to_string(empresa) + ", 10, " +
                         std::to_string(almox) + ", current_date, 'N') as numeric(14,7))");
    }
    void recusa_almoxarifados_101_e_104()
    {
        wms("create function recusa() returns trigger language plpgsql as $$"
            " begin if new.cod_almox in ('101', '104') then"
            " raise exception 'saldo recusado %', new.cod_almox; end if; return new; end $$;"
            "create trigger tg_recusa before insert or update on tb_wms_estoque"
            " for each row execute function recusa();");
    }
};

}  // namespace

TEST_F(MovEstoque, SendsTheBalanceOfEveryControlledRowAndLeavesTheOthersQueued)
{
    // A balance the WMS holds already is updated in place.
    wms("insert into v_wms_estoque values ('10', 'L9', 999, 1, 0, '2', '2', '200')");
    enfileira(10, 100);
    enfileira(10, 102);  // warehouse not controlled
    enfileira(20, 100);  // item not controlled in the company
    enfileira(10, 101);
    enfileira(10, 300);  // company not served
    enfileira(10, 104);
    enfileira(10, 200);
    enfileira(10, 100);  // a second row for a key the WMS did not hold before the run

    EXPECT_TRUE(w.IntegraMovEstoque());
    EXPECT_EQ(w.MensagemErroCad, "");
    EXPECT_EQ(w._sProcesso[0], "MOV_ESTOQUE");

    EXPECT_EQ(wms_valor("select string_agg(cod_item || '/' || coalesce(lote, '-') || '/' || tp_est ||"
                        " '/' || custo || '/' || empresa || '/' || cd || '/' || cod_almox, ' '"
                        " order by empresa, cod_almox) from v_wms_estoque"),
              "10//1/12.3457/1/1/100 10//2/12.3457/1/1/101 10//1/12.3457/1/1/104 10//1/5.0000/2/2/200");
    // The whole balance on the server's date, not the queued change.
    const struct { int empresa, almox; const char* saldo; } casos[] = {
        {1, 100, "42.7500000"}, {1, 101, "3.0000000"}, {1, 104, "1.2345600"}, {2, 200, "8.0000000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.almox);
        EXPECT_EQ(saldo_erp(c.empresa, c.almox), c.saldo);
        EXPECT_EQ(qtde_wms(c.empresa, c.almox), c.saldo);
    }
    EXPECT_EQ(fila(), "10/102 20/100 10/300");
}

TEST_F(MovEstoque, RowsNeverTakenDoNotCountTowardsTheBatch)
{
    erp("insert into tmp_wms_mov_estoque (seq_wms_mov_estoque, cod_item, cod_almoxarifado)"
        " values (1, 10, 102), (2, 20, 100);"
        "insert into tmp_wms_mov_estoque (seq_wms_mov_estoque, cod_item, cod_almoxarifado)"
        " select n, 10, 100 from generate_series(3, 503) n");

    // The read came back full: its last queue number might have had more rows, so it waits.
    ASSERT_TRUE(w.IntegraMovEstoque());
    EXPECT_EQ(seqs_fila(), "1,2,502,503");
    EXPECT_EQ(qtde_wms(1, 100), "42.7500000");
    w.FechaConexoes(1);

    ASSERT_TRUE(w.IntegraMovEstoque());
    EXPECT_EQ(seqs_fila(), "1,2");
    EXPECT_EQ(wms_conta("select count(*) from v_wms_estoque"), 1);
}

TEST_F(MovEstoque, FailedRowsAreReportedEachAndStayQueued)
{
    recusa_almoxarifados_101_e_104();
    enfileira(10, 100);
    enfileira(10, 101);
    enfileira(10, 200);
    enfileira(10, 104);

    EXPECT_FALSE(w.IntegraMovEstoque());
    EXPECT_EQ(w.MensagemErroCad,
              "Erro na integração do saldo de estoque. \r\nMensagem de erro: ERROR:  saldo recusado 101"
              "Erro na integração do saldo de estoque. \r\nMensagem de erro: ERROR:  saldo recusado 104");
    EXPECT_EQ(fila(), "10/101 10/104");
    EXPECT_EQ(wms_valor("select string_agg(cod_almox, ',' order by cod_almox) from v_wms_estoque"),
              "100,200");
    EXPECT_NO_THROW(w.FechaConexoes(1));

    // The next cycle sends them again.
    wms("drop trigger tg_recusa on tb_wms_estoque");
    w.MensagemErroCad.clear();
    EXPECT_TRUE(w.IntegraMovEstoque());
    EXPECT_EQ(fila(), "");
    EXPECT_EQ(qtde_wms(1, 101), "3.0000000");
    EXPECT_EQ(qtde_wms(1, 104), "1.2345600");
}

TEST_F(MovEstoque, EmptySelectionSendsNothingAndSucceeds)
{
    enfileira(10, 102);
    EXPECT_TRUE(w.IntegraMovEstoque());
    EXPECT_EQ(w.MensagemErroCad, "");
    EXPECT_EQ(fila(), "10/102");
    EXPECT_EQ(wms_conta("select count(*) from v_wms_estoque"), 0);
    EXPECT_NO_THROW(w.FechaConexoes(1));
}

TEST_F(MovEstoque, FailedPreparationSendsAndDeletesNothing)
{
    enfileira(10, 100);
    wms("drop view v_wms_estoque");

    EXPECT_FALSE(w.IntegraMovEstoque());
    EXPECT_EQ(w.MensagemErroCad,
              "Erro na integração do saldo de estoque. \r\n"
              "Mensagem de erro: ERROR:  relation \"v_wms_estoque\" does not exist");
    EXPECT_EQ(fila(), "10/100");
    EXPECT_NO_THROW(w.FechaConexoes(1));
}

namespace {

// Warehouse 100 in companies 1 to 501, all served: a queue row of an item controlled in several
// companies stands for one joined row per company. Each balance is item * 1000 + company, and
// every write of a balance into the WMS is recorded.
class MovEstoqueLimite : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // In the ERP a warehouse code is one per company, not one overall.
        erp("alter table tab_almoxarifado drop constraint tab_almoxarifado_pkey,"
            " add primary key (cod_almoxarifado, cod_empresa);"
            "insert into tab_empresa select n from generate_series(1, 501) n;"
            "insert into tab_parametro_empresa select 291, n, 'S' from generate_series(1, 501) n;"
            "insert into tab_almoxarifado select 100, n, 'S', null from generate_series(1, 501) n;"
            "insert into tab_tipo_movimento_estoque values (1, 'E');");
        wms("create table chegadas (cod_item text, empresa text, cod_almox text, qtde numeric);"
            "create function registra() returns trigger language plpgsql as $$"
            " begin insert into chegadas values (new.cod_item, new.empresa, new.cod_almox, new.qtde);"
            " return new; end $$;"
            "create trigger tg_registra after insert or update on tb_wms_estoque"
            " for each row execute function registra();");
    }

    // Items 1 to n, one queue row each in item order; item `largo` is controlled in companies
    // 1 to `empresas`, the others in company 1 only.
    void prepara(int n, int largo, int empresas)
    {
        const std::string N = std::to_string(n), L = std::to_string(largo);
        erp("insert into tab_item (cod_item, des_item) select i, 'Item ' || i"
            " from generate_series(1, " + N + ") i;"
            "insert into tab_item_empresa (cod_item, cod_empresa, ind_controlado_wms, val_custo_unitario)"
            " select i, 1, 'S', 1 from generate_series(1, " + N + ") i;"
            "insert into tab_item_empresa (cod_item, cod_empresa, ind_controlado_wms, val_custo_unitario)"
            " select " + L + ", e, 'S', 1 from generate_series(2, " + std::to_string(empresas) + ") e;"
            "insert into tab_movimento_estoque (cod_item, cod_empresa, cod_almoxarifado,"
            " dta_movimento, qtd_movimento_estoque, cod_tipo_movimento)"
            " select cod_item, cod_empresa, 100, current_date, cod_item * 1000 + cod_empresa, 1"
            " from tab_item_empresa;"
            "insert into tmp_wms_mov_estoque (cod_item, cod_almoxarifado)"
            " select i, 100 from generate_series(1, " + N + ") i order by i;");
    }

    int na_fila() const { return erp_conta("select count(*) from tmp_wms_mov_estoque"); }
    int saldos() const { return wms_conta("select count(*) from v_wms_estoque"); }
    // Balances written more than once, or with another value than the ERP's.
    int chegadas_erradas() const
    {
        return wms_conta("select count(*) from (select cod_item, empresa, cod_almox from chegadas"
                         " group by 1, 2, 3 having count(*) <> 1) r") +
               wms_conta("select count(*) from chegadas"
                         " where qtde <> cod_item::int * 1000 + empresa::int");
    }
};

}  // namespace

TEST_F(MovEstoqueLimite, EveryBalanceArrivesOnceWhenTheBoundFallsInsideAQueueRow)
{
    const struct caso {
        const char* nome;
        int fila, largo, empresas;        // queue rows; the item in several companies, and in how many
        int fila_apos_1, saldos_apos_1;   // after the first cycle
        int saldos;                       // after the second, the queue empty
        const char* largo_wms;            // the item's balances in companies 1 to 3 then
    } casos[] = {
        // 501 joined rows: the bound falls between the two companies of the 500th queue row.
        {"item 500 in two companies", 500, 500, 2, 1, 499, 501, "1=500001 2=500002"},
        // Rows 499 to 501 are item 499's; the bound cuts them after the first.
        {"item 499 in three companies", 600, 499, 3, 102, 498, 602, "1=499001 2=499002 3=499003"},
        // Alone in the full read, the queue row is read whole.
        {"item 1 in 501 companies", 3, 1, 501, 2, 501, 503, "1=1001 2=1002 3=1003"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        erp("delete from tmp_wms_mov_estoque; delete from tab_movimento_estoque;"
            " delete from tab_item_empresa; delete from tab_item");
        wms("delete from tb_wms_estoque; delete from chegadas");
        prepara(c.fila, c.largo, c.empresas);

        ASSERT_TRUE(w.IntegraMovEstoque()) << w.MensagemErroCad;
        EXPECT_EQ(na_fila(), c.fila_apos_1);
        EXPECT_EQ(saldos(), c.saldos_apos_1);
        w.FechaConexoes(1);

        ASSERT_TRUE(w.IntegraMovEstoque()) << w.MensagemErroCad;
        EXPECT_EQ(na_fila(), 0);
        EXPECT_EQ(saldos(), c.saldos);
        EXPECT_EQ(chegadas_erradas(), 0);
        EXPECT_EQ(wms_conta("select count(*) from chegadas"), c.saldos);
        EXPECT_EQ(wms_valor("select string_agg(empresa || '=' || qtde::int, ' ' order by empresa::int)"
                            " from v_wms_estoque where cod_item = '" + std::to_string(c.largo) +
                            "' and empresa::int <= 3"),
                  c.largo_wms);
        w.FechaConexoes(1);
    }
}
