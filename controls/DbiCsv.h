#pragma once
// The operators' export of their result set to a CSV file that a spreadsheet opens: the labels
// of the visible fields, then one line per record, ";" between values, Windows-1252 with CR LF.
class TDBIOperator;
class TDBIOperatorMaster;

// Asks for the file ("Gera Arquivo CSV (Excel)") and writes TableResult into it; the cursor goes
// back to its record afterwards, also when the export fails.
void ExportCsv(TDBIOperator& op);

// Asks for the file ("Salvar Arquivo CSV (Excel)") and writes a copy of ResultSet into it,
// raising OnBeforeTXT, OnPrepareTXT before each record and OnAfterTXT; ResultSet stays on its
// record.
void ExportCsv(TDBIOperatorMaster& op);
