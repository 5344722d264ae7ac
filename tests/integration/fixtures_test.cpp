// The ERP and WMS test databases take every statement the jobs send, with the types their casts
// and parameters need, and keep the indexes the queue reads rely on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/db/connection.h"
#include "runtime/db/error.h"
#include "runtime/db/query.h"
#include "tests/support/scratch_database.h"

namespace {

// Builds an ERP and a WMS scratch database from their SQL scripts for each test, opens a
// connection to both, and checks that the schemas behave as the jobs' statements need. One test
// walks the table of statements and runs each on the database it belongs to, in a transaction of
// its own. The others use the scratch databases directly: they write through the WMS views and
// read the base tables, compute stock balances from known movements, and look up encodings and
// indexes in the PostgreSQL catalog. Rows inserted by one test are not expected by another, so the
// tests rely on starting from fresh databases.
class Fixtures : public ::testing::Test {
protected:
    // Members are built in the order they are declared and destroyed in reverse. The databases
    // must come before the connections, because the connections take their settings from them, and
    // this order also lets the connections go first at the end. GoogleTest makes a new fixture
    // object for each test, so two tests can insert the same key without meeting each other's
    // rows.
    test_support::scratch_database erp_db{"integration/erp.sql", "LATIN1"};
    // The encoding differs from the ERP one, so text passing between the two sides has to be
    // converted. The view test writes accented values here and expects them back unchanged.
    test_support::scratch_database wms_db{"integration/wms.sql", "UTF8"};
    // The encoding given here repeats the one the database was made with. Change both together, or
    // the connection will be set up for another encoding than the database has.
    runtime::db::connection erp{settings_of(erp_db, "LATIN1")};
    // Two separate connections are kept, because a PostgreSQL session is bound to one database and
    // no statement in the table can reach across from ERP to WMS.
    runtime::db::connection wms{settings_of(wms_db, "UTF8")};

