/*
 * Checks how live view ties into the shared rule logic: the draw hook that paints a window's
 * channel, the data callback that stores objects for the channel of a port, and the lookup that
 * turns a camera id into a channel key. The fixture works on the process-wide GetIvsLogic()
 * instance, so it clears it before and after a test and loads one rule for one channel. The key
 * test needs no fixture and builds a small organization tree in its own store.
 */
#include "logic/live/liveivs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/test/ivsrulebytes.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/playsdk/cdrawcontext.h"

namespace {

using ivstest::Bytes;
using ivstest::PutInt;
using ivstest::RegionRule;

// Object data of one object with ten track entries.
Bytes ObjectData(int32_t port, int32_t id)
{
    // Four bytes of port, then one element of 232 bytes. The ten 8-byte entries start at element
    // offset 8 and end at 88, which is where the 10 is written.
    Bytes b(4 + 232);
    PutInt(b, 0, port);
    PutInt(b, 4, id);
    for (int k = 0; k < 10; ++k) {
        const int16_t entry[4] = {static_cast<int16_t>(100 + 10 * k), 200, 10, 20};
        std::memcpy(b.data() + 4 + 8 + 8 * k, entry, sizeof(entry));
    }
    PutInt(b, 4 + 88, 10);
    PutInt(b, 4 + 92, 1);
    return b;
}

class LiveIvsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetIvsLogic().Clear();
        const Bytes rules = RegionRule("Zone");
        ASSERT_EQ(GetIvsLogic().ParseRules(kCamera, 1, rules.data(), rules.size()), 0);
    }
    void TearDown() override { GetIvsLogic().Clear(); }

    size_t ObjectCount()
    {
        // The lock covers both the lookup and the count. The channel must exist, which is what the
        // rules loaded in SetUp are for.
        std::lock_guard lock(GetIvsLogic().Lock());
        return GetIvsLogic().GetChannel(kCamera)->objects.size();
    }

    static constexpr const char* kCamera = "C100";
};

size_t PaintedPixels(const std::vector<uint32_t>& pixels)
{
    size_t n = 0;
    for (uint32_t p : pixels) {
        // The mask drops the alpha byte, so the 0xFF000000 fill counts as unpainted.
        n += (p & 0x00FFFFFF) != 0 ? 1 : 0;
    }
    return n;
}

TEST_F(LiveIvsTest, TheDrawHookPaintsTheWindowsChannelAndNothingForOthers)
{
    constexpr int kWidth = 352;
    constexpr int kHeight = 288;
    std::vector<uint32_t> pixels(kWidth * kHeight, 0xFF000000);
    CDrawContext dc(pixels.data(), kWidth, kHeight, kWidth);

    // A channel without rules, a null context and a zero window value must each leave the buffer
    // untouched.
    LIVE_IVS_WINDOW other{7, "C999"};
    LiveOnDrawPlayer(&dc, reinterpret_cast<long>(&other));
    LiveOnDrawPlayer(nullptr, reinterpret_cast<long>(&other));
    LiveOnDrawPlayer(&dc, 0);
    EXPECT_EQ(PaintedPixels(pixels), 0u);

    LIVE_IVS_WINDOW mine{7, kCamera};
    LiveOnDrawPlayer(&dc, reinterpret_cast<long>(&mine));
    EXPECT_GT(PaintedPixels(pixels), 100u);
    EXPECT_EQ(dc.bkMode(), CDrawContext::kTransparent);
}

TEST_F(LiveIvsTest, TheDataCallbackFeedsTheChannelOfItsPort)
{
    // Port 40 must match the port ObjectData writes at offset 0, because the callback gets no
    // camera id.
    ASSERT_EQ(GetIvsLogic().AttachWindow(kCamera, 40, 7), 0);
    Bytes data = ObjectData(40, 9);
    char* bytes = reinterpret_cast<char*>(data.data());
    // The length counts the elements only: the port ahead of them is not part of it.
    const long length = static_cast<long>(data.size() - 4);

    // No buffer, a zero length and another data type must each store nothing.
    LiveOnIvsData(nullptr, CIvsLogic::kObjectDataType, 232, length, CIvsLogic::IVS_DATA_UPDATE, 1);
    LiveOnIvsData(bytes, CIvsLogic::kObjectDataType, 232, 0, CIvsLogic::IVS_DATA_UPDATE, 1);
    LiveOnIvsData(bytes, 2, 232, length, CIvsLogic::IVS_DATA_UPDATE, 1);
    EXPECT_EQ(ObjectCount(), 0u);

    LiveOnIvsData(bytes, CIvsLogic::kObjectDataType, 232, length, CIvsLogic::IVS_DATA_UPDATE, 1);
    EXPECT_EQ(ObjectCount(), 1u);
    // A clear works with length 0, while the update with length 0 above was ignored.
    LiveOnIvsData(bytes, CIvsLogic::kObjectDataType, 232, 0, CIvsLogic::IVS_DATA_CLEAR, 1);
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST(LiveIvsChannelKey, ACameraNamesTheChannelOfItsDeviceAndNumber)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    auto* device = new RUDDevice(nullptr);
    device->id.Set("cam");
    device->type.Set("IPC");
    device->channel = 2;
    auto* channel = new RUDChannel(nullptr);
    channel->number = 1;
    channel->id.Set("cam$1");
    ASSERT_EQ(device->AddChannel(1, channel), 0);
    org->AddDevice(device->id.c_str(), device);
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);

    // The same key the DMS session gives the device's alarms on that channel.
    EXPECT_EQ(LiveIvsChannelKey(store, "cam$1", false), "cam002");
    // Channel number 1 gives the suffix 002, while the device itself gives 001.
    EXPECT_EQ(LiveIvsChannelKey(store, "cam", true), "cam001");
    EXPECT_EQ(LiveIvsChannelKey(store, "no-such$0", false), "");
    EXPECT_EQ(LiveIvsChannelKey(store, nullptr, false), "");
    EXPECT_EQ(LiveIvsChannelKey(store, "no-such", true), "");
}

}  // namespace
