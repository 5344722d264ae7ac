// EnviaEmailSimples: the library's e-mail settings, the wait with its one error box, the call
// that does not wait, and a wait inside a running event loop while other senders finish.
#include "base/TkBibl.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/uEnviaEmailThread.h"
#include "base/uFrmFilaEmail.h"
#include "runtime/dialogs.h"
#include "runtime/mail.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/erp_base_fixture.h"
#include "tests/support/mail_text.h"
#include "tests/support/smtp_server.h"

using test_support::smtp_security;

namespace {

// Points the library's global mail settings at the local machine and records dialogs instead of
// showing them. Tests add the port themselves, and TearDown clears the settings because they
// outlive the fixture.
class EmailSimples : public ErpBase {
protected:
    void SetUp() override
    {
        ErpBase::SetUp();
        ASSERT_TRUE(pasta.isValid());
        runtime::set_program_folder(pasta.path().toStdString());
        // Shrinks the program's pauses to a twentieth so that the tests run quickly; TearDown sets
        // the scale back to 1.
        runtime::set_pause_scale(0.05);
        EmailHostSMTP = "127.0.0.1";
        EmailUsuario = "alertas@local";
        EmailSenha = "s3nh4";
        TipoAutenticacaoEmail = "0";
    }
    void TearDown() override
    {
        // Senders still running may update the queue form, so they must finish before the form is
        // deleted and the settings are cleared.
        aguarda_todas();
        delete TFrmFilaEmail::FrmFilaEmail();
        EmailHostSMTP.clear();
        EmailPortaSMTP.clear();
        EmailUsuario.clear();
        EmailSenha.clear();
        TipoAutenticacaoEmail.clear();
        runtime::set_mail_ca_file({});
        runtime::set_pause_scale(1);
        runtime::set_program_folder({});
        ErpBase::TearDown();
    }

    // Waits until no sender is left, for at most 60 seconds. Events are processed on each turn
    // because work queued to this thread would otherwise never run while it waits. A failed
    // assertion leaves this helper, not the calling test.
    static void aguarda_todas()
    {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (TEnviaEmailThread::EmAndamento() > 0 && std::chrono::steady_clock::now() < limite) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(TEnviaEmailThread::EmAndamento(), 0);
    }

    // Returns the status of each queue row in order. Without a queue form there are no rows, so
    // the result is empty rather than an error. The walk leaves the dataset at its end.
    static std::vector<std::string> status_da_fila()
    {
        std::vector<std::string> out;
        if (!TFrmFilaEmail::FrmFilaEmail())
            return out;
        auto& cds = TFrmFilaEmail::FrmFilaEmail()->CDS;
        for (cds.First(); !cds.Eof(); cds.Next())
            out.push_back(cds.FieldByName("des_status").AsString());
        return out;
    }

    // Lets a short-lived server pick a port and returns its number after the server is gone, so
    // that a connection attempt there should be refused.
    static std::string porta_fechada()
    {
        test_support::smtp_server s;
        return std::to_string(s.port());
    }

    QTemporaryDir pasta;
    runtime::scripted_dialogs dialogos;
};

}  // namespace

TEST_F(EmailSimples, SendsWithTheLibrarySettingsAndShowsNothing)
{
    const struct { const char* tipo; smtp_security servidor; bool tls; } casos[] = {
        {"0", smtp_security::plain, false},
        {"1", smtp_security::implicit_tls, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        test_support::smtp_server s(c.servidor);
        // The server must be running first, since it supplies both the certificate file and the
        // port. The plain case passes an empty path, so no file from another case stays set.
        runtime::set_mail_ca_file(c.tls ? s.ca_file() : std::string());
        TipoAutenticacaoEmail = c.tipo;
        EmailPortaSMTP = std::to_string(s.port());
        EnviaEmailSimples("gerente@local", "alertas@local", "Alerta de estoque", "Item 12\r\nSaldo baixo", true);
        const auto got = s.messages(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].tls, c.tls);
        EXPECT_EQ(got[0].mail_from, "alertas@local");
        EXPECT_EQ(got[0].rcpt_to, std::vector<std::string>{"gerente@local"});
        EXPECT_EQ(got[0].auth_user, "alertas@local");
        EXPECT_EQ(got[0].auth_password, "s3nh4");
        EXPECT_EQ(test_support::mail_subject(got[0].data), "Alerta de estoque");
        // The received body has one line break more than the text passed in, because the message
        // data ends with a complete line.
        EXPECT_EQ(test_support::mail_body(got[0].data), "Item 12\r\nSaldo baixo\r\n");
        EXPECT_TRUE(status_da_fila().empty());
    }
    EXPECT_TRUE(dialogos.requests().empty());
}

