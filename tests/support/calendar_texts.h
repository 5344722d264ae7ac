#pragma once
// What a calendar shows of its locale: the month's name on its button and the day names that
// head its grid, as the user reads them once it is shown.
#include <string>

class QCalendarWidget;

namespace test_support {

struct calendar_texts {
    std::string month;  // "dezembro"
    std::string days;   // "dom. seg. ter. qua. qui. sex. sáb."
};

calendar_texts texts_of(QCalendarWidget& calendar);

}  // namespace test_support
