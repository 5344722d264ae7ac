/*
 * Shows a calendar widget and collects the month and day names it displays, by looking up Qt's own
 * child widgets; a child not found leaves its text empty.
 */
#include "tests/support/calendar_texts.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QStringList>
#include <QToolButton>

namespace test_support {

calendar_texts texts_of(QCalendarWidget& calendar)
{
    calendar.show();
    QCoreApplication::processEvents();
    calendar_texts texts;
    if (const auto* month = calendar.findChild<QToolButton*>("qt_calendar_monthbutton"))
        texts.month = month->text().toStdString();
    if (const auto* grid = calendar.findChild<QAbstractItemView*>()) {
        const QAbstractItemModel& days = *grid->model();
        QStringList header;
        for (int c = 0; c < days.columnCount(); ++c)
            header << days.index(0, c).data().toString();
        // Trimming drops the spaces that empty cells at either end would leave after the join.
        texts.days = header.join(' ').trimmed().toStdString();
    }
    return texts;
}

}  // namespace test_support
