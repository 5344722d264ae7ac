#pragma once
// The 44-digit access key of the electronic fiscal documents (CT-e, MDF-e, NF-e), in the
// published layout: cUF (2), year and month of emission AAMM (4), issuer's CNPJ (14), model (2),
// series (3), number (9), emission form tpEmis (1), numeric code (8) and the modulo-11 check
// digit (1).
#include <string>
#include <string_view>

#include "runtime/datetime.h"

namespace fiscal {

struct access_key_fields {
    int cUF = 0;               // IBGE code of the issuer's state
    TDateTime dhEmi = 0;       // emission date; only year and month enter the key
    std::string CNPJ;          // digits; ".", "/" and "-" are ignored; CPF is padded alike
    int mod = 0;               // 57, 58, 67 ...
    int serie = 0;             // 0 to 999
    long long numero = 0;      // 1 to 999999999
    int tpEmis = 1;            // 1 to 9
    long long codigo = 0;      // the numeric code (cCT, cMDF), 0 to 99999999
};

// The key; raises std::invalid_argument naming the field that does not fit its width.
std::string build_access_key(const access_key_fields& fields);
// The check digit of the first 43 digits.
int access_key_digit(std::string_view first43);
// The document's Id: the prefix ("CTe", "MDFe", "NFe") followed by the key.
std::string document_id(std::string_view prefix, std::string_view key);
// Whether the text is 44 digits and nothing else.
bool is_access_key(std::string_view text);
// The name of a file kept for a key: prefix + key + suffix ("CTe" + key + ".xml"). The key comes
// from storage or an answer, so anything but 44 digits raises std::invalid_argument (saying so)
// before it can name a path.
std::string key_file_name(std::string_view prefix, std::string_view key, std::string_view suffix);

}  // namespace fiscal
