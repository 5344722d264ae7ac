// The twelve queries that read one freight bill, their opening and the stored status.
#include <initializer_list>

#include "base/TkBibl.h"
#include "runtime/format.h"
#include "runtime/strutils.h"
#include "transport/cte/uCTe.h"

namespace {

// alias is the table alias the person row is joined under, sufixo the tail of the result column
// names. The alias must be one that sql_cte also hands to junta_lugar, because colunas_parte
// derives further aliases from it, such as des_est and des_pai from des.
struct parte {
    const char* alias;
    const char* sufixo;
};

// Relies on a tab_municipio_ibge join named after the alias plus _mun. For "ini" the text is
// CAST(ini_mun.cod_uf||ini_mun.cod_municipio as VARCHAR(10)) as cod_cidade_ini. As || gives null
// when either side is null, a place without a municipality row yields null and not half a code.
std::string cidade_ibge(const std::string& alias)
{
    return "CAST(" + alias + "_mun.cod_uf||" + alias + "_mun.cod_municipio as VARCHAR(10)) as cod_cidade_" + alias;
}

// Builds a CASE without ELSE, so a null code or one not listed gives a null text and no error.
// Codes and texts go between quotes unchanged, so they must be constants without an apostrophe.
// The pair 01 and Rodoviário on ct.ind_modal becomes CASE ct.ind_modal WHEN '01' THEN 'Rodoviário'
// END. The cast limits each text to 40 characters.
std::string case_texto(const std::string& coluna, std::initializer_list<std::pair<const char*, const char*>> casos,
                       const std::string& nome)
{
    std::string s = "CAST(CASE " + coluna;
    for (const auto& [codigo, texto] : casos)
        s += std::string(" WHEN '") + codigo + "' THEN '" + texto + "'";
    return s + " END as VARCHAR(40)) as " + nome;
}

// One line per column of a party, in the order the loaders and templates read them.
void colunas_parte(std::string& sql, const parte& p)
{
    // Each piece appended below starts with a comma, so the caller must already have put at least
    // one column in the select list.
    const std::string a = p.alias, s = p.sufixo;
    // The name column is the one that does not follow the suffix pattern, hence this table. A new
    // party needs an entry here too, or nome stays empty and the SQL ends up with "as" and no name
    // after it.
    static const std::pair<const char*, const char*> nomes[] = {
        {"tom", "nom_tomador"}, {"rem", "nom_remetente"}, {"des", "nom_destinatario"},
        {"exp", "nom_expeditor"}, {"rec", "nom_recebedor"}};
    std::string nome;
    for (const auto& [al, n] : nomes)
        if (a == al)
            nome = n;
    sql += ", " + a + ".nom_pessoa as " + nome;
    sql += ", " + a + ".nom_fantasia as nom_fantasia_" + s;
    sql += ", " + a + ".num_cnpj_cpf as num_cpf_cnpj_" + s;
    sql += ", " + a + ".num_ie_rg as num_ie_rg_" + s;
    // sql_cte joins tab_pessoa_cliente for these three parties only. Widening the condition to exp
    // or rec needs an exp_cli or rec_cli join there first, or the statement names an unknown
    // alias.
    if (a == "tom" || a == "rem" || a == "des")
        sql += ", " + a + "_cli.ind_contribuinte_icms as ind_contrib_icms_" + s;
    if (a == "des")
        sql += ", des.num_insc_suframa as num_suframa_des";
    sql += ", " + a + ".num_telefone_1 as num_fone_" + s;
    sql += ", " + a + ".des_email_1 as des_email_" + s;
    sql += ", " + a + ".num_cep as num_cep_" + s;
    sql += ", " + a + ".des_logradouro as des_logradouro_" + s;
    sql += ", " + a + ".des_complemento as des_complemento_" + s;
    sql += ", " + a + ".nom_bairro as nom_bairro_" + s;
    sql += ", " + cidade_ibge(a);
    sql += ", " + a + "_cid.nom_cidade as nom_cidade_" + s;
    sql += ", " + a + "_est.sgl_estado as sgl_uf_" + s;
    // The _est alias exists for all five parties, so this condition limits only which columns are
    // selected, not which could be.
    if (a == "tom" || a == "des")
        sql += ", " + a + "_est.cod_estado as cod_estado_" + s;
    sql += ", " + a + "_pai.cod_pais as cod_pais_" + s;
    sql += ", " + a + "_pai.nom_pais as nom_pais_" + s;
    sql += "\n";
}

// v is the join alias and s the result suffix. They differ for the first vehicle, where vei gives
// num_placa_veic, and are the same for the others, where re1 gives num_placa_re1. The _fro, _tip,
// _pro, _pro_est and _lic_est aliases come from the vehicle loop in sql_cte. Those are left joins,
// so an unused vehicle slot gives nulls.
void colunas_veiculo(std::string& sql, const std::string& v, const std::string& s)
{
    // The owner's code, num_taf and num_nre are selected for this vehicle alone. The code comes
    // out as cod_prop_veic, which EnviaEmail looks up to find the owner's addresses.
    const bool trator = v == "vei";
    sql += ", " + v + ".num_placa as num_placa_" + s;
    sql += ", " + v + ".nom_veiculo as des_ident_" + s;
    sql += ", " + v + ".num_renavam as num_ren_" + s;
    sql += ", " + v + "_fro.ind_propriedade as ind_prop_" + s;
    sql += ", " + v + ".qtd_tara as qtd_tara_" + s;
    sql += ", " + v + ".qtd_capacidade_peso as qtd_cap_kg_" + s;
    sql += ", " + v + ".qtd_capacidade_volume as qtd_cap_m3_" + s;
    sql += ", " + v + ".ind_tipo_rodado as ind_rodado_" + s;
    sql += ", " + v + ".ind_tipo_carroceria as ind_carroceria_" + s;
    // Two source columns share the name ind_tipo_veiculo. The vehicle's own goes out as ind_veic,
    // and the one from the vehicle type table, in the next line, as ind_tipo_veic.
    sql += ", " + v + ".ind_tipo_veiculo as ind_" + s;
    sql += ", " + v + "_tip.ind_tipo_veiculo as ind_tipo_" + s;
    sql += ", " + v + "_tip.des_tipo_veiculo as des_tipo_" + s;
    if (trator)
        sql += ", vei_pro.cod_pessoa as cod_prop_veic";
    sql += ", " + v + "_pro.nom_pessoa as nom_prop_" + s;
    sql += ", " + v + "_pro.num_cnpj_cpf as num_cpf_cnpj_prop_" + s;
    sql += ", " + v + "_pro.num_ie_rg as num_ie_rg_prop_" + s;
    if (trator)
        sql += ", vei_pro.num_taf as num_taf_prop_veic, vei_pro.num_nre as num_nre_prop_veic";
    sql += ", " + v + "_fro.num_rntrc as num_rntrc_prop_" + s;
    // Two different states: this one is reached through the city of the owner, the next through
    // the city where the vehicle is licensed.
    sql += ", " + v + "_pro_est.sgl_estado as sgl_uf_prop_" + s;
    sql += ", " + v + "_lic_est.sgl_estado as sgl_uf_lic_" + s;
    sql += "\n";
}

// Expects the table aliased x to be joined already and to have a cod_cidade. The order of the
// lines matters, because the state is found through the city and the country through the state.
// All are left joins, so a party without a city keeps the bill's row and just gives null place
// columns.
void junta_lugar(std::string& sql, const std::string& x)
{
    sql += "LEFT JOIN tab_cidade " + x + "_cid ON(" + x + "_cid.cod_cidade = " + x + ".cod_cidade)\n";
    sql += "LEFT JOIN tab_estado " + x + "_est ON(" + x + "_est.cod_estado = " + x + "_cid.cod_estado)\n";
    sql += "LEFT JOIN tab_pais " + x + "_pai ON(" + x + "_pai.cod_pais = " + x + "_est.cod_pais)\n";
    sql += "LEFT JOIN tab_municipio_ibge " + x + "_mun ON(" + x + "_mun.seq_municipio_ibge = " + x +
           "_cid.seq_municipio_ibge)\n";
}

// Puts together the select list first and the joins after it, both from the same alias names, so a
// new alias has to be added in both halves. The two flags say whether the database has certain
// columns. Where it does not, a typed constant goes out under the same name, so readers find the
// same fields with either kind of database.
std::string sql_cte(bool partilha, bool autorizado_xml)
{
    std::string sql =
        "SELECT ct.seq_conhecimento, ct.num_conhecimento, ct.num_serie, ct.dta_emissao, ct.hra_emissao, ct.ind_modal\n";
    // A modal other than 01 or 03 still comes out in ind_modal, with des_modal null.
    sql += ", " + case_texto("ct.ind_modal", {{"01", "Rodoviário"}, {"03", "Aquaviário"}}, "des_modal");
    sql += ", ct.ind_tipo, " +
           case_texto("ct.ind_tipo", {{"0", "Normal"}, {"1", "Complemento de Valores"}, {"2", "Anulação de Valores"},
                                      {"3", "Substituto"}},
                      "des_tipo");
    sql += ", ct.ind_servico, " +
           case_texto("ct.ind_servico", {{"0", "Normal"}, {"1", "Subcontratação"}, {"2", "Redespacho"},
                                         {"3", "Redespacho Inter."}, {"4", "Serviço Vinculado a Multimodal"}},
                      "des_servico");
    sql += ", ct.ind_emissao, ct.ind_tomador, " +
           case_texto("ct.ind_tomador", {{"0", "Remetente"}, {"1", "Expedidor"}, {"2", "Recebedor"},
                                         {"3", "Destinatário"}, {"4", "Outros"}},
                      "des_tomador");
    sql += ", ct.ind_pagamento, " +
           case_texto("ct.ind_pagamento", {{"0", "Pago"}, {"1", "A pagar"}, {"2", "Outros"}}, "des_pagamento");
    // ind_alterar_tomador is S only if num_chave_cte_sub is filled and a bill with that key exists
    // under another payer; a null key counts as empty and gives N. qtd_peso_base picks the weight
    // that the price unit refers to: with PLNF and a qtd_peso_liquido_nf of 950 it is 950, and
    // with a unit outside the four it is 0. qtd_cubagem repeats the quantity only for cubic
    // metres. val_icms_ressarcir takes val_icms for modalities 003, 005, 006 and 007,
    // val_incentivo for 002, and is null otherwise.
    sql += "\n, ct.cod_empresa as cod_emitente, ct.cod_tomador"
           ", CAST(CASE WHEN COALESCE(ct.num_chave_cte_sub, '') <> '' AND EXISTS(SELECT 1 FROM "
           "tab_tr_conhecimento_frete sub WHERE sub.num_chave_cte = ct.num_chave_cte_sub AND sub.cod_tomador <> "
           "ct.cod_tomador) THEN 'S' ELSE 'N' END as CHAR(1)) as ind_alterar_tomador"
           ", ct.cod_remetente, ct.cod_destinatario, ct.cod_expeditor, ct.cod_recebedor, ct.cod_modelo_documento"
           ", ct.qtd_item, ct.qtd_peso_bruto, ct.qtd_peso_liquido, ct.qtd_item_nf, ct.qtd_peso_bruto_nf, "
           "ct.qtd_peso_liquido_nf\n"
           ", CAST(CASE ct.ind_unidade_preco WHEN 'PBNF' THEN ct.qtd_peso_bruto_nf WHEN 'PBOC' THEN ct.qtd_peso_bruto "
           "WHEN 'PLNF' THEN ct.qtd_peso_liquido_nf WHEN 'PLOC' THEN ct.qtd_peso_liquido ELSE 0 END as DOUBLE "
           "PRECISION) as qtd_peso_base"
           ", CAST(CASE WHEN uni.sgl_unidade IN ('M3', 'M³') THEN ct.qtd_item ELSE NULL END as DOUBLE PRECISION) as "
           "qtd_cubagem\n"
           ", ct.ind_unidade_preco, ct.per_reducao_bc, ct.val_base_icms, ct.per_icms, ct.val_icms"
           ", CASE WHEN ct.ind_modalidade_icms IN ('003', '005', '006', '007') THEN ct.val_icms WHEN "
           "ct.ind_modalidade_icms = '002' THEN ct.val_incentivo ELSE NULL END as val_icms_ressarcir"
           ", ct.val_base_icms_st, ct.per_icms_st, ct.val_icms_st, ct.per_taxa_adicional, ct.val_taxa_adicional"
           ", ct.per_incentivo as per_credito_icms, ct.val_incentivo as val_credito_icms, ct.val_pedagio_total"
           ", ct.val_taxa_descarga, ct.val_total_carga, ct.val_total_notas, ct.per_afrmm, ct.val_afrmm"
           ", ct.val_frete_unitario, ct.val_frete, ct.val_servico, ct.val_receber\n";
    // PreparaQuerys tests for per_icms_partilha alone, so these seven columns are taken to be
    // present or absent together. Without them each becomes a zero of the same type, for example
    // CAST(0 as DOUBLE PRECISION) as per_icms_fcp, so code that reads the numbers needs no second
    // path.
    for (const char* c : {"per_icms_partilha", "per_icms_uf_fim", "val_dif_aliquota_icms", "val_icms_uf_ini",
                          "val_icms_uf_fim", "per_icms_fcp", "val_icms_fcp"})
        sql += partilha ? std::string(", ct.") + c : std::string(", CAST(0 as DOUBLE PRECISION) as ") + c;
    // The null is cast to text so that the field keeps a character type when the column is not
    // there.
    sql += autorizado_xml ? "\n, ct.des_cnpj_cpf_aut_xml\n"
                          : "\n, CAST(NULL as VARCHAR(255)) as des_cnpj_cpf_aut_xml\n";
    // These come out under their own column names, so renaming or dropping one here breaks whoever
    // reads it by name. AjustaMsg, for one, takes num_chave_cte and num_protocolo_aut from this
    // list.
    for (const char* c :
         {"ind_lotacao", "ind_retira", "des_retirada", "dta_entrega", "dta_entrega_prev", "hra_entrega_prev",
          "nom_usuario_aut", "cod_veiculo", "cod_reboque_1", "cod_reboque_2", "cod_reboque_3", "des_lacres",
          "ind_direcao", "ind_navegacao", "num_reserva", "num_ciot", "des_observacao", "des_carac_carga",
          "des_emissor_dacte", "num_chave_cte", "dta_autorizacao", "num_protocolo_aut", "dta_cancelamento",
          "num_protocolo_can", "qr_cod_cte", "num_chave_cte_sub", "num_chave_cte_sub_anul", "num_chave_tom_cte_sub",
          "num_chave_tom_nfe_sub", "num_cpf_cnpj_doc_sub", "cod_modelo_doc_sub", "num_serie_doc_sub",
          "num_subserie_doc_sub", "num_doc_sub", "val_doc_sub", "dta_emi_doc_sub", "num_chave_cte_ref",
          "num_chave_cte_com", "num_chave_cte_anu", "dta_decla_cte_anu"})
        sql += std::string(", ct.") + c;
    // The issuer is a row of tab_empresa, whose column names differ from those of tab_pessoa
    // (num_cnpj, num_insc_estadual, nom_razao_social), so colunas_parte cannot serve it. A null
    // tax regime is read as '0'.
    sql += "\n, emi.num_empresa as num_empresa_emi, emi.num_cnpj as num_cnpj_emi, emi.num_insc_estadual as "
           "num_ie_emi, emi.num_rntrc as num_rntrc_emi, emi.nom_razao_social as nom_emitente, emi.nom_fantasia as "
           "nom_fantasia_emi, emi.num_telefone as num_fone_emi, emi.num_cep as num_cep_emi, emi.des_logradouro as "
           "des_logradouro_emi, emi.des_complemento as des_complemento_emi, emi.nom_bairro as nom_bairro_emi"
           ", COALESCE(emi.cod_regime_tributario,'0') as codigo_regime_tributario_emi, " +
           cidade_ibge("emi") +
           ", emi_cid.nom_cidade as nom_cidade_emi, emi_est.sgl_estado as sgl_uf_emi, emi_pai.cod_pais as "
           "cod_pais_emi, emi_pai.nom_pais as nom_pais_emi, emi.num_taf as num_taf_emi, emi.num_nre as num_nre_emi\n";
    // There is no table aliased ini or fim. Only their _cid, _est and _mun joins exist, which is
    // enough for cidade_ibge because it adds _mun by itself.
    sql += ", " + cidade_ibge("ini") +
           ", ini_cid.nom_cidade as nom_cidade_ini, ini_est.sgl_estado as sgl_uf_ini, ini_est.cod_estado as "
           "cod_uf_ini, " +
           cidade_ibge("fim") +
           ", fim_cid.nom_cidade as nom_cidade_fim, fim_est.sgl_estado as sgl_uf_fim, fim_est.cod_estado as "
           "cod_uf_fim\n";
    // The flag is taken from the state of origin, by route and by load. Different states with
    // ind_lotacao 'S' read ind_mdfe_lot_interes, and with any other value, null included,
    // ind_mdfe_fra_interes. Two cities of one state read the _intermu pair in the same way. A
    // freight within one city is 'N' whatever the state says.
    sql += ", CAST(CASE WHEN ini_cid.cod_estado <> fim_cid.cod_estado THEN CASE WHEN ct.ind_lotacao = 'S' THEN "
           "ini_est.ind_mdfe_lot_interes ELSE ini_est.ind_mdfe_fra_interes END WHEN ct.cod_cidade_origem <> "
           "ct.cod_cidade_destino THEN CASE WHEN ct.ind_lotacao = 'S' THEN ini_est.ind_mdfe_lot_intermu ELSE "
           "ini_est.ind_mdfe_fra_intermu END ELSE 'N' END as CHAR(1)) as ind_mdfe_obrigatorio\n";
    sql += ", cst.cod_cst, cst.des_cst, nop.num_cfop, nop.des_natureza_operacao as des_cfop, pro.des_item as "
           "des_produto, uni.sgl_unidade\n";
    // num_campo_serie is 1 when the issuer's state is also the state of origin, or when the
    // document model has no second series; otherwise it is 2. An issuer without a city makes the
    // first comparison unknown, so the second test decides alone.
    sql += ", mod.cod_modelo_doc_anexo_7 as num_modelo_doc, CAST(CASE WHEN emi_cid.cod_estado = ini_cid.cod_estado "
           "OR COALESCE(mod.num_serie_2, '') = '' THEN 1 ELSE 2 END as INTEGER) as num_campo_serie\n";
    // For the parties alias and suffix are the same word. The order of this list is the order of
    // their columns in the result.
    for (const parte& p : {parte{"tom", "tom"}, parte{"rem", "rem"}, parte{"des", "des"}, parte{"exp", "exp"},
                           parte{"rec", "rec"}})
        colunas_parte(sql, p);
    // Only the first entry spells out std::pair, since the element type is deduced from it and the
    // braces after it follow.
    for (const auto& [v, s] : {std::pair{"vei", "veic"}, {"re1", "re1"}, {"re2", "re2"}, {"re3", "re3"}})
        colunas_veiculo(sql, v, s);
    sql += ", por_emb.des_porto as des_porto_emb, por_tra.des_porto as des_porto_tra, por_des.des_porto as "
           "des_porto_des\n";
    // Subcontracted freight: every part must be there, or the database's || gives null.
    sql += ", (SELECT CAST('Frete a Pagar Terceiro: R$ ' || CAST(a.val_frete_terc_total as numeric(15,2)) || "
           "' Transporte subcontratado com : ' || frpe.nom_pessoa || ', proprietario do Veiculo Marca: ' || "
           "v1Mar.des_marca_veiculo || ' Placa: ' || v1.num_placa || ' UF - ' || v1Est.sgl_estado || ' Placa: ' || "
           "r1.num_placa || ' UF - ' || r1Est.sgl_estado || ' Placa: ' || r2.num_placa || ' UF - ' || "
           "r2Est.sgl_estado as varchar(255))"
           " FROM tab_tr_conhecimento_frete a"
           " INNER JOIN tab_tr_carregamento_cota b ON(b.seq_carregamento = a.seq_carregamento)"
           " LEFT JOIN tab_tr_veiculo v1 ON(v1.cod_veiculo = b.cod_veiculo)"
           " LEFT JOIN tab_cidade v1Cid ON(v1Cid.cod_cidade = v1.cod_cidade_licenciamento)"
           " LEFT JOIN tab_estado v1Est ON(v1Est.cod_estado = v1Cid.cod_estado)"
           " LEFT JOIN tab_tr_marca_veiculo v1Mar ON(v1Mar.cod_marca_veiculo = v1.cod_marca_veiculo)"
           " INNER JOIN tab_tr_frota fr ON(fr.cod_frota = v1.cod_frota)"
           " INNER JOIN tab_pessoa frPe ON(frPe.cod_pessoa = fr.cod_proprietario)"
           " LEFT JOIN tab_tr_veiculo r1 ON(r1.cod_veiculo = b.cod_reboque_1)"
           " LEFT JOIN tab_cidade r1Cid ON(r1Cid.cod_cidade = r1.cod_cidade_licenciamento)"
           " LEFT JOIN tab_estado r1Est ON(r1Est.cod_estado = r1Cid.cod_estado)"
           " LEFT JOIN tab_tr_veiculo r2 ON(r2.cod_veiculo = b.cod_reboque_2)"
           " LEFT JOIN tab_cidade r2Cid ON(r2Cid.cod_cidade = r2.cod_cidade_licenciamento)"
           " LEFT JOIN tab_estado r2Est ON(r2Est.cod_estado = r2Cid.cod_estado)"
           " WHERE a.seq_conhecimento = ct.seq_conhecimento AND fr.ind_propriedade <> 'P') as des_observacao_calc_mst\n";
    sql += ", ct.ind_status\n";

    // The inner joins say what a bill cannot be read without, here its issuer and its payer. If
    // such a row is missing the bill's own row drops out, and Pesquisa reports the bill as not
    // found. The other parties are left joins, so a bill without, say, an expeditor still comes
    // back.
    sql += "FROM tab_tr_conhecimento_frete ct\n"
           "INNER JOIN tab_empresa emi ON(emi.cod_empresa = ct.cod_empresa)\n"
           "INNER JOIN tab_pessoa tom ON(tom.cod_pessoa = ct.cod_tomador)\n"
           "LEFT JOIN tab_pessoa_cliente tom_cli ON(tom_cli.cod_pessoa = tom.cod_pessoa)\n"
           "LEFT JOIN tab_pessoa rem ON(rem.cod_pessoa = ct.cod_remetente)\n"
           "LEFT JOIN tab_pessoa_cliente rem_cli ON(rem_cli.cod_pessoa = rem.cod_pessoa)\n"
           "LEFT JOIN tab_pessoa des ON(des.cod_pessoa = ct.cod_destinatario)\n"
           "LEFT JOIN tab_pessoa_cliente des_cli ON(des_cli.cod_pessoa = des.cod_pessoa)\n"
           "LEFT JOIN tab_pessoa exp ON(exp.cod_pessoa = ct.cod_expeditor)\n"
           "LEFT JOIN tab_pessoa rec ON(rec.cod_pessoa = ct.cod_recebedor)\n"
           "LEFT JOIN tab_modelo_documento_fiscal mod ON(mod.cod_modelo_documento = ct.cod_modelo_documento)\n";
    // Has to follow the joins above, because each chain starts from the cod_cidade of one of these
    // six aliases.
    for (const char* x : {"emi", "tom", "rem", "des", "exp", "rec"})
        junta_lugar(sql, x);
    // Origin, destination and product are required, so these are inner joins; ind_mdfe_obrigatorio
    // and num_campo_serie compare the cities and states found here. No country is joined for
    // either end, and none is selected.
    sql += "INNER JOIN tab_cidade ini_cid ON(ini_cid.cod_cidade = ct.cod_cidade_origem)\n"
           "INNER JOIN tab_estado ini_est ON(ini_est.cod_estado = ini_cid.cod_estado)\n"
           "LEFT JOIN tab_municipio_ibge ini_mun ON(ini_mun.seq_municipio_ibge = ini_cid.seq_municipio_ibge)\n"
           "INNER JOIN tab_cidade fim_cid ON(fim_cid.cod_cidade = ct.cod_cidade_destino)\n"
           "INNER JOIN tab_estado fim_est ON(fim_est.cod_estado = fim_cid.cod_estado)\n"
           "LEFT JOIN tab_municipio_ibge fim_mun ON(fim_mun.seq_municipio_ibge = fim_cid.seq_municipio_ibge)\n"
           "LEFT JOIN tab_cst cst ON(cst.seq_cst = ct.seq_cst)\n"
           "INNER JOIN tab_item pro ON(pro.cod_item = ct.cod_item)\n"
           "LEFT JOIN tab_unidade uni ON(uni.cod_unidade = ct.cod_unidade)\n"
           "LEFT JOIN tab_natureza_operacao nop ON(nop.cod_natureza_operacao = ct.cod_natureza_operacao)\n";
    // Each of the four vehicle columns gets a full set of aliases of its own, so one table can be
    // joined four times without a clash. For re2 these are re2, re2_fro, re2_tip, re2_pro,
    // re2_pro_cid, re2_pro_est, re2_lic_cid and re2_lic_est. colunas_veiculo selects from these
    // names, so the two must change together.
    for (const auto& [v, coluna] : {std::pair{"vei", "cod_veiculo"}, {"re1", "cod_reboque_1"},
                                    {"re2", "cod_reboque_2"}, {"re3", "cod_reboque_3"}}) {
        const std::string V = v;
        sql += "LEFT JOIN tab_tr_veiculo " + V + " ON(" + V + ".cod_veiculo = ct." + coluna + ")\n";
        sql += "LEFT JOIN tab_tr_frota " + V + "_fro ON(" + V + "_fro.cod_frota = " + V + ".cod_frota)\n";
        sql += "LEFT JOIN tab_tr_tipo_veiculo " + V + "_tip ON(" + V + "_tip.cod_tipo_veiculo = " + V +
               ".cod_tipo_veiculo)\n";
        // The owner hangs on the fleet and not on the vehicle, so the fleet join has to come
        // first. A vehicle without a fleet gives null owner columns, cod_prop_veic among them.
        sql += "LEFT JOIN tab_pessoa " + V + "_pro ON(" + V + "_pro.cod_pessoa = " + V + "_fro.cod_proprietario)\n";
        sql += "LEFT JOIN tab_cidade " + V + "_pro_cid ON(" + V + "_pro_cid.cod_cidade = " + V + "_pro.cod_cidade)\n";
        sql += "LEFT JOIN tab_estado " + V + "_pro_est ON(" + V + "_pro_est.cod_estado = " + V +
               "_pro_cid.cod_estado)\n";
        // The licensing city belongs to the vehicle itself and is found even when no owner is.
        sql += "LEFT JOIN tab_cidade " + V + "_lic_cid ON(" + V + "_lic_cid.cod_cidade = " + V +
               ".cod_cidade_licenciamento)\n";
        sql += "LEFT JOIN tab_estado " + V + "_lic_est ON(" + V + "_lic_est.cod_estado = " + V +
               "_lic_cid.cod_estado)\n";
    }
    // The three ports are optional. The parameter must keep the name seq_conhecimento, as abre
    // binds it by that name in every query.
    sql += "LEFT JOIN tab_tr_porto por_emb ON(por_emb.cod_porto = ct.cod_porto_embarque)\n"
           "LEFT JOIN tab_tr_porto por_tra ON(por_tra.cod_porto = ct.cod_porto_transbordo)\n"
           "LEFT JOIN tab_tr_porto por_des ON(por_des.cod_porto = ct.cod_porto_destino)\n"
           "WHERE ct.seq_conhecimento = :seq_conhecimento";
    return sql;
}

// Reads more columns of the same row as sql_cte, by the same key and without joins, so it finds a
// row whenever the main query does.
const char* const sql_cte2 =
    "SELECT ct.ind_global, ct.des_global, ct.des_cpl_transporte, ct.des_cpl_servico, ct.des_obs_fisco, "
    "ct.nom_mun_calc_ini, ct.nom_mun_calc_fim, ct.val_tributos, ct.val_pis, ct.val_cofins, ct.val_ir, ct.val_inss, "
    "ct.val_csll, ct.des_servico_os, ct.qtd_carga_os\n"
    "FROM tab_tr_conhecimento_frete ct\nWHERE ct.seq_conhecimento = :seq_conhecimento";

// The rows with the highest ind_predominante come first, and within the same value seq_item
// decides. A missing packed quantity is read as 0 and a missing ind_perigoso as 'N'. Product and
// unit are inner joins, so an item needs both to be listed.
const char* const sql_carga =
    "SELECT a.cod_item, b.des_item, c.des_unidade, c.sgl_unidade, a.qtd_item, COALESCE(a.qtd_item_emb, 0) as "
    "qtd_item_emb, a.qtd_peso_bruto, a.qtd_peso_liquido, a.ind_predominante, COALESCE(b.ind_perigoso, 'N') as "
    "ind_perigoso, b.num_onu, b.nom_embarque, b.des_classe_risco, b.des_grupo_embalagem, b.des_ponto_fulgor\n"
    "FROM tab_tr_item_conhecimento a\nINNER JOIN tab_item b ON(b.cod_item = a.cod_item)\n"
    "INNER JOIN tab_unidade c ON(c.cod_unidade = a.cod_unidade)\nWHERE a.seq_conhecimento = :seq_conhecimento\n"
    "ORDER BY a.ind_predominante DESC, a.seq_item";

// des_tipo is a constant cast to the same type as in sql_nf, so one reader can tell the two kinds
// of note apart. num_nota must keep its name in both queries, because Pesquisa collects the
// numbers from both.
const char* const sql_nfe =
    "SELECT CAST('NF-e' as VARCHAR(20)) as des_tipo, a.num_chave, a.num_pin, a.num_nota, b.num_cnpj_cpf, "
    "a.cod_modelo_convenio, a.dta_entrega_prev, a.num_serie\n"
    "FROM tab_tr_nfe_conhecimento a\nINNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_emitente)\n"
    "WHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY a.seq_nota";

// Also selects the values, weights and order numbers that sql_nfe does not. The order by seq_nota
// sets the order in which the numbers appear in NumNotas.
const char* const sql_nf =
    "SELECT CAST('NF' as VARCHAR(20)) as des_tipo, a.cod_emitente, a.num_nota, a.num_serie, a.dta_emissao, "
    "b.num_cnpj_cpf, a.val_base_icms, a.val_icms, a.val_base_icms_st, a.val_icms_st, a.val_total_produto, "
    "a.val_total_nota, a.qtd_peso_bruto, a.cod_modelo_convenio, a.qtd_item, a.qtd_peso_liquido, a.num_cfop, "
    "a.dta_entrega_prev, a.num_romaneio, a.num_pedido, a.num_pin\n"
    "FROM tab_tr_nota_conhecimento a\nINNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_emitente)\n"
    "WHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY a.seq_nota";

// Codes 0 to 3 have the same texts as ind_tomador in sql_cte, but 4 is Emitente here and Outros
// there, and 5 exists only here. The two lists therefore cannot be shared. An unlisted code gives
// a null des_responsavel.
const char* const sql_seguro =
    "SELECT a.cod_seguradora, b.nom_pessoa as nom_seguradora, a.ind_responsavel, CAST(CASE a.ind_responsavel "
    "WHEN '0' THEN 'Remetente' WHEN '1' THEN 'Expedidor' WHEN '2' THEN 'Recebedor' WHEN '3' THEN 'Destinatário' "
    "WHEN '4' THEN 'Emitente' WHEN '5' THEN 'Tomador' END as VARCHAR(40)) as des_responsavel, a.num_apolice, "
    "a.num_averbacao, a.val_averbacao\n"
    "FROM tab_tr_seguro_conhecimento a\nINNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_seguradora)\n"
    "WHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY a.seq_seguro";

// tab_pessoa is joined twice, as b for the supplier and as c for cod_sacado, and the suffixes _for
// and _sac keep their two numbers apart. Both are inner joins, so a voucher is listed only if both
// people are found.
const char* const sql_vale_ped =
    "SELECT a.val_vale, a.num_comprovante, b.num_cnpj_cpf as num_cnpj_cpf_for, c.num_cnpj_cpf as num_cnpj_cpf_sac\n"
    "FROM tab_tr_vp_conhecimento a\nINNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_fornecedor)\n"
    "INNER JOIN tab_pessoa c ON(c.cod_pessoa = a.cod_sacado)\n"
    "WHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY a.seq_vale";

// Ordered by the person's name, not by a sequence as most of the other lists are.
const char* const sql_equipe =
    "SELECT a.cod_pessoa, b.nom_pessoa, b.num_cnpj_cpf, a.ind_tipo\n"
    "FROM tab_tr_equipe_conhecimento a\nINNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_pessoa)\n"
    "WHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY b.nom_pessoa";

// Sorting by the issuer's num_cnpj_cpf first keeps the documents of one issuer next to each other,
// so a reader can start a new group when that number changes. The state comes through the issuer's
// city by inner joins, so an issuer needs a city for its documents to appear.
const char* const sql_doc_ant =
    "SELECT b.num_cnpj_cpf, b.num_ie_rg, d.sgl_estado, b.nom_pessoa as nom_emitente, a.ind_tipo, a.num_chave, "
    "a.num_serie, a.num_subserie, a.num_documento, a.dta_emissao\n"
    "FROM tab_tr_doc_ant_conhecimento a\nINNER JOIN tab_pessoa b ON(b.cod_pessoa = a.cod_emitente)\n"
    "INNER JOIN tab_cidade c ON(c.cod_cidade = b.cod_cidade)\nINNER JOIN tab_estado d ON(d.cod_estado = c.cod_estado)\n"
    "WHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY b.num_cnpj_cpf, a.num_documento, a.num_chave";

// Needs no join, as the description and the numbers are on the document's own row.
const char* const sql_doc_outros =
    "SELECT a.ind_tipo, a.dta_emissao, a.des_documento, a.num_documento, a.num_serie, a.num_subserie, "
    "a.val_documento, a.dta_entrega_prev\n"
    "FROM tab_tr_doc_conhecimento a\nWHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY a.seq_doc";

const char* const sql_obs =
    "SELECT a.ind_tipo, a.des_campo, a.des_texto\n"
    "FROM tab_tr_obs_conhecimento a\nWHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY a.seq_obs";

// The name comes from the table of components and the value from the bill; an inner join ties
// them, so a component must exist in that table to be listed.
const char* const sql_componente =
    "SELECT b.des_componente, a.val_componente\n"
    "FROM tab_tr_comp_conhecimento a\nINNER JOIN tab_tr_componente b ON(b.cod_componente = a.cod_componente)\n"
    "WHERE a.seq_conhecimento = :seq_conhecimento\nORDER BY a.seq_componente";

// Serves any query whose only parameter is seq_conhecimento, GetInfoCTe's included. The Close
// comes first because the query objects are used again for one bill after another: opening a query
// that is already open would keep the rows of the bill before.
void abre(TFDQuery& q, int sequencia)
{
    q.Close();
    q.ParamByName("seq_conhecimento").AsInteger(sequencia);
    q.Open();
}

}  // namespace

