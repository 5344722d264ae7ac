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
