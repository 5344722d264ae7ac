#pragma once
// The damaged-file oracle of every return reader (payments, custody, statements): a file of
// records damaged as files are in transfer or on disk (cut, a line lost or doubled, a line break
// or a NUL put in, a byte changed in a record's kind, its segment letter or a number) is either
// refused or reads exactly the items of the file untouched. What it accepts on purpose, since nothing in a file can tell it
// from a file written so:
// - a record's kind changed to another kind the reader passes over: that item less, the others
//   untouched; a CNAB 240 detail changed to the other kinds a batch may hold (2, 4), which a
//   reader passes over and whose segments then group otherwise: any result, no crash;
// - a segment letter changed to another letter (a letter the reader does not know is passed
//   over; one it knows reads another segment): any result, no crash;
// - a digit changed to another digit (an amount, a date, a number): refused, or the same items
//   but for one;
// - in a file whose layout neither numbers nor counts its records, a detail lost or doubled (or
//   the trailer doubled, the first read as a detail): one item less or more, the others
//   untouched; a line break put in a record: any result, no crash.
// A record that lost bytes, inside or at its end (the lines after it kept), is refused or reads
// exactly the items of the file untouched: a short record is never padded and read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace danos {

// A file a reader accepts, as Windows-1252 lines.
struct base {
    std::string nome;
    std::vector<std::string> linhas;
    int coluna_tipo = 1;      // the record's kind: 8 for CNAB 240, 1 for the others
    int coluna_segmento = 0;  // the segment's letter (14 for CNAB 240), 0 none
    bool detalhes_com_tipo = true;  // false: only the header and trailer hold a kind there
    bool numerada = true;     // records numbered or counted: a lost or doubled one is refused
};

template <class Item>
struct leitura {
    std::string erro;  // "" when read
    std::vector<Item> itens;
};

inline std::string bytes_de(const std::vector<std::string>& linhas)
{
    std::string b;
    for (const auto& l : linhas) b += l + "\r\n";
    return b;
}

namespace detalhe {

template <class Item>
int diferentes(const std::vector<Item>& a, const std::vector<Item>& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] == b[i] ? 0 : 1;
    return n;
}

// The items of B are those of A with one left out.
template <class Item>
bool um_a_menos(const std::vector<Item>& a, const std::vector<Item>& b)
{
    if (b.size() + 1 != a.size()) return false;
    std::size_t i = 0;
    while (i < b.size() && a[i] == b[i]) ++i;
    for (; i < b.size(); ++i)
        if (!(a[i + 1] == b[i])) return false;
    return true;
}

// Each record with a run of bytes deleted inside it and cut short, twice each, with a generator
// of its own: refused, or exactly the items of the file untouched.
template <class Item>
void registros_cortados(const base& b, const std::function<leitura<Item>(const std::string& bytes)>& ler,
                        const std::vector<Item>& itens, long& comparados)
{
    std::mt19937 aleatorio(static_cast<unsigned>(b.linhas.size() * 7919 + b.nome.size()));
    for (std::size_t i = 0; i < b.linhas.size(); ++i) {
        const std::size_t tamanho = b.linhas[i].size();
        if (tamanho < 2) continue;
        for (int k = 0; k < 4; ++k) {
            std::vector<std::string> l = b.linhas;
            std::string dano = "line " + std::to_string(i + 1);
            if (k % 2 == 0) {
                const std::size_t de = aleatorio() % (tamanho - 1);
                const std::size_t quantos = 1 + aleatorio() % std::min<std::size_t>(15, tamanho - 1 - de);
                l[i].erase(de, quantos);
                dano += " lost " + std::to_string(quantos) + " bytes at column " + std::to_string(de + 1);
            } else {
                l[i].resize(aleatorio() % tamanho);
                dano += " cut to " + std::to_string(l[i].size()) + " bytes";
            }
            ++comparados;
            const leitura<Item> r = ler(bytes_de(l));
            if (!r.erro.empty()) continue;
            ASSERT_EQ(r.itens.size(), itens.size()) << dano;
            EXPECT_EQ(diferentes(itens, r.itens), 0) << dano;
        }
    }
}

}  // namespace detalhe

