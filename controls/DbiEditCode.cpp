/*
 * Implements a code edit that looks up a typed or assigned code and spreads the record found over
 * its description and a list of linked controls. Typed codes and the search dialog go through
 * Find, which runs the form's search object. Codes set by the program go through Lookup, which
 * builds its own query from that object's SQL. Both end in FillControls on success, or in
 * Initialize when nothing is found and the search asks for clearing. The edit's modified flag and
 * m_exiting keep leaving the edit from searching twice or moving the focus again.
 */
#include "controls/DbiEditCode.h"

#include <cstdint>
#include <memory>
#include <type_traits>

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>

#include "base/ConnLibrary.h"
#include "controls/BuscaGeralSQL.h"
#include "controls/DbiEditDate.h"
#include "controls/DbiOperator.h"
#include "controls/DbiParametros.h"
#include "controls/maxlength.h"
#include "runtime/db/error.h"
#include "runtime/dialogs.h"
#include "runtime/strutils.h"

using runtime::db::dataset;
using runtime::db::field;
using runtime::db::value;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Decides for differ whether a value may be compared as a number; text, dates and other kinds may
// not.
bool numeric(const value& v)
{
    using runtime::db::value_kind;
    const value_kind k = runtime::db::kind_of(v.type);
    return k == value_kind::integer || k == value_kind::floating || k == value_kind::decimal;
}

// Two codes differ as variants do: numbers by value, anything else by text.
bool differ(const value& a, const value& b)
{
    // Both sides must be numeric: an integer 7 equals a floating 7.0, while the text "007" against
    // the integer 7 is compared as text and differs.
    if (numeric(a) && numeric(b))
        return a.AsFloat() != b.AsFloat();
    return a.AsString() != b.AsString();
}

// Restores the search's not-found switches, which a look-up of the edit turns off.
class not_found_switches {
public:
    // The initializer list copies both switches before the body turns them off. Find then decides
    // itself what a failed search does.
    explicit not_found_switches(TBuscaGeralSQL& b)
        : m_busca(&b), m_exit(b.IfNotFoundExit), m_showMsg(b.IfNotFoundShowMsg)
    {
        b.IfNotFoundExit = false;
        b.IfNotFoundShowMsg = false;
    }
    ~not_found_switches()
    {
        // The form can destroy the search while it runs; the QPointer is then null and there is
        // nothing to restore.
        if (m_busca) {
            m_busca->IfNotFoundExit = m_exit;
            m_busca->IfNotFoundShowMsg = m_showMsg;
        }
    }
    not_found_switches(const not_found_switches&) = delete;
    not_found_switches& operator=(const not_found_switches&) = delete;

private:
    QPointer<TBuscaGeralSQL> m_busca;
    bool m_exit;
    bool m_showMsg;
};

// Read-only wins in both modes. canChange counts only for an existing record: with readOnly and
// canChange both false, the control is open in ModeInsert and locked in ModeUpdate.
bool editable_in(TDBIFieldMode mode, bool readOnly, bool canChange)
{
    return !readOnly && (mode == ModeInsert || canChange);
}

void show_failure(const std::string& text)
{
    runtime::dialogs().error("Erro", "Não foi possível obter o valor dos campos agregados.\rDescrição do Erro:\r" + text);
}

}  // namespace

// --- TDBIEditDescription --------------------------------------------------------------------

TDBIEditDescription::TDBIEditDescription(QWidget* parent) : TEditDescription(parent) {}

void TDBIEditDescription::SetValue(const std::string& value) { setText(qs(value)); }

void TDBIEditDescription::Initialize()
{
    setText(QString());
    // SizeFromField gives a size once per control, so later calls leave the length already set.
    if (const int size = SizeFromField(); size > 0)
        SetMaxLength(size);
}

void TDBIEditDescription::SetMode(TDBIFieldMode mode)
{
    const bool editable = editable_in(mode, DBIReadOnly, DBICanChange);
    ShowEditable(*this, editable);
    setReadOnly(!editable);
}

std::string TDBIEditDescription::GetDataValue() const { return DataField().AsString(); }

void TDBIEditDescription::SetDataValue(const std::string& value) const
{
    // The field is written through the binding, which edits and posts the record by itself unless
    // an edit is already under way.
    WriteDataField([&](field& f) { f.AsString(value); });
}

void TDBIEditDescription::LoadParameter(runtime::db::query& q) const
{
    AtribuiParametroTexto(q, DBIDatabaseField, GetValue());
}

void TDBIEditDescription::SetMaxLength(int length)
{
    // A negative length is stored as 0.
    m_maxLength = length > 0 ? length : 0;
    controls::limit_typed_length(*this, m_maxLength);
}

