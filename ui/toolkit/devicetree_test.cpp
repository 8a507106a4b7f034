// The device tree built from a fixture organisation: which items each flag set lists, their
// images and states, colours and bold from the sink, the id maps and hiding empty departments.
#include "ui/toolkit/devicetree.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "ui/toolkit/testorganization.h"

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureView;

namespace {

// Root
//   Campus (department)
//     North gate (department): nvr-1 (NVR, 3 channels, rights on 0 and 2, one alarm input),
//                              ipc-1 (IPC, one channel), mcd-1 (MCD)
//     Empty wing (department, no devices)
struct Fixture {
    // Owns every node the fixture makes. The other links between nodes are raw pointers into this
    // vector's allocations, and because each node sits behind its own unique_ptr, push_back may
    // move the vector's storage without moving a node.
    std::vector<std::unique_ptr<FixtureNode>> nodes;
    FixtureView view;
    // Appends a node and returns a raw pointer that stays valid as long as the fixture. Tests may
    // call it after the constructor too, as the matrix and decoder test does, so that their extra
    // nodes also outlive the tree.
    FixtureNode* Make(int type, const std::string& title, const std::string& id)
    {
        nodes.push_back(std::make_unique<FixtureNode>());
        FixtureNode* n = nodes.back().get();
        n->type = type;
        n->title = title;
        n->id = id;
        return n;
    }
    // Kept apart from the other devices because several tests change the recorder's rights, online
    // state or tooltip fields after construction. They do that before the insertion that is to see
    // the change.
    FixtureNode* nvr = nullptr;
    Fixture()
    {
        FixtureNode* root = Make(0, "Root", "0");
        FixtureNode* campus = Make(1, "Campus", "d1");
        FixtureNode* gate = Make(1, "North gate", "d2");
        FixtureNode* wing = Make(1, "Empty wing", "d3");
        root->departments = {campus};
        campus->departments = {gate, wing};
        nvr = Make(2, "Recorder", "nvr-1");
        nvr->typeText = "NVR";
        nvr->ip = "10.0.0.5";
        // Gives numbers 0, 1 and 2 under the titles Cam 1, Cam 2 and Cam 3 and the ids ch-0, ch-1
        // and ch-2, so a title runs one ahead of its number. Only the last channel gets kind 2,
        // which lets the image checks tell two camera rows apart.
        for (int i = 0; i < 3; ++i) {
            FixtureNode* c = Make(3, "Cam " + std::to_string(i + 1), "ch-" + std::to_string(i));
            c->number = i;
            c->kind = i == 2 ? 2 : 0;
            c->device = nvr;
            nvr->channels.push_back(c);
        }
        FixtureNode* alarm = Make(4, "Door contact", "ai-0");
        alarm->device = nvr;
        nvr->alarmIns = {alarm};
        // Each pair is a right code and the channel number it is granted on. Number 1 appears in
        // no pair, so Cam 2 has to be absent from channel lists, while Cam 1 comes in through live
        // view and Cam 3 through playback.
        nvr->rights = {{RIGHT_LIVE_VIEW, 0}, {RIGHT_PLAYBACK, 2}, {RIGHT_ALARM, 0}};
        FixtureNode* ipc = Make(2, "Lobby", "ipc-1");
        ipc->typeText = "IPC";
        FixtureNode* ipcChannel = Make(3, "Lobby cam", "ipc-1-0");
        ipcChannel->device = ipc;
        ipc->channels = {ipcChannel};
        ipc->rights = {{RIGHT_LIVE_VIEW, 0}};
        FixtureNode* mcd = Make(2, "Matrix controller", "mcd-1");
        mcd->typeText = "MCD";
        mcd->rights = {{RIGHT_LIVE_VIEW, 0}};
        gate->devices = {nvr, ipc, mcd};
        view.root = root;
    }
};

// A bare parent window for the tree, never shown. Tests declare the fixture first, then the host,
// then the tree, so destruction runs the other way and the tree goes before the window and the
// nodes it points to.
class Host : public CWnd {
public:
    Host() { Create("QelTest", "", WS_POPUP, RECT{0, 0, 300, 400}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
};

// Flattens the tree into one string per item, parents before their children and two more spaces
// per level, so a whole structure can be compared with one vector. A device under North gate under
// Campus gets four spaces. Collapsed items are included, since the walk follows child and sibling
// links and not what is visible.
std::vector<std::string> Texts(CMyTreeCtrl& tree, HTREEITEM parent, const std::string& indent = "")
{
    std::vector<std::string> out;
    // A null parent stands for the top level. The recursive call below passes an existing item, so
    // the root branch is taken only by the outermost call.
    for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) {
        out.push_back(indent + tree.GetItemText(i));
        for (const std::string& s : Texts(tree, i, indent + "  "))
            out.push_back(s);
    }
    return out;
}

// Colours devices and declines every other node by returning 0, which leaves color untouched. One
// load therefore yields items with a colour entry and items without one to compare.
struct ColourSink : CMyTreeCtrl::ISink {
    int ItemImage(IOrganizationView::Node, CMyTreeCtrl*, int) override { return -1; }
    int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl*, int) override
    {
        if (FixtureView::N(node)->type != IOrganizationView::kDevice)
            return 0;
        *color = RGB(0, 200, 0);
        return 1;
    }
};

}  // namespace

