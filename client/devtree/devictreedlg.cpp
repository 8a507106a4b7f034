#include "client/devtree/devictreedlg.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "base/log/clogger.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/talk/audiosetdlg.h"
#include "client/talk/talkhandler.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/uithreadcheck.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/tabctrl.h"

namespace {

using Node = IOrganizationView::Node;

constexpr COLORREF kTalkColour = 255;  // red
constexpr int kLiveSessionOpen = 3;
constexpr const char* kTabOrderDefault = "0,1,2,3";

// Rows and columns of the tree's image table.
constexpr int kRowDevice = 1, kRowIpc = 2, kRowChannel = 3, kRowDecoder = 6, kRowServer = 18;
// TV walls share the decoders' row.
constexpr int kRowTvWall = 6;

// Every item of a tree, a level before the next (the order the searches list them in).
template <class Visit>
void ForEachItemBreadthFirst(CTreeCtrl& tree, Visit visit)
{
    std::deque<HTREEITEM> queue;
    if (HTREEITEM first = tree.GetRootItem())
        queue.push_back(first);
    while (!queue.empty()) {
        HTREEITEM item = queue.front();
        queue.pop_front();
        for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
            queue.push_back(child);
        visit(item);
    }
}

CDataCenter* DataStore()
{
    CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

void RegisterTemplate()
{
    if (FindDialogTemplate(IDD_DEVICE_TREE) != nullptr)
        return;
    DialogTemplate panel;
    panel.id = IDD_DEVICE_TREE;
    panel.caption = "DeviceTreeList";
    panel.style = WS_CHILD;
    panel.cx = 149;  // 224 x 669 pixels, the right tool bar's size
    panel.cy = 412;
    RegisterDialogTemplate(panel);
}

}  // namespace

CDevicTreeDlg::Services CDevicTreeDlg::DefaultServices(IMainWindowServices* main, CVideoDisplayDlg* grid)
{
    Services s;
    s.monitor = CMonitorHandler::GetInstance();
    s.selectedWindow = [main] {
        HWND render = 0;
        return main != nullptr ? main->GetSelectedWindow(&render) : -1;
    };
    s.lastWindow = [grid] { return grid != nullptr ? grid->GetLastVisibleWindow() : 0; };
    s.showWindowText = [main](int window, const std::string& text) {
        if (main != nullptr)
            main->ShowWindowText(window, text, 0);
    };
    s.messageBox = [main](const std::string& text, const std::string& caption) {
        ShowMessageBoxEx(main != nullptr ? main->Window() : nullptr, text, caption, MB_ICONEXCLAMATION);
    };
    s.notice = [main](const std::string& text) {
        if (main != nullptr)
            main->ShowNotice(text);
    };
    s.chooseStreamType = [](const std::string& id, bool isDevice, int window) {
        return CClientConfig::GetInstance()->ChooseStreamType(id, isDevice, window);
    };
    s.projectRunning = [] { return CClientConfig::GetInstance()->m_RunningItem.running != 0; };
    s.projectEditing = [] { return CClientConfig::GetInstance()->m_RunningItem.settingsWindowOpen != 0; };
    s.enableDirectMatrix = [] { return CClientConfig::GetInstance()->m_nEnableDirectMatrix != 0; };
    s.hideEmptyDepartments = [] { return CClientConfig::GetInstance()->m_nHideNoDeviceOrg != 0; };
    s.visitorMode = [] {
        CDataCenter* store = DataStore();
        return store != nullptr && store->Visitor() != 0;
    };
    s.translate = [](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); };
    s.channelLiveState = [](const std::string& id) {
        CDataCenter* store = DataStore();
        return store != nullptr ? store->GetChannelLiveState(id.c_str()) : 1;
    };
    s.findWindowByHandle = [grid](int32_t handle) {
        int window = -1, sub = -1;
        if (grid == nullptr || grid->FindWindowByHandle(handle, &window, &sub) != 0)
            return -1;
        return window;
    };
    s.talkTarget = [] {
        CTalkHandler* talk = CTalkHandler::GetInstance();
        if (talk->GetState() == CTalkHandler::kIdle)
            return std::pair<std::string, int>{};
        return std::pair<std::string, int>{talk->GetDeviceId(), talk->GetChannelFlag() != 0 ? talk->GetChannel() : -1};
    };
    s.isTalkingWith = [](const std::string& deviceId, bool byChannel, int channel) {
        return CTalkHandler::GetInstance()->IsTalkingWith(deviceId, byChannel, channel);
    };
    s.stopTalk = [] { CTalkHandler::GetInstance()->StopTalk(); };
    s.startTalk = [main](const std::string& deviceId, int channel, bool byChannel, const std::string&) {
        if (!StartTalkThroughAudioSettings(deviceId, byChannel, channel, main != nullptr ? main->Window() : nullptr))
            return;
        CTalkHandler* talk = CTalkHandler::GetInstance();
        talk->SetState(CTalkHandler::kTreeTalk);
        talk->SetDeviceId(deviceId);
    };
    s.deviceKnown = [](const std::string& deviceId) {
        CDataCenter* store = DataStore();
        return store != nullptr && store->GetDeviceStatus(deviceId.c_str()) != 2;
    };
    s.configFile = qel::ProgramFolder() + "/Qel_Config.ini";
    s.favorites = CUserFavoriteDlg::DefaultServices(main, grid);
    return s;
}

CDevicTreeDlg::CDevicTreeDlg(CWnd* parent, Services services)
    : CDialog(IDD_DEVICE_TREE, parent), services_(std::move(services)), tab_(std::make_unique<CTabCtrlEx>())
{
    RegisterTemplate();
    tabNames_ = {{kTabOrganize, "Organize"}, {kTabAlarmOut, "AlarmOut"}, {kTabFavorite, "Favorite"}};
    tabOrder_ =
        services_.configFile.empty() ? kTabOrderDefault : CClientConfig::ReadDeviceTabOrder(services_.configFile);
    if (tabOrder_.size() != 7)
        tabOrder_ = kTabOrderDefault;
}

