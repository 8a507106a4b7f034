// The main window's side of the logic events: they arrive as WM_LOGIC_MESSAGE with the key of
// the event kept in the configuration's event store, and go by kind and id to the windows and
// handlers that asked for them or show them. The main window's timers are handled here as well.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log/clogger.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/eventroutes.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/eventline.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientconfig.h"
#include "client/shell/inforecords.h"
#include "client/shell/logiccopies.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/clientrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"
#include "platform/ui/uithreadcheck.h"

namespace {

// Retries of the three e-map documents (1619, 1621, 1622).
int g_emapRetries[3] = {0, 0, 0};

// Read from the wall clock and not from a steady one, so setting the computer's clock also shifts
// which decoder windows CheckTvWallLinkExpiry finds expired.
int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Gives -1 for a code that is not one of the three documents. The slots must match those
// OnEMapTimer picks.
int EMapRetryCount(int answerCode)
{
    switch (answerCode) {
        case LOT_Cms_GetMapDocument:
            return g_emapRetries[0];
        case LOT_Cms_GetServerFile6:
            return g_emapRetries[1];
        case LOT_Cms_GetServerFile7:
            return g_emapRetries[2];
        default:
            return -1;
    }
}

void ResetEMapRetryCounts()
{
    g_emapRetries[0] = g_emapRetries[1] = g_emapRetries[2] = 0;
}

// The exclusive lock waits for pushes that are under way, so once the assignment returns the old
// queue is no longer being called. For the same reason a queue must not assign to its own sink
// from inside a push: it would wait for itself.
DeviceAlarmSink& DeviceAlarmSink::operator=(Queue queue)
{
    std::unique_lock<std::shared_mutex> guard(lock_);
    queue_ = std::move(queue);
    return *this;
}

// Only a snapshot: the queue can be replaced as soon as the lock is released. Push therefore makes
// its own check under its own lock.
DeviceAlarmSink::operator bool() const
{
    std::shared_lock<std::shared_mutex> guard(lock_);
    return static_cast<bool>(queue_);
}

// The shared lock is held during the call, so the queue cannot be replaced in the middle of it.
// Several threads may push at once, and the queue function has to cope with that. False means that
// no queue is set.
bool DeviceAlarmSink::Push(const LOGIC_COMMAND& alarm) const
{
    std::shared_lock<std::shared_mutex> guard(lock_);
    if (!queue_)
        return false;
    queue_(alarm);
    return true;
}

DeviceAlarmSink& DeviceAlarmQueue()
{
    static DeviceAlarmSink queue;
    return queue;
}

// Sorts what the logic reports into three paths: device alarms go to the alarm queue, answers
// about files and saved data go to the configuration handler within this call, and the rest is
// stored and posted to the main window. It returns -1 only when an answer's request is no longer
// kept.
int LogicResultCallback(int32_t serverKey, LOGIC_MESSAGE* message, int32_t userValue)
{
    (void)serverKey;
    (void)userValue;
    if (message == nullptr)
        return 0;
    const LOGIC_COMMAND& record = *message;
    if (record.id == LOT_Ui_DeviceAlarm) {
        // Straight to the alarm processor's queue: a UI thread busy in a wait holds up no alarm.
        DeviceAlarmQueue().Push(record);
        return 0;
    }
    // Looked up after the device alarms have been dealt with, so those do not depend on a main
    // window being there.
    CQelClientDlg* main = CQelClientDlg::LogicEventTarget();
    if (main == nullptr)
        return 0;
    CLogicCopies* copies = &main->Context().LogicCopies();
    switch (record.id) {
        case LOT_Live_Snapshot:
        case LOT_Ptz_SaveCruise:
        case LOT_Cms_UploadMonitorScheme:
        case LOT_Cms_LoadData:
        case LOT_Cms_SaveData:
        case LOT_Cms_ChangePassword:
        case LOT_Cms_GetMapDocument:
        case LOT_Cms_GetServerFile5:
        case LOT_Cms_GetServerFile6:
        case LOT_Cms_GetServerFile7:
        case LOT_Cms_AlarmUpdate: {
            LOGIC_COMMAND request{};
            // Taking the request out makes each answer count once; one that comes twice, or after
            // the requests were cleared, ends here.
            if (copies->TakeRequest(record.seq, request) != 0)
                return -1;
            if (CConfigHandler* handler = main->Context().ConfigHandler())
                handler->OnAnswer(request, record);
            return 0;
        }
        default:
            break;
    }
    const HWND hwnd = main->GetSafeHwnd();
    if (hwnd == 0)
        return 0;
    // A posted message carries only integers, so the record waits in the store and its key travels
    // in WPARAM. OnLogicMessage takes it out again on the UI thread.
    const int eventKey = copies->StoreEvent(record);
    ::PostMessage(hwnd, WM_LOGIC_MESSAGE, static_cast<WPARAM>(eventKey), 0);
    return 0;
}

LRESULT CQelClientDlg::OnLogicMessage(WPARAM key, LPARAM)
{
    QEL_ASSERT_UI_THREAD();
    CLogicCopies* copies = &context_.LogicCopies();
    LOGIC_COMMAND record{};
    if (copies->TakeEvent(static_cast<int>(key), record) != 0)
        return 1;
    // An answer is routed together with the request it belongs to, a notification with an empty
    // one. A record of another kind is taken from the store and goes no further.
    if (record.kind == LK_RESPONSE) {
        LOGIC_COMMAND request{};
        if (copies->TakeRequest(record.seq, request) != 0)
            return 1;
        RouteEvent(request, record, *this);
    } else if (record.kind == LK_NOTIFY) {
        RouteEvent(LOGIC_COMMAND{}, record, *this);
    }
    return 0;
}

// A receiver that has no sink at the moment, such as a window that is not there, simply misses the
// answer; the same holds for both kinds of notification below.
void CQelClientDlg::Answer(EventReceiver receiver, const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (ILogicEventSink* sink = Receiver(receiver))
        sink->OnLogicAnswer(request, answer);
}

void CQelClientDlg::Notify(EventReceiver receiver, const LOGIC_COMMAND& record)
{
    if (ILogicEventSink* sink = Receiver(receiver))
        sink->OnLogicNotify(record);
}

void CQelClientDlg::AddInfoLine(const LOGIC_COMMAND& record)
{
    AddInfoText(FormatEventLine(context_, record));
}

void CQelClientDlg::Notify2(EventReceiver receiver, const LOGIC_COMMAND& record)
{
    if (ILogicEventSink* sink = Receiver(receiver))
        sink->OnLogicNotify2(record);
}

void CQelClientDlg::ConfigAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (CConfigHandler* handler = context_.ConfigHandler())
        handler->OnMainAnswer(request, answer);
}

