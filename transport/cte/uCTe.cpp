/*
 * Builds the CT-e library object: Configure runs the private constructor, which sets the component
 * to model 57 and layout 4.00, extracts the schemas beside the program and then reads the system
 * version.
 */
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
    ConfiguraComponente("CTe");
    fiscal::settings& c = ACBrCTe.Configuracoes;
    c.SSLType = fiscal::LT_all;
    c.VersaoDF = fiscal::ve400;
    c.Modelo = 57;
    c.ValidarDigest = false;
    ExtraiSchemasCTe();
    SoftVersion = ObtemVersaoSistema();
}
