#pragma once
// Plain HTTP(S) requests on libcurl: TLS 1.2 or later with the server certificate and host name
// verified, and a time limit on the whole exchange, so that a dead network cannot hang a caller.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// No answer at all: name lookup, connection, TLS or the time limit failed.
class http_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct http_options {
    std::chrono::milliseconds timeout{5000};  // the whole request, connection included
    std::string ca_file;                      // empty: the system's CA bundle
    std::vector<std::string> headers;         // "Name: value"
};

struct http_response {
    long status = 0;
    std::string body;  // bytes as received
};

// Any status the server sends is an answer; only a missing answer throws http_error.
http_response http_get(const std::string& url, const http_options& options = {});

// Percent-encoding of everything but the unreserved characters (RFC 3986).
std::string url_encode(std::string_view text);

}  // namespace runtime
