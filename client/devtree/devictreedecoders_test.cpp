// The device tree panel's decoder and TV-wall commands over a fixture organisation with recording
// services: the matrix-output menus of a decoder and its outputs, the decoder and mask of cancel,
// project and task output, the clean of a TV wall and the matrix status command.
#include <gtest/gtest.h>

#include <QIcon>
#include <QTreeWidgetItem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/devtree/devictreedlg.h"
#include "ui/toolkit/testorganization.h"

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;

namespace {

// The icon an item shows (items of the window layer are its Qt items).
QIcon ItemIcon(HTREEITEM item)
{
    // The cast relies on the handle being the address of the Qt item itself. Column 0 is the one
    // read for the icon.
    return reinterpret_cast<QTreeWidgetItem*>(item)->icon(0);
}

// Root / Hall: decoders "nvd-1" (NVD, 4 outputs), "dec-9" (DEC, 2 outputs, offline), the matrix
// "mx-1" and the IPC "ipc-1".
struct Fixture : FixtureOrganization {
    // Kept as members so that the nodes built in the constructor stay reachable by name after the
    // tree is assembled.
    FixtureNode *nvd, *dec, *matrix, *ipc;
    // Builds a decoder whose id doubles as its name, with outputs numbered from 0 but labelled
    // from 1: output 2 of "nvd-1" is labelled "nvd-1 out 3" and has the id "nvd-1-o2".
    FixtureNode* Decoder(const std::string& id, const std::string& type, int outputs)
    {
        FixtureNode* d = Make(IOrganizationView::kDecoder, id, id, type);
        for (int i = 0; i < outputs; ++i) {
            FixtureNode* c =
                Make(IOrganizationView::kChannel, id + " out " + std::to_string(i + 1), id + "-o" + std::to_string(i));
            c->number = i;
            // The link back to the decoder goes with the channel's place in the decoder's own
            // list, so either node can be reached from the other.
            c->device = d;
            d->channels.push_back(c);
            // The right is granted on the decoder once per output, keyed by the same zero-based
            // number as the channel.
            d->rights.insert({RIGHT_9008, i});
        }
        return d;
    }
    Fixture()
    {
        FixtureNode* root = Make(IOrganizationView::kRoot, "Root", "0");
        FixtureNode* hall = Make(IOrganizationView::kDepartment, "Hall", "d1");
        root->departments = {hall};
        nvd = Decoder("nvd-1", "NVD", 4);
        dec = Decoder("dec-9", "DEC", 2);
        // This is the one decoder set offline, which the greyed cancel entry and the missing
        // output choices in the menu test depend on.
        dec->online = false;
        hall->decoders = {nvd, dec};
        matrix = Make(IOrganizationView::kMatrix, "Matrix", "mx-1", "MCD");
        matrix->rights = {{RIGHT_LIVE_VIEW, 0}};
        hall->matrices = {matrix};
        ipc = Make(IOrganizationView::kDevice, "Lobby", "ipc-1", "IPC");
        ipc->rights = {{RIGHT_LIVE_VIEW, 0}};
        hall->devices = {ipc};
        view.root = root;
    }
};

// Puts a real panel over the fixture organisation and replaces its outside services with lambdas
// that append to sent_, controls_ and statusOf_. Tests drive the panel through its tree and
// commands, then compare what was recorded.
class DeviceTreeDecoders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host window has to exist before the panel, which is created as its child at the same
        // size.
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 600}, nullptr, 0));
        CDevicTreeDlg::Services s;
        s.enableDirectMatrix = [] { return false; };
        s.hideEmptyDepartments = [] { return false; };
        // The first list holds projects and the second holds tasks. The menu numbers them in
        // separate ranges, so "Night" is the first project id plus 1 while "Tour" starts the task
        // range.
        s.monitorSchemeNames = [] {
            return std::make_pair(std::vector<std::string>{"Day", "Night"}, std::vector<std::string>{"Tour"});
        };
        s.cancelMatrixOutput = [this](const std::string& id, int32_t mask) { sent_.emplace_back("cancel", id, mask); };
        s.outputMonitorProject = [this](const std::string& project, const std::string& id, int32_t mask) {
            sent_.emplace_back("project " + project, id, mask);
        };
        s.outputMonitorTask = [this](const std::string& task, const std::string& id, int32_t mask) {
            sent_.emplace_back("task " + task, id, mask);
        };
        // Only wall 7 has screens. Its middle entry has no decoder, which gives the clean test a
        // screen to pass over, and the screen numbers 1 and 4 are not adjacent, so an index
        // counted from the list position would show up as wrong.
        s.tvWallScreens = [](int tvWallId) {
            if (tvWallId != 7)
                return std::vector<std::pair<std::string, int>>{};
            return std::vector<std::pair<std::string, int>>{{"nvd-1", 1}, {"", 3}, {"nvd-1", 4}};
        };
        // One command becomes one string in the order decoder, type, index, value, so "nvd-1 2 3
        // -1" is type 2 for index 3 with value -1.
        s.sendMatrixControl = [this](const std::string& decoder, int32_t type, int32_t tvIndex, int32_t value) {
            controls_.push_back(decoder + " " + std::to_string(type) + " " + std::to_string(tvIndex) + " " +
                                std::to_string(value));
        };
        s.openMatrixStatus = [this](const std::string& id) { statusOf_.push_back(id); };
        // Shares statusOf_ with the matrix status service; the "wall " prefix keeps the two apart
        // and one list shows their order.
        s.openTvWallTask = [this](int id) { statusOf_.push_back("wall " + std::to_string(id)); };
        // Walls 7 and 9 in the first department (paired with the first top-level item, "Hall"),
        // wall 8 in its sub-department (paired with Hall's first child); the second department
        // has no top-level item to pair with.
        s.tvWallTree = [this] {
            // The flag is read on each call, so a test can make the walls vanish and return
            // between two reloads without building a new panel.
            if (!withWalls_)
                return std::vector<TvWallTreeDepartment>{};
            TvWallTreeDepartment sub{{{8, "Sub wall"}}, {}};
            TvWallTreeDepartment first{{{7, "North wall"}, {9, "South wall"}}, {sub}};
            TvWallTreeDepartment second{{{10, "Unpaired wall"}}, {}};
            return std::vector<TvWallTreeDepartment>{first, second};
        };
        s.configFile = "/nonexistent/Qel_Config.ini";
        panel_ = std::make_unique<CDevicTreeDlg>(&host_, s);
        ASSERT_TRUE(panel_->Create(&host_, RECT{0, 0, 240, 600}, &f_.view));
    }
    // Flattens an item's context menu to one string per top-level entry, with " (grey)" for a
    // disabled one and each child as its command id and text. A child's own enabled state is not
    // shown.
    std::vector<std::string> Describe(HTREEITEM item)
    {
        std::vector<std::string> out;
        for (const TreeMenuItem& m : panel_->ContextMenuFor(item, &panel_->OrganizationTree())) {
            std::string line = m.text + (m.enabled ? "" : " (grey)");
            for (const TreeMenuItem& c : m.children)
                line += " [" + std::to_string(c.command) + " " + c.text + "]";
            out.push_back(line);
        }
        return out;
    }
    // Finds an output by walking number steps from the decoder's first child, so 0 is the first
    // output. Gives null when the decoder is not found or has too few children, which callers can
    // assert on.
    HTREEITEM Output(const std::string& decoder, int number)
    {
        HTREEITEM d = panel_->OrganizationTree().FindDecoderItem(decoder);
        HTREEITEM c = d != nullptr ? panel_->OrganizationTree().GetChildItem(d) : nullptr;
        for (int i = 0; c != nullptr && i < number; ++i)
            c = panel_->OrganizationTree().GetNextSiblingItem(c);
        return c;
    }

    // Declared before panel_, as is host_, so that the panel is destroyed while the organisation
    // and the parent window still exist.
    Fixture f_;
    CWnd host_;
    std::unique_ptr<CDevicTreeDlg> panel_;
    std::vector<std::tuple<std::string, std::string, int32_t>> sent_;
    std::vector<std::string> controls_, statusOf_;
    bool withWalls_ = true;
};

