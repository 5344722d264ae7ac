-- Loaded after erp_transport.sql: two companies in SP and PR, the people of a bill, two document
-- models and three bills: 12 and 15 (model 57, 12 without a number yet) and 16 (model 67).
insert into tab_pais values (1058, 'Brasil');
update tab_estado set cod_pais = 1058, ind_mdfe_lot_interes = 'S', ind_mdfe_fra_interes = 'S',
  ind_mdfe_lot_intermu = 'N', ind_mdfe_fra_intermu = 'N';
insert into tab_municipio_ibge values (1, '35', '50308'), (2, '41', '06902');
update tab_cidade set seq_municipio_ibge = 1 where cod_cidade = 3550308;
update tab_cidade set seq_municipio_ibge = 2 where cod_cidade = 4106902;
update tab_empresa set num_empresa = cod_empresa, num_insc_estadual = '111222333444', num_rntrc = '12345678',
  num_telefone = '1133334444', num_cep = '01001-000', des_logradouro = 'Rua das Flores, 120',
  des_complemento = 'sala 2', nom_bairro = 'Centro', cod_regime_tributario = '3',
  num_taf = '123456789012', num_nre = '1234567890123456789012345';
insert into tab_pessoa (cod_pessoa, nom_pessoa, nom_fantasia, num_cnpj_cpf, num_ie_rg, num_telefone_1,
  des_email_1, num_cep, des_logradouro, des_complemento, nom_bairro, cod_cidade) values
  (10, 'Cliente Tomador Ltda', 'Tomador', '12345678000195', 'ISENTO', '4133335555', 'toma@example.com', '',
   'Avenida Brasil, 980 - fundos', '', 'Rebouças', 4106902),
  (11, 'Remetente SA', 'Remetente', '98765432000198', '9988776655', '1144445555', '', '89.010-100',
   'Rua Sete, 10', '', 'Brás', 3550308),
  (12, 'Destinatário Ltda', '', '11144477735', '', '', '', '80000-000', 'Rua XV, 1', '', 'Centro', 4106902),
  (13, 'Expedidor sem vírgula', '', '22333444000155', '', '', '', '', 'Rua Sem Numero', '', 'Centro', 3550308),
  (20, 'Emitente das notas', '', '55666777000188', '', '', '', '', 'Rua A, 1', '', 'Centro', 3550308);
insert into tab_pessoa_cliente values (10, 'S'), (11, 'N');
insert into tab_modelo_documento_fiscal values (1, '57', 41, 7, null), (2, '67', 10, 20, '2');
insert into tab_cst values (1, '000', 'Tributada integralmente');
insert into tab_item (cod_item, des_item) values (1, 'Soja em grãos');
insert into tab_unidade values (1, 'Quilograma', 'KG');
insert into tab_natureza_operacao values (1, 5353, 'Prestação de serviço de transporte');
insert into tab_tr_conhecimento_frete (seq_conhecimento, cod_empresa, num_conhecimento, num_serie, dta_emissao,
  hra_emissao, ind_modal, ind_tipo, ind_servico, ind_emissao, ind_tomador, ind_pagamento, cod_tomador,
  cod_remetente, cod_destinatario, cod_expeditor, cod_recebedor, cod_modelo_documento, cod_cidade_origem,
  cod_cidade_destino, seq_cst, cod_item, cod_unidade, cod_natureza_operacao, val_base_icms, per_icms, val_icms,
  val_servico, val_receber, dta_entrega_prev, hra_entrega_prev, ind_global, des_observacao, ind_status,
  cod_situacao_cte) values
  (12, 1, 0, '1', '2024-03-05', '14:30:00', '01', '0', '0', '1', '0', '0', 10, 11, 12, 0, 0, 1, 3550308,
   4106902, 1, 1, 1, 1, 1500, 12, 180, 1500, 1500, '2024-03-08', ' : ', 'N', 'Frágil', 'P', ''),
  (15, 1, 77, '1', '2024-03-05', 'xx', '02', '0', '0', '1', '4', '0', 10, 11, 12, 0, 0, 1, 3550308, 4106902,
   1, 1, 1, 1, 100, 12, 12, 100, 100, null, '10:15', 'S', '', 'A', '100'),
  (16, 1, 5, '1', '2024-03-05', '08:00:00', '01', '0', '6', '1', '0', '0', 10, 0, 0, 0, 0, 2, 3550308,
   3550308, 1, 1, 1, 1, 200, 12, 24, 200, 200, '2024-03-06', '', '', '', 'P', '');
update tab_tr_conhecimento_frete set des_servico_os = 'Fretamento eventual', qtd_carga_os = 1
  where seq_conhecimento = 16;
insert into tab_tr_item_conhecimento (seq_conhecimento, seq_item, cod_item, cod_unidade, qtd_item, qtd_peso_bruto,
  qtd_peso_liquido, ind_predominante) values (12, 1, 1, 1, 3, 1250.556, 1200, 'S'), (15, 1, 1, 1, 3, 10, 9, 'S');
insert into tab_tr_nfe_conhecimento (seq_conhecimento, seq_nota, cod_emitente, num_chave, num_nota) values
  (12, 1, 20, '35240355666777000188550010000001231000000126', 123),
  (15, 1, 20, '35240355666777000188550010000001231000000126', 123),
  (16, 1, 20, '35240355666777000188550010000001231000000126', 123);
insert into tab_tr_obs_conhecimento values (12, 1, 'C', 'Pedido', 'P-991'), (12, 2, 'F', 'Lei', 'Art. 3');
insert into tab_conhecimento_proprio values (1, 12, 0);
insert into tab_titulo_receber values (1, 12, 0, 'A'), (2, 12, 0, 'B');
