// The grid of up to 36 live video windows in the middle of the main window. It hosts the
// video-window control, owns the layout (standard layouts of 1 to 36 windows, growing to fit the
// busy windows), the selection, the answers to the control's mouse events, the hand-over of a
// moved video between windows, the window scale and the per-window re-open timers, and it is the
// sink through which the live-video handler drives the grid. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/services/barmessages.h"
#include "client/video/drelmarctrl.h"
#include "client/video/monitorhandler.h"
#include "platform/ui/cdialog.h"

namespace qel::videownd {
class CVideoWndCtrl;
}
class CGridVideoControl;
class CMonitorEventSink;
class IMainWindowServices;

// The grid's own message: wParam the window count, lParam 1 keeps the selection as it is.
constexpr UINT WM_VIDEO_SET_LAYOUT = WM_USER + 104;

// The grid's dialog template.
constexpr UINT IDD_VIDEO_DISPLAY_GRID = 132;

// Timer of the local-record disk check.
constexpr UINT_PTR kDiskCheckTimer = 37;

class CVideoDisplayDlg : public CDialog, public CMonitorHandler::ISink, public qel::component::IEventSink {
public:
    QEL_DECLARE_RUNTIME_CLASS(CVideoDisplayDlg)

    struct Settings {
        int maxWindows = 36;               // [Function] MaxWindows
        int divisionScreen = 16;           // [LocalSet] DivisionScreen
        COLORREF backColour = 0x00342C28;  // "Drelmar_BK_Color"
        COLORREF playColour = 0x00202020;  // "Drelmar_Play_Color"
        COLORREF textColour = 0x000000FF;  // [Function] WinTextDefaultColor
    };

    // Stores its sink and control in the handler (the process's one when none is given).
    explicit CVideoDisplayDlg(CMonitorHandler* handler = nullptr);
    ~CVideoDisplayDlg() override;

    // The settings of the client's configuration: MaxWindows, DivisionScreen, WinTextDefaultColor.
    static Settings SettingsFromConfig();
    // Made from its template as a child of parent (the main window's way), the settings taken
    // from the client's configuration; or at rect with the given settings.
    using CDialog::Create;
    BOOL Create(CWnd* parent, const RECT& rect, const Settings& settings);
    // The main window that makes the grid from its template, given before Create: the grid
    // registers its video control and its live receiver there and unregisters when destroyed.
    void SetMainWindow(IMainWindowServices* main) { main_ = main; }

    // Layout.
    void OnSetLayout(int count, int flag);
    void SetLayoutForCount(int count);
    void SetSplit(int count);
    void SetWindowScale(int command);
    static int LayoutItemFor(int count);
    int LayoutCount() const { return count_; }
    int CheckedLayoutItem() const { return checkedItem_; }
    bool IsEnlarged() const { return enlarged_; }
    float WindowScale() const { return scale_; }
    // The right tool bar's check of the layout item (when it exists).
    void SetLayoutItemChecker(std::function<void(int item)> check) { checkItem_ = std::move(check); }
    // The monitor-project state (3: a project runs); moves are refused while it runs.
    void SetMonitorProjectState(std::function<int()> state) { projectState_ = std::move(state); }

    int GetFirstVisibleWindow();
    int GetLastVisibleWindow();
    bool IsWindowShown(int window);
    int SelectWindowAtPoint(POINT screenPoint);
    // The shown window under a screen point, -1 for none; the selection stays.
    int WindowAtScreenPoint(POINT screenPoint) const;
    int FillTaskFromWindows(MonitorWindowsTask* task);

    // CMonitorHandler::ISink
    UINT_PTR SetWindowTimer(UINT_PTR id, UINT elapse, void* procedure) override;
    BOOL KillWindowTimer(UINT_PTR id) override;
    int CheckDiskSpace(const std::string& path) override;
    void SetLayout(int count, int flag) override { OnSetLayout(count, flag); }
    int GrowLayoutToFit() override;
    int FindWindowByHandle(int32_t handle, int* window, int* subWindow) override;
    int FillTaskFromShownWindows(MonitorWindowsTask* task, int* first) override;
    int SelectNextWindow() override;

    // The control's events.
    void OnEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args) override;
    void OnControlClick();
    void OnControlDblClick();
    // Sound follows the selected window (nothing changes while a talk runs).
    void UpdateAudioForWindow(int window);
    // Panels that follow the selected window (PTZ, colour, device tree): told the window after
    // each click, double click and context menu.
    void SetSelectionListener(std::function<void(int window)> listener) { selectionListener_ = std::move(listener); }
    // The PTZ panel: the control's events 7 (a box drawn in Sit mode: window, x1, y1, x2, y2, flag)
    // and 9 (a Simulate-mode click: window, direction, step), with their values.
    void SetPtzEventListener(std::function<void(int event, const std::vector<int>& values)> listener)
    {
        ptzListener_ = std::move(listener);
    }
    // Whether a talk runs (the sound output stays as it is then).
    void SetTalkRunning(std::function<bool()> running) { talkRunning_ = std::move(running); }
    void OnControlVideoMoved(int from, int to);
    // True when a video may move between the two windows.
    bool MayMoveVideo(int from, int to);

    CDrelmarctrl1& Control() { return control_; }
    qel::videownd::CVideoWndCtrl* ControlWindow() const { return ctrl_.get(); }
    CMonitorHandler* Handler() const { return handler_; }
    // Drop the drag state of the favourites drag (tests).
    int DragSourceWindow() const { return dragSource_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;

private:
    WND_VIDEO_INFO* Record(int window) const;
    void FitControl();
    int FillTask(MonitorWindowsTask* task, int* first, bool restoreAlarmCameras);

    CMonitorHandler* handler_;
    std::unique_ptr<qel::videownd::CVideoWndCtrl> ctrl_;
    CDrelmarctrl1 control_;
    Settings settings_;
    bool settingsGiven_ = false;
    int count_ = 1;
    bool enlarged_ = false;
    float scale_ = 0.0f;
    int checkedItem_ = ID_LAYOUT_1;
    int dragPending_ = 0;
    int dragSource_ = -1;
    std::function<void(int)> checkItem_;
    std::function<int()> projectState_;
    std::function<void(int)> selectionListener_;
    std::function<void(int, const std::vector<int>&)> ptzListener_;
    std::function<bool()> talkRunning_;
    // The links to the main window that made the grid (its video control and its live receiver).
    IMainWindowServices* main_ = nullptr;
    std::unique_ptr<CGridVideoControl> videoLink_;
    std::unique_ptr<CMonitorEventSink> eventLink_;
};
