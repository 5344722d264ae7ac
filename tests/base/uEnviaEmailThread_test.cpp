// The e-mail sender thread against a real SMTP server on loopback: what arrives, how the TLS
// kind is chosen, what a failure leaves in Erro, the queue window and "Email.log", when the
// attachments go, and the outcome reaching the main thread through its event loop.
#include "base/uEnviaEmailThread.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "base/uFrmFilaEmail.h"
#include "runtime/datetime.h"
#include "runtime/program.h"
#include "runtime/text.h"
#include "tests/support/mail_text.h"
#include "tests/support/other_process.h"
#include "tests/support/smtp_server.h"

namespace fs = std::filesystem;
using runtime::mail_security;
using test_support::smtp_security;

namespace {

// The arguments of one send, with defaults that make a plain message. A test changes only the
// fields it is about, and the tests that reach a server replace the port with the server's own.
struct envio {
    std::string remetente = "remetente@local";
    std::string destinatario = "destino@local";
    std::vector<std::string> texto = {"Linha"};
    std::string assunto = "Assunto";
    std::string usuario = "usuario@local";
    std::string senha = "s3nh4";
    std::string host = "127.0.0.1";
    // Left unset, the sender gets a null list; set, it gets a list, even an empty one.
    std::optional<std::vector<std::string>> anexos;
    std::string ocultos;
    int porta = 25;
    bool ssl = false;
    // When set, the thread frees itself, so the pointer that envia returns must not be used or
    // passed to termina.
    bool libera = false;
    bool confirmacao = false;
    bool apaga = false;
};

// Parts of a multipart message, in order, each with its own headers.
std::vector<std::string> partes(const std::string& raw)
{
    // A message without a boundary has a single part, and the result is then empty.
    const std::string tipo = test_support::mail_header(raw, "Content-Type");
    const auto b = tipo.find("boundary=\"");
    if (b == std::string::npos)
        return {};
    // The 10 is the length of the text boundary=" with its quote, so the value runs from there to
    // the closing quote.
    const std::string limite = "--" + tipo.substr(b + 10, tipo.find('"', b + 10) - b - 10);
    std::vector<std::string> out;
    std::size_t pos = raw.find(limite);
    while (pos != std::string::npos) {
        const std::size_t inicio = pos + limite.size();
        // A delimiter followed by two hyphens closes the message; what comes after it is not a
        // part.
        if (raw.compare(inicio, 2, "--") == 0)
            break;
        const std::size_t fim = raw.find(limite, inicio);
        // Skips the CRLF after the delimiter. Without a closing delimiter, fim is npos, the part
        // takes the rest of the text and the loop ends.
        out.push_back(raw.substr(inicio + 2, fim - inicio - 2));
        pos = fim;
    }
    return out;
}

// Gives each test a program folder of its own, where "Email.log" is written, and helpers to start
// a sender, wait for it and read the log and the queue. TearDown restores the shared state, so a
// test may change the host lists, the CA file and the clock freely.
class EnvioEmail : public ::testing::Test {
protected:
    void SetUp() override
    {
        DMBiblioteca = nullptr;
        ASSERT_TRUE(pasta.isValid());
        runtime::set_program_folder(pasta.path().toStdString());
    }
    void TearDown() override
    {
        // Must come first: a sender still running could touch the queue window deleted next or
        // read the host lists while they are being restored.
        aguarda_todas();
        // The queue window is shared by the whole process. Without this, rows would carry over
        // into the next test, and the test that expects no window at all would fail.
        delete TFrmFilaEmail::FrmFilaEmail();
        HostsTLSExplicito = hosts;
        HostsTLSExplicitoPorta587 = hosts587;
        runtime::set_mail_ca_file({});
        runtime::set_program_folder({});
        runtime::reset_clock();
    }

