// The TV-wall task page and its editor offscreen: a scheme and walls of the test's own, an
// organisation in memory, scripted message boxes and a recording request path.
#include "client/tvwall/matrixtaskpage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/monitor/monitortestsupport.h"
#include "client/tvwall/matrixtasksetdlg.h"
#include "model/documents/tvwalltask.h"
#include "model/organization/tvwallorganization.h"
#include "platform/videownd/videowndctrl.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpalette.h"
#include "ui/toolkit/testlayout.h"

namespace {

using qel::monitor::testing::Boxes;
using qel::monitor::testing::Organisation;

struct Request {
    std::string decoder;
    int32_t type;
    int64_t tvIndex;
    int64_t value;
};

class TaskPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        services_.model.scheme = [this] { return &scheme_; };
        services_.model.uploadScheme = [this] { ++uploads_; };
        services_.model.sendMatrixTask = [this](const std::string& decoder, int32_t type, const char*, int32_t,
                                                int64_t tvIndex, int64_t value) {
            sent_.push_back({decoder, type, tvIndex, value});
        };
        services_.model.wallIdByName = [this](const std::string& name) {
            for (const MatrixTaskWall& wall : walls_)
                if (wall.name == name)
                    return wall.id;
            return 0;
        };
        services_.model.deviceStatus = [](const std::string&) { return 1; };
        services_.walls = [this] { return walls_; };
        services_.organization = [this]() -> const IOrganizationView* { return &organisation_.view; };
        services_.cameraName = [this](const std::string& id) {
            for (const auto& n : organisation_.nodes)
                if (n->id == id && n->type >= 2)
                    return n->title;
            return std::string();
        };
        walls_ = {Wall(3, "Lobby wall", 4), Wall(5, "Hall wall", 2)};
        page_ = std::make_unique<CMatrixTaskPage>(services_);
        ASSERT_TRUE(page_->Create(IDD_MATRIX_TASK_PAGE, nullptr));
        ASSERT_NE(page_->Editor(), nullptr);
    }
    void TearDown() override { page_.reset(); }

    static MatrixTaskWall Wall(int32_t id, const std::string& name, int screens)
    {
        MatrixTaskWall wall;
        wall.id = id;
        wall.name = name;
        wall.rightValue = 1;
        wall.screenCount = screens;
        for (int i = 0; i < screens; ++i)
            wall.screens[i] =
                MatrixTaskScreen{"dec" + std::to_string(id), i, 1, true, "Screen " + std::to_string(i + 1)};
        return wall;
    }
    CMatrixTaskSetDlg& Editor() { return *page_->Editor(); }
    std::vector<std::string> TreeNames()
    {
        std::vector<std::string> names;
        CTreeCtrlEx& tree = page_->TaskTree();
        for (HTREEITEM i = tree.GetRootItem(); i != nullptr; i = tree.GetNextSiblingItem(i))
            names.push_back(tree.GetItemText(i));
        return names;
    }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> out;
        CListCtrlEx& list = page_->ItemList();
        for (int r = 0; r < list.GetItemCount(); ++r)
            out.push_back(list.GetItemText(r, column));
        return out;
    }

    XMLTVWallSchemeParser scheme_;
    std::vector<MatrixTaskWall> walls_;
    Organisation organisation_;
    MatrixTaskPageServices services_;
    std::unique_ptr<CMatrixTaskPage> page_;
    std::vector<Request> sent_;
    int uploads_ = 0;
};

TEST_F(TaskPage, NoHeadOfItsItemListIsCut)
{
    EXPECT_EQ(qel::toolkit::testing::CutHeads(page_->ItemList()), std::vector<std::string>{});
    // Nor cut at the list's edge: every column lies inside the list as the page shows it.
    page_->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_EQ(qel::toolkit::testing::HeadsPastTheEdge(page_->ItemList()), std::vector<std::string>{});
}

