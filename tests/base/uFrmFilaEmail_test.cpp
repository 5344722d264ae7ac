// The e-mail queue window: made on first use only, rows from "Enviando" to removed or to their
// error, keys that stay apart, closing that only hides, the grid's columns and colours.
#include "base/uFrmFilaEmail.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <set>

#include "runtime/datetime.h"
#include "runtime/dialogs.h"

namespace {

// The tests drive the single queue window through its static functions, then read its data set,
// its grid and its dialogs to see what each call did. Add makes the window when there is none and
// returns the key that SetStatus and Remove later use to find the row. The window outlives its own
// closing, so the fixture deletes it after each test and the next one starts without any. One test
// fixes the clock, which the fixture also puts back.
class FilaEmail : public ::testing::Test {
protected:
    void SetUp() override { DMBiblioteca = nullptr; }
    void TearDown() override
    {
        delete TFrmFilaEmail::FrmFilaEmail();
        runtime::reset_clock();
    }

    // Dereferences without a check, so a test may call it only once an Add has made the window.
    static TFrmFilaEmail& fila() { return *TFrmFilaEmail::FrmFilaEmail(); }

    // status of every row, in order, by key
    static std::vector<std::pair<std::string, std::string>> linhas()
    {
        // The walk moves the data set's own cursor and leaves it past the last row, so a test that
        // reads fields afterwards has to Locate its row first.
        std::vector<std::pair<std::string, std::string>> out;
        auto& cds = fila().CDS;
        for (cds.First(); !cds.Eof(); cds.Next())
            out.emplace_back(cds.FieldByName("id").AsString(), cds.FieldByName("des_status").AsString());
        return out;
    }
};

}  // namespace

TEST_F(FilaEmail, StatusChangesBeforeAnyAddMakeNoWindow)
{
    ASSERT_EQ(TFrmFilaEmail::FrmFilaEmail(), nullptr);
    TFrmFilaEmail::SetStatus("240101000000-1", "Erro");
    TFrmFilaEmail::Remove("240101000000-1");
    TFrmFilaEmail::SetStatus("", "Erro");
    EXPECT_EQ(TFrmFilaEmail::FrmFilaEmail(), nullptr);
}

TEST_F(FilaEmail, RowsGoFromSendingToRemovedOrToTheirError)
{
    const std::string a = TFrmFilaEmail::Add("a@local", "Assunto A", "Texto A\r\n");
    ASSERT_NE(TFrmFilaEmail::FrmFilaEmail(), nullptr);
    // Add makes the window but leaves it hidden; showing it is left to ShowForm.
    EXPECT_FALSE(fila().isVisible());
    const std::string b = TFrmFilaEmail::Add("b@local", "Assunto B", "Texto B\r\n");
    const std::string c = TFrmFilaEmail::Add("c@local", "Assunto C", "Texto C\r\n");

    TFrmFilaEmail::Remove(a);
    TFrmFilaEmail::SetStatus(c, "Erro ao conectar no servidor SMTP: recusado");
    // An empty key and an unknown one must touch no row and raise nothing; the comparison below
    // would show a stray "nada" or a missing row.
    TFrmFilaEmail::SetStatus("", "nada");
    TFrmFilaEmail::SetStatus("nao-existe", "nada");
    TFrmFilaEmail::Remove("nao-existe");
    EXPECT_EQ(linhas(), (std::vector<std::pair<std::string, std::string>>{
                            {b, "Enviando"}, {c, "Erro ao conectar no servidor SMTP: recusado"}}));

    auto& cds = fila().CDS;
    ASSERT_TRUE(cds.Locate("id", c));
    EXPECT_EQ(cds.FieldByName("des_destinatario").AsString(), "c@local");
    EXPECT_EQ(cds.FieldByName("des_assunto").AsString(), "Assunto C");
    EXPECT_EQ(cds.FieldByName("des_mensagem").AsString(), "Texto C\r\n");
    // The grid's model follows the data set: three rows added less one removed gives 2.
    EXPECT_EQ(fila().TableView->model()->rowCount(), 2);

    // A change left pending on the data set goes in before the new row.
    cds.Edit();
    cds.FieldByName("des_assunto").AsString("Editado");
    TFrmFilaEmail::Add("d@local", "D", "");
    ASSERT_TRUE(cds.Locate("id", c));
    EXPECT_EQ(cds.FieldByName("des_assunto").AsString(), "Editado");

    fila().btnLimparClick();
    EXPECT_EQ(fila().CDS.RecordCount(), 0);
    EXPECT_EQ(fila().TableView->model()->rowCount(), 0);
    // The row of b went with the clearing, so a status that arrives late must not bring it back.
    TFrmFilaEmail::SetStatus(b, "tarde demais");
    EXPECT_TRUE(linhas().empty());
}

