/*
 * Turns the answers of the CMS and of the RTSP servers into replies for the requesters, and moves
 * a playback's start from one step to the next. A request sent out carries an origin number; its
 * answer pops the stored requester message by that number, and a start that goes on pushes it
 * again for the next request. The CMS route creates the session and sends SETUP, the SETUP answer
 * connects the receive unit and sends PLAY, and the PLAY answer marks the stream as playing.
 * Tasks, streams and server sessions sit in the context's table and are looked up again on each of
 * these answers, as they may be gone by then.
 */
#include "logic/playback/playbackanswerreader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/log/clogger.h"
#include "base/net/httpcommon.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/cmsrecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/core/responseobject.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackdownloadsetup.h"
#include "logic/playback/playbackmode.h"
#include "logic/playback/playbackprocessorcontext.h"
#include "logic/playback/playbackprocessorshared.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbackresults.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rightcodes.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops2/mediasessionmessages.h"

using namespace playbackproc;

void CPlaybackAnswerReader::Handle(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    switch (answer.id) {
        case LOT_Cms_QueryRecord:
            OnQueryRecordResponse(answer, request);
            break;
        case LOT_Cms_StartPlayback:
            OnPlaybackRouteResponse(answer, request);
            break;
        case LOT_Cms_SaveTag:
        case LOT_Cms_QueryTag:
            OnTagResponse(answer, request);
            break;
        case LOT_Rtsp_Setup:
            OnSetupResponse(answer, request);
            break;
        case LOT_Rtsp_Play:
            OnPlayResponse(answer, request);
            break;
        case LOT_Rtsp_Pause:
            OnPauseResponse(answer, request);
            break;
        default:
            // None of the handlers gets this answer, so nobody takes over an object it may carry,
            // as the route handler does with TakeResponseObject.
            DiscardResponseObject(answer);
            break;
    }
}

void CPlaybackAnswerReader::OnQueryRecordResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE original;
    // Popping removes the stored message, so a second answer with the same origin finds nothing
    // and is dropped here.
    if (ctx_.processor.PopOriginalMsg(records::KeyedRequest::Read(request).origin, &original) != 0) {
        return;
    }
    ctx_.Answer(original, answer.result, records::AnswerStatus::Read(answer).status);
}

void CPlaybackAnswerReader::OnTagResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    const int32_t origin = records::KeyedRequest::Read(request).origin;
    LOGIC_MESSAGE original;
    if (ctx_.processor.PopOriginalMsg(origin, &original) != 0) {
        return;
    }
    // The reply is built by hand instead of through ctx_.Answer because a saved tag's answer has
    // its own record to write into it; a tag query passes on only the status.
    LOGIC_MESSAGE reply = CProcessorBase::BuildResponse(original, answer.result);
    if (answer.id == LOT_Cms_SaveTag) {
        records::CmsSaveTagAnswer::Read(answer).Write(reply);
    } else {
        QEL_LOG(LOG_FINE, "CPlaybackProcessor::OnQueryTagResponse-> PopOriginalMsg(%d)", origin);
        records::AnswerStatus::Read(answer).Write(reply);
    }
    ctx_.Post(reply);
}

