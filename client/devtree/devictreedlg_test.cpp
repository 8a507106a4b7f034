// The device tree panel over a fixture organisation with recording services: the tab order, the
// search, opening video with its refusals, expansion of offline devices, status and talk marks,
// the logic events and the context menus.
#include "client/devtree/devictreedlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/talkrecords.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/tabctrl.h"
#include "ui/toolkit/testorganization.h"

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;

namespace {

// Root
//   Campus
//     nvr-1 "Recorder" (NVR, online, 3 channels "Cam 1..3", live right on 0 and 2)
//     ipc-1 "Lobby" (IPC, online, live right, sub stream)
//     ipc-2 "Yard" (IPC, offline, live right)
//     svr-1 "Talk server" (SVR, online, 2 channels, live right on both)
//     lost (channel without a device)
struct Fixture : FixtureOrganization {
    FixtureNode *root, *nvr, *lobby, *yard, *svr;
    Fixture()
    {
        root = Make(0, "Root", "0");
        FixtureNode* campus = Make(1, "Campus", "d1");
        root->departments = {campus};
        nvr = Make(2, "Recorder", "nvr-1", "NVR");
        AddChannels(nvr, 3, "Cam ");
        nvr->rights = {{RIGHT_LIVE_VIEW, 0}, {RIGHT_LIVE_VIEW, 2}};
        lobby = Make(2, "Lobby", "ipc-1", "IPC");
        AddChannels(lobby, 1, "Lobby Cam ");
        lobby->rights = {{RIGHT_LIVE_VIEW, 0}};
        yard = Make(2, "Yard", "ipc-2", "IPC");
        yard->online = false;
        AddChannels(yard, 1, "Yard Cam ");
        yard->rights = {{RIGHT_LIVE_VIEW, 0}};
        svr = Make(2, "Talk server", "svr-1", "SVR");
        AddChannels(svr, 2, "Intercom ");
        svr->rights = {{RIGHT_LIVE_VIEW, 0}, {RIGHT_LIVE_VIEW, 1}};
        campus->devices = {nvr, lobby, yard, svr};
        view.root = root;
    }
};

struct Opened {
    std::string id;
    bool isDevice;
    std::string title;
    int window, stream;
};

class DeviceTreePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        configFile_ = dir_.path().toStdString() + "/Qel_Config.ini";
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 600}, nullptr, 0));
    }

    CDevicTreeDlg::Services Recording()
    {
        CDevicTreeDlg::Services s;
        s.openCamera = [this](const std::string& id, bool isDevice, const std::string& title, int window, int stream) {
            opened_.push_back({id, isDevice, title, window, stream});
        };
        s.selectedWindow = [this] { return selected_; };
        s.lastWindow = [this] { return last_; };
        s.showWindowText = [this](int window, const std::string& text) { texts_.emplace_back(window, text); };
        s.messageBox = [this](const std::string& text, const std::string& caption) {
            boxes_.push_back(caption + ": " + text);
        };
        s.notice = [this](const std::string& text) { notices_.push_back(text); };
        s.chooseStreamType = [](const std::string&, bool, int window) { return window >= 4 ? 2 : 1; };
        s.projectRunning = [this] { return projectRunning_; };
        s.projectEditing = [] { return false; };
        s.enableDirectMatrix = [] { return false; };
        s.hideEmptyDepartments = [] { return false; };
        s.visitorMode = [] { return false; };
        s.hasSubStream = [](const std::string& id) { return id == "ipc-1" || id == "nvr-1"; };
        s.talkTarget = [this] { return talk_; };
        s.isTalkingWith = [this](const std::string& device, bool byChannel, int) {
            return device == talk_.first && byChannel == (talk_.second != -1);
        };
        s.stopTalk = [this] { ++stops_; };
        s.startTalk = [this](const std::string& device, int channel, bool, const std::string&) {
            starts_.emplace_back(device, channel);
        };
        s.tvWalls = [] { return std::vector<std::pair<int, std::string>>{{7, "Wall A"}}; };
        s.configFile = configFile_;
        return s;
    }

    void Make()
    {
        panel_ = std::make_unique<CDevicTreeDlg>(&host_, Recording());
        ASSERT_TRUE(panel_->Create(&host_, RECT{0, 0, 240, 600}, &f_.view));
    }

    HTREEITEM Channel(const std::string& id) { return panel_->OrganizationTree().FindChannelItem(id); }
    HTREEITEM Device(const std::string& id) { return panel_->OrganizationTree().FindDeviceItem(id); }

    QTemporaryDir dir_;
    std::string configFile_;
    Fixture f_;
    CWnd host_;
    std::unique_ptr<CDevicTreeDlg> panel_;
    std::vector<Opened> opened_;
    std::vector<std::pair<int, std::string>> texts_;
    std::vector<std::string> boxes_, notices_;
    std::vector<std::pair<std::string, int>> starts_;
    std::pair<std::string, int> talk_{"", -1};
    int stops_ = 0;
    int selected_ = 0;
    int last_ = 3;
    bool projectRunning_ = false;
};

