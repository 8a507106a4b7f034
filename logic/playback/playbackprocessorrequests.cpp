// The playback processor's requests: record queries, tags, starts (through a media server or
// straight from the device, downloads with their resume), stops and seeks.
#include <cstring>
#include <memory>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/responseobject.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackprocessor.h"
#include "logic/playback/playbackprocessorshared.h"
#include "logic/playback/playbackrequests.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops2/mediasessionmessages.h"

using namespace playbackproc;

// ---- requests -------------------------------------------------------------------------------

int32_t CPlaybackProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    // Query, start, stop and seek each answer to two ids that share one handler. A handler returns
    // 0 once it has taken the message and a result code when it refuses it; LR_NOT_HANDLED is kept
    // for ids without a case here.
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
            // Saving and querying tags differ only in the CMS id they are turned into. Slot 0
            // travels on unchanged, and the reply has to bring the outcome, so nothing is answered
            // here.
            LOGIC_MESSAGE m =
                NewMessage(msg.id == LOT_Play_SaveTag ? LOT_Cms_SaveTag : LOT_Cms_QueryTag, LK_REQUEST, LM_CMS);
            m.param[0] = msg.param[0];
            // PushOriginalMsg keeps the incoming message and returns the id it is kept under. The
            // id must be in origId before SendRequest, because it is what ties the later reply to
            // the message that asked.
            m.origId = PushOriginalMsg(msg);
            if (msg.id == LOT_Play_QueryTags) {
                QEL_LOG(LOG_FINE, "CPlaybackProcessor::HandleQueryTags-> PushOriginalMsg(%d)", msg.param[0]);
            }
            SendRequest(nullptr, m);
            return 0;
        }
        default:
            return LR_NOT_HANDLED;
    }
}

// Slot 1 chooses the source: 0 passes the query on to the CMS and returns at once, while another
// value asks the device within this call and answers before returning. The query itself lies in
// the data store; slot 0 is only its key.
int32_t CPlaybackProcessor::HandleQueryRecord(const LOGIC_MESSAGE& msg)
{
    if (msg.param[1] == 0) {
        LOGIC_MESSAGE m = NewMessage(LOT_Cms_QueryRecord, LK_REQUEST, LM_CMS);
        m.param[0] = msg.param[0];
        m.origId = PushOriginalMsg(msg);
        SendRequest(nullptr, m);
        return 0;
    }
    RECORD_QUERY query{};
    if (Store()->GetRecordQuery(msg.param[0], &query) != 0) {
        return LR_BAD_PARAM;
    }
    // The id is read as a C string from here on, so its last byte is forced to zero even if the
    // stored field was filled to the end.
    query.id[sizeof(query.id) - 1] = '\0';
    char deviceId[32] = {};
    int32_t channel = 0;
    // For a whole device the id is already the device id and the channel stays 0. Otherwise the id
    // names a channel, and its record supplies both the owning device and the channel number.
    if (query.wholeDevice != 0) {
        OV_CopyString(deviceId, query.id);
    } else {
        CHANNEL_INFO info{};
        if (Store()->GetChannelInfo(query.id, &info) != 0) {
            return PBR_UNKNOWN_ID;
        }
        OV_CopyString(deviceId, info.deviceId);
        channel = info.number;
    }
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    // A login held under the playback flag is reused. Only when there is none does the query log
    // in itself, with the address and account taken from the device's node; that is why a device
    // without a node is refused before the node is read.
    CDeviceVisitor* visitor = manager->FindVisitor(deviceId, CDeviceVisitorManager::kPlaybackFlag);
    if (visitor == nullptr) {
        auto device = std::make_unique<DEVICE_INFO>();
        if (Store()->GetDeviceInfo(deviceId, device.get()) != 0 || device->node == nullptr) {
            return PBR_UNKNOWN_ID;
        }
        int32_t error = 0;
        const RUDDevice* node = device->node;
        visitor = manager->LoginVisitor(device->manufacturer, deviceId, node->ip, node->port, node->user,
                                        node->password, CDeviceVisitorManager::kPlaybackFlag, &error);
        if (visitor == nullptr) {
            return PBR_LOGIN_FAILED;
        }
    }
    // The buffer has its full size before the call because the device code writes straight into
    // it, up to the capacity passed beside it. The vector is cut to the real count afterwards.
    std::vector<RECORD_ENTRY> entries(kRecordCapacity);
    int32_t count = 0;
    char card[33] = {};
    // The buffer starts out zeroed, so a card text of up to 32 bytes is followed by a terminator
    // even when the stored field has none.
    std::memcpy(card, query.cardInfo, sizeof(query.cardInfo));
    // Only the low byte of the type goes to the device: a stored 0x0102 is asked for as 0x02.
    const int32_t r = visitor->QueryRecord(channel, query.type & 0xFF, query.beginTime, query.endTime, card,
                                           entries.data(), kRecordCapacity, &count, kQueryTimeLimitMs);
    if (r != 0) {
        return r == DV_TIMEOUT ? PBR_QUERY_TIMED_OUT : PBR_QUERY_FAILED;
    }
    // The reported count is forced into 0 to kRecordCapacity before it sizes the vector. A count
    // of -1 becomes 0 rather than a huge size_t, and one above the capacity cannot add blank
    // entries that the device never filled.
    if (count < 0 || count > kRecordCapacity) {
        count = count < 0 ? 0 : kRecordCapacity;
    }
    entries.resize(static_cast<size_t>(count));
    RECORD_QUERY_RESULT result;
    result.total = count;
    result.added = count;
    // The entries are moved, not copied, into a shared read-only list, so the local vector must
    // not be used after this line.
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    result.beginTime = query.beginTime;
    result.endTime = query.endTime;
    // The result is stored before the answer is posted. The answer carries only a status, so
    // whoever receives it has to find the entries in the store under the same key.
    Store()->SetRecordQueryResult(msg.param[0], result);
    Post(BuildResponse(msg, LR_OK));
    return 0;
}

