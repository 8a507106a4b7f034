#include "client/ptz/ptzcontroldlg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr COLORREF kPanelBackColour = 0x414141;

std::string EntryText(int number, const std::string& name)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d  %s", number, name.c_str());
    return text;
}

bool LiveKind(const WND_VIDEO_INFO* record)
{
    return record != nullptr && record->busy == 1 && (record->kind == 1 || record->kind == 3);
}

}  // namespace

// ---- Pure arithmetic -------------------------------------------------------------------------

bool ComputeBoxPosition(const RECT& r, int x1, int y1, int x2, int y2, int flag, PtzBoxPosition* out)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // A window of no width or height has no centre to measure from.
    if (w == 0 || h == 0 || out == nullptr)
        return false;
    const int cx = (x1 + x2) / 2;
    const int cy = (y1 + y2) / 2;
    out->x = static_cast<int32_t>((static_cast<int64_t>(cx - (r.left + r.right) / 2) * 16384) / w);
    out->y = static_cast<int32_t>((static_cast<int64_t>(cy - (r.top + r.bottom) / 2) * 16384) / h);
    if (x1 == x2 || y1 == y2) {
        out->zoom = 0;
    } else {
        const int64_t box = static_cast<int64_t>(y2 - y1) * (x2 - x1);
        out->zoom = static_cast<int32_t>((static_cast<int64_t>(h) * w) / box);
    }
    if (flag != 0)
        out->zoom = -out->zoom;
    return true;
}

int NextCruiseTimerIdOf(int* counter)
{
    if (*counter > CPTZControlDlg::kLastCruiseTimerId - 1)
        *counter = 0;
    return ++*counter;
}

int EntryNumber(const std::string& entry)
{
    return std::atoi(entry.substr(0, 3).c_str());
}

// ---- The panel -------------------------------------------------------------------------------

struct CPTZControlDlg::Refresh {
    bool requireVisibleSelected = false;  // only while visible and the window is the selected one
    bool fitSize = false;
    bool autoFlipText = false;
    bool videoStarted = false;  // kind 1 only; the lock and cruise buttons only set, never cleared
    bool projectOnly = false;   // kind 3 only; no state button touched
};

CPTZControlDlg::CPTZControlDlg(CPtzHelper* helper)
    : CMyDialog(IDD_PTZ_CONTROL, nullptr), helper_(helper != nullptr ? helper : CPtzHelper::GetInstance())
{
    RegisterTemplate();
    MakeDialogServices();
}

CPTZControlDlg::~CPTZControlDlg()
{
    if (helper_->Panel() == this)
        helper_->SetPanel(nullptr);
}

void CPTZControlDlg::RegisterTemplate()
{
    qel::bars::RegisterChildTemplate(IDD_PTZ_CONTROL, kWidth, kShortHeight);
}

BOOL CPTZControlDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PTZ_CONTROL, parent);
}

