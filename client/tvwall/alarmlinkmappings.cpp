// The alarm-link editor's mappings: the alarm and video sources chosen through the device picker,
// the alarm type, and the mapped tree they are added to.
#include "client/tvwall/alarmlinkmappings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/monitor/monitorpageservices.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

using matrixalarmlink::AlarmTypeKey;
using matrixalarmlink::CopyId;

namespace {

// The alarm-type combo's entries for a channel, by index: their codes.
constexpr int32_t kChannelTypes[] = {kTvWallAlarmMotionDetect, kTvWallAlarmVideoLost, kTvWallAlarmVideoShelter,
                                     kTvWallAlarmIntelligent};
const char* const kChannelTypeTexts[] = {"Dynamic Detect", "VideoLose", "VideoCover", "Intel Alarm"};
// The mapped tree's roots, in order.
constexpr int32_t kRootTypes[] = {kTvWallAlarmMotionDetect, kTvWallAlarmVideoLost, kTvWallAlarmVideoShelter,
                                  kTvWallAlarmIntelligent, kTvWallAlarmExternal};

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

void CAlarmLinkMappings::FillChannelAlarmTypes()
{
    dlg_.alarmTypeCombo_.ResetContent();
    for (const char* text : kChannelTypeTexts)
        dlg_.alarmTypeCombo_.AddString(Translate()(text));
    dlg_.alarmTypeCombo_.SetCurSel(0);
}

void CAlarmLinkMappings::PlacePicker(CEditEx& edit)
{
    RECT rect{};
    edit.GetWindowRect(&rect);
    RECT picker{};
    dlg_.picker_.GetWindowRect(&picker);
    dlg_.picker_.MoveWindow(rect.left - 5, rect.bottom - 5, picker.right - picker.left, picker.bottom - picker.top);
}

void CAlarmLinkMappings::HidePicker()
{
    if (dlg_.picker_.GetSafeHwnd() != 0 && dlg_.picker_.IsWindowVisible())
        dlg_.picker_.ShowWindow(SW_HIDE);
}

void CAlarmLinkMappings::OnAlarmSourceSetFocus()
{
    PlacePicker(dlg_.alarmSourceEdit_);
    dlg_.picker_.ShowAlarmSources();
}

void CAlarmLinkMappings::OnVideoSourceSetFocus()
{
    PlacePicker(dlg_.videoSourceEdit_);
    dlg_.picker_.ShowVideoSources();
}

void CAlarmLinkMappings::OnSourceKillFocus(CWnd* newWnd)
{
    // The picker stays open while the focus moves into it (its trees take the double-click) or
    // to the other source edit (which shows its own tree); another control of the editor closes it.
    if (newWnd == nullptr || newWnd == &dlg_.picker_ || newWnd->GetParent() == &dlg_.picker_ ||
        newWnd == &dlg_.alarmSourceEdit_ || newWnd == &dlg_.videoSourceEdit_)
        return;
    HidePicker();
}

bool CAlarmLinkMappings::InWindow(const CWnd& wnd, POINT p) const
{
    if (wnd.GetSafeHwnd() == 0)
        return false;
    RECT r{};
    wnd.GetWindowRect(&r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void CAlarmLinkMappings::OnAlarmSourceChosen(IOrganizationView::Node node)
{
    const IOrganizationView* view = dlg_.picker_.View();
    if (view == nullptr || node == nullptr)
        return;
    const int type = view->Type(node);
    if (type == IOrganizationView::kDevice && view->TypeText(node) == "IPC") {
        dlg_.alarmSourceEdit_.SetWindowText(view->Title(node));
        CopyId(dlg_.current_.source, view->Id(node));
    } else if (type == IOrganizationView::kChannel && view->DeviceOf(node) != nullptr &&
               (view->Type(view->DeviceOf(node)) == IOrganizationView::kDevice ||
                view->Type(view->DeviceOf(node)) == IOrganizationView::kMatrix)) {
        dlg_.alarmSourceEdit_.SetWindowText(view->Title(node));
        CopyId(dlg_.current_.source, view->Id(node));
        if (dlg_.alarmTypeCombo_.GetCount() == 1)
            FillChannelAlarmTypes();
    } else if (type == IOrganizationView::kAlarmIn && view->DeviceOf(node) != nullptr) {
        dlg_.alarmSourceEdit_.SetWindowText(view->Title(node));
        char id[64];
        std::snprintf(id, sizeof id, "%sA%d", view->Id(view->DeviceOf(node)).c_str(), view->ChannelNumber(node));
        CopyId(dlg_.current_.source, id);
        if (dlg_.alarmTypeCombo_.GetCount() != 1) {
            dlg_.alarmTypeCombo_.ResetContent();
            dlg_.alarmTypeCombo_.AddString(Translate()("OutAlarm"));
            dlg_.alarmTypeCombo_.SetCurSel(0);
        }
    } else {
        return;
    }
    const bool ptz = dlg_.services_.isPtzCamera && dlg_.services_.isPtzCamera(dlg_.current_.source);
    if (!ptz)
        dlg_.presetEdit_.SetWindowText("");
    dlg_.presetEdit_.EnableWindow(ptz ? TRUE : FALSE);
    dlg_.focusLabel_.SetFocus();
    HidePicker();
}

void CAlarmLinkMappings::OnVideoSourceChosen(IOrganizationView::Node node)
{
    const IOrganizationView* view = dlg_.picker_.View();
    if (view == nullptr || node == nullptr)
        return;
    const int type = view->Type(node);
    const bool ipc = type == IOrganizationView::kDevice && view->TypeText(node) == "IPC";
    const bool channel = type == IOrganizationView::kChannel && view->DeviceOf(node) != nullptr &&
                         (view->Type(view->DeviceOf(node)) == IOrganizationView::kDevice ||
                          view->Type(view->DeviceOf(node)) == IOrganizationView::kMatrix);
    if (!ipc && !channel)
        return;
    dlg_.videoSourceEdit_.SetWindowText(view->Title(node));
    CopyId(dlg_.current_.camera, view->Id(node));
    dlg_.focusLabel_.SetFocus();
    HidePicker();
}

void CAlarmLinkMappings::ReadAlarmType()
{
    const int count = dlg_.alarmTypeCombo_.GetCount();
    if (count == 1) {
        dlg_.current_.type = kTvWallAlarmExternal;
        return;
    }
    const int index = dlg_.alarmTypeCombo_.GetCurSel();
    if (count > 1 && index >= 0 && index < 4)
        dlg_.current_.type = kChannelTypes[index];
}

std::string CAlarmLinkMappings::GetSourceName(const std::string& id) const
{
    if (dlg_.services_.sourceName)
        return dlg_.services_.sourceName(id);
    CDataCenter* store = dlg_.services_.dataStore ? dlg_.services_.dataStore() : nullptr;
    if (store == nullptr || id.empty())
        return {};
    char title[512] = {};
    if (store->GetTitle(id.c_str(), true, title, sizeof title) == 0)
        return title;
    title[0] = '\0';
    if (store->GetTitle(id.c_str(), false, title, sizeof title) == 0)
        return title;
    const size_t a = id.rfind('A');
    if (a == std::string::npos || a == 0)
        return {};
    const std::string device = id.substr(0, a);
    const int number = std::atoi(id.c_str() + a + 1);
    std::string name;
    store->WithResidentTree([&](RUDOrganization&) {
        auto info = std::make_unique<DEVICE_INFO>();
        if (store->GetDeviceInfoOf(device.c_str(), true, info.get()) != 0 || info->node == nullptr)
            return;
        if (RUDAlarm* alarm = info->node->GetAlarm(number))
            name = alarm->title.c_str();
    });
    return name;
}

void CAlarmLinkMappings::OnReset()
{
    dlg_.current_ = LinkKey{};
    dlg_.alarmSourceEdit_.SetWindowText("");
    dlg_.presetEdit_.SetWindowText("");
    dlg_.videoSourceEdit_.SetWindowText("");
    dlg_.alarmTypeCombo_.SetCurSel(0);
}

HTREEITEM CAlarmLinkMappings::InsertSource(uint8_t type, const std::string& source, const std::string& text)
{
    auto root = dlg_.typeRoots_.find(type);
    if (root == dlg_.typeRoots_.end())
        return nullptr;
    const int image = TreeImages::Index(2, 0);
    HTREEITEM item = dlg_.mappedTree_.InsertItem(Format(Translate()("AlarmSrc:%s"), text), image, image, root->second);
    dlg_.sourceItems_[type][source] = item;
    return item;
}

void CAlarmLinkMappings::OnAddToTree()
{
    const std::string presetText = dlg_.presetEdit_.GetWindowText();
    uint8_t preset = 255;
    if (const std::string message = AlarmLinkEditorState::CheckMapping(
            dlg_.current_.source[0] != '\0' && dlg_.current_.camera[0] != '\0', presetText, &preset);
        !message.empty()) {
        Box(&dlg_, message);
        return;
    }
    const std::string cameraText =
        Format(Translate()("VideoSrc:%s; prepoint:%s"), dlg_.videoSourceEdit_.GetWindowText(), presetText);
    ReadAlarmType();
    const auto type = static_cast<uint8_t>(dlg_.current_.type);
    const std::string source = dlg_.current_.source;
    auto sources = dlg_.sourceItems_.find(type);
    HTREEITEM sourceItem = nullptr;
    if (sources != dlg_.sourceItems_.end()) {
        auto it = sources->second.find(source);
        if (it != sources->second.end()) {
            sourceItem = it->second;
            for (HTREEITEM child = dlg_.mappedTree_.GetChildItem(sourceItem); child != nullptr;
                 child = dlg_.mappedTree_.GetNextSiblingItem(child)) {
                const LinkKey* key = dlg_.KeyOf(child);
                if (key == nullptr || !(*key == dlg_.current_))
                    continue;
                const std::string text = dlg_.mappedTree_.GetItemText(child);
                const size_t colon = text.rfind(':');
                if ((colon == std::string::npos ? text : text.substr(colon + 1)) == presetText) {
                    Box(&dlg_, "This mapping has benn existed!");
                    return;
                }
            }
        }
    }
    if (dlg_.typeRoots_.count(type) == 0)
        return;
    if (sourceItem == nullptr) {
        sourceItem = InsertSource(type, source, dlg_.alarmSourceEdit_.GetWindowText());
        dlg_.mappedTree_.Expand(dlg_.typeRoots_[type], TVE_EXPAND);
    }
    const int image = TreeImages::Index(3, 0);
    HTREEITEM cameraItem = dlg_.mappedTree_.InsertItem(cameraText, image, image, sourceItem);
    dlg_.mappedTree_.Expand(sourceItem, TVE_EXPAND);
    dlg_.itemKeys_[cameraItem] = dlg_.current_;
    XMLAlarmLinkTvWallParser* document = dlg_.Document();
    if (document == nullptr)
        return;
    if (dlg_.missionId_ == -1)
        dlg_.missionId_ = ++document->idCreator;
    AlarmLinkCfg* mission = document->FindCfg(dlg_.missionId_);
    if (mission == nullptr)
        mission = document->AddCfg(dlg_.missionId_);
    AlarmLinkSource key;
    std::memcpy(key.deviceId, dlg_.current_.source, sizeof key.deviceId);
    std::memcpy(key.cameraId, dlg_.current_.camera, sizeof key.cameraId);
    key.type = dlg_.current_.type;
    mission->AddPolicy(key, preset);
    OnReset();
}

void CAlarmLinkMappings::BuildAlarmTypeRoots()
{
    dlg_.mappedTree_.DeleteAllItems();
    dlg_.typeRoots_.clear();
    const int image = TreeImages::Index(0, 0);
    for (int32_t type : kRootTypes)
        dlg_.typeRoots_[static_cast<uint8_t>(type)] =
            dlg_.mappedTree_.InsertItem(Translate()(AlarmTypeKey(type)), image, image);
}

void CAlarmLinkMappings::LoadMappedTree()
{
    AlarmLinkCfg* mission = dlg_.Mission();
    if (mission == nullptr)
        return;
    BuildAlarmTypeRoots();
    dlg_.itemKeys_.clear();
    dlg_.sourceItems_.clear();
    const int image = TreeImages::Index(3, 0);
    for (AlarmLinkCfgType* type = mission->GetFirstType(); type != nullptr; type = mission->GetNextType()) {
        if (dlg_.typeRoots_.count(type->type) == 0)
            continue;
        for (AlarmLinkCfgDevice* device = type->GetFirstDevice(); device != nullptr; device = type->GetNextDevice()) {
            HTREEITEM sourceItem = InsertSource(type->type, device->GetId(), GetSourceName(device->GetId()));
            for (AlarmLinkCfgPolicy* policy = device->GetFirstPolicy(); policy != nullptr;
                 policy = device->GetNextPolicy()) {
                const std::string preset = policy->prePoint == 255 ? std::string() : std::to_string(policy->prePoint);
                HTREEITEM item = dlg_.mappedTree_.InsertItem(
                    Format(Translate()("VideoSrc:%s; prepoint:%s"), GetSourceName(policy->cameraId), preset), image,
                    image, sourceItem);
                LinkKey key;
                CopyId(key.source, device->GetId());
                CopyId(key.camera, policy->cameraId);
                key.type = type->type;
                dlg_.itemKeys_[item] = key;
            }
        }
    }
}
