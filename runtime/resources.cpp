/*
 * Keeps one table for the whole process, from a folded type and name to the bytes of an embedded
 * resource. Constructing a resource_registration adds an entry; lookups build the same key and
 * read the table under its mutex. The table holds views, not copies, so registered bytes must stay
 * in place for as long as a lookup or a returned view may use them.
 */
#include "runtime/resources.h"

#include "runtime/files.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace runtime {

namespace {

// Folds A to Z only: accented letters must match byte for byte.
std::string fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The newline keeps the two parts apart: type "ab" with name "c" cannot collide with type "a" with
// name "bc".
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
    // A later registration under the same key replaces the earlier one.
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
    try {
        write_program_file(file, bytes);
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot create file \"" + file.string() + "\". " + e.what());
    }
}

}  // namespace runtime
