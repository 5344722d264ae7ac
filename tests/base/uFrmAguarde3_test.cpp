// The wait window: icons by kind, the bar and the window's height, the closing rules, the caller's
// guarded pointer after CloseMsg, and its size for its message, also under a window manager.
#include "base/uFrmAguarde3.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

#include "base/Gauges.h"
#include "tests/support/child_run.h"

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

namespace {

// Whether the whole message shows in its label, and the window within the screen's area.
void mostra_inteira(const TFrmAguarde& f)
{
    const QLabel& l = *f.lbMensagem;
    EXPECT_GE(l.height(), l.heightForWidth(l.width())) << l.text().size() << " letters cut below";
    EXPECT_GE(l.width(), l.minimumSizeHint().width()) << "a word cut at the side";
    EXPECT_TRUE(f.screen()->availableGeometry().contains(f.frameGeometry()))
        << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width()
        << "x" << f.frameGeometry().height();
    // The bar stays below the box.
    EXPECT_GE(f.pnProgress->y(), f.pnPrincipal->geometry().bottom());
    EXPECT_TRUE(f.rect().contains(f.pnPrincipal->geometry()));
}

// Whether every letter of the message shows, lines broken where they end (a word wider than
// the label anywhere), and the window's whole frame within the screen's area.
void mostra_cada_letra(const TFrmAguarde& f, const QString& mensagem)
{
    const QLabel& l = *f.lbMensagem;
    const QStringList linhas = f.LinhasDaMensagem();
    EXPECT_EQ(linhas.join(""), mensagem) << "a letter left out";
    for (const QString& linha : linhas)
        EXPECT_LE(l.fontMetrics().horizontalAdvance(linha.trimmed()), l.contentsRect().width())
            << linha.toStdString() << " cut at the side";
    EXPECT_GE(l.height(), l.heightForWidth(l.width())) << "lines cut below";
    EXPECT_GE(l.height(), static_cast<int>(linhas.size()) * l.fontMetrics().height());
    EXPECT_TRUE(f.screen()->availableGeometry().contains(f.frameGeometry()))
        << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width()
        << "x" << f.frameGeometry().height() << " on " << f.screen()->availableGeometry().width()
        << "x" << f.screen()->availableGeometry().height();
    EXPECT_TRUE(f.rect().contains(f.pnPrincipal->geometry()));
}

// The rows of the label's picture that hold ink: the first and the last, -1 without any.
std::pair<int, int> tinta(QLabel& l)
{
    const QImage imagem = l.grab().toImage();
    int topo = -1, fundo = -1;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (qGray(imagem.pixel(x, y)) < 100) {
                topo = topo < 0 ? y : topo;
                fundo = y;
            }
    return {topo, fundo};
}

// Whether a message taller than the screen shows from its start: the lines that fit whole, the
// last cut short with an ellipsis, none cut at the side or at the label's edges; and the window's
// whole frame within the screen's area.
void mostra_o_comeco(const TFrmAguarde& f, const QString& mensagem)
{
    QLabel& l = *f.lbMensagem;
    const QStringList linhas = f.LinhasDaMensagem();
    ASSERT_GT(linhas.size(), 1);
    EXPECT_LE(static_cast<int>(linhas.size()) * l.fontMetrics().height(), l.height());
    EXPECT_TRUE(linhas.back().endsWith(QChar(0x2026))) << linhas.back().toStdString();
    const QString lido = linhas.join("").chopped(1);
    EXPECT_TRUE(mensagem.startsWith(lido)) << lido.toStdString();
    for (const QString& linha : linhas)
        EXPECT_LE(l.fontMetrics().horizontalAdvance(linha.trimmed()), l.contentsRect().width());
    const auto [topo, fundo] = tinta(l);
    EXPECT_GT(topo, 0) << "a line cut at the top";
    EXPECT_LT(fundo, l.height() - 1) << "a line cut at the bottom";
    EXPECT_GE(fundo - topo, (static_cast<int>(linhas.size()) - 1) * l.fontMetrics().lineSpacing());
    EXPECT_TRUE(f.screen()->availableGeometry().contains(f.frameGeometry()))
        << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width()
        << "x" << f.frameGeometry().height();
}

}  // namespace

