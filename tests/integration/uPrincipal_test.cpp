#include "integration/uPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "base/logger.h"
#include "base/uCriptografia.h"
#include "controls/Dbi.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/inifile.h"
#include "runtime/stringlist.h"
#include "runtime/tasks.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/child_run.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_folder.h"

#include <chrono>
#include <fstream>
#include <unistd.h>
#include <csignal>
#include <iterator>
#include <thread>
#include <sys/wait.h>
#include <sched.h>
#include <fcntl.h>

namespace {

using runtime::dialog_result;

class Principal : public ProgramFolderTest {
protected:
    std::string s(const QString& q) { return q.toStdString(); }
    // Button and menu item agree, and give the state.
    bool ligado(TDBISpeedButton* b, QAction* a)
    {
        EXPECT_EQ(b->isEnabled(), a->isEnabled()) << s(b->objectName());
        return b->isEnabled();
    }
    // Settings that let "Iniciar" start, every job switched off: the cycles reach no server.
    void configura_sem_jobs()
    {
        std::string t = "[Torvik_Integracao_WMS]\nAliasTorvik=torvik\nServidorTorvik=127.0.0.1\n"
                        "portaTorvik=1\nusuarioTorvik=erp\nsenhaTorvik=" + CriptografaSenha("a") +
                        "\nAliasWMS=wms\nServidorWMS=127.0.0.1\nportaWMS=1\nusuarioWMS=wms\n"
                        "senhaWMS=" + CriptografaSenha("b") + "\n";
        for (const auto& f : integration::flags_parada)
            t += std::string(f.chave) + "=S\n";
        write_ini(t);
    }
    // Shows the window and clicks "Iniciar" with minutes that let it start.
    void inicia_com_o_mouse(TfrmPrincipal& w)
    {
        configura_sem_jobs();
        mostra(w);
        w.ednTempoView->SetValue(2);
        w.ednMovimentacao->SetValue(1);
        runtime::set_pause_scale(0.001);
        clica(w.btnIniciarProcesso);
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages().empty());
        EXPECT_NE(w.Tarefa(1), nullptr);
    }
    void TearDown() override
    {
        runtime::set_pause_scale(1);
        ProgramFolderTest::TearDown();
    }
    static void mostra(QWidget& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    static void clica(QWidget* botao) { QTest::mouseClick(botao, Qt::LeftButton); }
    // Lines of the program's log of today that hold text.
    static int linhas_com(const std::string& text)
    {
        const std::string arquivo = TLog::Instance().FileName(Now());
        if (!std::filesystem::exists(arquivo))
            return 0;
        TStringList l;
        l.Text(runtime::read_text_file_1252(arquivo));
        int n = 0;
        for (int i = 0; i < l.Count(); ++i)
            n += l[i].find(text) != std::string::npos;
        return n;
    }
};

}  // namespace

TEST_F(Principal, WindowHasItsControlsAndTexts)
{
    TfrmPrincipal w;
    EXPECT_EQ(s(w.windowTitle()), "Integração do Torvik com WMS");
    EXPECT_EQ(w.size(), QSize(329, 202));
    EXPECT_EQ(w.font().family().toStdString(), "Tahoma");
    EXPECT_EQ(s(w.Label1->text()), "INTEGRAÇÃO");
    EXPECT_EQ(s(w.Label2->text()), "TORVIK X WMS");
    EXPECT_EQ(s(w.lblCarregamentoView->text()), "Tempo de Validação Cadastro:");
    EXPECT_EQ(s(w.Label3->text()), "Tempo de Validação das Movimentações:");
    for (auto* e : {w.ednTempoView, w.ednMovimentacao}) {
        EXPECT_EQ(s(e->text()), "0");
        EXPECT_EQ(s(e->toolTip()), "Tempo em Minuto");
        EXPECT_EQ(e->MaxLength(), 10);
        EXPECT_EQ(e->Decimals(), 4);
        EXPECT_EQ(e->Format(), "0");
        EXPECT_EQ(e->EditButton(), nullptr);
    }
    const struct { TDBISpeedButton* botao; QAction* item; const char* texto; } comandos[] = {
        {w.btnConfiguracoes, w.mmConfiguracoes, "Configurações"},
        {w.btnIniciarProcesso, w.mmIniciar, "Iniciar"},
        {w.btnStop, w.mmParar, "Parar"},
    };
    for (const auto& c : comandos) {
        EXPECT_EQ(s(c.botao->text()), c.texto);
        EXPECT_EQ(s(c.item->text()), c.texto);
        EXPECT_TRUE(ligado(c.botao, c.item));
    }
    EXPECT_EQ(w.pooMenu->actions().size(), 3);
    EXPECT_FALSE(w.TryWMS->isVisible());
    EXPECT_EQ(s(w.TryWMS->toolTip()), "Integração Torvik X WMS");
    EXPECT_EQ(w.TryWMS->contextMenu(), w.pooMenu);
    EXPECT_FALSE(w.tmView->isActive());
    EXPECT_FALSE(w.TimerMovimentacao->isActive());
    EXPECT_FALSE(std::filesystem::exists(ini())) << "creating the window reads and writes nothing";
    EXPECT_EQ(w.AliasTorvik, "");
}

