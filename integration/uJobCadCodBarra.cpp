// CAD_COD_BARRA: the bar codes of queued items into the WMS's V_WMS_CODBARRAS, one row per item
// and served company where the WMS controls the item; then the batch leaves the queue.
#include <exception>
#include <string>
#include <string_view>

#include "integration/uPrincipal.h"
#include "integration/uPrincipal_jobs.h"

namespace {

// Drains a queue of bar codes in the ERP into the WMS, one batch per run. IntegraCadCodBarra reads
// up to 500 queue keys into lote and uses that same list twice: to select the items and, at the
// end, to delete the queue rows. In between, each item and company pair is looked up in the WMS
// and then updated or inserted, with its own commit. The delete has to come last, because the
// queue rows are what makes a failed run repeat its work.
constexpr std::string_view cabecalho_cod_barra = "Erro na integração do código de barra.";

// N is deduced from the array, so a text can gain or lose lines with no count to adjust. The
// pieces carry no trailing blank and rely on Add keeping them apart.
template <std::size_t N>
void adiciona(runtime::db::sql_lines& sql, const std::string_view (&linhas)[N])
{
    for (auto l : linhas) sql.Add(l);
}

// The limit counts queue rows, not items, oldest key first: 1200 waiting rows take three runs, of
// 500, 500 and 200.
constexpr std::string_view sql_lote[] = {
    "Select a.seq_wms_item_cod_barra",
    "from tab_wms_item_cod_barra a",
    "order by a.seq_wms_item_cod_barra asc",
    " Limit 500 ",
};

// The text stops inside the open EXISTS; the key filter goes next and sql_itens_fim closes the
// bracket. EXISTS, unlike a join, does not multiply rows when an item is queued twice.
constexpr std::string_view sql_itens_inicio[] = {
    "SELECT cast(a.cod_item as varchar(20)) as Cod_item",
    ", cast(1 as NUMERIC(1)) as Tipo",
    ", cast(a.cod_barra as varchar(50)) as cod_barra",
    ", cast(1 as numeric(17,4)) as QTDE_UNID_EMB",
    ", cast(b.cod_empresa as Varchar(5)) as empresa",
    "FROM tab_item a",
    "JOIN tab_item_empresa b on b.cod_item = a.cod_item",
    "and coalesce(b.ind_controlado_wms, 'N') = 'S'",
    "and (b.cod_empresa in (SELECT aaa.cod_empresa",
    "FROM tab_parametro_Empresa aaa",
    "WHERE aaa.cod_parametro = 291",
    "AND aaa.val_parametro = 'S'))",
    "WHERE EXISTS (Select 1",
    "from tab_wms_item_cod_barra aa",
};

constexpr std::string_view sql_itens_fim[] = {
    "and aa.cod_item = a.cod_item)",
    "ORDER by a.cod_item asc",
};

// A plain = never matches null, so an item without a code would look absent on each run and be
// inserted again.
constexpr std::string_view sql_existe[] = {
    "SELECT A.COD_ITEM",
    "FROM V_WMS_CODBARRAS A",
    "WHERE A.COD_ITEM = :COD_ITEM",
    // An item without a bar code has its null-code row too.
    "AND A.COD_BARRA IS NOT DISTINCT FROM :COD_BARRA",
    "AND A.EMPRESA = :COD_EMPRESA",
};

constexpr std::string_view sql_insere[] = {
    "INSERT INTO V_WMS_CODBARRAS ( Cod_item",
    ", Tipo",
    ", Cod_barra",
    ", QTDE_UNID_EMB",
    ", EMPRESA)",
    "VALUES( :Cod_item",
    ", :Tipo",
    ", :Cod_barra",
    ", :QTDE_UNID_EMB",
    ", :EMPRESA);",
};

constexpr std::string_view sql_altera[] = {
    "update V_WMS_CODBARRAS set",
    "Tipo = :Tipo",
    ", Cod_barra = :Cod_barra",
    ", QTDE_UNID_EMB = :QTDE_UNID_EMB",
    "where cod_item = :cod_item",
    "and empresa = :empresa",
};

}  // namespace

