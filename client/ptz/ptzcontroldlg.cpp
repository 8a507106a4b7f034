/*
 * Drives the PTZ control panel: a modeless dialog whose buttons, lists and height follow the
 * camera of the selected video window. Window changes, a started video and changed rights lead to
 * RefreshFor, which asks PtzPanelRules what applies, sets the buttons and, for a new camera, gets
 * its presets and cruises. Clicks arrive through OnCommand and timers through OnTimer; most of the
 * work behind them is done by four parts for sub-dialogs, cruises, commands and answers, which see
 * the panel as IPtzPanelHost. enabled_, currentCamera_ and advancedSize_ carry the panel's state
 * from one call to the next. The forwarding methods need the constructor to have finished, since
 * it creates the parts they call.
 */
#include "client/ptz/ptzcontroldlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/ptz/cruiserules.h"
#include "client/ptz/ptzanswers.h"
#include "client/ptz/ptzcommands.h"
#include "client/ptz/ptzcruiserunner.h"
#include "client/ptz/ptzpanelrules.h"
#include "client/ptz/ptzsubdialogs.h"
#include "client/shell/clientconfig.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/skincommon.h"

using ptzpanel::EntryText;
using ptzpanel::LiveKind;

namespace {

// Red, green and blue are all 0x41 (65), a dark grey that reads the same in either byte order.
constexpr COLORREF kPanelBackColour = 0x414141;

}  // namespace

// ---- The panel -------------------------------------------------------------------------------

struct CPTZControlDlg::Refresh {
    bool requireVisibleSelected = false;  // only while visible and the window is the selected one
    bool fitSize = false;
    bool autoFlipText = false;
    bool videoStarted = false;  // kind 1 only; the lock and cruise buttons only set, never cleared
    bool projectOnly = false;   // kind 3 only; no state button touched
};

// The template is registered here so that Create can find it later. The order of the parts
// matters: the cruise runner takes a reference to the sub-dialogs, and the answers take references
// to the other three, so they come last.
CPTZControlDlg::CPTZControlDlg(CPtzHelper* helper) : CMyDialog(IDD_PTZ_CONTROL, nullptr), helper_(helper)
{
    RegisterTemplate();
    IPtzPanelHost& host = *this;
    subDialogs_ = std::make_unique<CPtzSubDialogs>(host, MakeDialogServices());
    cruises_ = std::make_unique<CPtzCruiseRunner>(host, *subDialogs_, skin_.m_cmbLoop, skin_.m_btnOnLoop);
    commands_ = std::make_unique<CPtzCommands>(host, skin_.m_cmbPoint, skin_.m_btnSimulate, skin_.m_btnSit);
    answers_ = std::make_unique<CPtzAnswers>(host, *subDialogs_, *cruises_, *commands_, skin_.m_btnLock);
}

