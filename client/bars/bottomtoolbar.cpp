/*
 * Runs the client's bottom bar: one skinned button set for normal mode and one for full screen,
 * plus talk buttons, an information box, and CPU and network figures painted on the background.
 * OnInitDialog builds menus, information box, skins and layouts before its mode switch, which
 * works on them. Clicks and menu choices meet in OnCommand, which opens menus, calls the host or
 * hands on to a handler. The run state held by the context decides check marks, pause caption and
 * greying. A one-second timer samples the figures, while the talk buttons follow the host's
 * results and the answers passed to OnTalkAnswer.
 */
#include "client/bars/bottomtoolbar.h"

#include <cstdio>
#include <string>
#include <vector>

#include "client/bars/monitormenurules.h"
#include "client/infobox/modifypassworddlg.h"
#include "client/infobox/systeminfodlg.h"
#include "client/settings/localsetdlg.h"
#include "client/shell/initlanguage.h"
#include "client/shell/monitorrunstate.h"
#include "client/shell/uihelpers.h"
#include "client/skin/barskin.h"
#include "logic/core/logiccodes.h"
#include "platform/ui/cdc.h"
#include "platform/ui/sysinfo.h"
#include "platform/win/profile.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/windowcodes.h"

namespace {

constexpr UINT kIndicatorTimer = 1;
using monitormenurules::kPaused;
using monitormenurules::kRunning;
using monitormenurules::kStopped;
constexpr UINT_PTR kSkinButtonStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;

}  // namespace

// Maps a load in percent to the level that IndicatorColor turns into a colour: 29 gives 0, 30 and
// 59 give 1, 60 gives 2.
int CpuColorLevel(int load)
{
    return load < 30 ? 0 : load < 60 ? 1 : 2;
}

// Levels 1 to 9 become 10 to 90 and fall into three colour bands: level 4 gives 40 and (4 - 1) / 3
// = 1, level 7 gives 70 and 2. A level outside that range, 0 included, shows as 99 in the last
// band.
void NetworkIndicator(int delayLevel, int* value, int* colorLevel)
{
    if (delayLevel >= 1 && delayLevel <= 9) {
        *value = delayLevel * 10;
        *colorLevel = (delayLevel - 1) / 3;
    } else {
        *value = 99;
        *colorLevel = 2;
    }
}

// Level 0 and unlisted levels come out green, 1 yellow and 2 red.
COLORREF IndicatorColor(int colorLevel)
{
    switch (colorLevel) {
        case 1:
            return RGB(255, 255, 0);
        case 2:
            return RGB(255, 0, 0);
        default:
            return RGB(0, 102, 0);
    }
}

// --- skins ---------------------------------------------------------------------------------------

void CBottomToolBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    // Both skins use the same command ids for their buttons, so OnCommand needs no test for the
    // mode; SetFullScreenMode shows one set and hides the other.
    CreateSkinButton("MonitorProject", "MainButtons", path, &m_btnMonitor, IDC_BOTTOM_MONITOR);
    CreateSkinButton("Alarm", "MainButtons", path, &m_btnAlarm, IDC_BOTTOM_ALARM);
    CreateSkinButton("Playback", "MainButtons", path, &m_btnPlayback, IDC_BOTTOM_PLAYBACK);
    CreateSkinButton("TimeRecord", "MainButtons", path, &m_btnTimeRecord, IDC_BOTTOM_TIMERECORD);
    CreateSkinButton("Others", "MainButtons", path, &m_btnOthers, IDC_BOTTOM_OTHERS);
    CreateSkinButton("Door", "MainButtons", path, &m_btnDoor, IDC_BOTTOM_DOOR);
    CreateSkinButton("Environment", "MainButtons", path, &m_btnEnvironment, IDC_BOTTOM_ENVIRONMENT);
    CreateSkinButton("Power", "MainButtons", path, &m_btnPower, IDC_BOTTOM_POWER);
}

void CBottomToolBmp::ShowAll(bool show)
{
    // Buttons without a window are skipped, so a call made before the controls exist changes
    // nothing.
    for (CxSkinButton* b : {&m_btnMonitor, &m_btnAlarm, &m_btnPlayback, &m_btnTimeRecord, &m_btnOthers, &m_btnDoor,
                            &m_btnEnvironment, &m_btnPower})
        if (b->GetSafeHwnd())
            b->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CBottomToolBmp::ShowButtons()
{
    ShowAll(true);
}

void CBottomToolBmp::HideButtons()
{
    ShowAll(false);
}

void CTalkControlBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    LoadSkinButton("Continue", "AudioControl", path, &m_btnContinue, IDC_TALK_CONTINUE);
    LoadSkinButton("Pause", "AudioControl", path, &m_btnPause, IDC_TALK_PAUSE);
    LoadSkinButton("Stop", "AudioControl", path, &m_btnStop, IDC_TALK_STOP);
    // The buttons are created visible, so they are hidden here until OnTalkAnswer sees a talk or
    // broadcast start.
    for (CxSkinButton* b : {&m_btnContinue, &m_btnPause, &m_btnStop})
        b->ShowWindow(SW_HIDE);
}

