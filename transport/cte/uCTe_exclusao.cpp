#include "transport/cte/uCTe_exclusao.h"

#include <stdexcept>
#include <string>

#include "base/ConnLibrary.h"
#include "base/TkBibl_parametros.h"
#include "base/TkBibl_sql.h"

void ExcluiMDFe(int SeqMDFe)
{
    const ParametrosSQL seq{{"seq", Variant(SeqMDFe)}};
    for (const char* tabela : {"tab_mdfe_condutor", "tab_mdfe_ct", "tab_mdfe_mdf", "tab_mdfe_mun_car", "tab_mdfe_nfe",
                               "tab_mdfe_nfs", "tab_mdfe_percurso", "tab_mdfe_vp"})
        ExecutaSQL(std::string("DELETE FROM ") + tabela + " WHERE seq_mdfe = :seq", seq);
    // The tables of the newer layout exist only in databases that were brought up to it; left
    // behind, their rows would belong to no manifest.
    for (const char* tabela : {"tab_mdfe_ciot", "tab_mdfe_contratante", "tab_mdfe_peri", "tab_mdfe_seg",
                               "tab_mdfe_carga", "tab_mdfe_pagamento", "tab_mdfe_nfe_avulsa"})
        if (ExisteTabela(tabela))
            ExecutaSQL(std::string("DELETE FROM ") + tabela + " WHERE seq_mdfe = :seq", seq);
    ExecutaSQL("DELETE FROM tab_mdfe WHERE seq_mdfe = :seq", seq);
}

void DesfazCarregamento(int SeqCarregamento, bool ExcluiConhecimentos)
{
    if (ExcluiConhecimentos)
        throw std::invalid_argument("A exclusão dos conhecimentos do carregamento não está disponível.");
    const ParametrosSQL seq{{"seq", Variant(SeqCarregamento)}};
    static const struct {
        const char* coluna;
        const char* tabela;
        const char* chave;
    } ligacoes[] = {{"seq_desp_com_vend", "tab_outras_despesas", "seq_despesa"},
                    {"seq_titulo_pedagio", "tab_titulo_receber", "seq_titulo"},
                    {"seq_lr_servico", "tab_resultado", "seq_lancamento"},
                    {"seq_lr_debito_icms", "tab_resultado", "seq_lancamento"},
                    {"seq_lr_despesa_icms", "tab_resultado", "seq_lancamento"}};
    for (const auto& l : ligacoes) {
        auto q = NovaQuery();
        q->SQL.Text(std::string("SELECT ") + l.coluna + " FROM tab_tr_carregamento_cota WHERE seq_carregamento = :seq");
        DefineParametroQuery(*q, "seq", Variant(SeqCarregamento));
        q->Open();
        const int k = q->IsEmpty() ? 0 : q->Fields(0).AsInteger();
        if (k <= 0) continue;
        ExecutaSQL(std::string("UPDATE tab_tr_carregamento_cota SET ") + l.coluna +
                       " = NULL WHERE seq_carregamento = :seq",
                   seq);
        ExecutaSQL(std::string("DELETE FROM ") + l.tabela + " WHERE " + l.chave + " = :k", {{"k", Variant(k)}});
    }
    ExecutaSQL("DELETE FROM tab_titulo_receber WHERE seq_carregamento = :seq", seq);

    auto n = NovaQuery();
    n->SQL.Text("SELECT COUNT(*) FROM tab_tr_nfe_carregamento WHERE seq_carregamento = :seq");
    DefineParametroQuery(*n, "seq", Variant(SeqCarregamento));
    n->Open();
    const std::string status = n->Fields(0).AsInteger() > 0 ? "R" : "A";

    if (ObtemVersaoBanco() > 17) {
        auto v = NovaQuery();
        v->SQL.Text("SELECT cod_veiculo, cod_reboque_1, cod_reboque_2, cod_reboque_3 FROM tab_tr_carregamento_cota "
                    "WHERE seq_carregamento = :seq");
        DefineParametroQuery(*v, "seq", Variant(SeqCarregamento));
        v->Open();
        if (!v->IsEmpty())
            for (int i = 0; i < 4; ++i)
                ExecutaSQL("UPDATE tab_tr_veiculo SET ind_status = 'IN' WHERE cod_veiculo = :veiculo AND ind_status = 'DI'",
                           {{"veiculo", Variant(v->Fields(i).AsInteger())}});
    }
    ExecutaSQL("UPDATE tab_tr_carregamento_cota SET ind_status = :status WHERE seq_carregamento = :seq",
               {{"status", Variant(status)}, {"seq", Variant(SeqCarregamento)}});
}

void ExcluiConhecimentoProprio(int SeqConhecimentoTr)
{
    auto q = NovaQuery();
    q->SQL.Text("SELECT seq_conhecimento FROM tab_conhecimento_proprio WHERE seq_conhecimento_tr = :seq");
    DefineParametroQuery(*q, "seq", Variant(SeqConhecimentoTr));
    q->Open();
    const int proprio = q->IsEmpty() ? 0 : q->Fields(0).AsInteger();
    if (proprio <= 0) return;
    const ParametrosSQL seq{{"seq", Variant(proprio)}};
    ExecutaSQL("DELETE FROM tab_conhecimento_prop_nota WHERE seq_conhecimento = :seq", seq);
    ExecutaSQL("DELETE FROM tab_conhecimento_prop_parcela WHERE seq_conhecimento = :seq", seq);
    ExecutaSQL("DELETE FROM tab_conhecimento_proprio WHERE seq_conhecimento = :seq", seq);
    ExecutaSQL("DELETE FROM tab_aj_doc_fiscal WHERE seq_nota = :seq AND ind_tipo = '4'", seq);
    ExecutaSQL("DELETE FROM tab_mens_nf_rel WHERE seq_nota = :seq AND ind_tipo = 'FP'", seq);
}

void ExcluiConhecimento(int SeqConhecimento)
{
    const ParametrosSQL seq{{"seq", Variant(SeqConhecimento)}};
    for (const char* tabela :
         {"tab_titulo_receber", "tab_tr_item_conhecimento", "tab_tr_nfe_conhecimento", "tab_tr_nota_conhecimento",
          "tab_tr_equipe_conhecimento", "tab_tr_seguro_conhecimento", "tab_tr_vp_conhecimento",
          "tab_tr_doc_ant_conhecimento", "tab_tr_doc_conhecimento", "tab_tr_obs_conhecimento",
          "tab_tr_comp_conhecimento", "tab_tr_conhecimento_frete"})
        ExecutaSQL(std::string("DELETE FROM ") + tabela + " WHERE seq_conhecimento = :seq", seq);
}
