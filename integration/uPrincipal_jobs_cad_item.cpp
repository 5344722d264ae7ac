// CAD_ITEM: the items queued in the ERP (tab_wms_item) up to the run's start, sent company by
// company into the WMS item view, then that company's queue rows deleted.
#include <exception>
#include <string>

#include "integration/uPrincipal_jobs.h"

namespace {

// Copies queued items from the ERP into V_WMS_ITEM and empties the queue as each company is
// finished. The helpers below only set SQL text; IntegraCadItem opens the queries, walks the
// companies and, for each one, picks update or insert by looking the item up among the keys the
// view already holds. One cut-off time, taken at the start, bounds both the read and the delete of
// tab_wms_item. The WMS writes are committed before the ERP delete, so a run broken between the
// two sends items again rather than losing them.
constexpr const char* cabecalho = "Falha ao atualizar os dados dos itens na integração.";

// DISTINCT ON keeps one row per item even where a join matches more than once. IntegraCadItem
// leans on this: it loads the WMS keys before writing, so a new item that came twice would be
// inserted twice.
void texto_itens(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("SELECT distinct on (a.cod_item)");
    s.Add("cast(a.cod_item as varchar(20)) as COD_ITEM");
    // In PostgreSQL an explicit cast to varchar(n) cuts longer text without an error: a
    // description of 120 characters arrives as its first 100.
    s.Add(", cast(a.des_item as varchar(100)) as desc_tecnica");
    s.Add(", cast(d.des_subgrupo_item as VARCHAR(20)) as referencia");
    s.Add(", cast(b.sgl_unidade as varchar(5)) as UM");
    // A null weight goes out as 0. numeric(10,5) leaves five digits before the point: 99999.5
    // fits, 100000 makes the whole SELECT fail.
    s.Add(", cast(coalesce(a.qtd_peso_bruto,0) as numeric(10,5)) as Peso");
    s.Add(", cast(b.num_fator_conversao as numeric(17,4)) as qtde_emb");
    // The 'N' and 0 columns are literals, not ERP data. The UPDATE writes them too, so each update
    // puts them back over whatever the view held.
    s.Add(", cast('N' as varchar(1)) as CONTR_VALIDADE");
    s.Add(", cast('N' as varchar(1)) as CONTR_SERIE");
    s.Add(", cast('N' as varchar(1)) as CONTR_LOTE");
    s.Add(", cast(case when coalesce(c.ind_item_ativo,'N') = 'S'");
    s.Add("then 'A'");
    s.Add("else 'I'");
    s.Add("end as varchar(1)) as situacao");
    s.Add(", cast(0 as Numeric(10,6)) as Cubagem");
    s.Add(", cast(0 as numeric(5)) as qtde_lastro");
    s.Add(", cast(0 as numeric(5)) as lastro");
    s.Add(", cast(0 as numeric(5)) as qtde_palete");
    s.Add(", cast('N' as varchar(1)) as inspecao");
    s.Add(", cast(0 as numeric(3)) as perc_tol_mais");
    s.Add(", cast(0 as numeric(3)) as perc_tol_menos");
    s.Add(", cast('N' as varchar(1)) as sep_qtde_variavel");
    s.Add(", cast(0 as numeric(5)) as dias_validade");
    s.Add(", cast(c.cod_empresa as Varchar(5)) as EMPRESA");
    // Neither write has a parameter of this name, so the job names the column in both
    // copia_por_nome lists; EMPRESA above is the one that gets bound.
    s.Add(", c.cod_empresa");
    // Inner joins: an item without its unit, company or subgroup row is not sent.
    s.Add("FROM tab_item a");
    s.Add("join tab_unidade b on b.cod_unidade = a.cod_unidade");
    s.Add("join tab_item_empresa c on c.cod_item = a.cod_item");
    s.Add("join tab_subgrupo_item d on d.cod_subgrupo_item = a.cod_subgrupo_item");
    s.Add("WHERE coalesce(c.ind_item_ativo, 'N') = 'S'");
    s.Add("and coalesce(c.ind_controlado_wms,'N') = 'S'");
    s.Add("and c.cod_empresa = :cod_empresa");
    s.Add("AND Exists(Select 1");
    s.Add("from tab_wms_item aa");
    s.Add("where aa.cod_item = a.cod_item");
    s.Add("and aa.cod_empresa = c.cod_empresa");
    // Both sides are reduced to whole seconds: a row stamped 10:00:05.7 counts as 10:00:05 and
    // falls within a cut-off of 10:00:05. texto_exclusao has to keep the same expression, or it
    // would delete rows that were not read.
    s.Add("and to_timestamp(to_char(aa.dta_registro, 'YYYY/MM/DD HH24:MI:SS'), 'YYYY/MM/DD HH24:MI:SS') <=");
    s.Add("to_timestamp(:dta_registro, 'YYYY/MM/DD HH24:MI:SS'))");
    // PostgreSQL requires ORDER BY to start with the DISTINCT ON expression.
    s.Add("order by a.cod_item asc");
}

void texto_empresas(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("SELECT a.cod_empresa");
    s.Add("FROM tab_empresa a");
    s.Add("WHERE Exists(SELECT 1");
    s.Add("FROM tab_parametro_Empresa aa");
    // A company without this parameter fails the EXISTS, and a null value is read as 'N'; both are
    // left out.
    s.Add("WHERE aa.cod_parametro = 291");
    s.Add("AND coalesce(aa.val_parametro, 'N') = 'S'");
    s.Add("and aa.cod_empresa = a.cod_empresa)");
    s.Add("ORDER BY a.cod_empresa asc");
}

// The company is part of the text, so the statement must be set again for each one. The cast to
// Integer lets the job compare numbers, although texto_itens sends the code as varchar.
void texto_chaves(runtime::db::query& q, int empresa)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("SELECT cast(a.cod_item as Integer) as cod_item");
    s.Add("FROM V_WMS_ITEM a");
    s.Add(" WHERE cast(a.empresa as Integer) = " + std::to_string(empresa));
}

