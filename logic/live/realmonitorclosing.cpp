// The live-view processor's closing, pausing and exchanging of windows, and the events that end
// streams (a media server gone, the CMS stopping a stream, rights changed, a session's own end, the
// stream proxy dropping a channel).
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/responseobject.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/live/livesettings.h"
#include "logic/live/realmonitorprocessor.h"
#include "logic/live/realmonitorshared.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/win/process.h"
#include "protocol/clientops2/liveops.h"

using namespace realmonitor;

// ---- closing, pausing, exchanging -------------------------------------------------------------

int32_t CRealMonitorProcessor::CloseWindow(const LOGIC_MESSAGE& msg)
{
    // Takes one window off a stream and ends the stream when that was its last window. An unknown
    // stream gives -1, which OnRequest turns into LR_BAD_PARAM; a window that is not in the map is
    // no error, since the erase then does nothing.
    const records::LiveWindow request = records::LiveWindow::Read(msg);
    LIVE_STREAM* stream = FindStream(request.cameraId.c_str(), request.streamType);
    if (stream == nullptr) {
        return -1;
    }
    const int32_t window = request.window;
    stream->windows.erase(window);
    CRealMonitorSession* session = FindSession(*stream);
    // A player is started once the setup has been answered or on the direct path, so earlier
    // states have none to tell.
    if (stream->state >= LIVE_PLAY_SENT && session != nullptr) {
        session->WithPlayer([&](COvelaPlayer& p) { return p.removeWindow(static_cast<OvelaHwnd>(window)); });
    }
    if (!stream->windows.empty()) {
        return 0;
    }
    // Copied because RemoveStream erases the record that stream points to, and both values are
    // needed after it.
    const std::string camera = stream->cameraId;
    const int32_t streamType = stream->streamType;
    DropSession(*stream);
    // While the route answer is outstanding the record stays, marked as cancelled. If the camera
    // is opened again before the answer, JoinStream clears the mark and the pending request serves
    // the new window; otherwise OnRouteAnswer stops the CMS session and removes the record.
    if (stream->devicePath == 0 && stream->state == LIVE_WAIT_ROUTE && Store()->CmsOnline() != 0) {
        stream->cancelled = 1;
    } else {
        RemoveStream(camera.c_str(), streamType);
    }
    // The live state belongs to the camera, not to one stream type. Closing type 2 while type 1
    // still has a record leaves the state as it is.
    if (FindStream(camera.c_str(), streamType == 1 ? 2 : 1) == nullptr) {
        Store()->SetChannelLiveState(camera.c_str(), kLiveStateClosed);
    }
    ClearLocalRecord(camera.c_str());
    return 0;
}

int32_t CRealMonitorProcessor::CloseCamera(const LOGIC_MESSAGE& msg)
{
    // Closes both stream types whatever windows show them. The check comes first so that a camera
    // with just one of the two types still succeeds.
    const std::string camera = records::LiveCloseCamera::Read(msg).cameraId;
    if (FindStream(camera.c_str(), 1) == nullptr && FindStream(camera.c_str(), 2) == nullptr) {
        return -1;
    }
    for (int32_t type = 1; type <= 2; ++type) {
        LIVE_STREAM* stream = FindStream(camera.c_str(), type);
        if (stream == nullptr) {
            continue;
        }
        DropSession(*stream);
        if (stream->devicePath == 0 && stream->state == LIVE_WAIT_ROUTE && Store()->CmsOnline() != 0) {
            stream->cancelled = 1;
            // The cancelled record outlives this call, and without the clear a later JoinStream
            // would bring the old windows back.
            stream->windows.clear();
        } else {
            RemoveStream(camera.c_str(), type);
        }
    }
    Store()->SetChannelLiveState(camera.c_str(), kLiveStateClosed);
    ClearLocalRecord(camera.c_str());
    return 0;
}