// Bundles what the sub-dialogs need as callbacks, so they depend on neither the helper nor the
// panel class. The lambdas hold bare pointers to the helper and to this panel, so both must
// outlive their use. Those that go through the panel reach cruises_, commands_ or answers_, which
// are still empty when this runs in the constructor; they must not be called before it ends.
PtzDialogServices CPTZControlDlg::MakeDialogServices()
{
    CPtzHelper* helper = helper_;
    PtzDialogServices s;
    s.send = [helper](LOGIC_COMMAND& command) { return helper->Send(command); };
    s.selectedWindow = [helper] { return helper->SelectedWindow(); };
    s.windowRecord = [helper](int window) { return helper->Record(window); };
    s.dataStore = [helper] { return helper->Store(); };
    s.translate = helper->Translation();
    // Without a context the skin folder keeps its default value.
    if (const ClientContext* context = helper->Services().context)
        s.skinFolder = context->RootPath() + context->InterfacePath();
    s.canControlPtz = [helper](const std::string& cameraId, int isDeviceId) {
        return helper->CanControlPtz(cameraId, isDeviceId) != 0;
    };
    // SendPtzCode reports nothing, so the 0 returned here says nothing about whether the request
    // went out.
    s.sendPtzCode = [this](int code, int value) {
        SendPtzCode(code, value);
        return 0;
    };
    s.fillCruiseList = [this](const std::string& cameraId) { FillCruiseList(cameraId); };
    s.selectCruise = [this](int cruiseId) { SelectCruiseEntry(cruiseId); };
    s.presetItems = [this] { return PresetEntries(); };
    s.presetsLoadedFor = [this](const std::string& cameraId) { return PresetsLoadedFor(cameraId); };
    // Looks the key up in kTimeOutKeys and takes the configured value at the same index, so that
    // table and the configuration's time-outs must keep the same order. A value of 0 or below
    // counts as not set: a configured 0 gives the key's defaultMs, a configured 3000 gives 3000.
    s.timeOut = [helper](const std::string& key) {
        const ClientContext* context = helper->Services().context;
        for (int i = 0; i < TO_Count; ++i) {
            if (key != kTimeOutKeys[i].key)
                continue;
            const int ms = context != nullptr ? context->Config().TimeOuts()[static_cast<size_t>(i)] : 0;
            return ms > 0 ? ms : kTimeOutKeys[i].defaultMs;
        }
        // A key that is not in the table gets ten seconds.
        return 10000;
    };
    return s;
}

// The helper's pointer is cleared only while it still names this panel, so a panel registered
// since then stays registered.
CPTZControlDlg::~CPTZControlDlg()
{
    if (helper_->Panel() == this)
        helper_->SetPanel(nullptr);
}

void CPTZControlDlg::RegisterTemplate()
{
    qel::bars::RegisterChildTemplate(IDD_PTZ_CONTROL, kWidth, kShortHeight);
}

// Modeless: the call returns at once and the panel lives on until its window is destroyed. It
// relies on the template the constructor registered.
BOOL CPTZControlDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PTZ_CONTROL, parent);
}