// Parameters are filled by name from the columns of texto_itens, as :Cod_item is from COD_ITEM. A
// new column has to be added there, here and in texto_atualizacao.
void texto_insercao(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("INSERT INTO V_WMS_ITEM ( Cod_item");
    s.Add(", desc_tecnica");
    s.Add(", referencia");
    s.Add(", UM");
    s.Add(", Peso");
    s.Add(", qtde_emb");
    s.Add(", CONTR_VALIDADE");
    s.Add(", CONTR_SERIE");
    s.Add(", CONTR_LOTE");
    s.Add(", situacao");
    s.Add(", Cubagem");
    s.Add(", qtde_lastro");
    s.Add(", lastro");
    s.Add(", qtde_palete");
    s.Add(", inspecao");
    s.Add(", perc_tol_mais");
    s.Add(", perc_tol_menos");
    s.Add(", sep_qtde_variavel");
    s.Add(", dias_validade");
    s.Add(", EMPRESA)");
    s.Add("VALUES( :Cod_item");
    s.Add(", :desc_tecnica");
    s.Add(", :referencia");
    s.Add(", :UM");
    s.Add(", :Peso");
    s.Add(", :qtde_emb");
    s.Add(", :CONTR_VALIDADE");
    s.Add(", :CONTR_SERIE");
    s.Add(", :CONTR_LOTE");
    s.Add(", :situacao");
    s.Add(", :Cubagem");
    s.Add(", :qtde_lastro");
    s.Add(", :lastro");
    s.Add(", :qtde_palete");
    s.Add(", :inspecao");
    s.Add(", :perc_tol_mais");
    s.Add(", :perc_tol_menos");
    s.Add(", :sep_qtde_variavel");
    s.Add(", :dias_validade");
    s.Add(", :EMPRESA);");
}

// Cod_item and Empresa together find the row and stay out of the SET list; the same item in two
// companies is two rows.
void texto_atualizacao(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("update V_WMS_ITEM set");
    s.Add("desc_tecnica = :desc_tecnica");
    s.Add(", referencia = :referencia");
    s.Add(", UM = :UM");
    s.Add(", Peso = :Peso");
    s.Add(", qtde_emb = :qtde_emb");
    s.Add(", CONTR_VALIDADE = :CONTR_VALIDADE");
    s.Add(", CONTR_SERIE = :CONTR_SERIE");
    s.Add(", CONTR_LOTE = :CONTR_LOTE");
    s.Add(", situacao = :situacao");
    s.Add(", Cubagem = :Cubagem");
    s.Add(", qtde_lastro = :qtde_lastro");
    s.Add(", lastro = :lastro");
    s.Add(", qtde_palete = :qtde_palete");
    s.Add(", inspecao = :inspecao");
    s.Add(", perc_tol_mais = :perc_tol_mais");
    s.Add(", perc_tol_menos = :perc_tol_menos");
    s.Add(", sep_qtde_variavel = :sep_qtde_variavel");
    s.Add(", dias_validade = :dias_validade");
    s.Add("where cod_item = :Cod_item");
    s.Add("and Empresa = :Empresa");
}