// Loads departments, devices and channels with both switches off. The Root node gets no item of
// its own, the IPC stands alone without its channel below it, and the empty department stays in
// the list.
TEST(DeviceTree, ChannelListShowsGrantedChannelsAndSingleIpcItems)
{
    Fixture f;
    Host host;
    CMyTreeCtrl tree(&f.view);
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40));
    EXPECT_EQ(tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false), 1);
    EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Campus", "  North gate", "    Recorder", "      Cam 1",
                                                              "      Cam 3", "    Lobby", "  Empty wing"}));
    // Images: departments by depth, devices online, cameras by kind.
    HTREEITEM campus = tree.GetRootItem();
    HTREEITEM gate = tree.GetChildItem(campus);
    // Index takes an image row and a column. For departments the column is the depth, 0 for Campus
    // and 1 for North gate; for the two devices here it is 1.
    EXPECT_EQ(tree.GetItemImage(campus), TreeImages::Index(0, 0));
    EXPECT_EQ(tree.GetItemImage(gate), TreeImages::Index(0, 1));
    HTREEITEM recorder = tree.FindDeviceItem("nvr-1");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(tree.GetItemImage(recorder), TreeImages::Index(1, 1));
    EXPECT_EQ(tree.GetItemImage(tree.FindDeviceItem("ipc-1")), TreeImages::Index(2, 1));
    // The camera row is 3 plus the channel's kind: ch-0 has kind 0 and gives row 3, ch-2 has kind
    // 2 and gives row 5. Column 0 is the one for a channel that is not offline.
    EXPECT_EQ(tree.GetItemImage(tree.FindChannelItem("ch-0")), TreeImages::Index(3, 0));
    EXPECT_EQ(tree.GetItemImage(tree.FindChannelItem("ch-2")), TreeImages::Index(5, 0));
    EXPECT_EQ(tree.FindChannelItem("ch-1"), nullptr) << "no right for channel 2";
    EXPECT_EQ(tree.FindDeviceItem("mcd-1"), nullptr) << "an MCD is not listed with channels";
    EXPECT_EQ(tree.FindDeviceItem("absent"), nullptr);
    // The item data is the address of the node itself, not a copy or an id, so the nodes have to
    // outlive the items that refer to them.
    EXPECT_EQ(reinterpret_cast<const FixtureNode*>(tree.GetItemData(recorder)), f.nvr);
}

// Runs the same load with both switches on, which shows two effects at once: Empty wing is
// dropped, and devices are labelled with their address in place of their title.
TEST(DeviceTree, HideEmptyDropsDepartmentsWithoutListedDevices)
{
    Fixture f;
    Host host;
    CMyTreeCtrl tree(&f.view);
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40);
    tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, true, true);
    // The recorder shows the ip the fixture gave it. The last entry is the Lobby camera: its ip
    // was never set, so its label is empty and only the four spaces that Texts adds at that depth
    // remain.
    EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Campus", "  North gate", "    10.0.0.5", "      Cam 1",
                                                              "      Cam 3", "    "}));
}

