#include "transport/cte/uListaUnidades.h"

std::unique_ptr<TStringList> ListaUnidades;

void CriaListaUnidades()
{
    // In the order the ERP always kept them, "UN" among the F's.
    static const char* const codigos[] = {
        "AM", "BC", "BD", "BL", "CA", "CD", "CJ", "CL", "CP", "CT", "CX", "DP",
        "DZ", "EE", "ET", "FC", "FD", "UN", "GF", "GL", "GZ", "JG", "KG", "LA",
        "LT", "ML", "PC", "PO", "PR", "PT", "RL", "RM", "SC", "TB", "VD"};
    ListaUnidades = std::make_unique<TStringList>();
    for (const char* c : codigos)
        ListaUnidades->Add(c);
}

void LiberaListaUnidades()
{
    ListaUnidades.reset();
}
