// MOV_TRANSF_ALMOXARIFADO on the ERP and WMS test databases.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runtime/text.h"
#include "tests/integration/jobs_fixture.h"

namespace {

// Each test seeds pending rows on the WMS side with movimento(), runs the job once or twice, then
// reads the ERP rows, the WMS status, the error text and the log file to see what came of them.
class TransfAlmoxarifado : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // Only the log file's name follows this fixed date. Transfers and stock are dated relative
        // to the server's current_date, so the two calendars are independent and the tests do not
        // age.
        relogio(2024, 3, 7, 9, 0, 0);
        // Quantities are stored positive and the movement type gives the sign: 10 - 2.5 = 7.5 on
        // D-5, then + 100 = 107.5 on D-1. The two rows of 50 would show up as a wrong balance if
        // the company or warehouse filter were lost.
        erp("insert into tab_almoxarifado (cod_almoxarifado, cod_empresa, ind_desativado) values"
            " (1, 1, 'N'), (2, 1, 'N'), (3, 1, 'S'), (4, 1, null), (5, 2, 'N'), (6, 2, 'N');"
            "insert into tab_tipo_movimento_estoque values (1, 'E'), (2, 'S');"
            // item 100 in warehouse 1 of company 1: 10 on D-90, 7,5 from D-5, 107,5 from D-1
            "insert into tab_movimento_estoque (cod_item, cod_empresa, cod_almoxarifado,"
            " dta_movimento, qtd_movimento_estoque, cod_tipo_movimento) values"
            " (100, 1, 1, current_date - 90, 10, 1),"
            " (100, 1, 1, current_date - 5, 2.5, 2),"
            " (100, 1, 1, current_date - 1, 100, 1),"
            " (100, 1, 2, current_date - 90, 50, 1),"   // another warehouse
            " (100, 2, 1, current_date - 90, 50, 1),"   // another company
            " (200, 2, 5, current_date - 90, 3, 1);");
    }

    // A pending transfer; dthr as SQL.
    void movimento(int id, const std::string& dthr, const std::string& item, const std::string& qtde,
                   const std::string& empresa, const std::string& origem,
                   const std::string& destino, const std::string& tipo = "TRA",
                   const std::string& status = "0")
    {
        // dthr and qtde go in unquoted, which lets dthr be an SQL expression. The other values are
        // quoted but not escaped, so they must not contain an apostrophe.
        wms("insert into tb_wms_movimentacoes (id, tipo, status, dthr, cod_item, qtde, empresa,"
            " cod_almox_orig, cod_almox_dest, usuario) values (" +
            std::to_string(id) + ", '" + tipo + "', '" + status + "', " + dthr + ", '" + item +
            "', " + qtde + ", '" + empresa + "', '" + origem + "', '" + destino +
            "', 'operador')");
    }
    std::string status(int id) const
    {
        return wms_valor("select status from tb_wms_movimentacoes where id = " + std::to_string(id));
    }
    int transferencias() const { return erp_conta("select count(*) from tab_transferencia_almoxarifado"); }
    // The day comes from the server, the same source as the seeded dates, so the expected text
    // cannot differ from them by a time zone.
    std::string dia(int atras) const
    {
        return erp_valor("select to_char(current_date - " + std::to_string(atras) + ", 'DD/MM/YYYY')");
    }
    std::string log() const
    {
        // The file is stored in cp1252; it is converted so that accented literals in this source
        // can be searched for in it.
        return runtime::cp1252_to_utf8(runtime::read_file_bytes(
            std::filesystem::path(w.DiretorioLog) / "Integracao_Mov_Torvik_WMS_07_03_2024.log"));
    }
};

