// Where the windows that the main window opens stand, in the program's own order on a 1920x1080
// screen: the main window and its windows are made, the main window is shown, then moved or
// maximised, and a window is opened, closed and opened again. Each opening places the window from
// the main window's frame at that moment: the information centre at its lower right corner, the
// colour panel left of the right tool bar, the playback and the alarm video windows centred on it,
// every one of them on the screen. Each test is a CTest entry of its own (one main window per
// process); the pictures show the screen with the main window and the opened window.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "base/test/temp_dir.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/alarmwndwiring.h"
#include "client/app/infocentrewiring.h"
#include "client/app/livewiring.h"
#include "client/app/playbackwiring.h"
#include "client/app/programcontext.h"
#include "client/app/programfolderscope.h"
#include "client/app/wiringtestsetup.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/righttoolbar.h"
#include "client/infocentre/allinfodlg.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/playback/playbackdlg.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/video/adjustcolordlg.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/alarmrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "platform/ui/sysinfo.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// The operator's screen, 1920x1080, set before the test program's application is made.
const bool kScreenSet = qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QEL_OFFSCREEN_SCREENS);

RECT ScreenRect(const CWnd* wnd)
{
    RECT r{};
    wnd->GetWindowRect(&r);
    return r;
}

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class NoInfoBox : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD*, const std::string&) override {}
};

