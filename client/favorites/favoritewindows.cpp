// The favourites page and the video grid: favourites opened in windows, windows added as
// favourites, and the icons and selection that follow the cameras' live state.
#include "client/favorites/favoritewindows.h"

#include <cstring>
#include <string>

#include "client/favorites/favoritenodes.h"
#include "platform/ui/imagelist.h"
#include "ui/toolkit/devicetree.h"

using favoritenodes::AsFavorite;
using favoritenodes::AsFolder;
using favoritenodes::DocumentName;
using favoritenodes::kLiveSessionOpen;
using favoritenodes::SetNodeName;

namespace {

// The kind of a channel's favourite by the camera's type text.
int32_t KindOfChannel(const std::string& typeText)
{
    if (typeText == "2")
        return kFavChannel2;
    if (typeText == "3")
        return kFavChannel3;
    // Any other type text, an empty one included, counts as an ordinary channel.
    return kFavChannel;
}

}  // namespace

// Resolves the window first, because the message about a running project needs one to appear in.
// Nothing is reported to the caller when the favourite cannot be opened.
void CFavoriteWindows::OpenFavorite(XMLFavorite* favorite, int window)
{
    if (window == -1)
        window = services_.selectedWindow ? services_.selectedWindow() : -1;
    if (services_.projectRunning && services_.projectRunning()) {
        if (window >= 0 && services_.showWindowText)
            services_.showWindowText(window, services_.translate("Monitor project is running"));
        return;
    }
    if (window < 0 || favorite == nullptr)
        return;
    bool isDevice = false;
    // The kind decides whether the id is looked up as a device's or a channel's; an unknown kind
    // opens nothing.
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
    if (!services_.deviceOf || !services_.deviceOf(favorite->id, isDevice, &device))
        return;
    // Without a chooser the stream is 0.
    const int stream = services_.chooseStreamType ? services_.chooseStreamType(favorite->id, isDevice, window) : 0;
    if (services_.openCamera)
        services_.openCamera(favorite->id, isDevice, favorite->name, window, stream);
}