// Builds one button from the keys that begin with its name: Pause_Up names a bitmap file,
// Pause_Position and Pause_Position_Full hold the two rectangles, Pause_Text the caption. The
// root, image folder, owner and translator must be set beforehand.
void CTalkControlBmp::LoadSkinButton(const std::string& name, const char* section, const std::string& file,
                                     CxSkinButton* button, UINT id)
{
    CBitmap images[4];  // up, over, down, disabled
    const char* words[] = {"_Up", "_Over", "_Down", "_Disable"};
    for (int i = 0; i < 4; ++i) {
        char value[128] = {};
        GetPrivateProfileString(section, (name + words[i]).c_str(), "", value, sizeof value, file.c_str());
        // A missing key leaves the buffer empty and that image unloaded, instead of passing a bare
        // folder path to the loader.
        if (value[0] != 0)
            LoadBitmapFile(root_ + imageFolder_ + "\\" + value, &images[i]);
    }
    const RECT normal = qel::bars::ReadSkinRect(file, section, (name + "_Position").c_str());
    const RECT full = qel::bars::ReadSkinRect(file, section, (name + "_Position_Full").c_str());
    // The id offset picks the slot, so the three talk ids must be consecutive in the order
    // Continue, Pause, Stop. SetFullScreen lists its buttons in the same order and would mix up
    // the rectangles otherwise.
    if (id >= IDC_TALK_CONTINUE && id <= IDC_TALK_STOP) {
        m_rcNormal[id - IDC_TALK_CONTINUE] = normal;
        m_rcFull[id - IDC_TALK_CONTINUE] = full;
    }
    button->Create("", static_cast<DWORD>(kSkinButtonStyle), normal, owner_, id);
    button->SetTransparentColor(qel::toolkit::kKeyColor);
    // The array holds over before down, but down is passed before over here, hence index 2 ahead
    // of index 1.
    button->SetSkin(images[0], images[2], images[1], images[3], 0, 1, 0, 156);
    const std::string text = qel::toolkit::ReadSkinValue(file, section, name + "_Text");
    if (!text.empty())
        button->SetText(translate(text));
    const std::string color = qel::toolkit::ReadSkinValue(file, section, name + "_TextColor");
    if (!color.empty())
        button->SetTextColor(qel::toolkit::ParseSkinColor(color));
    const std::string tip = qel::toolkit::ReadSkinValue(file, section, name + "_TipText");
    if (!tip.empty())
        button->SetToolTipText(translate(tip));
}

