-- A table and a row with accents, in two statements, to prove the fixture loader.
create table tab_teste (
  cod integer primary key,
  des varchar(40) not null
);
insert into tab_teste (cod, des) values (1, 'Ação; São João');
