/*
 * Runs live view: messages arrive in OnRequest, OnNotify and OnResponse and act on one LIVE_STREAM
 * record per camera and stream type in streams_. Open leads a server stream through the proxy, if
 * one is used, to the CMS route answer and then to RTSP setup and play; in visitor mode OpenDirect
 * starts it on the device itself. The record refers by id to a CRealMonitorSession in
 * serverSessions_ or deviceSessions_, which holds the network unit and the player. On teardown the
 * session is closed with the data in the record before the record is erased.
 */
#include "logic/live/realmonitorprocessor.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/responseobject.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/live/livesettings.h"
#include "logic/live/realmonitorshared.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/win/process.h"
#include "protocol/clientops2/liveops.h"

using namespace realmonitor;

namespace {

// A function-local static is built on first use, so SetSnapshotOpener works even when called while
// other statics are still being constructed.
std::mutex& SnapshotOpenerLock()
{
    static std::mutex lock;
    return lock;
}

// Callers must hold SnapshotOpenerLock while they use the returned reference.
SnapshotOpener& CurrentSnapshotOpener()
{
    static SnapshotOpener opener;
    return opener;
}

// A saved snapshot is shown to the user with the desktop's picture viewer.
void OpenSnapshot(const char* path)
{
    // The opener is copied under the lock and called outside it. A slow opener then blocks no one
    // in SetSnapshotOpener, and an opener that calls SetSnapshotOpener itself does not deadlock.
    SnapshotOpener opener;
    {
        std::lock_guard<std::mutex> guard(SnapshotOpenerLock());
        opener = CurrentSnapshotOpener();
    }
    // With no opener set, the desktop's viewer is used.
    const bool opened = opener ? opener(path) : qel::OpenWithDesktop(path);
    if (!opened) {
        QEL_LOG(LOG_WARNING, "the snapshot %s could not be opened", path);
    }
}

}  // namespace

// An empty opener brings the desktop's viewer back. A snapshot being opened at this moment still
// uses the copy it took.
void SetSnapshotOpener(SnapshotOpener opener)
{
    std::lock_guard<std::mutex> guard(SnapshotOpenerLock());
    CurrentSnapshotOpener() = std::move(opener);
}

// Each transport has its own server and its own thread. The threads hold plain pointers to the
// servers, so they must not outlive them; nothing runs until start().
CRealMonitorProcessor::CRealMonitorProcessor(CLogicMdlImp* owner)
    : CProcessorBase(owner, "live-view"),
      owner_(owner),
      tcpServer_(std::make_unique<CRTPServerBase>(new CThreadMutex(), CRTPServerBase::kModeSocketObjects)),
      udpServer_(std::make_unique<CRTPServerBase>(new CThreadMutex(), CRTPServerBase::kModeRaw)),
      tcpThread_(std::make_unique<CRTPThread>(tcpServer_.get(), "rtp-live-tcp")),
      udpThread_(std::make_unique<CRTPThread>(udpServer_.get(), "rtp-live-udp"))
{
}

// Stops the threads first so that the sessions can be closed undisturbed. Server sessions leave
// their RTP server without a teardown or a CMS stop. Device sessions go through
// CloseDeviceSession, because the visitor was given a pointer to them. The thread objects go
// before the servers they point to.
CRealMonitorProcessor::~CRealMonitorProcessor()
{
    stop();
    for (auto& [key, sessions] : serverSessions_) {
        for (auto& [id, session] : sessions) {
            CRTPCommUnit* unit = session->Unit();
            if (unit->serverSlot() >= 0) {
                (unit->transport() == RTP_OVER_TCP ? tcpServer_ : udpServer_)->removeSession(unit->serverSlot());
                unit->setServerSlot(-1);
            }
            FreePlayerSlot(session->PlayerSlot());
        }
    }
    serverSessions_.clear();
    for (auto& [id, session] : deviceSessions_) {
        const LIVE_STREAM* stream = FindStream(session->CameraId(), session->StreamType());
        CloseDeviceSession(stream != nullptr ? *stream : LIVE_STREAM{}, *session);
    }
    deviceSessions_.clear();
    connections_.Clear();
    tcpThread_.reset();
    udpThread_.reset();
}

// The RTP threads and the connections run before the message loop, so the first open that is
// dispatched finds them running.
bool CRealMonitorProcessor::start()
{
    tcpThread_->start();
    udpThread_->start();
    connections_.StartAll();
    return CProcessorBase::start();
}

// Message processing stops first, so that no message starts a new stream while the threads and
// connections go down. The destructor calls this too, so it has to bear a second call.
bool CRealMonitorProcessor::stop()
{
    const bool stopped = CProcessorBase::stop();
    tcpThread_->stop();
    udpThread_->stop();
    connections_.StopAll();
    return stopped;
}

// One pass handles at most one message and then refreshes the rate overlays. It waits only after
// finding the queue empty, so a backlog is worked off without pauses between messages.
int CRealMonitorProcessor::run()
{
    const bool empty = DispatchOne() != 0;
    if (GetLiveViewSettings().showRate.load() != 0) {
        const int64_t now = OV_GetMilliseconds();
        for (auto& [key, sessions] : serverSessions_) {
            for (auto& [id, session] : sessions) {
                session->UpdateRateOsd(now);
            }
        }
    }
    if (empty) {
        // The rate overlays are the only work of a pass without a message.
        WaitForMessage(GetLiveViewSettings().showRate.load() != 0 ? kIdleMs : kQuietMs);
    }
    return 0;
}

CDataCenter* CRealMonitorProcessor::Store() const
{
    return owner_->GetDataCenter();
}

