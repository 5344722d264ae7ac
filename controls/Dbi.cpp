/*
 * Implements the form controls that tie a Qt widget to a field of the result set held by an
 * operator object. Values take three paths: GetValue and SetValue work on what the widget shows,
 * GetDataValue and SetDataValue on the field in the operator's current record, and LoadParameter
 * copies the shown value into the query parameter named by DBIDatabaseField. The field path needs
 * an operator with a result set, and DataField throws without one. SetMode decides whether the
 * user may change a control on a new or an existing record. The text and number edits also watch
 * their keys, to pass the focus on once they are full.
 */
#include "controls/Dbi.h"
#include "controls/maxlength.h"

#include <cmath>
#include <stdexcept>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/DbiOperator.h"
#include "controls/DbiParametros.h"
#include "runtime/db/error.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"
#include "runtime/strutils.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

Qt::Alignment horizontal(TAlignment a)
{
    return a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

bool is_modifier_key(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

bool is_enter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The keys that may move the focus on from a full edit: not the deleting keys, not Ctrl chords,
// and not Enter or a lone modifier (Shift on its way to Shift+Tab must not push the focus on).
bool may_move_on(const QKeyEvent& event)
{
    const int key = event.key();
    // Qt flags keypad keys with a modifier of their own. It is dropped here so that Ctrl with a
    // keypad key still compares equal to Ctrl alone and counts as a chord.
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    return key != Qt::Key_Backspace && key != Qt::Key_Delete && mods != Qt::ControlModifier &&
           !is_enter(key) && !is_modifier_key(key);
}

// Never returns. AsInteger and AsInt64 rely on that: they cast right after their range test, and
// casting a double that does not fit is undefined behaviour.
[[noreturn]] void integer_overflow(double value, const char* type)
{
    throw std::out_of_range("O valor " + FloatToStr(value) + " não cabe em um inteiro de " +
                            type + ".");
}

}  // namespace

// --- TDBIBinding ----------------------------------------------------------------------------

TDBIBinding::~TDBIBinding()
{
    // The operator must let go of this binding before it dies. The derived control is already
    // destroyed at this point, so Remove may use the pointer as an identity but must not call back
    // into the control.
    if (m_operator)
        m_operator->Remove(this);
}

QObject* TDBIBinding::DBIOperator() const { return m_operator; }

// A null value is valid and just detaches the control. An object that is not an operator is
// refused with a warning and false, and the current operator stays attached because the check
// comes before Remove.
bool TDBIBinding::SetDBIOperator(QObject* value)
{
    auto* op = dynamic_cast<TDBICustomOperator*>(value);
    if (value && !op) {
        runtime::dialogs().warning("Aviso", "Este Componente não é um OPERATOR válido.");
        return false;
    }
    if (m_operator)
        m_operator->Remove(this);
    if (op)
        op->Add(this);
    return true;
}

runtime::db::field& TDBIBinding::DataField() const
{
    runtime::db::dataset* ds = m_operator ? m_operator->ResultDataSet() : nullptr;
    if (!ds) {
        // Nothing to read the field from: say so rather than reach for a missing result set.
        const auto* self = dynamic_cast<const QObject*>(this);
        throw runtime::db::error("Component '" + (self ? self->objectName().toStdString() : std::string()) +
                                 "' has no operator with a result set");
    }
    return ds->FieldByName(DBIDatabaseField);
}

// Goes through DataField, so it throws when there is no result set; the caption cannot be asked
// for before the operator has one.
std::string TDBIBinding::GetCaption() const { return DataField().DisplayLabel(); }

void TDBIBinding::WriteDataField(const std::function<void(runtime::db::field&)>& write) const
{
    runtime::db::field& f = DataField();
    runtime::db::dataset& ds = f.DataSet();
    ds.DisableControls();
    try {
        // Edit and Post are paired: this method posts the record if it was the one to open it.
        // When the caller already has the record in edit or insert state, the new value joins the
        // pending changes and the caller posts them all together.
        const bool editing = ds.State() == runtime::db::dsEdit || ds.State() == runtime::db::dsInsert;
        if (!editing)
            ds.Edit();
        write(f);
        if (!editing)
            ds.Post();
    } catch (...) {
        // Balances DisableControls on the failing path too; otherwise the controls attached to the
        // dataset would stay frozen after an exception from Edit, the write or Post.
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
}

// Hands out the field's size once, for Initialize to use as the typing limit; 0 tells the caller
// to leave its limit alone. Later calls return 0, so a limit set by hand after the first
// successful call is not overwritten.
int TDBIBinding::SizeFromField()
{
    if (m_sizeTaken || !m_operator || !m_operator->SizesControlsFromFields())
        return 0;
    runtime::db::dataset* ds = m_operator->ResultDataSet();
    runtime::db::field* f = ds ? ds->FindField(DBIDatabaseField) : nullptr;
    if (!f)
        return 0;
    // Set after the field has been found, so an Initialize that runs before the result set exists
    // does not use up the one chance.
    m_sizeTaken = true;
    return f->Size();
}

void TDBIBinding::ShowEditable(QWidget& w, bool editable) const
{
    // Locked controls take the operator's colour; without one their colour stays as it is.
    if (!editable && !m_operator)
        return;
    // An editable control returns to the application's standard background, not to the colour it
    // had before it was locked. The early return above guarantees an operator for the other
    // branch.
    const QColor colour = editable ? QApplication::palette().color(QPalette::Base)
                                   : m_operator->ColorOnDisabled;
    QPalette palette = w.palette();
    palette.setColor(QPalette::Base, colour);
    w.setPalette(palette);
}

bool TDBIBinding::KeysBlocked(bool canChange) const
{
    // Without an operator keys are never blocked. With one, the control must be unchangeable, a
    // record must be showing and the operator must ask for blocking.
    return m_operator && !canChange && m_operator->ShowsRecord() && m_operator->BlocksKeys();
}

std::string FormatDBNumber(double value)
{
    // FloatToStr follows the regional settings while SQL needs a point. With a decimal comma, 2.5
    // is first written 2,5, then turned back into 2.5 and quoted.
    std::string text = FloatToStr(value, FormatSettings);
    for (char& c : text)
        if (c == ',')
            c = '.';
    return QuotedStr(text);
}

namespace {

// Text edits: read-only whenever DBIReadOnly, and on an existing record unless DBICanChange.
bool editable_in(TDBIFieldMode mode, bool readOnly, bool canChange)
{
    return !readOnly && (mode == ModeInsert || canChange);
}

}  // namespace

// --- TDBIEditString -------------------------------------------------------------------------

TDBIEditString::TDBIEditString(QWidget* parent) : QLineEdit(parent)
{
    ApplyAlignment();
}

std::string TDBIEditString::GetValue() const { return text().toStdString(); }

void TDBIEditString::SetValue(const std::string& value) { setText(qs(value)); }

void TDBIEditString::Initialize()
{
    setText(QString());
    // A size of 0 means nothing new to apply, so the current limit stays.
    if (const int size = SizeFromField(); size > 0)
        SetMaxLength(size);
}

void TDBIEditString::SetMode(TDBIFieldMode mode)
{
    const bool editable = editable_in(mode, DBIReadOnly, DBICanChange);
    ShowEditable(*this, editable);
    setReadOnly(!editable);
}

bool TDBIEditString::CheckFill() const { return !DBIRequest || !text().isEmpty(); }

std::string TDBIEditString::GetDataValue() const { return DataField().AsString(); }

// Writes the given value to the field and leaves the text on screen as it is, which is why the
// method can be const.
void TDBIEditString::SetDataValue(const std::string& value) const
{
    WriteDataField([&](runtime::db::field& f) { f.AsString(value); });
}

void TDBIEditString::LoadParameter(runtime::db::query& q) const
{
    AtribuiParametroTexto(q, DBIDatabaseField, GetValue());
}

void TDBIEditString::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    ApplyAlignment();
}

void TDBIEditString::ApplyAlignment()
{
    // A password edit keeps the plain style, so that its characters stay masked.
    setAlignment((m_passwordChar ? Qt::AlignLeft : horizontal(m_alignment)) | Qt::AlignVCenter);
}

void TDBIEditString::SetMaxLength(int length)
{
    // Zero and negative lengths both become 0, which also turns off the automatic move to the next
    // control in keyPressEvent.
    m_maxLength = length > 0 ? length : 0;
    controls::limit_typed_length(*this, m_maxLength);
}

void TDBIEditString::SetPasswordChar(char16_t c)
{
    m_passwordChar = c;
    // The character works as a switch: any value but zero selects Qt's password mode, and the mark
    // displayed comes from the widget style. ApplyAlignment must run afterwards because it reads
    // m_passwordChar.
    setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
    ApplyAlignment();
}

void TDBIEditString::keyPressEvent(QKeyEvent* event)
{
    if (is_enter(event->key())) {
        // Enter never reaches the edit; the window may use it.
        event->ignore();
        return;
    }
    // Decided before the edit handles the key, on the text as it stood. With a limit of 5, the
    // fifth character leaves the focus here and the next suitable key moves it on.
    const bool moveOn = FocusAutomatic && may_move_on(*event) && m_maxLength >= 1 &&
                        text().size() == m_maxLength;
    QLineEdit::keyPressEvent(event);
    if (moveOn)
        controls::focus_next_control(*this);
}

// --- TDBIMaskEdit ---------------------------------------------------------------------------

TDBIMaskEdit::TDBIMaskEdit(QWidget* parent) : QLineEdit(parent)
{
    ApplyAlignment();
}

// Translates a mask in the "pattern;save literals;blank" form into a Qt input mask and records
// every position as a literal or a slot for GetValue. "!90:00;1;_" gives the pattern "!90:00",
// literals saved and "_" as blank; with a colon as time separator the Qt mask is "09:99;_" with
// five positions. An empty pattern removes the mask.
void TDBIMaskEdit::SetEditMask(const std::string& mask)
{
    m_editMask = mask;
    m_positions.clear();
    m_saveLiterals = true;
    m_blank = u'_';
    const QString whole = qs(mask);

    // The last two unescaped ";" fields are the save-literals flag and the blank character.
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // An escaped character is copied together with its backslash, so "\;" does not end the
        // field; the pattern loop below resolves the escape.
        if (whole[i] == u'\\' && i + 1 < whole.size()) {
            current += whole[i];
            current += whole[++i];
        } else if (whole[i] == u';') {
            fields << current;
            current.clear();
        } else {
            current += whole[i];
        }
    }
    fields << current;
    const QString pattern = fields.value(0);
    if (fields.size() > 1)
        m_saveLiterals = fields[1] != u"0";
    // A third field that is present but empty means a space as blank; a missing one keeps the
    // underscore.
    if (fields.size() > 2)
        m_blank = fields[2].isEmpty() ? QChar(u' ') : fields[2][0];

    QString qt;
    auto literal = [&](QChar c) {
        // Characters with a meaning in Qt masks must be escaped, or a literal such as "A" would
        // turn into a typing slot. The position list keeps the bare character, so one entry still
        // matches one character on screen.
        static const QString reserved = QStringLiteral("AaNnXx90Dd#HhBb><!;\\[]{}");
        if (reserved.contains(c))
            qt += u'\\';
        qt += c;
        m_positions.push_back({true, c});
    };
    auto slot = [&](QChar qtChar) {
        qt += qtChar;
        m_positions.push_back({false, qtChar});
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        switch (c.unicode()) {
        case u'!': break;  // leading blanks: the toolkit always fills from the left
        case u'>': qt += u'>'; break;
        case u'<':
            // "<>" ends case conversion, which Qt writes as "!". It has to be tested before the
            // lone "<", which starts lower case. None of these marks takes up a position.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'>') {
                qt += u'!';
                ++i;
            } else {
                qt += u'<';
            }
            break;
        case u'\\':
            if (i + 1 < pattern.size())
                literal(pattern[++i]);
            break;
        // The two digits swap meaning between the notations: here "0" is a required digit and "9"
        // an optional one, in Qt it is the other way round. Likewise, the capital letters below
        // stand for required characters and the small ones for optional characters.
        case u'0': slot(u'9'); break;
        case u'9': slot(u'0'); break;
        case u'#': slot(u'#'); break;
        case u'L': slot(u'A'); break;
        case u'l': slot(u'a'); break;
        case u'A': slot(u'N'); break;
        case u'a': slot(u'n'); break;
        case u'C': slot(u'X'); break;
        case u'c': slot(u'x'); break;
        case u'_': literal(u' '); break;
        case u':': literal(QChar(FormatSettings.TimeSeparator)); break;
        case u'/': literal(QChar(FormatSettings.DateSeparator)); break;
        default: literal(c); break;
        }
    }
    if (m_positions.empty()) {
        setInputMask(QString());
    } else {
        controls::limit_typed_length(*this, 0);  // the mask itself limits what is typed
        setInputMask(qt + u';' + m_blank);
        // A masked edit holds as many characters as its mask has positions.
        m_maxLength = static_cast<int>(m_positions.size());
    }
}

