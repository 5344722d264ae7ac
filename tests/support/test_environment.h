#pragma once
// The servers scripts/test starts for the tests (the PostgreSQL cluster, the fiscal stand-ins).
// A test that needs one fails without it, saying how to get it: a bare ctest run must not pass
// such tests green.
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace test_support {

inline std::runtime_error not_running(const std::string& what)
{
    return std::runtime_error(what + " not available: run scripts/test");
}

// The message of what f throws while the environment variable is unset (it is set back after);
// "no exception" when f throws nothing.
template <class F>
std::string error_without(const char* variable, F f)
{
    const char* value = std::getenv(variable);
    const std::optional<std::string> saved = value ? std::optional<std::string>(value) : std::nullopt;
    ::unsetenv(variable);
    std::string message = "no exception";
    try {
        f();
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (saved)
        ::setenv(variable, saved->c_str(), 1);
    return message;
}

}  // namespace test_support
