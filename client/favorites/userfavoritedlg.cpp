/*
 * Shows the favourites document as a tree with tick boxes and keeps three things in step: the
 * document's nodes, the tree's items and the items_ map between them. FillTree builds the items
 * when fill_ is set; an item made from a node carries the node's pointer as its data, and items_
 * leads back from node to item. Input arrives in OnNotify, OnCommand and the mouse handlers, and
 * the edits that follow change document and tree together. What lies outside the page is reached
 * through the callbacks in services_, which DefaultServices ties to the running client.
 */
#include "client/favorites/userfavoritedlg.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

#include "client/favorites/favoritenodes.h"
#include "client/favorites/favoriterules.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/monitorrunstate.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlhistoryparser.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using favoritenodes::AsFavorite;
using favoritenodes::AsFolder;
using favoritenodes::DocumentName;
using favoritenodes::kLiveSessionOpen;
using favoritenodes::SetNodeName;

namespace {

constexpr int kLeftMargin = 20;  // a drop this close to the tree's left edge goes to the top level
// Limits typing in a label edit, through LimitEditText; OnEndLabelEdit still puts the finished
// name through CheckName.
constexpr size_t kEditChars = 40;
// Has to equal the background colour IconStrip fills in: MakeIcons passes it as the mask, and
// pixels of exactly this colour turn transparent.
constexpr COLORREF kMaskColour = RGB(255, 0, 255);

// Null when there is no current logic module. The services ask again on each use instead of
// keeping the pointer, so a change of module is seen by the next call, and each of them has its
// own answer for null.
CDataCenter* DataStore(const ClientContext& context)
{
    CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

// Runs for every page constructed, so an id that is already registered is left alone. It has to
// come before Create, which refers to the template by its id.
void RegisterTemplate()
{
    if (FindDialogTemplate(IDD_USER_FAVORITE) != nullptr)
        return;
    DialogTemplate page;
    page.id = IDD_USER_FAVORITE;
    page.caption = "";
    page.style = WS_CHILD;
    page.cx = 149;
    page.cy = 380;
    RegisterDialogTemplate(page);
}

// The 14 pictures: 0 folder, 1 the root, then per kind a plain (grey) and an active (green)
// camera; 2, 3, 6 and 9 are not used.
QImage IconStrip()
{
    QImage strip(16 * kFavoriteIconCount, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    // Antialiasing would blend the shapes' edges with the background, and blended pixels no longer
    // match the mask colour, which would leave a coloured rim round the icons.
    p.setRenderHint(QPainter::Antialiasing, false);
    auto at = [&p](int index) {
        // Starts from the identity each time, so the shifts do not add up: index 1 puts the origin
        // at x = 16, and each shape is drawn in its own 0 to 15 coordinates.
        p.resetTransform();
        p.translate(16 * index, 0);
    };
    // Folder.
    at(kFavoriteFolderIcon);
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 190, 60));
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 6, 2);
    // The root: a star.
    at(kFavoriteRootIcon);
    p.setPen(QColor(170, 120, 0));
    p.setBrush(QColor(255, 210, 40));
    const QPoint star[] = {{8, 1}, {10, 6}, {15, 6}, {11, 9}, {13, 15}, {8, 11}, {3, 15}, {5, 9}, {1, 6}, {6, 6}};
    p.drawPolygon(star, 10);
    auto camera = [&](int index, bool active, int shape) {
        at(index);
        const QColor body = active ? QColor(60, 190, 90) : QColor(150, 156, 165);
        p.setPen(body.darker(160));
        p.setBrush(body);
        if (shape == 0) {  // a device: a box with a lens
            p.drawRect(1, 3, 13, 10);
            p.setBrush(body.darker(180));
            p.drawEllipse(5, 5, 6, 6);
        } else if (shape == 1) {  // a channel: a camera on a stand
            p.drawRect(1, 4, 10, 6);
            p.drawPolygon(QPolygon({QPoint(11, 5), QPoint(15, 3), QPoint(15, 11), QPoint(11, 9)}));
            p.drawRect(5, 10, 2, 4);
        } else if (shape == 2) {  // a dome
            // Qt counts angles in sixteenths of a degree from three o'clock, so a start of 0 and a
            // span of 180 * 16 = 2880 give the upper half of the circle.
            p.drawChord(2, 3, 12, 12, 0, 180 * 16);
            p.drawRect(1, 9, 14, 2);
        } else {  // a bullet camera
            p.drawRect(1, 5, 12, 5);
            p.drawRect(12, 4, 3, 7);
            p.drawLine(4, 10, 4, 14);
        }
    };
    camera(kFavDevice, false, 0);
    camera(kFavDevice + 1, true, 0);
    camera(kFavChannel, false, 1);
    camera(kFavChannel + 1, true, 1);
    camera(kFavChannel2, false, 2);
    camera(kFavChannel2 + 1, true, 2);
    camera(kFavChannel3, false, 3);
    camera(kFavChannel3 + 1, true, 3);
    return strip;
}

}  // namespace