TEST_F(DeviceTreePanel, TabOrderIsReadShownAndWrittenBack)
{
    {
        std::ofstream ini(configFile_);
        ini << "[LocalSet]\nDeviceTabOrder=2,0,1,3\n";
    }
    Make();
    CTabCtrlEx& tabs = panel_->TabControl();
    ASSERT_EQ(tabs.GetItemCount(), 3);
    EXPECT_EQ(tabs.TabText(0), "Favorite");
    EXPECT_EQ(tabs.TabText(1), "Organize");
    EXPECT_EQ(tabs.TabText(2), "AlarmOut");
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(panel_->CurrentTab(), kTabFavorite);
    panel_->SelectTab(kTabOrganize);
    EXPECT_EQ(panel_->CurrentTab(), kTabOrganize);
    EXPECT_TRUE(panel_->OrganizationTree().IsWindowVisible());
    panel_.reset();
    EXPECT_EQ(CClientConfig::ReadDeviceTabOrder(configFile_), "2,0,1,0");

    // A value of the wrong length is repaired.
    {
        std::ofstream ini(configFile_);
        ini << "[LocalSet]\nDeviceTabOrder=2,0\n";
    }
    Make();
    EXPECT_EQ(panel_->TabOrder(), "0,1,2,3");
    EXPECT_EQ(panel_->TabControl().TabText(0), "Organize");
}

// In the English set the three tabs read as words and all show side by side in the panel's width,
// none pushed out of sight; the alarm outputs' tab is still found by its words.
TEST_F(DeviceTreePanel, TheTabsReadAsWordsSideBySideInThePanel)
{
    qel::bars::testing::ProgramFolder folder;
    CDevicTreeDlg::Services s = Recording();
    s.translate = Translator(&folder.Context());
    panel_ = std::make_unique<CDevicTreeDlg>(&host_, std::move(s));
    ASSERT_TRUE(panel_->Create(&host_, RECT{0, 0, 240, 600}, &f_.view));
    panel_->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(20);
    CTabCtrlEx& tabs = panel_->TabControl();
    ASSERT_EQ(tabs.GetItemCount(), 3);
    RECT control{};
    tabs.GetClientRect(&control);
    const char* const shown[] = {"Organize", "Alarm Out", "Favorite"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(shown[i]);
        EXPECT_EQ(tabs.TabText(i), shown[i]);
        RECT tab{};
        ASSERT_TRUE(tabs.GetItemRect(i, &tab));
        EXPECT_LE(tab.right, control.right);
    }
    panel_->SelectTab(kTabAlarmOut);
    EXPECT_EQ(panel_->CurrentTab(), kTabAlarmOut);
    EXPECT_TRUE(qel::ui::SaveWindowImage(panel_.get(), qel::bars::testing::ScreenshotPath("device-tree-tabs-words")));
    panel_.reset();  // before its language
}

