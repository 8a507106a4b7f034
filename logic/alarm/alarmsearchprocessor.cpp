#include "logic/alarm/alarmsearchprocessor.h"

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"

CAlarmSearchProcessor::CAlarmSearchProcessor(CLogicMdlImp* logic)
    : CForwardingProcessor(logic, LM_ALARM_SEARCH, "alarm-search")
{
}

CAlarmSearchProcessor::~CAlarmSearchProcessor()
{
    stop();
}

int32_t CAlarmSearchProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    LOGIC_MESSAGE fields = Blank();
    fields.param[0] = msg.param[0];
    switch (msg.id) {
        case LOT_Alarm_Query:
        case LOT_Alarm_QueryAgain:
            return Forward(msg, LOT_Cms_QueryAlarm, fields, "", 0);
        case LOT_Alarm_RecordByAlarm:
            return Forward(msg, LOT_Cms_QueryRecordByAlarm, fields, "", 0);
        case LOT_Alarm_ControlOut:
            OV_CopyString(fields.text1, msg.text1);
            fields.param[1] = msg.param[1];
            return Forward(msg, LOT_Dms_ControlOut, fields, msg.text1[0] != '\0' ? msg.text1 : "-", LR_BAD_PARAM);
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
    reply.param[0] = answer.param[0];
    Reply(reply);
    return 0;
}
