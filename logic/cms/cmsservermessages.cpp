/*
 * Turns the requests the server sends on its own into notes for the client's modules. Each request
 * is dispatched by operation; a function message may first reset the grants or drop cached data,
 * so the note follows the change it announces. Alarms are passed straight on, and tag types
 * replace the kept table. Time synchronisation spans two requests: the times of step 1 stay in the
 * object until step 3 completes the measurement. The resulting offset is process-wide, shared by
 * all instances and readable from other threads.
 */
#include "logic/cms/cmsservermessages.h"

#include <atomic>
#include <cstring>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_refcount.h"
#include "base/ov_api/ov_string.h"
#include "logic/cms/cmsgrants.h"
#include "logic/cms/cmsstore.h"
#include "logic/core/cmsfunctioncodes.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "protocol/clientops2/alarmrecordops.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/session/sessionoperations.h"

namespace {

// One tag type on the wire: a 4-byte id followed by a name field of 260 bytes, 264 together.
constexpr size_t kTagTypeRecord = 264;
constexpr size_t kTagTypeNameSize = 260;
// The step number that ends the exchange; the answer to step 3 reaches the same value by adding 1.
constexpr uint32_t kSyncStepDone = 4;

std::atomic<CCmsServerMessages::ClockOffsetHook> g_clockHook{nullptr};
std::atomic<int64_t> g_clockOffset{0};
std::atomic<bool> g_hasClockOffset{false};

// Zeroes the whole message first, so whatever a caller leaves unset reads as 0. The source is the
// CMS module unless the caller overwrites it, as the decoder status note does.
LOGIC_MESSAGE Blank(int32_t id, int32_t dstModule)
{
    LOGIC_MESSAGE note;
    std::memset(&note, 0, sizeof(note));
    note.id = id;
    note.kind = LK_NOTIFY;
    note.src.module = LM_CMS;
    note.dst.module = dstModule;
    return note;
}

}  // namespace

CCmsServerMessages::CCmsServerMessages(ICmsLink& link, CLogicMdlImp* logic, ICmsStore* store, CCmsGrants& grants)
    : link_(link), logic_(logic), store_(store), grants_(grants)
{
}

// A hook set after a measurement is not called for it; it first runs at the next completed one, so
// a late host should also read the kept offset.
void CCmsServerMessages::SetClockOffsetHook(ClockOffsetHook hook)
{
    g_clockHook.store(hook);
}

// Returns 0 before the first measurement, which is also a valid result; HasClockOffset tells the
// two apart.
int64_t CCmsServerMessages::ClockOffsetSeconds()
{
    return g_clockOffset.load();
}

bool CCmsServerMessages::HasClockOffset()
{
    return g_hasClockOffset.load();
}

void CCmsServerMessages::Notify(const LOGIC_MESSAGE& note)
{
    logic_->PutMessage(note);
}

// Only the tag types are read from the raw body; the other handlers cast the message to its
// concrete class and read its fields.
void CCmsServerMessages::OnServerRequest(RUDMessage* message, const char* body, int32_t length)
{
    switch (message->header.operation) {
        case RUDOP_cuFunMessage:
            OnFunctionMessage(*message);
            break;
        case RUDOP_cuSystemAlarm:
            OnSystemAlarm(*message);
            break;
        case RUDOP_cuQueryVideoTagType:
            OnTagTypes(body, length);
            break;
        case RUDOP_syncTime:
            OnSyncTime(message);
            break;
        default:
            break;  // the server's other requests are not the client's
    }
}

