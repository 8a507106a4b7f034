/*
 * Starts and ends what the playback grid's windows play: recorded files, a span of time, or a
 * local file. A start from recorded data fills the window's record, stores a request under a new
 * play number and only then sends the start command; a stop goes from the play number to the
 * request and from there to the window. The record's busy field steers this: 0 is idle, 2 a play
 * run by commands, 3 a local file. With busy 2, byTime and overFiles tell which request store
 * holds the play. A local file runs on the window's decode channel, and its end is posted back as
 * a message.
 */
#include "client/playback/playbackstarter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackfields.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/devicecodes.h"
#include "model/datastore/querystore.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/windowcodes.h"

using playbackrules::kGridWindows;
using playbackwnd::Text;

// Frees a window for a new play; on false the caller must not start one there. The results of the
// stops are not looked at: once the start answer is in, the window counts as free, as does a
// window whose busy is neither 2 nor 3.
bool CPlaybackStarter::ClosePlaybackFirst(int window)
{
    WND_VIDEO_INFO* r = host_.Record(window);
    if (r == nullptr)
        return false;
    switch (r->busy) {
        case 2:
            if (r->playStarted == 0)
                return false;  // still waiting for its start answer
            // A play over files has byTime set too, but its request lies in the file store, so
            // only byTime without overFiles goes to StopTimePlayback. The other stop gets final
            // true and next -1, which ends the play instead of moving on to its next file.
            if (r->byTime != 0 && r->overFiles == 0)
                StopTimePlayback(r->playNumber, true);
            else
                StopPlayback(r->playNumber, true, -1);
            return true;
        case 3:
            CloseLocalFile(window, true);
            return true;
        default:
            return true;
    }
}

// Points the window's decode channel at the grid's render handle and takes the background away so
// that the picture can show. The stop methods bring the background back.
void CPlaybackStarter::BindChannel(int window)
{
    if (CDecodeChannel* channel = host_.ChannelOf(window))
        channel->SetWindow(static_cast<uint32_t>(host_.Grid().RenderHandle(window)));
    host_.Grid().ShowBackground(window, false);
}

// The starts pass withWindow false, so their request carries window 0 whatever the window is; the
// stops sent through here pass true and name it.
void CPlaybackStarter::SendPlay(int32_t code, int32_t playbackId, int32_t mode, int64_t seekFollows, int window,
                                bool withWindow)
{
    LOGIC_COMMAND cmd{};
    cmd.id = code;
    cmd.kind = LK_REQUEST;
    records::PlayRequest{
        .playbackId = playbackId, .mode = mode, .value = seekFollows, .window = withWindow ? window : 0}
        .Write(cmd);
    host_.SendCommand(cmd);
}

void CPlaybackStarter::SendSeek(int32_t playbackId, int64_t target, int64_t end, int window)
{
    LOGIC_COMMAND cmd{};
    cmd.id = LOT_Play_Seek;
    cmd.kind = LK_REQUEST;
    records::PlaySeek{.playbackId = playbackId, .mode = 1, .target = target, .end = end, .window = window}.Write(cmd);
    host_.SendCommand(cmd);
}

// Without a playbackRight callback the answer is no: a starter that was not given one refuses the
// plays that ask here.
bool CPlaybackStarter::HasPlaybackRight(const std::string& id, bool isDevice)
{
    return links_.playbackRight && links_.playbackRight(id, isDevice);
}

// Drops the alarm query and its result that a play was started from. A sequence of 0 means the
// play has none. It has to run before the record's Reset, while the sequence can still be read
// from the record.
void CPlaybackStarter::RemoveAlarmQueryOf(WND_VIDEO_INFO* record)
{
    if (record == nullptr || record->alarmQuerySeq == 0 || links_.queries == nullptr)
        return;
    links_.queries->RemoveAlarmQuery(record->alarmQuerySeq);
    links_.queries->RemoveRecordQueryResult(record->alarmQuerySeq);
}

