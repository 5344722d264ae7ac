// The error e-mail and the settings dialog's test message against aiosmtpd on loopback.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/Dbi.h"
#include "integration/smtp.h"
#include "integration/uFrmConfiguracoes.h"
#include "integration/uPrincipal.h"
#include "runtime/mail.h"
#include "runtime/stringlist.h"
#include "tests/integration/program_folder_fixture.h"
#include "tests/support/mail_text.h"
#include "tests/support/smtp_server.h"

namespace {

using test_support::smtp_security;

// Sends the error e-mail and the settings dialog's test message to a local SMTP server and
// compares envelope, subject, body and error texts with what arrived. conta() puts the server's
// address and a login on the form w, EnviaEmailErro sends for a task number, and the outcome lands
// in the ListErroConfiguracaoEmail and ErroEmail slots of that number. The order of these six
// texts is part of what is checked: the whole vector is compared, and the tests pick entries by
// position, 1 for the port and 4 for the password.
const std::vector<std::string> seis_mensagens = {
    "É necessário preencher o host do servidor SMTP na configuração do e-mail.",
    "É necessário preencher a porta do servidor SMTP na configuração do e-mail.",
    "É necessário preencher o tipo de autenticação do servidor SMTP na configuração do e-mail.",
    "É necessário preencher o usuario do servidor SMTP na configuração do e-mail.",
    "É necessário preencher a senha do servidor SMTP na configuração do e-mail.",
    "É necessário preencher o campo para quem irá enviar o e-mail, na configuração do e-mail.",
};

class EmailErro : public ProgramFolderTest {
protected:
    // Both settings are made through free functions, not on w, so a value set by one test would
    // otherwise carry over into the next.
    void TearDown() override
    {
        runtime::set_mail_ca_file({});
        integration::set_hosts_tls_explicito({"smtp-mail.outlook.com", "smtp.office365.com"});
        ProgramFolderTest::TearDown();
    }
    // Fills all six settings that the check asks for, so that a test can afterwards spoil just the
    // one it is about. The port is kept as text, which is what lets a value such as "25a" be
    // tried.
    void conta(const test_support::smtp_server& s, const char* tipo)
    {
        w.HostEmail = s.host();
        w.PortaEmail = std::to_string(s.port());
        w.TipoAutenticacaoEmail = tipo;
        w.UsuarioEmail = "robo@local";
        w.SenhaEmail = "segredo";
        w.EnviarEmail = "adm@local";
    }
    TfrmPrincipal w;
};

}  // namespace

TEST_F(EmailErro, MissingSettingsAreListedInOrderAndNothingIsSent)
{
    test_support::smtp_server s;
    EXPECT_FALSE(w.EnviaEmailErro("x", 2));
    EXPECT_EQ(w.ListErroConfiguracaoEmail[2], seis_mensagens);
    EXPECT_EQ(w.ErroEmail[2], "");

    // Blanks only count as empty; the list is made anew at each check.
    conta(s, "0");
    w.PortaEmail = "   ";
    w.SenhaEmail = " ";
    EXPECT_FALSE(w.EnviaEmailErro("x", 2));
    EXPECT_EQ(w.ListErroConfiguracaoEmail[2],
              (std::vector<std::string>{seis_mensagens[1], seis_mensagens[4]}));
    EXPECT_TRUE(s.messages(0, 300).empty());

    // Another caller's outcome is its own.
    EXPECT_TRUE(w.ListErroConfiguracaoEmail[1].empty());
    TStringList l;
    // The configuration list of slot 2 is not empty, so its texts follow a heading of their own;
    // with an empty list the ErroEmail text is added instead.
    w.AdicionaFalhaEmail(l, 2);
    EXPECT_EQ(l.Text(), std::string("Não foi possível enviar o e-mail: \r\nErro na Configuracao: \r\n") +
                            seis_mensagens[1] + "\r\n" + seis_mensagens[4] + "\r\n");
}

TEST_F(EmailErro, PlainSessionReachesBothRecipientsWithTheSubjectAndTwoLines)
{
    test_support::smtp_server s;
    conta(s, "0");
    w.EnviarEmail = "a@local,b@local";
    ASSERT_TRUE(w.EnviaEmailErro("a\r\nb", 1)) << w.ErroEmail[1];
    const auto m = s.messages(1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].mail_from, "robo@local");
    EXPECT_EQ(m[0].rcpt_to, (std::vector<std::string>{"a@local", "b@local"}));
    // Type "0" still logs in; what it leaves open is TLS, which this server does not offer.
    EXPECT_EQ(m[0].auth_user, "robo@local");
    EXPECT_FALSE(m[0].tls);
    EXPECT_EQ(test_support::mail_subject(m[0].data), "Erro na Integração do Torvik com o WMS");
    EXPECT_EQ(test_support::mail_body(m[0].data), "a\r\nb\r\n");
    EXPECT_EQ(w.ErroEmail[1], "");
}

