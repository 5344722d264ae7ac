// Bank 241 statements: every document number keeps its digits, leading zeros included.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_241()
{
    perfil_extrato p = perfil_banco();
    p.documentos = {{0, {202, 20}, regra_documento::digitos}};
    return p;
}

}  // namespace extrato