TEST_F(DeviceTreeDecoders, DecodersAndOutputsOfferTheMatrixOutputMenu)
{
    using V = std::vector<std::string>;
    // Shared by the decoder and its output, which offer the same choices and differ only in the
    // cancel entry.
    const std::string built = "MatrixOutput [34000 Day] [34001 Night] [34200 Tour]";
    EXPECT_EQ(Describe(panel_->OrganizationTree().FindDecoderItem("nvd-1")), (V{built, "CancelMatrixOutput"}));
    // For the offline decoder the output entry stays without any children and cancel is greyed.
    EXPECT_EQ(Describe(panel_->OrganizationTree().FindDecoderItem("dec-9")),
              (V{"MatrixOutput", "CancelMatrixOutput (grey)"}));
    EXPECT_EQ(Describe(Output("nvd-1", 2)), (V{built, "CancelSingleScreen"}));
    // Only the last entry is compared, so other entries in the matrix's menu do not affect this
    // test.
    EXPECT_EQ(Describe(panel_->OrganizationTree().FindDeviceItem("mx-1")).back(), "MatrixDevStatus");
}

// The mask has one bit per output. A whole NVD with 4 outputs gives 1 + 2 + 4 + 8 = 15, and a
// single output gives 1 shifted by its number: output 2 gives 4 and output 1 gives 2. The DEC
// decoder gets -1, which has every bit set, whatever its output count.
TEST_F(DeviceTreeDecoders, CommandsWorkOutTheDecoderAndTheMask)
{
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    struct Case {
        HTREEITEM item;
        UINT command;
        std::string what, id;
        int32_t mask;
    };
    const Case cases[] = {
        {tree.FindDecoderItem("nvd-1"), ID_TREE_CANCEL_OUTPUT, "cancel", "nvd-1", 15},  // NVD: its 4 outputs
        {tree.FindDecoderItem("dec-9"), ID_TREE_CANCEL_OUTPUT, "cancel", "dec-9", -1},  // other types: every bit
        {Output("nvd-1", 2), ID_TREE_CANCEL_OUTPUT, "cancel", "nvd-1", 4},
        {Output("nvd-1", 1), ID_TREE_PROJECT_FIRST + 1, "project Night", "nvd-1", 2},
        {tree.FindDecoderItem("nvd-1"), ID_TREE_TASK_FIRST, "task Tour", "nvd-1", 15},
        {tree.FindDeviceItem("ipc-1"), ID_TREE_CANCEL_OUTPUT, "cancel", "ipc-1", 0},  // any other node
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.item, nullptr) << c.what;
        // Cleared for each case, so the size check below proves that one command causes exactly
        // one call.
        sent_.clear();
        // The command carries no item of its own, so the selection decides which node it acts on.
        tree.SelectItem(c.item);
        panel_->ContextMenuFor(c.item, &tree);  // the menu the command came from
        panel_->OnCommand(c.command);
        ASSERT_EQ(sent_.size(), 1u) << c.what;
        EXPECT_EQ(sent_[0], std::make_tuple(c.what, c.id, c.mask)) << c.what;
    }
    // A menu entry past the names of the last menu does nothing.
    sent_.clear();
    // The services offer a single task, so offset 5 has no name behind it and nothing may be sent.
    panel_->OnCommand(ID_TREE_TASK_FIRST + 5);
    EXPECT_TRUE(sent_.empty());
}

