// Bank 356 statements: the reconciliation date is the accounting date at 135-142.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_356()
{
    perfil_extrato p = perfil_banco();
    p.datas_detalhe = datas::conciliacao;
    p.documentos = como_generico({202, 20});
    return p;
}

}  // namespace extrato
