/*
 * Keeps the pictures, colours and bold text of tree items in step with device, live-view and talk
 * state. Records from the logic layer enter through HandleNotify and HandleAnswer, which reduce
 * them to UpdateDeviceStatus, UpdateViewImage or UpdateTalkState; these find the items by id and
 * change them in place. ItemImage and ItemColor answer the same questions for a single node from
 * the current state. Organisation and result trees are handled alike, while the alarm-output tree
 * gets device pictures without the viewing mark. The favourites page and the favourites found by a
 * search are refreshed after the trees.
 */
#include "client/devtree/devictreestatus.h"

#include "client/favorites/userfavoritedlg.h"
#include "client/video/monitorhandler.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/talkrecords.h"
#include "platform/ui/uithreadcheck.h"

using devictree::IsDeviceOrMatrix;
using devictree::IsIpc;
using devictree::kLiveSessionOpen;
using devictree::kRowChannel;
using devictree::kRowDecoder;
using devictree::kRowDevice;
using devictree::kRowIpc;
using devictree::kRowServer;
using devictree::kTalkColour;
using devictree::Node;
using devictree::NodeOf;

// Column 0 is offline and 1 online; only an IPC has column 2, for being viewed. That needs both an
// open live session and a window playing the camera, so a session without a window still gives
// column 1.
int CDevicTreeStatus::ViewImageFor(Node device, bool withViewing) const
{
    const IOrganizationView& view = *host_.View();
    const DevicTreeServices& services = host_.PanelServices();
    const std::string type = view.TypeText(device);
    const bool online = view.IsOnline(device);
    if (type == "IPC") {
        int column = online ? 1 : 0;
        if (withViewing && online && services.channelLiveState &&
            services.channelLiveState(view.Id(device)) == kLiveSessionOpen && ChannelInWindow(view.Id(device)))
            column = 2;
        return TreeImages::Index(kRowIpc, column);
    }
    return TreeImages::Index(type == "SVR" ? kRowServer : kRowDevice, online ? 1 : 0);
}

// Scans the records of all video windows. A record counts only while its playState is 1, so a
// camera id left in a window that is not playing does not match.
bool CDevicTreeStatus::ChannelInWindow(const std::string& id) const
{
    CMonitorHandler* monitor = host_.PanelServices().monitor;
    if (monitor == nullptr)
        return false;
    for (int w = 0; w < CVideoWindowRecords::kCount; ++w) {
        const WND_VIDEO_INFO* r = monitor->Record(w);
        if (r != nullptr && r->playState == 1 && r->cameraId == id)
            return true;
    }
    return false;
}

// Returns -1 when this class has no picture to offer for the node, which includes a channel that
// is not being viewed.
int CDevicTreeStatus::ItemImage(Node node, CMyTreeCtrl* tree)
{
    const IOrganizationView* view = host_.View();
    if (node == nullptr || view == nullptr)
        return -1;
    const int type = view->Type(node);
    // The tree is compared by address; any other tree, or null, gets the viewing mark.
    if (IsDeviceOrMatrix(*view, node))
        return ViewImageFor(node, tree != &host_.AlarmOutTree());
    if (type == IOrganizationView::kDecoder)
        return TreeImages::Index(kRowDecoder, view->IsOnline(node) ? 1 : 0);
    if (type == IOrganizationView::kChannel) {
        const DevicTreeServices& services = host_.PanelServices();
        const std::string id = view->Id(node);
        if (services.channelLiveState && services.channelLiveState(id) == kLiveSessionOpen && ChannelInWindow(id))
            return TreeImages::Index(kRowChannel + view->CameraKind(node), 1);
    }
    return -1;
}

// Returns 1 with the colour written, or 0 with *color untouched.
int CDevicTreeStatus::ItemColor(Node node, COLORREF* color)
{
    const DevicTreeServices& services = host_.PanelServices();
    if (node == nullptr || !services.talkTarget)
        return 0;
    const auto [deviceId, channel] = services.talkTarget();
    if (deviceId.empty())
        return 0;
    const IOrganizationView& view = *host_.View();
    const int type = view.Type(node);
    bool talking = false;
    if (type == IOrganizationView::kDevice) {
        // A talk with an SVR marks the channel and not the device. For the target D1, channel 4,
        // an SVR D1 has its channel 4 coloured; a D1 of another type is coloured itself, whatever
        // the channel.
        talking = view.Id(node) == deviceId && view.TypeText(node) != "SVR";
    } else if (type == IOrganizationView::kChannel && view.DeviceOf(node) != nullptr) {
        Node device = view.DeviceOf(node);
        talking = view.TypeText(device) == "SVR" && view.Id(device) == deviceId && view.ChannelNumber(node) == channel;
    }
    if (!talking)
        return 0;
    *color = kTalkColour;
    return 1;
}

// The alarm-output tree is left out because its pictures never show viewing; UpdateDeviceStatus
// handles it separately.
std::vector<CMyTreeCtrl*> CDevicTreeStatus::ItemTrees()
{
    return {&host_.OrganizationTree(), &host_.ResultTree()};
}

