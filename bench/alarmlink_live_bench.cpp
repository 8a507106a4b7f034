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

#include "client/app/endtoendfixture.h"
#include "client/app/programcontext.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientstate.h"
#include "logic/core/logiccodes.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "player/ovelaplayer.h"

namespace {

class AlarmLinkClient : private qel::client::testing::EndToEndClient {
public:
    AlarmLinkClient() { pumpSliceMs_ = 1; }

    // Empty when the client is logged in with the demo scheme and the mission in force; else the
    // step that failed.
    std::string Start()
    {
        const std::vector<std::string> options{"--decoders", "1", "--docs-dir", QEL_DEMO_DOCS};
        if (std::string failed = StartSimPlatform({.devices = 2, .channels = 2, .fps = 10, .options = options});
            !failed.empty())
            return failed;
        if (std::string failed = LogInToPlatform(); !failed.empty())
            return "the login failed: " + failed;

        // The mission in force: motion on ch1_1_1 puts ch1_2_2 on window 1 of output 0 (split 4).
        XMLAlarmLinkTvWallParser& links = ProgramState().tvWalls.GetTvWallAlarmLinks();
        const char* mission =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><AlarmLinkTvWall><AlarmLinkCfgs idCreator=\"1\">"
            "<AlarmLinkCfg id=\"1\" tvWallCfgId=\"1\" name=\"Bench\"><MotionDetect><AlarmDevice id=\"ch1_1_1\">"
            "<Policy cameraId=\"ch1_2_2\" prePoint=\"255\"><Window wndNO=\"0\" subTvIdx=\"0\" subStream=\"1\" "
            "stay=\"10\" /></Policy></AlarmDevice></MotionDetect><WindowExtern><Window wndNO=\"0\" "
            "decodeId=\"dec1_1\" tvIdx=\"0\" splitNum=\"4\" visitorMode=\"0\" /></WindowExtern></AlarmLinkCfg>"
            "</AlarmLinkCfgs><AlarmLinkPeriod idCreator=\"0\" /></AlarmLinkTvWall>";
        if (links.ParseString(mission) != 0)
            return "the mission did not parse";
        ProgramState().tvWalls.PublishTvWallMission(1);

        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        WireAlarmSchedule(TvWallLinks::kNone);
        WireAlarmProcessor();
        if (!main_->Create(IDD_QELCLIENT_DIALOG))
            return "no main window";
        if (!PumpUntil([&] {
                main_->Hooks().selectAlarmSchemeByTime();
                return ProgramState().alarmSchemeInForce.Id() == 1;
            }))
            return "the demo scheme did not come into force";
        AskForGrants();
        if (!PumpUntil([&] {
                DMS_ROUTE route{};
                return store_->GetDmsRoute("dev1_1", &route) == 0 && Seen("recv cuConnectToDMS", 0);
            }))
            return "the device's DMS was not reached";
        return {};
    }

    ~AlarmLinkClient()
    {
        StopAlarmProcessor();
        if (main_ && main_->GetSafeHwnd() != 0)
            main_->DestroyWindow();
        main_.reset();
        LogOut();
        platform_.Stop();
    }

    // One alarm typed on the DMS; the milliseconds until the CMS received the decoder's task (0 when
    // the alarm reached no client, -1 when no task came in time).
    double AlarmToDecoderTask()
    {
        const size_t from = PlatformLines().size();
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
    bool Seen(const std::string& text, size_t from) { return CountLines({text}, from) > 0; }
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
