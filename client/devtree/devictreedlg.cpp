/*
 * Builds the device tree panel's windows and routes window messages, logic records and outside
 * calls to four parts: search, status, opener and menus. The parts are made in the constructor and
 * reach back through the host interface, while the panel keeps the trees, the tab strip, the
 * current view and the current tab. Control runs from the constructor through Create and
 * OnInitDialog to ReloadTrees, which later also runs after a successful relogin. The three trees
 * and the favourites page share one rectangle; the current tab and the search's ResultShown decide
 * which is visible. TV-wall items are added to the organisation tree after its load, and their
 * handles must be dropped whenever that tree is emptied or loaded again.
 */
#include "client/devtree/devictreedlg.h"

#include <algorithm>
#include <cstdlib>

#include "client/devtree/devictreekeyboard.h"
#include "client/devtree/devictreemenus.h"
#include "client/devtree/devictreeopener.h"
#include "client/devtree/devictreeparts.h"
#include "client/devtree/devictreerules.h"
#include "client/devtree/devictreesearch.h"
#include "client/devtree/devictreestatus.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/monitorrunstate.h"
#include "client/talk/audiosetdlg.h"
#include "client/talk/talkhandler.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/devicerecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/uithreadcheck.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/tabctrl.h"

using devictree::kRowDevice;
using devictree::kRowTvWall;
using devictree::Node;
using devictree::NodeOf;

