#include "transport/soap/uRegistroSOAP.h"

#include <mutex>

#include "runtime/inifile.h"

namespace soap {

registry& registry::instance()
{
    static registry r;
    return r;
}

void registry::register_interface(invokable_interface i) { m_interfaces.push_back(std::move(i)); }
void registry::register_type(remotable_type t) { m_types.push_back(std::move(t)); }

const invokable_interface* registry::find_interface(std::string_view name, std::string_view unit) const
{
    for (const auto& i : m_interfaces)
        if (i.name == name && (unit.empty() || i.unit == unit))
            return &i;
    return nullptr;
}

const remotable_type* registry::find_type(std::string_view name, std::string_view unit) const
{
    for (const auto& t : m_types)
        if (t.name == name && (unit.empty() || t.unit == unit))
            return &t;
    return nullptr;
}

}  // namespace soap

namespace {

void registra_todas();

}  // namespace

void RegistraInterfacesSOAP()
{
    static std::once_flag feito;
    std::call_once(feito, registra_todas);
}

namespace {

void registra_todas() {}

}  // namespace