void CCmsServerMessages::OnFunctionMessage(const RUDMessage& message)
{
    const auto* fun = dynamic_cast<const CFLCUMessageRequest*>(&message);
    if (fun == nullptr || logic_ == nullptr) {
        return;
    }
    CDataCenter* store = logic_->GetDataCenter();
    const int32_t code = fun->code;
    QEL_LOG(LOG_INFO, "function message %d (%u, %u, \"%s\")", code, fun->param1, fun->param2, fun->msg1);
    // Prepared before the switch because many codes send it unchanged; the cases that carry a
    // value or a name write the record again over this one.
    LOGIC_MESSAGE group = Blank(LOT_Ui_GroupChanged, LM_UI);
    records::CmsFunctionNote{.code = code}.Write(group);
    char name[32];
    // A terminated copy of at most 31 characters, used for lookups; the notes take the text from
    // the message field itself.
    OV_CopyStringN(name, sizeof(name), fun->msg1, 31);
    DECODER_INFO decoder;
    switch (code) {
        case FUN_USER_MODIFIED:
        case FUN_ORGANIZATION_MODIFIED_8:
        case FUN_ORGANIZATION_MODIFIED_9:
        case FUN_ORGANIZATION_MODIFIED_10:
            grants_.ResetAll();
            Notify(group);
            return;
        // Unlike the other organisation codes, this one also drops the DMS sessions, before the UI
        // is told.
        case FUN_ORGANIZATION_MODIFIED_29:
            grants_.ResetAll();
            logic_->RemoveAllDmsSessions();
            Notify(group);
            return;
        // The grants are reset only when the name belongs to a known decoder, but the UI is told
        // either way.
        case FUN_DECODER_MODIFIED_75:
        case FUN_DECODER_MODIFIED_77:
            if (store != nullptr && store->GetDecoderInfo(name, &decoder) == 0) {
                grants_.ResetAll();
            }
            Notify(group);
            return;
        case FUN_GROUP_MODIFIED:
        case FUN_GROUP_DELETED:
            grants_.ResetAll();
            records::CmsFunctionNote{.code = code, .value = static_cast<int32_t>(fun->param1)}.Write(group);
            Notify(group);
            return;
        case FUN_USER_DELETED:
        case FUN_USER_LOCKED:
            Notify(group);
            return;
        case FUN_DEVICE_DELETED:
            records::CmsFunctionNote{.code = code, .name = records::Bounded(fun->msg1, sizeof(fun->msg1))}.Write(group);
            Notify(group);
            return;
        case FUN_MAP_CHANGED_23:
        case FUN_MAP_CHANGED_24:
        case FUN_MAP_CHANGED_25: {
            std::string first;
            // The change matters only for the first department of the organisation: with param1
            // 12, its id must be the text "12". For another department the cached map stays and no
            // note goes out.
            if (store_->FirstDepartmentId(&first) && first == std::to_string(fun->param1) && store != nullptr) {
                store->FreeEMapXml();
                // Server file 5 is freed under the server files' lock, and the note leaves after
                // the unlock, so its receiver finds the old copies gone.
                store->LockServerFiles();
                store->FreeServerFile5();
                store->UnlockServerFiles();
                Notify(group);
            }
            return;
        }
        // Changes the grants only; no module gets a note.
        case FUN_DMS_MOVED:
            grants_.OnDmsMoved(fun->msg1);
            return;
        case FUN_MEDIA_SERVER_GONE:
        case FUN_STORAGE_SERVER_GONE: {
            const bool live = code == FUN_MEDIA_SERVER_GONE;
            LOGIC_MESSAGE notes[3] = {
                live ? Blank(LOT_Live_ServerNotice, LM_LIVE_VIEW) : Blank(LOT_Play_ServerNotice, LM_PLAYBACK),
                live ? Blank(LOT_Ui_LiveNotice, LM_UI) : Blank(LOT_Ui_PlaybackNotice, LM_UI),
                Blank(LOT_Talk_ServerNotice, LM_TALK)};
            // The loss of a media server also concerns talk, so the third note goes out only then;
            // for a storage server the loop stops after playback and the UI.
            for (int i = 0; i < (live ? 3 : 2); ++i) {
                records::CmsServerNotice{.first = records::Bounded(fun->msg1, sizeof(fun->msg1)),
                                         .second = records::Bounded(fun->msg2, sizeof(fun->msg2))}
                    .Write(notes[i]);
                Notify(notes[i]);
            }
            return;
        }
        case FUN_DEVICE_GRANT_CHANGED: {
            grants_.OnDeviceMoved(name);
            LOGIC_MESSAGE moved = Blank(LOT_Ui_MapChanged, LM_UI);
            records::CmsMapChanged{.deviceId = records::Bounded(fun->msg1, sizeof(fun->msg1))}.Write(moved);
            Notify(moved);
            return;
        }
        case FUN_DECODER_STATUS:
            // A status equal to the kept one is dropped, so a server repeating itself causes no UI
            // traffic. The new status is stored before the note is sent.
            if (store != nullptr && store->GetDecoderInfo(name, &decoder) == 0 &&
                store->GetDecoderStatus(name) != static_cast<int32_t>(fun->param2)) {
                store->SetDecoderStatus(name, static_cast<int32_t>(fun->param2));
                LOGIC_MESSAGE status = Blank(LOT_Ui_DeviceStatus, LM_UI);
                // Marks the note as coming from the DMS module instead of the CMS default.
                status.src.module = LM_DMS;
                records::DeviceStatus{.status = static_cast<int32_t>(fun->param2),
                                      .fromDevice = 2,
                                      .deviceId = records::Bounded(fun->msg1, sizeof(fun->msg1))}
                    .Write(status);
                Notify(status);
            }
            return;
        case FUN_LIVE_STOPPED:
        case FUN_PLAYBACK_STOPPED: {
            LOGIC_MESSAGE event = code == FUN_LIVE_STOPPED ? Blank(LOT_Live_CmsStopped, LM_LIVE_VIEW)
                                                           : Blank(LOT_Play_ServerEvent, LM_PLAYBACK);
            records::CmsMediaSession{.cmsSession = static_cast<int32_t>(fun->param1)}.Write(event);
            Notify(event);
            return;
        }
        case FUN_TALK_STOPPED: {
            LOGIC_MESSAGE event = Blank(LOT_Talk_ServerEvent, LM_TALK);
            records::TalkServerEvent{.deviceId = records::Bounded(fun->msg1, sizeof(fun->msg1))}.Write(event);
            Notify(event);
            return;
        }
        case FUN_TV_WALL_CHANGED_205:
        case FUN_TV_WALL_CHANGED_206:
        case FUN_TV_WALL_CHANGED_207:
            records::CmsFunctionNote{.code = code, .value = static_cast<int32_t>(fun->param1)}.Write(group);
            Notify(group);
            return;
        // Other codes leave only the log line above.
        default:
            return;
    }
}