BOOL CPTZControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The interface set of the helper's context (none without one: the panel has no skin).
    const ClientContext* context = helper_->Services().context;
    const std::string folder = context != nullptr ? context->InterfacePath() : std::string();
    const std::string root = context != nullptr ? context->RootPath() : std::string();
    // Set before Init, so the translation is already in place while the skin sets up its controls.
    skin_.translate = helper_->Translation();
    skin_.Init(this, folder + "\\PTZ_config.ini", folder, root, 0);
    // The panel's shape: the skin without its magenta key.
    if (skin_.backNormal_.m_hObject != 0 &&
        CreateBitmapRegion(skin_.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    // Paired by index with skin_.m_ptzButtons: entry 2, kPtzLeft, goes to the third button. The
    // loop below runs to the size of that array, not of this one, so a button added there needs
    // its code added here at the same position.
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

// Replaces the base behaviour, which would end the dialog: the window is only hidden and keeps its
// state for the next showing. The IDC_PTZ_SWITCH button comes here as well.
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

// The handle is tested first, so the call is fine before Create. Windows also reports a window as
// not visible while one of its parents is hidden, so a panel in a hidden parent counts as hidden.
bool CPTZControlDlg::IsPanelVisible() const
{
    return GetSafeHwnd() != 0 && IsWindowVisible();
}

// GetWindowRect gives screen coordinates while MoveWindow on a child wants the parent's client
// coordinates, hence the conversion. When grownTop_ is set it picks the new top from the present
// top and the new height; otherwise the top stays and the bottom edge moves. The width is set back
// to kWidth each time.
void CPTZControlDlg::MoveToHeight(int height)
{
    if (GetSafeHwnd() == 0)
        return;
    RECT r{};
    GetWindowRect(&r);
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->ScreenToClient(&r);
    const int top = grownTop_ ? grownTop_(r.top, height) : r.top;
    MoveWindow(r.left, top, kWidth, height, TRUE);
}

int CPTZControlDlg::StepPosition() const
{
    return skin_.m_sliderStep.GetPos();
}

// Applies enabled_ to the controls; it needs a created window, not a visible one, so OnInitDialog
// can use it. The loop relies on the ids from IDC_PTZ_UP to IDC_PTZ_AUX2 being consecutive: a
// control given an id in that range is switched along with the rest, and ids without a control are
// passed over. The two lists are handled separately below.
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

// Takes the untranslated text and translates it here, so callers pass keys such as "Stop".
// ButtonText therefore gives back the translated text, not the key.
void CPTZControlDlg::SetText(UINT id, const std::string& text)
{
    if (CxSkinButton* b = skin_.Button(id); b != nullptr) {
        b->SetText(helper_->Translate(text));
        if (b->GetSafeHwnd() != 0)
            b->Invalidate();
    }
}

// Gives -1 when the skin has no such button, else 1 for fixed state 1 and 0 for other states, so a
// caller must not treat the result as a plain truth value.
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

// Reads the entries from the combo itself, so they are exactly what FillPresetList last put there.
// Before the window exists the result is empty.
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
    return answers_->PresetsLoadedFor(cameraId);
}

void CPTZControlDlg::NoticeHeldBy(const LOGIC_COMMAND& answer)
{
    // The holder's name as the DMS gave it, without a character cut in half.
    const auto said = records::PtzAnswer::Read(answer);
    const std::string user = ptzrules::CutAtCharacter(said.holder, 63);
    // The translated text serves as the format string, so a translation must keep %s for the name
    // and %d for the grade, in that order. snprintf cuts a longer text at 511 characters plus the
    // terminator.
    char text[512];
    std::snprintf(text, sizeof text, helper_->Translate("This camera has been locked by %s,the grade is %d!").c_str(),
                  user.c_str(), said.level);
    helper_->ShowNotice(text);
}

// ---- Refresh ---------------------------------------------------------------------------------

void CPTZControlDlg::RefreshFor(int window, const Refresh& how)
{
    // While a project runs, the panel is left exactly as it is.
    if (helper_->ProjectRunning())
        return;
    WND_VIDEO_INFO* record = helper_->Record(window);
    const PtzPanelRules::Target target = PtzPanelRules::TargetOf(window, record);
    // Nothing to control in this window: the panel is reset once, and enabled_ at 0 keeps later
    // calls from repeating the work.
    if (target == PtzPanelRules::Target::kReset) {
        HidePresetDialog();
        if (enabled_ != 0) {
            ResetPanel();
            RepaintButtons();
        }
        return;
    }
    // From here on record is used without a null test, so TargetOf must answer with another target
    // than these two only when there is a record.
    if (target == PtzPanelRules::Target::kNothing)
        return;
    // Done before the Refreshes test, so a preset dialog opened for the former camera goes away
    // even when the rest of the refresh is skipped.
    if (record->cameraId != currentCamera_)
        HidePresetDialog();
    if (!PtzPanelRules::Refreshes(*record, how.videoStarted, how.projectOnly))
        return;
    const std::string camera = record->cameraId;
    CDataCenter* store = helper_->Store();
    if (helper_->CanControlPtz(camera, record->isDeviceId) != 0) {
        enabled_ = 1;
        EnableAuxDialogs(true);
        const bool cruiseRuns = store != nullptr && store->RunningCruise(camera.c_str()) != 0;
        // IsPtzLocked answers 0 for a locked camera, hence the comparison. Without a store the
        // camera counts as not locked, just as no cruise counts as running.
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
            // The full refresh sets and clears, so a state left over from the former window's
            // camera disappears. A camera with no lock, for instance, gets its lock button
            // released here.
            const PtzPanelRules::Buttons buttons = PtzPanelRules::ButtonsOf(*record, cruiseRuns, locked);
            SetPressed(IDC_PTZ_SIMULATE, buttons.simulate);
            SetPressed(IDC_PTZ_SIT, buttons.sit);
            SetPressed(IDC_PTZ_WIPER, buttons.wiper);
            SetPressed(IDC_PTZ_LIGHT, buttons.light);
            SetPressed(IDC_PTZ_START_CRUISE, buttons.cruise);
            SetText(IDC_PTZ_START_CRUISE, buttons.cruiseText);
            SetPressed(IDC_PTZ_LOCK, buttons.lock);
        }
        RepaintButtons();
        // The lists are fetched only when the camera changes; selecting another window with the
        // same camera sends nothing. currentCamera_ is set before the requests go out, so it
        // already names the new camera when they are sent.
        if (camera != currentCamera_) {
            currentCamera_ = camera;
            LOGIC_COMMAND query = CPtzHelper::Request(
                LOT_Ptz_QueryPoint, records::PtzQuery{.isDevice = record->isDeviceId, .cameraId = camera});
            helper_->Send(query);
            // Cruises already in the store fill the list at once; otherwise they are requested. A
            // running cruise is then selected, except after a video start, where the step below
            // does it whether or not the camera changed.
            if (store != nullptr && store->GetCruiseConfig(camera.c_str())) {
                FillCruiseList(camera);
                if (cruiseRuns && !how.videoStarted)
                    SelectCruiseEntry(store->RunningCruise(camera.c_str()));
            } else {
                LOGIC_COMMAND cruises = CPtzHelper::Request(
                    LOT_Ptz_LoadCruise, records::PtzQuery{.isDevice = record->isDeviceId, .cameraId = camera});
                helper_->Send(cruises);
            }
        }
        // cruiseRuns can be true only with a store, so store needs no test of its own here.
        if (how.videoStarted && cruiseRuns)
            SelectCruiseEntry(store->RunningCruise(camera.c_str()));
    } else if (enabled_ != 0) {
        // The right to control is missing. ResetPanel on a visible panel also forgets the camera,
        // so its lists are fetched again once the right returns.
        ResetPanel();
        RepaintButtons();
    }
    // Outside the branches above, so the height also follows the rights of a camera that may not
    // be controlled.
    if (how.fitSize)
        FitPanelSize(camera, record->isDeviceId);
    if (how.autoFlipText)
        SetText(IDC_PTZ_AUTO_FLIP, PtzPanelRules::AutoFlipText(*record));
    UpdateControlsIfVisible();
}