// A long message grows the window, taller and, where the screen runs out of height or a word is
// too wide, wider, the whole message shown and the window inside a small screen's area; a short
// one keeps the window as drawn.
TEST(AguardeNaTela, ALongMessageShowsWholeWithinTheScreenAndAShortOneKeepsTheSize)
{
    test_support::on_a_screen(400, 300, [] {
        DMBiblioteca = nullptr;
        const QString frase = "Gravando as notas fiscais do período e conferindo os itens. ";
        const struct { QString mensagem; int barra; } longas[] = {
            {frase.repeated(3), 0},
            {frase.repeated(12), 0},
            {frase.repeated(12), 20},
            {"Lendo REMESSA" + QString("CB").repeated(10) + "COBRANCA.REM", 0},
        };
        for (const auto& c : longas) {
            SCOPED_TRACE(c.mensagem.size());
            QPointer<TFrmAguarde> f = TFrmAguarde::ShowMsg(c.mensagem.toStdString(), 3, c.barra);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(f.data()));
            EXPECT_EQ(f->lbMensagem->text(), c.mensagem);
            EXPECT_TRUE(f->height() > (c.barra ? 150 : 81) || f->width() > 288);
            mostra_inteira(*f);
            EXPECT_EQ(f->BarraProgresso->isVisible(), c.barra > 0);
            delete f.data();
        }

        // A message longer than the screen can hold: its lines from the start, as many as fit
        // whole, the last cut short with an ellipsis, and the window still inside.
        const QString enorme = frase.repeated(200);
        QPointer<TFrmAguarde> f = TFrmAguarde::ShowMsg(enorme.toStdString(), 3, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.data()));
        mostra_o_comeco(*f, enorme);
        delete f.data();

        // Short: as drawn; a long one later grows it while shown, a short one again brings the
        // drawn size back, and so does the bar.
        f = TFrmAguarde::ShowMsg("Gravando notas", 3, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.data()));
        EXPECT_EQ(f->size(), QSize(288, 81));
        EXPECT_EQ(f->GroupBox1->geometry(), QRect(47, 5, 236, 67));
        f->SetMsg(frase.repeated(6).toStdString());
        QCoreApplication::processEvents();
        mostra_inteira(*f);
        EXPECT_GT(f->height(), 81);
        f->Init("Gravando notas", 10);
        QCoreApplication::processEvents();
        EXPECT_EQ(f->size(), QSize(288, 150));
        EXPECT_EQ(f->GroupBox1->geometry(), QRect(47, 5, 236, 67));
        f->SetMsg(frase.repeated(6).toStdString());
        QCoreApplication::processEvents();
        mostra_inteira(*f);
        EXPECT_GT(f->height(), 150);
        f->CloseMsg();
    });
}

// A word wider than the screen (a run of digits, a path) breaks where the line ends: every
// letter shows, and the window stays within the screen's area.
TEST(AguardeNaTela, AWordWiderThanTheScreenWrapsAnywhere)
{
    test_support::on_a_screen(800, 600, [] {
        DMBiblioteca = nullptr;
        QString digitos;
        for (int i = 0; i < 132; ++i)
            digitos += QChar(u'0' + i % 10);
        for (const QString& mensagem : {digitos, "Lendo o arquivo " + digitos + " do banco"}) {
            SCOPED_TRACE(mensagem.toStdString());
            QPointer<TFrmAguarde> f = TFrmAguarde::ShowMsg(mensagem.toStdString(), 3, 0);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(f.data()));
            QLabel& l = *f->lbMensagem;
            const QStringList linhas = f->LinhasDaMensagem();
            EXPECT_GT(linhas.size(), 1);
            mostra_cada_letra(*f, mensagem);
            // And drawn so: the ink runs from the first line down to the last.
            const auto [topo, fundo] = tinta(l);
            EXPECT_GE(fundo - topo, (static_cast<int>(linhas.size()) - 1) * l.fontMetrics().lineSpacing());
            delete f.data();
        }
    });
}

// Under a real window manager, which frames the window only after it shows: the whole frame lies
// inside the screen's area, for a word as wide as the screen and for a message that needs most
// of a large screen's height, every letter shown; one taller than a small screen shows from its
// start.
TEST(AguardeNaTela, TheFrameAWindowManagerAddsStaysWithinTheScreen)
{
    for (const QSize tela : {QSize(800, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(tela.width());
        test_support::under_a_window_manager(tela.width(), tela.height(), [tela] {
            DMBiblioteca = nullptr;
            QString palavra;
            for (int i = 0; i < 500; ++i)
                palavra += QChar(u'0' + i % 10);
            const QString frase = "Gravando as notas fiscais do período e conferindo os itens. ";
            const struct { QString mensagem; bool inteira; } casos[] = {
                {palavra, true},
                {frase.repeated(100), tela.height() > 600},
            };
            for (const auto& c : casos) {
                SCOPED_TRACE(c.mensagem.size());
                QPointer<TFrmAguarde> f = TFrmAguarde::ShowMsg(c.mensagem.toStdString(), 3, 0);
                ASSERT_TRUE(QTest::qWaitFor([&] { return f->frameGeometry() != f->geometry(); }, 5000))
                    << "never framed";
                // Refitted once the window manager is done framing it; its answer to that, too.
                const QRect area = f->screen()->availableGeometry();
                static_cast<void>(QTest::qWaitFor([&] { return area.contains(f->frameGeometry()); }, 3000));
                QTest::qWait(300);
                if (c.inteira)
                    mostra_cada_letra(*f, c.mensagem);
                else
                    mostra_o_comeco(*f, c.mensagem);
                f->CloseMsg();
            }
        });
    }
}
