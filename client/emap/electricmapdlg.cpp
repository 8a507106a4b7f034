/*
 * Shows the site map in a popup window around a map control and keeps the control's camera and
 * alarm-input nodes in step with the data store. Opening writes the stored map text to a file,
 * enables the nodes of the site's devices and has the control load the file. Later, notices reach
 * the nodes through OnLogicNotify, while the control's own events enter through OnControlEvent and
 * lead to video openings, arming changes or a domain map fetch. That fetch blocks its thread until
 * SignalDomainXml is called from another one.
 */
#include "client/emap/electricmapdlg.h"

#include <QFontMetrics>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "client/services/uieventcodes.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/cmsrecords.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "mapctrl/korvaneids.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/sysinfo.h"
#include "platform/win/shellfileops.h"
#include "ui/toolkit/messagedlg.h"

using qel::component::DISPID;
using qel::component::Variant;
using namespace qel::korvane;

namespace {

// Compared with a device record's deviceType. Such a device is one node on the map, under its
// device id, where other devices have a node for each channel.
constexpr int kIpCameraDevice = 1;
constexpr int kOffline = 2;
constexpr int kAlarmInputNode = 5;
constexpr int kCameraTypeOverride = 10;
// Room reckoned for one id in the control's camera list. CameraListOf sizes its buffer with it and
// also uses it to tell when a list may have been cut off.
constexpr size_t kListEntry = 33;

using emaprules::IsOffline;
using emaprules::SplitList;

// Both kinds of offline show as offline (2) on the map.
int NodeState(int state)
{
    return IsOffline(state) ? kOffline : state;
}

// Device "ipc-1" and input 3 give "ipc-1A3". IsArmed and SetArmed take the id apart again, so the
// form must stay the same in all three places.
std::string AlarmInputKey(const std::string& deviceId, int number)
{
    return deviceId + "A" + std::to_string(number);
}

// A domain id names a file: only digits and "@" are taken.
bool SafeDomainId(const std::string& id)
{
    // From 1 to 64 characters. Without dots and slashes the name can't lead out of the images
    // folder when WriteDomainXml builds a path from it.
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if ((c < '0' || c > '9') && c != '@')
            return false;
    return true;
}

bool WriteBytes(const std::string& path, const char* bytes, size_t length)
{
    // Binary mode keeps the line ends as they came, and truncating removes the rest of a longer
    // earlier file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes, static_cast<std::streamsize>(length));
    return static_cast<bool>(out);
}

// An argument the event didn't send reads as 0, and ArgText gives an empty string, so handlers
// needn't check the number of arguments.
int ArgInt(const std::vector<Variant>& args, size_t i)
{
    int32_t v = 0;
    if (i < args.size())
        args[i].ToInt32(&v);
    return v;
}

std::string ArgText(const std::vector<Variant>& args, size_t i)
{
    return i < args.size() ? args[i].ToString() : std::string();
}

}  // namespace

// The nodes of one device: its camera nodes (when online, or always for a state change) and its
// alarm inputs (always). Under the data store's index lock: the records are read here only.
void CElectricMapDlg::CollectDeviceNodes(const DEVICE_INFO& device, int state, bool anyState,
                                         std::vector<NodeUpdate>* out)
{
    // The record may have no tree node. Names then fall back: an empty title for an IP camera, the
    // node's own id for channels and inputs.
    const RUDDevice* node = device.node;
    const std::string title = node != nullptr ? node->title.c_str() : "";
    // With anyState an offline device's cameras are collected too, which is how a change to
    // offline gets onto the map.
    const bool online = anyState || !IsOffline(state);
    if (online && device.deviceType == kIpCameraDevice) {
        NodeUpdate u;
        u.id = device.deviceId;
        u.info.strName = title;
        u.info.lType = kCameraTypeOverride;
        u.info.lState = NodeState(state);
        // The extra text is the first channel's id, or the device id when the table has none.
        u.info.strExtra = device.channelIds[0][0] != '\0' ? device.channelIds[0] : device.deviceId;
        out->push_back(std::move(u));
    } else if (online) {
        // The recorded count is forced into the range of the id table: -3 becomes 0, and a count
        // above kDeviceTableSlots stops at the table's end.
        const int count = device.channelCount < 0 ? 0 : std::min<int>(device.channelCount, kDeviceTableSlots);
        for (int i = 0; i < count; ++i) {
            if (device.channelIds[i][0] == '\0')
                continue;
            NodeUpdate u;
            u.id = device.channelIds[i];
            const RUDChannel* channel = node != nullptr ? node->GetChannel(i) : nullptr;
            u.info.strName = channel != nullptr ? channel->title.c_str() : u.id;
            const int kind = channel != nullptr ? GetCameraKind(channel->camera.c_str()) : 0;
            // A channel without a tree node, or with a kind of zero or less, gets type 0.
            u.info.lType = kind > 0 ? kind : 0;
            u.info.lState = NodeState(state);
            u.info.strExtra = u.id;
            out->push_back(std::move(u));
        }
    }
    // Inputs are found by walking all the slots, not by a count, because their numbers may leave
    // gaps. They are added whatever the state, and the node's state still shows offline.
    for (int i = 0; i < kDeviceTableSlots; ++i) {
        if (device.alarmInputIds[i][0] == '\0')
            continue;
        NodeUpdate u;
        u.id = AlarmInputKey(device.deviceId, i);
        u.alarmInput = true;
        const RUDAlarm* input = node != nullptr ? node->GetAlarm(i) : nullptr;
        u.info.strName = input != nullptr ? input->title.c_str() : u.id;
        u.info.lType = kAlarmInputNode;
        u.info.lState = NodeState(state);
        out->push_back(std::move(u));
    }
}

