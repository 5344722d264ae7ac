/*
 * Looks up one record: a typed value becomes a condition on a statement, the query runs, and the
 * row found or picked in a dialog becomes the single record of the component's own in-memory
 * table. Executa drives it: AnexaCampos sets up the fields the first time, Condicao writes the
 * filter, CopiaRegistro stores the row. The dialog works on a copy of the rows, which m_resultado
 * makes reachable to its buttons while the search lasts. SQL is altered during a search and put
 * back at its end.
 */
#include "controls/BuscaGeralSQL.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QToolButton>
#include <QPushButton>
#include <QComboBox>
#include <QListWidget>
#include <QTableView>

#include "base/ConnLibrary.h"
#include "controls/DbiParametros.h"
#include "controls/uFrmBuscaGeralDialog.h"
#include "runtime/db/error.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

using namespace runtime::db;

namespace {

// Ignoring case matters for parameters: Executa turns the statement to upper case, and values set
// earlier under a mixed-case name must still be found.
bool mesmo_nome(std::string_view a, std::string_view b) { return UpperCase(a) == UpperCase(b); }

bool contem(const std::string& texto, std::string_view parte) { return texto.find(parte) != std::string::npos; }

bool tipo_texto(TFieldType t)
{
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
    case ftMemo: case ftWideMemo: case ftFmtMemo:
        return true;
    default:
        return false;
    }
}

bool tipo_data(TFieldType t) { return t == ftDate || t == ftDateTime || t == ftTimeStamp; }

// The dialog's type letter of a field; empty for the kinds it has no search for.
std::string letra(TFieldType t)
{
    if (tipo_texto(t)) return "S";
    if (tipo_data(t)) return "D";
    switch (kind_of(t)) {
    case value_kind::integer: return "I";
    case value_kind::floating: case value_kind::decimal: return "F";
    default: return {};
    }
}

std::string sem(std::string s, char c)
{
    std::erase(s, c);
    return s;
}

// Splits at the first ",".
std::pair<std::string, std::string> divide(const std::string& s)
{
    const auto p = s.find(',');
    if (p == std::string::npos) return {s, {}};
    return {s.substr(0, p), s.substr(p + 1)};
}

}  // namespace

// ---- parameters -----------------------------------------------------------------------------

param* TParams::FindParam(std::string_view name)
{
    for (param& p : m_items)
        if (mesmo_nome(p.Name(), name)) return &p;
    return nullptr;
}

param& TParams::ParamByName(std::string_view name)
{
    if (param* p = FindParam(name)) return *p;
    throw error("Parameter '" + std::string(name) + "' not found");
}

param& TParams::CreateParam(std::string name)
{
    m_items.emplace_back(std::move(name));
    return m_items.back();
}

const char* const TBuscaGeralSQL::kValorBusca = "VALOR_BUSCA";

