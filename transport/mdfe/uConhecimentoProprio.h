#pragma once
// The own freight bill (tab_conhecimento_proprio) mirroring a transport freight bill.

// Creates or refreshes the mirror of the transport bill SeqConhecimentoTr with its instalments,
// invoices and fiscal message, and returns its key. SeqConhecimentoProprio below 1 looks the
// mirror up by its transport bill; CamposPartilha says the bill table has the ICMS-sharing columns.
int GeraConhecimentoProprio(int SeqConhecimentoTr, int SeqConhecimentoProprio, bool CamposPartilha);
