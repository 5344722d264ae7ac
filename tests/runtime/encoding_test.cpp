/*
 * Checks base64, the gzip and zlib wrappings, and Format by round trips and fixed expected
 * results. Malformed or oversized compressed input and bad format arguments must throw instead of
 * giving a partial result.
 */
#include "runtime/base64.h"
#include "runtime/compression.h"
#include "runtime/text_format.h"

#include <gtest/gtest.h>

TEST(Base64, MatchesTheStandardVectors)
{
    const struct { const char* bytes; const char* texto; } casos[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(runtime::base64_encode(c.bytes), c.texto);
        EXPECT_EQ(runtime::base64_decode(c.texto), c.bytes);
    }
    // Line breaks inside the encoded text are skipped, as wrapped base64 needs.
    EXPECT_EQ(runtime::base64_decode("Zm9v\r\nYmFy"), "foobar");
    // Covers every byte value, including zero and those above 127.
    const std::string todos = [] { std::string s; for (int i = 0; i < 256; ++i) s += static_cast<char>(i); return s; }();
    EXPECT_EQ(runtime::base64_decode(runtime::base64_encode(todos)), todos);
}

TEST(Compression, RoundTripsAndRefusesTheOtherWrapping)
{
    const std::string dados = std::string(100000, 'a') + "fim\0meio"; 
    EXPECT_EQ(runtime::gzip_decompress(runtime::gzip_compress(dados)), dados);
    EXPECT_EQ(runtime::zlib_decompress(runtime::zlib_compress(dados)), dados);
    EXPECT_EQ(runtime::zlib_decompress(runtime::zlib_compress("")), "");
    EXPECT_THROW(runtime::gzip_decompress(runtime::zlib_compress(dados)), runtime::EZDecompressionError);
    EXPECT_THROW(runtime::zlib_decompress(runtime::gzip_compress(dados)), runtime::EZDecompressionError);
    const std::string z = runtime::zlib_compress(dados);
    // The last 4 bytes of a zlib stream are its checksum, so the data is all there and still must
    // be refused.
    EXPECT_THROW(runtime::zlib_decompress(z.substr(0, z.size() - 4)), runtime::EZDecompressionError);
    EXPECT_THROW(runtime::zlib_decompress(""), runtime::EZDecompressionError);
}

TEST(Compression, RefusesOutputPastTheLimit)
{
    const std::string dados(200000, 'a');
    // The limit is inclusive: 200000 bytes fit a limit of 200000 and not one of 199999.
    EXPECT_EQ(runtime::zlib_decompress(runtime::zlib_compress(dados), dados.size()), dados);
    EXPECT_THROW(runtime::zlib_decompress(runtime::zlib_compress(dados), dados.size() - 1),
                 runtime::EZDecompressionError);
    EXPECT_THROW(runtime::gzip_decompress(runtime::gzip_compress(dados), 1000), runtime::EZDecompressionError);
}

TEST(Format, FollowsThePlatformSpecifiers)
{
    EXPECT_EQ(Format("%s tem %d itens", {"Pedido", 3}), "Pedido tem 3 itens");
    EXPECT_EQ(Format("[%5d|%-5d|%.4d|%x]", {42, 42, 42, 255}), "[   42|42   |0042|FF]");
    EXPECT_EQ(Format("%-7s|%6.6d", {"Erro", 1234}), "Erro   |001234");
    // Comma for decimals and point for thousands, and rounding to one place takes -0.75 to -0,8.
    EXPECT_EQ(Format("%.2f %n %.1f", {2.5, 1234567.891, -0.75}), "2,50 1.234.567,89 -0,8");
    EXPECT_EQ(Format("%m", {Currency::from_cents(-123450)}), "(R$1.234,50)");
    // An index also moves the position for what follows: after %0:s the plain %s takes argument 1,
    // giving b.
    EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}), "b a b");
    // The star takes its width, 4, from the arguments before the value 7.
    EXPECT_EQ(Format("%*d|%.3s|100%%", {4, 7, "abcdef"}), "   7|abc|100%");
    EXPECT_THROW(Format("%d", {"texto"}), runtime::EConvertError);
    EXPECT_THROW(Format("%s %s", {"um"}), runtime::EConvertError);
    EXPECT_THROW(Format("%q", {1}), runtime::EConvertError);
}
