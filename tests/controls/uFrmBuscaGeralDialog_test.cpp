// The search dialog over rows held in memory: finding, filtering, sorting, keys and OK.
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "controls/kit.h"
#include "controls/uFrmBuscaGeralDialog.h"
#include "runtime/datetime.h"
#include "runtime/db/dataset.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"

using namespace runtime::db;

// Gives the dialog four rows in a memory table, along with the grid columns and field lists it
// works from. Tests call the handlers directly or send keys to the value edit, then read the
// outcome from the current row, the row count or the edit's text.
class BuscaDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime::force_brazilian_formats();
        // Noon on a fixed day: a value turned into today must come out as 09/06/2025, without the
        // time.
        runtime::set_clock([] { return EncodeDate(2025, 6, 9) + 0.5; });
        linhas.FieldDefs().Add("COD", ftInteger);
        linhas.FieldDefs().Add("NOME", ftString, 40);
        linhas.FieldDefs().Add("DATA", ftDate);
        linhas.FieldDefs().Add("VALOR", ftFloat);
        linhas.CreateDataSet();
        // The rows are picked for their collisions: two names differ in the case of their first
        // letter, two rows share 15/03/2024, one name holds a quote, and the names are not in
        // alphabetical order.
        const struct { int cod; const char* nome; TDateTime data; double valor; } dados[] = {
            {1, "Porca", EncodeDate(2024, 4, 1), 0.25},
            {2, "Parafuso fenda", EncodeDate(2024, 3, 16), 0.9},
            {3, "Arruela d'água", EncodeDate(2024, 3, 15), 0.1},
            {4, "parafuso sextavado", EncodeDate(2024, 3, 15), 1.5},
        };
        for (const auto& d : dados) {
            linhas.Append();
            linhas.FieldByName("COD").AsInteger(d.cod);
            linhas.FieldByName("NOME").AsString(d.nome);
            linhas.FieldByName("DATA").AsDateTime(d.data);
            linhas.FieldByName("VALOR").AsFloat(d.valor);
            linhas.Post();
        }
        // Appending leaves the cursor on the last row.
        linhas.First();
        // The type letters run parallel to the field names: the entry of lstCampos at an index
        // gives the type of the field at the same index in cboCampo. Both lists must keep the same
        // order.
        const char* letras[] = {"I", "S", "D", "F"};
        const char* nomes[] = {"COD", "NOME", "DATA", "VALOR"};
        for (int i = 0; i < 4; ++i) {
            form.DBGridResultDBTableView1->CreateColumn({nomes[i], nomes[i], 80, true, faLeftJustify});
            form.cboCampo->addItem(nomes[i]);
            form.lstCampos->addItem(letras[i]);
        }
        form.SetDataSet(&linhas);
    }
    void TearDown() override { runtime::reset_clock(); }

    void coluna(int i) { form.cboCampo->setCurrentIndex(i); }
    std::string nome() { return linhas.FieldByName("NOME").AsString(); }
    std::string texto() { return form.edsCorrespondencia->text().toStdString(); }
    void tecla(Qt::Key k) { QTest::keyClick(form.edsCorrespondencia, k); }

    runtime::scripted_dialogs dialogs;
    // Declared before the form, so the form is destroyed first and the table outlives the dialog
    // that points to it.
    mem_table linhas;
    TFrmBuscaGeralDialog form;
};

