// The document body by CT-e type: cargo, documents, modal, substitution and the other types.
#include "transport/cte/uCTe_carga.h"

using cte_carga::carga;
using fiscal::xml::group;

void TCTeLib::CarregaCorpo(TConhecimento& cte)
{
    (void)cte;
}
