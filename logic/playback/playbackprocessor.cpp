#include "logic/playback/playbackprocessor.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/responseobject.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops2/mediasessionmessages.h"

namespace {

constexpr int32_t kRangeByte = 0;
constexpr int32_t kRangeClock = 1;
constexpr int32_t kRangeNone = 2;
constexpr int32_t kSnapshotFormat = 1;

LOGIC_MESSAGE NewMessage(int32_t id, int32_t kind, int32_t dstModule)
{
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.id = id;
    m.kind = kind;
    m.src.module = LM_PLAYBACK;
    m.dst.module = dstModule;
    return m;
}

bool IsFileMode(int32_t mode)
{
    return mode == PBM_PLAY_FILE || mode == PBM_DOWNLOAD_FILE || mode == PBM_PLAY_FILE2;
}

bool IsDownload(int32_t mode)
{
    return mode == PBM_DOWNLOAD_FILE || mode == PBM_DOWNLOAD_TIME;
}

// The media server addresses of a playback URL: up to four items separated by "|", each a
// "host:port" or a whole "rtsp://host:port/..." URL.
struct AddressSet {
    char address[4][20] = {};
    int32_t port[4] = {};
    const char* addr[4] = {address[0], address[1], address[2], address[3]};
};

void ParseAddressSet(const char* text, AddressSet* out)
{
    char items[4][512] = {};
    SplitAddressList(text, items[0], items[1], items[2], items[3], sizeof(items[0]));
    for (int32_t i = 0; i < 4; ++i) {
        if (items[i][0] == '\0') {
            continue;
        }
        char host[64] = {};
        int32_t port = 0;
        const int32_t parsed = std::strstr(items[i], "//") != nullptr ? ParseUrlHostPort(host, items[i], &port)
                                                                      : ParseAddressPort(host, items[i], &port);
        if (parsed == 0 && std::strlen(host) < sizeof(out->address[i])) {
            OV_CopyString(out->address[i], host);
            out->port[i] = port;
        }
    }
}

// The right check's answer as a start result.
int32_t RightResult(int32_t check)
{
    switch (check) {
        case 0:
            return LR_OK;
        case 1:
            return PBR_NO_RIGHT;
        case 2:
            return PBR_UNKNOWN_ID;
        case 4:
            return PBR_NO_SECOND_RIGHT;
        default:
            return PBR_NO_RIGHT;
    }
}

int32_t KbBack(uint64_t received)
{
    const int64_t kb = static_cast<int64_t>(received / 1024);
    return kb < CPlaybackProcessor::kResumeBackKb ? 0 : static_cast<int32_t>(kb - CPlaybackProcessor::kResumeBackKb);
}

}  // namespace

CPlaybackProcessor::CPlaybackProcessor(CLogicMdlImp* owner)
    : CProcessorBase(owner, "playback"),
      owner_(owner),
      rtpServer_(std::make_unique<CRTPServerBase>(new CThreadMutex(), CRTPServerBase::kModeSocketObjects)),
      rtpThread_(std::make_unique<CRTPThread>(rtpServer_.get(), "rtp-playback"))
{
}

CPlaybackProcessor::~CPlaybackProcessor()
{
    CPlaybackProcessor::stop();
    rtpThread_.reset();
}

bool CPlaybackProcessor::start()
{
    rtpThread_->start();
    return CProcessorBase::start();
}

bool CPlaybackProcessor::stop()
{
    const bool stopped = CProcessorBase::stop();
    for (auto& [key, sessions] : serverSessions_) {
        for (auto& [id, session] : sessions) {
            session->RequestStop();  // no wait for queue space holds the RTP thread
        }
    }
    rtpThread_->stop();
    for (auto& [id, session] : directSessions_) {
        StopDeviceSession(*session);
    }
    directSessions_.clear();
    for (auto& [key, sessions] : serverSessions_) {
        for (auto& [id, session] : sessions) {
            ReleaseUnit(*session);
        }
    }
    serverSessions_.clear();
    tasks_.clear();
    std::map<int64_t, std::unique_ptr<CRTSPClientCommMdl>> gone;
    {
        std::lock_guard<std::mutex> guard(connectionLock_);
        gone.swap(connections_);
    }
    gone.clear();
    return stopped;
}

int CPlaybackProcessor::run()
{
    const bool empty = DispatchOne() != 0;
    CDeviceVisitorManager::GetInstance()->CheckIdle();
    if (empty) {
        WaitForMessage(kIdleMs);
    }
    return 0;
}

