/*
 * Turns tree items, favourites and alarm outputs into calls of the host's services. Double clicks
 * and the keyboard's open go through OpenFromTree, which resolves the item, checks it and passes a
 * single camera to OpenCamera. Departments and devices with channels are walked instead, and the
 * walk shares one window number by pointer, raising it after each camera until the last window is
 * passed. Opening with a given stream and opening a favourite make their own checks and call
 * OpenCamera directly. The only state is the decoder output marked by OnOrganizationSelChanged,
 * which OpenFromTree reads when it has to switch the output.
 */
#include "client/devtree/devictreeopener.h"

#include "client/favorites/userfavoritedlg.h"
#include "client/video/monitorhandler.h"
#include "model/organization/rightcodes.h"

using devictree::IsDeviceOrMatrix;
using devictree::IsIpc;
using devictree::kTalkColour;
using devictree::Node;
using devictree::NodeOf;
using devictree::ParentIsDeviceOrMatrix;

int CDevicTreeOpener::SelectedWindow() const
{
    const DevicTreeServices& services = host_.PanelServices();
    // Without the service the answer is -1, which the code here treats as no window.
    return services.selectedWindow ? services.selectedWindow() : -1;
}

bool CDevicTreeOpener::DirectMatrix() const
{
    const DevicTreeServices& services = host_.PanelServices();
    return services.enableDirectMatrix && services.enableDirectMatrix();
}

void CDevicTreeOpener::OpenCamera(const std::string& id, bool isDevice, const std::string& title, int window,
                                  int stream)
{
    const DevicTreeServices& services = host_.PanelServices();
    // Stream 0 means not chosen yet: the service picks one for this camera and window, and without
    // the service it is 1.
    if (stream == 0)
        stream = services.chooseStreamType ? services.chooseStreamType(id, isDevice, window) : 1;
    // The service goes before the monitor handler. With neither set the call ends without effect,
    // and the caller is not told.
    if (services.openCamera)
        services.openCamera(id, isDevice, title, window, stream);
    else if (services.monitor != nullptr)
        services.monitor->OpenCamera(id, isDevice ? 1 : 0, title, window, stream);
}

// Only the step kOpened lets the caller go on. A refusal stays a refusal even when there is no
// message box service to show it.
bool CDevicTreeOpener::Allowed(const DevicTreeRules::Open& open)
{
    const DevicTreeServices& services = host_.PanelServices();
    const DevicTreeRules::OpenStep step = DevicTreeRules::CheckOpen(open);
    if (step.shown == DevicTreeRules::Shown::kBox && services.messageBox)
        services.messageBox(services.translate(step.message), services.translate("System Prompt"));
    else if (step.shown == DevicTreeRules::Shown::kWindowText)
        devictree::ShowText(services, open.window, step.message);
    return step.shown == DevicTreeRules::Shown::kOpened;
}

