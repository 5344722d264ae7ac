/*
 * Joins the checkout folder compiled into this unit and a relative path with a slash, without
 * checking that the result exists.
 */
#include "tests/support/source_path.h"

namespace test_support {

std::string source_path(std::string_view relative)
{
    return std::string(VARNEL_SOURCE_DIR) + "/" + std::string(relative);
}

}  // namespace test_support
