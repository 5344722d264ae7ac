#include "base/uEnviaEmailThread.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "base/uFrmFilaEmail.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/program.h"
#include "runtime/strutils.h"
#include "runtime/text.h"

std::vector<std::string> HostsTLSExplicito{"smtp.live.com", "smtp-mail.outlook.com", "smtp.office365.com"};
std::vector<std::string> HostsTLSExplicitoPorta587{"smtp.gmail.com"};

namespace {

std::atomic<int> em_andamento{0};

// Calls waiting for the main thread, oldest first.
struct chamada {
    std::function<void()> funcao;
    bool feita = false;
};
std::mutex fila_mutex;
std::condition_variable fila_feita;
std::deque<chamada*> fila_chamadas;

bool na_linha_principal()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs the function on the main thread and waits for it. The main thread runs it from its event
// loop, or sooner when it waits for a sender itself.
void Synchronize(std::function<void()> funcao)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || na_linha_principal()) {
        funcao();
        return;
    }
    chamada c{std::move(funcao)};
    {
        std::lock_guard lock(fila_mutex);
        fila_chamadas.push_back(&c);
    }
    QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    std::unique_lock lock(fila_mutex);
    fila_feita.wait(lock, [&] { return c.feita; });
}

// One line per error; the lock keeps lines of senders failing at once whole.
void GravaLogEmail(const std::string& erro)
{
    static std::mutex log_mutex;
    try {
        std::lock_guard lock(log_mutex);
        runtime::append_text_file_1252(runtime::program_folder() / "Email.log",
                                       runtime::normalize_line_ends(FormatDateTime("dd/mm/yyyy hh:nn:ss", Now()) + " - "
                                                                    + erro + "\r\n"));
    } catch (...) {
        // A locked or read-only log loses the line, never the send.
    }
}

bool contem(const std::vector<std::string>& hosts, const std::string& host)
{
    for (const auto& h : hosts)
        if (LowerCase(h) == host)
            return true;
    return false;
}

}  // namespace

void CheckSynchronize()
{
    if (!na_linha_principal())
        return;
    for (;;) {
        chamada* c = nullptr;
        {
            std::lock_guard lock(fila_mutex);
            if (fila_chamadas.empty())
                return;
            c = fila_chamadas.front();
            fila_chamadas.pop_front();
        }
        try {
            c->funcao();
        } catch (...) {
        }
        {
            std::lock_guard lock(fila_mutex);
            c->feita = true;
        }
        fila_feita.notify_all();
    }
}

runtime::mail_security SegurancaEnvioEmail(const std::string& HostSMTP, int PortaSMTP, bool UtilizaSSL)
{
    if (PortaSMTP == 465)
        UtilizaSSL = true;
    if (!UtilizaSSL)
        return runtime::mail_security::opportunistic;
    const std::string host = LowerCase(HostSMTP);
    if (contem(HostsTLSExplicito, host) || (PortaSMTP == 587 && contem(HostsTLSExplicitoPorta587, host)))
        return runtime::mail_security::starttls;
    return runtime::mail_security::implicit_tls;
}

TEnviaEmailThread* TEnviaEmailThread::EnviaEmail(
    const std::string& Remetente, const std::string& Destinatario, const TStringList& Texto,
    const std::string& Assunto, const std::string& Usuario, const std::string& Senha,
    const std::string& HostSMTP, const TStringList* Anexos, const std::string& OutrosDestinatarios,
    int PortaSMTP, bool /*RequerAutenticacao: the login follows the user name*/, bool UtilizaSSL,
    bool aFreeOnTerminate, bool pSolicitaConfirmacao, bool pDeleteFiles)
{
    std::unique_ptr<TEnviaEmailThread> t(new TEnviaEmailThread);
    t->FExecutando.store(true);
    t->FDeleteFiles = pDeleteFiles;
    // The TLS libraries are the system's: nothing to write beside the program.

    try {
        t->SMTP.security = SegurancaEnvioEmail(HostSMTP, PortaSMTP, UtilizaSSL);
        t->SMTP.host = HostSMTP;
        t->SMTP.port = PortaSMTP;
        t->SMTP.user = Usuario;
        t->SMTP.password = Senha;
        t->SMTP.helo_name = "Torvik3";
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erro ao configurar objeto SMTP. \r\n") + e.what());
    }

    std::thread thread;
    try {
        t->FErro.clear();
        t->FTexto.Assign(Texto);
        if (Anexos)
            t->FAnexos.Assign(*Anexos);
        try {
            t->FId = TFrmFilaEmail::Add(Destinatario, Assunto, Texto.Text());
        } catch (...) {
            t->FId.clear();
        }
        t->FSolicitarConfirmacao.store(pSolicitaConfirmacao);
        t->FAssunto = Assunto;
        t->FRemetente = Remetente;
        t->FDestinatario = Destinatario;
        t->FOutrosDestinatarios = OutrosDestinatarios;
        t->m_free_on_terminate = aFreeOnTerminate;

        ++em_andamento;
        try {
            TEnviaEmailThread* p = t.get();
            thread = std::thread([p] { p->run(); });
        } catch (...) {
            --em_andamento;
            throw;
        }
    } catch (const std::exception& e) {
        t->FExecutando.store(false);
        throw std::runtime_error(e.what());
    }
    // A self-freeing thread may already be gone: from here on only the local handle is touched.
    TEnviaEmailThread* p = t.release();
    if (aFreeOnTerminate)
        thread.detach();
    else
        p->m_thread = std::move(thread);
    return p;
}

