// Windows, messages, timers, hooks and handles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "platform/ui/handletable.h"
#include "platform/ui/hooks.h"
#include "platform/ui/sysinfo.h"

namespace {

using qel::ui::ProcessPendingMessages;

// Drives the window layer on Qt widgets and checks what the windows recorded or report: messages,
// timers, input, hooks, child lookup, geometry and regions. Two CWnd subclasses act as probes, one
// logging chosen messages in WindowProc before they are dispatched, the other recording what
// reaches its input handlers. Posted messages, timer ticks and sends from another thread need the
// UI thread to pump events, so those tests call ProcessPendingMessages or qWait before they check.
// Windows are mostly local objects declared parent first, so children are destroyed before the
// window they hang on.
constexpr UINT WM_TEST = WM_USER + 100;

// Records every message it is sent, in order, with the thread it arrived on.
class RecordingWnd : public CWnd {
public:
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Taken inside WindowProc, so it tells where the handler ran and not which thread sent the
        // message.
        bool onUiThread;
    };
    // Only the five listed messages are logged. The tests check exact log sizes, which creation,
    // size or paint messages would upset. Logging comes before dispatch, so a tick is in the log
    // before OnTimer can kill its timer.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TEST || message == WM_TIMER || message == WM_LBUTTONDOWN || message == WM_KEYDOWN ||
            message == WM_CHAR)
            log.push_back(Entry{message, wParam, lParam, qel::ui::IsUiThread()});
        // The doubled wParam lets a sender prove that it got this handler's answer: 21 comes back
        // as 42. The base class does not see the message.
        if (message == WM_TEST)
            return static_cast<LRESULT>(wParam) * 2;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void OnTimer(UINT_PTR id) override
    {
        // The id is tested first, so other timers leave the counter alone. The increment precedes
        // the comparison, so the third tick kills the timer from within its own handler.
        if (id == 7 && ++sevenFired == 3)
            KillTimer(7);
        if (id == 1)
            KillTimer(1);  // a one-shot timer, as the grid's re-open timers are
    }
    int sevenFired = 0;
    std::vector<Entry> log;
};

// EXPECT is used because ASSERT cannot return from a function with a result, so a failed Create is
// reported and the window is still handed back. The unique_ptr lets a test end the window's life
// where it chooses.
std::unique_ptr<RecordingWnd> MakeTopLevel()
{
    auto wnd = std::make_unique<RecordingWnd>();
    EXPECT_TRUE(wnd->Create("QelTest", "Test", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    return wnd;
}

TEST(Window, RegisteredUnderA32BitHandleWithItsClassesAndId)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelMain", "Main", WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.Create("Edit", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, &parent, 1001));
    qel::ui::WindowEntry entry;
    ASSERT_TRUE(qel::ui::HandleTable::Instance().Get(child.m_hWnd, &entry));
    EXPECT_EQ(entry.controlId, 1001u);
    // The two class names are independent: the C++ class stays CWnd while "Edit" is the name given
    // to Create.
    EXPECT_EQ(entry.runtimeClass, "CWnd");
    EXPECT_EQ(entry.win32Class, "Edit");
    EXPECT_EQ(CWnd::FromHandle(child.m_hWnd), &child);
    EXPECT_EQ(parent.GetDlgItem(1001), &child);
    EXPECT_EQ(child.GetParent(), &parent);
    // A popup the window owns is not one of its controls, whatever its id.
    CWnd popup;
    ASSERT_TRUE(popup.Create("QelPopup", "", WS_POPUP, RECT{0, 0, 50, 50}, &parent, 1002));
    EXPECT_EQ(parent.GetDlgItem(1002), nullptr);
    // The handle is kept so that the stale value can be tried after DestroyWindow: it is no
    // window, its id finds nothing, and a post to it is refused.
    HWND gone = child.m_hWnd;
    child.DestroyWindow();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(parent.GetDlgItem(1001), nullptr);
    EXPECT_FALSE(::PostMessage(gone, WM_TEST, 0, 0));
}

TEST(Window, SentMessageIsHandledAtOnceAndPostedOneLaterInOrder)
{
    auto wnd = MakeTopLevel();
    EXPECT_EQ(wnd->SendMessage(WM_TEST, 21, 0), 42);
    ASSERT_EQ(wnd->log.size(), 1u);
    // The member and the global function are mixed on purpose: both must feed one queue, or the
    // order checked below would not hold.
    ASSERT_TRUE(wnd->PostMessage(WM_TEST, 1, 10));
    ASSERT_TRUE(::PostMessage(wnd->m_hWnd, WM_TEST, 2, 20));
    EXPECT_EQ(wnd->log.size(), 1u);  // not yet
    ProcessPendingMessages(20);
    ASSERT_EQ(wnd->log.size(), 3u);
    EXPECT_EQ(wnd->log[1].wParam, 1u);
    EXPECT_EQ(wnd->log[2].wParam, 2u);
    EXPECT_EQ(wnd->log[2].lParam, 20);  // custom messages keep their numbers and parameters
}

TEST(Window, FromAnotherThreadSendBlocksForTheAnswerAndPostReturnsAtOnce)
{
    auto wnd = MakeTopLevel();
    HWND hwnd = wnd->m_hWnd;
    // Starts at -1, a value no doubled wParam used here gives, so an answer that never came
    // differs from an answer of 0.
    std::atomic<LRESULT> sent{-1};
    std::atomic<bool> posted{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        posted = ::PostMessage(hwnd, WM_TEST, 5, 0) == TRUE;
        sent = ::SendMessage(hwnd, WM_TEST, 8, 0);  // waits for the UI thread
        done = true;
    });
    // The pump has to run until the worker is done. Joining first would deadlock, since the
    // worker's send waits for this thread to handle the message.
    while (!done)
        ProcessPendingMessages(5);
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(sent.load(), 16);
    ASSERT_EQ(wnd->log.size(), 2u);
    // The posted message was queued before the send, and both ran on the UI thread.
    EXPECT_EQ(wnd->log[0].wParam, 5u);
    EXPECT_EQ(wnd->log[1].wParam, 8u);
    EXPECT_TRUE(wnd->log[0].onUiThread && wnd->log[1].onUiThread);
}

