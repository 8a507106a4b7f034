// The main window: its panels and their layout, the commands it submits and the events it takes.
#include "client/mainwnd/qelclientdlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <algorithm>

#include "client/mainwnd/mainwndtesting.h"
#include "client/services/servicestesting.h"
#include "client/shell/clientconfig.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/shell/monitorrunstate.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/taskbarnotifier.h"

namespace {

// GetWindowRect answers in screen coordinates; converting the corner points with the main window's
// ScreenToClient makes the expected numbers independent of where the window stands on the screen.
RECT ChildRect(const CQelClientDlg& main, const CWnd* panel)
{
    RECT r{};
    panel->GetWindowRect(&r);
    main.ScreenToClient(&r);
    return r;
}

// The window is a member of the fixture, so each test gets a new one with its own context. A
// failed ASSERT in SetUp keeps the test body from running, which is why the tests use the panels
// without checking that Create worked.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG)); }
    void TearDown() override
    {
        // Some tests close the window themselves; the handle is 0 by then and there is nothing
        // left to destroy.
        if (main.GetSafeHwnd() != 0)
            main.DestroyWindow();
    }
    CQelClientDlg main{qel::mainwnd::testing::ProgramLikeContext()};
};

// The expected positions follow from the bars' own sizes: title bar 1024 x 70, right tool bar 224
// wide and 669 high, bottom tool bar 120 high. A change to one bar's size moves the numbers of its
// neighbours too.
TEST_F(MainWindowTest, PanelsAreLaidOutAroundTheVideoGridAndTheWindowTakesTheBarsSize)
{
    // Creating the window also registers it as the receiver of logic events; LogicResultCallback
    // finds it through this pointer.
    EXPECT_EQ(CQelClientDlg::LogicEventTarget(), &main);
    RECT client{};
    main.GetClientRect(&client);
    // Width from the title bar, height the title bar's and the right tool bar's.
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 70 + 669);

    const RECT title = ChildRect(main, main.TitleBar());
    EXPECT_EQ(title.left, 0);
    EXPECT_EQ(title.top, 0);
    EXPECT_EQ(title.right, 1024);
    EXPECT_EQ(title.bottom, 70);
    const RECT right = ChildRect(main, main.RightTool());
    EXPECT_EQ(right.left, 1024 - 224);
    EXPECT_EQ(right.top, 70);
    EXPECT_EQ(right.bottom, 739);
    const RECT bottom = ChildRect(main, main.BottomTool());
    EXPECT_EQ(bottom.left, 0);
    EXPECT_EQ(bottom.top, 739 - 120);
    const RECT grid = ChildRect(main, main.VideoDisplay());
    // The grid takes what the bars leave: from x 8 to 800 and from y 70 to 619, so 792 x 549.
    EXPECT_EQ(grid.left, 8);
    EXPECT_EQ(grid.top, 70);
    EXPECT_EQ(grid.right, 1024 - 224);
    EXPECT_EQ(grid.bottom, 739 - 120);

    // A child window counts as visible only when its parents are shown as well, so the main window
    // has to be shown before the panels' visibility means anything.
    main.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_TRUE(main.VideoDisplay()->IsWindowVisible());
    EXPECT_FALSE(main.AllInfo()->IsWindowVisible());
    EXPECT_FALSE(main.AlarmVideo()->IsWindowVisible());
    EXPECT_FALSE(main.FaceList()->IsWindowVisible());
    QDir().mkpath(QStringLiteral(QEL_MAINWND_SCREENSHOT_DIR));
    const std::string path = std::string(QEL_MAINWND_SCREENSHOT_DIR) + "/main-window.png";
    ASSERT_TRUE(qel::ui::SaveWindowImage(&main, path));
    // Loading the file again proves that a readable picture was written, which the result of the
    // save alone does not.
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
}

// SendCommand writes the number it gives into the caller's command, and a request's copy is kept
// under that number until its answer takes it out.
TEST_F(MainWindowTest, SendCommandNumbersAndKeepsRequestsButNotNotifications)
{
    CLogicCopies* copies = &main.Context().LogicCopies();
    LOGIC_COMMAND request{};
    request.id = LOT_Cms_DeviceStatus;
    request.kind = LK_REQUEST;
    ASSERT_NE(main.Context().Ui(), nullptr);
    // Sent through the context's Ui() interface here and through the window itself below, so both
    // ways in are covered.
    EXPECT_EQ(main.Context().Ui()->SendCommand(request), 0);
    EXPECT_NE(request.seq, 0);
    LOGIC_COMMAND kept{};
    ASSERT_EQ(copies->TakeRequest(request.seq, kept), 0);
    EXPECT_EQ(kept.id, LOT_Cms_DeviceStatus);

    LOGIC_COMMAND notice{};
    notice.id = LOT_Cms_Logout;
    notice.kind = LK_NOTIFY;
    // A number set by hand, so that a copy kept under it by mistake would be found by the lookup
    // below.
    notice.seq = 777777;
    EXPECT_EQ(main.SendCommand(notice), 0);
    EXPECT_NE(copies->TakeRequest(777777, kept), 0);
}

