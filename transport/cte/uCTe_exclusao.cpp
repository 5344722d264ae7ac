/*
 * Deletes freight bills, their own-bill mirrors and manifests directly through SQL, and takes a
 * loading back to an earlier status. DesfazCarregamento is the widest path: it clears the
 * loading's financial links, optionally hands over to ExcluiConhecimentosCarregamento, then
 * releases the vehicles and sets the status. For a deletable bill, that routine settles the
 * manifest link first, then the mirror, the number counter and finally the bill itself. Refusals
 * and a user's cancel travel as exceptions, so they end the whole chain of calls. The functions
 * share no state beyond the database.
 */
#include "transport/cte/uCTe_exclusao.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "base/ConnLibrary.h"
#include "base/TkBibl_parametros.h"
#include "base/TkBibl_sql.h"
#include "base/TkBibl.h"
#include "base/uBiblPadrao3.h"
#include "runtime/dialogs.h"
#include "runtime/strutils.h"
#include "transport/cte/uFrmExclusaoMDFe.h"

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
    // The manifest row goes last because the rows above refer to it through seq_mdfe; a foreign
    // key on one of them would refuse an earlier delete.
    ExecutaSQL("DELETE FROM tab_mdfe WHERE seq_mdfe = :seq", seq);
}

void DesfazCarregamento(int SeqCarregamento, bool ExcluiConhecimentos)
{
    const ParametrosSQL seq{{"seq", Variant(SeqCarregamento)}};
    // Each entry pairs a link column of the loading row with the table and key it points to. Three
    // columns lead to tab_resultado, so a loading can hold up to three ledger entries there.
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
        const int k = ObtemInteiroSQL(
            std::string("SELECT ") + l.coluna + " FROM tab_tr_carregamento_cota WHERE seq_carregamento = :seq", seq);
        // Zero or less means the loading has no such entry, and the next link is tried.
        if (k <= 0) continue;
        // The link is cleared before its target is deleted, so the loading row never refers to a
        // missing entry. The key has to be in k by now, since this update erases it: with
        // seq_titulo_pedagio = 812, the column becomes NULL and title 812 is then deleted.
        ExecutaSQL(std::string("UPDATE tab_tr_carregamento_cota SET ") + l.coluna +
                       " = NULL WHERE seq_carregamento = :seq",
                   seq);
        ExecutaSQL(std::string("DELETE FROM ") + l.tabela + " WHERE " + l.chave + " = :k", {{"k", Variant(k)}});
    }
    ExecutaSQL("DELETE FROM tab_titulo_receber WHERE seq_carregamento = :seq", seq);
    // An exception from here skips the vehicle release and the status change below, so the loading
    // keeps its old status when one of its bills blocks the deletion.
    if (ExcluiConhecimentos) ExcluiConhecimentosCarregamento(SeqCarregamento);

    // The invoices linked to the loading decide where it returns to: 3 linked invoices give "R",
    // none gives "A".
    const int notas = ObtemInteiroSQL("SELECT COUNT(*) FROM tab_tr_nfe_carregamento WHERE seq_carregamento = :seq", seq);
    const std::string status = notas > 0 ? "R" : "A";

    if (ObtemVersaoBanco() > 17) {
        auto v = NovaQuery();
        v->SQL.Text("SELECT cod_veiculo, cod_reboque_1, cod_reboque_2, cod_reboque_3 FROM tab_tr_carregamento_cota "
                    "WHERE seq_carregamento = :seq");
        DefineParametroQuery(*v, "seq", Variant(SeqCarregamento));
        v->Open();
        // The fields are read by position, so the SELECT must keep exactly these four columns. The
        // condition on 'DI' leaves a vehicle in any other status untouched.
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
    // Translates the transport bill's key into the mirror's own key; the deletes below use the
    // latter, and mixing the two would hit another bill's rows.
    const int proprio = ObtemInteiroSQL("SELECT seq_conhecimento FROM tab_conhecimento_proprio WHERE seq_conhecimento_tr = :seq",
                                        {{"seq", Variant(SeqConhecimentoTr)}});
    if (proprio <= 0) return;
    const ParametrosSQL seq{{"seq", Variant(proprio)}};
    ExecutaSQL("DELETE FROM tab_conhecimento_prop_nota WHERE seq_conhecimento = :seq", seq);
    ExecutaSQL("DELETE FROM tab_conhecimento_prop_parcela WHERE seq_conhecimento = :seq", seq);
    ExecutaSQL("DELETE FROM tab_conhecimento_proprio WHERE seq_conhecimento = :seq", seq);
    // seq_nota is qualified by ind_tipo here and in the next delete; without that filter, rows of
    // another type with the same number would go too.
    ExecutaSQL("DELETE FROM tab_aj_doc_fiscal WHERE seq_nota = :seq AND ind_tipo = '4'", seq);
    ExecutaSQL("DELETE FROM tab_mens_nf_rel WHERE seq_nota = :seq AND ind_tipo = 'FP'", seq);
}

void ExcluiConhecimento(int SeqConhecimento)
{
    const ParametrosSQL seq{{"seq", Variant(SeqConhecimento)}};
    // The bill's own row, in tab_tr_conhecimento_frete, is last in the list so that its dependants
    // are gone before it. A new child table belongs ahead of it.
    for (const char* tabela :
         {"tab_titulo_receber", "tab_tr_item_conhecimento", "tab_tr_nfe_conhecimento", "tab_tr_nota_conhecimento",
          "tab_tr_equipe_conhecimento", "tab_tr_seguro_conhecimento", "tab_tr_vp_conhecimento",
          "tab_tr_doc_ant_conhecimento", "tab_tr_doc_conhecimento", "tab_tr_obs_conhecimento",
          "tab_tr_comp_conhecimento", "tab_tr_conhecimento_frete"})
        ExecutaSQL(std::string("DELETE FROM ") + tabela + " WHERE seq_conhecimento = :seq", seq);
}