CDataCenter* CPlaybackProcessor::Store() const
{
    return owner_->GetDataCenter();
}

void CPlaybackProcessor::Post(LOGIC_MESSAGE msg)
{
    if (Parent() != nullptr) {
        Parent()->PutMessage(msg);
    }
}

void CPlaybackProcessor::Answer(const LOGIC_MESSAGE& original, int32_t result, int32_t param0)
{
    LOGIC_MESSAGE answer = BuildResponse(original, result);
    answer.param[0] = param0;
    Post(answer);
}

CRTSPClientCommMdl* CPlaybackProcessor::FindConnection(int64_t key)
{
    auto it = connections_.find(key);
    return it == connections_.end() ? nullptr : it->second.get();
}

CPlaybackSession* CPlaybackProcessor::FindServerSession(int64_t key, int32_t sessionId)
{
    auto table = serverSessions_.find(key);
    if (table == serverSessions_.end()) {
        return nullptr;
    }
    auto it = table->second.find(sessionId);
    return it == table->second.end() ? nullptr : it->second.get();
}

PLAYBACK_STREAM* CPlaybackProcessor::FindStream(int32_t playbackId, int32_t window)
{
    auto task = tasks_.find(playbackId);
    if (task == tasks_.end()) {
        return nullptr;
    }
    auto it = task->second.streams.find(window);
    return it == task->second.streams.end() ? nullptr : &it->second;
}

void CPlaybackProcessor::RemoveStream(int32_t playbackId, int32_t window)
{
    auto task = tasks_.find(playbackId);
    if (task == tasks_.end()) {
        return;
    }
    task->second.streams.erase(window);
    if (task->second.streams.empty()) {
        tasks_.erase(task);
    }
}

void CPlaybackProcessor::EraseServerSession(int64_t key, int32_t sessionId)
{
    auto table = serverSessions_.find(key);
    if (table != serverSessions_.end()) {
        table->second.erase(sessionId);
    }
}

void CPlaybackProcessor::SendRtsp(CPlaybackSession& session, int32_t code, int32_t rangeKind, int64_t from, int64_t to,
                                  int32_t origId)
{
    CRTSPClientCommMdl* connection = FindConnection(session.connectionKey);
    if (connection == nullptr) {
        return;
    }
    LOGIC_MESSAGE m = NewMessage(code, LK_REQUEST, LM_RTSP);
    m.dst.key = session.connectionKey;
    OV_CopyString(m.text1, session.mediaUrl);
    m.param[1] = static_cast<int32_t>(session.token);
    m.param[4] = session.SessionId();
    if (code != LOT_Rtsp_Setup) {
        OV_CopyString(m.text2, session.rtspSession);
    }
    if (code == LOT_Rtsp_Play) {
        m.param[0] = rangeKind;
        SetParam64(m, 6, from);
        SetParam64(m, 8, to);
    } else if (code == LOT_Rtsp_Pause) {
        m.param[0] = kRangeNone;
    }
    m.origId = origId;
    SendRequest(connection, m);
}

void CPlaybackProcessor::NotifyStopPlayback(int32_t cmsSession)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Cms_StopPlayback, LK_NOTIFY, LM_CMS);
    m.param[0] = cmsSession;
    Post(m);
}

void CPlaybackProcessor::ReleaseUnit(CPlaybackSession& session)
{
    // The RTP thread may wait inside the session for queue space: it is let go first.
    session.RequestStop();
    CRTPCommUnit* unit = session.Unit();
    if (unit != nullptr && unit->serverSlot() >= 0) {
        rtpServer_->removeSession(unit->serverSlot());
        unit->setServerSlot(-1);
    }
}

void CPlaybackProcessor::StopServerSession(CPlaybackSession& session)
{
    ReleaseUnit(session);
    session.stop();
    if (session.rtspSession[0] != '\0') {
        SendRtsp(session, LOT_Rtsp_Teardown, kRangeNone, 0, 0, 0);
    }
    if (session.cmsSession != 0) {
        NotifyStopPlayback(session.cmsSession);
    }
}

void CPlaybackProcessor::StopDeviceSession(CPlaybackSession& session)
{
    session.stop();
    CDeviceVisitor* visitor = CDeviceVisitorManager::GetInstance()->FindVisitorByKey(session.deviceKey);
    if (visitor != nullptr && session.deviceHandle.load() >= 0) {
        visitor->StopPlayBack(session.deviceHandle.load());
        session.deviceHandle = -1;
    }
}

