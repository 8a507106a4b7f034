// The title bar, the lock screen and the two tool bars with the project's own interface set:
// their buttons and what they ask of the main window, the menus in the states an operator meets,
// the indicators at their thresholds and the written settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "client/bars/bottomtoolbar.h"
#include "client/bars/clientbarhost.h"
#include "client/bars/lockdlg.h"
#include "client/bars/righttoolbar.h"
#include "client/bars/titlebar.h"
#include "client/infobox/modifypassworddlg.h"
#include "client/infobox/systeminfodlg.h"
#include "client/services/bartestsupport.h"
#include "client/settings/localsetdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/logicmodules.h"
#include "client/shell/ownedcontext.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cmenu.h"
#include "platform/win/profile.h"
#include "ui/toolkit/windowcodes.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::RecordingHost;
using qel::bars::testing::RecordingMain;
using qel::bars::testing::ScreenshotPath;

void Click(CWnd& wnd, UINT id)
{
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    qel::ui::ProcessPendingMessages(20);
}

bool Has(const std::vector<UINT>& list, UINT value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::vector<std::string> LastMenu(ProgramFolder& folder)
{
    return folder.Menus().shown.empty() ? std::vector<std::string>{} : folder.Menus().shown.back();
}

TEST(TitleBar, ButtonsAskTheMainWindowAndLockIgnoresTheKeyboard)
{
    ProgramFolder folder;
    RecordingMain main;
    RecordingHost host;
    host.main = &main;
    CTitleBarDlg bar(host, folder.Context());
    ASSERT_TRUE(bar.Create(&main));
    EXPECT_EQ(bar.m_nWidth, 1024);
    EXPECT_EQ(bar.m_nHeight, 40);
    EXPECT_EQ(bar.m_rcClose.left, 988);
    EXPECT_EQ(bar.m_skin.m_exeName.GetText(), "QelClient " + folder.Context().Config().Version());

    Click(bar, IDC_TITLE_CLOSE);
    Click(bar, IDC_TITLE_MINIMIZE);
    Click(bar, IDC_TITLE_MAXIMIZE);
    EXPECT_TRUE(Has(main.messages, WM_CLOSE));
    EXPECT_TRUE(Has(main.messages, WM_SYSCOMMAND));
    EXPECT_TRUE(Has(main.messages, WM_TOGGLE_MAXIMISED));
    Click(bar, IDC_TITLE_LOCK);
    EXPECT_TRUE(Has(main.messages, WM_SHOW_LOCK));
    EXPECT_EQ(host.KeyboardLock().lockRequest, 1);
    EXPECT_EQ(host.KeyboardLock().keyState, KeyboardLockState::kLockedKeys);

    // Maximised, the buttons keep their distance from the main window's right edge.
    bar.MoveWindow(0, 0, 1280, 40);
    bar.PlaceButtons(true, 1280);
    RECT r{};
    bar.m_skin.m_btnClose.GetWindowRect(&r);
    bar.ScreenToClient(&r);
    EXPECT_EQ(r.left, 1280 - 1024 + 988);
    bar.PlaceButtons(false, 1024);
    bar.MoveWindow(0, 0, 1024, 40);
    bar.ShowWindow(SW_SHOW);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&bar, ScreenshotPath("client-title-bar")));

    CLeftBarDlg left(folder.Context());
    ASSERT_TRUE(left.Create(&main));
    EXPECT_EQ(left.m_nWidth, 8);
}

struct LockFixture {
    ProgramFolder folder;
    RecordingMain main;
    RecordingHost host;
    CLoginPassword password;
    LockFixture()
    {
        host.main = &main;
        password.Set(std::string("Secret7"));
    }
};

void Type(CLockDlg& dlg, const std::string& text)
{
    dlg.PasswordEdit().SetWindowText(text);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOCK_PASSWORD, EN_CHANGE), 0);
}

TEST(LockScreen, OnlyTheExactPasswordUnlocksAndTypingBringsThePromptBack)
{
    LockFixture f;
    f.host.KeyboardLock().lockRequest = 1;
    f.host.KeyboardLock().keyState = KeyboardLockState::kLockedKeys;
    CLockDlg dlg(f.host, f.password, f.folder.Context());
    ASSERT_TRUE(dlg.Create(IDD_LOCK, nullptr));
    EXPECT_EQ(dlg.OkButton().GetWindowText(), "Unlock");  // "UnLock" in the English set
    EXPECT_EQ(dlg.PromptLabel().GetText(), "Enter your login password");
    EXPECT_EQ(dlg.PromptLabel().GetTextColor(), RGB(255, 0, 0));

    Type(dlg, "secret7");  // differs only in case
    dlg.OnOK();
    EXPECT_EQ(dlg.PromptLabel().GetText(), "Invalid password!");
    // The refused password's dots are gone, ready for the next try; the refusal stays in sight
    // until the operator types.
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(dlg.PasswordEdit().GetWindowText(), "");
    EXPECT_EQ(dlg.PromptLabel().GetText(), "Invalid password!");
    EXPECT_EQ(f.host.KeyboardLock().lockRequest, 1);
    EXPECT_EQ(f.host.KeyboardLock().keyState, KeyboardLockState::kLockedKeys);
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&dlg, ScreenshotPath("client-lock-screen")));

    Type(dlg, "Secret");
    EXPECT_EQ(dlg.PromptLabel().GetText(), "Enter your login password");
    MSG escape;
    escape.message = WM_KEYDOWN;
    escape.wParam = VK_ESCAPE;
    EXPECT_TRUE(dlg.PreTranslateMessage(&escape));

    Type(dlg, "Secret7");
    dlg.OnOK();
    EXPECT_EQ(f.host.KeyboardLock().lockRequest, 0);
    EXPECT_EQ(f.host.KeyboardLock().keyState, KeyboardLockState::kNormal);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_FALSE(Has(f.main.messages, WM_CLOSE));
}