TEST_F(EmailSimples, WaitingForAFailingSendShowsOneErrorAndReturns)
{
    EmailPortaSMTP = "porta";  // not a number: 465, with TLS
    EnviaEmailSimples("gerente@local", "alertas@local", "Alerta", "Texto", true);
    const auto pedidos = dialogos.requests();
    // Stops here on a wrong count, because the lines below index the first request.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caption, "Erro");
    EXPECT_EQ(pedidos[0].icon, runtime::dialog_icon::error);
    EXPECT_EQ(pedidos[0].buttons, runtime::dialog_buttons::ok);
    const std::string titulo = "Erro no processo de envio de email.\r\n";
    // rfind with start position 0 can match only at the beginning, so it serves as a prefix test.
    ASSERT_EQ(pedidos[0].text.rfind(titulo, 0), 0u) << pedidos[0].text;
    const std::string erro = pedidos[0].text.substr(titulo.size());
    EXPECT_EQ(erro.rfind("Erro ao conectar no servidor SMTP: ", 0), 0u) << erro;
    EXPECT_NE(erro.find("465"), std::string::npos) << erro;
    // The thread was released after its queue update.
    EXPECT_EQ(TEnviaEmailThread::EmAndamento(), 0);
    // The box and the queue row must carry the same error text; the box merely puts its title line
    // in front.
    EXPECT_EQ(status_da_fila(), std::vector<std::string>{erro});
}

TEST_F(EmailSimples, WithoutWaitingReturnsAtOnceAndShowsNothing)
{
    EmailPortaSMTP = porta_fechada();
    EnviaEmailSimples("gerente@local", "alertas@local", "Alerta", "Texto", false);
    // The failure is recorded after the call has returned, so the queue can be read only once the
    // sender has finished.
    aguarda_todas();
    EXPECT_TRUE(dialogos.requests().empty());
    const auto fila = status_da_fila();
    ASSERT_EQ(fila.size(), 1u);
    EXPECT_EQ(fila[0].rfind("Erro ao conectar no servidor SMTP: ", 0), 0u);
}

TEST_F(EmailSimples, WaitInsideARunningEventLoopWhileOthersFinish)
{
    test_support::smtp_server s;
    const std::string boa = std::to_string(s.port());
    const std::string fechada = porta_fechada();
    bool terminou = false;
    QEventLoop loop;
    // A timer of zero fires once the loop is running, so the waiting call below happens inside
    // loop.exec() and has to handle events nested in it.
    QTimer::singleShot(0, &loop, [&] {
        EmailPortaSMTP = boa;
        for (int i = 0; i < 3; ++i)
            EnviaEmailSimples("gerente@local", "alertas@local", "Sem espera", "Texto", false);
        // The port changes while the three earlier sends may still be under way. They must already
        // hold the old one, which the count of three received messages confirms.
        EmailPortaSMTP = fechada;
        EnviaEmailSimples("gerente@local", "alertas@local", "Com espera", "Texto", true);
        terminou = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(terminou);
    // Leaving the loop only proves that the waiting call returned; the other senders may still be
    // at work.
    aguarda_todas();
    EXPECT_EQ(s.messages(3).size(), 3u);
    EXPECT_EQ(dialogos.requests().size(), 1u);
    const auto fila = status_da_fila();
    // Four sends leave one row: the three that succeed don't stay in the queue, and the failed one
    // does.
    ASSERT_EQ(fila.size(), 1u);
    EXPECT_EQ(fila[0].rfind("Erro ao conectar no servidor SMTP: ", 0), 0u);
}
