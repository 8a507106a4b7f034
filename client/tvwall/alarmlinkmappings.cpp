// The alarm-link editor's mappings: the alarm and video sources chosen through the device picker,
// the alarm type, and the mapped tree they are added to.
#include "client/tvwall/alarmlinkmappings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/monitor/monitorpageservices.h"
#include "client/tvwall/alarmlinkeditorstate.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

using matrixalarmlink::AlarmTypeKey;
using matrixalarmlink::CopyId;

namespace {

// The alarm-type combo's entries for a channel, by index: their codes.
constexpr int32_t kChannelTypes[] = {kTvWallAlarmMotionDetect, kTvWallAlarmVideoLost, kTvWallAlarmVideoShelter,
                                     kTvWallAlarmIntelligent};
// The entries' texts, translated when they are added. Order and length must match kChannelTypes,
// because ReadAlarmType turns the selected index into a code: index 2, "VideoCover", gives
// kTvWallAlarmVideoShelter.
const char* const kChannelTypeTexts[] = {"Dynamic Detect", "VideoLose", "VideoCover", "Intel Alarm"};
// The mapped tree's roots, in order.
constexpr int32_t kRootTypes[] = {kTvWallAlarmMotionDetect, kTvWallAlarmVideoLost, kTvWallAlarmVideoShelter,
                                  kTvWallAlarmIntelligent, kTvWallAlarmExternal};

// Fills a translated pattern: the first %s takes a, a later one takes b, and a % not followed by s
// is copied as it stands. The inserted text is not scanned again, so a title that itself contains
// "%s" comes out unchanged. "AlarmSrc:%s" with "Gate" gives "AlarmSrc:Gate".
std::string Format(const std::string& pattern, const std::string& a, const std::string& b = {})
{
    std::string out;
    size_t arg = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += arg++ == 0 ? a : b;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

// The services are kept by reference, so they must outlive this object just as the controls must;
// the mission callbacks are held by value.
CAlarmLinkMappings::CAlarmLinkMappings(Controls controls, const MatrixAlarmLinkServices& services, Missions missions,
                                       Translator translate)
    : monitorpages::Texts(std::move(translate)), c_(controls), services_(services), missions_(std::move(missions))
{
    current_.type = kTvWallAlarmVideoLost;
}

// Looks up the mapping behind a camera item; roots and source items have no entry and give null.
// The pointer refers into itemKeys_: it stays good while further mappings are added, but
// ForgetTree and LoadMappedTree end it.
const LinkKey* CAlarmLinkMappings::KeyOf(HTREEITEM item) const
{
    auto it = itemKeys_.find(item);
    return it == itemKeys_.end() ? nullptr : &it->second;
}

// Drops the three maps together, since each holds item handles of the emptied tree. Until
// BuildAlarmTypeRoots has run again, InsertSource finds no root and returns null, and OnAddToTree
// adds nothing.
void CAlarmLinkMappings::ForgetTree()
{
    itemKeys_.clear();
    sourceItems_.clear();
    typeRoots_.clear();
}

// Puts the four channel entries in the combo and selects the first. The number of entries is also
// a state the other methods read: exactly one entry means that the combo offers the external alarm
// of an alarm input.
void CAlarmLinkMappings::FillChannelAlarmTypes()
{
    c_.alarmTypeCombo.ResetContent();
    for (const char* text : kChannelTypeTexts)
        c_.alarmTypeCombo.AddString(Translate()(text));
    c_.alarmTypeCombo.SetCurSel(0);
}

// Moves the picker under the edit, keeping the picker's own size. Both rectangles are in screen
// coordinates, and the 5 pixels taken off left and bottom make the picker overlap the edit's lower
// edge slightly.
void CAlarmLinkMappings::PlacePicker(CEditEx& edit)
{
    RECT rect{};
    edit.GetWindowRect(&rect);
    RECT picker{};
    c_.picker.GetWindowRect(&picker);
    c_.picker.MoveWindow(rect.left - 5, rect.bottom - 5, picker.right - picker.left, picker.bottom - picker.top);
}

void CAlarmLinkMappings::HidePicker()
{
    if (c_.picker.GetSafeHwnd() != 0 && c_.picker.IsWindowVisible())
        c_.picker.ShowWindow(SW_HIDE);
}

// The picker is placed before it is told which tree to show; one picker serves both source edits,
// so each focus change moves it and switches its tree.
void CAlarmLinkMappings::OnAlarmSourceSetFocus()
{
    PlacePicker(c_.alarmSourceEdit);
    c_.picker.ShowAlarmSources();
}

void CAlarmLinkMappings::OnVideoSourceSetFocus()
{
    PlacePicker(c_.videoSourceEdit);
    c_.picker.ShowVideoSources();
}

// Closes the picker when the focus goes to an unrelated control of the editor. A null newWnd
// leaves it open.
void CAlarmLinkMappings::OnSourceKillFocus(CWnd* newWnd)
{
    // The picker stays open while the focus moves into it (its trees take the double-click) or
    // to the other source edit (which shows its own tree); another control of the editor closes it.
    if (newWnd == nullptr || newWnd == &c_.picker || newWnd->GetParent() == &c_.picker ||
        newWnd == &c_.alarmSourceEdit || newWnd == &c_.videoSourceEdit)
        return;
    HidePicker();
}

// Takes p in screen coordinates, as GetWindowRect gives them. Left and top edges belong to the
// window, right and bottom do not, so a point on the border of two adjoining windows falls in one
// of them. A window not yet created contains no point.
bool CAlarmLinkMappings::InWindow(const CWnd& wnd, POINT p) const
{
    if (wnd.GetSafeHwnd() == 0)
        return false;
    RECT r{};
    wnd.GetWindowRect(&r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Takes over an IPC device, a channel of a device or matrix, or an alarm input as the alarm
// source. Another kind of node, such as a folder of the tree, returns early, leaving the mapping
// as it was and the picker open.
void CAlarmLinkMappings::OnAlarmSourceChosen(IOrganizationView::Node node)
{
    const IOrganizationView* view = c_.picker.View();
    if (view == nullptr || node == nullptr)
        return;
    const int type = view->Type(node);
    if (type == IOrganizationView::kDevice && view->TypeText(node) == "IPC") {
        c_.alarmSourceEdit.SetWindowText(view->Title(node));
        CopyId(current_.source, view->Id(node));
    } else if (type == IOrganizationView::kChannel && view->DeviceOf(node) != nullptr &&
               (view->Type(view->DeviceOf(node)) == IOrganizationView::kDevice ||
                view->Type(view->DeviceOf(node)) == IOrganizationView::kMatrix)) {
        c_.alarmSourceEdit.SetWindowText(view->Title(node));
        CopyId(current_.source, view->Id(node));
        // A single entry means that an alarm input was chosen before; the channel types have to
        // come back. With the channel list already there, the user's selected type is kept.
        if (c_.alarmTypeCombo.GetCount() == 1)
            FillChannelAlarmTypes();
    } else if (type == IOrganizationView::kAlarmIn && view->DeviceOf(node) != nullptr) {
        c_.alarmSourceEdit.SetWindowText(view->Title(node));
        char id[64];
        // An alarm input gets a made-up id: its device's id, the letter A and its number, so input
        // 1 of "nvr-1" becomes "nvr-1A1". GetSourceName takes the id apart again, so the two must
        // change together.
        std::snprintf(id, sizeof id, "%sA%d", view->Id(view->DeviceOf(node)).c_str(), view->ChannelNumber(node));
        CopyId(current_.source, id);
        // An alarm input has just one alarm type. ReadAlarmType recognises it by the entry count
        // and not by the text, so this list must keep exactly one entry.
        if (c_.alarmTypeCombo.GetCount() != 1) {
            c_.alarmTypeCombo.ResetContent();
            c_.alarmTypeCombo.AddString(Translate()("OutAlarm"));
            c_.alarmTypeCombo.SetCurSel(0);
        }
    } else {
        return;
    }
    // Without the isPtzCamera service a source counts as not PTZ. The preset is then emptied as
    // well as disabled, so that a number left from an earlier choice does not get into the new
    // mapping.
    const bool ptz = services_.isPtzCamera && services_.isPtzCamera(current_.source);
    if (!ptz)
        c_.presetEdit.SetWindowText("");
    c_.presetEdit.EnableWindow(ptz ? TRUE : FALSE);
    // The focus is parked on the label and not on a source edit, because an edit receiving the
    // focus would open the picker again.
    c_.focusLabel.SetFocus();
    HidePicker();
}

// Accepts the same IPC devices and channels as the alarm source does, but no alarm inputs. It sets
// the camera half of the mapping and leaves the alarm type and the preset edit alone.
void CAlarmLinkMappings::OnVideoSourceChosen(IOrganizationView::Node node)
{
    const IOrganizationView* view = c_.picker.View();
    if (view == nullptr || node == nullptr)
        return;
    const int type = view->Type(node);
    const bool ipc = type == IOrganizationView::kDevice && view->TypeText(node) == "IPC";
    const bool channel = type == IOrganizationView::kChannel && view->DeviceOf(node) != nullptr &&
                         (view->Type(view->DeviceOf(node)) == IOrganizationView::kDevice ||
                          view->Type(view->DeviceOf(node)) == IOrganizationView::kMatrix);
    if (!ipc && !channel)
        return;
    c_.videoSourceEdit.SetWindowText(view->Title(node));
    CopyId(current_.camera, view->Id(node));
    c_.focusLabel.SetFocus();
    HidePicker();
}

// Derives the type from the combo: one entry means external, otherwise the selected index picks
// from kChannelTypes. With nothing selected (index -1) the mapping keeps the type it had. The
// limit 4 is the length of kChannelTypes and has to follow it.
void CAlarmLinkMappings::ReadAlarmType()
{
    const int count = c_.alarmTypeCombo.GetCount();
    if (count == 1) {
        current_.type = kTvWallAlarmExternal;
        return;
    }
    const int index = c_.alarmTypeCombo.GetCurSel();
    if (count > 1 && index >= 0 && index < 4)
        current_.type = kChannelTypes[index];
}

// Finds the title to show for an id. The sourceName service, when set, answers alone; otherwise
// the data store is asked twice for a title, and then the id is tried as an alarm input's. An id
// that nothing matches gives an empty string.
std::string CAlarmLinkMappings::GetSourceName(const std::string& id) const
{
    if (services_.sourceName)
        return services_.sourceName(id);
    CDataCenter* store = services_.dataStore ? services_.dataStore() : nullptr;
    if (store == nullptr || id.empty())
        return {};
    char title[512] = {};
    if (store->GetTitle(id.c_str(), true, title, sizeof title) == 0)
        return title;
    // The buffer is emptied before the second attempt, so that nothing the failed call may have
    // left there can be taken for a title.
    title[0] = '\0';
    if (store->GetTitle(id.c_str(), false, title, sizeof title) == 0)
        return title;
    // Splits an alarm input's id at the last A, because the device's id may contain that letter
    // too: "CAM-1A2" gives device "CAM-1" and input 2. An A in first place leaves no device id and
    // is refused.
    const size_t a = id.rfind('A');
    if (a == std::string::npos || a == 0)
        return {};
    const std::string device = id.substr(0, a);
    const int number = std::atoi(id.c_str() + a + 1);
    std::string name;
    // The node and its alarm are used only inside the callback. The title is copied into name
    // there, so nothing pointing into the organization tree is kept after it returns.
    store->WithResidentTree([&](RUDOrganization&) {
        auto info = std::make_unique<DEVICE_INFO>();
        if (store->GetDeviceInfoOf(device.c_str(), true, info.get()) != 0 || info->node == nullptr)
            return;
        if (RUDAlarm* alarm = info->node->GetAlarm(number))
            name = alarm->title.c_str();
    });
    return name;
}

// Empties the mapping and the edits that show it. The combo keeps its list and goes back to its
// first entry; OnAddToTree reads the type from the combo again for the next mapping.
void CAlarmLinkMappings::OnReset()
{
    current_ = LinkKey{};
    c_.alarmSourceEdit.SetWindowText("");
    c_.presetEdit.SetWindowText("");
    c_.videoSourceEdit.SetWindowText("");
    c_.alarmTypeCombo.SetCurSel(0);
}

// Adds a source item under its type's root and records it by type and id. The id is the key and
// the text is just shown, so two sources with the same title keep separate items, and one source
// can stand under several types.
HTREEITEM CAlarmLinkMappings::InsertSource(uint8_t type, const std::string& source, const std::string& text)
{
    auto root = typeRoots_.find(type);
    if (root == typeRoots_.end())
        return nullptr;
    const int image = TreeImages::Index(2, 0);
    HTREEITEM item = c_.mappedTree.InsertItem(Format(Translate()("AlarmSrc:%s"), text), image, image, root->second);
    sourceItems_[type][source] = item;
    return item;
}

// Checks the mapping, refuses a duplicate, adds the source item if it is missing and the camera
// item below it, then records the policy in the mission. The tree and the mission get the same
// source, camera and type.
void CAlarmLinkMappings::OnAddToTree()
{
    const std::string presetText = c_.presetEdit.GetWindowText();
    // 255 stands for no preset; LoadMappedTree shows that value as an empty text.
    uint8_t preset = 255;
    if (const std::string message = AlarmLinkEditorState::CheckMapping(
            current_.source[0] != '\0' && current_.camera[0] != '\0', presetText, &preset);
        !message.empty()) {
        Box(&c_.editor, message);
        return;
    }
    const std::string cameraText =
        Format(Translate()("VideoSrc:%s; prepoint:%s"), c_.videoSourceEdit.GetWindowText(), presetText);
    // The type has to be read before the search below, since both sourceItems_ and the comparison
    // of LinkKeys depend on it.
    ReadAlarmType();
    const auto type = static_cast<uint8_t>(current_.type);
    const std::string source = current_.source;
    auto sources = sourceItems_.find(type);
    HTREEITEM sourceItem = nullptr;
    if (sources != sourceItems_.end()) {
        auto it = sources->second.find(source);
        if (it != sources->second.end()) {
            sourceItem = it->second;
            for (HTREEITEM child = c_.mappedTree.GetChildItem(sourceItem); child != nullptr;
                 child = c_.mappedTree.GetNextSiblingItem(child)) {
                const LinkKey* key = KeyOf(child);
                // A LinkKey holds no preset, so equal keys are not yet a duplicate: the same
                // source, type and camera may be mapped again with another preset.
                if (key == nullptr || !(*key == current_))
                    continue;
                const std::string text = c_.mappedTree.GetItemText(child);
                // The preset is read back from the item's text, after the last colon, because the
                // camera's title may contain colons itself: "VideoSrc:Yard; prepoint:3" gives "3".
                // Translations of the pattern must therefore keep the preset last, behind a colon.
                const size_t colon = text.rfind(':');
                if ((colon == std::string::npos ? text : text.substr(colon + 1)) == presetText) {
                    Box(&c_.editor, "This mapping has benn existed!");
                    return;
                }
            }
        }
    }
    if (typeRoots_.count(type) == 0)
        return;
    // Further cameras of a source already in the tree go under its existing item; a new source
    // gets an item of its own.
    if (sourceItem == nullptr) {
        sourceItem = InsertSource(type, source, c_.alarmSourceEdit.GetWindowText());
        c_.mappedTree.Expand(typeRoots_[type], TVE_EXPAND);
    }
    const int image = TreeImages::Index(3, 0);
    HTREEITEM cameraItem = c_.mappedTree.InsertItem(cameraText, image, image, sourceItem);
    c_.mappedTree.Expand(sourceItem, TVE_EXPAND);
    itemKeys_[cameraItem] = current_;
    AlarmLinkCfg* mission = missions_.forMapping ? missions_.forMapping() : nullptr;
    if (mission == nullptr)
        return;
    AlarmLinkSource key;
    // Copies as many bytes as the destination holds, so the id fields of AlarmLinkSource must not
    // be larger than the 32 bytes of LinkKey's.
    std::memcpy(key.deviceId, current_.source, sizeof key.deviceId);
    std::memcpy(key.cameraId, current_.camera, sizeof key.cameraId);
    key.type = current_.type;
    mission->AddPolicy(key, preset);
    OnReset();
}

// Empties the tree and inserts one root for each type in kRootTypes, in that order. The old item
// handles end here, so the maps keyed by them have to be cleared as well; LoadMappedTree does this
// right after the call.
void CAlarmLinkMappings::BuildAlarmTypeRoots()
{
    c_.mappedTree.DeleteAllItems();
    typeRoots_.clear();
    const int image = TreeImages::Index(0, 0);
    for (int32_t type : kRootTypes)
        typeRoots_[static_cast<uint8_t>(type)] =
            c_.mappedTree.InsertItem(Translate()(AlarmTypeKey(type)), image, image);
}

// Rebuilds the tree from the open mission as type, source and camera items, with the same texts
// and keys that OnAddToTree produces. With no mission open the tree is left as it is.
void CAlarmLinkMappings::LoadMappedTree()
{
    AlarmLinkCfg* mission = missions_.open ? missions_.open() : nullptr;
    if (mission == nullptr)
        return;
    BuildAlarmTypeRoots();
    itemKeys_.clear();
    sourceItems_.clear();
    const int image = TreeImages::Index(3, 0);
    // The GetNext calls take no position, so each object keeps its own place in the walk. Nothing
    // called inside these loops may start another walk over the same mission, type or device.
    for (AlarmLinkCfgType* type = mission->GetFirstType(); type != nullptr; type = mission->GetNextType()) {
        // A type without a root has no place in the tree, so its devices are skipped.
        if (typeRoots_.count(type->type) == 0)
            continue;
        for (AlarmLinkCfgDevice* device = type->GetFirstDevice(); device != nullptr; device = type->GetNextDevice()) {
            HTREEITEM sourceItem = InsertSource(type->type, device->GetId(), GetSourceName(device->GetId()));
            for (AlarmLinkCfgPolicy* policy = device->GetFirstPolicy(); policy != nullptr;
                 policy = device->GetNextPolicy()) {
                const std::string preset = policy->prePoint == 255 ? std::string() : std::to_string(policy->prePoint);
                HTREEITEM item = c_.mappedTree.InsertItem(
                    Format(Translate()("VideoSrc:%s; prepoint:%s"), GetSourceName(policy->cameraId), preset), image,
                    image, sourceItem);
                // The key starts zeroed because comparison covers all 32 bytes of each id,
                // including those behind the end of the text.
                LinkKey key;
                CopyId(key.source, device->GetId());
                CopyId(key.camera, policy->cameraId);
                key.type = type->type;
                itemKeys_[item] = key;
            }
        }
    }
}
