/*
 * Covers the alert helper against a test database and a local SMTP server: the event list, its
 * tracing into the log, the dispatch of an alert and the wording of the texts. Alertas is the
 * common fixture; Envio adds mail settings and users for dispatch, and Textos adds business rows
 * dated relative to the server's current day. Dispatch goes from subscription to target users,
 * then to a row in tab_alerta, a mail or both, and the tests check tables and received messages
 * afterwards. The event list and mail settings are globals, so the fixtures fill them before a
 * test and clear them after it.
 */
#include "base/uAlertas.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TkBibl.h"
#include "base/logger.h"
#include "runtime/datetime.h"
#include "runtime/dialogs.h"
#include "runtime/db/error.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"
#include "runtime/text.h"
#include "tests/support/mail_text.h"
#include "tests/support/erp_base_fixture.h"
#include "tests/support/smtp_server.h"

namespace fs = std::filesystem;

namespace {

class Alertas : public ErpBase {
protected:
    Alertas() : ErpBase("base/alertas.sql") {}

    QTemporaryDir tmp;
    fs::path programa = fs::path(tmp.path().toStdString()) / "bin";

    void SetUp() override
    {
        fs::create_directories(programa);
        // Loading the events writes trace lines, so the program folder that decides the log's
        // place has to be set before CarregaEventos runs. TearDown frees the list while the
        // temporary folder is still in force and resets the folder last.
        runtime::set_program_folder(programa);
        ErpBase::SetUp();
        TAlertaHelper::CarregaEventos();
    }
    void TearDown() override
    {
        TAlertaHelper::LiberaEventos();
        ErpBase::TearDown();
        // These are process-wide settings that Envio points at its own server; clearing them keeps
        // the next test from mailing to a server that has gone.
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

// Counts lines, not occurrences: the comparison adds 0 or 1, so a line holding trecho twice still
// counts once.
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
    // Codes run from 1 without gaps, so entry i holds code i + 1. Tipo matters beyond display: in
    // the dispatch tests a DI event gets a new next run while event 11, of type IM, keeps its old
    // one.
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
    // 0 and -1 lie below the codes and 15 just above them. The empty event also has code 0, so a
    // caller can tell an unknown code by Codigo being 0.
    for (int codigo : {0, 15, -1}) {
        const TEvento e = TAlertaHelper::ObtemEvento(codigo);
        EXPECT_EQ(e.Codigo, 0);
        EXPECT_EQ(e.Modulo, 0);
        EXPECT_EQ(e.Descricao, "");
        EXPECT_EQ(e.Tipo, "");
    }
    // Adding does not check for a code already taken; the list grows to 15 and the lookup stops at
    // the earlier entry, so the old description still comes back.
    TAlertaHelper::AdicionaEvento(7, "Outro", 3, "IM");
    EXPECT_EQ(TAlertaHelper::Eventos().size(), 15u);
    EXPECT_EQ(TAlertaHelper::ObtemEvento(7).Descricao, "Venc. Doc. Veículo");
}

TEST_F(Alertas, StartUpTracesEveryEventIntoTheDaysLog)
{
    TAlertaHelper::LiberaEventos();
    // SetUp has already loaded and traced the list once. Both the list and its log are thrown away
    // so that the counts below belong to AlertasInitialization alone.
    fs::remove_all(fs::path(TLog::Instance().FileName(Now())).parent_path());
    AlertasInitialization();
    EXPECT_EQ(TAlertaHelper::Eventos().size(), 14u);

    const auto linhas = linhas_log();
    // Fourteen events with six trace lines apiece make 84, and the start and end lines bring it to
    // 86; a new event or a new traced field changes these numbers.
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
        // Parameter 70 is the sender address seen in the mails. Department 5 covers three
        // situations: user 101 can be mailed, 102 has no address and 103 is blocked by 'S'; 104
        // sits in department 6. Setting gen_alerta to 40 makes the next number 41, so the tests
        // can name the alert numbers.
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

// Of the old next run, 2020-01-01 07:30, just the time of day survives: the new one is tomorrow at
// 07:30, however many days were missed.
TEST_F(Envio, DepartmentAlertWritesScreenAlertsMailsAndMovesTheNextRun)
{
    db.exec(R"(
        insert into tab_alerta_evento values
          (3, 1, 'D', 5, 'TE', null, '2020-01-01 07:30:00'),
          (3, 2, 'D', 5, 'TE', null, '2020-01-01 07:30:00'),
          (4, 1, 'D', 5, 'TE', null, '2020-01-01 07:30:00');
    )");
    // localtimestamp(0) rounds to a whole second and may land in the future: 10:00:00.7 becomes
    // 10:00:01. Taking a second off gives 10:00:00, so stamps made after this point compare as not
    // earlier.
    const std::string antes = db.scalar("select localtimestamp(0) - interval '1 second'");
    // This overload goes by event and company and handles the subscriptions it finds; the one with
    // a target code and kind handles a single target.
    TAlertaHelper::EnviaAlerta(3, 1, "Existem títulos a pagar vencidos.\r\n\r\nAna - R$50,00");

    // Department 5 has three members but the blocked 103 gets no row, leaving 41 and 42. Fields
    // are joined in one string so a single comparison covers rows, values and order.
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
    // The sender thread writes its messages in Latin-1.
    EXPECT_EQ(runtime::latin1_to_utf8(test_support::mail_subject(mails[0].data)), "Torvik - Títulos a Pagar Vencidos");
    const std::string corpo = runtime::latin1_to_utf8(test_support::mail_body(mails[0].data));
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
    // T asks for the screen alert and E for the mail, found by letter, so TE gives both. An
    // unrecognised kind such as te sends nothing yet still moves the next run. Event 11 delivers
    // like the rest but its next run stays.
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
    // 99 is not in the event list, so the lookup yields the empty event: module 0, no description,
    // and no type that would move the next run. The alert keeps the code asked for, 99, not the
    // empty event's 0.
    db.exec("insert into tab_alerta_evento values (99, 1, 'U', 101, 'TE', null, '2020-01-01 07:30:00')");
    TAlertaHelper::EnviaAlerta(99, 1, "Algo");
    // concat_ws leaves nulls out along with their separator, so the two bars in 99||0 show that
    // des_evento is an empty string, not null.
    EXPECT_EQ(db.scalar("select concat_ws('|', cod_evento, des_evento, cod_modulo, cod_usuario) from tab_alerta"),
              "99||0|101");
    EXPECT_EQ(proximo(99, 1, "U", 101), "2020-01-01 07:30:00");
    const auto mails = smtp.messages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(Trim(test_support::mail_subject(mails[0].data)), "Torvik -");
}

TEST_F(Envio, BlockedUserOrEmptyDepartmentGetNothingAndTheSenderFallsBack)
{
    // Three subscriptions of which one can deliver: 103 is blocked, department 77 has no members
    // and 104 is valid for mail. All three are stamped all the same. The emptied parameter 70
    // makes the company's address the sender.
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

TEST_F(Envio, FailedMailIsShownAndTheNextRecipientGoesOn)
{
    // Has to exist before the sends: it records the error dialogs that a failed mail brings up, so
    // the test can count them instead of waiting for a user.
    runtime::scripted_dialogs dialogos;
    db.exec("update tab_usuario set nom_email = 'dois@torvik.test' where cod_usuario = 102;"
            "insert into tab_alerta_evento values (3, 1, 'D', 5, 'TE', null, null)");
    EmailPortaSMTP = "1";  // nothing listens there
    TAlertaHelper::EnviaAlerta(3, 1, "Alerta");
    EXPECT_EQ(db.scalar("select string_agg(cod_usuario::text, ',' order by seq_alerta) from tab_alerta"), "101,102");
    const auto pedidos = dialogos.requests();
    // Users 101 and 102 fail once each, hence two dialogs. The rfind from position 0 below is a
    // prefix test, which leaves the error detail after the heading free to vary.
    ASSERT_EQ(pedidos.size(), 2u);
    for (const auto& p : pedidos)
        EXPECT_EQ(p.text.rfind("Erro no processo de envio de email.\r\n", 0), 0u) << p.text;
}

TEST_F(Envio, TextsTravelAsValuesNotAsSql)
{
    db.exec("insert into tab_alerta_evento values (3, 1, 'U', 101, 'T', null, null)");
    // The quote, bracket and semicolon would close a literal and start a second statement if the
    // text were pasted into the insert. Passed as a value it comes back from the table unchanged.
    const std::string texto = "O'Brien deve R$10,00'); drop table tab_alerta; --";
    TAlertaHelper::EnviaAlerta(3, 1, 101, "U", texto);
    EXPECT_EQ(db.scalar("select des_alerta from tab_alerta"), texto);
    // Pasted into the query, this target kind would make the condition true for the existing
    // subscription. As a value it equals no ind_alvo, so the alert count stays at 1.
    TAlertaHelper::EnviaAlerta(3, 1, 101, "U' or 'x' = 'x", "Outro");
    EXPECT_EQ(db.scalar("select count(*) from tab_alerta"), "1");
}

TEST_F(Envio, DatabaseFailureReachesTheCaller)
{
    // Without gen_alerta the numbering of the new alert fails. The stamp checked below is written
    // before that step and is not undone by the failure, so dta_ultimo alone does not prove that
    // an alert was written.
    db.exec("insert into tab_alerta_evento values (3, 1, 'U', 101, 'T', null, null); drop sequence gen_alerta");
    EXPECT_THROW(TAlertaHelper::EnviaAlerta(3, 1, "Alerta"), runtime::db::sql_error);
    // The subscription had already been stamped.
    EXPECT_EQ(db.scalar("select dta_ultimo is not null from tab_alerta_evento"), "t");
}

// ---- Alert texts

namespace {

class Textos : public Alertas {
protected:
    TDateTime hoje = 0;

    void SetUp() override
    {
        Alertas::SetUp();
        // The rows below are dated by current_date on the server, so the expected dates start from
        // the server's day too, not from the local clock.
        hoje = ObtemDataServidor(false);
        // Rows sit on either side of the limits in tab_parametro_empresa. With 147 at 3 days, P-1
        // in two days counts and P-2 in four does not; with 149 at 5, papers due in five days
        // count and those due in six do not; with 151 at 7, order 6 at seven days counts and order
        // 3 at three does not. Others fail on one trait: P-5 is overdue but has state P, Gil is
        // inactive, Hugo is no driver. Changing a day or state here changes the texts expected
        // below.
        db.exec(R"(
            insert into tab_empresa values (1, 'Transportes Alfa', 'S'), (2, 'Beta Logística', 'S'),
              (3, 'Gama Inativa', 'N');
            insert into tab_centro_custo values (10, 1), (20, 2);
            insert into tab_parametro_empresa values (147, 1, '3'), (148, 1, '3'), (149, 1, '5'),
              (151, 1, '7'), (147, 2, '3');

            insert into tab_pessoa (cod_pessoa, nom_pessoa) values
              (1, 'Ana Souza'), (2, 'Bruno Lima'), (3, 'Carla Dias');
            insert into tab_titulo_pagar values
              (1, 1, 'P-1', 1234.50, 1, 'A', current_date + 2),
              (2, 1, 'P-2', 10, 1, 'A', current_date + 4),
              (3, 1, 'P-3', 99.90, 2, 'A', current_date),
              (4, 1, 'P-4', 50, 1, 'A', current_date - 1),
              (5, 1, 'P-5', 70, 2, 'P', current_date - 3),
              (6, 2, 'P-6', 80, 1, 'A', current_date - 1),
              (7, 1, 'P-7', 5, 2, 'A', current_date + 1);
            insert into tab_titulo_receber values
              (1, 1, 'R-1', 1000, 3, 'A', current_date + 3),
              (2, 1, 'R-2', 20, 3, 'A', current_date),
              (3, 1, 'R-3', 30, 3, 'A', current_date - 10),
              (4, 1, 'R-4', 40, 3, 'B', current_date - 10);

            insert into tab_tr_modelo_veiculo values (1, 'FH 540'), (2, 'Actros');
            insert into tab_tr_marca_veiculo values (1, 'Volvo'), (2, 'Mercedes-Benz');
            insert into tab_tipo_documento values (1, 'IPVA'), (2, 'Licenciamento'), (3, 'Seguro');
            insert into tab_tr_veiculo values (1, 'ABC1D23', 10, 1, 1, 'AT'), (2, 'XYZ9K88', 10, 2, 2, 'AT'),
              (3, 'VEN0D00', 10, 1, 1, 'VE'), (4, 'OUT2E22', 20, 1, 1, 'AT');
            insert into tab_tr_documento_veiculo values
              (1, 1, 1, current_date + 3), (2, 1, 2, current_date), (3, 1, 3, current_date - 2),
              (4, 1, 1, current_date + 6), (5, 2, 3, current_date + 5), (6, 3, 1, current_date - 1),
              (7, 4, 1, current_date);

            insert into tab_pessoa (cod_pessoa, nom_pessoa, num_cnpj_cpf, cod_centro_custo, ind_motorista,
                                    ind_pessoa_ativa, dta_validade_cnh, dta_validade_mopp, dta_validade_aso,
                                    dta_validade_paz, dta_validade_n20, dta_validade_cap) values
              (11, 'Diego Motorista', '111.111.111-11', 10, 'S', 'S', current_date + 10, null,
               current_date - 1, null, null, null),
              (12, 'Eva Motorista', '222.222.222-22', 10, 'S', 'S', current_date + 3, null, null,
               current_date + 6, current_date - 30, current_date + 5),
              (13, 'Fábio Outra Empresa', '333.333.333-33', 20, 'S', 'S', current_date - 1, null, null,
               null, null, null),
              (14, 'Gil Inativo', '444.444.444-44', 10, 'S', 'N', current_date - 1, null, null, null, null, null),
              (15, 'Hugo Ajudante', '555.555.555-55', 10, 'N', 'S', current_date - 1, null, null, null, null,
               null);

            insert into tab_tr_os_veiculo values
              (1, 1, 1, 'P', current_date - 10), (2, 1, 1, 'A', current_date - 8), (3, 2, 1, 'P', current_date - 3),
              (4, 2, 1, 'F', current_date - 20), (5, 2, 2, 'P', current_date - 20), (6, 2, 1, 'A', current_date - 7);

            insert into tab_item values (500, 'Soja em grão'), (501, 'Milho');
            insert into tab_tr_contrato_frete values (1, 'CT-10', 1, 3), (2, 'CT-20', 1, 2), (3, 'CT-30', 2, 1);
            insert into tab_tr_item_contrato values (1, 1, 500), (2, 2, 501), (3, 3, 500);
            insert into tab_tr_cota_contrato values
              (1, 1, 1, 1000, current_date - 5, current_date + 5),
              (2, 1, 2, 100, current_date - 5, current_date + 5),
              (3, 2, 1, 50, current_date, current_date + 10),
              (4, 1, 3, 20, current_date - 5, current_date + 6),
              (5, 3, 1, 10, current_date, current_date);
            insert into tab_tr_carregamento_cota values
              (1, 1, 300, 'F'), (2, 1, 200, 'A'), (3, 2, 100, 'F'), (4, 4, 12, 'F');

            insert into tab_almoxarifado values (1, 'Depósito Central'), (2, 'Pátio');
            insert into tab_tipo_movimento_estoque values (1, 'E'), (2, 'S');
            insert into tab_item_empresa values (500, 1, 8), (501, 1, 1), (500, 2, 100), (501, 3, 100);
            insert into tab_movimento_estoque values
              (1, 1, 500, 1, 1, 10, localtimestamp - interval '2 days'),
              (2, 1, 500, 1, 2, 4.5, localtimestamp - interval '1 day'),
              (3, 1, 501, 1, 1, 5, localtimestamp - interval '1 day'),
              (4, 1, 500, 2, 1, 1, localtimestamp - interval '40 days'),
              (5, 2, 500, 2, 1, 20, localtimestamp - interval '3 days'),
              (6, 3, 501, 1, 1, 1, localtimestamp - interval '1 day');
        )");
    }

    // TDateTime counts in days, so adding an integer moves whole days: D(-1) is yesterday.
    std::string D(int dias) const { return DateToStr(hoje + dias); }
};

}  // namespace

TEST_F(Textos, EachEventGivesItsHeaderAndLines)
{
    // Item 500 has 10 in and 4.5 out at the first warehouse, 5.5 in all, which the text shows as
    // 5, below the minimum of 8. Item 501 holds 5 against a minimum of 1 and is left out. Events
    // 13 and 14 share this block.
    const std::string estoque_1 = "\r\nEmpresa: 1 - Transportes Alfa"
                                  "\r\n  500 - Soja em grão - Depósito Central - Saldo Atual: 5 - Estoque Mínimo: 8\r\n";
    // For event 10, CT-10 has a quota of 1000 with a finished load of 300, while the load of 200
    // in state A is not counted, so 700 remain; the quota of 100 with 100 finished drops out. A
    // vehicle's documents go by date, a driver's by kind: Eva's CNH, due in three days, precedes
    // her N20, thirty days overdue. Event 13 covers the company passed in and 14 the active
    // companies. Events 11, 12 and the unknown 99 have no text.
    const struct { int evento, empresa; std::string esperado; } casos[] = {
        {1, 1, "Existem títulos a pagar com vencimento nos próximos dias.\r\n"
               "\r\nAna Souza - " + D(2) + " - R$1.234,50 - N° P-1"
               "\r\nBruno Lima - " + D(1) + " - R$5,00 - N° P-7"},
        {2, 1, "Existem títulos a pagar com vencimento hoje.\r\n"
               "\r\nBruno Lima - " + D(0) + " - R$99,90 - N° P-3"},
        {3, 1, "Existem títulos a pagar vencidos.\r\n"
               "\r\nAna Souza - " + D(-1) + " - R$50,00 - N° P-4"},
        {4, 1, "Existem títulos a receber com vencimento nos próximos dias.\r\n"
               "\r\nCarla Dias - " + D(3) + " - R$1.000,00 - N° R-1"},
        {5, 1, "Existem títulos a receber com vencimento hoje.\r\n"
               "\r\nCarla Dias - " + D(0) + " - R$20,00 - N° R-2"},
        {6, 1, "Existem títulos a receber vencidos.\r\n"
               "\r\nCarla Dias - " + D(-10) + " - R$30,00 - N° R-3"},
        {7, 1, "Existem veículos com documentos vencidos ou a vencer."
               "\r\r\nABC1D23 - FH 540 Volvo"
               "\r\n  " + D(-2) + " - Seguro - Vencido a 2 Dia(s)"
               "\r\n  " + D(0) + " - Licenciamento - Vende Hoje"
               "\r\n  " + D(3) + " - IPVA - Vence em 3 Dia(s)"
               "\r\r\nXYZ9K88 - Actros Mercedes-Benz"
               "\r\n  " + D(5) + " - Seguro - Vence em 5 Dia(s)"},
        {8, 1, "Existem motoristas com documentos vencidos ou a vencer.\r\n"
               "\r\nDiego Motorista - CPF 111.111.111-11\r\n" + D(-1) + " - ASO\r\n"
               "\r\nEva Motorista - CPF 222.222.222-22\r\n" + D(3) + " - CNH\r\n" + D(-30) +
               " - Certificado N20\r\n" + D(5) + " - Certificado de Capacitação\r\n"},
        {9, 1, "Existem veículos parados em manutenção."
               "\r\r\nABC1D23 - FH 540 Volvo"
               "\r\nO.S 1 - Início " + D(-10) + " - 10 Dias(s) - Pendente"
               "\r\nO.S 2 - Início " + D(-8) + " - 8 Dias(s) - Em Andamento"
               "\r\r\nXYZ9K88 - Actros Mercedes-Benz"
               "\r\nO.S 6 - Início " + D(-7) + " - 7 Dias(s) - Em Andamento"},
        {10, 1, "Existem cotas não finalizadas."
                "\r\r\nContrato N° CT-10 - Tomador Carla Dias"
                "\r\n" + D(-5) + " a " + D(5) + " - Total 1.000,00 - Finalizado 300,00 - Restante 700,00 - Soja em grão"
                "\r\n" + D(-5) + " a " + D(6) + " - Total 20,00 - Finalizado 12,00 - Restante 8,00 - Soja em grão"
                "\r\r\nContrato N° CT-20 - Tomador Bruno Lima"
                "\r\n" + D(0) + " a " + D(10) + " - Total 50,00 - Finalizado 0,00 - Restante 50,00 - Milho"},
        {11, 1, ""},
        {12, 1, ""},
        {13, 1, "Existem itens com estoque abaixo do mínimo.\r\n" + estoque_1},
        {14, 1, "Existem itens com estoque abaixo do mínimo.\r\n" + estoque_1 +
                "\r\nEmpresa: 2 - Beta Logística"
                "\r\n  500 - Soja em grão - Pátio - Saldo Atual: 20 - Estoque Mínimo: 100\r\n"},
        {13, 2, "Existem itens com estoque abaixo do mínimo.\r\n"
                "\r\nEmpresa: 2 - Beta Logística"
                "\r\n  500 - Soja em grão - Pátio - Saldo Atual: 20 - Estoque Mínimo: 100\r\n"},
        {99, 1, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "evento " << c.evento << " empresa " << c.empresa);
        EXPECT_EQ(TAlertaHelper::ObtemAlerta(c.evento, c.empresa), c.esperado);
    }
}

TEST_F(Textos, NothingQualifyingGivesTheNoneSentence)
{
    // Company 2 has one open bill to pay, P-6, overdue since yesterday, so it serves for the
    // coming and due-today cases, while the overdue case needs company 9, which has no rows.
    // TituloReceberVencer is not in the table: parameter 148 is not set for company 2, and without
    // it the routine gives an empty text.
    const struct { std::string (*rotina)(int); int empresa; const char* esperado; } casos[] = {
        {TAlertaHelper::TituloPagarVencer, 2, "Não há títulos a pagar com vencimento nos próximos dias."},
        {TAlertaHelper::TituloPagarVencendo, 2, "Não há títulos a pagar com vencimento hoje."},
        {TAlertaHelper::TituloPagarVencido, 9, "Não há títulos a pagar vencidos."},
        {TAlertaHelper::TituloReceberVencendo, 2, "Não há títulos a receber com vencimento hoje."},
        {TAlertaHelper::TituloReceberVencido, 2, "Não há títulos a receber vencidos."},
        {TAlertaHelper::VencimentoDocumentoVeiculo, 9, "Não há veículos com documentos vencidos ou a vencer."},
        {TAlertaHelper::VencimentoDocumentoMotorista, 9, "Não há motoristas com documentos vencidos ou a vencer."},
        {TAlertaHelper::VeiculoParadoManutencao, 9, "Não há veículos parados em manutenção."},
        {TAlertaHelper::CotasPendentes, 9, "Não há cotas não finalizadas."},
        {TAlertaHelper::SaldoMenorMinimo, 3, ""},  // inactive company; this alert has no none sentence
        {TAlertaHelper::SaldoMenorMinimo, 9, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.esperado << " / " << c.empresa);
        EXPECT_EQ(c.rotina(c.empresa), c.esperado);
    }
}

// Drivers belong to a company through their cost centre: centre 20 leads to company 2 and so to
// Fábio. The rows above give company 2 no parameter 149, yet his expired licence is listed.
TEST_F(Textos, DriversListOnlyTheCompanysOwn)
{
    // Company 2 sees its own driver, never company 1's names and tax numbers, and the reverse.
    EXPECT_EQ(TAlertaHelper::VencimentoDocumentoMotorista(2),
              "Existem motoristas com documentos vencidos ou a vencer.\r\n"
              "\r\nFábio Outra Empresa - CPF 333.333.333-33\r\n" + D(-1) + " - CNH\r\n");
    EXPECT_EQ(TAlertaHelper::VencimentoDocumentoMotorista(1).find("333.333.333-33"), std::string::npos);
}

TEST_F(Textos, BillsDueSoonRunNoQueryWithoutTheirParameter)
{
    // With both tables gone a query would throw, so an empty result shows that the routine
    // returned before it. Zero, text that is no number, a negative and a missing parameter all
    // count as no lead time.
    db.exec("drop table tab_titulo_pagar; drop table tab_titulo_receber;"
            "insert into tab_parametro_empresa values (147, 4, '0'), (148, 4, 'três'), (147, 5, '-2')");
    for (int empresa : {4, 5, 9}) {
        SCOPED_TRACE(empresa);
        EXPECT_EQ(TAlertaHelper::TituloPagarVencer(empresa), "");
        EXPECT_EQ(TAlertaHelper::TituloReceberVencer(empresa), "");
    }
    // With a parameter the query runs, and its failure reaches the caller.
    EXPECT_THROW(TAlertaHelper::TituloPagarVencer(1), runtime::db::sql_error);
    EXPECT_THROW(TAlertaHelper::ObtemAlerta(3, 1), runtime::db::sql_error);
}

TEST_F(Textos, QuotaMinimumComesFromItsParameterInTheProgramsFormat)
{
    // The value is read with a decimal comma, 10,5 being ten and a half. Remainders of 700 and 50
    // pass, while the 8 left on CT-10 falls under it.
    db.exec("insert into tab_parametro_empresa values (150, 1, '10,5')");
    const std::string texto = TAlertaHelper::CotasPendentes(1);
    EXPECT_NE(texto.find("Restante 700,00"), std::string::npos);
    EXPECT_NE(texto.find("Restante 50,00"), std::string::npos);
    EXPECT_EQ(texto.find("Restante 8,00"), std::string::npos);

    // A value that is no number acts as no minimum, so the remainder of 8 is listed again.
    db.exec("update tab_parametro_empresa set val_parametro = 'x' where cod_parametro = 150");
    EXPECT_NE(TAlertaHelper::CotasPendentes(1).find("Restante 8,00"), std::string::npos);
}

TEST_F(Textos, TextRoutinesTraceTheirSteps)
{
    // SetUp traced into the same log, so lines are found by content rather than position.
    // Antecedencia 3 is parameter 147 of company 1, and the record count of 2 is P-1 and P-7.
    TAlertaHelper::ObtemAlerta(1, 1);
    const auto linhas = linhas_log();
    EXPECT_EQ(conta(linhas, "TAlertaHelper.ObtemAlerta: Evento.Codigo: 1"), 1);
    EXPECT_EQ(conta(linhas, "TAlertaHelper.TituloPagarVencer: Antecedencia: 3"), 1);
    EXPECT_EQ(conta(linhas, "TAlertaHelper.TituloPagarVencer: QueryRecordCount: 2"), 1);
    EXPECT_EQ(conta(linhas, "TAlertaHelper.TituloPagarVencer: Fim"), 1);
    EXPECT_EQ(conta(linhas, "TAlertaHelper.ObtemAlerta: Fim"), 1);
}