std::string TDBIMaskEdit::EditText() const
{
    if (m_positions.empty())
        return text().toStdString();
    return displayText().toStdString();
}

std::string TDBIMaskEdit::GetValue() const
{
    if (m_positions.empty())
        return text().toStdString();
    // Under a mask, text() drops the blanks and later characters would shift to the left.
    // displayText() keeps one character per position, so it can be read side by side with
    // m_positions.
    const QString shown = displayText();
    QString value;
    for (std::size_t i = 0; i < m_positions.size(); ++i) {
        const QChar c = static_cast<qsizetype>(i) < shown.size() ? shown[i] : m_blank;
        if (m_positions[i].literal) {
            if (m_saveLiterals)
                value += m_positions[i].c;
        } else {
            // An unfilled slot becomes a space, which keeps the typed characters in their places:
            // "1_:30" is returned as "1 :30" when literals are saved.
            value += c == m_blank ? QChar(u' ') : c;
        }
    }
    return value.toStdString();
}

void TDBIMaskEdit::SetValue(const std::string& value) { setText(qs(value)); }

void TDBIMaskEdit::Initialize()
{
    clear();
    if (const int size = SizeFromField(); size > 0)
        SetMaxLength(size);
}

void TDBIMaskEdit::SetMode(TDBIFieldMode mode)
{
    const bool editable = editable_in(mode, DBIReadOnly, DBICanChange);
    ShowEditable(*this, editable);
    setReadOnly(!editable);
}

