/*
 * Turns the kind and id of a logic record into an ordered list of steps and carries them out on a
 * target. RouteEvent looks the list up with EventRoute, which takes the first table row that
 * matches, and hands it to RunRoute. RunRoute tests the condition of each step against the record
 * before calling the target, so one row can serve both states of a connection or device. The table
 * is built once and not changed afterwards, which keeps the returned spans valid.
 */
#include "client/mainwnd/eventroutes.h"

#include <vector>

#include "client/services/uieventcodes.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"

namespace {

using R = EventReceiver;
using S = RouteStep;

// One row: records of a kind with an id in [first, last]; the first row that matches is the route.
struct RouteRow {
    int32_t kind;
    // Both ends belong to the row; a row for a single id has first equal to last.
    int32_t first;
    int32_t last;
    std::vector<RouteAction> steps;
};

// Makes a step that hands the record to a receiver; whether it arrives as an answer or a
// notification is decided by the record's kind in RunRoute.
RouteAction To(R receiver, RouteWhen when = RouteWhen::Always)
{
    return {S::Receiver, receiver, when};
}

// Makes a step that has no receiver. Count fills the field, and RunRoute does not read it for
// these steps.
RouteAction Do(S step, RouteWhen when = RouteWhen::Always)
{
    return {step, R::Count, when};
}

// Routes a whole range of answer codes by their numeric order, so a code given a value between
// first and last takes this route too.
RouteRow Answer(int32_t first, int32_t last, std::vector<RouteAction> steps)
{
    return {LK_RESPONSE, first, last, std::move(steps)};
}

RouteRow Answer(int32_t id, std::vector<RouteAction> steps)
{
    return Answer(id, id, std::move(steps));
}

// Notifications are listed one id at a time, so a new code has no route until it gets its own row.
RouteRow Notice(int32_t id, std::vector<RouteAction> steps)
{
    return {LK_NOTIFY, id, id, std::move(steps)};
}

// The rows hold copies of the shared step lists, so those can be locals while the table itself
// lives until the program ends.
const std::vector<RouteRow>& Table()
{
    // The name fits the connection row. In the relogin row the same condition means that the
    // relogin did not fail.
    constexpr RouteWhen lost = RouteWhen::StateZero;
    const std::vector<RouteAction> live = {To(R::MonitorHandler), To(R::AlarmVideo), To(R::DeviceTree)};
    const std::vector<RouteAction> playback = {To(R::Playback)};
    const std::vector<RouteAction> config = {Do(S::ConfigHandler)};
    const std::vector<RouteAction> infoLine = {Do(S::InfoLine)};
    // Within a row the steps run from left to right. Among rows of one kind the first match wins,
    // so a wide range placed early would hide a later row for an id inside it.
    static const std::vector<RouteRow> table = {
        // Answers.
        Answer(LOT_Live_CloseWindow, LOT_Live_StopRecord, live),
        Answer(LOT_Play_EnableIvsDraw, live),
        Answer(LOT_Ptz_IvsRule, live),
        Answer(LOT_Alarm_ControlOut, live),
        Answer(LOT_Play_QueryRecord, LOT_Play_Seek, playback),
        Answer(LOT_Play_SaveTag, playback),
        Answer(LOT_Play_QueryTags, playback),
        Answer(LOT_Alarm_Query, playback),
        Answer(LOT_Alarm_RecordByAlarm, playback),
        Answer(LOT_Ptz_QueryPoint, LOT_Ptz_Wiper, {To(R::Ptz)}),
        Answer(LOT_Cms_DeviceStatus,
               {To(R::DeviceTree), To(R::Playback), To(R::EMap), To(R::TalkWindow), To(R::TvWallTask)}),
        Answer(LOT_Cms_GetUserGroups, config),
        Answer(LOT_Cms_GetOrganization, config),
        Answer(LOT_Cms_StartMatrix, config),
        Answer(LOT_Cms_ControlMatrix, config),
        Answer(LOT_Cms_CloseMatrix, config),
        Answer(LOT_Cms_QueryFile, config),
        Answer(LOT_Cms_GetTvWallOrganization, config),
        Answer(LOT_Talk_Start, LOT_Talk_StopBroadcast, {To(R::TalkHandler)}),
        // Notifications.
        Notice(LOT_Ui_ConnectionState,
               {Do(S::ConfigHandler, lost), To(R::DeviceTree, lost), To(R::EMap, lost), To(R::Playback, lost),
                To(R::AlarmSchemeConfig, lost), To(R::TalkWindow, lost), To(R::AlarmVideo, lost),
                To(R::TvWallTask, lost), To(R::TvWallProject, lost), To(R::MonitorHandler, lost),
                To(R::TalkHandler, lost), Do(S::InfoLine, lost), Do(S::ToolBars)}),
        Notice(LOT_Ui_ReloginResult,
               {Do(S::ConfigHandler, lost), To(R::MonitorHandler, lost), Do(S::InfoLine), Do(S::ToolBars)}),
        Notice(LOT_Ui_LiveState, {To(R::MonitorHandler), To(R::Ptz), To(R::AlarmVideo), To(R::DeviceTree)}),
        Notice(LOT_Ui_DeviceStatus,
               {To(R::DeviceTree), To(R::EMap), To(R::Playback), To(R::TalkWindow), To(R::TvWallTask),
                To(R::MonitorHandler, RouteWhen::StatusNotOne), To(R::TalkHandler), Do(S::InfoLine)}),
        Notice(LOT_Ui_LiveEnded, {To(R::MonitorHandler)}),
        Notice(LOT_Ui_GroupChanged, config),
        Notice(LOT_Ui_TalkEnded, {Do(S::InfoLine), To(R::TalkHandler)}),
        Notice(LOT_Ui_LiveNotice, infoLine),
        Notice(LOT_Ui_PlaybackNotice, infoLine),
        Notice(LOT_Ui_LocalRecordStopped, infoLine),
        Notice(LOT_Ui_SystemAlarm, infoLine),
        Notice(UEV_AlarmRecord, {Do(S::AlarmRecord)}),
        Notice(UEV_AlarmVideo, {Do(S::AlarmVideo)}),
        Notice(LOT_Ui_PlaybackEvent, playback),
        Notice(LOT_Ui_DownloadPartDone, playback),
        Notice(LOT_Ui_DownloadPartStarted, playback),
        Notice(LOT_Ui_TalkMemberFailed, {Do(S::InfoLine), To(R::TalkWindow)}),
        Notice(UEV_StreamTypeError, {Do(S::StreamTypeError)}),
        Notice(LOT_Ui_PtzNotice, {{S::ReceiverNotify2, R::Ptz}}),
    };
    return table;
}

// Reads the condition's field out of the record, so the condition must suit the record type of its
// row. StateZero on any id but the relogin result reads the record as a connection state, and
// StatusNotOne reads it as a device status.
bool Applies(RouteWhen when, const LOGIC_COMMAND& record)
{
    switch (when) {
        case RouteWhen::StateZero:
            // With failed 0 all four steps of the relogin row run; with failed 1 only the
            // information line and the tool bars remain.
            if (record.id == LOT_Ui_ReloginResult)
                return records::ReloginResult::Read(record).failed == 0;
            return records::ConnectionState::Read(record).state == 0;
        case RouteWhen::StatusNotOne:
            return records::DeviceStatus::Read(record).status != 1;
        case RouteWhen::Always:
            break;
    }
    return true;
}

}  // namespace

