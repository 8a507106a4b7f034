// The client's main window: it owns every panel, lays them out in normal, maximised and
// full-screen modes, submits the UI's commands to the logic module and takes the logic module's
// events on the UI thread. UI thread only, except SendCommand (any thread).
#pragma once

#include <memory>
#include <string>

#include "client/shell/uidepfun.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/cdialog.h"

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

// The main window's own messages.
enum MainWindowMessage : UINT {
    WM_LOGIC_MESSAGE = WM_USER + 100,
    WM_TREE_DROP = WM_USER + 101,
    WM_SHOW_INFO_CENTRE = WM_USER + 105,
    WM_LEAVE_FULL_SCREEN = WM_USER + 106,
    WM_TRAY_ICON = WM_USER + 109,
    WM_RESTART_CLIENT = WM_USER + 110,
    WM_SHOW_LOCK = WM_USER + 114,
    WM_TOGGLE_MAXIMISED = WM_USER + 115,
    WM_TREE_DROP_MODE2 = WM_USER + 118,
    WM_TVWALL_TASK_DROP = WM_USER + 202,
    WM_TVWALL_LINK_DROP = WM_USER + 203,
};

class CQelClientDlg : public CDialog, public IMainWindowServices {
public:
    QEL_DECLARE_RUNTIME_CLASS(CQelClientDlg)

    explicit CQelClientDlg(CWnd* parent = nullptr);
    ~CQelClientDlg() override;

    // The one main window while it exists; null before and after.
    static CQelClientDlg* MainWindow();

    // Keeps a request (kind 0) in the request store, which numbers it, then hands the record to
    // the current logic module; a notification is not stored. Always 0; without a logic module
    // the record is dropped.
    int SendCommand(LOGIC_COMMAND& command) override;
    // The handler of WM_LOGIC_MESSAGE: takes the event of key and dispatches it. 0, or 1 when the
    // key or the request an answer names is not stored.
    LRESULT OnLogicMessage(WPARAM key, LPARAM unused);

    void SetWindowState(int windowIndex, int state) override;
    void ClearWindowTitle(int windowIndex) override;
    void ShowNotice(const std::string& text) override;
    void AddInfoText(const std::string& text) override;
    void ShowWindowText(int windowIndex, const std::string& text, COLORREF colour) override;
    void KillTimer(UINT_PTR id) override { CWnd::KillTimer(id); }

    // Lays the panels out for the current mode and client size.
    void LayoutPanels();

    // The panels (each one member, made in MakePanels and created in CreatePanels).
    CDialog* VideoDisplay() const { return m_pVideoDisplay.get(); }
    CDialog* BottomTool() const { return m_pBottomTool.get(); }
    CDialog* RightTool() const { return m_pRightTool.get(); }
    CDialog* AllInfo() const { return m_pAllInfo.get(); }
    CDialog* TitleBar() const { return m_pTitleBar.get(); }
    CDialog* LeftBar() const { return m_pLeftBar.get(); }
    CDialog* AlarmVideo() const { return m_pAlarmVideo.get(); }
    CDialog* SoundCtrl() const { return m_pSoundCtrl.get(); }
    CDialog* FaceRecognize() const { return m_pFaceRecognize.get(); }
    CDialog* FaceList() const { return m_pFaceList.get(); }
    CDialog* MatchList() const { return m_pMatchList.get(); }

    int WindowWidth() const { return m_nWindowWidth; }
    int WindowHeight() const { return m_nWindowHeight; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void MakePanels();
    bool CreatePanels();
    bool CreatePanel(CDialog* panel, UINT templateId);
    void RegisterMainTemplate();
    SIZE PanelSize(const CDialog* panel) const;

    // In construction order.
    std::unique_ptr<CDialog> m_pVideoDisplay;
    std::unique_ptr<CDialog> m_pBottomTool;
    std::unique_ptr<CDialog> m_pRightTool;
    std::unique_ptr<CDialog> m_pAllInfo;
    std::unique_ptr<CDialog> m_pTitleBar;
    std::unique_ptr<CDialog> m_pLeftBar;
    std::unique_ptr<CDialog> m_pAlarmVideo;
    std::unique_ptr<CDialog> m_pSoundCtrl;
    std::unique_ptr<CDialog> m_pFaceRecognize;
    std::unique_ptr<CDialog> m_pFaceList;
    std::unique_ptr<CDialog> m_pMatchList;

    // Each panel's size as created (its skin size).
    struct PanelSizes {
        SIZE titleBar{}, leftBar{}, bottomTool{}, rightTool{};
    } m_SkinSizes;

    int m_nWindowWidth = 1024;
    int m_nWindowHeight = 739;
    bool m_bFullScreen = false;
    RECT m_FullScreenRect{};
    bool m_bMaximized = false;
};