// A message whose class does not match is dropped without a note. Nothing about the alarm is kept
// here.
void CCmsServerMessages::OnSystemAlarm(const RUDMessage& message)
{
    const auto* alarm = dynamic_cast<const CFLCUSystemAlarmRequest*>(&message);
    if (alarm == nullptr) {
        return;
    }
    LOGIC_MESSAGE note = Blank(LOT_Ui_SystemAlarm, LM_UI);
    records::CmsSystemAlarm{.type = static_cast<int32_t>(alarm->type),
                            .subType = static_cast<int32_t>(alarm->subType),
                            .level = static_cast<int64_t>(alarm->alarmLevel),
                            .time = static_cast<int64_t>(alarm->alarmTime),
                            .status = static_cast<int32_t>(alarm->status),
                            .alarmId = static_cast<int32_t>(alarm->id)}
        .Write(note);
    Notify(note);
}

// The body replaces the whole table: the old types are cleared first, so an empty or null body
// leaves none.
void CCmsServerMessages::OnTagTypes(const char* body, int32_t length)
{
    CDataCenter* store = logic_ != nullptr ? logic_->GetDataCenter() : nullptr;
    if (store == nullptr) {
        return;
    }
    store->ClearVideoTagTypes();
    // A trailing partial record is ignored: 600 bytes give 2 records, and the last 72 bytes are
    // not read.
    const size_t count = body != nullptr && length > 0 ? static_cast<size_t>(length) / kTagTypeRecord : 0;
    for (size_t i = 0; i < count; ++i) {
        const char* record = body + i * kTagTypeRecord;
        int32_t id = 0;
        // Copied bytewise because the body is a plain char buffer with no promised alignment for
        // an integer.
        std::memcpy(&id, record, sizeof(id));
        const char* name = record + sizeof(id);
        // The length is capped at the field size, since a name that fills the field has no
        // terminator.
        const std::string text(name, strnlen(name, kTagTypeNameSize));
        store->SetVideoTagType(id, text);
        QEL_LOG(LOG_FINE, "tag type %d: %s", id, text.c_str());
    }
}

