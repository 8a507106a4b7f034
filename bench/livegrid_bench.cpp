// The client's live grid under load: 16 and 36 D1 cameras of the simulated platform (a child
// process on 127.0.0.1, streams taken straight from its devices) decoded by the player library into
// the grid's windows, offscreen. Measured over a steady period after every window plays: the CPU
// time of this process (the client: logic module, decoding, conversion and painting; the simulated
// platform's CPU is not counted) as cores in use, and the pictures each window received and
// painted per second. The main thread waits for events as the client's does.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "client/shell/uidepfun.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"
#include "tools/tests/childprocess.h"

namespace {

const char* const kPassword = "bench-word";

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Commands to the logic module; reports queued to the UI thread.
class BenchClient : public IMainWindowServices {
public:
    explicit BenchClient(CLogicMdl& logic) : logic_(logic) {}
    int SendCommand(LOGIC_COMMAND& command) override
    {
        logic_.PostRequest(command);
        return 0;
    }
    void SetWindowState(int, int) override {}
    void ClearWindowTitle(int window) override
    {
        if (control != nullptr) {
            control->SetWindowText(window, "");
        }
    }
    void ShowNotice(const std::string&) override {}
    void AddInfoText(const std::string&) override {}
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}
    // On the logic thread: queues the message and wakes the UI thread, which waits for events.
    void Observe(const LOGIC_MESSAGE& msg)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(msg);
        }
        qel::ui::RunOnUiThread([] {});
    }
    void Dispatch(CMonitorHandler& handler)
    {
        std::deque<LOGIC_MESSAGE> batch;
        {
            std::lock_guard<std::mutex> guard(lock_);
            batch.swap(queue_);
        }
        for (const LOGIC_MESSAGE& msg : batch) {
            if (msg.kind == LK_NOTIFY) {
                handler.OnLogicNotify(msg);
            }
        }
    }
    CDrelmarctrl1* control = nullptr;

private:
    CLogicMdl& logic_;
    std::mutex lock_;
    std::deque<LOGIC_MESSAGE> queue_;
};

