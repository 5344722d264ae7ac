/*
 * Checks how values travel from form controls into the named parameters of a query, and from there
 * into a table row. The first fixture binds controls to an operator, lets CarregaParametros walk
 * the window, and then inspects each parameter's type, null state and value, in one test also the
 * inserted row. Later tests cover the setters for single parameters, which pass over names the
 * query lacks, the mapping between combo items and integer codes, and bringing a control's tab
 * page to the front. Numbers are typed with a decimal comma, while parameters and SQL results use
 * a point.
 */
#include "controls/DbiParametros.h"

#include <QComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/Dbi.h"
#include "controls/DbiEditDate.h"
#include "controls/DbiOperator.h"
#include "runtime/db/error.h"
#include "runtime/format.h"
#include "tests/controls/dbi_database.h"
#include "tests/controls/widget_fixture.h"

using namespace runtime::db;

namespace {

// A form whose controls feed an insert into tab_item.
class Parametros : public WidgetTest, protected ItemsDatabase {
protected:
    // The base SetUp runs first because the operator is built on its window. The statement names
    // nine parameters, a count that a later test relies on when it proves that unknown names add
    // none.
    void SetUp() override
    {
        WidgetTest::SetUp();
        erp.Open();
        op = new TDBIOperator(window.get());
        q.SQL.Add("insert into tab_item (cod_item, des_item, val_preco, qtd_estoque, dat_cadastro,");
        q.SQL.Add("  ind_ativo, cod_tipo, hor_entrega, des_obs)");
        q.SQL.Add("values (:cod_item, :des_item, :val_preco, :qtd_estoque, :dat_cadastro,");
        q.SQL.Add("  :ind_ativo, :cod_tipo, :hor_entrega, :des_obs)");
    }
    // The field name is set before the operator is attached. With bound set to false the control
    // sits on the window but belongs to no operator, which is how the tests tell the two ways of
    // feeding a parameter apart.
    template <class W>
    W* control(const char* field, bool bound = true)
    {
        W* w = add<W>();
        w->DBIDatabaseField = field;
        if (bound) w->SetDBIOperator(op);
        return w;
    }
    // The decimals decide the parameter type later on: with 2 decimals "12,5" gives a float and
    // "12" an integer, while with 0 decimals "12,7" is cut to 12.
    TDBIEditNumber* number(const char* field, int decimals, const char* typed)
    {
        auto* n = control<TDBIEditNumber>(field);
        n->SetFormat("0.####");
        n->SetDecimals(decimals);
        n->setText(typed);  // typed, not yet left
        return n;
    }
    // Reads back the row with code 10, so it finds something only after the insert of the first
    // test has run with that code. The argument is a whole SQL expression, which lets one call
    // join several columns.
    std::string row(const std::string& columns)
    {
        return db.scalar("select " + columns + " from tab_item where cod_item = 10");
    }

