-- The ERP tables that the utility unit's parameter and log routines use.
create table tab_parametro_empresa (
  cod_parametro integer not null,
  cod_empresa integer not null,
  val_parametro varchar(255),
  primary key (cod_parametro, cod_empresa)
);

create table tab_parametro_sistema (
  cod_parametro integer primary key,
  val_parametro varchar(255)
);

create table tab_log_admin (
  seq_log integer primary key,
  nom_usuario varchar(60),
  dta_log date,
  hra_log time,
  num_ip varchar(45),
  nom_host varchar(15),
  nom_usuario_windows varchar(255),
  des_acao text,
  des_resultado varchar(255)
);
