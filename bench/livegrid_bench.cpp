// The client's live grid under load: 16 and 36 D1 cameras of the simulated platform (a child
// process on 127.0.0.1, streams taken straight from its devices) decoded by the player library into
// the grid's windows (1920 x 1080), offscreen. Measured over a steady period after every window
// plays: the CPU time of this process (the client: logic module, decoding, conversion and
// painting; the simulated platform's CPU is not counted) as cores in use, and the pictures each
// window received and painted per second. The main thread waits for events as the client's does.
//
// BM_GridVsBareDecode sets the same grid beside its anchor: a bare libavcodec decode of the same
// kind of access units (the devices' test clip, encoded alike), one decoder per stream, paced at
// 25 pictures a second, in a child process of this program (--bare-decode N PROFILE). The two are
// measured in turns, round after round, in the same run: the grid's CPU while the anchor rests,
// then the anchor's CPU (its own process) while the grid goes on. Reported: cores of each, their
// ratio (goal 1.3), the CPU per picture of each, pictures shown per window per second (and those
// handed to it by the frame timer: more than shown when a newer picture replaced one not yet
// painted), the age of the newest picture each window holds (its time strip against the clock, four
// times a second: median and highest, and the readings that failed), the resident memory of each, and
// the frame-timer threads: their share of the grid's CPU and their wake-ups (times they were put on a
// processor) per second. Its arguments: windows, the cameras'
// analytics rules drawn (1: the grid passes the answers to its rule requests on as the client does, so every window
// draws the simulated DMS's two rules of its camera over its picture) or not, and the picture size (0 D1, 1 CIF).
//
// BM_HiddenGridTimer plays a grid of 36 windows (CIF, or D1) and then hides the main window, as
// when the client is minimised: the frame-timer threads' wake-ups per second and their CPU while
// every window shows and while none does (its players rest their timers and keep decoding), the
// pictures the hidden windows received (none expected), and the windows that showed a new picture
// once the main window was shown again.
//
// BM_GridMemory plays a grid of 36 CIF windows with their rules drawn for some minutes (10) and
// reads the process's resident memory (VmRSS) and threads every minute from the settled grid on:
// one line "memory minute=M rss_kb=K threads=T" each on standard error, and as counters the first
// reading, the one after a minute, the last, the growth from the first minute to the end and the
// threads. Run with QT_QPA_PLATFORM=xcb on a display (Xvfb), the cells paint as on a screen.
//
// BM_LocalRecordD1 records every window of the 16 D1 grid into local files at once: the client's
// CPU beside the same grid without recording (in turns), and the bytes written per second.
// BM_SnapshotToDialog takes the window menu's snapshot of a live D1 window 20 times: the time from
// the command to the picture dialog (median, lowest and highest).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/threadtimes.h"
#include "client/localdb/localdatabase.h"
#include "client/shell/clientconfig.h"
#include "client/shell/uidepfun.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/records.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"
#include "tools/simplatform/testpattern.h"
#include "tools/tests/childprocess.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// The grid's size: the client maximised on a full-HD screen.
constexpr int kGridWidth = 1920, kGridHeight = 1080;

const char* const kPassword = "bench-word";

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string SelfPath()
{
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The number of a line of /proc/self/status: kilobytes (VmRSS, VmHWM) or a count (Threads).
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') {
            return std::atol(line.c_str() + n + 1);
        }
    }
    return 0;
}

