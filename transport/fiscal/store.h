#pragma once
// In place of the Windows certificate store: a folder of PFX files, each named by its
// certificate's serial number ("<serial>.pfx"), all opened with one password. A certificate is
// found by its exact serial; the selection dialog lists the folder through the dialog service.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/fiscal/certificate.h"

namespace fiscal {

struct store_entry {
    std::string serial;
    std::string subject;
    std::string common_name;
    TDateTime expiry = 0;
};

class certificate_store {
public:
    // The password in clear (deciphered by the caller from its setting).
    certificate_store(std::filesystem::path folder, runtime::secret password);

    const std::filesystem::path& folder() const { return m_folder; }

    // The certificates of the folder, ordered by serial. A file that does not open with the
    // password, or whose certificate's serial is not its name, is left out.
    std::vector<store_entry> list() const;
    // The certificate whose serial is exactly this one (letter case counts); nothing when the
    // folder holds none.
    std::optional<certificate> find(std::string_view serial) const;
    // Lets the user choose one certificate of the folder; nothing when cancelled or when the
    // folder is empty.
    std::optional<store_entry> select() const;

private:
    std::optional<certificate> load(const std::filesystem::path& file) const;

    std::filesystem::path m_folder;
    runtime::secret m_password;
};

// The selection form's object name, for the dialog service and tests.
inline constexpr const char* certificate_selection_form = "frmSelecionaCertificado";

}  // namespace fiscal
