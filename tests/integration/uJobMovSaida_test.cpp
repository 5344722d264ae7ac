// MOV_SAIDA on the ERP and WMS test databases: registering and sending pre-sale lines, and
// reading order statuses and executed quantities back.
#include <string>

#include <gtest/gtest.h>

#include "runtime/text.h"
#include "tests/integration/jobs_fixture.h"

namespace {

// Builds pre-sales in the ERP, runs IntegraMovSaida and checks the lines registered for following,
// the rows sent to the WMS and what comes back. Registration comes first and is committed by
// itself. Sending then compares the lines followed in the ERP with the rows the WMS holds, and the
// lowest WMS status is copied back when it differs, with quantities once it reaches 6. Most
// helpers paste their text arguments into SQL, so "null" stands for a real null. The tests share
// the fixed clock and a sequence that starts after 700.
class MovSaida : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        relogio(2024, 5, 20, 14, 30, 15);
        // The customer names carry a fixed text, at the start in one and in the middle in the
        // other, which the sending test expects to be removed. Customer 201 has nulls where 200
        // has values. Of the three operation natures only the one marked 'S' moves stock; 'N' and
        // null do not.
        erp("insert into tab_estado values (1, 'SP');"
            "insert into tab_cidade values (10, 'São José dos Campos', 1);"
            "insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, des_logradouro,"
            " des_complemento, nom_bairro, num_cep, cod_cidade) values"
            " ('200', 'FERLANDA LTDA - FILIAL NORTE', '12345678000190', 'Rua A, 1', null,"
            "  'Centro', '12200-000', 10),"
            " ('201', 'Mercado FERLANDA LTDA -Sul', null, null, 'Sala 2', null, null, 10);"
            "insert into tab_unidade values (1, 'UN', 1);"
            "insert into tab_natureza_operacao values (1, 'S'), (2, 'N'), (3, null);");
        wms("select setval('gen_wms_pedidos', 700)");
    }

    // An approved pre-sale with its follow-up row.
    void pre_venda(int seq, const char* status_wms = nullptr, const char* cliente = "200",
                   const char* situacao = "AP", int dias = 0)
    {
        const std::string s = std::to_string(seq);
        // The age applies to the pre-sale row only. The follow-up row gets no date here, so a test
        // that needs an old one sets dta_cadastro itself.
        erp("insert into tab_pre_venda values (" + s + ", '" + situacao + "', current_date - " +
            std::to_string(dias) + ", '" + cliente + "', 7, null);"
            "insert into tab_wms_pre_venda (seq_pre_venda, ind_status_wms) values (" + s + ", " +
            (status_wms ? "'" + std::string(status_wms) + "'" : "null") + ")");
    }
    void linha_erp(int seq, int linha, const char* linha_wms, int item, int natureza,
                   const char* qtde = "1")
    {
        // The line has two numbers, the ERP's own and the one for the WMS, which may be null.
        // Warehouse 123456 has six digits so that the sending test can see it arrive as 12345.
        erp("insert into tab_item_pre_venda values (" + std::to_string(seq) + ", " +
            std::to_string(linha) + ", " + linha_wms + ", " + std::to_string(item) + ", " +
            std::to_string(natureza) + ", 1, 123456, " + qtde + ", null)");
    }
    // A line the ERP already follows.
    void acompanha(int seq, int linha, int item)
    {
        // Both quantities start at 0, the state in which registration leaves a new line.
        erp("insert into tab_wms_item_pre_venda values (" + std::to_string(seq) + ", " +
            std::to_string(linha) + ", " + std::to_string(item) + ", 0, 0)");
    }
    // A row the WMS holds for an order line, issued today.
    void linha_wms(int seq, int linha, int item, const char* status, const char* qtde,
                   const char* exec)
    {
        wms("insert into tb_wms_pedidos (saida_id, nrodoc, num_item, cod_item, status, qtde,"
            " qtde_exec, dt_emissao) values ('x', '" + std::to_string(seq) + "', '" +
            std::to_string(linha) + "', '" + std::to_string(item) + "', '" + status + "', " + qtde +
            ", " + exec + ", current_date)");
    }
    std::string log() const
    {
        return runtime::cp1252_to_utf8(runtime::read_file_bytes(
            folder / "Log" / "Integracao_Mov_Saida_Torvik_WMS_20_05_2024.log"));
    }
    std::string situacao_erp(int seq) const
    {
        // Gives status and update time with '-' for null, so "- -" means the job has written
        // neither.
        return erp_valor("select coalesce(ind_status_wms, '-') || ' ' ||"
                         " coalesce(dta_atualizacao::text, '-') from tab_wms_pre_venda"
                         " where seq_pre_venda = " + std::to_string(seq));
    }
};

}  // namespace