TEST_F(Principal, FirstShowSetsVersionAndLogFolderLaterShowsKeepThem)
{
    TfrmPrincipal w;
    EXPECT_EQ(s(w.lblVersao->text()), "");
    w.show();
    const std::string versao = "Versão: " + runtime::file_version_text();
    EXPECT_EQ(TfrmPrincipal::ObtemVersaoArquivo(), runtime::file_version_text());
    EXPECT_EQ(w.Versao, versao);
    EXPECT_EQ(s(w.lblVersao->text()), versao);
    EXPECT_EQ(w.DiretorioLog, (folder / "Log").string());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Log"));

    // Restoring from the icon: the folder comes back if it went, the values stay.
    std::filesystem::remove(folder / "Log");
    const auto outra = folder / "outra";
    std::filesystem::create_directories(outra);
    runtime::set_program_folder(outra);
    w.BandejaDisponivel = [] { return true; };
    w.ApplicationEvents1Minimize();
    w.TryWMSDblClick();
    EXPECT_EQ(w.DiretorioLog, (folder / "Log").string());
    EXPECT_EQ(w.Versao, versao);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Log"));
    EXPECT_FALSE(std::filesystem::exists(outra / "Log"));
}

TEST_F(Principal, LogFolderIsMadeWithItsParents)
{
    const auto funda = folder / "a" / "b";
    runtime::set_program_folder(funda);
    TfrmPrincipal w;
    w.FormShow();
    EXPECT_TRUE(std::filesystem::is_directory(funda / "Log"));
}

TEST_F(Principal, ClosingAsksAndNoKeepsTheWindow)
{
    TfrmPrincipal w;
    w.show();
    w.HabilitaBotoesExecutando();
    dialogs.push(dialog_result::no);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.btnStop->isEnabled());
    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "Deseja realmente sair do sistema?");
    EXPECT_EQ(r[0].buttons, runtime::dialog_buttons::yes_no);
    EXPECT_EQ(r[0].icon, runtime::dialog_icon::question);

    dialogs.push(dialog_result::yes);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Principal, MinimisingHidesIntoTheIconAndDoubleClickBringsItBack)
{
    TfrmPrincipal w;
    w.BandejaDisponivel = [] { return true; };
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 2000);
    EXPECT_TRUE(w.TryWMS->isVisible());
    EXPECT_TRUE(w.isMinimized());

    Q_EMIT w.TryWMS->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(w.isVisible()) << "only a double click restores";
    Q_EMIT w.TryWMS->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.TryWMS->isVisible());
}

TEST_F(Principal, ButtonsAndMenuItemsChangeTogether)
{
    TfrmPrincipal w;
    w.HabilitaBotoesExecutando();
    EXPECT_FALSE(ligado(w.btnIniciarProcesso, w.mmIniciar));
    EXPECT_FALSE(ligado(w.btnConfiguracoes, w.mmConfiguracoes));
    EXPECT_TRUE(ligado(w.btnStop, w.mmParar));
    w.HabilitaBotoesParado();
    EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));
    EXPECT_TRUE(ligado(w.btnConfiguracoes, w.mmConfiguracoes));
    EXPECT_FALSE(ligado(w.btnStop, w.mmParar));

    // The menu items run the buttons' handlers: with no minutes, "Iniciar" refuses.
    w.mmIniciar->trigger();
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_FALSE(ligado(w.btnStop, w.mmParar));
    w.HabilitaBotoesExecutando();
    runtime::set_pause_scale(0.001);
    w.mmParar->trigger();
    runtime::set_pause_scale(1);
    EXPECT_FALSE(ligado(w.btnStop, w.mmParar));
}

