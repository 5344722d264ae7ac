#include "runtime/file_temporaries.h"

#include "runtime/file_errors.h"
#include "runtime/file_lock.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

namespace runtime::file_layer {
namespace {

// What ".", "." n ".tmp" and ".gravando.antiga" add to a name, with room for n.
constexpr std::size_t added_to_name = 27;
// Names of one stem looked at before a save gives up: far more than saves of one file at once.
constexpr unsigned most_slots = 1000;
// Names passed over as not this saver's to remove (planted in a folder anyone may write): far
// more than anyone plants by hand, few enough to look at in a moment.
constexpr unsigned most_passed_over = 1 << 16;
// Free names in a row that end the search for left-over ones: saves at once take the first
// names, so a run of free ones means no save runs further up.
constexpr unsigned free_run = 16;

// What a save may not be given beside its target, for want of rights or room.
bool no_room_beside(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENOSPC || err == EDQUOT || err == ENAMETOOLONG;
}

// What stands under a hidden name: nothing now, a save's file, or what this saver may not remove.
enum class slot { free, held, not_ours };

// Whether Folder is sticky (as /tmp): there a file of another user is that user's alone, and may
// be a plant; root, whom the kernel lets remove it, leaves it too.
bool sticky(const std::filesystem::path& folder)
{
    struct stat st{};
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0;
}

// Removes the hidden file Path if no save holds it. A link, folder or the like was never a save's
// and is neither followed nor removed; nor is another user's file in a sticky folder. One this
// user may not open for writing stays, unless Exclusive: no writer of it can be running.
slot remove_if_left_over(const std::filesystem::path& path, bool in_sticky, bool exclusive = false)
{
    struct stat named{};
    if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? slot::free : slot::held;
    if (!S_ISREG(named.st_mode) || (in_sticky && named.st_uid != ::geteuid())) return slot::not_ours;
    const unique_fd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd && (errno != EACCES || !exclusive)) return errno == ENOENT ? slot::free : slot::held;
    // Locked, it is this save's alone: neither its writer nor another save removing it holds it.
    if (fd && (try_lock_whole(fd.get()) != lock_result::taken || !names_open_file(path, fd.get()))) return slot::held;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? slot::free : slot::held;
}

// The hidden names beside Target, by their number.
std::function<std::filesystem::path(unsigned)> slots_beside(const std::filesystem::path& target)
{
    const std::filesystem::path folder = target.parent_path();
    const std::string stem = temporary_stem(folder, target.filename().string());
    return [folder, stem](unsigned n) {
        const std::string name = "." + stem + "." + std::to_string(n) + ".tmp";
        return folder.empty() ? std::filesystem::path(name) : folder / name;
    };
}

// Removes what no save holds under the names Slot gives from From on, up to a run of free ones;
// Kept, where given, is a name this save holds. A save that died may have had others of the name
// below it, which have ended since.
void remove_left_over_from(const std::function<std::filesystem::path(unsigned)>& slot, unsigned from,
                           const std::filesystem::path* kept, bool in_sticky, bool exclusive)
{
    for (unsigned k = from, free = 0; free < free_run && k <= from + most_slots; ++k) {
        struct stat st{};
        if (::lstat(slot(k).c_str(), &st) != 0) {
            ++free;
            continue;
        }
        free = 0;
        if (!kept || slot(k) != *kept) remove_if_left_over(slot(k), in_sticky, exclusive);
    }
}

}  // namespace

std::string temporary_stem(const std::filesystem::path& folder, const std::string& name)
{
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    if (name.size() + added_to_name <= static_cast<std::size_t>(longest)) return name;
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

temporary_beside::temporary_beside(const std::filesystem::path& file, const std::filesystem::path& target,
                                   mode_t mode, bool tolerant)
{
    const std::filesystem::path folder = target.parent_path();
    m_slot = slots_beside(target);
    m_sticky = sticky(folder);
    // Plants are counted apart from the saves' own names: they use up no save's turn.
    unsigned n = 0, tries = 0, passed_over = 0;
    for (;;) {
        if (tries == most_slots || passed_over == most_passed_over) throw_open_error(file, EEXIST);
        m_path = m_slot(n);
        // Readable too: a copy is cloned and read from.
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd < 0) {
            const int err = errno;
            if (tolerant && no_room_beside(err)) {
                m_error = err;
                return;
            }
            if (err != EEXIST) throw std::runtime_error(beside_error(file, folder, err));
            const slot found = remove_if_left_over(m_path, m_sticky);
            if (found != slot::free) ++n;
            ++(found == slot::not_ours ? passed_over : tries);
            continue;
        }
        // Where the filesystem takes no locks no save can tell a held temporary, and none
        // removes one.
        const lock_result lock = try_lock_whole(m_fd);
        if (lock == lock_result::unsupported || (lock == lock_result::taken && names_open_file(m_path, m_fd))) break;
        // Taken for left over by another save in the moment between making and locking it:
        // that save removes it, or has removed it and freed the name.
        ::close(m_fd);
        m_fd = -1;
        if (lock == lock_result::held) ++n;
        ++tries;
    }
    remove_left_over(n + 1);
}

temporary_beside::~temporary_beside()
{
    // Removed while still locked: once unlocked, the name may be another save's.
    if (m_fd >= 0 && !m_renamed) ::unlink(m_path.c_str());
    if (m_fd >= 0) ::close(m_fd);
}

bool temporary_beside::close()
{
    const int kept = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return false;
    const bool closed = ::close(m_fd) == 0;
    m_fd = kept;
    return closed;
}

void temporary_beside::drop()
{
    if (m_fd < 0) return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

void temporary_beside::remove_left_over(unsigned from) const
{
    remove_left_over_from(m_slot, from, m_fd >= 0 ? &m_path : nullptr, m_sticky, false);
}

}  // namespace runtime::file_layer
