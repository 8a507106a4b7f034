// The TV-wall task editor end to end: the simulated platform (a child process on 127.0.0.1) with
// two decoders and the generated wall "Wall 1" (four screens on dec1_1, two big-screen parts on
// dec1_2), the logic module logged in to it, the configuration handler's requests and upload going
// to that module, and the task page with its editor and screen grid. The simulated decoders print
// every change they take; the test reads those lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/programcontext.h"
#include "client/app/tvwallwiring.h"
#include "client/config/confighandler.h"
#include "client/devtree/devictreedlg.h"
#include "client/devtree/organizationsnapshot.h"
#include "client/shell/clientstate.h"
#include "client/tvwall/matrixtaskpage.h"
#include "client/tvwall/matrixtasksetdlg.h"
#include "client/video/livegridfixture.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "model/documents/tvwalltask.h"
#include "model/organization/tvwallorganization.h"
#include "platform/videownd/videowndctrl.h"

namespace {

using qel::client::testing::LiveGridFixture;

class TvWallTaskLiveTest : public LiveGridFixture {
protected:
    void SetUp() override
    {
        platformOptions_ = {"--decoders", "2"};
        StartPlatform(2, 4);
        LogIn();
        for (const std::string& decoder : {"dec1_1", "dec1_2"})
            store_->SetDecoderStatus(decoder.c_str(), 1);
        // The walls as the login brings them to the client configuration.
        LoginDocuments documents;
        ASSERT_EQ(LogInAgain(&documents), "");
        auto walls = std::make_unique<TVWallOrganization>();
        ASSERT_EQ(walls->CopyFrom(&documents.tvWalls), 0);
        ProgramState().tvWalls.SetTvWallOrganization(1, std::move(walls));
        ProgramState().tvWalls.RebuildTvWalls();
        ProgramState().tvWalls.GetTvWallScheme().ClearTasks();
        // The configuration handler's requests go to the logic module; its answers come back.
        CConfigHandler* handler = CConfigHandler::GetInstance();
        handler->SetCommandSender([this](LOGIC_COMMAND& command) { return client_->SendCommand(command); });
        handler->SetDataStore(store_);
        client_->SetLogicThreadAnswers([](const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) {
            CConfigHandler::GetInstance()->OnAnswer(request, answer);
        });
        organisation_.SetStore(store_);
        organisation_.Reload();
        services_ = MatrixTaskPageServices::Defaults(ProgramContext(), store_);
        services_.organization = [this]() -> const IOrganizationView* { return &organisation_; };
        page_ = std::make_unique<CMatrixTaskPage>(services_);
        ASSERT_TRUE(page_->Create(IDD_MATRIX_TASK_PAGE, nullptr));
        ASSERT_NE(page_->Editor(), nullptr);
    }
    void TearDown() override
    {
        page_.reset();
        client_->SetLogicThreadAnswers(nullptr);
        CConfigHandler::GetInstance()->SetCommandSender(nullptr);
        CConfigHandler::GetInstance()->SetDataStore(nullptr);
        ProgramState().tvWalls.SetTvWallOrganization(1, nullptr);
        ProgramState().tvWalls.RebuildTvWalls();
        ProgramState().tvWalls.GetTvWallScheme().ClearTasks();
        LiveGridFixture::TearDown();
    }

