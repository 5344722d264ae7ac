// MOV_ENTRADA: released goods receipts go to the WMS line by line, and the WMS's status and
// executed quantities come back to the ERP until the receipt is finished.
#include <memory>
#include <string>

#include "integration/uPrincipal.h"
#include "integration/uPrincipal_jobs.h"
#include "runtime/datetime.h"

using runtime::db::query;

namespace {

// Follows goods receipts between the ERP and the WMS until their status becomes 3 or 9.
// IntegraMovEntrada lists the open receipts, reads the WMS statuses and quantities for all of them
// in two queries, and then handles the receipts one at a time using filters over those results. A
// receipt unknown to the WMS is sent; a known one is topped up if its line counts differ, and its
// status is written back. The SQL texts are filled in stages because some of them contain the list
// of receipt keys, which exists only after the first query has run.
constexpr int tarefa_entrada = 4;

// The run's queries, on the goods-receipt pair.
struct consultas_entrada {
    std::unique_ptr<query> qEntradas;         // ERP: receipts followed
    std::unique_ptr<query> qItens;            // ERP: lines of one receipt
    std::unique_ptr<query> qQtdeTorvik;       // ERP: number of lines
    std::unique_ptr<query> qStatusTorvik;     // ERP: receipt status
    std::unique_ptr<query> qItemTorvik;       // ERP: line quantities
    std::unique_ptr<query> qInsereWMS;        // WMS: line unless present
    std::unique_ptr<query> qStatusWMS;        // WMS: statuses of the receipts followed
    std::unique_ptr<query> qQuantidadesWMS;   // WMS: executed quantities
    std::unique_ptr<query> qQtdeWMS;          // WMS: number of rows
};

// Holds the texts that do not depend on the receipt keys: the insert, and the query that finds
// those keys.
void textos_preparo(consultas_entrada& q)
{
    auto& i = q.qInsereWMS->SQL;
    i.Add("INSERT INTO tb_wms_entrada( entrada_id");
    i.Add(", seq_nota_entrada");
    i.Add(", nrodoc");
    i.Add(", serie");
    i.Add(", linha");
    i.Add(", cod_forn");
    i.Add(", DESC_FORN");
    i.Add(", LOTE");
    i.Add(", cod_item");
    i.Add(", qtde");
    i.Add(", qtde_exec");
    i.Add(", qtde_mov");
    i.Add(", placa");
    i.Add(", tpdoc");
    i.Add(", status");
    i.Add(", dthr");
    i.Add(", autrec_id");
    i.Add(", empresa");
    i.Add(", cd");
    i.Add(", cod_almox)");
    // A SELECT without FROM yields one row, or none when the condition fails, so the existence
    // test and the insert are a single statement.
    i.Add("Select :entrada_id");
    i.Add(", :seq_nota_entrada");
    i.Add(", :nrodoc");
    i.Add(", :serie");
    i.Add(", :linha");
    i.Add(", :cod_forn");
    i.Add(", :DESC_FORN");
    i.Add(", null");
    i.Add(", :cod_item");
    i.Add(", :qtde");
    i.Add(", null");
    i.Add(", null");
    i.Add(", :placa");
    i.Add(", :tpdoc");
    i.Add(", :status");
    i.Add(", :dthr");
    i.Add(", null");
    i.Add(", :empresa");
    i.Add(", :cd");
    i.Add(", :cod_almox");
    i.Add("where not EXISTS(Select 1");
    i.Add("from tb_wms_entrada aa");
    // Receipt, line and item together identify a line. The test has parameters of its own, ending
    // in _torvik, which the caller must fill besides the inserted values.
    i.Add("where aa.seq_nota_entrada = :seq_nota_entrada_torvik");
    i.Add("and aa.linha = :linha_torvik");
    i.Add("and aa.cod_item = :cod_item_torvik)");

    auto& e = q.qEntradas->SQL;
    e.Add("SELECT a.seq_wms_entrada");
    e.Add(", a.des_placa_wms");
    e.Add("FROM tab_wms_entrada a");
    // A null status counts as 'A', so a receipt without a status is left out just like one still
    // at 'A'.
    e.Add("WHERE coalesce(a.ind_status_wms,'A') <> 'A'");
    e.Add("AND (cast(a.ind_status_wms as Integer) not in (3,9))");
    // Both ends are included. A receipt registered 91 days ago is no longer followed, even if it
    // never reached 3 or 9.
    e.Add("AND a.dta_cadastro BETWEEN CURRENT_DATE - 90 and CURRENT_DATE");
    e.Add("order by a.seq_wms_entrada asc");
}

// Requires a non-empty key list, because it goes straight into two IN conditions; the caller
// returns before this when there are no receipts.
void textos_trabalho(consultas_entrada& q, const std::string& chaves)
{
    auto& s = q.qStatusTorvik->SQL;
    s.Add("Update tab_wms_entrada a set ind_status_wms = :ind_status_wms");
    s.Add(", dta_atualizacao = :dta_atualizacao");
    s.Add("where a.seq_wms_entrada = :seq_wms_entrada");

    auto& it = q.qItemTorvik->SQL;
    it.Add("Update tab_wms_item_entrada a set qtd_wms = :qtd_wms");
    it.Add(", qtd_diferenca = :qtd_diferenca");
    it.Add("where a.seq_wms_entrada = :seq_wms_entrada");
    it.Add("and a.cod_item = :cod_item");
    it.Add("and a.seq_wms_item = :seq_wms_item");

    auto& l = q.qItens->SQL;
    l.Add("SELECT cast('0' as VARCHAR(50)) as entrada_id");
    l.Add(", cast(a.seq_wms_entrada as Integer) as seq_nota_entrada");
    // The note type decides two columns that must agree: 'E' sends the order number with tpdoc 1,
    // anything else sends the note number with tpdoc 2.
    l.Add(", cast(case when (a.ind_tipo_nota = 'E')");
    l.Add("then b.seq_pedido");
    l.Add("else b.seq_nota");
    l.Add("end as VARCHAR(10)) as nrodoc");
    l.Add(", cast('0' as VARCHAR(5)) as serie");
    l.Add(", cast(b.seq_wms_item as VARCHAR(5)) as linha");
    l.Add(", cast(a.cod_pessoa as VARCHAR(30)) as cod_forn");
    l.Add(", cast(c.nom_pessoa as VARCHAR(50)) as desc_forn");
    l.Add(", cast(b.cod_item as VARCHAR(20)) as cod_item");
    l.Add(", cast(b.qtd_enviar_wms as NUMERIC(17,4)) as qtde");
    l.Add(", cast(a.des_placa_wms as VARCHAR(20)) as placa");
    l.Add(", cast(CASE when a.ind_tipo_nota = 'E'");
    l.Add("then '1'");
    l.Add("else '2'");
    l.Add("end as VARCHAR(1)) as tpdoc");
    // New lines start at 0, which is not one of the closing statuses, so a receipt that gets 0
    // back is still followed.
    l.Add(", cast('0' as VARCHAR(1)) as status");
    l.Add(", cast(CURRENT_TIMESTAMP as TIMESTAMP) as dthr");
    l.Add(", cast(a.cod_empresa as VARCHAR(5)) as empresa");
    l.Add(", cast(a.cod_empresa as VARCHAR(5)) as cd");
    l.Add(", cast(b.cod_almoxarifado as VARCHAR(15)) as cod_almox");
    l.Add("FROM tab_wms_entrada a");
    l.Add("JOIN tab_wms_item_entrada b on b.seq_wms_entrada = a.seq_wms_entrada");
    l.Add("JOIN tab_pessoa c on c.cod_pessoa = a.cod_pessoa");
    l.Add("LEFT join tab_pessoa d on d.cod_pessoa = a.cod_pessoa_transportadora");
    l.Add("WHERE a.ind_status_wms <> 'A'");
    l.Add("and a.seq_wms_entrada = :seq_wms_entrada");
    l.Add("ORDER BY a.seq_wms_entrada, b.seq_wms_item asc");

    auto& st = q.qStatusWMS->SQL;
    // Leaves one row per receipt and status: ten lines of which six are at 1 and four at 3 come
    // back as two rows.
    st.Add("SELECT distinct on (a.seq_nota_entrada, a.status)");
    st.Add("a.seq_nota_entrada");
    st.Add(", CAST(a.status as Integer) as Status");
    st.Add("FROM tb_wms_entrada a");
    st.Add(" WHERE cast(a.seq_nota_entrada as Integer) in (" + chaves + ") ");
    st.Add("ORDER By a.seq_nota_entrada,  a.status asc");

    auto& qt = q.qQuantidadesWMS->SQL;
    // DISTINCT ON keeps the first row of each group, so the ORDER BY must start with these same
    // columns, and what follows them picks the survivor. For copies with null, 4 and 6 executed,
    // the row with 6 is kept.
    qt.Add("SELECT distinct on (a.seq_nota_entrada, a.linha, a.cod_item)");
    qt.Add("a.seq_nota_entrada");
    qt.Add(", cast(a.qtde_exec as double PRECISION) as qtde_exec");
    qt.Add(", cast(a.qtde as double PRECISION) as qtde");
    qt.Add(", cast(a.cod_item as INTEGER) as Cod_item");
    qt.Add(", cast(a.linha as Integer) as seq_item");
    qt.Add("FROM tb_wms_entrada a");
    qt.Add(" WHERE cast(a.seq_nota_entrada as Integer) in (" + chaves + ") ");
    // Descending puts nulls first: a copy with no executed quantity must not hide the one
    // the WMS did execute.
    qt.Add("ORDER BY a.seq_nota_entrada, a.linha, a.cod_item asc, a.qtde_exec desc nulls last");
}

// Both counts take the receipt through :seqEntrada, so the same call can run either query and the
// results can be compared.
void textos_contagem(consultas_entrada& q)
{
    auto& t = q.qQtdeTorvik->SQL;
    t.Add("SELECT count(a.seq_wms_item) as qtdRegistro");
    t.Add("FROM tab_wms_item_entrada a");
    t.Add("WHERE a.seq_wms_entrada = :seqEntrada");

    auto& w = q.qQtdeWMS->SQL;
    w.Add("SELECT count(a.seq_nota_entrada) as qtdRegistro");
    w.Add("FROM tb_wms_entrada a");
    w.Add("WHERE cast(a.seq_nota_entrada as Integer) = :seqEntrada");
}

// These names must match the SQL above: the receipt column in the WMS results, the receipt and
// line parameters of the ERP updates, and the parameter of the two counts. Renaming one there
// means renaming it here.
const integration::retorno_documento retorno{"seq_nota_entrada", "seq_wms_entrada", "seq_wms_item",
                                             "seqEntrada"};

// Sends the receipt's lines; those the WMS already holds stay as they are.
void InsereItensEntradaWMS(TfrmPrincipal& w, integration::job_tarefa& t, consultas_entrada& q,
                           int seq)
{
    query& itens = *q.qItens;
    query& insere = *q.qInsereWMS;
    // Closed first so that opening it again runs the query with the new receipt.
    itens.Close();
    itens.ParamByName("seq_wms_entrada").AsInteger(seq);
    itens.Open();
    // entrada_id is singled out because the select supplies just a fixed '0' for it; the real
    // value is set line by line below.
    integration::copia_por_nome copia{itens, insere, {"entrada_id"}};
    auto& cod_item = itens.FieldByName("cod_item");
    auto& seq_nota = itens.FieldByName("seq_nota_entrada");
    auto& linha = itens.FieldByName("linha");
    auto& entrada_id = insere.ParamByName("entrada_id");
    auto& seq_torvik = insere.ParamByName("seq_nota_entrada_torvik");
    auto& linha_torvik = insere.ParamByName("linha_torvik");
    auto& item_torvik = insere.ParamByName("cod_item_torvik");
    for (itens.First(); !itens.Eof(); itens.Next()) {
        t.grava_log("Inserindo item: " + cod_item.AsString());
        copia.copia();
        // The number is requested before the insert decides whether the line is new, so lines
        // already in the WMS request one as well and the ids stored can have gaps.
        entrada_id.AsString(std::to_string(w.ProximaSequenciaWMS("gen_wms_entrada", tarefa_entrada)));
        // Repeats the line's identity for the NOT EXISTS test. Left unset, these would keep the
        // previous line's values and test the wrong line.
        seq_torvik.AssignField(seq_nota);
        linha_torvik.AssignField(linha);
        item_torvik.AssignField(cod_item);
        insere.ExecSQL();
    }
}

}  // namespace