// The anchor, in its own process: N D1 clips encoded as the devices encode theirs, one libavcodec
// decoder per stream (one thread each, as the player SDK's), each fed one access unit every 40 ms.
// "run MS" on standard input decodes for that long and prints "bare cpu=S wall=S pictures=N
// rss_kb=K"; end of input ends it.
int BareDecodeMain(int streams, const char* profileName)
{
    const VideoProfile* profile = FindVideoProfile(profileName);
    if (profile == nullptr) {
        std::printf("bare error no profile %s\n", profileName);
        return 1;
    }
    std::vector<std::vector<EncodedFrame>> clips;
    for (int k = 0; k < streams; ++k) {
        std::string error;
        clips.push_back(EncodeTestClip(*profile, 1, "Bench CH" + std::to_string(k + 1), NowMs() / 1000, &error));
        if (clips.back().empty()) {
            std::printf("bare error %s\n", error.c_str());
            return 1;
        }
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::vector<AVCodecContext*> decoders;
    for (int k = 0; k < streams; ++k) {
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        if (avcodec_open2(c, codec, nullptr) < 0) {
            std::printf("bare error no decoder\n");
            return 1;
        }
        decoders.push_back(c);
    }
    std::vector<size_t> next(static_cast<size_t>(streams), 0);
    std::printf("bare ready\n");
    std::fflush(stdout);
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command.rfind("run ", 0) != 0) {
            continue;
        }
        const int ms = std::atoi(command.c_str() + 4);
        std::atomic<long> pictures{0};
        const double cpu0 = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(ms);
        std::vector<std::thread> threads;
        for (int k = 0; k < streams; ++k) {
            threads.emplace_back([&, k] {
                AVCodecContext* c = decoders[static_cast<size_t>(k)];
                const std::vector<EncodedFrame>& clip = clips[static_cast<size_t>(k)];
                size_t& i = next[static_cast<size_t>(k)];
                AVPacket* packet = av_packet_alloc();
                AVFrame* frame = av_frame_alloc();
                for (int n = 0;; ++n) {
                    const auto due = start + std::chrono::milliseconds(40 * n);
                    if (due >= end) {
                        break;
                    }
                    std::this_thread::sleep_until(due);
                    const EncodedFrame& unit = clip[i++ % clip.size()];
                    packet->data = const_cast<uint8_t*>(unit.data.data());
                    packet->size = static_cast<int>(unit.data.size());
                    if (avcodec_send_packet(c, packet) == 0) {
                        while (avcodec_receive_frame(c, frame) == 0) {
                            ++pictures;
                        }
                    }
                }
                av_frame_free(&frame);
                av_packet_free(&packet);
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("bare cpu=%.4f wall=%.4f pictures=%ld rss_kb=%ld\n", CpuSeconds() - cpu0, wall, pictures.load(),
                    StatusKb("VmRSS"));
        std::fflush(stdout);
    }
    for (AVCodecContext* c : decoders) {
        avcodec_free_context(&c);
    }
    return 0;
}

// Commands to the logic module; reports queued to the UI thread.
class BenchClient : public IMainWindowServices {
public:
    explicit BenchClient(CLogicMdl& logic) : logic_(logic) {}
    int SendCommand(LOGIC_COMMAND& command) override
    {
        if (command.kind == LK_REQUEST) {
            command.seq = ++seq_;
            std::lock_guard<std::mutex> guard(lock_);
            requests_[command.seq] = command;
        }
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
        // The snapshot's answer goes to the grid's wait on this thread, as the client's does.
        if (msg.kind == LK_RESPONSE && msg.id == LOT_Live_Snapshot && snapshotWait) {
            snapshotWait->Answer(msg.seq, msg.result == 0);
        }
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
            } else if (msg.kind == LK_RESPONSE) {
                // Answers go to the handler with their requests, as the main window routes them
                // (the analytics rules' answer turns the rules' drawing on).
                LOGIC_COMMAND request{};
                bool found = false;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    auto it = requests_.find(msg.seq);
                    if (it != requests_.end()) {
                        request = it->second;
                        requests_.erase(it);
                        found = true;
                    }
                }
                if (found && passAnswers) {
                    handler.OnAnswer(request, msg);
                }
            }
        }
    }
    CDrelmarctrl1* control = nullptr;
    std::shared_ptr<CSnapshotWait> snapshotWait;
    bool passAnswers = false;  // answers reach the handler (the rules are drawn)

private:
    std::atomic<int32_t> seq_{0};
    CLogicMdl& logic_;
    std::mutex lock_;
    std::deque<LOGIC_MESSAGE> queue_;
    std::map<int32_t, LOGIC_COMMAND> requests_;  // guarded by lock_
};