TEST_F(Principal, PararBeforeIniciarChangesNothing)
{
    TfrmPrincipal w;
    w.btnStop->Click();
    EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));
    EXPECT_TRUE(ligado(w.btnConfiguracoes, w.mmConfiguracoes));
    EXPECT_TRUE(ligado(w.btnStop, w.mmParar));
}

TEST_F(Principal, IniciarReadsTheFileAndABadPasswordStartsNothing)
{
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=torvik\nsenhaTorvik=" +
              CriptografaSenha("segredo") + "\n");
    TfrmPrincipal w;
    // Read before the check, which then refuses the empty minutes; what was read stays.
    w.btnIniciarProcesso->Click();
    EXPECT_EQ(w.AliasTorvik, "torvik");
    EXPECT_EQ(w.senhaTorvik, "segredo");
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_TRUE(w.btnIniciarProcesso->isEnabled());
    dialogs.clear();

    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=outra\nsenhaWMS=nao-e-hex\n");
    w.btnIniciarProcesso->Click();
    const auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].find("hex"), std::string::npos) << m[0];
    EXPECT_EQ(dialogs.requests()[0].caption, "Varnel");
    EXPECT_EQ(w.AliasTorvik, "torvik");
    EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));
    EXPECT_TRUE(ligado(w.btnConfiguracoes, w.mmConfiguracoes));  // still as at start
}

TEST_F(Principal, SettingsAreReadAgainHoweverTheDialogEnds)
{
    TfrmPrincipal w;
    w.AliasWMS = "antes";

    // Cancelled: the file, changed meanwhile, is read anyway.
    dialogs.push_form([this](QDialog& d) {
        write_ini("[Torvik_Integracao_WMS]\nAliasWMS=cancelado\n");
        static_cast<TFrmConfiguracoes&>(d).btnLimparConfg->Click();
    }, dialog_result::cancel);
    w.btnConfiguracoes->Click();
    EXPECT_EQ(w.AliasWMS, "cancelado");

    // Saved, through the menu item; a fresh dialog each time.
    QDialog* primeiro = nullptr;
    dialogs.push_form([&](QDialog& d) {
        primeiro = &d;
        auto& f = static_cast<TFrmConfiguracoes&>(d);
        EXPECT_EQ(f.edsBaseWMS->GetValue(), "cancelado");
        f.edsBaseWMS->SetValue("gravado");
        f.edsSenhaWMS->SetValue("abc");
        f.btnGravarConf->Click();
    });
    w.mmConfiguracoes->trigger();
    EXPECT_EQ(w.AliasWMS, "gravado");
    EXPECT_EQ(w.senhaWMS, "abc");
    EXPECT_TRUE(messages().empty());

    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 2u);
    for (const auto& q : r) {
        EXPECT_EQ(q.kind, runtime::dialog_kind::modal_form);
        EXPECT_EQ(q.text, "FrmConfiguracoes");
    }
}

TEST_F(Principal, DialogThatCannotOpenStillLetsTheFileBeRead)
{
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=lida\nportaTorvik=abc\n");
    TfrmPrincipal w;
    w.btnConfiguracoes->Click();
    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 1u) << "the dialog never opened";
    EXPECT_EQ(r[0].kind, runtime::dialog_kind::message);
    EXPECT_EQ(r[0].icon, runtime::dialog_icon::error);
    EXPECT_EQ(r[0].text, "'abc' is not a valid integer value.");
    EXPECT_EQ(w.AliasTorvik, "lida");
    EXPECT_EQ(w.portaTorvik, "abc") << "the window keeps the port as text";

    // An empty port: the same.
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=vazia\nportaTorvik=\n");
    dialogs.clear();
    w.btnConfiguracoes->Click();
    EXPECT_EQ(messages(), std::vector<std::string>{"'' is not a valid integer value."});
    EXPECT_EQ(w.AliasTorvik, "vazia");
}