BOOL CPTZControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::string folder = qel::bars::InterfaceFolder();
    skin_.Init(this, folder + "\\PTZ_config.ini", folder, qel::bars::Root(), 0);
    // The panel's shape: the skin without its magenta key.
    if (skin_.backNormal_.m_hObject != 0 &&
        CreateBitmapRegion(skin_.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    const int codes[14] = {kPtzUp,       kPtzLeftUp,    kPtzLeft,     kPtzRight,    kPtzLeftDown,
                           kPtzDown,     kPtzRightDown, kPtzRightUp,  kPtzZoomIn,   kPtzZoomOut,
                           kPtzFocusFar, kPtzFocusNear, kPtzIrisOpen, kPtzIrisClose};
    for (size_t i = 0; i < skin_.m_ptzButtons.size(); ++i)
        skin_.m_ptzButtons[i].SetOperation(this, codes[i]);
    skin_.m_btnSit.EnableWindow(FALSE);
    const COLORREF textColour = qel::toolkit::GetSharedSkin().fontColor;
    skin_.m_cmbPoint.SetTextColor(textColour);
    skin_.m_cmbLoop.SetTextColor(textColour);
    backBrush_.CreateSolidBrush(kPanelBackColour);
    MoveToHeight(kShortHeight);
    UpdateControlsIfVisible();
    return TRUE;
}

void CPTZControlDlg::OnOK()
{
    ShowWindow(SW_HIDE);
}

void CPTZControlDlg::OnPaint()
{
    CPaintDC dc(this);
    skin_.DrawBackground(&dc);
}

void CPTZControlDlg::OnLButtonDown(UINT flags, POINT point)
{
    // The panel body drags the panel.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    CDialog::OnLButtonDown(flags, point);
}

bool CPTZControlDlg::IsPanelVisible() const
{
    return GetSafeHwnd() != 0 && IsWindowVisible();
}

void CPTZControlDlg::MoveToHeight(int height)
{
    if (GetSafeHwnd() == 0)
        return;
    RECT r{};
    GetWindowRect(&r);
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->ScreenToClient(&r);
    MoveWindow(r.left, r.top, kWidth, height, TRUE);
}

int CPTZControlDlg::StepPosition() const
{
    return skin_.m_sliderStep.GetPos();
}

void CPTZControlDlg::UpdateControlsIfVisible()
{
    if (GetSafeHwnd() == 0)
        return;
    const BOOL on = enabled_ != 0 ? TRUE : FALSE;
    for (UINT id = IDC_PTZ_UP; id <= IDC_PTZ_AUX2; ++id)
        if (CWnd* control = GetDlgItem(static_cast<int>(id)); control != nullptr)
            control->EnableWindow(on);
    skin_.m_cmbLoop.EnableWindow(on);
    skin_.m_cmbPoint.EnableWindow(on);
}

void CPTZControlDlg::SetPressed(UINT id, bool pressed)
{
    if (CxSkinButton* b = skin_.Button(id); b != nullptr)
        b->SetFixedState(pressed ? 1 : 0);
}

void CPTZControlDlg::SetText(UINT id, const std::string& text)
{
    if (CxSkinButton* b = skin_.Button(id); b != nullptr) {
        b->SetText(helper_->Translate(text));
        if (b->GetSafeHwnd() != 0)
            b->Invalidate();
    }
}

int CPTZControlDlg::ButtonPressed(UINT id)
{
    CxSkinButton* b = skin_.Button(id);
    return b == nullptr ? -1 : (b->GetFixedState() == 1 ? 1 : 0);
}

std::string CPTZControlDlg::ButtonText(UINT id)
{
    CxSkinButton* b = skin_.Button(id);
    return b == nullptr ? std::string() : b->GetText();
}

std::vector<std::string> CPTZControlDlg::CruiseEntries() const
{
    std::vector<std::string> out;
    auto& combo = const_cast<CSkinCbx&>(skin_.m_cmbLoop);
    for (int i = 0; combo.GetSafeHwnd() != 0 && i < combo.GetCount(); ++i) {
        std::string text;
        combo.GetLBText(i, text);
        out.push_back(text);
    }
    return out;
}

int CPTZControlDlg::SelectedCruiseEntry() const
{
    return skin_.m_cmbLoop.GetSafeHwnd() != 0 ? skin_.m_cmbLoop.GetCurSel() : -1;
}

std::vector<std::string> CPTZControlDlg::PresetEntries() const
{
    std::vector<std::string> out;
    auto& combo = const_cast<CSkinCbx&>(skin_.m_cmbPoint);
    for (int i = 0; combo.GetSafeHwnd() != 0 && i < combo.GetCount(); ++i) {
        std::string text;
        combo.GetLBText(i, text);
        out.push_back(text);
    }
    return out;
}

bool CPTZControlDlg::PresetsLoadedFor(const std::string& cameraId) const
{
    return !cameraId.empty() && presetsLoadedFor_ == cameraId;
}

void CPTZControlDlg::Notice(const std::string& format, const std::string& a, const std::string& b, int grade)
{
    char text[512];
    std::snprintf(text, sizeof text, helper_->Translate(format).c_str(), a.c_str(), b.c_str(), grade);
    helper_->ShowNotice(text);
}

void CPTZControlDlg::NoticeHeldBy(const LOGIC_COMMAND& answer)
{
    // The holder's name as the DMS gave it, without a character cut in half.
    const std::string user =
        ptzrules::CutAtCharacter(std::string(answer.text2, strnlen(answer.text2, sizeof answer.text2)), 63);
    char text[512];
    std::snprintf(text, sizeof text, helper_->Translate("This camera has been locked by %s,the grade is %d!").c_str(),
                  user.c_str(), answer.param[1]);
    helper_->ShowNotice(text);
}

// ---- Refresh ---------------------------------------------------------------------------------

void CPTZControlDlg::RefreshFor(int window, const Refresh& how)
{
    if (helper_->ProjectRunning())
        return;
    WND_VIDEO_INFO* record = helper_->Record(window);
    if (window < 0 || (record != nullptr && record->busy == 1 && record->kind == 4)) {
        HidePresetDialog();
        if (enabled_ != 0) {
            ResetPanel();
            RepaintButtons();
        }
        return;
    }
    if (record == nullptr)
        return;
    if (record->cameraId != currentCamera_)
        HidePresetDialog();
    if (!LiveKind(record) || (how.videoStarted && record->kind != 1) || (how.projectOnly && record->kind != 3))
        return;
    const std::string camera = record->cameraId;
    CDataCenter* store = helper_->Store();
    if (helper_->CanControlPtz(camera, record->isDeviceId) != 0) {
        enabled_ = 1;
        EnableAuxDialogs(true);
        const bool cruiseRuns = store != nullptr && store->RunningCruise(camera.c_str()) != 0;
        const bool locked = store != nullptr && store->IsPtzLocked(camera.c_str()) == 0;
        if (how.videoStarted) {
            if (cruiseRuns) {
                if (CxSkinButton* b = skin_.Button(IDC_PTZ_START_CRUISE))
                    b->ToggleFixedState();
                SetText(IDC_PTZ_START_CRUISE, "Stop");
            }
            if (locked)
                SetPressed(IDC_PTZ_LOCK, true);
        } else if (!how.projectOnly) {
            SetPressed(IDC_PTZ_SIMULATE, record->simulateMode != 0);
            SetPressed(IDC_PTZ_SIT, record->sitMode != 0);
            SetPressed(IDC_PTZ_WIPER, record->rainBrushOn != 0);
            SetPressed(IDC_PTZ_LIGHT, record->lightOn != 0);
            SetPressed(IDC_PTZ_START_CRUISE, cruiseRuns);
            SetText(IDC_PTZ_START_CRUISE, cruiseRuns ? "Stop" : "Start");
            SetPressed(IDC_PTZ_LOCK, locked);
        }
        RepaintButtons();
        if (camera != currentCamera_) {
            currentCamera_ = camera;
            LOGIC_COMMAND query = CPtzHelper::Request(LOT_Ptz_QueryPoint, camera, 0);
            query.param[0] = record->isDeviceId;
            SetParam64(query, 4, 0);
            helper_->Send(query);
            if (store != nullptr && store->GetCruiseConfig(camera.c_str())) {
                FillCruiseList(camera);
                if (cruiseRuns && !how.videoStarted)
                    SelectCruiseEntry(store->RunningCruise(camera.c_str()));
            } else {
                LOGIC_COMMAND cruises = CPtzHelper::Request(LOT_Ptz_LoadCruise, camera, 0);
                cruises.param[0] = record->isDeviceId;
                SetParam64(cruises, 4, 0);
                helper_->Send(cruises);
            }
        }
        if (how.videoStarted && cruiseRuns)
            SelectCruiseEntry(store->RunningCruise(camera.c_str()));
    } else if (enabled_ != 0) {
        ResetPanel();
        RepaintButtons();
    }
    if (how.fitSize)
        FitPanelSize(camera, record->isDeviceId);
    if (how.autoFlipText)
        SetText(IDC_PTZ_AUTO_FLIP, record->autoFlipOn != 0 ? "Stop" : "Auto-Flip");
    UpdateControlsIfVisible();
}

void CPTZControlDlg::FitPanelSize(const std::string& cameraId, int32_t isDeviceId)
{
    if (helper_->CanUseAdvancedPtz(cameraId, isDeviceId) != 0) {
        if (advancedSize_ == 0) {
            RECT r{};
            if (GetSafeHwnd() != 0)
                GetWindowRect(&r);
            if (r.bottom - r.top != kTallHeight)
                MoveToHeight(kTallHeight);
            advancedSize_ = 1;
        }
    } else if (helper_->CanControlPtz(cameraId, isDeviceId) != 0 && advancedSize_ != 0) {
        MoveToHeight(kShortHeight);
        advancedSize_ = 0;
        EnableAuxDialogs(false);
        HideAuxDialogs();
    }
}

void CPTZControlDlg::OnWindowSelected(int window)
{
    RefreshFor(window, Refresh{});
}

void CPTZControlDlg::OnWindowSelectedVisible(int window)
{
    if (!IsPanelVisible() || window != helper_->SelectedWindow())
        return;
    Refresh how;
    how.fitSize = true;
    how.autoFlipText = true;
    RefreshFor(window, how);
}

void CPTZControlDlg::RefreshForSelectedWindow()
{
    Refresh how;
    how.fitSize = true;
    RefreshFor(helper_->SelectedWindow(), how);
}

void CPTZControlDlg::RefreshOnVideoStarted(int window)
{
    if (!IsPanelVisible() || window < 0 || window != helper_->SelectedWindow())
        return;
    Refresh how;
    how.videoStarted = true;
    RefreshFor(window, how);
}

void CPTZControlDlg::RefreshForProjectWindow()
{
    if (!IsPanelVisible())
        return;
    Refresh how;
    how.projectOnly = true;
    RefreshFor(helper_->SelectedWindow(), how);
}

void CPTZControlDlg::ResetPanel()
{
    if (!IsPanelVisible())
        return;
    enabled_ = 0;
    currentCamera_.clear();
    for (UINT id : {IDC_PTZ_SIMULATE, IDC_PTZ_SIT, IDC_PTZ_START_CRUISE, IDC_PTZ_LOCK, IDC_PTZ_LIGHT, IDC_PTZ_WIPER,
                    IDC_PTZ_MENU, IDC_PTZ_AUTO_FLIP, IDC_PTZ_AUX1, IDC_PTZ_AUX2})
        SetPressed(id, false);
    SetText(IDC_PTZ_START_CRUISE, "Start");
    EnableAuxDialogs(false);
    UpdateControlsIfVisible();
}

void CPTZControlDlg::RepaintButtons()
{
    for (UINT id : {IDC_PTZ_UP, IDC_PTZ_SIMULATE, IDC_PTZ_SIT, IDC_PTZ_START_CRUISE, IDC_PTZ_LOCK, IDC_PTZ_LIGHT,
                    IDC_PTZ_WIPER, IDC_PTZ_MENU, IDC_PTZ_AUTO_FLIP, IDC_PTZ_AUX1, IDC_PTZ_AUX2})
        if (CxSkinButton* b = skin_.Button(id); b != nullptr && b->GetSafeHwnd() != 0)
            b->Invalidate();
}

int CPTZControlDlg::FillCruiseList(const std::string& cameraId)
{
    if (skin_.m_cmbLoop.GetSafeHwnd() == 0)
        return 0;
    skin_.m_cmbLoop.ResetContent();
    CDataCenter* store = helper_->Store();
    if (cameraId.empty() || store == nullptr)
        return 0;
    std::unique_ptr<XMLCruiseConfigParser> document = store->GetCruiseConfig(cameraId.c_str());
    if (!document)
        return 0;
    for (PtzCruise* c = document->GetFirstCruise(); c != nullptr; c = document->GetNextCruise())
        skin_.m_cmbLoop.AddString(EntryText(c->id, c->name));
    return 0;
}

void CPTZControlDlg::SelectCruiseEntry(int cruiseId)
{
    const std::string prefix = std::to_string(cruiseId);
    const std::vector<std::string> entries = CruiseEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(0, prefix.size(), prefix) == 0) {
            skin_.m_cmbLoop.SetCurSel(static_cast<int>(i));
            return;
        }
    }
}