// Only copies the reason, stream type and camera into a message to this processor. SessionEvent
// does the teardown later, because destroying the session here would pull it away under its own
// call.
void CRealMonitorProcessor::OnStreamEvent(int32_t reason, CRealMonitorSession* session)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Live_StreamEvent, LK_NOTIFY, LM_LIVE_VIEW);
    records::LiveStreamEvent{.reason = reason, .streamType = session->StreamType(), .cameraId = session->CameraId()}
        .Write(m);
    Post(m);
}

void CRealMonitorProcessor::Post(LOGIC_MESSAGE msg)
{
    // Without a parent the message is dropped silently.
    if (Parent() != nullptr) {
        Parent()->PutMessage(msg);
    }
}

// The type is normalised by StreamTypeOf before it enters the key, so a raw type from a request
// finds the same record as the stored one. The pointer is good only until the record is erased,
// for example by RemoveStream.
LIVE_STREAM* CRealMonitorProcessor::FindStream(const char* cameraId, int32_t streamType)
{
    auto it = streams_.find(StreamKey(cameraId, StreamTypeOf(streamType)));
    return it == streams_.end() ? nullptr : &it->second;
}

CRealMonitorSession* CRealMonitorProcessor::FindSession(const LIVE_STREAM& stream)
{
    // Id 0 marks a record that has no session yet, as between Open and OnRouteAnswer.
    if (stream.sessionId == 0) {
        return nullptr;
    }
    if (stream.devicePath != 0) {
        auto it = deviceSessions_.find(stream.sessionId);
        return it == deviceSessions_.end() ? nullptr : it->second.get();
    }
    // Server sessions are grouped by connection, so both the connection key and the session id are
    // needed; device sessions are found by id alone.
    auto table = serverSessions_.find(stream.connectionKey);
    if (table == serverSessions_.end()) {
        return nullptr;
    }
    auto it = table->second.find(stream.sessionId);
    return it == table->second.end() ? nullptr : it->second.get();
}

// Reads just the camera and device flag from the record, so a temporary one that never entered
// streams_ will do.
void CRealMonitorProcessor::ReportWindow(const LIVE_STREAM& stream, int32_t window, int32_t code)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Ui_LiveState, LK_NOTIFY, LM_UI);
    records::LiveState{.code = code, .window = window, .deviceFlag = stream.deviceFlag, .cameraId = stream.cameraId}
        .Write(m);
    Post(m);
}

// Sends one message per window of the record, inactive ones included, so it has to run before
// RemoveStream erases them.
void CRealMonitorProcessor::ReportAll(const LIVE_STREAM& stream, int32_t code, int32_t detail)
{
    for (const auto& [window, entry] : stream.windows) {
        LOGIC_MESSAGE m = NewMessage(LOT_Ui_LiveState, LK_NOTIFY, LM_UI);
        records::LiveState{.code = code,
                           .detail = detail,
                           .window = window,
                           .deviceFlag = stream.deviceFlag,
                           .cameraId = stream.cameraId}
            .Write(m);
        Post(m);
    }
}

// Names the camera and no window, so it also works after the record is gone.
void CRealMonitorProcessor::ReportEnd(const char* cameraId, int32_t reason)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Ui_LiveEnded, LK_NOTIFY, LM_UI);
    records::LiveEnded{.reason = reason, .cameraId = cameraId}.Write(m);
    Post(m);
}

void CRealMonitorProcessor::SendStopVideo(uint32_t cmsSession)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Cms_StopVideo, LK_NOTIFY, LM_CMS);
    records::CmsMediaSession{.cmsSession = static_cast<int32_t>(cmsSession)}.Write(m);
    Post(m);
}

// Builds each RTSP request from the record, whose url, token, connection key and ids must be set
// before the call. Setup carries the local port; the others carry the RTSP session that the setup
// answer delivered.
void CRealMonitorProcessor::SendRtsp(const LIVE_STREAM& stream, int32_t code, int32_t localPort)
{
    LOGIC_MESSAGE m = NewMessage(code, LK_REQUEST, LM_RTSP);
    records::RtspRequest request;
    request.url = stream.mediaUrl;
    request.token = static_cast<int32_t>(stream.token);
    if (code == LOT_Rtsp_Setup) {
        request.localPort = localPort;
    } else {
        request.session = stream.rtspSession;
    }
    // The origin leads OnSetupAnswer and OnPlayAnswer back to the session. A teardown carries
    // none, as its session is being closed.
    if (code != LOT_Rtsp_Teardown) {
        request.origin = stream.sessionId;
    }
    request.Write(m);
    connections_.Send(stream.connectionKey, m);
}

// For LOT_Proxy_TakeStream the origin is the number under which Open stored its message; a release
// passes 0. A camera that cannot be resolved ends the call silently, so a caller that waits for an
// answer must check that first, as Open does.
void CRealMonitorProcessor::SendProxy(int32_t code, const char* cameraId, int32_t origin)
{
    auto device = std::make_unique<DEVICE_INFO>();
    int32_t number = 0;
    CDataCenter::DeviceLogin login;
    // The address is copied under the index lock: a rebuild frees the node it is read from.
    if (Store()->ResolveDeviceOrChannel(cameraId, device.get(), &number) != 0 ||
        Store()->GetDeviceLogin(device->deviceId, &login) != 0) {
        return;
    }
    LOGIC_MESSAGE m = NewMessage(code, LK_REQUEST, LM_PROXY);
    records::ProxyStream{.port = login.port,
                         .channel = number,
                         .rightLevel = Store()->RightLevel(),
                         .address = login.ip,
                         .origin = origin}
        .Write(m);
    SendRequest(nullptr, m);
}