    // Opening is left to SetUp so that a failure counts as a failure of the test in hand:
    // GoogleTest reports an exception thrown here and skips the test body. Only the statement test
    // uses these two connections, but every test opens them, so each one also needs both databases
    // to accept a connection.
    void SetUp() override
    {
        erp.Open();
        wms.Open();
    }
};

// One entry of the table below. Entries are filled by position, so the order of the three members
// is part of the table's format: label, database, text.
struct statement {
    // Used only as a label in failure output. It has no effect on how the statement is run, but a
    // distinct name is what tells one failing entry from another.
    const char* name;
    // True sends the statement to the WMS connection, false to the ERP one. A wrong flag shows up
    // as a missing table: "item keys" reads V_WMS_ITEM, which belongs to the WMS side, while
    // "queued items" reads tab_item on the ERP side.
    bool on_wms;
    // The text has to begin with its verb, since the test decides from the first six characters
    // whether to open or execute it. A leading blank, or a query starting with WITH, would be
    // executed instead of opened. Values appear as :name parameters, while lists of keys are
    // written out, as in (1,2).
    const char* sql;
};

// The jobs' statements as they send them; parameters left null.
const statement statements[] = {
    {"log insert", false,
     "INSERT INTO tab_wms_log (des_log, dta_log, ind_tipo_log, des_processo_log)\n"
     "VALUES (:des_log, :dta_log, :ind_tipo_log, :des_processo_log)"},
    {"item companies", false,
     "SELECT a.cod_empresa\nFROM tab_empresa a\nWHERE Exists(SELECT 1\n"
     "FROM tab_parametro_Empresa aa\nWHERE aa.cod_parametro = 291\n"
     "AND coalesce(aa.val_parametro, 'N') = 'S'\nand aa.cod_empresa = a.cod_empresa)\n"
     "ORDER BY a.cod_empresa asc"},
    {"queued items", false,
     "SELECT distinct on (a.cod_item)\ncast(a.cod_item as varchar(20)) as COD_ITEM\n"
     ", cast(a.des_item as varchar(100)) as desc_tecnica\n"
     ", cast(d.des_subgrupo_item as VARCHAR(20)) as referencia\n"
     ", cast(b.sgl_unidade as varchar(5)) as UM\n"
     ", cast(coalesce(a.qtd_peso_bruto,0) as numeric(10,5)) as Peso\n"
     ", cast(b.num_fator_conversao as numeric(17,4)) as qtde_emb\n"
     ", cast('N' as varchar(1)) as CONTR_VALIDADE\n, cast('N' as varchar(1)) as CONTR_SERIE\n"
     ", cast('N' as varchar(1)) as CONTR_LOTE\n"
     ", cast(case when coalesce(c.ind_item_ativo,'N') = 'S'\nthen 'A'\nelse 'I'\n"
     "end as varchar(1)) as situacao\n, cast(0 as Numeric(10,6)) as Cubagem\n"
     ", cast(0 as numeric(5)) as qtde_lastro\n, cast(0 as numeric(5)) as lastro\n"
     ", cast(0 as numeric(5)) as qtde_palete\n, cast('N' as varchar(1)) as inspecao\n"
     ", cast(0 as numeric(3)) as perc_tol_mais\n, cast(0 as numeric(3)) as perc_tol_menos\n"
     ", cast('N' as varchar(1)) as sep_qtde_variavel\n, cast(0 as numeric(5)) as dias_validade\n"
     ", cast(c.cod_empresa as Varchar(5)) as EMPRESA\n, c.cod_empresa\n"
     "FROM tab_item a\njoin tab_unidade b on b.cod_unidade = a.cod_unidade\n"
     "join tab_item_empresa c on c.cod_item = a.cod_item\n"
     "join tab_subgrupo_item d on d.cod_subgrupo_item = a.cod_subgrupo_item\n"
     "WHERE coalesce(c.ind_item_ativo, 'N') = 'S'\nand coalesce(c.ind_controlado_wms,'N') = 'S'\n"
     "and c.cod_empresa = :cod_empresa\nAND Exists(Select 1\nfrom tab_wms_item aa\n"
     "where aa.cod_item = a.cod_item\nand aa.cod_empresa = c.cod_empresa\n"
     "and to_timestamp(to_char(aa.dta_registro, 'YYYY/MM/DD HH24:MI:SS'), "
     "'YYYY/MM/DD HH24:MI:SS') <=\nto_timestamp(:dta_registro, 'YYYY/MM/DD HH24:MI:SS'))\n"
     "order by a.cod_item asc"},
    {"item keys", true,
     "SELECT cast(a.cod_item as Integer) as cod_item\nFROM V_WMS_ITEM a\n"
     " WHERE cast(a.empresa as Integer) = 1"},
    {"item insert", true,
     "INSERT INTO V_WMS_ITEM ( Cod_item\n, desc_tecnica\n, referencia\n, UM\n, Peso\n, qtde_emb\n"
     ", CONTR_VALIDADE\n, CONTR_SERIE\n, CONTR_LOTE\n, situacao\n, Cubagem\n, qtde_lastro\n"
     ", lastro\n, qtde_palete\n, inspecao\n, perc_tol_mais\n, perc_tol_menos\n"
     ", sep_qtde_variavel\n, dias_validade\n, EMPRESA)\nVALUES( :Cod_item\n, :desc_tecnica\n"
     ", :referencia\n, :UM\n, :Peso\n, :qtde_emb\n, :CONTR_VALIDADE\n, :CONTR_SERIE\n"
     ", :CONTR_LOTE\n, :situacao\n, :Cubagem\n, :qtde_lastro\n, :lastro\n, :qtde_palete\n"
     ", :inspecao\n, :perc_tol_mais\n, :perc_tol_menos\n, :sep_qtde_variavel\n"
     ", :dias_validade\n, :EMPRESA);"},
    {"item update", true,
     "update V_WMS_ITEM set\ndesc_tecnica = :desc_tecnica\n, referencia = :referencia\n"
     ", UM = :UM\n, Peso = :Peso\n, qtde_emb = :qtde_emb\n, CONTR_VALIDADE = :CONTR_VALIDADE\n"
     ", CONTR_SERIE = :CONTR_SERIE\n, CONTR_LOTE = :CONTR_LOTE\n, situacao = :situacao\n"
     ", Cubagem = :Cubagem\n, qtde_lastro = :qtde_lastro\n, lastro = :lastro\n"
     ", qtde_palete = :qtde_palete\n, inspecao = :inspecao\n, perc_tol_mais = :perc_tol_mais\n"
     ", perc_tol_menos = :perc_tol_menos\n, sep_qtde_variavel = :sep_qtde_variavel\n"
     ", dias_validade = :dias_validade\nwhere cod_item = :Cod_item\nand Empresa = :Empresa"},
    {"item queue delete", false,
     "DELETE\nFROM tab_wms_item a\nWHERE to_timestamp(to_char(a.dta_registro, "
     "'YYYY/MM/DD HH24:MI:SS'), 'YYYY/MM/DD HH24:MI:SS') <=\n"
     "to_timestamp(:dta_registro, 'YYYY/MM/DD HH24:MI:SS')\nAND a.cod_empresa = :Cod_Empresa"},
    {"carriers", false,
     "SELECT cast(a.cod_pessoa as varchar(20)) as COD_TRANSP\n"
     ", cast(a.nom_pessoa as varchar(100)) as DESCRICAO\n"
     ", cast(a.num_cnpj_cpf as varchar(20)) as CNPJ\n, cast(a.num_ie_rg as varchar(20)) as INSCR_EST\n"
     ", cast(a.des_logradouro as varchar(100)) as endereco\n"
     ", cast(a.nom_bairro as varchar(40)) as bairro\n, CAST(b.nom_cidade as varchar(50)) as cidade\n"
     ", cast(c.sgl_estado as varchar(2)) as UF\n, cast(a.num_cep as varchar(10)) as CEP\n"
     ", cast(d.cod_empresa as varchar(5)) as empresa\nFROM tab_pessoa a\n"
     "JOIN tab_cidade b on b.cod_cidade = a.cod_cidade\n"
     "JOIN tab_estado c on c.cod_estado = b.cod_estado\n"
     "join tab_empresa d on d.cod_empresa in (SELECT aa.cod_empresa\n"
     "FROM tab_parametro_Empresa aa\nWHERE aa.cod_parametro = 291\nAND aa.val_parametro = 'S')\n"
     "WHERE a.ind_transportadora = 'S'\nORDER BY a.cod_pessoa asc;"},
    {"carrier keys", true, "SELECT a.cod_transp\n, a.empresa\nFROM v_wms_transportadoras a"},
    {"carrier insert", true,
     "INSERT INTO v_wms_transportadoras( COD_TRANSP\n, DESCRICAO\n, CNPJ\n, INSCR_EST\n"
     ", endereco\n, bairro\n, cidade\n, UF\n, CEP\n, Empresa)\nVALUES( :COD_TRANSP\n"
     ", :DESCRICAO\n, :CNPJ\n, :INSCR_EST\n, :endereco\n, :bairro\n, :cidade\n, :UF\n, :CEP\n"
     ", :Empresa)"},
    {"carrier update", true,
     "UPDATE v_wms_transportadoras SET\nDESCRICAO = :DESCRICAO\n, CNPJ = :CNPJ\n"
     ", INSCR_EST = :INSCR_EST\n, endereco = :endereco\n, bairro = :bairro\n, cidade = :cidade\n"
     ", UF = :UF\n, CEP = :CEP\nWHERE COD_TRANSP = :COD_TRANSP\nAND Empresa = :Empresa"},
    {"bar code batch", false,
     "Select a.seq_wms_item_cod_barra\nfrom tab_wms_item_cod_barra a\n"
     "order by a.seq_wms_item_cod_barra asc\n Limit 500 "},
    {"bar code items", false,
     "SELECT cast(a.cod_item as varchar(20)) as Cod_item\n, cast(1 as NUMERIC(1)) as Tipo\n"
     ", cast(a.cod_barra as varchar(50)) as cod_barra\n, cast(1 as numeric(17,4)) as QTDE_UNID_EMB\n"
     ", cast(b.cod_empresa as Varchar(5)) as empresa\nFROM tab_item a\n"
     "JOIN tab_item_empresa b on b.cod_item = a.cod_item\n"
     "and coalesce(b.ind_controlado_wms, 'N') = 'S'\nand (b.cod_empresa in (SELECT aaa.cod_empresa\n"
     "FROM tab_parametro_Empresa aaa\nWHERE aaa.cod_parametro = 291\n"
     "AND aaa.val_parametro = 'S'))\nWHERE EXISTS (Select 1\nfrom tab_wms_item_cod_barra aa\n"
     "where (aa.seq_wms_item_cod_barra in (1,2)) \nand aa.cod_item = a.cod_item)\n"
     "ORDER by a.cod_item asc"},
    {"bar code check", true,
     "SELECT A.COD_ITEM\nFROM V_WMS_CODBARRAS A\nWHERE A.COD_ITEM = :COD_ITEM\n"
     "AND A.COD_BARRA = :COD_BARRA\nAND A.EMPRESA = :COD_EMPRESA"},
    {"bar code insert", true,
     "INSERT INTO V_WMS_CODBARRAS ( Cod_item\n, Tipo\n, Cod_barra\n, QTDE_UNID_EMB\n, EMPRESA)\n"
     "VALUES( :Cod_item\n, :Tipo\n, :Cod_barra\n, :QTDE_UNID_EMB\n, :EMPRESA);"},
    {"bar code update", true,
     "update V_WMS_CODBARRAS set\nTipo = :Tipo\n, Cod_barra = :Cod_barra\n"
     ", QTDE_UNID_EMB = :QTDE_UNID_EMB\nwhere cod_item = :cod_item\nand empresa = :empresa"},
    {"bar code queue delete", false,
     "DELETE\nFROM tab_wms_item_cod_barra a\n WHERE a.seq_wms_item_cod_barra in (1,2) "},
    {"stock rows", false,
     "SELECT cast(a.cod_item as varchar(20)) as cod_item\n, d.seq_wms_mov_estoque\n"
     ", cast('' as varchar(50)) as lote\n, cast((Select *\n"
     "from sp_obtem_saldo_item_qtde( b.cod_empresa\n, a.cod_item\n, c.cod_almoxarifado\n"
     ", CURRENT_DATE\n, 'N') ) as numeric(14,7)) as QTDE\n"
     ", cast(case when c.ind_desativado = 'S'\nthen 2\nelse 1\nend as numeric(1)) as TP_EST\n"
     ", cast(b.val_custo_unitario as numeric(10,4)) as Custo\n"
     ", cast(b.cod_empresa as varchar(5)) as Empresa\n, cast(b.cod_empresa as Varchar(5)) as CD\n"
     ", cast(c.cod_almoxarifado as Varchar(15)) as cod_almox\nFROM tab_item a\n"
     "JOIN tab_item_empresa b on b.cod_item = a.cod_item\n"
     "AND b.cod_empresa in(SELECT aa.cod_empresa\nFROM tab_parametro_Empresa aa\n"
     "WHERE aa.cod_parametro = 291\nAND aa.val_parametro = 'S')\n"
     "JOIN tab_almoxarifado c on c.cod_empresa = b.cod_empresa\n"
     "and coalesce(c.ind_controla_wms,'N') = 'S'\n"
     "JOIN tmp_wms_mov_estoque d on d.cod_item = a.cod_item\n"
     "and d.cod_almoxarifado = c.cod_almoxarifado\nWHERE coalesce(b.ind_controlado_wms, 'N') = 'S'\n"
     "ORDER BY d.seq_wms_mov_estoque, a.cod_item, b.cod_empresa, c.cod_almoxarifado asc\nlimit 500"},
    {"stock keys", true,
     "Select cast(a.cod_item as INTEGER) as cod_item\n, cast(a.empresa as INTEGER) as empresa\n"
     ", cast(a.cod_almox as INTEGER) as cod_almox\n, cast(a.cd as INTEGER) as cd\n"
     "from v_wms_estoque a\nORDER BY cast(a.cod_item as Integer)\n, cast(a.empresa as Integer)\n"
     ", cast(a.cod_almox as Integer) asc"},
    {"stock insert", true,
     "INSERT INTO v_wms_estoque ( Cod_item\n, Lote\n, QTDE\n, TP_EST\n, Custo\n, Empresa\n, CD\n"
     ", cod_almox)\nVALUES ( :Cod_item\n, :Lote\n, :QTDE\n, :TP_EST\n, :Custo\n, :Empresa\n"
     ", :CD\n, :cod_almox);"},
    {"stock update", true,
     "Update v_wms_estoque set\nLote = :Lote\n, QTDE = :QTDE\n, TP_EST = :TP_EST\n"
     ", Custo = :Custo\nwhere cod_item = :cod_item\nand empresa = :empresa\n"
     "and cod_almox = :cod_almox\nand CD = :CD"},
    {"stock queue delete", false,
     "Delete\nfrom tmp_wms_mov_estoque a\n where a.seq_wms_mov_estoque in (1,2)"},
    {"receipts to follow", false,
     "SELECT a.seq_wms_entrada\n, a.des_placa_wms\nFROM tab_wms_entrada a\n"
     "WHERE coalesce(a.ind_status_wms,'A') <> 'A'\n"
     "AND (cast(a.ind_status_wms as Integer) not in (3,9))\n"
     "AND a.dta_cadastro BETWEEN CURRENT_DATE - 90 and CURRENT_DATE\n"
     "order by a.seq_wms_entrada asc"},
    {"receipt lines", false,
     "SELECT cast('0' as VARCHAR(50)) as entrada_id\n"
     ", cast(a.seq_wms_entrada as Integer) as seq_nota_entrada\n"
     ", cast(case when (a.ind_tipo_nota = 'E')\nthen b.seq_pedido\nelse b.seq_nota\n"
     "end as VARCHAR(10)) as nrodoc\n, cast('0' as VARCHAR(5)) as serie\n"
     ", cast(b.seq_wms_item as VARCHAR(5)) as linha\n"
     ", cast(a.cod_pessoa as VARCHAR(30)) as cod_forn\n"
     ", cast(c.nom_pessoa as VARCHAR(50)) as desc_forn\n"
     ", cast(b.cod_item as VARCHAR(20)) as cod_item\n"
     ", cast(b.qtd_enviar_wms as NUMERIC(17,4)) as qtde\n"
     ", cast(a.des_placa_wms as VARCHAR(20)) as placa\n"
     ", cast(CASE when a.ind_tipo_nota = 'E'\nthen '1'\nelse '2'\nend as VARCHAR(1)) as tpdoc\n"
     ", cast('0' as VARCHAR(1)) as status\n, cast(CURRENT_TIMESTAMP as TIMESTAMP) as dthr\n"
     ", cast(a.cod_empresa as VARCHAR(5)) as empresa\n, cast(a.cod_empresa as VARCHAR(5)) as cd\n"
     ", cast(b.cod_almoxarifado as VARCHAR(15)) as cod_almox\nFROM tab_wms_entrada a\n"
     "JOIN tab_wms_item_entrada b on b.seq_wms_entrada = a.seq_wms_entrada\n"
     "JOIN tab_pessoa c on c.cod_pessoa = a.cod_pessoa\n"
     "LEFT join tab_pessoa d on d.cod_pessoa = a.cod_pessoa_transportadora\n"
     "WHERE a.ind_status_wms <> 'A'\nand a.seq_wms_entrada = :seq_wms_entrada\n"
     "ORDER BY a.seq_wms_entrada, b.seq_wms_item asc"},
    {"receipt line insert", true,
     "INSERT INTO tb_wms_entrada( entrada_id\n, seq_nota_entrada\n, nrodoc\n, serie\n, linha\n"
     ", cod_forn\n, DESC_FORN\n, LOTE\n, cod_item\n, qtde\n, qtde_exec\n, qtde_mov\n, placa\n"
     ", tpdoc\n, status\n, dthr\n, autrec_id\n, empresa\n, cd\n, cod_almox)\n"
     "Select :entrada_id\n, :seq_nota_entrada\n, :nrodoc\n, :serie\n, :linha\n, :cod_forn\n"
     ", :DESC_FORN\n, null\n, :cod_item\n, :qtde\n, null\n, null\n, :placa\n, :tpdoc\n"
     ", :status\n, :dthr\n, null\n, :empresa\n, :cd\n, :cod_almox\n"
     "where not EXISTS(Select 1\nfrom tb_wms_entrada aa\n"
     "where aa.seq_nota_entrada = :seq_nota_entrada_torvik\nand aa.linha = :linha_torvik\n"
     "and aa.cod_item = :cod_item_torvik)"},
    {"receipt statuses", true,
     "SELECT distinct on (a.seq_nota_entrada, a.status)\na.seq_nota_entrada\n"
     ", CAST(a.status as Integer) as Status\nFROM tb_wms_entrada a\n"
     " WHERE cast(a.seq_nota_entrada as Integer) in (1,2) \n"
     "ORDER By a.seq_nota_entrada,  a.status asc"},
    {"receipt quantities", true,
     "SELECT distinct on (a.seq_nota_entrada, a.linha, a.cod_item)\na.seq_nota_entrada\n"
     ", cast(a.qtde_exec as double PRECISION) as qtde_exec\n"
     ", cast(a.qtde as double PRECISION) as qtde\n, cast(a.cod_item as INTEGER) as Cod_item\n"
     ", cast(a.linha as Integer) as seq_item\nFROM tb_wms_entrada a\n"
     " WHERE cast(a.seq_nota_entrada as Integer) in (1,2) \n"
     "ORDER BY a.seq_nota_entrada, a.linha, a.cod_item asc, a.qtde_exec desc"},
    {"receipt ERP count", false,
     "SELECT count(a.seq_wms_item) as qtdRegistro\nFROM tab_wms_item_entrada a\n"
     "WHERE a.seq_wms_entrada = :seqEntrada"},
    {"receipt WMS count", true,
     "SELECT count(a.seq_nota_entrada) as qtdRegistro\nFROM tb_wms_entrada a\n"
     "WHERE cast(a.seq_nota_entrada as Integer) = :seqEntrada"},
    {"receipt status", false,
     "Update tab_wms_entrada a set ind_status_wms = :ind_status_wms\n"
     ", dta_atualizacao = :dta_atualizacao\nwhere a.seq_wms_entrada = :seq_wms_entrada"},
    {"receipt line quantities", false,
     "Update tab_wms_item_entrada a set qtd_wms = :qtd_wms\n, qtd_diferenca = :qtd_diferenca\n"
     "where a.seq_wms_entrada = :seq_wms_entrada\nand a.cod_item = :cod_item\n"
     "and a.seq_wms_item = :seq_wms_item"},
    {"pre-sale line registration", false,
     "Insert into tab_wms_item_pre_venda( seq_pre_venda\n, seq_item\n, cod_item\n, qtd_wms\n"
     ", qtd_diferenca)\nSelect b.seq_pre_venda\n, b.seq_item_wms\n, b.cod_item\n, 0\n, 0\n"
     "from tab_wms_pre_venda a\njoin tab_item_pre_venda b on b.seq_pre_venda = a.seq_pre_venda\n"
     "join tab_natureza_operacao c on c.cod_natureza_operacao = b.cod_natureza_operacao\n"
     "where (cast(coalesce(a.ind_status_wms,'0') as Integer) = 0)\n"
     "and coalesce(a.ind_finalizado_processo,'N') = 'N'\n"
     "and coalesce(c.ind_gera_estoque,'N') = 'S'\nand not Exists(Select 1\n"
     "from tab_wms_item_pre_venda aa\nwhere aa.seq_pre_venda = a.seq_pre_venda\n"
     "and aa.seq_item = b.seq_item_wms)\nand b.seq_item_wms is not null"},
    {"pre-sales to follow", false,
     "SELECT a.seq_pre_venda\n, cast(coalesce(a.ind_status_wms,'0') as Integer) as ind_status_wms\n"
     "FROM tab_wms_pre_venda a\nWHERE (cast(coalesce(a.ind_status_wms,'0') as Integer) not in (6,9))\n"
     "AND (coalesce(a.ind_finalizado_processo,'N') = 'N')\n"
     "AND (coalesce(a.ind_cancelado,'N') = 'N')\n"
     "AND a.dta_cadastro BETWEEN CURRENT_DATE - 90 and CURRENT_DATE\nAND Exists(Select 1\n"
     "from tab_pre_venda aa\nwhere aa.seq_pre_venda = a.seq_pre_venda\nand aa.ind_status = 'AP')\n"
     "AND Exists(Select 1\nfrom tab_wms_item_pre_venda aa\n"
     "where aa.seq_pre_venda = a.seq_pre_venda)\norder by a.seq_pre_venda asc"},
    {"pre-sale lines", false,
     "SELECT cast(0 as varchar(20)) as saida_id\n"
     ", Cast(a.seq_pre_venda as numeric(10)) as nrodoc\n"
     ", cast(coalesce(b.seq_item_wms, b.seq_item) as numeric(5,0)) as num_item\n"
     ", cast(b.cod_item as VARCHAR(20)) as cod_item\n, cast(1 as varchar(1)) as tpdoc\n"
     ", cast('0' as varchar(2)) as status\n, cast(a.cod_empresa as varchar(5)) as empresa\n"
     ", cast(a.cod_empresa as varchar(5)) as cd\n"
     ", cast(b.cod_almoxarifado as varchar(5)) as cod_almox\n"
     ", cast(a.dta_emissao as TIMESTAMP) as dt_emissao\n"
     ", cast(CURRENT_DATE as timestamp) as dt_entrega\n"
     ", cast(a.cod_pessoa_cliente as varchar(10)) as cod_cliente\n"
     ", cast(REPLACE(c.nom_pessoa, 'FERLANDA LTDA -', '') as varchar(100)) as desc_cliente\n"
     ", cast(c.num_cnpj_cpf as VARCHAR(20)) as cnpj\n"
     ", cast(c.des_logradouro as varchar(100)) as endereco\n"
     ", cast(c.nom_bairro as varchar(50)) as bairro\n, cast(e.nom_cidade as VARCHAR(50)) as cidade\n"
     ", cast(f.sgl_estado as  VARCHAR(2)) as uf\n, cast(c.num_cep as VARCHAR(10)) as cep\n"
     ", cast(coalesce(a.des_observacao, '') as VARCHAR(2000)) as obs\n"
     ", cast(b.qtd_item_convertido as numeric(17,4)) as qtde\n"
     ", cast(coalesce(c.des_complemento, '') as varchar(100)) as descr_compl\n"
     ", cast('1' as varchar(10)) as tipo_pedido\n"
     ", cast(coalesce(b.des_observacao, '') as VARCHAR(100)) as obs_item\n"
     ", a.seq_pre_venda\n, coalesce(b.seq_item_wms, b.seq_item) as num_item_torvik\n"
     ", b.cod_item as cod_item_torvik\nFROM tab_pre_venda a\n"
     "JOIN tab_item_pre_venda b on b.seq_pre_venda = a.seq_pre_venda\n"
     "JOIN tab_pessoa c on c.cod_pessoa = a.cod_pessoa_cliente\n"
     "JOIN tab_unidade d on d.cod_unidade = b.cod_unidade_venda\n"
     "JOIN tab_cidade e on e.cod_cidade = c.cod_cidade\n"
     "JOIN tab_estado f on f.cod_estado = e.cod_estado\n"
     "join tab_natureza_operacao g on g.cod_natureza_operacao = b.cod_natureza_operacao\n"
     "join tab_wms_pre_venda h on h.seq_pre_venda = a.seq_pre_venda\n"
     "WHERE g.ind_gera_estoque = 'S'\nAND a.ind_status = 'AP'\n"
     "AND A.dta_emissao BETWEEN CURRENT_DATE - 90 and CURRENT_DATE\n"
     "AND (coalesce(h.ind_cancelado,'N') = 'N')\n"
     "AND (cast(coalesce(h.ind_status_wms,'0') as Integer) = 0)\n"
     "AND (coalesce(h.ind_finalizado_processo,'N') = 'N')\nOrder by a.seq_pre_venda, b.seq_item asc"},
    {"order line insert", true,
     "INSERT INTO tb_wms_pedidos( saida_id\n, num_carga\n, nrodoc\n, num_item\n, cod_item\n"
     ", qtde_exec\n, tpdoc\n, tpdoc_cli\n, status\n, dthr\n, autsai_id\n, pedido_id\n, empresa\n"
     ", cd\n, cod_almox\n, dt_emissao\n, dt_entrega\n, cod_cliente\n, desc_cliente\n, cnpj\n"
     ", endereco\n, bairro\n, cidade\n, uf\n, cep\n, obs\n, cod_transp\n, placa\n, qtde\n"
     ", prioridade\n, descr_compl\n, tipo_pedido\n, obs_item\n, shelf_life\n, lote)\n"
     "Select :saida_id\n, null\n, :nrodoc\n, :num_item\n, :cod_item\n, null\n, :tpdoc\n, null\n"
     ", :status\n, null\n, null\n, null\n, :empresa\n, :cd\n, :cod_almox\n, :dt_emissao\n"
     ", :dt_entrega\n, :cod_cliente\n, :desc_cliente\n, :cnpj\n, :endereco\n, :bairro\n"
     ", :cidade\n, :uf\n, :cep\n, :obs\n, null\n, null\n, :qtde\n, null\n, :descr_compl\n"
     ", :tipo_pedido\n, :obs_item\n, null\n, null\nwhere not EXISTS(Select 1\n"
     "from tb_wms_pedidos aa\nwhere cast(aa.nrodoc as Integer) = :nrodoc_torvik\n"
     "and cast(aa.num_item as Integer) = :num_item_torvik\n"
     "and cast(aa.cod_item as Integer) = :cod_item_torvik);"},
    {"order statuses", true,
     "SELECT distinct on (a.status, a.nrodoc)\nCAST(a.status as Integer) as status\n"
     ", cast(a.nrodoc as Integer) as seq_pre_venda\nFROM tb_wms_pedidos a\n"
     " WHERE cast(a.nrodoc as Integer) in (1,2) \nOrder By a.status, a.nrodoc asc"},
    {"order quantities", true,
     "SELECT distinct on ( a.nrodoc, a.num_item, a.cod_item)\n"
     "cast(a.nrodoc as Integer) as seq_pre_venda\n, a.status\n"
     ", cast(a.qtde_exec as double PRECISION) as qtde_exec\n"
     ", cast(a.qtde as double PRECISION) as qtde\n, cast(a.cod_item as INTEGER) as Cod_item\n"
     ", cast(a.num_item as Integer) as seq_item\nFROM tb_wms_pedidos a\n"
     " WHERE cast(a.nrodoc as Integer) in (1,2) \n"
     "ORDER BY a.nrodoc, a.num_item, a.cod_item asc, a.qtde_exec desc"},
    {"recent orders", true,
     "SELECT distinct on (cast(a.nrodoc as Integer))\ncast(a.nrodoc as Integer) as seq_pre_venda\n"
     ", a.dt_emissao\nFROM tb_wms_pedidos a\n"
     "WHERE cast(a.dt_emissao as date) BETWEEN CURRENT_DATE - 90 and CURRENT_DATE\n"
     "ORDER by cast(a.nrodoc as Integer) desc"},
    {"pre-sale ERP count", false,
     "SELECT count(a.seq_item) as qtdRegistro\nFROM tab_wms_item_pre_venda a\n"
     "WHERE a.seq_pre_venda = :seqPreVenda"},
    {"pre-sale WMS count", true,
     "SELECT Count(a.nrodoc) as qtdRegistro\nFROM tb_wms_pedidos a\n"
     "WHERE cast(a.nrodoc as Integer) = :seqPreVenda"},
    {"pre-sale status", false,
     "Update tab_wms_pre_venda a set ind_status_wms = :ind_status_wms\n"
     ", dta_atualizacao = :dta_atualizacao\nwhere a.seq_pre_venda = :seq_pre_venda;"},
    {"pre-sale line quantities", false,
     "Update tab_wms_item_pre_venda a set qtd_wms = :qtd_wms\n, qtd_diferenca = :qtd_diferenca\n"
     "where a.seq_pre_venda = :seq_pre_venda\nand a.cod_item = :cod_item\n"
     "and a.seq_item = :seq_item;"},
    {"pending transfers", true,
     "SELECT A.ID AS SEQMOVIMENTO\n, CAST(A.COD_ITEM  AS INTEGER) AS COD_ITEM\n"
     ", CAST(A.QTDE AS DOUBLE PRECISION) AS QTDE\n, cast(A.DTHR as Date) AS DTA_TRANSFERENCIA\n"
     ", CAST(A.EMPRESA AS INTEGER) AS COD_EMPRESA\n"
     ", CAST(A.COD_ALMOX_ORIG AS INTEGER) AS COD_ALMOXARIFADO_ORIGEM\n"
     ", CAST(A.COD_ALMOX_DEST AS INTEGER) AS COD_ALMOXARIFADO_DESTINO\n"
     ", CAST(A.USUARIO AS VARCHAR(60)) AS NOM_USUARIO\nFROM TB_WMS_MOVIMENTACOES A\n"
     "WHERE A.STATUS = '0'\nAND A.TIPO = 'TRA'\n"
     "AND a.dthr between current_date - 60 and current_date\nOrder by cast(A.DTHR as Date) desc"},
    {"active warehouses", false,
     "SELECT a.cod_almoxarifado\nFROM tab_almoxarifado a\nWHERE a.cod_empresa = :cod_empresa\n"
     "AND coalesce(a.ind_desativado, 'S') = 'N'"},
    {"origin stock", false,
     "SELECT round(cast(coalesce(sum(aa.qtd_movimento_estoque *\n"
     "(POSITION('E' in bb.ind_tipo_movimento)  * 2 - 1)), 0) as numeric), 5) as Qtd_Atual\n"
     "FROM tab_movimento_estoque aa\n"
     "JOIN tab_tipo_movimento_estoque bb on (bb.cod_tipo_movimento = aa.cod_tipo_movimento)\n"
     "WHERE aa.cod_item = :cod_item\nAND aa.cod_empresa = :Cod_Empresa\n"
     "AND aa.cod_almoxarifado = :Cod_almoxarifado\nAND aa.dta_movimento <= :dta_movimento"},
    {"transfer header", false,
     "INSERT INTO tab_transferencia_almoxarifado ( seq_transferencia\n, ind_tipo_transferencia\n"
     ", cod_almoxarifado_origem\n, cod_almoxarifado_destino\n, dta_transferencia\n"
     ", num_documento\n, cod_empresa\n, nom_usuario)\nVALUES( :seq_transferencia\n, 'M'\n"
     ", :cod_almoxarifado_origem\n, :cod_almoxarifado_destino\n, :dta_transferencia\n"
     ", cast(:num_documento as varchar(10))\n, :cod_empresa\n, :nom_usuario)"},
    {"transfer item", false,
     "INSERT INTO tab_transf_almox_item ( seq_transferencia\n, cod_item\n, qtd_movimento)\n"
     "VALUES ( :seq_transferencia\n, :cod_item\n, :qtd_movimento)"},
    {"movement integrated", true,
     "UPDATE TB_WMS_MOVIMENTACOES SET STATUS = '1'\nWHERE ID = :SEQMOVIMENTO"},
    {"inventories to follow", false,
     "SELECT a.seq_inventario\nFROM tab_inventario_estoque a\n"
     "WHERE a.ind_status_wms in ('1','2')\nORDER by a.seq_inventario asc"},
    {"inventory statuses", true,
     "SELECT DISTINCT a.status\nFROM tb_wms_inventario a\n"
     "WHERE cast(a.num_inventario as Integer) = :SeqInventario"},
    {"inventory counts", true,
     "SELECT cast(a.cod_item as Integer) as cod_item\n"
     ", cast(a.qtde_wms as Double Precision) as qtd_wms\nFROM tb_wms_inventario a\n"
     "WHERE cast(a.num_inventario as Integer) = :SeqInventario\nORDER BY a.cod_item asc"},
    {"inventory rows", false,
     "SELECT CAST(A.SEQ_INVENTARIO AS NUMERIC(10)) AS NUM_INVENTARIO\n"
     ", CAST(B.COD_ITEM AS VARCHAR(20)) AS COD_ITEM\n, CAST(NULL AS VARCHAR(50)) AS LOTE\n"
     ", CAST(B.QTD_SALDO_SISTEMA AS NUMERIC(17,4)) AS QTDE_ERP\n"
     ", CAST(NULL AS NUMERIC(17,4)) AS QTDE_WMS\n, CAST(A.IND_STATUS_WMS AS NUMERIC(1)) AS STATUS\n"
     ", CAST(B.VAL_CUSTO_MEDIO AS NUMERIC(17,4)) AS CUSTO\n"
     ", CAST(A.DTA_INVENTARIO AS TIMESTAMP) AS DATA\n"
     ", CAST(CURRENT_TIMESTAMP AS TIMESTAMP) AS DATA_ALTERACAO\n"
     ", CAST(A.COD_EMPRESA AS VARCHAR(5)) AS EMPRESA\n, CAST(A.COD_EMPRESA AS VARCHAR(5)) AS CD\n"
     ", CAST(A.COD_ALMOXARIFADO AS VARCHAR(15)) AS COD_ALMOX\nFROM TAB_INVENTARIO_ESTOQUE A\n"
     "JOIN TAB_CONTAGEM_INVENTARIO B ON B.SEQ_INVENTARIO = A.SEQ_INVENTARIO\n"
     "WHERE A.SEQ_INVENTARIO = :SEQINVENTARIO\nORDER BY A.SEQ_INVENTARIO, B.COD_ITEM ASC"},
    {"inventory insert", true,
     "INSERT INTO TB_WMS_INVENTARIO ( num_inventario\n, cod_item\n, lote\n, qtde_erp\n, qtde_wms\n"
     ", status\n, custo\n, data\n, data_alteracao\n, empresa\n, cd\n, cod_almox)\n"
     "VALUES( :num_inventario\n, :cod_item\n, :lote\n, :qtde_erp\n, :qtde_wms\n, :status\n"
     ", :custo\n, :data\n, :data_alteracao\n, :empresa\n, :cd\n, :cod_almox)"},
    {"counted quantity", false,
     "UPDATE TAB_CONTAGEM_INVENTARIO SET qtd_contagem_1 = :qtd_wms\n"
     ", qtd_contagem_aceita = :qtd_wms\n, qtd_wms = :qtd_wms\nWHERE seq_inventario = :SeqInventario\n"
     "and cod_item = :cod_item"},
    {"inventory status", false,
     "Update tab_inventario_estoque set ind_status_wms = :ind_status_wms\n"
     "where seq_inventario = :SeqInventario"},
};

}  // namespace

