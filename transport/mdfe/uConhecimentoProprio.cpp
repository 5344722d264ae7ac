/*
 * Copies one transport freight bill into its mirror row and that row's children, mostly inside
 * SQL. GeraConhecimentoProprio first settles the mirror's key and whether its row exists, then
 * builds an UPDATE or an INSERT from the column tables that Colunas joins, both reading the source
 * through origem. The update path also deletes the old children, so the instalments, invoices and
 * message can then be inserted the same way on both paths. The bill row is written before its
 * children, which all carry its key.
 */
#include "transport/mdfe/uConhecimentoProprio.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/ConnLibrary.h"
#include "base/TkBibl_parametros.h"
#include "base/TkBibl_sql.h"

namespace {

// A target column and the SQL expression that fills it. The expression is pasted into the
// statement text, not bound, so it must stay a fixed literal, and it may use only the aliases that
// origem declares.
struct Coluna {
    const char* nome;
    const char* valor;
};

// The mirror's columns, in insert order, with their value over the source row.
const Coluna colunas[] = {
    {"cod_empresa", "ct.cod_empresa"},
    {"dta_emissao", "ct.dta_emissao"},
    {"num_conhecimento", "COALESCE(ct.num_conhecimento::text, '')"},
    {"cod_pessoa_destinatario", "ct.cod_destinatario"},
    {"cod_pessoa_remetente", "ct.cod_remetente"},
    {"seq_modal", "CASE ct.ind_modal WHEN '01' THEN 1 WHEN '03' THEN 4 END"},
    {"cod_modelo_documento", "ct.cod_modelo_documento"},
    {"cod_natureza_operacao", "ct.cod_natureza_operacao"},
    {"ind_tipo_frete", "CASE WHEN ct.ind_tomador = '0' THEN '1' ELSE '2' END"},
    {"des_marca_modelo",
     "LEFT(COALESCE(vei_mar.des_marca_veiculo, '') || '/' || COALESCE(vei.num_ano_modelo::text, ''), 30)"},
    {"des_especie_volume", "ite.des_item"},
    {"num_placa_veiculo1", "vei.num_placa"},
    {"num_placa_veiculo2", "re1.num_placa"},
    {"num_placa_veiculo3", "re2.num_placa"},
    {"uf_veiculo1", "est_vei.sgl_estado"},
    {"uf_veiculo2", "est_re1.sgl_estado"},
    {"uf_veiculo3", "est_re2.sgl_estado"},
    {"val_outros", "0"},
    {"val_frete", "ct.val_frete"},
    {"val_seguro", "0"},
    {"val_base_icms", "ct.val_base_icms"},
    {"val_icms", "ct.val_icms"},
    {"val_icms_nao_tributado",
     "CASE WHEN cst.ind_isenta = 'S' OR cst.ind_nao_tributada = 'S' THEN ct.val_servico ELSE 0 END"},
    {"val_icms_outros", "CASE WHEN cst.ind_outras = 'S' THEN ct.val_servico ELSE 0 END"},
    {"per_aliquota_icms", "ct.per_icms"},
    {"val_frete_peso_volume", "0"},
    {"val_sec_cat", "0"},
    {"val_despacho", "0"},
    {"val_pedagio", "ct.val_pedagio_total"},
    {"val_total_frete", "ct.val_receber"},
    {"val_base_st", "ct.val_base_icms_st"},
    {"val_icms_st", "ct.val_icms_st"},
    {"des_observacao", "ct.des_observacao"},
    {"cod_tipo_cobranca",
     "(SELECT se.cod_tipo_cobranca FROM tab_pessoa_sacado_empresa se "
     "WHERE se.cod_pessoa = ct.cod_tomador AND se.cod_empresa = ct.cod_empresa LIMIT 1)"},
    {"ind_status", "CASE WHEN ct.ind_status IN ('C', 'D') THEN 'C' ELSE 'F' END"},
    {"dta_cancelamento", "ct.dta_cancelamento"},
    {"des_motivo_cancelamento", "ct.des_motivo_can"},
    {"num_chave_nfe", "ct.num_chave_cte"},
    {"cod_tributacao_pis", "ct.cod_tributacao_pis"},
    {"cod_tributacao_cofins", "ct.cod_tributacao_cofins"},
    {"val_pis", "ct.val_pis"},
    {"val_cofins", "ct.val_cofins"},
    {"ind_nat_frete", "CASE WHEN ct.ind_tomador = '0' THEN '0' ELSE '1' END"},
    {"seq_conhecimento_tr", "ct.seq_conhecimento"},
    {"per_aliquota_icms_st", "ct.per_icms_st"},
    {"ind_finalidade", "ct.ind_tipo"},
    {"num_serie", "ct.num_serie"},
    {"num_sub_serie", "ct.num_subserie"},
};

// Kept apart because naming these columns on a database that lacks them would make the whole
// statement fail; they are added only when CamposPartilha is true.
const Coluna partilha[] = {
    {"per_icms_partilha", "ct.per_icms_partilha"}, {"val_bc_uf_fim", "ct.val_bc_uf_fim"},
    {"per_icms_uf_fim", "ct.per_icms_uf_fim"},     {"val_icms_uf_ini", "ct.val_icms_uf_ini"},
    {"val_icms_uf_fim", "ct.val_icms_uf_fim"},     {"per_icms_fcp", "ct.per_icms_fcp"},
    {"val_icms_fcp", "ct.val_icms_fcp"},           {"val_dif_aliquota", "ct.val_dif_aliquota_icms"},
};

// Added on every call, after the optional sharing columns. The literal 'N' of ind_gerar_darf
// reaches the row only on insert, as the update skips that column.
const Coluna finais[] = {
    {"ind_gerar_darf", "'N'"},
    {"ind_status_cte", "ct.ind_status"},
    {"cod_situacao_cte", "ct.cod_situacao_cte"},
    {"des_situacao_cte", "ct.des_situacao_cte"},
    {"ind_global", "ct.ind_global"},
    {"des_global", "ct.des_global"},
    {"des_cpl_transporte", "ct.des_cpl_transporte"},
    {"des_cpl_servico", "ct.des_cpl_servico"},
    {"des_obs_fisco", "ct.des_obs_fisco"},
    {"nom_mun_calc_ini", "ct.nom_mun_calc_ini"},
    {"nom_mun_calc_fim", "ct.nom_mun_calc_fim"},
    {"val_tributos", "ct.val_tributos"},
    {"cod_tributacao_ir", "ct.cod_tributacao_ir"},
    {"cod_tributacao_inss", "ct.cod_tributacao_inss"},
    {"cod_tributacao_csll", "ct.cod_tributacao_csll"},
    {"val_ir", "ct.val_ir"},
    {"val_inss", "ct.val_inss"},
    {"val_csll", "ct.val_csll"},
    {"des_servico_os", "ct.des_servico_os"},
    {"qtd_carga_os", "ct.qtd_carga_os"},
};

// Starts at FROM so it can follow either a select list or a SET list, and ends in an open WHERE so
// the update can add its own condition. The item must exist for the bill to yield a row; a missing
// tax code, vehicle or trailer only leaves its columns null.
const char* const origem =
    " FROM tab_tr_conhecimento_frete ct"
    " INNER JOIN tab_item ite ON ite.cod_item = ct.cod_item"
    " LEFT JOIN tab_cst cst ON cst.seq_cst = ct.seq_cst"
    " LEFT JOIN tab_tr_veiculo vei ON vei.cod_veiculo = ct.cod_veiculo"
    " LEFT JOIN tab_tr_marca_veiculo vei_mar ON vei_mar.cod_marca_veiculo = vei.cod_marca_veiculo"
    " LEFT JOIN tab_cidade cid_vei ON cid_vei.cod_cidade = vei.cod_cidade_licenciamento"
    " LEFT JOIN tab_estado est_vei ON est_vei.cod_estado = cid_vei.cod_estado"
    " LEFT JOIN tab_tr_veiculo re1 ON re1.cod_veiculo = ct.cod_reboque_1"
    " LEFT JOIN tab_cidade cid_re1 ON cid_re1.cod_cidade = re1.cod_cidade_licenciamento"
    " LEFT JOIN tab_estado est_re1 ON est_re1.cod_estado = cid_re1.cod_estado"
    " LEFT JOIN tab_tr_veiculo re2 ON re2.cod_veiculo = ct.cod_reboque_2"
    " LEFT JOIN tab_cidade cid_re2 ON cid_re2.cod_cidade = re2.cod_cidade_licenciamento"
    " LEFT JOIN tab_estado est_re2 ON est_re2.cod_estado = cid_re2.cod_estado"
    " WHERE ct.seq_conhecimento = :tr";

// Both statements are built from this one list, so a column added to a table above reaches the
// insert and the update together.
std::vector<Coluna> Colunas(bool CamposPartilha)
{
    std::vector<Coluna> todas(std::begin(colunas), std::end(colunas));
    if (CamposPartilha) todas.insert(todas.end(), std::begin(partilha), std::end(partilha));
    todas.insert(todas.end(), std::begin(finais), std::end(finais));
    return todas;
}

// Searching backwards from position 0 can match only at the start of the string, so this is a
// prefix test.
bool Comeca(const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; }

// The value an existing mirror is refreshed with: money to four decimals, taxation codes below 1
// and empty cancellation dates as null.
std::string ValorAtualizado(const Coluna& c)
{
    const std::string nome = c.nome;
    // For example, cod_tributacao_pis becomes CASE WHEN ct.cod_tributacao_pis < 1 THEN NULL ELSE
    // ct.cod_tributacao_pis END, so a stored 0 is written as null and a 1 stays 1.
    if (Comeca(nome, "cod_tributacao_"))
        return std::string("CASE WHEN ") + c.valor + " < 1 THEN NULL ELSE " + c.valor + " END";
    // The inner parentheses make the cast cover the whole expression, such as the CASE behind
    // val_icms_outros. A val_frete of 10.123456 is written as 10.1235.
    if (Comeca(nome, "val_")) return std::string("ROUND((") + c.valor + ")::numeric, 4)";
    // Everything else passes unchanged, percentages included, since their names start with per_.
    return c.valor;
}

}  // namespace