// --- TDBIEditCodeControl(s) -----------------------------------------------------------------

bool TDBIEditCodeControl::SetControl(QWidget* value)
{
    // The accepted kinds are the ones FillControls has a branch for, and each must also be a
    // TDBIBinding, or the reference casts there and in Initialize would throw. A new kind has to
    // be added in both places. Null passes and unlinks the control.
    if (value && !dynamic_cast<TDBILabel*>(value) && !dynamic_cast<TDBIEditString*>(value) &&
        !dynamic_cast<TDBIEditDate*>(value) && !dynamic_cast<TDBIEditNumber*>(value) &&
        !dynamic_cast<TDBICheckBox*>(value) && !dynamic_cast<TDBIComboBoxValues*>(value) &&
        !dynamic_cast<TDBIMaskEdit*>(value) && !dynamic_cast<TDBIEditCode*>(value) &&
        !dynamic_cast<TDBIEditDescription*>(value)) {
        runtime::dialogs().warning("Aviso", "Este Componente não é um Controle válido.");
        return false;
    }
    // These five kinds are emptied as soon as they are linked; labels, masked edits, code edits
    // and descriptions keep what they show. A null value fails each cast and skips this.
    if (dynamic_cast<TDBIEditString*>(value) || dynamic_cast<TDBIEditDate*>(value) ||
        dynamic_cast<TDBIEditNumber*>(value) || dynamic_cast<TDBICheckBox*>(value) ||
        dynamic_cast<TDBIComboBoxValues*>(value))
        dynamic_cast<TDBIBinding&>(*value).Initialize();
    m_control = value;
    return true;
}

std::string TDBIEditCodeControl::DisplayName() const
{
    return m_control ? m_control->objectName().toStdString() : std::string();
}

void TDBIEditCodeControls::Assign(const TDBIEditCodeControls& source)
{
    // Without this test, assigning a list to itself would clear the items it is about to copy.
    if (&source == this)
        return;
    m_items.clear();
    for (const TDBIEditCodeControl& item : source.m_items)
        m_items.emplace_back().Assign(item);
}

// --- TDBIEditCode ---------------------------------------------------------------------------

TDBIEditCode::TDBIEditCode(QWidget* parent) : TEditCode(parent) {}

TDBIEditCode::~TDBIEditCode() = default;

// Empties the whole group: the code, its description and the linked controls. OnNotFound runs
// last, so its handler sees everything already cleared; it runs on every call, also when the user
// merely leaves an empty edit.
void TDBIEditCode::Initialize()
{
    setText(QString());
    clear();
    if (auto* d = dynamic_cast<TDBIEditDescription*>(EditDescription()))
        d->Initialize();
    else if (TEditDescription* plain = EditDescription())
        plain->clear();
    for (int i = 0; i < m_controls.Count(); ++i) {
        QWidget* c = m_controls.Items(i).Control();
        // A code edit listing itself would empty itself for ever.
        if (c && c != this)
            dynamic_cast<TDBIBinding&>(*c).Initialize();
    }
    if (OnNotFound)
        OnNotFound();
}

void TDBIEditCode::SetMode(TDBIFieldMode mode)
{
    // A new record is locked only by the read-only flag; an existing one also needs DBICanChange.
    const bool locked = mode == ModeInsert ? m_readOnly : m_readOnly || !DBICanChange;
    ShowEditable(*this, !locked);
    if (QAbstractButton* button = EditButton())
        button->setEnabled(!locked);
    if (auto* d = dynamic_cast<TDBIEditDescription*>(EditDescription())) {
        // The description takes over the code's lock, replacing its own DBICanChange, and this
        // must precede its SetMode, which reads that flag.
        d->DBICanChange = !locked;
        d->SetMode(mode);
    }
    setReadOnly(locked);
}

bool TDBIEditCode::CheckFill() const
{
    if (!DBIRequest)
        return true;
    // An integer code of 0 counts as empty. A text code is empty only with no characters at all,
    // so blanks count as filled.
    return DataType == detInteger ? Value().AsLargeInt() != 0 : !text().isEmpty();
}

bool TDBIEditCode::ChangedValue() const { return differ(GetValue(), GetDataValue()); }

value TDBIEditCode::GetDataValue() const
{
    const field& f = DataField();
    // A field that is empty or holds only blanks is given as 0 or as empty text, by DataType, so
    // that ChangedValue compares it with an edit holding no code.
    if (Trim(f.AsString()).empty())
        return DataType == detInteger ? value(0) : value(std::string());
    return f.Value();
}