// ---- session events -------------------------------------------------------------------------

void CPlaybackProcessor::OnPlaybackEvent(int32_t event, CPlaybackSession* session, int64_t value)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Ui_PlaybackEvent, LK_NOTIFY, LM_UI);
    m.param[0] = event;
    m.param[1] = session->mode;
    m.param[4] = IsFileMode(session->mode) ? session->fileIndex : 0;
    m.param[5] = session->playbackId;
    if (event == PBE_PROGRESS) {
        SetParam64(m, 6, value);
        Post(m);
        return;
    }
    if (event == PBE_PART_DONE) {
        m.id = LOT_Ui_DownloadPartDone;
        OV_CopyString(m.text1, session->Folder().c_str());
        OV_CopyString(m.text2, session->PreviousPartName().c_str());
        SetParam64(m, 6, session->PartStart());
        SetParam64(m, 8, session->PartEnd());
        Post(m);
        m.id = LOT_Ui_DownloadPartStarted;
        OV_CopyString(m.text2, session->CurrentFileName().c_str());
        Post(m);
        return;
    }
    if (event == PBE_DOWNLOAD_DONE) {
        if (IsFileMode(session->mode)) {
            const std::string name = session->CurrentFileName();
            const int32_t written = static_cast<int32_t>(session->WrittenBytes());
            Store()->UpdateFilePlayback(session->playbackId, [&](PLAYBACK_FILE_REQUEST& r) {
                r.text = name;
                playbackreq::SetWritten(r, written);
            });
        }
        m.id = LOT_Ui_DownloadPartDone;
        OV_CopyString(m.text1, session->Folder().c_str());
        OV_CopyString(m.text2, session->CurrentFileName().c_str());
        SetParam64(m, 6, session->SpanStart());
        SetParam64(m, 8, session->SpanEnd());
        Post(m);
        return;
    }
    Post(m);
}

int32_t CPlaybackProcessor::PauseSource(CPlaybackSession* session, int32_t pause)
{
    if (session == nullptr) {
        return -1;
    }
    if (session->IsDirect() != 0) {
        CDeviceVisitor* visitor = CDeviceVisitorManager::GetInstance()->FindVisitorByKey(session->deviceKey);
        if (visitor != nullptr) {
            visitor->PausePlayBack(session->deviceHandle.load(), pause);
        }
        return 1;
    }
    std::lock_guard<std::mutex> guard(connectionLock_);
    if (FindConnection(session->connectionKey) == nullptr) {
        return 1;
    }
    LOGIC_MESSAGE flow = NewMessage(LOT_Play_FlowControl, LK_REQUEST, LM_PLAYBACK);
    flow.param[0] = session->playbackId;
    flow.param[1] = pause;
    SendRtsp(*session, pause != 0 ? LOT_Rtsp_Pause : LOT_Rtsp_Play, kRangeNone, 0, 0, PushOriginalMsg(flow));
    return 1;
}

// ---- requests -------------------------------------------------------------------------------

