// The demo's helper:
//   VARNEL_DEMO_SENHA=... varnel_demo ini PASTA BASE_ERP BASE_WMS SERVIDOR PORTA USUARIO PORTA_SMTP
//     writes PASTA/Varnel.ini for both databases and the SMTP sink, passwords encrypted; the
//     role's password comes in the environment, which other users cannot read, not on the
//     command line, which they can;
//   varnel_demo ciclo PASTA
//     runs the integrator's window offscreen on PASTA/Varnel.ini: "Iniciar", one cycle of each
//     of the four tasks, "Parar"; prints what each task's text log got and fails when a job
//     wrote an error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <QApplication>

#include "base/uCriptografia.h"
#include "controls/Dbi.h"
#include "integration/uFrmConfiguracoes.h"
#include "integration/uLogs.h"
#include "integration/uPrincipal.h"
#include "runtime/format.h"
#include "runtime/inifile.h"
#include "runtime/program.h"
#include "runtime/qt_forms.h"
#include "runtime/text.h"

namespace {

constexpr const char* variavel_senha = "VARNEL_DEMO_SENHA";

// Expects seven values after the command word, a[0] the folder to a[6] the SMTP port; main checks
// the count before calling.
int escreve_ini(char** a)
{
    const std::filesystem::path pasta = a[0];
    const std::string base_erp = a[1], base_wms = a[2], servidor = a[3], porta = a[4],
                      usuario = a[5], porta_smtp = a[6];
    const char* senha = std::getenv(variavel_senha);
    if (!senha) {
        std::cerr << "varnel_demo: the role's password is not in the environment (" << variavel_senha << ")\n";
        return 1;
    }
    std::error_code ec;
    // With the error_code overload a path that cannot be examined gives false instead of an
    // exception, and ends in the same message as a missing folder.
    if (!std::filesystem::is_directory(pasta, ec)) {
        std::cerr << "varnel_demo: the folder " << pasta.string()
                  << " does not exist: Varnel.ini goes beside the program, build it first\n";
        return 1;
    }
    TIniFile ini(pasta / integration::ini::arquivo);
    const char* s = integration::ini::secao_integracao;
    ini.WriteString(s, "AliasTorvik", base_erp);
    ini.WriteString(s, "ServidorTorvik", servidor);
    ini.WriteString(s, "portaTorvik", porta);
    ini.WriteString(s, "usuarioTorvik", usuario);
    // Both databases get the same server, port, user and password; only their names differ.
    ini.WriteString(s, "senhaTorvik", CriptografaSenha(senha));
    ini.WriteString(s, "AliasWMS", base_wms);
    ini.WriteString(s, "ServidorWMS", servidor);
    ini.WriteString(s, "portaWMS", porta);
    ini.WriteString(s, "usuarioWMS", usuario);
    ini.WriteString(s, "senhaWMS", CriptografaSenha(senha));
    const char* e = integration::ini::secao_email;
    ini.WriteString(e, "Host", "127.0.0.1");
    ini.WriteString(e, "Porta", porta_smtp);
    ini.WriteString(e, "TipoAutenticacao", "0");
    ini.WriteString(e, "Usuario", "integrador@demo.local");
    ini.WriteString(e, "Senha", CriptografaSenha("demo"));
    ini.WriteString(e, "Enviar", "administrador@demo.local");
    for (const auto& f : integration::flags_parada)
        ini.WriteString(s, f.chave, "N");
    return 0;
}

// The end text of the last job of each task's cycle.
constexpr const char* fim_do_ciclo[] = {
    "Finalizando proceso cadastro da quantidade do estoque - ",
    "Finalizando Processo do Invetário - ",
    "Finalizando Processo de integração da Saída - ",
    "Finalizando Processo de integração da Entrada- ",
};

// Returns what a log gained after byte offset desde, as UTF-8. The cut is made on the file's own
// CP1252 bytes, since accented letters take more bytes once converted and the offset would no
// longer fit. A missing log, or one that has not grown, gives an empty text: with desde 500, a
// file of 500 bytes gives nothing and one of 620 its last 120.
std::string novo_texto(const std::filesystem::path& arquivo, std::uintmax_t desde)
{
    std::error_code ec;
    if (!std::filesystem::exists(arquivo, ec))
        return {};
    const std::string bytes = runtime::read_file_bytes(arquivo);
    if (desde >= bytes.size())
        return {};
    return runtime::cp1252_to_utf8(bytes.substr(desde));
}

// Drives the real window without an event loop of its own: click, poll the logs, click again.
// Returns 0 only when all four end texts appeared and no log gained an error mark.
int ciclo(const std::filesystem::path& pasta)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so both are locals declared before it and
    // outlive it.
    int argc = 1;
    char nome[] = "varnel_demo";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    runtime::set_up_qt();
    runtime::force_brazilian_formats();
    runtime::set_program_folder(pasta);