void CPTZControlDlg::FillPresetList()
{
    if (skin_.m_cmbPoint.GetSafeHwnd() == 0)
        return;
    skin_.m_cmbPoint.ResetContent();
    if (CDataCenter* store = helper_->Store(); store != nullptr)
        for (const auto& [number, point] : store->GetPresetPoints())
            skin_.m_cmbPoint.AddString(
                EntryText(number, std::string(point.name, strnlen(point.name, sizeof point.name))));
    skin_.m_cmbPoint.SetCurSel(-1);
}

// ---- Answers ---------------------------------------------------------------------------------

int CPTZControlDlg::OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (GetSafeHwnd() == 0)
        return -1;
    switch (request.id) {
        case LOT_Ptz_QueryPoint:
            OnPresetQueryAnswer(request, answer);
            break;
        case LOT_Ptz_LoadCruise:
            OnCruiseQueryAnswer(answer);
            break;
        case LOT_Ptz_Preset:
            OnPresetSetAnswer(request, answer);
            break;
        case LOT_Ptz_Lock:
            OnLockAnswer(request, answer);
            break;
        case LOT_Ptz_PresetGoto:
            OnGotoPresetAnswer(request, answer);
            break;
        case LOT_Ptz_Move:
        case LOT_Ptz_Camera:
        case LOT_Ptz_Sit:
        case LOT_Ptz_Light:
        case LOT_Ptz_Wiper:
            OnControlAnswer(request, answer);
            break;
        default:
            break;
    }
    return 0;
}