// A main window that, as the client's does, does nothing on Enter and Escape in its own window.
class MainIgnoringEnter : public RecordingMain {
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
            return TRUE;
        return RecordingMain::PreTranslateMessage(msg);
    }
};

// Over the main window, the operator types the password and presses Enter, as UnLock does: the
// main window's own rule for Enter does not reach into the lock screen.
TEST(LockScreen, EnterInThePasswordBoxOverTheMainWindowPressesUnLock)
{
    LockFixture f;
    MainIgnoringEnter main;
    f.host.main = &main;
    f.host.KeyboardLock().lockRequest = 1;
    f.host.KeyboardLock().keyState = KeyboardLockState::kLockedKeys;
    std::vector<std::string> prompts;
    std::function<void()> step = [&] {
        auto* dlg = dynamic_cast<CLockDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (dlg == nullptr) {
            if (prompts.size() < 100)  // bounded
                QTimer::singleShot(10, step);
            prompts.push_back("");
            return;
        }
        QWidget* edit = dlg->PasswordEdit().GetWidget();
        QTest::keyClicks(edit, "Wrong");
        QTest::keyClick(edit, Qt::Key_Return);
        prompts.push_back(dlg->PromptLabel().GetText());
        dlg->PasswordEdit().SetWindowText("");
        QTest::keyClicks(edit, "Secret7");
        QTest::keyClick(edit, Qt::Key_Return);
        if (f.host.KeyboardLock().lockRequest == 1)  // still locked: the test ends it
            dlg->EndDialog(IDCANCEL);
    };
    QTimer::singleShot(10, step);
    EXPECT_EQ(ShowLockScreen(f.host, f.password, f.folder.Context(), &main), IDOK);
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts.back(), "Invalid password!");
    EXPECT_EQ(f.host.KeyboardLock().lockRequest, 0);
    EXPECT_EQ(f.host.KeyboardLock().keyState, KeyboardLockState::kNormal);
}

TEST(LockScreen, TheExitPromptClosesTheMainWindowWithTheRightPassword)
{
    LockFixture f;
    f.host.KeyboardLock().lockRequest = 0;
    f.host.KeyboardLock().exitPromptPending = 1;
    f.host.KeyboardLock().keyState = KeyboardLockState::kExitPending;
    CLockDlg dlg(f.host, f.password, f.folder.Context());
    ASSERT_TRUE(dlg.Create(IDD_LOCK, nullptr));
    EXPECT_EQ(dlg.OkButton().GetWindowText(), "Exit");
    Type(dlg, "Secret7");
    dlg.OnOK();
    qel::ui::ProcessPendingMessages(20);
    EXPECT_TRUE(Has(f.main.messages, WM_CLOSE));
    EXPECT_EQ(f.host.KeyboardLock().exitPromptPending, 0);
    EXPECT_EQ(f.host.KeyboardLock().keyState, KeyboardLockState::kNormal);
}

TEST(LockScreen, TheMainWindowRunsItModallyUntilTheRightPassword)
{
    LockFixture f;
    f.host.KeyboardLock().lockRequest = 1;
    std::vector<std::string> titles;
    int attempts = 0;
    int polls = 0;
    std::function<void()> step = [&] {
        auto* dlg = dynamic_cast<CLockDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (dlg == nullptr) {
            if (attempts < 3 && ++polls < 6000)  // bounded: a minute at least
                QTimer::singleShot(10, step);
            return;
        }
        titles.push_back(dlg->TitleLabel().GetText());
        dlg->PasswordEdit().SetWindowText(attempts++ == 0 ? "wrong" : "Secret7");
        dlg->OnOK();
        if (f.host.KeyboardLock().lockRequest == 1 && attempts < 3)  // still locked: try again
            QTimer::singleShot(10, step);
    };
    QTimer::singleShot(10, step);
    EXPECT_EQ(ShowLockScreen(f.host, f.password, f.folder.Context(), nullptr), IDOK);
    EXPECT_EQ(attempts, 2);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0], "Screen Locked");  // "Frame Lock" in the English set
    EXPECT_EQ(f.host.KeyboardLock().lockRequest, 0);
}

TEST(LoginPassword, KeepsNoClearTextAndWipesWhatItChecks)
{
    CLoginPassword password;
    std::string typed = "abc";
    EXPECT_FALSE(password.Check(typed));  // nothing set: nothing unlocks
    EXPECT_TRUE(typed.empty());
    std::string login = "Pa55word";
    password.Set(login);
    EXPECT_TRUE(login.empty());
    for (const char* attempt : {"pa55word", "Pa55word ", "Pa55wor", ""}) {
        std::string t = attempt;
        EXPECT_FALSE(password.Check(t)) << attempt;
    }
    std::string right = "Pa55word";
    EXPECT_TRUE(password.Check(right));
    EXPECT_TRUE(right.empty());
}

