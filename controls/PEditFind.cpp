/*
 * Joins a code edit, a description edit and a search button into one row and turns keys and clicks
 * into the owner's callbacks. Keys pressed in the description are handed to the code edit, whose
 * FindClick and FindDialogClick call OnFind and OnFindDialog. The two edits point at each other,
 * and the description places itself from the code edit's geometry. When the code edit moves or is
 * resized, SetPositions moves the description first, then the button, which is measured from it.
 */
#include "controls/PEditFind.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>

#include "runtime/format.h"
#include "runtime/strutils.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A button without a Tag property reads as 0 and so may be moved.
bool button_moves(const QAbstractButton* button) { return button && controls::Tag(*button) != -1; }

}  // namespace

// --- TCustomEditFind ------------------------------------------------------------------------

TCustomEditFind::TCustomEditFind(QWidget* parent) : QLineEdit(parent) {}

void TCustomEditFind::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // QLineEdit selects the text by itself for some focus reasons only, such as Tab; this covers
    // the others, a setFocus from code included.
    selectAll();
}

// --- TEditDescription -----------------------------------------------------------------------

TEditDescription::TEditDescription(QWidget* parent) : TCustomEditFind(parent) {}

void TEditDescription::keyPressEvent(QKeyEvent* event)
{
    if (m_editCode && !isReadOnly()) {
        if (controls::is_shortcut(*event, FindKey)) {
            m_editCode->FindClick(this);
            event->accept();
            return;
        }
        if (controls::is_shortcut(*event, FindDialogKey)) {
            m_editCode->FindDialogClick(this);
            event->accept();
            return;
        }
    }
    TCustomEditFind::keyPressEvent(event);
}

// A code edit at x 10 and 50 wide puts the description at 62; a description 200 wide then puts the
// button at 264.
void TEditDescription::Place()
{
    const TEditCode* code = m_editCode;
    if (!code || !AutoAling)
        return;
    QPoint place(code->x() + code->width() + 2, code->y());
    if (parentWidget() && code->parentWidget() && parentWidget() != code->parentWidget())
        place = parentWidget()->mapFromGlobal(code->parentWidget()->mapToGlobal(place));
    const QRect wanted(place, QSize(width(), code->height()));
    // setGeometry raises the move and resize events that call Place again; the comparison ends
    // that recursion once the geometry fits.
    if (geometry() != wanted)
        setGeometry(wanted);
    if (QAbstractButton* button = code->m_editButton.get(); button_moves(button)) {
        controls::move_beside(*this, *button, QPoint(x() + width() + 2, y()));
        button->resize(button->width(), height());
    }
}

void TEditDescription::moveEvent(QMoveEvent* event)
{
    TCustomEditFind::moveEvent(event);
    Place();
}

void TEditDescription::resizeEvent(QResizeEvent* event)
{
    TCustomEditFind::resizeEvent(event);
    Place();
}

// --- TEditCode ------------------------------------------------------------------------------

TEditCode::TEditCode(QWidget* parent) : TCustomEditFind(parent)
{
    SetAlignment(taRightJustify);
    resize(50, 21);
    connect(this, &QLineEdit::textChanged, this, &TEditCode::Change);
    SetValue(runtime::db::value(0));
}

TEditCode::~TEditCode()
{
    // Cut while this object is still whole; the description's own QPointer would go null only
    // later, during the destruction of the base classes.
    if (m_editDescription)
        m_editDescription->m_editCode = nullptr;
}

runtime::db::value TEditCode::Value() const
{
    if (DataType == detString)
        return runtime::db::value(text().toStdString());
    const std::string t = Trim(text().toStdString());
    // Held in 64 bits so that the sign flip cannot overflow: -2147483648 becomes 2147483648, which
    // an int could not hold.
    std::int64_t code = t.empty() ? 0 : StrToIntDef(t, 0);
    if (code < 0 && !AllowNegative)
        code = -code;
    // Only the lowest integer has no positive twin of 32 bits.
    if (code > 2147483647)
        return runtime::db::value(code);
    return runtime::db::value(static_cast<int>(code));
}

void TEditCode::SetValue(const runtime::db::value& value)
{
    // Read before the text goes, so that a value that is no code leaves the edit as it was.
    QString shown;
    if (DataType == detInteger) {
        const std::int64_t code = value.IsNull() ? 0 : value.AsLargeInt();
        if (code != 0)
            shown = QString::number(code);
    } else if (!value.IsNull()) {
        const std::string s = value.AsString();
        if (!Trim(s).empty())
            shown = qs(s);
    }
    // Replacing 5 by 7 raises OnChange twice, first for the emptied text and then for the 7.
    clear();
    if (!shown.isEmpty())
        setText(shown);
}

