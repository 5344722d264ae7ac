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