// OnLogicMessage returns 0 for an event it has dealt with and 1 when the event, or the request an
// answer belongs to, is not in the store.
TEST_F(MainWindowTest, AnEventIsTakenOnceAndAnAnswerWithoutItsRequestIsRefused)
{
    CLogicCopies* copies = &main.Context().LogicCopies();
    LOGIC_COMMAND event{};
    event.id = LOT_Ui_MapChanged;
    event.kind = LK_NOTIFY;
    const int key = copies->StoreEvent(event);
    EXPECT_EQ(main.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0), 0);
    // The first message took the event out of the store, so the same key finds nothing the second
    // time.
    EXPECT_EQ(main.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0), 1);

    LOGIC_COMMAND answer{};
    answer.id = LOT_Live_CloseWindow;
    answer.kind = LK_RESPONSE;
    // No request was kept under this number. The event itself is found, but the search for its
    // request fails and the answer is not routed.
    answer.seq = 888888;
    EXPECT_EQ(main.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(copies->StoreEvent(answer)), 0), 1);
}

}  // namespace

namespace {

using qel::mainwnd::testing::FakeVideoControl;
using qel::mainwnd::testing::ScriptedBoxes;

// Runs the window on one scripted monitor of 1920 x 1080 whose work area is 40 pixels lower, so
// that maximised (1040 high) and full screen (1080 high) can be told apart on whatever machine
// runs the test.
class MainWindowModesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        screens_ = std::make_shared<qel::ui::ScriptedScreens>();
        screens_->monitors = {{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true}};
        // Set before the window is created, so the scripted monitor is already in place during
        // creation.
        qel::ui::Hosts::Set(screens_);
        MainWindowTest::SetUp();
        main.SetVideoControl(&video);
        main.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The window is destroyed first, so the scripted screens stay in place until it is gone.
        MainWindowTest::TearDown();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IScreens>());
    }
    std::shared_ptr<qel::ui::ScriptedScreens> screens_;
    FakeVideoControl video;
};

