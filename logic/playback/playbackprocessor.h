// CPlaybackProcessor: the logic module's processor for recorded video (module 2). It answers the
// UI's record queries (through the CMS or straight from the device), starts, seeks and stops
// playbacks and downloads of record files or time spans, saves and queries video tags, and
// reports every stream event to the UI (notification 15; 18 and 19 for download file parts).
//
// A stream is direct (the device through a device visitor) or a server stream (the CMS names the
// media server, the processor sets it up over its own RTSP connections and receives it on its RTP
// thread). Each stream is one CPlaybackSession that feeds the window's decode channel or writes
// the download file.
//
// Threads: requests, answers, notifications and every table change run on the processor's
// thread. Sessions raise events and ask for pauses from their own, the RTP and SDK threads: those
// only post messages, and PauseSource reads the connection table under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "logic/core/processorbase.h"
#include "logic/live/rtpcommunit.h"
#include "logic/live/rtspclientcommmdl.h"
#include "logic/playback/playbacksession.h"
#include "model/organization/rightcodes.h"

class CLogicMdlImp;
class CDataCenter;
class CDeviceVisitor;

// Playback modes (param[1] of a start request).
enum PlaybackMode : int32_t {
    PBM_PLAY_FILE = 0,
    PBM_PLAY_TIME = 1,
    PBM_DOWNLOAD_FILE = 2,
    PBM_DOWNLOAD_TIME = 3,
    PBM_PLAY_FILE2 = 4,
};

// Results of the processor's answers beside the shared ones.
enum PlaybackResult : int32_t {
    PBR_CMS_REFUSED = 6,
    PBR_UNKNOWN_ID = 8,
    PBR_PLAY_REFUSED = 11,
    PBR_NO_SERVER_PORT = 12,
    PBR_CONNECT_FAILED = 13,
    PBR_CHANNEL_BUSY = 16,
    PBR_FILE_FAILED = 17,
    PBR_NO_RIGHT = 19,
    PBR_NO_REQUEST = 26,
    PBR_BAD_FILE_INDEX = 27,
    PBR_ID_IN_USE = 28,
    PBR_LOGIN_FAILED = 29,
    PBR_QUERY_TIMED_OUT = 30,
    PBR_QUERY_FAILED = 31,
    PBR_NOT_LOGGED_IN = 32,
    PBR_NO_SECOND_RIGHT = 33,
};

enum PlaybackStreamState : int32_t {
    PBS_REQUESTED = 0,
    PBS_SETUP_SENT = 1,
    PBS_SET_UP = 2,
    PBS_PLAYING = 3,
};

struct PLAYBACK_STREAM {
    int32_t window = -1;
    char id[32] = {};
    int32_t isDevice = 0;
    int32_t state = PBS_REQUESTED;
    int64_t connectionKey = 0;
    int32_t sessionId = 0;
    int32_t direct = 0;
    int32_t resume = 0;
};

struct PLAYBACK_TASK {
    int32_t playbackId = 0;
    int32_t mode = 0;
    std::map<int32_t, PLAYBACK_STREAM> streams;  // by window index
    std::string folder;
    std::string fileName;
};

class CPlaybackProcessor : public CProcessorBase, public IPlaybackListener {
public:
    static constexpr int32_t kRightPlayback = RIGHT_PLAYBACK;
    static constexpr int32_t kRightDownload = RIGHT_DOWNLOAD;
    static constexpr int32_t kRecordCapacity = 2000;
    static constexpr int32_t kQueryTimeLimitMs = 5000;
    static constexpr int32_t kResumeBackKb = 1000;
    static constexpr int64_t kResumeBackSeconds = 40;
    static constexpr int64_t kDirectResumeBackSeconds = 6;

    explicit CPlaybackProcessor(CLogicMdlImp* owner);
    ~CPlaybackProcessor() override;

    bool start() override;
    bool stop() override;
    int run() override;

    // IPlaybackListener
    void OnPlaybackEvent(int32_t event, CPlaybackSession* session, int64_t value) override;
    int32_t PauseSource(CPlaybackSession* session, int32_t pause) override;

    // For tests (processor's thread, or while it is stopped).
    size_t TaskCount() const { return tasks_.size(); }
    size_t ConnectionCount() const { return connections_.size(); }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;
    int32_t OnNotify(const LOGIC_MESSAGE& msg) override;

private:
    using SessionMap = std::map<int32_t, std::unique_ptr<CPlaybackSession>>;

    CDataCenter* Store() const;
    void Post(LOGIC_MESSAGE msg);
    void Answer(const LOGIC_MESSAGE& original, int32_t result, int32_t param0);
    CRTSPClientCommMdl* FindConnection(int64_t key);
    CPlaybackSession* FindServerSession(int64_t key, int32_t sessionId);
    PLAYBACK_STREAM* FindStream(int32_t playbackId, int32_t window);
    void RemoveStream(int32_t playbackId, int32_t window);
    void SendRtsp(CPlaybackSession& session, int32_t code, int32_t rangeKind, int64_t from, int64_t to, int32_t origId);
    void NotifyStopPlayback(int32_t cmsSession);
    // Takes a server session's receive unit off the RTP thread (no data arrives for it after).
    void ReleaseUnit(CPlaybackSession& session);
    void StopServerSession(CPlaybackSession& session);
    void StopDeviceSession(CPlaybackSession& session);
    void EraseServerSession(int64_t key, int32_t sessionId);

    int32_t HandleQueryRecord(const LOGIC_MESSAGE& msg);
    int32_t Start(const LOGIC_MESSAGE& msg);
    int32_t StartDirect(const LOGIC_MESSAGE& msg, PLAYBACK_STREAM& stream);
    int32_t Stop(const LOGIC_MESSAGE& msg);
    int32_t Seek(const LOGIC_MESSAGE& msg);
    void OnQueryRecordResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnPlaybackRouteResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnSetupResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnPlayResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnPauseResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnTagResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnSnapshot(const LOGIC_MESSAGE& msg);
    void OnRightsRefresh();
    void OnMediaServerLost(const LOGIC_MESSAGE& msg);
    void OnServerStopPlayback(const LOGIC_MESSAGE& msg);
    // Fills a download session's path, span, counts and resume state; -1 when its file cannot be
    // opened.
    int32_t PrepareDownload(CPlaybackSession& session, const LOGIC_MESSAGE& start, const PLAYBACK_TASK* task,
                            bool direct);

    CLogicMdlImp* owner_;
    std::mutex connectionLock_;  // guards connections_ against PauseSource
    std::map<int64_t, std::unique_ptr<CRTSPClientCommMdl>> connections_;
    std::map<int64_t, SessionMap> serverSessions_;
    std::atomic<int32_t> sessionCounter_{0};
    std::map<int32_t, PLAYBACK_TASK> tasks_;
    SessionMap directSessions_;
    std::unique_ptr<CRTPServerBase> rtpServer_;
    std::unique_ptr<CRTPThread> rtpThread_;
};
