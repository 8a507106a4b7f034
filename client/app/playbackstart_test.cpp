// The start option "-op Playback -cam ID": the whole program in this process, logged in to the
// simulated platform (a child process on 127.0.0.1) by the auto-login, opens the playback window as
// the bottom tool bar's Playback button does, with the camera selected in the record search's tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/test/temp_dir.h"
#include "client/app/programhometestsupport.h"
#include "client/app/programplatformfixture.h"
#include "client/app/qelclientapp.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackrecsearchdlg.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "platform/ui/cwnd.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr int32_t kStartMs = 60000;
// Polls of 50 ms: a generous bound for the window to come after the main window.
constexpr int kPolls = 1200;
const char* const kPassword = "playbackpw";

struct Seen {
    bool mainWindow = false;
    bool playbackShown = false;
    std::string selected;  // the text of the record search tree's selected item
    std::string expected;  // the camera's title in the data store
};

class PlaybackStartOption : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::app::testing::UseProgramHome(home_.path());
        qel::app::testing::WriteProgramSettings(home_.path());
        const int port = qel::app::testing::StartProgramPlatform(
            sim_, QEL_SIMPLATFORM_PATH, kPassword,
            {"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "3", "--no-devices", "--dms", "0"},
            kStartMs);
        ASSERT_NE(port, 0);
        port_ = std::to_string(port);
    }

    // Runs the program with the start option for `camera` until the record search selects an item
    // (or the bound passes), then closes it.
    Seen Run(const std::string& camera)
    {
        Seen seen;
        qel::toolkit::SetMessageBoxHandler([](const std::string& text, const std::string&, UINT) {
            std::printf("box: %s\n", text.c_str());
            return IDYES;
        });
        CQelClientApp app({"-autologin", "-i", "127.0.0.1", "-p", port_, "-u", "admin", "-w", kPassword, "-nocheck",
                           "-op", "Playback", "-cam", camera});
        QTimer poll;
        int polls = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (app.m_pMainDlg == nullptr || app.m_pMainDlg->GetSafeHwnd() == 0)
                return;
            seen.mainWindow = true;
            CPlaybackDlg* playback = qel::app::testing::FindProgramWindow<CPlaybackDlg>();
            CPlaybackRecSearchDlg* search = qel::app::testing::FindProgramWindow<CPlaybackRecSearchDlg>();
            HTREEITEM item = search != nullptr ? search->Tree().GetSelectedItem() : nullptr;
            if (item == nullptr && ++polls < kPolls)
                return;
            poll.stop();
            seen.playbackShown = playback != nullptr && playback->IsWindowVisible();
            if (item != nullptr)
                seen.selected = search->Tree().GetItemText(item);
            CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
            CHANNEL_INFO channel{};
            if (logic != nullptr && logic->GetDataCenter()->GetChannelInfo(camera.c_str(), &channel) == 0 &&
                channel.node != nullptr)
                seen.expected = channel.node->title.c_str();
            app.m_pMainDlg->PostMessage(WM_CLOSE);
        });
        poll.start(50);
        app.Run();
        poll.stop();
        qel::toolkit::SetMessageBoxHandler(nullptr);
        return seen;
    }

    TempDir home_;
    ChildProcess sim_;
    std::string port_;
};

TEST_F(PlaybackStartOption, OpensThePlaybackWindowWithTheCameraSelected)
{
    // The second device's third camera: not an item the tree would select by itself.
    const Seen seen = Run("ch1_2_3");
    EXPECT_TRUE(seen.mainWindow);
    EXPECT_TRUE(seen.playbackShown);
    EXPECT_FALSE(seen.expected.empty());
    EXPECT_EQ(seen.selected, seen.expected);
}

}  // namespace
