#pragma once
// One SMTP session that sends one plain-text message: the session rules shared by the error
// e-mail and the settings dialog's test message.
#include <string>
#include <vector>

#include "runtime/mail.h"

namespace integration {

struct smtp_account {
    std::string host;
    int port = 0;
    std::string authentication;  // "1": TLS; anything else: no TLS
    std::string user;            // also the sender
    std::string password;        // in clear
};

struct email_message {
    std::string from;
    std::string to;       // addresses separated by commas
    std::string subject;
    std::string body;     // CR LF separates its lines
};

// The hosts that take TLS through STARTTLS when TLS is chosen (compared in lower case); every
// other host gets TLS from the first byte. By default the provider's consumer and business
// SMTP hosts.
std::vector<std::string> hosts_tls_explicito();
void set_hosts_tls_explicito(std::vector<std::string> hosts);

// How a session is secured: "1" gives STARTTLS for the hosts above and implicit TLS otherwise;
// without TLS chosen, STARTTLS is still taken when the server offers it.
runtime::mail_security seguranca_sessao(const smtp_account& account);

// Connects, logs in when the server offers it, sends and disconnects. Throws with the client's
// or the server's message.
void send_email(const smtp_account& account, const email_message& message);

}  // namespace integration