CDevicTreeDlg::~CDevicTreeDlg()
{
    if (tab_->GetSafeHwnd() != 0 && !services_.configFile.empty()) {
        std::array<int, 4> ids{0, 0, 0, 0};
        for (int i = 0; i < 4 && i < tab_->GetItemCount(); ++i)
            for (const auto& [id, name] : tabNames_)
                if (tab_->TabText(i) == Tr(name))
                    ids[static_cast<size_t>(i)] = id;
        CClientConfig::WriteDeviceTabOrder(ids, services_.configFile);
    }
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

std::string CDevicTreeDlg::Tr(const std::string& text) const
{
    return services_.translate ? services_.translate(text) : text;
}

BOOL CDevicTreeDlg::Create(CWnd* parent, const RECT& rect, const IOrganizationView* view)
{
    if (view != nullptr) {
        view_ = view;
    } else {
        if (snapshot_.Store() == nullptr)
            snapshot_.SetStore(DataStore());
        view_ = &snapshot_;
    }
    if (!CDialog::Create(IDD_DEVICE_TREE, parent))
        return FALSE;
    MoveWindow(rect);
    Layout();
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDevicTreeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    dialogBrush_.CreateSolidBrush(skin.dialogBkColor);
    editBrush_.CreateSolidBrush(skin.editBkColor);
    if (view_ == nullptr) {
        snapshot_.SetStore(DataStore());
        view_ = &snapshot_;
    }
    SetWindowText(Tr("DeviceTreeList"));
    const RECT none{0, 0, 10, 10};
    tab_->SetDragEnable(true);
    tab_->Create(WS_CHILD | WS_VISIBLE, none, this, IDC_DEVTREE_TAB);
    for (int position = 0; position < 3; ++position) {
        const int id = std::atoi(tabOrder_.substr(static_cast<size_t>(2 * position), 1).c_str());
        auto name = tabNames_.find(id);
        if (name != tabNames_.end())
            tab_->InsertTab(position, Tr(name->second));
    }
    tab_->SetCurSel(0);
    currentTab_ = std::atoi(tabOrder_.substr(0, 1).c_str());

    for (CMyTreeCtrl* tree : {&organizationTree_, &alarmOutTree_, &resultTree_}) {
        tree->SetView(view_);
        tree->m_sink = this;
    }
    organizationTree_.Create(WS_CHILD | WS_VISIBLE, none, this, IDC_DEVTREE_ORGANIZATION);
    organizationTree_.m_dragEnabled = 1;
    organizationTree_.m_dragKind = 1;
    alarmOutTree_.Create(WS_CHILD, none, this, IDC_DEVTREE_ALARMOUT);
    alarmOutTree_.m_dragEnabled = 0;
    resultTree_.Create(WS_CHILD, none, this, IDC_DEVTREE_RESULT);
    search_.Create(WS_CHILD | WS_VISIBLE, none, this, IDC_DEVTREE_SEARCH);
    clear_.Create("X", WS_CHILD, none, this, IDC_DEVTREE_CLEAR);
    searchModeButton_.Create("", WS_CHILD | WS_VISIBLE, none, this, IDC_DEVTREE_SEARCH_MODE);
    CMyTreeCtrl* trees[3] = {&organizationTree_, &alarmOutTree_, &resultTree_};
    for (int i = 0; i < 3; ++i)
        scrollFrames_[i].Wrap(trees[i], qel::toolkit::SharedScrollbarImage());

    favorites_ = std::make_unique<CUserFavoriteDlg>(this, services_.favorites);
    favorites_->Create(this, none);
    favorites_->FillTree();

    ReloadTrees(1);
    OnTabChanged();
    resultTree_.ShowWindow(SW_HIDE);
    Layout();
    SetSearchMode(0);
    return TRUE;
}

HBRUSH CDevicTreeDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}

void CDevicTreeDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CDevicTreeDlg::Layout()
{
    if (resultTree_.GetSafeHwnd() == 0)
        return;
    RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    tab_->MoveWindow(RECT{0, 22, width, 48});
    // The search row sits above the tabs; the clear button takes its right end while text is in.
    constexpr int kModeWidth = 110, kClearWidth = 22;
    const int modeLeft = std::max(width - kModeWidth, 0);
    const int editRight = resultShown_ ? modeLeft - kClearWidth - 2 : modeLeft - 2;
    search_.MoveWindow(RECT{0, 0, std::max(editRight, 1), 20});
    clear_.MoveWindow(RECT{modeLeft - kClearWidth - 1, 0, modeLeft - 1, 20});
    searchModeButton_.MoveWindow(RECT{modeLeft, 0, width, 20});
    const RECT trees{0, 47, width, std::max<int32_t>(client.bottom, 48)};
    CMyTreeCtrl* treeWindows[3] = {&organizationTree_, &alarmOutTree_, &resultTree_};
    for (int i = 0; i < 3; ++i) {
        if (scrollFrames_[i].GetSafeHwnd() != 0)
            scrollFrames_[i].MoveWindow(trees);
        else
            treeWindows[i]->MoveWindow(trees);
    }
    if (favorites_ != nullptr && favorites_->GetSafeHwnd() != 0)
        favorites_->MoveWindow(trees);
}

void CDevicTreeDlg::ShowFavoritesPage()
{
    if (favorites_ != nullptr && favorites_->GetSafeHwnd() != 0)
        favorites_->ShowWindow(currentTab_ == kTabFavorite && !resultShown_ ? SW_SHOW : SW_HIDE);
}

// ---- Trees ----

