#include "client/playback/playbackanswerhandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackfields.h"
#include "client/playback/playbackstarter.h"
#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using playbackrules::kGridWindows;
using playbackwnd::Text;

namespace {

constexpr int32_t kFileExists = 17;
constexpr int32_t kRefusedCode = 427;
constexpr int32_t kStoppedFailure = 16;
constexpr int32_t kAlarmRecordsInWindow = 8;  // an alarm query whose records a window plays
constexpr int32_t kCenterQueryFailed = 201;
constexpr int32_t kDeviceQueryFailed = 202;

// Stream events of notification 15.
constexpr int32_t kEventEnded = 3;
constexpr int32_t kEventProgress = 4;
constexpr int32_t kEventPositions = 5;
constexpr int32_t kEventTime = 9;

}  // namespace

void CPlaybackAnswerHandler::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    using playbackrules::AnswerRoute;
    switch (playbackrules::RouteAnswer(answer.id)) {
        case AnswerRoute::RecordQuery:
            OnRecordQueryAnswer(request, answer);
            owner_.parts_.recordSearch->EndWait();
            break;
        case AnswerRoute::Start:
            OnStartAnswer(request, answer);
            break;
        case AnswerRoute::Stop:
            OnStopAnswer(request, answer);
            break;
        case AnswerRoute::Seek:
            OnSeekAnswer(request, answer);
            break;
        case AnswerRoute::DeviceStatus: {
            const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(request);
            owner_.UpdateDevTreeImage(asked.deviceId, asked.table, records::AnswerStatus::Read(answer).status);
            break;
        }
        case AnswerRoute::TagSave:
            OnTagSaveAnswer(request, answer);
            break;
        case AnswerRoute::TagQuery:
            OnTagQueryAnswer(request, answer);
            break;
        case AnswerRoute::AlarmQuery:
            OnAlarmQueryAnswer(request, answer);
            owner_.parts_.alarmSearch->EndWait();
            break;
        case AnswerRoute::RecordsByAlarm:
            OnRecordsByAlarmAnswer(request, answer);
            break;
        case AnswerRoute::Ignore:
            break;
    }
}

void CPlaybackAnswerHandler::OnLogicNotify(const LOGIC_COMMAND& record)
{
    using playbackrules::NotifyRoute;
    switch (playbackrules::RouteNotify(record)) {
        case NotifyRoute::ConnectionLost:
            QEL_LOG(LOG_INFO, "QelClient CMS Disconnect");
            owner_.ClearResource();
            break;
        case NotifyRoute::Relogin:
            owner_.ReloadSearchTrees();
            break;
        case NotifyRoute::DeviceStatus: {
            const records::DeviceStatus status = records::DeviceStatus::Read(record);
            owner_.UpdateDevTreeImage(status.deviceId, status.fromDevice, status.status);
            break;
        }
        case NotifyRoute::StreamEvent:
            OnStreamEvent(record);
            break;
        case NotifyRoute::DownloadPartClosed:
            owner_.parts_.downloadList->OnPartClosed(record);
            break;
        case NotifyRoute::DownloadTempFile:
            owner_.parts_.downloadList->OnTempFileChanged(record);
            break;
        case NotifyRoute::Ignore:
            break;
    }
}

