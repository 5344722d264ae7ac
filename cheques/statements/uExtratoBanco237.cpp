// Bank 237 statements: entries marked 1 at 15 left out, dates by layout version, a second line.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_237()
{
    perfil_extrato p = perfil_banco();
    p.ignorar = {15, 1};
    p.ignorar_valores = {"1"};
    p.datas_detalhe = datas::por_versao;
    p.documentos = como_generico({202, 7});
    p.segunda_linha = {209, 32};
    p.documento_complementar = true;
    return p;
}

}  // namespace extrato
