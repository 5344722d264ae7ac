-- The Torvik ERP as the integration sees it: the tables, the sequence and the stock-balance
-- function its statements use, with the indexes an installation keeps on the queue tables.
-- No foreign keys: the jobs must cope with rows whose unit, city or company is missing.
-- Created in a LATIN1 database; this file is UTF-8.

-- Companies and their parameters (parameter 291 = 'S': the WMS serves the company).
create table tab_empresa (
  cod_empresa integer primary key
);

create table tab_parametro_empresa (
  cod_parametro integer not null,
  cod_empresa integer not null,
  val_parametro varchar(250),
  primary key (cod_parametro, cod_empresa)
);

-- Places.
create table tab_estado (
  cod_estado integer primary key,
  sgl_estado varchar(2) not null
);

create table tab_cidade (
  cod_cidade integer primary key,
  nom_cidade varchar(60) not null,
  cod_estado integer
);

-- Persons: customers, suppliers and carriers; the registry keeps their codes as text.
create table tab_pessoa (
  cod_pessoa varchar(20) primary key,
  nom_pessoa varchar(150) not null,
  num_cnpj_cpf varchar(20),
  num_ie_rg varchar(20),
  des_logradouro varchar(150),
  des_complemento varchar(150),
  nom_bairro varchar(60),
  num_cep varchar(10),
  cod_cidade integer,
  ind_transportadora varchar(1)
);

-- Items.
create table tab_unidade (
  cod_unidade integer primary key,
  sgl_unidade varchar(10) not null,
  num_fator_conversao numeric(17, 4)
);

create table tab_subgrupo_item (
  cod_subgrupo_item integer primary key,
  des_subgrupo_item varchar(60) not null
);

create table tab_item (
  cod_item integer primary key,
  des_item varchar(150) not null,
  cod_unidade integer,
  cod_subgrupo_item integer,
  qtd_peso_bruto numeric(15, 5),
  cod_barra varchar(60)
);

create table tab_item_empresa (
  cod_item integer not null,
  cod_empresa integer not null,
  ind_item_ativo varchar(1),
  ind_controlado_wms varchar(1),
  val_custo_unitario numeric(17, 4),
  primary key (cod_item, cod_empresa)
);

-- Warehouses, stock movements and the balance function.
create table tab_almoxarifado (
  cod_almoxarifado integer primary key,
  cod_empresa integer not null,
  ind_controla_wms varchar(1),
  ind_desativado varchar(1)
);
create index ix_almoxarifado_empresa on tab_almoxarifado (cod_empresa);

create table tab_tipo_movimento_estoque (
  cod_tipo_movimento integer primary key,
  ind_tipo_movimento varchar(1) not null  -- 'E' entry, 'S' exit
);

create table tab_movimento_estoque (
  seq_movimento_estoque serial primary key,
  cod_item integer not null,
  cod_empresa integer not null,
  cod_almoxarifado integer not null,
  dta_movimento date not null,
  qtd_movimento_estoque numeric(17, 5) not null,
  cod_tipo_movimento integer not null
);
create index ix_movimento_estoque_saldo
  on tab_movimento_estoque (cod_item, cod_empresa, cod_almoxarifado, dta_movimento);

-- Balance of an item in a warehouse on a day: entries less exits dated up to that day.
create function sp_obtem_saldo_item_qtde(p_cod_empresa integer, p_cod_item integer,
                                         p_cod_almoxarifado integer, p_data date,
                                         p_ind_reservado varchar)
  returns numeric
  language sql stable
as $$
  select coalesce(sum(m.qtd_movimento_estoque *
                      case when t.ind_tipo_movimento = 'E' then 1 else -1 end), 0)
  from tab_movimento_estoque m
  join tab_tipo_movimento_estoque t on t.cod_tipo_movimento = m.cod_tipo_movimento
  where m.cod_empresa = p_cod_empresa
    and m.cod_item = p_cod_item
    and m.cod_almoxarifado = p_cod_almoxarifado
    and m.dta_movimento <= p_data
$$;

-- Queues of changes for the WMS.
create table tab_wms_item (
  seq_wms_item serial primary key,
  cod_item integer not null,
  cod_empresa integer not null,
  dta_registro timestamp not null default localtimestamp
);
create index ix_wms_item_empresa_registro on tab_wms_item (cod_empresa, dta_registro);
create index ix_wms_item_item on tab_wms_item (cod_item, cod_empresa);

create table tab_wms_item_cod_barra (
  seq_wms_item_cod_barra serial primary key,
  cod_item integer not null,
  dta_registro timestamp not null default localtimestamp
);
create index ix_wms_item_cod_barra_item on tab_wms_item_cod_barra (cod_item);
create index ix_wms_item_cod_barra_registro on tab_wms_item_cod_barra (dta_registro);