// A settings file that a member's save left cut (killed in the middle of the file, its journal at
// the file's end): someone who may read the settings but not write them reads them whole, the
// earlier ones or the new ones, and never takes the keys the cut file lacks for empty; the member
// (who may write it) reads the same and ends the save, leaving the file whole.
TEST_F(Principal, ASettingsSaveLeftInterruptedIsReadWholeNotAsEmpty)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the member and the reader as other users";
    std::string whole = "[Torvik_Integracao_WMS]\r\nAliasTorvik=torvik\r\nServidorTorvik=erp.example\r\n"
                        "usuarioTorvik=erp\r\nsenhaTorvik=" + CriptografaSenha("segredo") + "\r\n[Lista]\r\n";
    for (int i = 0; i < 80000; ++i) whole += "item" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    std::string saved = whole;
    saved.replace(saved.find("erp.example"), 11, "outro.example");
    ASSERT_EQ(::chown(folder.c_str(), 0, 5002), 0);
    ::chmod(folder.c_str(), 0775);
    bool cut = false;
    for (int attempt = 0; attempt < 40 && !cut; ++attempt) {
        std::ofstream(ini(), std::ios::binary | std::ios::trunc) << whole;
        ASSERT_EQ(::chown(ini().c_str(), 0, 5002), 0);
        ::chmod(ini().c_str(), 0664);
        const pid_t saver = ::fork();
        if (saver == 0) {
            const sched_param idle{};
            ::sched_setscheduler(0, SCHED_IDLE, &idle);
            if (!test_support::become(5002, 5002, 5002)) ::_exit(100);
            try {
                TIniFile(ini()).WriteString("Torvik_Integracao_WMS", "ServidorTorvik", "outro.example");
            } catch (...) {
            }
            ::_exit(0);
        }
        // Killed once the file has grown past the earlier settings: its journal is being written.
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < until && ::waitpid(saver, nullptr, WNOHANG) == 0 &&
             std::filesystem::file_size(ini()) <= whole.size();)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        const std::string now = test_support::bytes_on_disk(ini());
        cut = now != whole && now != saved;
    }
    ASSERT_TRUE(cut) << "no save was killed in the middle of the file";
    TfrmPrincipal w;
    mostra(w);
    std::string server;
    {
        // A reader outside the file's group: it may read the settings, not write them.
        ASSERT_EQ(::setegid(5003), 0);
        ASSERT_EQ(::seteuid(5003), 0);
        struct back_to_root {
            ~back_to_root()
            {
                [[maybe_unused]] const int u = ::seteuid(0), g = ::setegid(0);
            }
        } restored;
        w.LerConfiguracoes();
        server = w.ServidorTorvik;
        EXPECT_TRUE(server == "erp.example" || server == "outro.example") << server;
        EXPECT_EQ(w.senhaTorvik, "segredo");
    }
    const std::string& read = server == "outro.example" ? saved : whole;
    // Read by the member (who may write it): the same settings, and the file whole again.
    ASSERT_EQ(test_support::as_user(5002, 5002, 5002, [&] {
                  try {
                      return runtime::read_file_bytes(ini()) == read ? 0 : 1;
                  } catch (const std::exception& e) {
                      std::fprintf(stderr, "%s\n", e.what());
                      return 2;
                  }
              }),
              0);
    EXPECT_TRUE(test_support::bytes_on_disk(ini()) == read);
    w.LerConfiguracoes();
    EXPECT_EQ(w.ServidorTorvik, server);
    EXPECT_EQ(w.senhaTorvik, "segredo");
}

// Another program writing the settings file: "Configurações" clicked waits for it once, the bound
// of one read, and says so in one box naming the file; the window keeps what it had read. Once
// the program lets go, the dialog opens.
TEST_F(Principal, SettingsHeldByAnotherProgramAreRefusedOnceAfterOneWait)
{
    const auto opened_and_cancelled = [this](TfrmPrincipal& w) {
        dialogs.clear();
        dialogs.push_form([](QDialog& d) {
            mostra(d);
            clica(static_cast<TFrmConfiguracoes&>(d).btnLimparConfg);
        }, dialog_result::cancel);
        clica(w.btnConfiguracoes);
        const auto r = dialogs.requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].kind, runtime::dialog_kind::modal_form);
    };
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=torvik\n");
    TfrmPrincipal w;
    mostra(w);
    opened_and_cancelled(w);
    ASSERT_EQ(w.AliasTorvik, "torvik");
    write_ini("[Torvik_Integracao_WMS]\nAliasTorvik=mudou\n");
    {
        const test_support::other_program_lock holder(ini(), F_WRLCK);
        ASSERT_TRUE(holder.held());
        dialogs.clear();
        const auto started = std::chrono::steady_clock::now();
        clica(w.btnConfiguracoes);
        const auto waited = std::chrono::steady_clock::now() - started;
        const auto r = dialogs.requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].kind, runtime::dialog_kind::message);
        EXPECT_EQ(r[0].icon, runtime::dialog_icon::error);
        EXPECT_EQ(r[0].text, "Cannot open file \"" + ini().string() +
                                 "\". The process cannot access the file because it is being used by "
                                 "another process.");
        EXPECT_GT(waited, std::chrono::milliseconds(4500)) << "refused without waiting for the program";
        EXPECT_LT(waited, std::chrono::seconds(8)) << "waited more than once";
        EXPECT_EQ(w.AliasTorvik, "torvik");
        EXPECT_TRUE(ligado(w.btnConfiguracoes, w.mmConfiguracoes));
    }
    opened_and_cancelled(w);
    EXPECT_EQ(w.AliasTorvik, "mudou");
}

