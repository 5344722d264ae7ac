/*
 * Lays out, writes and recognises the trailer of a save in place, and reads the older mark kept in
 * an extended attribute. Both encode and decode depend on the same byte offsets and checksum, and
 * decode runs geometry_of again on the sizes it reads, so a trailer counts only where its own
 * numbers would have put it. Nothing here changes a file or keeps state between calls.
 */
#include "runtime/file_mark.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/xattr.h>
#include <xxhash.h>

namespace runtime::file_layer::journal {
namespace {

constexpr char magic[16] = {'v', 'a', 'r', 'n', 'e', 'l', '-', 'd', 'i', 'a', 'r', 'i', 'o', ' ', '1', '\n'};
constexpr std::size_t summed = trailer_size - 8;

// Least significant byte first whatever the host's order, so the trailer reads the same on any
// machine.
void put64(char* at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint64_t get64(const char* at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return v;
}

}  // namespace

std::uint64_t hash_of(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

std::optional<geometry> geometry_of(off_t earlier, off_t fresh)
{
    // A quarter of the range leaves room for both sizes and the rounding below without signed
    // overflow.
    constexpr off_t most = std::numeric_limits<off_t>::max() / 4;
    if (earlier < 0 || fresh < 0 || earlier > most || fresh > most) return std::nullopt;
    const off_t larger = earlier > fresh ? earlier : fresh;
    // From 5000 bytes to 100: tail 8192, trailer at 8320 (8292 rounded up to 64), size 8384.
    const off_t tail = (larger + page - 1) / page * page;
    const off_t at = (tail + fresh + 63) / 64 * 64;
    return geometry{tail, at, at + static_cast<off_t>(trailer_size)};
}

std::string encode(const trailer& t)
{
    // Bytes 48 to 55 stay zero and are covered by the checksum too.
    std::string out(trailer_size, '\0');
    std::memcpy(out.data(), magic, sizeof magic);
    put64(out.data() + 16, static_cast<std::uint64_t>(t.earlier));
    put64(out.data() + 24, static_cast<std::uint64_t>(t.tail));
    put64(out.data() + 32, static_cast<std::uint64_t>(t.size));
    put64(out.data() + 40, t.hash);
    put64(out.data() + summed, XXH3_64bits(out.data(), summed));
    return out;
}

std::optional<trailer> decode(std::string_view last, off_t size)
{
    if (last.size() != trailer_size || std::memcmp(last.data(), magic, sizeof magic) != 0) return std::nullopt;
    if (get64(last.data() + summed) != XXH3_64bits(last.data(), summed)) return std::nullopt;
    // Read as unsigned and bounded by the file before any sum: a hand-made one may say anything.
    const std::uint64_t e = get64(last.data() + 16), t = get64(last.data() + 24), n = get64(last.data() + 32);
    const auto whole = static_cast<std::uint64_t>(size);
    if (size < 0 || e > whole || t > whole || n > whole) return std::nullopt;
    const std::optional<geometry> g = geometry_of(static_cast<off_t>(e), static_cast<off_t>(n));
    if (!g || g->tail != static_cast<off_t>(t) || g->size != size) return std::nullopt;
    // The tail's hash is handed over uncompared, as the tail's bytes are not at hand here.
    return trailer{static_cast<off_t>(e), static_cast<off_t>(t), static_cast<off_t>(n), get64(last.data() + 40)};
}

old_mark old_mark_of(int fd)
{
    char buffer[8192];
    const ssize_t n = ::fgetxattr(fd, mark_attribute, buffer, sizeof buffer);
    old_mark out;
    if (n < 0) {
        // Longer than any mark those releases set: there is one, naming nothing that can be told.
        out.present = errno == ERANGE;
        return out;
    }
    out.present = true;
    // Its path line, as text a person reads: nothing but printable characters, and not too many.
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    constexpr std::string_view key = "\ncaminho ";
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return out;
    std::string_view path = text.substr(at + key.size());
    path = path.substr(0, path.find('\n'));
    // The cast keeps bytes from 0x80 up, as in UTF-8 accents, from counting as negative and
    // turning into '?'.
    for (const char c : path.substr(0, 1024)) out.copy += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out;
}

}  // namespace runtime::file_layer::journal
