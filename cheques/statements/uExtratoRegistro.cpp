// The one registration list of the statement readers, in the order their units register.
#include <mutex>

#include "cheques/statements/uExtratoBanco000.h"

void register_statement_readers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TExtratoBanco000::registrar("TExtratoBanco000");
        TExtratoBanco356::registrar("TExtratoBanco356");
        TExtratoBanco241::registrar("TExtratoBanco241");
        TExtratoBanco237::registrar("TExtratoBanco237");
        TExtratoBanco389::registrar("TExtratoBanco389");
        TExtratoBanco033::registrar("TExtratoBanco033");
        TExtratoBanco104::registrar("TExtratoBanco104");
        TExtratoBanco399::registrar("TExtratoBanco399");
        TExtratoBanco341::registrar("TExtratoBanco341");
        TExtratoBanco001::registrar("TExtratoBanco001");
        TExtratoBanco756::registrar("TExtratoBanco756");
        TExtratoBanco041::registrar("TExtratoBanco041");
    });
}