void CTalkControlBmp::SetFullScreen(int flag)
{
    if (flag == m_nFullScreen)
        return;
    m_nFullScreen = flag;
    CxSkinButton* buttons[] = {&m_btnContinue, &m_btnPause, &m_btnStop};
    // The stored rectangles hold edges while MoveWindow takes a size: left 10 and right 60 give a
    // width of 50.
    for (int i = 0; i < 3; ++i) {
        const RECT& r = flag ? m_rcFull[i] : m_rcNormal[i];
        if (buttons[i]->GetSafeHwnd())
            buttons[i]->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

// --- the bar -------------------------------------------------------------------------------------

CBottomToolDlg::CBottomToolDlg(IBarHost& host, const ClientContext& context)
    : CToolBarBase(IDD, 600, 40, host, context), cpuSampler_(GetCpuLoad)
{
}

// Defined here because destroying infoBox_ needs CSystemInfoDlg as a complete type.
CBottomToolDlg::~CBottomToolDlg() = default;

void CBottomToolDlg::LoadMenus()
{
    // A second call ends here, so the menus are created once.
    if (m_menuMonitor.GetSafeHmenu() != 0)
        return;
    m_menuMonitor.CreateMenu();
    CMenu monitor;
    monitor.CreatePopupMenu();
    // BuildMonitorMenu relies on these two items being at positions 0 and 1: it rewrites position
    // 1 and clears everything from position 2 on. The captions are keys that TranslateMenuItems
    // works on later.
    monitor.AppendMenu(MF_STRING, ID_MONITOR_CONFIG, "Config");
    monitor.AppendMenu(MF_STRING, ID_MONITOR_PAUSE, "Pause");
    // Detach gives up the popup's handle to the parent menu, so the local wrapper no longer owns
    // it when it goes out of scope.
    m_menuMonitor.AppendMenu(MF_POPUP, monitor.Detach(), "Monitor");
    m_menuOthers.CreateMenu();
    CMenu others;
    others.CreatePopupMenu();
    others.AppendMenu(MF_STRING, ID_OTHERS_LANGUAGE, "Language");
    others.AppendMenu(MF_STRING, ID_OTHERS_LOCALSET, "LocalSet");
    others.AppendMenu(MF_STRING, ID_OTHERS_SERIAL, "Serial Port Settings");
    others.AppendMenu(MF_STRING, ID_OTHERS_ALARMMATRIX, "AlarmVideoMatrix");
    others.AppendMenu(MF_STRING, ID_OTHERS_PASSWORD, "Change Password");
    others.AppendMenu(MF_SEPARATOR);
    others.AppendMenu(MF_STRING, ID_OTHERS_EXIT, "Exit");
    m_menuOthers.AppendMenu(MF_POPUP, others.Detach(), "Others");
    m_menuLanguage.CreatePopupMenu();
}

// Translates the popup and hangs the language list into it. It must run once per bar, since a
// second call would append the languages again. An entry's id is ID_LANGUAGE_FIRST plus its index,
// which OnLanguage subtracts again.
void CBottomToolDlg::BuildOthersMenu()
{
    CMenu& popup = OthersMenu();
    qel::bars::TranslateMenuItems(popup, context_);
    const CInitLanguage* language = &context_.Language();
    const int count = static_cast<int>(language->Languages().size());
    for (int i = 0; i < count; ++i)
        m_menuLanguage.AppendMenu(MF_STRING, ID_LANGUAGE_FIRST + static_cast<UINT>(i),
                                  context_.Tr(language->GetLanguageNameAt(i)).c_str());
    // The plain Language item turns into a submenu here; with no languages it stays an ordinary
    // command.
    if (count > 0)
        popup.ModifyMenu(ID_OTHERS_LANGUAGE, MF_BYCOMMAND | MF_POPUP, m_menuLanguage.GetSafeHmenu(),
                         context_.Tr("Language").c_str());
}

// Fills one mode's positions and sizes from two sections of a skin file. A missing key reads as
// 10.
void CBottomToolDlg::ReadLayout(const std::string& file, const char* infoSection, const char* iconSection,
                                ModeLayout* out)
{
    auto read = [&](const char* section, const char* key) {
        return GetPrivateProfileInt(section, key, 10, file.c_str());
    };
    out->infoX = read(infoSection, "InfoDlg_Position_x");
    out->infoY = read(infoSection, "InfoDlg_Position_y");
    out->infoW = read(infoSection, "InfoDlg_Width");
    out->infoH = read(infoSection, "InfoDlg_Height");
    out->cpuX = read(iconSection, "CPU_Position_x");
    out->cpuY = read(iconSection, "CPU_Position_y");
    out->netX = read(iconSection, "Net_Position_x");
    out->netY = read(iconSection, "Net_Position_y");
    out->iconLength = read(iconSection, "Icon_Length");
}

BOOL CBottomToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadMenus();
    infoBox_ = std::make_unique<CSystemInfoDlg>(host_, context_);
    infoBox_->Create(this);
    infoBox_->ShowWindow(SW_SHOW);
    qel::bars::TranslateMenuItems(MonitorMenu(), context_, 3);
    BuildOthersMenu();
    const int inUse = context_.Language().GetLanguageIndex();
    // The radio group covers positions 0 to 4, and the count test limits the mark to entries that
    // exist: with three languages index 2 is marked, index 3 is not.
    if (inUse >= 0 && inUse <= 4 && m_menuLanguage.GetMenuItemCount() > inUse)
        m_menuLanguage.CheckMenuRadioItem(0, 4, static_cast<UINT>(inUse), MF_BYPOSITION);

    const std::string folder = context_.InterfacePath();
    const std::string& root = context_.RootPath();
    m_skinFull.Init(this, folder + "\\bottom_config.ini", folder, root, 0);
    m_skinNormal.Init(this, folder + "\\bottom1_config.ini", folder, root, 0);
    // LoadSkinButton calls translate for captions and tips, so it is set before the talk skin's
    // Init.
    m_talk.translate = Translator(context_);
    m_talk.Init(this, folder + "\\bottom_config.ini", folder, root, 0);
    // The file paths come from the skins, so this follows their Init. Index 0 is normal mode,
    // index 1 full screen.
    ReadLayout(m_skinNormal.SkinFilePath(), "InfoBoxDlg", "StatusIcon", &m_layout[0]);
    ReadLayout(m_skinFull.SkinFilePath(), "InfoBoxDlg_Full", "StatusIcon_Full", &m_layout[1]);
    SetFullScreenMode(0);
    // PlaceForMainWindow starts from this resting place instead of the button's current one, so
    // repeated resizing does not add up.
    m_rcPower = qel::bars::ReadSkinRect(m_skinNormal.SkinFilePath(), "MainButtons", "Power_Position");
    m_ptStretch = qel::bars::ReadSkinPoint(m_skinNormal.SkinFilePath(), "ExpandPoint", "ExpandPoint_Pos");
    m_skinNormal.SetStretchCorner(m_ptStretch.x, m_ptStretch.y);
    // Door and Environment are disabled in both skins, and OnCommand swallows their ids.
    for (CBottomToolBmp* skin : {&m_skinFull, &m_skinNormal}) {
        skin->m_btnDoor.EnableWindow(FALSE);
        skin->m_btnEnvironment.EnableWindow(FALSE);
    }
    SetTimer(kIndicatorTimer, 1000);
    // Brings the buttons in line with the online state at once, without waiting for a later call.
    UpdateCommandUI();
    return TRUE;
}

// Gives the area of one figure around its icon position. With x = 100 and length 10 the text runs
// from 90 to 140; for invalidation the left edge moves out to 80, and the top likewise, so the
// repainted area is larger than the text.
RECT CBottomToolDlg::IndicatorRect(int x, int y, int length, bool invalidation) const
{
    const int back = invalidation ? 2 * length : length;
    return RECT{x - back, y - back, x + 4 * length, y + 4 * length};
}

// Switches talk buttons, information box, window shape and button sets together; a call with the
// mode already set does nothing. The host window keeps its top left corner, while its size comes
// from m_nWidth and m_nHeight.
void CBottomToolDlg::SetFullScreenMode(int flag)
{
    if (flag == m_nFullScreen)
        return;
    m_nFullScreen = flag;
    m_talk.SetFullScreen(flag);
    const std::string folder = context_.RootPath() + context_.InterfacePath() + "\\";
    if (infoBox_)
        infoBox_->SetBackground(folder + (flag == 1 ? "InfoBack.bmp" : "InfoBack1.bmp"));
    ApplyModeShape(flag == 1 ? m_skinFull : m_skinNormal, flag == 1);
    // GetWindowRect answers in screen coordinates, but a child window is moved in its parent's
    // client coordinates. Without the conversion the bar would jump by the parent's screen offset.
    RECT r{};
    GetWindowRect(&r);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&r);
    MoveWindow(r.left, r.top, m_nWidth, m_nHeight);
    if (flag == 1) {
        m_skinNormal.HideButtons();
        m_skinFull.ShowButtons();
    } else {
        m_skinFull.HideButtons();
        m_skinNormal.ShowButtons();
    }
    if (infoBox_ && infoBox_->GetSafeHwnd()) {
        const ModeLayout& l = m_layout[flag == 1 ? 1 : 0];
        RECT cpu = IndicatorRect(l.cpuX, l.cpuY, l.iconLength, true);
        RECT net = IndicatorRect(l.netX, l.netY, l.iconLength, true);
        InvalidateRect(&cpu, FALSE);
        InvalidateRect(&net, FALSE);
        infoBox_->MoveWindow(l.infoX, l.infoY, l.infoW, l.infoH);
        infoBox_->ShowWindow(SW_SHOW);
    }
    Invalidate();
}

