#include "client/playback/playbackstarter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackfields.h"
#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using playbackrules::kGridWindows;
using playbackwnd::Text;

bool CPlaybackStarter::ClosePlaybackFirst(int window)
{
    WND_VIDEO_INFO* r = owner_.Record(window);
    if (r == nullptr)
        return false;
    switch (r->busy) {
        case 2:
            if (r->playStarted == 0)
                return false;  // still waiting for its start answer
            if (r->byTime != 0 && r->overFiles == 0)
                StopTimePlayback(r->playNumber, true);
            else
                StopPlayback(r->playNumber, true, -1);
            return true;
        case 3:
            CloseLocalFile(window, true);
            return true;
        default:
            return true;
    }
}

void CPlaybackStarter::BindChannel(int window)
{
    if (CDecodeChannel* channel = owner_.ChannelOf(window))
        channel->SetWindow(static_cast<uint32_t>(owner_.grid_->RenderHandle(window)));
    owner_.grid_->ShowBackground(window, false);
}

void CPlaybackStarter::SendPlay(int32_t code, int32_t playbackId, int32_t mode, int64_t slots56, int window,
                                bool withWindow)
{
    LOGIC_COMMAND cmd{};
    cmd.id = code;
    cmd.kind = LK_REQUEST;
    records::PlayRequest{.playbackId = playbackId, .mode = mode, .value = slots56, .window = withWindow ? window : 0}
        .Write(cmd);
    owner_.SendCommand(cmd);
}

void CPlaybackStarter::SendSeek(int32_t playbackId, int64_t target, int64_t end, int window)
{
    LOGIC_COMMAND cmd{};
    cmd.id = LOT_Play_Seek;
    cmd.kind = LK_REQUEST;
    records::PlaySeek{.playbackId = playbackId, .mode = 1, .target = target, .end = end, .window = window}.Write(cmd);
    owner_.SendCommand(cmd);
}

bool CPlaybackStarter::HasPlaybackRight(const std::string& id, bool isDevice)
{
    if (owner_.services_.playbackRight)
        return owner_.services_.playbackRight(id, isDevice);
    if (owner_.services_.store == nullptr)
        return false;
    return owner_.services_.store->CheckPlaybackRight(id.c_str(), isDevice, false) == RIGHT_CHECK_GRANTED;
}

void CPlaybackStarter::RemoveAlarmQueryOf(WND_VIDEO_INFO* record)
{
    if (record == nullptr || record->alarmQuerySeq == 0 || owner_.services_.store == nullptr)
        return;
    owner_.services_.store->RemoveAlarmQuery(record->alarmQuerySeq);
    owner_.services_.store->RemoveRecordQueryResult(record->alarmQuerySeq);
}

void CPlaybackStarter::StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText)
{
    if (owner_.services_.store == nullptr)
        return;
    for (int w = 0; w < kGridWindows; ++w) {
        WND_VIDEO_INFO* r = owner_.Record(w);
        if (r == nullptr || r->busy == 0 || r->busy == 3)
            continue;
        bool stopped = false;
        if (r->byTime == 0 || r->overFiles != 0) {
            auto file = owner_.services_.store->GetFilePlayback(r->playNumber);
            if (file && (file->wholeDevice != 0) == isDevice && Text(file->id, sizeof(file->id)) == id)
                stopped = StopPlayback(r->playNumber, true, -1);
        } else {
            auto time = owner_.services_.store->GetTimePlayback(r->playNumber);
            if (time && (time->wholeDevice != 0) == isDevice && Text(time->id, sizeof(time->id)) == id)
                stopped = StopTimePlayback(r->playNumber, true);
        }
        if (stopped && showText)
            owner_.ShowWindowTextTr(w, "Device was offline");
    }
}

