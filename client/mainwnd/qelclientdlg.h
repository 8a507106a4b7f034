// The client's main window: it owns every panel, lays them out in normal, maximised and
// full-screen modes, submits the UI's commands to the logic module and takes the logic module's
// events on the UI thread. UI thread only, except SendCommand (any thread).
#pragma once

#include <memory>
#include <string>

#include "client/mainwnd/eventroutes.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "client/shell/uidepfun.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/windowcodes.h"

class CDataCenter;
class CPanelFrame;
class CTaskbarNotifier;
class CVideoDisplayDlg;

// The sizes WM_GETMINMAXINFO asks for (lParam points at one).
struct WindowMinMaxInfo {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Dialog templates of the main window and its panels.
enum MainWindowTemplate : UINT {
    IDD_QELCLIENT_DIALOG = 102,
    IDD_BOTTOM_TOOL = 130,
    IDD_RIGHT_TOOL = 131,
    IDD_VIDEO_DISPLAY = 132,
    IDD_ALL_INFO = 154,
    IDD_TITLE_BAR = 182,
    IDD_LEFT_BAR = 183,
    IDD_ALARM_VIDEO = 188,
    IDD_SOUND_CTRL = 190,
    IDD_FACE_RECOGNIZE = 350,
    IDD_FACE_LIST = 355,
    IDD_MATCH_LIST = 356,
};

// The main window's own messages and those it sends other windows are in the client's catalogue
// (ui/toolkit/windowcodes.h).

// Timers of the main window.
enum MainWindowTimer : UINT_PTR {
    TIMER_EMAP_DOCUMENT = 1000,
    TIMER_HIDE_WINDOW = 1001,
    TIMER_ALARM_SCHEME = 1002,
    TIMER_COMMAND_LINE_VIDEO = 1003,
    TIMER_EMAP_FILE6 = 1004,
    TIMER_EMAP_FILE7 = 1005,
    TIMER_TVWALL_LINK = 1006,
};

// The notification-area icon and its menu.
inline constexpr UINT kTrayIconId = 128;
inline constexpr UINT kTrayQuitCommand = 34410;

// The two direction labels of cross-fence analytics rules, in the system code page; empty until
// the main window has started.
const std::string& UpstairLabel();
const std::string& DownstairLabel();

// Converts a wide text with the system code page into buffer (1024 bytes); returns buffer, empty
// on failure.
char* WideToAnsi(char* buffer, const std::wstring& text);

class CQelClientDlg : public CDialog, public IMainWindowServices, private IEventRouteTarget {
public:
    QEL_DECLARE_RUNTIME_CLASS(CQelClientDlg)

    // The context gives the configuration, the language, the configuration handler and the
    // main-window way the window registers with; it outlives the window.
    explicit CQelClientDlg(const ClientContext& context, CWnd* parent = nullptr);
    ~CQelClientDlg() override;

    // The window the logic thread's events are posted to: the one main window from its creation
    // until it goes, null before and after. Only the logic callback reads it; panels and handlers
    // are handed the main window's services instead.
    static CQelClientDlg* LogicEventTarget();
    const ClientContext& Context() const { return context_; }

    // Keeps a request (kind 0) in the request store, which numbers it, then hands the record to
    // the current logic module; a notification is not stored. Always 0; without a logic module
    // the record is dropped. Any thread.
    int SendCommand(LOGIC_COMMAND& command) override;
    // The handler of WM_LOGIC_MESSAGE: takes the event of key and dispatches it. 0, or 1 when the
    // key or the request an answer names is not stored.
    LRESULT OnLogicMessage(WPARAM key, LPARAM unused);
    void OnCmsConnection(const LOGIC_COMMAND& record);
    void OnReloginResult(const LOGIC_COMMAND& record);
    void CheckTvWallLinkExpiry();
    void CheckTvWallLinkExpiry(int64_t now);

