// "Iniciar", "Parar", the worker tasks and their cycles, on the ERP and WMS test databases and
// an SMTP server on loopback. The fixed pauses and the intervals are scaled down.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/Dbi.h"
#include "integration/uLogs.h"
#include "integration/uPrincipal.h"
#include "integration/uPrincipal_tarefas.h"
#include "runtime/db/query.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/mail_text.h"
#include "tests/support/other_process.h"
#include "tests/support/scratch_database.h"
#include "tests/support/smtp_server.h"

using namespace std::chrono_literals;
using integration::indice_job;
using integration::jobs_ciclo;

namespace {

const std::string estrelas(integration::logs::linha_estrelas);
const std::string tracos(integration::logs::linha_tracos);

class Tarefas : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        runtime::set_pause_scale(0.001);
        runtime::set_clock([] { return EncodeDateTime(2024, 3, 15, 10, 20, 30, 0); });
        w.FormShow();
    }
    void TearDown() override
    {
        if (!w.btnIniciarProcesso->isEnabled())
            w.btnStopClick();
        runtime::set_pause_scale(1);
        runtime::reset_clock();
        ProgramFolderTest::TearDown();
    }

    // The settings the ini file gives: both databases and the stop flags listed (the others
    // "N"); the e-mail settings stay as the window holds them.
    void configura(const std::vector<const char*>& desligados)
    {
        const auto e = erp_db.settings();
        const auto m = wms_db.settings();
        std::string ini = "[Torvik_Integracao_WMS]\nAliasTorvik=" + e.database +
                          "\nServidorTorvik=" + e.host + "\nportaTorvik=" + e.port +
                          "\nusuarioTorvik=" + e.user + "\nAliasWMS=" + m.database +
                          "\nServidorWMS=" + m.host + "\nportaWMS=" + m.port +
                          "\nusuarioWMS=" + m.user + "\n";
        for (const char* chave : desligados)
            ini += std::string(chave) + "=S\n";
        write_ini(ini);
        // Passwords held in clear by the window; absent keys keep them.
        w.senhaTorvik = e.password;
        w.senhaWMS = m.password;
    }
    static std::vector<const char*> todos_exceto(std::vector<std::string> ligados)
    {
        std::vector<const char*> r;
        for (const auto& f : integration::flags_parada) {
            bool ligado = false;
            for (const auto& l : ligados)
                ligado = ligado || l == f.chave;
            if (!ligado)
                r.push_back(f.chave);
        }
        return r;
    }
    void email(const test_support::smtp_server& s)
    {
        w.HostEmail = s.host();
        w.PortaEmail = std::to_string(s.port());
        w.TipoAutenticacaoEmail = "0";
        w.UsuarioEmail = "robo@local";
        w.SenhaEmail = "segredo";
        w.EnviarEmail = "adm@local";
    }
    void iniciar(double m1, double m2)
    {
        w.ednTempoView->SetValue(m1);
        w.ednMovimentacao->SetValue(m2);
        w.btnIniciarProcessoClick();
    }
    std::vector<std::string> log(int tarefa) const
    {
        const auto f = integration::logs::arquivo(w.DiretorioLog, tarefa, Now());
        std::vector<std::string> linhas;
        if (!std::filesystem::exists(f))
            return linhas;
        TStringList l;
        l.Text(runtime::read_text_file_1252(f));
        for (int i = 0; i < l.Count(); ++i)
            linhas.push_back(l[i]);
        return linhas;
    }
    bool log_tem(int tarefa, const std::string& linha) const
    {
        for (const auto& l : log(tarefa))
            if (l == linha)
                return true;
        return false;
    }
    std::string V(const std::string& linha) const { return linha + " " + w.Versao; }
    std::string data() const { return DateTimeToStr(Now()); }

    test_support::scratch_database erp_db{"integration/erp.sql", "LATIN1"};
    test_support::scratch_database wms_db{"integration/wms.sql", "UTF8"};
    TfrmPrincipal w;
};

}  // namespace

