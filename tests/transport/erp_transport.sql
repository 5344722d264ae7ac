-- The Torvik ERP as the transport units read it: companies with their places, parameters and
-- certificates. Later transport tests add the freight-bill and manifest tables here.
-- Created in a LATIN1 database; this file is UTF-8.

create table tab_estado (
  cod_estado integer primary key,
  sgl_estado varchar(2) not null
);

create table tab_cidade (
  cod_cidade integer primary key,
  nom_cidade varchar(60) not null,
  cod_estado integer
);

create table tab_empresa (
  cod_empresa integer primary key,
  num_cnpj varchar(18),
  nom_razao_social varchar(150),
  nom_fantasia varchar(150),
  cod_cidade integer,
  ind_grava_xml_cte varchar(1),
  num_certificado varchar(100),
  dta_certificado timestamp
);

create table tab_parametro_empresa (
  cod_parametro integer not null,
  cod_empresa integer not null,
  val_parametro varchar(250),
  primary key (cod_parametro, cod_empresa)
);

-- PFX files imported by the user: compressed, Base64-encoded and ciphered, as its password.
create table tab_certificado (
  seq_certificado integer primary key,
  cod_empresa integer not null,
  des_senha varchar(200),
  certificado text
);

insert into tab_estado values (35, 'SP'), (41, 'PR');
insert into tab_cidade values (3550308, 'São Paulo', 35), (4106902, 'Curitiba', 41);
insert into tab_empresa (cod_empresa, num_cnpj, nom_razao_social, nom_fantasia, cod_cidade,
                         ind_grava_xml_cte)
values (1, '11222333000181', 'Transportes Paulista Ltda', 'Paulista', 3550308, 'S'),
       (2, '44555666000172', 'Transportes Curitiba Ltda', 'Curitiba', 4106902, 'N');

-- The freight bill and what its queries read: places with their IBGE codes, people, the
-- issuer's address and registrations, document models, the transport masters, the bill and its
-- eleven child tables, and the rows a number reaches (own freight bill, receivables).
alter table tab_estado
  add column cod_pais integer,
  add column ind_mdfe_lot_interes varchar(1),
  add column ind_mdfe_fra_interes varchar(1),
  add column ind_mdfe_lot_intermu varchar(1),
  add column ind_mdfe_fra_intermu varchar(1);
alter table tab_cidade add column seq_municipio_ibge integer;
alter table tab_empresa
  add column num_empresa integer,
  add column num_insc_estadual varchar(20),
  add column num_rntrc varchar(20),
  add column num_telefone varchar(20),
  add column num_cep varchar(10),
  add column des_logradouro varchar(150),
  add column des_complemento varchar(60),
  add column nom_bairro varchar(60),
  add column cod_regime_tributario varchar(1),
  add column num_taf varchar(20),
  add column num_nre varchar(30);

create table tab_pais (
  cod_pais integer primary key,
  nom_pais varchar(60)
);

create table tab_municipio_ibge (
  seq_municipio_ibge integer primary key,
  cod_uf varchar(2),
  cod_municipio varchar(5)
);

create table tab_pessoa (
  cod_pessoa integer primary key,
  nom_pessoa varchar(150),
  nom_fantasia varchar(150),
  num_cnpj_cpf varchar(18),
  num_ie_rg varchar(20),
  num_insc_suframa varchar(20),
  num_telefone_1 varchar(20),
  des_email_1 varchar(100),
  des_email_2 varchar(100),
  des_email_carregamento varchar(100),
  num_cep varchar(10),
  des_logradouro varchar(150),
  des_complemento varchar(60),
  nom_bairro varchar(60),
  cod_cidade integer,
  num_taf varchar(20),
  num_nre varchar(30)
);

create table tab_pessoa_cliente (
  cod_pessoa integer primary key,
  ind_contribuinte_icms varchar(1)
);

create table tab_inscricao_st_empresa (
  cod_empresa integer not null,
  cod_estado integer not null,
  num_inscricao_st varchar(20),
  primary key (cod_empresa, cod_estado)
);