std::string ApenasDigitos(std::string_view texto)
{
    return ExtraiNumeros(texto);
}

// Creates the query objects and gives them their texts, but opens none. Pesquisa calls it while
// QryCTe is still empty, so the questions to the database about its columns and version are not
// repeated for each bill.
void TCTeLib::PreparaQuerys()
{
    // Must come before the call of sql_cte, which chooses the columns by it.
    CamposPartilha = ExisteCampo("tab_tr_conhecimento_frete", "per_icms_partilha");
    // The list holds the addresses of the members, so the loop fills the members themselves and
    // not copies of them.
    for (auto* q : {&QryCTe, &QryCTe2, &QryCarga, &QryNFe, &QryNF, &QrySeguro, &QryValePed, &QryEquipe, &QryDocAnt,
                    &QryDocOutros, &QryObs, &QryComponente})
        *q = NovaQuery();
    // des_cnpj_cpf_aut_xml is read from the table from database version 18 on; with 17 the query
    // gives a null under that name.
    QryCTe->SQL.Text(sql_cte(CamposPartilha, ObtemVersaoBanco() >= 18));
    QryCTe2->SQL.Text(sql_cte2);
    QryCarga->SQL.Text(sql_carga);
    QryNFe->SQL.Text(sql_nfe);
    QryNF->SQL.Text(sql_nf);
    QrySeguro->SQL.Text(sql_seguro);
    QryValePed->SQL.Text(sql_vale_ped);
    QryEquipe->SQL.Text(sql_equipe);
    QryDocAnt->SQL.Text(sql_doc_ant);
    QryDocOutros->SQL.Text(sql_doc_outros);
    QryObs->SQL.Text(sql_obs);
    QryComponente->SQL.Text(sql_componente);
}

