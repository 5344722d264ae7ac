#pragma once
// Deletion routines of freight bills and manifests.

// Deletes a manifest with its child rows.
void ExcluiMDFe(int SeqMDFe);

// Undoes a loading: its expense, toll title and ledger entries, its receivable titles, its
// vehicles' "DI" status; the loading goes back to "R" (with invoices) or "A". Deleting the
// loading's freight bills (ExcluiConhecimentos) is not available here yet and raises.
void DesfazCarregamento(int SeqCarregamento, bool ExcluiConhecimentos);

// Deletes the own freight bill mirroring the transport bill, with its invoices, instalments,
// fiscal adjustments and message; nothing when there is none.
void ExcluiConhecimentoProprio(int SeqConhecimentoTr);
// Deletes a freight bill with its titles and child rows.
void ExcluiConhecimento(int SeqConhecimento);