// Sets the session's folder, file name, time span and byte counters from the stored request, then
// opens the file. Returns -1 when the request is gone, otherwise what OpenDownloadFile returns;
// StartDirect takes anything but 0 as a failed file. A direct start passes no task, since its task
// is only made after the session runs, so mode, folder and name then come from the start message.
int32_t CPlaybackProcessor::PrepareDownload(CPlaybackSession& session, const LOGIC_MESSAGE& start,
                                            const PLAYBACK_TASK* task, bool direct)
{
    const int32_t playbackId = start.param[0];
    const int32_t mode = task != nullptr ? task->mode : start.param[1];
    const bool resume = start.param[6] != 0;
    const std::string folder = task != nullptr ? task->folder : start.text1;
    const std::string nameTemplate = task != nullptr ? task->fileName : start.text2;
    session.SetDownloadPath(folder.c_str(), nameTemplate.c_str());
    bool append = resume;
    if (mode == PBM_DOWNLOAD_FILE) {
        auto record = Store()->GetFilePlayback(playbackId);
        if (record == nullptr) {
            return -1;
        }
        // The name kept in the request wins over the name from the start, so a continued download
        // goes on in the file it began. The start's name serves only while none is kept.
        const std::string saved = record->text.empty() ? nameTemplate : record->text;
        // A file is new only for the first index without a resume. Index 0 without resume takes
        // the start's name, 0 written bytes and open mode 0; index 2 without resume keeps the
        // saved name and the written count and opens with 1, so later records land in the same
        // file.
        const bool newFile = record->fileIndex <= 0 && !resume;
        int64_t spanStart = playbackreq::SpanStart(*record);
        int64_t spanEnd = playbackreq::SpanEnd(*record);
        // A span of 0 to 0 means that none was set. The times of the chosen record then stand in,
        // provided that the index lies inside the list.
        if (spanStart == 0 && spanEnd == 0 && record->fileIndex >= 0 &&
            static_cast<size_t>(record->fileIndex) < record->files.size()) {
            spanStart = record->files[static_cast<size_t>(record->fileIndex)].beginTime;
            spanEnd = record->files[static_cast<size_t>(record->fileIndex)].endTime;
        }
        session.SetSpanTimes(spanStart, spanEnd);
        session.SetCurrentFileName(newFile ? nameTemplate : saved);
        session.SetWrittenBytes(newFile ? 0 : playbackreq::Written(*record));
        // The scan needs the folder set by SetDownloadPath above. The received count comes from
        // the request, not from the scan, and StartDirect later turns it into the position to seek
        // to.
        if (resume) {
            session.ScanExistingFile(session.FolderPath(saved).c_str());
            session.SetReceivedBytes(static_cast<uint32_t>(playbackreq::Received(*record)));
        }
        append = append || record->fileIndex > 0;
    } else {
        auto record = Store()->GetTimePlayback(playbackId);
        if (record == nullptr) {
            return -1;
        }
        int64_t spanStart = playbackreq::SpanStart(*record);
        int64_t spanEnd = playbackreq::SpanEnd(*record);
        // Without a span of its own the download covers the whole requested time.
        if (spanStart == 0 && spanEnd == 0) {
            spanStart = record->beginTime;
            spanEnd = record->endTime;
        }
        session.SetSpanTimes(spanStart, spanEnd);
        if (resume) {
            // The name is written back to the stored request so that a later resume finds the same
            // file. The local choice below gives the same name whether or not this record shows
            // the update.
            if (record->text.empty()) {
                Store()->UpdateTimePlayback(playbackId, [&](PLAYBACK_TIME_REQUEST& r) { r.text = nameTemplate; });
            }
            const std::string saved = record->text.empty() ? nameTemplate : record->text;
            session.SetCurrentFileName(saved);
            // The file is scanned here also when the route was asked for after a scan: the session's
            // slicer must know where the file's frames lie to cut it where the stream goes on.
            session.ScanExistingFile(session.FolderPath(saved).c_str());
            // A direct download takes the last frame time from the scan just made. A routed one
            // takes it from the request, where Start put the result of its own scan before asking
            // for the route.
            const int64_t last = direct ? session.LastFrameTime() : playbackreq::LastFrameTime(*record);
            const int64_t estimate =
                playbackreq::ResumeEstimate(last, record->beginTime, record->endTime, playbackreq::SizeKb(*record));
            // The session counts from 0 when the estimate is negative, while the stored request
            // below receives the estimate as it was computed.
            session.SetReceivedBytes(static_cast<uint64_t>(estimate > 0 ? estimate : 0));
            Store()->UpdateTimePlayback(playbackId, [&](PLAYBACK_TIME_REQUEST& r) {
                playbackreq::SetReceivedEstimate(r, static_cast<int32_t>(estimate));
            });
        } else {
            session.SetCurrentFileName(nameTemplate);
            session.SetWrittenBytes(0);
        }
    }
    // Opens with 1 to go on in an existing file and with 0 for a new one. This comes last because
    // name, span and counters must be set before the file is opened.
    return session.OpenDownloadFile(append ? 1 : 0);
}