// The strongest contrast between a pixel of the area and the dialog's ground.
double StrongestContrast(const QImage& picture, const QRect& area, const QColor& ground)
{
    double best = 1.0;
    for (int y = std::max(0, area.top()); y <= std::min(picture.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(picture.width() - 1, area.right()); ++x)
            best = std::max(best, qel::toolkit::ContrastRatio(picture.pixelColor(x, y), ground));
    return best;
}

// The task editor's item list shows every head inside it, and its name box and "In Time Mode"
// tick box stand out from the dark ground before anything is typed or ticked.
TEST_F(TaskPage, TheEditorsListHeadsNameBoxAndTickBoxAreInSight)
{
    Editor().ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    ASSERT_NE(Editor().ItemList(), nullptr);
    EXPECT_EQ(qel::toolkit::testing::HeadsPastTheEdge(Editor().ItemList()->List()), std::vector<std::string>{});
    QWidget* dialog = Editor().GetWidget();
    const QImage picture = dialog->grab().toImage();
    const QColor ground = qel::ui::ToQColor(qel::toolkit::GetSharedSkin().dialogBkColor);
    QWidget* name = Editor().NameEdit().GetWidget();
    const QRect nameArea(name->mapTo(dialog, QPoint(0, 0)), name->size());
    EXPECT_GE(StrongestContrast(picture, nameArea, ground), 3.0);
    auto* tick = qobject_cast<QCheckBox*>(Editor().GetDlgItem(IDC_MTASK_INTIME)->GetWidget());
    ASSERT_NE(tick, nullptr);
    QStyleOptionButton option;
    option.initFrom(tick);
    const QRect box = tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick);
    EXPECT_GE(StrongestContrast(picture, box.translated(tick->mapTo(dialog, QPoint(0, 0))), ground), 3.0);
}

// The narrow tree beside the wall shows a camera's name whole: a long one scrolls it sideways.
TEST_F(TaskPage, TheEditorsTreeShowsACamerasNameWhole)
{
    CMyTreeCtrl& tree = Editor().DeviceTree();
    HTREEITEM department = tree.GetRootItem();
    ASSERT_NE(department, nullptr);
    HTREEITEM device = tree.InsertItem("Encoder 1-1", department);
    tree.InsertItem("Camera 1-1-1 at the north gate", device);
    tree.Expand(department, TVE_EXPAND);
    tree.Expand(device, TVE_EXPAND);
    Editor().ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    auto* view = qobject_cast<QTreeWidget*>(tree.GetWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->header()->sectionSize(0), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(0));
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
}

// The program makes the page from services it returns by value: the page keeps its own copy.
TEST_F(TaskPage, APageMadeFromTemporaryServicesKeepsItsOwnCopy)
{
    page_.reset();
    page_ = std::make_unique<CMatrixTaskPage>(MatrixTaskPageServices(services_));
    ASSERT_TRUE(page_->Create(IDD_MATRIX_TASK_PAGE, nullptr));
    ASSERT_NE(page_->Editor(), nullptr);
    page_->ReloadTasks();
}

TEST_F(TaskPage, ATaskBuiltByDropsIsSavedUploadedAndListed)
{
    Boxes boxes;
    page_->OnNewTask();
    ASSERT_TRUE(Editor().IsWindowVisible());
    EXPECT_EQ(Editor().WallCombo().GetCount(), 2);
    EXPECT_EQ(Editor().CurrentWall(), 0);
    // Window 1-1 is current: a department dropped on the list at row 0 gives its cameras in tree order.
    EXPECT_EQ(Editor().OnNodeDropped(0, organisation_.campus, 0), 0);
    EXPECT_EQ(Editor().ItemList()->List().GetItemCount(), 6);
    // Screen 2 window 1 (the split is 1 after a reset): a channel dropped on the grid.
    Editor().Model().SetSplit(1, 4);
    Editor().OnScreenWindowSelected(2, 3);
    EXPECT_EQ(Editor().ItemList()->List().GetItemCount(), 0);
    EXPECT_EQ(Editor().WallGroup().GetWindowText(), "Screen 2/SubScreen3");
    Editor().OnNodeDropped(0, organisation_.Channel(2), 5);
    Editor().NameEdit().SetWindowText("  Morning ");
    Editor().OnSave();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(Editor().IsWindowVisible());
    EXPECT_EQ(uploads_, 1);
    EXPECT_TRUE(sent_.empty());  // Save alone sends nothing
    EXPECT_EQ(TreeNames(), std::vector<std::string>{"Morning"});
    TVWallTask* task = scheme_.FindTask("Morning");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->tvWallCfgId, 3);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1-1", "1-1", "1-1", "1-1", "1-1", "1-1", "2-3"}));
    EXPECT_EQ(Column(2).front(), "Lobby");
    EXPECT_EQ(Column(3).back(), "nvr-1-2");
}

