#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding) on bytes.
#include <string>
#include <string_view>

namespace runtime {

std::string base64_encode(std::string_view bytes);
// Characters outside the alphabet (line breaks, blanks) are skipped; decoding stops at "=".
std::string base64_decode(std::string_view text);

}  // namespace runtime
