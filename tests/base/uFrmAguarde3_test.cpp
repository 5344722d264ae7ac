// The wait window: icons by kind, the bar and the window's height, the closing rules, and the
// caller's guarded pointer after CloseMsg.
#include "base/uFrmAguarde3.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include "base/Gauges.h"

namespace {

class Aguarde : public ::testing::Test {
protected:
    void SetUp() override { DMBiblioteca = nullptr; }
    void TearDown() override
    {
        delete form.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QPointer<TFrmAguarde> form;
};

}  // namespace

TEST_F(Aguarde, EachKindShowsItsOwnIconAndOnlyThat)
{
    const struct { int tipo; const char* icone; } casos[] = {
        {0, "IcoConexao"}, {1, "IcoBusca"}, {2, "IcoProcesso"}, {3, "IcoSalvar"}, {7, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        form = TFrmAguarde::ShowMsg("Gravando notas", c.tipo, 0);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), "Aguarde...");
        EXPECT_EQ(form->lbMensagem->text(), "Gravando notas");
        for (QLabel* ico : {form->IcoConexao, form->IcoBusca, form->IcoProcesso, form->IcoSalvar}) {
            const bool deve = c.icone && ico->objectName() == c.icone;
            EXPECT_EQ(ico->isVisible(), deve) << ico->objectName().toStdString();
            if (deve) {
                EXPECT_FALSE(ico->pixmap().isNull());
            }
        }
        EXPECT_EQ(form->IcoSalvar->x(), 7);
        EXPECT_EQ(form->IcoConexao->geometry(), QRect(8, 23, 32, 32));
        delete form.data();
    }
}

TEST_F(Aguarde, Kind999ShowsTheProgramIconInTheProcessPlace)
{
    QPixmap vermelho(32, 32);
    vermelho.fill(Qt::red);
    const QIcon anterior = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(vermelho));
    form = TFrmAguarde::ShowMsg("Processando", 999, 0);
    QApplication::setWindowIcon(anterior);
    EXPECT_TRUE(form->IcoProcesso->isVisible());
    EXPECT_FALSE(form->IcoConexao->isVisible());
    EXPECT_EQ(form->IcoProcesso->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
}

TEST_F(Aguarde, TheBarShowsOnlyForAPositiveMaximumAndMakesTheWindowTaller)
{
    form = TFrmAguarde::ShowMsg("Buscando", 1, 0);
    EXPECT_FALSE(form->BarraProgresso->isVisible());
    EXPECT_EQ(form->size(), QSize(288, 81));
    delete form.data();

    form = TFrmAguarde::ShowMsg("Buscando", 1, 20);
    EXPECT_TRUE(form->BarraProgresso->isVisible());
    EXPECT_EQ(form->height(), 150);
    EXPECT_EQ(form->BarraProgresso->MaxValue(), 20);
    EXPECT_EQ(form->BarraProgresso->ForeColor(), QColor(65, 30, 90));
    form->IncrementaBarraProgresso(5);
    form->IncrementaBarraProgresso(5);
    EXPECT_EQ(form->BarraProgresso->Progress(), 5);  // a position, not a step
    form->AtualizaProgresso();
    EXPECT_EQ(form->BarraProgresso->Progress(), 6);
    form->Init("Outra etapa", 0);
    EXPECT_EQ(form->lbMensagem->text(), "Outra etapa");
    EXPECT_EQ(form->BarraProgresso->MaxValue(), 1);
    EXPECT_EQ(form->BarraProgresso->Progress(), 0);
}

TEST_F(Aguarde, TheCloseBoxIsRefusedUntilCloseMsgWhichFreesTheWindow)
{
    form = TFrmAguarde::ShowMsg("Conectando", 0, 0);
    EXPECT_FALSE(form->PodeFechar);
    EXPECT_FALSE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // Escape does not close it either.
    QTest::keyClick(form.data(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());

    form->CloseMsg();
    EXPECT_TRUE(form.isNull());
}

TEST_F(Aguarde, CtrlF8EndsItLikeCloseMsgAndOtherChordsDoNot)
{
    form = TFrmAguarde::ShowMsg("Conectando", 0, 0);
    QTest::keyClick(form.data(), Qt::Key_F8);
    QTest::keyClick(form.data(), Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form.data(), Qt::Key_F8, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}
