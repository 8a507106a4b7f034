// BM_AlarmToDecoderTask: the client as it runs (the configuration's logic module logged in to the
// simulated platform, a child process on 127.0.0.1 serving the demo scheme; the main window with the
// alarm processor) with a TV-wall alarm-link mission in force that links motion on ch1_1_1 to
// ch1_2_2 on window 1 of output 0 of the simulated decoder: the time from a motion alarm typed on
// the device's DMS to the CMS receiving the decoder's "Temp" task, median and largest of the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/alarm/alarmhandler.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/login/logicdriver.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "player/ovelaplayer.h"
#include "tools/tests/childprocess.h"

namespace {

const char* const kPassword = "alarmlink-bench-word";

class AlarmLinkClient {
public:
    // Empty when the client is logged in with the demo scheme and the mission in force; else the
    // step that failed.
    std::string Start()
    {
        std::vector<std::string> args{"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "2"};
        args.insert(args.end(), {"--video", "qcif", "--clip-seconds", "1", "--fps", "10"});
        args.insert(args.end(), {"--decoders", "1", "--docs-dir", QEL_DEMO_DOCS, "--control"});
        args.insert(args.end(), {"--device-port-base", std::to_string(static_cast<int32_t>(FreeLoopbackPort()) - 1)});
        if (!platform_.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}))
            return "the simulated platform did not start";
        std::string line;
        if (!platform_.WaitForText("CMS listening on 127.0.0.1:", 60000, &line) ||
            !platform_.WaitForText("media server on", 60000))
            return "the simulated platform did not listen";
        const int port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        CClientConfig* config = CClientConfig::GetInstance();
        logic_ = config->AddLogicModule(0);
        store_ = logic_->GetDataCenter();
        driver_ = std::make_unique<LogicDriver>(logic_, [](const LOGIC_MESSAGE& msg) {
            LOGIC_MESSAGE copy = msg;
            LogicResultCallback(0, &copy, 0);
        });
        logic_->Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.user = "admin";
        settings.password = kPassword;
        LoginDocuments documents;
        if (!RunLoginSequence(*driver_, settings, &documents).Succeeded())
            return "the login failed";
        store_->RebuildOrganizationIndex();
        store_->SetCmsOnline(1);
        store_->ForEachDevice([&](const DEVICE_INFO& device) { store_->SetDeviceStatus(device.deviceId, 1); });

        // The mission in force: motion on ch1_1_1 puts ch1_2_2 on window 1 of output 0 (split 4).
        XMLAlarmLinkTvWallParser& links = config->GetTvWallAlarmLinks();
        const char* mission =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><AlarmLinkTvWall><AlarmLinkCfgs idCreator=\"1\">"
            "<AlarmLinkCfg id=\"1\" tvWallCfgId=\"1\" name=\"Bench\"><MotionDetect><AlarmDevice id=\"ch1_1_1\">"
            "<Policy cameraId=\"ch1_2_2\" prePoint=\"255\"><Window wndNO=\"0\" subTvIdx=\"0\" subStream=\"1\" "
            "stay=\"10\" /></Policy></AlarmDevice></MotionDetect><WindowExtern><Window wndNO=\"0\" "
            "decodeId=\"dec1_1\" tvIdx=\"0\" splitNum=\"4\" visitorMode=\"0\" /></WindowExtern></AlarmLinkCfg>"
            "</AlarmLinkCfgs><AlarmLinkPeriod idCreator=\"0\" /></AlarmLinkTvWall>";
        if (links.ParseString(mission) != 0)
            return "the mission did not parse";
        config->PublishTvWallMission(1);

