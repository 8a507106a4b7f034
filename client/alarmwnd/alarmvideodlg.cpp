/*
 * Shows the linked videos of alarms in a set of windows, each video for its stay time, and queues
 * those that find their window taken. An event brings an alarm to ShowAlarmVideo, which picks a
 * window per camera and opens, replaces or queues; a timer and the Next button close a video and
 * bring up the next in that window's queue. Parallel arrays indexed by window hold the record,
 * queue, start, stay and alarm key, while pending_ holds each alarm's data with a count of its
 * videos. Changes to that count, the arrays and the panel texts must stay in step.
 */
#include "client/alarmwnd/alarmvideodlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/log/clogger.h"
#include "client/alarmwnd/alarmvideorules.h"
#include "client/services/uieventcodes.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videowndctrl.h"

using qel::component::Variant;
using qel::videownd::CVideoWndCtrl;

// Also the key handed to the translator, so a changed wording needs a matching entry in the
// language texts.
const char* const kTextConfirmAlarmExit = "All pending alarms will be ignored. Are you sure to exit?";

namespace {

// Kind of a window showing an alarm's linked video.
constexpr int32_t kKindAlarmVideo = 2;
// The stream of alarm video: the main stream.
constexpr int32_t kAlarmStream = 1;
// A policy with this preset opens its camera without a call to gotoPreset.
constexpr uint8_t kNoPreset = 255;
// OnStreamState treats every other code as the end of the stream and frees the window.
constexpr int32_t kStreamPlaying = 0;

// The "CoverPrevious" rotation is shared by every call in the process.
int g_rotation = 0;

// The braces zero the whole record first, so fields that a caller does not write go out as 0.
LOGIC_COMMAND NewCommand(int32_t id, int32_t kind)
{
    LOGIC_COMMAND c{};
    c.id = id;
    c.kind = kind;
    return c;
}

// Gives -1 both for an argument that is absent and for one that does not convert to a number, so
// short event argument lists need no check by the caller.
int IntArg(const std::vector<Variant>& args, size_t k)
{
    int32_t v = -1;
    if (k >= args.size() || !args[k].ToInt32(&v))
        return -1;
    return v;
}

}  // namespace

CAlarmVideoDlg::CAlarmVideoDlg(CWnd* parent, AlarmWindowServices services)
    : CPopDlgFrame(services.translate("Alarm Video"), IDD_ALARM_VIDEO_WINDOW, parent,
                   kFrameCloseButton | kFrameMaximizeButton, false),
      services_(std::move(services)),
      lookups_(services_),
      option_(this, *this),
      output_(this, services_)
{
    RegisterTemplate();
    // The limit is clamped before anything loops up to it: 20 would come down to kAlarmWindows, -3
    // up to 0. Records are made for all kAlarmWindows regardless, so a loop over the full range
    // finds no null pointer.
    services_.maxWindows = std::clamp(services_.maxWindows, 0, kAlarmWindows);
    for (int i = 0; i < kAlarmWindows; ++i)
        records_[static_cast<size_t>(i)] = std::make_unique<WND_VIDEO_INFO>(i);
}

// The window goes first, so that OnDestroy still finds the members it uses. Then the wrapper lets
// go of the control and the control of its event sink, before the members themselves are
// destroyed.
CAlarmVideoDlg::~CAlarmVideoDlg()
{
    if (GetSafeHwnd() != 0)
        DestroyWindow();
    control_.Attach(nullptr);
    if (ctrl_)
        ctrl_->Advise(nullptr);
}

// Registered each time: the main window's empty frame of this id may have registered a child
// template of its own.
void CAlarmVideoDlg::RegisterTemplate()
{
    DialogTemplate t;
    t.id = IDD_ALARM_VIDEO_WINDOW;
    t.caption = "Alarm Video";
    t.style = WS_POPUP | DS_SETFONT;
    t.cx = 560;  // 840 x 600 pixels
    t.cy = 400;
    RegisterDialogTemplate(t);
}

BOOL CAlarmVideoDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_ALARM_VIDEO_WINDOW, parent);
}

// Seconds, from the supplied clock if there is one. Start and stay times are compared in this
// unit, so a replacement clock must count seconds too.
int64_t CAlarmVideoDlg::Now() const
{
    return services_.now ? services_.now() : static_cast<int64_t>(std::time(nullptr));
}

CDataCenter* CAlarmVideoDlg::Store() const
{
    return services_.store ? services_.store() : nullptr;
}

// Between 0 and kAlarmWindows after the constructor's clamp. New alarms are placed only below this
// number, while the clean-up loops run over all kAlarmWindows.
int CAlarmVideoDlg::UsableWindows() const
{
    return services_.maxWindows;
}

