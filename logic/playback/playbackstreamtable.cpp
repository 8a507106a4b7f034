/*
 * Keeps playback tasks and sessions in nested maps and hands out plain pointers into them. A
 * pointer stays good while other entries come and go, but dies with its own entry, so callers must
 * look it up again after a removal. Changes to the set of tasks end in Counted, which refreshes
 * the atomic count other threads read.
 */
#include "logic/playback/playbackstreamtable.h"

PLAYBACK_TASK* CPlaybackStreamTable::FindTask(int32_t playbackId)
{
    auto task = tasks_.find(playbackId);
    return task == tasks_.end() ? nullptr : &task->second;
}

PLAYBACK_TASK& CPlaybackStreamTable::AddTask(int32_t playbackId)
{
    // An existing task comes back with its contents. A new one has default fields, its own
    // playbackId included, until the caller fills them.
    PLAYBACK_TASK& task = tasks_[playbackId];
    Counted();
    return task;
}

void CPlaybackStreamTable::EraseTask(int32_t playbackId)
{
    tasks_.erase(playbackId);
    Counted();
}

void CPlaybackStreamTable::ClearTasks()
{
    tasks_.clear();
    Counted();
}

PLAYBACK_STREAM* CPlaybackStreamTable::FindStream(int32_t playbackId, int32_t window)
{
    auto task = tasks_.find(playbackId);
    if (task == tasks_.end()) {
        return nullptr;
    }
    auto it = task->second.streams.find(window);
    return it == task->second.streams.end() ? nullptr : &it->second;
}

void CPlaybackStreamTable::RemoveStream(int32_t playbackId, int32_t window)
{
    auto task = tasks_.find(playbackId);
    if (task == tasks_.end()) {
        return;
    }
    task->second.streams.erase(window);
    // Also true when the window was unknown but the task had no streams, so such a task goes as
    // well. A task pointer held by the caller is then dangling.
    if (task->second.streams.empty()) {
        tasks_.erase(task);
        Counted();
    }
}

CPlaybackSession* CPlaybackStreamTable::FindServerSession(int64_t connectionKey, int32_t sessionId)
{
    auto table = serverSessions_.find(connectionKey);
    if (table == serverSessions_.end()) {
        return nullptr;
    }
    auto it = table->second.find(sessionId);
    return it == table->second.end() ? nullptr : it->second.get();
}

void CPlaybackStreamTable::EraseServerSession(int64_t connectionKey, int32_t sessionId)
{
    auto table = serverSessions_.find(connectionKey);
    if (table != serverSessions_.end()) {
        // Destroys the session, as the map owns it. The connection's table stays, even when empty.
        table->second.erase(sessionId);
    }
}
