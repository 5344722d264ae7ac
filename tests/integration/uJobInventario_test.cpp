// MOV_INVENTARIO on the ERP and WMS test databases.
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/jobs_fixture.h"

namespace {

// Exercises IntegraInventario both ways between the two databases: counting rows go out to
// tb_wms_inventario, and statuses and counted quantities come back. Each test starts from the same
// four inventories, of which 10 is the one that moves. Tests of the return path fill the WMS table
// by hand with conta_wms, run the job, then read the ERP side through situacao and contagens.
class Inventario : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // Item 200 has a zero balance and a null cost, and is inserted before 100, so a row with
        // nothing in stock must still be sent. Inventories 12 and 13 have counting rows too, but
        // their status, '3' or null, must keep them out.
        erp("insert into tab_inventario_estoque values"
            " (10, '1', '2024-03-01', 1, 3),"
            " (11, '2', '2024-03-02', 1, 3),"   // no counting rows
            " (12, '3', '2024-03-02', 1, 3),"   // counted already
            " (13, null, '2024-03-02', 1, 3);"
            "insert into tab_contagem_inventario (seq_inventario, cod_item, qtd_saldo_sistema,"
            " val_custo_medio) values (10, 200, 0, null), (10, 100, 5.5, 2.25),"
            " (12, 100, 1, 1), (13, 100, 1, 1);");
    }

    std::string situacao(int seq) const
    {
        return erp_valor("select ind_status_wms from tab_inventario_estoque where seq_inventario = " +
                         std::to_string(seq));
    }
    // qtd_contagem_1|qtd_contagem_aceita|qtd_wms of one counting row, nulls as "-".
    std::string contagens(int seq, int item) const
    {
        // The coalesce keeps a null apart from a counted zero ("-" against "0.0000"); without it
        // one null would turn the whole concatenation into null.
        return erp_valor("select coalesce(qtd_contagem_1::text, '-') || '|' ||"
                         " coalesce(qtd_contagem_aceita::text, '-') || '|' || coalesce(qtd_wms::text, '-')"
                         " from tab_contagem_inventario where seq_inventario = " + std::to_string(seq) +
                         " and cod_item = " + std::to_string(item));
    }
    // status and qtde are pasted in as SQL text, so "null" gives a real null. item is quoted and
    // may be a code that is no number.
    void conta_wms(int seq, const std::string& item, const std::string& status,
                   const std::string& qtde) const
    {
        wms("insert into tb_wms_inventario (num_inventario, cod_item, status, qtde_wms) values (" +
            std::to_string(seq) + ", '" + item + "', " + status + ", " + qtde + ")");
    }
};

TEST_F(Inventario, NewInventorySendsEveryCountingRowWithItsStatus)
{
    ASSERT_TRUE(w.IntegraInventario()) << w.MensagemErroMov;

    EXPECT_EQ(w.MensagemErroMov, "");
    EXPECT_EQ(w._sProcesso[1], "MOV_INVENTARIO");
    // There is no where clause, so the expected text also proves that inventories 11, 12 and 13
    // sent nothing.
    EXPECT_EQ(wms_valor("select string_agg(num_inventario || '|' || cod_item || '|' ||"
                        " coalesce(lote, '-') || '|' || qtde_erp || '|' || coalesce(qtde_wms::text, '-') || '|' ||"
                        " status || '|' || coalesce(custo::text, '-') || '|' || data || '|' || empresa || '|' ||"
                        " cd || '|' || cod_almox || '|' || (data_alteracao is not null), ',' order by cod_item)"
                        " from tb_wms_inventario"),
              "10|100|-|5.5000|-|1|2.2500|2024-03-01 00:00:00|1|1|3|true,"
              "10|200|-|0.0000|-|1|-|2024-03-01 00:00:00|1|1|3|true");
    EXPECT_EQ(situacao(10), "1");
    EXPECT_EQ(situacao(11), "2");

    // Sent: from now on only followed, with the lowest WMS status written back.
    ASSERT_TRUE(w.IntegraInventario()) << w.MensagemErroMov;
    // Still two rows: an inventory already present in the WMS is not inserted again.
    EXPECT_EQ(wms_conta("select count(*) from tb_wms_inventario"), 2);
    EXPECT_EQ(situacao(10), "1");
    EXPECT_EQ(contagens(10, 100), "-|-|-");
}