void CDevicTreeDlg::ReloadTrees(int withAlarmOut)
{
    if (organizationTree_.GetSafeHwnd() == 0)
        return;
    reloading_ = true;
    if (view_ == &snapshot_)
        snapshot_.Reload();
    if (withAlarmOut != 0) {
        alarmOutTree_.LoadTree(kTreeDepartments | kTreeDevices | kTreeAlarmOutputs, true, false);
        if (HTREEITEM first = alarmOutTree_.GetRootItem())
            alarmOutTree_.Expand(first, TVE_EXPAND);
    }
    const bool hideEmpty = services_.hideEmptyDepartments && services_.hideEmptyDepartments();
    tvWallItems_.clear();
    organizationTree_.LoadTree(kTreeMatrices | 0x20 | kTreeDepartments | kTreeDevices | kTreeChannels, hideEmpty,
                               false);
    ReloadTvWallItems();
    if (HTREEITEM first = organizationTree_.GetRootItem())
        organizationTree_.Expand(first, TVE_EXPAND);
    RunSearch();
    reloading_ = false;
    Invalidate();
}

void CDevicTreeDlg::ClearTrees()
{
    for (CMyTreeCtrl* tree : {&organizationTree_, &alarmOutTree_, &resultTree_})
        if (tree->GetSafeHwnd() != 0)
            tree->Clear();
    resultIds_.clear();
    resultFavorites_.clear();
    tvWallItems_.clear();
}

void CDevicTreeDlg::AddTvWallItems(HTREEITEM item, const std::vector<TvWallTreeDepartment>& departments)
{
    for (const TvWallTreeDepartment& department : departments) {
        if (item == nullptr)
            return;
        // The children the organisation gave the item, before its walls join them.
        HTREEITEM firstChild = organizationTree_.GetChildItem(item);
        for (const auto& [id, name] : department.walls) {
            // The tree keeps its own icons: the plain item's image index would show nothing.
            if (HTREEITEM wall = organizationTree_.InsertItem(name, item)) {
                organizationTree_.SetItemImage(wall, TreeImages::Index(kRowTvWall, 1));
                tvWallItems_[wall] = id;
            }
        }
        AddTvWallItems(firstChild, department.departments);
        // A TV-wall item pairs with no department.
        do
            item = organizationTree_.GetNextSiblingItem(item);
        while (item != nullptr && TvWallOfItem(item) >= 0);
    }
}

void CDevicTreeDlg::ReloadTvWallItems()
{
    if (organizationTree_.GetSafeHwnd() == 0)
        return;
    for (const auto& [item, wall] : tvWallItems_)
        organizationTree_.DeleteItem(item);
    tvWallItems_.clear();
    if (services_.tvWallTree)
        AddTvWallItems(organizationTree_.GetRootItem(), services_.tvWallTree());
}

int CDevicTreeDlg::TvWallOfItem(HTREEITEM item) const
{
    auto found = item != nullptr ? tvWallItems_.find(item) : tvWallItems_.end();
    return found != tvWallItems_.end() ? found->second : -1;
}

void CDevicTreeDlg::CollapseOfflineDevices()
{
    if (organizationTree_.GetSafeHwnd() != 0)
        organizationTree_.CollapseItemsWithImage(kRowDevice, 0);
}

void CDevicTreeDlg::SelectTab(int tabId)
{
    auto name = tabNames_.find(tabId);
    if (name == tabNames_.end() || tab_->GetSafeHwnd() == 0)
        return;
    for (int i = 0; i < tab_->GetItemCount(); ++i) {
        if (tab_->TabText(i) == Tr(name->second)) {
            tab_->SetCurSel(i);
            OnTabChanged();
            return;
        }
    }
}

void CDevicTreeDlg::OnTabChanged()
{
    const std::string text = tab_->TabText(tab_->GetCurSel());
    if (text == Tr("Organize")) {
        currentTab_ = kTabOrganize;
    } else if (text == Tr("AlarmOut")) {
        currentTab_ = kTabAlarmOut;
    } else if (text == Tr("Favorite")) {
        currentTab_ = kTabFavorite;
    }
    if (!resultShown_) {
        organizationTree_.ShowWindow(currentTab_ == kTabOrganize ? SW_SHOW : SW_HIDE);
        alarmOutTree_.ShowWindow(currentTab_ == kTabAlarmOut ? SW_SHOW : SW_HIDE);
    }
    ShowFavoritesPage();
    RunSearch();
}

void CDevicTreeDlg::SetSearchText(const std::string& text)
{
    search_.SetWindowText(text);
    RunSearch();
}

void CDevicTreeDlg::OnClearSearch()
{
    SetSearchText("");
}

void CDevicTreeDlg::CollapseItemsByImage(int row, int column)
{
    organizationTree_.CollapseItemsWithImage(row, column);
}

void CDevicTreeDlg::SetSearchMode(int mode)
{
    searchMode_ = mode == 1 ? 1 : 0;
    if (searchModeButton_.GetSafeHwnd() != 0)
        searchModeButton_.SetWindowText(Tr(searchMode_ == 1 ? "Search By Device" : "Search By Channel"));
    RunSearch();
}

void CDevicTreeDlg::RunSearch()
{
    if (search_.GetSafeHwnd() == 0)
        return;
    const std::string text = search_.GetWindowText();
    if (text.empty()) {
        resultShown_ = false;
        clear_.ShowWindow(SW_HIDE);
        resultTree_.ShowWindow(SW_HIDE);
        organizationTree_.ShowWindow(currentTab_ == kTabOrganize ? SW_SHOW : SW_HIDE);
        alarmOutTree_.ShowWindow(currentTab_ == kTabAlarmOut ? SW_SHOW : SW_HIDE);
        ShowFavoritesPage();
        Layout();
        return;
    }
    resultShown_ = true;
    clear_.ShowWindow(SW_SHOW);
    resultTree_.Clear();
    organizationTree_.ShowWindow(SW_HIDE);
    alarmOutTree_.ShowWindow(SW_HIDE);
    ShowFavoritesPage();
    resultTree_.ShowWindow(SW_SHOW);
    resultIds_.clear();
    resultFavorites_.clear();
    Layout();
    if (currentTab_ == kTabAlarmOut) {
        resultTree_.m_dragEnabled = 0;
        SearchTree(alarmOutTree_, kTabAlarmOut);
    } else {
        resultTree_.m_dragEnabled = 1;
        resultTree_.m_dragKind = 2;
        if (currentTab_ == kTabOrganize)
            SearchTree(organizationTree_, kTabOrganize);
        else if (currentTab_ == kTabFavorite)
            SearchFavorites();
    }
}