int GeraConhecimentoProprio(int SeqConhecimentoTr, int SeqConhecimentoProprio, bool CamposPartilha)
{
    const ParametrosSQL tr{{"tr", Variant(SeqConhecimentoTr)}};
    int O = 0;
    bool existe = false;
    // Without a key from the caller, the mirror is searched by its transport bill; a result above
    // 0 is both its key and the proof that it exists.
    if (SeqConhecimentoProprio < 1) {
        O = ObtemInteiroSQL(
            "SELECT seq_conhecimento FROM tab_conhecimento_proprio WHERE seq_conhecimento_tr = :tr", tr);
        existe = O > 0;
    } else {
        // A key given by the caller is kept even if no row has it yet: 500 with no such row leads
        // to an insert under 500.
        O = SeqConhecimentoProprio;
        existe = ObtemInteiroSQL("SELECT COUNT(*) FROM tab_conhecimento_proprio WHERE seq_conhecimento = :o",
                                 {{"o", Variant(O)}}) > 0;
    }

    const std::vector<Coluna> todas = Colunas(CamposPartilha);
    if (existe) {
        std::string sql = "UPDATE tab_conhecimento_proprio p SET ";
        bool primeira = true;
        for (const Coluna& c : todas) {
            const std::string nome = c.nome;
            // The link to the transport bill and the DARF flag are set once, at insert; a refresh
            // leaves the values the row already has.
            if (nome == "seq_conhecimento_tr" || nome == "ind_gerar_darf") continue;
            sql += (primeira ? "" : ", ") + nome + " = " + ValorAtualizado(c);
            primeira = false;
        }
        // This condition is all that ties the target row to the statement; without it every mirror
        // in the table would be overwritten with this one bill's data.
        sql += std::string(origem) + " AND p.seq_conhecimento = :o";
        ExecutaSQL(sql, {{"tr", Variant(SeqConhecimentoTr)}, {"o", Variant(O)}});
        const ParametrosSQL o{{"o", Variant(O)}};
        // The children are inserted again below on both paths, so the old ones must go first or
        // each refresh would duplicate them.
        ExecutaSQL("DELETE FROM tab_conhecimento_prop_nota WHERE seq_conhecimento = :o", o);
        ExecutaSQL("DELETE FROM tab_conhecimento_prop_parcela WHERE seq_conhecimento = :o", o);
        // The 'FP' filter spares rows of other types whose seq_nota happens to hold the same
        // number.
        ExecutaSQL("DELETE FROM tab_mens_nf_rel WHERE seq_nota = :o AND ind_tipo = 'FP'", o);
    } else {
        // A sequence value is drawn only when neither the caller nor the lookup supplied a key.
        if (O < 1) O = static_cast<int>(ProximoValorSequencia("gen_conhecimento_proprio"));
        // Names and expressions grow in the same loop, so they stay paired by position:
        // seq_conhecimento with :o, then cod_empresa with ct.cod_empresa, and so on. The
        // expressions are used raw here, without the rounding and null rules of ValorAtualizado.
        std::string nomes = "seq_conhecimento";
        std::string valores = ":o";
        for (const Coluna& c : todas) {
            nomes += std::string(", ") + c.nome;
            valores += std::string(", ") + c.valor;
        }
        ExecutaSQL("INSERT INTO tab_conhecimento_proprio (" + nomes + ") SELECT " + valores + origem,
                   {{"tr", Variant(SeqConhecimentoTr)}, {"o", Variant(O)}});
    }

    const ParametrosSQL ambos{{"tr", Variant(SeqConhecimentoTr)}, {"o", Variant(O)}};
    // The instalments come from the receivable titles of the bill's loading, not of the bill
    // itself. They are numbered from 1 in title order, so titles 70 and 75 become instalments 1
    // and 2. No titles means no instalments.
    ExecutaSQL("INSERT INTO tab_conhecimento_prop_parcela (seq_parcela, seq_conhecimento, num_parcela, "
               "dta_vencimento, val_juros, val_parcela) "
               "SELECT ROW_NUMBER() OVER (ORDER BY a.seq_titulo), :o, ROW_NUMBER() OVER (ORDER BY a.seq_titulo), "
               "a.dta_vencimento, 0, a.val_original FROM tab_titulo_receber a "
               "INNER JOIN tab_tr_conhecimento_frete b ON b.seq_carregamento = a.seq_carregamento "
               "WHERE b.seq_conhecimento = :tr ORDER BY a.seq_titulo",
               ambos);

    // Declared outside the table loop so the numbering runs on: two invoices from the first table
    // take 1 and 2, and the first of the second table takes 3.
    int k = 0;
    for (const char* tabela : {"tab_tr_nfe_conhecimento", "tab_tr_nota_conhecimento"}) {
        auto q = NovaQuery();
        // The subquery turns the invoice's agreement model into the company's own document model;
        // MIN settles on one when several match, and no match gives null.
        q->SQL.Text(std::string("SELECT a.num_nota, a.dta_emissao, a.num_serie, a.val_total_nota, "
                                "(SELECT MIN(x.cod_modelo_documento) FROM tab_modelo_documento_fiscal x "
                                "WHERE x.cod_empresa = b.cod_empresa AND x.cod_modelo_doc_anexo_7 = "
                                "a.cod_modelo_convenio AND x.ind_permite_produto = 'S') AS modelo FROM ") +
                    tabela +
                    " a INNER JOIN tab_tr_conhecimento_frete b ON b.seq_conhecimento = a.seq_conhecimento "
                    "WHERE a.seq_conhecimento = :tr ORDER BY a.seq_nota");
        DefineParametroQuery(*q, "tr", Variant(SeqConhecimentoTr));
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            // An invoice whose model has no match stops the run instead of being skipped. The bill
            // row and its instalments have already been written by then.
            if (q->FieldByName("modelo").IsNull())
                throw std::runtime_error("Modelo de documento da nota fiscal não cadastrado");
            ExecutaSQL("INSERT INTO tab_conhecimento_prop_nota (seq_registro, seq_conhecimento, num_nota, "
                       "dta_emissao, num_serie, cod_modelo_documento, val_total_nota) "
                       "VALUES (:k, :o, :num_nota, :dta_emissao, :num_serie, :modelo, :val_total_nota)",
                       {{"k", Variant(++k)},
                        {"o", Variant(O)},
                        {"num_nota", q->FieldByName("num_nota").Value()},
                        {"dta_emissao", q->FieldByName("dta_emissao").Value()},
                        {"num_serie", q->FieldByName("num_serie").Value()},
                        {"modelo", q->FieldByName("modelo").Value()},
                        {"val_total_nota", q->FieldByName("val_total_nota").Value()}});
        }
    }

    // The key is the highest one plus 1, or 1 in an empty table. A bill without cod_mensagem
    // selects no row, so no message is added.
    ExecutaSQL("INSERT INTO tab_mens_nf_rel (seq_mens_nf_rel, cod_mensagem, seq_nota, ind_tipo, des_mensagem) "
               "SELECT (SELECT COALESCE(MAX(seq_mens_nf_rel), 0) + 1 FROM tab_mens_nf_rel), ct.cod_mensagem, :o, "
               "'FP', ct.des_observacao FROM tab_tr_conhecimento_frete ct "
               "WHERE ct.seq_conhecimento = :tr AND ct.cod_mensagem IS NOT NULL",
               ambos);
    return O;
}
