#include "client/tvwall/matrixalarmlinktasksetdlg.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/initlanguage.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "ui/toolkit/columnfit.h"

using matrixalarmlink::AlarmTypeKey;
using monitorpages::Box;
using monitorpages::Tr;

namespace {

constexpr UINT IDC_ALE_FRAME_MAPPED = 1099;
constexpr UINT IDC_ALE_FRAME_CONFIG = 1100;
constexpr UINT IDC_ALE_FRAME_LINKS = 1101;
constexpr UINT IDC_ALE_FRAME_NEW = 1102;
constexpr int kNameChars = 63;
constexpr int kMaxShownCount = 6;
// The alarm-type combo's entries for a channel, by index: their codes.
constexpr int32_t kChannelTypes[] = {kTvWallAlarmMotionDetect, kTvWallAlarmVideoLost, kTvWallAlarmVideoShelter,
                                     kTvWallAlarmIntelligent};
const char* const kChannelTypeTexts[] = {"Dynamic Detect", "VideoLose", "VideoCover", "Intel Alarm"};
// The mapped tree's roots, in order.
constexpr int32_t kRootTypes[] = {kTvWallAlarmMotionDetect, kTvWallAlarmVideoLost, kTvWallAlarmVideoShelter,
                                  kTvWallAlarmIntelligent, kTvWallAlarmExternal};

void CopyId(char (&field)[32], const std::string& id)
{
    std::memset(field, 0, sizeof field);
    std::strncpy(field, id.c_str(), sizeof field - 1);
}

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

CMatrixAlarmLinkTaskSetDlg::CMatrixAlarmLinkTaskSetDlg(const MatrixAlarmLinkServices& services,
                                                       CMatrixAlarmLinkTaskPage* owner)
    : CPopDlgFrame(Tr("AlarmLinkTaskSet"), IDD_MATRIX_ALARMLINK_EDITOR, nullptr, kFrameCloseButton, false),
      services_(services),
      owner_(owner),
      picker_(services, this),
      grid_(this, 0)
{
    current_.type = kTvWallAlarmVideoLost;
    RegisterTemplate();
}

CMatrixAlarmLinkTaskSetDlg::~CMatrixAlarmLinkTaskSetDlg()
{
    if (picker_.GetSafeHwnd() != 0)
        picker_.DestroyWindow();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMatrixAlarmLinkTaskSetDlg::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MATRIX_ALARMLINK_EDITOR) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MATRIX_ALARMLINK_EDITOR;
    t.cx = 680;
    t.cy = 480;
    t.style = WS_POPUP | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    const DWORD combo = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
    t.items = {
        {"Button", "新建联动上墙", IDC_ALE_FRAME_NEW, 6, 20, 668, 30, group},
        {"Static", "AlarmLinkName", 0xFFFF, 14, 34, 66, 10, label},
        {"Edit", "", IDC_ALE_NAME, 82, 32, 140, 13, edit},
        {"Static", "TVWall Name", 0xFFFF, 240, 34, 56, 10, label},
        {"ComboBox", "", IDC_ALE_TV_WALL, 298, 32, 150, 120, combo},
        {"Button", "AlarmLinkConfig", IDC_ALE_FRAME_CONFIG, 6, 54, 200, 130, group},
        {"Static", "AlarmSrc", IDC_ALE_FOCUS_LABEL, 14, 70, 56, 10, label | SS_NOTIFY},
        {"Edit", "", IDC_ALE_ALARM_SOURCE, 72, 68, 126, 13, edit | ES_READONLY},
        {"Static", "Alarm Type", 0xFFFF, 14, 88, 56, 10, label},
        {"ComboBox", "", IDC_ALE_ALARM_TYPE, 72, 86, 126, 100, combo},
        {"Static", "VideoSrc", 0xFFFF, 14, 106, 56, 10, label},
        {"Edit", "", IDC_ALE_VIDEO_SOURCE, 72, 104, 126, 13, edit | ES_READONLY},
        {"Static", "PresetPoint", 0xFFFF, 14, 124, 56, 10, label},
        {"Edit", "", IDC_ALE_PRESET, 72, 122, 126, 13, edit | ES_NUMBER},
        {"Button", "Add to Tree", IDC_ALE_ADD_TO_TREE, 72, 150, 60, 14, button},
        {"Button", "Reset", IDC_ALE_RESET, 138, 150, 60, 14, button},
        {"Button", "Mapped Tree", IDC_ALE_FRAME_MAPPED, 6, 188, 200, 284, group},
        {"SysTreeView32", "", IDC_ALE_MAPPED_TREE, 12, 200, 188, 266,
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT},
        {"Static", "", IDC_ALE_GRID_PLACE, 212, 56, 462, 290, WS_CHILD | WS_VISIBLE},
        {"Button", "Include subItem", IDC_ALE_FRAME_LINKS, 212, 350, 462, 100, group},
        {"SysListView32", "", IDC_ALE_LINKS, 218, 362, 450, 82,
         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {"Button", "Delete", IDC_ALE_DELETE_LINK, 498, 456, 54, 14, button},
        {"Button", "Save", IDC_ALE_SAVE, 558, 456, 54, 14, button},
        {"Button", "Cancel", IDC_ALE_CANCEL, 618, 456, 54, 14, button},
    };
    // Laid out on 680 x 480 and drawn fifteen sixteenths as tall below the caption, so that the
    // whole editor, its Delete, Save and Cancel buttons included, fits its 1024 x 739 window.
    constexpr int kTop = 20;
    for (DialogItemTemplate& item : t.items) {
        if (item.y > kTop)
            item.y = kTop + (item.y - kTop) * 15 / 16;
        item.cy = item.cy * 15 / 16;
    }
    t.cy = kTop + (t.cy - kTop) * 15 / 16;
    RegisterDialogTemplate(t);
}

void CMatrixAlarmLinkTaskSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_ALE_ALARM_SOURCE, alarmSourceEdit_);
    DDX_Control(dx, IDC_ALE_VIDEO_SOURCE, videoSourceEdit_);
    DDX_Control(dx, IDC_ALE_PRESET, presetEdit_);
    DDX_Control(dx, IDC_ALE_NAME, nameEdit_);
    DDX_Control(dx, IDC_ALE_ALARM_TYPE, alarmTypeCombo_);
    DDX_Control(dx, IDC_ALE_TV_WALL, tvWallCombo_);
    DDX_Control(dx, IDC_ALE_MAPPED_TREE, mappedTree_);
    DDX_Control(dx, IDC_ALE_LINKS, linkList_);
    DDX_Control(dx, IDC_ALE_FRAME_MAPPED, mappedFrame_);
    DDX_Control(dx, IDC_ALE_FRAME_CONFIG, configFrame_);
    DDX_Control(dx, IDC_ALE_FRAME_LINKS, linksFrame_);
    DDX_Control(dx, IDC_ALE_FRAME_NEW, newFrame_);
    DDX_Control(dx, IDC_ALE_ADD_TO_TREE, addButton_);
    DDX_Control(dx, IDC_ALE_RESET, resetButton_);
    DDX_Control(dx, IDC_ALE_DELETE_LINK, deleteButton_);
    DDX_Control(dx, IDC_ALE_SAVE, saveButton_);
    DDX_Control(dx, IDC_ALE_CANCEL, cancelButton_);
    DDX_Control(dx, IDC_ALE_FOCUS_LABEL, focusLabel_);
}

BOOL CMatrixAlarmLinkTaskSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    nameEdit_.SetLimitText(kNameChars);
    FillChannelAlarmTypes();
    for (CXGroupBox* frame : {&mappedFrame_, &configFrame_, &linksFrame_, &newFrame_})
        frame->SetFont("MS Shell Dlg", 8);
    for (CWinXPButtonST* b : {&addButton_, &resetButton_, &deleteButton_, &saveButton_, &cancelButton_})
        b->SetSkinColors();
    linkList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    int column = 0;
    for (const auto& [head, width] : std::vector<std::pair<const char*, int>>{{"SerialNum", 40},
                                                                              {"Window", 60},
                                                                              {"AlarmSrcID", 110},
                                                                              {"LinkCameraID", 110},
                                                                              {"StayTime(s)", 80},
                                                                              {"Preset", 65},
                                                                              {"StreamType", 100},
                                                                              {"AlarmType", 100}})
        linkList_.InsertColumn(column++, Tr(head), LVCFMT_CENTER,
                               qel::toolkit::ColumnWidthForHead(linkList_, Tr(head), width));
    alarmSourceEdit_.onSetFocus = [this] { OnAlarmSourceSetFocus(); };
    videoSourceEdit_.onSetFocus = [this] { OnVideoSourceSetFocus(); };
    alarmSourceEdit_.onKillFocus = [this](CWnd* next) { OnSourceKillFocus(next); };
    videoSourceEdit_.onKillFocus = [this](CWnd* next) { OnSourceKillFocus(next); };
    stayEdit_.Create(WS_CHILD | WS_BORDER | ES_CENTER | ES_NUMBER, RECT{0, 0, 60, 18}, this, IDC_ALE_STAY_EDIT);
    streamCombo_.Create(WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{0, 0, 100, 70}, this, IDC_ALE_STREAM_COMBO);
    streamCombo_.AddString(Tr("Major"));
    streamCombo_.AddString(Tr("Accessory"));
    stayEdit_.onKillFocus = [this](CWnd*) { OnStayEditKillFocus(); };
    streamCombo_.onKillFocus = [this](CWnd*) { OnStreamComboKillFocus(); };
    mappedTree_.m_sink = this;
    mappedTree_.m_dragEnabled = 1;
    mappedTree_.m_dragKind = 4;
    BuildAlarmTypeRoots();
    RECT place{};
    if (CWnd* placeholder = GetDlgItem(IDC_ALE_GRID_PLACE)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
    }
    grid_.SetDataStore(services_.dataStore ? services_.dataStore() : nullptr);
    if (grid_.Create(this)) {
        grid_.MoveWindow(place.left + 3, place.top + 3, place.right - place.left - 6, place.bottom - place.top - 6);
        grid_.ShowWindow(SW_SHOW);
    }
    for (const AlarmLinkWall& wall : Walls())
        if (wall.rightValue != 0)
            tvWallCombo_.AddString(wall.name);
    if (tvWallCombo_.GetCount() > 0)
        tvWallCombo_.SetCurSel(0);
    MoveWindow(0, 0, 1024, 739);
    picker_.Create(IDD_MATRIX_ALARMLINK_PICKER, this);
    picker_.ShowWindow(SW_HIDE);
    return TRUE;
}

XMLAlarmLinkTvWallParser* CMatrixAlarmLinkTaskSetDlg::Document() const
{
    return services_.document ? services_.document() : nullptr;
}

AlarmLinkCfg* CMatrixAlarmLinkTaskSetDlg::Mission() const
{
    XMLAlarmLinkTvWallParser* document = Document();
    return document != nullptr && missionId_ != -1 ? document->FindCfg(missionId_) : nullptr;
}

std::vector<AlarmLinkWall> CMatrixAlarmLinkTaskSetDlg::Walls() const
{
    return services_.tvWalls ? services_.tvWalls() : std::vector<AlarmLinkWall>();
}

