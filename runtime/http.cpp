/*
 * Runs a blocking GET on a libcurl easy handle and percent-encodes text for use in URLs. Each
 * request makes sure libcurl is initialised once per process, sets up a fresh handle and lets
 * libcurl push the body piece by piece into the response that is returned. The handle and the
 * header list belong to unique_ptrs, so a throw frees both.
 */
#include "runtime/http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace runtime {

namespace {

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl aborts the transfer when the callback returns a count other than the one it offered, so
// the full size goes back after the append.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

struct curl_deleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct slist_deleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

http_response http_get(const std::string& url, const http_options& options)
{
    global_init();
    std::unique_ptr<CURL, curl_deleter> curl{curl_easy_init()};
    if (!curl)
        throw http_error("Could not start the HTTP client");
    std::unique_ptr<curl_slist, slist_deleter> headers;
    // curl_slist_append returns the list's head, so ownership is released for the call and taken
    // back with its result.
    for (const auto& h : options.headers)
        headers.reset(curl_slist_append(headers.release(), h.c_str()));

    http_response r;
    // Zeroed, so that an empty first byte later tells that libcurl wrote no detail and the general
    // text for the code is used.
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // Loopback never goes through a proxy, whatever the environment lists besides.
    std::string no_proxy = "localhost,127.0.0.1,::1";
    // CURLOPT_NOPROXY overrides the environment's list instead of adding to it, so those entries
    // are appended here.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        if (const char* v = std::getenv(name); v && *v)
            no_proxy += std::string(",") + v;
    curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeout.count()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    if (!options.ca_file.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
    if (headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK)
        throw http_error(std::string("HTTP request failed: ")
                         + (message[0] ? message : curl_easy_strerror(rc)));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    return r;
}

std::string url_encode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 0x80 up give a shift result of 8 to 15 and not a negative index. A
    // space becomes %20, and "é" in UTF-8 (C3 A9) becomes %C3%A9.
    for (unsigned char ch : text) {
        const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')
                                || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_'
                                || ch == '~';
        if (unreserved) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

}  // namespace runtime
