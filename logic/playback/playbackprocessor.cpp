// The playback processor as coordinator: its thread, its tables of streams, server and device
// sessions, the events of its sessions, and the notifications of the CMS and the UI. Requests are
// handled in playbackprocessorrequests.cpp, answers in playbackprocessoranswers.cpp.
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
#include "logic/playback/playbackprocessorshared.h"
#include "logic/playback/playbackrequests.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops2/mediasessionmessages.h"

using namespace playbackproc;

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
            if (r == RIGHT_CHECK_GRANTED) {
                ++it;
                continue;
            }
            StopServerSession(session);
            RemoveStream(session.playbackId, session.windowIndex);
            OnPlaybackEvent(r == RIGHT_CHECK_DENIED ? PBE_NO_RIGHT : PBE_UNKNOWN_ID, &session, 0);
            it = sessions.erase(it);
        }
    }
    for (auto it = directSessions_.begin(); it != directSessions_.end();) {
        CPlaybackSession& session = *it->second;
        const char* id = session.Id().c_str();
        const int32_t r = Store()->CheckRight(id, Store()->IsDeviceIPC(id) != 0, true,
                                              session.IsDownload() != 0 ? kRightDownload : kRightPlayback);
        if (r == RIGHT_CHECK_GRANTED) {
            ++it;
            continue;
        }
        StopDeviceSession(session);
        RemoveStream(session.playbackId, session.windowIndex);
        const int32_t event = r == RIGHT_CHECK_DENIED       ? PBE_NO_RIGHT
                              : r == RIGHT_CHECK_UNKNOWN_ID ? PBE_UNKNOWN_ID
                                                            : PBE_NO_SECOND_RIGHT;
        OnPlaybackEvent(event, &session, 0);
        if (r == RIGHT_CHECK_UNKNOWN_ID) {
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