void CPTZControlDlg::OnPresetQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result != LR_OK) {
        if (presetsLoadedFor_ == request.text1)
            presetsLoadedFor_.clear();
        helper_->MessageBox("Failed to query prepoint of this camera!");
        return;
    }
    presetsLoadedFor_ = request.text1;
    FillPresetList();
}

void CPTZControlDlg::OnCruiseQueryAnswer(const LOGIC_COMMAND& answer)
{
    if (answer.result != LR_OK) {
        helper_->MessageBox("Failed to operate cruise of this camera!");
        return;
    }
    const WND_VIDEO_INFO* record = helper_->Record(helper_->SelectedWindow());
    if (record != nullptr)
        FillCruiseList(record->cameraId);
}

void CPTZControlDlg::OnPresetSetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    CDataCenter* store = helper_->Store();
    if (answer.result != LR_OK) {
        if (answer.param[0] == kPtzHeldByOther) {
            ReleaseCameraControl(request.text2);
            NoticeHeldBy(answer);
        } else {
            helper_->ShowNotice(helper_->Translate("Set prepoint failed!"));
        }
        RedoPresetDialog();
        return;
    }
    if (store != nullptr) {
        CDataCenter::PresetMap points = store->GetPresetPoints();
        ptzrules::ApplyPresetAnswer(points, request);
        store->SetPresetPoints(points);
    }
    FillPresetList();
    RefillPresetDialog();
}

void CPTZControlDlg::OnControlAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result == LR_OK)
        return;
    // A device opened as one camera answers moves it cannot make; those stay silent.
    if ((request.id == LOT_Ptz_Move || request.id == LOT_Ptz_Camera) && request.param[4] != 0)
        return;
    if (answer.param[0] == kPtzHeldByOther) {
        ReleaseCameraControl(request.text1);
        NoticeHeldBy(answer);
    } else if (answer.param[0] == kPtzNoControlRight) {
        ReleaseCameraControl(request.text1);
        helper_->ShowNotice(helper_->Translate("The user has no rights to control the PTZ!"));
    }
}

void CPTZControlDlg::OnLockAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const bool lockRequest = request.param[1] == 1;
    if (answer.result != LR_OK) {
        if (answer.param[0] == kPtzLockTaken) {
            ReleaseCameraControl(request.text1);
            NoticeHeldBy(answer);
        } else if (lockRequest) {
            helper_->MessageBox("Failed to lock this camera!");
        }
        return;
    }
    if (!lockRequest)
        return;
    if (lockTimer_ == 0)
        lockTimer_ = SetTimer(kLockTimer, kLockTimerMs);
    const WND_VIDEO_INFO* record = helper_->Record(helper_->SelectedWindow());
    if (record != nullptr && record->cameraId == request.text1)
        if (CxSkinButton* b = skin_.Button(IDC_PTZ_LOCK); b != nullptr) {
            b->ToggleFixedState();
            if (b->GetSafeHwnd() != 0)
                b->Invalidate();
        }
}

void CPTZControlDlg::OnGotoPresetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result == LR_OK)
        return;
    const std::string camera = request.text1;
    if (answer.param[0] == kPtzHeldByOther) {
        const int64_t kind = GetParam64(request, 6);
        if (kind == 1) {
            ReleaseCameraControl(camera);
            if (request.param[1] == 1)
                NoticeHeldBy(answer);
        } else if (kind == 2) {
            auto it = running_.find(camera);
            if (it == running_.end() || it->second.cruise == nullptr)
                return;
            const std::string cruise = std::to_string(it->second.cruise->id) + " " + it->second.cruise->name;
            const std::string user =
                ptzrules::CutAtCharacter(std::string(answer.text2, strnlen(answer.text2, sizeof answer.text2)), 63);
            const int grade = answer.param[1];
            ReleaseCameraControl(camera);
            char text[512];
            std::snprintf(
                text, sizeof text,
                helper_
                    ->Translate(
                        "Cruise %s has been stopped, because this camera has been locked by %s,the grade is %d!")
                    .c_str(),
                cruise.c_str(), user.c_str(), grade);
            helper_->ShowNotice(text);
        }
    } else if (answer.param[0] == kPtzNoControlRight) {
        ReleaseCameraControl(camera);
        helper_->ShowNotice(helper_->Translate("The user has no rights to control the PTZ!"));
    }
}

