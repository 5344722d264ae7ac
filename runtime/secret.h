#pragma once
// A secret text (a password) that overwrites its memory whenever it lets it go: when it is
// reassigned, cleared, moved from or destroyed. Every copy is made at once into a buffer of
// its own size, so no growth leaves a copy behind in memory given back.
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace runtime {

// Overwrites the text's whole buffer and empties it, so that the memory it gives back holds
// nothing of it.
void wipe(std::string& text);

class secret {
public:
    secret() = default;
    // A copy of the text (the caller's text stays the caller's to wipe).
    template <class T>
        requires std::convertible_to<const T&, std::string_view>
    secret(const T& text) : m_text(std::string_view(text))
    {
    }
    // Takes the text's buffer; what a short text leaves in the source is wiped.
    secret(std::string&& text) noexcept;
    secret(const secret& other) : m_text(other.m_text) {}
    secret(secret&& other) noexcept;
    secret& operator=(const secret& other);
    secret& operator=(secret&& other) noexcept;
    ~secret() { wipe(m_text); }

    void clear() { wipe(m_text); }
    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }
    std::string_view view() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }

private:
    // Never grown in place: the old text is wiped before its buffer can be given back.
    std::string m_text;
};

// The Windows-1252 conversions of text.h into a secret, in a buffer reserved for the longest
// result at once.
secret secret_utf8_to_cp1252(std::string_view utf8);
secret secret_cp1252_to_utf8(std::string_view bytes);

}  // namespace runtime