void TDBIEditCode::SetDataValue(const value& v) const
{
    WriteDataField([&](field& f) { f.Value(v); });
}

// Feeds the parameter named after the field. An empty text or a code of 0 gets only its type when
// EmptyAsNull is set; otherwise the empty text or the 0 is passed as a value.
void TDBIEditCode::LoadParameter(runtime::db::query& q) const
{
    if (DataType == detString) {
        if (!text().isEmpty() || !EmptyAsNull)
            AtribuiParametroTexto(q, DBIDatabaseField, text().toStdString());
        else
            DefineTipoParametro(this, q, DBIDatabaseField);
        return;
    }
    const std::int64_t code = Value().AsLargeInt();
    if (code == 0 && EmptyAsNull)
        DefineTipoParametro(this, q, DBIDatabaseField);
    else if (code >= INT32_MIN && code <= INT32_MAX)
        AtribuiParametroInteiro(q, DBIDatabaseField, static_cast<std::int32_t>(code));
    else if (runtime::db::param* p = q.FindParam(DBIDatabaseField))
        p->AsLargeInt(code);
}

// Find reads m_readOnly, so look-ups stop at once; the edit's own typing lock is set by SetMode. A
// plain description has no read-only flag here and is disabled as a whole.
void TDBIEditCode::SetDBIReadOnly(bool value)
{
    m_readOnly = value;
    if (QAbstractButton* button = EditButton())
        button->setEnabled(!value);
    if (auto* d = dynamic_cast<TDBIEditDescription*>(EditDescription()))
        d->DBIReadOnly = value;
    else if (TEditDescription* plain = EditDescription())
        plain->setEnabled(!value);
}

void TDBIEditCode::SetBuscaGeral(TBuscaGeralSQL* value) { m_busca = value; }

// Copies the current record of ds into the linked controls, each by its own field name, so the
// search's SQL must select all those fields. Lookup also calls it on an empty result when
// IfNotFoundClear is off.
void TDBIEditCode::FillControls(dataset& ds)
{
    for (int i = 0; i < m_controls.Count(); ++i) {
        QWidget* c = m_controls.Items(i).Control();
        if (!c)
            continue;
        const field& f = ds.FieldByName(dynamic_cast<TDBIBinding&>(*c).DBIDatabaseField);
        // Texts, dates and numbers are read in the type the control takes; a linked code edit
        // receives the untouched value through the base setter, which starts no look-up of its own
        // here.
        if (auto* label = dynamic_cast<TDBILabel*>(c))
            label->SetValue(f.AsString());
        else if (auto* edit = dynamic_cast<TDBIEditString*>(c))
            edit->SetValue(f.AsString());
        else if (auto* mask = dynamic_cast<TDBIMaskEdit*>(c))
            mask->SetValue(f.AsString());
        else if (auto* check = dynamic_cast<TDBICheckBox*>(c))
            check->SetValue(f.AsString());
        else if (auto* combo = dynamic_cast<TDBIComboBoxValues*>(c))
            combo->SetValue(f.AsString());
        else if (auto* description = dynamic_cast<TDBIEditDescription*>(c))
            description->SetValue(f.AsString());
        else if (auto* date = dynamic_cast<TDBIEditDate*>(c))
            date->SetValue(f.AsDateTime());
        else if (auto* number = dynamic_cast<TDBIEditNumber*>(c))
            number->SetValue(f.AsFloat());
        else if (auto* code = dynamic_cast<TDBIEditCode*>(c))
            code->TEditCode::SetValue(f.Value());
    }
}

void TDBIEditCode::FindClick(QObject* Sender) { Find(Sender, false); }

void TDBIEditCode::FindDialogClick(QObject* Sender) { Find(Sender, true); }

