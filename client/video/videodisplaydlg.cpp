/*
 * Hosts the control that draws the video windows and keeps layout, enlargement, dragging and sound
 * in step with the handler's window records. The constructor connects the handler, OnInitDialog
 * creates the control and sets the first layout, and OnDestroy and the destructor undo the links.
 * Events from the control arrive in OnEvent, while menu and toolbar commands go on to
 * windowActions_. A window number indexes both the control and the records. The shown page is
 * count_ windows from the first visible one, or the selected window alone while enlarged_ is set.
 */
#include "client/video/videodisplaydlg.h"

#include <sys/statvfs.h>

#include <QWidget>

#include "base/ov_api/ov_path.h"
#include "client/shell/clientconfig.h"
#include "client/shell/logicmodules.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/monitorrunstate.h"
#include "client/video/videogridlink.h"
#include "client/video/windowactions.h"
#include "logic/core/logicmdl.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"

using qel::component::Variant;
using namespace qel::videownd;

namespace {

// Bounds the window numbers, the configured maximum and the ids of the re-open timers.
constexpr int kWindows = CVideoWindowRecords::kCount;
constexpr UINT kControlId = 1000;

// A missing argument and one that does not convert both give none, so the caller cannot tell them
// apart.
int IntArg(const std::vector<Variant>& args, size_t k, int none = -1)
{
    int32_t v = none;
    if (k >= args.size() || !args[k].ToInt32(&v)) {
        return none;
    }
    return v;
}

}  // namespace

CVideoDisplayDlg::CVideoDisplayDlg(CMonitorHandler* handler) : CDialog(IDD_VIDEO_DISPLAY_GRID), handler_(handler)
{
    StartHandler();
}

CVideoDisplayDlg::CVideoDisplayDlg(const ClientContext& context)
    : CDialog(IDD_VIDEO_DISPLAY_GRID), context_(&context), handler_(context.MonitorHandler())
{
    StartHandler();
}

// Shared by both constructors. The handler must be settled first, because the window actions and
// the links below take its address.
void CVideoDisplayDlg::StartHandler()
{
    if (handler_ == nullptr) {
        // With no handler passed in, the grid makes its own and frees it with itself.
        ownHandler_ = std::make_unique<CMonitorHandler>();
        handler_ = ownHandler_.get();
    }
    // The actions hold pointers to this grid and its members, so they must not outlive it.
    windowActions_ = std::make_unique<CVideoWindowActions>(CVideoWindowActions::Services{
        .window = this, .control = &control_, .handler = handler_, .sink = this, .translate = &translate_});
    if (FindDialogTemplate(IDD_VIDEO_DISPLAY_GRID) == nullptr) {
        DialogTemplate grid;
        grid.id = IDD_VIDEO_DISPLAY_GRID;
        grid.style = WS_CHILD;
        grid.cx = 528;  // 792 x 549 pixels
        grid.cy = 338;
        RegisterDialogTemplate(grid);
    }
    // The grid constructed last becomes the handler's sink, replacing an earlier one.
    handler_->SetSink(this);
    handler_->SetControl(&control_);
}

CVideoDisplayDlg::~CVideoDisplayDlg()
{
    // Another grid may have taken over the handler since, and its links must then stay. The
    // handler has to be alive still when the grid is destroyed.
    if (handler_->Sink() == this) {
        handler_->SetSink(nullptr);
        handler_->SetControl(nullptr);
    }
    // The wrapper lets go of the control and the control stops reporting to this object before the
    // control is freed.
    control_.Attach(nullptr);
    if (ctrl_) {
        ctrl_->Advise(nullptr);
    }
    ctrl_.reset();
}

CVideoDisplayDlg::Settings CVideoDisplayDlg::SettingsFromConfig(const CClientConfig& config)
{
    Settings settings;
    settings.maxWindows = config.MaxWindows();
    settings.divisionScreen = config.DivisionScreen();
    settings.textColour = config.WinTextDefaultColor();
    // A skin colour of 0 counts as not given and leaves the default of Settings in place; the same
    // holds for the play colour.
    if (config.Skin().m_DrelmarBkColor != 0) {
        settings.backColour = config.Skin().m_DrelmarBkColor;
    }
    if (config.Skin().m_DrelmarPlayColor != 0) {
        settings.playColour = config.Skin().m_DrelmarPlayColor;
    }
    return settings;
}

