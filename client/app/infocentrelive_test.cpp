// The information centre end to end, offscreen: the configuration's logic module logged in to the
// simulated platform (a child process on 127.0.0.1), the client's main window with the alarm
// processor and the information centre wired as the program wires them. Alarms typed on the
// device's DMS land on their tabs with their counts.
#include <QDir>

#include "client/alarm/alarmhandler.h"
#include "client/app/infocentrewiring.h"
#include "client/config/confighandler.h"
#include "client/infocentre/allinfodlg.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientconfig.h"
#include "client/video/livegridfixture.h"
#include "platform/ui/hosts.h"

namespace qel::client::testing {
namespace {

class NoInfoBox : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD*, const std::string&) override {}
};

class InfoCentreLiveTest : public ::testing::Test {
protected:
    static constexpr int32_t kWait = 120000;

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
        CAlarmHandler::GetInstance()->Stop();
        DeviceAlarmQueue() = nullptr;
        if (main_ && main_->GetSafeHwnd() != 0) {
            qel::ui::ProcessPendingMessages(100);
            main_->Hooks().selectAlarmSchemeByTime = nullptr;
            main_->SetInfoSinks(nullptr, nullptr);
            main_->DestroyWindow();
        }
        wiring_.reset();
        main_.reset();
        CAlarmHandler::GetInstance()->Processor().SetServices(DefaultAlarmProcessorServices());
        driver_.reset();
        if (logic_ != nullptr) {
            logic_->GetDataCenter()->SetCmsOnline(0);
            logic_->Stop();
        }
        CClientConfig::ReleaseInstance();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
        platform_.Stop();
    }

    void StartPlatform()
    {
        std::vector<std::string> args{"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "2"};
        args.insert(args.end(), {"--video", "qcif", "--clip-seconds", "1", "--fps", "5", "--alarm-inputs", "1"});
        args.insert(args.end(), {"--docs-dir", QEL_DEMO_DOCS, "--control"});
        args.insert(args.end(), {"--device-port-base", std::to_string(FreePort() - 1)});
        ASSERT_TRUE(platform_.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(platform_.WaitForText("CMS listening on 127.0.0.1:", kWait, &line));
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    }

    void LogInAndOpenTheMainWindow()
    {
        CClientConfig* config = CClientConfig::GetInstance();
        logic_ = config->AddLogicModule(0);
        ASSERT_NE(logic_, nullptr);
        store_ = logic_->GetDataCenter();
        driver_ = std::make_unique<LogicDriver>(logic_, [](const LOGIC_MESSAGE& msg) {
            LOGIC_MESSAGE copy = msg;
            LogicResultCallback(0, &copy, 0);
        });
        logic_->Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port_;
        settings.user = "admin";
        settings.password = kPassword;
        LoginDocuments documents;
        const LoginOutcome outcome = RunLoginSequence(*driver_, settings, &documents);
        ASSERT_TRUE(outcome.Succeeded()) << LoginFailureText(outcome);
        store_->RebuildOrganizationIndex();
        store_->SetCmsOnline(1);
        LiveClient::OnlineAll(*store_);

        main_ = std::make_unique<CQelClientDlg>();
        wiring_ = std::make_unique<CInfoCentreWiring>(*main_);
        AlarmProcessorServices services = DefaultAlarmProcessorServices();
        services.postEvent = [](int key) {
            if (CQelClientDlg* main = CQelClientDlg::LogicEventTarget(); main != nullptr && main->GetSafeHwnd() != 0)
                ::PostMessage(main->GetSafeHwnd(), WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
        };
        main_->Hooks().selectAlarmSchemeByTime = [this] {
            CClientConfig* settings = CClientConfig::GetInstance();
            AlarmScheduleServices schedule;
            schedule.store = store_;
            schedule.activeSchemeId = &settings->m_nActiveAlarmScheme;
            schedule.fetchPart = [](uint32_t scheme, int part) {
                CConfigHandler::GetInstance()->FetchAlarmScheme(scheme, part, false, false, 10000);
            };
            SelectAlarmSchemeByTime(LocalMinutesOfDay(std::time(nullptr)), schedule, &settings->GetTvWallAlarmLinks());
        };
        CAlarmHandler* alarms = CAlarmHandler::GetInstance();
        alarms->Processor().SetServices(std::move(services));
        DeviceAlarmQueue() = [alarms](const LOGIC_COMMAND& alarm) { alarms->PushMessage(alarm); };
        main_->Hooks().startAlarmProcessor = [alarms] { alarms->Start(); };
        main_->Hooks().stopAlarmProcessor = [alarms] { alarms->Stop(); };
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        wiring_->Start(&noBox_);
        main_->ShowWindow(SW_SHOW);
    }

    size_t CountLines(const std::string& piece, size_t from = 0)
    {
        std::string line;
        while (platform_.ReadLine(&line, 1)) {
        }
        const std::vector<std::string>& lines = platform_.Lines();
        size_t n = 0;
        for (size_t i = from; i < lines.size(); ++i)
            n += lines[i].find(piece) != std::string::npos ? 1 : 0;
        return n;
    }
    size_t LineCount()
    {
        CountLines("");
        return platform_.Lines().size();
    }
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWait)
    {
        const int64_t until = NowMs() + timeoutMs;
        while (NowMs() < until) {
            qel::ui::ProcessPendingMessages(20);
            CountLines("");
            if (done())
                return true;
        }
        return false;
    }
    // Types an alarm on the DMS until it was pushed to the client (the DMS prints a registration
    // before it keeps it).
    void TypeAlarm(const std::string& command)
    {
        size_t pushed = 0;
        for (int attempt = 0; attempt < 200 && pushed == 0; ++attempt) {
            const size_t at = LineCount();
            ASSERT_TRUE(platform_.WriteLine(command));
            ASSERT_TRUE(PumpUntil([&] { return CountLines("DMS control done: " + command, at) == 1; }));
            pushed = CountLines("to 1 client(s)", at);
        }
        ASSERT_EQ(pushed, 1u) << command;
    }

    ChildProcess platform_;
    int32_t port_ = 0;
    CLogicMdl* logic_ = nullptr;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<LogicDriver> driver_;
    std::unique_ptr<CQelClientDlg> main_;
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
        return CClientConfig::GetInstance()->m_nActiveAlarmScheme == 1;
    }));
    LOGIC_COMMAND grants{};
    grants.id = LOT_Cms_StartGrants;
    grants.kind = LK_NOTIFY;
    main_->SendCommand(grants);
    ASSERT_TRUE(PumpUntil([&] {
        DMS_ROUTE route{};
        return store_->GetDmsRoute("dev1_1", &route) == 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return CountLines("sim-dms dms1: recv cuConnectToDMS") > 0; }));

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