    // The two lists are locals that end with this call while the thread may still be running, so
    // every test also depends on EnviaEmail being done with them when it returns.
    TEnviaEmailThread* envia(const envio& e)
    {
        TStringList texto;
        for (const auto& l : e.texto)
            texto.Add(l);
        TStringList anexos;
        if (e.anexos)
            for (const auto& a : *e.anexos)
                anexos.Add(a);
        return TEnviaEmailThread::EnviaEmail(e.remetente, e.destinatario, texto, e.assunto, e.usuario,
                                             e.senha, e.host, e.anexos ? &anexos : nullptr, e.ocultos,
                                             e.porta, true, e.ssl, e.libera, e.confirmacao, e.apaga);
    }

    // Waits as a caller does, then releases the thread; gives its Erro.
    static std::string termina(TEnviaEmailThread* t)
    {
        // Polls without running the event loop, so it suits only senders that do not free
        // themselves.
        while (t->Executando())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Copied before the delete, since the text belongs to the thread object.
        std::string erro = t->Erro();
        delete t;
        return erro;
    }

    // Self-freeing senders end once the event loop has run their queue updates.
    static void aguarda_todas()
    {
        // The limit turns a sender that never ends into a failed check instead of a test run that
        // hangs.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (TEnviaEmailThread::EmAndamento() > 0 && std::chrono::steady_clock::now() < limite) {
            // The queue updates of these senders are run by the main thread's event loop. Sleeping
            // alone would never let them finish.
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(TEnviaEmailThread::EmAndamento(), 0);
    }

    std::string anexo(const std::string& nome, const std::string& conteudo)
    {
        const fs::path p = fs::path(pasta.path().toStdString()) / nome;
        runtime::write_file_bytes(p, conteudo);
        return p.string();
    }

    std::string log_email() const
    {
        const fs::path p = fs::path(pasta.path().toStdString()) / "Email.log";
        // A missing log reads as empty text, so "nothing was logged" can be checked by comparing
        // with "".
        return fs::exists(p) ? runtime::read_text_file_1252(p) : std::string();
    }

    // The queue's rows as key and status.
    static std::vector<std::pair<std::string, std::string>> fila()
    {
        std::vector<std::pair<std::string, std::string>> out;
        // No window means that no sender has made a row yet, which counts as an empty queue.
        if (!TFrmFilaEmail::FrmFilaEmail())
            return out;
        auto& cds = TFrmFilaEmail::FrmFilaEmail()->CDS;
        // Moves the dataset's own cursor and leaves it at the end, so a caller that reads fields
        // afterwards must position it again.
        for (cds.First(); !cds.Eof(); cds.Next())
            out.emplace_back(cds.FieldByName("id").AsString(), cds.FieldByName("des_status").AsString());
        return out;
    }

    static int porta_fechada()
    {
        // The server ends when the function returns, which leaves a port number where nothing
        // listens and a connection is refused.
        test_support::smtp_server s;
        return s.port();
    }

    QTemporaryDir pasta;
    // Copies of the program's lists, taken while the fixture is built and before a test can change
    // them; TearDown writes them back.
    const std::vector<std::string> hosts = HostsTLSExplicito;
    const std::vector<std::string> hosts587 = HostsTLSExplicitoPorta587;
};

}  // namespace