// Returns text written anew from the parsed value, not the characters typed, which lets Condicao
// place it in the statement unquoted. Whole numbers are tried first because a double would lose
// digits of large ones. " 007 " becomes "7"; infinity, NaN and text that is no number give
// nullopt.
std::optional<std::string> NumeroSQL(std::string_view Valor)
{
    const std::string texto = Trim(Valor);
    std::int64_t inteiro = 0;
    if (TryStrToInt64(texto, inteiro)) return IntToStr(inteiro);
    double v = 0;
    if (!TryStrToFloat(texto, v) || !std::isfinite(v)) return std::nullopt;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// ---- search ---------------------------------------------------------------------------------

TBuscaGeralSQL::TBuscaGeralSQL(QObject* Owner) : QObject(Owner) {}

TBuscaGeralSQL::~TBuscaGeralSQL() = default;

TParams& TBuscaGeralSQL::Params()
{
    SincronizaParams();
    return FParams;
}

// The sync comes first so that a pending change of SQL is used up. In the other order the next
// Params() would rebuild the list and drop assigned names that the statement lacks.
void TBuscaGeralSQL::SetParams(const TParams& Value)
{
    SincronizaParams();
    FParams = Value;
}

// Rebuilds the list only when the statement has changed. Going from :A and :B to :B and :C keeps
// B's value, drops A and adds C without one. The items are replaced, so a param reference must not
// be kept across a change of SQL.
void TBuscaGeralSQL::SincronizaParams()
{
    if (!ParamCheck || SQL.version() == m_paramsVersion) return;
    m_paramsVersion = SQL.version();
    // The placeholders of the statement, each keeping the value it had.
    TParams novos;
    for (const std::string& nome : parse_parameters(SQL.Text()).names) {
        param& p = novos.CreateParam(nome);
        if (const param* antigo = FParams.FindParam(nome)) p.Value(antigo->Value());
    }
    FParams = std::move(novos);
}

// Reads FieldNameCode as a name, an optional label and an optional marker. "COD,Code,@S" gives
// column COD, label "Code" and the string variant FFieldCodeStr; "COD,@S" has no label, so
// "Código" is used. Both name properties are cut down to the bare column names, so the labels can
// be read only once.
void TBuscaGeralSQL::AnexaCampos()
{
    auto [codigo, anexo] = divide(FieldNameCode);
    FieldNameCode = codigo;
    TBuscaField* campoCodigo = &FFieldCode;
    std::string rotulo = Trim(anexo).empty() ? "Código" : anexo;
    if (contem(anexo, "@")) {
        if (contem(anexo, "@S")) campoCodigo = &FFieldCodeStr;
        const auto p = anexo.find(',');
        rotulo = p != std::string::npos ? anexo.substr(0, p) : "Código";
    }
    // The comma itself is tested, not the text after it: "NOME," asks for an empty label, while
    // "NOME" gets the default one.
    const auto virgula = FieldNameDescription.find(',');
    auto [descricao, rotuloDescricao] = divide(FieldNameDescription);
    FieldNameDescription = descricao;
    if (virgula == std::string::npos) rotuloDescricao = "Descrição";

    campoCodigo->FieldName = codigo;
    campoCodigo->DisplayLabel = rotulo;
    FFieldDescription.FieldName = descricao;
    FFieldDescription.DisplayLabel = rotuloDescricao;
    for (TBuscaField* f : {campoCodigo, &FFieldDescription}) {
        f->Name = objectName().toStdString() + f->FieldName;
        FieldDefs().Add(f->FieldName, f->DataType, f->Size);
    }
    CreateFields();
    int i = 0;
    // Fields are addressed by position, so this loop must keep the order in which the definitions
    // were added above.
    for (const TBuscaField* f : {campoCodigo, &FFieldDescription}) {
        field& campo = Fields(i++);
        campo.DisplayLabel(f->DisplayLabel);
        campo.DisplayWidth(f->DisplayWidth);
        campo.Visible(true);
    }

    if (Trim(SQL.Text()).empty())
        SQL.Add("SELECT " + codigo + ", " + descricao + " FROM " + TableName);
    const std::string texto = SQL.Text();
    if (!Trim(GroupByDefault).empty() && !contem(texto, "GROUP BY") && !contem(texto, "ORDER BY"))
        SQL.Add(contem(GroupByDefault, "GROUP BY") ? GroupByDefault : "GROUP BY " + GroupByDefault);
    if (Trim(OrderByDefault).empty() && !contem(SQL.Text(), "ORDER BY")) OrderByDefault = descricao;
}

namespace {

// The rows of the search as the dialog works on them: a copy in memory, which the dialog may
// filter, sort and delete from. Closed by an insert or an edit, it runs the statement again
// when it is opened.
class resultado final : public mem_table {
public:
    explicit resultado(query& q) : m_query(q) {}

    void Open() override
    {
        if (Active()) return;
        // On the first call the query is already open and its rows are just copied. Close closes
        // it too, so a later Open runs the statement again and sees what was changed.
        if (!m_query.Active()) m_query.Open();
        FieldDefs() = m_query.FieldDefs();
        CreateDataSet();
        DisableControls();
        for (m_query.First(); !m_query.Eof(); m_query.Next()) {
            Append();
            for (int i = 0; i < m_query.FieldCount(); ++i) Fields(i).Value(m_query.Fields(i).Value());
            Post();
        }
        First();
        EnableControls();
    }
    void Close() override
    {
        mem_table::Close();
        m_query.Close();
    }

private:
    query& m_query;
};

void copia_parametro(const param& origem, param& destino, TFieldType tipo)
{
    switch (tipo) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo:
    case ftWideMemo:
        destino.AsString(origem.AsString());
        break;
    case ftSmallint: case ftInteger: case ftWord: case ftShortint: case ftByte: case ftAutoInc:
        destino.AsInteger(origem.AsInteger());
        break;
    case ftLargeint: case ftLongWord:
        destino.AsLargeInt(origem.AsLargeInt());
        break;
    case ftFloat: case ftSingle: case ftExtended:
        destino.AsFloat(origem.AsFloat());
        break;
    case ftDate: case ftDateTime: case ftTimeStamp:
        destino.AsDateTime(origem.AsDateTime());
        break;
    default:
        destino.Value(origem.Value());
    }
}

}  // namespace

