/*
 * Runs a host's published methods by name for a script. ClassProvider must set the host first;
 * TryGetValue then finds the method, decodes the texts in parameter order and invokes it. Failures
 * derived from std::exception end as a false result.
 */
#include "base/uCallBackJS.h"

#include <stdexcept>

#include "runtime/base64.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

TCallBackJS CallBackJS;

// Replacing in place keeps each name unique, so Procura's first match is the only one.
void TMetodosPublicados::publica(std::string nome, TMetodo m)
{
    for (auto& [n, existente] : m_metodos)
        if (SameText(n, nome)) {
            existente = std::move(m);
            return;
        }
    m_metodos.emplace_back(std::move(nome), std::move(m));
}

const TMetodosPublicados::TMetodo* TMetodosPublicados::Procura(std::string_view nome) const
{
    for (const auto& [n, m] : m_metodos)
        if (SameText(n, nome))
            return &m;
    return nullptr;
}

// The host is not owned and must outlive the calls made through it.
TCallBackJS& TCallBackJS::ClassProvider(TMetodosPublicados* Value)
{
    FParent = Value;
    return *this;
}

namespace {

// The alternative stored here must match what valor reads for the same kind, or std::get throws.
TArgumento decodifica(TTypeKind tipo, const std::string& texto)
{
    const std::string valor = runtime::base64_decode(texto);
    switch (tipo) {
    case tkInteger: return static_cast<std::int64_t>(StrToInt64(valor));
    case tkFloat: return StrToCurr(valor, FormatSettings);
    case tkString: return StringReplace(valor, "%20", " ", rfReplaceAll);
    case tkUnknown: break;
    }
    return std::monostate{};
}

}  // namespace

bool TCallBackJS::TryGetValue(std::string_view Value, const std::vector<std::string>& Params)
{
    try {
        if (!FParent)
            throw std::runtime_error("Dependencia não Injetada para Callback");
        const TMetodosPublicados::TMetodo* metodo = FParent->Procura(Value);
        if (!metodo)
            return false;
        std::vector<TArgumento> argumentos;
        // Decoding finishes before the call, so a bad or missing argument means the method never
        // starts; surplus texts are ignored.
        for (std::size_t i = 0; i < metodo->Parametros.size(); ++i)
            argumentos.push_back(decodifica(metodo->Parametros[i], Params.at(i)));
        metodo->Invoca(argumentos);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
