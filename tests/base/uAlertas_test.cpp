#include "base/uAlertas.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TkBibl.h"
#include "base/logger.h"
#include "runtime/datetime.h"
#include "runtime/db/error.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/support/mail_text.h"
#include "tests/support/scratch_database.h"
#include "tests/support/smtp_server.h"

namespace fs = std::filesystem;

namespace {

class Alertas : public ::testing::Test {
protected:
    static runtime::db::connection_settings settings_of(const test_support::scratch_database& d)
    {
        auto s = d.settings();
        return {s.host, s.port, s.database, s.user, s.password, "varnel tests", "LATIN1"};
    }

    test_support::scratch_database db{"base/alertas.sql", "LATIN1"};
    TFDConnection erp{settings_of(db)};
    TFDConnection biblioteca{settings_of(db)};
    TDMBiblioteca modulo;
    QTemporaryDir tmp;
    fs::path programa = fs::path(tmp.path().toStdString()) / "bin";

    void SetUp() override
    {
        fs::create_directories(programa);
        runtime::set_program_folder(programa);
        erp.Open();
        biblioteca.Open();
        TConnectionManager::SetDefault(&erp);
        modulo.Conexao = &biblioteca;
        DMBiblioteca = &modulo;
        TipoBanco = 2;
        TAlertaHelper::CarregaEventos();
    }
    void TearDown() override
    {
        TAlertaHelper::LiberaEventos();
        TConnectionManager::SetDefault(nullptr);
        DMBiblioteca = nullptr;
        TipoBanco = 0;
        DadosEmpresa = {};
        EmailHostSMTP.clear();
        EmailPortaSMTP.clear();
        EmailUsuario.clear();
        EmailSenha.clear();
        TipoAutenticacaoEmail.clear();
        runtime::set_program_folder({});
    }

    std::vector<std::string> linhas_log() const
    {
        TStringList l;
        l.Text(runtime::read_text_file_1252(TLog::Instance().FileName(Now())));
        std::vector<std::string> r;
        for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
        return r;
    }
};

int conta(const std::vector<std::string>& linhas, const std::string& trecho)
{
    int n = 0;
    for (const auto& l : linhas) n += l.find(trecho) != std::string::npos;
    return n;
}

}  // namespace

// ---- Events

TEST_F(Alertas, EventListHoldsTheFourteenEventsInOrder)
{
    const struct { int codigo; const char* descricao; int modulo; const char* tipo; } esperados[] = {
        {1, "Títulos a Pagar a Vencer", 0, "DI"},
        {2, "Títulos a Pagar Vencendo", 0, "DI"},
        {3, "Títulos a Pagar Vencidos", 0, "DI"},
        {4, "Títulos a Receber a Vencer", 0, "DI"},
        {5, "Títulos a Receber Vencendo", 0, "DI"},
        {6, "Títulos a Receber Vencidos", 0, "DI"},
        {7, "Venc. Doc. Veículo", 17, "DI"},
        {8, "Venc. Doc. Motorista", 17, "DI"},
        {9, "Veículo Parado em Manutenção", 17, "DI"},
        {10, "Cotas Pendentes", 17, "DI"},
        {11, "Veículo Carregado", 17, "IM"},
        {12, "Veículo Descarregado", 17, "IM"},
        {13, "Saldo Estoque Abaixo do Mínimo Empresa Logada", 0, "DI"},
        {14, "Saldo Estoque Abaixo do Mínimo Todas Empresas", 0, "DI"},
    };
    const TEventos eventos = TAlertaHelper::Eventos();
    ASSERT_EQ(eventos.size(), std::size(esperados));
    for (std::size_t i = 0; i < eventos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(eventos[i].Codigo, esperados[i].codigo);
        EXPECT_EQ(eventos[i].Descricao, esperados[i].descricao);
        EXPECT_EQ(eventos[i].Modulo, esperados[i].modulo);
        EXPECT_EQ(eventos[i].Tipo, esperados[i].tipo);
    }

    // Loading again starts over rather than doubling the list.
    TAlertaHelper::CarregaEventos();
    EXPECT_EQ(TAlertaHelper::Eventos().size(), 14u);
}

