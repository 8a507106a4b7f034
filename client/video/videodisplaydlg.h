// The grid of up to 36 live video windows in the middle of the main window. It hosts the
// video-window control, owns the layout (standard layouts of 1 to 36 windows, growing to fit the
// busy windows), the selection, the answers to the control's mouse events, the hand-over of a
// moved video between windows, the window scale and the per-window re-open timers, and it is the
// sink through which the live-video handler drives the grid. UI thread only.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/services/pictureitem.h"
#include "client/shell/clientcontext.h"
#include "client/video/drelmarctrl.h"
#include "client/video/monitorhandler.h"
#include "client/video/windowactions.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/windowcodes.h"

namespace qel::videownd {
class CVideoWndCtrl;
}
class CGridVideoControl;
class CMonitorEventSink;
class IMainWindowServices;
struct MainWindowHooks;

// The grid's dialog template.
constexpr UINT IDD_VIDEO_DISPLAY_GRID = 132;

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

    // Stores its sink and control in the handler; its settings are given to Create.
    explicit CVideoDisplayDlg(CMonitorHandler* handler);
    // The main window's grid: the context's live-video handler (one of the grid's own when the
    // context has none), its settings, data store and monitor-project state from the context's
    // configuration when it is made from its template. The context outlives the grid.
    explicit CVideoDisplayDlg(const ClientContext& context);
    ~CVideoDisplayDlg() override;

    // The settings of a client configuration: MaxWindows, DivisionScreen, WinTextDefaultColor.
    static Settings SettingsFromConfig(const CClientConfig& config);
    // Made from its template as a child of parent (the main window's way), the settings taken
    // from the context's configuration; or at rect with the given settings.
    using CDialog::Create;
    BOOL Create(CWnd* parent, const RECT& rect, const Settings& settings);
    // The main window that makes the grid from its template, given before Create: the grid
    // registers its video control and its live receiver there and unregisters when destroyed.
    void SetMainWindow(IMainWindowServices* main) { main_ = main; }
    // The language of the window menu's texts and prompts (none: the texts as they are).
    void SetTranslator(Translator translate) { translate_ = std::move(translate); }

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
    // A checker set after the grid chose its first layout (the main window's wiring comes after
    // the grid's start) is told the shown layout's item at once.
    void SetLayoutItemChecker(std::function<void(int item)> check)
    {
        checkItem_ = std::move(check);
        if (checkItem_ && GetSafeHwnd() != 0)
            checkItem_(checkedItem_);
    }
    // The monitor-project state (3: a project runs); moves are refused while it runs.
    void SetMonitorProjectState(std::function<int()> state) { projectState_ = std::move(state); }

    int GetFirstVisibleWindow();
    int GetLastVisibleWindow();
    bool IsWindowShown(int window);
    // The first live video window that is shown (the enlarged one when a window is enlarged);
    // -1 when none is. The TV-wall task editor maps the live windows from it.
    int FirstShownWindow();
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
    // A live window dragged out of the grid: over is asked at each move with the pointer's screen
    // point (true: the favourites take a drop there; it switches the device panel to its
    // "Favorite" tab), and drop is told the source window when the button is released there.
    void SetFavoritesDrag(std::function<bool(POINT screenPoint)> over,
                          std::function<void(int window, POINT screenPoint)> drop)
    {
        favoritesOver_ = std::move(over);
        favoritesDrop_ = std::move(drop);
    }
    bool DropOnFavorites() const { return dropOnFavorites_ != 0; }

    // ---- The window menu and the commands on the selected window ----
    // What the commands reach beyond the grid (each may be empty: that part does nothing).
    using WindowActionHooks = CVideoWindowActions::Hooks;
    WindowActionHooks& ActionHooks() { return windowActions_->GetHooks(); }
    // The main window's hooks (talk, favourites), given by whoever wires the grid.
    void SetMainWindowHooks(MainWindowHooks* hooks) { windowActions_->SetMainWindowHooks(hooks); }
    // The wait of the snapshot in progress, which the configuration handler answers.
    std::shared_ptr<CSnapshotWait> SnapshotWait() const { return windowActions_->SnapshotWait(); }

    // Event 1 of the control: the menu over the selected window.
    void OnControlContextMenu();
    // The menu rebuilt before it shows.
    void OnInitMenuPopup(CMenu* popup);
    // WM_COMMAND of the window menu; FALSE for a command that is not the menu's.
    BOOL OnWindowCommand(UINT command);
    void OnToggleAudio();
    void OnSnapshot();
    void OnToggleLocalRecord();
    void OnSaveToFavorite();
    void OnToggleIvs(int kind);
    void OnOpenTvWallTask(UINT command);
    void OnCloseWindow();
    void OnCloseAllWindows();
    void OnToggleSimulateMode();
    void OnSaveAsTask();
    void OnTogglePlayMode();
    void OnTalk();
    // 1 when the folder's drive has room (record folder 1, picture folder 0), else 0 after the
    // notice "Disk Full".
    int CheckStoragePath(int record);
    bool IsTalkingWithWindow(int window);
    // True exactly while the snapshot's picture dialog is open.
    bool IsPictureDialogOpen() const { return windowActions_->IsPictureDialogOpen(); }
    // The snapshot file name chosen last ("" none).
    const std::string& LastSnapshotPath() const { return windowActions_->LastSnapshotPath(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void StartHandler();
    WND_VIDEO_INFO* Record(int window) const;
    void FitControl();
    int FillTask(MonitorWindowsTask* task, int* first, bool restoreAlarmCameras);

    // The window menu and its commands own their state; they reach the grid through the services
    // it hands them.
    std::unique_ptr<CVideoWindowActions> windowActions_;

    const ClientContext* context_ = nullptr;
    std::unique_ptr<CMonitorHandler> ownHandler_;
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
    int dropOnFavorites_ = 0;
    POINT dragPoint_{0, 0};
    std::function<bool(POINT)> favoritesOver_;
    std::function<void(int, POINT)> favoritesDrop_;
    std::function<void(int)> checkItem_;
    std::function<int()> projectState_;
    std::function<void(int)> selectionListener_;
    std::function<void(int, const std::vector<int>&)> ptzListener_;
    std::function<bool()> talkRunning_;
    // The links to the main window that made the grid (its video control and its live receiver).
    IMainWindowServices* main_ = nullptr;
    Translator translate_;
    std::unique_ptr<CGridVideoControl> videoLink_;
    std::unique_ptr<CMonitorEventSink> eventLink_;
};
