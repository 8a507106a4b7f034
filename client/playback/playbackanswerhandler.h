// CPlaybackAnswerHandler: the answers and notifications of the playback window, routed by the
// dispatch tables of playbackanswers.h to the start, stop and seek answers, the stream events,
// the record, alarm and tag query answers and the tag saves, and handed on to the panel that
// asked. The window's state stays with the window. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"

class CPlaybackAnswerHandler {
public:
    explicit CPlaybackAnswerHandler(CPlaybackDlg& owner) : owner_(owner) {}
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
    CPlaybackDlg& owner_;
};
