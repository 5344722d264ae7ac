#pragma once
// The find edits: a code edit, optionally with a description edit right of it and a search
// button after both. Enter asks the owner to find the record by code (or, on an empty code, sends
// the user to the description, where Enter finds by description); the dialog key or the button
// asks for the search dialog. These classes only raise the requests and keep the three aligned;
// the data-aware descendants do the lookups.
#include <functional>
#include <string>

#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>

#include "controls/kit.h"
#include "runtime/db/dataset.h"

class QAbstractButton;
class TEditCode;

enum TKeyFindType { kftFind, kftFindDialog };
enum TDataTypeEdit { detString, detInteger };

using TEventProc = std::function<void()>;
using TEventProcQuestion = std::function<void(bool& Continue)>;

class TCustomEditFind : public QLineEdit {
public:
    explicit TCustomEditFind(QWidget* parent = nullptr);

    QKeySequence FindKey{Qt::Key_Return};
    QKeySequence FindDialogKey{Qt::Key_F2};
    // Kept for the descendants; these edits do not consult it.
    TKeyFindType KeyFindType = kftFind;
    // Whether the linked controls are placed automatically.
    bool AutoAling = true;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class TEditDescription : public TCustomEditFind {
public:
    explicit TEditDescription(QWidget* parent = nullptr);

    // The code edit this description belongs to; the code edit sets it.
    TEditCode* EditCode() const { return m_editCode; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TEditCode;
    // Beside its code edit, of the code edit's height, with the button after it.
    void Place();

    QPointer<TEditCode> m_editCode;
};

class TEditCode : public TCustomEditFind {
public:
    explicit TEditCode(QWidget* parent = nullptr);
    ~TEditCode() override;

    // The code: for detInteger the text as a 32-bit integer (0 when empty or no number, made
    // positive when negatives are not allowed); for detString the text.
    runtime::db::value Value() const;
    // Null, 0 or (for text codes) a blank value leave the text empty.
    void SetValue(const runtime::db::value& value);
    int ValueInt() const { return Value().AsInteger(); }

    // The requests; a disabled edit raises nothing. Descendants do the finding.
    virtual void FindClick(QObject* Sender);
    virtual void FindDialogClick(QObject* Sender);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TEditDescription* EditDescription() const { return m_editDescription; }
    void SetEditDescription(TEditDescription* description);
    // The search button; the form owns it. A button whose Tag is -1 is never moved.
    QAbstractButton* EditButton() const { return m_editButton.get(); }
    void SetEditButton(QAbstractButton* button);
    // Description 2 pixels right of the code edit, button 2 pixels right of the last of them.
    void SetPositions();

    bool AllowNegative = true;
    TDataTypeEdit DataType = detInteger;
    std::string DisplayFormat;

    TEventProc OnFindDialog;
    TEventProc OnFind;
    // Raised by the data-aware descendant around its lookups.
    TEventProcQuestion OnBeforeFind;
    TEventProcQuestion OnBeforeFindDialog;
    TEventProc OnAfterFind;
    TEventProc OnAfterFindDialog;
    TEventProc OnChange;

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TEditDescription;
    void Change();

    TAlignment m_alignment = taRightJustify;
    QPointer<TEditDescription> m_editDescription;
    controls::edit_button m_editButton;
};