void CPlaybackAnswerReader::OnPlaybackRouteResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    OV_Ref<RUDMessage> object;
    if (answer.result == LR_OK) {
        // The object is taken over only from a successful answer, and the reference releases it on
        // whichever return is reached. After a failure, or with an object of another type, route
        // stays null and cmsSession is 0.
        object = OV_Ref<RUDMessage>::Adopt(TakeResponseObject(answer));
    }
    auto* route = dynamic_cast<RUDPlayStartResponse*>(object.get());
    const int32_t cmsSession = route != nullptr ? static_cast<int32_t>(route->session) : 0;
    const records::CmsStartPlayback asked = records::CmsStartPlayback::Read(request);
    LOGIC_MESSAGE original;
    // From here on a successful answer means the CMS holds a session open for this playback. Each
    // early return has to stop it, because only a session that reaches the table keeps cmsSession
    // for a later stop.
    if (ctx_.processor.PopOriginalMsg(asked.origin, &original) != 0) {
        if (answer.result == LR_OK) {
            ctx_.sources.NotifyStopPlayback(cmsSession);
        }
        return;
    }
    const int32_t playbackId = asked.playbackId;
    const int32_t window = static_cast<int32_t>(asked.window);
    PLAYBACK_TASK* task = ctx_.table.FindTask(playbackId);
    const int32_t mode = asked.mode;
    // The stored request as the start read it (with the resume scan it made) is kept in the task.
    if (task == nullptr || !task->request.Found()) {
        if (answer.result == LR_OK) {
            ctx_.sources.NotifyStopPlayback(cmsSession);
        }
        return;
    }
    PLAYBACK_STREAM* stream = ctx_.table.FindStream(playbackId, window);
    // The stream can have been removed while the CMS was still working on the route, so the CMS
    // session is given back here as well.
    if (stream == nullptr) {
        if (answer.result == LR_OK) {
            ctx_.sources.NotifyStopPlayback(cmsSession);
        }
        return;
    }
    // An LR_OK answer without a RUDPlayStartResponse counts as a failure too. Past this check the
    // result is LR_OK and route is set, which is why the later exits stop the CMS session without
    // testing the result again.
    if (answer.result != LR_OK || route == nullptr) {
        ctx_.Answer(original, RouteFailureResult(answer.result, PBR_CMS_REFUSED),
                    records::AnswerStatus::Read(answer).status);
        ctx_.table.RemoveStream(playbackId, window);
        return;
    }
    auto device = std::make_unique<DEVICE_INFO>();
    if (ctx_.Store()->GetDeviceInfoOf(stream->id, stream->isDevice != 0, device.get()) != 0) {
        ctx_.sources.NotifyStopPlayback(cmsSession);
        ctx_.Answer(original, PBR_UNKNOWN_ID, 0);
        ctx_.table.RemoveStream(playbackId, window);
        return;
    }
    RtspAddressList addresses;
    ParseRtspAddressList(route->url, &addresses);
    // The key stands for the RTSP connection, not for this playback: the sessions are filed under
    // the key first and their own id second, so several can share one connection.
    const int64_t connectionKey = ctx_.sources.Connections().Acquire(addresses);
    const int32_t sessionId = ctx_.table.NextSessionId();
    auto session =
        std::make_unique<CPlaybackSession>(sessionId, stream->id, device->manufacturer, IsDownload(mode) ? 1 : 0, 0);
    session->SetListener(&ctx_.listener);
    const playbackreq::Stored& stored = task->request;
    if ((IsDownload(mode) || stream->resume != 0) &&
        PreparePlaybackDownload(*ctx_.Store(), *session, original, stored, task, false) != 0) {
        // The session is not in the table yet and no SETUP has gone out. Undoing the start
        // therefore takes only the CMS session and the stream; the local unique_ptr destroys the
        // session itself.
        ctx_.sources.NotifyStopPlayback(cmsSession);
        ctx_.Answer(original, PBR_FILE_FAILED, records::AnswerStatus::Read(answer).status);
        ctx_.table.RemoveStream(playbackId, window);
        return;
    }
    session->Unit()->SetTransport(RTP_OVER_TCP);
    PLAYBACK_SOURCE source;
    source.isDevice = stream->isDevice;
    source.fileIndex = stored.file != nullptr ? stored.file->fileIndex : 0;
    source.playbackId = playbackId;
    source.mode = mode;
    source.connectionKey = connectionKey;
    source.cmsSession = cmsSession;
    OV_CopyString(source.mediaUrl, route->url);
    source.token = route->token;
    source.windowIndex = window;
    // A file request brings its own time span and the chosen entry. Without one the span comes
    // from the time request, which must then be set; the Found() test above is relied on for that.
    if (stored.file != nullptr) {
        source.startTime = stored.file->value3[0];
        source.endTime = stored.file->value3[1];
        source.entry = stored.Chosen();
    } else {
        source.startTime = stored.time->beginTime;
        source.endTime = stored.time->endTime;
    }
    session->SetSource(source);
    // The state, key and session id are stored before SETUP is sent, so that the stream already
    // matches the session when the answer comes.
    stream->state = PBS_SETUP_SENT;
    stream->connectionKey = connectionKey;
    stream->sessionId = sessionId;
    // The reference is taken before the move, which leaves the local pointer empty. The session
    // object itself stays where it is on the heap, so kept remains valid while the table owns it.
    CPlaybackSession& kept = *session;
    ctx_.table.ServerSessions()[connectionKey][sessionId] = std::move(session);
    LOGIC_MESSAGE setup = NewMessage(LOT_Rtsp_Setup, LK_REQUEST, LM_RTSP);
    // The requester's message was popped above, so it is stored again under a new origin for
    // OnSetupResponse. The start's value travels along as seekFollows and decides there whether
    // PLAY is sent.
    records::PlaybackRtspSetup{.token = static_cast<int32_t>(kept.Source().token),
                               .url = kept.Source().mediaUrl,
                               .origin = ctx_.processor.PushOriginalMsg(original),
                               .sessionId = sessionId,
                               .seekFollows = asked.value}
        .Write(setup);
    ctx_.sources.Connections().Send(connectionKey, setup);
}

