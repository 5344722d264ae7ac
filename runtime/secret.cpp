#include "runtime/secret.h"

#include <openssl/crypto.h>

#include <utility>

#include "runtime/text.h"

namespace runtime {

void wipe(std::string& text)
{
    OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

secret::secret(std::string&& text) noexcept : m_text(std::move(text))
{
    wipe(text);
}

secret::secret(secret&& other) noexcept : m_text(std::move(other.m_text))
{
    wipe(other.m_text);
}

secret& secret::operator=(const secret& other)
{
    if (this != &other) {
        wipe(m_text);
        m_text.reserve(other.size());
        m_text.assign(other.m_text);
    }
    return *this;
}

secret& secret::operator=(secret&& other) noexcept
{
    if (this != &other) {
        // A move hands this buffer to the source or frees it: wiped first either way.
        wipe(m_text);
        m_text = std::move(other.m_text);
        wipe(other.m_text);
    }
    return *this;
}

secret secret_utf8_to_cp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());  // never longer than its UTF-8
    append_from_utf8(out, utf8, code_page::windows1252);
    return secret(std::move(out));
}

secret secret_cp1252_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);  // a character of the code page is at most three bytes
    append_to_utf8(out, bytes, code_page::windows1252);
    return secret(std::move(out));
}

}  // namespace runtime