// Covers the whole path of one good transfer, then runs the job again to show that the new status
// takes it off the pending list.
TEST_F(TransfAlmoxarifado, AcceptedTransferWritesHeaderItemAndIntegratedStatus)
{
    movimento(42, "current_date - 2 + time '10:30'", "100", "7.5", "1", "1", "2");
    // The name is 5 + 80 = 85 characters long, and the header is expected to keep the first 60:
    // "João " and 55 times x. It is set here because movimento() writes a fixed user.
    wms("update tb_wms_movimentacoes set usuario = 'João ' || repeat('x', 80) where id = 42");
    // A name left by another job must be replaced when this one starts.
    w._sProcesso[1] = "MOV_ESTOQUE";

    ASSERT_TRUE(w.IntegraTransfAlmoxarifado()) << w.MensagemErroMov;

    EXPECT_EQ(w.MensagemErroMov, "");
    EXPECT_EQ(w._sProcesso[1], "MOV_TRANSF_ALMOXARIFADO");
    // Joining the columns lets one scalar check the whole header; a null in one of them would turn
    // the whole text null and fail. The date comparison gives true only if the 10:30 of the
    // movement was dropped.
    EXPECT_EQ(erp_valor("select seq_transferencia || '|' || ind_tipo_transferencia || '|' ||"
                        " cod_almoxarifado_origem || '|' || cod_almoxarifado_destino || '|' ||"
                        " (dta_transferencia = current_date - 2) || '|' || num_documento || '|' ||"
                        " cod_empresa || '|' || nom_usuario from tab_transferencia_almoxarifado"),
              "1|M|1|2|true|W/42|1|João " + std::string(55, 'x'));
    EXPECT_EQ(erp_valor("select seq_transferencia || '|' || cod_item || '|' || qtd_movimento"
                        " from tab_transf_almox_item"),
              "1|100|7.50000");
    EXPECT_EQ(status(42), "1");
    // The log text is matched letter by letter, spelling included, so this literal changes only
    // together with the job's message.
    EXPECT_NE(log().find("Realizando a trasnferência de almoxarifado do item 100 da empresa 1"
                         " do almoxarifaod de origem 1 para o almoxarifado de destino 2"),
              std::string::npos);

    // Integrated: not offered again.
    ASSERT_TRUE(w.IntegraTransfAlmoxarifado());
    EXPECT_EQ(transferencias(), 1);
}

// The constraint trigger is deferred, so the status update itself succeeds and the error comes at
// the WMS commit, when the ERP already holds the transfer. The next run must recognise that
// transfer and only set the status.
TEST_F(TransfAlmoxarifado, TransferWhoseWmsCommitFailedIsWrittenOnceInTheErp)
{
    // The WMS refuses its commit once, after the ERP has committed the transfer.
    wms("create table falha_commit (ativa boolean);"
        "insert into falha_commit values (true);"
        "create function recusa_commit() returns trigger language plpgsql as $$"
        " begin if (select ativa from falha_commit) then raise exception 'commit recusado'; end if;"
        " return null; end $$;"
        "create constraint trigger recusa_commit after update on tb_wms_movimentacoes"
        " deferrable initially deferred for each row execute function recusa_commit();");
    movimento(42, "current_date - 2", "100", "7.5", "1", "1", "2");
    // Another movement's transfer with other quantities is no match.
    erp("insert into tab_transferencia_almoxarifado values (90, 'M', 1, 2, current_date - 2, 'W/43', 1, 'x');"
        "insert into tab_transf_almox_item values (90, 100, 7.5);");
    // Row 90 carries the same document W/43 but a quantity of 7.5 instead of 2. Matching on the
    // document alone would skip this movement.
    movimento(43, "current_date - 2", "100", "2", "1", "1", "2");

    EXPECT_FALSE(w.IntegraTransfAlmoxarifado());
    EXPECT_NE(w.MensagemErroMov.find("commit recusado"), std::string::npos) << w.MensagemErroMov;
    EXPECT_EQ(status(42), "0");
    // Row 90 plus one new transfer each for 42 and 43: the refused WMS commit took nothing back in
    // the ERP.
    EXPECT_EQ(transferencias(), 3);

    wms("update falha_commit set ativa = false");
    w.MensagemErroMov.clear();
    ASSERT_TRUE(w.IntegraTransfAlmoxarifado()) << w.MensagemErroMov;
    EXPECT_EQ(status(42), "1");
    EXPECT_EQ(status(43), "1");
    // Still 3, so the second run marked both movements as integrated without writing them again.
    EXPECT_EQ(transferencias(), 3);
    EXPECT_EQ(erp_valor("select string_agg(t.num_documento || ':' || i.qtd_movimento, ','"
                        " order by t.num_documento, i.qtd_movimento) from tab_transferencia_almoxarifado t"
                        " join tab_transf_almox_item i using (seq_transferencia)"),
              "W/42:7.50000,W/43:2.00000,W/43:7.50000");
}