// Releases what the session holds but leaves it in its table; the caller erases it. The unit
// leaves its server before the player stops, so received data is cut off first.
void CRealMonitorProcessor::CloseServerSession(const LIVE_STREAM& stream, CRealMonitorSession& session)
{
    CRTPCommUnit* unit = session.Unit();
    if (unit->serverSlot() >= 0) {
        (unit->transport() == RTP_OVER_TCP ? tcpServer_ : udpServer_)->removeSession(unit->serverSlot());
        unit->setServerSlot(-1);
    }
    if (session.HasPlayer()) {
        FreePlayerSlot(session.PlayerSlot());
        session.StopPlayer();
    }
    // A teardown makes sense only after a setup answer has delivered an RTSP session and while the
    // connection is still known. The CMS stop below does not depend on either.
    if (stream.rtspSession[0] != '\0' && connections_.Has(stream.connectionKey)) {
        SendRtsp(stream, LOT_Rtsp_Teardown, 0);
    }
    if (stream.cmsSession != 0) {
        SendStopVideo(stream.cmsSession);
    }
}

// The visitor stops before the player does. It holds the session pointer from StartRealPlay, so
// this must also happen before the caller erases the session.
void CRealMonitorProcessor::CloseDeviceSession(const LIVE_STREAM& stream, CRealMonitorSession& session)
{
    CDeviceVisitor* visitor = CDeviceVisitorManager::GetInstance()->FindVisitor(stream.deviceId, stream.streamType);
    if (visitor != nullptr) {
        visitor->StopRealPlay(stream.realPlayHandle);
    }
    if (session.HasPlayer()) {
        FreePlayerSlot(session.PlayerSlot());
        session.StopPlayer();
    }
}

// Closes the session and erases it from its table but keeps the record. A record without a
// session, such as one still waiting for its route, passes through without effect.
void CRealMonitorProcessor::DropSession(const LIVE_STREAM& stream)
{
    if (stream.devicePath != 0) {
        auto it = deviceSessions_.find(stream.sessionId);
        if (it != deviceSessions_.end()) {
            CloseDeviceSession(stream, *it->second);
            deviceSessions_.erase(it);
        }
        return;
    }
    auto table = serverSessions_.find(stream.connectionKey);
    if (table == serverSessions_.end()) {
        return;
    }
    auto it = table->second.find(stream.sessionId);
    if (it != table->second.end()) {
        CloseServerSession(stream, *it->second);
        table->second.erase(it);
    }
}

// Erases the record last, so references to it are dead afterwards. Callers pass false for
// proxyFlag when the proxy has nothing to release: it refused the stream, or the release has
// already been sent.
void CRealMonitorProcessor::RemoveStream(const char* cameraId, int32_t streamType, bool proxyFlag)
{
    const std::string camera = cameraId;  // cameraId may point into the record
    if (GetLiveViewSettings().useProxy.load() != 0) {
        if (proxyFlag) {
            SendProxy(LOT_Proxy_ReleaseStream, camera.c_str(), 0);
        }
        Store()->RemoveProxyChannel(camera.c_str());
    }
    streams_.erase(StreamKey(camera, StreamTypeOf(streamType)));
}

void CRealMonitorProcessor::ClearLocalRecord(const char* cameraId)
{
    if (Store()->GetLocalRecordFlag(cameraId) != 0) {
        Store()->SetLocalRecordFlag(cameraId, 0);
    }
}

void CRealMonitorProcessor::StartPlayer(LIVE_STREAM& stream, CRealMonitorSession& session, int32_t slot)
{
    session.Play(slot, &stream.windows);
}

// ---- requests and notifications ---------------------------------------------------------------

template <class F>
int32_t CRealMonitorProcessor::OnPlayer(const char* cameraId, int32_t streamType, F&& f)
{
    // Returns -1 when the stream or its session is missing, otherwise whatever WithPlayer gives
    // for the function.
    LIVE_STREAM* stream = FindStream(cameraId, streamType);
    if (stream == nullptr) {
        return -1;
    }
    CRealMonitorSession* session = FindSession(*stream);
    if (session == nullptr) {
        return -1;
    }
    return session->WithPlayer(f);
}

// An unknown id returns LR_NOT_HANDLED and a failed action LR_BAD_PARAM, both without posting a
// response here. Success posts LR_OK and returns 0.
int32_t CRealMonitorProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    int32_t result = 0;
    bool answered = false;
    switch (msg.id) {
        case LOT_Live_CloseWindow:
            result = CloseWindow(msg);
            break;
        case LOT_Live_CloseCamera:
            result = CloseCamera(msg);
            break;
        case LOT_Live_PauseWindow:
            result = PauseWindow(msg);
            break;
        case LOT_Live_ExchangeWindows:
            result = ExchangeWindows(msg, &answered);
            // Exchanging a stream with itself sets answered, and then no response is sent.
            if (result == 0 && answered) {
                return 0;
            }
            break;
        case LOT_Live_StartRecord: {
            const records::LivePlayer player = records::LivePlayer::Read(msg);
            char path[256];
            OV_CopyString(path, player.path.c_str());
            // The player's result is folded to 0 or -1, because a positive value would otherwise
            // count as a failure at the end of this method.
            result = OnPlayer(player.cameraId.c_str(), player.streamType,
                              [&](COvelaPlayer& p) { return p.startRecord(path, player.value) < 0 ? -1 : 0; });
            break;
        }
        case LOT_Live_StopRecord: {
            const records::LivePlayer player = records::LivePlayer::Read(msg);
            result = OnPlayer(player.cameraId.c_str(), player.streamType,
                              [](COvelaPlayer& p) { return p.stopRecord() < 0 ? -1 : 0; });
            break;
        }
        case LOT_Live_EnableIvsDraw: {
            const records::LiveIvsDraw draw = records::LiveIvsDraw::Read(msg);
            LIVE_STREAM* stream = FindStream(draw.cameraId.c_str(), draw.streamType);
            CRealMonitorSession* session = stream != nullptr ? FindSession(*stream) : nullptr;
            if (session == nullptr) {
                return LR_BAD_PARAM;
            }
            session->EnableIvsDraw(draw.window, true);
            break;
        }
        // As a request this just saves the picture and answers; the notification of the same id
        // also opens it for the user.
        case LOT_Live_Snapshot: {
            const records::LivePlayer player = records::LivePlayer::Read(msg);
            char path[256];
            OV_CopyString(path, player.path.c_str());
            result = OnPlayer(player.cameraId.c_str(), player.streamType, [&](COvelaPlayer& p) {
                return p.snapPicture(path, static_cast<__tOvelaPicFormats>(player.value)) < 0 ? -1 : 0;
            });
            break;
        }
        default:
            return LR_NOT_HANDLED;
    }
    if (result != 0) {
        return LR_BAD_PARAM;
    }
    Post(BuildResponse(msg, LR_OK));
    return 0;
}

