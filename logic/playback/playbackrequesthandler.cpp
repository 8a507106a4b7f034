/*
 * Carries out playback requests: record and tag queries, starts, stops and seeks. Each request is
 * read from its message into a typed record, checked against the data store, and then sent to the
 * CMS or an RTSP connection, or run directly on a logged-in device. A start leaves a task with its
 * stream in the shared table, and stop and seek find the session through that stream, so they work
 * only after a start. Requests passed on keep their message for the later reply, while work done
 * directly on a device is answered at once. Refusals are returned as result codes.
 */
#include "logic/playback/playbackrequesthandler.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/core/responseobject.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackdownloadsetup.h"
#include "logic/playback/playbackmode.h"
#include "logic/playback/playbackprocessorcontext.h"
#include "logic/playback/playbackprocessorshared.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbackresults.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rightcodes.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops2/mediasessionmessages.h"

using namespace playbackproc;

// A return of 0 says that the message was taken, not that the work is finished: for anything
// passed on, the outcome comes with the reply.
int32_t CPlaybackRequestHandler::Handle(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Play_QueryRecord:
        case LOT_Play_QueryRecordAlias:
            return HandleQueryRecord(msg);
        case LOT_Play_Start:
        case LOT_Play_StartAlias:
            return Start(msg);
        case LOT_Play_Stop:
        case LOT_Play_StopAlias:
            return Stop(msg);
        case LOT_Play_Seek:
        case LOT_Play_SeekAlias:
            return Seek(msg);
        case LOT_Play_SaveTag:
        case LOT_Play_QueryTags: {
            LOGIC_MESSAGE m =
                NewMessage(msg.id == LOT_Play_SaveTag ? LOT_Cms_SaveTag : LOT_Cms_QueryTag, LK_REQUEST, LM_CMS);
            // The key is read once and written into the outgoing record together with the id of
            // the kept message. Both must be in the record before Write fills the message that is
            // sent.
            const int32_t key = records::KeyedRequest::Read(msg).key;
            records::KeyedRequest{.key = key, .origin = ctx_.processor.PushOriginalMsg(msg)}.Write(m);
            if (msg.id == LOT_Play_QueryTags) {
                QEL_LOG(LOG_FINE, "CPlaybackProcessor::HandleQueryTags-> PushOriginalMsg(%d)", key);
            }
            ctx_.processor.SendRequest(nullptr, m);
            return 0;
        }
        default:
            return LR_NOT_HANDLED;
    }
}

