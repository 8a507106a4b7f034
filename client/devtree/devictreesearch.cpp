/*
 * Filters the current tab's tree, or the favourites page, into one flat result tree. A change of
 * text or mode ends in RunSearch, which reads the text back from the edit control, switches the
 * panel's views through the host and then hands over to SearchTree or SearchFavorites. Both walk
 * their source level by level and insert the matches. Favourites have no organisation node, so
 * found_ remembers them by result item; it has to be emptied whenever the result tree is.
 */
#include "client/devtree/devictreesearch.h"

#include <algorithm>
#include <deque>

#include "client/favorites/userfavoritedlg.h"
#include "platform/ui/cmenu.h"

using devictree::kRowChannel;
using devictree::kRowIpc;
using devictree::Node;
using devictree::NodeOf;

namespace {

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
        // Children join the back of the queue, so for a root with A (holding a1) and B the visits
        // are root, A, B, a1.
        for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
            queue.push_back(child);
        visit(item);
    }
}

}  // namespace

void CDevicTreeSearch::CreateControls(CWnd* parent)
{
    const RECT none{0, 0, 10, 10};
    text_.Create(WS_CHILD | WS_VISIBLE, none, parent, IDC_DEVTREE_SEARCH);
    // Created without WS_VISIBLE: the button stays hidden until RunSearch has a text to clear.
    clear_.Create("X", WS_CHILD, none, parent, IDC_DEVTREE_CLEAR);
    modeButton_.Create("", WS_CHILD | WS_VISIBLE, none, parent, IDC_DEVTREE_SEARCH_MODE);
}

// At width 300 the mode button starts at 190. With a result shown the text ends at 166 and the
// clear button spans 167 to 189; without one the text runs to 188. The layout reads resultShown_,
// so the row needs placing again after that changes.
void CDevicTreeSearch::Place(int width)
{
    constexpr int kModeWidth = 110, kClearWidth = 22;
    const int modeLeft = std::max(width - kModeWidth, 0);
    const int textRight = resultShown_ ? modeLeft - kClearWidth - 2 : modeLeft - 2;
    text_.MoveWindow(RECT{0, 0, std::max(textRight, 1), 20});
    clear_.MoveWindow(RECT{modeLeft - kClearWidth - 1, 0, modeLeft - 1, 20});
    modeButton_.MoveWindow(RECT{modeLeft, 0, width, 20});
}

void CDevicTreeSearch::SetSearchText(const std::string& text)
{
    // The control must hold the text before RunSearch, which takes no argument and reads it from
    // there.
    text_.SetWindowText(text);
    RunSearch();
}

void CDevicTreeSearch::SetSearchMode(int mode)
{
    // Values other than 1 fall back to searching by channel. The mode is stored even when the
    // button has no window yet.
    mode_ = mode == 1 ? 1 : 0;
    if (modeButton_.GetSafeHwnd() != 0)
        modeButton_.SetWindowText(
            host_.PanelServices().translate(mode_ == 1 ? "Search By Device" : "Search By Channel"));
    RunSearch();
}

void CDevicTreeSearch::OnModeButton(CWnd* owner)
{
    const DevicTreeServices& services = host_.PanelServices();
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, ID_TREE_SEARCH_BY_CHANNEL, services.translate("Search By Channel").c_str());
    menu.AppendMenu(MF_STRING, ID_TREE_SEARCH_BY_DEVICE, services.translate("Search By Device").c_str());
    RECT r{};
    modeButton_.GetWindowRect(&r);
    // TPM_RETURNCMD makes the call return the chosen command instead of posting it. A dismissed
    // menu returns 0, which matches neither id and leaves the mode as it was.
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, r.left, r.bottom, owner));
    if (chosen == ID_TREE_SEARCH_BY_CHANNEL || chosen == ID_TREE_SEARCH_BY_DEVICE)
        SetSearchMode(chosen == ID_TREE_SEARCH_BY_DEVICE ? 1 : 0);
}

void CDevicTreeSearch::RunSearch()
{
    if (text_.GetSafeHwnd() == 0)
        return;
    const std::string text = text_.GetWindowText();
    CMyTreeCtrl& result = host_.ResultTree();
    if (text.empty()) {
        resultShown_ = false;
        clear_.ShowWindow(SW_HIDE);
        host_.ShowViews();
        return;
    }
    // Set before ShowViews, so the host can already see through ResultShown that a result is up.
    resultShown_ = true;
    clear_.ShowWindow(SW_SHOW);
    result.Clear();
    // The keys are items of the tree just cleared; a new item with a reused handle would otherwise
    // be taken for an old favourite.
    found_.clear();
    host_.ShowViews();
    const int tab = host_.CurrentTab();
    // One result tree serves all tabs, so its drag members are set again for each search that has
    // a text.
    if (tab == kTabAlarmOut) {
        result.m_dragEnabled = 0;
        SearchTree(host_.AlarmOutTree(), kTabAlarmOut, text);
    } else {
        result.m_dragEnabled = 1;
        result.m_dragKind = 2;
        if (tab == kTabOrganize)
            SearchTree(host_.OrganizationTree(), kTabOrganize, text);
        else if (tab == kTabFavorite)
            SearchFavorites(text);
    }
}