TEST_F(Inventario, StatusIsTheLowestAndQuantitiesComeBackOnlyAtThree)
{
    // Each case gives the WMS status of items 100 and 200, then the expected ERP status and
    // quantities. With 3 and 2 the lowest is 2, so even item 100, already at 3, gets no quantity
    // yet.
    const struct { const char* caso; const char* status100; const char* status200; const char* situacao;
                   const char* item100; const char* item200; } casos[] = {
        {"partly counted", "3", "2", "2", "-|-|-", "-|-|-"},
        {"counted", "3", "3", "3", "4.2500|4.2500|4.2500", "0.0000|0.0000|0.0000"},
        {"reopened", "1", "3", "1", "-|-|-", "-|-|-"},
        {"finished elsewhere", "9", "9", "9", "-|-|-", "-|-|-"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        wms("delete from tb_wms_inventario");
        // The status must go back to '1', since an earlier case leaves it at 3, where the job
        // stops following. The quantities are cleared so that those of "counted" can't show up in
        // "reopened".
        erp("update tab_inventario_estoque set ind_status_wms = '1' where seq_inventario = 10;"
            "update tab_contagem_inventario set qtd_contagem_1 = null, qtd_contagem_aceita = null,"
            " qtd_wms = null");
        conta_wms(10, "100", c.status100, "4.25");
        // The null quantity comes back as 0.0000 in the "counted" case, not as null.
        conta_wms(10, "200", c.status200, "null");

        ASSERT_TRUE(w.IntegraInventario()) << w.MensagemErroMov;
        w.FechaConexoes(2);

        EXPECT_EQ(situacao(10), c.situacao);
        EXPECT_EQ(contagens(10, 100), c.item100);
        EXPECT_EQ(contagens(10, 200), c.item200);
    }

    // Status 9 ends the following: a later WMS change is not read.
    wms("update tb_wms_inventario set status = 3, qtde_wms = 8");
    // If 10 were still followed, it would now show status 3 and 8.0000.
    ASSERT_TRUE(w.IntegraInventario());
    EXPECT_EQ(situacao(10), "9");
    EXPECT_EQ(contagens(10, 100), "-|-|-");
}

TEST_F(Inventario, CountedInventoryIsNotFollowedAnyMore)
{
    conta_wms(10, "100", "3", "5");
    conta_wms(10, "200", "3", "1");
    ASSERT_TRUE(w.IntegraInventario());
    w.FechaConexoes(2);
    ASSERT_EQ(situacao(10), "3");

    wms("update tb_wms_inventario set qtde_wms = 9");
    ASSERT_TRUE(w.IntegraInventario());
    // The 5 from the first run stays, although the WMS now says 9.
    EXPECT_EQ(contagens(10, 100), "5.0000|5.0000|5.0000");
    EXPECT_EQ(contagens(12, 100), "-|-|-");
}

TEST_F(Inventario, FailedInventoriesAreRolledBackEachInItsOwnBlock)
{
    // Inventory 14 sits between the two failing ones, 10 and 15, so its result shows that the job
    // carries on after a failure.
    erp("insert into tab_inventario_estoque values (14, '2', '2024-03-02', 1, 3), (15, '1', '2024-03-02', 1, 3);"
        "insert into tab_contagem_inventario (seq_inventario, cod_item) values (14, 100), (14, 101), (15, 100)");
    // An item code that is no integer makes the counted quantities unreadable.
    conta_wms(10, "100", "3", "1");
    conta_wms(10, "X1", "3", "1");
    conta_wms(14, "100", "3", "2");
    conta_wms(14, "101", "3", "2");
    conta_wms(15, "100", "3", "3");
    conta_wms(15, "Y", "3", "3");

    EXPECT_FALSE(w.IntegraInventario());

    const std::string& e = w.MensagemErroMov;
    const std::string cabecalho = "Erro na integração do inventário.";
    // The heading must open the message and appear once, however many inventories failed; each
    // failure then adds its own "Mensagem de erro" line.
    ASSERT_EQ(e.substr(0, cabecalho.size() + 2), cabecalho + "\r\n") << e;
    EXPECT_EQ(e.find(cabecalho, 1), std::string::npos) << e;
    const auto primeiro = e.find("\r\nMensagem de erro: ");
    const auto segundo = e.find("\r\nMensagem de erro: ", primeiro + 1);
    // This covers a missing first match as well: npos + 1 wraps to 0, so the second search also
    // finds nothing.
    ASSERT_NE(segundo, std::string::npos) << e;
    EXPECT_EQ(e.find("\r\nMensagem de erro: ", segundo + 1), std::string::npos) << e;
    EXPECT_NE(e.find("X1", primeiro), std::string::npos) << e;
    // The quotes matter, as a bare Y could match other text in the message.
    EXPECT_NE(e.find("\"Y\"", segundo), std::string::npos) << e;

    // The good one between them is committed, the failed ones are untouched.
    EXPECT_EQ(situacao(10), "1");
    EXPECT_EQ(contagens(10, 100), "-|-|-");
    EXPECT_EQ(situacao(14), "3");
    EXPECT_EQ(contagens(14, 101), "2.0000|2.0000|2.0000");
    EXPECT_EQ(situacao(15), "1");
    EXPECT_EQ(contagens(15, 100), "-|-|-");
}

}  // namespace