void CPlaybackAnswerHandler::OnStartAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    owner_.fileSwitchPending_ = 0;
    const records::PlayRequest asked = records::PlayRequest::Read(request);
    const int32_t id = asked.playbackId;
    const int32_t mode = asked.mode;
    if (owner_.services_.store == nullptr)
        return;
    if (mode == CPlaybackDlg::kDownloadFile || mode == CPlaybackDlg::kDownloadTime) {
        OnDownloadStartAnswer(request, answer);
        return;
    }
    CDataCenter& store = *owner_.services_.store;
    const bool byTime = mode == CPlaybackDlg::kByTime;
    int window = -1;
    if (byTime) {
        auto held = store.GetTimePlayback(id);
        if (!held)
            return;
        window = playbackreq::Window(*held);
    } else {
        auto held = store.GetFilePlayback(id);
        if (!held)
            return;
        window = playbackreq::Window(*held);
    }
    WND_VIDEO_INFO* r = owner_.Record(window);
    const bool current = r != nullptr && r->playNumber == id;
    if (current)
        r->playStarted = 1;
    if (answer.result != LR_OK) {
        const std::string text = records::PlaybackAnswerText::Read(answer).text;
        QEL_LOG(LOG_WARNING, "QelClient %s ID[%ld] failed, error=[%s]", byTime ? "TimePlayback" : "Playback",
                static_cast<long>(id), text.c_str());
        if (current) {
            owner_.starter_->RemoveAlarmQueryOf(r);
            r->Reset();
            owner_.RefreshWindowAfterFailure(window);
            if (owner_.services_.main != nullptr)
                owner_.services_.main->ShowNotice(text);
        }
        if (byTime)
            store.RemoveTimePlayback(id);
        else
            store.RemoveFilePlayback(id);
        return;
    }
    // A file playback that goes on over several files seeks to where the operator asked.
    if (!byTime && current && r->overFiles != 0 && r->seekTime != 0) {
        owner_.starter_->SendSeek(id, r->seekTime, r->endTime, window);
        r->seekAnswered = 0;
    }
    owner_.UpdatePanels();
}

void CPlaybackAnswerHandler::OnDownloadStartAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const records::PlayRequest asked = records::PlayRequest::Read(request);
    const int32_t id = asked.playbackId;
    if (answer.result == LR_OK) {
        owner_.parts_.downloadList->SetState(id, 2, "");
        return;
    }
    const std::string text = records::PlaybackAnswerText::Read(answer).text;
    QEL_LOG(LOG_WARNING, "QelClient Download ID[%ld] failed, error=[%s]", static_cast<long>(id), text.c_str());
    if (asked.mode == CPlaybackDlg::kDownloadFile)
        owner_.services_.store->RemoveFilePlayback(id);
    else
        owner_.services_.store->RemoveTimePlayback(id);
    const bool stopped =
        records::PlaybackAnswer::Read(answer).value == kRefusedCode || answer.result == kStoppedFailure;
    owner_.parts_.downloadList->SetState(id, stopped ? 1 : 5, text);
    // The option's low word 1 resumes a file that is there already.
    if (!stopped && static_cast<int32_t>(asked.option) != 1 && answer.result != kFileExists)
        RemoveFailedDownloadFile(id);
}

void CPlaybackAnswerHandler::RemoveFailedDownloadFile(int32_t id)
{
    // Only the file this download wrote goes: the name the download list keeps for it, and only
    // inside the record folder. The answer's texts are error texts on a failure.
    std::string folder;
    std::string name;
    if (!owner_.parts_.downloadList->DownloadFile(id, &folder, &name) || name.empty() ||
        owner_.services_.recordFolder.empty())
        return;
    namespace fs = std::filesystem;
    std::error_code error;
    // Both are stored with the "\" the system writes before a name.
    const fs::path root = fs::weakly_canonical(OV_NativePath(owner_.services_.recordFolder), error);
    const fs::path file = fs::weakly_canonical(fs::path(OV_NativePath(folder)) / OV_NativePath(name), error);
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (error || rootEnd != root.end() || fileAt == file.end())
        return;
    fs::remove(file, error);
}

void CPlaybackAnswerHandler::OnStopAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)answer;
    if (owner_.services_.store == nullptr)
        return;
    const records::PlayRequest asked = records::PlayRequest::Read(request);
    const int32_t id = asked.playbackId;
    const bool ends = asked.value != 0;
    switch (asked.mode) {
        case CPlaybackDlg::kByFile:
            owner_.grid_->Repaint(asked.window);
            [[fallthrough]];
        case CPlaybackDlg::kDownloadFile:
            if (ends)
                owner_.services_.store->RemoveFilePlayback(id);
            break;
        case CPlaybackDlg::kByTime:
            owner_.grid_->Repaint(asked.window);
            [[fallthrough]];
        case CPlaybackDlg::kDownloadTime:
            owner_.services_.store->RemoveTimePlayback(id);
            break;
        default:
            break;
    }
}

void CPlaybackAnswerHandler::OnSeekAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)answer;
    const records::PlaySeek asked = records::PlaySeek::Read(request);
    WND_VIDEO_INFO* r = owner_.Record(asked.window);
    if (r != nullptr && r->busy == 2 && r->playNumber == asked.playbackId)
        r->seekAnswered = 1;
}