// Returns 0 when a single camera was passed on, -1 when there is no usable item or a check
// refused, and -3 for a channel that is not below a device or matrix. For departments and devices
// with channels it returns the walk's result, where 0 can also mean that nothing was opened.
int CDevicTreeOpener::OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput)
{
    if (item == nullptr)
        return -1;
    const DevicTreeServices& services = host_.PanelServices();
    const IOrganizationView& view = *host_.View();
    CMyTreeCtrl& tree = treeKind == kTreeKindResult ? host_.ResultTree() : host_.OrganizationTree();
    Node node = NodeOf(tree, item);
    if (node == nullptr)
        return -1;
    if (services.projectRunning && services.projectRunning()) {
        devictree::ShowText(services, window, "Monitor project is running");
        return -1;
    }
    // Without the service the last window is 0, so a walk can fill window 0 only.
    const int last = services.lastWindow ? services.lastWindow() : 0;
    std::string id, title;
    bool isDevice = false;
    bool right = false;
    switch (view.Type(node)) {
        case IOrganizationView::kDepartment:
            // The walk advances this function's own copy of window; the caller's number does not
            // change.
            return OpenDepartment(item, &window, last, 1);
        case IOrganizationView::kDevice:
        case IOrganizationView::kMatrix:
            // Only an IPC is opened as one camera. Another device or a matrix opens its channels,
            // one to a window.
            if (!IsIpc(view, node))
                return OpenAllChannelsIn(tree, item, &window, last);
            id = view.Id(node);
            title = view.Title(node);
            isDevice = true;
            right = view.CarriesRight(node, RIGHT_LIVE_VIEW);
            break;
        case IOrganizationView::kChannel: {
            Node device = view.DeviceOf(node);
            // The right is held by the device for each channel number, so a channel without a
            // fitting parent cannot be checked.
            if (!IsDeviceOrMatrix(view, device))
                return -3;
            id = view.Id(node);
            title = view.Title(node);
            right = view.Grants(device, RIGHT_LIVE_VIEW, view.ChannelNumber(node));
            break;
        }
        default:
            return -1;
    }
    if (!Allowed({.window = window, .right = right}))
        return -1;
    // Comes after the checks, so a refused camera does not switch the decoder output.
    if (switchToOutput != 0 && services.switchToOutput)
        services.switchToOutput(id, decoderId_, decoderChannel_);
    OpenCamera(id, isDevice, title, window);
    return 0;
}

int CDevicTreeOpener::OpenAllChannels(HTREEITEM deviceItem, int* window, int lastWindow)
{
    return OpenAllChannelsIn(host_.OrganizationTree(), deviceItem, window, lastWindow);
}

// Opens the permitted channels from *window on and leaves *window at the next free one. With last
// window 3, a start at 2 and six permitted channels, windows 2 and 3 are filled and *window ends
// at 4, which tells OpenDepartment to stop.
int CDevicTreeOpener::OpenAllChannelsIn(CMyTreeCtrl& tree, HTREEITEM deviceItem, int* window, int lastWindow)
{
    if (deviceItem == nullptr || window == nullptr || *window == -1 || *window > lastWindow)
        return -1;
    const IOrganizationView& view = *host_.View();
    Node device = NodeOf(tree, deviceItem);
    if (device == nullptr)
        return -2;
    // An offline device is no error: it returns 0 and uses up no window, so the next device in a
    // department starts at the same one.
    if (!IsDeviceOrMatrix(view, device) || !view.IsOnline(device))
        return 0;
    if (IsIpc(view, device)) {
        // Without the right the IPC is passed over silently and *window stays as it is.
        if (view.CarriesRight(device, RIGHT_LIVE_VIEW)) {
            OpenCamera(view.Id(device), true, view.Title(device), *window);
            ++*window;
        }
        return 0;
    }
    for (HTREEITEM child = tree.GetChildItem(deviceItem); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        Node channel = NodeOf(tree, child);
        // A channel without the right is skipped before the window number is raised, so it leaves
        // no gap in the grid.
        if (channel == nullptr || view.Type(channel) != IOrganizationView::kChannel ||
            !view.Grants(device, RIGHT_LIVE_VIEW, view.ChannelNumber(channel)))
            continue;
        // The title given is the device's, not the channel's.
        OpenCamera(view.Id(channel), false, view.Title(device), *window);
        ++*window;
        if (*window > lastWindow)
            return 0;
    }
    return 0;
}

// Walks the department depth first and calls itself for each child, so nested departments and
// their devices fill the windows in tree order.
int CDevicTreeOpener::OpenDepartment(HTREEITEM item, int* window, int lastWindow, int enabled)
{
    CMyTreeCtrl& organization = host_.OrganizationTree();
    const IOrganizationView& view = *host_.View();
    Node node = NodeOf(organization, item);
    if (node == nullptr || enabled == 0 || window == nullptr)
        return -1;
    // This is where the recursion ends: a device opens its channels and moves the shared window
    // number on.
    if (IsDeviceOrMatrix(view, node))
        return OpenAllChannels(item, window, lastWindow);
    if (view.Type(node) != IOrganizationView::kDepartment)
        return 0;
    for (HTREEITEM child = organization.GetChildItem(item); child != nullptr;
         child = organization.GetNextSiblingItem(child)) {
        // Tested before each child, since the one before may have used the last window. If the
        // first device fills windows 0 to 2 of 0 to 3, the second gets window 3 and the loop then
        // ends.
        if (*window == -1 || *window > lastWindow)
            break;
        // The result is ignored on purpose of the walk: a child that cannot be opened does not
        // keep its siblings from being tried.
        OpenDepartment(child, window, lastWindow, enabled);
    }
    return 0;
}