// Without the department flag the devices move up to the top level, and without the channel flag
// the MCD is listed beside the others. Adding alarm inputs narrows the list to the recorder, the
// one fixture device that has such an input.
TEST(DeviceTree, PlainDeviceListsAndAlarmListsShowTheMcd)
{
    Fixture f;
    Host host;
    CMyTreeCtrl tree(&f.view);
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40);
    tree.LoadTree(kTreeDevices, false, false);
    EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Recorder", "Lobby", "Matrix controller"}));
    // A second LoadTree replaces the items of the first, so the expected list holds nothing of the
    // three devices shown before.
    tree.LoadTree(kTreeDevices | kTreeAlarmInputs, false, false);
    EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"Recorder", "  Door contact"}));
    EXPECT_EQ(tree.GetItemImage(tree.GetChildItem(tree.GetRootItem())), TreeImages::Index(8, 0));
}

TEST(DeviceTree, SinkColoursMakeDevicesBoldExceptInAlarmOutputLists)
{
    Fixture f;
    Host host;
    ColourSink sink;
    CMyTreeCtrl tree(&f.view);
    // The sink is set before LoadTree, so that it is there to be asked while the items are made.
    tree.m_sink = &sink;
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40);
    tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
    HTREEITEM recorder = tree.FindDeviceItem("nvr-1");
    // GetItemColor answers as an int in which -1 means that the item has no colour entry. A value
    // made by RGB cannot be negative, so the two cannot be confused.
    EXPECT_EQ(tree.GetItemColor(recorder), static_cast<int>(RGB(0, 200, 0)));
    EXPECT_TRUE(tree.IsItemBold(recorder));
    EXPECT_EQ(tree.GetItemColor(tree.FindChannelItem("ch-0")), -1);
    EXPECT_FALSE(tree.IsItemBold(tree.FindChannelItem("ch-0")));

    tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels | kTreeAlarmOutputs, false, false);
    // The reload rebuilds the items, so the handle has to be looked up again before it is used.
    // The sink is still the same one; only the added alarm output flag takes the colour and the
    // bold font away.
    recorder = tree.FindDeviceItem("nvr-1");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(tree.GetItemColor(recorder), -1);
    EXPECT_FALSE(tree.IsItemBold(recorder));
}

TEST(DeviceTree, OfflineChannelsTakeTheOfflineColumnExceptKindOne)
{
    Fixture f;
    Host host;
    CMyTreeCtrl tree(&f.view);
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40);
    // The nodes come from Make as non-const objects, so casting constness away in order to change
    // them is well defined.
    auto* nvr = const_cast<FixtureNode*>(f.nvr);
    nvr->online = false;
    // Inserts one channel directly at the top level without LoadTree, which isolates the choice of
    // the offline image. Kind 0 gives row 3 as before, but now column 2.
    tree.InsertChannel(nvr->channels[0], TVI_ROOT, true);
    EXPECT_EQ(tree.GetItemImage(tree.FindChannelItem("ch-0")), TreeImages::Index(3, 2));
    const_cast<FixtureNode*>(nvr->channels[0])->kind = 1;
    // The node is inserted a second time under a new id, so that the lookup below finds the second
    // item and not the one already stored as ch-0. Kind 1 gives row 4 and stays in column 0, since
    // the image table has no offline icon for that row.
    const_cast<FixtureNode*>(nvr->channels[0])->id = "ch-0b";
    tree.InsertChannel(nvr->channels[0], TVI_ROOT, true);
    EXPECT_EQ(tree.GetItemImage(tree.FindChannelItem("ch-0b")), TreeImages::Index(4, 0));
    EXPECT_FALSE(tree.m_offline) << "the state is restored after the insertion";
    tree.Clear();
    // Clear has to empty the id map along with the items. A leftover entry would make the lookup
    // return a handle to an item that is gone.
    EXPECT_EQ(tree.FindChannelItem("ch-0"), nullptr);
    EXPECT_EQ(tree.GetCount(), 0u);
}

