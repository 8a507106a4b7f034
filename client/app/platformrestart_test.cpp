// The whole program in this process while the simulated platform (a child process on 127.0.0.1)
// is killed and started again on the same port: the device panel's trees and the open talk
// window's device tree are emptied when the CMS connection goes, and after the relogin show the
// organisation the data store holds again, as they did before.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "client/app/programhometestsupport.h"
#include "client/app/programplatformfixture.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/clientbarhost.h"
#include "client/devtree/audiotalkdlg.h"
#include "client/devtree/devictreedlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr int32_t kWaitMs = 90000;  // a reconnect is tried every 5 s
const char* const kPassword = "restartpw";
// The demo's organisation: two groups that share two departments.
const std::vector<std::string> kSite = {"--groups",   "2", "--departments",   "2", "--devices", "3",
                                        "--channels", "2", "--alarm-outputs", "1", "--dms",     "0"};

// Every item of a tree, depth first, as "depth text" lines.
std::vector<std::string> Items(const CTreeCtrl& tree)
{
    std::vector<std::string> out;
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM first, int depth) {
        for (HTREEITEM item = first; item != nullptr; item = tree.GetNextSiblingItem(item)) {
            out.push_back(std::to_string(depth) + " " + tree.GetItemText(item));
            walk(tree.GetChildItem(item), depth + 1);
        }
    };
    walk(tree.GetRootItem(), 0);
    return out;
}

class PlatformRestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::app::testing::UseProgramHome(home_.path());
        std::ofstream(home_.path() + "/Qel_Config.ini")
            << "[Interface]\nLanguage=English\nSolution=Default\n[TimeOutSet]\nLogin_Process=8000\n";
        port_ = qel::app::testing::StartProgramPlatform(sim_, QEL_SIMPLATFORM_PATH, kPassword, kSite, kWaitMs);
        ASSERT_NE(port_, 0);
    }

    // Runs the program logged in; once its main window is there, script runs on its UI thread.
    // Every box is answered yes.
    void RunProgram(const std::function<void(CQelClientDlg& main)>& script)
    {
        qel::toolkit::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) { return IDYES; });
        mainWindowCame_ = qel::app::testing::RunLoggedInProgram(port_, kPassword, script);
        qel::toolkit::SetMessageBoxHandler(nullptr);
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return qel::app::testing::PumpReadingPlatform(sim_, done, kWaitMs);
    }

    TempDir home_;
    ChildProcess sim_;
    int port_ = 0;
    bool mainWindowCame_ = false;
};

TEST_F(PlatformRestartTest, TheTreesShowTheOrganisationAgainAfterThePlatformIsKilledAndStartedAgain)
{
    std::vector<std::string> organisation, alarmOutputs, talkDevices;
    bool emptied = false, back = false;
    std::vector<std::string> organisationAfter, alarmOutputsAfter, talkDevicesAfter;
    RunProgram([&](CQelClientDlg& main) {
        auto* panel = qel::app::testing::FindProgramWindow<CDevicTreeDlg>();
        ASSERT_NE(panel, nullptr);
        // Every device of the organisation in the panel.
        ASSERT_TRUE(PumpUntil([&] {
            int devices = 0;
            CDataCenter* store = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
            store->ForEachDevice([&](const DEVICE_INFO&) { ++devices; });
            return devices == 12 && panel->OrganizationTree().FindDeviceItem("dev2_6") != nullptr;
        }));
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        EXPECT_TRUE(qel::ui::SaveWindowImage(panel, std::string(QEL_SCREENSHOT_DIR) + "/devtree-before-restart.png"));
        organisation = Items(panel->OrganizationTree());
        alarmOutputs = Items(panel->AlarmOutTree());
        ClientBarHost().OpenFeatureWindow(ID_FURTHER_AUDIO_TALK);
        auto* talk = dynamic_cast<CAudioTalkDlg*>(main.Receiver(EventReceiver::TalkWindow));
        ASSERT_NE(talk, nullptr);
        talkDevices = Items(talk->DeviceTree());

        // The platform dies at once, as under kill -9, and comes back on the same port.
        ASSERT_EQ(::kill(sim_.Pid(), SIGKILL), 0);
        emptied = PumpUntil([&] {
            return panel->OrganizationTree().GetRootItem() == nullptr && talk->DeviceTree().GetRootItem() == nullptr;
        });
        sim_.Stop();
        ASSERT_EQ(qel::app::testing::StartProgramPlatform(sim_, QEL_SIMPLATFORM_PATH, kPassword, kSite, kWaitMs, port_),
                  port_);
        back = PumpUntil([&] {
            return Items(panel->OrganizationTree()) == organisation && Items(talk->DeviceTree()) == talkDevices;
        });
        EXPECT_TRUE(qel::ui::SaveWindowImage(panel, std::string(QEL_SCREENSHOT_DIR) + "/devtree-after-relogin.png"));
        organisationAfter = Items(panel->OrganizationTree());
        alarmOutputsAfter = Items(panel->AlarmOutTree());
        talkDevicesAfter = Items(talk->DeviceTree());
    });
    ASSERT_TRUE(mainWindowCame_);
    ASSERT_GT(organisation.size(), 12u);
    EXPECT_EQ(organisation.front(), "0 Department 1");
    EXPECT_FALSE(alarmOutputs.empty());
    EXPECT_FALSE(talkDevices.empty());
    EXPECT_TRUE(emptied) << "the connection's loss empties the trees";
    EXPECT_TRUE(back);
    EXPECT_EQ(organisationAfter, organisation);
    EXPECT_EQ(alarmOutputsAfter, alarmOutputs);
    EXPECT_EQ(talkDevicesAfter, talkDevices);
}

}  // namespace