TEST(Window, SendToAWindowThatIsGoneFromAnotherThreadReturnsZero)
{
    // Outlives the inner block, whose end destroys the window, so the worker sends to a handle
    // that is already stale.
    HWND hwnd;
    {
        auto wnd = MakeTopLevel();
        hwnd = wnd->m_hWnd;
    }
    LRESULT r = -1;
    std::thread worker([&] { r = ::SendMessage(hwnd, WM_TEST, 1, 0); });
    // No events are pumped while joining, so the send must return by itself. If it waited for the
    // UI thread, the test would hang here.
    worker.join();
    EXPECT_EQ(r, 0);
}

TEST(Window, TimersArePerIdAndStopWhenKilled)
{
    auto wnd = MakeTopLevel();
    EXPECT_EQ(wnd->SetTimer(7, 10), 7u);
    EXPECT_EQ(wnd->SetTimer(1, 0), 1u);  // 0: as soon as possible
    // Counts ticks of one id from the log; each comparison adds 0 or 1, so ticks of the other
    // timer do not mix in.
    auto count = [&](WPARAM id) {
        int n = 0;
        for (const auto& e : wnd->log)
            n += e.message == WM_TIMER && e.wParam == id;
        return n;
    };
    // Waits for the third tick of timer 7 (bounded), then a while longer: no tick after its kill.
    for (int i = 0; i < 3000 && wnd->sevenFired < 3; ++i)
        QTest::qWait(10);
    QTest::qWait(60);  // the window in which a killed timer must stay silent
    int sevens = count(7), ones = count(1);
    EXPECT_EQ(sevens, 3);
    EXPECT_EQ(ones, 1);
    // Killing a timer that has already stopped and killing an id that was never set both report
    // FALSE.
    EXPECT_FALSE(wnd->KillTimer(7));
    EXPECT_FALSE(wnd->KillTimer(99));
}

TEST(Window, TimersGoWithTheWindow)
{
    auto wnd = MakeTopLevel();
    wnd->SetTimer(3, 10);
    // No events run between SetTimer and this call, so no tick can come earlier. The C++ object
    // outlives its window, which is why the log can still be read.
    wnd->DestroyWindow();
    QTest::qWait(40);  // a window of four periods in which a timer left behind would tick
    for (const auto& e : wnd->log)
        EXPECT_NE(e.message, WM_TIMER);
}

// The handlers record their arguments and do not call the base class, so the fields show exactly
// what the message layer delivered.
class ClickCounter : public CWnd {
public:
    void OnLButtonDown(UINT flags, POINT point) override
    {
        ++downs;
        lastFlags = flags;
        lastPoint = point;
    }
    void OnKeyDown(UINT key, UINT, UINT) override { keys.push_back(key); }
    // A TRUE result ends the message here, so OnKeyDown never records an Escape.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Swallows Escape, as the popup dialogs do.
        return msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE;
    }
    int downs = 0;
    UINT lastFlags = 0;
    POINT lastPoint;
    std::vector<UINT> keys;
};

