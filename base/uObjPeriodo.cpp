/*
 * Lays a new date range over a list of stored ones and records the outcome on the items instead of
 * applying it. CompararPeriodo reads the current dates, writes results to the NEW dates and
 * Situacao, and appends planned ranges to the same list. It relies on items being in ascending
 * date order, with both end dates included. Planned items carry no current dates, so clear and
 * refill the list before comparing again.
 */
#include "base/uObjPeriodo.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

void TPeriodo::AdicionarItem(const TItemPeriodo& AItem)
{
    FItems.push_back(std::make_unique<TItemPeriodo>(AItem));
}

void TPeriodo::LimparItens() { FItems.clear(); }

void TPeriodo::ApagarTudo(int AFator)
{
    const int manter = std::abs(AFator);
    // A factor of 0 marks every item; one at or above the count marks none.
    for (int i = 0; i < ItemCount() - manter; ++i) FItems[static_cast<std::size_t>(i)]->Situacao = "EXCLUIR";
}

TItemPeriodo& TPeriodo::Items(int Indice) const
{
    // UltimoItem on an empty list arrives here as -1; indexes past the end throw from at().
    if (Indice < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(Indice) + ")");
    return *FItems.at(static_cast<std::size_t>(Indice));
}

void TPeriodo::SetItems(int Indice, const TItemPeriodo& Value)
{
    TItemPeriodo& item = Items(Indice);
    item.Identificador = Value.Identificador;
    item.IdentificadorClone = Value.IdentificadorClone;
    item.DataInicial = Value.DataInicial;
    item.DataFinal = Value.DataFinal;
    item.DataInicialNEW = Value.DataInicialNEW;
    item.DataFinalNEW = Value.DataFinalNEW;
}

TItemPeriodo& TPeriodo::Incluir(int identificador, TDateTime inicial, TDateTime final_, int clone)
{
    auto item = std::make_unique<TItemPeriodo>();
    item->Identificador = identificador;
    item->DataInicialNEW = inicial;
    item->DataFinalNEW = final_;
    item->Situacao = "INCLUIR";
    item->IdentificadorClone = clone;
    FItems.push_back(std::move(item));
    return *FItems.back();
}

namespace {

void editar(TItemPeriodo& item, TDateTime inicial, TDateTime final_)
{
    item.DataInicialNEW = inicial;
    item.DataFinalNEW = final_;
    item.Situacao = "EDITAR";
}

}  // namespace

void TPeriodo::CompararPeriodo(TDateTime ADataInicial, TDateTime ADataFinal)
{
    const TDateTime S = ADataInicial, E = ADataFinal;
    auto planejar_novo = [&] { Incluir(-1, S, E, 0); };
    // The item keeps its head, the new range comes next and the tail becomes a copy of the item.
    auto dividir = [&](TItemPeriodo& item) {
        // With an item 1 to 31 and a new range 10 to 20, the item becomes 1 to 9 and the tail 21
        // to 31 carries its key as clone.
        const TDateTime e = item.DataFinal;
        const int id = item.Identificador;
        editar(item, item.DataInicial, S - 1);
        planejar_novo();
        Incluir(-1, E + 1, e, id);
    };

    if (FItems.empty()) {
        planejar_novo();
        return;
    }
    if (S <= PrimeiroItem().DataInicial && E >= UltimoItem().DataFinal) {
        for (auto& item : FItems) item->Situacao = "EXCLUIR";
        planejar_novo();
        return;
    }

    if (FItems.size() == 1) {
        TItemPeriodo& item = PrimeiroItem();
        const TDateTime s = item.DataInicial, e = item.DataFinal;
        // A range that only shares an end day costs the item that day; one fully apart leaves it
        // untouched.
        if (E <= s || S >= e) {
            if (E == s)
                editar(item, E + 1, e);
            else if (S == e)
                editar(item, s, S - 1);
            planejar_novo();
        } else if (S == s && E == e) {
            item.Situacao = "EXCLUIR";
            planejar_novo();
        } else if (S <= s) {  // E before e, or the range would have covered the item
            editar(item, E + 1, e);
            planejar_novo();
        } else if (E >= e) {
            editar(item, s, S - 1);
            planejar_novo();
        } else {
            dividir(item);
        }
        return;
    }

    // Runs from the latest item back to the first that starts before S. With 1-10, 11-20, 21-30
    // and a new 5-25, the last becomes 26-30, the middle is excluded and the first becomes 1-4.
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TItemPeriodo& item = Items(i);
        const TDateTime s = item.DataInicial, e = item.DataFinal;
        if (s >= S) {
            if (E >= e)
                item.Situacao = "EXCLUIR";
            else if (E >= s)
                editar(item, E + 1, e);
            continue;
        }
        if (E >= e) {
            // The min keeps an item that ends before S from being stretched up to it.
            editar(item, s, std::min(e, S - 1));
            planejar_novo();
        } else {
            dividir(item);
        }
        return;
    }
    // Reached when no item starts before S, so the new range has not been planned yet.
    planejar_novo();
}
