// The PTZ panel end to end, offscreen: the real logic module logged in to qel-simplatform (a child
// process on 127.0.0.1), the panel steering the first camera of the simulated organisation (a PTZ
// dome). Each command reaches the simulated DMS with the device id, zero-based channel, operation
// and values; the operation log reaches the CMS; another operator's lock, a pushed lock notice
// and a DMS refusal give their notices and release the camera; the lock ends on its time-out.
#include <QDir>
#include <ctime>

#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/services/bartestsupport.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/livegridfixture.h"
#include "platform/ui/uihandoff.h"

namespace qel::client::testing {
namespace {

// The main window as the panel sees it: commands go to the logic module, notices are kept.
// The live client's main window with window 0 selected.
class PanelMain : public qel::client::testing::RecordingMainWindow {
public:
    explicit PanelMain(IMainWindowServices& client) : RecordingMainWindow(&client) {}
    int GetSelectedWindow(HWND* render) override
    {
        if (render != nullptr)
            *render = static_cast<HWND>(1);
        return 0;
    }
};

class PtzPanelLiveTest : public LiveGridFixture {
protected:
    void StartPanel()
    {
        StartPlatform(1, 2, 1);
        LogIn();
        ASSERT_FALSE(cameras_.empty());
        camera_ = cameras_[0];
        CHANNEL_INFO info{};
        ASSERT_EQ(store_->GetChannelInfo(camera_.c_str(), &info), 0);
        device_ = info.deviceId;
        channel_ = info.number;
        ASSERT_TRUE(GrantDevice(device_));
        for (int window : {0, 1}) {
            WND_VIDEO_INFO* r = records_.GetWindowInfo(window);
            r->busy = 1;
            r->kind = 1;
            r->cameraId = camera_;
        }
        main_ = std::make_unique<PanelMain>(*client_);
        PtzServices s;
        s.store = [this] { return store_; };
        s.main = main_.get();
        s.record = [this](int window) { return records_.GetWindowInfo(window); };
        s.setSimulateMode = [this](int window, bool on) { grid_->Control().SetSimulateMode(window, on ? 1 : 0); };
        s.simulateMode = [this](int window) { return grid_->Control().GetSimulateMode(window) != 0; };
        s.setSitMode = [this](int window, bool on) { grid_->Control().SetSitMode(window, on ? 1 : 0); };
        s.sitMode = [this](int window) { return grid_->Control().GetSitMode(window) != 0; };
        s.renderClientRect = [](int, RECT* r) {
            *r = RECT{0, 0, 640, 480};
            return true;
        };
        s.ptzTimeout = [] { return 30; };
        // The system clock until the test takes the clock over: the panel's lock timer runs while
        // the test waits for answers.
        s.now = [this] { return now_ > 0 ? now_ : static_cast<int64_t>(std::time(nullptr)); };
        s.context = &folder_.Context();
        helper_.SetServices(s);
        panel_ = std::make_unique<CPTZControlDlg>(&helper_);
        helper_.SetPanel(panel_.get());
        ASSERT_TRUE(panel_->Create(&parent_));
        panel_->ShowWindow(SW_SHOW);
        // The main window's dispatch: PTZ answers and the lock notice go to the panel.
        alsoDispatch_ = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.kind == LK_RESPONSE && report.id >= LOT_Ptz_QueryPoint && report.id <= LOT_Ptz_Wiper) {
                answers_.push_back(report);
                panel_->OnLogicResponse(request, report);
            } else if (report.kind == LK_NOTIFY && report.id == LOT_Ui_PtzNotice) {
                panel_->OnLogicNotify2(report);
            }
        };
        panel_->OnWindowSelected(0);
        ASSERT_TRUE(panel_->IsPanelEnabled());
        // The selection asks for the camera's cruises: its answer is in before the test goes on, so
        // that a later wait for a cruise answer cannot be met by this one arriving late.
        ASSERT_TRUE(AnswerArrives(LOT_Ptz_LoadCruise));
    }
    void TearDown() override
    {
        alsoDispatch_ = nullptr;
        panel_.reset();
        LiveGridFixture::TearDown();
    }

    bool AnswerArrives(int32_t id)
    {
        const size_t before = answers_.size();
        return PumpUntil([&] {
            for (size_t i = before; i < answers_.size(); ++i)
                if (answers_[i].id == id)
                    return true;
            return false;
        });
    }
    bool NoticeArrives(const std::string& text)
    {
        const bool seen = PumpUntil(
            [&] { return std::find(main_->notices.begin(), main_->notices.end(), text) != main_->notices.end(); });
        if (!seen) {
            std::string shown;
            for (const std::string& n : main_->notices)
                shown += n + "\n";
            std::string results;
            for (const LOGIC_COMMAND& a : answers_)
                results += std::to_string(a.id) + ":" + std::to_string(a.result) + " ";
            ADD_FAILURE() << "notices:\n" << shown << "answers: " << results;
        }
        return seen;
    }
    std::string Ptz() const { return "id=" + device_ + " channelno=" + std::to_string(channel_) + " "; }