// Fits the power button and information box of normal mode to the main window's width. Both are
// computed from the stored skin values, not from where the windows stand now, so the call can be
// repeated and restoring brings back the skin's own layout.
void CBottomToolDlg::PlaceForMainWindow(bool maximized, int mainClientWidth, int rightBarWidth)
{
    CxSkinButton& power = m_skinNormal.m_btnPower;
    const RECT& r = m_rcPower;
    const ModeLayout& l = m_layout[0];
    if (power.GetSafeHwnd()) {
        // Maximised, the bar spans the main window left of the right tool bar and its
        // background's right part is drawn flush with that edge: the button moves with it.
        const int x = maximized ? mainClientWidth - rightBarWidth - m_nWidth + r.left : r.left;
        power.MoveWindow(x, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (infoBox_ && infoBox_->GetSafeHwnd()) {
        // The box widens by the same distance the power button moves: a client width of 1280, a
        // right bar of 200 and a bar width of 800 give 280.
        const int grow = maximized ? mainClientWidth - rightBarWidth - m_nWidth : 0;
        infoBox_->MoveWindow(l.infoX, l.infoY, l.infoW + grow, l.infoH);
    }
}

void CBottomToolDlg::OnPaint()
{
    CPaintDC dc(this);
    // The background goes first, as it would cover the figures if drawn after them.
    const bool full = m_nFullScreen == 1;
    (full ? m_skinFull : m_skinNormal).DrawBackground(&dc);
    const ModeLayout& l = m_layout[full ? 1 : 0];
    // Transparent text leaves the skin visible behind the digits.
    dc.SetBkMode(TRANSPARENT);
    RECT cpu = IndicatorRect(l.cpuX, l.cpuY, l.iconLength, false);
    dc.SetTextColor(IndicatorColor(m_nCpuLevel));
    dc.DrawText(std::to_string(m_nCpuLoad) + "%", &cpu, 0);
    RECT net = IndicatorRect(l.netX, l.netY, l.iconLength, false);
    dc.SetTextColor(IndicatorColor(m_nNetLevel));
    dc.DrawText(std::to_string(m_nNetValue) + "%", &net, 0);
}

// Takes new CPU and network figures and invalidates just the area of a figure that changed. The
// layout of the current mode decides where that area is.
void CBottomToolDlg::SampleIndicators()
{
    const ModeLayout& l = m_layout[m_nFullScreen == 1 ? 1 : 0];
    int load = m_nCpuLoad;
    // A negative result keeps the last figure, and an unchanged load causes no repaint. The two
    // previous values are passed by address and kept in members, so the sampler has them again at
    // the next tick.
    if (cpuSampler_ && cpuSampler_(&load, &previousIdle_, &previousSystem_) >= 0 && load != m_nCpuLoad) {
        m_nCpuLevel = CpuColorLevel(load);
        m_nCpuLoad = load;
        RECT r = IndicatorRect(l.cpuX, l.cpuY, l.iconLength, true);
        InvalidateRect(&r, FALSE);
    }
    int value = 0, level = 0;
    NetworkIndicator(host_.NetworkLevel(), &value, &level);
    // Compared before the members are overwritten. The value alone is enough, because
    // NetworkIndicator gives equal values equal colour levels.
    const bool changed = value != m_nNetValue;
    m_nNetValue = value;
    m_nNetLevel = level;
    if (changed) {
        RECT r = IndicatorRect(l.netX, l.netY, l.iconLength, true);
        InvalidateRect(&r, FALSE);
    }
}

void CBottomToolDlg::OnTimer(UINT_PTR id)
{
    if (id == kIndicatorTimer)
        SampleIndicators();
    else
        CDialog::OnTimer(id);
}

void CBottomToolDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The information box may have lost its window already, so the handle is checked before
    // destroying it.
    if (infoBox_ && infoBox_->GetSafeHwnd())
        infoBox_->DestroyWindow();
}

// Enables monitor, time record, alarm and playback in both skins when the host is online and
// disables them when it is not. Others and Power are left alone, so the menu and the exit stay
// within reach offline.
void CBottomToolDlg::UpdateCommandUI()
{
    const BOOL online = host_.IsOnline() ? TRUE : FALSE;
    for (CBottomToolBmp* skin : {&m_skinFull, &m_skinNormal})
        for (CxSkinButton* b : {&skin->m_btnMonitor, &skin->m_btnTimeRecord, &skin->m_btnAlarm, &skin->m_btnPlayback})
            if (b->GetSafeHwnd() && b->IsWindowEnabled() != online)
                b->EnableWindow(online);
}

// Rebuilds the list below the two fixed items from the host's current projects and tasks. With two
// projects and one task, position 2 is a separator, 3 and 4 are projects, 5 is a separator and 6
// is the task. An empty list adds no separator.
void CBottomToolDlg::BuildMonitorMenu()
{
    CMenu& menu = MonitorMenu();
    // Each removal moves the following items up, so position 2 is removed again and again until
    // the fixed items are left.
    while (menu.GetMenuItemCount() > 2)
        menu.RemoveMenu(2, MF_BYPOSITION);
    const RunningMonitorItem& running = context_.MonitorRun().RunningItem();
    menu.ModifyMenu(1, MF_BYPOSITION | MF_STRING, ID_MONITOR_PAUSE,
                    context_.Tr(monitormenurules::PauseText(running.state)).c_str());
    const std::vector<std::string> projects = host_.MonitorProjects();
    const std::vector<std::string> tasks = host_.MonitorTasks();
    const monitormenurules::Checked checked =
        monitormenurules::CheckedOf({running.name, running.project == 1, running.state}, projects, tasks);
    auto append = [&](const std::vector<std::string>& names, UINT first, bool projectItems) {
        if (names.empty())
            return;
        menu.AppendMenu(MF_SEPARATOR);
        UINT id = first;
        for (size_t i = 0; i < names.size(); ++i) {
            // The index counts within its own list, so the project flag must match too; otherwise
            // the second project and the second task would both be marked.
            const bool check = checked.index == static_cast<int>(i) && checked.project == projectItems;
            menu.AppendMenu(MF_STRING | (check ? MF_CHECKED : 0U), id++, names[i].c_str());
        }
    };
    append(projects, ID_MONITOR_PROJECT_FIRST, true);
    append(tasks, ID_MONITOR_TASK_FIRST, false);
}

// Starts the chosen project or task, or stops it if it is the one running. Refusals and unknown
// names return before the host is told to stop anything, so the current run goes on.
void CBottomToolDlg::OnRunItem(UINT id, bool project)
{
    // Rebuilding first brings the check marks up to date, and the mark on the chosen item is what
    // DecideRun gets to tell a stop from a start.
    BuildMonitorMenu();
    CMenu& menu = MonitorMenu();
    const monitormenurules::RunDecision decision = monitormenurules::DecideRun(
        context_.MonitorRun().TaskEditorOpen() == 1, project, (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0);
    if (decision.action == monitormenurules::RunAction::Refuse) {
        ShowSystemPromptBox(context_.Tr(decision.message), MB_ICONEXCLAMATION);
        return;
    }
    std::string name;
    // The menu text doubles as the name by which the host looks the item up.
    if (menu.GetMenuString(id, name, MF_BYCOMMAND) <= 0 || !host_.FindMonitorItem(name, project))
        return;
    RunningMonitorItem& running = context_.MonitorRun().RunningItem();
    // Runs for a start as well, so the earlier item ends before the new one begins.
    host_.StopMonitorRunner();
    // On a stop the name stays empty, and SaveLastStatus then records that no item is running.
    running.name.clear();
    if (decision.action == monitormenurules::RunAction::Stop) {
        host_.CloseProjectVideo();
        running.running = 0;
        running.state = kStopped;
        host_.SetWatchExitFlag("1");
    } else {
        running.name = name;
        running.running = 1;
        running.state = kRunning;
        running.project = project ? 1 : 0;
        host_.StartMonitorItem(name, project);
        host_.SetWatchExitFlag("0");
        host_.StartWatch();
    }
    SaveLastStatus();
}

void CBottomToolDlg::OnPauseResume()
{
    // Toggles between paused and running as DecidePause says; another decision leaves all as it
    // is. The name is kept and nothing is saved, so the paused item remains the last one on file.
    RunningMonitorItem& running = context_.MonitorRun().RunningItem();
    const monitormenurules::PauseAction action = monitormenurules::DecidePause(running.state);
    if (action == monitormenurules::PauseAction::Pause) {
        host_.PauseMonitorRunner();
        running.state = kPaused;
        // The running flag is 0 both here and after a stop; the state value tells the two apart.
        running.running = 0;
    } else if (action == monitormenurules::PauseAction::Resume) {
        host_.ResumeMonitorRunner();
        running.state = kRunning;
        running.running = 1;
    }
}

void CBottomToolDlg::SaveLastStatus()
{
    const RunningMonitorItem& running = context_.MonitorRun().RunningItem();
    const std::string file = context_.ConfigFile();
    WritePrivateProfileString("LastStatus", "MonitorTask", running.name.c_str(), file.c_str());
    // A stop does not touch the project flag, so the kind of the last item is written along with
    // the empty name.
    WritePrivateProfileString("LastStatus", "IsMonitorProj", std::to_string(running.project).c_str(), file.c_str());
}

// Stores the chosen language and offers a restart. Choosing the language in use, or an index
// without a name, does nothing.
void CBottomToolDlg::OnLanguage(UINT id)
{
    const CInitLanguage* language = &context_.Language();
    const int index = static_cast<int>(id - ID_LANGUAGE_FIRST);
    const std::string name = language->GetLanguageNameAt(index);
    const int inUse = language->GetLanguageIndex();
    if (index == inUse || name.empty())
        return;
    // The mark stays on the language in use, since the choice takes effect only after a restart.
    m_menuLanguage.CheckMenuRadioItem(0, 4, static_cast<UINT>(inUse), MF_BYPOSITION);
    // Written before the question, so the choice is kept even if the user answers No.
    WritePrivateProfileString("Interface", "Language", name.c_str(), context_.ConfigFile().c_str());
    const int answer = ShowSystemPromptBox(
        context_.Tr("The change will be effective after restarting the client! Would you like to restart it now?"),
        MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES)
        if (CWnd* main = host_.MainWindow())
            main->SendMessage(WM_RESTART_CLIENT);
}

// Without TPM_RETURNCMD the choice reaches this dialog as a command message and so ends up in
// OnCommand.
void CBottomToolDlg::PopMenu(CMenu& menu)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

// Shows a menu built for this one use. TPM_RETURNCMD makes the call return the chosen id, so these
// ids do not pass through OnCommand; 0 means the user closed the menu.
void CBottomToolDlg::OnFurtherWindows()
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_FURTHER_PICTURE_QUERY, context_.Tr("PictureQuery").c_str());
    menu.AppendMenu(MF_STRING, ID_FURTHER_AUDIO_TALK, context_.Tr("AudioTalk/Broadcast").c_str());
    menu.AppendMenu(MF_STRING, ID_FURTHER_SARNITH, context_.Tr("Sarnith Controller").c_str());
    POINT cursor{};
    GetCursorPos(&cursor);
    const UINT chosen = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, this));
    if (chosen == 0)
        return;
    // Opening the talk window during a talk asks first. Yes ends the talk; the window is opened
    // after either answer.
    if (chosen == ID_FURTHER_AUDIO_TALK && !host_.TalkingDevice().empty()) {
        if (ShowSystemPromptBox(context_.Tr("Device is Talking,Close it?"), MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            host_.StopTalk();
    }
    host_.OpenFeatureWindow(chosen);
}

// Sets the talk buttons from the answer to a talk command. It returns -1 when the bar has no
// window, since there are no buttons to switch then, and 0 otherwise, even for commands it
// ignores.
int CBottomToolDlg::OnTalkAnswer(const LOGIC_COMMAND& command, const LOGIC_COMMAND& answer)
{
    if (GetSafeHwnd() == 0)
        return -1;
    switch (command.id) {
        case LOT_Talk_Stop:
        case LOT_Talk_StopBroadcast:
            // A stop hides the buttons without looking at the result, whereas a start shows them
            // only on success.
            for (CxSkinButton* b : {&m_talk.m_btnContinue, &m_talk.m_btnPause, &m_talk.m_btnStop})
                b->ShowWindow(SW_HIDE);
            break;
        case LOT_Talk_Start:
        case LOT_Talk_StartBroadcast:
            if (answer.result == LR_OK) {
                // A new talk is running, so it can be paused or stopped but not continued.
                m_talk.m_btnContinue.ShowWindow(SW_HIDE);
                m_talk.m_btnPause.ShowWindow(SW_SHOW);
                m_talk.m_btnStop.ShowWindow(SW_SHOW);
            }
            break;
        default:
            break;
    }
    return 0;
}

// The numbered menu entries are caught by id range first, because their number varies; the switch
// then handles the fixed ids. Ids unknown here go to the base class.
BOOL CBottomToolDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= ID_MONITOR_PROJECT_FIRST && id <= ID_MONITOR_PROJECT_LAST) {
        OnRunItem(id, true);
        return TRUE;
    }
    if (id >= ID_MONITOR_TASK_FIRST && id <= ID_MONITOR_TASK_LAST) {
        OnRunItem(id, false);
        return TRUE;
    }
    if (id >= ID_LANGUAGE_FIRST && id <= ID_LANGUAGE_LAST) {
        OnLanguage(id);
        return TRUE;
    }
    CWnd* main = host_.MainWindow();
    switch (id) {
        case IDC_BOTTOM_MONITOR:
            BuildMonitorMenu();
            PopMenu(MonitorMenu());
            return TRUE;
        case IDC_BOTTOM_OTHERS:
            PopMenu(OthersMenu());
            return TRUE;
        case IDC_BOTTOM_TIMERECORD:
            OnFurtherWindows();
            return TRUE;
        case IDC_BOTTOM_PLAYBACK:
        case IDC_BOTTOM_ALARM:
            host_.OpenFeatureWindow(id);
            return TRUE;
        case ID_MONITOR_CONFIG:
            host_.OpenFeatureWindow(id);
            // Records in the shared run state that the settings window is open.
            context_.MonitorRun().RunningItem().settingsWindowOpen = 1;
            return TRUE;
        case ID_MONITOR_PAUSE:
            OnPauseResume();
            return TRUE;
        case IDC_BOTTOM_DOOR:
        case IDC_BOTTOM_ENVIRONMENT:
            return TRUE;
        case IDC_BOTTOM_POWER:
        case ID_OTHERS_EXIT:
            // SendMessage waits until the main window has dealt with the close request.
            if (main)
                main->SendMessage(WM_CLOSE);
            return TRUE;
        case IDC_TALK_CONTINUE:
        case IDC_TALK_PAUSE:
        case IDC_TALK_STOP:
            OnTalkButton(id);
            return TRUE;
        case ID_OTHERS_LOCALSET:
            OnLocalSettings();
            return TRUE;
        case ID_OTHERS_SERIAL:
            // The serial settings exist here only as a callback; if none is set, the command is
            // consumed without effect.
            if (runSerialSettings)
                runSerialSettings();
            return TRUE;
        case ID_OTHERS_PASSWORD:
            // A callback, if set, takes the place of the built-in dialog, as in OnLocalSettings.
            if (runChangePassword) {
                runChangePassword();
            } else {
                CModifyPasswordDlg dlg(host_, context_, this);
                dlg.DoModal();
            }
            return TRUE;
        default:
            return CToolBarBase::OnCommand(wParam, lParam);
    }
}

