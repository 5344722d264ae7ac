// The audit-log filter dialog: its values as the viewer reads them and the user look-up against
// a real tab_usuario.
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "base/ConnLibrary.h"
#include "controls/BuscaGeralSQL.h"
#include "controls/Dbi.h"
#include "controls/DbiEditCode.h"
#include "controls/DbiEditDate.h"
#include "controls/uFrmFiltroLog.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "tests/support/scratch_database.h"

namespace {

// Members are built in declaration order before SetUp runs, so the scripted dialogs exist before
// the form and outlive it. Each test gets a new form, and no value carries over from one test to
// the next.
class FiltroLog : public ::testing::Test {
protected:
    void SetUp() override { runtime::force_brazilian_formats(); }

    runtime::scripted_dialogs dialogs;
    TFrmFiltroLog form;
};

TEST_F(FiltroLog, OkWithEveryFieldEmptyGivesNoFilter)
{
    EXPECT_EQ(form.windowTitle().toStdString(), "Filtro");
    EXPECT_EQ(form.size(), QSize(469, 153));
    // The handler is called directly on a form that was never shown, so this covers the values and
    // the result without any window or focus events.
    form.btnOkClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.eddDtaInicio->GetValue(), 0);
    // An empty date reads as 0, the same number the log viewer's DefineFiltro takes as "no date",
    // so no condition comes of it.
    EXPECT_EQ(form.eddDtaFim->GetValue(), 0);
    EXPECT_EQ(form.edsNomUsuario->GetValue(), "");
    EXPECT_EQ(form.ednCodUsuario->ValueInt(), 0);
    // ValueInt gives 0 for an empty box, so the text is read too: it tells an empty code from a
    // typed 0.
    EXPECT_EQ(form.ednCodUsuario->text().toStdString(), "");
    EXPECT_EQ(form.edsNomComputador->GetValue(), "");
    EXPECT_EQ(form.edsNumIp->GetValue(), "");
    EXPECT_EQ(form.cbOperacao->currentIndex(), -1);
    EXPECT_EQ(form.cbOperacao->GetValue(), "");
}

TEST_F(FiltroLog, ValuesReachTheViewerAsTyped)
{
    form.eddDtaInicio->SetValue(EncodeDate(2024, 12, 1));
    // Month 13 does not exist, so GetValue gives 0, just as for an empty box, while the start date
    // set above keeps its value.
    form.eddDtaFim->setText("31/13/2024");  // no date
    form.edsNomComputador->SetValue("PC-01");
    form.edsNumIp->SetValue("10.0.0.5");
    EXPECT_EQ(form.eddDtaInicio->GetValue(), EncodeDate(2024, 12, 1));
    EXPECT_EQ(form.eddDtaFim->GetValue(), 0);
    EXPECT_EQ(form.edsNomComputador->GetValue(), "PC-01");
    EXPECT_EQ(form.edsNumIp->GetValue(), "10.0.0.5");

    const char* const itens[] = {"Todas", "Inclusão", "Alteração", "Exclusão"};
    ASSERT_EQ(form.cbOperacao->count(), 4);
    for (int i = 0; i < 4; ++i) {
        // GetValue returns the caption of the chosen item, not its index: index 1 gives
        // "Inclusão".
        form.cbOperacao->setCurrentIndex(i);
        EXPECT_EQ(form.cbOperacao->GetValue(), itens[i]);
    }
    // A typed text passes as it is, to be used as a pattern.
    form.cbOperacao->setCurrentIndex(-1);
    form.cbOperacao->setEditText("Inclu");
    EXPECT_EQ(form.cbOperacao->GetValue(), "Inclu");
}

TEST_F(FiltroLog, ButtonsAndSystemMenuCloseWithTheirResults)
{
    form.btnCancelarClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.show();
    // QDialog turns the closing of a visible window into reject(), so the form has to be shown
    // first.
    form.close();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.show();
    // A real click goes through the button's signal, where the Cancel check above calls the
    // handler itself.
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.btnOk->text().toStdString(), "Ok");
    EXPECT_EQ(form.btnCancelar->text().toStdString(), "Cancelar");
    EXPECT_EQ(form.btnOk->size(), QSize(110, 22));
}

TEST_F(FiltroLog, TabKeySkipsTheUserName)
{
    form.show();
    form.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the key
    // events below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.eddDtaInicio->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    std::vector<std::string> ordem;
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // The name is stored before Tab is pressed, so six rounds record six fields and the sixth
        // press leads back to eddDtaInicio, checked at the end. The user name, filled by the
        // look-up, must not turn up in the list.
        ordem.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(ordem, (std::vector<std::string>{"eddDtaInicio", "eddDtaFim", "ednCodUsuario",
                                                "edsNomComputador", "edsNumIp", "cbOperacao"}));
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "eddDtaInicio");
}