void CDevicTreeDlg::SearchFavorites()
{
    if (favorites_ == nullptr || favorites_->GetSafeHwnd() == 0)
        return;
    const std::string text = search_.GetWindowText();
    CTreeCtrlEx& source = favorites_->Tree();
    ForEachItemBreadthFirst(source, [&](HTREEITEM item) {
        XMLHistoryBase* node = favorites_->NodeOf(item);
        auto* favorite =
            node != nullptr && node->xmltype == kHistoryFavorite ? dynamic_cast<XMLFavorite*>(node) : nullptr;
        if (favorite == nullptr || source.GetItemText(item).find(text) == std::string::npos)
            return;
        const bool isDevice = favorite->favtype == kFavDevice;
        if (!isDevice && searchMode_ != 0)
            return;
        HTREEITEM found = resultTree_.InsertItem(favorite->name);
        if (found == nullptr)
            return;
        resultTree_.SetItemData(found, 0);
        resultFavorites_[found] = FoundFavorite{favorite->id, isDevice};
        resultIds_.emplace(favorite->id, found);
    });
    RefreshFoundFavorites();
}

void CDevicTreeDlg::RefreshFoundFavorites()
{
    for (const auto& [item, favorite] : resultFavorites_) {
        // The picture of the camera's organisation item, else its kind's plain one.
        HTREEITEM organisationItem = favorite.isDevice ? organizationTree_.FindDeviceItem(favorite.id)
                                                       : organizationTree_.FindChannelItem(favorite.id);
        int image = organisationItem != nullptr ? organizationTree_.GetItemImage(organisationItem) : -1;
        if (image < 0)
            image = TreeImages::Index(favorite.isDevice ? kRowIpc : kRowChannel, favorite.isDevice ? 1 : 0);
        resultTree_.SetItemImage(item, image);
    }
}

bool CDevicTreeDlg::OpenResultFavorite(HTREEITEM item, int window)
{
    auto found = resultFavorites_.find(item);
    if (currentTab_ != kTabFavorite || found == resultFavorites_.end())
        return false;
    if (services_.projectRunning && services_.projectRunning()) {
        ShowText(window, "Monitor project is running");
        return true;
    }
    if (window < 0)
        return true;
    const int stream =
        services_.chooseStreamType ? services_.chooseStreamType(found->second.id, found->second.isDevice, window) : 0;
    OpenCamera(found->second.id, found->second.isDevice, resultTree_.GetItemText(item), window, stream);
    return true;
}

void CDevicTreeDlg::SearchTree(CMyTreeCtrl& source, int tab)
{
    const std::string text = search_.GetWindowText();
    const unsigned flags = tab == kTabAlarmOut ? (kTreeDepartments | kTreeDevices | kTreeAlarmOutputs)
                                               : (0x20 | kTreeDevices | kTreeChannels);
    const bool editing = services_.projectEditing && services_.projectEditing();
    ForEachItemBreadthFirst(source, [&](HTREEITEM item) {
        if (source.GetItemText(item).find(text) == std::string::npos)
            return;
        Node node = NodeOf(source, item);
        if (node == nullptr)
            return;
        const int type = view_->Type(node);
        if (type == IOrganizationView::kChannel && searchMode_ == 0) {
            Node device = view_->DeviceOf(node);
            if (device != nullptr && (view_->IsOnline(device) || editing))
                resultTree_.InsertChannel(node, TVI_ROOT, true);
        } else if (type == IOrganizationView::kAlarmOut && searchMode_ == 0 && tab == kTabAlarmOut) {
            resultTree_.InsertAlarmOutItem(node);
        } else if (type == IOrganizationView::kDevice) {
            if (searchMode_ == 1 || (tab == kTabOrganize && IsIpc(node)))
                resultTree_.InsertDevice(node, TVI_ROOT, flags, false);
        } else if (type == IOrganizationView::kDecoder && searchMode_ == 1) {
            resultTree_.InsertDecoder(node, TVI_ROOT);
        }
    });
}

Node CDevicTreeDlg::NodeOf(CMyTreeCtrl& tree, HTREEITEM item) const
{
    if (item == nullptr || tree.GetSafeHwnd() == 0)
        return nullptr;
    return reinterpret_cast<Node>(tree.GetItemData(item));
}

bool CDevicTreeDlg::IsIpc(Node node) const
{
    return node != nullptr && view_->Type(node) == IOrganizationView::kDevice && view_->TypeText(node) == "IPC";
}

bool CDevicTreeDlg::IsDeviceOrMatrix(Node node) const
{
    if (node == nullptr)
        return false;
    const int type = view_->Type(node);
    return type == IOrganizationView::kDevice || type == IOrganizationView::kMatrix;
}

bool CDevicTreeDlg::ParentIsDeviceOrMatrix(Node channel) const
{
    return channel != nullptr && IsDeviceOrMatrix(view_->DeviceOf(channel));
}

