#include "client/devtree/devictreestatus.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "base/log/clogger.h"
#include "client/devtree/devictreeparts.h"
#include "client/devtree/devictreesearch.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/talk/audiosetdlg.h"
#include "client/talk/talkhandler.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/talkrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/uithreadcheck.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/tabctrl.h"

using devictree::kLiveSessionOpen;
using devictree::kRowChannel;
using devictree::kRowDecoder;
using devictree::kRowDevice;
using devictree::kRowIpc;
using devictree::kRowServer;
using devictree::kTalkColour;

namespace {

using Node = IOrganizationView::Node;

}  // namespace

int CDevicTreeStatus::ViewImageFor(Node device, bool withViewing) const
{
    const std::string type = owner_.view_->TypeText(device);
    const bool online = owner_.view_->IsOnline(device);
    if (type == "IPC") {
        int column = online ? 1 : 0;
        if (withViewing && online && owner_.services_.channelLiveState &&
            owner_.services_.channelLiveState(owner_.view_->Id(device)) == kLiveSessionOpen &&
            ChannelInWindow(owner_.view_->Id(device)))
            column = 2;
        return TreeImages::Index(kRowIpc, column);
    }
    return TreeImages::Index(type == "SVR" ? kRowServer : kRowDevice, online ? 1 : 0);
}

bool CDevicTreeStatus::ChannelInWindow(const std::string& id) const
{
    if (owner_.services_.monitor == nullptr)
        return false;
    for (int w = 0; w < CVideoWindowRecords::kCount; ++w) {
        const WND_VIDEO_INFO* r = owner_.services_.monitor->Record(w);
        if (r != nullptr && r->playState == 1 && r->cameraId == id)
            return true;
    }
    return false;
}

int CDevicTreeStatus::ItemImage(Node node, CMyTreeCtrl* tree, int)
{
    if (node == nullptr || owner_.view_ == nullptr)
        return -1;
    const int type = owner_.view_->Type(node);
    if (owner_.IsDeviceOrMatrix(node))
        return ViewImageFor(node, tree != &owner_.alarmOutTree_);
    if (type == IOrganizationView::kDecoder)
        return TreeImages::Index(kRowDecoder, owner_.view_->IsOnline(node) ? 1 : 0);
    if (type == IOrganizationView::kChannel) {
        const std::string id = owner_.view_->Id(node);
        if (owner_.services_.channelLiveState && owner_.services_.channelLiveState(id) == kLiveSessionOpen &&
            ChannelInWindow(id))
            return TreeImages::Index(kRowChannel + owner_.view_->CameraKind(node), 1);
    }
    return -1;
}

int CDevicTreeStatus::ItemColor(Node node, COLORREF* color, CMyTreeCtrl*, int)
{
    if (node == nullptr || !owner_.services_.talkTarget)
        return 0;
    const auto [deviceId, channel] = owner_.services_.talkTarget();
    if (deviceId.empty())
        return 0;
    const int type = owner_.view_->Type(node);
    bool talking = false;
    if (type == IOrganizationView::kDevice) {
        talking = owner_.view_->Id(node) == deviceId && owner_.view_->TypeText(node) != "SVR";
    } else if (type == IOrganizationView::kChannel && owner_.view_->DeviceOf(node) != nullptr) {
        Node device = owner_.view_->DeviceOf(node);
        talking = owner_.view_->TypeText(device) == "SVR" && owner_.view_->Id(device) == deviceId &&
                  owner_.view_->ChannelNumber(node) == channel;
    }
    if (!talking)
        return 0;
    *color = kTalkColour;
    return 1;
}

std::vector<CMyTreeCtrl*> CDevicTreeStatus::ItemTrees()
{
    return {&owner_.organizationTree_, &owner_.resultTree_};
}

void CDevicTreeStatus::ApplyToItems(const std::string& id, bool device,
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

void CDevicTreeStatus::UpdateDeviceStatus(const std::string& id, int kind, int status)
{
    if (owner_.GetSafeHwnd() == 0)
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
        owner_.Invalidate();
        return;
    }
    HTREEITEM item = owner_.organizationTree_.FindDeviceItem(id);
    Node node = owner_.NodeOf(owner_.organizationTree_, item);
    if (node == nullptr) {
        item = owner_.resultTree_.FindDeviceItem(id);
        node = owner_.NodeOf(owner_.resultTree_, item);
    }
    if (node == nullptr)
        return;
    const bool online = owner_.view_->IsOnline(node);
    ApplyToItems(id, true, [&](CMyTreeCtrl& tree, HTREEITEM it) {
        const int image = ViewImageFor(node, true);
        tree.SetItemImage(it, image);
        if (!online)
            tree.Expand(it, TVE_COLLAPSE);
    });
    if (HTREEITEM out = owner_.alarmOutTree_.FindDeviceItem(id)) {
        const int image = ViewImageFor(node, false);
        owner_.alarmOutTree_.SetItemImage(out, image);
        if (!online)
            owner_.alarmOutTree_.Expand(out, TVE_COLLAPSE);
    }
    if (owner_.favorites_ != nullptr && owner_.IsIpc(node))
        owner_.favorites_->UpdateDeviceIcons(
            id, online && owner_.services_.channelLiveState && owner_.services_.channelLiveState(id) == kLiveSessionOpen
                    ? 1
                    : 0);
    owner_.searchRole_->RefreshFoundFavorites();
    owner_.Invalidate();
}

