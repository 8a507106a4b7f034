// Live view as the program wires it into the main window with the default interface set: the right
// tool bar's layout menu and window scale act on the grid, and the device tree takes a column
// between the grid and the bar, in the skin's colours, with every window of the grid in sight; the
// bottom tool bar opens the picture query.
#include "client/app/livewiring.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "base/test/temp_dir.h"
#include "client/app/picturewiring.h"
#include "client/app/programcontext.h"
#include "client/app/programfolderscope.h"
#include "client/app/wiringtestsetup.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/righttoolbar.h"
#include "client/devtree/devictreedlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/pictures/picquerydlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/video/adjustcolordlg.h"
#include "client/video/videodisplaydlg.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "platform/ui/sysinfo.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// The right tool bar's Tree button.
constexpr UINT kTreeButton = 10001;

RECT ScreenRect(const CWnd* wnd)
{
    RECT r{};
    wnd->GetWindowRect(&r);
    return r;
}

class LiveWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main window reads its interface set from the program folder.
        scope_ = std::make_unique<qel::app::testing::ProgramFolderScope>(home_.path());
        ASSERT_TRUE(qel::app::testing::UseDefaultProgramFolder(home_.path() + "/"));
        ASSERT_TRUE(main_.Create(IDD_QELCLIENT_DIALOG));
        right_ = main_.RightTool();
        RECT button{};
        ASSERT_TRUE(DeviceTreeButtonRect(main_.RightTool(), &button))
            << "the default interface set has the right tool bar";
        live_ = std::make_unique<CLiveWiring>(main_);
        ASSERT_TRUE(live_->Start(""));
        main_.ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(50);
    }
    void TearDown() override
    {
        if (live_)
            live_->Stop();
        live_.reset();
        if (main_.GetSafeHwnd() != 0)
            main_.DestroyWindow();
        // The configuration and its logic module belong to the program's login environment, which
        // stops them after the last test; the folder, the language and the skin go back to its.
        scope_.reset();
    }
    void Choose(UINT command)
    {
        right_->SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
        qel::ui::ProcessPendingMessages(20);
    }

    TempDir home_;
    std::unique_ptr<qel::app::testing::ProgramFolderScope> scope_;
    CQelClientDlg main_{ProgramContext()};
    CWnd* right_ = nullptr;
    std::unique_ptr<CLiveWiring> live_;
};

