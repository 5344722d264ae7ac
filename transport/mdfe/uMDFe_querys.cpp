// The fifteen queries of a manifest and their opening.
#include <string>
#include <string_view>

#include "base/TkBibl.h"
#include "transport/mdfe/uMDFe.h"

namespace {

// The parts joined into one line. (GCC 12 reports a false -Warray-bounds on the inlined
// std::string concatenations this replaces.)
std::string linha(std::initializer_list<std::string_view> partes)
{
    std::string l;
    for (const std::string_view p : partes)
        l += p;
    return l;
}

// Each string becomes its own line of the SQL text, and the line break is what separates it from
// the next, so "from tab_mdfe mdf" needs no trailing space before the join that follows. Adjacent
// literals without a comma between them are one string to the compiler; there the second one must
// begin with its own space.
void adiciona(TFDQuery& q, std::initializer_list<std::string> linhas)
{
    for (const std::string& l : linhas)
        q.SQL.Add(l);
}

// The columns of one vehicle (tractor "veic" with alias vei, trailers "re1".."re3").
void colunas_veiculo(TFDQuery& q, const std::string& x, const std::string& s, bool tracao)
{
    // Every column starts with a comma, so this must follow a select list that already has a
    // column. x is the table alias and s the suffix of the result name: "vei" and "veic" give ",
    // vei.num_placa as num_placa_veic". The aliases derived from x, such as vei_fro and
    // vei_lic_est, exist only if juncoes_veiculo is called with the same x on the same query.
    adiciona(q, {", " + x + ".num_placa as num_placa_" + s, ", " + x + ".nom_veiculo as des_ident_" + s,
                 ", " + x + ".num_renavam as num_ren_" + s, ", " + x + "_fro.ind_propriedade as ind_prop_" + s,
                 ", " + x + ".qtd_tara as qtd_tara_" + s, ", " + x + ".qtd_capacidade_peso as qtd_cap_kg_" + s,
                 ", " + x + ".qtd_capacidade_volume as qtd_cap_m3_" + s,
                 ", " + x + ".ind_tipo_rodado as ind_rodado_" + s,
                 ", " + x + ".ind_tipo_carroceria as ind_carroceria_" + s});
    // A trailer has no such column in the result, so a reader that loops over the four vehicles
    // can't ask for ind_tipo_embarc_re1.
    if (tracao)
        q.SQL.Add(", " + x + ".ind_tipo_embarcacao as ind_tipo_embarc_" + s);
    adiciona(q, {", " + x + "_tip.ind_tipo_veiculo as ind_tipo_" + s,
                 ", " + x + "_tip.des_tipo_veiculo as des_tipo_" + s});
    // The owner's code also comes out for the tractor alone, while the owner's name, document and
    // state below come out for trailers too.
    if (tracao)
        q.SQL.Add(", " + x + "_pro.cod_pessoa as cod_prop_" + s);
    // Two states are returned and may differ: sgl_uf_prop is that of the owner's city, sgl_uf_lic
    // that of the city the vehicle is licensed in. The RNTRC number is read from the fleet row,
    // not from the owner.
    adiciona(q, {", " + x + "_pro.nom_pessoa as nom_prop_" + s,
                 ", " + x + "_pro.num_cnpj_cpf as num_cpf_cnpj_prop_" + s,
                 ", " + x + "_pro.num_ie_rg as num_ie_rg_prop_" + s,
                 ", " + x + "_fro.num_rntrc as num_rntrc_prop_" + s,
                 ", " + x + "_pro_est.sgl_estado as sgl_uf_prop_" + s,
                 ", " + x + "_lic_est.sgl_estado as sgl_uf_lic_" + s});
}

// Every join here is a left join, because a manifest may lack a trailer or a vehicle may lack a
// fleet. The missing parts then come out as null columns; an inner join would drop the whole
// manifest from the result.
void juncoes_veiculo(TFDQuery& q, const std::string& x, const std::string& codigo)
{
    // Each join reads an alias introduced before it: the vehicle gives the fleet, the fleet its
    // owner, the owner the city and the city the state. Moving a line above its source makes the
    // SQL invalid.
    adiciona(q, {"left join tab_tr_veiculo " + x + " on " + x + ".cod_veiculo = " + codigo,
                 "left join tab_tr_frota " + x + "_fro on " + x + "_fro.cod_frota = " + x + ".cod_frota",
                 "left join tab_tr_tipo_veiculo " + x + "_tip on " + x + "_tip.cod_tipo_veiculo = " + x +
                     ".cod_tipo_veiculo",
                 "left join tab_pessoa " + x + "_pro on " + x + "_pro.cod_pessoa = " + x + "_fro.cod_proprietario",
                 "left join tab_cidade " + x + "_pro_cid on " + x + "_pro_cid.cod_cidade = " + x + "_pro.cod_cidade",
                 "left join tab_estado " + x + "_pro_est on " + x + "_pro_est.cod_estado = " + x +
                     "_pro_cid.cod_estado",
                 "left join tab_cidade " + x + "_lic_cid on " + x + "_lic_cid.cod_cidade = " + x +
                     ".cod_cidade_licenciamento",
                 "left join tab_estado " + x + "_lic_est on " + x + "_lic_est.cod_estado = " + x +
                     "_lic_cid.cod_estado"});
}

// Builds the heading query by appending only, so the calls must stay in SQL order: columns,
// vehicle columns, joins, filter. What v300 adds comes in two places, a column of por_trans and
// the join that defines it, and both must stay under the same test or the alias is unknown.
void texto_mdfe(TFDQuery& q, bool v300)
{
    // The two case expressions have no else, so a code they don't list gives a null description.
    // ind_emitente is worked out here and not stored: '1' when the manifest has at least one row
    // in tab_mdfe_ct, otherwise '2', so one that carries only invoices gets '2'. cod_cidade_emi is
    // null when the emitter's city has no row in tab_municipio_ibge, since || with a null gives
    // null.
    adiciona(q, {"select mdf.seq_mdfe, mdf.cod_empresa as cod_emitente, mdf.ind_status, mdf.ind_modal",
                 ", CAST(case mdf.ind_modal when '01' then 'Rodoviário' when '03' then 'Aquaviário' end"
                 " as VARCHAR(40)) as des_modal",
                 ", mdf.num_mdfe, mdf.num_serie, mdf.dta_emissao, mdf.hra_emissao, mdf.cod_modelo_documento",
                 ", mdf.cod_estado_ini, mdf.cod_estado_fim, mdf.dta_inicio, mdf.hra_inicio, mdf.val_carga",
                 ", mdf.ind_peso",
                 ", CAST(case mdf.ind_peso when '01' then 'KG' when '02' then 'Tonelada' end as VARCHAR(20))"
                 " as des_peso",
                 ", mdf.qtd_peso_bruto, mdf.des_lacres, mdf.des_obs_fisco, mdf.des_obs_compl, mdf.num_ciot",
                 ", mdf.cod_veiculo, mdf.cod_reboque_1, mdf.cod_reboque_2, mdf.cod_reboque_3",
                 ", mdf.cod_agendamento, mdf.cod_agencia_navegacao, mdf.cod_porto_embarque, mdf.cod_porto_destino",
                 ", mdf.ind_ambiente, mdf.ind_emissao, mdf.num_chave_mdfe, mdf.num_protocolo_aut",
                 ", mdf.num_protocolo_enc, mdf.num_protocolo_can, mdf.nom_usuario_aut, mdf.nom_usuario_enc",
                 ", mdf.nom_usuario_can, mdf.dta_autorizacao, mdf.dta_encerramento, mdf.dta_cancelamento",
                 ", mdf.cod_situacao_mdfe, mdf.des_situacao_mdfe, mdf.des_cnpj_cpf_aut_xml",
                 ", mdf.cat_comb_veicular, mdf.qr_cod_mdfe",
                 ", ini.sgl_estado as sgl_uf_ini, fim.sgl_estado as sgl_uf_fim",
                 ", emi.num_empresa as num_empresa_emi, emi.num_cnpj as num_cnpj_emi",
                 ", emi.num_insc_estadual as num_ie_emi, emi.num_rntrc as num_rntrc_emi",
                 ", emi.nom_razao_social as nom_emitente, emi.nom_fantasia as nom_fantasia_emi",
                 ", CAST(case when exists (select 1 from tab_mdfe_ct x where x.seq_mdfe = mdf.seq_mdfe)"
                 " then '1' else '2' end as CHAR(1)) as ind_emitente",
                 ", emi.num_telefone as num_fone_emi, emi.des_email as des_email_emi, emi.num_cep as num_cep_emi",
                 ", emi.des_logradouro as des_logradouro_emi, emi.des_complemento as des_complemento_emi",
                 ", emi.nom_bairro as nom_bairro_emi",
                 ", CAST(emi_mun.cod_uf||emi_mun.cod_municipio as VARCHAR(10)) as cod_cidade_emi",
                 ", emi_cid.nom_cidade as nom_cidade_emi, emi_est.sgl_estado as sgl_uf_emi",
                 ", emi_pai.cod_pais as cod_pais_emi, emi_pai.nom_pais as nom_pais_emi"});
    colunas_veiculo(q, "vei", "veic", true);
    // For trailers the alias and the suffix are the same, so "1" gives re1.num_placa as
    // num_placa_re1. The loop over juncoes_veiculo further down must run over the same numbers.
    for (const char* n : {"1", "2", "3"})
        colunas_veiculo(q, std::string("re") + n, std::string("re") + n, false);
    adiciona(q, {", mdf.qtd_cte, mdf.qtd_ct, mdf.qtd_nfe, mdf.qtd_nf, mdf.qtd_mdfe",
                 ", age.num_cnpj_cpf as num_cnpj_age, por_emb.cod_mt as cod_mt_porto_emb",
                 ", por_des.cod_mt as cod_mt_porto_des"});
    if (v300)
        q.SQL.Add(", por_trans.cod_mt as cod_mt_porto_trans, mdf.ind_tipo_navegacao, mdf.ind_tipo_transportador");
    // The emitter and the two end states are inner joins: a manifest lacking one of them returns
    // no row, and Pesquisa then reports it as not found. The agency and the ports are optional and
    // only leave nulls.
    adiciona(q, {"from tab_mdfe mdf",
                 "inner join tab_empresa emi on emi.cod_empresa = mdf.cod_empresa",
                 "inner join tab_estado ini on ini.cod_estado = mdf.cod_estado_ini",
                 "inner join tab_estado fim on fim.cod_estado = mdf.cod_estado_fim",
                 "left join tab_pessoa age on age.cod_pessoa = mdf.cod_agencia_navegacao",
                 "left join tab_tr_porto por_emb on por_emb.cod_porto = mdf.cod_porto_embarque",
                 "left join tab_tr_porto por_des on por_des.cod_porto = mdf.cod_porto_destino"});
    if (v300)
        q.SQL.Add("left join tab_tr_porto por_trans on por_trans.cod_porto = mdf.cod_porto_transbordo");
    adiciona(q, {"left join tab_cidade emi_cid on emi_cid.cod_cidade = emi.cod_cidade",
                 "left join tab_estado emi_est on emi_est.cod_estado = emi_cid.cod_estado",
                 "left join tab_pais emi_pai on emi_pai.cod_pais = emi_est.cod_pais",
                 "left join tab_municipio_ibge emi_mun on emi_mun.seq_municipio_ibge = emi_cid.seq_municipio_ibge"});
    juncoes_veiculo(q, "vei", "mdf.cod_veiculo");
    // Pairs alias re1 with mdf.cod_reboque_1, and so on up to 3.
    for (const char* n : {"1", "2", "3"})
        juncoes_veiculo(q, std::string("re") + n, std::string("mdf.cod_reboque_") + n);
    q.SQL.Add("where mdf.seq_mdfe = :seq_mdfe");
}

void texto_ct(TFDQuery& q, bool v300)
{
    // One row for each CT linked to the manifest, in order of its number. The document and its
    // fiscal model are inner joins, so a link whose model code matches nothing is left out.
    adiciona(q, {"select b.seq_conhecimento, b.ind_status, a.cod_cidade_desc, c.cod_modelo_doc_anexo_7 as cod_modelo",
                 ", b.num_chave_cte, b.num_conhecimento, b.num_serie, b.num_subserie, b.dta_emissao",
                 ", b.hra_emissao, b.val_total_carga, b.val_receber"});
    if (v300)
        q.SQL.Add(", b.seg_cod_barra, a.ind_reentrega");
    // The total is a subquery over the whole manifest, so the same figure repeats on each row: two
    // CTs of 100 and 50 show 150 on both, beside their own val_receber. The inner COALESCE counts
    // a null amount as 0.
    adiciona(q, {", (select COALESCE(SUM(COALESCE(y.val_receber, 0)), 0) from tab_mdfe_ct x"
                 " inner join tab_tr_conhecimento_frete y on y.seq_conhecimento = x.seq_conhecimento"
                 " where x.seq_mdfe = a.seq_mdfe) as Val_Total_Receber",
                 "from tab_mdfe_ct a",
                 "inner join tab_tr_conhecimento_frete b on b.seq_conhecimento = a.seq_conhecimento",
                 "inner join tab_modelo_documento_fiscal c on c.cod_modelo_documento = b.cod_modelo_documento",
                 "where a.seq_mdfe = :seq_mdfe",
                 "order by b.num_conhecimento"});
}

// One select for entry invoices, one for exit invoices and, if asked for, one for loose ones,
// joined by "union all". The column names come from the first select, and the others must give the
// same number of columns in the same order with compatible types. A column added to one has to be
// added to each, under the same v300 test.
void texto_nf(TFDQuery& q, bool v300, bool avulsas)
{
    // The emitter's CNPJ has a different source in each select: the supplier for entries, the
    // company itself for exits, and the note's own column for loose ones. ind_tipo is 'E', 'S' or
    // blank accordingly.
    adiciona(q, {"select a.cod_cidade_desc, CAST('E' as CHAR(1)) as ind_tipo, b.num_nota",
                 ", d.cod_modelo_doc_anexo_7 as cod_modelo, b.num_chave_nfe, e.num_cnpj_cpf as num_cnpj_emi",
                 ", g.sgl_estado as sgl_uf_des, b.num_serie, b.dta_emissao, b.val_total_nota"});
    if (v300)
        q.SQL.Add(", b.seg_cod_barra, a.ind_reentrega, a.seq_nota, CAST('NFE' as CHAR(3)) as ind_tipo_doc");
    adiciona(q, {"from tab_mdfe_nfe a",
                 "inner join tab_nota_fiscal_entrada b on b.seq_nota = a.seq_nota",
                 "inner join tab_empresa c on c.cod_empresa = b.cod_empresa",
                 "inner join tab_modelo_documento_fiscal d on d.cod_modelo_documento = b.cod_modelo_documento",
                 "inner join tab_pessoa e on e.cod_pessoa = b.cod_pessoa_fornecedor",
                 "inner join tab_cidade f on f.cod_cidade = a.cod_cidade_desc",
                 "inner join tab_estado g on g.cod_estado = f.cod_estado",
                 "where a.seq_mdfe = :seq_mdfe",
                 "union all",
                 "select a.cod_cidade_desc, CAST('S' as CHAR(1)) as ind_tipo, b.num_nota_fiscal",
                 ", d.cod_modelo_doc_anexo_7, b.num_chave_nfe, c.num_cnpj, f.sgl_estado, '0'",
                 ", b.dta_emissao, b.val_total_nota"});
    // These four take the places of seg_cod_barra, ind_reentrega, seq_nota and ind_tipo_doc in the
    // first select; without aliases, only their position ties them together.
    if (v300)
        q.SQL.Add(", b.seg_cod_barra, a.ind_reentrega, a.seq_nota, CAST('NFS' as CHAR(3))");
    adiciona(q, {"from tab_mdfe_nfs a",
                 "inner join tab_nota_fiscal_saida b on b.seq_nota = a.seq_nota",
                 "inner join tab_empresa c on c.cod_empresa = b.cod_empresa",
                 "inner join tab_modelo_documento_fiscal d on d.cod_modelo_documento = b.cod_modelo_documento",
                 "inner join tab_cidade e on e.cod_cidade = a.cod_cidade_desc",
                 "inner join tab_estado f on f.cod_estado = e.cod_estado",
                 "where a.seq_mdfe = :seq_mdfe"});
    // PreparaQuerys sets this for a database version above 18, so version 18 itself still gets the
    // two-part query.
    if (avulsas) {
        // Values these notes don't supply are filled with constants to keep the columns aligned:
        // model '55', a null issue date and a total of 0. The number and series are cast to text
        // to fit the columns above.
        adiciona(q, {"union all",
                     "select a.cod_cidade_desc, CAST('' as CHAR(1)), CAST(a.num_nota as VARCHAR(10)), '55'",
                     ", a.num_chave, a.num_cnpj, c.sgl_estado, CAST(a.num_serie as VARCHAR(3))",
                     ", CAST(NULL as DATE), 0"});
        // The third value lands in the column named seq_nota but holds the note's number. A reader
        // must look at ind_tipo_doc, 'NFA' here, before using seq_nota as a key.
        if (v300)
            q.SQL.Add(", a.seg_cod_barra, a.ind_reentrega, a.num_nota, CAST('NFA' as CHAR(3))");
        adiciona(q, {"from tab_mdfe_nfe_avulsa a",
                     "inner join tab_cidade b on b.cod_cidade = a.cod_cidade_desc",
                     "inner join tab_estado c on c.cod_estado = b.cod_estado",
                     "where a.seq_mdfe = :seq_mdfe"});
    }
    // Sorting by position covers the whole union: first the unloading city, then the invoice
    // number. Inserting a column before the third would silently change the order.
    q.SQL.Add("order by 1, 3");
}

// The IBGE code of a city as an integer, from b (tab_cidade) and c (tab_municipio_ibge).
const char* const municipio_ibge = "CAST(c.cod_uf||c.cod_municipio as INTEGER) as cod_municipio";

// Lists the unloading cities of the manifest across its five document tables. Plain "union"
// removes equal rows, so a city that receives both a CT and an invoice appears once; "union all"
// would repeat it for each document.
void texto_mun_d(TFDQuery& q)
{
    bool primeiro = true;
    for (const char* tabela : {"tab_mdfe_ct", "tab_mdfe_nfe", "tab_mdfe_nfs", "tab_mdfe_mdf", "tab_mdfe_nfe_avulsa"}) {
        // The separator goes before each select but the first, giving four unions for five tables
        // with none left dangling at the end.
        if (!primeiro)
            q.SQL.Add("union");
        primeiro = false;
        // The left join keeps a city that has no IBGE row; its cod_municipio is then null while
        // the name is still filled.
        adiciona(q, {linha({"select a.cod_cidade_desc, ", municipio_ibge, ", b.nom_cidade as nom_municipio"}),
                     linha({"from ", tabela, " a"}),
                     "inner join tab_cidade b on b.cod_cidade = a.cod_cidade_desc",
                     "left join tab_municipio_ibge c on c.seq_municipio_ibge = b.seq_municipio_ibge",
                     "where a.seq_mdfe = :seq_mdfe"});
    }
    // Position 3 is nom_municipio, so the cities come out by name.
    q.SQL.Add("order by 3");
}

void texto_pagamento(TFDQuery& q)
{
    // A parcel number of null or 0 becomes 1. The contract fields matter only for payment type
    // 'P'; other types get an empty num_contrato and a val_frete of 0. For 'P' the freight is the
    // sum of the contract's items, and NULLIF turns a sum of 0 into null so that the manifest's
    // own value takes over: items of 700 and 500 give 1200, no items and a global value of 5000
    // give 5000.
    adiciona(q, {"select a.seq_mdfe, a.cod_tomador, b.nom_pessoa, b.num_cnpj_cpf, b.ind_natureza",
                 ", a.ind_tipo_pagamento, a.cod_tipo_componente, a.des_obs_componente, a.val_componente",
                 ", a.seq_titulo_receber, c.dta_vencimento",
                 ", case when COALESCE(c.num_parcela, 0) = 0 then 1 else c.num_parcela end as num_parcela",
                 ", c.val_original, a.num_chave_pix, a.ind_alto_desempenho, c.val_original, a.num_cnpjipef",
                 ", CAST(case when a.ind_tipo_pagamento = 'P' then COALESCE(g.num_contrato, a.num_contrato_mdfe)"
                 " else '' end as VARCHAR(60)) as num_contrato",
                 ", case when a.ind_tipo_pagamento = 'P' then"
                 " COALESCE(NULLIF((select COALESCE(SUM(COALESCE(i.val_frete, 0)), 0) from tab_tr_item_contrato i"
                 " where i.seq_contrato = f.seq_contrato), 0), a.val_contrato_global_mdfe)"
                 " else 0 end as val_frete",
                 "from tab_mdfe_pagamento a",
                 "inner join tab_pessoa b on b.cod_pessoa = a.cod_tomador",
                 "left join tab_titulo_receber c on c.seq_titulo = a.seq_titulo_receber",
                 "left join tab_mdfe_ct d on a.seq_mdfe = d.seq_mdfe",
                 "left join tab_tr_conhecimento_frete e on d.seq_conhecimento = e.seq_conhecimento",
                 "left join tab_tr_carregamento_cota f on e.seq_carregamento = f.seq_carregamento",
                 "left join tab_tr_contrato_frete g on f.seq_contrato = g.seq_contrato",
                 "where a.seq_mdfe = :seq_mdfe"});
}

// Closes first so that a query still open from an earlier manifest runs again with the new number.
// Every text here names its parameter seq_mdfe, and a new query has to do the same to be opened
// this way.
void abre(TFDQuery& q, int sequencia)
{
    q.Close();
    q.ParamByName("seq_mdfe").AsInteger(sequencia);
    q.Open();
}

}  // namespace