BOOL CVideoDisplayDlg::Create(CWnd* parent, const RECT& rect, const Settings& settings)
{
    settings_ = settings;
    // Set before the base Create, because OnInitDialog runs inside it and would otherwise take the
    // settings from the configuration.
    settingsGiven_ = true;
    // OnInitDialog returns TRUE even when the control could not be created, so a null ctrl_ is how
    // that failure is noticed here.
    if (!CDialog::Create(IDD_VIDEO_DISPLAY_GRID, parent) || !ctrl_) {
        return FALSE;
    }
    MoveWindow(rect);
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CVideoDisplayDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!settingsGiven_ && context_ != nullptr) {
        // The program's grid: the configuration's settings, data store and monitor-project state.
        CClientConfig& config = context_->Config();
        settings_ = SettingsFromConfig(config);
        handler_->SetWindowTextColour(config.WinTextColor());
        if (CLogicMdl* logic = context_->LogicModules().GetCurrentLogicMdl()) {
            handler_->SetDataStore(logic->GetDataCenter());
        }
        // The state is read anew at each call. The lambda keeps the context's pointer, so the
        // context must outlive its users.
        auto projectState = [context = context_] { return context->MonitorRun().RunningItem().state; };
        handler_->SetMonitorProjectState(projectState);
        projectState_ = projectState;
        // The main window reaches the control and hands live answers and notifications on.
        if (main_ != nullptr) {
            videoLink_ = std::make_unique<CGridVideoControl>(
                control_, *handler_, [this](POINT point) { return WindowAtScreenPoint(point); });
            eventLink_ = std::make_unique<CMonitorEventSink>(*handler_);
            main_->SetVideoControl(videoLink_.get());
            main_->SetReceiver(EventReceiver::MonitorHandler, eventLink_.get());
        }
    }
    // The order matters because the first result is the upper limit of the second. With maxWindows
    // 0 and divisionScreen 4 both end as 1.
    settings_.maxWindows = std::clamp(settings_.maxWindows, 1, kWindows);
    settings_.divisionScreen = std::clamp(settings_.divisionScreen, 1, settings_.maxWindows);
    ctrl_ = std::make_unique<CVideoWndCtrl>();
    RECT client{};
    GetClientRect(&client);
    // On failure ctrl_ goes back to null, which FitControl and WindowAtScreenPoint test before
    // they use it.
    if (ctrl_->CreateControlWindow(m_hWnd, client, kControlId) == 0) {
        ctrl_.reset();
        return TRUE;
    }
    ctrl_->Advise(this);
    // The control asks before a move; OnControlVideoMoved applies the same test again before it
    // touches the records.
    ctrl_->SetMoveVeto([this](int from, int to) { return MayMoveVideo(from, to); });
    control_.Attach(ctrl_.get());
    // The limit and the colours are in place before the first layout is shown.
    control_.SetMaxWindows(settings_.maxWindows);
    control_.Initialize("");
    control_.SetBackColor(settings_.backColour);
    control_.SetPlayColor(settings_.playColour);
    control_.SetDefaultTextColor(settings_.textColour);
    // Flag 1 leaves the selection alone; this call also gives count_ its first value from the
    // settings.
    OnSetLayout(settings_.divisionScreen, 1);
    return TRUE;
}

// The main window holds plain pointers to the two links, so they are withdrawn there before the
// objects are freed.
void CVideoDisplayDlg::OnDestroy()
{
    if (main_ != nullptr && videoLink_) {
        main_->SetVideoControl(nullptr);
        main_->SetReceiver(EventReceiver::MonitorHandler, nullptr);
        videoLink_.reset();
        eventLink_.reset();
    }
    CDialog::OnDestroy();
}

WND_VIDEO_INFO* CVideoDisplayDlg::Record(int window) const
{
    return handler_->Record(window);
}

// A count with no menu item of its own, such as 5, gives ID_LAYOUT_1.
int CVideoDisplayDlg::LayoutItemFor(int count)
{
    switch (count) {
        case 4:
            return ID_LAYOUT_4;
        case 6:
            return ID_LAYOUT_6;
        case 8:
            return ID_LAYOUT_8;
        case 9:
            return ID_LAYOUT_9;
        case 13:
            return ID_LAYOUT_13;
        case 16:
            return ID_LAYOUT_16;
        case 20:
            return ID_LAYOUT_20;
        case 25:
            return ID_LAYOUT_25;
        case 36:
            return ID_LAYOUT_36;
        default:
            return ID_LAYOUT_1;
    }
}