    // The interface set the panel's skin comes from, and message boxes that answer at once: a box
    // nobody answers would hold the test for good.
    qel::bars::testing::ProgramFolder folder_;
    CPtzHelper helper_;
    std::unique_ptr<PanelMain> main_;
    std::unique_ptr<CPTZControlDlg> panel_;
    std::vector<LOGIC_COMMAND> answers_;
    std::string camera_, device_;
    int channel_ = 0;
    int64_t now_ = 0;
};

TEST_F(PtzPanelLiveTest, EveryCommandReachesTheSimulatedDmsAndTheLockTimesOut)
{
    StartPanel();
    // A held direction button: start, one repetition, stop.
    CPtzButton* up = panel_->Skin().PtzButton(IDC_PTZ_UP);
    up->OnLButtonDown(0, POINT{5, 5});
    ASSERT_TRUE(SeeAll({{"recv cuPtz", Ptz(), "direct=1 stepX=5 stop=0"}, {"sim-cms: recv cuFunMessage"}}));
    up->OnTimer(CPtzButton::kDirectionTimer);
    ASSERT_TRUE(SeeLine({"recv cuPtz", Ptz(), "direct=1 stepX=5 stop=0"}));
    up->OnLButtonUp(0, POINT{5, 5});
    ASSERT_TRUE(SeeAll({{"recv cuPtz", Ptz(), "direct=1 stepX=0 stop=1"}, {"sim-cms: recv cuFunMessage"}}));
    // The other directions.
    for (int code : {kPtzDown, kPtzLeft, kPtzRight, kPtzLeftUp, kPtzLeftDown, kPtzRightUp, kPtzRightDown}) {
        panel_->SendDirectionControl(code, 3, kPhaseStart, 0, false);
        ASSERT_TRUE(SeeLine({"recv cuPtz", Ptz(), "direct=" + std::to_string(code) + " stepX=3"})) << code;
    }
    // Lens: zoom in and out, focus, iris.
    for (int code : {kPtzZoomIn, kPtzZoomOut, kPtzFocusFar, kPtzFocusNear, kPtzIrisOpen, kPtzIrisClose}) {
        panel_->SendLensControl(code, code <= kPtzIrisOpen ? 1 : 2, kPhaseStart, 0, false);
        ASSERT_TRUE(SeeLine({"recv cuCameraOperation", "id=" + device_, "channelno=" + std::to_string(channel_),
                             std::string("type=") + (code <= kPtzIrisOpen ? "1" : "2")}))
            << code;
    }
    // Light, wiper, auto-flip.
    panel_->OnLight();
    ASSERT_TRUE(SeeLine({"recv cuPtz", Ptz(), "direct=19 stepX=1"}));
    panel_->OnWiper();
    ASSERT_TRUE(SeeLine({"recv cuPtz", Ptz(), "direct=20 stepX=1"}));
    panel_->OnAutoFlip();
    ASSERT_TRUE(SeeLine({"recv cuPtz", Ptz(), "direct=39"}));
    // 3D positioning of a box in the window's middle.
    panel_->OnBoxPositionEvent(0, 160, 120, 480, 360, 0);
    ASSERT_TRUE(SeeLine(
        {"recv cuSit", "devid=" + device_, "channelno=" + std::to_string(channel_), "pointX=0 pointY=0 pointZ=4"}));
    // Go to preset 7 ("Move to").
    const std::string devid = "devid=" + device_ + " channelno=" + std::to_string(channel_) + " ";
    panel_->GotoPreset(7, camera_, 0, 1);
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", devid, "type=1", "point=7 "}));
    // A cruise the CMS serves, run by the panel point by point; its timer is driven here (the
    // stays are long enough never to fire on their own).
    ASSERT_TRUE(Control("cruise-doc " + device_ + "$" + std::to_string(channel_) +
                        " <CruiseConfig><Cruise id=\"6\" name=\"Gates\" pointId=\"2\"><PrePoint id=\"1\" "
                        "code=\"7\" stay=\"6000\"/><PrePoint id=\"2\" code=\"12\" stay=\"6000\"/></Cruise>"
                        "</CruiseConfig>"));
    store_->ClearCruiseConfigs();
    panel_->ResetPanel();
    ASSERT_TRUE(panel_->CurrentCamera().empty());
    panel_->OnWindowSelected(0);
    ASSERT_TRUE(AnswerArrives(LOT_Ptz_LoadCruise));
    ASSERT_EQ(panel_->CruiseEntries(), std::vector<std::string>{"6  Gates"});
    panel_->Skin().m_cmbLoop.SetCurSel(0);
    panel_->OnStartStopCruise();
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", devid, "type=1", "point=7 "}));
    ASSERT_EQ(panel_->CruiseTimers().size(), 1u);
    const int timer = panel_->CruiseTimers().begin()->first;
    for (const char* point : {"point=12 ", "point=7 "}) {
        panel_->SendMessage(WM_TIMER, static_cast<WPARAM>(timer), 0);
        ASSERT_TRUE(SeeLine({"recv cuPrePoint", devid, "type=1", point}));
    }
    panel_->OnStartStopCruise();
    EXPECT_TRUE(panel_->CruiseTimers().empty());
    // Lock and unlock.
    panel_->OnLock();
    ASSERT_TRUE(SeeLine({"recv cuPtzArrange", Ptz(), "command=1"}));
    ASSERT_TRUE(AnswerArrives(LOT_Ptz_Lock));
    EXPECT_EQ(store_->IsPtzLocked(camera_.c_str()), 0);
    EXPECT_TRUE(panel_->LockTimerRunning());
    EXPECT_EQ(panel_->ButtonPressed(IDC_PTZ_LOCK), 1);
    panel_->OnLock();
    ASSERT_TRUE(SeeLine({"recv cuPtzArrange", Ptz(), "command=2"}));
    EXPECT_EQ(store_->IsPtzLocked(camera_.c_str()), -1);
    // The lock ends on the first pass at or after the last move plus the time-out.
    // (The unlock's answer may still be on its way: wait for the lock itself.)
    panel_->OnLock();
    ASSERT_TRUE(PumpUntil([&] { return store_->IsPtzLocked(camera_.c_str()) == 0; }));
    const PtzLockList locks = store_->GetPtzLockList();
    ASSERT_FALSE(locks.empty());
    const int64_t locked = locks.front().lockTime;
    now_ = locked + 29;
    panel_->CheckLockTimeouts();
    EXPECT_EQ(store_->IsPtzLocked(camera_.c_str()), 0);
    now_ = locked + 30;
    panel_->CheckLockTimeouts();
    ASSERT_TRUE(SeeLine({"recv cuPtzArrange", Ptz(), "command=2"}));
    EXPECT_EQ(store_->IsPtzLocked(camera_.c_str()), -1);
}

