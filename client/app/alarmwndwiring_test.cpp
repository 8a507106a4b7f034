// The alarm windows in the main window: an alarm video event the main window takes from the logic
// callback's store reaches the alarm video window, which opens the linked camera and comes
// forward; shut-down empties it; the sound panel stops a looping alarm sound.
#include "client/app/alarmwndwiring.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/programcontext.h"
#include "client/app/wiringtestsetup.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/alarmrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/hosts.h"

namespace {

class AlarmWindowWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramState().logicModules.AddLogicModule(0);
        store_ = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
        store_->WithAlarmDocuments(
            [](const CDataCenter::AlarmDocuments& documents) { documents.global.playSoundLoop = 0; });
        qel::app::testing::AddGate(*store_);
        sound_ = std::make_shared<qel::ui::ScriptedSoundPlayer>();
        qel::ui::Hosts::Set(sound_);
        wiring_ = std::make_unique<CAlarmWndWiring>(main_, nullptr);
        wiring_->Start();
        ASSERT_TRUE(main_.Create(IDD_QELCLIENT_DIALOG));
    }
    void TearDown() override
    {
        main_.DestroyWindow();
        wiring_.reset();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
    }

    LRESULT Deliver(const LOGIC_COMMAND& record)
    {
        const int key = ProgramState().logicCopies.StoreEvent(record);
        return main_.SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
    }

    static LOGIC_COMMAND GateAlarmVideo() { return qel::app::testing::GateAlarmVideo(); }
    // An alarm record with a looping sound and nothing shown.
    LOGIC_COMMAND LoopingSoundAlarm()
    {
        store_->WithAlarmDocuments(
            [](const CDataCenter::AlarmDocuments& documents) { documents.global.playSoundLoop = 1; });
        LOGIC_COMMAND alarm{};
        alarm.id = UEV_AlarmRecord;
        alarm.kind = LK_NOTIFY;
        records::AlarmEvent{.flags = 1 << 16, .soundPath = "/sounds/alarm.wav"}.Write(alarm);  // sound only
        return alarm;
    }

    CQelClientDlg main_{ProgramContext()};
    CDataCenter* store_ = nullptr;
    std::unique_ptr<CAlarmWndWiring> wiring_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
};

TEST_F(AlarmWindowWiringTest, AnAlarmVideoEventOpensTheLinkedCameraInTheAlarmWindow)
{
    CAlarmVideoDlg* window = wiring_->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(main_.AlarmVideo(), window);
    EXPECT_EQ(main_.Receiver(EventReceiver::AlarmVideo), window);
    EXPECT_FALSE(window->IsWindowVisible());

    main_.ShowWindow(SW_SHOW);
    EXPECT_EQ(Deliver(GateAlarmVideo()), 0);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->Record(0).cameraId, "gate$0");
    EXPECT_EQ(ProgramState().alarmVideos.Count(), 0u);

    // Shut-down empties the window.
    ASSERT_TRUE(main_.Hooks().stopAlarmVideo);
    main_.Hooks().stopAlarmVideo();
    EXPECT_EQ(window->Record(0).busy, 0);
}

TEST_F(AlarmWindowWiringTest, TheSoundPanelStopsALoopingAlarmSound)
{
    const LOGIC_COMMAND alarm = LoopingSoundAlarm();
    main_.ShowWindow(SW_SHOW);
    EXPECT_EQ(Deliver(alarm), 0);
    ASSERT_TRUE(sound_->looping);
    EXPECT_EQ(main_.SoundCtrl(), wiring_->SoundPanel());
    EXPECT_TRUE(main_.SoundCtrl()->IsWindowVisible());
    main_.SoundCtrl()->SendMessage(WM_COMMAND, IDC_SOUND_CLOSE, 0);
    EXPECT_TRUE(sound_->playing.empty());
    EXPECT_FALSE(main_.LoopSoundPlaying());
    EXPECT_FALSE(main_.SoundCtrl()->IsWindowVisible());
    // The next looping alarm shows it again.
    EXPECT_EQ(Deliver(alarm), 0);
    EXPECT_TRUE(main_.SoundCtrl()->IsWindowVisible());
}

// As an alarm reaches the running client: its sound first, then its videos, whose window comes
// forward over the main window. The panel is a window of its own at the right tool bar's corner,
// brought up over the alarm video window, and it goes with the main window when that moves.
TEST_F(AlarmWindowWiringTest, TheSoundPanelStaysInSightOverTheAlarmVideoWindow)
{
    main_.MoveWindow(40, 30, 1024, 740);
    main_.ShowWindow(SW_SHOW);
    EXPECT_EQ(Deliver(LoopingSoundAlarm()), 0);
    EXPECT_EQ(Deliver(GateAlarmVideo()), 0);
    ASSERT_TRUE(wiring_->Window()->IsWindowVisible());
    CDialog* panel = main_.SoundCtrl();
    ASSERT_TRUE(panel->IsWindowVisible());
    EXPECT_EQ(panel->GetStyle() & WS_CHILD, 0u) << "a child of the main window lies under the alarm video window";

    auto atTheToolBarCorner = [&] {
        RECT tool{};
        RECT placed{};
        main_.RightTool()->GetWindowRect(&tool);
        panel->GetWindowRect(&placed);
        return placed.right == tool.right - 2 && placed.bottom == tool.bottom - 100;
    };
    EXPECT_TRUE(atTheToolBarCorner());
    main_.MoveWindow(200, 120, 1024, 740);
    bool followed = atTheToolBarCorner();
    for (int i = 0; i < 500 && !followed; ++i) {
        qel::ui::ProcessPendingMessages(10);
        followed = atTheToolBarCorner();
    }
    EXPECT_TRUE(followed);

    // Minimised, the panel goes; restored, it is back while the sound loops.
    main_.SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(panel->IsWindowVisible());
    main_.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 740));
    EXPECT_TRUE(panel->IsWindowVisible());
}

}  // namespace
