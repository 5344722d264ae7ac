#pragma once
// What a call raised: the exception's text, or "" when it raised none.
#include <exception>
#include <string>

namespace test_support {

template <class F>
std::string mensagem(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace test_support
