// What the small forwarding processors share: the UI's command is kept, a new request carrying its
// key (records::CmsPending) goes to the CMS session or to the DMS session serving a device, and the
// answer is built from the kept command.
#pragma once

#include <cstdint>
#include <string>

#include "logic/core/processorbase.h"

class CLogicMdlImp;

class CForwardingProcessor : public CProcessorBase {
public:
    CForwardingProcessor(CLogicMdlImp* logic, int32_t module, const char* name);

protected:
    // A request of code to the CMS session (dmsDevice empty) or to the DMS session serving
    // dmsDevice, with the fields of `fields`, kept under the command. 0; noRoute when the device
    // has no DMS route (nothing is kept or sent).
    int32_t Forward(const LOGIC_MESSAGE& command, int32_t code, const LOGIC_MESSAGE& fields,
                    const std::string& dmsDevice, int32_t noRoute);
    // The kept command of an answer, taken back; false when it is gone.
    bool TakeCommand(const LOGIC_MESSAGE& request, LOGIC_MESSAGE* command);
    void Reply(const LOGIC_MESSAGE& reply);
    // An all-zero message to fill.
    static LOGIC_MESSAGE Blank();

    CLogicMdlImp* logic_;  // not owned
    int32_t module_;
};
