/*
 * Turns the dialog's controls and tree selections into changes of the entry's policies, and keeps
 * the linked tree in step. Linking gathers the selected camera, its live right, the settings and
 * the used windows, lets alarmlinkrules decide, and on an empty message adds the policy and its
 * row. Unlinking takes both away again. The used windows are read from the entry whenever they are
 * needed, so there is no second list to keep up to date. With no entry, linking and unlinking do
 * nothing.
 */
#include "client/alarmcfg/alarmlinkvideodlg.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "client/talk/talkskin.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/dialogitems.h"

using alarmcfg::Warn;

CAlarmLinkVideoDlg::CAlarmLinkVideoDlg(AlarmPageServices services)
    : CAlarmLinkDlgBase(IDD_ALARM_LINK_VIDEO, IDC_LINK_VIDEO_SOURCE, std::move(services))
{
    // Tells the code shared through the base class which of this dialog's controls hold the stay
    // time and the group. Settings() reads the stay edit through the same id.
    stayId_ = IDC_LINK_VIDEO_STAY;
    groupId_ = IDC_LINK_VIDEO_GROUP;
    RegisterTemplate();
}

void CAlarmLinkVideoDlg::RegisterTemplate()
{
    // The source tree and group ids must match those given in the constructor. ES_NUMBER keeps
    // typing in the two edits to digits, which the number checks in alarmlinkrules count on.
    RegisterLinkTemplate(
        IDD_ALARM_LINK_VIDEO, IDC_LINK_VIDEO_SOURCE,
        {"VideoChannel List", "LinkageVideo", "Existed Video", IDC_LINK_VIDEO_GROUP, 104, 150},
        {
            {"Static", "Window", 0xFFFF, 180, 48, 54, 10, dlgitem::kChild},
            {"ComboBox", "", IDC_LINK_VIDEO_WINDOW, 236, 46, 40, 120, dlgitem::kCombo},
            {"Static", "PresetPoint", 0xFFFF, 180, 72, 54, 10, dlgitem::kChild},
            {"Edit", "", IDC_LINK_VIDEO_PRESET, 236, 70, 40, 12, dlgitem::kTabStop | WS_BORDER | ES_NUMBER},
            {"Static", "StayTime(s)", 0xFFFF, 180, 96, 54, 10, dlgitem::kChild},
            {"Edit", "", IDC_LINK_VIDEO_STAY, 236, 94, 40, 12, dlgitem::kTabStop | WS_BORDER | ES_NUMBER},
        });
}

void CAlarmLinkVideoDlg::DoDataExchange(CDataExchange* dx)
{
    CAlarmLinkDlgBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_LINK_VIDEO_WINDOW, windowBox_);
}

int CAlarmLinkVideoDlg::MaxWindows() const
{
    return services_.MaxWindows();
}

void CAlarmLinkVideoDlg::FillSettings()
{
    qel::talk::SkinCombo(windowBox_, nullptr);
    // Emptied first, so that filling again doesn't double the items. The order matters: "auto"
    // must be item 0 and the label n item n, because the rules read item n as window n - 1.
    windowBox_.ResetContent();
    windowBox_.AddString(services_.translate("auto"));
    for (int i = 1; i <= MaxWindows(); ++i)
        windowBox_.AddString(std::to_string(i));
    windowBox_.SetCurSel(0);
    SetPresetText("");
}

void CAlarmLinkVideoDlg::SetPresetText(const std::string& text)
{
    alarmcfg::SetControlText(this, IDC_LINK_VIDEO_PRESET, text);
}

std::string CAlarmLinkVideoDlg::DetailText(const AlarmLinkPolicy& policy) const
{
    char text[256];
    // 255 stands for no preset, so the label is shown without a number. Windows are stored from 0
    // and shown from 1: window 2, preset 7 and stay 30 give "Wnd:3 PresetPoint:7 Staytime:30"
    // before translation.
    if (policy.preset == 255)
        std::snprintf(text, sizeof(text), "%s:%d %s: %s:%d", services_.translate("Wnd").c_str(), policy.window + 1,
                      services_.translate("PresetPoint").c_str(), services_.translate("Staytime").c_str(), policy.stay);
    else
        std::snprintf(text, sizeof(text), "%s:%d %s:%d %s:%d", services_.translate("Wnd").c_str(), policy.window + 1,
                      services_.translate("PresetPoint").c_str(), policy.preset,
                      services_.translate("Staytime").c_str(), policy.stay);
    return text;
}

void CAlarmLinkVideoDlg::AddPolicyItem(const AlarmLinkPolicy& policy)
{
    std::string deviceTitle, channelTitle;
    // A policy whose camera isn't visible gets no row but stays in the entry, so UsedWindows still
    // counts its window as taken.
    if (!alarmcfg::CameraVisible(services_.store, policy.cameraId, &deviceTitle, &channelTitle))
        return;
    // An empty channel title alone doesn't settle it: the id must also be found among the devices,
    // otherwise it is looked up as a channel.
    const bool isDevice = channelTitle.empty() && FindNode(IOrganizationView::kDevice, policy.cameraId) != nullptr;
    const OrgNode* node =
        FindNode(isDevice ? IOrganizationView::kDevice : IOrganizationView::kChannel, policy.cameraId);
    const std::string text = isDevice ? deviceTitle : deviceTitle + "-" + channelTitle;
    AddLinkedItem(node, text, DetailText(policy));
}

