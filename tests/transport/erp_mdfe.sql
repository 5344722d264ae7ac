-- The manifests: tab_mdfe and its children (layout 3.00 tables included), and what their
-- queries read beside them. Loaded after erp_transport.sql; the masters the freight bills share
-- are made here only when that file has not made them, and gain the columns the manifests read.
-- Created in a LATIN1 database; this file is UTF-8.
set client_min_messages = warning;

alter table tab_estado add column if not exists cod_pais integer;
alter table tab_cidade add column if not exists seq_municipio_ibge integer;
alter table tab_empresa
  add column if not exists num_empresa integer,
  add column if not exists num_insc_estadual varchar(20),
  add column if not exists num_rntrc varchar(20),
  add column if not exists num_telefone varchar(20),
  add column if not exists des_email varchar(100),
  add column if not exists num_cep varchar(10),
  add column if not exists des_logradouro varchar(150),
  add column if not exists des_complemento varchar(60),
  add column if not exists nom_bairro varchar(60);

create table if not exists tab_pais (cod_pais integer primary key, nom_pais varchar(60));
create table if not exists tab_municipio_ibge (
  seq_municipio_ibge integer primary key, cod_uf varchar(2), cod_municipio varchar(5));
create table if not exists tab_pessoa (cod_pessoa integer primary key);
alter table tab_pessoa
  add column if not exists nom_pessoa varchar(150),
  add column if not exists num_cnpj_cpf varchar(18),
  add column if not exists num_ie_rg varchar(20),
  add column if not exists cod_cidade integer,
  add column if not exists ind_natureza varchar(1);
create table if not exists tab_modelo_documento_fiscal (cod_modelo_documento integer primary key);
alter table tab_modelo_documento_fiscal
  add column if not exists cod_modelo_doc_anexo_7 varchar(2),
  add column if not exists des_modelo_documento varchar(60),
  add column if not exists ind_numeracao_automatica varchar(1),
  add column if not exists num_serie varchar(3),
  add column if not exists num_inicial_doc_fiscal integer;
create table if not exists tab_tr_tipo_veiculo (
  cod_tipo_veiculo integer primary key, ind_tipo_veiculo varchar(2), des_tipo_veiculo varchar(60));
create table if not exists tab_tr_frota (
  cod_frota integer primary key, ind_propriedade varchar(1), cod_proprietario integer, num_rntrc varchar(20));
create table if not exists tab_tr_veiculo (cod_veiculo integer primary key);
alter table tab_tr_veiculo
  add column if not exists num_placa varchar(10),
  add column if not exists nom_veiculo varchar(60),
  add column if not exists num_renavam varchar(20),
  add column if not exists qtd_tara numeric(15,3),
  add column if not exists qtd_capacidade_peso numeric(15,3),
  add column if not exists qtd_capacidade_volume numeric(15,3),
  add column if not exists ind_tipo_rodado varchar(2),
  add column if not exists ind_tipo_carroceria varchar(2),
  add column if not exists ind_tipo_embarcacao varchar(2),
  add column if not exists cod_frota integer,
  add column if not exists cod_tipo_veiculo integer,
  add column if not exists cod_cidade_licenciamento integer;
create table if not exists tab_tr_porto (cod_porto integer primary key);
alter table tab_tr_porto add column if not exists cod_mt varchar(10);
create table if not exists tab_tr_carregamento_cota (seq_carregamento integer primary key);
alter table tab_tr_carregamento_cota add column if not exists seq_contrato integer;
create table if not exists tab_tr_conhecimento_frete (seq_conhecimento integer primary key);
alter table tab_tr_conhecimento_frete
  add column if not exists seq_carregamento integer,
  add column if not exists cod_empresa integer,
  add column if not exists ind_status varchar(1),
  add column if not exists cod_modelo_documento integer,
  add column if not exists num_chave_cte varchar(44),
  add column if not exists num_conhecimento integer,
  add column if not exists num_serie varchar(3),
  add column if not exists num_subserie varchar(3),
  add column if not exists dta_emissao date,
  add column if not exists hra_emissao varchar(8),
  add column if not exists val_total_carga numeric(15,2),
  add column if not exists val_receber numeric(15,2),
  add column if not exists seg_cod_barra varchar(36);
create table if not exists tab_titulo_receber (seq_titulo integer primary key);
alter table tab_titulo_receber
  add column if not exists dta_vencimento date,
  add column if not exists num_parcela integer,
  add column if not exists val_original numeric(15,2);

create table tab_tr_contrato_frete (seq_contrato integer primary key, num_contrato varchar(20));
create table tab_tr_item_contrato (
  seq_contrato integer not null, seq_item integer not null, val_frete numeric(15,2),
  primary key (seq_contrato, seq_item));