// Looks up the stored query by its id and either forwards it or runs it against the device. The
// device branch blocks until the device answers or kQueryTimeLimitMs runs out, so the calling
// thread is held for that long.
int32_t CPlaybackRequestHandler::HandleQueryRecord(const LOGIC_MESSAGE& msg)
{
    const records::PlayQueryRecord asked = records::PlayQueryRecord::Read(msg);
    if (asked.fromDevice == 0) {
        LOGIC_MESSAGE m = NewMessage(LOT_Cms_QueryRecord, LK_REQUEST, LM_CMS);
        records::KeyedRequest{.key = asked.queryId, .origin = ctx_.processor.PushOriginalMsg(msg)}.Write(m);
        ctx_.processor.SendRequest(nullptr, m);
        return 0;
    }
    RECORD_QUERY query{};
    if (ctx_.Store()->GetRecordQuery(asked.queryId, &query) != 0) {
        return LR_BAD_PARAM;
    }
    // Ends the id inside its own array before it is copied or used as a lookup key.
    query.id[sizeof(query.id) - 1] = '\0';
    char deviceId[32] = {};
    int32_t channel = 0;
    // Gives the device and channel to ask: a whole-device id is used as it stands with channel 0,
    // and a channel id is resolved through its channel record.
    if (query.wholeDevice != 0) {
        OV_CopyString(deviceId, query.id);
    } else {
        CHANNEL_INFO info{};
        if (ctx_.Store()->GetChannelInfo(query.id, &info) != 0) {
            return PBR_UNKNOWN_ID;
        }
        OV_CopyString(deviceId, info.deviceId);
        channel = info.number;
    }
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    CDeviceVisitor* visitor = manager->FindVisitor(deviceId, CDeviceVisitorManager::kPlaybackFlag);
    // No login is open for playback, so one is made here. Either lookup failing counts as an
    // unknown id, and a refused login is reported separately.
    if (visitor == nullptr) {
        auto device = std::make_unique<DEVICE_INFO>();
        CDataCenter::DeviceLogin login;
        // The login is copied under the index lock (a rebuild frees the node), used after it.
        if (ctx_.Store()->GetDeviceInfo(deviceId, device.get()) != 0 ||
            ctx_.Store()->GetDeviceLogin(deviceId, &login) != 0) {
            return PBR_UNKNOWN_ID;
        }
        int32_t error = 0;
        visitor =
            manager->LoginVisitor(device->manufacturer, deviceId, login.ip.c_str(), login.port, login.user.c_str(),
                                  login.password.c_str(), CDeviceVisitorManager::kPlaybackFlag, &error);
        if (visitor == nullptr) {
            return PBR_LOGIN_FAILED;
        }
    }
    std::vector<RECORD_ENTRY> entries(playbacklimits::kRecordCapacity);
    int32_t count = 0;
    char card[33] = {};
    // The zeroed array supplies the terminator for a card text that fills up to 32 bytes.
    std::memcpy(card, query.cardInfo, sizeof(query.cardInfo));
    // The type is masked to its low byte, so 0x0203 reaches the device as 0x03. Capacity and
    // buffer size are the same constant and must stay so, or the device code could write past the
    // vector.
    const int32_t r =
        visitor->QueryRecord(channel, query.type & 0xFF, query.beginTime, query.endTime, card, entries.data(),
                             playbacklimits::kRecordCapacity, &count, playbacklimits::kQueryTimeLimitMs);
    if (r != 0) {
        return r == DV_TIMEOUT ? PBR_QUERY_TIMED_OUT : PBR_QUERY_FAILED;
    }
    // Keeps the count between 0 and the capacity: -5 becomes 0, and a larger number than was asked
    // for becomes the capacity. Only then is it fit for the cast and the resize.
    if (count < 0 || count > playbacklimits::kRecordCapacity) {
        count = count < 0 ? 0 : playbacklimits::kRecordCapacity;
    }
    entries.resize(static_cast<size_t>(count));
    RECORD_QUERY_RESULT result;
    result.total = count;
    result.added = count;
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    result.beginTime = query.beginTime;
    result.endTime = query.endTime;
    // Store first, then answer: the posted message holds no entries, only LR_OK.
    ctx_.Store()->SetRecordQueryResult(asked.queryId, result);
    ctx_.Post(CProcessorBase::BuildResponse(msg, LR_OK));
    return 0;
}

// Checks the request, the file index, the id and the right, in that order, before anything is
// opened or sent. Only then does it branch into the direct or the routed start, and it enters the
// task once that step is through.
int32_t CPlaybackRequestHandler::Start(const LOGIC_MESSAGE& msg)
{
    const records::PlayRequest start = records::PlayRequest::Read(msg);
    const int32_t playbackId = start.playbackId;
    const int32_t mode = start.mode;
    // The stored request is read here once; every later step of this start works from this copy.
    playbackreq::Stored request;
    // Just one of the two pointers is looked up, chosen by the mode. Found() therefore has to pass
    // before the code below may take time as set whenever file is null.
    if (IsFileMode(mode)) {
        request.file = ctx_.Store()->GetFilePlayback(playbackId);
    } else {
        request.time = ctx_.Store()->GetTimePlayback(playbackId);
    }
    if (!request.Found()) {
        return PBR_NO_REQUEST;
    }
    const PLAYBACK_FILE_REQUEST* file = request.file.get();
    const PLAYBACK_TIME_REQUEST* time = request.time.get();
    // Checked on the copy that the later steps also use, so the index stays valid for this start
    // even if the stored request is replaced meanwhile.
    if (file != nullptr && (file->fileIndex < 0 || static_cast<size_t>(file->fileIndex) >= file->files.size())) {
        return PBR_BAD_FILE_INDEX;
    }
    if (ctx_.table.FindTask(playbackId) != nullptr) {
        return PBR_ID_IN_USE;
    }
    PLAYBACK_STREAM stream;
    OV_CopyStringN(stream.id, sizeof(stream.id), file != nullptr ? file->id : time->id, sizeof(stream.id) - 1);
    stream.isDevice = file != nullptr ? file->wholeDevice : time->wholeDevice;
    stream.direct = file != nullptr ? playbackreq::Direct(*file) : playbackreq::Direct(*time);
    stream.window = file != nullptr ? playbackreq::Window(*file) : playbackreq::Window(*time);
    stream.resume = static_cast<int32_t>(start.option);
    // Download and viewing are separate rights, and the check also depends on whether the stream
    // is direct. Anything but a grant is turned into a start result by RightResult.
    const int32_t right = ctx_.Store()->CheckRight(stream.id, stream.isDevice != 0, stream.direct != 0,
                                                   IsDownload(mode) ? RIGHT_DOWNLOAD : RIGHT_PLAYBACK);
    if (right != RIGHT_CHECK_GRANTED) {
        return RightResult(right);
    }
    if (stream.direct != 0) {
        const int32_t result = StartDirect(msg, request, stream);
        if (result != LR_OK) {
            return result;
        }
    } else {
        // The scan has to run before the route request, because it replaces request.time with a
        // copy that holds the scan result, and DescribeRoute is given that request.
        if (mode == PBM_DOWNLOAD_TIME && stream.resume != 0) {
            ScanResumedFile(start, stream, &request);
        }
        SendRouteRequest(msg, request, stream);
    }
    // A failed direct start has already returned, so it leaves no task that would block the id
    // with PBR_ID_IN_USE.
    PLAYBACK_TASK& task = ctx_.table.AddTask(playbackId);
    task.playbackId = playbackId;
    task.mode = mode;
    task.streams[stream.window] = stream;
    // The move comes after the last step that needs the local request. From here the task owns the
    // copy, and request must not be used again in this method.
    task.request = std::move(request);
    if (IsDownload(mode)) {
        task.folder = start.folder;
        task.fileName = start.fileName;
    }
    // A direct stream already has its session id, which goes back as the answer's value. A routed
    // one has none yet and stays unanswered here.
    if (stream.direct != 0) {
        ctx_.Answer(msg, LR_OK, stream.sessionId);
    }
    return 0;
}

