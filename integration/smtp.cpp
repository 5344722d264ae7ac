/*
 * Turns an account and a message into one mail session, with its security chosen from the account
 * and a replaceable host list. That list is the only state shared between calls. hosts_mutex
 * guards it, and readers get a copy, so no lock is held while names are compared.
 */
#include "integration/smtp.h"

#include <mutex>

#include "runtime/strutils.h"

namespace integration {

namespace {

std::mutex hosts_mutex;
std::vector<std::string> hosts{"smtp-mail.outlook.com", "smtp.office365.com"};

}  // namespace

std::vector<std::string> hosts_tls_explicito()
{
    std::lock_guard lock(hosts_mutex);
    return hosts;
}

void set_hosts_tls_explicito(std::vector<std::string> novos)
{
    std::lock_guard lock(hosts_mutex);
    hosts = std::move(novos);
}

runtime::mail_security seguranca_sessao(const smtp_account& account)
{
    if (account.authentication != "1")
        return runtime::mail_security::opportunistic;
    // Both sides are lowered, so "SMTP.Office365.com" still matches; the whole name has to match,
    // not just its ending.
    const std::string host = LowerCase(account.host);
    for (const auto& h : hosts_tls_explicito())
        if (LowerCase(h) == host)
            return runtime::mail_security::starttls;
    return runtime::mail_security::implicit_tls;
}

void send_email(const smtp_account& account, const email_message& message)
{
    runtime::mail_server server;
    server.host = account.host;
    server.port = account.port;
    server.security = seguranca_sessao(account);
    server.user = account.user;
    server.password = account.password;

    runtime::mail_message m;
    m.from = message.from;
    m.to = runtime::split_addresses(message.to);
    m.subject = message.subject;
    m.body = message.body;
    runtime::send_mail(server, m);
}

}  // namespace integration
