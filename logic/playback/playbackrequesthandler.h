// The playback processor's requests from the UI: record queries (through the CMS or from the
// device), tags, starts (through a media server or straight from the device, downloads with their
// resume), stops and seeks.
//
// Threads: the processor's thread.
#pragma once

#include <cstdint>

#include "logic/core/logicmessage.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbackstreamtable.h"

namespace playbackproc {
struct PlaybackContext;
}

class CPlaybackRequestHandler {
public:
    explicit CPlaybackRequestHandler(playbackproc::PlaybackContext& context) : ctx_(context) {}

    // The processor's OnRequest: 0 when the request is answered (now or later), else the result
    // the framework answers with.
    int32_t Handle(const LOGIC_MESSAGE& msg);

private:
    int32_t HandleQueryRecord(const LOGIC_MESSAGE& msg);
    int32_t Start(const LOGIC_MESSAGE& msg);
    int32_t StartDirect(const LOGIC_MESSAGE& msg, const playbackreq::Stored& request, PLAYBACK_STREAM& stream);
    // A time-span download resumed through the server: the existing file's last frame, kept in the
    // stored request and in request.
    void ScanResumedFile(const records::PlayRequest& start, const PLAYBACK_STREAM& stream,
                         playbackreq::Stored* request);
    // Asks the CMS for the media route with what the server needs of the stored request.
    void SendRouteRequest(const LOGIC_MESSAGE& msg, const playbackreq::Stored& request, const PLAYBACK_STREAM& stream);
    int32_t Stop(const LOGIC_MESSAGE& msg);
    int32_t Seek(const LOGIC_MESSAGE& msg);

    playbackproc::PlaybackContext& ctx_;
};