int32_t CPlaybackProcessor::OnRequest(const LOGIC_MESSAGE& msg)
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
            m.param[0] = msg.param[0];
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
    query.id[sizeof(query.id) - 1] = '\0';
    char deviceId[32] = {};
    int32_t channel = 0;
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
    std::vector<RECORD_ENTRY> entries(kRecordCapacity);
    int32_t count = 0;
    char card[33] = {};
    std::memcpy(card, query.cardInfo, sizeof(query.cardInfo));
    const int32_t r = visitor->QueryRecord(channel, query.type & 0xFF, query.beginTime, query.endTime, card,
                                           entries.data(), kRecordCapacity, &count, kQueryTimeLimitMs);
    if (r != 0) {
        return r == DV_TIMEOUT ? PBR_QUERY_TIMED_OUT : PBR_QUERY_FAILED;
    }
    if (count < 0 || count > kRecordCapacity) {
        count = count < 0 ? 0 : kRecordCapacity;
    }
    entries.resize(static_cast<size_t>(count));
    RECORD_QUERY_RESULT result;
    result.total = count;
    result.added = count;
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    result.beginTime = query.beginTime;
    result.endTime = query.endTime;
    Store()->SetRecordQueryResult(msg.param[0], result);
    Post(BuildResponse(msg, LR_OK));
    return 0;
}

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
        const std::string saved = record->text.empty() ? nameTemplate : record->text;
        const bool newFile = record->fileIndex <= 0 && !resume;
        int64_t spanStart = playbackreq::SpanStart(*record);
        int64_t spanEnd = playbackreq::SpanEnd(*record);
        if (spanStart == 0 && spanEnd == 0 && record->fileIndex >= 0 &&
            static_cast<size_t>(record->fileIndex) < record->files.size()) {
            spanStart = record->files[static_cast<size_t>(record->fileIndex)].beginTime;
            spanEnd = record->files[static_cast<size_t>(record->fileIndex)].endTime;
        }
        session.SetSpanTimes(spanStart, spanEnd);
        session.SetCurrentFileName(newFile ? nameTemplate : saved);
        session.SetWrittenBytes(newFile ? 0 : playbackreq::Written(*record));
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
        if (spanStart == 0 && spanEnd == 0) {
            spanStart = record->beginTime;
            spanEnd = record->endTime;
        }
        session.SetSpanTimes(spanStart, spanEnd);
        if (resume) {
            if (record->text.empty()) {
                Store()->UpdateTimePlayback(playbackId, [&](PLAYBACK_TIME_REQUEST& r) { r.text = nameTemplate; });
            }
            const std::string saved = record->text.empty() ? nameTemplate : record->text;
            session.SetCurrentFileName(saved);
            // The file is scanned here also when the route was asked for after a scan: the session's
            // slicer must know where the file's frames lie to cut it where the stream goes on.
            session.ScanExistingFile(session.FolderPath(saved).c_str());
            const int64_t last = direct ? session.LastFrameTime() : playbackreq::LastFrameTime(*record);
            const int64_t estimate =
                playbackreq::ResumeEstimate(last, record->beginTime, record->endTime, playbackreq::SizeKb(*record));
            session.SetReceivedBytes(static_cast<uint64_t>(estimate > 0 ? estimate : 0));
            Store()->UpdateTimePlayback(playbackId, [&](PLAYBACK_TIME_REQUEST& r) {
                playbackreq::SetReceivedEstimate(r, static_cast<int32_t>(estimate));
            });
        } else {
            session.SetCurrentFileName(nameTemplate);
            session.SetWrittenBytes(0);
        }
    }
    return session.OpenDownloadFile(append ? 1 : 0);
}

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
        if (file->fileIndex < 0 || static_cast<size_t>(file->fileIndex) >= file->files.size()) {
            return PBR_BAD_FILE_INDEX;
        }
    } else {
        time = Store()->GetTimePlayback(playbackId);
        if (time == nullptr) {
            return PBR_NO_REQUEST;
        }
    }
    if (tasks_.count(playbackId) != 0) {
        return PBR_ID_IN_USE;
    }
    PLAYBACK_STREAM stream;
    OV_CopyStringN(stream.id, sizeof(stream.id), file != nullptr ? file->id : time->id, sizeof(stream.id) - 1);
    stream.isDevice = file != nullptr ? file->wholeDevice : time->wholeDevice;
    stream.direct = file != nullptr ? playbackreq::Direct(*file) : playbackreq::Direct(*time);
    stream.window = file != nullptr ? playbackreq::Window(*file) : playbackreq::Window(*time);
    stream.resume = msg.param[6];
    const int32_t right = Store()->CheckRight(stream.id, stream.isDevice != 0, stream.direct != 0,
                                              IsDownload(mode) ? kRightDownload : kRightPlayback);
    if (right != 0) {
        return RightResult(right);
    }
    if (stream.direct != 0) {
        const int32_t result = StartDirect(msg, stream);
        if (result != LR_OK) {
            return result;
        }
    } else {
        if (mode == PBM_DOWNLOAD_TIME && msg.param[6] != 0) {
            // The existing file is scanned now; the session takes the result when the route comes.
            auto device = std::make_unique<DEVICE_INFO>();
            CSliceFrameAnalyse scanner;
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
            if (scanner.ScanFile(&last, &sequence, saved.c_str()) == 0) {
                const int32_t size = static_cast<int32_t>(scanner.FileSize());
                Store()->UpdateTimePlayback(
                    playbackId, [&](PLAYBACK_TIME_REQUEST& r) { playbackreq::SetResumeScan(r, last, sequence, size); });
            }
        }
        LOGIC_MESSAGE route = NewMessage(LOT_Cms_StartPlayback, LK_REQUEST, LM_CMS);
        route.param[0] = playbackId;
        route.param[1] = mode;
        SetParam64(route, 4, stream.window);
        route.param[6] = msg.param[4];
        route.param[7] = msg.param[5];
        route.origId = PushOriginalMsg(msg);
        SendRequest(nullptr, route);
    }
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
    if (IsDownload(mode) && PrepareDownload(*session, msg, nullptr, true) != 0) {
        return PBR_FILE_FAILED;
    }
    int32_t handle = -1;
    int32_t r = DV_FAILED;
    if (file != nullptr) {
        r = visitor->PlayBackByFile(&session->entry, session.get(), &handle);
    } else if (time != nullptr) {
        int64_t from = time->beginTime;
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
    if (mode == PBM_DOWNLOAD_FILE && msg.param[6] != 0) {
        visitor->SeekPlayBack(handle, -1, KbBack(session->ReceivedBytes()));
    }
    stream.sessionId = sessionId;
    directSessions_[sessionId] = std::move(session);
    return LR_OK;
}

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
    const bool deleteFile = msg.param[6] == 1 && msg.param[7] == 0;
    if (stream.direct != 0) {
        auto it = directSessions_.find(stream.sessionId);
        if (it != directSessions_.end()) {
            it->second->SetDeleteFile(deleteFile);
            StopDeviceSession(*it->second);
            directSessions_.erase(it);
        }
    } else if (stream.sessionId != 0) {
        if (CPlaybackSession* session = FindServerSession(stream.connectionKey, stream.sessionId)) {
            session->SetDeleteFile(deleteFile);
            StopServerSession(*session);
            EraseServerSession(stream.connectionKey, stream.sessionId);
        }
    }
    if (IsFileMode(mode)) {
        RemoveStream(playbackId, stream.window);
    } else {
        tasks_.erase(task);
    }
    Post(BuildResponse(msg, LR_OK));
    return 0;
}

