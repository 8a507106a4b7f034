/*
 * Applies the logic module's answers and notifications to the playback window: its query stores,
 * its grid windows and its search, list and download panels. OnLogicAnswer and OnLogicNotify pick
 * a handler by route, and the handler reads from the request or event the id or sequence that
 * names the stored entry. Most handlers then compare that number with what a window or panel holds
 * now, because an answer can come after its playback was closed or its search replaced; a late
 * answer mostly just has its stored data removed. Panels are told that their wait is over before a
 * search sends its next query, and entries are removed last, once everything that looks them up
 * has run.
 */
#include "client/playback/playbackanswerhandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackdownloads.h"
#include "client/playback/playbackfields.h"
#include "client/playback/playbackseeker.h"
#include "client/playback/playbackstarter.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/mediarecordstore.h"
#include "model/datastore/querystore.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using playbackrules::kGridWindows;
using playbackwnd::Text;

namespace {

constexpr int32_t kFileExists = 17;
constexpr int32_t kRefusedCode = 427;
constexpr int32_t kStoppedFailure = 16;
constexpr int32_t kAlarmRecordsInWindow = 8;  // an alarm query whose records a window plays
constexpr int32_t kCenterQueryFailed = 201;
constexpr int32_t kDeviceQueryFailed = 202;

// Stream events of notification 15.
constexpr int32_t kEventEnded = 3;
constexpr int32_t kEventProgress = 4;
constexpr int32_t kEventPositions = 5;
constexpr int32_t kEventTime = 9;

}  // namespace

// The request travels with its answer because the handlers find their entry by what was asked; the
// answer itself mostly adds the result and a status.
void CPlaybackAnswerHandler::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    using playbackrules::AnswerRoute;
    switch (playbackrules::RouteAnswer(answer.id)) {
        case AnswerRoute::RecordQuery:
            OnRecordQueryAnswer(request, answer);
            links_.recordSearch->EndWait();
            break;
        case AnswerRoute::Start:
            OnStartAnswer(request, answer);
            break;
        case AnswerRoute::Stop:
            OnStopAnswer(request, answer);
            break;
        case AnswerRoute::Seek:
            OnSeekAnswer(request, answer);
            break;
        case AnswerRoute::DeviceStatus: {
            const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(request);
            // The device and table are known from the request alone; the answer brings just the
            // status.
            host_.UpdateDevTreeImage(asked.deviceId, asked.table, records::AnswerStatus::Read(answer).status);
            break;
        }
        case AnswerRoute::TagSave:
            OnTagSaveAnswer(request, answer);
            break;
        case AnswerRoute::TagQuery:
            OnTagQueryAnswer(request, answer);
            break;
        case AnswerRoute::AlarmQuery:
            OnAlarmQueryAnswer(request, answer);
            // Runs after every alarm answer, also one the handler dropped as outdated or as
            // belonging to a window's playback. It comes second so that the page already holds the
            // alarms when it goes on to its next query.
            links_.alarmSearch->EndWait();
            break;
        case AnswerRoute::RecordsByAlarm:
            OnRecordsByAlarmAnswer(request, answer);
            break;
        case AnswerRoute::Ignore:
            break;
    }
}

void CPlaybackAnswerHandler::OnLogicNotify(const LOGIC_COMMAND& record)
{
    using playbackrules::NotifyRoute;
    switch (playbackrules::RouteNotify(record)) {
        case NotifyRoute::ConnectionLost:
            QEL_LOG(LOG_INFO, "QelClient CMS Disconnect");
            host_.ClearResource();
            break;
        case NotifyRoute::Relogin:
            host_.OnRelogin();
            break;
        case NotifyRoute::DeviceStatus: {
            const records::DeviceStatus status = records::DeviceStatus::Read(record);
            // A status that arrives unasked names its own device, so no request is needed;
            // fromDevice takes the place of the asked table.
            host_.UpdateDevTreeImage(status.deviceId, status.fromDevice, status.status);
            break;
        }
        case NotifyRoute::StreamEvent:
            OnStreamEvent(record);
            break;
        case NotifyRoute::DownloadPartClosed:
            links_.downloadList->OnPartClosed(record);
            break;
        case NotifyRoute::DownloadTempFile:
            links_.downloadList->OnTempFileChanged(record);
            break;
        case NotifyRoute::Ignore:
            break;
    }
}

