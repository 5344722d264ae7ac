/*
 * Checks mail composition and delivery from the outside: build_mail is judged by the raw text it
 * returns, send_mail by what a test SMTP server recorded of the session or by the mail_error
 * thrown. The helpers fill in one fixed sender and login, so a test changes just the field it is
 * about and finds the same values again on the server side. The trusted CA file is set through a
 * free function rather than per server, which is why a scope object holds it.
 */
#include "runtime/mail.h"

#include "runtime/base64.h"
#include "tests/support/mail_text.h"
#include "tests/support/smtp_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using runtime::mail_message;
using runtime::mail_security;
using runtime::mail_server;
using test_support::smtp_security;

namespace {

using test_support::mail_body;
using test_support::mail_header;

mail_message message(std::vector<std::string> to, std::string text)
{
    mail_message m;
    m.from = "robo@local";
    m.to = std::move(to);
    m.subject = "Erro na Integração do Torvik com o WMS";
    m.body = std::move(text);
    return m;
}

// Host and port are read from the running server, so s must be built first and stay alive through
// send_mail. A test that wants an anonymous session clears user afterwards.
mail_server server_of(const test_support::smtp_server& s, mail_security security)
{
    mail_server srv;
    srv.host = s.host();
    srv.port = s.port();
    srv.security = security;
    srv.user = "robo@local";
    srv.password = "segredo";
    return srv;
}

// The destructor also runs on an early ASSERT return or an exception, so a later test that counts
// on an unknown certificate does not inherit the trust. It sets an empty path, not the earlier
// value, so two scopes must not be nested.
struct ca_scope {
    explicit ca_scope(const std::string& file) { runtime::set_mail_ca_file(file); }
    ~ca_scope() { runtime::set_mail_ca_file({}); }
};

}  // namespace