// Asks the server what encoding each database really has, instead of trusting the names handed to
// the fixture. The encoding matters for what can be stored: LATIN1 has no euro sign, so PostgreSQL
// refuses it there, while a UTF8 database would take it and hide the difference.
TEST_F(Fixtures, DatabasesHaveTheirEncodings)
{
    // current_database() makes the same text work for both databases. pg_encoding_to_char turns
    // the stored number into PostgreSQL's own name for the encoding, and that name is what the
    // expected strings must match.
    const char* sql = "select pg_encoding_to_char(encoding) from pg_database "
                      "where datname = current_database()";
    // The comparison is on exact text, so a synonym such as ISO-8859-1 would not pass even though
    // it means the same encoding.
    EXPECT_EQ(erp_db.scalar(sql), "LATIN1");
    EXPECT_EQ(wms_db.scalar(sql), "UTF8");
}

// Passing means that the server accepted every statement: tables, columns, functions, casts and
// parameter types all resolve. Nothing is said about the rows returned or changed. A new job
// statement is covered by adding an entry to the table; no code here needs to change unless it
// starts with another verb that returns rows.
TEST_F(Fixtures, EveryJobStatementRunsWithItsParameters)
{
    // Entries run in table order, but none may depend on an earlier one, since each has its own
    // transaction and its parameters carry no values.
    for (const auto& s : statements) {
        // Adds the entry's name to any failure reported in this pass, which matters because the
        // SQL itself is not printed.
        SCOPED_TRACE(s.name);
        // Both operands are connections of the same type, so the choice yields a reference to one
        // of the fixture's members and not a copy.
        auto& c = s.on_wms ? wms : erp;
        // PostgreSQL rejects further statements in a transaction once one has failed, with a state
        // other than the one accepted below. With a single transaction for the whole loop, the
        // first refused null would therefore fail the statements after it on that connection. This
        // one ends with the loop body, and no commit is asked for.
        runtime::db::transaction tx{c};
        // Declared after the transaction, so it is destroyed before it: the query is gone by the
        // time the transaction ends.
        runtime::db::query q{c};
        // The texts put some demands on parameter parsing. The colons in 'YYYY/MM/DD HH24:MI:SS'
        // are inside quotes and must stay text, and one name can occur several times, as :qtd_wms
        // does three times in "counted quantity".
        q.SQL.Text(s.sql);
        try {
            // Statements that return rows are opened, the others run; nulls where keys are
            // required are the only refusal allowed.
            const std::string head = runtime::db::parse_parameters(s.sql).text.substr(0, 6);
            // The head is taken from the parsed text and compared with three spellings, since the
            // comparison is case-sensitive and the table has both SELECT and Select. An insert fed
            // by a query, such as "receipt line insert", begins with INSERT and is therefore
            // executed, although a Select follows further on.
            if (head == "SELECT" || head == "select" || head == "Select")
                q.Open();
            else
                q.ExecSQL();
        } catch (const runtime::db::sql_error& e) {
            // 23502 is PostgreSQL's not-null violation. It is raised while a row is being stored,
            // after names and types have been resolved, so such a refusal still proves that the
            // statement fits the schema. A missing table (42P01), a missing column (42703) or a
            // type mismatch (42804) fails here with the server's message, and the loop goes on
            // with the next entry.
            EXPECT_EQ(e.sqlstate(), "23502") << e.what();
        }
    }
}

