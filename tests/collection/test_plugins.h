#pragma once
// Plug-ins of banks that do not exist, registered only in the tests: 901 is built on the layout
// toolkit as a bank plug-in is; 902 does what the test scripts; 903 publishes nothing.
#include <string>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "runtime/stringlist.h"

struct roteiro_902 {
    std::vector<std::string> linhas;  // what the writers produce
    bool resultado = true;
    std::string novo_nome;            // the writer renames NomeArquivo to this
    int titulos_antes_de_falhar = -1; // the reader adds this many titles, then raises
    TStringList lidas;                // the lines a reader got
    std::string operacao;             // the last operation called
    int instancias_vivas = 0;
};
roteiro_902& roteiro();
void register_test_plugins();

// Bank 901's own text of a reason code.
std::string motivo_901(std::string_view codigo);
