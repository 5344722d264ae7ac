#include "transport/cte/uCTe.h"

#include <algorithm>

#include "base/TkBibl.h"
#include "runtime/program.h"

TCTeLib* CTeLib = nullptr;

namespace {

const char* const bases_v2[] = {
    "tiposGeralCTe", "retInutCTe", "retEventoCTe", "retEnviCTe", "retConsStatServCTe",
    "retConsSitCTe", "retConsReciCTe", "procInutCTe", "procEventoCTe", "procCTe",
    "inutCTeTiposBasico", "inutCTe", "evRegMultimodal", "evEPECCTe", "eventoCTeTiposBasico",
    "eventoCTe", "evCCeCTe", "evCancCTe", "enviCTe", "cteTiposBasico", "cteMultiModal",
    "cteModalRodoviario", "cteModalFerroviario", "cteModalDutoviario", "cteModalAquaviario",
    "cteModalAereo", "cte", "consStatServTiposBasico", "consStatServCTe", "consSitCTeTiposBasico",
    "consSitCTe", "consReciCTeTiposBasico", "consReciCTe", "cancCTeTiposBasico"};
const char* const novas_v3[] = {
    "cteModalRodoviarioOS", "cteOS", "evGTV", "evPrestDesacordo", "procCTeOS", "retCTeOS",
    "retCTe", "evCECTe", "evCancCECTe", "GTVe", "procGTVe", "retGTVe"};
// Layout 4.00 dropped the asynchronous reception and the old cancellation.
const char* const retiradas_v4[] = {"retEnviCTe", "retConsReciCTe", "enviCTe",
                                    "consReciCTeTiposBasico", "consReciCTe", "cancCTeTiposBasico"};
const char* const novas_v4[] = {"evIECTe", "evCancPrestDesacordo", "evCancIECTe"};

TSchemaRecurso par(const std::string& base, int versao)
{
    if (versao == 4 && base == "cteModalDutoviario")
        return {"Te_cteModalDutoviario_v4", "cteModalDutoviario_v4.00.xsd"};
    if (versao == 4 && base == "evCancPrestDesacordo")
        return {"evCancPrestDesacordo", "evCancPrestDesacordo.xsd"};
    const std::string v = std::to_string(versao);
    return {"CTe_" + base + "_v" + v, base + "_v" + v + ".00.xsd"};
}

std::vector<TSchemaRecurso> monta_tabela()
{
    std::vector<std::string> v2(std::begin(bases_v2), std::end(bases_v2));
    std::vector<std::string> v3 = v2;
    v3.insert(v3.end(), std::begin(novas_v3), std::end(novas_v3));
    std::vector<std::string> v4;
    for (const std::string& b : v3)
        if (std::find(std::begin(retiradas_v4), std::end(retiradas_v4), b) == std::end(retiradas_v4))
            v4.push_back(b);
    v4.insert(v4.end(), std::begin(novas_v4), std::end(novas_v4));

    std::vector<TSchemaRecurso> tabela{{"CTe_xmldsig", "xmldsig-core-schema_v1.01.xsd"}};
    for (const auto& [bases, versao] : {std::pair{&v2, 2}, std::pair{&v3, 3}, std::pair{&v4, 4}})
        for (const std::string& b : *bases)
            tabela.push_back(par(b, versao));
    return tabela;
}

}  // namespace

const std::vector<TSchemaRecurso>& TabelaSchemasCTe()
{
    static const std::vector<TSchemaRecurso> tabela = monta_tabela();
    return tabela;
}

void ExtraiSchemasCTe()
{
    GravaSchemas(runtime::program_path("CTe\\Schemas"), SchemasEmbutidos(TabelaSchemasCTe()));
}

std::unique_ptr<TCTeLib> TCTeLib::Configure()
{
    return std::unique_ptr<TCTeLib>(new TCTeLib());
}

TCTeLib::TCTeLib() : TBibliotecaFiscal(ACBrCTe, true)
{
    fiscal::settings& c = ACBrCTe.Configuracoes;
    c.SSLType = fiscal::LT_all;
    c.FormaEmissao = fiscal::teNormal;
    c.VersaoDF = fiscal::ve400;
    c.Modelo = 57;
    c.PathSalvar = runtime::program_path("CTe\\XML");
    c.PathSchemas = runtime::program_path("CTe\\Schemas");
    c.Ambiente = EmpresaHomologacao(DadosEmpresa.CNPJ) ? fiscal::taHomologacao : fiscal::taProducao;
    c.Visualizar = false;
    c.ValidarDigest = false;
    ExtraiSchemasCTe();
    SoftVersion = ObtemVersaoSistema();
}