bool TDBIMaskEdit::CheckFill() const
{
    if (!DBIRequest)
        return true;
    const std::string value = GetValue();
    if (m_editMask == "!90:00;1;_") {
        // A time with no digit typed still shows its separator.
        const std::string trimmed = Trim(value);
        // With a colon as time separator, an untouched time reads as two spaces, a colon and two
        // spaces. Trimmed, that leaves ":", which counts as not filled in.
        return !trimmed.empty() && trimmed != ":";
    }
    return !value.empty();
}

std::string TDBIMaskEdit::GetDataValue() const { return DataField().AsString(); }

void TDBIMaskEdit::SetDataValue(const std::string& value) const
{
    WriteDataField([&](runtime::db::field& f) { f.AsString(value); });
}

void TDBIMaskEdit::LoadParameter(runtime::db::query& q) const
{
    AtribuiParametroTexto(q, DBIDatabaseField, GetValue());
}

void TDBIMaskEdit::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    ApplyAlignment();
}

void TDBIMaskEdit::ApplyAlignment()
{
    setAlignment((m_passwordChar ? Qt::AlignLeft : horizontal(m_alignment)) | Qt::AlignVCenter);
}

void TDBIMaskEdit::SetMaxLength(int length)
{
    // Under a mask the length is just recorded, because the mask governs what can be typed; it
    // still has to be above zero for the automatic move.
    m_maxLength = length > 0 ? length : 0;
    if (m_positions.empty())
        controls::limit_typed_length(*this, m_maxLength);
}