void CElectricMapDlg::RegisterTemplate()
{
    // The template holds just the position line. The map control is made in OnInitDialog and
    // placed below that line by PlaceControls.
    RegisterDialogTemplateOnce(IDD_ELECTRIC_MAP, 420, 300, WS_POPUP | DS_SETFONT,
                               {
                                   {"Static", "", IDC_EMAP_POSITION, 8, 20, 404, 10, WS_CHILD | WS_VISIBLE | SS_LEFT},
                               },
                               "ElectricMap");
}

// The base class is initialised before the members, so translate is still usable there; services
// is moved into services_ afterwards.
CElectricMapDlg::CElectricMapDlg(CWnd* parent, EMapServices services)
    : CPopDlgFrame(services.translate("ElectricMap"), IDD_ELECTRIC_MAP, parent,
                   kFrameCloseButton | kFrameMaximizeButton, false),
      services_(std::move(services))
{
    RegisterTemplate();
}

CElectricMapDlg::~CElectricMapDlg()
{
    // The control goes first, while the window it sits in still exists, then the window, and last
    // the image files the control was using.
    map_.Destroy();
    if (GetSafeHwnd() != 0)
        DestroyWindow();
    DeleteImages();
}

BOOL CElectricMapDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_ELECTRIC_MAP, parent);
}

// Translates the text itself, so callers pass the untranslated key.
void CElectricMapDlg::Warn(const std::string& text)
{
    ShowMessageBoxEx(this, services_.translate(text), services_.translate("System Prompt"), MB_ICONEXCLAMATION);
}

BOOL CElectricMapDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    position_.SubclassDlgItem(IDC_EMAP_POSITION, this);
    // Read in screen coordinates and turned into client ones. PlaceControls, FitPositionText and
    // the mouse test all use this rectangle, so it has to be set before any of them runs.
    position_.GetWindowRect(&positionRect_);
    ScreenToClient(&positionRect_);
    tooltip_.Create(this);
    tooltip_.AddTool(this, services_.translate("ElectricMap"));
    tooltip_.SetDelayTime(1000);
    // Stays off until the position text is too long to show whole; OnMouseMove switches it.
    tooltip_.Activate(FALSE);

    RECT client{};
    GetClientRect(&client);
    auto events = [this](DISPID event, const std::vector<Variant>& args) { OnControlEvent(event, args); };
    // A caller may supply a ready control through makeControl; otherwise one is created with the
    // help of the registry file. Both send their events to the same handler.
    const bool made = services_.makeControl
                          ? map_.Attach(services_.makeControl(), GetSafeHwnd(), client, IDC_EMAP_CONTROL, events)
                          : map_.Create(services_.registryFile, GetSafeHwnd(), client, IDC_EMAP_CONTROL, events);
    if (!made) {
        // The window opens all the same. LoadMapXml, EnableAllNodes and UpdateDeviceNodes each
        // check Exists() and leave early without a control.
        QEL_LOG(LOG_WARNING, "CElectricMapDlg: the map control could not be made");
    }
    PlaceControls();
    map_.SetDownLoadPicServerIP(services_.serverAddress ? services_.serverAddress() : "");
    map_.EnableIconZoom(services_.autoZoom ? services_.autoZoom() : 0);
    // Old images go before the load below, which makes the folder again.
    DeleteImages();
    // Before the first fetch there is no map document yet: the window opens empty and the
    // fetch's answer loads it.
    if (LoadMapXml(1) < 0)
        QEL_LOG(LOG_INFO, "CElectricMapDlg: no map loaded at start");
    return TRUE;
}

void CElectricMapDlg::DeleteImages()
{
    // The delete below is recursive, so it isn't attempted when no program folder is known.
    if (services_.programFolder.empty())
        return;
    // With an error code, a path that can't be queried counts as missing instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(ImagesFolder(), ec))
        qel::DeletePathRecursively(ImagesFolder());
}

int CElectricMapDlg::WriteTempMapXml()
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return -1;
    // The text is used under the server-file lock, so a new answer can't free it meanwhile.
    store->LockServerFiles();
    int32_t length = 0;
    const char* text = store->GetEMapXml(&length);
    // A missing text or a negative length counts as failure, but a length of 0 is accepted and
    // writes an empty file.
    const bool written = text != nullptr && length >= 0 &&
                         WriteBytes(ImagesFolder() + "tempMapXml.xml", text, static_cast<size_t>(length));
    store->UnlockServerFiles();
    return written ? 0 : -1;
}

