/*
 * Listens on a free loopback port and answers from one background thread, a connection at a time,
 * from the constructor until the destructor raises the stop flag and joins. A request gets the
 * reply set at the moment its headers have been read, so a test sets the reply before it calls.
 * The mutex guards that reply and the recorded targets, which the test's thread shares with the
 * server's. Waits for a client or its input are cut into 50 ms polls, so that the stop flag is
 * soon noticed.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

http_server::http_server()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        throw std::runtime_error("http_server: socket failed");
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one; getsockname below tells which.
    addr.sin_port = 0;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(m_listener, 16) != 0) {
        ::close(m_listener);
        throw std::runtime_error("http_server: bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, since run() polls the listener at once.
    m_thread = std::thread([this] { run(); });
}

http_server::~http_server()
{
    m_stop = true;
    // Joined before the listener is closed, so the thread never polls a closed descriptor.
    m_thread.join();
    ::close(m_listener);
}

void http_server::reply(int status, std::string body, std::string content_type)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_body = std::move(body);
    m_content_type = std::move(content_type);
    // Ends the silence of an earlier never_answer().
    m_silent = false;
}

void http_server::never_answer()
{
    std::lock_guard lock(m_mutex);
    m_silent = true;
}

std::string http_server::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::vector<std::string> http_server::targets() const
{
    std::lock_guard lock(m_mutex);
    return m_targets;
}

void http_server::run()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        serve(client);
        ::close(client);
    }
}

void http_server::serve(int client)
{
    std::string request;
    char buffer[4096];
    // The blank line may arrive split over two reads, so the whole text so far is searched. A
    // request body is not waited for.
    while (!m_stop && request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const auto first_space = request.find(' ');
    const auto second_space = request.find(' ', first_space + 1);
    std::string response;
    {
        std::lock_guard lock(m_mutex);
        // In "GET /api/x?a=b HTTP/1.1" the spaces are at 3 and 14, so the 10 characters from 4 are
        // the target.
        if (first_space != std::string::npos && second_space != std::string::npos)
            m_targets.push_back(request.substr(first_space + 1, second_space - first_space - 1));
        if (!m_silent)
            response = "HTTP/1.1 " + std::to_string(m_status) + " Reply\r\nContent-Type: "
                       + m_content_type + "\r\nContent-Length: " + std::to_string(m_body.size())
                       + "\r\nConnection: close\r\n\r\n" + m_body;
    }
    // Empty only when silent, as a canned reply has at least its status line. Sending happens
    // outside the lock, so a slow client does not block reply() or targets().
    if (response.empty()) {
        // Hold the line open, saying nothing, until the client gives up or the test ends.
        while (!m_stop) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0)
                return;
        }
        return;
    }
    std::size_t sent = 0;
    while (sent < response.size()) {
        // A send may take only part of the text. MSG_NOSIGNAL turns a client that has gone into an
        // error here instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace test_support