void CVideoDisplayDlg::OnSetLayout(int count, int flag)
{
    const int item = LayoutItemFor(count);
    // Enlargement ends before the split changes, and enlarged_ is cleared with it so that the page
    // calculations use count_ again.
    if (enlarged_) {
        control_.Enlarge(FALSE);
        enlarged_ = false;
    }
    const int selected = control_.GetSelectedWindow();
    // With any flag but 1 the current selection is selected again before the split. Window 0 and
    // no selection are left as they are.
    if (flag != 1 && selected > 0) {
        control_.SelectWindow(selected);
    }
    SetSplit(count);
    checkedItem_ = item;
    if (checkItem_) {
        checkItem_(item);
    }
}

void CVideoDisplayDlg::SetSplit(int count)
{
    if (enlarged_) {
        control_.Enlarge(FALSE);
        enlarged_ = false;
    }
    control_.SetWindowCount(count);
    Invalidate(TRUE);
    // The page calculations read count_, so it has to match what the control was just given.
    count_ = count;
}

// Picks the smallest layout that holds n windows: 5 gives 6, 10 gives 13 and 17 gives 20. Zero and
// negative numbers give 1.
void CVideoDisplayDlg::SetLayoutForCount(int n)
{
    int choice = 1;
    if (n <= 1) {
        choice = 1;
    } else if (n <= 4) {
        choice = 4;
    } else if (n <= 6) {
        choice = 6;
    } else if (n <= 8) {
        choice = 8;
    } else if (n <= 9) {
        choice = 9;
    } else if (n <= 13) {
        choice = 13;
    } else if (n <= 16) {
        choice = 16;
    } else if (n <= 20) {
        choice = 20;
    } else if (n <= 25) {
        choice = 25;
    } else if (n <= 36) {
        choice = 36;
    }
    OnSetLayout(choice, 0);
}

int CVideoDisplayDlg::GetFirstVisibleWindow()
{
    for (int i = 0; i < kWindows; ++i) {
        // Visibility is judged by size: a render window at most one pixel wide counts as hidden.
        if (RenderWindowWidth(control_.GetRenderHandle(i)) > 1) {
            return i;
        }
    }
    return -1;
}

int CVideoDisplayDlg::GetLastVisibleWindow()
{
    const int first = GetFirstVisibleWindow();
    if (first < 0 || enlarged_) {
        return first;
    }
    // With first 4 and four windows per page this is 4 + 4 - 1 = 7. The sum is not cut at the
    // number of windows, so callers check that themselves.
    return first + count_ - 1;
}

bool CVideoDisplayDlg::IsWindowShown(int window)
{
    // While enlarged the selected window is the shown one, whatever page it belongs to.
    if (enlarged_) {
        return window == control_.GetSelectedWindow();
    }
    const int first = GetFirstVisibleWindow();
    return first >= 0 && window >= first && window <= first + count_ - 1;
}

// Relies on IsWindowShown, so while enlarged it gives the selected window. The result is -1 when
// nothing is shown.
int CVideoDisplayDlg::FirstShownWindow()
{
    for (int window = 0; window < CVideoWindowRecords::kCount; ++window) {
        if (IsWindowShown(window))
            return window;
    }
    return -1;
}

// Takes screen coordinates and converts them for the control. Before the control exists the answer
// is -1, so callers may ask early.
int CVideoDisplayDlg::WindowAtScreenPoint(POINT screenPoint) const
{
    if (!ctrl_) {
        return -1;
    }
    POINT client = screenPoint;
    ctrl_->ScreenToClient(&client);
    return ctrl_->WindowAt(client);
}

int CVideoDisplayDlg::SelectWindowAtPoint(POINT screenPoint)
{
    const int window = WindowAtScreenPoint(screenPoint);
    // A window that is already selected is not selected again, but its number is still returned.
    if (window >= 0 && window != control_.GetSelectedWindow()) {
        control_.SelectWindow(window);
    }
    return window;
}