void CDevicTreeOpener::OpenSelected()
{
    CMyTreeCtrl& organization = host_.OrganizationTree();
    const IOrganizationView& view = *host_.View();
    HTREEITEM item = organization.GetSelectedItem();
    Node node = NodeOf(organization, item);
    if (node == nullptr)
        return;
    // Accepts channels of a device only, whereas the double click handlers also accept those of a
    // matrix.
    const bool channelOfDevice = view.Type(node) == IOrganizationView::kChannel && view.DeviceOf(node) != nullptr &&
                                 view.Type(view.DeviceOf(node)) == IOrganizationView::kDevice;
    if (IsIpc(view, node) || channelOfDevice)
        OpenFromTree(item, SelectedWindow(), kTreeKindOrganization, DirectMatrix() ? 1 : 0);
}

void CDevicTreeOpener::OpenWithStream(int streamType)
{
    const DevicTreeServices& services = host_.PanelServices();
    const IOrganizationView& view = *host_.View();
    CMyTreeCtrl& tree = host_.ResultShown() ? host_.ResultTree() : host_.OrganizationTree();
    Node node = NodeOf(tree, tree.GetSelectedItem());
    if (node == nullptr)
        return;
    const bool channel = view.Type(node) == IOrganizationView::kChannel;
    // Anything but an IPC or a channel of a device or matrix is left without a message.
    if (!(channel ? ParentIsDeviceOrMatrix(view, node) : IsIpc(view, node)))
        return;
    const int window = SelectedWindow();
    // The right is asked only of a camera that gets that far.
    const auto right = [&] {
        return channel ? view.Grants(view.DeviceOf(node), RIGHT_LIVE_VIEW, view.ChannelNumber(node))
                       : view.CarriesRight(node, RIGHT_LIVE_VIEW);
    };
    // The project is asked about only when there is a window; with window -1 the right is not
    // looked up either.
    const bool running = window != -1 && services.projectRunning && services.projectRunning();
    // A channel counts as online here; only an IPC has its own state asked.
    const bool online = channel || view.IsOnline(node);
    if (!Allowed({.window = window,
                  .projectRunning = running,
                  .online = online,
                  .right = window != -1 && !running && online && right()}))
        return;
    // A streamType of 0 would make OpenCamera choose the stream itself.
    OpenCamera(view.Id(node), !channel, view.Title(node), window, streamType);
}

void CDevicTreeOpener::OpenFavorite(const std::string& id, bool isDevice, const std::string& title, int window)
{
    const DevicTreeServices& services = host_.PanelServices();
    // The project is tested before the window, so its message is sent even for a negative window.
    if (services.projectRunning && services.projectRunning()) {
        devictree::ShowText(services, window, "Monitor project is running");
        return;
    }
    if (window < 0)
        return;
    // Without the service 0 is passed on, and OpenCamera turns it into stream 1.
    const int stream = services.chooseStreamType ? services.chooseStreamType(id, isDevice, window) : 0;
    OpenCamera(id, isDevice, title, window, stream);
}

void CDevicTreeOpener::OpenSelectedAlarmOut()
{
    const IOrganizationView* view = host_.View();
    if (view == nullptr)
        return;
    CMyTreeCtrl& alarmOut = host_.AlarmOutTree();
    const Node node = NodeOf(alarmOut, alarmOut.GetSelectedItem());
    if (node == nullptr || view->Type(node) != IOrganizationView::kAlarmOut || view->DeviceOf(node) == nullptr)
        return;
    const DevicTreeServices& services = host_.PanelServices();
    // Control 1 is the same value that "Open" has in the context menu.
    if (services.alarmOutControl)
        services.alarmOutControl(1, view->Id(view->DeviceOf(node)), view->ChannelNumber(node));
}