BOOL CAlarmVideoDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    option_.Create(this);
    output_.Create(this);
    option_.ShowWindow(SW_SHOW);
    output_.ShowWindow(SW_SHOW);
    // Measured before the first Layout, which may widen the panel; see the note there.
    RECT outRect{};
    output_.GetWindowRect(&outRect);
    outputWidth_ = outRect.right - outRect.left;
    ctrl_ = std::make_unique<CVideoWndCtrl>();
    RECT client{};
    GetClientRect(&client);
    if (ctrl_->CreateControlWindow(m_hWnd, client, IDC_ALARM_VIDEO_CONTROL) == 0) {
        QEL_LOG(LOG_SEVERE, "alarm video window: the video-window control could not be made");
        // The dialog stays open without a control. Layout checks ctrl_ and then leaves everything
        // where it is.
        ctrl_.reset();
    } else {
        ctrl_->Advise(this);
        // Alarm videos stay in the window their alarm chose.
        ctrl_->SetMoveVeto([](int, int) { return false; });
        control_.Attach(ctrl_.get());
    }
    // At least one window is set up even when the usable number is 0.
    const int max = std::max(UsableWindows(), 1);
    control_.SetMaxWindows(max);
    control_.Initialize("");
    control_.SetBackColor(services_.backColour);
    control_.SetPlayColor(services_.playColour);
    control_.SetWindowCount(max);
    windowCount_ = max;
    if (CWnd* pending = option_.GetDlgItem(IDC_ALARM_PENDING))
        pending->SetWindowText("0");
    CDataCenter* store = Store();
    // The settings are copied out inside the callback and applied after it returns. An enabled
    // matrix dictates the number of windows and greys the split button.
    if (store != nullptr) {
        bool enabled = false;
        int count = 0;
        store->WithAlarmMatrix([&](XMLAlarmMatrixParser& matrix) {
            enabled = matrix.enable != 0;
            count = matrix.wndCount;
        });
        if (enabled)
            ApplyMatrixSettings(false, count);
    }
    // Registered only now, when panels, control and window count are ready, because an alarm event
    // may use all of them.
    if (services_.main != nullptr) {
        services_.main->SetReceiver(EventReceiver::AlarmVideo, this);
        registered_ = true;
    }
    RECT r{};
    GetClientRect(&r);
    Layout(r.right, r.bottom);
    return TRUE;
}

// The receiver slot is emptied only if it still points here, so another window that has taken it
// over keeps its events.
void CAlarmVideoDlg::OnDestroy()
{
    if (registered_ && services_.main != nullptr && services_.main->Receiver(EventReceiver::AlarmVideo) == this)
        services_.main->SetReceiver(EventReceiver::AlarmVideo, nullptr);
    registered_ = false;
    if (checkTimer_)
        KillTimer(kAlarmCheckTimer);
    checkTimer_ = false;
    CPopDlgFrame::OnDestroy();
}

// Number of videos of this alarm that are counted as shown or queued; -1 when the alarm has no
// entry.
int CAlarmVideoDlg::VideoCount(int key) const
{
    auto it = pending_.find(key);
    return it != pending_.end() ? it->second.videos : -1;
}

// ---- Events ----------------------------------------------------------------------------------

void CAlarmVideoDlg::OnLogicNotify(const LOGIC_COMMAND& record)
{
    if (GetSafeHwnd() == 0)
        return;
    switch (record.id) {
        case LOT_Ui_ConnectionState:
            if (records::ConnectionState::Read(record).state == 0)
                ResetAll();
            break;
        case LOT_Ui_LiveState:
            OnStreamState(record);
            break;
        case LOT_Ui_DeviceStatus:
        case LOT_Ui_TalkEnded:
            // The talk window is forgotten only once the talk service says that nothing runs.
            // Until then that window stays exempt from timeout and cover.
            if (services_.talkRunning && !services_.talkRunning())
                talkWindow_ = -1;
            if (CWnd* talk = option_.GetDlgItem(IDC_ALARM_TALK)) {
                talk->SetWindowText(services_.translate("StartTalk"));
                talk->EnableWindow(control_.GetSelectedWindow() != -1);
            }
            break;
        case UEV_AlarmVideo: {
            // The event carries only a key; the alarm itself is fetched with it into this local
            // record. That is why ShowAlarmVideo has to copy what it wants to keep. A key that
            // yields nothing ends the event quietly.
            ALARM_VIDEO_INFO info;
            if (!services_.takeAlarmVideo ||
                !services_.takeAlarmVideo(records::AlarmVideoEvent::Read(record).videoKey, &info))
                break;
            // Nonzero means that no video was placed and no linked output found, so the window is
            // not brought up for an alarm with nothing to show.
            if (ShowAlarmVideo(info) != 0)
                break;
            if (!IsWindowVisible()) {
                if (services_.showMainWindow)
                    services_.showMainWindow();
                // Centred on the main window as it stands now (it was made before the main window
                // had its place), on its screen.
                if (!fullScreen_)
                    CenterWindow();
                ShowWindow(SW_SHOW);
                SetFocus();
            }
            break;
        }
        default:
            break;
    }
}

void CAlarmVideoDlg::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    switch (answer.id) {
        case LOT_Live_CloseWindow: {
            // Only the closes this window asked for: the alarm flag and one of its render handles.
            const records::LiveWindow closed = records::LiveWindow::Read(request);
            if (closed.remove == 1 && Valid(closed.windowIndex) &&
                FindWindowByHandle(closed.window) == closed.windowIndex)
                control_.RepaintWindow(closed.windowIndex);
            break;
        }
        case LOT_Talk_Start:
            // ToggleTalk marked the window as talking when the request was made. A refused start
            // takes that mark back, otherwise the window would go on being spared by the stay
            // check.
            if (answer.result != LR_OK) {
                talkWindow_ = -1;
                if (CWnd* talk = option_.GetDlgItem(IDC_ALARM_TALK)) {
                    talk->SetWindowText(services_.translate("StartTalk"));
                    talk->EnableWindow(control_.GetSelectedWindow() != -1);
                }
            } else {
                RefreshPanel();
            }
            break;
        case LOT_Talk_Stop:
            RefreshPanel();
            break;
        default:
            break;
    }
}

