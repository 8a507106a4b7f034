// The playback window against the simulated platform (a child process on 127.0.0.1 with a
// recorded day per camera, streams at real time), offscreen, with the real logic module, the
// decode channels and the player library. The benchmark stands in for the record search: it stores
// a camera's day query and sends it as the search does; the time line is the window's real panel.
//
// BM_DayClickToTimeLine: from sending one camera's day query to the time line filled (every page
// answered, SetData done and both bars painted), 20 times: median, lowest and highest.
// BM_StartToFirstPicture: from StartMultiPlay of that day in the selected window to the first
// picture the player publishes to the window's surface, 20 starts (windows 0-3 in turn, each
// closed after its picture): median, lowest and highest, and how many took over 500 ms.
// BM_FourInStep: four cameras' days played in step in windows 0-3: the CPU time of this process
// (the client: logic module, receiving, decoding, conversion and painting; the platform's is not
// counted) per wall second over a steady period, and the pictures each window received.
// BM_FourInStepAfterAFastWindow: a camera's day in window 0 fast-forwarded twice (as the control
// bar does it) and stopped, then four cameras' days in step in windows 0-3, the platform sending
// ahead as the demo's does: after 30 s, how far apart the windows' played times are.
//
// One platform and one logged-in client serve the three; the platform lists a camera's day once
// its devices have written their recordings, which the first query waits for.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbackpanels.h"
#include "client/playback/playbackquerydouble.h"
#include "client/services/bartestsupport.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"
#include "platform/playsdk/psdkport.h"
#include "platform/surface/videosurface.h"
#include "player/ovelaplayer.h"
#include "tools/tests/childprocess.h"

namespace {

const char* const kPassword = "bench-word";
constexpr int kCameras = 4;
constexpr int kRounds = 20;
constexpr int32_t kWaitMs = 90000;

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Median, lowest and highest as counters; the median is the iteration's time.
void Report(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    state.SetIterationTime(median / 1000.0);
    state.counters["rounds"] = static_cast<double>(ms.size());
    state.counters["median_ms"] = median;
    state.counters["min_ms"] = ms.front();
    state.counters["max_ms"] = ms.back();
}

using BenchClient = playbacktesting::LogicClient;

using Search = playbacktesting::QueryingSearch;

// The window's time line panel, painting both bars as soon as it is handed a query's records.
class PaintedTimeLine : public CPlaybackTimeLinePanel {
public:
    void SetData(int32_t sequence, int filter, const RECORD_QUERY_RESULT& result) override
    {
        CPlaybackTimeLinePanel::SetData(sequence, filter, result);
        for (CTimeLineShowWnd* bar : {&Graphics().DayBar(), &Graphics().HourBar()}) {
            QWidget* widget = bar->GetWidget();
            if (widget == nullptr)
                continue;
            if (canvas_.size() != widget->size())
                canvas_ = QImage(widget->size(), QImage::Format_RGB32);
            widget->render(&canvas_);
        }
        lastTotal = result.total;
        ++sets;
    }
    int32_t lastTotal = 0;
    int sets = 0;

private:
    QImage canvas_;
};

// The platform, the logged-in logic module and the window, made once for every benchmark.
class Rig {
public:
    // Empty when ready; else why not.
    std::string Start()
    {
        program_ = std::make_unique<qel::bars::testing::ProgramFolder>();
        if (!platform_.Start(QEL_SIMPLATFORM_PATH,
                             {"--groups", "1", "--departments", "1", "--devices", "1", "--channels",
                              std::to_string(kCameras), "--video", "d1", "--clip-seconds", "1", "--record-day", "120",
                              "--device-port-base", std::to_string(FreeLoopbackPortRange(2) - 1), "--control"},
                             {std::string("QEL_SIM_PASSWORD=") + kPassword}))
            return "the simulated platform did not start";
        std::string line;
        if (!platform_.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line))
            return "no CMS";
        const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        if (!platform_.WaitForText("media server on", kWaitMs))
            return "no media server";
        // Recordings stream at real time, as a person watches them.
        if (!platform_.WriteLine("media-scale 1") || !platform_.WriteLine("echo taken") ||
            !platform_.WaitForText("qel-simplatform: echo taken", kWaitMs))
            return "the platform took no control line";

