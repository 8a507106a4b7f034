// Every decoder of the file, live, record, tag and alarm-record operations, fed through the
// packet factory as a request or an answer of the operation the first byte picks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/clientops2/alarmrecordops.h"
#include "protocol/rud/rudmessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kOperations[] = {
        "cuGetFile",         "cuQueryFile",         "cuLoadData",          "cuSaveData",     "cuUploadMonitorPlay",
        "cuRequestVideo",    "cuStopVideo",         "cuStartTalk",         "cuStopTalk",     "cuQueryRecord",
        "cuRecQueryByAlarm", "cuStartPlayBack",     "cuStartTimePlayback", "cuStopPlayBack", "cuSaveVideoTag",
        "cuQueryVideoTag",   "cuQueryVideoTagType", "cuAlarmUpdate",       "cuQueryAlarm",   "cuQueryAlarmCount",
        "cuSystemAlarm"};
    const uint8_t pick = data[0];
    const char* op = kOperations[(pick & 0x1F) % 21];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string wire = std::string(pick & 0x80 ? "HTTP/1.1 200 OK" : "POST http://a:1/x?id=1&type=2 HTTP/1.1") +
                             "\r\nContent-Length: " + std::to_string(pick & 0x40 ? body.size() + 7 : body.size()) +
                             "\r\nRUD_Asynch:operation=" + op + "&sequence=1\r\n\r\n" + body;
    int used = 0;
    std::unique_ptr<RUDMessage> m(RUDMessage::CreateFromPacket(wire.c_str(), static_cast<int>(wire.size()), &used));
    if (m != nullptr && (pick & 0x20) != 0)
        m->Encode();  // what was decoded encodes again within the buffers
    return 0;
}