TEST_F(Tarefas, ValidaParametrosRefusesAndStartsNothing)
{
    const struct {
        double m1, m2;
        bool conexao;
        const char* aviso;
    } casos[] = {
        {3, 3, true, "O tempo configurado para envio do Cadastro e da Movimentação deverá ser diferente."},
        {0, 2, true, "É necessário preencher o campo: Tempo de Validação Cadastro"},
        {-5, 2, true, "É necessário preencher o campo: Tempo de Validação Cadastro"},
        {2, 0, true, "É necessário preencher o campo: Tempo de Validação das Movimentações"},
        {2, 1, false, "É necessário preencher os dados de configuração de conexão dos Bancos de Dados"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.m1 << " " << c.m2 << " " << c.aviso);
        dialogs.clear();
        std::filesystem::remove(ini());
        if (c.conexao)
            configura({});
        else
            w.AliasWMS.clear();
        iniciar(c.m1, c.m2);
        const auto q = dialogs.requests();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].text, c.aviso);
        EXPECT_EQ(q[0].icon, runtime::dialog_icon::warning);
        EXPECT_EQ(q[0].buttons, runtime::dialog_buttons::ok);
        EXPECT_TRUE(w.btnIniciarProcesso->isEnabled());
        EXPECT_EQ(w.Tarefa(1), nullptr);
        EXPECT_EQ(w.TempoEnvioCadastro, 0);
    }
}