create table tab_modelo_documento_fiscal (
  cod_modelo_documento integer primary key,
  cod_modelo_doc_anexo_7 varchar(2),
  num_inicial_doc_fiscal integer,
  num_inicial_doc_fiscal_2 integer,
  num_serie_2 varchar(3)
);

create table tab_cst (
  seq_cst integer primary key,
  cod_cst varchar(3),
  des_cst varchar(100)
);

create table tab_unidade (
  cod_unidade integer primary key,
  des_unidade varchar(60),
  sgl_unidade varchar(6)
);

create table tab_item (
  cod_item integer primary key,
  des_item varchar(120),
  ind_perigoso varchar(1),
  num_onu varchar(10),
  nom_embarque varchar(150),
  des_classe_risco varchar(40),
  des_grupo_embalagem varchar(10),
  des_ponto_fulgor varchar(10)
);

create table tab_natureza_operacao (
  cod_natureza_operacao integer primary key,
  num_cfop integer,
  des_natureza_operacao varchar(60)
);

create table tab_tr_tipo_veiculo (
  cod_tipo_veiculo integer primary key,
  ind_tipo_veiculo varchar(2),
  des_tipo_veiculo varchar(60)
);

create table tab_tr_marca_veiculo (
  cod_marca_veiculo integer primary key,
  des_marca_veiculo varchar(60)
);

create table tab_tr_frota (
  cod_frota integer primary key,
  ind_propriedade varchar(1),
  cod_proprietario integer,
  num_rntrc varchar(20)
);

create table tab_tr_veiculo (
  cod_veiculo integer primary key,
  num_placa varchar(10),
  nom_veiculo varchar(60),
  num_renavam varchar(20),
  qtd_tara numeric(15,3),
  qtd_capacidade_peso numeric(15,3),
  qtd_capacidade_volume numeric(15,3),
  ind_tipo_rodado varchar(2),
  ind_tipo_carroceria varchar(2),
  ind_tipo_veiculo varchar(1),
  cod_frota integer,
  cod_tipo_veiculo integer,
  cod_cidade_licenciamento integer,
  cod_marca_veiculo integer
);

create table tab_tr_carregamento_cota (
  seq_carregamento integer primary key,
  cod_veiculo integer,
  cod_reboque_1 integer,
  cod_reboque_2 integer
);

create table tab_tr_porto (
  cod_porto integer primary key,
  des_porto varchar(60)
);

