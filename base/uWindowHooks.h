#pragma once
// The per-thread window-hook manager. Linux has no window hooks, and the code that installed
// them and filled the listener list was never part of this program: the hook procedures and
// the removal routine stay, doing nothing, as the other Windows-only steps do.
#include <cstdint>

namespace window_hooks {

// Hooks of a hook set, bits 0-2.
enum : unsigned { call_window_procedure = 1u << 0, computer_based_training = 1u << 1, third = 1u << 2 };

// What the call-window-procedure hook receives.
struct window_message {
    std::uintptr_t window = 0;
    unsigned message = 0;
    std::intptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

// The hook procedures: the next hook's answer, 0 as there is none.
std::intptr_t call_window_procedure_hook(int code, std::uintptr_t wparam, const window_message& m);
std::intptr_t computer_based_training_hook(int code, std::uintptr_t wparam, std::intptr_t lparam);
std::intptr_t third_hook(int code, std::uintptr_t wparam, std::intptr_t lparam);

// Removal of the hooks of the set; there are none to remove.
void remove(unsigned hooks, bool forced);

}  // namespace window_hooks