// Each case writes twice through a view and then reads the base table, which shows that the view
// passes inserts and updates on to the place where the rows are kept. The four cases use four
// different tables, so they do not disturb one another.
TEST_F(Fixtures, WmsViewsTakeInsertsAndUpdates)
{
    // The values are chosen to catch losses on the way. Two cases carry accented text, and the
    // carrier key 'O''Neil' is O'Neil once SQL has read the doubled quote. The stock case sets
    // 2.25 and expects 2.2500000, which holds the quantity column to seven decimals. The check
    // queries have no WHERE, so each relies on its table holding just the one row inserted by its
    // case.
    const struct { const char* insert; const char* update; const char* check; const char* expected; }
        casos[] = {
            {"insert into v_wms_item (cod_item, desc_tecnica, empresa) values ('7', 'Pá', '1')",
             "update v_wms_item set desc_tecnica = 'Pá de aço' where cod_item = '7'",
             "select desc_tecnica from tb_wms_item", "Pá de aço"},
            {"insert into v_wms_transportadoras (cod_transp, descricao, empresa) "
             "values ('O''Neil', 'x', '1')",
             "update v_wms_transportadoras set descricao = 'Transportes Ávila' "
             "where cod_transp = 'O''Neil'",
             "select descricao from tb_wms_transportadora", "Transportes Ávila"},
            {"insert into v_wms_codbarras (cod_item, tipo, cod_barra, qtde_unid_emb, empresa) "
             "values ('7', 1, '789', 1, '1')",
             "update v_wms_codbarras set cod_barra = '790' where cod_item = '7'",
             "select cod_barra from tb_wms_codbarras", "790"},
            {"insert into v_wms_estoque (cod_item, lote, qtde, tp_est, custo, empresa, cd, "
             "cod_almox) values ('7', '', 1.5, 1, 2, '1', '1', '3')",
             "update v_wms_estoque set qtde = 2.25 where cod_item = '7' and cod_almox = '3'",
             "select qtde from tb_wms_estoque", "2.2500000"},
        };
    for (const auto& c : casos) {
        // The insert text is what identifies a case in failure output, as the cases have no names
        // of their own.
        SCOPED_TRACE(c.insert);
        // Must come first: the update finds its row by the key values inserted here.
        wms_db.exec(c.insert);
        // An update that matches no row is no error in SQL, so this call alone proves little. The
        // check after it does: if the item row had not been found, the table would still hold "Pá"
        // instead of "Pá de aço".
        wms_db.exec(c.update);
        // The result is compared as text, so the number of decimals counts as well as the value.
        EXPECT_EQ(wms_db.scalar(c.check), c.expected);
    }
}