// Finds where an existing download file ends, so that a resumed download by time can go on from
// there. The request must hold a time request; Start calls this only for PBM_DOWNLOAD_TIME.
void CPlaybackRequestHandler::ScanResumedFile(const records::PlayRequest& start, const PLAYBACK_STREAM& stream,
                                              playbackreq::Stored* request)
{
    // The existing file is scanned now; the session takes the result when the route comes. The
    // result goes into the stored request and into the copy this start works from.
    auto device = std::make_unique<DEVICE_INFO>();
    CSliceFrameAnalyse scanner;
    // The maker is set before the scan. A failed device lookup falls back to a default maker
    // instead of giving up the scan.
    scanner.SetMakerType(ctx_.Store()->GetDeviceInfoOf(stream.id, stream.isDevice != 0, device.get()) == 0
                             ? device->manufacturer
                             : CSliceFrameAnalyse::kMakerZervane);
    std::string folder = start.folder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    // The name kept in the request comes before the one from the start. With folder "/rec", no
    // kept name and "a.mp4" in the start, the path is "/rec/a.mp4".
    const std::string saved = folder + (request->time->text.empty() ? start.fileName : request->time->text);
    int64_t last = 0;
    int32_t sequence = 0;
    // When the file cannot be scanned, neither the store nor the copy is changed, and the start
    // goes on without a scan result.
    if (scanner.ScanFile(&last, &sequence, saved.c_str()) != 0) {
        return;
    }
    const int32_t size = static_cast<int32_t>(scanner.FileSize());
    // One lambda serves both places, so the store and this start's copy get the same last frame
    // time, sequence and size.
    const auto scan = [&](PLAYBACK_TIME_REQUEST& r) { playbackreq::SetResumeScan(r, last, sequence, size); };
    ctx_.Store()->UpdateTimePlayback(start.playbackId, scan);
    // The held request is read-only and may be shared, so it is copied, changed and swapped in
    // rather than edited in place. Raw pointers to the old object are not to be followed after the
    // swap unless something else keeps it alive.
    auto scanned = std::make_shared<PLAYBACK_TIME_REQUEST>(*request->time);
    scan(*scanned);
    request->time = std::move(scanned);
}

// Builds the route request from the start message and the request copy. The message is kept just
// before the send, and its id goes into route.origin so that the reply can find it.
void CPlaybackRequestHandler::SendRouteRequest(const LOGIC_MESSAGE& msg, const playbackreq::Stored& request,
                                               const PLAYBACK_STREAM& stream)
{
    const records::PlayRequest start = records::PlayRequest::Read(msg);
    records::CmsStartPlayback route{
        .playbackId = start.playbackId, .mode = start.mode, .window = stream.window, .value = start.value};
    playbackreq::DescribeRoute(request, &route);
    route.origin = ctx_.processor.PushOriginalMsg(msg);
    LOGIC_MESSAGE m = NewMessage(LOT_Cms_StartPlayback, LK_REQUEST, LM_CMS);
    route.Write(m);
    ctx_.processor.SendRequest(nullptr, m);
}