void TDBIMaskEdit::SetPasswordChar(char16_t c)
{
    m_passwordChar = c;
    setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
    ApplyAlignment();
}

// Compares the text on screen with the value to find out whether blanks remain. For "000.000;0;_"
// filled with 123.456, the screen has 7 characters, the value 123456 has 6 and there is one
// separator, so the sizes agree; without the separator both texts are 123456 and the mask is full.
// With a digit missing, the value holds a space where the other text has lost its underscore, and
// they differ.
bool TDBIMaskEdit::MaskFilled() const
{
    const QString edited = qs(EditText());
    const QString masked = qs(GetValue());
    QString unblanked = edited;
    unblanked.remove(u'_');
    qsizetype separators = 0;
    for (QChar c : unblanked)
        if (QStringLiteral(",.-/|()").contains(c))
            ++separators;
    if (edited.size() != masked.size() + separators)
        return false;
    QString expected = edited;
    // Literals left out of the value have to leave the screen text too before the two can be
    // compared.
    if (qs(m_editMask).contains(u";0")) {
        for (QChar c : QStringLiteral(",.-/()_"))
            expected.remove(c);
    } else {
        expected.remove(u'_');
    }
    return masked == expected;
}

void TDBIMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (is_enter(event->key())) {
        event->ignore();
        return;
    }
    const int c = controls::typed_char(*event);
    if (c < 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Backspace never moves on: it is taking a character out, not filling the edit.
    const bool moveOnPlain = m_positions.empty() && c != 8 && m_maxLength > 0 &&
                             m_maxLength == text().size() + 1;
    // The order matters: the plain test above measures the text before the key goes in (4
    // characters with a limit of 5), while MaskFilled below must see the text with the new
    // character.
    QLineEdit::keyPressEvent(event);
    if (moveOnPlain || (!m_positions.empty() && c != 8 && m_maxLength > 0 && MaskFilled()))
        controls::focus_next_control(*this);
}

void TDBIMaskEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu or a switch to another window is not leaving the edit. Keeping m_entered set
    // then leaves the cursor where the user had it on return.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_entered = false;
}

void TDBIMaskEdit::focusInEvent(QFocusEvent* event)
{
    // Qt may place the cursor or select text by itself on entry, so its handler has to run before
    // the cursor is moved below.
    QLineEdit::focusInEvent(event);
    if (m_entered)
        return;
    m_entered = true;
    // A mask that opens with a bracket, a slash or an escape starts typing after that character.
    for (const char* opening : {"(", "[", "/", "!(", "!\\(", "\\"}) {
        if (m_editMask.starts_with(opening)) {
            setCursorPosition(1);
            break;
        }
    }
}

// --- TDBIEditNumber -------------------------------------------------------------------------

TDBIEditNumber::TDBIEditNumber(QWidget* parent) : TEditNumber(parent)
{
    setText(QStringLiteral("0"));
}

std::int32_t TDBIEditNumber::AsInteger() const
{
    const double v = Value();
    // The bounds lie one past the 32-bit limits because the fraction is cut afterwards:
    // 2147483647.9 becomes 2147483647 and still fits. Writing the test as a negated range also
    // rejects NaN, for which each comparison is false.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        integer_overflow(v, "32 bits");
    return static_cast<std::int32_t>(std::trunc(v));
}

std::int64_t TDBIEditNumber::AsInt64() const
{
    const double v = Value();
    // Doubles of this size have no fraction, so the limits are exact: the lowest 64-bit value is
    // accepted, and two to the power 63 is the first one too large.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        integer_overflow(v, "64 bits");
    return static_cast<std::int64_t>(std::trunc(v));
}

void TDBIEditNumber::SetMode(TDBIFieldMode mode)
{
    const bool editable = editable_in(mode, DBIReadOnly, DBICanChange);
    ShowEditable(*this, editable);
    setReadOnly(!editable);
}

// Zero counts as missing when the field is required and zero stands for null; otherwise 0 is a
// proper answer.
bool TDBIEditNumber::CheckFill() const { return !(Value() == 0 && DBIZeroAsNull && DBIRequest); }

double TDBIEditNumber::GetDataValue() const { return DataField().AsFloat(); }

void TDBIEditNumber::SetDataValue(double value) const
{
    WriteDataField([&](runtime::db::field& f) { f.AsFloat(value); });
}