TEST_F(MainWindowModesTest, MaximiseTakesTheWorkAreaAndStretchesTheBarsThenComesBack)
{
    RECT before{};
    main.GetWindowRect(&before);
    main.SendMessage(WM_TOGGLE_MAXIMISED);
    EXPECT_TRUE(main.IsMaximizedMode());
    RECT client{};
    main.GetClientRect(&client);
    EXPECT_EQ(client.right, 1920);
    EXPECT_EQ(client.bottom, 1040);
    const RECT right = ChildRect(main, main.RightTool());
    // The right tool bar keeps its width of 224 and moves to x 1696; only its height grows.
    EXPECT_EQ(right.left, 1920 - 224);
    EXPECT_EQ(right.bottom, 1040);  // grows to the bottom
    const RECT bottom = ChildRect(main, main.BottomTool());
    EXPECT_EQ(bottom.right, 1920 - 224);  // grows to the right tool bar
    EXPECT_EQ(bottom.top, 1040 - 120);
    const RECT grid = ChildRect(main, main.VideoDisplay());
    // The grid gets all the space gained: 1688 x 850 instead of 792 x 549.
    EXPECT_EQ(grid.right - grid.left, 1920 - 8 - 224);
    EXPECT_EQ(grid.bottom - grid.top, 1040 - 120 - 70);

    main.SendMessage(WM_TOGGLE_MAXIMISED);
    EXPECT_FALSE(main.IsMaximizedMode());
    RECT after{};
    main.GetWindowRect(&after);
    // Only the size is compared here, not the position the window comes back to.
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(MainWindowModesTest, FullScreenGivesTheVideoGridTheMonitorAndHidesTheBarsInsideIt)
{
    bool toldFullScreen = false;
    // The hook hears both changes: true on entering, and false when the leave message is handled
    // below.
    main.Hooks().setBarsFullScreen = [&](bool fullScreen) { toldFullScreen = fullScreen; };
    main.SetFullScreen(true);
    EXPECT_TRUE(main.IsFullScreen());
    EXPECT_TRUE(toldFullScreen);
    RECT grid{};
    main.VideoDisplay()->GetWindowRect(&grid);
    // The whole monitor, 1080 high, and not the work area of 1040 that maximising uses.
    EXPECT_EQ(grid.right - grid.left, 1920);
    EXPECT_EQ(grid.bottom - grid.top, 1080);
    // In full screen the tool bars become children of the grid, which covers the monitor. Leaving
    // has to hand them back to the main window, or the normal layout would place them inside the
    // wrong parent.
    EXPECT_EQ(main.RightTool()->GetParent(), main.VideoDisplay());
    EXPECT_EQ(main.BottomTool()->GetParent(), main.VideoDisplay());
    EXPECT_FALSE(main.RightTool()->IsWindowVisible());
    EXPECT_FALSE(main.TitleBar()->IsWindowVisible());
    EXPECT_FALSE(main.LeftBar()->IsWindowVisible());

    main.SendMessage(WM_LEAVE_FULL_SCREEN);
    EXPECT_FALSE(main.IsFullScreen());
    EXPECT_FALSE(toldFullScreen);
    EXPECT_EQ(main.RightTool()->GetParent(), &main);
    EXPECT_TRUE(main.TitleBar()->IsWindowVisible());
    RECT client{};
    main.GetClientRect(&client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 739);
    // Leaving again does nothing.
    main.SendMessage(WM_LEAVE_FULL_SCREEN);
    EXPECT_FALSE(main.IsFullScreen());
}

// A true result from PreTranslateMessage means the key is used up. Passed on, Escape and Enter
// would reach the dialog's standard Cancel and OK handling, which closes a dialog.
TEST_F(MainWindowModesTest, EnterAndEscapeDoNothing)
{
    for (WPARAM key : {static_cast<WPARAM>(VK_ESCAPE), static_cast<WPARAM>(VK_RETURN)}) {
        MSG msg;
        msg.hwnd = main.GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        EXPECT_TRUE(main.PreTranslateMessage(&msg));
    }
    MSG other;
    other.message = WM_KEYDOWN;
    other.wParam = 'A';
    EXPECT_FALSE(main.PreTranslateMessage(&other));
    EXPECT_TRUE(main.IsWindowVisible());
}

// Four drops, of which two open a video. Item 77 at (150,150) lies inside the open settings
// window's rectangle and is left alone; at (400,150) it lies outside and opens in window 5. Item
// 78 opens at (150,150) because the settings window is closed by then, and item 79 hits no video
// window.
TEST_F(MainWindowModesTest, ADropOnTheOpenMonitorSettingsWindowIsNotAVideoRequest)
{
    std::vector<std::string> opened;
    main.Hooks().openFromTree = [&](WPARAM item, int window, int mode) {
        opened.push_back(std::to_string(item) + " " + std::to_string(window) + " " + std::to_string(mode));
    };
    main.Hooks().monitorSettingsRect = [](RECT* rect) {
        *rect = RECT{100, 100, 300, 300};
        return true;
    };
    // The flag and the rectangle from the hook count together: with the flag back at 0 the same
    // point is an ordinary drop again, although the hook still gives the rectangle.
    main.Context().MonitorRun().RunningItem().settingsWindowOpen = 1;
    video.windowUnderPoint = 5;
    main.SendMessage(WM_TREE_DROP_VIDEO, 77, MAKELPARAM(150, 150));
    EXPECT_TRUE(opened.empty());
    main.SendMessage(WM_TREE_DROP_VIDEO2, 77, MAKELPARAM(400, 150));
    main.Context().MonitorRun().RunningItem().settingsWindowOpen = 0;
    main.SendMessage(WM_TREE_DROP_VIDEO, 78, MAKELPARAM(150, 150));
    video.windowUnderPoint = -1;
    // MAKELPARAM packs each coordinate into 16 bits, so the handler has to read them back as
    // signed: -20 must arrive as -20 and not as 65516. The recorded hit test below checks this.
    main.SendMessage(WM_TREE_DROP_VIDEO, 79, MAKELPARAM(-20, 150));
    // The last number is the mode: 2 for WM_TREE_DROP_VIDEO2 and 1 for WM_TREE_DROP_VIDEO.
    EXPECT_EQ(opened, (std::vector<std::string>{"77 5 2", "78 5 1"}));
    EXPECT_EQ(video.calls.back(), "hit -20,150");
}

TEST_F(MainWindowModesTest, QuitFromTheTrayMenuAsksLikeTheCloseButton)
{
    auto menus = std::make_shared<qel::ui::ScriptedMenuHost>();
    menus->choices = {kTrayQuitCommand};
    qel::ui::Hosts::Set(menus);
    ScriptedBoxes boxes;
    boxes.answers = {IDNO};
    main.SendMessage(WM_TRAY_ICON, kTrayIconId, WM_RBUTTONUP);
    // The question need not have come up when SendMessage returns, so messages are pumped until a
    // box appears. The limit of 3000 rounds lets the test fail instead of hanging.
    for (int i = 0; i < 3000 && boxes.texts.empty(); ++i)
        qel::ui::ProcessPendingMessages(10);
    // Put back before the ASSERTs, since a failing one leaves the test at once and the scripted
    // menu would stay set for the tests that follow.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
    ASSERT_EQ(menus->shown.size(), 1u);
    ASSERT_EQ(boxes.texts, (std::vector<std::string>{"Are you sure to exit system?"}));
    EXPECT_EQ(boxes.styles[0], static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_NE(main.GetSafeHwnd(), 0u);  // No keeps the window
    EXPECT_TRUE(main.IsWindowVisible());

    boxes.answers = {IDYES};
    main.SendMessage(WM_CLOSE);
    EXPECT_EQ(main.GetSafeHwnd(), 0u);
    // With the target cleared, LogicResultCallback drops later events instead of reaching for a
    // closed window.
    EXPECT_EQ(CQelClientDlg::LogicEventTarget(), nullptr);
}

}  // namespace

namespace {

// Records the steps of an exit in the order in which the window calls its hooks, so the tests can
// compare the whole sequence and not just that each step happened.
class MainWindowExitTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        CClientConfig* config = &main.Context().Config();
        // The module has to be added before the next line asks for the current one and reads its
        // data centre.
        main.Context().LogicModules().AddLogicModule(0);
        store = main.Context().LogicModules().GetCurrentLogicMdl()->GetDataCenter();
        // Kept small because no answer to the upload arrives in these tests: the wait has to run
        // out before the question whether to go on waiting comes up.
        config->TimeOuts()[TO_Save_UserFile_Xml] = 20;
        MainWindowTest::SetUp();
        main.SetVideoControl(&video);
        main.Hooks().stopTalks = [this] { steps.push_back("stop talks"); };
        main.Hooks().stopMonitorRunner = [this] { steps.push_back("stop runner"); };
        main.Hooks().stopAlarmVideo = [this] { steps.push_back("stop alarm video"); };
        main.Hooks().stopAlarmProcessor = [this] { steps.push_back("stop alarm processor"); };
        main.Hooks().hidePopupPanels = [this] { steps.push_back("hide pop-ups"); };
        main.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // Puts back what a test may have changed, the online mark and the monitor run's state,
        // once the window no longer uses them.
        store->SetCmsOnline(0);
        main.Context().MonitorRun().RunningItem().state = 1;
    }
    CDataCenter* store = nullptr;
    FakeVideoControl video;
    std::vector<std::string> steps;
};