struct RightFixture {
    ProgramFolder folder;
    RecordingMain main;
    RecordingHost host;
    std::unique_ptr<CRightToolDlg> bar;
    explicit RightFixture(int maxWindows = 36)
    {
        host.main = &main;
        folder.Context().Config().SetMaxWindows(maxWindows);
        bar = std::make_unique<CRightToolDlg>(host, folder.Context());
        EXPECT_TRUE(bar->Create(&main));
    }
};

TEST(RightToolBar, SixteenWindowsOfferTheLayoutsUpToSixteen)
{
    RightFixture f(16);
    f.folder.Menus().choices = {0};
    Click(*f.bar, IDC_RIGHT_SCREENDV);
    const std::vector<std::string> expected = {"[ ] OneScreen (32771)",
                                               "[ ] FourScreen (32772)",
                                               "[ ] SixScreen (32773)",
                                               "[ ] EightScreen (32774)",
                                               "[ ] NineScreen (32775)",
                                               "[ ] ThirteenScreen (32776)",
                                               "[ ] SixteenScreen (32777)",
                                               "[ ] FullScreen (32781)",
                                               "-",
                                               "Window Scale >",
                                               "  [x] 100% (34701)",
                                               "  [ ] 4:3 (34702)",
                                               "  [ ] 16:9 (34703)"};
    EXPECT_EQ(LastMenu(f.folder), expected);
}

TEST(RightToolBar, LayoutChoicesSetTheGridUnlessAProjectRunsOnline)
{
    RightFixture f;
    f.folder.Menus().choices = {32777};
    Click(*f.bar, IDC_RIGHT_SCREENDV);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(f.host.split, 16);
    EXPECT_TRUE(f.bar->LayoutMenu().GetMenuState(32777, MF_BYCOMMAND) & MF_CHECKED);

    f.folder.Context().MonitorRun().RunningItem().state = 3;
    f.host.split = 0;
    Click(*f.bar, 32780);
    EXPECT_EQ(f.host.split, 0);
    EXPECT_EQ(f.bar->RefusalText(), "Can't do it because of the running project!");
    f.folder.Menus().choices = {0};
    Click(*f.bar, IDC_RIGHT_SCREENDV);
    std::vector<std::string> shown = LastMenu(f.folder);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "[ ] OneScreen (32771) disabled");
    EXPECT_EQ(shown[6], "[x] SixteenScreen (32777) disabled");

    f.host.online = false;  // offline, the project does not block the layout
    Click(*f.bar, 32780);
    EXPECT_EQ(f.host.split, 36);
}

TEST(RightToolBar, TheScaleCheckFollowsTheChoiceAndTheGrid)
{
    RightFixture f;
    Click(*f.bar, ID_SCALE_4_3);
    EXPECT_EQ(f.host.scaleCommand, ID_SCALE_4_3);
    f.host.scale = 0.75;
    f.folder.Menus().choices = {0};
    Click(*f.bar, IDC_RIGHT_SCREENDV);
    std::vector<std::string> shown = LastMenu(f.folder);
    EXPECT_EQ(shown[shown.size() - 3], "  [ ] 100% (34701)");
    EXPECT_EQ(shown[shown.size() - 2], "  [x] 4:3 (34702)");
    EXPECT_EQ(shown[shown.size() - 1], "  [ ] 16:9 (34703)");
}

TEST(RightToolBar, FullScreenStateButtonsAndOnlineRule)
{
    RightFixture f;
    f.bar->SetFullScreenState(1);
    EXPECT_EQ(f.bar->m_skinNormal.m_btnFullScreen.GetToolTipText(), "ExitFullScreen");
    EXPECT_TRUE(f.bar->LayoutMenu().GetMenuState(ID_SCREEN_FULL, MF_BYCOMMAND) & MF_CHECKED);
    f.bar->SetFullScreenState(0);
    EXPECT_EQ(f.bar->m_skinFull.m_btnFullScreen.GetToolTipText(), "FullScreen");
    Click(*f.bar, IDC_RIGHT_FULLSCREEN);
    Click(*f.bar, ID_SCREEN_FULL);
    EXPECT_EQ(f.host.fullScreenToggles, 2);

    f.host.online = false;
    f.bar->UpdateCommandUI();
    EXPECT_FALSE(f.bar->m_skinNormal.m_btnTreeList.IsWindowEnabled());
    EXPECT_TRUE(f.bar->m_skinNormal.m_btnScreenDv.IsWindowEnabled());
    f.host.online = true;
    f.bar->UpdateCommandUI();
    EXPECT_TRUE(f.bar->m_skinNormal.m_btnPtz.IsWindowEnabled());
    Click(*f.bar, IDC_RIGHT_PTZ);
    EXPECT_EQ(f.host.opened, std::vector<UINT>{IDC_RIGHT_PTZ});

    f.bar->ShowWindow(SW_SHOW);
    EXPECT_TRUE(qel::ui::SaveWindowImage(f.bar.get(), ScreenshotPath("client-right-bar")));
    f.bar->SetFullScreenMode(1);
    EXPECT_EQ(f.bar->m_nHeight, 420);
    EXPECT_TRUE(qel::ui::SaveWindowImage(f.bar.get(), ScreenshotPath("client-right-bar-full")));
    MSG enter;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    EXPECT_TRUE(f.bar->PreTranslateMessage(&enter));
}

