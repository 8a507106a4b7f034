/*
 * Builds and sends the requests that start, pause, resume and end playback sources, and takes
 * sessions apart in an order the RTP thread can live with. Server sessions go through SendRtsp and
 * the connection pool, their data arriving in a receive unit held by the RTP server; direct
 * sessions are reached through their device visitor. A request that expects a matched answer
 * carries the id of a message kept in the processor, which SendRtsp takes back if sending fails.
 */
#include "logic/playback/playbacksources.h"

#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/playback/playbackprocessorshared.h"

using namespace playbackproc;

// The thread gets a raw pointer to the server, so rtpServer_ must stay declared before rtpThread_:
// it is then built first and destroyed last.
CPlaybackSources::CPlaybackSources(CProcessorBase& processor)
    : processor_(processor),
      connections_(&processor),
      rtpServer_(std::make_unique<CRTPServerBase>(new CThreadMutex(), CRTPServerBase::kModeSocketObjects)),
      rtpThread_(std::make_unique<CRTPThread>(rtpServer_.get(), "rtp-playback"))
{
}

CPlaybackSources::~CPlaybackSources()
{
    // The RTP thread object goes before the connections are cleared and while the server it points
    // to still exists.
    rtpThread_.reset();
    connections_.Clear();
}

void CPlaybackSources::StartReceiving()
{
    rtpThread_->start();
}

void CPlaybackSources::StopReceiving()
{
    rtpThread_->stop();
}

void CPlaybackSources::SendRtsp(CPlaybackSession& session, int32_t code, int32_t rangeKind, int64_t from, int64_t to,
                                int32_t origin)
{
    LOGIC_MESSAGE m = NewMessage(code, LK_REQUEST, LM_RTSP);
    records::PlaybackRtspRequest request{.token = static_cast<int32_t>(session.Source().token),
                                         .sessionId = session.SessionId(),
                                         .url = session.Source().mediaUrl,
                                         .origin = origin};
    // SETUP goes out without a session string, as the session has none to give yet; the later
    // requests must name it.
    if (code != LOT_Rtsp_Setup) {
        request.rtspSession = session.RtspSession();
    }
    if (code == LOT_Rtsp_Play) {
        request.range = rangeKind;
        request.from = from;
        request.to = to;
    } else if (code == LOT_Rtsp_Pause) {
        request.range = kRangeNone;
    }
    request.Write(m);
    // A request that was not sent gets no answer, so the kept message is popped and dropped here,
    // or it would stay with the processor. With origin 0 nothing was kept.
    if (connections_.Send(session.Source().connectionKey, m) < 0 && origin != 0) {
        LOGIC_MESSAGE dropped;
        processor_.PopOriginalMsg(origin, &dropped);
    }
}

void CPlaybackSources::NotifyStopPlayback(int32_t cmsSession)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Cms_StopPlayback, LK_NOTIFY, LM_CMS);
    records::CmsMediaSession{.cmsSession = cmsSession}.Write(m);
    if (processor_.Parent() != nullptr) {
        processor_.Parent()->PutMessage(m);
    }
}

void CPlaybackSources::ReleaseUnit(CPlaybackSession& session)
{
    // The RTP thread may wait inside the session for queue space: it is let go first.
    session.RequestStop();
    CRTPCommUnit* unit = session.Unit();
    if (unit != nullptr && unit->serverSlot() >= 0) {
        rtpServer_->removeSession(unit->serverSlot());
        // Slot -1 marks the unit as removed, so a second call does not remove whatever session
        // holds that slot by then.
        unit->setServerSlot(-1);
    }
}

void CPlaybackSources::StopServerSession(CPlaybackSession& session)
{
    ReleaseUnit(session);
    session.stop();
    // An empty session string means there is no RTSP session to tear down. The request has origin
    // 0, so its answer is matched to no kept message.
    if (!session.RtspSession().empty()) {
        SendRtsp(session, LOT_Rtsp_Teardown, kRangeNone, 0, 0, 0);
    }
    if (session.Source().cmsSession != 0) {
        NotifyStopPlayback(session.Source().cmsSession);
    }
}

void CPlaybackSources::StopDeviceSession(CPlaybackSession& session)
{
    session.stop();
    CDeviceVisitor* visitor = CDeviceVisitorManager::GetInstance()->FindVisitorByKey(session.Source().deviceKey);
    if (visitor != nullptr && session.DeviceHandle() >= 0) {
        visitor->StopPlayBack(session.DeviceHandle());
        session.SetDeviceHandle(-1);
    }
}

int32_t CPlaybackSources::PauseSource(CPlaybackSession* session, int32_t pause)
{
    if (session == nullptr) {
        return -1;
    }
    if (session->IsDirect() != 0) {
        CDeviceVisitor* visitor = CDeviceVisitorManager::GetInstance()->FindVisitorByKey(session->Source().deviceKey);
        if (visitor != nullptr) {
            visitor->PausePlayBack(session->DeviceHandle(), pause);
        }
        return 1;
    }
    // Checked before PushOriginalMsg, so that no message is kept for a connection already gone.
    // The result is still 1.
    if (!connections_.Has(session->Source().connectionKey)) {
        return 1;
    }
    LOGIC_MESSAGE flow = NewMessage(LOT_Play_FlowControl, LK_REQUEST, LM_PLAYBACK);
    records::PlayFlowControl{.playbackId = session->Source().playbackId, .pause = pause}.Write(flow);
    // The flow control message is kept as the origin of the answer. Resuming is a PLAY with
    // kRangeNone and zero times, so it asks for no new position.
    SendRtsp(*session, pause != 0 ? LOT_Rtsp_Pause : LOT_Rtsp_Play, kRangeNone, 0, 0, processor_.PushOriginalMsg(flow));
    return 1;
}
