/*
 * Runs the playback module's message loop and keeps three things in step: the stream table, the
 * sessions and the network sources behind them. Requests and answers go straight to their
 * handlers, which share the table and the sources through one context. Notifications are handled
 * here and can end sessions in bulk, because rights changed, a media server went away or the CMS
 * stopped a playback. Those paths share an order: stop the session, remove its stream entry,
 * report the event, and erase the session last, because the report still reads from it.
 */
#include "logic/playback/playbackprocessor.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/core/responseobject.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackprocessorshared.h"
#include "logic/playback/playbackrequests.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops2/mediasessionmessages.h"

using namespace playbackproc;

// The context is built from the table and the sources, and both handlers from the context, so the
// members must stay declared in that order in the class.
CPlaybackProcessor::CPlaybackProcessor(CLogicMdlImp* owner)
    : CProcessorBase(owner, "playback"),
      sources_(*this),
      context_{*this, owner, table_, sources_, *this},
      requests_(context_),
      answers_(context_)
{
}

// The call is qualified because a destructor does not dispatch to a derived override. After an
// earlier explicit stop the tables are already empty, so the loops find nothing to do.
CPlaybackProcessor::~CPlaybackProcessor()
{
    CPlaybackProcessor::stop();
}

bool CPlaybackProcessor::start()
{
    // Receiving is set up before the base class starts, so it is in place before the first start
    // request is dispatched.
    sources_.StartReceiving();
    return CProcessorBase::start();
}

bool CPlaybackProcessor::stop()
{
    // The base class stops first, because the tables belong to the processor's thread and are
    // emptied below from the caller's.
    const bool stopped = CProcessorBase::stop();
    for (auto& [key, sessions] : table_.ServerSessions()) {
        for (auto& [id, session] : sessions) {
            session->RequestStop();  // no wait for queue space holds the RTP thread
        }
    }
    // Must follow the RequestStop calls above: a receiving thread still waiting for queue space in
    // a session could not finish.
    sources_.StopReceiving();
    for (auto& [id, session] : table_.DirectSessions()) {
        sources_.StopDeviceSession(*session);
    }
    table_.DirectSessions().clear();
    for (auto& [key, sessions] : table_.ServerSessions()) {
        for (auto& [id, session] : sessions) {
            sources_.ReleaseUnit(*session);
        }
    }
    table_.ServerSessions().clear();
    table_.ClearTasks();
    // Connections go last, once each server session has released its unit and been destroyed.
    sources_.Connections().Clear();
    return stopped;
}

int CPlaybackProcessor::run()
{
    // A nonzero result means no message was waiting. Only then does the loop sleep, so a backlog
    // is worked off one message per pass without pauses, with the idle check on visitors still
    // made on each pass.
    const bool empty = DispatchOne() != 0;
    CDeviceVisitorManager* visitors = CDeviceVisitorManager::GetInstance();
    visitors->CheckIdle();
    if (empty) {
        WaitForMessage(visitors->IdleWaitMs(kIdleMs, kQuietMs));
    }
    return 0;
}

int32_t CPlaybackProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    return requests_.Handle(msg);
}

int32_t CPlaybackProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    answers_.Handle(answer, request);
    return 0;
}

// ---- session events -------------------------------------------------------------------------

void CPlaybackProcessor::OnPlaybackEvent(int32_t event, CPlaybackSession* session, int64_t value)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Ui_PlaybackEvent, LK_NOTIFY, LM_UI);
    // The file index is filled in for file modes only: a PBM_PLAY_TIME session reports 0, while
    // PBM_PLAY_FILE2 reports its real index.
    records::PlaybackEventNote note{.event = event,
                                    .mode = session->Source().mode,
                                    .fileIndex = IsFileMode(session->Source().mode) ? session->Source().fileIndex : 0,
                                    .playbackId = session->Source().playbackId};
    if (event == PBE_PROGRESS) {
        note.value = value;
        note.Write(m);
        context_.Post(m);
        return;
    }
    // One event becomes two messages, the finished part first and then the one that follows. The
    // note is reused, so the second message differs only in id and file name and still carries the
    // folder, start and end set for the first.
    if (event == PBE_PART_DONE) {
        m.id = LOT_Ui_DownloadPartDone;
        note.folder = session->Folder();
        note.file = session->PreviousPartName();
        note.value = session->PartStart();
        note.end = session->PartEnd();
        note.Write(m);
        context_.Post(m);
        m.id = LOT_Ui_DownloadPartStarted;
        note.file = session->CurrentFileName();
        note.Write(m);
        context_.Post(m);
        return;
    }
    if (event == PBE_DOWNLOAD_DONE) {
        // The final name and byte count are stored before the message is posted, so a receiver
        // that looks up the request on hearing of the end finds them. Time downloads skip this
        // step.
        if (IsFileMode(session->Source().mode)) {
            const std::string name = session->CurrentFileName();
            const int32_t written = static_cast<int32_t>(session->WrittenBytes());
            context_.Store()->UpdateFilePlayback(session->Source().playbackId, [&](PLAYBACK_FILE_REQUEST& r) {
                r.text = name;
                playbackreq::SetWritten(r, written);
            });
        }
        m.id = LOT_Ui_DownloadPartDone;
        note.folder = session->Folder();
        note.file = session->CurrentFileName();
        note.value = session->SpanStart();
        note.end = session->SpanEnd();
        note.Write(m);
        context_.Post(m);
        return;
    }
    note.Write(m);
    context_.Post(m);
}

int32_t CPlaybackProcessor::PauseSource(CPlaybackSession* session, int32_t pause)
{
    return sources_.PauseSource(session, pause);
}

// ---- notifications --------------------------------------------------------------------------