// Common path of the typed look-up and the dialog: work out field and value from the sender, let
// the form veto, search, then fill the controls. The after-event also runs when nothing was found,
// but not after a veto or an error.
void TDBIEditCode::Find(QObject* Sender, bool dialog)
{
    if (!dialog && KeysBlocked(DBICanChange))
        return;
    if (!isEnabled() || m_readOnly)
        return;
    if (!m_busca) {
        // With no search object, the dialog path still raises its after-event, so a form can
        // supply its own dialog there; a typed look-up just ends.
        if (dialog && OnAfterFindDialog)
            OnAfterFindDialog();
        return;
    }
    if (dialog && qobject_cast<QAbstractButton*>(Sender)) {
        // The button's own code edit, or rather its description: the dialog searches by text.
        for (TDBIEditCode* code : window()->findChildren<TDBIEditCode*>()) {
            if (code->EditButton() != Sender)
                continue;
            Sender = code->EditDescription() ? static_cast<QObject*>(code->EditDescription()) : code;
            break;
        }
    }

    // The sender decides what is searched. An integer code 12 gives "12"; a text code AB gives
    // "AB*" in the dialog or with UseLikeOperator, else "AB"; a description PAR gives "PAR*".
    std::string campo, valor;
    bool integer_code = false;
    if (auto* code = dynamic_cast<TDBIEditCode*>(Sender)) {
        campo = code->DBIDatabaseField;
        valor = code->text().toStdString();
        integer_code = code->DataType == detInteger;
        if (!integer_code && (dialog || code->UseLikeOperator))
            valor += "*";
    } else if (auto* description = dynamic_cast<TDBIEditDescription*>(Sender)) {
        campo = description->DBIDatabaseField;
        valor = description->text().toStdString() + "*";
    }
    // A value without a field to search in is dropped.
    if (campo.empty())
        valor.clear();

    // The search goes on unless the handler sets this to false.
    bool go = true;
    if (const TEventProcQuestion& before = dialog ? OnBeforeFindDialog : OnBeforeFind)
        before(go);
    if (!go)
        return;

    try {
        // Read again because the handler just called may have released the search.
        TBuscaGeralSQL* busca = m_busca;
        if (!busca)
            return;
        const not_found_switches switches(*busca);
        if (dialog)
            TEditCode::FindDialogClick(Sender);
        else
            TEditCode::FindClick(Sender);
        if (!m_busca)
            return;  // the form let the search go meanwhile
        // A pasted text is no code: it never reaches the statement.
        const bool found =
            (!integer_code || valor.empty() || NumeroSQL(valor)) && busca->Executa(campo, valor);
        if (found) {
            // The code comes from the record found, since the search may have gone by description.
            const field& code = busca->FieldByName(DBIDatabaseField);
            if (DataType == detInteger)
                TEditCode::SetValue(value(code.AsLargeInt()));
            else
                setText(qs(code.AsString()));
            if (auto* d = dynamic_cast<TDBIEditDescription*>(EditDescription()))
                d->SetValue(busca->FieldByName(d->DBIDatabaseField).AsString());
            FillControls(*busca);
            if (OnFinding)
                OnFinding(this);
            // Must come before the focus moves: leaving a modified edit starts a look-up, and this
            // one is already done.
            setModified(false);
            // Closed only after OnFinding, whose handler can still read the record found.
            busca->Close();
            // When the user is already leaving, the focus has its target and is left alone; the
            // dialog moves it on in any case.
            if (dialog || !m_exiting)
                controls::focus_next_control(*this);
        } else if (busca->IfNotFoundClear) {
            Initialize();
        }
    } catch (const std::exception& e) {
        // Every look-up starts from a key, a click or leaving the edit: the user reads why it
        // failed, as from any other command.
        runtime::dialogs().error("Erro", e.what());
        return;
    }
    if (const TEventProc& after = dialog ? OnAfterFindDialog : OnAfterFind)
        after();
}

void TDBIEditCode::SetCode(int CodeValue) { Lookup(CodeValue); }

void TDBIEditCode::SetCode(const std::string& CodeValue) { Lookup(CodeValue); }

