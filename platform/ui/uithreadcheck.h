// The debug check of code documented "UI thread": QEL_ASSERT_UI_THREAD() logs the function and
// aborts when it runs on another thread while the application exists (without an application, as
// in tests of plain objects, there is no UI thread to hold it to). Release builds check nothing.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>

#include "base/log/clogger.h"

namespace qel::ui {

inline void CheckUiThread(const char* function, const char* file, int line)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        return;
    QEL_LOG(LOG_SEVERE, "%s:%d: %s runs off the UI thread", file, line, function);
    std::abort();
}

}  // namespace qel::ui

#ifdef NDEBUG
#define QEL_ASSERT_UI_THREAD() ((void)0)
#else
#define QEL_ASSERT_UI_THREAD() ::qel::ui::CheckUiThread(__func__, __FILE__, __LINE__)
#endif