// Repeats an insert through a view and expects a refusal, so the one-row-per-key rule has to hold
// for writes that go through the views, not just for writes to the tables. Items are unique per
// company, stock rows per item, company, cd and warehouse.
TEST_F(Fixtures, MasterDataViewsRefuseASecondRowForOneKey)
{
    // The first row for this key has to be accepted. It also proves that the statement is valid
    // with the other columns left out, which gives the refusal below its meaning.
    wms_db.exec("insert into v_wms_item (cod_item, empresa) values ('7', '1')");
    // The same item in company 2 is another key. A uniqueness rule on cod_item alone would fail at
    // this line.
    wms_db.exec("insert into v_wms_item (cod_item, empresa) values ('7', '2')");
    // Word for word the first insert, which succeeded, so the only thing that can make it fail now
    // is the row already there. Any standard exception is accepted; the test does not tie itself
    // to one error type.
    EXPECT_THROW(wms_db.exec("insert into v_wms_item (cod_item, empresa) values ('7', '1')"),
                 std::exception);
    // Runs on the same scratch database right after a refused insert, so that refusal must not
    // leave a failed transaction open. Quantity, cost and lot are left out here: the key columns
    // alone have to be enough for a stock row.
    wms_db.exec("insert into v_wms_estoque (cod_item, empresa, cd, cod_almox) "
                "values ('7', '1', '1', '3')");
    // Again an exact repeat of an accepted insert. All four key values are equal, so this does not
    // show what happens when just one of them differs.
    EXPECT_THROW(wms_db.exec("insert into v_wms_estoque (cod_item, empresa, cd, cod_almox) "
                             "values ('7', '1', '1', '3')"),
                 std::exception);
}