TEST_F(EnvioEmail, DeliversTheMessageAndTakesItsRowAway)
{
    test_support::smtp_server s;
    envio e;
    e.porta = s.port();
    e.texto = {"Olá, João", "Segunda linha"};
    e.assunto = "Nota fiscal nº 12";
    e.ocultos = "oculto@local; copia@local";
    // "b.txt" is put before "a.pdf" on purpose: the parts must follow the order of the list, not
    // the names. The second file holds a zero byte and FF, so its length of 6 is given explicitly,
    // as the literal would otherwise end at the zero.
    e.anexos = std::vector<std::string>{anexo("b.txt", "segundo na lista? não: primeiro"),
                                        anexo("a.pdf", std::string("%PDF\0\xff", 6))};
    e.confirmacao = true;
    TEnviaEmailThread* t = envia(e);
    // The row is already there when EnviaEmail returns, before the outcome is known.
    ASSERT_EQ(fila().size(), 1u);
    EXPECT_EQ(fila()[0].second, "Enviando");
    EXPECT_EQ(termina(t), "");
    // The test runs no event loop of its own between the start and this check, so waiting and
    // releasing must be enough to take the row away.
    EXPECT_TRUE(fila().empty());

    const auto got = s.messages(1);
    ASSERT_EQ(got.size(), 1u);
    const auto& m = got[0];
    EXPECT_EQ(m.mail_from, "remetente@local");
    // The hidden recipients are split at the semicolon and trimmed, and reach the server only as
    // envelope recipients. The checks below make sure that no header names them.
    EXPECT_EQ(m.rcpt_to, (std::vector<std::string>{"destino@local", "oculto@local", "copia@local"}));
    EXPECT_EQ(m.auth_user, "usuario@local");
    EXPECT_EQ(m.auth_password, "s3nh4");
    EXPECT_EQ(m.helo, "Torvik3");
    EXPECT_FALSE(m.tls);
    // The headers end at the first blank line. Cutting there keeps the message text and the
    // attachments out of the search for the hidden names.
    const std::string cabecalho = m.data.substr(0, m.data.find("\r\n\r\n"));
    EXPECT_EQ(test_support::mail_header(m.data, "To"), "destino@local");
    EXPECT_EQ(cabecalho.find("oculto"), std::string::npos);
    EXPECT_EQ(cabecalho.find("Bcc"), std::string::npos);
    EXPECT_EQ(runtime::latin1_to_utf8(test_support::mail_subject(m.data)), "Nota fiscal nº 12");
    EXPECT_EQ(test_support::mail_header(m.data, "Disposition-Notification-To"), "remetente@local");

    const auto p = partes(m.data);
    // The text comes first, followed by one part for each attachment.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(test_support::mail_header(p[0], "Content-Type").find("charset=ISO-8859-1"), std::string::npos);
    EXPECT_EQ(runtime::latin1_to_utf8(test_support::mail_body(p[0])), "Olá, João\r\nSegunda linha\r\n");
    EXPECT_NE(test_support::mail_header(p[1], "Content-Disposition").find("b.txt"), std::string::npos);
    EXPECT_EQ(test_support::mail_body(p[1]), "segundo na lista? não: primeiro");
    EXPECT_NE(test_support::mail_header(p[2], "Content-Disposition").find("a.pdf"), std::string::npos);
    EXPECT_EQ(test_support::mail_body(p[2]), std::string("%PDF\0\xff", 6));

    // Kept unless asked; nothing logged for a good send.
    EXPECT_TRUE(fs::exists((*e.anexos)[0]));
    EXPECT_TRUE(fs::exists((*e.anexos)[1]));
    EXPECT_EQ(log_email(), "");
}

TEST_F(EnvioEmail, WithoutAReadReceiptOrAttachmentsASinglePart)
{
    test_support::smtp_server s;
    envio e;
    e.porta = s.port();
    e.apaga = true;  // no attachments: nothing to delete
    EXPECT_EQ(termina(envia(e)), "");
    const auto got = s.messages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(test_support::mail_header(got[0].data, "Disposition-Notification-To"), "");
    EXPECT_EQ(runtime::latin1_to_utf8(test_support::mail_body(got[0].data)), "Linha\r\n");
}