    TDBIOperator* op = nullptr;
    // Constructed on erp before SetUp opens the connection; the SQL text is added only after that.
    query q{erp};
};

TEST_F(Parametros, FeedTheQueryFromTheBoundControls)
{
    number("cod_item", 0, "10");
    // The quote and the SQL inside this text must arrive in the column as plain data. The row
    // check after ExecSQL compares the text exactly, and the row count shows that the table still
    // exists.
    control<TDBIEditString>("des_item")->SetValue("O'Brien'); drop table tab_item; --");
    number("val_preco", 2, "12,5");
    number("qtd_estoque", 2, "12");
    control<TDBIEditDate>("dat_cadastro");
    auto* ativo = control<TDBICheckBox>("ind_ativo");
    ativo->DBIValueWhenChecked = "S";
    ativo->DBIValueWhenUnChecked = "N";
    ativo->setChecked(true);
    number("cod_tipo", 0, "12,7");
    control<TDBIMaskEdit>("hor_entrega", false)->SetValue("08:30");
    control<TDBIEditString>("des_obs", false)->SetValue("fora do operador");
    // The query has no parameter of this name, so a bound control whose field is absent from the
    // query must be passed over without an error.
    control<TDBIEditString>("nada")->SetValue("ignored");

    // With true, the parameters are given their types before the values are loaded. This is why
    // des_obs, which gets no value from its unbound edit, still ends up as a NULL string.
    CarregaParametros(*window, q, true);
    // A null text stands for an expected NULL, so the loop reads the stored text only for the
    // entries that have one.
    const struct { const char* name; TFieldType type; const char* text; } expected[] = {
        {"cod_item", ftInteger, "10"},
        {"val_preco", ftFloat, "12.5"},     // decimals and a fraction: a float
        {"qtd_estoque", ftInteger, "12"},   // decimals, no fraction: an integer
        {"dat_cadastro", ftDate, nullptr},  // no date: NULL typed as a date
        {"ind_ativo", ftString, "S"},
        {"cod_tipo", ftInteger, "12"},      // no decimals: truncated
        {"hor_entrega", ftString, "08:30"}, // a masked edit feeds without an operator
        {"des_obs", ftString, nullptr},     // a text edit without one is only typed
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const param& p = q.ParamByName(e.name);
        EXPECT_EQ(p.DataType(), e.type);
        EXPECT_EQ(p.IsNull(), e.text == nullptr);
        if (e.text) {
            EXPECT_EQ(*p.Value().text, e.text);
        }
    }

    q.ExecSQL();
    EXPECT_EQ(row("des_item"), "O'Brien'); drop table tab_item; --");
    EXPECT_EQ(row("val_preco::text || '|' || qtd_estoque || '|' || cod_tipo"), "12.50|12|12");
    EXPECT_EQ(row("coalesce(dat_cadastro::text, 'null') || '|' || ind_ativo || '|' || hor_entrega"),
              "null|S|08:30");
    EXPECT_EQ(row("coalesce(des_obs, 'null')"), "null");
    // The insert adds one row to the three already there.
    EXPECT_EQ(db.scalar("select count(*) from tab_item"), "4");
}

TEST_F(Parametros, NullRulesOfEachKind)
{
    auto* zero = number("val_preco", 2, "0");
    zero->DBIZeroAsNull = true;
    auto* date = control<TDBIEditDate>("dat_cadastro");
    // Half a day is added to the date, so the value is noon. The parameter must carry the day
    // alone, yet it is typed ftDateTime, unlike the empty date of the first test, which is typed
    // ftDate.
    date->SetValue(EncodeDate(2024, 12, 10) + 0.5);
    auto* tipo = control<TDBIComboBoxValues>("cod_tipo");
    tipo->SetStyle(csDropDownList);
    tipo->DataType = cmbInteger;
    tipo->Add("1", "Peça");
    tipo->Add("2", "Serviço");
    auto* texto = control<TDBIComboBoxValues>("ind_ativo");
    texto->SetStyle(csDropDownList);

    CarregaParametros(*window, q, true);
    EXPECT_TRUE(q.ParamByName("val_preco").IsNull());
    // A zero taken as NULL is typed as a float here. The same zero, once it counts as a value
    // further down, has no fraction and becomes an integer.
    EXPECT_EQ(q.ParamByName("val_preco").DataType(), ftFloat);
    EXPECT_EQ(q.ParamByName("dat_cadastro").DataType(), ftDateTime);
    EXPECT_DOUBLE_EQ(q.ParamByName("dat_cadastro").AsDateTime(), EncodeDate(2024, 12, 10));  // the shown date
    EXPECT_TRUE(q.ParamByName("cod_tipo").IsNull());  // an empty cmbInteger
    EXPECT_EQ(q.ParamByName("cod_tipo").DataType(), ftString);
    EXPECT_EQ(q.ParamByName("ind_ativo").AsString(), "");  // an empty text is no NULL
    EXPECT_FALSE(q.ParamByName("ind_ativo").IsNull());

    // Selecting a code turns the parameter from a NULL string into the integer 2, so the type
    // follows the content at each load and is not fixed by the first one.
    tipo->SetValue("2");
    zero->DBIZeroAsNull = false;
    CarregaParametros(*window, q, false);
    EXPECT_EQ(q.ParamByName("cod_tipo").DataType(), ftInteger);
    EXPECT_EQ(q.ParamByName("cod_tipo").AsInteger(), 2);
    EXPECT_EQ(q.ParamByName("val_preco").DataType(), ftInteger);
    EXPECT_EQ(q.ParamByName("val_preco").AsInteger(), 0);

    // Without typing first, a parameter no control feeds keeps its value.
    q.ParamByName("des_obs").AsString("antes");
    // Were the parameters typed first, this unbound edit would turn des_obs into NULL, as in the
    // first test. Without that step neither its text nor a NULL replaces the old value.
    control<TDBIEditString>("des_obs", false)->SetValue("depois");
    CarregaParametros(*window, q, false);
    EXPECT_EQ(q.ParamByName("des_obs").AsString(), "antes");

    // The drop-down style accepts text outside the list. Since the combo still has the integer
    // data type, "x" cannot be converted and the load throws instead of passing a NULL or a text.
    tipo->Clear();
    tipo->SetStyle(csDropDown);
    tipo->SetValue("x");
    EXPECT_THROW(CarregaParametros(*window, q, false), runtime::EConvertError);
}

TEST_F(Parametros, SetsSingleParametersOnlyWhenTheQueryHasThem)
{
    // The upper-case name must find the parameter written in lower case in the SQL.
    AtribuiParametroTexto(q, "DES_ITEM", "Porca");
    AtribuiParametroInteiro(q, "cod_item", 7);
    AtribuiParametroData(q, "dat_cadastro", EncodeDate(2024, 12, 10));
    AtribuiParametroValor(q, "val_preco", 0.75);
    // An unknown name and an empty one are both passed over without an error. For such names even
    // a null control is accepted by DefineTipoParametro.
    for (const char* absent : {"nada", ""}) {
        AtribuiParametroTexto(q, absent, "x");
        AtribuiParametroInteiro(q, absent, 1);
        AtribuiParametroData(q, absent, 1);
        AtribuiParametroValor(q, absent, 1);
        DefineTipoParametro(nullptr, q, absent);
    }
    EXPECT_EQ(q.ParamCount(), 9);
    EXPECT_EQ(q.ParamByName("des_item").AsString(), "Porca");
    EXPECT_EQ(q.ParamByName("cod_item").DataType(), ftInteger);
    EXPECT_EQ(q.ParamByName("dat_cadastro").DataType(), ftDateTime);
    EXPECT_EQ(q.ParamByName("val_preco").DataType(), ftFloat);

    // Typing takes the control's kind, a field's type, or string for anything else.
    TDBIEditNumber whole;
    whole.SetDecimals(0);
    // Typing also drops the value: cod_item held 7 and is NULL afterwards.
    DefineTipoParametro(&whole, q, "cod_item");
    EXPECT_TRUE(q.ParamByName("cod_item").IsNull());
    EXPECT_EQ(q.ParamByName("cod_item").DataType(), ftInteger);
    QObject other;
    DefineTipoParametro(&other, q, "val_preco");
    EXPECT_EQ(q.ParamByName("val_preco").DataType(), ftString);
    mem_table t;
    t.FieldDefs().Add("d", ftDate);
    t.CreateDataSet();
    DefineTipoParametro(t.FieldByName("d"), q, "des_item");
    EXPECT_EQ(q.ParamByName("des_item").DataType(), ftDate);
    EXPECT_TRUE(q.ParamByName("des_item").IsNull());

    // Labels and buttons type nothing.
    q.ParamByName("des_obs").AsString("x");
    auto* label = control<TDBILabel>("des_obs");
    label->SetValue("rótulo");
    DefineTiposParametros(*window, q);
    CarregaParametros(*window, q, false);
    EXPECT_EQ(q.ParamByName("des_obs").AsString(), "x");
}

TEST(ComboCodes, FindTheCodeOfTheSelectedItemAndBack)
{
    QComboBox combo;
    combo.addItems({"Peça", "Serviço", "Outro"});
    TDBIComboCodes codes;
    codes.UnMarkedCode = -1;
    combo.setCurrentIndex(1);
    EXPECT_EQ(ValorItemCombo(combo, codes), -1);  // no table
    SelecionaValorCombo(combo, codes, 10);
    EXPECT_EQ(combo.currentIndex(), 1);

    // Each pair is a code and an item index. Two codes share item 1, so reading that item yields
    // 20, the earlier pair, while selecting by 30 still leads to it. Item 2 has no pair and reads
    // as UnMarkedCode.
    codes.Pairs = std::vector<TDBIComboCode>{{10, 0}, {20, 1}, {30, 1}};
    EXPECT_EQ(codes.LastIndex(), 2);
    EXPECT_EQ(ValorItemCombo(combo, codes), 20);  // the first pair of the item
    combo.setCurrentIndex(2);
    EXPECT_EQ(ValorItemCombo(combo, codes), -1);
    SelecionaValorCombo(combo, codes, 10);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "Peça");
    // An unknown code leaves the selection where it was and does not clear it.
    SelecionaValorCombo(combo, codes, 99);
    EXPECT_EQ(combo.currentIndex(), 0);

