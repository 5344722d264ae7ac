-- Fails in its second statement: the half-made database must not stay behind.
create table tab_teste (cod integer);
insert into tab_inexistente values (1);