create table tab_tr_conhecimento_frete (
  seq_conhecimento integer primary key,
  seq_carregamento integer,
  cod_empresa integer,
  num_conhecimento integer,
  num_serie varchar(3),
  dta_emissao date,
  hra_emissao varchar(8),
  ind_modal varchar(2),
  ind_tipo varchar(1),
  ind_servico varchar(1),
  ind_emissao varchar(1),
  ind_tomador varchar(1),
  ind_pagamento varchar(1),
  cod_tomador integer,
  cod_remetente integer,
  cod_destinatario integer,
  cod_expeditor integer,
  cod_recebedor integer,
  cod_modelo_documento integer,
  cod_cidade_origem integer,
  cod_cidade_destino integer,
  seq_cst integer,
  cod_item integer,
  cod_unidade integer,
  cod_natureza_operacao integer,
  qtd_item numeric(15,4),
  qtd_peso_bruto numeric(15,4),
  qtd_peso_liquido numeric(15,4),
  qtd_item_nf numeric(15,4),
  qtd_peso_bruto_nf numeric(15,4),
  qtd_peso_liquido_nf numeric(15,4),
  ind_unidade_preco varchar(4),
  per_reducao_bc numeric(15,4),
  val_base_icms numeric(15,2),
  per_icms numeric(15,4),
  val_icms numeric(15,2),
  ind_modalidade_icms varchar(3),
  val_base_icms_st numeric(15,2),
  per_icms_st numeric(15,4),
  val_icms_st numeric(15,2),
  per_taxa_adicional numeric(15,4),
  val_taxa_adicional numeric(15,2),
  per_incentivo numeric(15,4),
  val_incentivo numeric(15,2),
  val_pedagio_total numeric(15,2),
  val_taxa_descarga numeric(15,2),
  val_total_carga numeric(15,2),
  val_total_notas numeric(15,2),
  per_afrmm numeric(15,4),
  val_afrmm numeric(15,2),
  val_frete_unitario numeric(15,4),
  val_frete numeric(15,2),
  val_servico numeric(15,2),
  val_receber numeric(15,2),
  val_frete_terc_total numeric(15,2),
  per_icms_partilha numeric(15,4),
  per_icms_uf_fim numeric(15,4),
  val_dif_aliquota_icms numeric(15,2),
  val_icms_uf_ini numeric(15,2),
  val_icms_uf_fim numeric(15,2),
  per_icms_fcp numeric(15,4),
  val_icms_fcp numeric(15,2),
  des_cnpj_cpf_aut_xml varchar(255),
  ind_lotacao varchar(1),
  ind_retira varchar(1),
  des_retirada varchar(160),
  dta_entrega date,
  dta_entrega_prev date,
  hra_entrega_prev varchar(8),
  nom_usuario_aut varchar(60),
  nom_usuario_can varchar(60),
  cod_veiculo integer,
  cod_reboque_1 integer,
  cod_reboque_2 integer,
  cod_reboque_3 integer,
  cod_porto_embarque integer,
  cod_porto_transbordo integer,
  cod_porto_destino integer,
  des_lacres varchar(255),
  ind_direcao varchar(1),
  ind_navegacao varchar(1),
  num_reserva varchar(10),
  num_ciot varchar(12),
  des_observacao varchar(2000),
  des_carac_carga varchar(60),
  des_emissor_dacte varchar(60),
  num_chave_cte varchar(44),
  dta_autorizacao timestamp,
  num_protocolo_aut varchar(20),
  dta_cancelamento timestamp,
  num_protocolo_can varchar(20),
  qr_cod_cte varchar(1000),
  num_chave_cte_sub varchar(44),
  num_chave_cte_sub_anul varchar(44),
  num_chave_tom_cte_sub varchar(44),
  num_chave_tom_nfe_sub varchar(44),
  num_cpf_cnpj_doc_sub varchar(18),
  cod_modelo_doc_sub varchar(2),
  num_serie_doc_sub varchar(3),
  num_subserie_doc_sub varchar(3),
  num_doc_sub varchar(9),
  val_doc_sub numeric(15,2),
  dta_emi_doc_sub date,
  num_chave_cte_ref varchar(44),
  num_chave_cte_com varchar(44),
  num_chave_cte_anu varchar(44),
  dta_decla_cte_anu date,
  ind_status varchar(1),
  dta_coleta date,
  hra_coleta varchar(5),
  cod_situacao_cte varchar(10),
  des_situacao_cte varchar(255),
  xml_cte text,
  ind_global varchar(1),
  des_global varchar(256),
  des_cpl_transporte varchar(15),
  des_cpl_servico varchar(30),
  des_obs_fisco varchar(2000),
  nom_mun_calc_ini varchar(40),
  nom_mun_calc_fim varchar(40),
  val_tributos numeric(15,2),
  val_pis numeric(15,2),
  val_cofins numeric(15,2),
  val_ir numeric(15,2),
  val_inss numeric(15,2),
  val_csll numeric(15,2),
  des_servico_os varchar(120),
  qtd_carga_os numeric(15,4)
);

create table tab_tr_item_conhecimento (
  seq_conhecimento integer not null,
  seq_item integer not null,
  cod_item integer,
  cod_unidade integer,
  qtd_item numeric(15,4),
  qtd_item_emb numeric(15,4),
  qtd_peso_bruto numeric(15,4),
  qtd_peso_liquido numeric(15,4),
  ind_predominante varchar(1),
  primary key (seq_conhecimento, seq_item)
);