TEST(RightToolBar, MaximisedTheFullScreenButtonMovesWithItsPlate)
{
    RightFixture f;
    // The main window moves the button down by the height gained; the stretched background moves
    // what lies below its stretch row by the same: the button must sit there, or its plate stays
    // behind as a blank button.
    EXPECT_GE(f.bar->m_rcFullScreen.top, f.bar->m_ptStretch.y);
    f.bar->MoveWindow(0, 0, f.bar->m_nWidth, 1040 - 40);
    f.bar->PlaceFullScreenButton(true, 1040, 40);
    RECT r{};
    f.bar->m_skinNormal.m_btnFullScreen.GetWindowRect(&r);
    f.bar->ScreenToClient(&r);
    EXPECT_EQ(r.top, f.bar->m_rcFullScreen.top + 1040 - f.bar->m_nHeight - 40);
    EXPECT_LE(r.bottom, 1040 - 40);
    f.bar->ShowWindow(SW_SHOW);
    EXPECT_TRUE(qel::ui::SaveWindowImage(f.bar.get(), ScreenshotPath("client-right-bar-maximised")));
}

TEST(RightToolBar, InFullScreenTheBarHidesWhenTheMouseLeavesIt)
{
    RightFixture f;
    f.main.ShowWindow(SW_SHOW);
    f.bar->MoveWindow(600, 200, 56, 420);
    f.bar->ShowWindow(SW_SHOW);
    f.bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    f.bar->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(f.bar->IsWindowVisible());  // normal mode: never hides itself
    f.bar->SetFullScreenMode(1);
    f.bar->MoveWindow(600, 200, 56, 420);
    f.bar->ShowWindow(SW_SHOW);
    f.bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(f.bar->m_nNotTracking, 0);
    f.bar->SendMessage(WM_MOUSELEAVE, 0, 0);  // the cursor is elsewhere
    EXPECT_FALSE(f.bar->IsWindowVisible());
    EXPECT_EQ(f.bar->m_nNotTracking, 1);
}

TEST(RightToolBar, PanelsPlaceBesideTheBar)
{
    PanelPlacement p;
    p.screenWidth = 1920;
    p.screenHeight = 1080;
    p.mainWidth = 1600;
    p.barWidth = 56;
    p.panelWidth = 300;
    p.panelHeight = 330;
    p.buttonTop = 900;  // the PTZ column would pass the bottom
    RECT a = PlacePanel(p, true);
    EXPECT_EQ(a.left, 1920 - 160 - 56 - 300);
    EXPECT_EQ(a.bottom, 1070);
    EXPECT_EQ(a.bottom - a.top, 370);
    RECT b = PlacePanel(p, false);
    EXPECT_EQ(b.top, (1080 - 330) / 2);
    EXPECT_EQ(b.bottom - b.top, 330);
    p.buttonTop = 100;
    EXPECT_EQ(PlacePanel(p, true).top, 100);
    p.mainWidth = 2000;  // wider than the screen: d stays negative, not halved
    EXPECT_EQ(PlacePanel(p, true).left, 1920 + 80 - 56 - 300);
}

// With the bar's place known, a panel ends at the bar's left edge wherever the main window stands
// (at the screen's left edge, centred, or past the screen's right edge), not where the bar would
// be if the main window were centred.
TEST(RightToolBar, PanelsEndAtTheBarWhereverTheMainWindowStands)
{
    PanelPlacement p;
    p.screenWidth = 1920;
    p.screenHeight = 1080;
    p.mainWidth = 1024;
    p.barWidth = 56;
    p.panelWidth = 280;
    p.panelHeight = 200;
    p.buttonTop = 274;
    for (int mainLeft : {0, 448, 1500}) {
        p.barLeft = mainLeft + p.mainWidth - p.barWidth;
        const RECT r = PlacePanel(p, true);
        EXPECT_EQ(r.right, *p.barLeft) << mainLeft;
        EXPECT_EQ(r.right - r.left, p.panelWidth) << mainLeft;
        EXPECT_EQ(r.top, 274) << mainLeft;
    }
}

// A panel beside the right tool bar never runs over the bottom tool bar (its information box):
// it ends above the bar's top, whichever way it is placed.
TEST(RightToolBar, PanelsEndAboveTheBottomToolBar)
{
    PanelPlacement p;
    p.screenWidth = 1920;
    p.screenHeight = 1080;
    p.mainWidth = 1920;
    p.barWidth = 56;
    p.panelWidth = 300;
    p.bottomLimit = 1080 - 92;
    for (int height : {330, 520}) {
        for (int top : {100, 600, 800}) {
            p.panelHeight = height;
            p.buttonTop = top;
            for (bool variantA : {true, false}) {
                const RECT r = PlacePanel(p, variantA);
                EXPECT_LE(r.bottom, p.bottomLimit) << height << " " << top << " " << variantA;
                EXPECT_GE(r.top, 0);
                EXPECT_GE(r.bottom - r.top, height);
            }
        }
    }
    p.bottomLimit = 0;  // no bottom bar (full screen): the screen's bottom is the limit
    p.panelHeight = 330;
    p.buttonTop = 800;
    EXPECT_EQ(PlacePanel(p, true).bottom, 1070);
}

