// Bank 756 statements: histories 501, 502 and 551 left out, zero document numbers read again.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_756()
{
    perfil_extrato p = perfil_banco();
    p.ignorar = {173, 4};
    p.ignorar_valores = {"501", "502", "551"};
    p.documentos = como_generico({202, 7});
    p.documento_complementar = true;
    return p;
}

}  // namespace extrato