bool CPlaybackStarter::StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset)
{
    if (owner_.services_.store == nullptr || request.files.empty())
        return false;
    std::string cameraId;
    int32_t isDevice = 0;
    int32_t visitor = 0;
    int32_t recordSource = 0;
    if (source == 2) {
        const int32_t sequence = owner_.parts_.alarmSequence ? owner_.parts_.alarmSequence() : 0;
        ALARM_QUERY alarm{};
        if (sequence == 0 || owner_.services_.store->GetAlarmQuery(sequence, &alarm) != 0)
            return false;
        const RECORD_FILE_ENTRY& first = request.files.front();
        auto device = std::make_unique<DEVICE_INFO>();
        const std::string deviceId = Text(first.deviceId, sizeof(first.deviceId));
        if (owner_.services_.store->GetDeviceInfo(deviceId.c_str(), device.get()) != 0) {
            if (owner_.services_.main != nullptr)
                owner_.services_.main->ShowNotice(owner_.services_.translate("device is not exist!"));
            return false;
        }
        if (device->deviceType == DEVICE_TYPE_IPC) {
            cameraId = deviceId;
            isDevice = 1;
        } else {
            const uint32_t n = first.channelNo;
            cameraId = n < static_cast<uint32_t>(kDeviceTableSlots)
                           ? Text(device->channelIds[n], sizeof(device->channelIds[n]))
                           : std::string();
        }
    } else {
        RECORD_QUERY query{};
        if (owner_.services_.store->GetRecordQuery(owner_.parts_.recordSearch->CurrentSequence(), &query) != 0)
            return false;
        cameraId = Text(query.id, sizeof(query.id));
        isDevice = query.wholeDevice;
        visitor = query.visitor;
        recordSource = query.source - 1;
    }
    const int window = playbackrules::WindowForOffset(owner_.grid_->SelectedWindow(), offset);
    WND_VIDEO_INFO* r = owner_.Record(window);
    if (window < 0 || window >= kGridWindows || r == nullptr) {
        owner_.Box(owner_.services_.translate("Please select a window!"), MB_OK);
        return false;
    }
    if (!ClosePlaybackFirst(window))
        return false;
    if (!HasPlaybackRight(cameraId, isDevice != 0)) {
        owner_.grid_->ShowBackground(window, true);
        owner_.grid_->Repaint(window);
        owner_.ShowWindowTextTr(window, "you have no right to playback");
        return false;
    }
    const size_t index =
        request.fileIndex >= 0 && static_cast<size_t>(request.fileIndex) < request.files.size() ? request.fileIndex : 0;
    const int32_t id = owner_.NextNumber();
    r->recordSource = recordSource;
    r->cameraId = cameraId;
    r->isDeviceId = isDevice;
    r->audioOn = 1;
    r->busy = 2;
    r->playState = 1;
    r->playNumber = id;
    r->playSpeed = kNormalSpeed;
    r->playLength = request.files[index].fileLength;
    r->playPosition = 0;
    r->playStarted = 0;
    r->alarmQuerySeq = source == 2 ? (owner_.parts_.alarmSequence ? owner_.parts_.alarmSequence() : 0) : 0;
    BindChannel(window);
    owner_.SetSliderShown(true);
    owner_.parts_.slider->UpdateForWindow(window, r);
    PLAYBACK_FILE_REQUEST stored = request;
    stored.playbackId = id;
    stored.fileIndex = static_cast<int32_t>(index);
    OV_CopyStringN(stored.id, sizeof(stored.id), cameraId.c_str(), sizeof(stored.id) - 1);
    stored.wholeDevice = isDevice;
    playbackreq::SetWindow(stored, window);
    playbackreq::SetDirect(stored, visitor);
    owner_.services_.store->SetFilePlayback(id, stored);
    SendPlay(LOT_Play_Start, id, CPlaybackDlg::kByFile, 0, window, false);
    return true;
}

