// The alarm video window against the simulated platform (a child process on 127.0.0.1) with the
// logic module logged in to it: an alarm's linked cameras play in the windows the alarm chose
// (each picture carries the name the test pattern burns in), a queued video opens with Next, and
// the window shows nine live windows beside its panels. End to end, with the client's main window,
// the alarm processor and the demo scheme in force: an alarm typed on the device's DMS reaches the
// alarm video window, switches the linked output on the device and back, writes its information
// line and hands the shown cameras to the decoder in one matrix request.
#include <QDir>
#include <cstring>

#include "client/alarm/alarmhandler.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/alarmwndwiring.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/mainwndsinks.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientconfig.h"
#include "client/video/livegridfixture.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videocellwnd.h"

namespace qel::client::testing {
namespace {

// How far the name box of the newest picture of surface is from the test pattern that burns in
// shown: the mean absolute luma difference over the box.
double NameBoxDistance(const std::shared_ptr<VideoSurface>& surface, const std::string& shown)
{
    auto frame = surface ? surface->latestFrame() : nullptr;
    if (!frame || frame->format != VideoFrame::kI420 || frame->width <= 0)
        return 1e9;
    const int w = frame->width;
    const int h = frame->height;
    const std::vector<uint8_t> pattern = DrawTestPattern(w, h, 0, 25, shown, 0);
    const int scale = h / 144 > 0 ? h / 144 : 1;
    const int boxW = static_cast<int>(shown.size()) * 6 * scale + 2 * scale;
    double sum = 0;
    int n = 0;
    for (int y = 4 * scale; y < 4 * scale + 9 * scale && y < h; ++y) {
        for (int x = 4 * scale; x < 4 * scale + boxW && x < w; ++x) {
            const size_t at = static_cast<size_t>(y * w + x);
            sum += std::abs(static_cast<int>(frame->data[at]) - static_cast<int>(pattern[at]));
            ++n;
        }
    }
    return n > 0 ? sum / n : 1e9;
}

class AlarmVideoLiveTest : public LiveGridFixture {
protected:
    void MakeWindow(int maxWindows)
    {
        // Each video takes the first idle window.
        store_->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& d) { d.global.autoSelWnd = 1; });
        AlarmWindowServices s;
        s.main = client_.get();
        s.store = [this] { return store_; };
        s.takeAlarmVideo = [this](int key, ALARM_VIDEO_INFO* out) {
            auto it = stored_.find(key);
            if (it == stored_.end())
                return false;
            *out = std::move(it->second);
            stored_.erase(it);
            return true;
        };
        s.translate = [](const std::string& text) { return text; };
        s.maxWindows = maxWindows;
        window_ = std::make_unique<CAlarmVideoDlg>(&parent_, std::move(s));
        ASSERT_TRUE(window_->Create(&parent_));
        window_->MoveWindow(0, 0, 1100, 760);
        // The reports reach the window as the main window hands them on.
        alsoDispatch_ = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.kind == LK_NOTIFY)
                window_->OnLogicNotify(report);
            else
                window_->OnLogicAnswer(request, report);
        };
    }

    void TearDown() override
    {
        alsoDispatch_ = nullptr;
        if (window_)
            window_->ResetAll();
        PumpUntil([] { return false; }, 200);
        window_.reset();
        LiveGridFixture::TearDown();
    }

    // An alarm whose linkage shows the cameras (each staying an hour), handed to the window as the
    // main window hands the alarm video event on.
    void Raise(const std::vector<std::string>& cameras)
    {
        ALARM_VIDEO_INFO info;
        info.key = ++keys_;
        std::strcpy(info.deviceId, "dev");
        info.alarmType = 3;
        info.link = std::make_unique<AlarmLinkTypeEntry>(3);
        for (const std::string& camera : cameras) {
            AlarmLinkPolicy policy;
            std::strncpy(policy.cameraId, camera.c_str(), sizeof(policy.cameraId) - 1);
            policy.stay = 3600;
            info.link->AddPolicy(policy);
        }
        stored_[info.key] = std::move(info);
        LOGIC_COMMAND event{};
        event.id = UEV_AlarmVideo;
        event.kind = LK_NOTIFY;
        event.param[0] = keys_;
        window_->OnLogicNotify(event);
    }

    std::shared_ptr<VideoSurface> AlarmSurface(int window)
    {
        return window_->ControlWindow()->VideoWindow(window)->Surface();
    }

    bool AlarmPlaying(int window)
    {
        auto surface = AlarmSurface(window);
        return window_->Record(window).busy == 1 && surface && surface->publishedCount() > 5 &&
               window_->ControlWindow()->VideoWindow(window)->PicturesShown() > 2;
    }

    // How far the name box of the window's newest picture is from the test pattern of the camera.
    double AlarmNameDistance(int window, const std::string& camera)
    {
        return NameBoxDistance(AlarmSurface(window), PatternName(camera));
    }

    std::unique_ptr<CAlarmVideoDlg> window_;
    std::map<int, ALARM_VIDEO_INFO> stored_;
    int keys_ = 0;
};