class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scope_ = std::make_unique<qel::app::testing::ProgramFolderScope>(home_.path());
        ASSERT_TRUE(qel::app::testing::UseDefaultProgramFolder(home_.path() + "/"));
        ProgramState().logicModules.AddLogicModule(0);
        sound_ = std::make_shared<qel::ui::ScriptedSoundPlayer>();
        qel::ui::Hosts::Set(sound_);
        ASSERT_TRUE(kScreenSet);
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);

        window_ = std::make_unique<CQelClientDlg>(ProgramContext());
        main_ = window_.get();
        // As the program starts its main window: the parts made, the alarm windows attached, the
        // window made and shown, then the parts started.
        infoCentre_ = std::make_unique<CInfoCentreWiring>(*main_);
        live_ = std::make_unique<CLiveWiring>(*main_);
        playback_ = std::make_unique<CPlaybackWiring>(*main_);
        alarms_ = std::make_unique<CAlarmWndWiring>(*main_, live_.get());
        alarms_->Start();
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        main_->ShowWindow(SW_SHOW);
        infoCentre_->Start(&noBox_);
        ASSERT_TRUE(live_->Start(""));
        playback_->Start();
        qel::ui::ProcessPendingMessages(50);
        const RECT frame = ScreenRect(main_);
        width_ = frame.right - frame.left;
        height_ = frame.bottom - frame.top;
    }
    void TearDown() override
    {
        if (main_ != nullptr && main_->GetSafeHwnd() != 0 && main_->Hooks().stopAlarmVideo)
            main_->Hooks().stopAlarmVideo();
        if (playback_)
            playback_->Stop();
        if (live_)
            live_->Stop();
        if (main_ != nullptr) {
            main_->SetInfoSinks(nullptr, nullptr);
            if (main_->GetSafeHwnd() != 0)
                main_->DestroyWindow();
        }
        alarms_.reset();
        playback_.reset();
        live_.reset();
        infoCentre_.reset();
        window_.reset();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
        scope_.reset();
    }

    // The main window where the operator put it: moved (its size kept) or maximised.
    void MoveMainWindow(int x, int y)
    {
        main_->MoveWindow(x, y, width_, height_);
        qel::ui::ProcessPendingMessages(20);
    }
    void Maximise()
    {
        main_->SendMessage(WM_TOGGLE_MAXIMISED);
        qel::ui::ProcessPendingMessages(20);
    }

    // The main window moved, moved again and maximised; at each place the window is opened, checked
    // and closed twice (opening 0 and 1).
    void AtEachPlace(const std::function<void(const std::string& place, int opening)>& open)
    {
        const struct {
            const char* name;
            void (*place)(WindowPlacementTest&);
        } places[] = {
            {"moved", [](WindowPlacementTest& t) { t.MoveMainWindow(60, 40); }},
            {"moved-again", [](WindowPlacementTest& t) { t.MoveMainWindow(840, 300); }},
            {"maximised", [](WindowPlacementTest& t) { t.Maximise(); }},
        };
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            place.place(*this);
            for (int opening = 0; opening < 2; ++opening)
                open(place.name, opening);
        }
    }

    // The screen as the operator sees it: the main window and the opened window over it.
    void SaveScreen(const std::string& name, CWnd* opened)
    {
        QPixmap screen(1920, 1080);
        screen.fill(QColor(40, 60, 90));
        QPainter painter(&screen);
        for (CWnd* wnd : {static_cast<CWnd*>(main_), opened}) {
            const RECT r = ScreenRect(wnd);
            painter.drawPixmap(r.left, r.top, wnd->GetWidget()->grab());
        }
        painter.end();
        QDir().mkpath(QEL_BUILD_DIR "/screenshots");
        EXPECT_TRUE(screen.save(QString::fromStdString(QEL_BUILD_DIR "/screenshots/" + name + ".png")));
    }

    static void ExpectOnTheScreen(const RECT& r)
    {
        EXPECT_GE(r.left, 0) << Text(r);
        EXPECT_GE(r.top, 0) << Text(r);
        EXPECT_LE(r.right, 1920) << Text(r);
        EXPECT_LE(r.bottom, 1080) << Text(r);
    }
    // Centred on the main window as it stands (to the pixel of an odd difference).
    void ExpectCentredOnTheMainWindow(const RECT& r)
    {
        const RECT frame = ScreenRect(main_);
        EXPECT_LE(std::abs((r.left + r.right) - (frame.left + frame.right)), 1) << Text(r) << " on " << Text(frame);
        EXPECT_LE(std::abs((r.top + r.bottom) - (frame.top + frame.bottom)), 1) << Text(r) << " on " << Text(frame);
        ExpectOnTheScreen(r);
    }

    TempDir home_;
    std::unique_ptr<qel::app::testing::ProgramFolderScope> scope_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
    NoInfoBox noBox_;
    // Made once the language and the interface set are chosen, as after the login.
    std::unique_ptr<CQelClientDlg> window_;
    CQelClientDlg* main_ = nullptr;
    std::unique_ptr<CInfoCentreWiring> infoCentre_;
    std::unique_ptr<CLiveWiring> live_;
    std::unique_ptr<CPlaybackWiring> playback_;
    std::unique_ptr<CAlarmWndWiring> alarms_;
    int width_ = 0;
    int height_ = 0;
};

// The information box's click (the main window's message) opens the centre with its lower right
// corner 70 pixels left of and 80 pixels above the main window's, wherever that stands.
TEST_F(WindowPlacementTest, TheInformationCentreOpensAtTheMainWindowsCorner)
{
    CAllInfoDlg* centre = infoCentre_->Centre();
    ASSERT_NE(centre, nullptr);
    AtEachPlace([&](const std::string& place, int opening) {
        main_->SendMessage(WM_SHOW_INFO_CENTRE);
        qel::ui::ProcessPendingMessages(20);
        ASSERT_TRUE(centre->IsWindowVisible());
        const RECT frame = ScreenRect(main_);
        const RECT window = ScreenRect(centre);
        RECT client{};
        centre->GetClientRect(&client);
        EXPECT_EQ(window.left + client.right, frame.right - 70) << Text(window) << " on " << Text(frame);
        EXPECT_EQ(window.top + client.bottom, frame.bottom - 80) << Text(window) << " on " << Text(frame);
        ExpectOnTheScreen(window);
        if (opening == 0)
            SaveScreen("placed-info-centre-" + place, centre);
        centre->SendMessage(WM_COMMAND, IDC_FRAME_CLOSE, 0);
        EXPECT_FALSE(centre->IsWindowVisible());
    });
}

