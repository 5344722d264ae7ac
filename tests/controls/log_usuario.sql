-- The users the audit-log filter looks up by code.
create table tab_usuario (
    cod_usuario integer primary key,
    nom_usuario varchar(60) not null
);

insert into tab_usuario values
    (3, 'Carla Antônia'),
    (7, 'Maria Silva'),
    (12, 'Serviço');