int32_t CPlaybackProcessor::OnNotify(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Play_Snapshot:
            OnSnapshot(msg);
            break;
        case LOT_Play_RightsChanged:
            OnRightsRefresh();
            break;
        case LOT_Play_ServerNotice:
            OnMediaServerLost(msg);
            break;
        case LOT_Play_ServerEvent:
            OnServerStopPlayback(msg);
            break;
        default:
            break;
    }
    return 0;
}

void CPlaybackProcessor::OnSnapshot(const LOGIC_MESSAGE& msg)
{
    const records::PlaySnapshot snapshot = records::PlaySnapshot::Read(msg);
    PLAYBACK_STREAM* stream = table_.FindStream(snapshot.playbackId, snapshot.window);
    // Snapshots are taken for server streams only, and only once a session exists: a stream whose
    // start is still under way has session id 0.
    if (stream == nullptr || stream->direct != 0 || stream->sessionId == 0) {
        return;
    }
    if (table_.FindServerSession(stream->connectionKey, stream->sessionId) == nullptr) {
        return;
    }
    if (CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(stream->window)) {
        char path[256];
        OV_CopyString(path, snapshot.path.c_str());
        channel->SnapPicture(stream->window, path, kSnapshotFormat);
    }
}

// Checks each running session again and ends those whose right is gone. A download needs the
// download right and anything else the playback right, so one device can lose its downloads and
// keep playing.
void CPlaybackProcessor::OnRightsRefresh()
{
    for (auto& [key, sessions] : table_.ServerSessions()) {
        for (auto it = sessions.begin(); it != sessions.end();) {
            CPlaybackSession& session = *it->second;
            const char* id = session.Id().c_str();
            const int32_t r = context_.Store()->CheckRight(id, context_.Store()->IsDeviceIPC(id) != 0, false,
                                                           session.IsDownload() != 0 ? RIGHT_DOWNLOAD : RIGHT_PLAYBACK);
            if (r == RIGHT_CHECK_GRANTED) {
                ++it;
                continue;
            }
            sources_.StopServerSession(session);
            table_.RemoveStream(session.Source().playbackId, session.Source().windowIndex);
            OnPlaybackEvent(r == RIGHT_CHECK_DENIED ? PBE_NO_RIGHT : PBE_UNKNOWN_ID, &session, 0);
            // Erasing returns the next iterator, which is why the loop header has no increment and
            // the granted branch advances by itself.
            it = sessions.erase(it);
        }
    }
    for (auto it = table_.DirectSessions().begin(); it != table_.DirectSessions().end();) {
        CPlaybackSession& session = *it->second;
        const char* id = session.Id().c_str();
        // The third argument is true here and false for server streams: a direct stream also needs
        // the second right, hence the additional PBE_NO_SECOND_RIGHT outcome below.
        const int32_t r = context_.Store()->CheckRight(id, context_.Store()->IsDeviceIPC(id) != 0, true,
                                                       session.IsDownload() != 0 ? RIGHT_DOWNLOAD : RIGHT_PLAYBACK);
        if (r == RIGHT_CHECK_GRANTED) {
            ++it;
            continue;
        }
        sources_.StopDeviceSession(session);
        table_.RemoveStream(session.Source().playbackId, session.Source().windowIndex);
        const int32_t event = r == RIGHT_CHECK_DENIED       ? PBE_NO_RIGHT
                              : r == RIGHT_CHECK_UNKNOWN_ID ? PBE_UNKNOWN_ID
                                                            : PBE_NO_SECOND_RIGHT;
        OnPlaybackEvent(event, &session, 0);
        // An id the store no longer knows also costs the device its visitor. This comes after the
        // session on it was stopped; a merely denied right leaves the visitor in place.
        if (r == RIGHT_CHECK_UNKNOWN_ID) {
            CDeviceVisitorManager::GetInstance()->RemoveVisitor(session.Source().deviceKey.c_str());
        }
        it = table_.DirectSessions().erase(it);
    }
}

void CPlaybackProcessor::OnMediaServerLost(const LOGIC_MESSAGE& msg)
{
    RtspAddressList addresses;
    ParseRtspAddressList(records::ServerNotice::Read(msg).addresses.c_str(), &addresses);
    const int64_t key = sources_.Connections().FindMatching(addresses);
    // Key 0 means that no pooled connection matches the reported addresses, so no session is
    // touched.
    if (key == 0) {
        return;
    }
    auto table = table_.ServerSessions().find(key);
    if (table != table_.ServerSessions().end()) {
        for (auto& [id, session] : table->second) {
            sources_.ReleaseUnit(*session);
            session->stop();
            table_.RemoveStream(session->Source().playbackId, session->Source().windowIndex);
            OnPlaybackEvent(PBE_SERVER_LOST, session.get(), 0);
        }
        table_.ServerSessions().erase(table);
    }
    // Dropped even when no session was using the connection, and only after those that were have
    // released their units.
    sources_.Connections().Drop(key);
}

// Ends at most one session, the first whose CMS session number matches. Direct sessions are not
// searched, and a number that matches none changes nothing.
void CPlaybackProcessor::OnServerStopPlayback(const LOGIC_MESSAGE& msg)
{
    for (auto& [key, sessions] : table_.ServerSessions()) {
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            CPlaybackSession& session = *it->second;
            if (session.Source().cmsSession != records::CmsMediaSession::Read(msg).cmsSession) {
                continue;
            }
            sources_.ReleaseUnit(session);
            session.stop();
            table_.RemoveStream(session.Source().playbackId, session.Source().windowIndex);
            OnPlaybackEvent(PBE_STOPPED_BY_CMS, &session, 0);
            sessions.erase(it);
            // Returning at once is required: the erase has invalidated the iterator, so the loop
            // must not advance it.
            return;
        }
    }
}
