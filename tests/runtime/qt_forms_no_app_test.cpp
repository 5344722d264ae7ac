// A worker that asks for a window where there is no QApplication, none yet, one gone or only a
// QCoreApplication: refused as once the loop has left, never an abort. This executable has its
// own main() that builds no application object.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "controls/uFrmCalend.h"
#include "runtime/dialogs.h"
#include "runtime/qt_forms.h"
#include "tests/support/child_run.h"

namespace {

const std::string recusa = "Não é possível mostrar o formulário FrmTeste: a interface do programa "
                           "já saiu do seu laço de mensagens (o programa está se encerrando).";
const std::string sem_interface =
    "Não é possível mostrar o formulário FrmTeste: o programa não tem interface gráfica.";

// What asking for a window on Thread gave: the refusal's text, or "shown".
std::string pede_formulario(bool de_um_trabalhador)
{
    std::string deu;
    const auto pede = [&] {
        try {
            runtime::run_on_gui_thread([&] {
                QWidget form;
                deu = "shown";
            }, "o formulário FrmTeste");
        } catch (const runtime::gui_gone& e) {
            deu = e.what();
        }
    };
    if (de_um_trabalhador)
        std::thread(pede).join();
    else
        pede();
    return deu;
}

}  // namespace

TEST(QtFormsWithoutApplication, AFormAskedForIsRefusedAsOnceTheLoopHasLeft)
{
    test_support::in_a_child([] {
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        EXPECT_EQ(pede_formulario(true), sem_interface) << "before any application object";
        EXPECT_EQ(pede_formulario(false), sem_interface) << "on the main thread, before any";
        {
            int argc = 1;
            char nome[] = "runtime_no_app_tests";
            char* argv[] = {nome, nullptr};
            QApplication app(argc, argv);
            std::string servido;
            test_support::on_a_worker([&] {
                runtime::run_on_gui_thread([&] {
                    QWidget form;
                    servido = "shown";
                });
            });
            EXPECT_EQ(servido, "shown") << "while the application object lives";
        }
        EXPECT_EQ(pede_formulario(true), recusa) << "once the application object is gone";
        EXPECT_EQ(pede_formulario(false), recusa) << "on the main thread, once it is gone";
    });
}

// A program with only a QCoreApplication, its loop turning: the calendar a worker asks for is
// refused, and a box answers nothing (its text goes to stderr).
TEST(QtFormsWithoutApplication, OnlyACoreApplicationRefusesTheCalendarAndABoxAnswersNothing)
{
    test_support::in_a_child([] {
        int argc = 1;
        char nome[] = "runtime_no_app_tests";
        char* argv[] = {nome, nullptr};
        QCoreApplication app(argc, argv);
        std::string calendario;
        runtime::dialog_result caixa = runtime::dialog_result::ok;
        test_support::on_a_worker([&] {
            try {
                TDateTime data = 0;
                TFrmCalend::Execute(data);
                calendario = "shown";
            } catch (const runtime::gui_gone& e) {
                calendario = e.what();
            }
            caixa = runtime::dialogs().message({"Erro", "Sem conexão", runtime::dialog_icon::error,
                                                runtime::dialog_buttons::ok,
                                                runtime::dialog_result::none});
        });
        EXPECT_EQ(calendario, "Não é possível mostrar o formulário FrmCalend: o programa não tem "
                              "interface gráfica.");
        EXPECT_EQ(caixa, runtime::dialog_result::none);
        EXPECT_EQ(pede_formulario(true), sem_interface);
        EXPECT_EQ(pede_formulario(false), sem_interface) << "on the main thread";
    });
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
