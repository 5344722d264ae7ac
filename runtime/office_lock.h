#pragma once
// A document an office suite has open. LibreOffice marks it by a lock file beside it,
// ".~lock.NAME#", one line of comma-separated fields ending in ';': the office user name (may be
// empty), the system user name, the machine, when it opened it ("17.12.2026 15:49"), the user's
// profile URL. A ',', ';' or '\' inside a field comes escaped with a '\'. Saving over such a
// document would lose what the person is typing into it, or be lost when the suite saves.
#include <filesystem>

namespace runtime {

// Throws runtime::file_in_use when an office suite's lock file stands beside Target (the file about
// to be saved over), naming Shown (the name the caller gave), who has it open, on which machine
// and since when, as far as the lock file says, and the lock file itself, so that one a crash
// left can be removed. Without a lock file it returns after one lstat: this runs on every save.
// The lock file is never followed when it is a link, and opened only when it is a regular file;
// one whose owner could not write Target is no lock, and is passed over.
void refuse_if_open_in_office(const std::filesystem::path& target, const std::filesystem::path& shown);

}  // namespace runtime