void CDevicTreeSearch::SearchFavorites(const std::string& text)
{
    CUserFavoriteDlg* favorites = host_.Favorites();
    if (favorites == nullptr || favorites->GetSafeHwnd() == 0)
        return;
    CMyTreeCtrl& result = host_.ResultTree();
    CTreeCtrlEx& source = favorites->Tree();
    ForEachItemBreadthFirst(source, [&](HTREEITEM item) {
        XMLHistoryBase* node = favorites->NodeOf(item);
        auto* favorite =
            node != nullptr && node->xmltype == kHistoryFavorite ? dynamic_cast<XMLFavorite*>(node) : nullptr;
        // The match is a case-sensitive substring test on the item's text, and items that are not
        // favourites are passed over.
        if (favorite == nullptr || source.GetItemText(item).find(text) == std::string::npos)
            return;
        const bool isDevice = favorite->favtype == kFavDevice;
        // Device favourites are listed in both modes, channel favourites only when searching by
        // channel.
        if (!isDevice && mode_ != 0)
            return;
        HTREEITEM found = result.InsertItem(favorite->name);
        if (found == nullptr)
            return;
        // With item data 0, NodeOf gives null for this item; FavoriteAt tells what it stands for.
        result.SetItemData(found, 0);
        found_[found] = FoundFavorite{favorite->id, isDevice};
    });
    RefreshFoundFavorites();
}

void CDevicTreeSearch::RefreshFoundFavorites()
{
    CMyTreeCtrl& organization = host_.OrganizationTree();
    for (const auto& [item, favorite] : found_) {
        // The picture of the camera's organisation item, else its kind's plain one.
        HTREEITEM organisationItem =
            favorite.isDevice ? organization.FindDeviceItem(favorite.id) : organization.FindChannelItem(favorite.id);
        int image = organisationItem != nullptr ? organization.GetItemImage(organisationItem) : -1;
        // A favourite without a pictured organisation item gets column 1 of the IPC row for a
        // device, or column 0 of the channel row.
        if (image < 0)
            image = TreeImages::Index(favorite.isDevice ? kRowIpc : kRowChannel, favorite.isDevice ? 1 : 0);
        host_.ResultTree().SetItemImage(item, image);
    }
}

// The pointer leads into found_ and is valid only until the next search or ForgetResults empties
// the map.
const CDevicTreeSearch::FoundFavorite* CDevicTreeSearch::FavoriteAt(HTREEITEM item) const
{
    auto found = found_.find(item);
    return found != found_.end() ? &found->second : nullptr;
}

void CDevicTreeSearch::SearchTree(CMyTreeCtrl& source, int tab, const std::string& text)
{
    const IOrganizationView& view = *host_.View();
    const DevicTreeServices& services = host_.PanelServices();
    CMyTreeCtrl& result = host_.ResultTree();
    const unsigned flags = tab == kTabAlarmOut ? (kTreeDepartments | kTreeDevices | kTreeAlarmOutputs)
                                               : (0x20 | kTreeDevices | kTreeChannels);
    const bool editing = services.projectEditing && services.projectEditing();
    ForEachItemBreadthFirst(source, [&](HTREEITEM item) {
        if (source.GetItemText(item).find(text) == std::string::npos)
            return;
        Node node = NodeOf(source, item);
        if (node == nullptr)
            return;
        const int type = view.Type(node);
        if (type == IOrganizationView::kChannel && mode_ == 0) {
            Node device = view.DeviceOf(node);
            // Channels of an offline device are left out, unless a project is being edited.
            if (device != nullptr && (view.IsOnline(device) || editing))
                result.InsertChannel(node, TVI_ROOT, true);
        } else if (type == IOrganizationView::kAlarmOut && mode_ == 0 && tab == kTabAlarmOut) {
            result.InsertAlarmOutItem(node);
        } else if (type == IOrganizationView::kDevice) {
            // On the organisation tab an IPC is listed in both modes, so a search by channel finds
            // it too; other devices need mode 1.
            if (mode_ == 1 || (tab == kTabOrganize && devictree::IsIpc(view, node)))
                result.InsertDevice(node, TVI_ROOT, flags, false);
        } else if (type == IOrganizationView::kDecoder && mode_ == 1) {
            result.InsertDecoder(node, TVI_ROOT);
        }
    });
}