int32_t CPlaybackProcessor::Seek(const LOGIC_MESSAGE& msg)
{
    const int32_t playbackId = msg.param[0];
    auto task = tasks_.find(playbackId);
    const bool fileKnown = Store()->GetFilePlayback(playbackId) != nullptr;
    const bool timeKnown = Store()->GetTimePlayback(playbackId) != nullptr;
    if (task == tasks_.end()) {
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
    const int32_t reset = session->ResetForSeek(fileMode ? static_cast<uint32_t>(position) : 0);
    if (stream.direct == 0) {
        if (FindConnection(session->connectionKey) == nullptr) {
            return LR_BAD_PARAM;
        }
        if (fileMode) {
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

// ---- answers --------------------------------------------------------------------------------

int32_t CPlaybackProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    switch (answer.id) {
        case LOT_Cms_QueryRecord:
            OnQueryRecordResponse(answer, request);
            break;
        case LOT_Cms_StartPlayback:
            OnPlaybackRouteResponse(answer, request);
            break;
        case LOT_Cms_SaveTag:
        case LOT_Cms_QueryTag:
            OnTagResponse(answer, request);
            break;
        case LOT_Rtsp_Setup:
            OnSetupResponse(answer, request);
            break;
        case LOT_Rtsp_Play:
            OnPlayResponse(answer, request);
            break;
        case LOT_Rtsp_Pause:
            OnPauseResponse(answer, request);
            break;
        default:
            DiscardResponseObject(answer);
            break;
    }
    return 0;
}

void CPlaybackProcessor::OnQueryRecordResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE original;
    if (PopOriginalMsg(request.origId, &original) != 0) {
        return;
    }
    Answer(original, answer.result, answer.param[0]);
}

void CPlaybackProcessor::OnTagResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE original;
    if (PopOriginalMsg(request.origId, &original) != 0) {
        return;
    }
    LOGIC_MESSAGE reply = BuildResponse(original, answer.result);
    if (answer.id == LOT_Cms_SaveTag) {
        reply.param[1] = answer.param[1];
        for (int32_t i = 4; i <= 7; ++i) {
            reply.param[i] = answer.param[i];
        }
    } else {
        QEL_LOG(LOG_FINE, "CPlaybackProcessor::OnQueryTagResponse-> PopOriginalMsg(%d)", request.origId);
        reply.param[0] = answer.param[0];
    }
    Post(reply);
}

void CPlaybackProcessor::OnPlaybackRouteResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    OV_Ref<RUDMessage> object;
    if (answer.result == LR_OK) {
        object = OV_Ref<RUDMessage>::Adopt(TakeResponseObject(answer));
    }
    auto* route = dynamic_cast<RUDPlayStartResponse*>(object.get());
    const int32_t cmsSession = route != nullptr ? static_cast<int32_t>(route->session) : 0;
    LOGIC_MESSAGE original;
    if (PopOriginalMsg(request.origId, &original) != 0) {
        if (answer.result == LR_OK) {
            NotifyStopPlayback(cmsSession);
        }
        return;
    }
    const int32_t playbackId = request.param[0];
    const int32_t window = static_cast<int32_t>(GetParam64(request, 4));
    auto task = tasks_.find(playbackId);
    const int32_t mode = request.param[1];
    auto file = IsFileMode(mode) ? Store()->GetFilePlayback(playbackId) : nullptr;
    auto time = IsFileMode(mode) ? nullptr : Store()->GetTimePlayback(playbackId);
    if (task == tasks_.end() || (file == nullptr && time == nullptr)) {
        if (answer.result == LR_OK) {
            NotifyStopPlayback(cmsSession);
        }
        return;
    }
    PLAYBACK_STREAM* stream = FindStream(playbackId, window);
    if (stream == nullptr) {
        if (answer.result == LR_OK) {
            NotifyStopPlayback(cmsSession);
        }
        return;
    }
    if (answer.result != LR_OK || route == nullptr) {
        Answer(original, PBR_CMS_REFUSED, answer.param[0]);
        RemoveStream(playbackId, window);
        return;
    }
    auto device = std::make_unique<DEVICE_INFO>();
    if (Store()->GetDeviceInfoOf(stream->id, stream->isDevice != 0, device.get()) != 0) {
        NotifyStopPlayback(cmsSession);
        Answer(original, PBR_UNKNOWN_ID, 0);
        RemoveStream(playbackId, window);
        return;
    }
    AddressSet addresses;
    ParseAddressSet(route->url, &addresses);
    CRTSPClientCommMdl* connection = nullptr;
    for (auto& [key, candidate] : connections_) {
        if (candidate->Matches(addresses.addr, addresses.port) != 0) {
            connection = candidate.get();
            break;
        }
    }
    if (connection == nullptr) {
        auto created = std::make_unique<CRTSPClientCommMdl>(NextRtspConnectionKey(), 0, this);
        created->SetAddresses(addresses.addr, addresses.port);
        created->start();
        connection = created.get();
        std::lock_guard<std::mutex> guard(connectionLock_);
        connections_[created->Key()] = std::move(created);
    }
    const int32_t sessionId = sessionCounter_.fetch_add(1) + 1;
    auto session =
        std::make_unique<CPlaybackSession>(sessionId, stream->id, device->manufacturer, IsDownload(mode) ? 1 : 0, 0);
    session->SetListener(this);
    if ((IsDownload(mode) || stream->resume != 0) && PrepareDownload(*session, original, &task->second, false) != 0) {
        NotifyStopPlayback(cmsSession);
        Answer(original, PBR_FILE_FAILED, answer.param[0]);
        RemoveStream(playbackId, window);
        return;
    }
    session->Unit()->SetTransport(RTP_OVER_TCP);
    session->isDevice = stream->isDevice;
    session->fileIndex = file != nullptr ? file->fileIndex : 0;
    session->playbackId = playbackId;
    session->mode = mode;
    session->connectionKey = connection->Key();
    session->cmsSession = cmsSession;
    OV_CopyString(session->mediaUrl, route->url);
    session->token = route->token;
    session->windowIndex = window;
    if (file != nullptr) {
        session->startTime = file->value3[0];
        session->endTime = file->value3[1];
        if (file->fileIndex >= 0 && static_cast<size_t>(file->fileIndex) < file->files.size()) {
            session->entry = file->files[static_cast<size_t>(file->fileIndex)];
        }
    } else {
        session->startTime = time->beginTime;
        session->endTime = time->endTime;
    }
    stream->state = PBS_SETUP_SENT;
    stream->connectionKey = connection->Key();
    stream->sessionId = sessionId;
    CPlaybackSession& kept = *session;
    serverSessions_[connection->Key()][sessionId] = std::move(session);
    LOGIC_MESSAGE setup = NewMessage(LOT_Rtsp_Setup, LK_REQUEST, LM_RTSP);
    setup.dst.key = connection->Key();
    OV_CopyString(setup.text1, kept.mediaUrl);
    setup.param[1] = static_cast<int32_t>(kept.token);
    setup.param[4] = sessionId;
    setup.param[6] = request.param[6];
    setup.param[7] = request.param[7];
    setup.origId = PushOriginalMsg(original);
    SendRequest(connection, setup);
}

