// The analytics processor (logic module 12): the UI's analytics alarm-picture requests go to the DMS
// session of the device, its alarm-count request to the CMS session. Runs on the processor
// manager's thread.
#pragma once

#include "logic/alarm/forwardingprocessor.h"

class CIVSProcessor : public CForwardingProcessor {
public:
    explicit CIVSProcessor(CLogicMdlImp* logic);
    ~CIVSProcessor() override;

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;
};
