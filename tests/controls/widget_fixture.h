#pragma once
// A shown, active window to type into, with every beep counted.
#include <memory>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/kit.h"
#include "runtime/dialogs.h"
#include "runtime/format.h"

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime::force_brazilian_formats();
        beeps = 0;
        dialogs.clear();
        controls::set_beep_observer([this](unsigned sound) {
            ++beeps;
            last_sound = sound;
        });
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
    }
    void TearDown() override { controls::set_beep_observer(nullptr); }

    // Adds a control to the window (the window owns it) and gives it back.
    template <class W>
    W* add()
    {
        auto* w = new W(window.get());
        layout->addWidget(w);
        return w;
    }
    void show()
    {
        next = add<QLineEdit>();
        next->setObjectName("next");
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    void leave() { focus(next); }

    runtime::scripted_dialogs dialogs;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* next = nullptr;  // where the focus goes on leaving
    int beeps = 0;
    unsigned last_sound = 0;
};
