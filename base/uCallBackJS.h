#pragma once
// TCallBackJS: calls a method of a host object by name, with arguments that arrive from a
// script as Base64 texts. The host publishes the methods a script may call, with their
// parameter types; nothing else of it can be reached.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/currency.h"

// How a published parameter is decoded: integer kinds from decimal text, floating kinds as a
// currency value under the program's format settings, string kinds with "%20" as a blank.
enum TTypeKind { tkInteger, tkFloat, tkString, tkUnknown };
// An argument as decoded; a parameter of an unknown kind gets the empty value.
using TArgumento = std::variant<std::monostate, std::int64_t, Currency, std::string>;

class TMetodosPublicados {
public:
    struct TMetodo {
        std::vector<TTypeKind> Parametros;
        std::function<void(const std::vector<TArgumento>&)> Invoca;
    };

    // Publishes f under name (names compare ignoring case). Parameters may be integers,
    // doubles, Currency or std::string; any other type gets its empty value.
    template <class... A>
    void Publica(std::string nome, std::function<void(A...)> f)
    {
        TMetodo m;
        m.Parametros = {tipo_de<A>()...};
        m.Invoca = [f = std::move(f)](const std::vector<TArgumento>& a) {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                f(valor<A>(a[I])...);
            }(std::index_sequence_for<A...>{});
        };
        publica(std::move(nome), std::move(m));
    }
    // nullptr when the host has no method of that name.
    const TMetodo* Procura(std::string_view nome) const;

private:
    template <class T>
    using puro = std::remove_cvref_t<T>;

    template <class T>
    static constexpr TTypeKind tipo_de()
    {
        using P = puro<T>;
        if constexpr (std::is_same_v<P, bool>)
            return tkUnknown;
        else if constexpr (std::is_integral_v<P>)
            return tkInteger;
        else if constexpr (std::is_floating_point_v<P> || std::is_same_v<P, Currency>)
            return tkFloat;
        else if constexpr (std::is_same_v<P, std::string>)
            return tkString;
        else
            return tkUnknown;
    }

    template <class T>
    static puro<T> valor(const TArgumento& a)
    {
        using P = puro<T>;
        if constexpr (tipo_de<T>() == tkInteger)
            return static_cast<P>(std::get<std::int64_t>(a));
        else if constexpr (std::is_same_v<P, Currency>)
            return std::get<Currency>(a);
        else if constexpr (tipo_de<T>() == tkFloat)
            return static_cast<P>(std::get<Currency>(a).to_double());
        else if constexpr (tipo_de<T>() == tkString)
            return std::get<std::string>(a);
        else
            return P{};
    }

    void publica(std::string nome, TMetodo m);

    std::vector<std::pair<std::string, TMetodo>> m_metodos;
};

class TCallBackJS {
public:
    // Makes Value the host and gives the dispatcher back, for chained calls.
    TCallBackJS& ClassProvider(TMetodosPublicados* Value);
    // Calls the host's method Value with Params decoded by its parameter types. False when no
    // host is set, the method is unknown, an argument is missing or does not decode, or the
    // call fails; true when the call was made.
    bool TryGetValue(std::string_view Value, const std::vector<std::string>& Params);

private:
    TMetodosPublicados* FParent = nullptr;
};

// The module's dispatcher, alive for the whole program.
extern TCallBackJS CallBackJS;