TEST_F(TaskPage, SaveAndSendSendsTypeZeroAfterTheSaveAndInTimeModeSendsAtOnce)
{
    Boxes boxes;
    page_->OnNewTask();
    Editor().NameEdit().SetWindowText("Tour");
    Editor().OnNodeDropped(0, organisation_.lobby, 0);
    Editor().OnSaveAndSend();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].type, 0);
    EXPECT_EQ(sent_[0].decoder, "dec3");

    sent_.clear();
    page_->OnModifyTask();
    ASSERT_TRUE(Editor().IsWindowVisible());
    EXPECT_FALSE(Editor().NameEdit().IsWindowEnabled());
    EXPECT_EQ(Editor().ItemList()->List().GetItemCount(), 1);  // 1-1 shows the stored camera
    Editor().OnInTimeMode();
    EXPECT_EQ(Editor().SaveButton().GetWindowText(), "MapToTvWall");
    EXPECT_FALSE(Editor().SaveButton().IsWindowEnabled());
    ASSERT_EQ(sent_.size(), 1u);  // the whole task once
    // A split change, a deletion and Init reach the decoder at once.
    Editor().Model().SetSplit(0, 9);
    Editor().OnScreenSplitChanged(0);
    Editor().ItemList()->SelectRow(0);
    Editor().OnDeleteItem();
    Editor().OnInitButton();
    std::vector<int> types;
    for (const Request& r : sent_)
        types.push_back(r.type);
    EXPECT_EQ(types, (std::vector<int>{0, 3, 2, 2, 3, 2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(sent_[1].value, 9);
    // Cancel in in-time mode neither asks nor returns to the page.
    Editor().OnCancelButton();
    EXPECT_TRUE(boxes.shown.empty());
}

// A new task saved under a name that is taken: the name box is emptied, then the message says so;
// the editor stays open and nothing is stored.
TEST_F(TaskPage, ANewTaskUnderATakenNameEmptiesTheNameBoxThenSaysSo)
{
    scheme_.AddTask("Tour", 4, 3);
    page_->ReloadTasks();
    page_->OnNewTask();
    ASSERT_TRUE(Editor().IsWindowVisible());
    Editor().OnNodeDropped(0, organisation_.lobby, 0);
    Editor().NameEdit().SetWindowText(" Tour ");
    std::vector<std::string> seen;
    qel::toolkit::SetMessageBoxHandler([&](const std::string& text, const std::string&, UINT) {
        seen.push_back(text + " (name box \"" + Editor().NameEdit().GetWindowText() + "\")");
        return IDOK;
    });
    Editor().OnSave();
    qel::toolkit::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"This task has exited! (name box \"\")"});
    EXPECT_EQ(Editor().NameEdit().GetWindowText(), "");
    EXPECT_TRUE(Editor().IsWindowVisible());
    EXPECT_EQ(uploads_, 0);
    EXPECT_EQ(TreeNames(), std::vector<std::string>{"Tour"});
}

TEST_F(TaskPage, CancelAsksOnlyAfterAChange)
{
    Boxes boxes;
    scheme_.AddTask("Tour", 4, 3);
    page_->ReloadTasks();
    page_->OnModifyTask();
    Editor().OnCancelButton();
    EXPECT_TRUE(boxes.shown.empty());
    page_->OnModifyTask();
    Editor().OnNodeDropped(0, organisation_.lobby, 0);
    boxes.answers = {IDNO};
    Editor().OnCancelButton();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"You have changed the mission, do you want to save it?"});
    EXPECT_EQ(uploads_, 0);
}

TEST_F(TaskPage, RowsNumberSubTvsByPositionAndDeletionSelectsTheNeighbour)
{
    Boxes boxes;
    TVWallTask* first = scheme_.AddTask("First", 1, 3);
    TVWallWindow* window = first->GetWindow(0);
    window->SetDecoder("dec3", 0, 4, 0);
    window->CreateSubTvs(4);
    for (const char* id : {"ipc-1", "unknown"})
        window->GetSubTv(0)->AddItem(id, id, 0, 1, 10, -1, 0);
    for (const char* id : {"nvr-1-0", "nvr-1-1", "nvr-1-2"})
        window->GetSubTv(1)->AddItem(id, "nvr-1", 0, 2, 20, 3, 0);
    scheme_.AddTask("Second", 1, 99);  // its wall is gone
    page_->ReloadTasks();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1-1", "1-1", "1-2", "1-2", "1-2"}));
    EXPECT_EQ(Column(2)[1], "");  // unknown camera
    EXPECT_EQ(Column(5)[2], "3");
    EXPECT_EQ(Column(6)[2], "Accessory");

    // Modify of a task whose wall was removed offers to delete it.
    page_->TaskTree().SelectItem(page_->TaskTree().GetNextSiblingItem(page_->TaskTree().GetRootItem()));
    boxes.answers = {IDOK};
    page_->OnModifyTask();
    EXPECT_FALSE(Editor().IsWindowVisible());
    EXPECT_EQ(TreeNames(), std::vector<std::string>{"First"});
    EXPECT_EQ(uploads_, 1);
    boxes.answers = {IDYES};
    page_->OnDeleteTask();
    EXPECT_TRUE(TreeNames().empty());
    EXPECT_EQ(page_->ItemList().GetItemCount(), 0);
    boxes.shown.clear();
    page_->OnModifyTask();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"You must selcet a task item first!"});
}