// Has three outcomes: a condition, an empty string for no restriction, and nullopt for a value
// that does not read as the number required. Ligado is filled only if the condition contains the
// placeholder. On a numeric COD, "12" gives COD = 12; on a text NOME, "jo*" gives an upper-cased
// LIKE with JO% bound. A field that is not found counts as numeric.
std::optional<std::string> TBuscaGeralSQL::Condicao(const std::string& Campo, const std::string& Valor,
                                                    std::optional<std::string>& Ligado)
{
    const field* f = Campo.empty() ? nullptr : FindField(Trim(Campo));
    const std::string coluna = f && !f->Origin().empty() ? f->Origin() : Campo;
    const bool texto = f && tipo_texto(f->DataType());
    const bool data = f && tipo_data(f->DataType());
    // Texts and dates go to the server as a bound value; anything else must read as a number.
    auto literal = [&](const std::string& v) -> std::optional<std::string> {
        if (!texto && !data) return NumeroSQL(v);
        Ligado = v;
        return std::string(":") + kValorBusca;
    };
    std::optional<std::string> valor;
    if (!contem(Valor, "%") && !contem(Valor, "*")) {
        if (Campo.empty() || Valor.empty()) return std::string();
        valor = literal(Valor);
    } else if (texto) {
        std::string padrao = UpperCase(Valor);
        std::replace(padrao.begin(), padrao.end(), '*', '%');
        return "UPPER(CAST(" + coluna + " as varchar(10000))) LIKE " + *literal(padrao);
    } else if (!Campo.empty() && !Valor.empty() && Valor != "*") {
        // Numbers and dates have no pattern search: asterisks are dropped, so "12*" on a number
        // finds exactly 12, while "12%" keeps its sign, is no number and finds nothing. A lone "*"
        // means no restriction.
        valor = literal(sem(UpperCase(Valor), '*'));
    } else {
        return std::string();
    }
    if (!valor) return std::nullopt;
    return coluna + " = " + *valor;
}

