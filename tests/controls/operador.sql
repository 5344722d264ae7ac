-- The items a maintenance form edits through its operator.
create table tab_empresa_item (
    cod_item    integer primary key,
    cod_empresa integer not null,
    des_item    varchar(40) not null
);

insert into tab_empresa_item values (1, 1, 'Parafuso'), (2, 2, 'Porca'), (3, 1, 'Arruela');
