#include "tests/support/test_run.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "runtime/qt_forms.h"

namespace test_support {

int run_all_tests(int argc, char** argv, bool set_up)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        if (set_up)
            runtime::set_up_qt();
        result = RUN_ALL_TESTS();
        // Idle pool threads still alive at exit upset the leak checker's thread suspension.
        QThreadPool::globalInstance()->setExpiryTimeout(0);
        QThreadPool::globalInstance()->waitForDone();
    }
    return result;
}

}  // namespace test_support