// Returns true once a row has been copied into this table, false when the dialog ends without one
// or when nothing is found and IfNotFoundExit is set. SQL is put in upper case first because the
// clause tests below look for upper-case keywords.
bool TBuscaGeralSQL::Executa(const std::string& Campo, const std::string& ValorDado)
{
    SQL.Text(UpperCase(SQL.Text()));
    if (FieldCount() == 0) AnexaCampos();

    std::string Valor = ValorDado;
    if (ChangeValue) ChangeValue(Valor);
    std::optional<std::string> ligado;
    std::optional<std::string> condicao = AutomaticFilter ? Condicao(Campo, Valor, ligado) : std::string();
    // A value that cannot be one of the field's finds nothing; it never reaches the text.
    if (!condicao) condicao = "1 = 0";

    // Semicolons go because clauses are appended at the end. The text is taken before
    // OnPrepareSQL, so what that handler changes holds for this search only.
    const std::string guardado = sem(SQL.Text(), ';');
    SQL.Text(guardado);

    std::unique_ptr<TFDQuery> consulta;
    std::unique_ptr<resultado> linhas;
    std::unique_ptr<TFrmBuscaGeralDialog> form;
    // Also after a database error: the next search starts from the caller's statement.
    struct fim_t {
        TBuscaGeralSQL& busca;
        const std::string& texto;
        std::unique_ptr<TFDQuery>& consulta;
        std::unique_ptr<resultado>& linhas;
        std::unique_ptr<TFrmBuscaGeralDialog>& form;
        // Runs on every way out, before the locals it refers to are destroyed, since fim is
        // declared after them. The form goes before the rows it shows, and the rows before the
        // query they refer to; pending events are handled while rows and query still exist.
        ~fim_t()
        {
            form.reset();
            QCoreApplication::processEvents();
            busca.m_resultado = nullptr;
            linhas.reset();
            consulta.reset();
            busca.SQL.Text(texto);
        }
    } fim{*this, guardado, consulta, linhas, form};

    consulta = TConnectionManager::CreateQuery();
    if (OnPrepareSQL) OnPrepareSQL();

    if (!condicao->empty()) {
        std::string texto = SQL.Text();
        const std::string juncao = contem(texto, "WHERE") ? " AND " : " WHERE ";
        // The condition goes in front of the last ORDER BY, whose 8 characters are replaced and
        // written back: "FROM T ORDER BY NOME" with COD = 12 becomes "FROM T WHERE COD = 12 ORDER
        // BY NOME".
        const auto ordem = texto.rfind("ORDER BY");
        if (ordem != std::string::npos)
            texto.replace(ordem, 8, juncao + *condicao + " ORDER BY");
        else
            texto += juncao + *condicao;
        SQL.Text(texto);
    }

    consulta->SQL.Text(SQL.Text());
    if (!Trim(OrderByDefault).empty() && !contem(SQL.Text(), "ORDER BY"))
        consulta->SQL.Add("ORDER BY " + OrderByDefault);

    // With ParamCheck on, the placeholder of the searched value is itself in Params, so it is
    // discounted: a count of one then means the caller has none to supply.
    if (Params().Count() > (ligado && ParamCheck ? 1 : 0)) {
        if (parent()) CarregaParametros(*parent(), *consulta, true);
        if (OnSetParams) OnSetParams();
        TParams& ps = Params();
        for (int i = 0; i < ps.Count(); ++i) {
            const TFieldType tipo = i < consulta->ParamCount() ? consulta->Params(i).DataType() : ftUnknown;
            copia_parametro(ps.Items(i), consulta->ParamByName(ps.Items(i).Name()), tipo);
        }
    }

    // Must follow the loop, which would otherwise overwrite it with the value Params holds under
    // the same name.
    if (ligado) consulta->ParamByName(kValorBusca).AsString(*ligado);

    consulta->Filter("");
    consulta->Filtered(false);
    consulta->Open();

    if (consulta->RecordCount() == 1 && !ForceDialog) {
        CopiaRegistro(*consulta);
        return true;
    }

    if (consulta->IsEmpty()) {
        if (IfNotFoundShowMsg) runtime::dialogs().warning("Aviso", IfNotFoundMessage);
        if (OnNotFound) OnNotFound();
        if (IfNotFoundExit) return false;
    }

    linhas = std::make_unique<resultado>(*consulta);
    linhas->Open();
    m_resultado = linhas.get();

    form = std::make_unique<TFrmBuscaGeralDialog>();
    FrmBuscaGeralDialog = form.get();
    form->setWindowTitle(QString::fromStdString(TitleDialog));
    form->lstCampos->clear();
    form->btnIncluir->setVisible(CanInsert);
    form->btnEditar->setVisible(CanUpdate);
    form->btnExcluir->setVisible(CanDelete);
    QObject::connect(form->btnIncluir, &QToolButton::clicked, this, [this, b = form->btnIncluir] { ClickInsert(b); });
    QObject::connect(form->btnEditar, &QToolButton::clicked, this, [this, b = form->btnEditar] { ClickUpdate(b); });
    QObject::connect(form->btnExcluir, &QToolButton::clicked, this, [this, b = form->btnExcluir] { ClickDelete(b); });
    // The exported statement runs on its own: the typed value goes back in as a literal.
    form->sSql = consulta->SQL.Text();
    if (ligado)
        if (const auto p = form->sSql.find(std::string(":") + kValorBusca); p != std::string::npos)
            form->sSql.replace(p, std::strlen(kValorBusca) + 1, QuotedStr(*ligado));
    form->btnExportarSQL->show();

    int soma = 0;
    for (int i = 0; i < FieldCount(); ++i) {
        const field& f = Fields(i);
        if (!f.Visible()) continue;
        // A column of width zero is created and then hidden, not skipped, so that grid column,
        // type letter and selector entry share one index. Invisible fields are skipped, which is
        // why n can differ from i.
        TBuscaColuna coluna{f.FieldName(), f.DisplayLabel(), f.DisplayWidth(), f.DisplayWidth() > 0, f.Alignment()};
        form->DBGridResultDBTableView1->CreateColumn(coluna);
        const int n = form->DBGridResultDBTableView1->columnCount() - 1;
        form->DBGridResult->setColumnWidth(n, coluna.Width);
        form->DBGridResult->setColumnHidden(n, !coluna.Visible);
        // Every column gets its entry, so that the letters stay in step with the selector.
        form->lstCampos->addItem(QString::fromStdString(letra(f.DataType())));
        form->cboCampo->addItem(QString::fromStdString(coluna.Caption));
        soma += coluna.Width;
    }
    // Starts at the second column. FieldFilterDefault is matched against captions and gives -1 if
    // unknown; a column named exactly like OrderByDefault overrides both, but "NOME DESC" matches
    // none. An index past the end, as with a single column, leaves nothing selected.
    int selecionada = 1;
    if (!Trim(FieldFilterDefault).empty())
        selecionada = form->cboCampo->findText(QString::fromStdString(FieldFilterDefault), Qt::MatchExactly);
    if (!OrderByDefault.empty()) {
        const auto& colunas = form->DBGridResultDBTableView1->Columns();
        for (std::size_t i = 0; i < colunas.size(); ++i)
            if (mesmo_nome(colunas[i].FieldName, OrderByDefault)) {
                selecionada = static_cast<int>(i);
                break;
            }
    }
    form->cboCampo->setCurrentIndex(selecionada < form->cboCampo->count() ? selecionada : -1);
    if (form->width() < soma) form->resize(soma, form->height());
    form->SetDataSet(linhas.get());

    const bool ok = runtime::dialogs().modal(*form) == QDialog::Accepted;
    // An insert or edit may have closed the rows and a delete may have emptied them, so an
    // accepted dialog alone does not mean there is a row to take.
    if (ok && linhas->Active() && !linhas->IsEmpty()) {
        CopiaRegistro(*linhas);
        return true;
    }
    return false;
}