void CBottomToolDlg::OnTalkButton(UINT id)
{
    if (id == IDC_TALK_STOP) {
        // The buttons are not touched here; OnTalkAnswer hides them when the stop command is
        // answered.
        host_.StopTalk();
        return;
    }
    // Resuming shows the pause button again, pausing the continue button.
    const bool resume = id == IDC_TALK_CONTINUE;
    // The host returns 0 on success. On failure the buttons keep showing the state the talk is
    // still in.
    if ((resume ? host_.ResumeTalk() : host_.PauseTalk()) != 0)
        return;
    m_talk.m_btnContinue.ShowWindow(resume ? SW_HIDE : SW_SHOW);
    m_talk.m_btnPause.ShowWindow(resume ? SW_SHOW : SW_HIDE);
}

void CBottomToolDlg::OnLocalSettings()
{
    if (runLocalSettings) {
        runLocalSettings();
        return;
    }
    // The hooks capture this, which holds because the sheet is local and modal and is gone before
    // the method returns.
    LocalSetHooks hooks;
    hooks.setSyncTime = [this](int flag) { host_.ApplySyncTime(flag); };
    hooks.setPicturePath = [this](const std::string& folder) { host_.ApplyPicturePath(folder); };
    // A negative value leaves both audio format hooks empty, so the sheet can see that they are
    // not offered.
    if (host_.AutoAudioFormat() >= 0) {
        hooks.isAutoAudioFormat = [this] { return host_.AutoAudioFormat(); };
        hooks.setAutoAudioFormat = [this](int flag) { host_.SetAutoAudioFormat(flag); };
    }
    CLocalSetDlgNew sheet(context_, this, hooks);
    sheet.DoModal();
}

