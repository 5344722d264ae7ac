// Bank 033 statements: accounts as they read, dates by layout version, transfers with two
// histories.
#include "cheques/statements/uExtratoBanco000.h"

namespace extrato {

perfil_extrato perfil_033()
{
    perfil_extrato p = perfil_banco();
    p.conta_detalhe.largura = 0;
    p.conta_saldo.largura = 0;
    p.datas_detalhe = datas::por_versao;
    p.documentos = {{101, {202, 20}, regra_documento::cheque},
                    {117, {202, 6}, regra_documento::cheque},
                    {0, {202, 20}, regra_documento::aparado}};
    p.categoria_historico_extra = 117;
    p.historico_extra = {208, 25};
    return p;
}

}  // namespace extrato