// Ends the plays of one camera or one whole device. Unlike ClosePlaybackFirst it does not look at
// playStarted, so a play still waiting for its start answer is stopped as well. Local files (busy
// 3) belong to no device and are passed over.
void CPlaybackStarter::StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText)
{
    if (links_.queries == nullptr)
        return;
    for (int w = 0; w < kGridWindows; ++w) {
        WND_VIDEO_INFO* r = host_.Record(w);
        if (r == nullptr || r->busy == 0 || r->busy == 3)
            continue;
        bool stopped = false;
        // The same choice of store as in the stops: with byTime 1 and overFiles 1 the request is a
        // file request. The id alone is not enough for a match; wholeDevice must agree too, so a
        // camera's play is not stopped for a device that has the same id.
        if (r->byTime == 0 || r->overFiles != 0) {
            auto file = links_.queries->GetFilePlayback(r->playNumber);
            if (file && (file->wholeDevice != 0) == isDevice && Text(file->id, sizeof(file->id)) == id)
                stopped = StopPlayback(r->playNumber, true, -1);
        } else {
            auto time = links_.queries->GetTimePlayback(r->playNumber);
            if (time && (time->wholeDevice != 0) == isDevice && Text(time->id, sizeof(time->id)) == id)
                stopped = StopTimePlayback(r->playNumber, true);
        }
        if (stopped && showText)
            host_.ShowWindowTextTr(w, "Device was offline");
    }
}

// Plays a list of files in the window that lies offset places from the selected one. With source 2
// the camera is found through the alarm query and the first file's device; with another source it
// comes from the record search's current query. Nothing of the window is touched until the camera
// is known and the window is valid.
bool CPlaybackStarter::StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset)
{
    if (links_.queries == nullptr || request.files.empty())
        return false;
    std::string cameraId;
    int32_t isDevice = 0;
    int32_t visitor = 0;
    int32_t recordSource = 0;
    if (source == 2) {
        const int32_t sequence = links_.alarmSequence ? links_.alarmSequence() : 0;
        ALARM_QUERY alarm{};
        if (sequence == 0 || links_.queries->GetAlarmQuery(sequence, &alarm) != 0)
            return false;
        const RECORD_FILE_ENTRY& first = request.files.front();
        auto device = std::make_unique<DEVICE_INFO>();
        const std::string deviceId = Text(first.deviceId, sizeof(first.deviceId));
        if (!links_.deviceInfo || !links_.deviceInfo(deviceId, device.get())) {
            if (host_.Client().main != nullptr)
                host_.Client().main->ShowNotice(host_.Client().translate("device is not exist!"));
            return false;
        }
        // A device of this type is its own camera, so its id is used and marked as a device id.
        // For the others the file's channel number picks the id from the device's table; being
        // unsigned, it needs only the upper bound, and a number past the table gives an empty id.
        if (device->deviceType == DEVICE_TYPE_IPC) {
            cameraId = deviceId;
            isDevice = 1;
        } else {
            const uint32_t n = first.channelNo;
            cameraId = n < static_cast<uint32_t>(kDeviceTableSlots)
                           ? Text(device->channelIds[n], sizeof(device->channelIds[n]))
                           : std::string();
        }
    } else {
        RECORD_QUERY query{};
        if (links_.queries->GetRecordQuery(links_.recordSearch->CurrentSequence(), &query) != 0)
            return false;
        cameraId = Text(query.id, sizeof(query.id));
        isDevice = query.wholeDevice;
        visitor = query.visitor;
        recordSource = query.source - 1;
    }
    const int window = playbackrules::WindowForOffset(host_.Grid().SelectedWindow(), offset);
    WND_VIDEO_INFO* r = host_.Record(window);
    if (window < 0 || window >= kGridWindows || r == nullptr) {
        host_.Box(host_.Client().translate("Please select a window!"), MB_OK);
        return false;
    }
    if (!ClosePlaybackFirst(window))
        return false;
    // Asked only after ClosePlaybackFirst, so a refusal finds the earlier play already ended; the
    // window goes back to its background and shows the reason.
    if (!HasPlaybackRight(cameraId, isDevice != 0)) {
        host_.Grid().ShowBackground(window, true);
        host_.Grid().Repaint(window);
        host_.ShowWindowTextTr(window, "you have no right to playback");
        return false;
    }
    // An index outside the list falls back to the first file: 5 in a list of 3 becomes 0, and so
    // does -1.
    const size_t index =
        request.fileIndex >= 0 && static_cast<size_t>(request.fileIndex) < request.files.size() ? request.fileIndex : 0;
    const int32_t id = host_.NextNumber();
    r->recordSource = recordSource;
    r->cameraId = cameraId;
    r->isDeviceId = isDevice;
    r->audioOn = 1;
    r->busy = 2;
    r->playState = 1;
    r->playNumber = id;
    r->playSpeed = kNormalSpeed;
    r->playLength = request.files[index].fileLength;
    r->playPosition = 0;
    // With busy 2, a playStarted of 0 makes ClosePlaybackFirst refuse the window, so a second
    // start cannot overtake the first one.
    r->playStarted = 0;
    r->alarmQuerySeq = source == 2 ? (links_.alarmSequence ? links_.alarmSequence() : 0) : 0;
    BindChannel(window);
    host_.SetSliderShown(true);
    links_.slider->UpdateForWindow(window, r);
    // The caller's request is const, so a copy takes the play number, the checked index, the
    // window and the camera's id. StopPlayback later reads the window and index from this copy,
    // and StopPlaybacksOfId compares its id and wholeDevice.
    PLAYBACK_FILE_REQUEST stored = request;
    stored.playbackId = id;
    stored.fileIndex = static_cast<int32_t>(index);
    OV_CopyStringN(stored.id, sizeof(stored.id), cameraId.c_str(), sizeof(stored.id) - 1);
    stored.wholeDevice = isDevice;
    playbackreq::SetWindow(stored, window);
    playbackreq::SetDirect(stored, visitor);
    // Stored before the start is sent, so that whatever follows the command finds the request
    // under its number.
    links_.queries->SetFilePlayback(id, stored);
    SendPlay(LOT_Play_Start, id, IPlaybackWindowHost::kByFile, 0, window, false);
    return true;
}

