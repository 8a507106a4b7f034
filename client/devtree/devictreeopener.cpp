#include "client/devtree/devictreeopener.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "base/log/clogger.h"
#include "client/devtree/devictreesearch.h"
#include "client/devtree/devictreestatus.h"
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

}  // namespace

void CDevicTreeOpener::OpenCamera(const std::string& id, bool isDevice, const std::string& title, int window,
                                  int stream)
{
    if (stream == 0)
        stream = owner_.services_.chooseStreamType ? owner_.services_.chooseStreamType(id, isDevice, window) : 1;
    if (owner_.services_.openCamera)
        owner_.services_.openCamera(id, isDevice, title, window, stream);
    else if (owner_.services_.monitor != nullptr)
        owner_.services_.monitor->OpenCamera(id, isDevice ? 1 : 0, title, window, stream);
}

bool CDevicTreeOpener::Allowed(const DevicTreeRules::Open& open)
{
    const DevicTreeRules::OpenStep step = DevicTreeRules::CheckOpen(open);
    if (step.shown == DevicTreeRules::Shown::kBox && owner_.services_.messageBox)
        owner_.services_.messageBox(owner_.services_.translate(step.message),
                                    owner_.services_.translate("System Prompt"));
    else if (step.shown == DevicTreeRules::Shown::kWindowText)
        owner_.ShowText(open.window, step.message);
    return step.shown == DevicTreeRules::Shown::kOpened;
}

int CDevicTreeOpener::OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput)
{
    if (item == nullptr)
        return -1;
    if (treeKind == kTreeKindResult && owner_.searchRole_->OpenResultFavorite(item, window))
        return 0;
    CMyTreeCtrl& tree = treeKind == kTreeKindResult ? owner_.resultTree_ : owner_.organizationTree_;
    Node node = owner_.NodeOf(tree, item);
    if (node == nullptr)
        return -1;
    if (owner_.services_.projectRunning && owner_.services_.projectRunning()) {
        owner_.ShowText(window, "Monitor project is running");
        return -1;
    }
    const int last = owner_.services_.lastWindow ? owner_.services_.lastWindow() : 0;
    std::string id, title;
    bool isDevice = false;
    bool right = false;
    switch (owner_.view_->Type(node)) {
        case IOrganizationView::kDepartment:
            return OpenDepartment(item, &window, last, 1);
        case IOrganizationView::kDevice:
        case IOrganizationView::kMatrix:
            if (!owner_.IsIpc(node))
                return OpenAllChannelsIn(tree, item, &window, last);
            id = owner_.view_->Id(node);
            title = owner_.view_->Title(node);
            isDevice = true;
            right = owner_.view_->CarriesRight(node, RIGHT_LIVE_VIEW);
            break;
        case IOrganizationView::kChannel: {
            Node device = owner_.view_->DeviceOf(node);
            if (!owner_.IsDeviceOrMatrix(device))
                return -3;
            id = owner_.view_->Id(node);
            title = owner_.view_->Title(node);
            right = owner_.view_->Grants(device, RIGHT_LIVE_VIEW, owner_.view_->ChannelNumber(node));
            break;
        }
        default:
            return -1;
    }
    if (!Allowed({.window = window, .right = right}))
        return -1;
    if (switchToOutput != 0 && owner_.services_.switchToOutput)
        owner_.services_.switchToOutput(id, owner_.decoderId_, owner_.decoderChannel_);
    OpenCamera(id, isDevice, title, window);
    return 0;
}

int CDevicTreeOpener::OpenAllChannels(HTREEITEM deviceItem, int* window, int lastWindow)
{
    return OpenAllChannelsIn(owner_.organizationTree_, deviceItem, window, lastWindow);
}

int CDevicTreeOpener::OpenAllChannelsIn(CMyTreeCtrl& tree, HTREEITEM deviceItem, int* window, int lastWindow)
{
    if (deviceItem == nullptr || window == nullptr || *window == -1 || *window > lastWindow)
        return -1;
    Node device = owner_.NodeOf(tree, deviceItem);
    if (device == nullptr)
        return -2;
    if (!owner_.IsDeviceOrMatrix(device) || !owner_.view_->IsOnline(device))
        return 0;
    if (owner_.IsIpc(device)) {
        if (owner_.view_->CarriesRight(device, RIGHT_LIVE_VIEW)) {
            OpenCamera(owner_.view_->Id(device), true, owner_.view_->Title(device), *window);
            ++*window;
        }
        return 0;
    }
    for (HTREEITEM child = tree.GetChildItem(deviceItem); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        Node channel = owner_.NodeOf(tree, child);
        if (channel == nullptr || owner_.view_->Type(channel) != IOrganizationView::kChannel ||
            !owner_.view_->Grants(device, RIGHT_LIVE_VIEW, owner_.view_->ChannelNumber(channel)))
            continue;
        OpenCamera(owner_.view_->Id(channel), false, owner_.view_->Title(device), *window);
        ++*window;
        if (*window > lastWindow)
            return 0;
    }
    return 0;
}