TEST_F(PtzPanelLiveTest, AnotherOperatorsLockAPushedNoticeAndARefusalReleaseTheCamera)
{
    StartPanel();
    // Another operator holds the camera, with a name past the answer's 63 bytes: the notice names
    // the holder without half a character, and the camera is released in every window.
    panel_->OnSimulate();
    records_.GetWindowInfo(1)->sitMode = 1;
    grid_->Control().SetSitMode(1, 1);
    const std::string longName = std::string(62, 'b') + "\xE2\x82\xAC";
    ASSERT_TRUE(Control("ptz-lock " + device_ + "$" + std::to_string(channel_) + " " + longName + " 4"));
    panel_->SendDirectionControl(kPtzUp, 2, kPhaseStart, 0, false);
    ASSERT_TRUE(NoticeArrives("This camera has been locked by " + std::string(62, 'b') + ",the grade is 4!"));
    EXPECT_EQ(records_.GetWindowInfo(0)->simulateMode, 0);
    EXPECT_EQ(records_.GetWindowInfo(1)->sitMode, 0);
    EXPECT_EQ(grid_->Control().GetSimulateMode(0), 0);
    EXPECT_EQ(grid_->Control().GetSitMode(1), 0);
    ASSERT_TRUE(Control("ptz-lock " + device_ + "$" + std::to_string(channel_) + " -"));

    // A pushed lock notice.
    ASSERT_TRUE(Control("ptz-notify " + device_ + " " + std::to_string(channel_) + " carol"));
    CHANNEL_INFO info{};
    ASSERT_EQ(store_->GetChannelInfo(camera_.c_str(), &info), 0);
    char title[32] = {};
    store_->GetChannelIdAndTitle(device_.c_str(), channel_, nullptr, title);
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::string& n : main_->notices)
            if (n.rfind(std::string("Camera ") + title + " has been locked by carol,the grade is ", 0) == 0)
                return true;
        return false;
    }));

    // The DMS refuses this user PTZ control.
    ASSERT_TRUE(Control("dms-status cuPtz 536"));
    panel_->SendDirectionControl(kPtzDown, 2, kPhaseStart, 0, false);
    ASSERT_TRUE(NoticeArrives("The user has no rights to control the PTZ!"));
    ASSERT_TRUE(Control("dms-status cuPtz 0"));
}

}  // namespace
}  // namespace qel::client::testing