// Logs in if allowed, builds a session, prepares the file for a download and asks the device to
// play. The session enters the table only after success; until then the unique_ptr owns it and
// each failure return frees it.
int32_t CPlaybackRequestHandler::StartDirect(const LOGIC_MESSAGE& msg, const playbackreq::Stored& request,
                                             PLAYBACK_STREAM& stream)
{
    const records::PlayRequest start = records::PlayRequest::Read(msg);
    const int32_t playbackId = start.playbackId;
    const int32_t mode = start.mode;
    const bool resume = static_cast<int32_t>(start.option) != 0;
    char deviceId[32] = {};
    if (ctx_.Store()->GetDeviceIdOf(stream.id, stream.isDevice != 0, deviceId, sizeof(deviceId)) != 0) {
        return PBR_UNKNOWN_ID;
    }
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    CDeviceVisitor* visitor = manager->FindVisitor(deviceId, CDeviceVisitorManager::kPlaybackFlag);
    if (visitor == nullptr) {
        // Without a resume a missing login ends the start. A resume may open the login again by
        // itself.
        if (!resume) {
            return PBR_NOT_LOGGED_IN;
        }
        auto device = std::make_unique<DEVICE_INFO>();
        CDataCenter::DeviceLogin login;
        // The login is copied under the index lock (a rebuild frees the node), used after it.
        if (ctx_.Store()->GetDeviceInfo(deviceId, device.get()) != 0 ||
            ctx_.Store()->GetDeviceLogin(deviceId, &login) != 0) {
            return PBR_UNKNOWN_ID;
        }
        int32_t error = 0;
        visitor =
            manager->LoginVisitor(device->manufacturer, deviceId, login.ip.c_str(), login.port, login.user.c_str(),
                                  login.password.c_str(), CDeviceVisitorManager::kPlaybackFlag, &error);
        if (visitor == nullptr) {
            return PBR_LOGIN_FAILED;
        }
    }
    const int32_t sessionId = ctx_.table.NextSessionId();
    auto session =
        std::make_unique<CPlaybackSession>(sessionId, stream.id, visitor->makerType(), IsDownload(mode) ? 1 : 0, 1);
    // The source is filled completely and handed over before the file is prepared and the device
    // is called, since both calls work on the session.
    PLAYBACK_SOURCE source;
    source.isDevice = stream.isDevice;
    source.playbackId = playbackId;
    source.mode = mode;
    source.windowIndex = stream.window;
    source.deviceKey = deviceId;
    session->SetListener(&ctx_.listener);
    const PLAYBACK_TIME_REQUEST* time = request.time.get();
    if (request.file != nullptr) {
        source.fileIndex = request.file->fileIndex;
        source.entry = request.Chosen();
    } else {
        source.channel = playbackreq::Channel(*time);
        source.startTime = time->beginTime;
        source.endTime = time->endTime;
    }
    session->SetSource(source);
    // Also scans the file of a resumed download by time, which is where LastFrameTime below gets
    // its value. The null argument stands for the task, which does not exist yet.
    if (IsDownload(mode) && PreparePlaybackDownload(*ctx_.Store(), *session, msg, request, nullptr, true) != 0) {
        return PBR_FILE_FAILED;
    }
    int32_t handle = -1;
    int32_t r = DV_FAILED;
    if (request.file != nullptr) {
        // The entry is passed from the session's own source, not from the local one, so its
        // address stays valid after this method returns.
        r = visitor->PlayBackByFile(&session->Source().entry, session.get(), &handle);
    } else {
        int64_t from = time->beginTime;
        // Goes back kDirectResumeBackSeconds from the last frame on disk so that no frames are
        // missed at the joint. If no frame time was found, playback starts at the request's begin
        // time.
        if (resume && session->LastFrameTime() > 0) {
            from = session->LastFrameTime() - playbacklimits::kDirectResumeBackSeconds;
        }
        if (from > time->endTime) {
            QEL_LOG(LOG_FINE, "断点续传时间错误");
        }
        r = visitor->PlayBackByTime(session->Source().channel, from, time->endTime, session.get(), &handle);
    }
    if (r != 0) {
        // Only a busy channel has a code of its own; every other device error is reported as
        // LR_BAD_PARAM.
        return r == DV_PLAYBACK_BUSY ? static_cast<int32_t>(PBR_CHANNEL_BUSY) : static_cast<int32_t>(LR_BAD_PARAM);
    }
    session->SetDeviceHandle(handle);
    // A file is always opened from its beginning, so a resume moves on by kilobytes afterwards.
    // KbBack steps back from the received amount and gives 0 when less than that step was
    // received.
    if (mode == PBM_DOWNLOAD_FILE && resume) {
        visitor->SeekPlayBack(handle, -1, KbBack(session->ReceivedBytes()));
    }
    stream.sessionId = sessionId;
    // Ownership passes to the table under the same id that the stream carries, which is how Stop
    // and Seek find it. The object does not move, so the pointer given to the device remains good.
    ctx_.table.DirectSessions()[sessionId] = std::move(session);
    return LR_OK;
}

