/*
 * Hands GravaSchemas the REINF schema set and a program-relative folder.
 */
#include "transport/reinf/uReinf.h"

#include "runtime/program.h"
#include "transport/uInstalaSchemas.h"

void ExtraiSchemasReinf()
{
    GravaSchemas(runtime::program_path("Reinf\\Schemas"), fiscal::schemas::reinf());
}
