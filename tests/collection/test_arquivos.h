#pragma once
// What the bank plug-in tests share: the expected files of data/, the message of a failure, money
// in cents and fixed-width lines built from their fields.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>

#include "runtime/currency.h"
#include "runtime/stringlist.h"

inline std::string dados(const std::string& nome)
{
    return std::string(TEST_DATA_DIR) + "/" + nome;
}

inline TStringList carregar(const std::string& nome)
{
    TStringList l;
    l.LoadFromFile(dados(nome));
    return l;
}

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

inline Currency centavos(std::int64_t c)
{
    return Currency::from_cents(c);
}

// A line of Tamanho blanks with each text placed at its position (from 1).
inline std::string linha(int tamanho, std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l(static_cast<std::size_t>(tamanho), ' ');
    for (const auto& [pos, texto] : partes) l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
}

inline TStringList lista(std::initializer_list<std::string> linhas)
{
    TStringList l;
    for (const auto& s : linhas) l.Add(s);
    return l;
}