void CPlaybackProcessor::OnSetupResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE original;
    if (PopOriginalMsg(request.origId, &original) != 0) {
        return;
    }
    const int64_t key = request.dst.key;
    CPlaybackSession* session = FindServerSession(key, request.param[4]);
    CRTSPClientCommMdl* connection = FindConnection(key);
    if (session == nullptr || connection == nullptr) {
        return;
    }
    const int32_t playbackId = session->playbackId;
    const int32_t window = session->windowIndex;
    auto task = tasks_.find(playbackId);
    PLAYBACK_STREAM* stream = FindStream(playbackId, window);
    if (task == tasks_.end() || stream == nullptr) {
        return;
    }
    int32_t code = answer.result;
    if (code == LR_OK) {
        OV_CopyString(session->rtspSession, answer.text1);
        stream->state = PBS_SET_UP;
        int32_t first = 0;
        int32_t second = 0;
        CRTPCommUnit* unit = session->Unit();
        if (ParseServerPort(&second, answer.text2, &first) != 0) {
            code = PBR_NO_SERVER_PORT;
        } else if (unit->Connect(connection->CurrentAddress(), second, first) < 0) {
            code = PBR_CONNECT_FAILED;
        } else {
            unit->setServerSlot(rtpServer_->addSession(unit->Session()));
            if (GetParam64(request, 6) != 0) {
                Answer(original, LR_OK, session->SessionId());
                return;
            }
            int32_t rangeKind = kRangeNone;
            int64_t from = 0;
            int64_t to = 0;
            auto file = Store()->GetFilePlayback(playbackId);
            if (task->second.mode == PBM_DOWNLOAD_FILE && file != nullptr) {
                rangeKind = kRangeClock;
                from = file->value3[0];
                to = file->value3[1];
                if (session->ResumeMode()) {
                    if (session->entry.source == kDeviceRecordSource) {
                        rangeKind = kRangeByte;
                        from = KbBack(session->ReceivedBytes());
                        to = 0;
                    } else {
                        const int64_t back = session->LastFrameTime() - kResumeBackSeconds;
                        from = back > from ? back : from;
                    }
                } else if (file->fileIndex >= 1 && static_cast<size_t>(file->fileIndex) <= file->files.size()) {
                    from = file->files[static_cast<size_t>(file->fileIndex - 1)].endTime;
                }
            }
            SendRtsp(*session, LOT_Rtsp_Play, rangeKind, from, to, PushOriginalMsg(original));
            return;
        }
    }
    StopServerSession(*session);
    Answer(original, code, answer.param[0]);
    EraseServerSession(key, request.param[4]);
    RemoveStream(playbackId, window);
}

