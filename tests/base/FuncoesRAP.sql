-- The ERP tables that the report-language functions read in the tests: system parameters and
-- a table of images such as report templates print.
create table tab_parametro_sistema (
  cod_parametro integer primary key,
  val_parametro varchar(255)
);

create table tab_imagem (
  seq_imagem integer primary key,
  des_imagem varchar(60),
  img_imagem bytea
);