// Creates the queries and writes their texts without opening them. VersaoDF must already be
// configured, because it decides which columns the texts contain.
void TMDFeLib::PreparaQuerys()
{
    // The loop takes the addresses of the members so that the new query is stored in the member
    // itself, not in a copy. The texts below dereference them, so a query missing from this list
    // would be used while still null.
    for (auto* q : {&QryMDFe, &QryCT, &QryNF, &QryMDFeTransp, &QryMunC, &QryMunD, &QryPercurso, &QryCondutor,
                    &QryValePed, &QryCIOT, &QryContratante, &QryPeri, &QrySeguro, &QryCarga, &QryPagamento})
        *q = NovaQuery();
    const bool v300 = ACBrMDFe.Configuracoes.VersaoDF == fiscal::ve300;
    const bool avulsas = ObtemVersaoBanco() > 18;

    texto_mdfe(*QryMDFe, v300);
    texto_ct(*QryCT, v300);
    texto_nf(*QryNF, v300, avulsas);
    // Here a is the link and b the transported manifest, so b.num_chave_mdfe and b.seq_mdfe belong
    // to the transported one, while the filter on a.seq_mdfe picks the manifest that carries it.
    // Before 3.00 the second part is empty and adds nothing to the line.
    adiciona(*QryMDFeTransp, {linha({"select b.num_chave_mdfe, a.cod_cidade_desc",
                                     v300 ? ", b.seq_mdfe, a.ind_reentrega" : ""}),
                              "from tab_mdfe_mdf a",
                              "inner join tab_mdfe b on b.seq_mdfe = a.seq_mdfe_transp",
                              "where a.seq_mdfe = :seq_mdfe",
                              "order by b.num_chave_mdfe"});
    // The loading cities keep the order given by num_ordem, unlike the unloading cities, which are
    // sorted by name.
    adiciona(*QryMunC, {linha({"select ", municipio_ibge, ", b.nom_cidade as nom_municipio"}),
                        "from tab_mdfe_mun_car a",
                        "inner join tab_cidade b on b.cod_cidade = a.cod_cidade",
                        "left join tab_municipio_ibge c on c.seq_municipio_ibge = b.seq_municipio_ibge",
                        "where a.seq_mdfe = :seq_mdfe",
                        "order by a.num_ordem"});
    texto_mun_d(*QryMunD);
    adiciona(*QryPercurso, {"select b.sgl_estado from tab_mdfe_percurso a",
                            "inner join tab_estado b on b.cod_estado = a.cod_estado",
                            "where a.seq_mdfe = :seq_mdfe", "order by a.num_ordem"});
    adiciona(*QryCondutor, {"select b.nom_pessoa as nom_condutor, b.num_cnpj_cpf as num_cpf",
                            "from tab_mdfe_condutor a", "inner join tab_pessoa b on b.cod_pessoa = a.cod_condutor",
                            "where a.seq_mdfe = :seq_mdfe", "order by a.num_ordem"});
    // The first literal is made a std::string so that + can append the optional column. The
    // supplier is required by its inner join; the payer may be absent, and num_cnpj_sac is then
    // null.
    adiciona(*QryValePed, {std::string("select a.num_comprovante, a.des_vale_pedagio, b.num_cnpj_cpf as num_cnpj_for"
                                       ", c.num_cnpj_cpf as num_cnpj_sac") + (v300 ? ", a.val_vp" : ""),
                           "from tab_mdfe_vp a", "inner join tab_pessoa b on b.cod_pessoa = a.cod_fornecedor",
                           "left join tab_pessoa c on c.cod_pessoa = a.cod_sacado", "where a.seq_mdfe = :seq_mdfe",
                           "order by a.num_comprovante"});
    adiciona(*QryCIOT, {"select a.num_ciot, b.num_cnpj_cpf from tab_mdfe_ciot a",
                        "inner join tab_pessoa b on a.cod_pessoa_ciot = b.cod_pessoa", "where a.seq_mdfe = :seq_mdfe"});
    adiciona(*QryContratante, {"select b.num_cnpj_cpf from tab_mdfe_contratante a",
                               "inner join tab_pessoa b on a.cod_contratante = b.cod_pessoa",
                               "where a.seq_mdfe = :seq_mdfe"});
    adiciona(*QryPeri, {"select ind_tipo_doc, seq_doc_origem, num_onu, nom_produto_embarque, des_classe_risco",
                        ", des_grupo_embalagem, des_qtd_total_prod, des_qtd_tipo_volume",
                        "from tab_mdfe_peri where seq_mdfe = :seq_mdfe"});
    // Gives one row per policy, not per row of tab_mdfe_seg. Rows with the same responsible kind
    // and person, insurer and policy number form a group; the one with the lowest seq_seg stands
    // for it, and the endorsement numbers are joined with ';'. Rows 1 and 2 of one policy with
    // numbers A and B, and row 3 of another, give row 1 with "A;B" and row 3. "is not distinct
    // from" treats two nulls as equal, where = would not match them. Both subqueries must compare
    // the same four columns.
    adiciona(*QrySeguro, {"select a.seq_seg, a.ind_resp_seg, b.num_cnpj_cpf as num_cnpj_cpf_resp",
                          ", c.nom_pessoa as nom_seguradora, c.num_cnpj_cpf as num_cnpj_seguradora, a.num_apolice",
                          ", (select array_to_string(array_agg(x.num_averbacao order by x.seq_seg), ';')"
                          " from tab_mdfe_seg x where x.seq_mdfe = a.seq_mdfe"
                          " and x.ind_resp_seg is not distinct from a.ind_resp_seg"
                          " and x.cod_resp_seg is not distinct from a.cod_resp_seg"
                          " and x.cod_seguradora is not distinct from a.cod_seguradora"
                          " and x.num_apolice is not distinct from a.num_apolice) as num_averbacao",
                          "from tab_mdfe_seg a", "inner join tab_pessoa b on a.cod_resp_seg = b.cod_pessoa",
                          "left join tab_pessoa c on a.cod_seguradora = c.cod_pessoa",
                          "where a.seq_mdfe = :seq_mdfe",
                          "and a.seq_seg = (select MIN(x.seq_seg) from tab_mdfe_seg x where x.seq_mdfe = a.seq_mdfe"
                          " and x.ind_resp_seg is not distinct from a.ind_resp_seg"
                          " and x.cod_resp_seg is not distinct from a.cod_resp_seg"
                          " and x.cod_seguradora is not distinct from a.cod_seguradora"
                          " and x.num_apolice is not distinct from a.num_apolice)",
                          "order by a.seq_seg"});
    adiciona(*QryCarga, {"select a.seq_mdfe, a.cod_item, a.des_item, a.cod_barra, a.cod_ncm, a.ind_tipo_carga",
                         ", a.ind_predominante, CAST(a.num_cep_carrega as VARCHAR(10)) as num_cep_carrega",
                         ", CAST(a.num_cep_descarrega as VARCHAR(10)) as num_cep_descarrega",
                         "from tab_mdfe_carga a where a.seq_mdfe = :seq_mdfe"});
    texto_pagamento(*QryPagamento);
}