// Settles the start of a playback or a download. The stored entry gives the window, and the
// window's record tells whether it still shows this playback. A failure removes the entry in any
// case, but resets the window only if it is still this playback's own.
void CPlaybackAnswerHandler::OnStartAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    // Stands before all the returns, so a start answer of any mode or outcome ends the file
    // switch.
    starter_.EndFileSwitch();
    const records::PlayRequest asked = records::PlayRequest::Read(request);
    const int32_t id = asked.playbackId;
    const int32_t mode = asked.mode;
    if (links_.queries == nullptr)
        return;
    if (mode == IPlaybackWindowHost::kDownloadFile || mode == IPlaybackWindowHost::kDownloadTime) {
        OnDownloadStartAnswer(request, answer);
        return;
    }
    CQueryStore& store = *links_.queries;
    const bool byTime = mode == IPlaybackWindowHost::kByTime;
    int window = -1;
    if (byTime) {
        // An entry that is gone means the playback was removed before its start was answered, and
        // there is no window left to settle.
        auto held = store.GetTimePlayback(id);
        if (!held)
            return;
        window = playbackreq::Window(*held);
    } else {
        auto held = store.GetFilePlayback(id);
        if (!held)
            return;
        window = playbackreq::Window(*held);
    }
    WND_VIDEO_INFO* r = host_.Record(window);
    // Guards a window that has moved on: if the answer for id 12 fails when the window already
    // plays 13, current is false, 13 keeps its record untouched and just the entry of 12 is
    // removed.
    const bool current = r != nullptr && r->playNumber == id;
    if (current)
        r->playStarted = 1;
    if (answer.result != LR_OK) {
        const std::string text = FailureText(answer);
        QEL_LOG(LOG_WARNING, "QelClient %s ID[%ld] failed, error=[%s]", byTime ? "TimePlayback" : "Playback",
                static_cast<long>(id), text.c_str());
        // A start lost with its connection is said also when the loss's clear-up closed its window
        // before this answer came (the window is left as it is); the operator's own close or next
        // playback in the window makes any other late failure moot.
        const bool closedAtTheLoss = !current && r != nullptr && r->busy == 0 && answer.result == LR_CONNECTION_LOST;
        if (current) {
            // Comes before Reset because it works from what the record still holds.
            starter_.RemoveAlarmQueryOf(r);
            r->Reset();
            host_.RefreshWindowAfterFailure(window);
        }
        if ((current || closedAtTheLoss) && host_.Client().main != nullptr)
            host_.Client().main->ShowNotice(text);
        if (byTime)
            store.RemoveTimePlayback(id);
        else
            store.RemoveFilePlayback(id);
        return;
    }
    // A file playback that goes on over several files seeks to where the operator asked.
    if (!byTime && current && r->overFiles != 0 && r->seekTime != 0) {
        // Until OnSeekAnswer sets seekAnswered again, progress events leave playPosition alone, so
        // the position does not follow the file's beginning while the seek is under way.
        starter_.SendSeek(id, r->seekTime, r->endTime, window);
        r->seekAnswered = 0;
    }
    host_.UpdatePanels();
}

std::string CPlaybackAnswerHandler::FailureText(const LOGIC_COMMAND& answer) const
{
    // The words of the failure by its result (a time-out, a refusal with the server's number, ...);
    // the answer's own texts are what its request carried.
    return host_.Client().eventText ? host_.Client().eventText(answer) : records::PlaybackAnswerText::Read(answer).text;
}

