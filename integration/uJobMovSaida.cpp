// MOV_SAIDA: approved pre-sales become WMS exit orders line by line, and the WMS's status and
// executed quantities come back to the ERP until the order is finished.
#include <memory>
#include <string>

#include "integration/uPrincipal.h"
#include "integration/uPrincipal_jobs.h"
#include "runtime/datetime.h"

using runtime::db::query;

namespace {

// Keeps ERP pre-sales and WMS exit orders in step, one pass per call. The pass registers new lines
// in the ERP, reads the pre-sales to follow, their sendable lines and the WMS's side of them, and
// only then walks the pre-sales. Each one is either sent, or compared and brought back, and a
// failure on one leaves the others to go on. The SQL texts are filled by helper functions that
// must run before the query concerned is opened or executed, and the follow-up texts also need the
// list of pre-sale numbers.
constexpr int tarefa_saida = 3;

// The run's queries, on the exit-order pair.
struct consultas_saida {
    std::unique_ptr<query> qRegistraItens;    // ERP: lines to follow
    std::unique_ptr<query> qPreVendas;        // ERP: pre-sales followed
    std::unique_ptr<query> qItens;            // ERP: lines still to send, of every pre-sale
    std::unique_ptr<query> qQtdeTorvik;       // ERP: number of line rows
    std::unique_ptr<query> qStatusTorvik;     // ERP: pre-sale status
    std::unique_ptr<query> qItemTorvik;       // ERP: line quantities
    std::unique_ptr<query> qInsereWMS;        // WMS: order line unless present
    std::unique_ptr<query> qStatusWMS;        // WMS: statuses of the pre-sales followed
    std::unique_ptr<query> qQuantidadesWMS;   // WMS: executed quantities
    std::unique_ptr<query> qPedidosWMS;       // WMS: orders of the last 90 days
    std::unique_ptr<query> qQtdeWMS;          // WMS: number of rows
};

// Fills the three statements that write. The WMS insert selects its parameters instead of listing
// them under VALUES, because a select can carry the not exists condition that lets a line be sent
// again without a second row.
void textos_escrita(consultas_saida& q)
{
    auto& i = q.qInsereWMS->SQL;
    i.Add("INSERT INTO tb_wms_pedidos( saida_id");
    // Columns and values are matched by position alone: both lists run to 35 entries, counting
    // saida_id and lote, so a column added here needs its value at the same place below. The nulls
    // are columns this job does not supply, such as qtde_exec, which the return reads later.
    for (const char* c : {"num_carga", "nrodoc", "num_item", "cod_item", "qtde_exec", "tpdoc",
                          "tpdoc_cli", "status", "dthr", "autsai_id", "pedido_id", "empresa", "cd",
                          "cod_almox", "dt_emissao", "dt_entrega", "cod_cliente", "desc_cliente",
                          "cnpj", "endereco", "bairro", "cidade", "uf", "cep", "obs", "cod_transp",
                          "placa", "qtde", "prioridade", "descr_compl", "tipo_pedido", "obs_item",
                          "shelf_life"})
        i.Add(std::string(", ") + c);
    i.Add(", lote)");
    i.Add("Select :saida_id");
    for (const char* c : {"null", ":nrodoc", ":num_item", ":cod_item", "null", ":tpdoc", "null",
                          ":status", "null", "null", "null", ":empresa", ":cd", ":cod_almox",
                          ":dt_emissao", ":dt_entrega", ":cod_cliente", ":desc_cliente", ":cnpj",
                          ":endereco", ":bairro", ":cidade", ":uf", ":cep", ":obs", "null", "null",
                          ":qtde", "null", ":descr_compl", ":tipo_pedido", ":obs_item", "null",
                          "null"})
        i.Add(std::string(", ") + c);
    // A line counts as present when document, line number and item all match as integers, so
    // '0012' equals 12. These keys have their own _torvik parameters, bound as integers, apart
    // from the ones that fill the columns.
    i.Add("where not EXISTS(Select 1");
    i.Add("from tb_wms_pedidos aa");
    i.Add("where cast(aa.nrodoc as Integer) = :nrodoc_torvik");
    i.Add("and cast(aa.num_item as Integer) = :num_item_torvik");
    i.Add("and cast(aa.cod_item as Integer) = :cod_item_torvik);");

    auto& s = q.qStatusTorvik->SQL;
    s.Add("Update tab_wms_pre_venda a set ind_status_wms = :ind_status_wms");
    s.Add(", dta_atualizacao = :dta_atualizacao");
    s.Add("where a.seq_pre_venda = :seq_pre_venda;");

    auto& it = q.qItemTorvik->SQL;
    it.Add("Update tab_wms_item_pre_venda a set qtd_wms = :qtd_wms");
    it.Add(", qtd_diferenca = :qtd_diferenca");
    it.Add("where a.seq_pre_venda = :seq_pre_venda");
    it.Add("and a.cod_item = :cod_item");
    it.Add("and a.seq_item = :seq_item;");
}

// Fills the registration and the two ERP reads. The run order matters: qPreVendas asks for at
// least one row in tab_wms_item_pre_venda, so a new pre-sale is followed in the same run only if
// qRegistraItens has run first.
void textos_registro(consultas_saida& q)
{
    auto& r = q.qRegistraItens->SQL;
    r.Add("Insert into tab_wms_item_pre_venda( seq_pre_venda");
    r.Add(", seq_item");
    r.Add(", cod_item");
    r.Add(", qtd_wms");
    r.Add(", qtd_diferenca)");
    r.Add("Select b.seq_pre_venda");
    r.Add(", b.seq_item_wms");
    r.Add(", b.cod_item");
    // Both quantities start at 0; qItemTorvik writes them when the order comes back with status 6.
    r.Add(", 0");
    r.Add(", 0");
    r.Add("from tab_wms_pre_venda a");
    r.Add("join tab_item_pre_venda b on b.seq_pre_venda = a.seq_pre_venda");
    r.Add("join tab_natureza_operacao c on c.cod_natureza_operacao = b.cod_natureza_operacao");
    r.Add("where (cast(coalesce(a.ind_status_wms,'0') as Integer) = 0)");
    r.Add("and coalesce(a.ind_finalizado_processo,'N') = 'N'");
    r.Add("and coalesce(c.ind_gera_estoque,'N') = 'S'");
    // Makes the statement repeatable: it runs on every pass, and a line already registered under
    // its seq_item is passed over and keeps the quantities it holds.
    r.Add("and not Exists(Select 1");
    r.Add("from tab_wms_item_pre_venda aa");
    r.Add("where aa.seq_pre_venda = a.seq_pre_venda");
    r.Add("and aa.seq_item = b.seq_item_wms)");
    r.Add("and b.seq_item_wms is not null");

    auto& p = q.qPreVendas->SQL;
    p.Add("SELECT a.seq_pre_venda");
    p.Add(", cast(coalesce(a.ind_status_wms,'0') as Integer) as ind_status_wms");
    p.Add("FROM tab_wms_pre_venda a");
    // Once the ERP holds 6 or 9 the pre-sale is no longer read here, so whatever must come back
    // from the WMS has to be written no later than that status. A null status counts as 0 and is
    // followed.
    p.Add("WHERE (cast(coalesce(a.ind_status_wms,'0') as Integer) not in (6,9))");
    p.Add("AND (coalesce(a.ind_finalizado_processo,'N') = 'N')");
    p.Add("AND (coalesce(a.ind_cancelado,'N') = 'N')");
    p.Add("AND a.dta_cadastro BETWEEN CURRENT_DATE - 90 and CURRENT_DATE");
    p.Add("AND Exists(Select 1");
    p.Add("from tab_pre_venda aa");
    p.Add("where aa.seq_pre_venda = a.seq_pre_venda");
    p.Add("and aa.ind_status = 'AP')");
    p.Add("AND Exists(Select 1");
    p.Add("from tab_wms_item_pre_venda aa");
    p.Add("where aa.seq_pre_venda = a.seq_pre_venda)");
    p.Add("order by a.seq_pre_venda asc");

    auto& l = q.qItens->SQL;
    l.Add("SELECT cast(0 as varchar(20)) as saida_id");
    l.Add(", Cast(a.seq_pre_venda as numeric(10)) as nrodoc");
    // A line with seq_item_wms 4 goes out as 4; one with null there and seq_item 2 goes out as 2.
    // num_item_torvik below uses the same fallback, so the not exists of the insert looks for the
    // number that was really sent.
    l.Add(", cast(coalesce(b.seq_item_wms, b.seq_item) as numeric(5,0)) as num_item");
    l.Add(", cast(b.cod_item as VARCHAR(20)) as cod_item");
    l.Add(", cast(1 as varchar(1)) as tpdoc");
    l.Add(", cast('0' as varchar(2)) as status");
    l.Add(", cast(a.cod_empresa as varchar(5)) as empresa");
    l.Add(", cast(a.cod_empresa as varchar(5)) as cd");
    l.Add(", cast(b.cod_almoxarifado as varchar(5)) as cod_almox");
    l.Add(", cast(a.dta_emissao as TIMESTAMP) as dt_emissao");
    l.Add(", cast(CURRENT_DATE as timestamp) as dt_entrega");
    l.Add(", cast(a.cod_pessoa_cliente as varchar(10)) as cod_cliente");
    // The fixed text is removed before the cast. An explicit cast to varchar(100) cuts a longer
    // name instead of raising an error, and the other varchar casts in this list do the same.
    l.Add(", cast(REPLACE(c.nom_pessoa, 'FERLANDA LTDA -', '') as varchar(100)) as desc_cliente");
    l.Add(", cast(c.num_cnpj_cpf as VARCHAR(20)) as cnpj");
    l.Add(", cast(c.des_logradouro as varchar(100)) as endereco");
    l.Add(", cast(c.nom_bairro as varchar(50)) as bairro");
    l.Add(", cast(e.nom_cidade as VARCHAR(50)) as cidade");
    l.Add(", cast(f.sgl_estado as  VARCHAR(2)) as uf");
    l.Add(", cast(c.num_cep as VARCHAR(10)) as cep");
    l.Add(", cast(coalesce(a.des_observacao, '') as VARCHAR(2000)) as obs");
    l.Add(", cast(b.qtd_item_convertido as numeric(17,4)) as qtde");
    l.Add(", cast(coalesce(c.des_complemento, '') as varchar(100)) as descr_compl");
    l.Add(", cast('1' as varchar(10)) as tipo_pedido");
    l.Add(", cast(coalesce(b.des_observacao, '') as VARCHAR(100)) as obs_item");
    l.Add(", a.seq_pre_venda");
    l.Add(", coalesce(b.seq_item_wms, b.seq_item) as num_item_torvik");
    l.Add(", b.cod_item as cod_item_torvik");
    l.Add("FROM tab_pre_venda a");
    l.Add("JOIN tab_item_pre_venda b on b.seq_pre_venda = a.seq_pre_venda");
    l.Add("JOIN tab_pessoa c on c.cod_pessoa = a.cod_pessoa_cliente");
    l.Add("JOIN tab_unidade d on d.cod_unidade = b.cod_unidade_venda");
    l.Add("JOIN tab_cidade e on e.cod_cidade = c.cod_cidade");
    l.Add("JOIN tab_estado f on f.cod_estado = e.cod_estado");
    l.Add("join tab_natureza_operacao g on g.cod_natureza_operacao = b.cod_natureza_operacao");
    l.Add("join tab_wms_pre_venda h on h.seq_pre_venda = a.seq_pre_venda");
    l.Add("WHERE g.ind_gera_estoque = 'S'");
    l.Add("AND a.ind_status = 'AP'");
    l.Add("AND A.dta_emissao BETWEEN CURRENT_DATE - 90 and CURRENT_DATE");
    l.Add("AND (coalesce(h.ind_cancelado,'N') = 'N')");
    // Lines are offered only while the ERP status is 0. After the return has stored, say, 3, the
    // pre-sale has no rows here and InsereItensPedidoWMS finds nothing to send for it.
    l.Add("AND (cast(coalesce(h.ind_status_wms,'0') as Integer) = 0)");
    l.Add("AND (coalesce(h.ind_finalizado_processo,'N') = 'N')");
    l.Add("Order by a.seq_pre_venda, b.seq_item asc");
}

// Fills the reads of the WMS side. The keys go straight into in (...), so there must be at least
// one: an empty list would give in (), which is a syntax error. The caller returns before this
// point when there is no pre-sale to follow.
void textos_acompanhamento(consultas_saida& q, const std::string& chaves)
{
    auto& st = q.qStatusWMS->SQL;
    st.Add("SELECT distinct on (a.status, a.nrodoc)");
    st.Add("CAST(a.status as Integer) as status");
    st.Add(", cast(a.nrodoc as Integer) as seq_pre_venda");
    st.Add("FROM tb_wms_pedidos a");
    st.Add(" WHERE cast(a.nrodoc as Integer) in (" + chaves + ") ");
    // distinct on needs ORDER BY to begin with the same columns. An order with lines at 3 and at 6
    // yields two rows, the 3 first, so the ERP is not told 6 while a line is still behind.
    st.Add("Order By a.status, a.nrodoc asc");

    auto& qt = q.qQuantidadesWMS->SQL;
    qt.Add("SELECT distinct on ( a.nrodoc, a.num_item, a.cod_item)");
    qt.Add("cast(a.nrodoc as Integer) as seq_pre_venda");
    qt.Add(", a.status");
    qt.Add(", cast(a.qtde_exec as double PRECISION) as qtde_exec");
    qt.Add(", cast(a.qtde as double PRECISION) as qtde");
    qt.Add(", cast(a.cod_item as INTEGER) as Cod_item");
    qt.Add(", cast(a.num_item as Integer) as seq_item");
    qt.Add("FROM tb_wms_pedidos a");
    qt.Add(" WHERE cast(a.nrodoc as Integer) in (" + chaves + ") ");
    // Descending puts nulls first: a copy with no executed quantity must not hide the one
    // the WMS did execute.
    qt.Add("ORDER BY a.nrodoc, a.num_item, a.cod_item asc, a.qtde_exec desc nulls last");

    auto& pd = q.qPedidosWMS->SQL;
    // One row per document, with whichever dt_emissao comes up, since just the number is used to
    // tell whether the WMS has the order. ORDER BY must repeat the cast for distinct on to accept
    // it.
    pd.Add("SELECT distinct on (cast(a.nrodoc as Integer))");
    pd.Add("cast(a.nrodoc as Integer) as seq_pre_venda");
    pd.Add(", a.dt_emissao");
    pd.Add("FROM tb_wms_pedidos a");
    pd.Add("WHERE cast(a.dt_emissao as date) BETWEEN CURRENT_DATE - 90 and CURRENT_DATE");
    pd.Add("ORDER by cast(a.nrodoc as Integer) desc");
}

// Both texts share the alias and the parameter name because retorno.conta runs on either query.
// One counts the lines registered in the ERP, the other the order's rows in the WMS; a difference
// makes the caller send again.
void textos_contagem(consultas_saida& q)
{
    auto& t = q.qQtdeTorvik->SQL;
    t.Add("SELECT count(a.seq_item) as qtdRegistro");
    t.Add("FROM tab_wms_item_pre_venda a");
    t.Add("WHERE a.seq_pre_venda = :seqPreVenda");

    auto& w = q.qQtdeWMS->SQL;
    w.Add("SELECT Count(a.nrodoc) as qtdRegistro");
    w.Add("FROM tb_wms_pedidos a");
    w.Add("WHERE cast(a.nrodoc as Integer) = :seqPreVenda");
}

// seqPreVenda is the parameter of the two count texts; the other names appear in the status and
// quantity texts. Renaming one in the SQL means renaming it here too.
const integration::retorno_documento retorno{"seq_pre_venda", "seq_pre_venda", "seq_item", "seqPreVenda"};

// What sending a pre-sale's lines works on: the lines of the run, picked out by pre-sale.
struct envio_saida {
    // References, not owners: both queries must outlive this object, and the field references
    // below give the values of whichever row itens stands on.
    query& itens;
    query& insere;
    integration::filtro_igualdade por_pre_venda;
    integration::copia_por_nome copia;
    runtime::db::field& cod_item;
    runtime::db::field& seq_pre_venda;
    runtime::db::field& num_item_torvik;
    runtime::db::field& cod_item_torvik;

