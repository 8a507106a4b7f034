// The fixture of the client's end-to-end live tests: the simulated platform as a child process on
// 127.0.0.1 and a logic module of its own logged in to it (client/services/simplatformfixture.h),
// the client's side of the logic module for the live-video handler (commands go to the module,
// requests are kept until answered, reports are queued to the UI thread and handed on as the main
// window does), and a grid of video windows whose pictures are checked against the camera ids the
// test pattern burns in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "client/services/simplatformfixture.h"
#include "client/shell/uidepfun.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/devicerecords.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"
#include "tools/simplatform/testpattern.h"
#include "tools/tests/childprocess.h"

namespace qel::client::testing {

inline constexpr int32_t kWaitMs = 90000;
inline const char* const kPassword = SimPlatformClient::kPlatformPassword;

// How far the name box of the surface's newest picture is from the test pattern that burns in
// `shown` (a camera's DEVICE$CHANNEL): the mean absolute luma difference over the box.
inline double PatternNameDistance(const VideoSurface* surface, const std::string& shown)
{
    auto frame = surface != nullptr ? surface->latestFrame() : nullptr;
    const I420Planes planes = frame ? frame->i420Planes() : I420Planes();
    if (!frame || frame->format != VideoFrame::kI420 || frame->width <= 0 || !planes) {
        return 1e9;
    }
    const int w = frame->width;
    const int h = frame->height;
    const std::vector<uint8_t> pattern = DrawTestPattern(w, h, 0, 25, shown, 0);
    const int scale = h / 144 > 0 ? h / 144 : 1;
    const int x0 = 4 * scale, y0 = 4 * scale;
    const int boxW = static_cast<int>(shown.size()) * 6 * scale + 2 * scale;
    const int boxH = 9 * scale;
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y0 + boxH && y < h; ++y) {
        for (int x = x0; x < x0 + boxW && x < w; ++x) {
            sum += std::abs(static_cast<int>(planes.plane[0][static_cast<size_t>(y) * planes.stride[0] + x]) -
                            static_cast<int>(pattern[static_cast<size_t>(y * w + x)]));
            ++n;
        }
    }
    return n > 0 ? sum / n : 1e9;
}