int32_t CRealMonitorProcessor::PauseWindow(const LOGIC_MESSAGE& msg)
{
    // Takes a window out, or leaves it listed as inactive, and pauses the stream once no active
    // window is left. With windows 1 and 2 playing, pausing 1 just detaches it from the player;
    // pausing 2 then stops the player and halts the stream.
    const records::LiveWindow request = records::LiveWindow::Read(msg);
    LIVE_STREAM* stream = FindStream(request.cameraId.c_str(), request.streamType);
    if (stream == nullptr) {
        return -1;
    }
    CRealMonitorSession* session = FindSession(*stream);
    const int32_t window = request.window;
    auto entry = stream->windows.find(window);
    if (entry == stream->windows.end()) {
        return -1;
    }
    if (request.remove != 0) {
        stream->windows.erase(entry);
    } else {
        entry->second.inactive = 1;
    }
    // Starting from true makes an empty map count as all inactive, so removing the last window
    // here pauses the stream and does not close it.
    bool allInactive = true;
    for (const auto& [w, e] : stream->windows) {
        allInactive = allInactive && e.inactive != 0;
    }
    if (session != nullptr && session->HasPlayer()) {
        if (!allInactive) {
            session->WithPlayer([&](COvelaPlayer& p) { return p.removeWindow(static_cast<OvelaHwnd>(window)); });
            return 0;
        }
        // The player and its slot go, but the session stays in its table so that JoinStream can
        // start a new player on it.
        FreePlayerSlot(session->PlayerSlot());
        session->StopPlayer();
        // A local recording ends with the player, so the user interface is told, which
        // ClearLocalRecord does not do.
        if (Store()->GetLocalRecordFlag(stream->cameraId) != 0) {
            LOGIC_MESSAGE m = NewMessage(LOT_Ui_LocalRecordStopped, LK_NOTIFY, LM_UI);
            records::LocalRecordStopped{.cameraId = stream->cameraId}.Write(m);
            Post(m);
            Store()->SetLocalRecordFlag(stream->cameraId, 0);
        }
    }
    if (!allInactive) {
        return 0;
    }
    // Before LIVE_PLAY_SENT nothing has been asked to play. Setting the paused mark is then
    // enough: OnSetupAnswer sees it and starts neither player nor stream.
    if (session != nullptr && stream->state >= LIVE_PLAY_SENT) {
        if (stream->devicePath != 0) {
            CDeviceVisitor* visitor =
                CDeviceVisitorManager::GetInstance()->FindVisitor(stream->deviceId, stream->streamType);
            // A missing visitor still counts as paused, because JoinStream logs the device in
            // again on resume.
            if (visitor != nullptr) {
                visitor->PauseRealPlay(stream->realPlayHandle);
            }
        } else {
            if (!connections_.Has(stream->connectionKey)) {
                return -1;
            }
            SendRtsp(*stream, LOT_Rtsp_Pause, 0);
        }
    }
    stream->paused = 1;
    Store()->SetChannelLiveState(stream->cameraId, kLiveStatePaused);
    return 0;
}

int32_t CRealMonitorProcessor::ExchangeWindows(const LOGIC_MESSAGE& msg, bool* answered)
{
    // Swaps what two windows show by moving their entries between the window maps, without
    // restarting a stream. One side may have no stream, which moves a camera to an empty window;
    // it fails when both are missing.
    const records::LiveExchange exchange = records::LiveExchange::Read(msg);
    const int32_t typeA = StreamTypeOf(static_cast<int32_t>(exchange.streamTypeA));
    const int32_t typeB = StreamTypeOf(static_cast<int32_t>(exchange.streamTypeB));
    if (exchange.cameraA == exchange.cameraB && typeA == typeB) {
        *answered = true;  // nothing to do, and no answer
        return 0;
    }
    LIVE_STREAM* a = FindStream(exchange.cameraA.c_str(), typeA);
    LIVE_STREAM* b = FindStream(exchange.cameraB.c_str(), typeB);
    if (a == nullptr && b == nullptr) {
        return -1;
    }
    const int32_t windowA = exchange.windowA;
    const int32_t windowB = exchange.windowB;
    // Removes the entry and returns it by value, so the inactive mark and picture overlay settings
    // travel with the camera. A window that is not listed yields a default entry.
    auto take = [](LIVE_STREAM* s, int32_t window) {
        LIVE_WINDOW entry{};
        if (s != nullptr) {
            auto it = s->windows.find(window);
            if (it != s->windows.end()) {
                entry = it->second;
                s->windows.erase(it);
            }
        }
        return entry;
    };
    const LIVE_WINDOW entryA = take(a, windowA);
    const LIVE_WINDOW entryB = take(b, windowB);
    auto move = [this](LIVE_STREAM* s, const LIVE_WINDOW& entry, int32_t from, int32_t to) {
        if (s == nullptr) {
            return;
        }
        s->windows[to] = entry;
        CRealMonitorSession* session = FindSession(*s);
        // An inactive window is not on the player, so just its map entry moves and it stays dark
        // in the new place.
        if (entry.inactive == 0 && s->state > LIVE_SETUP_SENT && session != nullptr && session->HasPlayer()) {
            session->WithPlayer([&](COvelaPlayer& p) { return p.removeWindow(static_cast<OvelaHwnd>(from)); });
            session->AddWindow(to);
            session->EnableIvsDraw(to, false);
        }
    };
    move(a, entryA, windowA, windowB);
    move(b, entryB, windowB, windowA);
    return 0;
}

