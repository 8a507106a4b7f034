// Live view: the logic module's processor for live video (module 1). It keeps one stream per
// camera and stream type, shared by every window that shows it, and reaches the camera directly
// through a device visitor, through a stream proxy and the media servers, or through the media
// servers alone (route from the CMS, RTSP set-up, RTP receive). Every window's state goes to the
// UI as notification 4, the end of a stream as notification 7.
//
// Threads: the tables and records are used on the processor's own thread only. Stream data
// arrives on the two RTP receive threads (TCP units, UDP units) or SDK threads and goes straight
// into the session's player; session events come back as notification 1019 through the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "logic/core/processorbase.h"
#include "logic/core/records/liverecords.h"
#include "logic/live/realmonitorsession.h"
#include "logic/media/rtpcommunit.h"
#include "logic/media/rtspconnectionpool.h"

class CLogicMdlImp;

// Opens a saved snapshot with the desktop's handler; true when the handler started. Tests replace
// it so that no program starts; an empty opener puts the desktop's back.
using SnapshotOpener = std::function<bool(const std::string& path)>;
void SetSnapshotOpener(SnapshotOpener opener);
class CDataCenter;

enum LiveStreamState : int32_t {
    LIVE_WAIT_PROXY = 1,
    LIVE_WAIT_ROUTE = 2,
    LIVE_SETUP_SENT = 3,
    LIVE_PLAY_SENT = 4,
    LIVE_STREAMING = 5,
};

// One camera's stream of one type, with what the processor keeps for its session: the media
// server's route and RTSP session (server streams) or the device and its stream handle (direct).
struct LIVE_STREAM {
    char cameraId[32] = {};
    int32_t deviceFlag = 0;
    int32_t state = 0;
    int32_t paused = 0;
    int64_t connectionKey = 0;
    int32_t sessionId = 0;
    int32_t cancelled = 0;
    int32_t devicePath = 0;
    LiveWindowMap windows;
    int32_t streamType = 1;
    uint32_t cmsSession = 0;
    char rtspSession[64] = {};
    char mediaUrl[512] = {};
    uint32_t token = 0;
    char deviceId[32] = {};
    int32_t realPlayHandle = 0;
};

class CRealMonitorProcessor : public CProcessorBase, public IRealListener {
public:
    explicit CRealMonitorProcessor(CLogicMdlImp* owner);
    ~CRealMonitorProcessor() override;

    bool start() override;
    bool stop() override;
    int run() override;

    void OnStreamEvent(int32_t reason, CRealMonitorSession* session) override;

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;
    int32_t OnNotify(const LOGIC_MESSAGE& msg) override;

private:
    using StreamKey = std::pair<std::string, int32_t>;
    using SessionMap = std::map<int32_t, std::unique_ptr<CRealMonitorSession>>;

    CDataCenter* Store() const;
    LIVE_STREAM* FindStream(const char* cameraId, int32_t streamType);
    CRealMonitorSession* FindSession(const LIVE_STREAM& stream);

    void Post(LOGIC_MESSAGE msg);
    void ReportWindow(const LIVE_STREAM& stream, int32_t window, int32_t code);
    void ReportAll(const LIVE_STREAM& stream, int32_t code, int32_t detail);
    void ReportEnd(const char* cameraId, int32_t reason);
    void SendStopVideo(uint32_t cmsSession);
    void SendRtsp(const LIVE_STREAM& stream, int32_t code, int32_t localPort);
    void SendProxy(int32_t code, const char* cameraId, int32_t origin);

    // Closes the session of the stream (record) on its media server or its device.
    void CloseServerSession(const LIVE_STREAM& stream, CRealMonitorSession& session);
    void CloseDeviceSession(const LIVE_STREAM& stream, CRealMonitorSession& session);
    // Closes the stream's session (either table) and deletes it.
    void DropSession(const LIVE_STREAM& stream);
    void RemoveStream(const char* cameraId, int32_t streamType, bool proxyFlag = true);
    void ClearLocalRecord(const char* cameraId);
    void StartPlayer(LIVE_STREAM& stream, CRealMonitorSession& session, int32_t slot);

    void Open(const LOGIC_MESSAGE& msg);
    void OpenDirect(const LOGIC_MESSAGE& msg, int32_t streamType);
    // The device's logged-in visitor, logged in first when it has none; null with *report the
    // window's code (8 the device is unknown, 29 its login failed).
    CDeviceVisitor* DeviceVisitorOf(const char* deviceId, int32_t streamType, int32_t* report);
    void JoinStream(LIVE_STREAM& stream, int32_t window);
    void OnRouteAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnSetupAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnPlayAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnProxyAnswer(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    int32_t CloseWindow(const LOGIC_MESSAGE& msg);
    int32_t CloseCamera(const LOGIC_MESSAGE& msg);
    int32_t PauseWindow(const LOGIC_MESSAGE& msg);
    int32_t ExchangeWindows(const LOGIC_MESSAGE& msg, bool* answered);
    void ServerGone(const LOGIC_MESSAGE& msg);
    void CmsStopped(const LOGIC_MESSAGE& msg);
    void RightsChanged();
    void SessionEvent(const LOGIC_MESSAGE& msg);
    void ProxyDropped(const LOGIC_MESSAGE& msg);
    // The player operations of 1006-1015: f on the stream's player; -1 when any part is missing.
    template <class F>
    int32_t OnPlayer(const char* cameraId, int32_t streamType, F&& f);

    CLogicMdlImp* owner_;
    CRtspConnectionPool connections_{this};
    std::map<int64_t, SessionMap> serverSessions_;
    std::atomic<int32_t> sessionCounter_{0};
    std::map<StreamKey, LIVE_STREAM> streams_;
    std::unique_ptr<CRTPServerBase> tcpServer_;
    std::unique_ptr<CRTPServerBase> udpServer_;
    std::unique_ptr<CRTPThread> tcpThread_;
    std::unique_ptr<CRTPThread> udpThread_;
    SessionMap deviceSessions_;
};
