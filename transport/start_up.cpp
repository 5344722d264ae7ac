/*
 * Builds the transport library objects in a fixed order, publishes each through a global raw
 * pointer, and takes them down in reverse.
 */
#include "transport/start_up.h"

#include <memory>

#include "transport/ciot/uCIOT.h"
#include "transport/cte/uCTe.h"
#include "transport/cte/uListaUnidades.h"
#include "transport/mdfe/uMDFe.h"
#include "transport/reinf/uReinf.h"
#include "transport/soap/uRegistroSOAP.h"

namespace transport {

namespace {

// The application object owns the library objects; these stand for it.
std::unique_ptr<TMDFeLib> mdfe;
std::unique_ptr<TCTeLib> cte;
std::unique_ptr<TCIOTLib> ciot;

}  // namespace

void run_start_up()
{
    // If a later step throws, objects already built stay, so a repeated call skips them and
    // resumes at the one still null.
    if (!mdfe) {
        mdfe = TMDFeLib::Configure();
        MDFeLib = mdfe.get();
    }
    if (!cte) {
        cte = TCTeLib::Configure();
        CTeLib = cte.get();
    }
    if (!ciot) {
        ciot = std::make_unique<TCIOTLib>();
        CIOTLib = ciot.get();
    }
    ExtraiSchemasReinf();
    if (!ListaUnidades)
        CriaListaUnidades();
    RegistraInterfacesSOAP();
}

void run_shut_down()
{
    LiberaListaUnidades();
    // The global is cleared before its owner is reset, so it does not point at a destroyed object.
    CIOTLib = nullptr;
    ciot.reset();
    CTeLib = nullptr;
    cte.reset();
    MDFeLib = nullptr;
    mdfe.reset();
}

}  // namespace transport