// Control is asked for only when the advanced right is missing, so at most one of the two flags is
// true. advancedSize_ goes in as the present size and comes out as the new one, except for kKeep,
// which leaves both height and flag alone.
void CPTZControlDlg::FitPanelSize(const std::string& cameraId, int32_t isDeviceId)
{
    const bool advanced = helper_->CanUseAdvancedPtz(cameraId, isDeviceId) != 0;
    const bool control = !advanced && helper_->CanControlPtz(cameraId, isDeviceId) != 0;
    switch (PtzPanelRules::HeightFor(advanced, control, advancedSize_ != 0)) {
        case PtzPanelRules::Height::kTall: {
            RECT r{};
            if (GetSafeHwnd() != 0)
                GetWindowRect(&r);
            // A panel that is already tall is not moved again. Without a window the rectangle
            // stays zero, the heights differ and MoveToHeight returns by itself, yet the tall size
            // is still noted.
            if (r.bottom - r.top != kTallHeight)
                MoveToHeight(kTallHeight);
            advancedSize_ = 1;
            break;
        }
        case PtzPanelRules::Height::kShort:
            MoveToHeight(kShortHeight);
            advancedSize_ = 0;
            // The two auxiliary dialogs go with the tall panel: they are disabled and hidden when
            // it shrinks.
            EnableAuxDialogs(false);
            subDialogs_->HideAuxDialogs();
            break;
        case PtzPanelRules::Height::kKeep:
            break;
    }
}

