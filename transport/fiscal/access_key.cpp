/*
 * Builds and checks the 44-digit access key, and makes document ids and file names from it. The
 * key is put together from zero-padded fields, each checked against its range, and ends with the
 * digit computed over the first 43.
 */
#include "transport/fiscal/access_key.h"

#include <cstdio>
#include <stdexcept>

#include "base/TkBibl.h"

namespace fiscal {

namespace {

// Pads with zeros on the left, so 7 in width 3 gives "007". The max passed must have no more
// digits than width, or the subtraction of sizes would wrap around.
std::string digits(long long value, int width, long long max, const char* field)
{
    if (value < 0 || value > max)
        throw std::invalid_argument(std::string("Valor inválido para a chave de acesso: ") + field +
                                    " = " + std::to_string(value));
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

}  // namespace

int access_key_digit(std::string_view first43)
{
    return std::stoi(CalculaDigitoModulo11(first43));
}

std::string build_access_key(const access_key_fields& f)
{
    std::string cnpj;
    for (const char c : f.CNPJ) {
        if (c == '.' || c == '/' || c == '-')
            continue;
        // The size test refuses a fifteenth digit; shorter numbers pass and are padded to 14 when
        // the key is joined.
        if (c < '0' || c > '9' || cnpj.size() == 14)
            throw std::invalid_argument("CNPJ inválido para a chave de acesso: " + f.CNPJ);
        cnpj += c;
    }
    if (cnpj.empty())
        throw std::invalid_argument("CNPJ inválido para a chave de acesso: " + f.CNPJ);
    int year, month, day;
    DecodeDate(f.dhEmi, year, month, day);
    // Zero would pass the range check in digits, so number and emission form are tested for it
    // separately.
    if (f.numero < 1)
        throw std::invalid_argument("Valor inválido para a chave de acesso: nNF = " +
                                    std::to_string(f.numero));
    if (f.tpEmis < 1)
        throw std::invalid_argument("Valor inválido para a chave de acesso: tpEmis = " +
                                    std::to_string(f.tpEmis));
    // The widths add up to 2+2+2+14+2+3+9+1+8 = 43, which is what access_key_digit expects.
    std::string key = digits(f.cUF, 2, 99, "cUF") + digits(year % 100, 2, 99, "AA") +
                      digits(month, 2, 12, "MM") + std::string(14 - cnpj.size(), '0') + cnpj +
                      digits(f.mod, 2, 99, "mod") + digits(f.serie, 3, 999, "serie") +
                      digits(f.numero, 9, 999999999, "número") + digits(f.tpEmis, 1, 9, "tpEmis") +
                      digits(f.codigo, 8, 99999999, "código");
    return key + std::to_string(access_key_digit(key));
}

std::string document_id(std::string_view prefix, std::string_view key)
{
    return std::string(prefix) + std::string(key);
}

bool is_access_key(std::string_view text)
{
    return text.size() == 44 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string key_file_name(std::string_view prefix, std::string_view key, std::string_view suffix)
{
    // The error quotes at most 60 characters of the refused text.
    if (!is_access_key(key))
        throw std::invalid_argument("Chave de acesso inválida para o nome do arquivo (44 dígitos): \"" +
                                    std::string(key.substr(0, 60)) + "\"");
    return std::string(prefix) + std::string(key) + std::string(suffix);
}

}  // namespace fiscal
