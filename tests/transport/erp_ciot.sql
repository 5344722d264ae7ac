-- Quiet about what erp_transport.sql already made.
set client_min_messages = warning;

-- The CIOT library's tables, loaded after erp_transport.sql: the trip documents, their invoices,
-- items and crews, vehicles and fleets, settlements and tab_tr_ciot. A table or column that
-- erp_transport.sql already has is kept as it is. Created in a LATIN1 database; this file is UTF-8.

create table if not exists tab_cidade (cod_cidade integer primary key);
alter table tab_cidade
  add column if not exists seq_municipio_ibge integer;

create table if not exists tab_municipio_ibge (seq_municipio_ibge integer primary key);
alter table tab_municipio_ibge
  add column if not exists cod_uf varchar(2),
  add column if not exists cod_municipio varchar(5);

create table if not exists tab_empresa (cod_empresa integer primary key);
alter table tab_empresa
  add column if not exists num_cnpj varchar(18),
  add column if not exists nom_razao_social varchar(150),
  add column if not exists cod_cidade integer,
  add column if not exists cod_empresa_matriz integer,
  add column if not exists num_rntrc varchar(20),
  add column if not exists nom_bairro varchar(60),
  add column if not exists des_logradouro varchar(150),
  add column if not exists des_complemento varchar(60),
  add column if not exists num_cep varchar(10),
  add column if not exists des_email varchar(100),
  add column if not exists num_telefone varchar(20),
  add column if not exists num_fax varchar(20);

create table if not exists tab_pessoa (cod_pessoa integer primary key);
alter table tab_pessoa
  add column if not exists nom_pessoa varchar(150),
  add column if not exists num_cnpj_cpf varchar(18),
  add column if not exists nom_bairro varchar(60),
  add column if not exists des_logradouro varchar(150),
  add column if not exists des_complemento varchar(60),
  add column if not exists num_cep varchar(10),
  add column if not exists cod_cidade integer,
  add column if not exists des_email_1 varchar(100),
  add column if not exists num_telefone_1 varchar(20),
  add column if not exists num_telefone_2 varchar(20),
  add column if not exists num_telefone_3 varchar(20),
  add column if not exists cod_banco varchar(5),
  add column if not exists num_agencia varchar(10),
  add column if not exists num_conta varchar(20);

create table if not exists tab_pessoa_fisica (cod_pessoa integer primary key);
alter table tab_pessoa_fisica
  add column if not exists num_habilitacao varchar(20),
  add column if not exists dta_nascimento date,
  add column if not exists nom_mae varchar(150);

create table if not exists tab_ncm (seq_ncm integer primary key);
alter table tab_ncm
  add column if not exists cod_ncm varchar(10);

create table if not exists tab_item (cod_item integer primary key);
alter table tab_item
  add column if not exists des_item varchar(120),
  add column if not exists seq_ncm integer;

create table if not exists tab_unidade (cod_unidade integer primary key);
alter table tab_unidade
  add column if not exists sgl_unidade varchar(6);

create table if not exists tab_tr_frota (cod_frota integer primary key);
alter table tab_tr_frota
  add column if not exists cod_empresa integer,
  add column if not exists cod_proprietario integer,
  add column if not exists num_rntrc varchar(20),
  add column if not exists ind_propriedade varchar(1);

create table if not exists tab_tr_marca_veiculo (cod_marca_veiculo integer primary key);
alter table tab_tr_marca_veiculo
  add column if not exists des_marca_veiculo varchar(60);

create table if not exists tab_tr_modelo_veiculo (cod_modelo_veiculo integer primary key);
alter table tab_tr_modelo_veiculo
  add column if not exists des_modelo_veiculo varchar(60);

create table if not exists tab_cor (cod_cor integer primary key);
alter table tab_cor
  add column if not exists des_cor varchar(40);

