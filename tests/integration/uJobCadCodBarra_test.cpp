// CAD_COD_BARRA on the ERP and WMS test databases.
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/jobs_fixture.h"

namespace {

class CadCodBarra : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // Companies 1 and 2 are served by the WMS, 3 is not.
        erp("insert into tab_empresa values (1), (2), (3);"
            "insert into tab_parametro_empresa values (291, 1, 'S'), (291, 2, 'S'), (291, 3, 'N');"
            "insert into tab_item (cod_item, des_item, cod_barra) values"
            " (10, 'Parafuso', '7891000100'), (15, 'Porca', '7891000150'),"
            " (20, 'Arruela', '7891000200'), (30, 'Prego', '7891000300');"
            // 10: controlled in both served companies and in 3; 15: in 1; 20: only in the
            // unserved company; 30: not controlled anywhere ('N' or null).
            "insert into tab_item_empresa (cod_item, cod_empresa, ind_controlado_wms) values"
            " (10, 1, 'S'), (10, 2, 'S'), (10, 3, 'S'), (15, 1, 'S'),"
            " (20, 1, 'N'), (20, 3, 'S'), (30, 1, null), (30, 2, 'N');");
    }

    void enfileira(int item) { erp("insert into tab_wms_item_cod_barra (cod_item) values (" + std::to_string(item) + ")"); }
    int fila() const { return erp_conta("select count(*) from tab_wms_item_cod_barra"); }
    // The WMS rows as "item/company/code/type/units" in key order.
    std::string linhas_wms() const
    {
        return wms_valor(
            "select coalesce(string_agg(cod_item || '/' || empresa || '/' || coalesce(cod_barra, '-') ||"
            " '/' || tipo || '/' || qtde_unid_emb, ' ' order by cod_item, empresa, cod_barra), '')"
            " from v_wms_codbarras");
    }
};

}  // namespace

TEST_F(CadCodBarra, SendsOneRowPerServedControllingCompanyAndDeletesTheBatch)
{
    enfileira(10);
    enfileira(10);
    enfileira(20);
    enfileira(30);

    EXPECT_TRUE(w.IntegraCadCodBarra());
    EXPECT_EQ(w.MensagemErroCad, "");
    EXPECT_EQ(w._sProcesso[0], "CAD_COD_BARRA");
    EXPECT_EQ(linhas_wms(), "10/1/7891000100/1/1.0000 10/2/7891000100/1/1.0000");
    // Items 20 and 30 sent nothing, and their queue rows went with the batch.
    EXPECT_EQ(fila(), 0);
}

TEST_F(CadCodBarra, NewCodeAddsARowAndAKnownCodeUpdatesEveryRowOfItemAndCompany)
{
    enfileira(15);
    ASSERT_TRUE(w.IntegraCadCodBarra());
    w.FechaConexoes(1);

    // A new code is looked for, not found, and inserted beside the old one.
    erp("update tab_item set cod_barra = '7899999999' where cod_item = 15");
    enfileira(15);
    ASSERT_TRUE(w.IntegraCadCodBarra());
    w.FechaConexoes(1);
    EXPECT_EQ(linhas_wms(), "15/1/7891000150/1/1.0000 15/1/7899999999/1/1.0000");

    // The same code again is found; its update covers the item's rows in that company.
    wms("update tb_wms_codbarras set qtde_unid_emb = 6");
    enfileira(15);
    ASSERT_TRUE(w.IntegraCadCodBarra());
    EXPECT_EQ(linhas_wms(), "15/1/7899999999/1/1.0000 15/1/7899999999/1/1.0000");
    EXPECT_EQ(fila(), 0);
}

TEST_F(CadCodBarra, ItemWithoutABarCodeQueuedTwiceLeavesOneRow)
{
    erp("update tab_item set cod_barra = null where cod_item = 15");
    enfileira(15);
    ASSERT_TRUE(w.IntegraCadCodBarra()) << w.MensagemErroCad;
    w.FechaConexoes(1);
    enfileira(15);
    ASSERT_TRUE(w.IntegraCadCodBarra()) << w.MensagemErroCad;
    EXPECT_EQ(linhas_wms(), "15/1/-/1/1.0000");
    EXPECT_EQ(fila(), 0);
}

