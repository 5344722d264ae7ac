#pragma once
#include <filesystem>
namespace runtime {
void refuse_if_open_in_office(const std::filesystem::path& target, const std::filesystem::path& shown);
}
