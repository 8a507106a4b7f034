// The alarm video window offscreen with its own video-window control, a small data store, a
// recording main window and a clock the test moves: window choice, queues and stays, Next, split,
// full screen, Exit, the automatic outputs and their reversal, the output panel and the sound
// panel.
#include "client/alarmwnd/alarmvideodlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "base/test/captured_log.h"
#include "client/services/bartestsupport.h"
#include "client/services/uieventcodes.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/recordingmainwindow.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/liverecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/cwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/win/playsound.h"
#include "ui/toolkit/testlayout.h"

namespace {

// Raise builds its link entry with this type, while the alarm record beside it carries alarmType
// 2; the two values are set separately.
constexpr uint8_t kMotion = 3;

// One call of the sendAlarmOut service. Open sends command 1 and Close sends 2. The defaulted
// equality lets a test compare whole lists, so an extra command or a wrong order fails as well as
// a wrong value.
struct OutputCommand {
    int32_t command;
    std::string device;
    int32_t number;
    bool operator==(const OutputCommand&) const = default;
};

RUDDevice* NewDevice(const char* id, const char* title)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->title.Set(title);
    device->type.Set("NVS");
    device->manufacturer.Set("hik");
    device->ip.Set("127.0.0.1");
    return device;
}

// Each test calls Make first, then Raise to deliver alarms, and reads what the window did from the
// recorded requests, outputs, prompts and menus. Time passes only when a test changes now_. Make
// may be called again after window_ is reset; the recorded lists and the key counter then carry
// on, so a test that counts from zero has to clear them itself.
class AlarmVideoWindowTest : public ::testing::Test {
protected:
    // maxWindows: AlarmMaxWindows; autoSelect and cover: the alarm-global options.
    void Make(int maxWindows = 9, bool autoSelect = true, bool cover = false)
    {
        auto* organization = new RUDOrganization();
        RUDDevice* nvr = NewDevice("nvr", "Gate");
        // Cameras nvr$0 to nvr$15, titled Cam0 to Cam15. With the device title they give texts
        // such as "Gate-Cam3" in the option panel.
        for (int32_t n = 0; n < 16; ++n) {
            auto* channel = new RUDChannel(nullptr);
            channel->number = n;
            channel->id.Set(("nvr$" + std::to_string(n)).c_str());
            channel->title.Set(("Cam" + std::to_string(n)).c_str());
            nvr->AddChannel(n, channel);
        }
        nvr->channel = 16;
        // The number 2 matches info.channel in Raise. That is how the window finds the title
        // "Door" for an alarm's source text.
        auto* input = new RUDAlarm(nullptr);
        input->number = 2;
        input->id.Set("nvr$a2");
        input->title.Set("Door");
        nvr->AddAlarm(2, input);
        for (int32_t n = 0; n < 2; ++n) {
            auto* output = new RUDAlarmout(nullptr);
            output->number = n;
            output->id.Set(("nvrO" + std::to_string(n)).c_str());
            output->title.Set(n == 0 ? "Siren" : "Light");
            nvr->AddAlarmout(n, output);
        }
        // Two outputs the device's record does not carry: one without an id of its own, one numbered
        // beyond the record's output table.
        for (const auto& [number, id] : {std::pair<int32_t, const char*>{2, ""}, {300, "nvrO300"}}) {
            auto* output = new RUDAlarmout(nullptr);
            output->number = number;
            output->id.Set(id);
            output->title.Set(number == 2 ? "Horn" : "Far");
            nvr->AddAlarmout(number, output);
        }
        organization->AddDevice("nvr", nvr);
        organization->AddDevice("off", NewDevice("off", "Offline"));
        store_.SetOrganization(1, organization);
        store_.RebuildOrganizationIndex();
        // Only nvr is online. Raise takes a camera id, so a test that names "off" itself as a
        // camera gets one that is skipped as offline.
        store_.SetDeviceStatus("nvr", 1);
        store_.SetDeviceStatus("off", 0);
        // The options are in the store before the window is made, so the first alarm is already
        // placed by them.
        store_.WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& d) {
            d.global.autoSelWnd = autoSelect ? 1 : 0;
            d.global.coverPrevious = cover ? 1 : 0;
        });

        AlarmWindowServices s;
        s.main = &main_;
        s.store = [this] { return &store_; };
        // Taking moves the record out and erases its key, so a key is served once. An unknown key
        // returns false and leaves the caller's record untouched, which is the path for an event
        // whose alarm is gone.
        s.takeAlarmVideo = [this](int key, ALARM_VIDEO_INFO* out) {
            auto it = stored_.find(key);
            if (it == stored_.end())
                return false;
            *out = std::move(it->second);
            stored_.erase(it);
            return true;
        };
        s.sendAlarmOut = [this](int32_t command, const std::string& device, int32_t number) {
            outputs_.push_back({command, device, number});
        };
        s.gotoPreset = [this](int preset, const std::string& camera) { presets_.emplace_back(preset, camera); };
        // The prompt is recorded and answered from answer_. This starts as IDNO, so a test has to
        // set IDYES before anything is confirmed.
        s.messageBox = [this](const std::string& text, const std::string&, UINT) {
            prompts_.push_back(text);
            return answer_;
        };
        // The menu is never shown: its entries are noted by position, a checked one with a "*"
        // appended, and menuChoice_ comes back as the chosen command. A choice of 0 stands for a
        // menu closed without choosing.
        s.trackMenu = [this](CMenu& menu, POINT, CWnd*) {
            std::vector<std::string> entries;
            for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
                std::string text;
                menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
                if ((menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0)
                    text += "*";
                entries.push_back(text);
            }
            menus_.push_back(entries);
            return menuChoice_;
        };
        // Stays and reversals are measured on this clock, so a test reaches an exact second
        // without waiting.
        s.now = [this] { return now_; };
        s.maxWindows = maxWindows;
        s.translate = translate_;
        window_ = std::make_unique<CAlarmVideoDlg>(nullptr, std::move(s));
        // A failed ASSERT here returns from Make only, not from the test that called it.
        ASSERT_TRUE(window_->Create(nullptr));
        // A fixed size keeps the panel positions and the pictures comparable between tests; the
        // messages run next let the layout settle before a test reads it.
        window_->MoveWindow(0, 0, 1100, 760);
        qel::ui::ProcessPendingMessages(20);
    }

    // The window's services hold references to the fixture's members, several of which are
    // declared after window_ and so would be destroyed before it. Resetting it here ends the
    // window while all of them still exist.
    void TearDown() override { window_.reset(); }

    Translator translate_;  // the window's language: none unless a test gives one before Make

    // An alarm of the nvr's input with the cameras (stay seconds each) and outputs; its event is
    // handed to the window as the main window does. The record's key.
    int Raise(const std::vector<std::pair<std::string, int>>& cameras, const std::vector<AlarmLinkAction>& actions = {},
              uint8_t window = 0)
    {
        ALARM_VIDEO_INFO info;
        // Counted up before use, so the first alarm of a test has key 1, which some tests name
        // directly. The count does not restart with a second Make.
        info.key = ++keys_;
        std::strcpy(info.deviceId, "nvr");
        info.channel = 2;
        info.alarmType = 2;
        info.link = std::make_unique<AlarmLinkTypeEntry>(kMotion);
        for (const auto& [camera, stay] : cameras) {
            AlarmLinkPolicy policy;
            std::strncpy(policy.cameraId, camera.c_str(), sizeof(policy.cameraId) - 1);
            policy.stay = static_cast<uint16_t>(stay);
            policy.window = window;
            info.link->AddPolicy(policy);
        }
        for (const AlarmLinkAction& action : actions)
            info.link->AddAction(action);
        // The record must be stored before the event goes out: the window fetches it by key while
        // handling the event, and would find nothing otherwise.
        stored_[info.key] = std::move(info);
        LOGIC_COMMAND event{};
        event.id = UEV_AlarmVideo;
        event.kind = LK_NOTIFY;
        records::AlarmVideoEvent{.videoKey = keys_}.Write(event);
        // The event goes to whatever is registered as the receiver, so this also depends on Create
        // having registered the window. The call is direct, so when Raise returns the open
        // requests have been sent.
        main_.Receiver(EventReceiver::AlarmVideo)->OnLogicNotify(event);
        return keys_;
    }

    // An automatic action: it is switched when the alarm arrives and reversed after stay seconds.
    // Tests clear autoCtrl on the result to get one that is only listed for the operator.
    static AlarmLinkAction Output(const char* id, uint8_t command, uint16_t stay)
    {
        AlarmLinkAction action;
        std::strcpy(action.outputId, id);
        action.action = command;
        action.autoCtrl = 1;
        action.stay = stay;
        return action;
    }

    // The window whose render handle an open request (1009) carried.
    int OpenedWindow(const LOGIC_COMMAND& open)
    {
        // The request carries a render handle, not an index, so it is mapped back to the window
        // number that the tests compare.
        return window_->FindWindowByHandle(records::LiveOpen::Read(open).window);
    }

    std::string Edit(UINT id) { return window_->OptionPanel().GetDlgItem(static_cast<int>(id))->GetWindowText(); }

    // The selection is set first and the click delivered second. The click has no arguments, so
    // the window has to read the number from the control's selection when it refills the panels.
    void Select(int w)
    {
        window_->Control().SelectWindow(w);
        window_->OnEvent(qel::videownd::VWE_CLICK, {});
    }

    void Save(const std::string& name, CWnd* wnd)
    {
        // Pending paints have to run before the picture is taken, or it could show the state
        // before the last change.
        qel::ui::ProcessPendingMessages(50);
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        EXPECT_TRUE(qel::ui::SaveWindowImage(wnd, std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png"));
    }

    CDataCenter store_;
    qel::client::testing::RecordingMainWindow main_;
    std::unique_ptr<CAlarmVideoDlg> window_;
    std::map<int, ALARM_VIDEO_INFO> stored_;
    std::vector<OutputCommand> outputs_;
    std::vector<std::pair<int, std::string>> presets_;
    std::vector<std::string> prompts_;
    std::vector<std::vector<std::string>> menus_;
    UINT menuChoice_ = 0;
    int answer_ = IDNO;
    // With this start a stay of 10 ends at 1010 and one of 30 at 1030.
    int64_t now_ = 1000;
    int keys_ = 0;
};

TEST_F(AlarmVideoWindowTest, OpensEachLinkedCameraInItsOwnWindowAndShowsItself)
{
    Make();
    EXPECT_EQ(main_.Receiver(EventReceiver::AlarmVideo), window_.get());
    EXPECT_FALSE(window_->IsWindowVisible());
    Raise({{"nvr$0", 10}, {"nvr$1", 10}, {"off", 10}});
    // Three cameras are linked but one belongs to an offline device, so two requests are expected,
    // in the order of the policies.
    const auto opens = main_.Sent(LOT_Live_Open);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(records::LiveOpen::Read(opens[0]).cameraId, "nvr$0");
    EXPECT_EQ(opens[0].kind, LK_NOTIFY);
    EXPECT_EQ(records::LiveOpen::Read(opens[0]).streamType, 1);
    EXPECT_EQ(OpenedWindow(opens[0]), 0);
    EXPECT_EQ(OpenedWindow(opens[1]), 1);
    EXPECT_TRUE(window_->IsWindowVisible());
    EXPECT_TRUE(window_->CheckTimerRunning());
    EXPECT_EQ(window_->Record(1).kind, 2);
    EXPECT_FALSE(window_->ControlWindow()->ShowsBackground(0));
    // The offline camera is not counted: the alarm's entry goes with its two videos.
    EXPECT_EQ(window_->VideoCount(1), 2);
    // A key the store does not hold changes nothing.
    LOGIC_COMMAND unknown{};
    // The event is well formed and only its key is unknown, so the take fails and the window must
    // not open or count anything.
    unknown.id = UEV_AlarmVideo;
    records::AlarmVideoEvent{.videoKey = 77}.Write(unknown);
    window_->OnLogicNotify(unknown);
    EXPECT_EQ(main_.Sent(LOT_Live_Open).size(), 2u);
}

// A camera the grid already shows live (or whose stream is still closing) is opened all the same:
// the alarm shares its stream.
TEST_F(AlarmVideoWindowTest, ACameraAlreadyLiveElsewhereIsStillOpened)
{
    Make();
    store_.SetChannelLiveState("nvr$0", 3);
    Raise({{"nvr$0", 10}});
    // The same camera again: window 0 is still busy with the first alarm, so the second opens in
    // window 1 and does not replace or join the first.
    Raise({{"nvr$0", 10}});
    const auto opens = main_.Sent(LOT_Live_Open);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(records::LiveOpen::Read(opens[1]).cameraId, "nvr$0");
    EXPECT_EQ(OpenedWindow(opens[1]), 1);
}

// Window choice by the alarm-global options.
TEST_F(AlarmVideoWindowTest, BusyWindowsQueueOnTheShortestQueueOrAreCoveredInTurn)
{
    Make(4, true, false);
    for (int i = 0; i < 4; ++i)
        Raise({{"nvr$" + std::to_string(i), 60}});
    // All four windows are busy here and their queues are empty, so the fifth alarm goes to window
    // 0. The sixth then finds lengths 1, 0, 0, 0 and goes to window 1. No further open request is
    // sent for either.
    Raise({{"nvr$4", 60}});
    Raise({{"nvr$5", 60}});
    EXPECT_EQ(window_->Queue(0).size(), 1u);  // a tie of all goes to window 0
    EXPECT_EQ(window_->Queue(1).size(), 1u);
    EXPECT_EQ(main_.Sent(LOT_Live_Open).size(), 4u);

    window_.reset();
    // Cleared after the reset, so nothing the first window sent, even while closing, is counted
    // below.
    main_.sent.clear();
    Make(3, true, true);
    for (int i = 0; i < 3; ++i)
        Raise({{"nvr$" + std::to_string(i), 60}});
    std::vector<int> covered;
    // Covering takes the windows in turn: cameras 3, 4 and 5 replace windows 0, 1 and 2, and
    // camera 6 starts again at window 0. Each cover sends one close for the video it replaces,
    // hence four closes.
    for (int i = 3; i < 7; ++i) {
        Raise({{"nvr$" + std::to_string(i), 60}});
        covered.push_back(OpenedWindow(main_.Sent(LOT_Live_Open).back()));
    }
    EXPECT_EQ(covered, (std::vector<int>{0, 1, 2, 0}));
    const auto closes = main_.Sent(LOT_Live_CloseWindow);
    ASSERT_EQ(closes.size(), 4u);
    const records::LiveWindow close = records::LiveWindow::Read(closes[0]);
    EXPECT_EQ(close.remove, 1);
    EXPECT_EQ(close.cameraId, "nvr$0");
    EXPECT_EQ(close.windowIndex, 0);
    EXPECT_EQ(window_->VideoCount(1), -1);  // the covered alarm's entry is gone
}

TEST_F(AlarmVideoWindowTest, OwnWindowNumbersBeyondTheAlarmWindowsAreRefused)
{
    // With automatic choice off, the window number in each policy decides. Four windows give the
    // numbers 0 to 3, so 2 is accepted.
    Make(4, false, false);
    Raise({{"nvr$0", 30}}, {}, 2);
    ASSERT_EQ(main_.Sent(LOT_Live_Open).size(), 1u);
    EXPECT_EQ(OpenedWindow(main_.Sent(LOT_Live_Open)[0]), 2);
    // 4 is the first number past the end. The camera is not moved to another window or queued, and
    // because none of its videos was placed the alarm leaves no entry behind.
    const int refused = Raise({{"nvr$1", 30}}, {}, 4);
    EXPECT_EQ(main_.Sent(LOT_Live_Open).size(), 1u);
    EXPECT_EQ(window_->VideoCount(refused), -1);
}

TEST_F(AlarmVideoWindowTest, StayClosesAtTheFirstCheckAndOpensTheNextQueuedVideo)
{
    Make(1, true, false);
    Raise({{"nvr$0", 10}});
    // The only window is busy and covering is off, so this alarm waits. Its stay of 20 starts when
    // its video opens, not when the alarm arrives.
    const int second = Raise({{"nvr$3", 20}});
    Select(0);
    EXPECT_EQ(Edit(IDC_ALARM_PENDING), "1");
    EXPECT_EQ(Edit(IDC_ALARM_NEXT_VIDEO), "Gate-Cam3");
    EXPECT_EQ(Edit(IDC_ALARM_NEXT_SOURCE), "Gate-Door-outer alarm");
    // Nine seconds of a ten-second stay: the video must remain.
    now_ = 1009;
    window_->CheckTimeouts();
    EXPECT_EQ(main_.Sent(LOT_Live_CloseWindow).size(), 0u);
    // The elapsed time equals the stay, which is enough to close. The same check opens the queued
    // video, so its own stay runs from 1010 to 1030.
    now_ = 1010;
    window_->CheckTimeouts();
    ASSERT_EQ(main_.Sent(LOT_Live_CloseWindow).size(), 1u);
    ASSERT_EQ(main_.Sent(LOT_Live_Open).size(), 2u);
    EXPECT_EQ(records::LiveOpen::Read(main_.Sent(LOT_Live_Open)[1]).cameraId, "nvr$3");
    EXPECT_EQ(window_->CurrentKey(0), second);
    EXPECT_EQ(Edit(IDC_ALARM_PENDING), "0");
    EXPECT_EQ(Edit(IDC_ALARM_NEXT_VIDEO), "");
    // The first alarm had one video, so its entry goes as soon as that video closes.
    EXPECT_EQ(window_->VideoCount(1), -1);
    now_ = 1030;
    window_->CheckTimeouts();
    EXPECT_EQ(window_->Record(0).busy, 0);
    EXPECT_EQ(window_->PendingAlarmCount(), 0u);
    window_->CheckTimeouts();  // nothing open or queued: the check stops
    EXPECT_FALSE(window_->CheckTimerRunning());
}

TEST_F(AlarmVideoWindowTest, NextStepsThroughTheSelectedWindowsQueue)
{
    Make(1, true, false);
    // One video opens and two wait. The clock does not move in this test, so the stays cannot
    // close anything and the closes counted below come from Next.
    for (int i = 0; i < 3; ++i)
        Raise({{"nvr$" + std::to_string(i), 600}});
    Select(0);
    EXPECT_EQ(Edit(IDC_ALARM_PENDING), "2");
    // The first step goes through the button's command, which checks the path from the option
    // panel to the window; the later steps call the method directly.
    window_->OptionPanel().SendMessage(WM_COMMAND, IDC_ALARM_NEXT, 0);
    EXPECT_EQ(window_->Record(0).cameraId, "nvr$1");
    EXPECT_EQ(Edit(IDC_ALARM_PENDING), "1");
    window_->NextAlarm();
    EXPECT_EQ(window_->Record(0).cameraId, "nvr$2");
    // With the queue empty, Next still closes the current video and leaves the window idle. That
    // is the third close, and it also releases the last alarm.
    window_->NextAlarm();
    EXPECT_EQ(window_->Record(0).busy, 0);
    EXPECT_EQ(main_.Sent(LOT_Live_CloseWindow).size(), 3u);
    EXPECT_EQ(window_->PendingAlarmCount(), 0u);
}

TEST_F(AlarmVideoWindowTest, SplitMenuOffersWhatTheAlarmWindowsAllow)
{
    struct Case {
        int max;
        std::vector<std::string> entries;
    };
    // A new window starts at its largest split, so the last entry offered is the checked one: a
    // limit of 4 gives one and four with four checked.
    for (const Case& c : std::vector<Case>{
             {1, {"OneScreen*"}}, {4, {"OneScreen", "FourScreen*"}}, {9, {"OneScreen", "FourScreen", "NineScreen*"}}}) {
        SCOPED_TRACE(c.max);
        window_.reset();
        menus_.clear();
        Make(c.max);
        // No choice is made, so only the entries are examined and the split stays as it was.
        menuChoice_ = 0;
        window_->SplitMenu();
        ASSERT_EQ(menus_.size(), 1u);
        EXPECT_EQ(menus_[0], c.entries);
    }
    // The last case left a window with nine splits. Number 5 is selected and then the split drops
    // to four, so the selected window lies outside the new range.
    Select(5);
    menuChoice_ = ID_ALARM_FOUR_SCREEN;
    window_->SplitMenu();
    // The dialog keeps its own count beside the control's; both have to follow the choice.
    EXPECT_EQ(window_->WindowCount(), 4);
    EXPECT_EQ(window_->ControlWindow()->WindowCount(), 4);
    menuChoice_ = ID_ALARM_ONE_SCREEN;
    window_->SplitMenu();
    EXPECT_EQ(window_->ControlWindow()->WindowCount(), 1);
}

TEST_F(AlarmVideoWindowTest, FullScreenHidesThePanelsAndEscRestoresTheFrame)
{
    Make();
    window_->ShowWindow(SW_SHOW);
    RECT before{};
    window_->GetWindowRect(&before);
    RECT outputBefore{};
    window_->OutputPanel().GetWindowRect(&outputBefore);
    // This command has the same value as the one-screen command. They do not clash because each
    // belongs to a different menu.
    menuChoice_ = ID_ALARM_FULL_SCREEN;
    using qel::component::Variant;
    window_->OnEvent(qel::videownd::VWE_CONTEXT_MENU, {Variant::Int32(0), Variant::Int32(10), Variant::Int32(10)});
    EXPECT_EQ(menus_.back(), std::vector<std::string>{"FullScreen"});
    EXPECT_TRUE(window_->IsFullScreen());
    EXPECT_FALSE(window_->OptionPanel().IsWindowVisible());
    EXPECT_FALSE(window_->OutputPanel().IsWindowVisible());
    MSG esc{};
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    // The key is given to PreTranslateMessage directly, as the message loop would before dispatch.
    // A true result means the message was consumed.
    EXPECT_TRUE(window_->PreTranslateMessage(&esc));
    EXPECT_FALSE(window_->IsFullScreen());
    RECT after{};
    window_->GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(window_->OptionPanel().IsWindowVisible());
    // The panels are back where they were, however often the window goes full screen.
    for (int round = 0; round < 2; ++round) {
        // Each round measures first and toggles afterwards: round 0 checks the restore made by
        // Esc, round 1 the one made by SetFullScreen. A panel that shifted a little with every
        // restore would show up here.
        RECT output{};
        window_->OutputPanel().GetWindowRect(&output);
        EXPECT_EQ(output.left, outputBefore.left) << "round " << round;
        EXPECT_EQ(output.right, outputBefore.right) << "round " << round;
        EXPECT_EQ(output.bottom, outputBefore.bottom) << "round " << round;
        window_->SetFullScreen(true);
        window_->SetFullScreen(false);
    }
    // Esc outside full screen does nothing; the message leaves full screen with its result.
    EXPECT_TRUE(window_->PreTranslateMessage(&esc));
    // The result is 1 when there was no full screen to leave and 0 when the message did leave it.
    EXPECT_EQ(window_->SendMessage(WM_ALARM_VIDEO_NORMAL_SIZE, 0, 0), 1);
    window_->SetFullScreen(true);
    EXPECT_EQ(window_->SendMessage(WM_ALARM_VIDEO_NORMAL_SIZE, 0, 0), 0);
}

TEST_F(AlarmVideoWindowTest, ExitAsksOnlyWhenSomethingIsOpenOrQueued)
{
    Make(1);
    window_->ShowWindow(SW_SHOW);
    // Nothing is open or queued, so the window hides without a prompt. The alarm raised next has
    // to show it again.
    window_->ConfirmExit();
    EXPECT_TRUE(prompts_.empty());
    EXPECT_FALSE(window_->IsWindowVisible());
    Raise({{"nvr$0", 60}});
    Raise({{"nvr$1", 60}});
    answer_ = IDNO;
    window_->ConfirmExit();
    ASSERT_EQ(prompts_.size(), 1u);
    EXPECT_EQ(prompts_[0], kTextConfirmAlarmExit);
    // A refusal must change nothing: the window stays visible and the queued video keeps its
    // place.
    EXPECT_TRUE(window_->IsWindowVisible());
    EXPECT_EQ(window_->Queue(0).size(), 1u);
    answer_ = IDYES;
    // The accepted exit runs through the button. It drops the open video, the queue and the alarm
    // entries together, so nothing reopens later.
    window_->OptionPanel().SendMessage(WM_COMMAND, IDC_ALARM_EXIT, 0);
    EXPECT_FALSE(window_->IsWindowVisible());
    EXPECT_EQ(window_->Record(0).busy, 0);
    EXPECT_TRUE(window_->Queue(0).empty());
    EXPECT_EQ(window_->PendingAlarmCount(), 0u);
}

TEST_F(AlarmVideoWindowTest, AutomaticOutputsAreSwitchedAndEachReversedWhenItsStayRunsOut)
{
    Make();
    // The device has no nvrO7, so that action sends no command and leaves nothing to reverse,
    // although its stay of 5 would end first.
    Raise({{"nvr$0", 60}}, {Output("nvrO0", 1, 30), Output("nvrO1", 1, 10), Output("nvrO7", 1, 5)});
    EXPECT_EQ(outputs_, (std::vector<OutputCommand>{{1, "nvr", 0}, {1, "nvr", 1}}));
    outputs_.clear();
    now_ = 1009;
    window_->OutputPanel().ReverseDue();
    EXPECT_TRUE(outputs_.empty());
    now_ = 1010;
    // Two captures run at once, one for everything and one from the warning level up, so the text
    // is proved to be logged and its level to be below a warning.
    CapturedLog all;
    CapturedLog warnings(LOG_WARNING);
    // The timer message is sent instead of calling ReverseDue, which also checks that the panel
    // acts on its own timer. Only output 1, with its stay of 10, is due at 1010.
    window_->OutputPanel().SendMessage(WM_TIMER, kCtrlOutTimer, 0);
    qel::ui::ProcessPendingMessages(10);
    EXPECT_EQ(outputs_, (std::vector<OutputCommand>{{2, "nvr", 1}}));
    // A reversal is routine: it is in the full log, not among the warnings.
    EXPECT_EQ(all.take(), "QelClient AutoCtrlOut ID[nvr]  nChannel[1] cmd[2] now[1010]\n");
    EXPECT_EQ(warnings.take(), "");
    // The stay of 30 ends now. The list was not cleared, so it also shows that output 1 was not
    // reversed a second time.
    now_ = 1030;
    window_->OutputPanel().ReverseDue();
    EXPECT_EQ(outputs_, (std::vector<OutputCommand>{{2, "nvr", 1}, {2, "nvr", 0}}));
    // An output switched off is switched back on.
    window_->OutputPanel().PushAutoCtrl("nvr", 1, 0, 2);
    // The entry was pushed with a stay of 0, so it is due without moving the clock. Command 2 is
    // reversed by command 1.
    window_->OutputPanel().ReverseDue();
    EXPECT_EQ(outputs_.back(), (OutputCommand{1, "nvr", 1}));
    EXPECT_TRUE(window_->OutputPanel().PendingReversals().empty());
}

TEST_F(AlarmVideoWindowTest, OutputPanelListsTheSelectedWindowsOutputs)
{
    Make(4);
    AlarmLinkAction manual = Output("nvrO1", 1, 10);
    manual.autoCtrl = 0;
    // Nothing is switched on arrival: the first action is not automatic, and the second is but
    // names an output the device does not have.
    Raise({{"nvr$0", 60}}, {manual, Output("nvrO9", 1, 10)});
    EXPECT_TRUE(outputs_.empty());
    CTreeCtrl& tree = window_->OutputPanel().Tree();
    EXPECT_EQ(tree.GetCount(), 0u);
    // Open with nothing selected prompts and sends nothing.
    window_->OutputPanel().SendMessage(WM_COMMAND, IDC_ALARM_OUT_OPEN, 0);
    EXPECT_EQ(prompts_, std::vector<std::string>{kTextSelectItem});
    EXPECT_TRUE(outputs_.empty());
    Select(0);
    // Selecting the window fills the list. The unknown output is left out and the first item is
    // selected at once, so Open and Close work without another click.
    ASSERT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Light");
    window_->OutputPanel().SendMessage(WM_COMMAND, IDC_ALARM_OUT_OPEN, 0);
    window_->OutputPanel().SendMessage(WM_COMMAND, IDC_ALARM_OUT_CLOSE, 0);
    EXPECT_EQ(outputs_, (std::vector<OutputCommand>{{1, "nvr", 1}, {2, "nvr", 1}}));
    // A right click on empty tree space shows no menu; on the item the menu's choice is sent.
    window_->OutputPanel().ContextMenuAt(POINT{5, 300});
    EXPECT_TRUE(menus_.empty());
    RECT item{};
    tree.GetItemRect(tree.GetRootItem(), &item, FALSE);
    menuChoice_ = kAlarmOutOff;
    window_->OutputPanel().ContextMenuAt(POINT{item.left + 5, (item.top + item.bottom) / 2});
    ASSERT_EQ(menus_.size(), 1u);
    EXPECT_EQ(menus_[0], (std::vector<std::string>{"Open", "Close"}));
    EXPECT_EQ(outputs_.back(), (OutputCommand{2, "nvr", 1}));
    Save("alarm-output-panel", &window_->OutputPanel());
    // Window 1 holds no alarm, so the list must empty and not keep the outputs of window 0.
    Select(1);
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(AlarmVideoWindowTest, OutputsTheDeviceRecordDoesNotCarryAreNeitherSwitchedNorListed)
{
    Make(4);
    // The device has outputs 2 and 300, but its record carries an output only at 0 and 1: the
    // others are left out of the switching and the panel's list alike.
    AlarmLinkAction manual = Output("nvrO300", 1, 10);
    manual.autoCtrl = 0;
    Raise({{"nvr$0", 60}}, {Output("nvrO2", 1, 10), Output("nvrO300", 1, 10), Output("nvrO0", 1, 30), manual});
    EXPECT_EQ(outputs_, (std::vector<OutputCommand>{{1, "nvr", 0}}));
    // A skipped output must not be scheduled either, or its reversal would be sent later for a
    // switch that never happened.
    EXPECT_EQ(window_->OutputPanel().PendingReversals().size(), 1u);
    Select(0);
    CTreeCtrl& tree = window_->OutputPanel().Tree();
    // Siren was an automatic action and is still listed, so the list takes both kinds and leaves
    // out only outputs missing from the record.
    ASSERT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "Siren");
}

TEST_F(AlarmVideoWindowTest, NineWindowsWithQueuesAndPanels)
{
    Make(9);
    // Nine alarms fill the windows. The tenth, Cam9, queues on window 0 and the eleventh, Cam10,
    // on window 1, so window 0 shows one pending video.
    for (int i = 0; i < 11; ++i)
        Raise({{"nvr$" + std::to_string(i), 60}}, {Output("nvrO0", 1, 30)});
    Select(0);
    EXPECT_EQ(Edit(IDC_ALARM_PENDING), "1");
    EXPECT_EQ(Edit(IDC_ALARM_NEXT_VIDEO), "Gate-Cam9");
    for (int i = 0; i < 9; ++i)
        window_->Control().SetWindowText(i, window_->Record(i).cameraId);
    window_->ShowWindow(SW_SHOW);
    Save("alarm-video-9", window_.get());
}

TEST_F(AlarmVideoWindowTest, OneWindowAndFullScreenPictures)
{
    Make(1);
    // One alarm with two cameras and a single window: the second video of the same alarm waits in
    // the queue just as one from another alarm would.
    Raise({{"nvr$0", 60}, {"nvr$1", 60}}, {Output("nvrO0", 1, 30)});
    Select(0);
    EXPECT_EQ(Edit(IDC_ALARM_PENDING), "1");
    window_->Control().SetWindowText(0, window_->Record(0).cameraId);
    window_->ShowWindow(SW_SHOW);
    Save("alarm-video-1", window_.get());

    window_.reset();
    Make(9);
    for (int i = 0; i < 4; ++i)
        Raise({{"nvr$" + std::to_string(i), 60}});
    for (int i = 0; i < 4; ++i)
        window_->Control().SetWindowText(i, window_->Record(i).cameraId);
    window_->ShowWindow(SW_SHOW);
    window_->SetFullScreen(true);
    EXPECT_FALSE(window_->OptionPanel().IsWindowVisible());
    Save("alarm-video-fullscreen", window_.get());
    window_->SetFullScreen(false);
}

// In the English set the option panel's buttons, the output panel's frame and the sound panel's
// button read as words, each whole in its place.
TEST_F(AlarmVideoWindowTest, ThePanelsButtonsAndFrameReadAsWords)
{
    qel::bars::testing::ProgramFolder folder;
    // Set before Make, because the services receive the translator there and later changes to the
    // fixture's member would not reach them.
    translate_ = Translator(&folder.Context());
    Make();
    window_->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(20);
    CWnd parent;
    ASSERT_TRUE(parent.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    // The callbacks are empty since only the panel's text is examined; the next test covers what
    // they do.
    CSoundCtrlDlg sound(
        &parent, [] {}, [] {}, translate_);
    ASSERT_TRUE(sound.Create(IDD_SOUND_CTRL_PANEL, &parent));
    sound.ShowWindow(SW_SHOW);
    const struct {
        CWnd* panel;
        UINT id;
        const char* shown;
    } items[] = {{&window_->OptionPanel(), IDC_ALARM_TALK, "Start Talk"},
                 {&window_->OptionPanel(), IDC_ALARM_SPLIT, "Split Screen"},
                 {&window_->OutputPanel(), IDC_ALARM_OUT_GROUP, "Alarm Out"},
                 {&sound, IDC_SOUND_CLOSE, "Stop Sound"}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.shown);
        CWnd* control = item.panel->GetDlgItem(static_cast<int>(item.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetWindowText(), item.shown);
        // Reports text that does not fit its control, so a translation longer than the original
        // label fails here even when its wording is right.
        EXPECT_EQ(qel::toolkit::testing::CutText(*control), "");
    }
    Save("alarm-video-words", window_.get());
    Save("alarm-sound-panel-words", &sound);
}

TEST(SoundPanelTest, CloseSoundStopsTheLoopAndHidesThePanel)
{
    // A short looping wave file through the process's sound player (the silent sink: no card).
    const std::string file = QDir::tempPath().toStdString() + "/alarm-loop-test.wav";
    {
        // The inner block closes the file before the player opens it, so the data is fully written
        // by then.
        std::ofstream out(file, std::ios::binary);
        const uint32_t rate = 8000;
        const uint32_t samples = 800;
        auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus 800 of
        // data, 836 in all.
        put32(36 + samples);
        out.write("WAVEfmt ", 8);
        put32(16);
        put16(1);
        put16(1);
        put32(rate);
        // Bytes per second: 8000 samples of one channel and one byte each, so it equals the sample
        // rate. With 800 samples the sound lasts a tenth of a second.
        put32(rate);
        put16(1);
        put16(8);
        out.write("data", 4);
        put32(samples);
        // A square wave around 128, the silent level of unsigned 8-bit sound: eight samples at 88,
        // then eight at 168, a period of 16 samples or 500 Hz.
        for (uint32_t i = 0; i < samples; ++i)
            out.put(static_cast<char>(128 + ((i / 8) % 2 ? 40 : -40)));
    }
    qel::CSoundPlayer player(false);
    ASSERT_TRUE(player.Play(file, true));
    bool looping = true;
    CWnd parent;
    ASSERT_TRUE(parent.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    // The first callback stops the player and the second clears the caller's own loop flag. The
    // panel owns neither, so both have to be called when it closes.
    CSoundCtrlDlg panel(
        &parent, [&] { player.Stop(); }, [&] { looping = false; });
    ASSERT_TRUE(panel.Create(IDD_SOUND_CTRL_PANEL, &parent));
    panel.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&panel, std::string(QEL_SCREENSHOT_DIR) + "/alarm-sound-panel.png"));
    EXPECT_TRUE(player.Playing());
    panel.SendMessage(WM_COMMAND, IDC_SOUND_CLOSE, 0);
    EXPECT_FALSE(player.Playing());
    EXPECT_FALSE(looping);
    EXPECT_FALSE(panel.IsWindowVisible());
    // The next looping alarm shows it again.
    ASSERT_TRUE(player.Play(file, true));
    // The panel was only hidden, so it can be shown again without being created a second time.
    // This round calls CloseSound directly in place of the button.
    panel.ShowWindow(SW_SHOW);
    EXPECT_TRUE(panel.IsWindowVisible());
    panel.CloseSound();
    EXPECT_FALSE(player.Playing());
    std::remove(file.c_str());
}

}  // namespace