create table if not exists tab_tr_veiculo (cod_veiculo integer primary key);
alter table tab_tr_veiculo
  add column if not exists num_placa varchar(8),
  add column if not exists num_renavam varchar(20),
  add column if not exists num_chassi varchar(30),
  add column if not exists cod_proprietario integer,
  add column if not exists num_eixos integer,
  add column if not exists cod_cidade_licenciamento integer,
  add column if not exists cod_marca_veiculo integer,
  add column if not exists cod_modelo_veiculo integer,
  add column if not exists num_ano_fabricacao integer,
  add column if not exists num_ano_modelo integer,
  add column if not exists cod_cor integer,
  add column if not exists qtd_tara numeric(15,3),
  add column if not exists qtd_capacidade_peso numeric(15,3),
  add column if not exists qtd_capacidade_volume numeric(15,3),
  add column if not exists ind_tipo_carroceria varchar(2),
  add column if not exists ind_tipo_rodado varchar(2),
  add column if not exists cod_frota integer,
  add column if not exists ind_tipo_veiculo varchar(2),
  add column if not exists cod_condutor integer;

-- The loading order and the freight bill carry the same trip columns, and each has its own
-- invoices, items and crew.
create table if not exists tab_tr_carregamento_cota (seq_carregamento integer primary key);
alter table tab_tr_carregamento_cota add column if not exists num_carregamento integer;
create table if not exists tab_tr_conhecimento_frete (seq_conhecimento integer primary key);
alter table tab_tr_conhecimento_frete
  add column if not exists num_conhecimento integer,
  add column if not exists seq_carregamento integer,
  add column if not exists ind_status varchar(1);

do $$
declare
  documento text[];
begin
  foreach documento slice 1 in array array[['tab_tr_carregamento_cota', 'carregamento', 'seq_carregamento'],
                                           ['tab_tr_conhecimento_frete', 'conhecimento', 'seq_conhecimento']] loop
    execute format('alter table %I add column if not exists cod_empresa integer,'
                   'add column if not exists dta_emissao date,'
                   'add column if not exists dta_coleta_prev date,'
                   'add column if not exists hra_coleta_prev varchar(8),'
                   'add column if not exists dta_entrega_prev date,'
                   'add column if not exists hra_entrega_prev varchar(8),'
                   'add column if not exists cod_item integer,'
                   'add column if not exists ind_unidade_ciot varchar(2),'
                   'add column if not exists qtd_item numeric(15,3),'
                   'add column if not exists qtd_peso_bruto numeric(15,3),'
                   'add column if not exists qtd_peso_liquido numeric(15,3),'
                   'add column if not exists cod_cidade_origem integer,'
                   'add column if not exists cod_cidade_destino integer,'
                   'add column if not exists val_frete_terc_total numeric(15,2),'
                   'add column if not exists val_adiantamento_terc numeric(15,2),'
                   'add column if not exists dta_pagamento_terc date,'
                   'add column if not exists ind_tomador varchar(1),'
                   'add column if not exists cod_veiculo integer,'
                   'add column if not exists cod_reboque_1 integer,'
                   'add column if not exists cod_reboque_2 integer,'
                   'add column if not exists cod_reboque_3 integer,'
                   'add column if not exists cod_destinatario integer,'
                   'add column if not exists cod_tomador integer,'
                   'add column if not exists num_ciot varchar(30) ', documento[1]);
    execute format('create table if not exists %I (%I integer)', 'tab_tr_nfe_' || documento[2], documento[3]);
    execute format('alter table %I add column if not exists num_nota integer,'
                   'add column if not exists num_serie varchar(3), add column if not exists dta_emissao date,'
                   'add column if not exists val_total_nota numeric(15,2),'
                   'add column if not exists val_total_produto numeric(15,2)', 'tab_tr_nfe_' || documento[2]);
    execute format('create table if not exists %I (%I integer)', 'tab_tr_item_' || documento[2], documento[3]);
    execute format('alter table %I add column if not exists num_nota integer,'
                   'add column if not exists cod_item integer, add column if not exists cod_unidade integer,'
                   'add column if not exists qtd_item numeric(15,3),'
                   'add column if not exists qtd_peso_bruto numeric(15,3),'
                   'add column if not exists qtd_peso_liquido numeric(15,3)', 'tab_tr_item_' || documento[2]);
    execute format('create table if not exists %I (%I integer)', 'tab_tr_equipe_' || documento[2], documento[3]);
    execute format('alter table %I add column if not exists cod_pessoa integer,'
                   'add column if not exists ind_tipo varchar(2)', 'tab_tr_equipe_' || documento[2]);
  end loop;
end $$;

