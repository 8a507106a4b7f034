// Where the playback sessions' data comes from: the RTSP connections and the RTP receive server
// (with its thread) of server sessions, and the device visitors of direct sessions. It sends a
// session's RTSP requests, pauses and resumes its source for flow control and stops it; the RTSP
// answers go to the processor.
//
// Threads: the processor's thread, except PauseSource, which sessions call from the RTP, SDK and
// their own threads (the connection pool is guarded).
#pragma once

#include <cstdint>
#include <memory>

#include "logic/core/processorbase.h"
#include "logic/media/rtpcommunit.h"
#include "logic/media/rtspconnectionpool.h"
#include "logic/playback/playbacksession.h"

class CPlaybackSources {
public:
    // processor: the sender of every request and the receiver of every answer.
    explicit CPlaybackSources(CProcessorBase& processor);
    ~CPlaybackSources();
    CPlaybackSources(const CPlaybackSources&) = delete;
    CPlaybackSources& operator=(const CPlaybackSources&) = delete;

    void StartReceiving();
    void StopReceiving();
    CRtspConnectionPool& Connections() { return connections_; }
    CRTPServerBase& RtpServer() { return *rtpServer_; }

    // A request (1904-1907) for the server session to its connection (nothing when the connection
    // is gone); origin: the kept message the answer is for (0: none).
    void SendRtsp(CPlaybackSession& session, int32_t code, int32_t rangeKind, int64_t from, int64_t to, int32_t origin);
    // Tells the CMS that its media session ended (1630).
    void NotifyStopPlayback(int32_t cmsSession);
    // Takes a server session's receive unit off the RTP thread (no data arrives for it after).
    void ReleaseUnit(CPlaybackSession& session);
    // Stops the session, tears its RTSP session down and tells the CMS.
    void StopServerSession(CPlaybackSession& session);
    // Stops the session and the device's playback.
    void StopDeviceSession(CPlaybackSession& session);
    // Flow control: pauses (1) or resumes (0) the session's source. 1, or -1 without a session.
    int32_t PauseSource(CPlaybackSession* session, int32_t pause);

private:
    CProcessorBase& processor_;
    CRtspConnectionPool connections_;
    std::unique_ptr<CRTPServerBase> rtpServer_;
    std::unique_ptr<CRTPThread> rtpThread_;
};
