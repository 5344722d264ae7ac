-- Items for the general search.
create table tab_item (
    cod_item     integer primary key,
    des_item     varchar(60) not null,
    val_preco    numeric(12,2),
    dat_cadastro date
);

insert into tab_item values
    (15, 'Parafuso sextavado', 1.50, '2024-03-15'),
    (16, 'Parafuso fenda', 0.90, '2024-03-16'),
    (20, 'Porca', 0.25, '2024-04-01'),
    (21, 'Arruela d''água', 0.10, null),
    (30, 'Pino', 2.00, '2024-05-20');