TEST_F(DeviceTreePanel, OpeningFromTheTreeHandsTheCameraOnOrRefusesInWords)
{
    Make();
    f_.nvr->rights.erase({RIGHT_LIVE_VIEW, 2});  // revoked after the tree was loaded
    struct Case {
        const char* what;
        std::string item;
        bool device;
        int selected;
        bool running;
        int result;
        std::string opened, text, box;
    };
    const Case cases[] = {
        {"granted channel", "nvr-1-0", false, 1, false, 0, "nvr-1-0", "", ""},
        {"channel without right", "nvr-1-2", false, 1, false, -1, "", "No right to monitor", ""},
        {"no window", "nvr-1-0", false, -1, false, -1, "", "", "System Prompt: Please select a window!"},
        {"project running", "nvr-1-0", false, 1, true, -1, "", "Monitor project is running", ""},
        {"IPC device as a whole", "ipc-1", true, 2, false, 0, "ipc-1", "", ""},
    };
    for (const Case& c : cases) {
        opened_.clear();
        texts_.clear();
        boxes_.clear();
        projectRunning_ = c.running;
        HTREEITEM item = c.device ? Device(c.item) : Channel(c.item);
        ASSERT_NE(item, nullptr) << c.what;
        EXPECT_EQ(panel_->OpenFromTree(item, c.selected, kTreeKindOrganization, 0), c.result) << c.what;
        if (c.opened.empty()) {
            EXPECT_TRUE(opened_.empty()) << c.what;
        } else {
            ASSERT_EQ(opened_.size(), 1u) << c.what;
            EXPECT_EQ(opened_[0].id, c.opened);
            EXPECT_EQ(opened_[0].isDevice, c.device);
            EXPECT_EQ(opened_[0].window, c.selected);
            EXPECT_EQ(opened_[0].stream, 1);
        }
        if (c.text.empty()) {
            EXPECT_TRUE(texts_.empty()) << c.what;
        } else {
            ASSERT_EQ(texts_.size(), 1u) << c.what;
            EXPECT_EQ(texts_[0], std::make_pair(c.selected, c.text)) << c.what;
        }
        EXPECT_EQ(boxes_.empty(), c.box.empty()) << c.what;
        if (!c.box.empty()) {
            EXPECT_EQ(boxes_[0], c.box);
        }
    }
    EXPECT_EQ(panel_->OpenFromTree(nullptr, 0, kTreeKindOrganization, 0), -1);
}

TEST_F(DeviceTreePanel, OpeningADepartmentOrRecorderFillsWindowsUpToTheLastOfTheLayout)
{
    Make();
    last_ = 3;
    // Campus: the recorder's two granted channels (windows 2, 3), then the layout is full.
    HTREEITEM campus = panel_->OrganizationTree().GetRootItem();
    ASSERT_EQ(panel_->OpenFromTree(campus, 2, kTreeKindOrganization, 0), 0);
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[0].id, "nvr-1-0");
    EXPECT_EQ(opened_[0].title, "Recorder");
    EXPECT_EQ(opened_[0].window, 2);
    EXPECT_EQ(opened_[1].id, "nvr-1-2");
    EXPECT_EQ(opened_[1].window, 3);

    // From window 0 with 9 windows: recorder 0, 1; lobby 2; the offline yard is skipped; the
    // server's two channels 3, 4 (window 4 takes the sub stream by the configuration's choice).
    opened_.clear();
    last_ = 8;
    ASSERT_EQ(panel_->OpenFromTree(campus, 0, kTreeKindOrganization, 0), 0);
    std::vector<std::pair<std::string, int>> got;
    for (const Opened& o : opened_)
        got.emplace_back(o.id, o.window);
    const std::vector<std::pair<std::string, int>> want{
        {"nvr-1-0", 0}, {"nvr-1-2", 1}, {"ipc-1", 2}, {"svr-1-0", 3}, {"svr-1-1", 4}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(opened_.back().stream, 2);
}