namespace {

// One-digit tab ids with commas between them, seven characters in all. Readers rely on that shape:
// the id for position p stands at index 2 * p.
constexpr const char* kTabOrderDefault = "0,1,2,3";

// Null when no logic module is current. The service lambdas call this each time they run, so they
// follow a change of module instead of holding an old store.
CDataCenter* DataStore(const ClientContext& context)
{
    CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

// The context's current data store, for a panel made without one (none without a context).
CDataCenter* ContextDataStore(const ClientContext* context)
{
    return context != nullptr ? DataStore(*context) : nullptr;
}

// Looks the id up first, so a second panel reuses the registered template. The size given here is
// a starting one: Create moves the window to the caller's rectangle.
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

// Binds the hooks to the live client. The lambdas keep context by reference and main and grid by
// pointer, so those objects must outlive every copy of the result. The lambdas allow main and grid
// to be null. The TV-wall hook is not set here; ReloadTvWallItems tests for it before the call.
CDevicTreeDlg::Services CDevicTreeDlg::DefaultServices(const ClientContext& context, IMainWindowServices* main,
                                                       CVideoDisplayDlg* grid)
{
    Services s;
    s.context = &context;
    s.monitor = context.MonitorHandler();
    // The render handle is an output the call demands and is dropped here. -1 stands for no
    // selected window, also when there is no main window.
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
        return context.ChooseStreamType(id, isDevice, window);
    };
    s.projectRunning = [&context] { return context.MonitorRun().RunningItem().running != 0; };
    s.projectEditing = [&context] { return context.MonitorRun().RunningItem().settingsWindowOpen != 0; };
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
    // A non-zero return from the grid means the handle was not found and becomes -1. The
    // sub-window index is dropped, as callers get the window alone.
    s.findWindowByHandle = [grid](int32_t handle) {
        int window = -1, sub = -1;
        if (grid == nullptr || grid->FindWindowByHandle(handle, &window, &sub) != 0)
            return -1;
        return window;
    };
    // An idle handler gives an empty device id. Otherwise the second value is the channel, or -1
    // when the channel flag is clear, which keeps a talk without a channel apart from channel 0:
    // flag set and channel 0 gives {id, 0}, flag clear gives {id, -1}.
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
    // The hook takes channel before byChannel, while the audio settings call takes them the other
    // way round; both convert silently, so a swap would still compile. TalkStarted is reached only
    // after that call succeeds, so a refused or failed start leaves no tree talk recorded.
    s.startTalk = [main, &context](const std::string& deviceId, int channel, bool byChannel, const std::string&) {
        if (!StartTalkThroughAudioSettings(context, deviceId, byChannel, channel,
                                           main != nullptr ? main->Window() : nullptr))
            return;
        context.TalkHandler()->TalkStarted(CTalkHandler::kTreeTalk, deviceId);
    };
    // Without a data store no device counts as known, and neither does one whose status is 2.
    s.deviceKnown = [&context](const std::string& deviceId) {
        CDataCenter* store = DataStore(context);
        return store != nullptr && store->GetDeviceStatus(deviceId.c_str()) != 2;
    };
    // The constructor reads the tab order from this path and the destructor writes it back. An
    // empty path turns both off.
    s.configFile = qel::ProgramFolder() + "/Qel_Config.ini";
    s.favorites = CUserFavoriteDlg::DefaultServices(context, main, grid);
    return s;
}

// Makes the parts and settles the tab order, but no window; Create does that. The services are
// moved in, so later hooks must be set through WiringServices.
CDevicTreeDlg::CDevicTreeDlg(CWnd* parent, Services services)
    : CDialog(IDD_DEVICE_TREE, parent), services_(std::move(services)), tab_(std::make_unique<CTabCtrlEx>())
{
    // The host interface is a private base, so the conversion works inside this class but not
    // inside std::make_unique. Hence the reference is made here and passed on.
    IDevicTreeHost& host = *this;
    searchRole_ = std::make_unique<CDevicTreeSearch>(host);
    statusRole_ = std::make_unique<CDevicTreeStatus>(host);
    openerRole_ = std::make_unique<CDevicTreeOpener>(host);
    menuRole_ = std::make_unique<CDevicTreeMenus>(host);
    RegisterTemplate();
    // The names are translation keys, not labels. They are translated at each use, and the
    // translated label is how a tab is matched back to its id.
    tabNames_ = {{kTabOrganize, "Organize"}, {kTabAlarmOut, "AlarmOut"}, {kTabFavorite, "Favorite"}};
    tabOrder_ =
        services_.configFile.empty() ? kTabOrderDefault : CClientConfig::ReadDeviceTabOrder(services_.configFile);
    // Other code cuts ids out at fixed offsets, so a text of another length is replaced: "0,1,2"
    // has five characters and gives the default. The digits themselves are not checked here;
    // OnInitDialog skips an id without a name.
    if (tabOrder_.size() != 7)
        tabOrder_ = kTabOrderDefault;
}

CDevicTreeDlg::~CDevicTreeDlg()
{
    // Saves the order the user dragged the tabs into. This must come before DestroyWindow, as the
    // labels are read from the live tab control.
    if (tab_->GetSafeHwnd() != 0 && !services_.configFile.empty()) {
        // Slots without a tab keep 0. With three tabs the loop fills ids[0] to ids[2], and ids[3]
        // stays 0.
        std::array<int, 4> ids{0, 0, 0, 0};
        for (int i = 0; i < 4 && i < tab_->GetItemCount(); ++i)
            for (const auto& [id, name] : tabNames_)
                if (tab_->TabText(i) == services_.translate(name))
                    ids[static_cast<size_t>(i)] = id;
        CClientConfig::WriteDeviceTabOrder(ids, services_.configFile);
    }
    // Destroyed here, while the overrides and members still exist, so messages sent during the
    // destruction still find the trees and the parts.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

// Sets the view before the dialog is made, because OnInitDialog runs inside CDialog::Create and
// loads the trees from it. A given view is kept as a plain pointer and must outlive the panel.
BOOL CDevicTreeDlg::Create(CWnd* parent, const RECT& rect, const IOrganizationView* view)
{
    if (view != nullptr) {
        view_ = view;
    } else {
        // A store set earlier through SetDataStore wins; the context's store merely fills the gap.
        if (snapshot_.Store() == nullptr)
            snapshot_.SetStore(ContextDataStore(services_.context));
        view_ = &snapshot_;
    }
    if (!CDialog::Create(IDD_DEVICE_TREE, parent))
        return FALSE;
    MoveWindow(rect);
    // OnInitDialog placed the controls at the template's size, so they are placed again for the
    // caller's rectangle.
    Layout();
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Makes the controls in dependent order: brushes and view, tabs, trees with their scroll frames,
// favourites, and then the first load, which needs them all.
BOOL CDevicTreeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    dialogBrush_.CreateSolidBrush(skin.dialogBkColor);
    editBrush_.CreateSolidBrush(skin.editBkColor);
    // Covers a window made without the panel's own Create, which would otherwise have set the
    // view.
    if (view_ == nullptr) {
        snapshot_.SetStore(ContextDataStore(services_.context));
        view_ = &snapshot_;
    }
    SetWindowText(services_.translate("DeviceTreeList"));
    const RECT none{0, 0, 10, 10};
    // Dragging lets the user reorder the tabs, so a tab's index says nothing about its id.
    // SelectTab, OnTabChanged and the destructor go by the label instead.
    tab_->SetDragEnable(true);
    tab_->Create(WS_CHILD | WS_VISIBLE, none, this, IDC_DEVTREE_TAB);
    for (int position = 0; position < 3; ++position) {
        // With "2,0,1,3" the characters at 0, 2 and 4 give ids 2, 0 and 1. The fourth id is not
        // used, and an id without a name makes no tab.
        const int id = std::atoi(tabOrder_.substr(static_cast<size_t>(2 * position), 1).c_str());
        auto name = tabNames_.find(id);
        if (name != tabNames_.end())
            tab_->InsertTab(position, services_.translate(name->second));
    }
    tab_->SetCurSel(0);
    // Set now because ReloadTrees below runs the search before OnTabChanged has derived the tab
    // from its label.
    currentTab_ = std::atoi(tabOrder_.substr(0, 1).c_str());

    // The view and the sink are in place before the trees are made and loaded, since the load
    // reads the view and the sink supplies icons and colours.
    for (CMyTreeCtrl* tree : {&organizationTree_, &alarmOutTree_, &resultTree_}) {
        tree->SetView(view_);
        tree->m_sink = this;
    }
    // Every item with children shows its expand button, the top-level departments too.
    constexpr DWORD kTreeStyle = WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    organizationTree_.Create(kTreeStyle | WS_VISIBLE, none, this, IDC_DEVTREE_ORGANIZATION);
    organizationTree_.m_dragEnabled = 1;
    organizationTree_.m_dragKind = 1;
    alarmOutTree_.Create(kTreeStyle, none, this, IDC_DEVTREE_ALARMOUT);
    alarmOutTree_.m_dragEnabled = 0;
    resultTree_.Create(kTreeStyle, none, this, IDC_DEVTREE_RESULT);
    searchRole_->CreateControls(this);
    CMyTreeCtrl* trees[3] = {&organizationTree_, &alarmOutTree_, &resultTree_};
    // Layout moves the frames instead of the trees once they are wrapped, and relies on this same
    // order of the three.
    for (int i = 0; i < 3; ++i)
        scrollFrames_[i].Wrap(trees[i], qel::toolkit::SharedScrollbarImage());

    favorites_ = std::make_unique<CUserFavoriteDlg>(this, services_.favorites);
    favorites_->Create(this, none);
    favorites_->FillTree();

    // The load comes first, then the tab's visibility, then the layout; the search starts in
    // channel mode (0).
    ReloadTrees(1);
    OnTabChanged();
    resultTree_.ShowWindow(SW_HIDE);
    Layout();
    SetSearchMode(0);
    return TRUE;
}

// The base class's brush is dropped in favour of the one FrameCtlColor picks. The two brushes are
// members because Windows goes on using a returned brush without owning it.
HBRUSH CDevicTreeDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}

// A size message can arrive before OnInitDialog has made the controls; Layout checks for that
// itself.
void CDevicTreeDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CDevicTreeDlg::Layout()
{
    // The result tree is made after the tab control and the other two trees, so its handle shows
    // that those exist. The scroll frames and the favourites page come later and are checked on
    // their own below.
    if (resultTree_.GetSafeHwnd() == 0)
        return;
    RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    tab_->MoveWindow(RECT{0, 22, width, 48});
    // The search row sits above the tabs.
    searchRole_->Place(width);
    // The pages start at 47, and the lower limit of 48 keeps them at least one pixel high. A
    // client height of 669 gives 47 to 669, or 622 pixels; a height of 20 gives 47 to 48.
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
    // During a search the result tree takes the page's place, even on the favourites tab. The null
    // test matters because this can run before the page is made.
    if (favorites_ != nullptr && favorites_->GetSafeHwnd() != 0)
        favorites_->ShowWindow(currentTab_ == kTabFavorite && !ResultShown() ? SW_SHOW : SW_HIDE);
}

// ---- Trees ----

void CDevicTreeDlg::ReloadTrees(int withAlarmOut)
{
    // Does nothing before the trees exist. Otherwise it refreshes the data, loads the trees, adds
    // the TV walls and repeats the search, in that order, since each step uses what the one before
    // it left.
    if (organizationTree_.GetSafeHwnd() == 0)
        return;
    reloading_ = true;
    // Just the panel's own snapshot is refreshed here; a view handed to Create is kept up to date
    // by its owner.
    if (view_ == &snapshot_)
        snapshot_.Reload();
    // With 0 the alarm output tree keeps its present items and expansion.
    if (withAlarmOut != 0) {
        alarmOutTree_.LoadTree(kTreeDepartments | kTreeDevices | kTreeAlarmOutputs, true, false);
        if (HTREEITEM first = alarmOutTree_.GetRootItem())
            alarmOutTree_.Expand(first, TVE_EXPAND);
    }
    // An unset hook counts as no, so empty departments stay in the tree.
    const bool hideEmpty = services_.hideEmptyDepartments && services_.hideEmptyDepartments();
    // Must come before the load. Handles left over from the old tree would otherwise be passed to
    // DeleteItem by ReloadTvWallItems below.
    tvWallItems_.clear();
    organizationTree_.LoadTree(kTreeMatrices | 0x20 | kTreeDepartments | kTreeDevices | kTreeChannels, hideEmpty,
                               false);
    ReloadTvWallItems();
    if (HTREEITEM first = organizationTree_.GetRootItem())
        organizationTree_.Expand(first, TVE_EXPAND);
    // Runs after the load, so a search text still in the box is matched against the new contents.
    searchRole_->RunSearch();
    reloading_ = false;
    Invalidate();
}

void CDevicTreeDlg::ClearTrees()
{
    // Used when the connection is lost. The favourites page is left alone, and the trees stay
    // empty until ReloadTrees runs again.
    for (CMyTreeCtrl* tree : {&organizationTree_, &alarmOutTree_, &resultTree_})
        if (tree->GetSafeHwnd() != 0)
            tree->Clear();
    // The found favourites and the TV walls are looked up by tree item, so both records must go
    // together with the items they name.
    searchRole_->ForgetResults();
    tvWallItems_.clear();
}

// Walks the departments and the tree side by side, pairing purely by position: the first
// department with item, the second with its next sibling that is no TV wall, and so on. The list
// must therefore follow the order of the items shown. Departments left over when the siblings run
// out are dropped.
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
                // Recorded at once, because walls become siblings of the item's own children. If
                // an item has children a and b and gains wall w, the walk one level down goes a,
                // b, then passes over w by finding it here.
                tvWallItems_[wall] = id;
            }
        }
        // Uses the first child read before the insertions. For an item that had no children it is
        // null, and the nested call ends at once instead of pairing a sub-department with a new
        // wall.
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
    // The old items go first, while their handles are valid. The map is emptied after the loop, as
    // erasing inside it would upset the iteration.
    for (const auto& [item, wall] : tvWallItems_)
        organizationTree_.DeleteItem(item);
    tvWallItems_.clear();
    // Without the hook the organisation simply shows no walls.
    if (services_.tvWallTree)
        AddTvWallItems(organizationTree_.GetRootItem(), services_.tvWallTree());
}

