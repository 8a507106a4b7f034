// The favourites page and the video grid: favourites opened in windows, windows added as
// favourites, and the icons and selection that follow the cameras' live state.
#include "client/favorites/favoritewindows.h"

#include <cstring>
#include <string>

#include "client/favorites/favoritenodes.h"
#include "client/favorites/userfavoritedlg.h"

using favoritenodes::AsFavorite;
using favoritenodes::AsFolder;
using favoritenodes::DocumentName;
using favoritenodes::kLiveSessionOpen;
using favoritenodes::SetNodeName;

void CFavoriteWindows::OpenFavorite(XMLFavorite* favorite, int window)
{
    if (window == -1)
        window = dlg_.services_.selectedWindow ? dlg_.services_.selectedWindow() : -1;
    if (dlg_.services_.projectRunning && dlg_.services_.projectRunning()) {
        if (window >= 0 && dlg_.services_.showWindowText)
            dlg_.services_.showWindowText(window, dlg_.services_.translate("Monitor project is running"));
        return;
    }
    if (window < 0 || favorite == nullptr)
        return;
    bool isDevice = false;
    switch (favorite->favtype) {
        case kFavDevice:
            isDevice = true;
            break;
        case kFavChannel:
        case kFavChannel2:
        case kFavChannel3:
            break;
        default:
            return;
    }
    // A camera the organisation no longer has opens nothing.
    FavoriteDevice device;
    if (!dlg_.services_.deviceOf || !dlg_.services_.deviceOf(favorite->id, isDevice, &device))
        return;
    const int stream =
        dlg_.services_.chooseStreamType ? dlg_.services_.chooseStreamType(favorite->id, isDevice, window) : 0;
    if (dlg_.services_.openCamera)
        dlg_.services_.openCamera(favorite->id, isDevice, favorite->name, window, stream);
}

int CFavoriteWindows::OpenFolder(XMLDirectory* folder, int* index, int last)
{
    if (folder == nullptr || index == nullptr || *index < 0 || *index > last)
        return -1;
    for (XMLHistoryBase* child = folder->GetFirstItem(); child != nullptr; child = folder->GetNextItem()) {
        if (XMLFavorite* favorite = AsFavorite(child)) {
            OpenFavorite(favorite, *index);
            ++*index;
            if (*index > last)
                return -1;
        } else if (XMLDirectory* sub = AsFolder(child)) {
            if (OpenFolder(sub, index, last) == -1)
                return -1;
        }
    }
    return 0;
}

void CFavoriteWindows::OpenDraggedOnGrid(POINT screenPoint)
{
    int window = dlg_.services_.windowAtPoint ? dlg_.services_.windowAtPoint(screenPoint) : -1;
    if (window < 0)
        return;
    const int last = dlg_.services_.lastWindow ? dlg_.services_.lastWindow() : 0;
    XMLHistoryBase* node = dlg_.NodeOf(dlg_.dragItem_);
    if (XMLFavorite* favorite = AsFavorite(node)) {
        OpenFavorite(favorite, window);
        dlg_.tree_.SelectItem(dlg_.dragItem_);
    } else if (XMLDirectory* folder = AsFolder(node)) {
        OpenFolder(folder, &window, last);
    } else if (dlg_.dragItem_ == dlg_.root_ && dlg_.services_.document != nullptr) {
        XMLHistoryParser* doc = dlg_.services_.document;
        for (XMLHistoryBase* top = doc->GetFirstItem(); top != nullptr && window <= last; top = doc->GetNextItem()) {
            if (XMLFavorite* favorite = AsFavorite(top)) {
                OpenFavorite(favorite, window);
                ++window;
            } else if (XMLDirectory* sub = AsFolder(top)) {
                if (OpenFolder(sub, &window, last) == -1)
                    break;
            }
        }
    }
}

void CFavoriteWindows::AddWindowsToFavorites()
{
    const int selected = dlg_.services_.selectedWindow ? dlg_.services_.selectedWindow() : -1;
    if (selected >= 0) {
        AddWindowToFavorites(selected);
        return;
    }
    const int first = dlg_.services_.firstWindow ? dlg_.services_.firstWindow() : 0;
    const int last = dlg_.services_.lastWindow ? dlg_.services_.lastWindow() : -1;
    for (int window = std::max(first, 0); window <= last && window < 36; ++window)
        AddWindowToFavorites(window);
}

void CFavoriteWindows::AddWindowToFavorites(int window)
{
    if (window < 0 || window > 35 || !dlg_.services_.windowCamera || dlg_.root_ == nullptr)
        return;
    std::string cameraId;
    bool isDevice = false;
    if (!dlg_.services_.windowCamera(window, &cameraId, &isDevice))
        return;
    XMLDirectory* folder = dlg_.DestinationOf(dlg_.tree_.GetSelectedItem());
    if (isDevice) {
        FavoriteDevice device;
        if (dlg_.services_.deviceOf && dlg_.services_.deviceOf(cameraId, true, &device))
            AddCameraNode(&device, nullptr, folder, device.title);
    } else {
        FavoriteChannel channel;
        if (dlg_.services_.channelOf && dlg_.services_.channelOf(cameraId, &channel))
            AddCameraNode(nullptr, &channel, folder, channel.title);
    }
}

