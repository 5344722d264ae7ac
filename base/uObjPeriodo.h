#pragma once
// TPeriodo plans how a new date range is laid over a list of existing, consecutive ranges: after
// CompararPeriodo every existing range says what is to be done with it, and the new range (with
// any piece split off an existing one) is appended to be included. The caller applies the plan.
#include <memory>
#include <string>
#include <vector>

#include "runtime/datetime.h"

class TItemPeriodo {
public:
    TItemPeriodo() = default;

    int Identificador = 0;  // the caller's key; -1 for a range the plan creates
    TDateTime DataFinal = 0;
    TDateTime DataInicial = 0;
    TDateTime DataFinalNEW = 0;
    TDateTime DataInicialNEW = 0;
    std::string Situacao = "NADA";  // "NADA", "INCLUIR", "EDITAR" or "EXCLUIR"
    // For a planned range: the key of the range it is cut from; 0 for the new range itself.
    int IdentificadorClone = 0;
};

class TPeriodo {
public:
    TPeriodo() = default;
    virtual ~TPeriodo() = default;
    TPeriodo(const TPeriodo&) = delete;
    TPeriodo& operator=(const TPeriodo&) = delete;

    // Appends a copy; the caller keeps AItem.
    void AdicionarItem(const TItemPeriodo& AItem);
    void LimparItens();
    // Marks "EXCLUIR" on all but the last |AFator| items.
    void ApagarTudo(int AFator);
    void CompararPeriodo(TDateTime ADataInicial, TDateTime ADataFinal);

    // Out of range raises std::out_of_range.
    TItemPeriodo& Items(int Indice) const;
    // Copies keys and dates into the stored item; its Situacao stays.
    void SetItems(int Indice, const TItemPeriodo& Value);
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    TItemPeriodo& PrimeiroItem() const { return Items(0); }
    TItemPeriodo& UltimoItem() const { return Items(ItemCount() - 1); }

private:
    TItemPeriodo& Incluir(int identificador, TDateTime inicial, TDateTime final_, int clone);

    // Owned one by one, so that an item handed out stays put while the plan appends.
    std::vector<std::unique_ptr<TItemPeriodo>> FItems;
};
