// The playback processor's answers: each answer of the CMS session and of an RTSP connection
// matched to what was sent, and what it becomes for the requester (the route sets a server session
// up, SETUP connects its receive unit, PLAY starts it).
//
// Threads: the processor's thread.
#pragma once

#include "logic/core/logicmessage.h"

namespace playbackproc {
struct PlaybackContext;
}

class CPlaybackAnswerReader {
public:
    explicit CPlaybackAnswerReader(playbackproc::PlaybackContext& context) : ctx_(context) {}

    // The processor's OnResponse: the answer and the request as it was sent.
    void Handle(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);

private:
    void OnQueryRecordResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnPlaybackRouteResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnSetupResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnPlayResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnPauseResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnTagResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);

    playbackproc::PlaybackContext& ctx_;
};
