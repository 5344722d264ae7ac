#pragma once
// The per-thread window-hook manager: three hooks with their use counts and a list of listeners
// told about window activation, position changes, window destruction and the third hook's event.
// There are no system hooks here: installation only marks a hook and counts its uses, and the
// hook procedures are called by whatever stands for the system.
#include <cstdint>
#include <functional>

namespace window_hooks {

// Hooks of a hook set, bits 0-2.
enum : unsigned { call_window_procedure = 1u << 0, computer_based_training = 1u << 1, third = 1u << 2 };

// Event kinds (bit numbers of a listener's set).
enum evento : int {
    janela_ativada = 0,      // message 0x0006
    aplicacao_ativada = 1,   // message 0x001C
    posicao_alterada = 2,    // message 0x0047
    janela_destruida = 3,
    evento_terceiro = 4
};

using listener = std::function<void(int kind, std::uintptr_t window, std::intptr_t wparam, std::intptr_t lparam)>;

// What the call-window-procedure hook receives.
struct window_message {
    std::uintptr_t window = 0;
    unsigned message = 0;
    std::intptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

// Marks each hook of the set installed on this thread and counts one more use of it.
void install(unsigned hooks);
// kinds: a set of event bits (1 << janela_ativada ...).
void add_listener(unsigned kinds, listener callback);

// The hook procedures; each passes the call on to the next hook afterwards, whose answer (0 here)
// it returns. A listener that fails is skipped.
std::intptr_t call_window_procedure_hook(int code, std::uintptr_t wparam, const window_message& m);
std::intptr_t computer_based_training_hook(int code, std::uintptr_t wparam, std::intptr_t lparam);
std::intptr_t third_hook(int code, std::uintptr_t wparam, std::intptr_t lparam);

// Not forced: one use less of each hook of the set, and those left with none are removed.
// Forced: every hook of the set is removed. The thread's manager goes with its last hook.
void remove(unsigned hooks, bool forced);

// This thread's state, for those who look.
bool has_manager();
bool installed(int hook);  // hook 0, 1 or 2
int use_count(int hook);

}  // namespace window_hooks