void ExcluiConhecimentosCarregamento(int SeqCarregamento)
{
    auto q = NovaQuery();
    q->SQL.Text("SELECT seq_conhecimento, num_conhecimento, ind_status, cod_modelo_documento, "
                "CASE UPPER(ind_status) WHEN 'A' THEN 'Autorizado' WHEN 'E' THEN 'Em processamento' "
                "WHEN 'D' THEN 'Denegado' WHEN 'P' THEN 'Pendente' WHEN 'R' THEN 'Rejeitado' "
                "WHEN 'C' THEN 'Cancelado' ELSE '' END AS des_status "
                "FROM tab_tr_conhecimento_frete WHERE seq_carregamento = :seq ORDER BY seq_conhecimento");
    DefineParametroQuery(*q, "seq", Variant(SeqCarregamento));
    q->Open();
    // Bills are taken in ascending seq_conhecimento, and the first blocking one ends the loop by
    // exception, so bills after it are not reached.
    for (q->First(); !q->Eof(); q->Next()) {
        const int seq = q->FieldByName("seq_conhecimento").AsInteger();
        const int numero = q->FieldByName("num_conhecimento").AsInteger();
        const std::string status = UpperCase(q->FieldByName("ind_status").AsString());
        if (status == "A" || status == "E" || status == "D")
            throw std::runtime_error("Conhecimento de Nº " + std::to_string(numero) + " encontra-se " +
                                     UpperCase(q->FieldByName("des_status").AsString()));
        // Whatever is neither pending nor rejected, a cancelled bill for instance, stays in the
        // database without an error.
        if (status != "P" && status != "R") continue;
        // The manifest comes first because this call may raise, on a cancel or a locked manifest;
        // at that point nothing of this bill has been deleted.
        TrataMDFeVinculado(seq);
        ExcluiConhecimentoProprio(seq);
        if (numero > 0) {
            // Only the last number issued goes back to the counter; an older one stays a gap.
            const std::string campo = ObtemCampoNumeracao(seq);
            // A column name cannot be a bound parameter, so it is joined into the SQL text; only
            // these two names are let through.
            if (campo != "num_inicial_doc_fiscal" && campo != "num_inicial_doc_fiscal_2")
                throw std::runtime_error("Campo de numeração inválido: " + campo);
            // The WHERE clause compares the counter with this bill's number: with the counter at
            // 120, deleting bill 120 sets it to 119, while deleting bill 118 matches no row.
            ExecutaSQL("UPDATE tab_modelo_documento_fiscal SET " + campo + " = " + campo +
                           " - 1 WHERE cod_modelo_documento = :modelo AND COALESCE(" + campo + ", 0) = :numero",
                       {{"modelo", Variant(q->FieldByName("cod_modelo_documento").AsInteger())},
                        {"numero", Variant(numero)}});
        }
        ExcluiConhecimento(seq);
    }
}

void TrataMDFeVinculado(int SeqConhecimento)
{
    int mdfe = 0;
    // Returning normally tells the caller that the bill may be deleted; the other outcomes raise.
    switch (ConsultaMDFeVinculado(SeqConhecimento, mdfe)) {
    case -1:
        return;
    case 1:
        throw std::runtime_error("Operação cancelada pelo usuário");
    case 2:
        // Only the link row is removed; the manifest and its other bills remain.
        ExecutaSQL("DELETE FROM tab_mdfe_ct WHERE seq_mdfe = :mdfe AND seq_conhecimento = :seq",
                   {{"mdfe", Variant(mdfe)}, {"seq", Variant(SeqConhecimento)}});
        return;
    case 3:
        ExcluiMDFe(mdfe);
        return;
    default:
        throw std::runtime_error("O status do manifesto vinculado [ Seq. " + std::to_string(mdfe) +
                                 " ] não permite exclusão. CT-e Seq. " + std::to_string(SeqConhecimento));
    }
}

int ConsultaMDFeVinculado(int SeqConhecimento, int& SeqMDFe)
{
    auto q = NovaQuery();
    q->SQL.Text("SELECT a.seq_mdfe, b.num_mdfe, b.ind_status FROM tab_mdfe_ct a "
                "INNER JOIN tab_mdfe b ON b.seq_mdfe = a.seq_mdfe "
                "INNER JOIN tab_tr_conhecimento_frete c ON c.seq_conhecimento = a.seq_conhecimento "
                "WHERE c.seq_conhecimento = :seq ORDER BY a.seq_mdfe");
    DefineParametroQuery(*q, "seq", Variant(SeqConhecimento));
    q->Open();
    // Zeroed before the empty check, so the caller gets a defined value along with -1.
    SeqMDFe = 0;
    if (q->IsEmpty()) return -1;
    // Only the first row is read; the ordering makes it the manifest with the lowest sequence.
    SeqMDFe = q->FieldByName("seq_mdfe").AsInteger();
    // The dialog is offered only for status "P". Otherwise the user is told here, and the 0
    // returned makes TrataMDFeVinculado raise.
    if (q->FieldByName("ind_status").AsString() != "P") {
        MostraInformacao("O status do MDF-e de Seq. " + std::to_string(SeqMDFe) + " não permite exclusão.");
        return 0;
    }
    const std::unique_ptr<TFrmExclusaoMDFe> form(TFrmPattern::Create<TFrmExclusaoMDFe>());
    form->SetMsg("CT-e de Seq. " + std::to_string(SeqConhecimento) + " vinculado ao MDF-e de Seq. " +
                std::to_string(SeqMDFe));
    runtime::dialogs().modal(*form);
    return form->Resultado;
}