// The commands as a person gives them, with the mouse on the buttons: one click, one command.
TEST_F(Principal, OneClickOnConfiguracoesOpensTheSettingsOnce)
{
    TfrmPrincipal w;
    mostra(w);
    dialogs.push_form([](QDialog& d) {
        auto& f = static_cast<TFrmConfiguracoes&>(d);
        mostra(f);
        f.edsBaseWMS->SetValue("gravado");
        clica(f.btnGravarConf);
    });
    clica(w.btnConfiguracoes);
    const auto r = dialogs.requests();
    ASSERT_EQ(r.size(), 1u) << "the settings opened again after they closed";
    EXPECT_EQ(r[0].kind, runtime::dialog_kind::modal_form);
    EXPECT_EQ(w.AliasWMS, "gravado");

    // Cancelled: once as well.
    dialogs.clear();
    dialogs.push_form([](QDialog& d) {
        mostra(d);
        clica(static_cast<TFrmConfiguracoes&>(d).btnLimparConfg);
    }, dialog_result::cancel);
    clica(w.btnConfiguracoes);
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

TEST_F(Principal, OneClickOnIniciarWithoutMinutesWarnsOnce)
{
    TfrmPrincipal w;
    mostra(w);
    clica(w.btnIniciarProcesso);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"É necessário preencher o campo: Tempo de Validação Cadastro"});
    w.ednTempoView->SetValue(2);
    dialogs.clear();
    clica(w.btnIniciarProcesso);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "É necessário preencher o campo: Tempo de Validação das Movimentações"});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));

    // "Parar" while nothing runs: nothing, by the mouse too.
    dialogs.clear();
    clica(w.btnStop);
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));
}

// With a notification area, one click hides the window once into the icon.
TEST_F(Principal, OneClickOnIniciarHidesTheWindowOnceIntoTheIcon)
{
    TfrmPrincipal w;
    int minimizada = 0;
    w.BandejaDisponivel = [&] {
        ++minimizada;
        return true;
    };
    inicia_com_o_mouse(w);
    EXPECT_EQ(minimizada, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.TryWMS->isVisible());
    EXPECT_TRUE(ligado(w.btnStop, w.mmParar));
    const runtime::task_ptr cadastro = w.Tarefa(1);

    Q_EMIT w.TryWMS->activated(QSystemTrayIcon::DoubleClick);
    clica(w.btnStop);
    EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));
    EXPECT_FALSE(ligado(w.btnStop, w.mmParar));
    EXPECT_TRUE(cadastro->ended());
    EXPECT_EQ(minimizada, 1);
}

// Without one (as under a bare virtual display) the window stays on screen, minimised, where
// "Parar" and "Configurações" can still be reached.
TEST_F(Principal, WithoutANotificationAreaIniciarLeavesTheWindowMinimisedOnScreen)
{
    TfrmPrincipal w;
    w.BandejaDisponivel = [] { return false; };
    inicia_com_o_mouse(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(w.TryWMS->isVisible());

    w.showNormal();
    clica(w.btnStop);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));
    EXPECT_TRUE(ligado(w.btnConfiguracoes, w.mmConfiguracoes));
    EXPECT_FALSE(ligado(w.btnStop, w.mmParar));
}