TEST(Window, QtInputBecomesMessagesWithWindowsParameters)
{
    ClickCounter wnd;
    ASSERT_TRUE(wnd.Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    QTest::mouseClick(wnd.GetWidget(), Qt::LeftButton, Qt::ControlModifier, QPoint(12, 34));
    EXPECT_EQ(wnd.downs, 1);
    EXPECT_EQ(wnd.lastPoint.x, 12);
    EXPECT_EQ(wnd.lastPoint.y, 34);
    // The flags are compared whole: the pressed button itself must be included along with the
    // Control modifier, and nothing else.
    EXPECT_EQ(wnd.lastFlags, UINT{MK_LBUTTON | MK_CONTROL});
    QTest::keyClick(wnd.GetWidget(), Qt::Key_A);
    QTest::keyClick(wnd.GetWidget(), Qt::Key_Escape);  // swallowed before the window sees it
    QTest::keyClick(wnd.GetWidget(), Qt::Key_Return);
    EXPECT_EQ(wnd.keys, (std::vector<UINT>{'A', VK_RETURN}));
}

// A menu owned by a window that swallows Escape still closes on Escape, so the next click reaches
// the window under it instead of closing the menu.
TEST(Window, EscapeClosesAMenuWhoseOwnerSwallowsEscape)
{
    ClickCounter wnd;
    ASSERT_TRUE(wnd.Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    // Parented to the window's widget, which makes the window its owner. Being declared later, the
    // menu is destroyed first, so the widget does not delete it a second time.
    QMenu menu(wnd.GetWidget());
    menu.addAction("OneScreen");
    menu.popup(wnd.GetWidget()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(wnd.keys.empty());
}

TEST(Hooks, KeyboardHookSeesKeysFirstAndCanSwallowThem)
{
    ClickCounter wnd;
    ASSERT_TRUE(wnd.Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    std::vector<std::pair<WPARAM, bool>> seen;
    // Bit 31 of lParam is set on a release, so each pair holds the key and whether it went up. The
    // hook records before it decides, so swallowed keys are seen too, and B is swallowed on press
    // and release alike.
    HHOOK hook = SetWindowsHookEx(WH_KEYBOARD, [&](int code, WPARAM vk, LPARAM l) -> LRESULT {
        seen.emplace_back(vk, (l >> 31) & 1);
        return code == HC_ACTION && vk == 'B' ? 1 : 0;  // swallow B
    });
    int mouseMessages = 0;
    HHOOK mouse = SetWindowsHookEx(WH_MOUSE, [&](int, WPARAM msg, LPARAM l) -> LRESULT {
        // For a mouse hook lParam carries a pointer to the event's details. The window in it is
        // compared so that clicks elsewhere are not counted.
        auto* m = reinterpret_cast<MOUSEHOOKSTRUCT*>(l);
        if (msg == WM_LBUTTONDOWN && m->hwnd == wnd.m_hWnd)
            ++mouseMessages;
        return 0;
    });
    QTest::keyClick(wnd.GetWidget(), Qt::Key_A);
    QTest::keyClick(wnd.GetWidget(), Qt::Key_B);
    QTest::mouseClick(wnd.GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    EXPECT_TRUE(UnhookWindowsHookEx(mouse));
    // A hook can be removed once; the second try with the same handle fails.
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
    // With the hook gone this B reaches the window and adds nothing to the recorded pairs, which
    // stay at two for A and two for B.
    QTest::keyClick(wnd.GetWidget(), Qt::Key_B);
    // Press and release of A and B, each once, though Qt offers an unhandled key to every parent.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(WPARAM{'A'}, false));
    EXPECT_EQ(seen[1], std::make_pair(WPARAM{'A'}, true));
    EXPECT_EQ(seen[2].first, WPARAM{'B'});
    EXPECT_EQ(mouseMessages, 1);
    EXPECT_EQ(wnd.keys, (std::vector<UINT>{'A', 'B'}));  // the first B was swallowed
}

TEST(Window, ChildrenAreWalkedInCreationOrder)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelMain", "", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    CWnd a, b, c;
    ASSERT_TRUE(a.Create("Static", "a", WS_CHILD, RECT{0, 0, 5, 5}, &parent, 1));
    ASSERT_TRUE(b.Create("Static", "b", WS_CHILD, RECT{0, 0, 5, 5}, &parent, 2));
    ASSERT_TRUE(c.Create("Static", "c", WS_CHILD, RECT{0, 0, 5, 5}, &parent, 3));
    std::string order;
    // GW_CHILD gives the first child and GW_HWNDNEXT the following sibling until null, so the
    // joined titles spell out the order of the walk.
    for (CWnd* w = parent.GetWindow(GW_CHILD); w != nullptr; w = w->GetWindow(GW_HWNDNEXT))
        order += w->GetWindowText();
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(c.GetWindow(GW_HWNDPREV), &b);
}

TEST(Window, GeometryInClientAndScreenCoordinates)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelMain", "", WS_POPUP | WS_VISIBLE, RECT{100, 50, 400, 250}, nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.Create("Static", "", WS_CHILD | WS_VISIBLE, RECT{10, 20, 60, 45}, &parent, 1));
    RECT client;
    child.GetClientRect(&client);
    // Client coordinates start at the window's own corner, so only the size is left: 60 - 10 = 50
    // wide and 45 - 20 = 25 high.
    EXPECT_EQ(client.right, 50);
    EXPECT_EQ(client.bottom, 25);
    RECT screen;
    child.GetWindowRect(&screen);
    // The child stands at (110, 70) to (160, 95) on the screen. Taking off the parent's origin
    // (100, 50) from both corners gives back the rectangle it was created with.
    parent.ScreenToClient(&screen);
    EXPECT_EQ(screen.left, 10);
    EXPECT_EQ(screen.top, 20);
    EXPECT_EQ(screen.right, 60);
    EXPECT_EQ(screen.bottom, 45);
}

TEST(Window, APopupCentresOverItsOwnersWindowOrTheScreenAndStaysOnTheScreen)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        bool sheetShown;
        RECT sheet;  // where the popup's owner window stands
        int width, height;
        QPoint expected;
    };
    const int cx = work.left() + work.width() / 2, cy = work.top() + work.height() / 2;
    // With the owner shown, the sheet's centre is (350, 250), and half of 100 x 60 taken off gives
    // (300, 220). At the left edge the centre is x = 50, and 50 - 150 = -100 is moved to the work
    // area's left. At the bottom the popup is lifted to end on the edge; QRect::bottom() is the
    // last row inside, hence the + 1. A popup too large for the screen keeps its top left corner
    // visible.
    const Case cases[] = {
        {"owner hidden: the screen", false, RECT{0, 300, 300, 500}, 200, 100, QPoint(cx - 100, cy - 50)},
        {"owner shown: its whole window", true, RECT{200, 100, 500, 400}, 100, 60, QPoint(300, 220)},
        {"over the left edge", true, RECT{0, 100, 100, 200}, 300, 100, QPoint(work.left(), 100)},
        {"past the bottom edge", true, RECT{100, work.bottom() - 40, 300, work.bottom()}, 100, 200,
         QPoint(150, work.bottom() + 1 - 200)},
        {"larger than the screen", false, RECT{0, 0, 10, 10}, work.width() + 50, work.height() + 50, work.topLeft()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWnd sheet;
        ASSERT_TRUE(sheet.Create("QelSheet", "", WS_POPUP | (c.sheetShown ? WS_VISIBLE : 0), c.sheet, nullptr, 0));
        // The page sits in the sheet's bottom left corner, so centring over it would differ.
        CWnd page;
        // The page's rectangle is in the sheet's client coordinates, so its bottom is the sheet's
        // height and not its screen position.
        ASSERT_TRUE(page.Create("QelPage", "", WS_CHILD | WS_VISIBLE, RECT{0, 20, 20, c.sheet.bottom - c.sheet.top},
                                &sheet, 1));
        CWnd popup;
        // The owner passed is the page, a child window, so centring has to go up from it to the
        // sheet that holds it.
        ASSERT_TRUE(popup.Create("QelPopup", "", WS_POPUP, RECT{0, 0, c.width, c.height}, &page, 0));
        popup.CenterWindow();
        RECT r;
        popup.GetWindowRect(&r);
        EXPECT_EQ(QPoint(r.left, r.top), c.expected);
    }
}

TEST(Window, WindowRegionFromAKeyColourCutsTheShape)
{
    QImage skin(40, 20, QImage::Format_RGB32);
    skin.fill(QColor(10, 20, 30));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 5; ++x)
            skin.setPixel(x, y, qRgb(255, 0, 255));  // a magenta left edge
    skin.setPixel(20, 10, qRgb(255, 0, 255));        // and a hole
    CRgn region;
    ASSERT_TRUE(region.CreateFromKeyColor(skin, RGB(255, 0, 255)));
    CWnd wnd;
    ASSERT_TRUE(wnd.Create("QelSkin", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 20}, nullptr, 0));
    wnd.SetWindowRgn(&region, TRUE);
    const QRegion mask = wnd.GetWidget()->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(4, 19)));
    EXPECT_TRUE(mask.contains(QPoint(5, 0)));
    EXPECT_FALSE(mask.contains(QPoint(20, 10)));
    EXPECT_TRUE(mask.contains(QPoint(21, 10)));
    EXPECT_TRUE(mask.contains(QPoint(39, 19)));
    // The five cut columns move the left bound to 5 and leave 35 of 40 columns. The hole lies
    // inside and does not change the bounds.
    EXPECT_EQ(mask.boundingRect(), QRect(5, 0, 35, 20));
    CRgn empty;
    // A null image gives no region, and the call reports failure.
    EXPECT_FALSE(empty.CreateFromKeyColor(QImage(), RGB(255, 0, 255)));
}

