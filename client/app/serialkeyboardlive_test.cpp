// The serial keyboard end to end, offscreen: key frames written to a real pseudo-terminal reach
// the keyboard handler's thread, are posted to the UI thread and act on the live grid of a client
// logged in to qel-simplatform (a child process on 127.0.0.1): layouts change, the selection moves,
// the arrows steer the PTZ dome playing in the selected window through the PTZ helper, and the
// terminal taken away is reported once while the client goes on.
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QTest>
#include <algorithm>

#include "client/app/serialwiring.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/serial/serialkeyboardhost.h"
#include "client/serial/serialporthandler.h"
#include "client/services/bartestsupport.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/livegridfixture.h"
#include "ui/toolkit/windowcodes.h"

namespace qel::client::testing {
namespace {

// The keys' targets in this test: the fixture's grid and live-video handler, the PTZ helper.
class GridKeyboardHost : public ISerialKeyboardHost {
public:
    GridKeyboardHost(CVideoDisplayDlg& grid, CPtzHelper& ptz) : grid_(grid), ptz_(ptz) {}
    // The layout commands as the right tool bar runs them.
    void SendMainCommand(UINT command) override
    {
        static constexpr int kCounts[] = {1, 4, 6, 8, 9, 13, 16, 20, 25, 36};
        if (command >= 32771 && command <= 32780)
            grid_.SetLayoutForCount(kCounts[command - 32771]);
    }
    void AddInfoText(const std::string& text) override { infoLines.push_back(text); }
    void WarningBox(const std::string& text) override { warnings.push_back(text); }
    bool OpenCamera(int window, const std::string& cameraId) override
    {
        return OpenTypedCamera(grid_, store, window, cameraId);
    }
    int LayoutWindows() override { return grid_.LayoutCount(); }
    int PageFirstWindow() override { return std::max(0, grid_.GetFirstVisibleWindow()); }
    int SelectedWindow() override { return noSelection ? -1 : grid_.Control().GetSelectedWindow(); }
    // The selection as the main window's keyboard host moves it: the PTZ panel, when there is
    // one, is told of it.
    void SelectWindow(int window) override
    {
        grid_.Control().SelectWindow(window);
        if (panel != nullptr)
            panel->OnWindowSelected(window);
    }
    void PtzOperate(int operation, int value) override
    {
        ptzResults.push_back(ptz_.OperateSelectedWindow(operation, value));
    }
    // Presets and cruises go to the PTZ helper for the selected window, as the main window's keys do.
    void PtzGotoPreset(int preset) override
    {
        presets.push_back(preset);
        if (throughHelper)
            ptz_.GotoPresetOnSelectedWindow(preset);
    }
    void PtzToggleCruise(int cruise) override
    {
        cruises.push_back(cruise);
        if (throughHelper)
            ptz_.ToggleCruiseOnSelectedWindow(cruise);
    }
    void PostMainMessage(UINT message, WPARAM, LPARAM) override { mainMessages.push_back(message); }
    void PopupCommand(UINT command) override { popupCommands.push_back(command); }