// Called from OnStartAnswer, which has already checked that links_.queries is not null. The list
// states set here are 2 for a start that succeeded, 1 for one that counts as stopped and 5 for any
// other failure; OnStreamEvent sets 3 at the end and 4 when a running download breaks off.
void CPlaybackAnswerHandler::OnDownloadStartAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const records::PlayRequest asked = records::PlayRequest::Read(request);
    const int32_t id = asked.playbackId;
    if (answer.result == LR_OK) {
        links_.downloadList->SetState(id, 2, "");
        return;
    }
    const std::string text = FailureText(answer);
    QEL_LOG(LOG_WARNING, "QelClient Download ID[%ld] failed, error=[%s]", static_cast<long>(id), text.c_str());
    if (asked.mode == IPlaybackWindowHost::kDownloadFile)
        links_.queries->RemoveFilePlayback(id);
    else
        links_.queries->RemoveTimePlayback(id);
    // The refusal code comes in the answer's value and the other sign in its result, so both
    // places are looked at. Either one turns the failure into a stop, which keeps the file written
    // so far.
    const bool stopped =
        records::PlaybackAnswer::Read(answer).value == kRefusedCode || answer.result == kStoppedFailure;
    // The file goes only when none of three reasons to keep it holds: the download was stopped, it
    // was resuming an earlier file, or the file existed before it. Result 17, for instance, shows
    // state 5 but deletes nothing.
    links_.downloadList->SetState(id, stopped ? 1 : 5, text);
    // The option's low word 1 resumes a file that is there already.
    if (!stopped && static_cast<int32_t>(asked.option) != 1 && answer.result != kFileExists)
        RemoveFailedDownloadFile(id);
}

void CPlaybackAnswerHandler::RemoveFailedDownloadFile(int32_t id)
{
    // Only the file this download wrote goes: the name the download list keeps for it, and only
    // inside the record folder. The answer's texts are error texts on a failure.
    std::string folder;
    std::string name;
    // Without a name the path would be the folder itself, and without a record folder there is
    // nothing to compare with.
    if (!links_.downloadList->DownloadFile(id, &folder, &name) || name.empty() || host_.Client().recordFolder.empty())
        return;
    namespace fs = std::filesystem;
    std::error_code error;
    // Both are stored with the "\" the system writes before a name.
    const fs::path root = fs::weakly_canonical(OV_NativePath(host_.Client().recordFolder), error);
    // weakly_canonical resolves links and ".." and accepts a path whose last parts do not exist,
    // so a name containing ".." is compared by where it leads.
    const fs::path file = fs::weakly_canonical(fs::path(OV_NativePath(folder)) / OV_NativePath(name), error);
    // Compares whole path components, not characters. With the root /rec, the file /rec/a/b.avi
    // uses up the root and leaves a/b.avi, so it may go; /rec2/b.avi differs at the second
    // component and is left. A path that is used up together with the root is the record folder
    // itself.
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (error || rootEnd != root.end() || fileAt == file.end())
        return;
    // The overload with an error code does not throw, and a file that was never created is no
    // error.
    fs::remove(file, error);
}

// The stop's result is not looked at: what happens to the entry depends on the mode and value of
// the request alone.
void CPlaybackAnswerHandler::OnStopAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)answer;
    if (links_.queries == nullptr)
        return;
    const records::PlayRequest asked = records::PlayRequest::Read(request);
    const int32_t id = asked.playbackId;
    // Matters for files only. A stop with value 0 leaves the file entry in the store, so the same
    // id can still be found; an entry by time goes with any stop.
    const bool ends = asked.value != 0;
    switch (asked.mode) {
        // A playback needs its window repainted and a download has none; after that both treat the
        // entry alike, hence the fall through.
        case IPlaybackWindowHost::kByFile:
            host_.Grid().Repaint(asked.window);
            [[fallthrough]];
        case IPlaybackWindowHost::kDownloadFile:
            if (ends)
                links_.queries->RemoveFilePlayback(id);
            break;
        case IPlaybackWindowHost::kByTime:
            host_.Grid().Repaint(asked.window);
            [[fallthrough]];
        case IPlaybackWindowHost::kDownloadTime:
            links_.queries->RemoveTimePlayback(id);
            break;
        default:
            break;
    }
}

// Lets progress events move the position again. The playback number is compared because the window
// may have started another playback since the seek was sent, and that one's own seek must not
// count as answered. A failed seek is treated like a successful one, or the position would stay
// still.
void CPlaybackAnswerHandler::OnSeekAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)answer;
    const records::PlaySeek asked = records::PlaySeek::Read(request);
    WND_VIDEO_INFO* r = host_.Record(asked.window);
    if (r != nullptr && r->busy == 2 && r->playNumber == asked.playbackId)
        r->seekAnswered = 1;
}