// The callbacks hold context by reference and main and grid as bare pointers, so these have to
// outlive the page that uses the services. main and grid may be null: the callbacks then answer -1
// for the selected window and the window at a point, 0 for the first and last window, and show no
// text.
CUserFavoriteDlg::Services CUserFavoriteDlg::DefaultServices(const ClientContext& context, IMainWindowServices* main,
                                                             CVideoDisplayDlg* grid)
{
    Services s;
    s.document = &context.Favorites();
    s.translate = &context;
    s.projectRunning = [&context] { return context.MonitorRun().RunningItem().running != 0; };
    s.showWindowText = [main](int window, const std::string& text) {
        if (main != nullptr)
            main->ShowWindowText(window, text, 0);
    };
    s.openCamera = [&context](const std::string& id, bool isDevice, const std::string& name, int window, int stream) {
        context.MonitorHandler()->OpenCamera(id, isDevice ? 1 : 0, name, window, stream);
    };
    s.chooseStreamType = [&context](const std::string& id, bool isDevice, int window) {
        return context.ChooseStreamType(id, isDevice, window);
    };
    s.selectedWindow = [main] {
        HWND render = 0;
        return main != nullptr ? main->GetSelectedWindow(&render) : -1;
    };
    s.firstWindow = [grid] { return grid != nullptr ? grid->GetFirstVisibleWindow() : 0; };
    s.lastWindow = [grid] { return grid != nullptr ? grid->GetLastVisibleWindow() : 0; };
    s.windowAtPoint = [grid](POINT screenPoint) {
        return grid != nullptr ? grid->WindowAtScreenPoint(screenPoint) : -1;
    };
    // A window counts as holding a camera only while its record is busy. On false neither output
    // is written, so the caller has to look at the result before reading them.
    s.windowCamera = [&context](int window, std::string* cameraId, bool* isDevice) {
        WND_VIDEO_INFO* record = context.MonitorHandler()->Record(window);
        if (record == nullptr || record->busy == 0)
            return false;
        *cameraId = record->cameraId;
        *isDevice = record->isDeviceId != 0;
        return true;
    };
    s.channelOf = [&context](const std::string& channelId, FavoriteChannel* out) {
        CDataCenter* store = DataStore(context);
        CHANNEL_INFO info{};
        // The store's lookups return 0 for success, so a nonzero result is the failure here, in
        // deviceOf and in channelDevice.
        if (store == nullptr || store->GetChannelInfo(channelId.c_str(), &info) != 0)
            return false;
        char title[256] = {};
        store->GetTitle(channelId.c_str(), false, title, sizeof title);
        out->id = info.channelId;
        out->title = title;
        out->number = info.number;
        // The store keeps the camera kind of the type text: "2" is kind 1, "3" kind 2.
        out->typeText.assign(1, info.kind == 1 ? '2' : info.kind == 2 ? '3' : '1');
        return true;
    };
    // channelOf is captured as a copy because s is local to this function. It therefore has to be
    // assigned before this point; otherwise an empty callback would be copied.
    s.deviceOf = [channelOf = s.channelOf, &context](const std::string& id, bool isDevice, FavoriteDevice* out) {
        CDataCenter* store = DataStore(context);
        if (store == nullptr)
            return false;
        auto info = std::make_unique<DEVICE_INFO>();
        if (store->GetDeviceInfoOf(id.c_str(), isDevice, info.get()) != 0)
            return false;
        char title[256] = {};
        store->GetTitle(info->deviceId, true, title, sizeof title);
        out->id = info->deviceId;
        out->title = title;
        out->typeText = store->IsDeviceIPC(info->deviceId) != 0 ? "IPC" : "";
        out->channels.clear();
        // Blank slots and channels the store cannot describe are dropped, so positions in the two
        // lists need not agree: if slot 1 is blank, the channel of slot 2 lands at index 1.
        for (const auto& channelId : info->channelIds) {
            FavoriteChannel channel;
            if (channelId[0] != '\0' && channelOf(channelId, &channel))
                out->channels.push_back(channel);
        }
        return true;
    };
    s.channelDevice = [&context](const std::string& channelId) {
        CDataCenter* store = DataStore(context);
        char device[32] = {};
        if (store == nullptr || store->GetDeviceIdOf(channelId.c_str(), false, device, sizeof device) != 0)
            return std::string();
        return std::string(device);
    };
    s.deviceStatus = [&context](const std::string& deviceId) {
        CDataCenter* store = DataStore(context);
        // Without a store the answer is 2, which is not the 1 IsActive looks for, so the cameras
        // get their plain icons.
        return store != nullptr ? store->GetDeviceStatus(deviceId.c_str()) : 2;
    };
    s.liveState = [&context](const std::string& id) {
        CDataCenter* store = DataStore(context);
        return store != nullptr ? store->GetChannelLiveState(id.c_str()) : 1;
    };
    return s;
}

