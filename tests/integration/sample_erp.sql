-- Sample data for the ERP database of erp.sql: companies served and not served, items with
-- their queues, carriers, bar codes, stock, goods receipts, pre-sales and inventories.
-- The number of items comes from the setting varnel.itens (at least 100), e.g.
--   set varnel.itens = '3000';
-- Documents numbered 900 and up stand for work the WMS already holds (see sample_wms.sql).
-- This file is UTF-8; the database is LATIN1.

do $$
declare
  n integer := greatest(coalesce(nullif(current_setting('varnel.itens', true), '')::integer, 200), 100);
  receitas integer := greatest(n / 40, 5);
  pre_vendas integer := greatest(n / 40, 5);
begin
  -- Companies 1 and 2 are served by the WMS; 3 says no; 4 has no parameter at all.
  insert into tab_empresa values (1), (2), (3), (4);
  insert into tab_parametro_empresa values (291, 1, 'S'), (291, 2, 'S'), (291, 3, 'N'),
                                           (100, 4, 'S');

  insert into tab_estado values (1, 'SP'), (2, 'MG'), (3, 'PR');
  insert into tab_cidade values (1, 'São Paulo', 1), (2, 'Belo Horizonte', 2),
                                (3, 'Curitiba', 3), (4, 'Vila sem estado', 99);

  -- Carriers T1 to T6; T7 lives in a city without a state and is no carrier for the WMS.
  insert into tab_pessoa
  select 'T' || i, 'Transportes Rápidos ' || i || ' Ltda', lpad((11222333000100 + i)::text, 14, '0'),
         '1234567' || i, 'Rua da Estação, ' || (100 + i), null, 'Centro', '0100' || i || '-000',
         1 + i % 3, 'S'
  from generate_series(1, 6) i;
  insert into tab_pessoa values ('T7', 'Transportadora Órfã', '99888777000166', null,
                                 'Estrada velha', null, null, null, 4, 'S');
  -- Suppliers and customers; C21 is a branch whose name carries the group's prefix.
  insert into tab_pessoa
  select 'F' || i, 'Fornecedor Açúcar & Cia ' || i, lpad((22333444000100 + i)::text, 14, '0'),
         null, 'Avenida Brasil, ' || i, null, 'Industrial', '30100-00' || i, 2, 'N'
  from generate_series(1, 5) i;
  insert into tab_pessoa
  select 'C' || i, 'Cliente João ' || i, lpad((33444555000100 + i)::text, 14, '0'), null,
         'Praça da Sé, ' || i, case when i % 2 = 0 then 'Sala ' || i end, 'Sé', '01001-00' || (i % 10),
         1 + i % 3, 'N'
  from generate_series(1, 20) i;
  insert into tab_pessoa values ('C21', 'FERLANDA LTDA - Filial Centro', '44555666000177', null,
                                 'Rua Direita, 1', null, 'Centro', '80010-000', 3, 'N');

  insert into tab_unidade values (1, 'UN', 1), (2, 'CX', 12), (3, 'KG', 1);
  insert into tab_subgrupo_item values (1, 'Ferragens'), (2, 'Elétricos'), (3, 'Hidráulica');

  -- Items: every 50th inactive and every 40th not controlled by the WMS in every company.
  insert into tab_item
  select i, 'Item de demonstração nº ' || i, 1 + i % 3, 1 + (i / 7) % 3,
         case when i % 10 = 0 then null else round(i * 0.125, 5) end,
         '789' || lpad(i::text, 10, '0')
  from generate_series(1, n) i;
  insert into tab_item_empresa
  select i, e, case when i % 50 = 0 then 'N' else 'S' end,
         case when i % 40 = 0 then 'N' else 'S' end, 10 + i % 90 + 0.25 * e
  from generate_series(1, n) i, generate_series(1, 3) e;

  -- Warehouses: 11 controlled, 12 controlled but deactivated, 13 and 14 not controlled.
  insert into tab_almoxarifado values (11, 1, 'S', 'N'), (12, 1, 'S', 'S'), (13, 1, 'N', 'N'),
                                      (14, 1, 'N', 'N'), (21, 2, 'S', 'N'), (31, 3, 'S', 'N');
  insert into tab_tipo_movimento_estoque values (1, 'E'), (2, 'S');
  insert into tab_movimento_estoque (cod_item, cod_empresa, cod_almoxarifado, dta_movimento,
                                     qtd_movimento_estoque, cod_tipo_movimento)
  select i, 1, 11, current_date - 30, 100 + i % 7, 1 from generate_series(1, n) i
  union all
  select i, 1, 11, current_date - 3, 5, 2 from generate_series(1, n) i
  union all
  select i, 2, 21, current_date - 20, 40.5, 1 from generate_series(1, n) i
  union all
  select i, 1, 12, current_date - 30, 12, 1 from generate_series(1, 20) i;

  -- Queues: every item changed in every company an hour ago, the first ten twice.
  insert into tab_wms_item (cod_item, cod_empresa, dta_registro)
  select i, e, localtimestamp - interval '1 hour' from generate_series(1, n) i, generate_series(1, 3) e
  union all
  select i, 1, localtimestamp - interval '30 minutes' from generate_series(1, 10) i;
  insert into tab_wms_item_cod_barra (cod_item)
  select i from generate_series(1, n) i;
  -- Stock changes: in 11 for every item, in 12 and 21 for some; 13 and 31 are never taken.
  insert into tmp_wms_mov_estoque (cod_item, cod_almoxarifado)
  select i, 11 from generate_series(1, n) i
  union all select i, 12 from generate_series(1, 20) i
  union all select i, 21 from generate_series(1, 30) i
  union all select 1, 13
  union all select 2, 31;

  -- Goods receipts released for the WMS (status 0), three lines each; "E" receipts carry
  -- the order number, the others the invoice's.
  insert into tab_wms_entrada
  select r, '0', current_date - 1, case when r % 2 = 1 then 'E' else 'S' end, 'F' || (1 + r % 5),
         'T1', 'ABC1D2' || (r % 10), 1, null
  from generate_series(1, receitas) r;
  insert into tab_wms_item_entrada
  select r, l, (r * 3 + l) % n + 1, 10 * l, 1000 + r, 5000 + r, 11, null, null
  from generate_series(1, receitas) r, generate_series(1, 3) l;
  -- Not released yet ('A' and null), and one too old to be followed.
  insert into tab_wms_entrada values (800, 'A', current_date - 1, 'E', 'F1', null, null, 1, null),
                                     (801, null, current_date - 1, 'E', 'F1', null, null, 1, null),
                                     (802, '0', current_date - 100, 'E', 'F1', null, null, 1, null);
  insert into tab_wms_item_entrada
  select r, 1, 1, 5, 1, 1, 11, null, null from unnest(array[800, 801, 802]) r;
  -- Already in the WMS: 900 complete there, 901 partly received.
  insert into tab_wms_entrada values (900, '0', current_date - 2, 'E', 'F2', 'T2', 'XYZ9A87', 1, null),
                                     (901, '0', current_date - 2, 'S', 'F3', null, null, 1, null);
  insert into tab_wms_item_entrada
  select r, l, l, 20, 2000 + r, 6000 + r, 11, null, null
  from unnest(array[900, 901]) r, generate_series(1, 2) l;

  -- Approved pre-sales with their follow-up rows: lines 1 and 2 move stock, line 3 does not.
  insert into tab_natureza_operacao values (1, 'S'), (2, 'N');
  insert into tab_pre_venda
  select p, 'AP', current_date - 1, case when p = 1 then 'C21' else 'C' || (1 + p % 20) end, 1,
         case when p % 3 = 0 then 'Entregar pela manhã' end
  from generate_series(1, pre_vendas) p;
  insert into tab_item_pre_venda
  select p, l, l, (p * 5 + l) % n + 1, case when l = 3 then 2 else 1 end, 1, 11, 2 * l,
         case when l = 1 then 'Frágil' end
  from generate_series(1, pre_vendas) p, generate_series(1, 3) l;
  insert into tab_wms_pre_venda
  select p, null, null, null, current_date - 1, null from generate_series(1, pre_vendas) p;
  -- A pre-sale still open in the ERP is not sent.
  insert into tab_pre_venda values (800, 'AB', current_date - 1, 'C1', 1, null);
  insert into tab_item_pre_venda values (800, 1, 1, 1, 1, 1, 11, 1, null);
  insert into tab_wms_pre_venda values (800, null, null, null, current_date - 1, null);
  -- Already in the WMS: 900 finished there (status 6), 901 being picked (4 and 6).
  insert into tab_pre_venda
  select p, 'AP', current_date - 2, 'C2', 1, null from unnest(array[900, 901]) p;
  insert into tab_item_pre_venda
  select p, l, l, 10 + l, 1, 1, 11, 3, null from unnest(array[900, 901]) p, generate_series(1, 2) l;
  insert into tab_wms_pre_venda
  select p, '0', 'N', 'N', current_date - 2, null from unnest(array[900, 901]) p;
  insert into tab_wms_item_pre_venda
  select p, l, 10 + l, 0, 0 from unnest(array[900, 901]) p, generate_series(1, 2) l;

  -- Inventories: 1 to send, 900 counted by the WMS, 2 not handed to the WMS.
  insert into tab_inventario_estoque values (1, '1', current_date, 1, 11), (900, '2', current_date - 1, 1, 11),
                                            (2, '0', current_date, 1, 11);
  insert into tab_contagem_inventario
  select s, i, 95 + i % 7, 10 + i % 90, null, null, null
  from unnest(array[1, 900, 2]) s, generate_series(1, 10) i;
end
$$;
