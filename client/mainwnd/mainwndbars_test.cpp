// The bars in the main window: made from the interface set's skins, laid out by the main window,
// and the hooks the main window calls for them and for the lock screen.
#include "client/mainwnd/mainwndbars.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "client/bars/bottomtoolbar.h"
#include "client/bars/lockdlg.h"
#include "client/bars/righttoolbar.h"
#include "client/bars/titlebar.h"
#include "client/mainwnd/mainwndtesting.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/bartestsupport.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::ScreenshotPath;

RECT ChildRect(const CQelClientDlg& main, const CWnd* panel)
{
    RECT r{};
    panel->GetWindowRect(&r);
    main.ScreenToClient(&r);
    return r;
}

TEST(MainWindowBars, TheMainWindowShowsTheBarsOfTheInterfaceSet)
{
    ProgramFolder folder;
    CQelClientDlg main{qel::mainwnd::testing::ProgramLikeContext()};
    main.m_strPassword = "Secret7";
    ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG));
    ASSERT_NE(dynamic_cast<CTitleBarDlg*>(main.TitleBar()), nullptr);
    ASSERT_NE(dynamic_cast<CLeftBarDlg*>(main.LeftBar()), nullptr);
    ASSERT_NE(dynamic_cast<CRightToolDlg*>(main.RightTool()), nullptr);
    ASSERT_NE(dynamic_cast<CBottomToolDlg*>(main.BottomTool()), nullptr);
    RECT client{};
    main.GetClientRect(&client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 40 + 700);
    EXPECT_EQ(ChildRect(main, main.RightTool()).left, 1024 - 56);
    EXPECT_EQ(ChildRect(main, main.BottomTool()).top, 740 - 64);
    // The login password is kept as a digest only.
    EXPECT_TRUE(main.m_strPassword.empty());
    EXPECT_TRUE(ClientBarHost().LoginPassword().IsSet());
    EXPECT_EQ(ClientBarHost().MainWindow(), &main);
    main.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(30);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&main, ScreenshotPath("client-main-window-bars")));

    // The lock button brings up the lock screen, titled for a lock, until the right password.
    std::vector<std::string> titles;
    int polls = 0;
    std::function<void()> unlock = [&] {
        auto* dlg = dynamic_cast<CLockDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (dlg == nullptr) {
            if (++polls < 6000)
                QTimer::singleShot(10, unlock);
            return;
        }
        titles.push_back(dlg->TitleLabel().GetText());
        dlg->PasswordEdit().SetWindowText("Secret7");
        dlg->OnOK();
    };
    QTimer::singleShot(10, unlock);
    auto* title = dynamic_cast<CTitleBarDlg*>(main.TitleBar());
    title->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TITLE_LOCK, BN_CLICKED), 0);
    qel::ui::ProcessPendingMessages(200);
    EXPECT_EQ(titles, std::vector<std::string>{"Screen Locked"});
    EXPECT_EQ(ClientBarHost().KeyboardLock().lockRequest, 0);
    EXPECT_EQ(ClientBarHost().KeyboardLock().keyState, KeyboardLockState::kNormal);

    // Full screen switches both tool bars to their full-screen skins.
    main.Hooks().setBarsFullScreen(true);
    EXPECT_EQ(dynamic_cast<CRightToolDlg*>(main.RightTool())->m_nFullScreen, 1);
    EXPECT_EQ(dynamic_cast<CBottomToolDlg*>(main.BottomTool())->m_nFullScreen, 1);
    main.Hooks().setBarsFullScreen(false);
    EXPECT_EQ(dynamic_cast<CBottomToolDlg*>(main.BottomTool())->m_nFullScreen, 0);
    main.DestroyWindow();
}

TEST(MainWindowBars, EachFeatureCommandRunsTheOpenerItsWindowRegistered)
{
    std::vector<std::string> opened;
    RegisterFeatureWindow(ID_FURTHER_PICTURE_QUERY, [&] { opened.push_back("pictures"); });
    RegisterFeatureWindow(IDC_RIGHT_PTZ, [&] { opened.push_back("ptz"); });
    IBarHost& host = ClientBarHost();
    host.OpenFeatureWindow(IDC_RIGHT_PTZ);
    host.OpenFeatureWindow(ID_FURTHER_PICTURE_QUERY);
    host.OpenFeatureWindow(IDC_RIGHT_TREELIST);  // no opener: nothing
    EXPECT_EQ(opened, (std::vector<std::string>{"ptz", "pictures"}));

    // An opener that forgets itself while it runs is not cut short, and is gone afterwards.
    RegisterFeatureWindow(IDC_RIGHT_PTZ, [&] {
        RegisterFeatureWindow(IDC_RIGHT_PTZ, nullptr);
        opened.push_back("ptz once");
    });
    host.OpenFeatureWindow(IDC_RIGHT_PTZ);
    host.OpenFeatureWindow(IDC_RIGHT_PTZ);
    EXPECT_EQ(opened.back(), "ptz once");
    EXPECT_EQ(opened.size(), 3u);
    RegisterFeatureWindow(ID_FURTHER_PICTURE_QUERY, nullptr);
    host.OpenFeatureWindow(ID_FURTHER_PICTURE_QUERY);
    EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
