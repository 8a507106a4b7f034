// The TV-wall task editor's send of a task that fills the 1 MiB buffer of a matrix control request
// (1616) to a decoder of the simulated platform (a child process on 127.0.0.1): 32 screens on the
// outputs of one decoder, 36 windows each, as many cameras per window as still fit the buffer.
// One send per iteration: the editor's print, the request through the configuration handler and
// the logic module to the CMS, and its answer; the simulated decoder has taken the last window
// when the iteration ends. Counters: the request's text bytes, the cameras per window, and the
// client's peak resident memory before and after the sends.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "client/config/confighandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "client/tvwall/matrixtaskmodel.h"
#include "logic/core/logicmdl.h"
#include "logic/login/logicdriver.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "tools/tests/childprocess.h"

namespace {

const char* const kPassword = "bench-word";
constexpr int32_t kWaitMs = 120000;
constexpr int kScreens = 32;
constexpr int kWindows = 36;
const char* const kDecoder = "dec1_1";

// The peak resident memory of this process (kB), 0 when unknown.
int64_t PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

// 32 screens on outputs 0..31 of the decoder, split 36, `cameras` per window, in the working scheme.
void Fill(CMatrixTaskModel& model, int cameras)
{
    CMatrixTaskModel::Screens screens;
    for (int i = 0; i < kScreens; ++i) {
        // Appended: gcc's Release build misreads "S" + a temporary as an overlapping copy.
        std::string name = "S";
        name += std::to_string(i);
        screens[i] = MatrixTaskScreen{kDecoder, i, kWindows, true, name};
    }
    model.LoadWall("Wall", kScreens, screens);
    CMatrixTaskModel::Items items;
    for (int c = 0; c < cameras; ++c) {
        TvWallTaskItem item;
        item.cameraId = "ch1_" + std::to_string(c / 4 + 1) + "_" + std::to_string(c % 4 + 1);
        items.push_back(item);
    }
    for (int s = 1; s <= kScreens; ++s)
        for (int w = 1; w <= kWindows; ++w)
            model.InsertItems(CMatrixTaskModel::Key(s, w), -1, items);
    model.StoreTask(1, "");
}

// The bytes of the decoder's text (-1 when it does not fit 64 MiB).
int64_t PrintedBytes(CMatrixTaskModel& model)
{
    XMLTVWallSchemeParser sending;
    model.WorkingScheme().ExportTask("", &sending);
    const int size = 64 << 20;
    std::unique_ptr<char[]> buffer(new char[size]);
    int length = 0;
    return sending.ToStringForDecoder(buffer.get(), size, &length, kDecoder) == 0 ? length : -1;
}

class Rig {
public:
    // Empty when ready; else why not.
    std::string Start()
    {
        if (!platform_.Start(QEL_SIMPLATFORM_PATH,
                             {"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "4",
                              "--no-devices", "--dms", "0", "--decoders", "1", "--control"},
                             {std::string("QEL_SIM_PASSWORD=") + kPassword}))
            return "the simulated platform did not start";
        std::string line;
        if (!platform_.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line))
            return "no CMS";
        const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        logic_ = std::make_unique<CLogicMdl>(0);
        store_ = logic_->GetDataCenter();
        driver_ = std::make_unique<LogicDriver>(logic_.get());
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
        store_->SetDecoderStatus(kDecoder, 1);
        // Each request waits for its answer: a send ends when the CMS has answered.
        CConfigHandler* handler = CConfigHandler::GetInstance();
        handler->SetDataStore(store_);
        handler->SetCommandSender([this](LOGIC_COMMAND& command) {
            LOGIC_MESSAGE answer{};
            if (!driver_->Ask(command, kWaitMs, &answer))
                return -1;
            lastResult = answer.result;
            ++answers;
            return 0;
        });
        return {};
    }
    ~Rig()
    {
        CConfigHandler::GetInstance()->SetCommandSender(nullptr);
        CConfigHandler::GetInstance()->SetDataStore(nullptr);
        driver_.reset();
        if (logic_)
            logic_->Stop();
        logic_.reset();
        platform_.Stop();
    }
    CDataCenter* Store() { return store_; }
    // Reads the platform's lines until one holds text.
    bool See(const std::string& text) { return platform_.WaitForText(text, kWaitMs); }

    int32_t lastResult = -1;
    int answers = 0;

private:
    ChildProcess platform_;
    std::unique_ptr<CLogicMdl> logic_;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<LogicDriver> driver_;
};

void BM_SendFullBufferTaskToSimulatedDecoder(benchmark::State& state)
{
    Rig rig;
    if (const std::string why = rig.Start(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    ClientContext::Providers providers;
    providers.config = []() -> CClientConfig& { return *CClientConfig::GetInstance(); };
    providers.language = []() -> const CInitLanguage& { return *CInitLanguage::GetInstance(); };
    providers.ui = [] { return CUIDepFun::GetInstance(); };
    providers.configHandler = [] { return CConfigHandler::GetInstance(); };
    const ClientContext context(std::move(providers));
    MatrixTaskServices services = MatrixTaskServices::Defaults(context, rig.Store());
    int refused = 0;
    services.infoLine = [&refused](const std::string&) { ++refused; };
    // The most cameras per window whose text still fits the buffer.
    int cameras = 1;
    int64_t bytes = 0;
    for (int c = 1; c <= 50; ++c) {
        CMatrixTaskModel probe(services);
        Fill(probe, c);
        const int64_t printed = PrintedBytes(probe);
        if (printed < 0 || printed >= CMatrixTaskModel::kPrintBufferSize)
            break;
        cameras = c;
        bytes = printed;
    }
    CMatrixTaskModel model(services);
    Fill(model, cameras);
    const int64_t peakBefore = PeakKb();
    // Each send ends with the last window taken by the decoder: it alternates between two
    // cameras for that window so that the decoder prints it every time.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CMatrixTaskModel::Items last;
        for (int c = 0; c < cameras; ++c) {
            TvWallTaskItem item;
            item.cameraId = "ch1_2_" + std::to_string((c + round) % 4 + 1);
            last.push_back(item);
        }
        const std::string lastKey = CMatrixTaskModel::Key(kScreens, kWindows);
        model.RemoveItems(lastKey, -1);
        model.InsertItems(lastKey, -1, last);
        model.StoreTask(1, "");
        const std::string expected = std::string("sim-decoder: ") + kDecoder + " out " + std::to_string(kScreens - 1) +
                                     " window " + std::to_string(kWindows) + " cameras " + last.front().cameraId;
        ++round;
        state.ResumeTiming();
        const int answersBefore = rig.answers;
        model.SendTaskToDecoders(1, "");
        if (rig.answers == answersBefore || !rig.See(expected)) {
            state.SkipWithError("the decoder did not take the task");
            return;
        }
    }
    state.counters["request_text_bytes"] = static_cast<double>(bytes);
    state.counters["buffer_bytes"] = CMatrixTaskModel::kPrintBufferSize;
    state.counters["cameras_per_window"] = cameras;
    state.counters["cms_result"] = rig.lastResult;
    state.counters["too_large"] = refused;
    state.counters["peak_rss_before_mb"] = static_cast<double>(peakBefore) / 1024.0;
    state.counters["peak_rss_after_mb"] = static_cast<double>(PeakKb()) / 1024.0;
}
BENCHMARK(BM_SendFullBufferTaskToSimulatedDecoder)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
