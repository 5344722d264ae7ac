// The calculator: its arithmetic, functions, errors, checks and tape, the module state that
// outlives a window, Execute, and the numeric edit opening it.
#include "controls/uFrmCalc.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "controls/editnum.h"
#include "controls/kit.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "tests/support/child_run.h"

namespace {

// Each test gets an opened calculator and presses its buttons through teclas, then reads the
// display, the state panel and the message panel. The total, the memory and the angle mode are
// globals that outlive the window, so tests that fill the memory empty it again.
class Calculadora : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime::force_brazilian_formats();
        DMBiblioteca = nullptr;
        // Set before the window is created, so beeps during opening count too. Besides counting,
        // it insists that each beep is the simple one.
        controls::set_beep_observer([this](unsigned s) {
            ++bipes;
            EXPECT_EQ(s, MB_SIMPLEBEEP);
        });
        form = abre();
    }
    void TearDown() override
    {
        // The observer holds this fixture and must be gone before the fixture is.
        controls::set_beep_observer(nullptr);
        runtime::reset_clock();
    }

    // A window as its opening leaves it: shown (PF mode, cleared) and activated.
    static std::unique_ptr<TFrmCalc> abre()
    {
        std::unique_ptr<TFrmCalc> f(TFrmPattern::Create<TFrmCalc>());
        // No window is really shown here, so the two opening steps are called by hand in the order
        // a real opening takes.
        f->FormShow();
        f->FormActivate();
        return f;
    }

    // Presses the keys of a sequence: digits, ".", "+", "-", "x", "/", "=", "%".
    void teclas(const std::string& sequencia)
    {
        // Other characters fall through to the digit array and would index outside it, so a
        // sequence may hold only the listed keys and digits.
        for (char c : sequencia) {
            QPushButton* b = nullptr;
            switch (c) {
            case '.': b = form->btnPonto; break;
            case '+': b = form->btnMais; break;
            case '-': b = form->btnMenos; break;
            case 'x': b = form->btnMult; break;
            case '/': b = form->btnDiv; break;
            case '=': b = form->btnIgual; break;
            case '%': b = form->btnPer; break;
            default: b = form->btnDigito[c - '0']; break;
            }
            b->click();
        }
    }
    std::string visor() const { return form->pnlVisor->text().toStdString(); }
    std::string estado() const { return form->pnlErro->text().toStdString(); }
    std::string mensagem() const { return form->pnlOper->text().toStdString(); }

    runtime::scripted_dialogs dialogos;
    std::unique_ptr<TFrmCalc> form;
    int bipes = 0;
};

}  // namespace

TEST_F(Calculadora, ArithmeticAppliesEachOperationToTheNumberTypedBeforeIt)
{
    // An operator key acts on the number typed before it, not on the one after it. In "5+3-2=" the
    // 5 becomes the total, the minus takes the 3 from it to leave 2, and the equals repeats the
    // minus with the 2, giving 0. A percent is taken of the total: 10% of 200 is 20, hence 220 and
    // 180.
    const struct { const char* teclas; const char* visor; double total; } casos[] = {
        {"2x3=", "6", 6},
        {"7/2=", "3,5", 3.5},
        {"5-3=", "2", 2},
        {"5+3-2=", "0", 0},
        {"5=", "0", 0},            // nothing pending
        {"200+10%", "220", 220},
        {"200-10%", "180", 180},
        {"1.5+1=", "2,5", 2.5},
        {"9+1==", "10", 10},       // "=" alone repeats nothing
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.teclas);
        // All rows share one window, so the total and the pending operation of the last row must
        // be cleared first.
        form->btnLimpar->click();
        teclas(c.teclas);
        EXPECT_EQ(visor(), c.visor);
        EXPECT_DOUBLE_EQ(CalcTotal, c.total);
        EXPECT_EQ(estado(), "ON");
    }
    EXPECT_EQ(bipes, 0);
}

