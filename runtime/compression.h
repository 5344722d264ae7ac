#pragma once
// zlib inflate of the two wrappings the system reads: gzip members (RFC 1952) and zlib
// streams (RFC 1950). Output bytes are returned as they are.
#include <stdexcept>
#include <string>
#include <string_view>

namespace runtime {

// Not a stream of the expected kind, corrupt, or cut short.
class EZDecompressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One gzip member; its header must begin 1F 8B 08. Anything after the member is ignored.
std::string gzip_decompress(std::string_view bytes);
// One zlib stream; anything after its checksum is ignored.
std::string zlib_decompress(std::string_view bytes);

// Compressors for tests and for whoever writes these formats.
std::string gzip_compress(std::string_view bytes);
std::string zlib_compress(std::string_view bytes);

}  // namespace runtime
