// MOV_ENTRADA on the ERP and WMS test databases: sending released receipts, completing lines
// added later, and reading statuses and executed quantities back.
#include <string>

#include <gtest/gtest.h>

#include "runtime/text.h"
#include "tests/integration/jobs_fixture.h"

namespace {

// Seeds two suppliers and a fixed clock, runs the receipt job against both databases and compares
// what each holds afterwards. A test puts receipts and their lines in the ERP, adds rows the WMS
// is to hold already, and then calls IntegraMovEntrada. The cases follow a receipt through its
// life: missing lines go to the WMS, the lowest line status comes back, and at 3 the executed
// quantities return and the receipt is left alone. Expected ids and times rest on the sequence and
// clock set in SetUp, so changing either changes the literals in the tests.
class MovEntrada : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        // The name of the file read by log(), the times in the log lines and the expected
        // dta_atualizacao all come from this moment, so they have to change together.
        relogio(2024, 5, 20, 14, 30, 15);
        // The second name is longer than 50 characters on purpose: the sending test expects it cut
        // after "Bebidas d", its 50th character.
        erp("insert into tab_pessoa (cod_pessoa, nom_pessoa) values"
            " ('100', 'Fornecedor Um'),"
            " ('101', 'Distribuidora de Produtos Alimentícios e Bebidas do Vale do Paraíba Ltda')");
        // setval marks 500 as already used, so the first number a test draws is 501.
        wms("select setval('gen_wms_entrada', 500)");
    }

    // A receipt of supplier 100 with its status, registered some days ago.
    void recebimento(int seq, const char* status, int dias = 0, const char* tipo = "E",
                     const char* fornecedor = "100")
    {
        // A null status goes in as SQL null, not as a quoted word. The age counts back from the
        // database's own current_date, not from the fixed clock, so the 90-day limit can be tested
        // on whatever day the suite runs.
        erp("insert into tab_wms_entrada (seq_wms_entrada, ind_status_wms, dta_cadastro,"
            " ind_tipo_nota, cod_pessoa, des_placa_wms, cod_empresa) values (" +
            std::to_string(seq) + ", " + (status ? "'" + std::string(status) + "'" : "null") +
            ", current_date - " + std::to_string(dias) + ", '" + tipo + "', '" + fornecedor +
            "', 'ABC1D23', 7)");
    }
    void linha_erp(int seq, int linha, int item, const char* qtde)
    {
        // The quantity is pasted in as SQL text, so its digits never pass through a double here.
        // Order 9000 and note 8000 differ so that a test can tell which of them reached nrodoc.
        erp("insert into tab_wms_item_entrada (seq_wms_entrada, seq_wms_item, cod_item,"
            " qtd_enviar_wms, seq_pedido, seq_nota, cod_almoxarifado) values (" +
            std::to_string(seq) + ", " + std::to_string(linha) + ", " + std::to_string(item) +
            ", " + qtde + ", 9000, 8000, 3)");
    }
    // A row the WMS holds for a receipt line.
    void linha_wms(int seq, int linha, int item, const char* status, const char* qtde,
                   const char* exec, const char* id = "x")
    {
        // The executed quantity is unquoted, so passing "null" stores a real null. Several rows
        // may share the id 'x', as the tests that give no id rely on.
        wms("insert into tb_wms_entrada (entrada_id, seq_nota_entrada, linha, cod_item, qtde,"
            " qtde_exec, status) values ('" + std::string(id) + "', " + std::to_string(seq) +
            ", '" + std::to_string(linha) + "', '" + std::to_string(item) + "', " + qtde + ", " +
            exec + ", '" + status + "')");
    }
    std::string log() const
    {
        // The bytes are converted from Windows-1252 because the accented literals in the tests are
        // UTF-8.
        return runtime::cp1252_to_utf8(runtime::read_file_bytes(
            folder / "Log" / "Integracao_Mov_Entrada_Torvik_WMS_20_05_2024.log"));
    }
};

}  // namespace

TEST_F(MovEntrada, NoReceiptFollowedWritesNothing)
{
    recebimento(1, "A");
    recebimento(2, nullptr);
    recebimento(3, "3");
    recebimento(4, "9");
    recebimento(5, "0", 91);  // too old, whatever its status
    // Each receipt gets a line, so the empty WMS table shows that the receipts were passed over
    // and not that they had nothing to send.
    for (int s = 1; s <= 5; ++s) linha_erp(s, 1, 501, "1");
    EXPECT_TRUE(w.IntegraMovEntrada());
    EXPECT_EQ(w.MensagemErroMovEntrada, "");
    EXPECT_EQ(w._sProcesso[3], "MOV_ENTRADA");
    EXPECT_EQ(wms_conta("select count(*) from tb_wms_entrada"), 0);
    // Still 500: not even a sequence number is spent on a receipt that is not followed.
    EXPECT_EQ(wms_valor("select last_value from gen_wms_entrada"), "500");
}

