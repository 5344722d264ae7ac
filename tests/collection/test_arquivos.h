#pragma once
// What the bank plug-in tests share: the expected files of data/, the message of a failure, money
// in cents, a title's payer and fixed-width lines built from their fields.
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "collection/host/gbCobranca.h"
#include "runtime/currency.h"
#include "runtime/stringlist.h"
#include "tests/support/source_path.h"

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

// The payer of a title, address and all.
inline void sacado(TgbTitulo& t, TTipoInscricao tipo, const std::string& cpf, const std::string& nome,
                   const std::string& rua, const std::string& numero, const std::string& complemento,
                   const std::string& bairro, const std::string& cep, const std::string& cidade,
                   const std::string& uf)
{
    auto& s = t.Sacado;
    s.TipoInscricao = tipo;
    s.NumeroCPFCGC = cpf;
    s.Nome = nome;
    s.Endereco.Rua = rua;
    s.Endereco.Numero = numero;
    s.Endereco.Complemento = complemento;
    s.Endereco.Bairro = bairro;
    s.Endereco.SetCEP(cep);
    s.Endereco.Cidade = cidade;
    s.Endereco.SetEstado(uf);
}

// A title made by F, changed by Muda, added to the run.
inline void adicionar(TgbCobranca& run, void (*f)(TgbTitulo&),
                      const std::function<void(TgbTitulo&)>& muda = {})
{
    TgbTitulo t;
    f(t);
    if (muda) muda(t);
    run.Titulos.Add(t);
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
