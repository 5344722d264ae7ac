#include "base/uCriptografia.h"

#include "runtime/format.h"
#include "runtime/text.h"

#include <crypto++/blowfish.h>
#include <crypto++/ripemd.h>
#include <crypto++/secblock.h>

#include <stdexcept>

#ifndef VARNEL_CIPHER_PASSPHRASE_HEX
#error "VARNEL_CIPHER_PASSPHRASE_HEX must be set by the build"
#endif

namespace base::cifra {

struct blowfish::impl {
    CryptoPP::Blowfish::Encryption enc;
    CryptoPP::Blowfish::Decryption dec;
};

blowfish::blowfish(std::string_view chave) : m_impl(std::make_unique<impl>())
{
    const auto* k = reinterpret_cast<const CryptoPP::byte*>(chave.data());
    m_impl->enc.SetKey(k, chave.size());
    m_impl->dec.SetKey(k, chave.size());
}

blowfish::~blowfish() = default;

bloco blowfish::encrypt(const bloco& b) const
{
    bloco r;
    m_impl->enc.ProcessBlock(b.data(), r.data());
    return r;
}

bloco blowfish::decrypt(const bloco& b) const
{
    bloco r;
    m_impl->dec.ProcessBlock(b.data(), r.data());
    return r;
}

namespace {

// The whole 32-byte digest is the key; a shorter key would not read the stored passwords.
CryptoPP::SecByteBlock chave_da_frase(std::string_view frase)
{
    CryptoPP::SecByteBlock digest(CryptoPP::RIPEMD256::DIGESTSIZE);
    CryptoPP::RIPEMD256 h;
    h.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(frase.data()), frase.size());
    return digest;
}

bloco le_bloco(std::string_view s, std::size_t pos)
{
    bloco b{};
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(s[pos + i]);
    return b;
}

void grava_bloco(std::string& s, const bloco& b)
{
    for (auto c : b)
        s.push_back(static_cast<char>(c));
}

bloco xor_bloco(const bloco& a, const bloco& b)
{
    bloco r;
    for (std::size_t i = 0; i < 8; ++i)
        r[i] = a[i] ^ b[i];
    return r;
}

// CBC on the full blocks; the tail is XORed with the encryption of the last cipher block
// (or of the IV), the same way in both directions.
std::string processa(std::string_view frase, std::string_view bytes, bool cifrar)
{
    if (bytes.empty())
        return {};
    const auto chave = chave_da_frase(frase);
    const blowfish bf(std::string_view(reinterpret_cast<const char*>(chave.data()), chave.size()));
    bloco anterior = bf.encrypt(bloco{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

    std::string saida;
    saida.reserve(bytes.size());
    const std::size_t cheios = bytes.size() / 8 * 8;
    for (std::size_t pos = 0; pos < cheios; pos += 8) {
        const bloco entrada = le_bloco(bytes, pos);
        if (cifrar) {
            anterior = bf.encrypt(xor_bloco(entrada, anterior));
            grava_bloco(saida, anterior);
        } else {
            grava_bloco(saida, xor_bloco(bf.decrypt(entrada), anterior));
            anterior = entrada;
        }
    }
    if (cheios < bytes.size()) {
        const bloco k = bf.encrypt(anterior);
        for (std::size_t i = cheios; i < bytes.size(); ++i)
            saida.push_back(static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ k[i - cheios]));
    }
    return saida;
}

int valor_hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string cifra_bytes(std::string_view frase, std::string_view bytes)
{
    return processa(frase, bytes, true);
}

std::string decifra_bytes(std::string_view frase, std::string_view bytes)
{
    return processa(frase, bytes, false);
}

std::string para_hex(std::string_view bytes)
{
    static constexpr char digitos[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        r.push_back(digitos[b >> 4]);
        r.push_back(digitos[b & 0x0F]);
    }
    return r;
}

std::string de_hex(std::string_view texto)
{
    // Stored texts are never written with separators, so anything else is refused outright.
    for (char c : texto)
        if (valor_hex(c) < 0)
            throw std::invalid_argument("Input is not a valid hexadecimal format");
    std::string r;
    r.reserve(texto.size() / 2);
    for (std::size_t i = 0; i + 1 < texto.size(); i += 2)
        r.push_back(static_cast<char>(valor_hex(texto[i]) << 4 | valor_hex(texto[i + 1])));
    return r;
}

}  // namespace base::cifra

namespace {

// The build setting is UTF-8 text; the key is made from its Windows-1252 bytes.
std::string frase_embutida()
{
    return runtime::utf8_to_cp1252(base::cifra::de_hex(VARNEL_CIPHER_PASSPHRASE_HEX));
}

}  // namespace

std::string CriptografaSenha(std::string_view senha)
{
    using namespace base::cifra;
    return para_hex(cifra_bytes(frase_embutida(), runtime::utf8_to_cp1252(senha)));
}

runtime::secret DescriptografaSenhaSecreta(std::string_view texto)
{
    using namespace base::cifra;
    const std::string bytes = runtime::utf8_to_cp1252(texto);
    // The deciphered bytes are made in one buffer of their final size and taken as they are.
    const runtime::secret senha(decifra_bytes(frase_embutida(), de_hex(bytes)));
    return runtime::secret_cp1252_to_utf8(senha.view());
}

std::string DescriptografaSenha(std::string_view texto)
{
    return std::string(DescriptografaSenhaSecreta(texto).view());
}

double TruncaCasasDecimais(int casas, double valor)
{
    casas = casas < 0 ? 0 : casas > 10 ? 10 : casas;
    // The cut is made on the decimal text, so 2.999 stays 2.99 and never becomes 3.00. The
    // comma is fixed here: the split must not depend on what the settings hold at the time.
    TFormatSettings fs = FormatSettings;
    fs.DecimalSeparator = ',';
    const std::string texto = FormatFloat(casas > 0 ? "00.0##########" : "00.0", valor, fs);
    const auto virgula = texto.find(',');
    std::string cortado = texto.substr(0, virgula);
    if (casas > 0 && virgula != std::string::npos)
        cortado.append(",").append(texto, virgula + 1, static_cast<std::size_t>(casas));
    return StrToFloat(cortado, fs);
}
