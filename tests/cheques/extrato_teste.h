#pragma once
// What the statement tests share: the generic statement file of the test data, lines patched at
// a position, and a reader called the way the host calls it.
#include <stdexcept>
#include <string>

#include "cheques/statements/uExtratoBancario.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"
#include "tests/support/source_path.h"

namespace teste_extrato {

// The text of the failure of f, "" when it does not fail.
template <class F>
std::string mensagem(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The generic file: bank 999, two batches of 3 and 1 entries, each with its balance.
inline TStringList arquivo_generico()
{
    TStringList linhas;
    linhas.LoadFromFile(std::string(TEST_DATA_DIR) + "/extrato_000.ret");
    return linhas;
}

// The line with text written over it from position pos (1-based).
inline std::string com(const std::string& linha, int pos, const std::string& texto)
{
    return Copy(linha, 1, pos - 1) + texto + Copy(linha, pos + Length(texto));
}

// The generic file as bank codigo writes it.
inline TStringList arquivo_do_banco(const std::string& codigo)
{
    TStringList linhas = arquivo_generico();
    for (auto& l : linhas) l = com(l, 1, codigo);
    return linhas;
}

// Reads the lines with the reader of that class, on a host that the host's own checks left at
// CNAB 240.
inline bool ler(const std::string& classe, TExtratoBancario& extrato, const TStringList& linhas)
{
    register_statement_readers();
    const runtime::registered_class* c = runtime::FindClass(classe);
    if (!c) throw std::logic_error("no class " + classe);
    return c->method<extrato_op_ler>("LerRetorno")(extrato, linhas);
}

}  // namespace teste_extrato