// windows_ is bound to the member services_, not to the parameter, which has been moved from and
// ends with the call. CFavoriteWindows keeps plain references to the page and the services, so it
// is of no use beyond this object's life.
CUserFavoriteDlg::CUserFavoriteDlg(CWnd* parent, Services services)
    : CDialog(IDD_USER_FAVORITE, parent),
      services_(std::move(services)),
      windows_(std::make_unique<CFavoriteWindows>(static_cast<IFavoritePage&>(*this), services_))
{
    RegisterTemplate();
}

// The drag is ended while the windows still exist, so that the capture can be released and the
// drop highlight cleared. The window is then destroyed here, while the members its handlers use
// are still alive, and not left to the base class.
CUserFavoriteDlg::~CUserFavoriteDlg()
{
    EndDrag();
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

void CUserFavoriteDlg::Warn(const std::string& text)
{
    ShowMessageBox(services_.translate(text), services_.translate("System Prompt"), MB_ICONEXCLAMATION);
}

BOOL CUserFavoriteDlg::Create(CWnd* parent, const RECT& rect)
{
    if (!CDialog::Create(IDD_USER_FAVORITE, parent))
        return FALSE;
    MoveWindow(rect);
    return TRUE;
}

void CUserFavoriteDlg::MakeIcons()
{
    // Icon numbers are positions in this list, so the strip is added once; a second Add would only
    // append copies behind the first.
    if (images_.IsCreated())
        return;
    images_.Create(16, 16, ILC_COLOR32 | ILC_MASK, kFavoriteIconCount, 0);
    CBitmap strip;
    strip.CreateFromImage(IconStrip());
    images_.Add(&strip, kMaskColour);
}

BOOL CUserFavoriteDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    background_.CreateSolidBrush(skin.editBkColor);
    const RECT none{0, 0, 10, 10};
    // Some of these styles carry behaviour: TVS_EDITLABELS lets OnRename open a label edit,
    // TVS_CHECKBOXES gives the ticks OnDeleteTicked reads, and TVS_SHOWSELALWAYS keeps the
    // selection visible when the focus is elsewhere. The 10 by 10 rectangle is only a start; the
    // tree gets the client area below.
    tree_.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS |
                     TVS_CHECKBOXES | TVS_SHOWSELALWAYS,
                 none, this, IDC_FAVORITE_TREE);
    if (QWidget* widget = tree_.GetWidget()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, qel::ui::ToQColor(skin.editBkColor));
        palette.setColor(QPalette::Window, qel::ui::ToQColor(skin.editBkColor));
        palette.setColor(QPalette::Text, qel::ui::ToQColor(skin.fontColor));
        widget->setPalette(palette);
    }
    MakeIcons();
    tree_.SetImageList(&images_, TVSIL_NORMAL);
    // The buttons are reached through the context menu (and the grid's add command).
    newFolder_.Create(services_.translate("CreatFolder").c_str(), WS_CHILD, none, this, IDC_FAVORITE_NEW_FOLDER);
    delete_.Create(services_.translate("Delete").c_str(), WS_CHILD, none, this, IDC_FAVORITE_DELETE);
    rename_.Create(services_.translate("Rename").c_str(), WS_CHILD, none, this, IDC_FAVORITE_RENAME);
    add_.Create(services_.translate("AddToFav").c_str(), WS_CHILD, none, this, IDC_FAVORITE_ADD);
    RECT client{};
    GetClientRect(&client);
    tree_.MoveWindow(client);
    scroll_.Wrap(&tree_, qel::toolkit::SharedScrollbarImage());
    return TRUE;
}

void CUserFavoriteDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Once the scroll wrapper has a window, it is sized in place of the tree it wraps. The second
    // branch serves a size that arrives before Wrap, and one that arrives before the tree exists
    // is ignored.
    if (scroll_.GetSafeHwnd() != 0)
        scroll_.MoveWindow(RECT{0, 0, cx, cy});
    else if (tree_.GetSafeHwnd() != 0)
        tree_.MoveWindow(RECT{0, 0, cx, cy});
}

BOOL CUserFavoriteDlg::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, so no default fill flashes up behind the tree that covers
    // the page.
    return TRUE;
}

HBRUSH CUserFavoriteDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The base is called for its effect on dc alone and its brush is dropped. background_ was made
    // from the same editBkColor set below, so the area behind the text matches the rest of the
    // control.
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (dc != nullptr) {
        dc->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
        dc->SetBkColor(qel::toolkit::GetSharedSkin().editBkColor);
    }
    return &background_;
}

