#pragma once
// A mark of a save in place as a save sets it, made by a test as a member who may write the file
// would make one by hand.
#include "runtime/file_mark.h"

#include <filesystem>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace test_support {

// The mark of a save by Saver on the file St, naming the copy Copy (C), with Regions.
inline runtime::file_layer::journal::mark mark_naming(const std::filesystem::path& copy, const struct stat& c,
                                                      uid_t saver, const struct stat& st,
                                                      std::vector<runtime::file_layer::journal::region> regions)
{
    namespace journal = runtime::file_layer::journal;
    journal::mark m;
    m.copy = copy;
    m.copy_dev = c.st_dev;
    m.copy_ino = c.st_ino;
    m.saver = saver;
    m.new_size = c.st_size;
    m.file = journal::state_of(st);
    m.regions = std::move(regions);
    return m;
}

}  // namespace test_support