        COvelaPlayer::startUp();
        playerStarted_ = true;
        logic_ = std::make_unique<CLogicMdl>(0);
        store_ = logic_->GetDataCenter();
        client_ = std::make_unique<BenchClient>(*logic_);
        driver_ = std::make_unique<LogicDriver>(logic_.get(), [this](const LOGIC_MESSAGE& m) { client_->Observe(m); });
        logic_->Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.user = "admin";
        settings.password = kPassword;
        settings.stepTimeoutMs = 10000;
        LoginDocuments documents;
        if (!RunLoginSequence(*driver_, settings, &documents).Succeeded())
            return "login failed";
        store_->RebuildOrganizationIndex();
        store_->SetCmsOnline(1);
        store_->ForEachDevice([&](const DEVICE_INFO& device) {
            store_->SetDeviceStatus(device.deviceId, 1);
            for (int32_t i = 0; i < device.channelCount && i < kDeviceTableSlots; ++i) {
                if (device.channelIds[i][0] != '\0')
                    cameras.push_back(device.channelIds[i]);
            }
        });
        if (static_cast<int>(cameras.size()) < kCameras)
            return "too few cameras";

        search = std::make_unique<Search>(*client_);
        CPlaybackDlg::Services s;
        s.context = &program_->Context();
        s.main = client_.get();
        s.store = store_;
        s.records = &records_;
        CPlaybackDlg::UseChannelTable(s, CDecodeChannelTable::GetInstance());
        s.nextNumber = [this] { return ++numbers_; };
        s.translate = [](const std::string& text) { return text; };
        s.messageBox = [this](const std::string& text, UINT) {
            boxes.push_back(text);
            return IDOK;
        };
        s.recordFolder = program_->Root() + "Record/";
        PlaybackParts parts;
        parts.recordSearch = search.get();
        parts.timeLine = &timeLine;
        window = std::make_unique<CPlaybackDlg>(std::move(s), parts);
        if (!window->Create(nullptr))
            return "no playback window";
        window->MoveWindow(0, 0, 1280, 800);
        if (!timeLine.Create(
                *window, window->PanelWindows().timeLine, [this] { return search->QueryCount() > 0; },
                RECT{180, 700, 1270, 792}))
            return "no time line";
        window->ShowWindow(SW_SHOW);

        // The first query waits until the platform lists the day.
        const int64_t until = NowMs() + kWaitMs;
        while (NowMs() < until) {
            search->sequences.clear();
            const int32_t sequence = DayQuery(cameras[0]);
            if (sequence == 0)
                return "no answer to the day query";
            RECORD_QUERY held{};
            if (store_->GetRecordQuery(sequence, &held) == 0 && timeLine.lastTotal > 0)
                return {};
        }
        return "the platform listed no recordings";
    }

    ~Rig()
    {
        if (window) {
            for (int w = 0; w < kCameras; ++w)
                window->CloseWindowPlayback(w);
            PumpUntil([this] { return Idle(); }, 10000);
            window.reset();
        }
        driver_.reset();
        if (logic_)
            logic_->Stop();
        logic_.reset();
        platform_.Stop();
        if (playerStarted_)
            COvelaPlayer::cleanUp();
    }

    // Runs the client's main loop until done() or the time is up: it sleeps until an event (a
    // logic report, a repaint request), so what it measures is the work, not a spinning loop.
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWaitMs)
    {
        const int64_t until = NowMs() + timeoutMs;
        QTimer end;
        end.setSingleShot(true);
        end.setTimerType(Qt::PreciseTimer);
        for (int64_t now = NowMs(); now < until; now = NowMs()) {
            client_->Dispatch(window.get());
            if (done())
                return true;
            if (!end.isActive())
                end.start(static_cast<int>(std::min<int64_t>(until - now, 100)));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        client_->Dispatch(window.get());
        return done();
    }

    // Today's query of a camera (midnight to 23:59:59) stored and sent as the record search does,
    // made the search's query at the given row; its sequence once answered in full, else 0.
    int32_t DayQuery(const std::string& camera, size_t row = 0)
    {
        std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        RECORD_QUERY q{};
        q.sequence = ++numbers_;
        std::snprintf(q.id, sizeof(q.id), "%s", camera.c_str());
        q.source = 3;
        q.type = 1;
        q.beginTime = static_cast<int64_t>(std::mktime(&day));
        q.endTime = q.beginTime + 86399;
        search->sequences.resize(row);
        search->sequences.push_back(q.sequence);
        const int completed = search->completed;
        store_->SetRecordQuery(q.sequence, q);
        search->SendRecordQuery(q.sequence, 0, 0);
        return PumpUntil([&] { return search->completed > completed; }) ? q.sequence : 0;
    }

    WND_VIDEO_INFO* Record(int w) { return window->Record(w); }
    // A control line to the platform, taken.
    bool Control(const std::string& line)
    {
        return platform_.WriteLine(line) && platform_.WriteLine("echo taken") &&
               platform_.WaitForText("qel-simplatform: echo taken", kWaitMs);
    }
    // The stream time of the window's newest picture (UTC milliseconds), 0 while it has none.
    static int64_t PlayedMs(int w)
    {
        auto* channel = dynamic_cast<CDecodeSoftChannel*>(CDecodeChannelTable::GetInstance()->GetChannel(w));
        if (channel == nullptr || channel->Type() == CDecodeSoftChannel::kTypeNone)
            return 0;
        return PsdkFindPort(
                   channel->Type() == CDecodeSoftChannel::kTypeReduzi ? PsdkVendor::kMaker : PsdkVendor::kSecond,
                   channel->Port())
            ->playedUtcMs();
    }
    std::shared_ptr<VideoSurface> SurfaceOf(int w)
    {
        return VideoSurfaceRegistry::instance().find(window->Grid().RenderHandle(w));
    }
    uint64_t Published(int w)
    {
        auto surface = SurfaceOf(w);
        return surface ? surface->publishedCount() : 0;
    }
    bool Idle()
    {
        for (int w = 0; w < kCameras; ++w) {
            if (Record(w)->busy != 0)
                return false;
        }
        return true;
    }

    std::vector<std::string> cameras;
    std::unique_ptr<Search> search;
    PaintedTimeLine timeLine;
    std::unique_ptr<CPlaybackDlg> window;
    std::vector<std::string> boxes;

private:
    std::unique_ptr<qel::bars::testing::ProgramFolder> program_;
    ChildProcess platform_;
    bool playerStarted_ = false;
    std::unique_ptr<CLogicMdl> logic_;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<BenchClient> client_;
    std::unique_ptr<LogicDriver> driver_;
    CVideoWindowRecords records_;
    int32_t numbers_ = 1000;
};