create table if not exists tab_tr_acerto_frete (seq_acerto integer primary key);
alter table tab_tr_acerto_frete
  add column if not exists cod_empresa integer,
  add column if not exists cod_proprietario integer,
  add column if not exists dta_inicio date,
  add column if not exists dta_fim date,
  add column if not exists num_ciot varchar(30);

create table if not exists tab_tr_acerto_frete_oc (seq_acerto integer);
alter table tab_tr_acerto_frete_oc
  add column if not exists seq_carregamento integer,
  add column if not exists val_acerto numeric(15,2);

create table if not exists tab_tr_acerto_frete_ct (seq_acerto integer);
alter table tab_tr_acerto_frete_ct
  add column if not exists seq_conhecimento integer,
  add column if not exists val_acerto numeric(15,2);

create table if not exists tab_tr_ciot (seq_ciot integer primary key);
alter table tab_tr_ciot
  add column if not exists num_ciot varchar(30),
  add column if not exists cod_empresa integer,
  add column if not exists ind_origem varchar(1),
  add column if not exists seq_origem integer,
  add column if not exists dta_emissao date,
  add column if not exists hra_emissao varchar(5),
  add column if not exists dta_encerramento date,
  add column if not exists hra_encerramento varchar(5),
  add column if not exists dta_cancelamento date,
  add column if not exists hra_cancelamento varchar(5),
  add column if not exists nom_usuario_emi varchar(60),
  add column if not exists nom_usuario_enc varchar(60),
  add column if not exists nom_usuario_can varchar(60),
  add column if not exists num_protocolo_enc varchar(60),
  add column if not exists num_protocolo_can varchar(60),
  add column if not exists des_motivo_can varchar(250),
  add column if not exists ind_status varchar(1),
  add column if not exists xml_ciot text;

create sequence if not exists gen_tr_ciot;
-- Two places with IBGE codes and one without.
-- The CIOT the service returns carries its check part ("111122223333/4444").
alter table tab_tr_conhecimento_frete alter column num_ciot type varchar(30);

insert into tab_municipio_ibge (seq_municipio_ibge, cod_uf, cod_municipio)
values (9101, '35', '50308'), (9102, '41', '06902');
insert into tab_cidade (cod_cidade, nom_cidade, cod_estado, seq_municipio_ibge)
values (9101, 'São Paulo CIOT', 35, 9101), (9102, 'Curitiba CIOT', 41, 9102),
       (9103, 'Sem IBGE', 41, null);

-- 71 a head office, 72 its branch.
insert into tab_empresa (cod_empresa, num_cnpj, nom_razao_social, cod_cidade, cod_empresa_matriz,
                         num_rntrc, nom_bairro, des_logradouro, des_complemento, num_cep, des_email,
                         num_telefone, num_fax)
values (71, '71000111000171', 'Transportes Matriz Ltda', 9101, null, '000711711', 'Centro',
        'RUA DAS FLORES, 100', '', '01001000', 'matriz@frete.example', '1130304040', '1130304041'),
       (72, '72000222000172', 'Transportes Filial Ltda', 9102, 71, '000722722', 'Rebouças',
        'AVENIDA SETE DE SETEMBRO, 2000, BLOCO B', 'Sala 3', '80230000', 'filial@frete.example',
        '4133334444', '');

-- 701 recipient, 702 service taker, 703 vehicle owner, 704 driver, 705 owner without fleet,
-- 706 a person with an address that does not split.
insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, nom_bairro, des_logradouro,
                        des_complemento, num_cep, cod_cidade, des_email_1, num_telefone_1,
                        num_telefone_2, num_telefone_3, cod_banco, num_agencia, num_conta)
