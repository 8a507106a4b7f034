// The PTZ helper and panel without the logic module: the rights rules, the box arithmetic, the
// cruise timer ids, list entries, the held buttons with their timer driven here, the lock
// time-out pass with its clock given here, and the answers' notices.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/services/bartestsupport.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "ui/toolkit/skincommon.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::RecordingMain;

// The main window as the PTZ windows see it: commands and notices are kept.
// The commands numbered as they are sent; window `selected` (-1 none) selected.
class RecordingServices : public qel::client::testing::RecordingMainWindow {
public:
    // Stamps the command before the base class stores it, so the kept copy carries its number. The
    // counter is raised first: the first command of a test gets 1.
    int SendCommand(LOGIC_COMMAND& command) override
    {
        command.seq = ++seq;
        return RecordingMainWindow::SendCommand(command);
    }
    // Fakes a render handle from the selection, so window 0 gives 0x100 and -1 gives a null
    // handle. The caller may pass a null pointer when it wants only the index.
    int GetSelectedWindow(HWND* render) override
    {
        if (render != nullptr)
            *render = selected >= 0 ? static_cast<HWND>(0x100 + selected) : 0;
        return selected;
    }

    // Window 0 is also the one MakePanel fills, so a test that steers the first window needs no
    // selection step here.
    int selected = 0;
    int seq = 0;
};

// A device with its channels: rights by (flag, bytes) and each channel's camera text.
RUDDevice* AddDevice(RUDOrganization* org, const char* id, const char* type, bool flag9004,
                     const std::vector<int>& bytes9004, bool flag9022, const std::vector<const char*>& cameras,
                     const char* manufacturer = "telvo")
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set(type);
    device->title.Set(id);
    device->manufacturer.Set(manufacturer);
    // Taken from the camera list, so the channel count and the channels added below cannot
    // disagree.
    device->channel = static_cast<int32_t>(cameras.size());
    RUD_RIGHTS* rights = device->rights.Mutable();
    rights->hasRights = 1;
    rights->right9004 = flag9004 ? 1 : 0;
    // Only the listed channels get their byte. A device can thus have the device-wide flag while
    // one of its channels is refused, as channel 1 of "dev" is.
    for (int n : bytes9004)
        rights->list9004[n] = 1;
    rights->right9022 = flag9022 ? 1 : 0;
    // The advanced right uses the same channel list as the control right. With flag9022 false
    // neither the flag nor a byte is set, so no row gets the advanced right by its channel byte
    // alone.
    for (int n : bytes9004)
        rights->list9022[n] = flag9022 ? 1 : 0;
    for (size_t c = 0; c < cameras.size(); ++c) {
        auto* channel = new RUDChannel(device);
        channel->number = static_cast<int32_t>(c);
        // The tests depend on these two patterns: channel 0 of "dev" has the id "dev-ch0" and the
        // title "Dome dev-0", which the operation log texts quote.
        channel->id.Set(std::string(id) + "-ch" + std::to_string(c));
        channel->title.Set("Dome " + std::string(id) + "-" + std::to_string(c));
        channel->camera.Set(cameras[c]);
        device->AddChannel(static_cast<int32_t>(c), channel);
    }
    // The device goes in with its channels already attached; SetUp rebuilds the store's index once
    // the whole organization is in place.
    org->AddDevice(device->id.c_str(), device);
    return device;
}

// Wires a real helper and data store to fakes the tests can read and change: the clock, the
// simulate and box modes, the render size and the message boxes. SetUp makes no panel; a test that
// needs one calls MakePanel. Member order matters, since C++ destroys in reverse: the panel goes
// before the helper it was given, and the helper before the store and records its services reach.
class PtzPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        // dev: channel 0 a dome with both rights, channel 1 a dome without its 9004 byte,
        // channel 2 a fixed camera.
        AddDevice(org, "dev", "NVS", true, {0, 2}, true, {"2", "2", "cam"});
        // noflag: the dome's byte is set but the device-wide 9004 flag is not.
        AddDevice(org, "noflag", "NVS", false, {0}, false, {"2"});
        // ipc: an IPC opened by its device id, its channel 0 a dome.
        AddDevice(org, "ipc", "IPC", true, {0}, false, {"2"});
        // ipc1: an IPC whose right is on channel 1 only.
        AddDevice(org, "ipc1", "IPC", true, {1}, false, {"2", "2"});
        // nvs: a device id of another type.
        AddDevice(org, "nvs", "NVS", true, {0}, true, {"2"}, "hik");
        // The user belongs to group 1 and the devices hang in organization 1. The index is rebuilt
        // last, because the lookups by camera id need the devices that were just added.
        const int32_t groups[] = {1};
        store_.SetUserGroups(groups, 1);
        store_.SetOrganization(1, org);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);

        PtzServices s;
        s.store = [this] { return &store_; };
        s.main = &main_;
        // Hands out the fixture's own record, so a test changes what the helper sees by writing to
        // records_, without telling the helper.
        s.record = [this](int window) { return records_.GetWindowInfo(window); };
        // The mode maps stand in for the video windows. Reading a window that was never set
        // creates an entry of false, so each window starts with the mode off.
        s.setSimulateMode = [this](int window, bool on) { simulate_[window] = on; };
        s.simulateMode = [this](int window) { return simulate_[window]; };
        s.setSitMode = [this](int window, bool on) { sit_[window] = on; };
        s.sitMode = [this](int window) { return sit_[window]; };
        s.setMaxPtzStep = [this](int step) { maxStep_ = step; };
        // Gives the same rectangle for whichever window is asked and reports success even for an
        // empty one, so the zero-width case gets as far as the box arithmetic.
        s.renderClientRect = [this](int, RECT* r) {
            *r = client_;
            return true;
        };
        s.projectRunning = [this] { return projectRunning_; };
        // Seconds. The lock test counts on this value: at 29 the lock holds, at 30 it ends.
        s.ptzTimeout = [] { return 30; };
        s.now = [this] { return now_; };
        // Keeps the text and drops the second string. Nothing blocks, and a test can compare the
        // whole list to prove that exactly one box appeared.
        s.messageBox = [this](const std::string& text, const std::string&) { boxes_.push_back(text); };
        s.context = &folder_.Context();
        // The services are handed over once they are all filled in. They capture the fixture by
        // pointer, so later changes to now_, client_ or projectRunning_ take effect at the next
        // call.
        helper_.SetServices(s);
    }

    // The panel made and shown, window 0 showing the camera live.
    void MakePanel(const std::string& camera = "dev-ch0", int32_t isDevice = 0)
    {
        // The helper learns of the panel before its window is created. On a second call in one
        // test, the new panel is built first and the assignment then destroys the old one, after
        // which the helper is pointed at the new one.
        panel_ = std::make_unique<CPTZControlDlg>(&helper_);
        helper_.SetPanel(panel_.get());
        ASSERT_TRUE(panel_->Create(&window_));
        window_.ShowWindow(SW_SHOW);
        panel_->ShowWindow(SW_SHOW);
        // Fills the record only. No selection event reaches the panel, so tests that need its
        // lists or its enabled state call OnWindowSelected themselves.
        Show(0, camera, isDevice);
    }
    // Writes the record the way a playing window would have it and notifies nobody. isDevice set
    // means the camera text is a device id rather than a channel id; kind 1 is live video and 4 a
    // grouped window.
    void Show(int window, const std::string& camera, int32_t isDevice = 0, int kind = 1)
    {
        WND_VIDEO_INFO* r = records_.GetWindowInfo(window);
        r->busy = 1;
        r->kind = kind;
        r->cameraId = camera;
        r->isDeviceId = isDevice;
    }

    ProgramFolder folder_;
    RecordingMain window_;
    CDataCenter store_;
    CVideoWindowRecords records_;
    RecordingServices main_;
    CPtzHelper helper_;
    std::unique_ptr<CPTZControlDlg> panel_;
    std::map<int, bool> simulate_, sit_;
    int maxStep_ = 0;
    // The same size as in the box arithmetic cases, so a box sent through the panel can be checked
    // against the numbers worked out there.
    RECT client_{0, 0, 640, 480};
    bool projectRunning_ = false;
    // Moved only by the tests, so a time-out passes without waiting.
    int64_t now_ = 0;
    std::vector<std::string> boxes_;
};