// The client's side of the logic module for the grid: commands go to the module, requests are
// kept until answered, and every report is queued to the UI thread, as the main window does.
class LiveClient : public IMainWindowServices {
public:
    explicit LiveClient(CLogicMdl& logic) : logic_(logic) {}
    int SendCommand(LOGIC_COMMAND& command) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (command.kind == LK_REQUEST) {
            command.seq = ++seq_;
            requests_[command.seq] = command;
        }
        ++sent_[command.id];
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
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void AddInfoText(const std::string& text) override { infoLines.push_back(text); }
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}

    // On the logic thread.
    void Observe(const LOGIC_MESSAGE& msg)
    {
        std::function<void(const LOGIC_COMMAND&, const LOGIC_COMMAND&)> onAnswer;
        LOGIC_COMMAND request{};
        {
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(msg);
            if (msg.kind == LK_RESPONSE)
                ++answered_[msg.id];
            auto it = msg.kind == LK_RESPONSE ? requests_.find(msg.seq) : requests_.end();
            if (it != requests_.end() && logicThreadAnswers_) {
                onAnswer = logicThreadAnswers_;
                request = it->second;
            }
        }
        if (onAnswer) {
            onAnswer(request, msg);
        }
    }
    // Each answer with its request, on the logic thread as it arrives (what the configuration
    // handler hands on there: the snapshot's answer).
    void SetLogicThreadAnswers(std::function<void(const LOGIC_COMMAND&, const LOGIC_COMMAND&)> answers)
    {
        std::lock_guard<std::mutex> guard(lock_);
        logicThreadAnswers_ = std::move(answers);
    }
    // On the UI thread: the reports so far, as the main window hands them on.
    void Dispatch(CMonitorHandler& handler, CDataCenter& store) { Dispatch(handler, store, {}); }
    // Each report is also handed to also (a second receiver, as the main window's dispatch has
    // several), the answers with their requests.
    void Dispatch(CMonitorHandler& handler, CDataCenter& store,
                  const std::function<void(const LOGIC_COMMAND& request, const LOGIC_COMMAND& report)>& also)
    {
        std::deque<LOGIC_MESSAGE> batch;
        {
            std::lock_guard<std::mutex> guard(lock_);
            batch.swap(queue_);
        }
        for (const LOGIC_MESSAGE& msg : batch) {
            if (msg.kind == LK_NOTIFY) {
                if (msg.id == LOT_Ui_ConnectionState && records::ConnectionState::Read(msg).state == 0) {
                    store.SetCmsOnline(0);
                    store.ClearStatus();
                    store.ClearOrganizationIndex();
                    ++lost;
                } else if (msg.id == LOT_Ui_ReloginResult && records::ReloginResult::Read(msg).failed == 0) {
                    store.SetCmsOnline(1);
                    store.RebuildOrganizationIndex();
                    OnlineAll(store);
                    ++relogins;
                }
                handler.OnLogicNotify(msg);
                if (also) {
                    also(LOGIC_COMMAND{}, msg);
                }
            } else if (msg.kind == LK_RESPONSE) {
                LOGIC_COMMAND request{};
                bool found = false;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    auto it = requests_.find(msg.seq);
                    if (it != requests_.end() && it->second.id == msg.id) {
                        request = it->second;
                        requests_.erase(it);
                        found = true;
                    }
                }
                if (found) {
                    handler.OnAnswer(request, msg);
                    if (also) {
                        also(request, msg);
                    }
                }
            }
        }
    }
    // Whether a report not yet handed on matches.
    bool Queued(const std::function<bool(const LOGIC_MESSAGE&)>& match)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return std::any_of(queue_.begin(), queue_.end(), match);
    }
    // The first queued report that matches goes before the others: which of two threads' reports
    // the UI thread takes first is their race, and a test plays each order.
    void PutFirst(const std::function<bool(const LOGIC_MESSAGE&)>& match)
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = std::find_if(queue_.begin(), queue_.end(), match);
        if (it != queue_.end()) {
            const LOGIC_MESSAGE msg = *it;
            queue_.erase(it);
            queue_.push_front(msg);
        }
    }
    static void OnlineAll(CDataCenter& store)
    {
        store.ForEachDevice([&](const DEVICE_INFO& device) { store.SetDeviceStatus(device.deviceId, 1); });
    }
    int Sent(int id)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return sent_[id];
    }
    // The answers of kind id the logic module has given, as they leave it (its logic thread).
    int Answered(int id)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return answered_[id];
    }

    CDrelmarctrl1* control = nullptr;
    std::vector<std::string> notices;
    std::vector<std::string> infoLines;
    int lost = 0;
    int relogins = 0;

private:
    CLogicMdl& logic_;
    std::mutex lock_;
    std::deque<LOGIC_MESSAGE> queue_;
    std::map<int, LOGIC_COMMAND> requests_;
    std::map<int, int> sent_;
    std::map<int, int> answered_;
    int seq_ = 0;
    std::function<void(const LOGIC_COMMAND&, const LOGIC_COMMAND&)> logicThreadAnswers_;
};

class LiveGridFixture : public ::testing::Test, protected SimPlatformClient {
protected:
    static void SetUpTestSuite() { COvelaPlayer::startUp(); }
    static void TearDownTestSuite() { COvelaPlayer::cleanUp(); }