TEST_F(DeviceTreeDecoders, CleanClearsAndSplitsEveryScreenWithADecoder)
{
    panel_->CleanTvWall(7);
    // Each screen with a decoder gets two commands, type 2 with value -1 and then type 3 with
    // value 1. The index is the screen number less one, so screens 1 and 4 appear as 0 and 3, and
    // screen 3 is passed over for its empty decoder.
    EXPECT_EQ(controls_, (std::vector<std::string>{"nvd-1 2 0 -1", "nvd-1 3 0 1", "nvd-1 2 3 -1", "nvd-1 3 3 1"}));
    controls_.clear();
    panel_->CleanTvWall(8);
    // Wall 8 exists in the tree but its screen list is empty, so cleaning it sends nothing.
    EXPECT_TRUE(controls_.empty());
}

TEST_F(DeviceTreeDecoders, TheMatrixStatusCommandOpensTheMatrixPanel)
{
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    tree.SelectItem(tree.FindDeviceItem("mx-1"));
    panel_->OnCommand(ID_TREE_MATRIX_STATUS);
    tree.SelectItem(tree.FindDeviceItem("ipc-1"));
    panel_->OnCommand(ID_TREE_MATRIX_STATUS);  // not a matrix
    // Opens the wall by its id, without regard to the selected item, which is still the IPC.
    panel_->OpenTvWall(7);
    // The exact list also proves that the command on the IPC recorded nothing, since its id is
    // absent.
    EXPECT_EQ(statusOf_, (std::vector<std::string>{"mx-1", "wall 7"}));
}