// Each refused row lacks one condition. Channel 2 of "dev", for example, has the flags and both
// bytes, so only its camera text "cam" can refuse it; "nvs" has every right on its channel 0, but
// its type does not allow opening it by device id.
TEST_F(PtzPanelTest, RightsFollowTheDeviceFlagTheChannelByteAndTheDomeText)
{
    struct Case {
        const char* camera;
        int32_t isDevice;
        int control, advanced;
    } cases[] = {
        {"dev-ch0", 0, 1, 1},     // a dome with both rights
        {"dev-ch1", 0, 0, 0},     // a dome without its channel byte
        {"dev-ch2", 0, 0, 0},     // not a dome
        {"noflag-ch0", 0, 0, 0},  // the channel byte without the device-wide flag
        {"ipc", 1, 1, 0},         // an IPC through channel 0
        {"ipc1", 1, 0, 0},        // an IPC whose right is on channel 1 only
        {"nvs", 1, 0, 0},         // a device id of another type
        {"", 0, 0, 0},            // no id
        {"missing", 0, 0, 0},
    };
    // The camera text is printed on failure, because the line number is the same for every row.
    for (const Case& c : cases) {
        EXPECT_EQ(helper_.CanControlPtz(c.camera, c.isDevice), c.control) << c.camera;
        EXPECT_EQ(helper_.CanUseAdvancedPtz(c.camera, c.isDevice), c.advanced) << c.camera;
    }
}

// A PTZ camera (the alarm-link editor's preset edit): the rights above and the device online.
TEST_F(PtzPanelTest, APtzCameraIsADomeWithItsRightOnAnOnlineDevice)
{
    // Every device starts online, so a refused row fails for the reason beside it and not because
    // its status was never set. Only "ipc" is then taken offline.
    for (const char* device : {"dev", "noflag", "ipc", "ipc1", "nvs"})
        store_.SetDeviceStatus(device, 1);
    store_.SetDeviceStatus("ipc", 0);
    struct Case {
        const char* camera;
        int32_t isDevice;
        int ptz;
    } cases[] = {
        {"dev-ch0", 0, 1},     // a dome with its right, its device online
        {"dev-ch1", 0, 0},     // a dome without its channel byte
        {"dev-ch2", 0, 0},     // not a dome
        {"noflag-ch0", 0, 0},  // the channel byte without the device-wide flag
        {"ipc", 1, 0},         // a steerable IPC, offline
        {"ipc1", 1, 0},        // an IPC whose right is on channel 1 only
        {"nvs", 1, 0},         // a device id of another type
        {"dev-ch0", 1, 0},     // a channel id taken for a device id
        {"", 0, 0},           {"missing", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helper_.IsPtzCamera(c.camera, c.isDevice), c.ptz) << c.camera << " " << c.isDevice;
    // Changing nothing but the status turns the refused "ipc" row into a PTZ camera, and below it
    // turns the accepted "dev-ch0" into none. The status is therefore read at each call and not
    // remembered.
    store_.SetDeviceStatus("ipc", 1);
    EXPECT_EQ(helper_.IsPtzCamera("ipc", 1), 1);
    store_.SetDeviceStatus("dev", 0);
    EXPECT_EQ(helper_.IsPtzCamera("dev-ch0", 0), 0);
}

// The centre is scaled so that the middle of the window is 0 and its edges are 8192 away. The zoom
// is the window's area over the box's, negated when the flag is 1. For the box 480..640 by
// 240..480 the centre is 560, 360: x is 240/320 of 8192 = 6144, y is 120/240 of 8192 = 4096, and
// the zoom is 307200/38400 = 8.
TEST(PtzArithmetic, BoxesGiveTheCentreAndTheZoom)
{
    struct Case {
        RECT client;
        int x1, y1, x2, y2, flag;
        bool sent;
        int32_t x, y, zoom;
    } cases[] = {
        {{0, 0, 640, 480}, 160, 120, 480, 360, 0, true, 0, 0, 4},
        {{0, 0, 640, 480}, 160, 120, 480, 360, 1, true, 0, 0, -4},
        {{0, 0, 640, 480}, 320, 120, 320, 360, 0, true, 0, 0, 0},        // no width: no zoom
        {{0, 0, 640, 480}, 480, 240, 640, 480, 0, true, 6144, 4096, 8},  // the lower right quarter
        {{0, 0, 640, 480}, 0, 0, 0, 0, 0, true, -8192, -8192, 0},        // the top-left corner
        {{0, 0, 0, 480}, 160, 120, 480, 360, 0, false, 0, 0, 0},         // a window of no width
        {{0, 0, 640, 0}, 160, 120, 480, 360, 0, false, 0, 0, 0},         // a window of no height
    };
    for (const Case& c : cases) {
        PtzBoxPosition p;
        // The return value tells whether there is anything to send. It is false when the window
        // has no width or no height, and the position is then not looked at.
        ASSERT_EQ(ComputeBoxPosition(c.client, c.x1, c.y1, c.x2, c.y2, c.flag, &p), c.sent);
        if (!c.sent)
            continue;
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.zoom, c.zoom);
    }
}

// The function advances the caller's counter and gives the id to use. After 1000000 it goes back
// to 1 and not to 0, so a timer id is never zero.
TEST(PtzArithmetic, CruiseTimerIdsRunFromOneToAMillionAndWrap)
{
    struct Case {
        int counter, id;
    } cases[] = {{0, 1}, {999998, 999999}, {999999, 1000000}, {1000000, 1}};
    for (const Case& c : cases) {
        // A copy, since the function takes the counter by address and the case table is const.
        int counter = c.counter;
        EXPECT_EQ(NextCruiseTimerIdOf(&counter), c.id) << c.counter;
    }
}

// A list entry is the number, two spaces and the name; EntryNumber takes the leading digits,
// whatever their count. CutAtCharacter limits a text in bytes but never leaves part of a UTF-8
// character at the end.
TEST(PtzArithmetic, EntriesReadTheirNumbersAndNamesCutAtACharacter)
{
    EXPECT_EQ(EntryNumber("7  Gate"), 7);
    EXPECT_EQ(EntryNumber("12  Yard"), 12);
    EXPECT_EQ(EntryNumber("105  Roof"), 105);
    // With 62 letters before it the character would end at byte 65, past the limit of 63, so all
    // of it goes and 62 bytes remain. With 60 letters before it, it ends exactly at 63 and stays,
    // and only the "b" is dropped.
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        std::string text;
        size_t max;
        std::string cut;
    } cases[] = {
        {std::string(62, 'a') + euro, 63, std::string(62, 'a')},  // the character would pass 63
        {std::string(60, 'a') + euro + "b", 63, std::string(60, 'a') + euro},
        {std::string(70, 'a'), 63, std::string(63, 'a')},
        {std::string(62, 'a') + "\xE2\x82", 63, std::string(62, 'a')},  // already cut in half
        {"short", 63, "short"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ptzrules::CutAtCharacter(c.text, c.max), c.cut) << c.text.size();
}