// Plays the chosen part of the day for the record search's queries. One query plays in the
// selected window; several play side by side, row 0 in window 0, row 1 in window 1 and so on, as
// far as the grid has windows, and are marked synchronous. True does not mean that something
// plays: no queries, or windows passed over, give true as well.
bool CPlaybackStarter::StartMultiPlay()
{
    host_.CancelPendingSeek();
    // The whole day unless the time line has other times: 86399 is 24 * 3600 - 1, the second
    // 23:59:59.
    int startSecond = 0;
    int endSecond = 86399;
    links_.timeLine->ChosenTimes(&startSecond, &endSecond);
    links_.timeLine->ShowStart(startSecond);
    const int count = links_.recordSearch->QueryCount();
    if (count <= 0 || links_.queries == nullptr)
        return true;
    std::vector<std::pair<int, int32_t>> plays;  // (window, sequence)
    if (count == 1) {
        const int window = host_.Grid().SelectedWindow();
        if (window < 0 || window >= kGridWindows) {
            host_.Box(host_.Client().translate("Please select a window!"), MB_OK);
            return false;
        }
        plays.emplace_back(window, links_.recordSearch->CurrentSequence());
    } else {
        for (int row = 0; row < std::min(count, kGridWindows); ++row)
            plays.emplace_back(row, links_.recordSearch->QuerySequence(row));
    }
    const bool synchronous = count > 1;
    for (const auto& [window, sequence] : plays) {
        RECORD_QUERY_RESULT result;
        // A query without entries still clears its window, so that an earlier play does not run on
        // under the new search.
        if (links_.queries->GetRecordQueryResult(sequence, &result) != 0 || !result.entries ||
            result.entries->empty()) {
            CloseWindowPlayback(window);
            host_.ShowWindowTextTr(window, "No Record");
            continue;
        }
        RECORD_QUERY query{};
        if (links_.queries->GetRecordQuery(sequence, &query) != 0)
            continue;
        // Both times are put on the day of the query's beginTime. Seconds 36000 and 39600 give
        // 10:00 to 11:00 of that day. The seconds are the same for each window, so an empty span
        // ends the whole call and not just this window.
        const int64_t start = playbackrules::TimeOnDayOf(query.beginTime, startSecond);
        const int64_t end = playbackrules::TimeOnDayOf(query.beginTime, endSecond);
        if (start >= end)
            return false;
        WND_VIDEO_INFO* r = host_.Record(window);
        if (r == nullptr)
            continue;
        PlaybackTimeLine& line = timeLines_[static_cast<size_t>(window)];
        line.entries = *result.entries;
        line.total = result.total;
        line.startTime = start;
        line.endTime = end;
        r->recordSource = links_.recordSearch->SourceChoice();
        // A window that still waits for a start answer is left out, and the loop goes on with the
        // next one.
        if (!ClosePlaybackFirst(window))
            continue;
        const std::string cameraId = Text(query.id, sizeof(query.id));
        if (!HasPlaybackRight(cameraId, query.wholeDevice != 0))
            continue;
        r->recordQuerySeq = sequence;
        r->cameraId = cameraId;
        r->isDeviceId = query.wholeDevice;
        if (!StartWindowPlayback(window, query, *result.entries, start, end, synchronous,
                                 links_.recordSearch->SourceChoice() + 1))
            host_.ShowWindowTextTr(window, "No Record");
    }
    return true;
}

