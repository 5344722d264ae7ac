/*
 * Ignores whatever it is passed: the three hook procedures answer 0, and remove returns without
 * touching any state.
 */
#include "base/uWindowHooks.h"

namespace window_hooks {

std::intptr_t call_window_procedure_hook(int, std::uintptr_t, const window_message&) { return 0; }

std::intptr_t computer_based_training_hook(int, std::uintptr_t, std::intptr_t) { return 0; }

std::intptr_t third_hook(int, std::uintptr_t, std::intptr_t) { return 0; }

void remove(unsigned, bool) {}

}  // namespace window_hooks