TEST_F(MovSaida, NewPreSaleRegistersItsStockLinesAndSendsThem)
{
    pre_venda(30);
    linha_erp(30, 1, "1", 501, 1, "1234567890123.4567");  // more digits than a double keeps
    linha_erp(30, 2, "null", 502, 1);  // no WMS line number: sent, never followed
    linha_erp(30, 3, "3", 503, 2);     // moves no stock
    linha_erp(30, 4, "4", 504, 3);
    pre_venda(31, nullptr, "201");
    linha_erp(31, 1, "5", 505, 1, "2");

    ASSERT_TRUE(w.IntegraMovSaida()) << w.MensagemErroMovSaida;
    EXPECT_EQ(w.MensagemErroMovSaida, "");
    EXPECT_EQ(w._sProcesso[2], "MOV_SAIDA");
    // Only two of the five lines are registered: 502 has no WMS number, and the natures of 503 and
    // 504 are not 'S'.
    EXPECT_EQ(erp_valor("select string_agg(seq_pre_venda || ':' || seq_item || ':' || cod_item ||"
                        " ':' || qtd_wms || ':' || qtd_diferenca, ',' order by seq_pre_venda,"
                        " seq_item) from tab_wms_item_pre_venda"),
              "30:1:501:0.0000:0.0000,31:5:505:0.0000:0.0000");

    // Brackets make leading spaces and empty texts visible. The dates are compared in the database
    // and print as t. The last coalesce shows '-' only if all eight of its columns are null.
    const char* colunas =
        "select string_agg(concat_ws('|', saida_id, coalesce(num_carga, '-'), nrodoc, num_item,"
        " cod_item, coalesce(qtde_exec::text, '-'), tpdoc, status, coalesce(dthr::text, '-'),"
        " empresa, cd, cod_almox, dt_emissao = current_date, dt_entrega = current_date,"
        " cod_cliente, '[' || desc_cliente || ']', coalesce(cnpj, '-'), coalesce(endereco, '-'),"
        " coalesce(bairro, '-'), cidade, uf, coalesce(cep, '-'), '[' || obs || ']', qtde,"
        " '[' || descr_compl || ']', tipo_pedido, '[' || obs_item || ']',"
        " coalesce(cod_transp, placa, prioridade::text, shelf_life::text, lote, tpdoc_cli,"
        " autsai_id, pedido_id, '-')), E'\\n' order by saida_id) from tb_wms_pedidos";
    // Removing the fixed text leaves " FILIAL NORTE" with its leading space and joins "Mercado
    // Sul". A missing address stays null, while a missing complement is sent as empty text.
    EXPECT_EQ(wms_valor(colunas),
              "701|-|30|1|501|-|1|0|-|7|7|12345|t|t|200|[ FILIAL NORTE]|12345678000190|Rua A, 1|"
              "Centro|São José dos Campos|SP|12200-000|[]|1234567890123.4567|[]|1|[]|-\n"
              "702|-|30|2|502|-|1|0|-|7|7|12345|t|t|200|[ FILIAL NORTE]|12345678000190|Rua A, 1|"
              "Centro|São José dos Campos|SP|12200-000|[]|1.0000|[]|1|[]|-\n"
              "703|-|31|5|505|-|1|0|-|7|7|12345|t|t|201|[Mercado Sul]|-|-|-|São José dos Campos|"
              "SP|-|[]|2.0000|[Sala 2]|1|[]|-");
    // The run that sends a pre-sale does not write its status.
    EXPECT_EQ(situacao_erp(30), "- -");
    const std::string l = log();
    const auto montando = l.find("Montando lista de Pré Venda Pendentes 20/05/2024 14:30:15\r\n");
    const auto processo = l.find("Processo de envio/retorno pré-venda: 30 ");
    EXPECT_NE(montando, std::string::npos);
    EXPECT_LT(montando, processo);
    EXPECT_NE(l.find("Inserindo o item: 502 "), std::string::npos);

    // the next run finds the order in the WMS: two rows there, one line followed in the ERP,
    // so it tries to send again and nothing more goes in
    ASSERT_TRUE(w.IntegraMovSaida()) << w.MensagemErroMovSaida;
    EXPECT_EQ(wms_conta("select count(*) from tb_wms_pedidos"), 3);
    // Pre-sale 30 has two WMS rows against one followed line, so its two stock lines draw 704 and
    // 705 before they are found to be present. Pre-sale 31 has one of each and draws nothing.
    EXPECT_EQ(wms_valor("select last_value from gen_wms_pedidos"), "705");
    EXPECT_EQ(situacao_erp(30), "- -");  // the WMS's 0 is the ERP's null
}