BOOL CUserFavoriteDlg::PreTranslateMessage(MSG* msg)
{
    // Esc and Enter would end the dialog; the page keeps them, except for an open label edit.
    if (msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN) &&
        !(tree_.GetSafeHwnd() != 0 && tree_.IsEditingLabel()))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// ---- The tree ----

XMLHistoryBase* CUserFavoriteDlg::NodeOf(HTREEITEM item) const
{
    // The root gives null too, because FillTree stores 0 as its data. DestinationOf and MoveItem
    // rely on this to read the root as the top level, and RemoveItem to refuse it.
    if (item == nullptr || tree_.GetSafeHwnd() == 0)
        return nullptr;
    return reinterpret_cast<XMLHistoryBase*>(tree_.GetItemData(item));
}

HTREEITEM CUserFavoriteDlg::ItemOf(const XMLHistoryBase* node) const
{
    auto found = items_.find(node);
    return found != items_.end() ? found->second : nullptr;
}

// A null folder asks for the top level, but a null result means the folder has no item in the
// tree. OnNewFolder and MoveItem stop on that result before they change the document.
HTREEITEM CUserFavoriteDlg::FolderItem(XMLDirectory* folder) const
{
    return folder == nullptr ? root_ : ItemOf(folder);
}

void CUserFavoriteDlg::ForEachItem(const std::function<void(const XMLHistoryBase* node, HTREEITEM item)>& visit) const
{
    for (const auto& [node, item] : items_)
        visit(node, item);
}

// Active means that the device has status 1 and the favourite's own live state is
// kLiveSessionOpen. A device favourite's id is itself the device id; for the other kinds
// channelDevice supplies it. A missing callback or an empty device id counts as inactive.
bool CUserFavoriteDlg::IsActive(const XMLFavorite* favorite) const
{
    if (favorite == nullptr || !services_.deviceStatus || !services_.liveState)
        return false;
    const std::string device = favorite->favtype == kFavDevice ? std::string(favorite->id)
                               : services_.channelDevice       ? services_.channelDevice(favorite->id)
                                                               : std::string();
    if (device.empty())
        return false;
    return services_.deviceStatus(device) == 1 && services_.liveState(favorite->id) == kLiveSessionOpen;
}

// favtype doubles as the index of the plain picture, with the active one right behind it in the
// strip: a channel shows kFavChannel when idle and kFavChannel + 1 when active. favorite must not
// be null.
int CUserFavoriteDlg::FavoriteIcon(const XMLFavorite* favorite) const
{
    return favorite->favtype + (IsActive(favorite) ? 1 : 0);
}

// Makes the item and, for a folder, everything beneath it, by calling InsertFolderItems, which
// calls back here for each child. One call thus rebuilds a whole branch, which MoveItem uses when
// a folder changes place. If the tree returns no item, items_ stays as it was.
HTREEITEM CUserFavoriteDlg::InsertNodeItem(XMLHistoryBase* node, HTREEITEM parent, HTREEITEM after)
{
    XMLFavorite* favorite = AsFavorite(node);
    const int icon = favorite != nullptr ? FavoriteIcon(favorite) : kFavoriteFolderIcon;
    HTREEITEM item = tree_.InsertItem(node->name, icon, icon, parent, after);
    if (item == nullptr)
        return nullptr;
    // The tree holds a bare pointer and does not own the node, so the item has to be deleted
    // before the node is released.
    tree_.SetItemData(item, reinterpret_cast<uintptr_t>(node));
    items_[node] = item;
    if (XMLDirectory* folder = AsFolder(node)) {
        InsertFolderItems(folder, item);
        tree_.Expand(item, TVE_EXPAND);
    }
    return item;
}

void CUserFavoriteDlg::InsertFolderItems(XMLDirectory* folder, HTREEITEM folderItem)
{
    // The cursor of each folder is its own: the recursion walks a child folder with the child's.
    for (XMLHistoryBase* child = folder->GetFirstItem(); child != nullptr; child = folder->GetNextItem())
        InsertNodeItem(child, folderItem, TVI_LAST);
}

// Does nothing unless fill_ is set and the tree exists, so repeated calls are cheap and keep the
// selection and ticks. items_ is emptied together with the tree because its handles die in
// DeleteAllItems. A null document leaves just the root.
void CUserFavoriteDlg::FillTree()
{
    if (fill_ == 0 || tree_.GetSafeHwnd() == 0)
        return;
    fill_ = 0;
    tree_.DeleteAllItems();
    items_.clear();
    root_ = tree_.InsertItem(services_.translate("Favorite"), kFavoriteRootIcon, kFavoriteRootIcon);
    tree_.SetItemData(root_, 0);
    if (XMLHistoryParser* doc = services_.document)
        for (XMLHistoryBase* node = doc->GetFirstItem(); node != nullptr; node = doc->GetNextItem())
            InsertNodeItem(node, root_, TVI_LAST);
    tree_.Expand(root_, TVE_EXPAND);
}