void CAlarmVideoDlg::OnEvent(qel::component::DISPID event, const std::vector<Variant>& args)
{
    switch (event) {
        case qel::videownd::VWE_CLICK:
            RefreshPanel();
            break;
        case qel::videownd::VWE_DBLCLICK:
            // With the matrix enabled the layout is prescribed, so a double click only refreshes
            // the panel.
            if (!MatrixEnabled()) {
                enlarged_ = !enlarged_;
                control_.Enlarge(enlarged_ ? TRUE : FALSE);
            }
            RefreshPanel();
            break;
        case qel::videownd::VWE_CONTEXT_MENU: {
            RefreshPanel();
            CMenu menu;
            menu.CreatePopupMenu();
            menu.AppendMenu(MF_STRING, ID_ALARM_FULL_SCREEN,
                            services_.translate(fullScreen_ ? "ExitFullScreen" : "FullScreen").c_str());
            // Arguments 1 and 2 carry the menu position. Tracking returns the chosen id, so the
            // command is carried out right here and does not pass through OnCommand.
            const POINT at{IntArg(args, 1), IntArg(args, 2)};
            if (services_.trackMenu && services_.trackMenu(menu, at, this) == ID_ALARM_FULL_SCREEN)
                SetFullScreen(!fullScreen_);
            break;
        }
        default:
            break;
    }
}

// ---- Showing an alarm ------------------------------------------------------------------------

bool CAlarmVideoDlg::CameraOnline(const char* cameraId) const
{
    CDataCenter* store = Store();
    if (store == nullptr || cameraId == nullptr || cameraId[0] == '\0')
        return false;
    auto device = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    if (store->ResolveDeviceOrChannel(cameraId, device.get(), &number) == 0) {
        if (store->GetDeviceStatus(device->deviceId) != 1)
            return false;
        // A channel counts when its device carries it. Whether it is already live elsewhere (the
        // grid, another alarm window, a stream still closing) does not matter: the stream is shared.
        const bool isChannel = std::strcmp(device->deviceId, cameraId) != 0;
        return !isChannel || (number >= 0 && number < kDeviceTableSlots && device->channelIds[number][0] != '\0');
    }
    const bool isDevice = store->IsDeviceIPC(cameraId) == 1;
    if (store->GetDeviceInfoOf(cameraId, isDevice, device.get()) != 0)
        return false;
    return store->GetDeviceStatus(device->deviceId) == 1;
}

// Hands the rules a snapshot of the usable windows: which are busy, how many videos wait in each,
// and where talk runs. The result may be no valid window, so callers test it with Valid. The
// shared rotation is passed by address for the rules to advance.
int CAlarmVideoDlg::ChooseWindow(const AlarmLinkPolicy& policy, bool autoSelect, bool cover)
{
    alarmvideorules::Windows windows;
    for (int i = 0; i < UsableWindows(); ++i) {
        windows.busy.push_back(records_[static_cast<size_t>(i)]->busy != 0);
        windows.waiting.push_back(queues_[static_cast<size_t>(i)].size());
    }
    windows.talkWindow = talkWindow_;
    return alarmvideorules::ChooseWindow(windows, policy.window, autoSelect, cover, &g_rotation);
}

// Three outcomes: a free window opens the video at once; a busy one is replaced if cover is set
// and no talk runs in it; otherwise the video joins the queue. Replacing leaves the window's queue
// as it is, so two waiting videos still wait, now behind the new one.
void CAlarmVideoDlg::PlaceVideo(int key, const AlarmLinkPolicy& policy, int window, bool cover)
{
    WND_VIDEO_INFO& r = *records_[static_cast<size_t>(window)];
    if (r.busy == 0) {
        OpenAlarmVideo(key, policy, window);
        return;
    }
    if (cover && window != talkWindow_) {
        CloseAlarmVideo(window);
        OpenAlarmVideo(key, policy, window);
        return;
    }
    auto& queue = queues_[static_cast<size_t>(window)];
    queue.push_back(PENDING_ALARM_VIDEO{key, policy});
    // Only the selected window is described in the panel. The next-video texts change only when
    // this video is the first in the queue; a second or third leaves the front as it was.
    if (control_.GetSelectedWindow() == window) {
        UpdatePendingCount(window);
        if (queue.size() == 1)
            UpdateNextTexts(window);
    }
}

// Returns -1 for an alarm without link data, -2 when nothing could be placed and no output was
// found, and 0 otherwise. Videos are handled before output actions, and one offline camera does
// not stop the rest.
int CAlarmVideoDlg::ShowAlarmVideo(ALARM_VIDEO_INFO& record)
{
    if (!record.link)
        return -1;
    bool autoSelect = false;
    bool cover = false;
    CDataCenter* store = Store();
    if (store != nullptr) {
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
            autoSelect = documents.global.autoSelWnd != 0;
            cover = documents.global.coverPrevious != 0;
        });
    }
    const int key = record.key;
    PendingAlarm& entry = pending_[key];
    entry.info.key = record.key;
    std::memcpy(entry.info.deviceId, record.deviceId, sizeof(entry.info.deviceId));
    entry.info.deviceId[sizeof(entry.info.deviceId) - 1] = '\0';
    entry.info.channel = record.channel;
    entry.info.alarmType = record.alarmType;
    // The entry owns its own copy of the link, since queued videos and the output list use it long
    // after the caller's record is gone.
    entry.info.link = record.link->Clone();
    entry.videos = 0;

    int result = -2;
    bool opened = false;
    AlarmLinkTypeEntry& link = *entry.info.link;
    AlarmLinkPolicy policy;
    for (int more = link.GetFirstPolicy(&policy); more == 0; more = link.GetNextPolicy(&policy)) {
        if (!CameraOnline(policy.cameraId))
            continue;
        const int window = ChooseWindow(policy, autoSelect, cover);
        if (!Valid(window))
            continue;
        // The count holds only the videos placed or queued: it reaches 0 when they have all closed.
        ++entry.videos;
        result = 0;
        // Read before PlaceVideo, which marks a free window as busy.
        const bool wasBusy = records_[static_cast<size_t>(window)]->busy != 0;
        // The video must be counted before this call. If one alarm has two cameras that land in
        // the same window with cover set, the second closes the first: the count goes 1, 2, then
        // back to 1. Counting afterwards would let it fall to 0 in between, and ReleaseVideo would
        // erase the entry that this loop is still reading.
        PlaceVideo(key, policy, window, cover);
        // True when the visible pictures changed, by filling a free window or covering a busy one.
        // A video that was only queued gives the matrix nothing new.
        opened = opened || !wasBusy || (cover && window != talkWindow_);
    }
    AlarmLinkAction action;
    for (int more = link.GetFirstAction(&action); more == 0; more = link.GetNextAction(&action)) {
        std::string deviceId;
        int32_t number = -1;
        if (store == nullptr || !LinkedAlarmOutput(*store, action.outputId, &deviceId, &number))
            continue;
        ALARM_OUTPUT_INFO output{};
        if (store->GetAlarmOutputInfo(action.outputId, &output) != 0)
            continue;
        // A linked output that is found counts as success even if it is not switched
        // automatically, because the user can still operate it from the window.
        result = 0;
        if (action.autoCtrl == 1) {
            if (services_.sendAlarmOut)
                services_.sendAlarmOut(action.action, deviceId, number);
            output_.PushAutoCtrl(deviceId, number, action.stay, action.action);
        }
    }
    // An alarm whose videos all failed the online test holds nothing more: its entry goes now.
    if (entry.videos == 0)
        pending_.erase(key);
    if (opened)
        HandVideosToMatrix();
    if (result == 0)
        RefreshPanel();
    return result;
}

