#include "transport/cte/uCTe_exclusao.h"

#include "base/TkBibl_sql.h"

void ExcluiMDFe(int SeqMDFe)
{
    const ParametrosSQL seq{{"seq", Variant(SeqMDFe)}};
    for (const char* tabela : {"tab_mdfe_condutor", "tab_mdfe_ct", "tab_mdfe_mdf", "tab_mdfe_mun_car", "tab_mdfe_nfe",
                               "tab_mdfe_nfs", "tab_mdfe_percurso", "tab_mdfe_vp"})
        ExecutaSQL(std::string("DELETE FROM ") + tabela + " WHERE seq_mdfe = :seq", seq);
    // The tables of the newer layout exist only in databases that were brought up to it; left
    // behind, their rows would belong to no manifest.
    for (const char* tabela : {"tab_mdfe_ciot", "tab_mdfe_contratante", "tab_mdfe_peri", "tab_mdfe_seg",
                               "tab_mdfe_carga", "tab_mdfe_pagamento", "tab_mdfe_nfe_avulsa"})
        if (ExisteTabela(tabela))
            ExecutaSQL(std::string("DELETE FROM ") + tabela + " WHERE seq_mdfe = :seq", seq);
    ExecutaSQL("DELETE FROM tab_mdfe WHERE seq_mdfe = :seq", seq);
}
