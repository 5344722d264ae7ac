#pragma once
// The class registry by name: plug-in classes register their name with a factory and their
// published operations, and the hosts find a class by its name (letter case ignored) and an
// operation by its exact name. Registration happens in one explicit list compiled into the
// program; nothing is ever looked up in a shared library.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace runtime {

// What a registered class derives from (the platform's persistent object): nothing but a way to
// be created and freed. Published operations never touch an instance.
class registered_object {
public:
    virtual ~registered_object() = default;
};

// One published operation: a plain function of a fixed signature.
struct published_operation {
    std::string name;
    std::any function;  // holds Sig*

    template <class Sig>
    published_operation(std::string n, Sig* f) : name(std::move(n)), function(f)
    {
    }
};

class registered_class {
public:
    registered_class(std::string name, std::function<std::unique_ptr<registered_object>()> factory,
                     std::vector<published_operation> operations)
        : m_name(std::move(name)), m_factory(std::move(factory))
    {
        for (auto& op : operations) m_operations.insert_or_assign(op.name, std::move(op.function));
    }

    const std::string& name() const { return m_name; }
    std::unique_ptr<registered_object> create() const { return m_factory(); }

    // The operation of that exact name, nullptr when the class does not publish it. An operation
    // published with another signature is a mistake in the program, not a missing operation.
    template <class Sig>
    Sig* method(std::string_view op) const
    {
        const auto it = m_operations.find(std::string(op));
        if (it == m_operations.end()) return nullptr;
        if (const auto* f = std::any_cast<Sig*>(&it->second)) return *f;
        throw std::logic_error(m_name + "." + std::string(op) +
                               " is published with another signature");
    }
    template <class Sig>
    bool publishes(std::string_view op) const
    {
        const auto it = m_operations.find(std::string(op));
        return it != m_operations.end() && std::any_cast<Sig*>(&it->second) != nullptr;
    }

private:
    std::string m_name;
    std::function<std::unique_ptr<registered_object>()> m_factory;
    std::map<std::string, std::any, std::less<>> m_operations;
};

class class_registry {
public:
    static class_registry& instance()
    {
        static class_registry registry;
        return registry;
    }

    // A class registers once: a second registration under the same name (any case) keeps the
    // first and gives false.
    bool add(registered_class cls)
    {
        const std::string key = fold(cls.name());
        if (m_index.count(key)) return false;
        m_classes.push_back(std::make_unique<registered_class>(std::move(cls)));
        m_index.emplace(key, m_classes.back().get());
        return true;
    }

    const registered_class* find(std::string_view name) const
    {
        const auto it = m_index.find(fold(name));
        return it == m_index.end() ? nullptr : it->second;
    }

    // In registration order.
    std::vector<const registered_class*> classes() const
    {
        std::vector<const registered_class*> result;
        for (const auto& c : m_classes) result.push_back(c.get());
        return result;
    }

private:
    class_registry() = default;
    // Class names are ASCII: only a-z fold.
    static std::string fold(std::string_view name)
    {
        std::string key(name);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return key;
    }

    std::vector<std::unique_ptr<registered_class>> m_classes;
    std::map<std::string, registered_class*, std::less<>> m_index;
};

// RegisterClass<TgbBanco001>("TgbBanco001", {{"GerarRemessa", &TgbBanco001::GerarRemessa}, ...})
template <class C>
bool RegisterClass(std::string name, std::vector<published_operation> operations)
{
    return class_registry::instance().add(registered_class(
        std::move(name), [] { return std::unique_ptr<registered_object>(new C()); },
        std::move(operations)));
}

inline const registered_class* FindClass(std::string_view name)
{
    return class_registry::instance().find(name);
}

}  // namespace runtime