// Loads one manifest into the member queries, which stay open for the caller to read. The steps
// depend on each other: the configuration sets the version, the version shapes the texts, and the
// heading must exist before the details are opened.
void TMDFeLib::Pesquisa(int Sequencia)
{
    ConfiguraACBrMDFe();
    // QryMDFe stands for the whole set, as PreparaQuerys creates them together. Later searches
    // reuse the prepared queries and change only the parameter.
    if (!QryMDFe)
        PreparaQuerys();
    abre(*QryMDFe, Sequencia);
    // An unknown number ends here with an exception, before a detail query has been reopened for
    // it.
    if (QryMDFe->IsEmpty())
        throw std::runtime_error("Manifesto de Sequência " + std::to_string(Sequencia) + " não encontrado");
    for (auto* q : {&QryCT, &QryNF, &QryMDFeTransp, &QryMunC, &QryMunD, &QryPercurso, &QryCondutor, &QryValePed})
        abre(**q, Sequencia);
    // The remaining six are prepared for every version but opened only for 3.00; with an earlier
    // version this call leaves them unopened, so code reading them must test the version too.
    if (ACBrMDFe.Configuracoes.VersaoDF != fiscal::ve300)
        return;
    for (auto* q : {&QryCIOT, &QryContratante, &QryPeri, &QrySeguro, &QryCarga, &QryPagamento})
        abre(**q, Sequencia);
}