TEST_F(DeviceTreePanel, DoubleClickOpensTheSelectedCameraInTheSelectedWindow)
{
    Make();
    selected_ = 5;
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    HTREEITEM item = Channel("nvr-1-2");
    tree.ExpandToItem(item);
    tree.SelectItem(item);
    NMTREEVIEW nm;
    nm.hdr.code = NM_DBLCLK;
    nm.hdr.idFrom = IDC_DEVTREE_ORGANIZATION;
    nm.itemNew.hItem = item;
    panel_->SendMessage(WM_NOTIFY, IDC_DEVTREE_ORGANIZATION, reinterpret_cast<LPARAM>(&nm));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].id, "nvr-1-2");
    EXPECT_EQ(opened_[0].window, 5);
    // A double click on an item that is not selected, or on a recorder, opens nothing.
    nm.itemNew.hItem = Channel("nvr-1-0");
    panel_->SendMessage(WM_NOTIFY, IDC_DEVTREE_ORGANIZATION, reinterpret_cast<LPARAM>(&nm));
    tree.SelectItem(Device("nvr-1"));
    nm.itemNew.hItem = Device("nvr-1");
    panel_->SendMessage(WM_NOTIFY, IDC_DEVTREE_ORGANIZATION, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(DeviceTreePanel, SearchShowsMatchesOfTheCurrentTabInTheResultTree)
{
    Make();
    panel_->SetSearchText("Cam");
    EXPECT_TRUE(panel_->ResultShown());
    EXPECT_FALSE(panel_->OrganizationTree().IsWindowVisible());
    EXPECT_TRUE(panel_->ResultTree().IsWindowVisible());
    // By channel: the recorder's channels and the lobby's; the offline yard's channel is left out.
    CMyTreeCtrl& result = panel_->ResultTree();
    EXPECT_NE(result.FindChannelItem("nvr-1-0"), nullptr);
    EXPECT_NE(result.FindChannelItem("nvr-1-2"), nullptr);
    EXPECT_EQ(result.FindChannelItem("ipc-2-0"), nullptr);
    EXPECT_EQ(result.FindDeviceItem("nvr-1"), nullptr);

    // "Yard" by channel: the IPC device is listed though offline; by device as well.
    panel_->SetSearchText("Yard");
    EXPECT_NE(result.FindDeviceItem("ipc-2"), nullptr);
    panel_->SetSearchMode(1);
    panel_->SetSearchText("Recorder");
    EXPECT_NE(result.FindDeviceItem("nvr-1"), nullptr);

    // A double click in the result tree opens from there.
    panel_->SetSearchMode(0);
    panel_->SetSearchText("Cam 3");
    HTREEITEM found = result.FindChannelItem("nvr-1-2");
    ASSERT_NE(found, nullptr);
    result.SelectItem(found);
    panel_->OnResultDblClick(found);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].id, "nvr-1-2");

    panel_->SetSearchText("");
    EXPECT_FALSE(panel_->ResultShown());
    EXPECT_TRUE(panel_->OrganizationTree().IsWindowVisible());
    EXPECT_FALSE(panel_->ResultTree().IsWindowVisible());
}

TEST_F(DeviceTreePanel, TheFavoriteTabShowsTheFavouritesPageAndItsSearchWalksIt)
{
    XMLHistoryParser favorites;
    ASSERT_EQ(favorites.ParseString("<history><favorite name=\"Mine\" xmltype=\"1\">"
                                    "<favorite name=\"Lobby door\" xmltype=\"2\" favtype=\"4\" id=\"ipc-1\" "
                                    "chlnum=\"0\"/><favorite name=\"Lobby hall\" xmltype=\"2\" favtype=\"7\" "
                                    "id=\"nvr-1-0\" chlnum=\"0\"/></favorite></history>"),
              0);
    CDevicTreeDlg::Services s = Recording();
    s.favorites.document = &favorites;
    panel_ = std::make_unique<CDevicTreeDlg>(&host_, s);
    ASSERT_TRUE(panel_->Create(&host_, RECT{0, 0, 240, 600}, &f_.view));
    ASSERT_NE(panel_->Favorites(), nullptr);
    EXPECT_FALSE(panel_->Favorites()->IsWindowVisible());
    panel_->SelectTab(kTabFavorite);
    EXPECT_TRUE(panel_->Favorites()->IsWindowVisible());
    EXPECT_FALSE(panel_->OrganizationTree().IsWindowVisible());
    EXPECT_EQ(panel_->Favorites()->Tree().GetCount(), 4u);

    // By channel both favourites match; by device only the device favourite.
    CMyTreeCtrl& result = panel_->ResultTree();
    panel_->SetSearchText("Lobby");
    EXPECT_FALSE(panel_->Favorites()->IsWindowVisible());
    EXPECT_EQ(result.GetCount(), 2u);
    panel_->SetSearchMode(1);
    EXPECT_EQ(result.GetCount(), 1u);
    panel_->SetSearchMode(0);
    panel_->SetSearchText("hall");
    HTREEITEM found = result.GetRootItem();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(result.GetItemText(found), "Lobby hall");
    selected_ = 2;
    result.SelectItem(found);
    panel_->OnResultDblClick(found);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].id, "nvr-1-0");
    EXPECT_FALSE(opened_[0].isDevice);
    EXPECT_EQ(opened_[0].window, 2);
    // Dropped on a window, the found favourite opens there.
    EXPECT_EQ(panel_->OpenFromTree(found, 3, kTreeKindResult, 0), 0);
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[1].window, 3);

    // The found favourites follow their cameras' states as the organisation tree shows them.
    CMyTreeCtrl& organisation = panel_->OrganizationTree();
    auto organisationImage = [&] { return organisation.GetItemImage(organisation.FindChannelItem("nvr-1-0")); };
    const int idle = organisationImage();
    EXPECT_EQ(result.GetItemImage(found), idle);
    panel_->UpdateViewImage("nvr-1-0", false, true);
    EXPECT_NE(organisationImage(), idle);
    EXPECT_EQ(result.GetItemImage(found), organisationImage());
    panel_->UpdateViewImage("nvr-1-0", false, false);
    EXPECT_EQ(result.GetItemImage(found), idle);
    panel_->SetSearchText("door");
    HTREEITEM door = result.GetRootItem();
    ASSERT_NE(door, nullptr);
    const int online = result.GetItemImage(door);
    f_.lobby->online = false;
    LOGIC_COMMAND status{};
    status.id = LOT_Ui_DeviceStatus;
    status.kind = LK_NOTIFY;
    records::DeviceStatus{.fromDevice = 1, .deviceId = "ipc-1"}.Write(status);
    EXPECT_EQ(panel_->HandleNotify(status), 0);
    EXPECT_NE(result.GetItemImage(door), online);
    EXPECT_EQ(result.GetItemImage(door), organisation.GetItemImage(organisation.FindDeviceItem("ipc-1")));

    panel_->SetSearchText("");
    EXPECT_TRUE(panel_->Favorites()->IsWindowVisible());
    panel_->SelectTab(kTabOrganize);
    EXPECT_FALSE(panel_->Favorites()->IsWindowVisible());
    panel_.reset();
}