// Gives the record only if the window still plays this number, so a late stop of an earlier play
// cannot end the one that followed it. A local recording in the window is stopped before that
// comparison.
WND_VIDEO_INFO* CPlaybackStarter::RecordToStop(int window, int32_t playbackId)
{
    WND_VIDEO_INFO* r = host_.Record(window);
    if (r == nullptr)
        return nullptr;
    if (r->localRecord != 0)
        links_.controlBar->StopLocalRecord(window);
    return r->playNumber == playbackId ? r : nullptr;
}

// Stops the current file and then either ends the play or goes on to another file under the same
// play number. A next of 0 or more always switches, even with final true; a next of -1 ends the
// play if final is set or the last file is reached, and otherwise takes the following file.
bool CPlaybackStarter::StopPlayback(int32_t playbackId, bool final, int next)
{
    if (links_.queries == nullptr)
        return false;
    auto request = links_.queries->GetFilePlayback(playbackId);
    if (!request)
        return false;
    const int window = playbackreq::Window(*request);
    WND_VIDEO_INFO* r = RecordToStop(window, playbackId);
    if (r == nullptr)
        return false;
    const int last = static_cast<int>(request->files.size()) - 1;
    // With 3 files last is 2: at fileIndex 2 with next -1 the play ends, while at fileIndex 0 it
    // goes on to file 1.
    const bool ends = next == -1 && (final || request->fileIndex >= last);
    LOGIC_COMMAND stop{};
    stop.id = LOT_Play_Stop;
    stop.kind = LK_REQUEST;
    records::PlayRequest{
        .playbackId = playbackId, .mode = IPlaybackWindowHost::kByFile, .value = ends ? 1 : 0, .window = window}
        .Write(stop);
    // The stop goes out before a next start, since both carry the same play number; its value
    // tells whether the play ends (1) or another file follows (0).
    host_.SendCommand(stop);
    if (!ends) {
        // A next beyond the list is held to its end: 7 with 3 files gives 2.
        const int index = std::clamp(next == -1 ? request->fileIndex + 1 : next, 0, std::max(last, 0));
        // The number stays, so only the stored index has to move; the next call counts on from it.
        // The local request is a copy from before this update, which is why the length below is
        // read with index and not with its fileIndex.
        links_.queries->UpdateFilePlayback(playbackId, [index](PLAYBACK_FILE_REQUEST& f) { f.fileIndex = index; });
        // The next file opens playing at normal speed (a paused or stepped window plays again);
        // its first progress restores the saved speed.
        r->savedSpeed = r->playSpeed;
        r->playSpeed = kNormalSpeed;
        r->playState = 1;
        r->playLength = request->files[static_cast<size_t>(index)].fileLength;
        r->playPosition = 0;
        r->playStarted = 0;
        // A play that began with a seek time tells each further start that a seek follows; a plain
        // file list sends 0.
        SendPlay(LOT_Play_Start, playbackId, IPlaybackWindowHost::kByFile, r->seekTime != 0 ? 1 : 0, window, false);
        fileSwitchPending_ = 1;
        return true;
    }
    host_.Grid().ShowBackground(window, true);
    host_.Grid().Repaint(window);
    // stopAllSound is not tied to one window, so it is called only if the ended window is the
    // selected one with its sound on, and not while a talk is running. It must be tested before
    // Reset, which clears the record.
    if (r->audioOn != 0 && window == host_.Grid().SelectedWindow() &&
        !(host_.Client().talkRunning && host_.Client().talkRunning()) && host_.Client().stopAllSound)
        host_.Client().stopAllSound();
    r->Reset();
    host_.UpdatePanels();
    return true;
}

