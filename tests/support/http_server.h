#pragma once
// A tiny HTTP server on a free loopback port, answering every request with one canned reply,
// or holding the connection without a word, to stand for a server that never answers.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class http_server {
public:
    http_server();
    ~http_server();
    http_server(const http_server&) = delete;
    http_server& operator=(const http_server&) = delete;

    void reply(int status, std::string body, std::string content_type = "application/json");
    void never_answer();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    std::string base_url() const;
    // The request targets received so far ("/api/x?a=b"), in order.
    std::vector<std::string> targets() const;

private:
    void run();
    void serve(int client);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    std::string m_content_type = "application/json";
    bool m_silent = false;
    std::vector<std::string> m_targets;
    std::thread m_thread;
};

}  // namespace test_support
