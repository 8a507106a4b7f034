// CPlaybackProcessor: the logic module's processor for recorded video (module 2). It answers the
// UI's record queries (through the CMS or straight from the device), starts, seeks and stops
// playbacks and downloads of record files or time spans, saves and queries video tags, and
// reports every stream event to the UI (notification 15; 18 and 19 for download file parts).
//
// A stream is direct (the device through a device visitor) or a server stream (the CMS names the
// media server, the processor sets it up over its own RTSP connections and receives it on its RTP
// thread). Each stream is one CPlaybackSession that feeds the window's decode channel or writes
// the download file.
//
// The processor is the coordinator: it keeps the tables (CPlaybackStreamTable) and the sources
// (CPlaybackSources), hands requests to CPlaybackRequestHandler and answers to
// CPlaybackAnswerReader, and handles the sessions' events and the notifications itself.
//
// Threads: requests, answers, notifications and every table change run on the processor's
// thread. Sessions raise events and ask for pauses from their own, the RTP and SDK threads: those
// only post messages, and PauseSource uses the guarded connection pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logic/core/processorbase.h"
#include "logic/playback/playbackanswerreader.h"
#include "logic/playback/playbackmode.h"
#include "logic/playback/playbackprocessorcontext.h"
#include "logic/playback/playbackrequesthandler.h"
#include "logic/playback/playbackresults.h"
#include "logic/playback/playbacksession.h"
#include "logic/playback/playbacksources.h"
#include "logic/playback/playbackstreamtable.h"
#include "model/organization/rightcodes.h"

class CLogicMdlImp;
class CDataCenter;
class CDeviceVisitor;

class CPlaybackProcessor : public CProcessorBase, public IPlaybackListener {
public:
    explicit CPlaybackProcessor(CLogicMdlImp* owner);
    ~CPlaybackProcessor() override;

    bool start() override;
    bool stop() override;
    int run() override;

    // IPlaybackListener
    void OnPlaybackEvent(int32_t event, CPlaybackSession* session, int64_t value) override;
    int32_t PauseSource(CPlaybackSession* session, int32_t pause) override;

    // For tests (processor's thread, or while it is stopped).
    size_t TaskCount() const { return table_.TaskCount(); }
    size_t ConnectionCount() { return sources_.Connections().Count(); }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;
    int32_t OnNotify(const LOGIC_MESSAGE& msg) override;

private:
    void OnSnapshot(const LOGIC_MESSAGE& msg);
    void OnRightsRefresh();
    void OnMediaServerLost(const LOGIC_MESSAGE& msg);
    void OnServerStopPlayback(const LOGIC_MESSAGE& msg);

    // Declared in this order: the sessions (in the table) go before their sources.
    CPlaybackSources sources_;
    CPlaybackStreamTable table_;
    playbackproc::PlaybackContext context_;
    CPlaybackRequestHandler requests_;
    CPlaybackAnswerReader answers_;
};