// The note's mode decides how an event is read. A playback by time lives until an event outside
// its three running ones, a playback by file also checks the file index and the window, and a
// download reports to the download list instead of a window.
void CPlaybackAnswerHandler::OnStreamEvent(const LOGIC_COMMAND& record)
{
    if (links_.queries == nullptr)
        return;
    const records::PlaybackEventNote note = records::PlaybackEventNote::Read(record);
    const int32_t event = note.event;
    const int32_t mode = note.mode;
    const int32_t id = note.playbackId;
    const int32_t fileIndex = note.fileIndex;
    // The bytes so far, in the value's low word.
    const int32_t bytes = static_cast<int32_t>(note.value);
    // The engine names a stream's failure by its number: it is said in the event's words when it
    // carries no text of its own.
    const auto failure = [&] { return note.folder.empty() ? FailureText(record) : note.folder; };
    // A negative window number stands for the window selected at this moment.
    auto windowOf = [this](int window) { return window < 0 ? host_.Grid().SelectedWindow() : window; };
    if (mode == IPlaybackWindowHost::kByTime) {
        // These three mean that the stream is still running; any other event stops a playback by
        // time.
        if (event == kEventProgress || event == kEventPositions || event == kEventTime)
            return;
        auto held = links_.queries->GetTimePlayback(id);
        if (!held)
            return;
        const int window = windowOf(playbackreq::Window(*held));
        QEL_LOG(LOG_INFO, "QelClient stopTimeplayback[%ld]", static_cast<long>(id));
        const bool stopped = starter_.StopTimePlayback(id, true);
        // A plain end leaves no text on the window, and neither does an event whose stop call
        // returned false.
        if (event != kEventEnded && stopped) {
            const std::string text = failure();
            QEL_LOG(LOG_INFO, "QelClient stopTimeplayback[%ld] error[%s]  nWndNo[%d]", static_cast<long>(id),
                    text.c_str(), window);
            host_.Grid().SetText(window, text);
        }
        return;
    }
    if (mode == IPlaybackWindowHost::kByFile) {
        auto held = links_.queries->GetFilePlayback(id);
        // A playback over several files keeps its id while the index changes. A late end event of
        // file 1 must not stop the playback when it is already at file 2.
        if (!held || held->fileIndex != fileIndex)
            return;
        const int window = playbackreq::Window(*held);
        WND_VIDEO_INFO* r = host_.Record(window);
        if (r == nullptr || r->playNumber != id)
            return;  // a playback the window no longer shows
        switch (event) {
            case kEventEnded:
                // OnStartAnswer seeks whenever overFiles and seekTime are both set, so a time left
                // here would make the next file's start jump to it.
                r->seekTime = 0;
                starter_.StopPlayback(id, false, -1);
                break;
            case kEventProgress:
                // Counts that arrive between a seek and its answer may still belong to the old
                // place, so they are skipped. The position is kept in units of 1024 bytes: 2097152
                // bytes give 2048.
                if (r->seekAnswered != 0)
                    r->playPosition = bytes / 1024;
                // Restored here, not at the start answer, because progress shows that data is
                // flowing.
                if (r->savedSpeed != kNormalSpeed)
                    seeker_.RestoreSpeed(window);
                break;
            // All three end the playback as a failure: StopPlayback gets true where a plain end
            // gives false, and the reason is written on the window after the stop.
            case 6:
            case 7:
            case 8:
                r->seekTime = 0;
                starter_.StopPlayback(id, true, -1);
                host_.Grid().SetText(windowOf(window), failure());
                break;
            default:
                break;
        }
        return;
    }
    if (mode == IPlaybackWindowHost::kDownloadFile || mode == IPlaybackWindowHost::kDownloadTime) {
        if (event == kEventProgress) {
            // Stays 0 if the entry is gone or its file index lies outside its files. A download by
            // time is measured against the size of its whole request, one by file against the
            // current file's length.
            int64_t sizeKb = 0;
            if (mode == IPlaybackWindowHost::kDownloadTime) {
                if (auto held = links_.queries->GetTimePlayback(id))
                    sizeKb = playbackreq::SizeKb(*held);
            } else if (auto held = links_.queries->GetFilePlayback(id)) {
                if (held->fileIndex >= 0 && static_cast<size_t>(held->fileIndex) < held->files.size())
                    sizeKb = held->files[static_cast<size_t>(held->fileIndex)].fileLength;
            }
            // Going back through uint32_t keeps counts above 2 GiB positive: 3000000000 bytes are
            // held in bytes as -1294967296 and become 3000000000 again here.
            links_.downloadList->SetProgress(
                id, playbackrules::DownloadPercent(static_cast<int64_t>(static_cast<uint32_t>(bytes)), sizeKb));
            return;
        }
        if (event == kEventEnded) {
            links_.downloadList->SetState(id, 3, "");
        } else {
            const std::string text = failure();
            QEL_LOG(LOG_INFO, "QelClient stopDownload[%ld] error[%s]", static_cast<long>(id), text.c_str());
            links_.downloadList->SetState(id, 4, text);
        }
        // Runs for an end and a failure alike, and after SetState, so the row already has its last
        // state and text.
        links_.downloadList->EndDownload(id);
    }
}