// Returns -2 without a control or a program folder, -1 when no map text could be written, and
// otherwise the control's own result. A nonzero clear empties the control first, even if the steps
// after it fail.
int CElectricMapDlg::LoadMapXml(int clear)
{
    if (!map_.Exists() || services_.programFolder.empty())
        return -2;
    if (clear != 0)
        map_.ClearMapCtrl();
    OV_MakeFolderOf(ImagesFolder());
    const int written = WriteTempMapXml();
    if (written < 0)
        return written;
    map_.SetImgPath(ImagesFolder());
    // The nodes are enabled without a redraw, because the map is loaded on the next line.
    EnableAllNodes(0);
    return map_.LoadXMLFile(ImagesFolder() + "tempMapXml.xml");
}

// Copies out the nodes of one device with the given state, cameras included even when that state
// is offline. The result is empty for an unknown device and also for a known one without channels
// or inputs; UpdateDeviceNodes tells the two apart.
std::vector<CElectricMapDlg::NodeUpdate> CElectricMapDlg::CollectNodes(const std::string& deviceId, int state)
{
    std::vector<NodeUpdate> nodes;
    CDataCenter* store = Store();
    if (store == nullptr)
        return nodes;
    // One device's nodes come from its own record: a site's status answers arrive device by
    // device, and a walk over every device for each would grow with the square of the site. The
    // titles are read under the index lock: a rebuild (a relogin, a changed organisation) frees
    // the tree the record points into.
    store->WithDevice(deviceId.c_str(),
                      [&](const DEVICE_INFO& device) { CollectDeviceNodes(device, state, true, &nodes); });
    return nodes;
}

size_t CElectricMapDlg::ForEachSiteNode(const std::function<void(const NodeUpdate& node)>& take)
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return 0;
    // The states first: the status map has a lock of its own, never taken inside the index's.
    std::map<std::string, int, std::less<>> states;
    // Each device starts as offline, and the real state is filled in once this walk has ended.
    store->ForEachDevice([&](const DEVICE_INFO& device) { states.emplace(device.deviceId, kOffline); });
    for (auto& [id, state] : states)
        state = store->GetDeviceStatus(id.c_str());
    // Then the devices in id order, a piece at a time: a large site has hundreds of thousands of
    // nodes, and only one piece's are held (read under the index lock, handed on after it).
    std::vector<NodeUpdate> nodes;
    std::string last;
    // The first walk passes null to begin at the first device; later ones continue after the id
    // kept in last.
    bool first = true;
    size_t handed = 0;
    for (;;) {
        nodes.clear();
        const size_t walked =
            store->ForEachDeviceAfter(first ? nullptr : &last, kDevicesPerPiece, [&](const DEVICE_INFO& device) {
                last = device.deviceId;
                // A device that was added after the states were gathered isn't in the map and
                // counts as offline for this pass.
                const auto found = states.find(last);
                // anyState is false here, so offline devices contribute their alarm inputs and no
                // cameras.
                CollectDeviceNodes(device, found != states.end() ? found->second : kOffline, false, &nodes);
            });
        first = false;
        // take runs after the walk has returned, so it may call the map control without holding up
        // the index.
        for (const NodeUpdate& u : nodes)
            take(u);
        handed += nodes.size();
        // A short piece means the end was reached. If the devices fill exactly two pieces, a third
        // walk returns 0 and ends the loop.
        if (walked < kDevicesPerPiece)
            return handed;
    }
}

void CElectricMapDlg::EnableAllNodes(int refresh)
{
    if (!map_.Exists())
        return;
    ForEachSiteNode([this](const NodeUpdate& u) {
        // Cameras and alarm inputs are enabled by different calls, and each node is enabled before
        // its name, type and state are set.
        if (u.alarmInput)
            map_.EnableAlarmDevNode(u.id, 1, 0);
        else
            map_.EnableCameraNode(u.id, 1, 0);
        map_.SetNodeInfo(u.id, u.info);
    });
    if (refresh != 0)
        map_.RefreshCurrentMap();
}

// Returns 0 on success, -1 without a window or control, -2 for kind 2, and -3 when the device is
// unknown or the whole site has no node. With a device id the given state is used; with an empty
// id state is ignored and each device's stored one is shown.
int CElectricMapDlg::UpdateDeviceNodes(const std::string& deviceId, int kind, int state, int refresh)
{
    if (GetSafeHwnd() == 0 || !map_.Exists())
        return -1;
    if (kind == 2)
        return -2;
    // No device named: every device's nodes with their own states.
    if (deviceId.empty()) {
        if (ForEachSiteNode([this](const NodeUpdate& u) { map_.SetNodeInfo(u.id, u.info); }) == 0)
            return -3;
    } else {
        const std::vector<NodeUpdate> nodes = CollectNodes(deviceId, state);
        if (nodes.empty()) {
            CDataCenter* store = Store();
            // An empty list is no error if the device exists. WithDevice with a null callback
            // reads nothing and just tells whether the record is there.
            if (store == nullptr || store->WithDevice(deviceId.c_str(), nullptr) != 0)
                return -3;
        }
        for (const NodeUpdate& u : nodes)
            map_.SetNodeInfo(u.id, u.info);
    }
    if (refresh == 1)
        map_.RefreshCurrentMap();
    return 0;
}