// Every damage of the kinds above to the file, read by Ler; counts what it compared.
template <class Item>
void verificar(const base& b, const std::function<leitura<Item>(const std::string& bytes)>& ler,
               std::mt19937& aleatorio, long& comparados)
{
    SCOPED_TRACE(b.nome);
    const leitura<Item> original = ler(bytes_de(b.linhas));
    ASSERT_EQ(original.erro, "");
    ASSERT_FALSE(original.itens.empty());
    const auto& itens = original.itens;
    detalhe::registros_cortados(b, ler, itens, comparados);
    const int n = static_cast<int>(b.linhas.size());
    enum class aceito { nada, um_a_menos, um_a_mais, qualquer, um_diferente };
    const auto conferir = [&](const std::string& bytes, aceito a, const std::string& dano) {
        ++comparados;
        const leitura<Item> r = ler(bytes);
        if (!r.erro.empty()) return;  // refused: the host empties the list
        if (a == aceito::qualquer) return;
        if (a == aceito::um_a_menos && detalhe::um_a_menos(itens, r.itens)) return;
        if (a == aceito::um_a_mais && detalhe::um_a_menos(r.itens, itens)) return;
        ASSERT_EQ(r.itens.size(), itens.size()) << dano;
        const int d = detalhe::diferentes(itens, r.itens);
        EXPECT_LE(d, a == aceito::um_diferente ? 1 : 0) << dano;
    };
    const auto detalhe_linha = [&](int i) { return i > 0 && i + 1 < n; };

    for (int i = 0; i < n; ++i) {
        std::vector<std::string> l = b.linhas;
        l.erase(l.begin() + i);
        conferir(bytes_de(l), !b.numerada && detalhe_linha(i) ? aceito::um_a_menos : aceito::nada,
                 "line " + std::to_string(i + 1) + " lost");
        l = b.linhas;
        l.insert(l.begin() + i, l[static_cast<std::size_t>(i)]);
        conferir(bytes_de(l), !b.numerada && i > 0 ? aceito::um_a_mais : aceito::nada,
                 "line " + std::to_string(i + 1) + " doubled");
    }
    const std::string inteiro = bytes_de(b.linhas);
    for (int k = 0; k < 12; ++k) {
        // Cut anywhere but in the CR LF of the last line, which a file may lack.
        const std::size_t onde = aleatorio() % (inteiro.size() - 2);
        conferir(inteiro.substr(0, onde), aceito::nada, "cut at " + std::to_string(onde));
    }
    for (int k = 0; k < 8; ++k) {
        // A line break or a NUL put in: a record split in two, or a control character in one.
        const std::size_t onde = aleatorio() % (inteiro.size() - 2);
        const std::string que[] = {"\r\n", "\n", std::string(1, '\0')};
        std::string bytes = inteiro;
        bytes.insert(onde, que[k % 3]);
        conferir(bytes, b.numerada || k % 3 == 2 ? aceito::nada : aceito::qualquer,
                 "break put in at " + std::to_string(onde));
    }
    for (int i = 0; i < n; ++i) {
        const std::string& linha = b.linhas[static_cast<std::size_t>(i)];
        const auto trocado = [&](int coluna, char novo) {
            std::vector<std::string> l = b.linhas;
            l[static_cast<std::size_t>(i)][static_cast<std::size_t>(coluna - 1)] = novo;
            return bytes_de(l);
        };
        const std::string onde = "line " + std::to_string(i + 1) + " column ";
        for (const char novo : std::string("0123456789ABDTUXZ -*")) {
            if (novo == linha[static_cast<std::size_t>(b.coluna_tipo - 1)]) continue;
            if (detalhe_linha(i) && !b.detalhes_com_tipo) break;
            const bool outro_do_lote = b.coluna_segmento > 0 && (novo == '2' || novo == '4');
            conferir(trocado(b.coluna_tipo, novo),
                     !detalhe_linha(i)  ? aceito::nada
                     : outro_do_lote    ? aceito::qualquer
                                        : aceito::um_a_menos,
                     onde + std::to_string(b.coluna_tipo) + " '" + novo + "'");
        }
        if (b.coluna_segmento > 0 && detalhe_linha(i) && linha[7] == '3') {
            for (const char novo : std::string(" 5*-a")) {
                const std::string dano = onde + std::to_string(b.coluna_segmento) + " '" + novo + "'";
                ++comparados;
                EXPECT_NE(ler(trocado(b.coluna_segmento, novo)).erro, "") << dano;
            }
            conferir(trocado(b.coluna_segmento, 'Q'), aceito::qualquer, onde + "segment Q");
        }
        if (!detalhe_linha(i)) continue;
        for (int k = 0; k < 6; ++k) {
            const int coluna = 1 + static_cast<int>(aleatorio() % linha.size());
            const char era = linha[static_cast<std::size_t>(coluna - 1)];
            if (era < '0' || era > '9' || coluna == b.coluna_tipo) continue;
            const char novo = static_cast<char>('0' + (era - '0' + 1 + aleatorio() % 9) % 10);
            conferir(trocado(coluna, novo), aceito::um_diferente,
                     onde + std::to_string(coluna) + " digit " + novo);
        }
    }
}

