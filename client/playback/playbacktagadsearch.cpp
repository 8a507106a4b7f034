/*
 * Fills the three boxes of a search panel from prebuilt organisation maps and turns the user's
 * choices into ids and moments for the query. Build walks the organisation tree into sorted maps,
 * the Fill methods copy the matching entries out of them, and AddEntries puts these into a box
 * together with id texts that the rows point at. A change of department refills the device and
 * channel boxes, and a change of device refills the channel box. The getters read the controls
 * afresh at each call, with an empty id or 0 standing for no restriction.
 */
#include "client/playback/playbacktagadsearch.h"

#include <ctime>

#include "client/skin/barskin.h"
#include "client/skin/comboskin.h"
#include "model/datastore/devicecodes.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/localmoment.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr const char* kSkinFile = "playback_advance_search.ini";
constexpr int32_t kOwnChannelCamera = 1;  // a device type that is its own single channel
// Serves both as the brush behind the labels and check boxes and as the panel's fill when the skin
// has no background picture.
const COLORREF kLabelBack = RGB(80, 144, 202);
constexpr size_t kIdField = 32;  // the query's id fields: 31 characters and a terminating zero

// Cuts an id to what the query field can hold: 31 characters pass unchanged, 32 or more are cut to
// the first 31, leaving room for the terminating zero.
std::string Field(const std::string& id)
{
    return id.size() < kIdField ? id : id.substr(0, kIdField - 1);
}

}  // namespace

namespace tagsearch {

// Safe for filled boxes, since their rows point at copies of the ids and not into these maps.
void OrgMaps::Clear()
{
    departments.clear();
    devices.clear();
    channels.clear();
    departmentDevices.clear();
    departmentChannels.clear();
    deviceChannels.clear();
}

// Uses its own stack instead of recursion. A relation map gets a key only when something is filed
// under it, so a department without permitted devices has no entry, and the Fill methods must
// treat a missing key as an empty list.
void OrgMaps::Build(const IOrganizationView& view)
{
    Clear();
    struct Step {
        IOrganizationView::Node node;
        int depth;
    };
    std::vector<Step> stack;
    if (view.Root() != nullptr)
        stack.push_back({view.Root(), 0});
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        // Devices hanging directly on the root are filed under the empty id. FillDevices reads an
        // empty id as no department chosen, so these devices show up only in the list of
        // everything.
        const std::string department = view.Type(step.node) == IOrganizationView::kRoot ? "" : view.Id(step.node);
        const std::vector<IOrganizationView::Node> children = view.ChildDepartments(step.node);
        // Pushed in reverse so that the first child is popped first and the walk keeps the view's
        // order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            std::string name;
            // The depth is that of the parent: a department right below the root (step depth 0)
            // gets no dashes, one found from a step of depth 2 gets "----".
            for (int i = 0; i < step.depth; ++i)
                name += "--";
            departments[view.Id(*it)] = name + view.Title(*it);
            stack.push_back({*it, step.depth + 1});
        }
        for (IOrganizationView::Node device : view.ChildDevices(step.node)) {
            // A device without rights is left out together with its channels.
            if (!view.HasRights(device))
                continue;
            const std::string deviceId = view.Id(device);
            departmentDevices[department].insert(deviceId);
            devices[deviceId] = view.Title(device);
            // Such a camera stays in the device list but gets no channel entries, so choosing it
            // leaves the channel box empty.
            if (GetDeviceTypeCode(view.TypeText(device).c_str()) == kOwnChannelCamera)
                continue;
            for (IOrganizationView::Node channel : view.Channels(device)) {
                const std::string channelId = view.Id(channel);
                // Each channel is filed twice, under the device's department and under the device,
                // because the channel box can be narrowed by either.
                departmentChannels[department].insert(channelId);
                deviceChannels[deviceId].insert(channelId);
                channels[channelId] = view.Title(channel);
            }
        }
    }
}

}  // namespace tagsearch