create table tmp_wms_mov_estoque (
  seq_wms_mov_estoque serial primary key,
  cod_item integer not null,
  cod_almoxarifado integer not null,
  dta_registro timestamp not null default localtimestamp
);
create index ix_wms_mov_estoque_item on tmp_wms_mov_estoque (cod_item, cod_almoxarifado);
create index ix_wms_mov_estoque_registro on tmp_wms_mov_estoque (dta_registro);

-- Goods receipts released for the WMS.
create table tab_wms_entrada (
  seq_wms_entrada integer primary key,
  ind_status_wms varchar(5),
  dta_cadastro date not null,
  ind_tipo_nota varchar(1),
  cod_pessoa varchar(20) not null,
  cod_pessoa_transportadora varchar(20),
  des_placa_wms varchar(20),
  cod_empresa integer not null,
  dta_atualizacao timestamp
);
create index ix_wms_entrada_cadastro on tab_wms_entrada (dta_cadastro);

create table tab_wms_item_entrada (
  seq_wms_entrada integer not null,
  seq_wms_item integer not null,
  cod_item integer not null,
  qtd_enviar_wms numeric(17, 4) not null,
  seq_pedido integer,
  seq_nota integer,
  cod_almoxarifado integer,
  qtd_wms numeric(17, 4),
  qtd_diferenca numeric(17, 4),
  primary key (seq_wms_entrada, seq_wms_item)
);

-- Pre-sales and their follow-up for the WMS.
create table tab_natureza_operacao (
  cod_natureza_operacao integer primary key,
  ind_gera_estoque varchar(1)
);

create table tab_pre_venda (
  seq_pre_venda integer primary key,
  ind_status varchar(2) not null,
  dta_emissao date not null,
  cod_pessoa_cliente varchar(20) not null,
  cod_empresa integer not null,
  des_observacao varchar(2000)
);
create index ix_pre_venda_emissao on tab_pre_venda (dta_emissao);

create table tab_item_pre_venda (
  seq_pre_venda integer not null,
  seq_item integer not null,
  seq_item_wms integer,
  cod_item integer not null,
  cod_natureza_operacao integer,
  cod_unidade_venda integer,
  cod_almoxarifado integer,
  qtd_item_convertido numeric(17, 4),
  des_observacao varchar(250),
  primary key (seq_pre_venda, seq_item)
);

create table tab_wms_pre_venda (
  seq_pre_venda integer primary key,
  ind_status_wms varchar(5),
  ind_finalizado_processo varchar(1),
  ind_cancelado varchar(1),
  dta_cadastro date not null default current_date,
  dta_atualizacao timestamp
);
create index ix_wms_pre_venda_cadastro on tab_wms_pre_venda (dta_cadastro);

create table tab_wms_item_pre_venda (
  seq_pre_venda integer not null,
  seq_item integer,
  cod_item integer not null,
  qtd_wms numeric(17, 4),
  qtd_diferenca numeric(17, 4)
);
create index ix_wms_item_pre_venda on tab_wms_item_pre_venda (seq_pre_venda, seq_item);

-- Warehouse transfers written from the WMS's movements.
create sequence gen_transf_almoxarifado;

create table tab_transferencia_almoxarifado (
  seq_transferencia integer primary key,
  ind_tipo_transferencia varchar(1) not null,
  cod_almoxarifado_origem integer not null,
  cod_almoxarifado_destino integer not null,
  dta_transferencia date not null,
  num_documento varchar(10),
  cod_empresa integer not null,
  nom_usuario varchar(60)
);

create table tab_transf_almox_item (
  seq_transferencia integer not null,
  cod_item integer not null,
  qtd_movimento numeric(17, 5) not null
);
create index ix_transf_almox_item on tab_transf_almox_item (seq_transferencia);

-- Stock inventories.
create table tab_inventario_estoque (
  seq_inventario integer primary key,
  ind_status_wms varchar(1),
  dta_inventario date not null,
  cod_empresa integer not null,
  cod_almoxarifado integer not null
);
create index ix_inventario_status on tab_inventario_estoque (ind_status_wms);

create table tab_contagem_inventario (
  seq_inventario integer not null,
  cod_item integer not null,
  qtd_saldo_sistema numeric(17, 4),
  val_custo_medio numeric(17, 4),
  qtd_contagem_1 numeric(17, 4),
  qtd_contagem_aceita numeric(17, 4),
  qtd_wms numeric(17, 4),
  primary key (seq_inventario, cod_item)
);

-- What the integration records of its failed runs.
create table tab_wms_log (
  des_log text,
  dta_log timestamp,
  ind_tipo_log varchar(1),
  des_processo_log varchar(60)
);
create index ix_wms_log_data on tab_wms_log (dta_log);
