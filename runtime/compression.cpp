/*
 * Packs and unpacks whole buffers with zlib. The public functions differ mainly in the window_bits
 * they hand to the two loops, which picks the gzip or the zlib wrapping; gzip_decompress also
 * checks the header first. Both loops pass the input in one piece and collect the output through a
 * 64 KB buffer.
 */
#include "runtime/compression.h"

#include <zlib.h>

#include <climits>

namespace runtime {

namespace {

// window_bits: 15 for zlib, 15 + 16 for gzip.
std::string inflate_all(std::string_view bytes, int window_bits, std::size_t limit)
{
    // avail_in is an unsigned int, so a longer input would be cut by the cast below.
    if (bytes.size() > UINT_MAX)
        throw EZDecompressionError("Compressed data too large");
    z_stream z{};
    if (inflateInit2(&z, window_bits) != Z_OK)
        throw EZDecompressionError("Could not start decompression");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - z.avail_out;
        // out never exceeds limit, so the subtraction cannot wrap, and output of exactly limit
        // bytes still passes. Checking before the append bounds what is held in memory.
        if (produced > limit - out.size()) {
            inflateEnd(&z);
            throw EZDecompressionError("Decompressed data exceeds the limit of " + std::to_string(limit)
                                       + " bytes");
        }
        out.append(buffer, produced);
        // Z_OK with a full buffer only means more output may be waiting, even when the input is
        // used up. Input gone with room left in the buffer means the stream stopped before its
        // end.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
            inflateEnd(&z);
            throw EZDecompressionError("Compressed data is truncated");
        }
        // Z_NEED_DICT, a stream that wants a preset dictionary, also ends here; z.msg may be null,
        // hence the fallback text.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            const std::string why = z.msg ? z.msg : "invalid compressed data";
            inflateEnd(&z);
            throw EZDecompressionError("Decompression error: " + why);
        }
    }
    inflateEnd(&z);
    return out;
}

std::string deflate_all(std::string_view bytes, int window_bits)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw std::runtime_error("Could not start compression");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        // Z_FINISH announces that no more input follows, so the loop only drains output until
        // Z_STREAM_END.
        rc = deflate(&z, Z_FINISH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string gzip_decompress(std::string_view bytes, std::size_t limit)
{
    // zlib would also take a header with another method; the format allows only deflate.
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0x1F
        || static_cast<unsigned char>(bytes[1]) != 0x8B || static_cast<unsigned char>(bytes[2]) != 0x08)
        throw EZDecompressionError("Invalid gzip header");
    return inflate_all(bytes, 15 + 16, limit);
}

std::string zlib_decompress(std::string_view bytes, std::size_t limit)
{
    return inflate_all(bytes, 15, limit);
}

std::string gzip_compress(std::string_view bytes)
{
    return deflate_all(bytes, 15 + 16);
}

std::string zlib_compress(std::string_view bytes)
{
    return deflate_all(bytes, 15);
}

}  // namespace runtime
