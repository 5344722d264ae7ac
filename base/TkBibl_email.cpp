/*
 * Sends one message with the account held in the e-mail globals. The work goes to a
 * TEnviaEmailThread; the caller either leaves at once or waits here, serving the main thread's
 * queue until the sender ends.
 */
#include "base/TkBibl_email.h"

#include <chrono>
#include <memory>

#include "base/TkBibl.h"
#include "base/uEnviaEmailThread.h"
#include "runtime/datetime.h"
#include "runtime/stringlist.h"
#include "runtime/format.h"

void EnviaEmailSimples(const std::string& destinatario, const std::string& remetente,
                       const std::string& assunto, const std::string& corpo, bool aguardar)
{
    TStringList texto;
    texto.Text(corpo);
    // An empty or non-numeric port setting falls back to 465.
    const int porta = StrToIntDef(EmailPortaSMTP, 465);
    const bool ssl = ObtemTipoAutenticacaoEmail() == "1";
    TEnviaEmailThread* thread = TEnviaEmailThread::EnviaEmail(
        remetente, destinatario, texto, assunto, EmailUsuario, EmailSenha, EmailHostSMTP, nullptr, "",
        porta, ssl, ssl, !aguardar, false, true);
    if (!aguardar)
        return;
    // Ownership is taken only when waiting, so the sender is deleted on leaving; the other path
    // never touches the pointer after the start.
    std::unique_ptr<TEnviaEmailThread> dono(thread);
    // The senders' calls to the main thread go on while this one waits.
    while (dono->Executando())
        runtime::pause(std::chrono::milliseconds(500), [] {
            CheckSynchronize();
            return false;
        });
    if (!dono->Erro().empty())
        MostraErro("Erro no processo de envio de email.\r\n" + dono->Erro());
}