// Handles one answer of a record search that may consist of several queries, each of which may
// need several pages. It shows the records, then either asks for the next page under the same
// sequence or lets the search send its next query.
void CPlaybackAnswerHandler::OnRecordQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (links_.queries == nullptr)
        return;
    // A tag search's video query arrives by the same route. The marker is tested before the
    // request is read as an ordinary record query, and the answer goes to the tag search's hook.
    if (records::TagVideoQuery::Read(request).marker == records::kTagVideoMarker) {
        if (links_.tagSearchAnswer)
            links_.tagSearchAnswer(request, answer);
        return;
    }
    const records::PlayQueryRecord asked = records::PlayQueryRecord::Read(request);
    const int32_t sequence = asked.queryId;
    const int64_t mode = asked.mode;
    RECORD_QUERY query{};
    const bool haveQuery = links_.queries->GetRecordQuery(sequence, &query) == 0;
    std::string caption;
    if (haveQuery) {
        const std::string title = links_.title ? links_.title(query.id, query.wholeDevice != 0) : std::string();
        // Tells the operator which camera a box is about: id dev1_1 with the title Gate gives
        // "dev1_1_Gate" between spaces. It stays empty if the query is no longer stored.
        caption = "   " + Text(query.id, sizeof(query.id)) + "_" + title + "   ";
    }
    auto drop = [this, sequence] {
        links_.queries->RemoveRecordQuery(sequence);
        links_.queries->RemoveRecordQueryResult(sequence);
    };
    if (sequence != links_.recordSearch->PendingSequence()) {
        // A query lost with its connection after the loss's clear-up reset the search (no query
        // is pending) is still said, as the query in progress would have been.
        if (answer.result == LR_CONNECTION_LOST && links_.recordSearch->PendingSequence() == 0)
            host_.Box(caption + FailureText(answer), MB_OK);
        drop();
        return;
    }
    // Must precede the branches below, since each of them may send another query, which begins a
    // wait of its own.
    links_.recordSearch->EndWait();
    RECORD_QUERY_RESULT result;
    const bool readable = answer.result == LR_OK && links_.queries->GetRecordQueryResult(sequence, &result) == 0;
    if (!readable) {
        // An answer that is LR_OK but has no stored result passes without a box; the search goes
        // on in both cases.
        if (answer.result != LR_OK)
            host_.Box(caption + FailureText(answer), MB_OK);
        drop();
        links_.recordSearch->QueryNext();
        return;
    }
    const bool withRecords = result.entries && !result.entries->empty();
    // The pending query is the one just answered, the current one is what the time line shows. In
    // a search of several queries the others leave the time line and list as they are.
    if (sequence == links_.recordSearch->CurrentSequence()) {
        if (withRecords) {
            links_.timeLine->SetData(sequence, host_.TypeFilter(), result);
            links_.recordList->Fill(result, host_.TypeFilter());
            // Checked after Fill, because records can exist while the type filter lets none of
            // them into the list; the box then names the filter as the reason.
            if (links_.recordList->RowCount() == 0)
                host_.Box(caption + host_.Client().translate(host_.TypeFilter() != playbackrules::kFilterAll
                                                                 ? "Select type no record"
                                                                 : "No record"),
                          MB_OK);
        } else {
            // An empty result replaces whatever the time line drew for an earlier search.
            links_.timeLine->SetData(sequence, host_.TypeFilter(), RECORD_QUERY_RESULT{});
            host_.Box(caption + host_.Client().translate("No record"), MB_OK);
        }
    }
    if (!withRecords) {
        // A download by time of a span without a record is said (the search's own box is only
        // that of the query the time line shows).
        if (mode == 1)
            downloads_.AddTimeSpanDownload(sequence);
        drop();
        links_.recordSearch->QueryNext();
        return;
    }
    int64_t nextStart = 0;
    if (haveQuery && playbackrules::NeedsNextPage(result, query, &nextStart)) {
        // The sequence stays the same and only the begin time moves, so the next page's answer
        // comes back through this method. QueryNext and the download by time wait until no further
        // page is needed.
        links_.queries->SetRecordQueryBeginTime(sequence, static_cast<int32_t>(nextStart));
        links_.recordSearch->SendRecordQuery(sequence, query.visitor, static_cast<int32_t>(mode));
        return;
    }
    links_.recordSearch->QueryNext();
    if (mode == 1) {
        // Gets just the sequence, so it has to run before drop removes what that number names. In
        // other modes the query and its result stay stored.
        downloads_.AddTimeSpanDownload(sequence);
        drop();
    }
}