bool CDevicTreeDlg::RefuseExpand(CMyTreeCtrl& tree, HTREEITEM item)
{
    Node node = NodeOf(tree, item);
    if (node == nullptr)
        return false;
    const int type = view_->Type(node);
    const bool editing = services_.projectEditing && services_.projectEditing();
    if (&tree == &alarmOutTree_)
        return type == IOrganizationView::kDevice && !view_->IsOnline(node);
    if (type == IOrganizationView::kDecoder)
        return !view_->IsOnline(node);
    if (&tree == &resultTree_)
        return type == IOrganizationView::kDevice && !view_->IsOnline(node) && !editing;
    return IsDeviceOrMatrix(node) && !view_->IsOnline(node) && !editing;
}

// ---- The sink ----

int CDevicTreeDlg::ViewImageFor(Node device, bool withViewing) const
{
    const std::string type = view_->TypeText(device);
    const bool online = view_->IsOnline(device);
    if (type == "IPC") {
        int column = online ? 1 : 0;
        if (withViewing && online && services_.channelLiveState &&
            services_.channelLiveState(view_->Id(device)) == kLiveSessionOpen && ChannelInWindow(view_->Id(device)))
            column = 2;
        return TreeImages::Index(kRowIpc, column);
    }
    return TreeImages::Index(type == "SVR" ? kRowServer : kRowDevice, online ? 1 : 0);
}

bool CDevicTreeDlg::ChannelInWindow(const std::string& id) const
{
    if (services_.monitor == nullptr)
        return false;
    for (int w = 0; w < CVideoWindowRecords::kCount; ++w) {
        const WND_VIDEO_INFO* r = services_.monitor->Record(w);
        if (r != nullptr && r->playState == 1 && r->cameraId == id)
            return true;
    }
    return false;
}

int CDevicTreeDlg::ItemImage(Node node, CMyTreeCtrl* tree, int)
{
    if (node == nullptr || view_ == nullptr)
        return -1;
    const int type = view_->Type(node);
    if (IsDeviceOrMatrix(node))
        return ViewImageFor(node, tree != &alarmOutTree_);
    if (type == IOrganizationView::kDecoder)
        return TreeImages::Index(kRowDecoder, view_->IsOnline(node) ? 1 : 0);
    if (type == IOrganizationView::kChannel) {
        const std::string id = view_->Id(node);
        if (services_.channelLiveState && services_.channelLiveState(id) == kLiveSessionOpen && ChannelInWindow(id))
            return TreeImages::Index(kRowChannel + view_->CameraKind(node), 1);
    }
    return -1;
}

int CDevicTreeDlg::ItemColor(Node node, COLORREF* color, CMyTreeCtrl*, int)
{
    if (node == nullptr || !services_.talkTarget)
        return 0;
    const auto [deviceId, channel] = services_.talkTarget();
    if (deviceId.empty())
        return 0;
    const int type = view_->Type(node);
    bool talking = false;
    if (type == IOrganizationView::kDevice) {
        talking = view_->Id(node) == deviceId && view_->TypeText(node) != "SVR";
    } else if (type == IOrganizationView::kChannel && view_->DeviceOf(node) != nullptr) {
        Node device = view_->DeviceOf(node);
        talking =
            view_->TypeText(device) == "SVR" && view_->Id(device) == deviceId && view_->ChannelNumber(node) == channel;
    }
    if (!talking)
        return 0;
    *color = kTalkColour;
    return 1;
}

// ---- Updates ----

std::vector<CMyTreeCtrl*> CDevicTreeDlg::ItemTrees()
{
    return {&organizationTree_, &resultTree_};
}

void CDevicTreeDlg::ApplyToItems(const std::string& id, bool device,
                                 const std::function<void(CMyTreeCtrl&, HTREEITEM)>& apply)
{
    for (CMyTreeCtrl* tree : ItemTrees()) {
        if (tree->GetSafeHwnd() == 0)
            continue;
        HTREEITEM item = device ? tree->FindDeviceItem(id) : tree->FindChannelItem(id);
        if (item != nullptr)
            apply(*tree, item);
    }
}

void CDevicTreeDlg::UpdateDeviceStatus(const std::string& id, int kind, int status)
{
    if (GetSafeHwnd() == 0)
        return;
    if (kind == 2) {
        const int image = TreeImages::Index(kRowDecoder, status == 1 ? 1 : 0);
        for (CMyTreeCtrl* tree : ItemTrees()) {
            HTREEITEM item = tree->FindDecoderItem(id);
            if (item == nullptr)
                continue;
            tree->SetItemImage(item, image);
            if (status != 1)
                tree->Expand(item, TVE_COLLAPSE);
        }
        Invalidate();
        return;
    }
    HTREEITEM item = organizationTree_.FindDeviceItem(id);
    Node node = NodeOf(organizationTree_, item);
    if (node == nullptr) {
        item = resultTree_.FindDeviceItem(id);
        node = NodeOf(resultTree_, item);
    }
    if (node == nullptr)
        return;
    const bool online = view_->IsOnline(node);
    ApplyToItems(id, true, [&](CMyTreeCtrl& tree, HTREEITEM it) {
        const int image = ViewImageFor(node, true);
        tree.SetItemImage(it, image);
        if (!online)
            tree.Expand(it, TVE_COLLAPSE);
    });
    if (HTREEITEM out = alarmOutTree_.FindDeviceItem(id)) {
        const int image = ViewImageFor(node, false);
        alarmOutTree_.SetItemImage(out, image);
        if (!online)
            alarmOutTree_.Expand(out, TVE_COLLAPSE);
    }
    if (favorites_ != nullptr && IsIpc(node))
        favorites_->UpdateDeviceIcons(
            id, online && services_.channelLiveState && services_.channelLiveState(id) == kLiveSessionOpen ? 1 : 0);
    RefreshFoundFavorites();
    Invalidate();
}

