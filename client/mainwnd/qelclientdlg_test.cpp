// The main window: its panels and their layout, the commands it submits and the events it takes.
#include "client/mainwnd/qelclientdlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "client/shell/clientconfig.h"
#include "client/shell/uidepfun.h"
#include "platform/ui/hosts.h"

namespace {

RECT ChildRect(const CQelClientDlg& main, const CWnd* panel)
{
    RECT r{};
    panel->GetWindowRect(&r);
    main.ScreenToClient(&r);
    return r;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG)); }
    void TearDown() override
    {
        if (main.GetSafeHwnd() != 0)
            main.DestroyWindow();
    }
    CQelClientDlg main;
};

TEST_F(MainWindowTest, PanelsAreLaidOutAroundTheVideoGridAndTheWindowTakesTheBarsSize)
{
    EXPECT_EQ(CQelClientDlg::MainWindow(), &main);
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
    EXPECT_EQ(grid.left, 8);
    EXPECT_EQ(grid.top, 70);
    EXPECT_EQ(grid.right, 1024 - 224);
    EXPECT_EQ(grid.bottom, 739 - 120);

    main.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_TRUE(main.VideoDisplay()->IsWindowVisible());
    EXPECT_FALSE(main.AllInfo()->IsWindowVisible());
    EXPECT_FALSE(main.AlarmVideo()->IsWindowVisible());
    EXPECT_FALSE(main.FaceList()->IsWindowVisible());
    QDir().mkpath(QStringLiteral(QEL_MAINWND_SCREENSHOT_DIR));
    const std::string path = std::string(QEL_MAINWND_SCREENSHOT_DIR) + "/main-window.png";
    ASSERT_TRUE(qel::ui::SaveWindowImage(&main, path));
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
}

TEST_F(MainWindowTest, SendCommandNumbersAndKeepsRequestsButNotNotifications)
{
    CClientConfig* config = CClientConfig::GetInstance();
    LOGIC_COMMAND request{};
    request.id = LOT_Cms_DeviceStatus;
    request.kind = LK_REQUEST;
    EXPECT_EQ(CUIDepFun::GetInstance()->SendCommand(request), 0);
    EXPECT_NE(request.seq, 0);
    LOGIC_COMMAND kept{};
    ASSERT_EQ(config->TakeRequest(request.seq, kept), 0);
    EXPECT_EQ(kept.id, LOT_Cms_DeviceStatus);

    LOGIC_COMMAND notice{};
    notice.id = LOT_Cms_Logout;
    notice.kind = LK_NOTIFY;
    notice.seq = 777777;
    EXPECT_EQ(main.SendCommand(notice), 0);
    EXPECT_NE(config->TakeRequest(777777, kept), 0);
}

TEST_F(MainWindowTest, AnEventIsTakenOnceAndAnAnswerWithoutItsRequestIsRefused)
{
    CClientConfig* config = CClientConfig::GetInstance();
    LOGIC_COMMAND event{};
    event.id = LOT_Ui_MapChanged;
    event.kind = LK_NOTIFY;
    const int key = config->StoreEvent(event);
    EXPECT_EQ(main.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0), 0);
    EXPECT_EQ(main.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0), 1);

    LOGIC_COMMAND answer{};
    answer.id = LOT_Live_CloseWindow;
    answer.kind = LK_RESPONSE;
    answer.seq = 888888;
    EXPECT_EQ(main.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(config->StoreEvent(answer)), 0), 1);
}

}  // namespace
