#include "controls/maxlength.h"

#include <QLineEdit>
#include <QObject>
#include <QString>

namespace controls {
namespace {

// QLineEdit::setMaxLength also cuts setText(), so the limit is kept by hand: a user edit that
// makes the text longer than the limit (and longer than it was) is undone; text set by the
// program is left alone.
class typed_length_limit : public QObject {
public:
    typed_length_limit(QLineEdit& edit, int length)
        : QObject(&edit), m_edit(edit), m_length(length), m_now(edit.text())
    {
        setObjectName("typed_length_limit");
        // The edit's own text, not the signal's: after an undo below, the signal of the undone
        // change still arrives with the longer text.
        connect(&edit, &QLineEdit::textChanged, this, [this](const QString&) {
            const QString t = m_edit.text();
            if (t == m_now)
                return;
            m_before = m_now;
            m_now = t;
        });
        connect(&edit, &QLineEdit::textEdited, this, [this](const QString& t) { edited(t); });
    }
    void set_length(int length) { m_length = length; }

private:
    void edited(const QString& t)
    {
        if (m_reverting || m_length <= 0 || t.size() <= m_length)
            return;
        // Whichever of the two signals came first, the text before this edit is known.
        const QString previous = (m_now == t) ? m_before : m_now;
        if (t.size() <= previous.size())
            return;
        const int cursor = m_edit.cursorPosition() - static_cast<int>(t.size() - previous.size());
        m_reverting = true;
        m_edit.setText(previous);
        m_edit.setCursorPosition(cursor < 0 ? 0 : cursor);
        m_reverting = false;
    }

    QLineEdit& m_edit;
    int m_length;
    QString m_before, m_now;
    bool m_reverting = false;
};

}  // namespace

void limit_typed_length(QLineEdit& edit, int length)
{
    edit.setMaxLength(32767);
    if (auto* limit = edit.findChild<typed_length_limit*>("typed_length_limit", Qt::FindDirectChildrenOnly)) {
        limit->set_length(length);
        return;
    }
    if (length > 0)
        new typed_length_limit(edit, length);
}

}  // namespace controls