TEST_F(MovEntrada, ReleasedReceiptSendsEveryLineWithStatusZero)
{
    recebimento(10, "0", 90);  // the last day it is still looked at
    linha_erp(10, 1, 501, "1234567890123.4567");  // more digits than a double keeps
    linha_erp(10, 2, 502, "2.5");
    recebimento(11, "1", 0, "D", "101");
    linha_erp(11, 1, 503, "3");

    ASSERT_TRUE(w.IntegraMovEntrada()) << w.MensagemErroMovEntrada;
    EXPECT_EQ(w.MensagemErroMovEntrada, "");

    // concat_ws drops nulls without leaving a gap, so each nullable column is turned into '-' to
    // keep the columns in position.
    const char* colunas =
        "select string_agg(concat_ws('|', entrada_id, seq_nota_entrada, nrodoc, serie, linha,"
        " cod_forn, desc_forn, coalesce(lote, '-'), cod_item, qtde, coalesce(qtde_exec::text, '-'),"
        " coalesce(qtde_mov::text, '-'), placa, tpdoc, status, coalesce(autrec_id, '-'), empresa,"
        " cd, cod_almox), E'\\n' order by entrada_id) from tb_wms_entrada";
    // Type E carries the order number 9000 with tpdoc 1, type D the note number 8000 with tpdoc 2.
    // Ids 501 to 503 follow the order of receipt and line.
    EXPECT_EQ(wms_valor(colunas),
              "501|10|9000|0|1|100|Fornecedor Um|-|501|1234567890123.4567|-|-|ABC1D23|1|0|-|7|7|3\n"
              "502|10|9000|0|2|100|Fornecedor Um|-|502|2.5000|-|-|ABC1D23|1|0|-|7|7|3\n"
              "503|11|8000|0|1|101|Distribuidora de Produtos Alimentícios e Bebidas d|-|503|"
              "3.0000|-|-|ABC1D23|2|0|-|7|7|3");
    // the ERP server's time of sending
    EXPECT_EQ(wms_conta("select count(*) from tb_wms_entrada"
                        " where dthr between now() - interval '1 hour' and now()"), 3);
    // the ERP hears of the WMS's status from the next run on
    EXPECT_EQ(erp_valor("select string_agg(ind_status_wms || ':' ||"
                        " coalesce(dta_atualizacao::text, '-'), ',' order by seq_wms_entrada)"
                        " from tab_wms_entrada"),
              "0:-,1:-");
    const std::string l = log();
    const auto recebimento10 = l.find("Processo de envio/retorno da entrada: 10 20/05/2024 14:30:15\r\n");
    const auto item502 = l.find("Inserindo item: 502 20/05/2024 14:30:15\r\n");
    const auto recebimento11 = l.find("Processo de envio/retorno da entrada: 11 ");
    EXPECT_NE(recebimento10, std::string::npos) << l;
    EXPECT_LT(recebimento10, item502);
    EXPECT_LT(item502, recebimento11);
    // find gives npos, the largest value, when the text is missing, so the comparison above would
    // pass without this check.
    EXPECT_NE(recebimento11, std::string::npos);
}

TEST_F(MovEntrada, LineAddedLaterIsInsertedAndTheOthersLeftAlone)
{
    recebimento(10, "0");
    linha_erp(10, 1, 501, "4");
    linha_erp(10, 2, 502, "5");
    // One line here against two in the ERP is the difference that makes the job send. The id
    // 'antigo' and status 1 would change if the line were written again.
    linha_wms(10, 1, 501, "1", "4", "null", "antigo");

    ASSERT_TRUE(w.IntegraMovEntrada()) << w.MensagemErroMovEntrada;
    EXPECT_EQ(wms_valor("select string_agg(entrada_id || ':' || linha || ':' || status, ','"
                        " order by linha) from tb_wms_entrada"),
              "antigo:1:1,502:2:0");
    // a number is drawn for the line already present too
    EXPECT_EQ(wms_valor("select last_value from gen_wms_entrada"), "502");
    // the status read before the line went in
    EXPECT_EQ(erp_valor("select ind_status_wms || ' ' || dta_atualizacao from tab_wms_entrada"),
              "1 2024-05-20 14:30:15");
    // Quantities are not returned at status 1.
    EXPECT_EQ(erp_conta("select count(*) from tab_wms_item_entrada where qtd_wms is not null"), 0);

    // counts equal now: nothing more goes in
    ASSERT_TRUE(w.IntegraMovEntrada()) << w.MensagemErroMovEntrada;
    EXPECT_EQ(wms_conta("select count(*) from tb_wms_entrada"), 2);
    EXPECT_EQ(wms_valor("select last_value from gen_wms_entrada"), "502");
    // The WMS now holds statuses 1 and 0. The lowest is 0, so the ERP goes back from 1 to 0 until
    // the new line catches up.
    EXPECT_EQ(erp_valor("select ind_status_wms from tab_wms_entrada"), "0");
}