TEST(Window, AWindowRegionShowsOnlyItsPartInsideTheWindowAfterAResize)
{
    // A tall skin's region on a window that is then made shorter, then tall again: the
    // region is kept and only its part inside the window shows (a part past the window was
    // left unpainted in the parent's picture).
    QImage skin(20, 60, QImage::Format_RGB32);
    skin.fill(QColor(10, 20, 30));
    // One key pixel in the corner makes the region differ from a plain rectangle, so the check
    // after the resize can tell the kept region from a mask of the window's bounds.
    skin.setPixel(0, 0, qRgb(255, 0, 255));
    CRgn region;
    ASSERT_TRUE(region.CreateFromKeyColor(skin, RGB(255, 0, 255)));
    CWnd parent;
    ASSERT_TRUE(parent.Create("QelParent", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.Create("QelSkin", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 70}, &parent, 0));
    child.SetWindowRgn(&region, TRUE);
    EXPECT_EQ(child.GetWidget()->mask().boundingRect(), QRect(0, 0, 20, 60));
    child.MoveWindow(10, 10, 20, 30, TRUE);
    EXPECT_EQ(child.GetWidget()->mask().boundingRect(), QRect(0, 0, 20, 30));
    EXPECT_FALSE(child.GetWidget()->mask().contains(QPoint(0, 0)));
    // SWP_NOMOVE makes the zero position ignored, so only the height changes. The lower 30 rows
    // return without another SetWindowRgn, so the clipping must not have altered the stored
    // region.
    child.SetWindowPos(nullptr, 0, 0, 20, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(child.GetWidget()->mask().boundingRect(), QRect(0, 0, 20, 60));
    // A null region takes the shape away; for a Qt widget an empty mask means it is shown whole.
    child.SetWindowRgn(nullptr, TRUE);
    EXPECT_TRUE(child.GetWidget()->mask().isEmpty());
}

}  // namespace

