#include "app/start_up.h"

#include "base/FuncoesRAP.h"
#include "base/TkBibl_arquivos.h"
#include "base/uAlertas.h"
#include "base/uConfiguracaoNFe.h"
#include "collection/host/gbPlugin.h"
#include "base/uInicializacao.h"
#include "cheques/statements/uExtratoBancario.h"
#include "cheques/custody/gbConvCheque.h"
#include "controls/Dbi.h"
#include "controls/uFrmCalc.h"
#include "payments/gbPagto.h"
#include "transport/cte/uCTe.h"
#include "transport/start_up.h"

namespace varnel {

void run_start_up()
{
    // The base library first: the regional formats come before anything reads a number or a
    // date. Units that build on it follow in the order they depend on each other.
    base::run_start_up();
    base::run_tkbibl_start_up();
    FuncoesRAPInitialization();
    AlertasInitialization();
    base::run_nfe_start_up();
    DbiInitialization();
    CalcInitialization();
    transport::run_start_up();
    // An authorised freight bill is mailed to its parties; the mail lives with the DACTE output.
    if (CTeLib)
        CTeLib->AoAutorizar = [](const std::string& Sequencia) { CTeLib->EnviaEmail(Sequencia); };
    register_collection_plugins();
    register_payment_plugins();
    register_statement_readers();
    register_custody_plugins();
}

void run_shut_down()
{
    transport::run_shut_down();
    CalcFinalization();
    DbiFinalization();
    AlertasFinalization();
    base::run_shut_down();
}

}  // namespace varnel
