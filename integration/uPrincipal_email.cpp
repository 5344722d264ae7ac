// The error e-mail of the main window: the settings check and the synchronous send, each
// caller (the four tasks and "Parar") with an outcome of its own.
#include "integration/uPrincipal.h"

#include <exception>

#include "integration/smtp.h"
#include "runtime/format.h"
#include "runtime/stringlist.h"
#include "runtime/strutils.h"

namespace {

const char* const assunto_erro = "Erro na Integração do Torvik com o WMS";

}  // namespace

// Checks all six settings instead of stopping at the first blank one, so the list can name
// everything still to be filled in. Only the slot of chamador is cleared and written, which keeps
// the other callers' outcomes intact.
bool TfrmPrincipal::ValidaConfiguracaoEmail(int chamador)
{
    auto& faltando = ListErroConfiguracaoEmail.at(chamador);
    faltando.clear();
    const struct {
        const std::string& valor;
        const char* mensagem;
    } checagens[] = {
        {HostEmail, "É necessário preencher o host do servidor SMTP na configuração do e-mail."},
        {PortaEmail, "É necessário preencher a porta do servidor SMTP na configuração do e-mail."},
        {TipoAutenticacaoEmail,
         "É necessário preencher o tipo de autenticação do servidor SMTP na configuração do "
         "e-mail."},
        {UsuarioEmail,
         "É necessário preencher o usuario do servidor SMTP na configuração do e-mail."},
        {SenhaEmail, "É necessário preencher a senha do servidor SMTP na configuração do e-mail."},
        {EnviarEmail,
         "É necessário preencher o campo para quem irá enviar o e-mail, na configuração do "
         "e-mail."},
    };
    // Trim makes a value of spaces count as blank. Presence is the whole test here: a port of
    // "abc" passes and meets StrToInt later, in EnviaEmailErro.
    for (const auto& c : checagens)
        if (Trim(c.valor).empty())
            faltando.emplace_back(c.mensagem);
    return faltando.empty();
}

bool TfrmPrincipal::EnviaEmailErro(const std::string& texto, int chamador)
{
    std::string& erro = ErroEmail.at(chamador);
    // Emptied before the settings check, so that an early return for missing settings cannot leave
    // the previous send's error beside the new list.
    erro.clear();
    if (!ValidaConfiguracaoEmail(chamador))
        return false;
    try {
        integration::smtp_account conta;
        conta.host = HostEmail;
        // Converted inside the try, so an exception from the conversion becomes error text just
        // like a failed send.
        conta.port = StrToInt(PortaEmail);
        conta.authentication = TipoAutenticacaoEmail;
        conta.user = UsuarioEmail;
        conta.password = SenhaEmail;
        integration::email_message m;
        // The login user doubles as the sender address; EnviarEmail is the recipient.
        m.from = UsuarioEmail;
        m.to = EnviarEmail;
        m.subject = assunto_erro;
        m.body = texto;
        integration::send_email(conta, m);
        return true;
    } catch (const std::exception& e) {
        erro = std::string("Erro ao enviar o e-mail: ") + "\r\n" + "Mensagem de erro: " + e.what();
    } catch (...) {
        erro = std::string("Erro ao enviar o e-mail: ") + "\r\n" + "Mensagem de erro: ";
    }
    return false;
}

// Meant to follow a false return of EnviaEmailErro with the same chamador, whose two results it
// reads. The first line is added unconditionally.
void TfrmPrincipal::AdicionaFalhaEmail(TStringList& lista, int chamador) const
{
    lista.Add("Não foi possível enviar o e-mail: ");
    const auto& faltando = ListErroConfiguracaoEmail.at(chamador);
    if (!faltando.empty()) {
        lista.Add("Erro na Configuracao: ");
        for (const auto& f : faltando)
            lista.Add(f);
    }
    if (!ErroEmail.at(chamador).empty())
        lista.Add(ErroEmail.at(chamador));
}