void CDevicTreeDlg::UpdateViewImage(const std::string& id, bool isDevice, bool viewing)
{
    if (GetSafeHwnd() == 0)
        return;
    ApplyToItems(id, isDevice, [&](CMyTreeCtrl& tree, HTREEITEM item) {
        Node node = NodeOf(tree, item);
        if (node == nullptr)
            return;
        int image = -1;
        if (isDevice) {
            if (!IsIpc(node) || !view_->IsOnline(node))
                return;
            image = TreeImages::Index(kRowIpc, viewing ? 2 : 1);
        } else {
            image = TreeImages::Index(kRowChannel + view_->CameraKind(node), viewing ? 1 : 0);
        }
        tree.SetItemImage(item, image);
    });
    if (favorites_ != nullptr) {
        if (isDevice)
            favorites_->UpdateDeviceIcons(id, viewing ? 1 : 0);
        else
            favorites_->UpdateChannelIcons(id, viewing ? 1 : 0);
    }
    RefreshFoundFavorites();
}

void CDevicTreeDlg::UpdateTalkState(const std::string& deviceId, int channel, bool talking, bool notify)
{
    if (GetSafeHwnd() == 0)
        return;
    for (CMyTreeCtrl* tree : ItemTrees()) {
        HTREEITEM item = tree->FindDeviceItem(deviceId);
        Node device = NodeOf(*tree, item);
        if (device == nullptr)
            continue;
        if (channel != -1) {
            Node node = view_->Channel(device, channel);
            item = node != nullptr ? tree->FindChannelItem(view_->Id(node)) : nullptr;
            if (item == nullptr)
                continue;
        }
        if (talking)
            tree->SetItemColor(item, kTalkColour);
        else
            tree->ClearItemColor(item);
        tree->SetItemBold(item, talking);
    }
    if (notify && services_.notice)
        services_.notice(Tr(talking ? "Device Talk open!" : "Device Talk close!"));
}

// ---- Logic events ----

int CDevicTreeDlg::HandleNotify(const LOGIC_COMMAND& record)
{
    QEL_ASSERT_UI_THREAD();
    if (GetSafeHwnd() == 0)
        return -1;
    switch (record.id) {
        case LOT_Ui_ConnectionState:
            if (record.param[0] == 0)
                ClearTrees();
            break;
        case LOT_Ui_ReloginResult:
            if (record.param[0] == 0)
                ReloadTrees(1);
            break;
        case LOT_Ui_LiveState: {
            const int window = services_.findWindowByHandle ? services_.findWindowByHandle(record.param[2]) : -1;
            if (window < 0 || services_.monitor == nullptr)
                return -1;
            const WND_VIDEO_INFO* r = services_.monitor->Record(window);
            const bool isDevice = GetParam64(record, 4) != 0;
            if (r != nullptr && r->cameraId == record.text1 && r->playState == 1 && record.param[0] == 0)
                UpdateViewImage(record.text1, isDevice, true);
            break;
        }
        case LOT_Ui_DeviceStatus:
            UpdateDeviceStatus(record.text1, record.param[1], record.param[0]);
            break;
        case LOT_Ui_TalkEnded:
            if (services_.talkTarget) {
                const auto [deviceId, channel] = services_.talkTarget();
                UpdateTalkState(deviceId, channel, false, false);
            }
            break;
        default:
            break;
    }
    return 0;
}

int CDevicTreeDlg::HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    QEL_ASSERT_UI_THREAD();
    if (GetSafeHwnd() == 0)
        return -1;
    const bool ok = answer.result == LR_OK;
    // A talk request carries its channel in the last two slots when it names one.
    const int talkChannel = request.param[9] != 0 ? request.param[8] : -1;
    switch (request.id) {
        case LOT_Live_CloseWindow: {
            if (!ok)
                break;
            if (request.param[0] == 0 &&
                (!services_.findWindowByHandle || services_.findWindowByHandle(request.param[2]) < 0))
                break;
            [[fallthrough]];
        }
        case LOT_Live_PauseWindow: {
            const bool isDevice = GetParam64(request, 4) != 0;
            if (!services_.channelLiveState || services_.channelLiveState(request.text1) != kLiveSessionOpen)
                UpdateViewImage(request.text1, isDevice, false);
            break;
        }
        case LOT_Live_CloseCamera:
            UpdateViewImage(request.text1, request.param[0] != 0, false);
            break;
        case LOT_Cms_DeviceStatus:
            if (ok)
                UpdateDeviceStatus(request.text1, request.param[0], answer.param[0]);
            break;
        case LOT_Talk_Start:
            UpdateTalkState(request.text1, talkChannel, ok, ok);
            break;
        case LOT_Talk_Stop:
            UpdateTalkState(request.text1, talkChannel, false, true);
            break;
        case LOT_Talk_StartBroadcast:
            if (ok)
                UpdateTalkState(request.text1, talkChannel, true, false);
            break;
        case LOT_Talk_StopBroadcast:
            UpdateTalkState(request.text1, talkChannel, false, false);
            break;
        default:
            break;
    }
    return 0;
}

// ---- Opening video ----

void CDevicTreeDlg::ShowText(int window, const std::string& text)
{
    if (services_.showWindowText)
        services_.showWindowText(window, Tr(text));
}

void CDevicTreeDlg::OpenCamera(const std::string& id, bool isDevice, const std::string& title, int window, int stream)
{
    if (stream == 0)
        stream = services_.chooseStreamType ? services_.chooseStreamType(id, isDevice, window) : 1;
    if (services_.openCamera)
        services_.openCamera(id, isDevice, title, window, stream);
    else if (services_.monitor != nullptr)
        services_.monitor->OpenCamera(id, isDevice ? 1 : 0, title, window, stream);
}