// Index returns 0 for a cell without an icon, but 0 is also the real index of cell (0, 0). A
// result of 0 alone therefore does not tell a missing icon from the first department image.
TEST(DeviceTree, TheImageTableHoldsOneIconPerNamedCell)
{
    EXPECT_EQ(TreeImages::Index(0, 0), 0);
    EXPECT_GT(TreeImages::Index(1, 1), TreeImages::Index(1, 0));
    EXPECT_EQ(TreeImages::Index(4, 2), 0) << "no icon for an offline kind-1 camera";
    EXPECT_EQ(TreeImages::Index(19, 0), 0);
    EXPECT_FALSE(TreeImages::Icon(TreeImages::Index(2, 2)).isNull());
    EXPECT_EQ(TreeImages::Count(), 48);
}

namespace {

// A window with a list, a combo box, an edit and a plain window beside the tree; it keeps what
// the drops send it.
class DropHost : public CWnd {
public:
    // The tree goes at the left, up to x = 300, and the drop targets start at x = 320, so a point
    // in a target is outside the tree. The window sits at (100, 100) on the screen, which makes
    // client and screen coordinates differ. The list holds a single row, so that a drop on it and
    // one below it give different positions.
    DropHost()
    {
        Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{100, 100, 800, 500}, nullptr, 0);
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{320, 10, 600, 150}, this, 11);
        list.InsertColumn(0, "Channel", LVCFMT_LEFT, 200);
        list.InsertItem(0, "first");
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{320, 170, 600, 194}, this, 12);
        edit.Create(WS_CHILD | WS_VISIBLE, RECT{320, 210, 600, 232}, this, 13);
        video.Create("QelVideo", "", WS_CHILD | WS_VISIBLE, RECT{320, 250, 600, 390}, this, 14);
    }
    // Destroys the window while the child controls and got still exist, because the members are
    // destroyed only after this body has run.
    ~DropHost() override { DestroyWindow(); }
    // Records the four drop messages in order of arrival and still passes them, like all others,
    // to the base class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TREE_DROP_LIST || message == WM_TREE_DROP_COMBO || message == WM_TREE_DROP_EDIT ||
            message == WM_TREE_DROP_VIDEO2)
            got.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // BeginDrag, MoveDrag and EndDrag take screen coordinates, while the tests think in positions
    // inside one control. This converts between the two.
    POINT ScreenPointIn(CWnd& wnd, int x, int y)
    {
        POINT p{x, y};
        wnd.ClientToScreen(&p);
        return p;
    }
    struct Got {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Got> got;
    CListCtrl list;
    CComboBox combo;
    CEdit edit;
    CWnd video;
};

}  // namespace

