#pragma once
// The one HTTPS client of the fiscal web services (tax authorities and e-Frete), on libcurl over
// OpenSSL: a POST of bytes with the caller's headers, the status and body bytes back. The server
// certificate and host name are always verified, against the CA bundle setting or the system's;
// the client certificate comes from memory and never touches a file. An answer longer than
// max_answer_size is refused.
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "transport/fiscal/settings.h"

namespace fiscal {

// No answer: name lookup, connection, TLS (certificates included) or a time limit failed.
class https_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class certificate;
class certificate_store;

// The client certificate as the opened PFX: the certificate, its chain and its private key go
// to OpenSSL as objects when the connection is made, so no text of the key is ever made.
// Empty: no client certificate is presented.
struct client_certificate {
    std::shared_ptr<const certificate> pfx;
    bool empty() const { return !pfx; }
};

// The client certificate of a PFX in memory; certificate_error when it does not open.
client_certificate client_certificate_of(const certificate& c);
client_certificate client_certificate_of(std::string_view pfx_bytes, std::string_view password);
// The certificate of the store with exactly this serial; certificate_error "Certificado
// inválido" when the store holds none.
client_certificate client_certificate_of(const certificate_store& store, std::string_view serial);

inline constexpr std::size_t max_answer_size = 16u << 20;

struct https_options {
    // TLS 1.2 or later is always asked; LT_TLSv1_2 pins 1.2, the older types give the default.
    TSSLType ssl_type = LT_all;
    std::string ca_file;  // PEM bundle of trusted CAs; empty: the system's
    std::chrono::milliseconds connect_timeout{15000};
    std::chrono::milliseconds total_timeout{60000};  // the whole exchange, connection included
    client_certificate certificate;
};

struct https_response {
    long status = 0;
    std::string content_type;
    std::string body;  // bytes as received
};

// Any HTTP status is an answer; only a missing answer, or one longer than max_answer_size,
// throws https_error. Only https addresses are accepted.
https_response https_post(const std::string& url, std::string_view body,
                          const std::vector<std::string>& headers, const https_options& options);

}  // namespace fiscal