// Sends the open command and fills the window's slots. It is a notification, so success or failure
// arrives later through OnStreamState. The caller must have closed an earlier video in this
// window, because the record is simply overwritten here.
void CAlarmVideoDlg::OpenAlarmVideo(int key, const AlarmLinkPolicy& policy, int window)
{
    CDataCenter* store = Store();
    // The length is bounded by the array, so an id that fills it without a terminator is still
    // read correctly.
    const std::string camera(policy.cameraId, strnlen(policy.cameraId, sizeof(policy.cameraId)));
    const int32_t isDevice = store != nullptr && store->IsDeviceIPC(camera.c_str()) == 1 ? 1 : 0;
    LOGIC_COMMAND c = NewCommand(LOT_Live_Open, LK_NOTIFY);
    records::LiveOpen{.isDevice = isDevice,
                      .streamType = kAlarmStream,
                      .window = control_.GetRenderHandle(window),
                      .transport = store != nullptr ? static_cast<int64_t>(store->TcpTransportFlag()) : 0,
                      .cameraId = camera}
        .Write(c);
    if (services_.main != nullptr)
        services_.main->SendCommand(c);
    WND_VIDEO_INFO& r = *records_[static_cast<size_t>(window)];
    r.Reset();
    r.cameraId = camera;
    r.isDeviceId = isDevice;
    r.busy = 1;
    r.playState = 1;
    r.kind = kKindAlarmVideo;
    r.streamType = kAlarmStream;
    r.audioOn = 0;
    control_.SetWindowState(window, FALSE);
    // The stay runs from the open command, not from the first picture.
    start_[static_cast<size_t>(window)] = static_cast<uint32_t>(Now());
    stay_[static_cast<size_t>(window)] = policy.stay;
    if (policy.preset != kNoPreset && services_.gotoPreset)
        services_.gotoPreset(policy.preset, camera);
    // One timer serves all windows. It starts with the first video, and CheckTimeouts stops it
    // when nothing is left to watch.
    if (!checkTimer_ && GetSafeHwnd() != 0) {
        SetTimer(kAlarmCheckTimer, static_cast<UINT>(services_.checkPeriodMs > 0 ? services_.checkPeriodMs : 500));
        checkTimer_ = true;
    }
    current_[static_cast<size_t>(window)] = key;
    QEL_LOG(LOG_INFO, "alarm video: alarm %d opens %s in window %d for %d s", key, camera.c_str(), window, policy.stay);
}

// Takes one video off an alarm's count and erases the alarm at 0. With two videos the first call
// leaves 1 and the second removes the entry, after which pointers into it are dead. An unknown key
// is ignored.
void CAlarmVideoDlg::ReleaseVideo(int key)
{
    auto it = pending_.find(key);
    if (it != pending_.end() && --it->second.videos <= 0)
        pending_.erase(it);
}

// Frees one window without bringing up the next video; callers do that with ShowNextPending. A
// window that is already idle just loses its text and is repainted, which also removes the message
// left by a stream that ended.
int CAlarmVideoDlg::CloseAlarmVideo(int window)
{
    WND_VIDEO_INFO& r = *records_[static_cast<size_t>(window)];
    if (r.busy == 0) {
        control_.SetWindowText(window, "");
        control_.RepaintWindow(window);
        return 0;
    }
    ReleaseVideo(current_[static_cast<size_t>(window)]);
    current_[static_cast<size_t>(window)] = 0;
    // Talk has to end while the record is still filled: ToggleTalk returns early for an idle
    // window and finds its device through the record's camera.
    if (talkWindow_ == window)
        ToggleTalk(window);
    LOGIC_COMMAND c = NewCommand(LOT_Live_CloseWindow, LK_REQUEST);
    // Written before the Reset below, since stream type and camera come from the record. The
    // remove value of 1 is what OnLogicAnswer looks for to recognise a close from this window.
    records::LiveWindow{.remove = 1,
                        .streamType = r.streamType,
                        .window = control_.GetRenderHandle(window),
                        .cameraId = r.cameraId,
                        .windowIndex = window}
        .Write(c);
    if (services_.main != nullptr)
        services_.main->SendCommand(c);
    control_.SetWindowState(window, TRUE);
    control_.RepaintWindow(window);
    r.Reset();
    start_[static_cast<size_t>(window)] = 0;
    stay_[static_cast<size_t>(window)] = 0;
    if (control_.GetSelectedWindow() == window)
        output_.ClearOutputs();
    return 0;
}

