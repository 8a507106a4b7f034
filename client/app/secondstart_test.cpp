// A second start of the same user, in this process: another client holds the lock file, and the
// start ends at its single-instance step with the interface set's skinned box, which says so, names
// the lock file and how to run a second client beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <memory>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "client/app/programhometestsupport.h"
#include "client/app/programplatformfixture.h"
#include "client/app/qelclientapp.h"
#include "platform/ui/hosts.h"
#include "platform/win/singleinstance.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

namespace {

struct StartBox {
    std::string text;
    std::string caption;
    UINT style;
};

TEST(SecondStart, TheSkinnedBoxNamesTheLockFileAndHowToRunBoth)
{
    TempDir home;
    qel::app::testing::UseProgramHome(home.path());
    qel::app::testing::WriteProgramSettings(home.path());
    qel::CSingleInstanceLock running("QelClient");
    ASSERT_TRUE(running.Acquire());
    ASSERT_EQ(running.LockPath(), home.path() + "/run/QelClient.lock");

    // The system's plain box and the skinned one are both heard; the skinned one is pictured as
    // it stands when the program shows it.
    auto plain = std::make_shared<qel::ui::ScriptedMessageBoxHost>();
    qel::ui::Hosts::Set(plain);
    std::vector<StartBox> boxes;
    qel::toolkit::SetMessageBoxHandler([&boxes](const std::string& text, const std::string& caption, UINT style) {
        boxes.push_back({text, caption, style});
        CMessageDlg box;
        box.m_text = text;
        box.m_caption = caption;
        box.m_style = style;
        if (box.Create(IDD_MESSAGE_BOX, nullptr)) {
            box.ShowWindow(SW_SHOW);
            qel::ui::ProcessPendingMessages(20);
            QDir().mkpath(QEL_SCREENSHOT_DIR);
            EXPECT_TRUE(qel::ui::SaveWindowImage(&box, std::string(QEL_SCREENSHOT_DIR) + "/client-second-start.png"));
            box.DestroyWindow();
        }
        return IDOK;
    });
    CQelClientApp app({"-autologin", "-i", "127.0.0.1", "-p", "1", "-u", "admin", "-w", "unused"});
    app.Run();
    qel::toolkit::SetMessageBoxHandler(nullptr);
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMessageBoxHost>());

    EXPECT_TRUE(plain->questions.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Client is running!\n\nAnother QelClient of this user holds the lock file " +
                                 running.LockPath() +
                                 "; close that one first, or start this one with -nocheck to run both.");
    EXPECT_EQ(boxes[0].caption, "System Prompt");
    EXPECT_EQ(boxes[0].style & 0xF0u, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(app.m_pMainDlg, nullptr);
}

}  // namespace
