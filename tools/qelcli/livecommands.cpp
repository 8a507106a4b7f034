#include "tools/qelcli/livecommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/live/livesettings.h"
#include "model/datastore/datacenter.h"
#include "platform/surface/videosurface.h"

namespace {

constexpr int32_t kSurfaceWidth = 352;
constexpr int32_t kSurfaceHeight = 288;

struct CliWindow {
    uint32_t surface = 0;
    std::string camera;
    int32_t deviceFlag = 0;
    int32_t transport = 0;
    bool direct = false;
    std::string mode;  // as the open command named it
    bool open = false;
    uint64_t lastCount = 0;
};

struct LiveState {
    std::mutex lock;
    std::condition_variable changed;
    std::map<int32_t, CliWindow> windows;    // by window number; guarded by lock
    std::map<uint32_t, int32_t> lastReport;  // by surface: the last notification 4 code
    std::thread reporter;
    std::atomic<bool> stopReporter{false};
    // One open at a time: an open changes the engine's open settings until its window reports.
    std::mutex openLock;
    // Windows whose stream ended by itself, by number: when to open them again (steady ms).
    std::map<int32_t, int64_t> reopenDue;  // guarded by lock
    std::thread reopener;
    std::atomic<bool> stopReopener{false};
};

LiveState& State()
{
    static LiveState state;
    return state;
}

// Reasons of notification 7 after which a window is opened again (the grid's choice).
constexpr int32_t kEndServerGone = 0;
constexpr int32_t kEndStopped = 4;
constexpr int32_t kEndDeviceDisconnected = 5;
constexpr int32_t kReopenRetryMs = 1000;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A window's report as the driver says it: "report CODE" and the code's words (-1: none came).
std::string ReportText(int32_t code)
{
    return "report " + std::to_string(code) + CliCodeWords(code);
}

bool WindowNumber(CliContext& context, const std::string& word, int32_t* number)
{
    return CliNumber(context, word, "WINDOW", 1, kCliWindows, number);
}

// The window's surface, made on first use.
uint32_t SurfaceOf(int32_t number)
{
    LiveState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    CliWindow& w = s.windows[number];
    if (w.surface == 0) {
        w.surface = VideoSurfaceRegistry::instance().create(kSurfaceWidth, kSurfaceHeight);
    }
    return w.surface;
}

LOGIC_COMMAND OpenCommand(const CliWindow& w)
{
    LOGIC_COMMAND c = MakeCliCommand(LOT_Live_Open);
    c.kind = LK_NOTIFY;
    records::LiveOpen{.isDevice = w.deviceFlag,
                      .streamType = 1,
                      .window = static_cast<int32_t>(w.surface),
                      .transport = static_cast<uint32_t>(w.transport),
                      .cameraId = w.camera}
        .Write(c);
    return c;
}

// Waits for the surface's next report; its code, or -1 on time-out. With shownSince, a picture the
// surface shows after that many is as good as a report of 0 (a stream that reports only its
// failures).
int32_t WaitReport(uint32_t surface, int32_t timeoutMs, std::optional<uint64_t> shownSince = std::nullopt)
{
    constexpr auto kPictureCheck = std::chrono::milliseconds(20);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::shared_ptr<VideoSurface> shown =
        shownSince ? VideoSurfaceRegistry::instance().find(surface) : std::shared_ptr<VideoSurface>();
    LiveState& s = State();
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        if (const auto report = s.lastReport.find(surface); report != s.lastReport.end()) {
            return report->second;
        }
        if (shown != nullptr && shown->publishedCount() > *shownSince) {
            return 0;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return -1;
        }
        s.changed.wait_until(guard, shown != nullptr ? std::min(until, now + kPictureCheck) : until);
    }
}

// Sets the open settings for a window's mode, posts the open and waits for the window's report;
// the report's code, or -1. With picturesSay (a paused direct window opened again, whose stream
// reports only its failures) the window's next picture says it plays. Under openLock.
int32_t OpenWindow(CDataCenter* store, const std::function<void(const LOGIC_COMMAND&)>& post, const CliWindow& w,
                   int32_t timeoutMs, bool picturesSay = false)
{
    {
        LiveState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.lastReport.erase(w.surface);
    }
    std::optional<uint64_t> shownSince;
    if (const auto surface = VideoSurfaceRegistry::instance().find(w.surface); surface != nullptr && picturesSay) {
        shownSince = surface->publishedCount();
    }
    // The settings the open is made under (the engine reads them as it handles the open).
    GetLiveViewSettings().useProxy.store(w.mode == "proxy" ? 1 : 0);
    store->SetVisitor(w.direct ? 1 : 0);
    post(OpenCommand(w));
    const int32_t code = WaitReport(w.surface, timeoutMs, shownSince);
    store->SetVisitor(0);
    GetLiveViewSettings().useProxy.store(0);
    return code;
}