// Picks the parameter's type from the value. With decimals allowed, 12.5 goes as a floating value
// but 12 as an integer; 3000000000 goes as a 64-bit integer. A zero that stands for null is never
// sent as a number. A whole value beyond 64 bits makes AsInt64 throw, provided the query has the
// parameter.
void TDBIEditNumber::LoadParameter(runtime::db::query& q) const
{
    const double v = Value();
    if (DBIZeroAsNull && v == 0) {
        DefineTipoParametro(this, q, DBIDatabaseField);
    } else if (Decimals() != 0 && std::trunc(v) != v) {
        AtribuiParametroValor(q, DBIDatabaseField, v);
    } else if (v > -2147483649.0 && v < 2147483648.0) {
        AtribuiParametroInteiro(q, DBIDatabaseField, AsInteger());
    } else if (runtime::db::param* p = q.FindParam(DBIDatabaseField)) {
        // A whole number beyond 32 bits goes whole, never cut to its low bits.
        p->AsLargeInt(AsInt64());
    }
}

void TDBIEditNumber::keyPressEvent(QKeyEvent* event)
{
    // Counts the key about to be handled: with a limit of 4 and three characters present, the next
    // suitable key fills the edit and the focus moves on.
    const bool moveOn = may_move_on(*event) && MaxLength() > 0 &&
                        text().size() + 1 == MaxLength();
    TEditNumber::keyPressEvent(event);
    if (moveOn)
        controls::focus_next_control(*this);
}

// --- TDBICheckBox ---------------------------------------------------------------------------

TDBICheckBox::TDBICheckBox(QWidget* parent) : QCheckBox(parent) {}

std::string TDBICheckBox::GetValue() const
{
    return isChecked() ? DBIValueWhenChecked : DBIValueWhenUnChecked;
}

// The comparison is exact, case included, and a value that matches neither of the two texts leaves
// the box unchecked.
void TDBICheckBox::SetValue(const std::string& value) { setChecked(value == DBIValueWhenChecked); }

void TDBICheckBox::Initialize() { setChecked(DBIDefaultValue == DBIValueWhenChecked); }

// Qt check boxes have no read-only state, so a locked one is disabled.
void TDBICheckBox::SetMode(TDBIFieldMode mode) { setEnabled(mode == ModeInsert || DBICanChange); }

std::string TDBICheckBox::GetDataValue() const { return DataField().AsString(); }

void TDBICheckBox::SetDataValue(const std::string& value) const
{
    WriteDataField([&](runtime::db::field& f) { f.AsString(value); });
}

void TDBICheckBox::LoadParameter(runtime::db::query& q) const
{
    AtribuiParametroTexto(q, DBIDatabaseField, GetValue());
}

// --- TDBIComboBoxValues ---------------------------------------------------------------------

TDBIComboBoxValues::TDBIComboBoxValues(QWidget* parent) : QComboBox(parent)
{
    SetStyle(csDropDown);
}

void TDBIComboBoxValues::SetStyle(TComboBoxStyle style)
{
    m_style = style;
    setEditable(style != csDropDownList);
    // Stops Qt from adding typed text as a new item on Enter. Such an item would have no entry in
    // m_itemsValues, and the two lists must match index by index.
    setInsertPolicy(QComboBox::NoInsert);
}

// Returns the stored value of the selected item, not its caption. With nothing selected, or
// without a value list, it returns the visible text, so what the user typed comes through
// unchanged. A selected item beyond the end of the value list raises an error.
std::string TDBIComboBoxValues::GetValue() const
{
    int index = currentIndex();
    // Typing over an editable combo leaves no item selected.
    if (index >= 0 && isEditable() && currentText() != itemText(index))
        index = -1;
    if (index >= 0 && !m_itemsValues.empty()) {
        if (static_cast<std::size_t>(index) >= m_itemsValues.size())
            throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
        return m_itemsValues[static_cast<std::size_t>(index)];
    }
    return currentText().toStdString();
}

