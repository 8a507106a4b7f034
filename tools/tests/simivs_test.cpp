// The simulated DMS's analytics event data as the client reads it: whatever the bytes, the data
// text of an alarm body decodes back to them, so no event is dropped for the way its bytes fall.
#include "tools/simplatform/simivs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "logic/dms/dmscommmdl.h"
#include "logic/ivs/ivselements.h"
#include "logic/ivs/recordingdrawcontext.h"
#include "protocol/clientops/ivsops.h"
#include "tools/simplatform/patternlayout.h"
#include "tools/simplatform/simdms.h"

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

// The band of a camera's picture that holds neither its name (the top block rows) nor its clock and
// time strip (the bottom ones), in pixels of the picture.
struct FreeBand {
    int32_t top = 0;
    int32_t bottom = 0;
};
FreeBand FreeBandOf(int32_t width, int32_t height)
{
    const PatternLayout layout = LayoutPattern(width, height, "Camera 1-1-3");
    return {layout.nameRows * 16, layout.clockTop * 16};
}

// The picture sizes of the simulated cameras that the demo and the measurements use (CIF, D1,
// 1080p). A quarter CIF picture's clock starts at 44 % of its height: no region with its
// 20-pixel direction marks fits above it, and that size is left out.
const struct {
    int32_t width, height;
} kPictureSizes[] = {{352, 288}, {704, 576}, {1920, 1080}};

// The simulated DMS's analytics rules drawn over each picture size as the overlay draws them
// (figures, direction marks and names) stay inside the band between the camera's name and its
// clock: the overlay crosses neither the burnt-in clock nor the machine-read time strip.
TEST(SimIvsOverlay, TheRulesKeepClearOfTheNameTheClockAndTheTimeStrip)
{
    const std::string blob = SimIvsRuleBlob(2);
    std::vector<uint8_t> records;
    ASSERT_EQ(CDMSCommMdl::ParseRuleBlob(blob.data(), static_cast<int32_t>(blob.size()), &records), 2);
    IvsRuleMap rules = ParseIvsRuleSet(2, records.data(), records.size());
    ASSERT_EQ(rules.size(), 2u);
    for (const auto& size : kPictureSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const FreeBand band = FreeBandOf(size.width, size.height);
        ASSERT_LT(band.top, band.bottom);
        for (auto& [name, rule] : rules) {
            SCOPED_TRACE(name);
            CRecordingDrawContext dc;
            rule->SetSize(size.width, size.height);
            rule->Draw(dc, 0);
            ASSERT_FALSE(dc.Shapes().empty());
            for (const CRecordingDrawContext::Shape& shape : dc.Shapes()) {
                int32_t top = INT32_MAX, bottom = INT32_MIN;
                for (const DrawPoint& p : shape.points) {
                    top = std::min(top, p.y);
                    bottom = std::max(bottom, p.y);
                }
                // A text is drawn from its top left corner down, one font height high.
                if (shape.kind == CRecordingDrawContext::Kind::Text)
                    bottom += shape.fontHeight;
                EXPECT_GE(top, band.top) << shape.text;
                EXPECT_LE(bottom, band.bottom) << shape.text;
            }
        }
    }
}

}  // namespace