int CDevicTreeOpener::OpenDepartment(HTREEITEM item, int* window, int lastWindow, int enabled)
{
    Node node = owner_.NodeOf(owner_.organizationTree_, item);
    if (node == nullptr || enabled == 0 || window == nullptr)
        return -1;
    if (owner_.IsDeviceOrMatrix(node))
        return OpenAllChannels(item, window, lastWindow);
    if (owner_.view_->Type(node) != IOrganizationView::kDepartment)
        return 0;
    for (HTREEITEM child = owner_.organizationTree_.GetChildItem(item); child != nullptr;
         child = owner_.organizationTree_.GetNextSiblingItem(child)) {
        if (*window == -1 || *window > lastWindow)
            break;
        OpenDepartment(child, window, lastWindow, enabled);
    }
    return 0;
}

void CDevicTreeOpener::OpenSelected()
{
    HTREEITEM item = owner_.organizationTree_.GetSelectedItem();
    Node node = owner_.NodeOf(owner_.organizationTree_, item);
    if (node == nullptr)
        return;
    const bool channelOfDevice = owner_.view_->Type(node) == IOrganizationView::kChannel &&
                                 owner_.view_->DeviceOf(node) != nullptr &&
                                 owner_.view_->Type(owner_.view_->DeviceOf(node)) == IOrganizationView::kDevice;
    if (owner_.IsIpc(node) || channelOfDevice)
        OpenFromTree(item, owner_.services_.selectedWindow ? owner_.services_.selectedWindow() : -1,
                     kTreeKindOrganization,
                     owner_.services_.enableDirectMatrix && owner_.services_.enableDirectMatrix() ? 1 : 0);
}

void CDevicTreeOpener::OpenWithStream(int streamType)
{
    CMyTreeCtrl& tree = owner_.resultShown_ ? owner_.resultTree_ : owner_.organizationTree_;
    Node node = owner_.NodeOf(tree, tree.GetSelectedItem());
    if (node == nullptr)
        return;
    const bool channel = owner_.view_->Type(node) == IOrganizationView::kChannel;
    if (!(channel ? owner_.ParentIsDeviceOrMatrix(node) : owner_.IsIpc(node)))
        return;
    const int window = owner_.services_.selectedWindow ? owner_.services_.selectedWindow() : -1;
    // The right is asked only of a camera that gets that far.
    const auto right = [&] {
        return channel ? owner_.view_->Grants(owner_.view_->DeviceOf(node), RIGHT_LIVE_VIEW,
                                              owner_.view_->ChannelNumber(node))
                       : owner_.view_->CarriesRight(node, RIGHT_LIVE_VIEW);
    };
    const bool running = window != -1 && owner_.services_.projectRunning && owner_.services_.projectRunning();
    const bool online = channel || owner_.view_->IsOnline(node);
    if (!Allowed({.window = window,
                  .projectRunning = running,
                  .online = online,
                  .right = window != -1 && !running && online && right()}))
        return;
    OpenCamera(owner_.view_->Id(node), !channel, owner_.view_->Title(node), window, streamType);
}

void CDevicTreeOpener::SelectCameraItem(const std::string& cameraId, bool isDevice)
{
    if (owner_.GetSafeHwnd() == 0 || !owner_.IsWindowVisible())
        return;
    for (CMyTreeCtrl* tree : owner_.statusRole_->ItemTrees()) {
        HTREEITEM item = isDevice ? tree->FindDeviceItem(cameraId) : tree->FindChannelItem(cameraId);
        if (item == nullptr)
            continue;
        tree->ExpandToItem(item);
        tree->SelectItem(item);
    }
    if (owner_.favorites_ != nullptr && owner_.currentTab_ == kTabFavorite)
        owner_.favorites_->SelectFavorite(cameraId, isDevice);
}