    // The video-window control's services (nothing without a control).
    int GetSelectedWindow(HWND* render) override;
    void SetWindowState(int windowIndex, int state) override;
    void ClearWindowTitle(int windowIndex) override;
    void ShowNotice(const std::string& text) override;
    void AddInfoText(const std::string& text) override;
    void ShowWindowText(int windowIndex, const std::string& text, COLORREF colour) override;
    int ShowWindowTextResult(int windowIndex, const std::string& text, COLORREF colour);
    void KillTimer(UINT_PTR id) override { CWnd::KillTimer(id); }
    CWnd* Window() override { return this; }
    void HidePopupPanels() override;
    void ClearPanelData() override;
    void ReloadPanelData() override;
    void ShutDownLogic();

    // Registration of the receivers other parts build.
    void SetReceiver(EventReceiver receiver, ILogicEventSink* sink) override;
    ILogicEventSink* Receiver(EventReceiver receiver) const override;
    void SetVideoControl(IVideoWindowControl* control) override { m_pVideoControl = control; }
    void SetInfoSinks(IInfoLineSink* infoCentre, IInfoLineSink* infoBox);
    void SetInfoBox(IInfoLineSink* infoBox) { m_pInfoBox = infoBox; }
    MainWindowHooks& Hooks() { return m_Hooks; }

    // Lays the panels out for the current mode and client size.
    void LayoutPanels();
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return m_bFullScreen; }
    void ToggleMaximized();
    bool IsMaximizedMode() const { return m_bMaximized; }
    void PlaceSoundControl();
    bool LoopSoundPlaying() const { return m_bLoopSound != 0; }
    // The sound panel stopped the looping alarm sound.
    void ClearLoopSound() { m_bLoopSound = 0; }
    // The alarm video window and the sound panel other parts build, handed in before the window
    // is made; they take the places of the empty frames (a null one keeps its frame).
    void SetAlarmPanels(std::unique_ptr<CDialog> alarmVideo, std::unique_ptr<CDialog> soundCtrl);
    // The face recognition window, the face list and the face match list, handed in the same way.
    void SetFacePanels(std::unique_ptr<CDialog> faceRecognize, std::unique_ptr<CDialog> faceList,
                       std::unique_ptr<CDialog> matchList);
    // The information centre another part builds, handed in before the window is made in place of
    // its empty frame (null keeps the frame).
    void SetInfoCentre(std::unique_ptr<CDialog> centre);
    // The information box as a receiver of the information lines (null before the bars are in).
    IInfoLineSink* InfoBoxSink() const { return m_pInfoBox; }
    // The restart request was taken (the application starts the program again at exit).
    bool RestartRequested() const { return m_bRestart; }

    // The panels (each one member, made in MakePanels and created in CreatePanels).
    CDialog* VideoDisplay() const { return m_pVideoDisplay.get(); }
    CDialog* BottomTool() const { return m_pBottomTool.get(); }
    CDialog* RightTool() const { return m_pRightTool.get(); }
    CDialog* AllInfo() const { return m_pAllInfo.get(); }
    CDialog* TitleBar() const { return m_pTitleBar.get(); }
    CDialog* LeftBar() const { return m_pLeftBar.get(); }
    // The video display as the grid it is, and the right tool bar's empty frame when the main
    // window has no right tool bar of its own (none found in the interface set); null when the
    // bar is a real one. What live view puts where follows these.
    CVideoDisplayDlg* Grid() const { return grid_; }
    CPanelFrame* RightToolFrame() const { return rightToolFrame_; }
    CDialog* AlarmVideo() const { return m_pAlarmVideo.get(); }
    CDialog* SoundCtrl() const { return m_pSoundCtrl.get(); }
    CDialog* FaceList() const { return m_pFaceList.get(); }
    CDialog* MatchList() const { return m_pMatchList.get(); }
    CTaskbarNotifier* Notifier() const { return m_pNotifier.get(); }

    int WindowWidth() const { return m_nWindowWidth; }
    int WindowHeight() const { return m_nWindowHeight; }
    // The login password the lock screen compares with.
    std::string m_strPassword;
    // Command-line values used at start.
    std::string m_strCmdOp;
    std::string m_strCmdCam;
    // The whole command line ("-angel" resumes the last monitor item), set before the window runs.
    std::string m_strCommandLine;