values (701, 'Cooperativa Destino', '33444555000166', 'Centro', 'RUA XV DE NOVEMBRO, 50', 'Sala 2',
        '80020310', 9102, 'coop@destino.example', '4133221100', '41988776655', '', null, null, null),
       (702, 'Tomador Serviços SA', '44555666000177', 'Industrial', 'AVENIDA DAS INDÚSTRIAS, 500',
        '', '81000000', 9102, 'tomador@example', '4130001111', '41977776666', '', null, null, null),
       (703, 'João Proprietário', '12345678909', 'Bela Vista', 'RUA AUGUSTA, 1500', 'Apto 12',
        '01304001', 9101, 'joao@example', '1133445566', '11999887766', '1133445567', '001', '1234',
        '56789-0'),
       (704, 'José Motorista', '98765432100', 'Portão', 'RUA JOÃO BETTEGA, 900', '', '81070000',
        9102, 'jose@example', '4132221111', '41999887766', '', null, null, null),
       (705, 'Maria Sem Frota', '11122233396', 'Centro', 'RUA DA PAZ, 10', '', '80010000', 9102,
        '', '', '', '', null, null, null),
       (706, 'Endereço Ruim', '22233344405', 'Centro', 'SEMNUMERO', '', '80010000', 9102, '', '',
        '41911112222', '', null, null, null);
insert into tab_pessoa_fisica (cod_pessoa, num_habilitacao, dta_nascimento, nom_mae)
values (704, '01234567890', '1980-05-17', 'Ana Motorista'),
                                     (706, '09876543210', '1990-01-02', 'Rita');

insert into tab_ncm (seq_ncm, cod_ncm)
values (791, '12019000');
insert into tab_item (cod_item, des_item, seq_ncm)
values (781, 'Soja em grãos', 791), (782, 'Carga geral', null);
insert into tab_unidade (cod_unidade, sgl_unidade)
values (1, 'KG');

-- The owner's fleets: third party's, aggregate's and his own (left out of settlements).
insert into tab_tr_frota (cod_frota, cod_empresa, cod_proprietario, num_rntrc, ind_propriedade)
values (751, 72, 703, '012345678', 'T'), (752, 72, 703, '012345678', 'A'),
       (753, 71, 703, '012345678', 'P');
insert into tab_tr_marca_veiculo (cod_marca_veiculo, des_marca_veiculo)
values (1, 'Volvo');
insert into tab_tr_modelo_veiculo (cod_modelo_veiculo, des_modelo_veiculo)
values (1, 'FH 540');
insert into tab_cor (cod_cor, des_cor)
values (1, 'Branca');
insert into tab_tr_veiculo (cod_veiculo, num_placa, num_renavam, num_chassi, cod_proprietario,
                            num_eixos, cod_cidade_licenciamento, cod_marca_veiculo,
                            cod_modelo_veiculo, num_ano_fabricacao, num_ano_modelo, cod_cor,
                            qtd_tara, qtd_capacidade_peso, qtd_capacidade_volume,
                            ind_tipo_carroceria, ind_tipo_rodado, cod_frota, ind_tipo_veiculo,
                            cod_condutor)
values (761, 'AAA1A11', '12345678901', '9BWZZZ377VT004251', 703, 3, 9101, 1, 1, 2020, 2021, 1,
        7999.9, 30000.7, 90.99, '02', '01', 751, '1', 704),
       (762, 'BBB2B22', '22345678901', '9BWZZZ377VT004252', 703, 2, 9101, 1, 1, 2019, 2019, null,
        5000, 25000, 80, '07', '03', 752, '2', null),
       (763, 'CCC3C33', '32345678901', '9BWZZZ377VT004253', 703, 2, 9103, 1, 1, 2018, 2018, 1,
        4000, 20000, 70, '01', '02', 753, '1', 704),
       (764, 'DDD4D44', '42345678901', '9BWZZZ377VT004254', 703, 2, 9101, 1, 1, 2022, 2022, 1,
        6000, 26000, 85, '05', '00', 751, '1', null);

-- Loading orders: 801 of the branch with three invoices, gross weight and two vehicles in
-- slots 1 and 3; 802 of the head office, no invoices, no NCM, item count.
insert into tab_tr_carregamento_cota (seq_carregamento, num_carregamento, cod_empresa, dta_emissao,
  dta_coleta_prev, hra_coleta_prev, dta_entrega_prev, hra_entrega_prev, cod_item, ind_unidade_ciot,
  qtd_item, qtd_peso_bruto, qtd_peso_liquido, cod_cidade_origem, cod_cidade_destino,
  val_frete_terc_total, val_adiantamento_terc, dta_pagamento_terc, ind_tomador, cod_veiculo,
  cod_reboque_1, cod_reboque_2, cod_reboque_3, cod_destinatario, cod_tomador, num_ciot)
