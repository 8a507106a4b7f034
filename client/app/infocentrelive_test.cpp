// The information centre end to end, offscreen: the configuration's logic module logged in to the
// simulated platform (a child process on 127.0.0.1), the client's main window with the alarm
// processor and the information centre wired as the program wires them. Alarms typed on the
// device's DMS land on their tabs with their counts.
#include <gtest/gtest.h>

#include <QDir>

#include "client/app/endtoendfixture.h"
#include "client/app/infocentrewiring.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/infocentre/allinfodlg.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientstate.h"
#include "platform/ui/hosts.h"

namespace qel::client::testing {
namespace {

class NoInfoBox : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD*, const std::string&) override {}
};

class InfoCentreLiveTest : public ::testing::Test, protected EndToEndClient {
protected:
    void SetUp() override
    {
        sound_ = std::make_shared<qel::ui::ScriptedSoundPlayer>();
        qel::ui::Hosts::Set(sound_);
        // The configuration handler outlives a test: a scheme's parts fetched by an earlier test
        // are fetched again for this test's login.
        CConfigHandler::GetInstance()->ResetAlarmSchemeFetch(1);
    }

    void TearDown() override
    {
        StopAlarmProcessor();
        if (main_ && main_->GetSafeHwnd() != 0) {
            qel::ui::ProcessPendingMessages(100);
            main_->Hooks().selectAlarmSchemeByTime = nullptr;
            main_->SetInfoSinks(nullptr, nullptr);
            main_->DestroyWindow();
        }
        wiring_.reset();
        main_.reset();
        LogOut();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
        platform_.Stop();
    }

    void StartPlatform()
    {
        const std::vector<std::string> options{"--alarm-inputs", "1", "--docs-dir", QEL_DEMO_DOCS};
        ASSERT_EQ(StartSimPlatform({.devices = 2, .channels = 2, .fps = 5, .options = options, .waitForMedia = false}),
                  "");
    }

    void LogInAndOpenTheMainWindow()
    {
        ASSERT_EQ(LogInToPlatform(), "");
        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        wiring_ = std::make_unique<CInfoCentreWiring>(*main_);
        WireAlarmSchedule(TvWallLinks::kChosen);
        WireAlarmProcessor();
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        wiring_->Start(&noBox_);
        main_->ShowWindow(SW_SHOW);
    }

    // Types an alarm on the DMS until it was pushed to the client (the DMS prints a registration
    // before it keeps it).
    void TypeAlarm(const std::string& command)
    {
        ASSERT_EQ(TypeUntilPushed(command, {"to 1 client(s)"}), "") << command;
    }

    std::unique_ptr<CInfoCentreWiring> wiring_;
    NoInfoBox noBox_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
};

TEST_F(InfoCentreLiveTest, TypedAlarmsReachTheirTabsWithTheirCounts)
{
    StartPlatform();
    LogInAndOpenTheMainWindow();
    CAllInfoDlg* centre = wiring_->Centre();
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(static_cast<CDialog*>(centre), main_->AllInfo());
    // The demo scheme comes into force as the schedule's tick finds its parts fetched: it arms
    // the alarm types.
    ASSERT_TRUE(PumpUntil([&] {
        main_->Hooks().selectAlarmSchemeByTime();
        return ProgramState().alarmSchemeInForce.Id() == 1;
    }));
    AskForGrants();
    ASSERT_TRUE(PumpUntil([&] {
        DMS_ROUTE route{};
        return store_->GetDmsRoute("dev1_1", &route) == 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: recv cuConnectToDMS"}) > 0; }));

    TypeAlarm("alarm dev1_1 3 0");
    TypeAlarm("alarm dev1_1 3 1");
    TypeAlarm("alarm dev1_1 1 0");
    TypeAlarm("alarm dev1_2 2 0");
    // The centre's own one-second timer moves them into the lists.
    ASSERT_TRUE(PumpUntil([&] {
        return centre->Page(1)->GetRecordCount() == 2 && centre->Page(3)->GetRecordCount() == 1 &&
               centre->ExternPage()->GetRecordCount() == 1;
    })) << centre->Page(0)->GetRecordCount()
        << " listed, " << centre->QueuedCount() << " queued";
    EXPECT_EQ(centre->Tabs().TabText(1), "Dynamic Detect(2/2)");
    EXPECT_EQ(centre->Tabs().TabText(2), "OutAlarm(1/1)");
    EXPECT_EQ(centre->Tabs().TabText(3), "VideoLose(1/1)");
    // The first tab lists the alarms and the client's system messages (the connections' texts).
    const int system = centre->Page(6)->GetRecordCount();
    const int all = 4 + system + centre->Page(4)->GetRecordCount() + centre->Page(5)->GetRecordCount();
    EXPECT_EQ(centre->Page(0)->GetRecordCount(), all);
    EXPECT_EQ(centre->Tabs().TabText(0), "AllInfo(" + std::to_string(all) + "/" + std::to_string(all) + ")");
    const INFO_RECORD* newest = centre->Page(1)->RecordAt(0);
    ASSERT_NE(newest, nullptr);
    EXPECT_STREQ(newest->deviceId, "dev1_1");
    EXPECT_EQ(newest->channel, 1);
    const INFO_RECORD* input = centre->ExternPage()->Lists(0)->RecordAt(0);
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->deviceId, "dev1_2");
    EXPECT_GE(input->grade, 1);
    EXPECT_LE(input->grade, 3);

    // WM_SHOW_INFO_CENTRE shows it.
    main_->SendMessage(WM_SHOW_INFO_CENTRE);
    EXPECT_TRUE(centre->IsWindowVisible());
}

}  // namespace
}  // namespace qel::client::testing