TEST(SplitAddresses, SplitsOnCommasAndSemicolonsOutsideQuotes)
{
    // Outer blanks and empty pieces are dropped: " a@x ;b@y,, " splits into four pieces and leaves
    // a@x and b@y. The quoted comma splits nothing, and that entry keeps its quotes and brackets.
    // An empty list gives no entries rather than one empty one.
    const struct {
        const char* lista;
        std::vector<std::string> esperado;
    } casos[] = {
        {"a@x, b@y", {"a@x", "b@y"}},
        {" a@x ;b@y,, ", {"a@x", "b@y"}},
        {"\"Silva, Ana\" <ana@x>, b@y", {"\"Silva, Ana\" <ana@x>", "b@y"}},
        {"", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        EXPECT_EQ(runtime::split_addresses(c.lista), c.esperado);
    }
    EXPECT_EQ(runtime::bare_address("\"Silva, Ana\" <ana@x>"), "ana@x");
    EXPECT_EQ(runtime::bare_address(" b@y "), "b@y");
}

TEST(BuildMail, EncodesPortugueseTextAndKeepsBlindCopiesOutOfTheHeaders)
{
    mail_message m = message({"a@x"}, "Ação\r\nsegunda linha");
    m.bcc = {"oculto@x"};
    m.read_receipt = true;
    const std::string raw = runtime::build_mail(m);
    EXPECT_EQ(test_support::mail_subject(raw), "Erro na Integração do Torvik com o WMS");
    EXPECT_EQ(mail_header(raw, "Content-Type"), "text/plain; charset=UTF-8");
    // The accented body comes back without a closing line break, whereas the ASCII one below gains
    // a final CR LF.
    EXPECT_EQ(mail_body(raw), "Ação\r\nsegunda linha");
    EXPECT_EQ(mail_header(raw, "Disposition-Notification-To"), "robo@local");
    EXPECT_EQ(raw.find("oculto"), std::string::npos);

    // A plain ASCII body goes as it is, lone LFs made CR LF.
    const std::string simples = runtime::build_mail(message({"a@x"}, "a\nb"));
    EXPECT_EQ(mail_header(simples, "Content-Transfer-Encoding"), "7bit");
    EXPECT_EQ(mail_body(simples), "a\r\nb\r\n");
}

TEST(BuildMail, AGivenCharsetAndAnAttachment)
{
    const auto file = std::filesystem::temp_directory_path() /
                      ("varnel_anexo_" + std::to_string(::getpid()) + ".txt");
    // The length is given because the literal starts with a NUL; taken as a C string it would be
    // empty.
    runtime::write_file_bytes(file, std::string("\x00\x01zz", 4));
    mail_message m = message({"a@x"}, "Olá");
    m.charset = runtime::code_page::latin1;
    m.attachments = {file};
    const std::string raw = runtime::build_mail(m);
    // The attachment's bytes are already in raw, so the file can go before the checks and is not
    // left behind when one fails.
    std::filesystem::remove(file);
    EXPECT_NE(mail_header(raw, "Content-Type").find("multipart/mixed"), std::string::npos);
    EXPECT_NE(raw.find("charset=ISO-8859-1"), std::string::npos);
    // Shows that the text was converted before encoding: in Latin-1 Olá is the three bytes 4F 6C
    // E1, base64 T2zh, while its four UTF-8 bytes would give T2zDoQ==.
    EXPECT_NE(raw.find(runtime::base64_encode("Ol\xe1")), std::string::npos);
    EXPECT_NE(raw.find("filename=\"" + file.filename().string() + "\""), std::string::npos);
    EXPECT_NE(raw.find(runtime::base64_encode(std::string("\x00\x01zz", 4))), std::string::npos);
}

TEST(BuildMail, LineBreaksInHeaderValuesCannotAddHeaders)
{
    // Copied as they stand, the recipient and the subject would each end their header line and
    // start a new one, which the two lookups below would then find.
    mail_message m = message({"a@x\r\nBcc: intruso@x"}, "x");
    m.subject = "assunto\r\nX-Injetado: 1";
    const std::string raw = runtime::build_mail(m);
    EXPECT_EQ(mail_header(raw, "Bcc"), "");
    EXPECT_EQ(mail_header(raw, "X-Injetado"), "");
}

TEST(SendMail, PlainSessionLogsInAndReachesEveryRecipient)
{
    test_support::smtp_server s(smtp_security::plain);
    runtime::send_mail(server_of(s, mail_security::opportunistic),
                       message({"a@local", "b@local"}, "a\r\nb"));
    const auto got = s.messages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mail_from, "robo@local");
    EXPECT_EQ(got[0].rcpt_to, (std::vector<std::string>{"a@local", "b@local"}));
    EXPECT_EQ(got[0].auth_user, "robo@local");
    EXPECT_EQ(got[0].auth_password, "segredo");
    EXPECT_FALSE(got[0].tls);
    EXPECT_EQ(mail_body(got[0].data), "a\r\nb\r\n");
}

TEST(SendMail, GivesTheChosenHeloName)
{
    test_support::smtp_server s(smtp_security::plain);
    mail_server srv = server_of(s, mail_security::opportunistic);
    srv.helo_name = "Torvik3";
    runtime::send_mail(srv, message({"a@local"}, "x"));
    const auto got = s.messages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].helo, "Torvik3");
}

TEST(SendMail, TlsKindsWithATrustedCertificate)
{
    const struct {
        smtp_security servidor;
        mail_security cliente;
    } casos[] = {
        {smtp_security::starttls, mail_security::starttls},
        {smtp_security::starttls, mail_security::opportunistic},  // offered, so taken
        {smtp_security::implicit_tls, mail_security::implicit_tls},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.cliente));
        test_support::smtp_server s(c.servidor);
        // Must be set before send_mail, which checks the server's certificate against it; each
        // round drops the trust at its end.
        ca_scope ca(s.ca_file());
        runtime::send_mail(server_of(s, c.cliente), message({"a@local"}, "Olá"));
        const auto got = s.messages(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].tls);
        EXPECT_EQ(got[0].auth_password, "segredo");
        EXPECT_EQ(mail_body(got[0].data), "Olá");
    }
}

