/*
 * Feeds query parameters from a form's controls and translates combo selections to and from codes.
 * CarregaParametros walks the owner's descendants, types the parameters first if asked, and then
 * lets the qualifying controls load their own values. The routines for one parameter look it up by
 * name and do nothing when FindParam returns null. The combo routines search a table of code and
 * item position pairs.
 */
#include "controls/DbiParametros.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>

#include "controls/Dbi.h"

using runtime::db::param;
using runtime::db::query;
using runtime::db::TFieldType;
using runtime::db::ftString;

namespace {

// A null object gives null as well, so DefineTipoParametro falls back to string for it.
const TDBIBinding* binding_of(const QObject* o) { return dynamic_cast<const TDBIBinding*>(o); }

void define_type(query& q, const std::string& name, TFieldType type)
{
    if (param* p = q.FindParam(name))
        p->Value(runtime::db::value(type, std::nullopt));
}

template <class F>
void each_owned(const QObject& owner, F f)
{
    for (QObject* o : owner.findChildren<QObject*>(Qt::FindChildrenRecursively))
        if (const TDBIBinding* b = binding_of(o))
            f(*b);
}

}  // namespace

void DefineTipoParametro(const QObject* Component, query& Query, const std::string& Nome)
{
    const TDBIBinding* b = binding_of(Component);
    define_type(Query, Nome, b ? b->ParameterType() : ftString);
}

void DefineTipoParametro(const runtime::db::field& Field, query& Query, const std::string& Nome)
{
    define_type(Query, Nome, Field.DataType());
}

void AtribuiParametroTexto(query& Query, const std::string& Nome, const std::string& Valor)
{
    if (param* p = Query.FindParam(Nome)) p->AsString(Valor);
}

void AtribuiParametroInteiro(query& Query, const std::string& Nome, std::int32_t Valor)
{
    if (param* p = Query.FindParam(Nome)) p->AsInteger(Valor);
}

void AtribuiParametroData(query& Query, const std::string& Nome, TDateTime Valor)
{
    if (param* p = Query.FindParam(Nome)) p->AsDateTime(Valor);
}

void AtribuiParametroValor(query& Query, const std::string& Nome, double Valor)
{
    if (param* p = Query.FindParam(Nome)) p->AsFloat(Valor);
}

void DefineTiposParametros(const QObject& Owner, query& Query)
{
    each_owned(Owner, [&](const TDBIBinding& b) {
        if (b.TypesParameter())
            define_type(Query, b.DBIDatabaseField, b.ParameterType());
    });
}

void CarregaParametros(const QObject& Owner, query& Query, bool DefinirTipos)
{
    // Typing also sets the matching parameters to NULL, so it has to run before the loads or it
    // would wipe their values.
    if (DefinirTipos)
        DefineTiposParametros(Owner, Query);
    each_owned(Owner, [&](const TDBIBinding& b) {
        if (b.DBIOperator() || b.LoadsWithoutOperator())
            b.LoadParameter(Query);
    });
}

std::int32_t ValorItemCombo(const QComboBox& Combo, const TDBIComboCodes& Codes)
{
    if (Codes.Pairs)
        for (const TDBIComboCode& pair : *Codes.Pairs)
            if (pair.ItemIndex == Combo.currentIndex())
                return pair.Code;
    return Codes.UnMarkedCode;
}

void SelecionaValorCombo(QComboBox& Combo, const TDBIComboCodes& Codes, std::int32_t Code)
{
    if (!Codes.Pairs)
        return;
    for (const TDBIComboCode& pair : *Codes.Pairs) {
        if (pair.Code != Code)
            continue;
        // In a combo of 3 items, ItemIndex 2 selects the last one, while 3 gives -1 and clears the
        // selection.
        Combo.setCurrentIndex(pair.ItemIndex < Combo.count() ? pair.ItemIndex : -1);
        if (Combo.isEditable())
            Combo.setEditText(Combo.itemText(Combo.currentIndex()));
        return;
    }
}

// When there is no parent, or the parent is not a page in a stack, the casts give null and the
// control is still asked to take the focus.
void AtivaPaginaControle(QWidget& Control)
{
    // A tab page sits in the tab widget's stack; only the control's own parent counts.
    if (QWidget* page = Control.parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                if (tabs->indexOf(page) >= 0)
                    tabs->setCurrentWidget(page);
    // A hidden or disabled control simply stays without the focus.
    Control.setFocus(Qt::OtherFocusReason);
}