// Returns 0 for each id, so failures do not reach the sender. Unknown ids are ignored.
int32_t CRealMonitorProcessor::OnNotify(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Live_Open:
            Open(msg);
            break;
        case LOT_Live_SetModel: {
            const records::LivePlayer player = records::LivePlayer::Read(msg);
            OnPlayer(player.cameraId.c_str(), player.streamType,
                     [&](COvelaPlayer& p) { return p.setModel(static_cast<OvelaPlayerModel>(player.value)); });
            break;
        }
        case LOT_Live_Snapshot: {
            const records::LivePlayer player = records::LivePlayer::Read(msg);
            char path[256];
            OV_CopyString(path, player.path.c_str());
            const int32_t saved = OnPlayer(player.cameraId.c_str(), player.streamType, [&](COvelaPlayer& p) {
                return p.snapPicture(path, static_cast<__tOvelaPicFormats>(player.value)) < 0 ? -1 : 0;
            });
            // The viewer is started only after the player has saved the picture, so a failed
            // snapshot opens nothing.
            if (saved == 0) {
                OpenSnapshot(path);
            }
            break;
        }
        case LOT_Live_OpenSound: {
            const records::LivePlayer player = records::LivePlayer::Read(msg);
            OnPlayer(player.cameraId.c_str(), player.streamType, [](COvelaPlayer& p) { return p.openSound(); });
            break;
        }
        case LOT_Live_ShowOsdImage:
        case LOT_Live_HideOsdImage: {
            const records::LiveOsd osd = records::LiveOsd::Read(msg);
            LIVE_STREAM* stream = FindStream(osd.cameraId.c_str(), osd.streamType);
            if (stream == nullptr) {
                break;
            }
            auto w = stream->windows.find(osd.window);
            if (w == stream->windows.end()) {
                break;
            }
            LIVE_WINDOW& entry = w->second;
            CRealMonitorSession* session = FindSession(*stream);
            const OvelaHwnd window = static_cast<OvelaHwnd>(osd.window);
            if (msg.id == LOT_Live_ShowOsdImage) {
                // The entry keeps the settings whether or not a session exists to show them.
                entry.osdImageShown = 1;
                entry.osdImageFlag = osd.flag;
                // The position packs x into the low and y into the high 16 bits: 0x00C80064 gives
                // x = 100 and y = 200.
                entry.osdImageX = static_cast<uint16_t>(osd.position & 0xFFFF);
                entry.osdImageY = static_cast<uint16_t>((static_cast<uint32_t>(osd.position) >> 16) & 0xFFFF);
                if (session != nullptr) {
                    OSD_INFO_IMG image{entry.osdImageX, entry.osdImageY, 4, 0};
                    const int32_t id = session->WithPlayer(
                        [&](COvelaPlayer& p) { return p.setOSDImg(window, &image, entry.osdImageFlag); });
                    // Without a player the result is no overlay id, so the stored one is left
                    // alone.
                    if (session->HasPlayer()) {
                        entry.osdImageId = id;
                    }
                }
            } else {
                entry.osdImageShown = 0;
                if (session != nullptr && session->HasPlayer()) {
                    // Removing the picture needs the id that showing it returned; it is reset to 0
                    // once used.
                    const int32_t id = entry.osdImageId;
                    session->WithPlayer([&](COvelaPlayer& p) { return p.unsetOSDImg(window, id); });
                    entry.osdImageId = 0;
                }
            }
            break;
        }
        case LOT_Live_SetColour: {
            const records::LiveColour colour = records::LiveColour::Read(msg);
            OnPlayer(colour.cameraId.c_str(), colour.streamType, [&](COvelaPlayer& p) {
                return p.setColor(colour.brightness, colour.contrast, colour.saturation, colour.hue);
            });
            break;
        }
        case LOT_Live_ServerNotice:
            ServerGone(msg);
            break;
        case LOT_Live_CmsStopped:
            CmsStopped(msg);
            break;
        case LOT_Live_RightsChanged:
            RightsChanged();
            break;
        case LOT_Live_StreamEvent:
            SessionEvent(msg);
            break;
        case LOT_Proxy_ChannelRemoved:
            ProxyDropped(msg);
            break;
        default:
            break;
    }
    return 0;
}

int32_t CRealMonitorProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    switch (answer.id) {
        case LOT_Cms_RequestVideo:
            OnRouteAnswer(answer, request);
            break;
        case LOT_Rtsp_Setup:
            OnSetupAnswer(answer, request);
            break;
        case LOT_Rtsp_Play:
            OnPlayAnswer(answer, request);
            break;
        case LOT_Proxy_TakeStream:
            OnProxyAnswer(answer, request);
            break;
        default:
            // Answers that nobody waits for, such as those to a pause or teardown, end here, and
            // an object they carry has to be given up.
            DiscardResponseObject(answer);
            break;
    }
    return 0;
}

