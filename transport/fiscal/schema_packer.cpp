// Build tool: packs files into the library's archive format, the one DescompactaArquivo reads:
// one zlib stream holding a 32-bit file count and, per file, a 32-bit name length, the name in
// Windows-1252, a 32-bit size and the bytes, then one trailing zero byte (little-endian).
//   fiscal_schema_packer <archive> <name> <file> [<name> <file> ...]
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "runtime/compression.h"
#include "runtime/text.h"

namespace {

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s archive [name file]...\n", argv[0]);
        return 2;
    }
    try {
        std::string packed;
        put32(packed, static_cast<std::uint32_t>((argc - 2) / 2));
        for (int i = 2; i < argc; i += 2) {
            const std::string name = runtime::utf8_to_cp1252(argv[i]);
            const std::string bytes = runtime::read_file_bytes(argv[i + 1]);
            put32(packed, static_cast<std::uint32_t>(name.size()));
            packed += name;
            put32(packed, static_cast<std::uint32_t>(bytes.size()));
            packed += bytes;
        }
        packed += '\0';
        runtime::write_file_bytes(argv[1], runtime::zlib_compress(packed));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
