-- The ERP tables of the alerts: the subscriptions, the screen alerts with their sequence, the
-- recipients, and what the alert texts read.
create table tab_parametro_empresa (
  cod_parametro integer not null,
  cod_empresa integer not null,
  val_parametro varchar(255),
  primary key (cod_parametro, cod_empresa)
);

create table tab_parametro_sistema (
  cod_parametro integer primary key,
  val_parametro varchar(255)
);

create table tab_empresa (
  cod_empresa integer primary key,
  nom_razao_social varchar(100) not null,
  ind_ativo varchar(1) not null default 'S'
);

create table tab_alerta_evento (
  cod_evento integer not null,
  cod_empresa integer not null,
  ind_alvo varchar(1) not null,
  cod_alvo integer not null,
  ind_alerta varchar(2),
  dta_ultimo timestamp,
  dta_proximo timestamp,
  primary key (cod_evento, cod_empresa, ind_alvo, cod_alvo)
);

create sequence gen_alerta;

create table tab_alerta (
  seq_alerta integer primary key,
  cod_evento integer not null,
  des_evento varchar(100),
  dta_alerta timestamp not null,
  des_alerta text,
  ind_lido varchar(1) not null,
  dta_lido timestamp,
  cod_usuario integer not null,
  cod_modulo integer
);
create index tab_alerta_usuario on tab_alerta (cod_usuario, ind_lido);

create table tab_centro_custo (
  cod_centro_custo integer primary key,
  cod_empresa integer not null
);

create table tab_pessoa (
  cod_pessoa integer primary key,
  nom_pessoa varchar(150) not null,
  num_cnpj_cpf varchar(20),
  cod_departamento integer,
  cod_centro_custo integer,
  ind_motorista varchar(1) default 'N',
  ind_pessoa_ativa varchar(1) default 'S',
  dta_validade_cnh date,
  dta_validade_mopp date,
  dta_validade_aso date,
  dta_validade_paz date,
  dta_validade_n20 date,
  dta_validade_cap date
);

create table tab_usuario (
  cod_usuario integer primary key,
  nom_email varchar(100),
  ind_bloqueado varchar(1) not null default 'N',
  cod_pessoa integer
);

create table tab_titulo_pagar (
  seq_titulo integer primary key,
  cod_empresa integer not null,
  num_titulo varchar(20),
  val_original numeric(15,2),
  cod_pessoa_favorecido integer not null,
  ind_status varchar(1) not null,
  dta_vencimento date not null
);
create index tab_titulo_pagar_vencimento on tab_titulo_pagar (cod_empresa, ind_status, dta_vencimento);

create table tab_titulo_receber (
  seq_titulo integer primary key,
  cod_empresa integer not null,
  num_titulo varchar(20),
  val_original numeric(15,2),
  cod_pessoa_sacado integer not null,
  ind_status varchar(1) not null,
  dta_vencimento date not null
);
create index tab_titulo_receber_vencimento on tab_titulo_receber (cod_empresa, ind_status, dta_vencimento);

create table tab_tr_modelo_veiculo (
  cod_modelo_veiculo integer primary key,
  des_modelo_veiculo varchar(60)
);

create table tab_tr_marca_veiculo (
  cod_marca_veiculo integer primary key,
  des_marca_veiculo varchar(60)
);

create table tab_tr_veiculo (
  cod_veiculo integer primary key,
  num_placa varchar(10) not null,
  cod_centro_custo integer,
  cod_modelo_veiculo integer,
  cod_marca_veiculo integer,
  ind_status varchar(2)
);

create table tab_tipo_documento (
  cod_tipo_documento integer primary key,
  des_tipo_documento varchar(60)
);

create table tab_tr_documento_veiculo (
  seq_documento integer primary key,
  cod_veiculo integer not null,
  cod_tipo_documento integer not null,
  dta_vencimento date
);

create table tab_tr_os_veiculo (
  seq_os integer primary key,
  cod_veiculo integer not null,
  cod_empresa integer not null,
  ind_status varchar(1) not null,
  dta_inicio timestamp
);

create table tab_item (
  cod_item integer primary key,
  des_item varchar(100)
);

create table tab_tr_contrato_frete (
  seq_contrato integer primary key,
  num_contrato varchar(20),
  cod_empresa integer not null,
  cod_cliente integer not null
);

create table tab_tr_item_contrato (
  seq_item integer primary key,
  seq_contrato integer not null,
  cod_item integer not null
);

create table tab_tr_cota_contrato (
  seq_cota integer primary key,
  seq_item integer not null,
  num_cota integer,
  qtd_item numeric(15,3),
  dta_inicio_prev date,
  dta_fim_prev date
);

create table tab_tr_carregamento_cota (
  seq_carregamento integer primary key,
  seq_cota integer not null,
  qtd_item numeric(15,3),
  ind_status varchar(1)
);
create index tab_tr_carregamento_cota_cota on tab_tr_carregamento_cota (seq_cota, ind_status);

create table tab_almoxarifado (
  cod_almoxarifado integer primary key,
  des_almoxarifado varchar(60)
);

create table tab_tipo_movimento_estoque (
  cod_tipo_movimento integer primary key,
  ind_tipo_movimento varchar(2) not null
);

create table tab_item_empresa (
  cod_item integer not null,
  cod_empresa integer not null,
  qtd_estoque_minimo numeric(15,3),
  primary key (cod_item, cod_empresa)
);

create table tab_movimento_estoque (
  seq_movimento integer primary key,
  cod_empresa integer not null,
  cod_item integer not null,
  cod_almoxarifado integer not null,
  cod_tipo_movimento integer not null,
  qtd_movimento_estoque numeric(15,3),
  dta_movimento timestamp not null
);
create index tab_movimento_estoque_item on tab_movimento_estoque (cod_item, cod_almoxarifado, cod_empresa);
create index tab_movimento_estoque_data on tab_movimento_estoque (cod_empresa, dta_movimento);
