/*
 * Finds the program's folder and builds paths under it, passes start-up notes to the log, and
 * reads the build's version. The folder set by set_program_folder goes before the real one, and
 * program_path follows it because it asks program_folder each time. Notes wait in g_waiting until
 * set_start_up_log installs a log.
 */
#include "runtime/program.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace runtime {

namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

// Guards g_log and g_waiting, and is held while the log runs: a log that calls start_up_warning or
// set_start_up_log would lock it twice.
std::mutex g_log_mutex;
std::function<void(const std::string&)> g_log;
std::vector<std::string> g_waiting;

std::filesystem::path executable_folder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the link the current folder stands in for the real one.
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

}  // namespace

std::filesystem::path program_folder()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty())
            return g_override;
    }
    // Kept from the first call without an override, so a later change of the current folder does
    // not move it.
    static const std::filesystem::path folder = executable_folder();
    return folder;
}

void set_program_folder(const std::filesystem::path& folder)
{
    std::lock_guard lock(g_mutex);
    g_override = folder;
    // Kept without a trailing separator, like the real one.
    if (!g_override.empty() && !g_override.has_filename() && g_override.has_parent_path()
        && g_override != g_override.root_path())
        g_override = g_override.parent_path();
}

void start_up_warning(std::string text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::lock_guard lock(g_log_mutex);
    if (g_log)
        g_log(text);
    else
        g_waiting.push_back(std::move(text));
}

void set_start_up_log(std::function<void(const std::string&)> log)
{
    std::lock_guard lock(g_log_mutex);
    g_log = std::move(log);
    // With no log installed the waiting notes stay, for the next one.
    if (!g_log)
        return;
    for (const std::string& text : g_waiting)
        g_log(text);
    g_waiting.clear();
}

std::string to_unix_path(std::string_view windows_path)
{
    std::string out;
    out.reserve(windows_path.size());
    for (char c : windows_path) {
        if (c == '\\')
            c = '/';
        // Compared after the change to "/", so a mixed run such as "a\/b" also becomes "a/b".
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    return out;
}

std::filesystem::path program_path(std::string_view relative)
{
    std::string rel = to_unix_path(relative);
    // A leading separator still means "under the program's folder", as on Windows after a join.
    while (!rel.empty() && rel.front() == '/')
        rel.erase(0, 1);
    // Joining an empty path would add a trailing separator to the folder.
    if (rel.empty())
        return program_folder();
    return program_folder() / rel;
}

std::string file_version_text()
{
    return VARNEL_VERSION_TEXT;
}

// Reads up to four numbers parted by "."; the first thing that does not fit ends the reading and
// leaves the rest 0, so "3.1" gives 3, 1, 0, 0.
file_version_number file_version()
{
    file_version_number v;
    int* parts[] = {&v.major, &v.minor, &v.release, &v.build};
    std::string_view text = VARNEL_VERSION_TEXT;
    for (int* part : parts) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *part);
        if (ec != std::errc())
            break;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty() || text.front() != '.')
            break;
        text.remove_prefix(1);
    }
    return v;
}

}  // namespace runtime