// Refusals come first and leave no task behind, so the same id can be started again after a
// failure. A direct start is answered here; a routed one returns 0 with its message kept until the
// CMS replies.
int32_t CPlaybackProcessor::Start(const LOGIC_MESSAGE& msg)
{
    const int32_t playbackId = msg.param[0];
    const int32_t mode = msg.param[1];
    std::shared_ptr<const PLAYBACK_FILE_REQUEST> file;
    std::shared_ptr<const PLAYBACK_TIME_REQUEST> time;
    if (IsFileMode(mode)) {
        file = Store()->GetFilePlayback(playbackId);
        if (file == nullptr) {
            return PBR_NO_REQUEST;
        }
        // The index is zero-based: with three files 0 to 2 pass, while -1 and 3 are refused.
        if (file->fileIndex < 0 || static_cast<size_t>(file->fileIndex) >= file->files.size()) {
            return PBR_BAD_FILE_INDEX;
        }
    } else {
        time = Store()->GetTimePlayback(playbackId);
        if (time == nullptr) {
            return PBR_NO_REQUEST;
        }
    }
    // One id stands for one running task. A second start would otherwise write its stream into the
    // entry that the first one still uses.
    if (tasks_.count(playbackId) != 0) {
        return PBR_ID_IN_USE;
    }
    PLAYBACK_STREAM stream;
    OV_CopyStringN(stream.id, sizeof(stream.id), file != nullptr ? file->id : time->id, sizeof(stream.id) - 1);
    stream.isDevice = file != nullptr ? file->wholeDevice : time->wholeDevice;
    stream.direct = file != nullptr ? playbackreq::Direct(*file) : playbackreq::Direct(*time);
    stream.window = file != nullptr ? playbackreq::Window(*file) : playbackreq::Window(*time);
    stream.resume = msg.param[6];
    // The right is checked on the id being played, with downloads and viewing asked for as
    // separate rights. This happens before any login, file scan or route request.
    const int32_t right = Store()->CheckRight(stream.id, stream.isDevice != 0, stream.direct != 0,
                                              IsDownload(mode) ? kRightDownload : kRightPlayback);
    if (right != RIGHT_CHECK_GRANTED) {
        return RightResult(right);
    }
    if (stream.direct != 0) {
        const int32_t result = StartDirect(msg, stream);
        if (result != LR_OK) {
            return result;
        }
    } else {
        // Only a resumed download by time needs this scan: PrepareDownload reads the last frame
        // time and the size from the request when the stream is not direct.
        if (mode == PBM_DOWNLOAD_TIME && msg.param[6] != 0) {
            // The existing file is scanned now; the session takes the result when the route comes.
            auto device = std::make_unique<DEVICE_INFO>();
            CSliceFrameAnalyse scanner;
            // The scanner is told the maker before it reads the file. If the device cannot be
            // looked up, a default maker is used and the scan still runs.
            scanner.SetMakerType(Store()->GetDeviceInfoOf(stream.id, stream.isDevice != 0, device.get()) == 0
                                     ? device->manufacturer
                                     : CSliceFrameAnalyse::kMakerZervane);
            std::string folder = msg.text1;
            if (!folder.empty() && folder.back() != '/') {
                folder += '/';
            }
            const std::string saved = folder + (time->text.empty() ? std::string(msg.text2) : time->text);
            int64_t last = 0;
            int32_t sequence = 0;
            // A failed scan, for example when the file is not there, leaves the stored request as
            // it was and the start goes on.
            if (scanner.ScanFile(&last, &sequence, saved.c_str()) == 0) {
                const int32_t size = static_cast<int32_t>(scanner.FileSize());
                Store()->UpdateTimePlayback(
                    playbackId, [&](PLAYBACK_TIME_REQUEST& r) { playbackreq::SetResumeScan(r, last, sequence, size); });
            }
        }
        LOGIC_MESSAGE route = NewMessage(LOT_Cms_StartPlayback, LK_REQUEST, LM_CMS);
        route.param[0] = playbackId;
        route.param[1] = mode;
        // The window is written as a 64-bit value at slot 4 and the next free slot is 6, so the
        // caller's slots 4 and 5 move to 6 and 7.
        SetParam64(route, 4, stream.window);
        route.param[6] = msg.param[4];
        route.param[7] = msg.param[5];
        route.origId = PushOriginalMsg(msg);
        SendRequest(nullptr, route);
    }
    // The task is entered only now, when the direct session runs or the route has been asked for.
    // Streams are keyed by window; a routed stream has no session id from this method.
    PLAYBACK_TASK& task = tasks_[playbackId];
    task.playbackId = playbackId;
    task.mode = mode;
    task.streams[stream.window] = stream;
    if (IsDownload(mode)) {
        task.folder = msg.text1;
        task.fileName = msg.text2;
    }
    if (stream.direct != 0) {
        Answer(msg, LR_OK, stream.sessionId);
    }
    return 0;
}