    CMatrixTaskSetDlg& Editor() { return *page_->Editor(); }
    // Drops a camera of the editor's tree on a screen window the way the main window does: the
    // grid's hit test at the window's centre, then the drop.
    void DropOnScreen(int screen, const std::string& camera)
    {
        RECT r{};
        ASSERT_NE(Editor().Grid().ScreenControl(screen - 1), nullptr);
        Editor().Grid().ScreenControl(screen - 1)->GetWindowRect(&r);
        const std::string key = Editor().Grid().HitTestWindow(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        ASSERT_EQ(key, std::to_string(screen) + "-1");
        HTREEITEM item = Editor().DeviceTree().FindChannelItem(camera);
        ASSERT_NE(item, nullptr) << camera;
        Editor().DropOnScreenWindow(key, item);
    }

    COrganizationSnapshot organisation_;
    MatrixTaskPageServices services_;
    std::unique_ptr<CMatrixTaskPage> page_;
};

TEST_F(TvWallTaskLiveTest, ASavedTaskIsUploadedAndSentEachDecoderGetsItsOwnWindows)
{
    page_->OnNewTask();
    ASSERT_EQ(Editor().Grid().ScreenCount(), 6);
    DropOnScreen(2, "ch1_1_1");
    DropOnScreen(2, "ch1_1_2");
    DropOnScreen(5, "ch1_2_3");
    Editor().NameEdit().SetWindowText("Evening");
    Editor().OnSaveAndSend();
    EXPECT_FALSE(Editor().IsWindowVisible());
    ASSERT_TRUE(SeeLine({"sim-cms: saved MatrixMonitorScheme.xml"}));
    // Screen 2 is output 1 of dec1_1; screen 5 the first big-screen part, output 0 of dec1_2.
    EXPECT_TRUE(SeeAll({{"sim-decoder: dec1_1 out 1 window 1 cameras ch1_1_1,ch1_1_2"},
                        {"sim-decoder: dec1_2 out 0 window 1 cameras ch1_2_3"}}));
    ASSERT_TRUE(Control("decoder-state dec1_1"));
    ASSERT_TRUE(Control("decoder-state dec1_2"));

    // Each decoder holds only its own windows.
    const std::vector<std::string>& lines = platform_.Lines();
    auto has = [&](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("sim-decoder: dec1_1 state out 1 window 1 cameras ch1_1_1,ch1_1_2"));
    EXPECT_FALSE(has("sim-decoder: dec1_1 state out 0 window 1 cameras ch1_2_3"));
    EXPECT_TRUE(has("sim-decoder: dec1_2 state out 0 window 1 cameras ch1_2_3"));
    EXPECT_FALSE(has("sim-decoder: dec1_2 state out 1 window 1 cameras ch1_1_1"));

    // The task comes back with the scheme after a relogin.
    LoginDocuments documents;
    ASSERT_EQ(LogInAgain(&documents), "");
    TVWallTask* task = documents.tvWallScheme.FindTask("Evening");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->tvWallCfgId, 1);
    ASSERT_NE(task->GetWindow(1), nullptr);
    TVWallSubTv* subTv = task->GetWindow(1)->GetSubTv(0);
    ASSERT_NE(subTv, nullptr);
    EXPECT_STREQ(subTv->GetFirstItem()->channelId, "ch1_1_1");
}

TEST_F(TvWallTaskLiveTest, InTimeModeDropsSplitsAndClearsReachTheDecoderInOrder)
{
    page_->OnNewTask();
    Editor().OnInTimeMode();
    DropOnScreen(3, "ch1_1_1");
    // The first drop clears and splits output 2 of dec1_1, then puts the camera on window 1.
    EXPECT_TRUE(SeeLine({"sim-decoder: dec1_1 out 2 window 1 cameras ch1_1_1"}));
    DropOnScreen(3, "ch1_1_4");
    EXPECT_TRUE(SeeLine({"sim-decoder: dec1_1 out 2 window 1 cameras ch1_1_4,ch1_1_1"}));
    // Split 4 from the grid's menu, then the screen's decoder cleared.
    Editor().Grid().OnSplitCommand(ID_TVWALL_SPLIT_4);
    EXPECT_TRUE(SeeLine({"sim-decoder: dec1_1 out 2 split 4"}));
    Editor().Grid().OnDecoderCommand(ID_TVWALL_CLOSE_DECODER);
    EXPECT_TRUE(SeeLine({"sim-decoder: dec1_1 out 2 window 1 cameras -"}));
}

// The live view's "MapToVMS": the editor opens on the wall in in-time mode, each screen takes the
// next live window's camera from the first shown window on (a window without video takes its turn
// and gives none), the camera of the selected window is selected in the editor's tree, and
// entering the mode sends nothing to the decoders.
TEST_F(TvWallTaskLiveTest, TheLiveViewOpensTheEditorInTimeModeWithItsWindowsCameras)
{
    page_.reset();
    services_ = WithLiveViewEntry(services_, [this] { return grid_.get(); });
    page_ = std::make_unique<CMatrixTaskPage>(services_);
    ASSERT_TRUE(page_->Create(IDD_MATRIX_TASK_PAGE, nullptr));
    ASSERT_NE(page_->Editor(), nullptr);

    grid_->OnSetLayout(4, 0);
    ASSERT_EQ(handler_.OpenVideo("ch1_1_1", 0, 0, 1), 0);
    ASSERT_EQ(handler_.OpenVideo("ch1_1_2", 0, 1, 1), 0);
    ASSERT_EQ(handler_.OpenVideo("ch1_2_1", 0, 3, 1), 0);
    ASSERT_TRUE(PumpUntil([&] {
        for (int window : {0, 1, 3})
            if (handler_.Record(window)->busy != 1)
                return false;
        return true;
    }));
    grid_->Control().SelectWindow(1);

    const std::vector<MatrixTaskWall> walls = services_.walls();
    ASSERT_FALSE(walls.empty());
    const size_t linesBefore = platform_.Lines().size();
    Editor().OpenTask(walls.front().id, 1);
    EXPECT_TRUE(Editor().IsWindowVisible());
    EXPECT_TRUE(Editor().InTimeMode());
    ASSERT_GE(Editor().Grid().ScreenCount(), 4);
    auto camerasOf = [&](const std::string& key) {
        std::vector<std::string> cameras;
        if (const CMatrixTaskModel::Items* items = Editor().Model().ItemsOf(key))
            for (const TvWallTaskItem& item : *items)
                cameras.push_back(item.cameraId);
        return cameras;
    };
    EXPECT_EQ(camerasOf("1-1"), std::vector<std::string>{"ch1_1_1"});
    EXPECT_EQ(camerasOf("2-1"), std::vector<std::string>{"ch1_1_2"});
    EXPECT_TRUE(camerasOf("3-1").empty());
    EXPECT_EQ(camerasOf("4-1"), std::vector<std::string>{"ch1_2_1"});
    if (const CMatrixTaskModel::Items* items = Editor().Model().ItemsOf("1-1"); items != nullptr && !items->empty())
        EXPECT_EQ(items->front().deviceId, "dev1_1");
    EXPECT_EQ(Editor().DeviceTree().GetSelectedItem(), Editor().DeviceTree().FindChannelItem("ch1_1_2"));
    for (size_t i = linesBefore; i < platform_.Lines().size(); ++i)
        EXPECT_EQ(platform_.Lines()[i].find("cuControlMatrix"), std::string::npos) << platform_.Lines()[i];
}

// The main device tree's way in: the client's TV walls show in its organisation tree; a wall of a
// device's "MatrixOutput" menu opens the editor in in-time mode filled with the device's channels
// (one per window, none past the last), a channel's fills every window with that channel, the
// wall item's "OpenTvWall" opens it empty and hides the panel, and "CleanTvWall" clears and splits
// each screen's decoder output. Status notifications reach the editor's grid, a lost connection
// empties its tree and lists.
TEST_F(TvWallTaskLiveTest, TheDeviceTreeOpensAndCleansTheWallAndTheEditorFollowsStatus)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 700}, nullptr, 0));
    CDevicTreeDlg::Services s;
    s.translate = [](const std::string& text) { return text; };
    s.tvWalls = [] { return ClientTvWalls(); };
    s.tvWallTree = [] { return ClientTvWallTree(); };
    s.tvWallScreens = [](int id) { return ClientTvWallScreens(id); };
    s.sendMatrixControl = [](const std::string& decoder, int32_t type, int32_t tvIndex, int32_t value) {
        CConfigHandler::GetInstance()->SendMatrixTask(decoder, type, nullptr, 0, tvIndex, value);
    };
    s.openTvWallTask = [this](int id) { Editor().OpenTask(id, 2); };
    auto panel = std::make_unique<CDevicTreeDlg>(&parent, s);
    panel->SetDataStore(store_);
    ASSERT_TRUE(panel->Create(&parent, RECT{0, 0, 240, 700}));
    panel->SelectTab(kTabOrganize);
    // A decoder reported online by its decoder status is online in the tree (so it expands).
    HTREEITEM decoderItem = panel->OrganizationTree().FindDecoderItem("dec1_1");
    ASSERT_NE(decoderItem, nullptr);
    EXPECT_TRUE(panel->View()->IsOnline(
        reinterpret_cast<IOrganizationView::Node>(panel->OrganizationTree().GetItemData(decoderItem))));
    page_.reset();
    CDevicTreeDlg* tree = panel.get();
    // As in the program, no organisation is handed: the editor's tree is its own copy of the store's.
    services_.organization = nullptr;
    services_ = WithDeviceTreeEntry(services_, [tree] { return tree; });
    page_ = std::make_unique<CMatrixTaskPage>(services_);
    ASSERT_TRUE(page_->Create(IDD_MATRIX_TASK_PAGE, nullptr));
    ASSERT_NE(page_->Editor(), nullptr);

    CMyTreeCtrl& organisation = panel->OrganizationTree();
    HTREEITEM wallItem = nullptr;
    std::function<void(HTREEITEM)> find = [&](HTREEITEM item) {
        for (; item != nullptr && wallItem == nullptr; item = organisation.GetNextSiblingItem(item)) {
            if (panel->TvWallOfItem(item) == 1)
                wallItem = item;
            find(organisation.GetChildItem(item));
        }
    };
    find(organisation.GetRootItem());
    ASSERT_NE(wallItem, nullptr);
    EXPECT_EQ(organisation.GetItemText(wallItem), "Wall 1");

    auto camerasOf = [&](const std::string& key) {
        std::vector<std::string> cameras;
        if (const CMatrixTaskModel::Items* items = Editor().Model().ItemsOf(key))
            for (const TvWallTaskItem& item : *items)
                cameras.push_back(item.cameraId);
        return cameras;
    };
    using V = std::vector<std::string>;
    const size_t linesBefore = platform_.Lines().size();
    // A device's menu: its four channels on the first four screens (each of split 1).
    HTREEITEM device = organisation.FindDeviceItem("dev1_1");
    ASSERT_NE(device, nullptr);
    organisation.SelectItem(device);
    panel->ContextMenuFor(device, &organisation);
    panel->OnCommand(ID_TREE_TVWALL_FIRST);
    EXPECT_TRUE(Editor().IsWindowVisible());
    EXPECT_TRUE(Editor().InTimeMode());
    ASSERT_EQ(Editor().Grid().ScreenCount(), 6);
    EXPECT_EQ(camerasOf("1-1"), V{"ch1_1_1"});
    EXPECT_EQ(camerasOf("4-1"), V{"ch1_1_4"});
    EXPECT_TRUE(camerasOf("5-1").empty());
    EXPECT_EQ(Editor().DeviceTree().GetSelectedItem(), Editor().DeviceTree().FindDeviceItem("dev1_1"));
    // A channel's menu: that channel everywhere.
    HTREEITEM channel = organisation.FindChannelItem("ch1_2_3");
    ASSERT_NE(channel, nullptr);
    organisation.SelectItem(channel);
    panel->ContextMenuFor(channel, &organisation);
    panel->OnCommand(ID_TREE_TVWALL_FIRST);
    EXPECT_EQ(camerasOf("1-1"), V{"ch1_2_3"});
    EXPECT_EQ(camerasOf("6-1"), V{"ch1_2_3"});
    EXPECT_EQ(Editor().DeviceTree().GetSelectedItem(), Editor().DeviceTree().FindChannelItem("ch1_2_3"));
    for (size_t i = linesBefore; i < platform_.Lines().size(); ++i)
        EXPECT_EQ(platform_.Lines()[i].find("cuControlMatrix"), std::string::npos) << platform_.Lines()[i];
    // The wall's own item: the editor on the wall, empty; the panel hides.
    panel->ShowWindow(SW_SHOW);
    organisation.SelectItem(wallItem);
    ASSERT_EQ(panel->ContextMenuFor(wallItem, &organisation).size(), 2u);
    panel->OnCommand(ID_TREE_OPEN_TVWALL);
    EXPECT_FALSE(panel->IsWindowVisible());
    EXPECT_TRUE(Editor().IsWindowVisible());
    EXPECT_TRUE(camerasOf("1-1").empty());

    // In in-time mode a drop and a split reach output 2 of dec1_1; the clean takes them away.
    DropOnScreen(3, "ch1_1_1");
    EXPECT_TRUE(SeeLine({"sim-decoder: dec1_1 out 2 window 1 cameras ch1_1_1"}));
    Editor().Grid().OnSplitCommand(ID_TVWALL_SPLIT_4);
    EXPECT_TRUE(SeeLine({"sim-decoder: dec1_1 out 2 split 4"}));
    organisation.SelectItem(wallItem);
    panel->OnCommand(ID_TREE_CLEAN_TVWALL);
    EXPECT_TRUE(SeeAll({{"sim-decoder: dec1_1 out 2 window 1 cameras -"}, {"sim-decoder: dec1_1 out 2 split 1"}}));

    // The main window's TV-wall task events.
    LOGIC_COMMAND status{};
    status.id = LOT_Ui_DeviceStatus;
    records::DeviceStatus{.status = 0, .fromDevice = 2, .deviceId = "dec1_2"}.Write(status);
    Editor().OnLogicNotify(status);
    ASSERT_NE(Editor().Grid().FindScreen(4), nullptr);
    EXPECT_FALSE(Editor().Grid().FindScreen(4)->usable);
    LOGIC_COMMAND request{};
    request.id = LOT_Cms_DeviceStatus;
    records::CmsDeviceStatus{.table = 2, .deviceId = "dec1_2"}.Write(request);
    LOGIC_COMMAND answer{};
    records::AnswerStatus{.status = 1}.Write(answer);
    Editor().OnLogicAnswer(request, answer);
    EXPECT_TRUE(Editor().Grid().FindScreen(4)->usable);
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    records::ConnectionState{.state = 0}.Write(lost);
    Editor().OnLogicNotify(lost);
    EXPECT_EQ(Editor().DeviceTree().GetRootItem(), nullptr);
    Editor().ReloadDeviceTree();
    EXPECT_NE(Editor().DeviceTree().FindChannelItem("ch1_1_1"), nullptr);
    page_.reset();
    panel.reset();
}

}  // namespace