int CDevicTreeDlg::OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput)
{
    if (item == nullptr)
        return -1;
    if (treeKind == kTreeKindResult && OpenResultFavorite(item, window))
        return 0;
    CMyTreeCtrl& tree = treeKind == kTreeKindResult ? resultTree_ : organizationTree_;
    Node node = NodeOf(tree, item);
    if (node == nullptr)
        return -1;
    if (services_.projectRunning && services_.projectRunning()) {
        ShowText(window, "Monitor project is running");
        return -1;
    }
    const int last = services_.lastWindow ? services_.lastWindow() : 0;
    std::string id, title;
    bool isDevice = false;
    bool right = false;
    switch (view_->Type(node)) {
        case IOrganizationView::kDepartment:
            return OpenDepartment(item, &window, last, 1);
        case IOrganizationView::kDevice:
        case IOrganizationView::kMatrix:
            if (!IsIpc(node))
                return OpenAllChannelsIn(tree, item, &window, last);
            id = view_->Id(node);
            title = view_->Title(node);
            isDevice = true;
            right = view_->CarriesRight(node, RIGHT_LIVE_VIEW);
            break;
        case IOrganizationView::kChannel: {
            Node device = view_->DeviceOf(node);
            if (!IsDeviceOrMatrix(device))
                return -3;
            id = view_->Id(node);
            title = view_->Title(node);
            right = view_->Grants(device, RIGHT_LIVE_VIEW, view_->ChannelNumber(node));
            break;
        }
        default:
            return -1;
    }
    if (window == -1) {
        if (services_.messageBox)
            services_.messageBox(Tr("Please select a window!"), Tr("System Prompt"));
        return -1;
    }
    if (!right) {
        ShowText(window, "No right to monitor");
        return -1;
    }
    if (switchToOutput != 0 && services_.switchToOutput)
        services_.switchToOutput(id, decoderId_, decoderChannel_);
    OpenCamera(id, isDevice, title, window);
    return 0;
}

int CDevicTreeDlg::OpenAllChannels(HTREEITEM deviceItem, int* window, int lastWindow)
{
    return OpenAllChannelsIn(organizationTree_, deviceItem, window, lastWindow);
}

int CDevicTreeDlg::OpenAllChannelsIn(CMyTreeCtrl& tree, HTREEITEM deviceItem, int* window, int lastWindow)
{
    if (deviceItem == nullptr || window == nullptr || *window == -1 || *window > lastWindow)
        return -1;
    Node device = NodeOf(tree, deviceItem);
    if (device == nullptr)
        return -2;
    if (!IsDeviceOrMatrix(device) || !view_->IsOnline(device))
        return 0;
    if (IsIpc(device)) {
        if (view_->CarriesRight(device, RIGHT_LIVE_VIEW)) {
            OpenCamera(view_->Id(device), true, view_->Title(device), *window);
            ++*window;
        }
        return 0;
    }
    for (HTREEITEM child = tree.GetChildItem(deviceItem); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        Node channel = NodeOf(tree, child);
        if (channel == nullptr || view_->Type(channel) != IOrganizationView::kChannel ||
            !view_->Grants(device, RIGHT_LIVE_VIEW, view_->ChannelNumber(channel)))
            continue;
        OpenCamera(view_->Id(channel), false, view_->Title(device), *window);
        ++*window;
        if (*window > lastWindow)
            return 0;
    }
    return 0;
}

int CDevicTreeDlg::OpenDepartment(HTREEITEM item, int* window, int lastWindow, int enabled)
{
    Node node = NodeOf(organizationTree_, item);
    if (node == nullptr || enabled == 0 || window == nullptr)
        return -1;
    if (IsDeviceOrMatrix(node))
        return OpenAllChannels(item, window, lastWindow);
    if (view_->Type(node) != IOrganizationView::kDepartment)
        return 0;
    for (HTREEITEM child = organizationTree_.GetChildItem(item); child != nullptr;
         child = organizationTree_.GetNextSiblingItem(child)) {
        if (*window == -1 || *window > lastWindow)
            break;
        OpenDepartment(child, window, lastWindow, enabled);
    }
    return 0;
}

void CDevicTreeDlg::OpenSelected()
{
    HTREEITEM item = organizationTree_.GetSelectedItem();
    Node node = NodeOf(organizationTree_, item);
    if (node == nullptr)
        return;
    const bool channelOfDevice = view_->Type(node) == IOrganizationView::kChannel && view_->DeviceOf(node) != nullptr &&
                                 view_->Type(view_->DeviceOf(node)) == IOrganizationView::kDevice;
    if (IsIpc(node) || channelOfDevice)
        OpenFromTree(item, services_.selectedWindow ? services_.selectedWindow() : -1, kTreeKindOrganization,
                     services_.enableDirectMatrix && services_.enableDirectMatrix() ? 1 : 0);
}

void CDevicTreeDlg::OpenWithStream(int streamType)
{
    CMyTreeCtrl& tree = resultShown_ ? resultTree_ : organizationTree_;
    Node node = NodeOf(tree, tree.GetSelectedItem());
    if (node == nullptr)
        return;
    const bool channel = view_->Type(node) == IOrganizationView::kChannel;
    if (!(channel ? ParentIsDeviceOrMatrix(node) : IsIpc(node)))
        return;
    const int window = services_.selectedWindow ? services_.selectedWindow() : -1;
    if (window == -1) {
        if (services_.messageBox)
            services_.messageBox(Tr("Please select a window!"), Tr("System Prompt"));
        return;
    }
    if (services_.projectRunning && services_.projectRunning()) {
        ShowText(window, "Monitor project is running");
        return;
    }
    if (!channel && !view_->IsOnline(node))
        return;
    const bool right = channel ? view_->Grants(view_->DeviceOf(node), RIGHT_LIVE_VIEW, view_->ChannelNumber(node))
                               : view_->CarriesRight(node, RIGHT_LIVE_VIEW);
    if (!right) {
        ShowText(window, "No right to monitor");
        return;
    }
    OpenCamera(view_->Id(node), !channel, view_->Title(node), window, streamType);
}