void CAlarmLinkVideoDlg::AddLinkedItems()
{
    if (entry_ == nullptr)
        return;
    AlarmLinkPolicy policy;
    // A result of 0 means a policy was filled in; any other result ends the walk, including at
    // once for an entry without policies.
    for (int r = entry_->GetFirstPolicy(&policy); r == 0; r = entry_->GetNextPolicy(&policy))
        AddPolicyItem(policy);
}

std::vector<int> CAlarmLinkVideoDlg::UsedWindows() const
{
    std::vector<int> windows;
    if (entry_ == nullptr)
        return windows;
    AlarmLinkPolicy policy;
    for (int r = entry_->GetFirstPolicy(&policy); r == 0; r = entry_->GetNextPolicy(&policy))
        windows.push_back(policy.window);
    return windows;
}

alarmlinkrules::VideoSettings CAlarmLinkVideoDlg::Settings() const
{
    // The order must follow the fields of VideoSettings: stay, preset, window selection, used
    // windows.
    return {ItemText(stayId_), ItemText(IDC_LINK_VIDEO_PRESET), windowBox_.GetCurSel(), UsedWindows()};
}

int CAlarmLinkVideoDlg::CheckInput()
{
    const alarmlinkrules::VideoValues values = alarmlinkrules::CheckVideoSettings(Settings());
    if (!values.message.empty()) {
        Warn(this, services_.translate, values.message);
        return -1;
    }
    // Reached only when all the settings pass, so a refused input leaves the earlier stay_ and
    // preset_ as they were.
    stay_ = values.stay;
    preset_ = values.preset;
    return 0;
}

bool CAlarmLinkVideoDlg::LiveGranted(const std::string& cameraId) const
{
    auto device = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    RUD_RIGHTS rights{};
    RUDRightSlot slot{};
    // Each step needs the one before it: the camera id gives the device and channel number, the
    // device gives its rights, and the rights give the live view slot. Any failure means not
    // granted. The number is checked against 0 before the unsigned cast and against listSize
    // before it indexes the list.
    return services_.store != nullptr &&
           services_.store->ResolveDeviceOrChannel(cameraId.c_str(), device.get(), &number) == 0 &&
           services_.store->GetDeviceRights(device->deviceId, &rights) == 0 &&
           FindRightSlot(&rights, RIGHT_LIVE_VIEW, &slot) && slot.flag != nullptr && *slot.flag != 0 &&
           slot.list != nullptr && number >= 0 && static_cast<uint32_t>(number) < slot.listSize &&
           slot.list[number] != 0;
}

void CAlarmLinkVideoDlg::OnLink()
{
    if (entry_ == nullptr)
        return;
    alarmlinkrules::VideoLink link;
    std::string cameraId;
    link.target = SelectedTarget(&cameraId);
    const bool camera =
        link.target == alarmlinkrules::Target::IpcDevice || link.target == alarmlinkrules::Target::Channel;
    // The right and the existing policy are looked up only for a camera. For other targets both
    // stay false, and the decision refuses the target before it reads either.
    link.liveRight = camera && LiveGranted(cameraId);
    link.settings = Settings();
    link.linked = camera && entry_->HasPolicy(cameraId.c_str());
    link.maxWindows = MaxWindows();
    const alarmlinkrules::VideoLinkDecision decision = alarmlinkrules::DecideVideoLink(link);
    if (!decision.message.empty()) {
        Warn(this, services_.translate, decision.message);
        return;
    }
    stay_ = decision.stay;
    preset_ = decision.preset;
    AlarmLinkPolicy policy;
    std::snprintf(policy.cameraId, sizeof(policy.cameraId), "%s", cameraId.c_str());
    // The checks make these casts lossless: the preset is 1 to 128 or 255, the window at most 254,
    // and the stay at most 43200, below the 65535 of 16 bits.
    policy.preset = static_cast<uint8_t>(preset_);
    policy.window = static_cast<uint8_t>(decision.window);
    policy.stay = static_cast<uint16_t>(stay_);
    entry_->AddPolicy(policy);
    // Adds just the new row, built from the same policy that was stored, so the tree needn't be
    // filled again.
    AddPolicyItem(policy);
}

void CAlarmLinkVideoDlg::OnUnlink()
{
    if (entry_ == nullptr)
        return;
    HTREEITEM item = linkedTree_.GetSelectedItem();
    const OrgNode* node = NodeOf(item, linkedTree_);
    // A detail line has no node, so only a link's root item passes. This test also guards the use
    // of node->id below.
    if (const std::string message = alarmlinkrules::CheckUnlink(node != nullptr, true); !message.empty()) {
        Warn(this, services_.translate, message);
        return;
    }
    entry_->DeletePolicy(node->id.data());
    linkedTree_.DeleteItem(item);
}