// Moves the front of the queue into the window and returns -1 when none waits. The alarm's count
// stays the same, because the video was counted when it was queued and only changes from waiting
// to shown.
int CAlarmVideoDlg::ShowNextPending(int window)
{
    auto& queue = queues_[static_cast<size_t>(window)];
    if (queue.empty()) {
        if (control_.GetSelectedWindow() == window) {
            if (CWnd* e = option_.GetDlgItem(IDC_ALARM_NEXT_VIDEO))
                e->SetWindowText("");
            if (CWnd* e = option_.GetDlgItem(IDC_ALARM_NEXT_SOURCE))
                e->SetWindowText("");
        }
        return -1;
    }
    // A copy, so the policy stays valid whatever happens to the queue element.
    const PENDING_ALARM_VIDEO next = queue.front();
    OpenAlarmVideo(next.key, next.policy, window);
    queue.pop_front();
    UpdatePendingCount(window);
    UpdateNextTexts(window);
    return 0;
}

// Closes each video whose stay is over and opens the next one queued for that window. The window
// with talk is passed over until the talk ends. A video started at second 1000 with a stay of 30
// is closed by the first check at or after 1030.
void CAlarmVideoDlg::CheckTimeouts()
{
    const uint32_t now = static_cast<uint32_t>(Now());
    bool needed = false;
    bool changed = false;
    for (int i = 0; i < kAlarmWindows; ++i) {
        const size_t k = static_cast<size_t>(i);
        // An idle window with a queue is still looked at: when a stream fails, its start and stay
        // remain, so the next video follows once that time has run out.
        if (records_[k]->busy == 0 && queues_[k].empty())
            continue;
        needed = true;
        // The unsigned difference stays right across a wrap of the 32-bit clock: start 4294967290
        // and now 5 give 11 seconds.
        if (now - start_[k] >= static_cast<uint32_t>(stay_[k]) && i != talkWindow_) {
            CloseAlarmVideo(i);
            ShowNextPending(i);
            RefreshPanel();
            changed = true;
        }
    }
    // One hand-over after the loop covers all windows that changed in this check.
    if (changed)
        HandVideosToMatrix();
    // A window closed in this pass still set needed, so the timer ends at a later check that finds
    // all windows idle and all queues empty.
    if (!needed && checkTimer_) {
        KillTimer(kAlarmCheckTimer);
        checkTimer_ = false;
    }
}

void CAlarmVideoDlg::OnTimer(UINT_PTR id)
{
    (void)id;  // every timer of this window is the stay check
    CheckTimeouts();
}

// Closes the selected video before its stay is over, even when none is queued behind it. Unlike
// the timed check this does not spare a window with talk; CloseAlarmVideo deals with the talk
// first.
void CAlarmVideoDlg::NextAlarm()
{
    const int w = control_.GetSelectedWindow();
    if (!Valid(w))
        return;
    CloseAlarmVideo(w);
    ShowNextPending(w);
    HandVideosToMatrix();
}

// Empties all windows and queues. Queued videos are released one by one before the queue is
// cleared, because each holds a count on its alarm; shown ones are released inside
// CloseAlarmVideo.
void CAlarmVideoDlg::DropAll()
{
    if (talkWindow_ != -1)
        ToggleTalk(talkWindow_);
    for (int i = 0; i < kAlarmWindows; ++i) {
        for (const PENDING_ALARM_VIDEO& queued : queues_[static_cast<size_t>(i)])
            ReleaseVideo(queued.key);
        queues_[static_cast<size_t>(i)].clear();
        CloseAlarmVideo(i);
    }
    if (CWnd* e = option_.GetDlgItem(IDC_ALARM_PENDING))
        e->SetWindowText("0");
    if (CWnd* e = option_.GetDlgItem(IDC_ALARM_NEXT_VIDEO))
        e->SetWindowText("");
    if (CWnd* e = option_.GetDlgItem(IDC_ALARM_NEXT_SOURCE))
        e->SetWindowText("");
}

// Used when the connection is lost: the alarms go without a question, and the window stays visible
// or hidden as it was.
void CAlarmVideoDlg::ResetAll()
{
    DropAll();
}

// Hides the window instead of destroying it, so it remains the event receiver and can come up
// again with the next alarm. The question is asked only if something is shown or queued. Without a
// message box service the answer counts as No and nothing is dropped.
void CAlarmVideoDlg::ConfirmExit()
{
    bool busy = false;
    for (int i = 0; i < kAlarmWindows; ++i)
        busy = busy || records_[static_cast<size_t>(i)]->busy != 0 || !queues_[static_cast<size_t>(i)].empty();
    if (busy) {
        const int answer = services_.messageBox
                               ? services_.messageBox(services_.translate(kTextConfirmAlarmExit),
                                                      services_.translate("System Prompt"), MB_YESNO | MB_ICONQUESTION)
                               : IDNO;
        if (answer != IDYES)
            return;
        DropAll();
        HandVideosToMatrix();
    }
    ShowWindow(SW_HIDE);
}

// Closing through the frame follows the same path as the Exit button, question included.
void CAlarmVideoDlg::CloseFrame()
{
    ConfirmExit();
}

// ---- Panels ----------------------------------------------------------------------------------

void CAlarmVideoDlg::RefreshPanel()
{
    const int w = control_.GetSelectedWindow();
    UpdateTalkButton(w);
    UpdatePendingCount(w);
    UpdateNextTexts(w);
    UpdateOutputList(w);
}