create table tab_nota_fiscal_entrada (
  seq_nota integer primary key, cod_empresa integer, num_nota varchar(10), cod_modelo_documento integer,
  cod_pessoa_fornecedor integer, num_chave_nfe varchar(44), num_serie varchar(3), dta_emissao date,
  val_total_nota numeric(15,2), seg_cod_barra varchar(36));
create table tab_nota_fiscal_saida (
  seq_nota integer primary key, cod_empresa integer, num_nota_fiscal varchar(10), cod_modelo_documento integer,
  num_chave_nfe varchar(44), dta_emissao date, val_total_nota numeric(15,2), seg_cod_barra varchar(36));

create table tab_mdfe (
  seq_mdfe integer primary key,
  cod_empresa integer not null,
  ind_status varchar(1),
  ind_modal varchar(2),
  num_mdfe integer,
  num_serie varchar(3),
  dta_emissao date,
  hra_emissao varchar(8),
  cod_modelo_documento integer,
  cod_estado_ini integer,
  cod_estado_fim integer,
  dta_inicio date,
  hra_inicio varchar(8),
  val_carga numeric(15,2),
  ind_peso varchar(2),
  qtd_peso_bruto numeric(15,4),
  des_lacres varchar(255),
  des_obs_fisco varchar(2000),
  des_obs_compl varchar(5000),
  num_ciot varchar(12),
  cod_veiculo integer,
  cod_reboque_1 integer,
  cod_reboque_2 integer,
  cod_reboque_3 integer,
  cod_agendamento varchar(16),
  cod_agencia_navegacao integer,
  cod_porto_embarque integer,
  cod_porto_destino integer,
  cod_porto_transbordo integer,
  ind_ambiente varchar(1),
  ind_emissao varchar(1),
  num_chave_mdfe varchar(44),
  xml_mdfe text,
  num_protocolo_aut varchar(20),
  num_protocolo_enc varchar(20),
  num_protocolo_can varchar(20),
  nom_usuario_aut varchar(60),
  nom_usuario_enc varchar(60),
  nom_usuario_can varchar(60),
  dta_autorizacao timestamp,
  dta_encerramento timestamp,
  dta_cancelamento timestamp,
  cod_situacao_mdfe varchar(10),
  des_situacao_mdfe varchar(255),
  des_cnpj_cpf_aut_xml varchar(255),
  cod_cidade_enc integer,
  des_motivo_enc varchar(255),
  cat_comb_veicular varchar(2),
  qr_cod_mdfe varchar(1000),
  qtd_cte integer,
  qtd_ct integer,
  qtd_nfe integer,
  qtd_nf integer,
  qtd_mdfe integer,
  ind_tipo_navegacao varchar(1),
  ind_tipo_transportador varchar(3)
);
create table tab_mdfe_ct (
  seq_mdfe integer not null, seq_conhecimento integer not null, cod_cidade_desc integer,
  ind_reentrega varchar(1), primary key (seq_mdfe, seq_conhecimento));
create table tab_mdfe_nfe (
  seq_mdfe integer not null, seq_nota integer not null, cod_cidade_desc integer, ind_reentrega varchar(1),
  primary key (seq_mdfe, seq_nota));
create table tab_mdfe_nfs (
  seq_mdfe integer not null, seq_nota integer not null, cod_cidade_desc integer, ind_reentrega varchar(1),
  primary key (seq_mdfe, seq_nota));
create table tab_mdfe_nfe_avulsa (
  seq_mdfe integer not null, num_nota integer not null, num_serie integer, num_chave varchar(44),
  num_cnpj varchar(18), cod_cidade_desc integer, seg_cod_barra varchar(36), ind_reentrega varchar(1),
  primary key (seq_mdfe, num_nota));
create table tab_mdfe_mdf (
  seq_mdfe integer not null, seq_mdfe_transp integer not null, cod_cidade_desc integer,
  ind_reentrega varchar(1), primary key (seq_mdfe, seq_mdfe_transp));
create table tab_mdfe_mun_car (
  seq_mdfe integer not null, cod_cidade integer not null, num_ordem integer, primary key (seq_mdfe, cod_cidade));
create table tab_mdfe_percurso (
  seq_mdfe integer not null, cod_estado integer not null, num_ordem integer, primary key (seq_mdfe, cod_estado));
create table tab_mdfe_condutor (
  seq_mdfe integer not null, cod_condutor integer not null, num_ordem integer,
  primary key (seq_mdfe, cod_condutor));
create table tab_mdfe_vp (
  seq_mdfe integer not null, num_comprovante varchar(20) not null, cod_fornecedor integer, cod_sacado integer,
  des_vale_pedagio varchar(2), val_vp numeric(15,2));