// Plain refresh: it also works on a hidden panel, leaves the height and the auto-flip text alone,
// and sets the state buttons from the record.
void CPTZControlDlg::OnWindowSelected(int window)
{
    RefreshFor(window, Refresh{});
}

// Ignores calls for a window other than the selected one, since the panel shows only the selected
// window's camera.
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

// A hidden panel is left untouched, enabled_ and currentCamera_ included. enabled_ must be 0
// before UpdateControlsIfVisible at the end, which reads it to grey the controls. Emptying
// currentCamera_ makes the next refresh treat even the same camera as new and get its lists again.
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

// The list is emptied first, so a missing store leaves it empty rather than showing the former
// camera's presets.
void CPTZControlDlg::FillPresetList()
{
    if (skin_.m_cmbPoint.GetSafeHwnd() == 0)
        return;
    skin_.m_cmbPoint.ResetContent();
    if (CDataCenter* store = helper_->Store(); store != nullptr)
        for (const auto& [number, point] : store->GetPresetPoints())
            skin_.m_cmbPoint.AddString(
                EntryText(number, std::string(point.name, strnlen(point.name, sizeof point.name))));
    // No entry is selected after a refill, so the user has to pick a preset of this camera.
    skin_.m_cmbPoint.SetCurSel(-1);
}

// ---- Answers ---------------------------------------------------------------------------------

// ---- Requests --------------------------------------------------------------------------------

// ---- Buttons ---------------------------------------------------------------------------------

BOOL CPTZControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    using Handler = void (CPTZControlDlg::*)();
    // Maps each button to its handler. A new button needs only a line here, and its handler must
    // be a member without arguments.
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
    // The high word holds the notification code and the low word the control's id. Other
    // notifications, and ids not in the table, go on to the base class.
    if (HIWORD(wParam) == BN_CLICKED)
        for (const auto& [id, handler] : kCommands)
            if (id == LOWORD(wParam)) {
                (this->*handler)();
                // A handled click stops here, so the base class does not act on it a second time.
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}

// ---- Lock and modes --------------------------------------------------------------------------

// ---- Cruises ---------------------------------------------------------------------------------

void CPTZControlDlg::OnTimer(UINT_PTR id)
{
    // Timer ids other than kPtzLockTimer are handed to the cruise runner, whose cruises use their
    // timer ids as keys, so a new timer of the panel needs its own branch here.
    if (id == kPtzLockTimer)
        CheckLockTimeouts();
    else
        cruises_->OnCruiseTimer(id);
    CDialog::OnTimer(id);
}

// Gives up what is running on one camera: first the modes, then the cruise, then the lock in the
// store, and last the buttons. Returns -1 for an empty id and 0 otherwise, even when no window
// shows the camera.
int CPTZControlDlg::ReleaseCameraControl(const std::string& cameraId)
{
    if (cameraId.empty())
        return -1;
    // The same camera may be shown in several windows, so the search does not stop at the first
    // match.
    for (int i = 0; i < CVideoWindowRecords::kCount; ++i) {
        WND_VIDEO_INFO* record = helper_->Record(i);
        if (record != nullptr && record->cameraId == cameraId)
            commands_->SwitchModesOff(i, record);
    }
    StopCruise(cameraId);
    if (CDataCenter* store = helper_->Store(); store != nullptr)
        store->RemovePtzLock(cameraId.c_str());
    const WND_VIDEO_INFO* selected = helper_->Record(helper_->SelectedWindow());
    // LiveKind must be false for a null record, because selected is used right after it.
    if (IsPanelVisible() && LiveKind(selected) && selected->cameraId == cameraId) {
        // The right is asked again rather than cleared, since giving up a camera need not mean
        // losing it. currentCamera_ stays, so the lists are not fetched again.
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
        commands_->SwitchModesOff(i, record);
    }
    cruises_->StopAll();
    helper_->UnlockAllCameras();
    if (IsPanelVisible() && enabled_ != 0) {
        ResetPanel();
        RepaintButtons();
    }
}