bool CPlaybackStarter::StartMultiPlay()
{
    if (owner_.services_.killTimer && owner_.seekTimer_)
        owner_.services_.killTimer(CPlaybackDlg::kSeekTimer);
    owner_.seekTimer_ = false;
    int startSecond = 0;
    int endSecond = 86399;
    owner_.parts_.timeLine->ChosenTimes(&startSecond, &endSecond);
    owner_.parts_.timeLine->ShowStart(startSecond);
    const int count = owner_.parts_.recordSearch->QueryCount();
    if (count <= 0 || owner_.services_.store == nullptr)
        return true;
    std::vector<std::pair<int, int32_t>> plays;  // (window, sequence)
    if (count == 1) {
        const int window = owner_.grid_->SelectedWindow();
        if (window < 0 || window >= kGridWindows) {
            owner_.Box(owner_.services_.translate("Please select a window!"), MB_OK);
            return false;
        }
        plays.emplace_back(window, owner_.parts_.recordSearch->CurrentSequence());
    } else {
        for (int row = 0; row < std::min(count, kGridWindows); ++row)
            plays.emplace_back(row, owner_.parts_.recordSearch->QuerySequence(row));
    }
    const bool synchronous = count > 1;
    for (const auto& [window, sequence] : plays) {
        RECORD_QUERY_RESULT result;
        if (owner_.services_.store->GetRecordQueryResult(sequence, &result) != 0 || !result.entries ||
            result.entries->empty()) {
            CloseWindowPlayback(window);
            owner_.ShowWindowTextTr(window, "No Record");
            continue;
        }
        RECORD_QUERY query{};
        if (owner_.services_.store->GetRecordQuery(sequence, &query) != 0)
            continue;
        const int64_t start = playbackrules::TimeOnDayOf(query.beginTime, startSecond);
        const int64_t end = playbackrules::TimeOnDayOf(query.beginTime, endSecond);
        if (start >= end)
            return false;
        WND_VIDEO_INFO* r = owner_.Record(window);
        if (r == nullptr)
            continue;
        CPlaybackDlg::TimeLineRecord& line = owner_.timeLines_[static_cast<size_t>(window)];
        line.entries = *result.entries;
        line.total = result.total;
        line.startTime = start;
        line.endTime = end;
        r->recordSource = owner_.parts_.recordSearch->SourceChoice();
        if (!ClosePlaybackFirst(window))
            continue;
        const std::string cameraId = Text(query.id, sizeof(query.id));
        if (!HasPlaybackRight(cameraId, query.wholeDevice != 0))
            continue;
        r->recordQuerySeq = sequence;
        r->cameraId = cameraId;
        r->isDeviceId = query.wholeDevice;
        if (!StartWindowPlayback(window, query, *result.entries, start, end, synchronous,
                                 owner_.parts_.recordSearch->SourceChoice() + 1))
            owner_.ShowWindowTextTr(window, "No Record");
    }
    return true;
}

WND_VIDEO_INFO* CPlaybackStarter::RecordToStop(int window, int32_t playbackId)
{
    WND_VIDEO_INFO* r = owner_.Record(window);
    if (r == nullptr)
        return nullptr;
    if (r->localRecord != 0)
        owner_.parts_.controlBar->StopLocalRecord(window);
    return r->playNumber == playbackId ? r : nullptr;
}

