#pragma once
// zlib inflate of the two wrappings the system reads: gzip members (RFC 1952) and zlib
// streams (RFC 1950). Output bytes are returned as they are.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace runtime {

// Not a stream of the expected kind, corrupt, or cut short.
class EZDecompressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a stream may inflate to unless the caller says otherwise: a few kilobytes can claim
// gigabytes, and nothing the system reads comes near this.
inline constexpr std::size_t default_inflate_limit = 64u << 20;

// One gzip member; its header must begin 1F 8B 08. Anything after the member is ignored.
// Raises EZDecompressionError when the output would pass limit bytes.
std::string gzip_decompress(std::string_view bytes, std::size_t limit = default_inflate_limit);
// One zlib stream; anything after its checksum is ignored. The same limit.
std::string zlib_decompress(std::string_view bytes, std::size_t limit = default_inflate_limit);

// Compressors for tests and for whoever writes these formats.
std::string gzip_compress(std::string_view bytes);
std::string zlib_compress(std::string_view bytes);

}  // namespace runtime