// Turns store notices into changes on the map. It gives -1 before the window exists and 0 in every
// other case, including messages it ignores.
int CElectricMapDlg::OnLogicNotify(const LOGIC_COMMAND& message)
{
    if (GetSafeHwnd() == 0)
        return -1;
    switch (message.id) {
        case LOT_Ui_ConnectionState:
            if (records::ConnectionState::Read(message).state == 0) {
                DeleteImages();
                map_.ClearMapCtrl();
            }
            break;
        case LOT_Ui_DeviceStatus: {
            const records::DeviceStatus status = records::DeviceStatus::Read(message);
            // fromDevice is passed as the kind, so a notice with the value 2 changes nothing. The
            // last argument asks for an immediate redraw.
            UpdateDeviceNodes(status.deviceId, status.fromDevice, status.status, 1);
            break;
        }
        case LOT_Ui_GroupChanged: {
            const int32_t code = records::CmsFunctionNote::Read(message).code;
            // These codes also wipe the position line. Resetting positionCut_ makes the next mouse
            // move switch the tooltip off, so it can't show the old place.
            if (code == 23 || code == 24 || code == 25) {
                DeleteImages();
                map_.ClearMapCtrl();
                positionText_.clear();
                positionCut_ = 0;
                if (position_.GetSafeHwnd() != 0)
                    position_.SetWindowText("");
                InvalidateRect(&positionRect_);
            }
            break;
        }
        case UEV_AlarmRecord: {
            const records::AlarmEvent alarm = records::AlarmEvent::Read(message);
            const int number = alarm.channel;
            const int type = alarm.type;
            const int state = alarm.state;
            const std::string& source = alarm.deviceId;
            std::string node;
            int nodeType = 0;
            // These types concern a camera and type 2 an alarm input. SetArmed switches on the
            // same two sets of types when it arms a node.
            if (type == 1 || type == 3 || type == 4 || type == 101) {
                CDataCenter* store = Store();
                // The record carries whole tables of ids, so it is kept on the heap rather than on
                // the stack.
                auto device = std::make_unique<DEVICE_INFO>();
                if (store == nullptr || store->GetDeviceInfo(source.c_str(), device.get()) != 0)
                    return 0;
                if (device->deviceType == kIpCameraDevice) {
                    // An IP camera's node has the device id, as CollectDeviceNodes builds it, so
                    // the channel number plays no part.
                    node = device->deviceId;
                } else {
                    // Only channel numbers the device's table has.
                    if (number < 0 || number >= kDeviceTableSlots)
                        return 0;
                    node = device->channelIds[number];
                }
                nodeType = 1;
            } else if (type == 2) {
                // An alarm on input 3 of "ipc-1" finds the node "ipc-1A3".
                node = AlarmInputKey(source, number);
                nodeType = kAlarmInputNode;
            } else {
                return 0;
            }
            // An unused table slot gives an empty id. It must not go further, because
            // StopFlashInMap takes an empty id to mean every node.
            if (node.empty())
                return 0;
            // State 1 starts the flashing and any other state ends it, unless alarms are set to
            // keep flashing. In that mode OnCameraSelected ends it when the user picks the node.
            if (state == 1)
                map_.FlashInMap(nodeType, node);
            else if (!(services_.alarmAlwaysFlash && services_.alarmAlwaysFlash()))
                map_.StopFlashInMap(node);
            break;
        }
        default:
            break;
    }
    return 0;
}

void CElectricMapDlg::OnDeviceStatusAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    // The device and the table are taken from the request and just the status from the answer. No
    // redraw is asked for.
    const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(request);
    UpdateDeviceNodes(asked.deviceId, asked.table, records::AnswerStatus::Read(answer).status, 0);
}

void CElectricMapDlg::StopAllFlash()
{
    if (GetSafeHwnd() != 0 && map_.Exists())
        map_.StopFlashInMap("");
}

int CElectricMapDlg::SignalDomainXml()
{
    std::lock_guard guard(domainLock_);
    // Until OnDomainXmlNotFound has sent its first request there is nobody to wake, and the caller
    // gets -1.
    if (!domainEventCreated_)
        return -1;
    // The flag is set under the lock, so a signal that comes before the wait has begun is still
    // seen. The caller has to be on another thread, since the waiting one is blocked.
    domainEvent_ = true;
    domainSignal_.notify_all();
    return 0;
}

void CElectricMapDlg::OnControlEvent(DISPID event, const std::vector<Variant>& args)
{
    // Positions in args follow each event's own order: the domain event has its text first and its
    // number second, while the camera events have them the other way round.
    switch (event) {
        case KVE_ONCAMERASELECTED:
            OnCameraSelected(ArgInt(args, 0), ArgText(args, 1));
            break;
        case KVE_ONMAPCHANGED:
            OnMapChanged(ArgInt(args, 0), ArgText(args, 1));
            break;
        case KVE_ONCAMERADOUBLECLICKED:
            OnCameraDoubleClicked(ArgInt(args, 0), ArgText(args, 1));
            break;
        case KVE_ONDOMAINXMLNOTFOUND:
            OnDomainXmlNotFound(ArgText(args, 0), ArgInt(args, 1));
            break;
        case KVE_ONRBTNDOWNONCTRL:
            OnRButtonDownOnMap(ArgInt(args, 0), ArgInt(args, 1), ArgText(args, 2), ArgInt(args, 3));
            break;
        case KVE_ONTRACKFRAME:
            OnTrackFrame(ArgText(args, 0), ArgInt(args, 1));
            break;
        default:
            break;
    }
}