// The template is registered here so that it exists before Create asks for it by its id.
CPlaybackTagAdSearch::CPlaybackTagAdSearch(Translator translate, const ClientContext* context)
    : CDialog(IDD_PLAYBACK_TAG_ADSEARCH), translate_(std::move(translate)), context_(context)
{
    RegisterTemplate();
}

// Destroys the window while the boxes, the brush and the id texts are still alive; the members go
// only after this body has run.
CPlaybackTagAdSearch::~CPlaybackTagAdSearch()
{
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

// Lays out the labels, check boxes and pickers in dialog units. The three boxes are missing here
// because OnInitDialog creates them as skinned controls beside their labels.
void CPlaybackTagAdSearch::RegisterTemplate()
{
    const DWORD check = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD date = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // Each end of a range takes two pickers, one for the date and one with this style for the time
    // of day; RangeValue joins them again.
    const DWORD time = date | DTS_TIMEFORMAT;
    RegisterDialogTemplateOnce(IDD_PLAYBACK_TAG_ADSEARCH, 162, 170, WS_CHILD | DS_SETFONT,
                               {
                                   {"Static", "Department", IDC_TAGAD_DEPARTMENT_LABEL, 2, 4, 60, 10, dlgitem::kLabel},
                                   {"Static", "Device Name", IDC_TAGAD_DEVICE_LABEL, 2, 20, 60, 10, dlgitem::kLabel},
                                   {"Static", "Channel Name", IDC_TAGAD_CHANNEL_LABEL, 2, 36, 60, 10, dlgitem::kLabel},
                                   {"Button", "Video Time", IDC_TAGAD_VIDEO_TIME, 2, 52, 100, 10, check},
                                   {"SysDateTimePick32", "", IDC_TAGAD_VIDEO_FROM_DATE, 2, 64, 78, 12, date},
                                   {"SysDateTimePick32", "", IDC_TAGAD_VIDEO_FROM_TIME, 82, 64, 78, 12, time},
                                   {"SysDateTimePick32", "", IDC_TAGAD_VIDEO_TO_DATE, 2, 78, 78, 12, date},
                                   {"SysDateTimePick32", "", IDC_TAGAD_VIDEO_TO_TIME, 82, 78, 78, 12, time},
                                   {"Button", "Tag Time", IDC_TAGAD_TAG_TIME, 2, 96, 100, 10, check},
                                   {"SysDateTimePick32", "", IDC_TAGAD_TAG_FROM_DATE, 2, 108, 78, 12, date},
                                   {"SysDateTimePick32", "", IDC_TAGAD_TAG_FROM_TIME, 82, 108, 78, 12, time},
                                   {"SysDateTimePick32", "", IDC_TAGAD_TAG_TO_DATE, 2, 122, 78, 12, date},
                                   {"SysDateTimePick32", "", IDC_TAGAD_TAG_TO_TIME, 82, 122, 78, 12, time},
                               });
}

BOOL CPlaybackTagAdSearch::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_TAG_ADSEARCH, parent);
}

BOOL CPlaybackTagAdSearch::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (context_ != nullptr)
        context_->TranslateDialog(this);
    const std::string folder = context_ != nullptr ? context_->InterfacePath() : std::string();
    skin_.Init(this, folder + "\\" + kSkinFile, folder, context_ != nullptr ? context_->RootPath() : std::string(), 0);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    const int dropHeight = 200;
    const struct {
        CSkinCbx* box;
        UINT id;
        int y;
    } boxes[] = {{&departments_, IDC_TAGAD_DEPARTMENT, 4},
                 {&devices_, IDC_TAGAD_DEVICE, 20},
                 {&channels_, IDC_TAGAD_CHANNEL, 36}};
    for (const auto& b : boxes) {
        // In dialog units like the template, so the boxes stay in line with the labels at any
        // font: y 20 gives a top of 19 and a bottom of 31 before mapping to pixels.
        RECT place{64, b.y - 1, 160, b.y + 11};
        MapDialogRect(&place);
        // A drop-down box's height at creation includes its opened list, so the mapped bottom
        // gives way to one 200 pixels below the top.
        place.bottom = place.top + dropHeight;
        b.box->Create(style, place, this, b.id);
        qel::bars::SkinComboPictures(*b.box);
    }
    labelBrush_.CreateSolidBrush(kLabelBack);
    return TRUE;
}

