-- Sample data for the WMS database of wms.sql, to go with sample_erp.sql (same setting
-- varnel.itens): what the WMS already did with the ERP's documents numbered 900 and up, and
-- the warehouse transfers made in the WMS that wait for the ERP.

do $$
declare
  n integer := greatest(coalesce(nullif(current_setting('varnel.itens', true), '')::integer, 200), 100);
  transferencias integer := greatest(n / 40, 5);
begin
  -- Goods receipts: 900 received in full (status 3, line 2 short by 2), 901 partly (1 and 3).
  insert into tb_wms_entrada (entrada_id, seq_nota_entrada, nrodoc, serie, linha, cod_forn,
                              desc_forn, cod_item, qtde, qtde_exec, placa, tpdoc, status, dthr,
                              empresa, cd, cod_almox)
  values (nextval('gen_wms_entrada')::text, 900, '2900', '0', '1', 'F2', 'Fornecedor 2', '1', 20, 20,
          'XYZ9A87', '1', '3', localtimestamp - interval '1 day', '1', '1', '11'),
         (nextval('gen_wms_entrada')::text, 900, '2900', '0', '2', 'F2', 'Fornecedor 2', '2', 20, 18,
          'XYZ9A87', '1', '3', localtimestamp - interval '1 day', '1', '1', '11'),
         (nextval('gen_wms_entrada')::text, 901, '6901', '0', '1', 'F3', 'Fornecedor 3', '1', 20, null,
          null, '2', '1', localtimestamp - interval '1 day', '1', '1', '11'),
         (nextval('gen_wms_entrada')::text, 901, '6901', '0', '2', 'F3', 'Fornecedor 3', '2', 20, 20,
          null, '2', '3', localtimestamp - interval '1 day', '1', '1', '11');

  -- Exit orders: 900 finished (6), 901 still being picked (4 and 6).
  insert into tb_wms_pedidos (saida_id, nrodoc, num_item, cod_item, qtde_exec, tpdoc, status,
                              empresa, cd, cod_almox, dt_emissao, dt_entrega, cod_cliente,
                              desc_cliente, qtde, tipo_pedido)
  values (nextval('gen_wms_pedidos')::text, '900', '1', '11', 3, '1', '6', '1', '1', '11',
          current_date - 2, current_date - 2, 'C2', 'Cliente João 2', 3, '1'),
         (nextval('gen_wms_pedidos')::text, '900', '2', '12', 2.5, '1', '6', '1', '1', '11',
          current_date - 2, current_date - 2, 'C2', 'Cliente João 2', 3, '1'),
         (nextval('gen_wms_pedidos')::text, '901', '1', '11', null, '1', '4', '1', '1', '11',
          current_date - 2, current_date - 2, 'C2', 'Cliente João 2', 3, '1'),
         (nextval('gen_wms_pedidos')::text, '901', '2', '12', 3, '1', '6', '1', '1', '11',
          current_date - 2, current_date - 2, 'C2', 'Cliente João 2', 3, '1');

  -- Inventory 900 counted; item 10 was not found.
  insert into tb_wms_inventario (num_inventario, cod_item, qtde_erp, qtde_wms, status, custo, data,
                                 data_alteracao, empresa, cd, cod_almox)
  select 900, i::text, 95 + i % 7, case when i < 10 then 90 + i end, 3, 10 + i % 90,
         current_date - 1, localtimestamp - interval '1 day', '1', '1', '11'
  from generate_series(1, 10) i;

  -- Transfers from warehouse 11 to 14 yesterday, waiting for the ERP; one into the deactivated
  -- warehouse 12, which the ERP cannot take; one already integrated; one movement of another kind.
  insert into tb_wms_movimentacoes (tipo, status, dthr, cod_item, qtde, empresa, cod_almox_orig,
                                    cod_almox_dest, usuario)
  select 'TRA', '0', current_date - 1 + time '10:00' + i * interval '1 minute', i::text, 2 + i % 3,
         '1', '11', '14', 'operador.wms'
  from generate_series(1, transferencias) i
  union all
  select 'TRA', '0', current_date - 1 + time '11:00', '3', 1, '1', '11', '12', 'operador.wms'
  union all
  select 'TRA', '1', current_date - 2 + time '09:00', '4', 1, '1', '11', '14', 'operador.wms'
  union all
  select 'AJU', '0', current_date - 1 + time '12:00', '5', 1, '1', '11', null, 'operador.wms';
end
$$;
