// Where the windows that the main window opens stand, in the program's own order on a 1920x1080
// screen (a second one below it): the main window and its windows are made, the main window is
// shown, then moved or maximised, and a window is opened, closed and opened again. Each opening
// places the window from the main window's frame at that moment: the information centre at its
// lower right corner, the colour panel, the PTZ panel and the e-map window left of the right tool
// bar, the playback and the alarm video windows centred on it, every one of them on the screen.
// The picture query is centred on the main window where it is made, at its first opening, and
// keeps that place; the screen controllers' window covers the main window's screen. Each test is a
// CTest entry of its own (one main window per process); the pictures show the screen with the main
// window and the opened window.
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
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/alarmwndwiring.h"
#include "client/app/emapwiring.h"
#include "client/app/infocentrewiring.h"
#include "client/app/livewiring.h"
#include "client/app/picturewiring.h"
#include "client/app/playbackwiring.h"
#include "client/app/programcontext.h"
#include "client/app/programfolderscope.h"
#include "client/app/ptzwiring.h"
#include "client/app/tvwallwiring.h"
#include "client/app/wiringtestsetup.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/righttoolbar.h"
#include "client/bars/titlebar.h"
#include "client/emap/electricmapdlg.h"
#include "client/infocentre/allinfodlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/pictures/picquerydlg.h"
#include "client/playback/playbackdlg.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/tvwall/sarnithcontroldlg.h"
#include "client/video/adjustcolordlg.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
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