// A folder stands for itself and a favourite for the folder that holds it, so a new folder made
// with a favourite selected becomes its sibling. Null covers the root, no item and a favourite at
// the top level.
XMLDirectory* CUserFavoriteDlg::DestinationOf(HTREEITEM item) const
{
    XMLHistoryBase* node = NodeOf(item);
    if (XMLDirectory* folder = AsFolder(node))
        return folder;
    if (node != nullptr)
        return node->GetParent();
    return nullptr;
}

// Favourites are compared by id, so one camera under two names still clashes; folders are compared
// by name. The document is used without a test, so the caller has to rule out null first, as
// MoveItem does.
bool CUserFavoriteDlg::HoldsDuplicate(XMLDirectory* folder, XMLHistoryBase* node) const
{
    XMLHistoryParser* doc = services_.document;
    if (XMLFavorite* favorite = AsFavorite(node))
        return folder != nullptr ? folder->HasFavorite(favorite->id) : doc->HasFavorite(favorite->id);
    return folder != nullptr ? folder->HasDirectory(node->name) : doc->HasDirectory(node->name);
}

// The walk starts at the item's parent, so an item is not below itself; MoveItem tests for
// equality separately.
bool CUserFavoriteDlg::IsBelow(HTREEITEM item, HTREEITEM ancestor) const
{
    for (HTREEITEM p = tree_.GetParentItem(item); p != nullptr; p = tree_.GetParentItem(p))
        if (p == ancestor)
            return true;
    return false;
}

// Drops a whole branch from items_, using a stack of items still to visit. It reads child links
// and item data, so it has to run before DeleteItem. Without it ItemOf would go on handing out
// dead handles for the nodes of a deleted branch.
void CUserFavoriteDlg::ForgetItems(HTREEITEM item)
{
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        if (XMLHistoryBase* node = NodeOf(current))
            items_.erase(node);
        for (HTREEITEM child = tree_.GetChildItem(current); child != nullptr; child = tree_.GetNextSiblingItem(child))
            pending.push_back(child);
    }
}

void CUserFavoriteDlg::RemoveItem(HTREEITEM item)
{
    XMLHistoryBase* node = NodeOf(item);
    XMLHistoryParser* doc = services_.document;
    if (node == nullptr || doc == nullptr)
        return;
    ForgetItems(item);
    tree_.DeleteItem(item);
    // Detached by identity, then released: a document read from the server may hold two entries
    // that look alike, and the one shown must be the one that goes.
    XMLDirectory* parent = node->GetParent();
    const int detached = parent != nullptr ? parent->DetachItem(node) : doc->DetachItem(node);
    // A node that could not be detached is not released, since the document would still point to
    // it.
    if (detached != 0)
        node->release();
}

// ---- Commands ----

std::vector<std::pair<UINT, std::string>> CUserFavoriteDlg::MenuFor(HTREEITEM item)
{
    // A favourite gets delete and rename, and a folder gets new folder as well. The root has no
    // node to delete or rename, so it offers new folder and the two bulk deletes.
    std::vector<std::pair<UINT, std::string>> menu;
    if (item == nullptr)
        return menu;
    XMLHistoryBase* node = NodeOf(item);
    if (item == root_ || AsFolder(node) != nullptr)
        menu.emplace_back(ID_FAVORITE_NEW_FOLDER, services_.translate("NewFolder"));
    if (item != root_) {
        menu.emplace_back(ID_FAVORITE_DELETE, services_.translate("delete"));
        menu.emplace_back(ID_FAVORITE_RENAME, services_.translate("rename"));
    } else {
        menu.emplace_back(ID_FAVORITE_DELETE_ALL, services_.translate("delete All"));
        menu.emplace_back(ID_FAVORITE_DELETE_TICKED, services_.translate("delete Select"));
    }
    return menu;
}

void CUserFavoriteDlg::OnTreeRightClick(HTREEITEM item)
{
    if (item == nullptr)
        return;
    // The commands act on the selected item, so the item under the cursor has to be selected
    // before one of them is run.
    tree_.SelectItem(item);
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (const auto& [command, text] : MenuFor(item))
        menu.AppendMenu(MF_STRING, command, text.c_str());
    POINT at{};
    GetCursorPos(&at);
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending a command, so it is
    // passed to OnCommand by hand. 0 means the menu was closed without a choice.
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this));
    if (chosen != 0)
        OnCommand(chosen, 0);
}

