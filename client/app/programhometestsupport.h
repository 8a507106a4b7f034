// What the tests that run the whole program share: its home for the run and its windows found
// among the toolkit's widgets.
#pragma once

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/cwnd.h"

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

}  // namespace qel::app::testing