std::unique_ptr<Rig> g_rig;
std::string g_rigError;

Rig* SharedRig(benchmark::State& state)
{
    if (!g_rig && g_rigError.empty()) {
        g_rig = std::make_unique<Rig>();
        g_rigError = g_rig->Start();
        if (!g_rigError.empty())
            g_rig.reset();
    }
    if (!g_rig)
        state.SkipWithError(g_rigError.c_str());
    return g_rig.get();
}

void BM_DayClickToTimeLine(benchmark::State& state)
{
    Rig* rig = SharedRig(state);
    if (rig == nullptr)
        return;
    for (auto _ : state) {
        std::vector<double> ms;
        int pages = 0;
        for (int i = 0; i < kRounds; ++i) {
            const int sets = rig->timeLine.sets;
            const int sends = rig->search->sends;
            const auto start = std::chrono::steady_clock::now();
            if (rig->DayQuery(rig->cameras[0]) == 0 || rig->timeLine.sets == sets) {
                state.SkipWithError("the time line was not filled");
                return;
            }
            ms.push_back(MsSince(start));
            pages = rig->search->sends - sends;
        }
        Report(state, ms);
        state.counters["records"] = rig->timeLine.lastTotal;
        state.counters["pages"] = pages;
    }
}

void BM_StartToFirstPicture(benchmark::State& state)
{
    Rig* rig = SharedRig(state);
    if (rig == nullptr)
        return;
    if (rig->DayQuery(rig->cameras[0]) == 0) {
        state.SkipWithError("no day to play");
        return;
    }
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < kRounds; ++i) {
            const int w = i % kCameras;
            rig->window->Grid().Select(w);
            const uint64_t before = rig->Published(w);
            const auto start = std::chrono::steady_clock::now();
            if (!rig->window->StartMultiPlay() || !rig->PumpUntil([&] { return rig->Published(w) > before; })) {
                state.SkipWithError("no picture");
                return;
            }
            ms.push_back(MsSince(start));
            rig->window->CloseWindowPlayback(w);
            if (!rig->PumpUntil([&] { return rig->Idle(); })) {
                state.SkipWithError("the playback did not stop");
                return;
            }
        }
        Report(state, ms);
        // Starts slower than 500 ms (one that waits for a later key frame takes about a GOP).
        state.counters["over_500ms"] =
            static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 500; }));
    }
}

