#pragma once
// The two-letter unit codes the library keeps from start-up to the end of the program.
#include <memory>

#include "runtime/stringlist.h"

// Null outside the time between CriaListaUnidades and LiberaListaUnidades.
extern std::unique_ptr<TStringList> ListaUnidades;

void CriaListaUnidades();
void LiberaListaUnidades();
