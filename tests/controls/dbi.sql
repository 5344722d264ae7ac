-- Items for the memory data set and the parameter binding.
create table tab_item (
    cod_item      integer primary key,
    des_item      varchar(40) not null,
    val_preco     numeric(12,2),
    qtd_estoque   double precision,
    dat_cadastro  date,
    dat_alteracao timestamp,
    val_custo     numeric,
    ind_ativo     char(1),
    cod_tipo      integer,
    hor_entrega   varchar(5),
    des_obs       varchar(40)
);

insert into tab_item values
    (1, 'Parafuso', 12.50, 100, '2024-12-10', '2024-12-10 08:00', 1.5, 'S', 1, '08:00', null),
    (2, 'Porca', 0.75, 0, null, null, null, 'N', 2, null, null),
    (3, 'Arruela', 0.10, 1000.5, '2024-01-05', '2024-01-05 10:30', 0.01, 'S', 1, null, null);
