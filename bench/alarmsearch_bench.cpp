// The alarm search page's chain against the simulated platform (a child process on 127.0.0.1,
// its organisation without devices: five encoders of four channels in one department), offscreen,
// with the real logic module, the playback window and its record list.
//
// BM_DepartmentChain: a day of the department searched with "All Alarm": 80 queries of 2302
// (four per channel), each sent when the one before was answered, the first channel's 200
// alarms listed as they come; one search per iteration. queries_per_s is the chain's pace:
// queries over the wall time from the day chosen to the last answer handled.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackalarmsearchpanel.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackpanels.h"
#include "client/playback/playbackquerydouble.h"
#include "client/services/bartestsupport.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "tools/tests/childprocess.h"

namespace {

// Given to the simulated platform through its environment and used again for the login, so both
// sides must take it from here.
const char* const kPassword = "bench-word";
// The limit for each single wait, not for the whole run.
constexpr int32_t kWaitMs = 90000;

// Holds one logged-in client for the whole program. Start must return an empty string before
// SearchToday is called, and the searches then share the same session, window and panels.
class Rig {
public:
    // Empty when ready; else why not.
    std::string Start()
    {
        program_ = std::make_unique<qel::bars::testing::ProgramFolder>();
        if (!platform_.Start(QEL_SIMPLATFORM_PATH,
                             {"--groups", "1", "--departments", "1", "--devices", "5", "--channels", "4",
                              "--no-devices", "--dms", "0", "--control"},
                             {std::string("QEL_SIM_PASSWORD=") + kPassword}))
            return "the simulated platform did not start";
        std::string line;
        if (!platform_.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line))
            return "no CMS";
        const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        // The echo is sent after the fill command, so its answer shows that the platform has read
        // past that command. This keeps the login and the searches from starting before the alarms
        // were asked for.
        if (!platform_.WriteLine("alarm-fill 200 dev1_1 3 0") || !platform_.WriteLine("echo taken") ||
            !platform_.WaitForText("qel-simplatform: echo taken", kWaitMs))
            return "the platform took no control line";

        logic_ = std::make_unique<CLogicMdl>(0);
        store_ = logic_->GetDataCenter();
        client_ = std::make_unique<playbacktesting::LogicClient>(*logic_);
        // Messages seen by the driver are passed on to client_, which therefore has to exist
        // before the driver is made.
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

