#pragma once
// PFX files made at test time with the openssl command, in a scratch folder of the test; the
// checkout's fiscal schema lists.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/source_path.h"

namespace fiscal_test {

// A certificate authority made at test time: its certificate (PEM, the trust list of a test)
// and its key.
struct test_ca {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// Self-signed, or an intermediate CA when issuer is given.
test_ca make_ca(const std::filesystem::path& folder, const std::string& name, const test_ca* issuer = nullptr);

struct pfx_options {
    std::string serial_hex = "1A2B3C4D5E6F";  // without "0x"
    std::string common_name = "EMPRESA TESTE LTDA:11222333000181";
    std::string password = "senha-teste";
    int days = 365;
    bool legacy = false;  // RC2/3DES encryption of older exports
    // OpenSSL's form, "otherName:2.16.76.1.3.3;OCTETSTRING:<CNPJ>"; empty: none.
    std::string subject_alt_name{};
    const test_ca* issuer = nullptr;  // null: self-signed
};

struct pfx_file {
    std::filesystem::path path;
    std::string bytes;
    std::string certificate_pem;  // the certificate alone, for comparisons
};

// A new self-signed certificate and key, exported as PFX under the folder.
pfx_file make_pfx(const std::filesystem::path& folder, const pfx_options& options);

// The PFX's certificate, key and chain exported again under another password (its bytes as
// given).
std::string pfx_with_password(const std::string& pfx, const std::string& password,
                              const std::string& new_password);

// Searches every heap block freed while it lives, by any thread, for the texts (through
// AddressSanitizer's free hook, which sees a block before it is given back). Only one at a time.
class freed_memory_watch {
public:
    // False in a build without AddressSanitizer.
    static bool available();
    // The caller keeps its own copies of the texts alive past the watch.
    explicit freed_memory_watch(const std::vector<std::string>& texts);
    ~freed_memory_watch();
    freed_memory_watch(const freed_memory_watch&) = delete;
    freed_memory_watch& operator=(const freed_memory_watch&) = delete;
    // The freed blocks that held one of the texts so far.
    int found() const;
};

// A fresh empty folder under the system's temporary folder.
std::filesystem::path scratch_folder(const std::string& name);

// The fiscal schema lists of the build, which the cmake scripts under test include.
inline std::string schemas_cmake()
{
    return test_support::source_path("transport/fiscal/schemas.cmake");
}

}  // namespace fiscal_test
