-- Users for the code edits' look-ups and the CSV export.
create table tab_usuario (
    cod_usuario  integer primary key,
    nom_usuario  varchar(40) not null,
    des_login    varchar(20),
    cod_perfil   integer,
    dat_cadastro date,
    des_obs      text,
    img_foto     bytea
);

insert into tab_usuario values
    (1, 'Administrador', 'admin', 1, '2024-01-10', 'todos os direitos', '\x0102'),
    (7, 'Maria;Silva', 'MARIA', 2, null, null, null),
    (15, 'João "Jota" d''Ávila', 'jota', 2, '2024-12-10', 'novo', '\x03'),
    (20, 'Zeca', 'zeca', null, null, null, null);
