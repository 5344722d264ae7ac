// Putting a freight bill on a pending cargo manifest, or on a new one made from it.
#include <string>

#include "base/TkBibl.h"
#include "runtime/db/connection.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "transport/cte/uCTe.h"
#include "transport/mdfe/uMDFe.h"

namespace {

// The model's data for a new manifest, the model row locked until the caller's transaction ends.
struct ModeloMDFe {
    int codigo = 0;
    std::string serie;
    // True only for "S"; a null or any other text means the number is not taken automatically.
    bool automatica = false;
    int ultimo = 0;  // num_inicial_doc_fiscal, 0 when null
};

// Must run inside an open transaction, as it does when reached from GeraMDFe: the "for update"
// lock makes a second caller wait, so two manifests cannot take the same number. A model that does
// not exist raises an error.
ModeloMDFe LeModelo(int codigo)
{
    auto q = TConnectionManager::CreateQuery(&ConexaoBiblioteca());
    q->SQL.Add("select cod_modelo_documento, des_modelo_documento, ind_numeracao_automatica, num_serie,");
    q->SQL.Add("  num_inicial_doc_fiscal");
    q->SQL.Add("from tab_modelo_documento_fiscal where cod_modelo_documento = :codigo for update");
    q->ParamByName("codigo").AsInteger(codigo);
    q->Open();
    if (q->IsEmpty())
        throw std::runtime_error("Modelo de documento " + std::to_string(codigo) +
                                 " do MDF-e não encontrado nos modelos de documento fiscal");
    ModeloMDFe m;
    m.codigo = codigo;
    m.serie = q->FieldByName("num_serie").AsString();
    m.automatica = q->FieldByName("ind_numeracao_automatica").AsString() == "S";
    // A null counter counts as 0, which makes the first number taken 1.
    m.ultimo = q->FieldByName("num_inicial_doc_fiscal").IsNull()
                   ? 0
                   : q->FieldByName("num_inicial_doc_fiscal").AsInteger();
    return m;
}

// Inserts one pending manifest copied from the freight bill and returns its seq_mdfe. It opens no
// transaction of its own, so the caller's must cover the model lock, the insert and the counter
// update together.
int CriaManifesto(int seq_conhecimento, int cod_empresa)
{
    // Blank or non-numeric text becomes 0 and is refused by the check below, together with
    // negative codes.
    const int modelo = StrToIntDef(Trim(ObtemParametroEmpresa(107, cod_empresa, "")), 0);
    if (modelo < 1)
        throw std::runtime_error("Modelo de documento do MDF-e não informado nos parâmetros da empresa");
    const std::string momento = ObtemParametroEmpresa(109, cod_empresa, "");
    const ModeloMDFe m = LeModelo(modelo);
    // The number is taken here only if the model numbers automatically and company parameter 109
    // is "I". Otherwise num_mdfe is stored as null and the model's counter is left alone.
    const bool numera = m.automatica && momento == "I";
    // With a counter of 41 the manifest gets 42, and 42 is then written back as the counter.
    const int numero = m.ultimo + 1;

    const int seq_mdfe = ProximoValorCampo("seq_mdfe", "tab_mdfe", "");
    // The row comes from a select on the bill, so both its cities must exist in tab_cidade for the
    // inner joins to yield it; the unit is optional, and a missing one gives ind_peso '01'. The
    // weight from the invoices wins when it is above zero, otherwise the bill's own weight is
    // used. The count qtd_cte starts at 1 because GeraMDFe links this same bill right after.
    ExecutaSQL(
        "insert into tab_mdfe (seq_mdfe, cod_empresa, ind_status, ind_modal, num_mdfe, num_serie, dta_emissao,"
        " hra_emissao, cod_modelo_documento, cod_estado_ini, cod_estado_fim, dta_inicio, hra_inicio, val_carga,"
        " ind_peso, qtd_peso_bruto, des_lacres, des_obs_fisco, des_obs_compl, num_ciot, cod_veiculo,"
        " cod_reboque_1, cod_reboque_2, cod_reboque_3, cod_agendamento, cod_agencia_navegacao,"
        " cod_porto_embarque, cod_porto_destino, qtd_cte, qtd_ct, qtd_nfe, qtd_nf, qtd_mdfe)"
        " select CAST(:seq_mdfe as INTEGER), ct.cod_empresa, 'P', ct.ind_modal, CAST(:num_mdfe as INTEGER),"
        " CAST(:num_serie as VARCHAR(3)),"
        " ct.dta_emissao, ct.hra_emissao, CAST(:cod_modelo as INTEGER), ini.cod_estado, fim.cod_estado, NULL, NULL,"
        " ct.val_total_carga,"
        " case when uni.sgl_unidade in ('T', 'TO', 'TN', 'TON') then '02' else '01' end,"
        " case when ct.qtd_peso_bruto_nf > 0 then ct.qtd_peso_bruto_nf else ct.qtd_peso_bruto end,"
        " ct.des_lacres, ct.des_obs_fisco, NULL, ct.num_ciot, ct.cod_veiculo, ct.cod_reboque_1,"
        " ct.cod_reboque_2, ct.cod_reboque_3, NULL, NULL, ct.cod_porto_embarque, ct.cod_porto_destino,"
        " 1, 0, 0, 0, 0"
        " from tab_tr_conhecimento_frete ct"
        " inner join tab_cidade ini on ini.cod_cidade = ct.cod_cidade_origem"
        " inner join tab_cidade fim on fim.cod_cidade = ct.cod_cidade_destino"
        " left join tab_unidade uni on uni.cod_unidade = ct.cod_unidade"
        " where ct.seq_conhecimento = :seq_conhecimento",
        {{"seq_mdfe", Variant(seq_mdfe)},
         {"num_mdfe", numera ? Variant(numero) : Variant()},
         {"num_serie", Variant(m.serie)},
         {"cod_modelo", Variant(m.codigo)},
         {"seq_conhecimento", Variant(seq_conhecimento)}});
    // The model row is locked since it was read: the number taken is still its next one.
    if (numera)
        ExecutaSQL("update tab_modelo_documento_fiscal set num_inicial_doc_fiscal = :numero"
                   " where cod_modelo_documento = :cod_modelo",
                   {{"numero", Variant(numero)}, {"cod_modelo", Variant(m.codigo)}});
    return seq_mdfe;
}

}  // namespace

