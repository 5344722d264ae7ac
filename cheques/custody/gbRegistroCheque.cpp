// The one registration list of the custody plug-ins, in the order their units register. Each
// bank module gives one register_TgbConvChequeNNN() that registers its class with
// runtime::RegisterClass and adds it here.
#include <mutex>

#include "cheques/custody/gbConvCheque.h"
#include "cheques/custody/gbConvCheque001.h"
#include "cheques/custody/gbConvCheque041.h"
#include "cheques/custody/gbConvCheque237.h"
#include "cheques/custody/gbConvCheque341.h"
#include "cheques/custody/gbConvCheque356.h"
#include "cheques/custody/gbConvCheque409.h"
#include "cheques/custody/gbConvCheque634.h"

void register_custody_plugins()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The custody plug-ins build on the host: its list comes first.
        register_collection_plugins();
        register_TgbConvCheque341();
        register_TgbConvCheque356();
        register_TgbConvCheque001();
        register_TgbConvCheque237();
        register_TgbConvCheque409();
        register_TgbConvCheque756();
        register_TgbConvCheque634();
        register_TgbConvCheque399();
        register_TgbConvCheque104();
        register_TgbConvCheque033();
        register_TgbConvCheque041();
    });
}