    std::vector<std::string> infoLines;
    std::vector<std::string> warnings;
    std::vector<int> ptzResults;
    std::vector<int> presets;
    std::vector<int> cruises;
    std::vector<UINT> mainMessages;
    std::vector<UINT> popupCommands;
    CDataCenter* store = nullptr;
    bool noSelection = false;    // as a grid before its first selection
    bool throughHelper = false;  // presets and cruises reach the PTZ helper (it has a panel)
    CPTZControlDlg* panel = nullptr;

private:
    CVideoDisplayDlg& grid_;
    CPtzHelper& ptz_;
};

// The main window as the PTZ helper sees it: commands go to the logic module, the selection is
// the grid's.
class PtzMain : public qel::client::testing::RecordingMainWindow {
public:
    PtzMain(IMainWindowServices& client, CVideoDisplayDlg& grid) : RecordingMainWindow(&client), grid_(grid) {}
    int GetSelectedWindow(HWND* render) override
    {
        const int window = grid_.Control().GetSelectedWindow();
        if (render != nullptr)
            *render = window >= 0 ? static_cast<HWND>(grid_.Control().GetRenderHandle(window)) : 0;
        return window;
    }

private:
    CVideoDisplayDlg& grid_;
};

class SerialKeyboardLiveTest : public LiveGridFixture {
protected:
    void TearDown() override
    {
        keyboard_.Stop();
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
        LiveGridFixture::TearDown();
    }
    void Key(uint8_t code, uint8_t parameter = 0, std::vector<uint8_t> payload = {})
    {
        const std::vector<uint8_t> frame = EncodeKeyFrame(code, parameter, payload);
        ASSERT_EQ(write(master_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
    void Numbered(uint8_t code, int number)
    {
        Key(code);
        for (char c : std::to_string(number))
            Key(1, 0, {static_cast<uint8_t>(c - '0')});
        Key(3);
    }

    // The keyboard in the main view's context over the host, reading a pseudo-terminal the test
    // writes its frames to.
    void StartKeyboard(GridKeyboardHost& host)
    {
        keyboard_.SetHost(&host);
        keyboard_.Keyboard().SetContext(kContextMainView, 1);
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        SerialPortConfig config;
        config.device = name;
        config.purpose = kSerialPurposeKeyboard;
        ASSERT_TRUE(keyboard_.Start(config));
    }
    // The PTZ helper's services as the main window gives them, over this main window.
    PtzServices PtzServicesOver(IMainWindowServices& main)
    {
        PtzServices services;
        services.store = [this] { return store_; };
        services.main = &main;
        services.record = [this](int window) { return records_.GetWindowInfo(window); };
        services.ptzTimeout = [] { return 30; };
        return services;
    }

    CSerialPortHandler keyboard_;
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(SerialKeyboardLiveTest, KeysDriveTheGridAndTheDomeAndALostPortIsReportedOnce)
{
    StartPlatform(1, 2, 1);  // the first channel is a PTZ dome
    LogIn();
    ASSERT_FALSE(cameras_.empty());
    const std::string camera = cameras_[0];
    CHANNEL_INFO info{};
    ASSERT_EQ(store_->GetChannelInfo(camera.c_str(), &info), 0);
    ASSERT_TRUE(GrantDevice(info.deviceId));

    CPtzHelper ptz;
    PtzMain ptzMain(*client_, *grid_);
    ptz.SetServices(PtzServicesOver(ptzMain));
    GridKeyboardHost host(*grid_, ptz);
    ASSERT_NO_FATAL_FAILURE(StartKeyboard(host));

    // Layouts: 9 windows, then 16.
    Numbered(19, 9);
    ASSERT_TRUE(PumpUntil([&] { return grid_->LayoutCount() == 9; }));
    Numbered(19, 16);
    ASSERT_TRUE(PumpUntil([&] { return grid_->LayoutCount() == 16; }));
    // Window 6 of the page, then one to the right and one down (wrapping to the top row).
    Numbered(21, 6);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 5; }));
    Key(0xD3);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 6; }));
    Key(0xD1);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 10; }));

    // The dome plays in window 1; Enter turns the arrows to PTZ, and up at speed 5 moves it.
    ASSERT_EQ(keyboard_.Keyboard().PtzMode(), false);
    ASSERT_EQ(handler_.OpenCamera(camera, 0, "camera", 0, 1), 1);  // the live-video handler
    ASSERT_TRUE(PumpUntil([&] { return Playing(0); }));
    Numbered(21, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 0; }));
    Key(3);
    Key(0xD0, 5);
    ASSERT_TRUE(PumpUntil([&] { return !host.ptzResults.empty(); }));
    EXPECT_EQ(host.ptzResults[0], 0);
    // The PTZ helper took the move for the playing dome, and the dome's DMS receives it.
    EXPECT_TRUE(keyboard_.Keyboard().PtzMode());
    EXPECT_TRUE(
        SeeLine({"recv cuPtz", "id=" + std::string(info.deviceId) + " channelno=" + std::to_string(info.number) + " ",
                 "stepX=5"}));

    // The terminal goes away: one line, and the grid goes on.
    close(slave_);
    slave_ = -1;
    close(master_);
    master_ = -1;
    ASSERT_TRUE(PumpUntil([&] { return !host.infoLines.empty(); }));
    EXPECT_NE(host.infoLines[0].find("gone"), std::string::npos);
    EXPECT_EQ(host.infoLines.size(), 1u);
    EXPECT_FALSE(keyboard_.IsPortOpen());
    EXPECT_TRUE(Playing(0));
}

