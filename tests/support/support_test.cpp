// The test helpers against the real servers: scratch databases on the test cluster, and mail
// sent with libcurl to each kind of SMTP server.
#include "tests/support/scratch_database.h"
#include "tests/support/smtp_server.h"
#include "tests/support/test_environment.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using test_support::error_without;
using test_support::scratch_database;
using test_support::smtp_security;
using test_support::smtp_server;

namespace {

// The tests fill this by position, so a new or moved field changes the meaning of their brace
// lists.
struct mail_options {
    std::string url;
    std::string ca_file;
    long use_ssl = CURLUSESSL_NONE;
    std::string user, password;
    std::string resolve;  // "name:port:127.0.0.1"
};

// The literal is split after \xe7 because a hex escape takes every hex digit that follows, and the
// letter a is one.
const std::string payload =
    "From: <erp@torvik.com.br>\r\n"
    "To: <adm@torvik.com.br>\r\n"
    "Subject: Teste\r\n"
    "\r\n"
    "Integra\xe7\xe3o parada\r\n"
    ".linha que come\xe7" "a com ponto\r\n";

// The read callback of libcurl: it copies at most size * n bytes and cuts them off the view behind
// user. With the view used up it returns 0, which tells libcurl that the message is complete.
size_t read_payload(char* buf, size_t size, size_t n, void* user)
{
    auto* rest = static_cast<std::string_view*>(user);
    const size_t len = std::min(size * n, rest->size());
    std::memcpy(buf, rest->data(), len);
    rest->remove_prefix(len);
    return len;
}

// Sends the payload once on a fresh handle and returns libcurl's code, so that callers can also
// expect a certain failure.
CURLcode send_mail(const mail_options& o)
{
    CURL* curl = curl_easy_init();
    // A view of its own for each call, since read_payload consumes it; it has to live until
    // curl_easy_perform returns.
    std::string_view rest = payload;
    curl_slist* rcpt = curl_slist_append(nullptr, "<adm@torvik.com.br>");
    curl_slist* resolve = o.resolve.empty() ? nullptr : curl_slist_append(nullptr, o.resolve.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, o.url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<erp@torvik.com.br>");
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_payload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &rest);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going
    // on in clear text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, o.use_ssl);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate carry the host name of the URL.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A server that hangs fails the test after 20 seconds instead of blocking the run.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // With no file named, libcurl keeps its default CA store, which the certificate test relies
    // on.
    if (!o.ca_file.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, o.ca_file.c_str());
    // Answers the name from the list without DNS, so the tests can use host names that do not
    // exist.
    if (resolve)
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    if (!o.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, o.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, o.password.c_str());
    }
    const CURLcode rc = curl_easy_perform(curl);
    // libcurl does not copy lists given as options, so they are freed after the transfer. A null
    // resolve list is accepted here.
    curl_slist_free_all(rcpt);
    curl_slist_free_all(resolve);
    curl_easy_cleanup(curl);
    return rc;
}

std::string url(const char* scheme, const smtp_server& s)
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(s.port());
}

}  // namespace

TEST(SmtpServer, ReceivesMailOnEachKindOfServer)
{
    const struct {
        smtp_security security;
        const char* scheme;
        long use_ssl;
        bool tls;
    } cases[] = {
        {smtp_security::plain, "smtp", CURLUSESSL_NONE, false},
        {smtp_security::starttls, "smtp", CURLUSESSL_ALL, true},
        {smtp_security::implicit_tls, "smtps", CURLUSESSL_NONE, true},
    };
    for (const auto& c : cases) {
        // Plain and STARTTLS share the scheme smtp; the number added tells their traces apart.
        SCOPED_TRACE(c.scheme + std::to_string(c.use_ssl));
        smtp_server server(c.security, true);
        ASSERT_EQ(send_mail({url(c.scheme, server), server.ca_file(), c.use_ssl, "usuario", "s3gr3do", ""}),
                  CURLE_OK);
        const auto mails = server.messages(1);
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].mail_from, "erp@torvik.com.br");
        EXPECT_EQ(mails[0].rcpt_to, std::vector<std::string>{"adm@torvik.com.br"});
        EXPECT_EQ(mails[0].data, payload);  // 8-bit bytes and the leading dot come back as sent
        EXPECT_EQ(mails[0].auth_user, "usuario");
        EXPECT_EQ(mails[0].auth_password, "s3gr3do");
        EXPECT_EQ(mails[0].tls, c.tls);
    }
}

TEST(SmtpServer, CountsMessagesAndNeedsNoLoginUnlessAsked)
{
    smtp_server server;
    // Each call opens its own connection, so this also shows the server taking one client after
    // another.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(send_mail({url("smtp", server), "", CURLUSESSL_NONE, "", "", ""}), CURLE_OK);
    const auto mails = server.messages(3);
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[2].auth_user, "");
    EXPECT_FALSE(mails[2].tls);
    // Asking for more than arrived gives what there is after the wait.
    EXPECT_EQ(server.messages(4, 100).size(), 3u);

    // The same mail without a login, now to a server that demands one: the client must see an
    // error and nothing may be stored.
    smtp_server strict(smtp_security::plain, true);
    EXPECT_NE(send_mail({url("smtp", strict), "", CURLUSESSL_NONE, "", "", ""}), CURLE_OK);
    EXPECT_TRUE(strict.messages(1, 100).empty());
}