TEST(DeviceTree, DropsOutsideTheTreeGoToListsCombosEditsAndTheVideoControl)
{
    Fixture f;
    DropHost host;
    CMyTreeCtrl tree(&f.view);
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40);
    tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
    HTREEITEM channel = tree.FindChannelItem("ch-0");
    HTREEITEM recorder = tree.FindDeviceItem("nvr-1");
    // BeginDrag refuses and starts nothing while m_dragEnabled is not set, so the drag below
    // begins from a fresh state.
    EXPECT_FALSE(tree.BeginDrag(channel)) << "drag is off until the host enables it";
    tree.m_dragEnabled = 1;
    tree.m_dragKind = 2;
    // A static setting that outlives this tree, so it is set back to null at the end, before host
    // goes out of scope. The list drop in the drag image test arrives without it.
    CMyTreeCtrl::SetMainWindow(&host);
    const auto* channelNode = reinterpret_cast<const FixtureNode*>(tree.GetItemData(channel));

    ASSERT_TRUE(tree.BeginDrag(channel));
    tree.EndDrag(host.ScreenPointIn(host.list, 50, 100));  // below the only row
    ASSERT_EQ(host.got.size(), 1u);
    EXPECT_EQ(host.got[0].message, WM_TREE_DROP_LIST);
    EXPECT_EQ(reinterpret_cast<const FixtureNode*>(host.got[0].wParam), channelNode);
    // A drop on a list carries the row as its position. Below the last row it is the item count,
    // here 1, which is the index a new row at the end would get.
    EXPECT_EQ(host.got[0].lParam, 1) << "no row: the item count";

    tree.BeginDrag(channel);
    tree.EndDrag(host.ScreenPointIn(host.combo, 20, 10));
    ASSERT_EQ(host.got.size(), 2u);
    EXPECT_EQ(host.got[1].message, WM_TREE_DROP_COMBO);
    tree.BeginDrag(recorder);
    tree.EndDrag(host.ScreenPointIn(host.combo, 20, 10));
    // The release over the combo box still ends the drag but sends nothing, so the count stays at
    // the two messages received before.
    EXPECT_EQ(host.got.size(), 2u) << "a recorder is not dropped on a combo box";

    tree.BeginDrag(channel);
    tree.EndDrag(host.ScreenPointIn(host.edit, 20, 10));
    ASSERT_EQ(host.got.size(), 3u);
    EXPECT_EQ(host.got[2].message, WM_TREE_DROP_EDIT);

    tree.BeginDrag(channel);
    POINT onVideo = host.ScreenPointIn(host.video, 30, 40);
    tree.EndDrag(onVideo);
    // Lets the message loop run before the check, so that a message that was posted and not sent
    // has reached WindowProc.
    qel::ui::ProcessPendingMessages(20);
    ASSERT_EQ(host.got.size(), 4u);
    EXPECT_EQ(host.got[3].message, WM_TREE_DROP_VIDEO2);
    // Unlike the list drop, whose wParam is the node, this message carries the tree item's handle.
    // Its lParam packs the release point in screen coordinates, 16 bits for each axis.
    EXPECT_EQ(host.got[3].wParam, reinterpret_cast<WPARAM>(channel));
    EXPECT_EQ(host.got[3].lParam, MAKELPARAM(onVideo.x, onVideo.y));
    CMyTreeCtrl::SetMainWindow(nullptr);
    EXPECT_FALSE(tree.IsDragging());
}

