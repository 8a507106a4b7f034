// What the tests that run the whole program share: its home for the run, its windows found among
// the toolkit's widgets, and the test-only programs' run of it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/app/qelclientapp.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/skincommon.h"

namespace qel::app::testing {

// The program's home for a test: QEL_HOME, the runtime and configuration folders below it and no
// session bus, so that the program reads its settings there and reaches nothing of the desktop.
inline void UseProgramHome(const std::string& home)
{
    setenv("QEL_HOME", home.c_str(), 1);
    std::filesystem::create_directories(home + "/run");
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// The first window of a kind among the application's widgets; null when there is none.
template <typename T>
T* FindProgramWindow()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = dynamic_cast<T*>(CWnd::FromWidget(widget)))
            return window;
    return nullptr;
}

// A test-only program's run of the whole program with the arguments given: every message box
// answered Yes and said ("child: box TEXT"), step called every 50 ms on the UI thread until it
// answers false, then "child: exit N". The program's exit code.
inline int RunProgramStepping(const std::vector<std::string>& args, const std::function<bool(CQelClientApp&)>& step)
{
    qel::toolkit::SetMessageBoxHandler([](const std::string& text, const std::string&, UINT) {
        std::printf("child: box %s\n", text.c_str());
        return IDYES;
    });
    int code = 0;
    {
        CQelClientApp app(args);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!step(app))
                poll.stop();
        });
        poll.start(50);
        code = app.Run();
    }
    qel::toolkit::SetMessageBoxHandler(nullptr);
    std::printf("child: exit %d\n", code);
    return code;
}

}  // namespace qel::app::testing