bool TfrmPrincipal::IntegraCadCodBarra()
{
    integration::job_tarefa t{*this, 1};
    if (!t.verifica_conexoes())
        return false;

    auto qLote = t.nova_query_torvik();
    auto qItens = t.nova_query_torvik();
    auto qExclui = t.nova_query_torvik();
    auto qExiste = t.nova_query_wms();
    auto qInsere = t.nova_query_wms();
    auto qAltera = t.nova_query_wms();
    integration::lista_chaves lote;
    runtime::db::field *fItem = nullptr, *fBarra = nullptr, *fEmpresa = nullptr;

    t.define_processo("CAD_COD_BARRA");
    try {
        t.inicia_transacoes();
        adiciona(qInsere->SQL, sql_insere);
        adiciona(qAltera->SQL, sql_altera);
        adiciona(qExiste->SQL, sql_existe);

        adiciona(qLote->SQL, sql_lote);
        qLote->Open();
        auto& fSeq = qLote->FieldByName("seq_wms_item_cod_barra");
        for (qLote->First(); !qLote->Eof(); qLote->Next())
            lote.Add(fSeq.AsLargeInt());
        // An empty list must not go on: "in ()" is not valid SQL in PostgreSQL.
        if (lote.vazia())
            return true;

        adiciona(qItens->SQL, sql_itens_inicio);
        qItens->SQL.Add("where (aa.seq_wms_item_cod_barra in (" + lote.DelimitedText() + ")) ");
        adiciona(qItens->SQL, sql_itens_fim);
        qItens->Open();
        fItem = &qItens->FieldByName("cod_item");
        fBarra = &qItens->FieldByName("cod_barra");
        fEmpresa = &qItens->FieldByName("empresa");
    } catch (const std::exception& e) {
        t.falha_acrescenta(cabecalho_cod_barra, e.what());
        // Only reads ran, but a failed read leaves the transaction aborted, and the commit that
        // closes the pair (and the one before the log-table write) would then fail as well.
        t.desfaz_transacoes();
        return false;
    }

    auto& pItem = qExiste->ParamByName("COD_ITEM");
    auto& pBarra = qExiste->ParamByName("COD_BARRA");
    auto& pEmpresa = qExiste->ParamByName("COD_EMPRESA");
    integration::copia_por_nome insere{*qItens, *qInsere};
    integration::copia_por_nome altera{*qItens, *qAltera};

    for (qItens->First(); !qItens->Eof(); qItens->Next()) {
        try {
            t.inicia_transacoes();
            pItem.AsString(fItem->AsString());
            // A null code has to arrive as null, since an empty text is distinct from null in the
            // lookup.
            pBarra.AssignField(*fBarra);
            pEmpresa.AsString(fEmpresa->AsString());
            qExiste->Open();
            const bool existe = !qExiste->IsEmpty();
            qExiste->Close();
            if (existe)
                altera.executa();
            else
                insere.executa();
            // The ERP was only read in this step, so a WMS commit that fails after this one leaves
            // no ERP change to undo.
            t.torvik().Commit();
            t.wms().Commit();
        } catch (const std::exception& e) {
            // The batch stays queued, so the next run takes the same rows again.
            t.falha_acrescenta(cabecalho_cod_barra, e.what());
            t.desfaz_transacoes();
            return false;
        }
    }

    try {
        // After the loop's last commit a new transaction is needed. If no item qualified, the loop
        // never ran and the one opened for loading may still be active, hence the test.
        if (!t.torvik().InTransaction())
            t.torvik().StartTransaction();
        qExclui->SQL.Add("DELETE");
        qExclui->SQL.Add("FROM tab_wms_item_cod_barra a");
        // Deleting by the keys read at the start spares rows queued during the run. It also
        // removes the rows of items that the selection left out.
        qExclui->SQL.Add(" WHERE a.seq_wms_item_cod_barra in (" + lote.DelimitedText() + ") ");
        qExclui->ExecSQL();
        t.torvik().Commit();
    } catch (const std::exception& e) {
        t.falha_acrescenta(cabecalho_cod_barra, e.what());
        t.desfaz_torvik();
        return false;
    }
    return true;
}