void CQelClientDlg::ConfigEvent(const LOGIC_COMMAND& record)
{
    if (CConfigHandler* handler = context_.ConfigHandler())
        handler->OnLogicEvent(record);
}

void CQelClientDlg::OnStreamTypeError(const LOGIC_COMMAND& record)
{
    const int window = records::StreamTypeError::Read(record).window;
    SetWindowState(window, 1);
    ShowWindowText(window, context_.Tr("The stream type is error"), 0);
}

// Runs the route registered for the connection state whatever id the record carries, so a direct
// call ends up with the same receivers as a routed event.
void CQelClientDlg::OnCmsConnection(const LOGIC_COMMAND& record)
{
    RunRoute(EventRoute(LK_NOTIFY, LOT_Ui_ConnectionState), LOGIC_COMMAND{}, record, *this);
}

void CQelClientDlg::OnReloginResult(const LOGIC_COMMAND& record)
{
    RunRoute(EventRoute(LK_NOTIFY, LOT_Ui_ReloginResult), LOGIC_COMMAND{}, record, *this);
}

void CQelClientDlg::BringForwardOnAlarm()
{
    // Acts only on a hidden window; one that is already visible is not brought to the front.
    if (context_.Config().ShowDlgWhenAlarm() != 0 && !IsWindowVisible()) {
        ShowWindow(SW_SHOWNORMAL);
        SetForegroundWindow();
    }
}