// What a measurement sees of the running grid.
struct GridRig {
    int windows = 0;
    CVideoDisplayDlg* grid = nullptr;
    CMonitorHandler* handler = nullptr;
    // Runs the client's main loop for ms: it sleeps until an event (a repaint request, a logic
    // message) or the end of the period, so its CPU time is the work, not a spinning loop.
    std::function<void(int ms)> pump;
    // Windows playing: the stream reported playing and the window has shown pictures.
    std::function<int()> playing;
    // Windows whose newest picture carries overlays (composed, or with overlays beside it).
    std::function<int()> overlaid;
    qel::videownd::CVideoCellWnd* Cell(int w) const { return grid->ControlWindow()->VideoWindow(w); }
};

// How the grid's cameras are set up: their analytics rules drawn or not, and the picture size.
struct GridKind {
    bool rules = false;
    const char* profile = "d1";
};

// The simulated platform with two devices, the logic module logged in, a grid of `windows` cameras
// straight from the devices, all playing (with their rules drawn when asked) and settled; then
// measure(rig).
void WithLiveGrid(benchmark::State& state, int windows, const std::function<void(GridRig&)>& measure,
                  GridKind kind = {})
{
    // Two devices, one of each maker, with half the cameras each.
    const int devices = 2;
    const int channels = (windows + 1) / 2;
    ChildProcess platform;
    std::vector<std::string> args{"--groups",
                                  "1",
                                  "--departments",
                                  "1",
                                  "--devices",
                                  std::to_string(devices),
                                  "--channels",
                                  std::to_string(channels),
                                  "--video",
                                  kind.profile,
                                  "--clip-seconds",
                                  "1",
                                  "--device-port-base",
                                  std::to_string(FreeLoopbackPortRange(2 * devices) - 1)};
    if (!platform.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword})) {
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
        client.passAnswers = kind.rules;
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
        store->SetVisitor(1);  // streams straight from the devices
        // The device grants, as the client asks for them after its login: they bring the DMS
        // routes that the analytics rules are asked through (without them every rule request is
        // answered "no DMS route").
        LOGIC_COMMAND grants{};
        grants.id = LOT_Cms_StartGrants;
        grants.kind = LK_NOTIFY;
        client.SendCommand(grants);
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
        parent.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, kGridWidth, kGridHeight}, nullptr, 0);
        {
            CVideoDisplayDlg grid(&handler);
            CVideoDisplayDlg::Settings gridSettings;
            gridSettings.divisionScreen = windows;
            grid.Create(&parent, RECT{0, 0, kGridWidth, kGridHeight}, gridSettings);
            client.control = &grid.Control();
            client.snapshotWait = grid.SnapshotWait();
            for (int w = 0; w < windows && w < static_cast<int>(cameras.size()); ++w) {
                handler.OpenCamera(cameras[static_cast<size_t>(w)], 0, "camera", w, 1);
            }
            QTimer end;
            end.setSingleShot(true);
            end.setTimerType(Qt::PreciseTimer);
            GridRig rig;
            rig.windows = windows;
            rig.grid = &grid;
            rig.handler = &handler;
            rig.pump = [&](int ms) {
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
            rig.playing = [&] {
                int n = 0;
                for (int w = 0; w < windows; ++w) {
                    n += records.GetWindowInfo(w)->busy == 1 && !grid.ControlWindow()->ShowsBackground(w) &&
                                 rig.Cell(w)->PicturesShown() > 25
                             ? 1
                             : 0;
                }
                return n;
            };
            rig.overlaid = [&] {
                int n = 0;
                for (int w = 0; w < windows; ++w) {
                    const auto frame = rig.Cell(w)->Surface()->latestFrame();
                    n += frame && (frame->overlay || frame->format == VideoFrame::kRgb32) ? 1 : 0;
                }
                return n;
            };
            const int64_t deadline = NowMs() + 120000;
            while (rig.playing() < windows && NowMs() < deadline) {
                rig.pump(100);
            }
            // The rules are asked for as each stream plays; a camera asked before the DMS's routes
            // were in is asked again, as the client does when the window opens again.
            for (int tries = 0; kind.rules && rig.overlaid() < windows && tries < 60; ++tries) {
                for (int w = 0; w < windows && w < static_cast<int>(cameras.size()); ++w) {
                    const auto frame = rig.Cell(w)->Surface()->latestFrame();
                    if (frame && (frame->overlay || frame->format == VideoFrame::kRgb32)) {
                        continue;
                    }
                    LOGIC_COMMAND rule{};
                    rule.id = LOT_Ptz_IvsRule;
                    rule.kind = LK_REQUEST;
                    records::PtzIvsRule{.live = 1,
                                        .detail = 0,
                                        .window = static_cast<int32_t>(rig.Cell(w)->GetRenderHandle()),
                                        .cameraId = cameras[static_cast<size_t>(w)]}
                        .Write(rule);
                    client.SendCommand(rule);
                }
                rig.pump(1000);
            }
            if (kind.rules && rig.overlaid() < windows) {
                state.SkipWithError("the analytics rules are not drawn in every window");
            }
            rig.pump(3000);  // settle: buffers filled, clips encoded
            measure(rig);
            handler.CloseAllVideo();
            rig.pump(300);
        }
        logic.Stop();
    }
    COvelaPlayer::cleanUp();
}

