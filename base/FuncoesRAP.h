#pragma once
// The functions that report templates call from their code, registered by name at start-up, and
// the amount in words behind Extenso.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/TkBibl_sql.h"  // Variant, TFDQuery
#include "runtime/currency.h"
#include "runtime/db/dataset.h"

// ---- The report engine's side: functions known by name, called with positional values.

using TDataSet = runtime::db::dataset;
using TColor = std::int32_t;

// One value of the report language. Dates are TDateTime doubles, a Char is a text of one
// character, a TColor an integer, queries and data sets travel as data-set pointers.
using TraValor = std::variant<std::monostate, bool, int, double, Currency, std::string, Variant, TDataSet*>;
using TraParamList = std::vector<TraValor>;

class TraSystemFunction {
public:
    virtual ~TraSystemFunction() = default;
    static std::string Category() { return {}; }
    // Reads the parameters by position and writes its result into the position after the last.
    virtual void ExecuteFunction(TraParamList& aParams) = 0;
};

// What the registry keeps of a function's class: its class functions and a way to make one.
struct TraFunctionClass {
    std::string (*Category)() = nullptr;
    std::string (*GetSignature)() = nullptr;
    bool (*HasParams)() = nullptr;
    std::unique_ptr<TraSystemFunction> (*Create)() = nullptr;
};

template <class T>
TraFunctionClass ClassOf()
{
    return {&T::Category, &T::GetSignature, &T::HasParams,
            []() -> std::unique_ptr<TraSystemFunction> { return std::make_unique<T>(); }};
}

class TraFunctionRegistry {
public:
    struct TraFunctionEntry {
        std::string Name;
        TraFunctionClass Class;
    };

    TraFunctionRegistry() = delete;

    // A name registered again (case ignored) keeps its place and takes the new class.
    static void Register(const std::string& name, const TraFunctionClass& cls);
    // In the order registered.
    static const std::vector<TraFunctionEntry>& Functions();
    // Case ignored; null when unknown.
    static const TraFunctionClass* Find(std::string_view name);
    // Makes the function, runs it once on the arguments, which must be as many as its signature
    // declares, and gives the result (nothing for a procedure). Unknown names and wrong counts
    // raise std::invalid_argument.
    static TraValor Execute(std::string_view name, TraParamList arguments);
};

// How many parameters a signature text declares, and whether it returns a value.
int TraParamCount(std::string_view signature);
bool TraIsFunction(std::string_view signature);

// ---- The ERP's functions.

struct TParametroRelatorio {
    std::string NomParametro;
    Variant ValParametro;
    char Tipo = ' ';
};

// Filled by the host's report launcher before a report runs.
extern std::vector<TParametroRelatorio> ParametrosRelatorio;
extern std::string CaminhoRelatorio;

// Base of the ERP's functions: they all stand under the maker's category in the designer.
class TFuncoesQuorra : public TraSystemFunction {
public:
    static std::string Category() { return "Velmora Sistemas"; }
};

// Registers the 25 functions, in the designer's order. Running it again changes nothing.
void FuncoesRAPInitialization();

// The words for "000" to "999" (upper case, no accents); empty for "000".
std::string ExtensoCentena(std::string_view digitos);
// The amount in words, "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS",
// rounded to cents, without its sign. Amounts of a trillion and more raise std::out_of_range.
std::string ValorPorExtenso(Currency valor, bool moeda, bool maiusculas);