TEST_F(DeviceTreePanel, ClearingTheSearchAndCollapsingByImage)
{
    Make();
    panel_->SetSearchText("Cam");
    ASSERT_TRUE(panel_->ResultShown());
    panel_->OnClearSearch();
    EXPECT_FALSE(panel_->ResultShown());
    EXPECT_TRUE(panel_->OrganizationTree().IsWindowVisible());

    // Only the devices whose image is the entry asked for are collapsed.
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    HTREEITEM recorder = Device("nvr-1");
    tree.Expand(recorder, TVE_EXPAND);
    const int image = tree.GetItemImage(recorder);
    panel_->CollapseItemsByImage(20, 5);
    EXPECT_TRUE(tree.GetItemState(recorder, TVIS_EXPANDED) & TVIS_EXPANDED);
    for (int row = 0; row < TreeImages::kRows; ++row)
        for (int column = 0; column < TreeImages::kColumns; ++column)
            if (TreeImages::Index(row, column) == image) {
                panel_->CollapseItemsByImage(row, column);
                row = TreeImages::kRows;
                break;
            }
    EXPECT_FALSE(tree.GetItemState(recorder, TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(DeviceTreePanel, OfflineDevicesShowTheirImageAndDoNotExpand)
{
    Make();
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    EXPECT_EQ(tree.GetItemImage(Device("ipc-2")), TreeImages::Index(2, 0));
    EXPECT_EQ(tree.GetItemImage(Device("ipc-1")), TreeImages::Index(2, 1));
    HTREEITEM recorder = Device("nvr-1");
    tree.Expand(recorder, TVE_EXPAND);
    EXPECT_TRUE(tree.GetItemState(recorder, TVIS_EXPANDED) & TVIS_EXPANDED);

    // The recorder goes offline: offline image, collapsed, and it refuses to expand.
    f_.nvr->online = false;
    LOGIC_COMMAND status{};
    status.id = LOT_Ui_DeviceStatus;
    status.kind = LK_NOTIFY;
    records::DeviceStatus{.status = 0, .fromDevice = 1, .deviceId = "nvr-1"}.Write(status);
    EXPECT_EQ(panel_->HandleNotify(status), 0);
    EXPECT_EQ(tree.GetItemImage(recorder), TreeImages::Index(1, 0));
    EXPECT_FALSE(tree.GetItemState(recorder, TVIS_EXPANDED) & TVIS_EXPANDED);
    NMTREEVIEW nm;
    nm.hdr.code = TVN_ITEMEXPANDING;
    nm.hdr.idFrom = IDC_DEVTREE_ORGANIZATION;
    nm.action = TVE_EXPAND;
    nm.itemNew.hItem = recorder;
    EXPECT_NE(panel_->SendMessage(WM_NOTIFY, IDC_DEVTREE_ORGANIZATION, reinterpret_cast<LPARAM>(&nm)), 0);
    nm.itemNew.hItem = Device("ipc-1");
    EXPECT_EQ(panel_->SendMessage(WM_NOTIFY, IDC_DEVTREE_ORGANIZATION, reinterpret_cast<LPARAM>(&nm)), 0);

    // Event 2 empties the trees, event 3 fills them again.
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    panel_->HandleNotify(lost);
    EXPECT_EQ(tree.GetCount(), 0u);
    LOGIC_COMMAND back{};
    back.id = LOT_Ui_ReloginResult;
    panel_->HandleNotify(back);
    EXPECT_NE(Device("nvr-1"), nullptr);
}

TEST_F(DeviceTreePanel, TalkAnswersMarkTheDeviceRedAndBoldUntilTheTalkEnds)
{
    Make();
    CMyTreeCtrl& tree = panel_->OrganizationTree();
    LOGIC_COMMAND request{};
    request.id = LOT_Talk_Start;
    request.kind = LK_REQUEST;
    records::TalkStart{.deviceId = "ipc-1"}.Write(request);
    LOGIC_COMMAND answer = request;
    answer.kind = LK_RESPONSE;
    answer.result = 0;
    panel_->HandleAnswer(request, answer);
    EXPECT_EQ(tree.GetItemColor(Device("ipc-1")), 255);
    EXPECT_TRUE(tree.IsItemBold(Device("ipc-1")));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0], "Device Talk open!");

    // A talk with channel 1 of the server: the channel item only.
    records::TalkStart{.channel = 1, .byChannel = 1, .deviceId = "svr-1"}.Write(request);
    panel_->HandleAnswer(request, answer);
    EXPECT_TRUE(tree.IsItemBold(Channel("svr-1-1")));
    EXPECT_FALSE(tree.IsItemBold(Device("svr-1")));

    // The stop answer of the lobby talk: back to the default colour, with its notice.
    LOGIC_COMMAND stop = request;
    stop.id = LOT_Talk_Start + 1;
    records::TalkTarget{.channel = 0, .byChannel = 0, .deviceId = "ipc-1"}.Write(stop);
    panel_->HandleAnswer(stop, answer);
    EXPECT_EQ(tree.GetItemColor(Device("ipc-1")), -1);
    EXPECT_FALSE(tree.IsItemBold(Device("ipc-1")));
    EXPECT_EQ(notices_.back(), "Device Talk close!");
}

TEST_F(DeviceTreePanel, ContextMenusOfferWhatTheItemAllows)
{
    Make();
    CMyTreeCtrl* tree = &panel_->OrganizationTree();
    f_.nvr->rights.erase({RIGHT_LIVE_VIEW, 2});
    auto describe = [&](HTREEITEM item) {
        std::vector<std::string> out;
        for (const TreeMenuItem& m : panel_->ContextMenuFor(item, tree))
            out.push_back(m.text + (m.enabled ? "" : " (grey)") +
                          (m.popup ? " >" + std::to_string(m.children.size()) : ""));
        return out;
    };
    using V = std::vector<std::string>;
    // A channel without live right: the streams and the TV-wall output are grey.
    EXPECT_EQ(describe(Channel("nvr-1-2")), (V{"Major (grey)", "Accessory (grey)", "MatrixOutput (grey) >1"}));
    EXPECT_EQ(describe(Channel("nvr-1-0")), (V{"Major", "Accessory", "MatrixOutput >1"}));
    // An online IPC device with a sub stream; an offline one has no streams and grey talk.
    EXPECT_EQ(describe(Device("ipc-1")), (V{"StartTalk", "MatrixOutput >1", "Major", "Accessory"}));
    EXPECT_EQ(describe(Device("ipc-2")), (V{"StartTalk (grey)", "MatrixOutput >0"}));
    // An SVR device has no menu; its channels offer the talk.
    EXPECT_TRUE(describe(Device("svr-1")).empty());
    EXPECT_EQ(describe(Channel("svr-1-0")), (V{"StartTalk", "MatrixOutput >1"}));
    EXPECT_TRUE(describe(nullptr).empty());

    // While the lobby talks: its item reads StopTalk, another device's talk is grey.
    talk_ = {"ipc-1", -1};
    EXPECT_EQ(describe(Device("ipc-1"))[0], "StopTalk");
    EXPECT_EQ(describe(Device("nvr-1"))[0], "StartTalk (grey)");
    EXPECT_EQ(describe(Channel("svr-1-0"))[0], "StartTalk (grey)");

    // The talk command stops the running talk with the selected device, else starts one.
    tree->SelectItem(Device("ipc-1"));
    panel_->OnCommand(ID_TREE_START_TALK);
    EXPECT_EQ(stops_, 1);
    talk_ = {"", -1};
    tree->SelectItem(Channel("svr-1-1"));
    panel_->OnCommand(ID_TREE_START_TALK);
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0], std::make_pair(std::string("svr-1"), 1));

    // "Major" and "Accessory" open the selected camera with that stream.
    selected_ = 6;
    tree->SelectItem(Channel("nvr-1-0"));
    panel_->OnCommand(ID_TREE_ACCESSORY);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].stream, 2);
    EXPECT_EQ(opened_[0].window, 6);
    tree->SelectItem(Channel("nvr-1-2"));
    panel_->OnCommand(ID_TREE_MAJOR);
    EXPECT_EQ(opened_.size(), 1u);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0].second, "No right to monitor");
}