void CDevicTreeStatus::ApplyToItems(const std::string& id, bool device,
                                    const std::function<void(CMyTreeCtrl&, HTREEITEM)>& apply)
{
    for (CMyTreeCtrl* tree : ItemTrees()) {
        if (tree->GetSafeHwnd() == 0)
            continue;
        // At most one item per tree is changed, the one the lookup returns.
        HTREEITEM item = device ? tree->FindDeviceItem(id) : tree->FindChannelItem(id);
        if (item != nullptr)
            apply(*tree, item);
    }
}

// Only a decoder (kind 2) takes its state from the status argument. For the rest the argument is
// ignored and the organisation view is asked, so the view must hold the new state before this
// call.
void CDevicTreeStatus::UpdateDeviceStatus(const std::string& id, int kind, int status)
{
    CWnd& panel = host_.PanelWindow();
    if (panel.GetSafeHwnd() == 0)
        return;
    if (kind == 2) {
        const int image = TreeImages::Index(kRowDecoder, status == 1 ? 1 : 0);
        for (CMyTreeCtrl* tree : ItemTrees()) {
            HTREEITEM item = tree->FindDecoderItem(id);
            if (item == nullptr)
                continue;
            tree->SetItemImage(item, image);
            // An offline decoder refuses to expand, so one that is already open has to be closed
            // here.
            if (status != 1)
                tree->Expand(item, TVE_COLLAPSE);
        }
        panel.Invalidate();
        return;
    }
    CMyTreeCtrl& organization = host_.OrganizationTree();
    CMyTreeCtrl& result = host_.ResultTree();
    HTREEITEM item = organization.FindDeviceItem(id);
    Node node = NodeOf(organization, item);
    // The organisation tree is asked first and the result tree second. A device found in neither
    // ends the update, even if the alarm-output tree has an item for it.
    if (node == nullptr) {
        item = result.FindDeviceItem(id);
        node = NodeOf(result, item);
    }
    if (node == nullptr)
        return;
    const IOrganizationView& view = *host_.View();
    const DevicTreeServices& services = host_.PanelServices();
    const bool online = view.IsOnline(node);
    ApplyToItems(id, true, [&](CMyTreeCtrl& tree, HTREEITEM it) {
        const int image = ViewImageFor(node, true);
        tree.SetItemImage(it, image);
        // Closed for the same reason as an offline decoder: DevicTreeRules only stops a new
        // expansion.
        if (!online)
            tree.Expand(it, TVE_COLLAPSE);
    });
    CMyTreeCtrl& alarmOut = host_.AlarmOutTree();
    if (HTREEITEM out = alarmOut.FindDeviceItem(id)) {
        const int image = ViewImageFor(node, false);
        alarmOut.SetItemImage(out, image);
        if (!online)
            alarmOut.Expand(out, TVE_COLLAPSE);
    }
    if (CUserFavoriteDlg* favorites = host_.Favorites(); favorites != nullptr && IsIpc(view, node))
        favorites->UpdateDeviceIcons(
            id, online && services.channelLiveState && services.channelLiveState(id) == kLiveSessionOpen ? 1 : 0);
    // Found favourites copy the picture of their organisation item, so this must come after the
    // trees have theirs.
    host_.RefreshFoundFavorites();
    panel.Invalidate();
}

void CDevicTreeStatus::UpdateViewImage(const std::string& id, bool isDevice, bool viewing)
{
    if (host_.PanelWindow().GetSafeHwnd() == 0)
        return;
    const IOrganizationView& view = *host_.View();
    ApplyToItems(id, isDevice, [&](CMyTreeCtrl& tree, HTREEITEM item) {
        Node node = NodeOf(tree, item);
        if (node == nullptr)
            return;
        int image = -1;
        if (isDevice) {
            // Other device types have no viewing column, and an offline IPC keeps its offline
            // picture.
            if (!IsIpc(view, node) || !view.IsOnline(node))
                return;
            image = TreeImages::Index(kRowIpc, viewing ? 2 : 1);
        } else {
            // The camera kind is an offset from the channel row: kind 2 gives row 3 + 2 = 5.
            // Viewing is column 1 here, against column 2 for an IPC.
            image = TreeImages::Index(kRowChannel + view.CameraKind(node), viewing ? 1 : 0);
        }
        tree.SetItemImage(item, image);
    });
    // The favourites page is told even when neither tree has an item for the id.
    if (CUserFavoriteDlg* favorites = host_.Favorites()) {
        if (isDevice)
            favorites->UpdateDeviceIcons(id, viewing ? 1 : 0);
        else
            favorites->UpdateChannelIcons(id, viewing ? 1 : 0);
    }
    host_.RefreshFoundFavorites();
}

