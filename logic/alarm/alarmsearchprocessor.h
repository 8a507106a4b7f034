// The alarm-search processor (logic module 8): the UI's alarm-record queries go to the CMS session,
// its alarm-output commands to the DMS session of the device. Runs on the processor manager's thread.
#pragma once

#include "logic/alarm/forwardingprocessor.h"

class CAlarmSearchProcessor : public CForwardingProcessor {
public:
    explicit CAlarmSearchProcessor(CLogicMdlImp* logic);
    ~CAlarmSearchProcessor() override;

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;
};