    // Expects itens open and insere with its text already filled, since fields are looked up by
    // name. The listed columns stay out of the copy: saida_id is just a 0 in the read and gets a
    // real number per line, and the keys are bound by hand as integers or have no parameter in the
    // insert.
    envio_saida(query& i, query& w)
        : itens(i), insere(w), por_pre_venda(i, "seq_pre_venda"),
          copia(i, w, {"seq_pre_venda", "num_item_torvik", "cod_item_torvik", "saida_id"}),
          cod_item(i.FieldByName("cod_item")), seq_pre_venda(i.FieldByName("seq_pre_venda")),
          num_item_torvik(i.FieldByName("num_item_torvik")),
          cod_item_torvik(i.FieldByName("cod_item_torvik"))
    {
    }
};

// Sends the pre-sale's lines; those the WMS already holds stay as they are.
void InsereItensPedidoWMS(TfrmPrincipal& w, integration::job_tarefa& t, envio_saida& e, int seq)
{
    // No match means the pre-sale has no line to send, and the function goes straight to the
    // commit.
    if (e.por_pre_venda.Filtra({runtime::db::value(seq)})) {
        auto& saida_id = e.insere.ParamByName("saida_id");
        auto& nrodoc = e.insere.ParamByName("nrodoc_torvik");
        auto& num_item = e.insere.ParamByName("num_item_torvik");
        auto& cod_item = e.insere.ParamByName("cod_item_torvik");
        for (int r : e.por_pre_venda.linhas()) {
            // The fields belong to the current row, so this move has to come before the log entry
            // and the copy.
            e.itens.RecNo(r);
            t.grava_log("Inserindo o item: " + e.cod_item.AsString());
            e.copia.copia();
            // Replaces the 0 selected as saida_id with a number of the line's own. It is taken
            // before the insert runs, so also for a line that the not exists then leaves out.
            saida_id.AsString(std::to_string(w.ProximaSequenciaWMS("gen_wms_pedidos", tarefa_saida)));
            nrodoc.AsInteger(e.seq_pre_venda.AsInteger());
            num_item.AsInteger(e.num_item_torvik.AsInteger());
            cod_item.AsInteger(e.cod_item_torvik.AsInteger());
            e.insere.ExecSQL();
        }
    }
    // Commits the lines ahead of any return work. If a later step for this pre-sale fails, the
    // rollback no longer reaches them, and the next run recognises them through the not exists.
    t.wms().Commit();
}

}  // namespace

