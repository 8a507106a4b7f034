/*
 * Sends a command on as a new request and finds it again when the answer arrives. Forward
 * addresses the request, pushes the command with PushOriginalMsg and writes the returned key into
 * the request. TakeCommand reads that key from the request and pops the command.
 */
#include "logic/alarm/forwardingprocessor.h"

#include <cstring>

#include "logic/core/logicmdlimp.h"
#include "logic/core/records/cmsrecords.h"
#include "model/datastore/datacenter.h"

CForwardingProcessor::CForwardingProcessor(CLogicMdlImp* logic, int32_t module, const char* name)
    : CProcessorBase(logic, name), logic_(logic), module_(module)
{
}

LOGIC_MESSAGE CForwardingProcessor::Blank()
{
    LOGIC_MESSAGE msg;
    std::memset(&msg, 0, sizeof(msg));
    return msg;
}

int32_t CForwardingProcessor::Forward(const LOGIC_MESSAGE& command, int32_t code, const LOGIC_MESSAGE& fields,
                                      const std::string& dmsDevice, int32_t noRoute)
{
    // Copied first, since the header set below must win over the one in fields.
    LOGIC_MESSAGE out = fields;
    out.id = code;
    out.kind = LK_REQUEST;
    out.src.module = module_;
    out.src.key = 0;
    out.dst.module = LM_CMS;
    out.dst.key = 0;
    if (!dmsDevice.empty()) {
        CDataCenter* store = logic_ != nullptr ? logic_->GetDataCenter() : nullptr;
        DMS_ROUTE route;
        if (store == nullptr || store->GetDmsRoute(dmsDevice.c_str(), &route) != 0) {
            return noRoute;
        }
        out.dst.module = LM_DMS;
        out.dst.key = route.connectionKey;
    }
    // Pushed after the route lookup, so a failed lookup leaves no command behind waiting for an
    // answer.
    records::CmsPending{.origin = PushOriginalMsg(command)}.Write(out);
    SendRequest(nullptr, out);
    return 0;
}

bool CForwardingProcessor::TakeCommand(const LOGIC_MESSAGE& request, LOGIC_MESSAGE* command)
{
    return PopOriginalMsg(records::CmsPending::Read(request).origin, command) == 0;
}

void CForwardingProcessor::Reply(const LOGIC_MESSAGE& reply)
{
    logic_->PutMessage(reply);
}