TEST_F(Alertas, UnknownCodeGivesTheEmptyEventAndTheFirstOfTwinsWins)
{
    for (int codigo : {0, 15, -1}) {
        const TEvento e = TAlertaHelper::ObtemEvento(codigo);
        EXPECT_EQ(e.Codigo, 0);
        EXPECT_EQ(e.Modulo, 0);
        EXPECT_EQ(e.Descricao, "");
        EXPECT_EQ(e.Tipo, "");
    }
    TAlertaHelper::AdicionaEvento(7, "Outro", 3, "IM");
    EXPECT_EQ(TAlertaHelper::Eventos().size(), 15u);
    EXPECT_EQ(TAlertaHelper::ObtemEvento(7).Descricao, "Venc. Doc. Veículo");
}

TEST_F(Alertas, StartUpTracesEveryEventIntoTheDaysLog)
{
    TAlertaHelper::LiberaEventos();
    fs::remove_all(fs::path(TLog::Instance().FileName(Now())).parent_path());
    AlertasInitialization();
    EXPECT_EQ(TAlertaHelper::Eventos().size(), 14u);

    const auto linhas = linhas_log();
    EXPECT_EQ(linhas.size(), 86u);
    EXPECT_EQ(conta(linhas, "uAlertas.TAlertaHelper.CarregarEventos: Início"), 1);
    EXPECT_EQ(conta(linhas, "uAlertas.TAlertaHelper.CarregarEventos: Fim"), 1);
    EXPECT_EQ(conta(linhas, "uAlertas.TAlertaHelper.AdicionaEvento: "), 84);
    EXPECT_EQ(conta(linhas, "AdicionaEvento: Descricao: Cotas Pendentes"), 1);
    EXPECT_EQ(conta(linhas, "AdicionaEvento: Tipo: IM"), 2);

    AlertasFinalization();
    EXPECT_TRUE(TAlertaHelper::Eventos().empty());
}

TEST_F(Alertas, UnwritableLogStopsNeitherTheStartNorTheList)
{
    TAlertaHelper::LiberaEventos();
    // A file where the log folder should go: no folder can be made there.
    const fs::path logs = programa.parent_path() / "logs";
    fs::remove_all(logs);
    runtime::write_text_file_1252(logs, "");
    EXPECT_NO_THROW(AlertasInitialization());
    EXPECT_EQ(TAlertaHelper::Eventos().size(), 14u);
    // Past the start a trace that fails reaches the caller.
    EXPECT_ANY_THROW(TAlertaHelper::ObtemEvento(1));
    fs::remove(logs);
}

// ---- Dispatch

namespace {

class Envio : public Alertas {
protected:
    test_support::smtp_server smtp;

    void SetUp() override
    {
        Alertas::SetUp();
        EmailHostSMTP = smtp.host();
        EmailPortaSMTP = std::to_string(smtp.port());
        TipoAutenticacaoEmail = "0";
        db.exec(R"(
            insert into tab_parametro_sistema values (70, 'alertas@torvik.test');
            insert into tab_pessoa (cod_pessoa, nom_pessoa, cod_departamento) values
              (21, 'Usuário Um', 5), (22, 'Usuário Dois', 5), (23, 'Bloqueado', 5), (24, 'Outro', 6);
            insert into tab_usuario values
              (101, 'um@torvik.test', 'N', 21), (102, null, 'N', 22),
              (103, 'bloq@torvik.test', 'S', 23), (104, 'outro@torvik.test', 'N', 24);
            select setval('gen_alerta', 40);
        )");
    }

    std::size_t emails() const { return smtp.messages(0, 0).size(); }
    std::string proximo(int evento, int empresa, const char* alvo, int cod) const
    {
        return db.scalar("select dta_proximo from tab_alerta_evento where cod_evento = " + std::to_string(evento) +
                         " and cod_empresa = " + std::to_string(empresa) + " and ind_alvo = '" + alvo +
                         "' and cod_alvo = " + std::to_string(cod));
    }
};

}  // namespace

