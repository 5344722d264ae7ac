#include "app/start_up.h"

#include "base/FuncoesRAP.h"
#include "base/uInicializacao.h"
#include "controls/Dbi.h"
#include "controls/uFrmCalc.h"

namespace varnel {

void run_start_up()
{
    // The base library first: the regional formats come before anything reads a number or a
    // date. Units that build on it follow in the order they depend on each other.
    base::run_start_up();
    FuncoesRAPInitialization();
    DbiInitialization();
    CalcInitialization();
}

void run_shut_down()
{
    CalcFinalization();
    DbiFinalization();
    base::run_shut_down();
}

}  // namespace varnel