// Leaves exactly one record, with fields matched by name and unmatched source columns ignored. If
// a value is refused, the half-filled record is cancelled; the previous one is already gone by
// then.
void TBuscaGeralSQL::CopiaRegistro(dataset& Origem)
{
    if (!Active()) Open();
    EmptyTable();
    Append();
    try {
        for (int i = 0; i < Origem.FieldCount(); ++i) {
            const field& de = Origem.Fields(i);
            if (field* para = FindField(de.FieldName())) para->Value(de.Value());
        }
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// The handler does the real work, and a button without one does nothing. Afterwards the copy
// follows: a delete removes its current row, an insert or edit closes it so that the next Open
// reads the database again.
void TBuscaGeralSQL::Operacao(const TBuscaProcedure& evento, TBuscaOperation operacao)
{
    if (!evento) return;
    evento();
    if (OnAfterOperation) OnAfterOperation(operacao);
    if (!m_resultado || !m_resultado->Active()) return;
    try {
        if (operacao == boDelete)
            m_resultado->Delete();
        else
            m_resultado->Close();
    } catch (...) {
        // the rows shown only follow the operation; the operation itself has been done
    }
    if (FrmBuscaGeralDialog) FrmBuscaGeralDialog->AtualizaGrade();
}

void TBuscaGeralSQL::ClickInsert(QObject*) { Operacao(OnInsert, boInsert); }
void TBuscaGeralSQL::ClickUpdate(QObject*) { Operacao(OnUpdate, boUpdate); }
void TBuscaGeralSQL::ClickDelete(QObject*) { Operacao(OnDelete, boDelete); }

int TBuscaGeralSQL::LoadFromDataSet(dataset& Source, int RecordCount, TBuscaLoadMode Mode)
{
    // Any mode other than blmCopy is passed on as an append.
    return TDBIMemoryData::LoadFromDataSet(Source, RecordCount, Mode == blmCopy ? lmCopy : lmAppend);
}