// Writes the queue length only if the given window is the selected one, so callers may pass a
// window in the background without disturbing the display. With -1 and no selection it shows 0;
// all other combinations leave the text alone.
void CAlarmVideoDlg::UpdatePendingCount(int window)
{
    const int selected = control_.GetSelectedWindow();
    CWnd* edit = option_.GetDlgItem(IDC_ALARM_PENDING);
    if (edit == nullptr)
        return;
    if (window == -1 && selected == -1)
        edit->SetWindowText("0");
    else if (Valid(window) && window == selected)
        edit->SetWindowText(std::to_string(queues_[static_cast<size_t>(window)].size()));
}

void CAlarmVideoDlg::UpdateNextTexts(int window)
{
    CWnd* video = option_.GetDlgItem(IDC_ALARM_NEXT_VIDEO);
    CWnd* source = option_.GetDlgItem(IDC_ALARM_NEXT_SOURCE);
    if (video == nullptr || source == nullptr)
        return;
    const int selected = control_.GetSelectedWindow();
    // A background window must not overwrite the texts of the selected one; -1 passes on and
    // clears them.
    if (window != -1 && window != selected)
        return;
    if (!Valid(window) || queues_[static_cast<size_t>(window)].empty()) {
        video->SetWindowText("");
        source->SetWindowText("");
        return;
    }
    const PENDING_ALARM_VIDEO& front = queues_[static_cast<size_t>(window)].front();
    auto it = pending_.find(front.key);
    // The source comes from the alarm's entry and the video name from the queued policy, so a
    // missing entry blanks only the source.
    source->SetWindowText(it != pending_.end() ? lookups_.SourceText(it->second.info) : std::string());
    const std::string camera(front.policy.cameraId, strnlen(front.policy.cameraId, sizeof(front.policy.cameraId)));
    video->SetWindowText(lookups_.VideoText(camera));
}

// Lists the outputs of the alarm shown in the window, found by its key in current_. The panel
// receives a plain pointer to a link owned by the pending_ entry. An idle window or a missing
// entry clears the list.
void CAlarmVideoDlg::UpdateOutputList(int window)
{
    if (Valid(window) && records_[static_cast<size_t>(window)]->busy != 0) {
        auto it = pending_.find(current_[static_cast<size_t>(window)]);
        if (it != pending_.end()) {
            output_.ShowOutputs(it->second.info.link.get());
            return;
        }
    }
    output_.ClearOutputs();
}

// ---- Talk ------------------------------------------------------------------------------------

bool CAlarmVideoDlg::TalkTarget(int window, std::string* deviceId, bool* byChannel, int* channel) const
{
    return Valid(window) &&
           lookups_.TalkTarget(records_[static_cast<size_t>(window)]->cameraId, deviceId, byChannel, channel);
}

// Gathers three facts and leaves text and enabled state to the rules: whether any talk runs,
// whether this window has something to talk to, and whether the talk is with exactly that target.
// Services that are not set count as no.
void CAlarmVideoDlg::UpdateTalkButton(int window)
{
    CWnd* button = option_.GetDlgItem(IDC_ALARM_TALK);
    if (button == nullptr)
        return;
    const bool running = services_.talkRunning && services_.talkRunning();
    std::string device;
    bool byChannel = false;
    int channel = -1;
    const bool target = TalkTarget(window, &device, &byChannel, &channel);
    const bool with = target && services_.isTalkingWith && services_.isTalkingWith(device, byChannel, channel);
    const alarmvideorules::TalkButton state = alarmvideorules::TalkButtonOf(running, target, with);
    button->SetWindowText(services_.translate(state.text));
    button->EnableWindow(state.enabled);
}

// Stops the talk if it is already with this window's target, otherwise tries to start one. An idle
// window or a camera without a talk target does nothing.
void CAlarmVideoDlg::ToggleTalk(int window)
{
    if (!Valid(window) || records_[static_cast<size_t>(window)]->busy == 0)
        return;
    std::string device;
    bool byChannel = false;
    int channel = -1;
    if (!TalkTarget(window, &device, &byChannel, &channel))
        return;
    CWnd* button = option_.GetDlgItem(IDC_ALARM_TALK);
    if (services_.isTalkingWith && services_.isTalkingWith(device, byChannel, channel)) {
        if (services_.stopTalk)
            services_.stopTalk();
        talkWindow_ = -1;
        if (button != nullptr)
            button->SetWindowText(services_.translate("StartTalk"));
        return;
    }
    // The window is marked only when the start was accepted. A later refusal comes back as a
    // LOT_Talk_Start answer and clears the mark.
    if (services_.startTalk && services_.startTalk(device, byChannel, channel, window)) {
        talkWindow_ = window;
        if (button != nullptr)
            button->SetWindowText(services_.translate("StopTalk"));
    }
}

// ---- Split, enlarge, full screen ------------------------------------------------------------

void CAlarmVideoDlg::SplitMenu()
{
    // A split is offered only if enough windows are usable: with 6 the menu has one and four, with
    // 9 it has nine as well.
    const int max = UsableWindows();
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_ALARM_ONE_SCREEN, services_.translate("OneScreen").c_str());
    if (max >= 4)
        menu.AppendMenu(MF_STRING, ID_ALARM_FOUR_SCREEN, services_.translate("FourScreen").c_str());
    if (max > 8)
        menu.AppendMenu(MF_STRING, ID_ALARM_NINE_SCREEN, services_.translate("NineScreen").c_str());
    const UINT current = windowCount_ == 9   ? ID_ALARM_NINE_SCREEN
                         : windowCount_ == 4 ? ID_ALARM_FOUR_SCREEN
                                             : ID_ALARM_ONE_SCREEN;
    menu.CheckMenuRadioItem(ID_ALARM_ONE_SCREEN, ID_ALARM_NINE_SCREEN, current, MF_BYCOMMAND);
    const POINT at = services_.cursor ? services_.cursor() : POINT{0, 0};
    const UINT chosen = services_.trackMenu ? services_.trackMenu(menu, at, this) : 0;
    // Leaving the menu without a choice gives 0 and keeps the count. ApplySplit still runs, so an
    // enlarged window returns to the normal view.
    if (chosen == ID_ALARM_ONE_SCREEN)
        windowCount_ = 1;
    else if (chosen == ID_ALARM_FOUR_SCREEN)
        windowCount_ = 4;
    else if (chosen == ID_ALARM_NINE_SCREEN)
        windowCount_ = 9;
    ApplySplit();
}