TEST_F(MainWindowExitTest, ClosingWhileOnlineSavesTheFavouritesLogsOutAndClosesTheWindows)
{
    store->SetCmsOnline(1);
    // With state 3 the exit also stops the runner and the alarm video; the restart test leaves the
    // state alone and sees no "stop runner".
    main.Context().MonitorRun().RunningItem().state = 3;
    ScriptedBoxes boxes;
    boxes.answers = {IDYES, IDNO};  // exit; then do not wait on for the upload's answer
    main.SendMessage(WM_CLOSE);
    ASSERT_EQ(boxes.texts, (std::vector<std::string>{"Are you sure to exit system?", "Timeout! Continue to wait?"}));
    EXPECT_EQ(store->CmsOnline(), 0);
    // The order is part of what is tested: talks end first, and the runner and the alarm video are
    // stopped only after the alarm processor.
    EXPECT_EQ(steps, (std::vector<std::string>{"stop talks", "hide pop-ups", "stop alarm processor", "stop runner",
                                               "stop alarm video"}));
    EXPECT_EQ(video.calls, (std::vector<std::string>{"close all"}));
    EXPECT_EQ(main.GetSafeHwnd(), 0u);
}

// Offline there is no upload to wait for and no session to end, so there is one question instead
// of two, and the video windows are not told to close.
TEST_F(MainWindowExitTest, ClosingOfflineOnlyStopsTheHandlers)
{
    ScriptedBoxes boxes;
    boxes.answers = {IDYES};
    main.SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Are you sure to exit system?"}));
    EXPECT_EQ(steps, (std::vector<std::string>{"stop talks", "hide pop-ups", "stop alarm processor"}));
    EXPECT_TRUE(video.calls.empty());
}