        main_ = std::make_unique<CQelClientDlg>();
        main_->Hooks().selectAlarmSchemeByTime = [this] {
            AlarmScheduleServices schedule;
            schedule.store = store_;
            schedule.activeSchemeId = &CClientConfig::GetInstance()->m_nActiveAlarmScheme;
            schedule.fetchPart = [](uint32_t scheme, int part) {
                CConfigHandler::GetInstance()->FetchAlarmScheme(scheme, part, false, false, 10000);
            };
            SelectAlarmSchemeByTime(LocalMinutesOfDay(std::time(nullptr)), schedule, nullptr);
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
        if (!main_->Create(IDD_QELCLIENT_DIALOG))
            return "no main window";
        if (!PumpUntil([&] {
                main_->Hooks().selectAlarmSchemeByTime();
                return CClientConfig::GetInstance()->m_nActiveAlarmScheme == 1;
            }))
            return "the demo scheme did not come into force";
        LOGIC_COMMAND grants{};
        grants.id = LOT_Cms_StartGrants;
        grants.kind = LK_NOTIFY;
        main_->SendCommand(grants);
        if (!PumpUntil([&] {
                DMS_ROUTE route{};
                return store_->GetDmsRoute("dev1_1", &route) == 0 && Seen("recv cuConnectToDMS", 0);
            }))
            return "the device's DMS was not reached";
        return {};
    }

    ~AlarmLinkClient()
    {
        CAlarmHandler::GetInstance()->Stop();
        DeviceAlarmQueue() = nullptr;
        CAlarmHandler::GetInstance()->Processor().SetServices(DefaultAlarmProcessorServices());
        if (main_ && main_->GetSafeHwnd() != 0)
            main_->DestroyWindow();
        main_.reset();
        driver_.reset();
        if (logic_ != nullptr)
            logic_->Stop();
        CClientConfig::ReleaseInstance();
        platform_.Stop();
    }

    // One alarm typed on the DMS; the milliseconds until the CMS received the decoder's task (0 when
    // the alarm reached no client, -1 when no task came in time).
    double AlarmToDecoderTask()
    {
        const size_t from = Lines().size();
        const auto start = std::chrono::steady_clock::now();
        platform_.WriteLine("alarm dev1_1 3 0");
        const char* task = "task Temp window 1 subtv 1 camera ch1_2_2";
        if (!PumpUntil([&] { return Seen(task, from) || Seen("to 0 client(s)", from); }) || !Seen(task, from))
            return Seen("to 0 client(s)", from) ? 0 : -1;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        platform_.WriteLine("alarm dev1_1 3 0 1 0");
        return ms;
    }

private:
    const std::vector<std::string>& Lines()
    {
        std::string line;
        while (platform_.ReadLine(&line, 1)) {
        }
        return platform_.Lines();
    }
    bool Seen(const std::string& text, size_t from)
    {
        const std::vector<std::string>& lines = Lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return true;
        return false;
    }
    template <typename Done>
    bool PumpUntil(Done done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until) {
            qel::ui::ProcessPendingMessages(1);
            if (done())
                return true;
        }
        return false;
    }

    ChildProcess platform_;
    CLogicMdl* logic_ = nullptr;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<LogicDriver> driver_;
    std::unique_ptr<CQelClientDlg> main_;
};

void BM_AlarmToDecoderTask(benchmark::State& state)
{
    COvelaPlayer::startUp();
    std::vector<double> samples;
    {
        AlarmLinkClient client;
        if (const std::string failed = client.Start(); !failed.empty()) {
            state.SkipWithError(failed.c_str());
            COvelaPlayer::cleanUp();
            return;
        }
        for (auto _ : state) {
            double ms = client.AlarmToDecoderTask();
            while (ms == 0)  // registered a moment after the alarm: typed again
                ms = client.AlarmToDecoderTask();
            if (ms < 0) {
                state.SkipWithError("no decoder task");
                break;
            }
            state.SetIterationTime(ms / 1000.0);
            samples.push_back(ms);
        }
    }
    COvelaPlayer::cleanUp();
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["min_ms"] = samples.front();
    state.counters["max_ms"] = samples.back();
}
BENCHMARK(BM_AlarmToDecoderTask)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