TEST_F(MovSaida, OnlyFollowedPreSalesAreSent)
{
    pre_venda(40, nullptr, "200", "PE");  // not approved: registered, not followed
    linha_erp(40, 1, "1", 501, 1);
    pre_venda(41, nullptr);  // no stock line: never followed
    linha_erp(41, 1, "1", 501, 2);
    pre_venda(42, "0", "200", "AP", 91);  // registered too long ago
    // The age given to pre_venda does not reach this row, so its date is moved back here as well.
    erp("update tab_wms_pre_venda set dta_cadastro = current_date - 91 where seq_pre_venda = 42");
    linha_erp(42, 1, "1", 501, 1);
    pre_venda(43, nullptr);
    erp("update tab_wms_pre_venda set ind_cancelado = 'S' where seq_pre_venda = 43");
    linha_erp(43, 1, "1", 501, 1);

    ASSERT_TRUE(w.IntegraMovSaida()) << w.MensagemErroMovSaida;
    // Registration looks at neither approval, age nor cancellation, so 40, 42 and 43 get their
    // lines. 41 is absent because its only line moves no stock.
    EXPECT_EQ(erp_valor("select string_agg(seq_pre_venda::text, ',' order by seq_pre_venda)"
                        " from tab_wms_item_pre_venda"),
              "40,42,43");
    EXPECT_EQ(wms_conta("select count(*) from tb_wms_pedidos"), 0);
}

TEST_F(MovSaida, StatusComesBackWhenItChangesAndQuantitiesAtSix)
{
    // Each case gives the ERP status before the run, the WMS status of two lines and the expected
    // status with its time. A time of '-' means that the row was not written. In the second case
    // the lowest of 6 and 4 equals the 4 already held, so no update takes place.
    const struct {
        const char* erp_antes;
        const char* status1;
        const char* status2;
        const char* esperado;
        bool quantidades;
    } casos[] = {
        {nullptr, "4", "6", "4 2024-05-20 14:30:15", false},
        {"4", "6", "4", "4 -", false},  // unchanged: not written
        {"4", "6", "6", "6 2024-05-20 14:30:15", true},
        {"6", "1", "1", "6 -", false},  // finished: no longer followed
    };
    // The cases become pre-sales 50 to 53 and go through one run together. The checking loop must
    // therefore start at 50 again and keep the same order.
    int seq = 50;
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << seq);
        pre_venda(seq, c.erp_antes);
        acompanha(seq, 1, 501);
        // Two followed lines match the two WMS rows, so there is nothing to send and the sequence
        // stays at 700.
        acompanha(seq, 2, 502);
        linha_wms(seq, 1, 501, c.status1, "10", "4");
        linha_wms(seq, 2, 502, c.status2, "5", "null");
        ++seq;
    }
    ASSERT_TRUE(w.IntegraMovSaida()) << w.MensagemErroMovSaida;
    seq = 50;
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << seq);
        EXPECT_EQ(situacao_erp(seq), c.esperado);
        EXPECT_EQ(erp_valor("select string_agg(qtd_wms || ':' || qtd_diferenca, ',' order by seq_item)"
                            " from tab_wms_item_pre_venda where seq_pre_venda = " + std::to_string(seq)),
                  c.quantidades ? "4.0000:6.0000,0.0000:5.0000" : "0.0000:0.0000,0.0000:0.0000");
        ++seq;
    }
    EXPECT_EQ(wms_valor("select last_value from gen_wms_pedidos"), "700");
}