void CPlaybackAnswerHandler::OnTagSaveAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (links_.tags == nullptr)
        return;
    VIDEO_TAG_SAVE_REQUEST tag{};
    const int32_t key = records::KeyedRequest::Read(request).key;
    // The operation and tag id come from the stored request; without it there is nothing to
    // report.
    if (links_.tags->GetSaveVideoTag(key, &tag) != 0)
        return;
    const bool failed = answer.result != LR_OK;
    switch (tag.operation) {
        case VIDEO_TAG_ADD:
            // Set before the box, so the state is already right while the box is up: 1 for saved,
            // 2 for failed.
            host_.SetTagSaveState(failed ? 2 : 1);
            host_.Box(host_.Client().translate(failed ? "Save tag failed,Please try again."
                                                      : "Tag has been saved successfully."),
                      MB_OK);
            break;
        case VIDEO_TAG_UPDATE:
            host_.SetTagSaveState(failed ? 2 : 1);
            if (!failed && links_.tagListRefresh)
                links_.tagListRefresh();
            host_.Box(host_.Client().translate(failed ? "Update tag failed,Please try again."
                                                      : "Tag has been updated successfully."),
                      MB_OK);
            break;
        case VIDEO_TAG_DELETE:
            // Called after a failed delete too. The row is removed only on success, so a tag that
            // could not be deleted stays in the list.
            if (links_.tagSearchIdle)
                links_.tagSearchIdle();
            if (failed)
                host_.Box(host_.Client().translate("Video tag has not been deleted,Please try again."), MB_OK);
            else if (links_.tagRowRemoved)
                links_.tagRowRemoved(tag.id);
            break;
        default:
            break;
    }
    // Done for every outcome, an unknown operation included: a failed save is not kept for another
    // try.
    links_.tags->RemoveSaveVideoTag(key);
}