// Picks queue rows by company and cut-off alone, without the item flags and joins of texto_itens,
// so rows of items which that query leaves out are removed as well.
void texto_exclusao(runtime::db::query& q)
{
    auto& s = q.SQL;
    s.Clear();
    s.Add("DELETE");
    s.Add("FROM tab_wms_item a");
    s.Add("WHERE to_timestamp(to_char(a.dta_registro, 'YYYY/MM/DD HH24:MI:SS'), 'YYYY/MM/DD HH24:MI:SS') <=");
    s.Add("to_timestamp(:dta_registro, 'YYYY/MM/DD HH24:MI:SS')");
    s.Add("AND a.cod_empresa = :Cod_Empresa");
}

}  // namespace

bool TfrmPrincipal::IntegraCadItem()
{
    // Taken before the connections are even checked: what is queued in a later second stays for
    // the next run.
    const std::string corte = integration::texto_corte(Now());
    integration::job_tarefa t{*this, 1};
    if (!t.verifica_conexoes()) return false;

    auto qItens = t.nova_query_torvik();
    auto qExclusao = t.nova_query_torvik();
    auto qEmpresas = t.nova_query_torvik();
    auto qChaves = t.nova_query_wms();
    auto qInsercao = t.nova_query_wms();
    auto qAtualizacao = t.nova_query_wms();
    t.define_processo("CAD_ITEM");

    // Each company's queue is read and deleted inside one ERP snapshot: a queue row committed
    // between the two, even stamped before the cut-off, is not deleted unsent but waits for the
    // next run.
    try {
        t.inicia_transacoes(true);
        texto_insercao(*qInsercao);
        texto_atualizacao(*qAtualizacao);
        texto_itens(*qItens);
        texto_empresas(*qEmpresas);
        qEmpresas->Open();
    } catch (const std::exception& e) {
        // Nothing has been written to the queue or the view yet, so this failure leaves both as
        // they were.
        t.falha_substitui(cabecalho, e.what());
        t.desfaz_transacoes();
        return false;
    }

    try {
        texto_exclusao(*qExclusao);
        runtime::db::field& fEmpresa = qEmpresas->FieldByName("cod_empresa");
        for (qEmpresas->First(); !qEmpresas->Eof(); qEmpresas->Next()) {
            const int empresa = fEmpresa.AsInteger();
            // The Commit closing the previous pass ended its ERP transaction, so each company asks
            // for a new one.
            t.inicia_transacoes(true);

            qItens->Close();
            qItens->ParamByName("dta_registro").AsString(corte);
            qItens->ParamByName("cod_empresa").AsInteger(empresa);
            qItens->Open();

            qChaves->Close();
            texto_chaves(*qChaves, empresa);
            qChaves->Open();
            integration::localiza_inteiro chaves{*qChaves, "cod_item"};

            integration::copia_por_nome atualiza{*qItens, *qAtualizacao, {"cod_empresa"}};
            integration::copia_por_nome insere{*qItens, *qInsercao, {"cod_empresa"}};
            runtime::db::field& fItem = qItens->FieldByName("cod_item");
            // Once committed, the WMS runs each write as its own transaction: that is the
            // commit per item, without two more round trips for it.
            for (qItens->First(); !qItens->Eof(); qItens->Next()) {
                // An item sent again after a broken run is found here and updates the row it
                // already has.
                if (chaves.contem(fItem.AsInteger()))
                    atualiza.executa();
                else
                    insere.executa();
                t.wms().Commit();
            }

            qExclusao->ParamByName("dta_registro").AsString(corte);
            qExclusao->ParamByName("Cod_Empresa").AsInteger(empresa);
            qExclusao->ExecSQL();
            t.torvik().Commit();
        }
        // When no company is selected the loop never runs, and these commits end what was opened
        // before it.
        t.torvik().Commit();
        t.wms().Commit();
        return true;
    } catch (const std::exception& e) {
        // Companies already finished stay committed. For the one that failed, the items written so
        // far stay in the WMS while its queue rows remain, so the next run sends that company
        // again in full.
        t.falha_acrescenta(cabecalho, e.what());
        t.desfaz_transacoes();
        return false;
    }
}
