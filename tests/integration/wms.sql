-- The WMS as the integration sees it: the four master-data views (plain views over the WMS's
-- own tables, so they take the integration's inserts and updates), the document tables and the
-- two sequences, with the indexes the WMS keeps on what the integration searches.
-- Created in a UTF8 database.

create sequence gen_wms_entrada;
create sequence gen_wms_pedidos;

-- Items, one row per item and company.
create table tb_wms_item (
  cod_item varchar(20) not null,
  desc_tecnica varchar(100),
  referencia varchar(20),
  um varchar(5),
  peso numeric(10, 5),
  qtde_emb numeric(17, 4),
  contr_validade varchar(1),
  contr_serie varchar(1),
  contr_lote varchar(1),
  situacao varchar(1),
  cubagem numeric(10, 6),
  qtde_lastro numeric(5),
  lastro numeric(5),
  qtde_palete numeric(5),
  inspecao varchar(1),
  perc_tol_mais numeric(3),
  perc_tol_menos numeric(3),
  sep_qtde_variavel varchar(1),
  dias_validade numeric(5),
  empresa varchar(5) not null,
  constraint uk_wms_item unique (cod_item, empresa)
);
create index ix_wms_item_empresa on tb_wms_item (empresa);

create view v_wms_item as
  select cod_item, desc_tecnica, referencia, um, peso, qtde_emb, contr_validade, contr_serie,
         contr_lote, situacao, cubagem, qtde_lastro, lastro, qtde_palete, inspecao,
         perc_tol_mais, perc_tol_menos, sep_qtde_variavel, dias_validade, empresa
  from tb_wms_item;

-- Carriers, one row per carrier and company.
create table tb_wms_transportadora (
  cod_transp varchar(20) not null,
  descricao varchar(100),
  cnpj varchar(20),
  inscr_est varchar(20),
  endereco varchar(100),
  bairro varchar(40),
  cidade varchar(50),
  uf varchar(2),
  cep varchar(10),
  empresa varchar(5) not null,
  constraint uk_wms_transportadora unique (cod_transp, empresa)
);

create view v_wms_transportadoras as
  select cod_transp, descricao, cnpj, inscr_est, endereco, bairro, cidade, uf, cep, empresa
  from tb_wms_transportadora;

-- Bar codes: an item may keep several codes in a company.
create table tb_wms_codbarras (
  cod_item varchar(20) not null,
  tipo numeric(1),
  cod_barra varchar(50),
  qtde_unid_emb numeric(17, 4),
  empresa varchar(5) not null
);
create index ix_wms_codbarras on tb_wms_codbarras (cod_item, empresa, cod_barra);

create view v_wms_codbarras as
  select cod_item, tipo, cod_barra, qtde_unid_emb, empresa
  from tb_wms_codbarras;

-- Stock balances, one row per item, company, warehouse and distribution centre.
create table tb_wms_estoque (
  cod_item varchar(20) not null,
  lote varchar(50),
  qtde numeric(14, 7),
  tp_est numeric(1),
  custo numeric(10, 4),
  empresa varchar(5) not null,
  cd varchar(5) not null,
  cod_almox varchar(15) not null,
  constraint uk_wms_estoque unique (cod_item, empresa, cod_almox, cd)
);

create view v_wms_estoque as
  select cod_item, lote, qtde, tp_est, custo, empresa, cd, cod_almox
  from tb_wms_estoque;

-- Goods receipts: one row per receipt line; a line may be held more than once.
create table tb_wms_entrada (
  entrada_id varchar(50) not null,
  seq_nota_entrada integer not null,
  nrodoc varchar(10),
  serie varchar(5),
  linha varchar(5) not null,
  cod_forn varchar(30),
  desc_forn varchar(50),
  lote varchar(50),
  cod_item varchar(20) not null,
  qtde numeric(17, 4),
  qtde_exec numeric(17, 4),
  qtde_mov numeric(17, 4),
  placa varchar(20),
  tpdoc varchar(1),
  status varchar(2),
  dthr timestamp,
  autrec_id varchar(20),
  empresa varchar(5),
  cd varchar(5),
  cod_almox varchar(15)
);
create index ix_wms_entrada_nota on tb_wms_entrada (seq_nota_entrada, linha, cod_item);
create index ix_wms_entrada_dthr on tb_wms_entrada (dthr);

-- Exit orders: one row per pre-sale line; a line may be held more than once.
create table tb_wms_pedidos (
  saida_id varchar(20) not null,
  num_carga varchar(20),
  nrodoc varchar(10) not null,
  num_item varchar(5) not null,
  cod_item varchar(20) not null,
  qtde_exec numeric(17, 4),
  tpdoc varchar(1),
  tpdoc_cli varchar(5),
  status varchar(2),
  dthr timestamp,
  autsai_id varchar(20),
  pedido_id varchar(20),
  empresa varchar(5),
  cd varchar(5),
  cod_almox varchar(5),
  dt_emissao timestamp,
  dt_entrega timestamp,
  cod_cliente varchar(10),
  desc_cliente varchar(100),
  cnpj varchar(20),
  endereco varchar(100),
  bairro varchar(50),
  cidade varchar(50),
  uf varchar(2),
  cep varchar(10),
  obs varchar(2000),
  cod_transp varchar(20),
  placa varchar(20),
  qtde numeric(17, 4),
  prioridade numeric(3),
  descr_compl varchar(100),
  tipo_pedido varchar(10),
  obs_item varchar(100),
  shelf_life numeric(5),
  lote varchar(50)
);
create index ix_wms_pedidos_nrodoc on tb_wms_pedidos ((cast(nrodoc as integer)));
create index ix_wms_pedidos_emissao on tb_wms_pedidos (dt_emissao);

-- Inventory counts: one row per item of an inventory.
create table tb_wms_inventario (
  num_inventario numeric(10) not null,
  cod_item varchar(20) not null,
  lote varchar(50),
  qtde_erp numeric(17, 4),
  qtde_wms numeric(17, 4),
  status numeric(1),
  custo numeric(17, 4),
  data timestamp,
  data_alteracao timestamp,
  empresa varchar(5),
  cd varchar(5),
  cod_almox varchar(15)
);
create index ix_wms_inventario on tb_wms_inventario ((cast(num_inventario as integer)), cod_item);

-- Movements made in the WMS; transfers ("TRA") wait at status '0' for the integration.
create table tb_wms_movimentacoes (
  id integer primary key generated by default as identity,
  tipo varchar(3) not null,
  status varchar(1) not null default '0',
  dthr timestamp not null,
  cod_item varchar(20) not null,
  qtde numeric(17, 4) not null,
  empresa varchar(5) not null,
  cod_almox_orig varchar(15),
  cod_almox_dest varchar(15),
  usuario varchar(100)
);
create index ix_wms_movimentacoes_pendentes on tb_wms_movimentacoes (status, tipo, dthr);