void CPlaybackAnswerHandler::OnStreamEvent(const LOGIC_COMMAND& record)
{
    if (owner_.services_.store == nullptr)
        return;
    const records::PlaybackEventNote note = records::PlaybackEventNote::Read(record);
    const int32_t event = note.event;
    const int32_t mode = note.mode;
    const int32_t id = note.playbackId;
    const int32_t fileIndex = note.fileIndex;
    // The bytes so far, in the value's low word.
    const int32_t bytes = static_cast<int32_t>(note.value);
    const std::string text = note.folder;  // the event's first text
    auto windowOf = [this](int window) { return window < 0 ? owner_.grid_->SelectedWindow() : window; };
    if (mode == CPlaybackDlg::kByTime) {
        if (event == kEventProgress || event == kEventPositions || event == kEventTime)
            return;
        auto held = owner_.services_.store->GetTimePlayback(id);
        if (!held)
            return;
        const int window = windowOf(playbackreq::Window(*held));
        QEL_LOG(LOG_INFO, "QelClient stopTimeplayback[%ld]", static_cast<long>(id));
        const bool stopped = owner_.StopTimePlayback(id, true);
        if (event != kEventEnded && stopped) {
            QEL_LOG(LOG_INFO, "QelClient stopTimeplayback[%ld] error[%s]  nWndNo[%d]", static_cast<long>(id),
                    text.c_str(), window);
            owner_.grid_->SetText(window, text);
        }
        return;
    }
    if (mode == CPlaybackDlg::kByFile) {
        auto held = owner_.services_.store->GetFilePlayback(id);
        if (!held || held->fileIndex != fileIndex)
            return;
        const int window = playbackreq::Window(*held);
        WND_VIDEO_INFO* r = owner_.Record(window);
        if (r == nullptr || r->playNumber != id)
            return;  // a playback the window no longer shows
        switch (event) {
            case kEventEnded:
                r->seekTime = 0;
                owner_.StopPlayback(id, false, -1);
                break;
            case kEventProgress:
                if (r->seekAnswered != 0)
                    r->playPosition = bytes / 1024;
                if (r->savedSpeed != kNormalSpeed)
                    owner_.RestoreSpeed(window);
                break;
            case 6:
            case 7:
            case 8:
                r->seekTime = 0;
                owner_.StopPlayback(id, true, -1);
                owner_.grid_->SetText(windowOf(window), text);
                break;
            default:
                break;
        }
        return;
    }
    if (mode == CPlaybackDlg::kDownloadFile || mode == CPlaybackDlg::kDownloadTime) {
        if (event == kEventProgress) {
            int64_t sizeKb = 0;
            if (mode == CPlaybackDlg::kDownloadTime) {
                if (auto held = owner_.services_.store->GetTimePlayback(id))
                    sizeKb = playbackreq::SizeKb(*held);
            } else if (auto held = owner_.services_.store->GetFilePlayback(id)) {
                if (held->fileIndex >= 0 && static_cast<size_t>(held->fileIndex) < held->files.size())
                    sizeKb = held->files[static_cast<size_t>(held->fileIndex)].fileLength;
            }
            owner_.parts_.downloadList->SetProgress(
                id, playbackrules::DownloadPercent(static_cast<int64_t>(static_cast<uint32_t>(bytes)), sizeKb));
            return;
        }
        if (event == kEventEnded) {
            owner_.parts_.downloadList->SetState(id, 3, "");
        } else {
            QEL_LOG(LOG_INFO, "QelClient stopDownload[%ld] error[%s]", static_cast<long>(id), text.c_str());
            owner_.parts_.downloadList->SetState(id, 4, text);
        }
        owner_.parts_.downloadList->EndDownload(id);
    }
}

