#pragma once
// Bank 033, Santander: the CNAB 240 payment remittance, and the family that writes 033's file
// with fields of its own (bank 273). The first title chooses the run: a bar-code run writes the
// bank's own bills in a first batch and every other title in a second; any other run is one
// batch of every title.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include "collection/host/gbCobranca.h"
#include "collection/host/gbLayout.h"
#include "payments/gbPagto.h"
#include "runtime/stringlist.h"

namespace gbPagto033 {

// What a bank of the family writes in place of 033's records.
struct variante {
    const char* proprio;  // the bar codes of the bank's own bills begin with it
    pagto::escritor header_arquivo;
    pagto::escritor header_lote;
    pagto::escritor segmento_a;
    bool segmento_b;      // false: segment A alone
    pagto::escritor trailer_lote;
    pagto::escritor trailer_arquivo;
    // Bank 246: its own bill and utility records, no J-52, and other formas for a bar-code run.
    const pagto::escritor* segmento_j = nullptr;  // null: 033's
    bool segmento_j52 = true;
    const pagto::escritor* segmento_o = nullptr;  // null: 033's
    std::function<bool(TFormaLancamento)> codigo_barras{};  // null: the first title's flBloqueto
    // Bank 237: the titles keep their forma, a PIX is a credit like any other, and the title of
    // each batch header may be changed before it is written.
    bool troca_forma = true;
    bool segmento_b_pix = true;
    const pagto::escritor* segmento_b_proprio = nullptr;  // null: 033's
    std::function<void(TgbTitulo&)> antes_do_lote{};
};

// The run of the variant: reset, file header, the batches, file trailer; true once written. A
// bar-code run leaves each title it takes with the forma of its batch, also when it fails.
bool GerarPagtoCNAB240(const variante& v, TgbCobranca& ACobranca, TStringList& Remessa);
// Bank 033's.
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);

// 033's record fields, which the family changes by rows (cnab::com_diferencas).
const pagto::campos& campos_header_arquivo();
const pagto::campos& campos_header_lote();
const pagto::campos& campos_segmento_a();
const pagto::campos& campos_segmento_b();
const pagto::campos& campos_segmento_j();
const pagto::campos& campos_segmento_j52();
const pagto::campos& campos_segmento_o();
// Positions 1-14 of every segment: bank, batch, "3", the record's number in its batch, letter.
pagto::campos inicio_segmento(const char* letra);
// A utility or tax bill without its bar code stops the run: "Codigo de barras nao preenchido".
void codigo_preenchido(pagto::estado& e, const pagto::registro& r);
const pagto::campos& campos_trailer_lote();
const pagto::campos& campos_trailer_arquivo();

// The run is one of utility or tax bills (segment O) when the file's first title is.
bool conta_ou_tributo(const TgbCobranca& ACobranca);
// A code table without the members given: a bank that has fewer codes than another.
template <class E>
pagto::tabela<E> sem(pagto::tabela<E> t, std::initializer_list<E> fora)
{
    std::erase_if(t, [&](const pagto::codigo<E>& c) {
        return std::find(fora.begin(), fora.end(), c.valor) != fora.end();
    });
    return t;
}

// The batch header's forma codes; the family's may leave members out.
const pagto::tabela<TFormaLancamento>& formas_033();

}  // namespace gbPagto033

namespace gbPagto273 {
bool GerarPagtoCNAB240(TgbCobranca& ACobranca, TStringList& Remessa);
}