// Answers each step with the next number (1 gives 2, 3 gives 4) and measures the offset from the
// server times of steps 1 and 3 and the local times noted for them.
void CCmsServerMessages::OnSyncTime(RUDMessage* message)
{
    auto* request = dynamic_cast<RUDSyncTimeRequest*>(message);
    RUDMessageResponse* created = CreateResponseForRequest(message);
    if (request == nullptr || created == nullptr) {
        // The response is created before the request's type is checked, so it must be released by
        // hand on this path.
        if (created != nullptr) {
            created->release();
        }
        return;
    }
    const OV_Ref<RUDMessageResponse> response(created);
    auto* answer = dynamic_cast<RUDSyncTimeResponse*>(response.get());
    if (answer == nullptr) {
        return;
    }
    answer->step = request->step + 1;
    CDataCenter* store = logic_ != nullptr ? logic_->GetDataCenter() : nullptr;
    // With synchronisation switched off or no data store, the exchange is ended at once by the
    // final step number; no time is recorded and an offset measured earlier stays.
    if (store == nullptr || store->GetSyncTime() == 0) {
        answer->step = kSyncStepDone;
        link_.SendAnswer(answer);
        return;
    }
    link_.SendAnswer(answer);
    const int64_t now = OV_GetUtcMilliseconds() / 1000;
    if (request->step == 1) {
        syncT1_ = static_cast<int64_t>(request->time);
        syncT2_ = now;
    } else if (request->step == 3) {
        syncT3_ = static_cast<int64_t>(request->time);
        syncT4_ = now;
        // Half the round trip, averaged over both clocks. With the server 100 s ahead and 2 s of
        // travel each way, the times are 1000, 902, 1004 and 906, so a = 8 / 4 = 2.
        const int64_t a = (syncT3_ - syncT1_ - syncT2_ + syncT4_) / 4;
        // The mean of server time minus local time, which is too low by the travel time: 196 / 2 =
        // 98 in the same example. Adding a gives the true 100. Both divisions drop fractions of a
        // second.
        const int64_t c = (syncT1_ - syncT2_ - syncT4_ + syncT3_) / 2;
        const int64_t offset = a + c;
        const OV_DateTime target = OV_ToLocalTime((now + offset) * 1000);
        // Checks the corrected local time, not the offset itself; a rejected measurement leaves
        // the previous offset and flag as they were and does not call the hook.
        if (target.year < 1970 || target.year > 2035) {
            QEL_LOG(LOG_WARNING, "time synchronisation: offset %lld s leads outside 1970-2035; ignored",
                    static_cast<long long>(offset));
            return;
        }
        // Stored before the flag, so a thread that sees the flag set also finds a measured offset.
        g_clockOffset.store(offset);
        g_hasClockOffset.store(true);
        QEL_LOG(LOG_INFO, "time synchronisation: the server's clock is %lld s from ours",
                static_cast<long long>(offset));
        // Loaded once into a local, so the pointer tested is the one called even if another thread
        // replaces the hook meanwhile. The hook runs on the session's thread.
        if (ClockOffsetHook hook = g_clockHook.load()) {
            hook(offset);
        }
    }
}