void CAlarmVideoDlg::ApplySplit()
{
    // Enlargement ends first, so that the new count applies to the normal view and the flag agrees
    // with the control.
    if (enlarged_) {
        enlarged_ = false;
        control_.Enlarge(FALSE);
    }
    const int selected = control_.GetSelectedWindow();
    if (selected != -1)
        control_.SelectWindow(selected);
    control_.SetWindowCount(windowCount_);
    // The selection is restored only if it still has a place: window 5 is not selected again after
    // a change to four windows.
    if (selected != -1 && selected < windowCount_)
        control_.SelectWindow(selected);
}

// With splitEnabled false the given count is imposed and the split button greyed; a count of 0
// stands for all usable windows. With true only the button is enabled and the present split stays.
void CAlarmVideoDlg::ApplyMatrixSettings(bool splitEnabled, int count)
{
    if (CWnd* split = option_.GetDlgItem(IDC_ALARM_SPLIT))
        split->EnableWindow(splitEnabled ? TRUE : FALSE);
    if (!splitEnabled) {
        windowCount_ = count != 0 ? count : UsableWindows();
        ApplySplit();
    }
}

// Asks the store at each call, so a changed setting counts from the next double click. Without a
// store the matrix is taken as off.
bool CAlarmVideoDlg::MatrixEnabled() const
{
    CDataCenter* store = Store();
    bool enabled = false;
    if (store != nullptr)
        store->WithAlarmMatrix([&](XMLAlarmMatrixParser& matrix) { enabled = matrix.enable != 0; });
    return enabled;
}

// Searches all windows of the control, which may go beyond the alarm windows, so callers test the
// result with Valid. Handle 0 is refused at once, as it would match any window that has no handle.
int CAlarmVideoDlg::FindWindowByHandle(int32_t handle)
{
    if (handle == 0)
        return -1;
    for (int i = 0; i < qel::videownd::kMaxWindows; ++i)
        if (control_.GetRenderHandle(i) == handle)
            return i;
    return -1;
}

void CAlarmVideoDlg::SetFullScreen(bool on)
{
    // A repeated request must stop here: entering twice would save the full-screen rectangle as
    // the normal one, and the old size would be lost.
    if (on == fullScreen_)
        return;
    if (on) {
        GetWindowRect(&savedRect_);
        RECT area{0, 0, 1920, 1080};
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        HMONITOR monitor = MonitorFromWindow(GetSafeHwnd(), MONITOR_DEFAULTTONEAREST);
        if (monitor != 0 && GetMonitorInfo(monitor, &info))
            area = info.rcMonitor;
        // The flag is set before the move, because the resulting OnSize runs Layout, which reads
        // it.
        fullScreen_ = true;
        MoveWindow(area);
    } else {
        fullScreen_ = false;
        MoveWindow(savedRect_);
    }
    // Laid out once more by hand, since a move that does not change the size brings no OnSize.
    RECT client{};
    GetClientRect(&client);
    Layout(client.right, client.bottom);
}

BOOL CAlarmVideoDlg::PreTranslateMessage(MSG* msg)
{
    // Esc leaves full screen and never closes the window.
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        if (fullScreen_)
            SetFullScreen(false);
        return TRUE;
    }
    return CPopDlgFrame::PreTranslateMessage(msg);
}

// Lets other code end full screen by message. The result is 0 if the window was in full screen and
// 1 if there was nothing to leave.
LRESULT CAlarmVideoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ALARM_VIDEO_NORMAL_SIZE) {
        const bool was = fullScreen_;
        SetFullScreen(false);
        return was ? 0 : 1;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

BOOL CAlarmVideoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            return TRUE;  // Enter and Esc never end the window
        default:
            return CPopDlgFrame::OnCommand(wParam, lParam);
    }
}

void CAlarmVideoDlg::OnSize(UINT type, int cx, int cy)
{
    CPopDlgFrame::OnSize(type, cx, cy);
    Layout(cx, cy);
}

