#pragma once
// TBuscaGeralSQL: the library's general search. Given a field and a typed value, Executa
// completes its SELECT with a condition, runs it on the default connection and takes the only
// row found, or lets the user choose one in the search dialog. The row chosen becomes the one
// record of the component's own memory table.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "controls/DbiMemoryData.h"
#include "runtime/db/query.h"

enum TBuscaOperation { boInsert, boUpdate, boDelete };
enum TBuscaLoadMode { blmCopy, blmAppend };

using TBuscaProcedure = std::function<void()>;
using TBuscaProcedureOp = std::function<void(TBuscaOperation Operation)>;
using TBuscaChangeValue = std::function<void(std::string& Value)>;

// A list of named parameters with their values.
class TParams {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    runtime::db::param& Items(int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const runtime::db::param& Items(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    runtime::db::param* FindParam(std::string_view name);  // case ignored
    runtime::db::param& ParamByName(std::string_view name);  // raises when absent
    runtime::db::param& CreateParam(std::string name);
    void Clear() { m_items.clear(); }

private:
    std::vector<runtime::db::param> m_items;
};

// The typed value as a number written for SQL ("15", "-2.5"), the regional decimal comma
// accepted; nothing when it is no number, so a typed text can never become SQL.
std::optional<std::string> NumeroSQL(std::string_view Valor);

class TBuscaGeralSQL : public QObject, public TDBIMemoryData {
public:
    // The owner is the form whose data-aware controls feed the statement's parameters.
    explicit TBuscaGeralSQL(QObject* Owner = nullptr);
    ~TBuscaGeralSQL() override;

    std::string DatabaseName;  // kept for the forms; the search runs on the default connection
    // The base statement. With ParamCheck on, Params follows its ":name" placeholders.
    runtime::db::sql_lines SQL;
    std::string TitleDialog;
    bool IfNotFoundExit = false;
    bool IfNotFoundShowMsg = true;
    std::string IfNotFoundMessage = "Nenhum registro encontrado.";
    bool IfNotFoundClear = true;
    std::string OrderByDefault;
    std::string GroupByDefault;
    // "COD_ITEM", "COD_ITEM,Item", "COD_ITEM,Item,@I" or "SIGLA,Sigla,@S".
    std::string FieldNameCode;
    // "DES_ITEM" or "DES_ITEM,Item".
    std::string FieldNameDescription;
    std::string TableName;
    bool ParamCheck = false;
    std::string FieldFilterDefault;
    bool AutomaticFilter = true;
    bool CanInsert = false;
    bool CanUpdate = false;
    bool CanDelete = false;
    bool ForceDialog = false;

    TBuscaProcedure OnInsert;
    TBuscaProcedure OnUpdate;
    TBuscaProcedure OnDelete;
    TBuscaProcedure OnPrepareSQL;
    TBuscaProcedure OnSetParams;
    TBuscaProcedure OnNotFound;
    TBuscaProcedureOp OnAfterOperation;
    // Kept for the forms that set it; the memory table works out no calculated fields.
    std::function<void(runtime::db::dataset&)> OnCalcFields;
    TBuscaChangeValue ChangeValue;

    TParams& Params();
    void SetParams(const TParams& Value);
    runtime::db::param& ParamByName(std::string_view Value) { return Params().ParamByName(Value); }

    // True when a row was taken: the only one found, or the one confirmed in the dialog.
    bool Executa(const std::string& Campo, const std::string& Valor);

    // The dialog's insert, edit and delete buttons.
    void ClickInsert(QObject* Sender);
    void ClickUpdate(QObject* Sender);
    void ClickDelete(QObject* Sender);

    int LoadFromDataSet(runtime::db::dataset& Source, int RecordCount, TBuscaLoadMode Mode);

    // The field objects the search attaches when the component has none of its own.
    struct TBuscaField {
        std::string FieldName;
        runtime::db::TFieldType DataType;
        int Size;
        int DisplayWidth;
        std::string DisplayLabel;
        std::string Name;  // the component's name followed by the field name
    };
    const TBuscaField& FieldCode() const { return FFieldCode; }
    const TBuscaField& FieldCodeStr() const { return FFieldCodeStr; }
    const TBuscaField& FieldDescription() const { return FFieldDescription; }

    // The parameter that carries the typed value of a search or look-up.
    static const char* const kValorBusca;

private:
    void AnexaCampos();
    // Empty: no condition; nothing: the value cannot be one of the field's, so nothing is found.
    // A text or date value is left in Ligado, to be bound to the condition's parameter.
    std::optional<std::string> Condicao(const std::string& Campo, const std::string& Valor,
                                        std::optional<std::string>& Ligado);
    void CopiaRegistro(runtime::db::dataset& Origem);
    void Operacao(const TBuscaProcedure& evento, TBuscaOperation operacao);
    void SincronizaParams();

    TParams FParams;
    std::uint64_t m_paramsVersion = ~std::uint64_t{0};
    TBuscaField FFieldCode{"FieldCode", runtime::db::ftInteger, 0, 90, "FieldCode", {}};
    TBuscaField FFieldCodeStr{"FieldCodeStr", runtime::db::ftString, 20, 90, "FieldCodeStr", {}};
    TBuscaField FFieldDescription{"FieldDescription", runtime::db::ftString, 255, 328, "FieldDescription", {}};
    // The rows of the running search, while its dialog is open.
    runtime::db::dataset* m_resultado = nullptr;
};
