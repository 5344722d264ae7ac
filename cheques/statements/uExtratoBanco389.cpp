// Bank 389 statements: the generic record with seven-digit accounts.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_389()
{
    perfil_extrato p = perfil_banco();
    p.documentos = como_generico({202, 20});
    return p;
}

}  // namespace extrato