// Follows the walls through three loads of the tree, checking position, label, icon and id each
// time, and then uses one wall item to try the menu and both commands.
TEST_F(DeviceTreeDecoders, TvWallsJoinTheItemsTheirDepartmentsPairWithAndOfferOpenAndClean)
{
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    // Lists the direct children in tree order and adds " #" and the wall id to wall items only.
    // The test is for 0 or more because TvWallOfItem gives -1 for other items.
    auto children = [&](HTREEITEM parent) {
        std::vector<std::string> out;
        for (HTREEITEM c = tree.GetChildItem(parent); c != nullptr; c = tree.GetNextSiblingItem(c)) {
            const int wall = panel_->TvWallOfItem(c);
            out.push_back(tree.GetItemText(c) + (wall >= 0 ? " #" + std::to_string(wall) : ""));
        }
        return out;
    };
    HTREEITEM north = nullptr;
    // The walls the tree was loaded with, again after a reload of the tree, and after the walls
    // went and came back without one.
    for (int reload = 0; reload < 3; ++reload) {
        SCOPED_TRACE(reload);
        if (reload == 1)
            panel_->ReloadTrees(0);
        if (reload == 2) {
            withWalls_ = false;
            panel_->ReloadTvWallItems();
            // With the walls gone the organisation's own items must remain, in their order, so the
            // removal touches wall items alone.
            EXPECT_EQ(children(tree.GetRootItem()), (std::vector<std::string>{"Lobby", "Matrix", "nvd-1", "dec-9"}));
            withWalls_ = true;
            panel_->ReloadTvWallItems();
        }
        HTREEITEM hall = tree.GetRootItem();
        ASSERT_NE(hall, nullptr);
        // Hall has to be the only top-level item; that is what leaves the second department of
        // walls with nothing to pair with.
        EXPECT_EQ(tree.GetNextSiblingItem(hall), nullptr);
        // Comparing the whole list shows that walls come after the existing children and that a
        // reload does not add them twice.
        EXPECT_EQ(children(hall),
                  (std::vector<std::string>{"Lobby", "Matrix", "nvd-1", "dec-9", "North wall #7", "South wall #9"}));
        // Pairing goes by position and not by kind: the sub-department meets Hall's first child,
        // the device "Lobby", so wall 8 hangs below that device.
        EXPECT_EQ(children(tree.GetChildItem(hall)), std::vector<std::string>{"Sub wall #8"});
        EXPECT_EQ(panel_->TvWallOfItem(hall), -1);
        // The walls of the second department are nowhere.
        for (HTREEITEM c = tree.GetChildItem(hall); c != nullptr; c = tree.GetNextSiblingItem(c)) {
            if (panel_->TvWallOfItem(c) >= 0) {
                EXPECT_EQ(tree.GetChildItem(c), nullptr);
                // The online decoder's icon of the tree's own image list, drawn on the item.
                EXPECT_EQ(tree.GetItemImage(c), TreeImages::Index(6, 1));
                // The image index and the icon drawn on the Qt item are checked separately, as a
                // correct index alone would not show that a picture reached the item.
                EXPECT_FALSE(ItemIcon(c).isNull());
            }
            // Taken afresh in every pass, so that the handle used after the loop belongs to the
            // last load and not to items removed by a reload.
            if (panel_->TvWallOfItem(c) == 7)
                north = c;
        }
    }
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(panel_->ContextMenuFor(north, &tree).size(), 2u);
    EXPECT_EQ(panel_->ContextMenuFor(north, &tree)[0].command, static_cast<UINT>(ID_TREE_OPEN_TVWALL));
    EXPECT_EQ(panel_->ContextMenuFor(north, &tree)[1].command, static_cast<UINT>(ID_TREE_CLEAN_TVWALL));
    // Both wall commands work on the selected item. Cleaning through the menu command must give
    // the same four controls as calling CleanTvWall(7) directly.
    tree.SelectItem(north);
    panel_->OnCommand(ID_TREE_CLEAN_TVWALL);
    EXPECT_EQ(controls_, (std::vector<std::string>{"nvd-1 2 0 -1", "nvd-1 3 0 1", "nvd-1 2 3 -1", "nvd-1 3 3 1"}));
    // Shown first so that the visibility check below means something: opening the wall is expected
    // to hide the panel.
    panel_->ShowWindow(SW_SHOW);
    panel_->OnCommand(ID_TREE_OPEN_TVWALL);
    EXPECT_EQ(statusOf_, (std::vector<std::string>{"wall 7"}));
    EXPECT_FALSE(panel_->IsWindowVisible());
    // Not a TV-wall item: neither command does anything.
    controls_.clear();
    statusOf_.clear();
    // A decoder is selected in place of a wall, and the emptied lists must stay empty after both
    // commands.
    tree.SelectItem(tree.FindDecoderItem("nvd-1"));
    panel_->OnCommand(ID_TREE_CLEAN_TVWALL);
    panel_->OnCommand(ID_TREE_OPEN_TVWALL);
    EXPECT_TRUE(controls_.empty());
    EXPECT_TRUE(statusOf_.empty());
}

}  // namespace