// Needs both a stored request and a task with a stream. The task's mode is used before the
// message's, so a stop with a wrong mode still looks in the right store.
int32_t CPlaybackRequestHandler::Stop(const LOGIC_MESSAGE& msg)
{
    const records::PlayRequest stop = records::PlayRequest::Read(msg);
    const int32_t playbackId = stop.playbackId;
    PLAYBACK_TASK* task = ctx_.table.FindTask(playbackId);
    const int32_t mode = task != nullptr ? task->mode : stop.mode;
    const bool known = IsFileMode(mode) ? ctx_.Store()->GetFilePlayback(playbackId) != nullptr
                                        : ctx_.Store()->GetTimePlayback(playbackId) != nullptr;
    if (!known) {
        return PBR_NO_REQUEST;
    }
    if (task == nullptr || task->streams.empty()) {
        return LR_BAD_PARAM;
    }
    PLAYBACK_STREAM& stream = task->streams.begin()->second;
    const bool deleteFile = stop.option == 1;
    if (stream.direct != 0) {
        auto it = ctx_.table.DirectSessions().find(stream.sessionId);
        if (it != ctx_.table.DirectSessions().end()) {
            // Flag, stop, erase: the flag has to be known when the session closes, and erasing
            // frees the session, so nothing may touch it afterwards.
            it->second->SetDeleteFile(deleteFile);
            ctx_.sources.StopDeviceSession(*it->second);
            ctx_.table.DirectSessions().erase(it);
        }
    } else if (stream.sessionId != 0) {
        if (CPlaybackSession* session = ctx_.table.FindServerSession(stream.connectionKey, stream.sessionId)) {
            session->SetDeleteFile(deleteFile);
            ctx_.sources.StopServerSession(*session);
            ctx_.table.EraseServerSession(stream.connectionKey, stream.sessionId);
        }
    }
    // A file task loses just the stream of this window, while a time task is removed whole.
    if (IsFileMode(mode)) {
        ctx_.table.RemoveStream(playbackId, stream.window);
    } else {
        ctx_.table.EraseTask(playbackId);
    }
    ctx_.Post(CProcessorBase::BuildResponse(msg, LR_OK));
    return 0;
}