void CPlaybackTagAdSearch::OnPaint()
{
    // Constructed before either branch, as it validates the update region; without that Windows
    // would keep sending paint messages.
    CPaintDC dc(this);
    if (skin_.backNormal_.m_hObject != 0) {
        skin_.DrawBackground(&dc);
        return;
    }
    RECT client{};
    GetClientRect(&client);
    CBrush back(kLabelBack);
    dc.FillRect(&client, &back);
}

// Gives the labels and check boxes the panel's colour. The brush has to be a member, because the
// system goes on using it after this handler has returned.
HBRUSH CPlaybackTagAdSearch::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (wnd == nullptr)
        return brush;
    switch (wnd->GetDlgCtrlID()) {
        case IDC_TAGAD_DEPARTMENT_LABEL:
        case IDC_TAGAD_DEVICE_LABEL:
        case IDC_TAGAD_CHANNEL_LABEL:
        case IDC_TAGAD_VIDEO_TIME:
        case IDC_TAGAD_TAG_TIME:
            dc->SetBkMode(TRANSPARENT);
            return &labelBrush_;
        default:
            return brush;
    }
}

// Routes the boxes' selection changes to the dependent boxes and leaves other commands to the base
// class.
BOOL CPlaybackTagAdSearch::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        if (id == IDC_TAGAD_DEPARTMENT) {
            OnDepartmentChanged();
            return TRUE;
        }
        if (id == IDC_TAGAD_DEVICE) {
            OnDeviceChanged();
            return TRUE;
        }
        // Nothing depends on the channel, so its change is consumed without work; ChannelId reads
        // the row when asked.
        if (id == IDC_TAGAD_CHANNEL)
            return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---- the boxes ---------------------------------------------------------------------------------

void CPlaybackTagAdSearch::AddEntries(CSkinCbx& box, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Slot 0 belongs to the departments, 1 to the devices and 2 to the channels. The rows are
    // removed before their texts are freed, so that no row is left pointing at a deleted string.
    auto& ids = ids_[&box == &departments_ ? 0 : &box == &devices_ ? 1 : 2];
    box.ResetContent();
    ids.clear();
    // With no entries the box stays without even the "Please select" row, so it has no selection
    // and IdOf gives an empty id.
    if (box.GetSafeHwnd() == 0 || entries.empty())
        return;
    for (const auto& [id, name] : entries) {
        // Held by pointer because the item data keeps the address: growing the vector moves the
        // pointers but not the strings.
        ids.push_back(std::make_unique<std::string>(id));
        const int row = box.AddString(name);
        box.SetItemData(row, reinterpret_cast<uintptr_t>(ids.back().get()));
    }
    // Put in last, above the entries. Its item data of 0 marks it as having no id, which IdOf and
    // SelectId rely on.
    box.InsertString(0, translate_("Please select"));
    box.SetItemData(0, 0);
    box.SetCurSel(0);
}

// The boxes hold copies, so this has to be called again after the maps are rebuilt.
void CPlaybackTagAdSearch::FillAll()
{
    FillDepartments();
    FillDevices("");
    FillChannels("", "");
}

void CPlaybackTagAdSearch::FillDepartments()
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (maps_ != nullptr)
        entries.assign(maps_->departments.begin(), maps_->departments.end());
    AddEntries(departments_, entries);
}