TEST_F(CadCodBarra, TakesTheFiveHundredLowestQueueNumbers)
{
    // Numbers given out of order, so that only the ordering picks the batch.
    erp("insert into tab_wms_item_cod_barra (seq_wms_item_cod_barra, cod_item)"
        " select n, case when n % 2 = 0 then 10 else 15 end"
        " from (select generate_series(1, 501) as n order by random()) s");

    ASSERT_TRUE(w.IntegraCadCodBarra());
    EXPECT_EQ(erp_valor("select string_agg(seq_wms_item_cod_barra::text, ',') from tab_wms_item_cod_barra"), "501");
    EXPECT_EQ(linhas_wms(), "10/1/7891000100/1/1.0000 10/2/7891000100/1/1.0000 15/1/7891000150/1/1.0000");
    w.FechaConexoes(1);

    ASSERT_TRUE(w.IntegraCadCodBarra());
    EXPECT_EQ(fila(), 0);
    EXPECT_EQ(wms_conta("select count(*) from v_wms_codbarras"), 3);
}

TEST_F(CadCodBarra, EmptyQueueRunsOnlyTheBatchQuery)
{
    // Any other statement of the job would fail on these.
    erp("alter table tab_item rename to tab_item_fora");
    wms("drop view v_wms_codbarras");

    EXPECT_TRUE(w.IntegraCadCodBarra());
    EXPECT_EQ(w.MensagemErroCad, "");
    EXPECT_EQ(w._sProcesso[0], "CAD_COD_BARRA");
    EXPECT_NO_THROW(w.FechaConexoes(1));
}

TEST_F(CadCodBarra, FailingRowRollsBackAndKeepsTheWholeBatch)
{
    wms("create function recusa() returns trigger language plpgsql as $$"
        " begin if new.cod_item = '15' then raise exception 'codigo recusado %', new.cod_barra;"
        " end if; return new; end $$;"
        "create trigger tg_recusa before insert or update on tb_wms_codbarras"
        " for each row execute function recusa();");
    erp("insert into tab_item_empresa (cod_item, cod_empresa, ind_controlado_wms) values (20, 2, 'S')");
    enfileira(20);
    enfileira(15);
    enfileira(10);

    EXPECT_FALSE(w.IntegraCadCodBarra());
    EXPECT_EQ(w.MensagemErroCad,
              "Erro na integração do código de barra.\r\n"
              "Mensagem de erro: ERROR:  codigo recusado 7891000150");
    EXPECT_FALSE(w.conTorvik.InTransaction());
    EXPECT_FALSE(w.conWMS.InTransaction());
    // Rows go in item order: 10 was committed before 15 failed, 20 never came.
    EXPECT_EQ(linhas_wms(), "10/1/7891000100/1/1.0000 10/2/7891000100/1/1.0000");
    EXPECT_EQ(fila(), 3);
    EXPECT_NO_THROW(w.FechaConexoes(1));

    // The next run takes the same rows again.
    wms("drop trigger tg_recusa on tb_wms_codbarras");
    EXPECT_TRUE(w.IntegraCadCodBarra());
    EXPECT_EQ(fila(), 0);
    EXPECT_EQ(wms_conta("select count(*) from v_wms_codbarras"), 4);
}

TEST_F(CadCodBarra, FailedPreparationLeavesNoAbortedTransactionBehind)
{
    enfileira(10);
    erp("drop table tab_item_empresa");

    EXPECT_FALSE(w.IntegraCadCodBarra());
    EXPECT_EQ(w.MensagemErroCad,
              "Erro na integração do código de barra.\r\n"
              "Mensagem de erro: ERROR:  relation \"tab_item_empresa\" does not exist");
    EXPECT_EQ(fila(), 1);
    // The cycle commits the pair next; an aborted transaction would make that fail too.
    EXPECT_NO_THROW(w.FechaConexoes(1));
}