// Pictures shown per window per second over a period, and the cells' counters at its start.
struct ShownCount {
    std::vector<uint64_t> received, painted, paints, conversions;
    explicit ShownCount(const GridRig& rig)
    {
        for (int w = 0; w < rig.windows; ++w) {
            received.push_back(rig.Cell(w)->Surface()->publishedCount());
            painted.push_back(rig.Cell(w)->PicturesShown());
            paints.push_back(rig.Cell(w)->Paints());
            conversions.push_back(rig.Cell(w)->Conversions());
        }
    }
};

int64_t WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The age in ms of the newest picture each window holds, by its time strip against the clock (the
// cameras' pictures are of `profile`'s size, held as they were decoded or composed at the window's
// size); a window whose strip cannot be read counts as unreadable.
void SampleAges(const GridRig& rig, const VideoProfile& profile, std::vector<double>* ages, int* unreadable)
{
    const int64_t now = WallMs();
    for (int w = 0; w < rig.windows; ++w) {
        const auto frame = rig.Cell(w)->Surface()->latestFrame();
        uint32_t strip = 0;
        bool read = false;
        const I420Planes planes = frame ? frame->i420Planes() : I420Planes();
        if (planes) {
            read = ReadPatternStrip(
                profile.width, profile.height, frame->width, frame->height,
                [&](int32_t x, int32_t y) { return planes.plane[0][static_cast<size_t>(y) * planes.stride[0] + x]; },
                &strip);
        } else if (frame && frame->format == VideoFrame::kRgb32 &&
                   frame->data.size() >= static_cast<size_t>(frame->width) * frame->height * 4) {
            read = ReadPatternStrip(
                profile.width, profile.height, frame->width, frame->height,
                [&](int32_t x, int32_t y) {
                    const uint8_t* bgr = &frame->data[(static_cast<size_t>(y) * frame->width + x) * 4];
                    return (bgr[2] * 299 + bgr[1] * 587 + bgr[0] * 114) / 1000;
                },
                &strip);
        }
        if (read) {
            ages->push_back(static_cast<double>(StripAge(strip, now)));
        } else {
            ++*unreadable;
        }
    }
}

// One measured period of the grid, counted from `before`: the process's and the frame timer's
// processor time, the timer's runs and the pictures published to the windows' surfaces while the
// UI is pumped for periodMs; with a profile, the age of the windows' pictures four times a second.
struct GridPeriod {
    double seconds = 0, gridCpu = 0, timerCpu = 0, timerRuns = 0, received = 0;
    std::vector<double> ages;
    int unreadable = 0;
};

GridPeriod MeasureGridPeriod(GridRig& rig, const ShownCount& before, int periodMs,
                             const VideoProfile* profile = nullptr)
{
    GridPeriod p;
    const ThreadTimes timer0 = ThreadsNamed("frame-timer");
    const double cpu0 = CpuSeconds();
    const int64_t t0 = NowMs();
    for (int64_t now = t0; now < t0 + periodMs; now = NowMs()) {
        rig.pump(static_cast<int>(std::min<int64_t>(250, t0 + periodMs - now)));
        if (profile != nullptr) {
            SampleAges(rig, *profile, &p.ages, &p.unreadable);
        }
    }
    p.seconds = static_cast<double>(NowMs() - t0) / 1000.0;
    p.gridCpu = CpuSeconds() - cpu0;
    const ThreadTimes timer1 = ThreadsNamed("frame-timer");
    p.timerCpu = timer1.cpuSeconds - timer0.cpuSeconds;
    p.timerRuns = timer1.runs - timer0.runs;
    for (int w = 0; w < rig.windows; ++w) {
        p.received +=
            static_cast<double>(rig.Cell(w)->Surface()->publishedCount() - before.received[static_cast<size_t>(w)]);
    }
    return p;
}

void BM_LiveGridD1(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    WithLiveGrid(state, windows, [&](GridRig& rig) {
        for (auto _ : state) {
            const ShownCount before(rig);
            const double cpu0 = CpuSeconds();
            const int64_t t0 = NowMs();
            rig.pump(10000);
            const double seconds = static_cast<double>(NowMs() - t0) / 1000.0;
            const double cpu = CpuSeconds() - cpu0;
            state.SetIterationTime(seconds);
            double minReceived = 1e9, sumReceived = 0, minPainted = 1e9, sumPainted = 0, paints = 0, conversions = 0;
            for (int w = 0; w < windows; ++w) {
                const size_t i = static_cast<size_t>(w);
                const double r = static_cast<double>(rig.Cell(w)->Surface()->publishedCount() - before.received[i]);
                const double p = static_cast<double>(rig.Cell(w)->PicturesShown() - before.painted[i]);
                minReceived = std::min(minReceived, r / seconds);
                sumReceived += r / seconds;
                minPainted = std::min(minPainted, p / seconds);
                sumPainted += p / seconds;
                paints += static_cast<double>(rig.Cell(w)->Paints() - before.paints[i]);
                conversions += static_cast<double>(rig.Cell(w)->Conversions() - before.conversions[i]);
            }
            const double published = sumReceived * seconds;
            state.counters["playing"] = rig.playing();
            state.counters["cpu_cores"] = cpu / seconds;
            state.counters["fps_decoded_min"] = minReceived;
            state.counters["fps_decoded_avg"] = sumReceived / windows;
            state.counters["fps_painted_min"] = minPainted;
            state.counters["fps_painted_avg"] = sumPainted / windows;
            state.counters["paints_per_picture"] = published > 0 ? paints / published : 0;
            state.counters["conversions_per_picture"] = published > 0 ? conversions / published : 0;
        }
    });
}

void BM_GridVsBareDecode(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    GridKind kind;
    kind.rules = state.range(1) != 0;
    kind.profile = state.range(2) != 0 ? "cif" : "d1";
    constexpr int kRounds = 3;
    constexpr int kPeriodMs = 6000;
    ChildProcess bare;
    if (!bare.Start(SelfPath(), {"--bare-decode", std::to_string(windows), kind.profile}) ||
        !bare.WaitForText("bare ready", 120000)) {
        state.SkipWithError("the bare decode did not start");
        return;
    }
    WithLiveGrid(
        state, windows,
        [&](GridRig& rig) {
            for (auto _ : state) {
                std::vector<double> gridCores, bareCores, ratios, shown, shownMin, handed, gridMsPerPicture,
                    bareMsPerPicture, timerShare, timerWakeups, timerCores, ages;
                int unreadable = 0;
                long bareRss = 0;
                for (int round = 0; round < kRounds; ++round) {
                    const ShownCount before(rig);
                    const GridPeriod period = MeasureGridPeriod(rig, before, kPeriodMs, FindVideoProfile(kind.profile));
                    ages.insert(ages.end(), period.ages.begin(), period.ages.end());
                    unreadable += period.unreadable;
                    const double seconds = period.seconds;
                    const double gridCpu = period.gridCpu;
                    gridCores.push_back(gridCpu / seconds);
                    timerShare.push_back(gridCpu > 0 ? period.timerCpu / gridCpu : 0);
                    timerCores.push_back(period.timerCpu / seconds);
                    timerWakeups.push_back(period.timerRuns / seconds);
                    const double received = period.received;
                    gridMsPerPicture.push_back(received > 0 ? gridCpu * 1000 / received : 0);
                    double sum = 0, low = 1e9;
                    for (int w = 0; w < windows; ++w) {
                        const double p =
                            static_cast<double>(rig.Cell(w)->PicturesShown() - before.painted[static_cast<size_t>(w)]) /
                            seconds;
                        sum += p;
                        low = std::min(low, p);
                    }
                    shown.push_back(sum / windows);
                    shownMin.push_back(low);
                    handed.push_back(period.received / seconds / windows);
                    // The anchor's turn; the grid goes on meanwhile, unmeasured.
                    bare.WriteLine("run " + std::to_string(kPeriodMs));
                    std::string line;
                    const int64_t until = NowMs() + kPeriodMs + 30000;
                    bool got = false;
                    while (!got && NowMs() < until) {
                        rig.pump(50);
                        while (bare.ReadLine(&line, 5)) {
                            if (line.rfind("bare cpu=", 0) == 0) {
                                got = true;
                                break;
                            }
                        }
                    }
                    double cpu = 0, wall = 1;
                    long pictures = 0;
                    if (!got || std::sscanf(line.c_str(), "bare cpu=%lf wall=%lf pictures=%ld rss_kb=%ld", &cpu, &wall,
                                            &pictures, &bareRss) != 4) {
                        state.SkipWithError("no answer from the bare decode");
                        return;
                    }
                    bareCores.push_back(cpu / wall);
                    bareMsPerPicture.push_back(pictures > 0 ? cpu * 1000 / static_cast<double>(pictures) : 0);
                    ratios.push_back(gridCores.back() / bareCores.back());
                }
                auto median = [](std::vector<double> v) {
                    std::sort(v.begin(), v.end());
                    return v[v.size() / 2];
                };
                state.SetIterationTime(1);
                state.counters["playing"] = rig.playing();
                state.counters["grid_cores"] = median(gridCores);
                state.counters["bare_cores"] = median(bareCores);
                state.counters["ratio"] = median(ratios);
                state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
                state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
                state.counters["goal"] = 1.3;
                state.counters["rules"] = kind.rules ? 1 : 0;
                state.counters["overlaid"] = rig.overlaid();
                state.counters["grid_ms_per_picture"] = median(gridMsPerPicture);
                state.counters["bare_ms_per_picture"] = median(bareMsPerPicture);
                state.counters["timer_share"] = median(timerShare);
                state.counters["timer_cores"] = median(timerCores);
                state.counters["timer_wakeups_per_s"] = median(timerWakeups);
                state.counters["shown_fps_avg"] = median(shown);
                state.counters["shown_fps_min"] = median(shownMin);
                // Handed to the windows by the frame timer; above shown_fps_avg when a window's
                // newer picture replaced one it had not painted yet.
                state.counters["received_fps_avg"] = median(handed);
                state.counters["age_ms_median"] = ages.empty() ? -1 : median(ages);
                state.counters["age_ms_max"] = ages.empty() ? -1 : *std::max_element(ages.begin(), ages.end());
                state.counters["age_unreadable"] = unreadable;
                state.counters["grid_rss_mb"] = static_cast<double>(StatusKb("VmRSS")) / 1024;
                state.counters["bare_rss_mb"] = static_cast<double>(bareRss) / 1024;
            }
        },
        kind);
}

void BM_HiddenGridTimer(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    GridKind kind;
    kind.profile = state.range(1) != 0 ? "cif" : "d1";
    constexpr int kPeriodMs = 6000;
    WithLiveGrid(
        state, windows,
        [&](GridRig& rig) {
            QWidget* main = rig.grid->GetWidget()->window();
            for (auto _ : state) {
                struct Period {
                    double wakeups = 0, timerCores = 0, gridCores = 0, received = 0;
                };
                const auto measure = [&] {
                    Period p;
                    const GridPeriod period = MeasureGridPeriod(rig, ShownCount(rig), kPeriodMs);
                    p.wakeups = period.timerRuns / period.seconds;
                    p.timerCores = period.timerCpu / period.seconds;
                    p.gridCores = period.gridCpu / period.seconds;
                    p.received = period.received / period.seconds;
                    return p;
                };
                const Period shown = measure();
                main->hide();
                rig.pump(1000);  // every player has found its windows hidden
                const Period hidden = measure();
                const ShownCount before(rig);
                main->show();
                int resumed = 0;
                const int64_t until = NowMs() + 5000;
                while (resumed < windows && NowMs() < until) {
                    rig.pump(20);
                    resumed = 0;
                    for (int w = 0; w < windows; ++w) {
                        resumed += rig.Cell(w)->PicturesShown() > before.painted[static_cast<size_t>(w)] ? 1 : 0;
                    }
                }
                rig.pump(2000);
                state.SetIterationTime(1);
                state.counters["playing"] = rig.playing();
                state.counters["timer_wakeups_per_s_shown"] = shown.wakeups;
                state.counters["timer_wakeups_per_s_hidden"] = hidden.wakeups;
                state.counters["timer_cores_shown"] = shown.timerCores;
                state.counters["timer_cores_hidden"] = hidden.timerCores;
                state.counters["grid_cores_shown"] = shown.gridCores;
                state.counters["grid_cores_hidden"] = hidden.gridCores;
                state.counters["received_fps_shown"] = shown.received;
                state.counters["received_fps_hidden"] = hidden.received;
                state.counters["resumed"] = resumed;
            }
        },
        kind);
}

// Recording into files of a folder of its own with a local database there; removed afterwards.
class RecordFolder {
public:
    RecordFolder()
    {
        char pattern[] = "/tmp/qel-record-bench-XXXXXX";
        path = ::mkdtemp(pattern) != nullptr ? pattern : "";
        database = std::make_unique<CLocalDataBase>([this] {
            return CLocalDataBase::LoginPlace{path + "/", "127.0.0.1", 3};
        });
        CClientConfig::GetInstance()->SetRecordPath(path + "/Record");
        CClientConfig::GetInstance()->SetPicturePath(path + "/Picture");
    }
    ~RecordFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    uintmax_t Bytes() const
    {
        uintmax_t total = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path + "/Record", ec)) {
            if (entry.is_regular_file(ec)) {
                total += entry.file_size(ec);
            }
        }
        return total;
    }
    std::string path;
    std::unique_ptr<CLocalDataBase> database;
};

