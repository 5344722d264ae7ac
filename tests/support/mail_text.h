#pragma once
// Reading back a raw message that the SMTP test server received: its headers, its subject and
// its single-part text body, decoded.
#include <string>

#include "runtime/base64.h"

namespace test_support {

// A header's value, continuation lines joined; empty when absent.
inline std::string mail_header(const std::string& raw, const std::string& name)
{
    const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    std::size_t pos = 0;
    auto next_line = [&] {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        return line;
    };
    while (pos < head.size()) {
        std::string line = next_line();
        while (pos < head.size() && (head[pos] == ' ' || head[pos] == '\t'))
            line += next_line();
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            const auto v = line.find_first_not_of(' ', name.size() + 1);
            return v == std::string::npos ? std::string() : line.substr(v);
        }
    }
    return {};
}

// Base64 encoded words put together; other text as it is.
inline std::string mail_decode_words(const std::string& value)
{
    std::string out;
    std::size_t pos = 0;
    while ((pos = value.find("=?", pos)) != std::string::npos) {
        const auto q = value.find("?B?", pos);
        const auto end = value.find("?=", q + 3);
        if (q == std::string::npos || end == std::string::npos)
            break;
        out += runtime::base64_decode(value.substr(q + 3, end - q - 3));
        pos = end + 2;
    }
    return out.empty() ? value : out;
}

inline std::string mail_subject(const std::string& raw)
{
    return mail_decode_words(mail_header(raw, "Subject"));
}

// The body of a single-part message, its transfer encoding undone.
inline std::string mail_body(const std::string& raw)
{
    const auto start = raw.find("\r\n\r\n");
    const std::string b = start == std::string::npos ? std::string() : raw.substr(start + 4);
    if (mail_header(raw, "Content-Transfer-Encoding") == "base64")
        return runtime::base64_decode(b);
    return b;
}

}  // namespace test_support