values (801, 5001, 72, '2030-06-01', '2030-06-10', '06:30', '2030-06-12', '18:00', 781, 'PB',
        10, 20000, 19500, 9101, 9102, 1500, 500, '2030-06-15', '0', 761, null, 762, null, 701,
        702, null),
       (802, 5002, 71, '2030-06-01', '2030-06-10', 'x', '2030-06-11', '', 782, null,
        7, 900, 800, 9102, 9101, 800, 0, '2030-06-13', '0', 764, null, null, null, 701, 702, null);
insert into tab_tr_nfe_carregamento (seq_carregamento, num_nota, num_serie, dta_emissao, val_total_nota, val_total_produto)
values (801, 4567, '1', '2030-06-01', 25000.5, 24000),
  (801, 4568, '1', '2030-06-01', 100, 90), (801, 4569, '2', '2030-06-02', 200, 180);
insert into tab_tr_item_carregamento (seq_carregamento, num_nota, cod_item, cod_unidade, qtd_item, qtd_peso_bruto, qtd_peso_liquido)
values (801, 4567, 781, 1, 10, 12000, 11800),
  (801, 4567, 782, 1, 99, 99999, 99999), (801, 4568, 782, 1, 5, 500, 450),
  (801, 4569, 781, 1, 3, 300, 290);
insert into tab_tr_equipe_carregamento (seq_carregamento, cod_pessoa, ind_tipo)
values (801, 704, 'MO'), (801, 703, 'AJ'), (802, 704, 'MO');

-- Freight bills: 811 and 812 (cancelled) of loading order 801, 813 alone.
insert into tab_tr_conhecimento_frete (seq_conhecimento, num_conhecimento, seq_carregamento,
  ind_status, cod_empresa, dta_emissao, dta_coleta_prev, hra_coleta_prev, dta_entrega_prev,
  hra_entrega_prev, cod_item, ind_unidade_ciot, qtd_item, qtd_peso_bruto, qtd_peso_liquido,
  cod_cidade_origem, cod_cidade_destino, val_frete_terc_total, val_adiantamento_terc,
  dta_pagamento_terc, ind_tomador, cod_veiculo, cod_reboque_1, cod_reboque_2, cod_reboque_3,
  cod_destinatario, cod_tomador, num_ciot)
values (811, 6001, 801, 'A', 72, '2030-06-01', '2030-06-10', '07:00', '2030-06-12', '18:00', 781,
        'PL', 4, 400, 350, 9101, 9102, 300, 0, '2030-06-15', '0', 761, null, null, null, 701, 702,
        null),
       (812, 6002, 801, 'C', 72, '2030-06-01', '2030-06-10', '07:00', '2030-06-12', '18:00', 781,
        'PL', 4, 400, 350, 9101, 9102, 300, 0, '2030-06-15', '0', 761, null, null, null, 701, 702,
        'ANTIGO'),
       (813, 6003, null, 'A', 72, '2030-06-01', '2030-06-10', '07:00', '2030-06-12', '18:00', 781,
        'XX', 6, 600, 550, 9101, 9102, 700, 100, '2030-06-15', '0', 761, null, null, null, 701, 702,
        null);
insert into tab_tr_nfe_conhecimento (seq_conhecimento, seq_nota, num_nota, num_serie, dta_emissao, val_total_nota, val_total_produto)
values (813, 1, 7001, '1', '2030-06-01', 5000, 4800);
insert into tab_tr_item_conhecimento (seq_conhecimento, seq_item, num_nota, cod_item, cod_unidade, qtd_item, qtd_peso_bruto, qtd_peso_liquido)
values (813, 1, 7001, 781, 1, 6, 600, 550);
insert into tab_tr_equipe_conhecimento (seq_conhecimento, cod_pessoa, ind_tipo)
values (811, 704, 'MO'), (813, 704, 'MO');

-- Settlements: 901 of owner 703 (branch), 902 of an owner without vehicles.
insert into tab_tr_acerto_frete (seq_acerto, cod_empresa, cod_proprietario, dta_inicio, dta_fim, num_ciot)
values (901, 72, 703, '2030-06-01', '2030-06-30', null),
                                       (902, 72, 705, '2030-06-01', '2030-06-30', null);