create table tab_tr_nfe_conhecimento (
  seq_conhecimento integer not null,
  seq_nota integer not null,
  cod_emitente integer,
  num_chave varchar(44),
  num_pin varchar(10),
  num_nota integer,
  cod_modelo_convenio varchar(2),
  dta_entrega_prev date,
  num_serie varchar(3),
  primary key (seq_conhecimento, seq_nota)
);

create table tab_tr_nota_conhecimento (
  seq_conhecimento integer not null,
  seq_nota integer not null,
  cod_emitente integer,
  num_nota integer,
  num_serie varchar(3),
  dta_emissao date,
  val_base_icms numeric(15,2),
  val_icms numeric(15,2),
  val_base_icms_st numeric(15,2),
  val_icms_st numeric(15,2),
  val_total_produto numeric(15,2),
  val_total_nota numeric(15,2),
  qtd_peso_bruto numeric(15,4),
  cod_modelo_convenio varchar(2),
  qtd_item numeric(15,4),
  qtd_peso_liquido numeric(15,4),
  num_cfop integer,
  dta_entrega_prev date,
  num_romaneio varchar(20),
  num_pedido varchar(20),
  num_pin varchar(10),
  primary key (seq_conhecimento, seq_nota)
);

create table tab_tr_seguro_conhecimento (
  seq_conhecimento integer not null,
  seq_seguro integer not null,
  cod_seguradora integer,
  ind_responsavel varchar(1),
  num_apolice varchar(40),
  num_averbacao varchar(60),
  val_averbacao numeric(15,2),
  primary key (seq_conhecimento, seq_seguro)
);

create table tab_tr_vp_conhecimento (
  seq_conhecimento integer not null,
  seq_vale integer not null,
  cod_fornecedor integer,
  cod_sacado integer,
  val_vale numeric(15,2),
  num_comprovante varchar(20),
  primary key (seq_conhecimento, seq_vale)
);

create table tab_tr_equipe_conhecimento (
  seq_conhecimento integer not null,
  cod_pessoa integer not null,
  ind_tipo varchar(2),
  primary key (seq_conhecimento, cod_pessoa)
);

create table tab_tr_doc_ant_conhecimento (
  seq_conhecimento integer not null,
  seq_doc integer not null,
  cod_emitente integer,
  ind_tipo varchar(2),
  num_chave varchar(44),
  num_serie varchar(3),
  num_subserie varchar(2),
  num_documento varchar(20),
  dta_emissao date,
  primary key (seq_conhecimento, seq_doc)
);

create table tab_tr_doc_conhecimento (
  seq_conhecimento integer not null,
  seq_doc integer not null,
  ind_tipo varchar(2),
  dta_emissao date,
  des_documento varchar(100),
  num_documento varchar(20),
  num_serie varchar(3),
  num_subserie varchar(3),
  val_documento numeric(15,2),
  dta_entrega_prev date,
  primary key (seq_conhecimento, seq_doc)
);

create table tab_tr_obs_conhecimento (
  seq_conhecimento integer not null,
  seq_obs integer not null,
  ind_tipo varchar(1),
  des_campo varchar(20),
  des_texto varchar(160),
  primary key (seq_conhecimento, seq_obs)
);

create table tab_tr_componente (
  cod_componente integer primary key,
  des_componente varchar(15)
);

create table tab_tr_comp_conhecimento (
  seq_conhecimento integer not null,
  seq_componente integer not null,
  cod_componente integer,
  val_componente numeric(15,2),
  primary key (seq_conhecimento, seq_componente)
);

create table tab_conhecimento_proprio (
  seq_conhecimento integer primary key,
  seq_conhecimento_tr integer,
  num_conhecimento integer
);

create table tab_titulo_receber (
  seq_titulo integer primary key,
  seq_conhecimento integer,
  num_titulo integer,
  ind_status varchar(1)
);