// Stays are given in seconds and the timer wants milliseconds. Zero and negative stays are raised
// to one second, which keeps a cruise from sending its steps without a pause; 3 gives 3000.
TEST(PtzArithmetic, ACruiseStepStaysAtLeastASecond)
{
    struct Case {
        int stay, ms;
    } cases[] = {{0, 1000}, {-5, 1000}, {1, 1000}, {3, 3000}, {6000, 6000000}};
    for (const Case& c : cases)
        EXPECT_EQ(CruiseStayMs(c.stay), c.ms) << c.stay;
}

// Drives the button by calling its mouse and timer handlers directly, so the number of repeats is
// exact and no real time passes.
TEST_F(PtzPanelTest, AHeldDirectionButtonStartsRepeatsWithTheSliderAndStops)
{
    MakePanel();
    CPtzButton* up = panel_->Skin().PtzButton(IDC_PTZ_UP);
    ASSERT_NE(up, nullptr);
    // The slider has not been touched yet, so the start carries its initial position, 5.
    up->OnLButtonDown(0, POINT{5, 5});
    // The slider is moved between two timer ticks to show that each repeat reads it afresh: the
    // first sends 3, the second 6. A step remembered from the press would send 5 both times.
    panel_->Skin().m_sliderStep.SetPos(3);
    up->OnTimer(CPtzButton::kDirectionTimer);
    panel_->Skin().m_sliderStep.SetPos(6);
    up->OnTimer(CPtzButton::kDirectionTimer);
    up->OnLButtonUp(0, POINT{5, 5});

    const std::vector<LOGIC_COMMAND> moves = main_.Sent(LOT_Ptz_Move);
    // One start, two repeats and one stop. The stop carries step 0 and the stop flag, whatever the
    // slider shows.
    ASSERT_EQ(moves.size(), 4u);
    struct Expect {
        int step, phase, stop;
    } expect[] = {{5, kPhaseStart, 0}, {3, kPhaseRepeat, 0}, {6, kPhaseRepeat, 0}, {0, kPhaseStop, 1}};
    for (size_t i = 0; i < moves.size(); ++i) {
        // Compares whole records. Fields not named here are expected at their defaults, so a stray
        // value in another field fails too.
        EXPECT_EQ(records::PtzMove::Read(moves[i]), (records::PtzMove{.code = kPtzUp,
                                                                      .value = expect[i].step,
                                                                      .phase = expect[i].phase,
                                                                      .stop = expect[i].stop,
                                                                      .cameraId = "dev-ch0"}))
            << i;
    }
    const std::vector<LOGIC_COMMAND> logs = main_.Sent(LOT_Cms_FunMessage);
    // Four moves but two log lines: only the start and the stop are logged, or a long hold would
    // fill the log with repeats. The stop's text has no step.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(records::PtzOperationLog::Read(logs[0]),
              (records::PtzOperationLog{.channelId = "dev-ch0",
                                        .text = "Start control, camera: Dome dev-0, direction: up, step: 5"}));
    EXPECT_EQ(records::PtzOperationLog::Read(logs[1]).text, "Stop control, camera: Dome dev-0, direction: up");
}

// Log messages go out through the same SendCommand as the moves, so one empty list proves that
// neither was sent.
TEST_F(PtzPanelTest, APressWhileAMonitorProjectRunsSendsAndLogsNothing)
{
    MakePanel();
    // Set after the panel exists: the service is asked when a button is used, not when the panel
    // is made.
    projectRunning_ = true;
    CPtzButton* zoom = panel_->Skin().PtzButton(IDC_PTZ_ZOOM_IN);
    zoom->OnLButtonDown(0, POINT{5, 5});
    zoom->OnTimer(CPtzButton::kLensTimer);
    zoom->OnLButtonUp(0, POINT{5, 5});
    EXPECT_TRUE(main_.sent.empty());
}

// Covers two values the panel puts into the record itself: the slider position that goes with a
// lens stop, and the top step, which depends on the device's manufacturer.
TEST_F(PtzPanelTest, ALensStopCarriesTheSliderAndAStepOfEightIsSevenForMakerTwo)
{
    MakePanel("nvs", 1);
    records_.GetWindowInfo(0)->isDeviceId = 0;
    Show(0, "dev-ch0");
    panel_->SendLensControl(kPtzZoomOut, 2, kPhaseStop, 1, false);
    ASSERT_EQ(main_.Sent(LOT_Ptz_Camera).size(), 1u);
    // The call passed a step of 2, yet this field holds 5, the untouched slider's position.
    EXPECT_EQ(records::PtzMove::Read(main_.Sent(LOT_Ptz_Camera)[0]).stepPosition, 5);
    panel_->SendDirectionControl(kPtzLeft, 8, kPhaseStart, 0, false);
    EXPECT_EQ(records::PtzMove::Read(main_.Sent(LOT_Ptz_Move).back()).value, 8);  // maker 1
    // Same window, but now a channel of the device with the other manufacturer text. The same step
    // of 8 goes out as 7, so the limit follows the camera shown and is worked out for each
    // command.
    Show(0, "nvs-ch0");
    panel_->SendDirectionControl(kPtzLeft, 8, kPhaseStart, 0, false);
    // The move to the first camera is still in the list, so the last one is read.
    EXPECT_EQ(records::PtzMove::Read(main_.Sent(LOT_Ptz_Move).back()).value, 7);  // maker 2
}

// Events come with a window index that the panel must check itself: it may be idle, negative or
// beyond the last window, and the selection can be just as odd.
TEST_F(PtzPanelTest, EventsOfUnknownOrIdleWindowsDoNothing)
{
    MakePanel();
    records_.GetWindowInfo(3)->busy = 0;
    struct Case {
        int selected, window;
    } cases[] = {{3, 3}, {0, 3}, {0, 99}, {0, -1}, {-1, -1}, {99, 99}};
    // Both kinds of event are tried with every pair. In the pair 0, 3 the selected window is busy
    // and only the event's own window is idle, so checking the selection alone would not be
    // enough.
    for (const Case& c : cases) {
        main_.selected = c.selected;
        panel_->OnMousePtzEvent(c.window, kPtzRight, 4);
        panel_->OnBoxPositionEvent(c.window, 160, 120, 480, 360, 0);
    }
    EXPECT_TRUE(main_.sent.empty());
    // A window with a client area of no width sends no positioning.
    main_.selected = 0;
    // The window is busy and its camera may be steered, so only the empty width can hold the
    // command back.
    client_ = RECT{0, 0, 0, 480};
    panel_->OnBoxPositionEvent(0, 160, 120, 480, 360, 0);
    EXPECT_TRUE(main_.sent.empty());
    // The first box of the arithmetic test with the flag set: a quarter of the window's area, so
    // the zoom is -4.
    client_ = RECT{0, 0, 640, 480};
    panel_->OnBoxPositionEvent(0, 160, 120, 480, 360, 1);
    ASSERT_EQ(main_.Sent(LOT_Ptz_Sit).size(), 1u);
    EXPECT_EQ(records::PtzSit::Read(main_.Sent(LOT_Ptz_Sit)[0]).zoom, -4);
}