void TDBIComboBoxValues::SetValue(const std::string& value)
{
    // A free-text combo without a value list takes the text as it is, whether or not an item
    // matches.
    if (m_itemsValues.empty() && m_style == csDropDown) {
        setCurrentIndex(-1);
        setEditText(qs(value));
        return;
    }
    const QString wanted = qs(value);
    int found = -1;
    for (std::size_t i = 0; i < m_itemsValues.size(); ++i) {
        // Case is ignored and the first match wins, so among values that differ in case alone the
        // earliest is selected. An unknown value clears the selection.
        if (QString::compare(qs(m_itemsValues[i]), wanted, Qt::CaseInsensitive) == 0) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found >= count())
        found = -1;
    setCurrentIndex(found);
}

void TDBIComboBoxValues::Add(const std::string& itemValue, const std::string& item)
{
    // The value goes in before the caption because addItem can change the current index and signal
    // it at once; a handler that calls GetValue then finds the lists in step.
    m_itemsValues.push_back(itemValue);
    const bool none = currentIndex() < 0;
    addItem(qs(item));
    // The first item added is not selected by that.
    if (none && currentIndex() >= 0)
        setCurrentIndex(-1);
}

void TDBIComboBoxValues::Clear()
{
    clear();
    m_itemsValues.clear();
}

void TDBIComboBoxValues::Initialize()
{
    // A default outside the current items, negative ones included, means that nothing is selected.
    setCurrentIndex(ItemIndexDefault >= 0 && ItemIndexDefault < count() ? ItemIndexDefault : -1);
}

void TDBIComboBoxValues::SetMode(TDBIFieldMode mode)
{
    const bool editable = editable_in(mode, DBIReadOnly, DBICanChange);
    ShowEditable(*this, editable);
    setEnabled(editable);
}

std::string TDBIComboBoxValues::GetDataValue() const { return DataField().AsString(); }

void TDBIComboBoxValues::SetDataValue(const std::string& value) const
{
    WriteDataField([&](runtime::db::field& f) { f.AsString(value); });
}

void TDBIComboBoxValues::LoadParameter(runtime::db::query& q) const
{
    // Text goes to the parameter as it is. For the other data types the value must be a whole
    // number in text form: "7" is sent as the integer 7, and an empty value is never converted.
    if (DataType == cmbString) {
        AtribuiParametroTexto(q, DBIDatabaseField, GetValue());
        return;
    }
    const std::string value = GetValue();
    if (value.empty())
        DefineTipoParametro(this, q, DBIDatabaseField);
    else
        AtribuiParametroInteiro(q, DBIDatabaseField, StrToInt(value));
}

// --- TDBILabel ------------------------------------------------------------------------------

TDBILabel::TDBILabel(QWidget* parent) : QLabel(parent)
{
    // Keeps Qt from reading field contents as rich text: a value such as "<b>" is displayed as
    // typed.
    setTextFormat(Qt::PlainText);
}

std::string TDBILabel::GetValue() const { return text().toStdString(); }

void TDBILabel::SetValue(const std::string& value) { setText(qs(value)); }

void TDBILabel::Initialize() { clear(); }

std::string TDBILabel::GetDataValue() const { return DataField().AsString(); }

void TDBILabel::SetDataValue(const std::string& value) const
{
    WriteDataField([&](runtime::db::field& f) { f.AsString(value); });
}

// --- TDBIRadioButton, TDBISpeedButton -------------------------------------------------------

TDBIRadioButton::TDBIRadioButton(QWidget* parent) : QRadioButton(parent) {}

TDBISpeedButton::TDBISpeedButton(QWidget* parent) : QToolButton(parent)
{
    // A speed button never takes the focus from the edit the user is typing in.
    setFocusPolicy(Qt::NoFocus);
    // Real clicks go through Click(), so code that calls it directly gets the same behaviour as
    // the user's mouse.
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TDBISpeedButton::Click()
{
    // With an operator, the handler is passed along and OperatorButtonClick takes charge of the
    // click. Without one, OnClick runs directly, and an unset handler makes the click do nothing.
    if (DBIOperator())
        OperatorButtonClick(*this, OnClick);
    else if (OnClick)
        OnClick();
}

// --- start-up -------------------------------------------------------------------------------

void DbiInitialization() {}
void DbiFinalization() {}