TEST_F(BuscaDialog, LocalizaMovesToTheFirstRowStartingWithTheValue)
{
    coluna(1);
    // Searching ignores letter case, so both screws match and the first in index order is taken. A
    // hit empties the edit and leaves the table sorted by the searched column.
    form.edsCorrespondencia->setText("PARAFUSO");
    form.btLocalizarClick();
    EXPECT_EQ(nome(), "Parafuso fenda");
    EXPECT_EQ(texto(), "");
    EXPECT_EQ(linhas.IndexName(), "NOME__IdxA");

    // Nothing matches: the row and the text stay.
    form.edsCorrespondencia->setText("xyz");
    form.btLocalizarClick();
    EXPECT_EQ(nome(), "Parafuso fenda");
    EXPECT_EQ(texto(), "xyz");

    coluna(0);
    form.edsCorrespondencia->setText("3");
    form.btLocalizarClick();
    EXPECT_EQ(linhas.FieldByName("COD").AsInteger(), 3);
    coluna(2);
    form.edsCorrespondencia->setText("16/03/2024");
    form.btLocalizarClick();
    EXPECT_EQ(linhas.FieldByName("COD").AsInteger(), 2);
}

TEST_F(BuscaDialog, EnterTakesTheRowOnlyFromAnEmptyEdit)
{
    coluna(1);
    form.edsCorrespondencia->setText("porca");
    tecla(Qt::Key_Return);
    EXPECT_EQ(nome(), "Porca");
    // Rejected is also the result of a dialog that was never closed, so this shows that the first
    // Enter did not accept. It searched and emptied the edit, which lets the second one accept.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    tecla(Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(BuscaDialog, FiltraTogglesOnTheLoadedRows)
{
    coluna(1);
    form.edsCorrespondencia->setText("Par");
    form.btFiltrarClick();
    EXPECT_EQ(linhas.RecordCount(), 1);  // starts with "Par", letter case counting
    EXPECT_EQ(controls::Tag(*form.btFiltrar), 1);
    EXPECT_EQ(form.DBGridResultDBTableView1->rowCount(), 1);
    form.btFiltrarClick();
    EXPECT_EQ(linhas.RecordCount(), 4);
    EXPECT_EQ(controls::Tag(*form.btFiltrar), 0);

    // A quote is part of the value.
    form.edsCorrespondencia->setText("Arruela d'");
    form.btFiltrarClick();
    EXPECT_EQ(linhas.RecordCount(), 1);
    EXPECT_EQ(nome(), "Arruela d'água");
    EXPECT_TRUE(dialogs.requests().empty());
    // The button toggles, so the filter must come off before another value can be tried; a click
    // while Tag is 1 just removes it.
    form.btFiltrarClick();

    coluna(3);
    // The text is read as a number with a decimal comma and compared with the stored 0.9, which
    // leaves row 2.
    form.edsCorrespondencia->setText("0,9");
    form.btFiltrarClick();
    EXPECT_EQ(linhas.RecordCount(), 1);
    EXPECT_EQ(linhas.FieldByName("COD").AsInteger(), 2);
    form.btFiltrarClick();
    coluna(2);
    form.edsCorrespondencia->setText("15/03/2024");
    form.btFiltrarClick();
    EXPECT_EQ(linhas.RecordCount(), 2);
}

TEST_F(BuscaDialog, OkOnNoRowsKeepsTheDialogOpen)
{
    form.show();
    coluna(1);
    form.edsCorrespondencia->setText("zzz");
    form.btFiltrarClick();
    ASSERT_EQ(linhas.RecordCount(), 0);
    form.btOkClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The second click removes the filter, so there is a row to accept again.
    form.btFiltrarClick();
    form.btOkClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(BuscaDialog, ColumnTypeShapesTheValue)
{
    // antes is the text put in, aoEscolher what choosing the column makes of it and aoSair what
    // leaving the edit makes of it. Unfit text in a number column is emptied on choosing but
    // becomes 0 on leaving, while "1,50" passes through a number and comes back as "1,5".
    const struct { int coluna; const char* antes; const char* aoEscolher; const char* aoSair; } casos[] = {
        {2, "5", "09/06/2025", "09/06/2025"},  // a date column turns a non-date into today
        {2, "01/02/2024", "01/02/2024", "01/02/2024"},
        {0, "12", "12", "12"},
        {0, "x", "", "0"},
        {3, "1,50", "1,5", "1,5"},
        {3, "abc", "", "0"},
        {1, "0", "", "0"},
        {1, "abc", "abc", "abc"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.antes);
        // A combo box reports a choice only when the index changes, and neighbouring rows use the
        // same column. Going through -1 makes each choice count.
        coluna(-1);
        form.edsCorrespondencia->setText(c.antes);
        coluna(c.coluna);
        EXPECT_EQ(texto(), c.aoEscolher);
        // Choosing the column may have rewritten the text, so the exit is tried on the original
        // input again.
        form.edsCorrespondencia->setText(c.antes);
        form.edsCorrespondenciaExit();
        EXPECT_EQ(texto(), c.aoSair);
    }
}

TEST_F(BuscaDialog, KeysOfTheValueEdit)
{
    coluna(2);
    form.edsCorrespondencia->clear();
    // The column type decides which keys pass: digits and slashes for a date, digits alone for an
    // integer, and digits, minus, dot and comma for a float.
    QTest::keyClicks(form.edsCorrespondencia, "1a/2x,");
    EXPECT_EQ(texto(), "1/2");
    coluna(0);
    form.edsCorrespondencia->clear();
    QTest::keyClicks(form.edsCorrespondencia, "-1,2");
    EXPECT_EQ(texto(), "12");
    coluna(3);
    form.edsCorrespondencia->clear();
    QTest::keyClicks(form.edsCorrespondencia, "-1.234,5e");
    EXPECT_EQ(texto(), "-1.234,5");

    // Arrows move through the rows and empty the edit.
    coluna(1);
    linhas.First();
    form.edsCorrespondencia->setText("abc");
    tecla(Qt::Key_Down);
    EXPECT_EQ(linhas.RecNo(), 2);
    EXPECT_EQ(texto(), "");
    tecla(Qt::Key_Up);
    // The second Up is pressed on the first row and must stay there.
    tecla(Qt::Key_Up);
    EXPECT_EQ(linhas.RecNo(), 1);

    // F2 presses the filter button.
    form.edsCorrespondencia->setText("P");
    tecla(Qt::Key_F2);
    EXPECT_EQ(controls::Tag(*form.btFiltrar), 1);
    // The filter respects letter case, so "P" keeps Porca and Parafuso fenda but not parafuso
    // sextavado.
    EXPECT_EQ(linhas.RecordCount(), 2);
}

TEST_F(BuscaDialog, SortingAlternatesAndSkipsWhatCannotBeSorted)
{
    form.OrdenaPorColuna("NOME");
    EXPECT_EQ(linhas.IndexName(), "NOME__IdxA");
    linhas.First();
    EXPECT_EQ(nome(), "Arruela d'água");
    form.OrdenaPorColuna("NOME");
    EXPECT_EQ(linhas.IndexName(), "NOME__IdxD");
    linhas.First();
    // Lower case sorts after upper case, so the ascending order ends with parafuso sextavado and
    // the descending one starts with it. Ignoring case, Porca would come first.
    EXPECT_EQ(nome(), "parafuso sextavado");
    form.OrdenaPorColuna("NOME");
    EXPECT_EQ(linhas.IndexName(), "NOME__IdxA");
    form.OrdenaPorColuna("NAO_EXISTE");
    EXPECT_EQ(linhas.IndexName(), "NOME__IdxA");
}

TEST(BuscaDialogBotoes, ShownButtonsCloseTheGap)
{
    // Measures where one optional button stands when shown alone. The other, alone in a second
    // dialog, must take the same place, so a hidden button leaves no hole.
    const int incluir = [&] {
        TFrmBuscaGeralDialog f;
        f.btnIncluir->show();
        f.show();
        // Pending layout events have to run before the position can be read.
        QCoreApplication::processEvents();
        return f.btnIncluir->x();
    }();
    TFrmBuscaGeralDialog f;
    f.btnExcluir->show();
    f.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.btnExcluir->x(), incluir);
}