// The end of the lock is inclusive: it goes when now reaches lock time + 30, not one second later.
TEST_F(PtzPanelTest, TheLockEndsAtTheFirstPassAtOrAfterTheLastMovePlusTheTimeOut)
{
    MakePanel();
    ASSERT_EQ(store_.AddPtzLock("dev-ch0"), 0);
    // The store stamps the lock itself, so the test reads the stamp back and sets its own clock
    // relative to it.
    const int64_t t = store_.GetPtzLockList().front().lockTime;
    now_ = t + 29;
    panel_->CheckLockTimeouts();
    // Mind the return values: 0 means locked and -1 not locked, so this cannot be used as a
    // boolean.
    EXPECT_EQ(store_.IsPtzLocked("dev-ch0"), 0);
    EXPECT_TRUE(main_.Sent(LOT_Ptz_Lock).empty());
    now_ = t + 30;
    panel_->CheckLockTimeouts();
    EXPECT_EQ(store_.IsPtzLocked("dev-ch0"), -1);
    // The pass drops the lock from the store and also tells the server, once. Command 2 is the
    // unlock; command 1 asks for the lock.
    ASSERT_EQ(main_.Sent(LOT_Ptz_Lock).size(), 1u);
    EXPECT_EQ(records::PtzLock::Read(main_.Sent(LOT_Ptz_Lock)[0]),
              (records::PtzLock{.command = 2, .cameraId = "dev-ch0"}));
}

// A refusal must undo everything that still treats the camera as under control: the mouse modes of
// each window showing it, their flags in the records, and the local lock.
TEST_F(PtzPanelTest, RefusalAnswersReleaseTheCameraAndNameTheHolderCutAtACharacter)
{
    MakePanel();
    // Two windows show the same camera, one in simulate mode and one in box mode. The answer names
    // the camera and not a window, so both have to be reset.
    Show(1, "dev-ch0");
    simulate_[0] = true;
    // The mode lives in two places, the video window behind the service and the record. Both are
    // set here, so that a reset of only one is noticed.
    records_.GetWindowInfo(0)->simulateMode = 1;
    records_.GetWindowInfo(1)->sitMode = 1;
    sit_[1] = true;
    ASSERT_EQ(store_.AddPtzLock("dev-ch0"), 0);
    LOGIC_COMMAND request = CPtzHelper::Request(LOT_Ptz_Move, "dev-ch0", 0);
    LOGIC_COMMAND answer = request;
    answer.result = 6;
    // 61 letters and a three-byte character make 64 bytes. Cut at 63, the name ends in two bytes
    // of that character; the notice has to drop them and show the 61 letters alone.
    const std::string name = std::string(61, 'o') + "\xE2\x82\xAC";  // 64 bytes
    // Read from the copied request and written back, so the fields not set here stay as the
    // request had them.
    records::PtzAnswer said = records::PtzAnswer::Read(answer);
    said.status = kPtzHeldByOther;
    said.level = 3;
    said.holder = name.substr(0, 63);  // the engine cut it at 63
    said.Write(answer);
    EXPECT_EQ(panel_->OnLogicResponse(request, answer), 0);
    ASSERT_EQ(main_.notices.size(), 1u);
    EXPECT_EQ(main_.notices[0], "This camera has been locked by " + std::string(61, 'o') + ",the grade is 3!");
    EXPECT_FALSE(simulate_[0]);
    EXPECT_FALSE(sit_[1]);
    EXPECT_EQ(records_.GetWindowInfo(0)->simulateMode, 0);
    EXPECT_EQ(records_.GetWindowInfo(1)->sitMode, 0);
    EXPECT_EQ(store_.IsPtzLocked("dev-ch0"), -1);

    // The same answer is reused with another status. The first pass has already cleared the modes
    // and the lock, so only the notice is of interest.
    said.status = kPtzNoControlRight;
    said.Write(answer);
    panel_->OnLogicResponse(request, answer);
    EXPECT_EQ(main_.notices.back(), "The user has no rights to control the PTZ!");
    // A camera opened by its device id answers moves silently.
    const size_t before = main_.notices.size();
    // Only the request changes, the answer is still the refusal just shown. The silence therefore
    // comes from how the request named its camera.
    request = CPtzHelper::Request(LOT_Ptz_Move, "ipc", 1);
    panel_->OnLogicResponse(request, answer);
    EXPECT_EQ(main_.notices.size(), before);
}

// Each refusal names the camera as "this camera", in the words the language files translate.
TEST_F(PtzPanelTest, RefusalsOfPresetsCruisesAndLocksSpeakOfThisCamera)
{
    MakePanel();
    // Takes the request by value and returns it with a refused copy of itself, since
    // OnLogicResponse needs both: the request tells what was asked and the answer how it ended.
    auto refused = [](LOGIC_COMMAND request, int32_t status) {
        LOGIC_COMMAND answer = request;
        answer.result = 6;
        records::PtzAnswer said = records::PtzAnswer::Read(answer);
        said.status = status;
        said.holder = "guard";
        said.level = 2;
        said.Write(answer);
        return std::make_pair(request, answer);
    };
    const struct {
        const char* what;
        std::pair<LOGIC_COMMAND, LOGIC_COMMAND> exchange;
        std::string box;
    } boxes[] = {
        {"preset query", refused(CPtzHelper::Request(LOT_Ptz_QueryPoint, records::PtzQuery{.cameraId = "dev-ch0"}), 1),
         "Failed to query prepoint of this camera!"},
        {"cruise query", refused(CPtzHelper::Request(LOT_Ptz_LoadCruise, records::PtzQuery{.cameraId = "dev-ch0"}), 1),
         "Failed to operate cruise of this camera!"},
        {"lock", refused(CPtzHelper::Request(LOT_Ptz_Lock, records::PtzLock{.command = 1, .cameraId = "dev-ch0"}), 1),
         "Failed to lock this camera!"},
    };
    // The boxes are cleared for each row and the whole list compared, so a second box for the same
    // refusal would fail as well.
    for (const auto& c : boxes) {
        boxes_.clear();
        EXPECT_EQ(panel_->OnLogicResponse(c.exchange.first, c.exchange.second), 0) << c.what;
        EXPECT_EQ(boxes_, std::vector<std::string>{c.box}) << c.what;
    }

    // A preset set while a cruise of the camera runs is refused.
    auto document = std::make_unique<XMLCruiseConfigParser>();
    // Cruise 3 with one point: go to preset 7 and stay 10 seconds.
    document->AddCruise(3, "Round")->AddPoint(7, 10);
    ASSERT_EQ(store_.SetCruiseConfig("dev-ch0", std::move(document)), 0);
    // Selecting the window fills the cruise list from the store, so the document has to be stored
    // first. The entry must then be chosen before the start, which acts on the chosen one.
    panel_->OnWindowSelected(0);
    panel_->Skin().m_cmbLoop.SetCurSel(0);
    panel_->OnStartStopCruise();
    // RunningCruise gives the cruise's number, and 0 when none runs.
    ASSERT_EQ(store_.RunningCruise("dev-ch0"), 3);
    boxes_.clear();
    panel_->OnSetPreset();
    EXPECT_EQ(boxes_,
              std::vector<std::string>{"One cruise of this camera is running now,can not modify its preset point!"});

    // A cruise's step refused because another user holds the camera stops the cruise.
    auto step = refused(
        CPtzHelper::Request(LOT_Ptz_PresetGoto, records::PtzGotoPreset{.preset = 7, .kind = 2, .cameraId = "dev-ch0"}),
        kPtzHeldByOther);
    // The request's kind 2 marks it as a step of a cruise and not a user's own jump to a preset.
    // The cruise's number and name in the notice come from the running cruise, as the request
    // holds only the preset and the camera.
    panel_->OnLogicResponse(step.first, step.second);
    ASSERT_FALSE(main_.notices.empty());
    EXPECT_EQ(main_.notices.back(),
              "Cruise 3 Round has been stopped, because this camera has been locked by guard,the grade is 2!");
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 0);
}