void CDevicTreeStatus::UpdateViewImage(const std::string& id, bool isDevice, bool viewing)
{
    if (owner_.GetSafeHwnd() == 0)
        return;
    ApplyToItems(id, isDevice, [&](CMyTreeCtrl& tree, HTREEITEM item) {
        Node node = owner_.NodeOf(tree, item);
        if (node == nullptr)
            return;
        int image = -1;
        if (isDevice) {
            if (!owner_.IsIpc(node) || !owner_.view_->IsOnline(node))
                return;
            image = TreeImages::Index(kRowIpc, viewing ? 2 : 1);
        } else {
            image = TreeImages::Index(kRowChannel + owner_.view_->CameraKind(node), viewing ? 1 : 0);
        }
        tree.SetItemImage(item, image);
    });
    if (owner_.favorites_ != nullptr) {
        if (isDevice)
            owner_.favorites_->UpdateDeviceIcons(id, viewing ? 1 : 0);
        else
            owner_.favorites_->UpdateChannelIcons(id, viewing ? 1 : 0);
    }
    owner_.searchRole_->RefreshFoundFavorites();
}

void CDevicTreeStatus::UpdateTalkState(const std::string& deviceId, int channel, bool talking, bool notify)
{
    if (owner_.GetSafeHwnd() == 0)
        return;
    for (CMyTreeCtrl* tree : ItemTrees()) {
        HTREEITEM item = tree->FindDeviceItem(deviceId);
        Node device = owner_.NodeOf(*tree, item);
        if (device == nullptr)
            continue;
        if (channel != -1) {
            Node node = owner_.view_->Channel(device, channel);
            item = node != nullptr ? tree->FindChannelItem(owner_.view_->Id(node)) : nullptr;
            if (item == nullptr)
                continue;
        }
        if (talking)
            tree->SetItemColor(item, kTalkColour);
        else
            tree->ClearItemColor(item);
        tree->SetItemBold(item, talking);
    }
    if (notify && owner_.services_.notice)
        owner_.services_.notice(owner_.services_.translate(talking ? "Device Talk open!" : "Device Talk close!"));
}

int CDevicTreeStatus::HandleNotify(const LOGIC_COMMAND& record)
{
    QEL_ASSERT_UI_THREAD();
    if (owner_.GetSafeHwnd() == 0)
        return -1;
    switch (record.id) {
        case LOT_Ui_ConnectionState:
            if (records::ConnectionState::Read(record).state == 0)
                owner_.ClearTrees();
            break;
        case LOT_Ui_ReloginResult:
            if (records::ReloginResult::Read(record).failed == 0)
                owner_.ReloadTrees(1);
            break;
        case LOT_Ui_LiveState: {
            const records::LiveState state = records::LiveState::Read(record);
            const int window =
                owner_.services_.findWindowByHandle ? owner_.services_.findWindowByHandle(state.window) : -1;
            if (window < 0 || owner_.services_.monitor == nullptr)
                return -1;
            const WND_VIDEO_INFO* r = owner_.services_.monitor->Record(window);
            if (r != nullptr && r->cameraId == state.cameraId && r->playState == 1 && state.code == 0)
                UpdateViewImage(state.cameraId, state.deviceFlag != 0, true);
            break;
        }
        case LOT_Ui_DeviceStatus: {
            const records::DeviceStatus status = records::DeviceStatus::Read(record);
            UpdateDeviceStatus(status.deviceId, status.fromDevice, status.status);
            break;
        }
        case LOT_Ui_TalkEnded:
            if (owner_.services_.talkTarget) {
                const auto [deviceId, channel] = owner_.services_.talkTarget();
                UpdateTalkState(deviceId, channel, false, false);
            }
            break;
        default:
            break;
    }
    return 0;
}

int CDevicTreeStatus::HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    QEL_ASSERT_UI_THREAD();
    if (owner_.GetSafeHwnd() == 0)
        return -1;
    const bool ok = answer.result == LR_OK;
    // A talk request names its channel when it carries one.
    const records::TalkTarget talk = records::TalkTarget::Read(request);
    const int talkChannel = talk.byChannel != 0 ? talk.channel : -1;
    switch (request.id) {
        case LOT_Live_CloseWindow: {
            if (!ok)
                break;
            const records::LiveWindow closed = records::LiveWindow::Read(request);
            if (closed.remove == 0 &&
                (!owner_.services_.findWindowByHandle || owner_.services_.findWindowByHandle(closed.window) < 0))
                break;
            [[fallthrough]];
        }
        case LOT_Live_PauseWindow: {
            const records::LiveWindow closed = records::LiveWindow::Read(request);
            if (!owner_.services_.channelLiveState ||
                owner_.services_.channelLiveState(closed.cameraId) != kLiveSessionOpen)
                UpdateViewImage(closed.cameraId, closed.deviceFlag != 0, false);
            break;
        }
        case LOT_Live_CloseCamera: {
            const records::LiveCloseCamera closed = records::LiveCloseCamera::Read(request);
            UpdateViewImage(closed.cameraId, closed.value != 0, false);
            break;
        }
        case LOT_Cms_DeviceStatus:
            if (ok) {
                const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(request);
                UpdateDeviceStatus(asked.deviceId, asked.table, records::AnswerStatus::Read(answer).status);
            }
            break;
        case LOT_Talk_Start:
            UpdateTalkState(talk.deviceId, talkChannel, ok, ok);
            break;
        case LOT_Talk_Stop:
            UpdateTalkState(talk.deviceId, talkChannel, false, true);
            break;
        case LOT_Talk_StartBroadcast:
            if (ok)
                UpdateTalkState(talk.deviceId, talkChannel, true, false);
            break;
        case LOT_Talk_StopBroadcast:
            UpdateTalkState(talk.deviceId, talkChannel, false, false);
            break;
        default:
            break;
    }
    return 0;
}