const LinkKey* CMatrixAlarmLinkTaskSetDlg::KeyOf(HTREEITEM item) const
{
    auto it = itemKeys_.find(item);
    return it == itemKeys_.end() ? nullptr : &it->second;
}

void CMatrixAlarmLinkTaskSetDlg::FillChannelAlarmTypes()
{
    alarmTypeCombo_.ResetContent();
    for (const char* text : kChannelTypeTexts)
        alarmTypeCombo_.AddString(Tr(text));
    alarmTypeCombo_.SetCurSel(0);
}

// ---- choosing the sources ----------------------------------------------------------------

void CMatrixAlarmLinkTaskSetDlg::PlacePicker(CEditEx& edit)
{
    RECT rect{};
    edit.GetWindowRect(&rect);
    RECT picker{};
    picker_.GetWindowRect(&picker);
    picker_.MoveWindow(rect.left - 5, rect.bottom - 5, picker.right - picker.left, picker.bottom - picker.top);
}

void CMatrixAlarmLinkTaskSetDlg::HidePicker()
{
    if (picker_.GetSafeHwnd() != 0 && picker_.IsWindowVisible())
        picker_.ShowWindow(SW_HIDE);
}

void CMatrixAlarmLinkTaskSetDlg::OnAlarmSourceSetFocus()
{
    PlacePicker(alarmSourceEdit_);
    picker_.ShowAlarmSources();
}

void CMatrixAlarmLinkTaskSetDlg::OnVideoSourceSetFocus()
{
    PlacePicker(videoSourceEdit_);
    picker_.ShowVideoSources();
}

void CMatrixAlarmLinkTaskSetDlg::OnSourceKillFocus(CWnd* newWnd)
{
    // The picker stays open while the focus moves into it (its trees take the double-click) or
    // to the other source edit (which shows its own tree); another control of the editor closes it.
    if (newWnd == nullptr || newWnd == &picker_ || newWnd->GetParent() == &picker_ || newWnd == &alarmSourceEdit_ ||
        newWnd == &videoSourceEdit_)
        return;
    HidePicker();
}