// A restart takes the online logout path without a scripted answer for a question, and leaves
// RestartRequested set for whoever started the window.
TEST_F(MainWindowExitTest, ARestartShutsTheLogicDownAndAsksForTheProgramAgain)
{
    store->SetCmsOnline(1);
    EXPECT_FALSE(main.RestartRequested());
    main.SendMessage(WM_RESTART_CLIENT);
    EXPECT_TRUE(main.RestartRequested());
    EXPECT_EQ(store->CmsOnline(), 0);
    EXPECT_EQ(video.calls, (std::vector<std::string>{"close all"}));
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "stop runner"), steps.end());  // nothing ran
}

TEST_F(MainWindowExitTest, ARequestCopyGoesWithItsAnswerOrWhenTheSessionEnds)
{
    CLogicCopies* copies = &main.Context().LogicCopies();
    LOGIC_COMMAND answered{};
    answered.id = LOT_Cms_DeviceStatus;
    answered.kind = LK_REQUEST;
    main.SendCommand(answered);
    // The copy still carries the first request's number; sending it gives it a new one, so two
    // requests are now kept.
    LOGIC_COMMAND waiting = answered;
    main.SendCommand(waiting);
    LOGIC_COMMAND kept{};
    ASSERT_EQ(copies->TakeRequest(answered.seq, kept), 0);  // its answer came
    // Taking a request removes it, so a second answer with the same number finds nothing.
    EXPECT_NE(copies->TakeRequest(answered.seq, kept), 0);

    store->SetCmsOnline(1);
    main.SendMessage(WM_RESTART_CLIENT);  // logs out: the session ends
    EXPECT_NE(copies->TakeRequest(waiting.seq, kept), 0);
    // What is asked afterwards is kept for its answer again.
    LOGIC_COMMAND later = answered;
    main.SendCommand(later);
    // The numbers go on rising across the end of a session, so a late answer to an old request
    // cannot be matched with a new one.
    EXPECT_GT(later.seq, waiting.seq);
    EXPECT_EQ(copies->TakeRequest(later.seq, kept), 0);
}

TEST_F(MainWindowExitTest, NoticesGoToTheNotifierAndTheWheelToThePtzPanel)
{
    main.ShowNotice("camera 3 is offline");
    // The notifier may already show the notice instead of queueing it, so the one on display and
    // those waiting are counted together.
    EXPECT_GE(main.Notifier()->QueuedNotices() + (main.Notifier()->CurrentText().empty() ? 0 : 1), 1u);
    std::vector<std::pair<int, int>> wheel;
    main.Hooks().ptzWheel = [&](int direction, int notches) { wheel.emplace_back(direction, notches); };
    main.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    main.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // A wheel notch is 120 units: 240 gives direction 1 with 2 notches, and -120 gives direction 2
    // with 1 notch. The count itself is never negative.
    EXPECT_EQ(wheel, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}}));
}

TEST_F(MainWindowExitTest, TheLockScreenIsTitledByTheKeyboardsRequest)
{
    std::vector<std::string> titles;
    main.Hooks().runLockScreen = [&](const std::string& title) { titles.push_back(title); };
    // Without the keyboard hook the lock screen gets its ordinary title; a request of 1 from the
    // hook changes it to "Frame Lock".
    main.SendMessage(WM_SHOW_LOCK);
    main.Hooks().keyboardLockRequest = [] { return 1; };
    main.SendMessage(WM_SHOW_LOCK);
    EXPECT_EQ(titles, (std::vector<std::string>{"Input Password Exit", "Frame Lock"}));
}

}  // namespace

namespace {

TEST(MainWindowTexts, WideTextsBecomeNarrowAndTheDirectionLabelsAreSetAtStart)
{
    char buffer[1024];
    // The narrow text is UTF-8: the one wide character U+00E9 becomes the two bytes C3 A9, so a
    // text can need more bytes than it has characters.
    EXPECT_STREQ(WideToAnsi(buffer, L"Nord-Tor \u00e9"), "Nord-Tor \xc3\xa9");
    EXPECT_STREQ(WideToAnsi(buffer, std::wstring(1100, L'x')), "");  // does not fit: empty
    CQelClientDlg main{qel::mainwnd::testing::ProgramLikeContext()};
    ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG));
    // The labels are read only after Create, which is when they have to be filled.
    EXPECT_EQ(UpstairLabel(), "UPSTAIR");
    EXPECT_EQ(DownstairLabel(), "DOWNSTAIR");
    main.DestroyWindow();
}

}  // namespace
