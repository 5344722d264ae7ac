// Bank 104 statements: the account lies in 62-70 alone.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_104()
{
    perfil_extrato p = perfil_banco();
    p.conta_detalhe.posicoes = {62, 9};
    p.conta_saldo.posicoes = {62, 9};
    p.documentos = como_generico({202, 7});
    return p;
}

}  // namespace extrato
