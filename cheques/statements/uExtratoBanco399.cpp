// Bank 399 statements: entry accounts as they read, balance accounts of seven digits.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_399()
{
    perfil_extrato p = perfil_banco();
    p.conta_detalhe.largura = 0;
    p.documentos = como_generico({202, 7});
    return p;
}

}  // namespace extrato