// An empty department lists every device, but one without an entry in the map lists none. A device
// whose title is not known is shown by its id.
void CPlaybackTagAdSearch::FillDevices(const std::string& department)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (maps_ != nullptr) {
        if (department.empty()) {
            entries.assign(maps_->devices.begin(), maps_->devices.end());
        } else if (auto it = maps_->departmentDevices.find(department); it != maps_->departmentDevices.end()) {
            for (const std::string& id : it->second) {
                auto title = maps_->devices.find(id);
                entries.emplace_back(id, title != maps_->devices.end() ? title->second : id);
            }
        }
    }
    AddEntries(devices_, entries);
}

// The department wins when both ids are given; the device counts only when the department is
// empty.
void CPlaybackTagAdSearch::FillChannels(const std::string& department, const std::string& device)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (maps_ != nullptr) {
        const std::set<std::string>* ids = nullptr;
        if (!department.empty()) {
            auto it = maps_->departmentChannels.find(department);
            // Keeps "nothing filed under this id" apart from "no filter": the empty set yields an
            // empty box, whereas a null ids pointer yields all channels.
            static const std::set<std::string> none;
            ids = it != maps_->departmentChannels.end() ? &it->second : &none;
        } else if (!device.empty()) {
            auto it = maps_->deviceChannels.find(device);
            static const std::set<std::string> none;
            ids = it != maps_->deviceChannels.end() ? &it->second : &none;
        }
        if (ids == nullptr) {
            entries.assign(maps_->channels.begin(), maps_->channels.end());
        } else {
            for (const std::string& id : *ids) {
                auto title = maps_->channels.find(id);
                entries.emplace_back(id, title != maps_->channels.end() ? title->second : id);
            }
        }
    }
    AddEntries(channels_, entries);
}

// Back on "Please select" the id is empty, so both lower boxes list everything again. An empty box
// has no selection and changes nothing.
void CPlaybackTagAdSearch::OnDepartmentChanged()
{
    if (departments_.GetCurSel() < 0)
        return;
    const std::string department = IdOf(departments_);
    FillDevices(department);
    FillChannels(department, "");
}

void CPlaybackTagAdSearch::OnDeviceChanged()
{
    if (devices_.GetCurSel() < 0)
        return;
    const std::string device = IdOf(devices_);
    // The department is passed as empty on purpose, since FillChannels would otherwise list by it
    // and ignore the device.
    FillChannels("", device);
}

// Calls the change handlers itself, because a selection set by code raises no CBN_SELCHANGE. The
// handlers refill the lower boxes and reset their choice, so select the department first, then the
// device, then the channel. An id that is not listed returns false and leaves the selection as it
// was.
bool CPlaybackTagAdSearch::SelectId(UINT box, const std::string& id)
{
    CSkinCbx& b = box == IDC_TAGAD_DEPARTMENT ? departments_ : box == IDC_TAGAD_DEVICE ? devices_ : channels_;
    for (int row = 0; row < b.GetCount(); ++row) {
        const auto* text = reinterpret_cast<const std::string*>(b.GetItemData(row));
        if ((text == nullptr && id.empty()) || (text != nullptr && *text == id)) {
            b.SetCurSel(row);
            if (box == IDC_TAGAD_DEPARTMENT)
                OnDepartmentChanged();
            else if (box == IDC_TAGAD_DEVICE)
                OnDeviceChanged();
            return true;
        }
    }
    return false;
}

// No window, no selection and the "Please select" row all give an empty id. The pointer read here
// stays valid until AddEntries refills the box.
std::string CPlaybackTagAdSearch::IdOf(const CSkinCbx& box)
{
    if (box.GetSafeHwnd() == 0)
        return {};
    const int row = box.GetCurSel();
    if (row < 0)
        return {};
    const auto* text = reinterpret_cast<const std::string*>(box.GetItemData(row));
    return text != nullptr ? Field(*text) : std::string();
}

std::string CPlaybackTagAdSearch::DepartmentId() const
{
    return IdOf(departments_);
}

std::string CPlaybackTagAdSearch::DeviceId() const
{
    return IdOf(devices_);
}