TEST_F(AlarmVideoLiveTest, AlarmCamerasPlayInTheirWindowsAndNextOpensTheQueuedOne)
{
    fps_ = 10;
    StartPlatform(1, 3);
    LogIn();
    ASSERT_GE(cameras_.size(), 3u);
    MakeWindow(1);
    Raise({cameras_[0]});
    Raise({cameras_[2]});  // one window: this one waits
    EXPECT_TRUE(window_->IsWindowVisible());
    EXPECT_EQ(window_->Queue(0).size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return AlarmPlaying(0); }));
    EXPECT_LT(AlarmNameDistance(0, cameras_[0]), AlarmNameDistance(0, cameras_[2]));

    window_->Control().SelectWindow(0);
    window_->NextAlarm();
    EXPECT_EQ(window_->Record(0).cameraId, cameras_[2]);
    ASSERT_TRUE(PumpUntil([&] { return AlarmNameDistance(0, cameras_[2]) < AlarmNameDistance(0, cameras_[0]); }));
    EXPECT_TRUE(window_->Queue(0).empty());
}

TEST_F(AlarmVideoLiveTest, NineLiveWindowsBesideThePanels)
{
    fps_ = 5;
    StartPlatform(3, 3);
    LogIn();
    ASSERT_GE(cameras_.size(), 9u);
    MakeWindow(9);
    Raise(std::vector<std::string>(cameras_.begin(), cameras_.begin() + 4));
    Raise(std::vector<std::string>(cameras_.begin() + 4, cameras_.begin() + 9));
    ASSERT_TRUE(PumpUntil([&] {
        for (int w = 0; w < 9; ++w)
            if (!AlarmPlaying(w))
                return false;
        return true;
    }));
    for (int w = 0; w < 9; ++w) {
        SCOPED_TRACE(w);
        const std::string& other = cameras_[static_cast<size_t>((w + 1) % 9)];
        EXPECT_LT(AlarmNameDistance(w, cameras_[static_cast<size_t>(w)]), AlarmNameDistance(w, other));
    }
    window_->Control().SelectWindow(4);
    qel::ui::ProcessPendingMessages(100);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(window_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-video-window.png"));
}

// The information lines the main window writes, as the information centre would keep them.
class RecordedInfoLines : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD* record, const std::string& text) override
    {
        if (record != last_)
            lines.emplace_back(record->type, text);
        last_ = record;
    }
    std::vector<std::pair<int, std::string>> lines;

private:
    INFO_RECORD* last_ = nullptr;
};

// The client as it runs: the configuration's logic module logged in to the simulated platform
// (which serves the demo scheme), the main window with the alarm windows, the alarm processor
// and the scheme selection wired as the program wires them.
class AlarmEndToEndTest : public ::testing::Test {
protected:
    static constexpr int32_t kWait = 120000;

    void SetUp() override
    {
        COvelaPlayer::startUp();
        sound_ = std::make_shared<qel::ui::ScriptedSoundPlayer>();
        qel::ui::Hosts::Set(sound_);
    }