void CPlaybackAnswerReader::OnSetupResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    const records::PlaybackRtspSetup asked = records::PlaybackRtspSetup::Read(request);
    LOGIC_MESSAGE original;
    if (ctx_.processor.PopOriginalMsg(asked.origin, &original) != 0) {
        return;
    }
    // The answer is matched by the connection its request was sent on, the same key the session
    // was filed under.
    const int64_t key = request.dst.key;
    CPlaybackSession* session = ctx_.table.FindServerSession(key, asked.sessionId);
    char serverAddress[RtspAddressList::kAddressSize] = {};
    if (session == nullptr || !ctx_.sources.Connections().CurrentAddress(key, serverAddress, sizeof(serverAddress))) {
        return;
    }
    // Both numbers are copied out of the session because the failure path below still needs them
    // after the session has been erased.
    const int32_t playbackId = session->Source().playbackId;
    const int32_t window = session->Source().windowIndex;
    PLAYBACK_TASK* task = ctx_.table.FindTask(playbackId);
    PLAYBACK_STREAM* stream = ctx_.table.FindStream(playbackId, window);
    if (task == nullptr || stream == nullptr) {
        return;
    }
    // The code starts as the server's result and is replaced when a local step fails. A refused
    // SETUP, an unreadable port and a failed connect thus all end in the same teardown at the
    // bottom.
    int32_t code = answer.result;
    if (code == LR_OK) {
        const records::RtspSetupAnswer setup = records::RtspSetupAnswer::Read(answer);
        // RTSP requires later requests of this session to carry the server's session identifier,
        // so it is stored before PLAY is sent.
        session->SetRtspSession(setup.session.c_str());
        stream->state = PBS_SET_UP;
        int32_t first = 0;
        int32_t second = 0;
        CRTPCommUnit* unit = session->Unit();
        if (ParseServerPort(&second, setup.serverPorts.c_str(), &first) != 0) {
            code = PBR_NO_SERVER_PORT;
        } else if (unit->Connect(serverAddress, second, first) < 0) {
            code = PBR_CONNECT_FAILED;
        } else {
            // The unit is handed to the RTP server only once it is connected, and it keeps the
            // slot it was given there.
            unit->setServerSlot(ctx_.sources.RtpServer().addSession(unit->Session()));
            // With a seek to follow, the start is answered now and no PLAY is sent: the stream
            // stays in PBS_SET_UP until the PLAY of that seek is answered.
            if (asked.seekFollows != 0) {
                ctx_.Answer(original, LR_OK, session->SessionId());
                return;
            }
            int32_t rangeKind = kRangeNone;
            int64_t from = 0;
            int64_t to = 0;
            const PLAYBACK_FILE_REQUEST* file = task->request.file.get();
            // Only a file download asks for a range. In the other modes PLAY goes out with
            // kRangeNone and both ends 0.
            if (task->mode == PBM_DOWNLOAD_FILE && file != nullptr) {
                rangeKind = kRangeClock;
                from = file->value3[0];
                to = file->value3[1];
                if (from == 0 && to == 0) {
                    // A platform time span's request names no file range: the download's span.
                    from = playbackreq::SpanStart(*file);
                    to = playbackreq::SpanEnd(*file);
                }
                if (session->ResumeMode()) {
                    // A resumed device recording goes on by byte position, from the data already
                    // received and with an open end of 0. Other sources go on by time instead.
                    if (session->Source().entry.source == kDeviceRecordSource) {
                        rangeKind = kRangeByte;
                        from = KbBack(session->ReceivedBytes());
                        to = 0;
                    } else {
                        // The stream restarts a little before the last frame on disk, but not
                        // before the span's start: with from at 1000, a back of 1490 starts at
                        // 1490, while a back of 995 leaves 1000.
                        const int64_t back = session->LastFrameTime() - playbacklimits::kResumeBackSeconds;
                        from = back > from ? back : from;
                    }
                } else if (file->fileIndex >= 1) {  // the index was checked at the start
                    // The download goes on where the previous entry ended: index 1 starts at the
                    // end of files[0], index 2 at the end of files[1]. Index 0 keeps the span's
                    // own start.
                    from = file->files[static_cast<size_t>(file->fileIndex - 1)].endTime;
                }
            }
            // A clock range is sent only with both ends.
            session->SetStreamFrom(rangeKind == kRangeClock && from != 0 && to != 0 ? from : 0);
            ctx_.sources.SendRtsp(*session, LOT_Rtsp_Play, rangeKind, from, to,
                                  ctx_.processor.PushOriginalMsg(original));
            return;
        }
    }
    // The session goes (and with it a download's partial file) before the requester hears of the
    // refusal: what it reads after the answer is what stays.
    ctx_.sources.StopServerSession(*session);
    // The session pointer is dead after this line, so the stop has to come first.
    ctx_.table.EraseServerSession(key, asked.sessionId);
    ctx_.table.RemoveStream(playbackId, window);
    ctx_.Answer(original, code, records::AnswerStatus::Read(answer).status);
}