std::span<const RouteAction> EventRoute(int32_t kind, int32_t id)
{
    for (const RouteRow& row : Table()) {
        // The kind must match as well as the id, so a notification's code arriving as an answer
        // finds no row.
        if (row.kind == kind && id >= row.first && id <= row.last)
            return row.steps;
    }
    // An empty span makes RunRoute do nothing, which is how a record without a row is dropped.
    return {};
}

void RunRoute(std::span<const RouteAction> steps, const LOGIC_COMMAND& request, const LOGIC_COMMAND& record,
              IEventRouteTarget& target)
{
    // Any kind other than LK_RESPONSE is delivered as a notification. EventRoute finds no steps
    // for other kinds, so this matters only to callers that pass their own steps.
    const bool answer = record.kind == LK_RESPONSE;
    for (const RouteAction& action : steps) {
        // A condition that fails skips its own step only; the later steps are still tried.
        if (!Applies(action.when, record))
            continue;
        switch (action.step) {
            case S::Receiver:
                if (answer)
                    target.Answer(action.receiver, request, record);
                else
                    target.Notify(action.receiver, record);
                break;
            // Does not look at the kind; the table uses this step in a notification row only.
            case S::ReceiverNotify2:
                target.Notify2(action.receiver, record);
                break;
            case S::ConfigHandler:
                if (answer)
                    target.ConfigAnswer(request, record);
                else
                    target.ConfigEvent(record);
                break;
            case S::InfoLine:
                target.AddInfoLine(record);
                break;
            case S::ToolBars:
                target.InvalidateToolBars();
                break;
            case S::AlarmRecord:
                target.OnAlarmRecord(record);
                break;
            case S::AlarmVideo:
                target.OnAlarmVideo(record);
                break;
            case S::StreamTypeError:
                target.OnStreamTypeError(record);
                break;
        }
    }
}

void RouteEvent(const LOGIC_COMMAND& request, const LOGIC_COMMAND& record, IEventRouteTarget& target)
{
    RunRoute(EventRoute(record.kind, record.id), request, record, target);
}