// Shows a code given by the program, with its description and linked controls, through a query of
// its own. The search's SQL is extended by a condition on the code. Without a description or a
// search object nothing happens, and the code is not shown either.
template <class Code>
void TDBIEditCode::Lookup(const Code& CodeValue)
{
    constexpr bool integer = std::is_same_v<Code, int>;
    TEditDescription* description = EditDescription();
    TBuscaGeralSQL* busca = m_busca;
    if (!description || !busca)
        return;
    auto* dbiDescription = dynamic_cast<TDBIEditDescription*>(description);
    const std::string descriptionField = dbiDescription ? dbiDescription->DBIDatabaseField : std::string();
    try {
        std::unique_ptr<TFDQuery> q = TConnectionManager::CreateQuery();
        q->Close();
        // Called before the SQL is read, because the handler may still change it.
        if (busca->OnPrepareSQL)
            busca->OnPrepareSQL();
        const std::string text = busca->SQL.Text();
        // Upper case lets the searches for WHERE and ORDER BY below match however the statement
        // was typed.
        std::string sql = UpperCase(text);
        // Only an integer code can do without SQL. With field COD, description field NOME and
        // table CLIENTES the statement becomes "SELECT COD,NOME FROM CLIENTES".
        const bool generated = integer && Trim(sql).empty();
        if (generated)
            sql = "SELECT " + DBIDatabaseField + "," + descriptionField + " FROM " + busca->TableName;
        // Set before the condition is added, so that the query has its parameters when they are
        // typed and filled below.
        q->SQL.Text(sql);
        if (busca->Params().Count() > 0 && !generated) {
            const QObject& form = *window();
            DefineTiposParametros(form, *q);
            if (busca->OnSetParams)
                busca->OnSetParams();
            // Converted by the type of the query's parameter at the same position.
            for (int i = 0; i < busca->Params().Count(); ++i) {
                const runtime::db::param& from = busca->Params().Items(i);
                runtime::db::param* to = q->FindParam(from.Name());
                if (!to)
                    continue;
                using namespace runtime::db;
                // A position past the query's own parameters counts as ftUnknown, and the value is
                // then copied as text.
                switch (i < q->ParamCount() ? q->Params(i).DataType() : ftUnknown) {
                case ftSmallint: case ftInteger: case ftWord: to->AsInteger(from.AsInteger()); break;
                case ftFloat: to->AsFloat(from.AsFloat()); break;
                case ftDate: case ftDateTime: to->AsDateTime(from.AsDateTime()); break;
                default: to->AsString(from.AsString()); break;
                }
            }
            CarregaParametros(form, *q, false);
        }

        // The field's origin is preferred, as it can tell apart columns of the same name in joined
        // tables; the plain field name serves when there is no such field or it has no origin.
        const field* own = busca->FindField(DBIDatabaseField);
        const std::string column = own && !own->Origin().empty() ? own->Origin() : DBIDatabaseField;
        std::string condition = column + " = ";
        if constexpr (integer)
            condition += std::to_string(CodeValue);
        else
            condition += std::string(":") + TBuscaGeralSQL::kValorBusca;
        // The condition has to stand before the sorting. For COD = 7, "SELECT COD,NOME FROM T
        // ORDER BY NOME" becomes "SELECT COD,NOME FROM T WHERE COD = 7 ORDER BY NOME", spacing
        // aside; with a WHERE present it is joined by AND. The 8 is the length of "ORDER BY".
        if (const auto order = sql.find("ORDER BY"); order != std::string::npos) {
            const char* joint = sql.find("WHERE") != std::string::npos ? " AND " : " WHERE ";
            sql.replace(order, 8, joint + condition + " ORDER BY");
        } else {
            sql += (sql.find("WHERE") != std::string::npos ? " AND " : " WHERE ") + condition;
        }
        q->SQL.Text(sql);
        // The parameter for a text code exists only in the final statement, so it is filled after
        // that is set. An integer code is already written into the condition.
        if constexpr (!integer)
            q->ParamByName(TBuscaGeralSQL::kValorBusca).AsString(CodeValue);
        q->Open();

        // With IfNotFoundClear an unknown code empties the whole group; otherwise the code stays
        // visible beside an empty description.
        if (q->IsEmpty() && busca->IfNotFoundClear) {
            Initialize();
        } else {
            if constexpr (integer)
                TEditCode::SetValue(value(CodeValue));
            else
                setText(qs(CodeValue));
            const std::string shown = q->IsEmpty() ? std::string() : q->FieldByName(descriptionField).AsString();
            if (dbiDescription)
                dbiDescription->SetValue(shown);
            else
                description->setText(qs(shown));
            FillControls(*q);
        }
        q->Close();
    } catch (const runtime::db::error& e) {
        show_failure(e.what());
    } catch (const std::exception& e) {
        // Database errors are shown for both kinds of code. Other failures are shown for an
        // integer code but passed on to the caller for a text one.
        if (!integer)
            throw;
        show_failure(e.what());
    }
}

void TDBIEditCode::keyPressEvent(QKeyEvent* event)
{
    // A shown record whose code may not change takes no key at all.
    if (KeysBlocked(DBICanChange)) {
        // Accepting the event keeps the dropped key from travelling on to the parent widget.
        event->accept();
        return;
    }
    TEditCode::keyPressEvent(event);
}

void TDBIEditCode::focusOutEvent(QFocusEvent* event)
{
    TEditCode::focusOutEvent(event);
    // A trip to a menu or another window is no exit.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    const QString t = text();
    // A lone "0" means no code, for text codes too, so the description and linked controls are
    // emptied with it.
    if (t.isEmpty() || t == u"0") {
        Initialize();
        return;
    }
    // Only a text the user changed is looked up; Find clears the modified flag on success, so
    // leaving again does not repeat the search.
    if (!isModified() || !SearchOnExit || isReadOnly())
        return;
    // Tells Find that the focus is already on its way, so that it does not move it once more.
    m_exiting = true;
    FindClick(this);
    m_exiting = false;
}
