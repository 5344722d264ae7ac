-- Loaded after erp_transport.sql and erp_cte_bills.sql: what transmission, cancellation and
-- voiding write.
alter table tab_tr_conhecimento_frete add column ind_ambiente varchar(1), add column des_motivo_can varchar(255);
alter table tab_tr_carregamento_cota add column dta_coleta date, add column hra_coleta varchar(5);
create table tab_tr_inutilizacao_numeracao (
  seq_inutilizacao integer primary key,
  cod_empresa integer,
  num_ano integer,
  num_modelo integer,
  num_serie integer,
  num_inicio integer,
  num_fim integer,
  des_justificativa varchar(255),
  num_protocolo varchar(20),
  nom_usuario varchar(60)
);
-- What undoing a loading touches.
alter table tab_tr_carregamento_cota add column if not exists seq_desp_com_vend integer,
  add column if not exists seq_titulo_pedagio integer, add column if not exists seq_lr_servico integer,
  add column if not exists seq_lr_debito_icms integer, add column if not exists seq_lr_despesa_icms integer,
  add column if not exists cod_reboque_3 integer, add column if not exists ind_status varchar(1);
alter table tab_titulo_receber add column if not exists seq_carregamento integer;
alter table tab_tr_veiculo add column if not exists ind_status varchar(2);
create table tab_outras_despesas (seq_despesa integer primary key);
create table tab_resultado (seq_lancamento integer primary key);
create table tab_tr_nfe_carregamento (seq_carregamento integer, seq_nota integer);
-- The own freight bill's children.
create table if not exists tab_conhecimento_prop_nota (seq_registro integer, seq_conhecimento integer);
create table if not exists tab_conhecimento_prop_parcela (seq_parcela integer, seq_conhecimento integer);
create table if not exists tab_aj_doc_fiscal (seq_nota integer, ind_tipo varchar(2));
create table if not exists tab_mens_nf_rel (seq_mens_nf_rel integer, seq_nota integer, ind_tipo varchar(2));
-- The own freight bill mirror, refreshed after every status change.
create sequence if not exists gen_conhecimento_proprio start 40;
alter table tab_tr_conhecimento_frete add column if not exists num_subserie varchar(3),
  add column if not exists cod_mensagem integer, add column if not exists val_bc_uf_fim numeric(15,2),
  add column if not exists cod_tributacao_pis integer, add column if not exists cod_tributacao_cofins integer,
  add column if not exists cod_tributacao_ir integer, add column if not exists cod_tributacao_inss integer,
  add column if not exists cod_tributacao_csll integer;
alter table tab_cst add column if not exists ind_isenta varchar(1), add column if not exists ind_nao_tributada varchar(1),
  add column if not exists ind_outras varchar(1);
alter table tab_modelo_documento_fiscal add column if not exists cod_empresa integer,
  add column if not exists ind_permite_produto varchar(1);
alter table tab_tr_nfe_conhecimento add column if not exists dta_emissao date,
  add column if not exists val_total_nota numeric(15,2);
alter table tab_tr_veiculo add column if not exists num_ano_modelo integer;
alter table tab_titulo_receber add column if not exists dta_vencimento date,
  add column if not exists val_original numeric(15,2);
create table if not exists tab_pessoa_sacado_empresa (cod_pessoa integer, cod_empresa integer, cod_tipo_cobranca integer);
alter table tab_conhecimento_proprio alter column num_conhecimento type varchar(20),
  add column cod_empresa integer, add column dta_emissao date, add column cod_pessoa_destinatario integer,
  add column cod_pessoa_remetente integer, add column seq_modal integer, add column cod_modelo_documento integer,
  add column cod_natureza_operacao integer, add column ind_tipo_frete varchar(1), add column des_marca_modelo varchar(30),
  add column des_especie_volume varchar(120), add column num_placa_veiculo1 varchar(10),
  add column num_placa_veiculo2 varchar(10), add column num_placa_veiculo3 varchar(10), add column uf_veiculo1 varchar(2),
  add column uf_veiculo2 varchar(2), add column uf_veiculo3 varchar(2), add column val_outros numeric(15,4),
  add column val_frete numeric(15,4), add column val_seguro numeric(15,4), add column val_base_icms numeric(15,4),
  add column val_icms numeric(15,4), add column val_icms_nao_tributado numeric(15,4), add column val_icms_outros numeric(15,4),
  add column per_aliquota_icms numeric(7,4), add column val_frete_peso_volume numeric(15,4), add column val_sec_cat numeric(15,4),
  add column val_despacho numeric(15,4), add column val_pedagio numeric(15,4), add column val_total_frete numeric(15,4),
  add column val_base_st numeric(15,4), add column val_icms_st numeric(15,4), add column des_observacao text,
  add column cod_tipo_cobranca integer, add column ind_status varchar(1), add column dta_cancelamento timestamp,
  add column des_motivo_cancelamento varchar(255), add column num_chave_nfe varchar(44),
  add column cod_tributacao_pis integer, add column cod_tributacao_cofins integer, add column val_pis numeric(15,4),
  add column val_cofins numeric(15,4), add column ind_nat_frete varchar(1), add column per_aliquota_icms_st numeric(7,4),
  add column ind_finalidade varchar(1), add column num_serie varchar(3), add column num_sub_serie varchar(3),
  add column per_icms_partilha numeric(7,4), add column val_bc_uf_fim numeric(15,4), add column per_icms_uf_fim numeric(7,4),
  add column val_icms_uf_ini numeric(15,4), add column val_icms_uf_fim numeric(15,4), add column per_icms_fcp numeric(7,4),
  add column val_icms_fcp numeric(15,4), add column val_dif_aliquota numeric(15,4), add column ind_gerar_darf varchar(1),
  add column ind_status_cte varchar(1), add column cod_situacao_cte varchar(3), add column des_situacao_cte varchar(255),
  add column ind_global varchar(1), add column des_global varchar(255), add column des_cpl_transporte varchar(255),
  add column des_cpl_servico varchar(255), add column des_obs_fisco varchar(255), add column nom_mun_calc_ini varchar(60),
  add column nom_mun_calc_fim varchar(60), add column val_tributos numeric(15,4), add column cod_tributacao_ir integer,
  add column cod_tributacao_inss integer, add column cod_tributacao_csll integer, add column val_ir numeric(15,4),
  add column val_inss numeric(15,4), add column val_csll numeric(15,4), add column des_servico_os varchar(255),
  add column qtd_carga_os numeric(15,4);
alter table tab_conhecimento_prop_parcela add column num_parcela integer, add column dta_vencimento date,
  add column val_juros numeric(15,4), add column val_parcela numeric(15,4);
alter table tab_conhecimento_prop_nota add column num_nota integer, add column dta_emissao date,
  add column num_serie varchar(3), add column cod_modelo_documento integer, add column val_total_nota numeric(15,4);
alter table tab_mens_nf_rel add column cod_mensagem integer, add column des_mensagem text;
-- Models the bills' invoices resolve to in the mirror: the smallest of the company's that
-- allow products.
insert into tab_modelo_documento_fiscal (cod_modelo_documento, cod_modelo_doc_anexo_7, cod_empresa,
  ind_permite_produto) values (3, '55', 1, 'S'), (4, '55', 1, 'S'), (5, '55', 2, 'S'), (6, '01', 1, 'N');
update tab_tr_nfe_conhecimento set cod_modelo_convenio = '55';
-- What every ERP window reads to check the connection when it opens.
create table if not exists tab_parametro_sistema (cod_parametro integer primary key, val_parametro varchar(250));
insert into tab_parametro_sistema values (1, '') on conflict do nothing;
