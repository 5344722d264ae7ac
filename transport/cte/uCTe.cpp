#include "transport/cte/uCTe.h"

#include "base/TkBibl.h"
#include "runtime/program.h"
#include "transport/uInstalaSchemas.h"

TCTeLib* CTeLib = nullptr;

void ExtraiSchemasCTe()
{
    GravaSchemas(runtime::program_path("CTe\\Schemas"), fiscal::schemas::cte());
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