// Brings running work into line with the new rights. Where the right to control remains, modes,
// cruise and lock carry on.
void CPTZControlDlg::OnRightsChanged()
{
    if (helper_->ProjectRunning())
        return;
    for (int i = 0; i < CVideoWindowRecords::kCount; ++i) {
        WND_VIDEO_INFO* record = helper_->Record(i);
        if (record == nullptr)
            continue;
        // A busy window loses its modes, cruise and lock only when its camera may no longer be
        // controlled; in other windows the modes are switched off whatever the rights are.
        if (record->busy == 1) {
            if (helper_->CanControlPtz(record->cameraId, record->isDeviceId) == 0) {
                commands_->SwitchModesOff(i, record);
                StopCruise(record->cameraId);
                helper_->UnlockCamera(record->cameraId, record->isDeviceId);
            }
        } else {
            commands_->SwitchModesOff(i, record);
        }
    }
    // Comes last, so the buttons and the height are worked out after the modes, cruises and locks
    // have been stopped.
    if (IsPanelVisible())
        RefreshForSelectedWindow();
}

// ---- the roles' entry points ----------------------------------------------------------------

int CPTZControlDlg::ForwardToCruiseDialog(const LOGIC_COMMAND& answer)
{
    // From here on, mostly one-line forwards that keep the panel as the single entry point: the
    // parts reach one another through it, as the sub-dialogs do when they ask for the cruise list
    // to be filled.
    return subDialogs_->ForwardToCruiseDialog(answer);
}

void CPTZControlDlg::EnableAuxDialogs(bool enable)
{
    subDialogs_->EnableAuxDialogs(enable);
}

bool CPTZControlDlg::CloseCruiseDialog()
{
    return subDialogs_->CloseCruiseDialog();
}

bool CPTZControlDlg::HidePresetDialog()
{
    return subDialogs_->HidePresetDialog();
}

void CPTZControlDlg::OnAux2()
{
    subDialogs_->OnAux2();
}

void CPTZControlDlg::OnAux1()
{
    subDialogs_->OnAux1();
}

void CPTZControlDlg::OnPtzMenu()
{
    subDialogs_->OnPtzMenu();
}

void CPTZControlDlg::OnSetCruise()
{
    subDialogs_->OnSetCruise();
}

void CPTZControlDlg::OnSetPreset()
{
    subDialogs_->OnSetPreset();
}

int CPTZControlDlg::OnCameraLockedNotify(const LOGIC_COMMAND& event)
{
    return answers_->OnCameraLockedNotify(event);
}

int CPTZControlDlg::OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    return answers_->OnLogicResponse(request, answer);
}

void CPTZControlDlg::StopCruise(const std::string& cameraId)
{
    cruises_->StopCruise(cameraId);
}

void CPTZControlDlg::RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId,
                                   int32_t isDeviceId)
{
    cruises_->RunCruiseStep(point, cameraId, timerId, isDeviceId);
}

bool CPTZControlDlg::StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId)
{
    return cruises_->StartCruiseById(cameraId, isDeviceId, cruiseId);
}

void CPTZControlDlg::StartCruise(const std::string& cameraId, int32_t isDeviceId)
{
    cruises_->StartCruise(cameraId, isDeviceId);
}

void CPTZControlDlg::OnStartStopCruise()
{
    cruises_->OnStartStopCruise();
}

void CPTZControlDlg::SelectCruiseEntry(int cruiseId)
{
    cruises_->SelectCruiseEntry(cruiseId);
}

int CPTZControlDlg::FillCruiseList(const std::string& cameraId)
{
    return cruises_->FillCruiseList(cameraId);
}

int CPTZControlDlg::SelectedCruiseEntry() const
{
    return cruises_->SelectedCruiseEntry();
}

std::vector<std::string> CPTZControlDlg::CruiseEntries() const
{
    return cruises_->CruiseEntries();
}