TEST_F(Tarefas, IniciarComputesTheIntervalsAndPararEndsTheTasks)
{
    configura(todos_exceto({}));
    w.BandejaDisponivel = [] { return true; };  // a desktop with a notification area
    iniciar(2, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(w.TempoEnvioCadastro, 120000);
    EXPECT_EQ(w.TempoEnvioMov, 180000);
    EXPECT_EQ(w.TempoEnvioSaida, 120000);
    EXPECT_EQ(w.TempoEnvioEntrada, 60000);
    EXPECT_FALSE(w.btnIniciarProcesso->isEnabled());
    EXPECT_TRUE(w.btnStop->isEnabled());
    EXPECT_TRUE(w.TryWMS->isVisible());
    std::vector<runtime::task_ptr> antes;
    for (int n = 1; n <= 4; ++n) {
        antes.push_back(w.Tarefa(n));
        ASSERT_NE(antes.back(), nullptr);
        EXPECT_FALSE(antes.back()->finished());
    }

    w.btnStopClick();
    EXPECT_TRUE(w.btnIniciarProcesso->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    for (const auto& t : antes) {
        EXPECT_TRUE(t->ended());
        EXPECT_EQ(t->status(), runtime::task_status::cancelled);
    }

    // Started again: new tasks, and the whole part of 1.9 minutes.
    iniciar(1.9, 3);
    EXPECT_EQ(w.TempoEnvioCadastro, 60000);
    EXPECT_EQ(w.TempoEnvioEntrada, 180000);
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(w.Tarefa(n), antes[n - 1]);
}

TEST_F(Tarefas, AllJobsSwitchedOffWriteOnlyTheSwitchedOffLines)
{
    test_support::smtp_server s;
    email(s);
    configura(todos_exceto({}));
    std::atomic<int> chamados{0};
    for (auto& j : w.Jobs)
        j = [&] { ++chamados; return true; };
    iniciar(minutos_ciclo_unico, minutos_ciclo_unico + 1);
    const char* ultimo[] = {nullptr, jobs_ciclo[3].desligado, jobs_ciclo[5].desligado,
                            jobs_ciclo[6].desligado, jobs_ciclo[7].desligado};
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(espera([&] { return log_tem(n, V(ultimo[n])); })) << n;
    w.btnStopClick();

    // Each block adds its line and an empty one and writes the list it carries.
    std::vector<std::string> cad;
    std::vector<std::string> lista;
    for (std::size_t i = 0; i < 4; ++i) {
        lista.push_back(V(jobs_ciclo[i].desligado));
        lista.push_back(V(""));
        cad.insert(cad.end(), lista.begin(), lista.end());
        cad.push_back(tracos);
    }
    EXPECT_EQ(log(1), cad);
    const auto d = [&](std::size_t i) { return V(jobs_ciclo[i].desligado); };
    EXPECT_EQ(log(2), (std::vector<std::string>{d(4), V(""), tracos, d(4), V(""), d(5), V(""),
                                                tracos}));
    EXPECT_EQ(log(3), (std::vector<std::string>{d(6), V(""), tracos}));
    EXPECT_EQ(log(4), (std::vector<std::string>{d(7), V(""), tracos}));

    EXPECT_EQ(chamados, 0);
    for (auto* c : {&w.conTorvik, &w.conWMS, &w.conTorvikMov, &w.conWMSMov, &w.conTorvikMovSaida,
                    &w.conWMSMovSaida, &w.conTorvikMovEntrada, &w.conWMSMovEntrada})
        EXPECT_FALSE(c->Connected());
    // The stop notice is the only mail.
    const auto m = s.messages(1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(test_support::mail_body(m[0].data), "A integração foi parada");
}

TEST_F(Tarefas, FailedJobWithoutMailHostIsLoggedAndStored)
{
    test_support::smtp_server s;
    email(s);
    w.HostEmail = "";
    configura(todos_exceto({"PararProcessoCadItem", "PararProcessoTransfAlmoarifado"}));
    const auto falha = [this](int tarefa, const char* nome, const char* texto) {
        return [this, tarefa, nome, texto] {
            w._sProcesso[tarefa - 1] = nome;
            w.MensagemErro(tarefa) = texto;
            return false;
        };
    };
    w.Jobs[indice_job("CAD_ITEM")] = falha(1, "CAD_ITEM", "Falha no item");
    w.Jobs[indice_job("MOV_TRANSF_ALMOXARIFADO")] =
        falha(2, "MOV_TRANSF_ALMOXARIFADO", "Falha na transferencia");
    iniciar(minutos_ciclo_unico, minutos_ciclo_unico + 1);
    ASSERT_TRUE(espera([&] { return log_tem(1, V(jobs_ciclo[3].desligado)); }));
    ASSERT_TRUE(espera([&] { return log_tem(2, V(jobs_ciclo[5].desligado)); }));
    w.HostEmail = s.host();  // the stop notice goes out
    w.btnStopClick();

    const std::string host =
        "É necessário preencher o host do servidor SMTP na configuração do e-mail.";
    const std::string carimbo = integration::logs::carimbo(Now());
    const struct {
        int tarefa;
        const char* texto;
    } casos[] = {{1, "Falha no item"}, {2, "Falha na transferencia"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const std::vector<std::string> esperado = {
            estrelas, V("Não foi possível enviar o e-mail: "), V("Erro na Configuracao: "),
            V(host), V(c.texto), carimbo, estrelas};
        const auto linhas = log(c.tarefa);
        const auto achou = std::search(linhas.begin(), linhas.end(), esperado.begin(),
                                       esperado.end());
        EXPECT_NE(achou, linhas.end());
        // The job's end line follows once the pair is closed.
        EXPECT_TRUE(log_tem(c.tarefa, V(jobs_ciclo[c.tarefa == 1 ? 0 : 4].fim + data())));
    }
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "2");
    EXPECT_EQ(erp_db.scalar("select string_agg(des_processo_log, ',' order by des_processo_log) "
                            "from tab_wms_log"),
              "CAD_ITEM,MOV_TRANSF_ALMOXARIFADO");
    const std::string des =
        erp_db.scalar("select des_log from tab_wms_log where des_processo_log = 'CAD_ITEM'");
    EXPECT_NE(des.find("\"Falha no item\""), std::string::npos) << des;
    EXPECT_EQ(erp_db.scalar("select ind_tipo_log from tab_wms_log limit 1"), "E");
    // Only the stop notice was mailed: the host was missing for the failures.
    EXPECT_EQ(s.messages(1).size(), 1u);
}

TEST_F(Tarefas, PararLetsTheRunningJobCommitAndSkipsTheRestOfTheCycle)
{
    test_support::smtp_server s;
    email(s);
    configura(todos_exceto({"PararProcessoCadItem", "PararProcessoCadTransportadora"}));
    std::atomic<bool> rodando{false};
    std::atomic<bool> seguinte{false};
    w.Jobs[indice_job("CAD_ITEM")] = [&] {
        if (!w.VerificaConexoes(false))
            return false;
        w.conTorvik.StartTransaction();
        runtime::db::query q{w.conTorvik};
        q.SQL.Add("insert into tab_wms_log (des_log, dta_log, ind_tipo_log, des_processo_log)");
        q.SQL.Add("values ('teste', now(), 'E', 'JOB_LONGO')");
        q.ExecSQL();
        rodando = true;
        // Still working when "Parar" comes; the cycle commits what it leaves open.
        while (!runtime::task::current()->cancel_requested())
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(50ms);
        return true;
    };
    w.Jobs[indice_job("CAD_TRANSPORTE")] = [&] { seguinte = true; return true; };
    iniciar(minutos_ciclo_unico, minutos_ciclo_unico + 1);
    ASSERT_TRUE(espera([&] { return rodando.load(); }));
    w.btnStopClick();

    EXPECT_FALSE(seguinte);
    EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log where des_processo_log = 'JOB_LONGO'"),
              "1");
    EXPECT_TRUE(log_tem(1, V(jobs_ciclo[0].fim + data())));
    EXPECT_FALSE(log_tem(1, V(jobs_ciclo[1].inicio + data())));
    for (auto* c : {&w.conTorvik, &w.conWMS, &w.conTorvikMov, &w.conWMSMov})
        EXPECT_FALSE(c->Connected());
    EXPECT_TRUE(w.btnIniciarProcesso->isEnabled());
    const auto m = s.messages(1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(test_support::mail_subject(m[0].data), "Erro na Integração do Torvik com o WMS");
    EXPECT_EQ(test_support::mail_body(m[0].data), "A integração foi parada");
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(log_tem(n, V("A integração foi parada"))) << n;
}

TEST_F(Tarefas, StopWhoseMailFailsWritesTheStopListIntoTheFourLogs)
{
    configura(todos_exceto({}));
    iniciar(minutos_ciclo_unico, minutos_ciclo_unico + 1);
    w.btnStopClick();
    std::vector<std::string> esperado = {V("A integração foi parada"),
                                         V("Não foi possível enviar o e-mail: "),
                                         V("Erro na Configuracao: ")};
    for (const char* m :
         {"É necessário preencher o host do servidor SMTP na configuração do e-mail.",
          "É necessário preencher a porta do servidor SMTP na configuração do e-mail.",
          "É necessário preencher o tipo de autenticação do servidor SMTP na configuração do e-mail.",
          "É necessário preencher o usuario do servidor SMTP na configuração do e-mail.",
          "É necessário preencher a senha do servidor SMTP na configuração do e-mail.",
          "É necessário preencher o campo para quem irá enviar o e-mail, na configuração do e-mail."})
        esperado.push_back(V(m));
    esperado.push_back(tracos);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const auto linhas = log(n);
        ASSERT_GE(linhas.size(), esperado.size());
        EXPECT_TRUE(std::equal(esperado.begin(), esperado.end(), linhas.end() - esperado.size()));
    }
}

TEST_F(Tarefas, UnwritableLogDoesNotEndTheTask)
{
    test_support::smtp_server s;
    email(s);
    configura(todos_exceto({"PararProcessoCadItem"}));
    w.Jobs[indice_job("CAD_ITEM")] = [] { return true; };
    std::filesystem::remove_all(w.DiretorioLog);
    iniciar(2, 5);  // master-data cycles every 120 ms
    // Each cycle's closing error list cannot be written either; the task goes on.
    ASSERT_TRUE(espera([&] { return s.messages(0, 0).size() >= 4; }));
    const auto t = w.Tarefa(1);
    EXPECT_FALSE(t->finished());
    std::filesystem::create_directories(w.DiretorioLog);
    EXPECT_TRUE(espera([&] { return log_tem(1, V(jobs_ciclo[0].inicio + data())); }));
    EXPECT_FALSE(t->finished());
    w.btnStopClick();
    const auto m = s.messages(1);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(test_support::mail_body(m[0].data).rfind("Mensagem de erro: ", 0), 0u);
}

namespace {

// What a member may plant at today's log name of the master-data task, in a Log everyone may write.
struct plantio_log {
    const char* nome;
    std::function<void(const std::filesystem::path& log, const std::filesystem::path& alvo)> planta;
};

const uid_t membro = 5341;

}  // namespace

TEST_F(Tarefas, ALogNameAMemberPlantedGivesWayAndTheJobRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant as another user";
    namespace fs = std::filesystem;
    const plantio_log plantios[] = {
        {"a link to root's file", [](const fs::path& log, const fs::path& alvo) { fs::create_symlink(alvo, log); }},
        {"a pipe", [](const fs::path& log, const fs::path&) { ::mkfifo(log.c_str(), 0666); }},
        {"the member's own file, others may not write it",
         [](const fs::path& log, const fs::path&) {
             ::umask(022);
             std::ofstream(log) << "do membro\n";
         }},
    };
    const fs::path alvo = folder / "raiz" / ".bashrc";
    fs::create_directories(alvo.parent_path());
    // The first item's queue row, sent to the WMS by the real job.
    erp_db.exec(R"(
        insert into tab_empresa values (1);
        insert into tab_parametro_empresa values (291, 1, 'S');
        insert into tab_unidade values (1, 'UN', 1);
        insert into tab_subgrupo_item values (1, 'PORCAS');
        insert into tab_item (cod_item, des_item, cod_unidade, cod_subgrupo_item, qtd_peso_bruto)
        values (20, 'Porca M8', 1, 1, 1);
        insert into tab_item_empresa (cod_item, cod_empresa, ind_item_ativo, ind_controlado_wms)
        values (20, 1, 'S', 'S');
    )");
    ASSERT_EQ(::chmod(w.DiretorioLog.c_str(), 0777), 0);
    for (const plantio_log& p : plantios) {
        SCOPED_TRACE(p.nome);
        std::ofstream(alvo) << "original\n";
        erp_db.exec("delete from tab_wms_log; insert into tab_wms_item (cod_item, cod_empresa, dta_registro) "
                    "values (20, 1, '2024-03-15 08:00:00')");
        wms_db.exec("delete from tb_wms_item");
        const fs::path log = integration::logs::arquivo(w.DiretorioLog, 1, Now());
        fs::remove(log);
        ASSERT_EQ(test_support::as_user(membro, membro, membro, [&] {
                      p.planta(log, alvo);
                      return 0;
                  }),
                  0);
        test_support::smtp_server s;
        email(s);
        configura(todos_exceto({"PararProcessoCadItem"}));
        iniciar(minutos_ciclo_unico, minutos_ciclo_unico + 1);
        // The job ran: the item is in the WMS, its queue row gone. The log is looked at only
        // once it is a file: a pipe would hold this reader.
        const auto arquivo = [&] { return fs::is_regular_file(fs::symlink_status(log)); };
        ASSERT_TRUE(espera([&] { return arquivo() && log_tem(1, V(jobs_ciclo[1].desligado)); }));
        w.btnStopClick();
        EXPECT_EQ(wms_db.scalar("select count(*) from v_wms_item where cod_item = '20'"), "1");
        EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_item"), "0");
        // The planted name gave way to the program's own log; what it named is as it was.
        struct stat st{};
        ASSERT_EQ(::lstat(log.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_TRUE(log_tem(1, V(jobs_ciclo[0].inicio + data())));
        EXPECT_EQ(runtime::read_file_bytes(alvo), "original\n");
        // Nothing to say: the log was written once the plant was gone.
        EXPECT_EQ(erp_db.scalar("select count(*) from tab_wms_log"), "0");
        fs::remove(log);
    }
}

TEST_F(Tarefas, ALogThatCannotBeWrittenStopsNoJobAndIsSaidOnceACycle)
{
    namespace fs = std::filesystem;
    test_support::smtp_server s;
    email(s);
    configura(todos_exceto({"PararProcessoCadItem", "PararProcessoCadTransportadora"}));
    std::atomic<int> rodados{0};
    w.Jobs[indice_job("CAD_ITEM")] = [&] { ++rodados; return true; };
    w.Jobs[indice_job("CAD_TRANSPORTE")] = [&] { ++rodados; return true; };
    // A folder at today's log name, which the program never removes: no line can be written.
    fs::create_directories(integration::logs::arquivo(w.DiretorioLog, 1, Now()));
    iniciar(2, 5);  // master-data cycles every 120 ms
    ASSERT_TRUE(espera([&] { return rodados >= 6; }));
    w.btnStopClick();
    const int ciclos = rodados / 2;
    // One mail a cycle (the stop notice besides), each saying the log and that the jobs ran.
    const auto m = s.messages(ciclos + 1);
    ASSERT_GE(m.size(), static_cast<std::size_t>(ciclos));
    const std::string corpo = test_support::mail_body(m[0].data);
    EXPECT_EQ(corpo.rfind("Mensagem de erro: O log da tarefa não pôde ser gravado", 0), 0u) << corpo;
    EXPECT_NE(corpo.find("não é um arquivo regular"), std::string::npos) << corpo;
    std::size_t avisos = 0;
    for (const auto& e : m)
        avisos += test_support::mail_body(e.data).find("O log da tarefa") != std::string::npos;
    EXPECT_GE(avisos, static_cast<std::size_t>(ciclos));
    EXPECT_LE(avisos, static_cast<std::size_t>(ciclos + 1));
    // And in the ERP's log, once a cycle too.
    const int linhas = std::stoi(erp_db.scalar("select count(*) from tab_wms_log where des_log like "
                                               "'%O log da tarefa não pôde ser gravado%'"));
    EXPECT_GE(linhas, ciclos);
    EXPECT_LE(linhas, ciclos + 1);
}