void TEditCode::FindClick(QObject*)
{
    // Checked here and not in the key handlers, so that a request coming from the description is
    // also dropped while the code edit is disabled.
    if (isEnabled() && OnFind)
        OnFind();
}

void TEditCode::FindDialogClick(QObject*)
{
    if (isEnabled() && OnFindDialog)
        OnFindDialog();
}

void TEditCode::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    setAlignment(controls::horizontal_alignment(alignment) | Qt::AlignVCenter);
}

void TEditCode::SetEditDescription(TEditDescription* description)
{
    if (description == m_editDescription)
        return;
    m_editDescription = description;
    if (!description)
        return;
    description->setFocusPolicy(Qt::ClickFocus);
    if (AutoAling && description->window() == window())
        QWidget::setTabOrder(this, description);
    // Place does nothing without this back link and AutoAling, so both are set before SetPositions
    // runs.
    description->m_editCode = this;
    description->AutoAling = AutoAling;
    SetPositions();
}

void TEditCode::SetEditButton(QAbstractButton* button)
{
    if (m_editButton.link(button, this, [this, button] { FindDialogClick(button); }, "IMG_LUPA") &&
        button)
        SetPositions();
}

void TEditCode::SetPositions()
{
    TEditDescription* description = m_editDescription;
    if (description && AutoAling) {
        controls::move_beside(*this, *description, QPoint(x() + width() + 2, y()));
        // Called outright, because moving a widget to the spot it already has, or moving a hidden
        // one, raises no move event at this point.
        description->Place();
    }
    QAbstractButton* button = m_editButton.get();
    if (!AutoAling || !button_moves(button))
        return;
    if (description)
        controls::move_beside(*description, *button,
                              QPoint(description->x() + description->width() + 2, description->y()));
    else
        controls::move_beside(*this, *button, QPoint(x() + width() + 2, y()));
}

void TEditCode::Change()
{
    setModified(true);
    update();
    if (DataType == detInteger && !text().isEmpty()) {
        const QString t = text().trimmed();
        // A lone 0 means no code and is wiped as soon as it is typed, so typing 0 and then 5
        // leaves 5. The nested Change has already raised OnChange for the emptied text, hence the
        // return.
        if (t.isEmpty() || t == u"0") {
            clear();  // raises the change of the emptied text
            return;
        }
    }
    if (OnChange)
        OnChange();
}

void TEditCode::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly()) {
        if (controls::is_shortcut(*event, FindKey)) {
            // For integer codes, 0 and negative numbers count as no code, like an empty text.
            const bool hasCode =
                DataType == detInteger ? Value().AsLargeInt() > 0 : !text().isEmpty();
            if (hasCode) {
                FindClick(this);
            } else if (TEditDescription* description = m_editDescription) {
                clear();
                if (description->isEnabled())
                    description->setFocus(Qt::OtherFocusReason);
            }
        } else if (controls::is_shortcut(*event, FindDialogKey)) {
            FindDialogClick(this);
        }
    }
    const int c = controls::typed_char(*event);
    // Accepted here, Enter neither emits returnPressed nor travels on to a dialog's default
    // button. This holds for a read-only edit too.
    if (c == 13 && FindKey == QKeySequence(Qt::Key_Return)) {
        event->accept();  // the find key, never a line break
        return;
    }
    // Arrows and Delete give -1 and pass. Ctrl with a letter gives 1 to 26, so Ctrl+C (3) passes
    // while Ctrl+V (22) is refused.
    if (DataType == detInteger && c >= 0 &&
        !(c == 8 || c == 13 || (c >= '0' && c <= '9') || c == 127 || c == 3)) {
        MessageBeep(MB_ICONASTERISK);
        event->accept();
        return;
    }
    TCustomEditFind::keyPressEvent(event);
}

void TEditCode::changeEvent(QEvent* event)
{
    TCustomEditFind::changeEvent(event);
    if (m_editDescription)
        controls::follow_change(*this, *event, *m_editDescription);
    if (m_editButton)
        controls::follow_change(*this, *event, *m_editButton.get());
}

void TEditCode::setVisible(bool visible)
{
    // show and hide also come through here, but hiding the parent does not.
    TCustomEditFind::setVisible(visible);
    if (m_editDescription)
        m_editDescription->setVisible(visible);
    if (m_editButton)
        m_editButton->setVisible(visible);
}

void TEditCode::moveEvent(QMoveEvent* event)
{
    TCustomEditFind::moveEvent(event);
    SetPositions();
}

void TEditCode::resizeEvent(QResizeEvent* event)
{
    TCustomEditFind::resizeEvent(event);
    SetPositions();
}