// Fits the layout to the highest busy window and returns 1 when it set one, 0 when it left things
// alone. With divisionScreen 4, page 0 to 3 and window 6 busy, highest is 6 and last is 3, so the
// first bound above 6 applies and the layout becomes 8.
int CVideoDisplayDlg::GrowLayoutToFit()
{
    if (enlarged_) {
        return 0;
    }
    int highest = 0;
    // The search runs downwards and stops at window divisionScreen - 1. Busy windows below that
    // fit the configured layout and leave highest at 0.
    for (int i = kWindows - 1; i >= settings_.divisionScreen - 1 && i >= 0; --i) {
        WND_VIDEO_INFO* r = Record(i);
        if (r != nullptr && r->busy != 0) {
            highest = i;
            break;
        }
    }
    const int last = GetLastVisibleWindow();
    // The layout stays only if the page reaches the highest busy window and that window lies
    // inside the configured division. A wider page may therefore be cut down: nine shown, division
    // 4 and window 6 busy gives 8.
    if (last >= highest && highest < settings_.divisionScreen) {
        return 0;
    }
    int layout = 36;
    // highest is an index, not a count, so "below 4" means windows 0 to 3 and needs four windows.
    if (highest == 0) {
        layout = 1;
    } else if (highest < 4) {
        layout = 4;
    } else if (highest < 6) {
        layout = 6;
    } else if (highest < 8) {
        layout = 8;
    } else if (highest < 9) {
        layout = 9;
    } else if (highest < 13) {
        layout = 13;
    } else if (highest < 16) {
        layout = 16;
    } else if (highest < 20) {
        layout = 20;
    } else if (highest < 25) {
        layout = 25;
    }
    OnSetLayout(layout, 0);
    return 1;
}

// Handle 0 never matches, so a window without a render handle is not found by accident. On -1 the
// two outputs keep their old values; on success subWindow is -1.
int CVideoDisplayDlg::FindWindowByHandle(int32_t handle, int* window, int* subWindow)
{
    for (int i = 0; i < kWindows; ++i) {
        if (handle != 0 && control_.GetRenderHandle(i) == handle) {
            *window = i;
            *subWindow = -1;
            return 0;
        }
    }
    return -1;
}

int CVideoDisplayDlg::FillTaskFromWindows(MonitorWindowsTask* task)
{
    return FillTask(task, nullptr, false);
}

int CVideoDisplayDlg::FillTaskFromShownWindows(MonitorWindowsTask* task, int* first)
{
    return FillTask(task, first, true);
}

// Returns 1 when at least one camera id was stored. On 0 the task may still have its window count
// and empty items, so callers must go by the result.
int CVideoDisplayDlg::FillTask(MonitorWindowsTask* task, int* first, bool restoreAlarmCameras)
{
    if (first != nullptr) {
        *first = -1;
    }
    if (task == nullptr) {
        return 0;
    }
    // An enlarged window makes a task of one window; otherwise the task starts at the first
    // visible window.
    int start = enlarged_ ? control_.GetSelectedWindow() : GetFirstVisibleWindow();
    if (start < 0) {
        return 0;
    }
    if (first != nullptr) {
        *first = start;
    }
    task->windowCount = enlarged_ ? 1 : count_;
    // Replaces items left from an earlier call with one default item per window, so a skipped
    // window still holds its place.
    task->items.assign(static_cast<size_t>(task->windowCount), MonitorWindowsTask::Item{});
    bool filled = false;
    for (int k = 0; k < task->windowCount; ++k) {
        WND_VIDEO_INFO* r = Record(start + k);
        // Only busy 1 supplies a camera. A number past the last record gives null and is skipped
        // as well.
        if (r == nullptr || r->busy != 1) {
            continue;
        }
        MonitorWindowsTask::Item& item = task->items[static_cast<size_t>(k)];
        // An alarm-linked window gives back the camera it showed before the alarm, for the
        // runner's task only; a task saved by the operator keeps what the window shows.
        const bool restore = restoreAlarmCameras && r->kind == 2 && !r->restoreCameraId.empty();
        item.cameraId = restore ? r->restoreCameraId : r->cameraId;
        item.streamType = restore ? r->restoreStreamType : r->streamType;
        filled = filled || !item.cameraId.empty();
    }
    return filled ? 1 : 0;
}