        CPlaybackDlg::Services s;
        s.main = client_.get();
        s.store = store_;
        s.records = &records_;
        s.nextNumber = [this] { return ++numbers_; };
        s.translate = [](const std::string& text) { return text; };
        // Boxes are recorded and answered with OK at once, since a modal box would stall an
        // unattended run.
        s.messageBox = [this](const std::string& text, UINT) {
            boxes.push_back(text);
            return IDOK;
        };
        // Timers requested through these services are not started, so no timer callback from them
        // takes part in the measured chain.
        s.startTimer = [](UINT_PTR, UINT) {};
        s.killTimer = [](UINT_PTR) {};
        RecordListHost listHost;
        listHost.store = store_;
        listHost.deviceInfo = [this](const char* id, DEVICE_INFO* out) { return store_->GetDeviceInfo(id, out); };
        listHost.translate = [](const std::string& text) { return text; };
        listHost.recordSearchTimeoutMs = 0;
        list_ = std::make_unique<CPlaybackRecordListPanel>(listHost);
        // The panel has to be built from s before s is moved into the window below.
        alarm = std::make_unique<CPlaybackAlarmSearchPanel>(s);
        PlaybackParts parts;
        parts.recordList = list_.get();
        parts.alarmSearch = alarm.get();
        parts.alarmSequence = [this] { return alarm->CurrentSequence(); };
        window_ = std::make_unique<CPlaybackDlg>(std::move(s), parts);
        if (!window_->Create(nullptr))
            return "no playback window";
        window_->MoveWindow(0, 0, 1280, 800);
        // The window comes first because both panels are created inside it, and the alarm panel
        // also needs the record list that is created just before it.
        if (!list_->Create(window_.get(), RECT{200, 400, 1270, 790}) ||
            !alarm->Create(*window_, window_->PanelWindows().search, *list_, list_->List(), RECT{6, 28, 256, 630}))
            return "no alarm search";
        window_->ShowWindow(SW_SHOW);
        window_->ShowAlarmSearch();
        CMyTreeCtrl& tree = alarm->Page().Tree();
        // Walks down through first children only and stops at the first department, which is
        // enough for the one group and one department asked of the platform. If none is found
        // nothing is selected.
        for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetChildItem(item)) {
            auto node = reinterpret_cast<IOrganizationView::Node>(tree.GetItemData(item));
            if (node != nullptr && alarm->Page().View()->Type(node) == IOrganizationView::kDepartment) {
                tree.SelectItem(item);
                alarm->Page().OnTreeSelection();
                break;
            }
        }
        if (!alarm->Page().SelectType(alarmsearch::kAll))
            return "no department to search";
        alarm->Page().SetTimes(0, 0, 0, 23, 59, 59);
        return {};
    }

    // Takes the client apart from the outside in. The window refers to both panels by raw pointer,
    // and the panels use the store obtained from the logic module, so each goes before what it
    // relies on. The platform stops last, so it is still there while the logic module shuts down.
    // After a Start that failed halfway the unset pointers are simply skipped.
    ~Rig()
    {
        window_.reset();
        alarm.reset();
        list_.reset();
        driver_.reset();
        if (logic_)
            logic_->Stop();
        logic_.reset();
        platform_.Stop();
    }

    // Runs the client's main loop until done() or the time is up, sleeping until an event.
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWaitMs)
    {
        const int64_t until = NowMs() + timeoutMs;
        QTimer end;
        end.setSingleShot(true);
        for (int64_t now = NowMs(); now < until; now = NowMs()) {
            client_->Dispatch(window_.get());
            if (done())
                return true;
            // WaitForMoreEvents can block without limit when nothing happens, so a timer wakes it
            // after at most 100 ms, or sooner near the deadline: with 30 ms left it is started for
            // 30 ms. A timer that is still running is left alone.
            if (!end.isActive())
                end.start(static_cast<int>(std::min<int64_t>(until - now, 100)));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // Messages that arrived during the last wait are handled before the final check, so a
        // result that came just in time still counts.
        client_->Dispatch(window_.get());
        return done();
    }

    // One search of today; the number of queries answered, 0 when it did not finish.
    int SearchToday()
    {
        const std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        alarm->Page().SearchAlarms(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
        // Read right after the search is started and returned only if the search ends in time.
        // Twenty channels with four queries each give 80.
        const int total = alarm->Page().TotalQueries();
        return PumpUntil([this] { return !alarm->Page().Searching(); }) ? total : 0;
    }

    std::unique_ptr<CPlaybackAlarmSearchPanel> alarm;
    std::vector<std::string> boxes;

private:
    std::unique_ptr<qel::bars::testing::ProgramFolder> program_;
    ChildProcess platform_;
    std::unique_ptr<CLogicMdl> logic_;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<playbacktesting::LogicClient> client_;
    std::unique_ptr<LogicDriver> driver_;
    CVideoWindowRecords records_;
    std::unique_ptr<CPlaybackRecordListPanel> list_;
    std::unique_ptr<CPlaybackDlg> window_;
    int32_t numbers_ = 1000;
};

// Benchmark functions receive only their state, so main hands them the rig through this pointer.
// It is valid only while the benchmarks run.
Rig* rig = nullptr;

void BM_DepartmentChain(benchmark::State& state)
{
    int queries = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int answered = rig->SearchToday();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A zero covers both a search that timed out and one that had no queries. Leaving here
        // skips the counters as well.
        if (answered == 0) {
            state.SkipWithError("the chain did not finish");
            return;
        }
        state.SetIterationTime(elapsed);
        queries += answered;
        seconds += elapsed;
    }
    state.counters["queries"] = queries;
    // The rate is taken over all iterations together: 400 queries in 2 seconds give 200. The test
    // avoids a division by zero.
    state.counters["queries_per_s"] = seconds > 0 ? queries / seconds : 0;
}
// The reported time is the one passed to SetIterationTime. The fixed count of 5 keeps the library
// from repeating the function to find an iteration count of its own.
BENCHMARK(BM_DepartmentChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    // Declared after the QApplication and so destroyed before it, since the rig owns windows that
    // need the application alive.
    Rig made;
    const std::string error = made.Start();
    // Without a working platform and login there is nothing to measure, so the reason goes to
    // stderr and the exit code is 1.
    if (!error.empty()) {
        std::fprintf(stderr, "alarmsearch_bench: %s\n", error.c_str());
        return 1;
    }
    rig = &made;
    benchmark::RunSpecifiedBenchmarks();
    rig = nullptr;
    return 0;
}