// ---- opening ----------------------------------------------------------------------------------

void CRealMonitorProcessor::JoinStream(LIVE_STREAM& stream, int32_t window)
{
    // Adds a window to a stream that is already on record. Clearing the mark revives a stream that
    // was closed while its route answer was outstanding.
    stream.cancelled = 0;
    stream.windows[window].inactive = 0;
    // Listing the window is enough at this stage, because OnSetupAnswer later starts the player
    // with the whole map.
    if (stream.state < LIVE_PLAY_SENT) {
        return;
    }
    CRealMonitorSession* session = FindSession(stream);
    if (session == nullptr) {
        ReportWindow(stream, window, LIVE_NOT_STARTED);
        return;
    }
    if (session->HasPlayer()) {
        session->AddWindow(window);
    } else {
        // A session without a player is one that PauseWindow stopped. The window is already in the
        // map that StartPlayer hands over.
        const int32_t slot = AllocPlayerSlot();
        if (slot < 0) {
            ReportWindow(stream, window, LIVE_NO_PLAYER_SLOT);
            return;
        }
        StartPlayer(stream, *session, slot);
    }
    if (stream.paused == 0) {
        // With the play answer still outstanding nothing is reported here; OnPlayAnswer then
        // reports to each listed window.
        if (stream.state == LIVE_STREAMING) {
            ReportWindow(stream, window, LIVE_PLAYING);
        }
        return;
    }
    if (stream.devicePath != 0) {
        int32_t channel = 0;
        // A camera that is the device itself uses channel 0, as does one whose channel lookup
        // fails.
        if (stream.deviceFlag == 0) {
            CHANNEL_INFO info{};
            if (Store()->GetChannelInfo(stream.cameraId, &info) == 0) {
                channel = info.number;
            }
        }
        // A device that dropped its connection while the stream was paused took its visitor with it
        // (no stream ran to hear the loss): it is logged in again, as an open does, and a device
        // that refuses says so in the window instead of leaving it dark.
        int32_t report = LIVE_NOT_STARTED;
        CDeviceVisitor* visitor = DeviceVisitorOf(stream.deviceId, stream.streamType, &report);
        if (visitor == nullptr || visitor->StartRealPlay(channel, 0, session, &stream.realPlayHandle) != 0) {
            // The session is closed and erased before the record, since both steps read the
            // record. Neither session nor stream may be used after this block.
            CloseDeviceSession(stream, *session);
            ReportWindow(stream, window, report);
            deviceSessions_.erase(stream.sessionId);
            RemoveStream(stream.cameraId, stream.streamType);
            return;
        }
        stream.paused = 0;
        return;
    }
    if (!connections_.Has(stream.connectionKey)) {
        ReportWindow(stream, window, LIVE_NOT_STARTED);
        return;
    }
    // Resuming needs no new setup, because the RTSP session is still in the record. The answer
    // comes to OnPlayAnswer, which reports LIVE_PLAYING.
    SendRtsp(stream, LOT_Rtsp_Play, 0);
    stream.paused = 0;
}

// Chooses how a camera is brought up. A stream on record is joined; otherwise the rights are
// checked, and then the way is direct to the device in visitor mode, through the proxy if one is
// used, or straight to the CMS. On the last two ways the record is stored before the request is
// sent, so that the answer finds it.
void CRealMonitorProcessor::Open(const LOGIC_MESSAGE& msg)
{
    const records::LiveOpen open = records::LiveOpen::Read(msg);
    const char* camera = open.cameraId.c_str();
    const int32_t window = open.window;
    const int32_t deviceFlag = open.isDevice;
    const int32_t streamType = StreamTypeOf(open.streamType);
    const bool visitor = Store()->Visitor() != 0;
    if (LIVE_STREAM* stream = FindStream(camera, streamType)) {
        JoinStream(*stream, window);
        return;
    }
    // Never enters streams_; it carries the camera and device flag for reports made when no stream
    // exists.
    LIVE_STREAM probe;
    OV_CopyString(probe.cameraId, camera);
    probe.deviceFlag = deviceFlag;
    // Indexed by the result of the rights check, so its order must follow the RIGHT_CHECK_ values.
    // A result outside the range tested below goes on to open the stream.
    static constexpr int32_t kRightReports[] = {0, LIVE_NO_RIGHT, LIVE_UNKNOWN_CAMERA, LIVE_DEVICE_OFFLINE,
                                                LIVE_NO_SECOND_RIGHT};
    const int32_t right = Store()->CheckMonitorRight(camera, deviceFlag != 0, visitor);
    if (right >= RIGHT_CHECK_DENIED && right <= RIGHT_CHECK_NO_SECOND) {
        ReportWindow(probe, window, kRightReports[right]);
        return;
    }
    if (visitor) {
        OpenDirect(msg, streamType);
        return;
    }
    LIVE_STREAM record;
    OV_CopyString(record.cameraId, camera);
    record.deviceFlag = deviceFlag;
    record.streamType = streamType;
    record.windows[window] = LIVE_WINDOW{};
    if (GetLiveViewSettings().useProxy.load() != 0) {
        auto device = std::make_unique<DEVICE_INFO>();
        int32_t number = 0;
        // Checked before the record is stored, because SendProxy gives up silently on an unknown
        // camera and the record would then wait for an answer that cannot come.
        if (Store()->ResolveDeviceOrChannel(camera, device.get(), &number) != 0) {
            ReportWindow(probe, window, LIVE_UNKNOWN_CAMERA);
            return;
        }
        record.state = LIVE_WAIT_PROXY;
        streams_[StreamKey(camera, streamType)] = record;
        // The open message is kept, and its number travels as the origin. OnProxyAnswer uses it to
        // get the message back.
        SendProxy(LOT_Proxy_TakeStream, camera, PushOriginalMsg(msg));
        return;
    }
    record.state = LIVE_WAIT_ROUTE;
    streams_[StreamKey(camera, streamType)] = record;
    LOGIC_MESSAGE route = NewMessage(LOT_Cms_RequestVideo, LK_REQUEST, LM_CMS);
    records::CmsRequestVideo{.isDevice = deviceFlag,
                             .streamType = streamType,
                             .transport = static_cast<int32_t>(open.transport),
                             .cameraId = open.cameraId}
        .Write(route);
    SendRequest(nullptr, route);
}