void CUserFavoriteDlg::OnNewFolder()
{
    XMLHistoryParser* doc = services_.document;
    if (doc == nullptr || root_ == nullptr)
        return;
    XMLDirectory* parent = DestinationOf(tree_.GetSelectedItem());
    HTREEITEM parentItem = FolderItem(parent);
    if (parentItem == nullptr)
        return;
    auto taken = [&](const std::string& name) {
        return parent != nullptr ? parent->HasDirectory(name.c_str()) : doc->HasDirectory(name.c_str());
    };
    const std::string base = services_.translate("NewFolder");
    std::string name = base;
    // Looks for the first free number: if the base name and the base name with 1 are both taken,
    // the loop stops at n = 2.
    for (int n = 1; taken(name); ++n)
        name = base + std::to_string(n);
    XMLDirectory* folder = parent != nullptr ? parent->AddDirectory(DocumentName(name).c_str(), kHistoryFolder)
                                             : doc->AddDirectory(DocumentName(name).c_str(), kHistoryFolder);
    if (folder == nullptr)
        return;
    InsertNodeItem(folder, parentItem, TVI_LAST);
    tree_.Expand(parentItem, TVE_EXPAND);
}

void CUserFavoriteDlg::OnRename()
{
    HTREEITEM item = tree_.GetSelectedItem();
    if (item != nullptr && item != root_)
        tree_.EditLabel(item);
}

void CUserFavoriteDlg::OnEndLabelEdit(HTREEITEM item, const char* text)
{
    // A null text means the edit was cancelled. The root's label belongs to the page and has no
    // node to store a name in.
    if (text == nullptr || item == nullptr || item == root_)
        return;
    XMLHistoryBase* node = NodeOf(item);
    if (node == nullptr)
        return;
    const std::string name = text;
    bool siblingHasName = false;
    if (AsFolder(node) != nullptr && !name.empty()) {
        XMLDirectory* parent = node->GetParent();
        const std::string stored = DocumentName(name);
        XMLDirectory* same = parent != nullptr ? parent->FindDirectory(stored.c_str())
                                               : services_.document->FindDirectory(stored.c_str());
        // Confirming a folder's name unchanged finds the folder itself, which must not count as a
        // clash.
        siblingHasName = same != nullptr && same != node;
    }
    if (const std::string refusal = favoriterules::CheckName(name, AsFolder(node) != nullptr, siblingHasName);
        !refusal.empty()) {
        Warn(refusal);
        return;
    }
    SetNodeName(node, name);
    // OnNotify answers the end of an edit with FALSE, so the tree does not take the typed text by
    // itself. The label changes only here, and a refused name leaves the old one showing.
    tree_.SetItemText(item, name);
}

void CUserFavoriteDlg::OnTreeClick(HTREEITEM item)
{
    UINT flags = 0;
    // Only a click on the tick box itself goes further; a click on the label or the icon gives
    // other flags and must not change the ticks below.
    HTREEITEM hit = tree_.HitTest(tree_.GetLastClickPoint(), &flags);
    if (item == nullptr || hit != item || flags != TVHT_ONITEMSTATEICON)
        return;
    const BOOL check = tree_.GetCheck(item);
    std::vector<HTREEITEM> pending;
    for (HTREEITEM child = tree_.GetChildItem(item); child != nullptr; child = tree_.GetNextSiblingItem(child))
        pending.push_back(child);
    // The clicked item's state is written to its whole branch, whatever each item had before.
    // Ticks travel downwards only; the folders above keep theirs.
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        tree_.SetCheck(current, check);
        for (HTREEITEM child = tree_.GetChildItem(current); child != nullptr; child = tree_.GetNextSiblingItem(child))
            pending.push_back(child);
    }
}

void CUserFavoriteDlg::OnDeleteItem()
{
    HTREEITEM item = tree_.GetSelectedItem();
    if (item != nullptr && item != root_)
        RemoveItem(item);
}

