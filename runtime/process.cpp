/*
 * Takes the arguments and the executable's name from /proc. A list set by set_process_arguments
 * goes before the real arguments until nullopt clears it; program_name does not look at it.
 */
#include "runtime/process.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace runtime {

namespace {

std::mutex g_mutex;
std::optional<std::vector<std::string>> g_override;

// Each argument ends in a NUL, so an empty one stays in the list as an empty string. A file that
// cannot be opened gives an empty list, without even the program path.
std::vector<std::string> read_cmdline()
{
    std::vector<std::string> r;
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        r.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return r;
}

}  // namespace

std::vector<std::string> process_arguments()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_override)
            return *g_override;
    }
    // Read once, at the first call that finds no override; later calls copy the same list.
    static const std::vector<std::string> real = read_cmdline();
    return real;
}

void set_process_arguments(std::optional<std::vector<std::string>> arguments)
{
    std::lock_guard lock(g_mutex);
    g_override = std::move(arguments);
}

std::string program_name()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "varnel";
    return exe.stem().string();
}

}  // namespace runtime