bool CPlaybackStarter::StopPlayback(int32_t playbackId, bool final, int next)
{
    if (owner_.services_.store == nullptr)
        return false;
    auto request = owner_.services_.store->GetFilePlayback(playbackId);
    if (!request)
        return false;
    const int window = playbackreq::Window(*request);
    WND_VIDEO_INFO* r = RecordToStop(window, playbackId);
    if (r == nullptr)
        return false;
    const int last = static_cast<int>(request->files.size()) - 1;
    const bool ends = next == -1 && (final || request->fileIndex >= last);
    LOGIC_COMMAND stop{};
    stop.id = LOT_Play_Stop;
    stop.kind = LK_REQUEST;
    records::PlayRequest{
        .playbackId = playbackId, .mode = CPlaybackDlg::kByFile, .value = ends ? 1 : 0, .window = window}
        .Write(stop);
    owner_.SendCommand(stop);
    if (!ends) {
        const int index = std::clamp(next == -1 ? request->fileIndex + 1 : next, 0, std::max(last, 0));
        owner_.services_.store->UpdateFilePlayback(playbackId,
                                                   [index](PLAYBACK_FILE_REQUEST& f) { f.fileIndex = index; });
        r->savedSpeed = r->playSpeed;
        r->playSpeed = kNormalSpeed;
        r->playLength = request->files[static_cast<size_t>(index)].fileLength;
        r->playPosition = 0;
        r->playStarted = 0;
        SendPlay(LOT_Play_Start, playbackId, CPlaybackDlg::kByFile, r->seekTime != 0 ? 1 : 0, window, false);
        owner_.fileSwitchPending_ = 1;
        return true;
    }
    owner_.grid_->ShowBackground(window, true);
    owner_.grid_->Repaint(window);
    if (r->audioOn != 0 && window == owner_.grid_->SelectedWindow() &&
        !(owner_.services_.talkRunning && owner_.services_.talkRunning()) && owner_.services_.stopAllSound)
        owner_.services_.stopAllSound();
    r->Reset();
    owner_.UpdatePanels();
    return true;
}

bool CPlaybackStarter::StopTimePlayback(int32_t playbackId, bool refresh)
{
    if (owner_.services_.store == nullptr)
        return false;
    auto request = owner_.services_.store->GetTimePlayback(playbackId);
    if (!request)
        return false;
    const int window = playbackreq::Window(*request);
    WND_VIDEO_INFO* r = RecordToStop(window, playbackId);
    if (r == nullptr)
        return false;
    SendPlay(LOT_Play_Stop, playbackId, CPlaybackDlg::kByTime, 0, window, true);
    if (refresh) {
        owner_.grid_->ShowBackground(window, true);
        owner_.grid_->Repaint(window);
    }
    RemoveAlarmQueryOf(r);
    r->Reset();
    owner_.UpdatePanels();
    return true;
}

bool CPlaybackStarter::StopSynchronousPlaybacks()
{
    for (int w = 0; w < kGridWindows; ++w) {
        WND_VIDEO_INFO* r = owner_.Record(w);
        if (r == nullptr)
            continue;
        if (r->byTime == 0 || r->synchronous == 0) {
            owner_.grid_->SetText(w, "");
            continue;
        }
        if (owner_.services_.store == nullptr)
            continue;
        const bool overFiles = r->overFiles != 0;
        const bool held = overFiles ? owner_.services_.store->GetFilePlayback(r->playNumber) != nullptr
                                    : owner_.services_.store->GetTimePlayback(r->playNumber) != nullptr;
        if (!held)
            continue;
        SendPlay(LOT_Play_Stop, r->playNumber, overFiles ? CPlaybackDlg::kByFile : CPlaybackDlg::kByTime, 0, w, true);
        owner_.grid_->ShowBackground(w, true);
        RemoveAlarmQueryOf(r);
        r->Reset();
    }
    owner_.UpdatePanels();
    return true;
}

void CPlaybackStarter::CloseWindowPlayback(int window)
{
    WND_VIDEO_INFO* r = owner_.Record(window);
    if (r == nullptr)
        return;
    switch (r->busy) {
        case 0:
            owner_.grid_->SetText(window, "");
            owner_.grid_->Repaint(window);
            break;
        case 2:
            if (r->byTime != 0 && r->overFiles == 0)
                StopTimePlayback(r->playNumber, true);
            else
                StopPlayback(r->playNumber, true, -1);
            break;
        case 3:
            CloseLocalFile(window, true);
            break;
        default:
            break;
    }
}