// Feeds known movements to sp_obtem_saldo_item_qtde, the function the "stock rows" statement
// calls, and compares the balance on four successive days. Type E adds to the balance, type S
// takes away, and movements dated on the day asked for are included.
TEST_F(Fixtures, StockBalanceSumsEntriesLessExitsUpToTheDay)
{
    // The first three movements belong to item 10, company 1, warehouse 5: plus 10, minus 2.5,
    // plus 100. Each of the other three differs from them in one key only (company 2, warehouse 6,
    // item 11) and carries 7, so a forgotten filter would show as 17 instead of 10 on the first
    // day. The movement types go in first because the movements name their codes. That insert has
    // no column list, so it relies on the code and the letter being the table's first two columns.
    erp_db.exec(R"(
        insert into tab_tipo_movimento_estoque values (1, 'E'), (2, 'S');
        insert into tab_movimento_estoque (cod_item, cod_empresa, cod_almoxarifado, dta_movimento,
                                           qtd_movimento_estoque, cod_tipo_movimento) values
          (10, 1, 5, date '2024-03-01', 10, 1),
          (10, 1, 5, date '2024-03-02', 2.5, 2),
          (10, 1, 5, date '2024-03-03', 100, 1),
          (10, 2, 5, date '2024-03-01', 7, 1),
          (10, 1, 6, date '2024-03-01', 7, 1),
          (11, 1, 5, date '2024-03-01', 7, 1);
    )");
    // Worked out by day: nothing on 29 February, then 10, then 10 - 2.5 = 7.5, then 7.5 + 100 =
    // 107.5. The comparison is on text, so the format is checked too: a plain 0 where no movement
    // counts, five decimals once there is one. A result of 0.00000 for the first day would fail.
    const struct { const char* dia; const char* saldo; } casos[] = {
        {"2024-02-29", "0"}, {"2024-03-01", "10.00000"}, {"2024-03-02", "7.50000"},
        {"2024-03-03", "107.50000"},
    };
    for (const auto& c : casos) {
        // Names the day in a failure, since all four calls differ only in their date.
        SCOPED_TRACE(c.dia);
        // The function takes company, item, warehouse and day in that order, while the movement
        // columns above start with the item. The three keys have different values (1, 10, 5), so
        // swapped arguments would miss the rows and not pass by chance.
        EXPECT_EQ(erp_db.scalar(std::string("select * from sp_obtem_saldo_item_qtde(1, 10, 5, date '")
                                + c.dia + "', 'N')"),
                  c.saldo);
    }
}

