#pragma once
// Sending one e-mail over SMTP on libcurl. TLS is 1.2 or later with the server certificate and
// host name always verified; a session without TLS chosen still raises STARTTLS when the server
// offers it, so a password does not cross the network in clear when it need not.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text.h"

namespace runtime {

// Where a send failed: connecting (name look-up, connection, TLS handshake, greeting, STARTTLS:
// no session was opened, so trying again cannot send the message twice) or sending (login,
// envelope, message, and anything found wrong before the connection).
enum class mail_stage { connecting, sending };

class mail_error : public std::runtime_error {
public:
    explicit mail_error(const std::string& what, mail_stage stage = mail_stage::sending)
        : std::runtime_error(what), m_stage(stage)
    {
    }
    mail_stage stage() const noexcept { return m_stage; }

private:
    mail_stage m_stage;
};

enum class mail_security {
    opportunistic,  // plain unless the server offers STARTTLS
    starttls,       // plain greeting, then STARTTLS required
    implicit_tls,   // TLS from the first byte
};

struct mail_server {
    std::string host;
    int port = 25;
    mail_security security = mail_security::opportunistic;
    std::string user;      // empty: no login
    std::string password;  // logged in only when the server offers a login
    std::string helo_name;  // the name the client gives in EHLO/HELO; empty: libcurl's own
    // Connection and whole-session limits: a dead server must not hold the caller forever.
    std::chrono::milliseconds connect_timeout{30000};
    std::chrono::milliseconds timeout{120000};
};

struct mail_message {
    std::string from;
    std::vector<std::string> to;   // "a@b" or "Name <a@b>"
    std::vector<std::string> cc;
    std::vector<std::string> bcc;  // in the envelope only
    std::string subject;           // UTF-8
    std::string body;              // UTF-8 plain text; LF or CR LF line ends
    code_page charset = code_page::utf8;  // of the body and subject as sent
    std::vector<std::filesystem::path> attachments;
    bool read_receipt = false;  // asks for a disposition notification to the sender
};

// Addresses of a list separated by "," or ";", trimmed, empty items dropped.
std::vector<std::string> split_addresses(std::string_view list);
// The bare address of "Name <a@b>" (or of "a@b").
std::string bare_address(std::string_view address);

// The message as sent on the wire (headers and MIME body, CR LF line ends).
std::string build_mail(const mail_message& message);

// Connects, logs in when the server offers it, sends, disconnects. Throws mail_error with the
// client's or the server's message.
void send_mail(const mail_server& server, const mail_message& message);

// The CA bundle the server certificates are checked against; empty: the system's. Tests point
// it at their own CA.
void set_mail_ca_file(const std::filesystem::path& file);
std::filesystem::path mail_ca_file();

}  // namespace runtime