void CUserFavoriteDlg::OnDeleteAll()
{
    if (root_ == nullptr)
        return;
    if (ShowMessageBox(services_.translate("Sure to delete all?"), services_.translate("System Prompt"),
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The first child is fetched afresh each round, because the previous handle died with its
    // item. RemoveItem deletes the item before it tries the document, so the loop moves on even if
    // the node could not be detached.
    while (HTREEITEM child = tree_.GetChildItem(root_)) {
        if (NodeOf(child) == nullptr) {
            tree_.DeleteItem(child);  // never made by the page; nothing of the document behind it
            continue;
        }
        RemoveItem(child);
    }
    tree_.SetCheck(root_, FALSE);
}

void CUserFavoriteDlg::OnDeleteTicked()
{
    if (root_ == nullptr)
        return;
    // Ticked items, outermost first: an item below a ticked one goes with it.
    std::vector<HTREEITEM> ticked;
    std::vector<HTREEITEM> pending{root_};
    while (!pending.empty()) {
        HTREEITEM current = pending.back();
        pending.pop_back();
        if (current != root_ && tree_.GetCheck(current)) {
            ticked.push_back(current);
            continue;
        }
        for (HTREEITEM child = tree_.GetChildItem(current); child != nullptr; child = tree_.GetNextSiblingItem(child))
            pending.push_back(child);
    }
    // Removal waits until the walk is over, since deleting during it could kill handles still in
    // pending. The walk does not go below a ticked item, so no listed item lies inside another and
    // each handle is still valid when its turn comes.
    for (HTREEITEM item : ticked)
        RemoveItem(item);
}

void CUserFavoriteDlg::OnTreeDblClk()
{
    if (XMLFavorite* favorite = AsFavorite(NodeOf(tree_.GetSelectedItem())))
        OpenFavorite(favorite, -1);
}

// ---- Moving inside the tree ----

void CUserFavoriteDlg::OnBeginDrag(HTREEITEM item, POINT screenPoint)
{
    // One drag at a time: a further begin is ignored until OnDragRelease has cleared dragging_.
    if (item == nullptr || dragging_)
        return;
    tree_.SelectItem(item);
    dragImage_ = tree_.CreateDragImage(item);
    if (dragImage_ != nullptr && dragImage_->BeginDrag(0, POINT{-1, -1}))
        CImageList::DragEnter(&tree_, screenPoint);
    // With the capture the moves and the release reach the page and not the tree, even when the
    // cursor is over the video grid. The drag goes on even if no drag image could be made.
    SetCapture();
    dragging_ = true;
    dragItem_ = item;
    dropTarget_ = nullptr;
}

void CUserFavoriteDlg::OnDragMove(POINT screenPoint)
{
    if (!dragging_)
        return;
    CImageList::DragMove(screenPoint);
    POINT point = screenPoint;
    tree_.ScreenToClient(&point);
    HTREEITEM under = tree_.HitTest(point);
    // At x = 12 an item may well have been hit, but it is discarded: MoveItem reads a null target
    // as the top level, just as it does the root or the empty space below the items.
    if (point.x < kLeftMargin)
        under = nullptr;
    tree_.SelectDropTarget(under);
    dropTarget_ = under;
}

// Takes down the drag picture, the capture and the highlight, but leaves dragging_, dragItem_ and
// dropTarget_ alone, because OnDragRelease still needs them afterwards. It may be called with no
// drag under way, as the destructor does.
void CUserFavoriteDlg::EndDrag()
{
    CImageList::EndDrag();
    dragImage_.reset();
    if (GetSafeHwnd() != 0 && GetCapture() == this)
        ReleaseCapture();
    if (tree_.GetSafeHwnd() != 0)
        tree_.SelectDropTarget(nullptr);
}

void CUserFavoriteDlg::OnDragRelease(POINT screenPoint)
{
    if (!dragging_)
        return;
    EndDrag();
    POINT point = screenPoint;
    tree_.ScreenToClient(&point);
    RECT client{};
    tree_.GetClientRect(&client);
    // The right and bottom edges lie outside, as usual for a RECT: in a client area 149 wide, x =
    // 148 is a move within the tree and x = 149 goes to the grid.
    const bool inside =
        point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
    if (inside)
        MoveItem(NodeOf(dragItem_));
    else
        OpenDraggedOnGrid(screenPoint);
    // Cleared last, since MoveItem reads dropTarget_ and the item being dragged is still wanted
    // until the drop has been handled.
    dragging_ = false;
    dragItem_ = nullptr;
    dropTarget_ = nullptr;
}

void CUserFavoriteDlg::OnMouseMove(UINT flags, POINT point)
{
    if (dragging_) {
        // Mouse messages carry the page's client coordinates, while the drag methods expect screen
        // coordinates.
        ClientToScreen(&point);
        OnDragMove(point);
        return;
    }
    CDialog::OnMouseMove(flags, point);
}

void CUserFavoriteDlg::OnLButtonUp(UINT flags, POINT point)
{
    if (dragging_) {
        ClientToScreen(&point);
        OnDragRelease(point);
        return;
    }
    CDialog::OnLButtonUp(flags, point);
}

// Moves a node to the place dropTarget_ names. Every refusal comes before the node is detached, so
// a refused move leaves document and tree as they were. After that the node is in neither, and it
// has to be placed in both before the method ends.
void CUserFavoriteDlg::MoveItem(XMLHistoryBase* node)
{
    XMLHistoryParser* doc = services_.document;
    HTREEITEM dragged = node != nullptr ? ItemOf(node) : nullptr;
    if (doc == nullptr || dragged == nullptr)
        return;
    HTREEITEM target = dropTarget_;
    // A folder cannot go into itself or its own branch: that would close a loop and cut the branch
    // off from the document.
    if (target == dragged || (target != nullptr && IsBelow(target, dragged)))
        return;
    XMLHistoryBase* targetNode = NodeOf(target);
    XMLDirectory* destination = nullptr;
    XMLHistoryBase* after = nullptr;
    // The target decides the place: a folder takes the node at its end, a favourite gets it
    // directly behind itself in the same folder, and the root or no item means the end of the top
    // level.
    if (XMLDirectory* folder = AsFolder(targetNode)) {
        destination = folder;
        if (HoldsDuplicate(destination, node))
            return;
    } else if (targetNode != nullptr) {
        destination = targetNode->GetParent();
        after = targetNode;
        // A change of order within one folder skips the duplicate test, because the node would
        // find itself there.
        if (destination != node->GetParent() && HoldsDuplicate(destination, node))
            return;
    } else {
        if (HoldsDuplicate(nullptr, node))
            return;
        if (root_ != nullptr)
            tree_.SetCheck(root_, FALSE);
    }
    HTREEITEM destinationItem = FolderItem(destination);
    if (destinationItem == nullptr)
        return;
    XMLDirectory* oldParent = node->GetParent();
    // DetachItem returns 0 on failure but InsertItemAfter returns 0 on success, so the two results
    // are tested in opposite ways.
    if ((oldParent != nullptr ? oldParent->DetachItem(node) : doc->DetachItem(node)) == 0)
        return;
    ForgetItems(dragged);
    tree_.DeleteItem(dragged);
    HTREEITEM afterItem = TVI_LAST;
    int placed = 0;
    if (after != nullptr) {
        placed = destination != nullptr ? destination->InsertItemAfter(node, after) : doc->InsertItemAfter(node, after);
        afterItem = ItemOf(after);
    }
    // If the document could not place the node behind the target, it is appended so that it is not
    // lost, and the tree item goes last as well to keep both orders alike.
    if (after == nullptr || placed != 0) {
        if (destination != nullptr)
            destination->AppendItem(node);
        else
            doc->AppendItem(node);
        afterItem = TVI_LAST;
    }
    // The node's parent has to name its new folder, null at the top level, because RemoveItem and
    // the next move use it to choose the list to detach the node from.
    node->parent = destination;
    HTREEITEM item = InsertNodeItem(node, destinationItem, afterItem != nullptr ? afterItem : TVI_LAST);
    tree_.Expand(destinationItem, TVE_EXPAND);
    if (item != nullptr) {
        tree_.SelectItem(item);
        tree_.EnsureVisible(item);
    }
}

// ---- Messages ----

BOOL CUserFavoriteDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->idFrom != IDC_FAVORITE_TREE)
        return CDialog::OnNotify(wParam, lParam, result);
    // The clicks and the drag are read through this view. The end of a label edit carries
    // NMTVDISPINFO instead, so tv must not be read in that case.
    const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
    switch (header->code) {
        case NM_RCLICK:
            OnTreeRightClick(tv->itemNew.hItem);
            *result = 1;
            return TRUE;
        case NM_CLICK:
            OnTreeClick(tv->itemNew.hItem);
            *result = 0;
            return TRUE;
        case NM_DBLCLK:
            OnTreeDblClk();
            *result = 0;
            return TRUE;
        case TVN_BEGINLABELEDIT:
            tree_.LimitEditText(static_cast<int>(kEditChars));
            *result = 0;
            return TRUE;
        case TVN_ENDLABELEDIT: {
            const auto* info = reinterpret_cast<const NMTVDISPINFO*>(lParam);
            OnEndLabelEdit(info->item.hItem, info->item.pszText);
            *result = FALSE;
            return TRUE;
        }
        case TVN_BEGINDRAG: {
            // ptDrag is relative to the tree, so it is turned into screen coordinates for the drag
            // methods.
            POINT screen = tv->ptDrag;
            tree_.ClientToScreen(&screen);
            OnBeginDrag(tv->itemNew.hItem, screen);
            return TRUE;
        }
        default:
            break;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CUserFavoriteDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menu choices arrive with ID_ values and the page's buttons with IDC_ values. For a button
    // the high word holds a notification code, so only the low word is compared.
    switch (LOWORD(wParam)) {
        case ID_FAVORITE_NEW_FOLDER:
        case IDC_FAVORITE_NEW_FOLDER:
            OnNewFolder();
            return TRUE;
        case ID_FAVORITE_DELETE:
            OnDeleteItem();
            return TRUE;
        case ID_FAVORITE_RENAME:
        case IDC_FAVORITE_RENAME:
            OnRename();
            return TRUE;
        case ID_FAVORITE_DELETE_ALL:
            OnDeleteAll();
            return TRUE;
        // The delete button goes with the ticked items, while ID_FAVORITE_DELETE from the context
        // menu removes the selected item alone.
        case ID_FAVORITE_DELETE_TICKED:
        case IDC_FAVORITE_DELETE:
            OnDeleteTicked();
            return TRUE;
        case IDC_FAVORITE_ADD:
            AddWindowsToFavorites();
            return TRUE;
        default:
            break;
    }
    return CDialog::OnCommand(wParam, lParam);
}
