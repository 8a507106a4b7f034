// CPlaybackAnswerHandler: the answers and notifications of the playback window, routed by the
// dispatch tables of playbackanswers.h to the start, stop and seek answers, the stream events,
// the record, alarm and tag query answers and the tag saves, and handed on to the panel that
// asked. It has no state of its own: it starts, stops and seeks through the starter and the seeker,
// adds downloads through the downloads and reaches the window through IPlaybackWindowHost. UI
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackwindowhost.h"

class CPlaybackDownloads;
class CPlaybackSeeker;
class CPlaybackStarter;

class CPlaybackAnswerHandler {
public:
    CPlaybackAnswerHandler(IPlaybackWindowHost& host, CPlaybackStarter& starter, CPlaybackSeeker& seeker,
                           CPlaybackDownloads& downloads)
        : host_(host), starter_(starter), seeker_(seeker), downloads_(downloads)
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
    void RemoveFailedDownloadFile(int32_t id);
    IPlaybackWindowHost& host_;
    CPlaybackStarter& starter_;
    CPlaybackSeeker& seeker_;
    CPlaybackDownloads& downloads_;
};