// The simulated platform numbers its channels as a control keyboard types them: "camera 2" typed on
// the terminal plays channel 2 in the selected window, and the selection moves on to the next one.
TEST_F(SerialKeyboardLiveTest, ACameraTypedByNumberPlaysInTheSelectedWindow)
{
    platformOptions_ = {"--numeric-ids", "1"};
    StartPlatform(1, 2);
    LogIn();
    ASSERT_EQ(cameras_.size(), 2u);
    ASSERT_EQ(cameras_[1], "2");
    CHANNEL_INFO info{};
    ASSERT_EQ(store_->GetChannelInfo("2", &info), 0);
    ASSERT_TRUE(GrantDevice(info.deviceId));

    CPtzHelper ptz;
    GridKeyboardHost host(*grid_, ptz);
    host.store = store_;
    ASSERT_NO_FATAL_FAILURE(StartKeyboard(host));

    Numbered(19, 4);
    ASSERT_TRUE(PumpUntil([&] { return grid_->LayoutCount() == 4; }));
    // No window selected: the warning, nothing opened.
    host.noSelection = true;
    Numbered(20, 2);
    ASSERT_TRUE(PumpUntil([&] { return !host.warnings.empty(); }));
    EXPECT_EQ(host.warnings[0], "Please select a window!");
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);
    host.noSelection = false;

    Numbered(21, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 0; }));
    Numbered(20, 2);
    ASSERT_TRUE(PumpUntil([&] { return Playing(0); }));
    EXPECT_EQ(records_.GetWindowInfo(0)->cameraId, "2");
    EXPECT_EQ(records_.GetWindowInfo(0)->isDeviceId, 0);
    EXPECT_EQ(grid_->Control().GetSelectedWindow(), 1);
}

// The lines the demo's terminal takes, as the keyboard emulator sends them, in the order an
// operator types them, each acting as the key rules say: "layout 9", "window 3", "up 5" (before
// "enter" the arrows move the selection), "camera 1" (opens the camera in the selected window and
// moves the selection on), "enter" (the arrows steer the dome from now on), "up 5", "stop" (the
// direction at speed 0, taken by the PTZ helper), "preset 2", "cruise 1" (a cruise saved on the
// platform, run and stopped again), "popup" and "enter" (the main window's popup takes the Enter).
// What reaches the simulated DMS is read from its lines.
TEST_F(SerialKeyboardLiveTest, TheDemoLinesActAsTheKeyRulesSayAgainstTheSimulatedDms)
{
    // The interface set, and message boxes that answer at once (a box nobody answers would hold
    // the test for good).
    qel::bars::testing::ProgramFolder folder;
    platformOptions_ = {"--numeric-ids", "1"};
    StartPlatform(1, 2, 1);  // camera "1" is a PTZ dome
    LogIn();
    ASSERT_GE(cameras_.size(), 2u);
    const std::string dome = cameras_[0];
    ASSERT_EQ(dome, "1");
    CHANNEL_INFO info{};
    ASSERT_EQ(store_->GetChannelInfo(dome.c_str(), &info), 0);
    const std::string device = info.deviceId;
    ASSERT_TRUE(GrantDevice(device));
    // The PTZ helper as the main window has it.
    CPtzHelper ptz;
    PtzMain ptzMain(*client_, *grid_);
    PtzServices services = PtzServicesOver(ptzMain);
    services.context = &folder.Context();
    ptz.SetServices(services);
    // The PTZ panel the main window makes for the helper: the presets go through it.
    CPTZControlDlg panel(&ptz);
    ptz.SetPanel(&panel);
    ASSERT_TRUE(panel.Create(&parent_));
    GridKeyboardHost host(*grid_, ptz);
    host.store = store_;
    host.throughHelper = true;
    ASSERT_NO_FATAL_FAILURE(StartKeyboard(host));

    // "layout 9", "window 3": the third window of the page.
    Numbered(19, 9);
    ASSERT_TRUE(PumpUntil([&] { return grid_->LayoutCount() == 9; }));
    Numbered(21, 3);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 2; }));
    // "up 5" before "enter" moves the selection: up from the top row is the bottom row.
    Key(0xD0, 5);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 8; }));
    EXPECT_TRUE(host.ptzResults.empty());

    // "window 1", "camera 1": the dome plays in window 1 and the selection moves on to window 2.
    Numbered(21, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 0; }));
    Numbered(20, 1);
    ASSERT_TRUE(PumpUntil([&] { return Playing(0); }));
    EXPECT_EQ(records_.GetWindowInfo(0)->cameraId, dome);
    EXPECT_EQ(grid_->Control().GetSelectedWindow(), 1);
    // "window 1" again, and "enter" turns the arrows to PTZ.
    Numbered(21, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 0; }));
    Key(3);
    ASSERT_TRUE(PumpUntil([&] { return keyboard_.Keyboard().PtzMode(); }));

    // "up 5" moves the dome up at speed 5; "stop" is the same direction at speed 0.
    Key(0xD0, 5);
    ASSERT_TRUE(PumpUntil([&] { return !host.ptzResults.empty(); }));
    ASSERT_EQ(host.ptzResults.back(), 0);
    ASSERT_TRUE(SeeLine(
        {"recv cuPtz", "id=" + device + " channelno=" + std::to_string(info.number) + " ", "direct=1 stepX=5 stop=0"}));
    Key(0xD0, 0);
    ASSERT_TRUE(PumpUntil([&] { return host.ptzResults.size() == 2; }));
    EXPECT_EQ(host.ptzResults.back(), 0);
    ASSERT_TRUE(SeeLine(
        {"recv cuPtz", "id=" + device + " channelno=" + std::to_string(info.number) + " ", "direct=1 stepX=0 stop=0"}));
    // "preset 2" and "cruise 1" go to the PTZ helper for the selected window's camera; the preset
    // is called at the dome's DMS.
    Numbered(23, 2);
    ASSERT_TRUE(PumpUntil([&] { return host.presets == std::vector<int>{2}; }));
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", "devid=" + device, "channelno=" + std::to_string(info.number) + " ",
                         "type=1", "point=2 "}));
    // A cruise the operator saved on the platform, loaded as the PTZ panel loads it for the
    // selected window's camera: "cruise 1" runs it from its first point at the dome's DMS, and
    // "cruise 1" again stops it.
    ASSERT_TRUE(Control("cruise-doc " + device + "$" + std::to_string(info.number) +
                        " <CruiseConfig><Cruise id=\"1\" name=\"Gates\" pointId=\"2\"><PrePoint id=\"1\" "
                        "code=\"4\" stay=\"6000\"/><PrePoint id=\"2\" code=\"9\" stay=\"6000\"/></Cruise>"
                        "</CruiseConfig>"));
    panel.OnWindowSelected(0);
    ASSERT_TRUE(PumpUntil([&] { return store_->GetCruiseConfig(dome.c_str()) != nullptr; }));
    Numbered(25, 1);
    ASSERT_TRUE(PumpUntil([&] { return host.cruises == std::vector<int>{1}; }));
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", "devid=" + device, "channelno=" + std::to_string(info.number) + " ",
                         "type=1", "point=4 "}));
    EXPECT_EQ(store_->RunningCruise(dome.c_str()), 1);
    Numbered(25, 1);
    ASSERT_TRUE(PumpUntil([&] { return host.cruises == std::vector<int>{1, 1}; }));
    EXPECT_EQ(store_->RunningCruise(dome.c_str()), 0);

    // "popup" opens the main window's popup; "enter" then goes to it.
    Key(0xE0);
    ASSERT_TRUE(PumpUntil([&] {
        return std::find(host.mainMessages.begin(), host.mainMessages.end(), WM_SHOW_LOCK) != host.mainMessages.end();
    }));
    Key(3);
    ASSERT_TRUE(PumpUntil([&] { return host.popupCommands == std::vector<UINT>{IDOK}; }));
}

