// CPlaybackAnswerHandler: the answers and notifications of the playback window, routed by the
// dispatch tables of playbackanswers.h to the start, stop and seek answers, the stream events,
// the record, alarm and tag query answers and the tag saves, and handed on to the panel that
// asked. It has no state of its own: it is handed the data store's entries and the panels it
// answers (PlaybackAnswerLinks), starts, stops and seeks through the starter and the seeker, adds
// downloads through the downloads and reaches the window through IPlaybackWindowHost. UI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/playback/playbackwindowhost.h"

class CPlaybackDownloads;
class CPlaybackSeeker;
class CPlaybackStarter;
class CMediaRecordStore;
class CQueryStore;

// What the answer handler is handed besides the window and its siblings. Each panel is set (the
// window's default where none was handed); the store entries are none without a data store.
struct PlaybackAnswerLinks {
    CQueryStore* queries = nullptr;     // the queries, their results and the playback requests
    CMediaRecordStore* tags = nullptr;  // the tag saves, tag queries and their results
    // The title of a device or a channel (empty when unknown).
    std::function<std::string(const char* id, bool isDevice)> title;
    // The alarm search's current query (0 none) and the tag search's record answers.
    std::function<int32_t()> alarmSequence;
    std::function<void(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)> tagSearchAnswer;
    // The tag search after a save answer: its list refreshed, its busy state left, a row removed.
    std::function<void()> tagListRefresh;
    std::function<void()> tagSearchIdle;
    std::function<void(int32_t tagId)> tagRowRemoved;
    IPlaybackTimeLine* timeLine = nullptr;
    IPlaybackRecordSearch* recordSearch = nullptr;
    IPlaybackRecordList* recordList = nullptr;
    IPlaybackDownloadList* downloadList = nullptr;
    IPlaybackAlarmSearch* alarmSearch = nullptr;
    IPlaybackTagSearch* tagSearch = nullptr;
};

class CPlaybackAnswerHandler {
public:
    CPlaybackAnswerHandler(IPlaybackWindowHost& host, PlaybackAnswerLinks links, CPlaybackStarter& starter,
                           CPlaybackSeeker& seeker, CPlaybackDownloads& downloads)
        : host_(host), links_(std::move(links)), starter_(starter), seeker_(seeker), downloads_(downloads)
    {
    }
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnLogicNotify(const LOGIC_COMMAND& record);
    void OnStartAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnStopAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnSeekAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnStreamEvent(const LOGIC_COMMAND& record);
    void OnRecordQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnTagSaveAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnAlarmQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnRecordsByAlarmAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnTagQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

private:
    // A download's start answer: its row's state, and on a failure the file it began removed.
    void OnDownloadStartAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    // The event text of a failed answer, shown and logged for a start that failed.
    std::string FailureText(const LOGIC_COMMAND& answer) const;
    void RemoveFailedDownloadFile(int32_t id);
    IPlaybackWindowHost& host_;
    PlaybackAnswerLinks links_;
    CPlaybackStarter& starter_;
    CPlaybackSeeker& seeker_;
    CPlaybackDownloads& downloads_;
};
