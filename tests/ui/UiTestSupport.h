// Shared helpers of the interface tests: one QApplication (offscreen), a
// window that records the messages posted to it, scripted mouse input, and a
// reporter hook that collects checked-step reports.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "base/Check.h"
#include "ui/platform/Window.h"
#include "support/Reports.h"

// Made once before the first test and destroyed in the environment's
// tear-down: a QApplication must not outlive main into the exit handlers.
inline std::unique_ptr<QApplication>& AppHolder()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    if (!AppHolder())
        AppHolder() = std::make_unique<QApplication>(argc, argv);
    return *AppHolder();
}

struct Posted {
    int msg;
    intptr_t wParam;
    intptr_t lParam;
};

class Recorder : public ui::Window {
public:
    std::vector<Posted> got;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override
    {
        got.push_back({msg, wParam, lParam});
        return 0;
    }
    int Count(int msg) const
    {
        int n = 0;
        for (const Posted& p : got)
            n += p.msg == msg;
        return n;
    }
};

// Posted messages can post further ones (control -> bar -> canvas): a few rounds.
inline void Deliver()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

// Synthetic input the way the window system delivers it.
inline void Mouse(QWidget& w, QEvent::Type type, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local(x, y);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove       ? Qt::MouseButtons(Qt::LeftButton)
                                                                    : Qt::MouseButtons(button);
    QMouseEvent e(type, local, w.mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    QCoreApplication::sendEvent(&w, &e);
}

class UiTest : public NoReportsTest {
protected:
    void SetUp() override
    {
        TestApp();
        NoReportsTest::SetUp();
    }
};