TEST_F(EnvioEmail, TlsKindFollowsPortAndHostLists)
{
    // Both lists are set here so that the expected values do not depend on the program's defaults.
    HostsTLSExplicito = {"smtp.office365.com"};
    HostsTLSExplicitoPorta587 = {"smtp.gmail.com"};
    // Three rules meet in this table. A host in the first list gets STARTTLS on whatever port,
    // even 465, once TLS applies. A host in the second list gets it only on 587 with ssl set:
    // without ssl that port is opportunistic, and on 465 the TLS is implicit. Other hosts get
    // implicit TLS when ssl is set or the port is 465. Host names are compared ignoring case.
    const struct { const char* host; int porta; bool ssl; mail_security esperado; } casos[] = {
        {"smtp.exemplo.com.br", 25, false, mail_security::opportunistic},
        {"smtp.exemplo.com.br", 587, true, mail_security::implicit_tls},
        {"smtp.exemplo.com.br", 465, false, mail_security::implicit_tls},  // 465 is always TLS
        {"smtp.gmail.com", 465, true, mail_security::implicit_tls},
        {"smtp.gmail.com", 587, true, mail_security::starttls},
        {"SMTP.Gmail.COM", 587, true, mail_security::starttls},
        {"smtp.gmail.com", 587, false, mail_security::opportunistic},
        {"SMTP.OFFICE365.COM", 25, true, mail_security::starttls},
        {"smtp.office365.com", 465, false, mail_security::starttls},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.host << ':' << c.porta << ' ' << c.ssl);
        EXPECT_EQ(SegurancaEnvioEmail(c.host, c.porta, c.ssl), c.esperado);
    }
}

TEST_F(EnvioEmail, TlsSessionsAsChosenAndUntrustedCertificatesRefused)
{
    {
        SCOPED_TRACE("implicit TLS by default");
        test_support::smtp_server s(smtp_security::implicit_tls);
        // Makes the sender trust the test server's certificate; without it the session would be
        // refused, as the last block shows.
        runtime::set_mail_ca_file(s.ca_file());
        envio e;
        e.porta = s.port();
        e.ssl = true;
        EXPECT_EQ(termina(envia(e)), "");
        const auto got = s.messages(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].tls);
    }
    {
        SCOPED_TRACE("STARTTLS for a listed host, written in capitals");
        test_support::smtp_server s(smtp_security::starttls);
        runtime::set_mail_ca_file(s.ca_file());
        HostsTLSExplicito = {"localhost"};
        envio e;
        e.host = "LOCALHOST";
        e.porta = s.port();
        e.ssl = true;
        EXPECT_EQ(termina(envia(e)), "");
        const auto got = s.messages(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].tls);
    }
    {
        SCOPED_TRACE("without TLS chosen, STARTTLS when offered");
        test_support::smtp_server s(smtp_security::starttls);
        runtime::set_mail_ca_file(s.ca_file());
        envio e;
        // ssl stays false, yet the message is expected over TLS because this server offers
        // STARTTLS.
        e.porta = s.port();
        EXPECT_EQ(termina(envia(e)), "");
        const auto got = s.messages(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].tls);
    }
    // Takes "localhost" off the list again, so the blocks below run with the program's own hosts.
    HostsTLSExplicito = hosts;
    {
        SCOPED_TRACE("a host off the lists gets implicit TLS, which a STARTTLS server refuses");
        test_support::smtp_server s(smtp_security::starttls);
        runtime::set_mail_ca_file(s.ca_file());
        envio e;
        e.porta = s.port();
        e.ssl = true;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the text begins with this prefix.
        EXPECT_EQ(termina(envia(e)).rfind("Erro ao conectar no servidor SMTP: ", 0), 0u);
        EXPECT_TRUE(s.messages(0, 200).empty());
    }
    {
        SCOPED_TRACE("an untrusted certificate");
        test_support::smtp_server s(smtp_security::implicit_tls);
        // With no CA file set, the server's certificate has no trusted issuer, and the connection
        // must fail before a message is handed over.
        runtime::set_mail_ca_file({});
        envio e;
        e.porta = s.port();
        e.ssl = true;
        const std::string erro = termina(envia(e));
        EXPECT_EQ(erro.rfind("Erro ao conectar no servidor SMTP: ", 0), 0u);
        // The text must go on after the prefix with a reason, since this is what the user and the
        // log get to see.
        EXPECT_GT(erro.size(), std::string("Erro ao conectar no servidor SMTP: ").size());
        EXPECT_TRUE(s.messages(0, 200).empty());
    }
}

