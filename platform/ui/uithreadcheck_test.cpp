/*
 * Checks the UI thread assertion from both sides: it passes on the main thread, and off it aborts
 * the process, both when used directly and inside CWnd's entry points. The helpers run code on a
 * second thread and join it, so an abort falls within the death test's statement.
 */
#include "platform/ui/uithreadcheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/cwnd.h"

namespace {

void CalledFromAnotherThread()
{
    std::thread other([] { QEL_ASSERT_UI_THREAD(); });
    other.join();
}

void OnAnotherThread(const std::function<void()>& call)
{
    std::thread other(call);
    other.join();
}

TEST(UiThreadCheck, PassesOnTheUiThread)
{
    QEL_ASSERT_UI_THREAD();
}

#ifndef NDEBUG
// Built only without NDEBUG, since the macro is empty otherwise and nothing would die.
TEST(UiThreadCheckDeathTest, AbortsADebugBuildOffTheUiThread)
{
    // In this style the child process runs the test program afresh instead of going on from a bare
    // fork, which suits a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern matches any output: only the death is checked, not the logged text.
    EXPECT_DEATH(CalledFromAnotherThread(), "");
}

// A window checks itself where a worker thread would reach into it.
TEST(UiThreadCheckDeathTest, AWindowsEntryPointsAbortADebugBuildOffTheUiThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const RECT rect{0, 0, 40, 30};
    const std::vector<std::pair<const char*, std::function<void(CWnd&)>>> calls = {
        {"Create", [&](CWnd& w) { w.Create(nullptr, "other", WS_POPUP, rect, nullptr, 0); }},
        {"ShowWindow", [](CWnd& w) { w.ShowWindow(SW_SHOW); }},
        {"SetTimer", [](CWnd& w) { w.SetTimer(1, 100); }},
        {"KillTimer", [](CWnd& w) { w.KillTimer(1); }},
        {"DestroyWindow", [](CWnd& w) { w.DestroyWindow(); }},
        {"SendMessage", [](CWnd& w) { w.SendMessage(WM_USER + 1); }},
        {"Invalidate", [](CWnd& w) { w.Invalidate(); }},
    };
    for (const auto& entry : calls) {
        const std::string name = entry.first;
        const std::function<void(CWnd&)>& call = entry.second;
        SCOPED_TRACE(name);
        CWnd made;
        ASSERT_TRUE(made.Create(nullptr, "made", WS_POPUP, rect, nullptr, 0));
        CWnd fresh;
        // Create needs a window not yet created, the other calls one that exists.
        CWnd& wnd = name == "Create" ? fresh : made;
        // The death happens in a child process, so wnd is untouched here and can take the same
        // call below.
        EXPECT_DEATH(OnAnotherThread([&] { call(wnd); }), "");
        // On the UI thread the same call is fine.
        call(wnd);
    }
}
#endif

}  // namespace