    TfrmPrincipal w;
    w.show();
    QApplication::processEvents();
    // Log sizes before the start. Only text past them counts, so an end text or error from an
    // earlier run in the same file is not taken for this one's.
    std::uintmax_t tamanho[4] = {};
    std::filesystem::path arquivos[4];
    for (int n = 1; n <= 4; ++n) {
        arquivos[n - 1] = integration::logs::arquivo(w.DiretorioLog, n, Now());
        std::error_code ec;
        const auto t = std::filesystem::file_size(arquivos[n - 1], ec);
        // A log not yet created makes file_size fail, and then everything later written to it is
        // new.
        tamanho[n - 1] = ec ? 0 : t;
    }

    // Long intervals: the tasks pause after their first cycle until "Parar" ends the pause.
    w.ednTempoView->SetValue(600);
    w.ednMovimentacao->SetValue(700);
    w.btnIniciarProcessoClick();
    // The button still being enabled after the click is the sign that no run began.
    if (w.btnIniciarProcesso->isEnabled()) {
        std::cerr << "varnel_demo: \"Iniciar\" refused to start (see the settings in "
                  << (pasta / integration::ini::arquivo).string() << ")\n";
        return 1;
    }
    // The steady clock keeps the ten minutes unaffected by changes to the system time.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    bool terminou = false;
    while (!terminou && std::chrono::steady_clock::now() < limite) {
        // Nothing calls exec() here, so the window's events are handled only by these calls.
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Judged afresh on each pass: one log without its end text turns it false, and the logs
        // after that one are not read.
        terminou = true;
        for (int n = 1; n <= 4; ++n)
            terminou = terminou &&
                       novo_texto(arquivos[n - 1], tamanho[n - 1]).find(fim_do_ciclo[n - 1]) !=
                           std::string::npos;
    }
    // Also reached when the time ran out, so the tasks are told to stop in either case.
    w.btnStopClick();

    int erros = 0;
    for (int n = 1; n <= 4; ++n) {
        // Read again after the stop, to take in lines written since the last poll.
        const std::string texto = novo_texto(arquivos[n - 1], tamanho[n - 1]);
        const bool falhou = texto.find(integration::logs::linha_estrelas) != std::string::npos;
        erros += falhou ? 1 : 0;
        std::cout << "== " << arquivos[n - 1].filename().string()
                  << (falhou ? ": a job failed" : ": cycle done") << "\n";
        if (falhou)
            std::cout << texto;
    }
    // Checked after the loop above, so the logs' results are printed even on a timeout.
    if (!terminou) {
        std::cerr << "varnel_demo: the cycles did not end within ten minutes\n";
        return 1;
    }
    return erros ? 1 : 0;
}

}  // namespace

// Exit status: 0 for success, 1 for a failed command or an exception, 2 for a wrong command line.
// The 9 counts the program's name, "ini" and its seven values.
int main(int argc, char** argv)
{
    const std::string comando = argc > 1 ? argv[1] : "";
    try {
        if (comando == "ini" && argc == 9)
            return escreve_ini(argv + 2);
        if (comando == "ciclo" && argc == 3)
            return ciclo(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "varnel_demo: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: VARNEL_DEMO_SENHA=PASSWORD varnel_demo ini FOLDER ERP_DB WMS_DB HOST PORT USER SMTP_PORT\n"
                 "       varnel_demo ciclo FOLDER\n";
    return 2;
}