// "W/" leaves eight characters for the id: 123456789 gives W/12345678, the same text as id
// 12345678. Both must still get a transfer of their own, hence four rows. The movements lie
// exactly 60 days back, the oldest day that is still taken.
TEST_F(TransfAlmoxarifado, DocumentNumberIsCutToTenCharacters)
{
    const int casos[] = {7, 12345678, 123456789, 2000000000};
    for (int id : casos) movimento(id, "current_date - 60", "100", "1", "1", "1", "2");

    ASSERT_TRUE(w.IntegraTransfAlmoxarifado()) << w.MensagemErroMov;

    for (int id : casos) EXPECT_EQ(status(id), "1") << id;
    EXPECT_EQ(erp_conta("select count(*) from tab_transferencia_almoxarifado t"
                        " join tab_transf_almox_item i on i.seq_transferencia = t.seq_transferencia"),
              4);
    EXPECT_EQ(erp_valor("select string_agg(num_documento, ',' order by num_documento)"
                        " from tab_transferencia_almoxarifado"),
              "W/12345678,W/12345678,W/20000000,W/7");
}

// The stock on D-2 is 7,5: the entry of D-1 does not count, neither do other warehouses or
// companies.
TEST_F(TransfAlmoxarifado, QuantityAboveStockOnTheDayIsRefused)
{
    // One ten-thousandth above the balance of 7.5 is already too much, while movement 3 with
    // exactly 7.5 passes.
    movimento(1, "current_date - 2", "100", "7.5001", "1", "1", "2");
    // A time late on D-2 still belongs to D-2. If the entry of D-1 counted, the stock would be
    // 107.5 and this 8 would pass.
    movimento(2, "current_date - 2 + time '23:59'", "100", "8", "1", "1", "2");
    movimento(3, "current_date - 2", "100", "7.5", "1", "1", "2");

    // One refusal makes the result false, even though movement 3 is integrated in the same run.
    EXPECT_FALSE(w.IntegraTransfAlmoxarifado());

    // Numbers appear with a decimal comma and without trailing zeros. The heading is written once
    // and each refused movement adds one such line.
    const std::string linha = "\r\n Dta. Transf. :" + dia(2) + " Item: 100 Almox. de Origem: 1 Qtd. Estoque: 7,5";
    EXPECT_EQ(w.MensagemErroMov,
              "Erro na integração da movimentação do almoxarifado.\r\n"
              "Itens com saldo insuficiente para fazer a tranferência no almoxarifado de origem." +
                  linha + " Qtd. Transf.: 7,5001" + linha + " Qtd. Transf.: 8");
    EXPECT_EQ(status(1), "0");
    EXPECT_EQ(status(2), "0");
    EXPECT_EQ(status(3), "1");
    EXPECT_EQ(transferencias(), 1);
    // A refused movement draws no number. One draw leaves 1/true, and an untouched sequence would
    // read 1/false.
    EXPECT_EQ(erp_valor("select last_value || '/' || is_called from gen_transf_almoxarifado"), "1/true");

    // Refused again while it stays pending.
    w.MensagemErroMov.clear();
    EXPECT_FALSE(w.IntegraTransfAlmoxarifado());
    EXPECT_EQ(w.MensagemErroMov.find("Erro na integração da movimentação do almoxarifado.\r\nItens com saldo"), 0u);
    EXPECT_EQ(transferencias(), 1);
}