// Moves the selection one window on within the shown page and does not wrap: on page 0 to 3 with
// window 3 selected, 4 is past the end and the answer is -1.
int CVideoDisplayDlg::SelectNextWindow()
{
    const int selected = control_.GetSelectedWindow();
    if (enlarged_ || selected < 0) {
        return -1;
    }
    const int next = selected + 1;
    // The second test is needed because first + count_ - 1 can lie beyond the last window.
    if (next > GetLastVisibleWindow() || next >= kWindows) {
        return -1;
    }
    // Past the windows the control allows the selection stays.
    if (!control_.SelectWindow(next)) {
        return -1;
    }
    return next;
}

UINT_PTR CVideoDisplayDlg::SetWindowTimer(UINT_PTR id, UINT elapse, void*)
{
    // The procedure argument is ignored: the ticks arrive in OnTimer and are told apart by id.
    return SetTimer(id, elapse);
}

BOOL CVideoDisplayDlg::KillWindowTimer(UINT_PTR id)
{
    return KillTimer(id);
}

int CVideoDisplayDlg::CheckDiskSpace(const std::string& path)
{
    // A probe set in the hooks replaces the real measurement.
    if (const auto& probe = windowActions_->GetHooks().diskProbe) {
        return probe(path);
    }
    // A path of up to three characters counts as having space, and so does a path statvfs cannot
    // read. Only a measured shortage gives 0.
    if (path.size() <= 3) {
        return 1;
    }
    struct statvfs fs {};
    if (::statvfs(OV_NativePath(path).c_str(), &fs) != 0) {
        return 1;
    }
    // Counts the blocks open to ordinary users. The cast makes the product 64 bits wide, so large
    // disks do not overflow it.
    const unsigned long long freeBytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    // The limit is 1 MiB: exactly 1048576 free bytes still pass, one byte less does not.
    return freeBytes < 1048576ULL ? 0 : 1;
}

void CVideoDisplayDlg::OnTimer(UINT_PTR id)
{
    // Window timers fire once. They are killed before the handler runs, so a timer the handler
    // sets again under the same id survives. The disk timer, id 37, is not killed and keeps
    // ticking.
    if (id <= 36) {
        KillTimer(id);
    }
    if (id < static_cast<UINT_PTR>(kWindows)) {
        handler_->OnReopenTimer(static_cast<int>(id));
    } else if (id == kDiskCheckTimer) {
        handler_->CheckRecordDisk();
    }
}

// Decides whether two windows may change places. A live window of kind 1 may go onto an idle one
// (busy 1 and 0) or change with another of its sort. Project state 3, a missing record, or busy 2
// or 3 on either side refuses the move.
bool CVideoDisplayDlg::MayMoveVideo(int from, int to)
{
    if (projectState_ && projectState_() == 3) {
        return false;
    }
    WND_VIDEO_INFO* a = Record(from);
    WND_VIDEO_INFO* b = Record(to);
    if (a == nullptr || b == nullptr) {
        return false;
    }
    if (a->busy == 2 || a->busy == 3 || b->busy == 2 || b->busy == 3) {
        return false;
    }
    // Two idle windows have nothing to exchange.
    if (a->busy == 0 && b->busy == 0) {
        return false;
    }
    // An alarm-linked live window keeps its place, whichever end of the move it is on.
    if ((a->busy == 1 && a->kind == 2) || (b->busy == 1 && b->kind == 2)) {
        return false;
    }
    return true;
}

void CVideoDisplayDlg::OnControlVideoMoved(int from, int to)
{
    if (!MayMoveVideo(from, to)) {
        return;
    }
    WND_VIDEO_INFO* a = Record(from);
    WND_VIDEO_INFO* b = Record(to);
    // The handler gets both records as they were before the swap. After it the records are fetched
    // again by number, because each window's content has changed.
    handler_->ExchangeWindows(*a, *b);
    handler_->Records()->SwapWindowInfo(from, to);
    // Re-open timers are keyed by window number and do not travel with the records. Each of the
    // two windows gets a one-second timer if its new record waits for a re-open, and loses its
    // timer if not.
    for (WND_VIDEO_INFO* r : {Record(from), Record(to)}) {
        if (r->reopen != 0) {
            SetTimer(static_cast<UINT_PTR>(r->windowIndex), 1000);
        } else {
            KillTimer(static_cast<UINT_PTR>(r->windowIndex));
        }
    }
    // The selected window may now show another camera, so the sound is decided again.
    UpdateAudioForWindow(control_.GetSelectedWindow());
}