void CPlaybackProcessor::OnPlayResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE original;
    if (PopOriginalMsg(request.origId, &original) != 0) {
        return;
    }
    const int64_t key = request.dst.key;
    CPlaybackSession* session = FindServerSession(key, request.param[4]);
    if (session == nullptr) {
        return;
    }
    const int32_t playbackId = session->playbackId;
    const int32_t window = session->windowIndex;
    PLAYBACK_STREAM* stream = FindStream(playbackId, window);
    if (stream == nullptr) {
        return;
    }
    if (answer.result != LR_OK) {
        if (original.id == LOT_Play_Start || original.id == LOT_Play_StartAlias) {
            StopServerSession(*session);
            EraseServerSession(key, request.param[4]);
            RemoveStream(playbackId, window);
            Answer(original, PBR_PLAY_REFUSED, 0);
        } else if (original.id == LOT_Play_FlowControl) {
            session->paused.store(session->paused.load() != 0 ? 0 : 1);
        } else {
            Answer(original, PBR_PLAY_REFUSED, 0);
        }
        return;
    }
    stream->state = PBS_PLAYING;
    if (original.id == LOT_Play_Seek || original.id == LOT_Play_SeekAlias) {
        session->ResetForSeek(0);
    }
    if (original.id != LOT_Play_FlowControl) {
        Answer(original, LR_OK, session->SessionId());
    }
}

void CPlaybackProcessor::OnPauseResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE original;
    if (PopOriginalMsg(request.origId, &original) != 0) {
        return;
    }
    if (answer.result == LR_OK) {
        return;
    }
    if (CPlaybackSession* session = FindServerSession(request.dst.key, request.param[4])) {
        session->paused.store(session->paused.load() != 0 ? 0 : 1);
    }
}

