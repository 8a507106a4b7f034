/*
 * Runs the main window from creation to exit. The constructor makes the panel objects and
 * OnInitDialog gives them their windows, hands the bars the hook table and starts the timers, the
 * notifier and the status polling. LayoutPanels places the panels from the sizes noted at creation
 * and two mode flags, so a mode change sets its flag first and then moves the window. Input and
 * posted messages arrive through WindowProc and leave through the hooks, the video control or the
 * logic module, each checked for being set. OnClose and OnRestart shut the logic down before they
 * end the dialog.
 */
#include "client/mainwnd/qelclientdlg.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/log/clogger.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/localsettings.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/panelframe.h"
#include "client/mainwnd/soundpanelplace.h"
#include "client/shell/clientconfig.h"
#include "client/shell/inforecords.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/shell/monitorrunstate.h"
#include "client/shell/uihelpers.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/hosts.h"
#include "platform/ui/sysinfo.h"
#include "platform/ui/uithreadcheck.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/taskbarnotifier.h"

namespace {

// Atomic because the logic callback reads it from its own thread while the UI thread sets it in
// OnInitDialog. It is cleared by compare-exchange, so a window that goes away clears it only while
// it still names that window.
std::atomic<CQelClientDlg*> g_mainWindow{nullptr};
// Both labels are filled near the end of OnInitDialog. The accessors hand out references to these
// strings, so a caller that keeps a reference sees the text once it is set.
std::string g_upstairLabel;
std::string g_downstairLabel;

// The system's minimise-box style bit.
constexpr DWORD kMinimizeBoxStyle = 0x00020000;
// The owner-drawn notifier's background, when the interface set has one.
constexpr const char* kNotifierBitmap = "notifier.bmp";

// False both for a null panel and for a panel object whose window is not created yet or is already
// destroyed.
bool Exists(const CWnd* wnd)
{
    return wnd != nullptr && wnd->GetSafeHwnd() != 0;
}

}  // namespace

const std::string& UpstairLabel()
{
    return g_upstairLabel;
}

const std::string& DownstairLabel()
{
    return g_downstairLabel;
}

// The limit counts UTF-8 bytes, not characters, and keeps one byte for the terminator: 1023 bytes
// still fit, 1024 give an empty string. A text of 400 three-byte characters is 1200 bytes and so
// comes back empty, never cut in the middle of a character.
char* WideToAnsi(char* buffer, const std::wstring& text)
{
    // The system code page of this platform is UTF-8.
    const QByteArray bytes = QString::fromStdWString(text).toUtf8();
    if (bytes.size() >= 1024) {
        buffer[0] = '\0';
        return buffer;
    }
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
    return buffer;
}

// Only the panel objects are made here; their windows follow in OnInitDialog. In between,
// SetAlarmPanels, SetFacePanels and SetInfoCentre can still exchange the empty frames for real
// panels.
CQelClientDlg::CQelClientDlg(const ClientContext& context, CWnd* parent)
    : CDialog(IDD_QELCLIENT_DIALOG, parent), context_(context)
{
    RegisterMainTemplate();
    MakePanels();
}

CQelClientDlg::~CQelClientDlg()
{
    // compare_exchange_strong writes the value it found into its first argument when the two
    // differ, so it needs a local copy of this.
    CQelClientDlg* self = this;
    g_mainWindow.compare_exchange_strong(self, nullptr);
    // The window has to go while the members still exist, because OnDestroy uses the panels, the
    // notifier and the hooks.
    if (m_hWnd != 0)
        DestroyWindow();
    // The host is shared, so its context is taken away only while it is still the one this window
    // set in MakePanels.
    if (ClientBarHost().Context() == &context_)
        ClientBarHost().SetContext(nullptr);
}

CQelClientDlg* CQelClientDlg::LogicEventTarget()
{
    return g_mainWindow.load();
}