// The panel changes its preset list from the request once the answer is no refusal: operation 2
// adds or replaces an entry, operation 3 removes it. No new query is needed.
TEST_F(PtzPanelTest, APresetAnswerUpdatesThePresetListAndAKeyboardSetEmptiesTheName)
{
    MakePanel();
    CDataCenter::PresetMap points;
    PRESET_POINT p{};
    // One preset is there beforehand, which shows that an answer changes only its own entry and
    // that the list stays in number order.
    p.point = 7;
    std::strcpy(p.name, "Gate");
    points[7] = p;
    store_.SetPresetPoints(points);
    // A new preset from the preset dialog.
    LOGIC_COMMAND request = CPtzHelper::Request(
        LOT_Ptz_Preset,
        records::PtzPreset{.preset = 12, .operation = 2, .change = 1, .name = "Yard", .cameraId = "dev-ch0"});
    LOGIC_COMMAND answer = request;
    panel_->OnLogicResponse(request, answer);
    EXPECT_EQ(panel_->PresetEntries(), (std::vector<std::string>{"7  Gate", "12  Yard"}));
    // The serial keyboard sets preset 7 again: no name.
    request =
        CPtzHelper::Request(LOT_Ptz_Preset, records::PtzPreset{.preset = 7, .operation = 2, .cameraId = "dev-ch0"});
    // The command serves as its own answer, as a copy with an untouched result counts as a
    // success. The name is empty in the request, so the stored "Gate" is replaced by nothing and
    // the entry keeps only its number and the two spaces.
    panel_->OnLogicResponse(request, request);
    EXPECT_EQ(panel_->PresetEntries(), (std::vector<std::string>{"7  ", "12  Yard"}));
    // A delete.
    request =
        CPtzHelper::Request(LOT_Ptz_Preset, records::PtzPreset{.preset = 12, .operation = 3, .cameraId = "dev-ch0"});
    panel_->OnLogicResponse(request, request);
    EXPECT_EQ(panel_->PresetEntries(), (std::vector<std::string>{"7  "}));
    // A click on the combo box opens its one-entry list under the box, not over it.
    CSkinCbx& presets = panel_->Skin().m_cmbPoint;
    // No window was selected in this test, so the box is enabled by hand for the click to reach
    // it.
    presets.EnableWindow(TRUE);
    auto* box = qobject_cast<QComboBox*>(presets.GetWidget());
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    // The view sits inside a separate popup window in Qt. That window's geometry is in screen
    // coordinates, so the field is mapped to the screen as well before the two are compared.
    QWidget* list = box->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 10000));
    const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
    EXPECT_FALSE(list->geometry().intersects(field));
    // QRect::bottom() is the last row inside the rectangle, so the first row below the field is
    // one more.
    EXPECT_EQ(list->geometry().top(), field.bottom() + 1);
    // Closed here so that no open popup is left when the fixture takes the panel down.
    box->hidePopup();
}

// Queries go out when the camera changes, not whenever a window is selected, so switching between
// two windows of one camera causes no traffic.
TEST_F(PtzPanelTest, ASecondWindowOfTheSameCameraSendsNoQueriesAndAGroupedWindowResets)
{
    MakePanel();
    Show(1, "dev-ch0");
    Show(2, "dev-ch0", 0, 4);
    panel_->OnWindowSelected(0);
    EXPECT_TRUE(panel_->IsPanelEnabled());
    EXPECT_EQ(main_.Sent(LOT_Ptz_QueryPoint).size(), 1u);
    EXPECT_EQ(main_.Sent(LOT_Ptz_LoadCruise).size(), 1u);
    panel_->OnWindowSelected(1);
    // The counts are totals since the start of the test: still 1 means the second selection added
    // nothing.
    EXPECT_EQ(main_.Sent(LOT_Ptz_QueryPoint).size(), 1u);
    EXPECT_EQ(main_.Sent(LOT_Ptz_LoadCruise).size(), 1u);
    // An idle window leaves the panel with the camera it had, while a grouped window, kind 4,
    // disables it and clears its camera.
    records_.GetWindowInfo(3)->busy = 0;
    panel_->OnWindowSelected(3);  // idle: as it was
    EXPECT_TRUE(panel_->IsPanelEnabled());
    panel_->OnWindowSelected(2);  // grouped
    EXPECT_FALSE(panel_->IsPanelEnabled());
    EXPECT_TRUE(panel_->CurrentCamera().empty());
}

// The start sends the first point at once and each timer message sends the next, going back to the
// first after the last.
TEST_F(PtzPanelTest, CruisesRunPointByPointFromTheServersDocumentEvenWithZeroStays)
{
    MakePanel();
    auto document = std::make_unique<XMLCruiseConfigParser>();
    PtzCruise* cruise = document->AddCruise(3, "Round");
    // A stay of 0 seconds is no reason to skip the point; its wait is raised to one second by
    // CruiseStayMs.
    cruise->AddPoint(7, 0);
    cruise->AddPoint(12, 5);
    cruise->AddPoint(99, 3);  // a preset the camera does not have
    ASSERT_EQ(store_.SetCruiseConfig("dev-ch0", std::move(document)), 0);
    panel_->OnWindowSelected(0);
    ASSERT_EQ(panel_->CruiseEntries(), std::vector<std::string>{"3  Round"});
    panel_->Skin().m_cmbLoop.SetCurSel(0);
    panel_->OnStartStopCruise();
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 3);
    EXPECT_EQ(panel_->ButtonText(IDC_PTZ_START_CRUISE), "Stop");
    ASSERT_EQ(panel_->CruiseTimers().size(), 1u);
    // The map's key is the timer id. The same id is used for all three messages, so a cruise has
    // to keep its id from step to step.
    const int timer = panel_->CruiseTimers().begin()->first;
    // Sent straight to the panel in place of the real timer, so the stays do not have to be waited
    // for.
    panel_->SendMessage(WM_TIMER, static_cast<WPARAM>(timer), 0);
    panel_->SendMessage(WM_TIMER, static_cast<WPARAM>(timer), 0);
    panel_->SendMessage(WM_TIMER, static_cast<WPARAM>(timer), 0);
    const std::vector<LOGIC_COMMAND> steps = main_.Sent(LOT_Ptz_PresetGoto);
    // One step from the start and three from the timer: 7, 12, 99, and 7 again. Preset 99 is sent
    // although the camera does not have it.
    ASSERT_EQ(steps.size(), 4u);
    const int expected[] = {7, 12, 99, 7};
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto step = records::PtzGotoPreset::Read(steps[i]);
        EXPECT_EQ(step.preset, expected[i]);
        EXPECT_EQ(step.kind, 2) << "a cruise's step";
    }
    // The same handler starts and stops. Stopping must also remove the timer, or the next tick
    // would move the camera again.
    panel_->OnStartStopCruise();
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 0);
    EXPECT_TRUE(panel_->CruiseTimers().empty());
    EXPECT_EQ(panel_->ButtonText(IDC_PTZ_START_CRUISE), "Start");
}