    // ptzDomes: how many channels of each device are PTZ domes (none unless a test steers one).
    void StartPlatform(int devices, int channels, int ptzDomes = 0)
    {
        StartPlatform(devices, channels, "qcif", ptzDomes);
    }
    void StartPlatform(int devices, int channels, const std::string& video, int ptzDomes = 0)
    {
        std::vector<std::string> options{"--ptz-domes", std::to_string(ptzDomes)};
        options.insert(options.end(), platformOptions_.begin(), platformOptions_.end());
        ASSERT_EQ(StartSimPlatform({.devices = devices,
                                    .channels = channels,
                                    .fps = fps_,
                                    .options = options,
                                    .waitForMedia = true,
                                    .video = video}),
                  "");
    }

    // The module's reports go to the client's side (client_), made before the module starts.
    void LogIn()
    {
        LogInOptions options;
        options.ownModule = true;
        options.stepTimeoutMs = 10000;
        options.prepare = [this](CDataCenter&) { client_ = std::make_unique<LiveClient>(*logic_); };
        options.observe = [this](const LOGIC_MESSAGE& m) { client_->Observe(m); };
        ASSERT_EQ(LogInToPlatform(options), "");
        store_->ForEachDevice([&](const DEVICE_INFO& device) {
            for (int32_t i = 0; i < device.channelCount && i < kDeviceTableSlots; ++i) {
                if (device.channelIds[i][0] != '\0') {
                    cameras_.push_back(device.channelIds[i]);
                }
            }
        });

        handler_.SetRecords(&records_);
        handler_.SetMainWindow(client_.get());
        handler_.SetDataStore(store_);
        handler_.SetTranslator([](const std::string& text) { return text; });
        ASSERT_TRUE(parent_.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 960, 720}, nullptr, 0));
        grid_ = std::make_unique<CVideoDisplayDlg>(&handler_);
        CVideoDisplayDlg::Settings gridSettings;
        gridSettings.divisionScreen = 4;
        ASSERT_TRUE(grid_->Create(&parent_, RECT{0, 0, 960, 720}, gridSettings));
        client_->control = &grid_->Control();
    }

    void TearDown() override
    {
        if (grid_) {
            handler_.CloseAllVideo();
        }
        StopLogicModule();
        grid_.reset();
        platform_.Stop();
    }

    // Pumps the UI and the reports until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWaitMs)
    {
        const int64_t until = NowMs() + timeoutMs;
        while (NowMs() < until) {
            qel::ui::ProcessPendingMessages(20);
            client_->Dispatch(handler_, *store_, alsoDispatch_);
            if (done()) {
                return true;
            }
        }
        return false;
    }

    // Pumps the UI, handing on no report, until each match has a report queued.
    bool WaitQueued(const std::vector<std::function<bool(const LOGIC_MESSAGE&)>>& matches, int32_t timeoutMs = kWaitMs)
    {
        const int64_t until = NowMs() + timeoutMs;
        while (NowMs() < until) {
            qel::ui::ProcessPendingMessages(20);
            if (std::all_of(matches.begin(), matches.end(), [&](const auto& m) { return client_->Queued(m); })) {
                return true;
            }
        }
        return false;
    }

    // What the client asks for after its login: the CMS's grant of each device, which gives the
    // logic module the device's DMS route. True once the device has one.
    bool GrantDevice(const std::string& deviceId)
    {
        LOGIC_COMMAND start{};
        start.id = LOT_Cms_StartGrants;
        start.kind = LK_NOTIFY;
        client_->SendCommand(start);
        return PumpUntil([&] {
            DMS_ROUTE route{};
            return store_->GetDmsRoute(deviceId.c_str(), &route) == 0;
        });
    }

    // Writes a control line to the platform and waits until the platform has taken it (a failure
    // with the platform's last lines when it did not).
    bool Control(const std::string& line)
    {
        if (SimPlatformClient::Control(line))
            return true;
        ADD_FAILURE() << "the platform did not take \"" << line << "\"; its last lines:\n" << LastLines(15);
        return false;
    }

    // Reads the platform's output until each list of pieces was held by some line, in any order
    // (lines of the CMS and a DMS interleave as they come).
    bool SeeAll(const std::vector<std::vector<std::string>>& lines, int32_t timeoutMs = kWaitMs)
    {
        std::vector<std::function<bool(const std::string&)>> matches;
        for (const std::vector<std::string>& pieces : lines)
            matches.push_back([pieces](const std::string& line) {
                for (const std::string& piece : pieces)
                    if (line.find(piece) == std::string::npos)
                        return false;
                return true;
            });
        return platform_.WaitForAll(matches, timeoutMs);
    }

    // Reads the platform's output up to the next line holding every piece (false when none came in
    // time, with the last lines it printed as a failure).
    bool SeeLine(const std::vector<std::string>& pieces, int32_t timeoutMs = kWaitMs)
    {
        const bool seen = platform_.WaitFor(
            [&](const std::string& line) {
                for (const std::string& piece : pieces)
                    if (line.find(piece) == std::string::npos)
                        return false;
                return true;
            },
            timeoutMs);
        if (!seen) {
            // What the platform printed last, to tell what came instead.
            ADD_FAILURE() << "the platform's last lines:\n" << LastLines(15);
        }
        return seen;
    }

    std::shared_ptr<VideoSurface> SurfaceOf(int window)
    {
        return grid_->ControlWindow()->VideoWindow(window)->Surface();
    }
    bool Playing(int window)
    {
        auto surface = SurfaceOf(window);
        return records_.GetWindowInfo(window)->busy == 1 && !grid_->ControlWindow()->ShowsBackground(window) &&
               surface && surface->publishedCount() > 5 &&
               grid_->ControlWindow()->VideoWindow(window)->PicturesShown() > 2;
    }
    // Why a window is not playing, for a failure's message.
    std::string PlayState(int window)
    {
        auto surface = SurfaceOf(window);
        return "window " + std::to_string(window) + ": busy " + std::to_string(records_.GetWindowInfo(window)->busy) +
               ", background " + std::to_string(grid_->ControlWindow()->ShowsBackground(window)) + ", published " +
               std::to_string(surface ? surface->publishedCount() : -1) + ", shown " +
               std::to_string(grid_->ControlWindow()->VideoWindow(window)->PicturesShown()) + "\n";
    }

    // The media server publishes a camera as DEVICE$CHANNEL and burns that name in.
    std::string PatternName(const std::string& camera)
    {
        CHANNEL_INFO info{};
        if (store_->GetChannelInfo(camera.c_str(), &info) != 0) {
            return camera;
        }
        return std::string(info.deviceId) + "$" + std::to_string(info.number);
    }

    // How far the name box of the window's newest picture is from the test pattern with `name`:
    // the mean absolute luma difference over the box.
    double NameDistance(int window, const std::string& name)
    {
        return PatternNameDistance(SurfaceOf(window).get(), PatternName(name));
    }

    void Save(const std::string& name)
    {
        qel::ui::ProcessPendingMessages(100);
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        EXPECT_TRUE(qel::ui::SaveWindowImage(&parent_, std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png"));
    }

    // Pictures per second of the simulated cameras, set before StartPlatform. The tests that fill a
    // grid of 36 windows ask for fewer: what they check needs a few pictures, not a fast stream.
    int fps_ = 25;
    std::unique_ptr<LiveClient> client_;
    std::vector<std::string> cameras_;
    // Further options of the simulated platform a test sets before StartPlatform.
    std::vector<std::string> platformOptions_;
    CVideoWindowRecords records_;
    CMonitorHandler handler_;
    CWnd parent_;
    std::unique_ptr<CVideoDisplayDlg> grid_;
    // A further receiver of the reports (a panel beside the grid).
    std::function<void(const LOGIC_COMMAND& request, const LOGIC_COMMAND& report)> alsoDispatch_;
};

}  // namespace qel::client::testing