// Opens all the queries for one bill and leaves them open as the state that AjustaMsg and
// EnviaEmail read from. Each call replaces what the one before had loaded.
void TCTeLib::Pesquisa(int Sequencia)
{
    if (!QryCTe)
        PreparaQuerys();
    // The main query goes first, so an unknown sequence throws before the other eleven are
    // touched. They then keep what they held, so nothing should be read from them after this
    // exception.
    abre(*QryCTe, Sequencia);
    if (QryCTe->IsEmpty())
        throw std::runtime_error("Conhecimento de Sequência " + std::to_string(Sequencia) + " não encontrado");
    for (auto* q : {&QryCTe2, &QryCarga, &QryNFe, &QryNF, &QrySeguro, &QryValePed, &QryEquipe, &QryDocAnt,
                    &QryDocOutros, &QryObs, &QryComponente})
        abre(**q, Sequencia);
    // Joins the numbers of both kinds of note, NF-e first. With 101 and 102 in QryNFe and 7 in
    // QryNF the result is "101, 102, 7"; without notes it stays empty.
    NumNotas.clear();
    for (auto* q : {QryNFe.get(), QryNF.get()}) {
        for (q->First(); !q->Eof(); q->Next()) {
            if (!NumNotas.empty())
                NumNotas += ", ";
            NumNotas += q->FieldByName("num_nota").AsString();
        }
        // Goes back to the first row, as the loop has left the query at its end and a later reader
        // may start from the current row.
        q->First();
    }
}