// Places the video at the top left, the output panel to its right and the option panel below. The
// video keeps the proportions of the whole client area, and the space this frees is shared out
// around the panels. Full screen hides the panels and title and gives the video everything.
void CAlarmVideoDlg::Layout(int cx, int cy)
{
    // OnSize can arrive before OnInitDialog has made the children; its last step calls Layout
    // again once they exist.
    if (!ctrl_ || option_.GetSafeHwnd() == 0 || output_.GetSafeHwnd() == 0 || cx <= 0 || cy <= 0)
        return;
    const bool full = fullScreen_;
    titleLabel_.ShowWindow(full ? SW_HIDE : SW_SHOW);
    closeButton_.ShowWindow(full ? SW_HIDE : SW_SHOW);
    if (maxButton_.GetSafeHwnd() != 0)
        maxButton_.ShowWindow(full ? SW_HIDE : SW_SHOW);
    option_.ShowWindow(full ? SW_HIDE : SW_SHOW);
    output_.ShowWindow(full ? SW_HIDE : SW_SHOW);
    if (full) {
        ctrl_->MoveWindow(0, 0, cx, cy);
        return;
    }
    const RECT& m = Skin().border;
    // The output panel keeps the width it was made with: the layout below widens it when the
    // video is narrowed, and taking its current width would narrow the video at every new size.
    RECT optRect{};
    option_.GetWindowRect(&optRect);
    const int w = outputWidth_;
    const int h = optRect.bottom - optRect.top;
    RECT video{m.left, m.top, cx - m.right - w - 10, cy - m.bottom - h - 10};
    int outLeft = video.right;
    int outBottom = video.bottom;
    int optTop = cy - m.bottom - h;
    const int vw = video.right - video.left;
    const int vh = video.bottom - video.top;
    if (vw > 0 && vh > 0) {
        // Too wide: the height stays and the width shrinks. With a client area of 1200 by 800, no
        // borders and both panels taking 200, the space is 990 by 590. The width becomes 590 *
        // 1200 / 800 = 885, and the output panel starts at 885 + (1200 - 885 - 200) / 2 = 942.
        if (static_cast<int64_t>(vw) * cy > static_cast<int64_t>(vh) * cx) {
            video.right = video.left + static_cast<int>(static_cast<int64_t>(vh) * cx / cy);
            outLeft = video.right + (cx - m.right - video.right - w) / 2;
        } else if (static_cast<int64_t>(vh) * cx > static_cast<int64_t>(vw) * cy) {
            // Too tall: the width stays. With the same area but an option panel only 100 high, 990
            // by 690 becomes 990 by 660, and the panel's top goes to 660 + (800 - 660 - 100) / 2 =
            // 680.
            video.bottom = video.top + static_cast<int>(static_cast<int64_t>(vw) * cy / cx);
            outBottom = video.bottom;
            optTop = video.bottom + (cy - m.bottom - video.bottom - h) / 2;
        }
    }
    ctrl_->MoveWindow(video.left, video.top, video.right - video.left, video.bottom - video.top);
    output_.MoveWindow(outLeft, m.top, cx - m.right - outLeft, outBottom - m.top);
    option_.MoveWindow(m.left, optTop, cx - m.right - m.left, h);
    // Read after both panels have moved, because PlaceButtons converts these screen rectangles
    // with the option panel's new position.
    RECT openRect{};
    RECT closeRect{};
    if (CWnd* open = output_.GetDlgItem(IDC_ALARM_OUT_OPEN))
        open->GetWindowRect(&openRect);
    if (CWnd* close = output_.GetDlgItem(IDC_ALARM_OUT_CLOSE))
        close->GetWindowRect(&closeRect);
    option_.PlaceButtons(openRect, closeRect);
}

// ---- Stream states ---------------------------------------------------------------------------

int CAlarmVideoDlg::OnStreamState(const LOGIC_COMMAND& record)
{
    const records::LiveState state = records::LiveState::Read(record);
    const int w = FindWindowByHandle(state.window);
    if (!Valid(w) || records_[static_cast<size_t>(w)]->cameraId != state.cameraId)
        return -1;
    if (state.code != kStreamPlaying) {
        // A stream that ended frees the window, but start, stay and queue are left alone: the
        // message stands until another video or a close replaces it.
        control_.SetWindowState(w, TRUE);
        control_.RepaintWindow(w);
        records_[static_cast<size_t>(w)]->Reset();
        std::string text;
        if (CDataCenter* store = Store()) {
            // The event text needs the camera's title, which is looked up in the store and written
            // into a copy, as the incoming record is const. Without a store the window text is
            // empty.
            LOGIC_COMMAND copy = record;
            char title[512] = {};
            store->GetTitle(state.cameraId.c_str(), state.deviceFlag != 0, title, sizeof(title));
            records::LiveStateText shown = records::LiveStateText::Read(record);
            shown.title = title;
            shown.Write(copy);
            const CInitLanguage* language = services_.context != nullptr ? &services_.context->Language() : nullptr;
            CDataStoreEventTextContext context(*store, language);
            text = FormatEventText(copy, context);
        }
        control_.SetWindowText(w, text);
    } else {
        control_.SetWindowText(w, "");
    }
    if (w == control_.GetSelectedWindow())
        UpdateOutputList(w);
    return 0;
}

// Frees every window that shows this camera and puts the given text there, since several alarms
// may have opened the same one. Returns -1 if none did.
int CAlarmVideoDlg::OnCameraClosed(const std::string& cameraId, const std::string& text)
{
    int result = -1;
    for (int i = 0; i < kAlarmWindows; ++i) {
        WND_VIDEO_INFO& r = *records_[static_cast<size_t>(i)];
        if (r.busy == 0 || r.cameraId != cameraId)
            continue;
        control_.SetWindowState(i, TRUE);
        control_.RepaintWindow(i);
        r.Reset();
        control_.SetWindowText(i, text);
        result = 0;
    }
    return result;
}

// ---- Matrix hand-over -------------------------------------------------------------------------

void CAlarmVideoDlg::HandVideosToMatrix()
{
    if (!services_.matrixOutput)
        return;
    std::vector<AlarmVideoLookups::ShownVideo> windows;
    // Idle windows are included too, so that the position in the list remains the window index.
    for (const auto& record : records_)
        windows.push_back({record->busy != 0, record->cameraId, record->streamType});
    std::string decoder;
    int32_t mask = 0;
    // No task means there is nothing to send. Otherwise ownership of the task passes to the
    // service.
    if (std::unique_ptr<MonitorTask> task = lookups_.MatrixTask(windowCount_, windows, &decoder, &mask))
        services_.matrixOutput(std::move(task), decoder, mask);
}
