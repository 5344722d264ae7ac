#pragma once
// The EFD-REINF schemas, written beside the program at every start for a REINF component that
// reads them from "Reinf\Schemas".

// Writes the schemas the build carries into "Reinf\Schemas"; a failure stops the start-up.
void ExtraiSchemasReinf();