TEnviaEmailThread::~TEnviaEmailThread()
{
    if (!m_thread.joinable())
        return;
    if (na_linha_principal()) {
        // The thread may be waiting for the main thread to update the queue window.
        std::unique_lock lock(m_mutex);
        while (!m_ended) {
            lock.unlock();
            CheckSynchronize();
            lock.lock();
            m_ended_cv.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_ended; });
        }
    }
    m_thread.join();
}

std::string TEnviaEmailThread::Erro() const
{
    std::lock_guard lock(m_mutex);
    return FErro;
}

int TEnviaEmailThread::EmAndamento() { return em_andamento.load(); }

void TEnviaEmailThread::run()
{
    Execute();
    if (m_free_on_terminate) {
        delete this;
    } else {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_ended_cv.notify_all();
    }
    --em_andamento;
}

void TEnviaEmailThread::Execute()
{
    try {
        std::string erro = std::string(FDestinatario.empty() ? "Destinatário não informado.\r\n" : "") +
                           (SMTP.host.empty() ? "Host SMTP não informado.\r\n" : "");
        if (!erro.empty()) {
            {
                std::lock_guard lock(m_mutex);
                FErro = erro;
            }
            FExecutando.store(false, std::memory_order_release);
            return;
        }

        runtime::mail_message m;
        m.charset = runtime::code_page::latin1;
        m.body = FTexto.Text();
        m.from = FRemetente;
        m.to = runtime::split_addresses(FDestinatario);
        m.subject = FAssunto;
        m.bcc = runtime::split_addresses(FOutrosDestinatarios);
        m.read_receipt = FSolicitarConfirmacao.load();
        for (int i = 0; i < FAnexos.Count(); ++i)
            m.attachments.emplace_back(FAnexos[i]);

        // A failed connection is tried once more at once; only the second failure is logged.
        // A failure after the session opened is not retried: the message may be on its way.
        for (int tentativa = 1; tentativa <= 2; ++tentativa) {
            try {
                runtime::send_mail(SMTP, m);
                erro.clear();
                break;
            } catch (const runtime::mail_error& e) {
                if (e.stage() == runtime::mail_stage::connecting) {
                    erro = std::string("Erro ao conectar no servidor SMTP: ") + e.what();
                    if (tentativa == 2)
                        GravaLogEmail(erro);
                    continue;
                }
                erro = std::string("Erro ao enviar e-mail: ") + e.what();
                GravaLogEmail(erro);
                break;
            } catch (const std::exception& e) {
                erro = std::string("Erro ao enviar e-mail: ") + e.what();
                GravaLogEmail(erro);
                break;
            }
        }
        {
            std::lock_guard lock(m_mutex);
            FErro = erro;
        }
        FExecutando.store(false, std::memory_order_release);

        // Without a row there is nothing for the main thread to do, so no waiting for it.
        if (!FId.empty()) {
            try {
                const std::string id = FId;
                Synchronize([id, erro] {
                    if (!erro.empty())
                        TFrmFilaEmail::SetStatus(id, erro);
                    else
                        TFrmFilaEmail::Remove(id);
                });
            } catch (...) {
            }
        }

        if (FDeleteFiles)
            for (int i = 0; i < FAnexos.Count(); ++i) {
                // The program's own copies, in a folder others may write: removed through the
                // folder reached without a link, so that a folder swapped for a link meanwhile
                // loses nothing of what it names. One that cannot go stays.
                try {
                    runtime::remove_program_file(FAnexos[i]);
                } catch (const std::exception&) {
                }
            }
    } catch (...) {
        FExecutando.store(false, std::memory_order_release);
    }
}