// Returns the visitor that is already logged in for this device and stream type, or logs one in.
// The report is written only on failure, so the caller may preset its own default.
CDeviceVisitor* CRealMonitorProcessor::DeviceVisitorOf(const char* deviceId, int32_t streamType, int32_t* report)
{
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    if (CDeviceVisitor* visitor = manager->FindVisitor(deviceId, streamType)) {
        return visitor;
    }
    auto device = std::make_unique<DEVICE_INFO>();
    CDataCenter::DeviceLogin login;
    // The login is copied under the index lock (a rebuild frees the node), used after it.
    if (Store()->GetDeviceInfo(deviceId, device.get()) != 0 || Store()->GetDeviceLogin(deviceId, &login) != 0) {
        *report = LIVE_UNKNOWN_CAMERA;
        return nullptr;
    }
    int32_t error = 0;
    CDeviceVisitor* visitor = manager->LoginVisitor(device->manufacturer, deviceId, login.ip.c_str(), login.port,
                                                    login.user.c_str(), login.password.c_str(), streamType, &error);
    if (visitor == nullptr) {
        *report = LIVE_DEVICE_LOGIN_FAILED;
    }
    return visitor;
}

// Opens a stream without the CMS and RTSP steps, so its record starts out as LIVE_STREAMING with
// devicePath set. Until the slot is taken, a failure leaves no record behind; after that, the
// slot, player and record are undone by hand.
void CRealMonitorProcessor::OpenDirect(const LOGIC_MESSAGE& msg, int32_t streamType)
{
    const records::LiveOpen open = records::LiveOpen::Read(msg);
    const char* camera = open.cameraId.c_str();
    const int32_t window = open.window;
    const int32_t deviceFlag = open.isDevice;
    LIVE_STREAM probe;
    OV_CopyString(probe.cameraId, camera);
    probe.deviceFlag = deviceFlag;
    char deviceId[32] = {};
    if (Store()->GetDeviceIdOf(camera, deviceFlag != 0, deviceId, sizeof(deviceId)) != 0) {
        ReportWindow(probe, window, LIVE_UNKNOWN_CAMERA);
        return;
    }
    int32_t channel = 0;
    if (deviceFlag == 0) {
        CHANNEL_INFO info{};
        if (Store()->GetChannelInfo(camera, &info) == 0) {
            channel = info.number;
        }
    }
    int32_t report = LIVE_PLAYING;
    CDeviceVisitor* visitor = DeviceVisitorOf(deviceId, streamType, &report);
    if (visitor == nullptr) {
        ReportWindow(probe, window, report);
        return;
    }
    const int32_t maker = visitor->makerType();
    const int32_t sessionId = sessionCounter_.fetch_add(1) + 1;
    auto session = std::make_unique<CRealMonitorSession>(maker, sessionId, camera, streamType);
    session->ivsChannelKey = LiveIvsChannelKey(*Store(), camera, deviceFlag != 0);
    session->SetOwner(this);
    const int32_t slot = AllocPlayerSlot();
    // The session is still held by the local pointer alone, so returning here destroys it.
    if (slot < 0) {
        ReportWindow(probe, window, LIVE_NO_PLAYER_SLOT);
        return;
    }
    LIVE_STREAM& stream = streams_[StreamKey(camera, streamType)];
    stream = LIVE_STREAM{};
    OV_CopyString(stream.cameraId, camera);
    stream.deviceFlag = deviceFlag;
    stream.state = LIVE_STREAMING;
    stream.devicePath = 1;
    stream.sessionId = sessionId;
    stream.streamType = streamType;
    OV_CopyString(stream.deviceId, deviceId);
    stream.windows[window] = LIVE_WINDOW{};
    // The player comes first: a device sends its first key frame (the only one with the parameter
    // sets for a while) as soon as the stream starts, and a block without a player is lost.
    StartPlayer(stream, *session, slot);
    // On failure the record is already erased when the report goes out, so the temporary one is
    // used. The session never reached deviceSessions_ and dies with this function.
    if (visitor->StartRealPlay(channel, 0, session.get(), &stream.realPlayHandle) != 0) {
        FreePlayerSlot(slot);
        session->StopPlayer();
        streams_.erase(StreamKey(camera, streamType));
        ReportWindow(probe, window, LIVE_NOT_STARTED);
        return;
    }
    // The move hands over ownership without moving the session object, so the pointer given to
    // StartRealPlay stays valid.
    deviceSessions_[sessionId] = std::move(session);
    ReportAll(stream, LIVE_PLAYING, 0);
    Store()->SetChannelLiveState(camera, kLiveStatePlaying);
}