create table tab_mdfe_ciot (seq_mdfe integer not null, num_ciot varchar(12), cod_pessoa_ciot integer);
create table tab_mdfe_contratante (seq_mdfe integer not null, cod_contratante integer);
create table tab_mdfe_peri (
  seq_mdfe integer not null, ind_tipo_doc varchar(3), seq_doc_origem integer, num_onu varchar(4),
  nom_produto_embarque varchar(150), des_classe_risco varchar(40), des_grupo_embalagem varchar(6),
  des_qtd_total_prod varchar(20), des_qtd_tipo_volume varchar(60));
create table tab_mdfe_seg (
  seq_seg integer primary key, seq_mdfe integer not null, ind_resp_seg varchar(1), cod_resp_seg integer,
  cod_seguradora integer, num_apolice varchar(20), num_averbacao varchar(40));
create table tab_mdfe_carga (
  seq_mdfe integer not null, cod_item integer, des_item varchar(120), cod_barra varchar(14),
  cod_ncm varchar(8), ind_tipo_carga integer, ind_predominante varchar(1), num_cep_carrega integer,
  num_cep_descarrega integer);
create table tab_mdfe_pagamento (
  seq_mdfe integer not null, cod_tomador integer not null, ind_tipo_pagamento varchar(1),
  cod_tipo_componente integer, des_obs_componente varchar(60), val_componente numeric(15,2),
  seq_titulo_receber integer, num_chave_pix varchar(60), ind_alto_desempenho varchar(1),
  num_cnpjipef varchar(14), num_contrato_mdfe varchar(20), val_contrato_global_mdfe numeric(15,2));

-- A road manifest of company 1, São Paulo to Curitiba, with its tractor and driver.
insert into tab_pais values (1058, 'Brasil') on conflict do nothing;
update tab_estado set cod_pais = 1058;
insert into tab_municipio_ibge values (3550308, '35', '50308'), (4106902, '41', '06902') on conflict do nothing;
update tab_cidade set seq_municipio_ibge = cod_cidade;
update tab_empresa set num_insc_estadual = '110042490114', num_rntrc = '12345678', num_cep = '01310-100',
  des_logradouro = 'Avenida Paulista, 1000', nom_bairro = 'Bela Vista', des_email = 'mdfe@paulista.com.br';
insert into tab_modelo_documento_fiscal (cod_modelo_documento, cod_modelo_doc_anexo_7, des_modelo_documento,
                                         ind_numeracao_automatica, num_serie, num_inicial_doc_fiscal)
values (58, '58', 'Manifesto eletrônico', 'S', '1', 41) on conflict do nothing;
insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, num_ie_rg)
values (500, 'João Condutor', '52998224725', null),
       (501, 'Proprietário Terceiro', '98765432000198', '123456'),
       (502, 'Seguradora Nacional de Transportes de Cargas SA', '33444555000166', null),
       (503, 'Tomador do Frete Ltda', '22333444000155', null),
       (504, 'Fornecedor do Vale', '55666777000144', null)
on conflict do nothing;
insert into tab_tr_frota (cod_frota, ind_propriedade, cod_proprietario, num_rntrc)
values (1, 'P', null, null), (2, 'T', 501, '87654321') on conflict do nothing;
insert into tab_tr_veiculo (cod_veiculo, num_placa, nom_veiculo, num_renavam, qtd_tara, qtd_capacidade_peso,
                            qtd_capacidade_volume, ind_tipo_rodado, ind_tipo_carroceria, ind_tipo_embarcacao,
                            cod_frota, cod_cidade_licenciamento)
values (10, 'ABC1D23', 'Cavalo', '12345678901', 8000, 30000, 90, '03', '02', null, 1, 3550308),
       (11, 'XYZ9K87', 'Carreta', '10987654321', 7000, 28000, 80, '00', '02', null, 2, 4106902)
on conflict do nothing;
insert into tab_mdfe (seq_mdfe, cod_empresa, ind_status, ind_modal, num_mdfe, num_serie, dta_emissao, hra_emissao,
                      cod_modelo_documento, cod_estado_ini, cod_estado_fim, val_carga, ind_peso, qtd_peso_bruto,
                      des_lacres, cod_veiculo, qtd_cte, qtd_ct, qtd_nfe, qtd_nf, qtd_mdfe, ind_tipo_transportador)
values (12, 1, 'P', '01', 0, '1', '2024-03-10', '14:30:00', 58, 35, 41, 1500.50, '01', 1250.5,
        'L1;L2', 10, 0, 0, 0, 0, 0, 'TAC');
insert into tab_mdfe_mun_car values (12, 3550308, 1);
insert into tab_mdfe_percurso values (12, 35, 1), (12, 41, 2);
insert into tab_mdfe_condutor values (12, 500, 1);

-- The cancellation's reason.
alter table tab_mdfe add column if not exists des_motivo_can varchar(255);