TEST_F(Calculadora, OnePointPerNumberUntilEqualsOrAClear)
{
    teclas("1.");
    EXPECT_FALSE(form->btnPonto->isEnabled());
    // A click on a disabled button does nothing, so the handler is called directly to show that it
    // refuses a second point itself.
    form->Digito('.');
    teclas("5");
    // A number being typed keeps its point; results are shown with the regional comma.
    EXPECT_EQ(visor(), "1.5");
    teclas("=");
    EXPECT_TRUE(form->btnPonto->isEnabled());
    teclas("0");
    EXPECT_EQ(visor(), "0");
    teclas("7");
    EXPECT_EQ(visor(), "7");  // a leading zero is not kept
}

TEST_F(Calculadora, DivisionByZeroShowsItsErrorAndClearsTheTotal)
{
    teclas("5/0=");
    EXPECT_EQ(estado(), "ERRO");
    // The spaces at both ends are part of this message. The percent key has its own text without
    // them, as seen below.
    EXPECT_EQ(mensagem(), " DIVISÃO POR ZERO ");
    EXPECT_EQ(CalcTotal, 0);
    EXPECT_EQ(visor(), "0");
    EXPECT_EQ(bipes, 1);

    // The error state stays until a clear brings the panel back to ON.
    form->btnLimpar->click();
    EXPECT_EQ(estado(), "ON");
    teclas("200/0%");
    EXPECT_EQ(mensagem(), "DIVISÃO POR ZERO");
    EXPECT_EQ(CalcTotal, 200);  // the percent keeps the total
}

TEST_F(Calculadora, FactorialAndItsLimits)
{
    teclas("5");
    form->btnFat->click();
    EXPECT_EQ(visor(), "120");
    EXPECT_EQ(form->pnlOperan[0]->text(), "n!");

    form->btnLimpar->click();
    // 170 is the largest whole number whose factorial fits a double, so 171 is the first to
    // overflow. The 3 made into the total by the plus must survive the error.
    teclas("3+171");
    form->btnFat->click();
    EXPECT_EQ(estado(), "ERRO");
    EXPECT_EQ(mensagem(), "ESTOURO DE CAPACIDADE");
    EXPECT_EQ(CalcTotal, 3);

    form->btnLimpar->click();
    teclas("4");
    form->btnSinal->click();  // the display now reads -4
    form->btnFat->click();
    EXPECT_EQ(mensagem(), "FUNÇÃO INVÁLIDA");
    // The refused factorial does not take the typed -4 as the total, unlike the square root, which
    // leaves its refused number there.
    EXPECT_EQ(CalcTotal, 0);
}