int CPTZControlDlg::OnCameraLockedNotify(const LOGIC_COMMAND& event)
{
    CDataCenter* store = helper_->Store();
    if (GetSafeHwnd() == 0 || store == nullptr)
        return -1;
    char channelId[32] = {};
    char title[32] = {};
    if (store->GetChannelIdAndTitle(event.text1, event.param[1], channelId, title) != 0)
        return -1;
    ReleaseCameraControl(channelId);
    const std::string user =
        ptzrules::CutAtCharacter(std::string(event.text2, strnlen(event.text2, sizeof event.text2)), 63);
    char text[512];
    std::snprintf(text, sizeof text, helper_->Translate("Camera %s has been locked by %s,the grade is %d!").c_str(),
                  title, user.c_str(), event.param[0]);
    helper_->ShowNotice(text);
    return 0;
}

// ---- Requests --------------------------------------------------------------------------------

void CPTZControlDlg::GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify)
{
    if (helper_->CanUseAdvancedPtz(cameraId, isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_PresetGoto, cameraId, isDeviceId);
    command.param[0] = preset;
    command.param[1] = notify;
    SetParam64(command, 6, 1);
    helper_->Send(command);
}

void CPTZControlDlg::SendPtzCode(int code, int value)
{
    const WND_VIDEO_INFO* record = helper_->SelectedLiveRecord();
    if (record == nullptr || helper_->CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Move, record->cameraId, record->isDeviceId);
    command.param[0] = code;
    if (value != -1)
        command.param[1] = value;
    helper_->Send(command);
    if (CDataCenter* store = helper_->Store(); store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
}

void CPTZControlDlg::SendDirectionControl(int code, int step, int phase, int stop, bool log)
{
    const int window = helper_->SelectedWindow();
    if (window < 0 || helper_->ProjectRunning())
        return;
    const WND_VIDEO_INFO* record = helper_->Record(window);
    if (record == nullptr)
        return;
    CDataCenter* store = helper_->Store();
    if (step >= 8) {
        DEVICE_INFO device{};
        int32_t number = 0;
        if (store == nullptr || store->ResolveDeviceOrChannel(record->cameraId.c_str(), &device, &number) != 0)
            return;
        if (device.manufacturer == 2)
            step = 7;
    }
    if (!LiveKind(record) || helper_->CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Move, record->cameraId, record->isDeviceId);
    command.param[0] = code;
    command.param[1] = step;
    SetParam64(command, 6, phase);
    command.param[8] = stop;
    helper_->Send(command);
    if (stop == 0 && store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
    if (log)
        helper_->LogDirectionControl(record->cameraId, code, step, stop);
}

void CPTZControlDlg::SendLensControl(int code, int sense, int phase, int stop, bool log)
{
    const int window = helper_->SelectedWindow();
    if (window < 0 || helper_->ProjectRunning())
        return;
    const WND_VIDEO_INFO* record = helper_->Record(window);
    if (!LiveKind(record) || helper_->CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Camera, record->cameraId, record->isDeviceId);
    command.param[0] = code;
    command.param[1] = sense;
    SetParam64(command, 6, phase);
    command.param[8] = stop;
    command.param[9] = StepPosition();
    helper_->Send(command);
    if (stop == 0)
        if (CDataCenter* store = helper_->Store(); store != nullptr)
            store->TouchPtzLock(record->cameraId.c_str());
    if (log)
        helper_->LogLensControl(record->cameraId, code, stop);
}

// ---- Buttons ---------------------------------------------------------------------------------

BOOL CPTZControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    using Handler = void (CPTZControlDlg::*)();
    static const std::pair<UINT, Handler> kCommands[] = {
        {IDC_PTZ_MOVE_TO, &CPTZControlDlg::OnMoveTo},
        {IDC_PTZ_SET_PRESET, &CPTZControlDlg::OnSetPreset},
        {IDC_PTZ_SET_CRUISE, &CPTZControlDlg::OnSetCruise},
        {IDC_PTZ_LIGHT, &CPTZControlDlg::OnLight},
        {IDC_PTZ_WIPER, &CPTZControlDlg::OnWiper},
        {IDC_PTZ_MENU, &CPTZControlDlg::OnPtzMenu},
        {IDC_PTZ_AUTO_FLIP, &CPTZControlDlg::OnAutoFlip},
        {IDC_PTZ_AUX1, &CPTZControlDlg::OnAux1},
        {IDC_PTZ_AUX2, &CPTZControlDlg::OnAux2},
        {IDC_PTZ_ADVANCED, &CPTZControlDlg::OnAdvanced},
        {IDC_PTZ_LOCK, &CPTZControlDlg::OnLock},
        {IDC_PTZ_SIMULATE, &CPTZControlDlg::OnSimulate},
        {IDC_PTZ_SIT, &CPTZControlDlg::OnSit},
        {IDC_PTZ_START_CRUISE, &CPTZControlDlg::OnStartStopCruise},
        {IDC_PTZ_SWITCH, &CPTZControlDlg::OnOK},
    };
    if (HIWORD(wParam) == BN_CLICKED)
        for (const auto& [id, handler] : kCommands)
            if (id == LOWORD(wParam)) {
                (this->*handler)();
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}

void CPTZControlDlg::OnMoveTo()
{
    std::string text;
    const int selection = skin_.m_cmbPoint.GetCurSel();
    if (selection >= 0)
        skin_.m_cmbPoint.GetLBText(selection, text);
    if (text.empty()) {
        helper_->MessageBox("Please select an item!");
        return;
    }
    const WND_VIDEO_INFO* record = helper_->Record(helper_->SelectedWindow());
    if (record == nullptr || record->busy != 1 || record->kind != 1)
        return;
    GotoPreset(EntryNumber(text), record->cameraId, record->isDeviceId, 1);
}

void CPTZControlDlg::OnLight()
{
    WND_VIDEO_INFO* record = helper_->SelectedLiveRecord();
    if (record == nullptr || helper_->CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    record->lightOn = record->lightOn != 0 ? 0 : 1;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Light, record->cameraId, record->isDeviceId);
    command.param[0] = record->lightOn;
    helper_->Send(command);
    SetPressed(IDC_PTZ_LIGHT, record->lightOn != 0);
    RepaintButtons();
    helper_->LogSwitchControl(record->cameraId, kPtzLight, record->lightOn);
}

void CPTZControlDlg::OnWiper()
{
    WND_VIDEO_INFO* record = helper_->SelectedLiveRecord();
    if (record == nullptr || helper_->CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    record->rainBrushOn = record->rainBrushOn != 0 ? 0 : 1;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Wiper, record->cameraId, record->isDeviceId);
    command.param[0] = record->rainBrushOn;
    helper_->Send(command);
    SetPressed(IDC_PTZ_WIPER, record->rainBrushOn != 0);
    RepaintButtons();
    helper_->LogSwitchControl(record->cameraId, kPtzRainBrush, record->rainBrushOn);
}

void CPTZControlDlg::OnAutoFlip()
{
    WND_VIDEO_INFO* record = helper_->Record(helper_->SelectedWindow());
    if (record == nullptr)
        return;
    if (autoFlip_ != 0) {
        SendPtzCode(kPtzAutoFlipOff, -1);
        SetText(IDC_PTZ_AUTO_FLIP, "Auto-Flip");
        autoFlip_ = 0;
        record->autoFlipOn = 0;
    } else {
        SendPtzCode(kPtzAutoFlipOn, -1);
        SetText(IDC_PTZ_AUTO_FLIP, "Stop");
        autoFlip_ = 1;
        record->autoFlipOn = 1;
    }
}

void CPTZControlDlg::OnAdvanced()
{
    const WND_VIDEO_INFO* record = helper_->Record(helper_->SelectedWindow());
    if (record == nullptr || helper_->CanUseAdvancedPtz(record->cameraId, record->isDeviceId) == 0) {
        helper_->MessageBox("No right to advanced ptz!");
        return;
    }
    MoveToHeight(advancedSize_ != 0 ? kShortHeight : kTallHeight);
    advancedSize_ = advancedSize_ != 0 ? 0 : 1;
}

// ---- Lock and modes --------------------------------------------------------------------------

void CPTZControlDlg::OnLock()
{
    const WND_VIDEO_INFO* record = helper_->SelectedLiveRecord();
    CDataCenter* store = helper_->Store();
    if (record == nullptr || store == nullptr || helper_->CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Lock, record->cameraId, record->isDeviceId);
    if (store->IsPtzLocked(record->cameraId.c_str()) == 0) {
        command.param[1] = 2;
        helper_->Send(command);
        SetPressed(IDC_PTZ_LOCK, false);
        RepaintButtons();
        store->RemovePtzLock(record->cameraId.c_str());
    } else {
        command.param[1] = 1;
        helper_->Send(command);
    }
}

void CPTZControlDlg::CheckLockTimeouts()
{
    CDataCenter* store = helper_->Store();
    if (store == nullptr)
        return;
    const PtzServices& s = helper_->Services();
    const int64_t now = s.now ? s.now() : static_cast<int64_t>(std::time(nullptr));
    int timeout = s.ptzTimeout ? s.ptzTimeout() : 30;
    if (timeout < 1)
        timeout = 30;
    const PtzLockList locks = store->GetPtzLockList();
    const WND_VIDEO_INFO* selected = helper_->Record(helper_->SelectedWindow());
    for (const PTZ_LOCK_ENTRY& entry : locks) {
        if (static_cast<uint64_t>(now - entry.lockTime) < static_cast<uint64_t>(timeout))
            continue;
        LOGIC_COMMAND command =
            CPtzHelper::Request(LOT_Ptz_Lock, entry.channelId, store->IsDeviceIPC(entry.channelId.c_str()));
        command.param[1] = 2;
        helper_->Send(command);
        if (selected != nullptr && selected->cameraId == entry.channelId) {
            SetPressed(IDC_PTZ_LOCK, false);
            RepaintButtons();
        }
        store->RemovePtzLock(entry.channelId.c_str());
    }
    if (locks.empty() && lockTimer_ != 0) {
        KillTimer(kLockTimer);
        lockTimer_ = 0;
    }
}

void CPTZControlDlg::SwitchModesOff(int window, WND_VIDEO_INFO* record)
{
    const PtzServices& s = helper_->Services();
    if (record->simulateMode != 0) {
        if (s.setSimulateMode)
            s.setSimulateMode(window, false);
        record->simulateMode = 0;
    }
    if (record->sitMode != 0) {
        if (s.setSitMode)
            s.setSitMode(window, false);
        record->sitMode = 0;
    }
}

void CPTZControlDlg::OnSimulate()
{
    int window = -1;
    WND_VIDEO_INFO* record = helper_->SelectedLiveRecord(false, &window);
    if (record == nullptr)
        return;
    const PtzServices& s = helper_->Services();
    if (record->sitMode != 0) {
        if (s.setSitMode)
            s.setSitMode(window, false);
        record->sitMode = 0;
        SetPressed(IDC_PTZ_SIT, false);
    }
    if (CxSkinButton* b = skin_.Button(IDC_PTZ_SIMULATE))
        b->ToggleFixedState();
    record->simulateMode = record->simulateMode != 0 ? 0 : 1;
    if (s.setSimulateMode)
        s.setSimulateMode(window, record->simulateMode != 0);
    if (record->simulateMode != 0) {
        if (s.setMaxPtzStep)
            s.setMaxPtzStep(8);
        if (CWnd* parent = GetParent(); parent != nullptr)
            parent->SetFocus();
    }
    RepaintButtons();
}

void CPTZControlDlg::OnSit()
{
    HWND render = 0;
    const int window = helper_->SelectedWindow(&render);
    WND_VIDEO_INFO* record = helper_->SelectedLiveRecord();
    if (record == nullptr || render == 0)
        return;
    const PtzServices& s = helper_->Services();
    if (record->simulateMode != 0) {
        if (s.setSimulateMode)
            s.setSimulateMode(window, false);
        record->simulateMode = 0;
        SetPressed(IDC_PTZ_SIMULATE, false);
    }
    if (CxSkinButton* b = skin_.Button(IDC_PTZ_SIT))
        b->ToggleFixedState();
    record->sitMode = record->sitMode != 0 ? 0 : 1;
    if (s.setSitMode)
        s.setSitMode(window, record->sitMode != 0);
    if (record->sitMode != 0)
        if (CWnd* parent = GetParent(); parent != nullptr)
            parent->SetFocus();
    RepaintButtons();
}

void CPTZControlDlg::OnMousePtzEvent(int window, int direction, int step)
{
    if (window < 0 || window != helper_->SelectedWindow())
        return;
    SendDirectionControl(direction, step, kPhaseStart, 0, false);
}

void CPTZControlDlg::WheelZoom(int direction)
{
    int window = -1;
    const WND_VIDEO_INFO* record = helper_->SelectedLiveRecord(false, &window);
    if (record == nullptr || helper_->CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    const PtzServices& s = helper_->Services();
    if (!s.simulateMode || !s.simulateMode(window))
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Camera, record->cameraId, record->isDeviceId);
    command.param[0] = kPtzZoomIn;
    command.param[1] = direction;
    helper_->Send(command);
    if (CDataCenter* store = helper_->Store(); store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
}

void CPTZControlDlg::OnBoxPositionEvent(int window, int x1, int y1, int x2, int y2, int flag)
{
    if (window < 0 || window != helper_->SelectedWindow() || helper_->ProjectRunning())
        return;
    const WND_VIDEO_INFO* record = helper_->Record(window);
    if (record == nullptr || !((record->busy == 1 && record->kind == 1) || record->kind == 3) ||
        helper_->CanControlPtz(record->cameraId, record->isDeviceId) == 0)
        return;
    RECT client{};
    const PtzServices& s = helper_->Services();
    if (!s.renderClientRect || !s.renderClientRect(window, &client))
        return;
    PtzBoxPosition position;
    if (!ComputeBoxPosition(client, x1, y1, x2, y2, flag, &position))
        return;
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_Sit, record->cameraId, record->isDeviceId);
    command.param[0] = position.x;
    command.param[1] = position.y;
    SetParam64(command, 6, position.zoom);
    helper_->Send(command);
    if (CDataCenter* store = helper_->Store(); store != nullptr)
        store->TouchPtzLock(record->cameraId.c_str());
}

// ---- Cruises ---------------------------------------------------------------------------------

void CPTZControlDlg::OnStartStopCruise()
{
    const WND_VIDEO_INFO* record = helper_->Record(helper_->SelectedWindow());
    CDataCenter* store = helper_->Store();
    if (record == nullptr || store == nullptr)
        return;
    if (store->RunningCruise(record->cameraId.c_str()) == 0) {
        std::string text;
        const int selection = skin_.m_cmbLoop.GetCurSel();
        if (selection >= 0)
            skin_.m_cmbLoop.GetLBText(selection, text);
        if (text.empty()) {
            helper_->MessageBox("please select an item!");
            return;
        }
        HidePresetDialog();
        StartCruise(record->cameraId, record->isDeviceId);
    } else {
        StopCruise(record->cameraId);
        SetText(IDC_PTZ_START_CRUISE, "Start");
    }
    if (CxSkinButton* b = skin_.Button(IDC_PTZ_START_CRUISE)) {
        b->ToggleFixedState();
        if (b->GetSafeHwnd() != 0)
            b->Invalidate();
    }
}

void CPTZControlDlg::StartCruise(const std::string& cameraId, int32_t isDeviceId)
{
    std::string text;
    const int selection = skin_.m_cmbLoop.GetCurSel();
    if (selection >= 0)
        skin_.m_cmbLoop.GetLBText(selection, text);
    if (StartCruiseById(cameraId, isDeviceId, EntryNumber(text)))
        SetText(IDC_PTZ_START_CRUISE, "Stop");
}

bool CPTZControlDlg::StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId)
{
    CDataCenter* store = helper_->Store();
    if (store == nullptr)
        return false;
    RunningCruise run;
    run.document = store->GetCruiseConfig(cameraId.c_str());
    if (!run.document)
        return false;
    run.cruise = run.document->FindCruise(cruiseId);
    if (run.cruise == nullptr)
        return false;
    PtzCruisePoint* first = run.cruise->GetFirstRunPoint();
    if (first == nullptr)
        return false;
    StopCruise(cameraId);
    const PtzCruisePoint point = *first;
    running_[cameraId] = std::move(run);
    store->SetRunningCruise(cameraId.c_str(), cruiseId);
    const int timerId = NextCruiseTimerId();
    cruiseTimers_[timerId] = cameraId;
    RunCruiseStep(point, cameraId, timerId, isDeviceId);
    return true;
}

void CPTZControlDlg::RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId,
                                   int32_t isDeviceId)
{
    LOGIC_COMMAND command = CPtzHelper::Request(LOT_Ptz_PresetGoto, cameraId, isDeviceId);
    command.param[0] = point.code;
    SetParam64(command, 6, 2);
    helper_->Send(command);
    // A stay below a second (documents of the server can hold 0) would step without pause.
    if (GetSafeHwnd() != 0)
        SetTimer(static_cast<UINT_PTR>(timerId), static_cast<UINT>(CruiseStayMs(point.stay)));
}

void CPTZControlDlg::StopCruise(const std::string& cameraId)
{
    for (auto it = cruiseTimers_.begin(); it != cruiseTimers_.end(); ++it) {
        if (it->second != cameraId)
            continue;
        if (GetSafeHwnd() != 0)
            KillTimer(static_cast<UINT_PTR>(it->first));
        cruiseTimers_.erase(it);
        running_.erase(cameraId);
        if (CDataCenter* store = helper_->Store(); store != nullptr)
            store->RemoveRunningCruise(cameraId.c_str());
        return;
    }
}

void CPTZControlDlg::OnTimer(UINT_PTR id)
{
    if (id == kLockTimer)
        CheckLockTimeouts();
    else
        OnCruiseTimer(id);
    CDialog::OnTimer(id);
}

void CPTZControlDlg::OnCruiseTimer(UINT_PTR id)
{
    auto timer = cruiseTimers_.find(static_cast<int>(id));
    if (timer == cruiseTimers_.end())
        return;
    const std::string camera = timer->second;
    auto run = running_.find(camera);
    CDataCenter* store = helper_->Store();
    if (run == running_.end() || store == nullptr || store->RunningCruise(camera.c_str()) == 0)
        return;
    KillTimer(id);
    PtzCruisePoint* next = run->second.cruise->GetNextRunPoint();
    if (next == nullptr)
        return;
    RunCruiseStep(*next, camera, static_cast<int>(id), store->IsDeviceIPC(camera.c_str()));
}

int CPTZControlDlg::ReleaseCameraControl(const std::string& cameraId)
{
    if (cameraId.empty())
        return -1;
    for (int i = 0; i < CVideoWindowRecords::kCount; ++i) {
        WND_VIDEO_INFO* record = helper_->Record(i);
        if (record != nullptr && record->cameraId == cameraId)
            SwitchModesOff(i, record);
    }
    StopCruise(cameraId);
    if (CDataCenter* store = helper_->Store(); store != nullptr)
        store->RemovePtzLock(cameraId.c_str());
    const WND_VIDEO_INFO* selected = helper_->Record(helper_->SelectedWindow());
    if (IsPanelVisible() && LiveKind(selected) && selected->cameraId == cameraId) {
        enabled_ = helper_->CanControlPtz(cameraId, selected->isDeviceId);
        for (UINT id :
             {IDC_PTZ_SIMULATE, IDC_PTZ_SIT, IDC_PTZ_START_CRUISE, IDC_PTZ_LOCK, IDC_PTZ_WIPER, IDC_PTZ_LIGHT})
            SetPressed(id, false);
        SetText(IDC_PTZ_START_CRUISE, "Start");
        RepaintButtons();
    }
    return 0;
}

void CPTZControlDlg::ClearAllPtzState()
{
    for (int i = 0; i < CVideoWindowRecords::kCount; ++i) {
        WND_VIDEO_INFO* record = helper_->Record(i);
        if (record == nullptr)
            break;
        SwitchModesOff(i, record);
    }
    for (const auto& [timerId, camera] : cruiseTimers_)
        if (GetSafeHwnd() != 0)
            KillTimer(static_cast<UINT_PTR>(timerId));
    CDataCenter* store = helper_->Store();
    for (const auto& [camera, run] : running_)
        if (store != nullptr)
            store->RemoveRunningCruise(camera.c_str());
    cruiseTimers_.clear();
    running_.clear();
    helper_->UnlockAllCameras();
    if (IsPanelVisible() && enabled_ != 0) {
        ResetPanel();
        RepaintButtons();
    }
}

void CPTZControlDlg::OnRightsChanged()
{
    if (helper_->ProjectRunning())
        return;
    for (int i = 0; i < CVideoWindowRecords::kCount; ++i) {
        WND_VIDEO_INFO* record = helper_->Record(i);
        if (record == nullptr)
            continue;
        if (record->busy == 1) {
            if (helper_->CanControlPtz(record->cameraId, record->isDeviceId) == 0) {
                SwitchModesOff(i, record);
                StopCruise(record->cameraId);
                helper_->UnlockCamera(record->cameraId, record->isDeviceId);
            }
        } else {
            SwitchModesOff(i, record);
        }
    }
    if (IsPanelVisible())
        RefreshForSelectedWindow();
}