// The Start button shows the cruise state of the camera, whoever started or stopped its cruise:
// the button itself, the serial keyboard's toggle (through the PTZ helper) or a start that found
// no point to go to.
TEST_F(PtzPanelTest, TheStartButtonShowsTheCamerasCruiseWhoeverStartsOrStopsIt)
{
    MakePanel();
    auto document = std::make_unique<XMLCruiseConfigParser>();
    PtzCruise* round = document->AddCruise(3, "Round");
    round->AddPoint(7, 10);
    round->AddPoint(12, 10);
    document->AddCruise(5, "Bare");  // no point
    ASSERT_EQ(store_.SetCruiseConfig("dev-ch0", std::move(document)), 0);
    panel_->OnWindowSelected(0);
    ASSERT_EQ(panel_->CruiseEntries(), (std::vector<std::string>{"3  Round", "5  Bare"}));
    // Joins the text and the pressed state, so one comparison catches a button whose two halves
    // disagree.
    const auto button = [this] {
        return panel_->ButtonText(IDC_PTZ_START_CRUISE) +
               (panel_->ButtonPressed(IDC_PTZ_START_CRUISE) == 1 ? " pressed" : "");
    };
    // A cruise without a point does not start: the button stays as it was.
    panel_->Skin().m_cmbLoop.SetCurSel(1);
    // The entry chosen is "Bare". With no point to go to, nothing may be marked as running and the
    // button must not turn to "Stop".
    panel_->OnStartStopCruise();
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 0);
    EXPECT_EQ(button(), "Start");
    // The keyboard starts cruise 3 (its entry chosen), the button stops it, the keyboard starts
    // and stops it again.
    helper_.ToggleCruiseOnSelectedWindow(3);
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 3);
    EXPECT_EQ(button(), "Stop pressed");
    // Entry 1 was chosen before; the keyboard's start moves the choice to cruise 3 at entry 0. The
    // button's stop below then acts on the cruise that runs.
    EXPECT_EQ(panel_->SelectedCruiseEntry(), 0);
    panel_->OnStartStopCruise();
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 0);
    EXPECT_EQ(button(), "Start");
    helper_.ToggleCruiseOnSelectedWindow(3);
    EXPECT_EQ(button(), "Stop pressed");
    helper_.ToggleCruiseOnSelectedWindow(3);
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 0);
    EXPECT_TRUE(panel_->CruiseTimers().empty());
    EXPECT_EQ(button(), "Start");
    // Two starts of cruise 3 with no timer message in between. The empty cruise and the stops sent
    // nothing.
    EXPECT_EQ(main_.Sent(LOT_Ptz_PresetGoto).size(), 2u);  // each start went to preset 7
}

// The two AUX dialogs shown together, in either order: the one shown second stands just below
// (or above) the first, over the same middle, and does not cover it; pressed again, a shown
// dialog keeps its place.
TEST_F(PtzPanelTest, TheTwoAuxDialogsShownTogetherDoNotCoverEachOther)
{
    // Both orders are tried, because the dialog shown second is the one that has to find its place
    // by the other.
    for (const bool oneFirst : {true, false}) {
        SCOPED_TRACE(oneFirst ? "AUX1 first" : "AUX2 first");
        // A new panel for each round, so dialogs and positions from the first order cannot
        // influence the second.
        MakePanel();
        panel_->OnWindowSelected(0);
        if (oneFirst) {
            panel_->OnAux1();
            panel_->OnAux2();
        } else {
            panel_->OnAux2();
            panel_->OnAux1();
        }
        CWnd* one = panel_->Aux1Dialog();
        CWnd* two = panel_->Aux2Dialog();
        ASSERT_TRUE(one != nullptr && two != nullptr);
        ASSERT_TRUE(one->IsWindowVisible() && two->IsWindowVisible());
        CWnd* firstShown = oneFirst ? one : two;
        CWnd* secondShown = oneFirst ? two : one;
        RECT first{};
        RECT second{};
        firstShown->GetWindowRect(&first);
        secondShown->GetWindowRect(&second);
        // left + right is twice the middle, so the sums are compared without a division. The
        // difference of 1 allows for the half pixel that appears when one width is odd and the
        // other even.
        EXPECT_LE(std::abs((second.left + second.right) - (first.left + first.right)), 1);
        // The edges must meet exactly: no overlap and no gap, on whichever side there was room.
        EXPECT_TRUE(second.top == first.bottom || second.bottom == first.top)
            << first.top << "-" << first.bottom << " / " << second.top << "-" << second.bottom;
        // Both buttons are pressed once more while the dialogs are visible, and the tops are
        // compared with the places noted before.
        panel_->OnAux1();
        panel_->OnAux2();
        RECT again{};
        secondShown->GetWindowRect(&again);
        EXPECT_EQ(again.top, second.top);
        firstShown->GetWindowRect(&again);
        EXPECT_EQ(again.top, first.top);
        if (oneFirst) {
            // Both dialogs as they stand on the screen.
            qel::ui::ProcessPendingMessages(50);
            const QRect area =
                QRect(first.left, first.top, first.right - first.left, first.bottom - first.top)
                    .united(QRect(second.left, second.top, second.right - second.left, second.bottom - second.top));
            QImage picture(area.size(), QImage::Format_RGB32);
            picture.fill(Qt::black);
            QPainter painter(&picture);
            // Each dialog is drawn at its screen position less the corner of the common area, so
            // the picture keeps their real placing.
            for (const auto& [dialog, at] : {std::pair{one, first}, std::pair{two, second}})
                painter.drawPixmap(at.left - area.left(), at.top - area.top(), dialog->GetWidget()->grab());
            // The painter has to finish before the image is saved, as it still works on it until
            // then.
            painter.end();
            QDir().mkpath(QEL_SCREENSHOT_DIR);
            EXPECT_TRUE(picture.save(QString(QEL_SCREENSHOT_DIR) + "/ptz-aux-dialogs-together.png"));
        }
    }
}