TEST_F(EnvioEmail, UnreachableServerLogsOneLineAndDeletesTheAttachments)
{
    // A fixed time allows the whole log to be compared exactly, date and time included.
    runtime::set_clock([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0); });
    envio e;
    e.porta = porta_fechada();
    e.anexos = std::vector<std::string>{anexo("a.xml", "<a/>"), anexo("b.pdf", "pdf")};
    e.apaga = true;
    const std::string erro = termina(envia(e));
    EXPECT_EQ(erro.rfind("Erro ao conectar no servidor SMTP: ", 0), 0u) << erro;
    // The error goes into a log with one line per failure, so it may not contain a line break.
    EXPECT_EQ(erro.find("\r\n"), std::string::npos);
    // The password was part of the request and must not show up in the text kept in the log and
    // the queue.
    EXPECT_EQ(erro.find("s3nh4"), std::string::npos);
    // Only the second attempt's failure.
    EXPECT_EQ(erro.find("Erro ao conectar", 1), std::string::npos);
    // An exact comparison: a second line, for example one from the first attempt, would fail here.
    EXPECT_EQ(log_email(), "05/03/2024 14:07:09 - " + erro + "\r\n");
    ASSERT_EQ(fila().size(), 1u);
    EXPECT_EQ(fila()[0].second, erro);
    // The deletion does not depend on success: the files go even though nothing was sent.
    EXPECT_FALSE(fs::exists((*e.anexos)[0]));
    EXPECT_FALSE(fs::exists((*e.anexos)[1]));
}

TEST_F(EnvioEmail, RefusedSendIsReportedAndStillDeletesTheAttachments)
{
    // The second argument makes the server demand a login. The connection succeeds and the refusal
    // comes during the send, which is why the prefix below differs from the one for a failed
    // connection.
    test_support::smtp_server s(smtp_security::plain, true);
    envio e;
    e.usuario.clear();  // the server wants a login before the envelope
    e.porta = s.port();
    e.anexos = std::vector<std::string>{anexo("a.xml", "<a/>")};
    e.apaga = true;
    const std::string erro = termina(envia(e));
    EXPECT_EQ(erro.rfind("Erro ao enviar e-mail: ", 0), 0u) << erro;
    const std::string log = log_email();
    // The clock is not fixed here, so only the form of the time is checked. The pattern must cover
    // the whole log and its dot matches no line break, so exactly one line is accepted.
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - Erro ao enviar e-mail: .+\r\n)")))
        << log;
    ASSERT_EQ(fila().size(), 1u);
    EXPECT_EQ(fila()[0].second, erro);
    EXPECT_FALSE(fs::exists((*e.anexos)[0]));
    EXPECT_TRUE(s.messages(0, 200).empty());
}

TEST_F(EnvioEmail, MissingRecipientAndHostStopBeforeAnyAttempt)
{
    envio e;
    e.destinatario.clear();
    e.host.clear();
    e.anexos = std::vector<std::string>{anexo("a.xml", "<a/>")};
    e.apaga = true;
    // Both problems are collected before the sender gives up, each ending in CRLF.
    EXPECT_EQ(termina(envia(e)), "Destinatário não informado.\r\nHost SMTP não informado.\r\n");
    ASSERT_EQ(fila().size(), 1u);
    // With no attempt made, the row keeps its first status, nothing is logged, and the attachment
    // stays although deletion was asked for.
    EXPECT_EQ(fila()[0].second, "Enviando");
    EXPECT_EQ(log_email(), "");
    EXPECT_TRUE(fs::exists((*e.anexos)[0]));

    // The second send reports only the host, so the recipient check does not carry over from the
    // first.
    e.destinatario = "destino@local";
    EXPECT_EQ(termina(envia(e)), "Host SMTP não informado.\r\n");
}