    void TearDown() override
    {
        CAlarmHandler::GetInstance()->Stop();
        DeviceAlarmQueue() = nullptr;
        if (main_) {
            main_->Hooks().stopAlarmVideo = nullptr;
            main_->Hooks().selectAlarmSchemeByTime = nullptr;
            if (main_->GetSafeHwnd() != 0) {
                if (wiring_ && wiring_->Window() != nullptr)
                    wiring_->Window()->ResetAll();
                qel::ui::ProcessPendingMessages(100);
                main_->SetInfoSinks(nullptr, nullptr);
                main_->DestroyWindow();
            }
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
        COvelaPlayer::cleanUp();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
        platform_.Stop();
    }

    void StartPlatform()
    {
        std::vector<std::string> args{"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "2"};
        args.insert(args.end(), {"--video", "qcif", "--clip-seconds", "1", "--fps", "10", "--alarm-outputs", "1"});
        args.insert(args.end(), {"--decoders", "1", "--docs-dir", QEL_DEMO_DOCS, "--control"});
        args.insert(args.end(), {"--device-port-base", std::to_string(FreePort() - 1)});
        ASSERT_TRUE(platform_.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(platform_.WaitForText("CMS listening on 127.0.0.1:", kWait, &line));
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        ASSERT_TRUE(platform_.WaitForText("media server on", kWait));
    }

    // The login as the login window runs it, every record also taking the client's own way to
    // the main window; then the main window with the alarm windows and the alarm processor.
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
        wiring_ = std::make_unique<CAlarmWndWiring>(*main_, nullptr);
        wiring_->Start();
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
        AlarmProcessorServices services = DefaultAlarmProcessorServices();
        services.postEvent = [](int key) {
            if (CQelClientDlg* main = CQelClientDlg::LogicEventTarget(); main != nullptr && main->GetSafeHwnd() != 0)
                ::PostMessage(main->GetSafeHwnd(), WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
        };
        CAlarmHandler* alarms = CAlarmHandler::GetInstance();
        alarms->Processor().SetServices(std::move(services));
        DeviceAlarmQueue() = [alarms](const LOGIC_COMMAND& alarm) { alarms->PushMessage(alarm); };
        main_->Hooks().startAlarmProcessor = [alarms] { alarms->Start(); };
        main_->Hooks().stopAlarmProcessor = [alarms] { alarms->Stop(); };
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        main_->SetInfoSinks(&lines_, &lines_);
        main_->ShowWindow(SW_SHOW);
    }

    // The platform's lines read so far, reading what has come without waiting.
    const std::vector<std::string>& PlatformLines()
    {
        std::string line;
        while (platform_.ReadLine(&line, 0)) {
        }
        return platform_.Lines();
    }
    size_t CountLines(const std::vector<std::string>& pieces, size_t from = 0)
    {
        const std::vector<std::string>& lines = PlatformLines();
        size_t n = 0;
        for (size_t i = from; i < lines.size(); ++i) {
            bool all = true;
            for (const std::string& piece : pieces)
                all = all && lines[i].find(piece) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }

    // Pumps the UI (the main window's reports, timers and paints) until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWait)
    {
        const int64_t until = NowMs() + timeoutMs;
        while (NowMs() < until) {
            qel::ui::ProcessPendingMessages(20);
            PlatformLines();
            if (done())
                return true;
        }
        return false;
    }

    std::string PatternName(const std::string& camera)
    {
        CHANNEL_INFO info{};
        if (store_->GetChannelInfo(camera.c_str(), &info) != 0)
            return camera;
        return std::string(info.deviceId) + "$" + std::to_string(info.number);
    }

    ChildProcess platform_;
    int32_t port_ = 0;
    CLogicMdl* logic_ = nullptr;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<LogicDriver> driver_;
    std::unique_ptr<CQelClientDlg> main_;
    std::unique_ptr<CAlarmWndWiring> wiring_;
    RecordedInfoLines lines_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
};

TEST_F(AlarmEndToEndTest, AnAlarmTypedOnTheDmsPlaysItsCamerasSwitchesItsOutputAndReachesTheDecoder)
{
    StartPlatform();
    LogInAndOpenTheMainWindow();
    ASSERT_NE(main_, nullptr);
    // The demo scheme comes into force as the schedule's tick finds its parts fetched.
    ASSERT_TRUE(PumpUntil([&] {
        main_->Hooks().selectAlarmSchemeByTime();
        return CClientConfig::GetInstance()->m_nActiveAlarmScheme == 1;
    }));
    // The output switches back a second after the alarm (the demo's stay is 15 s), and the shown
    // videos go to output 1 of the demo decoder.
    store_->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& d) {
        AlarmLinkDevice* device = d.link.FindDevice("dev1_1");
        ASSERT_NE(device, nullptr);
        AlarmLinkTypeEntry* motion = device->FindType(3);
        ASSERT_NE(motion, nullptr);
        AlarmLinkAction action;
        ASSERT_EQ(motion->GetFirstAction(&action), 0);
        motion->DeleteAction(action.outputId);
        action.stay = 1;
        motion->AddAction(action);
    });
    store_->WithAlarmMatrix([](XMLAlarmMatrixParser& matrix) {
        matrix.enable = 1;
        matrix.AddMatrix("dec1_1")->SetChannel(0, 1);
    });
    store_->SetDecoderStatus("dec1_1", 1);
    // The device's grant gives the logic module its DMS, which then pushes the device's alarms.
    LOGIC_COMMAND grants{};
    grants.id = LOT_Cms_StartGrants;
    grants.kind = LK_NOTIFY;
    main_->SendCommand(grants);
    ASSERT_TRUE(PumpUntil([&] {
        DMS_ROUTE route{};
        return store_->GetDmsRoute("dev1_1", &route) == 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"recv cuConnectToDMS"}) > 0; }));