void CElectricMapDlg::OnCameraSelected(int type, const std::string& id)
{
    (void)type;
    if (services_.alarmAlwaysFlash && services_.alarmAlwaysFlash())
        map_.StopFlashInMap(id);
}

bool CElectricMapDlg::OpenIn(const std::string& id, bool isDevice, int window)
{
    // Without an openVideo service nothing opens and the result is false, which keeps callers from
    // moving on to the next window.
    return services_.openVideo && services_.openVideo(id, isDevice, window);
}

bool CElectricMapDlg::OpenAllowed(emaprules::OpenFrom from, int window)
{
    const bool running = services_.monitorProjectRunning && services_.monitorProjectRunning();
    const emaprules::OpenCheck check = emaprules::CheckOpen(from, window, running);
    if (check.refusal.empty())
        return true;
    // A refusal that belongs to a window is written into that window; the others appear as a
    // message box over the map.
    if (!check.inWindow)
        Warn(check.refusal);
    else if (services_.showWindowText)
        services_.showWindowText(window, services_.translate(check.refusal));
    return false;
}

void CElectricMapDlg::OnCameraDoubleClicked(int type, const std::string& id)
{
    if (id.empty())
        return;
    // -1 stands for no selected window, and CheckOpen gets to judge it together with the source of
    // the request.
    int w = services_.selectedWindow ? services_.selectedWindow() : -1;
    if (!OpenAllowed(emaprules::OpenFrom::DoubleClick, w))
        return;
    CDataCenter* store = Store();
    if (type == kAlarmInputNode) {
        // The linked camera ids are copied inside the callback and opened after it has returned,
        // so no video is opened while the alarm documents are in use.
        std::vector<std::string> cameras;
        if (store != nullptr) {
            store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& docs) {
                AlarmLinkDevice* device = docs.link.FindDevice(id.c_str());
                AlarmLinkTypeEntry* entry = device != nullptr ? device->FindType(2) : nullptr;
                if (entry == nullptr || entry->IsEmpty())
                    return;
                AlarmLinkPolicy policy;
                // Both calls return 0 for as long as they deliver a policy; any other value ends
                // the loop.
                for (int r = entry->GetFirstPolicy(&policy); r == 0; r = entry->GetNextPolicy(&policy))
                    cameras.emplace_back(policy.cameraId);
            });
        }
        for (const std::string& camera : cameras) {
            const bool ipc = store != nullptr && store->IsDeviceIPC(camera.c_str()) == 1;
            // The target window moves on after a successful opening, so a camera that fails leaves
            // its window to the next one.
            if (OpenIn(camera, ipc, w) && services_.selectNextWindow)
                w = services_.selectNextWindow();
        }
        return;
    }
    const bool ipc = store != nullptr && store->IsDeviceIPC(id.c_str()) == 1;
    if (OpenIn(id, ipc, w) && services_.selectNextWindow)
        services_.selectNextWindow();
}

void CElectricMapDlg::OnTrackFrame(const std::string& list, int param)
{
    (void)param;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_EMAP_OPEN_VIDEO, services_.translate("Open Video").c_str());
    POINT at{};
    GetCursorPos(&at);
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending a command, and closing
    // it without a choice gives 0.
    if (menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this) == static_cast<BOOL>(ID_EMAP_OPEN_VIDEO)) {
        pendingList_ = list;
        // Posted rather than called, so the control's event handler returns before any video is
        // opened. The list waits in pendingList_, and the message itself carries nothing.
        PostMessage(WM_EMAP_OPEN_NODE_LIST, 0, 0);
    }
}

void CElectricMapDlg::OnOpenNodeList()
{
    // If two choices were made before the first message was handled, the first one takes the later
    // list and the second finds it empty.
    if (pendingList_.empty())
        return;
    const std::string list = std::move(pendingList_);
    pendingList_.clear();
    int w = services_.selectedWindow ? services_.selectedWindow() : -1;
    if (!OpenAllowed(emaprules::OpenFrom::FramedList, w))
        return;
    CDataCenter* store = Store();
    if (store == nullptr)
        return;
    std::vector<emaprules::ListedCamera> cameras;
    for (const std::string& id : SplitList(list)) {
        emaprules::ListedCamera camera;
        camera.id = id;
        // An IP camera has a state of its own. A channel takes the state of the device it belongs
        // to, and an id the store doesn't know stays marked as unknown for FramedTargets to judge.
        camera.ipc = store->IsDeviceIPC(id.c_str()) == 1;
        if (camera.ipc) {
            camera.deviceState = store->GetDeviceStatus(id.c_str());
        } else {
            auto channel = std::make_unique<CHANNEL_INFO>();
            camera.known = store->GetChannelInfo(id.c_str(), channel.get()) == 0;
            if (camera.known)
                camera.deviceState = store->GetDeviceStatus(channel->deviceId);
        }
        cameras.push_back(camera);
    }
    // FramedTargets settles which cameras are opened. As in the double click, the window advances
    // after each success.
    for (const emaprules::OpenTarget& target : emaprules::FramedTargets(cameras))
        if (OpenIn(target.id, target.isDevice, w) && services_.selectNextWindow)
            w = services_.selectNextWindow();
}