void BM_LocalRecordD1(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    constexpr int kPeriodMs = 6000;
    RecordFolder folder;
    WithLiveGrid(state, windows, [&](GridRig& rig) {
        rig.handler->SetLocalDataBase(folder.database.get());
        for (auto _ : state) {
            // The grid alone, then the same grid recording every window.
            double cpu0 = CpuSeconds();
            int64_t t0 = NowMs();
            rig.pump(kPeriodMs);
            const double plainCores = (CpuSeconds() - cpu0) / (static_cast<double>(NowMs() - t0) / 1000.0);
            int started = 0;
            for (int w = 0; w < windows; ++w) {
                started += rig.handler->ToggleLocalRecord(w) == 0 ? 1 : 0;
            }
            rig.pump(1000);
            const uintmax_t bytes0 = folder.Bytes();
            cpu0 = CpuSeconds();
            t0 = NowMs();
            rig.pump(kPeriodMs);
            const double seconds = static_cast<double>(NowMs() - t0) / 1000.0;
            const double recordingCores = (CpuSeconds() - cpu0) / seconds;
            const double bytesPerSecond = static_cast<double>(folder.Bytes() - bytes0) / seconds;
            for (int w = 0; w < windows; ++w) {
                rig.handler->ToggleLocalRecord(w);
            }
            rig.pump(1000);
            state.SetIterationTime(seconds);
            state.counters["recordings"] = started;
            state.counters["playing"] = rig.playing();
            state.counters["cpu_cores_plain"] = plainCores;
            state.counters["cpu_cores_recording"] = recordingCores;
            state.counters["cpu_cores_added"] = recordingCores - plainCores;
            state.counters["written_MB_per_s"] = bytesPerSecond / 1e6;
            state.counters["written_kB_per_s_per_window"] = bytesPerSecond / 1e3 / windows;
        }
    });
}

