-- The audit table with a few entries of two data forms, and the users of the filter dialog.
create table tab_log_sistema (
    seq_log          integer primary key,
    dta_log          date not null,
    hra_log          char(5) not null,
    des_operacao     varchar(80),
    des_modulo       varchar(80),
    nom_modulo       varchar(80),
    nom_usuario      varchar(60),
    nom_host         varchar(60),
    num_ip           varchar(20),
    seq_registro_int integer,
    seq_registro_str varchar(100),
    des_log          text
);

create table tab_usuario (
    cod_usuario integer primary key,
    nom_usuario varchar(40) not null
);
insert into tab_usuario values (1, 'ana'), (2, 'bruno'), (3, 'carla d''Ávila');

insert into tab_log_sistema values
(1, '2025-03-10', '09:15', 'Inclusão de Registro', 'Cadastro de Itens', 'FrmItem', 'ana', 'PC-01',
 '10.0.0.1', 7, null,
 '  <?xml version="1.0" encoding="UTF-8"?><Modulo><Name>FrmItem</Name>'
 '<Field><FieldName>cod_item</FieldName><Value>7</Value></Field>'
 '<Field><FieldName>des_item</FieldName><Value>   </Value></Field>'
 '<Client><Name>tab_item_cod_barra</Name>'
 '<Row><Field><Name>cod_barra</Name><Value>789</Value></Field></Row>'
 '<Row><Field><Name>cod_barra</Name><Value>790</Value></Field></Row></Client></Modulo>'),
(2, '2026-12-15', '10:30', 'Alteração de Registro', 'Cadastro de Itens', 'FrmItem', 'bruno',
 'PC-02', '10.0.0.2', 7, null,
 '<?xml version="1.0" encoding="UTF-8"?><Modulo>'
 '<Field><FieldName>des_item</FieldName><OldValue>Caneta</OldValue><NewValue>Caneta azul</NewValue></Field>'
 '<Client><Name>tab_item_cod_barra</Name>'
 '<Old><Field><Name>cod_barra</Name><Value>789</Value></Field><Field><Name>Qtd</Name><Value>1</Value></Field></Old>'
 '<Old><Field><Name>cod_barra</Name><Value>111</Value></Field></Old>'
 '<New><Field><Name>cod_barra</Name><Value>780</Value></Field><Field><Name>qtd</Name><Value>2</Value></Field>'
 '<Field><Name>ind_ativo</Name><Value></Value></Field></New></Client></Modulo>'),
(3, '2026-12-15', '10:30', 'Exclusão de Registro', 'Cadastro de Itens', 'FrmItem', 'ana', 'PC-01',
 '10.0.0.1', null, 'ABC',
 '<?xml version="1.0" encoding="UTF-8"?><Modulo>'
 '<Field><FieldName>des_item</FieldName><Value>Sim? & não</Value></Field></Modulo>'),
(4, '2026-12-03', '08:05', 'Outra operação', 'Cadastro de Pessoas', 'FrmPessoa', 'carla d''Ávila',
 'NOTE-9', '192.168.0.9', 12, null, ''),
(5, '2026-11-20', '14:00', 'Inclusão de Registro', 'Cadastro de Pessoas', 'FrmPessoa', 'ana',
 'PC-01', '10.0.0.1', 12, null,
 '<?xml version="1.0" encoding="UTF-8"?><Modulo><Field><FieldName>nom_pessoa</FieldName>'
 '<Value>Zeca</Value></Field></Modulo>');
