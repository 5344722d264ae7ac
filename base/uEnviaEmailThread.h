#pragma once
// TEnviaEmailThread: one e-mail sent over SMTP on a thread of its own, so the window that asked
// for it stays responsive. While it runs the message stands in the e-mail queue window; the
// outcome goes to that window on the main thread. Connection and send errors are also appended
// to "Email.log" beside the program.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/mail.h"
#include "runtime/stringlist.h"

// SMTP hosts that always take STARTTLS, and those that take it on port 587; any other host
// with TLS gets TLS from the first byte. Compared in lower case. Main thread only.
extern std::vector<std::string> HostsTLSExplicito;
extern std::vector<std::string> HostsTLSExplicitoPorta587;

// How a sender with these settings secures its session. Port 465 always means TLS; without TLS
// chosen, STARTTLS is still used when the server offers it.
runtime::mail_security SegurancaEnvioEmail(const std::string& HostSMTP, int PortaSMTP, bool UtilizaSSL);

// Runs the calls that sender threads are waiting to have made on the main thread. Whoever
// blocks the main thread while senders run calls this as it waits.
void CheckSynchronize();

class TEnviaEmailThread {
public:
    // Starts the thread. Texto and Anexos (may be null) are copied. With aFreeOnTerminate the
    // thread deletes itself when done and the pointer must not be used once this returns;
    // otherwise the caller waits for Executando() to go false, reads Erro() and deletes it.
    // Throws "Erro ao configurar objeto SMTP. " + CR LF + reason, or the reason of a failed start.
    static TEnviaEmailThread* EnviaEmail(const std::string& Remetente, const std::string& Destinatario,
                                         const TStringList& Texto, const std::string& Assunto,
                                         const std::string& Usuario, const std::string& Senha,
                                         const std::string& HostSMTP, const TStringList* Anexos,
                                         const std::string& OutrosDestinatarios, int PortaSMTP,
                                         bool RequerAutenticacao, bool UtilizaSSL, bool aFreeOnTerminate,
                                         bool pSolicitaConfirmacao, bool pDeleteFiles);
    // Waits for the thread to end, keeping the main thread's queued calls running meanwhile.
    ~TEnviaEmailThread();
    TEnviaEmailThread(const TEnviaEmailThread&) = delete;
    TEnviaEmailThread& operator=(const TEnviaEmailThread&) = delete;

    // Final once Executando() is false; empty when the message went out.
    std::string Erro() const;
    bool Executando() const { return FExecutando.load(std::memory_order_acquire); }
    bool SolicitarConfirmacao() const { return FSolicitarConfirmacao.load(); }
    void SolicitarConfirmacao(bool valor) { FSolicitarConfirmacao.store(valor); }

    // Sender threads whose body has not ended yet, self-deleting ones included.
    static int EmAndamento();

private:
    TEnviaEmailThread() = default;
    void Execute();
    void run();

    std::string FId;
    TStringList FTexto;
    TStringList FAnexos;
    std::string FAssunto;
    std::string FRemetente;
    std::string FErro;
    std::string FDestinatario;
    std::string FOutrosDestinatarios;
    std::atomic<bool> FExecutando{false};
    runtime::mail_server SMTP;
    std::atomic<bool> FSolicitarConfirmacao{false};
    bool FDeleteFiles = false;
    bool m_free_on_terminate = false;

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended_cv;
    bool m_ended = false;
};