// Fills in stream.sessionId and stores the session only once the device has accepted the playback.
// Each earlier return destroys the session through its unique_ptr and leaves directSessions_
// untouched.
int32_t CPlaybackProcessor::StartDirect(const LOGIC_MESSAGE& msg, PLAYBACK_STREAM& stream)
{
    const int32_t playbackId = msg.param[0];
    const int32_t mode = msg.param[1];
    char deviceId[32] = {};
    if (Store()->GetDeviceIdOf(stream.id, stream.isDevice != 0, deviceId, sizeof(deviceId)) != 0) {
        return PBR_UNKNOWN_ID;
    }
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    CDeviceVisitor* visitor = manager->FindVisitor(deviceId, CDeviceVisitorManager::kPlaybackFlag);
    if (visitor == nullptr) {
        // A fresh start needs an existing login. Only a resume logs in by itself.
        if (msg.param[6] == 0) {
            return PBR_NOT_LOGGED_IN;
        }
        auto device = std::make_unique<DEVICE_INFO>();
        if (Store()->GetDeviceInfo(deviceId, device.get()) != 0 || device->node == nullptr) {
            return PBR_UNKNOWN_ID;
        }
        int32_t error = 0;
        const RUDDevice* node = device->node;
        visitor = manager->LoginVisitor(device->manufacturer, deviceId, node->ip, node->port, node->user,
                                        node->password, CDeviceVisitorManager::kPlaybackFlag, &error);
        if (visitor == nullptr) {
            return PBR_LOGIN_FAILED;
        }
    }
    // fetch_add returns the old value, so the 1 is added again: a counter at 4 gives session 5.
    const int32_t sessionId = sessionCounter_.fetch_add(1) + 1;
    auto session =
        std::make_unique<CPlaybackSession>(sessionId, stream.id, visitor->makerType(), IsDownload(mode) ? 1 : 0, 1);
    session->isDevice = stream.isDevice;
    session->playbackId = playbackId;
    session->mode = mode;
    session->windowIndex = stream.window;
    session->deviceKey = deviceId;
    session->SetListener(this);
    auto file = IsFileMode(mode) ? Store()->GetFilePlayback(playbackId) : nullptr;
    auto time = IsFileMode(mode) ? nullptr : Store()->GetTimePlayback(playbackId);
    if (file != nullptr) {
        session->fileIndex = file->fileIndex;
        session->entry = file->files[static_cast<size_t>(file->fileIndex)];
    } else if (time != nullptr) {
        session->channel = playbackreq::Channel(*time);
        session->startTime = time->beginTime;
        session->endTime = time->endTime;
    }
    // This must come before the device is asked to play: it opens the file that the data goes into
    // and scans the old one, whose last frame time sets the start time below.
    if (IsDownload(mode) && PrepareDownload(*session, msg, nullptr, true) != 0) {
        return PBR_FILE_FAILED;
    }
    int32_t handle = -1;
    int32_t r = DV_FAILED;
    if (file != nullptr) {
        r = visitor->PlayBackByFile(&session->entry, session.get(), &handle);
    } else if (time != nullptr) {
        int64_t from = time->beginTime;
        // A resumed stream starts a little before the last frame on disk, so the two pieces
        // overlap instead of leaving a gap. Without a known last frame it starts at the beginning.
        if (msg.param[6] != 0 && session->LastFrameTime() > 0) {
            from = session->LastFrameTime() - kDirectResumeBackSeconds;
        }
        if (from > time->endTime) {
            QEL_LOG(LOG_FINE, "断点续传时间错误");
        }
        r = visitor->PlayBackByTime(session->channel, from, time->endTime, session.get(), &handle);
    }
    if (r != 0) {
        return r == DV_PLAYBACK_BUSY ? static_cast<int32_t>(PBR_CHANNEL_BUSY) : static_cast<int32_t>(LR_BAD_PARAM);
    }
    session->deviceHandle = handle;
    // A download by file is opened from its start and then moved by size. The received bytes
    // become kilobytes less a step back, never below 0: 10485760 bytes are 10240 KB minus
    // kResumeBackKb.
    if (mode == PBM_DOWNLOAD_FILE && msg.param[6] != 0) {
        visitor->SeekPlayBack(handle, -1, KbBack(session->ReceivedBytes()));
    }
    stream.sessionId = sessionId;
    // The device code already holds the raw session pointer. Moving the unique_ptr into the map
    // keeps that object at the same address.
    directSessions_[sessionId] = std::move(session);
    return LR_OK;
}

