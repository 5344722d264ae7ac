/*
 * Checks how a list of date ranges is reconciled with a new one. CompararPeriodo writes planned
 * dates and a situation onto the existing items and appends the ranges to be created, leaving the
 * current dates alone. The tests load simple rows, run the plan and read it back as comparable
 * values. Dates are whole day numbers and both ends belong to a range, so a shortened neighbour
 * stops one day before the new range or starts one day after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/uObjPeriodo.h"

namespace {

struct faixa {
    int id;
    double inicio, fim;
};

// The planned side of an item. The defaulted comparison checks the doubles exactly, which works
// because they are whole days.
struct plano {
    int id;
    double inicio_novo, fim_novo;
    std::string situacao;
    int clone;
    friend bool operator==(const plano&, const plano&) = default;
};

// Lets the test framework print a readable plan when a comparison fails.
std::ostream& operator<<(std::ostream& os, const plano& p)
{
    return os << '{' << p.id << " [" << p.inicio_novo << ", " << p.fim_novo << "] " << p.situacao << " clone "
              << p.clone << '}';
}

void carregar(TPeriodo& periodo, const std::vector<faixa>& faixas)
{
    for (const auto& f : faixas) {
        // A fresh item on each pass, so no field carries over from the previous range.
        TItemPeriodo item;
        item.Identificador = f.id;
        item.DataInicial = f.inicio;
        item.DataFinal = f.fim;
        periodo.AdicionarItem(item);
    }
}

// Keeps the list order, so comparing the result also checks where the appended items land.
std::vector<plano> lido(const TPeriodo& periodo)
{
    std::vector<plano> r;
    for (int i = 0; i < periodo.ItemCount(); ++i) {
        const TItemPeriodo& item = periodo.Items(i);
        r.push_back({item.Identificador, item.DataInicialNEW, item.DataFinalNEW, item.Situacao,
                     item.IdentificadorClone});
    }
    return r;
}

}  // namespace

TEST(TPeriodo, CompararPeriodoPlansEveryExistingRangeAndAppendsTheNewOnes)
{
    // With 1-10 and 11-20 stored, a new 5-15 cuts the first to end at 5 - 1 = 4 and the second to
    // start at 15 + 1 = 16. A new 10-12 inside 1-31 leaves 1-9 on item 7 and appends both 10-12
    // and the remainder 13-31, whose clone field names item 7 as its source.
    const struct {
        const char* caso;
        std::vector<faixa> faixas;
        double inicio, fim;
        // Existing items come first, then the appended ones with id -1. NADA and EXCLUIR rows have
        // no planned dates and show 0.
        std::vector<plano> esperado;
    } casos[] = {
        {"overlaps the end of one and the start of the next", {{1, 1, 10}, {2, 11, 20}}, 5, 15,
         {{1, 1, 4, "EDITAR", 0}, {2, 16, 20, "EDITAR", 0}, {-1, 5, 15, "INCLUIR", 0}}},
        {"inside the only range splits it", {{7, 1, 31}}, 10, 12,
         {{7, 1, 9, "EDITAR", 0}, {-1, 10, 12, "INCLUIR", 0}, {-1, 13, 31, "INCLUIR", 7}}},
        {"right after the only range", {{1, 1, 10}}, 11, 20, {{1, 0, 0, "NADA", 0}, {-1, 11, 20, "INCLUIR", 0}}},
        {"starts on the last day of the only range", {{1, 1, 10}}, 10, 20,
         {{1, 1, 9, "EDITAR", 0}, {-1, 10, 20, "INCLUIR", 0}}},
        {"ends on the first day of the only range", {{1, 1, 10}}, -5, 1,
         {{1, 2, 10, "EDITAR", 0}, {-1, -5, 1, "INCLUIR", 0}}},
        {"same start, earlier end", {{1, 1, 10}}, 1, 5, {{1, 6, 10, "EDITAR", 0}, {-1, 1, 5, "INCLUIR", 0}}},
        {"later start, same end", {{1, 1, 10}}, 5, 10, {{1, 1, 4, "EDITAR", 0}, {-1, 5, 10, "INCLUIR", 0}}},
        {"same range as the only one", {{3, 5, 10}}, 5, 10, {{3, 0, 0, "EXCLUIR", 0}, {-1, 5, 10, "INCLUIR", 0}}},
        {"covers every range", {{1, 1, 10}, {2, 11, 20}}, 0, 25,
         {{1, 0, 0, "EXCLUIR", 0}, {2, 0, 0, "EXCLUIR", 0}, {-1, 0, 25, "INCLUIR", 0}}},
        {"inside the middle range of three", {{1, 1, 10}, {2, 11, 20}, {3, 21, 30}}, 12, 18,
         {{1, 0, 0, "NADA", 0},
          {2, 11, 11, "EDITAR", 0},
          {3, 0, 0, "NADA", 0},
          {-1, 12, 18, "INCLUIR", 0},
          {-1, 19, 20, "INCLUIR", 2}}},
        {"from the first start into the second range", {{1, 1, 10}, {2, 11, 20}, {3, 21, 30}}, 1, 15,
         {{1, 0, 0, "EXCLUIR", 0}, {2, 16, 20, "EDITAR", 0}, {3, 0, 0, "NADA", 0}, {-1, 1, 15, "INCLUIR", 0}}},
        {"after every range: the last is edited to itself", {{1, 1, 10}, {2, 11, 20}}, 25, 30,
         {{1, 0, 0, "NADA", 0}, {2, 11, 20, "EDITAR", 0}, {-1, 25, 30, "INCLUIR", 0}}},
        {"an empty list", {}, 1, 5, {{-1, 1, 5, "INCLUIR", 0}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TPeriodo periodo;
        carregar(periodo, c.faixas);
        periodo.CompararPeriodo(c.inicio, c.fim);
        EXPECT_EQ(lido(periodo), c.esperado);
        // The existing ranges keep their current dates; only the planned ones change.
        for (std::size_t i = 0; i < c.faixas.size(); ++i) {
            // New items go to the end, so index i still points at the range loaded from row i.
            EXPECT_EQ(periodo.Items(static_cast<int>(i)).DataInicial, c.faixas[i].inicio);
            EXPECT_EQ(periodo.Items(static_cast<int>(i)).DataFinal, c.faixas[i].fim);
        }
    }
}

TEST(TPeriodo, ApagarTudoKeepsTheLastItemsWhateverTheSign)
{
    // The last |fator| items are kept. With five items, -2 and 2 both mark the first 3, 0 marks
    // all five, and 9 marks none instead of going negative.
    const struct {
        int fator;
        int marcados;
    } casos[] = {{-2, 3}, {2, 3}, {0, 5}, {5, 0}, {9, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fator);
        TPeriodo periodo;
        carregar(periodo, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}});
        periodo.ApagarTudo(c.fator);
        for (int i = 0; i < periodo.ItemCount(); ++i)
            EXPECT_EQ(periodo.Items(i).Situacao, i < c.marcados ? "EXCLUIR" : "NADA") << i;
    }
}

TEST(TPeriodo, ItemsAreCopiesAndWritingOneLeavesItsSituation)
{
    TPeriodo periodo;
    TItemPeriodo item;
    item.Identificador = 4;
    item.DataInicial = 10;
    item.DataFinal = 20;
    item.Situacao = "EDITAR";
    periodo.AdicionarItem(item);
    // Changing the local item after adding it must not reach the list.
    item.Identificador = 99;
    EXPECT_EQ(periodo.PrimeiroItem().Identificador, 4);
    EXPECT_EQ(periodo.PrimeiroItem().Situacao, "EDITAR");
    // With a single item the first and the last are the same stored object, so even the addresses
    // agree.
    EXPECT_EQ(&periodo.PrimeiroItem(), &periodo.UltimoItem());

    TItemPeriodo novo;
    novo.Identificador = 8;
    novo.IdentificadorClone = 3;
    novo.DataInicial = 1;
    novo.DataFinal = 2;
    novo.DataInicialNEW = 3;
    novo.DataFinalNEW = 4;
    novo.Situacao = "INCLUIR";
    // Copies the ids and all four dates but not Situacao: the item stays "EDITAR" although novo
    // says "INCLUIR".
    periodo.SetItems(0, novo);
    const TItemPeriodo& gravado = periodo.Items(0);
    EXPECT_EQ(gravado.Identificador, 8);
    EXPECT_EQ(gravado.IdentificadorClone, 3);
    EXPECT_EQ(gravado.DataInicial, 1);
    EXPECT_EQ(gravado.DataFinal, 2);
    EXPECT_EQ(gravado.DataInicialNEW, 3);
    EXPECT_EQ(gravado.DataFinalNEW, 4);
    EXPECT_EQ(gravado.Situacao, "EDITAR");

    // Only index 0 exists, so both the position just past the end and a negative one must throw.
    EXPECT_THROW(periodo.Items(1), std::out_of_range);
    EXPECT_THROW(periodo.SetItems(-1, novo), std::out_of_range);
    periodo.LimparItens();
    EXPECT_EQ(periodo.ItemCount(), 0);
    EXPECT_THROW(periodo.PrimeiroItem(), std::out_of_range);
}