TEST_F(FilaEmail, KeysAreTheMomentAndTickAndNeverRepeat)
{
    // With the clock standing still, all 200 keys share the same moment, so only the part after
    // the dash can tell them apart.
    runtime::set_clock([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0); });
    std::set<std::string> chaves;
    for (int i = 0; i < 200; ++i) {
        const std::string k = TFrmFilaEmail::Add("a@local", "x", "");
        // 2024-03-05 14:07:09 gives 240305140709; with the dash that is 13 characters, so a longer
        // key proves that something follows it.
        EXPECT_EQ(k.rfind("240305140709-", 0), 0u) << k;
        EXPECT_GT(k.size(), 13u);
        chaves.insert(k);
    }
    EXPECT_EQ(chaves.size(), 200u);
    // Each key finds its own row.
    for (const auto& k : chaves)
        TFrmFilaEmail::SetStatus(k, "erro de " + k);
    for (const auto& [id, status] : linhas())
        EXPECT_EQ(status, "erro de " + id);
}

TEST_F(FilaEmail, ClosingOnlyHidesAndShowFormBringsTheSameRowsBack)
{
    TFrmFilaEmail::Add("a@local", "x", "");
    TFrmFilaEmail* form = TFrmFilaEmail::FrmFilaEmail();
    // A height of 0 leaves the window's own 293, while the width of 500 is applied. The later call
    // with zeros keeps that 500.
    TFrmFilaEmail::ShowForm(10, 20, 500, 0);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->pos(), QPoint(10, 20));
    EXPECT_EQ(form->width(), 500);
    EXPECT_EQ(form->height(), 293);

    // close() returns false because the window refuses the close event, yet it must be hidden
    // afterwards and remain the same object.
    EXPECT_TRUE(!form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(TFrmFilaEmail::FrmFilaEmail(), form);

    TFrmFilaEmail::Add("b@local", "y", "");
    TFrmFilaEmail::ShowForm(0, 0, 0, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->width(), 500);
    EXPECT_EQ(linhas().size(), 2u);
    form->btnFecharClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(TFrmFilaEmail::FrmFilaEmail(), form);
}

TEST_F(FilaEmail, GridShowsThreeColumnsColouredByStatus)
{
    TFrmFilaEmail::Add("a@local", "Assunto", "corpo");
    // Row 0 stays at "Enviando" and row 1 holds an error; the colour cases below count on this
    // order.
    const std::string k = TFrmFilaEmail::Add("b@local", "Outro", "corpo");
    TFrmFilaEmail::SetStatus(k, "Erro ao enviar e-mail: 550");
    TFrmFilaEmail& f = fila();
    EXPECT_EQ(f.windowTitle(), "Fila de E-mail");
    auto* modelo = f.TableView->model();
    ASSERT_EQ(modelo->columnCount(), 3);
    const char* titulos[] = {"Destinatário", "Status", "Assunto"};
    const int larguras[] = {134, 80, 240};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modelo->headerData(i, Qt::Horizontal).toString().toStdString(), titulos[i]);
        EXPECT_EQ(f.TableView->columnWidth(i), larguras[i]);
    }
    EXPECT_EQ(modelo->index(1, 1).data().toString().toStdString(), "Erro ao enviar e-mail: 550");
    EXPECT_FALSE(modelo->flags(modelo->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(f.btnLimpar->size(), QSize(77, 22));
    EXPECT_EQ(f.btnFechar->size(), QSize(77, 22));

    // The status picks the text colour and the selection picks the background, independently: row
    // 1 selected is red on (241, 222, 254).
    const struct { int linha; bool selecionada; QColor texto, fundo; } casos[] = {
        {0, false, Qt::black, Qt::white},
        {0, true, Qt::black, QColor(241, 222, 254)},
        {1, false, Qt::red, Qt::white},
        {1, true, Qt::red, QColor(241, 222, 254)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.linha << ' ' << c.selecionada);
        // Both start as invalid colours, which equal none of the expected ones, so the handler has
        // to set the two of them in every case.
        QColor texto, fundo;
        f.TableViewCustomDrawCell(c.linha, c.selecionada, texto, fundo);
        EXPECT_EQ(texto, c.texto);
        EXPECT_EQ(fundo, c.fundo);
    }

    runtime::scripted_dialogs dialogos;
    f.TableViewCellDblClick();  // nothing focused yet
    // The focused cell is in the subject column, yet the dialog must show the row's status.
    f.TableView->setCurrentIndex(modelo->index(1, 2));
    f.TableViewCellDblClick();
    const auto pedidos = dialogos.requests();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caption, "Info");
    EXPECT_EQ(pedidos[0].text, "Erro ao enviar e-mail: 550");
    EXPECT_EQ(pedidos[0].icon, runtime::dialog_icon::information);
}