TEST(DeviceTree, ADragShowsItsImageAndHighlightsTheTreeItemOrTheListRowUnderThePointer)
{
    Fixture f;
    DropHost host;
    CMyTreeCtrl tree(&f.view);
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 380}, &host, 40);
    tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
    tree.m_dragEnabled = 1;
    HTREEITEM channel = tree.FindChannelItem("ch-0");
    HTREEITEM recorder = tree.FindDeviceItem("nvr-1");
    tree.ExpandToItem(channel);
    ASSERT_TRUE(tree.BeginDrag(channel, host.ScreenPointIn(tree, 40, 40)));
    // The refused second call must leave the first drag as it was, so the image checked next still
    // belongs to the channel.
    EXPECT_FALSE(tree.BeginDrag(recorder)) << "one drag at a time";
    ASSERT_NE(tree.DragImage(), nullptr);
    EXPECT_TRUE(tree.DragImage()->isVisible());
    EXPECT_FALSE(tree.DragImage()->isActiveWindow());
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    tree.DragImage()->grab().save(QString(QEL_SCREENSHOT_DIR) + "/toolkit-tree-drag-image.png");

    // Over another item inside the tree: the image follows, the item is drop-highlighted.
    RECT itemRect;
    ASSERT_TRUE(tree.GetItemRect(recorder, &itemRect, TRUE));
    // Takes the vertical middle of the recorder's row. GetItemRect answers in the tree's client
    // coordinates, so the point is converted before it goes to MoveDrag.
    POINT overRecorder = host.ScreenPointIn(tree, 40, (itemRect.top + itemRect.bottom) / 2);
    ASSERT_GE(overRecorder.y - host.ScreenPointIn(tree, 0, 0).y, 20) << "the item lies clear of the edge";
    tree.MoveDrag(overRecorder);
    EXPECT_EQ(tree.DragImage()->pos(), QPoint(overRecorder.x + 1, overRecorder.y + 1)) << "just past the pointer's tip";
    EXPECT_EQ(tree.GetDropHighlightItem(), recorder);
    // -1 stands for no list row. The tree item and the list row are never highlighted together in
    // this sequence: each move clears the one before it.
    EXPECT_EQ(tree.GetDropListRow(), -1);

    // Over the list's row: the tree item loses the highlight and the row gets it.
    RECT rowRect;
    ASSERT_TRUE(host.list.GetItemRect(0, &rowRect));
    POINT overRow = host.ScreenPointIn(host.list, 30, (rowRect.top + rowRect.bottom) / 2);
    tree.MoveDrag(overRow);
    EXPECT_EQ(tree.GetDropHighlightItem(), nullptr);
    EXPECT_EQ(tree.GetDropList(), &host.list);
    EXPECT_EQ(tree.GetDropListRow(), 0);
    auto* listView = qobject_cast<QTreeWidget*>(host.list.GetWidget());
    // The highlight is a background brush set on the row itself, so taking it down means putting
    // back the default brush, which is what the checks against QBrush() look for.
    EXPECT_EQ(listView->topLevelItem(0)->background(0), listView->palette().brush(QPalette::Highlight));
    // Below the row: no row is highlighted any more.
    tree.MoveDrag(host.ScreenPointIn(host.list, 30, 120));
    EXPECT_EQ(tree.GetDropListRow(), -1);
    EXPECT_EQ(listView->topLevelItem(0)->background(0), QBrush());

    // The release takes the image and every highlight down.
    tree.MoveDrag(overRow);
    // The move back onto the row just before gives the release a highlight to remove. Without it
    // the row checks that follow would hold even if EndDrag removed nothing.
    tree.EndDrag(overRow);
    EXPECT_EQ(tree.DragImage(), nullptr);
    EXPECT_EQ(tree.GetDropListRow(), -1);
    EXPECT_EQ(listView->topLevelItem(0)->background(0), QBrush());
    ASSERT_EQ(host.got.size(), 1u);
    EXPECT_EQ(host.got[0].lParam, 0) << "dropped on row 0";

    // Clearing the tree ends a drag in progress the same way.
    ASSERT_TRUE(tree.BeginDrag(channel));
    // Highlights the recorder first, so that Clear has a drop highlight as well as an image to
    // take down.
    tree.MoveDrag(overRecorder);
    tree.Clear();
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(tree.DragImage(), nullptr);
    EXPECT_EQ(tree.GetDropHighlightItem(), nullptr);
}

TEST(DeviceTree, ExpandingScrollingAndClearingTakeTheDeviceTooltipDown)
{
    Fixture f;
    DropHost host;
    CMyTreeCtrl tree(&f.view);
    // The tree is only 60 pixels high, less than its rows need, so that there is something to
    // scroll later on.
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 60}, &host, 40);
    tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
    HTREEITEM recorder = tree.FindDeviceItem("nvr-1");
    // Passes the recorder's parent and not the recorder itself, so that opening the recorder is
    // left to the Expand call below, whose effect on the tooltip is checked.
    tree.ExpandToItem(tree.GetParentItem(recorder));
    RECT itemRect;
    ASSERT_TRUE(tree.GetItemRect(recorder, &itemRect, TRUE));
    // Moves the mouse over the recorder to raise its tooltip. Each action below takes the tooltip
    // down, so it is raised again and asserted before the next one; otherwise the next check would
    // pass without showing anything.
    auto hover = [&] {
        tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(itemRect.left + 5, (itemRect.top + itemRect.bottom) / 2));
    };
    hover();
    ASSERT_FALSE(tree.GetWidget()->toolTip().isEmpty());
    tree.Expand(recorder, TVE_EXPAND);
    EXPECT_TRUE(tree.GetWidget()->toolTip().isEmpty()) << "expanding";
    hover();
    ASSERT_FALSE(tree.GetWidget()->toolTip().isEmpty());
    auto* view = qobject_cast<QTreeWidget*>(tree.GetWidget());
    // With a maximum of 0 the bar could not leave its position, and setValue(1) would scroll
    // nothing.
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
    view->verticalScrollBar()->setValue(1);
    EXPECT_TRUE(tree.GetWidget()->toolTip().isEmpty()) << "scrolling";
    // itemRect was measured with the bar at 0, so the tree is scrolled back before the next hover
    // uses it.
    view->verticalScrollBar()->setValue(0);
    hover();
    ASSERT_FALSE(tree.GetWidget()->toolTip().isEmpty());
    tree.Clear();
    EXPECT_TRUE(tree.GetWidget()->toolTip().isEmpty()) << "clearing";
}