// Ends a play by time. With refresh false the grid is left as it is, without background or
// repaint, but the record is reset and the panels updated in either case.
bool CPlaybackStarter::StopTimePlayback(int32_t playbackId, bool refresh)
{
    if (links_.queries == nullptr)
        return false;
    auto request = links_.queries->GetTimePlayback(playbackId);
    if (!request)
        return false;
    const int window = playbackreq::Window(*request);
    WND_VIDEO_INFO* r = RecordToStop(window, playbackId);
    if (r == nullptr)
        return false;
    SendPlay(LOT_Play_Stop, playbackId, IPlaybackWindowHost::kByTime, 0, window, true);
    if (refresh) {
        host_.Grid().ShowBackground(window, true);
        host_.Grid().Repaint(window);
    }
    RemoveAlarmQueryOf(r);
    r->Reset();
    host_.UpdatePanels();
    return true;
}

// Ends the plays that StartMultiPlay marked synchronous, over files or by time, and clears the
// text of the other windows. The panels are updated once after the loop instead of once per
// window.
bool CPlaybackStarter::StopSynchronousPlaybacks()
{
    for (int w = 0; w < kGridWindows; ++w) {
        WND_VIDEO_INFO* r = host_.Record(w);
        if (r == nullptr)
            continue;
        if (r->byTime == 0 || r->synchronous == 0) {
            host_.Grid().SetText(w, "");
            continue;
        }
        if (links_.queries == nullptr)
            continue;
        const bool overFiles = r->overFiles != 0;
        const bool held = overFiles ? links_.queries->GetFilePlayback(r->playNumber) != nullptr
                                    : links_.queries->GetTimePlayback(r->playNumber) != nullptr;
        // A record whose request is no longer in its store is left alone: no stop is sent and the
        // record is not reset.
        if (!held)
            continue;
        SendPlay(LOT_Play_Stop, r->playNumber, overFiles ? IPlaybackWindowHost::kByFile : IPlaybackWindowHost::kByTime,
                 0, w, true);
        host_.Grid().ShowBackground(w, true);
        RemoveAlarmQueryOf(r);
        r->Reset();
    }
    host_.UpdatePanels();
    return true;
}

// Empties a window whatever its state. Unlike ClosePlaybackFirst it also stops a play that still
// waits for its start answer, and it clears the text of an idle window.
void CPlaybackStarter::CloseWindowPlayback(int window)
{
    WND_VIDEO_INFO* r = host_.Record(window);
    if (r == nullptr)
        return;
    switch (r->busy) {
        case 0:
            host_.Grid().SetText(window, "");
            host_.Grid().Repaint(window);
            break;
        case 2:
            if (r->byTime != 0 && r->overFiles == 0)
                StopTimePlayback(r->playNumber, true);
            else
                StopPlayback(r->playNumber, true, -1);
            break;
        case 3:
            CloseLocalFile(window, true);
            break;
        default:
            break;
    }
}

