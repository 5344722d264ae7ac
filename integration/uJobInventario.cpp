// MOV_INVENTARIO: the ERP's stock inventories go to the WMS, one row per counted item, and are
// followed until the WMS has counted them; the counts then come back into the counting rows.
#include <exception>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "integration/uPrincipal.h"
#include "integration/uPrincipal_jobs.h"
#include "runtime/format.h"

namespace {

// Sends stock inventories to the WMS and brings the counted quantities back, using the WMS table
// itself as the memory of what was sent. For each ERP inventory with status 1 or 2,
// IntegraInventario looks for rows in the WMS: if there are none it inserts the counting rows,
// otherwise it copies the status back, and at status 3 the quantities too. Sending and fetching
// therefore happen in different runs. Each inventory has its own transactions, so one that fails
// does not stop the next.
constexpr std::string_view cabecalho = "Erro na integração do inventário.";
constexpr int status_contado = 3;

}  // namespace

// Returns false if a connection check, the preparation or at least one inventory failed; the
// inventories that succeeded stay committed. The SQL texts are built once and reused with new
// parameters for each inventory.
bool TfrmPrincipal::IntegraInventario()
{
    using runtime::db::field;

    integration::job_tarefa t{*this, 2};
    if (!t.verifica_conexoes()) return false;

    auto qInventarios = t.nova_query_torvik();
    auto qStatus = t.nova_query_wms();
    auto qContados = t.nova_query_wms();
    auto qContagens = t.nova_query_torvik();
    auto qInsere = t.nova_query_wms();
    auto qQuantidade = t.nova_query_torvik();
    auto qSituacao = t.nova_query_torvik();
    t.define_processo("MOV_INVENTARIO");

    try {
        auto& s1 = qInventarios->SQL;
        s1.Add("SELECT a.seq_inventario");
        s1.Add("FROM tab_inventario_estoque a");
        // An inventory leaves this list once the status written back is neither 1 nor 2, so
        // whatever must be fetched has to be saved together with that status.
        s1.Add("WHERE a.ind_status_wms in ('1','2')");
        s1.Add("ORDER by a.seq_inventario asc");

        auto& s2 = qStatus->SQL;
        // DISTINCT reduces the rows to the different statuses present: 200 items at status 1 and
        // 50 at status 3 give two rows.
        s2.Add("SELECT DISTINCT a.status");
        s2.Add("FROM tb_wms_inventario a");
        s2.Add("WHERE cast(a.num_inventario as Integer) = :SeqInventario");

        auto& s3 = qContados->SQL;
        s3.Add("SELECT cast(a.cod_item as Integer) as cod_item");
        s3.Add(", cast(a.qtde_wms as Double Precision) as qtd_wms");
        s3.Add("FROM tb_wms_inventario a");
        s3.Add("WHERE cast(a.num_inventario as Integer) = :SeqInventario");
        s3.Add("ORDER BY a.cod_item asc");

        auto& s4 = qContagens->SQL;
        // The column aliases match the parameter names of the insert below, apart from case,
        // because the copy pairs them by name. An alias changed here has to change there too.
        s4.Add("SELECT CAST(A.SEQ_INVENTARIO AS NUMERIC(10)) AS NUM_INVENTARIO");
        s4.Add(", CAST(B.COD_ITEM AS VARCHAR(20)) AS COD_ITEM");
        s4.Add(", CAST(NULL AS VARCHAR(50)) AS LOTE");
        s4.Add(", CAST(B.QTD_SALDO_SISTEMA AS NUMERIC(17,4)) AS QTDE_ERP");
        s4.Add(", CAST(NULL AS NUMERIC(17,4)) AS QTDE_WMS");
        s4.Add(", CAST(A.IND_STATUS_WMS AS NUMERIC(1)) AS STATUS");
        s4.Add(", CAST(B.VAL_CUSTO_MEDIO AS NUMERIC(17,4)) AS CUSTO");
        s4.Add(", CAST(A.DTA_INVENTARIO AS TIMESTAMP) AS DATA");
        s4.Add(", CAST(CURRENT_TIMESTAMP AS TIMESTAMP) AS DATA_ALTERACAO");
        s4.Add(", CAST(A.COD_EMPRESA AS VARCHAR(5)) AS EMPRESA");
        s4.Add(", CAST(A.COD_EMPRESA AS VARCHAR(5)) AS CD");
        s4.Add(", CAST(A.COD_ALMOXARIFADO AS VARCHAR(15)) AS COD_ALMOX");
        s4.Add("FROM TAB_INVENTARIO_ESTOQUE A");
        // The inner join means an inventory without counting rows sends nothing; it still has no
        // WMS rows afterwards and is tried again on the next run.
        s4.Add("JOIN TAB_CONTAGEM_INVENTARIO B ON B.SEQ_INVENTARIO = A.SEQ_INVENTARIO");
        s4.Add("WHERE A.SEQ_INVENTARIO = :SEQINVENTARIO");
        s4.Add("ORDER BY A.SEQ_INVENTARIO, B.COD_ITEM ASC");

        auto& s5 = qInsere->SQL;
        s5.Add("INSERT INTO TB_WMS_INVENTARIO ( num_inventario");
        // VALUES is matched by position, so this list and the one for the parameters must keep the
        // same names in the same order.
        for (const char* c : {"cod_item", "lote", "qtde_erp", "qtde_wms", "status", "custo", "data",
                              "data_alteracao", "empresa", "cd"})
            s5.Add(std::string(", ") + c);
        s5.Add(", cod_almox)");
        s5.Add("VALUES( :num_inventario");
        for (const char* c : {"cod_item", "lote", "qtde_erp", "qtde_wms", "status", "custo", "data",
                              "data_alteracao", "empresa", "cd"})
            s5.Add(std::string(", :") + c);
        s5.Add(", :cod_almox)");

        auto& s6 = qQuantidade->SQL;
        // One parameter fills three columns, so the WMS quantity becomes the first count, the
        // accepted count and the WMS figure alike.
        s6.Add("UPDATE TAB_CONTAGEM_INVENTARIO SET qtd_contagem_1 = :qtd_wms");
        s6.Add(", qtd_contagem_aceita = :qtd_wms");
        s6.Add(", qtd_wms = :qtd_wms");
        s6.Add("WHERE seq_inventario = :SeqInventario");
        s6.Add("and cod_item = :cod_item");

        auto& s7 = qSituacao->SQL;
        s7.Add("Update tab_inventario_estoque set ind_status_wms = :ind_status_wms");
        s7.Add("where seq_inventario = :SeqInventario");
    } catch (const std::exception& e) {
        t.falha_substitui(cabecalho, e.what());
        return false;
    }

    // Not guarded: a failure to read the inventories ends the run for the cycle to record.
    qInventarios->Open();
    field& fSeq = qInventarios->FieldByName("seq_inventario");

    bool resultado = true;
    for (qInventarios->First(); !qInventarios->Eof(); qInventarios->Next()) {
        try {
            t.inicia_transacoes();
            const int seq = fSeq.AsInteger();

            qStatus->Close();
            qStatus->ParamByName("SeqInventario").AsInteger(seq);
            qStatus->Open();

            if (!qStatus->IsEmpty()) {
                // Rows are numbered from 1, so two different statuses give the list 1, 2: the
                // whole result takes part, without a filter.
                std::vector<int> linhas(static_cast<std::size_t>(qStatus->RecordCount()));
                std::iota(linhas.begin(), linhas.end(), 1);
                const int status = integration::status_menor(*qStatus, "status", linhas);

                if (status == status_contado) {
                    qContados->Close();
                    qContados->ParamByName("SeqInventario").AsInteger(seq);
                    qContados->Open();
                    field& fItem = qContados->FieldByName("cod_item");
                    field& fQtd = qContados->FieldByName("qtd_wms");
                    for (qContados->First(); !qContados->Eof(); qContados->Next()) {
                        qQuantidade->ParamByName("SeqInventario").AsInteger(seq);
                        qQuantidade->ParamByName("cod_item").AsInteger(fItem.AsInteger());
                        // An item with no WMS quantity is stored as a count of zero, not left
                        // null.
                        qQuantidade->ParamByName("qtd_wms").AsFloat(fQtd.IsNull() ? 0.0 : fQtd.AsFloat());
                        qQuantidade->ExecSQL();
                    }
                }
                // The ERP column is compared with texts such as '1', so the number goes back as
                // text. Sharing a transaction with the quantities matters: if one of them fails,
                // the old status returns and the inventory is still followed.
                qSituacao->ParamByName("ind_status_wms").AsString(IntToStr(status));
                qSituacao->ParamByName("SeqInventario").AsInteger(seq);
                qSituacao->ExecSQL();
            } else {
                qContagens->Close();
                qContagens->ParamByName("SEQINVENTARIO").AsInteger(seq);
                qContagens->Open();
                // Paired anew for each opening: the fields are those of this result.
                integration::copia_por_nome copia{*qContagens, *qInsere};
                for (qContagens->First(); !qContagens->Eof(); qContagens->Next()) copia.executa();
            }

            // A pass writes to one database only, the ERP when fetching or the WMS when sending,
            // so the order of the two commits cannot leave an inventory half done.
            t.torvik().Commit();
            t.wms().Commit();
        } catch (const std::exception& e) {
            t.falha_acrescenta(cabecalho, e.what());
            t.desfaz_transacoes();
            resultado = false;
        }
    }
    return resultado;
}
