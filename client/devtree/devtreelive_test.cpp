// The device tree panel beside the live grid, end to end against the simulated platform: a camera
// double-clicked in the tree and a camera dropped on a video window are requested (1009) and their
// decoded pictures show in the right windows; the tree marks the cameras being viewed.
#include <gtest/gtest.h>

#include "client/devtree/devictreedlg.h"
#include "client/video/livegridfixture.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"

namespace {

using qel::client::testing::LiveGridFixture;

// Stands in for the main window's handling of a drop from the tree: the video window under the
// point is selected and the item opened there.
class DropHost : public CWnd {
public:
    // Both drop messages end here with 0. All other messages, and drops that arrive before onDrop
    // is set, go on to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if ((message == WM_TREE_DROP_VIDEO || message == WM_TREE_DROP_VIDEO2) && onDrop) {
            // wParam carries the tree item and lParam the screen point, packed as two 16-bit
            // halves. The macros sign-extend them, so a point left of or above the primary screen
            // keeps its negative coordinates.
            onDrop(reinterpret_cast<HTREEITEM>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                   message == WM_TREE_DROP_VIDEO ? kTreeKindOrganization : kTreeKindResult);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::function<void(HTREEITEM item, POINT screen, int kind)> onDrop;
};

class DeviceTreeLiveTest : public LiveGridFixture {
protected:
    // The ASSERT lines return from this helper only. A failure here marks the test as failed, but
    // the test body still runs on.
    void MakePanel()
    {
        // The grid takes x 0 to 720 and the panel 720 to 960, so the two do not overlap and a drop
        // point inside the grid belongs to a video window.
        grid_->MoveWindow(RECT{0, 0, 720, 720});
        CDevicTreeDlg::Services s;
        s.monitor = &handler_;
        // The services ask the grid when they are called, so a window selected after the panel was
        // made still counts.
        s.selectedWindow = [this] { return grid_->Control().GetSelectedWindow(); };
        s.lastWindow = [this] { return grid_->GetLastVisibleWindow(); };
        s.showWindowText = [this](int window, const std::string& text) {
            grid_->Control().SetWindowText(window, text);
        };
        // Texts are collected instead of shown: no modal box can halt the run, and tests can check
        // both the wording and that nothing was said.
        s.messageBox = [this](const std::string& text, const std::string&) { boxes_.push_back(text); };
        s.chooseStreamType = [](const std::string&, bool, int) { return 1; };
        s.translate = [](const std::string& text) { return text; };
        s.channelLiveState = [this](const std::string& id) { return store_->GetChannelLiveState(id.c_str()); };
        s.findWindowByHandle = [this](int32_t handle) {
            int window = -1, sub = -1;
            // The grid reports success as 0 and fills window. Any other result becomes -1,
            // whatever window holds by then.
            return grid_->FindWindowByHandle(handle, &window, &sub) == 0 ? window : -1;
        };
        panel_ = std::make_unique<CDevicTreeDlg>(&parent_, s);
        panel_->SetDataStore(store_);
        ASSERT_TRUE(panel_->Create(&parent_, RECT{720, 0, 960, 720}));
        // The hook has to be set before a camera is opened, because the tree's viewing marks
        // change with the answers that come through it.
        alsoDispatch_ = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.kind == LK_NOTIFY)
                panel_->OnLogicNotify(report);
            else
                panel_->OnLogicAnswer(request, report);
        };
        ASSERT_TRUE(dropHost_.Create("Main", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        dropHost_.onDrop = [this](HTREEITEM item, POINT screen, int kind) {
            const int window = grid_->SelectWindowAtPoint(screen);
            // A point outside the video windows gives -1, and the drop then opens nothing.
            if (window != -1)
                panel_->OpenFromTree(item, window, kind, 0);
        };
        // The main window is set for the class, not for one tree, so it would outlast this test if
        // TearDown did not reset it.
        CMyTreeCtrl::SetMainWindow(&dropHost_);
    }

    // The main window and the hook are cleared first, because both lead to members of this test.
    // After that no drop or report can reach the drop host or the panel while they are taken down.
    void TearDown() override
    {
        CMyTreeCtrl::SetMainWindow(nullptr);
        alsoDispatch_ = nullptr;
        LiveGridFixture::TearDown();
        panel_.reset();
    }

    HTREEITEM Item(const std::string& camera) { return panel_->OrganizationTree().FindChannelItem(camera); }

    // The result is in screen coordinates, as GetWindowRect gives them, which is what the drop
    // handler passes to SelectWindowAtPoint.
    POINT CentreOf(int window)
    {
        RECT r{};
        grid_->ControlWindow()->VideoWindow(window)->GetWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    std::unique_ptr<CDevicTreeDlg> panel_;
    DropHost dropHost_;
    std::vector<std::string> boxes_;
};

// Follows two cameras by two routes, a double click and a drop, from the request to the decoded
// picture and the tree mark, then closes one again. Camera 0 and window 0 stay unused as a control
// for both.
TEST_F(DeviceTreeLiveTest, DoubleClickAndDropOpenCamerasInTheRightWindows)
{
    StartPlatform(2, 2);
    LogIn();
    MakePanel();
    // Indices 1 and 2 are opened and index 0 must stay unviewed, hence three cameras.
    ASSERT_GE(cameras_.size(), 3u);
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    for (const std::string& camera : cameras_)
        ASSERT_NE(Item(camera), nullptr) << camera;

    // Double click with window 1 selected.
    grid_->Control().SelectWindow(1);
    HTREEITEM first = Item(cameras_[1]);
    tree.ExpandToItem(first);
    tree.SelectItem(first);
    NMTREEVIEW nm;
    nm.hdr.code = NM_DBLCLK;
    nm.hdr.idFrom = IDC_DEVTREE_ORGANIZATION;
    nm.itemNew.hItem = first;
    // SendMessage returns only after the panel has handled the double click, so the request count
    // can be checked at once without pumping.
    panel_->SendMessage(WM_NOTIFY, IDC_DEVTREE_ORGANIZATION, reinterpret_cast<LPARAM>(&nm));
    ASSERT_EQ(client_->Sent(LOT_Live_Open), 1);
    EXPECT_EQ(records_.GetWindowInfo(1)->cameraId, cameras_[1]);

    // Dragged from the tree and dropped on window 2.
    HTREEITEM second = Item(cameras_[2]);
    tree.ExpandToItem(second);
    ASSERT_TRUE(tree.BeginDrag(second));
    tree.EndDrag(CentreOf(2));
    // The count is a total: the double click's request is the first, the drop's the second.
    ASSERT_TRUE(PumpUntil([&] { return client_->Sent(LOT_Live_Open) >= 2; }));
    EXPECT_EQ(records_.GetWindowInfo(2)->cameraId, cameras_[2]);

    ASSERT_TRUE(PumpUntil([&] { return Playing(1) && Playing(2); }));
    // Each picture is compared with both camera names and must be nearer to its own. Swapped
    // windows would fail both lines, and no fixed threshold is needed.
    EXPECT_LT(NameDistance(1, cameras_[1]), NameDistance(1, cameras_[2]));
    EXPECT_LT(NameDistance(2, cameras_[2]), NameDistance(2, cameras_[1]));
    // Window 0 was never a target, so a single picture published there means that a stream went to
    // the wrong window.
    EXPECT_EQ(SurfaceOf(0)->publishedCount(), 0u);
    EXPECT_TRUE(boxes_.empty());

    // The tree marks both cameras as viewed (column 1 of their kind's row).
    ASSERT_TRUE(PumpUntil([&] {
        return tree.GetItemImage(first) == TreeImages::Index(3, 1) &&
               tree.GetItemImage(second) == TreeImages::Index(3, 1);
    }));
    // The camera that was not opened must lack the mark, otherwise the check above would also pass
    // if the tree marked everything.
    EXPECT_NE(tree.GetItemImage(Item(cameras_[0])), TreeImages::Index(3, 1));
    tree.SelectItem(first);
    Save("devtree-live");

    // Closing window 1: the answer takes the viewing mark away.
    handler_.CloseVideo(1);
    ASSERT_TRUE(PumpUntil([&] { return tree.GetItemImage(first) != TreeImages::Index(3, 1); }));
}

// Passes window -1 straight to OpenFromTree. The call must return -1, show exactly one text and
// send no live request.
TEST_F(DeviceTreeLiveTest, WithoutASelectedWindowADoubleClickAsksForOne)
{
    StartPlatform(1, 1);
    LogIn();
    MakePanel();
    ASSERT_FALSE(cameras_.empty());
    HTREEITEM item = Item(cameras_[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(panel_->OpenFromTree(item, -1, kTreeKindOrganization, 0), -1);
    ASSERT_EQ(boxes_.size(), 1u);
    // The translate service returns its input, so the untranslated text can be compared.
    EXPECT_EQ(boxes_[0], "Please select a window!");
    EXPECT_EQ(client_->Sent(LOT_Live_Open), 0);
}

}  // namespace
