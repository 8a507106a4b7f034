// The playback processor's tables: one task per playback id with the stream of each of its
// windows, the server sessions by the key of their RTSP connection, and the direct sessions.
//
// Threads: the processor's thread only (or while it is stopped).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "logic/playback/playbacksession.h"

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

class CPlaybackStreamTable {
public:
    using SessionMap = std::map<int32_t, std::unique_ptr<CPlaybackSession>>;

    std::map<int32_t, PLAYBACK_TASK>& Tasks() { return tasks_; }
    size_t TaskCount() const { return tasks_.size(); }
    PLAYBACK_STREAM* FindStream(int32_t playbackId, int32_t window);
    // Removes the window's stream, and its task with its last stream.
    void RemoveStream(int32_t playbackId, int32_t window);

    std::map<int64_t, SessionMap>& ServerSessions() { return serverSessions_; }
    CPlaybackSession* FindServerSession(int64_t connectionKey, int32_t sessionId);
    void EraseServerSession(int64_t connectionKey, int32_t sessionId);
    SessionMap& DirectSessions() { return directSessions_; }
    // A new session id (first 1).
    int32_t NextSessionId() { return sessionCounter_.fetch_add(1) + 1; }

private:
    std::map<int32_t, PLAYBACK_TASK> tasks_;
    std::map<int64_t, SessionMap> serverSessions_;
    SessionMap directSessions_;
    std::atomic<int32_t> sessionCounter_{0};
};
