// "Iniciar", "Parar", the worker tasks and their cycles, on the ERP and WMS test databases and
// an SMTP server on loopback. The fixed pauses and the intervals are scaled down.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "controls/Dbi.h"
#include "integration/uLogs.h"
#include "integration/uPrincipal.h"
#include "integration/uPrincipal_tarefas.h"
#include "runtime/db/query.h"
#include "runtime/stringlist.h"
#include "runtime/text.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/mail_text.h"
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