// Plays one query's records in the given window from start to the end of that day. It is not
// synchronous, and false means that nothing was started.
bool CPlaybackStarter::StartTagVideo(int window, int32_t sequence, int64_t start, int source)
{
    if (links_.queries == nullptr || window < 0 || window >= kGridWindows)
        return false;
    host_.CancelPendingSeek();
    RECORD_QUERY_RESULT result;
    if (links_.queries->GetRecordQueryResult(sequence, &result) != 0 || !result.entries || result.entries->empty()) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay No Record[%ld]", static_cast<long>(sequence));
        CloseWindowPlayback(window);
        host_.ShowWindowTextTr(window, "No Record");
        return false;
    }
    RECORD_QUERY query{};
    if (links_.queries->GetRecordQuery(sequence, &query) != 0) {
        QEL_LOG(LOG_FINE, "Qel GetQueryRecord < 0");
        return false;
    }
    // The time line must have this query's data before StartWindowPlayback, which snaps the start
    // to the line's segments. The filter is reset for the same reason: a play over files is picked
    // with it.
    links_.timeLine->SetData(sequence, playbackrules::kFilterAll, result);
    host_.ResetTypeFilter();
    // The end is 23:59:59 of the day of start, and the time line gets the seconds since midnight:
    // a start at 10:30:00 gives 37800. A start at the day's last second leaves no span and is
    // refused below.
    const int64_t end = playbackrules::TimeOnDayOf(start, 86399);
    const int64_t dayStart = playbackrules::TimeOnDayOf(start, 0);
    links_.timeLine->ShowStart(static_cast<int>(start - dayStart));
    host_.SetSliderShown(false);
    if (host_.Window().GetSafeHwnd() != 0)
        host_.Window().Invalidate();
    if (start >= end)
        return false;
    WND_VIDEO_INFO* r = host_.Record(window);
    if (r == nullptr)
        return false;
    PlaybackTimeLine& line = timeLines_[static_cast<size_t>(window)];
    line.entries = *result.entries;
    line.total = result.total;
    line.startTime = start;
    line.endTime = end;
    r->recordSource = source;
    // ClosePlaybackFirst would refuse this state too; the test here lets the log name the window.
    if (r->busy == 2 && r->playStarted == 0) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay not return wnd[%d]", window);
        return false;
    }
    if (r->busy == 2)
        QEL_LOG(LOG_INFO, "QelClient startMultiplay stopPlayback[%ld]", static_cast<long>(r->playNumber));
    if (!ClosePlaybackFirst(window))
        return false;
    const std::string cameraId = Text(query.id, sizeof(query.id));
    r->recordQuerySeq = sequence;
    r->cameraId = cameraId;
    r->isDeviceId = query.wholeDevice;
    // A visitor query always plays with time source 2; otherwise the zero-based source is moved up
    // by one, so 0 becomes 1.
    if (!StartWindowPlayback(window, query, *result.entries, start, end, false, query.visitor != 0 ? 2 : source + 1)) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay No Record[%ld]", static_cast<long>(sequence));
        host_.ShowWindowTextTr(window, "No Record");
        return false;
    }
    return true;
}