// Whatever the server sends as a cruise document, the panel must list what it can, run it and stop
// it, and still steer the camera afterwards.
TEST_F(PtzPanelTest, OddCruiseDocumentsOfTheServerLeaveThePanelUsable)
{
    MakePanel();
    panel_->OnWindowSelected(0);
    std::string many = "<CruiseConfig><Cruise id=\"9\" name=\"Many\" pointId=\"128\">";
    // Every third point uses preset 7 and the others 99, with stays alternating between 0 and 1.
    // The points for i = 0, 1, 2 give the expected first steps 7, 99, 99.
    for (int i = 0; i < 128; ++i)
        many += "<PrePoint id=\"" + std::to_string(i + 1) + "\" code=\"" + (i % 3 == 0 ? "7" : "99") + "\" stay=\"" +
                std::to_string(i % 2) + "\"/>";
    many += "</Cruise></CruiseConfig>";
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> steps;  // the first three steps of a run; none when nothing is listed
    } cases[] = {
        {"128 points, unknown presets, 0-second stays", many, {7, 99, 99}},
        {"one point of an unknown preset",
         "<CruiseConfig><Cruise id=\"4\" name=\"Odd\" pointId=\"1\"><PrePoint id=\"1\" code=\"77\" "
         "stay=\"0\"/></Cruise></CruiseConfig>",
         {77, 77, 77}},
        {"a body that does not parse", "<CruiseConfig><Cruise id=\"4\" name=", {}},
    };
    for (const Case& c : cases) {
        // What the logic module keeps of the cruise query's answer: the document when it parses.
        store_.ClearCruiseConfigs();
        auto document = std::make_unique<XMLCruiseConfigParser>();
        // ParseString returns 0 on success. A document that fails is not stored, and as the store
        // was cleared for this row the panel must not go on listing the previous row's cruise.
        if (document->ParseString(c.text.c_str()) == 0) {
            ASSERT_EQ(store_.SetCruiseConfig("dev-ch0", std::move(document)), 0) << c.what;
        }
        const LOGIC_COMMAND query = CPtzHelper::Request(LOT_Ptz_LoadCruise, records::PtzQuery{.cameraId = "dev-ch0"});
        EXPECT_EQ(panel_->OnLogicResponse(query, query), 0) << c.what;
        // Cleared once the answer is handled, so the steps and boxes counted below come from the
        // start button only.
        main_.sent.clear();
        boxes_.clear();
        if (c.steps.empty()) {
            EXPECT_TRUE(panel_->CruiseEntries().empty()) << c.what;
            // With an empty list nothing can be chosen, and the start has to say so instead of
            // running anything.
            panel_->OnStartStopCruise();
            EXPECT_EQ(boxes_, std::vector<std::string>{"please select an item!"}) << c.what;
        } else {
            ASSERT_EQ(panel_->CruiseEntries().size(), 1u) << c.what;
            panel_->Skin().m_cmbLoop.SetCurSel(0);
            panel_->OnStartStopCruise();
            ASSERT_EQ(panel_->CruiseTimers().size(), 1u) << c.what;
            const int timer = panel_->CruiseTimers().begin()->first;
            // Two ticks after the start make the three steps the row names.
            panel_->SendMessage(WM_TIMER, static_cast<WPARAM>(timer), 0);
            panel_->SendMessage(WM_TIMER, static_cast<WPARAM>(timer), 0);
            std::vector<int> steps;
            for (const LOGIC_COMMAND& step : main_.Sent(LOT_Ptz_PresetGoto))
                steps.push_back(records::PtzGotoPreset::Read(step).preset);
            // Comparing the whole list also proves that no extra step was sent. In the one-point
            // row the cruise returns to its only point each time.
            EXPECT_EQ(steps, c.steps) << c.what;
            panel_->OnStartStopCruise();
            EXPECT_TRUE(panel_->CruiseTimers().empty()) << c.what;
            EXPECT_EQ(store_.RunningCruise("dev-ch0"), 0) << c.what;
        }
        // The panel still steers the camera.
        EXPECT_TRUE(panel_->IsPanelEnabled()) << c.what;
        main_.sent.clear();
        panel_->SendDirectionControl(kPtzUp, 3, kPhaseStart, 0, false);
        EXPECT_EQ(main_.Sent(LOT_Ptz_Move).size(), 1u) << c.what;
    }
}

}  // namespace