// The operator's screen, 1920x1080, and a second one of the same size below it, set before the
// test program's application is made.
constexpr RECT kFirstScreen{0, 0, 1920, 1080};
constexpr RECT kScreenBelow{0, 1080, 1920, 2160};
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
        menus_ = std::make_shared<qel::ui::ScriptedMenuHost>();
        qel::ui::Hosts::Set(menus_);
        ASSERT_TRUE(kScreenSet);
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);

        window_ = std::make_unique<CQelClientDlg>(ProgramContext());
        main_ = window_.get();
        // As the program starts its main window: the parts made, the alarm windows attached, the
        // window made and shown, then the parts started.
        infoCentre_ = std::make_unique<CInfoCentreWiring>(*main_);
        live_ = std::make_unique<CLiveWiring>(*main_);
        pictures_ = std::make_unique<CPictureWiring>(*main_);
        playback_ = std::make_unique<CPlaybackWiring>(*main_);
        emap_ = std::make_unique<CEMapWiring>(*main_, *live_);
        tvWall_ = std::make_unique<CTvWallWiring>(*main_, live_.get());
        alarms_ = std::make_unique<CAlarmWndWiring>(*main_, live_.get());
        alarms_->Start();
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        main_->ShowWindow(SW_SHOW);
        infoCentre_->Start(&noBox_);
        ASSERT_TRUE(live_->Start(""));
        pictures_->Start();
        playback_->Start();
        ASSERT_TRUE(emap_->Start());
        tvWall_->Start();
        qel::ui::ProcessPendingMessages(50);
        const RECT frame = ScreenRect(main_);
        width_ = frame.right - frame.left;
        height_ = frame.bottom - frame.top;
    }
    void TearDown() override
    {
        if (main_ != nullptr && main_->GetSafeHwnd() != 0 && main_->Hooks().stopAlarmVideo)
            main_->Hooks().stopAlarmVideo();
        if (tvWall_)
            tvWall_->Stop();
        if (emap_)
            emap_->Stop();
        if (playback_)
            playback_->Stop();
        if (pictures_)
            pictures_->Stop();
        if (live_)
            live_->Stop();
        if (main_ != nullptr) {
            main_->SetInfoSinks(nullptr, nullptr);
            if (main_->GetSafeHwnd() != 0)
                main_->DestroyWindow();
        }
        alarms_.reset();
        tvWall_.reset();
        emap_.reset();
        playback_.reset();
        pictures_.reset();
        live_.reset();
        infoCentre_.reset();
        window_.reset();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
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

    // The main window moved, moved again, maximised and lowered; at each place the window is opened,
    // checked and closed twice (opening 0 and 1). With the screen below: then also moved onto it and
    // maximised there.
    void AtEachPlace(const std::function<void(const std::string& place, int opening)>& open, bool screenBelow = false)
    {
        const struct {
            const char* name;
            bool below;  // on the screen below the first
            void (*place)(WindowPlacementTest&);
        } places[] = {
            {"moved", false, [](WindowPlacementTest& t) { t.MoveMainWindow(60, 40); }},
            {"moved-again", false, [](WindowPlacementTest& t) { t.MoveMainWindow(840, 300); }},
            {"maximised", false, [](WindowPlacementTest& t) { t.Maximise(); }},
            // Lowered: back from maximised to its own size, where it stood before.
            {"lowered", false, [](WindowPlacementTest& t) { t.Maximise(); }},
            {"below", true, [](WindowPlacementTest& t) { t.MoveMainWindow(60, kScreenBelow.top + 240); }},
            {"below-maximised", true, [](WindowPlacementTest& t) { t.Maximise(); }},
        };
        for (const auto& place : places) {
            if (place.below && !screenBelow)
                continue;
            SCOPED_TRACE(place.name);
            place.place(*this);
            for (int opening = 0; opening < 2; ++opening)
                open(place.name, opening);
        }
    }

    // The screen as the operator sees it: the main window and the opened window over it, on the
    // main window's screen.
    void SaveScreen(const std::string& name, CWnd* opened) { SaveScreen(name, {opened}); }
    // The main window with the windows opened over it, in that order.
    void SaveScreen(const std::string& name, std::initializer_list<CWnd*> opened)
    {
        const RECT shown = ScreenOfTheMainWindow();
        QPixmap screen(shown.right - shown.left, shown.bottom - shown.top);
        screen.fill(QColor(40, 60, 90));
        QPainter painter(&screen);
        std::vector<CWnd*> windows{main_};
        windows.insert(windows.end(), opened);
        for (CWnd* wnd : windows) {
            const RECT r = ScreenRect(wnd);
            painter.drawPixmap(r.left - shown.left, r.top - shown.top, wnd->GetWidget()->grab());
        }
        painter.end();
        QDir().mkpath(QEL_BUILD_DIR "/screenshots");
        EXPECT_TRUE(screen.save(QString::fromStdString(QEL_BUILD_DIR "/screenshots/" + name + ".png")));
    }

    // The screen the main window's centre is on.
    RECT ScreenOfTheMainWindow() const
    {
        const RECT frame = ScreenRect(main_);
        return (frame.top + frame.bottom) / 2 >= kScreenBelow.top ? kScreenBelow : kFirstScreen;
    }

    // The first opening's picture, then the window closed by its close command: hidden.
    void SaveAndClose(CWnd* window, const std::string& picture, int opening, UINT closeCommand)
    {
        if (opening == 0)
            SaveScreen(picture, window);
        window->SendMessage(WM_COMMAND, closeCommand, 0);
        qel::ui::ProcessPendingMessages(20);
        EXPECT_FALSE(window->IsWindowVisible());
    }

    // On the main window's screen.
    void ExpectOnTheScreen(const RECT& r) const
    {
        const RECT screen = ScreenOfTheMainWindow();
        EXPECT_GE(r.left, screen.left) << Text(r) << " on " << Text(screen);
        EXPECT_GE(r.top, screen.top) << Text(r) << " on " << Text(screen);
        EXPECT_LE(r.right, screen.right) << Text(r) << " on " << Text(screen);
        EXPECT_LE(r.bottom, screen.bottom) << Text(r) << " on " << Text(screen);
    }
    // Centred on the main window as it stands (to the pixel of an odd difference).
    void ExpectCentredOnTheMainWindow(const RECT& r)
    {
        const RECT frame = ScreenRect(main_);
        EXPECT_LE(std::abs((r.left + r.right) - (frame.left + frame.right)), 1) << Text(r) << " on " << Text(frame);
        EXPECT_LE(std::abs((r.top + r.bottom) - (frame.top + frame.bottom)), 1) << Text(r) << " on " << Text(frame);
        ExpectOnTheScreen(r);
    }

    // Clear of the main window's title bar: below it, none of its buttons (lock, minimise, maximise,
    // close) covered.
    void ExpectClearOfTheTitleBar(const RECT& placed)
    {
        auto* title = dynamic_cast<CTitleBarDlg*>(main_->TitleBar());
        ASSERT_NE(title, nullptr);
        EXPECT_GE(placed.top, TitleBarBottom(title)) << Text(placed) << " under " << Text(ScreenRect(title));
        for (CWnd* button :
             {static_cast<CWnd*>(&title->m_skin.m_btnLock), static_cast<CWnd*>(&title->m_skin.m_btnMinimize),
              static_cast<CWnd*>(&title->m_skin.m_btnMaximize), static_cast<CWnd*>(&title->m_skin.m_btnClose)}) {
            const RECT b = ScreenRect(button);
            const bool overlaps =
                placed.left < b.right && b.left < placed.right && placed.top < b.bottom && b.top < placed.bottom;
            EXPECT_FALSE(overlaps) << Text(placed) << " over the title bar's button " << Text(b);
        }
    }

    // A window the right tool bar's button of command opened: left of the bar, of the height given,
    // level with the button, or, when that would pass the bottom tool bar's top (floor), where
    // raised expects it; within the main window's frame from the left, on its screen, clear of the
    // title bar.
    void ExpectBesideTheRightToolBar(const RECT& placed, UINT command, int height,
                                     const std::function<void(int floor)>& raised)
    {
        CDialog* bar = main_->RightTool();
        const RECT tools = ScreenRect(bar);
        RECT button{};
        ASSERT_TRUE(RightToolButtonRect(bar, command, &button));
        const int floor = BottomToolBarTop(main_->BottomTool());
        ASSERT_GT(floor, 0);
        EXPECT_EQ(placed.right, tools.left) << Text(placed) << " beside " << Text(tools);
        EXPECT_EQ(placed.bottom - placed.top, height) << Text(placed);
        if (button.top + height <= floor)
            EXPECT_EQ(placed.top, button.top) << Text(placed) << " level with " << Text(button);
        else
            raised(floor);
        EXPECT_GE(placed.left, ScreenRect(main_).left) << Text(placed) << " in " << Text(ScreenRect(main_));
        ExpectOnTheScreen(placed);
        ExpectClearOfTheTitleBar(placed);
    }

    // A window of the bottom tool bar's menu of further windows (its choice) opened at each place
    // and checked (its screen rectangle, the first opening of all first) before it is closed.
    void AtEachOpening(UINT choice, const std::function<CWnd*()>& windowOf, const std::string& name,
                       const std::function<void(const RECT& placed)>& expect)
    {
        CWnd* bar = main_->BottomTool();
        ASSERT_NE(bar, nullptr);
        AtEachPlace([&](const std::string& place, int opening) {
            menus_->choices = {choice};
            bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOTTOM_TIMERECORD, BN_CLICKED), 0);
            qel::ui::ProcessPendingMessages(20);
            CWnd* window = windowOf();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->IsWindowVisible());
            const RECT placed = ScreenRect(window);
            expect(placed);
            ExpectOnTheScreen(placed);
            SaveAndClose(window, "placed-" + name + "-" + place, opening, IDC_FRAME_CLOSE);
        });
    }

    TempDir home_;
    std::unique_ptr<qel::app::testing::ProgramFolderScope> scope_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
    std::shared_ptr<qel::ui::ScriptedMenuHost> menus_;
    NoInfoBox noBox_;
    // Made once the language and the interface set are chosen, as after the login.
    std::unique_ptr<CQelClientDlg> window_;
    CQelClientDlg* main_ = nullptr;
    std::unique_ptr<CInfoCentreWiring> infoCentre_;
    std::unique_ptr<CLiveWiring> live_;
    std::unique_ptr<CPictureWiring> pictures_;
    std::unique_ptr<CPlaybackWiring> playback_;
    std::unique_ptr<CEMapWiring> emap_;
    std::unique_ptr<CTvWallWiring> tvWall_;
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
    AtEachPlace(
        [&](const std::string& place, int opening) {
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
            SaveAndClose(panel, "placed-colour-panel-" + place, opening, IDC_COLOR_CLOSE);
        },
        true);
}

