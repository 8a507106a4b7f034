#include "logic/ivs/ivsprocessor.h"

#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/cmsrecords.h"
#include "logic/core/records/devicerecords.h"

CIVSProcessor::CIVSProcessor(CLogicMdlImp* logic) : CForwardingProcessor(logic, LM_IVS, "ivs") {}

CIVSProcessor::~CIVSProcessor()
{
    stop();
}

int32_t CIVSProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Ivs_AlarmPicture: {
            if (logic_ == nullptr || logic_->GetDataCenter() == nullptr) {
                return LR_BAD_PARAM;
            }
            // The command as it came, its texts ended within their places.
            LOGIC_MESSAGE fields = msg;
            const records::DmsIvsPicture picture = records::DmsIvsPicture::Read(msg);
            picture.Write(fields);
            return Forward(msg, LOT_Dms_IvsPicture, fields, !picture.deviceId.empty() ? picture.deviceId : "-",
                           LR_NO_DMS_ROUTE);
        }
        case LOT_Ivs_AlarmCount: {
            LOGIC_MESSAGE fields = Blank();
            records::IvsAlarmCount{.deviceId = records::IvsAlarmCount::Read(msg).deviceId}.Write(fields);
            return Forward(msg, LOT_Cms_QueryAlarmCount, fields, "", 0);
        }
        case LOT_Ivs_Ignored1:
        case LOT_Ivs_Ignored2:
            return 0;
        default:
            return LR_NOT_HANDLED;
    }
}

int32_t CIVSProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE command;
    switch (answer.id) {
        case LOT_Dms_IvsPicture:
            if (TakeCommand(request, &command)) {
                Reply(BuildResponse(command, answer.result));
            }
            return 0;
        case LOT_Cms_QueryAlarmCount:
            // The count is read from the data store; the UI gets no answer, but the kept command
            // goes so that the kept messages do not grow with every count asked for.
            TakeCommand(request, &command);
            return 0;
        default:
            return 0;
    }
}