void CDevicTreeDlg::OnOrganizationDblClick(HTREEITEM item)
{
    Node node = NodeOf(organizationTree_, item);
    if (node == nullptr)
        return;
    const int window = services_.selectedWindow ? services_.selectedWindow() : -1;
    const bool direct = services_.enableDirectMatrix && services_.enableDirectMatrix();
    if (IsIpc(node) || (view_->Type(node) == IOrganizationView::kChannel && ParentIsDeviceOrMatrix(node)))
        OpenFromTree(item, window, kTreeKindOrganization, direct ? 1 : 0);
}

void CDevicTreeDlg::OnResultDblClick(HTREEITEM item)
{
    if (resultFavorites_.count(item) != 0 && currentTab_ == kTabFavorite) {
        OpenResultFavorite(item, services_.selectedWindow ? services_.selectedWindow() : -1);
        return;
    }
    Node node = NodeOf(resultTree_, item);
    if (node == nullptr || currentTab_ == kTabAlarmOut)
        return;
    const int window = services_.selectedWindow ? services_.selectedWindow() : -1;
    if (services_.projectRunning && services_.projectRunning()) {
        ShowText(window, "Monitor project is running");
        return;
    }
    const bool direct = services_.enableDirectMatrix && services_.enableDirectMatrix();
    if (IsIpc(node) || (view_->Type(node) == IOrganizationView::kChannel && ParentIsDeviceOrMatrix(node)))
        OpenFromTree(item, window, kTreeKindResult, direct ? 1 : 0);
}

void CDevicTreeDlg::SelectCameraItem(const std::string& cameraId, bool isDevice)
{
    if (GetSafeHwnd() == 0 || !IsWindowVisible())
        return;
    for (CMyTreeCtrl* tree : ItemTrees()) {
        HTREEITEM item = isDevice ? tree->FindDeviceItem(cameraId) : tree->FindChannelItem(cameraId);
        if (item == nullptr)
            continue;
        tree->ExpandToItem(item);
        tree->SelectItem(item);
    }
    if (favorites_ != nullptr && currentTab_ == kTabFavorite)
        favorites_->SelectFavorite(cameraId, isDevice);
}

// ---- Messages ----

BOOL CDevicTreeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr)
        return CDialog::OnNotify(wParam, lParam, result);
    const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
    const UINT id = static_cast<UINT>(header->idFrom);
    CMyTreeCtrl* tree = id == IDC_DEVTREE_ORGANIZATION ? &organizationTree_
                        : id == IDC_DEVTREE_ALARMOUT   ? &alarmOutTree_
                        : id == IDC_DEVTREE_RESULT     ? &resultTree_
                                                       : nullptr;
    switch (header->code) {
        case TCN_SELCHANGE:
            if (id == IDC_DEVTREE_TAB) {
                OnTabChanged();
                return TRUE;
            }
            break;
        case TVN_ITEMEXPANDING:
            if (tree != nullptr && tv->action == TVE_EXPAND) {
                *result = RefuseExpand(*tree, tv->itemNew.hItem) ? 1 : 0;
                return TRUE;
            }
            break;
        case TVN_SELCHANGED:
            if (tree == &organizationTree_ && services_.enableDirectMatrix && services_.enableDirectMatrix()) {
                Node node = NodeOf(organizationTree_, tv->itemNew.hItem);
                Node decoder = node != nullptr ? view_->DeviceOf(node) : nullptr;
                if (node != nullptr && view_->Type(node) == IOrganizationView::kChannel && decoder != nullptr &&
                    view_->Type(decoder) == IOrganizationView::kDecoder) {
                    if (HTREEITEM old = organizationTree_.FindDecoderItem(decoderId_)) {
                        for (HTREEITEM c = organizationTree_.GetChildItem(old); c != nullptr;
                             c = organizationTree_.GetNextSiblingItem(c)) {
                            Node n = NodeOf(organizationTree_, c);
                            if (n != nullptr && view_->ChannelNumber(n) == decoderChannel_) {
                                organizationTree_.SetItemBold(c, false);
                                organizationTree_.ClearItemColor(c);
                            }
                        }
                    }
                    decoderId_ = view_->Id(decoder);
                    decoderChannel_ = view_->ChannelNumber(node);
                    organizationTree_.SetItemBold(tv->itemNew.hItem, true);
                    organizationTree_.SetItemColor(tv->itemNew.hItem, kTalkColour);
                }
            }
            break;
        case NM_DBLCLK:
            if (tree == &organizationTree_ && tv->itemNew.hItem == organizationTree_.GetSelectedItem()) {
                OnOrganizationDblClick(tv->itemNew.hItem);
                return TRUE;
            }
            if (tree == &resultTree_ && tv->itemNew.hItem == resultTree_.GetSelectedItem()) {
                OnResultDblClick(tv->itemNew.hItem);
                return TRUE;
            }
            break;
        case NM_RCLICK:
            if (tree != nullptr && tv->itemNew.hItem != nullptr) {
                tree->SelectItem(tv->itemNew.hItem);
                OnRightClick(*tree);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CDevicTreeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_DEVTREE_SEARCH && code == EN_CHANGE) {
        RunSearch();
        return TRUE;
    }
    if (id == IDC_DEVTREE_CLEAR && code == BN_CLICKED) {
        SetSearchText("");
        return TRUE;
    }
    if (id == IDC_DEVTREE_SEARCH_MODE && code == BN_CLICKED) {
        CMenu menu;
        if (menu.CreatePopupMenu()) {
            menu.AppendMenu(MF_STRING, ID_TREE_SEARCH_BY_CHANNEL, Tr("Search By Channel").c_str());
            menu.AppendMenu(MF_STRING, ID_TREE_SEARCH_BY_DEVICE, Tr("Search By Device").c_str());
            RECT r{};
            searchModeButton_.GetWindowRect(&r);
            const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, r.left, r.bottom, this));
            if (chosen != 0)
                OnCommand(chosen);
        }
        return TRUE;
    }
    if (lParam == 0 && id >= ID_TREE_SEARCH) {
        OnCommand(id);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
