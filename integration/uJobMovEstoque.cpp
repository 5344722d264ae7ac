// MOV_ESTOQUE: the current balance of queued items into the WMS's v_wms_estoque, one row per
// item, company and warehouse the WMS controls; then the queue rows sent leave the queue.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "integration/uPrincipal.h"
#include "integration/uPrincipal_jobs.h"

namespace {

constexpr std::string_view cabecalho_estoque = "Erro na integração do saldo de estoque. ";

template <std::size_t N>
void adiciona(runtime::db::sql_lines& sql, const std::string_view (&linhas)[N])
{
    for (auto l : linhas) sql.Add(l);
}

constexpr std::string_view sql_estoque[] = {
    "SELECT cast(a.cod_item as varchar(20)) as cod_item",
    ", d.seq_wms_mov_estoque",
    ", cast('' as varchar(50)) as lote",
    ", cast((Select *",
    "from sp_obtem_saldo_item_qtde( b.cod_empresa",
    ", a.cod_item",
    ", c.cod_almoxarifado",
    ", CURRENT_DATE",
    ", 'N') ) as numeric(14,7)) as QTDE",
    ", cast(case when c.ind_desativado = 'S'",
    "then 2",
    "else 1",
    "end as numeric(1)) as TP_EST",
    ", cast(b.val_custo_unitario as numeric(10,4)) as Custo",
    ", cast(b.cod_empresa as varchar(5)) as Empresa",
    ", cast(b.cod_empresa as Varchar(5)) as CD",
    ", cast(c.cod_almoxarifado as Varchar(15)) as cod_almox",
    "FROM tab_item a",
    "JOIN tab_item_empresa b on b.cod_item = a.cod_item",
    "AND b.cod_empresa in(SELECT aa.cod_empresa",
    "FROM tab_parametro_Empresa aa",
    "WHERE aa.cod_parametro = 291",
    "AND aa.val_parametro = 'S')",
    "JOIN tab_almoxarifado c on c.cod_empresa = b.cod_empresa",
    "and coalesce(c.ind_controla_wms,'N') = 'S'",
    "JOIN tmp_wms_mov_estoque d on d.cod_item = a.cod_item",
    "and d.cod_almoxarifado = c.cod_almoxarifado",
    "WHERE coalesce(b.ind_controlado_wms, 'N') = 'S'",
};
constexpr std::string_view ordem_estoque =
    "ORDER BY d.seq_wms_mov_estoque, a.cod_item, b.cod_empresa, c.cod_almoxarifado asc";
constexpr int limite_estoque = 500;

// The run's rows: at most the bound, or, so_uma_fila, every row of the queue number given as
// :seq_wms_mov_estoque.
void texto_estoque(runtime::db::sql_lines& sql, bool so_uma_fila)
{
    sql.Clear();
    adiciona(sql, sql_estoque);
    if (so_uma_fila)
        sql.Add("and d.seq_wms_mov_estoque = :seq_wms_mov_estoque");
    sql.Add(ordem_estoque);
    if (!so_uma_fila)
        sql.Add("limit " + std::to_string(limite_estoque));
}

constexpr std::string_view sql_chaves[] = {
    "Select cast(a.cod_item as INTEGER) as cod_item",
    ", cast(a.empresa as INTEGER) as empresa",
    ", cast(a.cod_almox as INTEGER) as cod_almox",
    ", cast(a.cd as INTEGER) as cd",
    "from v_wms_estoque a",
    "ORDER BY cast(a.cod_item as Integer)",
    ", cast(a.empresa as Integer)",
    ", cast(a.cod_almox as Integer) asc",
};

constexpr std::string_view sql_insere[] = {
    "INSERT INTO v_wms_estoque ( Cod_item",
    ", Lote",
    ", QTDE",
    ", TP_EST",
    ", Custo",
    ", Empresa",
    ", CD",
    ", cod_almox)",
    "VALUES ( :Cod_item",
    ", :Lote",
    ", :QTDE",
    ", :TP_EST",
    ", :Custo",
    ", :Empresa",
    ", :CD",
    ", :cod_almox);",
};

constexpr std::string_view sql_altera[] = {
    "Update v_wms_estoque set",
    "Lote = :Lote",
    ", QTDE = :QTDE",
    ", TP_EST = :TP_EST",
    ", Custo = :Custo",
    "where cod_item = :cod_item",
    "and empresa = :empresa",
    "and cod_almox = :cod_almox",
    "and CD = :CD",
};

}  // namespace