// Gives -1 for a null item and for one not recorded as a wall. AddTvWallItems tests for zero or
// more, so wall ids must not be negative.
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
    // An unknown id, or a panel without its tab control, leaves the selection as it is.
    auto name = tabNames_.find(tabId);
    if (name == tabNames_.end() || tab_->GetSafeHwnd() == 0)
        return;
    for (int i = 0; i < tab_->GetItemCount(); ++i) {
        if (tab_->TabText(i) == services_.translate(name->second)) {
            tab_->SetCurSel(i);
            // Called directly because a Win32 tab control sends no TCN_SELCHANGE when the
            // selection is set by code.
            OnTabChanged();
            return;
        }
    }
}

// Derives the tab from the label of the selected page; a label that matches none keeps the former
// tab.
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
    // While results are shown both trees stay hidden. The search below then runs again, now over
    // the new tab.
    if (!ResultShown()) {
        organizationTree_.ShowWindow(currentTab_ == kTabOrganize ? SW_SHOW : SW_HIDE);
        alarmOutTree_.ShowWindow(currentTab_ == kTabAlarmOut ? SW_SHOW : SW_HIDE);
    }
    ShowFavoritesPage();
    searchRole_->RunSearch();
}

bool CDevicTreeDlg::RefuseExpand(CMyTreeCtrl& tree, HTREEITEM item)
{
    // An item without an organisation node, such as a TV wall, is never refused.
    Node node = NodeOf(tree, item);
    if (node == nullptr)
        return false;
    const DevicTreeRules::Tree kind = &tree == &alarmOutTree_ ? DevicTreeRules::Tree::kAlarmOut
                                      : &tree == &resultTree_ ? DevicTreeRules::Tree::kResult
                                                              : DevicTreeRules::Tree::kOrganization;
    // The rule depends on which tree asks, on the node's type and online state, and on whether
    // project settings are open; an unset hook counts as not open.
    return DevicTreeRules::RefusesExpand(kind, view_->Type(node), view_->IsOnline(node),
                                         services_.projectEditing && services_.projectEditing());
}

