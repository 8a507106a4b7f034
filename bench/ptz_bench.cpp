// PTZ from the panel to the simulated DMS on loopback: the time from a direction button's press
// in the client (the panel, the real logic module and its DMS session) to the simulated DMS (a
// child process on 127.0.0.1) printing the cuPtz it received, median and 99th percentile; and the
// cuPtz requests per second the DMS receives while the button is held (the panel's repeat timer).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/services/simplatformfixture.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/uihandoff.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

class BenchMain : public IMainWindowServices {
public:
    explicit BenchMain(CLogicMdl& logic) : logic_(logic) {}
    int SendCommand(LOGIC_COMMAND& command) override
    {
        command.kind = LK_REQUEST;
        command.seq = ++seq_;
        logic_.PostRequest(command);
        return 0;
    }
    void SetWindowState(int, int) override {}
    void ClearWindowTitle(int) override {}
    void ShowNotice(const std::string&) override {}
    void AddInfoText(const std::string&) override {}
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}
    int GetSelectedWindow(HWND* render) override
    {
        if (render != nullptr)
            *render = 0;
        return 0;
    }

private:
    CLogicMdl& logic_;
    int seq_ = 0;
};

double NowMsPrecise()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool IsMove(const std::string& line, bool stop)
{
    return line.find("recv cuPtz ") != std::string::npos && line.find(stop ? "stop=1" : "stop=0") != std::string::npos;
}

void Pump(int ms)
{
    const int64_t until = NowMs() + ms;
    while (NowMs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The simulated platform and a logic module of the bench's own logged in to it.
class PtzBenchClient : public qel::client::testing::SimPlatformClient {
public:
    ~PtzBenchClient() { StopLogicModule(); }
    ChildProcess& Platform() { return platform_; }
    CLogicMdl& Logic() { return *logic_; }
    CDataCenter* Store() { return store_; }
};

void BM_PtzButton(benchmark::State& state)
{
    PtzBenchClient client;
    if (std::string failed =
            client.StartSimPlatform({.devices = 1, .channels = 1, .fps = 10, .options = {}, .waitForMedia = false});
        !failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    qel::client::testing::SimPlatformClient::LogInOptions login;
    login.ownModule = true;
    if (std::string failed = client.LogInToPlatform(login); !failed.empty()) {
        state.SkipWithError(("login failed: " + failed).c_str());
        return;
    }
    ChildProcess& platform = client.Platform();
    CLogicMdl& logic = client.Logic();
    CDataCenter* store = client.Store();
    BenchMain main(logic);
    std::string camera;
    store->ForEachDevice([&](const DEVICE_INFO& device) {
        if (camera.empty())
            camera = device.channelIds[0];
    });
    // As the client does after its login: the CMS grants the devices, which gives the logic module
    // their DMS routes.
    LOGIC_COMMAND grants{};
    grants.id = LOT_Cms_StartGrants;
    grants.kind = LK_NOTIFY;
    logic.PostRequest(grants);
    CHANNEL_INFO channel{};
    store->GetChannelInfo(camera.c_str(), &channel);
    const int64_t grantBy = NowMs() + 30000;
    DMS_ROUTE route{};
    while (store->GetDmsRoute(channel.deviceId, &route) != 0 && NowMs() < grantBy)
        Pump(20);
    if (store->GetDmsRoute(channel.deviceId, &route) != 0) {
        state.SkipWithError("no DMS route");
        return;
    }
    CVideoWindowRecords records;
    WND_VIDEO_INFO* record = records.GetWindowInfo(0);
    record->busy = 1;
    record->kind = 1;
    record->cameraId = camera;
    CPtzHelper helper;
    PtzServices services;
    services.store = [store] { return store; };
    services.main = &main;
    services.record = [&records](int window) { return records.GetWindowInfo(window); };
    // The panel's skin: the interface set of the program's language, which main selects.
    const ClientContext context(ProgramShellProviders());
    services.context = &context;
    helper.SetServices(services);
    CWnd parent;
    parent.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 700}, nullptr, 0);
    {
        CPTZControlDlg panel(&helper);
        panel.Create(&parent);
        panel.ShowWindow(SW_SHOW);
        CPtzButton* up = panel.Skin().PtzButton(IDC_PTZ_UP);
        // The first press opens the DMS session.
        up->OnLButtonDown(0, POINT{5, 5});
        platform.WaitFor([](const std::string& l) { return IsMove(l, false); }, 30000);
        up->OnLButtonUp(0, POINT{5, 5});
        platform.WaitFor([](const std::string& l) { return IsMove(l, true); }, 30000);
        for (auto _ : state) {
            std::vector<double> latencies;
            for (int i = 0; i < 200; ++i) {
                const double t0 = NowMsPrecise();
                up->OnLButtonDown(0, POINT{5, 5});
                if (!platform.WaitFor([](const std::string& l) { return IsMove(l, false); }, 30000))
                    break;
                latencies.push_back(NowMsPrecise() - t0);
                up->OnLButtonUp(0, POINT{5, 5});
                platform.WaitFor([](const std::string& l) { return IsMove(l, true); }, 30000);
            }
            std::sort(latencies.begin(), latencies.end());
            if (!latencies.empty()) {
                state.counters["press_to_dms_ms_median"] = latencies[latencies.size() / 2];
                state.counters["press_to_dms_ms_p99"] = latencies[latencies.size() * 99 / 100];
            }
            // Held for five seconds: the repeat timer runs in the event loop.
            int moves = 0;
            up->OnLButtonDown(0, POINT{5, 5});
            const int64_t t0 = NowMs();
            while (NowMs() - t0 < 5000) {
                Pump(20);
                while (platform.WaitFor([](const std::string& l) { return IsMove(l, false); }, 1))
                    ++moves;
            }
            up->OnLButtonUp(0, POINT{5, 5});
            Pump(500);
            while (platform.WaitFor([](const std::string& l) { return IsMove(l, false); }, 1))
                ++moves;
            state.counters["held_requests_per_s"] = moves / 5.0;
        }
    }
}

BENCHMARK(BM_PtzButton)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    // A program folder with the interface set the panel's skin comes from; a message box would
    // wait for a person, so boxes answer at once.
    std::string folder = (std::filesystem::temp_directory_path() / "qel-ptz-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    const std::string root = folder + "/";
    std::filesystem::copy(QEL_CLIENT_RESOURCES, root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n";
    CInitLanguage::GetInstance()->Init(root);
    CInitLanguage::GetInstance()->SelectFromConfig();
    qel::toolkit::LoadToolkitSkin(root, "Interface\\Default");
    qel::toolkit::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) { return IDOK; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qel::toolkit::SetMessageBoxHandler(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