// Returns true when there is nothing to follow, and false if the connections, the loading or at
// least one receipt failed. A loading failure ends the run, while a failure inside the loop costs
// just that receipt.
bool TfrmPrincipal::IntegraMovEntrada()
{
    integration::job_tarefa t{*this, tarefa_entrada};
    if (!t.verifica_conexoes()) return false;

    consultas_entrada q;
    q.qEntradas = t.nova_query_torvik();
    q.qItens = t.nova_query_torvik();
    q.qQtdeTorvik = t.nova_query_torvik();
    q.qStatusTorvik = t.nova_query_torvik();
    q.qItemTorvik = t.nova_query_torvik();
    q.qInsereWMS = t.nova_query_wms();
    q.qStatusWMS = t.nova_query_wms();
    q.qQuantidadesWMS = t.nova_query_wms();
    q.qQtdeWMS = t.nova_query_wms();
    integration::lista_chaves chaves;
    t.define_processo("MOV_ENTRADA");
    t.inicia_transacoes();

    // Declared here because the loop needs them, but built inside the try, once the results they
    // filter are open. Coming after q, they are also destroyed before its queries.
    std::unique_ptr<integration::filtro_igualdade> status_de;
    std::unique_ptr<integration::filtro_igualdade> quantidades_de;
    try {
        textos_preparo(q);
        q.qEntradas->Open();
        chaves.Carrega(*q.qEntradas, "seq_wms_entrada");
        if (chaves.vazia()) return true;
        // The order is fixed: the keys complete the texts, the texts must be there before the two
        // WMS queries open, and the filters are built on the open results.
        textos_trabalho(q, chaves.DelimitedText());
        q.qStatusWMS->Open();
        q.qQuantidadesWMS->Open();
        textos_contagem(q);
        status_de = std::make_unique<integration::filtro_igualdade>(*q.qStatusWMS, "seq_nota_entrada");
        quantidades_de =
            std::make_unique<integration::filtro_igualdade>(*q.qQuantidadesWMS, "seq_nota_entrada");
    } catch (const std::exception& e) {
        t.falha_acrescenta("Erro na Integração da entrada de mercadoria.", e.what());
        t.desfaz_transacoes();
        return false;
    }

    bool resultado = true;
    query& entradas = *q.qEntradas;
    auto& seq_entrada = entradas.FieldByName("seq_wms_entrada");
    for (entradas.First(); !entradas.Eof(); entradas.Next()) {
        const int seq = seq_entrada.AsInteger();
        try {
            t.inicia_transacoes();
            t.grava_log("Processo de envio/retorno da entrada: " + std::to_string(seq));
            // No status row means the WMS held nothing for this receipt when the run loaded, so
            // all its lines are sent.
            if (!status_de->Filtra({runtime::db::value(seq)})) {
                InsereItensEntradaWMS(*this, t, q, seq);
            } else {
                // These counts are read now, not taken from the results loaded earlier. With five
                // lines in the ERP and three in the WMS, all five are offered and the insert's own
                // test lets the missing two through.
                if (retorno.conta(*q.qQtdeTorvik, seq) != retorno.conta(*q.qQtdeWMS, seq))
                    InsereItensEntradaWMS(*this, t, q, seq);
                // Lines of one receipt can be at different statuses, while the ERP keeps a single
                // one per receipt, so the filtered rows are reduced to one number.
                const int status = integration::status_menor(*q.qStatusWMS, "status", status_de->linhas());
                // Status 3 takes the receipt off the followed list, so this is the last chance to
                // fetch its quantities. They share a transaction with the status, and a failure
                // rolls back both, leaving the receipt to be tried again.
                if (status == 3 && quantidades_de->Filtra({runtime::db::value(seq)}))
                    retorno.quantidades(*q.qQuantidadesWMS, quantidades_de->linhas(), *q.qItemTorvik);
                retorno.status(*q.qStatusTorvik, seq, status);
            }
            t.torvik().Commit();
            t.wms().Commit();
        } catch (const std::exception& e) {
            t.falha_acrescenta("Erro na integração da entrada de mercadoria.", e.what());
            t.desfaz_transacoes();
            // Remembered rather than returned, so the remaining receipts still get their turn.
            resultado = false;
        }
    }
    return resultado;
}
