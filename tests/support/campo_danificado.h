#pragma once
// A return file with one field damaged, and the conversion error its reader must raise for it,
// naming the line and the positions.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/stringlist.h"
#include "tests/support/mensagem.h"

namespace test_support {

struct campo_danificado {
    const char* classe;
    const char* arquivo;
    int linha;  // from 1
    int de, tamanho;
    const char* dano;  // written over the field from its first position (or from Em)
    const char* erro;  // what the error says after the field's text
    int em = 0;        // the column the damage is written at, when not the field's first
};

// Reads Original (it must read), then Original with the field damaged: refused, naming it.
template <class Run>
void espera_campo_recusado(const std::function<bool(Run&, const TStringList&)>& ler,
                           const TStringList& original, const campo_danificado& c)
{
    Run run;
    ASSERT_TRUE(ler(run, original));  // the undamaged file reads
    TStringList l = original;
    std::string& linha = l[c.linha - 1];
    const auto de = static_cast<std::size_t>(c.de - 1);
    linha.replace(static_cast<std::size_t>((c.em > 0 ? c.em : c.de) - 1), std::string_view(c.dano).size(), c.dano);
    const std::string campo = linha.substr(de, static_cast<std::size_t>(c.tamanho));
    EXPECT_EQ(mensagem([&] { ler(run, l); }),
              "Linha " + std::to_string(c.linha) + " do retorno, posições " + std::to_string(c.de) + "-" +
                  std::to_string(c.de + c.tamanho - 1) + ": '" + campo + "' " + c.erro);
}

}  // namespace test_support
