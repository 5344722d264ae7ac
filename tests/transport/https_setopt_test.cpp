// A libcurl that cannot hand the client certificate to OpenSSL (one built without OpenSSL
// answers CURLE_NOT_BUILT_IN for the context callback): the post fails saying why, before
// anything goes out. This executable alone takes curl_easy_setopt before libcurl does, to be
// that libcurl; every other option reaches the real one.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <filesystem>
#include <string>

#include "tests/transport/pfx_fixture.h"
#include "transport/fiscal/https_client.h"

namespace {

bool refuse_context_callback = true;

}  // namespace

extern "C" CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...)
{
    using setopt = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto real = reinterpret_cast<setopt>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    if (option == CURLOPT_SSL_CTX_FUNCTION && refuse_context_callback)
        return CURLE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = real(handle, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        rc = real(handle, option, va_arg(args, curl_off_t));
    else
        rc = real(handle, option, va_arg(args, void*));
    va_end(args);
    return rc;
}

namespace {

TEST(FiscalHttps, ACertificateLibcurlCannotTakeFailsSayingWhy)
{
    const auto folder = fiscal_test::scratch_folder("setopt");
    const auto pfx = fiscal_test::make_pfx(folder, {});
    fiscal::https_options o;
    o.certificate = fiscal::client_certificate_of(pfx.bytes, "senha-teste");
    o.connect_timeout = std::chrono::milliseconds(2000);
    const std::string url = "https://127.0.0.1:1/status";
    try {
        fiscal::https_post(url, "<x/>", {}, o);
        ADD_FAILURE() << "posted";
    } catch (const fiscal::https_error& e) {
        EXPECT_STREQ(e.what(), ("O cliente HTTPS não consegue apresentar o certificado digital a " + url +
                                ": a libcurl instalada não usa o OpenSSL")
                                   .c_str());
    }
    // Taken, the post goes on to the connection (where nothing listens).
    refuse_context_callback = false;
    try {
        fiscal::https_post(url, "<x/>", {}, o);
        ADD_FAILURE() << "posted";
    } catch (const fiscal::https_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Falha na comunicação com " + url, 0), 0u) << e.what();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