void BM_SnapshotToDialog(benchmark::State& state)
{
    constexpr int kShots = 20;
    RecordFolder folder;
    WithLiveGrid(state, 1, [&](GridRig& rig) {
        CClientConfig::GetInstance()->SetKeptPictureType(1);
        CClientConfig::GetInstance()->TimeOuts()[TO_Get_Capture_Picture] = 10000;
        std::chrono::steady_clock::time_point sent;
        std::vector<double> ms;
        rig.grid->ActionHooks().showPicture = [&](const PICTURE_ITEM&) {
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
            return IDCANCEL;
        };
        rig.grid->Control().SelectWindow(0);
        for (auto _ : state) {
            ms.clear();
            for (int i = 0; i < kShots; ++i) {
                sent = std::chrono::steady_clock::now();
                rig.grid->OnWindowCommand(ID_WINDOW_SNAPSHOT);
                rig.pump(50);
            }
            if (ms.empty()) {
                state.SkipWithError("no picture dialog");
                return;
            }
            std::sort(ms.begin(), ms.end());
            state.SetIterationTime(ms[ms.size() / 2] / 1000.0);
            state.counters["shots"] = static_cast<double>(ms.size());
            state.counters["median_ms"] = ms[ms.size() / 2];
            state.counters["min_ms"] = ms.front();
            state.counters["max_ms"] = ms.back();
        }
        rig.grid->ActionHooks().showPicture = nullptr;
    });
}