// The right tool bar's PTZControl opens the PTZ panel left of the bar, level with its button, its
// height kept, or raised to end 50 pixels above the bottom tool bar when it would pass it; on the
// main window's screen wherever that stands, the screen below the first one too.
TEST_F(WindowPlacementTest, ThePtzPanelOpensBesideTheRightToolBar)
{
    CDialog* bar = main_->RightTool();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(live_->Ptz(), nullptr);
    CPTZControlDlg* panel = live_->Ptz()->Panel();
    ASSERT_NE(panel, nullptr);
    const int height = CPTZControlDlg::kShortHeight;
    AtEachPlace(
        [&](const std::string& place, int opening) {
            bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RIGHT_PTZ, BN_CLICKED), 0);
            qel::ui::ProcessPendingMessages(20);
            ASSERT_TRUE(panel->IsWindowVisible());
            const RECT placed = ScreenRect(panel);
            ExpectBesideTheRightToolBar(placed, IDC_RIGHT_PTZ, height, [&](int floor) {
                EXPECT_EQ(placed.bottom, floor - 50) << Text(placed) << " above " << floor;
            });
            EXPECT_GE(placed.top, ScreenRect(main_).top) << Text(placed) << " in " << Text(ScreenRect(main_));
            if (opening == 0)
                SaveScreen("placed-ptz-panel-" + place, panel);
            // The button again leaves it where it is; its Close hides it.
            bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RIGHT_PTZ, BN_CLICKED), 0);
            qel::ui::ProcessPendingMessages(20);
            EXPECT_TRUE(panel->IsWindowVisible());
            EXPECT_EQ(Text(ScreenRect(panel)), Text(placed));
            panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            qel::ui::ProcessPendingMessages(20);
            EXPECT_FALSE(panel->IsWindowVisible());
        },
        true);
}