void CDevicTreeOpener::OnOrganizationDblClick(HTREEITEM item)
{
    const IOrganizationView& view = *host_.View();
    Node node = NodeOf(host_.OrganizationTree(), item);
    if (node == nullptr)
        return;
    const int window = SelectedWindow();
    // Departments and devices with channels are not opened by a double click, though OpenFromTree
    // could open them.
    if (IsIpc(view, node) || (view.Type(node) == IOrganizationView::kChannel && ParentIsDeviceOrMatrix(view, node)))
        OpenFromTree(item, window, kTreeKindOrganization, DirectMatrix() ? 1 : 0);
}

void CDevicTreeOpener::OnResultDblClick(HTREEITEM item)
{
    const IOrganizationView& view = *host_.View();
    Node node = NodeOf(host_.ResultTree(), item);
    if (node == nullptr || host_.CurrentTab() == kTabAlarmOut)
        return;
    const int window = SelectedWindow();
    const DevicTreeServices& services = host_.PanelServices();
    // Comes before the type test, so while a project runs the message appears for a double click
    // on any resolved item, not just on a camera.
    if (services.projectRunning && services.projectRunning()) {
        devictree::ShowText(services, window, "Monitor project is running");
        return;
    }
    if (IsIpc(view, node) || (view.Type(node) == IOrganizationView::kChannel && ParentIsDeviceOrMatrix(view, node)))
        OpenFromTree(item, window, kTreeKindResult, DirectMatrix() ? 1 : 0);
}

void CDevicTreeOpener::SelectCameraItem(const std::string& cameraId, bool isDevice)
{
    CWnd& panel = host_.PanelWindow();
    if (panel.GetSafeHwnd() == 0 || !panel.IsWindowVisible())
        return;
    // A hit does not end the loop: a camera present in both trees is selected in both. Its parents
    // are expanded before it is selected.
    for (CMyTreeCtrl* tree : {&host_.OrganizationTree(), &host_.ResultTree()}) {
        HTREEITEM item = isDevice ? tree->FindDeviceItem(cameraId) : tree->FindChannelItem(cameraId);
        if (item == nullptr)
            continue;
        tree->ExpandToItem(item);
        tree->SelectItem(item);
    }
    CUserFavoriteDlg* favorites = host_.Favorites();
    // The favourites follow only while their tab is the current one.
    if (favorites != nullptr && host_.CurrentTab() == kTabFavorite)
        favorites->SelectFavorite(cameraId, isDevice);
}

void CDevicTreeOpener::OnOrganizationSelChanged(HTREEITEM item)
{
    if (!DirectMatrix())
        return;
    CMyTreeCtrl& organization = host_.OrganizationTree();
    const IOrganizationView& view = *host_.View();
    Node node = NodeOf(organization, item);
    Node decoder = node != nullptr ? view.DeviceOf(node) : nullptr;
    // Only an output of a decoder can become the target; selecting anything else keeps the present
    // one marked.
    if (node == nullptr || view.Type(node) != IOrganizationView::kChannel || decoder == nullptr ||
        view.Type(decoder) != IOrganizationView::kDecoder)
        return;
    // The old mark has to be found through the stored id and channel, so it is removed before they
    // are overwritten below. Selecting the same output again clears its mark here and sets it anew
    // at the end.
    if (HTREEITEM old = organization.FindDecoderItem(decoderId_)) {
        for (HTREEITEM c = organization.GetChildItem(old); c != nullptr; c = organization.GetNextSiblingItem(c)) {
            Node n = NodeOf(organization, c);
            if (n != nullptr && view.ChannelNumber(n) == decoderChannel_) {
                organization.SetItemBold(c, false);
                organization.ClearItemColor(c);
            }
        }
    }
    decoderId_ = view.Id(decoder);
    decoderChannel_ = view.ChannelNumber(node);
    organization.SetItemBold(item, true);
    organization.SetItemColor(item, kTalkColour);
}