void CFavoriteWindows::AddCameraNode(const FavoriteDevice* device, const FavoriteChannel* channel, XMLDirectory* folder,
                                     const std::string& name)
{
    HTREEITEM folderItem = dlg_.FolderItem(folder);
    if (folderItem == nullptr)
        return;
    if (device != nullptr) {
        if (device->typeText == "IPC") {
            AddFavoriteEntry(*device, nullptr, folder, folderItem, name);
            return;
        }
        for (const FavoriteChannel& each : device->channels)
            AddFavoriteEntry(*device, &each, folder, folderItem, "");
        return;
    }
    if (channel == nullptr)
        return;
    FavoriteDevice owner;
    if (!dlg_.services_.deviceOf || !dlg_.services_.deviceOf(channel->id, false, &owner))
        return;
    AddFavoriteEntry(owner, channel, folder, folderItem, name);
}

void CFavoriteWindows::AddFavoriteEntry(const FavoriteDevice& device, const FavoriteChannel* channel,
                                        XMLDirectory* folder, HTREEITEM folderItem, const std::string& name)
{
    XMLHistoryParser* doc = dlg_.services_.document;
    if (doc == nullptr || folderItem == nullptr)
        return;
    const bool nameFromChannel = name.empty() && channel != nullptr;
    const std::string label = DocumentName(!name.empty() ? name : channel != nullptr ? channel->title : device.title);
    const int32_t favtype = channel != nullptr ? dlg_.FavTypeOfChannel(channel->typeText) : kFavDevice;
    const std::string id = channel != nullptr ? channel->id : device.id;
    const int32_t chlnum = nameFromChannel ? channel->number : 0;
    const bool active = dlg_.services_.deviceStatus && dlg_.services_.liveState &&
                        dlg_.services_.deviceStatus(device.id) == 1 && dlg_.services_.liveState(id) == kLiveSessionOpen;
    const int icon = favtype + (active ? 1 : 0);
    XMLFavorite* existing = folder != nullptr ? folder->FindFavorite(id.c_str()) : doc->FindFavorite(id.c_str());
    HTREEITEM item = nullptr;
    if (existing != nullptr) {
        SetNodeName(existing, label);
        std::memset(existing->id, 0, sizeof existing->id);
        std::strncpy(existing->id, id.c_str(), sizeof existing->id - 1);
        existing->favtype = favtype;
        existing->chlnum = chlnum;
        item = dlg_.ItemOf(existing);
        if (item != nullptr) {
            dlg_.tree_.SetItemText(item, label);
            dlg_.tree_.SetItemImage(item, icon, icon);
        }
    } else {
        XMLFavorite* favorite = folder != nullptr
                                    ? folder->AddFavorite(label.c_str(), kHistoryFavorite, id.c_str(), favtype, chlnum)
                                    : doc->AddFavorite(label.c_str(), kHistoryFavorite, id.c_str(), favtype, chlnum);
        if (favorite == nullptr)
            return;
        item = dlg_.tree_.InsertItem(label, icon, icon, folderItem);
        dlg_.tree_.SetItemData(item, reinterpret_cast<uintptr_t>(static_cast<XMLHistoryBase*>(favorite)));
        dlg_.items_[favorite] = item;
    }
    dlg_.tree_.Expand(folderItem, TVE_EXPAND);
    if (item != nullptr) {
        dlg_.tree_.SelectItem(item);
        dlg_.tree_.EnsureVisible(item);
    }
}

void CFavoriteWindows::OnDropWindow(int window, POINT screenPoint)
{
    (void)screenPoint;
    AddWindowToFavorites(window);
}

bool CFavoriteWindows::TrackDragOver(POINT screenPoint)
{
    if (dlg_.tree_.GetSafeHwnd() == 0)
        return false;
    CImageList::DragMove(screenPoint);
    POINT point = screenPoint;
    dlg_.tree_.ScreenToClient(&point);
    HTREEITEM under = dlg_.tree_.HitTest(point);
    if (!dlg_.IsWindowVisible() || under == nullptr)
        return false;
    dlg_.tree_.SelectItem(under);
    return true;
}

void CFavoriteWindows::UpdateChannelIcons(const std::string& cameraId, int active)
{
    for (const auto& [node, item] : dlg_.items_) {
        const auto* favorite = dynamic_cast<const XMLFavorite*>(node);
        if (favorite == nullptr || node->xmltype != kHistoryFavorite || cameraId != favorite->id)
            continue;
        const int icon = favorite->favtype + (active != 0 ? 1 : 0);
        dlg_.tree_.SetItemImage(item, icon, icon);
    }
}

void CFavoriteWindows::UpdateDeviceIcons(const std::string& deviceId, int active)
{
    if (!dlg_.services_.deviceStatus || dlg_.services_.deviceStatus(deviceId) == 2)
        return;
    for (const auto& [node, item] : dlg_.items_) {
        const auto* favorite = dynamic_cast<const XMLFavorite*>(node);
        if (favorite == nullptr || node->xmltype != kHistoryFavorite || favorite->favtype != kFavDevice ||
            deviceId != favorite->id)
            continue;
        const int icon = active != 0 ? kFavDevice + 1 : kFavDevice;
        dlg_.tree_.SetItemImage(item, icon, icon);
    }
}

void CFavoriteWindows::SelectFavorite(const std::string& cameraId, bool isDevice)
{
    if (dlg_.root_ == nullptr)
        return;
    std::vector<HTREEITEM> pending{dlg_.root_};
    while (!pending.empty()) {
        HTREEITEM current = pending.front();
        pending.erase(pending.begin());
        const XMLFavorite* favorite = AsFavorite(dlg_.NodeOf(current));
        if (favorite != nullptr && cameraId == favorite->id && (favorite->favtype == kFavDevice) == isDevice) {
            dlg_.tree_.SelectItem(current);
            dlg_.tree_.EnsureVisible(current);
            return;
        }
        for (HTREEITEM child = dlg_.tree_.GetChildItem(current); child != nullptr;
             child = dlg_.tree_.GetNextSiblingItem(child))
            pending.push_back(child);
    }
}
