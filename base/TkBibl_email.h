#pragma once
// The library's one-call e-mail: the account comes from the library's e-mail settings, the
// sending from a sender thread.
#include <string>

// Sends the body (one or more lines) from the sender to the recipient. With aguardar the call
// waits for the outcome and shows a failure in an error box; otherwise it returns at once and
// the outcome is only in the queue window. A failure to start the sender is raised.
void EnviaEmailSimples(const std::string& destinatario, const std::string& remetente,
                       const std::string& assunto, const std::string& corpo, bool aguardar);