// A dome with the advanced PTZ right in the selected window: the PTZ panel opens at its short
// size and grows to its tall size (630) as it takes the camera, or opens tall at once; wherever the
// main window stands (moved, maximised, lowered back to its own size) it stays left
// of the right tool bar on the screen and never stands over the title bar's lock, minimise,
// maximise and close buttons.
TEST_F(WindowPlacementTest, TheTallPtzPanelStaysClearOfTheTitleBar)
{
    CDialog* bar = main_->RightTool();
    ASSERT_NE(bar, nullptr);
    CPTZControlDlg* panel = live_->Ptz()->Panel();
    ASSERT_NE(panel, nullptr);
    CDataCenter* store = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
    auto* organization = new RUDOrganization();
    auto* device = new RUDDevice(nullptr);
    device->id.Set("dome");
    device->type.Set("NVS");
    device->title.Set("Dome");
    device->channel = 1;
    RUD_RIGHTS* rights = device->rights.Mutable();
    rights->hasRights = 1;
    rights->right9004 = 1;
    rights->list9004[0] = 1;
    rights->right9022 = 1;
    rights->list9022[0] = 1;
    auto* channel = new RUDChannel(device);
    channel->id.Set("dome$0");
    channel->title.Set("Dome 1");
    channel->camera.Set("2");  // a PTZ dome
    device->AddChannel(0, channel);
    organization->AddDevice("dome", device);
    const int32_t groups[] = {1};
    store->SetUserGroups(groups, 1);
    store->SetOrganization(1, organization);
    store->RebuildOrganizationIndex();
    WND_VIDEO_INFO* record = live_->Grid()->Handler()->Record(0);
    ASSERT_NE(record, nullptr);
    record->busy = 1;
    record->kind = 1;
    record->cameraId = "dome$0";
    live_->Grid()->Control().SelectWindow(0);
    AtEachPlace(
        [&](const std::string& place, int opening) {
            bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RIGHT_PTZ, BN_CLICKED), 0);
            qel::ui::ProcessPendingMessages(20);
            ASSERT_TRUE(panel->IsWindowVisible());
            ASSERT_TRUE(panel->IsAdvancedSize());
            const RECT placed = ScreenRect(panel);
            EXPECT_EQ(placed.bottom - placed.top, CPTZControlDlg::kTallHeight) << Text(placed);
            EXPECT_EQ(placed.right, ScreenRect(bar).left) << Text(placed);
            ExpectOnTheScreen(placed);
            ExpectClearOfTheTitleBar(placed);
            if (opening == 0)
                SaveScreen("placed-ptz-panel-tall-" + place, panel);
            // The second opening finds it tall; the panel's Advanced takes it back to its short size
            // for the next place's first opening, where it grows again.
            if (opening == 1)
                panel->OnAdvanced();
            panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            qel::ui::ProcessPendingMessages(20);
            EXPECT_FALSE(panel->IsWindowVisible());
        },
        true);
    record->busy = 0;
    record->cameraId.clear();
    store->RemoveOrganization(1);
    store->RebuildOrganizationIndex();
}