TEST_F(Calculadora, ResultsBeyondTheDoubleRangeAreCapacityErrorsNeverInfinity)
{
    const std::string enorme = "1" + std::string(200, '0');  // 1e200
    // faz presses the keys and total is what must remain after the error: the operand that was
    // entered, not the overflowed result. Squaring 1e200 would need 1e400, far beyond the double
    // limit of about 1.8e308.
    struct caso { const char* nome; std::function<void()> faz; const char* erro; double total; };
    const caso casos[] = {
        {"x3", [&] { teclas(enorme); form->btnx3->click(); }, "ESTOURO DA CAPACIDADE", 1e200},
        {"x2", [&] { teclas(enorme); form->btnx2->click(); }, "ESTOURO DA CAPACIDADE", 1e200},
        {"product", [&] { teclas(enorme + "x" + enorme + "="); }, "ESTOURO DA CAPACIDADE", 1e200},
        {"1/x of 0", [&] { teclas("0"); form->btn1x->click(); }, " DIVISÃO POR ZERO ", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        form->btnLimpar->click();
        c.faz();
        EXPECT_EQ(estado(), "ERRO");
        EXPECT_EQ(mensagem(), c.erro);
        EXPECT_DOUBLE_EQ(CalcTotal, c.total);
        // An infinite or undefined result would show up as one of these words in the formatted
        // text.
        EXPECT_EQ(visor().find("inf"), std::string::npos);
        EXPECT_EQ(visor().find("nan"), std::string::npos);
    }
}

TEST_F(Calculadora, OneOperandFunctionsWorkOnTheTotal)
{
    teclas("9");
    form->btnSQR->click();
    EXPECT_EQ(visor(), "3");

    // With a total, the root is the total's; the typed number only goes to the tape.
    form->btnLimpar->click();
    teclas("16+9");
    form->btnSQR->click();
    EXPECT_EQ(visor(), "4");
    EXPECT_EQ(form->pnlVal[0]->text(), "9");
    EXPECT_EQ(form->pnlOperan[0]->text(), "SRQ");

    form->btnLimpar->click();
    teclas("5");
    form->btnSinal->click();
    form->btnSQR->click();
    EXPECT_EQ(mensagem(), "RAIZ DE NÚMERO NEGATIVO");
    // The typed number became the total before the root was refused, so -5 stays.
    EXPECT_EQ(CalcTotal, -5);

    form->btnLimpar->click();
    teclas("30");
    form->btnSIN->click();
    // Holds in degrees; the sine of 30 radians is about -0.99.
    EXPECT_EQ(visor(), "0,5");
    form->btnRadgrau->click();
    EXPECT_EQ(CalcAngulo, "RAD");
    // The button names the mode it would switch to, while the panel names the one in force.
    EXPECT_EQ(form->btnRadgrau->text(), "GRAUS");
    EXPECT_EQ(form->pnlRadGrau->text(), "RADIANO");

    form->btnLimpar->click();
    teclas("100");
    form->btnCF->click();
    // Celsius to Fahrenheit: 100 x 9 / 5 + 32 = 212.
    EXPECT_EQ(visor(), "212");
    EXPECT_EQ(form->pnlOperan[0]->text(), "SIN");  // conversions keep the sign before them
}

TEST_F(Calculadora, MemoryRecallReadsBackWithTheRegionalComma)
{
    teclas("3.5");
    form->btnMS->click();
    EXPECT_EQ(mensagem(), "MEMO - 3,5");
    form->btnLimpar->click();
    form->btnMT->click();
    EXPECT_EQ(visor(), "3,5");
    // The plus takes the recalled 3,5 as the total and the equals, with no new number typed, adds
    // nothing. A comma misread on the way would give 3 or 35.
    teclas("+=");
    EXPECT_DOUBLE_EQ(CalcTotal, 3.5);
    form->btnMMais->click();
    // The 3.5 on display is added to the 3.5 already stored.
    EXPECT_EQ(mensagem(), "MEMO - 7");
    form->btnMC->click();
    EXPECT_EQ(CalcMemoria, 0);
    EXPECT_EQ(mensagem(), "");
}

TEST_F(Calculadora, TheMemorySurvivesBetweenWindows)
{
    teclas("42");
    form->btnMS->click();
    // The old window is destroyed before the next one opens, so what is recalled below can only
    // come from the module's own state.
    form.reset();
    form = abre();
    // A newly opened window shows "0,", while the clear button leaves "0". Opening resets the
    // total but not the memory.
    EXPECT_EQ(visor(), "0,");
    EXPECT_EQ(CalcTotal, 0);
    form->btnMT->click();
    EXPECT_EQ(visor(), "42");
    EXPECT_EQ(CalcMemoria, 42);
    // The memory would otherwise reach the tests that run later in the same process.
    form->btnMC->click();
}

TEST_F(Calculadora, DocumentChecks)
{
    // The last two digits are check digits. For 111444777 the weights 10 down to 2 give 162, which
    // leaves 8 on division by 11, so the first is 11 - 8 = 3; the second comes out as 5 in the
    // same manner. The number ending in 35 is therefore true and the one ending in 36 false.
    const struct { const char* digitado; bool cpf; const char* visor; } casos[] = {
        {"1234567890", true, "012.345.678-90 - VERDADEIRO"},  // completed with a leading zero
        {"11144477735", true, "111.444.777-35 - VERDADEIRO"},
        {"11144477736", true, "111.444.777-36 - FALSO"},
        {"11222333000181", false, "11.222.333/0001-81 - VERDADEIRO"},
        {"11222333000182", false, "11.222.333/0001-82 - FALSO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        form->btnLimpar->click();
        teclas(c.digitado);
        (c.cpf ? form->btnCPF : form->btnCNPJ)->click();
        EXPECT_EQ(visor(), c.visor);
        EXPECT_TRUE(CalcNovoNumero);
        // A false document is an answer, not an error: the state stays ON and there is no beep.
        EXPECT_EQ(estado(), "ON");
    }
    // A CNPJ one digit short is refused, whereas a CPF of ten digits is completed with a zero.
    // Nine digits are too few for a CPF as well.
    for (const char* errado : {"1122233300018", "123"}) {
        form->btnLimpar->click();
        teclas(errado);
        form->btnCNPJ->click();
        EXPECT_EQ(estado(), "ERRO");
        EXPECT_EQ(mensagem(), "N° DE DÍGITOS ERRADOS");
    }
    form->btnLimpar->click();
    teclas("123456789");
    form->btnCPF->click();
    EXPECT_EQ(mensagem(), "N° DE DÍGITOS ERRADOS");
    // One beep for each of the three wrong lengths, none for the five checks before them.
    EXPECT_EQ(bipes, 3);
}

TEST_F(Calculadora, TheTapeKeepsTheTwelveNewestLines)
{
    for (int i = 1; i <= 14; ++i)
        teclas(std::to_string(i) + "+");
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(form->pnlVal[i]->text().toStdString(), std::to_string(14 - i));
        EXPECT_EQ(form->pnlOperan[i]->text(), "+");
        // Object names count from 1 while the array counts from 0.
        EXPECT_EQ(form->pnlVal[i]->objectName().toStdString(), "pnlVal" + std::to_string(i + 1));
    }
    // Newest at the bottom of the right column; the left column goes on from its bottom.
    EXPECT_GT(form->pnlVal[0]->x(), form->pnlVal[6]->x());
    EXPECT_GT(form->pnlVal[0]->y(), form->pnlVal[5]->y());
    EXPECT_EQ(form->pnlVal[6]->y(), form->pnlVal[0]->y());
    EXPECT_EQ(form->pnlVal[11]->y(), form->pnlVal[5]->y());
    // 1 + 2 + ... + 14 = 105: entries that left the tape still count in the total.
    EXPECT_DOUBLE_EQ(CalcTotal, 105);
}

TEST_F(Calculadora, DisplayModesFormatTheTotal)
{
    // The plus turns the typed number into the total, which is what the display modes format.
    teclas("1234.5+");
    form->btn2c->click();
    EXPECT_EQ(visor(), "1.234,50");
    EXPECT_EQ(form->pnlModo->text(), ",00");
    // Bold marks the mode in force, so choosing one must also take the mark off the one before.
    EXPECT_TRUE(form->btn2c->font().bold());
    EXPECT_FALSE(form->btnPF->font().bold());
    form->btn4c->click();
    EXPECT_EQ(visor(), "1.234,5000");
    teclas("+=");  // a formatted display reads back whole
    EXPECT_DOUBLE_EQ(CalcTotal, 1234.5);
    form->btnPF->click();
    EXPECT_EQ(form->pnlModo->text(), "FLUTUANTE");
    EXPECT_EQ(visor(), "1234,5");
}

TEST_F(Calculadora, KeysOfTheFormActAsItsButtons)
{
    // The keys go to the form itself, not to a button, so its own key handling has to translate
    // them.
    QTest::keyClick(form.get(), Qt::Key_2);
    QTest::keyClick(form.get(), Qt::Key_Asterisk, Qt::KeypadModifier);
    QTest::keyClick(form.get(), Qt::Key_3, Qt::KeypadModifier);
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_EQ(visor(), "6");
    QTest::keyClick(form.get(), Qt::Key_1);
    QTest::keyClick(form.get(), Qt::Key_Period, Qt::KeypadModifier);
    // The repeated point is dropped, just as with the button.
    QTest::keyClick(form.get(), Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(form.get(), Qt::Key_5);
    EXPECT_EQ(visor(), "1.5");
    QTest::keyClick(form.get(), Qt::Key_Plus, Qt::KeypadModifier);
    // The 6 left by the equals is still the total, so 6 + 1.5 = 7.5.
    EXPECT_DOUBLE_EQ(CalcTotal, 7.5);
    // Escape closes an ordinary QDialog; here it must clear the calculator.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(CalcTotal, 0);
    EXPECT_EQ(visor(), "0");
}

TEST_F(Calculadora, WeekdayAndHeights)
{
    runtime::set_clock([] { return EncodeDate(2024, 3, 3); });  // a Sunday
    form->btnDiaSem->click();
    const auto pedidos = dialogos.requests();
    // Stops the test here when there is no request, since the checks below index into the list.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caption, "Informação");
    EXPECT_EQ(pedidos[0].icon, runtime::dialog_icon::information);
    EXPECT_EQ(pedidos[0].text, "Hoje é \rDomingo");

    EXPECT_EQ(form->windowTitle(), "Calculadora");
    EXPECT_EQ(form->height(), 351);
    // The form was never really shown, so isVisible would be false either way. isVisibleTo tells
    // whether the group would appear along with the form.
    EXPECT_FALSE(form->gboxCM->isVisibleTo(form.get()));
    form->btnExpandir->click();
    EXPECT_EQ(form->height(), 475);
    EXPECT_TRUE(form->gboxCM->isVisibleTo(form.get()));
    form->btnRetrair->click();
    EXPECT_EQ(form->height(), 351);
}

TEST_F(Calculadora, ExecuteGivesTheTotalNotTheDisplay)
{
    form.reset();
    // A typed 25 is not yet the total, so accepting it returns 0; the plus makes it the total. On
    // cancel Execute returns false and sets the result to 0.
    const struct { const char* teclas; runtime::dialog_result fim; bool ok; double resultado; } casos[] = {
        {"25", runtime::dialog_result::ok, true, 0},
        {"25+", runtime::dialog_result::ok, true, 25},
        {"25+", runtime::dialog_result::cancel, false, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.teclas);
        // The script runs the handler in place of the user, and the dialog then ends with the
        // given result.
        dialogos.push_form(
            [&](QDialog& d) {
                auto& calc = static_cast<TFrmCalc&>(d);
                EXPECT_EQ(calc.height(), 360);
                EXPECT_FALSE(calc.btnExpandir->isVisibleTo(&calc));
                EXPECT_TRUE(calc.btOk->isVisibleTo(&calc));
                EXPECT_TRUE(calc.btCancelar->isVisibleTo(&calc));
                calc.FormShow();
                calc.FormActivate();
                // teclas works through form, so the fixture borrows the window that Execute owns.
                // It must release it before returning, or the window would be deleted twice.
                form.reset(&calc);
                teclas(c.teclas);
                (void)form.release();
            },
            c.fim);
        // Starting from -1 shows that Execute writes the result even when it is cancelled.
        double resultado = -1;
        EXPECT_EQ(TFrmCalc::Execute(resultado, false, fsNormal), c.ok);
        EXPECT_DOUBLE_EQ(resultado, c.resultado);
    }
}

TEST_F(Calculadora, TheNumericEditOpensItThroughItsButtonOrKey)
{
    form.reset();
    // Connects the calculator to the numeric edits. It comes before the edit and its button are
    // set up and is undone by CalcFinalization at the end, because the connection is not tied to
    // this test's widgets.
    CalcInitialization();
    QWidget janela;
    auto* edit = new TEditNumber(&janela);
    auto* botao = new QToolButton(&janela);
    edit->SetDecimals(2);
    edit->SetFormat("0.00");
    edit->SetEditButton(botao);
    EXPECT_FALSE(botao->icon().isNull());
    auto digita = [&](const std::string& s) {
        // The sequence is captured by value, since the handler runs after digita has returned and
        // its parameter is gone.
        return [&, s](QDialog& d) {
            auto& calc = static_cast<TFrmCalc&>(d);
            calc.FormShow();
            calc.FormActivate();
            form.reset(&calc);
            teclas(s);
            (void)form.release();
        };
    };
    dialogos.push_form(digita("4x5="));
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_DOUBLE_EQ(edit->Value(), 20);
    dialogos.push_form(digita("7/2="));
    botao->click();
    EXPECT_DOUBLE_EQ(edit->Value(), 3.5);
    dialogos.push_form(digita("9+"), runtime::dialog_result::cancel);
    botao->click();
    // The 9 had become the calculator's total, but a cancelled window must not change the edit.
    EXPECT_DOUBLE_EQ(edit->Value(), 3.5);
    EXPECT_EQ(dialogos.requests().size(), 3u);
    EXPECT_EQ(dialogos.requests()[0].caption, "Calculadora");
    CalcFinalization();
}

// The calculator opens at the centre of the screen at its own size, as a dialog and as a window.
TEST_F(Calculadora, OpensCentredOnTheScreenAtItsOwnSize)
{
    // Centring depends on the screen, so the size is fixed here instead of taken from the machine
    // running the test.
    test_support::on_a_screen(1280, 800, [this] {
        form.reset();
        const auto centrada = [](QWidget& janela, int altura) {
            const QRect area = janela.screen()->availableGeometry();
            EXPECT_EQ(area, QRect(0, 0, 1280, 800));
            EXPECT_EQ(janela.height(), altura);
            // One pixel of tolerance covers the rounding of odd sizes: (800 - 351) / 2 is 224.5.
            EXPECT_NEAR(janela.frameGeometry().center().x(), area.center().x(), 1);
            EXPECT_NEAR(janela.frameGeometry().center().y(), area.center().y(), 1);
        };
        dialogos.push_form([&](QDialog& d) {
            d.show();
            // Lets the pending show and move events run before the geometry is measured.
            QCoreApplication::processEvents();
            centrada(d, 360);
            d.hide();
        }, runtime::dialog_result::cancel);
        double resultado = 0;
        EXPECT_FALSE(TFrmCalc::Execute(resultado, false, fsNormal));
        EXPECT_EQ(dialogos.requests().size(), 1u);

        std::unique_ptr<TFrmCalc> janela(TFrmPattern::Create<TFrmCalc>());
        janela->show();
        QCoreApplication::processEvents();
        centrada(*janela, 351);
        // Placed by its caller, it stays where it was put.
        janela->hide();
        janela->move(10, 20);
        janela->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(janela->pos(), QPoint(10, 20));
    });
}

// Expanded on a low screen, its last rows stay within reach.
TEST_F(Calculadora, ExpandedItStaysInsideTheScreen)
{
    test_support::on_a_screen(800, 600, [this] {
        form->show();
        QCoreApplication::processEvents();
        const QRect area = form->screen()->availableGeometry();
        EXPECT_EQ(area, QRect(0, 0, 800, 600));
        // Centred on 600 pixels, the window starts near 124. Growing downwards from there to 475,
        // it would end at about 599 and leave hardly any room for a frame, so it may have to move
        // up.
        QTest::mouseClick(form->btnExpandir, Qt::LeftButton);
        QCoreApplication::processEvents();
        // It must fit by moving, not by giving up height.
        EXPECT_EQ(form->height(), 475);
        EXPECT_TRUE(area.contains(form->frameGeometry()))
            << form->frameGeometry().y() << " + " << form->frameGeometry().height();
        // A button's position is relative to its parent, so it is mapped to the screen before
        // being compared with the screen area.
        for (QPushButton* b : {form->btnGL, form->btnLQ, form->btnDiaSem, form->btnPF})
            EXPECT_TRUE(area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                << b->objectName().toStdString();
        QTest::mouseClick(form->btnRetrair, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->height(), 351);
        EXPECT_TRUE(area.contains(form->frameGeometry()));
    });
}

// A worker that asks for a total gets the calculator built and shown on the GUI thread.
TEST_F(Calculadora, AWorkerGetsItOnTheGuiThread)
{
    // The fixture's own window goes first, since form is needed to borrow the one built for the
    // worker.
    form.reset();
    bool na_interface = false;
    dialogos.push_form([&](QDialog& d) {
        // Two things are checked: the dialog belongs to the application's thread, and the handler
        // runs on that thread. Widgets may not be touched from another one.
        na_interface = d.thread() == QCoreApplication::instance()->thread() &&
                       QThread::currentThread() == d.thread();
        auto& calc = static_cast<TFrmCalc&>(d);
        calc.FormShow();
        calc.FormActivate();
        form.reset(&calc);
        teclas("12+");
        (void)form.release();
    });
    double resultado = 0;
    bool ok = false;
    // The worker gets its answer as an ordinary return value: 12+ makes 12 the total, and the
    // scripted OK makes Execute return true.
    test_support::on_a_worker([&] { ok = TFrmCalc::Execute(resultado, false, fsNormal); });
    EXPECT_TRUE(na_interface);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(resultado, 12);
}