void BM_GridMemory(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    const int minutes = static_cast<int>(state.range(1));
    GridKind kind;
    kind.rules = true;
    kind.profile = state.range(2) != 0 ? "cif" : "d1";
    WithLiveGrid(
        state, windows,
        [&](GridRig& rig) {
            for (auto _ : state) {
                std::vector<long> rss;
                long threads = 0;
                const int64_t t0 = NowMs();
                for (int m = 0; m <= minutes; ++m) {
                    const int64_t due = t0 + static_cast<int64_t>(m) * 60000;
                    for (int64_t now = NowMs(); now < due; now = NowMs()) {
                        rig.pump(static_cast<int>(std::min<int64_t>(1000, due - now)));
                    }
                    rss.push_back(StatusKb("VmRSS"));
                    threads = StatusKb("Threads");
                    std::fprintf(stderr, "memory minute=%d rss_kb=%ld threads=%ld playing=%d\n", m, rss.back(), threads,
                                 rig.playing());
                }
                state.SetIterationTime(static_cast<double>(NowMs() - t0) / 1000.0);
                const long afterMinute = rss.size() > 1 ? rss[1] : rss[0];
                state.counters["rss_mb_first"] = static_cast<double>(rss.front()) / 1024;
                state.counters["rss_mb_1min"] = static_cast<double>(afterMinute) / 1024;
                state.counters["rss_mb_last"] = static_cast<double>(rss.back()) / 1024;
                state.counters["growth_kb_after_1min"] = static_cast<double>(rss.back() - afterMinute);
                state.counters["threads"] = static_cast<double>(threads);
                state.counters["playing"] = rig.playing();
            }
        },
        kind);
}

// Windows, minutes, CIF.
BENCHMARK(BM_GridMemory)->Args({36, 10, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// Windows, CIF.
BENCHMARK(BM_HiddenGridTimer)->Args({36, 1})->Args({36, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LocalRecordD1)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SnapshotToDialog)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveGridD1)->Arg(16)->Arg(36)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// Windows, rules drawn, CIF: 16 and 36 D1 windows without and with their rules; 36 CIF windows.
BENCHMARK(BM_GridVsBareDecode)
    ->Args({16, 0, 0})
    ->Args({36, 0, 0})
    ->Args({16, 1, 0})
    ->Args({36, 1, 0})
    ->Args({36, 0, 1})
    ->Args({36, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--bare-decode") == 0) {
        return BareDecodeMain(std::atoi(argv[2]), argc >= 4 ? argv[3] : "d1");
    }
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
