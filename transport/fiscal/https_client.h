#pragma once
// The one HTTPS client of the fiscal web services (tax authorities and e-Frete), on libcurl over
// OpenSSL: a POST of bytes with the caller's headers, the status and body bytes back. The server
// certificate and host name are always verified, against the CA bundle setting or the system's;
// the client certificate comes from memory and never touches a file.
#include <chrono>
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

// The certificate (chain certificates may follow it) and its unencrypted private key, as PEM
// texts in memory. Empty: no client certificate is presented.
struct client_certificate {
    std::string certificate_pem;
    std::string private_key_pem;
    bool empty() const { return certificate_pem.empty(); }
};

class certificate;
class certificate_store;

// The client certificate of a PFX in memory; certificate_error when it does not open.
client_certificate client_certificate_of(const certificate& c);
client_certificate client_certificate_of(std::string_view pfx_bytes, std::string_view password);
// The certificate of the store with exactly this serial; certificate_error "Certificado
// inválido" when the store holds none.
client_certificate client_certificate_of(const certificate_store& store, std::string_view serial);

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

// Any HTTP status is an answer; only a missing answer throws https_error. Only https addresses
// are accepted.
https_response https_post(const std::string& url, std::string_view body,
                          const std::vector<std::string>& headers, const https_options& options);

}  // namespace fiscal