// Moves a running stream by time or by bytes. The direct way answers here; the routed way returns
// 0 after sending PLAY and leaves the answer to the RTSP reply.
int32_t CPlaybackRequestHandler::Seek(const LOGIC_MESSAGE& msg)
{
    const records::PlaySeek seek = records::PlaySeek::Read(msg);
    const int32_t playbackId = seek.playbackId;
    PLAYBACK_TASK* task = ctx_.table.FindTask(playbackId);
    const bool fileKnown = ctx_.Store()->GetFilePlayback(playbackId) != nullptr;
    const bool timeKnown = ctx_.Store()->GetTimePlayback(playbackId) != nullptr;
    // Tells a stored request that is not running, LR_BAD_PARAM, from an id found in neither store,
    // PBR_NO_REQUEST.
    if (task == nullptr) {
        return fileKnown || timeKnown ? static_cast<int32_t>(LR_BAD_PARAM) : static_cast<int32_t>(PBR_NO_REQUEST);
    }
    const bool fileMode = IsFileMode(task->mode);
    if ((fileMode && !fileKnown) || (!fileMode && !timeKnown && !fileKnown)) {
        return PBR_NO_REQUEST;
    }
    if (task->streams.empty()) {
        return LR_BAD_PARAM;
    }
    PLAYBACK_STREAM& stream = task->streams.begin()->second;
    CPlaybackSession* session = nullptr;
    if (stream.direct != 0) {
        auto it = ctx_.table.DirectSessions().find(stream.sessionId);
        session = it != ctx_.table.DirectSessions().end() ? it->second.get() : nullptr;
    } else {
        session = ctx_.table.FindServerSession(stream.connectionKey, stream.sessionId);
    }
    if (session == nullptr) {
        return LR_BAD_PARAM;
    }
    const int32_t position = static_cast<int32_t>(seek.target);
    // The playback window seeks a file of a time span by time (slot 2 = 1, slots 5-6 the target
    // time); the slider seeks by byte offset (slot 2 = 0). Taking the time for a byte offset would
    // move past the file's end and end the stream.
    const bool byBytes = fileMode && seek.mode != 1;
    // With StreamFrom at 5000, a target of 4990 or 5000 is answered with LR_OK and the stream is
    // left alone, while 5001 is a real seek. A StreamFrom of 0 means that no start is known and
    // switches this shortcut off.
    if (IsDownload(task->mode) && !byBytes && session->StreamFrom() != 0 &&
        static_cast<int64_t>(position) <= session->StreamFrom()) {
        // A download's start position where its stream already began (the download list sends it
        // once the start is answered): going back there would send again what the file holds.
        ctx_.Answer(msg, LR_OK, session->SessionId());
        return 0;
    }
    if (stream.direct == 0) {
        session->HoldForSeek();  // until the PLAY answer says where the new position's packets begin
    }
    // Only a byte seek gives the session its new offset; after a time seek the offset is not
    // known, so 0 is passed.
    const int32_t reset = session->ResetForSeek(byBytes ? static_cast<uint32_t>(position) : 0);
    if (stream.direct == 0) {
        // No PLAY can be sent without the connection, so no answer would ever end the hold. It is
        // released here before the return.
        if (!ctx_.sources.Connections().Has(session->Source().connectionKey)) {
            session->ReleaseSeekHold(CPlaybackSession::SeekRelease::KeepAll);
            return LR_BAD_PARAM;
        }
        // The byte range is sent in kilobytes, so 2097152 goes out as 2048, with 0 as its end. The
        // clock range carries the target time and the end time from the message.
        if (byBytes) {
            ctx_.sources.SendRtsp(*session, LOT_Rtsp_Play, kRangeByte, position / 1024, 0,
                                  ctx_.processor.PushOriginalMsg(msg));
        } else {
            ctx_.sources.SendRtsp(*session, LOT_Rtsp_Play, kRangeClock, static_cast<uint32_t>(position), seek.end,
                                  ctx_.processor.PushOriginalMsg(msg));
        }
        return 0;
    }
    CDeviceVisitor* visitor = CDeviceVisitorManager::GetInstance()->FindVisitorByKey(session->Source().deviceKey);
    if (visitor == nullptr) {
        return LR_BAD_PARAM;
    }
    // The device stream must be opened anew before it can be moved. The handle is -1 in between,
    // so that a failed reopening leaves no stale one. Reopening follows fileMode, not byBytes: a
    // file sought by time is still opened as a file.
    if (reset == 2) {
        visitor->StopPlayBack(session->DeviceHandle());
        session->SetDeviceHandle(-1);
        int32_t handle = -1;
        const int32_t r = fileMode ? visitor->PlayBackByFile(&session->Source().entry, session, &handle)
                                   : visitor->PlayBackByTime(session->Source().channel, session->Source().startTime,
                                                             session->Source().endTime, session, &handle);
        if (r != 0) {
            return LR_BAD_PARAM;
        }
        session->SetDeviceHandle(handle);
    }
    // A time seek is sent as seconds from where the opened stream begins: the record's begin time
    // for a file, the span's start otherwise. With a begin of 36000, target 36090 gives 90 and an
    // earlier target gives 0.
    const int64_t from =
        fileMode ? static_cast<int64_t>(session->Source().entry.beginTime) : session->Source().startTime;
    // Seconds and kilobytes have separate arguments, and -1 fills the one that is not meant.
    const int32_t r = byBytes ? visitor->SeekPlayBack(session->DeviceHandle(), -1, position / 1024)
                              : visitor->SeekPlayBack(session->DeviceHandle(),
                                                      position > from ? static_cast<int32_t>(position - from) : 0, -1);
    if (r < 0) {
        return LR_BAD_PARAM;
    }
    ctx_.Post(CProcessorBase::BuildResponse(msg, LR_OK));
    return 0;
}