    combo.setEditable(true);
    combo.setEditText("digitado");
    // Selecting by code must also replace text the user typed into an editable combo, here with
    // the caption of item 1.
    SelecionaValorCombo(combo, codes, 30);
    EXPECT_EQ(combo.currentText(), "Serviço");
}

class PaginaControle : public WidgetTest {};

TEST_F(PaginaControle, BringsOnlyTheDirectPageToTheFront)
{
    auto* tabs = add<QTabWidget>();
    auto* first = new QWidget;
    auto* second = new QWidget;
    // This edit is a direct child of the page, while the other sits one level deeper in a panel.
    // That difference alone decides whether the page is brought forward.
    auto* on_page = new TDBIEditString(second);
    auto* panel = new QWidget(second);
    auto* in_panel = new TDBIEditString(panel);
    auto* layout2 = new QVBoxLayout(second);
    layout2->addWidget(on_page);
    layout2->addWidget(panel);
    tabs->addTab(first, "Um");
    tabs->addTab(second, "Dois");
    show();

    AtivaPaginaControle(*in_panel);
    EXPECT_EQ(tabs->currentIndex(), 0);  // its parent is a panel, not the page
    AtivaPaginaControle(*on_page);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // Pending events are handled first, so that the focus change has taken effect before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(on_page->hasFocus());

    // A control that cannot take the focus is no failure.
    on_page->setEnabled(false);
    // Going back to the first page makes the next check prove a real switch.
    tabs->setCurrentIndex(0);
    AtivaPaginaControle(*on_page);
    EXPECT_EQ(tabs->currentIndex(), 1);
}

}  // namespace
