// The one registration list of the payment plug-ins, in the order their units register. Each
// bank module gives one register_TgbpagtoNNN() that registers its class with pagto::registrar
// and adds it here.
#include <mutex>
#include <vector>

#include "collection/host/gbPlugin.h"
#include "payments/gbPagto.h"
#include "payments/gbPagto001.h"
#include "payments/gbMembrosPagto.h"
#include "payments/gbPagto356.h"
#include "payments/gbPagto399.h"
#include "payments/gbPagto479.h"

namespace pagto {

const std::vector<membro>& membros()
{
    static const std::vector<membro> lista{
        {"Tgbpagto001", &register_Tgbpagto001},
        {"TgbPagto237", &registrar_ficha<f237>},
        {"Tgbpagto033", &registrar_ficha<f033>},
        {"Tgbpagto341", &registrar_ficha<f341>},
        {"Tgbpagto422", &registrar_ficha<f422>},
        {"Tgbpagto634", &registrar_ficha<f634>},
        {"Tgbpagto104", &registrar_ficha<f104>},
        {"Tgbpagto748", &registrar_ficha<f748>},
        {"Tgbpagto756", &registrar_ficha<f756>},
        {"TgbpagtoDarf", &registrar_ficha<fDarf>},
        {"Tgbpagto273", &registrar_ficha<f273>},
        {"Tgbpagto246", &registrar_ficha<f246>},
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
