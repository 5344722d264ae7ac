// The integrator: the start-up work of its units, then the connection module, the main window
// and the settings dialog, and the message loop.
#include <exception>
#include <memory>

#include <QApplication>

#include "app/start_up.h"
#include "integration/application.h"
#include "integration/uDMConexao.h"
#include "integration/uFrmConfiguracoes.h"
#include "integration/uPrincipal.h"
#include "runtime/dialogs.h"
#include "runtime/qt_forms.h"

int main(int argc, char** argv)
{
    QApplication aplicacao(argc, argv);
    runtime::set_up_qt();
    try {
        varnel::run_start_up();
    } catch (const std::exception& e) {
        // A unit that cannot start (a schema file that cannot be written) stops the program.
        runtime::dialogs().error("Erro", e.what());
        return 1;
    }

    // The name, not the display name: a display name would be appended to every window title.
    // Message captions read it all the same.
    QApplication::setApplicationName(integration::application_title);
    // Minimised, the window hides in the notification area where the desktop has one; only
    // closing it ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    int resultado = 0;
    {
        auto conexao = std::make_unique<TdmConexao>();
        dmConexao = conexao.get();
        auto principal = std::make_unique<TfrmPrincipal>();
        frmPrincipal = principal.get();
        auto configuracoes = std::make_unique<TFrmConfiguracoes>();
        FrmConfiguracoes = configuracoes.get();

        principal->show();
        resultado = QApplication::exec();

        FrmConfiguracoes = nullptr;
        frmPrincipal = nullptr;
        dmConexao = nullptr;
    }
    varnel::run_shut_down();
    return resultado;
}