void BM_LiveGridD1(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    // Two devices, one of each maker, with half the cameras each.
    const int devices = 2;
    const int channels = (windows + 1) / 2;
    ChildProcess platform;
    if (!platform.Start(QEL_SIMPLATFORM_PATH,
                        {"--groups", "1", "--departments", "1", "--devices", std::to_string(devices), "--channels",
                         std::to_string(channels), "--video", "d1", "--clip-seconds", "1", "--device-port-base",
                         std::to_string(FreeLoopbackPort() - 1)},
                        {std::string("QEL_SIM_PASSWORD=") + kPassword})) {
        state.SkipWithError("the simulated platform did not start");
        return;
    }
    std::string line;
    if (!platform.WaitForText("CMS listening on 127.0.0.1:", 30000, &line)) {
        state.SkipWithError("no CMS");
        return;
    }
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));

    COvelaPlayer::startUp();
    {
        CLogicMdl logic(0);
        CDataCenter* store = logic.GetDataCenter();
        BenchClient client(logic);
        LogicDriver driver(&logic, [&](const LOGIC_MESSAGE& m) { client.Observe(m); });
        logic.Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.user = "admin";
        settings.password = kPassword;
        LoginDocuments documents;
        if (!RunLoginSequence(driver, settings, &documents).Succeeded()) {
            state.SkipWithError("login failed");
            logic.Stop();
            COvelaPlayer::cleanUp();
            return;
        }
        store->RebuildOrganizationIndex();
        store->SetCmsOnline(1);
        store->SetVisitor(1);  // streams straight from the devices (D1)
        std::vector<std::string> cameras;
        store->ForEachDevice([&](const DEVICE_INFO& device) {
            store->SetDeviceStatus(device.deviceId, 1);
            for (int32_t i = 0; i < device.channelCount && i < kDeviceTableSlots; ++i) {
                if (device.channelIds[i][0] != '\0') {
                    cameras.push_back(device.channelIds[i]);
                }
            }
        });

        CVideoWindowRecords records;
        CMonitorHandler handler;
        handler.SetRecords(&records);
        handler.SetMainWindow(&client);
        handler.SetDataStore(store);
        handler.SetTranslator([](const std::string& text) { return text; });
        CWnd parent;
        parent.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1440, 1080}, nullptr, 0);
        {
            CVideoDisplayDlg grid(&handler);
            CVideoDisplayDlg::Settings gridSettings;
            gridSettings.divisionScreen = windows;
            grid.Create(&parent, RECT{0, 0, 1440, 1080}, gridSettings);
            client.control = &grid.Control();
            for (int w = 0; w < windows && w < static_cast<int>(cameras.size()); ++w) {
                handler.OpenCamera(cameras[static_cast<size_t>(w)], 0, "camera", w, 1);
            }
            // The client's main loop: it sleeps until an event (a repaint request, a logic
            // message) or the end of the period, so its CPU time is the work, not a spinning loop.
            QTimer end;
            end.setSingleShot(true);
            end.setTimerType(Qt::PreciseTimer);
            auto pump = [&](int ms) {
                const int64_t until = NowMs() + ms;
                for (int64_t now = NowMs(); now < until; now = NowMs()) {
                    if (!end.isActive()) {
                        end.start(static_cast<int>(until - now));
                    }
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    client.Dispatch(handler);
                }
                end.stop();
            };
            // Playing: the stream reported playing and the window has shown pictures.
            auto playing = [&] {
                int n = 0;
                for (int w = 0; w < windows; ++w) {
                    n += records.GetWindowInfo(w)->busy == 1 && !grid.ControlWindow()->ShowsBackground(w) &&
                                 grid.ControlWindow()->VideoWindow(w)->PicturesShown() > 25
                             ? 1
                             : 0;
                }
                return n;
            };
            const int64_t deadline = NowMs() + 120000;
            while (playing() < windows && NowMs() < deadline) {
                pump(100);
            }
            pump(3000);  // settle: buffers filled, clips encoded
            for (auto _ : state) {
                std::vector<uint64_t> received(static_cast<size_t>(windows));
                std::vector<uint64_t> painted(static_cast<size_t>(windows));
                for (int w = 0; w < windows; ++w) {
                    received[static_cast<size_t>(w)] =
                        grid.ControlWindow()->VideoWindow(w)->Surface()->publishedCount();
                    painted[static_cast<size_t>(w)] = grid.ControlWindow()->VideoWindow(w)->PicturesShown();
                }
                const double cpu0 = CpuSeconds();
                const int64_t t0 = NowMs();
                pump(10000);
                const double seconds = static_cast<double>(NowMs() - t0) / 1000.0;
                const double cpu = CpuSeconds() - cpu0;
                state.SetIterationTime(seconds);
                double minReceived = 1e9, sumReceived = 0, minPainted = 1e9, sumPainted = 0;
                for (int w = 0; w < windows; ++w) {
                    const double r =
                        static_cast<double>(grid.ControlWindow()->VideoWindow(w)->Surface()->publishedCount() -
                                            received[static_cast<size_t>(w)]) /
                        seconds;
                    const double p = static_cast<double>(grid.ControlWindow()->VideoWindow(w)->PicturesShown() -
                                                         painted[static_cast<size_t>(w)]) /
                                     seconds;
                    minReceived = std::min(minReceived, r);
                    sumReceived += r;
                    minPainted = std::min(minPainted, p);
                    sumPainted += p;
                }
                state.counters["playing"] = playing();
                state.counters["cpu_cores"] = cpu / seconds;
                state.counters["fps_decoded_min"] = minReceived;
                state.counters["fps_decoded_avg"] = sumReceived / windows;
                state.counters["fps_painted_min"] = minPainted;
                state.counters["fps_painted_avg"] = sumPainted / windows;
            }
            handler.CloseAllVideo();
            pump(300);
        }
        logic.Stop();
    }
    COvelaPlayer::cleanUp();
}

BENCHMARK(BM_LiveGridD1)->Arg(16)->Arg(36)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