TEST_F(Envio, DepartmentAlertWritesScreenAlertsMailsAndMovesTheNextRun)
{
    db.exec(R"(
        insert into tab_alerta_evento values
          (3, 1, 'D', 5, 'TE', null, '2020-01-01 07:30:00'),
          (3, 2, 'D', 5, 'TE', null, '2020-01-01 07:30:00'),
          (4, 1, 'D', 5, 'TE', null, '2020-01-01 07:30:00');
    )");
    const std::string antes = db.scalar("select localtimestamp(0) - interval '1 second'");
    TAlertaHelper::EnviaAlerta(3, 1, "Existem títulos a pagar vencidos.\r\n\r\nAna - R$50,00");

    EXPECT_EQ(db.scalar("select string_agg(concat_ws('|', seq_alerta, cod_evento, des_evento, des_alerta, ind_lido,"
                        " dta_lido is null, cod_usuario, cod_modulo, dta_alerta >= '" + antes +
                        "'), ';' order by seq_alerta) from tab_alerta"),
              "41|3|Títulos a Pagar Vencidos|Existem títulos a pagar vencidos.\r\n\r\nAna - R$50,00|N|t|101|0|t;"
              "42|3|Títulos a Pagar Vencidos|Existem títulos a pagar vencidos.\r\n\r\nAna - R$50,00|N|t|102|0|t");

    // The user without an address gets the screen alert only.
    const auto mails = smtp.messages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].mail_from, "alertas@torvik.test");
    EXPECT_EQ(mails[0].rcpt_to, std::vector<std::string>{"um@torvik.test"});
    EXPECT_EQ(test_support::mail_subject(mails[0].data), "Torvik - Títulos a Pagar Vencidos");
    const std::string corpo = test_support::mail_body(mails[0].data);
    EXPECT_NE(corpo.find("Existem títulos a pagar vencidos."), std::string::npos);
    EXPECT_NE(corpo.find("Ana - R$50,00"), std::string::npos);
    EXPECT_NE(corpo.find("Você está recebendo este e-mail porque o alerta [ Títulos a Pagar Vencidos ] foi "
                         "ativado no Torvik. "),
              std::string::npos);
    EXPECT_NE(corpo.find("Caso não queira receber estes alertas contate com o administrador do sistema."),
              std::string::npos);

    // Tomorrow at the subscription's own time; the other company's and event's rows stay.
    EXPECT_EQ(db.scalar("select dta_proximo = current_date + 1 + time '07:30' and dta_ultimo >= '" + antes +
                        "' from tab_alerta_evento where cod_evento = 3 and cod_empresa = 1"),
              "t");
    EXPECT_EQ(db.scalar("select count(*) from tab_alerta_evento where dta_ultimo is null and "
                        "dta_proximo = '2020-01-01 07:30:00'"),
              "2");
    EXPECT_EQ(emails(), 1u);
}

TEST_F(Envio, DeliveryKindEventTypeAndTextDecideWhatHappens)
{
    const struct {
        const char* tipo;
        int evento;
        const char* descricao;
        int alertas, mensagens;
        bool move_proximo;
    } casos[] = {
        {"TE", 3, "Alerta", 1, 1, true},
        {"T", 3, "Alerta", 1, 0, true},
        {"E", 3, "Alerta", 0, 1, true},
        {"te", 3, "Alerta", 0, 0, true},  // letter case counts
        {"e", 3, "Alerta", 0, 0, true},
        {"TE", 3, "", 0, 0, true},        // no text: only the subscription is stamped
        {"TE", 11, "Alerta", 1, 1, false},  // raised at once: no next run
    };
    db.exec("insert into tab_alerta_evento values (3, 1, 'U', 101, null, null, '2020-01-01 07:30:00'),"
            " (11, 1, 'U', 101, null, null, '2020-01-01 07:30:00')");
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tipo << ' ' << c.evento << " '" << c.descricao << "'");
        db.exec(std::string("delete from tab_alerta; update tab_alerta_evento set dta_ultimo = null, "
                            "dta_proximo = '2020-01-01 07:30:00', ind_alerta = '") + c.tipo + "'");
        const std::size_t antes = emails();
        TAlertaHelper::EnviaAlerta(c.evento, 1, 101, "U", c.descricao);
        EXPECT_EQ(db.scalar("select count(*) from tab_alerta"), std::to_string(c.alertas));
        EXPECT_EQ(emails() - antes, static_cast<std::size_t>(c.mensagens));
        EXPECT_EQ(db.scalar("select dta_ultimo is not null from tab_alerta_evento where cod_evento = " +
                            std::to_string(c.evento)),
                  "t");
        EXPECT_EQ(proximo(c.evento, 1, "U", 101) != "2020-01-01 07:30:00", c.move_proximo);
    }
}