// Serves two kinds of query: the alarm page's search, and the one behind an alarm whose records a
// window plays. The stored queryKind separates them before the sequence is compared with the
// page's.
void CPlaybackAnswerHandler::OnAlarmQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (links_.queries == nullptr)
        return;
    const int32_t sequence = records::KeyedRequest::Read(request).key;
    ALARM_QUERY query{};
    const bool known = links_.queries->GetAlarmQuery(sequence, &query) == 0;
    if (known && query.queryKind == kAlarmRecordsInWindow) {
        // The records of an alarm a window plays stay while the window plays them.
        for (int w = 0; w < kGridWindows; ++w) {
            const WND_VIDEO_INFO* r = host_.Record(w);
            if (r != nullptr && r->alarmQuerySeq == sequence)
                return;
        }
        // No window refers to the query any more, so nobody would use its result.
        links_.queries->RemoveAlarmQueryResult(sequence);
        return;
    }
    const int32_t current = links_.alarmSequence ? links_.alarmSequence() : 0;
    // An idle page has the sequence 0, so a request with key 0 would match it; the first test
    // rules that out.
    if (sequence == 0 || sequence != current) {
        links_.queries->RemoveAlarmQueryResult(sequence);
        return;
    }
    links_.alarmSearch->StopTimeout();
    ALARM_QUERY_RESULT result;
    // A failed or empty answer adds nothing and shows no box here; the page goes on through the
    // EndWait that OnLogicAnswer calls next.
    if (answer.result == LR_OK && links_.queries->GetAlarmQueryResult(sequence, &result) == 0 && result.records &&
        !result.records->empty())
        links_.alarmSearch->AddResult(sequence, query, result);
}

void CPlaybackAnswerHandler::OnRecordsByAlarmAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (links_.queries == nullptr)
        return;
    const int32_t sequence = records::KeyedRequest::Read(request).key;
    if (sequence == 0 || sequence != links_.recordList->PendingAlarmSequence()) {
        links_.queries->RemoveRecordQueryResult(sequence);
        return;
    }
    // Ended before any box or text, so the list no longer counts as waiting when the outcome is
    // shown.
    links_.recordList->EndAlarmWait();
    // Becomes true only when records were put into the list. Every other outcome removes both the
    // query and its result at the end.
    bool keep = false;
    if (answer.result != LR_OK) {
        const std::string text = host_.Client().eventText ? host_.Client().eventText(answer)
                                                          : records::PlaybackAnswerText::Read(answer).text;
        host_.Box(text, MB_OK);
        links_.recordList->SetAlarmStatus(text);
    } else {
        RECORD_QUERY_RESULT result;
        if (links_.queries->GetRecordQueryResult(sequence, &result) == 0 && result.entries &&
            !result.entries->empty()) {
            links_.recordList->SetAlarmStatus("");
            links_.recordList->FillAlarmRecords(result);
            keep = true;
        } else {
            // An answer can be LR_OK and still report a partial failure in its value: 201 without
            // records gives "No record, but query center failed". This goes to the list's status
            // alone, while a failed answer also gets a box.
            const int32_t status = records::PlaybackAnswer::Read(answer).value;
            const char* text = status == kCenterQueryFailed   ? "No record, but query center failed"
                               : status == kDeviceQueryFailed ? "No record, but query PU failed"
                                                              : "No record";
            links_.recordList->SetAlarmStatus(host_.Client().translate(text));
        }
    }
    if (!keep) {
        links_.queries->RemoveRecordByAlarmQuery(sequence);
        links_.queries->RemoveRecordQueryResult(sequence);
    }
}

void CPlaybackAnswerHandler::OnTagQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result != LR_OK) {
        links_.tagSearch->EndWait();
        host_.Box(host_.Client().translate("Failed to search tag.") +
                      (host_.Client().eventText ? host_.Client().eventText(answer)
                                                : records::PlaybackAnswerText::Read(answer).text),
                  MB_OK);
        return;
    }
    const int32_t sequence = records::KeyedRequest::Read(request).key;
    if (links_.tags == nullptr || sequence == 0)
        return;
    if (sequence != links_.tagSearch->CurrentSequence()) {
        // An older search's answer: its result goes, the pending search goes on.
        links_.tags->RemoveVideoTagResult(sequence);
        links_.tags->RemoveQueryVideoTags(sequence);
        return;
    }
    VIDEO_TAG_RESULT result;
    const bool withTags =
        links_.tags->GetVideoTagResult(sequence, &result) == 0 && result.entries && !result.entries->empty();
    // An empty result is passed on as well, so the rows of an earlier search do not stay beside
    // the message that nothing was found.
    links_.tagSearch->Fill(withTags ? result : VIDEO_TAG_RESULT{});
    links_.tagSearch->EndWait();
    if (!withTags)
        host_.Box(host_.Client().translate("No tag record found"), MB_OK);
}
