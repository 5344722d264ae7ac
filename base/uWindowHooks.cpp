#include "base/uWindowHooks.h"

#include <array>
#include <memory>
#include <vector>

namespace window_hooks {

namespace {

struct inscrito {
    unsigned kinds = 0;
    listener callback;
};

struct gerenciador {
    std::array<std::uintptr_t, 3> handles{};
    std::array<int, 3> counts{};
    std::vector<inscrito> listeners;
};

thread_local std::unique_ptr<gerenciador> g_gerenciador;
thread_local std::uintptr_t g_proximo_handle = 0;

gerenciador& do_thread()
{
    if (!g_gerenciador)
        g_gerenciador = std::make_unique<gerenciador>();
    return *g_gerenciador;
}

void avisa(int kind, std::uintptr_t window, std::intptr_t wparam, std::intptr_t lparam)
{
    if (!g_gerenciador)
        return;
    // A copy: a listener may add others while it is told.
    const std::vector<inscrito> listeners = g_gerenciador->listeners;
    for (const inscrito& i : listeners) {
        if (!(i.kinds & (1u << kind)) || !i.callback)
            continue;
        try {
            i.callback(kind, window, wparam, lparam);
        } catch (...) {
            // The others are still told.
        }
    }
}

std::intptr_t proximo_gancho()
{
    return 0;
}

}  // namespace

void install(unsigned hooks)
{
    gerenciador& g = do_thread();
    for (int h = 0; h < 3; ++h)
        if (hooks & (1u << h)) {
            if (!g.handles[h])
                g.handles[h] = ++g_proximo_handle;
            ++g.counts[h];
        }
}

void add_listener(unsigned kinds, listener callback)
{
    do_thread().listeners.push_back({kinds, std::move(callback)});
}

std::intptr_t call_window_procedure_hook(int code, std::uintptr_t, const window_message& m)
{
    if (code == 0) {
        switch (m.message) {
        case 0x0006: avisa(janela_ativada, m.window, m.wparam, m.lparam); break;
        case 0x001C: avisa(aplicacao_ativada, m.window, m.wparam, m.lparam); break;
        case 0x0047: avisa(posicao_alterada, m.window, m.wparam, m.lparam); break;
        default: break;
        }
    }
    return proximo_gancho();
}

std::intptr_t computer_based_training_hook(int code, std::uintptr_t wparam, std::intptr_t)
{
    if (code == 4)  // a window is being destroyed
        avisa(janela_destruida, wparam, 0, 0);
    return proximo_gancho();
}

std::intptr_t third_hook(int code, std::uintptr_t wparam, std::intptr_t lparam)
{
    if (code == 0)
        avisa(evento_terceiro, 0, static_cast<std::intptr_t>(wparam), lparam);
    return proximo_gancho();
}

void remove(unsigned hooks, bool forced)
{
    if (!g_gerenciador)
        return;
    gerenciador& g = *g_gerenciador;
    for (int h = 0; h < 3; ++h) {
        if (!(hooks & (1u << h)))
            continue;
        if (!forced && g.counts[h] > 0)
            --g.counts[h];
        if (forced || g.counts[h] == 0) {
            g.handles[h] = 0;
            g.counts[h] = 0;
        }
    }
    for (int h = 0; h < 3; ++h)
        if (g.handles[h] || g.counts[h])
            return;
    g_gerenciador.reset();
}

bool has_manager() { return g_gerenciador != nullptr; }

bool installed(int hook) { return g_gerenciador && hook >= 0 && hook < 3 && g_gerenciador->handles[hook]; }

int use_count(int hook) { return g_gerenciador && hook >= 0 && hook < 3 ? g_gerenciador->counts[hook] : 0; }

}  // namespace window_hooks
