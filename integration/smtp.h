#pragma once
// One SMTP session that sends one plain-text message: the session rules shared by the error
// e-mail and the settings dialog's test message.
#include <string>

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

// Connects, logs in when the server offers it, sends and disconnects. Throws with the client's
// or the server's message.
void send_email(const smtp_account& account, const email_message& message);

}  // namespace integration