// The program's log says it once a run, however often and from whichever window it happens. The
// child is a new run of the tests: in this one another case may have said it already.
TEST_F(Principal, WithoutANotificationAreaMinimisingIsSaidOnceInTheProgramsLog)
{
    const std::string estilo = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::in_a_child([this] {
        runtime::set_program_folder(folder / "programa");
        TfrmPrincipal w;
        w.BandejaDisponivel = [] { return false; };
        mostra(w);
        EXPECT_EQ(linhas_com(integration::aviso_sem_bandeja), 0);
        for (int vez = 0; vez < 3; ++vez) {
            w.showMinimized();
            QCoreApplication::processEvents();
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(w.isMinimized());
            EXPECT_FALSE(w.TryWMS->isVisible());
            w.showNormal();
            QCoreApplication::processEvents();
        }
        TfrmPrincipal outra;
        outra.BandejaDisponivel = [] { return false; };
        mostra(outra);
        outra.ApplicationEvents1Minimize();
        EXPECT_TRUE(outra.isVisible());
        EXPECT_TRUE(outra.isMinimized());
        EXPECT_EQ(linhas_com(integration::aviso_sem_bandeja), 1);
    });
    GTEST_FLAG_SET(death_test_style, estilo);
}

// The tray program ends while the window is hidden in its icon: the window comes back on screen,
// minimised, where "Parar" can be clicked, and the program's log says so once; so each time,
// also after a double click on the icon restored it. A new run of the tests, so that no other
// case has said it already.
TEST_F(Principal, TheNotificationAreaGoneWhileHiddenBringsTheWindowBackMinimised)
{
    const std::string estilo = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::in_a_child([this] {
        // The log, beside the program's folder, of this run alone.
        folder /= "programa";
        std::filesystem::create_directories(folder);
        runtime::set_program_folder(folder);
        TfrmPrincipal w;
        bool bandeja = true;
        w.BandejaDisponivel = [&] { return bandeja; };
        w.tmBandeja->setInterval(20);
        inicia_com_o_mouse(w);
        ASSERT_FALSE(w.isVisible());
        QTest::qWait(200);
        EXPECT_FALSE(w.isVisible()) << "while the tray is there the window stays in its icon";
        EXPECT_TRUE(w.TryWMS->isVisible());
        EXPECT_EQ(linhas_com(integration::aviso_sem_bandeja), 0);

        bandeja = false;
        ASSERT_TRUE(espera([&] { return w.isVisible(); }, std::chrono::seconds(10)))
            << "the window is still hidden in an icon no one can see";
        EXPECT_TRUE(w.isMinimized());
        EXPECT_FALSE(w.TryWMS->isVisible());
        EXPECT_FALSE(w.tmBandeja->isActive());
        EXPECT_TRUE(ligado(w.btnStop, w.mmParar));
        EXPECT_EQ(linhas_com(integration::aviso_sem_bandeja), 1);

        // Minimised again, still without one: on screen, and no second line.
        w.showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.showMinimized();
        QTest::qWait(100);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.isMinimized());

        // The tray back: into the icon, restored from it by a double click, minimised into it
        // again, and the tray gone once more: back minimised, the same way each time.
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(vez);
            const auto escondida = [&] { return !w.isVisible(); };
            bandeja = true;
            w.showNormal();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            w.showMinimized();
            ASSERT_TRUE(espera(escondida, std::chrono::seconds(10)));
            Q_EMIT w.TryWMS->activated(QSystemTrayIcon::DoubleClick);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            EXPECT_FALSE(w.isMinimized());
            w.windowHandle()->showMinimized();  // from its title bar
            ASSERT_TRUE(espera(escondida, std::chrono::seconds(10)));
            EXPECT_TRUE(w.TryWMS->isVisible());
            // In the icon it keeps no native window: on X11 the one it had would be mapped
            // minimised again on its way back, and the window would go back into the icon.
            EXPECT_EQ(w.windowHandle()->handle(), nullptr);

            bandeja = false;
            ASSERT_TRUE(espera([&] { return w.isVisible(); }, std::chrono::seconds(10)))
                << "the window is still hidden in an icon no one can see";
            EXPECT_TRUE(w.isMinimized());
            EXPECT_EQ(w.windowHandle()->visibility(), QWindow::Minimized);
            EXPECT_FALSE(w.TryWMS->isVisible());
        }

        w.showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        clica(w.btnStop);
        EXPECT_TRUE(ligado(w.btnIniciarProcesso, w.mmIniciar));
        EXPECT_TRUE(ligado(w.btnConfiguracoes, w.mmConfiguracoes));
        EXPECT_FALSE(ligado(w.btnStop, w.mmParar));
        EXPECT_EQ(linhas_com(integration::aviso_sem_bandeja), 1);
    });
    GTEST_FLAG_SET(death_test_style, estilo);
}