TEST_F(Envio, UnknownEventStampsOnlyTheLastRunAndAlertsWithoutADescription)
{
    db.exec("insert into tab_alerta_evento values (99, 1, 'U', 101, 'TE', null, '2020-01-01 07:30:00')");
    TAlertaHelper::EnviaAlerta(99, 1, "Algo");
    EXPECT_EQ(db.scalar("select concat_ws('|', cod_evento, des_evento, cod_modulo, cod_usuario) from tab_alerta"),
              "99||0|101");
    EXPECT_EQ(proximo(99, 1, "U", 101), "2020-01-01 07:30:00");
    const auto mails = smtp.messages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(Trim(test_support::mail_subject(mails[0].data)), "Torvik -");
}

TEST_F(Envio, BlockedUserOrEmptyDepartmentGetNothingAndTheSenderFallsBack)
{
    db.exec("update tab_parametro_sistema set val_parametro = '' where cod_parametro = 70;"
            "insert into tab_alerta_evento values (3, 1, 'U', 103, 'TE', null, null),"
            " (3, 1, 'D', 77, 'TE', null, null), (3, 1, 'U', 104, 'E', null, null)");
    DadosEmpresa.Email = "empresa@torvik.test";
    TAlertaHelper::EnviaAlerta(3, 1, "Alerta");
    EXPECT_EQ(db.scalar("select count(*) from tab_alerta"), "0");
    EXPECT_EQ(db.scalar("select count(*) from tab_alerta_evento where dta_ultimo is not null"), "3");
    const auto mails = smtp.messages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcpt_to, std::vector<std::string>{"outro@torvik.test"});
    EXPECT_EQ(mails[0].mail_from, "empresa@torvik.test");

    // With no sender at all nobody is mailed.
    DadosEmpresa.Email.clear();
    TAlertaHelper::EnviaAlerta(3, 1, 104, "U", "Alerta");
    EXPECT_EQ(emails(), 1u);
}

TEST_F(Envio, TextsTravelAsValuesNotAsSql)
{
    db.exec("insert into tab_alerta_evento values (3, 1, 'U', 101, 'T', null, null)");
    const std::string texto = "O'Brien deve R$10,00'); drop table tab_alerta; --";
    TAlertaHelper::EnviaAlerta(3, 1, 101, "U", texto);
    EXPECT_EQ(db.scalar("select des_alerta from tab_alerta"), texto);
    TAlertaHelper::EnviaAlerta(3, 1, 101, "U' or 'x' = 'x", "Outro");
    EXPECT_EQ(db.scalar("select count(*) from tab_alerta"), "1");
}

TEST_F(Envio, DatabaseFailureReachesTheCaller)
{
    db.exec("insert into tab_alerta_evento values (3, 1, 'U', 101, 'T', null, null); drop sequence gen_alerta");
    EXPECT_THROW(TAlertaHelper::EnviaAlerta(3, 1, "Alerta"), runtime::db::sql_error);
    // The subscription had already been stamped.
    EXPECT_EQ(db.scalar("select dta_ultimo is not null from tab_alerta_evento"), "t");
}