// Channel -1 marks the device item itself; another number marks that channel's item, and a tree
// that does not show it is skipped. The notice is given once, after both trees, and does not
// depend on an item having been found.
void CDevicTreeStatus::UpdateTalkState(const std::string& deviceId, int channel, bool talking, bool notify)
{
    if (host_.PanelWindow().GetSafeHwnd() == 0)
        return;
    const IOrganizationView& view = *host_.View();
    const DevicTreeServices& services = host_.PanelServices();
    for (CMyTreeCtrl* tree : ItemTrees()) {
        HTREEITEM item = tree->FindDeviceItem(deviceId);
        Node device = NodeOf(*tree, item);
        if (device == nullptr)
            continue;
        if (channel != -1) {
            Node node = view.Channel(device, channel);
            item = node != nullptr ? tree->FindChannelItem(view.Id(node)) : nullptr;
            if (item == nullptr)
                continue;
        }
        if (talking)
            tree->SetItemColor(item, kTalkColour);
        else
            tree->ClearItemColor(item);
        tree->SetItemBold(item, talking);
    }
    if (notify && services.notice)
        services.notice(services.translate(talking ? "Device Talk open!" : "Device Talk close!"));
}

int CDevicTreeStatus::HandleNotify(const LOGIC_COMMAND& record)
{
    const DevicTreeServices& services = host_.PanelServices();
    switch (record.id) {
        case LOT_Ui_LiveState: {
            const records::LiveState state = records::LiveState::Read(record);
            // The record names its window by render handle, which is turned into a grid index;
            // without a match the notification is answered with -1.
            const int window = services.findWindowByHandle ? services.findWindowByHandle(state.window) : -1;
            if (window < 0 || services.monitor == nullptr)
                return -1;
            const WND_VIDEO_INFO* r = services.monitor->Record(window);
            // The window may have moved on to another camera since the report was sent, so its
            // record must still name this camera and be playing. This case only sets the viewing
            // mark; clearing it is left to HandleAnswer.
            if (r != nullptr && r->cameraId == state.cameraId && r->playState == 1 && state.code == 0)
                UpdateViewImage(state.cameraId, state.deviceFlag != 0, true);
            break;
        }
        case LOT_Ui_DeviceStatus: {
            const records::DeviceStatus status = records::DeviceStatus::Read(record);
            // The record's fromDevice value serves as the kind, so 2 selects the decoder path.
            UpdateDeviceStatus(status.deviceId, status.fromDevice, status.status);
            break;
        }
        case LOT_Ui_TalkEnded:
            // The talk is identified by the talk handler and not by the record, so the target must
            // still be set when this arrives.
            if (services.talkTarget) {
                const auto [deviceId, channel] = services.talkTarget();
                UpdateTalkState(deviceId, channel, false, false);
            }
            break;
        default:
            break;
    }
    return 0;
}

void CDevicTreeStatus::HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const DevicTreeServices& services = host_.PanelServices();
    const bool ok = answer.result == LR_OK;
    // A talk request names its channel when it carries one.
    const records::TalkTarget talk = records::TalkTarget::Read(request);
    // Without byChannel the talk is with the whole device, which UpdateTalkState expects as -1.
    const int talkChannel = talk.byChannel != 0 ? talk.channel : -1;
    switch (request.id) {
        case LOT_Live_CloseWindow: {
            if (!ok)
                break;
            const records::LiveWindow closed = records::LiveWindow::Read(request);
            // With remove 0 the close counts only if its window can still be found in the grid; a
            // non-zero remove skips that test.
            if (closed.remove == 0 && (!services.findWindowByHandle || services.findWindowByHandle(closed.window) < 0))
                break;
            // From here a successful close is treated like a pause, which does not look at the
            // result.
            [[fallthrough]];
        }
        case LOT_Live_PauseWindow: {
            const records::LiveWindow closed = records::LiveWindow::Read(request);
            // The camera may still be live elsewhere, so the mark is cleared only when its session
            // is no longer open, or when the state cannot be asked.
            if (!services.channelLiveState || services.channelLiveState(closed.cameraId) != kLiveSessionOpen)
                UpdateViewImage(closed.cameraId, closed.deviceFlag != 0, false);
            break;
        }
        case LOT_Live_CloseCamera: {
            const records::LiveCloseCamera closed = records::LiveCloseCamera::Read(request);
            // Closing the camera itself clears the mark without asking for the session state or
            // the result.
            UpdateViewImage(closed.cameraId, closed.value != 0, false);
            break;
        }
        case LOT_Cms_DeviceStatus:
            if (ok) {
                const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(request);
                // The request tells which device and kind were asked about, the answer only the
                // status.
                UpdateDeviceStatus(asked.deviceId, asked.table, records::AnswerStatus::Read(answer).status);
            }
            break;
        case LOT_Talk_Start:
            // A failed start clears the mark and gives no notice.
            UpdateTalkState(talk.deviceId, talkChannel, ok, ok);
            break;
        case LOT_Talk_Stop:
            // The mark goes and the notice is shown whatever the result of the stop.
            UpdateTalkState(talk.deviceId, talkChannel, false, true);
            break;
        case LOT_Talk_StartBroadcast:
            // Unlike a plain start, a failed broadcast leaves the item as it is, and neither
            // broadcast case gives a notice.
            if (ok)
                UpdateTalkState(talk.deviceId, talkChannel, true, false);
            break;
        case LOT_Talk_StopBroadcast:
            UpdateTalkState(talk.deviceId, talkChannel, false, false);
            break;
        default:
            break;
    }
}