void CVideoDisplayDlg::OnControlClick()
{
    const int window = control_.GetSelectedWindow();
    if (selectionListener_) {
        selectionListener_(window);
    }
    UpdateAudioForWindow(window);
}

void CVideoDisplayDlg::OnControlDblClick()
{
    // A single-window layout has nothing to enlarge, but the listener and the sound are still
    // brought up to date below.
    if (count_ > 1) {
        enlarged_ = !enlarged_;
        control_.Enlarge(enlarged_ ? TRUE : FALSE);
    }
    const int window = control_.GetSelectedWindow();
    if (selectionListener_) {
        selectionListener_(window);
    }
    UpdateAudioForWindow(window);
}

// Lets the sound follow the given window: it plays only if that window is live and has its audio
// switched on; otherwise the sound is closed.
void CVideoDisplayDlg::UpdateAudioForWindow(int window)
{
    // While a talk holds the sound, selecting windows must neither close it nor switch it.
    if (windowActions_->TalkHoldsSound()) {
        return;
    }
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->busy != 1) {
        COvelaPlayer::closeSound();
        return;
    }
    if (r->audioOn == 0) {
        COvelaPlayer::closeSound();
    } else {
        handler_->OpenSound(*r);
    }
}

void CVideoDisplayDlg::OnEvent(qel::component::DISPID event, const std::vector<Variant>& args)
{
    switch (event) {
        case VWE_CLICK:
            OnControlClick();
            break;
        case VWE_CONTEXT_MENU:
            // The listener and the sound learn of the selection before the menu opens.
            if (selectionListener_) {
                selectionListener_(control_.GetSelectedWindow());
            }
            UpdateAudioForWindow(control_.GetSelectedWindow());
            OnControlContextMenu();
            break;
        case VWE_DBLCLICK:
            OnControlDblClick();
            break;
        case VWE_MOUSE_DOWN: {
            const int window = IntArg(args, 0);
            if (window < 0) {
                break;
            }
            // Cleared first, so a press on a window that is not live leaves no source, and the
            // move and the end of the drag then do nothing for the favourites.
            dragSource_ = -1;
            WND_VIDEO_INFO* r = Record(window);
            if (r != nullptr && r->busy == 1) {
                dragPending_ = 1;
                dragSource_ = window;
            }
            break;
        }
        case VWE_VIDEO_MOVED:
            OnControlVideoMoved(IntArg(args, 0), IntArg(args, 1));
            break;
        case VWE_MOUSE_MOVE: {
            // Only a drag from a live window may end in the favourites.
            dropOnFavorites_ = 0;
            // The flag was reset above, so a pointer that has left the favourites again no longer
            // counts as a drop there.
            if (dragPending_ == 0 || dragSource_ < 0 || !favoritesOver_ || !ctrl_)
                break;
            // Arguments 2 and 3 are in the control's client coordinates, while the favourites test
            // expects a screen point.
            POINT screen{IntArg(args, 2), IntArg(args, 3)};
            ctrl_->ClientToScreen(&screen);
            dragPoint_ = screen;
            dropOnFavorites_ = favoritesOver_(screen) ? 1 : 0;
            break;
        }
        case VWE_DRAG_END:
            dragPending_ = 0;
            // The drop uses the point stored by the last move, since this event's own arguments
            // are not read.
            if (dropOnFavorites_ != 0 && favoritesDrop_ && dragSource_ >= 0)
                favoritesDrop_(dragSource_, dragPoint_);
            dropOnFavorites_ = 0;
            break;
        case VWE_SIT_BOX:
        case VWE_SIMULATE_PTZ:
            if (ptzListener_) {
                // The arguments go on in their order as plain integers; one that does not convert
                // is passed as -1.
                std::vector<int> values;
                for (size_t i = 0; i < args.size(); ++i) {
                    values.push_back(IntArg(args, i));
                }
                ptzListener_(event, values);
            }
            break;
        default:
            break;
    }
}