// On a screen below another (its top at 1080), a panel that would pass the bottom tool bar is
// raised or centred within that screen, never onto the screen above.
TEST(RightToolBar, PanelsStayOnAScreenBelowAnother)
{
    PanelPlacement p;
    p.screenWidth = 1920;
    p.screenTop = 1080;
    p.screenHeight = 2160;
    p.mainWidth = 1920;
    p.barWidth = 56;
    p.barLeft = 1920 - 56;
    p.panelWidth = 630;
    p.bottomLimit = 2160 - 92;
    for (int height : {488, 1200}) {
        p.panelHeight = height;
        p.buttonTop = 1080 + 700;
        const RECT centred = PlacePanel(p, false);
        EXPECT_EQ(centred.top, std::max(1080, 1080 + (p.bottomLimit - 1080 - height) / 2)) << height;
        const RECT raised = PlacePanel(p, true);
        EXPECT_GE(raised.top, 1080) << height;
        EXPECT_LE(raised.bottom, p.bottomLimit) << height;
    }
}

// The main window lowered (restored from maximised to a smaller size), a panel beside its right
// tool bar that would pass the bottom tool bar is raised, grown or centred, but never over the
// title bar (topLimit, its lock, minimise and close buttons): it stops at the title bar's bottom,
// even when it then passes the bottom tool bar; the screen's bottom edge wins over both.
TEST(RightToolBar, PanelsNeverCoverTheTitleBar)
{
    const struct {
        const char* name;
        int title;  // the title bar's bottom (0: none)
        int floor;  // the bottom tool bar's top (0: none)
        int buttonTop, height;
        int placedA, placedB, grown;  // the tops: PlacePanel variant A, variant B, GrownPanelTop
    } cases[] = {
        // A main window of 739 pixels at the screen's top: the tall PTZ panel (630).
        {"lowered at the top, tall panel", 40, 669, 100, 630, 40, 40, 40},
        // At (840, 300), the e-map (488) centred between the title bar and the bottom tool bar.
        {"lowered and moved, e-map", 340, 969, 541, 488, 431, 410, 481},
        // Room for it under the title bar: raised as before.
        {"room under the title bar", 40, 988, 700, 330, 608, 349, 658},
        {"no title bar (full screen)", 0, 0, 900, 330, 700, 375, 750},
        // Near the screen's bottom: the screen wins, the panel stays on it.
        {"at the screen's bottom", 740, 0, 800, 630, 410, 450, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelPlacement p;
        p.screenWidth = 1920;
        p.screenHeight = 1080;
        p.mainWidth = 1024;
        p.barWidth = 56;
        p.barLeft = 1920 - 56;
        p.panelWidth = 165;
        p.panelHeight = c.height;
        p.buttonTop = c.buttonTop;
        p.bottomLimit = c.floor;
        p.topLimit = c.title;
        const RECT a = PlacePanel(p, true);
        const RECT b = PlacePanel(p, false);
        EXPECT_EQ(a.top, c.placedA);
        EXPECT_EQ(b.top, c.placedB);
        EXPECT_EQ(b.bottom - b.top, c.height);
        EXPECT_GE(a.bottom - a.top, c.height);
        EXPECT_EQ(GrownPanelTop(p), c.grown);
        for (int top : {a.top, b.top, GrownPanelTop(p)}) {
            EXPECT_GE(top, 0);
            EXPECT_LE(top + c.height, 1080);
        }
    }
}

TEST(BottomToolBar, IndicatorLevelsAndColoursAtTheThresholds)
{
    const struct {
        int load, level;
    } cpu[] = {{0, 0}, {29, 0}, {30, 1}, {59, 1}, {60, 2}, {100, 2}};
    for (const auto& c : cpu)
        EXPECT_EQ(CpuColorLevel(c.load), c.level) << c.load;
    const struct {
        int delay, value, level;
    } net[] = {{0, 99, 2}, {1, 10, 0}, {3, 30, 0}, {4, 40, 1}, {6, 60, 1}, {7, 70, 2}, {9, 90, 2}, {10, 99, 2}};
    for (const auto& n : net) {
        int value = 0, level = 0;
        NetworkIndicator(n.delay, &value, &level);
        EXPECT_EQ(value, n.value) << n.delay;
        EXPECT_EQ(level, n.level) << n.delay;
    }
    EXPECT_EQ(IndicatorColor(-1), RGB(0, 102, 0));
    EXPECT_EQ(IndicatorColor(0), RGB(0, 102, 0));
    EXPECT_EQ(IndicatorColor(1), RGB(255, 255, 0));
    EXPECT_EQ(IndicatorColor(2), RGB(255, 0, 0));
}

struct BottomFixture {
    ProgramFolder folder;
    RecordingMain main;
    RecordingHost host;
    std::unique_ptr<CBottomToolDlg> bar;
    int load = 0;
    int sampleResult = 0;
    BottomFixture()
    {
        host.main = &main;
        host.projects = {"Lobby", "Gate"};
        host.tasks = {"Night"};
        bar = std::make_unique<CBottomToolDlg>(host, folder.Context());
        bar->SetCpuSampler([this](int* out, int64_t*, int64_t*) {
            if (sampleResult >= 0)
                *out = load;
            return sampleResult;
        });
        EXPECT_TRUE(bar->Create(&main));
    }
};

TEST(BottomToolBar, IndicatorsFollowTheSamplesAndAFailedSampleKeepsTheLast)
{
    BottomFixture f;
    EXPECT_EQ(f.bar->m_nCpuLevel, -1);
    f.load = 45;
    f.host.networkLevel = 0;  // no measure yet
    f.bar->SampleIndicators();
    EXPECT_EQ(f.bar->m_nCpuLoad, 45);
    EXPECT_EQ(f.bar->m_nCpuLevel, 1);
    EXPECT_EQ(f.bar->m_nNetValue, 99);
    EXPECT_EQ(f.bar->m_nNetLevel, 2);
    f.sampleResult = -1;
    f.load = 80;
    f.host.networkLevel = 2;
    f.bar->SampleIndicators();
    EXPECT_EQ(f.bar->m_nCpuLoad, 45);
    EXPECT_EQ(f.bar->m_nNetValue, 20);
    EXPECT_EQ(f.bar->m_nNetLevel, 0);
    f.bar->ShowWindow(SW_SHOW);
    f.bar->InfoBox()->AddInfoText(1, "Device 10.0.0.7 online");
    f.bar->InfoBox()->AddAlarmText(2, "Alarm input 1 of Gate camera");
    f.bar->InfoBox()->Scroll();
    EXPECT_TRUE(qel::ui::SaveWindowImage(f.bar.get(), ScreenshotPath("client-bottom-bar")));
    f.bar->SetFullScreenMode(1);
    EXPECT_TRUE(qel::ui::SaveWindowImage(f.bar.get(), ScreenshotPath("client-bottom-bar-full")));
}

TEST(BottomToolBar, MaximisedThePowerButtonFollowsTheRightEdgeAndTheBoxGrows)
{
    BottomFixture f;
    // Maximised, the bar spans the main window left of the 56-pixel right tool bar.
    f.bar->MoveWindow(0, 0, 1400 - 56, 64);
    f.bar->PlaceForMainWindow(true, 1400, 56);
    RECT power{}, box{};
    f.bar->m_skinNormal.m_btnPower.GetWindowRect(&power);
    f.bar->ScreenToClient(&power);
    // The button moves with the stretched background, on its plate, inside the bar.
    EXPECT_EQ(power.left, 1400 - 56 - 968 + 916);
    EXPECT_EQ(power.top, 10);
    EXPECT_LE(power.right, 1400 - 56);
    f.bar->InfoBox()->GetWindowRect(&box);
    f.bar->ScreenToClient(&box);
    EXPECT_EQ(box.left, 686);
    EXPECT_EQ(box.right - box.left, 222 + 1400 - 56 - 968);
    EXPECT_LE(box.right, power.left) << "the growing box leaves the Power button alone";
    // The indicators and the talk buttons keep their places left of the growing box.
    const auto& normal = f.bar->m_layout[0];
    EXPECT_LT(normal.netX + 4 * normal.iconLength, box.left);
    for (CWnd* talk :
         {static_cast<CWnd*>(&f.bar->m_talk.m_btnContinue), static_cast<CWnd*>(&f.bar->m_talk.m_btnStop)}) {
        RECT r{};
        talk->GetWindowRect(&r);
        f.bar->ScreenToClient(&r);
        EXPECT_LE(r.right, box.left);
    }
    f.bar->PlaceForMainWindow(false, 1024, 56);
    f.bar->InfoBox()->GetWindowRect(&box);
    EXPECT_EQ(box.right - box.left, 222);
}

TEST(BottomToolBar, TheInformationBoxsFirstLetterLiesOnItsFieldAtEveryWidth)
{
    // The lines are written from the box's left edge and the background is stretched to the box's
    // width: whatever the box's edge is drawn with must not darken the columns of the first letter,
    // which the maximised window widens with the box.
    BottomFixture f;
    f.bar->MoveWindow(0, 0, 1400 - 56, 64);
    f.bar->ShowWindow(SW_SHOW);
    const QColor field(198, 206, 216);
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        f.bar->PlaceForMainWindow(maximised, maximised ? 1400 : 1024, 56);
        QWidget* box = f.bar->InfoBox()->GetWidget();
        const QImage picture = box->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QString::fromStdString(
            ScreenshotPath(maximised ? "client-info-box-maximised" : "client-info-box-normal"))));
        // The first letter's columns, over the rows the lines are written in (between the box's
        // top and bottom edges).
        for (int y = 2; y < picture.height() - 2; y += 3)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(picture.pixelColor(x, y).name().toStdString(), field.name().toStdString())
                    << "at " << x << "," << y << " of a box " << picture.width() << " wide";
    }
}