// The two halves of the flags are independent: a bit set in the low 16 asks for an entry in the
// information lists, one in the high 16 for a sound. 0x00010001 asks for both and 0x00010000 for
// the sound alone. The e-map is told and the window brought forward in either case.
void CQelClientDlg::OnAlarmRecord(const LOGIC_COMMAND& record)
{
    const records::AlarmEvent alarm = records::AlarmEvent::Read(record);
    // Made unsigned so that the shift by 16 further down brings in zeros and not copies of the
    // sign bit.
    const uint32_t flags = static_cast<uint32_t>(alarm.flags);
    if ((flags & 0xFFFFu) != 0) {
        INFO_RECORD* info = context_.InfoRecords().New();
        // The precision limits how much is read and the size how much is written, so a longer
        // device id is cut and the field still ends with a zero.
        std::snprintf(info->deviceId, sizeof(info->deviceId), "%.*s", static_cast<int>(sizeof(info->deviceId) - 1),
                      alarm.deviceId.c_str());
        info->channel = static_cast<uint8_t>(alarm.channel & 0xFF);
        info->type = alarm.type & 0xFF;
        info->kind = static_cast<uint8_t>(alarm.state & 0xFF);
        info->handled = 0;
        info->time = alarm.time;
        if (info->type == 101)
            info->ivsAlarmId = alarm.alarmNumber;
        const std::string text = FormatEventLine(context_, record);
        info->text = text;
        // A record for which there is no text is kept but not shown in either list.
        if (!text.empty()) {
            if (m_pInfoCentre != nullptr)
                m_pInfoCentre->AddInfoRecord(info, text);
            if (m_pInfoBox != nullptr)
                m_pInfoBox->AddInfoRecord(info, text);
        }
        // Going through uint32_t keeps a negative number from being sign-extended in a 64-bit
        // WPARAM: -1 arrives as 0xFFFFFFFF.
        const WPARAM picture = static_cast<WPARAM>(static_cast<uint32_t>(alarm.alarmNumber));
        if (info->type == 104 && FaceList() != nullptr && FaceList()->GetSafeHwnd() != 0)
            FaceList()->SendMessage(WM_FACE_DETECT_ARRIVED, picture, 104);
        // A match is shown twice: in the match list as 105, and in the face list as 104, the same
        // value that list gets for a plain detection.
        if (info->type == 105) {
            if (MatchList() != nullptr && MatchList()->GetSafeHwnd() != 0)
                MatchList()->SendMessage(WM_FACE_MATCH_ARRIVED, picture, 105);
            if (FaceList() != nullptr && FaceList()->GetSafeHwnd() != 0)
                FaceList()->SendMessage(WM_FACE_DETECT_ARRIVED, picture, 104);
        }
    }
    if ((flags >> 16) != 0 && !alarm.soundPath.empty()) {
        // Looped when the global options of the scheme in force say so.
        CDataCenter* store = DataStore();
        // Stays false without a data store, so the sound is then played once. The flag is copied
        // out inside the callback, and the documents are not used after it.
        bool loop = false;
        if (store != nullptr)
            store->WithAlarmDocuments(
                [&loop](const CDataCenter::AlarmDocuments& documents) { loop = documents.global.playSoundLoop != 0; });
        const DWORD how = SND_ASYNC | SND_FILENAME | (loop ? SND_LOOP : 0);
        const BOOL played = PlaySound(alarm.soundPath.c_str(), nullptr, how);
        // At the level the client's log keeps by default, beside the alarm output lines.
        QEL_LOG(LOG_WARNING, "main window: alarm sound %.*s played %s%s", static_cast<int>(alarm.soundPath.size()),
                alarm.soundPath.c_str(), loop ? "looping" : "once", played ? "" : " (no sound output)");
        // Only a looping sound needs the control; one played once ends by itself.
        if (loop) {
            m_bLoopSound = 1;
            PlaceSoundControl();
        }
    }
    Notify(EventReceiver::EMap, record);
    BringForwardOnAlarm();
}

