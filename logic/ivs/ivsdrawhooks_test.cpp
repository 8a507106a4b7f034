/*
 * Feeds rule records and one decoder element to the shared CIvsLogic, lets the two draw hooks
 * paint into a 704 by 576 pixel buffer, and judges the result by counting exact colours. The
 * channel lives in the object behind GetIvsLogic, not in the fixture, so it is cleared around each
 * test. The filling follows a fixed order: parsing the rules creates the channel, attaching a
 * window gives it its port, and the object data then finds it by that port.
 */
#include "logic/ivs/ivsdrawhooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "logic/ivs/ivslogic.h"
#include "platform/devsdk/cfgrules.h"
#include "platform/playsdk/picturefile.h"

namespace {

constexpr const char* kKey = "dev1_1001";
constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr uint32_t kBackground = 0xFF404040;
constexpr uint32_t kBlue = 0xFF0000FF;   // rules (0xFF0000 as a COLORREF)
constexpr uint32_t kGreen = 0xFF00FF00;  // objects

// The channel as a device and a decoder fill it: the rule list through the configuration library's
// parse (a cross line and a region), then one tracked object of the decoder on port 40.
void FillChannel()
{
    // The second number counts the points that follow: two ends for the line, four corners for the
    // region.
    const std::string list =
        CfgRuleRecord(2, true, "fence", 4776, {{552, CfgInts({0, 2, 800, 4096, 7400, 4096})}}) +
        CfgRuleRecord(3, true, "door", 4784, {{552, CfgInts({0, 4, 4600, 4600, 7600, 4600, 7600, 7600, 4600, 7600})}});
    std::vector<uint8_t> rules(2 * 6624);
    int32_t written = 0;
    ASSERT_NE(CfgParseData(kCfgVideoAnalyseRule, list.data(), static_cast<int32_t>(list.size()), rules.data(),
                           static_cast<int32_t>(rules.size()), &written),
              0);
    ASSERT_EQ(GetIvsLogic().ParseRules(kKey, 2, rules.data(), static_cast<size_t>(written)), 0);
    // Attaching fails with -1 while the channel does not exist, so the rules go first.
    ASSERT_EQ(GetIvsLogic().AttachWindow(kKey, 40, 7), 0);

    std::vector<uint8_t> data(4 + 232, 0);
    const int32_t port = 40;
    const int32_t id = 3;
    const int32_t entries = 10;
    const int32_t active = 1;
    std::memcpy(data.data(), &port, 4);
    std::memcpy(data.data() + 4, &id, 4);
    // The last entry, k = 9, lies at 150 + 270 = 420 and 300 + 45 = 345, which is where the live
    // test looks for the box.
    for (int k = 0; k < entries; ++k) {
        const int16_t entry[4] = {static_cast<int16_t>(150 + 30 * k), static_cast<int16_t>(300 + 5 * k), 40, 80};
        std::memcpy(data.data() + 4 + 8 + 8 * k, entry, sizeof entry);
    }
    std::memcpy(data.data() + 4 + 88, &entries, 4);
    std::memcpy(data.data() + 4 + 92, &active, 4);
    // The total length covers the elements without the 4 port bytes, so 232 / 232 gives one
    // element.
    GetIvsLogic().OnIvsData(data.data(), data.size(), CIvsLogic::kObjectDataType, 232, 232, CIvsLogic::IVS_DATA_UPDATE,
                            0);
}

size_t Count(const std::vector<uint32_t>& pixels, uint32_t colour)
{
    size_t n = 0;
    for (uint32_t p : pixels)
        n += p == colour ? 1 : 0;
    return n;
}

void Save(const std::vector<uint32_t>& pixels, const char* name)
{
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(WritePngFile(pixels.data(), kWidth, kHeight, kWidth, std::string(QEL_SCREENSHOT_DIR) + "/" + name));
}

class IvsDrawHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetIvsLogic().Clear();
        // A failed ASSERT in there returns from FillChannel alone, but it counts as fatal, so
        // GoogleTest skips the test body.
        FillChannel();
    }
    void TearDown() override { GetIvsLogic().Clear(); }

    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(kWidth * kHeight, kBackground);
    // Takes the address of the pixels, so it has to be declared after pixels_.
    CDrawContext dc_{pixels_.data(), kWidth, kHeight, kWidth};
};

TEST_F(IvsDrawHooksTest, LiveVideoShowsRulesAndTrackedObjects)
{
    ASSERT_TRUE(IvsDrawChannelOnSurface(&dc_, kKey, 1));
    Save(pixels_, "ivs-overlay-live.png");
    EXPECT_EQ(dc_.bkMode(), CDrawContext::kTransparent);
    // The cross line runs across the middle row: 800/8192 to 7400/8192 of the width, 2 pixels wide.
    EXPECT_EQ(pixels_[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2], kBlue);
    EXPECT_GT(Count(pixels_, kBlue), 2u * (7400 - 800) * kWidth / 8192);
    // The object's box at its last entry: centre (420, 345)/1024, half sizes 40, 80.
    const size_t boxLeft = (420 - 40) * kWidth / 1024;
    // Whole-number division puts the corner at column 380 * 704 / 1024 = 261 and row 265 * 576 /
    // 1024 = 149.
    const size_t boxTop = (345 - 80) * kHeight / 1024;
    EXPECT_EQ(pixels_[(boxTop + 20) * kWidth + boxLeft], kGreen);
    EXPECT_GT(Count(pixels_, kGreen), 200u);
}

TEST_F(IvsDrawHooksTest, TheDecodersHookDrawsTheRecordsChannelAsARecording)
{
    IVS_DRAW_RECORD record{7, kKey};
    IvsOnDrawDecoder(40, &dc_, reinterpret_cast<long>(&record));
    Save(pixels_, "ivs-overlay-recording.png");
    EXPECT_GT(Count(pixels_, kBlue), 1000u);
    EXPECT_EQ(Count(pixels_, kGreen), 0u);  // recordings show the rules only

    // A fresh surface, so that pixels of the first drawing cannot hide a stray one from the calls
    // below.
    std::vector<uint32_t> untouched(pixels_.size(), kBackground);
    CDrawContext other(untouched.data(), kWidth, kHeight, kWidth);
    IVS_DRAW_RECORD unknown{7, "dev9_9001"};
    IvsOnDrawDecoder(40, &other, reinterpret_cast<long>(&unknown));
    IVS_DRAW_RECORD noKey{7, nullptr};
    IvsOnDrawDecoder(40, &other, reinterpret_cast<long>(&noKey));
    IvsOnDrawDecoder(40, &other, 0);
    // The record is valid here, so the missing surface alone is what the hook has to cope with.
    IvsOnDrawDecoder(40, nullptr, reinterpret_cast<long>(&record));
    EXPECT_EQ(Count(untouched, kBackground), untouched.size());
}

}  // namespace