void BM_FourInStep(benchmark::State& state)
{
    constexpr int kSettleMs = 3000;
    constexpr int kPeriodMs = 10000;
    Rig* rig = SharedRig(state);
    if (rig == nullptr)
        return;
    for (int row = 0; row < kCameras; ++row) {
        if (rig->DayQuery(rig->cameras[static_cast<size_t>(row)], static_cast<size_t>(row)) == 0) {
            state.SkipWithError("no day to play");
            return;
        }
    }
    std::vector<uint64_t> base(kCameras);
    for (int w = 0; w < kCameras; ++w)
        base[static_cast<size_t>(w)] = rig->Published(w);
    if (!rig->window->StartMultiPlay() || !rig->PumpUntil([&] {
            for (int w = 0; w < kCameras; ++w) {
                if (rig->Published(w) < base[static_cast<size_t>(w)] + 25)
                    return false;
            }
            return true;
        })) {
        state.SkipWithError("the four windows did not play");
        return;
    }
    const auto settle = std::chrono::steady_clock::now();
    rig->PumpUntil([&] { return MsSince(settle) >= kSettleMs; });
    for (auto _ : state) {
        std::vector<uint64_t> before(kCameras);
        for (int w = 0; w < kCameras; ++w)
            before[static_cast<size_t>(w)] = rig->Published(w);
        const double cpu0 = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        rig->PumpUntil([&] { return MsSince(start) >= kPeriodMs; });
        const double seconds = MsSince(start) / 1000.0;
        const double cpu = CpuSeconds() - cpu0;
        double low = 1e9, sum = 0;
        int synchronous = 0;
        for (int w = 0; w < kCameras; ++w) {
            const double fps = static_cast<double>(rig->Published(w) - before[static_cast<size_t>(w)]) / seconds;
            low = std::min(low, fps);
            sum += fps;
            synchronous += rig->Record(w)->synchronous == 1 && rig->Record(w)->busy == 2 ? 1 : 0;
        }
        state.SetIterationTime(seconds);
        state.counters["in_step"] = synchronous;
        state.counters["cpu_s_per_s"] = cpu / seconds;
        state.counters["fps_min"] = low;
        state.counters["fps_avg"] = sum / kCameras;
    }
    for (int w = 0; w < kCameras; ++w)
        rig->window->CloseWindowPlayback(w);
    rig->PumpUntil([&] { return rig->Idle(); });
}

void BM_FourInStepAfterAFastWindow(benchmark::State& state)
{
    constexpr int kPlayMs = 30000;
    Rig* rig = SharedRig(state);
    if (rig == nullptr)
        return;
    if (!rig->Control("media-scale 4")) {
        state.SkipWithError("the platform took no control line");
        return;
    }
    for (auto _ : state) {
        // Window 0 alone, fast-forwarded twice for two seconds of its play, stopped.
        rig->window->Grid().Select(0);
        if (rig->DayQuery(rig->cameras[0]) == 0 || !rig->window->StartMultiPlay() ||
            !rig->PumpUntil([&] { return Rig::PlayedMs(0) > 0; })) {
            state.SkipWithError("window 0 did not play");
            return;
        }
        CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(0);
        channel->Fast(0);
        channel->Fast(0);
        rig->Record(0)->playSpeed = 4096;
        const auto fast = std::chrono::steady_clock::now();
        rig->PumpUntil([&] { return MsSince(fast) >= 2000; });
        rig->window->CloseWindowPlayback(0);
        if (!rig->PumpUntil([&] { return rig->Idle(); })) {
            state.SkipWithError("window 0 did not stop");
            return;
        }
        // The four in step.
        for (int row = 0; row < kCameras; ++row) {
            if (rig->DayQuery(rig->cameras[static_cast<size_t>(row)], static_cast<size_t>(row)) == 0) {
                state.SkipWithError("no day to play");
                return;
            }
        }
        if (!rig->window->StartMultiPlay() || !rig->PumpUntil([&] {
                for (int w = 0; w < kCameras; ++w) {
                    if (Rig::PlayedMs(w) <= 0 || rig->Record(w)->seekAnswered == 0)
                        return false;
                }
                return true;
            })) {
            state.SkipWithError("the four windows did not play");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        rig->PumpUntil([&] { return MsSince(start) >= kPlayMs; });
        int64_t played[kCameras] = {};
        for (int w = 0; w < kCameras; ++w)
            played[w] = Rig::PlayedMs(w);
        const auto [low, high] = std::minmax_element(played, played + kCameras);
        state.SetIterationTime(MsSince(start) / 1000.0);
        state.counters["spread_ms"] = static_cast<double>(*high - *low);
        for (int w = 1; w < kCameras; ++w)
            state.counters["w0_minus_w" + std::to_string(w) + "_ms"] = static_cast<double>(played[0] - played[w]);
    }
    for (int w = 0; w < kCameras; ++w)
        rig->window->CloseWindowPlayback(w);
    rig->PumpUntil([&] { return rig->Idle(); });
    rig->Control("media-scale 1");
}

BENCHMARK(BM_DayClickToTimeLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstPicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourInStep)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FourInStepAfterAFastWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
    g_rig.reset();
    return 0;
}
