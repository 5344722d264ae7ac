#include "runtime/resources.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace runtime {

namespace {

std::string fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string key(std::string_view name, std::string_view type)
{
    return fold(type) + '\n' + fold(name);
}

// Filled before main() by the generated registrations, so created on first use.
struct registry {
    std::mutex mutex;
    std::map<std::string, std::string_view> entries;
};

registry& resources()
{
    static registry r;
    return r;
}

}  // namespace

resource_registration::resource_registration(std::string_view name, std::string_view type,
                                             std::string_view bytes)
{
    registry& r = resources();
    std::lock_guard lock(r.mutex);
    r.entries[key(name, type)] = bytes;
}

bool has_resource(std::string_view name, std::string_view type)
{
    registry& r = resources();
    std::lock_guard lock(r.mutex);
    return r.entries.count(key(name, type)) != 0;
}

std::string_view find_resource(std::string_view name, std::string_view type)
{
    registry& r = resources();
    std::lock_guard lock(r.mutex);
    const auto it = r.entries.find(key(name, type));
    if (it == r.entries.end())
        throw std::runtime_error("Resource " + std::string(name) + " not found");
    return it->second;
}

void save_resource_to_file(std::string_view name, std::string_view type,
                           const std::filesystem::path& file)
{
    const std::string_view bytes = find_resource(name, type);
    const auto fail = [&](const std::string& why) {
        throw std::runtime_error("Cannot create file \"" + file.string() + "\". " + why);
    };
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec)
            fail(ec.message());
    }
    // Written beside and renamed over, so that another instance never reads half a file.
    std::filesystem::path temp = file;
    static std::atomic<unsigned> counter{0};
    temp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            fail(std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            const std::string why = std::strerror(errno);
            std::filesystem::remove(temp, ec);
            fail(why);
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        fail(ec.message());
    }
}

}  // namespace runtime