void CPlaybackAnswerReader::OnPlayResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    const records::PlaybackRtspRequest asked = records::PlaybackRtspRequest::Read(request);
    LOGIC_MESSAGE original;
    if (ctx_.processor.PopOriginalMsg(asked.origin, &original) != 0) {
        return;
    }
    const int64_t key = request.dst.key;
    CPlaybackSession* session = ctx_.table.FindServerSession(key, asked.sessionId);
    if (session == nullptr) {
        return;
    }
    const int32_t playbackId = session->Source().playbackId;
    const int32_t window = session->Source().windowIndex;
    PLAYBACK_STREAM* stream = ctx_.table.FindStream(playbackId, window);
    if (stream == nullptr) {
        return;
    }
    // PLAY serves a start, a seek and the end of a pause alike. The id of the requester's message
    // tells which one this answer belongs to.
    const bool seek = original.id == LOT_Play_Seek || original.id == LOT_Play_SeekAlias;
    if (answer.result != LR_OK) {
        if (seek) {
            // After a refused seek the server is still sending from the old position, so the
            // packets held back belong to the running stream and are all kept.
            session->ReleaseSeekHold(CPlaybackSession::SeekRelease::KeepAll);
        }
        if (original.id == LOT_Play_Start || original.id == LOT_Play_StartAlias) {
            // A start that fails leaves nothing behind. A refused seek takes the last branch
            // instead: it is answered, but its session and stream stay.
            ctx_.sources.StopServerSession(*session);
            ctx_.table.EraseServerSession(key, asked.sessionId);
            ctx_.table.RemoveStream(playbackId, window);
            ctx_.Answer(original, PBR_PLAY_REFUSED, 0);
        } else if (original.id == LOT_Play_FlowControl) {
            // The paused flag is flipped back to what it was before the request. Flow control gets
            // no answer from this method, neither here nor on success.
            session->SetPaused(!session->Paused());
        } else {
            ctx_.Answer(original, PBR_PLAY_REFUSED, 0);
        }
        return;
    }
    stream->state = PBS_PLAYING;
    if (seek) {
        // The session is reset before the hold is released, so that the packets kept are handled
        // as the beginning of the new position.
        session->ResetForSeek(0);
        // The answer's RTP-Info names the first packet of the new position: what was held back
        // from there on is kept, the rest was sent before the server moved.
        uint16_t first = 0;
        // If the server names sequence 5000, the held packets from 5000 on are kept. Without a
        // number old and new packets cannot be told apart, so the whole hold is dropped.
        session->ReleaseSeekHold(HTTPRtpInfoSequence(records::RtspPlayResult::Read(answer).rtpInfo.c_str(), &first)
                                     ? CPlaybackSession::SeekRelease::KeepFrom
                                     : CPlaybackSession::SeekRelease::DropAll,
                                 first);
    }
    if (original.id != LOT_Play_FlowControl) {
        ctx_.Answer(original, LR_OK, session->SessionId());
    }
}

void CPlaybackAnswerReader::OnPauseResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    const records::PlaybackRtspRequest asked = records::PlaybackRtspRequest::Read(request);
    LOGIC_MESSAGE original;
    // The stored message is popped even though no reply follows, or it would stay in the store.
    if (ctx_.processor.PopOriginalMsg(asked.origin, &original) != 0) {
        return;
    }
    if (answer.result == LR_OK) {
        return;
    }
    if (CPlaybackSession* session = ctx_.table.FindServerSession(request.dst.key, asked.sessionId)) {
        // The session already counts as paused or not as the request wanted, so a success needs
        // nothing more and a refusal flips the flag back.
        session->SetPaused(!session->Paused());
    }
}
