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
