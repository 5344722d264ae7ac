#pragma once
// The running process as the system saw it: its command-line arguments (the program path
// first) and the executable's file name.
#include <optional>
#include <string>
#include <vector>

namespace runtime {

// Read from the operating system, so they are there before any application object exists.
std::vector<std::string> process_arguments();
// Tests give the program arguments of their own; nullopt goes back to the real ones.
void set_process_arguments(std::optional<std::vector<std::string>> arguments);

// The executable's file name without folder and extension ("varnel").
std::string program_name();

}  // namespace runtime