TEST(BottomToolBar, TheProcessorLoadComesFromTheSystem)
{
    ProgramFolder folder;
    RecordingHost host;
    RecordingMain main;
    host.main = &main;
    CBottomToolDlg bar(host, folder.Context());  // the real sampler
    ASSERT_TRUE(bar.Create(&main));
    bar.SampleIndicators();
    bar.SampleIndicators();
    EXPECT_GE(bar.m_nCpuLoad, 0);
    EXPECT_LE(bar.m_nCpuLoad, 100);
}

TEST(BottomToolBar, MonitorMenuStatesAndRunningAProjectFromIt)
{
    BottomFixture f;
    f.folder.Menus().choices = {0};
    Click(*f.bar, IDC_BOTTOM_MONITOR);
    const std::vector<std::string> stopped = {"[ ] Config (32786)", "[ ] Pause (32787) disabled", "-",
                                              "[ ] Lobby (34000)",  "[ ] Gate (34001)",           "-",
                                              "[ ] Night (34200)"};
    EXPECT_EQ(LastMenu(f.folder), stopped);

    f.folder.Menus().choices = {34001};
    Click(*f.bar, IDC_BOTTOM_MONITOR);
    qel::ui::ProcessPendingMessages(20);
    const RunningMonitorItem& running = f.folder.Context().MonitorRun().RunningItem();
    EXPECT_EQ(running.state, 3);
    EXPECT_EQ(running.name, "Gate");
    EXPECT_EQ(f.host.started, std::vector<std::string>{"project:Gate"});
    EXPECT_EQ(f.host.exitFlag, "0");
    EXPECT_EQ(qel::profile::ReadString(f.folder.Settings(), "LastStatus", "MonitorTask"), "Gate");
    EXPECT_EQ(qel::profile::ReadString(f.folder.Settings(), "LastStatus", "IsMonitorProj"), "1");

    Click(*f.bar, ID_MONITOR_PAUSE);
    EXPECT_EQ(running.state, 2);
    f.folder.Menus().choices = {0};
    Click(*f.bar, IDC_BOTTOM_MONITOR);
    std::vector<std::string> paused = LastMenu(f.folder);
    EXPECT_EQ(paused[1], "[ ] Resume (32787)");
    EXPECT_EQ(paused[4], "[x] Gate (34001)");
    Click(*f.bar, ID_MONITOR_PAUSE);
    EXPECT_EQ(running.state, 3);

    // Choosing the checked project stops it.
    f.folder.Menus().choices = {34001};
    Click(*f.bar, IDC_BOTTOM_MONITOR);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(running.state, 1);
    EXPECT_EQ(f.host.exitFlag, "1");
    EXPECT_EQ(qel::profile::ReadString(f.folder.Settings(), "LastStatus", "MonitorTask"), "");
    f.folder.Menus().choices = {0};
    Click(*f.bar, IDC_BOTTOM_MONITOR);
    EXPECT_EQ(LastMenu(f.folder)[1], "[ ] Pause (32787) disabled");

    // An open task editor refuses to run anything.
    f.folder.Context().MonitorRun().SetTaskEditorOpen(1);
    Click(*f.bar, 34200);
    ASSERT_FALSE(f.folder.Boxes().questions.empty());
    EXPECT_EQ(f.folder.Boxes().questions.back().text, "Task edit dialog be opend now. the task Can't be run!");
    EXPECT_EQ(running.state, 1);
}