// ---- events -----------------------------------------------------------------------------------

void CRealMonitorProcessor::ServerGone(const LOGIC_MESSAGE& msg)
{
    // Ends the streams of one media server. The address list of the notice is matched against the
    // known connections, and key 0 means that none fits. Unlike CloseServerSession, this path
    // sends neither a teardown nor a stop to the CMS.
    RtspAddressList urls;
    ParseRtspAddressList(records::ServerNotice::Read(msg).addresses.c_str(), &urls);
    const int64_t key = connections_.FindMatching(urls);
    if (key == 0) {
        return;
    }
    auto table = serverSessions_.find(key);
    if (table != serverSessions_.end()) {
        for (auto& [id, session] : table->second) {
            CRTPCommUnit* unit = session->Unit();
            // The unit leaves its server before the erase below destroys the session, and slot -1
            // marks it as no longer registered.
            if (unit->serverSlot() >= 0) {
                (unit->transport() == RTP_OVER_TCP ? tcpServer_ : udpServer_)->removeSession(unit->serverSlot());
                unit->setServerSlot(-1);
            }
            if (session->HasPlayer()) {
                FreePlayerSlot(session->PlayerSlot());
                session->StopPlayer();
            }
            const std::string camera = session->CameraId();
            RemoveStream(camera.c_str(), session->StreamType());
            Store()->SetChannelLiveState(camera.c_str(), kLiveStateClosed);
            ReportEnd(camera.c_str(), LIVE_END_SERVER_GONE);
        }
        // Erased after the loop because the loop walks this very table; the connection goes last,
        // when no session here uses its key.
        serverSessions_.erase(table);
    }
    connections_.Drop(key);
}

void CRealMonitorProcessor::CmsStopped(const LOGIC_MESSAGE& msg)
{
    // Finds the stream by its CMS session number, not by camera, and closes the first match.
    const records::CmsMediaSession stopped = records::CmsMediaSession::Read(msg);
    for (auto& [key, sessions] : serverSessions_) {
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            CRealMonitorSession& session = *it->second;
            const LIVE_STREAM* stream = FindStream(session.CameraId(), session.StreamType());
            if (stream == nullptr || stream->cmsSession != static_cast<uint32_t>(stopped.cmsSession)) {
                continue;
            }
            // Needs the RTSP session, connection key and CMS session from the record, so it runs
            // before RemoveStream.
            CloseServerSession(*stream, session);
            const std::string camera = session.CameraId();
            RemoveStream(camera.c_str(), session.StreamType());
            Store()->SetChannelLiveState(camera.c_str(), kLiveStateClosed);
            ClearLocalRecord(camera.c_str());
            ReportEnd(camera.c_str(), LIVE_END_STOPPED);
            // The erase invalidates the iterator, so the function returns at once and does not go
            // on with the loop.
            sessions.erase(it);
            return;
        }
    }
}

