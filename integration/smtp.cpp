#include "integration/smtp.h"

#include <stdexcept>

namespace integration {

void send_email(const smtp_account&, const email_message&)
{
    // The SMTP client comes with the error e-mail; until then every send fails plainly.
    throw std::runtime_error("O cliente SMTP não está disponível nesta versão.");
}

}  // namespace integration