    CAlarmVideoDlg* window = wiring_->Window();
    const size_t linesBefore = lines_.lines.size();
    const size_t from = PlatformLines().size();
    // The DMS prints the registration before it keeps it: an alarm pushed to nobody is typed again.
    for (size_t pushed = 0; pushed == 0;) {
        const size_t at = PlatformLines().size();
        ASSERT_TRUE(platform_.WriteLine("alarm dev1_1 3 0"));
        ASSERT_TRUE(PumpUntil([&] { return CountLines({"DMS control done: alarm dev1_1 3 0"}, at) == 1; }));
        pushed = CountLines({"sim-dms dms1: pushed", "to 1 client(s)"}, at);
    }

    // The window comes forward with both linked cameras live, each in its own window.
    auto playing = [&](int w, const std::string& camera) {
        auto surface = window->ControlWindow()->VideoWindow(w)->Surface();
        return window->Record(w).busy == 1 && window->Record(w).cameraId == camera && surface &&
               surface->publishedCount() > 5 && window->ControlWindow()->VideoWindow(w)->PicturesShown() > 2;
    };
    ASSERT_TRUE(PumpUntil([&] { return playing(0, "ch1_1_1") && playing(1, "ch1_2_1"); }));
    EXPECT_TRUE(window->IsWindowVisible());
    auto distance = [&](int w, const std::string& camera) {
        return NameBoxDistance(window->ControlWindow()->VideoWindow(w)->Surface(), PatternName(camera));
    };
    ASSERT_TRUE(PumpUntil([&] { return distance(0, "ch1_1_1") < distance(0, "ch1_2_1"); }));
    ASSERT_TRUE(PumpUntil([&] { return distance(1, "ch1_2_1") < distance(1, "ch1_1_1"); }));

    // Event 13: the information line of the motion alarm and its sound.
    ASSERT_TRUE(PumpUntil([&] { return lines_.lines.size() > linesBefore; }));
    EXPECT_EQ(lines_.lines[linesBefore].first, 3);
    EXPECT_FALSE(lines_.lines[linesBefore].second.empty());
    EXPECT_NE(sound_->played.empty() ? std::string() : sound_->played.back(), std::string());

    // The output is switched on, then back after its stay.
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: alarm output dev1_1$0 on"}, from) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: alarm output dev1_1$0 off"}, from) == 1; }));

    // One matrix request, whose task holds the two shown cameras.
    EXPECT_TRUE(PumpUntil([&] {
        return CountLines({"recv cuStartMatrix", "decoder=dec1_1", "window 1 camera ch1_1_1"}, from) == 1 &&
               CountLines({"recv cuStartMatrix", "decoder=dec1_1", "window 2 camera ch1_2_1"}, from) == 1;
    }));
    EXPECT_EQ(CountLines({"recv cuStartMatrix seq="}, from), 1u);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(window, std::string(QEL_SCREENSHOT_DIR) + "/alarm-video-live.png"));
}

}  // namespace
}  // namespace qel::client::testing