TEST(BottomToolBar, OthersMenuLanguageAndExit)
{
    BottomFixture f;
    f.host.online = false;
    f.folder.Menus().choices = {0};
    Click(*f.bar, IDC_BOTTOM_OTHERS);
    // "Serial Port Settings" stays in the menu: it is the only way to the serial keyboard's settings.
    const std::vector<std::string> offline = {"Language >",
                                              "  [x] English (34400)",
                                              "[ ] Local Set (32783) disabled",
                                              "[ ] Serial Port Settings (32824) disabled",
                                              "[ ] Change Password (32784) disabled",
                                              "-",
                                              "[ ] Exit (32785)"};
    EXPECT_EQ(LastMenu(f.folder), offline);

    // Choosing the language in use changes nothing.
    Click(*f.bar, ID_LANGUAGE_FIRST);
    EXPECT_TRUE(f.folder.Boxes().questions.empty());
    Click(*f.bar, ID_OTHERS_EXIT);
    EXPECT_TRUE(Has(f.main.messages, WM_CLOSE));
}

TEST(BottomToolBar, TheOthersMenuRunsTheSettingsSheetAndThePasswordChange)
{
    BottomFixture f;
    std::vector<std::string> shown;
    int polls = 0;
    std::function<void()> close = [&] {
        CWnd* top = CWnd::FromWidget(QApplication::activeModalWidget());
        if (auto* sheet = dynamic_cast<CLocalSetDlgNew*>(top)) {
            shown.push_back("sheet:" + std::to_string(sheet->Pages().size()));
            sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STEP_CANCEL, BN_CLICKED), 0);
        } else if (auto* password = dynamic_cast<CModifyPasswordDlg*>(top)) {
            shown.push_back("password");
            password->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else if (++polls < 6000) {
            QTimer::singleShot(10, close);
        }
    };
    QTimer::singleShot(10, close);
    Click(*f.bar, ID_OTHERS_LOCALSET);
    polls = 0;
    QTimer::singleShot(10, close);
    Click(*f.bar, ID_OTHERS_PASSWORD);
    EXPECT_EQ(shown, (std::vector<std::string>{"sheet:7", "password"}));
    // The serial port settings run what the serial keyboard's wiring set.
    int serialSettings = 0;
    Click(*f.bar, ID_OTHERS_SERIAL);
    f.bar->runSerialSettings = [&] { ++serialSettings; };
    Click(*f.bar, ID_OTHERS_SERIAL);
    EXPECT_EQ(serialSettings, 1);
}

