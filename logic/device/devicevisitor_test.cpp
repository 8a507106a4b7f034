/*
 * Checks the pure helpers of CQKDeviceVisitor (login error mapping, card text, file keys) and the
 * data delivery of CDeviceVisitor. The delivery tests never log in: they build an entry by hand,
 * call DeliverLive as an SDK thread would, and look at the pieces a collecting listener received.
 */
#include "logic/device/devicevisitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "logic/device/qkdevicevisitor.h"

namespace {

struct Collector : IDevMonitorListener {
    std::vector<std::vector<uint8_t>> pieces;
    int32_t result = 0;
    int32_t OnMonitorData(int32_t, const uint8_t* data, int32_t length) override
    {
        // The bytes are copied because Deliver reuses its piece buffer for the next call.
        pieces.emplace_back(data, data + length);
        return result;
    }
    void OnConnectionLost(int32_t) override {}
};

TEST(DeviceVisitor, LoginErrorsMapAsTheSdkDefinesThem)
{
    const struct {
        int32_t sdk;
        int32_t result;
    } cases[] = {{1, 5}, {2, 4}, {3, 3}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {9, 2}, {8, 1}, {10, 1}, {-1, 1}};
    // The last three codes, 8, 10 and -1, check that values without a mapping of their own come
    // out as 1.
    for (const auto& c : cases) {
        EXPECT_EQ(CQKDeviceVisitor::MapLoginError(c.sdk), c.result) << c.sdk;
    }
}

TEST(DeviceVisitor, CardNumbersArePaddedWithFOnTheLeft)
{
    char out[32];
    // Seven digits get 13 letters F in front, 20 characters in all; 23 digits are already longer
    // and stay as they are; 40 are cut to 31 so the terminator fits into out.
    CQKDeviceVisitor::CardText("1234567", out);
    EXPECT_STREQ(out, "FFFFFFFFFFFFF1234567");
    CQKDeviceVisitor::CardText("12345678901234567890123", out);
    EXPECT_STREQ(out, "12345678901234567890123");
    CQKDeviceVisitor::CardText(std::string(40, '9').c_str(), out);
    EXPECT_EQ(std::strlen(out), 31u);
}

TEST(DeviceVisitor, FileKeysParseBackOrFail)
{
    uint32_t f[6];
    ASSERT_TRUE(CQKDeviceVisitor::ParseFileKey("3-1-1004-690-1797103800-1797103810", f));
    EXPECT_EQ(f[0], 3u);
    EXPECT_EQ(f[2], 1004u);
    EXPECT_EQ(f[5], 1797103810u);
    EXPECT_FALSE(CQKDeviceVisitor::ParseFileKey("3-1-1004-690-1797103800", f));  // a field missing
    EXPECT_FALSE(CQKDeviceVisitor::ParseFileKey("3-1-12345678901-690-1-2", f));  // 11 digits
    EXPECT_FALSE(CQKDeviceVisitor::ParseFileKey("3-1-x-690-1-2", f));            // not a number
    EXPECT_FALSE(CQKDeviceVisitor::ParseFileKey("", f));
}

// Data with a stored head arrives in pieces that each begin with the head; a head as large as a
// piece is cut so that every piece still carries data.
TEST(DeviceVisitor, HeadPrefixedPiecesAdvanceThroughTheData)
{
    CQKDeviceVisitor visitor("dev", "127.0.0.1", 1, "u", "p", 1);
    // 40 bytes are kept whole, while 10240 and 20000 are both cut to 9216. The 25000 data bytes
    // then need 3 pieces in the first case and 25 in the others, the last carrying 424.
    for (const uint32_t headSize : {40u, 10240u, 20000u}) {
        Collector listener;
        // The entry lives on the stack and is in no map, so the listener must not stop the stream:
        // Deliver would delete an entry marked releasedInCallback.
        CDeviceVisitor::LiveEntry entry;
        entry.visitor = &visitor;
        entry.listener = &listener;
        std::vector<uint8_t> head(headSize, 0xEE);
        EXPECT_EQ(visitor.DeliverLive(&entry, 7, 1, head.data(), headSize), -1);
        std::vector<uint8_t> data(25000);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>(i * 7);
        }
        EXPECT_EQ(visitor.DeliverLive(&entry, 7, 2, data.data(), 25000), 1);
        const size_t kept = entry.headLength;
        ASSERT_LT(kept, 10240u);
        std::vector<uint8_t> joined;
        for (const auto& piece : listener.pieces) {
            ASSERT_LE(piece.size(), 10240u);
            ASSERT_GT(piece.size(), kept);
            EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(kept), head.begin()));
            // Stripping the head from each piece and joining the rest must give back the input,
            // which exposes lost, repeated or reordered bytes.
            joined.insert(joined.end(), piece.begin() + static_cast<std::ptrdiff_t>(kept), piece.end());
        }
        EXPECT_EQ(joined, data) << headSize;
        listener.result = 5;
        EXPECT_EQ(visitor.DeliverLive(&entry, 7, 2, data.data(), 10), 0);  // the listener's last result was not 0
    }
}

TEST(DeviceVisitor, DataWithoutHeadGoesThroughUnchangedAndWithoutListenerNowhere)
{
    CQKDeviceVisitor visitor("dev", "127.0.0.1", 1, "u", "p", 1);
    Collector listener;
    CDeviceVisitor::LiveEntry entry;
    entry.visitor = &visitor;
    entry.listener = &listener;
    std::vector<uint8_t> data(30000, 1);
    visitor.DeliverLive(&entry, 1, 2, data.data(), 30000);
    // 30000 bytes exceed kPieceSize, yet they arrive in one call, since without a head the
    // caller's buffer is passed on directly.
    ASSERT_EQ(listener.pieces.size(), 1u);
    EXPECT_EQ(listener.pieces[0].size(), 30000u);
    entry.listener = nullptr;
    EXPECT_EQ(visitor.DeliverLive(&entry, 1, 2, data.data(), 30000), 0);
    EXPECT_EQ(listener.pieces.size(), 1u);
}

}  // namespace
