#pragma once
// A real SMTP server (aiosmtpd) on a free loopback port for the duration of a test.
#include <string>
#include <vector>

namespace test_support {

enum class smtp_security { plain, starttls, implicit_tls };

struct received_mail {
    std::string mail_from;
    std::vector<std::string> rcpt_to;
    std::string data;  // the raw message as received
    std::string auth_user, auth_password;  // empty when the client did not authenticate
    bool tls = false;  // the message came over TLS (STARTTLS or implicit)
    std::string helo;  // the name the client gave in EHLO/HELO
};

class smtp_server {
public:
    // With TLS, a certificate for "localhost"/127.0.0.1 is made at start by a throwaway CA;
    // ca_file() names the CA's certificate for the client to trust.
    explicit smtp_server(smtp_security security = smtp_security::plain, bool require_auth = false);
    ~smtp_server();
    smtp_server(const smtp_server&) = delete;
    smtp_server& operator=(const smtp_server&) = delete;

    int port() const { return m_port; }
    std::string host() const { return "127.0.0.1"; }
    std::string ca_file() const;
    // Waits up to timeout_ms for at least count messages, then returns all received so far.
    std::vector<received_mail> messages(std::size_t count = 1, int timeout_ms = 60000) const;

private:
    void stop() noexcept;

    int m_port = 0;
    long m_pid = 0;
    std::string m_folder;
};

}  // namespace test_support