// The shell asks the CMS for the device's status before it shows the device's cameras.
void EnsureOnline(CliContext& context, const std::string& deviceId)
{
    if (context.store->GetDeviceStatus(deviceId.c_str()) == 1) {
        return;
    }
    LOGIC_COMMAND status = MakeCliCommand(LOT_Cms_DeviceStatus);
    records::CmsDeviceStatus{.table = 1, .deviceId = deviceId}.Write(status);
    AskCli(context, status);
}

// The open window of a WINDOW word (a copy); with close set it is marked closed.
CliOutcome FindOpenWindow(CliContext& context, const std::string& word, bool close, CliWindow* out)
{
    int32_t number = 0;
    if (!WindowNumber(context, word, &number)) {
        return CliOutcome::Usage;
    }
    LiveState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(number);
    if (it == s.windows.end() || !it->second.open) {
        context.print("window " + word + " shows nothing");
        return CliOutcome::Failed;
    }
    *out = it->second;
    if (close) {
        it->second.open = false;
    }
    return CliOutcome::Done;
}

}  // namespace

CliOutcome LiveOpen(CliContext& context, const CliArgs& args)
{
    int32_t number = 0;
    if (!WindowNumber(context, args[1], &number)) {
        return CliOutcome::Usage;
    }
    const std::string mode = args.size() > 2 ? args[2] : "udp";
    if (mode != "udp" && mode != "tcp" && mode != "proxy" && mode != "direct") {
        return CliOutcome::Usage;
    }
    int32_t channel = 0;
    const std::unique_ptr<DEVICE_INFO> device = ResolveCliCamera(context, args[0], &channel);
    if (!device) {
        return CliOutcome::Failed;
    }
    EnsureOnline(context, device->deviceId);
    SurfaceOf(number);
    LiveState& s = State();
    std::lock_guard<std::mutex> opening(s.openLock);
    CliWindow w;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        CliWindow& entry = s.windows[number];
        entry.camera = args[0];
        entry.deviceFlag = args[0] == device->deviceId ? 1 : 0;
        entry.transport = mode == "tcp" ? 1 : 0;
        entry.direct = mode == "direct";
        entry.mode = mode;
        entry.open = true;
        s.reopenDue.erase(number);
        w = entry;
    }
    const int32_t code = OpenWindow(context.store, context.post, w, context.timeoutMs);
    if (code != 0) {
        std::lock_guard<std::mutex> guard(s.lock);
        s.windows[number].open = false;
    }
    context.print("window " + std::to_string(number) + " " + args[0] + " " + mode + ": " +
                  (code == 0 ? std::string("playing") : ReportText(code)));
    return code == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

bool LiveWindowOf(int32_t number, uint32_t* surface, std::string* camera)
{
    LiveState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(number);
    if (it == s.windows.end() || !it->second.open) {
        return false;
    }
    *surface = it->second.surface;
    *camera = it->second.camera;
    return true;
}

CliOutcome LiveClose(CliContext& context, const CliArgs& args)
{
    CliWindow w;
    const CliOutcome found = FindOpenWindow(context, args[0], true, &w);
    if (found != CliOutcome::Done) {
        return found;
    }
    // The engine closes the window here and tells the servers without waiting for their answers.
    LOGIC_COMMAND c = MakeCliCommand(LOT_Live_CloseWindow);
    records::LiveWindow{.streamType = 1, .window = static_cast<int32_t>(w.surface), .cameraId = w.camera}.Write(c);
    LOGIC_MESSAGE answer;
    if (!AskCliAnswer(context, c, &answer)) {
        return CliOutcome::Failed;
    }
    if (answer.result != LR_OK) {
        context.print("window " + args[0] + ": close refused with " + CliResultText(answer.result));
        return CliOutcome::Failed;
    }
    context.print("window " + args[0] + ": closed");
    return CliOutcome::Done;
}

CliOutcome LivePause(CliContext& context, const CliArgs& args)
{
    CliWindow w;
    const CliOutcome found = FindOpenWindow(context, args[0], false, &w);
    if (found != CliOutcome::Done) {
        return found;
    }
    LOGIC_COMMAND c = MakeCliCommand(LOT_Live_PauseWindow);
    records::LiveWindow{.remove = 0, .streamType = 1, .window = static_cast<int32_t>(w.surface), .cameraId = w.camera}
        .Write(c);
    return AskCli(context, c);
}

