// Bank 041 statements: twelve-digit accounts; the last line of the file is never read.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_041()
{
    perfil_extrato p = perfil_banco();
    p.le_ultima_linha = false;
    p.conta_detalhe.largura = 12;
    p.conta_saldo.largura = 12;
    p.documentos = como_generico({202, 20});
    return p;
}

}  // namespace extrato