std::string CPlaybackTagAdSearch::ChannelId() const
{
    return IdOf(channels_);
}

// ---- the time ranges -----------------------------------------------------------------------

CDateTimeCtrl* CPlaybackTagAdSearch::Picker(UINT id) const
{
    // Null when the control does not exist, for example before the window is created, or is of
    // another type; callers check for it.
    return dynamic_cast<CDateTimeCtrl*>(const_cast<CPlaybackTagAdSearch*>(this)->GetDlgItem(static_cast<int>(id)));
}

// Reads one end of a range; 0 means no limit and comes from an unchecked box, a missing control or
// a picker without a valid time. The two ends are read separately and not compared, so a start
// later than the end passes through.
int64_t CPlaybackTagAdSearch::RangeValue(UINT check, UINT date, UINT time) const
{
    auto* box = dynamic_cast<CButton*>(const_cast<CPlaybackTagAdSearch*>(this)->GetDlgItem(static_cast<int>(check)));
    if (box == nullptr || box->GetCheck() != BST_CHECKED)
        return 0;
    CDateTimeCtrl* d = Picker(date);
    CDateTimeCtrl* t = Picker(time);
    SYSTEMTIME day{}, clock{};
    if (d == nullptr || t == nullptr || d->GetTime(&day) != GDT_VALID || t->GetTime(&clock) != GDT_VALID)
        return 0;
    // The day comes from the date picker and the clock from the time picker: 3 June in one and
    // 08:30 in the other give 3 June, 08:30.
    return LocalMoment(day, clock);
}

// Both ends of a range hang on the same check box, so unchecking it turns the start and the end to
// 0 together.
int64_t CPlaybackTagAdSearch::VideoTimeFrom() const
{
    return RangeValue(IDC_TAGAD_VIDEO_TIME, IDC_TAGAD_VIDEO_FROM_DATE, IDC_TAGAD_VIDEO_FROM_TIME);
}

int64_t CPlaybackTagAdSearch::VideoTimeTo() const
{
    return RangeValue(IDC_TAGAD_VIDEO_TIME, IDC_TAGAD_VIDEO_TO_DATE, IDC_TAGAD_VIDEO_TO_TIME);
}

int64_t CPlaybackTagAdSearch::TagTimeFrom() const
{
    return RangeValue(IDC_TAGAD_TAG_TIME, IDC_TAGAD_TAG_FROM_DATE, IDC_TAGAD_TAG_FROM_TIME);
}

int64_t CPlaybackTagAdSearch::TagTimeTo() const
{
    return RangeValue(IDC_TAGAD_TAG_TIME, IDC_TAGAD_TAG_TO_DATE, IDC_TAGAD_TAG_TO_TIME);
}

// Both pickers of an end receive the full moment and each shows its own part. They are set even
// when the range is off, so the values are in place once the box is checked.
void CPlaybackTagAdSearch::SetRange(UINT check, UINT dateFrom, UINT timeFrom, UINT dateTo, UINT timeTo, bool on,
                                    int64_t from, int64_t to)
{
    if (auto* box = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(check))))
        box->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    for (UINT id : {dateFrom, timeFrom}) {
        if (CDateTimeCtrl* p = Picker(id))
            p->SetTime(static_cast<time_t>(from));
    }
    for (UINT id : {dateTo, timeTo}) {
        if (CDateTimeCtrl* p = Picker(id))
            p->SetTime(static_cast<time_t>(to));
    }
}

void CPlaybackTagAdSearch::SetVideoRange(bool on, int64_t from, int64_t to)
{
    SetRange(IDC_TAGAD_VIDEO_TIME, IDC_TAGAD_VIDEO_FROM_DATE, IDC_TAGAD_VIDEO_FROM_TIME, IDC_TAGAD_VIDEO_TO_DATE,
             IDC_TAGAD_VIDEO_TO_TIME, on, from, to);
}