// A missing index changes no result, only the time a read takes, so the statement test cannot
// notice one; this test looks in the catalog instead. A table listed with several columns needs an
// index starting with each of them. For tab_wms_item, one combined index over its three columns
// would satisfy only the column that comes first in it.
TEST_F(Fixtures, QueueTablesAreIndexedOnTheirKeyAndTimeColumns)
{
    // An index whose first column is the one the queue reads search or order by.
    const struct { bool on_wms; const char* table; const char* column; } casos[] = {
        {false, "tab_wms_item", "seq_wms_item"},
        {false, "tab_wms_item", "cod_empresa"},
        {false, "tab_wms_item", "cod_item"},
        {false, "tab_wms_item_cod_barra", "seq_wms_item_cod_barra"},
        {false, "tab_wms_item_cod_barra", "cod_item"},
        {false, "tab_wms_item_cod_barra", "dta_registro"},
        {false, "tmp_wms_mov_estoque", "seq_wms_mov_estoque"},
        {false, "tmp_wms_mov_estoque", "cod_item"},
        {false, "tmp_wms_mov_estoque", "dta_registro"},
        {false, "tab_wms_entrada", "seq_wms_entrada"},
        {false, "tab_wms_entrada", "dta_cadastro"},
        {false, "tab_wms_pre_venda", "seq_pre_venda"},
        {false, "tab_wms_pre_venda", "dta_cadastro"},
        {false, "tab_wms_item_pre_venda", "seq_pre_venda"},
        {false, "tab_inventario_estoque", "ind_status_wms"},
        {false, "tab_movimento_estoque", "cod_item"},
        {true, "tb_wms_item", "cod_item"},
        {true, "tb_wms_item", "empresa"},
        {true, "tb_wms_transportadora", "cod_transp"},
        {true, "tb_wms_codbarras", "cod_item"},
        {true, "tb_wms_estoque", "cod_item"},
        {true, "tb_wms_entrada", "seq_nota_entrada"},
        {true, "tb_wms_movimentacoes", "status"},
        {true, "tb_wms_movimentacoes", "id"},
    };
    // A missing index fails its own pair and the loop goes on, so one run lists every gap.
    for (const auto& c : casos) {
        // Gives failures a label such as "tab_wms_item.cod_empresa", since the count in the
        // message says nothing about where it came from.
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // A reference to one of the fixture's databases, so choosing makes no copy; only scalar is
        // called on it, which works on a const object.
        const auto& db = c.on_wms ? wms_db : erp_db;
        // indkey lists the column numbers of an index, and position 0 is its leading column. An
        // index on an expression has 0 there, which matches no column, so such indexes need the
        // separate check below. The cast to regclass raises an error when the table does not
        // exist, so a mistyped name is not mistaken for a missing index. The count arrives as
        // text, hence the comparison with "0"; more than one matching index is fine.
        EXPECT_NE(db.scalar(std::string(
                      "select count(*) from pg_index i "
                      "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0] "
                      "where i.indrelid = '") + c.table + "'::regclass and a.attname = '" +
                            c.column + "'"),
                  "0");
    }
    // The order and inventory tables are searched through the integer form of their numbers.
    for (const char* t : {"tb_wms_pedidos", "tb_wms_inventario"}) {
        // Tells the two tables apart in a failure, because both use the same query text and the
        // same expected count.
        SCOPED_TRACE(t);
        // The job statements compare cast(nrodoc as Integer) and cast(num_inventario as Integer),
        // and PostgreSQL can use an index for that only if it is built on the same expression. The
        // catalog prints such a cast as (nrodoc)::integer, whichever way the script wrote it. AND
        // binds tighter than OR, so the condition means this table with either of the two
        // expressions. The expected count is exactly 1, so a second index containing the
        // expression would fail as well.
        EXPECT_EQ(wms_db.scalar(std::string("select count(*) from pg_indexes where tablename = '") +
                                t + "' and indexdef like '%(nrodoc)::integer%' or tablename = '" +
                                t + "' and indexdef like '%(num_inventario)::integer%'"),
                  "1");
    }
}