// The PTZ panel shows the cruise state of the selected window's camera whoever started or stopped
// it. Camera 1 (a dome with a cruise of two presets saved on the platform) in window 1, the panel
// shown as the right tool bar shows it, the cruise chosen and Start clicked: the button reads
// "Stop" and the presets follow each other at the dome's DMS. The keyboard's "window 1",
// "cruise 1" stops it: the button reads "Start" again and a click on it starts the cruise; the
// keyboard's "cruise 1" starting it sets the button to "Stop", and a click then stops it.
TEST_F(SerialKeyboardLiveTest, ACruiseStoppedFromTheKeyboardTurnsThePanelsButtonBackToStart)
{
    qel::bars::testing::ProgramFolder folder;
    platformOptions_ = {"--numeric-ids", "1"};
    StartPlatform(1, 2, 1);  // camera "1" is a PTZ dome
    LogIn();
    ASSERT_GE(cameras_.size(), 1u);
    const std::string dome = cameras_[0];
    CHANNEL_INFO info{};
    ASSERT_EQ(store_->GetChannelInfo(dome.c_str(), &info), 0);
    const std::string device = info.deviceId;
    ASSERT_TRUE(GrantDevice(device));
    ASSERT_TRUE(Control("cruise-doc " + device + "$" + std::to_string(info.number) +
                        " <CruiseConfig><Cruise id=\"1\" name=\"Gates\" pointId=\"2\"><PrePoint id=\"1\" "
                        "code=\"4\" stay=\"6000\"/><PrePoint id=\"2\" code=\"9\" stay=\"6000\"/></Cruise>"
                        "</CruiseConfig>"));
    CPtzHelper ptz;
    PtzMain ptzMain(*client_, *grid_);
    PtzServices services = PtzServicesOver(ptzMain);
    services.context = &folder.Context();
    ptz.SetServices(services);
    CPTZControlDlg panel(&ptz);
    ptz.SetPanel(&panel);
    ASSERT_TRUE(panel.Create(&parent_));
    // The main window's dispatch: the PTZ answers go to the panel.
    alsoDispatch_ = [&panel](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
        if (report.kind == LK_RESPONSE && report.id >= LOT_Ptz_QueryPoint && report.id <= LOT_Ptz_Wiper)
            panel.OnLogicResponse(request, report);
    };
    GridKeyboardHost host(*grid_, ptz);
    host.store = store_;
    host.throughHelper = true;
    host.panel = &panel;
    ASSERT_NO_FATAL_FAILURE(StartKeyboard(host));
    const std::string preset = "devid=" + device + " channelno=" + std::to_string(info.number) + " ";
    // The Start button's text, and "pressed" when it shows pressed.
    const auto button = [&panel] {
        return panel.ButtonText(IDC_PTZ_START_CRUISE) +
               (panel.ButtonPressed(IDC_PTZ_START_CRUISE) == 1 ? " pressed" : "");
    };
    CWnd& start = panel.Skin().m_btnOnLoop;
    const auto click = [&start] {
        QTest::mouseClick(start.GetWidget(), Qt::LeftButton, {}, start.GetWidget()->rect().center());
    };

    // Camera 1 in window 1, the panel shown for it, the cruise chosen and Start clicked.
    Numbered(21, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 0; }));
    Numbered(20, 1);
    ASSERT_TRUE(PumpUntil([&] { return Playing(0); }));
    Numbered(21, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid_->Control().GetSelectedWindow() == 0; }));
    panel.ShowWindow(SW_SHOW);
    panel.RefreshForSelectedWindow();
    ASSERT_TRUE(PumpUntil([&] { return panel.CruiseEntries() == std::vector<std::string>{"1  Gates"}; }));
    ASSERT_TRUE(panel.IsPanelEnabled());
    ASSERT_EQ(button(), "Start");
    panel.Skin().m_cmbLoop.SetCurSel(0);
    click();
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", preset, "type=1", "point=4 "}));
    EXPECT_EQ(button(), "Stop pressed");
    ASSERT_EQ(panel.CruiseTimers().size(), 1u);
    panel.SendMessage(WM_TIMER, static_cast<WPARAM>(panel.CruiseTimers().begin()->first), 0);
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", preset, "type=1", "point=9 "}));

    // "window 1", "cruise 1": the cruise stops and the button reads "Start".
    Numbered(21, 1);
    Numbered(25, 1);
    ASSERT_TRUE(PumpUntil([&] { return host.cruises == std::vector<int>{1}; }));
    EXPECT_EQ(store_->RunningCruise(dome.c_str()), 0);
    EXPECT_TRUE(panel.CruiseTimers().empty());
    EXPECT_EQ(button(), "Start");
    qel::ui::ProcessPendingMessages(50);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(
        qel::ui::SaveWindowImage(&panel, std::string(QEL_SCREENSHOT_DIR) + "/ptz-panel-cruise-by-keyboard.png"));
    // Start, clicked, starts it again from its first point.
    click();
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", preset, "type=1", "point=4 "}));
    EXPECT_EQ(store_->RunningCruise(dome.c_str()), 1);
    EXPECT_EQ(button(), "Stop pressed");

    // The keyboard stops it and starts it again: the button follows both; Stop, clicked, stops it.
    Numbered(25, 1);
    ASSERT_TRUE(PumpUntil([&] { return host.cruises.size() == 2; }));
    EXPECT_EQ(button(), "Start");
    Numbered(25, 1);
    ASSERT_TRUE(PumpUntil([&] { return host.cruises.size() == 3; }));
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", preset, "type=1", "point=4 "}));
    EXPECT_EQ(store_->RunningCruise(dome.c_str()), 1);
    EXPECT_EQ(button(), "Stop pressed");
    EXPECT_EQ(panel.SelectedCruiseEntry(), 0);
    click();
    EXPECT_EQ(store_->RunningCruise(dome.c_str()), 0);
    EXPECT_TRUE(panel.CruiseTimers().empty());
    EXPECT_EQ(button(), "Start");
    alsoDispatch_ = nullptr;
}

}  // namespace
}  // namespace qel::client::testing
