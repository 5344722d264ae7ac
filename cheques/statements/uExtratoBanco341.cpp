// Bank 341 statements: five account digits, the origin of transfers in their history.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_341()
{
    perfil_extrato p = perfil_banco();
    p.convenio = {48, 5};
    p.agencia = {54, 4};
    p.conta_detalhe = {{66, 5}, 5};
    p.origem = {122, 12};
    p.historico_para = {117, 213};
    p.documentos = como_generico({235, 6});
    return p;
}

}  // namespace extrato