// A running task decides the mode; the message's own mode counts only when there is no task, and
// then only to choose between PBR_NO_REQUEST and LR_BAD_PARAM.
int32_t CPlaybackProcessor::Stop(const LOGIC_MESSAGE& msg)
{
    const int32_t playbackId = msg.param[0];
    auto task = tasks_.find(playbackId);
    const int32_t mode = task != tasks_.end() ? task->second.mode : msg.param[1];
    const bool known = IsFileMode(mode) ? Store()->GetFilePlayback(playbackId) != nullptr
                                        : Store()->GetTimePlayback(playbackId) != nullptr;
    if (!known) {
        return PBR_NO_REQUEST;
    }
    if (task == tasks_.end() || task->second.streams.empty()) {
        return LR_BAD_PARAM;
    }
    PLAYBACK_STREAM& stream = task->second.streams.begin()->second;
    // Slots 6 and 7 are read together: 1 and 0 delete the file, while any other pair keeps it.
    const bool deleteFile = msg.param[6] == 1 && msg.param[7] == 0;
    if (stream.direct != 0) {
        auto it = directSessions_.find(stream.sessionId);
        if (it != directSessions_.end()) {
            // The delete flag is set before the stop so that the session knows it while closing,
            // and the entry is erased last because erasing destroys the session that the stop
            // works on.
            it->second->SetDeleteFile(deleteFile);
            StopDeviceSession(*it->second);
            directSessions_.erase(it);
        }
    } else if (stream.sessionId != 0) {
        // A routed stream with session id 0 has no session to close, so only its task entry is
        // dropped below.
        if (CPlaybackSession* session = FindServerSession(stream.connectionKey, stream.sessionId)) {
            session->SetDeleteFile(deleteFile);
            StopServerSession(*session);
            EraseServerSession(stream.connectionKey, stream.sessionId);
        }
    }
    // In file mode just this window's stream is taken out; in time mode the whole task goes.
    if (IsFileMode(mode)) {
        RemoveStream(playbackId, stream.window);
    } else {
        tasks_.erase(task);
    }
    Post(BuildResponse(msg, LR_OK));
    return 0;
}