// A channel is listed when the device grants its number live view (9001), playback (9002) or right
// 9003; the PTZ right (9004) alone, or a right on another number, does not list it.
TEST(DeviceTree, ChannelsListedByTheLiveViewPlaybackAnd9003Rights)
{
    // One right on one channel number, and whether ch-1, whose number is 1, is expected in the
    // list.
    struct Case {
        RightCode right;
        int number;
        bool listed;
    };
    const Case cases[] = {
        {RIGHT_LIVE_VIEW, 1, true}, {RIGHT_PLAYBACK, 1, true}, {RIGHT_9003, 1, true},
        {RIGHT_PTZ, 1, false},      {RIGHT_9003, 0, false},    {RIGHT_ALARM, 1, false},
    };
    for (const Case& c : cases) {
        // Each case builds its own fixture and tree, so no right or item carries over from the
        // case before.
        Fixture f;
        Host host;
        CMyTreeCtrl tree(&f.view);
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40));
        // Replaces all the rights of the fixture, not just adds one, so that the case's right
        // alone decides. It has to happen before LoadTree reads them.
        f.nvr->rights = {{static_cast<int>(c.right), c.number}};
        tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
        EXPECT_EQ(tree.FindChannelItem("ch-1") != nullptr, c.listed) << "right " << c.right << " on " << c.number;
    }
}

TEST(DeviceTree, MatricesDecodersAndDeviceTooltips)
{
    Fixture f;
    Host host;
    CMyTreeCtrl tree(&f.view);
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 400}, &host, 40);
    FixtureNode* matrix = f.Make(IOrganizationView::kMatrix, "Video matrix", "mx-1");
    FixtureNode* input = f.Make(IOrganizationView::kChannel, "Input 1", "mx-1-0");
    input->device = matrix;
    matrix->channels = {input};
    matrix->rights = {{RIGHT_9003, 0}};
    // Hangs the matrix on Campus, the first department below the root, before the tree is loaded.
    // The matrix is then found by FindDeviceItem and takes the same image cell as the recorder.
    const_cast<FixtureNode*>(f.view.N(f.view.root)->departments[0])->matrices.push_back(matrix);
    tree.LoadTree(kTreeDepartments | kTreeMatrices, false, false);
    HTREEITEM m = tree.FindDeviceItem("mx-1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(tree.GetItemImage(m), TreeImages::Index(1, 1));
    EXPECT_EQ(tree.GetItemImage(tree.FindChannelItem("mx-1-0")), TreeImages::Index(3, 0));

    FixtureNode* decoder = f.Make(IOrganizationView::kDecoder, "Wall decoder", "dec-1");
    for (int i = 0; i < 2; ++i) {
        FixtureNode* out =
            f.Make(IOrganizationView::kChannel, "Output " + std::to_string(i + 1), "dec-1-" + std::to_string(i));
        decoder->channels.push_back(out);
    }
    // The outputs above get no number of their own, so the 1 in this right refers to the position
    // in channels. Position 1 is the second output, titled Output 2, and Output 1 is left out.
    decoder->rights = {{RIGHT_9008, 1}};
    tree.InsertDecoder(decoder, TVI_ROOT);
    HTREEITEM d = tree.FindDecoderItem("dec-1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tree.GetItemImage(d), TreeImages::Index(6, 1));
    ASSERT_NE(tree.GetChildItem(d), nullptr);
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(d)), "Output 2") << "only the granted output";
    EXPECT_EQ(tree.GetNextSiblingItem(tree.GetChildItem(d)), nullptr);

    f.nvr->manufacturer = "Acme";
    f.nvr->model = "R16";
    f.nvr->description = "rack 2";
    // The first line joins address, manufacturer, type text and model, and the description follows
    // on a line of its own. A channel gives an empty text and so has no tooltip.
    EXPECT_EQ(tree.TooltipText(f.nvr), "10.0.0.5 Acme NVR R16\nrack 2");
    EXPECT_EQ(tree.TooltipText(f.nvr->channels[0]), "");
}