namespace {

TEST(Window, TextMessagesAndRegisteredMessageNumbers)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.Create("QelTest", "old", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(wnd.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Live 画面")), TRUE);
    // Room for 8 bytes of text and the terminator, while the whole title takes 5 + 3 + 3 = 11 in
    // UTF-8. The returned length leaves the terminator out.
    char buf[9];
    // "Live " and the first character (3 bytes) fit in 8; the second would be cut in half.
    EXPECT_EQ(wnd.SendMessage(WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 8);
    EXPECT_STREQ(buf, "Live 画");
    UINT taskbar = RegisterWindowMessage("TaskbarCreated");
    // Registered messages are numbered from 0xC000 up, clear of the WM_USER range that WM_TEST is
    // in. The same name must give the same number, so that separate callers can agree on a
    // message.
    EXPECT_GE(taskbar, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("TaskbarCreated"), taskbar);
    EXPECT_NE(RegisterWindowMessage("Other"), taskbar);
}

}  // namespace

namespace {

TEST(SystemInfo, ClassicColoursAndScreenMetrics)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    // An index that names no colour gives 0 instead of an error.
    EXPECT_EQ(GetSysColor(9999), 0u);
    // The full screen is meant here, not the available area that the centring test uses, which
    // leaves out space reserved by the desktop.
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen.height());
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    POINT p;
    EXPECT_TRUE(GetCursorPos(&p));
    // The 0x8000 bit of a key state means the key is down now; the low bit is a toggle state, so
    // it is masked off.
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
}

}  // namespace
