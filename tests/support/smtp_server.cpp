/*
 * Runs an SMTP server script as a child Python process and reads back the mail it stored. The
 * temporary folder made by the constructor is the channel between the two: the port number, the
 * log, the CA certificate and a .json and .eml pair per message are all read from there. The
 * constructor polls until the port accepts connections, so a built object is ready for clients.
 * messages() polls the same folder, and stop(), shared by the destructor and a failed start, ends
 * the child before it removes the folder.
 */
#include "tests/support/smtp_server.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "tests/support/source_path.h"

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Connects and closes without sending a byte: it shows that something listens on the loopback
// port, not that it speaks SMTP.
bool accepts_connections(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

const char* security_name(smtp_security s)
{
    switch (s) {
    case smtp_security::plain: return "plain";
    case smtp_security::starttls: return "starttls";
    case smtp_security::implicit_tls: return "implicit_tls";
    }
    return "plain";
}

}  // namespace

smtp_server::smtp_server(smtp_security security, bool require_auth)
{
    // mkdtemp writes the final name over the X's in place, so tmpl holds the real folder
    // afterwards.
    std::string tmpl = (fs::temp_directory_path() / "varnel-smtp-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("smtp_server: cannot make a temporary folder");
    m_folder = tmpl;

    // Debian's own Python carries aiosmtpd; the one first in PATH may not.
    std::vector<std::string> args = {"/usr/bin/python3", SMTP_SERVER_SCRIPT, "--folder", m_folder,
                                     "--security", security_name(security)};
    if (require_auth)
        args.push_back("--require-auth");
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn; the
    // list ends with a null.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string log = m_folder + "/server.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of descriptor 1, or stderr would go to the test's own output instead
    // of the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // No destructor runs when a constructor throws, so each failing path has to clean up
        // itself.
        fs::remove_all(m_folder);
        throw std::runtime_error("smtp_server: cannot start /usr/bin/python3");
    }
    m_pid = pid;

    // The log is read before stop() removes its folder. The call always throws, so the loop below
    // never goes on after it.
    const auto fail = [&](const std::string& why) {
        const std::string text = read_file(log);
        stop();
        throw std::runtime_error("smtp_server: " + why + "\n" + text);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (m_port == 0 || !accepts_connections(m_port)) {
        int status = 0;
        if (::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG) == m_pid) {
            // waitpid has reaped the child and its number may be given to another process; zero
            // keeps stop() from signalling it.
            m_pid = 0;
            fail("the server ended at start");
        }
        if (std::chrono::steady_clock::now() > deadline)
            fail("the server did not start listening");
        // For a file that exists but is still empty, atoi gives 0 and the next turn reads it
        // again.
        if (m_port == 0 && fs::exists(m_folder + "/port"))
            m_port = std::atoi(read_file(m_folder + "/port").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

smtp_server::~smtp_server()
{
    stop();
}

// A second call does nothing: the first leaves m_pid at 0 and m_folder empty.
void smtp_server::stop() noexcept
{
    if (m_pid > 0) {
        const pid_t pid = static_cast<pid_t>(m_pid);
        ::kill(pid, SIGTERM);
        int status = 0;
        // Gives the child up to 200 times 10 ms, two seconds, to end on SIGTERM.
        for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Once the loop has reaped the child this gives -1, not 0, so SIGKILL goes to a child
        // still running.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        m_pid = 0;
    }
    if (!m_folder.empty()) {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        m_folder.clear();
    }
}

std::string smtp_server::ca_file() const
{
    return m_folder + "/ca.pem";
}

std::vector<received_mail> smtp_server::messages(std::size_t count, int timeout_ms) const
{
    const fs::path folder = fs::path(m_folder) / "mail";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<fs::path> found;
    for (;;) {
        found.clear();
        std::error_code ec;
        // A folder that does not exist yet sets ec and counts as no mail.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".json")
                found.push_back(it->path());
        // Tested after the scan, so even a timeout of 0 looks once. Running out of time is no
        // error: callers check the size.
        if (found.size() >= count || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Directory order is unspecified; sorting makes the result follow the file names.
    std::sort(found.begin(), found.end());
    std::vector<received_mail> mails;
    for (const auto& json_file : found) {
        const auto j = nlohmann::json::parse(read_file(json_file));
        received_mail m;
        m.mail_from = j.at("mail_from").get<std::string>();
        m.rcpt_to = j.at("rcpt_to").get<std::vector<std::string>>();
        m.auth_user = j.at("auth_user").get<std::string>();
        m.auth_password = j.at("auth_password").get<std::string>();
        m.tls = j.at("tls").get<bool>();
        // helo may be absent; at() above throws for any other missing key.
        m.helo = j.value("helo", std::string());
        fs::path eml = json_file;
        eml.replace_extension(".eml");
        m.data = read_file(eml);
        mails.push_back(std::move(m));
    }
    return mails;
}

}  // namespace test_support