bool CPlaybackStarter::StartTagVideo(int window, int32_t sequence, int64_t start, int source)
{
    if (owner_.services_.store == nullptr || window < 0 || window >= kGridWindows)
        return false;
    if (owner_.services_.killTimer && owner_.seekTimer_)
        owner_.services_.killTimer(CPlaybackDlg::kSeekTimer);
    owner_.seekTimer_ = false;
    RECORD_QUERY_RESULT result;
    if (owner_.services_.store->GetRecordQueryResult(sequence, &result) != 0 || !result.entries ||
        result.entries->empty()) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay No Record[%ld]", static_cast<long>(sequence));
        CloseWindowPlayback(window);
        owner_.ShowWindowTextTr(window, "No Record");
        return false;
    }
    RECORD_QUERY query{};
    if (owner_.services_.store->GetRecordQuery(sequence, &query) != 0) {
        QEL_LOG(LOG_FINE, "Qel GetQueryRecord < 0");
        return false;
    }
    owner_.typeFilter_ = playbackrules::kFilterAll;
    owner_.parts_.timeLine->SetData(sequence, owner_.typeFilter_, result);
    const int64_t end = playbackrules::TimeOnDayOf(start, 86399);
    const int64_t dayStart = playbackrules::TimeOnDayOf(start, 0);
    owner_.parts_.timeLine->ShowStart(static_cast<int>(start - dayStart));
    owner_.SetSliderShown(false);
    if (owner_.GetSafeHwnd() != 0)
        owner_.Invalidate();
    if (start >= end)
        return false;
    WND_VIDEO_INFO* r = owner_.Record(window);
    if (r == nullptr)
        return false;
    CPlaybackDlg::TimeLineRecord& line = owner_.timeLines_[static_cast<size_t>(window)];
    line.entries = *result.entries;
    line.total = result.total;
    line.startTime = start;
    line.endTime = end;
    r->recordSource = source;
    if (r->busy == 2 && r->playStarted == 0) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay not return wnd[%d]", window);
        return false;
    }
    if (r->busy == 2)
        QEL_LOG(LOG_INFO, "QelClient startMultiplay stopPlayback[%ld]", static_cast<long>(r->playNumber));
    if (!ClosePlaybackFirst(window))
        return false;
    const std::string cameraId = Text(query.id, sizeof(query.id));
    r->recordQuerySeq = sequence;
    r->cameraId = cameraId;
    r->isDeviceId = query.wholeDevice;
    if (!StartWindowPlayback(window, query, *result.entries, start, end, false, query.visitor != 0 ? 2 : source + 1)) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay No Record[%ld]", static_cast<long>(sequence));
        owner_.ShowWindowTextTr(window, "No Record");
        return false;
    }
    return true;
}