TEST_F(MovEntrada, StatusIsTheLowestAndQuantitiesComeBackAtThree)
{
    recebimento(10, "0");
    linha_erp(10, 1, 501, "10");
    linha_erp(10, 2, 502, "5");
    linha_wms(10, 1, 501, "1", "10", "10");
    linha_wms(10, 2, 502, "3", "5", "5");

    ASSERT_TRUE(w.IntegraMovEntrada()) << w.MensagemErroMovEntrada;
    EXPECT_EQ(erp_valor("select ind_status_wms from tab_wms_entrada"), "1");
    EXPECT_EQ(erp_conta("select count(*) from tab_wms_item_entrada"
                        " where qtd_wms is not null or qtd_diferenca is not null"), 0);
}

TEST_F(MovEntrada, CompletedReceiptGetsExecutedQuantitiesAndIsNoLongerFollowed)
{
    recebimento(10, "1");
    linha_erp(10, 1, 501, "10");
    linha_erp(10, 2, 502, "5");
    linha_erp(10, 3, 503, "8");
    linha_wms(10, 1, 501, "3", "10", "4");
    linha_wms(10, 2, 502, "3", "5", "null");  // nothing executed: the whole quantity is missing
    // line 3 held twice, one copy without a quantity: the executed one counts
    linha_wms(10, 3, 503, "3", "8", "null");
    // The largest copy sits between the null and the 2, so taking the first or the last row would
    // give another result, and so would adding them up (9.5).
    linha_wms(10, 3, 503, "3", "8", "7.5");
    linha_wms(10, 3, 503, "3", "8", "2");

    ASSERT_TRUE(w.IntegraMovEntrada()) << w.MensagemErroMovEntrada;
    // Each entry is line, executed, missing: 10 - 4 = 6, then null read as 0 leaves 5, then 8 -
    // 7.5 = 0.5.
    EXPECT_EQ(erp_valor("select string_agg(seq_wms_item || ':' || qtd_wms || ':' || qtd_diferenca,"
                        " ',' order by seq_wms_item) from tab_wms_item_entrada"),
              "1:4.0000:6.0000,2:0.0000:5.0000,3:7.5000:0.5000");
    EXPECT_EQ(erp_valor("select ind_status_wms || ' ' || dta_atualizacao from tab_wms_entrada"),
              "3 2024-05-20 14:30:15");

    // finished: a later change in the WMS no longer reaches the ERP
    wms("update tb_wms_entrada set status = '1', qtde_exec = 1");
    ASSERT_TRUE(w.IntegraMovEntrada()) << w.MensagemErroMovEntrada;
    EXPECT_EQ(erp_valor("select ind_status_wms from tab_wms_entrada"), "3");
    EXPECT_EQ(erp_valor("select qtd_wms from tab_wms_item_entrada where seq_wms_item = 1"), "4.0000");
}

TEST_F(MovEntrada, FailedReceiptIsUndoneAndTheNextOneGoesOn)
{
    // The constraint makes the database itself refuse item 999, so the failure comes in the middle
    // of a real insert.
    wms("alter table tb_wms_entrada add constraint recusa_item check (cod_item <> '999')");
    recebimento(20, "0");
    // A good line ahead of the refused one: it must vanish too, which shows that the receipt is
    // undone as a whole.
    linha_erp(20, 1, 501, "1");
    linha_erp(20, 2, 999, "1");
    recebimento(21, "0");
    linha_erp(21, 1, 501, "1");
    recebimento(22, "0");
    linha_erp(22, 1, 999, "1");

    EXPECT_FALSE(w.IntegraMovEntrada());
    const std::string recusa =
        "ERROR:  new row for relation \"tb_wms_entrada\" violates check constraint \"recusa_item\"";
    const std::string &e = w.MensagemErroMovEntrada;
    ASSERT_EQ(e.rfind("Erro na integração da entrada de mercadoria.\r\nMensagem de erro: " + recusa, 0), 0u) << e;
    const auto segundo = e.find("\r\nMensagem de erro: " + recusa, 20);
    ASSERT_NE(segundo, std::string::npos) << e;
    EXPECT_EQ(e.find("Erro na", 1), std::string::npos) << e;  // one header
    // nothing of receipts 20 and 22 stays, 21 went in whole
    EXPECT_EQ(wms_valor("select string_agg(seq_nota_entrada || ':' || linha, ',') from tb_wms_entrada"),
              "21:1");
}

TEST_F(MovEntrada, StatusThatIsNoNumberFailsThePreparation)
{
    // This receipt could be sent by itself. That nothing of it arrives shows that the preparation
    // fails before any receipt is handled.
    recebimento(10, "0");
    linha_erp(10, 1, 501, "1");
    recebimento(11, "X");
    EXPECT_FALSE(w.IntegraMovEntrada());
    // The capital in "Integração" sets this header apart from the one used when a single receipt
    // fails.
    EXPECT_EQ(w.MensagemErroMovEntrada,
              "Erro na Integração da entrada de mercadoria.\r\n"
              "Mensagem de erro: ERROR:  invalid input syntax for type integer: \"X\"");
    EXPECT_EQ(wms_conta("select count(*) from tb_wms_entrada"), 0);
    // Both connections must be out of their transaction after the failure, or the next run would
    // start inside the old one.
    EXPECT_FALSE(w.conTorvikMovEntrada.InTransaction());
    EXPECT_FALSE(w.conWMSMovEntrada.InTransaction());
}
