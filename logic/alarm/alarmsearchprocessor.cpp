/*
 * Turns alarm queries, record-by-alarm queries and alarm-output commands into requests for the CMS
 * or DMS session, and their answers into replies. OnRequest picks the target code and fields, and
 * Forward keeps the command and sends the request. OnResponse takes that command back and replies
 * with the answer's result and status. An answer whose command is gone gets no reply.
 */
#include "logic/alarm/alarmsearchprocessor.h"

#include "logic/core/logiccodes.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/playbackrecords.h"

CAlarmSearchProcessor::CAlarmSearchProcessor(CLogicMdlImp* logic)
    : CForwardingProcessor(logic, LM_ALARM_SEARCH, "alarm-search")
{
}

CAlarmSearchProcessor::~CAlarmSearchProcessor()
{
    // Stopped here, while this class's overrides are still in place.
    stop();
}

int32_t CAlarmSearchProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    LOGIC_MESSAGE fields = Blank();
    switch (msg.id) {
        case LOT_Alarm_Query:
        case LOT_Alarm_QueryAgain:
            // The query's conditions wait in the data store under the request's key.
            records::KeyedRequest{.key = records::KeyedRequest::Read(msg).key}.Write(fields);
            return Forward(msg, LOT_Cms_QueryAlarm, fields, "", 0);
        case LOT_Alarm_RecordByAlarm:
            records::KeyedRequest{.key = records::KeyedRequest::Read(msg).key}.Write(fields);
            return Forward(msg, LOT_Cms_QueryRecordByAlarm, fields, "", 0);
        case LOT_Alarm_ControlOut: {
            const records::AlarmControlOut out = records::AlarmControlOut::Read(msg);
            out.Write(fields);
            // An empty device id would make Forward choose the CMS session; "-" keeps the command
            // on the DMS route lookup, whose failure returns LR_BAD_PARAM.
            return Forward(msg, LOT_Dms_ControlOut, fields, !out.deviceId.empty() ? out.deviceId : "-", LR_BAD_PARAM);
        }
        default:
            return LR_NOT_HANDLED;
    }
}

int32_t CAlarmSearchProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    if (answer.id != LOT_Cms_QueryAlarm && answer.id != LOT_Cms_QueryRecordByAlarm && answer.id != LOT_Dms_ControlOut) {
        return 0;
    }
    LOGIC_MESSAGE command;
    if (!TakeCommand(request, &command)) {
        return 0;
    }
    LOGIC_MESSAGE reply = BuildResponse(command, answer.result);
    records::AnswerStatus{.status = records::AnswerStatus::Read(answer).status}.Write(reply);
    Reply(reply);
    return 0;
}
