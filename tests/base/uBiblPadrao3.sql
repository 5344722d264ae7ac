-- The ERP tables that the fiscal-record routines read.
create table tab_parametro_empresa (
  cod_parametro integer not null,
  cod_empresa integer not null,
  val_parametro varchar(255),
  primary key (cod_parametro, cod_empresa)
);

create table tab_pessoa (
  cod_pessoa integer primary key,
  des_email_carregamento varchar(100),
  des_email_1 varchar(100),
  des_email_2 varchar(100)
);

create table tab_cidade (
  cod_cidade integer primary key,
  cod_estado integer
);

create table tab_empresa (
  cod_empresa integer primary key,
  cod_cidade integer references tab_cidade
);

create table tab_modelo_documento_fiscal (
  cod_modelo_documento integer primary key
);

create table tab_tr_conhecimento_frete (
  seq_conhecimento integer primary key,
  cod_empresa integer references tab_empresa,
  cod_cidade_origem integer references tab_cidade,
  cod_modelo_documento integer references tab_modelo_documento_fiscal
);
