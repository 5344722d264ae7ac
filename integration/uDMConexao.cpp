/*
 * Opens a pair of PostgreSQL connections, Torvik and WMS, from the ini file and holds the SQL that
 * reads carriers and items on both sides. The constructor connects to nothing; ConexaoBaseDeDados
 * reads the file and then connects, and has to come before a query is run. The Torvik statements
 * shape the ERP tables into the same column names, in the same order, as the selects on the WMS
 * views, so a column changed on one side has to change on the other.
 */
#include "integration/uDMConexao.h"

#include <filesystem>

#include "base/uCriptografia.h"
#include "integration/uFrmConfiguracoes.h"
#include "runtime/format.h"
#include "runtime/inifile.h"

TdmConexao* dmConexao = nullptr;

namespace {

// Closes first because the settings are rewritten, so a second call reconnects with the new
// values. If the port conversion or the decryption throws, Open is not reached.
void abre(TUniConnection& c, const std::string& servidor, const std::string& porta,
          const std::string& base, const std::string& usuario, const std::string& senha)
{
    c.Close();
    c.ProviderName = "PostgreSQL";
    auto& p = c.settings();
    p.server = servidor;
    p.port = IntToStr(StrToInt(porta));
    p.database = base;
    p.user = usuario;
    // The file keeps cipher text; the server wants the password itself.
    p.password = DescriptografaSenha(senha);
    p.client_charset = "UTF8";  // UseUniCode
    c.Open();
}

}  // namespace

// The queries receive their connections in the initialiser list. This works because conTorvik and
// conWMS are declared before them in the class and members are built in declaration order; moving
// the connections below would hand over objects not yet constructed.
TdmConexao::TdmConexao(QObject* parent)
    : QObject(parent),
      qTorvikViewTransporte(conTorvik),
      qTorvikViewItem(conTorvik),
      qWMSViewTransporte(conWMS),
      qWMSViewItem(conWMS)
{
    setObjectName("dmConexao");
    conTorvik.ProviderName = "PostgreSQL";

    auto& t = qTorvikViewTransporte.SQL;
    // The casts fix the type and width of the columns. In PostgreSQL an explicit cast to
    // varchar(n) cuts longer text without an error: a nom_pessoa of 120 characters comes out as
    // its first 100.
    t.Add("select cast(a.cod_pessoa as varchar(20)) as COD_TRANSP,");
    t.Add("       cast(a.nom_pessoa as varchar(100)) as DESCRICAO,");
    t.Add("       cast(a.num_cnpj_cpf as varchar(20)) as CNPJ,");
    t.Add("       cast(a.num_ie_rg as varchar(20)) as INSCR_EST,");
    t.Add("       cast(a.des_logradouro as varchar(100)) as endereco,");
    t.Add("       cast(a.nom_bairro as varchar(40)) as bairro,");
    t.Add("       cast(b.nom_cidade as varchar(50)) as cidade,");
    t.Add("       cast(c.sgl_estado as varchar(2)) as UF,");
    t.Add("       cast(a.num_cep as varchar(10)) as CEP,");
    t.Add("       cast(0 as varchar(5)) as empresa");
    t.Add("  from tab_pessoa a");
    t.Add("  join tab_cidade b on b.cod_cidade = a.cod_cidade");
    t.Add("  join tab_estado c on c.cod_estado = b.cod_estado");
    t.Add(" where a.ind_transportadora = 'S'");
    t.Add(" order by a.cod_pessoa asc");

    auto& i = qTorvikViewItem.SQL;
    i.Add("select cast(a.cod_item as varchar(20)) as COD_ITEM,");
    i.Add("       cast(a.des_item as varchar(100)) as desc_tecnica,");
    i.Add("       cast(a.cod_referencia as varchar(20)) as referencia,");
    i.Add("       cast(b.sgl_unidade as varchar(5)) as UM,");
    i.Add("       cast(a.qtd_peso_bruto as numeric(10,5)) as Peso,");
    i.Add("       cast(b.num_fator_conversao as numeric(17,4)) as qtde_emb,");
    i.Add("       cast('N' as varchar(1)) as CONTR_VALIDADE,");
    i.Add("       cast('N' as varchar(1)) as CONTR_SERIE,");
    i.Add("       cast('N' as varchar(1)) as CONTR_LOTE,");
    // Only 'S' becomes 'A'; everything else, null included, becomes 'I'.
    i.Add("       cast(case when c.ind_item_ativo = 'S' then 'A' else 'I' end as varchar(1)) as situacao,");
    i.Add("       cast(0 as numeric(10,6)) as Cubagem,");
    i.Add("       cast(0 as numeric(5)) as qtde_lastro,");
    i.Add("       cast(0 as numeric(5)) as lastro,");
    i.Add("       cast(0 as numeric(5)) as qtde_palete,");
    i.Add("       cast('N' as varchar(1)) as inspecao,");
    i.Add("       cast(0 as numeric(3)) as perc_tol_mais,");
    i.Add("       cast(0 as numeric(3)) as perc_tol_menos,");
    i.Add("       cast('N' as varchar(1)) as sep_qtde_variavel,");
    i.Add("       cast(0 as numeric(5)) as dias_validade,");
    // EMPRESA is 0 when the item's packaging rows for active companies are as many as the active
    // companies, otherwise the company of row c. With 3 active companies, 3 such rows give 0 and 2
    // give c.cod_empresa.
    i.Add("       cast(case when (select count(*)");
    i.Add("                         from tab_item_embalagem d");
    i.Add("                         join tab_item_embalagem_empresa e on e.cod_barra = d.cod_barra");
    i.Add("                         join tab_empresa f on f.cod_empresa = e.cod_empresa");
    i.Add("                        where d.cod_item = a.cod_item");
    i.Add("                          and f.ind_ativo = 'S')");
    i.Add("                 = (select count(*) from tab_empresa g where g.ind_ativo = 'S')");
    i.Add("                 then 0 else c.cod_empresa end as varchar(5)) as EMPRESA");
    i.Add("  from tab_item a");
    i.Add("  join tab_unidade b on b.cod_unidade = a.cod_unidade");
    i.Add("  join tab_item_empresa c on c.cod_item = a.cod_item");
    i.Add(" where a.ind_compra_centro_distribuicao = 'S'");
    // Parameter 810 names the company whose tab_item_empresa rows are used. If it is missing, the
    // subquery is null, the comparison is not true and the select returns no item.
    i.Add("   and c.cod_empresa = (select cast(p.val_parametro as integer)");
    i.Add("                          from tab_parametro_sistema p");
    i.Add("                         where p.cod_parametro = 810)");
    i.Add(" order by a.cod_item asc");

    auto& wt = qWMSViewTransporte.SQL;
    wt.Add("select COD_TRANSP, DESCRICAO, CNPJ, INSCR_EST, endereco, bairro, cidade, UF, CEP, Empresa");
    wt.Add("  from v_wms_transportadoras");

    auto& wi = qWMSViewItem.SQL;
    wi.Add("select Cod_item, desc_tecnica, referencia, UM, Peso, qtde_emb, CONTR_VALIDADE,");
    wi.Add("       CONTR_SERIE, CONTR_LOTE, situacao, Cubagem, qtde_lastro, lastro, qtde_palete,");
    wi.Add("       inspecao, perc_tol_mais, perc_tol_menos, sep_qtde_variavel, dias_validade, EMPRESA");
    wi.Add("  from V_WMS_ITEM");
}