// The right tool bar's ElecMap opens the e-map window left of the bar, level with its button, its
// height kept, or centred up and down between the main window's title bar and the bottom tool bar
// when it would pass that, never over the title bar's buttons (moved, lowered); on the main window's
// screen wherever that stands, the screen below the first one too.
TEST_F(WindowPlacementTest, TheEMapWindowOpensBesideTheRightToolBar)
{
    CDialog* bar = main_->RightTool();
    ASSERT_NE(bar, nullptr);
    CElectricMapDlg* map = emap_->Window();
    ASSERT_NE(map, nullptr);
    const RECT made = ScreenRect(map);
    const int height = made.bottom - made.top;
    AtEachPlace(
        [&](const std::string& place, int opening) {
            bar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RIGHT_ELECMAP, BN_CLICKED), 0);
            qel::ui::ProcessPendingMessages(20);
            ASSERT_TRUE(map->IsWindowVisible());
            const RECT placed = ScreenRect(map);
            ExpectBesideTheRightToolBar(placed, IDC_RIGHT_ELECMAP, height, [&](int floor) {
                const int top = TitleBarBottom(main_->TitleBar());
                EXPECT_EQ(placed.top, std::max(top, top + (floor - top - height) / 2))
                    << Text(placed) << " between " << top << " and " << floor;
            });
            SaveAndClose(map, "placed-emap-" + place, opening, IDC_FRAME_CLOSE);
        },
        true);
}

// The right tool bar's Map and PTZ buttons each show their panel, or give it the focus when it is
// shown: Map, PTZ, then Map and PTZ again leave both open where they opened; each panel's own close
// hides it.
TEST_F(WindowPlacementTest, TheMapAndPtzButtonsShowTheirPanelsAndCloseNeither)
{
    CDialog* bar = main_->RightTool();
    ASSERT_NE(bar, nullptr);
    CElectricMapDlg* map = emap_->Window();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(live_->Ptz(), nullptr);
    CPTZControlDlg* panel = live_->Ptz()->Panel();
    ASSERT_NE(panel, nullptr);
    const auto press = [&](UINT button) {
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        qel::ui::ProcessPendingMessages(20);
    };
    press(IDC_RIGHT_ELECMAP);
    press(IDC_RIGHT_PTZ);
    ASSERT_TRUE(map->IsWindowVisible());
    ASSERT_TRUE(panel->IsWindowVisible());
    const std::string mapPlace = Text(ScreenRect(map));
    const std::string panelPlace = Text(ScreenRect(panel));
    for (const UINT button : {IDC_RIGHT_ELECMAP, IDC_RIGHT_PTZ, IDC_RIGHT_ELECMAP}) {
        SCOPED_TRACE(button);
        press(button);
        EXPECT_TRUE(map->IsWindowVisible());
        EXPECT_TRUE(panel->IsWindowVisible());
        EXPECT_EQ(Text(ScreenRect(map)), mapPlace);
        EXPECT_EQ(Text(ScreenRect(panel)), panelPlace);
    }
    SaveScreen("map-and-ptz-open", {map, panel});
    map->SendMessage(WM_COMMAND, IDC_FRAME_CLOSE, 0);
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_FALSE(map->IsWindowVisible());
    EXPECT_FALSE(panel->IsWindowVisible());
}

// The bottom tool bar's "PictureQuery" makes the window centred on the main window as it stands
// at its first opening, and shows it there later.
TEST_F(WindowPlacementTest, ThePictureQueryIsMadeCentredOnTheMainWindow)
{
    std::optional<RECT> made;
    AtEachOpening(
        ID_FURTHER_PICTURE_QUERY, [&]() -> CWnd* { return pictures_->PictureQuery(); }, "picture-query",
        [&](const RECT& placed) {
            if (!made) {
                ExpectCentredOnTheMainWindow(placed);
                made = placed;
            }
            EXPECT_EQ(Text(placed), Text(*made));
        });
}

// The bottom tool bar's "Sarnith Controller" makes the screen controllers' window over the whole
// work area of the main window's screen, and shows it there later.
TEST_F(WindowPlacementTest, TheScreenControllersWindowCoversTheMainWindowsScreen)
{
    AtEachOpening(
        ID_FURTHER_SARNITH, [&]() -> CWnd* { return tvWall_->ScreenControllers(); }, "screen-controllers",
        [&](const RECT& placed) {
            EXPECT_EQ(Text(placed), Text(RECT{0, 0, 1920, 1080}));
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