bool CPlaybackStarter::StartWindowPlayback(int window, const RECORD_QUERY& query,
                                           const std::vector<RECORD_FILE_ENTRY>& entries, int64_t start, int64_t end,
                                           bool synchronous, int timeSource)
{
    WND_VIDEO_INFO* r = owner_.Record(window);
    if (r == nullptr)
        return false;
    const std::string cameraId = Text(query.id, sizeof(query.id));
    CDecodeChannel* channel = owner_.ChannelOf(window);
    if ((query.source & 0xFF) == 3 && query.visitor == 0) {
        // Platform records play over their files, the types tried in their order.
        PLAYBACK_FILE_REQUEST files;
        files.files = playbackrules::OverFilesList(entries, start, end, owner_.typeFilter_);
        if (files.files.empty())
            return false;
        const int32_t id = owner_.NextNumber();
        files.playbackId = id;
        files.fileIndex = 0;
        OV_CopyStringN(files.id, sizeof(files.id), cameraId.c_str(), sizeof(files.id) - 1);
        files.wholeDevice = query.wholeDevice;
        playbackreq::SetWindow(files, window);
        playbackreq::SetDirect(files, 0);
        r->seekTime = start;
        r->synchronous = synchronous ? 1 : 0;
        r->fileRecordType = playbackrules::RecordTypeOfFilter(owner_.typeFilter_);
        r->byTime = 1;
        r->overFiles = 1;
        r->audioOn = 1;
        r->startTime = start;
        r->endTime = end;
        r->busy = 2;
        r->playState = 1;
        r->playNumber = id;
        r->playSpeed = kNormalSpeed;
        r->playLength = files.files.front().fileLength;
        r->playPosition = 0;
        r->playStarted = 0;
        if (channel != nullptr)
            channel->SetUserData(0);
        BindChannel(window);
        owner_.services_.store->SetFilePlayback(id, files);
        SendPlay(LOT_Play_Start, id, CPlaybackDlg::kByFile, 1, window, false);
        return true;
    }
    const int32_t id = owner_.NextNumber();
    r->synchronous = synchronous ? 1 : 0;
    r->byTime = 1;
    r->overFiles = 0;
    r->audioOn = 1;
    r->startTime = start;
    r->endTime = end;
    r->busy = 2;
    r->playState = 1;
    r->playNumber = id;
    r->playSpeed = kNormalSpeed;
    r->playStarted = 0;
    if (channel != nullptr) {
        const int64_t snapped = playbackrules::SnapToSegment(owner_.segments_, start);
        channel->SetUserData(static_cast<int64_t>(static_cast<uint32_t>(snapped)));
    }
    BindChannel(window);
    PLAYBACK_TIME_REQUEST time;
    time.playbackId = id;
    time.source = timeSource;
    time.beginTime = start;
    time.endTime = end;
    playbackreq::SetDirect(time, query.visitor);
    OV_CopyStringN(time.id, sizeof(time.id), cameraId.c_str(), sizeof(time.id) - 1);
    time.channel = query.channel;
    time.wholeDevice = query.wholeDevice;
    playbackreq::SetWindow(time, window);
    owner_.services_.store->SetTimePlayback(id, time);
    SendPlay(LOT_Play_Start, id, CPlaybackDlg::kByTime, 0, window, false);
    return true;
}

int CPlaybackStarter::OpenLocalFile(int window, const std::string& path)
{
    const int player = playbackrules::LocalFilePlayer(path);
    if (player == 0) {
        owner_.Box(owner_.services_.translate("This file is not supported!"), MB_OK);
        return 0;
    }
    WND_VIDEO_INFO* r = owner_.Record(window);
    CDecodeChannel* channel = owner_.ChannelOf(window);
    if (r == nullptr || channel == nullptr)
        return 0;
    channel->SetWindow(static_cast<uint32_t>(owner_.grid_->RenderHandle(window)));
    if (channel->OpenFile(window, player, path.c_str()) == 0 || channel->Play(window) == 0)
        return 0;
    channel->SetFileEndCallback(
        window,
        [](long port, void* user) {
            auto* self = static_cast<CPlaybackDlg*>(user);
            self->CloseLocalFile(static_cast<int>(port), false);
        },
        &owner_);
    owner_.grid_->ShowBackground(window, false);
    r->audioOn = 1;
    r->busy = 3;
    owner_.UpdatePanels();
    owner_.SetSliderShown(true);
    return 1;
}

bool CPlaybackStarter::CloseLocalFile(int window, bool stopOnly)
{
    CDecodeChannel* channel = owner_.ChannelOf(window);
    if (channel == nullptr)
        return false;
    channel->Stop(window);
    channel->CloseFile(window);
    owner_.grid_->ShowBackground(window, true);
    owner_.grid_->Repaint(window);
    if (WND_VIDEO_INFO* r = owner_.Record(window))
        r->Reset();
    owner_.UpdatePanels();
    if (stopOnly)
        return false;
    // The file ended: the record list plays its next row.
    const int rows = owner_.parts_.recordList->RowCount();
    for (int i = 0; i < rows; ++i) {
        const int result = owner_.parts_.recordList->PlayCurrentRow();
        if (result == 0) {
            owner_.UpdatePanels();
            return true;
        }
        if (result != -2 && result != -3)
            break;
    }
    return false;
}