bool CMatrixAlarmLinkTaskSetDlg::InWindow(const CWnd& wnd, POINT p) const
{
    if (wnd.GetSafeHwnd() == 0)
        return false;
    RECT r{};
    wnd.GetWindowRect(&r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

BOOL CMatrixAlarmLinkTaskSetDlg::PreTranslateMessage(MSG* msg)
{
    // A press outside the picker and both source edits closes the picker.
    if (msg != nullptr && msg->message == WM_LBUTTONDOWN && picker_.GetSafeHwnd() != 0 && picker_.IsWindowVisible() &&
        !InWindow(picker_, msg->pt) && !InWindow(alarmSourceEdit_, msg->pt) && !InWindow(videoSourceEdit_, msg->pt))
        HidePicker();
    return CPopDlgFrame::PreTranslateMessage(msg);
}

void CMatrixAlarmLinkTaskSetDlg::OnAlarmSourceChosen(IOrganizationView::Node node)
{
    const IOrganizationView* view = picker_.View();
    if (view == nullptr || node == nullptr)
        return;
    const int type = view->Type(node);
    if (type == IOrganizationView::kDevice && view->TypeText(node) == "IPC") {
        alarmSourceEdit_.SetWindowText(view->Title(node));
        CopyId(current_.source, view->Id(node));
    } else if (type == IOrganizationView::kChannel && view->DeviceOf(node) != nullptr &&
               (view->Type(view->DeviceOf(node)) == IOrganizationView::kDevice ||
                view->Type(view->DeviceOf(node)) == IOrganizationView::kMatrix)) {
        alarmSourceEdit_.SetWindowText(view->Title(node));
        CopyId(current_.source, view->Id(node));
        if (alarmTypeCombo_.GetCount() == 1)
            FillChannelAlarmTypes();
    } else if (type == IOrganizationView::kAlarmIn && view->DeviceOf(node) != nullptr) {
        alarmSourceEdit_.SetWindowText(view->Title(node));
        char id[64];
        std::snprintf(id, sizeof id, "%sA%d", view->Id(view->DeviceOf(node)).c_str(), view->ChannelNumber(node));
        CopyId(current_.source, id);
        if (alarmTypeCombo_.GetCount() != 1) {
            alarmTypeCombo_.ResetContent();
            alarmTypeCombo_.AddString(Tr("OutAlarm"));
            alarmTypeCombo_.SetCurSel(0);
        }
    } else {
        return;
    }
    const bool ptz = services_.isPtzCamera && services_.isPtzCamera(current_.source);
    if (!ptz)
        presetEdit_.SetWindowText("");
    presetEdit_.EnableWindow(ptz ? TRUE : FALSE);
    focusLabel_.SetFocus();
    HidePicker();
}

void CMatrixAlarmLinkTaskSetDlg::OnVideoSourceChosen(IOrganizationView::Node node)
{
    const IOrganizationView* view = picker_.View();
    if (view == nullptr || node == nullptr)
        return;
    const int type = view->Type(node);
    const bool ipc = type == IOrganizationView::kDevice && view->TypeText(node) == "IPC";
    const bool channel = type == IOrganizationView::kChannel && view->DeviceOf(node) != nullptr &&
                         (view->Type(view->DeviceOf(node)) == IOrganizationView::kDevice ||
                          view->Type(view->DeviceOf(node)) == IOrganizationView::kMatrix);
    if (!ipc && !channel)
        return;
    videoSourceEdit_.SetWindowText(view->Title(node));
    CopyId(current_.camera, view->Id(node));
    focusLabel_.SetFocus();
    HidePicker();
}

void CMatrixAlarmLinkTaskSetDlg::ReadAlarmType()
{
    const int count = alarmTypeCombo_.GetCount();
    if (count == 1) {
        current_.type = kTvWallAlarmExternal;
        return;
    }
    const int index = alarmTypeCombo_.GetCurSel();
    if (count > 1 && index >= 0 && index < 4)
        current_.type = kChannelTypes[index];
}

std::string CMatrixAlarmLinkTaskSetDlg::GetSourceName(const std::string& id) const
{
    if (services_.sourceName)
        return services_.sourceName(id);
    CDataCenter* store = services_.dataStore ? services_.dataStore() : nullptr;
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

// ---- mappings ------------------------------------------------------------------------------

void CMatrixAlarmLinkTaskSetDlg::OnReset()
{
    current_ = LinkKey{};
    alarmSourceEdit_.SetWindowText("");
    presetEdit_.SetWindowText("");
    videoSourceEdit_.SetWindowText("");
    alarmTypeCombo_.SetCurSel(0);
}

HTREEITEM CMatrixAlarmLinkTaskSetDlg::InsertSource(uint8_t type, const std::string& source, const std::string& text)
{
    auto root = typeRoots_.find(type);
    if (root == typeRoots_.end())
        return nullptr;
    const int image = TreeImages::Index(2, 0);
    HTREEITEM item = mappedTree_.InsertItem(Format(Tr("AlarmSrc:%s"), text), image, image, root->second);
    sourceItems_[type][source] = item;
    return item;
}

void CMatrixAlarmLinkTaskSetDlg::OnAddToTree()
{
    const std::string presetText = presetEdit_.GetWindowText();
    if (current_.source[0] == '\0' || current_.camera[0] == '\0') {
        Box(this, "The alarm source and video source can't be empty!");
        return;
    }
    uint8_t preset = 255;
    if (!presetText.empty()) {
        const int value = monitorpages::ReadNumber(presetText);
        if (value < 1 || value > 128) {
            Box(this, "Preset pos value must between 1 and 128!");
            return;
        }
        preset = static_cast<uint8_t>(value);
    }
    const std::string cameraText = Format(Tr("VideoSrc:%s; prepoint:%s"), videoSourceEdit_.GetWindowText(), presetText);
    ReadAlarmType();
    const auto type = static_cast<uint8_t>(current_.type);
    const std::string source = current_.source;
    auto sources = sourceItems_.find(type);
    HTREEITEM sourceItem = nullptr;
    if (sources != sourceItems_.end()) {
        auto it = sources->second.find(source);
        if (it != sources->second.end()) {
            sourceItem = it->second;
            for (HTREEITEM child = mappedTree_.GetChildItem(sourceItem); child != nullptr;
                 child = mappedTree_.GetNextSiblingItem(child)) {
                const LinkKey* key = KeyOf(child);
                if (key == nullptr || !(*key == current_))
                    continue;
                const std::string text = mappedTree_.GetItemText(child);
                const size_t colon = text.rfind(':');
                if ((colon == std::string::npos ? text : text.substr(colon + 1)) == presetText) {
                    Box(this, "This mapping has benn existed!");
                    return;
                }
            }
        }
    }
    if (typeRoots_.count(type) == 0)
        return;
    if (sourceItem == nullptr) {
        sourceItem = InsertSource(type, source, alarmSourceEdit_.GetWindowText());
        mappedTree_.Expand(typeRoots_[type], TVE_EXPAND);
    }
    const int image = TreeImages::Index(3, 0);
    HTREEITEM cameraItem = mappedTree_.InsertItem(cameraText, image, image, sourceItem);
    mappedTree_.Expand(sourceItem, TVE_EXPAND);
    itemKeys_[cameraItem] = current_;
    XMLAlarmLinkTvWallParser* document = Document();
    if (document == nullptr)
        return;
    if (missionId_ == -1)
        missionId_ = ++document->idCreator;
    AlarmLinkCfg* mission = document->FindCfg(missionId_);
    if (mission == nullptr)
        mission = document->AddCfg(missionId_);
    AlarmLinkSource key;
    std::memcpy(key.deviceId, current_.source, sizeof key.deviceId);
    std::memcpy(key.cameraId, current_.camera, sizeof key.cameraId);
    key.type = current_.type;
    mission->AddPolicy(key, preset);
    OnReset();
}

void CMatrixAlarmLinkTaskSetDlg::BuildAlarmTypeRoots()
{
    mappedTree_.DeleteAllItems();
    typeRoots_.clear();
    const int image = TreeImages::Index(0, 0);
    for (int32_t type : kRootTypes)
        typeRoots_[static_cast<uint8_t>(type)] = mappedTree_.InsertItem(Tr(AlarmTypeKey(type)), image, image);
}

void CMatrixAlarmLinkTaskSetDlg::LoadMappedTree()
{
    AlarmLinkCfg* mission = Mission();
    if (mission == nullptr)
        return;
    BuildAlarmTypeRoots();
    itemKeys_.clear();
    sourceItems_.clear();
    const int image = TreeImages::Index(3, 0);
    for (AlarmLinkCfgType* type = mission->GetFirstType(); type != nullptr; type = mission->GetNextType()) {
        if (typeRoots_.count(type->type) == 0)
            continue;
        for (AlarmLinkCfgDevice* device = type->GetFirstDevice(); device != nullptr; device = type->GetNextDevice()) {
            HTREEITEM sourceItem = InsertSource(type->type, device->GetId(), GetSourceName(device->GetId()));
            for (AlarmLinkCfgPolicy* policy = device->GetFirstPolicy(); policy != nullptr;
                 policy = device->GetNextPolicy()) {
                const std::string preset = policy->prePoint == 255 ? std::string() : std::to_string(policy->prePoint);
                HTREEITEM item = mappedTree_.InsertItem(
                    Format(Tr("VideoSrc:%s; prepoint:%s"), GetSourceName(policy->cameraId), preset), image, image,
                    sourceItem);
                LinkKey key;
                CopyId(key.source, device->GetId());
                CopyId(key.camera, policy->cameraId);
                key.type = type->type;
                itemKeys_[item] = key;
            }
        }
    }
}

// ---- window links --------------------------------------------------------------------------

void CMatrixAlarmLinkTaskSetDlg::AddLinkToWindow(HTREEITEM item, const std::string& text)
{
    const LinkKey* key = KeyOf(item);
    if (key == nullptr)
        return;
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return;
    const int screen = monitorpages::ReadNumber(text.substr(0, dash)) - 1;
    const int window = monitorpages::ReadNumber(text.substr(dash + 1)) - 1;
    AlarmLinkCfg* mission = Mission();
    if (mission != nullptr) {
        AlarmLinkSource source;
        std::memcpy(source.deviceId, key->source, sizeof source.deviceId);
        std::memcpy(source.cameraId, key->camera, sizeof source.cameraId);
        source.type = key->type;
        if (!mission->AddWindowLink(source, screen, window, 1, 20)) {
            Box(this, "This window has kidnappered thie alarm type!");
            return;
        }
    }
    selectedScreen_ = screen;
    selectedWindow_ = window;
    ShowLinkCount(screen, window);
    FillLinkList(screen, window);
    modified_ = 1;
}

int CMatrixAlarmLinkTaskSetDlg::LinkCount(int screen, int window)
{
    if (missionId_ == -1)
        return 0;
    AlarmLinkCfg* mission = Mission();
    if (mission == nullptr)
        return -1;
    int n = 0;
    for (AlarmLinkCfgWindow* link = mission->GetFirstWindowLink(screen, window); link != nullptr && n < kMaxShownCount;
         link = mission->GetNextWindowLink())
        ++n;
    return n;
}

void CMatrixAlarmLinkTaskSetDlg::ShowLinkCount(int screen, int window)
{
    const int n = LinkCount(screen, window);
    if (n >= 0 && grid_.GetSafeHwnd() != 0)
        grid_.ShowStatePicture(screen, window, std::to_string(n).c_str());
}

void CMatrixAlarmLinkTaskSetDlg::ShowScreenLinkCounts(int screen)
{
    const TVWallScreenInfo* record = grid_.FindScreen(screen);
    const int split = record != nullptr ? record->split : 0;
    for (int window = 0; window < split; ++window)
        ShowLinkCount(screen, window);
}

std::vector<int32_t> CMatrixAlarmLinkTaskSetDlg::ScreenSplits() const
{
    std::vector<int32_t> out;
    for (const auto& [screen, record] : grid_.Screens())
        out.push_back(record.split);
    return out;
}

void CMatrixAlarmLinkTaskSetDlg::FillLinkList(int screen, int window)
{
    linkList_.DeleteAllItems();
    AlarmLinkCfg* mission = Mission();
    if (mission == nullptr)
        return;
    int serial = 0;
    for (AlarmLinkCfgWindow* link = mission->GetFirstWindowLink(screen, window); link != nullptr;
         link = mission->GetNextWindowLink()) {
        AlarmLinkCfgPolicy* policy = link->GetOwner();
        AlarmLinkCfgDevice* device = policy->GetOwner();
        const int row = linkList_.InsertItem(serial, std::to_string(serial + 1));
        ++serial;
        linkList_.SetItemText(row, 1, std::to_string(screen + 1) + "-" + std::to_string(window + 1));
        linkList_.SetItemText(row, 2, device->GetId());
        linkList_.SetItemText(row, 3, policy->cameraId);
        linkList_.SetItemText(row, 4, std::to_string(link->stay));
        linkList_.SetItemText(row, 5, policy->prePoint == 255 ? std::string() : std::to_string(policy->prePoint));
        linkList_.SetItemText(row, 6, monitorpages::StreamText(link->subStream));
        linkList_.SetItemText(row, 7, Tr(AlarmTypeKey(device->GetOwner()->type)));
    }
}

void CMatrixAlarmLinkTaskSetDlg::OnScreenWindowSelected(int screen, int window)
{
    HidePicker();
    selectedScreen_ = screen - 1;
    selectedWindow_ = window - 1;
    FillLinkList(screen - 1, window - 1);
}

void CMatrixAlarmLinkTaskSetDlg::OnScreenSplitChanged(int screen)
{
    ShowScreenLinkCounts(screen);
    modified_ = 1;
}

void CMatrixAlarmLinkTaskSetDlg::UpdateLinkFromRow(int row)
{
    AlarmLinkCfg* mission = Mission();
    if (mission == nullptr)
        return;
    AlarmLinkSource source;
    CopyId(source.deviceId, linkList_.GetItemText(row, 2));
    CopyId(source.cameraId, linkList_.GetItemText(row, 3));
    source.type = matrixalarmlink::AlarmTypeFromText(linkList_.GetItemText(row, 7));
    const int stay = monitorpages::ReadNumber(linkList_.GetItemText(row, 4));
    const int stream = linkList_.GetItemText(row, 6) == Tr("Major") ? 1 : 2;
    mission->SetWindowLinkParams(selectedScreen_, selectedWindow_, source, stream, stay);
}

void CMatrixAlarmLinkTaskSetDlg::EditStay(int row, const std::string& text)
{
    if (row < 0 || row >= linkList_.GetItemCount())
        return;
    const std::string cell = linkList_.GetItemText(row, 4);
    if (text == cell)
        return;
    if (text.empty()) {
        Box(this, "Stay time can't be empty!");
        return;
    }
    const int value = monitorpages::ReadNumber(text);
    if (value < monitorpages::kMinStay || value > monitorpages::kMaxStay) {
        Box(this, "The stay time should be between 10 seconds and 12 hours!");
        return;
    }
    linkList_.SetItemText(row, 4, text);
    UpdateLinkFromRow(row);
    modified_ = 1;
}

void CMatrixAlarmLinkTaskSetDlg::EditStream(int row, const std::string& text)
{
    if (row < 0 || row >= linkList_.GetItemCount())
        return;
    const std::string camera = linkList_.GetItemText(row, 3);
    const bool sub = services_.hasSubStream && services_.hasSubStream(camera);
    std::string value = text;
    if (!sub) {
        // No second stream: no editor opens, an auxiliary stream becomes the main one.
        if (linkList_.GetItemText(row, 6) != Tr("Accessory"))
            return;
        value = Tr("Major");
    }
    if (value == linkList_.GetItemText(row, 6))
        return;
    linkList_.SetItemText(row, 6, value);
    UpdateLinkFromRow(row);
    modified_ = 1;
}

void CMatrixAlarmLinkTaskSetDlg::OnLinkListClick(int row, int column)
{
    if (row < 0 || row >= linkList_.GetItemCount() || (column != 4 && column != 6))
        return;
    editRow_ = row;
    editColumn_ = column;
    RECT cell{};
    linkList_.GetItemRect(row, &cell);
    int left = cell.left;
    for (int c = 0; c < column; ++c)
        left += linkList_.GetColumnWidth(c);
    cell.left = left;
    cell.right = left + linkList_.GetColumnWidth(column);
    linkList_.ClientToScreen(&cell);
    ScreenToClient(&cell);
    const std::string text = linkList_.GetItemText(row, column);
    if (column == 4) {
        stayEdit_.MoveWindow(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
        stayEdit_.SetWindowText(text);
        stayEdit_.ShowWindow(SW_SHOW);
        stayEdit_.SetFocus();
        stayEdit_.SetSel(0, -1);
        return;
    }
    const std::string camera = linkList_.GetItemText(row, 3);
    if (services_.hasSubStream && services_.hasSubStream(camera)) {
        streamCombo_.MoveWindow(cell.left - 1, cell.top, cell.right - cell.left, cell.bottom - cell.top + 50);
        streamCombo_.ShowWindow(SW_SHOW);
        streamCombo_.SetFocus();
        const int index = streamCombo_.FindStringExact(-1, text);
        streamCombo_.SetCurSel(index >= 0 ? index : 0);
        return;
    }
    EditStream(row, text);  // no second stream: an auxiliary stream becomes the main one
}

void CMatrixAlarmLinkTaskSetDlg::OnStayEditKillFocus()
{
    if (!stayEdit_.IsWindowVisible())
        return;
    stayEdit_.ShowWindow(SW_HIDE);
    if (editRow_ < 0 || editRow_ >= linkList_.GetItemCount())
        return;
    const std::string cell = linkList_.GetItemText(editRow_, 4);
    const std::string text = stayEdit_.GetWindowText();
    EditStay(editRow_, text);
    if (linkList_.GetItemText(editRow_, 4) != text)
        stayEdit_.SetWindowText(cell);  // refused: the edit gets the cell's text back
}

void CMatrixAlarmLinkTaskSetDlg::OnStreamComboKillFocus()
{
    if (!streamCombo_.IsWindowVisible())
        return;
    streamCombo_.ShowWindow(SW_HIDE);
    if (editRow_ < 0 || editRow_ >= linkList_.GetItemCount() || streamCombo_.GetCurSel() < 0)
        return;
    std::string text;
    streamCombo_.GetLBText(streamCombo_.GetCurSel(), text);
    EditStream(editRow_, text);
}

void CMatrixAlarmLinkTaskSetDlg::OnDeleteLink()
{
    const int row = linkList_.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        Box(this, "Please select a subItem first!");
        return;
    }
    if (Box(this, "Are you sure to delete this item?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const std::string where = linkList_.GetItemText(row, 1);
    const size_t dash = where.find('-');
    const int screen = monitorpages::ReadNumber(where.substr(0, dash)) - 1;
    const int window = dash == std::string::npos ? -1 : monitorpages::ReadNumber(where.substr(dash + 1)) - 1;
    AlarmLinkSource source;
    CopyId(source.deviceId, linkList_.GetItemText(row, 2));
    CopyId(source.cameraId, linkList_.GetItemText(row, 3));
    source.type = matrixalarmlink::AlarmTypeFromText(linkList_.GetItemText(row, 7));
    AlarmLinkCfg* mission = Mission();
    if (mission != nullptr && mission->RemoveWindowLink(screen, window, source)) {
        ShowLinkCount(screen, window);
        linkList_.DeleteItem(row);
    }
}

// ---- the mission ---------------------------------------------------------------------------

void CMatrixAlarmLinkTaskSetDlg::LoadWall(const AlarmLinkWall& wall)
{
    wallId_ = wall.id;
    if (grid_.GetSafeHwnd() != 0)
        grid_.LoadTvWall(wall.wall.get());
}

void CMatrixAlarmLinkTaskSetDlg::ApplyMissionSplits(AlarmLinkCfg& mission)
{
    const std::vector<AlarmLinkWall> walls = Walls();
    const AlarmLinkWall* wall = matrixalarmlink::FindWall(walls, mission.tvWallCfgId);
    if (wall == nullptr)
        return;
    for (int32_t i = 0; i < wall->ScreenCount(); ++i)
        grid_.Screens()[i].split = mission.GetSplitNum(i);
}

void CMatrixAlarmLinkTaskSetDlg::ResetForNewMission()
{
    if (grid_.GetSafeHwnd() != 0)
        grid_.ResetSplits();
    linkList_.DeleteAllItems();
    itemKeys_.clear();
    sourceItems_.clear();
    typeRoots_.clear();
    if (tvWallCombo_.GetCount() == 0)
        return;
    std::string text;
    tvWallCombo_.GetLBText(0, text);
    const std::vector<AlarmLinkWall> walls = Walls();
    if (const AlarmLinkWall* wall = matrixalarmlink::FindWallByName(walls, text)) {
        tvWallCombo_.SetCurSel(0);
        tvWallIndex_ = 0;
        LoadWall(*wall);
    }
}

int CMatrixAlarmLinkTaskSetDlg::OpenMission(int isNew, AlarmLinkCfg* mission)
{
    if (isNew == 1 || mission == nullptr) {
        title_ = Tr("NewMatrixAlarmLinkMission");
        nameEdit_.EnableWindow(TRUE);
        nameEdit_.SetWindowText("");
        missionId_ = -1;
        OnReset();
        ResetForNewMission();
        BuildAlarmTypeRoots();
        for (int screen = 0; screen < grid_.ScreenCount(); ++screen)
            ShowScreenLinkCounts(screen);
        isNew = 1;
    } else {
        title_ = Tr("ModifyMatrixAlarmLinkMission");
        nameEdit_.SetWindowText(mission->name);
        nameEdit_.EnableWindow(FALSE);
        const std::vector<AlarmLinkWall> walls = Walls();
        if (const AlarmLinkWall* wall = matrixalarmlink::FindWall(walls, mission->tvWallCfgId)) {
            LoadWall(*wall);
            tvWallIndex_ = tvWallCombo_.FindStringExact(-1, wall->name);
            tvWallCombo_.SetCurSel(tvWallIndex_);
        }
        ApplyMissionSplits(*mission);
        if (grid_.GetSafeHwnd() != 0)
            grid_.RestoreScreens(grid_.Screens());
        missionId_ = mission->id;
        LoadMappedTree();
        for (int screen = 0; screen < grid_.ScreenCount(); ++screen)
            ShowScreenLinkCounts(screen);
    }
    if (TitleLabel().GetSafeHwnd() != 0)
        TitleLabel().SetText(title_);
    HidePicker();
    selectedScreen_ = 0;
    selectedWindow_ = 0;
    FillLinkList(0, 0);
    modified_ = 0;
    isNewMission_ = isNew;
    saved_ = false;
    return isNew;
}

void CMatrixAlarmLinkTaskSetDlg::OnTvWallChanged()
{
    const int k = tvWallCombo_.GetCurSel();
    if (k == tvWallIndex_)
        return;
    if (tvWallIndex_ != -1 && modified_ == 1) {
        if (Box(this, "Are you sure to drop the current config?", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            tvWallCombo_.SetCurSel(tvWallIndex_);
            return;
        }
        modified_ = 0;
    }
    tvWallIndex_ = k;
    std::string text;
    if (k >= 0)
        tvWallCombo_.GetLBText(k, text);
    const std::vector<AlarmLinkWall> walls = Walls();
    const AlarmLinkWall* wall = matrixalarmlink::FindWallByName(walls, text);
    if (wall == nullptr)
        return;
    LoadWall(*wall);
    if (grid_.GetSafeHwnd() != 0)
        grid_.ResetSplits();
    if (AlarmLinkCfg* mission = Mission())
        mission->ClearWindowLinks();
    for (int screen = 0; screen < grid_.ScreenCount(); ++screen)
        ShowScreenLinkCounts(screen);
    linkList_.DeleteAllItems();
}

int CMatrixAlarmLinkTaskSetDlg::StoreMission()
{
    XMLAlarmLinkTvWallParser* document = Document();
    AlarmLinkCfg* mission = Mission();
    if (document == nullptr || mission == nullptr) {
        Box(this, "Please set videos!");
        return 0;
    }
    const std::string typed = nameEdit_.GetWindowText();
    if (typed.empty()) {
        Box(this, "Task name can't be empty!");
        return 0;
    }
    const std::string name = monitorpages::Trimmed(typed);
    if (name.empty()) {
        Box(this, "The empty name is not allowed!");
        nameEdit_.SetFocus();
        return 0;
    }
    if (name.size() >= static_cast<size_t>(monitorpages::kMaxNameBytes)) {
        Box(this, "The name should be less than 64!");
        nameEdit_.SetFocus();
        return 0;
    }
    if (isNewMission_ == 1) {
        AlarmLinkCfg* same = matrixalarmlink::FindMissionByName(*document, name);
        if (same != nullptr && same != mission) {
            nameEdit_.SetWindowText("");
            Box(this, "This task has exited!");
            nameEdit_.SetFocus();
            return 0;
        }
    }
    std::snprintf(mission->name, sizeof mission->name, "%s", name.c_str());
    std::string wallName;
    if (tvWallCombo_.GetCurSel() >= 0)
        tvWallCombo_.GetLBText(tvWallCombo_.GetCurSel(), wallName);
    const std::vector<AlarmLinkWall> walls = Walls();
    const AlarmLinkWall* wall = matrixalarmlink::FindWallByName(walls, wallName);
    mission->tvWallCfgId = wall != nullptr ? wall->id : 0;
    for (const auto& [screen, info] : grid_.Screens()) {
        AlarmLinkWindowExtern* record = mission->FindWindowExtern(screen);
        if (record == nullptr)
            record = mission->AddWindowExtern(screen);
        record->Set(info.decoder.c_str(), info.channel, info.split,
                    services_.decoderMode ? services_.decoderMode(info.decoder) : 0);
    }
    if (services_.upload)
        services_.upload();
    if (services_.publish)
        services_.publish();
    saved_ = true;
    return 1;
}

void CMatrixAlarmLinkTaskSetDlg::OnSave()
{
    if (StoreMission() != 1)
        return;
    if (owner_ != nullptr)
        owner_->OnEditorClosed(1);
    ShowWindow(SW_HIDE);
}

void CMatrixAlarmLinkTaskSetDlg::OnCancelButton()
{
    if (modified_ == 1 &&
        Box(this, "You have changed the mission, do you want to quit it?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A new mission that was never saved leaves no nameless record behind.
    if (isNewMission_ == 1 && !saved_ && missionId_ != -1)
        if (XMLAlarmLinkTvWallParser* document = Document())
            document->DeleteCfg(missionId_);
    HidePicker();
    ShowWindow(SW_HIDE);
    if (owner_ != nullptr)
        owner_->OnEditorClosed(0);
}

void CMatrixAlarmLinkTaskSetDlg::CloseFrame()
{
    if (isNewMission_ == 1 && !saved_ && missionId_ != -1)
        if (XMLAlarmLinkTvWallParser* document = Document())
            document->DeleteCfg(missionId_);
    HidePicker();
    if (owner_ != nullptr)
        owner_->ShowSheet(true);  // the page is not told: nothing is refreshed
    ShowWindow(SW_HIDE);
}

int CMatrixAlarmLinkTaskSetDlg::ReloadTvWalls()
{
    if (GetSafeHwnd() == 0)
        return 0;
    std::string remembered;
    if (tvWallCombo_.GetCurSel() >= 0)
        tvWallCombo_.GetLBText(tvWallCombo_.GetCurSel(), remembered);
    tvWallCombo_.ResetContent();
    const std::vector<AlarmLinkWall> walls = Walls();
    if (walls.empty()) {
        if (grid_.GetSafeHwnd() != 0)
            grid_.HideScreens();
        wallId_ = 0;
        tvWallIndex_ = -1;
        return 1;
    }
    bool kept = false;
    for (const AlarmLinkWall& wall : walls) {
        if (wall.rightValue == 0)
            continue;
        const int index = tvWallCombo_.AddString(wall.name);
        if (!remembered.empty() && wall.name == remembered) {
            tvWallCombo_.SetCurSel(index);
            tvWallIndex_ = index;
            LoadWall(wall);
            linkList_.DeleteAllItems();
            kept = true;
        }
    }
    // The selected wall is gone: the editor starts again for a new mission, whatever the length.
    if (!kept && !remembered.empty()) {
        tvWallIndex_ = -1;
        ResetForNewMission();
        BuildAlarmTypeRoots();
    }
    return 1;
}

void CMatrixAlarmLinkTaskSetDlg::ReloadTrees()
{
    if (GetSafeHwnd() != 0)
        LoadMappedTree();
    if (picker_.GetSafeHwnd() != 0)
        picker_.ReloadTrees();
}

void CMatrixAlarmLinkTaskSetDlg::ClearTrees()
{
    if (GetSafeHwnd() != 0) {
        mappedTree_.DeleteAllItems();
        itemKeys_.clear();
        sourceItems_.clear();
        typeRoots_.clear();
    }
    if (picker_.GetSafeHwnd() != 0)
        picker_.ClearTrees();
}

int CMatrixAlarmLinkTaskSetDlg::OnLogicNotify(const LOGIC_COMMAND& notification)
{
    if (picker_.GetSafeHwnd() == 0)
        return -1;
    picker_.OnLogicNotify(notification);
    return 0;
}

LRESULT CMatrixAlarmLinkTaskSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ALARMLINK_ALARM_SOURCE) {
        OnAlarmSourceChosen(reinterpret_cast<IOrganizationView::Node>(wParam));
        return 0;
    }
    if (message == WM_TVWALL_SCREEN_SELECTED) {
        OnScreenWindowSelected(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (message == WM_TVWALL_SPLIT_CHANGED) {
        OnScreenSplitChanged(static_cast<int>(wParam));
        return 0;
    }
    if (message == WM_ALARMLINK_VIDEO_SOURCE) {
        OnVideoSourceChosen(reinterpret_cast<IOrganizationView::Node>(wParam));
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

BOOL CMatrixAlarmLinkTaskSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == CBN_SELCHANGE && id == IDC_ALE_STREAM_COMBO) {
        OnStreamComboKillFocus();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_ALE_TV_WALL) {
        OnTvWallChanged();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_ALE_ADD_TO_TREE:
                OnAddToTree();
                return TRUE;
            case IDC_ALE_RESET:
                OnReset();
                return TRUE;
            case IDC_ALE_DELETE_LINK:
                OnDeleteLink();
                return TRUE;
            case IDC_ALE_SAVE:
                OnSave();
                return TRUE;
            case IDC_ALE_CANCEL:
                OnCancelButton();
                return TRUE;
            case IDOK:
            case IDCANCEL:
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CMatrixAlarmLinkTaskSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_ALE_LINKS && header->code == NM_CLICK) {
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        OnLinkListClick(item->iItem, item->iSubItem);
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