// Returns true when there was nothing to follow or each pre-sale went through, and false when the
// connections, the preparation or at least one pre-sale failed.
bool TfrmPrincipal::IntegraMovSaida()
{
    integration::job_tarefa t{*this, tarefa_saida};
    if (!t.verifica_conexoes()) return false;

    consultas_saida q;
    q.qRegistraItens = t.nova_query_torvik();
    q.qPreVendas = t.nova_query_torvik();
    q.qItens = t.nova_query_torvik();
    q.qQtdeTorvik = t.nova_query_torvik();
    q.qStatusTorvik = t.nova_query_torvik();
    q.qItemTorvik = t.nova_query_torvik();
    q.qInsereWMS = t.nova_query_wms();
    q.qStatusWMS = t.nova_query_wms();
    q.qQuantidadesWMS = t.nova_query_wms();
    q.qPedidosWMS = t.nova_query_wms();
    q.qQtdeWMS = t.nova_query_wms();
    integration::lista_chaves chaves;
    t.define_processo("MOV_SAIDA");
    t.inicia_transacoes();

    // Declared after q, so they are destroyed before the queries they refer to. They stay null
    // until the queries are open, because building them needs the result columns.
    std::unique_ptr<envio_saida> envio;
    std::unique_ptr<integration::filtro_igualdade> status_de;
    std::unique_ptr<integration::filtro_igualdade> quantidades_de;
    std::unique_ptr<integration::localiza_inteiro> pedidos_wms;
    try {
        textos_escrita(q);
        textos_registro(q);
        q.qRegistraItens->ExecSQL();
        // Committed on its own, so a failure in the reads that follow does not undo the
        // registration.
        t.torvik().Commit();
        q.qPreVendas->Open();
        q.qItens->Open();
        t.grava_log("Montando lista de Pré Venda Pendentes");
        chaves.Carrega(*q.qPreVendas, "seq_pre_venda");
        if (chaves.vazia()) return true;
        textos_acompanhamento(q, chaves.DelimitedText());
        q.qStatusWMS->Open();
        q.qQuantidadesWMS->Open();
        q.qPedidosWMS->Open();
        textos_contagem(q);
        envio = std::make_unique<envio_saida>(*q.qItens, *q.qInsereWMS);
        status_de = std::make_unique<integration::filtro_igualdade>(*q.qStatusWMS, "seq_pre_venda");
        quantidades_de =
            std::make_unique<integration::filtro_igualdade>(*q.qQuantidadesWMS, "seq_pre_venda");
        pedidos_wms = std::make_unique<integration::localiza_inteiro>(*q.qPedidosWMS, "seq_pre_venda");
    } catch (const std::exception& e) {
        t.falha_acrescenta("Erro na Integração da saída do pedido.", e.what());
        t.desfaz_transacoes();
        return false;
    }

    bool resultado = true;
    query& pre_vendas = *q.qPreVendas;
    auto& f_seq = pre_vendas.FieldByName("seq_pre_venda");
    auto& f_status_erp = pre_vendas.FieldByName("ind_status_wms");
    auto& f_status_wms = q.qStatusWMS->FieldByName("status");
    for (pre_vendas.First(); !pre_vendas.Eof(); pre_vendas.Next()) {
        const int seq = f_seq.AsInteger();
        try {
            t.inicia_transacoes();
            t.grava_log("Processo de envio/retorno pré-venda: " + std::to_string(seq));
            // The WMS lookups work on what was read before the loop. A pre-sale sent for the first
            // time in this pass therefore takes only the first branch, and its status is looked at
            // in a later run.
            const bool com_status = status_de->Filtra({runtime::db::value(seq)});
            if (!pedidos_wms->contem(seq)) {
                InsereItensPedidoWMS(*this, t, *envio, seq);
            } else if (com_status) {
                // With 5 lines registered in the ERP and 3 rows in the WMS the counts differ, so
                // the lines are offered again and the not exists lets in just the 2 that are
                // absent.
                if (retorno.conta(*q.qQtdeTorvik, seq) != retorno.conta(*q.qQtdeWMS, seq))
                    InsereItensPedidoWMS(*this, t, *envio, seq);
                // the rows come ordered by status: the first is the order's
                q.qStatusWMS->RecNo(status_de->linhas().front());
                const int status = f_status_wms.AsInteger();
                // Quantities and status share one ERP commit. If 6 were stored without the
                // quantities, qPreVendas would leave the pre-sale out from then on and they would
                // not come back.
                if (status == 6 && quantidades_de->Filtra({runtime::db::value(seq)}))
                    retorno.quantidades(*q.qQuantidadesWMS, quantidades_de->linhas(), *q.qItemTorvik);
                // Compared with the status read at the start, so an order that has not moved
                // causes no update and keeps its dta_atualizacao.
                if (status != f_status_erp.AsInteger())
                    retorno.status(*q.qStatusTorvik, seq, status);
            }
            t.torvik().Commit();
            t.wms().Commit();
        } catch (const std::exception& e) {
            // The failure costs this pre-sale alone: its number goes into the message, its
            // uncommitted work is undone, and the loop goes on with new transactions.
            t.falha_acrescenta("Erro na integração da saída do pedido.", e.what(),
                               "Saida: " + std::to_string(seq));
            t.desfaz_transacoes();
            resultado = false;
        }
    }
    return resultado;
}
