// The one registration list of the statement readers, in the order their units register.
#include <mutex>
#include <vector>

#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

const std::vector<membro>& membros()
{
    // Built on the first call, so the list is ready however early another unit asks for it at
    // start-up. The reference handed out stays valid afterwards.
    static const std::vector<membro> lista{
        {"TExtratoBanco000", &TExtratoBanco000::registrar},
        {"TExtratoBanco356", &TExtratoBanco356::registrar},
        {"TExtratoBanco241", &TExtratoBanco241::registrar},
        {"TExtratoBanco237", &TExtratoBanco237::registrar},
        {"TExtratoBanco389", &TExtratoBanco389::registrar},
        {"TExtratoBanco033", &TExtratoBanco033::registrar},
        {"TExtratoBanco104", &TExtratoBanco104::registrar},
        {"TExtratoBanco399", &TExtratoBanco399::registrar},
        {"TExtratoBanco341", &TExtratoBanco341::registrar},
        {"TExtratoBanco001", &TExtratoBanco001::registrar},
        {"TExtratoBanco756", &TExtratoBanco756::registrar},
        {"TExtratoBanco041", &TExtratoBanco041::registrar},
    };
    return lista;
}

}  // namespace extrato

void register_statement_readers()
{
    static std::once_flag once;
    // Runs the list once per process, in its order; concurrent callers wait until it is done.
    // Should a registrar throw, the flag stays unset and the next call starts again from the first
    // entry.
    std::call_once(once, [] {
        for (const auto& m : extrato::membros()) m.registrar(m.classe);
    });
}