// The right tool bar's ColorAdjust opens the panel left of the bar, level with its button, within
// the main window, wherever that stands: after a move and after maximising as at the first opening.
TEST_F(WindowPlacementTest, TheColourPanelOpensBesideTheRightToolBar)
{
    CWnd* bar = main_->RightTool();
    ASSERT_NE(bar, nullptr);
    AtEachPlace([&](const std::string& place, int opening) {
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RIGHT_COLOR, BN_CLICKED), 0);
        qel::ui::ProcessPendingMessages(20);
        CAdjustColorDlg* panel = live_->ColourPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->IsWindowVisible());
        const RECT frame = ScreenRect(main_);
        const RECT tools = ScreenRect(bar);
        const RECT placed = ScreenRect(panel);
        EXPECT_EQ(placed.right, tools.left) << Text(placed) << " beside " << Text(tools);
        EXPECT_GE(placed.left, frame.left) << Text(placed) << " in " << Text(frame);
        EXPECT_GE(placed.top, tools.top) << Text(placed) << " beside " << Text(tools);
        EXPECT_LE(placed.bottom, frame.bottom) << Text(placed) << " in " << Text(frame);
        ExpectOnTheScreen(placed);
        if (opening == 0)
            SaveScreen("placed-colour-panel-" + place, panel);
        panel->SendMessage(WM_COMMAND, IDC_COLOR_CLOSE, 0);
        qel::ui::ProcessPendingMessages(20);
        EXPECT_FALSE(panel->IsWindowVisible());
    });
}

// The bottom tool bar's Playback opens the window centred on the main window, on the screen.
TEST_F(WindowPlacementTest, ThePlaybackWindowOpensCentredOnTheMainWindow)
{
    CWnd* bar = main_->BottomTool();
    ASSERT_NE(bar, nullptr);
    AtEachPlace([&](const std::string& place, int opening) {
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOTTOM_PLAYBACK, BN_CLICKED), 0);
        qel::ui::ProcessPendingMessages(20);
        CPlaybackDlg* playback = playback_->Playback();
        ASSERT_NE(playback, nullptr);
        ASSERT_TRUE(playback->IsWindowVisible());
        ExpectCentredOnTheMainWindow(ScreenRect(playback));
        if (opening == 0)
            SaveScreen("placed-playback-" + place, playback);
        playback->SendMessage(WM_CLOSE);
        qel::ui::ProcessPendingMessages(20);
        EXPECT_FALSE(playback->IsWindowVisible());
    });
}

// An alarm with linked video opens the alarm video window centred on the main window, on the screen.
TEST_F(WindowPlacementTest, TheAlarmVideoWindowOpensCentredOnTheMainWindow)
{
    CDataCenter* store = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
    qel::app::testing::AddGate(*store);
    CAlarmVideoDlg* window = alarms_->Window();
    ASSERT_NE(window, nullptr);
    AtEachPlace([&](const std::string& place, int opening) {
        const int key = ProgramState().logicCopies.StoreEvent(qel::app::testing::GateAlarmVideo());
        EXPECT_EQ(main_->SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0), 0);
        qel::ui::ProcessPendingMessages(20);
        ASSERT_TRUE(window->IsWindowVisible());
        ExpectCentredOnTheMainWindow(ScreenRect(window));
        if (opening == 0)
            SaveScreen("placed-alarm-video-" + place, window);
        // The operator's Exit, the videos stopped first so that it asks nothing.
        main_->Hooks().stopAlarmVideo();
        window->SendMessage(WM_COMMAND, IDC_FRAME_CLOSE, 0);
        qel::ui::ProcessPendingMessages(20);
        EXPECT_FALSE(window->IsWindowVisible());
    });
    store->RemoveOrganization(1);
    store->RebuildOrganizationIndex();
}

}  // namespace