// The order decides what ends up on top: the alarm video comes forward first, then the sound
// control is placed over it, and the lock screen is raised last so that neither covers it.
void CQelClientDlg::OnAlarmVideo(const LOGIC_COMMAND& record)
{
    Notify(EventReceiver::AlarmVideo, record);
    BringForwardOnAlarm();
    PlaceSoundControl();  // over the alarm video window that has just come forward
    if (m_Hooks.raiseLockScreen)
        m_Hooks.raiseLockScreen();
}

void CQelClientDlg::OnTimer(UINT_PTR id)
{
    // The ids below 36 are window numbers and their timers fire once. The timer is stopped before
    // the hook runs, so a hook that starts it again for the same window is not undone.
    if (id < 36) {
        CWnd::KillTimer(id);
        if (m_Hooks.windowTimer)
            m_Hooks.windowTimer(static_cast<int>(id));
        return;
    }
    switch (id) {
        case TIMER_EMAP_DOCUMENT:
            OnEMapTimer(id, LOT_Cms_GetMapDocument);
            break;
        case TIMER_HIDE_WINDOW:
            CWnd::KillTimer(id);
            ShowWindow(SW_HIDE);
            break;
        // Not stopped here, unlike the one-shot timers around it, so the scheme is chosen anew at
        // each tick.
        case TIMER_ALARM_SCHEME:
            if (m_Hooks.selectAlarmSchemeByTime)
                m_Hooks.selectAlarmSchemeByTime();
            break;
        case TIMER_COMMAND_LINE_VIDEO:
            CWnd::KillTimer(id);
            break;
        case TIMER_EMAP_FILE6:
            OnEMapTimer(id, LOT_Cms_GetServerFile6);
            break;
        case TIMER_EMAP_FILE7:
            OnEMapTimer(id, LOT_Cms_GetServerFile7);
            break;
        case TIMER_TVWALL_LINK:
            CheckTvWallLinkExpiry();
            break;
        default:
            CDialog::OnTimer(id);
            break;
    }
}

// Each firing is one look at whether the document has arrived. The timer is stopped first, so a
// further look needs it to be started again.
void CQelClientDlg::OnEMapTimer(UINT_PTR id, int answerCode)
{
    CWnd::KillTimer(id);
    CConfigHandler* handler = context_.ConfigHandler();
    IEMapFetcher* fetcher = handler != nullptr ? handler->EMapFetcher() : nullptr;
    if (fetcher == nullptr)
        return;
    AddInfoText(fetcher->StatusText(answerCode));
    const int slot = answerCode == LOT_Cms_GetMapDocument ? 0 : (answerCode == LOT_Cms_GetServerFile6 ? 1 : 2);
    if (fetcher->Arrived(answerCode)) {
        if (slot == 0) {
            // Only the map document's count starts over on arrival; the counts of the two files
            // stay as they are until ResetEMapRetryCounts.
            g_emapRetries[0] = 0;
            if (m_Hooks.loadMapXml)
                m_Hooks.loadMapXml(1);
        }
        return;
    }
    // The count before the increment decides: 0 to 4 ask again, while at 5 the count still goes to
    // 6 but nothing more is requested.
    const int old = g_emapRetries[slot]++;
    // The map document is asked again while the old count is at most 4, the two files below 5:
    // five more times each.
    if (old <= 4)
        handler->RefetchEMap(answerCode);
}

void CQelClientDlg::CheckTvWallLinkExpiry()
{
    CheckTvWallLinkExpiry(NowSeconds());
}

// Takes the time as a parameter, so the check can be made for any chosen moment; the timer uses
// the overload that passes the current one.
void CQelClientDlg::CheckTvWallLinkExpiry(int64_t now)
{
    // Taken out under the store's lock, so an alarm that refreshes a window meanwhile is either
    // before the check (and keeps the window) or after it (and takes it anew).
    CConfigHandler* handler = context_.ConfigHandler();
    // The uses have left the store once they are taken, even when there is no handler to send the
    // matrix task for them.
    for (const DECODER_WINDOW_USE& use : context_.TvWalls().DecoderWindowUses().TakeExpired(now)) {
        if (handler != nullptr)
            handler->SendMatrixTask(use.decoderId, 2, nullptr, 0, use.tvIdx, use.subTvIdx);
    }
}