TEST_F(EnvioEmail, SelfFreeingSendersReportThroughTheEventLoop)
{
    test_support::smtp_server s;
    const int fechada = porta_fechada();
    // Started together, within the same millisecond or so: each keeps a row of its own.
    for (int i = 0; i < 6; ++i) {
        envio e;
        e.destinatario = "destino" + std::to_string(i) + "@local";
        // Senders 2 and 5 get the closed port; 0, 1, 3 and 4 reach the server. That is where the
        // four messages and two remaining rows below come from.
        e.porta = i % 3 == 2 ? fechada : s.port();
        e.libera = true;
        envia(e);
    }
    // No event loop has run in the test since the senders started, so the rows are all still
    // there, even for senders that may already have finished. Equal keys would collapse in the set
    // and give fewer than six.
    std::set<std::string> chaves;
    for (const auto& [id, status] : fila())
        chaves.insert(id);
    EXPECT_EQ(chaves.size(), 6u);

    aguarda_todas();
    EXPECT_EQ(s.messages(4).size(), 4u);
    const auto restantes = fila();
    ASSERT_EQ(restantes.size(), 2u);
    for (const auto& [id, status] : restantes)
        EXPECT_EQ(status.rfind("Erro ao conectar no servidor SMTP: ", 0), 0u) << status;
    auto& cds = TFrmFilaEmail::FrmFilaEmail()->CDS;
    std::set<std::string> destinos;
    for (cds.First(); !cds.Eof(); cds.Next())
        destinos.insert(cds.FieldByName("des_destinatario").AsString());
    // Checks that each outcome reached its own row: the rows left must be those of the two senders
    // that failed, not just any two.
    EXPECT_EQ(destinos, (std::set<std::string>{"destino2@local", "destino5@local"}));
    const std::string log = log_email();
    // One line for each failed sender, although they may write to the log at the same time.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST_F(EnvioEmail, SenderStartedOffTheMainThreadLeavesTheQueueAlone)
{
    test_support::smtp_server s;
    // A starting text that no sender gives, so the check below cannot pass unless the other thread
    // assigned its result.
    std::string erro = "nao terminou";
    // Its thread must not wait for the main thread, which is busy joining this one.
    std::thread outra([&] {
        envio e;
        e.porta = s.port();
        erro = termina(envia(e));
    });
    // Blocks the main thread without running its event loop; a sender that waited for it would
    // hang here. The join also makes it valid to read erro afterwards.
    outra.join();
    EXPECT_EQ(erro, "");
    // The queue window belongs to the main thread, so a sender started elsewhere must not even
    // create it.
    EXPECT_EQ(TFrmFilaEmail::FrmFilaEmail(), nullptr);
    EXPECT_EQ(s.messages(1).size(), 1u);
}

TEST_F(EnvioEmail, AttachmentsAreRemovedThroughNoLinkedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant as another user";
    // The mail's own copies in a folder of the program's that a member may write; the member
    // swaps their folder for a link to a victim's folder with files of the same names while the
    // sender runs. Root's sender removes nothing of the victim's.
    const fs::path programa = pasta.path().toStdString();
    const fs::path email = programa / "Email", copias = email / "1_2_3";
    // Placed beside the program folder, not inside it, so the temporary folder's own clean-up does
    // not reach it and the test removes it at the end.
    const fs::path vitima = programa.parent_path() / (programa.filename().string() + "-vitima");
    fs::create_directories(copias);
    fs::create_directories(vitima);
    runtime::write_file_bytes(copias / "a.xml", "<a/>");
    runtime::write_file_bytes(vitima / "a.xml", "da vitima");
    // A temporary folder is open only to its owner. The other user needs to pass through this one
    // and to write in Email to be able to rename the folder inside it.
    ASSERT_EQ(::chmod(programa.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(email.c_str(), 0777), 0);
    ASSERT_EQ(test_support::as_user(5303, 5303, 5303, [&] {
                  fs::rename(copias, email / "guardada");
                  fs::create_directory_symlink(vitima, copias);
                  return 0;
              }),
              0);
    envio e;
    // A send that fails still deletes its attachments, so no server is needed to reach the
    // deletion step.
    e.porta = porta_fechada();
    // The path is spelled as before the swap, but its folder is now a link, so following it would
    // lead to the file of the same name outside the program folder.
    e.anexos = std::vector<std::string>{(copias / "a.xml").string()};
    e.apaga = true;
    termina(envia(e));
    EXPECT_EQ(runtime::read_file_bytes(vitima / "a.xml"), "da vitima");
    fs::remove_all(vitima);
}