// Takes the CMS answer with the media address, token and session, and turns it into an RTSP setup.
// Each way out after an LR_OK answer that does not reach the setup calls SendStopVideo, so that
// the granted CMS session is not left open.
void CRealMonitorProcessor::OnRouteAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    OV_Ref<RUDMessage> object;
    if (answer.result == LR_OK) {
        RUDMessage* taken = TakeResponseObject(answer);
        // The reference takes over the response object and releases it on each return path.
        object = OV_Ref<RUDMessage>::Adopt(taken);
    }
    // A missing object or one of another type gives null, and the session number is then 0.
    auto* video = dynamic_cast<CFLCUVideoResponse*>(object.get());
    const uint32_t cmsSession = video != nullptr ? video->session : 0;
    const records::CmsRequestVideo asked = records::CmsRequestVideo::Read(request);
    const char* camera = asked.cameraId.c_str();
    const int32_t streamType = StreamTypeOf(asked.streamType);
    LIVE_STREAM* stream = FindStream(camera, streamType);
    // The camera was closed while the request was under way, so a granted session is given back
    // and a cancelled record is removed at last.
    if (stream == nullptr || stream->cancelled != 0) {
        if (answer.result == LR_OK) {
            SendStopVideo(cmsSession);
        }
        if (stream != nullptr) {
            RemoveStream(camera, streamType);
        }
        return;
    }
    if (answer.result != LR_OK) {
        // A failure ends only a stream that is still waiting for its route; one that is further
        // along is not touched by a late answer.
        if (stream->state == LIVE_WAIT_ROUTE) {
            ReportAll(*stream, answer.result, records::AnswerStatus::Read(answer).status);
            RemoveStream(camera, streamType);
        }
        return;
    }
    // A stream past this stage already has its route, so a further grant is surplus and is
    // stopped.
    if (stream->state > LIVE_WAIT_ROUTE || video == nullptr) {
        SendStopVideo(cmsSession);
        return;
    }
    auto device = std::make_unique<DEVICE_INFO>();
    bool found = false;
    if (asked.isDevice != 0) {
        found = Store()->GetDeviceInfo(camera, device.get()) == 0;
    } else {
        CHANNEL_INFO channel{};
        // A channel is resolved through its device, whose manufacturer the session needs.
        found = Store()->GetChannelInfo(camera, &channel) == 0 &&
                Store()->GetDeviceInfo(channel.deviceId, device.get()) == 0;
    }
    if (!found) {
        SendStopVideo(cmsSession);
        ReportAll(*stream, LIVE_UNKNOWN_CAMERA, 0);
        RemoveStream(camera, streamType);
        return;
    }
    RtspAddressList urls;
    ParseRtspAddressList(video->url, &urls);
    const int64_t connectionKey = connections_.Acquire(urls);
    const bool overTcp = asked.transport != 0;
    const int32_t sessionId = sessionCounter_.fetch_add(1) + 1;
    auto session = std::make_unique<CRealMonitorSession>(device->manufacturer, sessionId, camera, streamType);
    session->SetOwner(this);
    session->ivsChannelKey = LiveIvsChannelKey(*Store(), camera, asked.isDevice != 0);
    session->Unit()->SetTransport(overTcp ? RTP_OVER_TCP : RTP_OVER_UDP);
    // The on-screen name from the node, read under the index lock: a rebuild frees the tree.
    Store()->WithDevice(device->deviceId, [&](const DEVICE_INFO& current) {
        if (current.node == nullptr)
            return;
        const RUDXmlNode* parent = current.node->parent;
        const char* department = parent != nullptr && parent->nodeType == RUD_NODE_DEPARTMENT
                                     ? static_cast<const RUDDepartment*>(parent)->name.c_str()
                                     : nullptr;
        // A device shows just its department's name. A channel shows department and title, so
        // department Gate and title Cam3 give Gate--Cam3, or the title alone without a department.
        if (asked.isDevice != 0) {
            if (department != nullptr) {
                OV_CopyString(session->osdName, department);
            }
        } else if (department != nullptr) {
            OV_FormatString(session->osdName, sizeof(session->osdName), "%s--%s", department,
                            current.node->title.c_str());
        } else {
            OV_FormatString(session->osdName, sizeof(session->osdName), "%s", current.node->title.c_str());
        }
    });
    int32_t localPort = 0;
    // Over UDP the setup has to announce a local port that is already open; over TCP it stays 0. A
    // negative result means that no port could be opened.
    if (!overTcp) {
        localPort = session->Unit()->ListenOnFreePort();
        if (localPort < 0) {
            session.reset();
            SendStopVideo(cmsSession);
            ReportAll(*stream, LIVE_NO_LOCAL_PORT, 0);
            RemoveStream(camera, streamType);
            return;
        }
    }
    // The record is filled once no early exit is left, and before SendRtsp, which reads its url,
    // token, connection key and session id.
    stream->cmsSession = cmsSession;
    OV_CopyString(stream->mediaUrl, video->url);
    stream->token = video->token;
    stream->state = LIVE_SETUP_SENT;
    stream->connectionKey = connectionKey;
    stream->sessionId = sessionId;
    serverSessions_[connectionKey][sessionId] = std::move(session);
    SendRtsp(*stream, LOT_Rtsp_Setup, localPort);
}