LRESULT CElectricMapDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_EMAP_OPEN_NODE_LIST) {
        OnOpenNodeList();
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

void CElectricMapDlg::OnMapChanged(int mapId, const std::string& name)
{
    (void)mapId;
    std::string text = services_.translate("Current Position") + ": " + name;
    // Everything from the first "<-" on is dropped: "Current Position: Hall<-Campus" is shown as
    // "Current Position: Hall".
    const size_t arrow = text.find("<-");
    if (arrow != std::string::npos && arrow >= 1)
        text.resize(arrow);
    // The full text is kept, since the line may show a shortened form and the tooltip needs the
    // whole.
    positionText_ = text;
    FitPositionText();
}

std::string CElectricMapDlg::ShownPositionText()
{
    std::string text;
    if (position_.GetSafeHwnd() != 0)
        position_.GetWindowText(text);
    return text;
}

void CElectricMapDlg::FitPositionText()
{
    if (position_.GetSafeHwnd() == 0)
        return;
    const int width = positionRect_.right - positionRect_.left;
    // The window's own font: the dialog font of the layer.
    const int textWidth = QFontMetrics(DefaultDialogFont()).horizontalAdvance(QString::fromStdString(positionText_));
    if (textWidth < width - 160) {
        positionCut_ = 0;
        position_.SetWindowText(positionText_.c_str());
    } else {
        positionCut_ = 1;
        const size_t keep = width > 0 ? static_cast<size_t>(width / 15) : 0;
        position_.SetWindowText((positionText_.substr(0, keep) + "...").c_str());
    }
    InvalidateRect(&positionRect_);
}

std::vector<std::string> CElectricMapDlg::CameraListOf(int mapId)
{
    const int count = map_.GetCameraCountInEmap(mapId, 0);
    // The list also carries node kinds the count leaves out: grow the buffer while it fills up.
    size_t size = static_cast<size_t>(std::max(count, 1)) * kListEntry + 256;
    // A count of 10 starts with 10 * 33 + 256 = 586 bytes. A list of up to 552 characters is
    // accepted; a longer one may have been cut, so the next try has 1172. After eight tries the
    // result is empty.
    for (int attempt = 0; attempt < 8; ++attempt, size *= 2) {
        std::vector<char> buffer(size, '\0');
        if (map_.GetCameraListInEmap(mapId, buffer.data(), static_cast<int32_t>(size)) != 0)
            return {};
        // The search for the end stops at the buffer's size, so a list without a closing zero
        // isn't read past it.
        const size_t used = strnlen(buffer.data(), size);
        if (used + kListEntry < size)
            return SplitList(std::string(buffer.data(), used));
    }
    return {};
}

// The alarm-input id is the device id, "A" and the input number, split at the first "A"; any
// other id is a camera (device or channel).
bool CElectricMapDlg::IsArmed(int type, const std::string& id)
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return false;
    bool armed = false;
    if (type == kAlarmInputNode) {
        // "ipc-1A3" becomes device "ipc-1" and input 3. An id without an "A" can't be an alarm
        // input and counts as not armed.
        const size_t a = id.find('A');
        if (a == std::string::npos)
            return false;
        const std::string device = id.substr(0, a);
        const int input = std::atoi(id.c_str() + a + 1);
        // The number is cast to one byte below, so anything outside 0 to 255 is turned away first:
        // 256 would otherwise become input 0.
        if (input < 0 || input > 255)
            return false;
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& docs) {
            AlarmEnableDevice* d = docs.enable.FindDevice(device.c_str());
            armed = d != nullptr && d->GetOutsideEnable(static_cast<uint8_t>(input)) != 0;
        });
        return armed;
    }
    auto info = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    if (store->ResolveDeviceOrChannel(id.c_str(), info.get(), &number) != 0 || number < 0 || number > 255)
        return false;
    store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& docs) {
        AlarmEnableDevice* d = docs.enable.FindDevice(info->deviceId);
        // A device without an entry has never been armed, so the answer stays false.
        if (d == nullptr)
            return;
        const AlarmEnableChannel* c = d->GetChannel(static_cast<uint8_t>(number));
        // One of the three flags is enough for the channel to count as armed.
        armed = c->motion != 0 || c->lost != 0 || c->cover != 0;
    });
    return armed;
}