LRESULT CVideoDisplayDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Lets a layout be set by message: wParam carries the window count and lParam the flag of
    // OnSetLayout.
    if (message == WM_VIDEO_SET_LAYOUT) {
        OnSetLayout(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (message == WM_INITMENUPOPUP) {
        OnInitMenuPopup(CMenu::FromHandle(static_cast<HMENU>(wParam)));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// scale_ is height divided by width: 3 / 4 = 0.75 and 9 / 16 = 0.5625, with 0 for filling the
// client area. An unknown command keeps the ratio and just fits again.
void CVideoDisplayDlg::SetWindowScale(int command)
{
    switch (command) {
        case ID_SCALE_FILL:
            scale_ = 0.0f;
            break;
        case ID_SCALE_4_3:
            scale_ = 0.75f;
            break;
        case ID_SCALE_16_9:
            scale_ = 0.5625f;
            break;
        default:
            break;
    }
    FitControl();
}

void CVideoDisplayDlg::FitControl()
{
    if (!ctrl_) {
        return;
    }
    RECT r{};
    GetClientRect(&r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (scale_ > 0.0f && w > 0 && h > 0) {
        const float ratio = static_cast<float>(h) / static_cast<float>(w);
        // The area is too tall for the ratio, so the height is cut and centred. For 800 x 600 at
        // 0.5625 the ratio is 0.75, the new height 450, and the control spans 75 to 525.
        if (scale_ < ratio) {
            const int nh = static_cast<int>(static_cast<float>(w) * scale_);
            r.top += (h - nh) / 2;
            r.bottom = r.top + nh;
        } else if (scale_ > ratio) {
            // The area is too wide, so the width is cut instead. For 1600 x 600 at 0.75 the new
            // width is 800, from 400 to 1200.
            const int nw = static_cast<int>(static_cast<float>(h) / scale_);
            r.left += (w - nw) / 2;
            r.right = r.left + nw;
        }
    }
    ctrl_->MoveWindow(r);
}

void CVideoDisplayDlg::OnSize(UINT, int, int)
{
    // A size message may come before the control exists; FitControl then returns at once.
    FitControl();
}

// ---- the roles' entry points ----------------------------------------------------------------

void CVideoDisplayDlg::OnSnapshot()
{
    windowActions_->OnSnapshot();
}

void CVideoDisplayDlg::OnToggleLocalRecord()
{
    windowActions_->OnToggleLocalRecord();
}

int CVideoDisplayDlg::CheckStoragePath(int record)
{
    return windowActions_->CheckStoragePath(record);
}

void CVideoDisplayDlg::OnToggleAudio()
{
    windowActions_->OnToggleAudio();
}

void CVideoDisplayDlg::OnTalk()
{
    windowActions_->OnTalk();
}

bool CVideoDisplayDlg::IsTalkingWithWindow(int window)
{
    return windowActions_->IsTalkingWithWindow(window);
}

void CVideoDisplayDlg::OnSaveAsTask()
{
    windowActions_->OnSaveAsTask();
}

void CVideoDisplayDlg::OnToggleSimulateMode()
{
    windowActions_->OnToggleSimulateMode();
}

void CVideoDisplayDlg::OnTogglePlayMode()
{
    windowActions_->OnTogglePlayMode();
}

void CVideoDisplayDlg::OnCloseAllWindows()
{
    windowActions_->OnCloseAllWindows();
}

void CVideoDisplayDlg::OnCloseWindow()
{
    windowActions_->OnCloseWindow();
}

void CVideoDisplayDlg::OnSaveToFavorite()
{
    windowActions_->OnSaveToFavorite();
}

void CVideoDisplayDlg::OnOpenTvWallTask(UINT command)
{
    windowActions_->OnOpenTvWallTask(command);
}

void CVideoDisplayDlg::OnToggleIvs(int kind)
{
    windowActions_->OnToggleIvs(kind);
}

BOOL CVideoDisplayDlg::OnWindowCommand(UINT command)
{
    // The same handler OnCommand asks first, open to callers that have just a command id and no
    // message.
    return windowActions_->OnWindowCommand(command);
}

BOOL CVideoDisplayDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The window actions get the command id first, and only what they do not take reaches the
    // dialog's own handling.
    if (windowActions_->OnWindowCommand(LOWORD(wParam))) {
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CVideoDisplayDlg::OnInitMenuPopup(CMenu* popup)
{
    // Reached from WindowProc, which takes the message before the base class sees it.
    windowActions_->OnInitMenuPopup(popup);
}

void CVideoDisplayDlg::OnControlContextMenu()
{
    windowActions_->OnControlContextMenu();
}
