// A DMS session's incoming path on server bytes: the stream reader cuts them into messages, and
// the DMS's own requests (device alarms and messages, device status, PTZ-lock notices, analytics
// alarms and pictures) and its answers reach their handlers, which notify the UI and answer the DMS.
#include <cstddef>
#include <cstdint>

#include "logic/core/logicmdlimp.h"
#include "logic/dms/dmscommmdl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CLogicMdlImp logic(0);
    DmsAddressSet addresses{};
    CDMSCommMdl dms(&logic, 1, addresses);
    dms.onData(0, 0, reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    dms.onClose(0, 0);
    while (logic.QueuedCount() > 0) {
        logic.DispatchOne();
    }
    return 0;
}
