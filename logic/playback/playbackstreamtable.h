// The playback processor's tables: one task per playback id with the stream of each of its
// windows, the server sessions by the key of their RTSP connection, and the direct sessions.
//
// Threads: the processor's thread only (or while it is stopped), except TaskCount, which any thread
// may read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "logic/playback/playbackrequests.h"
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
    // The stored request as the start read it; the route and SETUP answers take it from here.
    playbackreq::Stored request;
};

class CPlaybackStreamTable {
public:
    using SessionMap = std::map<int32_t, std::unique_ptr<CPlaybackSession>>;

    // The task of a playback id; null when there is none.
    PLAYBACK_TASK* FindTask(int32_t playbackId);
    // The task of a playback id, made empty when there is none.
    PLAYBACK_TASK& AddTask(int32_t playbackId);
    void EraseTask(int32_t playbackId);
    void ClearTasks();
    // The number of tasks as the processor's thread last left them.
    size_t TaskCount() const { return taskCount_.load(); }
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
    // Publishes the number of tasks after a change.
    void Counted() { taskCount_.store(tasks_.size()); }

    std::map<int32_t, PLAYBACK_TASK> tasks_;
    std::atomic<size_t> taskCount_{0};
    std::map<int64_t, SessionMap> serverSessions_;
    SessionMap directSessions_;
    std::atomic<int32_t> sessionCounter_{0};
};
