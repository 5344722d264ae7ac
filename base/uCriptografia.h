#pragma once
// Password cipher of the settings files: Blowfish under the built-in passphrase, stored as
// upper-case hexadecimal. The stored form is fixed byte for byte; every build with the same
// passphrase reads what another one wrote.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/secret.h"

std::string CriptografaSenha(std::string_view senha);
// Throws std::invalid_argument when the text holds a character that is not a hex digit.
std::string DescriptografaSenha(std::string_view texto);
// The same as a secret: nothing of the password is left in the memory the deciphering gives
// back.
runtime::secret DescriptografaSenhaSecreta(std::string_view texto);

// The value cut (not rounded) to 0..10 decimals.
double TruncaCasasDecimais(int casas, double valor);

namespace base::cifra {

using bloco = std::array<std::uint8_t, 8>;

// Blowfish as published, for keys of 4 to 56 bytes.
class blowfish {
public:
    explicit blowfish(std::string_view chave);
    ~blowfish();
    blowfish(const blowfish&) = delete;
    blowfish& operator=(const blowfish&) = delete;

    bloco encrypt(const bloco& b) const;
    bloco decrypt(const bloco& b) const;

private:
    struct impl;
    std::unique_ptr<impl> m_impl;
};

// The stored format for any passphrase (bytes as stored, one per character).
std::string cifra_bytes(std::string_view frase, std::string_view bytes);
std::string decifra_bytes(std::string_view frase, std::string_view bytes);

std::string para_hex(std::string_view bytes);
std::string de_hex(std::string_view texto);

}  // namespace base::cifra