void CPlaybackAnswerHandler::OnRecordQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (owner_.services_.store == nullptr)
        return;
    if (records::TagVideoQuery::Read(request).marker == records::kTagVideoMarker) {
        if (owner_.parts_.tagSearchAnswer)
            owner_.parts_.tagSearchAnswer(request, answer);
        return;
    }
    const records::PlayQueryRecord asked = records::PlayQueryRecord::Read(request);
    const int32_t sequence = asked.queryId;
    const int64_t mode = asked.mode;
    RECORD_QUERY query{};
    const bool haveQuery = owner_.services_.store->GetRecordQuery(sequence, &query) == 0;
    std::string caption;
    if (haveQuery) {
        char title[256] = {};
        owner_.services_.store->GetTitle(query.id, query.wholeDevice != 0, title, sizeof(title));
        caption = "   " + Text(query.id, sizeof(query.id)) + "_" + title + "   ";
    }
    auto drop = [this, sequence] {
        owner_.services_.store->RemoveRecordQuery(sequence);
        owner_.services_.store->RemoveRecordQueryResult(sequence);
    };
    if (sequence != owner_.parts_.recordSearch->PendingSequence()) {
        drop();
        return;
    }
    owner_.parts_.recordSearch->EndWait();
    RECORD_QUERY_RESULT result;
    const bool readable =
        answer.result == LR_OK && owner_.services_.store->GetRecordQueryResult(sequence, &result) == 0;
    if (!readable) {
        if (answer.result != LR_OK)
            owner_.Box(caption + (owner_.services_.eventText ? owner_.services_.eventText(answer)
                                                             : records::PlaybackAnswerText::Read(answer).text),
                       MB_OK);
        drop();
        owner_.parts_.recordSearch->QueryNext();
        return;
    }
    const bool withRecords = result.entries && !result.entries->empty();
    if (sequence == owner_.parts_.recordSearch->CurrentSequence()) {
        if (withRecords) {
            owner_.parts_.timeLine->SetData(sequence, owner_.typeFilter_, result);
            owner_.parts_.recordList->Fill(result, owner_.typeFilter_);
            if (owner_.parts_.recordList->RowCount() == 0)
                owner_.Box(caption + owner_.services_.translate(owner_.typeFilter_ != playbackrules::kFilterAll
                                                                    ? "Select type no record"
                                                                    : "No record"),
                           MB_OK);
        } else {
            owner_.parts_.timeLine->SetData(sequence, owner_.typeFilter_, RECORD_QUERY_RESULT{});
            owner_.Box(caption + owner_.services_.translate("No record"), MB_OK);
        }
    }
    if (!withRecords) {
        drop();
        owner_.parts_.recordSearch->QueryNext();
        return;
    }
    int64_t nextStart = 0;
    if (haveQuery && playbackrules::NeedsNextPage(result, query, &nextStart)) {
        owner_.services_.store->SetRecordQueryBeginTime(sequence, static_cast<int32_t>(nextStart));
        owner_.parts_.recordSearch->SendRecordQuery(sequence, query.visitor, static_cast<int32_t>(mode));
        return;
    }
    owner_.parts_.recordSearch->QueryNext();
    if (mode == 1) {
        owner_.AddTimeSpanDownload(sequence);
        drop();
    }
}

void CPlaybackAnswerHandler::OnTagSaveAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (owner_.services_.store == nullptr)
        return;
    VIDEO_TAG_SAVE_REQUEST tag{};
    const int32_t key = records::KeyedRequest::Read(request).key;
    if (owner_.services_.store->GetSaveVideoTag(key, &tag) != 0)
        return;
    const bool failed = answer.result != LR_OK;
    switch (tag.operation) {
        case VIDEO_TAG_ADD:
            owner_.SetTagSaveState(failed ? 2 : 1);
            owner_.Box(owner_.services_.translate(failed ? "Save tag failed,Please try again."
                                                         : "Tag has been saved successfully."),
                       MB_OK);
            break;
        case VIDEO_TAG_UPDATE:
            owner_.SetTagSaveState(failed ? 2 : 1);
            if (!failed && owner_.parts_.tagListRefresh)
                owner_.parts_.tagListRefresh();
            owner_.Box(owner_.services_.translate(failed ? "Update tag failed,Please try again."
                                                         : "Tag has been updated successfully."),
                       MB_OK);
            break;
        case VIDEO_TAG_DELETE:
            if (owner_.parts_.tagSearchIdle)
                owner_.parts_.tagSearchIdle();
            if (failed)
                owner_.Box(owner_.services_.translate("Video tag has not been deleted,Please try again."), MB_OK);
            else if (owner_.parts_.tagRowRemoved)
                owner_.parts_.tagRowRemoved(tag.id);
            break;
        default:
            break;
    }
    owner_.services_.store->RemoveSaveVideoTag(key);
}