    // At start: the local settings of the program folder's "Qel_Config.ini" (the visitor value,
    // the client's settings, the last monitor item resumed, Minimize, the picture folder).
    void ApplyLocalSettings();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;
    void OnClose() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void MakePanels();
    bool CreatePanels();
    bool CreatePanel(CDialog* panel, UINT templateId);
    void RegisterMainTemplate();
    SIZE PanelSize(const CDialog* panel) const;
    void StartNotifier();
    void AddTrayIcon();
    void GetMinMaxInfo(WindowMinMaxInfo* info);
    void OnTreeDrop(WPARAM item, LPARAM point, int mode);
    void OnTvWallDrop(WPARAM item, LPARAM point, bool alarmLink);
    void OnTrayIcon(LPARAM mouseMessage);
    void OnShowLock();
    void OnRestart();
    void OnShowInfoCentre();
    void OnEMapTimer(UINT_PTR id, int answerCode);
    void BringForwardOnAlarm();
    // The steps of the event dispatch (eventroutes.h).
    void Answer(EventReceiver receiver, const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;
    void Notify(EventReceiver receiver, const LOGIC_COMMAND& record) override;
    void Notify2(EventReceiver receiver, const LOGIC_COMMAND& record) override;
    void ConfigAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;
    void ConfigEvent(const LOGIC_COMMAND& record) override;
    void AddInfoLine(const LOGIC_COMMAND& record) override;
    void InvalidateToolBars() override;
    void OnAlarmRecord(const LOGIC_COMMAND& record) override;
    void OnAlarmVideo(const LOGIC_COMMAND& record) override;
    void OnStreamTypeError(const LOGIC_COMMAND& record) override;

    CDataCenter* DataStore() const;

    const ClientContext& context_;
    // In construction order.
    std::unique_ptr<CDialog> m_pVideoDisplay;
    std::unique_ptr<CDialog> m_pBottomTool;
    std::unique_ptr<CDialog> m_pRightTool;
    std::unique_ptr<CDialog> m_pAllInfo;
    std::unique_ptr<CDialog> m_pTitleBar;
    std::unique_ptr<CDialog> m_pLeftBar;
    CVideoDisplayDlg* grid_ = nullptr;       // m_pVideoDisplay
    CPanelFrame* rightToolFrame_ = nullptr;  // m_pRightTool while it is an empty frame
    std::unique_ptr<CDialog> m_pAlarmVideo;
    std::unique_ptr<CDialog> m_pSoundCtrl;
    std::unique_ptr<CDialog> m_pFaceRecognize;
    std::unique_ptr<CDialog> m_pFaceList;
    std::unique_ptr<CDialog> m_pMatchList;
    std::unique_ptr<CTaskbarNotifier> m_pNotifier;

    // Each panel's size as created (its skin size).
    struct PanelSizes {
        SIZE titleBar{}, leftBar{}, bottomTool{}, rightTool{};
    } m_SkinSizes;

    ILogicEventSink* m_Receivers[static_cast<int>(EventReceiver::Count)] = {};
    IVideoWindowControl* m_pVideoControl = nullptr;
    IInfoLineSink* m_pInfoCentre = nullptr;
    IInfoLineSink* m_pInfoBox = nullptr;
    MainWindowHooks m_Hooks;

    int m_nWindowWidth = 1024;
    int m_nWindowHeight = 739;
    uint8_t m_bLoopSound = 0;
    bool m_bFullScreen = false;
    RECT m_SavedRect{};
    RECT m_FullScreenRect{};
    bool m_bMaximized = false;
    RECT m_RestoreRect{};
    bool m_bRestart = false;
    bool m_bClosing = false;
    bool m_bMinimized = false;
    CBrush m_BackgroundBrush;
    UINT m_TaskbarCreatedMessage = 0;
};
