// The simulated DMS's analytics event data as the client reads it: whatever the bytes, the data
// text of an alarm body decodes back to them, so no event is dropped for the way its bytes fall.
#include "tools/simplatform/simivs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/clientops/ivsops.h"

namespace {

// The event data as the client's alarm parser has it from the body the simulated DMS pushes.
std::vector<uint8_t> ReadBack(const std::vector<uint8_t>& data)
{
    const std::string body =
        "url=ivs/7.jpg&id=dev1_1&type=379&status=1&channelno=0&alarmLevel=2&devtype=1&alarmTime=1&"
        "alarmSeq=7&count=" +
        std::to_string(data.size()) + "&data=" + SimBase64(data.data(), data.size());
    RUDIvsAlarmRequest alarm;
    if (alarm.ParseBody(static_cast<int>(body.size()), body.data()) != 0 || alarm.dataSize <= 0)
        return {};
    return std::vector<uint8_t>(alarm.data.get(), alarm.data.get() + alarm.dataSize);
}

std::vector<uint8_t> EveryByte(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

TEST(SimIvsData, TheAlarmParserReadsBackWhatTheDmsEncodes)
{
    const struct {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"all bits set (the digit of value 63)", std::vector<uint8_t>(3, 0xFF)},
        {"every byte value", EveryByte(256)},
        {"every byte value, one padding", EveryByte(257)},
        {"every byte value, no padding", EveryByte(258)},
        {"a face offset of 0xFC0 bytes", {0x00, 0x0F, 0xC0}},
        {"a face event with three candidates", SimFaceEventMessages("dms1", 41, "dev1_1", 3).eventData},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBack(c.data), c.data) << c.what;
}

}  // namespace
