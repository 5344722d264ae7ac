/*
 * Exercises http_get against a small local server, and url_encode on its own. Any HTTP answer,
 * even a 404, comes back as a result; http_error is kept for requests that get no answer, which
 * must end within the timeout.
 */
#include "runtime/http.h"

#include "tests/support/http_server.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {
runtime::http_options limite(std::chrono::milliseconds t)
{
    runtime::http_options o;
    o.timeout = t;
    return o;
}
}  // namespace

TEST(HttpGet, GivesStatusAndBodyOfAnyAnswer)
{
    test_support::http_server servidor;
    servidor.reply(200, "{\"a\":1}");
    auto r = runtime::http_get(servidor.base_url() + "x/y?z=1");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"a\":1}");
    servidor.reply(404, "nada aqui", "text/plain");
    r = runtime::http_get(servidor.base_url());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "nada aqui");
    // Path and query arrive unchanged, in request order.
    EXPECT_EQ(servidor.targets(), (std::vector<std::string>{"/x/y?z=1", "/"}));
}

TEST(HttpGet, NoAnswerThrowsWithinTheTimeLimit)
{
    std::string fechado;
    {
        // The inner scope destroys the server, so its address outlives it.
        test_support::http_server s;
        fechado = s.base_url();
    }
    EXPECT_THROW(runtime::http_get(fechado, limite(1s)), runtime::http_error);

    test_support::http_server mudo;
    mudo.never_answer();
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(runtime::http_get(mudo.base_url(), limite(500ms)), runtime::http_error);
    // Far above the 500ms limit, to tolerate slow machines while still catching an ignored
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 3s);

    EXPECT_THROW(runtime::http_get("ftp://127.0.0.1/"), runtime::http_error);
}

TEST(HttpGet, HttpsToAServerWithoutTlsFailsWithinTheLimit)
{
    // The handshake never completes; the limit ends the wait.
    test_support::http_server servidor;
    servidor.reply(200, "x");
    // The port speaks plain HTTP only.
    const std::string url = "https://127.0.0.1:" + std::to_string(servidor.port()) + "/";
    EXPECT_THROW(runtime::http_get(url, limite(2s)), runtime::http_error);
}

TEST(UrlEncode, KeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(runtime::url_encode("2024-03-05 09:07:03"), "2024-03-05%2009%3A07%3A03");
    // Encoding works per byte: ç is two bytes in UTF-8, giving %C3%A7.
    EXPECT_EQ(runtime::url_encode("a_b.c~d&e=f/ç"), "a_b.c~d%26e%3Df%2F%C3%A7");
}