void CPlaybackAnswerHandler::OnAlarmQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (owner_.services_.store == nullptr)
        return;
    const int32_t sequence = records::KeyedRequest::Read(request).key;
    ALARM_QUERY query{};
    const bool known = owner_.services_.store->GetAlarmQuery(sequence, &query) == 0;
    if (known && query.queryKind == kAlarmRecordsInWindow) {
        // The records of an alarm a window plays stay while the window plays them.
        for (int w = 0; w < kGridWindows; ++w) {
            const WND_VIDEO_INFO* r = owner_.Record(w);
            if (r != nullptr && r->alarmQuerySeq == sequence)
                return;
        }
        owner_.services_.store->RemoveAlarmQueryResult(sequence);
        return;
    }
    const int32_t current = owner_.parts_.alarmSequence ? owner_.parts_.alarmSequence() : 0;
    if (sequence == 0 || sequence != current) {
        owner_.services_.store->RemoveAlarmQueryResult(sequence);
        return;
    }
    owner_.parts_.alarmSearch->StopTimeout();
    ALARM_QUERY_RESULT result;
    if (answer.result == LR_OK && owner_.services_.store->GetAlarmQueryResult(sequence, &result) == 0 &&
        result.records && !result.records->empty())
        owner_.parts_.alarmSearch->AddResult(sequence, query, result);
}

void CPlaybackAnswerHandler::OnRecordsByAlarmAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (owner_.services_.store == nullptr)
        return;
    const int32_t sequence = records::KeyedRequest::Read(request).key;
    if (sequence == 0 || sequence != owner_.parts_.recordList->PendingAlarmSequence()) {
        owner_.services_.store->RemoveRecordQueryResult(sequence);
        return;
    }
    owner_.parts_.recordList->EndAlarmWait();
    bool keep = false;
    if (answer.result != LR_OK) {
        const std::string text = owner_.services_.eventText ? owner_.services_.eventText(answer)
                                                            : records::PlaybackAnswerText::Read(answer).text;
        owner_.Box(text, MB_OK);
        owner_.parts_.recordList->SetAlarmStatus(text);
    } else {
        RECORD_QUERY_RESULT result;
        if (owner_.services_.store->GetRecordQueryResult(sequence, &result) == 0 && result.entries &&
            !result.entries->empty()) {
            owner_.parts_.recordList->SetAlarmStatus("");
            owner_.parts_.recordList->FillAlarmRecords(result);
            keep = true;
        } else {
            const int32_t status = records::PlaybackAnswer::Read(answer).value;
            const char* text = status == kCenterQueryFailed   ? "No record, but query center failed"
                               : status == kDeviceQueryFailed ? "No record, but query PU failed"
                                                              : "No record";
            owner_.parts_.recordList->SetAlarmStatus(owner_.services_.translate(text));
        }
    }
    if (!keep) {
        owner_.services_.store->RemoveRecordByAlarmQuery(sequence);
        owner_.services_.store->RemoveRecordQueryResult(sequence);
    }
}

void CPlaybackAnswerHandler::OnTagQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result != LR_OK) {
        owner_.parts_.tagSearch->EndWait();
        owner_.Box(owner_.services_.translate("Failed to search tag.") +
                       (owner_.services_.eventText ? owner_.services_.eventText(answer)
                                                   : records::PlaybackAnswerText::Read(answer).text),
                   MB_OK);
        return;
    }
    const int32_t sequence = records::KeyedRequest::Read(request).key;
    if (owner_.services_.store == nullptr || sequence == 0)
        return;
    if (sequence != owner_.parts_.tagSearch->CurrentSequence()) {
        // An older search's answer: its result goes, the pending search goes on.
        owner_.services_.store->RemoveVideoTagResult(sequence);
        owner_.services_.store->RemoveQueryVideoTags(sequence);
        return;
    }
    VIDEO_TAG_RESULT result;
    const bool withTags =
        owner_.services_.store->GetVideoTagResult(sequence, &result) == 0 && result.entries && !result.entries->empty();
    owner_.parts_.tagSearch->Fill(withTags ? result : VIDEO_TAG_RESULT{});
    owner_.parts_.tagSearch->EndWait();
    if (!withTags)
        owner_.Box(owner_.services_.translate("No tag record found"), MB_OK);
}
