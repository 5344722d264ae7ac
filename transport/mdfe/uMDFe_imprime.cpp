// The MDF-e library's printing and template editing, through the DAMDFE template form.
#include "transport/forms/uFrmConfiguraTemplateDAMDFE.h"
#include "transport/mdfe/uMDFe.h"

void TMDFeLib::Imprime(const std::string& Sequencias)
{
    TFrmConfiguraTemplateDAMDFE form;
    form.CodEmpresa = Emitente.Codigo;
    auto q = AbreManifestos("seq_mdfe, ind_modal", Sequencias);
    for (; !q->Eof(); q->Next())
        form.Add(q->FieldByName("seq_mdfe").AsInteger(), q->FieldByName("ind_modal").AsString());
    form.ImprimirDAMDFE();
}

void TMDFeLib::EditarDAMDFe()
{
    TFrmConfiguraTemplateDAMDFE form;
    form.CodEmpresa = Emitente.Codigo;
    form.EditarDAMDFE();
}
