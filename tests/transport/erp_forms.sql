-- The template tables of the DACTE and DAMDFE forms and the manifest row SalvaDAMDFE reads;
-- loaded after erp_transport.sql.
create table tab_template_dacte (
  seq_template integer not null primary key,
  cod_empresa integer not null,
  ind_modal varchar(2) not null,
  nom_template varchar(60),
  def_template text
);
create table tab_template_dacte_padrao (
  seq_template integer not null primary key,
  ind_modal varchar(2) not null,
  nom_template varchar(60),
  def_template text
);
create table tab_template_damdfe (
  seq_template integer not null primary key,
  cod_empresa integer not null,
  ind_modal varchar(2) not null,
  nom_template varchar(60),
  def_template text
);
create table tab_template_damdfe_padrao (
  seq_template integer not null primary key,
  ind_modal varchar(2) not null,
  nom_template varchar(60),
  def_template text
);
create table tab_mdfe (
  seq_mdfe integer not null primary key,
  cod_empresa integer not null,
  num_mdfe integer,
  ind_modal varchar(2)
);
