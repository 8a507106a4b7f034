// The e-map window over the map control (linked in, made directly), offscreen:
// - BM_EnableAllNodes: CElectricMapDlg::EnableAllNodes(1) for 2,000 online encoders of 32
//   channels with one alarm input each, a map of 1,000 of those cameras loaded: the time the UI
//   thread is held per call, and dispatch_calls, the control calls one pass makes.
// - BM_LoadDemoMap: the whole load of the simulated platform's demo site (a child process on
//   127.0.0.1): the map document asked for (1619) through the real logic module and its answer
//   stored, then CElectricMapDlg::LoadMapXml (the document written to "Images/", the nodes
//   enabled, LoadXMLFile) and the campus picture fetched from the picture server into "Images/".
#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "base/test/temp_dir.h"
#include "client/emap/electricmapdlg.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"
#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/cwnd.h"
#include "tools/tests/childprocess.h"

using qel::component::DISPID;
using qel::component::Variant;

namespace {

// Passed to the child process in its environment and used again in the login settings, so both
// sides agree.
const char* const kPassword = "emap-bench-word";
// Bounds each wait for the child's start-up lines, and each iteration's wait for the map answer
// and picture together.
constexpr int32_t kWaitMs = 90000;

// The control, every dispatch call counted.
class CountingControl : public qel::component::IControl {
public:
    // The counter is borrowed and must outlive the control, which the window obtains through
    // makeControl.
    explicit CountingControl(int64_t* calls) : calls_(calls) {}
    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) override
    {
        // Counted before forwarding, so a call that the real control rejects counts too. Advise
        // and CreateControlWindow pass through uncounted.
        ++*calls_;
        return real_.Invoke(id, kind, args, result);
    }
    void Advise(qel::component::IEventSink* sink) override { real_.Advise(sink); }
    HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) override
    {
        return real_.CreateControlWindow(parent, rect, id);
    }

private:
    CKorvaneCtrl real_;
    int64_t* calls_;
};

// Both the organisation and the map text take their camera ids from here, for example ch34_1, so a
// map node always names an existing channel.
std::string ChannelId(int device, int channel)
{
    return "ch" + std::to_string(device) + "_" + std::to_string(channel);
}

void BM_EnableAllNodes(benchmark::State& state)
{
    constexpr int kDevices = 2000;
    constexpr int kChannels = 32;
    CDataCenter store;
    auto* org = new RUDOrganization();
    for (int d = 1; d <= kDevices; ++d) {
        const std::string id = "dev" + std::to_string(d);
        auto* device = new RUDDevice(nullptr);
        device->id.Set(id.c_str());
        device->type.Set("1");
        device->title.Set(("Encoder " + std::to_string(d)).c_str());
        device->channel = kChannels;
        for (int c = 0; c < kChannels; ++c) {
            auto* channel = new RUDChannel(nullptr);
            channel->number = c;
            channel->id.Set(ChannelId(d, c).c_str());
            // Titles count channels from 1 while numbers and ids count from 0: channel 0 of device
            // 1 is ch1_0 with the title Camera 1-1.
            channel->title.Set(("Camera " + std::to_string(d) + "-" + std::to_string(c + 1)).c_str());
            device->AddChannel(c, channel);
        }
        auto* input = new RUDAlarm(nullptr);
        input->number = 0;
        input->id.Set((id + "I0").c_str());
        input->title.Set("Door contact");
        device->AddAlarm(0, input);
        org->AddDevice(id.c_str(), device);
    }
    store.SetOrganization(1, org);
    store.RebuildOrganizationIndex();
    store.ForEachDevice([&](const DEVICE_INFO& device) { store.SetDeviceStatus(device.deviceId, 1); });
    // A map of 1,000 of the cameras.
    std::string map =
        "<?xml version=\"1.0\"?>\n<MapInfo><Images id=\"1\" imgRoot=\"http://127.0.0.1:1/\">"
        "<Image id=\"1\" name=\"Site\" image=\"site.jpg\"/></Images><Maps><Map id=\"1\" linkPos=\"0:0\">";
    // With fewer cameras than devices, each camera lies on a different device. For i = 33 that is
    // device 34, channel 1, at x = 20 + 1221 % 3000 = 1241 and y = 20 + 3003 % 2000 = 1023, so pos
    // is 1241:1023.
    for (int i = 0; i < 1000; ++i)
        map += "<Camera id=\"" + ChannelId(i % kDevices + 1, i % kChannels) + "\" type=\"1\" direction=\"1\" pos=\"" +
               std::to_string(20 + (i * 37) % 3000) + ":" + std::to_string(20 + (i * 91) % 2000) + "\"/>";
    map += "</Map></Maps></MapInfo>\n";
    store.SetEMapXml(static_cast<int32_t>(map.size()), map.c_str());

    TempDir folder;
    // Declared before the window, as are the store and the folder, because the window's services
    // refer to them until it is destroyed.
    int64_t calls = 0;
    EMapServices s;
    s.store = [&store] { return &store; };
    s.programFolder = folder.path() + "/";
    s.makeControl = [&calls] { return std::make_unique<CountingControl>(&calls); };
    CElectricMapDlg window(nullptr, std::move(s));
    if (!window.Create(nullptr)) {
        state.SkipWithError("no window");
        return;
    }
    window.MoveWindow(0, 0, 1280, 800, TRUE);
    window.ShowWindow(SW_SHOW);
    // Its picture can't be fetched (nothing listens on port 1): the placeholder shows.
    const int loaded = window.LoadMapXml(1);
    // Only these two results end the benchmark. Another nonzero result is accepted here, unlike in
    // BM_LoadDemoMap, where the picture can be fetched and the load must return 0.
    if (loaded == -1 || loaded == -2) {
        state.SkipWithError("the map was not written");
        return;
    }
    // The counter already holds the calls made while the map was loaded, so each pass is measured
    // as a difference. The value reported is that of the last pass, not a sum.
    int64_t perPass = 0;
    for (auto _ : state) {
        const int64_t before = calls;
        window.EnableAllNodes(1);
        perPass = calls - before;
    }
    state.counters["dispatch_calls"] = static_cast<double>(perPass);
    // Counts the channels and alarm inputs of the whole organisation, 2000 * 33 = 66,000, not the
    // 1,000 cameras on the map.
    state.counters["nodes"] = kDevices * (kChannels + 1);
    window.DestroyWindow();
}
BENCHMARK(BM_EnableAllNodes)->Unit(benchmark::kMillisecond);

