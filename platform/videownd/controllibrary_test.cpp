// A control library loaded at run time shares the program's window layer and logger: its window
// is a child in the host's window tree, its timer runs in the host's event loop, and its log
// lines reach the sink the program installed.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "base/test/captured_log.h"
#include "platform/component/component.h"
#include "platform/ui/cwnd.h"
#include "platform/videownd/testwindowcontrolids.h"

namespace {

using namespace qel::component;
using namespace qel::videownd::testwindowcontrol;

struct Ticks : IEventSink {
    void OnEvent(DISPID event, const std::vector<Variant>& args) override
    {
        if (event == TWE_TICK && args.size() == 1) {
            args[0].ToInt32(&window);
        }
    }
    int32_t window = 0;
};

TEST(ControlLibrary, LoadedControlMakesItsWindowInTheHostTreeAndLogsToTheHostSink)
{
    CapturedLog log;
    CWnd host;
    ASSERT_TRUE(host.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 320, 240}, nullptr, 0));

    ComponentLibrary library;
    ASSERT_TRUE(library.Load(QEL_TEST_WINDOW_CONTROL_LIBRARY)) << library.Error();
    std::unique_ptr<IControl> control = library.Create(kClassId);
    ASSERT_TRUE(control);
    Ticks ticks;
    control->Advise(&ticks);

    const HWND child = control->CreateControlWindow(host.m_hWnd, RECT{10, 10, 110, 90}, 1000);
    ASSERT_NE(child, HWND{0}) << log.take();
    // The host finds the control's window by its handle, as a child of its own window.
    CWnd* wnd = CWnd::FromHandle(child);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetParent(), &host);
    EXPECT_EQ(wnd->GetDlgCtrlID(), 1000);
    EXPECT_EQ(host.GetDlgItem(1000), wnd);
    EXPECT_EQ(wnd->GetWidget()->parentWidget(), host.GetWidget());
    EXPECT_NE(log.take().find("test window control: window"), std::string::npos);

    // Its timer runs in the host's event loop; the tick's line reaches the host's sink.
    Variant started;
    ASSERT_EQ(control->Invoke(TW_START_TIMER, DISPATCH_METHOD, {Variant::Int32(10)}, &started), S_OK);
    EXPECT_EQ(started, Variant::Bool(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.window != 0; }, 30000));
    EXPECT_EQ(static_cast<HWND>(ticks.window), child);
    EXPECT_NE(log.take().find("test window control: tick"), std::string::npos);

    control.reset();
    EXPECT_EQ(CWnd::FromHandle(child), nullptr);
}

}  // namespace