TEST_F(EmailErro, TlsByTheAuthenticationKindAndTheHost)
{
    // Type "1" speaks TLS from the first byte unless the host is on the explicit list, in which
    // case it upgrades by STARTTLS. Type "0" upgrades when the server offers it.
    const struct {
        smtp_security servidor;
        const char* tipo;
        const char* host;  // none: 127.0.0.1
        bool explicito;    // localhost taken as a STARTTLS host
    } casos[] = {
        {smtp_security::implicit_tls, "1", nullptr, false},
        {smtp_security::starttls, "1", "LOCALHOST", true},  // compared in lower case
        {smtp_security::starttls, "0", nullptr, false},     // offered, so taken
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + (c.host ? c.host : ""));
        test_support::smtp_server s(c.servidor);
        runtime::set_mail_ca_file(s.ca_file());
        // Replaced in every round, so that "localhost" from the second case is gone in the third.
        integration::set_hosts_tls_explicito(c.explicito ? std::vector<std::string>{"localhost"}
                                                         : std::vector<std::string>{});
        conta(s, c.tipo);
        // Has to follow conta(), which writes the server's own host.
        if (c.host)
            w.HostEmail = c.host;
        ASSERT_TRUE(w.EnviaEmailErro("Olá", 3)) << w.ErroEmail[3];
        const auto m = s.messages(1);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_TRUE(m[0].tls);
        EXPECT_EQ(test_support::mail_body(m[0].data), "Olá");
    }
}

TEST_F(EmailErro, FailuresGiveTheSendingErrorText)
{
    const std::string inicio = "Erro ao enviar o e-mail: \r\nMensagem de erro: ";
    {
        test_support::smtp_server s(smtp_security::implicit_tls);  // CA not trusted
        conta(s, "1");
        EXPECT_FALSE(w.EnviaEmailErro("x", 4));
        // Only the heading is fixed; the rest is the library's wording, so it just has to be
        // there.
        EXPECT_EQ(w.ErroEmail[4].rfind(inicio, 0), 0u) << w.ErroEmail[4];
        EXPECT_GT(w.ErroEmail[4].size(), inicio.size());
        EXPECT_TRUE(s.messages(0, 300).empty());
        EXPECT_TRUE(w.ListErroConfiguracaoEmail[4].empty());
    }
    // "25a" is not blank, so it passes the configuration check and fails later, at the conversion
    // to a number.
    w.PortaEmail = "25a";
    EXPECT_FALSE(w.EnviaEmailErro("x", 4));
    EXPECT_EQ(w.ErroEmail[4], inicio + "'25a' is not a valid integer value");
    TStringList l;
    w.AdicionaFalhaEmail(l, 4);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l[1], w.ErroEmail[4]);
}

TEST_F(EmailErro, TestMessageUsesTheValuesOnScreen)
{
    test_support::smtp_server s;
    TFrmConfiguracoes f;
    f.edsHostServidorSMTP->SetValue(s.host());
    f.ednPortaServidorSMTP->SetValue(s.port());
    // The user name doubles as the sender address of the message.
    f.edsUsuarioEmail->SetValue("tela@local");
    f.edsSenhaEmail->SetValue("x");
    f.edsEnviaEmail->setText("adm@local");
    f.btnTestaEmailClick();
    f.btnTestaEmailClick();
    const auto m = s.messages(2);
    ASSERT_EQ(m.size(), 2u);
    for (const auto& r : m) {
        EXPECT_EQ(r.mail_from, "tela@local");
        EXPECT_EQ(r.rcpt_to, std::vector<std::string>{"adm@local"});
        EXPECT_EQ(test_support::mail_subject(r.data), "E-mail Teste");
        EXPECT_EQ(test_support::mail_body(r.data),
                  "Teste de Envio de E-mail do Integrador do Torvik com o WMS\r\n");
    }
    EXPECT_EQ(messages(), (std::vector<std::string>{"Email enviado com sucesso!",
                                                    "Email enviado com sucesso!"}));

    f.ednPortaServidorSMTP->SetValue(1);  // nothing listens there
    // Without this the two success messages above would be counted along with the warning.
    dialogs.clear();
    f.btnTestaEmailClick();
    const auto q = dialogs.requests();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].text.rfind("Erro ao enviar o e-mail: ", 0), 0u) << q[0].text;
    EXPECT_EQ(q[0].icon, runtime::dialog_icon::warning);
}
