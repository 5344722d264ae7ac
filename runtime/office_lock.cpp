#include "runtime/office_lock.h"
namespace runtime {
void refuse_if_open_in_office(const std::filesystem::path&, const std::filesystem::path&) {}
}