TEST(MyDialog, ShowsItselfAtItsStoredRectangle)
{
    DialogTemplate t;
    t.id = 9301;
    t.cx = 100;
    t.cy = 50;
    t.style = WS_POPUP;
    RegisterDialogTemplate(t);
    CMyDialog dialog(9301);
    // Before Create there is no window to show, and the call answers false without making one.
    EXPECT_FALSE(dialog.ShowAtSavedRect());
    ASSERT_TRUE(dialog.Create(9301));
    dialog.m_left = 40;
    dialog.m_top = 30;
    dialog.m_right = 240;
    dialog.m_bottom = 130;
    EXPECT_TRUE(dialog.ShowAtSavedRect());
    RECT r;
    dialog.GetWindowRect(&r);
    EXPECT_TRUE(dialog.IsWindowVisible());
    // The stored values are edges and not sizes: 240 - 40 gives the width of 200, and 130 - 30 the
    // height of 100.
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);
    dialog.DestroyWindow();
}

TEST(DeviceTree, ColouredItemsArePaintedInTheirColourAndBoldOthersInTheTreeTextColour)
{
    Fixture f;
    DropHost host;
    ColourSink sink;
    CMyTreeCtrl tree(&f.view);
    tree.m_sink = &sink;
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 380}, &host, 40);
    tree.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
    HTREEITEM recorder = tree.FindDeviceItem("nvr-1");
    HTREEITEM channel = tree.FindChannelItem("ch-0");
    tree.ExpandToItem(channel);
    auto* view = qobject_cast<QTreeWidget*>(tree.GetWidget());
    QImage shot = view->viewport()->grab().toImage();
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    shot.save(QString(QEL_SCREENSHOT_DIR) + "/toolkit-device-tree.png");
    // Counts the pixels of the item's text drawn in the colour.
    auto inkOf = [&](HTREEITEM item, QColor colour) {
        // An HTREEITEM is the QTreeWidgetItem pointer itself, hence the cast. The rectangle is in
        // viewport coordinates, the same ones the grabbed picture uses.
        QRect r = view->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(item));
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += QColor(shot.pixel(x, y)) == colour;
        return count;
    };
    QColor green(0, 200, 0);
    // The comparison is exact, so smoothed pixels at the edges of the letters do not count. That
    // is why a low bound is enough and no precise number is expected.
    EXPECT_GT(inkOf(recorder, green), 10) << "the sink's colour";
    EXPECT_EQ(inkOf(channel, green), 0) << "an item without a colour entry keeps the tree's own";
    EXPECT_TRUE(view->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(recorder)).isValid());
    QFont font = reinterpret_cast<QTreeWidgetItem*>(recorder)->font(0);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.family(), view->font().family()) << "no face name: the tree's own font";
}

TEST(DeviceTree, APlainTreeFollowsItsThumbWhileItIsDragged)
{
    Host host;
    CTreeCtrlEx tree;
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 120}, &host, 41);
    for (int i = 0; i < 100; ++i)
        tree.InsertItem("Item " + std::to_string(i));
    auto* view = qobject_cast<QTreeWidget*>(tree.GetWidget());
    // Forces the layout now, since the scroll bar has no proper range until the 100 items have
    // been laid out.
    view->doItemsLayout();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    // Imitates a user holding the thumb: with the slider down, the bar changes its value at once
    // only if tracking is on, otherwise not until the release. Row 20 at the top of the view shows
    // that one step is one row and that the rows have already moved.
    bar->setSliderDown(true);
    bar->setSliderPosition(20);
    EXPECT_EQ(view->indexAt(QPoint(5, 5)).row(), 20) << "the rows follow before the thumb is released";
    bar->setSliderDown(false);
    EXPECT_EQ(bar->value(), 20);
}
