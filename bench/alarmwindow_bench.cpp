// The alarm video window, offscreen. BM_ReversalTick: one tick of the output panel's reversal
// list with 1,000 automatic outputs pending, none of them due or all of them due (the due ones are
// switched back through a counting command path). BM_AlarmToOpenRequest: the client as it runs
// (the configuration's logic module logged in to the simulated platform, a child process on
// 127.0.0.1 serving the demo scheme; the main window with the alarm windows and the alarm
// processor): the time from an alarm typed on the device's DMS to the alarm video window sending
// the open request of its linked camera, median and largest of the runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/alarm/alarmhandler.h"
#include "client/alarmwnd/alarmctrloutdlg.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/alarmwndwiring.h"
#include "client/app/endtoendfixture.h"
#include "client/app/programcontext.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientstate.h"
#include "logic/core/logiccodes.h"
#include "model/datastore/datacenter.h"
#include "player/ovelaplayer.h"

namespace {

void BM_ReversalTick(benchmark::State& state)
{
    const bool allDue = state.range(0) != 0;
    int64_t now = 1000;
    int64_t sent = 0;
    AlarmWindowServices services;
    services.now = [&now] { return now; };
    services.sendAlarmOut = [&sent](int32_t, const std::string&, int32_t) { ++sent; };
    CWnd parent;
    parent.Create("Main", "", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0);
    CAlarmCtrlOutDlg panel(&parent, services);
    char device[32];
    for (auto _ : state) {
        state.PauseTiming();
        now = 1000;
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(device, sizeof(device), "dev-%04d", i);
            panel.PushAutoCtrl(device, i % 4, 10 + i % 50, kAlarmOutOn);
        }
        now = allDue ? 2000 : 1001;
        state.ResumeTiming();
        panel.ReverseDue();
        state.PauseTiming();
        now = 1000000;
        panel.ReverseDue();  // empties the list for the next round
        state.ResumeTiming();
    }
    state.counters["reversed_per_tick"] = allDue ? 1000 : 0;
    state.counters["commands"] = static_cast<double>(sent);
}
BENCHMARK(BM_ReversalTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The client logged in with the main window, the alarm windows and the alarm processor.
class AlarmClient : private qel::client::testing::EndToEndClient {
public:
    AlarmClient() { pumpSliceMs_ = 1; }

    bool Start()
    {
        const std::vector<std::string> options{"--alarm-outputs", "1", "--decoders", "1", "--docs-dir", QEL_DEMO_DOCS};
        if (!StartSimPlatform({.devices = 2, .channels = 2, .fps = 10, .options = options}).empty() ||
            !LogInToPlatform().empty())
            return false;
        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        wiring_ = std::make_unique<CAlarmWndWiring>(*main_, nullptr);
        wiring_->Start();
        WireAlarmSchedule(TvWallLinks::kNone);
        WireAlarmProcessor();
        if (!main_->Create(IDD_QELCLIENT_DIALOG))
            return false;
        main_->ShowWindow(SW_SHOW);
        if (!PumpUntil([&] {
                main_->Hooks().selectAlarmSchemeByTime();
                return ProgramState().alarmSchemeInForce.Id() == 1;
            }))
            return false;
        AskForGrants();
        return PumpUntil([&] {
            DMS_ROUTE route{};
            return store_->GetDmsRoute("dev1_1", &route) == 0 && Seen("recv cuConnectToDMS", 0);
        });
    }

    ~AlarmClient()
    {
        StopAlarmProcessor();
        if (main_ && main_->GetSafeHwnd() != 0) {
            Window()->ResetAll();
            qel::ui::ProcessPendingMessages(100);
            main_->Hooks().stopAlarmVideo = nullptr;
            main_->DestroyWindow();
        }
        wiring_.reset();
        main_.reset();
        LogOut();
        platform_.Stop();
    }

    // One alarm typed on the DMS; the milliseconds until the window's open request (0 when the
    // alarm reached no client, -1 when no request came in time).
    double AlarmToOpenRequest()
    {
        Window()->ResetAll();
        PumpUntil([&] { return Window()->Record(0).busy == 0; });
        const size_t from = PlatformLines().size();
        const auto start = std::chrono::steady_clock::now();
        platform_.WriteLine("alarm dev1_1 3 0");
        if (!PumpUntil([&] { return Window()->Record(0).busy == 1 || Seen("to 0 client(s)", from); }) ||
            Window()->Record(0).busy != 1)
            return Seen("to 0 client(s)", from) ? 0 : -1;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        platform_.WriteLine("alarm dev1_1 3 0 1 0");
        return ms;
    }

private:
    CAlarmVideoDlg* Window() { return wiring_->Window(); }
    bool Seen(const std::string& text, size_t from) { return CountLines({text}, from) > 0; }

    std::unique_ptr<CAlarmWndWiring> wiring_;
};

void BM_AlarmToOpenRequest(benchmark::State& state)
{
    COvelaPlayer::startUp();
    std::vector<double> samples;
    {
        AlarmClient client;
        if (!client.Start()) {
            state.SkipWithError("the client did not log in with the demo scheme in force");
            COvelaPlayer::cleanUp();
            return;
        }
        for (auto _ : state) {
            double ms = client.AlarmToOpenRequest();
            while (ms == 0)  // registered a moment after the alarm: typed again
                ms = client.AlarmToOpenRequest();
            if (ms < 0) {
                state.SkipWithError("no open request");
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
BENCHMARK(BM_AlarmToOpenRequest)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