bool TfrmPrincipal::IntegraMovEstoque()
{
    integration::job_tarefa t{*this, 1};
    if (!t.verifica_conexoes())
        return false;

    auto qEstoque = t.nova_query_torvik();
    auto qExclui = t.nova_query_torvik();
    auto qChaves = t.nova_query_wms();
    auto qInsere = t.nova_query_wms();
    auto qAltera = t.nova_query_wms();
    integration::lista_chaves enviados;

    t.define_processo("MOV_ESTOQUE");
    auto falha = [&t](const std::exception& e) {
        t.falha_repete(cabecalho_estoque, e.what());
        t.desfaz_transacoes();
    };

    std::optional<integration::filtro_igualdade> chaves;
    runtime::db::field *fSeq, *fItem, *fEmpresa, *fAlmox, *fCd;
    // A queue row stands for one row per company and warehouse; a full read may end inside the
    // rows of its last queue number, which then waits whole for the next run. Alone in the
    // read, that queue number is read without the bound, or it would never leave the queue.
    std::optional<std::int64_t> retida;
    try {
        t.inicia_transacoes();
        adiciona(qInsere->SQL, sql_insere);
        adiciona(qAltera->SQL, sql_altera);
        texto_estoque(qEstoque->SQL, false);
        qEstoque->Open();
        if (qEstoque->RecordCount() >= limite_estoque) {
            auto& seq = qEstoque->FieldByName("seq_wms_mov_estoque");
            qEstoque->First();
            const std::int64_t primeira = seq.AsLargeInt();
            qEstoque->Last();
            const std::int64_t ultima = seq.AsLargeInt();
            if (primeira == ultima) {
                qEstoque->Close();
                texto_estoque(qEstoque->SQL, true);
                qEstoque->ParamByName("seq_wms_mov_estoque").AsLargeInt(ultima);
                qEstoque->Open();
            } else {
                retida = ultima;
            }
        }
        adiciona(qChaves->SQL, sql_chaves);
        qChaves->Open();
        chaves.emplace(*qChaves, "cod_item;empresa;cod_almox;cd");
        fSeq = &qEstoque->FieldByName("seq_wms_mov_estoque");
        fItem = &qEstoque->FieldByName("cod_item");
        fEmpresa = &qEstoque->FieldByName("empresa");
        fAlmox = &qEstoque->FieldByName("cod_almox");
        fCd = &qEstoque->FieldByName("cd");
    } catch (const std::exception& e) {
        falha(e);
        return false;
    }

    integration::copia_por_nome insere{*qEstoque, *qInsere, {"seq_wms_mov_estoque"}};
    integration::copia_por_nome altera{*qEstoque, *qAltera, {"seq_wms_mov_estoque"}};
    // The WMS keys were read once; a key this run inserted is updated by a later row of the same
    // batch instead of being inserted twice.
    std::unordered_set<std::string> inseridas;
    // A queue row whose balance did not reach the WMS stays queued for the next run, or the WMS
    // would keep the old balance until the item moves again.
    std::unordered_set<std::int64_t> falhas;
    bool resultado = true;

    for (qEstoque->First(); !qEstoque->Eof(); qEstoque->Next()) {
        const std::int64_t seq = fSeq->AsLargeInt();
        if (seq == retida)
            break;
        try {
            t.inicia_transacoes();
            const std::vector<runtime::db::value> chave{fItem->Value(), fEmpresa->Value(),
                                                        fAlmox->Value(), fCd->Value()};
            std::string texto_chave;
            for (const auto& v : chave) {
                texto_chave += v.AsString();
                texto_chave += '\x1f';
            }
            const bool existe = chaves->Filtra(chave) || inseridas.count(texto_chave) != 0;
            if (existe)
                altera.executa();
            else
                insere.executa();
            t.torvik().Commit();
            t.wms().Commit();
            if (!existe)
                inseridas.insert(std::move(texto_chave));
            if (enviados.vazia() || enviados[enviados.Count() - 1] != seq)
                enviados.Add(seq);
        } catch (const std::exception& e) {
            falha(e);
            falhas.insert(seq);
            resultado = false;
        }
    }

    integration::lista_chaves exclui;
    for (int i = 0; i < enviados.Count(); ++i)
        if (falhas.count(enviados[i]) == 0)
            exclui.Add(enviados[i]);

    try {
        t.inicia_transacoes();
        if (!exclui.vazia()) {
            qExclui->SQL.Add("Delete");
            qExclui->SQL.Add("from tmp_wms_mov_estoque a");
            qExclui->SQL.Add(" where a.seq_wms_mov_estoque in (" + exclui.DelimitedText() + ")");
            qExclui->ExecSQL();
        }
        t.torvik().Commit();
        t.wms().Commit();
    } catch (const std::exception& e) {
        falha(e);
        resultado = false;
    }
    return resultado;
}