TEST(BottomToolBar, ASecondLanguageIsWrittenAndTheRestartAsked)
{
    ProgramFolder probe;
    probe.Dir().Write("Language/Deutsch.ini", "[Info]\nAuthor=Team\n[String]\n");
    // The bar's language reads the folder with the second language installed.
    OwnedClientContext context;
    CInitLanguage& language = context.Language();
    ASSERT_EQ(language.Init(probe.Root()), 1);
    ASSERT_TRUE(language.SelectFromConfig());
    RecordingMain main;
    RecordingHost host;
    host.main = &main;
    CBottomToolDlg bar(host, context);
    ASSERT_TRUE(bar.Create(&main));
    const int other = language.GetLanguageIndex() == 0 ? 1 : 0;
    probe.Boxes().answers = {IDNO};
    Click(bar, ID_LANGUAGE_FIRST + static_cast<UINT>(other));
    ASSERT_EQ(probe.Boxes().questions.size(), 1u);
    EXPECT_EQ(probe.Boxes().questions[0].text,
              "The change will be effective after restarting the client! Would you like to restart it now?");
    EXPECT_EQ(probe.Boxes().questions[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(qel::profile::ReadString(probe.Settings(), "Interface", "Language"), language.GetLanguageNameAt(other));
    EXPECT_FALSE(Has(main.messages, WM_RESTART_CLIENT));
    const int inUse = language.GetLanguageIndex();
    EXPECT_TRUE(bar.LanguageMenu().GetMenuState(static_cast<UINT>(inUse), MF_BYPOSITION) & MF_CHECKED);
    probe.Boxes().answers = {IDYES};
    Click(bar, ID_LANGUAGE_FIRST + static_cast<UINT>(other));
    EXPECT_TRUE(Has(main.messages, WM_RESTART_CLIENT));
}

TEST(BottomToolBar, TalkButtonsFollowTheAnswersAndTheOperator)
{
    BottomFixture f;
    CTalkControlBmp& talk = f.bar->m_talk;
    f.main.ShowWindow(SW_SHOW);
    f.bar->ShowWindow(SW_SHOW);
    EXPECT_FALSE(talk.m_btnPause.IsWindowVisible());
    LOGIC_COMMAND command{}, answer{};
    command.id = 2102;
    answer.result = 1;  // a failed start shows nothing
    EXPECT_EQ(f.bar->OnTalkAnswer(command, answer), 0);
    EXPECT_FALSE(talk.m_btnStop.IsWindowVisible());
    answer.result = 0;
    f.bar->OnTalkAnswer(command, answer);
    EXPECT_TRUE(talk.m_btnPause.IsWindowVisible());
    EXPECT_TRUE(talk.m_btnStop.IsWindowVisible());
    EXPECT_FALSE(talk.m_btnContinue.IsWindowVisible());
    command.id = 2105;
    f.bar->OnTalkAnswer(command, answer);
    EXPECT_FALSE(talk.m_btnPause.IsWindowVisible());
    EXPECT_FALSE(talk.m_btnStop.IsWindowVisible());

    // The talk window asks before it takes over a running talk.
    f.host.talking = "camera-7";
    f.folder.Boxes().answers = {IDYES};
    f.folder.Menus().choices = {ID_FURTHER_AUDIO_TALK};
    Click(*f.bar, IDC_BOTTOM_TIMERECORD);
    ASSERT_EQ(f.folder.Boxes().questions.size(), 1u);
    EXPECT_EQ(f.folder.Boxes().questions[0].text, "Device is Talking,Close it?");
    EXPECT_EQ(f.host.talkStops, 1);
    EXPECT_EQ(f.host.opened, std::vector<UINT>{ID_FURTHER_AUDIO_TALK});
}

}  // namespace

namespace {

TEST(ClientBarHost, TheBarsReadTheCurrentDataStore)
{
    ProgramFolder folder;
    CClientBarHost host;
    host.SetContext(&folder.Context());
    EXPECT_FALSE(host.IsOnline());  // no logic module yet
    EXPECT_EQ(host.NetworkLevel(), 0);
    CLogicMdl* logic = folder.Context().LogicModules().AddLogicModule(0);
    ASSERT_NE(logic, nullptr);
    CDataCenter* store = logic->GetDataCenter();
    store->SetCmsOnline(1);
    store->SetNetQuality(5);
    ASSERT_EQ(store->ParseMonitorScheme("<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"Night\" "
                                        "windows=\"1\"><Window wndNO=\"1\"/></Task></Tasks><Projects><Project "
                                        "name=\"Lobby\"/></Projects></MonitorScheme>"),
              0);
    EXPECT_TRUE(host.IsOnline());
    EXPECT_EQ(host.NetworkLevel(), 5);
    EXPECT_EQ(host.MonitorProjects(), std::vector<std::string>{"Lobby"});
    EXPECT_EQ(host.MonitorTasks(), std::vector<std::string>{"Night"});
    EXPECT_TRUE(host.FindMonitorItem("Lobby", true));
    EXPECT_FALSE(host.FindMonitorItem("Lobby", false));

    RecordingMain main;
    host.SetMainWindow(&main);
    CBottomToolDlg bar(host, folder.Context());
    ASSERT_TRUE(bar.Create(&main));
    bar.SampleIndicators();
    EXPECT_EQ(bar.m_nNetValue, 50);
    EXPECT_EQ(bar.m_nNetLevel, 1);
    int split = 0;
    host.setSplit = [&](int windows) { split = windows; };
    CRightToolDlg right(host, folder.Context());
    ASSERT_TRUE(right.Create(&main));
    right.SendMessage(WM_COMMAND, MAKEWPARAM(32772, BN_CLICKED), 0);
    EXPECT_EQ(split, 4);

    // The lock screen accepts the password the host keeps, and a changed one after the change.
    host.SetLoginPassword("first");
    host.KeyboardLock().lockRequest = 1;
    CLockDlg lock(host, host.LoginPassword(), folder.Context());
    ASSERT_TRUE(lock.Create(IDD_LOCK, nullptr));
    host.SetLoginPassword("second");
    lock.PasswordEdit().SetWindowText("first");
    lock.OnOK();
    EXPECT_EQ(host.KeyboardLock().lockRequest, 1);
    lock.PasswordEdit().SetWindowText("second");
    lock.OnOK();
    EXPECT_EQ(host.KeyboardLock().lockRequest, 0);
}

}  // namespace
