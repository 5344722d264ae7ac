#pragma once
// Query parameters fed from a form's data-aware controls: each control whose DBIDatabaseField
// names a parameter of the query gives it its value, typed by the control's kind, NULL where
// the control says empty means NULL. A name the query lacks is skipped by every routine here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/datetime.h"
#include "runtime/db/query.h"

class QComboBox;
class QObject;
class QWidget;

// The parameter takes the type chosen for the component (a data-aware control's own, string for
// anything else) and becomes NULL.
void DefineTipoParametro(const QObject* Component, runtime::db::query& Query, const std::string& Nome);
// The same with a field's type.
void DefineTipoParametro(const runtime::db::field& Field, runtime::db::query& Query, const std::string& Nome);

void AtribuiParametroTexto(runtime::db::query& Query, const std::string& Nome, const std::string& Valor);
void AtribuiParametroInteiro(runtime::db::query& Query, const std::string& Nome, std::int32_t Valor);
void AtribuiParametroData(runtime::db::query& Query, const std::string& Nome, TDateTime Valor);
void AtribuiParametroValor(runtime::db::query& Query, const std::string& Nome, double Valor);

// The owner's components are its descendants, depth first in creation order.
void DefineTiposParametros(const QObject& Owner, runtime::db::query& Query);
// Every control that belongs to an operator (a masked edit also without one) puts its value into
// the parameter named by its DBIDatabaseField; with DefinirTipos the parameters are typed first.
void CarregaParametros(const QObject& Owner, runtime::db::query& Query, bool DefinirTipos);

// A code-and-description combo's table of codes, one per item position.
struct TDBIComboCode {
    std::int32_t Code = 0;
    std::uint16_t ItemIndex = 0;
};
struct TDBIComboCodes {
    std::optional<std::vector<TDBIComboCode>> Pairs;  // none: the combo has no table
    std::int32_t UnMarkedCode = 0;
    int LastIndex() const { return Pairs ? static_cast<int>(Pairs->size()) - 1 : -1; }
};
// The code of the selected item; UnMarkedCode when it has none.
std::int32_t ValorItemCombo(const QComboBox& Combo, const TDBIComboCodes& Codes);
// Selects the item of the code and shows its text; a code without an item changes nothing.
void SelecionaValorCombo(QComboBox& Combo, const TDBIComboCodes& Codes, std::int32_t Code);

// Brings the control's tab page to the front (only when the page is its direct parent) and
// focuses it.
void AtivaPaginaControle(QWidget& Control);