TEST_F(MovSaida, LineHeldTwiceCountsWithItsExecutedQuantity)
{
    pre_venda(60, "4");
    acompanha(60, 1, 501);
    linha_wms(60, 1, 501, "6", "8", "null");
    // The largest executed quantity wins, whatever the order of the copies: 7.5 of 8 leaves 0.5.
    // Added up they would give 9.5, more than was ordered.
    linha_wms(60, 1, 501, "6", "8", "7.5");
    linha_wms(60, 1, 501, "6", "8", "2");
    ASSERT_TRUE(w.IntegraMovSaida()) << w.MensagemErroMovSaida;
    EXPECT_EQ(erp_valor("select qtd_wms || ':' || qtd_diferenca from tab_wms_item_pre_venda"),
              "7.5000:0.5000");
    EXPECT_EQ(situacao_erp(60), "6 2024-05-20 14:30:15");
}

TEST_F(MovSaida, FailedPreSaleAddsItsBlockAndTheNextGoesOn)
{
    wms("alter table tb_wms_pedidos add constraint recusa_item check (cod_item <> '999')");
    pre_venda(70);
    linha_erp(70, 1, "1", 501, 1);
    linha_erp(70, 2, "2", 999, 1);
    pre_venda(71);
    linha_erp(71, 1, "1", 501, 1);
    pre_venda(72);
    linha_erp(72, 1, "1", 999, 1);

    EXPECT_FALSE(w.IntegraMovSaida());
    const std::string recusa =
        "Mensagem de erro: ERROR:  new row for relation \"tb_wms_pedidos\" violates check constraint"
        " \"recusa_item\"";
    const std::string& e = w.MensagemErroMovSaida;
    // Unlike the receipt job, this one names the pre-sale above each error.
    EXPECT_EQ(e.rfind("Erro na integração da saída do pedido.\r\nSaida: 70\r\n" + recusa, 0), 0u) << e;
    EXPECT_NE(e.find("\r\nSaida: 72\r\n" + recusa), std::string::npos) << e;
    // The search starts at 1 to step over the header at the front, so a second header anywhere
    // would be found.
    EXPECT_EQ(e.find("Erro na", 1), std::string::npos) << e;
    EXPECT_EQ(wms_valor("select string_agg(nrodoc || ':' || num_item, ',') from tb_wms_pedidos"),
              "71:1");
    // the registration was committed before the failures
    EXPECT_EQ(erp_conta("select count(*) from tab_wms_item_pre_venda"), 4);
}

TEST_F(MovSaida, StatusThatIsNoNumberFailsThePreparation)
{
    // The pre-sale has no lines, so the status is the only thing that can fail.
    pre_venda(80, "X");
    EXPECT_FALSE(w.IntegraMovSaida());
    // No "Saida:" line here: the error belongs to the preparation and not to one pre-sale.
    EXPECT_EQ(w.MensagemErroMovSaida,
              "Erro na Integração da saída do pedido.\r\n"
              "Mensagem de erro: ERROR:  invalid input syntax for type integer: \"X\"");
    // A transaction left open on either connection would carry over into the next run.
    EXPECT_FALSE(w.conTorvikMovSaida.InTransaction());
    EXPECT_FALSE(w.conWMSMovSaida.InTransaction());
}
