// main() of every test executable: a Qt application exists for the widget tests.
#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "runtime/qt_forms.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        runtime::set_up_qt();
        result = RUN_ALL_TESTS();
        // Idle pool threads still alive at exit upset the leak checker's thread suspension.
        QThreadPool::globalInstance()->setExpiryTimeout(0);
        QThreadPool::globalInstance()->waitForDone();
    }
    return result;
}
