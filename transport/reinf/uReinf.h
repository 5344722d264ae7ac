#pragma once
// The EFD-REINF schemas, written beside the program at every start for a REINF component that
// reads them from "Reinf\Schemas".
#include <vector>

#include "transport/uInstalaSchemas.h"

// The 84 pairs in write order.
const std::vector<TSchemaRecurso>& TabelaSchemasReinf();
// Writes the schemas the build carries into "Reinf\Schemas".
void ExtraiSchemasReinf();