// Null when there is no current logic module or when the module has no data store, so callers
// check the result before use.
CDataCenter* CQelClientDlg::DataStore() const
{
    CLogicMdl* logic = context_.LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

void CQelClientDlg::RegisterMainTemplate()
{
    // The registration outlasts the window; a second main window in the same process finds the
    // template and leaves it as it is.
    if (FindDialogTemplate(IDD_QELCLIENT_DIALOG) != nullptr)
        return;
    DialogTemplate main;
    main.id = IDD_QELCLIENT_DIALOG;
    main.caption = "QelClient";
    main.style = WS_POPUP | kMinimizeBoxStyle | WS_SYSMENU;
    main.cx = 683;  // about 1024 x 739 pixels; OnInitDialog sets the size from the bars
    main.cy = 455;
    RegisterDialogTemplate(main);
}

// Every panel is made here, one line each; a panel that has no window of its own yet is an empty
// frame of the size its skin gives it.
void CQelClientDlg::MakePanels()
{
    // The bars' host reads the data store through this window's configuration from the start.
    ClientBarHost().SetContext(&context_);
    // The typed pointer is kept in grid_ before the move, since m_pVideoDisplay holds the object
    // only as a CDialog. The unique_ptr stays the owner.
    auto grid = std::make_unique<CVideoDisplayDlg>(context_);
    grid->SetMainWindow(this);
    grid_ = grid.get();
    m_pVideoDisplay = std::move(grid);
    // A null result from MakeBottomToolBar means there is no real bar, and a frame takes its
    // place; the right, title and left bars follow the same pattern. The frame sizes fit together:
    // 70 (title) + 669 (right bar) = 739 high, 549 (left bar) + 120 (bottom bar) = 669, and 800 +
    // 224 = 1024 wide.
    if (!(m_pBottomTool = MakeBottomToolBar(context_)))
        m_pBottomTool = std::make_unique<CPanelFrame>("Bottom tool bar", SIZE{800, 120});
    // rightToolFrame_ is set only in this branch; with a real bar it stays null, and
    // RightToolFrame() tells its callers the difference that way.
    if (!(m_pRightTool = MakeRightToolBar(context_))) {
        auto frame = std::make_unique<CPanelFrame>("Right tool bar", SIZE{224, 669});
        rightToolFrame_ = frame.get();
        m_pRightTool = std::move(frame);
    }
    m_pAllInfo = std::make_unique<CPanelFrame>("Information centre", SIZE{640, 360});
    if (!(m_pTitleBar = MakeTitleBar(context_)))
        m_pTitleBar = std::make_unique<CPanelFrame>("QelClient", SIZE{1024, 70});
    if (!(m_pLeftBar = MakeLeftBar(context_)))
        m_pLeftBar = std::make_unique<CPanelFrame>("", SIZE{8, 549});
    m_pAlarmVideo = std::make_unique<CPanelFrame>("Alarm video", SIZE{640, 480});
    m_pSoundCtrl = std::make_unique<CPanelFrame>("Alarm sound", SIZE{120, 40});
    m_pFaceRecognize = std::make_unique<CPanelFrame>("Face recognition", SIZE{640, 480});
    m_pFaceList = std::make_unique<CPanelFrame>("Face list", SIZE{480, 360});
    m_pMatchList = std::make_unique<CPanelFrame>("Match list", SIZE{480, 360});
    m_pNotifier = std::make_unique<CTaskbarNotifier>();
}

void CQelClientDlg::SetAlarmPanels(std::unique_ptr<CDialog> alarmVideo, std::unique_ptr<CDialog> soundCtrl)
{
    // Once the window exists its panels may have windows too, so an exchange is refused. The
    // panels are passed by value, so refused ones are destroyed on return.
    if (m_hWnd != 0)
        return;
    if (alarmVideo)
        m_pAlarmVideo = std::move(alarmVideo);
    if (soundCtrl)
        m_pSoundCtrl = std::move(soundCtrl);
}

void CQelClientDlg::SetFacePanels(std::unique_ptr<CDialog> faceRecognize, std::unique_ptr<CDialog> faceList,
                                  std::unique_ptr<CDialog> matchList)
{
    // The same rule as in SetAlarmPanels; each of the three is exchanged on its own, so a caller
    // can hand in one and leave the others null.
    if (m_hWnd != 0)
        return;
    if (faceRecognize)
        m_pFaceRecognize = std::move(faceRecognize);
    if (faceList)
        m_pFaceList = std::move(faceList);
    if (matchList)
        m_pMatchList = std::move(matchList);
}

void CQelClientDlg::SetInfoCentre(std::unique_ptr<CDialog> centre)
{
    if (m_hWnd == 0 && centre)
        m_pAllInfo = std::move(centre);
}

bool CQelClientDlg::CreatePanel(CDialog* panel, UINT templateId)
{
    if (panel == nullptr)
        return false;
    // A frame has no template of its own, so it must go through CreateFrame, which registers one
    // for this id. A real panel goes straight to Create and needs its template registered already.
    if (auto* frame = dynamic_cast<CPanelFrame*>(panel))
        return frame->CreateFrame(templateId, this) != FALSE;
    return panel->Create(templateId, this) != FALSE;
}

bool CQelClientDlg::CreatePanels()
{
    // Creation follows this order and stops at the first failure. The panels created up to then
    // keep their windows; OnInitDialog reports the failure and ends the dialog.
    const std::pair<CDialog*, UINT> order[] = {
        {m_pTitleBar.get(), IDD_TITLE_BAR},
        {m_pLeftBar.get(), IDD_LEFT_BAR},
        {m_pBottomTool.get(), IDD_BOTTOM_TOOL},
        {m_pRightTool.get(), IDD_RIGHT_TOOL},
        {m_pAllInfo.get(), IDD_ALL_INFO},
        {m_pVideoDisplay.get(), IDD_VIDEO_DISPLAY},
        {m_pSoundCtrl.get(), IDD_SOUND_CTRL},
        {m_pAlarmVideo.get(), IDD_ALARM_VIDEO},
        {m_pFaceRecognize.get(), IDD_FACE_RECOGNIZE},
        {m_pFaceList.get(), IDD_FACE_LIST},
        {m_pMatchList.get(), IDD_MATCH_LIST},
    };
    for (const auto& [panel, templateId] : order) {
        if (!CreatePanel(panel, templateId)) {
            QEL_LOG(LOG_SEVERE, "main window: panel %u could not be created", templateId);
            return false;
        }
    }
    // Read right after creation, before a layout moves anything. LayoutPanels works from these
    // values and not from the current sizes, since a bar stretched in maximised mode would
    // otherwise never get back to its own size.
    m_SkinSizes.titleBar = PanelSize(m_pTitleBar.get());
    m_SkinSizes.leftBar = PanelSize(m_pLeftBar.get());
    m_SkinSizes.bottomTool = PanelSize(m_pBottomTool.get());
    m_SkinSizes.rightTool = PanelSize(m_pRightTool.get());
    return true;
}

// The size of the whole window rectangle, borders included; 0 x 0 for a panel without a window.
SIZE CQelClientDlg::PanelSize(const CDialog* panel) const
{
    RECT r{};
    if (Exists(panel))
        panel->GetWindowRect(&r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

BOOL CQelClientDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // From here on the logic callback finds a window to post to. The posted events are handled on
    // this thread, in WindowProc.
    g_mainWindow.store(this);
    if (CUIDepFun* ui = context_.Ui())
        ui->SetMainWindow(this);

    // On failure the start ends here: no hooks are installed, no timers set and no notifier
    // started, and the dialog result is IDCANCEL.
    if (!CreatePanels()) {
        ShowMessageBoxEx(
            this, context_.Tr("Failed to create windows, maybe OCX is not registered. Please try to restart it!"),
            context_.Tr("System Prompt"), MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // The bars receive addresses of members (m_strPassword, m_Hooks) and lambdas that capture
    // this, so nothing given here may be used after the window object is gone. The panels must
    // have been created by now, and the start steps below already call hooks.
    InstallBars({.window = this,
                 .context = &context_,
                 .password = &m_strPassword,
                 .titleBar = m_pTitleBar.get(),
                 .rightTool = m_pRightTool.get(),
                 .bottomTool = m_pBottomTool.get(),
                 .hooks = &m_Hooks,
                 .toggleFullScreen = [this] { SetFullScreen(!IsFullScreen()); },
                 .setInfoBox = [this](IInfoLineSink* infoBox) { SetInfoBox(infoBox); }});

    m_pMatchList->ShowWindow(SW_HIDE);
    m_pFaceList->CenterWindow(this);
    m_pFaceList->ShowWindow(SW_HIDE);
    m_pFaceRecognize->CenterWindow(this);
    m_pFaceRecognize->ShowWindow(SW_HIDE);
    m_pTitleBar->ShowWindow(SW_SHOW);
    m_pLeftBar->ShowWindow(SW_SHOW);
    m_pVideoDisplay->ShowWindow(SW_SHOW);
    m_pBottomTool->ShowWindow(SW_SHOW);
    m_pRightTool->ShowWindow(SW_SHOW);
    m_pAllInfo->ShowWindow(SW_HIDE);

    // The window takes its size from the bars: the title bar's width, and the heights of the title
    // bar and the right bar together. With the frames from MakePanels that is 1024 x (70 + 669) =
    // 1024 x 739.
    m_nWindowWidth = m_SkinSizes.titleBar.cx;
    m_nWindowHeight = m_SkinSizes.titleBar.cy + m_SkinSizes.rightTool.cy;
    m_pAlarmVideo->MoveWindow(0, 0, m_nWindowWidth, m_nWindowHeight);
    m_pAlarmVideo->CenterWindow(this);
    m_pAlarmVideo->ShowWindow(SW_HIDE);
    m_pSoundCtrl->ShowWindow(SW_HIDE);
    CenterWindow();
    MoveWindow(0, 0, m_nWindowWidth, m_nWindowHeight);

    CClientConfig* config = &context_.Config();
    SetWindowText(context_.Tr("QelClient") + " " + config->Version());

    if (CConfigHandler* handler = context_.ConfigHandler()) {
        handler->RequestDeviceStatus();
        handler->StartStatusPolling();
        handler->RestartEMapFetch();
        handler->RequestUpdateUrl();
    }

    // Runs after InstallBars, because resuming the last monitor item goes through the
    // resumeMonitorItem hook and would do nothing while that hook is empty.
    ApplyLocalSettings();
    // Selects the scheme once at start, so the choice does not wait for the first tick of the
    // timer set below.
    if (m_Hooks.selectAlarmSchemeByTime)
        m_Hooks.selectAlarmSchemeByTime();
    SetTimer(TIMER_ALARM_SCHEME, static_cast<UINT>(config->TimeOuts()[TO_Alarm_Scheme_Check]));
    SetTimer(TIMER_TVWALL_LINK, static_cast<UINT>(config->TimeOuts()[TO_Alarm_LinkTvWall_Check]));
    if (m_Hooks.startAlarmProcessor)
        m_Hooks.startAlarmProcessor();

    StartNotifier();

    // Posted, not sent: the tool bar takes it from the message queue after the rest of the start
    // has run.
    m_pRightTool->PostMessage(WM_RIGHT_TOOL_TREE_POPUP);
    m_BackgroundBrush.CreateSolidBrush(config->Skin().m_DrelmarPlayColor);
    ModifyStyle(0, kMinimizeBoxStyle | WS_SYSMENU);
    char label[1024];
    // Both calls share one buffer. That works because the assignment to a std::string copies the
    // text before the second call overwrites it.
    g_upstairLabel = WideToAnsi(label, QString::fromStdString(context_.Tr("UPSTAIR")).toStdWString());
    g_downstairLabel = WideToAnsi(label, QString::fromStdString(context_.Tr("DOWNSTAIR")).toStdWString());
    // The shell broadcasts this message when it has created the taskbar anew. Its number is known
    // only at run time, so WindowProc compares it after the switch instead of in a case.
    m_TaskbarCreatedMessage = RegisterWindowMessage("TaskbarCreated");
    LayoutPanels();
    return TRUE;
}

void CQelClientDlg::StartNotifier()
{
    if (!m_pNotifier->Create(this))
        return;
    const std::string file = context_.RootPath() + context_.InterfacePath() + "/" + kNotifierBitmap;
    HBITMAP bitmap = LoadImageFromFile(file);
    // The size used without a bitmap; with one, the image's own size replaces it. The rectangles
    // below follow it: for 250 x 130 the caption spans x 10 to 240 and y 10 to 50, the text x 10
    // to 240 and y 60 to 105.
    SIZE size{250, 130};
    if (bitmap != 0) {
        m_pNotifier->SetBitmap(bitmap, 0, 0, 0);
        if (auto image = CBitmap::ImageOf(bitmap))
            size = SIZE{image->width(), image->height()};
    }
    m_pNotifier->SetCaptionFont("Arial", 110, 1);
    m_pNotifier->SetCaptionColor(0xC80000);
    m_pNotifier->SetCaptionRect(RECT{10, 10, size.cx - 10, 50});
    m_pNotifier->SetTextFont("Arial", 90, 0, 0);
    m_pNotifier->SetTextColor(0xC80000, 0xC80000);
    m_pNotifier->SetTextRect(RECT{10, 60, size.cx - 10, size.cy - 25});
    // Comes last, so the fonts, colours and rectangles are all set before the show thread runs.
    m_pNotifier->StartShowThread();
}

void CQelClientDlg::ApplyLocalSettings()
{
    CClientConfig* config = &context_.Config();
    CLogicMdl* logic = context_.LogicModules().GetCurrentLogicMdl();
    LocalSettingTargets targets;
    targets.config = config;
    targets.monitorRun = &context_.MonitorRun();
    targets.store = logic != nullptr ? logic->GetDataCenter() : nullptr;
    targets.commandLine = m_strCommandLine;
    // The hook is looked up when the callback runs, not when it is made, so a hook that is not set
    // just makes the resume do nothing.
    targets.resume = [this](const std::string& name, bool project) {
        if (m_Hooks.resumeMonitorItem)
            m_Hooks.resumeMonitorItem(name, project);
    };
    targets.minimise = [this] {
        // The icon is added before the window is minimised, since a double click on it is what
        // brings the window back (OnTrayIcon).
        AddTrayIcon();
        CenterWindow();
        ShowWindow(SW_MINIMIZE);
        SetTimer(TIMER_HIDE_WINDOW, 0);
    };
    ::ApplyLocalSettings(qel::ProgramFile("Qel_Config.ini"), targets);
}

void CQelClientDlg::AddTrayIcon()
{
    NOTIFYICONDATA data;
    // The window handle and uID together identify the icon; OnDestroy must give the same pair to
    // remove it.
    data.hWnd = m_hWnd;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_ICON;
    const std::string tip = context_.Tr("QelClient");
    // snprintf cuts a long translation to the size of szTip and still terminates it.
    std::snprintf(data.szTip, sizeof(data.szTip), "%s", tip.c_str());
    Shell_NotifyIcon(NIM_ADD, &data);
}

// ---- Layout ----

void CQelClientDlg::LayoutPanels()
{
    // OnSize can get here before CreatePanels has run; without windows there is nothing to lay
    // out.
    if (!Exists(m_pTitleBar.get()) || !Exists(m_pVideoDisplay.get()))
        return;
    const SIZE title = m_SkinSizes.titleBar;
    const SIZE left = m_SkinSizes.leftBar;
    const SIZE bottom = m_SkinSizes.bottomTool;
    const SIZE right = m_SkinSizes.rightTool;

    if (m_bFullScreen) {
        // The stored rectangle is in screen coordinates, while the grid is a child of this window
        // and is placed in client coordinates.
        RECT full = m_FullScreenRect;
        ScreenToClient(&full);
        m_pVideoDisplay->MoveWindow(full);
        const int fw = full.right - full.left;
        const int fh = full.bottom - full.top;
        // The bars become children of the grid, so their positions below are relative to it. On a
        // 1920 x 1080 monitor, with the frame sizes from MakePanels, the right bar goes to x 1696,
        // y 205 and the bottom bar to x 560, y 960. Both are hidden here and not shown again in
        // this branch.
        m_pRightTool->ShowWindow(SW_HIDE);
        m_pBottomTool->ShowWindow(SW_HIDE);
        m_pRightTool->SetParent(m_pVideoDisplay.get());
        m_pBottomTool->SetParent(m_pVideoDisplay.get());
        m_pRightTool->MoveWindow(fw - right.cx, (fh - right.cy) / 2, right.cx, right.cy);
        m_pBottomTool->MoveWindow((fw - bottom.cx) / 2, fh - bottom.cy, bottom.cx, bottom.cy);
        if (m_Hooks.setBarsFullScreen)
            m_Hooks.setBarsFullScreen(true);
        m_pTitleBar->ShowWindow(SW_HIDE);
        m_pLeftBar->ShowWindow(SW_HIDE);
        return;
    }

    // Takes the bars back from the grid before they are placed, as the positions below are in this
    // window's client coordinates.
    m_pRightTool->SetParent(this);
    m_pBottomTool->SetParent(this);
    if (m_Hooks.setBarsFullScreen)
        m_Hooks.setBarsFullScreen(false);
    RECT client{};
    GetClientRect(&client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;

    m_pTitleBar->MoveWindow(0, 0, cw, title.cy);
    // Maximised, the bars stretch to the client area; otherwise they keep their skin sizes. For a
    // client area of 1920 x 1040 and the frame sizes, the left bar becomes 850 high (1040 - 120 -
    // 70), the bottom bar 1696 wide at y 920 and the right bar 970 high at x 1696.
    if (m_bMaximized) {
        m_pLeftBar->MoveWindow(0, title.cy, left.cx, ch - bottom.cy - title.cy);
        m_pBottomTool->MoveWindow(0, ch - bottom.cy, cw - right.cx, bottom.cy);
        m_pRightTool->MoveWindow(cw - right.cx, title.cy, right.cx, ch - title.cy);
    } else {
        m_pLeftBar->MoveWindow(0, title.cy, left.cx, left.cy);
        m_pBottomTool->MoveWindow(0, ch - bottom.cy, bottom.cx, bottom.cy);
        m_pRightTool->MoveWindow(cw - right.cx, title.cy, right.cx, right.cy);
    }
    // The grid gets what the bars leave over: at 1024 x 739 that is 792 x 549 at (8, 70), which
    // ends at y 619, where the bottom bar begins.
    m_pVideoDisplay->MoveWindow(left.cx, title.cy, cw - left.cx - right.cx, ch - bottom.cy - title.cy);
    for (CDialog* panel :
         {m_pTitleBar.get(), m_pLeftBar.get(), m_pBottomTool.get(), m_pRightTool.get(), m_pVideoDisplay.get()}) {
        panel->ShowWindow(SW_SHOW);
    }
    // Called after the bars have their new places, so their controls are arranged for the final
    // sizes; the repaint below comes after that.
    if (m_Hooks.placeBarControls)
        m_Hooks.placeBarControls(m_bMaximized, cw, ch);
    for (CDialog* panel :
         {m_pTitleBar.get(), m_pLeftBar.get(), m_pBottomTool.get(), m_pRightTool.get(), m_pVideoDisplay.get()}) {
        panel->Invalidate();
    }
}

void CQelClientDlg::PlaceSoundControl()
{
    // Does nothing unless the looping alarm sound is on, so the callers (OnMove, OnSize,
    // SetFullScreen) need not check for it.
    if (!Exists(m_pSoundCtrl.get()) || m_bLoopSound == 0 || m_bMinimized)
        return;
    // The panel is a window of its own, placed in screen coordinates (an empty frame in its place
    // is a child, placed in this window's).
    RECT right{};
    m_pRightTool->GetWindowRect(&right);
    if ((m_pSoundCtrl->GetStyle() & WS_CHILD) != 0)
        ScreenToClient(&right);
    const SIZE size = PanelSize(m_pSoundCtrl.get());
    // Sits 2 pixels left of the right bar's right edge and 100 above its lower edge. With that
    // corner at (1024, 739) and a panel of 120 x 40 the place is x 902 to 1022 and y 599 to 639.
    RECT place{right.right - 2 - size.cx, right.bottom - 100 - size.cy, right.right - 2, right.bottom - 100};
    // Over the alarm video window in full screen, where nothing else is in sight, it keeps clear of
    // that window's buttons.
    if ((m_pSoundCtrl->GetStyle() & WS_CHILD) == 0 && Exists(m_pAlarmVideo.get())) {
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        RECT alarm{};
        m_pAlarmVideo->GetWindowRect(&alarm);
        // A window that reaches past the screen edges counts as full screen too, hence the
        // comparisons with <= and >=.
        const bool fullScreen = alarm.left <= screen.left && alarm.top <= screen.top && alarm.right >= screen.right &&
                                alarm.bottom >= screen.bottom;
        if (fullScreen)
            place = qel::mainwnd::PlaceSoundPanel(place, qel::mainwnd::VisibleButtonRects(m_pAlarmVideo.get()), screen);
    }
    m_pSoundCtrl->MoveWindow(place.left, place.top, size.cx, size.cy);
    m_pSoundCtrl->ShowWindow(SW_SHOW);
    m_pSoundCtrl->BringWindowToTop();
}

void CQelClientDlg::SetFullScreen(bool fullScreen)
{
    // This check also protects m_SavedRect: entering twice would store the full-screen rectangle
    // as the one to return to.
    if (fullScreen == m_bFullScreen)
        return;
    if (fullScreen) {
        GetWindowRect(&m_SavedRect);
        RECT monitor{};
        GetWindowMonitorRect(m_hWnd, &monitor);
        // The rectangle and the flag are set before the move, because the move leads to OnSize and
        // GetMinMaxInfo, which read both. Leaving clears the flag before the move for the same
        // reason. m_bMaximized is not touched, so a window that was maximised comes back to the
        // maximised layout.
        m_FullScreenRect = monitor;
        m_bFullScreen = true;
        MoveWindow(monitor);
    } else {
        m_bFullScreen = false;
        MoveWindow(m_SavedRect);
    }
    LayoutPanels();
    PlaceSoundControl();
}

void CQelClientDlg::ToggleMaximized()
{
    // Maximising is a mode of this window's own: the flag and the monitor's work area, which
    // leaves out the taskbar. The earlier rectangle is kept in m_RestoreRect, separate from
    // m_SavedRect, so full screen can be entered and left on top of it.
    if (m_bMaximized) {
        m_bMaximized = false;
        MoveWindow(m_RestoreRect);
    } else {
        GetWindowRect(&m_RestoreRect);
        m_bMaximized = true;
        RECT work{};
        GetWindowMonitorWorkArea(m_hWnd, &work);
        MoveWindow(work);
    }
    LayoutPanels();
}

void CQelClientDlg::GetMinMaxInfo(WindowMinMaxInfo* info)
{
    if (m_bFullScreen) {
        const int w = m_FullScreenRect.right - m_FullScreenRect.left;
        const int h = m_FullScreenRect.bottom - m_FullScreenRect.top;
        info->ptMaxSize = POINT{w, h};
        info->ptMaxTrackSize = POINT{w, h};
        return;
    }
    info->ptMaxSize = POINT{m_nWindowWidth, m_nWindowHeight};
    info->ptMaxTrackSize = POINT{m_nWindowWidth, m_nWindowHeight};
    // The space left over is halved to centre the window; a negative one is used whole. On 1920 x
    // 1080 with a 1024 x 739 window, dx is 896 and gives x 448, and dy is 1080 - 773 = 307 and
    // gives y 153. On a screen 800 wide dx is -224 and stays -224.
    const int dx = GetSystemMetrics(SM_CXSCREEN) - m_nWindowWidth;
    const int dy = GetSystemMetrics(SM_CYSCREEN) - (m_nWindowHeight + 34);
    info->ptMaxPosition.x = dx >= 1 ? dx / 2 : dx;
    info->ptMaxPosition.y = dy > 0 ? dy / 2 : dy;
}

void CQelClientDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Set before anything else is placed, as PlaceSoundControl reads it to keep the sound panel
    // hidden while the window is minimised.
    m_bMinimized = type == SIZE_MINIMIZED;
    if (type == SIZE_MINIMIZED) {
        if (Exists(m_pSoundCtrl.get()))
            m_pSoundCtrl->ShowWindow(SW_HIDE);
        // With the Minimize setting on, the window is hidden as well, which leaves the tray icon
        // as the way back to it.
        if (context_.Config().Minimize() != 0)
            ShowWindow(SW_HIDE);
    } else {
        LayoutPanels();
        PlaceSoundControl();
    }
    RECT client{};
    GetClientRect(&client);
    CRgn region;
    // A region does not include its right and bottom edges, so 1 is added to each to keep the last
    // column and row of pixels. The region has a fixed size and is therefore made again on each
    // size change.
    region.CreateRoundRectRgn(client.left, client.top, client.right + 1, client.bottom + 1, 9, 9);
    SetWindowRgn(&region, TRUE);
}

void CQelClientDlg::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    PlaceSoundControl();  // the sound panel goes with the window
}

BOOL CQelClientDlg::OnEraseBkgnd(CDC* dc)
{
    RECT client{};
    GetClientRect(&client);
    dc->FillRect(&client, &m_BackgroundBrush);
    // TRUE says the background is done, so it is not erased a second time.
    return TRUE;
}

BOOL CQelClientDlg::OnMouseWheel(UINT, short delta, POINT)
{
    // Passes a direction (1 for a positive delta, 2 otherwise) and the number of whole notches of
    // 120: -240 gives 2 and 2, while 60 gives 1 and 0.
    if (m_Hooks.ptzWheel)
        m_Hooks.ptzWheel(delta > 0 ? 1 : 2, (delta < 0 ? -delta : delta) / 120);
    return TRUE;
}

BOOL CQelClientDlg::PreTranslateMessage(MSG* msg)
{
    // Escape and Return are swallowed here so that they do not reach the dialog's default
    // handling, where they stand for Cancel and OK.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// ---- Drops, tray, lock, restart ----

void CQelClientDlg::OnTreeDrop(WPARAM item, LPARAM lParam, int mode)
{
    // The macros read the two halves as signed numbers, which matters on a monitor left of or
    // above the primary one, where screen coordinates are negative.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT settings{};
    // A drop onto the open monitor settings window is not a drop onto the video behind it. The
    // hook fills the rectangle, so it must be called and succeed before the comparisons; the right
    // and bottom edges count as outside.
    if (context_.MonitorRun().RunningItem().settingsWindowOpen != 0 && m_Hooks.monitorSettingsRect &&
        m_Hooks.monitorSettingsRect(&settings) && point.x >= settings.left && point.x < settings.right &&
        point.y >= settings.top && point.y < settings.bottom) {
        return;
    }
    if (m_pVideoControl == nullptr)
        return;
    const int window = m_pVideoControl->WindowFromScreenPoint(point);
    if (window == -1)
        return;
    if (m_Hooks.openFromTree)
        m_Hooks.openFromTree(item, window, mode);
}

void CQelClientDlg::OnTvWallDrop(WPARAM item, LPARAM lParam, bool alarmLink)
{
    // The hit test turns the drop point into a text, and an empty text means the drop met nothing.
    // alarmLink goes to both hooks, so the drop acts on the same list that was tested.
    if (!m_Hooks.tvWallHitTest)
        return;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const std::string text = m_Hooks.tvWallHitTest(alarmLink, point);
    if (!text.empty() && m_Hooks.tvWallDrop)
        m_Hooks.tvWallDrop(alarmLink, item, text);
}

void CQelClientDlg::OnTrayIcon(LPARAM mouseMessage)
{
    if (mouseMessage == WM_LBUTTONDBLCLK) {
        ShowWindow(SW_SHOWNORMAL);
        SetForegroundWindow();
    } else if (mouseMessage == WM_RBUTTONUP) {
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kTrayQuitCommand, context_.Tr("quit").c_str());
        POINT cursor{};
        GetCursorPos(&cursor);
        // Without the foreground a popup menu of a tray icon stays open when the user clicks
        // elsewhere.
        SetForegroundWindow();
        // TPM_RETURNCMD makes the call return the chosen command instead of sending it; closing
        // the menu without a choice gives 0 and does nothing. Quit is posted as WM_CLOSE and so
        // still passes through the question in OnClose.
        const auto chosen = menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, this);
        if (static_cast<UINT>(chosen) == kTrayQuitCommand)
            PostMessage(WM_CLOSE);
    }
}

void CQelClientDlg::OnShowLock()
{
    // Only a request of 1 gives the frame lock title; any other value, or no hook at all, gives
    // the password title.
    const int request = m_Hooks.keyboardLockRequest ? m_Hooks.keyboardLockRequest() : 0;
    const std::string title = request == 1 ? context_.Tr("Frame Lock") : context_.Tr("Input Password Exit");
    if (m_Hooks.runLockScreen)
        m_Hooks.runLockScreen(title);
}

void CQelClientDlg::OnShowInfoCentre()
{
    if (!Exists(m_pAllInfo.get()))
        return;
    if (!m_pAllInfo->IsWindowVisible())
        m_pAllInfo->ShowWindow(SW_SHOW);
    m_pAllInfo->SetFocus();
}

void CQelClientDlg::OnRestart()
{
    // Unlike OnClose this asks nothing and uploads nothing. m_bRestart is set before the dialog
    // ends, so whoever ran it can read RestartRequested() afterwards.
    m_pNotifier->StopShowThread();
    ShutDownLogic();
    m_bRestart = true;
    EndDialog(IDOK);
}

// ---- Exit ----

void CQelClientDlg::OnClose()
{
    // Nothing is changed before the answer, so any result other than Yes leaves the client running
    // as it was.
    if (ShowMessageBoxEx(this, context_.Tr("Are you sure to exit system?"), context_.Tr("System Prompt"),
                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    if (m_Hooks.stopTalks)
        m_Hooks.stopTalks();
    HidePopupPanels();
    ShowWindow(SW_HIDE);
    // The favourites go up while the session is still there: ShutDownLogic ends the request
    // session and logs out, so this has to come before it.
    CDataCenter* store = DataStore();
    if (store != nullptr && store->CmsOnline() != 0)
        if (CConfigHandler* handler = context_.ConfigHandler())
            handler->UploadUserFile(UF_Favorites, this, 0);
    m_pNotifier->StopShowThread();
    ShutDownLogic();
    m_bClosing = true;
    // EndDialog ends a modal loop; a window created without one has no loop to end and is
    // destroyed directly.
    if (IsModalRunning())
        EndDialog(IDCANCEL);
    else
        DestroyWindow();
}

void CQelClientDlg::ShutDownLogic()
{
    // The steps down to EndRequestSession run on each call, online or not. The rest, logic->Stop
    // included, needs a session that is online.
    CConfigHandler* handler = context_.ConfigHandler();
    if (handler != nullptr && handler->EMapFetcher() != nullptr)
        handler->EMapFetcher()->Stop();
    if (m_Hooks.stopAlarmProcessor)
        m_Hooks.stopAlarmProcessor();
    // The session ends: the answers to what it asked will not be taken.
    context_.LogicCopies().EndRequestSession();
    CLogicMdl* logic = context_.LogicModules().GetCurrentLogicMdl();
    CDataCenter* store = logic != nullptr ? logic->GetDataCenter() : nullptr;
    if (logic == nullptr || store == nullptr || store->CmsOnline() == 0)
        return;
    // The logout is a notification posted directly to the module: no answer is expected, so no
    // copy goes to the request store.
    LOGIC_COMMAND logout{};
    logout.id = LOT_Cms_Logout;
    logout.kind = LK_NOTIFY;
    logic->PostRequest(logout);
    // Marking the store offline also makes a second call return at the check above, so one session
    // is logged out only once.
    store->SetCmsOnline(0);
    if (context_.MonitorRun().RunningItem().state != 1 && m_Hooks.stopMonitorRunner)
        m_Hooks.stopMonitorRunner();
    if (m_pVideoControl != nullptr)
        m_pVideoControl->CloseAllWindows();
    if (m_Hooks.stopAlarmVideo)
        m_Hooks.stopAlarmVideo();
    if (Exists(m_pBottomTool.get()))
        m_pBottomTool->KillTimer(1);
    if (m_Hooks.stopPlayback)
        m_Hooks.stopPlayback();
    // The pause lies between the posted logout and the stop of the module. It blocks the calling
    // thread, which is the UI thread for OnClose and OnRestart.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    logic->Stop();
}

void CQelClientDlg::OnDestroy()
{
    CWnd::KillTimer(TIMER_ALARM_SCHEME);
    CWnd::KillTimer(TIMER_TVWALL_LINK);
    // OnClose and OnRestart have stopped the thread already; this call covers a window destroyed
    // in another way, such as from the destructor.
    if (m_pNotifier != nullptr)
        m_pNotifier->StopShowThread();
    if (m_Hooks.closeLiveView)
        m_Hooks.closeLiveView();
    // The order matters in full screen, where the two tool bars are children of the grid: they
    // must go before it, or destroying the grid would take their windows along.
    for (CDialog* panel : {m_pAllInfo.get(), m_pBottomTool.get(), m_pRightTool.get(), m_pVideoDisplay.get(),
                           m_pTitleBar.get(), m_pLeftBar.get()}) {
        if (Exists(panel))
            panel->DestroyWindow();
    }
    if (context_.Config().Minimize() != 0) {
        NOTIFYICONDATA data;
        data.hWnd = m_hWnd;
        data.uID = kTrayIconId;
        Shell_NotifyIcon(NIM_DELETE, &data);
    }
    // The other windows lose their way to this one before the base class finishes the destruction.
    if (CUIDepFun* ui = context_.Ui())
        ui->SetMainWindow(nullptr);
    CQelClientDlg* self = this;
    g_mainWindow.compare_exchange_strong(self, nullptr);
    CDialog::OnDestroy();
}

// ---- Services to other windows ----

int CQelClientDlg::SendCommand(LOGIC_COMMAND& command)
{
    // Storing comes first: it numbers the record, and the number must be in it when it is posted.
    // An answer may come back on another thread at once and has to find the stored request.
    if (command.kind == LK_REQUEST)
        context_.LogicCopies().StoreRequest(command);
    if (CLogicMdl* logic = context_.LogicModules().GetCurrentLogicMdl())
        logic->PostRequest(command);
    return 0;
}

int CQelClientDlg::GetSelectedWindow(HWND* render)
{
    if (m_pVideoControl == nullptr)
        return -1;
    return m_pVideoControl->GetSelectedWindow(render);
}

void CQelClientDlg::ClearWindowTitle(int windowIndex)
{
    if (windowIndex < 0 || m_pVideoControl == nullptr)
        return;
    m_pVideoControl->ClearWindowTitle(windowIndex);
}

void CQelClientDlg::SetWindowState(int windowIndex, int state)
{
    if (windowIndex < 0 || m_pVideoControl == nullptr)
        return;
    m_pVideoControl->SetWindowState(windowIndex, state != 0 ? TRUE : FALSE);
}

int CQelClientDlg::ShowWindowTextResult(int windowIndex, const std::string& text, COLORREF colour)
{
    if (m_pVideoControl == nullptr)
        return -1;
    // -1 stands for the selected window. When none is selected the result is -1, the same as
    // without a control.
    if (windowIndex == -1) {
        windowIndex = m_pVideoControl->GetSelectedWindow(nullptr);
        if (windowIndex == -1)
            return -1;
    }
    return m_pVideoControl->ShowWindowText(windowIndex, text, colour);
}

void CQelClientDlg::ShowWindowText(int windowIndex, const std::string& text, COLORREF colour)
{
    ShowWindowTextResult(windowIndex, text, colour);
}

void CQelClientDlg::ShowNotice(const std::string& text)
{
    m_pNotifier->AddNotice(context_.Tr("System Prompt"), text, 2, 500, 2000, 500, 1);
}

void CQelClientDlg::AddInfoText(const std::string& text)
{
    // Both receivers must be registered; with only one of them no record is made at all.
    if (text.empty() || m_pInfoCentre == nullptr || m_pInfoBox == nullptr)
        return;
    // The record comes from the shared record store and both receivers get the same pointer, so
    // neither has a copy of its own. The time is in whole seconds since the epoch.
    INFO_RECORD* record = context_.InfoRecords().New();
    record->type = ALARM_RECORD_SYSTEM_MESSAGE;
    record->kind = 2;
    record->handled = 0;
    record->time =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    record->text = text;
    m_pInfoCentre->AddInfoRecord(record, text);
    m_pInfoBox->AddInfoRecord(record, text);
}

void CQelClientDlg::SetInfoSinks(IInfoLineSink* infoCentre, IInfoLineSink* infoBox)
{
    // Both pointers are replaced, null included, and neither is owned. InstallBars may set the box
    // alone through SetInfoBox, but the centre is set only here.
    m_pInfoCentre = infoCentre;
    m_pInfoBox = infoBox;
}

void CQelClientDlg::HidePopupPanels()
{
    if (m_Hooks.hidePopupPanels)
        m_Hooks.hidePopupPanels();
    if (Exists(m_pAllInfo.get()))
        m_pAllInfo->ShowWindow(SW_HIDE);
}

void CQelClientDlg::ClearPanelData()
{
    if (m_Hooks.clearPanelData)
        m_Hooks.clearPanelData();
}

void CQelClientDlg::ReloadPanelData()
{
    if (m_Hooks.reloadPanelData)
        m_Hooks.reloadPanelData();
    if (m_Hooks.loadMapXml)
        m_Hooks.loadMapXml(1);
}

void CQelClientDlg::SetReceiver(EventReceiver receiver, ILogicEventSink* sink)
{
    // The table has no lock; it relies on being changed and read on the UI thread. The pointers
    // are not owned, so a receiver must be taken out with null before it is destroyed.
    QEL_ASSERT_UI_THREAD();
    m_Receivers[static_cast<int>(receiver)] = sink;
}

ILogicEventSink* CQelClientDlg::Receiver(EventReceiver receiver) const
{
    // Null for a receiver that was never registered, as the table starts out empty.
    return m_Receivers[static_cast<int>(receiver)];
}

void CQelClientDlg::InvalidateToolBars()
{
    if (Exists(m_pRightTool.get()))
        m_pRightTool->Invalidate();
    if (Exists(m_pBottomTool.get()))
        m_pBottomTool->Invalidate();
}

LRESULT CQelClientDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The messages handled here return at once and do not reach the base class.
    switch (message) {
        case WM_LOGIC_MESSAGE:
            return OnLogicMessage(wParam, lParam);
        case WM_TREE_DROP_VIDEO:
            OnTreeDrop(wParam, lParam, 1);
            return 0;
        case WM_TREE_DROP_VIDEO2:
            OnTreeDrop(wParam, lParam, 2);
            return 0;
        case WM_SHOW_INFO_CENTRE:
            OnShowInfoCentre();
            return 0;
        case WM_LEAVE_FULL_SCREEN:
            if (m_bFullScreen)
                SetFullScreen(false);
            return 0;
        case WM_TRAY_ICON:
            OnTrayIcon(lParam);
            return 0;
        case WM_RESTART_CLIENT:
            OnRestart();
            return 0;
        case WM_SHOW_LOCK:
            OnShowLock();
            return 0;
        case WM_TOGGLE_MAXIMISED:
            ToggleMaximized();
            return 0;
        case WM_TREE_DROP_TVTASK:
            OnTvWallDrop(wParam, lParam, false);
            return 0;
        case WM_TREE_DROP_ALARMLINK:
            OnTvWallDrop(wParam, lParam, true);
            return 0;
        case WM_GETMINMAXINFO:
            GetMinMaxInfo(reinterpret_cast<WindowMinMaxInfo*>(lParam));
            return 0;
        default:
            break;
    }
    // m_TaskbarCreatedMessage is 0 until OnInitDialog registers it, and message 0 is a valid
    // message (WM_NULL), so the first test keeps the two from matching. A new taskbar has lost the
    // icon, which is added again when the Minimize setting is on.
    if (message != 0 && message == m_TaskbarCreatedMessage && context_.Config().Minimize() != 0) {
        AddTrayIcon();
        return 1;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