// A routed seek ends with an RTSP request and is answered later through the kept message. A direct
// seek is carried out on the device and answered here.
int32_t CPlaybackProcessor::Seek(const LOGIC_MESSAGE& msg)
{
    const int32_t playbackId = msg.param[0];
    auto task = tasks_.find(playbackId);
    const bool fileKnown = Store()->GetFilePlayback(playbackId) != nullptr;
    const bool timeKnown = Store()->GetTimePlayback(playbackId) != nullptr;
    if (task == tasks_.end()) {
        // LR_BAD_PARAM says that the request is stored but not playing, PBR_NO_REQUEST that the id
        // is unknown in both stores.
        return fileKnown || timeKnown ? static_cast<int32_t>(LR_BAD_PARAM) : static_cast<int32_t>(PBR_NO_REQUEST);
    }
    const bool fileMode = IsFileMode(task->second.mode);
    if ((fileMode && !fileKnown) || (!fileMode && !timeKnown && !fileKnown)) {
        return PBR_NO_REQUEST;
    }
    if (task->second.streams.empty()) {
        return LR_BAD_PARAM;
    }
    PLAYBACK_STREAM& stream = task->second.streams.begin()->second;
    CPlaybackSession* session = nullptr;
    if (stream.direct != 0) {
        auto it = directSessions_.find(stream.sessionId);
        session = it != directSessions_.end() ? it->second.get() : nullptr;
    } else {
        session = FindServerSession(stream.connectionKey, stream.sessionId);
    }
    if (session == nullptr) {
        return LR_BAD_PARAM;
    }
    const int32_t position = msg.param[4];
    // In file mode the position is a byte offset and the session is told it; in time mode it is a
    // clock time, so the session gets 0.
    const int32_t reset = session->ResetForSeek(fileMode ? static_cast<uint32_t>(position) : 0);
    if (stream.direct == 0) {
        if (FindConnection(session->connectionKey) == nullptr) {
            return LR_BAD_PARAM;
        }
        if (fileMode) {
            // Byte positions go out in whole kilobytes: 1048576 is sent as 1024.
            SendRtsp(*session, LOT_Rtsp_Play, kRangeByte, position / 1024, 0, PushOriginalMsg(msg));
        } else {
            SendRtsp(*session, LOT_Rtsp_Play, kRangeClock, static_cast<uint32_t>(position), GetParam64(msg, 8),
                     PushOriginalMsg(msg));
        }
        return 0;
    }
    CDeviceVisitor* visitor = CDeviceVisitorManager::GetInstance()->FindVisitorByKey(session->deviceKey);
    if (visitor == nullptr) {
        return LR_BAD_PARAM;
    }
    // A reset result of 2 means that the device playback has to be opened again before it can be
    // moved. The old handle is stopped and set to -1 first, so a failed reopening does not leave a
    // stopped handle in the session.
    if (reset == 2) {
        visitor->StopPlayBack(session->deviceHandle.load());
        session->deviceHandle = -1;
        int32_t handle = -1;
        const int32_t r = fileMode ? visitor->PlayBackByFile(&session->entry, session, &handle)
                                   : visitor->PlayBackByTime(session->channel, session->startTime, session->endTime,
                                                             session, &handle);
        if (r != 0) {
            return LR_BAD_PARAM;
        }
        session->deviceHandle = handle;
    }
    // SeekPlayBack takes seconds from the start or kilobytes, with -1 in the place not used. With
    // a start time of 1000, position 1090 becomes 90 and position 900 becomes 0.
    const int32_t r =
        fileMode ? visitor->SeekPlayBack(session->deviceHandle.load(), -1, position / 1024)
                 : visitor->SeekPlayBack(
                       session->deviceHandle.load(),
                       position > session->startTime ? static_cast<int32_t>(position - session->startTime) : 0, -1);
    if (r < 0) {
        return LR_BAD_PARAM;
    }
    Post(BuildResponse(msg, LR_OK));
    return 0;
}
