#include "transport/fiscal/https_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "transport/fiscal/certificate.h"
#include "transport/fiscal/store.h"

namespace fiscal {

namespace {

struct answer_sink {
    std::string* body;
    bool too_long = false;
};

// Stops the transfer (0 taken) at the first bytes past the limit.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<answer_sink*>(user);
    const std::size_t n = size * count;
    if (n > max_answer_size - sink->body->size()) {
        sink->too_long = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

// The client certificate goes to OpenSSL's context of the connection as the PFX's objects.
CURLcode use_client_certificate(CURL*, void* ssl_ctx, void* user)
{
    const auto* pfx = static_cast<const certificate*>(user);
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    bool ok = SSL_CTX_use_certificate(ctx, pfx->x509()) == 1 && SSL_CTX_use_PrivateKey(ctx, pfx->private_key()) == 1;
    for (X509* c : pfx->chain())
        ok = ok && SSL_CTX_add1_chain_cert(ctx, c) == 1;
    ok = ok && SSL_CTX_check_private_key(ctx) == 1;
    ERR_clear_error();
    return ok ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

struct curl_deleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct slist_deleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

long tls_version(TSSLType type)
{
    // The services refuse anything older than TLS 1.2; an old type in the company's parameter
    // must not weaken the connection, so it means the default like an unknown one.
    if (type == LT_TLSv1_2)
        return static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);
    return CURL_SSLVERSION_TLSv1_2;
}

}  // namespace

client_certificate client_certificate_of(const certificate& c)
{
    return {std::make_shared<const certificate>(c)};
}

client_certificate client_certificate_of(std::string_view pfx_bytes, std::string_view password)
{
    return client_certificate_of(certificate::from_pfx(pfx_bytes, password));
}

client_certificate client_certificate_of(const certificate_store& store, std::string_view serial)
{
    const auto found = store.find(serial);
    if (!found)
        throw certificate_error("Certificado inválido");
    return client_certificate_of(*found);
}

https_response https_post(const std::string& url, std::string_view body,
                          const std::vector<std::string>& headers, const https_options& options)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, curl_deleter> curl{curl_easy_init()};
    if (!curl)
        throw https_error("Não foi possível iniciar o cliente HTTPS");
    std::unique_ptr<curl_slist, slist_deleter> list;
    // libcurl would otherwise add "Expect: 100-continue" to larger bodies and wait for it.
    list.reset(curl_slist_append(list.release(), "Expect:"));
    for (const auto& h : headers)
        list.reset(curl_slist_append(list.release(), h.c_str()));

    https_response r;
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
    // Loopback never goes through a proxy, whatever the environment lists besides.
    std::string no_proxy = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"})
        if (const char* v = std::getenv(name); v && *v)
            no_proxy += std::string(",") + v;
    curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, tls_version(options.ssl_type));
    if (!options.ca_file.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
    if (!options.certificate.empty()) {
        // A libcurl without OpenSSL cannot hand the certificate over: the post would go out
        // without it and fail at the server for no reason the user could see.
        CURLcode taken = curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &use_client_certificate);
        if (taken == CURLE_OK)
            taken = curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA,
                                     const_cast<certificate*>(options.certificate.pfx.get()));
        if (taken != CURLE_OK)
            throw https_error("O cliente HTTPS não consegue apresentar o certificado digital a " + url + ": " +
                              (taken == CURLE_NOT_BUILT_IN ? std::string("a libcurl instalada não usa o OpenSSL")
                                                           : std::string(curl_easy_strerror(taken))));
    }
    answer_sink sink{&r.body};
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);

    const CURLcode rc = curl_easy_perform(c);
    if (sink.too_long)
        throw https_error("A resposta de " + url + " passou de " + std::to_string(max_answer_size >> 20) +
                          " MiB e foi recusada");
    if (rc != CURLE_OK)
        throw https_error("Falha na comunicação com " + url + ": "
                          + (message[0] ? message : curl_easy_strerror(rc)));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        r.content_type = type;
    return r;
}

}  // namespace fiscal