TEST_F(FiltroLog, PrepareEventSetsTheFourUserLines)
{
    // A line left from before must be replaced, not added to: the count below has to be 4, not 5.
    form.BGUsuario->SQL.Add("select 1");
    form.BGUsuario->OnPrepareSQL();
    ASSERT_EQ(form.BGUsuario->SQL.Count(), 4);
    const char* const linhas[] = {"SELECT cod_usuario, ", "       nom_usuario  ",
                                  "FROM tab_usuario    ", "ORDER BY 2          "};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.BGUsuario->SQL[i], linhas[i]);
        // Lines are padded to 20 characters: "SELECT cod_usuario, " is 6 + 1 + 11 + 2.
        EXPECT_EQ(form.BGUsuario->SQL[i].size(), 20u);
    }
    EXPECT_EQ(form.BGUsuario->TitleDialog, "Usuários");
    EXPECT_EQ(form.BGUsuario->FieldNameCode, "cod_usuario");
    EXPECT_EQ(form.BGUsuario->FieldNameDescription, "nom_usuario");
    EXPECT_TRUE(form.BGUsuario->IfNotFoundClear);
}

// Adds a database to the form. erp takes its settings from db, so db must stay declared first; it
// is then also destroyed last, after the connection.
class FiltroLogUsuarios : public FiltroLog {
protected:
    void SetUp() override
    {
        FiltroLog::SetUp();
        erp.Open();
        // The form is handed no connection of its own, so the default has to be set before a test
        // triggers the look-up.
        TConnectionManager::SetDefault(&erp);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // The default points at a member of this fixture, so it is cleared before erp is destroyed.
    void TearDown() override { TConnectionManager::SetDefault(nullptr); }

    // Sends real key events, ending with Return to complete the entry, so the look-up runs as it
    // does for a user. The box is cleared first, or the digits would join the previous code.
    void digita_codigo(const char* codigo)
    {
        form.ednCodUsuario->setFocus();
        form.ednCodUsuario->clear();
        QTest::keyClicks(form.ednCodUsuario, codigo);
        QTest::keyClick(form.ednCodUsuario, Qt::Key_Return);
    }

    test_support::scratch_database db{"controls/log_usuario.sql", "LATIN1"};
    TFDConnection erp{settings_of(db)};
};

TEST_F(FiltroLogUsuarios, KnownCodeFillsTheNameTheViewerReads)
{
    // The second round starts with the first user still shown, so it also proves that a new code
    // replaces the old name.
    for (const auto& [codigo, nome] : {std::pair{"7", "Maria Silva"}, {"3", "Carla Antônia"}}) {
        SCOPED_TRACE(codigo);
        digita_codigo(codigo);
        EXPECT_EQ(form.ednCodUsuario->text().toStdString(), codigo);
        EXPECT_EQ(form.edsNomUsuario->GetValue(), nome);
    }
}

TEST_F(FiltroLogUsuarios, UnknownCodeClearsCodeAndName)
{
    // A known user is loaded first, so that the empty boxes checked later can only come from
    // clearing.
    digita_codigo("7");
    ASSERT_EQ(form.edsNomUsuario->GetValue(), "Maria Silva");
    digita_codigo("99");
    EXPECT_EQ(form.ednCodUsuario->text().toStdString(), "");
    EXPECT_EQ(form.ednCodUsuario->ValueInt(), 0);
    EXPECT_EQ(form.edsNomUsuario->GetValue(), "");
    // Nothing found: no message, the empty search dialog, and its cancel clears the user.
    const auto pedidos = dialogs.requests();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].kind, runtime::dialog_kind::modal_form);
    EXPECT_EQ(pedidos[0].caption, "Usuários");
}

TEST_F(FiltroLogUsuarios, DialogKeyListsEveryUserByName)
{
    // The answer is queued before the key press, because the dialog opens and closes inside
    // keyClick. The list is ordered by its second column, the name, so the opening row is Carla
    // Antônia with code 3, ahead of Maria Silva with code 7.
    dialogs.push(runtime::dialog_result::ok);  // takes the row the dialog opens on
    form.ednCodUsuario->setFocus();
    QTest::keyClick(form.ednCodUsuario, Qt::Key_F2);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].caption, "Usuários");
    EXPECT_EQ(form.ednCodUsuario->text().toStdString(), "3");
    EXPECT_EQ(form.edsNomUsuario->GetValue(), "Carla Antônia");
}

}  // namespace
