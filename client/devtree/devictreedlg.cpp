#include "client/devtree/devictreedlg.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "base/log/clogger.h"
#include "client/devtree/devictreekeyboard.h"
#include "client/devtree/devictreemenus.h"
#include "client/devtree/devictreeopener.h"
#include "client/devtree/devictreeparts.h"
#include "client/devtree/devictreerules.h"
#include "client/devtree/devictreesearch.h"
#include "client/devtree/devictreestatus.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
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

using devictree::kRowDevice;
using devictree::kRowTvWall;
using devictree::kTalkColour;

namespace {

using Node = IOrganizationView::Node;

constexpr const char* kTabOrderDefault = "0,1,2,3";

CDataCenter* DataStore(const ClientContext& context)
{
    CLogicMdl* logic = context.Config().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

// The context's current data store, for a panel made without one (none without a context).
CDataCenter* ContextDataStore(const ClientContext* context)
{
    return context != nullptr ? DataStore(*context) : nullptr;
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

CDevicTreeDlg::Services CDevicTreeDlg::DefaultServices(const ClientContext& context, IMainWindowServices* main,
                                                       CVideoDisplayDlg* grid)
{
    Services s;
    s.context = &context;
    s.monitor = context.MonitorHandler();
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
    s.chooseStreamType = [&context](const std::string& id, bool isDevice, int window) {
        return context.Config().ChooseStreamType(id, isDevice, window);
    };
    s.projectRunning = [&context] { return context.Config().RunningItem().running != 0; };
    s.projectEditing = [&context] { return context.Config().RunningItem().settingsWindowOpen != 0; };
    s.enableDirectMatrix = [&context] { return context.Config().EnableDirectMatrix() != 0; };
    s.hideEmptyDepartments = [&context] { return context.Config().HideNoDeviceOrg() != 0; };
    s.visitorMode = [&context] {
        CDataCenter* store = DataStore(context);
        return store != nullptr && store->Visitor() != 0;
    };
    s.translate = &context;
    s.channelLiveState = [&context](const std::string& id) {
        CDataCenter* store = DataStore(context);
        return store != nullptr ? store->GetChannelLiveState(id.c_str()) : 1;
    };
    s.findWindowByHandle = [grid](int32_t handle) {
        int window = -1, sub = -1;
        if (grid == nullptr || grid->FindWindowByHandle(handle, &window, &sub) != 0)
            return -1;
        return window;
    };
    s.talkTarget = [&context] {
        CTalkHandler* talk = context.TalkHandler();
        if (talk->GetState() == CTalkHandler::kIdle)
            return std::pair<std::string, int>{};
        return std::pair<std::string, int>{talk->GetDeviceId(), talk->GetChannelFlag() != 0 ? talk->GetChannel() : -1};
    };
    s.isTalkingWith = [&context](const std::string& deviceId, bool byChannel, int channel) {
        return context.TalkHandler()->IsTalkingWith(deviceId, byChannel, channel);
    };
    s.stopTalk = [&context] { context.TalkHandler()->StopTalk(); };
    s.startTalk = [main, &context](const std::string& deviceId, int channel, bool byChannel, const std::string&) {
        if (!StartTalkThroughAudioSettings(context, deviceId, byChannel, channel,
                                           main != nullptr ? main->Window() : nullptr))
            return;
        CTalkHandler* talk = context.TalkHandler();
        talk->SetState(CTalkHandler::kTreeTalk);
        talk->SetDeviceId(deviceId);
    };
    s.deviceKnown = [&context](const std::string& deviceId) {
        CDataCenter* store = DataStore(context);
        return store != nullptr && store->GetDeviceStatus(deviceId.c_str()) != 2;
    };
    s.configFile = qel::ProgramFolder() + "/Qel_Config.ini";
    s.favorites = CUserFavoriteDlg::DefaultServices(context, main, grid);
    return s;
}

CDevicTreeDlg::CDevicTreeDlg(CWnd* parent, Services services)
    : CDialog(IDD_DEVICE_TREE, parent), services_(std::move(services)), tab_(std::make_unique<CTabCtrlEx>())
{
    menuRole_ = std::make_unique<CDevicTreeMenus>(*this);
    keyboardRole_ = std::make_unique<CDevicTreeKeyboard>(*this);
    searchRole_ = std::make_unique<CDevicTreeSearch>(*this);
    statusRole_ = std::make_unique<CDevicTreeStatus>(*this);
    openerRole_ = std::make_unique<CDevicTreeOpener>(*this);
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
                if (tab_->TabText(i) == services_.translate(name))
                    ids[static_cast<size_t>(i)] = id;
        CClientConfig::WriteDeviceTabOrder(ids, services_.configFile);
    }
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

BOOL CDevicTreeDlg::Create(CWnd* parent, const RECT& rect, const IOrganizationView* view)
{
    if (view != nullptr) {
        view_ = view;
    } else {
        if (snapshot_.Store() == nullptr)
            snapshot_.SetStore(ContextDataStore(services_.context));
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
        snapshot_.SetStore(ContextDataStore(services_.context));
        view_ = &snapshot_;
    }
    SetWindowText(services_.translate("DeviceTreeList"));
    const RECT none{0, 0, 10, 10};
    tab_->SetDragEnable(true);
    tab_->Create(WS_CHILD | WS_VISIBLE, none, this, IDC_DEVTREE_TAB);
    for (int position = 0; position < 3; ++position) {
        const int id = std::atoi(tabOrder_.substr(static_cast<size_t>(2 * position), 1).c_str());
        auto name = tabNames_.find(id);
        if (name != tabNames_.end())
            tab_->InsertTab(position, services_.translate(name->second));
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
    searchRole_->RunSearch();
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
        if (tab_->TabText(i) == services_.translate(name->second)) {
            tab_->SetCurSel(i);
            OnTabChanged();
            return;
        }
    }
}

void CDevicTreeDlg::OnTabChanged()
{
    const std::string text = tab_->TabText(tab_->GetCurSel());
    if (text == services_.translate("Organize")) {
        currentTab_ = kTabOrganize;
    } else if (text == services_.translate("AlarmOut")) {
        currentTab_ = kTabAlarmOut;
    } else if (text == services_.translate("Favorite")) {
        currentTab_ = kTabFavorite;
    }
    if (!resultShown_) {
        organizationTree_.ShowWindow(currentTab_ == kTabOrganize ? SW_SHOW : SW_HIDE);
        alarmOutTree_.ShowWindow(currentTab_ == kTabAlarmOut ? SW_SHOW : SW_HIDE);
    }
    ShowFavoritesPage();
    searchRole_->RunSearch();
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
    const DevicTreeRules::Tree kind = &tree == &alarmOutTree_ ? DevicTreeRules::Tree::kAlarmOut
                                      : &tree == &resultTree_ ? DevicTreeRules::Tree::kResult
                                                              : DevicTreeRules::Tree::kOrganization;
    return DevicTreeRules::RefusesExpand(kind, view_->Type(node), view_->IsOnline(node),
                                         services_.projectEditing && services_.projectEditing());
}

// ---- The sink ----

// ---- Updates ----

// ---- Logic events ----

// ---- Opening video ----

void CDevicTreeDlg::ShowText(int window, const std::string& text)
{
    if (services_.showWindowText)
        services_.showWindowText(window, services_.translate(text));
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
        searchRole_->OpenResultFavorite(item, services_.selectedWindow ? services_.selectedWindow() : -1);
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
                menuRole_->OnRightClick(*tree);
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
        searchRole_->RunSearch();
        return TRUE;
    }
    if (id == IDC_DEVTREE_CLEAR && code == BN_CLICKED) {
        SetSearchText("");
        return TRUE;
    }
    if (id == IDC_DEVTREE_SEARCH_MODE && code == BN_CLICKED) {
        CMenu menu;
        if (menu.CreatePopupMenu()) {
            menu.AppendMenu(MF_STRING, ID_TREE_SEARCH_BY_CHANNEL, services_.translate("Search By Channel").c_str());
            menu.AppendMenu(MF_STRING, ID_TREE_SEARCH_BY_DEVICE, services_.translate("Search By Device").c_str());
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

// ---- the roles' entry points ----------------------------------------------------------------

void CDevicTreeDlg::OnCommand(UINT command)
{
    menuRole_->OnCommand(command);
}

void CDevicTreeDlg::CleanTvWall(int tvWallId)
{
    menuRole_->CleanTvWall(tvWallId);
}

void CDevicTreeDlg::OpenTvWall(int tvWallId)
{
    menuRole_->OpenTvWall(tvWallId);
}

bool CDevicTreeDlg::DecoderTarget(Node node, std::string* id, int32_t* mask) const
{
    return menuRole_->DecoderTarget(node, id, mask);
}

std::vector<TreeMenuItem> CDevicTreeDlg::ContextMenuFor(HTREEITEM item, CMyTreeCtrl* tree)
{
    return menuRole_->ContextMenuFor(item, tree);
}

void CDevicTreeDlg::SteerByKeyboard(int digit)
{
    keyboardRole_->SteerByKeyboard(digit);
}

void CDevicTreeDlg::OpenSelectedAlarmOut()
{
    keyboardRole_->OpenSelectedAlarmOut();
}

void CDevicTreeDlg::SetSearchMode(int mode)
{
    searchRole_->SetSearchMode(mode);
}

void CDevicTreeDlg::CollapseItemsByImage(int row, int column)
{
    searchRole_->CollapseItemsByImage(row, column);
}

void CDevicTreeDlg::OnClearSearch()
{
    searchRole_->OnClearSearch();
}

void CDevicTreeDlg::SetSearchText(const std::string& text)
{
    searchRole_->SetSearchText(text);
}

int CDevicTreeDlg::HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    return statusRole_->HandleAnswer(request, answer);
}

int CDevicTreeDlg::HandleNotify(const LOGIC_COMMAND& record)
{
    return statusRole_->HandleNotify(record);
}

void CDevicTreeDlg::UpdateTalkState(const std::string& deviceId, int channel, bool talking, bool notify)
{
    statusRole_->UpdateTalkState(deviceId, channel, talking, notify);
}

void CDevicTreeDlg::UpdateViewImage(const std::string& id, bool isDevice, bool viewing)
{
    statusRole_->UpdateViewImage(id, isDevice, viewing);
}

void CDevicTreeDlg::UpdateDeviceStatus(const std::string& id, int kind, int status)
{
    statusRole_->UpdateDeviceStatus(id, kind, status);
}

int CDevicTreeDlg::ItemColor(Node node, COLORREF* color, CMyTreeCtrl* arg2, int arg3)
{
    return statusRole_->ItemColor(node, color, arg2, arg3);
}

int CDevicTreeDlg::ItemImage(Node node, CMyTreeCtrl* tree, int arg2)
{
    return statusRole_->ItemImage(node, tree, arg2);
}

void CDevicTreeDlg::SelectCameraItem(const std::string& cameraId, bool isDevice)
{
    openerRole_->SelectCameraItem(cameraId, isDevice);
}

void CDevicTreeDlg::OpenWithStream(int streamType)
{
    openerRole_->OpenWithStream(streamType);
}

void CDevicTreeDlg::OpenSelected()
{
    openerRole_->OpenSelected();
}

int CDevicTreeDlg::OpenDepartment(HTREEITEM item, int* window, int lastWindow, int enabled)
{
    return openerRole_->OpenDepartment(item, window, lastWindow, enabled);
}

int CDevicTreeDlg::OpenAllChannels(HTREEITEM deviceItem, int* window, int lastWindow)
{
    return openerRole_->OpenAllChannels(deviceItem, window, lastWindow);
}

int CDevicTreeDlg::OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput)
{
    return openerRole_->OpenFromTree(item, window, treeKind, switchToOutput);
}
