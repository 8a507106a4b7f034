// The simulated media server: RTSP/1.0 on one loopback port (OPTIONS, SETUP, PLAY, PAUSE,
// TEARDOWN) serving the simulated cameras ("rtsp://host:port/live/CAMERA") and their recordings
// ("rtsp://host:port/playback/...", ended by an RTP packet without payload). RTP goes over UDP to
// the client that sent the "tunnel" packet to the session's server port, or over a TCP
// connection the client opens to the session's server port ("RTP/AVP/QKTP"), each packet framed
// with its length in a header extension. The stream is the device container: a test pattern
// with the camera's name burnt in, H.264 at 25 frames per second, looped.
//
// Threads: one ("sim-media") runs every socket; Control() and the counters may be used from any
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSimRecordings;
class CSimPlaybackStream;

struct SimMediaConfig {
    std::string address = "127.0.0.1";
    int32_t port = 0;             // 0: a free port
    std::string profile = "cif";  // see FindVideoProfile
    int32_t clipSeconds = 2;
    int32_t bitRate = 0;    // bits per second of the encoded clip; 0: the profile's
    int32_t frameRate = 0;  // live pictures per second (1-25); 0: the profile's
};

class CSimMedia {
public:
    explicit CSimMedia(SimMediaConfig config);
    ~CSimMedia();
    CSimMedia(const CSimMedia&) = delete;
    CSimMedia& operator=(const CSimMedia&) = delete;

    // Listens and starts the thread; 0, or -1 with *error.
    int32_t Start(std::string* error);
    void Stop();
    int32_t Port() const { return port_; }
    // The recordings "/playback/..." URLs are served from (see simplayback.h); before Start.
    void SetRecordings(std::shared_ptr<CSimRecordings> recordings) { recordings_ = std::move(recordings); }

    // "media-status METHOD CODE [COUNT]": the next COUNT (default 1, -1 every) requests of METHOD
    // are answered with CODE. "media-drop": every RTSP connection and RTP stream is closed (the
    // talks it ends are listed for TakeTalksEnded).
    // "media-hold on|off": recorded streams send nothing while on.
    // False for a line it does not know.
    bool Control(const std::string& line);

    int32_t Sessions() const { return sessions_.load(); }
    int32_t Playing() const { return playing_.load(); }
    int64_t PacketsSent() const { return packets_.load(); }
    // The requests received, as "METHOD URL" lines, in order.
    std::vector<std::string> RequestLog();
    // One line per talk session that ended, as CSimTalkSink::Report gives it (also printed).
    std::vector<std::string> TalkReports();
    // The targets of the talk sessions that have brought a second of sound, in order.
    std::vector<std::string> TalksHeard();
    // The devices whose talk sessions the server ended ("media-drop") since the last call, in
    // order: the CMS tells their clients, as a platform's CMS does when its media server ends a talk.
    std::vector<std::string> TakeTalksEnded();

    struct Impl;

private:
    SimMediaConfig config_;
    std::shared_ptr<CSimRecordings> recordings_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int32_t port_ = 0;
    std::atomic<int32_t> sessions_{0};
    std::atomic<int32_t> playing_{0};
    std::atomic<int64_t> packets_{0};
};