namespace {

// The lock and the cruise belong to the camera and not to a window, so closing a window may end
// them only when no other window still shows that camera.
TEST_F(PtzPanelTest, ClosingOneOfTwoWindowsOfALockedCameraKeepsItsLockAndCruiseTheLastEndsThem)
{
    MakePanel();
    Show(1, "dev-ch0");
    auto document = std::make_unique<XMLCruiseConfigParser>();
    PtzCruise* cruise = document->AddCruise(3, "Round");
    cruise->AddPoint(7, 5);
    cruise->AddPoint(12, 5);
    ASSERT_EQ(store_.SetCruiseConfig("dev-ch0", std::move(document)), 0);
    panel_->OnWindowSelected(0);
    panel_->Skin().m_cmbLoop.SetCurSel(0);
    panel_->OnStartStopCruise();
    ASSERT_EQ(store_.RunningCruise("dev-ch0"), 3);
    ASSERT_EQ(store_.AddPtzLock("dev-ch0"), 0);
    // The monitor handler empties the record before it tells the helper.
    for (int window : {1, 0}) {
        WND_VIDEO_INFO* r = records_.GetWindowInfo(window);
        // The record is empty by the time the helper hears of it, so the camera id has to be
        // passed along, and a search of the records finds only the windows that still show it.
        r->busy = 0;
        r->cameraId.clear();
        helper_.OnWindowVideoClosed(window, "dev-ch0");
        // Window 0 still shows the camera at this point: nothing may have been stopped and no
        // unlock sent.
        if (window == 1) {
            EXPECT_EQ(store_.RunningCruise("dev-ch0"), 3);
            EXPECT_EQ(store_.IsPtzLocked("dev-ch0"), 0);
            EXPECT_TRUE(main_.Sent(LOT_Ptz_Lock).empty());
        }
    }
    EXPECT_EQ(store_.RunningCruise("dev-ch0"), 0);
    EXPECT_TRUE(panel_->CruiseTimers().empty());
    EXPECT_EQ(store_.IsPtzLocked("dev-ch0"), -1);
    const std::vector<LOGIC_COMMAND> unlocks = main_.Sent(LOT_Ptz_Lock);
    // The list is not cleared between the two closings, so one unlock in total means it came from
    // the last.
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(records::PtzLock::Read(unlocks[0]), (records::PtzLock{.command = 2, .cameraId = "dev-ch0"}));
}

// The keyboard's operation number decides the command: lens operations go out as camera commands,
// directions as moves, and the two preset operations as their own records, each for the selected
// window's camera.
TEST_F(PtzPanelTest, TheSerialKeyboardsOperationsBuildTheirRequests)
{
    MakePanel();
    using Expected = std::variant<records::PtzMove, records::PtzGotoPreset, records::PtzPreset>;
    struct Case {
        int operation, value;
        int32_t code;
        Expected sent;
    } cases[] = {
        {kPtzZoomIn, 1, LOT_Ptz_Camera, records::PtzMove{.code = kPtzZoomIn, .value = 1, .cameraId = "dev-ch0"}},
        {kPtzIrisClose, 2, LOT_Ptz_Camera, records::PtzMove{.code = kPtzIrisClose, .value = 2, .cameraId = "dev-ch0"}},
        {kPtzLeft, 6, LOT_Ptz_Move, records::PtzMove{.code = kPtzLeft, .value = 6, .cameraId = "dev-ch0"}},
        {21, 3, LOT_Ptz_Move, records::PtzMove{.code = 21, .value = 3, .cameraId = "dev-ch0"}},
        {kPtzKeyboardGotoPreset, 4, LOT_Ptz_PresetGoto,
         records::PtzGotoPreset{.preset = 4, .kind = 1, .cameraId = "dev-ch0"}},
        // The name empty.
        {kPtzKeyboardSetPreset, 9, LOT_Ptz_Preset,
         records::PtzPreset{.preset = 9, .operation = 2, .cameraId = "dev-ch0"}},
    };
    for (const Case& c : cases) {
        main_.sent.clear();
        // 0 means the request was sent. Exactly one command is expected, so an accompanying log
        // message would fail here.
        ASSERT_EQ(helper_.OperateSelectedWindow(c.operation, c.value), 0) << c.operation;
        ASSERT_EQ(main_.sent.size(), 1u) << c.operation;
        const LOGIC_COMMAND& sent = main_.sent[0];
        EXPECT_EQ(sent.id, c.code) << c.operation;
        // The variant's type picks the record to read the command as, so one loop can compare
        // three kinds of record.
        std::visit(
            [&](const auto& expected) {
                EXPECT_EQ(std::decay_t<decltype(expected)>::Read(sent), expected) << c.operation;
            },
            c.sent);
    }
    // Refused: a monitor project runs, a camera that may not be moved, an idle window.
    main_.sent.clear();
    // Each refusal returns -1 and sends nothing. The flag is cleared again before the next one, or
    // it would refuse that one too.
    projectRunning_ = true;
    EXPECT_EQ(helper_.OperateSelectedWindow(kPtzUp, 3), -1);
    projectRunning_ = false;
    Show(0, "dev-ch2");
    EXPECT_EQ(helper_.OperateSelectedWindow(kPtzUp, 3), -1);
    records_.GetWindowInfo(0)->busy = 0;
    EXPECT_EQ(helper_.OperateSelectedWindow(kPtzUp, 3), -1);
    EXPECT_TRUE(main_.sent.empty());
}

// Two separate rules: the wheel works only while the window is in simulate mode, and a direction
// without a word still gets its log line.
TEST_F(PtzPanelTest, TheWheelZoomsOnlyInSimulateModeAndAnUnknownDirectionLogsNoWord)
{
    MakePanel();
    panel_->WheelZoom(1);
    EXPECT_TRUE(main_.sent.empty());
    simulate_[0] = true;
    // The argument goes out as the zoom's value, so 1 and 2 give two commands with those values,
    // both as starts.
    panel_->WheelZoom(1);
    panel_->WheelZoom(2);
    const std::vector<LOGIC_COMMAND> zooms = main_.Sent(LOT_Ptz_Camera);
    ASSERT_EQ(zooms.size(), 2u);
    for (size_t i = 0; i < zooms.size(); ++i) {
        const auto zoom = records::PtzMove::Read(zooms[i]);
        EXPECT_EQ(zoom.code, kPtzZoomIn);
        EXPECT_EQ(zoom.value, static_cast<int32_t>(i + 1));
        EXPECT_EQ(zoom.phase, kPhaseStart);
    }
    main_.sent.clear();
    // Direction 9 has no word. The line is sent all the same, with nothing between "direction: "
    // and the comma, so the record of the operation is not lost.
    EXPECT_EQ(helper_.LogDirectionControl("dev-ch0", 9, 3, 0), 0);
    ASSERT_EQ(main_.Sent(LOT_Cms_FunMessage).size(), 1u);
    EXPECT_EQ(records::PtzOperationLog::Read(main_.Sent(LOT_Cms_FunMessage)[0]).text,
              "Start control, camera: Dome dev-0, direction: , step: 3");
}

// In the English set the panel's title and its box positioning button read as words, each whole
// in its place.
TEST_F(PtzPanelTest, TheTitleAndTheBoxZoomButtonReadAsWords)
{
    // The panel's words and the skin's in the program's language, as the program wires them.
    const ClientContext* context = &folder_.Context();
    // Must be set before the panel is made, as its texts are translated while it is created.
    helper_.Services().translate = Translator(context);
    qel::toolkit::SetTranslator([context](const std::string& text) { return context->Tr(text); });
    MakePanel();
    // The toolkit's translator is global and this one points into the fixture's folder, so it is
    // removed as soon as the panel has its words; the other tests expect untranslated texts.
    qel::toolkit::SetTranslator(nullptr);
    qel::ui::ProcessPendingMessages(20);
    CPTZControlBackBmp& skin = panel_->Skin();
    EXPECT_EQ(skin.m_labels[0].GetText(), "PTZ Control");
    EXPECT_EQ(skin.m_btnSit.GetText(), "Box Zoom");
    const std::pair<CWnd*, std::string> shown[] = {{&skin.m_labels[0], skin.m_labels[0].GetText()},
                                                   {&skin.m_btnSit, skin.m_btnSit.GetText()},
                                                   {&skin.m_btnSimulate, skin.m_btnSimulate.GetText()}};
    for (const auto& [control, text] : shown) {
        QWidget* widget = control->GetWidget();
        ASSERT_NE(widget, nullptr);
        // Measured with the widget's own font. A text wider than its control would be cut off
        // although GetText still returns all of it.
        EXPECT_LE(widget->fontMetrics().horizontalAdvance(QString::fromStdString(text)), widget->width()) << text;
    }
    EXPECT_TRUE(qel::ui::SaveWindowImage(panel_.get(), qel::bars::testing::ScreenshotPath("ptz-panel-words")));
}

// Grown to its tall size (the advanced button, or a camera with the advanced right) the panel goes
// where the main window's rule for the panels beside its right tool bar puts its top (above the
// bottom tool bar, never over the title bar: GrownPanelTop), its left and width kept; without a
// rule its top stays.
TEST_F(PtzPanelTest, GrowingTallTheTopGoesWhereTheMainWindowsRulePutsIt)
{
    MakePanel();
    // Large enough for the panel's left of 1700 and for the tops used below.
    window_.MoveWindow(0, 0, 1920, 1080);
    std::vector<std::pair<int, int>> asked;  // (top, height)
    // The wanted tops are simply what the fake rule answers. The test checks that the panel asks
    // and obeys, not how the main window works out the value; without a rule, 600 has to stay 600.
    const struct {
        bool rule;
        int top;
        int wantTop;
    } cases[] = {{true, 600, 358}, {true, 200, 40}, {false, 600, 600}};
    // The three rows share one panel, so it is brought back to its short size first. Otherwise the
    // button would shrink it instead of growing it.
    for (const auto& c : cases) {
        if (panel_->IsAdvancedSize())
            panel_->OnAdvanced();
        // The previous row's rule is taken away before the panel is placed, so it can neither move
        // the panel nor stay in force for the row without a rule.
        panel_->SetGrownTop(nullptr);
        panel_->MoveWindow(1700, c.top, CPTZControlDlg::kWidth, CPTZControlDlg::kShortHeight);
        if (c.rule)
            panel_->SetGrownTop([&asked, want = c.wantTop](int top, int height) {
                asked.emplace_back(top, height);
                return want;
            });
        // Only the question asked by the growing itself is to be counted.
        asked.clear();
        panel_->OnAdvanced();
        ASSERT_TRUE(panel_->IsAdvancedSize());
        RECT r{};
        panel_->GetWindowRect(&r);
        // The panel was placed in the main window's client coordinates, while GetWindowRect gives
        // screen ones.
        window_.ScreenToClient(&r);
        EXPECT_EQ(r.top, c.wantTop) << c.top;
        EXPECT_EQ(r.left, 1700);
        EXPECT_EQ(r.right - r.left, CPTZControlDlg::kWidth);
        EXPECT_EQ(r.bottom - r.top, CPTZControlDlg::kTallHeight);
        // Asked once, with the top the panel had while short and the height it is about to take. A
        // rule given the short height would place the tall panel too low.
        if (c.rule)
            EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{c.top, CPTZControlDlg::kTallHeight}}));
    }
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