// With the screen grid: a wall of two screens on decoder "decA" outputs 3 and 5.
TEST_F(TaskPage, DropsOnTheGridsWindowsInTimeModeReachTheDecoderInOrder)
{
    Boxes boxes;
    TVWall wall;
    wall.id = 3;
    wall.width = 200;
    wall.height = 100;
    for (uint32_t i = 0; i < 2; ++i) {
        auto* screen = new TVWallScreen;
        screen->id = i + 1;
        screen->left = static_cast<int32_t>(i) * 100;
        screen->width = 100;
        screen->height = 100;
        std::snprintf(screen->decoder, sizeof(screen->decoder), "decA");
        screen->channelnum = 4 + 2 * static_cast<int32_t>(i);
        std::snprintf(screen->screenname, sizeof(screen->screenname), "S%u", i + 1);
        ASSERT_EQ(wall.AddScreen(screen), 0);
    }
    for (int c = 0; c < 4; ++c)
        organisation_.recorder->rights.insert({RIGHT_LIVE_VIEW, c});
    services_.withWall = [&](int32_t id, const std::function<void(const TVWall*)>& visit) {
        visit(id == 3 ? &wall : nullptr);
    };
    // The page keeps a copy of its services: made again with the wall.
    page_ = std::make_unique<CMatrixTaskPage>(services_);
    ASSERT_TRUE(page_->Create(IDD_MATRIX_TASK_PAGE, nullptr));
    Editor().ReloadDeviceTree();
    page_->OnNewTask();
    ASSERT_EQ(Editor().Grid().ScreenCount(), 2);
    EXPECT_EQ(Editor().Model().ScreenCount(), 2);
    EXPECT_EQ(Editor().Model().ScreenRecords().at(1).channel, 5);
    Editor().OnInTimeMode();
    sent_.clear();
    HTREEITEM cam0 = Editor().DeviceTree().FindChannelItem("nvr-1-0");
    HTREEITEM cam1 = Editor().DeviceTree().FindChannelItem("nvr-1-1");
    ASSERT_NE(cam0, nullptr);
    // The main window asks the grid for the window under the drop point, then drops there.
    ASSERT_NE(Editor().Grid().ScreenControl(1), nullptr);
    RECT r{};
    Editor().Grid().ScreenControl(1)->GetWindowRect(&r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const std::string key = Editor().Grid().HitTestWindow(centre);
    ASSERT_EQ(key, "2-1");
    Editor().DropOnScreenWindow(key, cam0);
    Editor().DropOnScreenWindow(key, cam1);
    EXPECT_EQ(Editor().ItemList()->List().GetItemCount(), 2);
    std::vector<std::string> got;
    for (const Request& r : sent_)
        got.push_back(std::to_string(r.type) + ":" + std::to_string(r.tvIndex) + ":" + std::to_string(r.value));
    EXPECT_EQ(got, (std::vector<std::string>{"2:5:-1", "3:5:1", "1:1:0", "1:1:0"}));
    // The grid's split command: the split reaches the decoder on the screen's output.
    sent_.clear();
    Editor().Grid().OnSplitCommand(ID_TVWALL_SPLIT_4);
    Editor().Grid().ApplyPendingSplit();
    ASSERT_FALSE(sent_.empty());
    EXPECT_EQ(sent_.back().type, 3);
    EXPECT_EQ(sent_.back().tvIndex, 5);
    EXPECT_EQ(sent_.back().value, 4);
    EXPECT_EQ(Editor().Model().ScreenRecords().at(1).split, 4);
}

}  // namespace