// ---- Messages ----

BOOL CDevicTreeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr)
        return CDialog::OnNotify(wParam, lParam, result);
    // Valid for tree messages alone: a tab's TCN_SELCHANGE carries just the header. Each use below
    // is therefore guarded by a test of tree.
    const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
    const UINT id = static_cast<UINT>(header->idFrom);
    // Null for any other control, whose messages mostly fall through to the base class.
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
            // A non-zero result makes the tree cancel the expansion. Collapsing is not checked and
            // goes to the base class.
            if (tree != nullptr && tv->action == TVE_EXPAND) {
                *result = RefuseExpand(*tree, tv->itemNew.hItem) ? 1 : 0;
                return TRUE;
            }
            break;
        case TVN_SELCHANGED:
            // The opener is told, but the message is not consumed; the base class still gets it.
            if (tree == &organizationTree_)
                openerRole_->OnOrganizationSelChanged(tv->itemNew.hItem);
            break;
        case NM_DBLCLK:
            // The clicked item must also be the selected one, otherwise the double click opens
            // nothing here.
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
                // The menu part receives the tree but not the item, so the clicked item is
                // selected first to give it something to work on.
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
        searchRole_->OnModeButton(this);
        return TRUE;
    }
    // For WM_COMMAND an lParam of 0 means a menu pick, while a control passes its handle. Ids
    // below ID_TREE_SEARCH go to the base class.
    if (lParam == 0 && id >= ID_TREE_SEARCH) {
        OnCommand(id);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---- The parts' entry points ----

void CDevicTreeDlg::OnCommand(UINT command)
{
    // Handles the commands that belong to the opener or the search and hands the rest to the menu
    // part. The parts arrive here too, through RunCommand.
    switch (command) {
        case ID_TREE_MAJOR:
            OpenWithStream(1);
            return;
        case ID_TREE_ACCESSORY:
            OpenWithStream(2);
            return;
        case ID_TREE_SEARCH_BY_DEVICE:
            SetSearchMode(1);
            return;
        case ID_TREE_SEARCH_BY_CHANNEL:
            SetSearchMode(0);
            return;
        default:
            menuRole_->OnCommand(command);
            return;
    }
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
    // Digits 4 and 6 move between tabs and never reach a tree. As in SelectTab, the change is
    // followed by an explicit OnTabChanged.
    if (digit == 4 || digit == 6) {
        const int count = tab_ != nullptr && tab_->GetSafeHwnd() != 0 ? tab_->GetItemCount() : 0;
        if (count == 0)
            return;
        tab_->SetCurSel(CDevicTreeKeyboard::NextTab(tab_->GetCurSel(), count, digit));
        OnTabChanged();
        return;
    }
    CMyTreeCtrl& tree = ResultShown() ? resultTree_ : currentTab_ == kTabAlarmOut ? alarmOutTree_ : organizationTree_;
    // A true answer means that the digit asks for the selected item to be opened; after a mere
    // move or expansion there is nothing left to do.
    if (!CDevicTreeKeyboard::Steer(tree, digit))
        return;
    if (&tree == &alarmOutTree_)
        OpenSelectedAlarmOut();
    else if (&tree == &organizationTree_)
        OpenSelected();
}

void CDevicTreeDlg::OpenSelectedAlarmOut()
{
    openerRole_->OpenSelectedAlarmOut();
}

void CDevicTreeDlg::SetSearchMode(int mode)
{
    searchRole_->SetSearchMode(mode);
}

int CDevicTreeDlg::SearchMode() const
{
    return searchRole_->SearchMode();
}

bool CDevicTreeDlg::ResultShown() const
{
    return searchRole_->ResultShown();
}

void CDevicTreeDlg::CollapseItemsByImage(int row, int column)
{
    organizationTree_.CollapseItemsWithImage(row, column);
}

void CDevicTreeDlg::OnClearSearch()
{
    SetSearchText("");
}

void CDevicTreeDlg::SetSearchText(const std::string& text)
{
    searchRole_->SetSearchText(text);
}

void CDevicTreeDlg::ShowViews()
{
    // Read once, so that all three trees are switched by the same answer. Unlike OnTabChanged,
    // this also shows or hides the result tree, so the parts can call it when a search starts or
    // ends.
    const bool result = ResultShown();
    organizationTree_.ShowWindow(!result && currentTab_ == kTabOrganize ? SW_SHOW : SW_HIDE);
    alarmOutTree_.ShowWindow(!result && currentTab_ == kTabAlarmOut ? SW_SHOW : SW_HIDE);
    resultTree_.ShowWindow(result ? SW_SHOW : SW_HIDE);
    ShowFavoritesPage();
    Layout();
}

void CDevicTreeDlg::RefreshFoundFavorites()
{
    searchRole_->RefreshFoundFavorites();
}

bool CDevicTreeDlg::HasSubStream(Node device) const
{
    // The view test comes first because the cast fits the snapshot's own nodes alone. With a view
    // given from outside the answer is false and the node is not touched.
    return view_ == &snapshot_ && COrganizationSnapshot::N(device)->subStream == 1;
}

int CDevicTreeDlg::HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    QEL_ASSERT_UI_THREAD();
    // Without a window there is nothing to update and -1 is returned; otherwise 0, whatever the
    // status part made of the answer.
    if (GetSafeHwnd() == 0)
        return -1;
    statusRole_->HandleAnswer(request, answer);
    return 0;
}

