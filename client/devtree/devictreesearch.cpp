#include "client/devtree/devictreesearch.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "base/log/clogger.h"
#include "client/devtree/devictreeopener.h"
#include "client/devtree/devictreeparts.h"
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

using devictree::kRowChannel;
using devictree::kRowIpc;

namespace {

using Node = IOrganizationView::Node;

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

}  // namespace

void CDevicTreeSearch::SetSearchText(const std::string& text)
{
    owner_.search_.SetWindowText(text);
    RunSearch();
}

void CDevicTreeSearch::OnClearSearch()
{
    SetSearchText("");
}

void CDevicTreeSearch::CollapseItemsByImage(int row, int column)
{
    owner_.organizationTree_.CollapseItemsWithImage(row, column);
}

void CDevicTreeSearch::SetSearchMode(int mode)
{
    owner_.searchMode_ = mode == 1 ? 1 : 0;
    if (owner_.searchModeButton_.GetSafeHwnd() != 0)
        owner_.searchModeButton_.SetWindowText(
            owner_.services_.translate(owner_.searchMode_ == 1 ? "Search By Device" : "Search By Channel"));
    RunSearch();
}

void CDevicTreeSearch::RunSearch()
{
    if (owner_.search_.GetSafeHwnd() == 0)
        return;
    const std::string text = owner_.search_.GetWindowText();
    if (text.empty()) {
        owner_.resultShown_ = false;
        owner_.clear_.ShowWindow(SW_HIDE);
        owner_.resultTree_.ShowWindow(SW_HIDE);
        owner_.organizationTree_.ShowWindow(owner_.currentTab_ == kTabOrganize ? SW_SHOW : SW_HIDE);
        owner_.alarmOutTree_.ShowWindow(owner_.currentTab_ == kTabAlarmOut ? SW_SHOW : SW_HIDE);
        owner_.ShowFavoritesPage();
        owner_.Layout();
        return;
    }
    owner_.resultShown_ = true;
    owner_.clear_.ShowWindow(SW_SHOW);
    owner_.resultTree_.Clear();
    owner_.organizationTree_.ShowWindow(SW_HIDE);
    owner_.alarmOutTree_.ShowWindow(SW_HIDE);
    owner_.ShowFavoritesPage();
    owner_.resultTree_.ShowWindow(SW_SHOW);
    owner_.resultIds_.clear();
    owner_.resultFavorites_.clear();
    owner_.Layout();
    if (owner_.currentTab_ == kTabAlarmOut) {
        owner_.resultTree_.m_dragEnabled = 0;
        SearchTree(owner_.alarmOutTree_, kTabAlarmOut);
    } else {
        owner_.resultTree_.m_dragEnabled = 1;
        owner_.resultTree_.m_dragKind = 2;
        if (owner_.currentTab_ == kTabOrganize)
            SearchTree(owner_.organizationTree_, kTabOrganize);
        else if (owner_.currentTab_ == kTabFavorite)
            SearchFavorites();
    }
}

void CDevicTreeSearch::SearchFavorites()
{
    if (owner_.favorites_ == nullptr || owner_.favorites_->GetSafeHwnd() == 0)
        return;
    const std::string text = owner_.search_.GetWindowText();
    CTreeCtrlEx& source = owner_.favorites_->Tree();
    ForEachItemBreadthFirst(source, [&](HTREEITEM item) {
        XMLHistoryBase* node = owner_.favorites_->NodeOf(item);
        auto* favorite =
            node != nullptr && node->xmltype == kHistoryFavorite ? dynamic_cast<XMLFavorite*>(node) : nullptr;
        if (favorite == nullptr || source.GetItemText(item).find(text) == std::string::npos)
            return;
        const bool isDevice = favorite->favtype == kFavDevice;
        if (!isDevice && owner_.searchMode_ != 0)
            return;
        HTREEITEM found = owner_.resultTree_.InsertItem(favorite->name);
        if (found == nullptr)
            return;
        owner_.resultTree_.SetItemData(found, 0);
        owner_.resultFavorites_[found] = CDevicTreeDlg::FoundFavorite{favorite->id, isDevice};
        owner_.resultIds_.emplace(favorite->id, found);
    });
    RefreshFoundFavorites();
}

void CDevicTreeSearch::RefreshFoundFavorites()
{
    for (const auto& [item, favorite] : owner_.resultFavorites_) {
        // The picture of the camera's organisation item, else its kind's plain one.
        HTREEITEM organisationItem = favorite.isDevice ? owner_.organizationTree_.FindDeviceItem(favorite.id)
                                                       : owner_.organizationTree_.FindChannelItem(favorite.id);
        int image = organisationItem != nullptr ? owner_.organizationTree_.GetItemImage(organisationItem) : -1;
        if (image < 0)
            image = TreeImages::Index(favorite.isDevice ? kRowIpc : kRowChannel, favorite.isDevice ? 1 : 0);
        owner_.resultTree_.SetItemImage(item, image);
    }
}

bool CDevicTreeSearch::OpenResultFavorite(HTREEITEM item, int window)
{
    auto found = owner_.resultFavorites_.find(item);
    if (owner_.currentTab_ != kTabFavorite || found == owner_.resultFavorites_.end())
        return false;
    if (owner_.services_.projectRunning && owner_.services_.projectRunning()) {
        owner_.ShowText(window, "Monitor project is running");
        return true;
    }
    if (window < 0)
        return true;
    const int stream = owner_.services_.chooseStreamType
                           ? owner_.services_.chooseStreamType(found->second.id, found->second.isDevice, window)
                           : 0;
    owner_.openerRole_->OpenCamera(found->second.id, found->second.isDevice, owner_.resultTree_.GetItemText(item),
                                   window, stream);
    return true;
}

void CDevicTreeSearch::SearchTree(CMyTreeCtrl& source, int tab)
{
    const std::string text = owner_.search_.GetWindowText();
    const unsigned flags = tab == kTabAlarmOut ? (kTreeDepartments | kTreeDevices | kTreeAlarmOutputs)
                                               : (0x20 | kTreeDevices | kTreeChannels);
    const bool editing = owner_.services_.projectEditing && owner_.services_.projectEditing();
    ForEachItemBreadthFirst(source, [&](HTREEITEM item) {
        if (source.GetItemText(item).find(text) == std::string::npos)
            return;
        Node node = owner_.NodeOf(source, item);
        if (node == nullptr)
            return;
        const int type = owner_.view_->Type(node);
        if (type == IOrganizationView::kChannel && owner_.searchMode_ == 0) {
            Node device = owner_.view_->DeviceOf(node);
            if (device != nullptr && (owner_.view_->IsOnline(device) || editing))
                owner_.resultTree_.InsertChannel(node, TVI_ROOT, true);
        } else if (type == IOrganizationView::kAlarmOut && owner_.searchMode_ == 0 && tab == kTabAlarmOut) {
            owner_.resultTree_.InsertAlarmOutItem(node);
        } else if (type == IOrganizationView::kDevice) {
            if (owner_.searchMode_ == 1 || (tab == kTabOrganize && owner_.IsIpc(node)))
                owner_.resultTree_.InsertDevice(node, TVI_ROOT, flags, false);
        } else if (type == IOrganizationView::kDecoder && owner_.searchMode_ == 1) {
            owner_.resultTree_.InsertDecoder(node, TVI_ROOT);
        }
    });
}
