/*
 * Checks the password encryption from the block cipher up to the stored text. The first tests pin
 * Blowfish and the chaining to fixed reference values; the later ones go through CriptografaSenha
 * and DescriptografaSenha, which add the Windows-1252 conversion and the hexadecimal form. Fixed
 * expected values matter here because a round trip alone would still pass if both directions
 * changed together.
 */
#include "base/uCriptografia.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

using base::cifra::bloco;

namespace {

std::string bytes_de_hex(std::string_view h) { return base::cifra::de_hex(h); }

// Expects at least 16 hexadecimal digits; it reads eight decoded bytes without checking the
// length.
bloco bloco_de_hex(std::string_view h)
{
    const std::string b = bytes_de_hex(h);
    bloco r{};
    for (std::size_t i = 0; i < 8; ++i)
        r[i] = static_cast<std::uint8_t>(b[i]);
    return r;
}

std::string hex_de_bloco(const bloco& b)
{
    return base::cifra::para_hex(std::string(b.begin(), b.end()));
}

}  // namespace

TEST(Blowfish, PassesPublishedVectors)
{
    // Eric Young's vectors: key, plain, cipher; the last rows are the variable-key-length set.
    const struct { const char* chave; const char* claro; const char* cifrado; } casos[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
        {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233445566", "FEDCBA9876543210",
         "80C7D7D45A5479AD"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210",
         "05044B62FA52D080"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        const base::cifra::blowfish bf(bytes_de_hex(c.chave));
        EXPECT_EQ(hex_de_bloco(bf.encrypt(bloco_de_hex(c.claro))), c.cifrado);
        // Decryption starts from the published cipher text, not from the result above, so an error
        // in one direction cannot hide in the other.
        EXPECT_EQ(hex_de_bloco(bf.decrypt(bloco_de_hex(c.cifrado))), c.claro);
    }
}

TEST(CifraBytes, FollowsTheStoredFormat)
{
    // Reference values computed apart from this code: the key is the whole 32-byte
    // RIPEMD-256("abc") = afbd6e22...75459b65 (published digest), IV = E(FF x 8), CBC on full
    // blocks, the tail XORed with E(last cipher block).
    const struct { std::string claro; const char* cifrado; } casos[] = {
        {"a", "D5"},
        {"senha12", "C740D73F992A33"},
        {"12345678", "F04ED1DE45E6254C"},
        {"123456789", "F04ED1DE45E6254CA5"},
        {"Integra\x80\xe7\xe3o-WMS 2024!", "C1E096B530307C717545D2CE168A4566F02B11C51C"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cifrado);
        const std::string cifrado = base::cifra::cifra_bytes("abc", c.claro);
        EXPECT_EQ(base::cifra::para_hex(cifrado), c.cifrado);
        EXPECT_EQ(base::cifra::decifra_bytes("abc", cifrado), c.claro);
    }
}

TEST(CriptografaSenha, EmptyPasswordGivesEmptyText)
{
    EXPECT_EQ(CriptografaSenha(""), "");
    EXPECT_EQ(DescriptografaSenha(""), "");
}

TEST(CriptografaSenha, StoresTwoUpperCaseDigitsPerByteAndRoundTrips)
{
    // The sizes count Windows-1252 bytes, not UTF-8 ones: the last password has 14 bytes in UTF-8
    // but 10 once converted, so 20 digits are stored.
    const struct { std::string senha; std::size_t bytes; } casos[] = {
        {"a", 1}, {"1234567", 7}, {"12345678", 8}, {"123456789", 9}, {"senha secreta 16", 16},
        {"p\xC3\xA1ssw\xC3\xB5rd-\xE2\x82\xAC", 10},  // accents and "€" take one byte each
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.senha);
        const std::string cifrado = CriptografaSenha(c.senha);
        EXPECT_EQ(cifrado.size(), 2 * c.bytes);
        EXPECT_EQ(cifrado.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(CriptografaSenha(c.senha), cifrado);  // fixed IV: always the same text
        EXPECT_EQ(DescriptografaSenha(cifrado), c.senha);
    }
}

TEST(CriptografaSenha, GivesTheStoredTextsUnderTheDefaultPassphrase)
{
    // Settings files already written hold these: a changed passphrase or key would lose them.
    const struct { const char* senha; const char* cifrado; } casos[] = {
        {"a", "70"}, {"A", "50"}, {"s\xC3\xAAnha", "62C55D997A"},  // "sênha", Windows-1252 on disk
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.senha);
        EXPECT_EQ(CriptografaSenha(c.senha), c.cifrado);
        EXPECT_EQ(DescriptografaSenha(c.cifrado), c.senha);
    }
}

TEST(CriptografaSenha, EuroRoundTripsAndMissingCharacterBecomesQuestionMark)
{
    EXPECT_EQ(CriptografaSenha("\xE2\x82\xAC").size(), 2u);  // "€" is one Windows-1252 byte
    EXPECT_EQ(DescriptografaSenha(CriptografaSenha("10\xE2\x82\xAC")), "10\xE2\x82\xAC");
    // Omega has no Windows-1252 code, so the loss happens when encrypting and decryption cannot
    // bring it back.
    EXPECT_EQ(DescriptografaSenha(CriptografaSenha("x\xCE\xA9y")), "x?y");  // "Ω"
}

TEST(DescriptografaSenha, AcceptsLowerCaseAndIgnoresAnOddLastDigit)
{
    const std::string cifrado = CriptografaSenha("senha12");
    std::string minusculo = cifrado;
    for (auto& c : minusculo)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(DescriptografaSenha(minusculo), "senha12");
    EXPECT_EQ(DescriptografaSenha(cifrado + "7"), "senha12");
    // A single digit makes no whole byte, so nothing is left to decrypt.
    EXPECT_EQ(DescriptografaSenha("A"), "");
}

TEST(DescriptografaSenha, RefusesTextOutsideTheHexAlphabet)
{
    const std::string cifrado = CriptografaSenha("senha12");
    // A wrong digit in the middle, a trailing space, a leading "$", a line break and an accented
    // letter: none is skipped or trimmed.
    for (const std::string& ruim : {cifrado.substr(0, 4) + "G" + cifrado.substr(5), cifrado + " ",
                                   "$" + cifrado, std::string("12\n34"), std::string("\xC3\xA9")}) {
        SCOPED_TRACE(ruim);
        try {
            DescriptografaSenha(ruim);
            // Reached only if nothing was thrown. An exception of another type leaves the loop and
            // fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("not a valid hexadecimal"), std::string::npos);
        }
    }
}