void CPTZControlDlg::OnBoxPositionEvent(int window, int x1, int y1, int x2, int y2, int flag)
{
    commands_->OnBoxPositionEvent(window, x1, y1, x2, y2, flag);
}

void CPTZControlDlg::WheelZoom(int direction)
{
    commands_->WheelZoom(direction);
}

void CPTZControlDlg::OnMousePtzEvent(int window, int direction, int step)
{
    commands_->OnMousePtzEvent(window, direction, step);
}

void CPTZControlDlg::OnSit()
{
    commands_->OnSit();
}

void CPTZControlDlg::OnSimulate()
{
    commands_->OnSimulate();
}

// Called from OnTimer on each tick of the lock timer; the pass itself and the timer's id are kept
// by the commands part.
void CPTZControlDlg::CheckLockTimeouts()
{
    commands_->CheckLockTimeouts();
}

void CPTZControlDlg::OnLock()
{
    commands_->OnLock();
}

void CPTZControlDlg::OnAdvanced()
{
    commands_->OnAdvanced();
}

void CPTZControlDlg::OnAutoFlip()
{
    commands_->OnAutoFlip();
}

void CPTZControlDlg::OnWiper()
{
    commands_->OnWiper();
}

void CPTZControlDlg::OnLight()
{
    commands_->OnLight();
}

void CPTZControlDlg::OnMoveTo()
{
    commands_->OnMoveTo();
}

void CPTZControlDlg::SendLensControl(int code, int sense, int phase, int stop, bool log)
{
    commands_->SendLensControl(code, sense, phase, stop, log);
}

void CPTZControlDlg::SendDirectionControl(int code, int step, int phase, int stop, bool log)
{
    commands_->SendDirectionControl(code, step, phase, stop, log);
}

void CPTZControlDlg::SendPtzCode(int code, int value)
{
    commands_->SendPtzCode(code, value);
}

void CPTZControlDlg::GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify)
{
    commands_->GotoPreset(preset, cameraId, isDeviceId, notify);
}

void CPTZControlDlg::StopMouseRepeat()
{
    // Only the Left button's repeat timers: the button that the video-window control's own mouse
    // steering shares its timer ids with.
    if (CPtzButton* left = skin_.PtzButton(IDC_PTZ_LEFT); left != nullptr && left->GetSafeHwnd() != 0) {
        // Both timers are stopped without asking which one runs, since KillTimer on a timer that
        // is not running merely fails.
        left->KillTimer(CPtzButton::kDirectionTimer);
        left->KillTimer(CPtzButton::kLensTimer);
    }
}

// advancedSize_ is read for the new height before it is flipped: from 1 the panel goes to
// kShortHeight and the flag to 0, from 0 to kTallHeight and 1. FitPanelSize later takes the flag
// into account, so the two must change together.
void CPTZControlDlg::ToggleAdvancedSize()
{
    MoveToHeight(advancedSize_ != 0 ? kShortHeight : kTallHeight);
    advancedSize_ = advancedSize_ != 0 ? 0 : 1;
}

bool CPTZControlDlg::LockTimerRunning() const
{
    return commands_->LockTimerRunning();
}

// The map is the runner's own, not a copy: it changes as cruises start and stop, so a caller
// should not hold iterators into it across such calls.
const std::map<int, std::string>& CPTZControlDlg::CruiseTimers() const
{
    return cruises_->CruiseTimers();
}

CPrePointSetDlg* CPTZControlDlg::PresetDialog() const
{
    return subDialogs_->PresetDialog();
}

CCruiseSetDlg* CPTZControlDlg::CruiseDialog() const
{
    return subDialogs_->CruiseDialog();
}

COtherOneDlg* CPTZControlDlg::Aux1Dialog() const
{
    return subDialogs_->Aux1Dialog();
}

COtherTwoDlg* CPTZControlDlg::Aux2Dialog() const
{
    return subDialogs_->Aux2Dialog();
}