// The set-up runs once, untimed: start the child, read its port, log in, build the index, open the
// window. Each iteration then posts the request, waits for the answer, loads the map and waits for
// the picture file. A step that fails marks the benchmark as skipped with its own message.
void BM_LoadDemoMap(benchmark::State& state)
{
    ChildProcess platform;
    if (!platform.Start(QEL_SIMPLATFORM_PATH,
                        {"--groups", "1", "--departments", "1", "--devices", "3", "--channels", "4", "--no-devices",
                         "--dms", "0", "--control"},
                        {std::string("QEL_SIM_PASSWORD=") + kPassword})) {
        state.SkipWithError("the simulated platform did not start");
        return;
    }
    std::string line;
    if (!platform.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line)) {
        state.SkipWithError("no CMS");
        return;
    }
    // The port is known only from the child's output. The searched text is 10 characters long, so
    // adding 10 lands on the first digit, and stoi stops at the first character that is not one.
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    // The picture server must be up before the first load, because the iteration waits for a file
    // fetched from it.
    if (!platform.WaitForText("picture server listening on", kWaitMs)) {
        state.SkipWithError("no picture server");
        return;
    }
    CLogicMdl logic(0);
    CDataCenter* store = logic.GetDataCenter();
    std::atomic<int> answers{0};
    std::atomic<int> lastResult{-1};
    {
        LogicDriver driver(&logic, [&](const LOGIC_MESSAGE& msg) {
            if (msg.kind == LK_RESPONSE && msg.id == LOT_Cms_GetMapDocument) {
                // The result is stored before the count is raised, so a loop that sees the new
                // count reads the result belonging to that answer. The start value of -1 makes a
                // first request without an answer count as failed.
                lastResult.store(msg.result);
                answers.fetch_add(1);
            }
        });
        logic.Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.user = "admin";
        settings.password = kPassword;
        settings.stepTimeoutMs = 10000;
        LoginDocuments documents;
        if (!RunLoginSequence(driver, settings, &documents).Succeeded()) {
            state.SkipWithError("login failed");
            // This return bypasses the Stop at the end of the block, so the logic module is
            // stopped here.
            logic.Stop();
            return;
        }
        store->RebuildOrganizationIndex();
        store->SetCmsOnline(1);

        TempDir folder;
        EMapServices s;
        s.store = [store] { return store; };
        s.programFolder = folder.path() + "/";
        s.serverAddress = [] { return std::string("127.0.0.1"); };
        s.makeControl = [] { return std::make_unique<CKorvaneCtrl>(); };
        CElectricMapDlg window(nullptr, std::move(s));
        if (!window.Create(nullptr)) {
            state.SkipWithError("no window");
        } else {
            window.MoveWindow(0, 0, 1280, 800, TRUE);
            window.ShowWindow(SW_SHOW);
            // The appearance of this file marks the end of a load. It lies under the temporary
            // program folder, so a picture left by an earlier run of the program can't be mistaken
            // for it.
            const std::string picture = window.ImagesFolder() + "LocalDomain/campus.jpg";
            int32_t seq = 0;
            for (auto _ : state) {
                // Read before the request is posted; read afterwards, it could already include a
                // quick answer, and the loop below would wait until the deadline.
                const int before = answers.load();
                LOGIC_COMMAND fetch{};
                fetch.id = LOT_Cms_GetMapDocument;
                fetch.kind = LK_REQUEST;
                fetch.seq = ++seq;
                logic.PostRequest(fetch);
                // One deadline serves both waits: time spent on the answer is taken from what is
                // left for the picture. The loops pump the window's messages because this thread
                // is the UI thread and must not simply block.
                const int64_t until = NowMs() + kWaitMs;
                while (answers.load() == before && NowMs() < until)
                    qel::ui::ProcessPendingMessages(1);
                if (lastResult.load() != 0) {
                    state.SkipWithError("the map was not fetched");
                    // Leaves the loop instead of returning, so that the window is destroyed and
                    // the logic module and the child are stopped below.
                    break;
                }
                if (const int loaded = window.LoadMapXml(1); loaded != 0) {
                    state.SkipWithError(("the map did not load: " + std::to_string(loaded)).c_str());
                    break;
                }
                while (!std::filesystem::exists(picture) && NowMs() < until)
                    qel::ui::ProcessPendingMessages(1);
                if (!std::filesystem::exists(picture)) {
                    state.SkipWithError("the picture was not fetched");
                    break;
                }
            }
            window.DestroyWindow();
        }
        // The window goes first, then the logic module, and the child last, so the server is still
        // there while its client shuts down.
        logic.Stop();
    }
    platform.Stop();
}
// Much of an iteration is spent waiting for another process, which this thread's CPU time would
// leave out, so wall time is reported.
BENCHMARK(BM_LoadDemoMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed; a platform already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