TdmConexao::~TdmConexao() = default;

void TdmConexao::LerArquivoIni()
{
    // The folder depends on the working directory at the moment of the call: from /opt/app/bin the
    // file read is /opt/app/Varnel.ini.
    const auto pasta = std::filesystem::current_path();
    const TIniFile arquivo(pasta.parent_path() / integration::ini::arquivo);
    const char* s = integration::ini::secao_integracao;
    // Each field is its own default, so a key missing from the file keeps the value from before
    // the call, which is empty on a first read.
    AliasTorvik = arquivo.ReadString(s, "AliasTorvik", AliasTorvik);
    ServidorTorvik = arquivo.ReadString(s, "ServidorTorvik", ServidorTorvik);
    portaTorvik = arquivo.ReadString(s, "portaTorvik", portaTorvik);
    usuarioTorvik = arquivo.ReadString(s, "usuarioTorvik", usuarioTorvik);
    senhaTorvik = arquivo.ReadString(s, "senhaTorvik", senhaTorvik);
    AliasWMS = arquivo.ReadString(s, "AliasWMS", AliasWMS);
    ServidorWMS = arquivo.ReadString(s, "ServidorWMS", ServidorWMS);
    portaWMS = arquivo.ReadString(s, "portaWMS", portaWMS);
    usuarioWMS = arquivo.ReadString(s, "usuarioWMS", usuarioWMS);
    senhaWMS = arquivo.ReadString(s, "senhaWMS", senhaWMS);
}

void TdmConexao::ConexaoBaseDeDados()
{
    LerArquivoIni();
    // If this first call throws, conWMS is not touched; if the second one throws, conTorvik stays
    // open.
    abre(conTorvik, ServidorTorvik, portaTorvik, AliasTorvik, usuarioTorvik, senhaTorvik);
    abre(conWMS, ServidorWMS, portaWMS, AliasWMS, usuarioWMS, senhaWMS);
}

// The pointer stays valid when m_queries grows, because the vector moves the unique_ptr and not
// the query. The caller must not delete it. Nothing here removes entries, so a call made for each
// operation would keep adding queries until the module is destroyed.
runtime::db::query* TdmConexao::NewQryTorvik()
{
    return m_queries.emplace_back(std::make_unique<runtime::db::query>(conTorvik)).get();
}

runtime::db::query* TdmConexao::NewQryWMS()
{
    return m_queries.emplace_back(std::make_unique<runtime::db::query>(conWMS)).get();
}