// Opens the folder's favourites depth first in consecutive windows. The index is shared with the
// nested calls, so numbering carries on across subfolders. Returns -1 when the windows are used up
// or the arguments are unusable, and 0 when the folder ends with a window still free.
int CFavoriteWindows::OpenFolder(XMLDirectory* folder, int* index, int last)
{
    if (folder == nullptr || index == nullptr || *index < 0 || *index > last)
        return -1;
    // The folder itself holds the position of this walk, so nothing called inside the loop may
    // start another walk over the same folder.
    for (XMLHistoryBase* child = folder->GetFirstItem(); child != nullptr; child = folder->GetNextItem()) {
        if (XMLFavorite* favorite = AsFavorite(child)) {
            OpenFavorite(favorite, *index);
            // The window is used up even if OpenFavorite opened nothing. With index 2 and last 3,
            // a folder of three favourites fills windows 2 and 3; the index then becomes 4 and the
            // third is left out.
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
    int window = services_.windowAtPoint ? services_.windowAtPoint(screenPoint) : -1;
    if (window < 0)
        return;
    // Without this service only window 0 can take a folder's cameras.
    const int last = services_.lastWindow ? services_.lastWindow() : 0;
    XMLHistoryBase* node = page_.NodeOf(page_.DragItem());
    if (XMLFavorite* favorite = AsFavorite(node)) {
        OpenFavorite(favorite, window);
        page_.Tree().SelectItem(page_.DragItem());
    } else if (XMLDirectory* folder = AsFolder(node)) {
        OpenFolder(folder, &window, last);
    } else if (page_.DragItem() == page_.RootItem() && services_.document != nullptr) {
        XMLHistoryParser* doc = services_.document;
        // The window test ends the walk after loose favourites; a subfolder that uses up the
        // windows ends it through the -1 below.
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

// A selected window is added alone; with none selected, every window of the grid's page is tried.
void CFavoriteWindows::AddWindowsToFavorites()
{
    const int selected = services_.selectedWindow ? services_.selectedWindow() : -1;
    if (selected >= 0) {
        AddWindowToFavorites(selected);
        return;
    }
    const int first = services_.firstWindow ? services_.firstWindow() : 0;
    const int last = services_.lastWindow ? services_.lastWindow() : -1;
    // Windows are numbered 0 to 35. A missing lastWindow service gives -1 and so an empty loop.
    for (int window = std::max(first, 0); window <= last && window < 36; ++window)
        AddWindowToFavorites(window);
}

void CFavoriteWindows::AddWindowToFavorites(int window)
{
    if (window < 0 || window > 35 || !services_.windowCamera || page_.RootItem() == nullptr)
        return;
    std::string cameraId;
    bool isDevice = false;
    if (!services_.windowCamera(window, &cameraId, &isDevice))
        return;
    // Looked up again for each window. AddFavoriteEntry selects the entry it has just handled, so
    // in a run over several windows the destination follows from the previous entry.
    XMLDirectory* folder = page_.DestinationOf(page_.Tree().GetSelectedItem());
    if (isDevice) {
        FavoriteDevice device;
        if (services_.deviceOf && services_.deviceOf(cameraId, true, &device))
            AddCameraNode(&device, nullptr, folder, device.title);
    } else {
        FavoriteChannel channel;
        if (services_.channelOf && services_.channelOf(cameraId, &channel))
            AddCameraNode(nullptr, &channel, folder, channel.title);
    }
}

// A given device takes precedence over the channel. An IPC device becomes one entry, any other
// device one entry per channel, and a lone channel needs its device looked up first for the online
// state.
void CFavoriteWindows::AddCameraNode(const FavoriteDevice* device, const FavoriteChannel* channel, XMLDirectory* folder,
                                     const std::string& name)
{
    HTREEITEM folderItem = page_.FolderItem(folder);
    if (folderItem == nullptr)
        return;
    if (device != nullptr) {
        if (device->typeText == "IPC") {
            AddFavoriteEntry(*device, nullptr, folder, folderItem, name);
            return;
        }
        // The empty name makes AddFavoriteEntry use each channel's own title and number.
        for (const FavoriteChannel& each : device->channels)
            AddFavoriteEntry(*device, &each, folder, folderItem, "");
        return;
    }
    if (channel == nullptr)
        return;
    FavoriteDevice owner;
    if (!services_.deviceOf || !services_.deviceOf(channel->id, false, &owner))
        return;
    AddFavoriteEntry(owner, channel, folder, folderItem, name);
}

// Updates the favourite with this id if the destination has one, else adds it, and keeps document
// and tree in step. A null folder means the document's top level.
void CFavoriteWindows::AddFavoriteEntry(const FavoriteDevice& device, const FavoriteChannel* channel,
                                        XMLDirectory* folder, HTREEITEM folderItem, const std::string& name)
{
    XMLHistoryParser* doc = services_.document;
    if (doc == nullptr || folderItem == nullptr)
        return;
    const bool nameFromChannel = name.empty() && channel != nullptr;
    const std::string label = DocumentName(!name.empty() ? name : channel != nullptr ? channel->title : device.title);
    const int32_t favtype = channel != nullptr ? KindOfChannel(channel->typeText) : kFavDevice;
    const std::string id = channel != nullptr ? channel->id : device.id;
    // The channel number is kept only when the title came from the channel: channel 3 added
    // through its device stores 3, but added by itself under a given name stores 0.
    const int32_t chlnum = nameFromChannel ? channel->number : 0;
    // Both conditions are needed, an online device and an open live session; a missing service
    // counts as not active.
    const bool active = services_.deviceStatus && services_.liveState && services_.deviceStatus(device.id) == 1 &&
                        services_.liveState(id) == kLiveSessionOpen;
    // The kind's number is also its icon index: kind 7 shows icon 7, or 8 when active.
    const int icon = favtype + (active ? 1 : 0);
    XMLFavorite* existing = folder != nullptr ? folder->FindFavorite(id.c_str()) : doc->FindFavorite(id.c_str());
    HTREEITEM item = nullptr;
    if (existing != nullptr) {
        SetNodeName(existing, label);
        std::memset(existing->id, 0, sizeof existing->id);
        // Copying one byte less than the field holds keeps the terminating zero from the memset; a
        // longer id is cut.
        std::strncpy(existing->id, id.c_str(), sizeof existing->id - 1);
        existing->favtype = favtype;
        existing->chlnum = chlnum;
        item = page_.ItemOf(existing);
        // The document entry is already updated at this point, even if the tree has no item for
        // it.
        if (item != nullptr) {
            page_.Tree().SetItemText(item, label);
            page_.Tree().SetItemImage(item, icon, icon);
        }
    } else {
        XMLFavorite* favorite = folder != nullptr
                                    ? folder->AddFavorite(label.c_str(), kHistoryFavorite, id.c_str(), favtype, chlnum)
                                    : doc->AddFavorite(label.c_str(), kHistoryFavorite, id.c_str(), favtype, chlnum);
        if (favorite == nullptr)
            return;
        item = page_.Tree().InsertItem(label, icon, icon, folderItem);
        // Cast to the base class before it becomes an integer, because whoever reads it back as a
        // base pointer needs that exact address.
        page_.Tree().SetItemData(item, reinterpret_cast<uintptr_t>(static_cast<XMLHistoryBase*>(favorite)));
        page_.KeepItem(favorite, item);
    }
    page_.Tree().Expand(folderItem, TVE_EXPAND);
    if (item != nullptr) {
        page_.Tree().SelectItem(item);
        page_.Tree().EnsureVisible(item);
    }
}

void CFavoriteWindows::OnDropWindow(int window, POINT screenPoint)
{
    (void)screenPoint;
    // The drop point is not needed: TrackDragOver has been selecting the item under the cursor,
    // and the destination comes from the selection.
    AddWindowToFavorites(window);
}

// Returns true only over an item of the visible page, which it also selects.
bool CFavoriteWindows::TrackDragOver(POINT screenPoint)
{
    if (page_.Tree().GetSafeHwnd() == 0)
        return false;
    // Done before the hit test, so the drag image follows the cursor where there is no item too.
    CImageList::DragMove(screenPoint);
    POINT point = screenPoint;
    page_.Tree().ScreenToClient(&point);
    HTREEITEM under = page_.Tree().HitTest(point);
    if (!page_.PageVisible() || under == nullptr)
        return false;
    page_.Tree().SelectItem(under);
    return true;
}

// Changes every favourite with this id, whatever its kind, since one camera may stand in several
// folders. A favourite of kind 10 gets icon 11 when active and 10 otherwise.
void CFavoriteWindows::UpdateChannelIcons(const std::string& cameraId, int active)
{
    page_.ForEachItem([&](const XMLHistoryBase* node, HTREEITEM item) {
        const auto* favorite = dynamic_cast<const XMLFavorite*>(node);
        if (favorite == nullptr || node->xmltype != kHistoryFavorite || cameraId != favorite->id)
            return;
        const int icon = favorite->favtype + (active != 0 ? 1 : 0);
        page_.Tree().SetItemImage(item, icon, icon);
    });
}

void CFavoriteWindows::UpdateDeviceIcons(const std::string& deviceId, int active)
{
    // While the device's state is unknown (2), the icons stay as they are.
    if (!services_.deviceStatus || services_.deviceStatus(deviceId) == 2)
        return;
    page_.ForEachItem([&](const XMLHistoryBase* node, HTREEITEM item) {
        const auto* favorite = dynamic_cast<const XMLFavorite*>(node);
        // Channels of the device are left alone; UpdateChannelIcons handles those by their own
        // ids.
        if (favorite == nullptr || node->xmltype != kHistoryFavorite || favorite->favtype != kFavDevice ||
            deviceId != favorite->id)
            return;
        const int icon = active != 0 ? kFavDevice + 1 : kFavDevice;
        page_.Tree().SetItemImage(item, icon, icon);
    });
}

// Searches the tree level by level, so of several favourites with the same id the one nearest the
// root is selected. Without a match the selection stays.
void CFavoriteWindows::SelectFavorite(const std::string& cameraId, bool isDevice)
{
    if (page_.RootItem() == nullptr)
        return;
    std::vector<HTREEITEM> pending{page_.RootItem()};
    while (!pending.empty()) {
        HTREEITEM current = pending.front();
        pending.erase(pending.begin());
        const XMLFavorite* favorite = AsFavorite(page_.NodeOf(current));
        // The kind must agree with isDevice as well as the id. The root and folders fail the cast
        // and only pass on their children.
        if (favorite != nullptr && cameraId == favorite->id && (favorite->favtype == kFavDevice) == isDevice) {
            page_.Tree().SelectItem(current);
            page_.Tree().EnsureVisible(current);
            return;
        }
        for (HTREEITEM child = page_.Tree().GetChildItem(current); child != nullptr;
             child = page_.Tree().GetNextSiblingItem(child))
            pending.push_back(child);
    }
}