// Starts a play in a window the caller has already freed. It goes over the files or by time,
// depending on the query's source. False comes before the window's play state is changed, so the
// caller only has to show its text.
bool CPlaybackStarter::StartWindowPlayback(int window, const RECORD_QUERY& query,
                                           const std::vector<RECORD_FILE_ENTRY>& entries, int64_t start, int64_t end,
                                           bool synchronous, int timeSource)
{
    WND_VIDEO_INFO* r = host_.Record(window);
    if (r == nullptr)
        return false;
    const std::string cameraId = Text(query.id, sizeof(query.id));
    CDecodeChannel* channel = host_.ChannelOf(window);
    // Only the low byte of source decides, so 0x103 counts as 3 as well. A visitor query goes by
    // time even with source 3. The timeSource argument is used only by the play by time.
    if ((query.source & 0xFF) == 3 && query.visitor == 0) {
        // Platform records play over their files, the types tried in their order.
        PLAYBACK_FILE_REQUEST files;
        files.files = playbackrules::OverFilesList(entries, start, end, host_.TypeFilter());
        if (files.files.empty())
            return false;
        const int32_t id = host_.NextNumber();
        files.playbackId = id;
        files.fileIndex = 0;
        OV_CopyStringN(files.id, sizeof(files.id), cameraId.c_str(), sizeof(files.id) - 1);
        files.wholeDevice = query.wholeDevice;
        playbackreq::SetWindow(files, window);
        playbackreq::SetDirect(files, 0);
        // The first file may begin before the wanted time, so the start time is kept as a seek
        // time and the start command says that a seek follows. StopPlayback tests the same field
        // for the later files.
        r->seekTime = start;
        r->synchronous = synchronous ? 1 : 0;
        r->fileRecordType = playbackrules::RecordTypeOfFilter(host_.TypeFilter());
        // Both flags are set: the play has a start and end time as one by time does, but its
        // request is a file request. The stops and StopPlaybacksOfId rely on this pair to look in
        // the right store.
        r->byTime = 1;
        r->overFiles = 1;
        r->audioOn = 1;
        r->startTime = start;
        r->endTime = end;
        r->busy = 2;
        r->playState = 1;
        r->playNumber = id;
        r->playSpeed = kNormalSpeed;
        r->playLength = files.files.front().fileLength;
        r->playPosition = 0;
        r->playStarted = 0;
        if (channel != nullptr)
            channel->SetUserData(0);
        BindChannel(window);
        links_.queries->SetFilePlayback(id, files);
        SendPlay(LOT_Play_Start, id, IPlaybackWindowHost::kByFile, 1, window, false);
        return true;
    }
    const int32_t id = host_.NextNumber();
    r->synchronous = synchronous ? 1 : 0;
    r->byTime = 1;
    r->overFiles = 0;
    r->audioOn = 1;
    r->startTime = start;
    r->endTime = end;
    r->busy = 2;
    r->playState = 1;
    r->playNumber = id;
    r->playSpeed = kNormalSpeed;
    r->playStarted = 0;
    if (channel != nullptr) {
        // Start is fitted to the time line's segments first. The cast through uint32_t keeps the
        // low 32 bits without a sign, so 2147483648 stays positive when it is widened again.
        const int64_t snapped = playbackrules::SnapToSegment(links_.timeLine->Segments(), start);
        channel->SetUserData(static_cast<int64_t>(static_cast<uint32_t>(snapped)));
    }
    BindChannel(window);
    PLAYBACK_TIME_REQUEST time;
    time.playbackId = id;
    time.source = timeSource;
    time.beginTime = start;
    time.endTime = end;
    playbackreq::SetDirect(time, query.visitor);
    OV_CopyStringN(time.id, sizeof(time.id), cameraId.c_str(), sizeof(time.id) - 1);
    time.channel = query.channel;
    time.wholeDevice = query.wholeDevice;
    playbackreq::SetWindow(time, window);
    // As with the files, the request is in its store before the command goes out.
    links_.queries->SetTimePlayback(id, time);
    SendPlay(LOT_Play_Start, id, IPlaybackWindowHost::kByTime, 0, window, false);
    return true;
}