// A blank put into each digit column of each record, one at a time: a number that lost a digit.
// Numbers are right-aligned, so a blank after a digit is damage: the file is refused, or reads
// the items of the file untouched. Only text the reader keeps as the bank wrote it (a name, an
// our-number, a code looked up as text) may then differ: Mesmos_numeros compares the rest of two
// items, their amounts and dates. A blank over a field's first digit that is not a zero reads as
// the fill before a smaller number, which nothing in the file tells apart: that item may differ.
// Entre_brancos names the columns (from 1) of the fields a layout writes among blanks.
template <class Item>
void verificar_brancos(const base& b, const std::function<leitura<Item>(const std::string& bytes)>& ler,
                       const std::function<bool(const Item&, const Item&)>& mesmos_numeros,
                       long& comparados,
                       const std::function<bool(const std::string& linha, std::size_t coluna)>& entre_brancos = {})
{
    SCOPED_TRACE(b.nome + ", a blank in a digit column");
    const leitura<Item> original = ler(bytes_de(b.linhas));
    ASSERT_EQ(original.erro, "");
    ASSERT_FALSE(original.itens.empty());
    std::vector<std::string> l = b.linhas;
    for (std::size_t i = 0; i < l.size(); ++i) {
        for (std::size_t c = 0; c < l[i].size(); ++c) {
            const char era = l[i][c];
            if (era < '0' || era > '9') continue;
            // A field its layout writes among blanks (README) reads its digits trimmed.
            if (entre_brancos && entre_brancos(l[i], c + 1)) continue;
            l[i][c] = ' ';
            const leitura<Item> r = ler(bytes_de(l));
            l[i][c] = era;
            ++comparados;
            if (!r.erro.empty()) continue;  // refused: the host empties the list
            const std::string dano = "line " + std::to_string(i + 1) + " column " + std::to_string(c + 1);
            ASSERT_EQ(r.itens.size(), original.itens.size()) << dano;
            int diferentes = 0;
            for (std::size_t k = 0; k < r.itens.size(); ++k)
                diferentes += mesmos_numeros(r.itens[k], original.itens[k]) ? 0 : 1;
            EXPECT_LE(diferentes, era == '0' ? 0 : 1) << dano;
        }
    }
}

}  // namespace danos
