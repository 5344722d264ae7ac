// The one registration list of the payment plug-ins, in the order their units register. Each
// bank module gives one register_TgbpagtoNNN() that registers its class with pagto::registrar
// and adds it here.
#include <mutex>
#include <vector>

#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "payments/gbPagto356.h"
#include "payments/gbPagto399.h"
#include "payments/gbPagto479.h"

namespace pagto {

const std::vector<membro>& membros()
{
    static const std::vector<membro> lista{
        {"Tgbpagto001", &register_Tgbpagto001},
        {"TgbPagto479", &register_TgbPagto479},
        {"TgbPagto356", &register_TgbPagto356},
        {"TgbPagto399", &register_TgbPagto399},
    };
    return lista;
}

}  // namespace pagto

void register_payment_plugins()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The 400-character files write the bank's name from its bank-slip plug-in.
        register_collection_plugins();
        for (const auto& m : pagto::membros()) m.registrar();
    });
}