// Works on a query of its own, so the bill opened by Pesquisa stays as it is. An unknown sequence
// gives back a default TInfoCTe and does not throw, unlike Pesquisa.
TInfoCTe TCTeLib::GetInfoCTe(int Sequencia)
{
    auto q = NovaQuery();
    q->SQL.Text(
        "SELECT seq_conhecimento, seq_carregamento, ind_status, dta_coleta, hra_coleta, cod_situacao_cte, "
        "des_situacao_cte, ind_emissao, num_chave_cte, num_protocolo_aut, num_protocolo_can, nom_usuario_aut, "
        "nom_usuario_can, dta_autorizacao, dta_cancelamento, xml_cte\n"
        "FROM tab_tr_conhecimento_frete\nWHERE seq_conhecimento = :seq_conhecimento");
    abre(*q, Sequencia);
    TInfoCTe info;
    if (q->IsEmpty())
        return info;
    // Hands back a reference to the field, so the caller picks the conversion. Each name asked for
    // below must be in the select list above.
    const auto f = [&](const char* nome) -> const runtime::db::field& { return q->FieldByName(nome); };
    info.Sequencia = f("seq_conhecimento").AsInteger();
    info.SeqCarregamento = f("seq_carregamento").AsInteger();
    info.Status = f("ind_status").AsString();
    info.DataCol = f("dta_coleta").AsDateTime();
    info.HoraCol = f("hra_coleta").AsString();
    // The code is read as text, so blanks are trimmed and an empty or non-numeric value becomes 0.
    info.CodSituacao = StrToIntDef(Trim(f("cod_situacao_cte").AsString()), 0);
    info.DesSituacao = f("des_situacao_cte").AsString();
    info.Chave = f("num_chave_cte").AsString();
    info.ProtAut = f("num_protocolo_aut").AsString();
    info.ProtCan = f("num_protocolo_can").AsString();
    info.DataAut = f("dta_autorizacao").AsDateTime();
    info.DataCan = f("dta_cancelamento").AsDateTime();
    info.UsuarioAut = f("nom_usuario_aut").AsString();
    info.UsuarioCan = f("nom_usuario_can").AsString();
    info.FormaEmissao = f("ind_emissao").AsString();
    info.Xml = f("xml_cte").AsString();
    return info;
}
