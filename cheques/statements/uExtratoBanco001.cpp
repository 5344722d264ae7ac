// Bank 001 statements: twelve-digit accounts in the entries, short cheque numbers, no time.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_001()
{
    perfil_extrato p = perfil_banco();
    p.hora_zerada = true;
    p.conta_detalhe.largura = 12;
    p.documentos = {{101, {202, 10}, regra_documento::cheque},
                    {0, {202, 20}, regra_documento::aparado}};
    return p;
}

}  // namespace extrato
