#pragma once
// What the bank plug-in tests share: the files in data/, failure texts, amounts, a payer, titles
// added to a run, return lines and segments built from their fields, and a run with a scratch
// folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbPlugin.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/collection/test_temp_dir.h"
#include "tests/support/mensagem.h"
#include "tests/support/source_path.h"

using test_support::mensagem;

inline std::string dados(const std::string& nome)
{
    return std::string(TEST_DATA_DIR) + "/" + nome;
}

inline Currency centavos(std::int64_t c)
{
    return Currency::from_cents(c);
}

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

using preencher = void (*)(TgbTitulo&);

// A title filled by F, changed by Muda, added to the run.
inline void adicionar(TgbCobranca& run, preencher f, const std::function<void(TgbTitulo&)>& muda = {})
{
    TgbTitulo t;
    f(t);
    if (muda) muda(t);
    run.Titulos.Add(t);
}

// A line of blanks with the given texts at their positions (from 1); what would pass the end is
// left out, so the line keeps its width.
inline std::string linha(int tamanho, std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l(static_cast<std::size_t>(tamanho), ' ');
    for (const auto& [pos, texto] : partes)
        if (pos <= tamanho)
            l.replace(static_cast<std::size_t>(pos - 1), texto.size(),
                      texto.substr(0, static_cast<std::size_t>(tamanho - pos + 1)));
    return l;
}

// A CNAB 240 segment line: the texts at their positions and the segment's letter at 14.
inline std::string segmento(char letra, std::initializer_list<std::pair<int, std::string>> partes)
{
    std::string l = linha(240, partes);
    l[13] = letra;
    if (l[7] == ' ') l[7] = '3';  // a detail record, unless the parts say otherwise
    return l;
}

inline TStringList lista(std::initializer_list<std::string> linhas)
{
    TStringList l;
    for (const auto& s : linhas) l.Add(s);
    return l;
}

inline TStringList carregar(const std::string& nome)
{
    TStringList l;
    l.LoadFromFile(dados(nome));
    return l;
}

// A run of file 27 of 9 March 2026, 14:30:15, saved in a scratch folder, for Plugin's tests.
template <class Plugin>
class bank_fixture : public ::testing::Test {
protected:
    bank_fixture()
    {
        register_collection_plugins();
        run.NumeroArquivo = 27;
        run.DataArquivo = EncodeDateTime(2026, 3, 9, 14, 30, 15, 0);
        run.NomeArquivo = pasta / "arquivo.rem";
    }

    // Saves through the host and gives the file's bytes.
    std::string gerar()
    {
        EXPECT_TRUE(run.GerarRemessa());
        return runtime::read_file_bytes(run.NomeArquivo);
    }

    // The remittance's lines, written by the plug-in itself.
    TStringList linhas()
    {
        TStringList l;
        EXPECT_TRUE(Plugin::GerarRemessa(run, l));
        return l;
    }

    pasta_temporaria pasta{"gbbank"};
    TgbCobranca run;
};