// Returns the seq_mdfe of the manifest that now holds the bill, or 0 when the bill does not
// require one. It first finds or creates the manifest, then adds the link, drivers, loading city
// and toll vouchers. Each of those inserts skips what is already there, so repeating it on a
// manifest that was joined adds no duplicates.
int TCTeLib::GeraMDFe(int Sequencia)
{
    Pesquisa(Sequencia);
    TFDQuery& ct = *QryCTe;
    if (ct.FieldByName("ind_mdfe_obrigatorio").AsString() != "S")
        return 0;
    const int cod_empresa = ct.FieldByName("cod_emitente").AsInteger();
    const int veiculo = ct.FieldByName("cod_veiculo").IsNull() ? 0 : ct.FieldByName("cod_veiculo").AsInteger();

    // The manifest and its links are written together or not at all.
    runtime::db::transaction tx(ConexaoBiblioteca());
    int seq_mdfe = 0;
    // A fractional load joins its company's oldest pending manifest of the route and vehicle; one
    // without a vehicle has nothing to share a manifest by.
    if (ct.FieldByName("ind_lotacao").AsString() == "N" && veiculo > 0) {
        auto q = TConnectionManager::CreateQuery(&ConexaoBiblioteca());
        q->SQL.Add("select seq_mdfe from tab_mdfe");
        q->SQL.Add("where ind_status = 'P' and cod_estado_ini = :ini and cod_estado_fim = :fim");
        q->SQL.Add("  and cod_veiculo = :veiculo and cod_empresa = :empresa");
        // The lock on the chosen row lasts until the commit, so two bills joining the same
        // manifest update its count one after the other.
        q->SQL.Add("order by seq_mdfe limit 1 for update");
        q->ParamByName("ini").AsInteger(ct.FieldByName("cod_uf_ini").AsInteger());
        q->ParamByName("fim").AsInteger(ct.FieldByName("cod_uf_fim").AsInteger());
        q->ParamByName("veiculo").AsInteger(veiculo);
        q->ParamByName("empresa").AsInteger(cod_empresa);
        q->Open();
        if (!q->IsEmpty())
            seq_mdfe = q->FieldByName("seq_mdfe").AsInteger();
    }
    // The same two parameters serve every statement below. The manifest is still unknown here, so
    // entry 0 holds a placeholder that both branches must replace; seq_mdfe therefore has to stay
    // first in the list.
    ParametrosSQL p{{"seq_mdfe", Variant(0)}, {"seq_conhecimento", Variant(Sequencia)}};
    if (seq_mdfe > 0) {
        p[0].second = Variant(seq_mdfe);
        // This has to run before the link is inserted, because it counts the bill only while no
        // link exists. A manifest with 3 bills goes to 4 for a new bill, and stays at 3 if the
        // bill was already on it. Done after the insert, it would never count.
        ExecutaSQL("update tab_mdfe set qtd_cte = COALESCE(qtd_cte, 0) + 1 where seq_mdfe = :seq_mdfe"
                   " and not exists (select 1 from tab_mdfe_ct x where x.seq_mdfe = :seq_mdfe"
                   " and x.seq_conhecimento = :seq_conhecimento)",
                   p);
    } else {
        // No count update is needed on this path, since the new row is created with qtd_cte 1.
        seq_mdfe = CriaManifesto(Sequencia, cod_empresa);
        p[0].second = Variant(seq_mdfe);
    }

    ExecutaSQL("insert into tab_mdfe_ct (seq_mdfe, seq_conhecimento, cod_cidade_desc)"
               " select CAST(:seq_mdfe as INTEGER), ct.seq_conhecimento, ct.cod_cidade_destino"
               " from tab_tr_conhecimento_frete ct"
               " where ct.seq_conhecimento = :seq_conhecimento and not exists (select 1 from tab_mdfe_ct x"
               " where x.seq_mdfe = :seq_mdfe and x.seq_conhecimento = ct.seq_conhecimento)",
               p);
    // The distinct drops a driver repeated within the bill's crew, and the "not exists" drops one
    // that an earlier bill already brought to the manifest.
    ExecutaSQL("insert into tab_mdfe_condutor (seq_mdfe, cod_condutor, num_ordem)"
               " select distinct CAST(:seq_mdfe as INTEGER), e.cod_pessoa, 1 from tab_tr_equipe_conhecimento e"
               " where e.seq_conhecimento = :seq_conhecimento and not exists (select 1 from tab_mdfe_condutor x"
               " where x.seq_mdfe = :seq_mdfe and x.cod_condutor = e.cod_pessoa)",
               p);
    // The bill's origin is the loading city; a second bill from the same city adds no row.
    ExecutaSQL("insert into tab_mdfe_mun_car (seq_mdfe, cod_cidade, num_ordem)"
               " select CAST(:seq_mdfe as INTEGER), ct.cod_cidade_origem, 1 from tab_tr_conhecimento_frete ct"
               " where ct.seq_conhecimento = :seq_conhecimento and not exists (select 1 from tab_mdfe_mun_car x"
               " where x.seq_mdfe = :seq_mdfe and x.cod_cidade = ct.cod_cidade_origem)",
               p);
    // The columns are matched with "is not distinct from" because it treats two nulls as equal.
    // With "=", a voucher with a null column would never match its own copy and would be inserted
    // again on each run.
    ExecutaSQL("insert into tab_mdfe_vp (seq_mdfe, num_comprovante, cod_fornecedor, cod_sacado)"
               " select distinct CAST(:seq_mdfe as INTEGER), v.num_comprovante, v.cod_fornecedor, v.cod_sacado"
               " from tab_tr_vp_conhecimento v where v.seq_conhecimento = :seq_conhecimento"
               " and not exists (select 1 from tab_mdfe_vp x where x.seq_mdfe = :seq_mdfe"
               " and x.num_comprovante is not distinct from v.num_comprovante"
               " and x.cod_fornecedor is not distinct from v.cod_fornecedor"
               " and x.cod_sacado is not distinct from v.cod_sacado)",
               p);
    // The commit also releases the locks on the model and manifest rows; an exception before it
    // leaves none of these writes in place.
    tx.commit();
    return seq_mdfe;
}