// Changes the enable document for one camera or alarm input, then copies the whole document into
// the active scheme if there is one. An id that can't be resolved, or a number outside 0 to 255,
// changes nothing.
void CElectricMapDlg::SetArmed(int type, const std::string& id, bool armed)
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return;
    std::string device;
    int number = 0;
    if (type == kAlarmInputNode) {
        const size_t a = id.find('A');
        if (a == std::string::npos)
            return;
        device = id.substr(0, a);
        number = std::atoi(id.c_str() + a + 1);
    } else {
        auto info = std::make_unique<DEVICE_INFO>();
        int32_t n = 0;
        if (store->ResolveDeviceOrChannel(id.c_str(), info.get(), &n) != 0)
            return;
        device = info->deviceId;
        number = n;
    }
    if (number < 0 || number > 255)
        return;
    const int scheme = services_.activeScheme ? services_.activeScheme() : 0;
    XMLAlarmEnableParser* schemeEnable = store->GetSchemeAlarmEnable(scheme);
    store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& docs) {
        AlarmEnableDevice* d = docs.enable.FindDevice(device.c_str());
        // An entry is added for arming alone. Disarming a device without one leaves the document
        // as it is.
        if (d == nullptr && armed)
            d = docs.enable.AddDevice(device.c_str());
        if (d != nullptr) {
            const uint8_t flag = armed ? 1 : 0;
            if (type == kAlarmInputNode) {
                d->SetOutsideEnable(static_cast<uint8_t>(number), flag);
                // The switch for the whole type goes on with the first armed input but isn't
                // turned off on disarming, because other inputs may still depend on it.
                if (armed)
                    docs.enable.typeEnables[2] = 1;
            } else {
                AlarmEnableChannel* c = d->GetChannel(static_cast<uint8_t>(number));
                // A camera's four alarm kinds are set together; there is no menu entry for a
                // single one.
                c->motion = c->lost = c->cover = c->intelalarm = flag;
                if (armed) {
                    for (uint8_t t : {uint8_t{3}, uint8_t{4}, uint8_t{1}, uint8_t{101}})
                        docs.enable.typeEnables[t] = 1;
                }
            }
        }
        // Done in the same callback, so the scheme receives the document with the change already
        // in it.
        if (schemeEnable != nullptr)
            schemeEnable->CopyFrom(&docs.enable);
    });
}

// A click on a node (hit not 0) offers to arm or disarm that node; a click on empty map offers the
// global switch and the switch for the whole map. The check marks are worked out before the menu
// opens, and the chosen command then sets the opposite of what was shown.
void CElectricMapDlg::OnRButtonDownOnMap(int hit, int type, const std::string& id, int mapId)
{
    CMenu menu;
    menu.CreatePopupMenu();
    bool cameraChecked = false;
    bool globalChecked = false;
    bool mapChecked = false;
    std::vector<std::string> list;
    if (hit != 0) {
        if (type == 1 || type == 2 || type == 3 || type == 5 || type == 10) {
            cameraChecked = IsArmed(type, id);
            menu.AppendMenu(MF_STRING | (cameraChecked ? MF_CHECKED : 0), ID_EMAP_CAMERA_ALARM,
                            services_.translate("Current camera alarm").c_str());
        }
    } else {
        globalChecked = services_.globalAlarmOn && services_.globalAlarmOn();
        menu.AppendMenu(MF_STRING | (globalChecked ? MF_CHECKED : 0), ID_EMAP_GLOBAL_ALARM,
                        services_.translate("Golbal alarm").c_str());
        const bool hasCameras = map_.GetCameraCountInEmap(mapId, 0) >= 1;
        if (hasCameras) {
            // Kept until after the menu closes, so the command works on the same nodes the check
            // mark was based on.
            list = CameraListOf(mapId);
            mapChecked = !list.empty();
            // The list doesn't say what kind an id is, so each is tried as a camera and as an
            // alarm input. A single unarmed node clears the mark: with two of three armed, the
            // entry is unchecked and choosing it arms all three.
            for (const std::string& node : list)
                if (!IsArmed(1, node) && !IsArmed(kAlarmInputNode, node))
                    mapChecked = false;
        }
        menu.AppendMenu(MF_STRING | (hasCameras ? 0 : MF_GRAYED) | (mapChecked ? MF_CHECKED : 0), ID_EMAP_MAP_ALARM,
                        services_.translate("Emap alarm").c_str());
    }
    POINT at{};
    GetCursorPos(&at);
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this));
    switch (chosen) {
        case ID_EMAP_CAMERA_ALARM:
            SetArmed(type, id, !cameraChecked);
            // A node that no longer raises alarms must not go on flashing for the last one.
            if (cameraChecked)
                map_.StopFlashInMap(id);
            break;
        case ID_EMAP_GLOBAL_ALARM:
            if (services_.setGlobalAlarm)
                services_.setGlobalAlarm(!globalChecked);
            if (globalChecked)
                map_.StopFlashInMap("");
            break;
        case ID_EMAP_MAP_ALARM:
            for (const std::string& node : list) {
                // Each id as a camera first, else as an alarm input.
                auto info = std::make_unique<DEVICE_INFO>();
                int32_t number = 0;
                CDataCenter* store = Store();
                const bool camera =
                    store != nullptr && store->ResolveDeviceOrChannel(node.c_str(), info.get(), &number) == 0;
                // All nodes get the same new state, whatever each had before.
                SetArmed(camera ? 1 : kAlarmInputNode, node, !mapChecked);
                if (mapChecked)
                    map_.StopFlashInMap(node);
            }
            break;
        default:
            break;
    }
}

