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

    ASSERT_TRUE(w.IntegraMovEstoque());
    EXPECT_EQ(seqs_fila(), "1,2,503");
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