CliOutcome LiveResume(CliContext& context, const CliArgs& args)
{
    CliWindow w;
    const CliOutcome found = FindOpenWindow(context, args[0], false, &w);
    if (found != CliOutcome::Done) {
        return found;
    }
    // Opening a paused window again resumes its stream. Through the media server the window reports
    // as an open does: playing once the stream plays again, or why it does not. From the device a
    // resumed stream reports only why it does not play (the device would not start it again); that
    // it plays shows in the window's next picture.
    std::lock_guard<std::mutex> opening(State().openLock);
    const int32_t code = OpenWindow(context.store, context.post, w, context.timeoutMs, w.direct);
    context.print("window " + args[0] + " " + w.camera + " " + w.mode + ": " +
                  (code == 0 ? std::string("playing") : ReportText(code)));
    return code == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

void ObserveLive(const LOGIC_MESSAGE& msg)
{
    if (msg.kind == LK_NOTIFY && msg.id == LOT_Ui_LiveEnded) {
        // As the client's grid does: a stream that the server, the CMS or the device ended is asked
        // for again in every window that showed it.
        const records::LiveEnded ended = records::LiveEnded::Read(msg);
        const int32_t reason = ended.reason;
        if (reason != kEndServerGone && reason != kEndStopped && reason != kEndDeviceDisconnected) {
            return;
        }
        LiveState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        for (const auto& [number, w] : s.windows) {
            if (w.open && w.camera == ended.cameraId) {
                s.reopenDue[number] = SteadyMs();
            }
        }
        return;
    }
    if (msg.kind != LK_NOTIFY || msg.id != LOT_Ui_LiveState) {
        return;
    }
    LiveState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        const records::LiveState state = records::LiveState::Read(msg);
        s.lastReport[static_cast<uint32_t>(state.window)] = state.code;
    }
    s.changed.notify_all();
}

void StartLiveDecodeReport(const std::function<void(const std::string&)>& print, int32_t periodMs)
{
    LiveState& s = State();
    s.stopReporter = false;
    s.reporter = std::thread([print, periodMs] {
        LiveState& st = State();
        auto last = std::chrono::steady_clock::now();
        while (!st.stopReporter.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto now = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(now - last).count();
            if (seconds * 1000 < periodMs) {
                continue;
            }
            last = now;
            std::string line = "fps";
            bool playing = false;  // no line until an open window has shown a picture
            std::lock_guard<std::mutex> guard(st.lock);
            for (auto& [number, w] : st.windows) {
                auto surface = VideoSurfaceRegistry::instance().find(w.surface);
                if (!w.open || surface == nullptr) {
                    continue;
                }
                const uint64_t count = surface->publishedCount();
                char item[64];
                std::snprintf(item, sizeof(item), " %d:%.1f", number,
                              static_cast<double>(count - w.lastCount) / seconds);
                line += item;
                w.lastCount = count;
                playing = playing || count > 0;
            }
            if (playing) {
                print(line);
            }
        }
    });
}

void StopLiveDecodeReport()
{
    LiveState& s = State();
    s.stopReporter = true;
    if (s.reporter.joinable()) {
        s.reporter.join();
    }
}

void StartLiveReopen(const CliContext& context)
{
    LiveState& s = State();
    s.stopReopener = false;
    CDataCenter* store = context.store;
    auto post = context.post;
    auto print = context.print;
    const int32_t timeoutMs = context.timeoutMs;
    s.reopener = std::thread([store, post, print, timeoutMs] {
        LiveState& st = State();
        while (!st.stopReopener.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard<std::mutex> opening(st.openLock);
            CliWindow w;
            int32_t number = 0;
            {
                std::lock_guard<std::mutex> guard(st.lock);
                auto due = st.reopenDue.begin();
                while (due != st.reopenDue.end() && due->second > SteadyMs()) {
                    ++due;
                }
                if (due == st.reopenDue.end()) {
                    continue;
                }
                number = due->first;
                st.reopenDue.erase(due);
                auto it = st.windows.find(number);
                if (it == st.windows.end() || !it->second.open) {
                    continue;
                }
                w = it->second;
            }
            // As after a relogin in the client: the device's state is asked for when it is not
            // known to be online (the answer comes while the open is tried, or before the next try).
            auto device = std::make_unique<DEVICE_INFO>();
            int32_t channel = 0;
            if (store->ResolveDeviceOrChannel(w.camera.c_str(), device.get(), &channel) == 0 &&
                store->GetDeviceStatus(device->deviceId) != 1) {
                LOGIC_COMMAND status = MakeCliCommand(LOT_Cms_DeviceStatus);
                records::CmsDeviceStatus{.table = 1,
                                         .deviceId = records::Bounded(device->deviceId, sizeof(device->deviceId))}
                    .Write(status);
                post(status);
            }
            const int32_t code = OpenWindow(store, post, w, timeoutMs);
            const std::string name = "window " + std::to_string(number) + " " + w.camera + " " + w.mode;
            if (code == 0) {
                print(name + ": playing again");
                continue;
            }
            // Tried again a second later while the window stays open, as the grid's re-open timer does.
            print(name + ": " + ReportText(code) + ", opening again");
            std::lock_guard<std::mutex> guard(st.lock);
            auto it = st.windows.find(number);
            if (it != st.windows.end() && it->second.open) {
                st.reopenDue[number] = SteadyMs() + kReopenRetryMs;
            }
        }
    });
}

void StopLiveReopen()
{
    LiveState& s = State();
    s.stopReopener = true;
    if (s.reopener.joinable()) {
        s.reopener.join();
    }
}