TEST(SendMail, RefusesUntrustedCertificatesAndMissingTls)
{
    {
        // No ca_scope here, so the issuer of this server's certificate is unknown to the client.
        test_support::smtp_server s(smtp_security::implicit_tls);
        EXPECT_THROW(runtime::send_mail(server_of(s, mail_security::implicit_tls),
                                        message({"a@local"}, "x")),
                     runtime::mail_error);
        EXPECT_TRUE(s.messages(0, 200).empty());
    }
    {
        // Opportunistic TLS still verifies the peer: no silent fall-back to plain text.
        test_support::smtp_server s(smtp_security::starttls);
        EXPECT_THROW(runtime::send_mail(server_of(s, mail_security::opportunistic),
                                        message({"a@local"}, "x")),
                     runtime::mail_error);
        EXPECT_TRUE(s.messages(0, 200).empty());
    }
    {
        test_support::smtp_server s(smtp_security::plain);
        // Unlike opportunistic, starttls demands encryption: a server that does not offer it is
        // refused, not used in plain text.
        EXPECT_THROW(runtime::send_mail(server_of(s, mail_security::starttls),
                                        message({"a@local"}, "x")),
                     runtime::mail_error);
        EXPECT_TRUE(s.messages(0, 200).empty());
    }
}

TEST(SendMail, UnreachableServerAndBadArgumentsThrow)
{
    int porta = 0;
    {
        // The server is gone at the end of the block, which leaves a port number where nobody
        // listens any more.
        test_support::smtp_server s;
        porta = s.port();
    }
    mail_server srv;
    srv.host = "127.0.0.1";
    srv.port = porta;
    EXPECT_THROW(runtime::send_mail(srv, message({"a@local"}, "x")), runtime::mail_error);
    srv.port = 0;
    EXPECT_THROW(runtime::send_mail(srv, message({"a@local"}, "x")), runtime::mail_error);
    srv.port = porta;
    EXPECT_THROW(runtime::send_mail(srv, message({}, "x")), runtime::mail_error);
}

TEST(SendMail, FailuresTellWhetherASessionWasOpened)
{
    auto stage_of = [](const mail_server& srv, const mail_message& m) {
        try {
            runtime::send_mail(srv, m);
        } catch (const runtime::mail_error& e) {
            return e.stage();
        }
        // ADD_FAILURE records the failure without leaving the lambda, so a value must still be
        // returned. Two cases below expect sending as well; without this line a send that went
        // through would pass for them.
        ADD_FAILURE() << "no failure";
        return runtime::mail_stage::sending;
    };
    int porta = 0;
    {
        test_support::smtp_server s;
        porta = s.port();
    }
    mail_server fechado;
    fechado.host = "127.0.0.1";
    fechado.port = porta;
    EXPECT_EQ(stage_of(fechado, message({"a@local"}, "x")), runtime::mail_stage::connecting);

    // With implicit TLS the handshake precedes any SMTP exchange, and with no CA set it fails
    // there, before a session exists.
    test_support::smtp_server tls(smtp_security::implicit_tls);
    EXPECT_EQ(stage_of(server_of(tls, mail_security::implicit_tls), message({"a@local"}, "x")),
              runtime::mail_stage::connecting);

    // The server wants a login before the envelope: the session stood, the message was refused.
    test_support::smtp_server exige(smtp_security::plain, true);
    mail_server anonimo = server_of(exige, mail_security::opportunistic);
    anonimo.user.clear();
    EXPECT_EQ(stage_of(anonimo, message({"a@local"}, "x")), runtime::mail_stage::sending);

    mail_message anexo_sumido = message({"a@local"}, "x");
    anexo_sumido.attachments = {"/nonexistent/varnel/anexo.pdf"};
    EXPECT_EQ(stage_of(server_of(exige, mail_security::opportunistic), anexo_sumido),
              runtime::mail_stage::sending);
}