// Connects the media unit and starts playing. The session is found by the connection the request
// went to and the origin in it; if the session, connection address or record has gone since, the
// answer is ignored.
void CRealMonitorProcessor::OnSetupAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    const int64_t key = request.dst.key;
    auto table = serverSessions_.find(key);
    if (table == serverSessions_.end()) {
        return;
    }
    auto it = table->second.find(records::RtspRequest::Read(request).origin);
    char serverAddress[RtspAddressList::kAddressSize] = {};
    if (it == table->second.end() || !connections_.CurrentAddress(key, serverAddress, sizeof(serverAddress))) {
        return;
    }
    CRealMonitorSession& session = *it->second;
    LIVE_STREAM* stream = FindStream(session.CameraId(), session.StreamType());
    if (stream == nullptr) {
        return;
    }
    const records::RtspSetupAnswer setup = records::RtspSetupAnswer::Read(answer);
    int32_t code = answer.result;
    if (code == LR_OK) {
        // Stored before the steps that can fail, so that CloseServerSession below can send a
        // teardown for it.
        OV_CopyString(stream->rtspSession, setup.session.c_str());
        stream->state = LIVE_PLAY_SENT;
        int32_t first = 0;
        int32_t second = 0;
        CRTPCommUnit* unit = session.Unit();
        // Mind the argument order: the second port is written through the first parameter, the
        // first port through the last, and Connect is given second before first. Each failing
        // branch sets the code and falls through to the cleanup at the end.
        if (ParseServerPort(&second, setup.serverPorts.c_str(), &first) != 0) {
            code = LIVE_NO_SERVER_PORT;
        } else if (unit->Connect(serverAddress, second, first) < 0) {
            code = LIVE_CONNECT_FAILED;
        } else {
            CRTPServerBase* server = unit->transport() == RTP_OVER_TCP ? tcpServer_.get() : udpServer_.get();
            unit->setServerSlot(server->addSession(unit->Session()));
            // The stream was paused during setup. The unit stays connected, and JoinStream starts
            // the player and sends the play request when a window returns.
            if (stream->paused != 0) {
                return;
            }
            const int32_t slot = AllocPlayerSlot();
            if (slot < 0) {
                code = LIVE_NO_PLAYER_SLOT;
            } else {
                // The player is started before the play request, so it is there when the first
                // data arrives.
                StartPlayer(*stream, session, slot);
                SendRtsp(*stream, LOT_Rtsp_Play, 0);
                return;
            }
        }
    }
    // Shared cleanup for a refused setup and each failure above. Closing and reporting read the
    // record, the copies outlive it, and the record is removed last.
    CloseServerSession(*stream, session);
    ReportAll(*stream, code, setup.status);
    const std::string camera = stream->cameraId;
    const int32_t streamType = stream->streamType;
    table->second.erase(it);
    RemoveStream(camera.c_str(), streamType);
}

// Also receives the answer to the play request that JoinStream sends on resume. An answer whose
// session or record has gone is ignored.
void CRealMonitorProcessor::OnPlayAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    auto table = serverSessions_.find(request.dst.key);
    if (table == serverSessions_.end()) {
        return;
    }
    auto it = table->second.find(records::RtspRequest::Read(request).origin);
    if (it == table->second.end()) {
        return;
    }
    CRealMonitorSession& session = *it->second;
    LIVE_STREAM* stream = FindStream(session.CameraId(), session.StreamType());
    if (stream == nullptr) {
        return;
    }
    // A refused play ends the whole stream, in the same order as in OnSetupAnswer: close, report,
    // erase the session, remove the record.
    if (answer.result != LR_OK) {
        CloseServerSession(*stream, session);
        ReportAll(*stream, answer.result, 0);
        const std::string camera = stream->cameraId;
        const int32_t streamType = stream->streamType;
        table->second.erase(it);
        RemoveStream(camera.c_str(), streamType);
        return;
    }
    // From here on a window that joins is told LIVE_PLAYING at once; those listed so far hear it
    // now.
    stream->state = LIVE_STREAMING;
    ReportAll(*stream, LIVE_PLAYING, 0);
    Store()->SetChannelLiveState(stream->cameraId, kLiveStatePlaying);
}

// Picks up the open that Open stored and asks the CMS for a route by way of the proxy. An origin
// with no stored message ends the call.
void CRealMonitorProcessor::OnProxyAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE original;
    if (PopOriginalMsg(records::ProxyStream::Read(request).origin, &original) != 0) {
        return;
    }
    const records::LiveOpen open = records::LiveOpen::Read(original);
    const char* camera = open.cameraId.c_str();
    // The proxy serves the main stream: its answer goes to the camera's stream of type 1.
    LIVE_STREAM* stream = FindStream(camera, 1);
    if (stream == nullptr || stream->cancelled != 0) {
        // The proxy took a stream that nobody wants any more, so it is released here. RemoveStream
        // then gets false so as not to release it twice.
        if (answer.result == LR_OK) {
            SendProxy(LOT_Proxy_ReleaseStream, camera, 0);
        }
        if (stream != nullptr) {
            RemoveStream(camera, 1, false);
        }
        return;
    }
    if (stream->state != LIVE_WAIT_PROXY) {
        return;
    }
    if (answer.result != LR_OK) {
        ReportAll(*stream, answer.result, records::AnswerStatus::Read(answer).status);
        // The proxy refused, so there is nothing to release.
        RemoveStream(camera, 1, false);
        return;
    }
    // On success the status field carries the channel number the proxy assigned.
    const int32_t proxyChannel = records::AnswerStatus::Read(answer).status;
    LOGIC_MESSAGE route = NewMessage(LOT_Cms_RequestVideo, LK_REQUEST, LM_CMS);
    records::CmsRequestVideo asked{.isDevice = open.isDevice,
                                   .streamType = StreamTypeOf(open.streamType),
                                   .transport = static_cast<int32_t>(open.transport),
                                   .cameraId = open.cameraId};
    if (open.isDevice != 0) {
        // The route names the device and a channel joined by a dollar sign. Device cam opened as a
        // whole gives cam$0; one of its channels that the proxy put on 3 gives cam$3, not the
        // channel's own number. If the channel lookup fails, the request goes out without a route.
        asked.proxyRoute = open.cameraId + "$0";
    } else {
        CHANNEL_INFO channel{};
        if (Store()->GetChannelInfo(camera, &channel) == 0) {
            asked.proxyRoute =
                records::Bounded(channel.deviceId, sizeof(channel.deviceId)) + "$" + std::to_string(proxyChannel);
        }
    }
    asked.Write(route);
    // Remembered until RemoveStream takes it out again with RemoveProxyChannel.
    Store()->SetProxyChannel(camera, proxyChannel);
    SendRequest(nullptr, route);
}