void CElectricMapDlg::OnDomainXmlNotFound(const std::string& domainId, int param)
{
    (void)param;
    // Without a way to send, the wait below could never be answered, so nothing is started.
    if (domainId.empty() || !services_.sendCommand)
        return;
    // Checked before anything is sent, because the id becomes both the requested file name and the
    // name of the file written here.
    if (!SafeDomainId(domainId)) {
        Warn("Get domain emap xml error,please check!");
        return;
    }
    LOGIC_COMMAND request{};
    request.id = LOT_Cms_GetServerFile5;
    request.kind = LK_REQUEST;
    records::CmsDataFile{.fileName = domainId}.Write(request);
    {
        // Reset before the request goes, so an answer to it is never lost.
        std::lock_guard guard(domainLock_);
        domainEventCreated_ = true;
        domainEvent_ = false;
    }
    pendingDomain_ = domainId;
    services_.sendCommand(request);
    // Without a setting the wait lasts 15 seconds, and a negative one counts as 0, which just
    // tests the flag. The thread handling the control's event is blocked meanwhile.
    const int waitMs = services_.domainWaitMs ? services_.domainWaitMs() : 15000;
    bool signalled = false;
    {
        std::unique_lock guard(domainLock_);
        // The condition covers an answer that came before the wait began and ignores wake-ups
        // without a signal.
        signalled = domainSignal_.wait_for(guard, std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs),
                                           [this] { return domainEvent_; });
        domainEvent_ = false;
    }
    if (!signalled) {
        Warn("Get domain emap xml timeout!");
        return;
    }
    std::string path;
    if (WriteDomainXml(domainId, &path) < 0) {
        Warn("Get domain emap xml error,please check!");
        return;
    }
    map_.LoadDomainXML(path, domainId);
}

// Writes the fetched domain map to the images folder under its id and returns 0, or -1 on failure.
// The id goes into the path unchanged, so it must have passed SafeDomainId.
int CElectricMapDlg::WriteDomainXml(const std::string& domainId, std::string* path)
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return -1;
    OV_MakeFolderOf(ImagesFolder());
    *path = ImagesFolder() + domainId + ".xml";
    int result = -1;
    store->LockServerFiles();
    int32_t length = 0;
    const char* text = store->GetServerFile5(&length);
    if (text != nullptr && length >= 0 && WriteBytes(*path, text, static_cast<size_t>(length)))
        result = 0;
    // The text is released whether or not it was written, and still under the lock, so it can't be
    // freed while WriteBytes reads it.
    store->FreeServerFile5();
    store->UnlockServerFiles();
    return result;
}

void CElectricMapDlg::CloseFrame()
{
    map_.HidePanel(0);
    CPopDlgFrame::CloseFrame();
}

void CElectricMapDlg::PlaceControls()
{
    RECT client{};
    GetClientRect(&client);
    const RECT& border = Skin().border;
    // The map starts 2 below the position line or at the frame's border, whichever is lower. With
    // the line ending at 30 and a border of 24, that is 32.
    const int top = positionRect_.bottom + 2 > border.top ? positionRect_.bottom + 2 : border.top;
    const int left = border.left;
    const int width = client.right - border.left - border.right;
    const int height = client.bottom - top - border.bottom;
    // A window too small to leave any room keeps the control at its last place instead of giving
    // it a negative size.
    if (map_.Exists() && width > 0 && height > 0) {
        if (CWnd* wnd = CWnd::FromHandle(map_.GetSafeHwnd()))
            wnd->MoveWindow(left, top, width, height, TRUE);
        map_.FitToClient();
    }
}

void CElectricMapDlg::OnSize(UINT type, int cx, int cy)
{
    CPopDlgFrame::OnSize(type, cx, cy);
    // A size message may arrive before OnInitDialog has bound the position line, when its
    // rectangle isn't known yet.
    if (position_.GetSafeHwnd() == 0)
        return;
    PlaceControls();
    FitPositionText();
}

void CElectricMapDlg::OnMouseMove(UINT flags, POINT point)
{
    const bool over = point.x >= positionRect_.left && point.x < positionRect_.right && point.y >= positionRect_.top &&
                      point.y < positionRect_.bottom;
    // Over a shortened text the tooltip goes on; with a text shown whole it goes off. Away from a
    // shortened text it is left as it is.
    if (positionCut_ == 1 && over) {
        tooltip_.UpdateTipText(positionText_, this);
        tooltip_.Activate(TRUE);
        tooltipActive_ = true;
    } else if (positionCut_ == 0) {
        tooltip_.Activate(FALSE);
        tooltipActive_ = false;
    }
    CPopDlgFrame::OnMouseMove(flags, point);
}

BOOL CElectricMapDlg::PreTranslateMessage(MSG* msg)
{
    // Returning TRUE marks the key as handled, so Enter can't reach the dialog's default button
    // handling and close the map.
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CPopDlgFrame::PreTranslateMessage(msg);
}