// A collapsed item with children shows its expand arrow in the branch area left of its text, a
// top-level department as well as a device the search lists at the top of the result tree.
TEST_F(DeviceTreePanel, CollapsedTopLevelItemsShowTheirExpandArrow)
{
    FixtureNode* annex = f_.Make(1, "Annex", "d2");
    FixtureNode* gate = f_.Make(2, "Gate recorder", "nvr-2", "NVR");
    f_.AddChannels(gate, 2, "Gate ");
    gate->rights = {{RIGHT_LIVE_VIEW, 0}, {RIGHT_LIVE_VIEW, 1}};
    annex->devices = {gate};
    f_.root->departments.push_back(annex);
    Make();
    // Whether the branch area of a collapsed top-level item holds a drawn arrow.
    auto arrowShown = [](CMyTreeCtrl& tree, HTREEITEM item) {
        auto* view = dynamic_cast<QTreeWidget*>(tree.GetWidget());
        if (view == nullptr || item == nullptr || tree.ItemHasChildren(item) == FALSE ||
            (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
            return false;
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < view->topLevelItemCount() && row == nullptr; ++i)
            if (view->topLevelItem(i)->text(0) == QString::fromStdString(tree.GetItemText(item)))
                row = view->topLevelItem(i);
        if (row == nullptr)
            return false;
        view->scrollToItem(row);
        const QRect text = view->visualItemRect(row);
        const QImage picture = view->viewport()->grab().toImage();
        const QRgb background = picture.pixel(0, text.top());
        for (int x = 0; x < text.left(); ++x)
            for (int y = text.top(); y <= text.bottom(); ++y)
                if (picture.pixel(x, y) != background)
                    return true;
        return false;
    };
    CMyTreeCtrl& organisation = panel_->OrganizationTree();
    HTREEITEM second = organisation.GetNextSiblingItem(organisation.GetRootItem());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(organisation.GetItemText(second), "Annex");
    EXPECT_TRUE(arrowShown(organisation, second));

    // Searched by device, the recorder of the first department lists at the top with its channels.
    panel_->SetSearchMode(1);
    panel_->SetSearchText("Recorder");
    CMyTreeCtrl& result = panel_->ResultTree();
    ASSERT_TRUE(panel_->ResultShown());
    HTREEITEM found = result.FindDeviceItem("nvr-1");
    ASSERT_NE(found, nullptr);
    result.Expand(found, TVE_COLLAPSE);
    EXPECT_TRUE(arrowShown(result, found));
}

}  // namespace
