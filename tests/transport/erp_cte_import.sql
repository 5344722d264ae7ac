-- Loaded after erp_transport.sql and erp_cte_bills.sql: what the CT-e XML import reads and
-- writes. Company 1 (11222333000181) takes the freight; its defaults for imported bills are set.
alter table tab_pessoa
  add column ind_natureza varchar(1), add column des_observacao varchar(255),
  add column ind_fornecedor varchar(1), add column ind_sacador varchar(1),
  add column ind_transportadora varchar(1), add column ind_pessoa_ativa varchar(1),
  add column ind_cliente varchar(1), add column ind_banco varchar(1), add column ind_funcionario varchar(1),
  add column ind_sacado varchar(1), add column ind_representante varchar(1),
  add column ind_supervisor_venda varchar(1), add column ind_gerente_venda varchar(1),
  add column ind_administradora_cartao varchar(1), add column ind_bloqueio_automatico varchar(1),
  add column ind_produtor_rural varchar(1), add column ind_motorista varchar(1),
  add column ind_conta_poupanca varchar(1), add column ind_escritorio_cobranca varchar(1),
  add column ind_bloqueado varchar(1), add column ind_pre_cadastro varchar(1), add column ind_contador varchar(1),
  add column ind_prestador varchar(1), add column ind_comprador varchar(1),
  add column ind_responsavel_obra varchar(1), add column ind_fabricante varchar(1),
  add column ind_proprietario varchar(1), add column ind_agregado varchar(1), add column ind_locatario varchar(1),
  add column ind_fiador varchar(1), add column dta_cadastro date, add column hra_cadastro varchar(8),
  add column nom_usuario_cadastro varchar(60), add column ind_tipo_convenio varchar(1);

create table tab_pessoa_fornecedor (
  cod_pessoa integer primary key,
  cod_categoria_est varchar(10),
  cod_instalacao varchar(10),
  cod_cnae varchar(10),
  cod_pessoa_representante integer,
  cod_tipo_despesa integer,
  ind_bc_ir_ret_acum varchar(1),
  ind_retem_impostos varchar(1),
  cod_regime_tributario integer,
  ind_manif_automatico varchar(1),
  ind_canc_automatico varchar(1),
  vlr_minimo_pedido_compra numeric(15,2),
  val_dias_cancelamento integer,
  cod_unidade integer,
  qtd_minima_pedido_compra numeric(15,4),
  cod_tipo_cobranca integer,
  per_maximo_incremento numeric(15,4),
  ind_nao_validar_xml_wms varchar(1)
);

alter table tab_natureza_operacao add column ind_gera_financeiro varchar(1);
update tab_natureza_operacao set ind_gera_financeiro = 'N';
insert into tab_natureza_operacao values (2, 1353, 'Aquisição de serviço de transporte', 'S');

-- Model, expense type, PIS, COFINS and charge type of an imported bill.
insert into tab_parametro_empresa values (477, 1, '3'), (478, 1, '7'), (479, 1, '50'), (480, 1, '51'),
  (482, 1, '4');

-- ERP city codes unlike the IBGE ones, so the import must map a cMun through tab_municipio_ibge.
update tab_cidade set cod_cidade = case cod_cidade when 3550308 then 1001 when 4106902 then 1002 end
  where cod_cidade in (3550308, 4106902);
update tab_empresa set cod_cidade = case cod_cidade when 3550308 then 1001 else 1002 end
  where cod_cidade in (3550308, 4106902);
update tab_pessoa set cod_cidade = case cod_cidade when 3550308 then 1001 else 1002 end
  where cod_cidade in (3550308, 4106902);
update tab_tr_conhecimento_frete
  set cod_cidade_origem = case cod_cidade_origem when 3550308 then 1001 when 4106902 then 1002
                                                 else cod_cidade_origem end,
      cod_cidade_destino = case cod_cidade_destino when 3550308 then 1001 when 4106902 then 1002
                                                   else cod_cidade_destino end;
