#pragma once
// Deletion routines of freight bills and manifests.

// Deletes a manifest with its child rows.
void ExcluiMDFe(int SeqMDFe);

// Undoes a loading: its expense, toll title and ledger entries, its receivable titles, its
// vehicles' "DI" status, and with ExcluiConhecimentos its deletable freight bills; the loading
// goes back to "R" (with invoices) or "A".
void DesfazCarregamento(int SeqCarregamento, bool ExcluiConhecimentos);

// Deletes the pending and rejected freight bills of a loading, with their manifest links, own
// freight bills and numbers when last issued; raises at the first authorised, in-process or
// denied bill.
void ExcluiConhecimentosCarregamento(int SeqCarregamento);
// Removes the bill from, or deletes, the pending manifest listing it, as the user chooses; raises
// when the manifest cannot be touched or the user cancels.
void TrataMDFeVinculado(int SeqConhecimento);
// -1 when no manifest lists the bill; 0 when its manifest is not pending (after telling the
// user); else the dialog's choice (0 closed, 1 cancel, 2 remove, 3 delete). SeqMDFe: the manifest.
int ConsultaMDFeVinculado(int SeqConhecimento, int& SeqMDFe);

// Deletes the own freight bill mirroring the transport bill, with its invoices, instalments,
// fiscal adjustments and message; nothing when there is none.
void ExcluiConhecimentoProprio(int SeqConhecimentoTr);
// Deletes a freight bill with its titles and child rows.
void ExcluiConhecimento(int SeqConhecimento);