void CRealMonitorProcessor::RightsChanged()
{
    // Server streams are closed whatever the check says; its result just selects what is reported.
    // A camera that is still granted ends with LIVE_END_STOPPED. Device streams below keep running
    // when granted.
    for (auto& [key, sessions] : serverSessions_) {
        for (auto& [id, session] : sessions) {
            const std::string camera = session->CameraId();
            const int32_t r = Store()->CheckMonitorRight(camera.c_str(), Store()->IsDeviceIPC(camera.c_str()), false);
            const LIVE_STREAM* stream = FindStream(camera.c_str(), session->StreamType());
            // An empty record stands in when the stream is not found, so that the unit and the
            // player are released all the same.
            CloseServerSession(stream != nullptr ? *stream : LIVE_STREAM{}, *session);
            RemoveStream(camera.c_str(), session->StreamType());
            Store()->SetChannelLiveState(camera.c_str(), kLiveStateClosed);
            if (r == RIGHT_CHECK_GRANTED) {
                ClearLocalRecord(camera.c_str());
                ReportEnd(camera.c_str(), LIVE_END_STOPPED);
            } else if (r == RIGHT_CHECK_DENIED || r == RIGHT_CHECK_UNKNOWN_ID) {
                ReportEnd(camera.c_str(), r);
            }
        }
        sessions.clear();
    }
    // The iterator moves on by itself for a kept session and through the result of erase for a
    // closed one.
    for (auto it = deviceSessions_.begin(); it != deviceSessions_.end();) {
        CRealMonitorSession& session = *it->second;
        const std::string camera = session.CameraId();
        // The last argument is true here and false for server sessions, matching Open, which
        // passes its visitor flag and takes the direct path when it is set.
        const int32_t r = Store()->CheckMonitorRight(camera.c_str(), Store()->IsDeviceIPC(camera.c_str()), true);
        if (r == RIGHT_CHECK_GRANTED) {
            ++it;
            continue;
        }
        const LIVE_STREAM* stream = FindStream(camera.c_str(), session.StreamType());
        CloseDeviceSession(stream != nullptr ? *stream : LIVE_STREAM{}, session);
        RemoveStream(camera.c_str(), session.StreamType());
        Store()->SetChannelLiveState(camera.c_str(), kLiveStateClosed);
        if (r == RIGHT_CHECK_DENIED) {
            ReportEnd(camera.c_str(), LIVE_END_NO_RIGHT);
        } else if (r == RIGHT_CHECK_UNKNOWN_ID) {
            ReportEnd(camera.c_str(), LIVE_END_UNKNOWN_CAMERA);
        } else if (r == RIGHT_CHECK_NO_SECOND) {
            ReportEnd(camera.c_str(), LIVE_END_NO_SECOND_RIGHT);
        }
        it = deviceSessions_.erase(it);
    }
}

void CRealMonitorProcessor::SessionEvent(const LOGIC_MESSAGE& msg)
{
    // Handles the message OnStreamEvent posts, so the session is destroyed here and not inside its
    // own callback. If the stream was closed in the meantime there is no record, and no second end
    // is reported.
    const records::LiveStreamEvent event = records::LiveStreamEvent::Read(msg);
    LIVE_STREAM* stream = FindStream(event.cameraId.c_str(), event.streamType);
    if (stream == nullptr) {
        return;
    }
    const std::string camera = stream->cameraId;
    // DropSession finds the session through the ids in the record, so the record may go only after
    // it.
    DropSession(*stream);
    RemoveStream(camera.c_str(), stream->streamType);
    Store()->SetChannelLiveState(camera.c_str(), kLiveStateClosed);
    ClearLocalRecord(camera.c_str());
    ReportEnd(camera.c_str(), event.reason);
}

void CRealMonitorProcessor::ProxyDropped(const LOGIC_MESSAGE& msg)
{
    const records::ProxyChannelRemoved removed = records::ProxyChannelRemoved::Read(msg);
    auto device = std::make_unique<DEVICE_INFO>();
    if (Store()->GetDeviceInfoByAddress(removed.address.c_str(), removed.port, device.get()) != 0) {
        return;
    }
    std::string camera;
    // A device of type 1 is itself the camera. For others the channel indexes channelIds, so it
    // must lie below both the device's channel count and the table size.
    if (device->deviceType == 1) {
        camera = device->deviceId;
    } else if (removed.channel >= 0 && removed.channel < device->channelCount && removed.channel < kDeviceTableSlots) {
        camera = device->channelIds[removed.channel];
    } else {
        return;
    }
    // The end is reported even when no stream is open. Just type 1 is closed, the type the proxy
    // serves.
    ReportEnd(camera.c_str(), LIVE_END_PROXY_DROPPED);
    LIVE_STREAM* stream = FindStream(camera.c_str(), 1);
    if (stream != nullptr) {
        DropSession(*stream);
        RemoveStream(camera.c_str(), 1);
    }
}
