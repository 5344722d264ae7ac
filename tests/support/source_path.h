#pragma once
// Files of the checkout that the tests read (fixtures, expected files, helper scripts). The
// checkout's folder is compiled into one unit only: every other unit stays the same in every
// clone, so that all clones share the compiler cache.
#include <string>
#include <string_view>

namespace test_support {

// The path of a file or folder given relative to the checkout, e.g. "tests/runtime/data".
std::string source_path(std::string_view relative);

}  // namespace test_support