// ---- notifications --------------------------------------------------------------------------

int32_t CPlaybackProcessor::OnNotify(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Play_Snapshot:
            OnSnapshot(msg);
            break;
        case LOT_Play_RightsChanged:
            OnRightsRefresh();
            break;
        case LOT_Play_ServerNotice:
            OnMediaServerLost(msg);
            break;
        case LOT_Play_ServerEvent:
            OnServerStopPlayback(msg);
            break;
        default:
            break;
    }
    return 0;
}

void CPlaybackProcessor::OnSnapshot(const LOGIC_MESSAGE& msg)
{
    PLAYBACK_STREAM* stream = FindStream(msg.param[0], msg.param[1]);
    if (stream == nullptr || stream->direct != 0 || stream->sessionId == 0) {
        return;
    }
    if (FindServerSession(stream->connectionKey, stream->sessionId) == nullptr) {
        return;
    }
    if (CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(stream->window)) {
        char path[256];
        OV_CopyString(path, msg.text2);
        channel->SnapPicture(stream->window, path, kSnapshotFormat);
    }
}

void CPlaybackProcessor::OnRightsRefresh()
{
    for (auto& [key, sessions] : serverSessions_) {
        for (auto it = sessions.begin(); it != sessions.end();) {
            CPlaybackSession& session = *it->second;
            const char* id = session.Id().c_str();
            const int32_t r = Store()->CheckRight(id, Store()->IsDeviceIPC(id) != 0, false,
                                                  session.IsDownload() != 0 ? kRightDownload : kRightPlayback);
            if (r == 0) {
                ++it;
                continue;
            }
            StopServerSession(session);
            RemoveStream(session.playbackId, session.windowIndex);
            OnPlaybackEvent(r == 1 ? PBE_NO_RIGHT : PBE_UNKNOWN_ID, &session, 0);
            it = sessions.erase(it);
        }
    }
    for (auto it = directSessions_.begin(); it != directSessions_.end();) {
        CPlaybackSession& session = *it->second;
        const char* id = session.Id().c_str();
        const int32_t r = Store()->CheckRight(id, Store()->IsDeviceIPC(id) != 0, true,
                                              session.IsDownload() != 0 ? kRightDownload : kRightPlayback);
        if (r == 0) {
            ++it;
            continue;
        }
        StopDeviceSession(session);
        RemoveStream(session.playbackId, session.windowIndex);
        const int32_t event = r == 1 ? PBE_NO_RIGHT : r == 2 ? PBE_UNKNOWN_ID : PBE_NO_SECOND_RIGHT;
        OnPlaybackEvent(event, &session, 0);
        if (r == 2) {
            CDeviceVisitorManager::GetInstance()->RemoveVisitor(session.deviceKey.c_str());
        }
        it = directSessions_.erase(it);
    }
}

void CPlaybackProcessor::OnMediaServerLost(const LOGIC_MESSAGE& msg)
{
    AddressSet addresses;
    ParseAddressSet(msg.text1, &addresses);
    auto found = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->second->Matches(addresses.addr, addresses.port) != 0) {
            found = it;
            break;
        }
    }
    if (found == connections_.end()) {
        return;
    }
    const int64_t key = found->first;
    auto table = serverSessions_.find(key);
    if (table != serverSessions_.end()) {
        for (auto& [id, session] : table->second) {
            ReleaseUnit(*session);
            session->stop();
            RemoveStream(session->playbackId, session->windowIndex);
            OnPlaybackEvent(PBE_SERVER_LOST, session.get(), 0);
        }
        serverSessions_.erase(table);
    }
    std::unique_ptr<CRTSPClientCommMdl> gone;
    {
        std::lock_guard<std::mutex> guard(connectionLock_);
        gone = std::move(found->second);
        connections_.erase(found);
    }
}

void CPlaybackProcessor::OnServerStopPlayback(const LOGIC_MESSAGE& msg)
{
    for (auto& [key, sessions] : serverSessions_) {
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            CPlaybackSession& session = *it->second;
            if (session.cmsSession != msg.param[0]) {
                continue;
            }
            ReleaseUnit(session);
            session.stop();
            RemoveStream(session.playbackId, session.windowIndex);
            OnPlaybackEvent(PBE_STOPPED_BY_CMS, &session, 0);
            sessions.erase(it);
            return;
        }
    }
}