// Plays a file from disk in the window, with 1 for success and 0 for failure. The record changes
// only after both the opening and the play have succeeded, so a failed file does not mark the
// window busy.
int CPlaybackStarter::OpenLocalFile(int window, const std::string& path)
{
    const int player = playbackrules::LocalFilePlayer(path);
    if (player == 0) {
        host_.Box(host_.Client().translate("This file is not supported!"), MB_OK);
        return 0;
    }
    WND_VIDEO_INFO* r = host_.Record(window);
    CDecodeChannel* channel = host_.ChannelOf(window);
    if (r == nullptr || channel == nullptr)
        return 0;
    channel->SetWindow(static_cast<uint32_t>(host_.Grid().RenderHandle(window)));
    if (channel->OpenFile(window, player, path.c_str()) == 0 || channel->Play(window) == 0)
        return 0;
    // The end comes on the player's decoding thread: it is posted to the window (resolved by its
    // handle on arrival), which closes the file on the UI thread. The opening's number lets a late
    // end of an earlier file pass.
    const uint32_t opening = ++localOpenings_[static_cast<size_t>(window % kGridWindows)] & kOpeningMask;
    channel->SetFileEndCallback(window, &CPlaybackStarter::PostFileEnd,
                                FileEndUser(host_.Window().GetSafeHwnd(), window % kGridWindows, opening));
    host_.Grid().ShowBackground(window, false);
    r->audioOn = 1;
    r->busy = 3;
    host_.UpdatePanels();
    host_.SetSliderShown(true);
    return 1;
}

// Packs window, opening and handle into the callback's pointer value, so there is no object to own
// or free. Bits 0 to 7 hold the window, bits 8 to 31 the opening and the upper 32 the handle:
// handle 5, opening 2 and window 3 give 0x500000203. This needs 64-bit pointers and a kOpeningMask
// of at most 24 bits, or the opening would run into the handle.
void* CPlaybackStarter::FileEndUser(HWND hwnd, int window, uint32_t opening)
{
    const uint64_t value = (static_cast<uint64_t>(hwnd) << 32) | (static_cast<uint64_t>(opening) << 8) |
                           static_cast<uint64_t>(window & 0xFF);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

// Runs on the decoding thread, so it unpacks the value and posts, and touches neither the starter
// nor the records. The mask on the opening also cuts off the handle's bits, which the shift by 8
// leaves above it.
void CPlaybackStarter::PostFileEnd(long, void* user)
{
    const uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user));
    const auto hwnd = static_cast<HWND>(value >> 32);
    if (hwnd != 0)
        ::PostMessage(hwnd, WM_PLAYBACK_FILE_END, static_cast<WPARAM>(value & 0xFF),
                      static_cast<LPARAM>((value >> 8) & kOpeningMask));
}

// Takes the posted end on the UI thread. It counts only if the window still plays a local file and
// the opening is the latest one: if opening 4 ends but 5 has been opened since, the message is
// dropped and file 5 plays on.
void CPlaybackStarter::OnFileEnd(int window, uint32_t opening)
{
    WND_VIDEO_INFO* r = host_.Record(window);
    if (r == nullptr || window < 0 || window >= kGridWindows || r->busy != 3 ||
        (localOpenings_[static_cast<size_t>(window)] & kOpeningMask) != opening)
        return;
    CloseLocalFile(window, false);
}

// Closes the window's local file. True means only that the record list has started another row; a
// plain stop returns false even though the file was closed.
bool CPlaybackStarter::CloseLocalFile(int window, bool stopOnly)
{
    CDecodeChannel* channel = host_.ChannelOf(window);
    if (channel == nullptr)
        return false;
    channel->Stop(window);
    channel->CloseFile(window);
    host_.Grid().ShowBackground(window, true);
    host_.Grid().Repaint(window);
    if (WND_VIDEO_INFO* r = host_.Record(window))
        r->Reset();
    host_.UpdatePanels();
    if (stopOnly)
        return false;
    // The file ended: the record list plays its next row.
    const int rows = links_.recordList->RowCount();
    // The codes -2 and -3 lead to another try, and another nonzero code gives up at once. The row
    // count limits the tries, so a list in which no row can play does not loop forever, and an
    // empty list is not asked at all.
    for (int i = 0; i < rows; ++i) {
        const int result = links_.recordList->PlayCurrentRow();
        if (result == 0) {
            host_.UpdatePanels();
            return true;
        }
        if (result != -2 && result != -3)
            break;
    }
    return false;
}