TEST(SmtpServer, TheCertificateIsCheckedAgainstTheCaAndTheHost)
{
    smtp_server server(smtp_security::implicit_tls);
    const std::string port = std::to_string(server.port());
    // Without the test CA the system's store does not know the server.
    EXPECT_EQ(send_mail({url("smtps", server), "", CURLUSESSL_NONE, "", "", ""}),
              CURLE_PEER_FAILED_VERIFICATION);
    // Another name for the same address does not match the certificate.
    EXPECT_EQ(send_mail({"smtps://correio.invalid:" + port, server.ca_file(), CURLUSESSL_NONE, "", "",
                         "correio.invalid:" + port + ":127.0.0.1"}),
              CURLE_PEER_FAILED_VERIFICATION);
    // The same redirection with a name the certificate does hold. It succeeds, so the failure
    // above came from the name and not from the redirection.
    EXPECT_EQ(send_mail({"smtps://localhost:" + port, server.ca_file(), CURLUSESSL_NONE, "", "",
                         "localhost:" + port + ":127.0.0.1"}),
              CURLE_OK);
    // One message in all: the two refused handshakes left nothing behind.
    EXPECT_EQ(server.messages(1).size(), 1u);
}

TEST(ScratchDatabase, MadeWithTheEncodingAskedAndTheFixtureLoaded)
{
    // The text read below has 14 characters, four of them accented. LATIN1 stores 14 bytes; UTF8
    // takes two for each accented letter, so 14 + 4 = 18.
    const struct { const char* encoding; const char* octets; } cases[] = {
        {"LATIN1", "14"},  // one byte per accented letter
        {"UTF8", "18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        scratch_database db("support/data/tiny.sql", c.encoding);
        EXPECT_EQ(db.scalar("select pg_encoding_to_char(encoding) from pg_database "
                            "where datname = current_database()"),
                  c.encoding);
        EXPECT_EQ(db.scalar("select datcollate || '/' || datctype from pg_database "
                            "where datname = current_database()"),
                  "C/C");
        // Both databases must give the same text, whatever encoding they store it in.
        EXPECT_EQ(db.scalar("select des from tab_teste where cod = 1"), "Ação; São João");
        EXPECT_EQ(db.scalar("select octet_length(des) from tab_teste"), c.octets);
        const auto s = db.settings();
        EXPECT_EQ(s.database, db.name());
        EXPECT_FALSE(s.host.empty());
        EXPECT_FALSE(s.port.empty());
    }
}

TEST(ScratchDatabase, ExecRunsSeveralStatementsAndReportsTheServerText)
{
    scratch_database db;
    db.exec("create table t (n integer); insert into t values (1), (2); insert into t values (3)");
    EXPECT_EQ(db.scalar("select sum(n) from t"), "6");
    EXPECT_EQ(db.scalar("select null"), "");
    try {
        db.exec("select * from tab_inexistente");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // This is PostgreSQL's English message; a server set to another message language would
        // fail the check.
        EXPECT_NE(std::string(e.what()).find("relation \"tab_inexistente\" does not exist"),
                  std::string::npos)
            << e.what();
    }
}

TEST(ScratchDatabase, IsDroppedAfterwardsAlsoWhenTheFixtureFails)
{
    // A second database to ask from: a dropped one cannot report on itself, so the witness must
    // outlive db.
    scratch_database witness;
    std::string name;
    {
        scratch_database db;
        name = db.name();
        EXPECT_EQ(witness.scalar("select count(*) from pg_database where datname = '" + name + "'"), "1");
    }
    EXPECT_EQ(witness.scalar("select count(*) from pg_database where datname = '" + name + "'"), "0");

    // Other test processes make databases meanwhile: count only this process's.
    const std::string ours = "select count(*) from pg_database where datname like 'varnel\\_test\\_"
                             + std::to_string(::getpid()) + "\\_%'";
    // The one database counted is the witness. The backslashes make the underscores literal, as
    // LIKE takes a bare one for any character.
    EXPECT_EQ(witness.scalar(ours), "1");
    // A constructor that throws gets no destructor call, so it has to drop the half-made database
    // itself; the last count shows that it did.
    EXPECT_THROW(scratch_database("support/data/broken.sql"), std::runtime_error);
    EXPECT_THROW(scratch_database("support/data/missing.sql"), std::runtime_error);
    EXPECT_EQ(witness.scalar(ours), "1");
}

TEST(ScratchDatabase, WithoutTheClusterFailsSayingHowToGetIt)
{
    // Works because the constructor looks at PGHOST on each construction; a value kept from an
    // earlier test would hide the missing variable.
    EXPECT_EQ(error_without("PGHOST", [] { scratch_database db; }),
              "PostgreSQL test cluster not available: run scripts/test");
}