// One main window per process (its singletons): one test walks through it all.
TEST_F(LiveWiringTest, TheLayoutMenuAndScaleSetTheGridAndTheTreeTakesAColumnBesideIt)
{
    CVideoDisplayDlg* grid = live_->Grid();
    ASSERT_NE(grid, nullptr);
    const struct {
        UINT item;
        int windows;
    } layouts[] = {{32772, 4}, {32775, 9}, {32777, 16}, {32780, 36}, {32771, 1}};
    for (const auto& layout : layouts) {
        Choose(layout.item);
        EXPECT_EQ(grid->LayoutCount(), layout.windows) << layout.item;
    }
    Choose(ID_SCALE_4_3);
    EXPECT_FLOAT_EQ(grid->WindowScale(), 0.75f);
    Choose(ID_SCALE_16_9);
    EXPECT_FLOAT_EQ(grid->WindowScale(), 0.5625f);
    Choose(ID_SCALE_FILL);
    EXPECT_FLOAT_EQ(grid->WindowScale(), 0.0f);

    // The tree's column, with every window of the grid in sight.
    CDevicTreeDlg* tree = live_->Tree();
    ASSERT_NE(tree, nullptr);
    QDir().mkpath(QStringLiteral(QEL_BUILD_DIR "/screenshots"));
    const struct {
        UINT item;
        int windows;
    } pages[] = {{32772, 4}, {32777, 16}, {32780, 36}};
    for (const auto& layout : pages) {
        Choose(layout.item);
        ASSERT_EQ(grid->LayoutCount(), layout.windows);
        const RECT bar = ScreenRect(right_);
        const RECT column = ScreenRect(tree);
        const RECT area = ScreenRect(grid);
        EXPECT_TRUE(tree->IsWindowVisible());
        EXPECT_EQ(column.right, bar.left);
        EXPECT_GT(column.right - column.left, 0);
        EXPECT_LE(area.right, column.left);
        // Every window of the page lies in the grid, left of the tree.
        qel::videownd::CVideoWndCtrl* control = grid->ControlWindow();
        for (int window = 0; window < layout.windows; ++window) {
            RECT r = control->WindowRect(window);
            POINT corner{r.right - 1, r.bottom - 1};
            control->ClientToScreen(&corner);
            EXPECT_LT(corner.x, column.left) << layout.windows << " windows, window " << window;
            EXPECT_LE(corner.x, area.right);
        }
        const std::string path = QEL_BUILD_DIR "/screenshots/live-grid-tree-" + std::to_string(layout.windows) + ".png";
        EXPECT_TRUE(qel::ui::SaveWindowImage(&main_, path));
    }
    // The windows are measured by their render surfaces (36 shown): the stream chosen by window
    // size takes the sub stream at or below the threshold and the main stream above it, and the PTZ
    // box position reads the same client area.
    {
        auto* org = new RUDOrganization();
        auto* device = new RUDDevice(nullptr);
        device->id.Set("SUB");
        device->type.Set("NVS");
        device->assiststream = 1;
        org->AddDevice(device->id.c_str(), device);
        CDataCenter store;
        store.SetOrganization(1, org);
        ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
        const RECT cell = grid->ControlWindow()->WindowRect(35);
        RECT client{};
        const PtzServices& ptz = CPtzHelper::GetInstance()->Services();
        ASSERT_TRUE(ptz.renderClientRect && ptz.renderClientRect(35, &client)) << "window 35 has a client area";
        EXPECT_GT(client.right, 0);
        EXPECT_GT(client.bottom, 0);
        EXPECT_LE(client.right, cell.right - cell.left);
        EXPECT_LE(client.bottom, cell.bottom - cell.top);
        const int area = client.right * client.bottom;
        const struct {
            int threshold;
            int window;
            int stream;
        } cases[] = {{100000000, 0, 2}, {100000000, 35, 2}, {area, 35, 2},
                     {area - 1, 35, 1}, {1, 0, 1},          {100000000, 36, 1}};
        for (const auto& c : cases) {
            std::ofstream(home_.path() + "/stream.ini") << "[Function]\nAutoStreamWndRect=" << c.threshold << "\n";
            CClientConfig settings;
            settings.LoadSettings(home_.path() + "/stream.ini");
            settings.SetAutoStreamByWnd(1);
            EXPECT_EQ(ProgramState().streamChoice.Choose(settings, &store, "SUB", true, c.window), c.stream)
                << "threshold " << c.threshold << ", window " << c.window;
        }
    }

    // The tree wears the skin: a background of the dark set, not the system's white.
    const QColor base = tree->OrganizationTree().GetWidget()->palette().color(QPalette::Base);
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    EXPECT_TRUE(base == qel::ui::ToQColor(skin.dialogBkColor) || base == qel::ui::ToQColor(skin.editBkColor))
        << base.name().toStdString();

    // The Tree button hides the tree and the grid takes the column back; again shows it.
    Choose(kTreeButton);
    EXPECT_FALSE(tree->IsWindowVisible());
    EXPECT_EQ(ScreenRect(grid).right, ScreenRect(right_).left);
    Choose(kTreeButton);
    EXPECT_TRUE(tree->IsWindowVisible());
    EXPECT_EQ(ScreenRect(grid).right, ScreenRect(tree).left);

    // Maximised, the column follows the bar.
    main_.SendMessage(WM_TOGGLE_MAXIMISED);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(ScreenRect(tree).right, ScreenRect(right_).left);
    EXPECT_EQ(ScreenRect(grid).right, ScreenRect(tree).left);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&main_, QEL_BUILD_DIR "/screenshots/live-grid-tree-maximised.png"));

    // The colour panel opens left of the right tool bar, level with its button, within the main
    // window, wherever the main window stands: here at the screen's left edge, narrower than the
    // screen, not centred on it.
    main_.SendMessage(WM_TOGGLE_MAXIMISED);
    qel::ui::ProcessPendingMessages(20);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const RECT normal = ScreenRect(&main_);
    main_.MoveWindow(0, 0, screenWidth - 200, normal.bottom - normal.top);
    qel::ui::ProcessPendingMessages(20);
    Choose(IDC_RIGHT_COLOR);
    CAdjustColorDlg* colour = live_->ColourPanel();
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->IsWindowVisible());
    const RECT panel = ScreenRect(colour);
    const RECT bar = ScreenRect(right_);
    const RECT window = ScreenRect(&main_);
    EXPECT_EQ(panel.right, bar.left);
    EXPECT_GE(panel.left, window.left);
    EXPECT_GE(panel.top, window.top);
    EXPECT_LE(panel.bottom, window.bottom);
    {
        // The main window with the panel over it, as the operator sees them.
        QPixmap picture = main_.GetWidget()->grab();
        QPainter painter(&picture);
        painter.drawPixmap(panel.left - window.left, panel.top - window.top, colour->GetWidget()->grab());
        painter.end();
        EXPECT_TRUE(picture.save(QStringLiteral(QEL_BUILD_DIR "/screenshots/live-colour-panel.png")));
    }
    colour->ShowWindow(SW_HIDE);

    // The bottom tool bar's "PictureQuery" makes the picture query on the first pick and shows it
    // again later; its tree is emptied and filled again with the other panels.
    CPictureWiring pictures(main_);
    pictures.Start();
    ClientBarHost().OpenFeatureWindow(ID_FURTHER_PICTURE_QUERY);
    CPicQueryDlg* query = pictures.PictureQuery();
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->IsWindowVisible());
    query->SendMessage(WM_COMMAND, IDC_FRAME_CLOSE, 0);
    EXPECT_FALSE(query->IsWindowVisible());
    ClientBarHost().OpenFeatureWindow(ID_FURTHER_PICTURE_QUERY);
    EXPECT_EQ(pictures.PictureQuery(), query);
    EXPECT_TRUE(query->IsWindowVisible());
    const bool organisation = tree->OrganizationTree().GetRootItem() != nullptr;
    EXPECT_EQ(query->Tree().GetRootItem() != nullptr, organisation);
    main_.ClearPanelData();
    EXPECT_EQ(query->Tree().GetRootItem(), nullptr);
    main_.ReloadPanelData();
    EXPECT_EQ(query->Tree().GetRootItem() != nullptr, organisation);
    pictures.Stop();
    EXPECT_EQ(pictures.PictureQuery(), nullptr);
    ClientBarHost().OpenFeatureWindow(ID_FURTHER_PICTURE_QUERY);
    EXPECT_EQ(pictures.PictureQuery(), nullptr);
}

}  // namespace