// Cases 1 to 5 are read and logged but fail the warehouse check, which is no error: the run
// returns true, writes no message and leaves them pending. Cases 6 to 9 never enter the list.
TEST_F(TransfAlmoxarifado, OnlyActiveWarehousesOfTheCompanyWithinSixtyDays)
{
    // lido tells whether the job reads the movement at all, seen by its line in the log.
    struct caso { int id; const char* dthr; const char* empresa; const char* origem; const char* destino; const char* tipo; const char* status; bool lido; };
    const caso casos[] = {
        {1, "current_date - 3", "1", "3", "1", "TRA", "0", true},     // origin deactivated
        {2, "current_date - 3", "1", "1", "4", "TRA", "0", true},     // destination flag null
        {3, "current_date - 3", "1", "99", "1", "TRA", "0", true},    // unknown origin
        {4, "current_date - 3", "1", "1", "5", "TRA", "0", true},     // destination of company 2
        {5, "current_date - 3", "2", "1", "6", "TRA", "0", true},     // origin of company 1
        {6, "current_date - 61", "1", "1", "2", "TRA", "0", false},   // too old
        {7, "current_date + time '00:00:01'", "1", "1", "2", "TRA", "0", false},  // today, after midnight
        {8, "current_date - 3", "1", "1", "2", "ENT", "0", false},    // not a transfer
        {9, "current_date - 3", "1", "1", "2", "TRA", "1", false},    // integrated already
    };
    for (const auto& c : casos)
        movimento(c.id, c.dthr, "100", "1", c.empresa, c.origem, c.destino, c.tipo, c.status);

    ASSERT_TRUE(w.IntegraTransfAlmoxarifado()) << w.MensagemErroMov;

    EXPECT_EQ(w.MensagemErroMov, "");
    EXPECT_EQ(transferencias(), 0);
    const std::string texto = log();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(status(c.id), c.status);
        // Each movement that is read has its own mix of company, origin and destination. The four
        // unread ones share 1, 1, 2, so a log line for one of them would fail all four. The
        // closing blank keeps destination 1 from matching a longer number.
        const std::string linha = std::string("da empresa ") + c.empresa + " do almoxarifaod de origem " +
                                  c.origem + " para o almoxarifado de destino " + c.destino + " ";
        EXPECT_EQ(texto.find(linha) != std::string::npos, c.lido);
    }
}

TEST_F(TransfAlmoxarifado, FailedMovementIsRolledBackAndTheNextOneGoesOn)
{
    // The sequence's first value is taken: the first movement's header is refused.
    erp("insert into tab_transferencia_almoxarifado values (1, 'M', 1, 2, current_date, 'X', 1, 'x')");
    // This movement goes first although its day is later. It draws value 1, which is taken, and
    // movement 2 then gets value 2.
    movimento(1, "current_date - 3", "100", "1", "1", "1", "2");
    movimento(2, "current_date - 4", "200", "3", "2", "5", "6");
    // The stock of item 200 is 3. It still reads 3 after movement 2 was transferred, because the
    // balance comes from the stock movements and the job adds none.
    movimento(3, "current_date - 4", "200", "4", "2", "5", "6");

    EXPECT_FALSE(w.IntegraTransfAlmoxarifado());

    const std::string& e = w.MensagemErroMov;
    const std::string inicio = "Erro na integração da movimentação do almoxarifado.\r\nItem: 100\r\nMensagem de erro: ";
    // The search for the database's own text starts behind this prefix, so the test stops here if
    // the prefix differs.
    ASSERT_EQ(e.substr(0, inicio.size()), inicio) << e;
    EXPECT_NE(e.find("duplicate key", inicio.size()), std::string::npos) << e;
    // After a failure the refusal comes without its own header.
    const std::string recusa = "\r\n Dta. Transf. :" + dia(4) + " Item: 200 Almox. de Origem: 5 Qtd. Estoque: 3 Qtd. Transf.: 4";
    EXPECT_EQ(e.substr(e.size() - recusa.size()), recusa);
    EXPECT_EQ(e.find("Itens com saldo"), std::string::npos);

    EXPECT_EQ(status(1), "0");
    EXPECT_EQ(status(2), "1");
    EXPECT_EQ(status(3), "0");
    // The row inserted by hand has no item and drops out of the join. An item left behind by the
    // failed movement 1 would join to it and show up here.
    EXPECT_EQ(erp_valor("select string_agg(t.seq_transferencia || ':' || i.cod_item, ',')"
                        " from tab_transferencia_almoxarifado t"
                        " join tab_transf_almox_item i using (seq_transferencia)"),
              "2:200");
}

// The item code is not a number, so reading the list fails before a single movement is handled.
// The exception leaves the job instead of being gathered in the error text, and the process name
// is already set by then.
TEST_F(TransfAlmoxarifado, UnreadablePendingListEndsTheRun)
{
    movimento(1, "current_date - 3", "ABC", "1", "1", "1", "2");
    EXPECT_THROW(w.IntegraTransfAlmoxarifado(), std::exception);
    EXPECT_EQ(w._sProcesso[1], "MOV_TRANSF_ALMOXARIFADO");
}

}  // namespace