int CDevicTreeDlg::HandleNotify(const LOGIC_COMMAND& record)
{
    QEL_ASSERT_UI_THREAD();
    if (GetSafeHwnd() == 0)
        return -1;
    switch (record.id) {
        case LOT_Ui_ConnectionState:
            // State 0 empties the trees. Other states change nothing here: the refill waits for a
            // relogin record whose failed field is 0.
            if (records::ConnectionState::Read(record).state == 0)
                ClearTrees();
            return 0;
        case LOT_Ui_ReloginResult:
            if (records::ReloginResult::Read(record).failed == 0)
                ReloadTrees(1);
            return 0;
        default:
            // Records not handled above go to the status part, and its result becomes the return
            // value.
            return statusRole_->HandleNotify(record);
    }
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

// The tree and the extra value are not used: the colour depends on the node, as the status part
// judges it.
int CDevicTreeDlg::ItemColor(Node node, COLORREF* color, CMyTreeCtrl*, int)
{
    return statusRole_->ItemColor(node, color);
}

int CDevicTreeDlg::ItemImage(Node node, CMyTreeCtrl* tree, int)
{
    return statusRole_->ItemImage(node, tree);
}

void CDevicTreeDlg::SelectCameraItem(const std::string& cameraId, bool isDevice)
{
    openerRole_->SelectCameraItem(cameraId, isDevice);
}

const std::string& CDevicTreeDlg::SelectedDecoder() const
{
    return openerRole_->SelectedDecoder();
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

bool CDevicTreeDlg::OpenFoundFavorite(HTREEITEM item, int window)
{
    // Found favourites are looked up on the favourites tab alone. On other tabs this stays null,
    // the method returns false, and the callers go on to the opener's normal path.
    const CDevicTreeSearch::FoundFavorite* found =
        currentTab_ == kTabFavorite ? searchRole_->FavoriteAt(item) : nullptr;
    if (found == nullptr)
        return false;
    openerRole_->OpenFavorite(found->id, found->isDevice, resultTree_.GetItemText(item), window);
    return true;
}

int CDevicTreeDlg::OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput)
{
    // Favourites get the first try, but just for a result tree item. One that is opened returns 0
    // without reaching the opener's OpenFromTree, so switchToOutput plays no part in it.
    if (item != nullptr && treeKind == kTreeKindResult && OpenFoundFavorite(item, window))
        return 0;
    return openerRole_->OpenFromTree(item, window, treeKind, switchToOutput);
}

void CDevicTreeDlg::OnOrganizationDblClick(HTREEITEM item)
{
    openerRole_->OnOrganizationDblClick(item);
}

void CDevicTreeDlg::OnResultDblClick(HTREEITEM item)
{
    // An unset hook gives -1, the same value the default service returns without a main window.
    if (OpenFoundFavorite(item, services_.selectedWindow ? services_.selectedWindow() : -1))
        return;
    openerRole_->OnResultDblClick(item);
}
