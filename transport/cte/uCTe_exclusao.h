#pragma once
// Deletion routines of freight bills and manifests.

// Deletes a manifest with its child rows.
void ExcluiMDFe(int SeqMDFe);