LRESULT CBottomToolDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sent just before a popup appears, so items are greyed by the state at that moment. For this
    // message wParam carries the popup's handle, which tells the two menus apart.
    if (message == WM_INITMENUPOPUP) {
        const HMENU menu = static_cast<HMENU>(wParam);
        if (menu == MonitorMenu().GetSafeHmenu()) {
            const bool greyed = monitormenurules::PauseGreyed(context_.MonitorRun().RunningItem().state);
            MonitorMenu().EnableMenuItem(ID_MONITOR_PAUSE, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED));
            return 0;
        }
        if (menu == OthersMenu().GetSafeHmenu()) {
            const UINT state = host_.IsOnline() ? MF_ENABLED : MF_GRAYED;
            for (UINT item : {ID_OTHERS_LOCALSET, ID_OTHERS_PASSWORD, ID_OTHERS_SERIAL, ID_OTHERS_ALARMMATRIX})
                OthersMenu().EnableMenuItem(item, MF_BYCOMMAND | state);
            // The item is gone after the first opening; later calls find nothing to remove.
            OthersMenu().RemoveMenu(ID_OTHERS_ALARMMATRIX, MF_BYCOMMAND);
            return 0;
        }
    }
    return CToolBarBase::WindowProc(message, wParam, lParam);
}
